/*
 * Hosts dock trees in two places: directly on a form, with a strip for auto-hidden panels at each
 * edge, and in floating forms. On the form's site, a change to a hide zone goes through
 * ZonesChanged, which has the manager refresh the site so that strips, tree and workspace share
 * the client area anew. A floating form and its site depend on each other: the site tells the form
 * when its tree changes, and releases it once the root is gone. Both sites write their own part of
 * a stored layout and read it back.
 */
#include "docking/docks/vzDockingSite.h"

#include "docking/docks/vzDockContainer.h"
#include "docking/docks/vzDockingManager.h"
#include "docking/docks/vzDockManager.h"
#include "docking/stream/vzDockTexts.h"
#include "docking/stream/vzDockUtils.h"
#include "platform/ui/canvas/ImageList.h"
#include "platform/ui/canvas/Metrics.h"
#include "platform/ui/controls/Menus.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace docking {

// Only the top-left corner decides whether the rectangle moves, and then both axes are reset. On
// an area {0, 0, 1920, 1040}, {2000, 100, 2400, 500} becomes {0, 0, 400, 400}, while {1800, 900,
// 2200, 1300} stays in place and is cut to {1800, 900, 1920, 1040}.
ui::TRect ClampToWorkArea(const ui::TRect& bounds, const ui::TRect& area) {
    ui::TRect r = bounds;
    if (r.Left < area.Left || r.Top < area.Top || r.Left >= area.Right || r.Top >= area.Bottom) {
        r = ui::Bounds(area.Left, area.Top, r.Width(), r.Height());
    }
    r.Right = std::min(r.Right, area.Right);
    r.Bottom = std::min(r.Bottom, area.Bottom);
    return r;
}

ui::TRect KeepReachable(const ui::TRect& bounds, const ui::TRect& area, int captionHeight) {
    constexpr int kVisible = 30;
    const int width = std::min(bounds.Width(), area.Width());
    const int height = std::min(bounds.Height(), area.Height());
    // On an area from 0 to 1920, a form 400 wide may go left to -370, which leaves its right edge
    // at 30, and right to 1890.
    const int left = std::min(std::max(bounds.Left, area.Left - width + kVisible), area.Right - kVisible);
    int top = bounds.Top;
    // The caption alone limits the vertical position, so the form's body may hang below the area.
    // Without a caption height the top stays as given.
    if (captionHeight > 0) top = std::min(std::max(top, area.Top), area.Bottom - captionHeight);
    return ui::Bounds(left, top, width, height);
}

// ---- TvzDockingSite ----

TvzDockingSite::TvzDockingSite(ui::TComponent* owner) : TvzCustomDockingSite(owner) {
    if (!owner) throw EvzDocking(texts::sSiteOwnerNil);
    auto* form = dynamic_cast<ui::TCustomForm*>(owner);
    if (!form) throw EvzDocking(texts::sSiteOnFormOnly);
    // The site may already be among the form's components by now, so it must not count itself as
    // the second one.
    for (int i = 0; i < form->ComponentCount(); ++i) {
        if (form->Components(i) != this && dynamic_cast<TvzDockingSite*>(form->Components(i)))
            throw EvzDocking(texts::sSingleSite);
    }
    SetParent(form);
    SetKey(StringToGuid(kDefaultSiteKey));
    workspace_ = new TvzWorkspaceControl(nullptr); // never registered: its parent frees it
    workspace_->SetParent(this);
    workspace_->SetCaption(form->Caption());
    // A zone's index is its edge value. AddToHideZone, HideZone, Ring and the stored layout all
    // rely on that order.
    for (int edge = 0; edge < hidezone::kZoneCount; ++edge)
        zones_[static_cast<std::size_t>(edge)] =
            std::make_unique<TvzDockingHideZone>(this, static_cast<hidezone::TvzZoneEdge>(edge));
}

