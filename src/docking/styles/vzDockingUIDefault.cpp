/*
 * Paints docked panels in a classic bevelled look: captions, buttons, splitters, tab strips, tabs
 * and hidden tabs. The colours come from a set of gradients, the glyphs from an optional image
 * list or from shapes computed out of the button rectangle. Setters, gradient edits and image list
 * changes end in Changed, which tells the listeners of the style. The paint methods share the
 * canvas and leave pens, brushes and fonts altered, so a method sets what it needs before drawing.
 * Tab strip, tabs and strip background are separate calls that fit together through metric 4, and
 * a tab's text must be drawn before its close button, which takes its height from that text.
 */
#include "docking/styles/vzDockingUIDefault.h"

#include "platform/ui/canvas/ImageList.h"

#include <algorithm>

namespace docking::uistyle {

using namespace ui;

// ---- TvzCaptionButtonImages ----

void TvzCaptionButtonImages::SetIndex(TvzDockButtonKind kind, int index) {
    // The checked access throws for a kind outside the table, so the unchecked write below is
    // reached with a valid kind.
    if (indexes_.at(kind) == index) return;
    indexes_[kind] = index;
    Changed();
}

void TvzCaptionButtonImages::Reset() {
    // A value of -1 means no image for that kind; DrawCaptionButtonGlyph then draws its own shape.
    indexes_.fill(-1);
    Changed();
}

void TvzCaptionButtonImages::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TvzCaptionButtonImages*>(source);
    // A null source or one of another type fails the cast and is left to the base class.
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    indexes_ = other->indexes_;
    Changed();
}

void TvzCaptionButtonImages::Changed() {
    // The indexes have no effect on painting while the style has no image list, so a change is
    // announced only when there is one.
    if (style_->Images()) style_->Changed();
}

// ---- TvzCustomDefaultUIStyle ----

namespace {

// The starting values in order of metric index. Metric 4, the one the tab painting below reads,
// starts at 3.
constexpr std::array<int, TvzDockingUIStyle::kMetricCount> kDefaultMetrics = {4, 1, 2, 2, 3, 1,
                                                                              1, 1, 1, 1, 14};

// Button-state edges: hot buttons stand out, pressed ones sink in.
int ButtonOuterEdge(TvzDockButtonState state) {
    return state == dbsHot ? ekRaised : state == dbsPressed ? ekSunken : ekNone;
}

} // namespace

TvzCustomDefaultUIStyle::TvzCustomDefaultUIStyle(TComponent* owner)
    : TvzDockingUIStyle(owner), imagesLink_(std::make_unique<TChangeLink>()),
      captionButtons_(std::make_unique<TvzCaptionButtonImages>(this)) {
    // Writes the values straight into the table, without the range check and the announcement of
    // SetMetrics.
    for (int i = 0; i < kMetricCount; ++i)
        SetStoredMetric(i, kDefaultMetrics[i]);
    TabColor()->SetStartColor(clBtnHighlight);
    TabPaneColor()->SetStartColor(clBtnHighlight);
    HideZoneColor()->SetStartColor(clWindow);
    ActiveHiddenTabColor()->SetStartColor(clBtnFace);
    HiddenTabColor()->SetStartColor(clBtnFace);
    // The hooks go in after the start colours above, so setting those up announces nothing. From
    // here on an edit to a gradient repaints through Changed.
    for (TGradient& gradient : gradients_)
        gradient.OnChange = [this](TGradient*) { Changed(); };
    imagesLink_->OnChange = [this](TObject*) { Changed(); };
}

TvzCustomDefaultUIStyle::~TvzCustomDefaultUIStyle() {
    // The list is not owned here and may outlive the style, so the link has to be taken off it
    // before the link is destroyed.
    if (images_) images_->UnRegisterChanges(imagesLink_.get());
}

void TvzCustomDefaultUIStyle::SetSplitterColor(TColor color) {
    if (color == splitterColor_) return;
    splitterColor_ = color;
    Changed();
}

