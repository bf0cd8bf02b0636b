/*
 * Keeps the tree's background picture with its offsets and paints it behind a rectangle, either
 * once or as tiles. The setters store a value and invalidate. UseBackground tells whether there is
 * anything to paint and has to hold before PaintBackground runs, which uses the picture and its
 * size unchecked.
 */
#include "lazytree/control/BaseLazyTree.h"

namespace lazytree {

void TBaseLazyTree::SetBackground(const ui::TPicture* picture) {
    background_.Assign(picture);
    Invalidate();
}

void TBaseLazyTree::SetBackgroundOffsetX(int value) {
    if (value == backgroundOffsetX_) return;
    backgroundOffsetX_ = value;
    Invalidate();
}

void TBaseLazyTree::SetBackgroundOffsetY(int value) {
    if (value == backgroundOffsetY_) return;
    backgroundOffsetY_ = value;
    Invalidate();
}

bool TBaseLazyTree::UseBackground(TVTPaintCallOptions options) const {
    // The size tests matter beyond looks: tiling takes remainders by width and height and steps by
    // them, so a zero would divide by zero.
    return options.Contains(pcBackground) && tree_.Options().PaintOptions.Contains(toShowBackground) &&
           background_.Graphic() && background_.Width() > 0 && background_.Height() > 0;
}

void TBaseLazyTree::PaintBackground(ui::TCanvas& canvas, const ui::TRect& r, int originX, int originY) {
    // The plain fill comes first, as a single static picture may cover only part of r.
    canvas.Brush()->SetStyle(ui::bsSolid);
    canvas.Brush()->SetColor(TreeColor());
    canvas.FillRect(r);
    const ui::TGraphic* picture = background_.Graphic();
    const int width = picture->Width(), height = picture->Height();
    // Where the picture's top left corner lies on the canvas: fixed in the client area.
    const int x = backgroundOffsetX_ + EffectiveOffsetX() - RTLOffset() - originX;
    const int y = backgroundOffsetY_ - tree_.OffsetY() - originY;
    canvas.SaveState();
    canvas.IntersectClipRect(r);
    if (tree_.Options().PaintOptions.Contains(toStaticBackground)) {
        canvas.Draw(x, y, picture);
    } else {
        // A tile corner lies at the offset; remainders of negative distances count from the left.
        const auto firstTile = [](int from, int anchor, int size) {
            // With from 0, anchor 10 and size 32: -10 % 32 is -10, plus 32 gives 22, so the first
            // tile starts at -22 and the next at 10, the anchor.
            return from - ((from - anchor) % size + size) % size;
        };
        for (int top = firstTile(r.Top, y, height); top < r.Bottom; top += height)
            for (int left = firstTile(r.Left, x, width); left < r.Right; left += width)
                canvas.Draw(left, top, picture);
    }
    canvas.RestoreState();
}

} // namespace lazytree
