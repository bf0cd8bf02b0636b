/*
 * Checks the node storage of a tree model: how nodes are allocated, sized, counted, compared and
 * freed. The tests navigate with the NoInit calls unless they want a node initialised, because
 * GetFirst initialises the node it returns. Expected trees are compared as dump text, in which
 * count includes the node itself and height includes its own 18 units, for the root too. Test
 * locals captured by handlers are declared before the tree that calls them, so they are destroyed
 * after it.
 */
#include "FakeTreeHost.h"
#include "lazytree/model/LazyTreeError.h"
#include "lazytree/model/LazyTreeModel.h"
#include "TreeChecks.h"
#include "TreeDump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace lazytree {
namespace {

using test::DumpTree;

// The handler keeps a pointer to this log, so the log must stay where it is and outlive the tree
// it is attached to. Attaching replaces the handler the tree had.
struct TStructureLog {
    std::vector<std::pair<PLazyNode, TChangeReason>> changes;
    void Attach(TLazyTreeModel& tree) {
        tree.OnStructureChange = [this](TLazyTreeModel&, PLazyNode node, TChangeReason reason) {
            changes.push_back({node, reason});
        };
    }
};

TEST(NodeStore, HeaderIsNativeAndUserDataFollowsIt) {
    // A header whose size is a multiple of 16 gives the user data behind it the same 16-byte
    // alignment as the node block.
    EXPECT_EQ(kNodeHeaderSize % 16, 0u);
    EXPECT_GE(kNodeHeaderSize, sizeof(TLazyNode));
    TLazyTreeModel tree;
    tree.SetNodeDataSize(12);
    tree.SetRootNodeCount(1);
    PLazyNode node = tree.GetFirstNoInit();
    EXPECT_EQ(static_cast<std::byte*>(tree.GetNodeData(node)),
              reinterpret_cast<std::byte*>(node) + kNodeHeaderSize);
    // The root has no user data even though a size of 12 is set, and a null node yields null
    // instead of an assertion.
    EXPECT_EQ(tree.GetNodeData(tree.RootNode()), nullptr);
    EXPECT_EQ(tree.GetNodeData(nullptr), nullptr);
}

TEST(NodeStore, RootNodeCountCreatesUninitialisedVisibleNodes) {
    TLazyTreeModel tree;
    tree.SetNodeDataSize(12);
    tree.SetRootNodeCount(3);
    // The root counts itself, so three nodes give count 4 and height 4 * 18 = 72. None of the
    // three shows init, since setting the count creates nodes without initialising them.
    EXPECT_EQ(DumpTree(tree), "root h18 count 4 height 72 init kids open vis\n"
                              "  #0 h18 count 1 height 18 vis\n"
                              "  #1 h18 count 1 height 18 vis\n"
                              "  #2 h18 count 1 height 18 vis\n"
                              "visible 3\n");
    // User data must be zeroed before the node is initialised. The length is passed to the string
    // because a C string would end at the first zero byte.
    for (PLazyNode n = tree.GetFirstNoInit(); n; n = tree.GetNextNoInit(n)) {
        const auto* data = static_cast<const unsigned char*>(tree.GetNodeData(n));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 12), std::string(12, '\0'));
    }
}

TEST(NodeStore, CollapsedParentCountsChildrenButNotTheirHeight) {
    TLazyTreeModel tree;
    tree.SetRootNodeCount(2);
    PLazyNode parent = tree.GetFirstNoInit();
    tree.SetChildCount(parent, 3);
    // The parent's count is 1 + 3 = 4 at once, but its height stays 18 while it is collapsed. The
    // root therefore has 1 + 4 + 1 = 6 nodes and only 3 * 18 = 54 in height.
    EXPECT_EQ(DumpTree(tree), "root h18 count 6 height 54 init kids open vis\n"
                              "  #0 h18 count 4 height 18 kids vis\n"
                              "    #0 h18 count 1 height 18 vis\n"
                              "    #1 h18 count 1 height 18 vis\n"
                              "    #2 h18 count 1 height 18 vis\n"
                              "  #1 h18 count 1 height 18 vis\n"
                              "visible 2\n");
    // Expanding adds the three child heights to the parent and from there to the root: 18 + 72 +
    // 18 = 108. The visible count rises from 2 to 5 and leaves out the root.
    tree.ToggleNode(parent);
    EXPECT_EQ(parent->TotalHeight, 4u * 18);
    EXPECT_EQ(tree.RootNode()->TotalHeight, 6u * 18);
    EXPECT_EQ(tree.VisibleCount(), 5u);
}

