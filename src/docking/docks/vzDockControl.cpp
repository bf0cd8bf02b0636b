/*
 * Implements the base node of the docking tree, which moves between docked, floating, auto-hidden
 * and hidden. The dock state is not stored but derived from the parent site, so moves come down to
 * SetParent, SetContainer or a change of the site's root. Moves such as Hide, Float and AutoHide
 * name the control as the manager's current operation, which is what lets Detach record the
 * placement that Show later restores. Layout works in screen coordinates, which UpdateBounds turns
 * into window bounds. Caption clicks, drags and commands lead into the same moves.
 */
#include "docking/docks/vzDockControl.h"

#include "docking/docks/vzDockContainer.h"
#include "docking/docks/vzDocker.h"
#include "docking/docks/vzDockManager.h"
#include "docking/docks/vzDockPlacement.h"
#include "docking/stream/vzDockTexts.h"
#include "docking/stream/vzDockUtils.h"
#include "docking/styles/vzUIHelpers.h"
#include "platform/data/Component.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/controls/Mouse.h"
#include "platform/ui/messages/KeyCodes.h"
#include "platform/ui/messages/WindowNotices.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/Hints.h"

#include <algorithm>
#include <cmath>

namespace docking {

namespace {

// Opens the manager's update bracket on a site for the scope.
class TSiteUpdate {
public:
    TSiteUpdate(TvzCustomDockingManager* manager, int siteId) : manager_(manager) {
        if (manager_) manager_->BeginUpdate(siteId);
    }
    ~TSiteUpdate() {
        if (manager_) manager_->EndUpdate();
    }
    // Not copyable: a copy would end the same update twice.
    TSiteUpdate(const TSiteUpdate&) = delete;
    TSiteUpdate& operator=(const TSiteUpdate&) = delete;

private:
    TvzCustomDockingManager* manager_;
};

ui::TShiftState ShiftOf(TvzDockingShiftState keys) {
    ui::TShiftState shift;
    if (keys.Contains(dssShift)) shift.Include(ui::ssShift);
    if (keys.Contains(dssCtrl)) shift.Include(ui::ssCtrl);
    if (keys.Contains(dssLeft)) shift.Include(ui::ssLeft);
    if (keys.Contains(dssRight)) shift.Include(ui::ssRight);
    if (keys.Contains(dssMiddle)) shift.Include(ui::ssMiddle);
    return shift;
}

} // namespace

// ---- TvzCustomPlacementInfo ----

void TvzCustomPlacementInfo::Record() {
    TvzCustomDockingManager* manager = control_->DockingManager();
    // Only the control the current operation is about is recorded. One that is moved as a side
    // effect keeps its earlier placement, and so does every control while the manager loads.
    if (!manager || manager->Operation() != control_ || manager->Loading()) return;
    const ui::TRect& rect = control_->ScreenRect();
    switch (control_->DockState()) {
    case dsDocked:
        position = {rect.Left, rect.Top};
        state = control_->PanelState();
        // In the ordinary panel state the layout's rectangle gives the size; in any other state
        // the window's own size is taken.
        size = state != 0 ? ui::TPoint{control_->Width(), control_->Height()}
                          : ui::TPoint{rect.Width(), rect.Height()};
        break;
    case dsFloating: {
        ui::TCustomForm* form = ui::GetParentForm(control_->ParentSite());
        const ui::TRect bounds = form ? NormalBounds(*form) : control_->ParentSite()->BoundsRect();
        floatPosition = {bounds.Left, bounds.Top};
        floatSize = {bounds.Width(), bounds.Height()};
        floatState = form ? form->WindowState() : ui::wsNormal;
        break;
    }
    // Nothing is recorded for a hidden control, so the place it had before it was hidden survives.
    case dsHidden:
        break;
    }
}

void TvzCustomPlacementInfo::Restore() {
    TvzCustomDockingManager* manager = control_->DockingManager();
    if (!manager || manager->Loading()) return;
    // Already on a visible site: there is nothing to restore, so it is only brought forward and
    // focused.
    if (control_->DockState() != dsHidden) {
        control_->ShowInContainer();
        control_->SetFocus();
        return;
    }
    if (RestoreDocked()) {
        // Back in an auto-hidden group, it slides out of the zone as the group's panels do.
        if (control_->AutoHidden()) control_->MakeVisible();
    } else {
        // {-1, -1} means no floating position is known yet, so the window is centred. On a 1920 x
        // 1080 screen a 400 x 300 window goes to (760, 390).
        if (floatPosition == ui::TPoint{-1, -1} && ui::Screen)
            floatPosition = {(ui::Screen->Width() - floatSize.X) / 2,
                             (ui::Screen->Height() - floatSize.Y) / 2};
        RestoreFloating();
    }
    // The side LeaveHideZone left here serves one restore and is then spent.
    restoreHint = kAutoHideNone;
}

void TvzCustomPlacementInfo::RestoreFloating() {
    ui::TPoint at = floatPosition;
    // The float command calls this directly, without the centring done in Restore, so an unknown
    // position falls back to the control's current top left corner.
    if (at == ui::TPoint{-1, -1}) at = {control_->ScreenRect().Left, control_->ScreenRect().Top};
    control_->Float(ui::Bounds(at.X, at.Y, floatSize.X, floatSize.Y), floatState);
}

// ---- TvzCustomDockingControl ----

TvzCustomDockingControl::TvzCustomDockingControl(ui::TComponent* owner)
    : ui::TCustomControl(owner), key_(NewGuid()) {
    // Made first, because its size gives the initial screen rectangle a few lines below.
    placement_ = std::make_unique<TvzPlacementInfo>(this);
    CreateActions();
    SetScreenRect(ui::Bounds(0, 0, placement_->size.X, placement_->size.Y));
    SetParentColor(true);
    SetParentFont(true);
    // The buttons are linked to the default commands, so CreateActions has to run before this.
    captionButtons_ = std::make_unique<TvzDockCaptionButtonsEx>(this);
    menu_ = new TvzDockMenu(this);
    SetVisible(false);
    if (TvzCustomDockingManager* manager = FindFormDockingManager(owner)) SetDockingManager(manager);
    menu_->Build();
}

TvzCustomDockingControl::~TvzCustomDockingControl() {
    Destroying();
    SetActiveControl(nullptr);
    LeaveHideZone(false);
    if (manager_) {
        // Leaves the container directly: SetContainer(nullptr) would park the dying control on the
        // holding site and refresh it there.
        if (container_) container_->RemoveChild(this, container_->IndexOfChild(this));
        container_ = nullptr;
        // The manager must not keep this control as its active control, its operation or a site's
        // root, so these go before UnregisterControl.
        if (manager_->ActiveControl() == this) manager_->SetActiveControl(nullptr);
        if (manager_->Operation() == this) manager_->SetOperation(nullptr);
        if (TvzCustomDockingSite* site = ParentSite(); site && site->Root() == this)
            manager_->SetRoot(siteId_, nullptr);
        ui::TControl::SetParent(nullptr);
        manager_->UnregisterControl(this);
    }
    // The button links refer to the actions, so the buttons go first.
    captionButtons_.reset();
    actions_.clear();
}

void TvzCustomDockingControl::SetKey(const TGuid& key) {
    if (key == key_) return;
    key_ = key;
    Changed(dccKey);
}

void TvzCustomDockingControl::SetDockingManager(TvzCustomDockingManager* manager) {
    if (manager == manager_) return;
    if (manager_) {
        // A manager that is itself being destroyed is not asked to detach or lay anything out; the
        // control only drops its parent and its registration.
        if (!manager_->IsDestroying()) {
            Detach(true);
            SetContainer(nullptr);
        }
        ui::TControl::SetParent(nullptr);
        manager_->UnregisterControl(this);
        manager_ = nullptr;
    }
    if (!manager) return;
    manager_ = manager;
    // A new control starts on the holding site, so DockState reports dsHidden until it is docked
    // or floated. Without a holding site the site id is -1.
    ui::TControl::SetParent(manager->HoldingSite());
    siteId_ = manager->HoldingSite() ? manager->HoldingSite()->SiteId() : -1;
    manager->RegisterControl(this);
    if (!ComponentState().Contains(ui::csLoading)) DoPopupMenuCreate();
}

void TvzCustomDockingControl::SetContainer(TvzCustomDockingContainer* container) {
    if (container == container_) return;
    TvzCustomDockingContainer* old = container_;
    // Set before either list changes: the old container's RemoveChild then sees that the pointer
    // no longer refers to it and leaves it alone.
    container_ = container;
    if (old) old->RemoveChild(this, old->IndexOfChild(this));
    if (container)
        container->AddChild(this);
    else if (manager_)
        SetParent(manager_->HoldingSite());
    else
        SetParent(nullptr);
    if (container_) container_->CheckAlignment(alignment_);
    if (!IsDestroying()) UpdateActionStates();
}

void TvzCustomDockingControl::SetSiteId(int id) {
    siteId_ = id;
    // A site id holds for the whole subtree, so it is passed down to each level.
    for (TvzCustomDockingControl* child : children_)
        child->SetSiteId(id);
}

TvzCustomDockingSite* TvzCustomDockingControl::ParentSite() const {
    return dynamic_cast<TvzCustomDockingSite*>(Parent());
}

void TvzCustomDockingControl::SetParent(ui::TWinControl* parent) {
    auto* site = dynamic_cast<TvzCustomDockingSite*>(parent);
    // Checked before anything changes: a parent is either a docking site or null.
    if (parent && !site) throw EvzDocking(texts::sInvalidParentControl);
    ui::TControl::SetParent(parent);
    if (site) siteId_ = site->SiteId();
    // The tree is logical only: the windows of container and children are siblings on one site, so
    // the whole subtree has to change parents together.
    for (TvzCustomDockingControl* child : children_)
        child->SetParent(parent);
    const bool placed = site && !site->IsHoldingSite();
    // The window shows only on a real site, when its container is showing this child, and while
    // the control is marked visible. Callers that want it seen must therefore set visible_ first.
    SetVisible(placed && (!container_ || container_->IsChildShowing(this)) && visible_);
    // What the commands may do depends on the site that now decides.
    if (!IsDestroying()) UpdateActionStates();
}

TvzDockState TvzCustomDockingControl::DockState() const {
    const TvzCustomDockingSite* site = ParentSite();
    if (!site || site->IsHoldingSite()) return dsHidden;
    // Only the node without a container floats; panels inside a floating container count as
    // docked.
    if (site->IsFloating() && !container_) return dsFloating;
    return dsDocked;
}

TvzCustomDockingControl* TvzCustomDockingControl::Children(int index) const {
    if (index < 0 || index >= ChildCount())
        throw EvzDocking(rtl::Format(texts::sInvalidIndex, index, ChildCount()));
    return children_[static_cast<std::size_t>(index)];
}

int TvzCustomDockingControl::IndexOfChild(const TvzCustomDockingControl* child) const {
    const auto it = std::find(children_.begin(), children_.end(), child);
    return it == children_.end() ? -1 : static_cast<int>(it - children_.begin());
}

void TvzCustomDockingControl::Rearrange() {
    if (manager_) manager_->RefreshSite(siteId_, false);
}

void TvzCustomDockingControl::SetCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    SetText(caption);
    Changed(dccCaption);
}

