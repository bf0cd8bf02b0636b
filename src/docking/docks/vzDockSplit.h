// Containers that split their space into a column or a row, with splitters between neighbours.
#pragma once

#include "docking/docks/vzDockContainer.h"
#include "docking/feedback/vzMaskForms.h"
#include "docking/stream/vzDockSplitLayout.h"

#include <memory>

// Containers that share their space in one column or one row, with a splitter between neighbours.
namespace docking {

// What a splitter bar separates.
struct TvzSplitterInfo {
    ui::TRect rect;
    bool vertical = true;
    TvzCustomDockingControl* before = nullptr;
    TvzCustomDockingControl* after = nullptr;
};

class TvzSplitContainer : public TvzCustomDockingContainer {
public:
    using TvzCustomDockingContainer::TvzCustomDockingContainer;
    ~TvzSplitContainer() override;

    // The two alignments it takes besides client.
    virtual TvzAlignment StartSide() const { return alnClient; }
    virtual TvzAlignment EndSide() const { return alnClient; }
    virtual bool Vertical() const { return true; }
    bool AlignmentAllowed(TvzAlignment alignment) const override;
    TvzContainerType ContainerType() const override { return Vertical() ? cntVertical : cntHorizontal; }
    int SplitterSize() const;

    void MaximizeChild(TvzCustomDockingControl* child) override;
    void RestoreChildren() override;
    void Equalize(int first, int last);
    void EqualizeAll() { Equalize(0, ChildCount() - 1); }
    // The bar under a screen point, or within `margin` of it along the axis, if any.
    bool SplitterAt(ui::TPoint screenPoint, TvzSplitterInfo& info, int margin = 0) const;
    bool GrabSplitter(ui::TPoint screenPoint, int margin) override;
    ui::TCursor SplitterCursorAt(ui::TPoint screenPoint, int margin) const override;
    std::vector<TvzSplitterInfo> Splitters() const;
    // The range (along the axis, screen coordinates) the bar after child `index` may move in.
    std::pair<int, int> SplitterRange(int index) const;
    // Drops the bar after child `index` at `position`; panels next to it become normal when resized.
    void MoveSplitter(int index, int position);
    int MinimumWidth() const override;
    int MinimumHeight() const override;
    // A child sized along the axis is normal again.
    int ChildResized(TvzCustomDockingControl* child, ui::TPoint oldSize, int state,
                     ui::TPoint newSize) override;

protected:
    TvzAlignment ValidateChildAlignment(TvzCustomDockingControl* child, TvzAlignment alignment) override;
    void SortChildren() override;
    void ArrangeChildren(const ui::TRect& client) override;
    // The bars between the children.
    void Paint() override;
    // A child container of this class is dissolved into this one.
    void DoDock(int index, TvzCustomDockingControl* child) override;
    // A left press on a bar drags it, shown by a bar of feedback, and drops it where the button is
    // released; over a bar the cursor says so.
    void MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
    void MouseMove(ui::TShiftState shift, int x, int y) override;
    void MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
    // Escape or a lost mouse ends a splitter drag with the sizes as they were.
    void WndProc(ui::TMessage& message) override;

private:
    void StartSplitterDrag(const TvzSplitterInfo& bar);
    // Lets go of a drag that has finished.
    void EndFinishedSplitterDrag();

    std::vector<split::TvzSplitItem> Items() const;
    // Writes the items back to the children's screen rectangles and panel states.
    void Apply(const std::vector<split::TvzSplitItem>& items);
    ui::TRect ChildArea() const;
    int AlongStart(const ui::TRect& r) const { return Vertical() ? r.Top : r.Left; }
    int AlongEnd(const ui::TRect& r) const { return Vertical() ? r.Bottom : r.Right; }
    int ChildMinimum(const TvzCustomDockingControl* child) const;
    void Relayout();

    std::unique_ptr<TvzBarDrag> splitterDrag_;
};

// Top to bottom; children take top, client or bottom.
class TvzVerticalContainer : public TvzSplitContainer {
public:
    using TvzSplitContainer::TvzSplitContainer;
    int TypeId() const override { return 1; }
    TvzAlignment StartSide() const override { return alnTop; }
    TvzAlignment EndSide() const override { return alnBottom; }
    bool Vertical() const override { return true; }
};

// Side by side; children take left, client or right.
class TvzHorizontalContainer : public TvzSplitContainer {
public:
    using TvzSplitContainer::TvzSplitContainer;
    int TypeId() const override { return 2; }
    TvzAlignment StartSide() const override { return alnLeft; }
    TvzAlignment EndSide() const override { return alnRight; }
    bool Vertical() const override { return false; }
};

} // namespace docking
