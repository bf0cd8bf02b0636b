/*
 * Answers Qt's requests for a widget's accessible interface by sending its control WM_GETOBJECT
 * and wrapping the object that comes back. The object travels through the integer message result
 * as a handle: LresultFromObject files it in a table and ObjectFromLresult redeems it once. One
 * mutex guards that table and the use count that decides whether handles are given out. Changes
 * flow the other way, from a control to Qt events.
 */
#include "platform/ui/controls/Accessibility.h"

#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/controls/Controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QWidget>

#include <map>
#include <mutex>

namespace ui {

namespace {

struct TBinding {
    std::mutex lock;
    int useCount = 0;
    bool loaded = false;
    // Weak pointers, so a handle does not keep its object alive. The control must hold its own
    // reference until the handle is redeemed, or the lookup yields null.
    std::map<intptr_t, std::weak_ptr<IAccessible>> handedOut;
    // Incremented before use, so the first handle is 1 and 0 stays free to mean "no object". A
    // release does not reset it, so an old handle cannot match a newer object.
    intptr_t lastHandle = 0;
};

TBinding& Binding() {
    static TBinding binding;
    return binding;
}

QAccessible::Role QtRole(TAccessibleRole role) {
    switch (role) {
    case TAccessibleRole::Outline:
        return QAccessible::Tree;
    case TAccessibleRole::OutlineItem:
        return QAccessible::TreeItem;
    default:
        return QAccessible::Client;
    }
}

// A focused item of a control: no window of its own.
class TAccessibleItem : public QAccessibleInterface {
public:
    // The parent is a plain pointer: the parent control deletes this item in its own destructor,
    // so it outlives the item.
    explicit TAccessibleItem(QAccessibleInterface* parent) : parent_(parent) {}
    void SetObject(IAccessiblePtr object) { object_ = std::move(object); }

    bool isValid() const override { return object_ != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent_->window(); }
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation) const override {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return parent_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && object_ ? ToQString(object_->Name()) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return object_ ? ToQRect(object_->Location()) : QRect(); }
    QAccessible::Role role() const override {
        return object_ ? QtRole(object_->Role()) : QAccessible::NoRole;
    }
    // An item is made only for the focused child, so these flags are fixed instead of being asked
    // of the object.
    QAccessible::State state() const override {
        QAccessible::State s;
        s.focusable = s.focused = s.selectable = s.selected = true;
        return s;
    }

private:
    QAccessibleInterface* parent_;
    IAccessiblePtr object_;
};

// A control whose window answered the object request.
class TAccessibleControl : public QAccessibleWidget {
public:
    // The base class is initialised before the members, so the role is read before the object is
    // moved away.
    TAccessibleControl(QWidget* widget, IAccessiblePtr object)
        : QAccessibleWidget(widget, QtRole(object->Role())), object_(std::move(object)) {}
    ~TAccessibleControl() override {
        // Registration handed the item to Qt's cache, so it is deleted through its id and not with
        // delete.
        if (itemId_) QAccessible::deleteAccessibleInterface(itemId_);
    }

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? ToQString(object_->Name()) : QAccessibleWidget::text(t);
    }
    // Creates one item on first use and gives it a new object on later calls, so the interface and
    // its id stay the same while the focus moves between children.
    QAccessibleInterface* focusChild() const override {
        IAccessiblePtr focused = object_->Focus();
        if (!focused) return nullptr;
        if (!item_) {
            item_ = new TAccessibleItem(const_cast<TAccessibleControl*>(this));
            itemId_ = QAccessible::registerAccessibleInterface(item_);
        }
        item_->SetObject(std::move(focused));
        return item_;
    }

private:
    IAccessiblePtr object_;
    mutable TAccessibleItem* item_ = nullptr;
    mutable QAccessible::Id itemId_ = 0;
};

// Qt asks for a widget's interface: a control answers its object request.
QAccessibleInterface* ControlAccessible(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    TWinControl* control = widget ? FindControl(widget) : nullptr;
    // Null lets Qt go on to its other factories for this object.
    if (!control) return nullptr;
    // A control that does not answer gives 0, which is never in the table, so the result is null.
    IAccessiblePtr accessible = ObjectFromLresult(control->Perform(WM_GETOBJECT, 0, OBJID_CLIENT));
    return accessible ? new TAccessibleControl(widget, std::move(accessible)) : nullptr;
}

} // namespace

void InstallAccessibilityBridge() {
    // Qt asks the factory installed last first, and the widgets' own answers for any widget.
    static const bool installed = [] {
        QAccessible::installFactory(&ControlAccessible);
        return true;
    }();
    (void)installed;
}

bool LoadAccessibilityLibrary() {
    TBinding& binding = Binding();
    std::lock_guard guard(binding.lock);
    // Counted before the outcome is known, so failed loads need a release too. Two loads before
    // the application exists and one after it leave a count of 3, and only the third release
    // unloads.
    ++binding.useCount;
    if (binding.loaded) return true;
    if (!QGuiApplication::instance()) return false;
    binding.loaded = true;
    return true;
}

void ReleaseAccessibilityLibrary() {
    TBinding& binding = Binding();
    std::lock_guard guard(binding.lock);
    // Surplus releases stop at 0, so they cannot cancel a later load.
    if (binding.useCount > 0) --binding.useCount;
    if (!binding.loaded || binding.useCount != 0) return;
    binding.loaded = false;
    binding.handedOut.clear();
}

bool AccessibilityLibraryLoaded() {
    std::lock_guard guard(Binding().lock);
    return Binding().loaded;
}

int AccessibilityUseCount() {
    std::lock_guard guard(Binding().lock);
    return Binding().useCount;
}

intptr_t LresultFromObject(const IAccessiblePtr& object) {
    TBinding& binding = Binding();
    std::lock_guard guard(binding.lock);
    if (!binding.loaded || !object) return 0;
    binding.handedOut[++binding.lastHandle] = object;
    return binding.lastHandle;
}

IAccessiblePtr ObjectFromLresult(intptr_t result) {
    TBinding& binding = Binding();
    std::lock_guard guard(binding.lock);
    const auto found = binding.handedOut.find(result);
    if (found == binding.handedOut.end()) return nullptr;
    IAccessiblePtr object = found->second.lock();
    // The entry goes even when the object has already died; a second call with the same handle
    // returns null.
    binding.handedOut.erase(found);
    return object;
}

void NotifyAccessibleChange(TWinControl& window, TAccessibleChange change) {
    // The check takes the binding's lock and drops it again before Qt is called. Qt may ask for an
    // object while handling the event, and that path locks the same mutex, which is not recursive.
    if (!AccessibilityLibraryLoaded() || !window.HandleAllocated() || !QAccessible::isActive()) return;
    switch (change) {
    case TAccessibleChange::Focus: {
        QAccessibleEvent event(window.Widget(), QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
        break;
    }
    case TAccessibleChange::State: {
        // The flag names which state changed, not its new value, so expanding and collapsing send
        // the same event.
        QAccessible::State expanded;
        expanded.expanded = true;
        QAccessibleStateChangeEvent event(window.Widget(), expanded);
        QAccessible::updateAccessibility(&event);
        break;
    }
    case TAccessibleChange::Name: {
        QAccessibleEvent event(window.Widget(), QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
        break;
    }
    }
}

} // namespace ui
