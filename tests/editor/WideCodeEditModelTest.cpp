/*
 * Runs the editor model without a window: a fixture loads text, sends commands and records the
 * events the model raises. Positions are pairs of screen column and line counted from 0, so a tab
 * or a wide character makes the column differ from the character index. Most tests compare text
 * and caret after a command and then undo it, because the undo records must restore exactly what
 * was changed. Others cover selection, scrolling, bookmarks, clipboard, read-only mode and
 * surrogate pairs.
 */
#include "editor/WideCodeEditModel.h"

#include "EditorModelTesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace editor {
namespace {

using testing::TEditorFixture;

class WideCodeEditModelTest : public ::testing::Test, public TEditorFixture {};

TEST_F(WideCodeEditModelTest, SetCaretXYAnnouncesOnceAndSeparateSettersTwice) {
    Load(u"abcdef\r\nghijkl");
    // Column and line both change here, yet one event is raised. The two single setters below
    // raise one each, which brings the count to three.
    editor.SetCaretXY({3, 1});
    EXPECT_EQ(caretEvents, 1);
    editor.SetCaretX(1);
    editor.SetCaretY(0);
    EXPECT_EQ(caretEvents, 3);
    editor.SetCaretXY({1, 0}); // no move, no event
    EXPECT_EQ(caretEvents, 3);
}

TEST_F(WideCodeEditModelTest, LeavingALineTrimsItsTrailingBlanksForGoodButNotWhenReadOnly) {
    Load(u"ab  \r\ncd");
    PlaceCaret({4, 0});
    Command(ecDown);
    EXPECT_EQ(Text(), u"ab\r\ncd");
    // Undo takes back the caret move but not the trimming. Trimming that happens during a movement
    // command is not kept as a text change.
    editor.Undo();
    EXPECT_EQ(editor.GetCaretXY(), (TPoint{4, 0}));
    EXPECT_EQ(Text(), u"ab\r\ncd");

    Load(u"ab  \r\ncd");
    // Read-only mode has to stop the trimming as well, while the caret still moves.
    SetOption(eoReadOnly, true);
    Command(ecDown);
    EXPECT_EQ(Text(), u"ab  \r\ncd");
    EXPECT_FALSE(editor.Modified());
    EXPECT_EQ(editor.CaretY(), 1);
}

TEST_F(WideCodeEditModelTest, OffsetsAndPointsRoundTripOnTabbedLines) {
    Load(u"ab\r\ncdef");
    EXPECT_EQ(editor.PointToCharOffset({2, 1}), 6);
    editor.SetSelStart(6);
    EXPECT_EQ(editor.SelStart(), (TPoint{2, 1}));
    EXPECT_EQ(editor.BlockEnd(), (TPoint{2, 1}));

    Load(u"\ta\tb\r\n\t\tx");
    // Offset 5 is left out: the first line has four characters, so 5 lies between the CR and LF
    // and has no point of its own.
    for (int offset : {0, 1, 2, 3, 4, 6, 7, 8, 9})
        EXPECT_EQ(editor.PointToCharOffset(editor.CharOffsetToPoint(offset)), offset) << offset;
    EXPECT_EQ(editor.CharOffsetToPoint(1), (TPoint{8, 0})); // after the tab
    editor.SetSelStart(1);
    editor.SetSelEnd(3);
    EXPECT_EQ(editor.GetSelectedText(), u"a\t");
}

TEST_F(WideCodeEditModelTest, BookmarksToggleRefuseAndIgnoreBadIndexes) {
    Load(u"one\r\ntwo\r\nthree");
    editor.SetCaretXY({1, 1});
    // The same command sets, clears or moves: on the bookmarked line it clears the mark, on
    // another line it moves it there.
    Command(ecToggleMarker0 + 3);
    EXPECT_TRUE(editor.Bookmark(3).Set);
    Command(ecToggleMarker0 + 3);
    EXPECT_FALSE(editor.Bookmark(3).Set);
    Command(ecToggleMarker0 + 3);
    editor.SetCaretXY({0, 2});
    Command(ecToggleMarker0 + 3);
    EXPECT_EQ(editor.Bookmark(3).Y, 2); // moved

    // The handler can veto setting as well as clearing, so mark 5 stays unset and mark 3 stays
    // set.
    editor.OnBookmarkChange = [](TWideCodeEditModel&, int, int, int, bool& allowed) { allowed = false; };
    editor.SetBookmark(5, 0, 0);
    EXPECT_FALSE(editor.Bookmark(5).Set);
    editor.ClearBookmark(3);
    EXPECT_TRUE(editor.Bookmark(3).Set);
    editor.OnBookmarkChange = nullptr;

    // Indexes below the range must be ignored, not used to reach in front of the stored marks.
    editor.SetBookmark(-1, 0, 0);
    editor.ClearBookmark(-1);
    editor.GotoBookmark(-1);
    editor.SetCaretXY({2, 1});
    editor.GotoBookmark(7); // unset: the caret stays
    EXPECT_EQ(editor.GetCaretXY(), (TPoint{2, 1}));
    editor.GotoBookmark(3);
    EXPECT_EQ(editor.GetCaretXY(), (TPoint{0, 2}));
}

TEST_F(WideCodeEditModelTest, GutterHoldsTheLineNumberDigitsAndTheExtraWidth) {
    editor.SetLineNumberCharWidth(7);
    SetOption(eoLineNumbers, true);
    editor.SetGutterExtraWidth(20);
    std::u16string text;
    for (int i = 0; i < 100; ++i)
        text += u"x\r\n";
    Load(text);
    // Line number 100 needs three digits of 7 pixels each, plus the extra width: 41. Without line
    // numbers just the extra 20 remain.
    EXPECT_EQ(editor.GutterWidth(), 3 * 7 + 20);
    SetOption(eoLineNumbers, false);
    EXPECT_EQ(editor.GutterWidth(), 20);
}

TEST_F(WideCodeEditModelTest, TypingOverwritesIndentsAndBreaksLines) {
    Load(u"abcdefgh");
    // In overwrite mode the typed x takes the place of the f at column 5, and one undo brings it
    // back.
    SetOption(eoInserting, false);
    editor.SetCaretXY({5, 0});
    Command(ecChar, u'x');
    EXPECT_EQ(Text(), u"abcdexgh");
    editor.Undo();
    EXPECT_EQ(Text(), u"abcdefgh");
    SetOption(eoInserting, true);

    Load(u"select  a, b\r\n\r\n");
    editor.SetCaretXY({0, 1});
    Command(ecChar, u'\t');
    // The tab key stores eight blanks here, not a tab character. Column 8 is the next tab stop and
    // also where "a" stands on the line above.
    EXPECT_EQ(editor.GetCaretLineText(), u"        ");
    EXPECT_EQ(editor.CaretX(), 8);

    Load(u"    begin\r\n        ");
    editor.SetCaretXY({8, 1});
    Command(ecDeleteLastChar);
    // Within leading blanks one backspace goes back to the indentation of the line above, from
    // column 8 to 4.
    EXPECT_EQ(editor.GetCaretLineText(), u"    ");
    EXPECT_EQ(editor.CaretX(), 4);

    Load(u"    abcdef");
    editor.SetCaretXY({7, 0});
    Command(ecLineBreak);
    // The new line takes over the four blanks of the broken one, and the caret is placed behind
    // them.
    EXPECT_EQ(Text(), u"    abc\r\n    def");
    EXPECT_EQ(editor.GetCaretXY(), (TPoint{4, 1}));
    // Each pair holds the line where the change starts and the number of lines added.
    EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{{0, 1}}));
    editor.Undo();
    EXPECT_EQ(Text(), u"    abcdef");
}

