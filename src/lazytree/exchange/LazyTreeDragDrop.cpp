/*
 * Works out drop effects and prepares, moves and hides the translucent drag picture. PrepareDrag
 * copies a bitmap into a 32-bit picture, fills the fourth byte of its pixels with alpha, from
 * DragImageAlpha when fading, and hands it to the window. DragTo then shifts that window by the
 * mouse's steps until EndDrag hides it. PrepareDrag has to run first, as it sets the picture
 * position and mouse point DragTo starts from.
 */
#include "lazytree/exchange/LazyTreeDragDrop.h"

#include "lazytree/exchange/LazyTreeUtils.h"
#include "platform/ui/canvas/Color.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lazytree {

uint32_t AllowedEffects(TDragOperations operations) {
    // An empty set means no restriction and gives 1 | 2 | 4 = 7, whereas copy and link give 1 | 4
    // = 5.
    if (operations == TDragOperations{}) return DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    uint32_t effects = DROPEFFECT_NONE;
    if (operations.Contains(doCopy)) effects |= DROPEFFECT_COPY;
    if (operations.Contains(doMove)) effects |= DROPEFFECT_MOVE;
    if (operations.Contains(doLink)) effects |= DROPEFFECT_LINK;
    return effects;
}

uint32_t ProposeDropEffect(bool sourceIsTarget, ui::TShiftState shift, uint32_t allowedEffects) {
    const auto allowed = [allowedEffects](uint32_t effect) { return (allowedEffects & effect) != 0; };
    // Without a preferred effect or a usable key the whole mask is proposed: inside one tree with
    // copy and link allowed that is 5.
    uint32_t effect = allowedEffects;
    if (sourceIsTarget && allowed(DROPEFFECT_MOVE))
        effect = DROPEFFECT_MOVE;
    else if (!sourceIsTarget && allowed(DROPEFFECT_COPY))
        effect = DROPEFFECT_COPY;
    const bool ctrl = shift.Contains(ui::ssCtrl);
    const bool shiftKey = shift.Contains(ui::ssShift);
    uint32_t asked = DROPEFFECT_NONE;
    // The pair is tested before the single keys; otherwise Ctrl+Shift would end as a copy.
    if (ctrl && shiftKey)
        asked = DROPEFFECT_LINK;
    else if (ctrl)
        asked = DROPEFFECT_COPY;
    else if (shiftKey)
        asked = DROPEFFECT_MOVE;
    else if (shift.Contains(ui::ssAlt))
        asked = DROPEFFECT_LINK;
    // A key asking for a forbidden effect is ignored: Shift with only copy allowed still proposes
    // a copy from elsewhere.
    return asked != DROPEFFECT_NONE && allowed(asked) ? asked : effect;
}

std::vector<uint8_t> DragImageAlpha(int width, int height, const uint32_t* pixels, const uint32_t* colorKey) {
    std::vector<uint8_t> alpha(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0));
    const double side = std::max(width, height);
    const int centreX = width / 2;
    const int centreY = height / 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * width + x;
            // A skipped pixel keeps the 0 the vector was filled with.
            if (colorKey && pixels && pixels[at] == *colorKey) continue;
            // In a 100 x 50 picture the centre is (50, 25); the pixel (0, 25) has d = 50 / 100 =
            // 0.5 and alpha 255 * e^-4, rounded to 5.
            const double d = std::hypot(x - centreX, y - centreY) / side;
            alpha[at] = static_cast<uint8_t>(std::lround(255 * std::exp(-8 * d)));
        }
    return alpha;
}

// A fading picture keeps the rows farther from the mouse out of the way.
void TVTDragImage::PrepareDrag(const ui::TBitmap& image, ui::TPoint at, ui::TPoint hotSpot,
                               std::optional<ui::TColor> colorKey) {
    const int width = image.Width();
    const int height = image.Height();
    if (width <= 0 || height <= 0) return;
    ui::TBitmap picture(width, height, ui::pf32bit);
    if (preBlendBias_ != 0) {
        picture.Canvas()->Brush()->SetColor(ui::clBlack);
        picture.Canvas()->FillRect({0, 0, width, height});
        ui::TBitmap source;
        source.Assign(&image);
        source.SetAlphaFormat(ui::afIgnored);
        source.SetPixelFormat(ui::pf32bit);
        AlphaBlend(source, picture, {0, 0, width, height}, {0, 0}, bmConstantAlpha, 255, preBlendBias_);
    } else {
        picture.Assign(&image);
        picture.SetAlphaFormat(ui::afIgnored);
        picture.SetPixelFormat(ui::pf32bit);
    }
    std::optional<uint32_t> keyPixel;
    if (colorKey) {
        const ui::TColor key = ui::ColorToRGB(*colorKey);
        // TColor holds red in its lowest byte, the pixels hold blue there, so the two swap:
        // 0x0000FF becomes 0xFF0000.
        keyPixel = (key & 0xFFu) << 16 | (key & 0xFF00u) | (key >> 16 & 0xFFu);
    }
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const auto* row = static_cast<const uint32_t*>(std::as_const(picture).ScanLine(y));
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] = row[x] & 0xFFFFFFu;
    }
    const std::vector<uint8_t> faded =
        fade_ ? DragImageAlpha(width, height, pixels.data(), keyPixel ? &*keyPixel : nullptr)
              : std::vector<uint8_t>();
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(picture.ScanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * width + x;
            // Byte 3 of a pixel is its alpha. When fading, DragImageAlpha has already cleared the
            // key pixels.
            row[4 * x + 3] = fade_ ? faded[at] : keyPixel && pixels[at] == *keyPixel ? 0 : 255;
        }
    }
    picture.SetAlphaFormat(ui::afDefined);
    position_ = at;
    last_ = hotSpot;
    window_.Show(picture, at, transparency_);
}

void TVTDragImage::DragTo(ui::TPoint p) {
    if (!Visible()) return;
    const int dx = restriction_ == dmrVerticalOnly ? 0 : p.X - last_.X;
    const int dy = restriction_ == dmrHorizontalOnly ? 0 : p.Y - last_.Y;
    // Stored before the early return because HotSpot reads it: a mouse move along a locked axis
    // leaves the picture in place but changes the point under the mouse.
    last_ = p;
    if (dx == 0 && dy == 0) return;
    position_ = {position_.X + dx, position_.Y + dy};
    window_.MoveTo(position_);
}

void TVTDragImage::EndDrag() {
    window_.Hide();
}

} // namespace lazytree
