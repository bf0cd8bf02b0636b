/*
 * Drives in-place editing of the string tree from EditNode to its end by acceptance, cancellation,
 * loss of focus or loss of the window. EditNode gets a link from OnCreateEditor, prepares and
 * starts it and hands it a rectangle; EndEditNode asks the link to finish, and a changed text
 * arrives in OnNewText, which the fixture collects in a list. Tests of the protocol and of
 * placement use a recording link, while tests of keys, fonts and margins type into the real Qt
 * editor. The later tests add columns, images and a fixed character width, so that cell positions
 * can be computed by hand. The string edit is released by a posted event, so events must be
 * processed before a test is torn down.
 */
#include "lazytree/model/LazyTreeError.h"
#include "lazytree/trees/StringEditLink.h"
#include "StringTreeFixture.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>
#include <functional>

namespace lazytree::test {
namespace {

// A link that records what the tree asks of it and answers as told.
class FakeLink : public IVTEditLink {
public:
    // Set to false, it makes FinishEditing refuse, which must keep the tree in editing mode.
    bool finishAnswer = true;
    std::vector<std::string> calls;
    ui::TRect placed;

    bool StartEditing() override { return Record("start"); }
    bool AbandonEditing() override { return Record("abandon"); }
    // Record comes first and returns true, so a refused finish is logged too and the result is
    // finishAnswer.
    bool FinishEditing() override { return Record("finish") && finishAnswer; }
    bool PrepareEditing(TBaseLazyTree&, PLazyNode, TColumnIndex) override { return Record("prepare"); }
    ui::TRect EditorBounds() override { return placed; }
    void ForwardMessage(ui::TMessage&) override {}
    // Placements are kept out of the call list, so tests can compare that list exactly however
    // often the tree moves the editor.
    void PlaceEditor(const ui::TRect& r) override { placed = r; }

private:
    bool Record(const char* call) {
        calls.emplace_back(call);
        return true;
    }
};

// Three editable rows in a string tree, with each text that the tree reports as new kept next to
// its node. An empty list means that nothing was stored.
class EditingTest : public StringTreeWidgetTest {
protected:
    void SetUp() override {
        StringTreeWidgetTest::SetUp();
        Fill(3);
        model().SetMiscOptions(model().Options().MiscOptions + TVTMiscOptions{toEditable});
        tree.OnNewText = [this](TCustomLazyStringTree&, PLazyNode node, TColumnIndex,
                                const std::u16string& text) { stored.emplace_back(node, text); };
    }
    void TearDown() override {
        // The string edit's posted release runs.
        QCoreApplication::processEvents();
    }
    // The running editor; an ended one waits hidden for its posted release.
    QLineEdit* Editor() {
        // Visibility is the test for a running editor: after one edit ends and another starts,
        // both widgets can be children at once. Null means that no single-line editor is shown, as
        // when a multiline node is edited.
        for (QLineEdit* edit : widget()->findChildren<QLineEdit*>())
            if (edit->isVisible()) return edit;
        return nullptr;
    }

