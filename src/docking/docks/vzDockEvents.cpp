// The drag, auto-hide, container and splitter events of controls and managers.
#include "docking/docks/vzDockControl.h"
#include "docking/docks/vzDockManager.h"
#include "platform/ui/controls/Menus.h"

namespace docking {

// ---- Controls ----

bool TvzCustomDockingControl::DoDockOver(TvzCustomDockingControl* source, ui::TPoint screen,
                                         TvzDockOverState state) {
    // Without a handler the dock is allowed.
    if (!OnDockOver) return true;
    bool allow = true;
    // Cleared only when the handler runs to its end. If GuardEvent returns after an exception, the
    // dock is refused, even if the handler had left `allow` true.
    bool raised = true;
    GuardEvent([&] {
        OnDockOver(this, source, ScreenToClient(screen), state, allow);
        raised = false;
    });
    return allow && !raised;
}

void TvzCustomDockingControl::DoDockDrop(TvzCustomDockingControl* source, ui::TPoint screen) {
    if (OnDockDrop) GuardEvent([&] { OnDockDrop(this, source, ScreenToClient(screen)); });
}

void TvzCustomDockingControl::DoDragDock(TvzCustomDockingControl* target, ui::TPoint screen,
                                         TvzDockingRegionType region, std::string& hint, bool& canDock,
                                         bool& canFloat) {
    // The manager's handler goes first. Both handlers get the same `hint`, `canDock` and
    // `canFloat`, so the control's own handler has the last word.
    if (TvzCustomDockingManager* manager = DockingManager())
        manager->DoDragDock(this, target, screen, region, hint, canDock, canFloat);
    if (OnDragDock) GuardEvent([&] { OnDragDock(this, target, screen, region, hint, canDock, canFloat); });
}

void TvzCustomDockingControl::DoAutoHideChanging(bool autoHide, int orientation) {
    if (OnAutoHideChanging) GuardEvent([&] { OnAutoHideChanging(this, autoHide, orientation); });
    // Iterates over a copy, because a handler may add or remove children and so invalidate
    // iterators into children_.
    for (TvzCustomDockingControl* child : std::vector(children_))
        child->DoAutoHideChanging(autoHide, orientation);
}

void TvzCustomDockingControl::DoAutoHideChanged() {
    // The reverse of DoAutoHideChanging: children first, then this control. For a parent P with
    // one child C, the changing events run P, C and the changed events C, P.
    for (TvzCustomDockingControl* child : std::vector(children_))
        child->DoAutoHideChanged();
    if (OnAutoHideChanged) GuardEvent([&] { OnAutoHideChanged(this); });
}

// ---- Managers ----

void TvzCustomDockingManager::DoDragDock(TvzCustomDockingControl* control, TvzCustomDockingControl* target,
                                         ui::TPoint point, TvzDockingRegionType region, std::string& hint,
                                         bool& canDock, bool& canFloat) {
    if (OnDragDock)
        GuardEvent([&] { OnDragDock(this, control, target, point, region, hint, canDock, canFloat); });
}

void TvzCustomDockingManager::DoUpdateContainer(TvzCustomDockingControl* container) {
    if (OnUpdateContainer) OnUpdateContainer(this, container);
}

void TvzCustomDockingManager::DoSplitterPopup(TvzCustomDockingControl* control, ui::TShiftState shift,
                                              ui::TPoint point) {
    // Stays true without a handler, so the menu then depends only on splitterPopupMenu_ being set.
    bool allow = true;
    if (OnSplitterPopup) GuardEvent([&] { OnSplitterPopup(this, control, shift, allow, point); });
    if (allow && splitterPopupMenu_) splitterPopupMenu_->Popup(point.X, point.Y);
}

} // namespace docking
