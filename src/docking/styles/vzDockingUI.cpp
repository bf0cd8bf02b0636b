/*
 * Holds the fonts, metrics and change notices of a docking style, and measures and paints
 * captions, tabs and their text. Each Paint method hands the work to an event handler if one is
 * set, and otherwise to the matching Draw method. Setters end in Changed, which stays silent while
 * an update is open and otherwise tells the registered links first and OnChange after them. The
 * measuring methods and the text drawing use the same metrics_ array by index, so a change to the
 * spacing on one side has to be matched on the other. DrawTabText also leaves its text rectangle
 * behind for GetTabButtonRect, which makes their order matter.
 */
#include "docking/styles/vzDockingUI.h"

#include "docking/stream/vzDockTexts.h"
#include "docking/styles/vzStyleManager.h"
#include "platform/rtl/Format.h"
#include "platform/ui/canvas/ImageList.h"
#include "platform/ui/canvas/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace docking::uistyle {

using namespace ui;

namespace {

// Both ends are allowed values.
struct Range {
    int min, max;
};
// Entry i limits metrics_[i], so the order here must follow the metric indices.
constexpr std::array<Range, TvzDockingUIStyle::kMetricCount> kMetricRanges = {
    {{0, 30}, {0, 30}, {0, 10}, {0, 10}, {0, 100}, {0, 100}, {0, 10}, {0, 10}, {0, 10}, {0, 10}, {0, 100}}};

// Heights are measured on this fixed text, so they depend on the fonts and not on what a caption
// or tab says.
const std::u16string kSample = u"Wkg";

} // namespace

// Must hold before the image is drawn. The size methods below ask less: they need only a list, so
// an image with an index out of range still has a width and height, and the tab measurements keep
// room for it as long as `show` is set.
bool TvzImage::Valid() const {
    return show && images && index >= 0 && index < images->Count();
}

int TvzImage::Width() const {
    return images ? images->Width() : 0;
}

int TvzImage::Height() const {
    return images ? images->Height() : 0;
}

TvzDockingUIStyle::TvzDockingUIStyle(TComponent* owner) : TComponent(owner) {
    for (auto& font : fonts_)
        font = std::make_unique<TFont>();
    HiddenTabFont()->SetColor(clBtnShadow);
}

// Leaves the manager's list and clears the back pointer of each link, so a link that outlives the
// style does not point at a destroyed object. The links themselves are not deleted here.
TvzDockingUIStyle::~TvzDockingUIStyle() {
    SetParentManager(nullptr);
    for (TvzStyleChangeLink* link : links_)
        link->sender_ = nullptr;
}

// A style sits in at most one manager's list through this call: it leaves the old list before it
// enters the new one. The early return keeps it from being removed and added again for the same
// manager.
void TvzDockingUIStyle::SetParentManager(TvzStyleManager* manager) {
    if (manager == manager_) return;
    if (manager_) manager_->Items()->Remove(this);
    manager_ = manager;
    if (manager_) manager_->Items()->Add(this);
}

void TvzDockingUIStyle::SetButtonWidthRatio(double ratio) {
    // Listeners hear only of a change in whole pixels. With a button size of 16, going from 1.0 to
    // 1.02 gives 16.32, still 16, so the ratio is stored without a notice.
    const long before = std::lround(captionButtonSize_ * buttonWidthRatio_);
    buttonWidthRatio_ = ratio;
    if (std::lround(captionButtonSize_ * ratio) != before) Changed();
}

TPoint TvzDockingUIStyle::CaptionButtonExtent() const {
    // The size is the height, and only the width is scaled: size 16 with ratio 1.5 gives 24 by 16.
    return {static_cast<int>(std::lround(captionButtonSize_ * buttonWidthRatio_)), captionButtonSize_};
}