    std::vector<std::pair<PLazyNode, std::u16string>> stored;
};

TEST_F(EditingTest, ReadOnlyTreeRefusesWithoutAsking) {
    bool asked = false;
    tree.OnEditing = [&](TBaseLazyTree&, PLazyNode, TColumnIndex, bool&) { asked = true; };
    // The tree is now both editable and read-only, and read-only wins before OnEditing is asked.
    model().SetMiscOptions(model().Options().MiscOptions + TVTMiscOptions{toReadOnly});
    EXPECT_FALSE(tree.EditNode(Top(1), NoColumn));
    EXPECT_FALSE(asked);
    // A column of -2 raises even here: the read-only refusal does not hide a bad argument.
    EXPECT_THROW(tree.EditNode(Top(1), -2), rtl::Exception);
}

TEST_F(EditingTest, AHandlerThatGivesNoLinkRaises2000) {
    // The handler leaves the link null, which is an error and not a quiet refusal.
    tree.OnCreateEditor = [](TBaseLazyTree&, PLazyNode, TColumnIndex, PVTEditLink&) {};
    try {
        tree.EditNode(Top(1), NoColumn);
        // Reached when EditNode returns normally; it records a failure and leaves the test. The
        // try block stands in for EXPECT_THROW because the message and help context are checked as
        // well.
        FAIL() << "no error";
    } catch (const ELazyTreeError& e) {
        EXPECT_STREQ(e.what(), "Edit link must not be nil.");
        EXPECT_EQ(e.HelpContext(), 2000);
    }
}

TEST_F(EditingTest, ARefusedFinishKeepsEditingAndEndsOnlyWhenAccepted) {
    auto link = std::make_shared<FakeLink>();
    tree.OnCreateEditor = [&](TBaseLazyTree&, PLazyNode, TColumnIndex, PVTEditLink& l) { l = link; };
    int edited = 0;
    tree.OnEdited = [&](TBaseLazyTree&, PLazyNode, TColumnIndex) { ++edited; };
    ASSERT_TRUE(tree.EditNode(Top(1), NoColumn));
    EXPECT_EQ(model().FocusedNode(), Top(1));
    // The link is prepared before it is started, and neither call is repeated.
    EXPECT_EQ(link->calls, (std::vector<std::string>{"prepare", "start"}));
    // Row 1 begins one row height below the top of the client area.
    EXPECT_EQ(link->placed.Top, kRow);
    link->finishAnswer = false;
    // A refusal leaves the edit running and does not fire OnEdited. The second call, after the
    // link changes its answer, ends it and fires the event once.
    EXPECT_FALSE(tree.EndEditNode());
    EXPECT_TRUE(tree.IsEditing());
    EXPECT_EQ(edited, 0);
    link->finishAnswer = true;
    EXPECT_TRUE(tree.EndEditNode());
    EXPECT_FALSE(tree.IsEditing());
    EXPECT_EQ(edited, 1);
    // The handler captures the pointer by reference and holds no count of its own, so the one left
    // is the test's local variable.
    EXPECT_EQ(link.use_count(), 1); // the tree let go of it
}

TEST_F(EditingTest, EnterStoresAChangedTextOnly) {
    Activate();
    ASSERT_TRUE(tree.EditNode(Top(1), NoColumn));
    QLineEdit* edit = Editor();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "item 1");
    EXPECT_GE(edit->width(), TStringEditLink::kMinWidth);
    // Enter on an untouched text ends the edit but reports no new text.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(tree.IsEditing());
    EXPECT_TRUE(stored.empty());

    ASSERT_TRUE(tree.EditNode(Top(2), NoColumn));
    // The editor must be looked up again: the first edit's widget is not the one now shown.
    edit = Editor();
    // Cyrillic has no key of its own in the test library: the events carry the text.
    for (QChar c : QString::fromUtf8("Привет")) {
        // The key code is 0 and the character travels in the event's text. The typed word replaces
        // "item 2" instead of extending it, as the stored value shows, so the old text starts out
        // selected.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
    // The editor lies over the edited row.
    Grab();
    EXPECT_EQ(edit->geometry().top(), tree.ClientRectInWindow().Top + kRow * 2);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(tree.IsEditing());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], std::make_pair(Top(2), std::u16string(u"Привет")));
}

TEST_F(EditingTest, EscapeNeverStores) {
    Activate();
    int cancelled = 0;
    tree.OnEditCancelled = [&](TBaseLazyTree&, TColumnIndex) { ++cancelled; };
    ASSERT_TRUE(tree.EditNode(Top(0), NoColumn));
    // A character is typed first, so that there is a change for Escape to throw away.
    QTest::keyClicks(Editor(), "x");
    QTest::keyClick(Editor(), Qt::Key_Escape);
    EXPECT_FALSE(tree.IsEditing());
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(stored.empty());
}

TEST_F(EditingTest, LeavingTheEditorStoresOnlyWithAutoAccept) {
    Activate();
    ASSERT_TRUE(tree.EditNode(Top(0), NoColumn));
    QTest::keyClicks(Editor(), "kept");
    // Moving the focus to the tree takes it from the editor, which ends the edit without a key.
    tree.SetFocus();
    EXPECT_FALSE(tree.IsEditing());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].second, u"kept");

    // With the option removed the same steps end the edit but drop the text, so the count stays at
    // 1 from the first half.
    tree.SetStringOptions(tree.StringOptions() - TVTStringOptions{toAutoAcceptEditChange});
    ASSERT_TRUE(tree.EditNode(Top(1), NoColumn));
    QTest::keyClicks(Editor(), "dropped");
    tree.SetFocus();
    EXPECT_FALSE(tree.IsEditing());
    EXPECT_EQ(stored.size(), 1u);
}

