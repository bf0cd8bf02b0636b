/*
 * Paints docking captions, buttons, splitters and tabs in several looks that share one base. A
 * look's constructor stores metrics, fonts and gradients in the base, and the drawing methods read
 * them back on each call, so a changed setting shows at the next painting. Edge tables and a few
 * helpers hold what the looks have in common, and each look passes its own table or colours to
 * them. Painting goes from back to front: fill, then outline, then text or glyph. A tab's close
 * button takes its height from the last tab text rectangle, so the tab has to be drawn before its
 * button.
 */
#include "docking/styles/vzDockingUIStyles.h"

#include "platform/ui/canvas/TextLayout.h"

#include <algorithm>

namespace docking::uistyle {

using namespace ui;

namespace {

// Edge kinds for dbsNormal, dbsHot, dbsPressed and dbsDisabled.
using StateEdges = std::array<int, 4>;
// The tables are read with at(), indexed by the button state, so their order must match the state
// enumerators and a value outside the four entries throws instead of reading past the end.
constexpr StateEdges kNoEdges{ekNone, ekNone, ekNone, ekNone};
constexpr StateEdges kRaisedEdges{ekRaised, ekRaised, ekSunken, ekRaised};
constexpr StateEdges kHotEdges{ekNone, ekRaised, ekSunken, ekNone};
constexpr StateEdges kHotDisabledEdges{ekNone, ekRaised, ekSunken, ekRaised};
constexpr StateEdges kFlatEdges{ekNone, ekFlat, ekFlat, ekNone};

// How a look edges its tab buttons: the scroll and popup buttons, and the close button.
struct TabButtonEdges {
    // inner and outer are the two edge arguments of DrawEdge3D, and deflate is how far the glyph
    // is shrunk from the button's rectangle. The close button ignores deflate and shrinks its
    // glyph by 1.
    StateEdges inner, outer;
    int deflate;
    StateEdges closeInner, closeOuter;
};
// Standard draws an inner and an outer edge together, so its glyph gives way by 2 pixels. The
// other looks give at most one edge to a state and need only 1.
constexpr TabButtonEdges kStandardTabButtons{kRaisedEdges, kRaisedEdges, 2, kNoEdges, kNoEdges};
constexpr TabButtonEdges kEnhancedTabButtons{kNoEdges, kHotEdges, 1, kNoEdges, kHotEdges};
constexpr TabButtonEdges kFlatTabButtons{kFlatEdges, kNoEdges, 1, kNoEdges, kNoEdges};
constexpr TabButtonEdges kOfficeXPTabButtons{kFlatEdges, kNoEdges, 1, kFlatEdges, kNoEdges};

// Sets colour, style and width together so that nothing is left over from earlier drawing.
// DrawSlantedTab relies on this to get a visible line back after it has switched the pen to
// psClear.
void SetPen(TCanvas& canvas, TColor color) {
    canvas.Pen()->SetColor(color);
    canvas.Pen()->SetStyle(psSolid);
    canvas.Pen()->SetWidth(1);
}

// A focused tab counts as selected too. The looks branch on this test rather than on tisSelected,
// so both states get the same geometry, fill and font choice.
bool IsSelected(TvzTabItemState state) {
    return state == tisSelected || state == tisFocused;
}

// A one-pixel frame whose four corner pixels stay unpainted.
void FrameWithoutCorners(TCanvas& canvas, const TRect& r, TColor color) {
    // The horizontal rows leave out the first and last column, and the vertical ones the first and
    // last row. For {0, 0, 10, 6} the top row covers x 1 to 8 and the left column covers y 1 to 4,
    // so pixel (0, 0) keeps what was there.
    FillSolidRect(canvas, {r.Left + 1, r.Top, r.Right - 1, r.Top + 1}, color);
    FillSolidRect(canvas, {r.Left + 1, r.Bottom - 1, r.Right - 1, r.Bottom}, color);
    FillSolidRect(canvas, {r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1}, color);
    FillSolidRect(canvas, {r.Right - 1, r.Top + 1, r.Right, r.Bottom - 1}, color);
}

void DrawEdgedTabButton(TvzCustomDefaultUIStyle& style, TCanvas& canvas, const TRect& rect,
                        TvzDockButtonState state, TvzTabButtonKind kind, const TabButtonEdges& edges,
                        TColor base, int closeShift) {
    // Scroll and popup buttons use the given rectangle and paint the pane's start colour under
    // themselves. The close button sits on a tab, so it paints no background and the tab's own
    // fill stays visible around the glyph.
    TRect r = rect;
    int inner = edges.inner.at(state), outer = edges.outer.at(state), deflate = edges.deflate;
    if (kind == tbkClose) {
        // Only the left and right sides come from the caller; the vertical extent is that of the
        // text of the tab drawn last. Drawing another tab in between would move the button to that
        // tab's height.
        r.Top = style.LastTabTextRect().Top;
        r.Bottom = style.LastTabTextRect().Bottom;
        r = OffsetRect(r, closeShift, 0);
        inner = edges.closeInner.at(state);
        outer = edges.closeOuter.at(state);
        deflate = 1;
    } else {
        FillSolidRect(canvas, r, style.TabPaneColor()->StartColor());
    }
    // The glyph follows the edge and is confined to the shrunken rectangle, so it does not run
    // over the edge just drawn.
    DrawEdge3D(&canvas, r, inner, 1, base, sdAll, outer);
    style.DrawTabButtonGlyph(canvas, DeflateRect(r, deflate), kind, state);
}

// Hot and pressed buttons get a frame, filled with `hot` on captions without the focus.
void DrawFlatCaptionButton(TvzCustomDefaultUIStyle& style, TCanvas& canvas, const TRect& rect,
                           TvzDockButtonState state, TvzDockCaptionState captionState, TvzDockButtonKind kind,
                           TColor hot) {
    // On a focused caption the brush is clear, so the caption's gradient stays visible inside the
    // frame. Normal and disabled buttons get no frame at all, only the glyph.
    const bool focused = captionState == dcsFocused;
    if (state == dbsHot || state == dbsPressed) {
        SetPen(canvas, focused ? style.ActiveCaptionFont()->Color() : clActiveCaption);
        canvas.Brush()->SetColor(hot); // before the style: a colour makes the brush solid
        canvas.Brush()->SetStyle(focused ? bsClear : bsSolid);
        canvas.Rectangle(rect);
    }
    style.DrawCaptionButtonGlyph(canvas, DeflateRect(rect, 1), kind, captionState, state);
}

// The text of a tab whose gradient filled `fill`, as the Default look places it.
void DrawFilledTabText(TvzCustomDefaultUIStyle& style, TCanvas& canvas, const TRect& fill,
                       const std::u16string& text, TvzTabItemState state, TvzOrientation orientation,
                       int buttonAreaWidth, const TvzImage& image) {
    TRect textRect = style.TabTextRect(fill, buttonAreaWidth);
    style.DrawTabText(canvas, textRect, true, image, *style.ActiveTabFont(), *style.TabFont(), true,
                      orientation, state, text);
}

void SetGradient(TGradient& gradient, TColor start, TColor end, TGradientType type) {
    // The update pair groups the three settings into one change. The colours are passed by value,
    // so a caller can hand in the gradient's own EndColor() to leave that end as it is.
    gradient.BeginUpdate();
    gradient.SetStartColor(start);
    gradient.SetEndColor(end);
    gradient.SetFillType(type);
    gradient.EndUpdate();
}

} // namespace

// ---- Standard and Enhanced ----

TvzStandardUIStyle::TvzStandardUIStyle(TComponent* owner) : TvzPlainSplitterUIStyle(owner) {
    // Metric 5 is the gap DrawTabItem leaves on the outer side of an unselected tab, which makes
    // the selected one stand out by those 3 pixels.
    SetStoredMetric(5, 3);
    SetStoredMetric(6, 2);
    SetStoredMetric(7, 2);
    // A solid fill needs only the start colour, so the end colour is passed back unchanged and is
    // still there if the fill type is changed later.
    SetGradient(*TabPaneColor(), clBtnFace, TabPaneColor()->EndColor(), gtSolid);
    SetGradient(*TabColor(), clBtnFace, TabColor()->EndColor(), gtSolid);
}

void TvzStandardUIStyle::DrawCaptionButton(TCanvas& canvas, const TRect& rect, TvzDockButtonState state,
                                           TvzDockCaptionState captionState, TvzDockButtonKind kind) {
    // Pressing swaps the raised edge for a sunken one. The other states, disabled included, look
    // alike here and differ only in what the glyph drawing makes of the state.
    DrawEdge3D(&canvas, rect, kRaisedEdges.at(state), 1, clBtnFace, sdAll, ekNone);
    DrawCaptionButtonGlyph(canvas, DeflateRect(rect, 1), kind, captionState, state);
}

void TvzPlainSplitterUIStyle::DrawSplitter(TCanvas& canvas, const TRect& rect, TvzSplitterOrientation) {
    FillSolidRect(canvas, rect, SplitterColor());
}

void TvzStandardUIStyle::DrawTabButton(TCanvas& canvas, const TRect& rect, TvzDockButtonState state,
                                       TvzTabButtonKind kind) {
    DrawEdgedTabButton(*this, canvas, rect, state, kind, kStandardTabButtons, clBtnFace, CloseButtonShift());
}

void TvzStandardUIStyle::DrawTabItem(TCanvas& canvas, const TRect& rect, const std::u16string& text,
                                     TvzTabItemState state, TvzTabItemPosition, TvzOrientation orientation,
                                     int buttonAreaWidth, const TvzImage& image) {
    // Metric 4 is the strip next to the pages, metric 5 the gap on the outer side. With values 4
    // and 3, an unselected bottom tab given rows 0 to 22 shrinks to 4 to 19, and a top tab to 3 to
    // 17. A selected tab skips both and covers the strip.
    const int m4 = GetMetric(4), m5 = GetMetric(5);
    const bool selected = IsSelected(state), bottom = orientation == orBottom;
    // Outlives this call: the member describes whichever tab was painted last, so the order in
    // which tabs are drawn decides its value.
    lastTabSelected_ = selected;
    TRect r = rect;
    if (selected) {
        // The selected tab reaches 2 pixels over its left neighbour. It has to be painted after
        // that neighbour, or the neighbour would cover its left edge.
        r.Left -= 2;
        if (bottom)
            --r.Bottom;
        else
            ++r.Top;
    } else if (bottom) {
        r.Top += m4;
        r.Bottom -= m5;
    } else {
        r.Bottom -= m4 + 1;
        r.Top += m5;
    }
    const TGradient& fill = selected ? *ActiveTabColor() : *TabColor();
    // The fill leaves out the two left columns, the rightmost column and the outermost row, but it
    // does cover the inner shadow lines at R - 2 and B - 2. The outline must therefore come after
    // the fill.
    TRect inside{r.Left + 2, r.Top, r.Right - 1, r.Bottom};
    if (bottom)
        --inside.Bottom;
    else
        ++inside.Top;
    fill.Draw(canvas, inside, bottom && fill.FillType() == gtVertical, inside);

    // Bevelled outline; the side toward the pages stays open.
    const TColor base = fill.StartColor();
    const int L = r.Left, R = r.Right, T = r.Top, B = r.Bottom;
    // The side lines stop two pixels short of the outer edge and single pixels at 1 in from each
    // corner bridge the gap. With a 20 by 20 bottom tab at (0, 0), the left lines end at row 17,
    // the corner pixel is (1, 18), and the bottom row runs from x 2 to 17.
    const int sideTop = bottom ? T : T + 2, sideBottom = bottom ? B - 2 : B;
    FillSolidRect(canvas, {L, sideTop, L + 1, sideBottom}, HighlightColor(base));
    FillSolidRect(canvas, {L + 1, sideTop, L + 2, sideBottom}, LightColor(base));
    FillSolidRect(canvas, {R - 1, sideTop, R, sideBottom}, DarkShadowColor(base));
    FillSolidRect(canvas, {R - 2, sideTop, R - 1, sideBottom}, ShadowColor(base));
    // The light falls from the top left. A bottom tab therefore closes with two dark rows, shadow
    // inside dark shadow, while a top tab closes with a single highlight row.
    if (bottom) {
        FillSolidRect(canvas, {L + 1, B - 2, L + 2, B - 1}, HighlightColor(base));
        FillSolidRect(canvas, {R - 2, B - 2, R - 1, B - 1}, DarkShadowColor(base));
        FillSolidRect(canvas, {L + 2, B - 1, R - 2, B}, DarkShadowColor(base));
        FillSolidRect(canvas, {L + 2, B - 2, R - 2, B - 1}, ShadowColor(base));
    } else {
        FillSolidRect(canvas, {L + 1, T + 1, L + 2, T + 2}, HighlightColor(base));
        FillSolidRect(canvas, {R - 2, T + 1, R - 1, T + 2}, DarkShadowColor(base));
        FillSolidRect(canvas, {L + 2, T, R - 2, T + 1}, HighlightColor(base));
    }
    DrawFilledTabText(*this, canvas, DeflateRect(inside, 1), text, state, orientation, buttonAreaWidth,
                      image);
}

void TvzEnhancedUIStyle::DrawCaptionButton(TCanvas& canvas, const TRect& rect, TvzDockButtonState state,
                                           TvzDockCaptionState captionState, TvzDockButtonKind kind) {
    const int edge = kHotDisabledEdges.at(state);
    // The same edge kind is passed as the inner edge for right and bottom, then as the outer edge
    // for left and top. One call cannot do this, since its inner and outer kinds apply to all the
    // sides it is given.
    DrawEdge3D(&canvas, rect, edge, 1, clBtnFace, sdRight | sdBottom, ekNone);
    DrawEdge3D(&canvas, rect, ekNone, 1, clBtnFace, sdLeft | sdTop, edge);
    DrawCaptionButtonGlyph(canvas, DeflateRect(rect, 1), kind, captionState, state);
}

void TvzEnhancedUIStyle::DrawTabButton(TCanvas& canvas, const TRect& rect, TvzDockButtonState state,
                                       TvzTabButtonKind kind) {
    DrawEdgedTabButton(*this, canvas, rect, state, kind, kEnhancedTabButtons, clBtnFace, CloseButtonShift());
}

// ---- Flat ----

TvzFlatUIStyle::TvzFlatUIStyle(TComponent* owner) : TvzPlainSplitterUIStyle(owner) {
    // These settings are made once. The pale colour is derived from the active tab's start colour
    // at this moment, so a later change of that colour does not carry over to the pane or the
    // unselected tabs.
    ActiveCaptionFont()->SetColor(clCaptionText);
    ActiveCaptionColor()->SetStartColor(clActiveCaption);
    const TColor pale = PaleColor(ActiveTabColor()->StartColor());
    TabPaneColor()->SetStartColor(pale);
    TabColor()->SetStartColor(pale);
}

TColor TvzFlatUIStyle::HotColor() const {
    // The weights add up to 100, and the negative one takes a little of the caption colour away.
    // The mix is worked out on each call, so it follows a changed caption colour or system colour.
    return NearestColor(MixColors(CaptionColor()->StartColor(), clHighlight, clWindow, -2, 30, 72));
}

void TvzFlatUIStyle::DrawCaption(TCanvas& canvas, const TRect& rect, const std::u16string& text,
                                 TvzDockCaptionState state, int maxTextWidth, bool, const TvzImage& image) {
    // The splitter colour stays visible in the top and bottom row, since the gradient covers only
    // the rows between. It sets the caption apart from what lies above and below it.
    FillSolidRect(canvas, rect, SplitterColor());
    TRect r{rect.Left, rect.Top + 1, rect.Right, rect.Bottom - 1};
    const bool focused = state == dcsFocused;
    const TGradient& fill = focused ? *ActiveCaptionColor() : *CaptionColor();
    fill.Draw(canvas, r, false, r);
    // Drawn over the gradient, so the four corner pixels it skips keep the caption's fill. A
    // focused caption goes without the frame.
    if (!focused) FrameWithoutCorners(canvas, r, ShadowColor(fill.StartColor()));
    DrawCaptionText(canvas, DeflateRect(r, 1), image, maxTextWidth, state, text);
}

void TvzFlatUIStyle::DrawCaptionButton(TCanvas& canvas, const TRect& rect, TvzDockButtonState state,
                                       TvzDockCaptionState captionState, TvzDockButtonKind kind) {
    DrawFlatCaptionButton(*this, canvas, rect, state, captionState, kind, HotColor());
}

void TvzFlatUIStyle::DrawTabButton(TCanvas& canvas, const TRect& rect, TvzDockButtonState state,
                                   TvzTabButtonKind kind) {
    // The pane's start colour is the base for the edge colours, so the frame matches the
    // background that the scroll and popup buttons have just filled with it.
    DrawEdgedTabButton(*this, canvas, rect, state, kind, kFlatTabButtons, TabPaneColor()->StartColor(), 1);
}

void TvzFlatUIStyle::DrawTabItem(TCanvas& canvas, const TRect& rect, const std::u16string& text,
                                 TvzTabItemState state, TvzTabItemPosition, TvzOrientation orientation,
                                 int buttonAreaWidth, const TvzImage& image) {
    const int m4 = GetMetric(4), m5 = GetMetric(5);
    const bool selected = IsSelected(state), bottom = orientation == orBottom;
    TRect r = rect;
    // The selected tab goes one row further toward the pages than the others. With metric 4 at 4,
    // a bottom tab starts at row 3 instead of 4, which is the row where DrawTabPane draws the
    // strip's edge. Covering that row joins tab and strip, provided the pane was painted first.
    if (selected) {
        --r.Left;
        if (bottom) {
            r.Top += m4 - 1;
            r.Bottom -= 2;
        } else {
            r.Top += 2;
            r.Bottom -= m4 - 1;
        }
    } else if (bottom) {
        r.Top += m4;
        r.Bottom -= m5;
    } else {
        r.Bottom -= m4 + 1;
        r.Top += m5;
    }
    const TGradient& fill = selected ? *ActiveTabColor() : *TabColor();
    TRect inside{r.Left + 1, r.Top, r.Right - 1, r.Bottom};
    // On top tabs the fill moves down by one row, so it leaves the outline's top row free and
    // reaches one row further toward the pages.
    if (!bottom) inside = OffsetRect(inside, 0, 1);
    fill.Draw(canvas, inside, bottom && fill.FillType() == gtVertical, inside);
    // The selected tab is edged on three sides and stays open toward the pages. An unselected tab
    // gets only a separator on its right, kept short of both ends: for rows 4 to 19 it covers 6 to
    // 17.
    if (selected)
        DrawEdge3D(&canvas, r, ekNone, 1, fill.StartColor(),
                   bottom ? sdLeft | sdRight | sdBottom : sdLeft | sdTop | sdRight, ekRaised);
    else
        FillSolidRect(canvas, {r.Right - 1, r.Top + 2, r.Right, r.Bottom - 1},
                      ShadowColor(fill.StartColor()));
    DrawFilledTabText(*this, canvas, inside, text, state, orientation, buttonAreaWidth, image);
}

void TvzFlatUIStyle::DrawTabPane(TCanvas& canvas, const TRect& rect, TvzTabOrientation orientation) {
    // The base paints the whole pane first; the strip drawn afterwards would otherwise be covered.
    TvzPlainSplitterUIStyle::DrawTabPane(canvas, rect, orientation);
    // The strip next to the pages takes the selected tab's far colour.
    const int m4 = GetMetric(4);
    const bool top = orientation == dtoTop;
    const TRect strip = top ? TRect{rect.Left, rect.Bottom - m4, rect.Right, rect.Bottom}
                            : TRect{rect.Left, rect.Top, rect.Right, rect.Top + m4};
    const TGradient& active = *ActiveTabColor();
    FillSolidRect(canvas, strip, active.FillType() == gtHorizontal ? active.EndColor() : active.StartColor());
    // The edge runs along the side of the strip that faces the tabs. The selected tab later paints
    // over its part of this line.
    if (top)
        DrawEdge3D(&canvas, strip, ekNone, 1, clBtnFace, sdTop, ekRaised);
    else
        DrawEdge3D(&canvas, strip, ekNone, 1, clBtnFace, sdBottom, ekRaised);
}

// ---- VS2005 ----

TvzVS2005UIDockingStyle::TvzVS2005UIDockingStyle(TComponent* owner)
    : TvzPlainSplitterUIStyle(owner), triangleTabFont_(std::make_unique<TFont>()),
      activeTriangleTabFont_(std::make_unique<TFont>()) {
    // The settings up to EndUpdate are grouped so that they do not each announce a change while
    // the style is still being built.
    BeginUpdate();
    ActiveCaptionFont()->SetColor(clCaptionText);
    SetGradient(*ActiveCaptionColor(), clActiveCaption, LightenColor(clActiveCaption, 87), gtVertical);
    CaptionFont()->SetColor(clInactiveCaptionText);
    SetGradient(*CaptionColor(), clInactiveCaption, LightenColor(clInactiveCaption, 87), gtVertical);
    SetGradient(*TabPaneColor(), clBtnFace, LightenColor(clBtnFace, 87), gtHorizontal);
    // DrawRectangularTab pulls the first tab back by the indent less 1, so with 5 it starts 4
    // pixels further left than its rectangle.
    SetTabIndent(5);
    TabColor()->SetStartColor(clBtnFace);
    TabFont()->SetSize(6);
    TabFont()->SetColor(clGrayText);
    ActiveTabColor()->SetStartColor(clBtnHighlight);
    ActiveTabFont()->SetSize(6);
    ActiveTabFont()->SetColor(clBtnText);
    ActiveTabFont()->SetStyle(TFontStyles{});
    SetHotHighlight(false);
    SetGradient(triangleTabColor_, clBtnHighlight, LightenColor(clBtnFace, 87), gtVertical);
    activeTriangleTabColor_.SetStartColor(clBtnHighlight);
    // The fonts for the slanted tabs are copies, so the active tab font must have its size, colour
    // and style by now. Later changes to that font do not reach them. Bold is set after the copy,
    // because Assign would overwrite it.
    triangleTabFont_->Assign(ActiveTabFont());
    activeTriangleTabFont_->Assign(ActiveTabFont());
    activeTriangleTabFont_->SetStyle(TFontStyles{fsBold});
    EndUpdate();
    // The handlers are attached last, so the initial values above do not call Changed() through
    // them. From here on, editing one of these gradients or fonts announces a change of the style.
    // The handlers capture this, which is sound because the style itself owns the objects.
    for (TGradient* gradient : {&triangleTabColor_, &activeTriangleTabColor_})
        gradient->OnChange = [this](TGradient*) { Changed(); };
    for (TFont* font : {triangleTabFont_.get(), activeTriangleTabFont_.get()})
        font->OnChange = [this](TObject*) { Changed(); };
}

TColor TvzVS2005UIDockingStyle::HotColor() const {
    return ColorToRGB(clInactiveCaption);
}

void TvzVS2005UIDockingStyle::Assign(const ui::TPersistent* source) {
    // The outer update pair spans the base's copying and the four objects below, whose handlers
    // would otherwise announce their changes one after another.
    BeginUpdate();
    TvzPlainSplitterUIStyle::Assign(source);
    // A source of another look fails the cast, and so would null. In that case the slanted tabs
    // keep their present colours and fonts.
    if (const auto* other = dynamic_cast<const TvzVS2005UIDockingStyle*>(source)) {
        triangleTabColor_.Assign(&other->triangleTabColor_);
        activeTriangleTabColor_.Assign(&other->activeTriangleTabColor_);
        triangleTabFont_->Assign(other->triangleTabFont_.get());
        activeTriangleTabFont_->Assign(other->activeTriangleTabFont_.get());
    }
    EndUpdate();
}

int TvzVS2005UIDockingStyle::MeasureTabWidth(const std::u16string& text, TvzTabItemState state,
                                             const TvzImage& image, int buttonAreaWidth,
                                             TvzOrientation orientation) const {
    // Top tabs are the slanted ones, the same split as in DrawTabItem. Both must change together,
    // or tabs would be measured for one shape and drawn in the other.
    if (orientation != orTop) return GetTabWidth(text, state, image, buttonAreaWidth);
    const TFont& font = IsSelected(state) ? *activeTriangleTabFont_ : *triangleTabFont_;
    const int m0 = GetMetric(0);
    // Adds room for the slope, three quarters of the tab height, and padding on both sides. With
    // text 60 wide, tab height 20, metric 0 at 4 and metric 6 at 2 this gives 60 + 15 + 12 = 87; a
    // button area of 16 brings it to 107. The image adds nothing, since slanted tabs are drawn
    // without one.
    int width = MeasureText(font, StripPrefixes(text)).cx + 3 * GetTabHeight(TvzImage{}) / 4 +
                2 * (m0 + GetMetric(6));
    if (buttonAreaWidth > 0) width += buttonAreaWidth + m0;
    return width;
}

void TvzVS2005UIDockingStyle::DrawCaption(TCanvas& canvas, const TRect& rect, const std::u16string& text,
                                          TvzDockCaptionState state, int maxTextWidth, bool,
                                          const TvzImage& image) {
    FillSolidRect(canvas, rect, SplitterColor());
    TRect r{rect.Left, rect.Top + 1, rect.Right, rect.Bottom - 1};
    const TGradient& fill = state == dcsFocused ? *ActiveCaptionColor() : *CaptionColor();
    fill.Draw(canvas, r, false, r);
    // The side lines reach down over the free bottom row.
    FillSolidRect(canvas, {r.Left, r.Top, r.Right, r.Top + 1}, clBtnShadow);
    // Both lines use rect.Bottom rather than r.Bottom, one row more than the gradient. They must
    // follow the fill, which covers the same outer columns.
    FillSolidRect(canvas, {r.Left, r.Top, r.Left + 1, rect.Bottom}, clBtnShadow);
    FillSolidRect(canvas, {r.Right - 1, r.Top, r.Right, rect.Bottom}, clBtnShadow);
    DrawCaptionText(canvas, DeflateRect(r, 1), image, maxTextWidth, state, text);
}

void TvzVS2005UIDockingStyle::DrawCaptionButton(TCanvas& canvas, const TRect& rect, TvzDockButtonState state,
                                                TvzDockCaptionState captionState, TvzDockButtonKind kind) {
    // Custom buttons keep the base's drawing; the flat frame is for the built-in kinds only.
    if (kind == dbkCustom)
        TvzPlainSplitterUIStyle::DrawCaptionButton(canvas, rect, state, captionState, kind);
    else
        DrawFlatCaptionButton(*this, canvas, rect, state, captionState, kind, HotColor());
}

void TvzVS2005UIDockingStyle::DrawControl(TCanvas& canvas, const TRect& rect, TvzDockControlDrawKind) {
    // A white panel; its top border lies above the rectangle, out of sight.
    canvas.SaveState();
    // The rectangle starts two rows above rect, so without the clip its border and a white row
    // would be painted over whatever lies there. SaveState and RestoreState keep the clip from
    // affecting later drawing.
    canvas.IntersectClipRect(rect);
    SetPen(canvas, clBtnShadow);
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(clBtnHighlight);
    canvas.Rectangle(rect.Left, rect.Top - 2, rect.Right, rect.Bottom);
    canvas.RestoreState();
}

void TvzVS2005UIDockingStyle::DrawTabButton(TCanvas& canvas, const TRect& rect, TvzDockButtonState state,
                                            TvzTabButtonKind kind) {
    DrawEdgedTabButton(*this, canvas, rect, state, kind, kFlatTabButtons, TabPaneColor()->StartColor(), 1);
}

void TvzVS2005UIDockingStyle::DrawTabItem(TCanvas& canvas, const TRect& rect, const std::u16string& text,
                                          TvzTabItemState state, TvzTabItemPosition position,
                                          TvzOrientation orientation, int buttonAreaWidth,
                                          const TvzImage& image) {
    // The slanted form takes neither the image nor the button area, so both are dropped for top
    // tabs.
    if (orientation == orTop)
        DrawSlantedTab(canvas, rect, text, state, position);
    else
        DrawRectangularTab(canvas, rect, text, state, position, orientation, buttonAreaWidth, image);
}

void TvzVS2005UIDockingStyle::DrawRectangularTab(TCanvas& canvas, const TRect& rect,
                                                 const std::u16string& text, TvzTabItemState state,
                                                 TvzTabItemPosition position, TvzOrientation orientation,
                                                 int buttonAreaWidth, const TvzImage& image) {
    const bool selected = IsSelected(state);
    TRect r = rect;
    if (position == tipFirst) r.Left -= TabIndent() - 1; // from the strip's beginning
    TRect inside = r;
    if (selected) {
        r.Left -= 2;
        inside = r;
        if (orientation == orBottom) {
            // Rounded below; the top stays open to the pages.
            canvas.SaveState();
            // The shape begins two rows above r.Top, and the clip cuts off its upper line and
            // rounded corners there. Its lowest row is r.Bottom - 3, since the bottom bound is
            // exclusive, and the fill set below ends just above that row.
            canvas.IntersectClipRect(rect);
            SetPen(canvas, clBtnShadow);
            canvas.Brush()->SetStyle(bsClear);
            canvas.RoundRect(r.Left, r.Top - 2, r.Right, r.Bottom - 2, 2, 2);
            canvas.RestoreState();
            inside = {r.Left + 1, r.Top, r.Right - 1, r.Bottom - 3};
        }
    } else {
        // Unselected tabs are 4 rows shorter at both ends and have no outline, only a separator in
        // the last column but one.
        r.Top += 4;
        r.Bottom -= 4;
        inside = r;
        FillSolidRect(canvas, {r.Right - 2, r.Top, r.Right - 1, r.Bottom}, clBtnShadow);
    }
    --inside.Right;
    const TGradient& fill = selected ? *ActiveTabColor() : *TabColor();
    // The separator is already painted, so the fill has to stop before it. With r.Right at 50 the
    // separator is column 48, inside.Right is 49 and filled.Right 48, so the last filled column is
    // 47. The test skips a tab that would have no column left after this.
    if (selected || inside.Right > inside.Left + 1) {
        TRect filled = inside;
        if (!selected) --filled.Right; // keep the separator
        fill.Draw(canvas, filled, fill.FillType() == gtVertical, filled);
    }
    DrawFilledTabText(*this, canvas, inside, text, state, orientation, buttonAreaWidth, image);
}

void TvzVS2005UIDockingStyle::DrawSlantedTab(TCanvas& canvas, const TRect& rect, const std::u16string& text,
                                             TvzTabItemState state, TvzTabItemPosition position) {
    const bool selected = IsSelected(state);
    const TRect r{rect.Left, rect.Top + 2, rect.Right, rect.Bottom - 2};
    // s is the full horizontal run of the slope, half of it on either side of L. A 20 pixel high
    // rectangle leaves r 16 high, so s is 12 and the slope climbs from L - 6 at the bottom to L +
    // 6 near the top, leaning over the neighbour on the left.
    const int L = r.Left, T = r.Top, R = r.Right, B = r.Bottom, s = 3 * r.Height() / 4;
    // An unselected first tab has a straight left side and stays within its rectangle. Once
    // selected it is slanted like the rest.
    const bool slanted = selected || position != tipFirst;
    const TGradient& fill = selected ? activeTriangleTabColor_ : triangleTabColor_;
    fill.Draw(canvas, r, false, r);
    // Without a pen the two polygons add no border of their own; the outline is drawn separately
    // below.
    canvas.Pen()->SetStyle(psClear);
    canvas.Brush()->SetStyle(bsSolid);
    if (slanted) {
        canvas.Brush()->SetColor(TabPaneColor()->StartColor());
        // Repaints the corner above the slope in the pane's colour, because the gradient has
        // filled the whole rectangle. This polygon also spills under the lower half of the slope,
        // so the next one must follow it to give that part the tab's colour.
        canvas.Polygon({{L, T}, {L + s / 2 + 4, T}, {L + s / 2, T + 2}, {L - s / 2, B}, {L, B}});
        // The area under the slope gets one flat colour. For a vertical gradient that is the end
        // colour, the one toward the foot of the tab, where the triangle is widest.
        canvas.Brush()->SetColor(fill.FillType() == gtVertical ? fill.EndColor() : fill.StartColor());
        canvas.Polygon({{L - s / 2, B}, {L + s / 2, T + 2}, {L + s / 2, B}});
    }
    SetPen(canvas, clBtnShadow);
    std::vector<TPoint> outline;
    if (slanted)
        outline = {{L - s / 2, B}, {L + s / 2, T + 2}, {L + s / 2 + 4, T}};
    else
        outline = {{L, B}, {L, T}};
    outline.insert(outline.end(), {{R - 3, T}, {R - 1, T + 2}, {R - 1, B + 1}});
    canvas.Polyline(outline);
    // Draws the foot of the selected tab in the same white as the strip from DrawTabPane, so the
    // two run together. Unselected tabs do not get this line.
    if (selected) {
        SetPen(canvas, clBtnHighlight);
        canvas.MoveTo(L - s / 2 + 1, B);
        canvas.LineTo(R - 1, B);
    }
    // The text starts to the right of the slope's upper end, so it does not run into the slanted
    // corner.
    const TRect textRect = DeflateRect({slanted ? L + s / 2 : L, T, R, B}, 1);
    DrawTabText(canvas, textRect, false, TvzImage{}, *activeTriangleTabFont_, *triangleTabFont_, true, orTop,
                state, text);
}

void TvzVS2005UIDockingStyle::DrawTabPane(TCanvas& canvas, const TRect& rect, TvzTabOrientation orientation) {
    TabPaneColor()->Draw(canvas, rect, false, rect);
    if (orientation == dtoTop) {
        // A white strip under the tabs, framed in shadow on top and at both ends.
        canvas.SaveState();
        canvas.IntersectClipRect(rect);
        SetPen(canvas, clBtnShadow);
        canvas.Brush()->SetStyle(bsSolid);
        canvas.Brush()->SetColor(clBtnHighlight);
        // The bottom border would fall on row rect.Bottom, outside the clip. What remains is a
        // shadow line at rect.Bottom - 3 and two white rows beneath it.
        canvas.Rectangle(rect.Left, rect.Bottom - 3, rect.Right, rect.Bottom + 1);
        canvas.RestoreState();
    } else {
        FillSolidRect(canvas, {rect.Left, rect.Top, rect.Right, rect.Top + 1}, clBtnHighlight);
        FillSolidRect(canvas, {rect.Left, rect.Top + 1, rect.Right, rect.Top + 2}, clBtnShadow);
    }
}

void TvzVS2005UIDockingStyle::DrawHiddenTab(TCanvas& canvas, const TRect& rect, const std::u16string& text,
                                            TvzTabItemState state, TvzTabItemPosition position,
                                            TvzHideZoneOrientation zone, bool showText,
                                            const TvzImage& image) {
    if (!IsSelected(state)) {
        TvzPlainSplitterUIStyle::DrawHiddenTab(canvas, rect, text, state, position, zone, showText, image);
        return;
    }
    // A rounded tab that runs on under the zone's outer edge, so only its inner corners show.
    TRect r = rect, shape = rect;
    // In each case r gives up 2 pixels on the side facing the interior, and shape runs 2 pixels
    // past the opposite side. In a left zone, columns 0 to 22 become r 0 to 20 and shape -2 to 20.
    // Clipping to r then hides the outer border and its rounded corners. The default case serves
    // hzoTop and hzoDefault.
    switch (zone) {
    case hzoLeft:
        r.Right -= 2;
        shape = {r.Left - 2, r.Top, r.Right, r.Bottom};
        break;
    case hzoRight:
        r.Left += 2;
        shape = {r.Left, r.Top, r.Right + 2, r.Bottom};
        break;
    case hzoBottom:
        r.Top += 2;
        shape = {r.Left, r.Top, r.Right, r.Bottom + 2};
        break;
    default:
        r.Bottom -= 2;
        shape = {r.Left, r.Top - 2, r.Right, r.Bottom};
        break;
    }
    canvas.SaveState();
    canvas.IntersectClipRect(r);
    SetPen(canvas, clBtnShadow);
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(clBtnFace);
    canvas.RoundRect(shape.Left, shape.Top, shape.Right, shape.Bottom, 2, 2);
    canvas.RestoreState();
    // The cast needs the zone and orientation enumerators to have matching values, so neither enum
    // can be reordered alone. hzoDefault is replaced by hzoTop first, in line with the default
    // case above.
    const TvzOrientation orientation = static_cast<TvzOrientation>(zone == hzoDefault ? hzoTop : zone);
    DrawTabText(canvas, DeflateRect(r, 1), false, image, *ActiveHiddenTabFont(), *HiddenTabFont(), showText,
                orientation, state, text);
}

// ---- OfficeXP ----

TvzOfficeXPColors OfficeXPSchemeColors(TvzOfficeXPScheme scheme) {
    // Without visual styles the desktop has no named colour scheme.
    if (scheme == ofsSystem) scheme = ofsDefault;
    constexpr TColor hot = 0x8ED3FF, hot2 = 0x4E91FE;
    // The results are filled in by position and must follow the field order of TvzOfficeXPColors.
    // The named schemes use fixed colours, while the default one mixes system colours at the time
    // of the call, so a later change of those needs a new call.
    switch (scheme) {
    case ofsBlue:
        return {0xFEECDD, 0xE2A981, 0x913500, 0xF1A675, hot, hot2, 0x913500};
    case ofsOlive:
        return {0xDEF7F4, 0x91C6B7, 0x6B7760, 0x8CC2B0, hot, hot2, 0x6B7760};
    case ofsSilver:
        return {0xFAF4F3, 0xB59799, 0x927476, 0xC8B2B3, hot, hot2, 0x927476};
    default:
        return {clBtnFace,
                BlendColors(clBtnFace, clWindow, 20),
                clBtnShadow,
                BlendColors(clBtnShadow, clWindow, 74),
                MixColors(clBtnFace, clHighlight, clWindow, 41, 11, 48),
                MixColors(clBtnFace, clHighlight, clWindow, 14, 44, 40),
                clActiveCaption};
    }
}

TvzOfficeXPUIStyle::TvzOfficeXPUIStyle(TComponent* owner) : TvzCustomDefaultUIStyle(owner) {
    // With metric 4 at 0, DrawTabItem leaves no strip between the tabs and the pages. UpdateColors
    // has to be called here because SetScheme and SetSchemeTint return early when given the value
    // already held, and so would never fill in the initial colours.
    BeginUpdate();
    SetHotHighlight(false);
    SetStoredMetric(4, 0);
    SetTabIndent(0);
    UpdateColors();
    EndUpdate();
}

void TvzOfficeXPUIStyle::SetScheme(TvzOfficeXPScheme scheme) {
    // Setting the same scheme again leaves colours the caller has adjusted alone. A different
    // scheme overwrites the fonts' colours and the gradients through UpdateColors.
    if (scheme == scheme_) return;
    scheme_ = scheme;
    UpdateColors();
}

void TvzOfficeXPUIStyle::SetSchemeTint(TvzOfficeXPSchemeTint tint) {
    if (tint == schemeTint_) return;
    schemeTint_ = tint;
    UpdateColors();
}

void TvzOfficeXPUIStyle::Assign(const ui::TPersistent* source) {
    BeginUpdate();
    TvzCustomDefaultUIStyle::Assign(source);
    if (const auto* other = dynamic_cast<const TvzOfficeXPUIStyle*>(source)) {
        // The fields are set directly instead of through the setters, so the colours are worked
        // out once, with both values in place. UpdateColors also renews the pane, hot, pressed and
        // hot brush colours, which belong to this class and are not part of the base's copy.
        scheme_ = other->scheme_;
        schemeTint_ = other->schemeTint_;
        UpdateColors();
    }
    EndUpdate();
}

void TvzOfficeXPUIStyle::UpdateColors() {
    const TvzOfficeXPColors c = OfficeXPSchemeColors(scheme_);
    const bool modest = schemeTint_ == ostModest;
    // This pair nests inside those of the constructor and Assign, so a call from there stays part
    // of their single update.
    BeginUpdate();
    paneColor_ = c.pane;
    hotColor_ = c.hot;
    const TColor text = modest ? clWindowText : clCaptionText;
    for (TFont* font : {CaptionFont(), TabFont(), HiddenTabFont(), ActiveHiddenTabFont()})
        font->SetColor(text);
    // The active caption takes the opposite text colour of the others: light text when modest,
    // dark text on the hot gradient otherwise.
    ActiveCaptionFont()->SetColor(modest ? clCaptionText : clWindowText);
    if (modest) {
        SetGradient(*ActiveCaptionColor(), c.caption, BlendColors(c.accent, c.pane, 75), gtHorizontal);
        // The caption must be set before the tabs below, which take its two colours in reverse
        // order, and before hotBrushColor_, which is mixed from its start colour.
        SetGradient(*CaptionColor(), clBtnFace, c.pane, gtHorizontal);
        SetGradient(*TabPaneColor(), BlendColors(clBtnFace, clWindow, 20), TabPaneColor()->EndColor(),
                    gtSolid);
        SetGradient(*ActiveTabColor(), PaleColor(clWindow), ActiveTabColor()->EndColor(), gtSolid);
        for (TGradient* tabs : {TabColor(), HiddenTabColor(), ActiveHiddenTabColor()})
            SetGradient(*tabs, CaptionColor()->EndColor(), CaptionColor()->StartColor(), gtVertical);
    } else {
        for (TGradient* hot : {ActiveCaptionColor(), ActiveTabColor()})
            SetGradient(*hot, c.hot, c.hot2, gtVertical);
        // Set only for this tint, since DrawCaptionButton leaves for the flat drawing before it
        // reaches pressedColor_ when the tint is modest.
        SetGradient(pressedColor_, c.hot, c.hot2, gtVertical);
        SetGradient(*CaptionColor(), c.shadow2, c.shadow, gtVertical);
        SetGradient(*TabPaneColor(), BlendColors(c.accent, c.pane, 75), c.pane, gtVertical);
        for (TGradient* tabs : {TabColor(), HiddenTabColor(), ActiveHiddenTabColor()})
            SetGradient(*tabs, c.shadow, c.shadow2, gtVertical);
    }
    // Kept as a field, unlike the Flat look's HotColor(), so a caption colour changed by hand
    // affects it only at the next UpdateColors.
    hotBrushColor_ = NearestColor(MixColors(CaptionColor()->StartColor(), clHighlight, clWindow, -2, 30, 72));
    EndUpdate();
}

void TvzOfficeXPUIStyle::DrawCaption(TCanvas& canvas, const TRect& rect, const std::u16string& text,
                                     TvzDockCaptionState state, int maxTextWidth, bool,
                                     const TvzImage& image) {
    const TGradient& fill = state == dcsFocused ? *ActiveCaptionColor() : *CaptionColor();
    fill.Draw(canvas, rect, false, rect);
    DrawCaptionText(canvas, DeflateRect(rect, 1), image, maxTextWidth, state, text);
}

void TvzOfficeXPUIStyle::DrawCaptionButton(TCanvas& canvas, const TRect& rect, TvzDockButtonState state,
                                           TvzDockCaptionState captionState, TvzDockButtonKind kind) {
    if (schemeTint_ == ostModest) {
        DrawFlatCaptionButton(*this, canvas, rect, state, captionState, kind, hotBrushColor_);
        return;
    }
    const bool focused = captionState == dcsFocused;
    // A pressed button is filled on any caption, a hot one only on a caption without the focus. A
    // focused caption already shows the active gradient, so there the frame alone marks the hot
    // button.
    if (state == dbsPressed)
        pressedColor_.Draw(canvas, rect, false, rect);
    else if (state == dbsHot && !focused)
        ActiveCaptionColor()->Draw(canvas, rect, false, rect);
    if (state == dbsHot || state == dbsPressed) {
        SetPen(canvas, focused ? ActiveCaptionFont()->Color() : CaptionFont()->Color());
        // The clear brush leaves the gradient just drawn visible inside the frame.
        canvas.Brush()->SetStyle(bsClear);
        canvas.Rectangle(rect);
    }
    DrawCaptionButtonGlyph(canvas, DeflateRect(rect, 1), kind, captionState, state);
}

void TvzOfficeXPUIStyle::DrawSplitter(TCanvas& canvas, const TRect& rect, TvzSplitterOrientation) {
    // Uses the scheme's pane colour, as DrawHideZone does, so splitters and hide zones follow the
    // scheme and not SplitterColor().
    FillSolidRect(canvas, rect, paneColor_);
}

void TvzOfficeXPUIStyle::DrawTabButton(TCanvas& canvas, const TRect& rect, TvzDockButtonState state,
                                       TvzTabButtonKind kind) {
    DrawEdgedTabButton(*this, canvas, rect, state, kind, kOfficeXPTabButtons, TabPaneColor()->StartColor(),
                       GetMetric(6));
}

void TvzOfficeXPUIStyle::DrawTabItem(TCanvas& canvas, const TRect& rect, const std::u16string& text,
                                     TvzTabItemState state, TvzTabItemPosition position,
                                     TvzOrientation orientation, int buttonAreaWidth, const TvzImage& image) {
    const int m4 = GetMetric(4), m5 = GetMetric(5);
    const bool selected = IsSelected(state), bottom = orientation == orBottom;
    // The other tabs leave their left side to the right line of the tab before them, so neighbours
    // share one line instead of showing two.
    const bool leading = selected || position == tipFirst; // draws its own left side
    TRect r = rect;
    if (bottom) {
        r.Top += m4;
        r.Bottom -= m5;
    } else {
        r.Bottom -= m4;
        r.Top += m5;
    }
    const TGradient& fill = selected ? *ActiveTabColor() : *TabColor();
    // One row on the page side is left to the pane's background. A leading tab also leaves its
    // first column free for the left line.
    TRect inside = r;
    if (bottom)
        ++inside.Top;
    else
        --inside.Bottom;
    if (leading) ++inside.Left;
    fill.Draw(canvas, inside, bottom && fill.FillType() == gtVertical, inside);
    DrawFilledTabText(*this, canvas, inside, text, state, orientation, buttonAreaWidth, image);

    const TColor shadow = ShadowColor(fill.StartColor());
    const int far = bottom ? sdBottom : sdTop;
    // Comes after fill and text because the outer and right lines lie on filled pixels. The side
    // toward the pages is left out, so the tab stays open there.
    DrawChamferedFrame(canvas, r, far | sdRight | (leading ? sdLeft : 0), 1, shadow);
    // Without a left side there is no chamfer at that corner, so a single pixel one row in from
    // the outer edge stands in for it. For a bottom tab with r.Bottom at 20 that is row 18.
    if (!leading) canvas.SetPixel(r.Left, bottom ? r.Bottom - 2 : r.Top + 1, shadow);
}

void TvzOfficeXPUIStyle::DrawTabPane(TCanvas& canvas, const TRect& rect, TvzTabOrientation orientation) {
    DrawTabPaneBackground(canvas, rect, orientation == dtoTop ? orTop : orBottom);
}

void TvzOfficeXPUIStyle::DrawTabTarget(TCanvas& canvas, const TRect& rect) {
    DrawTabTargetShape(canvas, rect, clWindowText, hotColor_);
}

void TvzOfficeXPUIStyle::DrawHideZone(TCanvas& canvas, const TRect& rect, TvzHideZoneOrientation,
                                      const TRect& clip) {
    // Only the part inside the clip is filled, and nothing is drawn when the two do not overlap.
    const TRect r = IntersectRect(rect, clip);
    if (!r.IsEmpty()) FillSolidRect(canvas, r, paneColor_);
}

void TvzOfficeXPUIStyle::DrawHiddenTab(TCanvas& canvas, const TRect& rect, const std::u16string& text,
                                       TvzTabItemState state, TvzTabItemPosition position,
                                       TvzHideZoneOrientation zone, bool showText, const TvzImage& image) {
    const int m5 = GetMetric(5);
    const bool selected = IsSelected(state), leading = selected || position == tipFirst;
    TRect r = rect;
    TvzOrientation orientation = orTop;
    int sides = 0, leadingSide = 0;
    // Each case shrinks the tab by metric 5 on the side facing the interior and leaves the side
    // along the zone's outer edge out of the frame. Tabs in left and right zones follow each other
    // downward, so their leading side is the top; elsewhere it is the left.
    switch (zone) {
    case hzoLeft:
        r.Right -= m5;
        orientation = orLeft;
        sides = sdRight | sdBottom;
        leadingSide = sdTop;
        break;
    case hzoRight:
        r.Left += m5;
        orientation = orRight;
        sides = sdLeft | sdBottom;
        leadingSide = sdTop;
        break;
    case hzoBottom:
        r.Top += m5;
        orientation = orTop;
        sides = sdTop | sdRight;
        leadingSide = sdLeft;
        break;
    default:
        r.Bottom -= m5;
        orientation = orBottom;
        sides = sdRight | sdBottom;
        leadingSide = sdLeft;
        break;
    }
    const TGradient& fill = selected ? *ActiveHiddenTabColor() : *HiddenTabColor();
    fill.Draw(canvas, r, false, r);
    DrawTabText(canvas, r, false, image, *ActiveHiddenTabFont(), *HiddenTabFont(), showText, orientation,
                state, text);
    // The frame colour comes from the ordinary tabs. UpdateColors gives them the same gradient as
    // the hidden ones, so the frame matches unless one of them is changed separately.
    const TColor shadow = ShadowColor(TabColor()->StartColor());
    DrawChamferedFrame(canvas, r, sides | (leading ? leadingSide : 0), 1, shadow);
    if (!leading) {
        // The same corner pixel as in DrawTabItem, moved to the corner between the leading side
        // and the interior side. In a left zone with r from (0, 0) to (20, 60) it is (18, 0); in a
        // bottom zone it would be (0, 1).
        const bool top = leadingSide == sdTop;
        const int x = top ? (zone == hzoLeft ? r.Right - 2 : r.Left + 1) : r.Left;
        const int y = top ? r.Top : (zone == hzoBottom ? r.Top + 1 : r.Bottom - 2);
        canvas.SetPixel(x, y, shadow);
    }
}

} // namespace docking::uistyle