void TvzCustomDockingControl::SetShowCaption(TvzBooleanValue value) {
    if (value == showCaption_) return;
    showCaption_ = value;
    if (manager_) manager_->RefreshSite(siteId_, false);
}

void TvzCustomDockingControl::SetDefaultCaptionVisible(bool visible) {
    defaultCaptionVisible_ = visible;
}

bool TvzCustomDockingControl::CaptionVisible() const {
    // An explicit setting wins even for a floating or auto-hidden control; the rules below serve
    // bvDefault only.
    switch (showCaption_) {
    case bvTrue:
        return true;
    case bvFalse:
        return false;
    case bvDefault:
        break;
    }
    // A floating root's caption is the floating form's: the form draws none of its own.
    if (AutoHidden() || DockState() == dsFloating) return true;
    return defaultCaptionVisible_;
}

int TvzCustomDockingControl::CaptionHeight() const {
    // Callers add the result to a top edge without asking first, so no caption has to mean 0.
    if (!CaptionVisible() || !manager_) return 0;
    uistyle::TvzImage image{manager_->Images(), imageIndex_, ShowsImage()};
    return manager_->Style()->GetCaptionHeight(image);
}

ui::TRect TvzCustomDockingControl::ContentRect() const {
    ui::TRect rect = ClientRect();
    // The caption is cut to the space there is: with 10 pixels of height and a caption of 20, the
    // content gets an empty rectangle instead of an inverted one.
    rect.Top = std::min(rect.Bottom, rect.Top + CaptionHeight());
    return rect;
}

void TvzCustomDockingControl::AlignControls(ui::TControl* changed, ui::TRect& rect) {
    // Aligned child windows start below the caption, under the same limit as in ContentRect.
    rect.Top = std::min(rect.Bottom, rect.Top + CaptionHeight());
    ui::TCustomControl::AlignControls(changed, rect);
}

void TvzCustomDockingControl::SetImageIndex(int index) {
    if (index == imageIndex_) return;
    imageIndex_ = index;
    Changed(dccImage);
}

void TvzCustomDockingControl::SetShowImage(TvzBooleanValue value) {
    if (value == showImage_) return;
    showImage_ = value;
    Changed(dccImage);
}

bool TvzCustomDockingControl::ShowsImage() const {
    // bvDefault counts as no here: an image needs bvTrue, an image list and an index inside it.
    return showImage_ == bvTrue && manager_ && manager_->Images() && imageIndex_ >= 0 &&
           imageIndex_ < manager_->Images()->Count();
}

int TvzCustomDockingControl::CaptionPaintState() const {
    if (!Enabled()) return uistyle::dcsDisabled;
    const bool applicationActive = !ui::Application || ui::Application->Active();
    // The active control drops from focused to selected while the application is in the
    // background. Without an application object the application counts as active.
    if (manager_ && manager_->ActiveControl() == this)
        return applicationActive ? uistyle::dcsFocused : uistyle::dcsSelected;
    return mouseOverCaption_ && applicationActive ? uistyle::dcsHot : uistyle::dcsNormal;
}

