/*
 * Keeps the registry of a docking manager's sites, controls, styles and drag helpers, and carries
 * every change of a setting to the sites. Setters store the value and call RefreshAll, which goes
 * through RefreshSite for each site; between BeginUpdate and EndUpdate that only queues the site's
 * id, and the outermost EndUpdate releases queued controls and then refreshes. A lock holds back
 * painting refreshes but not rearranging. Roots are kept per site id, beside the sites. Events go
 * out through GuardEvent, many of them only while the manager is not Quiet().
 */
#include "docking/docks/vzDockManager.h"

#include "docking/docks/vzDockCustForm.h"
#include "docking/docks/vzDockingNative.h"
#include "docking/docks/vzDockMover.h"
#include "docking/stream/vzDockTexts.h"
#include "docking/styles/vzStyleManager.h"
#include "platform/data/Component.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/controls/Mouse.h"
#include "platform/ui/dialogs/InputBox.h"
#include "platform/ui/dragdrop/DragManager.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"

#include <algorithm>

namespace docking {

// ---- TvzOwnedObject ----

TvzOwnedObject::TvzOwnedObject(TvzCustomDockingManager* owner) : owner_(owner) {
    if (!owner) throw rtl::EAssertionFailed("A docking service object needs a manager");
}

// The cast gives null both for a null owner and for one of another class, so one test covers both.
TvzOwnedPersistent::TvzOwnedPersistent(ui::TPersistent* owner)
    : owner_(dynamic_cast<TvzCustomDockingManager*>(owner)) {
    if (!owner_) throw EvzDocking(texts::sManagerOwnerRequired);
}

// ---- TvzDockingControls ----

TvzDockingControls::TvzDockingControls(TvzCustomDockingManager* owner) : TvzOwnedPersistent(owner) {}

// The control's kind picks one of two lists, and a second registration changes nothing.
void TvzDockingControls::Register(TvzCustomDockingControl* control) {
    auto& list = control->IsContainer() ? containers_ : panels_;
    if (std::find(list.begin(), list.end(), control) == list.end()) list.push_back(control);
}

// Both lists are searched without asking the control for its kind, so a control that was not
// registered is simply ignored.
void TvzDockingControls::Unregister(TvzCustomDockingControl* control) {
    std::erase(panels_, control);
    std::erase(containers_, control);
}

// The pointer is compared and not followed, so this can be asked about a control that may already
// be gone.
bool TvzDockingControls::Contains(const TvzCustomDockingControl* control) const {
    return std::find(panels_.begin(), panels_.end(), control) != panels_.end() ||
           std::find(containers_.begin(), containers_.end(), control) != containers_.end();
}

TvzCustomDockingControl* TvzDockingControls::Find(const TGuid& key) const {
    for (const auto* list : {&panels_, &containers_})
        for (TvzCustomDockingControl* control : *list)
            if (control->Key() == key) return control;
    return nullptr;
}

TvzCustomDockingControl* TvzDockingControls::FindOrCreate(int typeId, const TGuid& key) {
    if (TvzCustomDockingControl* found = Find(key)) return found;
    // Type 0 means look only: the caller gets null instead of a new container.
    if (typeId == 0) return nullptr;
    // The base CreateContainer answers null, which ends in the exception below, so a manager that
    // is to create containers must override it.
    TvzCustomDockingControl* container = GetOwner()->CreateContainer(typeId);
    if (!container) throw EvzDocking(texts::sClassContainerNil);
    container->SetDockingManager(GetOwner());
    container->SetKey(key);
    return container;
}

void TvzDockingControls::Clear() {
    // RefreshSite returns at once for an id that is not in sites_, so -1 opens an update without
    // asking for a particular site. Holding the update open keeps the sites from being refreshed
    // after each deletion.
    GetOwner()->BeginUpdate(-1);
    // The loop ends only because a deleted panel takes itself out of panels_, by way of
    // Unregister. Containers stay and are left to FreeControls.
    while (!panels_.empty())
        delete panels_.back();
    GetOwner()->EndUpdate();
}

void TvzDockingControls::AssignTo(rtl::TStringList& list) const {
    // Panels are appended to what the list already holds, and containers are left out.
    rtl::TUpdateBracket bracket(list);
    for (TvzCustomDockingControl* panel : panels_)
        list.AddObject(panel->Caption(), panel);
}

// ---- TvzCustomDockingManager ----

TvzCustomDockingManager::TvzCustomDockingManager(ui::TComponent* owner)
    : ui::TComponent(owner), items_(this), customizer_(&DockingCustomizer()) {
    // The default style must exist before anything measures, since Metric reads style_ without a
    // test. No site is registered yet, so the refresh inside has nothing to do.
    SetStyle(nullptr);
    holdingSite_ = CreateHoldingSite();
    holdingSite_->SetDockingManager(this);
    // This entry for the base class is what Mover() falls back on for a control whose own class
    // has none.
    SetMover(typeid(TvzCustomDockingControl), std::make_unique<TvzMover>(this));
}

// The order matters: drags end before the controls they move, controls go before the holding site,
// and the style is let go last because teardown may still measure with it.
TvzCustomDockingManager::~TvzCustomDockingManager() {
    Destroying();
    // A drag's windows and its panel go next: the drag ends first.
    CancelDrags();
    FreeControls();
    delete holdingSite_;
    holdingSite_ = nullptr;
    // The loop runs over a copy, as a site that lets go of its manager may unregister and so
    // change sites_.
    for (auto& [id, site] : std::map(sites_))
        site->SetDockingManager(nullptr);
    if (style_) {
        style_->RemoveFreeNotification(this);
        style_->UnRegisterChanges(styleLink_.get());
    }
    if (styleManager_) styleManager_->UnRegisterChanges(stylesLink_.get());
}

void TvzCustomDockingManager::FreeControls() {
    for (TvzCustomDockingControl* control : releaseQueue_)
        delete control;
    releaseQueue_.clear();
    // Panels go first, then the containers left over. The count is read anew each round because
    // deleting one container may take others with it.
    items_.Clear();
    while (items_.ContainerCount() > 0)
        delete items_.Containers(items_.ContainerCount() - 1);
}

TvzCustomDockingSite* TvzCustomDockingManager::CreateHoldingSite() {
    // The site has no owning component, so the manager's destructor has to delete it. It gets a
    // parent only when the manager's owner is a windowed control.
    auto* site = new TvzNullDockingSite(nullptr);
    site->SetVisible(false);
    if (auto* form = dynamic_cast<ui::TWinControl*>(Owner())) site->SetParent(form);
    return site;
}

// Ids count up and are not used again, so an id left over from a removed site cannot reach a newer
// one. The empty root entry is needed because SetRoot writes only to ids it finds.
int TvzCustomDockingManager::RegisterSite(TvzCustomDockingSite* site) {
    const int id = ++lastSiteId_;
    sites_[id] = site;
    roots_[id] = nullptr;
    return id;
}

void TvzCustomDockingManager::UnregisterSite(TvzCustomDockingSite* site) {
    const int id = site->SiteId();
    if (!sites_.contains(id) || !roots_.contains(id)) throw rtl::EAssertionFailed("Unknown docking site");
    sites_.erase(id);
    roots_.erase(id);
    // An open update may still have this site queued; its id goes with it.
    std::erase(pendingSites_, id);
    if (site == holdingSite_) holdingSite_ = nullptr;
}

void TvzCustomDockingManager::SetOleDropEnabled(bool enabled) {
    if (enabled == oleDropEnabled_) return;
    oleDropEnabled_ = enabled;
    for (TvzCustomDockingSite* site : Sites())
        site->UpdateOleDrop();
}

// This setter shows the pattern of those that follow: an unchanged value does nothing, and
// otherwise the first flag of RefreshAll asks for a new arrangement and the second for repainting.
void TvzCustomDockingManager::SetAutoHideEnabled(bool enabled) {
    if (enabled == autoHideEnabled_) return;
    autoHideEnabled_ = enabled;
    RefreshAll(true, false);
}

void TvzCustomDockingManager::SetAutoHideTabs(TvzAutoHideTabs tabs) {
    if (tabs == autoHideTabs_) return;
    autoHideTabs_ = tabs;
    RefreshAll(true, false);
}

void TvzCustomDockingManager::SetAutoHideContainers(TvzContainerTypes types) {
    if (types == autoHideContainers_) return;
    autoHideContainers_ = types;
    RefreshAll(true, false);
}

void TvzCustomDockingManager::SetShowTabsPopupButton(bool show) {
    if (show == showTabsPopupButton_) return;
    showTabsPopupButton_ = show;
    RefreshAll(false, true);
}

TvzCustomDockingSite* TvzCustomDockingManager::Site(int id) const {
    const auto it = sites_.find(id);
    return it == sites_.end() ? nullptr : it->second;
}

// The holding site is passed over, so its key can match no search.
TvzCustomDockingSite* TvzCustomDockingManager::FindSite(const TGuid& key) const {
    for (const auto& [id, site] : sites_)
        if (site != holdingSite_ && site->Key() == key) return site;
    return nullptr;
}

// A snapshot in order of id, holding site included; callers can loop over it while sites come and
// go, but must not assume that each one still exists.
std::vector<TvzCustomDockingSite*> TvzCustomDockingManager::Sites() const {
    std::vector<TvzCustomDockingSite*> sites;
    for (const auto& [id, site] : sites_)
        sites.push_back(site);
    return sites;
}

TvzCustomDockingControl* TvzCustomDockingManager::Root(int siteId) const {
    const auto it = roots_.find(siteId);
    return it == roots_.end() ? nullptr : it->second;
}

void TvzCustomDockingManager::SetRoot(int siteId, TvzCustomDockingControl* control) {
    // A root set after its site was unregistered is ignored, which keeps roots_ and sites_ to the
    // same ids.
    if (roots_.contains(siteId)) roots_[siteId] = control;
}

void TvzCustomDockingManager::RegisterControl(TvzCustomDockingControl* control) {
    items_.Register(control);
    if (OnRegister) GuardEvent([&] { OnRegister(this, control); });
}

void TvzCustomDockingManager::UnregisterControl(TvzCustomDockingControl* control) {
    // The manager's own pointers are cleared before the event, so a handler does not find the
    // departing control still active or queued.
    if (activeControl_ == control) activeControl_ = nullptr;
    if (operation_ == control) operation_ = nullptr;
    items_.Unregister(control);
    std::erase(releaseQueue_, control);
    if (OnUnregister && !Quiet()) GuardEvent([&] { OnUnregister(this, control); });
}

TvzCustomDockingControl* TvzCustomDockingManager::CreateDockingControl() {
    return new TvzCustomDockingControl(this);
}

TvzCustomDockingControl* TvzCustomDockingManager::CreateContainer(int) {
    return nullptr;
}

// A control is queued once, so it is not deleted twice. With no update open it is deleted before
// this returns, and the caller must not touch it afterwards.
void TvzCustomDockingManager::QueueRelease(TvzCustomDockingControl* control) {
    if (std::find(releaseQueue_.begin(), releaseQueue_.end(), control) == releaseQueue_.end())
        releaseQueue_.push_back(control);
    if (updateCount_ == 0) ReleaseQueued();
}

void TvzCustomDockingManager::ReleaseQueued() {
    while (!releaseQueue_.empty()) {
        TvzCustomDockingControl* control = releaseQueue_.front();
        // The entry leaves the queue before the delete, because the destructor may reach
        // UnregisterControl, which edits the same queue, or may queue further controls.
        releaseQueue_.erase(releaseQueue_.begin());
        delete control;
    }
}

// Updates nest, and a site named several times is still refreshed once per round.
void TvzCustomDockingManager::BeginUpdate(int siteId) {
    ++updateCount_;
    if (std::find(pendingSites_.begin(), pendingSites_.end(), siteId) == pendingSites_.end())
        pendingSites_.push_back(siteId);
}

void TvzCustomDockingManager::EndUpdate() {
    if (updateCount_ <= 0) throw rtl::EAssertionFailed("Unbalanced EndUpdate of the docking manager");
    // An EndUpdate reached from within the refreshes below stops here; the ids it queued stay in
    // pendingSites_ for the running loop.
    if (--updateCount_ > 0 || endingUpdate_) return;
    endingUpdate_ = true;
    ++updateCount_; // what the release and the refreshes queue waits for the next round
    try {
        ReleaseQueued();
        while (!pendingSites_.empty()) {
            std::vector<int> pending;
            // The ids are taken out first, so what the refreshes queue meanwhile forms the next
            // round instead of changing the list being walked.
            pending.swap(pendingSites_);
            // The count must be back at 0 here, or RefreshSite would only queue the same ids again
            // and the loop would not end.
            --updateCount_;
            for (int id : pending)
                RefreshSite(id, true);
            ++updateCount_;
        }
    } catch (...) {
        --updateCount_;
        endingUpdate_ = false;
        throw;
    }
    --updateCount_;
    endingUpdate_ = false;
}

// Only the count drops; refreshes that were skipped under the lock are not made up for here.
void TvzCustomDockingManager::Unlock() {
    if (lockCount_ <= 0) throw rtl::EAssertionFailed("Unbalanced Unlock of the docking manager");
    --lockCount_;
}

void TvzCustomDockingManager::RefreshSite(int siteId, bool rearrange) {
    if (!sites_.contains(siteId)) return;
    // The `rearrange` flag is not stored with the id: EndUpdate refreshes each queued site with
    // rearranging on.
    if (updateCount_ > 0) {
        if (std::find(pendingSites_.begin(), pendingSites_.end(), siteId) == pendingSites_.end())
            pendingSites_.push_back(siteId);
        return;
    }
    // Under a lock a plain refresh is dropped, while a rearranging one still arranges the controls
    // and leaves out the site's Refresh below.
    if (!rearrange && lockCount_ > 0) return;
    // The flag covers the whole manager, so a refresh asked for by Rearrange itself does not
    // arrange again, for this site or another.
    if (rearrange && !rearranging_) {
        if (TvzCustomDockingControl* root = Root(siteId)) {
            rearranging_ = true;
            try {
                root->Rearrange();
            } catch (...) {
                rearranging_ = false;
                throw;
            }
            rearranging_ = false;
            ReleaseQueued();
        }
    }
    // Rearranging and releasing run other code that may have removed the site, so its id is looked
    // up once more before use.
    if (IsDestroying() || loadingLayout_ || !sites_.contains(siteId)) return;
    if (lockCount_ == 0) sites_[siteId]->Refresh();
}

void TvzCustomDockingManager::RefreshAll(bool rearrange, bool repaint) {
    if (IsDestroying() || loadingLayout_) return;
    // The copy keeps the loop valid when a refresh adds or removes sites. Its pointers can go
    // stale, which is why the id is checked again before the site is repainted.
    for (const auto& [id, site] : std::map(sites_)) {
        if (site == holdingSite_) continue;
        RefreshSite(id, rearrange);
        if (repaint && sites_.contains(id)) {
            site->Invalidate();
            if (TvzCustomDockingControl* root = Root(id)) root->Invalidate();
        }
    }
}

void TvzCustomDockingManager::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    RefreshAll(true, false);
}

