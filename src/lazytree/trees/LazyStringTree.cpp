/*
 * Draws, measures and edits nodes whose text comes from event handlers rather than from storage in
 * the tree. GetText is the common source for painting, measuring, hints, searching and saving. The
 * width of the main column's text is kept in a slot inside the node, where zero means not
 * measured; a change of text, font or margin sets it back to zero. Painting sets up the font, lets
 * the handler alter it, shortens the text if the cell is too narrow and then draws, with the
 * static text following the normal text.
 */
#include "lazytree/trees/LazyStringTree.h"

#include "lazytree/trees/StringEditLink.h"

#include "lazytree/exchange/LazyTreeUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/canvas/TextLayout.h"

#include <cstring>

namespace lazytree {

namespace {

const std::u16string kEllipsis = u"...";

// Colour is left out on purpose: it does not alter a text's width, so a handler that changes only
// the colour does not force a new measurement.
bool SameTextFont(const ui::TFont& a, const ui::TFont& b) {
    return a.Name() == b.Name() && a.Size() == b.Size() && a.Style() == b.Style();
}

} // namespace

// Reserves four bytes in the internal data of the nodes; TextWidthCache adds the returned offset
// to a node's address to reach them.
TCustomLazyStringTree::TCustomLazyStringTree(ui::TComponent* owner)
    : TBaseLazyTree(owner), textWidthOffset_(Tree().AllocateInternalDataArea(sizeof(uint32_t))) {}

TCustomLazyStringTree::~TCustomLazyStringTree() = default;

void TCustomLazyStringTree::SetDefaultText(std::u16string value) {
    if (defaultText_ == value) return;
    defaultText_ = std::move(value);
    // Nodes whose handler leaves the default text in place have its width cached, so the widths go
    // with it.
    ClearTextWidths();
    Invalidate();
}

void TCustomLazyStringTree::SetTextMargin(int value) {
    if (textMargin_ == value) return;
    textMargin_ = value;
    // The cached widths include the margin on both sides.
    ClearTextWidths();
    Invalidate();
}

void TCustomLazyStringTree::SetStringOptions(TVTStringOptions value) {
    // Only the static text shows on screen, so a change of the other string options needs no
    // repaint.
    const bool staticChanged = value.Contains(toShowStaticText) != stringOptions_.Contains(toShowStaticText);
    stringOptions_ = value;
    if (staticChanged) Invalidate();
}

std::u16string TCustomLazyStringTree::GetText(PLazyNode node, TColumnIndex column) {
    RTL_ASSERT_MSG(node, "Node must not be nil.");
    // The node is initialised before the handler is asked, so asking for a text can itself run the
    // node's initialisation.
    if (!node->States.Contains(nsInitialized)) Tree().InitNode(node);
    // The handler receives the default text and may leave it as it is.
    std::u16string text = defaultText_;
    if (OnGetText) OnGetText(*this, node, column, ttNormal, text);
    return text;
}

// The new text is not kept here: the OnNewText handler has to store it, or the next GetText
// returns the old one. The cached width and the measured height are dropped afterwards. Within an
// update bracket the scroll bar is left alone.
void TCustomLazyStringTree::SetText(PLazyNode node, TColumnIndex column, const std::u16string& text) {
    if (OnNewText) OnNewText(*this, node, column, text);
    if (Tree().UpdateCount() == 0) Tree().UpdateHorizontalScrollBar();
    DoNodeInvalidated(node);
    Tree().InvalidateNode(node);
}

void TCustomLazyStringTree::WriteNodeExtras(rtl::TStream& stream, PLazyNode node) {
    // Uninitialised nodes are skipped, since GetText would initialise them merely to save them.
    if (!stringOptions_.Contains(toSaveCaptions) || !node->States.Contains(nsInitialized)) return;
    const std::u16string text = GetText(node, Header().MainColumn());
    if (text.empty()) return;
    // The chunk is its type and its length in bytes, then the UTF-16 text without a terminator:
    // "abc" gives a length of 6 and six bytes.
    const int32_t header[2] = {TLazyTreeModel::kCaptionChunk, static_cast<int32_t>(text.size() * 2)};
    stream.WriteBuffer(header, sizeof header);
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size() * 2));
}

