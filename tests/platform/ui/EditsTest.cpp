/*
 * Checks single-line edits and memos against the Qt widgets behind them, in both directions: what
 * the program sets must show in the widget, and what is typed into the widget must show in the
 * control. Controls hold their state before a window exists, so many tests call HandleNeeded,
 * Handle or form.Show at a chosen point to separate the two phases. Selections count UTF-16 units
 * while the strings are UTF-8. The memo tests also tell a line added to the existing document from
 * a text set again as a whole.
 */
#include "platform/ui/widgets/Edits.h"

#include "platform/ui/dragdrop/Clipboard.h"
#include "platform/ui/widgets/Buttons.h"
#include "platform/ui/windows/Application.h"
#include "support/UiTest.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ui {
namespace {

using ::testing::ElementsAre;

// A four-byte character: one code point, two UTF-16 units.
const std::string kEmoji = "\xF0\x9F\x98\x80";

class EditsTest : public uitest::UiTest {
protected:
    // A member of the fixture, so it outlives the controls that the test bodies create on it as
    // locals.
    TForm form{nullptr};
};

TEST_F(EditsTest, PropertiesSetBeforeTheWindowApplyOnCreationAndSurviveRecreation) {
    TEdit edit(&form);
    edit.SetParent(&form);
    edit.SetText("héllo " + kEmoji);
    edit.SetMaxLength(20);
    edit.SetReadOnly(true);
    edit.SetPasswordChar(u'*');
    edit.SetSelStart(1);
    edit.SetSelLength(4);
    // Units 1 to 4 are é, l, l, o. Counted in UTF-8 bytes, where é takes two, the same range would
    // give "éll".
    EXPECT_EQ(edit.SelText(), "éllo");

    for (int round = 0; round < 2; ++round) {
        // Fetched anew in each round, since RecreateWnd at the end of the first replaces the
        // window. Round 0 checks creation, round 1 recreation.
        auto* widget = qobject_cast<QLineEdit*>(edit.Handle());
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->text().toStdString(), "héllo " + kEmoji) << round;
        EXPECT_EQ(widget->maxLength(), 20);
        EXPECT_TRUE(widget->isReadOnly());
        EXPECT_EQ(widget->echoMode(), QLineEdit::Password);
        EXPECT_EQ(edit.SelStart(), 1);
        EXPECT_EQ(edit.SelLength(), 4);
        EXPECT_EQ(edit.Text(), "héllo " + kEmoji);
        edit.RecreateWnd();
    }
}

TEST_F(EditsTest, SelectionCountsUtf16UnitsAndSelTextReplacesIt) {
    TEdit edit(&form);
    edit.SetParent(&form);
    edit.SetText("a" + kEmoji + "b");
    struct Case {
        int start, length;
        std::string selected;
    };
    // The text has four units: a at 0, the emoji at 1 and 2, b at 3. A length of 99 is cut to what
    // is there.
    for (const Case& c :
         {Case{0, 1, "a"}, Case{1, 2, kEmoji}, Case{3, 1, "b"}, Case{0, 99, "a" + kEmoji + "b"}}) {
        edit.SetSelStart(c.start);
        edit.SetSelLength(c.length);
        EXPECT_EQ(edit.SelText(), c.selected) << c.start << "+" << c.length;
    }
    edit.SetSelStart(1);
    edit.SetSelLength(2);
    edit.SetSelText("xy");
    EXPECT_EQ(edit.Text(), "axyb");
    // The caret lands behind the inserted text: start 1 plus two units is 3, with nothing
    // selected.
    EXPECT_EQ(edit.SelStart(), 3);
    EXPECT_EQ(edit.SelLength(), 0);
    edit.SelectAll();
    EXPECT_EQ(edit.SelLength(), 4);
}