TEST(NodeStore, ShrinkingDeletesFromTheEndAndReportsChildAdded) {
    TStructureLog log; // outlives the tree
    int freed = 0;
    TLazyTreeModel tree;
    tree.SetRootNodeCount(5);
    log.Attach(tree);
    tree.OnFreeNode = [&](TLazyTreeModel&, PLazyNode) { ++freed; };
    // Three nodes go in one call, yet it gives a single event without a node, and its reason is
    // crChildAdded although nodes were removed.
    tree.SetRootNodeCount(2);
    EXPECT_EQ(tree.RootNodeCount(), 2u);
    EXPECT_EQ(tree.TotalCount(), 3u);
    EXPECT_EQ(tree.GetLastNoInit()->Index, 1u);
    EXPECT_EQ(freed, 0); // never initialised
    ASSERT_EQ(log.changes.size(), 1u);
    EXPECT_EQ(log.changes[0], std::make_pair(PLazyNode{nullptr}, crChildAdded));
}

TEST(NodeStore, ChangingNodeDataSizeRecreatesTheNodesUninitialised) {
    TLazyTreeModel tree;
    tree.SetNodeDataSize(4);
    tree.SetRootNodeCount(3);
    tree.GetFirst(); // initialises the first
    tree.SetNodeDataSize(16);
    EXPECT_EQ(tree.RootNodeCount(), 3u);
    for (PLazyNode n = tree.GetFirstNoInit(); n; n = tree.GetNextNoInit(n))
        EXPECT_FALSE(n->States.Contains(nsInitialized));
}

TEST(NodeStore, ReadOnlyIgnoresStructuralChanges) {
    TLazyTreeModel tree;
    tree.SetRootNodeCount(2);
    // Set only now, because the option would also have kept the two nodes from being created. From
    // here AddChild answers null and the other calls return without raising.
    tree.Options().MiscOptions.Include(toReadOnly);
    tree.SetRootNodeCount(7);
    EXPECT_EQ(tree.AddChild(nullptr), nullptr);
    tree.RemoveNode(tree.GetFirstNoInit());
    tree.Clear();
    EXPECT_EQ(tree.RootNodeCount(), 2u);
}

TEST(NodeStore, NodeDataSizeStaysUnknownWithoutHandler) {
    TLazyTreeModel tree;
    tree.SetRootNodeCount(1);
    // With neither a size nor a handler the size is unknown, and asking for the data asserts. A
    // handler can supply it, here 8; an explicit 0 counts as known and gives null.
    EXPECT_THROW(tree.GetNodeData(tree.GetFirstNoInit()), rtl::EAssertionFailed);
    TLazyTreeModel asked;
    asked.OnGetNodeDataSize = [](TLazyTreeModel&, int& size) { size = 8; };
    asked.SetRootNodeCount(1);
    EXPECT_EQ(asked.NodeDataSize(), 8);
    TLazyTreeModel none;
    none.SetNodeDataSize(0);
    none.SetRootNodeCount(1);
    EXPECT_EQ(none.GetNodeData(none.GetFirstNoInit()), nullptr);
}

TEST(NodeStore, CompareTreeOrder) {
    TLazyTreeModel tree;
    tree.SetRootNodeCount(2);
    PLazyNode a = tree.GetFirstNoInit();
    tree.SetChildCount(a, 1);
    PLazyNode child = a->FirstChild;
    tree.SetChildCount(child, 1);
    PLazyNode grandchild = child->FirstChild;
    PLazyNode b = a->NextSibling;
    // The tree order is a, child, grandchild, b. A negative result means the first argument comes
    // earlier, and an ancestor precedes its descendants.
    EXPECT_EQ(tree.CompareTreeOrder(a, a, false), 0);
    EXPECT_LT(tree.CompareTreeOrder(a, grandchild, false), 0);
    EXPECT_GT(tree.CompareTreeOrder(grandchild, a, false), 0);
    EXPECT_LT(tree.CompareTreeOrder(a, grandchild, true), 0); // option off: children-above is not asked
    tree.Options().PaintOptions.Include(toChildrenAbove);
    // With the option on and the last argument true, a descendant sorts before its ancestor.
    // Sibling order is untouched: grandchild still precedes b because its branch a does.
    EXPECT_GT(tree.CompareTreeOrder(a, grandchild, true), 0);
    EXPECT_LT(tree.CompareTreeOrder(grandchild, b, true), 0);
    EXPECT_THROW(tree.CompareTreeOrder(a, nullptr, false), rtl::EAssertionFailed);
}

