#include "lazytree/control/BaseLazyTree.h"

namespace lazytree {

// The margins a cell keeps around its content, as OnBeforeCellPaint narrows the content rectangle
// when asked in the margin mode.
ui::TPoint TBaseLazyTree::DoGetCellContentMargin(PLazyNode node, TColumnIndex column,
                                                 TVTCellContentMarginType kind) {
    if (!OnBeforeCellPaint) return {0, 0};
    const ui::TRect cell = tree_.GetDisplayRect(node, column, false);
    ui::TRect content = cell;
    OnBeforeCellPaint(*this, Canvas() ? *Canvas() : MeasureCanvas(), node, column, cpmGetContentMargin, cell,
                      content);
    switch (kind) {
    case ccmtTopLeftOnly:
        return {content.Left - cell.Left, content.Top - cell.Top};
    case ccmtBottomRightOnly:
        return {cell.Right - content.Right, cell.Bottom - content.Bottom};
    case ccmtAllSides:
        break;
    }
    return {cell.Width() - content.Width(), cell.Height() - content.Height()};
}

} // namespace lazytree
