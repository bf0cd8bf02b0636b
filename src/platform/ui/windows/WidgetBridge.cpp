#include "platform/ui/windows/WidgetBridge.h"

#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/controls/Accessibility.h"
#include "platform/ui/controls/ControlHooks.h"
#include "platform/ui/controls/Mouse.h"
#include "platform/ui/messages/KeyCodes.h"
#include "platform/ui/messages/PostedCalls.h"
#include "platform/ui/messages/WindowNotices.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

#include <unordered_map>
#include <utility>

namespace ui {

// Turns the events of a control's window into the control's messages.
class TWidgetBridge : public QObject {
public:
    TWidgetBridge(TWinControl* control, QWidget* widget);
    ~TWidgetBridge() override;

    static TWinControl* ControlOf(const QWidget* widget);
    // Sends `message` to `control` and tells whether it reached the native default handling.
    static bool Dispatch(TControl* control, TMessage& message);
    QWidget* Widget() const { return widget_.data(); }
    // The window's events no longer reach the control, which is going or has gone.
    void Detach();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Counts an event of this window as being handled while it lives.
    class THandling {
    public:
        explicit THandling(TWidgetBridge& bridge);
        ~THandling();
        THandling(const THandling&) = delete;
        THandling& operator=(const THandling&) = delete;

    private:
        TWidgetBridge& bridge_;
    };

    // An event of a scrolling view's viewport.
    bool ViewportEvent(QEvent* event);
    bool Mouse(QMouseEvent* event);
    bool Wheel(QWheelEvent* event);
    bool Key(QKeyEvent* event, bool press);
    // The control under a client point of this window: a graphic child or the control itself.
    TControl* TargetAt(TPoint client) const;
    void SetMouseControl(TControl* control);
    // The window under the mouse chooses its cursor (WM_SETCURSOR) before the mouse message arrives.
    void SetCursorFor(uint32_t mouseMsg);
    // The windows above `target` learn of a button press (WM_PARENTNOTIFY) before it does.
    static void NotifyParentsOfPress(TControl* target, uint32_t msg, TPoint global);

    TWinControl* control_;
    QPointer<QWidget> widget_;
    // The window's key in the registry, while it is there.
    const QWidget* registered_;
    int depth_ = 0;
};

class TControlWidget : public QWidget {
public:
    TControlWidget(TWinControl* control, QWidget* parent);
    void Detach() { control_ = nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TWinControl* control_;
};

namespace {

std::unordered_map<const QWidget*, TWinControl*>& Registry() {
    static std::unordered_map<const QWidget*, TWinControl*> registry;
    return registry;
}

TControl* mouseControl = nullptr;
TPoint messagePos;
TInputObserver inputObserver;
// Set by a right press that ended a drag or a capture: the press was the drag's, and the menu the window
// system asks for after it does not open.
bool pressEndedDrag = false;
// The release of the other button whose press ended a drag: it is the drag's too, and no control hears it.
uint32_t endedDragRelease = WM_NULL;
// The modifiers of the last input event: the keyboard state the messages describe.
Qt::KeyboardModifiers inputModifiers;

// The message a native event is being delivered as, and whether it reached the default handling.
struct NativeDispatch {
    const TMessage* message = nullptr;
    bool reachedDefault = false;
};
NativeDispatch* currentDispatch = nullptr;

// A control that is being destroyed, or whose parent is: its handlers may reach what has already
// gone, so its windows' events stay with the windows.
bool Going(const TControl* control) {
    for (const TControl* c = control; c; c = c->Parent())
        if (c->IsDestroying()) return true;
    return false;
}

uint32_t MouseMessage(QEvent::Type type, Qt::MouseButton button) {
    static constexpr uint32_t kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    int index = 0;
    switch (button) {
    case Qt::LeftButton:
        index = 0;
        break;
    case Qt::RightButton:
        index = 1;
        break;
    case Qt::MiddleButton:
        index = 2;
        break;
    default:
        return WM_NULL;
    }
    // Each button's messages are DOWN, UP, DBLCLK in a row.
    switch (type) {
    case QEvent::MouseButtonPress:
        return kDown[index];
    case QEvent::MouseButtonRelease:
        return kDown[index] + 1;
    case QEvent::MouseButtonDblClick:
        return kDown[index] + 2;
    default:
        return WM_NULL;
    }
}

// The characters a key press types, as the native character messages would carry them: Ctrl with a
// letter gives its control character, Ctrl with anything else gives none.
std::u16string CharactersOf(const QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
        if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
            return std::u16string(1, static_cast<char16_t>(event->key() - Qt::Key_A + 1));
        return {};
    }
    // Shift+Tab types a tab as Tab does; Qt gives it no text.
    if (event->key() == Qt::Key_Backtab) return u"\t";
    return ToUtf16(event->text());
}

// The bridges whose windows are handling an event now, in the order the handling began.
std::vector<TWidgetBridge*>& Handling() {
    static std::vector<TWidgetBridge*> bridges;
    return bridges;
}

// Work that waits until no window inside `window` handles an event any more.
struct TWaiting {
    QPointer<QWidget> window;
    std::function<void()> call;
};

std::vector<TWaiting>& Waiting() {
    static std::vector<TWaiting> waiting;
    return waiting;
}

// Runs the work whose windows are done with their events; a window that has gone is done.
void RunWhatWaited() {
    std::vector<TWaiting> ready;
    auto& waiting = Waiting();
    for (auto it = waiting.begin(); it != waiting.end();) {
        if (it->window && HandlingEventIn(it->window)) {
            ++it;
            continue;
        }
        ready.push_back(std::move(*it));
        it = waiting.erase(it);
    }
    for (TWaiting& work : ready)
        work.call();
}

TWidgetBridge* BridgeOf(const QWidget* widget) {
    // Not findChild: it casts by meta-object, and the bridge has no meta-object of its own, so it
    // would take any child (a line edit's inner control, say) for the bridge.
    for (QObject* child : widget->children())
        if (auto* bridge = dynamic_cast<TWidgetBridge*>(child)) return bridge;
    return nullptr;
}

} // namespace

bool HandlingEventIn(const QWidget* window) {
    for (const TWidgetBridge* bridge : Handling())
        for (const QWidget* w = bridge->Widget(); w; w = w->parentWidget())
            if (w == window) return true;
    return false;
}

void WhenHandled(QWidget* window, std::function<void()> call) {
    if (!HandlingEventIn(window)) return call();
    Waiting().push_back({window, std::move(call)});
}

namespace {

// The controls create, find and drop their windows here.
class TBridgeHooks : public TWindowHooks {
public:
    QWidget* CreateWindow(TWinControl* control, QWidget* parent) override {
        return CreateControlWidget(control, parent);
    }

