/*
 * Checks when a tree model reports changes and how it combines them. The fixture's handlers append
 * to vectors; a test acts on the tree, advances a manual clock where a delay matters, and compares
 * what was recorded. Inside BeginUpdate and EndUpdate changes wait for the outermost EndUpdate,
 * and with a change delay they can wait for a timer. Several pending structure changes merge into
 * one event that names no node.
 */
#include "FakeTreeHost.h"
#include "lazytree/model/LazyTreeModel.h"
#include "platform/ui/controls/Clock.h"
#include "platform/ui/controls/Timers.h"

#include <gtest/gtest.h>

#include <vector>

namespace lazytree {
namespace {

// A tree in a fake window that records its change events.
class NotificationTest : public ::testing::Test {
protected:
    // The tree gets the address of the host, so host has to be declared before tree. The handlers
    // point to this fixture and record selection changes with the clock's time, which lets tests
    // check exactly when an event came.
    NotificationTest() : tree(&host) {
        tree.OnStructureChange = [this](TLazyTreeModel&, PLazyNode node, TChangeReason reason) {
            structure.push_back({node, reason});
        };
        tree.OnChange = [this](TLazyTreeModel&, PLazyNode node) { changes.push_back({node, clock->Now()}); };
        tree.OnUpdating = [this](TLazyTreeModel&, TVTUpdateState state) { updating.push_back(state); };
    }

    // Declared first so that the manual clock, starting at 1000, is in force for the whole life of
    // the tree.
    ui::TManualClockScope clock{1000};
    test::TFakeTreeHost host;
    TLazyTreeModel tree;
    std::vector<std::pair<PLazyNode, TChangeReason>> structure;
    std::vector<std::pair<PLazyNode, uint64_t>> changes;
    std::vector<TVTUpdateState> updating;
};

TEST_F(NotificationTest, HundredAddChildInABracketGiveOneAccumulatedChange) {
    tree.BeginUpdate();
    for (int i = 0; i < 100; ++i)
        tree.AddChild(nullptr);
    // Nothing may be reported while the bracket is open.
    EXPECT_TRUE(structure.empty());
    tree.EndUpdate();
    ASSERT_EQ(structure.size(), 1u);
    EXPECT_EQ(structure[0], std::make_pair(PLazyNode{nullptr}, crAccumulated));
}

TEST_F(NotificationTest, SingleChangeInABracketKeepsItsReason) {
    tree.BeginUpdate();
    tree.AddChild(nullptr);
    tree.EndUpdate();
    ASSERT_EQ(structure.size(), 1u);
    EXPECT_EQ(structure[0].second, crChildAdded);
}

TEST_F(NotificationTest, NestedBracketsSwitchRedrawOnce) {
    tree.BeginUpdate();
    tree.BeginUpdate();
    tree.EndUpdate();
    tree.EndUpdate();
    // Only the outermost pair gives usBegin and usEnd; the inner pair gives usUpdate twice. Redraw
    // is likewise switched off once and on once.
    EXPECT_EQ(updating, (std::vector<TVTUpdateState>{usBegin, usUpdate, usUpdate, usEnd}));
    EXPECT_EQ(host.redrawSwitches, (std::vector<bool>{false, true}));
    // Nothing pending: no events, but the control is redrawn.
    EXPECT_TRUE(structure.empty());
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(host.fullInvalidations, 1);
    tree.EndUpdate(); // unbalanced: stays at 0
    EXPECT_EQ(tree.UpdateCount(), 0u);
}

TEST_F(NotificationTest, ChangeDelayCollapsesABurstIntoOneEventForTheLastNode) {
    tree.SetRootNodeCount(3);
    tree.SetChangeDelay(200);
    PLazyNode nodes[] = {tree.GetFirst(), tree.GetFirst()->NextSibling, tree.GetLastNoInit()};
    // The nodes are selected at 1000, 1050 and 1100, and each selection restarts the delay of 200.
    // Had the first timer kept running, an event would have come at 1200.
    for (PLazyNode node : nodes) {
        tree.AddToSelection(node);
        clock->Advance(50);
    }
    // The loop advances once more after the last selection, hence the 50 taken off: 1150 - 50 =
    // 1100. The event is due at 1300, so 149 more leaves the clock at 1299, one short.
    const uint64_t third = clock->Now() - 50;
    EXPECT_TRUE(changes.empty());
    clock->Advance(149);
    EXPECT_TRUE(changes.empty());
    clock->Advance(1);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::make_pair(nodes[2], third + 200));
    EXPECT_FALSE(ui::Timers().IsActive(&tree, ChangeTimer));
}

// Removing a selected node reports the selection change at once, whatever the delay.
TEST_F(NotificationTest, RemovingASelectedNodeChangesAtOnce) {
    tree.SetRootNodeCount(2);
    tree.SetChangeDelay(500);
    PLazyNode node = tree.GetFirst();
    tree.AddToSelection(node);
    // Lets the delayed event of the selection fire, so that clearing leaves only what the removal
    // reports. The clock does not move after that, which proves the event did not wait for the
    // delay.
    clock->Advance(500);
    changes.clear();
    tree.RemoveNode(node);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FALSE(tree.TreeStates().Contains(tsSynchMode));
    EXPECT_EQ(tree.SelectedCount(), 0u);
}

TEST_F(NotificationTest, StructureChangesWithinOneDelayAccumulate) {
    tree.SetChangeDelay(100);
    PLazyNode parent = tree.AddChild(nullptr);
    structure.clear(); // AddChild itself reports at once
    // Two changes with different reasons fall into one delay, so the merged event keeps neither
    // the node nor a reason of its own.
    tree.StructureChange(parent, crChildAdded);
    tree.StructureChange(nullptr, crChildDeleted);
    clock->Advance(100);
    ASSERT_EQ(structure.size(), 1u);
    EXPECT_EQ(structure[0], std::make_pair(PLazyNode{nullptr}, crAccumulated));
}

TEST_F(NotificationTest, StateChangeReportsRealTransitionsOnly) {
    std::vector<std::pair<TLazyTreeStates, TLazyTreeStates>> reported;
    tree.OnStateChange = [&](TLazyTreeModel&, TLazyTreeStates enter, TLazyTreeStates leave) {
        reported.push_back({enter, leave});
    };
    // The first call enters tsEditing and is reported; the second changes nothing and is not. The
    // third leaves tsEditing, but tsIterating was never set and so must not appear among the
    // states left.
    tree.DoStateChange({tsEditing});
    tree.DoStateChange({tsEditing});
    tree.DoStateChange({tsHint}, {tsEditing, tsIterating});
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[1].first, TLazyTreeStates{tsHint});
    EXPECT_EQ(reported[1].second, TLazyTreeStates{tsEditing});
    tree.DoStateChange({tsHint}, {tsHint}); // in both sets: ends cleared
    EXPECT_FALSE(tree.TreeStates().Contains(tsHint));
}

