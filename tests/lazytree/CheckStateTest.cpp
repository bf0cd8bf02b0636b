/*
 * Exercises the check-state rules of the tree model against a fake host, with no window. A change
 * passes through OnChecking, which may refuse it, then reaches the node, its children and its
 * parent, and is reported by OnChecked. The fixture records both events, so tests can tell a
 * refused change from one that was not even asked about. The static functions for the next,
 * pressed and released state are tested on their own, and the pending tests follow a press from
 * StartCheckPending to EndCheckPending.
 */
#include "FakeTreeHost.h"
#include "lazytree/model/LazyTreeModel.h"
#include "TreeChecks.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace lazytree {
namespace {

// A tri-state parent with three check-box children; the tree records its check events.
class CheckStateTest : public ::testing::Test {
protected:
    // Check types are written straight into the nodes, so building the tree records no events. The
    // children must exist before the loop gives them their type.
    CheckStateTest() {
        tree.Options().MiscOptions.Include(toCheckSupport);
        tree.SetRootNodeCount(1);
        parent = tree.GetFirst();
        parent->CheckType = ctTriStateCheckBox;
        tree.SetChildCount(parent, 3);
        for (PLazyNode child = parent->FirstChild; child; child = child->NextSibling)
            child->CheckType = ctCheckBox;
        // A node is recorded before the answer is given, so asked also holds refused ones. With
        // refused left null each node is allowed.
        tree.OnChecking = [this](TLazyTreeModel&, PLazyNode node, TCheckState&, bool& allowed) {
            asked.push_back(node);
            allowed = node != refused;
        };
        tree.OnChecked = [this](TLazyTreeModel&, PLazyNode node) { checked.push_back(node); };
    }
    PLazyNode Child(int index) { return test::ChildAt(parent, index); }
    // Reads the states in sibling order without going through the model, so looking at them
    // changes nothing.
    std::vector<TCheckState> ChildStates() {
        std::vector<TCheckState> states;
        for (PLazyNode child = parent->FirstChild; child; child = child->NextSibling)
            states.push_back(child->CheckState);
        return states;
    }

