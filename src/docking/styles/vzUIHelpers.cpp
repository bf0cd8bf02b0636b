/*
 * Supplies the drawing tools the painting styles share: rounded integer scaling, colour
 * arithmetic, gradient fills, edges and frames, text, and turned or stretched images. Colours are
 * resolved to RGB before their channels are touched, and the gradients and frames come down to
 * solid rectangles cut to a clip. Turned text and turned pictures go through 32-bit bitmaps whose
 * pixels are moved one by one or row by row. The drawing functions keep no state between calls,
 * but many leave the canvas brush changed. A gradient does hold state, and reports changes through
 * one event that nested updates hold back.
 */
#include "docking/styles/vzUIHelpers.h"

#include "docking/stream/vzDockUtils.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/ImageList.h"
#include "platform/ui/canvas/Region.h"
#include "platform/ui/canvas/TextLayout.h"
#include "platform/ui/windows/Forms.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace docking {

using namespace ui;

// Works in 64 bits so the product can't overflow, and rounds halves away from zero: 5 * 1 / 2
// gives (5 + 1) / 2 = 3, and -5 * 1 / 2 gives -3. A zero divisor yields -1.
int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const int64_t product = static_cast<int64_t>(a) * b;
    const int64_t half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const int64_t quotient = (std::llabs(product) + half) / std::llabs(c);
    return static_cast<int>(negative ? -quotient : quotient);
}

namespace {

int Clamp(int channel) {
    return std::clamp(channel, 0, 255);
}

// Applies `f` to each channel of the resolved colour.
template <class F>
TColor PerChannel(TColor color, F f) {
    const TColor rgb = ColorToRGB(color);
    // Clamping comes after `f`, so `f` may return values outside 0 to 255 without spilling into a
    // neighbouring channel.
    return RGB(Clamp(f(GetRValue(rgb))), Clamp(f(GetGValue(rgb))), Clamp(f(GetBValue(rgb))));
}

// The colour of step `i` of `n` from `start` to `end`.
TColor StepColor(TColor start, TColor end, int i, int n) {
    // With one step the divisor n - 1 would be zero. Otherwise the first step is exactly `start`
    // and the last exactly `end`: from 0 to 255 in 4 steps a channel takes 0, 85, 170, 255.
    if (n <= 1) return start;
    const auto step = [&](int s, int e) { return s + MulDiv(i, e - s, n - 1); };
    return RGB(step(GetRValue(start), GetRValue(end)), step(GetGValue(start), GetGValue(end)),
               step(GetBValue(start), GetBValue(end)));
}

void FillSolid(TCanvas& canvas, const TRect& rect, TColor color, const TRect& clip) {
    // Cutting the rectangle here keeps the canvas's own clip region untouched. The brush keeps the
    // new style and colour afterwards.
    const TRect part = IntersectRect(rect, clip);
    if (part.IsEmpty()) return;
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(color);
    canvas.FillRect(part);
}

} // namespace

// `percent` is the share of each channel that is kept, so a smaller number is darker: 200 at 60
// becomes 120, at 20 it becomes 40.
TColor DarkenColor(TColor color, int percent) {
    return PerChannel(color, [&](int x) { return MulDiv(x, percent, 100); });
}

// `percent` is the share of the original colour, the rest being white, so a smaller number is
// lighter. A channel of 100 gives 20 + 204 = 224 at 20 percent and 60 + 102 = 162 at 60, which
// makes HighlightColor paler than LightColor.
TColor LightenColor(TColor color, int percent) {
    return PerChannel(color,
                      [&](int x) { return MulDiv(x, percent, 100) + MulDiv(100 - percent, 255, 100); });
}

TColor HighlightColor(TColor color) {
    return LightenColor(color, 20);
}

TColor LightColor(TColor color) {
    return LightenColor(color, 60);
}

TColor ShadowColor(TColor color) {
    return DarkenColor(color, 60);
}

