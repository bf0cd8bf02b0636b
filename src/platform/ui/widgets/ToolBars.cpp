/*
 * Lays out and paints a row of tool buttons and keeps the down state of check buttons, grouped
 * ones included. The bar owns the geometry: AlignControls places the children, and settings that
 * affect sizes call Realign, while purely visual ones only Invalidate. A button holds its own
 * state (down_, hot_, pressed_), which mouse messages, clicks and action links change. Paint turns
 * that state into a frame, a picture and a caption, asking the bar for its image lists and
 * settings. A button whose parent is not a tool bar still paints, but without picture or caption.
 */
#include "platform/ui/widgets/ToolBars.h"

#include "platform/ui/canvas/Edges.h"
#include "platform/ui/controls/Menus.h"

#include <algorithm>

namespace ui {

namespace {

constexpr int kSeparatorWidth = 8;
constexpr int kCaptionGap = 2;
constexpr int kCaptionMargin = 4;

} // namespace

// ---------------------------------------------------------------------------------------------------
// TToolButton

TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 23, 22);
    SetParentColor(true);
}

// Null when there is no parent or it is not a tool bar, so callers test the result.
TToolBar* TToolButton::ToolBar() const {
    return dynamic_cast<TToolBar*>(Parent());
}

void TToolButton::SetStyle(TToolButtonStyle style) {
    style_ = style;
    // AlignControls keeps a separator's own width but gives other buttons the bar's, so the narrow
    // width has to be set here.
    if (IsSeparator()) SetWidth(kSeparatorWidth);
    RequestAlign();
    Invalidate();
}

void TToolButton::SetImageIndex(int index) {
    if (index == imageIndex_) return;
    imageIndex_ = index;
    Invalidate();
}

void TToolButton::SetDown(bool value) {
    if (value == down_) return;
    // The last button of a group that must keep one down stays down.
    if (!value && grouped_ && !allowAllUp_ && style_ == tbsCheck) return;
    down_ = value;
    if (down_) UpdateGroup();
    Invalidate();
}

// Puts up the other buttons of this one's group.
void TToolButton::UpdateGroup() {
    if (!grouped_ || !Parent()) return;
    // A group is the run of grouped check buttons without separators between them.
    const TWinControl* parent = Parent();
    // This button must be among the parent's controls, since the search has no other end.
    int self = 0;
    while (parent->Controls(self) != this)
        ++self;
    const auto inGroup = [&](int i) {
        auto* b =
            i >= 0 && i < parent->ControlCount() ? dynamic_cast<TToolButton*>(parent->Controls(i)) : nullptr;
        return b && b->grouped_ && b->style_ == tbsCheck;
    };
    // Widens the run from this button in both directions until inGroup fails, which it also does
    // past either end of the control list. With grouped check buttons at 0, 1 and 3 and a
    // separator at 2, button 1 gets first 0 and last 1, so button 3 keeps its state.
    int first = self;
    while (inGroup(first - 1))
        --first;
    int last = self;
    while (inGroup(last + 1))
        ++last;
    for (int i = first; i <= last; ++i)
        if (auto* b = dynamic_cast<TToolButton*>(parent->Controls(i)); b != this && b->down_) {
            // Written directly because SetDown(false) refuses to raise a grouped check button
            // while allowAllUp_ is off.
            b->down_ = false;
            b->Invalidate();
        }
}

// A check button changes its state before the inherited Click runs, so whatever that calls already
// sees the new Down().
void TToolButton::Click() {
    if (style_ == tbsCheck) {
        if (down_ && grouped_ && !allowAllUp_) {
            // Clicking the down button of a group leaves it down.
        } else {
            down_ = !down_;
            if (down_) UpdateGroup();
        }
        Invalidate();
    }
    TGraphicControl::Click();
}

void TToolButton::WndProc(TMessage& message) {
    switch (message.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        // Leaving clears hot_ but not pressed_. Paint needs both for the pressed look, so a held
        // button loses it when the mouse moves off and regains it once hot_ is set again.
        hot_ = message.Msg == CM_MOUSEENTER && Enabled() && !IsSeparator();
        Invalidate();
        break;
    case CM_TEXTCHANGED:
        RequestAlign(); // a shown caption may widen the button
        Invalidate();
        break;
    case CM_DIALOGCHAR: {
        // A shown caption's accelerator clicks the button.
        const TToolBar* bar = ToolBar();
        if (bar && bar->ShowCaptions() && !IsSeparator() && Enabled() && IsAccel(message.WParam, Caption())) {
            Click();
            message.Result = 1;
        }
        // The inherited WndProc does not get this message, whether or not the character matched;
        // Result stays untouched if it did not.
        return;
    }
    default:
        break;
    }
    TGraphicControl::WndProc(message);
}

void TToolButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft && Enabled() && !IsSeparator()) {
        pressed_ = true;
        Invalidate();
    }
    TGraphicControl::MouseDown(button, shift, x, y);
}

void TToolButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // Only pressed_ is tested, so a button disabled while held is still released.
    if (button == mbLeft && pressed_) {
        pressed_ = false;
        Invalidate();
    }
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TToolButton::Paint() {
    TCanvas& canvas = *Canvas();
    TToolBar* bar = ToolBar();
    TRect r = ClientRect();
    // A flat bar's buttons show the bar's background.
    if (!bar || !bar->Flat()) {
        canvas.Brush()->SetColor(Color());
        canvas.Brush()->SetStyle(bsSolid);
        canvas.FillRect(r);
    }
    if (IsSeparator()) {
        if (style_ == tbsDivider) {
            // A strip two pixels wide in the middle: a divider 8 wide and 22 high gets x 3 to 5
            // and y 2 to 20.
            TRect line = Rect(r.Width() / 2 - 1, r.Top + 2, r.Width() / 2 + 1, r.Bottom - 2);
            DrawEdge(canvas, line, EDGE_ETCHED, BF_LEFT);
        }
        return;
    }
    const bool sunken = down_ || (pressed_ && hot_);
    const bool flat = bar && bar->Flat();
    if (sunken)
        DrawEdge(canvas, r, BDR_SUNKENOUTER, BF_RECT);
    else if (!flat || hot_)
        DrawEdge(canvas, r, flat ? BDR_RAISEDINNER : EDGE_RAISED, BF_RECT);
    // Picture and caption move one pixel right and down together with the sunken frame.
    const int shift = sunken ? 1 : 0;

    TCustomImageList* images = bar ? bar->Images() : nullptr;
    bool enabled = Enabled();
    if (bar && hot_ && enabled && bar->HotImages()) images = bar->HotImages();
    if (bar && !enabled && bar->DisabledImages()) {
        images = bar->DisabledImages();
        // These pictures already look disabled, so Draw is told to paint them as enabled. Without
        // such a list, Draw gets false and the normal picture.
        enabled = true;
    }
    const bool captions = bar && bar->ShowCaptions();
    const int textHeight = captions ? canvas.TextHeight("Ag") : 0;
    int imageBottom = r.Top;
    if (images && imageIndex_ >= 0 && imageIndex_ < images->Count()) {
        // Picture, gap and caption are centred as one block. In a button 40 high with a picture 16
        // high and text 13 high, the block is 16 + 2 + 13 = 31, so y is (40 - 31) / 2 = 4 and the
        // caption starts at 4 + 16 + 2 = 22. A sunken button adds 1 to both.
        const int contentHeight = images->Height() + (captions ? kCaptionGap + textHeight : 0);
        const int x = (r.Width() - images->Width()) / 2 + shift;
        const int y = (r.Height() - contentHeight) / 2 + shift;
        images->Draw(canvas, x, y, imageIndex_, enabled);
        imageBottom = y + images->Height() + kCaptionGap;
    }
    if (!captions) return;
    canvas.SetFont(Font());
    if (!Enabled()) canvas.Font()->SetColor(clGrayText);
    canvas.Brush()->SetStyle(bsClear);
    // If no picture was drawn, imageBottom still equals r.Top and the caption is centred in the
    // whole button; otherwise it gets a strip of textHeight below the picture.
    TRect text = Rect(r.Left + shift, imageBottom > r.Top ? imageBottom : r.Top + shift, r.Right + shift,
                      imageBottom > r.Top ? imageBottom + textHeight : r.Bottom + shift);
    canvas.DrawText(Caption(), text,
                    DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS |
                        (imageBottom > r.Top ? DT_TOP : DT_VCENTER));
}

std::unique_ptr<TControlActionLink> TToolButton::CreateActionLink() {
    return std::make_unique<TToolButtonActionLink>(this);
}

void TToolButton::ActionChange(const TCustomAction& action) {
    TGraphicControl::ActionChange(action);
    SetImageIndex(action.ImageIndex());
    // Takes the action's state as it is, without the group handling of SetDown.
    down_ = action.Checked();
    Invalidate();
}

TToolButtonActionLink::TToolButtonActionLink(TToolButton* button)
    : TControlActionLink(button), button_(button) {}

// The button follows the action only while both agree; one whose down state was changed on its own
// no longer counts as linked.
bool TToolButtonActionLink::IsCheckedLinked() {
    return TControlActionLink::IsCheckedLinked() && button_->down_ == CustomAction()->Checked();
}

