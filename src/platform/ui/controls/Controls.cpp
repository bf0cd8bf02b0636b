/*
 * Carries a tree of controls over Qt widgets: a windowed control has a widget while its handle
 * exists, a plain one is painted by its parent. Perform builds a TMessage and hands it to
 * WindowProc; WndProc calls the virtual handlers and events, and what is left goes to
 * DefaultHandler and the window hooks. Setters store a value, apply it to the widget if there is
 * one and often send a notice, some of which containers pass down as parent notices. Since widgets
 * come and go, ApplyAll replays the stored settings on a new one. The mouse capture is shared by
 * the whole program.
 */
#include "platform/ui/controls/Controls.h"

#include "platform/rtl/Lists.h"
#include "platform/rtl/ScopeExit.h"

#include "platform/ui/canvas/Edges.h"
#include "platform/ui/canvas/Metrics.h"
#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/controls/Caret.h"
#include "platform/ui/controls/ControlHooks.h"
#include "platform/ui/controls/ControlScrollBars.h"
#include "platform/ui/controls/Menus.h"
#include "platform/ui/controls/Timers.h"
#include "platform/ui/messages/WindowNotices.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace ui {

namespace {

// Paints with a canvas bound to the painter as it stands now.
template <class Paint>
void WithCanvasOn(QPainter& painter, Paint paint) {
    TCanvas canvas;
    canvas.BeginPaint(&painter);
    // Declared after the canvas, so painting ends before the canvas is destroyed, also when
    // `paint` throws.
    const rtl::ScopeExit end([&canvas] { canvas.EndPaint(); });
    paint(canvas);
}

// Not owned. The destructor and DestroyHandle let go of it, so that it does not outlive its
// control or the widget that grabbed the mouse.
TControl* captureControl = nullptr;

// The blink timer of a window's caret.
constexpr TTimerId kCaretTimer = 1;

uint32_t CaretBlinkInterval() {
    // Clamped before the cast, as -1 would turn into an interval of more than 49 days.
    return static_cast<uint32_t>(std::max(GetCaretBlinkTime(), 0));
}

// Sets a variable for the lifetime of the scope and puts the old value back, also on an exception.
template <class T>
class TScopedValue {
public:
    TScopedValue(T& slot, T value) : slot_(slot), old_(slot) { slot_ = value; }
    ~TScopedValue() { slot_ = old_; }
    TScopedValue(const TScopedValue&) = delete;
    TScopedValue& operator=(const TScopedValue&) = delete;

private:
    T& slot_;
    T old_;
};

// The windows the controls live in; without them no control can have a window.
TWindowHooks& Windows() {
    // Creating or destroying a window cannot go on without the hooks, so this throws where lookups
    // such as FindControl just answer null.
    TWindowHooks* hooks = WindowHooks();
    if (!hooks) throw EInvalidOperation("No window system is installed to create a control's window in");
    return *hooks;
}

// The form around a control, as the controls see it: a window that handles the dialog keys.
TWinControl* ParentForm(const TControl* control) {
    TFormHooks* forms = FormHooks();
    return forms ? forms->ParentForm(control) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Free functions

TWinControl* FindControl(HWND window) {
    TWindowHooks* hooks = WindowHooks();
    return hooks ? hooks->ControlOf(window) : nullptr;
}

namespace {

// The widget under a screen point, seen through windows that let the mouse pass (a drag's picture, a
// hint), whichever way they were made to.
QWidget* WidgetUnder(TPoint screenPos) {
    const QPoint p = ToQPoint(screenPos);
    const auto letsMouseThrough = [](const QWidget* top) {
        return top->testAttribute(Qt::WA_TransparentForMouseEvents) ||
               top->windowFlags().testFlag(Qt::WindowTransparentForInput);
    };
    // The toolkit's own answer is taken unless its window lets the mouse through; the search below
    // is for that case and for no answer at all.
    QWidget* widget = QApplication::widgetAt(p);
    // Over such a window the toolkit may answer with it or with nothing.
    if (widget && !letsMouseThrough(widget->window())) return widget;
    const auto takesMouse = [&p, &letsMouseThrough](QWidget* top) {
        return top && top->isVisible() && !letsMouseThrough(top) && top->geometry().contains(p);
    };
    // The list of top-level widgets says nothing about which window lies above another. The active
    // window is therefore tried first, and failing that the last match in the list is taken.
    QWidget* top = QApplication::activeWindow();
    if (!takesMouse(top)) {
        top = nullptr;
        for (QWidget* candidate : QApplication::topLevelWidgets())
            if (takesMouse(candidate)) top = candidate;
    }
    if (!top) return nullptr;
    QWidget* child = top->childAt(top->mapFromGlobal(p));
    return child ? child : top;
}

} // namespace

// Climbs from the widget under the mouse to the nearest one that belongs to a control, since a
// control's widget may have inner widgets of its own. The point is then looked up among that
// control's children, so that a plain control can be a target too; without a match the window
// itself is the target. Null means that the point is over no control.
TControl* FindDragTarget(TPoint screenPos, bool allowDisabled) {
    QWidget* widget = WidgetUnder(screenPos);
    TWinControl* window = nullptr;
    for (; widget && !window; widget = widget->parentWidget())
        window = FindControl(widget);
    if (!window) return nullptr;
    TControl* child = window->ControlAtPos(window->ScreenToClient(screenPos), allowDisabled);
    return child ? child : window;
}

// The search starts with the control itself and gives null when neither it nor a parent shows
// hints.
TControl* HintShowingControl(TControl* control) {
    while (control && !control->ShowHint())
        control = control->Parent();
    return control;
}

TControl* GetCaptureControl() {
    return captureControl;
}

TShiftState KeyboardShiftState() {
    TWindowHooks* hooks = WindowHooks();
    return hooks ? hooks->ShiftState() : TShiftState();
}

bool LeftButtonDown() {
    return QGuiApplication::mouseButtons() & Qt::LeftButton;
}

TShiftState KeyDataToShiftState(intptr_t keyData) {
    TShiftState shift = KeyboardShiftState();
    // Alt comes from the key message itself; the other keys come from the last input event the
    // window hooks saw.
    if (keyData & KF_ALTDOWN_BIT)
        shift.Include(ssAlt);
    else
        shift.Exclude(ssAlt);
    return shift;
}

// Moves the capture in a fixed order: release the old widget, store the new holder, grab, and last
// tell the old holder. A WM_CAPTURECHANGED handler that asks for the capture thus sees the new
// state.
void SetCaptureControl(TControl* control) {
    // Setting the same holder again must not send WM_CAPTURECHANGED, which would cancel its
    // pending click.
    if (control == captureControl) return;
    TControl* previous = captureControl;
    if (auto* win = dynamic_cast<TWinControl*>(previous); win && win->Widget()) win->Widget()->releaseMouse();
    captureControl = control;
    // Qt lets only a visible widget grab the mouse. A plain control has no widget, so for it the
    // capture is just the stored pointer.
    if (auto* win = dynamic_cast<TWinControl*>(control); win && win->Widget() && win->Widget()->isVisible())
        win->Widget()->grabMouse();
    if (previous) previous->Perform(WM_CAPTURECHANGED, 0, 0);
}

bool IsOtherButtonPress(uint32_t msg) {
    return msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDOWN ||
           msg == WM_MBUTTONDBLCLK;
}

namespace {

// A control is going: the layers above forget it.
void ControlGone(TControl* control) {
    if (TWindowHooks* windows = WindowHooks()) windows->ControlGone(control);
    if (TDragHooks* drag = DragHooks()) drag->ControlGone(control);
    if (TFormHooks* forms = FormHooks()) forms->ControlGone(control);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* owner) : TComponent(owner), font_(std::make_unique<TFont>()) {
    // Perform calls through this member, so code that replaces it sees messages before WndProc
    // does and has to call the old function to keep the normal handling.
    WindowProc = [this](TMessage& message) { WndProc(message); };
    // A change made inside the font object, such as a new size, reaches the control through this
    // event.
    font_->OnChange = [this](TObject*) { FontChanged(); };
}

TControl::~TControl() {
    Destroying();
    // Cleared directly: SetCaptureControl would send a message to a control that is already half
    // destroyed.
    if (captureControl == this) captureControl = nullptr;
    ControlGone(this);
    // The parent holds a bare pointer to this control, so it must drop it before the memory goes.
    if (parent_) parent_->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent == this) throw EInvalidOperation("A control cannot have itself as its parent");
    // InsertControl does not look at an earlier parent, so the control has to leave the old list
    // first or it would be in two.
    if (parent_) parent_->RemoveControl(this);
    if (parent) parent->InsertControl(this);
}

// Places a control on request: it records the new rectangle for the anchors and has the parent lay
// out its children again. The layout itself uses SetAlignedBounds, which does neither; otherwise
// each pass would start another one and the anchors would lose their original measures. Negative
// sizes become 0.
void TControl::SetBounds(int left, int top, int width, int height) {
    const TRect bounds = Bounds(left, top, std::max(width, 0), std::max(height, 0));
    if (bounds == bounds_) return;
    SetAlignedBounds(bounds);
    // Must come before the new layout, which would otherwise compute an anchored control's place
    // from the old rectangle and undo the move.
    UpdateAnchorRule();
    RequestAlign();
}

void TControl::SetAlignedBounds(const TRect& bounds) {
    if (bounds == bounds_) return;
    const TRect old = bounds_;
    // The parent painted a plain control, so it has to repaint the place the control leaves;
    // BoundsChanged takes care of the new place. A widget's move is handled by Qt.
    if (parent_ && !dynamic_cast<TWinControl*>(this)) parent_->InvalidateRect(old);
    // Stored before the calls below, which read the new bounds.
    bounds_ = bounds;
    BoundsChanged();
    // A pure move sends no WM_SIZE and a pure resize no WM_MOVE, so children are not laid out
    // again just because their parent moved.
    if (old.Width() != bounds.Width() || old.Height() != bounds.Height())
        Perform(WM_SIZE, SIZE_RESTORED, MakeLParam(ClientWidth(), ClientHeight()));
    if (old.Left != bounds.Left || old.Top != bounds.Top) Perform(WM_MOVE, 0, MakeLParam(Left(), Top()));
}

void TControl::BoundsChanged() {
    if (parent_) parent_->InvalidateRect(bounds_);
}

void TControl::UpdateAnchorRule() {
    anchorRule_.original = bounds_;
    // Without a parent the recorded parent size stays as it was; InsertControl records it once
    // there is one.
    if (parent_) anchorRule_.originalParent = {parent_->ClientWidth(), parent_->ClientHeight()};
}

void TControl::RequestAlign() {
    if (parent_) parent_->Realign();
}

TRect TControl::ClientRect() const {
    return Rect(0, 0, Width(), Height());
}

void TControl::SetClientSize(int width, int height) {
    // Adds what the frame takes now to the wanted client size: with a width of 104 and a client
    // width of 100, asking for 200 gives a width of 204.
    SetBounds(Left(), Top(), Width() - ClientWidth() + width, Height() - ClientHeight() + height);
}

// Adds up positions through the parents. The climb ends at the first windowed parent that has a
// widget, since its override asks Qt for the real screen position.
TPoint TControl::ClientOrigin() const {
    if (!parent_) return {Left(), Top()};
    const TPoint origin = parent_->ClientOrigin();
    return {origin.X + Left(), origin.Y + Top()};
}

TPoint TControl::ClientToScreen(TPoint p) const {
    const TPoint origin = ClientOrigin();
    return {p.X + origin.X, p.Y + origin.Y};
}

TPoint TControl::ScreenToClient(TPoint p) const {
    const TPoint origin = ClientOrigin();
    return {p.X - origin.X, p.Y - origin.Y};
}

TPoint TControl::ClientToParent(TPoint p) const {
    // For a control without a parent, the space around it is the screen.
    if (!parent_) return ClientToScreen(p);
    return parent_->ScreenToClient(ClientToScreen(p));
}

void TControl::SetAlign(TAlign align) {
    if (align == align_) return;
    align_ = align;
    RequestAlign();
}

void TControl::SetAnchors(TAnchors anchors) {
    anchors_ = anchors;
    // The rule starts again from the present bounds, so changing the anchors does not move the
    // control; it shows at the parent's next resize.
    UpdateAnchorRule();
}

void TControl::SetVisible(bool visible) {
    if (visible == visible_) {
        ApplyVisible(); // a top-level window may not be up yet
        return;
    }
    visible_ = visible;
    ApplyVisible();
    Perform(CM_VISIBLECHANGED, visible ? 1 : 0);
    // The parent is invalidated directly, as a hidden plain control's own InvalidateRect does
    // nothing. An invisible child gets no strip, so its siblings may move up.
    if (parent_) {
        parent_->InvalidateRect(bounds_);
        RequestAlign();
    }
}

bool TControl::Showing() const {
    return visible_ && parent_ && parent_->Showing();
}

void TControl::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    ApplyEnabled();
    Perform(CM_ENABLEDCHANGED);
    Invalidate();
}

// Fetches the text by message, so a control that answers WM_GETTEXT differently is respected. The
// message carries the address of the local string; the cast is needed as Perform is not const.
std::string TControl::Text() const {
    std::string text;
    const_cast<TControl*>(this)->Perform(WM_GETTEXT, 0, reinterpret_cast<intptr_t>(&text));
    return text;
}

void TControl::SetText(const std::string& text) {
    // Text that is already there sends no CM_TEXTCHANGED, so a handler that writes the same text
    // back does not loop.
    if (Text() == text) return;
    Perform(WM_SETTEXT, 0, reinterpret_cast<intptr_t>(&text));
    Perform(CM_TEXTCHANGED);
}

void TControl::FontChanged() {
    // Changing the font ends following the parent's. The flag is set while the parent's font is
    // being copied in, and that copy must not end it.
    if (!applyingParentFont_) parentFont_ = false;
    ApplyFont();
    Perform(CM_FONTCHANGED);
    Invalidate();
}

void TControl::SetParentFont(bool value) {
    if (value == parentFont_) return;
    // Turning this off just stops following: the font stays as last copied.
    parentFont_ = value;
    if (value) Perform(CM_PARENTFONTCHANGED);
}

void TControl::SetColor(TColor color) {
    // Cleared even when the colour is the same: naming a colour is a decision against the
    // parent's. SetShowHint works alike.
    parentColor_ = false;
    if (color == color_) return;
    color_ = color;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool value) {
    if (value == parentColor_) return;
    parentColor_ = value;
    if (value) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetCursor(TCursor cursor) {
    if (cursor == cursor_) return;
    cursor_ = cursor;
    ApplyCursor();
    Perform(CM_CURSORCHANGED);
}

void TControl::SetShowHint(bool value) {
    parentShowHint_ = false;
    if (value == showHint_) return;
    showHint_ = value;
    Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool value) {
    if (value == parentShowHint_) return;
    parentShowHint_ = value;
    if (value) Perform(CM_PARENTSHOWHINTCHANGED);
}

// Delivers the message at once, without a queue, so effects and errors of its handlers reach the
// caller. Result starts at 0 and stays so when no handler sets it.
intptr_t TControl::Perform(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    TMessage message{msg, wParam, lParam, 0};
    if (WindowProc) WindowProc(message);
    return message.Result;
}

// Dispatches a control's messages. A case that returns has dealt with the message; one that breaks
// also lets DefaultHandler have it, which is how the native widget gets its share.
void TControl::WndProc(TMessage& message) {
    // The drag comes first, so mouse messages that belong to it cause no clicks or mouse events in
    // its source.
    if (TDragHooks* drag = DragHooks(); drag && drag->HandleMessage(this, message)) return;
    // With immediate false the drag waits for the mouse to move past the threshold. The press goes
    // on below, so a plain click still works.
    if (dragMode_ == dmAutomatic && message.Msg == WM_LBUTTONDOWN) BeginDrag(false);
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        HandleMouseButton(message);
        return;
    case WM_MOUSEMOVE: {
        const TPoint p = PointFromLParam(message.LParam);
        if (!controlStyle_.Contains(csNoStdEvents)) MouseMove(KeysToShiftState(message.WParam), p.X, p.Y);
        break;
    }
    case WM_GETTEXT:
        *reinterpret_cast<std::string*>(message.LParam) = GetWindowText();
        return;
    case WM_GETTEXTLENGTH:
        message.Result = static_cast<intptr_t>(GetWindowText().size());
        return;
    case WM_SETTEXT:
        SetWindowText(*reinterpret_cast<const std::string*>(message.LParam));
        Invalidate();
        message.Result = 1;
        return;
    case WM_CAPTURECHANGED:
        // Losing the mouse cancels the click: the release that follows finds no csClicked.
        controlState_.Exclude(csClicked);
        break;
    case WM_CONTEXTMENU:
        if (ShowPopupMenu(message.LParam)) return;
        break;
    case CM_COLORCHANGED:
        ApplyColor();
        Invalidate();
        return;
    case CM_PARENTFONTCHANGED:
        if (parentFont_ && parent_) {
            // Assign fires the font's OnChange and so FontChanged, which would otherwise clear
            // parentFont_.
            const TScopedValue<bool> applying(applyingParentFont_, true);
            font_->Assign(parent_->Font());
        }
        return;
    case CM_PARENTCOLORCHANGED:
        if (parentColor_ && parent_) {
            SetColor(parent_->Color());
            // SetColor has just cleared the flag as for a colour of the control's own; the control
            // goes on following its parent.
            parentColor_ = true;
        }
        return;
    case CM_PARENTSHOWHINTCHANGED:
        if (parentShowHint_ && parent_) {
            SetShowHint(parent_->ShowHint());
            // Put back for the same reason as parentColor_ above.
            parentShowHint_ = true;
        }
        return;
    case CM_MOUSEENTER:
        if (OnMouseEnter) OnMouseEnter(this);
        return;
    case CM_MOUSELEAVE:
        if (OnMouseLeave) OnMouseLeave(this);
        return;
    case CM_MOUSEWHEEL: {
        const TShiftState shift = KeysToShiftState(LoWord(message.WParam));
        // The high word is a signed step: 0xFF88 must be read as -120, not as 65416.
        const int delta = static_cast<int16_t>(HiWord(message.WParam));
        message.Result = DoMouseWheel(shift, delta, PointFromLParam(message.LParam)) ? 1 : 0;
        return;
    }
    default:
        break;
    }
    DefaultHandler(message);
}

void TControl::DefaultHandler(TMessage& message) {
    if (TWindowHooks* windows = WindowHooks()) windows->DefaultHandled(message);
}

// Turns the nine button messages into one button and one kind, then runs the part for a release or
// the part for a press. A double click is a kind of press.
void TControl::HandleMouseButton(TMessage& message) {
    TMouseButton button = mbLeft;
    enum { down, up, dblclk } kind = down;
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
        break;
    case WM_LBUTTONUP:
        kind = up;
        break;
    case WM_LBUTTONDBLCLK:
        kind = dblclk;
        break;
    case WM_RBUTTONDOWN:
        button = mbRight;
        break;
    case WM_RBUTTONUP:
        button = mbRight, kind = up;
        break;
    case WM_RBUTTONDBLCLK:
        button = mbRight, kind = dblclk;
        break;
    case WM_MBUTTONDOWN:
        button = mbMiddle;
        break;
    case WM_MBUTTONUP:
        button = mbMiddle, kind = up;
        break;
    default:
        button = mbMiddle, kind = dblclk;
        break;
    }
    const TPoint p = PointFromLParam(message.LParam);
    TShiftState shift = KeysToShiftState(message.WParam);
    const bool stdEvents = !controlStyle_.Contains(csNoStdEvents);
    // Runs before the events, so the native widget has already handled the press or release when
    // they are called.
    DefaultHandler(message);
    if (kind == up) {
        if (button == mbLeft) {
            // Read before the capture is given up, because WM_CAPTURECHANGED clears csClicked and
            // the click would be lost.
            const bool clicked = controlState_.Contains(csClicked);
            controlState_.Exclude(csClicked);
            controlState_.Exclude(csLButtonDown);
            if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(false);
            // A press that began here but is released outside the client area is no click. Click
            // comes before MouseUp.
            if (clicked && ClientRect().Contains(p)) Click();
        }
        if (stdEvents) MouseUp(button, shift, p.X, p.Y);
        return;
    }
    if (button == mbLeft) {
        // With the capture the release arrives here even when the mouse has left the control.
        if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(true);
        if (controlStyle_.Contains(csClickEvents)) controlState_.Include(csClicked);
        controlState_.Include(csLButtonDown);
    }
    // A double click's message stands in place of the second press, so handlers get DblClick and
    // then MouseDown with ssDouble. csClicked was set above, so the release that follows gives
    // another Click.
    if (kind == dblclk) {
        shift.Include(ssDouble);
        if (button == mbLeft && controlStyle_.Contains(csDoubleClicks)) DblClick();
    }
    if (stdEvents) MouseDown(button, shift, p.X, p.Y);
}