void TvzCustomDockingControl::SetScreenRect(const ui::TRect& rect) {
    screenRect_ = rect;
    // Too small a rectangle grows to the right and downwards, its top left corner staying put:
    // with a minimum width of 60, 100 to 130 becomes 100 to 160.
    if (screenRect_.Width() < MinimumWidth()) screenRect_.Right = screenRect_.Left + MinimumWidth();
    if (screenRect_.Height() < MinimumHeight()) screenRect_.Bottom = screenRect_.Top + MinimumHeight();
}

void TvzCustomDockingControl::UpdateBounds() {
    const TvzCustomDockingSite* site = ParentSite();
    if (!site) return;
    const ui::TPoint origin = site->ClientOrigin();
    // With the lock on, SetBounds treats a call as somebody's wish to resize the panel. It is off
    // just for this call, so the layout's own result reaches the window, and it comes back on even
    // after an exception.
    boundsLock_ = false;
    auto relock = rtl::ScopeExit([this] { boundsLock_ = true; });
    SetBoundsRect(ui::TRect{screenRect_.Left - origin.X, screenRect_.Top - origin.Y,
                            screenRect_.Right - origin.X, screenRect_.Bottom - origin.Y});
}

void TvzCustomDockingControl::SetBounds(int left, int top, int width, int height) {
    const TvzCustomDockingSite* site = ParentSite();
    // Taken literally: the layout's own call, a control without manager or site, one with
    // children, and one being destroyed. Anything else is a resize request handled by dock state.
    if (!boundsLock_ || !manager_ || !children_.empty() || !site || IsDestroying()) {
        ui::TCustomControl::SetBounds(left, top, width, height);
        return;
    }
    switch (DockState()) {
    case dsDocked: {
        const ui::TPoint origin = site->ClientOrigin();
        const ui::TPoint oldSize{screenRect_.Width(), screenRect_.Height()};
        stateFlags_.Include(csfSizing);
        auto unmark = rtl::ScopeExit([this] { stateFlags_.Exclude(csfSizing); });
        // The request is in client coordinates of the site, the layout in screen coordinates: with
        // the site's origin at (200, 100), a left and top of (10, 20) become (210, 120).
        SetScreenRect(ui::Bounds(left + origin.X, top + origin.Y, width, height));
        // The container gets the old and new size to react to the change, and its answer becomes
        // the panel state.
        if (container_)
            SetPanelState(container_->ChildResized(this, oldSize, panelState_,
                                                   {screenRect_.Width(), screenRect_.Height()}));
        manager_->RefreshSite(siteId_, false);
        return;
    }
    case dsFloating:
        // The request itself is dropped; the refresh lays the site out again.
        manager_->RefreshSite(siteId_, false);
        return;
    case dsHidden:
        ui::TCustomControl::SetBounds(left, top, width, height);
        return;
    }
}

int TvzCustomDockingControl::ChildResized(TvzCustomDockingControl*, ui::TPoint, int state, ui::TPoint) {
    return state;
}

void TvzCustomDockingControl::SetPanelState(int state) {
    if (state == panelState_) return;
    panelState_ = state;
    // Whether maximize or restore is offered depends on the panel state.
    UpdateActionStates();
}

void TvzCustomDockingControl::SetAlignment(TvzAlignment alignment) {
    if (container_) {
        // The container may turn the wish into another alignment, so this runs before the
        // comparison with the current one.
        alignment = container_->ValidateChildAlignment(this, alignment);
        container_->CheckAlignment(alignment);
    }
    if (alignment == alignment_) return;
    alignment_ = alignment;
    if (container_) container_->SortChildren();
    if (manager_) manager_->RefreshSite(siteId_, true);
}

void TvzCustomDockingControl::SetMinWidth(int width) {
    // 0 or less means no minimum of its own. Otherwise it may not undercut what the caption needs:
    // 20 becomes 60 when minCaptionSize_.X is 60.
    minWidth_ = width > 0 ? std::max(width, minCaptionSize_.X) : 0;
    if (manager_) manager_->RefreshSite(siteId_, false);
}

void TvzCustomDockingControl::SetMinHeight(int height) {
    minHeight_ = height > 0 ? std::max(height, minCaptionSize_.Y) : 0;
    if (manager_) manager_->RefreshSite(siteId_, false);
}

int TvzCustomDockingControl::MinimumWidth() const {
    return minWidth_ > 0 ? minWidth_ : minCaptionSize_.X;
}

int TvzCustomDockingControl::MinimumHeight() const {
    // An own minimum counts the content alone, so the caption is added: 50 with a caption of 20
    // gives 70. minCaptionSize_.Y already includes the caption.
    return minHeight_ > 0 ? minHeight_ + CaptionHeight() : minCaptionSize_.Y;
}

void TvzCustomDockingControl::UpdateMinSize() {
    if (!manager_) return;
    minCaptionSize_ = {manager_->Metric(3) + captionButtons_->VisibleWidth(),
                       manager_->Metric(4) + CaptionHeight()};
    // Runs the current rectangle through the new limits. It can only grow here, never shrink back.
    SetScreenRect(screenRect_);
}

int TvzCustomDockingControl::GetAutoHideOrientation(const TvzCustomDockingControl* forControl) const {
    if (!forControl) forControl = this;
    // The first source with an answer wins: the orientation stored for the group, then the
    // containers outwards, then this control's alignment, then its position. The result is 0 left,
    // 1 top, 2 right or 3 bottom.
    int orientation = autoHideRoot_ ? autoHideRoot_->autoHideOrientation_ : autoHideOrientation_;
    if (orientation == kAutoHideNone && container_)
        orientation = container_->GetAutoHideOrientation(forControl);
    if (orientation == kAutoHideNone) {
        switch (alignment_) {
        case alnLeft:
            orientation = 0;
            break;
        case alnTop:
            orientation = 1;
            break;
        case alnRight:
            orientation = 2;
            break;
        case alnBottom:
            orientation = 3;
            break;
        case alnClient:
            break;
        }
    }
    // Only the control first asked about is judged by its position. A container asked on its
    // behalf returns kAutoHideNone instead, so that the child's own alignment gets its turn.
    if (orientation == kAutoHideNone && forControl == this) {
        const ui::TWinControl* parent = Parent();
        if (!parent || !parent->Visible()) {
            orientation = 0;
        } else {
            const ui::TRect outer = ui::Bounds(parent->ClientOrigin().X, parent->ClientOrigin().Y,
                                               parent->ClientWidth(), parent->ClientHeight());
            // A wide panel goes to the bottom, or to the top when it touches the parent's top
            // edge. A tall one goes to the nearer side: in a parent from 0 to 1000, a panel from
            // 700 to 900 has gaps of 700 and 100 and goes right. Equal gaps mean left.
            if (screenRect_.Width() > screenRect_.Height())
                orientation = screenRect_.Top > outer.Top ? 3 : 1;
            else
                orientation = outer.Right - screenRect_.Right < screenRect_.Left - outer.Left ? 2 : 0;
        }
    }
    // The handler may override whatever was found. It also runs for each container asked on the
    // way, with that container as its control.
    if (OnAutoHideCalc) {
        auto* self = const_cast<TvzCustomDockingControl*>(this);
        GuardEvent([&] { OnAutoHideCalc(self, orientation); });
    }
    return orientation;
}

