/*
 * Checks how children share the length of a split container, first as plain arithmetic and then
 * with real containers. The first group runs the split functions on vectors of start and end
 * positions, where an end is exclusive and neighbours lie one splitter thickness apart. The second
 * builds columns and rows of panels and checks alignment rules, joining and collapsing, captions,
 * and bar drags by mouse messages. A drag starts with a press that captures the mouse, leaves the
 * sizes alone while moving and applies them on release, so the form has to be shown and active
 * before the press.
 */
#include "DockTestSupport.h"

#include "docking/docks/vzDockSplit.h"
#include "docking/stream/vzDockTexts.h"
#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/controls/Menus.h"
#include "platform/ui/widgets/Edits.h"
#include "support/ErrorText.h"
#include "support/WindowMouse.h"

#include <gtest/gtest.h>

namespace docking::testing {
namespace {

using split::TvzSplitItem;

// Builds items from start and end pairs, each with a minimum size of 10. The other fields keep
// their initial values; tests that need an alignment, a panel state or another minimum set it
// afterwards.
std::vector<TvzSplitItem> Spans(std::initializer_list<std::pair<int, int>> spans) {
    std::vector<TvzSplitItem> items;
    for (const auto& [start, end] : spans) {
        TvzSplitItem item;
        item.start = start;
        item.end = end;
        item.minSize = 10;
        items.push_back(item);
    }
    return items;
}

TEST(SplitLayoutTest, EqualizeSharesTheSpanRoundingHalvesToEven) {
    std::vector<TvzSplitItem> items = Spans({{0, 10}, {14, 90}, {94, 100}});
    items[1].panelState = 1;
    // Two bars of 4 leave 92 of the 100 pixels, or 30.67 for each child. The running totals are
    // rounded, not the sizes: 30.67 gives the end 31, and 61.33 gives 61, plus one bar 65. Each
    // start is the previous end plus 4, and the sizes 31, 30 and 31 add up to 92.
    split::Equalize(items, 0, 2, 4);
    EXPECT_EQ(items[0].start, 0);
    EXPECT_EQ(items[1].start, 35);
    EXPECT_EQ(items[2].start, 69);
    EXPECT_EQ(items[0].end, 31);
    EXPECT_EQ(items[1].end, 65);
    EXPECT_EQ(items[2].end, 100);
    // Equal shares end a maximized state, so the 1 set above is back to 0.
    EXPECT_EQ(items[1].panelState, 0);

    // 2 × 10 / 4 = 5 exactly; 1 × 10 / 4 = 2.5 rounds to 2, 3 × 10 / 4 = 7.5 to 8.
    std::vector<TvzSplitItem> four = Spans({{0, 1}, {1, 2}, {2, 3}, {3, 10}});
    // Since the edges are rounded, the sizes come out as 2, 3, 3 and 2 and fill the 10 exactly;
    // rounding each 2.5 by itself would give 8.
    split::Equalize(four, 0, 3, 0);
    EXPECT_EQ(four[0].end, 2);
    EXPECT_EQ(four[1].end, 5);
    EXPECT_EQ(four[2].end, 8);
}

// The bar is the 4 pixels from the first child's end (exclusive) to the second's start; a margin
// widens it by as much on both sides.
TEST(SplitLayoutTest, TheSplitterIsHitOverItsWholeThicknessAndItsMargin) {
    const std::vector<TvzSplitItem> items = Spans({{0, 50}, {54, 100}});
    const struct {
        // The bar is the expected index, or -1 where no bar is hit. With margin 2 the bar from 50
        // to 53 is hit from 48 to 55.
        int position, margin, bar;
    } cases[] = {
        {49, 0, -1}, {50, 0, 0}, {53, 0, 0}, {54, 0, -1}, // the first row is the bar's, as painted
        {47, 2, -1}, {48, 2, 0}, {55, 2, 0}, {56, 2, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split::SplitterAt(items, c.position, 4, c.margin), c.bar)
            << "at " << c.position << ", margin " << c.margin;
}

TEST(SplitLayoutTest, AlignmentValidationKeepsExactlyOneClient) {
    struct Case {
        std::vector<TvzAlignment> before;
        // The index of the child whose alignment changes, or -1 for a child about to be added. The
        // function returns the alignment this child gets and changes only its neighbours in the
        // vector: in the third case entry 0 is still alnClient afterwards, though the answer is
        // alnBottom.
        int n;
        TvzAlignment wanted;
        TvzAlignment answer;
        std::vector<TvzAlignment> after;
    };
    const Case cases[] = {
        {{}, -1, alnTop, alnClient, {}},                                   // the only child is client
        {{alnTop, alnBottom}, -1, alnTop, alnTop, {alnClient, alnBottom}}, // first child becomes client
        {{alnClient, alnBottom}, 0, alnBottom, alnBottom, {alnClient, alnClient}}, // the neighbour after
        {{alnTop, alnClient, alnBottom}, 0, alnClient, alnClient, {alnTop, alnBottom, alnBottom}},
        {{alnTop, alnClient, alnClient}, 1, alnClient, alnClient, {alnTop, alnClient, alnBottom}},
    };
    for (const Case& c : cases) {
        std::vector<TvzAlignment> alignments = c.before;
        // The last two arguments are the alignments for children before and after the client. In
        // the fourth case child 0 becomes client, so the old client behind it has to give up its
        // place and turns to alnBottom.
        EXPECT_EQ(split::ValidateAlignment(alignments, c.n, c.wanted, alnTop, alnBottom), c.answer);
        EXPECT_EQ(alignments, c.after);
    }
}

TEST(SplitLayoutTest, AlignedChildrenStackFromBothEndsAndTheClientNeverGoesNegative) {
    std::vector<TvzSplitItem> items = Spans({{0, 30}, {0, 10}, {0, 20}});
    items[0].alignment = alnTop;
    items[2].alignment = alnBottom;
    split::AlignItems(items, 100, 300, 4);
    // In the span from 100 to 300 the top child keeps its 30 pixels and the bottom one its 20. The
    // client fills the rest less one bar on each side: 130 + 4 = 134 to 280 - 4 = 276.
    EXPECT_EQ(items[0].start, 100);
    EXPECT_EQ(items[0].end, 130);
    EXPECT_EQ(items[2].start, 280);
    EXPECT_EQ(items[1].start, 134);
    EXPECT_EQ(items[1].end, 276);

    split::AlignItems(items, 0, 20, 4);
    // Two minimums of 10 and two bars of 4 need 28 pixels where 20 are given, so the client's
    // share would be -8. It is held at 0.
    EXPECT_EQ(items[0].Size(), 10) << "down to its minimum";
    EXPECT_EQ(items[1].Size(), 0);
}

TEST(SplitLayoutTest, AlignedChildrenGiveWayBeforeTheClientGoesBelowItsMinimum) {
    std::vector<TvzSplitItem> items = Spans({{0, 60}, {0, 10}, {0, 140}});
    items[0].alignment = alnTop;
    items[0].minSize = 20;
    items[1].minSize = 50;
    items[2].alignment = alnBottom;
    items[2].minSize = 40;
    // The three minimums and the two bars between them, 118 in total.
    EXPECT_EQ(split::MinimumAlong(items, 4), 20 + 50 + 40 + 8);

    // 58 pixels short: taken from the aligned ones by what each has above its minimum (40 and 100).
    split::AlignItems(items, 0, 200, 4);
    // The missing 58 pixels are split 40 to 100: 58 × 40 / 140 = 16.6 takes 17 from the first, and
    // 58 × 100 / 140 = 41.4 takes 41 from the last. The result fills the span: 43 + 4 + 50 + 4 +
    // 99 = 200.
    EXPECT_EQ(items[1].Size(), 50) << "the client keeps its minimum";
    EXPECT_EQ(items[0].Size(), 60 - 17);
    EXPECT_EQ(items[2].Size(), 140 - 41);
    EXPECT_EQ(items[2].end, 200);

    // Short of every minimum: the aligned ones stop at theirs and the client takes what is left.
    split::AlignItems(items, 0, 100, 4);
    // The minimums and bars need 118 pixels of the 100 given. Only the client drops below its
    // minimum: 100 - 20 - 40 - 8 = 32.
    EXPECT_EQ(items[0].Size(), 20);
    EXPECT_EQ(items[2].Size(), 40);
    EXPECT_EQ(items[1].Size(), 32);

    // Room again: the aligned ones grow back to the sizes they had before they gave way.
    split::AlignItems(items, 0, 400, 4);
    // The sizes 60 and 140 have outlasted two calls that shrank the items, so an item has to
    // remember its wanted size apart from its start and end.
    EXPECT_EQ(items[0].Size(), 60);
    EXPECT_EQ(items[2].Size(), 140);
    EXPECT_EQ(items[1].Size(), 400 - 60 - 140 - 8);
}

TEST(SplitLayoutTest, MaximizeThenRestoreAndASplitterDragMakesNormal) {
    std::vector<TvzSplitItem> items = Spans({{0, 40}, {44, 60}, {64, 100}});
    // The neighbours shrink to their minimum of 10 and get state 2, the chosen child gets state 1.
    // It takes what lies between the bars: from 10 + 4 = 14 to 100 - 10 - 4 = 86.
    split::Maximize(items, 1, 0, 100, 4);
    EXPECT_EQ(items[0].panelState, 2);
    EXPECT_EQ(items[0].Size(), 10);
    EXPECT_EQ(items[2].Size(), 10);
    EXPECT_EQ(items[1].panelState, 1);
    EXPECT_EQ(items[1].start, 14);
    EXPECT_EQ(items[1].end, 86);

    split::MoveSplitter(items, 0, 30, 4); // the bar between the first and the maximised one
    // The position 30 is the middle of the bar, so the 4 pixels lie from 28 to 32.
    EXPECT_EQ(items[0].end, 28);
    EXPECT_EQ(items[1].start, 32);
    EXPECT_EQ(items[1].panelState, 0);

    // Starts from fresh items, because the drag above ended the maximized state and there would be
    // nothing to restore.
    std::vector<TvzSplitItem> again = Spans({{0, 40}, {44, 60}, {64, 100}});
    // With no child maximized, Restore answers false, so a caller can tell that nothing was done.
    EXPECT_FALSE(split::Restore(again, 0, 4));
    split::Maximize(again, 1, 0, 100, 4);
    EXPECT_TRUE(split::Restore(again, 0, 4));
    EXPECT_EQ(again[0].Size(), 40);
    EXPECT_EQ(again[1].start, 44);
    EXPECT_EQ(again[2].end, 100);
    EXPECT_EQ(again[1].panelState, 0);
}

TEST(SplitLayoutTest, TheSplitterRangeKeepsBothMinimums) {
    const std::vector<TvzSplitItem> items = Spans({{0, 50}, {55, 100}});
    // The limits are for the bar's middle: 10 + 2 = 12 keeps the first child's minimum and 90 - 2
    // = 88 the second's, where 2 is half of the thickness 5 in whole numbers.
    EXPECT_EQ(split::SplitterRange(items, 0, 5), (std::pair<int, int>{12, 88}));
}

class SplitContainerTest : public DockFixture {
protected:
    template <class TContainer>
    TContainer* Split() {
        // The container starts without a parent and is tied to the manager only; a test puts it
        // into a site or another container itself.
        auto* container = new TContainer(nullptr);
        container->SetDockingManager(manager);
        return container;
    }
    TvzVerticalContainer* Column() { return Split<TvzVerticalContainer>(); }

    // A column shown as the site's root: panel a as client above panel b at the bottom.
    struct TShownColumn {
        TvzVerticalContainer* column;
        TvzCustomDockingControl* a;
        TvzCustomDockingControl* b;
    };
    // Both panels are in the column before it becomes the root, and the refresh comes last,
    // because tests read the panels' screen rectangles right after this call. Panel a becomes
    // client without being told, as b is aligned to the bottom.
    TShownColumn ShownColumn() {
        TShownColumn shown{Column(), NewPanel("a"), NewPanel("b")};
        shown.a->SetContainer(shown.column);
        shown.b->SetContainer(shown.column);
        shown.b->SetAlignment(alnBottom);
        site->SetRoot(shown.column);
        shown.column->ShowInContainer();
        site->Refresh();
        return shown;
    }
};

TEST_F(SplitContainerTest, OnlyClientTopAndBottomGoIntoAColumn) {
    TvzVerticalContainer* column = Column();
    TvzCustomDockingControl* a = NewPanel("Watch list");
    a->SetContainer(column);
    // A column accepts no side alignment. The error must come before anything is changed: the
    // panel is still client afterwards.
    EXPECT_EQ(testsupport::ErrorMessageOf([&] { a->SetAlignment(alnLeft); }),
              "Invalid alignment \"Left\" specified for container \"TvzVerticalContainer\"");
    EXPECT_EQ(a->Alignment(), alnClient);
}

TEST_F(SplitContainerTest, ChildrenKeepTopClientBottomOrder) {
    TvzVerticalContainer* column = Column();
    TvzCustomDockingControl* a = NewPanel("a");
    TvzCustomDockingControl* b = NewPanel("b");
    TvzCustomDockingControl* c = NewPanel("c");
    for (auto* panel : {a, b, c})
        panel->SetContainer(column);
    // The panels go in as a, b, c. Aligning c to the top moves it to the front, and aligning a to
    // the bottom moves it to the end, which leaves b between them as the client.
    c->SetAlignment(alnTop);
    a->SetAlignment(alnBottom);
    EXPECT_EQ(column->Children(0), c);
    EXPECT_EQ(column->Children(1), b);
    EXPECT_EQ(column->Children(2), a);
    EXPECT_EQ(b->Alignment(), alnClient);
}

TEST_F(SplitContainerTest, AColumnDroppedIntoAColumnJoinsIt) {
    TvzVerticalContainer* outer = Column();
    TvzVerticalContainer* inner = Column();
    TvzCustomDockingControl* a = NewPanel("a");
    TvzCustomDockingControl* b = NewPanel("b");
    TvzCustomDockingControl* c = NewPanel("c");
    a->SetContainer(outer);
    b->SetContainer(inner);
    c->SetContainer(inner);
    // The alignment decides where the inner children land: at the bottom, so b and c come after a
    // and keep their own order.
    inner->SetAlignment(alnBottom);
    manager->BeginUpdate(site->SiteId());
    inner->SetContainer(outer);
    manager->EndUpdate();
    ASSERT_EQ(outer->ChildCount(), 3);
    EXPECT_EQ(outer->Children(0), a);
    EXPECT_EQ(outer->Children(1), b);
    EXPECT_EQ(outer->Children(2), c);
    // Only the outer column is left among the manager's containers; the inner one is gone once its
    // children have moved, so it is not used after this point.
    EXPECT_EQ(manager->Items().ContainerCount(), 1);
}

TEST_F(SplitContainerTest, RemovingOneOfTwoCollapsesTheContainerIntoTheOther) {
    TvzVerticalContainer* column = Column();
    TvzCustomDockingControl* a = NewPanel("a");
    TvzCustomDockingControl* b = NewPanel("b");
    a->SetContainer(column);
    b->SetContainer(column);
    site->SetRoot(column);
    column->ShowInContainer();
    a->ShowInContainer();
    b->ShowInContainer();
    // Hiding a leaves one child in the column. A container of one has no purpose, so b takes its
    // place as the root and the column leaves the manager's list; the test does not touch column
    // again.
    EXPECT_TRUE(a->Hide());
    EXPECT_EQ(site->Root(), b);
    EXPECT_EQ(b->Container(), nullptr);
    EXPECT_EQ(manager->Items().ContainerCount(), 0);
}

TEST_F(SplitContainerTest, RemovingTheClientMiddleMakesThePreviousOneClient) {
    // This container accepts left and right alignments, which a column would refuse.
    auto* container = new AnyContainer(nullptr);
    container->SetDockingManager(manager);
    TvzCustomDockingControl* a = NewPanel("a");
    TvzCustomDockingControl* b = NewPanel("b");
    TvzCustomDockingControl* c = NewPanel("c");
    for (auto* panel : {a, b, c})
        panel->SetContainer(container);
    a->SetAlignment(alnLeft);
    c->SetAlignment(alnRight);
    b->SetContainer(nullptr);
    // With b gone there is no client left. The child before the gap takes over, and the one after
    // it keeps its alignment.
    EXPECT_EQ(a->Alignment(), alnClient);
    EXPECT_EQ(c->Alignment(), alnRight);
}

TEST_F(SplitContainerTest, TheCaptionJoinsTheNonEmptyChildCaptions) {
    TvzVerticalContainer* column = Column();
    for (const char* caption : {"Call stack", "", "Output"})
        NewPanel(caption)->SetContainer(column);
    // The empty caption is skipped together with its separator, so no double comma appears.
    EXPECT_EQ(column->Caption(), "Call stack, Output");
    column->Children(1)->SetCaption("Watch list");
    EXPECT_EQ(column->Caption(), "Call stack, Watch list, Output");
    // A caption set on the container itself takes the place of the joined one.
    column->SetCaption("Mine");
    EXPECT_EQ(column->Caption(), "Mine");
}

TEST_F(SplitContainerTest, CtrlTabWrapsAroundTheRootContainer) {
    TvzVerticalContainer* column = Column();
    TvzCustomDockingControl* a = NewPanel("a");
    TvzCustomDockingControl* b = NewPanel("b");
    a->SetContainer(column);
    b->SetContainer(column);
    site->SetRoot(column);
    manager->SetActiveControl(b);
    uint16_t key = ui::VK_TAB;
    b->Perform(ui::WM_KEYDOWN, key, 0); // without Control: nothing
    EXPECT_EQ(manager->ActiveControl(), b);
    // Panel b is the last child, so the step forward wraps to a; the step back from a wraps to b
    // again.
    EXPECT_TRUE(column->SelectNextChild(true, b));
    EXPECT_EQ(manager->ActiveControl(), a);
    EXPECT_TRUE(column->SelectNextChild(false, a));
    EXPECT_EQ(manager->ActiveControl(), b);
}

TEST_F(SplitContainerTest, ASplitterDragNextToAMaximisedPanelMakesItNormal) {
    const auto [column, a, b] = ShownColumn();
    column->MaximizeChild(a);
    EXPECT_EQ(a->PanelState(), 1);
    EXPECT_EQ(b->PanelState(), 2);
    // The middle of the bar: the bottom edge of a is where the bar begins, and half its thickness
    // is added.
    const int bar = a->ScreenRect().Bottom + column->SplitterSize() / 2;
    column->MoveSplitter(0, bar - 20);
    // Moving the bar ends both states, the maximized 1 of a and the 2 of b, not only that of the
    // panel above it.
    EXPECT_EQ(a->PanelState(), 0);
    EXPECT_EQ(b->PanelState(), 0);
}

TEST_F(SplitContainerTest, DraggingABarWithTheMouseResizesItsNeighbours) {
    form->Show(); // the mouse is captured for an active application only
    uitest::ProcessEvents();
    const auto [column, a, b] = ShownColumn();
    const int aHeight = a->ScreenRect().Height(), bHeight = b->ScreenRect().Height();
    // Mouse messages carry positions within the control that receives them, so the screen position
    // of the bar's middle is converted for the column. The point 10 pixels higher lies in panel a.
    const ui::TPoint onBar = column->ScreenToClient(
        {a->ScreenRect().Left + 10, a->ScreenRect().Bottom + column->SplitterSize() / 2});
    const ui::TPoint offBar{onBar.X, onBar.Y - 10};

    column->Perform(ui::WM_MOUSEMOVE, 0, ui::MakeLParam(offBar.X, offBar.Y));
    EXPECT_EQ(column->Cursor(), ui::crDefault);
    column->Perform(ui::WM_MOUSEMOVE, 0, ui::MakeLParam(onBar.X, onBar.Y));
    EXPECT_EQ(column->Cursor(), ui::crVSplit);
    manager->SetSplitterVCursor(ui::crSizeNS);
    // The new cursor takes effect at the next mouse move, so the move is sent again.
    column->Perform(ui::WM_MOUSEMOVE, 0, ui::MakeLParam(onBar.X, onBar.Y));
    EXPECT_EQ(column->Cursor(), ui::crSizeNS) << "the manager's splitter cursor";

    column->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(onBar.X, onBar.Y));
    column->Perform(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(onBar.X, onBar.Y - 20));
    EXPECT_EQ(a->ScreenRect().Height(), aHeight) << "the bar moves only when dropped";
    column->Perform(ui::WM_LBUTTONUP, 0, ui::MakeLParam(onBar.X, onBar.Y - 20));
    // The release applies the whole way at once: a loses the 20 pixels that b gains.
    EXPECT_EQ(a->ScreenRect().Height(), aHeight - 20);
    EXPECT_EQ(b->ScreenRect().Height(), bHeight + 20);

    // Released past the range: the bar stops where the panel below keeps its minimum. A press off
    // the bar drags nothing.
    column->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(onBar.X, onBar.Y - 20));
    // 30000 is far below the window but still fits the signed 16 bits that a mouse message has for
    // a coordinate.
    column->Perform(ui::WM_LBUTTONUP, 0, ui::MakeLParam(onBar.X, 30000));
    EXPECT_EQ(b->ScreenRect().Height(), b->MinimumHeight());
    const int aAfter = a->ScreenRect().Height();
    // The bar has moved down to the limit by now, so a point above its first place lies well
    // inside panel a.
    column->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(offBar.X, offBar.Y - 40));
    column->Perform(ui::WM_LBUTTONUP, 0, ui::MakeLParam(offBar.X, offBar.Y - 80));
    EXPECT_EQ(a->ScreenRect().Height(), aAfter);
}