void TControl::Click() {
    // A handler of the control's own goes before the linked action; the action runs when OnClick
    // is empty.
    if (!OnClick && actionLink_ && actionLink_->Action()) {
        actionLink_->Execute(this);
        return;
    }
    if (OnClick) OnClick(this);
}

void TControl::BeginDrag(bool immediate, int threshold) {
    if (TDragHooks* drag = DragHooks()) drag->Start(this, immediate, threshold);
}

bool TControl::Dragging() const {
    const TDragHooks* drag = DragHooks();
    // True also while the drag is pending, before the mouse has passed the threshold.
    return drag && drag->Source() == this;
}

void TControl::EndDrag(bool drop) {
    // Dragging() is false without drag hooks, so the pointer is not null here.
    if (Dragging()) DragHooks()->Finish(drop);
}

void TControl::DoStartDrag(TDragObject*& dragObject) {
    if (OnStartDrag) OnStartDrag(this, dragObject);
}

bool TControl::DragOver(TObject* source, int x, int y, TDragState state) {
    if (!OnDragOver) return false;
    // Starts as true: a control with a drag-over handler accepts unless the handler says no, while
    // one without a handler refuses.
    bool accept = true;
    OnDragOver(this, source, x, y, state, accept);
    return accept;
}

void TControl::DragDrop(TObject* source, int x, int y) {
    if (OnDragDrop) OnDragDrop(this, source, x, y);
}