TColor DarkShadowColor(TColor color) {
    return DarkenColor(color, 20);
}

TColor PaleColor(TColor color) {
    const TColor rgb = ColorToRGB(color);
    const int brightest = std::max({GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)});
    // Never positive, and at least -35, so adding 35 can't push a channel below 0 and the
    // differences between channels survive. For 240, 100, 0 the shift is -20 and the result 255,
    // 115, 15; a colour with no channel above 220 simply gains 35.
    const int shift = std::min(220 - brightest, 0);
    return PerChannel(rgb, [&](int x) { return x + shift + 35; });
}

// The percentages need not add up to 100; a sum beyond the channel range is clamped.
TColor MixColors(TColor c1, TColor c2, TColor c3, int p1, int p2, int p3) {
    const TColor a = ColorToRGB(c1), b = ColorToRGB(c2), c = ColorToRGB(c3);
    const auto mix = [&](int (*channel)(TColor)) {
        return Clamp(MulDiv(channel(a), p1, 100) + MulDiv(channel(b), p2, 100) + MulDiv(channel(c), p3, 100));
    };
    return RGB(mix(GetRValue), mix(GetGValue), mix(GetBValue));
}

// 0 percent gives `c1` and 100 gives `c2`; between them a channel going from 100 to 200 is 125 at
// 25 percent.
TColor BlendColors(TColor c1, TColor c2, int percent) {
    const TColor a = ColorToRGB(c1), b = ColorToRGB(c2);
    const auto blend = [&](int (*channel)(TColor)) {
        return Clamp(channel(a) + MulDiv(channel(b) - channel(a), percent, 100));
    };
    return RGB(blend(GetRValue), blend(GetGValue), blend(GetBValue));
}

TColor NearestColor(TColor color) {
    return ColorToRGB(color);
}

// ---- TGradient ----

void TGradient::SetFillType(TGradientType type) {
    if (type == fillType_) return;
    fillType_ = type;
    Changed();
}

void TGradient::SetStartColor(TColor color) {
    if (color == startColor_) return;
    startColor_ = color;
    Changed();
}

void TGradient::SetEndColor(TColor color) {
    if (color == endColor_) return;
    endColor_ = color;
    // A solid fill is normally painted in the start colour alone, so the new end colour is stored
    // without a notice. The same test guards the band count.
    if (fillType_ != gtSolid) Changed();
}

void TGradient::SetBands(int bands) {
    // Clamped before the comparison, so a value out of range that lands on the current count is no
    // change.
    bands = std::clamp(bands, 1, kMaxBands);
    if (bands == bands_) return;
    bands_ = bands;
    if (fillType_ != gtSolid) Changed();
}

// Only the outermost call of a nested pair notifies, and it does so whether or not a property
// changed in between. Each call needs an earlier BeginUpdate.
void TGradient::EndUpdate() {
    assert(updateCount_ > 0);
    if (--updateCount_ == 0) Changed();
}

void TGradient::Changed() {
    if (updateCount_ == 0 && OnChange) OnChange(this);
}

void TGradient::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TGradient*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // The fields are written directly inside one update, so listeners get a single notice once all
    // four are consistent, or later still if an outer update is open.
    BeginUpdate();
    fillType_ = other->fillType_;
    startColor_ = other->startColor_;
    endColor_ = other->endColor_;
    bands_ = other->bands_;
    EndUpdate();
}

// Writes the fields without going through the setters, so OnChange isn't raised.
void TGradient::Reset() {
    fillType_ = gtSolid;
    startColor_ = clBtnFace;
    endColor_ = clWindow;
    bands_ = kMaxBands;
}

