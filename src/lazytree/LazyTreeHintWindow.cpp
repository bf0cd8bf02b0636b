/*
 * Sizes and paints the hint window. CalcHintRect keeps a copy of the tree's hint data, and Paint
 * reads that copy to choose between the tooltip and the plain layout, so a hint has to be measured
 * before it is painted.
 */
#include "lazytree/LazyTreeHintWindow.h"

#include "lazytree/BaseLazyTree.h"

namespace lazytree {

// The rectangle grows by the one-pixel frame on every side, so that the text inside stands where
// the rectangle was asked for.
ui::TRect TLazyTreeHintWindow::CalcHintRect(int maxWidth, const std::string& hint, void* data) {
    if (!data) return {};
    data_ = *static_cast<const TVTHintData*>(data);
    ui::TRect r;
    if (data_.Tooltip && data_.Node) {
        r = {0, 0, data_.HintRect.Width(), data_.HintRect.Height()};
    } else {
        ui::TCanvas canvas;
        canvas.SetFont(Font());
        r = {0, 0, maxWidth, 0};
        canvas.DrawText(hint, r, ui::DT_CALCRECT | ui::DT_NOPREFIX | ui::DT_WORDBREAK);
        // Paint starts the text 2 pixels down and kTextMargin in from the left, so the measured
        // size needs room around it: text of 100 by 13 becomes 110 by 19 here.
        r.Bottom += 6;
        r.Right += 2 * kTextMargin + 2;
    }
    return {-1, -1, r.Right + 1, r.Bottom + 1};
}

void TLazyTreeHintWindow::Paint() {
    ui::TCanvas& canvas = *Canvas();
    const bool tooltip = data_.Tooltip && data_.Node && data_.Tree;
    if (tooltip) canvas.SetFont(data_.Tree->Font());
    canvas.Font()->SetColor(ui::clInfoText);
    canvas.Brush()->SetStyle(ui::bsClear);
    ui::TRect r = ClientRect();
    r.Left += kTextMargin;
    if (tooltip) {
        canvas.DrawText(Text(), r, ui::DT_NOPREFIX | ui::DT_SINGLELINE | ui::DT_VCENTER);
    } else {
        r.Top += 2;
        canvas.DrawText(Text(), r, ui::DT_NOPREFIX | ui::DT_WORDBREAK);
    }
}

} // namespace lazytree