// Follows the editor's width through its range: it grows with the text, falls back to the minimum
// when the text is emptied, and stops at the right edge of the client area.
TEST_F(EditingTest, ASingleLineEditorIsAsWideAsItsText) {
    Activate();
    ASSERT_TRUE(tree.EditNode(Top(1), NoColumn));
    QLineEdit* edit = Editor();
    const int left = edit->x();
    const int start = edit->width();
    // End drops the selection, so the next keys extend the text instead of replacing it.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, "wider");
    EXPECT_GT(edit->width(), start);
    EXPECT_EQ(edit->x(), left); // left-aligned: it grows to the right
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->width(), TStringEditLink::kMinWidth);
    QTest::keyClicks(edit, std::string(200, 'm').c_str());
    // QRect's right() is the last pixel inside, hence the + 1. Two hundred wide letters would run
    // far past the tree, so this checks the limit and not the text's width.
    EXPECT_EQ(edit->geometry().right() + 1, tree.ClientRectInWindow().Left + tree.ClientWidth());
}

// With one line there is no row to move to, so Up steps the caret left and Down steps it right: 3
// to 2, then twice right to 4. The keys must not end the edit or leave the node.
TEST_F(EditingTest, UpAndDownMoveTheCaretOfOneLine) {
    Activate();
    ASSERT_TRUE(tree.EditNode(Top(1), NoColumn));
    QLineEdit* edit = Editor();
    edit->setCursorPosition(3);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->cursorPosition(), 2);
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->cursorPosition(), 4);
    EXPECT_TRUE(tree.IsEditing());
}

TEST_F(EditingTest, TheEditorTakesThePaintHandlersFontAndStoresWhenItsWindowGoes) {
    // Size 14 goes to node 1 alone, so finding 14 in the editor shows that the handler was asked
    // about the edited node.
    tree.OnPaintText = [](TCustomLazyStringTree&, ui::TCanvas& canvas, PLazyNode node, TColumnIndex,
                          TVSTTextType) { canvas.Font()->SetSize(node->Index == 1 ? 14 : 8); };
    std::shared_ptr<TStringEditLink> link;
    tree.OnCreateEditor = [&](TBaseLazyTree&, PLazyNode, TColumnIndex, PVTEditLink& l) {
        // The right-hand assignment runs first: the test keeps the concrete type to reach Edit(),
        // and the tree gets the same object as a plain link.
        l = link = std::make_shared<TStringEditLink>();
    };
    Activate();
    ASSERT_TRUE(tree.EditNode(Top(1), NoColumn));
    EXPECT_EQ(link->Edit().Font()->Size(), 14);
    QTest::keyClicks(Editor(), "kept");
    // Recreating the window destroys the editor's window in mid-edit; the typed text must be
    // stored, not lost.
    tree.RecreateWnd();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], std::make_pair(Top(1), std::u16string(u"kept")));
}

TEST_F(EditingTest, TheEditorsTextKeepsTheTreesTextMarginAndLine) {
    std::shared_ptr<TStringEditLink> link;
    tree.OnCreateEditor = [&](TBaseLazyTree&, PLazyNode, TColumnIndex, PVTEditLink& l) {
        l = link = std::make_shared<TStringEditLink>();
    };
    Activate();
    ASSERT_TRUE(tree.EditNode(Top(1), NoColumn));
    const ui::TCustomEdit& edit = link->Edit();
    const ui::TRect client = edit.ClientRect();
    ui::TRect bounds;
    std::u16string text;
    ui::TFont font;
    tree.QueryEditorTextInfo(Top(1), NoColumn, font, bounds, text);
    // Two pixels of the edit's own margin, the rest of the tree's text margin; two pixels of room
    // above and below the line, which lies where the tree paints it.
    const int shift = bounds.Top - edit.Top();
    EXPECT_EQ(edit.FormattingRect(),
              (ui::TRect{client.Left + tree.TextMargin() - 2, client.Top - 2 + shift,
                         client.Right - tree.TextMargin() + 2, client.Bottom + 2 + shift}));
}

