/*
 * Lets components see a control's messages by replacing its WindowProc. The process-wide hook list
 * holds one TControlHook for a control, and the TUxWindowHook components attached to that control
 * share it. A message enters TControlHook::WindowProc, is offered to the components, goes on to
 * the previous procedure and is offered again afterwards. Subclassing again after WM_DESTROY and
 * freeing an unused control hook are posted through the list, so they run after the message in
 * progress.
 */
#include "imaging/uUxHook.h"

#include "platform/rtl/ScopeExit.h"
#include "platform/ui/messages/PostedCalls.h"
#include "platform/ui/windows/Forms.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace imaging {

namespace {

constexpr uint32_t WM_QUIT = 0x0012;

// Every control hook of the process, with the deferred work of re-hooking and freeing them.
class THookList {
public:
    THookList() = default;
    ~THookList() {
        while (!hooks_.empty())
            delete hooks_.back(); // leaves the list itself
    }
    THookList(const THookList&) = delete;
    THookList& operator=(const THookList&) = delete;

    // A null control finds nothing, even though a control hook may itself hold a null control.
    TControlHook* Find(const ui::TWinControl* control) const {
        if (!control) return nullptr;
        auto found = std::find_if(hooks_.begin(), hooks_.end(),
                                  [control](const TControlHook* hook) { return hook->Control() == control; });
        return found == hooks_.end() ? nullptr : *found;
    }

    TControlHook* Get(ui::TWinControl* control) {
        if (TControlHook* found = Find(control)) return found;
        auto hook = std::make_unique<TControlHook>();
        // Listed before SetControl, so a failure has to take it out again; the unique_ptr then
        // frees it. After success the list owns the hook.
        hooks_.push_back(hook.get());
        try {
            hook->SetControl(control);
        } catch (...) {
            Remove(hook.get());
            throw;
        }
        return hook.release();
    }

    void Remove(const TControlHook* hook) { std::erase(hooks_, hook); }
    bool Contains(const TControlHook* hook) const {
        return std::find(hooks_.begin(), hooks_.end(), hook) != hooks_.end();
    }

    void Post(uint32_t msg, TControlHook* hook);

private:
    void WindowProc(uint32_t msg, TControlHook* hook) {
        try {
            // The hook may have been deleted between posting and this call, so the pointer is only
            // compared until it is found in the list.
            if (!Contains(hook)) return;
            if (msg == CM_REHOOKWINDOW)
                hook->HookWindow();
            else if (msg == CM_RELEASEHOOK && hook->HookCount() == 0)
                delete hook;
        } catch (...) {
            data::HandleApplicationException(std::current_exception());
        }
    }

    std::vector<TControlHook*> hooks_;
};

// Lives from the first attachment to the end of the program.
std::unique_ptr<THookList>& HookList() {
    static std::unique_ptr<THookList> list;
    return list;
}

void THookList::Post(uint32_t msg, TControlHook* hook) {
    // The call finds the list again: it may have gone meanwhile.
    ui::PostCall(this, [msg, hook] {
        if (auto& list = HookList()) list->WindowProc(msg, hook);
    });
}

} // namespace

// TUxWindowHook

TUxWindowHook::TUxWindowHook(data::TComponent* owner) : TComponent(owner) {}

TUxWindowHook::~TUxWindowHook() {
    Destroying();
    SetActive(false);
    SetWinControl(nullptr);
}

void TUxWindowHook::SetActive(bool value) {
    if (value == active_) return;
    if (value)
        Attach();
    else
        Detach();
}

void TUxWindowHook::Attach() {
    // Without a control only the flag is set; SetWinControl attaches later, when a control is
    // given.
    if (control_ && !IsDestroying()) {
        if (!HookList()) HookList() = std::make_unique<THookList>();
        HookList()->Get(control_)->AddHook(this);
    }
    active_ = true;
}