TEST_F(WideCodeEditModelTest, GroupedTypingUndoesAsOneStepAndACaretMoveSplitsIt) {
    Load(u"");
    Type(u"abc");
    EXPECT_EQ(Text(), u"abc");
    editor.Undo();
    EXPECT_EQ(Text(), u"");
    editor.Redo();
    EXPECT_EQ(Text(), u"abc");

    Load(u"");
    Type(u"ab");
    // The two moves bring the caret back to where it was, but they still end the typing group. The
    // moves form one undo step of their own, so it takes three undos to reach the empty text.
    Command(ecLeft);
    Command(ecRight);
    Type(u"c");
    editor.Undo();
    EXPECT_EQ(Text(), u"ab");
    editor.Undo(); // the caret moves
    EXPECT_EQ(Text(), u"ab");
    editor.Undo();
    EXPECT_EQ(Text(), u"");
}

// One command on a text with the caret at a place: the text and caret after it, and undo.
TEST_F(WideCodeEditModelTest, EditingCommandsTable) {
    // Column 3 in "a\tb" lies inside the tab, which reaches from 1 to 8, so deleting there removes
    // the whole tab. Column 4 behind "ab" lies past the end, so joining the next line first fills
    // columns 2 and 3 with blanks. In both cases the caret keeps its column.
    const struct {
        const char* name;
        std::u16string text;
        TPoint caret;
        TEditorCommand command;
        std::u16string after;
        TPoint caretAfter;
    } cases[] = {
        {"delete char", u"abc", {1, 0}, ecDeleteChar, u"ac", {1, 0}},
        {"delete char in a tab", u"a\tb", {3, 0}, ecDeleteChar, u"ab", {3, 0}},
        {"delete char joins padded", u"ab\r\ncd", {4, 0}, ecDeleteChar, u"ab  cd", {4, 0}},
        {"backspace joins lines", u"ab\r\ncd", {0, 1}, ecDeleteLastChar, u"abcd", {2, 0}},
        {"backspace past the end moves", u"ab", {5, 0}, ecDeleteLastChar, u"ab", {4, 0}},
        {"backspace inside a leading tab", u"\tx", {2, 0}, ecDeleteLastChar, u"x", {0, 0}},
        {"backspace a tab after text", u"a\tb", {5, 0}, ecDeleteLastChar, u"ab", {1, 0}},
        {"delete word", u"abc def", {0, 0}, ecDeleteWord, u"def", {0, 0}},
        {"delete last word", u"abc def", {7, 0}, ecDeleteLastWord, u"abc ", {4, 0}},
        {"delete to line start", u"abc def", {4, 0}, ecDeleteBOL, u"def", {0, 0}},
        {"delete to line end", u"abc def", {4, 0}, ecDeleteEOL, u"abc ", {4, 0}},
        {"insert line keeps the caret", u"abcd", {2, 0}, ecInsertLine, u"ab\r\ncd", {2, 0}},
        {"line break at column 0", u"  ab", {0, 0}, ecLineBreak, u"\r\n  ab", {0, 1}},
        {"line end trims", u"ab  ", {0, 0}, ecLineEnd, u"ab", {2, 0}},
        {"delete the only line", u"abc", {1, 0}, ecDeleteLine, u"", {0, 0}},
    };
    for (const auto& c : cases) {
        Load(c.text);
        PlaceCaret(c.caret);
        Command(c.command);
        EXPECT_EQ(Text(), c.after) << c.name;
        EXPECT_EQ(editor.GetCaretXY(), c.caretAfter) << c.name;
        UndoAll();
        // The line-end command is the exception: its trimming of trailing blanks is not undone, so
        // the trimmed text remains.
        EXPECT_EQ(Text(), c.command == ecLineEnd ? c.after : c.text) << c.name << " (undone)";
    }
}