void TvzCustomDockingManager::SetCaptionButtons(TvzDockButtonItems buttons) {
    if (buttons == captionButtons_) return;
    captionButtons_ = buttons;
    RefreshAll(true, true);
}

void TvzCustomDockingManager::SetShowDisabledButtons(bool show) {
    if (show == showDisabledButtons_) return;
    showDisabledButtons_ = show;
    RefreshAll(true, false);
}

void TvzCustomDockingManager::SetShowDockButtonHint(bool show) {
    if (show == showDockButtonHint_) return;
    showDockButtonHint_ = show;
    RefreshAll(false, false);
}

void TvzCustomDockingManager::SetAutoDragDocking(bool on) {
    if (on == autoDragDocking_) return;
    autoDragDocking_ = on;
    RefreshAll(true, true);
}

void TvzCustomDockingManager::SetAutoHideInterval(uint32_t interval) {
    if (interval == autoHideInterval_) return;
    autoHideInterval_ = interval;
    // With both flags off each site still gets its Refresh, which is how the new timing reaches
    // them without a new arrangement.
    RefreshAll(false, false);
}

void TvzCustomDockingManager::SetAutoShowSpeed(uint8_t speed) {
    if (speed == autoShowSpeed_) return;
    autoShowSpeed_ = speed;
    RefreshAll(false, false);
}

