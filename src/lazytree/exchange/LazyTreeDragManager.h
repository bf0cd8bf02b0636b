// The tree's side of the desktop's drag and drop: the drop target of drags from other programs and
// the source of a drag of the tree's nodes that leaves the program.
#pragma once

#include "lazytree/exchange/LazyTreeDataObject.h"
#include "platform/ui/controls/DragObjects.h"
#include "platform/ui/dragdrop/MimeData.h"
#include "platform/ui/messages/Messages.h"

#include <memory>
#include <optional>

namespace lazytree {

class TBaseLazyTree;

class IVTDragManager {
public:
    virtual ~IVTDragManager() = default;
    // The desktop draws the drag picture itself: there is no picture of the target's to take away.
    virtual void ForceDragLeave() = 0;
    // The data of the drag over the tree; else what a drag of the tree's nodes offers.
    virtual ui::TFormatData DataObject() = 0;
    // The tree of this process the dragged data comes from, or none.
    virtual TBaseLazyTree* DragSource() const = 0;
    virtual bool IsDropTarget() const = 0;

    // Drop target: `effect` is what a drop at the screen point would do.
    virtual TDataResult DragEnter(const ui::TFormatData& data, ui::TShiftState keys, ui::TPoint screen,
                                  uint32_t& effect) = 0;
    virtual TDataResult DragOver(ui::TShiftState keys, ui::TPoint screen, uint32_t& effect) = 0;
    virtual TDataResult DragLeave() = 0;
    virtual TDataResult Drop(const ui::TFormatData& data, ui::TShiftState keys, ui::TPoint screen,
                             uint32_t& effect) = 0;
    // Drop source: the cursor for the effect, and whether the drag goes on with these keys down.
    virtual TDataResult GiveFeedback(uint32_t effect) = 0;
    virtual TDataResult QueryContinueDrag(bool escapePressed, ui::TShiftState keys) = 0;
};

class TVTDragManager : public IVTDragManager {
public:
    explicit TVTDragManager(TBaseLazyTree& owner) : owner_(owner) {}

    void ForceDragLeave() override {}
    ui::TFormatData DataObject() override;
    TBaseLazyTree* DragSource() const override;
    bool IsDropTarget() const override { return isDropTarget_; }

    TDataResult DragEnter(const ui::TFormatData& data, ui::TShiftState keys, ui::TPoint screen,
                          uint32_t& effect) override;
    TDataResult DragOver(ui::TShiftState keys, ui::TPoint screen, uint32_t& effect) override;
    TDataResult DragLeave() override;
    TDataResult Drop(const ui::TFormatData& data, ui::TShiftState keys, ui::TPoint screen,
                     uint32_t& effect) override;
    TDataResult GiveFeedback(uint32_t) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
    // Escape or both the left and the right button cancel; no button down drops.
    TDataResult QueryContinueDrag(bool escapePressed, ui::TShiftState keys) override;

private:
    // The tree's drag handling, with the drag's data for its handlers; answers the effect.
    uint32_t OverTree(ui::TDragState state, ui::TPoint screen, ui::TShiftState keys);
    void Release();
    TBaseLazyTree& owner_;
    std::optional<ui::TFormatData> data_;
    // The source tree's life: it may go while the drag runs.
    std::weak_ptr<TBaseLazyTree*> source_;
    bool isDropTarget_ = false;
};

} // namespace lazytree
