/*
 * Defines the commands of a docking control, passes their changes on to the clients that show
 * them, and fills the control's pop-up menu. A command keeps a list of links; a setter that
 * changes a value calls each link, which hands the command to its client. A menu item copies
 * caption, hint, image and flags from it and sends clicks back to Execute. Build creates the fixed
 * lines of the menu, and Prepare then has the control update its command states before it adapts
 * the items to them.
 */
#include "docking/docks/vzDockActions.h"

#include "docking/docks/vzDockContainer.h"
#include "docking/docks/vzDockControl.h"
#include "docking/docks/vzDockManager.h"
#include "docking/stream/vzDockTexts.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <array>

namespace docking {

// A row's place must equal its kind, because the default action finds its row by kind; at() raises
// std::out_of_range outside 0 to 9. The two custom rows share texts and image and differ in id and
// kind.
const std::vector<TvzDockCommand>& DefaultDockCommands() {
    static const std::vector<TvzDockCommand> commands = {
        {cmdHide, 0, texts::sButtonHideMenu, texts::sButtonHide, 0},
        {cmdUndock, 1, texts::sButtonUndockMenu, texts::sButtonUndock, 1},
        {cmdAutoHide, 2, texts::sButtonAutoHideMenu, texts::sButtonAutoHide, 2},
        {cmdPin, 3, texts::sButtonAutoHideOnMenu, texts::sButtonAutoHideOn, 3},
        {cmdMaximize, 4, texts::sButtonMaximizeMenu, texts::sButtonMaximize, 4},
        {cmdRestore, 5, texts::sButtonRestoreMenu, texts::sButtonRestore, 5},
        {cmdMenu, 6, texts::sButtonMenuMenu, texts::sButtonMenu, 7},
        {cmdCustom, 7, texts::sButtonCustomMenu, texts::sButtonCustom, 6},
        {cmdHelp, 8, texts::sButtonHelpMenu, texts::sButtonHelp, 8},
        {cmdCustom2, 9, texts::sButtonCustomMenu, texts::sButtonCustom, 6},
    };
    return commands;
}

// Rows are found by alignment value, not by id, and the two orders differ: Left is row 1, but its
// id lies 3 above that of Client.
const std::vector<TvzDockCommand>& AlignDockCommands() {
    static const std::vector<TvzDockCommand> commands = {
        {cmdAlignClient, alnClient, texts::sAlignClientMenu, texts::sAlignClient, -1},
        {cmdAlignLeft, alnLeft, texts::sAlignLeftMenu, texts::sAlignLeft, -1},
        {cmdAlignTop, alnTop, texts::sAlignTopMenu, texts::sAlignTop, -1},
        {cmdAlignRight, alnRight, texts::sAlignRightMenu, texts::sAlignRight, -1},
        {cmdAlignBottom, alnBottom, texts::sAlignBottomMenu, texts::sAlignBottom, -1},
    };
    return commands;
}

const TvzDockCommand& RenameDockCommand() {
    static const TvzDockCommand command{cmdRename, -1, texts::sRenameMenu, texts::sRenameHint, -1};
    return command;
}

// ---- TvzDockActionLink ----

void TvzDockActionLink::SetAction(TvzCustomDockAction* action) {
    if (action == action_) return;
    if (action_) {
        auto& links = action_->links_;
        const auto it = std::find(links.begin(), links.end(), this);
        // Both sides must agree: a link that points to a command is in that command's list exactly
        // once.
        if (it == links.end()) throw rtl::EAssertionFailed("The link is not attached to its command");
        links.erase(it);
    }
    action_ = action;
    if (action_) action_->links_.push_back(this);
    // The client is told of a null command too, so its callback has to cope with one.
    Change();
}

void TvzDockActionLink::Change() {
    // A client that changes the command from within its callback is not called again by this link,
    // which would otherwise recurse.
    if (busy_ || !onChange_) return;
    busy_ = true;
    try {
        onChange_(action_);
    } catch (...) {
        // Left set, the flag would silence the link for good after one exception.
        busy_ = false;
        throw;
    }
    busy_ = false;
}

// ---- TvzCustomDockAction ----

TvzCustomDockAction::TvzCustomDockAction(TvzCustomDockingControl* control, int id)
    : control_(control), id_(id) {
    if (!control) throw rtl::EAssertionFailed("A dock command needs its docking control");
}

TvzCustomDockAction::~TvzCustomDockAction() {
    *alive_ = false;
    // A copy is walked because a callback may attach or detach links. The pointer is cleared
    // first, so that the client sees null and not a command half destroyed.
    for (TvzDockActionLink* link : std::vector(links_)) {
        link->action_ = nullptr;
        link->Change();
    }
}

void TvzCustomDockAction::Changed() {
    // Inside a bracket the change is only noted; the outermost EndUpdate calls here again to send
    // it.
    if (updateCount_ > 0) {
        changedInUpdate_ = true;
        return;
    }
    for (TvzDockActionLink* link : std::vector(links_))
        link->Change();
}

void TvzCustomDockAction::EndUpdate() {
    if (updateCount_ <= 0) throw rtl::EAssertionFailed("Unbalanced EndUpdate of a dock command");
    // With two brackets open the first EndUpdate takes the count from 2 to 1 and returns; the
    // second reaches 0 and notifies, unless nothing changed.
    if (--updateCount_ > 0 || !changedInUpdate_) return;
    changedInUpdate_ = false;
    Changed();
}

// The id, the control and the two handlers stay those of the target.
void TvzCustomDockAction::Assign(const TvzCustomDockAction& source) {
    BeginUpdate();
    SetCaption(source.caption_);
    SetHint(source.hint_);
    SetEnabled(source.enabled_);
    SetImageIndex(source.imageIndex_);
    SetChecked(source.checked_);
    EndUpdate();
}

void TvzCustomDockAction::Execute(ui::TMenuItem* trigger) {
    if (!enabled_ || control_->IsDestroying()) return;
    trigger_ = trigger;
    // What the action does may free the action itself (undocking rebuilds a container's actions).
    struct Reset {
        // Holds its own share of the flag, since the member alive_ goes with the action. It clears
        // the trigger on each way out, a refusal or an exception included, but touches the action
        // only while that still exists.
        TvzCustomDockAction* self;
        std::shared_ptr<bool> alive;
        ~Reset() {
            if (*alive) self->trigger_ = nullptr;
        }
    } reset{this, alive_};
    if (OnQuery) {
        bool allow = true;
        OnQuery(this, allow);
        if (!allow) return;
    }
    if (OnExecute) OnExecute(this);
}

// ---- TvzDefaultDockAction, TvzAlignDockAction ----

TvzDefaultDockAction::TvzDefaultDockAction(TvzCustomDockingControl* control, int kind)
    : TvzCustomDockAction(control, DefaultDockCommands().at(static_cast<std::size_t>(kind)).id) {
    SetKind(kind);
}

void TvzDefaultDockAction::SetKind(int kind) {
    // Looked up before anything changes, so a kind out of range raises and leaves the action as it
    // was. The id stays the one given at construction.
    const TvzDockCommand& command = DefaultDockCommands().at(static_cast<std::size_t>(kind));
    kind_ = kind;
    BeginUpdate();
    SetCaption(command.caption);
    SetHint(command.hint);
    SetImageIndex(command.imageIndex);
    SetEnabled(true);
    SetChecked(false);
    EndUpdate();
}

// From another default action only the kind is taken: caption, hint and image come from the table
// again, and its enabled and checked flags are not carried over.
void TvzDefaultDockAction::Assign(const TvzCustomDockAction& source) {
    if (const auto* other = dynamic_cast<const TvzDefaultDockAction*>(&source))
        SetKind(other->kind_);
    else
        TvzCustomDockAction::Assign(source);
}

// The lookup for the base class checks the range before the number is cast to an alignment.
TvzAlignDockAction::TvzAlignDockAction(TvzCustomDockingControl* control, int alignment)
    : TvzCustomDockAction(control, AlignDockCommands().at(static_cast<std::size_t>(alignment)).id),
      alignment_(static_cast<TvzAlignment>(alignment)) {
    const TvzDockCommand& command = AlignDockCommands().at(static_cast<std::size_t>(alignment));
    SetCaption(command.caption);
    SetHint(command.hint);
}

// ---- Enabling and checking ----

void ApplyActionStates(TvzCustomDockingControl& control, const TvzActionContext& c) {
    // A control need not have every command; missing ones are passed over. Maximize and Restore
    // exclude each other by panelState, Auto Hide and Pin by autoHidden. An auto-hidden panel
    // therefore gets neither Maximize nor Restore, whatever its container allows.
    const auto set = [&](int id, bool enabled) {
        if (TvzCustomDockAction* action = control.Actions(id)) action->SetEnabled(enabled);
    };
    set(cmdHide, c.mayUndock);
    set(cmdUndock, c.mayUndock && !c.autoHidden && !c.floating);
    set(cmdMaximize, !c.autoHidden && c.panelState != 1 && c.canMaximize);
    set(cmdRestore, !c.autoHidden && c.panelState == 1 && c.canMaximize);
    set(cmdAutoHide, !c.autoHidden && c.canAutoHide);
    set(cmdPin, c.autoHidden && c.canPin);
    for (const TvzDockCommand& command : AlignDockCommands()) {
        TvzCustomDockAction* action = control.Actions(command.id);
        if (!action) continue;
        action->SetEnabled(!c.autoHidden);
        action->SetChecked(!c.autoHidden && c.alignment == command.kind);
    }
    // The program has no context help to run: Help is never offered.
    set(cmdHelp, false);
}

// ---- TvzDockMenuItem ----

TvzDockMenuItem::TvzDockMenuItem(ui::TComponent* owner)
    : ui::TMenuItem(owner), link_([this](TvzCustomDockAction* action) {
          // Without a command the item keeps its last texts. The link's destructor also comes
          // through here with null when a command is still attached, and the item must not be
          // touched then.
          if (!action) return;
          SetCaption(action->Caption());
          SetHint(action->Hint());
          SetImageIndex(action->ImageIndex());
          SetEnabled(action->Enabled());
          SetChecked(action->Checked());
      }) {}

void TvzDockMenuItem::Click() {
    // An item whose command is gone acts as a plain menu item.
    if (TvzCustomDockAction* action = link_.Action())
        action->Execute(this);
    else
        ui::TMenuItem::Click();
}

// ---- TvzDockMenu ----

TvzDockMenu::TvzDockMenu(TvzCustomDockingControl* control) : ui::TPopupMenu(control), control_(control) {
    if (!control) throw rtl::EAssertionFailed("A dock menu needs its docking control");
}

ui::TMenuItem* TvzDockMenu::AddItem(const std::string& caption, const std::string& hint, int tag) {
    auto* item = new ui::TMenuItem(this);
    item->SetCaption(caption);
    item->SetHint(hint);
    item->SetTag(tag);
    Items()->Add(item);
    return item;
}

void TvzDockMenu::AddCommandItem(int id) {
    auto* item = new TvzDockMenuItem(this);
    item->SetTag(id);
    // Attaching fills in the texts and flags at once through the link. If the control has no such
    // command, the item is still added, with only its tag set.
    item->SetDockAction(control_->Actions(id));
    Items()->Add(item);
}

void TvzDockMenu::Build() {
    Clear();
    alignItem_ = AddItem(texts::sAlignMenu, texts::sAlignHint, cmdAlignGroup);
    AddItem("-", "", cmdAlignGroup);
    for (int id : {cmdHide, cmdUndock, cmdRename, cmdRestore, cmdMaximize})
        AddCommandItem(id);
    autoHideItem_ = AddItem(texts::sAutoHideMenu, texts::sAutoHideHint, cmdAutoHide);
    autoHideItem_->OnClick = [this](ui::TObject*) {
        // The return after Execute matters: pinning may enable Auto Hide, and going on would then
        // hide the panel again. Under ApplyActionStates at most one of the two is enabled, so the
        // line works as a toggle.
        for (int id : {cmdPin, cmdAutoHide}) {
            TvzCustomDockAction* action = control_->Actions(id);
            if (action && action->Enabled()) {
                action->Execute(autoHideItem_);
                return;
            }
        }
    };
    AddItem("-", "", cmdSeparator);
    AddCommandItem(cmdHelp);
}

void TvzDockMenu::Clear() {
    Items()->Clear();
    // The pointers must not outlive the items; null also tells Prepare that there is nothing of
    // Build's to update.
    alignItem_ = nullptr;
    autoHideItem_ = nullptr;
}

void TvzDockMenu::Prepare() {
    // Has to come first, as everything below reads the enabled and checked flags.
    control_->UpdateActionStates();
    const TvzCustomDockingManager* manager = control_->DockingManager();
    SetImages(manager ? manager->MenuImages() : nullptr);
    // A command that cannot run is not offered, nor the line that leads to it.
    ui::TMenuItem* items = Items();
    for (int i = 0; i < items->Count(); ++i) {
        auto* item = dynamic_cast<TvzDockMenuItem*>(items->Items(i));
        // Items without a command get 0 and are skipped. 0xF007 + 0x120 = 0xF127 is the tab
        // container's copy of Help.
        const int id = item && item->DockAction() ? item->DockAction()->Id() : 0;
        if (id != cmdHelp && id != cmdHelp + cmdTabCopyOffset) continue;
        item->SetVisible(item->DockAction()->Enabled());
        if (i > 0 && items->Items(i - 1)->Caption() == "-") items->Items(i - 1)->SetVisible(item->Visible());
    }
    // A menu that a control filled itself after Clear has neither item and is done here.
    if (!alignItem_ || !autoHideItem_) return;
    const TvzCustomDockAction* autoHide = control_->Actions(cmdAutoHide);
    const TvzCustomDockAction* pin = control_->Actions(cmdPin);
    // Both commands are used without a null test, so a control whose menu comes from Build must
    // own them.
    const bool either = autoHide->Enabled() || pin->Enabled();
    autoHideItem_->SetEnabled(either);
    autoHideItem_->SetVisible(either);
    // Pin is enabled only for an auto-hidden panel, so the check mark shows that state.
    autoHideItem_->SetChecked(pin->Enabled());

    // Left and top first, client in the middle, right and bottom last.
    static constexpr std::array<TvzAlignment, 5> kMenuOrder = {alnLeft, alnTop, alnClient, alnRight,
                                                               alnBottom};
    alignItem_->Clear();
    const TvzCustomDockingContainer* container = control_->Container();
    for (TvzAlignment alignment : kMenuOrder) {
        // Without a container the only candidate is client alignment.
        const bool allowed = container ? container->AlignmentAllowed(alignment) : alignment == alnClient;
        TvzCustomDockAction* action = control_->Actions(AlignDockCommands()[alignment].id);
        if (!allowed || !action->Enabled()) continue;
        auto* item = new ui::TMenuItem(this);
        item->SetCaption(action->Caption());
        item->SetHint(action->Hint());
        item->SetChecked(action->Checked());
        item->SetImageIndex(action->ImageIndex());
        item->SetTag(alignment);
        // Sets the alignment directly, not through Execute, so the command's OnQuery and OnExecute
        // are not called.
        item->OnClick = [this, alignment](ui::TObject*) { control_->SetAlignment(alignment); };
        alignItem_->Add(item);
    }
    // A single entry offers no choice; the list shows from two on.
    alignItem_->SetVisible(alignItem_->Count() > 1);
}

} // namespace docking
