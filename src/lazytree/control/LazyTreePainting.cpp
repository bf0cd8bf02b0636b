/*
 * Paints the visible part of the tree through one path: the client area is split into a fixed and
 * a scrolling part, the visible nodes of each part are walked from top to bottom, and the space
 * below the last row is filled. A row is composed in the shared rowBitmap_ and then copied to the
 * target canvas. A single paint info travels along the row's columns, and its cell and content
 * rectangles shrink as grid lines, images and indent take their room. Button glyphs and line
 * patterns are built on first use and kept. The tsPainting state blocks nested paint calls, which
 * would otherwise overwrite the shared row bitmap.
 */
#include "lazytree/control/BaseLazyTree.h"

#include "lazytree/exchange/LazyTreeUtils.h"
#include "lazytree/model/ScopeExit.h"
#include "platform/ui/canvas/ImageList.h"
#include "platform/ui/dragdrop/DragManager.h"

#include <algorithm>
#include <cmath>

namespace lazytree {

namespace {

constexpr uint8_t kDottedPattern[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
constexpr uint8_t kSolidPattern[8] = {};

// Indices into buttons_. PrepareButtons fills the hot slots even for looks without a hot glyph, so
// a lookup needs no fallback.
enum TButtonSlot { bnCollapsed, bnExpanded, bnHotCollapsed, bnHotExpanded };

} // namespace

// ---- Glyphs ----

void TBaseLazyTree::PrepareButtons() {
    // The glyphs are rebuilt when the theme state or the explorer look differs from the last
    // build, or when buttonsValid_ is false. Button style, fill mode and colours are not compared
    // here, so a change to one of them shows only after buttonsValid_ has been reset.
    const bool themed = tree_.TreeStates().Contains(tsUseThemes);
    const bool explorer = tree_.ExplorerLook();
    if (buttonsValid_ && buttonsThemed_ == themed && buttonsExplorer_ == explorer) return;
    buttonsValid_ = true;
    buttonsThemed_ = themed;
    buttonsExplorer_ = explorer;
    const int size = kDefaultButtonSize;
    const ui::TRect whole{0, 0, size, size};
    for (int expanded = 0; expanded < 2; ++expanded) {
        ui::TBitmap& bitmap = buttons_[expanded ? bnExpanded : bnCollapsed];
        ui::TBitmap& hotBitmap = buttons_[expanded ? bnHotExpanded : bnHotCollapsed];
        bitmap.SetPixelFormat(ui::pf32bit);
        bitmap.SetSize(size, size);
        // The theme's glyph is smoothed into its background: it stands on the column's colour.
        const auto drawThemed = [&](ui::TBitmap& target, bool hot) {
            ui::TCanvas& canvas = *target.Canvas();
            canvas.Brush()->SetStyle(ui::bsSolid);
            canvas.Brush()->SetColor(MainColumnColor());
            canvas.FillRect(whole);
            ui::DrawThemedTreeGlyph(canvas, whole, expanded, hot);
        };
        ui::TCanvas& c = *bitmap.Canvas();
        c.Brush()->SetStyle(ui::bsSolid);
        // Fuchsia is the key colour: pixels the drawing below leaves untouched keep it and turn
        // transparent. The themed branch paints over it completely with the column's colour.
        c.Brush()->SetColor(ui::clFuchsia);
        c.FillRect(whole);
        if (themed) {
            drawThemed(bitmap, false);
        } else if (buttonStyle_ == bsTriangle) {
            c.Pen()->SetColor(ui::clBlack);
            c.Brush()->SetColor(ui::clBlack);
            // Expanded points down, with its tip at (4, 6); collapsed points right, with its tip
            // at (6, 4). The coordinates are fixed and do not follow size.
            if (expanded)
                c.Polygon({{0, 2}, {8, 2}, {4, 6}});
            else
                c.Polygon({{2, 0}, {6, 4}, {2, 8}});
        } else {
            // No authored shaded bitmaps: the shaded mode is drawn like the window-coloured one.
            switch (buttonFillMode_) {
            case fmTreeColor:
                c.Brush()->SetColor(TreeColor());
                break;
            case fmWindowColor:
            case fmShaded:
                c.Brush()->SetColor(ui::clWindow);
                break;
            case fmTransparent:
                // A clear brush leaves the key colour inside the frame, so the row's background
                // shows through the box.
                c.Brush()->SetStyle(ui::bsClear);
                break;
            }
            c.Pen()->SetColor(tree_.Colors()[TVTColors::TreeLineColor]);
            c.Rectangle(0, 0, size, size);
            c.Pen()->SetColor(Font()->Color());
            // The horizontal stroke makes the minus of an expanded node, and the vertical one
            // added below turns it into a plus. Both keep two pixels off the frame: with a size of
            // 9 they start at 2 and end before 7, crossing at 4.
            c.MoveTo(2, size / 2);
            c.LineTo(size - 2, size / 2);
            if (!expanded) {
                c.MoveTo(size / 2, 2);
                c.LineTo(size / 2, size - 2);
            }
        }
        bitmap.SetTransparentColor(ui::clFuchsia);
        bitmap.SetTransparentMode(ui::tmFixed);
        bitmap.SetTransparent(true);
        // The hot glyph starts as a copy of the finished normal one, transparency included, and is
        // redrawn only in the explorer look. The copy has to come after the transparency settings
        // to take them over.
        hotBitmap.Assign(&bitmap);
        if (explorer) drawThemed(hotBitmap, true);
    }
}

// Builds the glyphs on demand, so callers need no preparation of their own. PaintRow also asks for
// the plain collapsed glyph merely to learn the button's size, which is the same for the four
// slots. The reference points into buttons_, where a later rebuild draws over the same bitmap.
const ui::TBitmap& TBaseLazyTree::ButtonBitmap(bool expanded, bool hot) {
    PrepareButtons();
    return buttons_[hot ? (expanded ? bnHotExpanded : bnHotCollapsed)
                        : (expanded ? bnExpanded : bnCollapsed)];
}

// Returns an 8 by 8 brush bitmap for a colour pair, built once and then taken from linePatterns_.
// The key holds resolved RGB values, so a system colour and a plain colour of equal value share an
// entry. The line style is not part of the key: an entry keeps the style it was built with for as
// long as it stays in the map.
const ui::TBitmap& TBaseLazyTree::LinePattern(ui::TColor fore, ui::TColor back) {
    const auto key = std::make_pair(ui::ColorToRGB(fore), ui::ColorToRGB(back));
    if (auto it = linePatterns_.find(key); it != linePatterns_.end()) return it->second;
    const uint8_t* bits = lineStyle_ == lsSolid ? kSolidPattern : kDottedPattern;
    // The dotted bits are already set at this point, so a custom style without a handler, or with
    // one that leaves bits alone, draws dotted lines. The event fires only when a pattern is
    // built, not for each line drawn.
    if (lineStyle_ == lsCustomStyle && OnGetLineStyle) OnGetLineStyle(*this, bits);
    ui::TBitmap& pattern = linePatterns_[key];
    pattern.SetPixelFormat(ui::pf32bit);
    pattern.SetSize(8, 8);
    // The highest bit of a byte is the leftmost pixel: x = 0 tests bit 7 and x = 7 tests bit 0. A
    // row byte of 0x80 would give the back colour at x = 0 and the fore colour in the other seven
    // pixels.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pattern.Canvas()->SetPixel(x, y, (bits[y] >> (7 - x)) & 1 ? key.second : key.first);
    return pattern;
}

// Tree lines are filled with the pattern: its 0 bits take the font colour, its 1 bits the tree's colour.
void TBaseLazyTree::FillLine(ui::TCanvas& canvas, const ui::TRect& band) {
    // The line colour is handed over in the canvas font, so a caller sets the font colour before
    // it draws lines.
    ui::TBrush* brush = canvas.Brush();
    brush->SetBitmap(&LinePattern(canvas.Font()->Color(), TreeColor()));
    canvas.FillRect(band);
    // Detaches the cached pattern again, or later fills with this brush would still be patterned.
    brush->SetBitmap(nullptr);
}

// Both ends are included and may come in either order: left 10 and right 4 fill the pixels 4 to
// 10, since the band's right side is exclusive and gets one added.
void TBaseLazyTree::DrawDottedHLine(TVTCellPaintInfo& info, int left, int right, int top) {
    FillLine(*info.Canvas, {std::min(left, right), top, std::max(left, right) + 1, top + 1});
}

// Follows the same rule downwards: top 0 and bottom 18 fill 19 pixels in the one-pixel-wide column
// at left.
void TBaseLazyTree::DrawDottedVLine(TVTCellPaintInfo& info, int top, int bottom, int left) {
    FillLine(*info.Canvas, {left, std::min(top, bottom), left + 1, std::max(top, bottom) + 1});
}

// Draws the piece of one indent level in a box that is indent wide and height tall, with its
// corner at x, y. The strokes meet at the box's horizontal middle and at vAlign below y. With x =
// 36, an indent of 18 and vAlign 9, the vertical stroke stands at 45 and the horizontal one lies 9
// pixels below y.
void TBaseLazyTree::DrawLineImage(TVTCellPaintInfo& info, int x, int y, int height, int vAlign,
                                  TVTLineType type) {
    const int indent = tree_.Indent();
    const int mid = x + indent / 2;
    const int middle = y + vAlign;
    const int bottom = y + height;
    ui::TCanvas& c = *info.Canvas;
    // The end is exclusive here, unlike in DrawDottedVLine. A stroke from the top to middle
    // therefore stops one pixel short, and the horizontal stroke, which includes mid, fills the
    // corner.
    const auto vertical = [&](int from, int to, int at) { FillLine(c, {at, from, at + 1, to}); };
    const bool reverse = info.RightToLeft;
    // Right to left the horizontal runs from the cell's left edge to the vertical.
    const auto horizontal = [&] {
        FillLine(c, reverse ? ui::TRect{x, middle, mid + 1, middle + 1}
                            : ui::TRect{mid, middle, x + indent, middle + 1});
    };
    // Mirrored, the edge lies at x + indent, the first pixel after this box, which is where the
    // next outer level begins.
    const int leftEdge = reverse ? x + indent : x;
    switch (type) {
    case ltBottomRight:
        vertical(middle, bottom, mid);
        horizontal();
        break;
    case ltTopDown:
        vertical(y, bottom, mid);
        break;
    case ltTopDownRight:
        vertical(y, bottom, mid);
        horizontal();
        break;
    case ltRight:
        horizontal();
        break;
    case ltTopRight:
        vertical(y, middle, mid);
        horizontal();
        break;
    case ltLeft:
        vertical(y, bottom, leftEdge);
        break;
    case ltLeftBottom:
        // The closing stroke below it spans the whole indent on the last pixel row of the given
        // height, so neighbouring levels join into one line.
        vertical(y, bottom, leftEdge);
        FillLine(c, {x, bottom - 1, x + indent, bottom});
        break;
    case ltNone:
        break;
    }
}

// Draws one piece per entry of the line image, starting at the cell's outer edge and moving
// inwards by one indent per piece. The line colour goes into the canvas font, where FillLine picks
// it up.
void TBaseLazyTree::PaintTreeLines(TVTCellPaintInfo& info, int vAlign, const TLineImage& lineImage) {
    PLazyNode node = info.Node;
    int height = node->NodeHeight;
    TLineImage pieces = lineImage;
    if (lineMode_ == lmBands) {
        // Bands count as part of the grid, so a paint call without grid lines draws none of them.
        if (!info.PaintOptions.Contains(pcGridLines)) return;
        // An expanded node whose children are all hidden has no child row below it, so its band is
        // closed like that of a collapsed node.
        pieces = BandImage(lineImage,
                           node->States.Contains(nsExpanded) && !node->States.Contains(nsAllChildrenHidden));
        info.Canvas->Font()->SetColor(tree_.Colors()[TVTColors::GridLineColor]);
        --height;
    } else {
        info.Canvas->Font()->SetColor(tree_.Colors()[TVTColors::TreeLineColor]);
    }
    const int step = info.RightToLeft ? -tree_.Indent() : tree_.Indent();
    // Right to left the first box ends at the cell's right edge and the following ones step left:
    // with a right edge of 200 and an indent of 18, x is 182, then 164.
    int x = info.RightToLeft ? info.CellRect.Right - tree_.Indent() : info.CellRect.Left;
    for (TVTLineType piece : pieces) {
        DrawLineImage(info, x, info.CellRect.Top, height, vAlign, piece);
        x += step;
    }
}

// The hot glyph needs hot tracking, the mouse on this node and hotButton_ set; hovering over the
// rest of the row is not enough.
void TBaseLazyTree::PaintNodeButton(TVTCellPaintInfo& info, int buttonX, int buttonY) {
    const bool hot =
        tree_.Options().PaintOptions.Contains(toHotTrack) && info.Node == tree_.HotNode() && hotButton_;
    const ui::TBitmap& bitmap = ButtonBitmap(info.Node->States.Contains(nsExpanded), hot);
    // buttonX is measured from the edge where reading starts. In a cell from 0 to 200 with buttonX
    // 5 and a glyph 9 wide, the glyph stands at 5, or at 186 right to left.
    const int x =
        info.RightToLeft ? info.CellRect.Right - buttonX - bitmap.Width() : info.CellRect.Left + buttonX;
    info.Canvas->Draw(x, info.CellRect.Top + buttonY, &bitmap);
}

// Asks the application for an image and stores the answer in the slot. The slot is cleared first
// because one paint info serves all columns of a row, and a leftover index would paint the
// previous cell's image. OnGetImageIndexEx takes precedence and can name a list too;
// OnGetImageIndex is asked only without it. With neither, the index stays -1, which means no
// image.
void TBaseLazyTree::GetImageIndex(TVTCellPaintInfo& info, TVTImageKind kind, TVTImageSlotIndex slot,
                                  ui::TCustomImageList* defaultImages) {
    TVTImageSlot& s = info.ImageSlots[slot];
    s.Index = -1;
    s.Ghosted = false;
    s.Images = nullptr;
    if (OnGetImageIndexEx)
        OnGetImageIndexEx(*this, info.Node, kind, info.Column, s.Ghosted, s.Index, s.Images);
    else if (OnGetImageIndex)
        OnGetImageIndex(*this, info.Node, kind, info.Column, s.Ghosted, s.Index);
    // The default fills in where no handler named a list. It may itself be null, as in the call
    // from HasImage, so the list has to be tested before use.
    if (!s.Images) s.Images = defaultImages;
}

// Finds out whether an image exists by asking the same events with a throwaway paint info, so the
// row's real slots stay untouched. Handlers are thus called for layout as well as for painting.
// Only the index counts; a list set by the handler is dropped.
bool TBaseLazyTree::HasImage(PLazyNode node, TVTImageKind kind, TColumnIndex column) {
    TVTCellPaintInfo info;
    info.Node = node;
    info.Column = column;
    GetImageIndex(info, kind, isNormal, nullptr);
    return info.ImageSlots[isNormal].Index >= 0;
}

// Draws the image of one slot at the position PaintRow gave it. A missing list or an index outside
// the list, including -1, draws nothing and also skips the overlay query.
void TBaseLazyTree::PaintImage(TVTCellPaintInfo& info, TVTImageSlotIndex slot, bool doOverlay) {
    PLazyNode node = info.Node;
    TVTImageSlot& image = info.ImageSlots[slot];
    if (!image.Images || image.Index < 0 || image.Index >= image.Images->Count()) return;
    const auto& options = tree_.Options();
    // The cut state shows only while tsCutPending is set; the node's own flag alone does not ghost
    // the image.
    const bool cutNode = node->States.Contains(nsCutOrCopy) && tree_.TreeStates().Contains(tsCutPending);
    const bool paintFocused = HasFocus() || options.PaintOptions.Contains(toGhostedIfUnfocused);
    TVTImageSlot& overlay = info.ImageSlots[isOverlay];
    // The else branch matters because the overlay slot is shared by the images of a cell: without
    // the reset, an index from an earlier image would be drawn on this one too.
    if (doOverlay)
        GetImageIndex(info, ikOverlay, isOverlay, images_);
    else
        overlay.Index = -1;
    const bool enabled = !node->States.Contains(nsDisabled) && tree_.Enabled();
    const bool selected = tree_.IsSelected(node);
    // A selected image blends with the default colour, while a ghosted or unselected one blends
    // towards the tree's colour and so appears faded.
    image.Images->SetBlendColor(selected && !image.Ghosted ? ui::clDefault : TreeColor());
    ui::TImageDrawStyle style = ui::ILD_TRANSPARENT;
    // Low overlay indices travel as bits of the draw style, and the list draws image and overlay
    // in one call. Higher ones do not fit there and get a second draw below.
    if (overlay.Index >= 0 && overlay.Index < ui::kMaxOverlays)
        style |= ui::IndexToOverlayMask(overlay.Index);
    const bool fullRow =
        options.SelectionOptions.Contains(toFullRowSelect) || options.MiscOptions.Contains(toGridExtensions);
    // Selection alone blends the image only if the highlight is not row-wide. Ghosted and cut
    // images blend in either case, provided blending is on and the tree has the focus or is set to
    // ghost without it.
    if (paintFocused && options.PaintOptions.Contains(toUseBlendedImages) &&
        (image.Ghosted || (selected && !fullRow) || cutNode))
        style |= ui::ILD_BLEND50;
    // Kept apart from style because the separate overlay below is drawn from its own list and must
    // not inherit the mask form of this one.
    const ui::TImageDrawStyle maskStyle = image.Images->ImageType() == ui::itMask ? ui::ILD_MASK : 0;
    image.Images->DrawIndirect(*info.Canvas, image.XPos, image.YPos, image.Index, style | maskStyle, enabled);
    // Overlays past the list's own slots are drawn as images of their own.
    if (overlay.Index >= ui::kMaxOverlays && overlay.Images && overlay.Index < overlay.Images->Count())
        overlay.Images->DrawIndirect(*info.Canvas, image.XPos, image.YPos, overlay.Index,
                                     style & ~ui::ILD_OVERLAYMASK, enabled);
}

// ---- The paint cycle ----

void TBaseLazyTree::Paint() {
    // The update rectangle is both the area to paint and its place on the canvas, so client
    // coordinates map to themselves here. Other callers of PaintRows send the same rows to a
    // different spot.
    const ui::TRect update = Canvas()->ClipRect();
    if (update.IsEmpty()) return;
    PaintRows(*Canvas(), update, {update.Left, update.Top});
    if (!blankArea_.IsEmpty()) {
        Canvas()->Brush()->SetColor(TreeColor());
        Canvas()->FillRect(blankArea_);
    }
    // Comes last because it paints rows again through PaintTree, which returns at once while
    // tsPainting is set; by now the first pass has cleared that state.
    RecaptureDragImage(update);
}

void TBaseLazyTree::PaintRows(ui::TCanvas& canvas, const ui::TRect& area, ui::TPoint target) {
    // Right to left the columns keep to the right edge.
    const int rtlOffset = RTLOffset();
    // Client positions become tree positions by adding offsetX and subtracting offsetY. OffsetY is
    // negative once scrolled down: at -40, client row 10 shows tree row 50.
    const int offsetX = EffectiveOffsetX() - rtlOffset, offsetY = tree_.OffsetY();
    // Paints the overlap of a part and the requested area, shifted by its distance from the area's
    // corner: with the area starting at 50 and the part at 80, it lands 30 pixels right of target.
    // Parts outside the area cost nothing.
    const auto paintArea = [&](const ui::TRect& part, int scrollX) {
        const ui::TRect r = ui::IntersectRect(part, area);
        if (r.IsEmpty()) return;
        PaintTree(canvas, {r.Left + scrollX, r.Top - offsetY, r.Right + scrollX, r.Bottom - offsetY},
                  {target.X + r.Left - area.Left, target.Y + r.Top - area.Top}, kScreenPaintOptions);
    };
    const int fixedWidth = header_.Columns().GetVisibleFixedWidth();
    if (fixedWidth == 0) {
        paintArea(area, offsetX);
    } else {
        // Fixed columns do not scroll: they and the rest are painted apart.
        const ui::TRect client = ClientRect();
        // Without the scroll amount the fixed columns keep their place; only the right-to-left
        // shift applies to them.
        paintArea({0, client.Top, fixedWidth, client.Bottom}, -rtlOffset);
        // The scrolling part starts right of the fixed columns, so columns scrolled beneath them
        // are cut off. With a fixed width of 60 and an offset of 100 it begins at tree position
        // 160. If the fixed columns fill the client area, nothing is left to paint.
        if (client.Right > fixedWidth)
            paintArea({fixedWidth, client.Top, client.Right, client.Bottom}, offsetX);
    }
}

// Rows repainted under a drag image, of nodes or of a header column, are painted for it too.
void TBaseLazyTree::RecaptureDragImage(const ui::TRect& update) {
    // The picture begins at the corner of the rectangle under the image, hence the target of 0, 0.
    const auto rows = [this](ui::TCanvas& canvas, const ui::TRect& under) {
        PaintRows(canvas, under, {0, 0});
    };
    // The drag image of nodes belongs to the tree where the drag began, which may be another one
    // than the tree being painted. The cast gives null for a drag from a different kind of control
    // or when there is no source, and the step is skipped.
    if (auto* source = dynamic_cast<TBaseLazyTree*>(ui::DragSource()))
        RecaptureUnder(source->dragImage_, update, rows);
    RecaptureUnder(headerDragImage_, update, rows);
}

// Gives a visible drag image a fresh copy of what lies beneath it. The image's screen rectangle is
// brought into client coordinates and cut to the repainted area, so only the overlap is painted a
// second time, and the result goes back with its screen position. Without an overlap the image
// keeps its background.
void TBaseLazyTree::RecaptureUnder(TVTDragImage& image, const ui::TRect& area,
                                   const std::function<void(ui::TCanvas&, const ui::TRect&)>& paint) {
    if (!image.Visible()) return;
    const ui::TRect shown = image.ImageRect();
    const ui::TPoint corner = ScreenToClient({shown.Left, shown.Top});
    const ui::TRect under =
        ui::IntersectRect(area, {corner.X, corner.Y, corner.X + shown.Width(), corner.Y + shown.Height()});
    if (under.IsEmpty()) return;
    ui::TBitmap picture(under.Width(), under.Height(), ui::pf32bit);
    paint(*picture.Canvas(), under);
    image.RecaptureBackground(picture, ClientToScreen({under.Left, under.Top}));
}

// A width of 0 makes PaintCellSelection shrink the highlight to nothing, unless grid extensions or
// full-row selection widen it to the cell.
int TBaseLazyTree::DoGetNodeWidth(PLazyNode, TColumnIndex) {
    return 0;
}

// Cells count as empty until a handler says otherwise. PaintRow relies on this for right-to-left
// cells, where an empty one gets no vertical grid line.
bool TBaseLazyTree::ColumnIsEmpty(PLazyNode node, TColumnIndex column) {
    bool isEmpty = true;
    if (OnGetCellIsEmpty) OnGetCellIsEmpty(*this, node, column, isEmpty);
    return isEmpty;
}

// Names the column to paint after this one and leaves the rectangles alone. PaintRow calls it
// before laying out the cell and reads CellRect afterwards, so a cell widened here would be
// painted at its new size, and the returned column decides which ones are skipped.
TColumnIndex TBaseLazyTree::AdjustPaintCellRect(TVTCellPaintInfo& info) {
    return header_.Columns().GetNextVisibleColumn(info.Column);
}

// Only the main column is indented. With an indent of 18, a node at level 2 gets 36, or 54 if the
// root level is shown too; a fixed indent gives 18 at any level.
int TBaseLazyTree::NodeIndent(PLazyNode node, TColumnIndex column) const {
    if (column != header_.MainColumn()) return 0;
    const auto& paint = tree_.Options().PaintOptions;
    if (paint.Contains(toFixedIndent)) return tree_.Indent();
    return (tree_.GetNodeLevel(node) + (paint.Contains(toShowRoot) ? 1 : 0)) * tree_.Indent();
}

// Paints the part of the tree given by window, in tree coordinates, with its corner at target on
// the canvas. The options arrive by value, so narrowing them here does not reach the caller.
void TBaseLazyTree::PaintTree(ui::TCanvas& canvas, const ui::TRect& window, ui::TPoint target,
                              TVTPaintCallOptions options) {
    if (tree_.TreeStates().Contains(tsPainting)) return;
    tree_.DoStateChange({tsPainting});
    // Clears the state on every way out, exceptions from event handlers included; a state left
    // behind would make later calls return without painting.
    TScopeExit leave([this] { tree_.DoStateChange({}, {tsPainting}); });
    if (OnBeforePaint) OnBeforePaint(*this, canvas);

    const auto& paint = tree_.Options().PaintOptions;
    // Selection and focus marks are taken out once here, so the row and cell code needs to test
    // only the call's options for these settings.
    if (paint.Contains(toAlwaysHideSelection) || (!HasFocus() && paint.Contains(toHideSelection)))
        options.Exclude(pcSelection);
    if (paint.Contains(toHideFocusRect)) options.Exclude(pcFocusRect);
    const bool useColumns = header_.Columns().Count() > 0;
    PrepareButtons();

    int nodeTop = 0;
    PLazyNode node = tree_.GetNodeAt(0, window.Top, false, &nodeTop);
    // Without a node at this height, nodeTop has to stand for the window's top, because the
    // remaining area is then painted from there over the whole target.
    if (!node) nodeTop = window.Top;
    // The first row may begin above the window: with window.Top 50, a node top of 36 and target.Y
    // 0, it starts at -14, and its upper 14 pixels fall outside.
    int rowTop = target.Y + nodeTop - window.Top;
    const int targetBottom = target.Y + window.Height();
    while (node && rowTop < targetBottom) {
        TLineImage lineImage;
        int selectLevel = DetermineLineImage(tree_, node, lineImage, tree_.TreeLinesHiddenByTheme());
        if (!node->States.Contains(nsInitialized)) tree_.InitNode(node);
        if (tree_.IsSelected(node) && !paint.Contains(toChildrenAbove)) ++selectLevel;
        // The height is read after initialisation and measuring, so that a height set by either
        // already counts for this row's bitmap and for the position of the next row.
        tree_.MeasureItemHeight(node);
        const int height = node->NodeHeight;
        // Rows left out of a selection-only picture still advance both positions below, so the
        // painted rows keep their distances.
        if (selectLevel > 0 || !options.Contains(pcSelectedOnly)) {
            rowBitmap_.SetPixelFormat(ui::pf32bit);
            rowBitmap_.SetSize(window.Width(), height);
            ui::TCanvas& row = *rowBitmap_.Canvas();
            // With this origin the row code draws in tree coordinates: x = window.Left lands on
            // the bitmap's first pixel. Vertically the row starts at 0.
            row.SetWindowOrg({window.Left, 0});
            // Shifts the brush pattern by one pixel for rows at an odd height, so dotted vertical
            // lines run on from one row's bitmap to the next.
            row.SetBrushOrigin({0, nodeTop & 1});
            TVTCellPaintInfo info;
            info.Canvas = &row;
            info.Node = node;
            info.BrushOrigin = {window.Left & 1, nodeTop & 1};
            PaintRow(row, info, window, nodeTop, options, useColumns, lineImage);
            // Back to a zero origin before the copy, so that the bitmap is read from its first
            // pixel.
            row.SetWindowOrg({0, 0});
            canvas.Draw(target.X, rowTop, &rowBitmap_);
        }
        rowTop += height;
        nodeTop += height;
        node = tree_.GetNextVisible(node, true);
    }
    if (rowTop < targetBottom)
        PaintRemainingArea(canvas, {target.X, rowTop}, targetBottom - rowTop, window, nodeTop, options,
                           useColumns);
    if (OnAfterPaint) OnAfterPaint(*this, canvas);
}

// Fills the row's background before any cell is painted. The handler may choose the action and the
// colour, but the colour is used only with eaColor; with eaNone the row keeps what the handler has
// drawn.
void TBaseLazyTree::EraseItem(ui::TCanvas& canvas, PLazyNode node, ui::TRect r, TVTPaintCallOptions options,
                              int nodeTop) {
    ui::TColor color = TreeColor();
    TItemEraseAction action = eaDefault;
    if (OnBeforeItemErase) OnBeforeItemErase(*this, canvas, node, r, color, action);
    const auto& treeOptions = tree_.Options();
    switch (action) {
    case eaNone:
        break;
    case eaColor:
        canvas.Brush()->SetStyle(ui::bsSolid);
        canvas.Brush()->SetColor(color);
        canvas.FillRect(r);
        break;
    case eaDefault:
        canvas.Brush()->SetStyle(ui::bsSolid);
        // A background picture wins over the row-wide selection shape; the highlight then comes
        // from PaintCellSelection alone.
        if (UseBackground(options)) {
            // The horizontal shift is 0 because the row canvas already has its origin at the
            // window's left. PaintRemainingArea draws on a canvas without that origin and passes
            // window.Left instead.
            PaintBackground(canvas, r, 0, nodeTop);
        } else if (options.Contains(pcSelection) && treeOptions.SelectionOptions.Contains(toFullRowSelect) &&
                   tree_.IsSelected(node) && !treeOptions.PaintOptions.Contains(toUseBlendedSelection) &&
                   !tree_.ExplorerLook()) {
            // The tree's colour goes down first, since the rounded corners of the selection leave
            // some pixels uncovered.
            canvas.Brush()->SetColor(TreeColor());
            canvas.FillRect(r);
            const bool focused = HasFocus() || treeOptions.PaintOptions.Contains(toPopupMode);
            const auto& colors = tree_.Colors();
            canvas.Brush()->SetColor(focused ? colors[TVTColors::FocusedSelectionColor]
                                             : colors[TVTColors::UnfocusedSelectionColor]);
            canvas.Pen()->SetColor(focused ? colors[TVTColors::FocusedSelectionBorderColor]
                                           : colors[TVTColors::UnfocusedSelectionBorderColor]);
            // Leaves the last pixel row to the horizontal grid line, so the selection's border
            // does not run into it.
            if (treeOptions.PaintOptions.Contains(toShowHorzGridLines)) --r.Bottom;
            canvas.RoundRect(r.Left, r.Top, r.Right, r.Bottom, selectionCurveRadius_, selectionCurveRadius_);
        } else {
            canvas.Brush()->SetColor(TreeColor());
            canvas.FillRect(r);
        }
        break;
    }
    if (OnAfterItemErase) OnAfterItemErase(*this, canvas, node, r);
}

// Composes one row on the row bitmap: background first, then the cells from left to right, then
// drop mark and selection rectangle over them. Within a cell, layout comes before drawing, and
// grid lines and selection are drawn before lines, button, images and text, so the later ones stay
// on top.
void TBaseLazyTree::PaintRow(ui::TCanvas& canvas, TVTCellPaintInfo& info, const ui::TRect& window,
                             int nodeTop, TVTPaintCallOptions options, bool useColumns,
                             const TLineImage& lineImage) {
    PLazyNode node = info.Node;
    const auto& treeOptions = tree_.Options();
    const auto& paint = treeOptions.PaintOptions;
    const int height = node->NodeHeight;
    const int indent = tree_.Indent();
    const ui::TRect itemRect{0, 0, std::max(ClientWidth(), tree_.RangeX()), height};
    const ui::TBitmap& button = ButtonBitmap(false, false);
    const int indentLevels = static_cast<int>(lineImage.size());
    // Centres the glyph in the node's innermost indent level. With an indent of 18 and a glyph 9
    // wide, 4.5 rounds up to 5; three levels add 36, which gives 41. A fixed indent leaves it at
    // 5.
    const int buttonX = static_cast<int>(std::lround((indent - button.Width()) / 2.0)) +
                        (paint.Contains(toFixedIndent) ? 0 : std::max(0, indentLevels - 1) * indent);
    const TColumnIndex mainColumn = header_.MainColumn();
    int imageHeight = 0;
    // The state image counts for the alignment only if the node has no normal image in the main
    // column.
    if (images_ && HasImage(node, tree_.IsSelected(node) ? ikSelected : ikNormal, mainColumn))
        imageHeight = images_->Height();
    else if (stateImages_ && HasImage(node, ikState, mainColumn))
        imageHeight = stateImages_->Height();
    const TVerticalAlignment align = ComputeVerticalAlignment(
        nodeAlignment_, height, node->Align, imageHeight, paint.Contains(toShowButtons), button.Height());

    bool customDraw = false;
    // A handler that draws the row itself skips the background and the cells, yet the after-paint
    // event, the drop mark and the selection rectangle still follow.
    if (OnBeforeItemPaint) OnBeforeItemPaint(*this, canvas, node, itemRect, customDraw);
    if (!customDraw) {
        info.PaintOptions = options;
        EraseItem(canvas, node, {window.Left, 0, window.Right, height}, options, nodeTop);
        auto& columns = header_.Columns();
        info.CellRect = itemRect;
        TColumnIndex column = NoColumn;
        if (useColumns) {
            column = InvalidColumn;
            // Looks for the first visible column in display order, which may differ from index
            // order. If there is none, column stays InvalidColumn, the cell gets no width, and the
            // loop below does not run.
            for (int p = 0; p < columns.Count() && column == InvalidColumn; ++p)
                if (columns[columns.ColumnFromPosition(p)].Visible()) column = columns.ColumnFromPosition(p);
            if (column == InvalidColumn) {
                info.CellRect.Right = info.CellRect.Left;
            } else {
                info.CellRect.Left = columns[column].Left();
                info.CellRect.Right = info.CellRect.Left + columns[column].Width();
            }
        }
        const bool editing = tree_.TreeStates().Contains(tsEditing) && node == tree_.FocusedNode();
        while ((column >= NoColumn || !useColumns) && info.CellRect.Left < window.Right) {
            info.Column = column;
            info.Position = useColumns ? static_cast<int>(columns[column].Position()) : 0;
            info.Alignment =
                useColumns ? static_cast<TAlignment>(columns[column].Look().Alignment) : tree_.Alignment();
            info.RightToLeft = CellRightToLeft(column);
            if (info.RightToLeft) info.Alignment = MirroredAlignment(info.Alignment);
            info.PaintOptions = options;
            // The cell being edited is painted without selection and text, as the editor stands
            // there; its images and lines are still drawn.
            const bool editedCell = editing && (!useColumns || column == editColumn_);
            if (editedCell) info.PaintOptions.Exclude(pcSelection);
            // The column's colour would cover the row highlight that EraseItem has already drawn,
            // so it is dropped for a selected row with full-row selection, as well as for columns
            // using the tree's colour.
            if (!useColumns || columns[column].Options().Contains(coParentColor) ||
                (tree_.IsSelected(node) && treeOptions.SelectionOptions.Contains(toFullRowSelect) &&
                 info.PaintOptions.Contains(pcSelection)))
                info.PaintOptions.Exclude(pcColumnColor);
            const bool isMain = column == mainColumn;
            TColumnIndex next;
            if ((useColumns && !columns[column].Visible()) ||
                (options.Contains(pcMainColumnOnly) && !isMain)) {
                next = useColumns ? columns.GetNextVisibleColumn(column) : InvalidColumn;
            } else {
                next = AdjustPaintCellRect(info);
                // Cells that end left of the window are not laid out or drawn, but the loop still
                // moves past them.
                if (window.Left < info.CellRect.Right) {
                    info.NodeWidth = DoGetNodeWidth(node, column);
                    info.ContentRect = info.CellRect;
                    if (info.RightToLeft)
                        info.ContentRect.Right -= tree_.Margin();
                    else
                        info.ContentRect.Left += tree_.Margin();
                    // Reset for each cell, because the paint info still holds the main column's
                    // values when the loop gets to the next ones.
                    info.ImageSlots[isCheck].Index = -1;
                    if (isMain && checkImages_ && treeOptions.MiscOptions.Contains(toCheckSupport)) {
                        TVTImageSlot& check = info.ImageSlots[isCheck];
                        check.Index = tree_.GetCheckImage(node);
                        check.Images = checkImages_;
                        check.Ghosted = false;
                        if (check.Index >= 0) {
                            const ui::TPoint p =
                                PlaceImage(info.ContentRect, {checkImages_->Width(), checkImages_->Height()},
                                           info.RightToLeft, align.Lines);
                            check.XPos = p.X;
                            check.YPos = p.Y;
                        }
                    }
                    const auto slotFor = [&](TVTImageKind kind, TVTImageSlotIndex slot,
                                             ui::TCustomImageList* list) {
                        // Without a list of the tree's own the event is not asked at all, and the
                        // index of -1 keeps PaintImage from drawing. A handler that supplies its
                        // own list therefore depends on the tree's list being set as well.
                        info.ImageSlots[slot].Index = -1;
                        if (!list) return;
                        GetImageIndex(info, kind, slot, list);
                        if (info.ImageSlots[slot].Index < 0) return;
                        // Laid out with the tree's own list, whatever list the event supplied.
                        const ui::TPoint p = PlaceImage(info.ContentRect, {list->Width(), list->Height()},
                                                        info.RightToLeft, align.Lines);
                        info.ImageSlots[slot].XPos = p.X;
                        info.ImageSlots[slot].YPos = p.Y;
                    };
                    slotFor(ikState, isState, stateImages_);
                    slotFor(tree_.IsSelected(node) ? ikSelected : ikNormal, isNormal, images_);
                    if (isMain) {
                        // The images were placed as if there were no indent; now they and the
                        // content move inwards together. Three levels of 18 give 54, subtracted
                        // right to left. The overlay slot needs no shift, as it is drawn at the
                        // position of the image it covers.
                        int shift = indent * (paint.Contains(toFixedIndent) ? 1 : indentLevels);
                        if (info.RightToLeft) {
                            info.ContentRect.Right -= shift;
                            shift = -shift;
                        } else {
                            info.ContentRect.Left += shift;
                        }
                        for (int slot = isNormal; slot <= isCheck; ++slot)
                            info.ImageSlots[slot].XPos += shift;
                    }
                    if (useColumns) {
                        // Keeps long content inside its column. The matching RestoreState at the
                        // end of the cell has the same condition, so the two stay paired.
                        canvas.SaveState();
                        canvas.IntersectClipRect(info.CellRect);
                    }
                    if (info.PaintOptions.Contains(pcGridLines) && paint.Contains(toShowHorzGridLines)) {
                        canvas.Font()->SetColor(tree_.Colors()[TVTColors::GridLineColor]);
                        // In bands mode the main column's line starts after the indent, because
                        // PaintTreeLines draws the band edges in that space. With two levels of 18
                        // the line leaves out the first 36 pixels.
                        if (!isMain || lineMode_ == lmNormal) {
                            DrawDottedHLine(info, info.CellRect.Left, info.CellRect.Right,
                                            info.CellRect.Bottom - 1);
                        } else {
                            const int levels = paint.Contains(toFixedIndent) ? 1 : indentLevels;
                            if (info.RightToLeft)
                                DrawDottedHLine(info, info.CellRect.Left,
                                                info.CellRect.Right - levels * indent - 1,
                                                info.CellRect.Bottom - 1);
                            else
                                DrawDottedHLine(info, info.CellRect.Left + levels * indent,
                                                info.CellRect.Right - 1, info.CellRect.Bottom - 1);
                        }
                        // Takes the line's pixel row out of the cell, so that column colour and
                        // selection do not paint over it. The full height is restored before the
                        // next column.
                        --info.CellRect.Bottom;
                        info.ContentRect.Bottom = info.CellRect.Bottom;
                    }
                    // With automatic resizing the column in the last position has no line at its
                    // right edge.
                    if (useColumns && info.PaintOptions.Contains(pcGridLines) &&
                        paint.Contains(toShowVertGridLines) &&
                        (!header_.Options().Contains(hoAutoResize) || info.Position < columns.Count() - 1)) {
                        // A right-to-left text may run on into an empty neighbour: no line through it.
                        if (!info.RightToLeft || !ColumnIsEmpty(node, column)) {
                            canvas.Font()->SetColor(tree_.Colors()[TVTColors::GridLineColor]);
                            DrawDottedVLine(info, info.CellRect.Top, info.CellRect.Bottom,
                                            info.CellRect.Right - 1);
                        }
                        // The pixel column is given up even where the line was left out, so cells
                        // keep the same width with and without it.
                        --info.CellRect.Right;
                        info.ContentRect.Right = std::min(info.ContentRect.Right, info.CellRect.Right);
                    }
                    // Has to come before tree lines, button and images, since it fills the cell's
                    // background.
                    PaintCellSelection(info, window.Left);
                    if (isMain) {
                        if (paint.Contains(toShowTreeLines) && !tree_.TreeLinesHiddenByTheme())
                            PaintTreeLines(info, align.Lines, lineImage);
                        // A node whose children are all hidden loses its button only if buttons
                        // are set to hide automatically.
                        if (paint.Contains(toShowButtons) && node->States.Contains(nsHasChildren) &&
                            (!node->States.Contains(nsAllChildrenHidden) ||
                             !treeOptions.AutoOptions.Contains(toAutoHideButtons)))
                            PaintNodeButton(info, buttonX, align.Button);
                        if (info.ImageSlots[isCheck].Index >= 0)
                            PaintCheckImage(canvas, info.ImageSlots[isCheck]);
                    }
                    PaintImage(info, isState, false);
                    PaintImage(info, isNormal, true);
                    if (!editedCell) DoPaintNode(info);
                    if (OnAfterCellPaint) OnAfterCellPaint(*this, canvas, node, column, info.CellRect);
                    if (useColumns) canvas.RestoreState();
                }
            }
            if (!useColumns || info.CellRect.Left >= window.Right || next == InvalidColumn) break;
            column = next;
            // The rectangle is set anew from the column, because grid lines have trimmed it and
            // AdjustPaintCellRect may have changed it.
            info.CellRect.Left = columns[column].Left();
            info.CellRect.Right = info.CellRect.Left + columns[column].Width();
            info.CellRect.Bottom = height;
        }
    }
    if (OnAfterItemPaint) OnAfterItemPaint(*this, canvas, node, itemRect);
    if (node == dropTargetNode_ && options.Contains(pcDropMark) &&
        tree_.Options().PaintOptions.Contains(toShowDropmark))
        PaintDropMark(canvas, itemRect);
    // The rectangle is kept in tree coordinates and is drawn piece by piece, one per row.
    // Subtracting the row's top moves it into the row: a band from 30 to 80 over a row at 36
    // becomes -6 to 44, and the bitmap cuts off the rest.
    if (tree_.IsMouseSelecting() && !tree_.SelectionRect().IsEmpty()) {
        ui::TRect band = NormalizeRect(tree_.SelectionRect());
        band.Top -= nodeTop;
        band.Bottom -= nodeTop;
        PaintSelectionRectangle(rowBitmap_, window.Left, band);
    }
}

// Blends a colour over part of the bitmap. The blending works on pixels and does not know the
// canvas origin, so originX is subtracted and the result is cut to the bitmap: with an origin of
// 100, 90 to 150 becomes 0 to 50. A rectangle wholly outside does nothing.
void TBaseLazyTree::BlendRect(ui::TBitmap& bitmap, ui::TRect r, int originX, ui::TColor color) {
    r = {std::max(0, r.Left - originX), std::max(0, r.Top), std::min(bitmap.Width(), r.Right - originX),
         std::min(bitmap.Height(), r.Bottom)};
    if (r.IsEmpty()) return;
    AlphaBlend(bitmap, bitmap, r, {r.Left, r.Top}, bmConstantAlphaAndColor, selectionBlendFactor_,
               static_cast<int>(ui::ColorToRGB(color)));
}

// Draws a plain focus frame unless blending is chosen or themes are in use. The band is given in
// canvas coordinates; originX is the canvas origin and serves only the blending. A caller that has
// already moved the band to bitmap pixels passes 0.
void TBaseLazyTree::PaintSelectionRectangle(ui::TBitmap& bitmap, int originX, const ui::TRect& band) {
    ui::TCanvas& c = *bitmap.Canvas();
    if (drawSelectionMode_ != smBlendedRectangle && !tree_.TreeStates().Contains(tsUseThemes)) {
        c.DrawFocusRect(band);
        return;
    }
    const auto& colors = tree_.Colors();
    BlendRect(bitmap, band, originX, colors[TVTColors::SelectionRectangleBlendColor]);
    c.Brush()->SetStyle(ui::bsSolid);
    c.Brush()->SetColor(colors[TVTColors::SelectionRectangleBorderColor]);
    c.FrameRect(band);
}

// Paints what lies behind the cell's content: column colour, then selection or drop target, then
// the hot item, then the focus frame. The before-paint event comes after the column colour, so a
// handler's own background is not covered by it.
void TBaseLazyTree::PaintCellSelection(TVTCellPaintInfo& info, int windowOrgX) {
    ui::TCanvas& c = *info.Canvas;
    const auto& treeOptions = tree_.Options();
    const bool gridExtensions = treeOptions.MiscOptions.Contains(toGridExtensions);
    const bool fullRow = treeOptions.SelectionOptions.Contains(toFullRowSelect);
    if (info.PaintOptions.Contains(pcColumnColor) && info.Column >= 0) {
        c.Brush()->SetStyle(ui::bsSolid);
        c.Brush()->SetColor(header_.Columns()[info.Column].Look().Color);
        c.FillRect(info.CellRect);
    }
    if (OnBeforeCellPaint)
        OnBeforeCellPaint(*this, c, info.Node, info.Column, cpmPaint, info.CellRect, info.ContentRect);
    ui::TRect inner = info.ContentRect;
    // Narrows the highlight to the node's width at its alignment. With content from 20 to 120 and
    // a width of 40 it spans 20 to 60 at the left, 80 to 120 at the right and 50 to 90 in the
    // centre. Wider nodes and grid extensions keep the full content width.
    if (!gridExtensions && info.NodeWidth < inner.Width()) {
        switch (info.Alignment) {
        case taLeftJustify:
            inner.Right = inner.Left + info.NodeWidth;
            break;
        case taRightJustify:
            inner.Left = inner.Right - info.NodeWidth;
            break;
        case taCenter:
            inner.Left = (inner.Left + inner.Right - info.NodeWidth) / 2;
            inner.Right = inner.Left + info.NodeWidth;
            break;
        }
    }
    const bool inFocusedCell = info.Column == tree_.FocusedColumn() || fullRow;
    const bool focused = HasFocus() || treeOptions.PaintOptions.Contains(toPopupMode);
    const bool selected = tree_.IsSelected(info.Node);
    // A drop target shows as one while the drop goes onto it (or it is selected anyway).
    const bool dropTarget = info.Node == dropTargetNode_ && (lastDropMode_ == dmOnNode || selected);
    // The explorer look draws one themed item across the whole row (as wide as the rows are painted),
    // cut to each cell.
    const bool explorer = tree_.ExplorerLook();
    ui::TRect rowRect{0, info.CellRect.Top, std::max(ClientWidth(), tree_.RangeX()), info.CellRect.Bottom};
    if (treeOptions.PaintOptions.Contains(toShowVertGridLines)) --rowRect.Right;
    const bool rowWide = gridExtensions || fullRow;
    const bool hotCell = treeOptions.PaintOptions.Contains(toHotTrack) && info.Node == tree_.HotNode() &&
                         (info.Column == hotColumn_ || fullRow);
    if (inFocusedCell && info.PaintOptions.Contains(pcSelection) && (selected || dropTarget)) {
        if (rowWide) inner = info.CellRect;
        if (explorer && !dropTarget) {
            // A hot cell is left to the step below, which draws a combined state; painting both
            // would put one themed item over another.
            if (!inner.IsEmpty() && !hotCell)
                PaintExplorerItem(info, rowWide ? rowRect : inner, rowWide,
                                  HasFocus() ? ui::TThemedTreeItem::Selected
                                             : ui::TThemedTreeItem::SelectedNotFocus);
        } else if (!inner.IsEmpty()) {
            const auto& colors = tree_.Colors();
            using C = TVTColors;
            c.Brush()->SetStyle(ui::bsSolid);
            c.Brush()->SetColor(colors[dropTarget ? C::DropTargetColor
                                       : focused  ? C::FocusedSelectionColor
                                                  : C::UnfocusedSelectionColor]);
            c.Pen()->SetColor(colors[dropTarget ? C::DropTargetBorderColor
                                     : focused  ? C::FocusedSelectionBorderColor
                                                : C::UnfocusedSelectionBorderColor]);
            // Blending goes straight into rowBitmap_, so info.Canvas has to be that bitmap's
            // canvas and windowOrgX its horizontal origin.
            if (treeOptions.PaintOptions.Contains(toUseBlendedSelection))
                BlendRect(rowBitmap_, inner, windowOrgX, c.Brush()->Color());
            else
                c.RoundRect(inner.Left, inner.Top, inner.Right, inner.Bottom, selectionCurveRadius_,
                            selectionCurveRadius_);
        }
    }
    // If the selection is permanently hidden, a selected node looks merely hot, so the mouse does
    // not reveal what the option conceals.
    if (explorer && hotCell)
        PaintExplorerItem(info, rowWide ? rowRect : inner, rowWide,
                          selected && !treeOptions.PaintOptions.Contains(toAlwaysHideSelection)
                              ? ui::TThemedTreeItem::HotSelected
                              : ui::TThemedTreeItem::Hot);
    // Full-row focus in the explorer look frames the row, whichever cell has the focus.
    const bool rowFocus = explorer && fullRow && !treeOptions.SelectionOptions.Contains(toExtendedFocus);
    // Normally the frame is drawn in the focused column alone. With row focus each cell draws the
    // row's whole frame, and the clipping set by PaintRow leaves the slice that belongs to it.
    if (inFocusedCell && info.PaintOptions.Contains(pcFocusRect) && focused &&
        info.Node == tree_.FocusedNode() && (info.Column == tree_.FocusedColumn() || rowFocus)) {
        ui::TRect frame = rowFocus ? rowRect : gridExtensions ? info.CellRect : inner;
        // One pixel further in, so the frame does not lie on the edge of the themed item.
        if (explorer) frame = {frame.Left + 1, frame.Top + 1, frame.Right - 1, frame.Bottom - 1};
        c.DrawFocusRect(frame);
    }
}

// Draws the item at its full size and lets the clip cut out this cell's share, so the borders of a
// row-wide item appear only at the row's ends and not at every column. The state is saved and
// restored to keep that clip from affecting later drawing.
void TBaseLazyTree::PaintExplorerItem(TVTCellPaintInfo& info, const ui::TRect& r, bool clipToCell,
                                      ui::TThemedTreeItem state) {
    ui::TCanvas& c = *info.Canvas;
    c.SaveState();
    if (clipToCell) c.IntersectClipRect(info.CellRect);
    ui::DrawThemedTreeItem(c, r, state);
    c.RestoreState();
}

// Fills the space below the last row in a bitmap of its own, then copies it in one step.
// Coordinates start at 0 here, so tree positions have window.Left and treeTop subtracted. A
// handler that reports the background as handled replaces picture, colours and columns, but the
// selection rectangle is still drawn.
void TBaseLazyTree::PaintRemainingArea(ui::TCanvas& canvas, ui::TPoint target, int height,
                                       const ui::TRect& window, int treeTop, TVTPaintCallOptions options,
                                       bool useColumns) {
    ui::TBitmap area(window.Width(), height, ui::pf32bit);
    ui::TCanvas& c = *area.Canvas();
    const ui::TRect whole{0, 0, window.Width(), height};
    bool handled = false;
    if (OnPaintBackground) OnPaintBackground(*this, c, whole, handled);
    if (!handled && UseBackground(options)) {
        PaintBackground(c, whole, window.Left, treeTop);
    } else if (!handled) {
        c.Brush()->SetStyle(ui::bsSolid);
        c.Brush()->SetColor(TreeColor());
        c.FillRect(whole);
        if (useColumns) {
            auto& columns = header_.Columns();
            const auto& paint = tree_.Options().PaintOptions;
            const bool fullGrid = options.Contains(pcGridLines) && paint.Contains(toFullVertGridLines) &&
                                  paint.Contains(toShowVertGridLines);
            c.Font()->SetColor(tree_.Colors()[TVTColors::GridLineColor]);
            // Carries nothing but the canvas, which is the one field DrawDottedVLine reads.
            TVTCellPaintInfo info;
            info.Canvas = &c;
            for (int p = 0; p < columns.Count(); ++p) {
                const TLazyTreeColumn& column = columns[columns.ColumnFromPosition(p)];
                if (!column.Visible()) continue;
                ui::TRect r{column.Left() - window.Left, 0, column.Left() + column.Width() - window.Left,
                            height};
                // Columns come in display order, so those left of the window are passed over and
                // the first one beyond its right edge ends the loop. With window.Left 100, a
                // column from 80 to 140 becomes -20 to 40 and is partly painted.
                if (r.Right <= 0) continue;
                if (r.Left >= whole.Right) break;
                if (fullGrid &&
                    (!header_.Options().Contains(hoAutoResize) || column.Index() < columns.Count() - 1)) {
                    // The line is drawn first and its pixel taken off the rectangle, so the
                    // column's colour does not cover it.
                    DrawDottedVLine(info, r.Top, r.Bottom, r.Right - 1);
                    --r.Right;
                }
                if (!column.Options().Contains(coParentColor)) {
                    c.Brush()->SetColor(column.Look().Color);
                    c.FillRect(r);
                }
            }
        }
    }
    if (tree_.IsMouseSelecting() && !tree_.SelectionRect().IsEmpty()) {
        ui::TRect band = NormalizeRect(tree_.SelectionRect());
        // The band is moved on both axes because this bitmap has no window origin, which is also
        // why the origin passed along is 0.
        const int dx = -window.Left, dy = -treeTop;
        PaintSelectionRectangle(area, 0, {band.Left + dx, band.Top + dy, band.Right + dx, band.Bottom + dy});
    }
    canvas.Draw(target.X, target.Y, &area);
}

} // namespace lazytree