void TvzDockingUIStyle::CheckMetric(int index, int value) const {
    // An index outside the table raises std::out_of_range here, before the value is looked at.
    const Range range = kMetricRanges.at(index);
    if (value < range.min || value > range.max)
        throw EIntOverflow(rtl::Format(texts::sValueOutOfBounds, range.min, range.max));
}

void TvzDockingUIStyle::SetMetrics(const std::array<int, kMetricCount>& metrics) {
    // All values are checked before any is stored, so one bad value leaves the old metrics whole
    // and sends no notice.
    for (int i = 0; i < kMetricCount; ++i)
        CheckMetric(i, metrics[i]);
    metrics_ = metrics;
    Changed();
}

// The list is not searched for duplicates: a link registered twice is told twice, and
// UnRegisterChanges then removes both entries.
void TvzDockingUIStyle::RegisterChanges(TvzStyleChangeLink* link) {
    link->sender_ = this;
    links_.push_back(link);
}

void TvzDockingUIStyle::UnRegisterChanges(TvzStyleChangeLink* link) {
    link->sender_ = nullptr;
    std::erase(links_, link);
}

void TvzDockingUIStyle::EndUpdate() {
    if (updateCount_ <= 0) throw rtl::EAssertionFailed("Assertion failure (vzDockingUI)");
    // Updates nest, and only the outermost end sends a notice. Changes made meanwhile are not
    // recorded, so that notice goes out even if nothing was altered.
    if (--updateCount_ == 0) Changed();
}

void TvzDockingUIStyle::Changed() {
    if (updateCount_ > 0) return;
    // Walks a copy, because a link may register or unregister links while it handles the change,
    // which would invalidate iterators into links_.
    for (TvzStyleChangeLink* link : std::vector(links_))
        link->Change(this);
    if (OnChange) OnChange(this);
}

// ---- Elements ----

void TvzDockingUIStyle::PaintCaption(TCanvas& canvas, const TRect& rect, const std::u16string& text,
                                     TvzDockCaptionState state, int maxTextWidth, bool fitText,
                                     const TvzImage& image) {
    // A handler replaces the built-in drawing entirely; nothing is painted before or after it. The
    // same holds for the Paint methods below.
    if (OnDrawCaption)
        OnDrawCaption(this, canvas, text, state, maxTextWidth, fitText, image, rect);
    else
        DrawCaption(canvas, rect, text, state, maxTextWidth, fitText, image);
}

void TvzDockingUIStyle::PaintCaptionButton(TCanvas& canvas, const TRect& rect, TvzDockButtonState state,
                                           TvzDockCaptionState captionState, TvzDockButtonKind kind) {
    if (OnDrawCaptionButton)
        OnDrawCaptionButton(this, canvas, state, captionState, kind, rect);
    else
        DrawCaptionButton(canvas, rect, state, captionState, kind);
}

void TvzDockingUIStyle::PaintControl(TCanvas& canvas, const TRect& rect, TvzDockControlDrawKind kind) {
    if (OnDrawControl)
        OnDrawControl(this, canvas, kind, rect);
    else
        DrawControl(canvas, rect, kind);
}

void TvzDockingUIStyle::PaintSplitter(TCanvas& canvas, const TRect& rect,
                                      TvzSplitterOrientation orientation) {
    // Unlike the other drawing events, this one does not receive the style as its sender.
    if (OnDrawSplitter)
        OnDrawSplitter(canvas, orientation, rect);
    else
        DrawSplitter(canvas, rect, orientation);
}

void TvzDockingUIStyle::PaintTabButton(TCanvas& canvas, const TRect& rect, TvzDockButtonState state,
                                       TvzTabButtonKind kind) {
    if (OnDrawTabButton)
        OnDrawTabButton(this, canvas, state, kind, rect);
    else
        DrawTabButton(canvas, rect, state, kind);
}