bool TCustomLazyStringTree::ReadExtraChunk(rtl::TStream& stream, int chunkType, int chunkSize,
                                           PLazyNode node) {
    // Returning false before anything is read leaves the stream at the start of the chunk's data
    // for another reader.
    if (chunkType != TLazyTreeModel::kCaptionChunk) return false;
    std::u16string text(static_cast<std::size_t>(chunkSize / 2), u'\0');
    stream.ReadBuffer(text.data(), static_cast<int64_t>(text.size() * 2));
    // Going through SetText hands the loaded caption to OnNewText, just as an edit does.
    SetText(node, Header().MainColumn(), text);
    return true;
}

// ---- The width cache ----

uint32_t* TCustomLazyStringTree::TextWidthCache(PLazyNode node) const {
    // The root gets no slot, so callers must expect a null pointer for it.
    if (!node || node->IsRoot()) return nullptr;
    return reinterpret_cast<uint32_t*>(reinterpret_cast<std::byte*>(node) + textWidthOffset_);
}

// Reads the slot without measuring, so 0 may also mean that the width is not known yet.
int TCustomLazyStringTree::CachedTextWidth(PLazyNode node) const {
    const uint32_t* cache = TextWidthCache(node);
    return cache ? static_cast<int>(*cache) : 0;
}

void TCustomLazyStringTree::DoNodeInitialized(PLazyNode node) {
    if (uint32_t* cache = TextWidthCache(node)) *cache = 0;
}

void TCustomLazyStringTree::DoNodeInvalidated(PLazyNode node) {
    if (uint32_t* cache = TextWidthCache(node)) *cache = 0;
    // A new text may wrap differently, so the height has to be measured again as well.
    node->States.Exclude(nsHeightMeasured);
}

// Walks every existing node without initialising any.
void TCustomLazyStringTree::ClearTextWidths() {
    auto& t = Tree();
    for (PLazyNode node = t.GetFirstNoInit(); node; node = t.GetNextNoInit(node))
        *TextWidthCache(node) = 0;
}

void TCustomLazyStringTree::FontChanged() {
    // Zero makes PaintNormalText measure the ellipsis again in the new font.
    ellipsisWidth_ = 0;
    ClearTextWidths();
}

int TCustomLazyStringTree::DoTextMeasuring(ui::TCanvas& canvas, PLazyNode node, TColumnIndex column,
                                           const std::u16string& text) {
    int width = canvas.TextWidth(text);
    if (node->States.Contains(nsMultiline)) {
        // For a multiline node the text is laid out but not drawn (DT_CALCRECT), and the width of
        // the resulting rectangle replaces the single-line width.
        ui::TRect r{0, 0, width, 0};
        canvas.DrawText(text, r, ui::DT_CALCRECT | ui::DT_WORDBREAK | ui::DT_EDITCONTROL | ui::DT_NOPREFIX);
        width = r.Width();
    }
    // The handler runs last and can override the measured width through its reference argument.
    if (OnMeasureTextWidth) OnMeasureTextWidth(*this, canvas, node, column, text, width);
    return width;
}

int TCustomLazyStringTree::CalculateTextWidth(ui::TCanvas& canvas, PLazyNode node, TColumnIndex column,
                                              const std::u16string& text) {
    // Both margins belong to the result: a margin of 4 and a text 50 wide give 58, and an empty
    // text gives 8.
    int width = 2 * textMargin_;
    if (text.empty()) return width;
    canvas.SetFont(Font());
    // The handler may change the canvas font, so it has to run before the measuring; otherwise the
    // width would not fit the text as painted.
    if (OnPaintText) OnPaintText(*this, canvas, node, column, ttNormal);
    return width + DoTextMeasuring(canvas, node, column, text);
}