TEST_F(EditingTest, AMultilineNodeIsEditedOnSeveralLines) {
    // The flag is set before the edit starts because it decides which kind of editor is created.
    Top(1)->States.Include(nsMultiline);
    Activate();
    ASSERT_TRUE(tree.EditNode(Top(1), NoColumn));
    EXPECT_EQ(Editor(), nullptr);
    QPlainTextEdit* memo = nullptr;
    for (QPlainTextEdit* candidate : widget()->findChildren<QPlainTextEdit*>())
        if (candidate->isVisible()) memo = candidate;
    ASSERT_NE(memo, nullptr);
    // The text keeps the tree's text margin here too: the edit's own margin goes, the rest insets it.
    EXPECT_EQ(memo->document()->documentMargin(), 0);
    EXPECT_EQ(memo->viewport()->geometry().left(), memo->frameWidth() + std::max(tree.TextMargin() - 2, 0));
    // Control and End puts the caret after the last character and drops any selection, so "next"
    // is appended on a new line.
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "next");
    EXPECT_TRUE(tree.IsEditing());
    EXPECT_EQ(memo->toPlainText(), "item 1\nnext");
    // Plain Enter breaks the line in this editor, so accepting takes Control and Enter.
    QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(tree.IsEditing());
    ASSERT_EQ(stored.size(), 1u);
    // Either form of line break is accepted in the stored text.
    EXPECT_TRUE(stored[0].second.starts_with(u"item 1\r\n") || stored[0].second.starts_with(u"item 1\n"));
    EXPECT_TRUE(stored[0].second.ends_with(u"next"));
}

// A node with a check box, a state image and a normal image, in three columns 100 pixels wide.
class CellRectTest : public EditingTest {
protected:
    // The nodes of the base fixture are cleared and three new ones made once the init handler is
    // in place, so that the new ones get a check box. The custom check images are 16 pixels wide
    // like the other images, which keeps the sums in ContentLeft simple.
    void SetUp() override {
        EditingTest::SetUp();
        AddColumns({u"a", u"b", u"c"}, 100);
        ShowImage(0x00FF00);
        ui::TBitmap box(16, 16, ui::pf32bit);
        checks.AddMasked(&box, ui::clFuchsia);
        tree.SetStateImages(&images);
        tree.SetCustomCheckImages(&checks);
        tree.SetCheckImageKind(ckCustom);
        model().SetMiscOptions(model().Options().MiscOptions + TVTMiscOptions{toCheckSupport});
        model().OnInitNode = [](TLazyTreeModel&, PLazyNode, PLazyNode node, TLazyNodeInitStates&) {
            node->CheckType = ctCheckBox;
        };
        model().Clear();
        model().SetRootNodeCount(3);
        tree.OnGetImageIndex = [](TBaseLazyTree&, PLazyNode, TVTImageKind, TColumnIndex, bool&, int& index) {
            // The image kind is ignored, so the state image and the normal image are both picture
            // 0 in every column.
            index = 0;
        };
        // Every character 6 pixels wide, so that widths are known.
        tree.OnMeasureTextWidth = [](TCustomLazyStringTree&, ui::TCanvas&, PLazyNode, TColumnIndex,
                                     const std::u16string& text,
                                     int& width) { width = 6 * static_cast<int>(text.size()); };
    }
    // Both text margins plus 6 pixels a character: a text of six characters takes 36 and the two
    // margins. It must agree with the OnMeasureTextWidth handler above.
    int TextWidth(PLazyNode node, TColumnIndex column) {
        return 2 * tree.TextMargin() + 6 * static_cast<int>(tree.GetText(node, column).size());
    }
    // Where a cell's content starts: margin, the root's indent and the check box in the main column,
    // then the state and normal images, 16 pixels and a gap of 2 each.
    static int ContentLeft(TColumnIndex column) {
        // Column 0 starts at 4 + 36 + 36 = 76, column 1 at 100 + 4 + 36 = 140 and column 2 at 240.
        return column * 100 + 4 + (column == 0 ? 18 + 18 : 0) + 18 + 18;
    }
    ui::TCustomImageList checks{16, 16};
};

TEST_F(CellRectTest, TheEditorOfEachColumnLandsAfterItsImages) {
    for (TColumnIndex column : {0, 1, 2}) {
        SCOPED_TRACE(column);
        auto link = std::make_shared<FakeLink>();
        tree.OnCreateEditor = [&](TBaseLazyTree&, PLazyNode, TColumnIndex, PVTEditLink& l) { l = link; };
        ASSERT_TRUE(tree.EditNode(Top(1), column));
        EXPECT_EQ(link->placed.Left, ContentLeft(column));
        EXPECT_EQ(link->placed.Top, kRow);
        EXPECT_EQ(link->placed.Bottom, 2 * kRow);
        // The right edge is one less than left plus width, just as the last column below ends at
        // 299 and not at 300.
        EXPECT_EQ(link->placed.Width() + 1, TextWidth(Top(1), column)); // unclipped
        // Ends this edit before the next column starts one with a fresh link.
        ASSERT_TRUE(tree.EndEditNode());
    }
    EXPECT_EQ(model().GetDisplayRect(Top(2), 2, false), (ui::TRect{200, 2 * kRow, 299, 3 * kRow}));
}

