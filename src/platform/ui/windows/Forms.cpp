#include "platform/ui/windows/Forms.h"

#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/canvas/Edges.h"
#include "platform/ui/canvas/Metrics.h"
#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/controls/ControlHooks.h"
#include "platform/ui/controls/Menus.h"
#include "platform/ui/messages/WindowNotices.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Dialogs.h"
#include "platform/ui/windows/WidgetBridge.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace ui {

TScreen* Screen = nullptr;

// The window's menu bar and what it shows.
class TMenuBarHost {
public:
    ~TMenuBarHost() { Drop(); }
    // Forgets the bar before deleting it: a bar that holds the keyboard hands it on as it goes, and
    // whoever hears of that may ask the form for its client area, which measures the bar.
    void Drop() {
        QMenuBar* going = bar.data();
        bar.clear();
        delete going;
    }
    QPointer<QMenuBar> bar;
    std::string signature;
};

namespace {

// Forms waiting to be freed (Release), in the order they asked.
std::vector<TCustomForm*>& PendingRelease() {
    static std::vector<TCustomForm*> forms;
    return forms;
}

void FreeReleasedForms();

void PostFreeReleasedForms() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { FreeReleasedForms(); }, Qt::QueuedConnection);
}

void FreeReleasedForms() {
    std::vector<TCustomForm*> forms;
    forms.swap(PendingRelease());
    for (TCustomForm* form : forms) {
        QWidget* window = form->Widget();
        if (!window || !HandlingEventIn(window)) {
            delete form;
            continue;
        }
        // A form closed from a message loop inside one of its own handlers leaves the screen now and
        // goes once that handler has returned.
        PendingRelease().push_back(form);
        form->Hide();
        WhenHandled(window, PostFreeReleasedForms);
    }
}

Qt::WindowFlags WindowFlagsFor(TBorderStyle border, TFormStyle style, bool noActivate, bool ownFrame) {
    Qt::WindowFlags flags = Qt::Window;
    switch (border) {
    case bsNone:
        flags |= Qt::FramelessWindowHint;
        break;
    case bsDialog:
        flags = Qt::Dialog;
        break;
    case bsToolWindow:
    case bsSizeToolWin:
        flags = Qt::Tool;
        break;
    default:
        break;
    }
    if (ownFrame) flags |= Qt::FramelessWindowHint;
    if (style == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
    // As the window system shows a tool tip: above the others, never the active one.
    if (noActivate) flags = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
    return flags;
}

Qt::WindowFlags WindowFlagsOf(const TCustomForm& form) {
    return WindowFlagsFor(form.FormBorderStyle(), form.FormStyle(), form.NoActivate(), form.DrawsOwnFrame());
}

bool FixedSize(TBorderStyle border) {
    return border == bsSingle || border == bsDialog || border == bsToolWindow;
}

// How near its edge a point of a sizable frame sizes the window; also the width of a frame the form
// draws itself.
constexpr int kSizingBorder = 4;

// The sizing border of `window` (screen coordinates) under a point, or HTCLIENT inside.
intptr_t FrameHitTest(const TRect& window, TPoint p) {
    if (!PtInRect(window, p)) return HTNOWHERE;
    const bool left = p.X < window.Left + kSizingBorder;
    const bool right = p.X >= window.Right - kSizingBorder;
    const bool top = p.Y < window.Top + kSizingBorder;
    const bool bottom = p.Y >= window.Bottom - kSizingBorder;
    if (top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    return left ? HTLEFT : right ? HTRIGHT : HTCLIENT;
}

TCursor SizingCursor(intptr_t edge) {
    switch (edge) {
    case HTLEFT:
    case HTRIGHT:
        return crSizeWE;
    case HTTOP:
    case HTBOTTOM:
        return crSizeNS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        return crSizeNWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        return crSizeNESW;
    default:
        return crDefault;
    }
}

// `bounds` with the edges `edge` names moved by `delta`, no smaller than `minimum`: the opposite
// edges stay where they are.
TRect SizedBy(TRect bounds, intptr_t edge, TPoint delta, TPoint minimum) {
    const bool left = edge == HTLEFT || edge == HTTOPLEFT || edge == HTBOTTOMLEFT;
    const bool right = edge == HTRIGHT || edge == HTTOPRIGHT || edge == HTBOTTOMRIGHT;
    const bool top = edge == HTTOP || edge == HTTOPLEFT || edge == HTTOPRIGHT;
    const bool bottom = edge == HTBOTTOM || edge == HTBOTTOMLEFT || edge == HTBOTTOMRIGHT;
    if (left) bounds.Left = std::min(bounds.Left + delta.X, bounds.Right - minimum.X);
    if (right) bounds.Right = std::max(bounds.Right + delta.X, bounds.Left + minimum.X);
    if (top) bounds.Top = std::min(bounds.Top + delta.Y, bounds.Bottom - minimum.Y);
    if (bottom) bounds.Bottom = std::max(bounds.Bottom + delta.Y, bounds.Top + minimum.Y);
    return bounds;
}

// Shows or takes away the maximise button (the window system adds the usual buttons to a window that
// names none). Changing the flags hides a shown window; it comes back.
void ShowMaximizeButton(QWidget* widget, Qt::WindowFlags flags, bool show) {
    if (show != static_cast<bool>(widget->windowFlags() & Qt::CustomizeWindowHint)) return;
    if (!show)
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    const bool shown = widget->isVisible();
    widget->setWindowFlags(flags);
    if (shown) widget->show();
}

TRect CentredIn(const TRect& area, int width, int height) {
    return Bounds(area.Left + (area.Width() - width) / 2, area.Top + (area.Height() - height) / 2, width,
                  height);
}

} // namespace

TCustomForm* GetParentForm(const TControl* control) {
    const TControl* top = control;
    while (top && top->Parent())
        top = top->Parent();
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(top));
}