int TCustomLazyStringTree::DoGetNodeWidth(PLazyNode node, TColumnIndex column) {
    // Multiline text wraps inside its column, so the column's width is the node's width and
    // nothing is measured.
    if (node->States.Contains(nsMultiline) && Header().Columns().IsValidColumn(column))
        return Header().Columns()[column].Width();
    ui::TCanvas& canvas = MeasureCanvas();
    // Only the main column has a slot in the node; the other columns are measured on each call.
    if (column != Header().MainColumn())
        return CalculateTextWidth(canvas, node, column, GetText(node, column));
    uint32_t* cache = TextWidthCache(node);
    if (!cache) return 0;
    // With a zero margin an empty text measures 0, which looks like an unmeasured slot and is
    // simply measured again next time.
    if (*cache == 0)
        *cache = static_cast<uint32_t>(CalculateTextWidth(canvas, node, column, GetText(node, column)));
    return static_cast<int>(*cache);
}

void TCustomLazyStringTree::QueryEditorTextInfo(PLazyNode node, TColumnIndex column, ui::TFont& font,
                                                ui::TRect& r, std::u16string& text) {
    NodeTextFont(node, column, font);
    ui::TCanvas& canvas = MeasureCanvas();
    // The line height has to come from the node's own font, which a handler may have made larger
    // than the tree's.
    canvas.SetFont(&font);
    const int lineHeight = canvas.TextHeight(u"Wg");
    text = GetText(node, column);
    r = Tree().GetDisplayRect(node, column, true, !node->States.Contains(nsMultiline), true);
    // Keeps the editor off the pixel row of the horizontal grid line.
    if (Tree().Options().PaintOptions.Contains(toShowHorzGridLines)) --r.Bottom;
    // Makes the rectangle one line high around its middle. With Top 100, Bottom 118 and a line of
    // 20, grow is 1 and the result is 99 to 119; with Bottom 130 it is -5, which gives 105 to 125.
    const int grow = (r.Top + lineHeight - r.Bottom) / 2;
    r.Top -= grow;
    r.Bottom += grow;
}

void TCustomLazyStringTree::NodeTextFont(PLazyNode node, TColumnIndex column, ui::TFont& font) {
    ui::TCanvas& canvas = MeasureCanvas();
    // The handler is called only for its effect on the canvas font, which is then copied out; no
    // text is painted.
    if (OnPaintText) OnPaintText(*this, canvas, node, column, ttNormal);
    font.Assign(canvas.Font());
}

// Finds the height of the wrapped text by laying it out in the width the cell offers. An empty
// text argument means the node's own text, and without a valid column the client width is the
// limit.
int TCustomLazyStringTree::ComputeNodeHeight(PLazyNode node, TColumnIndex column, std::u16string text) {
    if (text.empty()) text = GetText(node, column);
    ui::TRect r{0, 0, ClientWidth(), 0};
    auto& columns = Header().Columns();
    if (columns.IsValidColumn(column)) {
        // In a column 100 wide, with a text margin of 4, a tree margin of 4 and an indent of 20,
        // the text runs from 28 to 96, so it wraps at 68.
        r.Left = textMargin_ + Tree().Margin() + NodeIndent(node, column);
        r.Right = columns[column].Width() - textMargin_;
        // With auto-span the text may run on over the empty columns that follow, up to the first
        // one with content; next is tested for being negative before it is used as a column.
        for (TColumnIndex next = columns.GetNextVisibleColumn(column);
             Tree().Options().AutoOptions.Contains(toAutoSpanColumns) && next >= 0 &&
             ColumnIsEmpty(node, next);
             next = columns.GetNextVisibleColumn(next))
            r.Right += columns[next].Width();
    }
    ui::TCanvas& canvas = MeasureCanvas();
    return canvas.DrawText(text, r, ui::DT_TOP | ui::DT_WORDBREAK | ui::DT_NOPREFIX | ui::DT_CALCRECT);
}