TvzDockingSite::~TvzDockingSite() {
    // Marks the site first, so that a call to ZonesChanged while the zones empty returns at once
    // instead of refreshing a site half torn down. The zones are cleared while the manager is
    // still attached.
    Destroying();
    for (auto& zone : zones_)
        zone->Clear();
    SetDockingManager(nullptr);
}

void TvzDockingSite::AssociateManager(TvzCustomDockingManager* manager) {
    // The check comes before the change, so a refused manager leaves the site as it was. Floating
    // sites do not count, and null detaches the site.
    if (manager) {
        for (TvzCustomDockingSite* site : manager->Sites())
            if (site != this && dynamic_cast<TvzDockingSite*>(site))
                throw EvzDocking(texts::sSingleSitePerManager);
    }
    SetDockingManager(manager);
    PlaceWorkspace();
}

void TvzDockingSite::SetRoot(TvzCustomDockingControl* control) {
    TvzCustomDockingSite::SetRoot(control);
    PlaceWorkspace();
}

void TvzDockingSite::Refresh() {
    const hidezone::TvzMotionSettings motion = HideMotion();
    for (auto& zone : zones_) {
        zone->Motion().SetSettings(motion);
        zone->LayoutTabs();
    }
    TvzCustomDockingSite::Refresh();
    PlaceWorkspace();
}

void TvzDockingSite::PlaceWorkspace() {
    if (!workspace_) return;
    const bool empty = Root() == nullptr;
    // The qualified call bypasses any SetVisible override of the docking classes: this only
    // toggles the window and is no docking operation. The bounds can wait while it is hidden, as
    // they are set whenever it shows.
    workspace_->ui::TControl::SetVisible(empty);
    if (empty) workspace_->SetBoundsRect(DockClientRect());
}

void TvzDockingSite::CollectData(layout::TvzSiteData& data) {
    data.hideZones.clear();
    // An empty zone gets an entry too, since ApplyData matches entries to edges by position alone.
    for (const auto& zone : zones_) {
        layout::TvzHideZoneData& zoneData = data.hideZones.emplace_back();
        for (TvzCustomDockingControl* control : zone->Controls())
            zoneData.controls.push_back(DockingManager()->CollectControl(control));
        zoneData.states = zone->TabStates();
        zoneData.tabs = static_cast<int32_t>(zoneData.states.size());
    }
}

// Needs an attached manager as soon as the data holds a zone with controls. Entries beyond the
// site's zones are ignored, and zones without an entry stay as they are.
void TvzDockingSite::ApplyData(const layout::TvzSiteData& data) {
    TvzCustomDockingManager* manager = DockingManager();
    // Zones come only with streams of version 6 and later, which pass every field gate.
    const layout::TvzFieldGates gates = layout::GatesOf(kLayoutVersion);
    for (std::size_t edge = 0; edge < zones_.size() && edge < data.hideZones.size(); ++edge) {
        const layout::TvzHideZoneData& zoneData = data.hideZones[edge];
        for (const layout::TvzControlData& controlData : zoneData.controls) {
            TvzCustomDockingControl* control = manager->ApplyControl(controlData, gates, true);
            // A control that could not be restored, or that is already hidden, is passed over; the
            // rest of the zone still loads.
            if (!control || control->AutoHidden()) continue;
            control->SetParent(manager->HoldingSite());
            control->EnterHideZone(this, static_cast<int>(edge));
        }
        // The states go in last, once the zone's controls have been entered.
        zones_[edge]->SetTabStates(std::vector<int>(zoneData.states.begin(), zoneData.states.end()));
    }
}

void TvzDockingSite::ClearHideZones() {
    for (auto& zone : zones_)
        zone->Clear();
}

void TvzDockingSite::SetAllowAutoHide(TvzOrientations edges) {
    allowAutoHide_ = edges;
    if (DockingManager()) DockingManager()->RefreshSite(SiteId(), true);
}

