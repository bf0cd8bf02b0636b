/*
 * Holds the state of a code editor and turns each change into view requests and events, with no
 * window of its own. Setters clamp and snap their input, return early when nothing changes, then
 * ask the view to repaint or move the caret. Caret and selection positions are display columns,
 * while line text is indexed by characters, so code that reads text converts between the two
 * through the line. Caret moves funnel into scrolling and a caret event, which an open update
 * bracket holds back until its end. Lines count from 0, except that the top line counts from 1.
 */
#include "editor/WideCodeEditModel.h"

#include "core/uUnicode.h"
#include "editor/WCEHighlighter.h"

#include <algorithm>

namespace editor {

TWideCodeEditModel::TWideCodeEditModel()
    : selectedColor_(ui::clHighlight, ui::clHighlightText),
      scrollHintColor_(ui::clAppWorkSpace, ui::clInfoText) {
    undoList_.SetMaxUndo(10);
    // A virtual call inside a constructor stops at this class, so a derived SetDefaultKeystrokes
    // does not run here.
    SetDefaultKeystrokes();
}

TWideCodeEditModel::~TWideCodeEditModel() {
    // Set before the teardown starts, because content_ holds this object as its host and can ask
    // Destroying() while it is being cleared.
    destroying_ = true;
    if (highlighter_) highlighter_->RemoveEditor(this);
    content_.Clear();
}

void TWideCodeEditModel::SetKeystrokes(const TKeyStrokes* keys) {
    if (keys)
        keystrokes_.Assign(keys);
    else
        keystrokes_.Clear();
}

// The old highlighter forgets this editor before the new one learns of it, so the model is
// registered with one highlighter at a time. Null simply detaches.
void TWideCodeEditModel::SetHighLighter(TWCEHighlighter* highlighter) {
    if (highlighter == highlighter_) return;
    if (highlighter_) highlighter_->RemoveEditor(this);
    highlighter_ = highlighter;
    if (highlighter_) highlighter_->AddEditor(this);
    RescanFrom(0);
    view_->InvalidateAll();
}

// Only the pointer is dropped, without a RemoveEditor call, since the highlighter is already going
// away. A call from a highlighter that is no longer current is ignored.
void TWideCodeEditModel::HighlighterFreed(TWCEHighlighter* highlighter) {
    if (highlighter != highlighter_) return;
    highlighter_ = nullptr;
    view_->InvalidateAll();
}

void TWideCodeEditModel::SetCharWidth(int width) {
    // The width is a divisor in CharsInWindow, MaxCaretX and PixelsToColumnLine, so it must never
    // reach 0.
    width = std::max(width, 1);
    if (width == charWidth_) return;
    charWidth_ = width;
    content_.InvalidateAllWidths();
    view_->InvalidateAll();
}

void TWideCodeEditModel::SetClientSize(int width, int height) {
    clientWidth_ = width;
    clientHeight_ = height;
}

void TWideCodeEditModel::SetTabSize(int size) {
    size = std::max(size, 1);
    if (size == tabSize_) return;
    tabSize_ = size;
    content_.InvalidateAllWidths();
    view_->InvalidateAll();
}

void TWideCodeEditModel::SetMarginColor(TColor color) {
    if (color == marginColor_) return;
    marginColor_ = color;
    view_->InvalidateAll();
}

void TWideCodeEditModel::SetBookmarkOptions(const TBookmarkOptions& options) {
    bookmarkOptions_ = options;
    view_->InvalidateAll();
}

void TWideCodeEditModel::SetInsertCaret(TCaretType type) {
    if (type == insertCaret_) return;
    insertCaret_ = type;
    view_->UpdateCaret();
}

void TWideCodeEditModel::SetOverwriteCaret(TCaretType type) {
    if (type == overwriteCaret_) return;
    overwriteCaret_ = type;
    view_->UpdateCaret();
}

void TWideCodeEditModel::SetOptions(const TWideCodeEditOptions& options) {
    if (options == options_) return;
    // The options that differ in either direction: going from {A, B} to {B, C} gives {C} + {A}.
    // The tests below therefore react to switching on and switching off alike.
    const TWideCodeEditOptions changed = (options - options_) + (options_ - options);
    options_ = options;
    if (changed.Contains(eoReadOnly) || changed.Contains(eoShowCursorWhileReadOnly) ||
        changed.Contains(eoInserting))
        view_->UpdateCaret();
    if (changed.Contains(eoLineNumbers)) UpdateGutterWidth();
    // Setting the column to itself runs it through the new limit: a caret at column 40 of a
    // 12-column line comes back to 12. This works only because options_ is already replaced.
    if (changed.Contains(eoScrollPastEOL) && !options_.Contains(eoScrollPastEOL)) SetCaretX(caret_.X);
    if (changed.Contains(eoCursorThroughTabs) || changed.Contains(eoLineNumbers) ||
        changed.Contains(eoHideSelection) || changed.Contains(eoShowControlChars) ||
        changed.Contains(eoUseSyntax))
        view_->InvalidateAll();
    DoSettingChange();
}

void TWideCodeEditModel::SetGutterWidth(int width) {
    width = std::max(width, 0);
    if (width == gutterWidth_) return;
    gutterWidth_ = width;
    // The caret's pixel position and the number of visible columns both depend on the gutter
    // width, so a repaint alone would not be enough.
    view_->UpdateCaret();
    view_->UpdateScrollBars();
    view_->InvalidateAll();
}

void TWideCodeEditModel::SetGutterExtraWidth(int width) {
    gutterExtraWidth_ = width;
    UpdateGutterWidth();
}

// Line numbers take room only while they are shown; the digits grow with the line count.
void TWideCodeEditModel::UpdateGutterWidth() {
    int numbers = 0;
    if (options_.Contains(eoLineNumbers)) {
        const int count = content_.Count();
        // Room for at least two digits and at most six. With 1500 lines and a digit width of 8,
        // the numbers take 4 * 8 = 32 pixels.
        const int digits = count <= 99 ? 2 : count <= 999 ? 3 : count <= 9999 ? 4 : count <= 99999 ? 5 : 6;
        numbers = digits * lineNumberCharWidth_;
    }
    SetGutterWidth(numbers + gutterExtraWidth_);
}

// ---- text

void TWideCodeEditModel::SetText(std::u16string_view text) {
    content_.SetText(text);
    view_->InvalidateAll();
}

std::u16string TWideCodeEditModel::GetCaretLineText() const {
    return content_.Count() == 0 ? std::u16string() : Line(caret_.Y)->Text();
}

int TWideCodeEditModel::CaretCharIndex() const {
    return content_.Count() == 0 ? caret_.X : Line(caret_.Y)->ColumnToChar(caret_.X);
}

// For a line outside the text the index comes back unchanged, as if each character took one
// column.
int TWideCodeEditModel::CharIndexToColumn(int line, int index) const {
    return line < 0 || line >= content_.Count() ? index : Line(line)->CharToColumn(index);
}

void TWideCodeEditModel::SetCaretLineText(std::u16string text) {
    if (content_.Count() == 0)
        content_.AddLine(std::move(text));
    else
        Line(caret_.Y)->SetText(std::move(text));
    view_->InvalidateLines(caret_.Y, caret_.Y);
}

// ---- caret and selection

int TWideCodeEditModel::LineColumns(int y) const {
    return y >= 0 && y < content_.Count() ? Line(y)->GetColumnCount() : 0;
}

int TWideCodeEditModel::SnapColumn(int y, int x) const {
    return y >= 0 && y < content_.Count() ? Line(y)->SnapColumn(x) : x;
}

int TWideCodeEditModel::MaxCaretX(int y) const {
    return options_.Contains(eoScrollPastEOL) ? workWidth_ / charWidth_ : LineColumns(y);
}

void TWideCodeEditModel::AnnounceCaret() {
    // Scrolling happens even inside an update bracket; only the view's caret and the event wait
    // for EndUpdate.
    EnsureCaretVisible();
    if (InUpdate()) return;
    view_->UpdateCaret();
    DoCaretChange();
}

void TWideCodeEditModel::SetCaretX(int x) {
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
    // Snapping comes last, so a column inside a wide character ends on a boundary.
    x = SnapColumn(caret_.Y, std::clamp(x, 0, std::max(MaxCaretX(caret_.Y), 0)));
    if (x == caret_.X) return;
    caret_.X = x;
    AnnounceCaret();
}

void TWideCodeEditModel::SetCaretY(int y) {
    y = content_.Count() == 0 ? 0 : std::clamp(y, 0, content_.Count() - 1);
    if (y == caret_.Y) return;
    const int old = caret_.Y;
    // Read-only text is never changed by moving through it.
    if (!options_.Contains(eoKeepTrailingBlanks) && !ReadOnly()) TrimTrailingBlanks(old);
    view_->InvalidateLines(old, old);
    caret_.Y = y;
    // The caret keeps its display column across lines rather than its character index, so tabs and
    // wide characters do not shift it sideways.
    caret_.X = SnapColumn(y, caret_.X);
    if (!options_.Contains(eoScrollPastEOL) && caret_.X > LineColumns(y)) SetCaretX(LineColumns(y));
    AnnounceCaret();
}

void TWideCodeEditModel::TrimTrailingBlanks(int y) {
    if (y < 0 || y >= content_.Count()) return;
    TWCELine& line = *Line(y);
    std::u16string trimmed = core::WideTrimRightUnicode(line.Text());
    // Only the right end can shrink, so equal lengths mean there was nothing to trim and no record
    // is opened.
    if (trimmed.size() == line.Text().size()) return;
    // Its own record only when no other is open: inside a movement the blanks are not restored.
    const bool recorded =
        undoList_.BeginDelete({line.CharToColumn(int(trimmed.size())), y}, {line.GetColumnCount(), y});
    // The text changes only after BeginDelete, whose bounds are measured while the blanks are
    // still there. For "ab" followed by two spaces the record runs from column 2 to column 4.
    line.SetText(std::move(trimmed));
    if (recorded) undoList_.Commit();
}

void TWideCodeEditModel::SetCaretXY(TPoint p) {
    // False when no record was opened here, for instance inside an enclosing one; the Commit below
    // is then left to whoever opened it.
    const bool recorded = undoList_.BeginCaret();
    const TPoint old = caret_;
    // The counter is raised directly instead of through BeginUpdate: this silences the two setters
    // without switching redraw off or causing EndUpdate's full repaint.
    ++updateCount_;
    // The line goes first, because SetCaretX limits and snaps the column against the line the
    // caret is on.
    SetCaretY(p.Y);
    SetCaretX(p.X);
    --updateCount_;
    if (caret_ != old) {
        EnsureCaretVisible();
        if (!InUpdate()) {
            view_->UpdateCaret();
            view_->UpdateScrollBars();
            DoCaretChange();
        }
    }
    if (recorded) undoList_.Commit();
}

void TWideCodeEditModel::ResetCaret() {
    caret_ = {};
    SetSelection({}, {});
    AnnounceCaret();
}

// blockBegin_ and blockEnd_ keep the direction of the selection, while selStart_ and selEnd_ hold
// the same points in text order. Dragging from {5, 3} back to {2, 1} gives selStart_ {2, 1}. Every
// change of the block ends must be followed by this call.
void TWideCodeEditModel::OrderSelection() {
    selStart_ = blockBegin_;
    selEnd_ = blockEnd_;
    if (PointBefore(selEnd_, selStart_)) std::swap(selStart_, selEnd_);
}

void TWideCodeEditModel::SetSelection(TPoint begin, TPoint end) {
    // The old range is repainted before the ends change and the new range after, so lines that
    // leave the selection lose their highlight.
    if (SelectionAvailable()) view_->InvalidateLines(selStart_.Y, selEnd_.Y);
    blockBegin_ = begin;
    blockEnd_ = end;
    OrderSelection();
    if (SelectionAvailable()) view_->InvalidateLines(selStart_.Y, selEnd_.Y);
}

// Both ends collapse onto p, so any earlier selection is lost and SetBlockEnd has to come
// afterwards.
void TWideCodeEditModel::SetBlockBegin(TPoint p) {
    p.Y = content_.Count() == 0 ? 0 : std::clamp(p.Y, 0, content_.Count() - 1);
    p.X = SnapColumn(p.Y, std::clamp(p.X, 0, workWidth_ / charWidth_));
    SetSelection(p, p);
}

void TWideCodeEditModel::SetBlockEnd(TPoint p) {
    p.Y = content_.Count() == 0 ? 0 : std::clamp(p.Y, 0, content_.Count() - 1);
    p.X = SnapColumn(p.Y, std::clamp(p.X, 0, std::max(MaxCaretX(p.Y), 0)));
    if (p == blockEnd_) return;
    // Only lines between the old and the new end can change their look; the rest of the selection
    // stays as painted.
    view_->InvalidateLines(std::min(p.Y, blockEnd_.Y), std::max(p.Y, blockEnd_.Y));
    blockEnd_ = p;
    OrderSelection();
}

bool TWideCodeEditModel::SelectionAvailable() const {
    return selStart_ != selEnd_ && content_.Count() > 0;
}

// Both ends count as inside. For a selection from {3, 1} to {5, 4}, the points {0, 2} and {9, 1}
// are inside and {6, 4} is not. On the last of several lines, the point must also not lie past the
// text.
bool TWideCodeEditModel::IsPointInSelection(TPoint p) const {
    if (!SelectionAvailable()) return false;
    if (selStart_.Y == selEnd_.Y) return p.Y == selStart_.Y && p.X >= selStart_.X && p.X <= selEnd_.X;
    if (p.Y > selStart_.Y && p.Y < selEnd_.Y) return true;
    if (p.Y == selStart_.Y) return p.X >= selStart_.X;
    return p.Y == selEnd_.Y && p.X <= selEnd_.X && p.X <= LineColumns(p.Y);
}

void TWideCodeEditModel::SelectAll() {
    if (content_.Count() == 0) return;
    // Opened before the selection changes, so that it and the caret move in SetCaretXY share one
    // record.
    const bool recorded = undoList_.BeginCaret();
    const TPoint end = content_.GetEndPoint();
    SetSelection({0, 0}, end);
    SetCaretXY(end);
    if (recorded) undoList_.Commit();
    view_->InvalidateAll();
}

std::u16string TWideCodeEditModel::GetSelectedText() const {
    return content_.GetTextRange(selStart_, selEnd_);
}

// Collapses the selection through SetBlockBegin, so call it before SetSelEnd.
void TWideCodeEditModel::SetSelStart(int offset) {
    SetBlockBegin(CharOffsetToPoint(offset));
}

void TWideCodeEditModel::SetSelEnd(int offset) {
    SetBlockEnd(CharOffsetToPoint(offset));
}

// With the lines "abc" and "de", the point {1, 1} gives 3 + 2 + 1 = 6. A column past the end of
// its line counts as the line's end.
int TWideCodeEditModel::PointToCharOffset(TPoint p) const {
    int offset = 0;
    const int last = std::min(p.Y, content_.Count());
    for (int y = 0; y < last; ++y)
        offset += Line(y)->Length() + 2;
    if (p.Y >= 0 && p.Y < content_.Count()) {
        const TWCELine& line = *Line(p.Y);
        offset += std::min(line.ColumnToChar(std::max(p.X, 0)), line.Length());
    }
    return offset;
}

// The rest of the offset on its line is a character index, turned into a column.
TPoint TWideCodeEditModel::CharOffsetToPoint(int offset) const {
    const int count = content_.Count();
    if (count == 0) return {0, 0};
    offset = std::max(offset, 0);
    int y = 0;
    while (y < count - 1 && offset > Line(y)->Length() + 1) {
        offset -= Line(y)->Length() + 2;
        ++y;
    }
    const TWCELine& line = *Line(y);
    return {line.CharToColumn(std::min(offset, line.Length())), y};
}

bool TWideCodeEditModel::IsWordChar(char16_t c) const {
    // A highlighter decides alone; the rules below apply only without one.
    if (highlighter_) return highlighter_->IsIdentChar(c);
    if (c < 128)
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
    return core::UnicodeIsIdentifierPart(c);
}

// Looks for a word at p, then to the left, then to the right. In "foo  bar", column 4 is a blank,
// so the search to the left finds "foo" with bounds 0 and 3.
TWideCodeEditModel::TWordBounds TWideCodeEditModel::GetWordAndBounds(TPoint p) const {
    if (p.Y < 0 || p.Y >= content_.Count()) return {{}, {0, p.Y}, {0, p.Y}};
    const TWCELine& line = *Line(p.Y);
    const std::u16string& text = line.Text();
    const int n = line.Length();
    if (n == 0) return {{}, {0, p.Y}, {0, p.Y}};
    auto word = [&](int at) {
        // Grows both ways from a character known to belong to a word; a is the first index and b
        // is one past the last.
        int a = at, b = at;
        while (a > 0 && IsWordChar(text[std::size_t(a - 1)]))
            --a;
        while (b < n && IsWordChar(text[std::size_t(b)]))
            ++b;
        return TWordBounds{text.substr(std::size_t(a), std::size_t(b - a)),
                           {line.CharToColumn(a), p.Y},
                           {line.CharToColumn(b), p.Y}};
    };
    const int k = std::min(line.ColumnToChar(std::max(p.X, 0)), n);
    if (k < n && IsWordChar(text[std::size_t(k)])) return word(k);
    for (int i = k - 1; i >= 0; --i)
        if (IsWordChar(text[std::size_t(i)])) return word(i);
    for (int i = k; i < n; ++i)
        if (IsWordChar(text[std::size_t(i)])) return word(i);
    // A line without any word character is returned whole.
    return {text, {0, p.Y}, {line.GetColumnCount(), p.Y}};
}

TPoint TWideCodeEditModel::NextWordPos() const {
    const int count = content_.Count();
    if (count == 0) return caret_;
    const TWCELine& line = *Line(caret_.Y);
    const std::u16string& text = line.Text();
    int k = line.ColumnToChar(caret_.X);
    // At or past the line's end, the search moves to the first word of the next line, or to its
    // column 0 when it has none. On the last line the caret stays put.
    if (k >= line.Length()) {
        if (caret_.Y >= count - 1) return caret_;
        const TWCELine& next = *Line(caret_.Y + 1);
        int j = 0;
        while (j < next.Length() && !IsWordChar(next.Text()[std::size_t(j)]))
            ++j;
        return {j < next.Length() ? next.CharToColumn(j) : 0, caret_.Y + 1};
    }
    // Leaves the current word first and then the gap after it: in "foo  bar", index 1 goes to 3
    // and then to 5. With no further word, the result is the line's end.
    while (k < line.Length() && IsWordChar(text[std::size_t(k)]))
        ++k;
    while (k < line.Length() && !IsWordChar(text[std::size_t(k)]))
        ++k;
    return {line.CharToColumn(k), caret_.Y};
}

TPoint TWideCodeEditModel::PrevWordPos() const {
    if (content_.Count() == 0) return caret_;
    const TWCELine& line = *Line(caret_.Y);
    const std::u16string& text = line.Text();
    // The caret may stand beyond the text, so the index is capped before it is used to read
    // characters.
    int k = std::min(line.ColumnToChar(caret_.X), line.Length());
    while (k > 0 && !IsWordChar(text[std::size_t(k - 1)]))
        --k;
    // Nothing but separators lies to the left, so the result is the end of the previous line, not
    // the start of its last word.
    if (k == 0) {
        if (caret_.Y == 0) return {0, 0};
        return {LineColumns(caret_.Y - 1), caret_.Y - 1};
    }
    while (k > 0 && IsWordChar(text[std::size_t(k - 1)]))
        --k;
    return {line.CharToColumn(k), caret_.Y};
}

// ---- view

void TWideCodeEditModel::SetTopLine(int line) {
    line = std::max(line, 1);
    // The last page stays full where possible: 100 lines with 9 in the window allow a top line of
    // at most 92. A text shorter than the window gives 1, and a window too low for one line still
    // cannot scroll past the last line.
    line = std::min(line, std::max(1, std::min(content_.Count(), content_.Count() - LinesInWindow() + 1)));
    if (line == topLine_) return;
    const int delta = line - topLine_;
    topLine_ = line;
    view_->ScrollLines(delta);
    view_->UpdateScrollBars();
    // The event reports how far the picture moves in pixels, so its sign is opposite to delta: 3
    // lines towards the end at a height of 16 gives -48.
    DoScroll(0, -delta * lineHeight_);
}

// The offset is 0 or negative. With a client width of 200, gutter 30, work width 800 and character
// width 8, the lowest value is 200 - 30 + 1 - 800 - 8 = -637. When everything fits, the outer min
// gives 0.
void TWideCodeEditModel::SetLeftOffset(int pixels) {
    // No further than shows the end of the work width.
    pixels = std::min(std::max(pixels, clientWidth_ - gutterWidth_ + 1 - workWidth_ - charWidth_), 0);
    if (pixels == leftOffset_) return;
    const int delta = pixels - leftOffset_;
    leftOffset_ = pixels;
    view_->InvalidateAll();
    view_->UpdateScrollBars();
    DoScroll(delta, 0);
}

void TWideCodeEditModel::EnsureCaretVisible() {
    const int lines = std::max(LinesInWindow(), 1);
    if (caret_.Y < topLine_ - 1)
        SetTopLine(caret_.Y + 1);
    else if (caret_.Y > topLine_ - 1 + lines - 1)
        SetTopLine(caret_.Y - lines + 2);
    const int chars = std::max(CharsInWindow(), 1);
    const int firstColumn = -leftOffset_ / charWidth_;
    // The same idea for columns: with 21 visible from column 0, a caret at column 21 sets the
    // offset to -(21 - 21 + 1) * 8 = -8 at a character width of 8.
    if (caret_.X < firstColumn)
        SetLeftOffset(-caret_.X * charWidth_);
    else if (caret_.X >= firstColumn + chars)
        SetLeftOffset(-(caret_.X - chars + 1) * charWidth_);
}

// The nearest column; a point in a wide character gives its start or its end, whichever is nearer.
TPoint TWideCodeEditModel::PixelsToColumnLine(int x, int y) const {
    const int pixels = x - leftOffset_ - gutterWidth_ + 2;
    // Half a character is added before dividing to round to the nearest column: at width 8, 13
    // pixels give 17 / 8 = 2. Negative values subtract it, because integer division truncates
    // towards zero.
    int column = (pixels + (pixels >= 0 ? charWidth_ / 2 : -charWidth_ / 2)) / charWidth_;
    const int line = y / lineHeight_ + topLine_ - 1;
    const int start = SnapColumn(line, column);
    if (start != column) {
        // SnapColumn changes a column only on a line that exists, so Line(line) is valid here.
        const int end = Line(line)->NextColumn(start, true);
        // Compares with the middle of the character, doubled to avoid a fraction. For columns 4 to
        // 6 at width 8 the middle is 40 pixels, so 41 gives column 6.
        column = 2 * pixels >= (start + end) * charWidth_ ? end : start;
    }
    return {column, line};
}

// ---- update bracket

void TWideCodeEditModel::BeginUpdate() {
    // Only the outermost bracket switches redraw off; nested ones just count.
    if (updateCount_++ == 0) view_->SetRedraw(false);
}

void TWideCodeEditModel::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, which keeps the counter from going
    // negative.
    if (updateCount_ == 0 || --updateCount_ > 0) return;
    view_->SetRedraw(true);
    // The gutter comes first because a longer text may need more digits, and the visible columns
    // depend on it. Scrolling precedes UpdateCaret because it shifts the caret's pixel position.
    UpdateGutterWidth();
    view_->UpdateScrollBars();
    EnsureCaretVisible();
    view_->UpdateCaret();
    DoCaretChange();
    view_->InvalidateAll();
}