// The window hears each expansion and collapse (its readers are told), not one that was refused.
TEST_F(NotificationTest, TheWindowHearsOfEachExpansionAndCollapse) {
    PLazyNode parent = tree.AddChild(nullptr);
    tree.AddChild(parent);
    tree.ToggleNode(parent);
    tree.ToggleNode(parent);
    EXPECT_EQ(host.expansionChanges, 2);
    // A refusal through this handler must stop the toggle before the window is told, so the count
    // stays at 2.
    tree.OnExpanding = [](TLazyTreeModel&, PLazyNode, bool& allowed) { allowed = false; };
    tree.ToggleNode(parent);
    EXPECT_EQ(host.expansionChanges, 2);
}

TEST_F(NotificationTest, ChangeHandlerErrorStillRedraws) {
    tree.OnChange = [](TLazyTreeModel&, PLazyNode) { throw std::runtime_error("handler"); };
    tree.BeginUpdate();
    // Inside the bracket the change is only noted; the handler runs, and throws, in EndUpdate.
    // Redraw must still be switched on again, or the window would stay frozen.
    tree.Change(nullptr);
    EXPECT_THROW(tree.EndUpdate(), std::runtime_error);
    EXPECT_EQ(host.redrawSwitches, (std::vector<bool>{false, true}));
}

TEST_F(NotificationTest, OperationsCountAndCancel) {
    EXPECT_FALSE(tree.OperationCanceled());
    // The cancel flag belongs to the running operation: it is set between Begin and End, gone
    // after EndOperation, and not inherited by the next one. An EndOperation without a matching
    // begin asserts.
    tree.BeginOperation();
    tree.CancelOperation();
    EXPECT_TRUE(tree.OperationCanceled());
    tree.EndOperation();
    EXPECT_FALSE(tree.OperationCanceled());
    tree.BeginOperation(); // a new operation starts uncancelled
    EXPECT_FALSE(tree.OperationCanceled());
    tree.EndOperation();
    EXPECT_THROW(tree.EndOperation(), rtl::EAssertionFailed);
}

} // namespace
} // namespace lazytree
