/*
 * Drives a tree control with window messages and checks that the tree behind it and the control's
 * scroll bars, cursor and timers agree. The fixture gives each test a 200 x 100 control whose
 * window already exists. Messages go in through Perform and the results are read from tree.Tree(),
 * whose offsets are zero or negative while the scroll bar positions are zero or positive.
 */
#include "lazytree/control/BaseLazyTree.h"
#include "platform/ui/controls/Clock.h"
#include "platform/ui/controls/Timers.h"
#include "platform/ui/messages/Messages.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

namespace lazytree {
namespace {

class BaseLazyTreeTest : public uitest::UiTest {
protected:
    BaseLazyTreeTest() : tree(nullptr) {
        tree.SetBounds(0, 0, 200, 100);
        tree.HandleNeeded();
    }

    TBaseLazyTree tree;
};

TEST_F(BaseLazyTreeTest, ScrollBarsFollowTheContent) {
    // Three rows of 18 need 54 of the 100 pixels, so no bar is due.
    tree.Tree().SetRootNodeCount(3);
    EXPECT_FALSE(tree.ScrollBarVisible(ui::SB_VERT));
    tree.Tree().SetRootNodeCount(50);
    ASSERT_TRUE(tree.ScrollBarVisible(ui::SB_VERT));
    const ui::TScrollInfo info = tree.GetScrollInfo(ui::SB_VERT);
    EXPECT_EQ(info.max, 50 * 18);
    // With the extra 1 the last reachable position, max - page + 1, is the range less the client
    // height.
    EXPECT_EQ(info.page, tree.ClientHeight() + 1);
    // The bar took room from the client area and the range follows it.
    EXPECT_LT(tree.ClientWidth(), 200);
}

TEST_F(BaseLazyTreeTest, AlwaysVisibleShowsADisabledBar) {
    tree.Tree().SetRootNodeCount(3);
    tree.Tree().SetAlwaysVisible(true);
    tree.Tree().UpdateScrollBars();
    EXPECT_TRUE(tree.ScrollBarVisible(ui::SB_VERT));
    const ui::TScrollInfo info = tree.GetScrollInfo(ui::SB_VERT);
    // The last reachable position is not beyond the first, so the bar shows but cannot move.
    EXPECT_LE(info.max - info.page + 1, info.min) << "nothing to scroll";
}

TEST_F(BaseLazyTreeTest, ScrollBarActionsMoveTheOffset) {
    tree.Tree().SetRootNodeCount(50);
    tree.Perform(ui::WM_VSCROLL, ui::SB_LINEDOWN);
    // A line is 20 pixels here, not the row height of 18.
    EXPECT_EQ(tree.Tree().OffsetY(), -20);
    tree.Perform(ui::WM_VSCROLL, ui::SB_BOTTOM);
    EXPECT_EQ(tree.Tree().OffsetY(), tree.ClientHeight() - tree.Tree().RangeY());
    EXPECT_EQ(tree.GetScrollInfo(ui::SB_VERT).pos, tree.Tree().RangeY() - tree.ClientHeight());
    tree.Perform(ui::WM_VSCROLL, ui::SB_PAGEUP);
    // The bottom offset is the client height less the range; a page up adds one more client
    // height.
    EXPECT_EQ(tree.Tree().OffsetY(), 2 * tree.ClientHeight() - tree.Tree().RangeY());
    tree.Perform(ui::WM_VSCROLL, ui::SB_TOP);
    EXPECT_EQ(tree.Tree().OffsetY(), 0);

    // Sideways a page is what the fixed columns leave.
    for (int width : {60, 400, 400}) {
        TLazyTreeColumn& column = tree.Header().Columns().Add();
        column.SetWidth(width);
    }
    tree.Header().Columns()[0].SetOptions(tree.Header().Columns()[0].Options() + TVTColumnOptions{coFixed});
    tree.Perform(ui::WM_HSCROLL, ui::SB_PAGEDOWN);
    // The fixed column takes 60, so a page is the client width less 60: at a client width of 180
    // the offset would be -120.
    EXPECT_EQ(tree.Tree().OffsetX(), 60 - tree.ClientWidth());
    tree.Perform(ui::WM_HSCROLL, ui::SB_LINEUP);
    EXPECT_EQ(tree.Tree().OffsetX(), 60 - tree.ClientWidth() + tree.Tree().HorizontalIncrement());
    tree.Perform(ui::WM_HSCROLL, ui::SB_BOTTOM);
    EXPECT_EQ(tree.Tree().OffsetX(), tree.ClientWidth() - tree.Tree().RangeX());
}

TEST_F(BaseLazyTreeTest, MiddleButtonPansWithADirectionCursor) {
    tree.Tree().SetRootNodeCount(50);
    tree.Perform(ui::WM_MBUTTONDOWN, 0, ui::MakeLParam(100, 50));
    EXPECT_TRUE(tree.Tree().TreeStates().Contains(tsWheelPanning));
    EXPECT_EQ(tree.Cursor(), ui::crSizeNS);
    // The pointer is now 30 pixels above where the panning began, so the direction is north.
    tree.Perform(ui::WM_MOUSEMOVE, 0, ui::MakeLParam(100, 20));
    EXPECT_EQ(tree.Tree().PanningCursor(100, 20), pcMoveN);
    // A press of another button ends the panning and gives the normal cursor back.
    tree.Perform(ui::WM_LBUTTONDOWN, 0, ui::MakeLParam(100, 20));
    EXPECT_FALSE(tree.Tree().TreeStates().Contains(tsWheelPanning));
    EXPECT_EQ(tree.Cursor(), ui::crDefault);
}

TEST_F(BaseLazyTreeTest, LeavingTheWindowStopsEdgeScrollingButNotPanning) {
    // Time moves only by Advance, so the scroll delay can't run out by itself between two checks.
    // It has to be in place before the delay starts.
    ui::TManualClockScope clock{1000};
    auto& t = tree.Tree();
    t.SetRootNodeCount(50);
    t.Options().AutoOptions.Include(toAutoScroll);
    // Stands in for a selection being drawn with the mouse, without sending the mouse messages.
    t.DoStateChange({tsDrawSelecting});
    t.DoAutoScroll(100, tree.ClientHeight() - 2); // in the bottom band: the delay runs
    ASSERT_TRUE(t.TreeStates().Contains(tsScrollPending));
    tree.Perform(ui::CM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(t.TreeStates().Contains(tsScrollPending));
    // Had leaving the window not cancelled the pending scroll, this would have let it move the
    // offset.
    clock->Advance(2000);
    EXPECT_EQ(t.OffsetY(), 0);
    // Ends the drawn selection, so that the second half tests panning alone.
    t.DoStateChange({}, {tsDrawSelecting});

    tree.Perform(ui::WM_MBUTTONDOWN, 0, ui::MakeLParam(100, 50));
    tree.Perform(ui::CM_MOUSELEAVE, 0, 0);
    EXPECT_TRUE(t.TreeStates().Contains(tsWheelPanning));
    EXPECT_TRUE(ui::Timers().IsActive(&t, ScrollTimer)) << "the panning ticks on";
}

TEST_F(BaseLazyTreeTest, ADisabledControlDrawsDisabledCheckImages) {
    tree.Tree().SetRootNodeCount(1);
    PLazyNode node = tree.Tree().GetFirst();
    // Set directly on the node, as the test only asks for the image index and paints nothing.
    node->CheckType = ctCheckBox;
    EXPECT_EQ(tree.Tree().GetCheckImage(node), 9);
    tree.SetEnabled(false);
    // The node itself is unchanged: the index is worked out from the control's enabled state at
    // each call, so enabling it again brings back 9.
    EXPECT_EQ(tree.Tree().GetCheckImage(node), 12);
    tree.SetEnabled(true);
    EXPECT_EQ(tree.Tree().GetCheckImage(node), 9);
}

} // namespace
} // namespace lazytree