void TvzCustomDockingControl::CheckState(TvzControlStateFlags flags) const {
    // One matching flag is enough to raise. Callers check on entry, before they have changed
    // anything.
    if (!(stateFlags_ * flags).Empty()) throw EvzDocking(texts::sInvalidControlState);
}

TvzCustomDockingSite* TvzCustomDockingControl::DecidingSite() const {
    // An auto-hidden control is answered for by the site whose zone holds its group, whatever its
    // window's parent is at the time.
    if (autoHideRoot_ && autoHideRoot_->autoHideSite_) return autoHideRoot_->autoHideSite_;
    return ParentSite();
}

bool TvzCustomDockingControl::MayUndock() const {
    TvzCustomDockingSite* site = DecidingSite();
    return manager_ && manager_->Enabled() && site &&
           site->CanUndock(const_cast<TvzCustomDockingControl*>(this));
}

bool TvzCustomDockingControl::Detach(bool force) {
    // Comes first, while the site and rectangle are still those of the place being left.
    placement_->Record();
    if (!force && !IsDestroying() && !MayUndock()) return false;
    if (visible_) {
        // Cleared before the hide events, so a handler already finds the control hidden.
        visible_ = false;
        DoHide();
    }
    // The root of a hidden group and a control without a container leave the site themselves; any
    // other control leaves through its container. Both ways end on the holding site.
    if (autoHideRoot_ == this || !container_) {
        if (TvzCustomDockingSite* site = ParentSite(); site && site->Root() == this) site->SetRoot(nullptr);
        if (manager_) SetParent(manager_->HoldingSite());
    } else {
        SetContainer(nullptr);
    }
    return true;
}

void TvzCustomDockingControl::AutoHide(int orientation) {
    CheckState({csfLoading, csfReplacing});
    TvzCustomDockingSite* site = ParentSite();
    if (AutoHidden() || !visible_ || !manager_ || !site || !site->CanAutoHide(this)) return;
    // Worked out before Detach, because it reads the container and the place on screen, and both
    // are lost there.
    if (orientation == kAutoHideNone) orientation = GetAutoHideOrientation(this);
    DoAutoHideChanging(true, orientation);
    TvzCustomDockingControl* previous = manager_->Operation();
    // Makes this control the current operation, so that Detach records where it was docked and
    // pinning can bring it back.
    manager_->SetOperation(this);
    auto restore = rtl::ScopeExit([&] { manager_->SetOperation(previous); });
    {
        TSiteUpdate update(manager_, siteId_);
        Detach(true);
    }
    EnterHideZone(site, orientation);
    DoAutoHideChanged();
}

void TvzCustomDockingControl::EnterHideZone(TvzCustomDockingSite* site, int orientation) {
    autoHideOrientation_ = orientation;
    autoHideSite_ = site;
    // The whole subtree points to its root before the site adds the group to the zone.
    SetAutoHideRoot(this);
    site->AddToHideZone(this, orientation);
}

void TvzCustomDockingControl::Pin() {
    // Pinning one panel of a hidden group brings back the whole group, since the root is the one
    // that leaves the zone.
    if (autoHideRoot_) autoHideRoot_->LeaveHideZone(true);
}

void TvzCustomDockingControl::SetAutoHide(bool on) {
    // A container that auto-hides together with its child takes the command for all its panels.
    // After pinning, the panel that was asked is brought forward again.
    if (container_ && container_->AutoHidesWithChild(this)) {
        container_->SetAutoHide(on);
        if (!AutoHidden()) MakeVisible();
        return;
    }
    if (on)
        AutoHide(kAutoHideNone);
    else
        Pin();
}

void TvzCustomDockingControl::LeaveHideZone(bool restore) {
    // Only the root can leave the zone; a member leaves through LeaveHiddenGroup.
    if (autoHideRoot_ != this) return;
    const bool announce = restore && manager_ && !manager_->IsDestroying();
    if (announce) DoAutoHideChanging(false, kAutoHideNone);
    // Saved before the fields are cleared. They have to be empty when Show runs, or the control
    // would still count as auto-hidden, while the placement needs the side as its hint.
    const int orientation = autoHideOrientation_;
    if (autoHideSite_) autoHideSite_->RemoveFromHideZone(this);
    autoHideSite_ = nullptr;
    autoHideOrientation_ = kAutoHideNone;
    SetAutoHideRoot(nullptr);
    // Without restore the control just drops out of the zone: no events, and it is not shown.
    if (!announce) return;
    placement_->restoreHint = orientation;
    TvzCustomDockingControl* previous = manager_->Operation();
    manager_->SetOperation(this);
    auto unmark = rtl::ScopeExit([&] { manager_->SetOperation(previous); });
    Show();
    DoAutoHideChanged();
}

void TvzCustomDockingControl::LeaveHiddenGroup() {
    // The root itself is left alone, because for it this would mean taking the whole group out of
    // the zone.
    if (!autoHideRoot_ || autoHideRoot_ == this) return;
    if (TvzCustomDockingSite* site = autoHideRoot_->autoHideSite_)
        site->RemoveFromHiddenGroup(autoHideRoot_, this);
    SetAutoHideRoot(nullptr);
}

void TvzCustomDockingControl::JoinHiddenGroup(TvzCustomDockingControl* root) {
    SetAutoHideRoot(root);
    if (TvzCustomDockingSite* site = root->autoHideSite_) site->AddToHiddenGroup(root, this);
}

void TvzCustomDockingControl::StandApart() {
    if (!manager_) return;
    if (autoHideRoot_ == this) Pin();
    // Hidden with a group: the part that holds it leaves the group, which stays in its zone.
    if (TvzCustomDockingSite* site = autoHideRoot_ ? autoHideRoot_->autoHideSite_ : nullptr) {
        TSiteUpdate update(manager_, site->SiteId());
        TvzCustomDockingControl* part = this;
        // Climbs to the direct child of the group's root, so that everything nested with this
        // control leaves as one piece.
        while (part->container_ != autoHideRoot_)
            part = part->container_;
        part->SetContainer(nullptr);
        // The part docks along the top of what the site shows, or becomes the root of an empty
        // site.
        if (TvzCustomDockingControl* root = site->Root()) {
            manager_->Docker(root)->Dock(drtTop, part, false);
        } else {
            site->SetRoot(part);
            part->ShowInContainer();
        }
    }
    // Tabbed, maybe in a tab container inside another: from the nearest one outwards.
    for (;;) {
        TvzCustomDockingControl* part = this;
        // TypeId 3 marks a tab container. `part` ends as its direct child that holds this control.
        while (part->container_ && part->container_->TypeId() != 3)
            part = part->container_;
        TvzCustomDockingContainer* tabs = part->container_;
        if (!tabs) return;
        TSiteUpdate update(manager_, tabs->SiteId());
        // The part takes the place of the whole tab container, which is left detached with its
        // remaining tabs.
        tabs->ReplaceWith(part);
        // No tabs remain, so the container goes and the search continues further out.
        if (tabs->ChildCount() == 0) {
            tabs->Release();
            continue;
        }
        // The remaining tabs start at the part's lower edge, with the height their container last
        // recorded, and dock below it.
        const ui::TRect& whole = part->ScreenRect();
        tabs->SetScreenRect(ui::Bounds(whole.Left, whole.Bottom, whole.Width(), tabs->Placement().size.Y));
        manager_->Docker(part)->Dock(drtBottom, tabs, false);
    }
}