// Three tests in turn: the manager's leave, the kind of control, then the edge. A container is
// judged by its kind alone and so skips the tab and client tests, even when it sits in another
// container.
bool TvzDockingSite::CanAutoHide(TvzCustomDockingControl* control) {
    const TvzCustomDockingManager* manager = DockingManager();
    if (!manager || !manager->AutoHideEnabled() || control == workspace_) return false;
    const TvzCustomDockingContainer* container = control->Container();
    if (control->IsContainer()) {
        const TvzContainerType kind = control->TypeId() == 1   ? cntVertical
                                      : control->TypeId() == 2 ? cntHorizontal
                                                               : cntInside;
        if (!manager->AutoHideContainers().Contains(kind)) return false;
    } else if (container && container->TypeId() == 3) {
        if (manager->AutoHideTabs() == ahtNone) return false;
    } else if (container && control->Alignment() == alnClient) {
        return false;
    }
    // The range test must come before the cast: a result that is no edge refuses the control
    // rather than being looked up in the set.
    const int edge = control->GetAutoHideOrientation(control);
    return edge >= uistyle::orLeft && edge <= uistyle::orBottom &&
           allowAutoHide_.Contains(static_cast<uistyle::TvzOrientation>(edge));
}

// Neither the control nor the allowed edges matter here, so a panel stays pinnable after its edge
// has been taken out of the set.
bool TvzDockingSite::CanPin(TvzCustomDockingControl*) {
    return DockingManager() && DockingManager()->AutoHideEnabled();
}

void TvzDockingSite::AddToHideZone(TvzCustomDockingControl* control, int orientation) {
    // The orientation becomes an array index below, so anything but the four edges raises before a
    // zone is touched.
    if (orientation < hidezone::zeLeft || orientation > hidezone::zeBottom)
        throw rtl::EAssertionFailed("No hide zone on that side");
    zones_[static_cast<std::size_t>(orientation)]->Add(control);
    ZonesChanged();
}

void TvzDockingSite::RemoveFromHideZone(TvzCustomDockingControl* control) {
    if (TvzDockingHideZone* zone = ZoneOf(control)) {
        zone->Remove(control);
        ZonesChanged();
    }
}

// The zone lists the group, not its members, so the lookup goes by the group. One that is in no
// zone is ignored.
void TvzDockingSite::AddToHiddenGroup(TvzCustomDockingControl* group, TvzCustomDockingControl*) {
    if (TvzDockingHideZone* zone = ZoneOf(group)) {
        zone->GroupChanged();
        ZonesChanged();
    }
}

void TvzDockingSite::RemoveFromHiddenGroup(TvzCustomDockingControl* group, TvzCustomDockingControl* control) {
    if (TvzDockingHideZone* zone = ZoneOf(group)) {
        zone->RemoveFromGroup(control);
        ZonesChanged();
    }
}

void TvzDockingSite::ShowControl(TvzCustomDockingControl* control, bool show, bool activate) {
    // Zones hold the root of what was hidden, so a panel inside a hidden group is found through
    // AutoHideRoot. A control that is not hidden, or whose root is in no zone, takes the base
    // class's way.
    TvzDockingHideZone* zone = control->AutoHidden() ? ZoneOf(control->AutoHideRoot()) : nullptr;
    if (!zone) {
        TvzCustomDockingSite::ShowControl(control, show, activate);
        return;
    }
    zone->SlideControl(control, show, false);
    // Focus comes after the slide has been started, and only on showing; sliding back in leaves it
    // alone.
    if (show && activate) control->SetFocus();
}

// Compares only the zones' direct entries: a member of a hidden group gives null, so callers pass
// the group or root.
TvzDockingHideZone* TvzDockingSite::ZoneOf(const TvzCustomDockingControl* control) const {
    for (const auto& zone : zones_) {
        const auto& controls = zone->Controls();
        if (std::find(controls.begin(), controls.end(), control) != controls.end()) return zone.get();
    }
    return nullptr;
}

