/*
 * Answers a few messages of the native tree view and the two print messages on behalf of a tree.
 * TreeViewMessage picks the case by message number and then walks the nodes, reports a rectangle,
 * has FillTreeViewItem fill an item record, or paints on a canvas passed in the message. Node
 * pointers serve as item handles and are cast back without a check, so a caller must pass handles
 * of nodes that still exist in this tree. A result of true ends the message; false leaves it to
 * the default handling, even where some work was done here first.
 */
#include "lazytree/control/BaseLazyTree.h"
#include "lazytree/trees/LazyStringTree.h"
#include "platform/rtl/Utf.h"

#include <algorithm>
#include <cstring>

namespace lazytree {

namespace {

// A null node becomes 0, which tells a tree view client that there is no such item.
intptr_t NodeHandle(PLazyNode node) {
    return reinterpret_cast<intptr_t>(node);
}

// Copies text into a buffer of `size` bytes, cut to whole characters and always terminated.
void CopyText(const std::string& text, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    // One byte of the buffer is kept for the terminator, so a size of 1 yields an empty string.
    std::size_t length = std::min(text.size(), static_cast<std::size_t>(size - 1));
    // In UTF-8 a byte of the form 10xxxxxx continues a character, so the cut moves back until it
    // stands before a first byte. For 61 C3 A9 and a size of 3 the length starts at 2, where A9
    // continues, and drops to 1: only 61 is copied. A text that fits whole skips the loop.
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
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
            // The questions below start from a given node. Without one the result stays null, but
            // the message still counts as handled.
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
        // The handle is copied out before the rectangle overwrites it, and by memcpy, since
        // reading a rectangle's memory through a node pointer type would break the aliasing rules.
        if (buffer) std::memcpy(&node, buffer, sizeof node);
        // The node is initialized before its visible flag is read, so that the flag is not taken
        // from a node still waiting for its setup.
        if (node && !node->States.Contains(nsInitialized)) t.InitNode(node);
        const bool visible = node && node->States.Contains(nsVisible);
        // A nonzero wParam asks for the text's rectangle alone, as the tree view's message defines
        // it.
        if (visible) *buffer = t.GetDisplayRect(node, NoColumn, message.WParam != 0);
        // On a result of 0 the buffer is left untouched and still holds what the caller put there.
        message.Result = visible ? 1 : 0;
        return true;
    }
    case ui::TVM_GETITEMA: {
        auto* item = reinterpret_cast<ui::TTVItemA*>(message.LParam);
        const bool handled = item && (item->mask & ui::TVIF_HANDLE) != 0 && item->hItem != 0;
        message.Result = handled ? 1 : 0;
        if (handled) FillTreeViewItem(*item);
        return true;
    }
    case ui::WM_PRINT:
        // A caller that sets PRF_CHECKVISIBLE wants nothing from a hidden window. The header is
        // printed here because it lies outside the client area that WM_PRINTCLIENT covers.
        if (((message.LParam & ui::PRF_CHECKVISIBLE) == 0 || Showing()) && message.WParam &&
            HeaderVisible()) {
            const ui::TRect client = ClientRectInWindow();
            // The source rectangle starts at the header's own origin; the target lies one header
            // height above the client area.
            PaintHeader(*reinterpret_cast<ui::TCanvas*>(message.WParam),
                        {0, 0, client.Width(), header_.Height()},
                        {client.Left, client.Top - header_.Height()});
        }
        // The default handling follows.
        return false;
    case ui::WM_PRINTCLIENT: {
        if ((message.LParam & ui::PRF_CHECKVISIBLE) != 0 && !Showing()) return true;
        auto* canvas = reinterpret_cast<ui::TCanvas*>(message.WParam);
        if (!canvas) return true;
        const ui::TRect client = ClientRect();
        // The offsets turn the client area into the tree's own coordinates. With a client area 200
        // high and an OffsetY of -50, the part from 50 to 250 is painted.
        const int offsetX = EffectiveOffsetX() - RTLOffset(), offsetY = t.OffsetY();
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

// Writes just the fields whose mask bit is set and leaves the rest of the record alone. It uses
// the handle without a test: TreeViewMessage has already turned away a record without one.
void TBaseLazyTree::FillTreeViewItem(ui::TTVItemA& item) {
    auto& t = tree_;
    const auto node = reinterpret_cast<PLazyNode>(item.hItem);
    // Whatever kind is asked for, the answer is read from the normal slot, because the call names
    // isNormal as the slot to fill.
    const auto imageIndex = [&](TVTImageKind kind) {
        TVTCellPaintInfo info;
        info.Node = node;
        info.Column = NoColumn;
        GetImageIndex(info, kind, isNormal, nullptr);
        return info.ImageSlots[isNormal].Index;
    };
    if (item.mask & ui::TVIF_CHILDREN) item.cChildren = static_cast<int>(node->ChildCount);
    if (item.mask & ui::TVIF_IMAGE) item.iImage = imageIndex(ikNormal);
    if (item.mask & ui::TVIF_SELECTEDIMAGE) item.iSelectedImage = imageIndex(ikSelected);
    if (item.mask & ui::TVIF_STATE) {
        item.stateMask = 0xFF2F;
        uint32_t state = 0;
        if (node == t.FocusedNode()) state |= ui::TVIS_FOCUSED;
        if (t.IsSelected(node)) state |= ui::TVIS_SELECTED;
        if (node->States.Contains(nsCutOrCopy)) state |= ui::TVIS_CUT;
        if (node == dropTargetNode_) state |= ui::TVIS_DROPHILITED;
        if (node->States.Contains(nsExpanded)) state |= ui::TVIS_EXPANDED;
        // Both image fields count from one, since 0 in their bits means no image. State image 2
        // becomes 3 << 12 = 0x3000, and an index of -1 becomes 0.
        state |= (static_cast<uint32_t>(imageIndex(ikState) + 1) << 12) & ui::TVIS_STATEIMAGEMASK;
        state |= (static_cast<uint32_t>(imageIndex(ikOverlay) + 1) << 8) & ui::TVIS_OVERLAYMASK;
        item.state = state;
    }
    if (item.mask & ui::TVIF_TEXT) {
        // A tree without strings gives an empty text, so the caller's buffer still gets its
        // terminator.
        auto* strings = dynamic_cast<TCustomLazyStringTree*>(this);
        CopyText(strings ? rtl::Utf16ToUtf8(strings->GetText(node, NoColumn)) : std::string(), item.pszText,
                 item.cchTextMax);
    }
}

} // namespace lazytree
