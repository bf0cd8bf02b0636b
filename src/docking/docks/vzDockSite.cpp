/*
 * Gives one docking tree a window to live in, while the manager holds the root and finds it by the
 * id the site got on registering. A refresh or resize runs through Realign, which sets the minimum
 * size and hands the client area to LayTreeIn. The tree's rectangles are in screen coordinates, so
 * the site also listens to its form and asks for a refresh once its own origin has shifted. That
 * listener and the OLE drop registration are tied to the window handle: CreateWnd sets them up and
 * DestroyWnd drops them.
 */
#include "docking/docks/vzDockSite.h"

#include "docking/docks/vzDockControl.h"
#include "docking/docks/vzDockManager.h"
#include "docking/docks/vzDockOleDrop.h"
#include "docking/docks/vzDockTabs.h"
#include "docking/stream/vzDockTexts.h"
#include "platform/ui/canvas/Canvas.h"

#include <algorithm>

namespace docking {

TvzCustomDockingSite::TvzCustomDockingSite(ui::TComponent* owner)
    : ui::TCustomControl(owner), key_(NewGuid()) {}

TvzCustomDockingSite::~TvzCustomDockingSite() {
    Destroying();
    SetDockingManager(nullptr);
}

// Root() looks the tree up through manager_ and siteId_, so the root has to be detached before the
// site is unregistered and either field changes. A manager that is itself being destroyed gets no
// detach.
void TvzCustomDockingSite::SetDockingManager(TvzCustomDockingManager* manager) {
    if (manager == manager_) return;
    if (manager_) {
        if (TvzCustomDockingControl* root = Root(); root && !manager_->IsDestroying()) root->Detach(true);
        manager_->UnregisterSite(this);
        siteId_ = -1;
    }
    manager_ = manager;
    if (manager_) siteId_ = manager_->RegisterSite(this);
    UpdateOleDrop();
}

// Controls of one tree are siblings here, so nesting cannot be read from the parent chain; several
// may contain the point and the z-order decides between them.
TvzCustomDockingControl* TvzCustomDockingSite::ControlAtPoint(ui::TPoint screen) const {
    TvzCustomDockingControl* best = nullptr;
    for (int i = 0; i < ControlCount(); ++i) {
        auto* control = dynamic_cast<TvzCustomDockingControl*>(Controls(i));
        if (!control || !control->Showing()) continue;
        const ui::TPoint at = control->ClientToScreen({0, 0});
        if (!ui::Bounds(at.X, at.Y, control->Width(), control->Height()).Contains(screen)) continue;
        // The innermost control is the one in front: a panel stands over the container it lies in,
        // and a container over the one that holds it.
        if (!best || ZOrderCompare(control, best) > 0) best = control;
    }
    return best;
}

TGuid TvzCustomDockingSite::OleDragHover(ui::TPoint screen, bool activate) {
    auto* tabs = dynamic_cast<TvzInsideContainer*>(ControlAtPoint(screen));
    return tabs ? tabs->OleDragHover(screen, activate) : TGuid{};
}

// The acceptor exists only while registered, so repeated calls change nothing. A failed
// registration drops it again, which lets a later call retry.
void TvzCustomDockingSite::UpdateOleDrop() {
    const bool wanted = manager_ && manager_->OleDropEnabled() && HandleAllocated() && !IsDestroying();
    if (wanted == (oleDrop_ != nullptr)) return;
    if (!wanted) {
        if (HandleAllocated()) ui::RevokeDragDrop(*this);
        oleDrop_.reset();
        return;
    }
    oleDrop_ = std::make_unique<TvzOleDropAcceptor>(this);
    if (!ui::RegisterDragDrop(*this, oleDrop_.get())) oleDrop_.reset();
}

void TvzCustomDockingSite::CreateWnd() {
    ui::TCustomControl::CreateWnd();
    UpdateOleDrop();
    FollowForm();
}

// An acceptor kept past this point would make UpdateOleDrop in the next CreateWnd think the new
// window was already registered.
void TvzCustomDockingSite::DestroyWnd() {
    // The registration goes with the window.
    oleDrop_.reset();
    formFilter_.Detach();
    ui::TCustomControl::DestroyWnd();
}

// Detaches first, so a call after the parent form changed stops following the old one. A site that
// is itself the form is not attached to itself.
void TvzCustomDockingSite::FollowForm() {
    formFilter_.Detach();
    ui::TCustomForm* form = ui::GetParentForm(this);
    if (IsHoldingSite() || !form || static_cast<ui::TWinControl*>(form) == this) return;
    formFilter_.OnMove = [this](TvzWindowEventFilter*) { FormMoved(); };
    formFilter_.OnSize = formFilter_.OnMove;
    formFilter_.Attach(form->Handle());
}

// An unchanged origin means the stored rectangles still fit. If it goes from (100, 50) to (300,
// 50), each of them is 200 pixels off until the refresh.
void TvzCustomDockingSite::FormMoved() {
    if (!manager_ || !Root() || ClientOrigin() == laidOutOrigin_) return;
    manager_->RefreshSite(siteId_, false);
}

TvzCustomDockingControl* TvzCustomDockingSite::Root() const {
    return manager_ ? manager_->Root(siteId_) : nullptr;
}

void TvzCustomDockingSite::SetRoot(TvzCustomDockingControl* control) {
    if (!manager_) return;
    TvzCustomDockingControl* old = Root();
    // This check may throw, so it comes before the update begins and before anything has changed.
    if (old == control) return;
    // Another root takes the place only when the current one may leave; letting it go always can.
    if (old && control) CheckCanUndock(old);
    manager_->BeginUpdate(siteId_);
    manager_->SetRoot(siteId_, control); // first, so that the old root's detach finds it gone
    if (old) {
        old->Detach(true);
        DoUndock(old);
    }
    if (control) {
        // The new root leaves its former container before it gets this site as parent and takes
        // the site's id.
        if (control->Container()) control->SetContainer(nullptr);
        control->SetParent(this);
        control->SetSiteId(siteId_);
        control->SetScreenRect(ui::Bounds(ClientOrigin().X, ClientOrigin().Y, ClientWidth(), ClientHeight()));
        if (control->Visible()) control->ShowInContainer();
        DoDock(control);
    }
    manager_->EndUpdate();
}

void TvzCustomDockingSite::DoDock(TvzCustomDockingControl* control) {
    if (OnDock && control) GuardEvent([&] { OnDock(this, control); });
}

void TvzCustomDockingSite::DoUndock(TvzCustomDockingControl* control) {
    if (OnUndock && control) GuardEvent([&] { OnUndock(this, control); });
}

namespace {

// A query handler that raises answers no.
bool AskGuarded(const std::function<void(bool&)>& ask) {
    // `raised` is cleared only once the handler has returned, so one that sets `allow` to true and
    // then raises still gives false.
    bool allow = true;
    bool raised = true;
    GuardEvent([&] {
        ask(allow);
        raised = false;
    });
    return allow && !raised;
}

} // namespace

bool TvzCustomDockingSite::CanDock(TvzCustomDockingControl* control) {
    if (!allowDocking_) return false;
    return !OnCanDock || AskGuarded([&](bool& allow) { OnCanDock(this, control, allow); });
}

// With docking switched off nothing may leave either, and the handler is not asked. The root
// switch blocks only the control that is root at this moment.
bool TvzCustomDockingSite::CanUndock(TvzCustomDockingControl* control) {
    if (!allowDocking_ || (!allowUndockingRoot_ && control && control == Root())) return false;
    return !OnCanUndock || AskGuarded([&](bool& allow) { OnCanUndock(this, control, allow); });
}

void TvzCustomDockingSite::CheckCanDock(TvzCustomDockingControl* control) {
    if (!CanDock(control)) throw EvzDocking(texts::sDockingNotAllowed);
}

void TvzCustomDockingSite::CheckCanUndock(TvzCustomDockingControl* control) {
    if (!CanUndock(control)) throw EvzDocking(texts::sDockingNotAllowed);
}

void TvzCustomDockingSite::ShowControl(TvzCustomDockingControl* control, bool show, bool activate) {
    if (!show) return;
    control->Show();
    // The control may still be hidden after Show, and then it gets no focus.
    if (activate && control->DockState() != dsHidden) control->SetFocus();
}

void TvzCustomDockingSite::Refresh() {
    Realign();
    Invalidate();
}

// The minimum applies to the client area, so the frame is added to it. With a minimum width of 200
// and a frame of 8, a request for 150 gives 208.
void TvzCustomDockingSite::SetBounds(int left, int top, int width, int height) {
    const int frameWidth = Width() - ClientWidth();
    const int frameHeight = Height() - ClientHeight();
    ui::TCustomControl::SetBounds(left, top, std::max(width, minimumSize_.X + frameWidth),
                                  std::max(height, minimumSize_.Y + frameHeight));
}

void TvzCustomDockingSite::Realign() {
    TvzCustomDockingControl* root = Root();
    // Recomputed at each layout and used by the next SetBounds; it does not enlarge the site by
    // itself. Without a root or automatic constraints it is zero.
    minimumSize_ =
        root && autoConstraints_ ? ui::TPoint{root->MinimumWidth(), root->MinimumHeight()} : ui::TPoint{};
    if (root) LayTreeIn(root, DockClientRect());
}

void TvzCustomDockingSite::LayTreeIn(TvzCustomDockingControl* control, const ui::TRect& rect) {
    const ui::TPoint origin = ClientOrigin();
    // FormMoved compares against this origin to tell whether the rectangles set below are out of
    // date.
    laidOutOrigin_ = origin;
    control->SetScreenRect(
        ui::Bounds(origin.X + rect.Left, origin.Y + rect.Top, rect.Width(), rect.Height()));
    control->UpdateBounds();
}

void TvzCustomDockingSite::Resize() {
    ui::TCustomControl::Resize();
    Realign();
}

void TvzCustomDockingSite::Paint() {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
}

// Throws where the base would return false, so CheckCanDock on this site raises this text and not
// its own.
bool TvzNullDockingSite::CanDock(TvzCustomDockingControl*) {
    throw EvzDocking(texts::sInvisibleDockTarget);
}

} // namespace docking