bool TToolButtonActionLink::IsImageIndexLinked() {
    return TControlActionLink::IsImageIndexLinked() && button_->imageIndex_ == CustomAction()->ImageIndex();
}

void TToolButtonActionLink::SetChecked(bool checked) {
    // The test compares the button with the action's present value, so an action has to call this
    // before it stores the new one.
    if (!IsCheckedLinked()) return;
    button_->down_ = checked;
    button_->Invalidate();
}

void TToolButtonActionLink::SetImageIndex(int index) {
    if (IsImageIndexLinked()) button_->SetImageIndex(index);
}

// ---------------------------------------------------------------------------------------------------
// TToolBar

TToolBar::TToolBar(TComponent* owner) : TCustomControl(owner), imageLink_(std::make_unique<TChangeLink>()) {
    SetColor(clBtnFace);
    SetAlign(alTop);
    SetBounds(0, 0, 150, 29);
    // One link serves all three image lists. Repainting is enough, because the layout does not
    // depend on picture sizes.
    imageLink_->OnChange = [this](TObject*) { Invalidate(); };
}

TToolBar::~TToolBar() {
    Destroying();
    // The lists are let go while imageLink_ still exists, since SetList hands that link on.
    SetImages(nullptr);
    SetHotImages(nullptr);
    SetDisabledImages(nullptr);
}

int TToolBar::ButtonCount() const {
    int count = 0;
    for (int i = 0; i < ControlCount(); ++i)
        if (dynamic_cast<TToolButton*>(Controls(i))) ++count;
    return count;
}

// Counts tool buttons only, separators included, and skips other controls. The index drops by one
// at each button passed: with a button, an edit box and a button, index 1 is the control at
// position 2.
TToolButton* TToolBar::Buttons(int index) const {
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* button = dynamic_cast<TToolButton*>(Controls(i)); button && index-- == 0) return button;
    rtl::ListIndexError(index);
    return nullptr;
}

void TToolBar::SetButtonWidth(int width) {
    buttonWidth_ = width;
    Realign();
}

void TToolBar::SetButtonHeight(int height) {
    buttonHeight_ = height;
    Realign();
}

// The slot is taken by reference so that the three image setters share the handling of the link.
void TToolBar::SetList(TCustomImageList*& slot, TCustomImageList* images) {
    if (slot == images) return;
    SetImageListSlot(slot, images, imageLink_.get(), this);
    Invalidate();
}

void TToolBar::SetImages(TCustomImageList* images) {
    SetList(images_, images);
}

void TToolBar::SetHotImages(TCustomImageList* images) {
    SetList(hotImages_, images);
}

void TToolBar::SetDisabledImages(TCustomImageList* images) {
    SetList(disabledImages_, images);
}

void TToolBar::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    if (operation != opRemove) return;
    // One list may fill several slots, so each is checked; a pointer left behind would be used by
    // the next Paint of a button.
    for (TCustomImageList** slot : {&images_, &hotImages_, &disabledImages_})
        if (*slot == component) *slot = nullptr;
}

void TToolBar::Paint() {
    if (OnCustomDraw) OnCustomDraw(this, ClientRect());
}

void TToolBar::SetShowCaptions(bool value) {
    showCaptions_ = value;
    Realign();
    Invalidate();
}

void TToolBar::SetFlat(bool value) {
    flat_ = value;
    Invalidate();
}

void TToolBar::SetIndent(int value) {
    indent_ = value;
    Realign();
}

// Children that are not visible take no room. With indent 4, a button of 23, a separator of 8 and
// another button start at 4, 27 and 35.
void TToolBar::AlignControls(TControl*, TRect& rect) {
    // One row left to right in the order the controls were added; buttons take the bar's button size.
    int x = rect.Left + indent_;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (!c->Visible()) continue;
        auto* button = dynamic_cast<TToolButton*>(c);
        int width = c->Width();
        if (button && !button->IsSeparator()) {
            width = buttonWidth_;
            // A caption widens its button.
            if (showCaptions_)
                width = std::max(width,
                                 MeasureText(*button->Font(), button->Caption(), {}, DT_SINGLELINE).Width() +
                                     2 * kCaptionMargin);
        }
        const int height = button ? buttonHeight_ : c->Height();
        // Buttons sit at the top; other controls are centred on the button height. One 18 high
        // beside buttons of 22 moves down 2, and a taller one stays at the top instead of moving
        // above it.
        c->SetAlignedBounds(
            Bounds(x, rect.Top + (button ? 0 : std::max(0, (buttonHeight_ - height) / 2)), width, height));
        x += width;
    }
}

} // namespace ui
