/*
 * Paints the header and makes the small pictures it needs. PaintHeader fills a buffer with the
 * background, then goes through the visible columns by position and calls PaintHeaderSection for
 * those that meet the target, and finally copies the target to the canvas. A section is built from
 * its background, the layout by LayoutCaption, the image, the caption, the sort glyph and the drop
 * mark, and handlers may take over parts of this. THeaderPaintInfo carries the places between
 * these steps. Painting also stores in the column where its image lies, which the click handling
 * reads.
 */
#include "lazytree/control/BaseLazyTree.h"

#include "lazytree/exchange/LazyTreeUtils.h"
#include "platform/ui/canvas/Edges.h"
#include "platform/ui/canvas/ImageList.h"
#include "platform/ui/messages/Messages.h"
#include "platform/ui/widgets/Themes.h"

#include <algorithm>

namespace lazytree {

namespace {

// These values are indexes into the list that UtilityImages builds, so their order must be the
// order in which the pictures are added there.
enum TUtilityImage {
    uiDropMarkLeft,
    uiDropMarkRight,
    uiSortDescending,
    uiSortAscending,
    uiThemedSortDescending,
    uiThemedSortAscending,
    uiHotLeft,
    uiHotMiddle,
    uiHotRight
};
// Width and height of the utility pictures, and also the room reserved for a sort glyph.
constexpr int kUtilitySize = 16;
constexpr ui::TColor kUnderline = ui::RGB(248, 169, 0);
constexpr ui::TColor kGlyph = ui::RGB(96, 96, 96);

// The section edges of the button styles: normal, pressed and hot.
struct TSectionEdges {
    // The kind of edge handed to DrawEdge.
    uint32_t edge;
    uint32_t flags; // BF_RIGHT is added for sections that show their right border
};
// Leaves out the right side, so PaintSectionBackground can add it where a right border is wanted;
// kClosed already has all four sides.
constexpr uint32_t kOpenRight = ui::BF_LEFT | ui::BF_TOP | ui::BF_BOTTOM | ui::BF_MIDDLE | ui::BF_ADJUST;
constexpr uint32_t kClosed = ui::BF_RECT | ui::BF_MIDDLE | ui::BF_ADJUST;
// Indexed by header style, then by state: 0 normal, 1 pressed, 2 hot. The three styles must
// therefore have the values 0 to 2.
constexpr TSectionEdges kEdges[3][3] = {
    // hsThickButtons
    {{ui::EDGE_RAISED, kOpenRight}, {ui::EDGE_RAISED, kClosed | ui::BF_FLAT}, {ui::EDGE_RAISED, kOpenRight}},
    // hsFlatButtons
    {{ui::BDR_RAISEDINNER, kOpenRight}, {ui::BDR_SUNKENOUTER, kClosed}, {ui::BDR_RAISEDINNER, kOpenRight}},
    // hsPlates
    {{ui::BDR_RAISEDINNER, kClosed}, {ui::BDR_SUNKENOUTER, kClosed}, {ui::BDR_RAISEDINNER, kOpenRight}},
};

// What the drawing leaves in fuchsia becomes transparent, so a picture cannot use that colour
// itself.
void AddPicture(ui::TCustomImageList& list, const std::function<void(ui::TCanvas&)>& draw) {
    ui::TBitmap picture(kUtilitySize, kUtilitySize, ui::pf32bit);
    ui::TCanvas& c = *picture.Canvas();
    c.Brush()->SetColor(ui::clFuchsia);
    c.FillRect({0, 0, kUtilitySize, kUtilitySize});
    draw(c);
    list.AddMasked(&picture, ui::clFuchsia);
}

// The brush keeps the colour afterwards; the bars of the drop marks are filled with it.
void Triangle(ui::TCanvas& c, std::vector<ui::TPoint> points, ui::TColor color) {
    c.Pen()->SetColor(color);
    c.Brush()->SetColor(color);
    c.Polygon(points);
}

} // namespace

// The list is built on first use and then kept. The drop mark's colour is read during the build,
// so an existing list does not follow a later change of that colour.
ui::TCustomImageList& TBaseLazyTree::UtilityImages() {
    if (utilityImages_) return *utilityImages_;
    utilityImages_ = std::make_unique<ui::TCustomImageList>(kUtilitySize, kUtilitySize);
    ui::TCustomImageList& list = *utilityImages_;
    const ui::TColor mark = tree_.Colors()[TVTColors::DropMarkColor];
    // Drop marks: a bar at the section's edge with an arrow pointing at it.
    AddPicture(list, [&](ui::TCanvas& c) {
        Triangle(c, {{2, 4}, {6, 8}, {2, 12}}, mark);
        c.FillRect({0, 2, 2, 14});
    });
    AddPicture(list, [&](ui::TCanvas& c) {
        Triangle(c, {{13, 4}, {9, 8}, {13, 12}}, mark);
        c.FillRect({14, 2, 16, 14});
    });
    // Sort glyphs, plain and themed alike.
    for (int themed = 0; themed < 2; ++themed) {
        // The triangle pointing down comes first because the descending index precedes the
        // ascending one. Both rounds draw the same shapes, but the themed indexes need entries of
        // their own.
        AddPicture(list, [](ui::TCanvas& c) { Triangle(c, {{4, 6}, {11, 6}, {7, 10}}, kGlyph); });
        AddPicture(list, [](ui::TCanvas& c) { Triangle(c, {{4, 10}, {11, 10}, {7, 6}}, kGlyph); });
    }
    // The hot underline: rounded ends and a middle tile, three rows high.
    const auto underline = [](int left, int right) {
        return [left, right](ui::TCanvas& c) {
            c.Brush()->SetColor(kUnderline);
            c.FillRect({left, 0, right, 3});
        };
    };
    // The left end leaves out pixel 0 and the right end pixel 15, while the middle fills all 16 so
    // that neighbouring tiles join.
    AddPicture(list, underline(1, kUtilitySize));
    AddPicture(list, underline(0, kUtilitySize));
    AddPicture(list, underline(0, kUtilitySize - 1));
    return list;
}

// A null list is allowed and turns the column images off; check boxes use a different list.
void TBaseLazyTree::SetHeaderImages(ui::TCustomImageList* list) {
    if (list == headerImages_) return;
    headerImages_ = list;
    // The header is painted with the frame, in the next paint.
    HeaderChanged(false);
}

// The header takes its room from the top of the frame, so client y = 0 is where the rows begin and
// the header has negative y. An inherited inset of 1, a bevel of 2 and a header of 20 give 23.
ui::TRect TBaseLazyTree::NonClientInsets() const {
    ui::TRect insets = ui::TCustomControl::NonClientInsets();
    const ui::TRect bevels = BevelInsets();
    insets = {insets.Left + bevels.Left, insets.Top + bevels.Top, insets.Right + bevels.Right,
              insets.Bottom + bevels.Bottom};
    if (HeaderVisible()) insets.Top += header_.Height();
    return insets;
}

// A section that is both pressed and hot is drawn as pressed, and only the plain state draws a
// right border.
void TBaseLazyTree::DrawXPSection(ui::TCanvas& canvas, const ui::TRect& r, bool hot, bool pressed,
                                  bool rightBorder) {
    // Set anew because DrawButtonText switches the brush to clear.
    canvas.Brush()->SetStyle(ui::bsSolid);
    canvas.Brush()->SetColor(pressed ? ui::RGB(222, 223, 216)
                             : hot   ? ui::RGB(250, 248, 243)
                                     : ui::RGB(235, 234, 219));
    canvas.FillRect(r);
    ui::TPen& pen = *canvas.Pen();
    // Draws a connected line through the points; the list must hold at least one.
    const auto line = [&](ui::TColor color, std::initializer_list<ui::TPoint> points) {
        pen.SetColor(color);
        auto it = points.begin();
        canvas.MoveTo(it->X, it->Y);
        for (++it; it != points.end(); ++it)
            canvas.LineTo(it->X, it->Y);
    };
    if (pressed) {
        // The last point lies one pixel beyond the corner, at r.Top - 1, which suits a LineTo that
        // leaves out its end point.
        line(
            ui::RGB(165, 165, 151),
            {{r.Left, r.Top}, {r.Left, r.Bottom - 1}, {r.Right - 1, r.Bottom - 1}, {r.Right - 1, r.Top - 1}});
        line(ui::RGB(193, 194, 184), {{r.Left + 1, r.Bottom - 2}, {r.Left + 1, r.Top}, {r.Right - 1, r.Top}});
        line(ui::RGB(208, 209, 201),
             {{r.Left + 2, r.Bottom - 2}, {r.Left + 2, r.Top + 1}, {r.Right - 1, r.Top + 1}});
    } else if (hot) {
        ui::TCustomImageList& strip = UtilityImages();
        // The underline fills the top three rows of its pictures, so starting three pixels above
        // the bottom puts it on the section's last rows.
        const int y = r.Bottom - 3;
        // Above 32 pixels both ends fit side by side with tiles between them.
        if (r.Width() > 2 * kUtilitySize) {
            strip.Draw(canvas, r.Left, y, uiHotLeft);
            for (int x = r.Left + kUtilitySize; x + kUtilitySize < r.Right - kUtilitySize; x += kUtilitySize)
                strip.Draw(canvas, x, y, uiHotMiddle);
            strip.Draw(canvas, r.Right - kUtilitySize, y, uiHotRight);
        } else {
            strip.Draw(canvas, r.Right - kUtilitySize, y, uiHotRight);
            // In a narrow section the ends overlap, so the left one is clipped to the left half
            // and spares the rounded right end. At a width of 20 the right end covers 4 to 19 and
            // the left one draws only 0 to 9.
            canvas.SaveState();
            canvas.IntersectClipRect({r.Left, y, r.Left + r.Width() / 2, r.Bottom});
            strip.Draw(canvas, r.Left, y, uiHotLeft);
            canvas.RestoreState();
        }
    } else {
        if (rightBorder) {
            line(ui::RGB(199, 197, 178), {{r.Right - 2, r.Top + 3}, {r.Right - 2, r.Bottom - 5}});
            line(ui::clWhite, {{r.Right - 1, r.Top + 3}, {r.Right - 1, r.Bottom - 5}});
        }
        // Shading from the fill to the bottom edge in three steps.
        line(ui::RGB(224, 222, 207), {{r.Left, r.Bottom - 3}, {r.Right, r.Bottom - 3}});
        line(ui::RGB(213, 210, 195), {{r.Left, r.Bottom - 2}, {r.Right, r.Bottom - 2}});
        line(ui::RGB(203, 199, 184), {{r.Left, r.Bottom - 1}, {r.Right, r.Bottom - 1}});
    }
}

// A wrapped caption arrives already broken into lines and is not shortened; a single line too wide
// for the bounds is cut to fit. The font's colour is changed and not put back, so the caller has
// to restore it.
void TBaseLazyTree::DrawButtonText(ui::TCanvas& canvas, const std::u16string& caption, ui::TRect bounds,
                                   bool enabled, bool hot, ui::TTextFormat format, bool wrapped) {
    std::u16string text = caption;
    if (!wrapped && canvas.TextWidth(text) > bounds.Width())
        text = ShortenString([&canvas](std::u16string_view s) { return canvas.TextWidth(s); }, text,
                             bounds.Width());
    // A clear brush keeps the section's background visible behind the letters.
    canvas.Brush()->SetStyle(ui::bsClear);
    // Vertical centring works only for a single line. Several lines need none, because
    // LayoutCaption has already centred their rectangle.
    if (!wrapped) format |= ui::DT_SINGLELINE | ui::DT_VCENTER;
    if (enabled) {
        if (hot) canvas.Font()->SetColor(tree_.Colors()[TVTColors::HeaderHotColor]);
        canvas.DrawText(text, bounds, format);
        return;
    }
    // Embossed: a light copy one pixel down and right under the shadowed caption.
    ui::TRect shifted{bounds.Left + 1, bounds.Top + 1, bounds.Right + 1, bounds.Bottom + 1};
    // The light copy must come first, so that the shadowed caption lies on top of it.
    canvas.Font()->SetColor(ui::clBtnHighlight);
    canvas.DrawText(text, shifted, format);
    canvas.Font()->SetColor(ui::clBtnShadow);
    canvas.DrawText(text, bounds, format);
}

// Works out where image, caption and sort glyph go, writes the places into info and returns the
// caption as it is to be drawn, with line breaks if it wraps. The Show flags in info must be set
// beforehand. The places are for an unpressed section; PaintHeaderSection shifts them for a
// pressed one.
std::u16string TBaseLazyTree::LayoutCaption(ui::TCanvas& canvas, const TLazyTreeColumn& column,
                                            const ui::TRect& client, TAlignment alignment, bool rightToLeft,
                                            ui::TCustomImageList* glyphs, THeaderPaintInfo& info) {
    const TColumnLook& look = column.Look();
    const bool showImage = info.ShowHeaderGlyph && glyphs;
    // An image or glyph that is not shown counts as size 0, so the sums below need no special
    // cases.
    const ui::TSize image = showImage ? ui::TSize{glyphs->Width(), glyphs->Height()} : ui::TSize{0, 0};
    const ui::TSize sort = info.ShowSortGlyph ? ui::TSize{kUtilitySize, kUtilitySize} : ui::TSize{0, 0};
    std::u16string caption = look.Text;
    ui::TSize text{0, 0};
    if (!caption.empty()) {
        if (column.Options().Contains(coWrapCaption)) {
            // Lines break where the string is cut, so drawing breaks nothing again.
            caption = WrapString([&canvas](std::u16string_view s) { return canvas.TextWidth(s); }, caption,
                                 client.Width() - 2 * look.Margin, rightToLeft);
            // DT_CALCRECT draws nothing and enlarges the rectangle to the size of the lines.
            ui::TRect measured{0, 0, client.Width(), 0};
            canvas.DrawText(caption, measured, ui::DT_CALCRECT | ui::DT_NOPREFIX);
            text = {measured.Width(), measured.Height()};
        } else {
            text = canvas.TextExtent(caption);
            // The two extra pixels keep the rectangle wider than the text, so a caption with
            // enough room is not shortened when drawn.
            text.cx += 2;
        }
    }
    // Without a caption there is nothing to keep apart, so the spacing goes, also the one before
    // the sort glyph.
    const int spacing = caption.empty() ? 0 : look.Spacing;
    const int glyphSpacing = showImage ? spacing : 0;
    const bool stacked = showImage && (look.Layout == blGlyphTop || look.Layout == blGlyphBottom);
    // Right to left swaps the sides: there blGlyphRight puts the image on the left, and the other
    // side-by-side layout puts it on the right.
    const bool imageFirst = rightToLeft ? look.Layout == blGlyphRight : look.Layout != blGlyphRight;

    // Vertically: side by side each is centred; stacked, the pile of both is.
    const int middle = (client.Top + client.Bottom) / 2;
    int imageY = middle - image.cy / 2, textY = middle - text.cy / 2;
    if (stacked) {
        // With the middle at 20, an image 16 high, spacing 4 and text 12 high, the pile is 32 high
        // and starts at 4. Image on top, they lie at 4 and 24; text on top, the text is at 4 and
        // the image at 20.
        const int top = middle - (image.cy + spacing + text.cy) / 2;
        imageY = look.Layout == blGlyphTop ? top : top + text.cy + spacing;
        textY = look.Layout == blGlyphTop ? top + image.cy + spacing : top;
    }

    // Horizontally the image and the caption move as one group.
    const int groupWidth = stacked ? std::max(image.cx, text.cx) : image.cx + glyphSpacing + text.cx;
    // Room for the sort glyph is set aside only on the side where it will stand. Centred captions
    // reserve none and are trimmed further down if the glyph needs the place.
    const int sortRoom = info.ShowSortGlyph ? sort.cx + spacing : 0;
    int groupLeft;
    switch (alignment) {
    case taCenter:
        groupLeft = (client.Left + client.Right - groupWidth) / 2;
        break;
    case taRightJustify:
        // Left to right, with the client's right edge at 98, margin 4, a group 52 wide, a glyph of
        // 16 and spacing 4, the group starts at 22 and ends at 74; the glyph then takes 78 to 94.
        groupLeft = client.Right - look.Margin - groupWidth - (rightToLeft ? 0 : sortRoom);
        break;
    default:
        groupLeft = client.Left + look.Margin + (rightToLeft ? sortRoom : 0);
        break;
    }
    int imageX, textX;
    if (stacked) {
        imageX = groupLeft + (groupWidth - image.cx) / 2;
        textX = groupLeft + (groupWidth - text.cx) / 2;
    } else if (imageFirst) {
        imageX = groupLeft;
        textX = groupLeft + image.cx + glyphSpacing;
    } else {
        textX = groupLeft;
        imageX = groupLeft + text.cx + glyphSpacing;
    }
    info.GlyphPos = {imageX, imageY};
    info.TextRectangle = {textX, textY, textX + text.cx, textY + text.cy};

    // The sort glyph follows the caption (precedes it right to left), never nearer than the margin to
    // an edge; the caption ends before it.
    const int leftLimit = client.Left + look.Margin, rightLimit = client.Right - look.Margin;
    if (info.ShowSortGlyph) {
        // Stacked, the glyph stands beside the wider of image and caption; side by side, beside
        // whichever lies furthest out.
        const int textRight = stacked ? groupLeft + groupWidth : std::max(textX + text.cx, imageX + image.cx);
        const int textLeft = stacked ? groupLeft : std::min(textX, imageX);
        int x = rightToLeft ? textLeft - spacing - sort.cx : textRight + spacing;
        // If the section is too narrow for the glyph, the left limit wins: limits of 6 and 18 give
        // x = 6, not 2.
        x = std::max(leftLimit, std::min(x, rightLimit - sort.cx));
        info.SortGlyphPos = {x, middle - sort.cy / 2};
        if (rightToLeft)
            info.TextRectangle.Left = std::max(info.TextRectangle.Left, x + sort.cx + spacing);
        else
            info.TextRectangle.Right = std::min(info.TextRectangle.Right, x - spacing);
    }
    info.TextRectangle.Left = std::max(info.TextRectangle.Left, leftLimit);
    // The right edge is held at or beyond the left one, so a very narrow section gives an empty
    // rectangle and not a reversed one.
    info.TextRectangle.Right =
        std::max(info.TextRectangle.Left, std::min(info.TextRectangle.Right, rightLimit));
    return caption;
}

// Themes take precedence over the header style, and hsXPStyle has its own drawing; only the button
// styles reach the edge table.
void TBaseLazyTree::PaintSectionBackground(THeaderPaintInfo& info) {
    ui::TCanvas& canvas = *info.TargetCanvas;
    if (tree_.TreeStates().Contains(tsUseThemes)) {
        ui::DrawThemedHeaderItem(canvas, info.PaintRectangle,
                                 info.IsDownIndex    ? ui::TThemedHeaderItem::Pressed
                                 : info.IsHoverIndex ? ui::TThemedHeaderItem::Hot
                                                     : ui::TThemedHeaderItem::Normal);
        return;
    }
    if (header_.Style() == hsXPStyle) {
        DrawXPSection(canvas, info.PaintRectangle, info.IsHoverIndex, info.IsDownIndex, info.ShowRightBorder);
        return;
    }
    const auto& columns = header_.Columns();
    // The test on the column comes first because a negative index must not reach the list.
    const bool clickable = info.Column >= 0 && columns[info.Column].Options().Contains(coAllowClick);
    // Pressed goes before hot, and of the button styles only hsPlates has a hot look, for columns
    // that can be clicked.
    const int state = info.IsDownIndex                                                                  ? 1
                      : header_.Style() == hsPlates && info.IsHoverIndex && clickable && info.IsEnabled ? 2
                                                                                                        : 0;
    const TSectionEdges edges = kEdges[header_.Style()][state];
    uint32_t flags = edges.flags;
    if (info.ShowRightBorder) flags |= ui::BF_RIGHT;
    canvas.Brush()->SetColor(header_.Background());
    // BF_ADJUST makes DrawEdge shrink the rectangle it is given, so it works on a copy; the
    // section's own is still needed for the layout and the drop mark.
    ui::TRect r = info.PaintRectangle;
    ui::DrawEdge(canvas, r, edges.edge, flags);
}

// Parts listed in ownerDrawn are skipped here but still laid out, so the handler at the end gets
// their places in info. simpleOwnerDraw may be true only if OnHeaderDraw is set, since it is
// called without a test.
void TBaseLazyTree::PaintHeaderSection(THeaderPaintInfo& info, THeaderPaintElements ownerDrawn,
                                       bool simpleOwnerDraw) {
    ui::TCanvas& canvas = *info.TargetCanvas;
    TLazyTreeColumn& column = header_.Columns()[info.Column];
    const TColumnLook& look = column.Look();
    // Here the handler draws the whole section. The method returns before the layout, so the
    // column's stored image place is not renewed.
    if (simpleOwnerDraw && look.Style == kOwnerDrawColumn) {
        OnHeaderDraw(*this, canvas, info.Column, info.PaintRectangle, info.IsHoverIndex, info.IsDownIndex,
                     info.DropMark);
        return;
    }
    if (!ownerDrawn.Contains(hpeBackground)) PaintSectionBackground(info);

    const bool rightToLeft = look.BiDiMode != bdLeftToRight;
    TAlignment alignment = static_cast<TAlignment>(column.CaptionAlignment());
    // The caption's alignment is mirrored before the layout, which then takes it as the actual
    // side.
    if (rightToLeft) alignment = MirroredAlignment(alignment);
    const ui::TTextFormat format = ui::DT_NOPREFIX | (rightToLeft ? ui::DT_RTLREADING : 0) |
                                   (alignment == taRightJustify ? ui::DT_RIGHT
                                    : alignment == taCenter     ? ui::DT_CENTER
                                                                : ui::DT_LEFT);
    canvas.SetFont(header_.ParentFont() ? Font() : &header_.Font());
    const ui::TRect client{info.PaintRectangle.Left + 2, info.PaintRectangle.Top + 2,
                           info.PaintRectangle.Right - 2, info.PaintRectangle.Bottom - 2};
    // Either list may be missing; the layout then reserves no room and no image is drawn.
    ui::TCustomImageList* glyphs = look.CheckBox ? checkImages_ : headerImages_;
    const std::u16string caption =
        LayoutCaption(canvas, column, client, alignment, rightToLeft, glyphs, info);
    // A pressed section moves its content one pixel down and right. This comes before the image's
    // place is stored, so clicks are tested against the shifted place.
    if (info.IsDownIndex) {
        const auto shift = [](ui::TPoint& p) { p = {p.X + 1, p.Y + 1}; };
        shift(info.GlyphPos);
        shift(info.SortGlyphPos);
        info.TextRectangle = {info.TextRectangle.Left + 1, info.TextRectangle.Top + 1,
                              info.TextRectangle.Right + 1, info.TextRectangle.Bottom + 1};
    }
    const int middle = (client.Top + client.Bottom) / 2;
    // Left to right, an image the sort glyph would cover is left out.
    const bool overlapped = !rightToLeft && info.ShowSortGlyph && glyphs &&
                            info.GlyphPos.X + glyphs->Width() > info.SortGlyphPos.X;
    TLazyTreeColumn& shown = column;
    // Remembered for HeaderClick. If no image is shown the old rectangle stays, so it must not be
    // read without checking this flag.
    shown.imageShown_ = info.ShowHeaderGlyph && !overlapped && glyphs;
    if (shown.imageShown_) {
        shown.imageRect_ = {info.GlyphPos.X, info.GlyphPos.Y, info.GlyphPos.X + glyphs->Width(),
                            info.GlyphPos.Y + glyphs->Height()};
        if (!ownerDrawn.Contains(hpeHeaderGlyph)) {
            if (look.CheckBox) {
                // The check image can be outside the list, and is then simply not drawn, though
                // its place still takes clicks.
                const int index =
                    tree_.GetCheckImage(nullptr, look.CheckType, look.CheckState, info.IsEnabled);
                if (index >= 0 && index < glyphs->Count())
                    glyphs->Draw(canvas, info.GlyphPos.X, info.GlyphPos.Y, index);
            } else {
                glyphs->Draw(canvas, info.GlyphPos.X, info.GlyphPos.Y, look.ImageIndex, info.IsEnabled);
            }
        }
    }
    if (!look.Text.empty() && !ownerDrawn.Contains(hpeText)) {
        // Themes colour hot sections themselves.
        const bool hotText = info.IsHoverIndex && !tree_.TreeStates().Contains(tsUseThemes);
        const bool wrap = column.Options().Contains(coWrapCaption);
        DrawButtonText(canvas, caption, info.TextRectangle, info.IsEnabled, hotText, format, wrap);
    }
    if (info.ShowSortGlyph && !ownerDrawn.Contains(hpeSortGlyph)) {
        const bool themed = tree_.TreeStates().Contains(tsUseThemes);
        const bool ascending = header_.SortDirection() == sdAscending;
        UtilityImages().Draw(canvas, info.SortGlyphPos.X, info.SortGlyphPos.Y,
                             themed ? (ascending ? uiThemedSortAscending : uiThemedSortDescending)
                                    : (ascending ? uiSortAscending : uiSortDescending));
    }
    if (info.DropMark != dmmNone && !ownerDrawn.Contains(hpeDropMark)) {
        const bool atLeft = info.DropMark == dmmLeft;
        // The mark lies inside the section at the edge where the column would be dropped: with a
        // right edge of 100, the right mark starts at 84.
        UtilityImages().Draw(canvas,
                             atLeft ? info.PaintRectangle.Left : info.PaintRectangle.Right - kUtilitySize,
                             middle - kUtilitySize / 2, atLeft ? uiDropMarkLeft : uiDropMarkRight);
    }
    // Elements get in here only when both advanced handlers are set, so the call below needs no
    // test. The background is taken out, and a section that claims nothing else makes no call.
    const THeaderPaintElements rest = ownerDrawn - THeaderPaintElements{hpeBackground};
    if (rest != THeaderPaintElements{}) {
        canvas.SaveState();
        OnAdvancedHeaderDraw(*this, info, rest);
        canvas.RestoreState();
    }
}

// The target is in header coordinates, with y = 0 at the header's top, and its upper left corner
// lands on the given point of the canvas. Drawing into the buffer first keeps half-painted
// sections off the screen.
void TBaseLazyTree::PaintHeader(ui::TCanvas& canvas, const ui::TRect& target, ui::TPoint at) {
    // The target may reach beyond the client area, as for the picture of a dragged column that is
    // partly out of view.
    const int width = std::max(ClientWidth(), target.Right);
    const int height = header_.Height();
    headerBuffer_.SetPixelFormat(ui::pf32bit);
    headerBuffer_.SetSize(width, height);
    ui::TCanvas& c = *headerBuffer_.Canvas();
    c.SetFont(header_.ParentFont() ? Font() : &header_.Font());
    const auto& options = header_.Options();
    // Advanced drawing needs both of its handlers; with only one set, OnHeaderDraw gets its
    // chance.
    const bool advanced = options.Contains(hoOwnerDraw) && OnAdvancedHeaderDraw && OnHeaderDrawQueryElements;
    const bool simple = !advanced && options.Contains(hoOwnerDraw) && OnHeaderDraw;

    THeaderPaintInfo background;
    background.TargetCanvas = &c;
    background.PaintRectangle = {0, 0, width, height};
    THeaderPaintElements elements;
    if (advanced) OnHeaderDrawQueryElements(*this, background, elements);
    // The set stays empty unless advanced drawing is on, so the handler is known to exist here.
    if (elements.Contains(hpeBackground)) {
        OnAdvancedHeaderDraw(*this, background, {hpeBackground});
    } else if (tree_.TreeStates().Contains(tsUseThemes)) {
        ui::DrawThemedHeaderItem(c, background.PaintRectangle, ui::TThemedHeaderItem::Background);
    } else if (header_.Style() == hsXPStyle) {
        DrawXPSection(c, background.PaintRectangle, false, false, false);
    } else {
        c.Brush()->SetStyle(ui::bsSolid);
        c.Brush()->SetColor(header_.Background());
        c.FillRect(background.PaintRectangle);
    }

    auto& columns = header_.Columns();
    const int rtlOffset = RTLOffset();
    // While a column's width is animated, what lies beyond it (left of it, right to left) slides with
    // the rows, and its own section takes the room between.
    const bool rightToLeft = tree_.UseRightToLeftAlignment();
    const TColumnIndex sliding = header_.SlidingColumn();
    // A positive amount makes the sliding column wider than its width says, a negative one
    // narrower.
    const int slide = columns.IsValidColumn(sliding) ? header_.SlideAmount() : 0;
    const int slidingPosition = slide != 0 ? static_cast<int>(columns[sliding].Position()) : -1;
    // Right to left, the columns before the sliding one move too, so the first section has to
    // start at the moved place.
    int previousRight = rtlOffset - (rightToLeft ? slide : 0);
    for (int position = 0; position < columns.Count(); ++position) {
        const TColumnIndex index = columns.ColumnFromPosition(position);
        const TLazyTreeColumn& column = columns[index];
        if (!column.Visible()) continue;
        // Fixed columns stay where they are; the others scroll.
        int left = columns.ClientLeft(index);
        int width = column.Width();
        // Left to right, a column at 50 with a width of 100 and a slide of -40 covers 50 to 110,
        // and the next one moves from 150 to 110. Right to left, the same column covers 90 to 150:
        // its right edge stays.
        if (position == slidingPosition) {
            width += slide;
            if (rightToLeft) left -= slide;
        } else if (slidingPosition >= 0 &&
                   (rightToLeft ? position < slidingPosition : position > slidingPosition)) {
            left += rightToLeft ? -slide : slide;
        }
        // A section starts where the one before it ended. With fixed columns up to 100, a scrolled
        // column from 60 to 140 therefore gets 100 to 140 and does not paint over them.
        const ui::TRect section{previousRight, 0, std::max(previousRight, left + width), height};
        // Updated before the target is tested, as skipped sections still decide where the next one
        // begins.
        previousRight = section.Right;
        if (section.Right <= target.Left) continue;
        // Sections run from left to right, so nothing after this one can meet the target.
        if (section.Left >= target.Right) break;
        THeaderPaintInfo info;
        info.TargetCanvas = &c;
        info.Column = index;
        info.PaintRectangle = section;
        const bool enabledColumn = column.Options().Contains(coEnabled);
        // A disabled column is not shown as hot, even with hot tracking on.
        info.IsHoverIndex = index == header_.HoverColumn() && options.Contains(hoHotTrack) && enabledColumn;
        info.IsDownIndex = index == header_.DownColumn();
        info.IsEnabled = enabledColumn && Enabled();
        // A check box takes the image's place.
        info.ShowHeaderGlyph = column.Look().CheckBox || (options.Contains(hoShowImages) && headerImages_ &&
                                                          column.Look().ImageIndex >= 0);
        info.ShowSortGlyph = index == header_.SortColumn() && options.Contains(hoShowSortGlyphs);
        info.ShowRightBorder = true;
        if (index == header_.DropTargetColumn() && column.Options().Contains(coShowDropMark))
            info.DropMark = header_.DropBefore() ? dmmLeft : dmmRight;
        THeaderPaintElements ownerDrawn;
        if (advanced) OnHeaderDrawQueryElements(*this, info, ownerDrawn);
        // Saved for each painted section, so its clipping, font and colours do not carry over to
        // the next.
        c.SaveState();
        c.IntersectClipRect(target);
        PaintHeaderSection(info, ownerDrawn, simple);
        c.RestoreState();
    }
    // Drawing still waiting must reach the buffer before it is copied.
    c.Flush();
    canvas.CopyRect({at.X, at.Y, at.X + target.Width(), at.Y + target.Height()}, c, target);
}

} // namespace lazytree