void TControl::DoEndDrag(TObject* target, int x, int y) {
    if (OnEndDrag) OnEndDrag(this, target, x, y);
}

void TControl::InitiateAction() {
    if (actionLink_) actionLink_->Update();
}

TBasicAction* TControl::Action() const {
    return actionLink_ ? actionLink_->Action() : nullptr;
}

void TControl::SetAction(TBasicAction* action) {
    if (!action) {
        actionLink_.reset();
        return;
    }
    // The link is made once and reused for later actions.
    if (!actionLink_) actionLink_ = CreateActionLink();
    actionLink_->SetAction(action);
    // Copies the action's values now; this also makes the values equal, which the link's checks
    // below depend on.
    if (auto* custom = dynamic_cast<TCustomAction*>(action)) ActionChange(*custom);
}

std::unique_ptr<TControlActionLink> TControl::CreateActionLink() {
    return std::make_unique<TControlActionLink>(this);
}

void TControl::ActionChange(const TCustomAction& action) {
    SetCaption(action.Caption());
    SetEnabled(action.Enabled());
    SetHint(action.Hint());
    SetVisible(action.Visible());
}

TControlActionLink::TControlActionLink(TControl* control) : TActionLink(control), control_(control) {}

// A property follows its action as long as the two values are equal. If the action says "Open" and
// the control was changed to "Open file", later changes of the action leave the control alone. An
// action therefore has to call its links before it stores the new value, or the comparison would
// fail at once. Enabled, Hint and Visible follow the same rule.
bool TControlActionLink::IsCaptionLinked() {
    return TActionLink::IsCaptionLinked() && control_->Caption() == CustomAction()->Caption();
}