// The controls find their form here, and the forms, the screen and the application hear from them.
class TFormControlHooks : public TFormHooks {
public:
    TWinControl* ParentForm(const TControl* control) const override { return GetParentForm(control); }

    void ControlGone(TControl* control) override {
        if (Application) Application->ControlGone(control);
        if (Screen) Screen->ControlGone(control);
        if (TCustomForm* form = GetParentForm(control)) form->ControlGone(control);
    }

    void FocusChanged(TWinControl* control) override {
        if (Screen) Screen->FocusChanged(control);
    }

    bool ShortCutTaken(TWinControl* control, uint16_t key, TShiftState shift) override {
        TCustomForm* form = GetParentForm(control);
        if (form && form->IsShortCut(key, shift)) return true;
        // The main form's commands work in its tool windows too, but never past a modal window.
        TCustomForm* main = Application ? Application->MainForm() : nullptr;
        return main && main != form && !QApplication::activeModalWidget() && main->Showing() &&
               main->Enabled() && main->IsShortCut(key, shift);
    }

    void FocusOnActivation(TWinControl* control) override {
        if (TCustomForm* form = GetParentForm(control); form && form != control && !form->Active())
            form->SetActiveControl(control);
    }
};

namespace {

TFormControlHooks formHooks;

} // namespace

// Installs the hooks as the program starts; src/CMakeLists.txt names it, as it names the window hooks.
extern "C" const bool veltrane_ui_form_hooks = (InstallFormHooks(&formHooks), true);

// ---------------------------------------------------------------------------------------------------
// TCustomForm

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner), menuBar_(std::make_unique<TMenuBarHost>()) {
    SetVisible(false);
    SetColor(clBtnFace);
    SetBounds(0, 0, 320, 240);
    if (Screen) Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
    Destroying();
    // One at a time: a handler may remove another one.
    while (!destroyingHandlers_.empty()) {
        const TNotifyEvent handler = std::move(destroyingHandlers_.front().second);
        destroyingHandlers_.erase(destroyingHandlers_.begin());
        if (handler) handler(this);
    }
    if (OnDestroy) OnDestroy(this);
    // Its own windows go before its controls do, while the form is still whole.
    menuBar_->Drop();
    auto& pending = PendingRelease();
    pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
    if (Screen) Screen->RemoveForm(this);
    if (Application && Application->MainForm() == this) Application->SetMainForm(nullptr);
}

