/*
 * Docks a panel beside a target: a region and the two screen rectangles give a landing frame, and
 * the frame decides how the tree is rebuilt. The basic docker checks and measures first, then
 * detaches the panel, then inserts it, either along an edge through a split container or as a tab.
 * Both paths reuse a fitting container near the target and otherwise wrap the target in a new one.
 * The target is shared state that must be set before docking. The workspace variant skips the
 * geometry and makes the panel the root of the target's site.
 */
#include "docking/docks/vzDocker.h"

#include "docking/docks/vzDockManager.h"
#include "docking/docks/vzDockSplit.h"
#include "docking/docks/vzDockTabs.h"
#include "docking/stream/vzDockTexts.h"
#include "platform/rtl/Format.h"

#include <algorithm>

namespace docking {

namespace {

// The edge a region docks against, detached regions like their attached ones.
TvzDockingRegionType Edge(TvzDockingRegionType region) {
    switch (region) {
    case drtDetachedLeft:
        return drtLeft;
    case drtDetachedTop:
        return drtTop;
    case drtDetachedRight:
        return drtRight;
    case drtDetachedBottom:
        return drtBottom;
    default:
        return region;
    }
}

// A control counts as lying inside itself, so Dock catches a drop onto the panel itself as well as
// onto one of its descendants.
bool LiesInside(const TvzCustomDockingControl* control, const TvzCustomDockingControl* ancestor) {
    for (const TvzCustomDockingControl* up = control; up; up = up->Container())
        if (up == ancestor) return true;
    return false;
}

} // namespace

const char* RegionName(TvzDockingRegionType region) {
    switch (Edge(region)) {
    case drtLeft:
        return texts::sRegionLeft;
    case drtTop:
        return texts::sRegionTop;
    case drtRight:
        return texts::sRegionRight;
    case drtBottom:
        return texts::sRegionBottom;
    case drtInside:
    case drtInsideBefore:
        return texts::sRegionInside;
    default:
        return texts::sRegionNone;
    }
}

// Integer division can round a band down to 0, hence the minimum: 10 % of a 200 x 100 target gives
// bands of 20 and 10 px, 2 % of 30 px gives 1. A 2 x 2 target would be left with no area, so it
// comes back whole, which DockRect reads as having no edge bands.
ui::TRect DockingArea(const ui::TRect& target, int percent) {
    const int dx = std::max(1, target.Width() * percent / 100);
    const int dy = std::max(1, target.Height() * percent / 100);
    const ui::TRect area{target.Left + dx, target.Top + dy, target.Right - dx, target.Bottom - dy};
    return area.Width() > 0 && area.Height() > 0 ? area : target;
}

ui::TRect DockRect(TvzDockingRegionType region, const ui::TRect& target, const ui::TRect& area,
                   const ui::TRect& page, ui::TPoint dragged) {
    // Both dimensions must be positive for the dragged size to count; otherwise an edge drop takes
    // half the target.
    const bool sized = dragged.X > 0 && dragged.Y > 0;
    const int middleX = (target.Left + target.Right) / 2;
    const int middleY = (target.Top + target.Bottom) / 2;
    ui::TRect rect = target;
    switch (region) {
    case drtTop:
        // The dragged size is kept up to the middle of the target: on a target 200 px high from 0,
        // a panel 60 px high gets 0 to 60, one 150 px high gets 0 to 100. Without a band on this
        // side the frame stays the whole target. The other three edges work alike.
        if (area.Top > target.Top) rect.Bottom = sized ? std::min(target.Top + dragged.Y, middleY) : middleY;
        break;
    case drtRight:
        if (area.Right < target.Right)
            rect.Left = sized ? std::max(target.Right - dragged.X, middleX) : middleX;
        break;
    case drtBottom:
        if (area.Bottom < target.Bottom)
            rect.Top = sized ? std::max(target.Bottom - dragged.Y, middleY) : middleY;
        break;
    case drtLeft:
        if (area.Left > target.Left)
            rect.Right = sized ? std::min(target.Left + dragged.X, middleX) : middleX;
        break;
    case drtInside:
    case drtInsideBefore:
        return page;
    default:
        // The empty rectangle makes TvzDocker::Dock refuse the region with its too-small error.
        return {};
    }
    return rect;
}

// ---- TvzDocker ----

TvzDockingRegionType TvzDocker::RegionAtPoint(ui::TPoint screen) const {
    return target_ && target_->ScreenRect().Contains(screen) ? drtInside : drtNone;
}

ui::TRect TvzDocker::FrameRect(TvzDockingRegionType region, const TvzCustomDockingControl* control) const {
    if (!target_) return {};
    const ui::TRect& target = target_->ScreenRect();
    const ui::TRect& dragged = control->ScreenRect();
    // The target's rectangle also serves as the page, so an inside drop covers the whole target.
    return DockRect(region, target, DockingArea(target, manager_->Metric(0)), target,
                    {dragged.Width(), dragged.Height()});
}

void TvzDocker::Dock(TvzDockingRegionType region, TvzCustomDockingControl* control, bool activate) {
    if (!target_ || !control) throw rtl::EAssertionFailed("Docking needs a target and a control");
    // This check and the frame test below come before any change, so a refused drop leaves the
    // tree as it was.
    if (TvzCustomDockingSite* site = target_->ParentSite()) site->CheckCanDock(control);
    const TvzDockState before = control->DockState();
    // Measured while the control is still in its old place, because both the frame and the later
    // split depend on current screen rectangles.
    const ui::TRect frame = FrameRect(region, control);
    if (frame.Width() <= 0 || frame.Height() <= 0)
        throw EvzDocking(rtl::Format(texts::sRegionTooSmall, RegionName(region)));
    // Docking a control into its own subtree would make it its own ancestor, so it is hidden
    // instead and nothing is inserted.
    if (LiesInside(target_, control)) {
        control->Hide(true);
        return;
    }
    // Control and target may belong to different sites, so each site gets its own update. The two
    // EndUpdate calls must match these on the normal path and on the exception path.
    manager_->BeginUpdate(control->SiteId());
    manager_->BeginUpdate(target_->SiteId());
    try {
        // A hidden control has no place to leave; detaching it again would announce a second hide.
        if (control->DockState() != dsHidden || control->Container()) control->Detach(true);
        Insert(region, control, frame);
    } catch (...) {
        manager_->EndUpdate();
        manager_->EndUpdate();
        throw;
    }
    manager_->EndUpdate();
    manager_->EndUpdate();
    // Ending the updates may have removed the control from the manager, so membership is tested
    // before the pointer is used again.
    if (!manager_->Items().Contains(control)) return;
    if (activate) control->SetFocus();
    // Announced only when the dock state really differs, so moving a panel between two places of
    // the same state raises no change here.
    if (control->DockState() != before) control->Changed(dccControlState);
}

void TvzDocker::Insert(TvzDockingRegionType region, TvzCustomDockingControl* control,
                       const ui::TRect& frame) {
    // Detached edge regions split just like attached ones; a region that is neither edge nor
    // inside inserts nothing.
    const TvzDockingRegionType edge = Edge(region);
    if (edge == drtLeft || edge == drtRight)
        Split(control, frame, false, edge == drtRight);
    else if (edge == drtTop || edge == drtBottom)
        Split(control, frame, true, edge == drtBottom);
    else if (region == drtInside || region == drtInsideBefore)
        InsideInsert(control, region == drtInside);
}

void TvzDocker::Split(TvzCustomDockingControl* control, const ui::TRect& frame, bool vertical, bool after) {
    const uistyle::TvzDockingUIStyle* style = manager_->Style();
    const int splitter = vertical ? style->SplitterHeight() : style->SplitterWidth();
    ui::TRect own = frame;
    ui::TRect rest = target_->ScreenRect();
    if (vertical) {
        (after ? own.Top : own.Bottom) += after ? splitter / 2 : -(splitter / 2);
        if (after)
            rest.Bottom = frame.Top - splitter;
        else
            rest.Top = frame.Bottom + splitter;
    } else {
        (after ? own.Left : own.Right) += after ? splitter / 2 : -(splitter / 2);
        if (after)
            rest.Right = frame.Left - splitter;
        else
            rest.Left = frame.Right + splitter;
    }
    // Both rectangles must be set before SplitInsert, which takes their union as the area of a new
    // split container. The class ids 1 and 2 are the vertical and horizontal containers of
    // TvzDockingManager::CreateContainer.
    control->SetScreenRect(own);
    target_->SetScreenRect(rest);
    SplitInsert(control, target_, after, vertical ? 1 : 2);
}

TvzCustomDockingContainer* TvzDocker::Wrap(TvzCustomDockingControl* reference, int typeId) {
    auto* container =
        static_cast<TvzCustomDockingContainer*>(manager_->Items().FindOrCreate(typeId, NewGuid()));
    // Place and visibility are read first, because ReplaceWith hands the reference's place to the
    // container. Only then can the reference go in as its child, and the saved rectangle is put
    // back last.
    const ui::TRect whole = reference->ScreenRect();
    const bool shown = reference->Visible();
    reference->ReplaceWith(container);
    reference->SetAlignment(alnClient);
    reference->SetContainer(container);
    if (shown) reference->ShowInContainer();
    container->ShowInContainer();
    container->SetScreenRect(whole);
    return container;
}

void TvzDocker::SplitInsert(TvzCustomDockingControl* control, TvzCustomDockingControl* reference, bool after,
                            int typeId) {
    // A parent of the wanted class takes the control as a sibling of the reference, so splits in
    // the same direction don't nest.
    TvzCustomDockingContainer* parent = reference->Container();
    if (!parent || parent->TypeId() != typeId) {
        // The container covers both: the reference's share and the control's.
        const ui::TRect both = ui::UnionRect(reference->ScreenRect(), control->ScreenRect());
        if (reference->TypeId() == typeId && reference->ChildCount() > 0) {
            // A container of the class itself takes the control at its near end.
            parent = static_cast<TvzCustomDockingContainer*>(reference);
            // The near end is the last child when docking after and the first when docking before,
            // so the control lands at the outer edge of the existing row or column.
            reference = parent->Children(after ? parent->ChildCount() - 1 : 0);
        } else {
            parent = Wrap(reference, typeId);
        }
        parent->SetScreenRect(both);
    }
    if (const auto* split = dynamic_cast<const TvzSplitContainer*>(parent)) {
        // A reference aligned to the start or end side passes that side on, even when the control
        // goes in on its other side. Only for another alignment, such as the client alignment Wrap
        // gives, does `after` choose the side.
        TvzAlignment alignment = after ? split->EndSide() : split->StartSide();
        if (reference->Alignment() == split->StartSide())
            alignment = split->StartSide();
        else if (reference->Alignment() == split->EndSide())
            alignment = split->EndSide();
        control->SetAlignment(alignment);
    }
    parent->InsertChild(reference, after, control);
    control->ShowInContainer();
}

void TvzDocker::InsideInsert(TvzCustomDockingControl* control, bool after) {
    TvzCustomDockingContainer* tabs = nullptr;
    TvzCustomDockingControl* reference = target_;
    // A filled tab container takes the control beside its current tab: with tab 1 current,
    // drtInside inserts after tab 1 and drtInsideBefore ahead of it. A current tab of -1 counts as
    // the first. An empty tab container is treated like any other target.
    if (auto* own = dynamic_cast<TvzInsideContainer*>(target_); own && own->ChildCount() > 0) {
        tabs = own;
        reference = own->Children(std::max(0, own->CurrentTab()));
    } else if (auto* parent = dynamic_cast<TvzInsideContainer*>(target_->Container())) {
        tabs = parent;
    } else {
        tabs = Wrap(target_, 3);
    }
    // Client is the only alignment a tab container allows its children.
    control->SetAlignment(alnClient);
    tabs->InsertChild(reference, after, control);
    control->ShowInContainer();
}

// ---- TvzWorkspaceDocker ----

ui::TRect TvzWorkspaceDocker::FrameRect(TvzDockingRegionType region, const TvzCustomDockingControl*) const {
    // Just the inside region has a frame here; edges give an empty rectangle.
    return Target() && region == drtInside ? Target()->ScreenRect() : ui::TRect{};
}

// The region is ignored, since a root fills the site whichever way it was dropped. The target
// serves only to find that site.
void TvzWorkspaceDocker::Dock(TvzDockingRegionType, TvzCustomDockingControl* control, bool activate) {
    TvzCustomDockingSite* site = Target() ? Target()->ParentSite() : nullptr;
    if (!site || !control) throw rtl::EAssertionFailed("Docking needs a target and a control");
    Manager()->BeginUpdate(site->SiteId());
    // As in TvzDocker::Dock, a hidden control without a container is not detached again.
    if (control->DockState() != dsHidden || control->Container()) control->Detach(true);
    site->SetRoot(control);
    control->ShowInContainer();
    Manager()->EndUpdate();
    if (activate) control->SetFocus();
}

} // namespace docking