bool TControlActionLink::IsEnabledLinked() {
    return TActionLink::IsEnabledLinked() && control_->Enabled() == CustomAction()->Enabled();
}

bool TControlActionLink::IsHintLinked() {
    return TActionLink::IsHintLinked() && control_->Hint() == CustomAction()->Hint();
}

bool TControlActionLink::IsVisibleLinked() {
    return TActionLink::IsVisibleLinked() && control_->Visible() == CustomAction()->Visible();
}

void TControlActionLink::SetCaption(const std::string& caption) {
    if (IsCaptionLinked()) control_->SetCaption(caption);
}

void TControlActionLink::SetEnabled(bool enabled) {
    if (IsEnabledLinked()) control_->SetEnabled(enabled);
}

void TControlActionLink::SetHint(const std::string& hint) {
    if (IsHintLinked()) control_->SetHint(hint);
}

void TControlActionLink::SetVisible(bool visible) {
    if (IsVisibleLinked()) control_->SetVisible(visible);
}

// The menu is not owned. The free notification makes Notification clear the pointer when the menu
// is deleted, and the old menu's is withdrawn so that it no longer refers to this control.
void TControl::SetPopupMenu(TPopupMenu* menu) {
    if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
    popupMenu_ = menu;
    if (popupMenu_) popupMenu_->FreeNotification(this);
}

void TControl::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == popupMenu_) popupMenu_ = nullptr;
}

bool TControl::ShowPopupMenu(intptr_t where) {
    if (!popupMenu_ || !popupMenu_->AutoPopup()) return false;
    // -1 means that the keyboard asked for the menu, so there is no mouse position and it opens at
    // the client area's top left corner.
    const TPoint screen = where == -1 ? ClientToScreen({0, 0}) : PointFromLParam(where);
    // Set before the menu opens, so its handlers can find the control it was opened for.
    popupMenu_->SetPopupComponent(this);
    popupMenu_->Popup(screen.X, screen.Y);
    return true;
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
    if (handled) return true;
    // OnMouseWheel may take the whole step; otherwise it is split into notches. A delta of -240
    // calls DoMouseWheelDown up to twice and stops as soon as one call reports it handled. A delta
    // under one notch makes no call and gives false.
    for (int notches = std::abs(wheelDelta) / WHEEL_DELTA; notches > 0 && !handled; --notches)
        handled = wheelDelta < 0 ? DoMouseWheelDown(shift, mousePos) : DoMouseWheelUp(shift, mousePos);
    return handled;
}

bool TControl::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
    bool handled = false;
    if (OnMouseWheelDown) OnMouseWheelDown(this, shift, mousePos, handled);
    return handled;
}

bool TControl::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
    bool handled = false;
    if (OnMouseWheelUp) OnMouseWheelUp(this, shift, mousePos, handled);
    return handled;
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

void TControl::Invalidate() {
    InvalidateRect(ClientRect());
}

void TControl::InvalidateRect(const TRect& rect) {
    // The parent paints this control, so the rectangle is moved into its client coordinates: 0, 0,
    // 5, 5 in a control at 10, 20 becomes 10, 20, 15, 25. Plain controls do not contain others, so
    // the parent is a window.
    if (parent_ && visible_) parent_->InvalidateRect(OffsetRect(rect, Left(), Top()));
}

void TControl::Update() {
    if (parent_) parent_->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

bool TControl::MouseCapture() const {
    return captureControl == this;
}

void TControl::SetMouseCapture(bool capture) {
    // Giving up the capture has an effect just for its holder, so a control cannot take it from
    // another by releasing.
    if (capture)
        SetCaptureControl(this);
    else if (captureControl == this)
        SetCaptureControl(nullptr);
}

void TControl::BringToFront() {
    if (parent_) {
        // The last child in the list is the frontmost: painting runs forwards through the list and
        // ControlAtPos backwards.
        parent_->SetChildOrder(this, parent_->ControlCount() - 1);
        return;
    }
    // A window of its own goes above the other windows.
    if (auto* win = dynamic_cast<TWinControl*>(this); win && win->Widget()) win->Widget()->raise();
}

void TControl::SendToBack() {
    if (parent_) parent_->SetChildOrder(this, 0);
}

void TControl::PaintTo(TCanvas&) {}

// ---------------------------------------------------------------------------------------------------
// TGraphicControl

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::PaintTo(TCanvas& canvas) {
    canvas.SetFont(Font());
    canvas.Brush()->SetColor(Color());
    canvas.Brush()->SetStyle(bsSolid);
    // `canvas_` points to the canvas while Paint runs and gets its old value back afterwards,
    // since the canvas belongs to the caller.
    const TScopedValue<TCanvas*> painting(canvas_, &canvas);
    Paint();
}

// ---------------------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* owner)
    : TControl(owner), scrollBars_(std::make_unique<TControlScrollBars>(
                           [this](uint32_t msg, uintptr_t wParam) { Perform(msg, wParam); })),
      caret_(std::make_unique<TCaret>()) {}

TWinControl::~TWinControl() {
    // Marks the control first, so that the removals below start no layout in it.
    Destroying();
    // A parent deletes its children. Each one removes itself from controls_ in its destructor,
    // which is what makes this loop end.
    while (!controls_.empty())
        delete controls_.back();
    // Has to happen here: in ~TControl the object is no longer a TWinControl and nothing would
    // destroy its widget.
    DestroyHandle();
    Timers().KillTimers(this);
    // CreateCaret needs no window, so the blink timer can be running even when DestroyHandle had
    // nothing to do. Its callback uses this object.
    Timers().KillTimers(caret_.get());
}

// Expects a control without a parent, as SetParent leaves it. The parent pointer is set before the
// notices are sent, because their handlers read the parent's font, colour and hint setting through
// it.
void TWinControl::InsertControl(TControl* control) {
    controls_.push_back(control);
    control->parent_ = this;
    control->UpdateAnchorRule();
    if (control->parentFont_) control->Perform(CM_PARENTFONTCHANGED);
    if (control->parentColor_) control->Perform(CM_PARENTCOLORCHANGED);
    if (control->parentShowHint_) control->Perform(CM_PARENTSHOWHINTCHANGED);
    if (auto* win = dynamic_cast<TWinControl*>(control)) {
        tabList_.push_back(win);
        // Without a window here, the child's is created later together with this one's, in
        // CreateHandle.
        if (HandleAllocated()) {
            win->CreateHandle();
            ApplyTabOrder();
        }
    }
    Realign();
    InvalidateRect(control->BoundsRect());
}

void TWinControl::RemoveControl(TControl* control) {
    auto it = std::find(controls_.begin(), controls_.end(), control);
    if (it == controls_.end()) return;
    // Destroys the child's window while the child still has its parent. When a windowed child is
    // removed from within its destructor the cast gives null, but ~TWinControl has destroyed the
    // window by then.
    if (auto* win = dynamic_cast<TWinControl*>(control)) win->DestroyHandle();
    // By pointer: a windowed control being destroyed is only a TControl by now.
    std::erase_if(tabList_, [control](const TWinControl* win) { return win == control; });
    InvalidateRect(control->BoundsRect());
    controls_.erase(it);
    // Cleared after the area has been invalidated and the list entry erased.
    control->parent_ = nullptr;
    if (!IsDestroying()) Realign();
}

bool TWinControl::ContainsControl(const TControl* control) const {
    for (const TControl* c = control; c; c = c->Parent())
        if (c == this) return true;
    return false;
}

TControl* TWinControl::ControlAtPos(TPoint p, bool allowDisabled, bool allowWinControls) const {
    // Runs from the last child to the first, so the frontmost of overlapping children is found.
    // One that does not qualify is passed over and does not hide those behind it.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* c = *it;
        if (!allowWinControls && dynamic_cast<TWinControl*>(c)) continue;
        if (c->Visible() && (allowDisabled || c->Enabled()) && c->BoundsRect().Contains(p)) return c;
    }
    return nullptr;
}