TEST(NodeStore, OwnerTreeOfNodeComesFromTheRoot) {
    TLazyTreeModel tree;
    tree.SetRootNodeCount(1);
    tree.SetChildCount(tree.GetFirstNoInit(), 1);
    EXPECT_EQ(TLazyTreeModel::OwnerTreeOfNode(tree.GetFirstNoInit()->FirstChild), &tree);
    EXPECT_EQ(TLazyTreeModel::OwnerTreeOfNode(tree.RootNode()), &tree);
}

TEST(NodeStore, CompactSelectionDropsMarkedEntries) {
    alignas(16) TLazyNode blocks[3];
    PLazyNode a = &blocks[0], b = &blocks[1], c = &blocks[2];
    // The low bit of a pointer marks an entry as dropped; the alignment of the blocks keeps that
    // bit clear in real addresses. Compaction moves c to slot 1 and returns the new count 2, while
    // an empty array returns -1, not 0.
    PLazyNode nodes[] = {a, reinterpret_cast<PLazyNode>(reinterpret_cast<std::uintptr_t>(b) | 1), c};
    EXPECT_EQ(TLazyTreeModel::CompactSelection(nodes, 3), 2);
    EXPECT_EQ(nodes[0], a);
    EXPECT_EQ(nodes[1], c);
    EXPECT_EQ(TLazyTreeModel::CompactSelection(nodes, 0), -1);
}

TEST(NodeStore, InternalDataAreasComeBeforeUserDataAndBeforeNodes) {
    TLazyTreeModel tree;
    const std::size_t first = tree.AllocateInternalDataArea(4);
    // Areas are offsets from the start of the node, handed out one behind the other. They must be
    // reserved before the first node exists, since existing blocks have no room for them; a later
    // request asserts.
    const std::size_t second = tree.AllocateInternalDataArea(8);
    EXPECT_EQ(first, kNodeHeaderSize);
    EXPECT_GT(second, first);
    tree.SetNodeDataSize(8);
    tree.SetRootNodeCount(1);
    PLazyNode node = tree.GetFirstNoInit();
    EXPECT_GE(static_cast<std::byte*>(tree.GetNodeData(node)),
              reinterpret_cast<std::byte*>(node) + second + 8);
    EXPECT_THROW(tree.AllocateInternalDataArea(4), rtl::EAssertionFailed);
}

TEST(NodeStore, HeightChangeOfAShownNodePropagatesAndRestoresTheCache) {
    TLazyTreeModel tree;
    tree.SetRootNodeCount(3);
    PLazyNode second = tree.GetFirstNoInit()->NextSibling;
    tree.ChangeNodeHeight(second, 30);
    EXPECT_EQ(tree.RootNode()->TotalHeight, 18u + 18 + 30 + 18);
    int top = -1;
    // The first node covers 0 to 17 and the second 18 to 47, so 50 falls in the third, which
    // starts at 48. With the old height it would have started at 36.
    EXPECT_EQ(tree.GetNodeAt(0, 50, false, &top), second->NextSibling);
    EXPECT_EQ(top, 48);
}

// Totals of nodes read from a stream start at 1 and at the own height; recounting restores them.
TEST(NodeStore, RecountTotalsAfterTheTotalsWereReset) {
    TLazyTreeModel tree;
    tree.SetRootNodeCount(3);
    PLazyNode first = tree.GetFirstNoInit();
    tree.SetChildCount(first, 2);
    tree.SetChildCount(first->FirstChild, 2);
    tree.ToggleNode(first);
    tree.ToggleNode(first->FirstChild);
    const std::string expected = DumpTree(tree);
    // The loop visits the root first and steps from it to the first node by hand, so that all
    // eight totals are spoiled. Recounting has to bring the root back to count 8 and height 8 * 18
    // = 144.
    for (PLazyNode n = tree.RootNode(); n;
         n = n == tree.RootNode() ? tree.GetFirstNoInit() : tree.GetNextNoInit(n)) {
        n->TotalCount = 1;
        n->TotalHeight = n->NodeHeight;
    }
    tree.RecountTotals(tree.RootNode());
    tree.RecomputeTotalHeights(tree.RootNode());
    EXPECT_EQ(DumpTree(tree), expected);
    EXPECT_EQ(test::CheckTree(tree), "");
}

} // namespace
} // namespace lazytree