TEST_F(EditsTest, OnChangeFiresForEveryTextChangeAndModifiedOnlyForTheUsers) {
    TEdit edit(&form);
    edit.SetParent(&form);
    std::vector<std::string> changes;
    // Reads the text inside the handler, so the list also shows that the new text is already in
    // place when OnChange fires.
    edit.OnChange = [&](TObject*) { changes.push_back(edit.Text()); };
    edit.SetText("before the window");
    edit.HandleNeeded();
    EXPECT_THAT(changes, ElementsAre("before the window")) << "creating the window changes nothing";
    edit.SetText("set");
    EXPECT_FALSE(edit.Modified());
    // Puts the caret behind "set", so that the typed character is appended.
    edit.SetSelStart(3);
    QTest::keyClicks(edit.Widget(), "!");
    EXPECT_THAT(changes, ElementsAre("before the window", "set", "set!"));
    EXPECT_TRUE(edit.Modified());
    edit.SetText("again");
    EXPECT_FALSE(edit.Modified()) << "setting the text starts afresh";
}

TEST_F(EditsTest, UndoAndTheClipboardWorkOnTheSelection) {
    TEdit edit(&form);
    edit.SetParent(&form);
    edit.SetText("one two");
    edit.HandleNeeded();
    EXPECT_FALSE(edit.CanUndo());
    // Four units from 3 are " two", with its leading space, which is why the clipboard holds the
    // space too.
    edit.SetSelStart(3);
    edit.SetSelLength(4);
    edit.CutToClipboard();
    EXPECT_EQ(edit.Text(), "one");
    EXPECT_EQ(Clipboard().AsText(), " two");
    EXPECT_TRUE(edit.CanUndo());
    edit.Undo();
    EXPECT_EQ(edit.Text(), "one two");
    // Drops the history but leaves the text as the undo restored it.
    edit.ClearUndo();
    EXPECT_FALSE(edit.CanUndo());
    EXPECT_EQ(edit.Text(), "one two");

    Clipboard().SetAsText(kEmoji);
    edit.SetSelStart(0);
    edit.SetSelLength(3);
    edit.PasteFromClipboard();
    EXPECT_EQ(edit.Text(), kEmoji + " two");
    edit.SetSelStart(0);
    // Two units take the emoji whole; a length of 1 would split its surrogate pair.
    edit.SetSelLength(2);
    edit.CopyToClipboard();
    EXPECT_EQ(Clipboard().AsWideText(), u"\U0001F600");

    edit.SetReadOnly(true);
    // With everything selected, a cut that got through would remove the whole text.
    edit.SelectAll();
    edit.CutToClipboard();
    edit.PasteFromClipboard();
    EXPECT_EQ(edit.Text(), kEmoji + " two") << "a read-only edit keeps its text";
}

TEST_F(EditsTest, MaxLengthCutsWhatIsTyped) {
    TEdit edit(&form);
    edit.SetParent(&form);
    edit.SetMaxLength(3);
    edit.HandleNeeded();
    QTest::keyClicks(edit.Widget(), "abcdef");
    EXPECT_EQ(edit.Text(), "abc");
    // Zero means no limit here. QLineEdit itself takes a maximum of 0 literally and would accept
    // no characters, so the value can't be handed on as it is.
    edit.SetMaxLength(0);
    QTest::keyClicks(edit.Widget(), "def");
    EXPECT_EQ(edit.Text(), "abcdef");
}