void TvzCustomDefaultUIStyle::SetImages(TCustomImageList* images) {
    if (images == images_) return;
    // The one link object serves whichever list is current, so it leaves the old list before it
    // joins the new one. Null is accepted for either and turns the image glyphs off.
    if (images_) images_->UnRegisterChanges(imagesLink_.get());
    images_ = images;
    if (images_) images_->RegisterChanges(imagesLink_.get());
    Changed();
}

void TvzCustomDefaultUIStyle::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TvzCustomDefaultUIStyle*>(source);
    if (!other) {
        TvzDockingUIStyle::Assign(source);
        return;
    }
    // The setters below would each announce a change. With an update open Changed stays quiet, so
    // listeners do not repaint from a half-copied style.
    BeginUpdate();
    SetMetrics(other->Metrics());
    ActiveCaptionFont()->Assign(other->ActiveCaptionFont());
    CaptionFont()->Assign(other->CaptionFont());
    ActiveTabFont()->Assign(other->ActiveTabFont());
    TabFont()->Assign(other->TabFont());
    SetPrefixMode(other->PrefixMode());
    for (GradientSlot slot : {gActiveTab, gTab, gTabPane, gActiveCaption, gCaption})
        gradients_[slot].Assign(&other->gradients_[slot]);
    captionButtons_->Assign(other->captionButtons_.get());
    SetSplitterColor(other->splitterColor_);
    // Both styles then point to the same list, each with its own link registered on it.
    SetImages(other->images_);
    EndUpdate();
}

void TvzCustomDefaultUIStyle::DrawCaption(TCanvas& canvas, const TRect& rect, const std::u16string& text,
                                          TvzDockCaptionState state, int maxTextWidth, bool /*fitText*/,
                                          const TvzImage& image) {
    // Only the focused state gets the active colours; hot, selected and disabled captions look
    // like normal ones.
    const TGradient& fill = state == dcsFocused ? *ActiveCaptionColor() : *CaptionColor();
    fill.Draw(canvas, rect, false, rect);
    // Two one-pixel edges are nested, a sunken one on the rectangle and a raised one a pixel
    // further in. The text gets what is left, so a caption 20 pixels high leaves 16 for image and
    // text.
    DrawEdge3D(&canvas, rect, ekSunken, 1, clBtnFace, sdAll, ekNone);
    TRect r = DeflateRect(rect, 1);
    DrawEdge3D(&canvas, r, ekNone, 1, clBtnFace, sdAll, ekRaised);
    r = DeflateRect(r, 1);
    DrawCaptionText(canvas, r, image, maxTextWidth, state, text);
}

void TvzCustomDefaultUIStyle::DrawCaptionButton(TCanvas& canvas, const TRect& rect, TvzDockButtonState state,
                                                TvzDockCaptionState captionState, TvzDockButtonKind kind) {
    const TGradient& caption = captionState == dcsFocused ? *ActiveCaptionColor() : *CaptionColor();
    // The edge shades derive from the start colour of the caption's gradient, so that they match
    // the caption the button stands on.
    DrawEdge3D(&canvas, rect, ekNone, 1, caption.StartColor(), sdAll, ButtonOuterEdge(state));
    DrawCaptionButtonGlyph(canvas, DeflateRect(rect, 1), kind, captionState, state);
}