// The program's lower part: panel a above a row of b and c, c on the right. A press on c's caption
// a little past a bar drags that bar, of c's own row or of the column above it, and c stays docked;
// further into the caption the press is c's own.
TEST_F(SplitContainerTest, APressOnTheCaptionJustPastABarDragsTheBar) {
    form->Show(); // the mouse is captured for an active application only
    uitest::ProcessEvents();
    TvzVerticalContainer* column = Column();
    auto* row = Split<TvzHorizontalContainer>();
    TvzCustomDockingControl* a = NewPanel("a");
    a->SetContainer(column);
    row->SetContainer(column);
    // Aligning the row to the bottom leaves a as the client above it; in the same way c on the
    // right leaves b as the client of the row.
    row->SetAlignment(alnBottom);
    TvzCustomDockingControl* b = NewPanel("b");
    TvzCustomDockingControl* c = NewPanel("c");
    b->SetContainer(row);
    c->SetContainer(row);
    c->SetAlignment(alnRight);
    site->SetRoot(column);
    column->ShowInContainer();
    site->Refresh();
    // How far a press past a bar still counts as the bar's, taken from the style so that the cases
    // follow it.
    const int margin = manager->Style()->GetMetric(3);
    const int middle = c->CaptionHeight() / 2;
    // The presses at half the caption height are meant for the row's bar. If they lay within the
    // margin from the top as well, the column's bar would be in reach too.
    ASSERT_GT(middle, margin);

    const struct {
        ui::TPoint press; // in c
        // The container whose bar is expected to answer. A depth of 0 and of margin - 1 are the
        // first and the last pixel that still belong to the bar.
        TvzSplitContainer* bar;
        ui::TPoint move;
    } cases[] = {
        {{30, 0}, column, {0, -30}},
        {{30, margin - 1}, column, {0, -30}},
        {{0, middle}, row, {10, 0}},
        {{margin - 1, middle}, row, {10, 0}},
    };
    // Two different cursors, so that a mix-up of the two directions would show.
    manager->SetSplitterHCursor(ui::crSizeWE);
    manager->SetSplitterVCursor(ui::crSizeNS);
    for (const auto& k : cases) {
        const std::string where = std::to_string(k.press.X) + "," + std::to_string(k.press.Y);
        c->Perform(ui::WM_MOUSEMOVE, 0, ui::MakeLParam(k.press.X, k.press.Y));
        EXPECT_EQ(c->Cursor(), k.bar == column ? ui::crSizeNS : ui::crSizeWE)
            << "the bar's cursor at " << where;
        c->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(k.press.X, k.press.Y));
        // The mouse goes to the container that owns the bar, not to c, on whose caption the button
        // was pressed.
        ASSERT_EQ(ui::GetCaptureControl(), k.bar) << where;
        // Worked out before the move, because c itself shifts when the bar lands and its own
        // coordinates would then point elsewhere on the screen.
        const ui::TPoint dropped = c->ClientToScreen({k.press.X + k.move.X, k.press.Y + k.move.Y});
        const ui::TPoint at = k.bar->ScreenToClient(dropped);
        k.bar->Perform(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(at.X, at.Y));
        k.bar->Perform(ui::WM_LBUTTONUP, 0, ui::MakeLParam(at.X, at.Y));
        // The bar's middle lands where the button was released.
        if (k.bar == column)
            EXPECT_EQ(a->ScreenRect().Bottom, dropped.Y - column->SplitterSize() / 2) << where;
        else
            EXPECT_EQ(b->ScreenRect().Right, dropped.X - row->SplitterSize() / 2) << where;
        // Had the press been taken as a drag of the panel, c could have left its row.
        EXPECT_EQ(c->Container(), row) << where;
    }
    // A depth of exactly margin is the first pixel past the bar's reach.
    c->Perform(ui::WM_MOUSEMOVE, 0, ui::MakeLParam(30, margin));
    EXPECT_EQ(c->Cursor(), ui::crDefault) << "the caption proper";
    c->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(30, margin));
    EXPECT_EQ(ui::GetCaptureControl(), c) << "a press in the caption proper may drag the panel";
    // Ends the press, so that c does not stay in a drag when the test finishes.
    c->Perform(ui::WM_LBUTTONUP, 0, ui::MakeLParam(30, margin));
}