void TCustomForm::AddDestroyingHandler(const void* listener, TNotifyEvent handler) {
    RemoveDestroyingHandler(listener);
    destroyingHandlers_.emplace_back(listener, std::move(handler));
}

void TCustomForm::RemoveDestroyingHandler(const void* listener) {
    std::erase_if(destroyingHandlers_, [listener](const auto& entry) { return entry.first == listener; });
}

QWidget* TCustomForm::CreateWidget(QWidget* parentWidget) {
    auto* widget = CreateControlWidget(this, parentWidget);
    if (!parentWidget) widget->setWindowFlags(WindowFlagsOf(*this));
    if (!icon_.Image().isNull()) widget->setWindowIcon(QIcon(QPixmap::fromImage(icon_.Image())));
    widget->setAttribute(Qt::WA_ShowWithoutActivating, noActivate_);
    return widget;
}

void TCustomForm::ApplyWindowFlags() {
    if (!Widget() || Parent()) return;
    const bool shown = Widget()->isVisible();
    Widget()->setWindowFlags(WindowFlagsOf(*this));
    Widget()->setAttribute(Qt::WA_ShowWithoutActivating, noActivate_);
    ApplySizeLimits();
    if (shown) Widget()->show();
}

void TCustomForm::SetFormBorderStyle(TBorderStyle style) {
    if (style == formBorderStyle_) return;
    formBorderStyle_ = style;
    ApplyWindowFlags();
}

void TCustomForm::SetIcon(const TIcon* icon) {
    icon_.SetImage(icon ? icon->Image() : QImage());
    if (Widget())
        Widget()->setWindowIcon(icon_.Image().isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon_.Image())));
}

void TCustomForm::SetDrawsOwnFrame(bool value) {
    if (value == drawsOwnFrame_) return;
    drawsOwnFrame_ = value;
    ApplyWindowFlags();
    Realign();
    Invalidate();
}

void TCustomForm::SetNoActivate(bool value) {
    if (value == noActivate_) return;
    noActivate_ = value;
    ApplyWindowFlags();
}

void TCustomForm::SetFormStyle(TFormStyle style) {
    if (style == formStyle_) return;
    formStyle_ = style;
    ApplyWindowFlags();
}

TWindowState TCustomForm::WindowState() const {
    if (!Widget()) return windowState_;
    const Qt::WindowStates states = Widget()->windowState();
    if (states & Qt::WindowMinimized) return wsMinimized;
    if (states & Qt::WindowMaximized) return wsMaximized;
    return wsNormal;
}

void TCustomForm::SetWindowState(TWindowState state) {
    windowState_ = state;
    if (!Widget()) return;
    Widget()->setWindowState(state == wsMinimized   ? Qt::WindowMinimized
                             : state == wsMaximized ? Qt::WindowMaximized
                                                    : Qt::WindowNoState);
}

void TCustomForm::SetSizeConstraints(int minWidth, int minHeight, int maxWidth, int maxHeight) {
    limits_.MinTrackSize = {minWidth, minHeight};
    limits_.MaxTrackSize = {maxWidth, maxHeight};
    ApplySizeLimits();
}

// The window system keeps the window within what WM_GETMINMAXINFO answers; a fixed frame keeps the size.
void TCustomForm::ApplySizeLimits() {
    if (!Widget() || Parent()) return;
    TMinMaxInfo info = limits_;
    Perform(WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info));
    if (FixedSize(formBorderStyle_)) {
        Widget()->setFixedSize(Width(), Height());
        return;
    }
    // A handler may answer the sizing borders of a sizable frame as none: then it neither sizes nor
    // maximises. Frames without borders (pop-ups, hints) keep sizing under the program's control.
    if (formBorderStyle_ == bsSizeable || formBorderStyle_ == bsSizeToolWin) {
        const TRect window = BoundsRect();
        const intptr_t corner =
            Perform(WM_NCHITTEST, 0, PointToLParam({window.Right - 1, window.Bottom - 1}));
        const bool sizing = corner >= HTLEFT && corner <= HTBOTTOMRIGHT;
        ShowMaximizeButton(Widget(), WindowFlagsOf(*this), sizing);
        if (!sizing) {
            Widget()->setFixedSize(Width(), Height());
            return;
        }
    }
    Widget()->setMinimumSize(std::max(info.MinTrackSize.X, 0), std::max(info.MinTrackSize.Y, 0));
    Widget()->setMaximumSize(info.MaxTrackSize.X > 0 ? info.MaxTrackSize.X : QWIDGETSIZE_MAX,
                             info.MaxTrackSize.Y > 0 ? info.MaxTrackSize.Y : QWIDGETSIZE_MAX);
}

