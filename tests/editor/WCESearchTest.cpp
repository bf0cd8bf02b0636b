/*
 * Exercises SearchReplace on an editor model: the option flags choose between finding, replacing
 * once and replacing all, and set direction and scope. Finding moves the caret and selects the
 * match, so a repeated call continues from there, while replacing is judged by the returned count
 * and the resulting text. Prompted replacing runs through a callback that decides for each match
 * it is shown. Several tests undo everything afterwards to prove that the replacements were
 * recorded.
 */
#include "editor/WideCodeEditModel.h"

#include "EditorModelTesting.h"

#include <gtest/gtest.h>

namespace editor {
namespace {

using testing::TEditorFixture;

class WCESearchTest : public ::testing::Test, public TEditorFixture {};

// Every match of the line as it was is replaced once: adjacent repeats stay paired as found, and a
// replacement holding the search text is not searched again.
TEST_F(WCESearchTest, ReplaceAllKeepsLaterMatchesOfTheLineInPlace) {
    struct Case {
        // The extra options are added to replace-all over the whole text, and count is the number
        // of matches replaced. For "aaaaaa" with aa to aaa the matches start at 0, 2 and 4, so
        // three replacements give nine letters. For "aaa" with aa to a there is one match; the
        // pair that appears afterwards must not be taken.
        std::u16string text, search, replace;
        TEditSearchOptions extra;
        int count;
        std::u16string result;
    };
    const Case cases[] = {
        {u"a a a", u"a", u"bb", 0, 3, u"bb bb bb"},
        {u"aaa\r\nxa", u"a", u"", 0, 4, u"\r\nx"},
        {u"-- aaaa aa aaaaaa", u"aa", u"a", 0, 6, u"-- aa a aaa"},
        {u"qqqqqq", u"qq", u"q", 0, 3, u"qqq"},
        {u"aaa", u"aa", u"a", 0, 1, u"aa"},
        {u"AaaA", u"aa", u"a", 0, 2, u"aa"},
        {u"xxxx xx", u"xx", u"xxx", 0, 3, u"xxxxxx xxx"},
        {u"aaaaaa", u"aa", u"aaa", 0, 3, u"aaaaaaaaa"},
        {u"1 11", u"1", u"1+1", 0, 3, u"1+1 1+11+1"},
        {u"aaaa", u"aa", u"a\r\n", 0, 2, u"a\r\na\r\n"},
        {u"aaaa", u"aa", u"a", esoBackward, 2, u"aa"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        Load(c.text);
        EXPECT_EQ(editor.SearchReplace(c.search, c.replace, esoReplaceAll | esoWholeText | c.extra), c.count);
        EXPECT_EQ(Text(), c.result);
        // Undoing must restore the original exactly, also where the replacement is empty or breaks
        // the line.
        UndoAll();
        EXPECT_EQ(Text(), c.text);
    }
}

TEST_F(WCESearchTest, ForwardSearchStartsAtTheCaretAndSelectsTheMatch) {
    Load(u"cat cat cat");
    // Column 2 lies inside the first "cat", which starts before the caret and is therefore passed
    // over; the next match starts at 4.
    PlaceCaret({2, 0});
    EXPECT_EQ(editor.SearchReplace(u"cat", u"", 0), 1);
    EXPECT_EQ(editor.SelStart(), (TPoint{4, 0}));
    EXPECT_EQ(editor.SelEnd(), (TPoint{7, 0}));
    EXPECT_EQ(editor.GetCaretXY(), (TPoint{7, 0}));
}

TEST_F(WCESearchTest, BackwardSearchSelectsTheLastMatchBeforeTheCaret) {
    Load(u"cat cat\r\ncat cat");
    // Column 5 lies inside the second "cat" of the line. Going backwards a match has to end before
    // the caret, so the one at 0 is found.
    PlaceCaret({5, 1});
    EXPECT_EQ(editor.SearchReplace(u"cat", u"", esoBackward), 1);
    EXPECT_EQ(editor.SelStart(), (TPoint{0, 1}));
    EXPECT_EQ(editor.GetCaretXY(), (TPoint{0, 1}));
    // The caret now stands at the start of the last match, so the same call goes on to the line
    // above.
    EXPECT_EQ(editor.SearchReplace(u"cat", u"", esoBackward), 1);
    EXPECT_EQ(editor.SelStart(), (TPoint{4, 0}));
}

TEST_F(WCESearchTest, InSelectionLeavesOutsideMatchesAlone) {
    Load(u"x x x x");
    // Offsets 2 to 5 cover "x x", the two middle letters.
    editor.SetSelStart(2);
    editor.SetSelEnd(5);
    EXPECT_EQ(editor.SearchReplace(u"x", u"y", esoReplaceAll | esoInSelection), 2);
    EXPECT_EQ(Text(), u"x y y x");
}

TEST_F(WCESearchTest, EmptySearchAndNoMatchFindNothing) {
    Load(u"abc");
    EXPECT_EQ(editor.SearchReplace(u"", u"x", esoReplaceAll | esoWholeText), 0);
    EXPECT_EQ(editor.SearchReplace(u"zz", u"x", esoReplaceAll | esoWholeText), 0);
    EXPECT_EQ(Text(), u"abc");
    Load(u"cat cats");
    // "cats" contains the search text but is not a whole word.
    EXPECT_EQ(editor.SearchReplace(u"cat", u"dog", esoReplaceAll | esoWholeText | esoWholeWords), 1);
    EXPECT_EQ(Text(), u"dog cats");
}

TEST_F(WCESearchTest, ReplacementOnATabbedLineHitsTheRightCharacters) {
    // Columns and characters differ here: the first "foo" is at character 1 but at column 8.
    // Mixing up the two would replace the wrong letters.
    Load(u"\tfoo\tfoo");
    EXPECT_EQ(editor.SearchReplace(u"foo", u"x", esoReplaceAll | esoWholeText), 2);
    EXPECT_EQ(Text(), u"\tx\tx");
    Load(u"\t\tab");
    // No replace option is given, so the match is just selected although a replacement is passed.
    EXPECT_EQ(editor.SearchReplace(u"b", u"", esoWholeText), 1);
    EXPECT_EQ(editor.GetSelectedText(), u"b");
}

TEST_F(WCESearchTest, APromptedReplaceAllIsFullyUndoable) {
    Load(u"a a\r\na a");
    std::vector<int> asked;
    editor.OnReplaceText = [&](TWideCodeEditModel&, const std::u16string&, const std::u16string&, int line,
                               int start, int, TReplaceAction& action) {
        asked.push_back(line * 10 + start);
        action = asked.size() == 1 ? raSkip : raReplaceAll;
    };
    // The skipped match is counted too, which makes four. After raReplaceAll the callback is not
    // asked again, so it saw just two matches.
    EXPECT_EQ(editor.SearchReplace(u"a", u"bb", esoReplaceAll | esoPrompt | esoWholeText), 4);
    EXPECT_EQ(Text(), u"a bb\r\nbb bb");
    EXPECT_EQ(asked, (std::vector<int>{0, 2}));
    UndoAll();
    EXPECT_EQ(Text(), u"a a\r\na a");
}

TEST_F(WCESearchTest, ACancelStopsAndReplaceStopsAfterTheFirst) {
    Load(u"a a a");
    editor.OnReplaceText = [](TWideCodeEditModel&, const std::u16string&, const std::u16string&, int, int,
                              int, TReplaceAction& action) { action = raCancel; };
    // The match that was cancelled still counts, although the text is unchanged.
    EXPECT_EQ(editor.SearchReplace(u"a", u"b", esoReplaceAll | esoPrompt | esoWholeText), 1);
    EXPECT_EQ(Text(), u"a a a");
    editor.OnReplaceText = nullptr;
    EXPECT_EQ(editor.SearchReplace(u"a", u"b", esoReplace | esoWholeText), 1);
    EXPECT_EQ(Text(), u"b a a");
}

TEST_F(WCESearchTest, AMultiLineReplacementMovesTheRangeEnd) {
    Load(u"a;b;c");
    EXPECT_EQ(editor.SearchReplace(u";", u";\r\n", esoReplaceAll | esoWholeText), 2);
    EXPECT_EQ(Text(), u"a;\r\nb;\r\nc");
}

TEST_F(WCESearchTest, PatternsUseTheRegularExpressionEngine) {
    Load(u"x1 y22 z");
    // "22" is one match of the pattern, hence two replacements and not three.
    EXPECT_EQ(editor.SearchReplace(u"[0-9]+", u"#", esoReplaceAll | esoWholeText | esoPattern), 2);
    EXPECT_EQ(Text(), u"x# y# z");
}

} // namespace
} // namespace editor
