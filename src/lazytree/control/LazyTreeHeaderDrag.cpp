/*
 * Shows a picture of a header section under the mouse while a column is dragged.
 * ShowHeaderDragImage paints the section and starts the drag, after which the picture can be
 * moved, recaptured and ended. Points come in client coordinates, where the header lies above y =
 * 0, and go to headerDragImage_ in screen coordinates.
 */
#include "lazytree/control/BaseLazyTree.h"

namespace lazytree {

// The picture starts where the column's section is and keeps the offset to the mouse from then on.
void TBaseLazyTree::ShowHeaderDragImage(TColumnIndex index, ui::TPoint hotSpot) {
    const TLazyTreeColumn& column = header_.Columns()[index];
    const int left = header_.Columns().ClientLeft(index);
    const int width = column.Width();
    const int height = header_.Height();
    if (width <= 0 || height <= 0 || !HeaderVisible()) return;
    ui::TBitmap section(width, height, ui::pf32bit);
    ui::TCanvas& canvas = *section.Canvas();
    canvas.Brush()->SetColor(ui::clBtnFace);
    canvas.FillRect({0, 0, width, height});
    // The section is cut out of the header at its own place and copied to the bitmap's origin.
    PaintHeader(canvas, {left, 0, left + width, height}, {0, 0});
    headerDragImage_.SetMoveRestriction(header_.Options().Contains(hoRestrictDrag) ? dmrHorizontalOnly
                                                                                   : dmrNone);
    headerDragImage_.PrepareDrag(section, ClientToScreen({left, -height}), ClientToScreen(hotSpot));
}

void TBaseLazyTree::MoveHeaderDragImage(ui::TPoint p) {
    headerDragImage_.DragTo(ClientToScreen(p));
}

void TBaseLazyTree::EndHeaderDragImage() {
    headerDragImage_.EndDrag();
}

// The answer is in client coordinates, and empty while no picture is visible.
ui::TRect TBaseLazyTree::HeaderDragImageRect() const {
    if (!headerDragImage_.Visible()) return {};
    const ui::TRect shown = headerDragImage_.ImageRect();
    const ui::TPoint corner = ScreenToClient({shown.Left, shown.Top});
    return {corner.X, corner.Y, corner.X + shown.Width(), corner.Y + shown.Height()};
}

// The drop mark may change beneath the picture.
void TBaseLazyTree::RecaptureHeaderDragImage() {
    const int height = header_.Height();
    RecaptureUnder(
        headerDragImage_, {0, -height, ClientWidth(), 0},
        [this, height](ui::TCanvas& canvas, const ui::TRect& under) {
            // Client y becomes header y by adding the height: with a height of 20, -20 becomes 0.
            PaintHeader(canvas, {under.Left, under.Top + height, under.Right, under.Bottom + height}, {0, 0});
        });
}

} // namespace lazytree