void TWinControl::SetChildOrder(TControl* child, int order) {
    if (rtl::IndexOf(controls_, child) < 0) return;
    rtl::MoveTo(controls_, child, order);
    if (auto* win = dynamic_cast<TWinControl*>(child); win && win->widget_) {
        if (controls_.back() == child)
            win->widget_->raise();
        else
            win->widget_->lower();
    }
    InvalidateRect(child->BoundsRect());
}

HWND TWinControl::Handle() {
    HandleNeeded();
    return widget_;
}

void TWinControl::HandleNeeded() {
    if (!widget_) CreateHandle();
}

void TWinControl::RecreateWnd() {
    if (!widget_) return;
    // Asked before the window goes, as a control without a widget is not focused.
    const bool hadFocus = Focused();
    controlState_.Include(csRecreating);
    DestroyHandle();
    CreateHandle();
    // The new window joined the focus chain at its end.
    if (parent_) parent_->ApplyTabOrder();
    controlState_.Exclude(csRecreating);
    // Destroying the old widget lost the keyboard focus; it comes back if the control can still
    // take it.
    if (hadFocus && CanFocus()) widget_->setFocus(Qt::OtherFocusReason);
}

// Creates the parent's window, then this one, then the children's. Calls for a window that exists
// do nothing, so the recursion from parent to child and back ends.
void TWinControl::CreateHandle() {
    if (widget_) return;
    if (parent_) parent_->HandleNeeded();
    // Creating the parent's window creates its children's, this one's among them.
    if (widget_) return;
    controlState_.Include(csCreating);
    CreateWnd();
    controlState_.Exclude(csCreating);
    // Children come after the widget exists, because theirs are created inside it. The tab order
    // follows once they have widgets to chain.
    for (TControl* child : controls_)
        if (auto* win = dynamic_cast<TWinControl*>(child)) win->CreateHandle();
    ApplyTabOrder();
}

bool TWinControl::SelectFirst() {
    // Walks depth first in tab order. A child that is no tab stop is searched for one inside it,
    // so a panel passes the focus on to its first field. False means that nothing could take the
    // keyboard.
    for (TWinControl* child : tabList_) {
        if (!child->CanFocus()) continue;
        if (child->TabStop()) {
            child->SetFocus();
            return true;
        }
        if (child->SelectFirst()) return true;
    }
    return false;
}

int TWinControl::TabOrder() const {
    return parent_ ? rtl::IndexOf(parent_->tabList_, this) : -1;
}

void TWinControl::SetTabOrder(int order) {
    if (!parent_) return;
    rtl::MoveTo(parent_->tabList_, this, order);
    parent_->ApplyTabOrder();
}

namespace {

// A window and the part of the focus chain right behind it that lies inside it: its children's.
std::vector<QWidget*> FocusBlock(QWidget* widget) {
    std::vector<QWidget*> block{widget};
    // The focus chain is a ring, so the walk also has to stop when it is back at the widget
    // itself.
    for (QWidget* next = widget->nextInFocusChain(); next != widget && widget->isAncestorOf(next);
         next = next->nextInFocusChain())
        block.push_back(next);
    return block;
}

} // namespace

void TWinControl::ApplyTabOrder() {
    // Each child goes behind the whole block of the one before it, its own block with it: Tab walks
    // a control's children before the control's next sibling.
    QWidget* previous = nullptr;
    for (TWinControl* child : tabList_) {
        if (!child->widget_) continue;
        // The block is collected in full before setTabOrder starts to change the chain it was read
        // from.
        for (QWidget* widget : FocusBlock(child->widget_)) {
            if (previous) QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
    }
}

void TWinControl::CreateWnd() {
    QWidget* parentWidget = parent_ ? parent_->widget_ : nullptr;
    widget_ = CreateWidget(parentWidget);
    // Read before ApplyFocusPolicy changes it, so that switching the tab stop on and off works
    // from the widget's own policy.
    nativeFocusPolicy_ = widget_->focusPolicy();
    Windows().Attach(this, widget_);
    ApplyAll();
    // Sent last, so its handlers find a widget that is attached and has all its settings.
    Perform(WM_CREATE);
}

QWidget* TWinControl::CreateWidget(QWidget* parentWidget) {
    return Windows().CreateWindow(this, parentWidget);
}

void TWinControl::DestroyWnd() {}

// Takes the window down and leaves the control ready for a new one. Children go first, then
// DestroyWnd and WM_DESTROY run while the widget still exists, so that both can save what it
// holds.
void TWinControl::DestroyHandle() {
    if (!widget_) return;
    controlState_.Include(csDestroyingHandle);
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
        if (auto* win = dynamic_cast<TWinControl*>(*it)) win->DestroyHandle();
    DestroyWnd();
    Perform(WM_DESTROY);
    // Window timers and the caret belong to the window.
    Timers().KillTimers(this);
    DestroyCaret();
    // Needs widget_ to be still set, since SetCaptureControl releases the mouse through it.
    if (captureControl == this) SetCaptureControl(nullptr);
    QWidget* widget = widget_;
    // Cleared before the widget is destroyed, so that whatever is called meanwhile finds a control
    // without a window.
    widget_ = nullptr;
    Windows().Destroy(widget);
    controlState_.Exclude(csDestroyingHandle);
}

void TWinControl::ApplyAll() {
    if (!widget_) return;
    // Without tracking, Qt reports mouse moves just while a button is down.
    widget_->setMouseTracking(true);
    // A native window's mouse messages go to it alone, never on to its parent.
    widget_->setAttribute(Qt::WA_NoMousePropagation);
    widget_->setAttribute(Qt::WA_InputMethodEnabled, imeEnabled_);
    ApplyFocusPolicy();
    widget_->setUpdatesEnabled(updatesEnabled_);
    ApplyFont();
    ApplyColor();
    ApplyCursor();
    ApplyEnabled();
    SetWindowText(text_);
    BoundsChanged();
    // Comes last, so that the window appears with its font, colours and place already set.
    ApplyVisible();
}

// What the border and the bars take from each side. With a sunken border and a vertical bar 17
// wide, that is 2 on the left and 19 on the right. The border counts for a control inside a
// parent, as WM_NCPAINT draws it just there.
TRect TWinControl::NonClientInsets() const {
    TRect insets;
    if (borderStyle_ == bsSingle && parent_) insets = Rect(2, 2, 2, 2);
    const int extent = TControlScrollBars::Extent();
    if (scrollBars_->State(SB_VERT).Visible()) insets.Right += extent;
    if (scrollBars_->State(SB_HORZ).Visible()) insets.Bottom += extent;
    return insets;
}

void TWinControl::NonClientChanged() {
    // Child widgets are placed relative to this whole window, not its client area, so they must
    // move when the insets change although their own bounds stay the same.
    for (TControl* child : controls_)
        if (auto* win = dynamic_cast<TWinControl*>(child)) win->BoundsChanged();
}

TRect TWinControl::ClientRectInWindow() const {
    const TRect in = NonClientInsets();
    // A window smaller than its insets gets an empty client area and not an inverted one: a width
    // of 3 with insets of 2 and 2 gives left 2 and right 2.
    return Rect(in.Left, in.Top, std::max(in.Left, Width() - in.Right),
                std::max(in.Top, Height() - in.Bottom));
}

TRect TWinControl::ClientRect() const {
    const TRect r = ClientRectInWindow();
    return Rect(0, 0, r.Width(), r.Height());
}

TPoint TWinControl::ClientOrigin() const {
    const TRect r = ClientRectInWindow();
    // Once there is a widget, Qt knows where it is on the screen; before that the position is
    // added up from the stored bounds.
    if (widget_) return FromQPoint(widget_->mapToGlobal(QPoint(r.Left, r.Top)));
    const TPoint origin = TControl::ClientOrigin();
    return {origin.X + r.Left, origin.Y + r.Top};
}

bool TWinControl::Showing() const {
    return widget_ && widget_->isVisible();
}

void TWinControl::BoundsChanged() {
    if (widget_) {
        // Bounds count from the parent's client area but widget geometry from the parent's widget,
        // so the parent's border is added: left 10 becomes 12 inside a border of 2.
        QRect geometry = ToQRect(BoundsRect());
        if (parent_)
            geometry.translate(parent_->ClientRectInWindow().Left, parent_->ClientRectInWindow().Top);
        if (widget_->geometry() != geometry) widget_->setGeometry(geometry);
        scrollBars_->Apply(widget_, ClientRectInWindow());
    }
}

void TWinControl::ApplyFont() {
    if (widget_) widget_->setFont(ToQFont(*Font()));
}

void TWinControl::ApplyColor() {
    // With these two colours the widget keeps its own palette.
    if (!widget_ || Color() == clNone || Color() == clDefault) return;
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Window, ToQColor(Color()));
    palette.setColor(QPalette::Base, ToQColor(Color()));
    widget_->setPalette(palette);
}