hidezone::TvzZoneRing TvzDockingSite::Ring() const {
    hidezone::TvzZoneRing ring;
    // The constructor fills the zones one by one, so a slot still null counts as empty if the
    // client area is asked for meanwhile.
    for (std::size_t edge = 0; edge < zones_.size(); ++edge)
        ring.nonEmpty[edge] = zones_[edge] && !zones_[edge]->Empty();
    if (TvzCustomDockingManager* manager = DockingManager())
        ring.thickness = manager->Style()->GetHideZoneSize(HiddenTabImages(*manager));
    return ring;
}

// The order is interval, show speed, hide speed. Without a manager the settings keep their
// defaults.
hidezone::TvzMotionSettings TvzDockingSite::HideMotion() const {
    TvzCustomDockingManager* manager = DockingManager();
    if (!manager) return {};
    return {manager->AutoHideInterval(), manager->AutoShowSpeed(), manager->AutoHideSpeed()};
}

// Passing null hides the panel of every zone that has one out.
void TvzDockingSite::HideOtherZones(const TvzDockingHideZone* except) {
    for (auto& zone : zones_)
        if (zone.get() != except && zone->Motion().Shown() >= 0) zone->Motion().HideAtOnce();
}

ui::TRect TvzDockingSite::DockClientRect() const {
    return Ring().Content(ClientRect());
}

void TvzDockingSite::ZonesChanged() {
    if (IsDestroying()) return;
    // Inside an update (a close, a move) the tree is laid out as the update ends: containers place
    // their children only then, and a strip that came or went must move them too.
    if (TvzCustomDockingManager* manager = DockingManager())
        manager->RefreshSite(SiteId(), false);
    else
        Refresh();
}

void TvzDockingSite::Paint() {
    TvzCustomDockingSite::Paint();
    for (auto& zone : zones_)
        zone->Paint(*Canvas());
}

// The workspace and the zones' hosts are placed from the site's size, so both have to follow it.
void TvzDockingSite::Resize() {
    TvzCustomDockingSite::Resize();
    PlaceWorkspace();
    for (auto& zone : zones_)
        zone->PlaceHost();
}

void TvzDockingSite::MouseMove(ui::TShiftState shift, int x, int y) {
    TvzCustomDockingManager* manager = DockingManager();
    // Under any other start action, hovering does not reach the zones from here. When it does, all
    // four get the point, not only the one beneath it.
    if (manager && manager->AutoHideStartAction() == ahsHover) {
        for (auto& zone : zones_)
            zone->MouseMove({x, y});
    }
    TvzCustomDockingSite::MouseMove(shift, x, y);
}

TGuid TvzDockingSite::OleDragHover(ui::TPoint screen, bool activate) {
    // The drag reports screen coordinates, while the zones work in the site's own, as in
    // MouseMove.
    const ui::TPoint point = ScreenToClient(screen);
    for (auto& zone : zones_)
        zone->MouseMove(point);
    return TvzCustomDockingSite::OleDragHover(screen, activate);
}

void TvzDockingSite::MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
    if (button == ui::mbLeft) {
        for (auto& zone : zones_) {
            // One press goes to one zone at most. The base class gets it in any case, whichever
            // button it was.
            if (!zone->Empty() && zone->StripRect().Contains({x, y})) {
                zone->MouseDown({x, y});
                break;
            }
        }
    }
    TvzCustomDockingSite::MouseDown(button, shift, x, y);
}

// ---- TvzFloatingSite ----

TvzFloatingSite::TvzFloatingSite(TvzFloatingForm* owner) : TvzCustomDockingSite(owner) {
    if (!owner) throw EvzDocking(texts::sFloatingFormOwnerRequired);
    SetParent(owner);
    SetAlign(ui::alClient);
}

TvzFloatingForm* TvzFloatingSite::Form() const {
    // The cast holds because the constructor accepts only a floating form as owner.
    return static_cast<TvzFloatingForm*>(Owner());
}