void TvzDockingUIStyle::PaintTabItem(TCanvas& canvas, const TRect& rect, const std::u16string& text,
                                     TvzTabItemState state, TvzTabItemPosition position,
                                     TvzOrientation orientation, int buttonAreaWidth, const TvzImage& image) {
    if (OnDrawTabItem)
        OnDrawTabItem(this, canvas, text, state, position, orientation, buttonAreaWidth, image, rect);
    else
        DrawTabItem(canvas, rect, text, state, position, orientation, buttonAreaWidth, image);
}

void TvzDockingUIStyle::PaintTabPane(TCanvas& canvas, const TRect& rect, TvzTabOrientation orientation) {
    if (OnDrawTabPane)
        OnDrawTabPane(this, canvas, orientation, rect);
    else
        DrawTabPane(canvas, rect, orientation);
}

void TvzDockingUIStyle::PaintTabTarget(TCanvas& canvas, const TRect& rect) {
    if (OnDrawTabTarget)
        OnDrawTabTarget(this, canvas, rect);
    else
        DrawTabTarget(canvas, rect);
}

int TvzDockingUIStyle::TabWidth(const std::u16string& text, TvzTabItemState state, const TvzImage& image,
                                int buttonAreaWidth, TvzTabItemPosition position,
                                TvzOrientation orientation) {
    // The position matters only to a handler; the built-in measurement does not take it.
    if (!OnGetTabWidth) return MeasureTabWidth(text, state, image, buttonAreaWidth, orientation);
    // A handler that leaves the width alone yields a tab of width 0.
    int width = 0;
    OnGetTabWidth(this, text, state, image, buttonAreaWidth, position, orientation, width);
    return width;
}

// ---- Measuring ----

int TvzDockingUIStyle::SampleHeight(const TFont& a, const TFont& b) {
    // Taking the taller of the active and normal fonts keeps a caption or tab at one height when
    // its state changes.
    return std::max(MeasureText(a, kSample).cy, MeasureText(b, kSample).cy);
}

int TvzDockingUIStyle::GetCaptionHeight(const TvzImage& image) const {
    int height = SampleHeight(*ActiveCaptionFont(), *CaptionFont());
    if (image.Valid()) height = std::max(height, image.Height());
    height = std::max(height, captionButtonSize_);
    // With text 13, image 16 and button 15 high, metric 1 at 2 and metric 3 at 1, the height is 16
    // + 4 + 2 = 22.
    return height + 2 * metrics_[1] + 2 * metrics_[3];
}

int TvzDockingUIStyle::GetTabHeight(const TvzImage& image) const {
    int height = SampleHeight(*ActiveTabFont(), *TabFont());
    // Asks for `show` rather than Valid(), so tabs with and without a usable index get the same
    // height.
    if (image.show) height = std::max(height, image.Height());
    return height + 2 * metrics_[1] + metrics_[7];
}

int TvzDockingUIStyle::GetTabPaneHeight(const TvzImage& image) const {
    return GetTabHeight(image) + metrics_[4] + metrics_[5] + metrics_[9];
}

int TvzDockingUIStyle::GetHiddenTabHeight(bool showText, const TvzImage& image) const {
    // Without text the height starts from 16, which is also the least a tab with a smaller image
    // gets.
    int height = showText ? SampleHeight(*ActiveHiddenTabFont(), *HiddenTabFont()) : 16;
    if (image.show) height = std::max(height, image.Height());
    return height + 2 * metrics_[1] + metrics_[7];
}

int TvzDockingUIStyle::GetHideZoneSize(const TvzImage& image) const {
    // Measured as if text were shown, so the zone does not depend on whether the tabs show their
    // captions.
    return GetHiddenTabHeight(true, image) + metrics_[4] + metrics_[5] + metrics_[9];
}

