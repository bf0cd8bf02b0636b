/*
 * Reads and sets the nodes at the top and bottom edge of the client area by translating between
 * nodes and the vertical scroll offset.
 */
#include "lazytree/BaseLazyTree.h"

namespace lazytree {

namespace {

// Expands every collapsed ancestor, from the parent upwards.
void ExpandAncestors(TLazyTreeModel& tree, PLazyNode node) {
    for (PLazyNode parent = node->Parent; parent && parent != tree.RootNode(); parent = parent->Parent)
        if (!parent->States.Contains(nsExpanded)) tree.SetExpanded(parent, true);
}

} // namespace

PLazyNode TBaseLazyTree::TopNode() {
    return tree_.GetNodeAt(0, 0, true);
}

void TBaseLazyTree::SetTopNode(PLazyNode node) {
    if (!node) return;
    // GetDisplayRect returns an empty rectangle for a node under a collapsed ancestor, so the
    // ancestors are opened before it is asked.
    ExpandAncestors(tree_, node);
    const ui::TRect r = tree_.GetDisplayRect(node, header_.MainColumn(), false);
    tree_.SetOffsetY(tree_.OffsetY() - r.Top);
}

PLazyNode TBaseLazyTree::BottomNode() {
    return tree_.GetNodeAt(0, ClientHeight() - 1, true);
}

void TBaseLazyTree::SetBottomNode(PLazyNode node) {
    if (!node) return;
    ExpandAncestors(tree_, node);
    const ui::TRect r = tree_.GetDisplayRect(node, header_.MainColumn(), false);
    // Puts the node's lower edge on the client's: with height 300, offset -100, top 40 and node
    // height 20 the offset becomes 140, which moves the top to 280.
    tree_.SetOffsetY(ClientHeight() + tree_.OffsetY() - r.Top - node->NodeHeight);
}

} // namespace lazytree
