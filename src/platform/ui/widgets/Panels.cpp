/*
 * Draws and lays out bevelled panels and captioned group boxes, and lets a splitter bar resize its
 * neighbour. The two containers narrow the rectangle in AlignControls before the base class places
 * the children, and Paint draws the frame in the margin left over, so both sides must agree on its
 * size. A splitter drag runs from MouseDown, which records the control, its size and the mouse
 * point, through MouseMove, which computes each new size from that record, to EndDrag.
 */
#include "platform/ui/widgets/Panels.h"

#include "platform/ui/canvas/Edges.h"
#include "platform/ui/canvas/QtBridge.h"

#include <QFontMetrics>

#include <algorithm>

namespace ui {

// ---------------------------------------------------------------------------------------------------
// TCustomPanel

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 185, 41);
    SetColor(clBtnFace);
    TControlStyle style = ControlStyle();
    style.Include(csAcceptsControls);
    style.Include(csSetCaption);
    style.Include(csOpaque);
    SetControlStyle(style);
}

// Counts the same bands that Paint draws. With both bevels on, a bevel width of 2 and a border of
// 3, the inset is 3 + 2 + 2 = 7 pixels on each side.
int TCustomPanel::Inset() const {
    int inset = borderWidth_;
    if (bevelOuter_ != bvNone) inset += bevelWidth_;
    if (bevelInner_ != bvNone) inset += bevelWidth_;
    return inset;
}

void TCustomPanel::AlignControls(TControl* changed, TRect& rect) {
    const int inset = Inset();
    // The far edges never pass the near ones: with an inset of 7 in a rectangle 10 wide, the right
    // edge is max(7, 3) = 7, so children get an empty area, not an inverted one.
    rect = Rect(rect.Left + inset, rect.Top + inset, std::max(rect.Left + inset, rect.Right - inset),
                std::max(rect.Top + inset, rect.Bottom - inset));
    TCustomControl::AlignControls(changed, rect);
}

void TCustomPanel::Paint() {
    TCanvas& canvas = *Canvas();
    TRect r = ClientRect();
    canvas.Brush()->SetColor(Color());
    canvas.Brush()->SetStyle(bsSolid);
    canvas.FillRect(r);
    // A bevel is BevelWidth frames, lowered with the shadow on top; the border lies between the two.
    const auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone) return;
        // Only bvLowered swaps the colours; bvSpace is drawn like bvRaised, and Inset counts it as
        // well.
        const bool lowered = cut == bvLowered;
        Frame3D(canvas, r, lowered ? clBtnShadow : clBtnHighlight, lowered ? clBtnHighlight : clBtnShadow,
                bevelWidth_);
    };
    bevel(bevelOuter_);
    r = InflateRect(r, -borderWidth_, -borderWidth_);
    bevel(bevelInner_);
    if (Caption().empty()) return;
    // Indexed by the value of alignment_, so the order must follow that of TAlignment.
    static constexpr TTextFormat kAlign[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    canvas.Brush()->SetStyle(bsClear);
    canvas.SetFont(Font());
    canvas.DrawText(Caption(), r, DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS | kAlign[alignment_]);
}

void TCustomPanel::WndProc(TMessage& message) {
    TCustomControl::WndProc(message);
    if (message.Msg == CM_TEXTCHANGED) Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut value) {
    // Inset depends on the bevels and the border, so their setters realign the children before
    // repainting. SetAlignment moves only the caption and just repaints.
    bevelOuter_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut value) {
    bevelInner_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelWidth(int value) {
    // A bevel is switched off with bvNone, not with a width of 0.
    bevelWidth_ = std::max(value, 1);
    Realign();
    Invalidate();
}

void TCustomPanel::SetBorderWidth(int value) {
    borderWidth_ = std::max(value, 0);
    Realign();
    Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment value) {
    alignment_ = value;
    Invalidate();
}

// ---------------------------------------------------------------------------------------------------
// TGroupBox

TGroupBox::TGroupBox(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 185, 105);
    SetParentColor(true);
    TControlStyle style = ControlStyle();
    style.Include(csAcceptsControls);
    style.Include(csSetCaption);
    SetControlStyle(style);
}

int TGroupBox::CaptionHeight() const {
    // Measured without the canvas, which exists only while painting.
    return QFontMetrics(ToQFont(*Font())).height();
}

void TGroupBox::AlignControls(TControl* changed, TRect& rect) {
    const int top = CaptionHeight();
    // Two pixels stay free at the sides and bottom, the caption's line at the top. With a caption
    // height of 13, a 185 by 105 area leaves 2, 13, 183, 103 for the children.
    rect = Rect(rect.Left + 2, rect.Top + top, std::max(rect.Left + 2, rect.Right - 2),
                std::max(rect.Top + top, rect.Bottom - 2));
    TCustomControl::AlignControls(changed, rect);
}