void TvzCustomDockingManager::SetAutoHideSpeed(uint8_t speed) {
    if (speed == autoHideSpeed_) return;
    autoHideSpeed_ = speed;
    RefreshAll(false, false);
}

void TvzCustomDockingManager::SetAutoHideStartAction(TvzAutoHideStartAction action) {
    // Stored without a refresh, so the sites are not told of the change.
    autoHideStartAction_ = action;
}

void TvzCustomDockingManager::SetAutoHideCaptions(TvzAutoHideCaptions captions) {
    if (captions == autoHideCaptions_) return;
    autoHideCaptions_ = captions;
    RefreshAll(true, true);
}

// A key combination must name at least one mouse button; Shift or Ctrl alone could not start a
// drag.
void TvzCustomDockingManager::CheckMouseButton(TvzDockingShiftState keys) {
    if (!keys.Contains(dssLeft) && !keys.Contains(dssRight) && !keys.Contains(dssMiddle))
        throw EvzDocking(texts::sNoMouseModifier);
}

void TvzCustomDockingManager::SetAutoDragKey(TvzDockingShiftState keys) {
    CheckMouseButton(keys);
    // Dragging and docking must differ, or one press would mean both. The test comes before the
    // assignment, so a refused value leaves the old key in place.
    if (keys == autoDockKey_) throw EvzDocking(texts::sDragAndDockKeysEqual);
    autoDragKey_ = keys;
}

