/*
 * Implements the push, bitmap, check, radio and speed buttons. The windowed ones wrap a Qt button:
 * CreateWidget builds it from the stored fields, and later setters change the field first and then
 * the widget, if there is one. Qt's clicked signal leads back to the virtual Click, for check and
 * radio buttons after the new state is stored. An action can set the state too; clicksDisabled_ is
 * raised meanwhile, so following an action does not count as a click. The speed button has no
 * widget: it paints itself from down_, hot_ and pressed_ and keeps its group by walking its
 * parent's controls.
 */
#include "platform/ui/widgets/Buttons.h"

#include "platform/rtl/ScopeExit.h"
#include "platform/ui/canvas/Edges.h"
#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/messages/PostedCalls.h"

#include <QCheckBox>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace ui {

namespace {

// The button's own widget text: the caption with its "&" mnemonic, which Qt reads the same way.
template <class Button>
Button* MakeButton(QWidget* parentWidget, const TControl& control) {
    auto* button = new Button(parentWidget);
    button->setPalette(SystemPalette());
    button->setText(ToQString(control.Caption()));
    return button;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TButtonControl

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    SetColor(clBtnFace);
    // The native button reports its clicks; a press and release is not one by itself.
    TControlStyle style = ControlStyle();
    style.Exclude(csClickEvents);
    style.Exclude(csCaptureMouse);
    SetControlStyle(style);
}

void TButtonControl::WndProc(TMessage& message) {
    if (message.Msg == WM_SETTEXT) {
        // The base goes first because the widget is then given Caption(), not the text carried by
        // the message.
        TWinControl::WndProc(message);
        if (auto* button = qobject_cast<QAbstractButton*>(Widget())) button->setText(ToQString(Caption()));
        return;
    }
    TWinControl::WndProc(message);
}

void TButtonControl::NativeClicked() {
    // Click is virtual, so a native click runs the same override as a call from code.
    RunGuarded([this] { Click(); });
}

std::unique_ptr<TControlActionLink> TButtonControl::CreateActionLink() {
    return std::make_unique<TButtonActionLink>(this);
}

// SetChecked reaches the check box's or radio button's override, which takes the state but skips
// Click while clicksDisabled_ is set. The guard lowers the flag on every way out, an exception
// included; left raised, it would silence later changes made from code.
void TButtonControl::ActionChange(const TCustomAction& action) {
    TWinControl::ActionChange(action);
    const rtl::ScopeExit enable([this] { clicksDisabled_ = false; });
    clicksDisabled_ = true;
    SetChecked(action.Checked());
}

TButtonActionLink::TButtonActionLink(TButtonControl* button) : TControlActionLink(button), button_(button) {}

// The button follows the action only while both show the same state. A box that was checked by
// itself while the action is unchecked no longer counts as linked.
bool TButtonActionLink::IsCheckedLinked() {
    return TControlActionLink::IsCheckedLinked() && button_->GetChecked() == CustomAction()->Checked();
}

void TButtonActionLink::SetChecked(bool checked) {
    // The test compares against the action's present value, so this has to run before the action
    // takes the new one. Otherwise the two would already differ and the button would keep its old
    // state.
    if (!IsCheckedLinked()) return;
    const rtl::ScopeExit enable([this] { button_->clicksDisabled_ = false; });
    button_->clicksDisabled_ = true;
    button_->SetChecked(checked);
}

// ---------------------------------------------------------------------------------------------------
// TButton

TButton::TButton(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 75, 25);
}

QWidget* TButton::CreateWidget(QWidget* parentWidget) {
    auto* button = MakeButton<QPushButton>(parentWidget, *this);
    // Qt would otherwise let a push button in a dialog become the default one by taking the focus;
    // here default_ alone decides.
    button->setAutoDefault(false);
    button->setDefault(default_);
    // With the widget itself as context object, the connection ends when the widget is destroyed.
    QObject::connect(button, &QPushButton::clicked, button, [this] { NativeClicked(); });
    return button;
}

void TButton::SetDefault(bool value) {
    default_ = value;
    if (auto* button = qobject_cast<QPushButton*>(Widget())) button->setDefault(value);
}

void TButton::Click() {
    // The result is set before the base Click, so whatever that runs finds it in place and may
    // still replace it. A button with mrNone leaves the form's result alone.
    if (TCustomForm* form = GetParentForm(this); form && modalResult_ != mrNone)
        form->SetModalResult(modalResult_);
    TButtonControl::Click();
}