void TGroupBox::Paint() {
    TCanvas& canvas = *Canvas();
    canvas.Font()->Assign(Font());
    const int lineY = CaptionHeight() / 2;
    const TRect area = ClientRect();
    canvas.Brush()->SetColor(Color());
    canvas.Brush()->SetStyle(bsSolid);
    canvas.FillRect(area);
    // The frame runs through the middle of the caption's line; the caption is cut out of it.
    canvas.Brush()->SetStyle(bsClear);
    canvas.Pen()->SetColor(clBtnShadow);
    canvas.Rectangle(area.Left, area.Top + lineY, area.Right, area.Bottom);
    // The brush is solid again so that the text's background covers the frame line behind the
    // caption.
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(Color());
    canvas.TextOut(area.Left + 8, area.Top, Caption());
}

void TGroupBox::WndProc(TMessage& message) {
    TCustomControl::WndProc(message);
    // A new font changes CaptionHeight, and with it the top of the children's area.
    if (message.Msg == CM_TEXTCHANGED || message.Msg == CM_FONTCHANGED) {
        Realign();
        Invalidate();
    }
}

// ---------------------------------------------------------------------------------------------------
// TSplitter

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner) {
    SetAlign(alLeft);
    SetBounds(0, 0, 3, 100);
    SetCursor(crHSplit);
    SetParentColor(true);
}

// Takes the first visible control with the splitter's alignment whose edge meets the splitter's
// exactly: for alLeft, a right edge at 120 and a splitter at 120. A gap of one pixel is no match,
// and neither is any alignment other than the four sides.
TControl* TSplitter::ResizeControl() const {
    TWinControl* parent = Parent();
    if (!parent) return nullptr;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (c == this || !c->Visible() || c->Align() != Align()) continue;
        const TRect r = c->BoundsRect();
        const bool touches = (Align() == alLeft && r.Right == Left()) ||
                             (Align() == alRight && r.Left == BoundsRect().Right) ||
                             (Align() == alTop && r.Bottom == Top()) ||
                             (Align() == alBottom && r.Top == BoundsRect().Bottom);
        if (touches) return c;
    }
    return nullptr;
}

void TSplitter::Paint() {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
}

// Adds the mouse's travel since the press to the size at the press. In a parent 400 wide, with a
// splitter of 3, MinSize 30 and no other side-aligned control, the upper limit is 400 - 3 - 30 =
// 367: a left control of 100 dragged right by 50 becomes 150, and by 300 stops at 367. It needs a
// parent, which a control found by ResizeControl implies.
int TSplitter::SizeFor(TPoint parentPoint) const {
    const int delta = Horizontal() ? parentPoint.X - downAt_.X : parentPoint.Y - downAt_.Y;
    // Dragging towards the resized control shrinks it.
    const bool grows = Align() == alLeft || Align() == alTop;
    int size = downSize_ + (grows ? delta : -delta);
    // What the parent's client area can give: the other side keeps MinSize too.
    const int room = Horizontal() ? Parent()->ClientWidth() : Parent()->ClientHeight();
    int others = Horizontal() ? Width() : Height();
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        TControl* c = Parent()->Controls(i);
        if (c == this || c == control_ || !c->Visible()) continue;
        const bool sameAxis = Horizontal() ? (c->Align() == alLeft || c->Align() == alRight)
                                           : (c->Align() == alTop || c->Align() == alBottom);
        if (sameAxis) others += Horizontal() ? c->Width() : c->Height();
    }
    // The inner max keeps the upper limit from falling below minSize_, which std::clamp requires;
    // in a parent that is too small the result is minSize_.
    return std::clamp(size, minSize_, std::max(minSize_, room - others - minSize_));
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) {
        // Another button ends a drag where it is, and lets the mouse go: the press is the drag's.
        if (control_) EndDrag();
        return;
    }
    control_ = ResizeControl();
    if (!control_) return;
    // Kept in parent coordinates because the splitter itself moves as its neighbour is resized,
    // which would shift its client coordinates under the mouse.
    downAt_ = ClientToParent({x, y});
    downSize_ = Horizontal() ? control_->Width() : control_->Height();
    moved_ = false;
}

void TSplitter::MouseMove(TShiftState shift, int x, int y) {
    TGraphicControl::MouseMove(shift, x, y);
    if (!control_ || !shift.Contains(ssLeft)) return;
    int size = SizeFor(ClientToParent({x, y}));
    bool accept = true;
    // The handler gets the limited size by reference, and what it leaves there is the size that is
    // set.
    if (OnCanResize) OnCanResize(this, size, accept);
    if (!accept) return;
    const int current = Horizontal() ? control_->Width() : control_->Height();
    if (size == current) return;
    if (Horizontal())
        control_->SetWidth(size);
    else
        control_->SetHeight(size);
    moved_ = true;
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    if (button == mbLeft && control_) EndDrag();
}

// Clears control_ before releasing the mouse and calling OnMoved, so that code run from there
// finds no drag in progress. OnMoved stays silent if no move changed the size.
void TSplitter::EndDrag() {
    control_ = nullptr;
    if (MouseCapture()) SetMouseCapture(false);
    if (moved_ && OnMoved) OnMoved(this);
}

} // namespace ui