void TUxWindowHook::Detach() {
    if (hook_) hook_->RemoveHook(this);
    active_ = false;
}

ui::TWinControl* TUxWindowHook::WinControl() const {
    // While attached, the shared control hook decides which control this is; control_ answers only
    // when detached.
    return hook_ ? hook_->Control() : control_;
}

void TUxWindowHook::SetWinControl(ui::TWinControl* control) {
    if (control == WinControl()) return;
    // Detach clears active_, so the wish to be active is kept here and restored by the Attach at
    // the end.
    const bool wasActive = active_;
    TControlHook* left = hook_;
    Detach();
    control_ = control;
    // Asks the control to report its destruction, which arrives in Notification and drops the
    // pointer.
    if (control) control->FreeNotification(this);
    // Posted, not deleted at once: a message handler may change the control while this very
    // control hook is still running its WindowProc.
    if (left && left->HookCount() == 0 && HookList()) HookList()->Post(CM_RELEASEHOOK, left);
    if (wasActive) Attach();
}

bool TUxWindowHook::IsForm() const {
    return WinControl() && WinControl() == Owner() && dynamic_cast<ui::TCustomForm*>(Owner());
}

void TUxWindowHook::SetIsForm(bool value) {
    // False does nothing: it does not release a form already hooked.
    if (value)
        if (auto* form = dynamic_cast<ui::TCustomForm*>(Owner())) SetWinControl(form);
}

bool TUxWindowHook::IsFormStored(const TUxWindowHook* ancestor) const {
    // With an ancestor only a difference is written; without one, only true.
    return ancestor ? IsForm() != ancestor->IsForm() : IsForm();
}

void TUxWindowHook::DefineProperties(data::TFiler& filer) {
    filer.DefineProperty(
        "IsForm", [this](data::TReader& reader) { SetIsForm(reader.ReadBoolean()); },
        [this](data::TWriter& writer) { writer.WriteBoolean(IsForm()); },
        IsFormStored(dynamic_cast<const TUxWindowHook*>(filer.Ancestor())));
}

void TUxWindowHook::NotifyBeforeMessage(ui::TMessage& msg, bool& handled) {
    if (BeforeMessage) BeforeMessage(this, msg, handled);
}

void TUxWindowHook::NotifyAfterMessage(ui::TMessage& msg, bool& handled) {
    if (AfterMessage) AfterMessage(this, msg, handled);
}

void TUxWindowHook::Notification(data::TComponent* component, data::TOperation operation) {
    TComponent::Notification(component, operation);
    // Lets go of the control when it or the owner is removed, so that no pointer to a destroyed
    // control stays behind.
    if (operation == data::opRemove && (component == WinControl() || component == Owner() || !Owner()))
        SetWinControl(nullptr);
}

// TControlHook

// The window procedure installed on the control; recognised by its type and its hook.
struct TControlHook::THookProc {
    TControlHook* hook;
    void operator()(ui::TMessage& msg) const { hook->WindowProc(msg); }
};

TControlHook::~TControlHook() {
    // Set first, so that HookWindow and CanNotify refuse any further work during the teardown.
    destroying_ = true;
    if (auto& list = HookList()) list->Remove(this);
    // RemoveHook clears each component's hook_, so none keeps a pointer to this object, and the
    // last removal restores the window procedure.
    while (!hooks_.empty())
        RemoveHook(hooks_.back());
    control_ = nullptr;
}

void TControlHook::SetControl(ui::TWinControl* control) {
    if (control == control_) return;
    // Must come before control_ changes, because prevProc_ belongs to the old control.
    UnhookWindow();
    control_ = control;
    if (!hooks_.empty()) HookWindow();
}

void TControlHook::AddHook(TUxWindowHook* hook) {
    if (std::find(hooks_.begin(), hooks_.end(), hook) == hooks_.end()) {
        hooks_.push_back(hook);
        hook->hook_ = this;
        // A hook made by THookList::Get already has this control, so this returns at once and the
        // HookWindow below does the subclassing.
        SetControl(hook->control_);
    }
    HookWindow();
}