    // Declared before the tree, which keeps its address: members are destroyed in reverse order,
    // so the host outlives the tree.
    test::TFakeTreeHost host;
    TLazyTreeModel tree{&host};
    PLazyNode parent = nullptr;
    // The one node whose changes OnChecking turns down; null refuses none.
    PLazyNode refused = nullptr;
    // Nodes in the order OnChecking named them; checked does the same for OnChecked.
    std::vector<PLazyNode> asked;
    std::vector<PLazyNode> checked;
};

// Each row is type, present state and the state a click leads to. A checked radio button stays
// checked, since only a sibling can take its mark, and a mixed tri-state box goes to checked
// first.
TEST(CheckState, NextCheckStateOfAClick) {
    const std::tuple<TCheckType, TCheckState, TCheckState> cases[] = {
        {ctCheckBox, csUncheckedNormal, csCheckedNormal},
        {ctCheckBox, csCheckedNormal, csUncheckedNormal},
        {ctTriStateCheckBox, csMixedNormal, csCheckedNormal},
        {ctTriStateCheckBox, csCheckedNormal, csUncheckedNormal},
        {ctRadioButton, csCheckedNormal, csCheckedNormal},
        {ctRadioButton, csUncheckedNormal, csCheckedNormal},
        {ctButton, csCheckedNormal, csUncheckedNormal},
        {ctNone, csUncheckedNormal, csMixedNormal},
    };
    for (const auto& [type, state, next] : cases)
        EXPECT_EQ(TLazyTreeModel::NextCheckState(type, state), next) << int(type) << " " << int(state);
}

// Both functions can be applied twice without harm: a pressed state stays pressed and a normal one
// stays normal, while unchecked, checked or mixed is kept.
TEST(CheckState, PressedAndReleasedVariants) {
    EXPECT_EQ(TLazyTreeModel::PressedCheckState(csUncheckedNormal), csUncheckedPressed);
    EXPECT_EQ(TLazyTreeModel::PressedCheckState(csCheckedPressed), csCheckedPressed);
    EXPECT_EQ(TLazyTreeModel::PressedCheckState(csMixedNormal), csMixedPressed);
    EXPECT_EQ(TLazyTreeModel::ReleasedCheckState(csMixedPressed), csMixedNormal);
    EXPECT_EQ(TLazyTreeModel::ReleasedCheckState(csCheckedNormal), csCheckedNormal);
}

// Images come in groups of four, ordered normal, hot, pressed, disabled. An unchecked check box
// starts at 9, a checked one at 13, a mixed one at 17; radio buttons start at 1 and 5, and a
// button at 21.
TEST_F(CheckStateTest, ImageIndexByTypeStateEnabledAndHot) {
    const TLazyTreeModel& t = tree;
    // Header boxes: no node, never hot; a tri-state box draws the check-box images.
    EXPECT_EQ(t.GetCheckImage(nullptr, ctTriStateCheckBox, csMixedNormal, true), 17);
    // Disabled wins over pressed: the checked group starts at 13, and its disabled image is 13 + 3
    // = 16.
    EXPECT_EQ(t.GetCheckImage(nullptr, ctCheckBox, csCheckedPressed, false), 16);
    EXPECT_EQ(t.GetCheckImage(nullptr, ctRadioButton, csCheckedNormal, true), 5);
    EXPECT_EQ(t.GetCheckImage(nullptr, ctRadioButton, csUncheckedPressed, false), 4);
    EXPECT_EQ(t.GetCheckImage(nullptr, ctButton, csCheckedNormal, true), 21);
    // A mixed button borrows the mixed check-box group: 17 + 2 for pressed gives 19.
    EXPECT_EQ(t.GetCheckImage(nullptr, ctButton, csMixedPressed, true), 19);
    EXPECT_EQ(t.GetCheckImage(nullptr, ctNone, csCheckedNormal, true), -1);

    PLazyNode node = Child(0);
    EXPECT_EQ(t.GetCheckImage(node), 9);
    tree.SetHotNode(node);
    EXPECT_EQ(t.GetCheckImage(node), 10);
    node->CheckState = csUncheckedPressed; // pressed shows pressed, hot or not
    EXPECT_EQ(t.GetCheckImage(node), 11);
    node->States.Include(nsDisabled); // disabled shows disabled, hot or not
    EXPECT_EQ(t.GetCheckImage(node), 12);
    node->States.Exclude(nsDisabled);
    // Disabling the whole tree gives the same image as disabling the node, whose own flag was just
    // taken away.
    tree.SetEnabled(false);
    EXPECT_EQ(t.GetCheckImage(node), 12);
}

TEST_F(CheckStateTest, CheckingTheParentChecksAllChildren) {
    tree.SetCheckState(parent, csCheckedNormal);
    EXPECT_EQ(ChildStates(), std::vector<TCheckState>(3, csCheckedNormal));
    EXPECT_EQ(parent->CheckState, csCheckedNormal);
    // Both flags mark a change in progress and have to be gone when it returns, whatever happened
    // to the children.
    EXPECT_FALSE(tree.TreeStates().Contains(tsCheckPropagation));
    EXPECT_FALSE(parent->States.Contains(nsChecking));
}

// The parent's final state comes from what the children really became, not from the state asked
// for.
TEST_F(CheckStateTest, ADisabledOrRefusingChildMakesTheParentMixed) {
    Child(1)->States.Include(nsDisabled);
    tree.SetCheckState(parent, csCheckedNormal);
    EXPECT_EQ(ChildStates(), (std::vector<TCheckState>{csCheckedNormal, csUncheckedNormal, csCheckedNormal}));
    EXPECT_EQ(parent->CheckState, csMixedNormal);

    // Child 1 is enabled again but already unchecked, so only the refusing child 2 stays checked;
    // one checked of three leaves the parent mixed.
    Child(1)->States.Exclude(nsDisabled);
    refused = Child(2);
    tree.SetCheckState(parent, csUncheckedNormal);
    EXPECT_EQ(ChildStates(),
              (std::vector<TCheckState>{csUncheckedNormal, csUncheckedNormal, csCheckedNormal}));
    EXPECT_EQ(parent->CheckState, csMixedNormal);
}

// The parent is checked only when all three children are, unchecked only when none is, and mixed
// otherwise. One mixed child is enough to make it mixed.
TEST_F(CheckStateTest, ChildrenDecideTheParentsState) {
    tree.SetCheckState(Child(0), csCheckedNormal);
    EXPECT_EQ(parent->CheckState, csMixedNormal);
    tree.SetCheckState(Child(1), csCheckedNormal);
    tree.SetCheckState(Child(2), csCheckedNormal);
    EXPECT_EQ(parent->CheckState, csCheckedNormal);
    tree.SetCheckState(Child(2), csMixedNormal);
    EXPECT_EQ(parent->CheckState, csMixedNormal);
    for (int i = 0; i < 3; ++i)
        tree.SetCheckState(Child(i), csUncheckedNormal);
    EXPECT_EQ(parent->CheckState, csUncheckedNormal);
}

// With a radio button and a node without a check type beside it, child 0 is the only box, so it
// alone decides: one of one checked makes the parent checked, not mixed.
TEST_F(CheckStateTest, OnlyBoxesCountTowardsTheParent) {
    Child(1)->CheckType = ctRadioButton;
    Child(2)->CheckType = ctNone;
    tree.SetCheckState(Child(0), csCheckedNormal);
    EXPECT_EQ(parent->CheckState, csCheckedNormal);
    tree.SetCheckState(parent, csUncheckedNormal);
    EXPECT_EQ(ChildStates(), std::vector<TCheckState>(3, csUncheckedNormal));
    tree.SetCheckState(parent, csCheckedNormal); // the boxless children neither follow nor hold it back
    EXPECT_EQ(ChildStates(),
              (std::vector<TCheckState>{csCheckedNormal, csUncheckedNormal, csUncheckedNormal}));
    EXPECT_EQ(parent->CheckState, csCheckedNormal);
}

// Switching tracking off cuts both directions: the parent's change stays off the children, and a
// single checked child does not turn the parent mixed.
TEST_F(CheckStateTest, WithoutTrackingOnlyTheNodeChanges) {
    tree.Options().AutoOptions.Exclude(toAutoTristateTracking);
    tree.SetCheckState(parent, csCheckedNormal);
    EXPECT_EQ(ChildStates(), std::vector<TCheckState>(3, csUncheckedNormal));
    tree.SetCheckState(Child(0), csCheckedNormal);
    EXPECT_EQ(parent->CheckState, csCheckedNormal);
}

TEST_F(CheckStateTest, RadioSiblingsUncheckWithoutEvents) {
    for (int i = 0; i < 3; ++i)
        Child(i)->CheckType = ctRadioButton;
    // Set directly, so the later list of checked nodes holds only what the call below reports.
    Child(0)->CheckState = csCheckedNormal;
    tree.SetCheckState(Child(2), csCheckedNormal);
    EXPECT_EQ(ChildStates(),
              (std::vector<TCheckState>{csUncheckedNormal, csUncheckedNormal, csCheckedNormal}));
    // Exactly one entry: child 0 lost its mark too, but no event was sent for it.
    EXPECT_EQ(checked, std::vector<PLazyNode>{Child(2)});
    EXPECT_EQ(parent->CheckState, csUncheckedNormal); // radio buttons do not carry upwards
}

// A direct change and a press both stop before OnChecking, so an application's handler is not
// asked about a change that cannot happen.
TEST_F(CheckStateTest, ReadOnlyTreesRefuseWithoutAsking) {
    tree.Options().MiscOptions.Include(toReadOnly);
    tree.SetCheckState(Child(0), csCheckedNormal);
    tree.StartCheckPending(Child(1), false);
    EXPECT_EQ(ChildStates(), std::vector<TCheckState>(3, csUncheckedNormal));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(tree.CheckNode(), nullptr);
}

TEST_F(CheckStateTest, AChangeDuringItsOwnChangeIsRefused) {
    // Starts as true so the test also fails if the handler does not run for child 0.
    bool nested = true;
    tree.OnChecked = [&](TLazyTreeModel& t, PLazyNode node) {
        // Runs while the parent's own change is still spreading to its children. Letting it
        // through would turn the parent back halfway, with some children already checked.
        if (node == Child(0)) nested = t.ChangeCheckState(parent, csUncheckedNormal);
    };
    tree.SetCheckState(parent, csCheckedNormal);
    EXPECT_FALSE(nested);
    EXPECT_EQ(parent->CheckState, csCheckedNormal);
}

// The second argument tells a key press from a mouse press and picks the flag that is set. Until
// the release the node only shows its pressed state; EndCheckPending either restores the old state
// or applies the next one, with its event and its effect on the parent.
TEST_F(CheckStateTest, APendingCheckAppliesOnlyOnAReleaseOverTheNode) {
    PLazyNode node = Child(0);
    tree.StartCheckPending(node, false);
    EXPECT_TRUE(tree.TreeStates().Contains(tsMouseCheckPending));
    EXPECT_EQ(node->CheckState, csUncheckedPressed);
    tree.StartCheckPending(Child(1), true); // a second press waits for the first
    EXPECT_EQ(tree.CheckNode(), node);
    EXPECT_EQ(Child(1)->CheckState, csUncheckedNormal);

    tree.EndCheckPending(false); // released elsewhere
    EXPECT_EQ(node->CheckState, csUncheckedNormal);
    EXPECT_FALSE(tree.TreeStates().Contains(tsMouseCheckPending));
    EXPECT_TRUE(checked.empty());

    tree.StartCheckPending(node, true);
    EXPECT_TRUE(tree.TreeStates().Contains(tsKeyCheckPending));
    tree.EndCheckPending(true);
    EXPECT_EQ(node->CheckState, csCheckedNormal);
    EXPECT_EQ(parent->CheckState, csMixedNormal);
    EXPECT_EQ(tree.CheckNode(), nullptr);
}

// OnChecking is already asked at the press, so a refused node neither shows as pressed nor waits
// for a release.
TEST_F(CheckStateTest, ARefusedPressLeavesNothingPending) {
    refused = Child(0);
    tree.StartCheckPending(Child(0), false);
    EXPECT_FALSE(tree.TreeStates().Contains(tsMouseCheckPending));
    EXPECT_EQ(Child(0)->CheckState, csUncheckedNormal);
}

// The pending node is remembered by pointer. Removing it has to clear that pointer, or the release
// that follows would reach a node that is gone.
TEST_F(CheckStateTest, RemovingThePendingNodeForgetsIt) {
    tree.StartCheckPending(Child(0), false);
    tree.RemoveNode(Child(0));
    EXPECT_EQ(tree.CheckNode(), nullptr);
    tree.EndCheckPending(true);
    EXPECT_FALSE(tree.TreeStates().Contains(tsMouseCheckPending));
}

} // namespace
} // namespace lazytree