TEST_F(CellRectTest, TheStringEditorCoversItsColumnsText) {
    Activate();
    ASSERT_TRUE(tree.EditNode(Top(1), 1));
    QLineEdit* edit = Editor();
    ASSERT_NE(edit, nullptr);
    const QImage image = Grab();
    EXPECT_EQ(edit->geometry().left(), tree.ClientRectInWindow().Left + ContentLeft(1));
    // x is 140 - 10 = 130, inside the normal image, which spans 122 to 137; y is the middle of row
    // 1.
    EXPECT_EQ(edit->geometry().top(), tree.ClientRectInWindow().Top + kRow);
    // The images before it stay in view.
    EXPECT_EQ(Pixel(image, ContentLeft(1) - 10, kRow + kRow / 2), TColor{0x00FF00});
}

TEST_F(CellRectTest, HintsAndTheMenuKeyUseTheCell) {
    tree.SetHintMode(hmHint);
    // The point (150, 5) is in column 1 of the first row, so the hint belongs to that whole cell,
    // not to its text.
    EXPECT_EQ(tree.HintAt(150, 5).Rect, (ui::TRect{100, 0, 199, kRow}));
    ui::TPoint at;
    tree.OnGetPopupMenu = [&](TBaseLazyTree&, PLazyNode, TColumnIndex, ui::TPoint p, bool&,
                              ui::TPopupMenu*&) { at = p; };
    model().SetFocusedNodeAndColumn(Top(2), 1);
    tree.PopupFocusedNodeMenu();
    const int width = TextWidth(Top(2), 1);
    // The menu opens at the middle of the text: half of left plus right, which is 140 plus half
    // the width.
    EXPECT_EQ(at.X, (2 * ContentLeft(1) + width) / 2);
    EXPECT_EQ(at.Y, 2 * kRow + kRow / 2);
}

TEST_F(CellRectTest, MaxColumnWidthMeasuresTheViewWhenSmart) {
    model().SetRootNodeCount(200); // "item 100" and on are wider than what the view shows
    const int smart = tree.GetMaxColumnWidth(1, true);
    EXPECT_EQ(smart, 4 + 18 + 18 + TextWidth(Top(10), 1)); // no check box, no indent
    // The full scan finds a text one character longer than the smart scan does, "item 100" against
    // "item 10", and so a result 6 pixels wider.
    EXPECT_EQ(tree.GetMaxColumnWidth(1, false), smart - TextWidth(Top(10), 1) + TextWidth(Top(100), 1));
    std::vector<std::string> events;
    tree.OnBeforeGetMaxColumnWidth = [&](TVTHeader&, TColumnIndex column, bool& smartWidth) {
        events.push_back("before " + std::to_string(column));
        // Overrides the false passed in below, so the after event receives the smart width. That
        // event then replaces the result with 7, which is what the caller gets.
        smartWidth = true;
    };
    tree.OnAfterGetMaxColumnWidth = [&](TVTHeader&, TColumnIndex, int& width) {
        events.push_back("after " + std::to_string(width));
        width = 7;
    };
    EXPECT_EQ(tree.GetMaxColumnWidth(1, false), 7);
    EXPECT_EQ(events, (std::vector<std::string>{"before 1", "after " + std::to_string(smart)}));
    // Fixed indent: one step at every level.
    model().SetPaintOptions(model().Options().PaintOptions + TVTPaintOptions{toFixedIndent});
    // The handlers are removed next, since they would still force the result to 7.
    tree.OnBeforeGetMaxColumnWidth = nullptr;
    tree.OnAfterGetMaxColumnWidth = nullptr;
    // Indent, margin, check box and two images: 18 + 4 + 18 + 18 + 18 = 76, the same 76 at which
    // ContentLeft puts the text of column 0.
    EXPECT_EQ(tree.GetMaxColumnWidth(0, true), 18 + 4 + 18 + 18 + 18 + TextWidth(Top(10), 0));
}