    void Attach(TWinControl* control, QWidget* widget) override { new TWidgetBridge(control, widget); }

    void Destroy(QWidget* widget) override {
        if (auto* own = dynamic_cast<TControlWidget*>(widget)) own->Detach();
        widget->hide();
        if (TWidgetBridge* bridge = BridgeOf(widget)) bridge->Detach();
        if (!HandlingEventIn(widget)) {
            delete widget;
            return;
        }
        // A window that is handling an event, itself or a window inside it, goes once the outermost
        // of those handlers has returned: a message loop inside a handler may close it (a statement
        // served to its end, and a close meanwhile), and Qt's own deferred delete would let that loop
        // delete it under the handler.
        widget->setParent(nullptr);
        WhenHandled(widget, [window = QPointer<QWidget>(widget)] {
            if (window) window->deleteLater();
        });
    }

    TWinControl* ControlOf(const QWidget* widget) const override { return ControlOfWidget(widget); }

    void DefaultHandled(const TMessage& message) override {
        if (currentDispatch && currentDispatch->message == &message) currentDispatch->reachedDefault = true;
    }

    TShiftState ShiftState() const override {
        TShiftState shift;
        if (inputModifiers & Qt::ShiftModifier) shift.Include(ssShift);
        if (inputModifiers & Qt::ControlModifier) shift.Include(ssCtrl);
        if (inputModifiers & Qt::AltModifier) shift.Include(ssAlt);
        return shift;
    }

    TPoint MessagePos() const override { return messagePos; }

    void ControlGone(TControl* control) override {
        if (mouseControl == control) mouseControl = nullptr;
    }
};

TBridgeHooks bridgeHooks;

} // namespace

// Installs the hooks as the program starts. src/CMakeLists.txt names it, so that every program that
// links the framework links this unit, whether it calls the unit or only its controls do.
extern "C" const bool veltrane_ui_window_hooks = (InstallWindowHooks(&bridgeHooks), true);

TControl* MouseControl() {
    return mouseControl;
}

void SetInputObserver(TInputObserver observer) {
    inputObserver = std::move(observer);
}

QWidget* CreateControlWidget(TWinControl* control, QWidget* parent) {
    InstallAccessibilityBridge();
    return new TControlWidget(control, parent);
}

TWinControl* ControlOfWidget(const QWidget* widget) {
    return TWidgetBridge::ControlOf(widget);
}

// ---------------------------------------------------------------------------------------------------

TWidgetBridge::TWidgetBridge(TWinControl* control, QWidget* widget)
    : QObject(widget), control_(control), widget_(widget), registered_(widget) {
    Registry()[widget] = control;
    widget->installEventFilter(this);
    // A scrolling view takes its mouse input in its viewport, where the filter above does not see it.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
        area->viewport()->installEventFilter(this);
        // The native window hears the mouse move over it without a button too (hints, OnMouseMove).
        area->viewport()->setMouseTracking(true);
    }
}