void TGradient::Draw(TCanvas& canvas, const TRect& rect, bool reverse, const TRect& clip) const {
    TColor start = ColorToRGB(startColor_), end = ColorToRGB(endColor_);
    // The swap comes before the choice of fill, so a reversed solid fill is painted in the end
    // colour.
    if (reverse) std::swap(start, end);
    switch (fillType_) {
    case gtSolid:
        FillSolid(canvas, rect, start, clip);
        break;
    case gtHorizontal:
    case gtVertical:
        FillBands(canvas, rect, fillType_ == gtHorizontal, false, start, end, clip);
        break;
    case gtHorzSplit:
    case gtVertSplit:
        FillBands(canvas, rect, fillType_ == gtHorzSplit, true, start, end, clip);
        break;
    }
}

void TGradient::FillBands(TCanvas& canvas, const TRect& rect, bool horizontal, bool split, TColor start,
                          TColor end, const TRect& clip) const {
    const int size = horizontal ? rect.Width() : rect.Height();
    if (size <= 0) return;
    // A band from offset `from` to `to` along the gradient's direction.
    const auto band = [&](int from, int to) {
        return horizontal ? TRect{rect.Left + from, rect.Top, rect.Left + to, rect.Bottom}
                          : TRect{rect.Left, rect.Top + from, rect.Right, rect.Top + to};
    };
    // Bands over `length` pixels, from the start edge or inward from the far one. A split fill counts
    // its bands per half: with more bands than pixels the outer bands would be empty and the edges
    // would miss the start colour.
    const auto fill = [&](int length, bool fromFar) {
        // No more bands than pixels, so no band is empty. When `length` is 0 nothing is drawn, as
        // for the first half of a split one pixel wide.
        const int n = std::min(bands_, length);
        for (int i = 0; i < n; ++i) {
            // Both edges come from the same formula, so neighbouring bands meet without gap or
            // overlap: 10 pixels in 4 bands break at 0, 3, 5, 8 and 10.
            const int from = MulDiv(length, i, n), to = MulDiv(length, i + 1, n);
            const TRect r = fromFar ? band(size - to, size - from) : band(from, to);
            FillSolid(canvas, r, StepColor(start, end, i, n), clip);
        }
    };
    if (!split) {
        fill(size, false);
        return;
    }
    // Both outer edges get the start colour and the end colour meets in the middle. An odd size
    // gives the extra pixel to the far half: 7 splits into 3 and 4.
    fill(size / 2, false);
    fill(size - size / 2, true);
}

// ---- Frames ----

TRect DeflateRect(const TRect& r, int by) {
    return InflateRect(r, -by, -by);
}

void FillSolidRect(TCanvas& canvas, const TRect& r, TColor color) {
    canvas.Brush()->SetStyle(ui::bsSolid);
    canvas.Brush()->SetColor(color);
    canvas.FillRect(r);
}