void TCustomForm::SetActiveControl(TWinControl* control) {
    activeControl_ = control;
    if (control && active_ && control->CanFocus()) control->SetFocus();
}

void TCustomForm::ApplyVisible() {
    if (Parent()) return TWinControl::ApplyVisible();
    const bool quiet = ControlState().Contains(csRecreating);
    if (Visible()) {
        HandleNeeded();
        if (Widget()->isVisible()) return;
        // An owned window waits for its owner's: a window manager takes an owner window it does not
        // manage yet for none, and does not look again.
        if (ownerForm_ && !ownerForm_->Showing()) return;
        PlaceOnShow();
        ApplySizeLimits();
        if (!quiet) DoShow();
        SetWindowState(windowState_);
        if (ownerForm_) StayAbove(ownerForm_);
        // A window the program shows gets the keyboard, as the user asked for it; pop-ups that must
        // leave the focus where it is say so.
        const bool takesKeyboard = !Widget()->testAttribute(Qt::WA_ShowWithoutActivating);
        if (takesKeyboard) RememberOpener();
        Widget()->show();
        ShowOwnedForms();
        if (takesKeyboard) Widget()->activateWindow();
    } else if (Widget() && Widget()->isVisible()) {
        const bool active = Widget()->isActiveWindow();
        Widget()->hide();
        if (!quiet) DoHide();
        // The keyboard goes back to the window it came from: a window manager hands it to a window
        // of its own choosing (the owner of a pop-up, the last one it focused), and without one it
        // would stay with no window, and the next keys and click would be lost.
        if (TCustomForm* next = KeyboardHeir(); active && next) next->Widget()->activateWindow();
    }
}

void TCustomForm::RememberOpener() {
    TCustomForm* active = Screen ? Screen->ActiveForm() : nullptr;
    if (active != this) opener_ = active;
}

TCustomForm* TCustomForm::KeyboardHeir() const {
    for (TCustomForm* form : {opener_, ownerForm_, Application ? Application->MainForm() : nullptr})
        if (form && form != this && form->Showing() && form->Widget()) return form;
    return nullptr;
}

void TCustomForm::SetOwnerForm(TCustomForm* form) {
    if (form == ownerForm_) return;
    if (ownerForm_) ownerForm_->RemoveFreeNotification(this);
    ownerForm_ = form;
    if (ownerForm_) ownerForm_->FreeNotification(this);
    StayAbove(ownerForm_);
}

void TCustomForm::StayAbove(TCustomForm* form) {
    if (!Widget() || Parent()) return;
    // The stacking belongs to the native windows: create them now rather than at their first show.
    Widget()->winId();
    QWindow* owner = nullptr;
    if (form && form != this && !form->Parent()) {
        form->Handle()->winId();
        owner = form->Widget()->windowHandle();
    }
    Widget()->windowHandle()->setTransientParent(owner);
}

void TCustomForm::ShowOwnedForms() {
    if (!Screen) return;
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* form = Screen->Forms(i);
        if (form->ownerForm_ != this || !form->Visible() || form->Showing()) continue;
        // They come back beside their owner, which keeps the keyboard: a window manager would hand it
        // to the last one mapped (a tool window restored at start would take the user's typing).
        form->HandleNeeded();
        form->Widget()->setAttribute(Qt::WA_ShowWithoutActivating, true);
        form->ApplyVisible();
        form->Widget()->setAttribute(Qt::WA_ShowWithoutActivating, form->noActivate_);
    }
}

void TCustomForm::Show() {
    if (!Visible() || Parent() || !Widget()) return SetVisible(true);
    Widget()->raise();
    if (noActivate_) return;
    if (!Widget()->isActiveWindow()) RememberOpener();
    Widget()->activateWindow();
}

