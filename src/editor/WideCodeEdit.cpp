/*
 * Paints the code editor's window and turns keyboard, mouse, scroll bar and focus messages into
 * calls on the model, which holds the text, caret, selection and scroll position. Painting walks
 * the visible lines, carries the highlighter's range from one line to the next, splits tokens at
 * the selection and draws the gutter over the result. A mouse press sets flags that later moves,
 * releases, the scroll timer and the drag callbacks read to tell selecting, clicking and dragging
 * apart. Layout rests on the cell size and client size, so font and size changes are passed to the
 * model before the window is repainted.
 */
#include "editor/WideCodeEdit.h"

#include "core/uUnicode.h"
#include "editor/WCEGradient.h"
#include "editor/WCEHighlighter.h"
#include "imaging/uPngResources.h"
#include "imaging/uProgramArtwork.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/Metrics.h"
#include "platform/ui/canvas/TextLayout.h"
#include "platform/ui/controls/Clock.h"
#include "platform/ui/controls/Mouse.h"
#include "platform/ui/dragdrop/DragManager.h"
#include "platform/ui/messages/WindowNotices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

namespace editor {

using namespace ui;

namespace {

// Marks a colour as unset: Resolve swaps in a fallback for it, and PaintRow ignores it in a line
// style.
constexpr TColor clDefaultColor = 0x20000000;

// The key map's modifier bits of a key stroke.
editor::TShiftState KeyShift(ui::TShiftState shift) {
    // Both namespaces declare ssShift, ssAlt and ssCtrl, as set members in ui and as bits in
    // editor, so the qualifiers matter while ui is imported here.
    return uint8_t((shift.Contains(ui::ssShift) ? editor::ssShift : 0) |
                   (shift.Contains(ui::ssAlt) ? editor::ssAlt : 0) |
                   (shift.Contains(ui::ssCtrl) ? editor::ssCtrl : 0));
}

TColor Resolve(TColor color, TColor fallback) {
    return color == clDefaultColor ? fallback : color;
}

// The ten bookmark glyphs, loaded once for the program's life; a missing one stays null.
const imaging::TPNGObject* BookmarkGlyph(int index) {
    // A local static loads the images at the first request instead of at program start. at()
    // throws for an index outside the bookmark range.
    static const auto glyphs = [] {
        std::array<std::unique_ptr<imaging::TPNGObject>, TWideCodeEditModel::kBookmarkCount> loaded;
        for (std::size_t k = 0; k < loaded.size(); ++k)
            loaded[k] = imaging::LoadPngResource(u"GUTTER_BOOKMARK_" + std::u16string(1, char16_t(u'0' + k)));
        return loaded;
    }();
    return glyphs.at(std::size_t(index)).get();
}

void InstallDragCursors() {
    // The static's initializer runs once, so further editors do not load the cursors again.
    static const bool installed = [] {
        imaging::ProgramArtwork(); // puts the cursors among the resources
        ScreenCursors().Set(TCustomWideCodeEdit::crDragMove, LoadCursorResource("DRAGMOVE"));
        ScreenCursors().Set(TCustomWideCodeEdit::crDragCopy, LoadCursorResource("DRAGCOPY"));
        return true;
    }();
    (void)installed;
}

} // namespace

// A run of a line's characters in one set of colours.
struct TCustomWideCodeEdit::TPiece {
    int first = 0; // character indexes, end exclusive
    int end = 0;
    TColor fg = 0;
    TColor bg = 0;
    TFontStyles style;
};

TCustomWideCodeEdit::TCustomWideCodeEdit(TComponent* owner)
    : TCustomControl(owner), lineNumberFont_(std::make_unique<TFont>()) {
    SetBounds(0, 0, 200, 150);
    SetColor(clWindow);
    SetTabStop(true);
    SetBorderStyle(bsSingle);
    SetCursor(crIBeam);
    SetParentFont(false);
    Font()->SetName("Courier New");
    Font()->SetSize(10);
    lineNumberFont_->SetName("Courier New");
    lineNumberFont_->SetSize(8);
    model_.SetView(this);
    model_.SetClipboard(&clipboard_);
    InstallDragCursors();
    // Comes last because it reads both fonts set up above and hands their metrics to the model.
    MeasureFont();
}

TCustomWideCodeEdit::~TCustomWideCodeEdit() {
    // model_ is a member and outlives this body, so it is detached first and cannot call back into
    // a control that is being torn down.
    model_.SetView(nullptr);
}

int TCustomWideCodeEdit::BookmarkGlyphWidth() {
    const imaging::TPNGObject* glyph = BookmarkGlyph(0);
    // The first glyph gives the width for all ten, so its resource has to be present.
    RTL_ASSERT(glyph);
    return glyph->Width();
}

// ---- metrics

void TCustomWideCodeEdit::MeasureFont() {
    // A one-pixel bitmap supplies a canvas to measure on, so this also works in the constructor,
    // before there is a window.
    TBitmap probe;
    probe.SetSize(1, 1);
    TCanvas& canvas = *probe.Canvas();
    // The cell is measured on a bold italic copy, since tokens may be painted in those styles;
    // Font() itself stays unchanged.
    TFont bold;
    bold.Assign(Font());
    bold.SetStyle({fsBold, fsItalic});
    canvas.SetFont(&bold);
    const TTextMetric metric = canvas.TextMetrics();
    // The cached glyph widths were measured with the old font and would misplace wide characters
    // in the new one.
    wideGlyphWidths_.clear();
    model_.SetCharWidth(std::max(metric.tmAveCharWidth, 1));
    model_.SetLineHeight(metric.tmHeight + metric.tmExternalLeading);
    canvas.SetFont(lineNumberFont_.get());
    model_.SetLineNumberCharWidth(canvas.TextWidth(std::u16string_view(u"W")));
    UpdateClientSize();
}

void TCustomWideCodeEdit::UpdateClientSize() {
    model_.SetClientSize(ClientWidth(), ClientHeight());
}

void TCustomWideCodeEdit::ApplyFont() {
    TCustomControl::ApplyFont();
    MeasureFont();
    Invalidate();
}

void TCustomWideCodeEdit::BoundsChanged() {
    TCustomControl::BoundsChanged();
    UpdateClientSize();
    // Puts the unchanged top line through the model's setter again, now that the window height may
    // differ.
    model_.SetTopLine(model_.TopLine());
    UpdateScrollBars();
}

void TCustomWideCodeEdit::CreateWnd() {
    TCustomControl::CreateWnd();
    SetImeEnabled(true);
    SetScrollBarDisableNoScroll(SB_VERT, true);
    SetScrollBarDisableNoScroll(SB_HORZ, true);
    UpdateClientSize();
    UpdateScrollBars();
}

// ---- view

void TCustomWideCodeEdit::InvalidateLines(int first, int last) {
    if (!HandleAllocated()) return;
    const int top = model_.TopLine() - 1;
    first = std::max(first, top);
    last = std::min(last, top + model_.LinesInWindow() + 1);
    if (first > last) return;
    const int h = model_.LineHeight();
    InvalidateRect({0, (first - top) * h, ClientWidth(), (last - top + 1) * h});
}

// The distance is ignored and the whole window repainted. The system caret does not move with the
// text, so it is placed again.
void TCustomWideCodeEdit::ScrollLines(int) {
    Invalidate();
    ShowCaretAt();
}

void TCustomWideCodeEdit::SetRedraw(bool on) {
    if (on) Invalidate();
}

void TCustomWideCodeEdit::UpdateScrollBars() {
    if (!HandleAllocated() || model_.InUpdate() || ClientWidth() < 1) return;
    const int count = model_.Content().Count();
    const int lines = model_.LinesInWindow();
    TScrollInfo vert;
    // The bar counts from 0 and TopLine from 1; HandleScroll adds the 1 back when the thumb is
    // dragged. When all lines fit, the info stays as constructed.
    if (lines > 0 && lines < count) vert = {0, count, lines + 1, model_.TopLine() - 1};
    SetScrollInfo(SB_VERT, vert);
    // LeftOffset is 0 at the left end and goes negative as the text moves left, so the bar gets
    // its negation: an offset of -80 is position 80.
    SetScrollInfo(SB_HORZ, {0, model_.WorkWidth() + model_.GutterWidth() - 1 + model_.CharWidth(),
                            ClientWidth(), -model_.LeftOffset()});
    ShowCaretAt(); // a horizontal scroll moves it too
}

// The caret's size and its offset in the cell for the current shape.
void TCustomWideCodeEdit::UpdateCaret() {
    if (!HandleAllocated()) return;
    const bool readOnly = model_.ReadOnly() && !model_.Options().Contains(eoShowCursorWhileReadOnly);
    // A system caret's size is fixed when it is created, so it is rebuilt on each call. Without
    // the focus, or in a read-only editor that lacks eoShowCursorWhileReadOnly, none is made, and
    // caretCreated_ stays false, which makes ShowCaretAt return at once.
    if (caretCreated_) DestroyCaret();
    caretCreated_ = false;
    if (!Focused() || readOnly) return;
    // A caret as wide as a cell covers both cells of a wide character.
    int cells = 1;
    if (model_.CaretY() < model_.Content().Count()) {
        const TWCELine& line = *model_.Content().GetLineRaw(model_.CaretY());
        const int x = model_.CaretX();
        // Past the end of the line there is no character to measure. A tab may span several
        // columns too, but keeps a caret of one cell.
        if (x < line.GetColumnCount() && line.Text()[std::size_t(line.ColumnToChar(x))] != u'\t')
            cells = line.NextColumn(x, true) - x;
    }
    const int cw = model_.CharWidth() * cells, high = model_.LineHeight() - 2;
    TPoint size{cw, high};
    caretOffset_ = {0, 0};
    switch (model_.CaretType()) {
    case ctVerticalLine:
        size.X = 2;
        break;
    case ctHorizontalLine:
        // With a line height of 18, high is 16, so the bar takes the two pixel rows 16 and 17
        // below the caret's Y.
        size.Y = 2;
        caretOffset_.Y = high;
        break;
    case ctHalfBlock: // the lower half of the cell
        size.Y = high / 2;
        caretOffset_.Y = high - size.Y;
        break;
    case ctBlock:
        break;
    }
    CreateCaret(size.X, size.Y);
    caretCreated_ = true;
    caretShown_ = false; // a new caret starts hidden
    ShowCaretAt();
}

// The caret hides while its cell lies outside the text area.
void TCustomWideCodeEdit::ShowCaretAt() {
    if (!caretCreated_) return;
    const int x = model_.CaretXPix() + kTextMargin - 1, y = model_.CaretYPix();
    SetCaretPos(x + caretOffset_.X, y + caretOffset_.Y);
    const bool inside =
        x >= TextLeftEdge() - 1 && x <= ClientWidth() && y >= 0 && y <= ClientHeight() - model_.LineHeight();
    // Windows counts hide calls, and two in a row would need two shows to undo. Show and hide are
    // therefore called just when the state changes, with caretShown_ as the record of it.
    if (inside == caretShown_) return;
    caretShown_ = inside;
    inside ? ShowCaret() : HideCaret();
}

bool TCustomWideCodeEdit::SelectionVisible() const {
    const TWideCodeEditOptions& o = model_.Options();
    if (!model_.SelectionAvailable()) return false;
    const bool focused = Focused();
    // The four cases come down to two conditions that must both hold: the editor is focused or
    // eoHideSelection is off, and eoReadOnly is off or eoReadOnlySelection is on. So an unfocused
    // editor with eoHideSelection shows no selection, whatever the other two options say.
    return (focused && !o.Contains(eoReadOnly)) || (focused && o.Contains(eoReadOnlySelection)) ||
           (!o.Contains(eoHideSelection) && !o.Contains(eoReadOnly)) ||
           (o.Contains(eoReadOnlySelection) && !o.Contains(eoHideSelection));
}

// ---- painting

// The gutter is painted last, over whatever text a horizontal scroll moved under it.
void TCustomWideCodeEdit::Paint() {
    TCanvas& canvas = *Canvas();
    const TRect clip = canvas.ClipRect();
    canvas.SetFont(Font());
    PaintLines(canvas, clip);
    // The margin beside the gutter stays blank, also where scrolled text would reach into it.
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(IntersectRect(clip, {model_.GutterWidth(), clip.Top, TextLeftEdge(), clip.Bottom}));
    PaintGutter(canvas, clip);
    // Called after the gutter, so a handler can draw over text and gutter alike.
    if (OnPaint) OnPaint(*this, canvas);
    ShowCaretAt();
}

void TCustomWideCodeEdit::StartHighlighter(int line) {
    TWCEHighlighter& h = *model_.HighLighter();
    const TWCELine& l = *model_.Content().GetLine(line);
    h.SetLine(l.Text());
    if (line > 0) h.SetRange(l.Range);
    h.Next();
}

// Runs the highlighter to the end of the line, where its range is final, and stores that range on
// the following line. The highlighter must still hold this line from StartHighlighter; it does not
// matter how many tokens have been read already.
void TCustomWideCodeEdit::StoreNextRange(int line) {
    TWCEHighlighter& h = *model_.HighLighter();
    while (h.TokenAvailable())
        h.Next();
    if (line + 1 < model_.Content().Count()) model_.Content().GetLineRaw(line + 1)->Range = h.GetRange();
}

void TCustomWideCodeEdit::ScanUpTo(int line) {
    for (int i = model_.ScannedUpTo(); i < line; ++i) {
        StartHighlighter(i);
        StoreNextRange(i);
    }
    model_.SetScannedUpTo(std::max(model_.ScannedUpTo(), line));
}

void TCustomWideCodeEdit::PaintLines(TCanvas& canvas, const TRect& clip) {
    const int h = model_.LineHeight();
    const int count = model_.Content().Count();
    // With a line height of 16, TopLine 11 and a clip from 40 to 100, the lines are 12 to 17 and
    // the first row starts at pixel 32. The last one can lie just below the clip, unless the text
    // ends sooner.
    const int first = clip.Top / h + model_.TopLine() - 1;
    const int last = std::min(clip.Bottom / h + model_.TopLine(), count - 1);
    const bool syntax = model_.HighLighter() && model_.Options().Contains(eoUseSyntax);
    // Comments or strings opened above the clip decide how its first line is coloured, so the
    // lines before it are scanned first.
    if (syntax && first > 0) ScanUpTo(std::min(first, count));
    int y = h * (clip.Top / h);
    for (int i = first; i <= last; ++i, y += h)
        PaintRow(canvas, clip, i, y);
    // Painting stored ranges for these rows as well. The maximum keeps a repaint near the top from
    // moving the mark back.
    if (syntax && last >= 0) model_.SetScannedUpTo(std::max(model_.ScannedUpTo(), last));
    canvas.Brush()->SetColor(Color());
    // Fills what lies below the last line. When no row was painted, y can still be above the clip,
    // hence the maximum.
    canvas.FillRect({clip.Left, std::max(y, clip.Top), clip.Right, clip.Bottom});
    const int margin = model_.RightMargin() * model_.CharWidth() + TextOrigin();
    canvas.Pen()->SetColor(model_.MarginColor());
    canvas.MoveTo(margin, clip.Top);
    canvas.LineTo(margin, clip.Bottom);
}

void TCustomWideCodeEdit::PaintRow(TCanvas& canvas, const TRect& clip, int i, int y) {
    const TWCELine& line = *model_.Content().GetLine(i);
    const bool syntax = model_.HighLighter() && model_.Options().Contains(eoUseSyntax);
    const auto lineStyle = line.GetStyle();

    // Selected characters of this line, [selFirst, selEnd).
    int selFirst = 0, selEnd = 0;
    // Set when the selection runs on into the next line; the space after the text, and the line
    // end symbol, then take selection colours too.
    bool selectedToEnd = false;
    if (SelectionVisible() && i >= model_.SelStart().Y && i <= model_.SelEnd().Y) {
        selFirst = i == model_.SelStart().Y ? line.ColumnToChar(model_.SelStart().X) : 0;
        selEnd = i == model_.SelEnd().Y ? line.ColumnToChar(model_.SelEnd().X) : line.Length();
        selectedToEnd = i < model_.SelEnd().Y;
    }
    // Colours are layered: the token's or the selection's first, then the line style, then
    // OnGetLineColors, where a later one wins. In a selected run the style's foreground becomes
    // the background and the reverse, and the handler gets its two arguments swapped in the same
    // way, so selected text still stands out on a styled line. Forced font styles apply to
    // unselected runs.
    const auto colours = [&](TColor fg, TColor bg, bool selected, TFontStyles& style) {
        if (selected) {
            fg = model_.SelectedColor().GetForeground();
            bg = model_.SelectedColor().GetBackground();
            if (lineStyle) {
                if (lineStyle->LineForeground() != clDefaultColor) bg = lineStyle->LineForeground();
                if (lineStyle->LineBackground() != clDefaultColor) fg = lineStyle->LineBackground();
            }
            if (syntax && model_.OnGetLineColors) model_.OnGetLineColors(model_, i, bg, fg);
        } else {
            if (lineStyle) {
                if (lineStyle->LineForeground() != clDefaultColor) fg = lineStyle->LineForeground();
                if (lineStyle->LineBackground() != clDefaultColor) bg = lineStyle->LineBackground();
                if (lineStyle->LineForcesFontStyles()) style = lineStyle->LineFontStyles();
            }
            if (syntax && model_.OnGetLineColors) model_.OnGetLineColors(model_, i, fg, bg);
        }
        // Resolved last, so an unset colour from a token, a style or the handler ends up as the
        // editor's own.
        return std::pair{Resolve(fg, Font()->Color()), Resolve(bg, Color())};
    };
    // One piece per token part before, inside and after the selection.
    const auto paintSplit = [&](int start, int end, TColor fg, TColor bg, TFontStyles style) {
        // A token from 4 to 10 with characters 6 to 8 selected is cut at 4, 6, 8 and 10, and the
        // middle piece is the selected one. With no selection both bounds are 0 and clamp to the
        // start, so the first two pieces are empty and the token is drawn whole.
        const int cuts[] = {start, std::clamp(selFirst, start, end), std::clamp(selEnd, start, end), end};
        for (int k = 0; k < 3; ++k) {
            if (cuts[k] >= cuts[k + 1]) continue;
            TFontStyles s = style;
            const auto [f, b] = colours(fg, bg, k == 1, s);
            PaintPiece(canvas, clip, line, {cuts[k], cuts[k + 1], f, b, s}, y);
        }
    };
    if (syntax) {
        StartHighlighter(i);
        TWCEHighlighter& h = *model_.HighLighter();
        for (; h.TokenAvailable(); h.Next()) {
            TTokenInfo token;
            h.GetTokenInfo(token);
            const int x = TextOrigin() + line.CharToColumn(token.Start) * model_.CharWidth();
            // Tokens right of the clip are not drawn, but StoreNextRange below still reads them,
            // since they may open a comment or string.
            if (x > clip.Right) break;
            paintSplit(token.Start, token.Start + token.Length, token.Foreground, token.Background,
                       token.Style);
        }
    } else {
        paintSplit(0, line.Length(), Font()->Color(), Color(), Font()->Style());
    }
    TFontStyles unused;
    const TColor rest = colours(Font()->Color(), Color(), selectedToEnd, unused).second;
    const int x = std::max(clip.Left, TextOrigin() + line.GetColumnCount() * model_.CharWidth());
    canvas.Brush()->SetColor(rest);
    canvas.FillRect({x, y, clip.Right, y + model_.LineHeight()});
    if (model_.Options().Contains(eoShowControlChars)) {
        canvas.Font()->SetColor(selectedToEnd
                                    ? Resolve(model_.SelectedColor().GetForeground(), Font()->Color())
                                    : Font()->Color());
        PaintSymbol(canvas, {x, y, x + model_.CharWidth(), y + model_.LineHeight()}, kLineEndSymbol);
    }
    if (syntax) StoreNextRange(i);
}

// Every character in its own cell at its display width; control characters as spaces. A wide
// character is left blank in the run and drawn apart, so that its glyph stays inside its two cells.
void TCustomWideCodeEdit::PaintPiece(TCanvas& canvas, const TRect& clip, const TWCELine& line,
                                     const TPiece& piece, int y) {
    const int cw = model_.CharWidth();
    const int h = model_.LineHeight();
    // A piece that a token cut inside a surrogate pair: the piece before drew the whole pair.
    const int first = line.InsidePair(piece.first) ? piece.first + 1 : piece.first;
    const int x = TextOrigin() + line.CharToColumn(first) * cw;
    // text and advances keep the same length, one entry per UTF-16 unit. A character's full width
    // sits on its first unit and the rest get 0: a surrogate pair over two cells of 8 pixels gives
    // 16 and 0.
    std::u16string text;
    std::vector<int> advances;
    std::vector<std::pair<int, int>> wide; // index in the line, left pixel
    int right = x;
    for (int k = first; k < piece.end && right <= clip.Right;) {
        const int end = line.CharEnd(k);
        const int width = (line.CharToColumn(end) - line.CharToColumn(k)) * cw;
        const char16_t c = line.Text()[std::size_t(k)];
        // A tab can be wider than a cell as well, but it has no glyph to draw apart; it goes to
        // the next branch and becomes a single space with the tab's whole width.
        if (width > cw && c != u'\t') {
            wide.emplace_back(k, right);
            text.append(std::size_t(end - k), u' ');
        } else if (c < 0x20) {
            text.push_back(u' ');
        } else {
            text.append(line.Text(), std::size_t(k), std::size_t(end - k));
        }
        advances.push_back(width);
        advances.resize(text.size(), 0);
        right += width;
        k = end;
    }
    if (text.empty()) return;
    canvas.Font()->SetStyle(piece.style);
    canvas.Font()->SetColor(piece.fg);
    canvas.Brush()->SetColor(piece.bg);
    const TRect cell{x, y, right, y + h};
    // The opaque rectangle lays down the background for the whole run, including the blanks left
    // for wide characters, so it must be drawn before their glyphs.
    canvas.ExtTextOut(x, y, ETO_OPAQUE, &cell, text, advances.data());
    for (const auto& [k, left] : wide) {
        const int end = line.CharEnd(k);
        const int width = (line.CharToColumn(end) - line.CharToColumn(k)) * cw;
        PaintWideChar(canvas, {left, y, left + width, y + h},
                      std::u16string_view(line.Text()).substr(std::size_t(k), std::size_t(end - k)));
    }
    if (!model_.Options().Contains(eoShowControlChars)) return;
    int left = x;
    for (std::size_t k = 0; k < text.size(); left += advances[k], ++k) {
        // text has one unit for each unit of the line from `first` on, so k serves both. The
        // character is read from the line, because tabs have become spaces in text.
        const char16_t c = line.Text()[std::size_t(first) + k];
        if (c == u' ' || c == u'\t')
            PaintSymbol(canvas, {left, y, left + advances[k], y + h}, c == u' ' ? kSpaceSymbol : kTabSymbol);
    }
}

void TCustomWideCodeEdit::PaintWideChar(TCanvas& canvas, const TRect& cells, std::u16string_view character) {
    std::size_t pos = 0;
    const TFontStyles style = canvas.Font()->Style();
    // Widths are cached by code point and style. The shift frees the two lowest bits, bit 0 for
    // bold and bit 1 for italic: U+4E00 in bold has the key 0x13801.
    const uint64_t key = uint64_t(core::WideCodePointAt(character, pos)) << 2 |
                         (style.Contains(fsBold) ? 1 : 0) | (style.Contains(fsItalic) ? 2 : 0);
    auto [at, added] = wideGlyphWidths_.try_emplace(key, 0);
    if (added) at->second = canvas.TextWidth(character);
    const int glyph = at->second;
    canvas.Brush()->SetStyle(bsClear);
    if (glyph <= cells.Width()) {
        canvas.TextOut(cells.Left + (cells.Width() - glyph) / 2, cells.Top, character);
    } else {
        const int height = canvas.Font()->Height();
        // Shrinks a glyph that is too wide in proportion: a height of 16, cells 16 pixels wide and
        // a glyph of 20 give 12. The negative sign asks for a character height instead of a cell
        // height, and the minimum of 1 avoids 0, which would select a default size.
        canvas.Font()->SetHeight(-std::max(1, std::abs(height) * cells.Width() / glyph));
        const int top = cells.Top + (cells.Height() - canvas.TextHeight(character)) / 2;
        canvas.TextOut(cells.Left, top, character);
        // The canvas font is shared with the runs that follow, so its height has to be put back.
        canvas.Font()->SetHeight(height);
    }
    canvas.Brush()->SetStyle(bsSolid);
}

// A control character's symbol centred in its cell, over the cell's background.
void TCustomWideCodeEdit::PaintSymbol(TCanvas& canvas, TRect cell, char16_t symbol) {
    canvas.Brush()->SetStyle(bsClear);
    const char16_t text[] = {symbol, 0};
    canvas.DrawText(text, cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    canvas.Brush()->SetStyle(bsSolid);
}

void TCustomWideCodeEdit::PaintGutter(TCanvas& canvas, const TRect& clip) {
    const int gw = model_.GutterWidth();
    if (gw <= 0 || clip.Left >= gw) return;
    const int h = model_.LineHeight();
    const TRect gutter{0, clip.Top, gw, clip.Bottom};
    GradientFillRect(canvas, gutter, kGutterLeft, true, kGutterRight);
    const TColor edges[] = {kGutterShadow, kGutterLeft, kGutterRight};
    // Three lines side by side, at gw - 3 to gw - 1, form the gutter's right edge.
    for (int k = 0; k < 3; ++k) {
        canvas.Pen()->SetColor(edges[k]);
        canvas.MoveTo(gw - 3 + k, clip.Top);
        canvas.LineTo(gw - 3 + k, clip.Bottom);
    }
    const int count = model_.Content().Count();
    // The same row arithmetic as in PaintLines, so that numbers and markers stay level with their
    // text.
    const int first = clip.Top / h + model_.TopLine() - 1;
    const int last = std::min(clip.Bottom / h + model_.TopLine(), count - 1);
    const bool numbers = model_.Options().Contains(eoLineNumbers);
    const int base = model_.Options().Contains(eoLineNumbersZeroBased) ? 0 : 1;
    canvas.SetFont(lineNumberFont_.get());
    canvas.Brush()->SetStyle(bsClear);
    int y = h * (clip.Top / h);
    for (int i = first; i <= last; ++i, y += h) {
        if (numbers) {
            const int shown = i + base;
            const bool caretLine = i == model_.CaretY();
            // Number 1, the caret's line and multiples of five are written out, the others shown
            // as a bullet. The test uses the number as displayed, so with zero-based numbering
            // line index 5 shows 5, and with one-based numbering index 4 does.
            const bool full = shown == 1 || caretLine || shown % 5 == 0;
            const std::u16string text = full ? rtl::Utf8ToUtf16(std::to_string(shown)) : u"\u2022";
            canvas.Font()->SetColor(caretLine ? kGutterShadow : lineNumberFont_->Color());
            TRect r{0, y, gw - 5, y + h};
            canvas.DrawText(text, r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        model_.Content().GetLineRaw(i)->PaintMarkers(i, canvas, 0, y);
        if (model_.OnGutterPaint) model_.OnGutterPaint(model_, canvas, i, 0, y);
    }
    canvas.Brush()->SetStyle(bsSolid);
    if (!model_.BookmarkOptions().GlyphsVisible) return;
    // Drawn after the rows, so a bookmark glyph lies over line numbers and markers. Marks outside
    // the painted rows, and glyphs that failed to load, are passed over.
    for (int k = 0; k < TWideCodeEditModel::kBookmarkCount; ++k) {
        const TBookmark& mark = model_.Bookmark(k);
        const imaging::TPNGObject* glyph = BookmarkGlyph(k);
        if (mark.Set && glyph && mark.Y >= first && mark.Y <= last)
            canvas.Draw(model_.BookmarkOptions().LeftMargin, h * (mark.Y - model_.TopLine() + 1), glyph);
    }
}

// ---- keyboard

void TCustomWideCodeEdit::KeyDown(uint16_t& key, ui::TShiftState shift) {
    TCustomControl::KeyDown(key, shift);
    // The base class may set key to 0 to swallow the stroke; no command is looked up then.
    const TEditorCommand command =
        key ? model_.Keystrokes().TranslateKey(key, KeyShift(shift)) : TEditorCommand(ecNone);
    // Kept for KeyPress: Windows can still send a character for a stroke that was used as a
    // command, and without this flag it would be typed into the text as well.
    keyHandled_ = command != ecNone;
    if (!keyHandled_) return;
    key = 0;
    model_.CommandProcessor(command, 0, nullptr);
}

void TCustomWideCodeEdit::KeyPress(char16_t& key) {
    TCustomControl::KeyPress(key);
    if (keyHandled_ || key == 0) return;
    model_.CommandProcessor(ecChar, key, nullptr);
}

// ---- mouse

void TCustomWideCodeEdit::MouseDown(TMouseButton button, ui::TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    // Another button while the left one selects text leaves that alone. (One during a text drag never
    // comes here: it cancels the drag.)
    if (button != mbLeft && selectingPress_) return;
    selectingPress_ = button == mbLeft;
    const TPoint at = TextPointAt(x, y);
    // A right press inside the selection leaves caret and selection alone; one elsewhere goes on
    // and moves the caret like a left press.
    if (button == mbMiddle || (button == mbRight && model_.IsPointInSelection(at))) {
        StopTimer();
        return;
    }
    // Noted before SetFocus changes the answer; the test further down needs the state before the
    // press.
    const bool focusing = !Focused();
    if (focusing) SetFocus();
    // The gutter has no selection to keep: a press there is the user's command (a breakpoint), also
    // the one that brings the focus.
    if (x < model_.GutterWidth()) {
        if (OnGutterMouseDown) OnGutterMouseDown(*this, button, shift, x, y, at.Y);
        return;
    }
    // A press in the text that brings the focus keeps an existing selection instead of collapsing
    // it.
    if (focusing && model_.SelectionAvailable()) return;
    // The first click of a double click placed the caret at the pointer already.
    if (button == mbLeft && shift.Contains(ui::ssDouble)) {
        lastDoubleClick_ = GetTickCount();
        tripleClickArmed_ = true;
        const auto word = model_.GetWordAndBounds(at);
        model_.SetBlockBegin(word.Start);
        model_.SetBlockEnd(word.End);
        model_.SetCaretXY(word.End);
        // Keeps MouseMove from starting the timer, whose AutoScroll would pull the end of the word
        // selection to the pointer.
        doubleClickSelecting_ = true;
        return;
    }
    if (tripleClickArmed_ && button == mbLeft && model_.Options().Contains(eoTripleClicks)) {
        // Cleared before the time check, so that one double click leads to at most one line
        // selection, whether or not the third press came within the system's double-click time.
        tripleClickArmed_ = false;
        if (TicksBetween(lastDoubleClick_, GetTickCount()) < TMouse::DoubleClickTime()) {
            const int line = model_.CaretY();
            // Ending at the start of the next line takes in the line break; the last line has none
            // and ends with the text.
            const TPoint end =
                line + 1 < model_.Content().Count() ? TPoint{0, line + 1} : model_.Content().GetEndPoint();
            model_.SetBlockBegin({0, line});
            model_.SetBlockEnd(end);
            model_.SetCaretXY(end);
            return;
        }
    }
    tripleClickArmed_ = false;
    // Read before the caret moves to the press: a drag abandoned without a drop puts the caret
    // back here.
    dragOrigin_ = model_.GetCaretXY();
    const bool onSelection = model_.IsPointInSelection(at);
    model_.SetCaretXY(at);
    if (button == mbLeft && onSelection && !shift.Contains(ui::ssShift) && !shift.Contains(ui::ssAlt)) {
        // The press may become a drag or stay a click. Turning selectingPress_ off stops later
        // moves from selecting; MouseUp or DoStartDrag clears pressOnSelection_, whichever comes
        // first.
        pressOnSelection_ = true;
        selectingPress_ = false;
        BeginDrag(false);
        return;
    }
    // With Shift the other end of the selection stays where it was and this press moves its end;
    // without it a new selection starts at the caret.
    if (shift.Contains(ui::ssShift))
        model_.SetBlockEnd(model_.GetCaretXY());
    else
        model_.SetBlockBegin(model_.GetCaretXY());
}

void TCustomWideCodeEdit::MouseMove(ui::TShiftState shift, int x, int y) {
    TCustomControl::MouseMove(shift, x, y);
    // AutoScroll reads this position on each tick, because a pointer held still outside the window
    // sends no moves.
    mousePos_ = {x, y};
    if (Dragging()) return; // the press on the selection is not a drag yet
    SetCursor(CursorAt(x, y));
    // The gutter is ignored unless the timer already runs; a selection dragged over it then goes
    // on.
    if (x < model_.GutterWidth() && !timerRunning_) return;
    // Nothing is selected here: this just starts the timer, and AutoScroll extends the selection
    // to the pointer.
    if (shift.Contains(ui::ssLeft) && selectingPress_ && !doubleClickSelecting_ &&
        TextPointAt(x, y) != dragOrigin_) {
        StartTimer();
        return;
    }
    StopTimer();
}

void TCustomWideCodeEdit::MouseUp(TMouseButton button, ui::TShiftState shift, int x, int y) {
    if (button == mbLeft) selectingPress_ = false;
    doubleClickSelecting_ = false;
    StopTimer();
    // A press on the selection released before it became a drag: a click that collapses it.
    if (std::exchange(pressOnSelection_, false)) model_.SetBlockBegin(model_.GetCaretXY());
    TCustomControl::MouseUp(button, shift, x, y);
}

TCursor TCustomWideCodeEdit::CursorAt(int x, int y) const {
    if (x < model_.GutterWidth()) return crArrow;
    return model_.IsPointInSelection(TextPointAt(x, y)) ? crArrow : crIBeam;
}

// ---- dragging text

void TCustomWideCodeEdit::DoStartDrag(TDragObject*& dragObject) {
    // The press has become a drag, so MouseUp must no longer take it for a click. DragOver sets
    // dragOver_ again once something is dragged over this editor, and DoEndDrag reads it.
    pressOnSelection_ = false;
    dragOver_ = false;
    TCustomControl::DoStartDrag(dragObject);
}

// Ctrl copies; within one editor the text moves, between editors it is copied unless Shift moves
// it. A read-only source is never cut.
bool TCustomWideCodeEdit::DropCopies(const TCustomWideCodeEdit& source) const {
    const ui::TShiftState shift = KeyboardShiftState();
    if (shift.Contains(ui::ssCtrl) || source.model_.ReadOnly()) return true;
    return &source != this && !shift.Contains(ui::ssShift);
}

bool TCustomWideCodeEdit::DragOver(TObject* source, int x, int y, TDragState state) {
    bool accept = TCustomControl::DragOver(source, x, y, state);
    dragOver_ = true;
    auto* editor = dynamic_cast<TCustomWideCodeEdit*>(source);
    // For a source that is not an editor, the base class's answer stands.
    if (!editor) return accept;
    mousePos_ = {x, y};
    if (state == dsDragLeave) {
        dropTracking_ = false;
        StopTimer();
        return accept;
    }
    if (state == dsDragEnter) {
        // While this is set, AutoScroll moves the caret to show where the text would land and
        // leaves the selection as it is.
        dropTracking_ = true;
        SetFocus();
        StartTimer();
    }
    // Text never lands on itself, nor in an editor that cannot take it.
    accept = !model_.ReadOnly() && (editor != this || !model_.IsPointInSelection(TextPointAt(x, y)));
    // Worked out again on each call, so a change of Ctrl or Shift during the drag shows in the
    // cursor.
    editor->SetDragCursor(DropCopies(*editor) ? crDragCopy : crDragMove);
    return accept;
}

void TCustomWideCodeEdit::DragDrop(TObject* source, int x, int y) {
    // Tracking ends before the text changes, and also when the drop is refused; otherwise the
    // timer would go on moving the caret.
    dropTracking_ = false;
    StopTimer();
    if (model_.ReadOnly()) return;
    TCustomControl::DragDrop(source, x, y);
    auto* editor = dynamic_cast<TCustomWideCodeEdit*>(source);
    if (!editor) return;
    // The drop lands where the pointer is, whether or not the timer caught up with it; below the text,
    // on its last line, as the caret does.
    TPoint at = TextPointAt(x, y);
    at.Y = std::clamp(at.Y, 0, std::max(model_.Content().Count() - 1, 0));
    // The flags have opposite senses: DropSelection takes true for a copy, DropText true for a
    // move.
    if (editor == this)
        model_.DropSelection(at, DropCopies(*this));
    else
        DropText(*editor, at, !DropCopies(*editor));
}

// A drag that ended without a drop puts the caret back where it was before the press.
void TCustomWideCodeEdit::DoEndDrag(TObject* target, int x, int y) {
    TCustomControl::DoEndDrag(target, x, y);
    StopTimer();
    // With a target the drop was taken, and the caret stays where the drop left it.
    if (target) return;
    if (dragOver_)
        model_.SetCaretXY(dragOrigin_);
    else
        model_.SetBlockBegin(model_.GetCaretXY());
}

// Text dragged from another editor lands at `at`, replacing this editor's selection when dropped on it.
void TCustomWideCodeEdit::DropText(TCustomWideCodeEdit& source, TPoint at, bool move) {
    // Copied out first, before either editor changes.
    const std::u16string text = source.Model().GetSelectedText();
    // Outside the selection, the selection is first collapsed at the drop point, so that the text
    // is inserted there and the old selection is not overwritten.
    if (!model_.IsPointInSelection(at)) {
        model_.SetCaretXY(at);
        model_.SetBlockBegin(model_.GetCaretXY());
    }
    model_.SetSelectedText(text);
    // Cut after the text has gone in, and just for a move, which DropCopies rules out for a
    // read-only source.
    if (move) source.Model().SetSelectedText(u"");
}

void TCustomWideCodeEdit::CancelPress() {
    // This covers a press that has not become a drag. Once a drag has begun, DoStartDrag has
    // cleared the flag and DoEndDrag sees to the caret.
    if (std::exchange(pressOnSelection_, false)) model_.SetCaretXY(dragOrigin_);
    selectingPress_ = false;
    doubleClickSelecting_ = false;
    StopTimer();
    if (MouseCapture()) SetMouseCapture(false);
    // No click comes of a press whose release this editor never hears.
    ui::TControlState state = ControlState();
    state.Exclude(ui::csLButtonDown);
    state.Exclude(ui::csClicked);
    SetControlState(state);
}

void TCustomWideCodeEdit::StartTimer() {
    // MouseMove calls this again and again. Setting a running timer restarts its interval, which
    // would hold back the tick while the pointer keeps moving.
    if (!timerRunning_) SetTimer(kScrollTimer, kScrollInterval);
    timerRunning_ = true;
}

void TCustomWideCodeEdit::StopTimer() {
    if (timerRunning_) KillTimer(kScrollTimer);
    timerRunning_ = false;
}

// Scrolls towards a pointer outside the window (faster the farther it is) and selects to it, or while
// text is dragged here, moves the caret to it.
void TCustomWideCodeEdit::AutoScroll() {
    const int h = model_.LineHeight();
    const TPoint p = mousePos_;
    model_.BeginUpdate();
    // Scrolling starts one line height inside each edge, and its step grows with the distance.
    // With h 16, a pointer at X -24 shifts the text 40 pixels to the right.
    if (p.X < h) model_.SetLeftOffset(model_.LeftOffset() + (h - p.X));
    if (p.X > ClientWidth() - h) model_.SetLeftOffset(model_.LeftOffset() - (p.X - ClientWidth() + h));
    // Rounds up to whole lines: with h 16, a pointer at Y 10 scrolls one line and one at Y -20
    // scrolls three.
    if (p.Y < h) model_.SetTopLine(model_.TopLine() - (h - p.Y + h - 1) / h);
    if (p.Y > ClientHeight() - h)
        model_.SetTopLine(model_.TopLine() + (p.Y - ClientHeight() + h + h - 1) / h);
    // Looked up after scrolling, since other text now lies under the pointer.
    TPoint at = TextPointAt(p.X, p.Y);
    if (!model_.Options().Contains(eoScrollPastEOL))
        at.Y = std::min(at.Y, std::max(model_.Content().Count() - 1, 0));
    model_.EndUpdate();
    if (at != model_.GetCaretXY()) {
        // While text is dragged over this editor just the caret follows, because the selection may
        // be the very text being dragged.
        if (!dropTracking_) model_.SetBlockEnd(at);
        model_.SetCaretXY(at);
    }
}

bool TCustomWideCodeEdit::DoMouseWheel(ui::TShiftState shift, int wheelDelta, TPoint mousePos) {
    if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
    const int per = shift.Contains(ui::ssCtrl) ? model_.LinesInWindow() : TMouse::WheelScrollLines();
    // A notch of the wheel is 120 and a positive delta turns towards the start of the text: 240 at
    // three lines per notch moves the top line up by six.
    model_.SetTopLine(model_.TopLine() - wheelDelta / 120 * per);
    Update();
    return true;
}

// ---- messages

void TCustomWideCodeEdit::HandleScroll(int bar, int code) {
    if (bar == SB_VERT) {
        const int lines = model_.LinesInWindow();
        switch (code) {
        case SB_LINEUP:
            model_.SetTopLine(model_.TopLine() - 1);
            break;
        case SB_LINEDOWN:
            model_.SetTopLine(model_.TopLine() + 1);
            break;
        case SB_PAGEUP:
            model_.SetTopLine(model_.TopLine() - lines);
            break;
        case SB_PAGEDOWN:
            model_.SetTopLine(model_.TopLine() + lines);
            break;
        case SB_TOP:
            model_.SetTopLine(1);
            break;
        case SB_BOTTOM:
            model_.SetTopLine(model_.Content().Count());
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // The position is read from the bar because the scroll message carries just 16 bits of
            // it, too few for a long text. It counts from 0, TopLine from 1.
            model_.SetTopLine(GetScrollInfo(SB_VERT).trackPos + 1);
            if (code == SB_THUMBTRACK && model_.Options().Contains(eoShowScrollHint)) ShowScrollHint();
            break;
        case SB_ENDSCROLL:
            // Takes the hint off the screen but keeps the object for the next drag of the thumb.
            if (scrollHint_) scrollHint_->ReleaseHandle();
            break;
        default:
            break;
        }
        return;
    }
    const int cw = model_.CharWidth();
    switch (code) {
    case SB_LINELEFT:
        // At the left end the offset is 0, and a further step would make it positive.
        if (model_.LeftOffset() < 0) model_.SetLeftOffset(model_.LeftOffset() + cw);
        break;
    case SB_LINERIGHT:
        model_.SetLeftOffset(model_.LeftOffset() - cw);
        break;
    case SB_PAGELEFT:
        model_.SetLeftOffset(model_.LeftOffset() + ClientWidth() - model_.GutterWidth());
        break;
    case SB_PAGERIGHT:
        model_.SetLeftOffset(model_.LeftOffset() - ClientWidth() + model_.GutterWidth());
        break;
    case SB_LEFT:
        model_.SetLeftOffset(0);
        break;
    case SB_RIGHT:
        model_.SetLeftOffset(-model_.WorkWidth());
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // The reverse of UpdateScrollBars, which shows the negated offset as the position.
        model_.SetLeftOffset(-GetScrollInfo(SB_HORZ).trackPos);
        break;
    default:
        break;
    }
}

// The bars do not fill their own background, and the window paints no background of its own: without
// this the bars, and the corner between them, would show whatever the screen held there.
void TCustomWideCodeEdit::PaintScrollBarGround(TCanvas& canvas) {
    const TRect client = ClientRectInWindow();
    canvas.Brush()->SetColor(clBtnFace);
    // One strip lies right of the client area and one below it; both take in the corner where the
    // bars meet.
    canvas.FillRect({client.Right, 0, Width(), Height()});
    canvas.FillRect({0, client.Bottom, Width(), Height()});
}

// The top line beside the thumb, following it down the bar.
void TCustomWideCodeEdit::ShowScrollHint() {
    if (!scrollHint_) {
        scrollHint_ = std::make_unique<THintWindow>(nullptr);
        scrollHint_->SetName("Scroll");
    }
    scrollHint_->SetColor(model_.ScrollHintColor().GetBackground());
    scrollHint_->Font()->SetColor(model_.ScrollHintColor().GetForeground());
    const std::string text = std::to_string(model_.TopLine());
    TRect r = scrollHint_->CalcHintRect(2000, text, nullptr);
    const int arrow = GetSystemMetrics(SM_CYVSCROLL);
    // At least 1, so that an empty text does not divide by zero below.
    const int count = std::max(model_.Content().Count(), 1);
    const double travel = ClientHeight() - arrow - r.Height() - 8;
    const int top = (arrow + 8) / 2 + int(std::lround((model_.TopLine() - 1) * travel / count));
    const TPoint at = ClientToScreen({ClientWidth() - 2 - r.Width(), top});
    r = Bounds(at.X, at.Y, r.Width(), r.Height());
    scrollHint_->ActivateHint(r, text);
}

void TCustomWideCodeEdit::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_GETDLGCODE:
        // In a dialog, this leaves the arrows, Tab, Enter and Escape to the editor instead of
        // letting them move the focus or press a button.
        message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
        return;
    case WM_SYSCHAR:
        if (message.WParam == VK_BACK) return; // Alt+Backspace: no beep
        break;
    case WM_VSCROLL:
    case WM_HSCROLL:
        HandleScroll(message.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ, int(message.WParam & 0xFFFF));
        return;
    case WM_TIMER:
        if (message.WParam == kScrollTimer) {
            AutoScroll();
            return;
        }
        break;
    case WM_IME_COMPOSITION:
        // A committed result types like keys: read-only respected, one undo record.
        if (const auto* text = reinterpret_cast<const std::u16string*>(message.LParam);
            text && !text->empty()) {
            // A single unit takes the same path as a typed key. Longer text bypasses the command
            // processor, so read-only is checked here.
            if (text->size() == 1)
                model_.CommandProcessor(ecChar, (*text)[0], nullptr);
            else if (!model_.ReadOnly())
                model_.SetSelectedText(*text);
            // The base class must not see a result that was dealt with here; messages with no text
            // do go on to it.
            return;
        }
        break;
    case WM_NCPAINT:
        // LParam carries a canvas here. The ground is laid before the base class handles the
        // message.
        PaintScrollBarGround(*reinterpret_cast<TCanvas*>(message.LParam));
        break;
    case WM_CANCELMODE:
        // A text drag ends first, putting the caret back where the drag began.
        TCustomControl::WndProc(message);
        CancelPress();
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TCustomControl::WndProc(message);
        // UpdateCaret asks Focused(), so the base class handles the focus change first.
        UpdateCaret();
        UpdateScrollBars();
        // With this option SelectionVisible depends on the focus, so the text has to be painted
        // again; without it the focus makes no difference to the selection.
        if (model_.Options().Contains(eoHideSelection)) Invalidate();
        if (OnFocusChanged) OnFocusChanged(*this, message.Msg == WM_SETFOCUS);
        return;
    default:
        break;
    }
    TCustomControl::WndProc(message);
}

} // namespace editor
