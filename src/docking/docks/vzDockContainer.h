// The base of docking nodes that hold other nodes, split or tabbed.
#pragma once

#include "docking/docks/vzDockControl.h"

// A docking node that holds other nodes: split or tabbed.
namespace docking {

// The name of an alignment in error texts: "Client", "Left", "Top", "Right", "Bottom".
const char* AlignmentName(TvzAlignment alignment);
// The non-empty captions joined by ", ".
std::string JoinCaptions(const std::vector<std::string>& captions);

class TvzCustomDockingContainer : public TvzCustomDockingControl {
public:
    explicit TvzCustomDockingContainer(ui::TComponent* owner);
    ~TvzCustomDockingContainer() override;

    bool IsContainer() const override { return true; }
    bool AllowsMaximize() const override { return childrenMaximizable_; }
    void SetChildrenMaximizable(bool on) { childrenMaximizable_ = on; }
    TvzBooleanValue CtrlTabSwitch() const { return ctrlTabSwitch_; }
    void SetCtrlTabSwitch(TvzBooleanValue value) { ctrlTabSwitch_ = value; }
    TvzCustomDockingControl* FocusedChild() const { return focusedChild_; }
    void SetFocusedChild(TvzCustomDockingControl* child) { focusedChild_ = child; }

    int AddChild(TvzCustomDockingControl* child) override;
    int InsertChild(TvzCustomDockingControl* sibling, bool after, TvzCustomDockingControl* child) override;
    void RemoveChild(TvzCustomDockingControl* child, int index) override;
    // Raises "Invalid alignment ..." when a child may not take `alignment` here.
    void CheckAlignment(TvzAlignment alignment) const;
    void Rearrange() override;
    // Its own caption when set, else the captions its children have now, joined by ", ": a panel that
    // left (closed, floated, auto-hidden) is not named.
    std::string Caption() const override;
    bool DoCloseQuery(bool remember) override;
    void DoHideEx() override {}
    bool SelectNextChild(bool forward, TvzCustomDockingControl* from) override;
    void SetFocus() override;
    void Release();
    // Lays the children out in the container's screen rectangle, then places their windows; the
    // container's own window lies behind them.
    void UpdateBounds() override;
    // A container shows its own caption when the manager's ShowContainerCaption names its kind.
    bool CaptionVisible() const override;
    virtual TvzContainerType ContainerType() const { return cntInside; }
    // Starts dragging a bar of the container within `margin` of the screen point, if it has one.
    virtual bool GrabSplitter(ui::TPoint, int) { return false; }
    // The cursor of a bar of the container within `margin` of the screen point; crDefault: no bar.
    virtual ui::TCursor SplitterCursorAt(ui::TPoint, int) const { return ui::crDefault; }

protected:
    friend class TvzCustomDockingControl;
    // The alignment child `child` (not yet a child: index -1) may take when it asks for `alignment`;
    // may realign the others. The base only checks it.
    virtual TvzAlignment ValidateChildAlignment(TvzCustomDockingControl* child, TvzAlignment alignment);
    // Puts the children in the order the container keeps them in.
    virtual void SortChildren() {}
    // Sets the children's screen rectangles inside `client` (screen coordinates).
    virtual void ArrangeChildren(const ui::TRect& client);
    bool IsAncestor(const TvzCustomDockingControl* control) const;

private:
    TvzCustomDockingControl* focusedChild_ = nullptr;
    bool destroying_ = false;
    TvzBooleanValue ctrlTabSwitch_ = bvDefault;
    bool childrenMaximizable_ = true;
};

} // namespace docking