bool TCustomLazyStringTree::ColumnIsEmpty(PLazyNode node, TColumnIndex column) {
    // A column with text is not empty; without text the base class decides.
    if (!GetText(node, column).empty()) return false;
    return TBaseLazyTree::ColumnIsEmpty(node, column);
}

// Widens the cell over the empty columns to its right and returns the next column to paint,
// negative when none is left. If column 0 is followed by an empty column 1 of width 50 and a
// filled column 2, the cell grows by 50 and 2 is returned. Right-to-left cells are left to the
// base class.
TColumnIndex TCustomLazyStringTree::AdjustPaintCellRect(TVTCellPaintInfo& info) {
    auto& columns = Header().Columns();
    if (!Tree().Options().AutoOptions.Contains(toAutoSpanColumns) || columns.Count() == 0 || info.RightToLeft)
        return TBaseLazyTree::AdjustPaintCellRect(info);
    TColumnIndex next = columns.GetNextVisibleColumn(info.Column);
    for (; next >= 0 && ColumnIsEmpty(info.Node, next); next = columns.GetNextVisibleColumn(next))
        info.CellRect.Right += columns[next].Width();
    return next;
}

std::u16string TCustomLazyStringTree::GetNodeHint(PLazyNode node, TColumnIndex column,
                                                  TVTTooltipLineBreakStyle& lineBreakStyle) {
    std::u16string text = TBaseLazyTree::GetNodeHint(node, column, lineBreakStyle);
    // The handler starts from the base class's hint and may replace both the text and the line
    // break style.
    if (OnGetHint) OnGetHint(*this, node, column, lineBreakStyle, text);
    return text;
}

std::u16string TCustomLazyStringTree::GetNodeToolTip(PLazyNode node, TColumnIndex column,
                                                     TVTTooltipLineBreakStyle& lineBreakStyle) {
    // With a hint handler the tooltip shows the hint; otherwise it shows the cell's full text.
    if (OnGetHint) return GetNodeHint(node, column, lineBreakStyle);
    lineBreakStyle = hlbDefault;
    return GetText(node, column);
}

// ---- Painting ----

bool TCustomLazyStringTree::PaintTextChangedFont(ui::TCanvas& canvas, PLazyNode node, TColumnIndex column,
                                                 TVSTTextType type) {
    if (!OnPaintText) return false;
    ui::TFont before;
    // A copy is needed because the handler alters the canvas font in place.
    before.Assign(canvas.Font());
    OnPaintText(*this, canvas, node, column, type);
    return !SameTextFont(before, *canvas.Font());
}

void TCustomLazyStringTree::DoPaintNode(TVTCellPaintInfo& info) {
    const std::u16string text = GetText(info.Node, info.Column);
    if (!text.empty()) PaintNormalText(info, text);
    // Static text is set NodeWidth away from one edge of the cell, which fits only a single line
    // that starts at that edge, so centred trees and multiline nodes show none.
    if (Tree().Alignment() != taCenter && !info.Node->States.Contains(nsMultiline) &&
        stringOptions_.Contains(toShowStaticText)) {
        // Starts empty rather than with the default text, so a handler that ignores ttStatic adds
        // nothing.
        std::u16string staticText;
        if (OnGetText) OnGetText(*this, info.Node, info.Column, ttStatic, staticText);
        if (!staticText.empty()) PaintStaticText(info, staticText);
    }
}