TWidgetBridge::~TWidgetBridge() {
    if (registered_) Registry().erase(registered_);
}

void TWidgetBridge::Detach() {
    control_ = nullptr;
    // A window kept until its handler returns belongs to no control meanwhile.
    if (registered_) Registry().erase(registered_);
    registered_ = nullptr;
}

TWidgetBridge::THandling::THandling(TWidgetBridge& bridge) : bridge_(bridge) {
    if (bridge_.depth_++ == 0) Handling().push_back(&bridge_);
}

TWidgetBridge::THandling::~THandling() {
    if (--bridge_.depth_ > 0) return;
    std::erase(Handling(), &bridge_);
    RunWhatWaited();
}

TWinControl* TWidgetBridge::ControlOf(const QWidget* widget) {
    auto it = Registry().find(widget);
    return it == Registry().end() ? nullptr : it->second;
}

bool TWidgetBridge::Dispatch(TControl* control, TMessage& message) {
    NativeDispatch dispatch{&message, false};
    NativeDispatch* outer = currentDispatch;
    currentDispatch = &dispatch;
    RunGuarded([&] {
        if (inputObserver) inputObserver(control, message);
        control->WindowProc(message);
    });
    currentDispatch = outer;
    return dispatch.reachedDefault;
}

TControl* TWidgetBridge::TargetAt(TPoint client) const {
    TControl* child = control_->ControlAtPos(client);
    return child ? child : control_;
}

void TWidgetBridge::SetMouseControl(TControl* control) {
    if (control == mouseControl) return;
    TControl* previous = mouseControl;
    mouseControl = control;
    TMessage leave{CM_MOUSELEAVE, 0, 0, 0};
    if (previous) Dispatch(previous, leave);
    TMessage enter{CM_MOUSEENTER, 0, 0, 0};
    if (control) Dispatch(control, enter);
}

void TWidgetBridge::SetCursorFor(uint32_t mouseMsg) {
    TMessage message{WM_SETCURSOR, reinterpret_cast<uintptr_t>(widget_.data()),
                     HTCLIENT | static_cast<intptr_t>(mouseMsg) << 16, 0};
    Dispatch(control_, message);
}