void TControlHook::RemoveHook(TUxWindowHook* hook) {
    hook->hook_ = nullptr;
    std::erase(hooks_, hook);
    if (hooks_.empty()) UnhookWindow();
}

void TControlHook::HookWindow() {
    // A control hook without hook components has nothing to subclass for; its control may be gone.
    if (!control_ || destroying_ || hooks_.empty() || control_->IsDestroying() ||
        control_->ComponentState().Contains(data::csDesigning))
        return;
    // Creates the window handle if there is none yet.
    control_->HandleNeeded();
    const auto* installed = control_->WindowProc.target<THookProc>();
    // Makes repeated calls harmless: saving our own procedure as prevProc_ would make WindowProc
    // call itself without end.
    if (installed && installed->hook == this) return;
    prevProc_ = control_->WindowProc;
    control_->WindowProc = THookProc{this};
}

void TControlHook::UnhookWindow() {
    // A control being destroyed keeps whatever it has: its window procedure goes with it.
    if (control_ && prevProc_ && !control_->IsDestroying()) {
        const auto* installed = control_->WindowProc.target<THookProc>();
        // Restores only while our procedure is the outermost. If something else has been installed
        // over it, putting prevProc_ back would throw that away.
        if (installed && installed->hook == this) control_->WindowProc = prevProc_;
    }
    prevProc_ = nullptr;
}

bool TControlHook::CanNotify() const {
    return !hooks_.empty() && control_ && !destroying_ && !control_->IsDestroying();
}

void TControlHook::Notify(ui::TMessage& msg, bool& handled, bool before) {
    if (!CanNotify()) return;
    // A handler may detach hooks: ask those still attached, last attached first.
    const std::vector<TUxWindowHook*> hooks = hooks_;
    // An event that sets handled ends the round, so hooks attached earlier are not asked.
    for (auto it = hooks.rbegin(); it != hooks.rend() && !handled; ++it) {
        if (std::find(hooks_.begin(), hooks_.end(), *it) == hooks_.end()) continue;
        try {
            if (before)
                (*it)->NotifyBeforeMessage(msg, handled);
            else
                (*it)->NotifyAfterMessage(msg, handled);
        } catch (...) {
            // Reported here, so one failing handler neither keeps the message from the other hooks
            // nor escapes into the window procedure.
            data::HandleApplicationException(std::current_exception());
        }
    }
}

void TControlHook::WindowProc(ui::TMessage& msg) {
    if (!control_) return;
    bool handled = false;
    if (msg.Msg != WM_QUIT) Notify(msg, handled, true);
    // WM_DESTROY reaches the control even when handled, since its window is going away regardless;
    // AfterMessage is then called as well.
    if (!handled || msg.Msg == ui::WM_DESTROY) {
        // Runs when this block ends, also when the control's procedure throws. afterHandled starts
        // false, so it only stops the remaining AfterMessage calls.
        rtl::ScopeExit after([this, &msg] {
            bool afterHandled = false;
            Notify(msg, afterHandled, false);
        });
        // Unhooking inside the call replaces the procedure being called: call a copy.
        const auto previous = prevProc_;
        // Without a saved procedure, as after UnhookWindow in a BeforeMessage handler, the message
        // goes straight to the control's WndProc.
        if (previous)
            previous(msg);
        else
            control_->WndProc(msg);
    }
    if (msg.Msg == ui::WM_DESTROY) {
        UnhookWindow();
        // A window can be destroyed only to be created again while its control lives on. The
        // posted call then subclasses it anew, and HookWindow creates the handle if needed.
        if (HookList() && !destroying_ && !control_->IsDestroying()) HookList()->Post(CM_REHOOKWINDOW, this);
    }
}

} // namespace imaging
