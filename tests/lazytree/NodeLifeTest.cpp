/*
 * Exercises the tree model without a widget, following nodes from creation through lazy
 * initialisation to reset, moving and removal. Handlers set on the tree record or steer what
 * happens, and the checks then read node fields, counters or the text from DumpTree. GetFirst
 * initialises the node it returns, whereas GetFirstNoInit and the sibling and child links reach
 * nodes without doing so, and several cases depend on that difference. Totals include the hidden
 * root, which has a count of 1 and a height of 18 of its own.
 */
#include "FakeTreeHost.h"
#include "lazytree/model/LazyTreeError.h"
#include "lazytree/model/LazyTreeModel.h"
#include "TreeDump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace lazytree {
namespace {

using test::DumpTree;

TEST(NodeLife, AddChildToAnEmptyTreeInitialisesWithNilParent) {
    TLazyTreeModel tree;
    tree.SetNodeDataSize(0);
    std::vector<PLazyNode> parents;
    tree.OnInitNode = [&](TLazyTreeModel&, PLazyNode parent, PLazyNode, TLazyNodeInitStates&) {
        parents.push_back(parent);
    };
    PLazyNode node = tree.AddChild(nullptr);
    EXPECT_EQ(node->Index, 0u);
    // The node hangs under the hidden root, yet the handler is told nullptr, so handlers can
    // recognise a top-level node by a null parent.
    EXPECT_EQ(node->Parent, tree.RootNode());
    EXPECT_EQ(tree.GetFirst(), node);
    EXPECT_EQ(parents, std::vector<PLazyNode>{nullptr});
}

TEST(NodeLife, AddChildStoresAPointerSizedUserValue) {
    TLazyTreeModel tree;
    tree.SetNodeDataSize(sizeof(void*));
    int value = 0;
    PLazyNode node = tree.AddChild(nullptr, &value);
    // The data area holds the pointer itself, so one dereference of the slot gives back the
    // address of value. The int stays owned by the caller.
    EXPECT_EQ(*tree.GetNodeData<int*>(node), &value);
    // This state marks the node for OnFreeNode because it carries user data, whether or not it was
    // initialised.
    EXPECT_TRUE(node->States.Contains(nsFreeNotifyRequired));
}

TEST(NodeLife, AddChildWithoutRoomForUserDataRaisesBeforeAdding) {
    // The value needs room for a whole pointer. Size 4 is too small where pointers take 8 bytes,
    // so the case presumes a 64-bit build.
    for (int size : {3, 4}) {
        TLazyTreeModel tree;
        tree.SetNodeDataSize(size);
        int value = 0;
        try {
            tree.AddChild(nullptr, &value);
            FAIL() << "no error for size " << size;
        } catch (const ELazyTreeError& e) {
            EXPECT_STREQ(
                e.what(),
                "Cannot set initial user data because there is not enough user data space allocated.");
            EXPECT_EQ(e.HelpContext(), 2008);
        }
        // The count is still zero, so the error came before a node was linked in.
        EXPECT_EQ(tree.RootNodeCount(), 0u) << size;
    }
}

TEST(NodeLife, FreeNodeReachesInitialisedAndUserDataNodesOnly) {
    // Declared outside the tree's scope because the handler writes to it by reference and must
    // find it alive for as long as the tree exists. The node pointers are dangling after Clear and
    // are compared, not dereferenced.
    std::set<PLazyNode> freed;
    PLazyNode withData = nullptr, painted = nullptr, untouched = nullptr;
    {
        TLazyTreeModel tree;
        tree.SetNodeDataSize(sizeof(void*));
        tree.OnFreeNode = [&](TLazyTreeModel&, PLazyNode node) { freed.insert(node); };
        tree.SetRootNodeCount(2);
        painted = tree.GetFirst();
        // Following the link instead of calling a getter leaves this node uninitialised, which is
        // why no free event is expected for it.
        untouched = painted->NextSibling;
        int value = 0;
        withData = tree.AddChild(nullptr, &value);
        tree.Clear();
    }
    EXPECT_EQ(freed, (std::set<PLazyNode>{withData, painted}));
    EXPECT_EQ(freed.count(untouched), 0u);
}

TEST(NodeLife, InitChildrenAnsweringZeroRemovesTheButton) {
    TLazyTreeModel tree;
    tree.OnInitNode = [](TLazyTreeModel&, PLazyNode, PLazyNode, TLazyNodeInitStates& states) {
        states.Include(ivsHasChildren);
    };
    tree.OnInitChildren = [](TLazyTreeModel&, PLazyNode, uint32_t& count) { count = 0; };
    bool expanded = false;
    tree.OnExpanded = [&](TLazyTreeModel&, PLazyNode) { expanded = true; };
    tree.SetRootNodeCount(1);
    PLazyNode node = tree.GetFirst();
    ASSERT_TRUE(node->States.Contains(nsHasChildren));
    // Expanding asks OnInitChildren for the count. With the answer 0 there is nothing to open, so
    // the node loses nsHasChildren and OnExpanded does not fire.
    tree.ToggleNode(node);
    EXPECT_FALSE(expanded);
    EXPECT_FALSE(node->States.Contains(nsHasChildren));
    EXPECT_FALSE(node->States.Contains(nsExpanded));
}

TEST(NodeLife, InitNodeAppliesTheInitialStates) {
    TLazyTreeModel tree;
    tree.OnInitNode = [](TLazyTreeModel&, PLazyNode parent, PLazyNode, TLazyNodeInitStates& states) {
        // A disabled node stays out of the selection even when it asks to be in.
        states = parent ? TLazyNodeInitStates{ivsDisabled, ivsSelected}
                        : TLazyNodeInitStates{ivsHasChildren, ivsExpanded, ivsSelected};
    };
    tree.OnInitChildren = [](TLazyTreeModel&, PLazyNode, uint32_t& count) { count = 2; };
    tree.SetRootNodeCount(1);
    PLazyNode node = tree.GetFirst();
    EXPECT_TRUE(node->States.Contains(nsExpanded));
    EXPECT_TRUE(tree.IsSelected(node));
    // Starting expanded is enough to have the children created, without a toggle. The visible
    // count of 3 is the top node plus these two.
    EXPECT_EQ(node->ChildCount, 2u);
    PLazyNode child = tree.GetFirstChild(node);
    EXPECT_TRUE(child->States.Contains(nsDisabled));
    EXPECT_FALSE(tree.IsSelected(child));
    EXPECT_EQ(tree.VisibleCount(), 3u);
}

// Removal keeps every counter of the tree consistent.
TEST(NodeLife, RemovingNodesKeepsTheCounters) {
    TLazyTreeModel tree;
    tree.SetRootNodeCount(3);
    PLazyNode first = tree.GetFirstNoInit();
    tree.SetChildCount(first, 2);
    tree.ToggleNode(first);
    tree.RemoveNode(first->FirstChild);
    tree.RemoveNode(first->NextSibling);
    // Count 4 is the root, two top nodes and one child; height 72 is four rows of 18. The second
    // top node lacks init because nothing asked for it.
    EXPECT_EQ(DumpTree(tree), "root h18 count 4 height 72 init kids open vis\n"
                              "  #0 h18 count 2 height 36 init kids open vis\n"
                              "    #0 h18 count 1 height 18 vis\n"
                              "  #1 h18 count 1 height 18 vis\n"
                              "visible 3\n");
    // Removing the children closes the node but leaves its kids mark, unlike an OnInitChildren
    // answer of zero, which clears it.
    tree.RemoveChildren(first);
    EXPECT_EQ(DumpTree(tree), "root h18 count 3 height 54 init kids open vis\n"
                              "  #0 h18 count 1 height 18 init kids vis\n"
                              "  #1 h18 count 1 height 18 vis\n"
                              "visible 2\n");
}

TEST(NodeLife, ClearLeavesTheRangeOfAnEmptyTree) {
    // The tree keeps a pointer to the host, so the host is declared first and destroyed last.
    test::TFakeTreeHost host;
    TLazyTreeModel tree(&host);
    tree.SetRootNodeCount(50);
    tree.SetOffsetY(-200);
    tree.Clear();
    EXPECT_EQ(tree.RootNode()->TotalHeight, 18u);
    // The root's own 18 pixels stay in TotalHeight but are not part of the scroll range, so an
    // empty tree has range 0 and no vertical bar.
    EXPECT_EQ(tree.RangeY(), 0);
    EXPECT_EQ(tree.OffsetY(), 0);
    EXPECT_FALSE(host.verticalBar.Visible);
}

TEST(NodeLife, RemovingTheFocusedNodeForgetsTheFocus) {
    TLazyTreeModel tree;
    tree.SetRootNodeCount(2);
    std::vector<PLazyNode> focus;
    tree.OnFocusChanged = [&](TLazyTreeModel&, PLazyNode node, int) { focus.push_back(node); };
    PLazyNode node = tree.GetFirst();
    tree.SetFocusedNode(node);
    tree.RemoveNode(node);
    EXPECT_EQ(tree.FocusedNode(), nullptr);
    // Losing the focus by removal is reported too, with a null node, so handlers must accept
    // nullptr.
    EXPECT_EQ(focus, (std::vector<PLazyNode>{node, nullptr}));
    EXPECT_EQ(tree.GetFirstNoInit()->Index, 0u); // re-indexed
}

TEST(NodeLife, RemoveSelectedNodesTakesSubtreesOnce) {
    TLazyTreeModel tree;
    tree.SetRootNodeCount(3);
    PLazyNode first = tree.GetFirstNoInit();
    tree.SetChildCount(first, 2);
    tree.AddToSelection(first);
    // This child goes with its selected parent, so the removal must not visit it a second time.
    tree.AddToSelection(first->FirstChild);
    tree.AddToSelection(first->NextSibling->NextSibling);
    tree.RemoveSelectedNodes();
    EXPECT_EQ(tree.RootNodeCount(), 1u);
    EXPECT_EQ(tree.SelectedCount(), 0u);
    // The middle node survives, and the hidden root makes the total 2.
    EXPECT_EQ(tree.TotalCount(), 2u);
}

TEST(NodeLife, ResetNodeReturnsItToCreated) {
    TLazyTreeModel tree;
    int initialised = 0, reset = 0;
    tree.OnInitNode = [&](TLazyTreeModel&, PLazyNode parent, PLazyNode, TLazyNodeInitStates& states) {
        ++initialised;
        // Children do not claim children of their own, or the tree could deepen without end.
        if (!parent) states.Include(ivsHasChildren);
    };
    tree.OnInitChildren = [](TLazyTreeModel&, PLazyNode, uint32_t& count) { count = 1; };
    tree.OnResetNode = [&](TLazyTreeModel&, PLazyNode) { ++reset; };
    tree.SetRootNodeCount(1);
    PLazyNode node = tree.GetFirst();
    tree.ToggleNode(node);
    tree.ResetNode(node);
    // The child is deleted with the reset rather than reset itself, so the event comes once.
    EXPECT_EQ(reset, 1);
    EXPECT_EQ(node->ChildCount, 0u);
    EXPECT_FALSE(node->States.Contains(nsInitialized));
    EXPECT_FALSE(node->States.Contains(nsExpanded));
    tree.ReinitNode(tree.GetFirst(), true);
    EXPECT_EQ(initialised, 4); // node, child, node again on reinit, child again
}

TEST(NodeLife, ConnectAndDisconnectMoveASubtree) {
    TLazyTreeModel tree;
    tree.SetRootNodeCount(3);
    PLazyNode a = tree.GetFirstNoInit();
    PLazyNode c = a->NextSibling->NextSibling;
    tree.SetChildCount(c, 2);
    // The node stays allocated with its subtree while unlinked, so the same pointer can be
    // connected again and a, b, c becomes c, a, b.
    tree.DisconnectNode(c, false, true);
    tree.ConnectNode(c, a, amInsertBefore);
    // The total of 6 counts c's two children, but c is closed, so they add nothing to its height
    // or to the visible count.
    EXPECT_EQ(DumpTree(tree), "root h18 count 6 height 72 init kids open vis\n"
                              "  #0 h18 count 3 height 18 kids vis\n"
                              "    #0 h18 count 1 height 18 vis\n"
                              "    #1 h18 count 1 height 18 vis\n"
                              "  #1 h18 count 1 height 18 vis\n"
                              "  #2 h18 count 1 height 18 vis\n"
                              "visible 3\n");
    EXPECT_EQ(tree.GetFirstNoInit(), c);
}

TEST(NodeLife, LevelsAndVisibleChildren) {
    TLazyTreeModel tree;
    tree.SetRootNodeCount(1);
    PLazyNode top = tree.GetFirstNoInit();
    tree.SetChildCount(top, 2);
    tree.SetChildCount(top->FirstChild, 1);
    tree.FullExpand();
    PLazyNode deep = top->FirstChild->FirstChild;
    EXPECT_EQ(tree.GetNodeLevel(deep), 2);
    // The hidden root and the top nodes both report level 0, so the level alone cannot tell them
    // apart.
    EXPECT_EQ(tree.GetNodeLevel(tree.RootNode()), 0);
    EXPECT_EQ(tree.CountLevelDifference(top, deep), 2);
    EXPECT_TRUE(tree.HasAsParent(deep, top));
    EXPECT_FALSE(tree.HasAsParent(top, top));
    // The count goes through open descendants: two children and one grandchild.
    EXPECT_EQ(tree.CountVisibleChildren(top), 3u);
    // Hiding the first child also takes its own child out of the count, so 3 drops to 1.
    top->FirstChild->States.Exclude(nsVisible);
    EXPECT_EQ(tree.CountVisibleChildren(top), 1u);
    // The flag describes a node's children, not the node. The grandchild is still visible, so the
    // flag stays off although its parent is hidden.
    tree.UpdateHiddenChildrenFlag(top->FirstChild);
    EXPECT_FALSE(top->FirstChild->States.Contains(nsAllChildrenHidden));
}

} // namespace
} // namespace lazytree
