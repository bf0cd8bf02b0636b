/*
 * Hands painting, measuring, margins and hints over to the owner's handlers. Each handler is
 * optional: without one, painting and hint calls do nothing, and the queries return their preset
 * default.
 */
#include "lazytree/control/LazyDrawTree.h"

namespace lazytree {

void TCustomLazyDrawTree::DoPaintNode(TVTCellPaintInfo& info) {
    if (OnDrawNode) OnDrawNode(*this, info);
}

int TCustomLazyDrawTree::DoGetNodeWidth(PLazyNode node, TColumnIndex column) {
    int width = 2 * kDefaultTextMargin;
    // The canvas is the tree's own when there is one, otherwise the measuring one. A handler that
    // leaves width alone yields 2 * 4 = 8.
    if (OnGetNodeWidth) OnGetNodeWidth(*this, Canvas() ? *Canvas() : MeasureCanvas(), node, column, width);
    return width;
}

ui::TPoint TCustomLazyDrawTree::DoGetCellContentMargin(PLazyNode node, TColumnIndex column,
                                                       TVTCellContentMarginType kind) {
    ui::TPoint margin{0, 0};
    if (OnGetCellContentMargin)
        OnGetCellContentMargin(*this, Canvas() ? *Canvas() : MeasureCanvas(), node, column, kind, margin);
    return margin;
}

void TCustomLazyDrawTree::DoGetHintSize(PLazyNode node, TColumnIndex column, ui::TRect& r) {
    if (OnGetHintSize) OnGetHintSize(*this, node, column, r);
}

void TCustomLazyDrawTree::DoDrawHint(ui::TCanvas& canvas, PLazyNode node, const ui::TRect& r,
                                     TColumnIndex column) {
    if (OnDrawHint) OnDrawHint(*this, canvas, node, r, column);
}

} // namespace lazytree