void TCustomForm::PlaceOnShow() {
    if (placed_ || Parent()) return;
    placed_ = true;
    TRect area;
    switch (position_) {
    case poScreenCenter:
    case poDesktopCenter:
        if (Screen) area = Screen->WorkAreaRect();
        break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
        const TCustomForm* other = position_ == poMainFormCenter && Application
                                       ? Application->MainForm()
                                       : dynamic_cast<TCustomForm*>(Owner());
        if (other && other != this)
            area = other->BoundsRect();
        else if (Screen)
            area = Screen->WorkAreaRect();
        break;
    }
    default:
        return;
    }
    if (!area.IsEmpty()) SetBoundsRect(CentredIn(area, Width(), Height()));
}

void TCustomForm::DoShow() {
    if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
    if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& action) {
    if (OnClose) OnClose(this, action);
}

void TCustomForm::Activate() {
    if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
    if (OnDeactivate) OnDeactivate(this);
}

bool TCustomForm::WantsKeyPreview() const {
    return keyPreview_;
}

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::Close() {
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone) return;
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
    case caHide:
        Hide();
        break;
    case caMinimize:
        SetWindowState(wsMinimized);
        break;
    default:
        Release();
        break;
    }
}

void TCustomForm::Release() {
    auto& pending = PendingRelease();
    if (std::find(pending.begin(), pending.end(), this) != pending.end()) return;
    pending.push_back(this);
    PostFreeReleasedForms();
}

void TCustomForm::CloseModal() {
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        DoClose(action);
    }
    if (action == caNone) modalResult_ = mrNone;
    if (action == caFree) Release();
}

TModalResult TCustomForm::ShowModal() {
    if (modal_ || (Widget() && Widget()->isVisible()) || Parent())
        throw EInvalidOperation("Cannot make a visible window modal");
    modal_ = true;
    modalResult_ = mrNone;
    struct EndModal {
        TCustomForm& form;
        QPointer<QWidget> asking = QApplication::activeWindow();
        ~EndModal() {
            form.modal_ = false;
            form.Hide();
            // The window that opened the dialog takes the keyboard back, with its focused control:
            // where no window manager hands it back, the next keys and click would be lost.
            if (asking && asking->isVisible() && asking != form.Widget()) asking->activateWindow();
            if (!form.Widget()) return;
            form.Widget()->setWindowModality(Qt::NonModal);
            // Its own flags again, without the stay-on-top of its modal time.
            form.ApplyWindowFlags();
        }
    } endModal{*this};

    // The dialog takes the mouse: a control that held it for a drag ends that drag as Escape does,
    // also where no window manager tells the form it opened from that it lost the keyboard.
    if (TControl* capture = GetCaptureControl()) capture->Perform(WM_CANCELMODE);
    HandleNeeded();
    Widget()->setWindowModality(Qt::ApplicationModal);
    // Above the window it was opened from, as a dialog is, and above the tool windows that stay on
    // top of the others: hidden behind one, it would leave the program waiting for an answer nobody
    // sees.
    if (!ownerForm_) StayAbove(Screen ? Screen->ActiveForm() : nullptr);
    Widget()->setWindowFlag(Qt::WindowStaysOnTopHint);
    Show();
    while (true) {
        if (const TModalAnswerer& answer = ModalAnswerer()) {
            answer(*this);
            if (modalResult_ == mrNone) modalResult_ = mrCancel;
        } else if (modalResult_ == mrNone) {
            if (Application)
                Application->HandleMessage();
            else
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (Application && Application->Terminated()) modalResult_ = mrCancel;
        }
        if (modalResult_ != mrNone) {
            CloseModal();
            if (modalResult_ != mrNone) return modalResult_;
        }
    }
}

void TCustomForm::UpdateActions() {
    if (!Showing()) return;
    RefreshMenu();
    const std::function<void(TControl*)> traverse = [&](TControl* control) {
        if (!control->Visible()) return;
        control->InitiateAction();
        if (auto* win = dynamic_cast<TWinControl*>(control))
            for (int i = 0; i < win->ControlCount(); ++i)
                traverse(win->Controls(i));
    };
    traverse(this);
}