void TvzCustomDockingControl::SetAutoHideRoot(TvzCustomDockingControl* root) {
    autoHideRoot_ = root;
    // AutoHidden and the commands look at each control's own pointer, so the subtree must agree on
    // the root.
    for (TvzCustomDockingControl* child : children_)
        child->SetAutoHideRoot(root);
    if (!IsDestroying()) UpdateActionStates();
}

bool TvzCustomDockingControl::Close(bool force) {
    // `force` skips only the site's permission to undock; the close query below is still asked.
    if (!force && !MayUndock()) return false;
    TSiteUpdate update(manager_, siteId_);
    // While this flag is set DoHide also runs DoHideEx, so haDestroy can take effect on a close
    // but not when a control is merely moved.
    stateFlags_.Include(csfClosing);
    auto unmark = rtl::ScopeExit([this] { stateFlags_.Exclude(csfClosing); });
    // A drag of this control ends first, as Escape ends it: its windows may go with the close.
    if (manager_) manager_->CancelDrags(this);
    // A container that has already asked its children left the answer here, and it is used once
    // instead of asking again. 0 means not asked.
    const bool allowed = closeAnswer_ != 0 ? closeAnswer_ == 1 : DoCloseQuery(false);
    closeAnswer_ = 0;
    if (!allowed) return false;
    // Backwards, because each child that closes leaves the list.
    for (int i = ChildCount() - 1; i >= 0; --i)
        children_[static_cast<std::size_t>(i)]->Close(true);
    // A child that stayed keeps this container open, in its place and its zone.
    if (children_.empty()) {
        LeaveHideZone(false);
        Detach(true);
    }
    if (manager_ && manager_->Items().Contains(this)) Changed(dccControlState);
    return true;
}

bool TvzCustomDockingControl::Hide(bool force) {
    CheckState({csfLoading, csfReplacing});
    // The close may free this control (haDestroy outside an update): only locals are used afterwards.
    TvzCustomDockingManager* manager = manager_;
    // A drag of this control ends first, as Escape ends it, and leaves no operation behind.
    if (manager) manager->CancelDrags(this);
    TvzCustomDockingControl* previous = manager ? manager->Operation() : nullptr;
    // Being the current operation lets Detach record the placement, which a later Show returns to.
    if (manager) manager->SetOperation(this);
    auto restore = rtl::ScopeExit([&] {
        if (manager) manager->SetOperation(previous);
    });
    return Close(force);
}

void TvzCustomDockingControl::Show() {
    CheckState({csfLoading, csfReplacing});
    // Marked before the restore, because SetParent shows the window only when visible_ is set.
    MarkVisible();
    placement_->Restore();
}

void TvzCustomDockingControl::MakeVisible() {
    TvzCustomDockingSite* site = DecidingSite();
    // A control with no deciding site falls back to the manager's holding site; without a manager
    // it restores itself.
    if (!site && manager_) site = manager_->HoldingSite();
    if (site)
        site->ShowControl(this, true, true);
    else
        Show();
}

void TvzCustomDockingControl::Float(const ui::TRect& rect, int windowState) {
    if (!manager_) return;
    TvzCustomDockingControl* previous = manager_->Operation();
    manager_->SetOperation(this);
    auto restore = rtl::ScopeExit([&] { manager_->SetOperation(previous); });
    TSiteUpdate update(manager_, siteId_);
    // A site that forbids undocking stops the move. A hidden control goes on regardless, as it has
    // no place to be taken from.
    if (!Detach(false) && DockState() != dsHidden) return;
    TvzCustomDockingSite* site = manager_->CreateFloatingSite(rect, false);
    if (!site) return;
    // Detach cleared the mark; it has to be set again before the new site takes the control, or
    // the window would stay invisible there.
    MarkVisible();
    site->SetRoot(this);
    site->Show();
    if (ui::TCustomForm* form = ui::GetParentForm(site)) {
        form->SetWindowState(StoredWindowState(windowState));
        form->Show();
        form->BringToFront();
    }
    SetFocus();
    Changed(dccControlState);
}

void TvzCustomDockingControl::ShowInContainer() {
    if (container_) {
        // From the outermost container inwards: each one comes into view itself before it shows
        // its child.
        container_->ShowInContainer();
        container_->ShowChild(this);
    }
    MarkVisible();
    SetVisible(true);
}

void TvzCustomDockingControl::ReplaceWith(TvzCustomDockingControl* other) {
    // A control inside `other` cannot be replaced by it, as the tree would close into a loop.
    for (const TvzCustomDockingControl* up = container_; up; up = up->container_)
        if (up == other) throw EvzDocking(texts::sParentInChildOperation);
    if (other == this || !other) return;
    const bool wasActive = manager_ && manager_->ActiveControl() == other;
    TSiteUpdate update(manager_, siteId_);
    // Replacements of the same control can nest; the flag goes only when the last of them ends.
    ++other->replaceCount_;
    other->stateFlags_.Include(csfReplacing);
    auto unmark = rtl::ScopeExit([other] {
        if (--other->replaceCount_ == 0) other->stateFlags_.Exclude(csfReplacing);
    });
    const bool otherVisible = other->visible_;
    other->Detach(true);
    // Detach cleared the mark, but this is a change of place, so the control keeps the visibility
    // it came with.
    other->visible_ = otherVisible;
    other->alignment_ = alignment_;
    if (container_) {
        // `other` goes in next to this control before this one leaves, so its place among the
        // siblings is known.
        container_->InsertChild(this, true, other);
        Detach(true);
    } else if (TvzCustomDockingSite* site = ParentSite()) {
        // The site takes the other control before it lets this one go (SetRoot detaches it): a
        // floating site left without a root at any moment gives up its form.
        site->SetRoot(other);
    }
    other->SetScreenRect(screenRect_);
    // A caption the user gave a container passes on to the container that takes its place.
    if (other->IsContainer() && IsContainer() && !caption_.empty()) other->SetCaption(caption_);
    if (wasActive) manager_->SetActiveControl(other);
}

void TvzCustomDockingControl::SetFocus() {
    ShowInContainer();
    // Each container up to the root remembers this panel itself, not the branch leading to it, so
    // a container's SetFocus comes straight back here.
    for (TvzCustomDockingContainer* up = container_; up; up = up->Container()) {
        up->SetFocusedChild(this);
    }
    if (manager_) manager_->SetActiveControl(this);
    FocusWindow();
}

void TvzCustomDockingControl::FocusWindow() {
    if (!Showing() || !CanFocus()) return;
    // Kept in a local because the focus change can alter activeControl_. The panel takes the focus
    // first, then hands it to the window that last had it inside.
    ui::TWinControl* remembered = activeControl_;
    ui::TCustomControl::SetFocus();
    if (remembered && remembered->CanFocus()) remembered->SetFocus();
}