void TvzCustomDockingManager::SetAutoDockKey(TvzDockingShiftState keys) {
    CheckMouseButton(keys);
    // While the component loads, its properties arrive one after another and the two keys may be
    // equal for a moment, so the test waits.
    if (keys == autoDragKey_ && !ComponentState().Contains(ui::csLoading))
        throw EvzDocking(texts::sDragAndDockKeysEqual);
    autoDockKey_ = keys;
}

void TvzCustomDockingManager::SetShowContainerCaption(TvzContainerTypes types) {
    if (types == showContainerCaption_) return;
    showContainerCaption_ = types;
    RefreshAll(true, true);
}

void TvzCustomDockingManager::SetImages(ui::TCustomImageList* images) {
    if (images == images_) return;
    // The link moves from the old list to the new one before the pointer changes; Notification
    // clears the pointer when the list is freed.
    LinkImages(0, images_, images);
    images_ = images;
    RefreshAll(false, true);
}

void TvzCustomDockingManager::SetCustomButtonImages(ui::TCustomImageList* images) {
    if (images == customButtonImages_) return;
    LinkImages(2, customButtonImages_, images);
    customButtonImages_ = images;
    if (images) RefreshAll(false, false);
}

int TvzCustomDockingManager::Metric(int index) const {
    switch (index) {
    case 0:
        return 5;
    case 1:
        return 30;
    case 2:
        return 10;
    case 3:
        // Derived from the style, so it changes with it: a style metric of 3 gives 8.
        return 2 * (style_->GetMetric(2) + 1);
    default:
        return 0;
    }
}