void TButton::WndProc(TMessage& message) {
    if (message.Msg == CM_DIALOGKEY) {
        // The focused button takes Return itself; the default one takes it when no button has the focus.
        const TWinControl* focused = Widget() ? FindControl(Widget()->window()->focusWidget()) : nullptr;
        // With the focus in an edit or a check box, Return goes to the default button, since
        // neither is a TButton. With the focus on another TButton the cast succeeds and the
        // default button stays out of it.
        const bool active = focused == this || (default_ && !dynamic_cast<const TButton*>(focused));
        const bool mine = message.WParam == VK_RETURN ? active : (message.WParam == VK_ESCAPE && cancel_);
        // Result becomes 1 only after a click, so a button that cannot take the focus leaves the
        // key unanswered.
        if (mine && CanFocus()) {
            Click();
            message.Result = 1;
        }
        // The base class does not see CM_DIALOGKEY, whether or not the button took the key.
        return;
    }
    TButtonControl::WndProc(message);
}

// ---------------------------------------------------------------------------------------------------
// TBitBtn

namespace {

struct TBitBtnKindInfo {
    const char* caption;
    TModalResult modalResult;
};

// Indexed by the TBitBtnKind value, so the rows must stay in the order of the enum: bkClose is 6
// and finds "&Close" with mrNone. A new kind needs its row at the same position.
constexpr TBitBtnKindInfo kKinds[] = {
    {"", mrNone},        {"OK", mrOk},          {"Cancel", mrCancel}, {"&Help", mrNone},
    {"&Yes", mrYes},     {"&No", mrNo},         {"&Close", mrNone},   {"Abort", mrAbort},
    {"&Retry", mrRetry}, {"&Ignore", mrIgnore}, {"&All", mrAll},
};

// Pixels of the transparent colour become see-through, as the framework draws a glyph.
QIcon GlyphIcon(const TBitmap& glyph) {
    // This format stores each pixel as one 32-bit QRgb, which the cast of the scan line below
    // relies on.
    QImage image = glyph.Image().convertToFormat(QImage::Format_ARGB32);
    const QRgb key = ToQColor(glyph.TransparentColor()).rgb() & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Alpha is masked off on both sides of the comparison. With a key of 0xC0C0C0 the opaque
        // pixel 0xFFC0C0C0 matches and becomes 0, which is fully transparent.
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner) {}

TBitBtn::~TBitBtn() = default;

// bkCustom only stores the kind and keeps the caption, roles and result as they are. Any other
// kind overwrites all of them, so a caption of one's own has to be set afterwards. bkNo, for
// example, gives "&No" and mrNo, sets Cancel and clears Default.
void TBitBtn::SetKind(TBitBtnKind kind) {
    kind_ = kind;
    if (kind == bkCustom) return;
    SetDefault(kind == bkOK || kind == bkYes);
    SetCancel(kind == bkCancel || kind == bkNo);
    SetCaption(kKinds[kind].caption);
    SetModalResult(kKinds[kind].modalResult);
}

void TBitBtn::SetGlyph(const TBitmap* value) {
    if (!value) {
        glyph_.reset();
    } else {
        // The bitmap object is reused by later assignments, so a pointer got from Glyph() stays
        // good until null is assigned.
        if (!glyph_) glyph_ = std::make_unique<TBitmap>();
        glyph_->Assign(value);
    }
    if (auto* button = qobject_cast<QPushButton*>(Widget())) ShowGlyph(*button);
}

void TBitBtn::ShowGlyph(QPushButton& button) const {
    const bool shown = glyph_ && !glyph_->Empty();
    // The empty icon takes away a picture shown earlier. The icon size follows the glyph, as Qt
    // would otherwise shrink a larger one to the style's size.
    button.setIcon(shown ? GlyphIcon(*glyph_) : QIcon());
    if (shown) button.setIconSize(QSize(glyph_->Width(), glyph_->Height()));
}

QWidget* TBitBtn::CreateWidget(QWidget* parentWidget) {
    // The cast holds because TButton::CreateWidget makes a QPushButton.
    auto* button = static_cast<QPushButton*>(TButton::CreateWidget(parentWidget));
    ShowGlyph(*button);
    return button;
}

// A bkClose button asks its form to close and stops there: TButton::Click does not run, so the
// modal result is not set from here.
void TBitBtn::Click() {
    if (kind_ == bkClose) {
        if (TCustomForm* form = GetParentForm(this)) form->Close();
        return;
    }
    TButton::Click();
}

// ---------------------------------------------------------------------------------------------------
// TCheckBox

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 97, 17);
}