bool TWidgetBridge::eventFilter(QObject* watched, QEvent* event) {
    if (!control_ || Going(control_)) return false;
    if (watched != widget_) return ViewportEvent(event);
    const THandling handling(*this);

    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return Mouse(static_cast<QMouseEvent*>(event));
    case QEvent::Wheel:
        return Wheel(static_cast<QWheelEvent*>(event));
    case QEvent::KeyPress:
        return Key(static_cast<QKeyEvent*>(event), true);
    case QEvent::KeyRelease:
        return Key(static_cast<QKeyEvent*>(event), false);
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        TMessage message{event->type() == QEvent::FocusIn ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0, 0};
        Dispatch(control_, message);
        return false;
    }
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate: {
        if (!widget_->isWindow()) return false;
        TMessage message{WM_ACTIVATE, event->type() == QEvent::WindowActivate ? 1u : 0u, 0, 0};
        Dispatch(control_, message);
        return false;
    }
    case QEvent::Enter: {
        const auto* enter = static_cast<QEnterEvent*>(event);
        messagePos = FromQPoint(enter->globalPosition().toPoint());
        SetMouseControl(TargetAt(control_->ScreenToClient(messagePos)));
        if (control_ && !GetCaptureControl()) SetCursorFor(WM_MOUSEMOVE);
        return false;
    }
    case QEvent::Leave:
        if (mouseControl == control_ ||
            (mouseControl && mouseControl->Parent() == control_ && !dynamic_cast<TWinControl*>(mouseControl)))
            SetMouseControl(nullptr);
        return false;
    case QEvent::ApplicationPaletteChange: {
        // The desktop's theme changed: the control and its windowless children rebuild their pictures.
        TMessage message{CM_SYSCOLORCHANGE, 0, 0, 0};
        Dispatch(control_, message);
        for (int i = 0; i < control_->ControlCount(); ++i)
            if (TControl* child = control_->Controls(i); !dynamic_cast<TWinControl*>(child))
                Dispatch(child, message);
        return false;
    }
    case QEvent::Resize:
    case QEvent::Move:
        // The window system moved or sized a top-level window: the control follows.
        if (!control_->Parent() && widget_->isWindow())
            control_->SetBoundsRect(FromQRect(widget_->geometry()));
        return false;
    case QEvent::Close: {
        TMessage message{WM_CLOSE, 0, 0, 0};
        const bool closeWindow = Dispatch(control_, message);
        if (!closeWindow) event->ignore();
        return !closeWindow;
    }
    case QEvent::InputMethod: {
        const QString commit = static_cast<QInputMethodEvent*>(event)->commitString();
        if (commit.isEmpty()) return false;
        const std::u16string text = ToUtf16(commit);
        TMessage message{WM_IME_COMPOSITION, 0, reinterpret_cast<intptr_t>(&text), 0};
        return !Dispatch(control_, message);
    }
    case QEvent::InputMethodQuery: {
        if (!dynamic_cast<TControlWidget*>(widget_.data())) return false;
        auto* query = static_cast<QInputMethodQueryEvent*>(event);
        const TRect client = control_->ClientRectInWindow();
        if (query->queries() & Qt::ImEnabled) query->setValue(Qt::ImEnabled, true);
        if (query->queries() & Qt::ImCursorRectangle)
            query->setValue(Qt::ImCursorRectangle,
                            ToQRect(OffsetRect(control_->CaretRect(), client.Left, client.Top)));
        if (query->queries() & Qt::ImFont) query->setValue(Qt::ImFont, ToQFont(*control_->Font()));
        if (query->queries() & Qt::ImHints) query->setValue(Qt::ImHints, int(Qt::ImhNone));
        query->accept();
        return true;
    }
    case QEvent::ContextMenu: {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        if (menu->reason() == QContextMenuEvent::Mouse && std::exchange(pressEndedDrag, false)) return true;
        const intptr_t where =
            menu->reason() == QContextMenuEvent::Keyboard ? -1 : PointToLParam(FromQPoint(menu->globalPos()));
        TMessage message{WM_CONTEXTMENU, reinterpret_cast<uintptr_t>(widget_.data()), where, 0};
        return !Dispatch(control_, message);
    }
    default:
        return false;
    }
}

void TWidgetBridge::NotifyParentsOfPress(TControl* target, uint32_t msg, TPoint global) {
    if (msg != WM_LBUTTONDOWN && msg != WM_RBUTTONDOWN && msg != WM_MBUTTONDOWN) return;
    for (TWinControl* parent = target->Parent(); parent; parent = parent->Parent()) {
        TMessage notify{WM_PARENTNOTIFY, msg, PointToLParam(parent->ScreenToClient(global)), 0};
        Dispatch(parent, notify);
    }
}

bool TWidgetBridge::ViewportEvent(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        NotifyParentsOfPress(control_, MouseMessage(press->type(), press->button()),
                             FromQPoint(press->globalPosition().toPoint()));
    }
    // The control hears the mouse move as its window's own (its hint follows the mouse), and the
    // view goes on with it.
    if (event->type() == QEvent::MouseMove) {
        const THandling handling(*this);
        Mouse(static_cast<QMouseEvent*>(event));
        return false;
    }
    // The view keeps handling its own clicks, selection and check boxes; the control only learns of
    // a double click, its other mouse event the programs here use.
    if (event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        control_->ControlStyle().Contains(csDoubleClicks)) {
        const THandling handling(*this);
        RunGuarded([this] { control_->DblClick(); });
    }
    return false;
}