void TvzCustomDockingManager::SetStyle(uistyle::TvzDockingUIStyle* style) {
    // Null is let through even when the default style is in use, and then builds a fresh one.
    if (style && style == style_) return;
    // The manager's own style was not given a free notification, so there is none to take back.
    if (style_ && style_ != ownStyle_.get()) style_->RemoveFreeNotification(this);
    if (style_) style_->UnRegisterChanges(styleLink_.get());
    // The old style is unlinked above first, since style_ may point at the very object freed here.
    ownStyle_.reset();
    if (!style) {
        const auto& classes = uistyle::UIStyleClasses();
        ownStyle_ = classes.Classes(0).create(nullptr);
        style = ownStyle_.get();
    } else {
        // A style from outside is not owned; this is how Notification learns that it was freed.
        style->FreeNotification(this);
    }
    style_ = style;
    // Editing the style lays the sites out and paints them again.
    if (!styleLink_) {
        // Made once and then moved from style to style, so the handler is set a single time.
        styleLink_ = std::make_unique<uistyle::TvzStyleChangeLink>(this);
        styleLink_->OnChange = [this](ui::TObject*) { RefreshAll(true, true); };
    }
    style_->RegisterChanges(styleLink_.get());
    RefreshAll(true, true);
    if (OnStyleChange && !Quiet()) GuardEvent([&] { OnStyleChange(this); });
}

