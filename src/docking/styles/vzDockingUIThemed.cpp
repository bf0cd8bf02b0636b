/*
 * Paints docking captions, buttons, tabs, panes and hide zones with the desktop's theme parts, and
 * falls back to the TvzCustomDefaultUIStyle drawing when theming is off or the needed theme class
 * does not open. The cached themed_ flag steers this choice; a notifier refreshes it when the
 * theme changes. Most drawing methods open their theme class for the length of one call through
 * TThemeClass. Caption buttons take their look from one TvzCaptionButton per button kind, which
 * holds a widget and an image index and reports changes back to the style. Parts that must appear
 * turned or mirrored go through DrawTurnedThemePart.
 */
#include "docking/styles/vzDockingUIThemed.h"

#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/ImageList.h"

#include <algorithm>

namespace docking::uistyle {

using namespace ui::themeparts;

namespace {

// The widgets announce changes themselves; the image indexes only mirror them.
class TvzFakeCaptionButtonImages : public TvzCaptionButtonImages {
public:
    using TvzCaptionButtonImages::TvzCaptionButtonImages;

protected:
    void Changed() override {}
};

constexpr int kThemedButtonGap = 3;

} // namespace

// Sets partIndex_ directly instead of through SetPartIndex, so creating the buttons inside the
// style's constructor announces nothing. The style owns its buttons, so the plain back pointer
// stays valid for their lifetime.
TvzCaptionButton::TvzCaptionButton(TvzThemedUIStyle* style, TvzDockButtonKind kind)
    : style_(style), kind_(kind), partIndex_(DefaultWidget(kind)) {}

TvzCaptionButtonWidget TvzCaptionButton::DefaultWidget(TvzDockButtonKind kind) {
    // Indexed by TvzDockButtonKind, so the entries must keep that enumeration's order. A kind
    // added before dbkNone without an entry here would compile and silently shift or zero the
    // later defaults.
    static constexpr std::array<TvzCaptionButtonWidget, dbkNone + 1> kDefaults = {
        bwCloseButton,   bwSpinUp,   bwPin,        bwRotatedPin, bwMaxButton,
        bwRestoreButton, bwDropDown, bwPushButton, bwHelpButton, bwPushButton};
    return kDefaults.at(kind);
}

void TvzCaptionButton::SetPartIndex(TvzCaptionButtonWidget widget) {
    if (widget == partIndex_) return;
    partIndex_ = widget;
    style_->Changed();
}

// The index is stored here and mirrored into the style's caption button images before Changed
// runs, so whoever reacts to the change finds both in agreement.
void TvzCaptionButton::SetImageIndex(int index) {
    if (index == imageIndex_) return;
    imageIndex_ = index;
    style_->CaptionButtons()->SetIndex(kind_, index);
    style_->Changed();
}

// Each setter may call Changed, so the pair is bracketed as one update. Index -1 stands for no
// image and makes DrawCaptionButtonGlyph draw the widget again.
void TvzCaptionButton::Reset() {
    style_->BeginUpdate();
    SetPartIndex(DefaultWidget(kind_));
    SetImageIndex(-1);
    style_->EndUpdate();
}

// Copies the widget and the image through the setters, so the mirrored index follows as well.
// kind_ stays as it is, since it ties the button to its slot in the style. A null source or one of
// another type is left to TPersistent.
void TvzCaptionButton::Assign(const ui::TPersistent* source) {
    const auto* other = dynamic_cast<const TvzCaptionButton*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    style_->BeginUpdate();
    SetPartIndex(other->partIndex_);
    SetImageIndex(other->imageIndex_);
    style_->EndUpdate();
}

TvzThemedUIStyle::TvzThemedUIStyle(ui::TComponent* owner)
    : TvzCustomDefaultUIStyle(owner), themed_(ui::IsAppThemed()) {
    // Has to be in place before any button's SetImageIndex, which writes into these images.
    SetCaptionButtons(std::make_unique<TvzFakeCaptionButtonImages>(this));
    for (int kind = 0; kind <= dbkNone; ++kind)
        buttons_[kind] = std::make_unique<TvzCaptionButton>(this, TvzDockButtonKind(kind));
    // The flag is refreshed before Changed, so drawing set off by the announcement already picks
    // the right branch. The callback captures this, so the notifier must not outlive the style
    // that holds it.
    notifier_ = std::make_unique<TvzThemeNotifier>([this](TvzThemeNotifier*, ui::TMessage&) {
        themed_ = ui::IsAppThemed();
        Changed();
    });
    BeginUpdate();
    SetTabIndent(1);
    // Metric 5 is the height by which DrawTabItem keeps unselected tabs shorter than the selected
    // one, here 2 pixels.
    SetStoredMetric(5, 2);
    EndUpdate();
}

TvzThemedUIStyle::~TvzThemedUIStyle() = default;

void TvzThemedUIStyle::SetDrawStyle(TvzImageDrawStyle style) {
    if (style == drawStyle_) return;
    drawStyle_ = style;
    Changed();
}

// Metric 2 is overridden only on reading. The stored value stays untouched and applies again as
// soon as theming goes off.
int TvzThemedUIStyle::GetMetric(int index) const {
    if (Themed() && index == 2) return kThemedButtonGap;
    return TvzCustomDefaultUIStyle::GetMetric(index);
}

// Buttons are paired by kind and copied one by one, all inside one update. A source of another
// style class still hands over what the base Assign accepts, while the buttons keep their
// settings.
void TvzThemedUIStyle::Assign(const ui::TPersistent* source) {
    BeginUpdate();
    TvzCustomDefaultUIStyle::Assign(source);
    if (const auto* other = dynamic_cast<const TvzThemedUIStyle*>(source))
        for (int kind = 0; kind <= dbkNone; ++kind)
            buttons_[kind]->Assign(other->buttons_[kind].get());
    EndUpdate();
}

// ---- Drawing through the theme ----

class TvzThemedUIStyle::TThemeClass {
public:
    // Holds 0 both when theming is off and when the class cannot be opened, so callers need just
    // one test before falling back.
    TThemeClass(const TvzThemedUIStyle& style, std::string_view name)
        : theme_(style.themed_ ? ui::OpenThemeData(name) : 0) {}
    ~TThemeClass() {
        if (theme_) ui::CloseThemeData(theme_);
    }
    // Copying is barred because two owners would close the same handle twice.
    TThemeClass(const TThemeClass&) = delete;
    TThemeClass& operator=(const TThemeClass&) = delete;
    explicit operator bool() const { return theme_ != 0; }
    ui::HTHEME operator*() const { return theme_; }

private:
    ui::HTHEME theme_;
};

namespace {

// Theme states of buttons and tabs.
int ButtonState(TvzDockButtonState state) {
    switch (state) {
    case dbsHot:
        return TS_HOT;
    case dbsPressed:
        return TS_PRESSED;
    case dbsDisabled:
        return TS_DISABLED;
    default:
        return TS_NORMAL;
    }
}

// Only the first and last tabs have edge parts; any other position gets the middle part.
int PositionPart(TvzTabItemPosition position) {
    return position == tipFirst  ? TABP_TABITEMLEFTEDGE
           : position == tipLast ? TABP_TABITEMRIGHTEDGE
                                 : TABP_TABITEM;
}

} // namespace

// Theme parts are drawn upright, so a turned one is first painted into a bitmap and then turned
// into place. Quarter turns swap the sides: a target 20 wide and 80 high needs a bitmap 80 wide
// and 20 high. A mirrored part keeps its size. An unknown kind draws nothing, and an empty
// rectangle returns before a bitmap without area is created.
void DrawTurnedThemePart(ui::HTHEME theme, TCanvas& canvas, int part, int state, const TRect& rect,
                         int kind) {
    if (kind == tbNone) {
        ui::DrawThemeBackground(theme, canvas, part, state, rect);
        return;
    }
    if (kind != tbTurnLeft && kind != tbTurnRight && kind != tbMirror) return;
    if (rect.IsEmpty()) return;
    const bool across = kind != tbMirror;
    ui::TBitmap picture(across ? rect.Height() : rect.Width(), across ? rect.Width() : rect.Height(),
                        ui::pf32bit);
    // Gives the pixels the theme leaves transparent a defined colour.
    FillSolidRect(*picture.Canvas(), {0, 0, picture.Width(), picture.Height()}, ui::clBtnFace);
    ui::DrawThemeBackground(theme, *picture.Canvas(), part, state, {0, 0, picture.Width(), picture.Height()});
    const ui::TRegion region = ui::GetThemeBackgroundRegion(theme, part, state, rect);
    DrawTurnedBitmap(picture, canvas, rect, &region, kind);
}

void TvzThemedUIStyle::DrawCaption(TCanvas& canvas, const TRect& rect, const std::u16string& text,
                                   TvzDockCaptionState state, int maxTextWidth, bool fitText,
                                   const TvzImage& image) {
    // Both classes are needed: the tab body is the background and the group box is the frame laid
    // over it. If either is missing, the whole caption uses the default look rather than a mix.
    const TThemeClass tab(*this, "Tab"), button(*this, "Button");
    if (!tab || !button)
        return TvzCustomDefaultUIStyle::DrawCaption(canvas, rect, text, state, maxTextWidth, fitText, image);
    ui::DrawThemeBackground(*tab, canvas, TABP_BODY, TS_NORMAL, rect);
    ui::DrawThemeBackground(*button, canvas, BP_GROUPBOX, TS_NORMAL, rect, &rect);
    DrawCaptionText(canvas, rect, image, maxTextWidth, state, text);
}

void TvzThemedUIStyle::DrawCaptionButton(TCanvas& canvas, const TRect& rect, TvzDockButtonState state,
                                         TvzDockCaptionState captionState, TvzDockButtonKind kind) {
    if (!themed_) return TvzCustomDefaultUIStyle::DrawCaptionButton(canvas, rect, state, captionState, kind);
    // No separate frame is painted here, because the widget or toolbar part drawn with the glyph
    // brings its own.
    DrawCaptionButtonGlyph(canvas, rect, kind, captionState, state);
}

void TvzThemedUIStyle::DrawCaptionButtonGlyph(TCanvas& canvas, const TRect& rect, TvzDockButtonKind kind,
                                              TvzDockCaptionState captionState, TvzDockButtonState state) {
    if (!themed_)
        return TvzCustomDefaultUIStyle::DrawCaptionButtonGlyph(canvas, rect, kind, captionState, state);
    const TvzCaptionButton& button = *buttons_.at(kind);
    // An image index alone is not enough: without an image list the button falls back to its
    // widget.
    if (button.ImageIndex() == -1 || !Images()) {
        DrawWidget(canvas, rect, button.PartIndex(), captionState, state);
        return;
    }
    // The toolbar part is only a backdrop. If that class does not open, the image is still drawn.
    if (const TThemeClass toolbar(*this, "Toolbar"); toolbar)
        ui::DrawThemeBackground(*toolbar, canvas, TP_BUTTON, ButtonState(state), rect);
    DrawImageStyled(*Images(), button.ImageIndex(), canvas, drawStyle_, state != dbsDisabled, rect);
}

void TvzThemedUIStyle::DrawWidget(TCanvas& canvas, const TRect& rect, TvzCaptionButtonWidget widget,
                                  TvzDockCaptionState captionState, TvzDockButtonState state) {
    if (widget == bwNone) return;
    const bool pin = widget == bwPin || widget == bwRotatedPin;
    int themeState = ButtonState(state);
    // Only a button at rest fades with an inactive caption; hot, pressed and disabled ones keep
    // their own state. Pins are left out and stay in the normal state.
    if (!pin && state == dbsNormal && captionState != dcsSelected && captionState != dcsFocused)
        themeState = TS_INACTIVE;
    std::string_view className = "Window";
    // Holds for the window buttons only, and depends on the widget values running in the same
    // order as the Window parts. The cases below replace it for the other classes.
    int part = widget + 11;
    switch (widget) {
    case bwDropDown:
        className = "Combobox";
        part = CP_DROPDOWNBUTTON;
        break;
    case bwPushButton:
        className = "Button";
        part = BP_PUSHBUTTON;
        break;
    case bwSpinUp:
    case bwSpinDown:
    case bwSpinRight:
    case bwSpinLeft:
        className = "Spin";
        // Relies on the spin widgets following bwSpinUp in the same order as the spin parts follow
        // SPNP_UP; reordering either would draw the wrong arrow.
        part = SPNP_UP + (widget - bwSpinUp);
        break;
    case bwPin:
    case bwRotatedPin:
        className = "Explorerbar";
        part = EBP_HEADERPIN;
        break;
    default:
        break;
    }
    const TThemeClass theme(*this, className);
    if (!theme) return;
    if (!pin) {
        ui::DrawThemeBackground(*theme, canvas, part, themeState, rect);
        return;
    }
    // The pin is drawn small, turned when the panel is docked, and scaled into the button.
    constexpr int kPinSide = 16;
    ui::TBitmap drawn(kPinSide, kPinSide, ui::pf32bit);
    FillSolidRect(*drawn.Canvas(), {0, 0, kPinSide, kPinSide}, ui::clBtnFace);
    ui::DrawThemeBackground(*theme, *drawn.Canvas(), part, themeState, {0, 0, kPinSide, kPinSide});
    ui::TBitmap turned;
    if (widget == bwPin)
        TurnBitmapClockwise(drawn, turned);
    else
        turned.Assign(&drawn);
    // Leaves a one-pixel border on each side, matched by the offset of 1 in the final Draw. A
    // button of 2 pixels or less in either direction has no room for a pin.
    const int width = rect.Width() - 2, height = rect.Height() - 2;
    if (width <= 0 || height <= 0) return;
    const int side = std::min(width, height);
    ui::TBitmap fitted(width, height, ui::pf32bit);
    FillSolidRect(*fitted.Canvas(), {0, 0, width, height}, ui::clBtnFace);
    // Keeps the pin square, centred across and aligned to the top. In a 20 by 16 button the inner
    // area is 18 by 14, so the pin is 14 pixels wide and starts at (18 - 14) / 2 = 2.
    fitted.Canvas()->StretchDraw(ui::Bounds((width - side) / 2, 0, side, side), &turned);
    fitted.SetPixelFormat(ui::pf24bit);
    fitted.SetTransparentMode(ui::tmFixed);
    // The corner pixel supplies the colour left unpainted, so the caption shows through around the
    // pin. It is read after the change to 24 bits, so it is the colour the bitmap then really
    // holds.
    fitted.SetTransparentColor(fitted.Canvas()->Pixel(0, 0));
    fitted.SetTransparent(true);
    canvas.Draw(rect.Left + 1, rect.Top + 1, &fitted);
}

void TvzThemedUIStyle::DrawSplitter(TCanvas& canvas, const TRect& rect, TvzSplitterOrientation orientation) {
    if (!themed_) return TvzCustomDefaultUIStyle::DrawSplitter(canvas, rect, orientation);
    FillSolidRect(canvas, rect, ui::clBtnFace);
}

void TvzThemedUIStyle::DrawTabButton(TCanvas& canvas, const TRect& rect, TvzDockButtonState state,
                                     TvzTabButtonKind kind) {
    const TThemeClass theme(*this, kind == tbkLeft || kind == tbkRight ? "Spin" : "Combobox");
    // The close button keeps the default drawing even when themed. Of the others, left and right
    // use the horizontal spin arrows and the rest use the combo box's drop-down button.
    if (kind == tbkClose || !theme) return TvzCustomDefaultUIStyle::DrawTabButton(canvas, rect, state, kind);
    const int part = kind == tbkLeft ? SPNP_DOWNHORZ : kind == tbkRight ? SPNP_UPHORZ : CP_DROPDOWNBUTTON;
    ui::DrawThemeBackground(*theme, canvas, part, ButtonState(state), rect);
}

int TvzThemedUIStyle::MeasureTabWidth(const std::u16string& text, TvzTabItemState state,
                                      const TvzImage& image, int buttonAreaWidth,
                                      TvzOrientation orientation) const {
    const int width =
        TvzCustomDefaultUIStyle::MeasureTabWidth(text, state, image, buttonAreaWidth, orientation);
    const TThemeClass theme(*this, "Tab");
    if (!theme) return width;
    // A tab draws its text inside the theme's content rectangle, which the text measure leaves no
    // room for: without the margins every caption would lose its end to "...".
    const TRect tab{0, 0, width, GetTabHeight(image)};
    // The margin is found by measuring a trial tab of the plain text width. If a 100-pixel tab has
    // a 94-pixel content rectangle, the result is 100 + 100 - 94 = 106.
    const TRect content = ui::GetThemeBackgroundContentRect(*theme, TABP_TABITEM, TS_NORMAL, tab);
    return width + tab.Width() - content.Width();
}

void TvzThemedUIStyle::DrawTabItem(TCanvas& canvas, const TRect& rect, const std::u16string& text,
                                   TvzTabItemState state, TvzTabItemPosition position,
                                   TvzOrientation orientation, int buttonAreaWidth, const TvzImage& image) {
    const TThemeClass theme(*this, "Tab");
    if (!theme)
        return TvzCustomDefaultUIStyle::DrawTabItem(canvas, rect, text, state, position, orientation,
                                                    buttonAreaWidth, image);
    const int m4 = GetMetric(4), m5 = GetMetric(5);
    const bool selected = state == tisSelected || state == tisFocused;
    const int part = selected ? TABP_TABITEM : PositionPart(position);
    // Indexed by TvzTabItemState, so the order must follow that enumeration.
    static constexpr std::array<int, tisFocused + 1> kStates = {TS_NORMAL, TS_HOT, TS_PRESSED, TS_DISABLED,
                                                                TS_PRESSED};
    const int themeState = kStates.at(state);
    // Measured on the full rectangle, before r is widened and trimmed below, so those adjustments
    // do not move the text.
    TRect content = ui::GetThemeBackgroundContentRect(*theme, part, themeState, rect);
    TRect r = rect;
    // The selected tab reaches 2 pixels to the left and every tab 1 to the right, so neighbours
    // overlap instead of leaving gaps.
    if (selected) r.Left -= 2;
    r.Right += 1;
    // The selected tab stands taller and reaches 2 pixels further towards the pane. With m4 = 4
    // and m5 = 2, a top tab spanning 0 to 24 is drawn from 0 to 22 when selected and from 2 to 20
    // otherwise. Bottom tabs mirror this, with one more pixel taken off the bottom.
    if (orientation == orTop) {
        if (selected) {
            r.Bottom -= m4 - 2;
        } else {
            r.Bottom -= m4;
            r.Top += m5;
        }
    } else if (orientation == orBottom) {
        if (selected) {
            r.Top += m4 - 2;
            r.Bottom -= 1;
        } else {
            r.Top += m4;
            r.Bottom -= m5 + 1;
        }
    }
    // The orientation's number is passed on as the turn kind, so both enumerations must keep
    // matching values.
    DrawTurnedThemePart(*theme, canvas, part, themeState, r, orientation);
    // Keeps the text clear of tab buttons on either side, as the Default look does.
    const int area = std::max(buttonAreaWidth, 0);
    // The clamp keeps the two shares adding up to the button area. With an area of 30 and 12
    // before the text, the left side moves in by 12 and the right by 18.
    const int before = std::clamp(TabButtonsBefore(), 0, area);
    content.Left += before;
    content.Right -= area - before;
    DrawTabText(canvas, content, true, image, *ActiveTabFont(), *TabFont(), true, orientation, state, text);
}

void TvzThemedUIStyle::DrawTabPane(TCanvas& canvas, const TRect& rect, TvzTabOrientation orientation) {
    const TThemeClass theme(*this, "Tab");
    if (!theme) return TvzCustomDefaultUIStyle::DrawTabPane(canvas, rect, orientation);
    FillSolidRect(canvas, rect, ui::clBtnFace);
    // Only the pane's border on the pages' side shows: the rest lies outside the strip.
    constexpr int kBeyond = 10;
    const int m4 = GetMetric(4);
    const bool top = orientation == dtoTop;
    // With m4 = 4 and a strip from 0 to 30, the pane is drawn from 26 to 40 for tabs on top, and
    // the clip leaves rows 26 to 30 visible. For tabs at the bottom it runs from -10 to 4 and is
    // mirrored, so that the pane's upper border faces the pages.
    const TRect strip = top ? TRect{rect.Left, rect.Bottom - m4, rect.Right, rect.Bottom + kBeyond}
                            : TRect{rect.Left, rect.Top - kBeyond, rect.Right, rect.Top + m4};
    // The clip must be undone by the matching RestoreState, or later drawing on this canvas would
    // stay confined to the strip.
    canvas.SaveState();
    canvas.IntersectClipRect(rect);
    DrawTurnedThemePart(*theme, canvas, TABP_PANE, 0, strip, top ? tbNone : tbMirror);
    canvas.RestoreState();
}

void TvzThemedUIStyle::DrawHideZone(TCanvas& canvas, const TRect& rect, TvzHideZoneOrientation orientation,
                                    const TRect& clip) {
    const TThemeClass theme(*this, "Tab");
    if (!theme) return TvzCustomDefaultUIStyle::DrawHideZone(canvas, rect, orientation, clip);
    // Fills just the clip with the tab body; the zone's rectangle and orientation matter only to
    // the default look.
    ui::DrawThemeBackground(*theme, canvas, TABP_BODY, 0, clip);
}

void TvzThemedUIStyle::DrawHiddenTab(TCanvas& canvas, const TRect& rect, const std::u16string& text,
                                     TvzTabItemState state, TvzTabItemPosition position,
                                     TvzHideZoneOrientation zone, bool showText, const TvzImage& image) {
    const TThemeClass theme(*this, "Tab");
    if (!theme)
        return TvzCustomDefaultUIStyle::DrawHiddenTab(canvas, rect, text, state, position, zone, showText,
                                                      image);
    // Must come before the lookup in kTurns, which has entries only for the four real sides.
    if (zone == hzoDefault) zone = hzoTop;
    const int part = PositionPart(position);
    // Selected and focused tabs look like normal ones here; only hot and disabled differ.
    const int themeState = state == tisHot ? TS_HOT : state == tisDisabled ? TS_DISABLED : TS_NORMAL;
    static constexpr std::array<int, hzoBottom + 1> kTurns = {tbTurnLeft, tbMirror, tbTurnRight, tbNone};
    const bool across = zone == hzoTop || zone == hzoBottom;
    TRect r = rect;
    // Every tab but the last grows by one pixel along the strip, to cover the seam to the next
    // one.
    if (position != tipLast) (across ? r.Right : r.Bottom) += 1;
    // Taken off the side facing the pages, such as the right side in a left zone, so the tab stays
    // clear of them.
    const int inner = GetMetric(4) + 1;
    switch (zone) {
    case hzoLeft:
        r.Right -= inner;
        break;
    case hzoTop:
        r.Bottom -= inner;
        break;
    case hzoRight:
        r.Left += inner;
        break;
    default:
        r.Top += inner;
        break;
    }
    DrawTurnedThemePart(*theme, canvas, part, themeState, r, kTurns.at(zone));
    // Unlike in DrawTabItem, the content comes from the trimmed rectangle, so the text moves with
    // the tab's visible body.
    const TRect content = ui::GetThemeBackgroundContentRect(*theme, part, themeState, r);
    // The cast needs the zone and orientation enumerations to number their sides alike.
    DrawTabText(canvas, content, false, image, *ActiveHiddenTabFont(), *HiddenTabFont(), showText,
                static_cast<TvzOrientation>(zone), state, text);
}

} // namespace docking::uistyle