void TWideCodeEditModel::RescanFrom(int line) {
    // The mark only ever goes down: with 50 reached, RescanFrom(20) lowers it to 20 and
    // RescanFrom(70) leaves it at 50.
    scannedUpTo_ = std::min(scannedUpTo_, std::max(line, 0));
    view_->InvalidateLines(line, content_.Count());
}

// ---- bookmarks

void TWideCodeEditModel::SetBookmark(int index, int x, int y) {
    if (index < 0 || index >= kBookmarkCount || y < 0 || y >= content_.Count()) return;
    bool allowed = true;
    // The handler can refuse by clearing allowed, and the old bookmark then stays as it was.
    if (OnBookmarkChange) OnBookmarkChange(*this, index, x, y, allowed);
    if (!allowed) return;
    TBookmark& mark = bookmarks_[std::size_t(index)];
    if (mark.Set && mark.Y != y) view_->InvalidateLines(mark.Y, mark.Y);
    mark = {true, x, y};
    view_->InvalidateLines(y, y);
}

void TWideCodeEditModel::ClearBookmark(int index) {
    if (index < 0 || index >= kBookmarkCount || !bookmarks_[std::size_t(index)].Set) return;
    TBookmark& mark = bookmarks_[std::size_t(index)];
    bool allowed = true;
    if (OnBookmarkChange) OnBookmarkChange(*this, index, mark.X, mark.Y, allowed);
    if (!allowed) return;
    // Must precede the reset, which loses the line to repaint.
    view_->InvalidateLines(mark.Y, mark.Y);
    mark = {};
}

