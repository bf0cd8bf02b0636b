/*
 * Walks a small tree with the model's step functions and compares the visited nodes, written as
 * index paths, with the expected order. The fixture gives the tree three top-level nodes and
 * counts how often the tree asks its handlers to initialise a node or count its children, so tests
 * can tell walks that initialise from walks that do not. Walk turns a start node and a step
 * function into one string, and Name writes each node. Tests change node flags directly where they
 * need a state without the tree's own side effects.
 */
#include "lazytree/model/LazyTreeModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lazytree {
namespace {

// Nodes named by their path of indexes ("1.0"), in a tree where every top-level node has two
// children counted on demand.
class NavigationTest : public ::testing::Test {
protected:
    NavigationTest() {
        tree.OnInitNode = [this](TLazyTreeModel&, PLazyNode parent, PLazyNode, TLazyNodeInitStates& states) {
            ++inits;
            // Only top-level nodes, whose parent is passed as null, announce children, so the tree
            // is two levels deep.
            if (!parent) states.Include(ivsHasChildren);
        };
        tree.OnInitChildren = [this](TLazyTreeModel&, PLazyNode, uint32_t& count) {
            ++childInits;
            count = 2;
        };
        // This sets the number of nodes without initialising them, so both counters are still zero
        // when a test starts.
        tree.SetRootNodeCount(3);
    }

    std::string Name(PLazyNode node) const {
        if (!node) return "nil";
        std::string name = std::to_string(node->Index);
        // Climbs to the root, putting each ancestor's index in front: child 0 of node 1 becomes
        // "1.0".
        for (PLazyNode run = node->Parent; run != tree.RootNode(); run = run->Parent)
            name = std::to_string(run->Index) + "." + name;
        return name;
    }
    // Ends when the step function returns null, so a step that came back to an earlier node would
    // never end.
    template <class Step>
    std::string Walk(PLazyNode start, Step step) {
        std::string text;
        for (PLazyNode node = start; node; node = step(node))
            text += (text.empty() ? "" : " ") + Name(node);
        return text;
    }
    // Uses the walk that does not initialise, so the helper leaves the counters alone. The index
    // must lie within the top level.
    PLazyNode Top(int index) {
        PLazyNode node = tree.GetFirstNoInit();
        while (index-- > 0)
            node = node->NextSibling;
        return node;
    }