void TvzFloatingSite::SetRoot(TvzCustomDockingControl* control) {
    TvzCustomDockingSite::SetRoot(control);
    if (control) {
        Form()->UpdateFromTree();
        return;
    }
    TvzCustomDockingManager* manager = DockingManager();
    // Detaching comes before the release: a further null root then finds no manager and does not
    // release the form twice. While the manager is being destroyed, the form is left alone.
    // Release defers the freeing, so code of the form still on the call stack can finish.
    if (manager && !manager->IsDestroying()) {
        SetDockingManager(nullptr);
        Form()->Release();
    }
}

void TvzFloatingSite::Refresh() {
    TvzCustomDockingSite::Refresh();
    Form()->UpdateFromTree();
}

ui::TCustomForm* TvzFloatingSite::MaximizableForm() const {
    TvzFloatingForm* form = Form();
    // UpdateFromTree sets this border style from the manager's form type, so that setting decides
    // whether the form can maximise.
    return form && form->FormBorderStyle() == ui::bsSizeable ? form : nullptr;
}

void TvzFloatingSite::CollectData(layout::TvzSiteData& data) {
    data.formBounds = NormalBounds(*Form());
    data.formState = static_cast<uint8_t>(Form()->WindowState());
}

void TvzFloatingSite::ApplyData(const layout::TvzSiteData& data) {
    ui::TRect bounds = data.formBounds;
    // A layout may have been stored with other displays attached, so the bounds are fitted to one
    // present now. They are set before the window state, which then applies to a form already in
    // place.
    if (ui::Screen) bounds = ClampToWorkArea(bounds, ui::Screen->MonitorFromRect(bounds).WorkareaRect);
    Form()->SetBoundsRect(bounds);
    Form()->SetWindowState(StoredWindowState(data.formState));
    // None of the stored controls came back, so the form would stay open with nothing in it.
    if (!Root()) {
        SetDockingManager(nullptr);
        Form()->Release();
    }
}

// ---- TvzFloatingForm ----

TvzFloatingForm::TvzFloatingForm(ui::TComponent* owner, TvzCustomDockingManager* manager) : ui::TForm(owner) {
    SetFormBorderStyle(ui::bsSizeToolWin);
    // A press on the caption starts a docking drag and a double click docks the tree again: the tree's
    // root shows the caption, as the window system's caption can do neither.
    SetDrawsOwnFrame(true);
    site_ = new TvzFloatingSite(this);
    site_->SetDockingManager(manager);
}

void TvzFloatingForm::SetBounds(int left, int top, int width, int height) {
    ui::TRect bounds = ui::Bounds(left, top, width, height);
    // Applies to moves from code and by the user alike, and also shrinks a form larger than the
    // work area.
    if (ui::Screen)
        bounds = KeepReachable(bounds, ui::Screen->MonitorFromPoint({left, top}).WorkareaRect,
                               ui::GetSystemMetrics(ui::SM_CYSMCAPTION));
    ui::TForm::SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
}

// Called on each refresh and root change, so each setting below is compared first and written only
// when it differs. With a manager that is no TvzDockingManager, only the caption follows the tree.
void TvzFloatingForm::UpdateFromTree() {
    if (IsDestroying() || !site_) return;
    const TvzCustomDockingControl* root = site_->Root();
    SetCaption(root ? ui::StripHotkey(root->Caption()) : std::string());
    const auto* manager = dynamic_cast<const TvzDockingManager*>(site_->DockingManager());
    if (!manager) return;
    const ui::TBorderStyle border =
        manager->FloatingFormType() == fftNormal ? ui::bsSizeable : ui::bsSizeToolWin;
    if (FormBorderStyle() != border) {
        SetFormBorderStyle(border);
        if (TvzCustomDockingControl* top = site_->Root()) top->UpdateActionStates(); // maximise or not
    }
    const ui::TFormStyle style = manager->FloatingFormOnTop() ? ui::fsStayOnTop : ui::fsNormal;
    if (FormStyle() != style) SetFormStyle(style);
    const TvzSizeConstraints& limits = manager->FloatingFormConstraints();
    if (!(limits == constraints_)) {
        constraints_ = limits;
        SetSizeConstraints(limits.minWidth, limits.minHeight, limits.maxWidth, limits.maxHeight);
    }
    // A root without an image and a missing root both give -1, which clears the form's own icon.
    const int icon = root && root->ShowsImage() ? root->ImageIndex() : -1;
    if (icon == iconIndex_) return;
    iconIndex_ = icon;
    if (icon < 0) {
        SetIcon(nullptr);
        return;
    }
    ui::TIcon picture;
    manager->Images()->GetIcon(icon, &picture);
    SetIcon(&picture);
}

