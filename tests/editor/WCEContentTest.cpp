/*
 * Drives the editor's line store through a fake host that records what the content reports, such
 * as caret resets, undo entries, rescans and the work width. Text goes in through SetText or line
 * by line and is read back as lines, ranges or columns. Points hold a column in X and a line in Y.
 * Columns and character indexes drift apart after a tab or a wide character, and the expected
 * numbers rest on a tab of four columns.
 */
#include "editor/WCEContent.h"

#include "FakeEditorHost.h"
#include "platform/rtl/Exception.h"

#include "platform/ui/canvas/Bitmap.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace editor {
namespace {

using testing::TFakeEditorHost;
using Lines = std::vector<std::u16string>;

TEST(WCEContentTest, SetTextSplitsAtEveryKindOfLineBreak) {
    struct Case {
        std::u16string text;
        Lines lines;
    };
    // A break at the end closes its line without opening another, so a lone break gives one empty
    // line. CR LF counts as one break but LF CR as two. A leading byte order mark is dropped, and
    // an empty text leaves no lines at all.
    const Case cases[] = {
        {u"a\r\nb\rc\n\nd", {u"a", u"b", u"c", u"", u"d"}},
        {u"x\r\ny\r\n", {u"x", u"y"}},
        {u"\r\n", {u""}},
        {u"a\r\rb", {u"a", u"", u"b"}},
        {u"a\n\rb", {u"a", u"", u"b"}},
        {u"a\vb\fc\u2028d\u2029e", {u"a", u"b", u"c", u"d", u"e"}},
        {u"\uFEFFbom", {u"bom"}},
        {u"", {}},
    };
    for (const auto& c : cases) {
        TFakeEditorHost host;
        host.content.SetText(u"old");
        host.content.SetText(c.text);
        EXPECT_EQ(host.Lines(), c.lines);
    }
}

TEST(WCEContentTest, GetTextEndsEveryLineWithCrLfAndLoadsBack) {
    TFakeEditorHost host;
    host.content.AddLine(u"x");
    host.content.AddLine(u"y");
    // The last line gets a break too. Because a closing break opens no new line, loading the
    // result gives two lines again, not three.
    EXPECT_EQ(host.content.GetText(), u"x\r\ny\r\n");
    host.content.SetText(host.content.GetText());
    EXPECT_EQ(host.Lines(), (Lines{u"x", u"y"}));
}

TEST(WCEContentTest, ByteSwappedTextLoadsUnswappedWithoutTouchingTheCallersText) {
    // 0xFFFE is the byte order mark U+FEFF with its bytes exchanged, and it tells SetText to
    // exchange the rest: 0x6100 becomes 0x0061, the letter a, and 0x0D00 0x0A00 become CR LF.
    std::u16string swapped = {0xFFFE, 0x6100, 0x0D00, 0x0A00, 0x6200};
    const std::u16string original = swapped;
    TFakeEditorHost host;
    host.content.SetText(swapped);
    EXPECT_EQ(host.Lines(), (Lines{u"a", u"b"}));
    EXPECT_EQ(swapped, original);
}

TEST(WCEContentTest, SetTextIsOneUndoableReplacementAndResetsTheCaret) {
    TFakeEditorHost host;
    host.state.Caret = {3, 0};
    host.content.SetText(u"one\r\ntwo");
    EXPECT_EQ(host.caretResets, 1);
    EXPECT_EQ(host.updates, 0);
    ASSERT_EQ(host.undo.Count(), 1);
    const TChange& change = host.undo.Items(0);
    EXPECT_EQ(change.Kind, ckReplace);
    EXPECT_EQ(change.NewText, u"one\r\ntwo");
    EXPECT_EQ(change.TargetEnd, (TPoint{3, 1}));
    EXPECT_TRUE(host.content.Modified());
}

TEST(WCEContentTest, DeleteLineChecksItsIndexAndAnnouncesTheLineBeforeFreeingIt) {
    TFakeEditorHost host;
    for (int i = 0; i < 10; ++i)
        host.content.AddLine(std::u16string(1, char16_t(u'0' + i)));
    try {
        host.content.DeleteLine(10);
        FAIL() << "no error";
    } catch (const rtl::EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (10)");
    }
    std::u16string announced;
    EXPECT_THROW(host.content.GetLineRaw(10), rtl::EAssertionFailed);
    EXPECT_THROW(host.content.GetLine(-1), rtl::EAssertionFailed);
    host.content.OnLineDeleted = [&](TWideCodeEditorContent&, TWCELine* line) { announced = line->Text(); };
    host.content.DeleteLine(3);
    EXPECT_EQ(announced, u"3");
    ASSERT_EQ(host.content.Count(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(host.content.GetLineRaw(i)->Index(), i);
    EXPECT_EQ(host.content.GetLineRaw(3)->Text(), u"4");
}

// Many lines span several blocks: indexes, insertions and deletions must stay right across them.
TEST(WCEContentTest, IndexesStayRightAcrossBlocksWhileLinesComeAndGo) {
    TFakeEditorHost host;
    std::vector<std::u16string> model;
    for (int i = 0; i < 3000; ++i) {
        // Some of these characters are line breaks, such as i = 10. AddLine and InsertLine must
        // keep them inside the one line, since count and texts are compared with the model below.
        model.push_back(u"L" + std::u16string(1, char16_t(i)));
        host.content.AddLine(model.back());
    }
    unsigned seed = 7;
    for (int step = 0; step < 2000; ++step) {
        // The fixed seed and unsigned wraparound give the same sequence on each run. The remainder
        // by size + 1 lets the position equal the count, which is valid for an insertion at the
        // end but not for a deletion, so a deleting step then inserts instead.
        seed = seed * 1103515245 + 12345;
        const int at = int((seed >> 8) % (model.size() + 1));
        if (step % 3 == 2 && at < int(model.size())) {
            host.content.DeleteLine(at);
            model.erase(model.begin() + at);
        } else {
            model.insert(model.begin() + at, u"N" + std::u16string(1, char16_t(step)));
            EXPECT_EQ(host.content.InsertLine(at, model[std::size_t(at)])->Index(), at);
        }
    }
    ASSERT_EQ(host.content.Count(), int(model.size()));
    for (int i = 0; i < host.content.Count(); ++i) {
        ASSERT_EQ(host.content.GetLineRaw(i)->Text(), model[std::size_t(i)]) << i;
        ASSERT_EQ(host.content.GetLineRaw(i)->Index(), i);
    }
    while (host.content.Count() > 0)
        host.content.DeleteLine(host.content.Count() / 2);
    EXPECT_EQ(host.content.GetEndPoint(), (TPoint{0, 0}));
}

TEST(WCEContentTest, ColumnsAndCharactersConvertAcrossTabs) {
    TFakeEditorHost host;
    TWCELine& line = *host.content.AddLine(u"\ta");
    // The tab fills columns 0 to 3 and a fills 4, so the text ends at column 5, and column 7 is
    // two characters past index 2.
    EXPECT_EQ(line.CharToColumn(1), 4);
    EXPECT_EQ(line.ColumnToChar(2), 0);
    EXPECT_EQ(line.ColumnToChar(4), 1);
    EXPECT_EQ(line.ColumnToChar(7), 4); // past the end one character per column
    EXPECT_EQ(line.CharToColumn(3), 6);
    EXPECT_EQ(line.NextColumn(1, false), 4);
    EXPECT_EQ(line.PrevColumn(3), 0);
    host.cursorThroughTabs = true;
    EXPECT_EQ(line.NextColumn(1, false), 2);
    // With true as the second argument the step jumps over the tab even though the host lets the
    // caret go through it.
    EXPECT_EQ(line.NextColumn(1, true), 4);
    EXPECT_EQ(line.PrevColumn(3), 2);
    // Every character boundary survives the round trip.
    TWCELine& tabbed = *host.content.AddLine(u"a\tb\t\tc");
    for (int k = 0; k <= tabbed.Length() + 2; ++k)
        EXPECT_EQ(tabbed.ColumnToChar(tabbed.CharToColumn(k)), k);
}

// The column of every character index (TabSize 4): wide and fullwidth characters take two columns, a
// surrogate pair is one character whose second half has the pair's column.
TEST(WCEContentTest, WideCharactersTakeTwoColumnsAndAPairIsOneCharacter) {
    // A tab adds four columns wherever it starts rather than filling up to a stop: after an
    // ideograph it runs from 2 to 6. The literal with the lone surrogate is split before b because
    // b is a hex digit and would be read as part of the escape.
    const struct {
        const char16_t* text;
        std::vector<int> columns; // CharToColumn of 0 .. Length()
    } cases[] = {
        {u"ab", {0, 1, 2}},
        {u"\u4E2D\u6587a", {0, 2, 4, 5}},   // CJK ideographs
        {u"\uD55C\uAE00", {0, 2, 4}},       // Hangul syllables
        {u"\u3042\u30A2", {0, 2, 4}},       // kana
        {u"\uFF21\uFF22c", {0, 2, 4, 5}},   // fullwidth forms
        {u"\u3000x", {0, 2, 3}},            // ideographic space
        {u"a\U0001F600b", {0, 1, 1, 3, 4}}, // an emoji: a wide pair
        {u"\U00020000x", {0, 0, 2, 3}},     // an ideograph beyond U+FFFF
        {u"\U0001D400x", {0, 0, 1, 2}},     // a narrow pair
        {u"\u4E2D\tx", {0, 2, 6, 7}},       // a tab after a wide character
        {u"\t\u4E2D", {0, 4, 6}},
        {u"e\u0301x", {0, 1, 2, 3}}, // a combining mark is a cell of its own
        {u"a\xD83D"
         u"b",
         {0, 1, 2, 3}}, // a lone half is one cell
    };
    for (const auto& c : cases) {
        TFakeEditorHost host;
        TWCELine& line = *host.content.AddLine(c.text);
        const std::u16string name = c.text;
        SCOPED_TRACE(::testing::PrintToString(std::vector<int>(name.begin(), name.end())));
        ASSERT_EQ(line.Length() + 1, int(c.columns.size()));
        for (int k = 0; k <= line.Length(); ++k) {
            EXPECT_EQ(line.CharToColumn(k), c.columns[std::size_t(k)]) << k;
            // The second half shares the pair's column, and a column converts back to the first
            // half: in the emoji row index 2 has column 1, which gives index 1.
            if (!line.InsidePair(k)) {
                EXPECT_EQ(line.ColumnToChar(c.columns[std::size_t(k)]), k) << k;
            }
        }
        EXPECT_EQ(line.GetColumnCount(), c.columns.back());
        EXPECT_EQ(host.content.GetEndPoint().X, c.columns.back());
        // The work width counts the same columns as the line.
        EXPECT_EQ(host.workWidth, TWideCodeEditorContent::kDefaultWorkWidth);
        // 600 ideographs take 1200 columns, enough to push the width past its default, which the
        // short line alone did not.
        host.content.AddLine(std::u16string(600, 0x4E2D) + c.text);
        EXPECT_EQ(host.workWidth, (1200 + c.columns.back()) * host.charWidth);
    }
}

// The caret steps over a wide character or a pair as a whole and through a tab column by column
// only with eoCursorThroughTabs; a column inside a wide character belongs to it.
TEST(WCEContentTest, CaretColumnsNeverFallInsideAWideCharacterOrAPair) {
    TFakeEditorHost host;
    // a 0-1, ideograph 1-3, emoji 3-5, tab 5-9, b 9-10
    TWCELine& line = *host.content.AddLine(u"a\u4E2D\U0001F600\tb");
    EXPECT_EQ(line.ColumnToChar(2), 1);
    EXPECT_EQ(line.ColumnToChar(4), 2);
    EXPECT_EQ(line.ColumnToChar(5), 4);
    for (const bool throughTabs : {false, true}) {
        host.cursorThroughTabs = throughTabs;
        SCOPED_TRACE(throughTabs);
        EXPECT_EQ(line.NextColumn(0), 1);
        EXPECT_EQ(line.NextColumn(1), 3);
        EXPECT_EQ(line.NextColumn(3), 5);
        EXPECT_EQ(line.NextColumn(5), throughTabs ? 6 : 9);
        EXPECT_EQ(line.NextColumn(5, true), 9);
        EXPECT_EQ(line.NextColumn(10), 11);
        EXPECT_EQ(line.PrevColumn(11), 10);
        EXPECT_EQ(line.PrevColumn(9), throughTabs ? 8 : 5);
        EXPECT_EQ(line.PrevColumn(5), 3);
        EXPECT_EQ(line.PrevColumn(3), 1);
        EXPECT_EQ(line.PrevColumn(1), 0);
    }
    // The loop leaves the caret free to go through tabs, so column 7 inside the tab stays put,
    // while 2 and 4 fall back to the start of their wide character. Column 12 lies past the text
    // and stays as well.
    const std::pair<int, int> snaps[] = {{0, 0}, {1, 1}, {2, 1},   {3, 3},  {4, 3},
                                         {5, 5}, {7, 7}, {10, 10}, {12, 12}};
    for (const auto& [column, snapped] : snaps)
        EXPECT_EQ(line.SnapColumn(column), snapped) << column;
    EXPECT_EQ(line.CharEnd(2), 4);
    EXPECT_EQ(line.CharEnd(1), 2);
}

TEST(WCEContentTest, TextRangesOrderClampAndConvertColumns) {
    TFakeEditorHost host;
    host.content.SetText(u"\tabc\r\nline2\r\nxyz");
    EXPECT_EQ(host.content.GetTextRange({5, 0}, {2, 0}), host.content.GetTextRange({2, 0}, {5, 0}));
    // The tab covers columns 0 to 3, so column 4 is a and column 5 is b. A range over several
    // lines joins them with CR LF but, unlike GetText, puts no break after the last one.
    EXPECT_EQ(host.content.GetTextRange({4, 0}, {6, 0}), u"ab");
    EXPECT_EQ(host.content.GetTextRange({5, 0}, {2, 2}), u"bc\r\nline2\r\nxy");
    EXPECT_EQ(host.content.GetTextRange({-3, -1}, {99, 9}), u"\tabc\r\nline2\r\nxyz");
    EXPECT_EQ(host.content.GetTextRangeChars({1, 0}, {2, 0}), u"a");
    EXPECT_EQ(host.content.GetEndPoint(), (TPoint{3, 2}));
}

TEST(WCEContentTest, ALineIsValidatedOnceAfterEachChange) {
    TFakeEditorHost host;
    host.content.SetText(u"a\r\nb");
    int validated = 0;
    host.content.OnValidateLine = [&](TWideCodeEditorContent&, TWCELine*) { ++validated; };
    host.content.GetLine(1);
    host.content.GetLine(1);
    EXPECT_EQ(validated, 1);
    // The line is still valid when this GetLine hands it out, so the count stays at 1. SetText
    // makes it invalid, and the next GetLine validates it again.
    host.content.GetLine(1)->SetText(u"bb");
    host.content.GetLine(1);
    EXPECT_EQ(validated, 2);
}

TEST(WCEContentTest, AChangeAboveTheScannedLinesRestartsTheScanThere) {
    TFakeEditorHost host;
    host.content.SetText(u"a\r\nb\r\nc");
    host.scannedUpTo = 2;
    host.content.GetLineRaw(1)->SetText(u"x");
    host.content.GetLineRaw(2)->SetText(u"y");
    EXPECT_EQ(host.rescans, std::vector<int>{1});
}

TEST(WCEContentTest, TheWorkWidthGrowsWithLongLinesAndDropsOnlyWhenAllGo) {
    TFakeEditorHost host;
    host.content.AddLine(std::u16string(600, u'x'));
    EXPECT_EQ(host.workWidth, 600 * 8);
    // A tab is four columns wide, yet the width stays at 4800: a shrinking line does not lower it.
    host.content.GetLineRaw(0)->SetText(u"\t");
    EXPECT_EQ(host.workWidth, 600 * 8);
    host.content.Clear();
    EXPECT_EQ(host.workWidth, TWideCodeEditorContent::kDefaultWorkWidth);
}

TEST(WCEContentTest, ClearIsOneUndoableDeletionUnlessTheEditorIsGoing) {
    TFakeEditorHost host;
    host.content.SetText(u"ab\r\ncd");
    // SetText left an undo entry of its own, which has to go so that the count shows what Clear
    // adds.
    host.undo.Clear();
    host.content.Clear();
    ASSERT_EQ(host.undo.Count(), 1);
    EXPECT_EQ(host.undo.Items(0).Kind, ckDelete);
    EXPECT_EQ(host.undo.Items(0).OldText, u"ab\r\ncd");
    EXPECT_EQ(host.caretResets, 2);

    host.content.SetText(u"ab");
    host.undo.Clear();
    host.destroying = true;
    host.content.Clear();
    EXPECT_EQ(host.undo.Count(), 0);
    EXPECT_EQ(host.content.Count(), 0);
}

// A marker that records where it was drawn.
class TRecordingMarker : public IWCELineMarker {
public:
    explicit TRecordingMarker(int width) : width_(width) {}
    std::vector<std::pair<int, int>> drawn;
    void Draw(int index, ui::TCanvas&, int x, int y) override { drawn.push_back({index * 1000 + x, y}); }
    void GetSize(int, ui::TSize& size) override { size.cx = width_; }

private:
    int width_;
};

TEST(WCEContentTest, MarkersPaintSideBySideAndStylesStackOnALine) {
    uitest::EnsureApplication();
    TFakeEditorHost host;
    TWCELine& line = *host.content.AddLine(u"x");
    auto first = std::make_shared<TRecordingMarker>(12);
    auto second = std::make_shared<TRecordingMarker>(5);
    EXPECT_EQ(line.AddMarker(nullptr), -1);
    EXPECT_EQ(line.AddMarker(first), 0);
    EXPECT_EQ(line.AddMarker(second), 1);
    EXPECT_TRUE(line.HasMarker(second));
    ui::TBitmap bitmap(40, 16);
    line.PaintMarkers(3, *bitmap.Canvas(), 2, 7);
    EXPECT_EQ(first->drawn, (std::vector<std::pair<int, int>>{{3002, 7}}));
    // The second marker starts where the first one ends: 2 + 12 = 14.
    EXPECT_EQ(second->drawn, (std::vector<std::pair<int, int>>{{3014, 7}}));
    line.ClearMarkers();
    EXPECT_FALSE(line.HasMarker(first));

    EXPECT_EQ(line.GetStyle(), nullptr);
    auto style = std::make_shared<TWCELineStyle>(ui::clRed, ui::clDefault);
    line.Styles.Add(style);
    line.Styles.Add(std::make_shared<TWCELineStyle>());
    // Of the two styles, the one added first is returned.
    EXPECT_EQ(line.GetStyle(), style);
    EXPECT_EQ(line.GetStyle()->LineForeground(), ui::clDefault);
}

} // namespace
} // namespace editor