TEST_F(WideCodeEditModelTest, MovementAndSelectionCommands) {
    Load(u"abc\r\ndefgh\r\ni");
    PlaceCaret({1, 0});
    // Down and right extend the selection from (1, 0) to (2, 1), which takes in the line break.
    Command(ecSelectDown);
    Command(ecSelectRight);
    EXPECT_EQ(editor.GetSelectedText(), u"bc\r\nde");
    Command(ecRight); // a plain movement drops the selection
    EXPECT_FALSE(editor.SelectionAvailable());
    EXPECT_EQ(editor.GetCaretXY(), (TPoint{3, 1}));
    Command(ecSelectAll);
    EXPECT_EQ(editor.GetSelectedText(), u"abc\r\ndefgh\r\ni");
    EXPECT_EQ(editor.GetCaretXY(), (TPoint{1, 2}));
    Command(ecDown); // on the last line: the selection collapses where the caret stands
    EXPECT_FALSE(editor.SelectionAvailable());
    EXPECT_EQ(editor.GetCaretXY(), (TPoint{1, 2}));
    Command(ecEditorTop);
    EXPECT_EQ(editor.GetCaretXY(), (TPoint{0, 0}));
    Command(ecSelectEditorBottom);
    EXPECT_EQ(editor.SelEnd(), (TPoint{1, 2}));

    // Without scrolling past the line end, left and right wrap to the neighbouring line, and
    // moving down to a shorter line shortens the column.
    SetOption(eoScrollPastEOL, false);
    PlaceCaret({3, 0});
    Command(ecRight);
    EXPECT_EQ(editor.GetCaretXY(), (TPoint{0, 1}));
    Command(ecLeft);
    EXPECT_EQ(editor.GetCaretXY(), (TPoint{3, 0}));
    PlaceCaret({5, 1});
    Command(ecDown);
    EXPECT_EQ(editor.GetCaretXY(), (TPoint{1, 2})); // pulled to the line end
}

TEST_F(WideCodeEditModelTest, PointsInTheSelection) {
    Load(u"abcdef\r\nghijkl\r\nmn");
    editor.SetBlockBegin({4, 2});
    editor.SetBlockEnd({2, 0}); // anchored at the end: the ordered pair still runs forwards
    EXPECT_EQ(editor.SelStart(), (TPoint{2, 0}));
    // Inside the selection the empty area behind a line counts too, as (9, 0) shows. The last line
    // is just "mn", so the end set at column 4 acts as column 2: (2, 2) is still inside, (3, 2) is
    // not.
    const std::pair<TPoint, bool> cases[] = {{{1, 0}, false}, {{2, 0}, true},  {{9, 0}, true}, {{0, 1}, true},
                                             {{2, 2}, true},  {{3, 2}, false}, {{0, 3}, false}};
    for (auto [p, inside] : cases)
        EXPECT_EQ(editor.IsPointInSelection(p), inside) << p.X << "," << p.Y;
}