void TWinControl::ApplyCursor() {
    ShowWindowCursor(Cursor());
}

void TWinControl::ShowWindowCursor(TCursor cursor) {
    if (widget_) widget_->setCursor(ToQCursor(cursor));
}

void TWinControl::ApplyVisible() {
    // A control without a parent gets its window when it is first made visible; a child's waits
    // for its parent's or for someone who needs the handle.
    if (!parent_ && Visible()) HandleNeeded();
    if (widget_) widget_->setVisible(Visible());
}

void TWinControl::ApplyEnabled() {
    if (widget_) widget_->setEnabled(Enabled());
}

void TWinControl::SetWindowText(const std::string& text) {
    TControl::SetWindowText(text);
    // A child's text is no window title; the base class stores it in either case.
    if (widget_ && !parent_) widget_->setWindowTitle(ToQString(text));
}

bool TWinControl::Focused() const {
    return widget_ && widget_->hasFocus();
}

bool TWinControl::CanFocus() const {
    // One hidden or disabled parent is enough to keep the keyboard away. Whether a window exists
    // does not matter, as SetFocus creates it.
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus() {
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    HandleNeeded();
    // A form that is not active focuses this control once it is, not the one it had before.
    if (TFormHooks* forms = FormHooks()) forms->FocusOnActivation(this);
    widget_->setFocus(Qt::OtherFocusReason);
}

void TWinControl::SetTabStop(bool value) {
    tabStop_ = value;
    ApplyFocusPolicy();
}

void TWinControl::ApplyFocusPolicy() {
    if (!widget_) return;
    // A standard control takes the focus when clicked, as the window system's own do; one that paints
    // itself sets the focus from its mouse handling where it wants it.
    const int policy = tabStop_ ? nativeFocusPolicy_ | Qt::TabFocus : nativeFocusPolicy_ & ~Qt::TabFocus;
    widget_->setFocusPolicy(static_cast<Qt::FocusPolicy>(policy));
}

void TWinControl::SetBorderStyle(TBorderStyle style) {
    if (style == borderStyle_) return;
    borderStyle_ = style;
    // The outer bounds stay the same while the client area changes, so SetAlignedBounds would
    // notice nothing. The children are moved, WM_SIZE is sent and the bars are placed from here
    // instead.
    NonClientChanged();
    Perform(WM_SIZE, SIZE_RESTORED, MakeLParam(ClientWidth(), ClientHeight()));
    BoundsChanged();
    Invalidate();
}

void TWinControl::EnableAlign() {
    // Calls nest with DisableAlign: the layout runs when the last one is undone, and a surplus
    // call does nothing.
    if (alignDisabled_ > 0 && --alignDisabled_ == 0) Realign();
}

void TWinControl::Realign() {
    // A request made while layout is disabled is noted in csAlignmentNeeded and not carried out.
    if (alignDisabled_ > 0 || IsDestroying()) {
        controlState_.Include(csAlignmentNeeded);
        return;
    }
    controlState_.Exclude(csAlignmentNeeded);
    TRect rect = ClientRect();
    AlignControls(nullptr, rect);
}

// Describes the children to AlignChildren and applies its answer. Both vectors follow the order of
// controls_, so index i is the same child throughout.
void TWinControl::AlignControls(TControl*, TRect& rect) {
    std::vector<TAlignItem> items;
    items.reserve(controls_.size());
    for (TControl* c : controls_)
        items.push_back({c->Align(), c->Anchors(), c->BoundsRect(), c->AnchorRule(), c->Visible()});
    const std::vector<TRect> bounds = AlignChildren(rect, items);
    // Setting a child's bounds runs its handlers, which may ask this control for a new layout in
    // the middle of the loop.
    DisableAlign();
    for (std::size_t i = 0; i < controls_.size(); ++i)
        controls_[i]->SetAlignedBounds(bounds[i]);
    // Counted down by hand: EnableAlign would call Realign and so this method again, without end.
    --alignDisabled_;
}

void TWinControl::SetScrollInfo(int bar, const TScrollInfo& info) {
    TScrollBarState& state = scrollBars_->State(bar);
    // The dragged position belongs to the bar, so the caller's value is dropped and the one of a
    // drag in progress is kept.
    const int trackPos = state.info.trackPos;
    state.info = info;
    state.info.trackPos = trackPos;
    // With a maximum of 99 and a page of 10, a wanted position of 95 is stored as 90.
    state.info.pos = state.Clamp(info.pos);
    state.wanted = true;
    LayoutScrollBars();
}

TScrollInfo TWinControl::GetScrollInfo(int bar) const {
    TScrollInfo info = scrollBars_->State(bar).info;
    // Outside a drag the last dragged position is out of date. During one, this is how a control
    // gets the position in full, as the message carries 16 bits of it.
    if (!scrollBars_->State(bar).tracking) info.trackPos = info.pos;
    return info;
}

void TWinControl::ShowScrollBar(int bar, bool show) {
    if (bar == SB_BOTH) {
        scrollBars_->State(SB_HORZ).wanted = show;
        scrollBars_->State(SB_VERT).wanted = show;
    } else {
        scrollBars_->State(bar).wanted = show;
    }
    LayoutScrollBars();
}

void TWinControl::SetScrollBarDisableNoScroll(int bar, bool value) {
    scrollBars_->State(bar).disableNoScroll = value;
    LayoutScrollBars();
}

bool TWinControl::ScrollBarVisible(int bar) const {
    return scrollBars_->State(bar).Visible();
}

// Places the bars; when they take or give back room, the client area changed size.
void TWinControl::LayoutScrollBars() {
    const TRect before = ClientRect();
    if (widget_) scrollBars_->Apply(widget_, ClientRectInWindow());
    const TRect after = ClientRect();
    if (!(before == after)) {
        Realign();
        Perform(WM_SIZE, SIZE_RESTORED, MakeLParam(after.Width(), after.Height()));
        Invalidate();
    }
}

void TWinControl::ScrollWindow(int dx, int dy, const TRect* rect) {
    // Without a window, or with redrawing switched off, there are no pixels to move.
    if (!widget_ || !updatesEnabled_) return Invalidate();
    const TRect client = ClientRectInWindow();
    // The rectangle comes in client coordinates and is cut to the client area, so the border and
    // the bars stay in place.
    const TRect area = rect ? IntersectRect(OffsetRect(*rect, client.Left, client.Top), client) : client;
    widget_->scroll(dx, dy, ToQRect(area));
    // Qt moves pixels but not child widgets when it is given an area, so those move through their
    // bounds here. SetAlignedBounds leaves the anchors' record alone and asks for no layout that
    // would put them back.
    if (!rect)
        for (TControl* c : controls_)
            if (auto* win = dynamic_cast<TWinControl*>(c))
                win->SetAlignedBounds(OffsetRect(win->BoundsRect(), dx, dy));
}

void TWinControl::CreateCaret(int width, int height) {
    // A window has one caret; a new one replaces the old and its timer.
    if (caret_->Exists()) DestroyCaret();
    caret_->Create(width, height);
    const uint32_t interval = CaretBlinkInterval();
    // The timer is registered under the caret object and not under the control, so it cannot clash
    // with a timer of the control's own that has the id 1.
    Timers().SetTimer(caret_.get(), kCaretTimer, interval, [this] {
        caret_->Blink();
        InvalidateRect(caret_->Rect());
    });
}

void TWinControl::DestroyCaret() {
    if (!caret_->Exists()) return;
    // Asks for a paint without the caret, as the blink timer that would have covered its last
    // picture stops here.
    InvalidateRect(caret_->Rect());
    caret_->Destroy();
    Timers().KillTimer(caret_.get(), kCaretTimer);
}

void TWinControl::SetCaretPos(int x, int y) {
    // Controls place their caret as they paint: a caret that stays put must not ask for more paint.
    if (caret_->Pos() == TPoint{x, y}) return;
    // Both the old and the new place need paint. SetPos also switches the blink phase to on, so a
    // moving caret stays in sight.
    if (caret_->Visible()) InvalidateRect(caret_->Rect());
    caret_->SetPos({x, y});
    if (caret_->Visible()) InvalidateRect(caret_->Rect());
}

TPoint TWinControl::CaretPos() const {
    return caret_->Pos();
}

TRect TWinControl::CaretRect() const {
    return caret_->Rect();
}

void TWinControl::ShowCaret() {
    caret_->Show();
    if (caret_->Visible()) InvalidateRect(caret_->Rect());
}

void TWinControl::HideCaret() {
    // Noted before Hide, after which the answer is no. A nested hide changes nothing on the screen
    // and asks for no paint.
    const bool was = caret_->Visible();
    caret_->Hide();
    if (was) InvalidateRect(caret_->Rect());
}

bool TWinControl::CaretVisible() const {
    return caret_->Visible();
}

void TWinControl::SetTimer(uintptr_t id, uint32_t interval) {
    // Window timers end with the window, in DestroyHandle, so there has to be one. The timer
    // arrives as WM_TIMER with its id in WParam.
    HandleNeeded();
    Timers().SetTimer(this, id, interval, [this, id] { Perform(WM_TIMER, id); });
}

void TWinControl::KillTimer(uintptr_t id) {
    if (widget_) Timers().KillTimer(this, id);
}

void TWinControl::SetImeEnabled(bool value) {
    imeEnabled_ = value;
    if (widget_) widget_->setAttribute(Qt::WA_InputMethodEnabled, value);
}

void TWinControl::Invalidate() {
    if (widget_) widget_->update();
}

void TWinControl::InvalidateRect(const TRect& rect) {
    if (!widget_) return;
    const TRect client = ClientRectInWindow();
    // Client coordinates become widget coordinates by adding the width of the border.
    widget_->update(ToQRect(OffsetRect(rect, client.Left, client.Top)));
}

void TWinControl::Update() {
    if (!widget_ || !widget_->isVisible()) return;
    // Paints what is pending for the window now, as the native window would on its update request.
    QWidget* window = widget_->window();
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateLater);
}