void TCustomForm::SetMenu(TMainMenu* menu) {
    if (menu == menu_) return;
    if (menu_) menu_->RemoveFreeNotification(this);
    menu_ = menu;
    if (menu_) menu_->FreeNotification(this);
    menuBar_->signature.clear();
    RefreshMenu();
}

void TCustomForm::RefreshMenu() {
    const bool wanted = menu_ && Widget() && !Parent();
    if (wanted && menuBar_->bar && MenuBarSignature(*menu_) == menuBar_->signature) return;
    const TRect before = ClientRect();
    if (!wanted) {
        menuBar_->Drop();
    } else {
        if (!menuBar_->bar) {
            menuBar_->bar = new QMenuBar(Widget());
            menuBar_->bar->setPalette(SystemPalette());
            menuBar_->bar->show();
        }
        FillMenuBar(*menuBar_->bar, *menu_,
                    [this](TMenuItem* item) { Perform(WM_MENUSELECT, 0, reinterpret_cast<intptr_t>(item)); });
        menuBar_->signature = MenuBarSignature(*menu_);
        menuBar_->bar->setGeometry(0, 0, Width(), menuBar_->bar->sizeHint().height());
    }
    // The bar takes its room from the client area, and moves the client area's windows down or up.
    if (!(ClientRect() == before)) {
        NonClientChanged();
        Perform(WM_SIZE, SIZE_RESTORED, MakeLParam(ClientWidth(), ClientHeight()));
        Invalidate();
    }
}

TRect TCustomForm::NonClientInsets() const {
    TRect insets = TWinControl::NonClientInsets();
    if (menuBar_->bar) insets.Top += menuBar_->bar->height();
    if (ShowsOwnFrame()) {
        insets.Left += kSizingBorder;
        insets.Top += kSizingBorder;
        insets.Right += kSizingBorder;
        insets.Bottom += kSizingBorder;
    }
    return insets;
}

bool TCustomForm::HandleOwnFrameMouse(const TMessage& message) {
    const TPoint screen = ClientToScreen(PointFromLParam(message.LParam));
    switch (message.Msg) {
    case WM_LBUTTONDOWN: {
        const intptr_t edge = FrameHitTest(BoundsRect(), screen);
        if (edge == HTCLIENT || edge == HTNOWHERE || windowState_ != wsNormal) return false;
        frameSizing_ = {edge, BoundsRect(), screen};
        SetCaptureControl(this);
        return true;
    }
    case WM_MOUSEMOVE:
        if (frameSizing_.edge == HTNOWHERE) {
            SetCursor(SizingCursor(FrameHitTest(BoundsRect(), screen)));
            return false;
        }
        SetBoundsRect(SizedBy(frameSizing_.bounds, frameSizing_.edge,
                              {screen.X - frameSizing_.start.X, screen.Y - frameSizing_.start.Y},
                              {std::max(Widget()->minimumWidth(), 3 * kSizingBorder),
                               std::max(Widget()->minimumHeight(), 3 * kSizingBorder)}));
        return true;
    case WM_LBUTTONUP:
        if (frameSizing_.edge == HTNOWHERE) return false;
        frameSizing_.edge = HTNOWHERE;
        if (GetCaptureControl() == this) SetCaptureControl(nullptr);
        return true;
    default:
        // Another button ends a sizing where it stands; the press is the sizing's, and opens no menu.
        if (!IsOtherButtonPress(message.Msg) || frameSizing_.edge == HTNOWHERE) return false;
        frameSizing_.edge = HTNOWHERE;
        if (GetCaptureControl() == this) SetCaptureControl(nullptr);
        return true;
    }
}

namespace {

bool OwnedActionListsTakeShortCut(const TComponent& owner, uint16_t key, TShiftState shift) {
    for (int i = 0; i < owner.ComponentCount(); ++i)
        if (auto* list = dynamic_cast<TCustomActionList*>(owner.Components(i));
            list && list->IsShortCut(key, shift))
            return true;
    return false;
}

// A frame's commands belong to the window it is placed on, whoever owns the frame.
bool FramesTakeShortCut(const TWinControl& parent, uint16_t key, TShiftState shift) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        const auto* child = dynamic_cast<const TWinControl*>(parent.Controls(i));
        if (!child) continue;
        if (dynamic_cast<const TFrame*>(child) && OwnedActionListsTakeShortCut(*child, key, shift))
            return true;
        if (FramesTakeShortCut(*child, key, shift)) return true;
    }
    return false;
}

} // namespace