// Escape, wherever the keyboard is, and a mouse taken by another window end a bar drag: the bar and
// the sizes stay as they were.
TEST_F(SplitContainerTest, EscapeOrALostMouseEndsABarDragAsItWas) {
    const auto [column, a, b] = ShownColumn();
    form->Show();                       // the mouse is captured for an active application only
    ui::Application->ProcessMessages(); // the activation arrives as an event
    auto* edit = new ui::TEdit(form.get());
    edit->SetParent(form.get());
    const int aHeight = a->ScreenRect().Height();
    const ui::TPoint onBar = column->ScreenToClient(
        {a->ScreenRect().Left + 10, a->ScreenRect().Bottom + column->SplitterSize() / 2});
    // Presses on the bar and pulls it 20 pixels up without releasing. The capture check at the end
    // makes sure that there is a drag to be ended.
    const auto startDrag = [&] {
        column->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(onBar.X, onBar.Y));
        column->Perform(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(onBar.X, onBar.Y - 20));
        ASSERT_EQ(ui::GetCaptureControl(), column);
    };

    startDrag();
    // The key goes to the edit, not to the column: the drag must end although another control has
    // the keyboard.
    edit->Perform(ui::WM_KEYDOWN, ui::VK_ESCAPE, 0);
    EXPECT_EQ(ui::GetCaptureControl(), nullptr) << "the drag ended";
    // The button is still down after Escape, so its release comes late and must not be taken as
    // the drop of the bar.
    column->Perform(ui::WM_LBUTTONUP, 0, ui::MakeLParam(onBar.X, onBar.Y - 20));
    EXPECT_EQ(a->ScreenRect().Height(), aHeight);

    startDrag();
    // Another control takes the mouse in the middle of the drag. The column has to end the drag
    // without letting go of a capture that is no longer its own.
    ui::SetCaptureControl(edit);
    EXPECT_EQ(ui::GetCaptureControl(), edit) << "the window that took the mouse keeps it";
    ui::SetCaptureControl(nullptr);
    column->Perform(ui::WM_LBUTTONUP, 0, ui::MakeLParam(onBar.X, onBar.Y - 20));
    EXPECT_EQ(a->ScreenRect().Height(), aHeight);

    // Without a drag, Escape is the focused window's as before.
    int escapes = 0;
    // Attached only now, so the Escape that ended the first drag is not counted and the expected
    // number is 1.
    edit->OnKeyDown = [&](ui::TObject*, uint16_t& key, ui::TShiftState) { escapes += key == ui::VK_ESCAPE; };
    edit->Perform(ui::WM_KEYDOWN, ui::VK_ESCAPE, 0);
    EXPECT_EQ(escapes, 1);
}