// Handles what needs a window and leaves the rest to TControl. Keys and wheel steps return from
// here, as their own methods call DefaultHandler when nobody used the message.
void TWinControl::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_SETFOCUS:
        // The form layer learns of the new focus first, then this control and its parents get
        // CM_FOCUSCHANGED with the focused control in LParam, and OnEnter comes last.
        if (TFormHooks* forms = FormHooks()) forms->FocusChanged(this);
        for (TWinControl* c = this; c; c = c->parent_)
            c->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<intptr_t>(this));
        DoEnter();
        break;
    case WM_KILLFOCUS:
        DoExit();
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR:
        HandleKey(message);
        return;
    case WM_MOUSEWHEEL:
        HandleMouseWheel(message);
        return;
    case WM_SETCURSOR:
        // Whatever a control showed for a moment gives way to its own cursor.
        ApplyCursor();
        return;
    case WM_PAINT:
        PaintHandler(*reinterpret_cast<const TPaintInfo*>(message.LParam));
        return;
    case WM_NCPAINT: {
        auto& canvas = *reinterpret_cast<TCanvas*>(message.LParam);
        if (borderStyle_ == bsSingle && parent_) {
            TRect frame = Rect(0, 0, Width(), Height());
            DrawEdge(canvas, frame, EDGE_SUNKEN, BF_RECT);
        }
        // The square where two bars meet belongs to neither of them.
        if (ScrollBarVisible(SB_HORZ) && ScrollBarVisible(SB_VERT)) {
            const TRect client = ClientRectInWindow();
            const int extent = TControlScrollBars::Extent();
            canvas.Brush()->SetColor(clBtnFace);
            canvas.Brush()->SetStyle(bsSolid);
            canvas.FillRect(Rect(client.Right, client.Bottom, client.Right + extent, client.Bottom + extent));
        }
        return;
    }
    case WM_ERASEBKGND:
        // With clNone nothing is filled, and what lies beneath stays visible. The canvas comes in
        // WParam here, unlike in WM_NCPAINT. The result tells the sender that the background is
        // done.
        if (Color() != clNone) {
            auto* canvas = reinterpret_cast<TCanvas*>(message.WParam);
            canvas->Brush()->SetColor(Color());
            canvas->Brush()->SetStyle(bsSolid);
            canvas->FillRect(canvas->ClipRect());
        }
        message.Result = 1;
        return;
    case WM_SIZE:
        // Children are laid out before Resize, so an OnResize handler sees them in their new
        // places.
        Realign();
        Resize();
        break;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
        // Goes through a copy, as a handler may add or remove children and so change controls_.
        // The first child with a result other than 0 has used the key and ends the search.
        for (TControl* child : std::vector<TControl*>(controls_))
            if (child->Visible() && child->Enabled() &&
                (message.Result = child->Perform(message.Msg, message.WParam, message.LParam)))
                return;
        return;
    case WM_SETREDRAW:
        updatesEnabled_ = message.WParam != 0;
        if (widget_) widget_->setUpdatesEnabled(updatesEnabled_);
        break;
    case CM_FONTCHANGED:
    case CM_COLORCHANGED:
    case CM_SHOWHINTCHANGED: {
        const uint32_t notice = message.Msg == CM_FONTCHANGED    ? CM_PARENTFONTCHANGED
                                : message.Msg == CM_COLORCHANGED ? CM_PARENTCOLORCHANGED
                                                                 : CM_PARENTSHOWHINTCHANGED;
        // The control applies its own new value before the children are told, because they read it
        // from here. A child that does not follow its parent ignores the notice.
        TControl::WndProc(message);
        for (TControl* child : std::vector<TControl*>(controls_))
            child->Perform(notice);
        return;
    }
    default:
        break;
    }
    TControl::WndProc(message);
}

bool TWinControl::ShortCutTaken(uint16_t key, TShiftState shift) {
    TFormHooks* forms = FormHooks();
    return forms && forms->ShortCutTaken(this, key, shift);
}

