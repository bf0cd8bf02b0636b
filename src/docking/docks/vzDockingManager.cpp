/*
 * Binds a docking manager to its form: it supplies the containers and floating sites the docking
 * tree asks for, picks the drag style, and carries the form's own placement to and from a stored
 * layout. Construction refuses a wrong owner before registering the manager in the global list.
 * Placement travels with a mask that says which parts count, and the active control is restored in
 * a separate call from bounds and state.
 */
#include "docking/docks/vzDockingManager.h"

#include "docking/docks/vzDockDestroyNotifier.h"
#include "docking/docks/vzDockManagerList.h"
#include "docking/docks/vzDockSplit.h"
#include "docking/docks/vzDockTabs.h"
#include "docking/stream/vzDockTexts.h"
#include "platform/ui/desktop/WindowPlacement.h"
#include "platform/ui/windows/Forms.h"

namespace docking {

// Each option's enum value is its bit number: position and active control together give 1 + 8 = 9.
// These bits are what the stored mask means, so reordering the enum would change how existing
// layouts are read.
uint8_t StoreMask(TvzDockingStoreOptions options) {
    uint8_t mask = 0;
    for (int bit = 0; bit < 4; ++bit)
        if (options.Contains(static_cast<TvzDockingStoreOption>(bit))) mask |= static_cast<uint8_t>(1 << bit);
    return mask;
}

TvzDockingManager::TvzDockingManager(ui::TComponent* owner) : TvzCustomDockingManager(owner) {
    auto* form = dynamic_cast<ui::TCustomForm*>(owner);
    if (!form) throw EvzDocking(texts::sManagerFormOwner);
    // The manager may already be among the owner's components, so it skips itself. Both checks
    // throw before the list and the notifier are touched; a constructor that throws never runs its
    // own destructor, so nothing would undo the registration.
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (form->Components(i) != this && dynamic_cast<TvzDockingManager*>(form->Components(i)))
            throw EvzDocking(texts::sSingleManager);
    TvzDockingManagerList::Instance().Add(this);
    notifier_ = new TvzDestroyNotifier(this);
}

TvzDockingManager::~TvzDockingManager() {
    // The notifier is told first, while the manager still exists; the pointer is null if the
    // notifier went earlier.
    if (notifier_) notifier_->LetGo();
    TvzDockingManagerList::Instance().Remove(this);
}

void TvzDockingManager::SetDockingStyleClassName(const std::string& name) {
    const drag::TvzDockingStyleList::TClass* found = drag::DockingStyles().Find(name);
    dockingStyle_ = found ? std::shared_ptr<drag::TvzDockingStyle>(found->create()) : nullptr;
    dockingStyleName_ = found ? name : std::string();
    // The style must be stored before this call, because DockingStyle() picks the style that makes
    // the mover. An unknown name has cleared it by now, so the fallback's mover is installed.
    SetMover(typeid(TvzCustomDockingControl), DockingStyle().CreateMover(this));
}

const drag::TvzDockingStyle& TvzDockingManager::DockingStyle() const {
    if (dockingStyle_) return *dockingStyle_;
    return fallbackStyle_;
}

drag::TvzDockingStyle& TvzDockingManager::DockingStyle() {
    if (dockingStyle_) return *dockingStyle_;
    return fallbackStyle_;
}

ui::TCustomForm* TvzDockingManager::Form() const {
    return dynamic_cast<ui::TCustomForm*>(Owner());
}

TvzCustomDockingControl* TvzDockingManager::CreateContainer(int typeId) {
    switch (typeId) {
    case 1:
        return new TvzVerticalContainer(nullptr);
    case 2:
        return new TvzHorizontalContainer(nullptr);
    case 3: {
        auto* tabs = new TvzInsideContainer(nullptr);
        // The orientation is copied at creation; changing the manager's setting later leaves
        // existing tab containers as they are.
        tabs->SetOrientation(tabOrientation_);
        return tabs;
    }
    default:
        return nullptr;
    }
}

void TvzDockingManager::SetFloatingFormOnTop(bool onTop) {
    floatingFormOnTop_ = onTop;
    UpdateFloatingForms();
}

void TvzDockingManager::SetFloatingFormType(TvzFloatingFormType type) {
    floatingFormType_ = type;
    UpdateFloatingForms();
}

void TvzDockingManager::SetFloatingFormConstraints(const TvzSizeConstraints& constraints) {
    floatingFormConstraints_ = constraints;
    UpdateFloatingForms();
}

// Sites that are not floating are passed over, so the three setters above can call this at any
// time.
void TvzDockingManager::UpdateFloatingForms() {
    for (TvzCustomDockingSite* site : Sites())
        if (auto* floating = dynamic_cast<TvzFloatingSite*>(site)) floating->Form()->UpdateFromTree();
}

TvzCustomDockingSite* TvzDockingManager::CreateFloatingSite(const ui::TRect& rect, bool) {
    auto* form = new TvzFloatingForm(Owner(), this);
    // The floating form stays above the window of the form that holds the docking site.
    if (Form()) form->SetOwnerForm(ui::GetParentForm(Form()));
    form->UpdateFromTree();
    form->SetBoundsRect(rect);
    // The handler runs after owner form, settings and bounds are in place, so what it changes on
    // the form is not overwritten here.
    if (OnFloatingFormCreate) GuardEvent([&] { OnFloatingFormCreate(this, form); });
    return form->Site();
}

layout::TvzFormPlacementData TvzDockingManager::CollectFormPlacement() {
    layout::TvzFormPlacementData data;
    ui::TCustomForm* form = Form();
    if (!form) return data;
    // The mask records which options were on; bounds, state and limits are filled in regardless,
    // and the mask decides on reading which of them apply.
    data.mask = StoreMask(storeOptions_);
    data.bounds = NormalBounds(*form);
    data.windowState = static_cast<uint8_t>(form->WindowState());
    const ui::TMinMaxInfo& limits = form->SizeConstraints();
    data.maxHeight = limits.MaxTrackSize.Y;
    data.maxWidth = limits.MaxTrackSize.X;
    data.minHeight = limits.MinTrackSize.Y;
    data.minWidth = limits.MinTrackSize.X;
    if (storeOptions_.Contains(dsoActiveDockingControl) && ActiveControl())
        data.activeControl = ActiveControl()->Key();
    return data;
}

void TvzDockingManager::ApplyFormPlacement(const layout::TvzFormPlacementData& data) {
    ui::TCustomForm* form = Form();
    // Current options matter only in being empty or not; which parts are restored follows the
    // stored mask.
    if (!form || storeOptions_.Empty()) return;
    ui::TRect bounds = data.bounds;
    if (ui::Screen) {
        bool onMonitor = false;
        // Touching one monitor is enough to keep the bounds. With a single monitor 1920 px wide, a
        // form stored at 3000 to 3400 overlaps nothing and is moved into the work area.
        for (int i = 0; i < ui::Screen->MonitorCount(); ++i)
            onMonitor |= !ui::IntersectRect(ui::Screen->Monitors(i).BoundsRect, bounds).IsEmpty();
        if (!onMonitor) bounds = ClampToWorkArea(bounds, ui::Screen->WorkAreaRect());
    }
    // The limits go first so the bounds are set under the stored constraints, not the old ones,
    // and the window state comes last, once the bounds are in place. A state value above
    // wsMaximized is ignored, since casting it would give no valid state.
    if (data.mask & 4) form->SetSizeConstraints(data.minWidth, data.minHeight, data.maxWidth, data.maxHeight);
    if (data.mask & 1) form->SetBoundsRect(bounds);
    if (data.mask & 2 && data.windowState <= ui::wsMaximized)
        form->SetWindowState(static_cast<ui::TWindowState>(data.windowState));
}

void TvzDockingManager::ActivateStoredControl(const layout::TvzFormPlacementData& data) {
    if (!Form() || storeOptions_.Empty() || !(data.mask & 8) || data.activeControl == kNullGuid) return;
    // The stored key may name a panel that no longer exists; the active control then stays
    // unchanged.
    TvzCustomDockingControl* control = Items().Find(data.activeControl);
    if (!control) return;
    SetActiveControl(control);
    // A hidden panel still becomes the active control but is not focused.
    if (control->DockState() != dsHidden && control->CanFocus()) control->SetFocus();
}

} // namespace docking
