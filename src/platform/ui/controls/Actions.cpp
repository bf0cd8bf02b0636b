/*
 * Runs commands and keeps the clients that show them in step. A client's link registers with its
 * action; the action's setters push new values through the links and then fire OnChange. A run
 * goes from the link to the action, which offers it to its list's handler before its own. Lists
 * also refresh their actions when idle and look them up by shortcut. Loops that call handlers
 * mostly walk a copy of the vector, because a handler may register or remove entries.
 */
#include "platform/ui/controls/Actions.h"

#include "platform/rtl/ScopeExit.h"
#include "platform/ui/canvas/ImageList.h"

#include <algorithm>

namespace ui {

TBasicAction::TBasicAction(TComponent* owner) : TComponent(owner) {}

TBasicAction::~TBasicAction() {
    Destroying();
    // The clients keep their links; they only lose the action.
    for (TBasicActionLink* link : std::vector<TBasicActionLink*>(clients_)) {
        // Cleared before Change, so the link's OnChange receives null and the link's destructor
        // will not reach for the destroyed action.
        link->action_ = nullptr;
        link->Change();
    }
}

bool TBasicAction::Execute() {
    if (!OnExecute) return false;
    OnExecute(this);
    return true;
}

bool TBasicAction::Update() {
    if (!OnUpdate) return false;
    OnUpdate(this);
    return true;
}

void TBasicAction::RegisterChanges(TBasicActionLink* link) {
    // Duplicates are not checked here; SetAction avoids them by returning early when the action is
    // unchanged.
    clients_.push_back(link);
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* link) {
    clients_.erase(std::remove(clients_.begin(), clients_.end(), link), clients_.end());
}

void TBasicAction::Change() {
    if (OnChange) OnChange(this);
}

TBasicActionLink::~TBasicActionLink() {
    if (action_) action_->UnRegisterChanges(this);
}

// Only moves the registration. No state is pushed to the client at this point; it hears of later
// changes.
void TBasicActionLink::SetAction(TBasicAction* action) {
    if (action == action_) return;
    if (action_) action_->UnRegisterChanges(this);
    action_ = action;
    if (action_) action_->RegisterChanges(this);
}

bool TBasicActionLink::Execute(TComponent* component) {
    if (!action_) return false;
    // Kept in a local because the handler may point the link at another action, and the component
    // must be cleared on the action it was set on. The scope guard also clears it when the handler
    // throws.
    TBasicAction* action = action_;
    action->SetActionComponent(component);
    rtl::ScopeExit reset([action] { action->SetActionComponent(nullptr); });
    return action->Execute();
}

bool TBasicActionLink::Update() {
    return action_ && action_->Update();
}

void TBasicActionLink::Change() {
    if (OnChange) OnChange(action_);
}

TContainedAction::~TContainedAction() {
    SetActionList(nullptr);
}

void TContainedAction::SetActionList(TCustomActionList* list) {
    if (list == actionList_) return;
    // The old list is left before the new one is joined. RemoveAction and AddAction write
    // actionList_ themselves, so it is not set here.
    if (actionList_) actionList_->RemoveAction(this);
    if (list) list->AddAction(this);
}

void TContainedAction::SetCategory(const std::string& category) {
    if (category == category_) return;
    category_ = category;
    if (actionList_ && actionList_->OnChange) actionList_->OnChange(actionList_);
}

int TContainedAction::Index() const {
    return actionList_ ? actionList_->IndexOf(this) : -1;
}

bool TContainedAction::Execute() {
    if (actionList_ && actionList_->ExecuteAction(this)) return true;
    return TBasicAction::Execute();
}

bool TContainedAction::Update() {
    if (actionList_ && actionList_->UpdateAction(this)) return true;
    return TBasicAction::Update();
}

// Links get the new value while the field still holds the old one, so a link that reads the action
// back sees the previous state. The field is stored before Change, so OnChange handlers see the
// new one. An equal value does nothing, and links that are not TActionLink are skipped.
template <class T, class Push>
void TCustomAction::SetState(T& field, const T& value, Push push) {
    if (field == value) return;
    for (TBasicActionLink* client : std::vector<TBasicActionLink*>(Clients()))
        if (auto* link = dynamic_cast<TActionLink*>(client)) push(*link, value);
    field = value;
    Change();
}

void TCustomAction::SetCaption(const std::string& caption) {
    SetState(caption_, caption, [](TActionLink& link, const std::string& v) { link.SetCaption(v); });
}

void TCustomAction::SetChecked(bool checked) {
    if (checked == checked_) return;
    // Group 0 means ungrouped. With A checked in group 2, checking B first unchecks A, with A's
    // own notifications, and then checks B, so for a moment neither is checked. The nested calls
    // pass false and therefore skip this block.
    if (checked && groupIndex_ > 0 && ActionList()) {
        TCustomActionList* list = ActionList();
        for (int i = 0; i < list->ActionCount(); ++i) {
            auto* other = dynamic_cast<TCustomAction*>(list->Actions(i));
            if (other && other != this && other->groupIndex_ == groupIndex_) other->SetChecked(false);
        }
    }
    SetState(checked_, checked, [](TActionLink& link, bool v) { link.SetChecked(v); });
}

void TCustomAction::SetEnabled(bool enabled) {
    SetState(enabled_, enabled, [](TActionLink& link, bool v) { link.SetEnabled(v); });
}

void TCustomAction::SetVisible(bool visible) {
    SetState(visible_, visible, [](TActionLink& link, bool v) { link.SetVisible(v); });
}

void TCustomAction::SetHint(const std::string& hint) {
    SetState(hint_, hint, [](TActionLink& link, const std::string& v) { link.SetHint(v); });
}

void TCustomAction::SetImageIndex(int index) {
    SetState(imageIndex_, index, [](TActionLink& link, int v) { link.SetImageIndex(v); });
}

void TCustomAction::SetShortCut(TShortCut shortCut) {
    SetState(shortCut_, shortCut, [](TActionLink& link, TShortCut v) { link.SetShortCut(v); });
}

void TCustomAction::SetHelpContext(int context) {
    SetState(helpContext_, context, [](TActionLink& link, int v) { link.SetHelpContext(v); });
}

void TCustomAction::SetGroupIndex(int index) {
    SetState(groupIndex_, index, [](TActionLink& link, int v) { link.SetGroupIndex(v); });
}

void TCustomAction::SetAutoCheck(bool autoCheck) {
    SetState(autoCheck_, autoCheck, [](TActionLink& link, bool v) { link.SetAutoCheck(v); });
}

bool TCustomAction::Execute() {
    // Both suspended states block running, including the one that shows actions as enabled.
    if (ActionList() && ActionList()->State() != asNormal) return false;
    // Must come before the enabled test, since the update may change enabled_.
    Update();
    if (!enabled_) return false;
    // A checked action in group 1 stays checked when run again, while one in group 0 toggles off.
    // The toggle comes before the handler, so OnExecute sees the new Checked value.
    if (autoCheck_ && !(checked_ && groupIndex_ > 0)) SetChecked(!checked_);
    return TContainedAction::Execute();
}

bool TCustomAction::Update() {
    bool handled = TContainedAction::Update();
    // This sets the state both ways: without an update handler, an action disabled by hand is
    // enabled again at the next update if it has an OnExecute. Only the action's own OnExecute
    // counts, not the list's.
    if (!handled && disableIfNoHandler_) SetEnabled(static_cast<bool>(OnExecute));
    return handled;
}

bool TCustomAction::DoHint(std::string& hint) {
    bool canShow = true;
    if (OnHint) OnHint(hint, canShow);
    return canShow;
}

void TCustomAction::Assign(const TPersistent* source) {
    auto* action = dynamic_cast<const TCustomAction*>(source);
    // Any other kind of source is left to the base class.
    if (!action) return TContainedAction::Assign(source);
    SetCategory(action->Category());
    SetAutoCheck(action->autoCheck_);
    SetCaption(action->caption_);
    SetChecked(action->checked_);
    SetEnabled(action->enabled_);
    SetGroupIndex(action->groupIndex_);
    SetHelpContext(action->helpContext_);
    SetHint(action->hint_);
    SetImageIndex(action->imageIndex_);
    SetShortCut(action->shortCut_);
    SetVisible(action->visible_);
    OnExecute = action->OnExecute;
    OnUpdate = action->OnUpdate;
    OnHint = action->OnHint;
}

TCustomAction* TActionLink::CustomAction() const {
    // Null both without an action and for one that is not a TCustomAction; the link's Is...Linked
    // tests rest on this.
    return dynamic_cast<TCustomAction*>(Action());
}

namespace {

// Not owned, and may be null. A list registers only in its constructor, so one created while this
// is null gets no idle updates.
TIdleUpdates* idleUpdates = nullptr;

} // namespace

void SetIdleUpdates(TIdleUpdates* updates) {
    idleUpdates = updates;
}

TCustomActionList::TCustomActionList(TComponent* owner) : TComponent(owner) {
    if (idleUpdates) idleUpdates->AddIdleUpdate(this, [this] { UpdateActions(); });
}

TCustomActionList::~TCustomActionList() {
    // Marks the list first, so that RemoveAction does not fire OnChange during destruction.
    Destroying();
    if (idleUpdates) idleUpdates->RemoveIdleUpdate(this);
    // Each call leads to RemoveAction, which shortens the vector, so the loop ends. The actions
    // themselves are not deleted here.
    while (!actions_.empty())
        actions_.back()->SetActionList(nullptr);
}

TContainedAction* TCustomActionList::Actions(int index) const {
    if (index < 0 || index >= ActionCount()) rtl::ListIndexError(index);
    return actions_[index];
}

void TCustomActionList::AddAction(TContainedAction* action) {
    actions_.push_back(action);
    action->actionList_ = this;
    // Asks for the notice that Notification turns into a removal when the action is destroyed.
    action->FreeNotification(this);
    if (OnChange) OnChange(this);
}

void TCustomActionList::RemoveAction(TContainedAction* action) {
    auto found = std::find(actions_.begin(), actions_.end(), action);
    // An action that is already gone is ignored, so a late notification does no harm.
    if (found == actions_.end()) return;
    actions_.erase(found);
    action->actionList_ = nullptr;
    action->RemoveFreeNotification(this);
    if (OnChange && !IsDestroying()) OnChange(this);
}

void TCustomActionList::SetImages(TCustomImageList* images) {
    SetImageListSlot(images_, images, nullptr, this);
    if (OnChange) OnChange(this);
}

int TCustomActionList::IndexOf(const TContainedAction* action) const {
    auto found = std::find(actions_.begin(), actions_.end(), action);
    return found == actions_.end() ? -1 : static_cast<int>(found - actions_.begin());
}

void TCustomActionList::SetState(TActionListState state) {
    if (state == state_) return;
    state_ = state;
    // The earlier enabled values are not kept. Back in asNormal, they change only as later updates
    // or setters set them.
    if (state_ != asSuspendedEnabled) return;
    // Suspended but usable: every action shows enabled.
    for (TContainedAction* action : actions_)
        if (auto* custom = dynamic_cast<TCustomAction*>(action)) custom->SetEnabled(true);
}

bool TCustomActionList::ExecuteAction(TBasicAction* action) {
    if (!OnExecute) return false;
    // Starts false, so a handler that leaves it alone lets the action's own OnExecute run as well.
    bool handled = false;
    OnExecute(action, handled);
    return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* action) {
    // While suspended the list's handler is not asked, but a direct Update on an action still
    // reaches its own OnUpdate.
    if (!OnUpdate || state_ != asNormal) return false;
    bool handled = false;
    OnUpdate(action, handled);
    return handled;
}

void TCustomActionList::UpdateActions() {
    if (updating_ || state_ != asNormal) return;
    updating_ = true;
    // Clears the flag even when a handler throws; otherwise idle updates would stop for good.
    rtl::ScopeExit done([this] { updating_ = false; });
    for (TContainedAction* action : std::vector<TContainedAction*>(actions_))
        action->Update();
}

bool TCustomActionList::IsShortCut(uint16_t key, TShiftState shift) {
    TShortCut wanted = ShortCut(key, shift);
    // Actions without a shortcut hold scNone, so without this test such a key would match the
    // first of them.
    if (wanted == scNone || state_ != asNormal) return false;
    for (TContainedAction* action : std::vector<TContainedAction*>(actions_)) {
        auto* custom = dynamic_cast<TCustomAction*>(action);
        if (!custom || custom->ShortCut() != wanted) continue;
        custom->Update();
        // The first match decides: when it is disabled, later actions with the same shortcut are
        // not tried.
        if (!custom->Enabled()) return false;
        // The result is not used, so the key counts as taken even when no handler ran.
        custom->Execute();
        return true;
    }
    return false;
}

void TCustomActionList::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation != opRemove) return;
    // Drops the pointer to a destroyed image list, which this list does not own.
    if (component == images_) images_ = nullptr;
    if (auto* action = dynamic_cast<TContainedAction*>(component)) RemoveAction(action);
}

} // namespace ui