// The steps build on one another, and each expected rectangle is the starting one moved by the
// total so far. Scrolling gives -kRow down, widening column 0 from 100 to 130 adds 30 across, and
// doubling the height of row 0 brings the vertical offset back to 0. The narrower window changes
// neither.
TEST_F(CellRectTest, TheEditorFollowsItsCellWhereverItGoes) {
    model().SetRootNodeCount(40);
    auto link = std::make_shared<FakeLink>();
    tree.OnCreateEditor = [&](TBaseLazyTree&, PLazyNode, TColumnIndex, PVTEditLink& l) { l = link; };
    std::vector<TColumnIndex> resized;
    tree.OnColumnResize = [&resized](TVTHeader&, TColumnIndex column) { resized.push_back(column); };
    ASSERT_TRUE(tree.EditNode(Top(1), 1));
    const ui::TRect start = link->placed;
    const auto moved = [&start](int dx, int dy) {
        return ui::TRect{start.Left + dx, start.Top + dy, start.Right + dx, start.Bottom + dy};
    };
    const struct {
        const char* what;
        std::function<void()> act;
        ui::TRect expected;
    } steps[] = {
        {"scrolled a row down", [&] { model().SetOffsetY(-kRow); }, moved(0, -kRow)},
        {"the column before it wider", [&] { tree.Header().Columns()[0].SetWidth(130); }, moved(30, -kRow)},
        {"a taller node above it", [&] { model().ChangeNodeHeight(Top(0), 2 * kRow); }, moved(30, 0)},
        {"the window narrower", [&] { tree.SetBounds(0, 0, 280, 200); }, moved(30, 0)},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // Cleared before each step, so a rectangle left from an earlier placement cannot pass for
        // a new one.
        link->placed = {};
        step.act();
        EXPECT_EQ(link->placed, step.expected);
    }
    // Column 0 is reported once, for its own widening; the other steps report no column.
    EXPECT_EQ(resized, (std::vector<TColumnIndex>{0}));

    // Another main column ends the edit.
    tree.Header().SetMainColumn(2);
    EXPECT_FALSE(tree.IsEditing());
    EXPECT_EQ(link->calls.back(), "abandon");
}

TEST_F(CellRectTest, MovingAColumnWhileOneOfItsCellsIsEditedCancelsTheEdit) {
    auto link = std::make_shared<FakeLink>();
    tree.OnCreateEditor = [&](TBaseLazyTree&, PLazyNode, TColumnIndex, PVTEditLink& l) { l = link; };
    TColumnIndex cancelled = InvalidColumn;
    tree.OnEditCancelled = [&cancelled](TBaseLazyTree&, TColumnIndex column) { cancelled = column; };
    ASSERT_TRUE(tree.EditNode(Top(1), 1));
    // Column 1 already stands at position 1. Moving column 2 to the front then pushes it to
    // position 2, and the edit ends although another column was the one moved.
    tree.Header().Columns()[1].SetPosition(1);
    EXPECT_TRUE(tree.IsEditing()) << "the same position is no move";
    tree.Header().Columns()[2].SetPosition(0);
    EXPECT_FALSE(tree.IsEditing()) << "the editor would stand over another cell";
    EXPECT_EQ(link->calls.back(), "abandon");
    // The event names the edited column by its index, which the move does not change.
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(stored.empty());
}

// Reading the header gives every column a width of its own: each is reported, and multiline rows wrap
// anew.
TEST_F(CellRectTest, ReadingTheHeaderRunsTheResizedHandlingOfEveryColumn) {
    rtl::TMemoryStream stream;
    tree.Header().SaveToStream(stream);
    Top(1)->States.Include(nsMultiline);
    Grab();
    ASSERT_TRUE(Top(1)->States.Contains(nsHeightMeasured));
    std::vector<TColumnIndex> resized;
    tree.OnColumnResize = [&resized](TVTHeader&, TColumnIndex column) { resized.push_back(column); };
    // Writing left the position at the end of the stream; without the rewind there would be
    // nothing to read. The saved widths equal the current ones, yet each column is reported.
    stream.SetPosition(0);
    tree.Header().LoadFromStream(stream);
    EXPECT_EQ(resized, (std::vector<TColumnIndex>{0, 1, 2}));
    EXPECT_FALSE(Top(1)->States.Contains(nsHeightMeasured));
}

TEST_F(CellRectTest, AWiderColumnMeasuresItsMultilineRowsAgain) {
    Top(1)->States.Include(nsMultiline);
    Grab(); // painting measures the rows
    ASSERT_TRUE(Top(1)->States.Contains(nsHeightMeasured));
    // The new width can wrap the text differently, so the multiline row must lose its measured
    // mark and be measured again.
    tree.Header().Columns()[1].SetWidth(150);
    EXPECT_FALSE(Top(1)->States.Contains(nsHeightMeasured));
    EXPECT_TRUE(Top(0)->States.Contains(nsHeightMeasured)) << "single-line rows keep their height";
}

} // namespace
} // namespace lazytree::test