QWidget* TCheckBox::CreateWidget(QWidget* parentWidget) {
    auto* box = MakeButton<QCheckBox>(parentWidget, *this);
    box->setTristate(allowGrayed_);
    box->setCheckState(state_ == cbChecked  ? Qt::Checked
                       : state_ == cbGrayed ? Qt::PartiallyChecked
                                            : Qt::Unchecked);
    QObject::connect(box, &QCheckBox::clicked, box, [this, box] {
        // Qt has already moved the box to its next state when clicked arrives. state_ is copied
        // before NativeClicked, so code run by the click reads the new State(). SetState is not
        // used here because it would call Click itself.
        const Qt::CheckState now = box->checkState();
        state_ = now == Qt::Checked ? cbChecked : now == Qt::PartiallyChecked ? cbGrayed : cbUnchecked;
        NativeClicked();
    });
    return box;
}

void TCheckBox::SetState(TCheckBoxState state) {
    // Setting the present state again is not a change and does not click.
    if (state == state_) return;
    state_ = state;
    if (auto* box = qobject_cast<QCheckBox*>(Widget())) {
        // The widget is only brought into line here; its signals stay quiet and the one Click
        // comes from the end of this method.
        const QSignalBlocker block(box);
        box->setCheckState(state == cbChecked  ? Qt::Checked
                           : state == cbGrayed ? Qt::PartiallyChecked
                                               : Qt::Unchecked);
    }
    if (!ClicksDisabled()) Click();
}

void TCheckBox::SetAllowGrayed(bool value) {
    allowGrayed_ = value;
    if (auto* box = qobject_cast<QCheckBox*>(Widget())) box->setTristate(value);
}

// ---------------------------------------------------------------------------------------------------
// TRadioButton

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 113, 17);
}

QWidget* TRadioButton::CreateWidget(QWidget* parentWidget) {
    auto* radio = MakeButton<QRadioButton>(parentWidget, *this);
    // The framework keeps the group: Qt's own exclusivity would not see buttons without a window.
    radio->setAutoExclusive(false);
    radio->setChecked(checked_);
    QObject::connect(radio, &QRadioButton::clicked, radio, [this, radio] {
        // Clicking a checked radio button leaves it checked.
        if (checked_) {
            // Without Qt's exclusivity the click has just unchecked the widget, while checked_
            // still says true. The widget is put back and nothing is reported.
            const QSignalBlocker block(radio);
            radio->setChecked(true);
            return;
        }
        SetChecked(true);
    });
    return radio;
}

// Checking a button unchecks its siblings through this same method. For them value is false, so
// they return before the loop and before Click, which ends the recursion. The siblings are off
// before Click runs, so a handler finds one button of the parent checked.
void TRadioButton::SetChecked(bool value) {
    if (value == checked_) return;
    checked_ = value;
    if (auto* radio = qobject_cast<QRadioButton*>(Widget())) {
        const QSignalBlocker block(radio);
        radio->setChecked(value);
    }
    if (!value) return;
    if (TWinControl* parent = Parent())
        for (int i = 0; i < parent->ControlCount(); ++i)
            if (auto* sibling = dynamic_cast<TRadioButton*>(parent->Controls(i)); sibling && sibling != this)
                sibling->SetChecked(false);
    if (!ClicksDisabled()) Click();
}

// ---- TSpeedButton

namespace {
// Between the glyph and the caption.
constexpr int kGlyphSpacing = 4;
} // namespace

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 23, 22);
}

void TSpeedButton::SetGroupIndex(int value) {
    groupIndex_ = value;
    // A button that is already down puts up the others of the group it has just joined.
    UpdateExclusive();
}

void TSpeedButton::SetDown(bool value) {
    if (groupIndex_ == 0) value = false; // only a grouped button stays down
    if (value == down_) return;
    // The down button of a group that must keep one down stays down.
    if (!value && !allowAllUp_) return;
    // UpdateExclusive does nothing for a button that is up, so down_ must be set before it is
    // called.
    down_ = value;
    UpdateExclusive();
    Invalidate();
}

void TSpeedButton::SetAllowAllUp(bool value) {
    allowAllUp_ = value;
    // The whole group shares the setting.
    ForEachInGroup([value](TSpeedButton& other) { other.allowAllUp_ = value; });
}

void TSpeedButton::ForEachInGroup(const std::function<void(TSpeedButton&)>& each) {
    // Group 0 means no group; without this test all ungrouped buttons of a parent would act as
    // one.
    if (groupIndex_ == 0 || !Parent()) return;
    for (int i = 0; i < Parent()->ControlCount(); ++i)
        if (auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
            other && other != this && other->groupIndex_ == groupIndex_)
            each(*other);
}

void TSpeedButton::SetFlat(bool value) {
    flat_ = value;
    Invalidate();
}