void TWideCodeEditModel::GotoBookmark(int index) {
    if (index < 0 || index >= kBookmarkCount || !bookmarks_[std::size_t(index)].Set) return;
    const TBookmark& mark = bookmarks_[std::size_t(index)];
    SetCaretXY({mark.X, mark.Y});
    // SetCaretXY scrolls only when the caret moves. This brings the bookmark back into view when
    // the caret is already on it but has been scrolled away.
    EnsureCaretVisible();
}

void TWideCodeEditModel::ToggleBookmark(int index) {
    // A copy, because ClearBookmark resets the entry and the second test needs the former line. On
    // the caret's own line the bookmark goes away; from another line it moves to the caret. The
    // index must be within the array.
    const TBookmark mark = bookmarks_[std::size_t(index)];
    if (mark.Set) ClearBookmark(index);
    if (!mark.Set || mark.Y != caret_.Y) SetBookmark(index, caret_.X, caret_.Y);
}

void TWideCodeEditModel::MoveBookmarks(int line, int delta, int lastDeleted) {
    for (int i = 0; i < kBookmarkCount; ++i) {
        const TBookmark mark = bookmarks_[std::size_t(i)];
        if (!mark.Set) continue;
        if (delta > 0 && mark.Y >= line) SetBookmark(i, mark.X, mark.Y + delta);
        if (delta < 0 && mark.Y > line) SetBookmark(i, mark.X, mark.Y <= lastDeleted ? line : mark.Y + delta);
    }
}

// ---- events

void TWideCodeEditModel::DoCaretChange() {
    if (OnCaretChange) OnCaretChange(*this, caret_.X, caret_.Y);
}

void TWideCodeEditModel::DoScroll(int deltaX, int deltaY) {
    if (OnScroll) OnScroll(*this, deltaX, deltaY);
}

void TWideCodeEditModel::DoSettingChange() {
    if (OnSettingChange) OnSettingChange(*this);
}

void TWideCodeEditModel::DoProcessCommand(TEditorCommand& command, char16_t& ch, const TPoint* data) {
    // Commands above 1000 go to the user handler alone. Command and character are passed by
    // reference, so a handler can replace them for the caller.
    auto& handler = command > 1000 ? OnProcessUserCommand : OnProcessCommand;
    if (handler) handler(*this, command, ch, data);
}

std::u16string TWideCodeEditModel::GetClipboardText() {
    // Without a clipboard, reading gives empty text and writing does nothing.
    return clipboard_ ? clipboard_->GetText() : std::u16string();
}

void TWideCodeEditModel::SetClipboardText(const std::u16string& text) {
    if (clipboard_) clipboard_->SetText(text);
}

} // namespace editor