TEST_F(WideCodeEditModelTest, PagesAndScrollingFollowTheWindow) {
    int scrolled = 0;
    editor.OnScroll = [&](TWideCodeEditModel&, int, int deltaY) { scrolled += deltaY; };
    std::u16string text;
    for (int i = 0; i < 40; ++i)
        text += u"line\r\n";
    Load(text);
    // The window shows ten lines of 16 pixels. The expected numbers in this test follow from that;
    // TopLine counts from 1 and CaretY from 0.
    EXPECT_EQ(editor.LinesInWindow(), 10);
    Command(ecPageDown);
    EXPECT_EQ(editor.CaretY(), 10);
    EXPECT_EQ(editor.TopLine(), 11);
    Command(ecScrollDown);
    EXPECT_EQ(editor.TopLine(), 12);
    // Ten lines for the page and one for the scroll, 16 pixels each. The delta is negative when
    // the text moves up.
    EXPECT_EQ(scrolled, -11 * 16);
    EXPECT_EQ(editor.CaretY(), 11); // pulled into the visible lines
    Command(ecPageBottom);
    EXPECT_EQ(editor.CaretY(), 20);
    Command(ecEditorBottom);
    EXPECT_EQ(editor.TopLine(), 31);
    editor.SetTopLine(100);
    // The last allowed top line is 40 - 10 + 1 = 31; a larger value is cut back to it.
    EXPECT_EQ(editor.TopLine(), 31);
    // Pixel 17 falls in the second row. The first visible line is 30 counted from 0, hence 31.
    EXPECT_EQ(editor.PixelsToColumnLine(editor.GutterWidth() + 20, 17), (TPoint{3, 31}));
}

TEST_F(WideCodeEditModelTest, ClipboardCommands) {
    Load(u"hello world");
    editor.SetSelStart(0);
    editor.SetSelEnd(5);
    Command(ecCopy);
    EXPECT_EQ(clipboard.text, u"hello");
    Command(ecCut);
    EXPECT_EQ(Text(), u" world");
    PlaceCaret({6, 0});
    Command(ecPaste);
    EXPECT_EQ(Text(), u" worldhello");
    EXPECT_EQ(editor.GetCaretXY(), (TPoint{11, 0}));
    clipboard.text.clear();
    // An empty clipboard must leave the text alone.
    Command(ecPaste);
    EXPECT_EQ(Text(), u" worldhello");
}

TEST_F(WideCodeEditModelTest, PropertiesClampAndDefaultsAreReadable) {
    // A bare editor shows its selection in the highlight colours, not black on black.
    EXPECT_EQ(editor.SelectedColor().GetBackground(), ui::clHighlight);
    EXPECT_EQ(editor.SelectedColor().GetForeground(), ui::clHighlightText);
    editor.SetMaxUndo(-5);
    // Bad values do not all end at the nearest bound: a negative undo limit becomes 100 and a
    // negative work width 4098, while tab and indent sizes become 1.
    EXPECT_EQ(editor.MaxUndo(), 100);
    editor.SetTabSize(0);
    EXPECT_EQ(editor.TabSize(), 1);
    editor.SetIndentSize(-1);
    EXPECT_EQ(editor.IndentSize(), 1);
    editor.SetWorkWidth(-1);
    EXPECT_EQ(editor.WorkWidth(), 4098);
    EXPECT_EQ(editor.Keystrokes().TranslateKey('Z', ssCtrl), ecUndo);
    // Passing null empties the key table, so the default shortcuts are gone as well.
    editor.SetKeystrokes(nullptr);
    EXPECT_EQ(editor.Keystrokes().Count(), 0);
    TKeyStrokes keys;
    keys.Add(ecCopy, 'K', ssCtrl);
    editor.SetKeystrokes(&keys);
    EXPECT_EQ(editor.Keystrokes().TranslateKey('K', ssCtrl), ecCopy);

    int settingChanges = 0;
    editor.OnSettingChange = [&](TWideCodeEditModel&) { ++settingChanges; };
    Command(ecToggleMode);
    EXPECT_FALSE(editor.Options().Contains(eoInserting));
    Command(ecInsertMode);
    EXPECT_TRUE(editor.Options().Contains(eoInserting));
    // One event for switching insert mode off and one for switching it on again.
    EXPECT_EQ(settingChanges, 2);
}