void TvzCustomDockingControl::SetActiveControl(ui::TWinControl* control) {
    // A window on its way out would never tell that it has gone.
    if (control && control->IsDestroying()) control = nullptr;
    if (control == activeControl_) return;
    // A window of this control's owner is linked through the owner alone, which tells nobody while it
    // destroys all it owns: such a window may be gone already, and there is no link to undo.
    if (activeControl_ && !activeSharesOwner_) activeControl_->RemoveFreeNotification(this);
    activeControl_ = control;
    // Noted now, because the window can no longer be asked for its owner once it is gone.
    activeSharesOwner_ = control && control->Owner() == Owner();
    if (activeControl_) activeControl_->FreeNotification(this);
}

void TvzCustomDockingControl::Notification(ui::TComponent* component, ui::TOperation operation) {
    ui::TCustomControl::Notification(component, operation);
    // The remembered window is going; the pointer must not outlive it.
    if (operation == ui::opRemove && component == activeControl_) activeControl_ = nullptr;
}

void TvzCustomDockingControl::FocusMoved(ui::TWinControl* focused) {
    // Focus that went elsewhere is ignored, and so is the focus traffic of a teardown.
    if (!manager_ || !focused || IsDestroying() || manager_->IsDestroying() || !ContainsControl(focused))
        return;
    // Focus on the panel itself does not overwrite the inner window it remembers.
    if (focused != this) SetActiveControl(focused);
    for (TvzCustomDockingContainer* up = container_; up; up = up->Container())
        up->SetFocusedChild(this);
    manager_->SetActiveControl(this);
}

void TvzCustomDockingControl::ChildPressed() {
    // A press on a window inside activates the panel even when that window takes no keyboard
    // focus. The focus itself is not moved.
    if (!manager_ || DockState() == dsHidden) return;
    for (TvzCustomDockingContainer* up = container_; up; up = up->Container())
        up->SetFocusedChild(this);
    manager_->SetActiveControl(this);
}

void TvzCustomDockingControl::WndProc(ui::TMessage& message) {
    switch (message.Msg) {
    case ui::CM_MOUSELEAVE:
        // {-1, -1} stands for no point on the caption, so the hint settings saved earlier come
        // back.
        if (hintsManaged_) ManageCaptionHints({-1, -1});
        break;
    case ui::CM_HINTSHOW: {
        auto* info = reinterpret_cast<ui::THintInfo*>(message.LParam);
        std::string hint;
        ui::TRect area;
        if (CaptionHint(info->CursorPos, hint, area)) {
            info->HintStr = hint;
            info->CursorRect = area;
            // A non-zero result suppresses the hint, so a button whose command has no hint text
            // shows no empty box.
            message.Result = hint.empty() ? 1 : 0;
            return;
        }
        break;
    }
    case ui::CM_FOCUSCHANGED:
        FocusMoved(reinterpret_cast<ui::TWinControl*>(message.LParam));
        break;
    case ui::WM_PARENTNOTIFY:
        if (message.WParam == ui::WM_LBUTTONDOWN || message.WParam == ui::WM_RBUTTONDOWN ||
            message.WParam == ui::WM_MBUTTONDOWN)
            ChildPressed();
        break;
    case ui::CM_DIALOGKEY:
        // Ctrl+Tab goes to the windows inside first (a page control turns its pages with it); else,
        // while the keyboard is in this active control, the container shows its next panel.
        ui::TCustomControl::WndProc(message);
        if (message.Result == 0 && message.WParam == ui::VK_TAB && manager_ &&
            manager_->ActiveControl() == this && container_ && ui::Screen &&
            ContainsControl(ui::Screen->ActiveControl())) {
            const ui::TShiftState shift = ui::KeyboardShiftState();
            if (shift.Contains(ui::ssCtrl) && container_->SelectNextChild(!shift.Contains(ui::ssShift), this))
                message.Result = 1;
        }
        return;
    default:
        break;
    }
    ui::TCustomControl::WndProc(message);
}

bool TvzCustomDockingControl::IsDragShift(ui::TShiftState shift) const {
    if (!manager_) return false;
    const auto holds = [&](TvzDockingShiftState keys) {
        const ui::TShiftState wanted = ShiftOf(keys);
        // All keys of a set must be down, and extra ones do no harm: Ctrl+Left is held while
        // Ctrl+Shift+Left is pressed. An empty set always counts as held.
        return (shift * wanted) == wanted;
    };
    return holds(manager_->AutoDragKey()) || holds(manager_->AutoDockKey());
}

void TvzCustomDockingControl::StartDrag() {
    if (!manager_) return;
    // The drag starts from where the button went down, not from where the cursor has got to since.
    if (TvzCustomMover* mover = manager_->Mover(this))
        mover->StartMove(this, ClientToScreen(mouseDownPoint_));
}

void TvzCustomDockingControl::AddAction(std::unique_ptr<TvzCustomDockAction> action) {
    // Read before the move empties the pointer. An id already in use has its old action replaced
    // and freed.
    const int id = action->Id();
    actions_[id] = std::move(action);
}

TvzCustomDockAction* TvzCustomDockingControl::Actions(int id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second.get();
}

void TvzCustomDockingControl::CreateActions() {
    for (int kind = 0; kind < static_cast<int>(DefaultDockCommands().size()); ++kind) {
        auto action = std::make_unique<TvzDefaultDockAction>(this, kind);
        action->OnExecute = [this](TvzCustomDockAction* a) {
            // The cast holds because the handler is set on an action created as this very type.
            ExecuteDefaultAction(*static_cast<TvzDefaultDockAction*>(a));
        };
        actions_[action->Id()] = std::move(action);
    }
    for (int alignment = 0; alignment < static_cast<int>(AlignDockCommands().size()); ++alignment) {
        auto action = std::make_unique<TvzAlignDockAction>(this, alignment);
        action->OnExecute = [this](TvzCustomDockAction* a) {
            ExecuteAlign(*static_cast<TvzAlignDockAction*>(a));
        };
        actions_[action->Id()] = std::move(action);
    }
    const TvzDockCommand& rename = RenameDockCommand();
    auto action = std::make_unique<TvzCustomDockAction>(this, rename.id);
    action->SetCaption(rename.caption);
    action->SetHint(rename.hint);
    action->OnExecute = [this](TvzCustomDockAction*) { ExecuteRename(); };
    actions_[rename.id] = std::move(action);
}

ui::TCustomForm* TvzCustomDockingControl::MaximizableForm() const {
    // Only the root of a site, with no container around it, stands for the whole form and may
    // maximize it.
    const TvzCustomDockingSite* site = container_ ? nullptr : ParentSite();
    return site && site->Root() == this ? site->MaximizableForm() : nullptr;
}

int TvzCustomDockingControl::MaximizeState() const {
    // For a form's root the window state counts, 1 when maximized; a panel inside a container
    // reports its own state.
    if (const ui::TCustomForm* form = MaximizableForm())
        return form->WindowState() == ui::wsMaximized ? 1 : 0;
    return panelState_;
}

