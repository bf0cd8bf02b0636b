// Random structural changes, after each of which every counter of the tree must equal what a full
// recount gives and the position cache must agree with summed positions.
#include "FakeTreeHost.h"
#include "lazytree/model/LazyTreeModel.h"
#include "TreeChecks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace lazytree {
namespace {

// The seed is fixed, so a failure can be repeated, and the message names the step and the
// operation that broke the tree.
TEST(Invariants, HoldAfterRandomChanges) {
    test::TFakeTreeHost host;
    TLazyTreeModel tree(&host);
    tree.OnInitNode = [](TLazyTreeModel&, PLazyNode, PLazyNode node, TLazyNodeInitStates& states) {
        // Flag and count are independent: index 3 gets the flag and three children, while indexes
        // 0 and 21 get the flag but a count of zero, so nodes whose announced children turn out to
        // be none occur as well.
        if (node->Index % 3 == 0) states.Include(ivsHasChildren);
    };
    tree.OnInitChildren = [](TLazyTreeModel&, PLazyNode node, uint32_t& count) { count = node->Index % 7; };
    tree.SetRootNodeCount(3000);
    std::mt19937 random(20261211);
    // The + 1 keeps the modulus from being zero when the tree has no height, and lets the position
    // fall just past the last row; callers must expect null.
    const auto pick = [&]() -> PLazyNode {
        // A node somewhere in view of a random position, or one of its children.
        PLazyNode node =
            tree.GetNodeAt(0, static_cast<int>(random() % (tree.RootNode()->TotalHeight + 1)), false);
        if (node && node->FirstChild && random() % 2) node = node->LastChild;
        return node;
    };
    for (int step = 0; step < 3000; ++step) {
        PLazyNode node = pick();
        if (!node) continue;
        const int operation = static_cast<int>(random() % 9);
        std::string what;
        switch (operation) {
        case 0:
            tree.ToggleNode(node);
            what = "toggle";
            break;
        case 1:
            tree.SetChildCount(node, static_cast<uint32_t>(random() % 5));
            what = "child count";
            break;
        case 2:
            tree.RemoveNode(node);
            what = "remove";
            break;
        case 3:
            tree.ChangeNodeHeight(node, 10 + static_cast<int>(random() % 30));
            what = "height";
            break;
        case 4:
            tree.AddChild(random() % 2 ? node : nullptr);
            what = "add";
            break;
        case 5:
            tree.GetNodeAt(0, static_cast<int>(random() % (tree.RootNode()->TotalHeight + 1)), false);
            what = "lookup";
            break;
        case 6:
            tree.BeginUpdate();
            tree.FullExpand(node);
            // For a nested node this clears its whole sibling group, the node included; for a
            // top-level node only its own children go. Node may be freed from here on, so nothing
            // below may use it.
            tree.RemoveChildren(node->Parent == tree.RootNode() ? node : node->Parent);
            tree.EndUpdate();
            what = "bracket";
            break;
        case 7:
            tree.FullCollapse(node);
            what = "collapse";
            break;
        default:
            tree.ScrollIntoView(node, random() % 2);
            what = "scroll";
            break;
        }
        // An empty string means no mismatch. The assertion ends the test at the first broken step,
        // because later steps would only build on the damage.
        const std::string error = test::CheckTree(tree);
        ASSERT_EQ(error, "") << "step " << step << " after " << what;
        // Removals shrink the tree, so it is refilled below 100 top-level nodes to leave later
        // steps something to change.
        if (tree.RootNodeCount() < 100) tree.SetRootNodeCount(3000);
    }
}

} // namespace
} // namespace lazytree