TEST_F(WideCodeEditModelTest, HandlersSeeCommandsFirstAndOwnTheUserCommands) {
    Load(u"abc");
    std::vector<TEditorCommand> seen, user;
    // Command and character come by reference, so the handler can rewrite them before the editor
    // acts: the q is typed as X, and turning the deletion into ecNone cancels it.
    editor.OnProcessCommand = [&](TWideCodeEditModel&, TEditorCommand& command, char16_t& ch, const TPoint*) {
        seen.push_back(command);
        if (command == ecChar) ch = u'X';
        if (command == ecDeleteChar) command = ecNone;
    };
    editor.OnProcessUserCommand = [&](TWideCodeEditModel&, TEditorCommand& command, char16_t&,
                                      const TPoint*) { user.push_back(command); };
    Command(ecChar, u'q');
    Command(ecDeleteChar);
    Command(TEditorCommand(ecUserFirst + 4));
    EXPECT_EQ(Text(), u"Xabc");
    // A user command goes straight to its own handler and does not appear here.
    EXPECT_EQ(seen, (std::vector<TEditorCommand>{ecChar, ecDeleteChar}));
    EXPECT_EQ(user, std::vector<TEditorCommand>{ecUserFirst + 4});
}

TEST_F(WideCodeEditModelTest, TrimmingOutsideACommandIsItsOwnUndoableRecord) {
    Load(u"ab  \r\ncd");
    // The caret is moved by a setter and not by a command. In that case the trimming gets its own
    // record, and undo brings the blanks back.
    editor.SetCaretY(1);
    EXPECT_EQ(Text(), u"ab\r\ncd");
    editor.Undo();
    EXPECT_EQ(Text(), u"ab  \r\ncd");
}

TEST_F(WideCodeEditModelTest, ControlCharactersAndGotoWithoutDataDoNothing) {
    Load(u"abc");
    editor.SetCaretXY({1, 0});
    Command(ecChar, 0x07);
    Command(ecChar, 0x7F);
    // The target of this command is passed by pointer; without one the caret stays where it is.
    Command(ecGoto);
    EXPECT_EQ(Text(), u"abc");
    EXPECT_EQ(editor.GetCaretXY(), (TPoint{1, 0}));
    const TPoint target{2, 0};
    editor.CommandProcessor(ecGoto, 0, &target);
    EXPECT_EQ(editor.GetCaretXY(), target);
}

TEST_F(WideCodeEditModelTest, DeleteLineAnnouncesTheLineAndUndoBringsItBack) {
    Load(u"one\r\ntwo\r\nthree");
    editor.SetBookmark(1, 0, 2);
    editor.SetCaretXY({2, 2});
    Command(ecDeleteLine);
    // Deleting the last line also takes the line break before it, so no empty line is left at the
    // end.
    EXPECT_EQ(Text(), u"one\r\ntwo");
    EXPECT_EQ(deleted, (std::vector<std::pair<int, int>>{{2, 1}}));
    editor.Undo();
    EXPECT_EQ(Text(), u"one\r\ntwo\r\nthree");

    Load(u"one\r\ntwo\r\nthree");
    editor.SetBookmark(1, 0, 2);
    editor.SetCaretXY({0, 0});
    Command(ecDeleteLine);
    EXPECT_EQ(Text(), u"two\r\nthree");
    EXPECT_EQ(editor.Bookmark(1).Y, 1); // followed its line up
}

TEST_F(WideCodeEditModelTest, ReadOnlyRefusesEveryChangeButCopyAndMovement) {
    Load(u"abc\r\ndef");
    SetOption(eoReadOnly, true);
    clipboard.text = u"X";
    editor.SetSelStart(0);
    // Commands and direct calls are both tried on a selection, since a change could slip in by
    // either way.
    editor.SetSelEnd(2);
    editor.PasteFromClipboard();
    editor.CutToClipboard();
    Type(u"z");
    for (TEditorCommand c :
         {ecDeleteLastChar, ecDeleteChar, ecDeleteLine, ecLineBreak, ecClearAll, ecBlockIndent})
        Command(c);
    EXPECT_EQ(Text(), u"abc\r\ndef");
    EXPECT_FALSE(editor.Modified());
    editor.CopyToClipboard();
    EXPECT_EQ(clipboard.text, u"ab");
    SetOption(eoReadOnly, false);
    // Typing over the selected "ab" leaves a record behind, so the refusal below comes from
    // read-only mode and not from an empty undo list.
    Type(u"z");
    SetOption(eoReadOnly, true);
    EXPECT_FALSE(editor.CanUndo());
    editor.Undo();
    EXPECT_EQ(Text(), u"zc\r\ndef");
    Command(ecRight);
    EXPECT_EQ(editor.CaretX(), 2);
}