    TLazyTreeModel tree;
    int inits = 0;
    int childInits = 0;
};

TEST_F(NavigationTest, InitialisingWalkCountsChildrenNoInitWalkDoesNot) {
    // This has to run before any initialising walk: the children are not counted yet, so just the
    // three top-level nodes are found.
    EXPECT_EQ(Walk(tree.GetFirstNoInit(), [&](PLazyNode n) { return tree.GetNextNoInit(n); }), "0 1 2");
    EXPECT_EQ(inits, 0);
    EXPECT_EQ(Walk(tree.GetFirst(), [&](PLazyNode n) { return tree.GetNext(n); }),
              "0 0.0 0.1 1 1.0 1.1 2 2.0 2.1");
    // Each top-level node is asked once for its count, and each of the 3 + 6 nodes is initialised
    // once.
    EXPECT_EQ(childInits, 3);
    EXPECT_EQ(inits, 9);
    EXPECT_EQ(Walk(tree.GetLast(), [&](PLazyNode n) { return tree.GetPrevious(n); }),
              "2.1 2.0 2 1.1 1.0 1 0.1 0.0 0");
}

TEST_F(NavigationTest, VisibleWalkSkipsCollapsedAndInvisibleNodes) {
    tree.ToggleNode(tree.GetFirst());
    tree.ToggleNode(Top(2));
    // Node 0.0 is invisible inside an expanded parent, so it must drop out of the walk in both
    // directions.
    Top(0)->FirstChild->States.Exclude(nsVisible);
    EXPECT_EQ(Walk(tree.GetFirstVisible(), [&](PLazyNode n) { return tree.GetNextVisible(n); }),
              "0 0.1 1 2 2.0 2.1");
    EXPECT_EQ(Walk(tree.GetLastVisible(), [&](PLazyNode n) { return tree.GetPreviousVisible(n); }),
              "2.1 2.0 2 1 0.1 0");
    // From a node in a collapsed branch the walk goes on after the branch.
    tree.ToggleNode(Top(0));
    EXPECT_EQ(Name(tree.GetNextVisible(Top(0)->LastChild)), "1");
    EXPECT_EQ(Name(tree.GetVisibleParent(Top(0)->LastChild)), "0");
}

TEST_F(NavigationTest, FirstVisibleSkipsAnInvisibleFirstNode) {
    Top(0)->States.Exclude(nsVisible);
    EXPECT_EQ(Name(tree.GetFirstVisible()), "1");
}

TEST_F(NavigationTest, FilteredNodesAreSkippedUnlessShown) {
    tree.GetFirst();
    // A filtered node keeps its place in the tree; toShowHiddenNodes alone brings it back into the
    // visible walk.
    Top(1)->States.Include(nsFiltered);
    EXPECT_EQ(Walk(tree.GetFirstVisible(), [&](PLazyNode n) { return tree.GetNextVisible(n); }), "0 2");
    tree.Options().PaintOptions.Include(toShowHiddenNodes);
    EXPECT_EQ(Walk(tree.GetFirstVisible(), [&](PLazyNode n) { return tree.GetNextVisible(n); }), "0 1 2");
}

TEST_F(NavigationTest, ChildrenAboveDisplayOrder) {
    tree.Options().PaintOptions.Include(toChildrenAbove);
    tree.ToggleNode(tree.GetFirst());
    tree.ToggleNode(Top(1));
    EXPECT_EQ(Walk(tree.GetFirstVisible(), [&](PLazyNode n) { return tree.GetNextVisible(n); }),
              "0.0 0.1 0 1.0 1.1 1 2");
    EXPECT_EQ(Walk(tree.GetLastVisible(), [&](PLazyNode n) { return tree.GetPreviousVisible(n); }),
              "2 1 1.1 1.0 0 0.1 0.0");
    // The flag asks for the same order in the walk over the whole structure, which also enters
    // node 2 although it is collapsed.
    EXPECT_EQ(Walk(tree.GetFirst(true), [&](PLazyNode n) { return tree.GetNext(n, true); }),
              "0.0 0.1 0 1.0 1.1 1 2.0 2.1 2");
}

TEST_F(NavigationTest, SortedSelectionResolvesDescendants) {
    tree.FullExpand();
    // Nodes are selected out of order on purpose, as the result must follow the tree's order and
    // not the order of selection.
    tree.AddToSelection(Top(2));
    tree.AddToSelection(Top(0));
    tree.AddToSelection(Top(0)->FirstChild);
    tree.AddToSelection(Top(1)->LastChild);
    std::vector<std::string> names;
    // Resolving leaves out 0.0, because its parent 0 is selected too; 1.1 stays, since node 1 is
    // not. Without resolving all four are returned.
    for (PLazyNode n : tree.GetSortedSelection(true))
        names.push_back(Name(n));
    EXPECT_EQ(names, (std::vector<std::string>{"0", "1.1", "2"}));
    EXPECT_EQ(tree.GetSortedSelection(false).size(), 4u);
    EXPECT_EQ(Walk(tree.GetFirstSelected(), [&](PLazyNode n) { return tree.GetNextSelected(n); }),
              "0 0.0 1.1 2");
}

TEST_F(NavigationTest, CutCopyWalkNeedsAPendingCutOrCopy) {
    // The node's flag is not enough: the walk finds nothing until the tree itself is in a pending
    // cut or copy state.
    Top(1)->States.Include(nsCutOrCopy);
    EXPECT_EQ(tree.GetFirstCutCopy(), nullptr);
    tree.DoStateChange({tsCopyPending});
    EXPECT_EQ(Name(tree.GetFirstCutCopy()), "1");
    EXPECT_EQ(tree.GetSortedCutCopySet(false).size(), 1u);
}

TEST_F(NavigationTest, WalkersRefuseTheRoot) {
    EXPECT_THROW(tree.GetNext(tree.RootNode()), rtl::EAssertionFailed);
    EXPECT_THROW(tree.GetNextVisibleSibling(nullptr), rtl::EAssertionFailed);
    EXPECT_THROW(tree.GetVisibleParent(nullptr), rtl::EAssertionFailed);
}

TEST_F(NavigationTest, NextInitializedSkipsUntouchedNodes) {
    // Asking for the first child initialises node 2 and 2.0. Node 2.1 then exists but is
    // untouched, so the walk leaves it out.
    tree.GetFirstChild(Top(2));
    EXPECT_EQ(Walk(tree.GetFirstInitialized(), [&](PLazyNode n) { return tree.GetNextInitialized(n); }),
              "2 2.0");
}

} // namespace
} // namespace lazytree
