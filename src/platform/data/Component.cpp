/*
 * Supplies what persistent objects and components share: copying between classes, class names for
 * messages, a tree of owners with unique names, and a last stop for exceptions. An owner deletes
 * its components, and a component that goes tells those that asked to hear of it. Components with
 * different owners keep each other in lists for this, while siblings are reached through their
 * owner. Notices travel down the tree by Notification, and loading and destruction are marked on
 * whole subtrees.
 */
#include "platform/data/Component.h"

#include "platform/data/NameCompare.h"
#include "platform/rtl/Format.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cxxabi.h>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace data {

namespace {

bool IsValidIdent(std::string_view name) {
    // The cast matters: isalpha is undefined for a negative char, which bytes above 127 can be.
    auto isAlpha = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
    if (name.empty() || !isAlpha(name[0])) return false;
    return std::all_of(name.begin() + 1, name.end(),
                       [&](char c) { return isAlpha(c) || std::isdigit(static_cast<unsigned char>(c)); });
}

} // namespace

// ---- EAbort and the application's exception handler ----

void Abort() {
    throw EAbort("Operation aborted");
}

namespace {

std::mutex& HandlerLock() {
    // Made on first use, so it is ready even for code that runs during static initialisation.
    static std::mutex lock;
    return lock;
}

TExceptionHandler& Handler() {
    static TExceptionHandler handler;
    return handler;
}

} // namespace

void SetApplicationExceptionHandler(TExceptionHandler handler) {
    std::lock_guard guard(HandlerLock());
    Handler() = std::move(handler);
}

void HandleApplicationException(std::exception_ptr error) {
    if (!error) return;
    try {
        // Throwing the error again is the way to learn its type from an exception_ptr. An EAbort
        // ends here without a message.
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        return;
    } catch (...) {
        // Any other error is reported below.
    }
    TExceptionHandler handler;
    {
        std::lock_guard guard(HandlerLock());
        // Copied under the lock and called outside it, so a handler may itself set another one
        // without a deadlock.
        handler = Handler();
    }
    if (handler) {
        handler(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Unknown exception\n");
    }
}

// ---- TPersistent ----

std::string TPersistent::ClassName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The demangled name comes from malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 ? demangled.get() : mangled;
    // Keeps what follows the last scope: data::TComponent becomes TComponent.
    const size_t scope = name.rfind("::");
    return scope == std::string::npos ? name : name.substr(scope + 2);
}

void TPersistent::Assign(const TPersistent* source) {
    if (!source) AssignError(nullptr);
    // Either side can supply the copying: the target by overriding Assign, the source by
    // overriding AssignTo. When neither does, AssignTo ends in the target's AssignError, which
    // throws. AssignError also stops a null source before this line.
    source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) const {
    dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* source) const {
    throw rtl::EConversionError(rtl::Format("Cannot assign a %s to a %s",
                                            source ? source->ClassName() : std::string("nil"), ClassName()));
}

// ---- TComponent ----

TComponent::TComponent(TComponent* owner) {
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Marks the whole subtree first, so that those notified below can already see it is going.
    Destroying();
    while (!freeNotifies_.empty()) {
        TComponent* other = freeNotifies_.back();
        freeNotifies_.pop_back();
        // The link is cut on both sides before the notice, so neither holds a pointer to the other
        // while it runs. The list is read afresh each round, as a notice may change it.
        other->RemoveFreeNotify(this);
        other->Notification(this, opRemove);
    }
    DestroyComponents();
    // Null when the owner is the one deleting this component, since DestroyComponents detaches it
    // first.
    if (owner_) owner_->RemoveComponent(this);
}

void TComponent::SetName(const std::string& name) {
    if (name == name_) return;
    if (!name.empty() && !IsValidIdent(name))
        throw EComponentError(rtl::Format("'%s' is not a valid component name", name));
    // Both checks throw before the name is set, so a refused name leaves the old one in place.
    if (owner_) owner_->ValidateRename(this, name);
    name_ = name;
}

void TComponent::ValidateRename(const TComponent* component, std::string_view newName) const {
    if (newName.empty()) return;
    const TComponent* existing = FindComponent(newName);
    // The component itself is no clash, so it may take a name that SameName holds equal to its
    // present one.
    if (existing && existing != component)
        throw EComponentError(rtl::Format("A component named %s already exists", newName));
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount()) rtl::ListIndexError(index);
    return components_[index];
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    if (name.empty()) return nullptr;
    for (TComponent* c : components_)
        if (SameName(c->name_, name)) return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
    // Comes first: on a clash the component stays with its former owner.
    ValidateRename(component, component->name_);
    if (component->owner_) component->owner_->RemoveComponent(component);
    Insert(component);
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    // Sent while the component is still in the list, so its siblings and the component itself hear
    // of it before the link is cut.
    Notification(component, opRemove);
    Remove(component);
}

void TComponent::Insert(TComponent* component) {
    components_.push_back(component);
    component->owner_ = this;
}

void TComponent::Remove(TComponent* component) {
    std::erase(components_, component);
    component->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        // The newest goes first. The list is read again each time, as a destructor may remove
        // other components.
        TComponent* last = components_.back();
        // A sibling that asked to hear of it is told before it goes.
        if (last->siblingNotices_)
            RemoveComponent(last);
        else
            Remove(last);
        delete last;
    }
}

void TComponent::Destroying() {
    // A child deleted later by its owner is already marked and stops here, without another walk of
    // its subtree.
    if (IsDestroying()) return;
    state_.Include(csDestroying);
    for (TComponent* c : components_)
        c->Destroying();
}

void TComponent::BeginLoading() {
    state_.Include(csLoading);
    for (TComponent* c : components_)
        c->BeginLoading();
}

void TComponent::EndLoading() {
    // Children first: when an owner's Loaded runs, those of its components have run. A component
    // not marked as loading gets no Loaded call.
    for (TComponent* c : components_)
        c->EndLoading();
    if (!state_.Contains(csLoading)) return;
    state_.Exclude(csLoading);
    Loaded();
}

void TComponent::CancelLoading() {
    for (TComponent* c : components_)
        c->CancelLoading();
    // Ends loading without calling Loaded.
    state_.Exclude(csLoading);
}

void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this) return;
    // Components of one owner hear of each other through the owner, also while it frees them.
    if (owner_ && component->owner_ == owner_) {
        siblingNotices_ = true;
        component->siblingNotices_ = true;
        return;
    }
    // Entered on both sides, so whichever goes first can take itself out of the other's list.
    AddFreeNotify(component);
    component->AddFreeNotify(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    if (!component) return;
    RemoveFreeNotify(component);
    component->RemoveFreeNotify(this);
}

void TComponent::AddFreeNotify(TComponent* component) {
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
        freeNotifies_.push_back(component);
}

void TComponent::RemoveFreeNotify(TComponent* component) {
    std::erase(freeNotifies_, component);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    // Drops the link to a component that goes. An override that does not call this method keeps
    // that link and also stops the notice from reaching its own components.
    if (operation == opRemove && component) RemoveFreeNotification(component);
    // Copy: a notified component may free or re-parent one of its siblings.
    const std::vector<TComponent*> children = components_;
    for (TComponent* c : children)
        if (std::find(components_.begin(), components_.end(), c) != components_.end())
            c->Notification(component, operation);
}

} // namespace data