TEST_F(WideCodeEditModelTest, MultiLinePasteAndDeletionFireTheLineHooks) {
    Load(u"abc\r\ndef\r\nghi");
    editor.SetCaretXY({1, 1});
    clipboard.text = u"1\r\n2\r\n3";
    editor.PasteFromClipboard();
    EXPECT_EQ(Text(), u"abc\r\nd1\r\n2\r\n3ef\r\nghi");
    EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(editor.GetCaretXY(), (TPoint{1, 3}));

    editor.SetSelStart(0);
    editor.SetSelEnd(int(Text().size()) - 1); // up to the last character
    Command(ecDeleteLastChar);
    EXPECT_EQ(Text(), u"i");
    EXPECT_EQ(deleted, (std::vector<std::pair<int, int>>{{0, 4}}));
    editor.Undo();
    EXPECT_EQ(Text(), u"abc\r\nd1\r\n2\r\n3ef\r\nghi");
}

TEST_F(WideCodeEditModelTest, ClearAllAlsoForgetsTheUndoRecords) {
    Load(u"abc");
    Type(u"x");
    Command(ecClearAll);
    EXPECT_EQ(editor.Content().Count(), 0);
    // The typed x was undoable before, so the command must have dropped its record too.
    EXPECT_FALSE(editor.CanUndo());
}

TEST_F(WideCodeEditModelTest, BackspaceAndDeleteNeverSplitASurrogatePair) {
    Load(u"a\U0001F600b");
    // The emoji is two characters and two columns wide, from 1 to 3, so column 3 is right behind
    // it. Deleting a single half would leave a broken character in the text.
    editor.SetCaretXY({3, 0});
    Command(ecDeleteLastChar);
    EXPECT_EQ(Text(), u"ab");
    Load(u"a\U0001F600b");
    editor.SetCaretXY({1, 0});
    Command(ecDeleteChar);
    EXPECT_EQ(Text(), u"ab");
    Load(u"a\U0001F600b");
    editor.SetCaretXY({1, 0});
    Command(ecRight);
    EXPECT_EQ(editor.CaretX(), 3);
    editor.SetCaretXY({2, 0}); // between the halves: the caret stands before the pair
    EXPECT_EQ(editor.CaretX(), 1);
    // Selection ends follow the same rule as the caret, so a copied or deleted block cannot start
    // or stop within a pair.
    editor.SetBlockEnd({2, 0});
    EXPECT_EQ(editor.BlockEnd(), (TPoint{1, 0}));
}

// "a", an ideograph, an emoji and "b": columns 0, 1-3, 3-5, 5.
TEST_F(WideCodeEditModelTest, TheCaretStepsOverWideCharactersAndDeletesThemWhole) {
    const std::u16string line = u"a\u4E2D\U0001F600b";
    Load(line);
    PlaceCaret({0, 0});
    std::vector<int> stops;
    for (int i = 0; i < 4; ++i) {
        Command(ecRight);
        stops.push_back(editor.CaretX());
    }
    for (int i = 0; i < 4; ++i) {
        Command(ecLeft);
        stops.push_back(editor.CaretX());
    }
    // Four steps right, then four left over the same edges; columns 2 and 4 inside the wide
    // characters are never a stop.
    EXPECT_EQ(stops, (std::vector<int>{1, 3, 5, 6, 5, 3, 1, 0}));
    // The option changes how the caret treats tabs. Wide characters are still crossed in one step.
    SetOption(eoCursorThroughTabs, false);
    Command(ecRight);
    Command(ecRight);
    EXPECT_EQ(editor.CaretX(), 3);

    const struct {
        TEditorCommand command;
        // Column 3 is the edge between the two wide characters: deleting forwards there takes the
        // emoji, backwards the ideograph.
        int caret;
        const char16_t* text;
    } deletes[] = {
        {ecDeleteChar, 1, u"a\U0001F600b"},
        {ecDeleteChar, 3, u"a\u4E2Db"},
        {ecDeleteLastChar, 3, u"a\U0001F600b"},
        {ecDeleteLastChar, 5, u"a\u4E2Db"},
    };
    for (const auto& d : deletes) {
        Load(line);
        PlaceCaret({d.caret, 0});
        Command(d.command);
        EXPECT_EQ(Text(), d.text) << d.command << " at " << d.caret;
        editor.Undo();
        EXPECT_EQ(Text(), line);
    }
    // Overwriting replaces the whole character under the caret.
    Load(line);
    SetOption(eoInserting, false);
    PlaceCaret({1, 0});
    // x replaces the ideograph and shrinks it to one column, so y then finds the emoji at column 2
    // and replaces it as a whole.
    Type(u"xy");
    EXPECT_EQ(Text(), u"axyb");
}