int TvzDockingUIStyle::TabTextWidth(const std::u16string& text, TvzTabItemState state,
                                    const TFont& activeFont, const TFont& font) const {
    // Prefix characters are not drawn as text, so they must not add to the width.
    const std::u16string shown = StripPrefixes(text);
    const int normal = MeasureText(font, shown).cx, active = MeasureText(activeFont, shown).cx;
    // Centred text reserves the wider of both fonts, so the tab keeps its width when it is
    // selected; otherwise the width follows the font of the current state.
    if (centerTabText_) return std::max(normal, active);
    return state == tisSelected || state == tisFocused ? active : normal;
}

int TvzDockingUIStyle::GetTabWidth(const std::u16string& text, TvzTabItemState state, const TvzImage& image,
                                   int buttonAreaWidth) const {
    int width = TabTextWidth(text, state, *ActiveTabFont(), *TabFont()) + 2 * metrics_[6];
    // A button area brings one more gap. With text 40, metric 0 at 4 and metric 6 at 2, a tab
    // takes 40 + 4 + 8 = 52, or 40 + 4 + 20 + 12 = 76 with a button area of 20.
    width += buttonAreaWidth <= 0 ? 2 * metrics_[0] : buttonAreaWidth + 3 * metrics_[0];
    if (image.show) width += image.Width() + metrics_[0];
    return width;
}

int TvzDockingUIStyle::GetHiddenTabWidth(const std::u16string& text, TvzTabItemState state,
                                         const TvzImage& image, bool showText) const {
    int width = 0;
    // Text is left out only when an image stands in for it; a tab without an image is measured
    // with its text even if `showText` is false.
    if (showText || !image.show) {
        width = TabTextWidth(text, state, *ActiveHiddenTabFont(), *HiddenTabFont());
        // Empty text brings no gaps of its own.
        if (width > 0) width += 3 * metrics_[0];
    }
    width += 2 * metrics_[6] + metrics_[0];
    if (image.show) width += metrics_[0] + image.Width();
    return width;
}

TRect TvzDockingUIStyle::TabTextRect(const TRect& fill, int buttonAreaWidth) const {
    // A negative area counts as none, which also keeps the upper bound of the clamp below from
    // falling under its lower bound.
    const int area = std::max(buttonAreaWidth, 0);
    const int before = std::clamp(tabButtonsBefore_, 0, area);
    // The buttons before the text take their share on the left and the rest goes to the right: a
    // fill from 0 to 100 with an area of 30, 10 of it before, leaves 11 to 80.
    return {fill.Left + 1 + before, fill.Top, fill.Right - (area - before), fill.Bottom};
}

TRect TvzDockingUIStyle::GetTabButtonRect(const TRect& tab, int buttonSize) const {
    // Multiplies before dividing, as 3 / 4 alone would be 0 in integers: metrics of 4 and 2 give
    // 18 / 4 = 4.
    const int inset = (metrics_[0] + metrics_[6]) * 3 / 4;
    // The vertical place comes from the text last drawn by DrawTabText, so that tab's text must be
    // drawn before its button is placed. Text from 10 to 30 and a button of 14 give 13 to 27.
    const TRect& text = lastTabTextRect_;
    const int bottom = text.Bottom - (text.Bottom - text.Top - buttonSize) / 2;
    return {tab.Left + inset, bottom - buttonSize, tab.Right - inset, bottom};
}

// ---- Text ----

namespace {

// Callers check Valid() first, since the list pointer is used without a test.
void DrawImage(TCanvas& canvas, const TvzImage& image, int x, int y) {
    image.images->Draw(canvas, x, y, image.index);
}

} // namespace

