#include "lazytree/control/BaseLazyTree.h"

#include "platform/ui/canvas/Edges.h"

namespace lazytree {

namespace {

uint32_t EdgeSides(TBevelEdges edges) {
    uint32_t sides = 0;
    if (edges.Contains(beLeft)) sides |= ui::BF_LEFT;
    if (edges.Contains(beTop)) sides |= ui::BF_TOP;
    if (edges.Contains(beRight)) sides |= ui::BF_RIGHT;
    if (edges.Contains(beBottom)) sides |= ui::BF_BOTTOM;
    return sides;
}

} // namespace

void TBaseLazyTree::SetBevelKind(TBevelKind value) {
    if (value == bevelKind_) return;
    bevelKind_ = value;
    HeaderChanged(true); // the client area moves as when the header does
}

void TBaseLazyTree::SetBevelInner(ui::TBevelCut value) {
    if (value == bevelInner_) return;
    bevelInner_ = value;
    HeaderChanged(true); // the client area moves as when the header does
}

void TBaseLazyTree::SetBevelOuter(ui::TBevelCut value) {
    if (value == bevelOuter_) return;
    bevelOuter_ = value;
    HeaderChanged(true); // the client area moves as when the header does
}

void TBaseLazyTree::SetBevelEdges(TBevelEdges value) {
    if (value == bevelEdges_) return;
    bevelEdges_ = value;
    HeaderChanged(true); // the client area moves as when the header does
}

void TBaseLazyTree::SetBevelWidth(int value) {
    value = std::max(value, 1);
    if (value == bevelWidth_) return;
    bevelWidth_ = value;
    HeaderChanged(true); // the client area moves as when the header does
}

void TBaseLazyTree::SetBorderWidth(int value) {
    value = std::max(value, 0);
    if (value == borderWidth_) return;
    borderWidth_ = value;
    HeaderChanged(true); // the client area moves as when the header does
}

// How far bevels and the border ring reach in from the window's border on each side.
ui::TRect TBaseLazyTree::BevelInsets() const {
    int bevel = 0;
    if (bevelKind_ != bkNone)
        bevel = (bevelInner_ != ui::bvNone ? bevelWidth_ : 0) + (bevelOuter_ != ui::bvNone ? bevelWidth_ : 0);
    const auto side = [&](TBevelEdge edge) {
        return (bevelEdges_.Contains(edge) ? bevel : 0) + borderWidth_;
    };
    return {side(beLeft), side(beTop), side(beRight), side(beBottom)};
}

// Bevels first, then the ring of BorderWidth inside them in the border colour.
void TBaseLazyTree::PaintBorder(ui::TCanvas& canvas) {
    if (bevelKind_ == bkNone && borderWidth_ == 0) return;
    const int frame = ui::TCustomControl::NonClientInsets().Top; // the window's own border
    ui::TRect r{frame, frame, Width() - frame, Height() - frame};
    if (bevelKind_ != bkNone) {
        const ui::TRect band = BevelInsets();
        // What the edges leave of a wider bevel shows the face colour.
        canvas.Brush()->SetStyle(ui::bsSolid);
        canvas.Brush()->SetColor(ui::clBtnFace);
        canvas.SaveState();
        canvas.ExcludeClipRect({r.Left + band.Left - borderWidth_, r.Top + band.Top - borderWidth_,
                                r.Right - band.Right + borderWidth_, r.Bottom - band.Bottom + borderWidth_});
        canvas.FillRect(r);
        canvas.RestoreState();
        uint32_t edge = 0;
        if (bevelInner_ == ui::bvLowered) edge |= ui::BDR_SUNKENINNER;
        if (bevelInner_ == ui::bvRaised) edge |= ui::BDR_RAISEDINNER;
        if (bevelOuter_ == ui::bvLowered) edge |= ui::BDR_SUNKENOUTER;
        if (bevelOuter_ == ui::bvRaised) edge |= ui::BDR_RAISEDOUTER;
        uint32_t flags = EdgeSides(bevelEdges_);
        if (bevelKind_ == bkSoft) flags |= ui::BF_SOFT;
        if (bevelKind_ == bkFlat) flags |= ui::BF_FLAT;
        ui::TRect edges = r;
        ui::DrawEdge(canvas, edges, edge, flags);
        r = {r.Left + band.Left - borderWidth_, r.Top + band.Top - borderWidth_,
             r.Right - band.Right + borderWidth_, r.Bottom - band.Bottom + borderWidth_};
    }
    if (borderWidth_ == 0) return;
    canvas.SaveState();
    canvas.ExcludeClipRect(ui::InflateRect(r, -borderWidth_, -borderWidth_));
    canvas.Brush()->SetStyle(ui::bsSolid);
    canvas.Brush()->SetColor(tree_.Colors()[TVTColors::BorderColor]);
    canvas.FillRect(r);
    canvas.RestoreState();
}

} // namespace lazytree
