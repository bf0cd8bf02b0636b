#include "lazytree/control/BaseLazyTree.h"

#include "lazytree/control/LazyTreeUtils.h"

#include <algorithm>

namespace lazytree {

namespace {
// The dragged section is darkened by this much per colour byte, then laid over what lies under it
// with this opacity (of 255), so the columns beneath stay readable.
constexpr int kHeaderDragDarken = -50;
constexpr uint8_t kHeaderDragOpacity = 140;
} // namespace

// The picture starts where the column's section is and keeps the offset to the mouse from then on.
void TBaseLazyTree::ShowHeaderDragImage(TColumnIndex index, ui::TPoint hotSpot) {
    const TLazyTreeColumn& column = header_.Columns()[index];
    const int left = column.Left() - (column.Fixed() ? 0 : EffectiveOffsetX()) + RTLOffset();
    const int width = column.Width();
    const int height = header_.Height();
    if (width <= 0 || height <= 0 || !HeaderVisible()) return;
    ui::TBitmap section(width, height, ui::pf32bit);
    ui::TCanvas& canvas = *section.Canvas();
    canvas.Brush()->SetColor(ui::clBtnFace);
    canvas.FillRect({0, 0, width, height});
    PaintHeader(canvas, {left, 0, left + width, height}, {0, 0});

    headerDragImage_.SetAlphaFormat(ui::afIgnored);
    headerDragImage_.SetPixelFormat(ui::pf32bit);
    headerDragImage_.SetSize(width, height);
    ui::TCanvas& image = *headerDragImage_.Canvas();
    image.Brush()->SetColor(ui::clBlack);
    image.FillRect({0, 0, width, height});
    AlphaBlend(section, headerDragImage_, {0, 0, width, height}, {0, 0}, bmConstantAlpha, 255,
               kHeaderDragDarken);
    for (int y = 0; y < height; ++y) {
        auto* pixel = static_cast<uint8_t*>(headerDragImage_.ScanLine(y));
        for (int x = 0; x < width; ++x)
            pixel[4 * x + 3] = kHeaderDragOpacity;
    }
    headerDragImage_.SetAlphaFormat(ui::afDefined);
    headerDragRect_ = {left, -height, left + width, 0};
    headerDragLast_ = hotSpot;
    InvalidateRect(headerDragRect_);
}

void TBaseLazyTree::MoveHeaderDragImage(ui::TPoint p) {
    if (headerDragRect_.IsEmpty()) return;
    const int dx = p.X - headerDragLast_.X;
    const int dy = header_.Options().Contains(hoRestrictDrag) ? 0 : p.Y - headerDragLast_.Y;
    headerDragLast_ = p;
    if (dx == 0 && dy == 0) return;
    InvalidateRect(headerDragRect_);
    headerDragRect_ = ui::OffsetRect(headerDragRect_, dx, dy);
    InvalidateRect(headerDragRect_);
}

void TBaseLazyTree::EndHeaderDragImage() {
    if (headerDragRect_.IsEmpty()) return;
    InvalidateRect(headerDragRect_);
    headerDragRect_ = {};
    headerDragImage_.SetSize(0, 0);
}

// Drawn last over the header band and over the client area, both painted first.
void TBaseLazyTree::DrawHeaderDragImage(ui::TCanvas& canvas, ui::TPoint origin) {
    if (headerDragRect_.IsEmpty()) return;
    canvas.Draw(origin.X + headerDragRect_.Left, origin.Y + headerDragRect_.Top, &headerDragImage_);
}

} // namespace lazytree