TEST_F(WideCodeEditModelTest, ColumnsInsideAWideCharacterSnapToItsStart) {
    Load(u"abcdef\r\n\u4E2D\u6587\U0001F600x");
    PlaceCaret({3, 0});
    Command(ecDown);
    EXPECT_EQ(editor.GetCaretXY(), (TPoint{2, 1}));
    editor.SetCaretY(0);
    editor.SetCaretX(5);
    editor.SetCaretY(1);
    EXPECT_EQ(editor.CaretX(), 4) << "inside the emoji";
    editor.SetCaretXY({3, 1});
    EXPECT_EQ(editor.CaretX(), 2);
    editor.SetBlockBegin({1, 1});
    editor.SetBlockEnd({5, 1});
    EXPECT_EQ(editor.SelStart(), (TPoint{0, 1}));
    EXPECT_EQ(editor.SelEnd(), (TPoint{4, 1}));
    // The begin at 1 goes back to 0 and the end at 5 to 4, so the emoji stays outside.
    EXPECT_EQ(editor.GetSelectedText(), u"\u4E2D\u6587");
    EXPECT_EQ(editor.PointToCharOffset({5, 1}), 8 + 2);
    EXPECT_EQ(editor.CharOffsetToPoint(8 + 3), (TPoint{4, 1})) << "an offset inside the pair";
}

// A pointer in the left half of a wide character's two cells lands before it, in the right half after.
TEST_F(WideCodeEditModelTest, APointInAWideCharacterLandsOnItsNearerEdge) {
    Load(u"a\u4E2Db\r\n\U0001F600");
    const int cw = editor.CharWidth();
    const auto at = [&](int pixel, int line) {
        // The text begins two pixels left of the gutter width, so the pixel counts from the left
        // edge of column 0.
        return editor.PixelsToColumnLine(editor.GutterWidth() - 2 + pixel, line * editor.LineHeight() + 1);
    };
    EXPECT_EQ(at(cw + 2, 0), (TPoint{1, 0}));
    // The ideograph covers the pixels from cw to 3 * cw, and its middle is at 2 * cw: one pixel
    // less gives its left edge, that pixel itself the right one.
    EXPECT_EQ(at(2 * cw - 1, 0), (TPoint{1, 0}));
    EXPECT_EQ(at(2 * cw, 0), (TPoint{3, 0}));
    EXPECT_EQ(at(3 * cw - 2, 0), (TPoint{3, 0}));
    EXPECT_EQ(at(cw / 2 + 1, 1), (TPoint{0, 1}));
    EXPECT_EQ(at(cw + 1, 1), (TPoint{2, 1}));
    EXPECT_EQ(at(5 * cw, 1), (TPoint{5, 1})) << "past the end: plain columns";
}

// Keys deliver a character beyond U+FFFF as two halves: the pair is typed, undone and selected as one.
TEST_F(WideCodeEditModelTest, APairTypedInHalvesIsOneCharacter) {
    Load(u"ab");
    PlaceCaret({1, 0});
    Type(u"\U0001F600");
    EXPECT_EQ(Text(), u"a\U0001F600b");
    EXPECT_EQ(editor.CaretX(), 3);
    // A single undo removes both halves, although they arrived as two characters.
    editor.Undo();
    EXPECT_EQ(Text(), u"ab");
    EXPECT_EQ(editor.CaretX(), 1);
    // A lone half is never typed, also when a command comes between the halves.
    Command(ecChar, 0xDE00);
    Command(ecChar, 0xD83D);
    // The first half is waiting for its partner; any other command must discard it, so the second
    // half that follows is alone and is dropped as well.
    Command(ecRight);
    Command(ecChar, 0xDE00);
    EXPECT_EQ(Text(), u"ab");

    Load(u"x \U0001F600\U0001F600 yz");
    PlaceCaret({2, 0});
    Command(ecSelectRight);
    EXPECT_EQ(editor.GetSelectedText(), u"\U0001F600");
    Command(ecCut);
    EXPECT_EQ(clipboard.text, u"\U0001F600");
    EXPECT_EQ(Text(), u"x \U0001F600 yz");
    PlaceCaret({0, 0});
    Command(ecWordRight);
    // After the cut the emoji covers columns 2 to 4 and a blank follows. It does not count as a
    // word, so the move goes on to 5.
    EXPECT_EQ(editor.CaretX(), 5) << "past the emoji to yz";
    Command(ecWordLeft);
    EXPECT_EQ(editor.CaretX(), 0);
    PlaceCaret({4, 0});
    Command(ecDeleteLastWord);
    // Going back from column 4 the emoji is no word start either. The deletion runs to the x at
    // column 0 and takes the emoji along.
    EXPECT_EQ(Text(), u" yz");
}

