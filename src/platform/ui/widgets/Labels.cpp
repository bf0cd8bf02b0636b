/*
 * Draws a caption straight onto the parent's surface and keeps the control's bounds fitted to it.
 * Paint and AdjustBounds both take their flags from TextFormat, so what is measured and what is
 * drawn agree on wrapping, tabs and accelerators. Caption and font messages, like the setters that
 * affect size, go through AdjustBounds before the repaint. The focus control is a borrowed
 * pointer, dropped when its component announces its removal.
 */
#include "platform/ui/widgets/Labels.h"

#include "platform/ui/controls/Menus.h"

namespace ui {

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 65, 17);
    SetParentColor(true);
    TControlStyle style = ControlStyle();
    // Matches the initial transparent_ == false; SetTransparent keeps the style and the field in
    // step afterwards.
    style.Include(csOpaque);
    SetControlStyle(style);
}

TTextFormat TCustomLabel::TextFormat() const {
    // alignment_ is the index here, so the entries must stay in the order of TAlignment's values.
    static constexpr TTextFormat kAlign[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    TTextFormat format = DT_EXPANDTABS | kAlign[alignment_];
    if (wordWrap_) format |= DT_WORDBREAK;
    if (!showAccelChar_) format |= DT_NOPREFIX;
    return format;
}

void TCustomLabel::Paint() {
    TCanvas& canvas = *Canvas();
    const TRect client = ClientRect();
    if (!transparent_) {
        canvas.Brush()->SetColor(Color());
        canvas.Brush()->SetStyle(bsSolid);
        canvas.FillRect(client);
    }
    canvas.Brush()->SetStyle(bsClear);
    canvas.SetFont(Font());
    if (!Enabled()) canvas.Font()->SetColor(clGrayText);
    // The text block is measured first so the layout can place it vertically.
    TRect measured = client;
    // DT_CALCRECT only resizes the rectangle and draws nothing, so the text appears once, in the
    // second call.
    canvas.DrawText(Caption(), measured, TextFormat() | DT_CALCRECT);
    TRect area = client;
    const int height = measured.Height();
    // With a client height of 40 and text 16 high, the text starts 12 below the top.
    if (layout_ == tlCenter) area.Top = client.Top + (client.Height() - height) / 2;
    if (layout_ == tlBottom) area.Top = client.Bottom - height;
    canvas.DrawText(Caption(), area, TextFormat());
}

void TCustomLabel::AdjustBounds() {
    if (!autoSize_ || IsDestroying()) return;
    // An empty caption is measured as one blank, so the label keeps the height of a line instead
    // of collapsing to nothing.
    const std::string text = Caption().empty() ? std::string(" ") : Caption();
    const TRect r = MeasureText(*Font(), text, Rect(0, 0, wordWrap_ ? Width() : 0, 0), TextFormat());
    int left = Left();
    // A right-aligned label grows to the left, a centred one to both sides.
    if (!wordWrap_ && alignment_ == taRightJustify) left += Width() - r.Width();
    // A label 65 wide whose text now needs 45 moves 10 to the right, so its middle stays put.
    if (!wordWrap_ && alignment_ == taCenter) left += (Width() - r.Width()) / 2;
    SetBounds(left, Top(), wordWrap_ ? Width() : r.Width(), r.Height());
}

void TCustomLabel::WndProc(TMessage& message) {
    switch (message.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        TGraphicControl::WndProc(message);
        AdjustBounds();
        Invalidate();
        return;
    case CM_DIALOGCHAR: {
        // A matching key sets Result to 1 to mark it as used up; otherwise Result stays as it
        // came.
        if (focusControl_ && showAccelChar_ && IsAccel(message.WParam, Caption()) &&
            focusControl_->CanFocus()) {
            focusControl_->SetFocus();
            message.Result = 1;
        }
        return;
    }
    default:
        break;
    }
    TGraphicControl::WndProc(message);
}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation == opRemove && component == focusControl_) focusControl_ = nullptr;
}

void TCustomLabel::SetAutoSize(bool value) {
    autoSize_ = value;
    AdjustBounds();
}

void TCustomLabel::SetAlignment(TAlignment value) {
    alignment_ = value;
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayoutStyle value) {
    layout_ = value;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool value) {
    wordWrap_ = value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value) {
    showAccelChar_ = value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetTransparent(bool value) {
    transparent_ = value;
    TControlStyle style = ControlStyle();
    if (value)
        style.Exclude(csOpaque);
    else
        style.Include(csOpaque);
    SetControlStyle(style);
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* control) {
    // The notification is registered with one control at a time: the old one is released before
    // the new one is asked.
    if (focusControl_) focusControl_->RemoveFreeNotification(this);
    focusControl_ = control;
    if (control) control->FreeNotification(this);
}

} // namespace ui