void TvzFloatingForm::UpdateActions() {
    if (!Showing()) return;
    RefreshMenu();
    const std::function<void(ui::TControl*)> update = [&](ui::TControl* control) {
        // An invisible control ends the walk for its whole subtree. The form itself must be exempt
        // from the form test, or the walk would stop at its start.
        if (!control->Visible() || (control != this && dynamic_cast<ui::TCustomForm*>(control))) return;
        control->InitiateAction();
        if (auto* parent = dynamic_cast<ui::TWinControl*>(control))
            for (int i = 0; i < parent->ControlCount(); ++i)
                update(parent->Controls(i));
    };
    update(this);
}

bool TvzFloatingForm::IsShortCut(uint16_t key, ui::TShiftState shift) {
    // The shift state must be Alt alone. Without a root there is no menu to open, and the key goes
    // to the base class.
    if (key == ui::VK_SPACE && shift == ui::TShiftState{ui::ssAlt} && site_ && site_->Root()) {
        site_->Root()->PopupDockMenu(ClientToScreen({0, 0}));
        return true;
    }
    return ui::TForm::IsShortCut(key, shift);
}

void TvzFloatingForm::Activate() {
    ui::TForm::Activate();
    TvzCustomDockingManager* manager = site_ ? site_->DockingManager() : nullptr;
    auto* home = manager ? dynamic_cast<ui::TControl*>(manager->Owner()) : nullptr;
    std::vector<TvzDockingControl*> holders;
    // The walk runs from the inside out, so the panels are gathered first and activated in
    // reverse. With this manager's form in a panel of B, itself in a panel of A, the list is B, A
    // and the activation A, B.
    for (ui::TControl* up = home ? home->Parent() : nullptr; up; up = up->Parent())
        if (auto* panel = dynamic_cast<TvzDockingControl*>(up);
            panel && panel->DockingManager() && panel->DockingManager() != manager)
            holders.push_back(panel);
    for (auto it = holders.rbegin(); it != holders.rend(); ++it)
        (*it)->DockingManager()->SetActiveControl(*it);
}

bool TvzFloatingForm::CloseQuery() {
    // The form's own refusal comes first and leaves the tree unasked; an empty form may close.
    if (!ui::TForm::CloseQuery()) return false;
    TvzCustomDockingControl* root = site_->Root();
    return !root || root->DoCloseQuery(true);
}

void TvzFloatingForm::DoClose(ui::TCloseAction& action) {
    ui::TForm::DoClose(action);
    // A merely hidden form would linger with its tree, so hiding turns into freeing before the
    // manager is told of the close.
    if (action == ui::caHide) action = ui::caFree;
    if (auto* manager = dynamic_cast<TvzDockingManager*>(site_->DockingManager()))
        manager->DoFloatingFormClose(this, action);
    // Minimised, the form keeps its tree.
    if (action == ui::caNone || action == ui::caMinimize) return;
    // A tree that stays (its site keeps it) keeps its form.
    if (TvzCustomDockingControl* root = site_->Root(); root && !root->Hide(false)) {
        action = ui::caNone;
        return;
    }
    action = ui::caFree;
}

} // namespace docking