bool TCustomForm::IsShortCut(uint16_t key, TShiftState shift) {
    if (menu_ && menu_->IsShortCut(key, shift)) return true;
    return OwnedActionListsTakeShortCut(*this, key, shift) || FramesTakeShortCut(*this, key, shift);
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == opRemove && component == ownerForm_) ownerForm_ = nullptr;
    if (operation == opRemove && component == menu_) {
        menu_ = nullptr;
        RefreshMenu();
    }
}

void TCustomForm::ControlGone(TControl* control) {
    if (activeControl_ == control) activeControl_ = nullptr;
}

void TCustomForm::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_CLOSE:
        Close();
        return;
    case WM_MENUSELECT:
        ShowMenuItemHint(reinterpret_cast<const TMenuItem*>(message.LParam));
        return;
    case WM_NCHITTEST: {
        const intptr_t hit = FrameHitTest(BoundsRect(), PointFromLParam(message.LParam));
        const bool sizable = formBorderStyle_ == bsSizeable || formBorderStyle_ == bsSizeToolWin;
        message.Result = hit == HTNOWHERE || sizable ? hit : HTCLIENT;
        return;
    }
    case WM_ACTIVATE:
        active_ = message.WParam != 0;
        if (Screen) Screen->FormActivated(this, active_);
        if (active_) {
            if (activeControl_ && activeControl_->CanFocus()) activeControl_->SetFocus();
            Activate();
        } else {
            // Another window took the keyboard: a drag held by a control of this form ends as at Escape.
            if (TControl* capture = GetCaptureControl(); capture && GetParentForm(capture) == this)
                capture->Perform(WM_CANCELMODE);
            Deactivate();
        }
        return;
    case WM_CREATE:
        TWinControl::WndProc(message);
        RefreshMenu();
        return;
    case WM_SIZE:
        if (menuBar_->bar) menuBar_->bar->resize(Width(), menuBar_->bar->height());
        TWinControl::WndProc(message);
        return;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        if (ShowsOwnFrame() && HandleOwnFrameMouse(message)) return;
        TWinControl::WndProc(message);
        return;
    case WM_NCPAINT:
        TWinControl::WndProc(message);
        if (ShowsOwnFrame()) {
            TRect frame = Rect(0, 0, Width(), Height());
            auto& canvas = *reinterpret_cast<TCanvas*>(message.LParam);
            canvas.Brush()->SetColor(clBtnFace);
            canvas.Brush()->SetStyle(bsSolid);
            canvas.FillRect(frame);
            DrawEdge(canvas, frame, EDGE_RAISED, BF_RECT);
        }
        return;
    case WM_SETFOCUS:
        // The form passes the focus on to its active control.
        TWinControl::WndProc(message);
        if (activeControl_ && activeControl_ != this && activeControl_->CanFocus())
            activeControl_->SetFocus();
        return;
    default:
        TWinControl::WndProc(message);
        return;
    }
}

// ---------------------------------------------------------------------------------------------------
// TFrame

TFrame::TFrame(TComponent* owner) : TCustomControl(owner) {
    SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls});
    SetBounds(0, 0, 320, 240);
    SetColor(clBtnFace);
}

// ---------------------------------------------------------------------------------------------------
// TScreen

TScreen::TScreen(TComponent* owner) : TComponent(owner), hintFont_(std::make_unique<TFont>()) {
    hintFont_->SetName("Tahoma");
    hintFont_->SetColor(clInfoText);
    Screen = this;
}

TScreen::~TScreen() {
    if (Screen == this) Screen = nullptr;
}

void TScreen::AddForm(TCustomForm* form) {
    forms_.push_back(form);
}

void TScreen::RemoveForm(TCustomForm* form) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
    if (activeForm_ == form) activeForm_ = nullptr;
    for (TCustomForm* other : forms_)
        if (other->opener_ == form) other->opener_ = nullptr;
    if (activeControl_ && GetParentForm(activeControl_) == form) activeControl_ = nullptr;
}

