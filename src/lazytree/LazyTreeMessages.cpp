/*
 * Answers a few native tree-view messages and the print request from the tree's own model, so that
 * code which speaks the message protocol can walk, measure and draw the nodes. Nodes travel as
 * handles. TreeViewMessage returns true for a message it has dealt with, even when the answer is
 * empty, and false leaves the message to the caller.
 */
#include "lazytree/BaseLazyTree.h"

#include <cstring>

namespace lazytree {

namespace {

// The handle is the node's address itself, so it holds only as long as the node lives. A null node
// becomes 0, the protocol's answer for no item.
intptr_t NodeHandle(PLazyNode node) {
    return reinterpret_cast<intptr_t>(node);
}

} // namespace

bool TBaseLazyTree::TreeViewMessage(ui::TMessage& message) {
    auto& t = tree_;
    switch (message.Msg) {
    case ui::TVM_GETNEXTITEM: {
        const auto node = reinterpret_cast<PLazyNode>(message.LParam);
        PLazyNode result = nullptr;
        switch (message.WParam) {
        case ui::TVGN_ROOT:
            result = t.GetFirst();
            break;
        case ui::TVGN_FIRSTVISIBLE:
            result = t.GetFirstVisible();
            break;
        case ui::TVGN_LASTVISIBLE:
            result = t.GetLastVisible();
            break;
        case ui::TVGN_DROPHILITE:
            result = dropTargetNode_;
            break;
        case ui::TVGN_CARET:
            result = t.FocusedNode();
            break;
        default:
            // The relations below start from the node in lParam; without one the result stays
            // null. The cases above need no start.
            if (!node) break;
            switch (message.WParam) {
            case ui::TVGN_NEXT:
                result = t.GetNextSibling(node);
                break;
            case ui::TVGN_PREVIOUS:
                result = t.GetPreviousSibling(node);
                break;
            case ui::TVGN_PARENT:
                // Top-level nodes hang at the root, which no caller may hold.
                result = node != t.RootNode() && node->Parent != t.RootNode() ? node->Parent : nullptr;
                break;
            case ui::TVGN_CHILD:
                result = t.GetFirstChild(node);
                break;
            case ui::TVGN_NEXTVISIBLE:
                result = t.GetNextVisible(node);
                break;
            case ui::TVGN_PREVIOUSVISIBLE:
                result = t.GetPreviousVisible(node);
                break;
            }
        }
        message.Result = NodeHandle(result);
        return true;
    }
    case ui::TVM_GETITEMRECT: {
        // lParam holds the node on the way in and the rectangle on the way out.
        auto* buffer = reinterpret_cast<ui::TRect*>(message.LParam);
        PLazyNode node = nullptr;
        if (buffer) std::memcpy(&node, buffer, sizeof node);
        // Initialization comes before the nsVisible test, so that the test sees the state the node
        // ends up with.
        if (node && !node->States.Contains(nsInitialized)) t.InitNode(node);
        const bool visible = node && node->States.Contains(nsVisible);
        if (visible) *buffer = t.GetDisplayRect(node, NoColumn, message.WParam != 0);
        message.Result = visible ? 1 : 0;
        return true;
    }
    case ui::WM_PRINTCLIENT: {
        // A hidden window draws nothing when the sender asks for this check, yet the message
        // counts as handled.
        if ((message.LParam & ui::PRF_CHECKVISIBLE) != 0 && !Showing()) return true;
        auto* canvas = reinterpret_cast<ui::TCanvas*>(message.WParam);
        if (!canvas) return true;
        const ui::TRect client = ClientRect();
        // The vertical offset goes negative as the tree scrolls down, so subtracting it turns
        // client rows into tree rows: at -100, a client area from 0 to 300 covers 100 to 400.
        const int offsetX = EffectiveOffsetX(), offsetY = t.OffsetY();
        PaintTree(
            *canvas,
            {client.Left + offsetX, client.Top - offsetY, client.Right + offsetX, client.Bottom - offsetY},
            {0, 0}, {pcBackground, pcFocusRect, pcSelection, pcDropMark, pcGridLines});
        return true;
    }
    default:
        return false;
    }
}

} // namespace lazytree