// A letter typed with Alt that no accelerator takes is no text: the native edit types nothing.
TEST_F(EditsTest, AltWithALetterTypesNothing) {
    TEdit edit(&form);
    edit.SetParent(&form);
    edit.SetText("14");
    edit.HandleNeeded();
    // The selection also shows whether the Alt key press disturbed it: the plain M must replace
    // "14", giving "m" and not "14m".
    edit.SelectAll();
    QTest::keyClick(edit.Widget(), Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(edit.Text(), "14");
    QTest::keyClick(edit.Widget(), Qt::Key_M);
    EXPECT_EQ(edit.Text(), "m");
}

// Entered other than by a click, a line's text is selected to be typed over, as in a dialog that
// opens with a preset text.
TEST_F(EditsTest, ALineEnteredWithoutAClickSelectsItsText) {
    TEdit first(&form), preset(&form);
    for (TEdit* edit : {&first, &preset})
        edit->SetParent(&form);
    preset.SetTop(40);
    preset.SetText("14");
    form.Show();
    // Keyboard focus needs an active window, so the focus calls below wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    // Focus starts on the other edit, so that preset is really entered by the next call.
    first.SetFocus();
    preset.SetFocus();
    EXPECT_EQ(preset.SelText(), "14");
    QTest::keyClicks(preset.Widget(), "27");
    EXPECT_EQ(preset.Text(), "27");
}

TEST_F(EditsTest, MemoLinesAreALiveViewOfTheText) {
    TMemo memo(&form);
    memo.SetParent(&form);
    memo.Lines().Add("first");
    memo.Lines().Add("second " + kEmoji);
    // Text puts CRLF between lines and none after the last, while the widget's own text uses a
    // single LF.
    EXPECT_EQ(memo.Text(), "first\r\nsecond " + kEmoji);
    memo.HandleNeeded();
    auto* widget = qobject_cast<QPlainTextEdit*>(memo.Widget());
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->toPlainText().toStdString(), "first\nsecond " + kEmoji);

    memo.Lines().SetString(0, "changed");
    EXPECT_EQ(widget->toPlainText().toStdString(), "changed\nsecond " + kEmoji);
    // Both kinds of line break separate lines, so this mix makes three.
    memo.SetText("a\r\nb\nc");
    EXPECT_EQ(memo.Lines().Count(), 3);
    EXPECT_EQ(memo.Lines()[2], "c");

    // Typing shows in Lines.
    widget->moveCursor(QTextCursor::End);
    QTest::keyClick(widget, Qt::Key_Return);
    QTest::keyClicks(widget, "d");
    EXPECT_EQ(memo.Lines().Count(), 4);
    EXPECT_EQ(memo.Lines()[3], "d");
    EXPECT_EQ(memo.LineIndex(0), 0);
    EXPECT_EQ(memo.LineIndex(2), 4);
    EXPECT_EQ(memo.LineIndex(9), -1);
    EXPECT_EQ(memo.LineFromChar(5), 2);

    memo.RecreateWnd();
    // The bare LF set before "c" comes back as CRLF once the text has been read from the window
    // and set again.
    EXPECT_EQ(memo.Text(), "a\r\nb\r\nc\r\nd");
}