// Offers a key to one taker after another: a drag, the holder of the mouse, the form's shortcuts,
// page controls, the previewing window, this control, the form's buttons and accelerators, and
// last the native widget. Whoever uses the key ends the chain, so moving a step changes who wins.
void TWinControl::HandleKey(TMessage& message) {
    // A key ends a drag without a drop, wherever the focus is: Escape does nothing else, another key
    // (help, a menu, a dialog) goes on to do its job. Shift, Ctrl and Alt only change what a drop does.
    if (TDragHooks* drag = DragHooks(); (message.Msg == WM_KEYDOWN || message.Msg == WM_SYSKEYDOWN) && drag &&
                                        drag->Active() && message.WParam != VK_SHIFT &&
                                        message.WParam != VK_CONTROL && message.WParam != VK_MENU) {
        drag->Finish(false);
        if (message.WParam == VK_ESCAPE) return;
    }
    // ... and so does a control that holds the mouse for a drag of its own.
    if (message.Msg == WM_KEYDOWN && message.WParam == VK_ESCAPE)
        if (TControl* capture = GetCaptureControl();
            capture && capture != this && capture->Perform(WM_CANCELMODE))
            return;
    // A shortcut of the form's menu or action lists runs before the control sees the key, and the
    // key then types no character (kKeyTakenByShortCut tells whoever sends the characters), also when
    // its command fails.
    if (message.Msg == WM_KEYDOWN || message.Msg == WM_SYSKEYDOWN) {
        bool taken = false;
        try {
            taken = ShortCutTaken(static_cast<uint16_t>(message.WParam), KeyDataToShiftState(message.LParam));
        } catch (...) {
            message.Result = kKeyTakenByShortCut;
            throw;
        }
        if (taken) {
            message.Result = kKeyTakenByShortCut;
            return;
        }
    }
    // Ctrl+Tab is no control's text: the form offers it to its page controls first, the one around
    // the keyboard turns the page (an editor that takes Tab keeps Tab alone).
    if (message.Msg == WM_KEYDOWN && message.WParam == VK_TAB &&
        (KeyDataToShiftState(message.LParam).Contains(ssCtrl) || KeyboardShiftState().Contains(ssCtrl)))
        if (TWinControl* form = ParentForm(this);
            form && form->Perform(CM_DIALOGKEY, message.WParam, message.LParam))
            return;
    // The outermost window that previews keys sees them first, then this control.
    TWinControl* preview = nullptr;
    // Goes on to the top without stopping at a match, so the last one found is the outermost.
    for (TWinControl* p = parent_; p; p = p->parent_)
        if (p->WantsKeyPreview()) preview = p;
    for (TWinControl* target : {preview, this}) {
        if (!target) continue;
        // A character typed with Alt is no text: it only ever reaches the accelerators below.
        if (message.Msg == WM_SYSCHAR) break;
        if (message.Msg == WM_CHAR) {
            auto key = static_cast<char16_t>(message.WParam);
            // The key is passed by reference, so a handler can replace it. It is written back to
            // the message before the next target's turn: when the previewing window turns "a" into
            // "A", the control gets "A".
            target->KeyPress(key);
            message.WParam = key;
        } else {
            auto key = static_cast<uint16_t>(message.WParam);
            const TShiftState shift = KeyDataToShiftState(message.LParam);
            if (message.Msg == WM_KEYDOWN || message.Msg == WM_SYSKEYDOWN)
                target->KeyDown(key, shift);
            else
                target->KeyUp(key, shift);
            message.WParam = key;
        }
        // A handler uses up a key by setting it to 0; neither the next target nor the dialog keys
        // see it then.
        if (message.WParam == 0) return;
    }
    // Return that the control does not want goes to the form's default button, and Escape to its
    // cancel button, also from a control that takes all keys (an editor): Escape cancels a dialog
    // from every field, unless the control's own key handling used it up.
    if (message.Msg == WM_KEYDOWN &&
        (message.WParam == VK_ESCAPE ||
         (message.WParam == VK_RETURN && !(Perform(WM_GETDLGCODE) & DLGC_WANTALLKEYS))))
        if (TWinControl* form = ParentForm(this);
            form && form->Perform(CM_DIALOGKEY, message.WParam, message.LParam))
            return;
    // An Alt+character nobody took is an accelerator: the form offers it to its controls.
    if (message.Msg == WM_SYSCHAR)
        if (TWinControl* form = ParentForm(this);
            form && form->Perform(CM_DIALOGCHAR, message.WParam, message.LParam))
            return;
    DefaultHandler(message);
}

void TWinControl::HandleMouseWheel(TMessage& message) {
    // Small steps of a fine wheel add up: the control sees whole notches only.
    const int delta = static_cast<int16_t>(HiWord(message.WParam));
    // Turning the wheel the other way drops the remainder, which would otherwise swallow part of
    // the first step back.
    if ((wheelAccumulator_ < 0) != (delta < 0)) wheelAccumulator_ = 0;
    wheelAccumulator_ += delta;
    const int notches = wheelAccumulator_ / WHEEL_DELTA;
    if (notches == 0) return;
    // With 120 to a notch, three steps of 50 give nothing at 50 and 100, then one notch at 150,
    // and 30 remain for the next step.
    wheelAccumulator_ -= notches * WHEEL_DELTA;
    // Rebuilt with whole notches as the step and the keys kept in the low word, since
    // CM_MOUSEWHEEL takes both from there.
    const uintptr_t wParam =
        LoWord(message.WParam) | (static_cast<uintptr_t>(static_cast<uint16_t>(notches * WHEEL_DELTA)) << 16);
    // The wheel goes from this control up through its parents until one handles it, so a field
    // inside a scrolling parent lets the parent scroll.
    for (TControl* c = this; c; c = c->Parent()) {
        message.Result = c->Perform(CM_MOUSEWHEEL, wParam, message.LParam);
        if (message.Result) return;
    }
    DefaultHandler(message);
}

void TWinControl::KeyDown(uint16_t& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(uint16_t& key, TShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char16_t& key) {
    if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

// Paints the frame in window coordinates first, then moves the origin to the client area and clips
// to what needs paint. There the background comes first, the contents next and the caret on top.
void TWinControl::PaintHandler(const TPaintInfo& info) {
    QPainter& painter = *info.painter;
    // Each area gets a canvas bound after the painter is moved and clipped to it: a canvas rebuilds
    // its clip and origin on the state it found when painting began.
    WithCanvasOn(painter,
                 [&](TCanvas& frame) { Perform(WM_NCPAINT, 0, reinterpret_cast<intptr_t>(&frame)); });

    const TRect client = ClientRectInWindow();
    const TRect update = IntersectRect(info.updateRect, ClientRect());
    // When no part of the client area needs paint, the frame was all there was to do.
    if (update.IsEmpty()) return;
    painter.save();
    painter.translate(client.Left, client.Top);
    // Set after the move of the origin, as `update` is in client coordinates.
    painter.setClipRect(ToQRect(update));
    WithCanvasOn(painter, [&](TCanvas& canvas) {
        canvas.SetFont(Font());
        Perform(WM_ERASEBKGND, reinterpret_cast<uintptr_t>(&canvas));
        PaintWindow(canvas, update);
    });
    if (caret_->Drawn()) {
        // XOR with white inverts the pixels below, so the caret shows on light and dark
        // backgrounds alike. The normal mode is put back right after.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(ToQRect(caret_->Rect()), Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.restore();
}

// A plain windowed control has nothing of its own to draw but its children without a widget;
// TCustomControl adds its Paint before them.
void TWinControl::PaintWindow(TCanvas& canvas, const TRect& updateRect) {
    PaintControls(canvas, updateRect);
}

void TWinControl::PaintControls(TCanvas& canvas, const TRect& updateRect) {
    QPainter* painter = canvas.Painter();
    if (!painter) return;
    // Goes from back to front, so later children cover earlier ones. Windowed children are left
    // out, as their widgets paint themselves.
    for (TControl* c : controls_) {
        if (dynamic_cast<TWinControl*>(c) || !c->Visible()) continue;
        const TRect area = IntersectRect(c->BoundsRect(), updateRect);
        if (area.IsEmpty()) continue;
        painter->save();
        // Clipped before the origin moves, because the area is in this control's coordinates.
        // Intersecting keeps the clip already set, so a child cannot paint outside the part being
        // updated.
        painter->setClipRect(ToQRect(area), Qt::IntersectClip);
        painter->translate(c->Left(), c->Top());
        // The canvas is bound after the move, so the child draws from 0, 0 whatever its place in
        // the parent. A canvas of its own keeps its font and brush away from its siblings.
        WithCanvasOn(*painter, [c](TCanvas& own) { c->PaintTo(own); });
        painter->restore();
    }
}

// ---------------------------------------------------------------------------------------------------
// TCustomControl

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {}

TCustomControl::~TCustomControl() = default;

void TCustomControl::Paint() {}

void TCustomControl::PaintWindow(TCanvas& canvas, const TRect& updateRect) {
    canvas.SetFont(Font());
    canvas.Brush()->SetColor(Color());
    canvas.Brush()->SetStyle(bsSolid);
    const TScopedValue<TCanvas*> painting(canvas_, &canvas);
    // Paint comes before the children without a widget, so they lie on top of the control's own
    // drawing.
    Paint();
    PaintControls(canvas, updateRect);
}

} // namespace ui