void TvzCustomDockingManager::SetActiveControl(TvzCustomDockingControl* control) {
    if (control == activeControl_) return;
    if (control && control->DockingManager() != this) throw EvzDocking(texts::sInvalidDockingControl);
    TvzCustomDockingControl* old = activeControl_;
    // Set before the repaints and events, so a nested call for the same control returns at the
    // first test.
    activeControl_ = control;
    if (old) old->Invalidate();
    if (control) control->Invalidate();
    DoActiveControlChange();
    // A control that becomes active while hidden is brought into view, but not while it or the
    // manager is loading or while it is being replaced, when its state is still in flux.
    if (control && !ComponentState().Contains(ui::csLoading) &&
        (control->StateFlags() * TvzControlStateFlags{csfLoading, csfReplacing}).Empty() &&
        control->DockState() == dsHidden)
        control->MakeVisible();
}

bool TvzCustomDockingManager::CaptureMouse(ui::TControl* control) {
    // Null means release, and skips these tests, so capture can be given up even during an
    // operation.
    if (control && (operation_ || hideSplitterDragging_ || (ui::Application && !ui::Application->Active())))
        return false;
    ui::TControl* holder = ui::TMouse::Capture();
    // Capture is taken over from another docking control but not from a foreign control.
    if (control && holder && holder != control && !dynamic_cast<TvzCustomDockingControl*>(holder))
        return false;
    ui::TMouse::SetCapture(control);
    return true;
}

void TvzCustomDockingManager::SetMover(std::type_index type, std::unique_ptr<TvzCustomMover> mover) {
    // A second mover for a type replaces and destroys the first. Null must not be stored, as
    // DragRunning and CancelDrags call through each entry.
    movers_[type] = std::move(mover);
}

TvzCustomMover* TvzCustomDockingManager::Mover(const TvzCustomDockingControl* control) const {
    // The lookup uses the exact run-time type: a subclass of a class with its own mover does not
    // inherit it but gets the base entry. A null control gets the base entry too.
    auto it = control ? movers_.find(typeid(*control)) : movers_.end();
    if (it == movers_.end()) it = movers_.find(typeid(TvzCustomDockingControl));
    return it == movers_.end() ? nullptr : it->second.get();
}

bool TvzCustomDockingManager::DragRunning() const {
    return ui::DragActive() || std::any_of(movers_.begin(), movers_.end(),
                                           [](const auto& mover) { return mover.second->Moving(); });
}

void TvzCustomDockingManager::CancelDrags(const TvzCustomDockingControl* control) {
    for (const auto& [type, mover] : movers_)
        mover->CancelMove(control);
}

TvzDocker* TvzCustomDockingManager::Docker(TvzCustomDockingControl* target) {
    // The reference names the slot itself, so the docker created below is kept there for later
    // calls.
    std::unique_ptr<TvzDocker>& docker =
        dynamic_cast<TvzWorkspaceControl*>(target) ? workspaceDocker_ : docker_;
    if (!docker) {
        if (&docker == &workspaceDocker_)
            docker = std::make_unique<TvzWorkspaceDocker>(this);
        else
            docker = std::make_unique<TvzNativeDocker>(this);
    }
    // One docker serves all targets of its kind, so a pointer from an earlier call now works on
    // the new target.
    docker->SetTarget(target);
    return docker.get();
}

void TvzCustomDockingManager::Notification(ui::TComponent* component, ui::TOperation operation) {
    ui::TComponent::Notification(component, operation);
    if (operation != ui::opRemove) return;
    if (component == images_) images_ = nullptr;
    if (component == customButtonImages_) customButtonImages_ = nullptr;
    if (component == menuImages_) menuImages_ = nullptr;
    if (component == splitterPopupMenu_) splitterPopupMenu_ = nullptr;
    if (component == styleManager_) styleManager_ = nullptr;
    if (component == style_) {
        // Cleared first, so that SetStyle does not call into the style that is being freed.
        style_ = nullptr;
        if (!IsDestroying()) {
            SetStyle(nullptr);
        } else {
            // The rest of a dying manager's teardown may still measure: with the default look, quietly.
            ownStyle_ = uistyle::UIStyleClasses().Classes(0).create(nullptr);
            style_ = ownStyle_.get();
        }
    }
}