void TCustomLazyStringTree::InitializeTextProperties(TVTCellPaintInfo& info) {
    ui::TCanvas& canvas = *info.Canvas;
    canvas.SetFont(Font());
    const auto& options = Tree().Options();
    // The explorer look marks hot and selected items with its own item, not with the text.
    const bool explorer = Tree().ExplorerLook();
    // The hot colour is set before the selection colour, so a node that is both hot and
    // highlighted ends up in the highlight colour.
    if (options.PaintOptions.Contains(toHotTrack) && info.Node == Tree().HotNode()) {
        if (!explorer) canvas.Font()->SetStyle(canvas.Font()->Style() + ui::TFontStyles{ui::fsUnderline});
        canvas.Font()->SetColor(Tree().Colors()[TVTColors::HotColor]);
    }
    // Without full row selection only the focused column can take the highlight colour.
    if (explorer || !info.PaintOptions.Contains(pcSelection) ||
        (info.Column != Tree().FocusedColumn() && !options.SelectionOptions.Contains(toFullRowSelect)))
        return;
    const bool dropTarget = info.Node == DropTargetNode();
    // The highlight colour goes to a node being dropped on, and to a selected node if it is the
    // drop target, the tree has the focus or popup mode is set.
    if ((dropTarget && LastDropMode() == dmOnNode) ||
        (Tree().IsSelected(info.Node) &&
         (dropTarget || HasFocus() || options.PaintOptions.Contains(toPopupMode))))
        canvas.Font()->SetColor(ui::clHighlightText);
}

// The steps build on one another: the default font and colours come first, then the handler's
// changes, then the choice of format and shortening, which needs the final font, and last the
// disabled colour.
void TCustomLazyStringTree::PaintNormalText(TVTCellPaintInfo& info, std::u16string text) {
    InitializeTextProperties(info);
    ui::TCanvas& canvas = *info.Canvas;
    PLazyNode node = info.Node;
    ui::TRect r = info.ContentRect;
    r.Left += textMargin_;
    r.Right -= textMargin_;
    const ui::TTextFormat alignment = info.Alignment == taRightJustify ? ui::DT_RIGHT
                                      : info.Alignment == taCenter     ? ui::DT_CENTER
                                                                       : ui::DT_LEFT;
    ui::TTextFormat format;
    if (node->States.Contains(nsMultiline)) {
        if (OnPaintText) OnPaintText(*this, canvas, node, info.Column, ttNormal);
        format = ui::DT_WORDBREAK | ui::DT_EDITCONTROL | ui::DT_END_ELLIPSIS | ui::DT_NOPREFIX | alignment;
        if (info.RightToLeft) format |= ui::DT_RTLREADING;
    } else {
        // Measured once and kept until FontChanged, as it would otherwise be repeated for each
        // painted cell.
        if (ellipsisWidth_ == 0) ellipsisWidth_ = MeasureCanvas().TextWidth(kEllipsis);
        int ellipsisWidth = ellipsisWidth_;
        int nodeWidth = info.NodeWidth;
        if (PaintTextChangedFont(canvas, node, info.Column, ttNormal)) {
            // Measured again in the handler's font.
            ellipsisWidth = 0;
            // info.NodeWidth may have been taken in another font, so the width is rebuilt in the
            // same form, with both margins included.
            nodeWidth = 2 * textMargin_ + canvas.TextWidth(text);
        }
        format = ui::DT_SINGLELINE | ui::DT_VCENTER | ui::DT_NOPREFIX;
        if (info.RightToLeft) format |= ui::DT_RTLREADING;
        // Without a column there is no cell width to keep to, so the text is not shortened.
        if (info.Column < 0) {
            format |= alignment;
        } else if (r.Width() < nodeWidth - 2 * textMargin_) {
            // nodeWidth includes the margins and r does not: a node width of 108 with a margin of
            // 4 needs 100, so a rectangle 80 wide has the text shortened to 80.
            text = DoShortenString(canvas, node, info.Column, text, r.Width(), ellipsisWidth);
            // A shortened text fills the cell: centred it starts at the left.
            if (alignment == ui::DT_RIGHT) format |= ui::DT_RIGHT;
        } else {
            format |= alignment;
        }
    }
    // Set after the handler has run, so a disabled node or tree overrides the handler's colour.
    if (node->States.Contains(nsDisabled) || !Tree().Enabled())
        canvas.Font()->SetColor(Tree().Colors()[TVTColors::DisabledColor]);
    // A clear brush leaves the background and selection already painted behind the text visible.
    canvas.Brush()->SetStyle(ui::bsClear);
    DoTextDrawing(info, text, r, format);
}