void TScreen::FormActivated(TCustomForm* form, bool active) {
    if (!active || form == activeForm_) return;
    activeForm_ = form;
    if (OnActiveFormChange) OnActiveFormChange(this);
}

void TScreen::FocusChanged(TWinControl* control) {
    if (TCustomForm* form = GetParentForm(control); form && form != control) form->activeControl_ = control;
    if (control == activeControl_) return;
    activeControl_ = control;
    if (OnActiveControlChange) OnActiveControlChange(this);
}

void TScreen::ControlGone(TControl* control) {
    if (activeControl_ == control) activeControl_ = nullptr;
}

TCursor TScreen::Cursor() const {
    return ScreenCursor();
}

void TScreen::SetCursor(TCursor cursor) {
    SetScreenCursor(cursor);
}

TRect TScreen::DesktopRect() const {
    QRect all;
    for (const QScreen* screen : QGuiApplication::screens())
        all = all.united(screen->geometry());
    return FromQRect(all);
}

void TScreen::CopyArea(const TRect& area, TBitmap& into) const {
    QImage image(std::max(area.Width(), 0), std::max(area.Height(), 0), QImage::Format_ARGB32);
    image.fill(ToQColor(clWindow));
    // The program's own window there, painted afresh: the desktop's picture is not readable on every
    // platform.
    if (QWidget* window = QApplication::topLevelAt(QPoint(area.Left, area.Top)); window && !image.isNull()) {
        const QPoint at = window->mapFromGlobal(QPoint(area.Left, area.Top));
        const QPixmap shot = window->grab(QRect(at, QSize(area.Width(), area.Height())));
        QPainter painter(&image);
        painter.drawPixmap(0, 0, shot);
    }
    into.SetImage(image);
}

TRect TScreen::WorkAreaRect() const {
    return WorkArea();
}

int TScreen::MonitorCount() const {
    return static_cast<int>(QGuiApplication::screens().size());
}

TMonitor TScreen::Monitors(int index) const {
    const QScreen* screen = QGuiApplication::screens().at(index);
    return {FromQRect(screen->geometry()), FromQRect(screen->availableGeometry()),
            screen == QGuiApplication::primaryScreen()};
}

TMonitor TScreen::MonitorFromPoint(TPoint p) const {
    return MonitorFromRect(Bounds(p.X, p.Y, 1, 1));
}

TMonitor TScreen::MonitorFromRect(const TRect& r) const {
    int best = 0;
    long long bestArea = -1;
    long long bestDistance = -1;
    for (int i = 0; i < MonitorCount(); ++i) {
        const TRect bounds = Monitors(i).BoundsRect;
        const TRect common = IntersectRect(bounds, r);
        const long long area = static_cast<long long>(common.Width()) * common.Height();
        const long long dx = std::max({bounds.Left - r.Right, r.Left - bounds.Right, 0});
        const long long dy = std::max({bounds.Top - r.Bottom, r.Top - bounds.Bottom, 0});
        const long long distance = dx * dx + dy * dy;
        if (area > bestArea || (area == 0 && bestArea == 0 && distance < bestDistance)) {
            best = i;
            bestArea = area;
            bestDistance = distance;
        }
    }
    return Monitors(best);
}

uint8_t AlphaBlendValue(const TWinControl& window) {
    if (!window.HandleAllocated()) return 255;
    return static_cast<uint8_t>(std::lround(window.Widget()->windowOpacity() * 255));
}

void SetAlphaBlendValue(TWinControl& window, uint8_t alpha) {
    window.HandleNeeded();
    window.Widget()->setWindowOpacity(alpha / 255.0);
}

void SetWindowRegion(TWinControl& window, const TRegion* region) {
    window.HandleNeeded();
    if (region && !region->IsEmpty())
        window.Widget()->setMask(region->Native());
    else
        window.Widget()->clearMask();
}

TRegion WindowRegion(const TWinControl& window) {
    return window.HandleAllocated() ? TRegion(window.Widget()->mask()) : TRegion();
}

} // namespace ui