// Docking and undocking are reported even while the manager is Quiet(), unlike the change, show
// and hide events below.
void TvzCustomDockingManager::DoDock(TvzCustomDockingControl* control, TvzCustomDockingControl* child) {
    if (OnDock) GuardEvent([&] { OnDock(this, control, child); });
}

void TvzCustomDockingManager::DoUndock(TvzCustomDockingControl* control, TvzCustomDockingControl* child) {
    if (OnUndock) GuardEvent([&] { OnUndock(this, control, child); });
}

void TvzCustomDockingManager::DoChange(TvzCustomDockingControl* control, TvzDockControlChange change) {
    if (OnChange && !Quiet()) GuardEvent([&] { OnChange(this, control, change); });
    // An open customizer hears of the change whether or not OnChange has a handler.
    if (customizer_->IsCustomizing() && !Quiet()) customizer_->ComponentChanged(control);
}

// Without a handler the user is asked, and false means the input was cancelled. With a handler the
// answer is true even if it left the caption as it was.
bool TvzCustomDockingManager::DoRename(TvzCustomDockingControl* control, std::string& caption) {
    if (!OnRename)
        return ui::InputQuery(ui::Application ? ui::Application->Title() : std::string(),
                              texts::sCaptionLabel, caption);
    GuardEvent([&] { OnRename(this, control, caption); });
    return true;
}

void TvzCustomDockingManager::DoActiveControlChange() {
    // The loop walks sites_ itself and not a copy, so ActiveControlChanged must not unregister a
    // site.
    for (const auto& [id, site] : sites_)
        site->ActiveControlChanged();
    if (OnActiveControlChange && !Quiet()) GuardEvent([&] { OnActiveControlChange(this); });
}

void TvzCustomDockingManager::DoShow(TvzCustomDockingControl* control) {
    if (OnShow && !Quiet()) GuardEvent([&] { OnShow(this, control); });
}

void TvzCustomDockingManager::DoHide(TvzCustomDockingControl* control) {
    if (OnHide && !Quiet()) GuardEvent([&] { OnHide(this, control); });
}

// With no handler, or while Quiet(), `action` keeps the value the caller put in; DoCloseQuery
// treats `allow` the same way.
void TvzCustomDockingManager::DoHideEx(TvzCustomDockingControl* control, TvzHideAction& action) {
    if (OnHideEx && !Quiet()) GuardEvent([&] { OnHideEx(this, control, action); });
}

void TvzCustomDockingManager::DoCloseQuery(TvzCustomDockingControl* control, bool& allow) {
    if (OnCloseQuery && !Quiet()) GuardEvent([&] { OnCloseQuery(this, control, allow); });
}

bool TvzCustomDockingManager::DoCaptionPopup(TvzCustomDockingControl* control, ui::TPopupMenu* menu) {
    // The popup is allowed unless a handler says no.
    bool allow = true;
    if (OnCaptionPopup) GuardEvent([&] { OnCaptionPopup(this, control, menu, allow); });
    return allow;
}

void TvzCustomDockingManager::DoPopupMenuCreate(TvzCustomDockingControl* control, ui::TPopupMenu* menu) {
    if (OnPopupMenuCreate) GuardEvent([&] { OnPopupMenuCreate(this, control, menu); });
}

void TvzCustomDockingManager::DoUpdateActions(TvzCustomDockingControl* control) {
    if (OnUpdateActions) GuardEvent([&] { OnUpdateActions(this, control); });
}

bool TvzCustomDockingManager::DoContainerPopup(TvzCustomDockingControl* container, ui::TPopupMenu* menu,
                                               ui::TPoint point) {
    bool allow = true;
    if (OnContainerPopup) GuardEvent([&] { OnContainerPopup(this, container, menu, 1, point, allow); });
    return allow;
}

TvzCustomDockingManager* FindFormDockingManager(ui::TComponent* component) {
    // Climbs by owner, not by parent, and a form passed in counts as its own form. Of several
    // managers on the form the first in component order is returned.
    ui::TComponent* form = component;
    while (form && !dynamic_cast<ui::TCustomForm*>(form))
        form = form->Owner();
    if (!form) return nullptr;
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (auto* manager = dynamic_cast<TvzCustomDockingManager*>(form->Components(i))) return manager;
    return nullptr;
}

} // namespace docking
