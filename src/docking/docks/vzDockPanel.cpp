/*
 * Gives dockable panels their events, focus, caption and image rules, and lets them veto or
 * redirect a drop. AskDockZone carries one region by reference through the panels' OnDockZone
 * handlers, so each handler sees what the earlier ones decided. The workspace control keeps itself
 * out of focus changes and passes its context menu to its parent.
 */
#include "docking/docks/vzDockPanel.h"

#include "docking/docks/vzDockManager.h"
#include "docking/docks/vzDockTabs.h"
#include "docking/stream/vzDockUtils.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/ImageList.h"
#include "platform/ui/messages/WindowNotices.h"

#include <vector>

namespace docking {

TvzDockingControl::~TvzDockingControl() {
    if (OnDestroy) GuardEvent([this] { OnDestroy(this); });
}

void TvzDockingControl::Loaded() {
    TvzCustomDockingControl::Loaded();
    if (OnCreate) GuardEvent([this] { OnCreate(this); });
}

void TvzDockingControl::MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
    // The base handles the press first, and what it sets off may start destroying or hide the
    // panel, so the state is tested afterwards and not before.
    TvzCustomDockingControl::MouseDown(button, shift, x, y);
    if (!IsDestroying() && Showing() && CanFocus()) SetFocus();
}

bool TvzDockingControl::FramedAsTab() const {
    return dynamic_cast<const TvzInsideContainer*>(Container()) != nullptr;
}

bool TvzDockingControl::ShowsImage() const {
    const TvzCustomDockingManager* manager = DockingManager();
    const ui::TCustomImageList* images = manager ? manager->Images() : nullptr;
    // An explicit bvTrue needs no manager consent, but the image list is still the manager's, so a
    // panel without a manager shows no image. The index must also lie in 0..Count() - 1.
    const bool wanted =
        ShowImage() == bvTrue || (ShowImage() == bvDefault && manager && manager->ShowsImagesOn(0));
    return wanted && images && ImageIndex() >= 0 && ImageIndex() < images->Count();
}

bool TvzDockingControl::CaptionVisible() const {
    const auto* tabs = dynamic_cast<const TvzInsideContainer*>(Container());
    // An explicit ShowCaption, a place outside a tab container or a missing manager leaves the
    // answer to the base class; the manager's set of sides decides just the default case.
    if (ShowCaption() != bvDefault || !tabs || !DockingManager())
        return TvzCustomDockingControl::CaptionVisible();
    const TvzContainerTypes shown = DockingManager()->ShowContainerCaption();
    return shown.Contains(tabs->Orientation() == uistyle::dtoTop ? cntInsideTop : cntInsideBottom);
}

void TvzDockingControl::DockZone(TvzCustomDockingControl* source, ui::TPoint screenPoint,
                                 TvzDockingRegionType& region) {
    if (OnDockZone) GuardEvent([&] { OnDockZone(this, source, ScreenToClient(screenPoint), region); });
}

void AskDockZone(TvzCustomDockingControl* target, TvzCustomDockingControl* source, ui::TPoint screenPoint,
                 TvzDockingRegionType& region) {
    const auto ask = [&](TvzCustomDockingControl* control) {
        if (auto* panel = dynamic_cast<TvzDockingControl*>(control))
            panel->DockZone(source, screenPoint, region);
    };
    const auto inside = [&region] { return region == drtInside || region == drtInsideBefore; };
    ask(target);
    TvzCustomDockingControl* tabs = target->Container();
    // The walk starts at the tab container if the target sits in one, else at the target. With
    // tabs A, B, C and target A, A is asked first, then C and B; A is skipped the second time. If
    // C changes the region to drtNone, the loop stops and B is not asked.
    std::vector<TvzCustomDockingControl*> pending{dynamic_cast<TvzInsideContainer*>(tabs) ? tabs : target};
    while (inside() && !pending.empty()) {
        TvzCustomDockingControl* control = pending.back();
        pending.pop_back();
        if (control != target) ask(control);
        for (int i = 0; i < control->ChildCount(); ++i)
            pending.push_back(control->Children(i));
    }
}

void TvzWorkspaceControl::WndProc(ui::TMessage& message) {
    switch (message.Msg) {
    case ui::CM_FOCUSCHANGED:
        // The notice about itself is answered here and kept from the base class; focus changes of
        // other controls still go through.
        if (reinterpret_cast<ui::TWinControl*>(message.LParam) == this) {
            message.Result = 1;
            return;
        }
        break;
    case ui::WM_CONTEXTMENU:
        if (!Parent()) break;
        message.Result = Parent()->Perform(ui::WM_CONTEXTMENU, message.WParam, message.LParam);
        return;
    default:
        break;
    }
    TvzCustomDockingControl::WndProc(message);
}

void TvzWorkspaceControl::Paint() {
    if (!Parent()) return;
    Canvas()->Brush()->SetColor(Parent()->Color());
    Canvas()->FillRect(ClientRect());
}

} // namespace docking