void TCustomLazyStringTree::PaintStaticText(TVTCellPaintInfo& info, const std::u16string& text) {
    ui::TCanvas& canvas = *info.Canvas;
    canvas.SetFont(Font());
    const auto& options = Tree().Options();
    if (options.SelectionOptions.Contains(toFullRowSelect) && Tree().IsSelected(info.Node) &&
        (HasFocus() || options.PaintOptions.Contains(toPopupMode)))
        canvas.Font()->SetColor(ui::clHighlightText);
    // The handler sees the highlight colour and may replace it, but the disabled colour below
    // still wins.
    if (OnPaintText) OnPaintText(*this, canvas, info.Node, info.Column, ttStatic);
    if (info.Node->States.Contains(nsDisabled) || !Tree().Enabled())
        canvas.Font()->SetColor(Tree().Colors()[TVTColors::DisabledColor]);
    // Static text begins beyond the normal text: with Left 20, a node width of 58 and a margin of
    // 4 it starts at 82. Right-justified cells give up the same space on the right.
    ui::TRect r = info.ContentRect;
    if (info.Alignment == taRightJustify)
        r.Right -= info.NodeWidth + textMargin_;
    else
        r.Left += info.NodeWidth + textMargin_;
    canvas.Brush()->SetStyle(ui::bsClear);
    canvas.DrawText(text, r,
                    ui::DT_SINGLELINE | ui::DT_VCENTER | ui::DT_NOPREFIX |
                        (info.RightToLeft ? ui::DT_RTLREADING | ui::DT_RIGHT : 0));
}

void TCustomLazyStringTree::DoTextDrawing(TVTCellPaintInfo& info, const std::u16string& text, ui::TRect r,
                                          ui::TTextFormat format) {
    // A handler that draws the text itself clears this flag to suppress the standard drawing.
    bool defaultDraw = true;
    if (OnDrawText) OnDrawText(*this, *info.Canvas, info.Node, info.Column, text, r, defaultDraw);
    if (defaultDraw) info.Canvas->DrawText(text, r, format);
}

std::u16string TCustomLazyStringTree::DoShortenString(ui::TCanvas& canvas, PLazyNode node,
                                                      TColumnIndex column, const std::u16string& text,
                                                      int width, int ellipsisWidth) {
    std::u16string result;
    bool done = false;
    if (OnShortenString) OnShortenString(*this, canvas, node, column, text, width, result, done);
    // The handler's result counts only when it sets done, and then even an empty result is used.
    if (done) return result;
    return ShortenString([&canvas](std::u16string_view s) { return canvas.TextWidth(s); }, text, width,
                         ellipsisWidth);
}

PVTEditLink TCustomLazyStringTree::DoCreateEditor(PLazyNode node, TColumnIndex column) {
    // With a handler assigned the base class creates the editor; otherwise the plain string editor
    // is used.
    if (OnCreateEditor) return TBaseLazyTree::DoCreateEditor(node, column);
    return std::make_shared<TStringEditLink>();
}

int TCustomLazyStringTree::DoIncrementalSearch(PLazyNode node, const std::u16string& searchText) {
    if (Tree().OnIncrementalSearch) return TBaseLazyTree::DoIncrementalSearch(node, searchText);
    // Zero means a match. The comparison is an exact, case-sensitive prefix test on the focused
    // column, so "Ab" finds "Abc" but not "abc", and an empty search text matches any node.
    return GetText(node, Tree().FocusedColumn()).starts_with(searchText) ? 0 : 1;
}

void TCustomLazyStringTree::AssignOptions(const TBaseLazyTree& from) {
    // String options are copied only from another string tree; from other trees just the base
    // options are taken over.
    if (const auto* strings = dynamic_cast<const TCustomLazyStringTree*>(&from))
        SetStringOptions(strings->StringOptions());
    TBaseLazyTree::AssignOptions(from);
}

} // namespace lazytree