void TvzCustomDockingControl::UpdateActionStates() {
    TvzActionContext context;
    TvzCustomDockingSite* site = DecidingSite();
    context.mayUndock = MayUndock();
    context.autoHidden = AutoHidden();
    context.floating = DockState() == dsFloating;
    context.panelState = MaximizeState();
    context.canMaximize = (container_ && container_->AllowsMaximize()) || MaximizableForm();
    context.alignment = alignment_;
    if (site) {
        // Asks about the same control SetAutoHide would act on: the container when it hides
        // together with its child.
        TvzCustomDockingControl* subject = container_ && container_->AutoHidesWithChild(this)
                                               ? static_cast<TvzCustomDockingControl*>(container_)
                                               : this;
        context.canAutoHide = site->CanAutoHide(subject);
        context.canPin = site->CanPin(subject);
    }
    ApplyActionStates(*this, context);
    // The buttons show or vanish with the commands' states, so they are laid out after the states
    // are applied.
    if (captionButtons_) captionButtons_->LayoutButtons();
    if (IsDestroying() || !Parent() || !manager_) return;
    manager_->DoUpdateActions(this);
    if (OnUpdateActions) {
        GuardEvent([&] { OnUpdateActions(this); });
    }
}

void TvzCustomDockingControl::ExecuteDefaultAction(TvzDefaultDockAction& action) {
    switch (action.Kind()) {
    case 0:
        // An auto-hidden panel closes as a docked one does: out of its zone, not only slid in.
        Hide(false);
        break;
    case 1:
        placement_->RestoreFloating();
        break;
    case 2:
        SetAutoHide(true);
        break;
    case 3:
        SetAutoHide(false);
        break;
    case 4:
    case 5:
        // The form's root maximizes the window itself; other panels ask their container to make
        // room. Kind 4 maximizes and kind 5 restores.
        if (ui::TCustomForm* form = MaximizableForm()) {
            form->SetWindowState(action.Kind() == 4 ? ui::wsMaximized : ui::wsNormal);
            // A window state change does not pass through SetPanelState, so the commands are
            // refreshed here.
            UpdateActionStates();
        } else if (container_) {
            if (action.Kind() == 4)
                container_->MaximizeChild(this);
            else
                container_->RestoreChildren();
        }
        break;
    case 6: {
        const ui::TRect caption = CaptionRect();
        // Opens under the middle of the caption: at x = 100 for a caption 200 wide.
        PopupDockMenu(ClientToScreen({caption.Width() / 2, caption.Bottom}));
        break;
    }
    case 7:
        if (OnCustomButtonClick) GuardEvent([&] { OnCustomButtonClick(this, &action); });
        break;
    default:
        break;
    }
}

void TvzCustomDockingControl::ExecuteAlign(TvzAlignDockAction& action) {
    SetAlignment(action.Alignment());
}

void TvzCustomDockingControl::ExecuteRename() {
    if (!manager_) return;
    std::string caption = Caption();
    // The handler edits a copy, so a rename that is turned down leaves the caption as it was.
    if (manager_->DoRename(this, caption)) SetCaption(caption);
}

void TvzCustomDockingControl::PopupDockMenu(ui::TPoint point) {
    // Prepared before the popup handlers run, so they get the finished menu and can still adjust
    // it or refuse it.
    menu_->Prepare();
    if (point == ui::TPoint{-1, -1}) point = ui::TMouse::CursorPos();
    if (DoCaptionPopup(menu_, point)) menu_->Popup(point.X, point.Y);
}

void TvzCustomDockingControl::Changed(TvzDockControlChange change) {
    if (!manager_) return;
    // The site is refreshed first, then the manager, the containers and the control's own handler
    // hear of the change.
    manager_->RefreshSite(siteId_, false);
    manager_->DoChange(this, change);
    if (container_) container_->ChildChanged(change);
    if (OnChange && !manager_->IsDestroying()) {
        GuardEvent([&] { OnChange(this, change); });
    }
}

void TvzCustomDockingControl::ChildChanged(TvzDockControlChange change) {
    if (container_) container_->ChildChanged(change);
}

void TvzCustomDockingControl::DoDock(int /*index*/, TvzCustomDockingControl* child) {
    if (manager_) {
        manager_->RefreshSite(siteId_, false);
        // Only the outermost container reports to the site, while the manager hears of a docking
        // at any level.
        if (!container_)
            if (TvzCustomDockingSite* site = ParentSite()) site->DoDock(child);
        manager_->DoDock(this, child);
    }
}

void TvzCustomDockingControl::DoUndock(int /*index*/, TvzCustomDockingControl* child) {
    if (manager_) {
        manager_->RefreshSite(siteId_, false);
        if (!container_)
            if (TvzCustomDockingSite* site = ParentSite()) site->DoUndock(child);
        manager_->DoUndock(this, child);
    }
}

void TvzCustomDockingControl::DoShow() {
    if (!manager_ || manager_->IsDestroying()) return;
    if (OnShow) {
        GuardEvent([&] { OnShow(this); });
    }
    manager_->DoShow(this);
}

void TvzCustomDockingControl::MarkVisible() {
    if (visible_) return;
    // Set before the event, so a handler that shows the control again does not raise it twice.
    visible_ = true;
    DoShow();
}

void TvzCustomDockingControl::DoHide() {
    if (!manager_ || manager_->IsDestroying()) return;
    if (OnHide) {
        GuardEvent([&] { OnHide(this); });
    }
    manager_->DoHide(this);
    if (stateFlags_.Contains(csfClosing)) DoHideEx();
}

void TvzCustomDockingControl::DoHideEx() {
    if (!manager_ || manager_->IsDestroying()) return;
    // haHide unless the control's handler or, after it, the manager changes it. The release is
    // queued, because callers up the stack still use the control.
    TvzHideAction action = haHide;
    if (OnHideEx) {
        GuardEvent([&] { OnHideEx(this, action); });
    }
    manager_->DoHideEx(this, action);
    if (action == haDestroy) manager_->QueueRelease(this);
}

bool TvzCustomDockingControl::DoCloseQuery(bool remember) {
    bool allow = true;
    if (!IsDestroying() && manager_ && !manager_->IsDestroying()) {
        if (OnCloseQuery) {
            GuardEvent([&] { OnCloseQuery(this, allow); });
        }
        // The manager gets the control's answer and has the last word.
        manager_->DoCloseQuery(this, allow);
    }
    // A refusal ends the close it was asked for: kept, it would refuse the next one unasked.
    if (remember) closeAnswer_ = allow ? 1 : 0;
    return allow;
}

bool TvzCustomDockingControl::DoCaptionPopup(ui::TPopupMenu* menu, ui::TPoint /*point*/) {
    bool allow = true;
    if (OnCaptionPopup) {
        GuardEvent([&] { OnCaptionPopup(this, menu, allow); });
    }
    // A refusal by the control's own handler is final; the manager is then not asked.
    if (allow && manager_) allow = manager_->DoCaptionPopup(this, menu);
    return allow;
}

void TvzCustomDockingControl::DoPopupMenuCreate() {
    if (OnPopupMenuCreate) {
        GuardEvent([&] { OnPopupMenuCreate(this, menu_); });
    }
    if (manager_) manager_->DoPopupMenuCreate(this, menu_);
}