// A menu opened during a bar drag (from the keyboard, the mouse still down) takes the mouse: the
// drag ends as at Escape, its bar gone.
TEST_F(SplitContainerTest, AMenuOpenedDuringABarDragEndsItAsItWas) {
    const auto [column, a, b] = ShownColumn();
    form->Show();                       // the mouse is captured for an active application only
    ui::Application->ProcessMessages(); // the activation arrives as an event
    const int aHeight = a->ScreenRect().Height();
    const ui::TPoint onBar = column->ScreenToClient(
        {a->ScreenRect().Left + 10, a->ScreenRect().Bottom + column->SplitterSize() / 2});
    column->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(onBar.X, onBar.Y));
    column->Perform(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(onBar.X, onBar.Y - 20));
    ASSERT_EQ(ui::GetCaptureControl(), column);

    OpenAndCloseAMenu(form.get());
    EXPECT_EQ(ui::GetCaptureControl(), nullptr) << "the drag ended";
    // Moves and releases at a new place, 30 pixels up: a drag still alive would either redraw its
    // bar here or drop it.
    column->Perform(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(onBar.X, onBar.Y - 30));
    column->Perform(ui::WM_LBUTTONUP, 0, ui::MakeLParam(onBar.X, onBar.Y - 30));
    EXPECT_EQ(a->ScreenRect().Height(), aHeight) << "the bar stayed where it was";
}