namespace {

// One-pixel lines along the chosen sides of `r`: top and left in `topLeft`, right and bottom in
// `bottomRight`.
void FrameSides(TCanvas& canvas, const TRect& r, int sides, TColor topLeft, TColor bottomRight) {
    if (r.IsEmpty()) return;
    // Stands for no clipping. The limits are halved so that even the width of this rectangle,
    // 2147483647, still fits an int.
    const TRect all{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
    if (sides & sdLeft) FillSolid(canvas, {r.Left, r.Top, r.Left + 1, r.Bottom}, topLeft, all);
    if (sides & sdTop) FillSolid(canvas, {r.Left, r.Top, r.Right, r.Top + 1}, topLeft, all);
    // Right and bottom are drawn after left and top, so they own the top right and bottom left
    // corner pixels where the sides meet.
    if (sides & sdRight) FillSolid(canvas, {r.Right - 1, r.Top, r.Right, r.Bottom}, bottomRight, all);
    if (sides & sdBottom) FillSolid(canvas, {r.Left, r.Bottom - 1, r.Right, r.Bottom}, bottomRight, all);
}

struct EdgeColors {
    TColor topLeft, bottomRight;
};

// The outer ring takes the stronger contrast, the 20 percent shades. Raised puts the light on the
// top and left, sunken swaps the pair, and other kinds are dark all round.
EdgeColors OuterColors(int kind, TColor base) {
    switch (kind) {
    case ekRaised:
        return {HighlightColor(base), DarkShadowColor(base)};
    case ekSunken:
        return {DarkShadowColor(base), HighlightColor(base)};
    default:
        return {DarkShadowColor(base), DarkShadowColor(base)};
    }
}

// Same scheme as OuterColors with the milder 60 percent shades, so the two rings together step
// from strong to soft.
EdgeColors InnerColors(int kind, TColor base) {
    switch (kind) {
    case ekRaised:
        return {LightColor(base), ShadowColor(base)};
    case ekSunken:
        return {ShadowColor(base), LightColor(base)};
    default:
        return {ShadowColor(base), ShadowColor(base)};
    }
}

// `r` moved one pixel in on each of `sides`.
TRect Inset(TRect r, int sides) {
    if (sides & sdLeft) ++r.Left;
    if (sides & sdTop) ++r.Top;
    if (sides & sdRight) --r.Right;
    if (sides & sdBottom) --r.Bottom;
    return r;
}

} // namespace

void DrawEdge3D(TCanvas* canvas, const TRect& rect, int innerKind, int penWidth, TColor baseColor, int sides,
                int outerKind) {
    sides &= sdAll;
    // `penWidth` only turns the drawing off when it is zero; each ring is one pixel wide whatever
    // its value.
    if (!canvas || penWidth == 0 || sides == 0 || (innerKind == ekNone && outerKind == ekNone)) return;
    TRect inner = rect;
    if (outerKind != ekNone) {
        const EdgeColors c = OuterColors(outerKind, baseColor);
        FrameSides(*canvas, rect, sides, c.topLeft, c.bottomRight);
        // Moves in only on the sides just drawn, so the inner lines still reach the rectangle's
        // edge where there is no outer line. Without an outer ring the inner one sits on the
        // rectangle itself.
        inner = Inset(rect, sides);
    }
    if (innerKind != ekNone) {
        const EdgeColors c = InnerColors(innerKind, baseColor);
        FrameSides(*canvas, inner, sides, c.topLeft, c.bottomRight);
    }
}

// Draws `penWidth` nested rings, each one pixel further in on all four sides, and stops once a
// ring has no area left. In a 10 by 10 rectangle at the origin with all sides chosen, the first
// ring's left line covers rows 2 to 7 and its top left corner is the single pixel at 1, 1.
void DrawChamferedFrame(TCanvas& canvas, const TRect& rect, int sides, int penWidth, TColor color) {
    sides &= sdAll;
    const TRect all{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
    for (int k = 0; k < penWidth; ++k) {
        const TRect r = InflateRect(rect, -k, -k);
        if (r.IsEmpty()) return;
        // Each side stops two pixels short of a corner it shares with another drawn side.
        const auto cut = [&](int side) { return (sides & side) ? 2 : 0; };
        if (sides & sdLeft)
            FillSolid(canvas, {r.Left, r.Top + cut(sdTop), r.Left + 1, r.Bottom - cut(sdBottom)}, color, all);
        if (sides & sdTop)
            FillSolid(canvas, {r.Left + cut(sdLeft), r.Top, r.Right - cut(sdRight), r.Top + 1}, color, all);
        if (sides & sdRight)
            FillSolid(canvas, {r.Right - 1, r.Top + cut(sdTop), r.Right, r.Bottom - cut(sdBottom)}, color,
                      all);
        if (sides & sdBottom)
            FillSolid(canvas, {r.Left + cut(sdLeft), r.Bottom - 1, r.Right - cut(sdRight), r.Bottom}, color,
                      all);
        // The diagonal's middle pixel joins the two shortened sides.
        const auto corner = [&](int a, int b, int x, int y) {
            if ((sides & a) && (sides & b)) FillSolid(canvas, {x, y, x + 1, y + 1}, color, all);
        };
        corner(sdLeft, sdTop, r.Left + 1, r.Top + 1);
        corner(sdTop, sdRight, r.Right - 2, r.Top + 1);
        corner(sdRight, sdBottom, r.Right - 2, r.Bottom - 2);
        corner(sdBottom, sdLeft, r.Left + 1, r.Bottom - 2);
    }
}

// ---- Text ----

TSize MeasureText(const TFont& font, std::u16string_view text) {
    // The one-pixel bitmap only lends a canvas to measure with, so no window or target canvas is
    // needed.
    TBitmap surface(1, 1);
    surface.Canvas()->SetFont(&font);
    return surface.Canvas()->TextExtent(text);
}

bool FitTextWithEllipsis(std::u16string_view text, TCanvas& canvas, int width, std::u16string& result,
                         int prefixMode) {
    // Prefix marks take no room on screen unless they are shown literally, so they are stripped
    // before measuring.
    const auto shownWidth = [&](std::u16string_view s) {
        return prefixMode == pmNoPrefix ? canvas.TextWidth(s) : canvas.TextWidth(StripPrefixes(s));
    };
    result.assign(text);
    const int length = static_cast<int>(text.size());
    bool whole = true;
    // The first cut drops two characters, each later one more, and at least one is kept: "Caption"
    // becomes "Capti...", then "Capt...", down to "C...". That last form may still be too wide,
    // and texts of one or two characters are never cut. The result is true only when no cut was
    // made.
    for (int k = 2; k < length && shownWidth(result) > width; ++k) {
        result.assign(text.substr(0, length - k));
        result += u"...";
        whole = false;
    }
    return whole;
}

void TurnBitmapClockwise(const TBitmap& source, TBitmap& target) {
    TBitmap pixels;
    // The conversion to 32 bits works on a copy, which leaves `source` as it was and lets each
    // pixel be moved as one uint32_t.
    pixels.Assign(&source);
    pixels.SetPixelFormat(pf32bit);
    const int w = pixels.Width(), h = pixels.Height();
    target.SetPixelFormat(pf32bit);
    target.SetSize(h, w);
    for (int y = 0; y < h; ++y) {
        const auto* row = static_cast<const uint32_t*>(std::as_const(pixels).ScanLine(y));
        // The pixel at x, y goes to column h - 1 - y of row x. In a picture 3 wide and 2 high the
        // top left pixel lands in column 1 of row 0, the top right corner of the turned one.
        for (int x = 0; x < w; ++x)
            static_cast<uint32_t*>(target.ScanLine(x))[h - 1 - y] = row[x];
    }
}

void DrawAlignedText(TCanvas& canvas, const TRect& rect, int indent, int prefixMode, bool wordWrap,
                     bool rotated, TAlignment alignment, TVerticalAlignment verticalAlignment,
                     std::u16string_view text, int verticalOffset) {
    TRect r{rect.Left, rect.Top, rect.Right + 1, rect.Bottom + 1};
    // Rotated text is laid out in a rectangle with width and height exchanged.
    TRect layout = rotated ? TRect{0, 0, r.Height(), r.Width()} : r;
    // The offset counts from the edge the text is aligned to, and the indent likewise below;
    // centred text ignores them.
    if (verticalAlignment == vaTop) layout.Top += verticalOffset;
    if (verticalAlignment == vaBottom) layout.Bottom -= verticalOffset;
    if (alignment == taLeftJustify) layout.Left += indent;
    if (alignment == taRightJustify) layout.Right -= indent;

    TTextFormat format = DT_EXPANDTABS;
    format |= alignment == taRightJustify ? DT_RIGHT : alignment == taCenter ? DT_CENTER : DT_LEFT;
    if (wordWrap) format |= DT_WORDBREAK;
    if (prefixMode == pmNoPrefix) format |= DT_NOPREFIX;
    if (prefixMode == pmHidePrefix) format |= DT_HIDEPREFIX;
    // DrawText aligns vertically only for single lines, so the block is measured first and its top
    // moved. With 40 pixels of height and 16 of text, 24 are free: centred text starts 12 lower,
    // bottom text 24 lower. Text taller than the layout gives a negative value and starts above
    // it.
    if (verticalAlignment != vaTop) {
        TRect measured{layout.Left, 0, layout.Right, 0};
        canvas.DrawText(text, measured, format | DT_CALCRECT);
        const int free = layout.Height() - measured.Height();
        layout.Top += verticalAlignment == vaCenter ? free / 2 : free;
    }
    if (!rotated) {
        canvas.DrawText(text, layout, format);
        return;
    }
    // Drawn upright in black on white, turned, and laid over the canvas in the font's colour with the
    // ink's darkness as alpha, so smoothed edges blend with whatever lies below.
    if (canvas.Brush()->Style() != bsClear) canvas.FillRect(rect);
    // Width and height are exchanged here, so the bitmap has the size of `r` again once it has
    // been turned.
    TBitmap upright(r.Height(), r.Width(), pf32bit);
    TCanvas& surface = *upright.Canvas();
    surface.Brush()->SetColor(clWhite);
    surface.FillRect({0, 0, upright.Width(), upright.Height()});
    surface.SetFont(canvas.Font());
    surface.Font()->SetColor(clBlack);
    surface.Brush()->SetStyle(bsClear);
    surface.DrawText(text, layout, format);
    TBitmap turned;
    TurnBitmapClockwise(upright, turned);
    const TColor ink = ColorToRGB(canvas.Font()->Color());
    // Red sits in the low byte of a TColor but blue does in a 32-bit pixel, so the channels are
    // packed anew.
    const uint32_t inkBgra =
        static_cast<uint32_t>(GetRValue(ink)) << 16 | GetGValue(ink) << 8 | GetBValue(ink);
    // The green channel stands for the grey level: black ink at 0 becomes alpha 255, the white
    // ground at 255 becomes 0, and a smoothed pixel at 55 becomes 200. The colour itself is the
    // same in every pixel.
    for (int y = 0; y < turned.Height(); ++y) {
        auto* row = static_cast<uint32_t*>(turned.ScanLine(y));
        for (int x = 0; x < turned.Width(); ++x)
            row[x] = (255 - ((row[x] >> 8) & 0xFF)) << 24 | inkBgra;
    }
    turned.SetAlphaFormat(afDefined);
    canvas.Draw(r.Left, r.Top, &turned);
}

} // namespace docking

namespace docking {

// An index outside the list, such as the -1 that means no image, draws nothing.
void DrawImageStyled(ui::TCustomImageList& images, int index, TCanvas& canvas, TvzImageDrawStyle style,
                     bool enabled, const TRect& rect) {
    if (index < 0 || index >= images.Count()) return;
    switch (style) {
    case idsDefault:
        images.Draw(canvas, rect.Left, rect.Top, index, enabled);
        return;
    case idsCenter:
        // An image larger than the rectangle gets a negative offset and overhangs it on both
        // sides, as nothing is scaled or clipped here.
        images.Draw(canvas, rect.Left + (rect.Width() - images.Width()) / 2,
                    rect.Top + (rect.Height() - images.Height()) / 2, index, enabled);
        return;
    case idsStretch: {
        // The image with its own mask, on a see-through bitmap of its size, stretched over the rectangle.
        TBitmap picture(images.Width(), images.Height(), pf32bit);
        // Zeroes the alpha along with the colour, so the pixels the image doesn't cover stay
        // transparent when the picture is stretched.
        for (int y = 0; y < picture.Height(); ++y)
            std::memset(picture.ScanLine(y), 0, static_cast<std::size_t>(picture.BytesPerScanLine()));
        picture.SetAlphaFormat(afDefined);
        images.Draw(*picture.Canvas(), 0, 0, index, enabled);
        canvas.StretchDraw(rect, &picture);
        return;
    }
    }
}

// `region` is in canvas coordinates. The turns use it as given, and only the mirror moves it along
// with the picture. The result is placed unscaled at the rectangle's top left corner, so for a
// turn the bitmap's width must match the rectangle's height and the other way round.
void DrawTurnedBitmap(const ui::TBitmap& bitmap, TCanvas& canvas, const TRect& rect,
                      const ui::TRegion* region, int kind) {
    TBitmap pixels;
    pixels.Assign(&bitmap);
    pixels.SetPixelFormat(pf32bit);
    TBitmap turned;
    const int w = pixels.Width(), h = pixels.Height();
    std::optional<ui::TRegion> clip;
    if (region) clip = *region;
    switch (kind) {
    case tbTurnRight:
        TurnBitmapClockwise(pixels, turned);
        break;
    case tbTurnLeft:
        turned.SetPixelFormat(pf32bit);
        turned.SetSize(h, w);
        // The opposite of the clockwise turn: the pixel at x, y goes to column y of row w - 1 - x,
        // so the top right pixel becomes the top left one.
        for (int y = 0; y < h; ++y) {
            const auto* row = static_cast<const uint32_t*>(std::as_const(pixels).ScanLine(y));
            for (int x = 0; x < w; ++x)
                static_cast<uint32_t*>(turned.ScanLine(w - 1 - x))[y] = row[x];
        }
        break;
    // Mirrors top to bottom by copying whole rows, 4 bytes a pixel, into the opposite row.
    case tbMirror: {
        turned.SetPixelFormat(pf32bit);
        turned.SetSize(w, h);
        for (int y = 0; y < h; ++y)
            std::memcpy(turned.ScanLine(h - 1 - y), std::as_const(pixels).ScanLine(y),
                        static_cast<std::size_t>(w) * 4);
        if (clip) {
            // Each row of the region goes to the row the mirror puts it on.
            ui::TRegion mirrored;
            // Top and bottom change roles about the rectangle's middle: in a rectangle from 10 to
            // 30, rows 12 to 15 move to 25 to 28.
            for (const TRect& r : clip->Rects())
                mirrored = mirrored | ui::TRegion(TRect{r.Left, rect.Top + rect.Bottom - r.Bottom, r.Right,
                                                        rect.Top + rect.Bottom - r.Top});
            clip = std::move(mirrored);
        }
        break;
    }
    default:
        turned.Assign(&pixels);
        break;
    }
    // The current clip is copied before it is replaced, then put back after drawing; with none set
    // before, null removes the temporary one.
    std::optional<ui::TRegion> previous;
    if (const ui::TRegion* current = canvas.ClipRegion()) previous = *current;
    if (clip) canvas.SelectClipRegion(&*clip);
    canvas.Draw(rect.Left, rect.Top, &turned);
    if (clip) canvas.SelectClipRegion(previous ? &*previous : nullptr);
}

// Lets each form paint its pending areas now instead of when the message loop gets to them.
// Without a Screen object there is nothing to do.
void DispatchPendingPaints() {
    if (!ui::Screen) return;
    for (int i = 0; i < ui::Screen->FormCount(); ++i)
        ui::Screen->Forms(i)->Update();
}

TvzThemeNotifier::TvzThemeNotifier(THandler handler)
    : ui::TWinControl(nullptr), handler_(std::move(handler)) {
    SetVisible(false);
    // A window of its own, so that the desktop's message reaches it.
    HandleNeeded();
}

void TvzThemeNotifier::WndProc(ui::TMessage& message) {
    // Other messages take the usual path, while the theme message goes to the handler alone and
    // isn't passed on to the base class.
    if (message.Msg != WM_THEMECHANGED) return ui::TWinControl::WndProc(message);
    if (handler_) GuardEvent([&] { handler_(this, message); });
}

} // namespace docking