// ---- Painting and input ----

void TvzCustomDockingControl::Paint() {
    if (!manager_) return;
    manager_->Style()->PaintControl(*Canvas(), ClientRect(),
                                    FramedAsTab() ? uistyle::dckTabControl : uistyle::dckRegularControl);
    PaintCaption();
}

void TvzCustomDockingControl::PaintCaption() {
    const ui::TRect caption = CaptionRect();
    // Told even when there is no caption, so that the buttons disappear with it.
    captionButtons_->SetCaptionShown(caption.Height() > 0);
    if (caption.Height() <= 0) return;
    // The area comes before VisibleWidth is read, as the layout it triggers settles that width.
    captionButtons_->SetButtonArea(caption);
    const uistyle::TvzImage image{manager_->Images(), imageIndex_, ShowsImage()};
    const int textWidth = caption.Width() - captionButtons_->VisibleWidth() - manager_->Metric(3);
    // Kept for CaptionHint, which offers the full text only when it was cut. With 200 pixels,
    // buttons of 45 and a metric of 5, 150 remain: text of 120 and an image of 16 fit.
    captionFits_ =
        MeasureText(*manager_->Style()->CaptionFont(), rtl::Utf8ToUtf16(ui::StripHotkey(Caption()))).cx +
            (image.Valid() ? image.Width() : 0) <=
        textWidth;
    manager_->Style()->PaintCaption(*Canvas(), caption, rtl::Utf8ToUtf16(Caption()),
                                    static_cast<uistyle::TvzDockCaptionState>(CaptionPaintState()), textWidth,
                                    true, image);
    captionButtons_->Paint(*Canvas(), CaptionPaintState());
}

void TvzCustomDockingControl::Resize() {
    ui::TCustomControl::Resize();
    // Buttons first: the minimum size depends on the width they take.
    captionButtons_->SetButtonArea(CaptionRect());
    UpdateMinSize();
}

TvzCustomDockingContainer* TvzCustomDockingControl::BarContainerAt(ui::TPoint point) {
    if (!manager_ || !InCaptionText(point)) return nullptr;
    const ui::TPoint screen = ClientToScreen(point);
    const int margin = manager_->Style()->GetMetric(3);
    // From the nearest container outwards; the first one with a bar close to the point wins.
    for (TvzCustomDockingContainer* outer = container_; outer; outer = outer->Container())
        if (outer->SplitterCursorAt(screen, margin) != ui::crDefault) return outer;
    return nullptr;
}

bool TvzCustomDockingControl::InCaptionText(ui::TPoint point) {
    const ui::TRect caption = CaptionRect();
    return caption.Contains(point) && !captionButtons_->ButtonAt(point);
}

void TvzCustomDockingControl::MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
    ui::TCustomControl::MouseDown(button, shift, x, y);
    mouseDownPoint_ = {x, y};
    // The press is offered in turn to the buttons, to a nearby bar and to the drag, and whoever
    // takes it ends the search.
    if (captionButtons_->MouseDown({x, y})) return;
    if (!InCaptionText({x, y}) || !manager_) return;
    // A press a little past a bar resizes instead of tearing the panel off.
    if (button == ui::mbLeft)
        if (TvzCustomDockingContainer* outer = BarContainerAt({x, y});
            outer && outer->GrabSplitter(ClientToScreen({x, y}), manager_->Style()->GetMetric(3)))
            return;
    if (button == ui::mbLeft && !shift.Contains(ui::ssDouble) && IsDragShift(shift) &&
        !manager_->Operation() && manager_->CaptureMouse(this)) {
        // Only a candidate so far: MouseMove starts the drag once the cursor has gone far enough,
        // so a plain click moves nothing.
        dragPending_ = true;
    }
}

void TvzCustomDockingControl::MouseMove(ui::TShiftState shift, int x, int y) {
    ui::TCustomControl::MouseMove(shift, x, y);
    captionButtons_->MouseMove({x, y});
    mouseOverCaption_ = InCaptionText({x, y});
    ManageCaptionHints({x, y});
    // The caption's margin next to a bar shows the bar's cursor.
    const TvzCustomDockingContainer* outer = dragPending_ ? nullptr : BarContainerAt({x, y});
    SetCursor(outer ? outer->SplitterCursorAt(ClientToScreen({x, y}), manager_->Style()->GetMetric(3))
                    : ui::crDefault);
    if (!dragPending_ || !manager_) return;
    // The keys must still be held when the distance is reached. The pending mark and the capture
    // are given up before the mover takes over.
    if (Distance(mouseDownPoint_, {x, y}) >= manager_->Metric(2) && IsDragShift(shift)) {
        dragPending_ = false;
        manager_->CaptureMouse(nullptr);
        StartDrag();
    }
}

void TvzCustomDockingControl::MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
    ui::TCustomControl::MouseUp(button, shift, x, y);
    // Released before the threshold: it was a click, so the capture goes back.
    if (dragPending_) {
        dragPending_ = false;
        if (manager_) manager_->CaptureMouse(nullptr);
    }
    if (captionButtons_->MouseUp({x, y})) return;
    if (button == ui::mbRight && InCaptionText({x, y})) PopupDockMenu(ClientToScreen({x, y}));
}

void TvzCustomDockingControl::DblClick() {
    ui::TCustomControl::DblClick();
    // The second press must not grow into a drag after the command has run.
    dragPending_ = false;
    // The press that began the double click is already recorded.
    if (!InCaptionText(mouseDownPoint_)) return;
    // Floating panels go back to their docked place; for others the configured command runs, if
    // there is one.
    if (DockState() == dsFloating)
        placement_->RestoreDocked();
    else if (TvzCustomDockAction* action = Actions(doubleClickCommand_))
        action->Execute();
}

bool TvzCustomDockingControl::CaptionHint(ui::TPoint point, std::string& hint, ui::TRect& area) {
    if (TvzDockButton* button = captionButtons_->ButtonAt(point)) {
        const TvzCustomDockAction* action = button->Link().Action();
        // False leaves the hint to the inherited handling; true means that the text and area given
        // here apply.
        if (!manager_ || !manager_->ShowDockButtonHint() || !action) return false;
        hint = action->Hint();
        area = button->Bounds();
        return true;
    }
    if (!InCaptionText(point) || captionFits_) return false;
    hint = ui::StripHotkey(Caption());
    area = CaptionRect();
    return true;
}

void TvzCustomDockingControl::ManageCaptionHints(ui::TPoint point) {
    std::string hint;
    ui::TRect area;
    const bool managed = CaptionHint(point, hint, area);
    // Only a change matters: saving again while hints are managed would overwrite the user's
    // settings with the ones forced here.
    if (managed == hintsManaged_) return;
    if (managed) {
        savedShowHint_ = ShowHint();
        savedParentShowHint_ = ParentShowHint();
        hintsManaged_ = true;
        SetShowHint(true);
    } else {
        hintsManaged_ = false;
        SetShowHint(savedShowHint_);
        // Restored last, so the inherited setting has the final say over ShowHint.
        SetParentShowHint(savedParentShowHint_);
    }
}

} // namespace docking