TEST_F(WideCodeEditModelTest, BlockIndentAndUnindentShiftTheSelectedLines) {
    Load(u"a\r\n\tb\r\nc");
    editor.SetSelStart(0);
    editor.SetSelEnd(7); // (0, 2): the last line takes no part
    Command(ecBlockIndent);
    // The indent is two columns. The tab is first turned into its eight blanks, which gives ten in
    // front of b.
    EXPECT_EQ(Text(), u"  a\r\n          b\r\nc");
    EXPECT_EQ(editor.SelStart(), (TPoint{2, 0}));
    EXPECT_EQ(editor.SelEnd(), (TPoint{0, 2}));
    Command(ecBlockUnindent);
    EXPECT_EQ(Text(), u"a\r\n        b\r\nc");
    // Undo gives back what the unindent could not: the tab.
    UndoAll();
    EXPECT_EQ(Text(), u"a\r\n\tb\r\nc");
    Load(u"  a\r\n  b");
    editor.SetSelStart(0);
    // This end lies behind column 0 of the second line, so that line is shifted too, unlike the
    // last line above.
    editor.SetSelEnd(9);
    Command(ecBlockIndent);
    EXPECT_EQ(Text(), u"    a\r\n    b");
    editor.Undo();
    EXPECT_EQ(Text(), u"  a\r\n  b");
    editor.Redo();
    EXPECT_EQ(Text(), u"    a\r\n    b");
}

TEST_F(WideCodeEditModelTest, UndoOfADragMoveGivesBackTheTextAndTheSelection) {
    // The target is given in positions from before the move. In "ab12cd" column 5 lies between c
    // and d; once "12" is taken out that place is column 3, and the text must go in there.
    const struct {
        std::u16string text;
        TPoint from, to, target;
        std::u16string moved;
    } cases[] = {
        {u"a12\r\ncdef\r\nghi", {1, 0}, {3, 0}, {1, 1}, u"a\r\nc12def\r\nghi"}, // to a later line
        {u"abc\r\nd12\r\nghi", {1, 1}, {3, 1}, {0, 0}, u"12abc\r\nd\r\nghi"},   // backwards
        {u"ab12cd", {2, 0}, {4, 0}, {5, 0}, u"abc12d"},                         // on its own line
        {u"abc\r\ndef\r\nghi", {2, 0}, {1, 1}, {2, 2}, u"abef\r\nghc\r\ndi"},   // a multi-line block
    };
    for (const auto& c : cases) {
        Load(c.text);
        editor.SetBlockBegin(c.from);
        editor.SetBlockEnd(c.to);
        editor.DropSelection(c.target, false);
        EXPECT_EQ(Text(), c.moved);
        editor.Undo();
        EXPECT_EQ(Text(), c.text);
        // Undo restores the selection as it was before the drag, not just the text, so the block
        // can be dragged again.
        EXPECT_EQ(editor.SelStart(), c.from);
        EXPECT_EQ(editor.SelEnd(), c.to);
        editor.Redo();
        EXPECT_EQ(Text(), c.moved);
    }
    Load(u"abc");
    editor.SetBlockBegin({0, 0});
    editor.SetBlockEnd({2, 0});
    // With true as second argument the block is copied, so the original stays and a second "ab"
    // appears at the end.
    editor.DropSelection({3, 0}, true);
    EXPECT_EQ(Text(), u"abcab");
    editor.Undo();
    EXPECT_EQ(Text(), u"abc");
}

TEST_F(WideCodeEditModelTest, WordsAndWordMovement) {
    Load(u"select a_b, c\r\n  next");
    // Column 8 lies inside the word, which runs from 7 to 10; the end is the column behind the
    // last letter.
    const auto w = editor.GetWordAndBounds({8, 0});
    EXPECT_EQ(w.Word, u"a_b");
    EXPECT_EQ(w.Start, (TPoint{7, 0}));
    EXPECT_EQ(w.End, (TPoint{10, 0}));
    EXPECT_EQ(editor.GetWordAndBounds({10, 0}).Word, u"a_b"); // the word that ends before
    EXPECT_EQ(editor.GetWordAndBounds({0, 1}).Word, u"next"); // none before: the next one
    Load(u";; ,\r\n");
    EXPECT_EQ(editor.GetWordAndBounds({1, 0}).Word, u";; ,"); // no word at all: the whole line
    EXPECT_EQ(editor.GetWordAndBounds({1, 0}).End, (TPoint{4, 0}));
    Load(u"select a_b, c\r\n  next");
    editor.SetCaretXY({0, 0});
    Command(ecWordRight);
    EXPECT_EQ(editor.CaretX(), 7);
    Command(ecWordRight);
    EXPECT_EQ(editor.CaretX(), 12);
    Command(ecWordRight);
    Command(ecWordRight);
    // Two more steps lead from "c" to the first word of the next line. The way back stops at
    // column 13, the end of the line above, before any word on it.
    EXPECT_EQ(editor.GetCaretXY(), (TPoint{2, 1}));
    Command(ecWordLeft);
    EXPECT_EQ(editor.GetCaretXY(), (TPoint{13, 0}));
}

} // namespace
} // namespace editor