void TvzCustomDefaultUIStyle::DrawCaptionButtonGlyph(TCanvas& canvas, const TRect& rect,
                                                     TvzDockButtonKind kind, TvzDockCaptionState captionState,
                                                     TvzDockButtonState state) {
    const int imageIndex = captionButtons_->Index(kind);
    // An index that is unset or past the end of the list falls through to the drawn shapes. The
    // image is centred without scaling: one 16 pixels wide in a 12-pixel rectangle starts at -2
    // and overhangs by 2 on both sides.
    if (images_ && imageIndex >= 0 && imageIndex < images_->Count()) {
        images_->Draw(canvas, rect.Left + (rect.Width() - images_->Width()) / 2,
                      rect.Top + (rect.Height() - images_->Height()) / 2, imageIndex, state != dbsDisabled);
        return;
    }
    // Drawn glyphs follow the font colour of the caption they stand on; the disabled colour
    // overrides it in either caption state.
    TColor color = captionState == dcsFocused ? ActiveCaptionFont()->Color() : CaptionFont()->Color();
    if (state == dbsDisabled) color = clBtnShadow;
    canvas.Pen()->SetColor(color);
    canvas.Pen()->SetStyle(psSolid);
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(color);
    if (kind == dbkHelp) {
        canvas.Font()->SetName("Arial");
        canvas.Font()->SetStyle(TFontStyles{fsBold});
        canvas.Font()->SetHeight(-rect.Height());
        canvas.Font()->SetColor(color);
        // The clear brush lets the caption show behind the question mark. The clip keeps a wide
        // character inside the button and is undone by RestoreState, so later drawing is not cut
        // off.
        canvas.Brush()->SetStyle(bsClear);
        canvas.SaveState();
        canvas.IntersectClipRect(rect);
        TRect r = rect;
        canvas.DrawText(u"?", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        canvas.RestoreState();
        return;
    }
    // Leaves a sixth free on each side. A 14-pixel button passes in 12 pixels after its edge,
    // which gives an inset of 2 and a glyph 8 pixels wide.
    const TRect r = InflateRect(rect, -rect.Width() / 6, -rect.Height() / 6);
    const int L = r.Left, T = r.Top, R = r.Right, B = r.Bottom, w = r.Width(), h = r.Height();
    // Line weight grows with the glyph: 8 pixels wide gives 1, 10 gives 2. The lower limit keeps
    // glyphs under 5 pixels visible.
    const int thick = std::max(1, w / 5);
    canvas.Pen()->SetWidth(1);
    // A window outline with a title edge `thick` pixels deep.
    const auto window = [&](int left, int top, int right, int bottom) {
        canvas.Brush()->SetStyle(bsClear);
        canvas.Rectangle(left, top, right, bottom);
        // The min keeps the title edge from running below a window that is shorter than `thick`.
        FillSolidRect(canvas, {left, top, right, std::min(bottom, top + thick)}, color);
    };
    switch (kind) {
    case dbkHide:
        canvas.Pen()->SetWidth(thick);
        // Each stroke of the cross is a sliver one pixel wide, thickened by the pen. Right and
        // bottom lie outside the rectangle, hence the -1 on the corners.
        canvas.Polygon({{L, T}, {R - 2, B - 1}, {R - 1, B - 1}, {L + 1, T}});
        canvas.Polygon({{L, B - 1}, {R - 2, T}, {R - 1, T}, {L + 1, B - 1}});
        break;
    case dbkUndock:
        // The window sits in the upper right, a quarter in from the left and bottom. The lines
        // after it trace the visible left and bottom sides of a second one behind, and the last
        // stroke joins their lower left corners.
        window(L + w / 4, T, R, B - h / 4);
        canvas.MoveTo(L, T + h / 4);
        canvas.LineTo(L, B);
        canvas.LineTo(R - w / 4, B);
        canvas.MoveTo(L, B - 1);
        canvas.LineTo(L + w / 4, B - h / 4 - 1);
        break;
    case dbkAutoHide: {
        const int middle = L + w / 2;
        // An upright pin: head, crossbar and needle. The +1 makes the head symmetrical about the
        // needle, since the right edge is exclusive: with L = 0 and w = 8 it covers columns 2 to 6
        // around the needle at column 4.
        window(middle - w / 4, T, middle + w / 4 + 1, T + h / 2);
        FillSolidRect(canvas, {L, T + h / 2, R, T + h / 2 + 1}, color);
        FillSolidRect(canvas, {middle, T + h / 2, middle + 1, B}, color);
        break;
    }
    case dbkUndoAutoHide: {
        const int middle = T + h / 2;
        // The same pin lying on its side, with the head to the right and the needle pointing left.
        window(L + w / 2, middle - h / 4, R, middle + h / 4 + 1);
        FillSolidRect(canvas, {L + w / 2, T, L + w / 2 + 1, B}, color);
        FillSolidRect(canvas, {L, middle, L + w / 2, middle + 1}, color);
        break;
    }
    case dbkMaximize:
        window(L, T, R, B);
        break;
    case dbkRestore:
        // Two outlines offset by a third. The window helper uses a clear brush, so neither hides
        // the lines of the other.
        window(L + w / 3, T, R, B - h / 3);
        window(L, T + h / 3, R - w / 3, B);
        break;
    case dbkMenu:
        // A filled triangle pointing down, which relies on the solid brush set before the switch.
        // With a 10 by 10 glyph at the origin its corners are (2,5), (5,8) and (8,5).
        canvas.Polygon({{L + w / 5, T + h / 2}, {L + w / 2, B - h / 5}, {R - w / 5, T + h / 2}});
        break;
    case dbkCustom:
        canvas.Pen()->SetStyle(psDot);
        canvas.Brush()->SetStyle(bsClear);
        canvas.Rectangle(r);
        break;
    default:
        break;
    }
    // The cross widens the pen and the custom outline dots it; both are put back because the
    // canvas is shared with whatever is painted next.
    canvas.Pen()->SetWidth(1);
    canvas.Pen()->SetStyle(psSolid);
}

void TvzCustomDefaultUIStyle::DrawControl(TCanvas& canvas, const TRect& rect, TvzDockControlDrawKind) {
    // Fills with whatever brush the canvas holds on entry, so the caller chooses the colour.
    canvas.FillRect(rect);
}

void TvzCustomDefaultUIStyle::DrawSplitter(TCanvas& canvas, const TRect& rect,
                                           TvzSplitterOrientation orientation) {
    FillSolidRect(canvas, rect, splitterColor_);
    const bool vertical = orientation == spoVertical;
    // The edge pair lies at the two ends of the measured extent, so an empty extent gets no edges.
    if ((vertical ? rect.Height() : rect.Width()) > 0)
        DrawEdge3D(&canvas, rect, ekSunken, 1, splitterColor_, vertical ? sdTop | sdBottom : sdLeft | sdRight,
                   ekNone);
}

void TvzCustomDefaultUIStyle::DrawTabButton(TCanvas& canvas, const TRect& rect, TvzDockButtonState state,
                                            TvzTabButtonKind kind) {
    TRect r = rect;
    // The close button keeps the left and right of the rectangle passed in and is not filled, so
    // the tab behind it stays visible. The other kinds stand on the strip and clear their
    // background with its colour first.
    if (kind == tbkClose) {
        // The close button sits on the line of the tab text.
        r.Top = LastTabTextRect().Top;
        r.Bottom = LastTabTextRect().Bottom;
    } else {
        FillSolidRect(canvas, r, TabPaneColor()->StartColor());
    }
    DrawEdge3D(&canvas, r, ekNone, 1, TabPaneColor()->StartColor(), sdAll, ButtonOuterEdge(state));
    DrawTabButtonGlyph(canvas, DeflateRect(r, 1), kind, state);
}

// Three quarters of the shorter side, rounded up, then raised to an even number, and at least 12.
// A side of 20 gives 63 / 4 = 15, then 16; a side of 14 gives 11, then 12. For a small button the
// box can be larger than the button itself.
int TvzCustomDefaultUIStyle::CloseBoxSide(const TRect& button) {
    int side = (3 * std::min(button.Width(), button.Height()) + 3) / 4;
    side += side % 2;
    return std::max(side, 12);
}

void TvzCustomDefaultUIStyle::DrawTabButtonGlyph(TCanvas& canvas, const TRect& rect, TvzTabButtonKind kind,
                                                 TvzDockButtonState state) {
    const int w = rect.Width(), h = rect.Height();
    if (kind == tbkClose) {
        const int b = CloseBoxSide(rect);
        TRect box = Bounds(rect.Left + (w - b) / 2, rect.Top + (h - b) / 2, b, b);
        // Moving the top alone takes one row off, so a box of side 12 becomes 12 wide and 11 high.
        // If it still reaches below the button it is shifted up whole: in a button 10 high, rows 0
        // to 11 become -1 to 10, bottom exclusive.
        ++box.Top;
        if (box.Bottom > rect.Bottom) box = OffsetRect(box, 0, rect.Bottom - box.Bottom);
        const int pen = std::max(1, b / 10);
        FillSolidRect(canvas, box, clGray);
        // Filling a smaller rectangle over the grey one leaves a frame `pen` pixels thick, 1 for a
        // side of 12 and 2 for a side of 20.
        FillSolidRect(canvas, DeflateRect(box, pen), TabPaneColor()->StartColor());
        const TRect cross = DeflateRect(box, pen + 2);
        canvas.Pen()->SetColor(clBtnText);
        canvas.Pen()->SetWidth(2);
        canvas.MoveTo(cross.Left, cross.Top);
        canvas.LineTo(cross.Right, cross.Bottom);
        // LineTo leaves out its end point, so the rising stroke starts at Bottom - 1 and aims at
        // Top - 1 to mirror the falling one.
        canvas.MoveTo(cross.Left, cross.Bottom - 1);
        canvas.LineTo(cross.Right, cross.Top - 1);
        canvas.Pen()->SetWidth(1);
        return;
    }
    const TColor color = state == dbsNormal ? clBlack : state == dbsDisabled ? clBtnShadow : clHotLight;
    const int margin = h / 20 + 3;
    int t = h - 2 * margin;
    // An odd height gives the arrows a middle row for their tip. A button 20 high has margin 4, so
    // 12 becomes 11 with the tip at row 5 and `half` at 6. At a height of 6 or less nothing
    // remains and no glyph is drawn.
    if (t % 2 == 0) --t;
    if (t <= 0) return;
    const int half = (t + 1) / 2;
    const int cx = rect.Left + w / 2, top = rect.Top + margin;
    canvas.Pen()->SetColor(color);
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(color);
    switch (kind) {
    case tbkLeft:
        canvas.Polygon({{cx + half / 2, top}, {cx + half / 2, top + t - 1}, {cx - half / 2, top + t / 2}});
        break;
    case tbkRight:
        canvas.Polygon({{cx - half / 2, top}, {cx - half / 2, top + t - 1}, {cx + half / 2, top + t / 2}});
        break;
    default: {
        // A down-pointing triangle, under a bar for the extended popup; the group is centred.
        const bool bar = kind == tbkPopupEx;
        const int barHeight = bar ? std::max(2, t / 3) : 0, gap = bar ? std::max(1, t / 3) : 0;
        // For a button 20 high, bar 3, gap 3 and triangle 6 make 12 rows, starting at row 4;
        // without the bar the triangle starts at row 7. The triangle's right corner is cx + half -
        // 1 because polygon corners are inclusive, which lines it up with the exclusive right edge
        // of the bar.
        const int groupTop = rect.Top + (h - barHeight - gap - half) / 2;
        if (bar) FillSolidRect(canvas, {cx - half, groupTop, cx + half, groupTop + barHeight}, color);
        const int apexTop = groupTop + barHeight + gap;
        canvas.Polygon({{cx - half, apexTop}, {cx + half - 1, apexTop}, {cx, apexTop + half - 1}});
        break;
    }
    }
}

void TvzCustomDefaultUIStyle::DrawTabPane(TCanvas& canvas, const TRect& rect, TvzTabOrientation orientation) {
    // DrawTabItem must use the same metric, since it decides where the tabs end against this
    // strip. It is read through GetMetric so that a derived look can answer its own value.
    const int m4 = GetMetric(4);
    const bool top = orientation == dtoTop;
    TRect strip = rect, rest = rect;
    // Cuts the pane in two with a shared border. With metric 4 at 3, a top pane 24 pixels high
    // gets rows 0 to 20 for the background and 21 to 23 for the strip next to the pages.
    if (top)
        strip.Top = rest.Bottom = rect.Bottom - m4;
    else
        strip.Bottom = rest.Top = rect.Top + m4;
    const TGradient& active = *ActiveTabColor();
    // The strip continues the selected tab, so it takes the colour the tab has where they meet.
    // With a vertical gradient that is the end colour on both sides, as DrawTabItem reverses the
    // gradient for bottom tabs.
    FillSolidRect(canvas, strip, active.FillType() == gtVertical ? active.EndColor() : active.StartColor());
    if (top)
        DrawEdge3D(&canvas, strip, ekNone, 1, clBtnFace, sdTop, ekRaised);
    else
        DrawEdge3D(&canvas, strip, ekRaised, 1, clBtnFace, sdBottom, ekNone);

    const TColor base = TabPaneColor()->StartColor();
    DrawEdge3D(&canvas, rest, ekSunken, 1, base, top ? sdLeft | sdTop | sdRight : sdLeft | sdRight | sdBottom,
               ekNone);
    // The edge above covers three sides and leaves the one towards the strip open. Deflating takes
    // a pixel there too, and the adjustment gives it back so that no gap shows between background
    // and strip.
    rest = DeflateRect(rest, 1);
    if (top)
        ++rest.Bottom;
    else
        --rest.Top;
    DrawTabPaneBackground(canvas, rest, top ? orTop : orBottom);
}

void TvzCustomDefaultUIStyle::DrawTabPaneBackground(TCanvas& canvas, const TRect& rect,
                                                    TvzOrientation orientation) {
    const TGradient& pane = *TabPaneColor();
    // Mirrors the gradient for strips at the bottom and on the right, so that it runs from the
    // outer edge towards the pages as it does at the top and on the left.
    const bool reverse = (orientation == orBottom && pane.FillType() == gtVertical) ||
                         (orientation == orRight && pane.FillType() == gtHorizontal);
    pane.Draw(canvas, rect, reverse, rect);
}

void TvzCustomDefaultUIStyle::DrawTabItem(TCanvas& canvas, const TRect& rect, const std::u16string& text,
                                          TvzTabItemState state, TvzTabItemPosition,
                                          TvzOrientation orientation, int buttonAreaWidth,
                                          const TvzImage& image) {
    const int m4 = GetMetric(4);
    const bool selected = state == tisSelected || state == tisFocused;
    const bool bottom = orientation == orBottom;
    TRect r = rect;
    const TGradient& fill = selected ? *ActiveTabColor() : *TabColor();
    // The selected tab reaches 2 pixels over its left neighbour and one row further out at top and
    // bottom than the others. With metric 4 at 3 and a tab 24 high it covers rows 2 to 21, an
    // unselected one rows 3 to 20; the extra row towards the pages joins it to the strip.
    if (selected) {
        r.Left -= 2;
        const TColor base = fill.StartColor();
        if (!bottom) {
            r.Bottom -= m4 - 1;
            r.Top += 2;
            DrawEdge3D(&canvas, r, ekNone, 1, base, sdLeft | sdTop, ekRaised);
            DrawEdge3D(&canvas, r, ekRaised, 1, base, sdRight, ekNone);
            ++r.Top;
        } else {
            r.Top += m4 - 1;
            r.Bottom -= 2;
            DrawEdge3D(&canvas, r, ekRaised, 1, base, sdRight | sdBottom | sdLeft, ekNone);
            --r.Bottom;
        }
        // The edges are already drawn, so the rectangle now shrinks past them to keep the fill
        // from painting over them.
        ++r.Left;
    } else {
        r = {rect.Left - 1, rect.Top + m4, rect.Right, rect.Bottom - m4};
        FillSolidRect(canvas, {r.Right - 1, r.Top, r.Right, r.Bottom}, ShadowColor(fill.StartColor()));
    }
    // Leaves the last column to the raised edge of a selected tab or to the dividing line of an
    // unselected one.
    --r.Right;
    fill.Draw(canvas, r, bottom && fill.FillType() == gtVertical, r);
    TRect textRect = TabTextRect(r, buttonAreaWidth);
    DrawTabText(canvas, textRect, true, image, *ActiveTabFont(), *TabFont(), true, orientation, state, text);
}

void TvzCustomDefaultUIStyle::DrawTabTarget(TCanvas& canvas, const TRect& rect) {
    DrawTabTargetShape(canvas, rect, clBtnShadow, clBtnHighlight);
}

// Draws two triangles based on the top and bottom edges, pointing at each other and joined by a
// line. Each is as tall as the rectangle is wide, so the height should exceed twice the width: at
// 9 by 40 the tips are at rows 9 and 30.
void TvzCustomDefaultUIStyle::DrawTabTargetShape(TCanvas& canvas, const TRect& rect, TColor pen,
                                                 TColor brush) {
    // Corner points on the last pixels inside, so the outline stays in the rectangle.
    const int w = rect.Width(), middle = rect.Left + w / 2, right = rect.Right - 1, bottom = rect.Bottom - 1;
    canvas.Pen()->SetColor(pen);
    canvas.Pen()->SetStyle(psSolid);
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(brush);
    canvas.Polygon({{rect.Left, rect.Top}, {right, rect.Top}, {middle, rect.Top + w}});
    canvas.Polygon({{rect.Left, bottom}, {right, bottom}, {middle, bottom - w}});
    canvas.MoveTo(middle, rect.Top + w);
    canvas.LineTo(middle, bottom - w);
}

void TvzCustomDefaultUIStyle::DrawHideZone(TCanvas& canvas, const TRect& rect, TvzHideZoneOrientation,
                                           const TRect& clip) {
    // The gradient is laid out over the whole zone while `clip` limits what is painted, so a
    // partial repaint matches the rest.
    HideZoneColor()->Draw(canvas, rect, false, clip);
}

void TvzCustomDefaultUIStyle::DrawHiddenTab(TCanvas& canvas, const TRect& rect, const std::u16string& text,
                                            TvzTabItemState state, TvzTabItemPosition,
                                            TvzHideZoneOrientation zone, bool showText,
                                            const TvzImage& image) {
    const bool selected = state == tisSelected || state == tisFocused;
    const bool across = zone == hzoTop || zone == hzoBottom; // tabs run along a horizontal zone
    const TGradient& fill = selected ? *ActiveHiddenTabColor() : *HiddenTabColor();
    const TColor base = fill.StartColor();
    TRect r = rect;
    // The gap on the side facing the docked panels.
    switch (zone) {
    case hzoLeft:
        r.Right -= 2;
        break;
    case hzoTop:
        r.Bottom -= 2;
        break;
    case hzoRight:
        r.Left += 2;
        break;
    default:
        r.Top += 2;
        break;
    }
    // A selected tab gets edges on three sides and stays open towards the outer border of its
    // zone. The side facing the panels is taken off the fill here, the two remaining ones by the
    // InflateRect below.
    if (selected) {
        switch (zone) {
        case hzoLeft:
            DrawEdge3D(&canvas, r, ekRaised, 1, base, sdTop | sdRight | sdBottom, ekNone);
            --r.Right;
            break;
        case hzoTop:
            DrawEdge3D(&canvas, r, ekRaised, 1, base, sdRight | sdBottom | sdLeft, ekNone);
            --r.Bottom;
            break;
        case hzoRight:
            DrawEdge3D(&canvas, r, ekFlat, 1, base, sdLeft | sdTop | sdBottom, ekNone);
            ++r.Left;
            break;
        default:
            DrawEdge3D(&canvas, r, ekNone, 1, base, sdLeft | sdTop, ekRaised);
            DrawEdge3D(&canvas, r, ekRaised, 1, base, sdRight, ekNone);
            ++r.Top;
            break;
        }
        r = across ? InflateRect(r, -1, 0) : InflateRect(r, 0, -1);
    } else {
        // An unselected tab starts one pixel early and keeps its last column, or its last row in a
        // vertical zone, for a dividing line that the fill leaves out.
        if (across) {
            --r.Left;
            FillSolidRect(canvas, {r.Right - 1, r.Top, r.Right, r.Bottom}, ShadowColor(base));
            --r.Right;
        } else {
            --r.Top;
            FillSolidRect(canvas, {r.Left, r.Bottom - 1, r.Right, r.Bottom}, ShadowColor(base));
            --r.Bottom;
        }
    }
    // Right and bottom zones mirror the gradient, so that it runs from the outer border inwards as
    // in left and top zones.
    const bool reverse = (zone == hzoRight && fill.FillType() == gtHorizontal) ||
                         (zone == hzoBottom && fill.FillType() == gtVertical);
    fill.Draw(canvas, r, reverse, r);
    // The cast relies on both enums listing left, top, right and bottom in the same order. The
    // default zone has no counterpart there and takes the top orientation.
    const TvzOrientation orientation = static_cast<TvzOrientation>(zone == hzoDefault ? hzoTop : zone);
    DrawTabText(canvas, r, false, image, *ActiveHiddenTabFont(), *HiddenTabFont(), showText, orientation,
                state, text);
}

} // namespace docking::uistyle