bool TWidgetBridge::Mouse(QMouseEvent* event) {
    inputModifiers = event->modifiers();
    const TPoint global = FromQPoint(event->globalPosition().toPoint());
    messagePos = global;
    TControl* target = GetCaptureControl();
    if (!target) {
        target = TargetAt(control_->ScreenToClient(global));
        if (event->type() == QEvent::MouseMove) SetMouseControl(target);
    }
    const uint32_t msg =
        event->type() == QEvent::MouseMove ? WM_MOUSEMOVE : MouseMessage(event->type(), event->button());
    if (msg == WM_NULL) return false;
    if (IsOtherButtonPress(msg)) endedDragRelease = WM_NULL;
    if (msg == endedDragRelease) {
        endedDragRelease = WM_NULL;
        return true;
    }
    // The mouse over a window nobody holds: the window picks its cursor first.
    if (msg == WM_MOUSEMOVE && !GetCaptureControl()) {
        SetCursorFor(msg);
        if (!control_) return true;
    }
    TMessage message{msg, KeysOf(event->buttons(), event->modifiers()),
                     PointToLParam(target->ScreenToClient(global)), 0};
    NotifyParentsOfPress(target, msg, global);
    TControl* const hinting = HintShowingControl(target);
    TDragHooks* const drag = DragHooks();
    const bool dragging = drag && drag->Source();
    TControl* const captured = GetCaptureControl();
    const bool reachedDefault = Dispatch(target, message);
    // A press that ended a drag or the capture of a control tracking the left button was the drag's,
    // and so is its release.
    if (IsOtherButtonPress(msg)) {
        const bool ended = (dragging && !drag->Source()) || (captured && !GetCaptureControl());
        if (ended)
            endedDragRelease = msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK ? WM_RBUTTONUP : WM_MBUTTONUP;
        if (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK) pressEndedDrag = ended;
    }
    // The move itself may make the control take up hints (a caption's button that the mouse came
    // onto): the hint's pause starts with it, not with a further move that a resting mouse never makes.
    if (msg == WM_MOUSEMOVE && target == mouseControl && HintShowingControl(target) != hinting &&
        inputObserver)
        RunGuarded([&] { inputObserver(target, message); });
    // A message for another control (a graphic child, the capture) is not this window's business.
    return target != control_ || !reachedDefault;
}

bool TWidgetBridge::Wheel(QWheelEvent* event) {
    inputModifiers = event->modifiers();
    const int delta = event->angleDelta().y();
    if (delta == 0) return false;
    const uintptr_t keys = KeysOf(event->buttons(), event->modifiers());
    TMessage message{WM_MOUSEWHEEL, keys | (static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16),
                     PointToLParam(FromQPoint(event->globalPosition().toPoint())), 0};
    return !Dispatch(control_, message);
}

bool TWidgetBridge::Key(QKeyEvent* event, bool press) {
    inputModifiers = event->modifiers();
    const bool alt = event->modifiers() & Qt::AltModifier;
    const uint16_t vk = VirtualKeyFromQtKey(event->key(), event->modifiers() & Qt::KeypadModifier);
    const std::u16string chars = press ? CharactersOf(event) : std::u16string();
    if (vk == 0 && chars.empty()) return false;

    // Tab moves the focus unless the control asks for it; Ctrl+Tab goes on to the dialog keys.
    if (vk == VK_TAB && !(event->modifiers() & Qt::ControlModifier) &&
        !(control_->Perform(WM_GETDLGCODE) & (DLGC_WANTTAB | DLGC_WANTALLKEYS)))
        return false;

    intptr_t keyData = 1;
    if (alt) keyData |= KF_ALTDOWN_BIT;
    if (event->isAutoRepeat() || !press) keyData |= intptr_t{1} << 30;
    if (!press) keyData |= intptr_t{1} << 31;

    bool reachedDefault = true;
    if (vk != 0) {
        const uint32_t msg = press ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        TMessage message{msg, vk, keyData, 0};
        reachedDefault = Dispatch(control_, message);
        if (message.Result == kKeyTakenByShortCut) return true;
        // Shift+F10 that nobody took asks for the context menu as the Menu key does: the control's
        // menu, else a native control's own.
        if (press && vk == VK_F10 && reachedDefault && control_ &&
            (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ==
                Qt::ShiftModifier) {
            QContextMenuEvent ask(QContextMenuEvent::Keyboard, QPoint(0, 0),
                                  widget_->mapToGlobal(QPoint(0, 0)));
            QCoreApplication::sendEvent(widget_.data(), &ask);
            return true;
        }
    }
    for (char16_t c : chars) {
        if (!control_) return true;
        TMessage message{alt ? WM_SYSCHAR : WM_CHAR, c, keyData, 0};
        reachedDefault = Dispatch(control_, message) && message.WParam == c && reachedDefault;
    }
    // A character typed with Alt is an accelerator or nothing: a native edit must not type it.
    if (alt && !chars.empty()) return true;
    // A key goes to the focused window alone; an own window has no default handling to pass it to.
    return !reachedDefault || dynamic_cast<TControlWidget*>(widget_.data());
}

// ---------------------------------------------------------------------------------------------------

TControlWidget::TControlWidget(TWinControl* control, QWidget* parent) : QWidget(parent), control_(control) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TControlWidget::paintEvent(QPaintEvent* event) {
    if (!control_ || Going(control_)) return;
    QPainter painter(this);
    const TRect client = control_->ClientRectInWindow();
    TPaintInfo info{&painter, OffsetRect(FromQRect(event->rect()), -client.Left, -client.Top)};
    TMessage message{WM_PAINT, 0, reinterpret_cast<intptr_t>(&info), 0};
    TWidgetBridge::Dispatch(control_, message);
}

} // namespace ui