// A right or middle press during a bar drag, through the window, cancels it as Escape does: no menu
// opens, the mouse is let go, and the left button's release moves no bar.
TEST_F(SplitContainerTest, AnotherButtonCancelsABarDragAndOpensNoMenu) {
    const auto [column, a, b] = ShownColumn();
    ui::TPopupMenu menu(form.get());
    // The menu gets an item so that it has something to show if it is opened by mistake.
    auto* item = new ui::TMenuItem(&menu);
    item->SetCaption("Item");
    menu.Items()->Add(item);
    // Both the column and the form get the menu, so a press that gets through to either of them
    // would open it.
    column->SetPopupMenu(&menu);
    form->SetPopupMenu(&menu);
    form->Show(); // the mouse is captured for an active application only
    ui::Application->ProcessMessages();
    const int aHeight = a->ScreenRect().Height();
    const ui::TPoint bar{a->ScreenRect().Left + 10, a->ScreenRect().Bottom + column->SplitterSize() / 2};
    const ui::TPoint pulled{bar.X, bar.Y - 20};
    // Goes through the form's Qt widget with screen positions instead of calling Perform on the
    // column, so the window's own routing of buttons and menus takes part.
    const auto send = [&](QEvent::Type type, Qt::MouseButton button, ui::TPoint screen) {
        uitest::SendMouseToWindow(form->Widget(), type, button, ui::ToQPoint(screen));
    };
    // Both passes use the same positions, which works only because a cancelled drag leaves the bar
    // where it was.
    for (const Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(other == Qt::RightButton ? "right" : "middle");
        send(QEvent::MouseButtonPress, Qt::LeftButton, bar);
        send(QEvent::MouseMove, Qt::NoButton, pulled);
        ASSERT_EQ(ui::GetCaptureControl(), column);

        send(QEvent::MouseButtonPress, other, pulled);
        EXPECT_EQ(ui::GetCaptureControl(), nullptr) << "the drag went on";
        // A menu may open on the release as well as on the press, so the popup is looked for after
        // each of the two releases.
        send(QEvent::MouseButtonRelease, other, pulled);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened";
        send(QEvent::MouseButtonRelease, Qt::LeftButton, pulled);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened";
        // Closes a menu that opened against expectation, so that it does not take the mouse in the
        // second pass.
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        EXPECT_EQ(a->ScreenRect().Height(), aHeight) << "the bar moved";
    }
}

} // namespace
} // namespace docking::testing