// Returns whether the whole text fitted; false also when no room was left for any of it.
bool TvzDockingUIStyle::DrawCaptionText(TCanvas& canvas, const TRect& rect, const TvzImage& image,
                                        int maxTextWidth, TvzDockCaptionState state,
                                        const std::u16string& text) {
    int x = rect.Left + metrics_[0];
    // The limit counts from the left edge of the caption, so the margin and the image use part of
    // it. With limit 100, margin 4 and a 16 pixel image, the text gets 24 to 100.
    const int end = rect.Left + std::min(rect.Width(), maxTextWidth);
    if (image.Valid()) {
        if (x + image.Width() <= end)
            DrawImage(canvas, image, x, rect.Top + (rect.Height() - image.Height()) / 2);
        // The text moves on even when the image was too wide to be drawn.
        x += image.Width() + metrics_[0];
    }
    if (x >= end) return false;
    // The font has to be set before the fitting below, which measures with the canvas.
    canvas.SetFont(state == dcsFocused ? ActiveCaptionFont() : CaptionFont());
    std::u16string shown;
    const bool fits = FitTextWithEllipsis(text, canvas, end - x, shown, prefixMode_);
    canvas.Brush()->SetStyle(bsClear);
    DrawAlignedText(canvas, {x, rect.Top, end, rect.Bottom}, 0, prefixMode_, false, false, taLeftJustify,
                    vaCenter, shown, 0);
    return fits;
}

void TvzDockingUIStyle::DrawTabText(TCanvas& canvas, const TRect& rect, bool shiftSelected,
                                    const TvzImage& image, const TFont& activeFont, const TFont& font,
                                    bool showText, TvzOrientation orientation, TvzTabItemState state,
                                    const std::u16string& text) {
    const bool selected = state == tisSelected || state == tisFocused;
    canvas.SetFont(selected ? &activeFont : &font);
    // A focused tab counts both as selected, for its font, and as hot, for its colour.
    if (hotHighlight_ && (state == tisHot || state == tisFocused)) canvas.Font()->SetColor(clHotLight);
    if (state == tisDisabled) canvas.Font()->SetColor(clGrayText);

    const int m0 = metrics_[0], m1 = metrics_[1], m4 = metrics_[4];
    TRect r = rect;
    // Shrinks the tab's rectangle on one side by metric 4, so image and text of the selected tab
    // are laid out in the rest.
    if (shiftSelected && selected) {
        switch (orientation) {
        case orLeft:
            r.Right -= m4;
            break;
        case orTop:
            r.Bottom -= m4;
            break;
        case orRight:
            r.Left += m4;
            break;
        case orBottom:
            r.Top += m4;
            break;
        }
    }
    const bool vertical = orientation == orLeft || orientation == orRight;
    // `used` is the distance along the tab, downwards for vertical tabs, at which the text may
    // start: with a gap of 4, it is 4 without an image and 24 after one of 16.
    int used = m0;
    if (image.Valid()) {
        if (vertical) {
            DrawImage(canvas, image, r.Left + (r.Width() - image.Width()) / 2, r.Top + m0);
            used = 2 * m0 + image.Height();
        } else {
            DrawImage(canvas, image, r.Left + m0, r.Top + (r.Height() - image.Height()) / 2);
            used = 2 * m0 + image.Width();
        }
    }
    if (!showText) {
        // Clears the rectangle so that the one of an earlier tab does not linger.
        lastTabTextRect_ = {};
        return;
    }
    const int room = vertical ? r.Height() - used - m1 : r.Width() - used - m0 + 2;
    std::u16string shown;
    const bool whole = FitTextWithEllipsis(text, canvas, room, shown, prefixMode_);
    // Shortened text starts right after the image instead, since it already fills its room.
    const bool centred = centerTabText_ && whole;
    TRect textRect = r;
    int indent = 0;
    if (vertical) {
        textRect.Top += centred ? used - m1 : used;
        indent = m4 + m0 + 1;
    } else {
        // Centring gives back the leading gap, so without an image the text is centred over the
        // full width of the tab.
        textRect.Left += centred ? used - m0 : used;
    }
    canvas.Brush()->SetStyle(bsClear);
    DrawAlignedText(canvas, textRect, indent, prefixMode_, false, vertical,
                    centred ? taCenter : taLeftJustify, vaCenter, shown, 0);
    lastTabTextRect_ = textRect;
}

} // namespace docking::uistyle
