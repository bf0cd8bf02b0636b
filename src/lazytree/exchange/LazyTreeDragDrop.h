// Dragging and dropping nodes: the allowed effects, the drag object and the drop place.
#pragma once

#include "platform/rtl/Set.h"
#include "platform/ui/controls/DragObjects.h"
#include "platform/ui/dragdrop/DragImageWindow.h"
#include "platform/ui/messages/Messages.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lazytree {

// What a drop does, as the bits a drag source allows and a target proposes.
inline constexpr uint32_t DROPEFFECT_NONE = 0;
inline constexpr uint32_t DROPEFFECT_COPY = 1;
inline constexpr uint32_t DROPEFFECT_MOVE = 2;
inline constexpr uint32_t DROPEFFECT_LINK = 4;
inline constexpr uint32_t DROPEFFECT_SCROLL = 0x80000000;

// Where a drop lands relative to the node under the mouse.
enum TDropMode : uint8_t { dmNowhere, dmAbove, dmOnNode, dmBelow };

enum TDragOperation : uint8_t { doCopy, doMove, doLink };
using TDragOperations = rtl::Set<TDragOperation, 8>;
// The effects a drag allows: those of the operations, all three for none.
uint32_t AllowedEffects(TDragOperations operations);

class TBaseLazyTree;

// The drag of a tree's nodes as the drag manager carries it to the targets.
class TNodeDragObject : public ui::TDragObject {
public:
    TNodeDragObject(TBaseLazyTree& tree, uint32_t allowedEffects) : tree_(tree), allowed_(allowedEffects) {}
    TBaseLazyTree& Tree() const { return tree_; }
    uint32_t AllowedEffects() const { return allowed_; }
    // What the drop did: set by the target that took it, none while no drop happened.
    uint32_t Effect() const { return effect_; }
    void SetEffect(uint32_t value) { effect_ = value; }

private:
    TBaseLazyTree& tree_;
    uint32_t allowed_;
    uint32_t effect_ = 0;
};

// The effect a drop target proposes: a move inside one tree, a copy from elsewhere, or what the
// modifier keys ask for (Ctrl+Shift link, Ctrl copy, Shift move, Alt link) when the source allows it.
uint32_t ProposeDropEffect(bool sourceIsTarget, ui::TShiftState shift, uint32_t allowedEffects);

// The drag image's own alpha channel, row by row: a radial fade from the centre, 255 * e^(-8d) with d
// the distance from the centre over the larger side; pixels of the colour key (when given) are clear.
std::vector<uint8_t> DragImageAlpha(int width, int height, const uint32_t* pixels = nullptr,
                                    const uint32_t* colorKey = nullptr);

// Which of the mouse's moves a drag image follows.
enum TVTDragMoveRestriction : uint8_t { dmrNone, dmrHorizontalOnly, dmrVerticalOnly };

// A translucent picture that follows the mouse in a window of its own, over and beyond the tree: the
// dragged nodes, or a dragged header column.
class TVTDragImage {
public:
    // Laid over the screen with `transparency` (of 255); `preBlendBias` is added to every colour byte
    // first; with `fade` the picture fades out from its centre.
    TVTDragImage(uint8_t transparency, int preBlendBias, bool fade)
        : transparency_(transparency), preBlendBias_(preBlendBias), fade_(fade) {}
    void SetMoveRestriction(TVTDragMoveRestriction value) { restriction_ = value; }
    // Takes a 32-bit picture, shown with its top left at the screen point `at`; `hotSpot` is the mouse's
    // screen position then. Pixels of `colorKey` (when given) stay clear.
    void PrepareDrag(const ui::TBitmap& image, ui::TPoint at, ui::TPoint hotSpot,
                     std::optional<ui::TColor> colorKey = std::nullopt);
    // The picture keeps its offset to the mouse, in the directions it may move.
    void DragTo(ui::TPoint p);
    void EndDrag();
    // The rows under the picture were painted anew: `under`, with its top left at the screen point `at`.
    void RecaptureBackground(const ui::TBitmap& under, ui::TPoint at) { window_.Recapture(under, at); }
    bool Visible() const { return window_.Visible(); }
    // Where the picture shows on the screen; empty while hidden.
    ui::TRect ImageRect() const { return window_.BoundsRect(); }
    const ui::TDragImageWindow& Window() const { return window_; }
    // The picture with its alpha channel, and the point of it under the mouse.
    const ui::TBitmap& Picture() const { return window_.Picture(); }
    ui::TPoint HotSpot() const { return {last_.X - position_.X, last_.Y - position_.Y}; }

private:
    uint8_t transparency_;
    int preBlendBias_;
    bool fade_;
    TVTDragMoveRestriction restriction_ = dmrNone;
    ui::TDragImageWindow window_;
    ui::TPoint position_;
    ui::TPoint last_;
};

} // namespace lazytree