void TSpeedButton::SetGlyph(const TBitmap* value) {
    if (!value)
        glyph_.reset();
    else {
        if (!glyph_) glyph_ = std::make_unique<TBitmap>();
        glyph_->Assign(value);
    }
    Invalidate();
}

void TSpeedButton::UpdateExclusive() {
    if (!down_) return;
    ForEachInGroup([](TSpeedButton& other) {
        if (!other.down_) return;
        // Written directly, since SetDown(false) refuses to raise the down button of a group
        // without AllowAllUp.
        other.down_ = false;
        other.Invalidate();
    });
}

// The state changes before the base Click, so a handler reads the new Down(). Clicking a down
// button raises it only with AllowAllUp; otherwise it stays down, but the click is still passed
// on.
void TSpeedButton::Click() {
    if (groupIndex_ != 0) {
        if (!down_)
            SetDown(true);
        else if (allowAllUp_)
            SetDown(false);
    }
    TGraphicControl::Click();
}

void TSpeedButton::WndProc(TMessage& message) {
    switch (message.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        // Leaving clears hot_ in any case; entering sets it only on an enabled button.
        hot_ = message.Msg == CM_MOUSEENTER && Enabled();
        Invalidate();
        break;
    case CM_TEXTCHANGED:
        Invalidate();
        break;
    default:
        break;
    }
    TGraphicControl::WndProc(message);
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft && Enabled()) {
        pressed_ = true;
        Invalidate();
    }
    TGraphicControl::MouseDown(button, shift, x, y);
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // This asks for pressed_ and not for Enabled(), so a button disabled during the press is still
    // released.
    if (button == mbLeft && pressed_) {
        pressed_ = false;
        Invalidate();
    }
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TSpeedButton::Paint() {
    TCanvas& canvas = *Canvas();
    TRect r = ClientRect();
    canvas.Brush()->SetColor(Color());
    canvas.Brush()->SetStyle(bsSolid);
    canvas.FillRect(r);
    // A press looks sunken only while hot_ is set too; down_ looks sunken wherever the mouse is.
    const bool sunken = down_ || (pressed_ && hot_);
    if (sunken)
        DrawEdge(canvas, r, flat_ ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT);
    else if (!flat_ || hot_)
        DrawEdge(canvas, r, flat_ ? BDR_RAISEDINNER : EDGE_RAISED, BF_RECT);
    const int offset = sunken ? 1 : 0;

    // The glyph and the caption side by side, centred together.
    canvas.SetFont(Font());
    const std::string caption = Caption();
    const int glyphWidth = glyph_ && !glyph_->Empty() ? glyph_->Width() : 0;
    const int textWidth = caption.empty() ? 0 : canvas.TextWidth(caption);
    const int gap = glyphWidth > 0 && textWidth > 0 ? kGlyphSpacing : 0;
    // In a width of 100 with a 16 pixel glyph and a 40 pixel caption, x is (100 - 16 - 4 - 40) / 2
    // = 20, so the caption starts at 40. A sunken button moves both by one pixel right and down.
    int x = (r.Width() - glyphWidth - gap - textWidth) / 2 + offset;
    if (glyphWidth > 0) {
        canvas.Draw(x, (r.Height() - glyph_->Height()) / 2 + offset, glyph_.get());
        x += glyphWidth + gap;
    }
    if (textWidth == 0) return;
    if (!Enabled()) canvas.Font()->SetColor(clGrayText);
    canvas.Brush()->SetStyle(bsClear);
    TRect text = Rect(x, r.Top + offset, r.Right, r.Bottom + offset);
    canvas.DrawText(caption, text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

std::unique_ptr<TControlActionLink> TSpeedButton::CreateActionLink() {
    return std::make_unique<TSpeedButtonActionLink>(this);
}

void TSpeedButton::ActionChange(const TCustomAction& action) {
    TGraphicControl::ActionChange(action);
    // No click has to be held back here, because SetDown does not call Click.
    if (groupIndex_ != 0) SetDown(action.Checked());
}

TSpeedButtonActionLink::TSpeedButtonActionLink(TSpeedButton* button)
    : TControlActionLink(button), button_(button) {}

// A button outside a group cannot stay down, so it has no checked state to link.
bool TSpeedButtonActionLink::IsCheckedLinked() {
    return TControlActionLink::IsCheckedLinked() && button_->GroupIndex() != 0 &&
           button_->Down() == CustomAction()->Checked();
}

void TSpeedButtonActionLink::SetChecked(bool checked) {
    if (IsCheckedLinked()) button_->SetDown(checked);
}

} // namespace ui