// A log grows a line at a time: each line goes into the window as an addition, the text before it
// stays as it is and the new line comes into view.
TEST_F(EditsTest, LinesAddedToAMemoAppearAtItsEndInView) {
    TMemo memo(&form);
    memo.SetParent(&form);
    memo.SetBounds(0, 0, 300, 100);
    memo.SetScrollBars(ssBoth);
    form.Show();
    auto* widget = qobject_cast<QPlainTextEdit*>(memo.Widget());
    ASSERT_NE(widget, nullptr);
    const QTextDocument* document = widget->document();
    memo.Lines().Add("first");
    // A block handle stays equal to the first block while the document is merely added to. Setting
    // the whole text would build new blocks, so comparing it later detects that.
    const QTextBlock first = document->firstBlock();
    for (int i = 0; i < 200; ++i)
        memo.Lines().Add("line " + std::to_string(i));
    EXPECT_EQ(document->firstBlock(), first) << "the earlier text was not set again";
    // "first" and 200 more lines, with no empty block at the end; the last index is therefore 200.
    EXPECT_EQ(document->blockCount(), 201);
    EXPECT_EQ(memo.Lines().Count(), 201);
    EXPECT_EQ(memo.Lines()[200], "line 199");
    EXPECT_EQ(widget->toPlainText().section(u'\n', -1), "line 199");
    // Lets pending layout and scrolling happen before the view is measured.
    uitest::ProcessEvents();
    EXPECT_TRUE(widget->viewport()->rect().contains(widget->cursorRect())) << "the last line shows";
    EXPECT_GT(widget->verticalScrollBar()->value(), 0);

    // Any other change sets the text again, and adding goes on from there.
    memo.Lines().SetString(0, "changed");
    memo.Lines().Add("two\r\nlines");
    // One Add with a line break inside counts as two lines: 201 + 2.
    EXPECT_EQ(memo.Lines().Count(), 203);
    EXPECT_EQ(widget->toPlainText().section(u'\n', 0, 0), "changed");
    memo.Lines().Add("last");
    EXPECT_EQ(widget->toPlainText().section(u'\n', -1), "last");
    EXPECT_THAT(memo.Text(), ::testing::EndsWith("99\r\ntwo\r\nlines\r\nlast"));

    // A long line comes into view downward only: the start of every line stays in sight.
    memo.Lines().Add("long " + std::string(200, 'x'));
    uitest::ProcessEvents();
    // Proves that the line is wider than the view; without that, a scroll value of 0 would say
    // nothing.
    EXPECT_GT(widget->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(widget->horizontalScrollBar()->value(), 0) << "a long line leaves the sideways scroll alone";
}

// A log's lines go in as Lines().Add puts them, without the memo comparing the lines it holds (a
// monitor of many thousand statements slowed down with every line): a statement of several lines
// becomes several lines, the earlier text stays as it is.
TEST_F(EditsTest, AppendedLinesGoInAsLinesAddPutsThem) {
    TMemo memo(&form);
    // Called with no parent and no window yet: the line is kept and becomes the first block when
    // the window is created.
    memo.AppendLine("before the window");
    memo.SetParent(&form);
    memo.SetBounds(0, 0, 300, 100);
    form.Show();
    auto* widget = qobject_cast<QPlainTextEdit*>(memo.Widget());
    ASSERT_NE(widget, nullptr);
    memo.AppendLine("first");
    const QTextBlock first = widget->document()->firstBlock();
    memo.AppendLine("SELECT 1\r\nFROM t");
    EXPECT_EQ(widget->document()->firstBlock(), first) << "the earlier text was not set again";
    // One line from before the window, "first", and two from the statement.
    EXPECT_EQ(memo.Lines().Count(), 4);
    EXPECT_EQ(memo.Lines()[3], "FROM t");
    EXPECT_EQ(widget->toPlainText(), "before the window\nfirst\nSELECT 1\nFROM t");

    // After a change of another kind the lines are set again whole, and appending goes on.
    memo.Lines().SetString(0, "changed");
    memo.AppendLine("last");
    EXPECT_EQ(widget->toPlainText(), "changed\nfirst\nSELECT 1\nFROM t\nlast");
    EXPECT_EQ(memo.Lines().Count(), 5);
}

TEST_F(EditsTest, MemoLayoutAndKeysFollowItsProperties) {
    TMemo memo(&form);
    memo.SetParent(&form);
    memo.SetScrollBars(ssVertical);
    memo.SetWordWrap(false);
    memo.HandleNeeded();
    auto* widget = qobject_cast<QPlainTextEdit*>(memo.Widget());
    EXPECT_EQ(widget->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(widget->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // ssVertical shows the vertical bar at all times and the horizontal one never, even with
    // wrapping off.
    EXPECT_EQ(widget->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // WantTabs is off by default, so Tab moves to the next control instead of entering a tab.
    EXPECT_TRUE(widget->tabChangesFocus());
    memo.SetWantTabs(true);
    EXPECT_FALSE(widget->tabChangesFocus());
    memo.SetWordWrap(true);
    EXPECT_EQ(widget->lineWrapMode(), QPlainTextEdit::WidgetWidth);

    // Without WantReturns, Return goes to the form's default button instead of the text.
    TButton ok(&form);
    ok.SetParent(&form);
    ok.SetDefault(true);
    int clicks = 0;
    ok.OnClick = [&](TObject*) { ++clicks; };
    memo.SetWantReturns(false);
    form.Show();
    QTest::keyClicks(widget, "x");
    QTest::keyClick(widget, Qt::Key_Return);
    EXPECT_EQ(memo.Text(), "x");
    EXPECT_EQ(clicks, 1);
    memo.SetWantReturns(true);
    QTest::keyClick(widget, Qt::Key_Return);
    QTest::keyClicks(widget, "y");
    // Unlike memo.Text(), Lines().Text() ends the last line with a break too.
    EXPECT_THAT(memo.Lines().Text(), "x\r\ny\r\n");
    // Still the one click from before: with WantReturns on, the memo keeps Return from the default
    // button.
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace ui
