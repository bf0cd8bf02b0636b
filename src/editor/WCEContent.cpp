/*
 * Stores an editor's text as lines grouped into blocks and converts between character indexes and
 * display columns. A line knows its block and its slot there, so its index is the block's start
 * plus the slot. Block starts are refreshed lazily, and an edit only marks those behind it as out
 * of date. Each line builds its column table on first use and drops it when its text changes.
 * Inserting a line or setting its text ends in DoLineChanged, which marks the content modified,
 * asks the host for a rescan where needed and then calls the handler.
 */
#include "editor/WCEContent.h"

#include "core/uUnicode.h"
#include "editor/WCEBuffers.h"
#include "editor/WCEUndo.h"
#include "platform/rtl/Exception.h"

#include <algorithm>

namespace editor {

namespace {

// Bulk loading fills blocks to this size; an insertion splits a block that grows beyond twice it.
constexpr std::size_t kBlockLines = 512;

// The display columns of the character at k (a surrogate pair is one character), moving k past it.
int CharColumns(std::u16string_view text, std::size_t& k, int tabSize) {
    const char16_t c = text[k];
    // Below U+1100 nothing is wide: ASCII lines take no table search.
    if (c < 0x1100) {
        ++k;
        // A tab takes tabSize columns wherever it stands, not just up to the next tab stop, so a
        // line's width is a plain sum over its characters.
        return c == u'\t' ? tabSize : 1;
    }
    return core::UnicodeCellCount(core::WideCodePointAt(text, k));
}

bool IsLineBreak(char16_t c) {
    return c == u'\r' || c == u'\n' || c == 0x0B || c == 0x0C || c == 0x2028 || c == 0x2029;
}

} // namespace

// The views point into text, which must outlive them. A break ends a line rather than starting
// one: "a\n" gives one line, "a\n\nb" gives "a", "" and "b", and empty text gives none.
std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && !IsLineBreak(text[end]))
            ++end;
        lines.push_back(text.substr(pos, end - pos));
        // Stepping onto the LF makes CR LF a single break; otherwise each such pair would add an
        // empty line.
        if (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n') ++end;
        pos = end + 1;
    }
    return lines;
}

// ---- TWCELine

TWCELine::TWCELine(TWideCodeEditorContent& content, std::u16string text)
    : content_(content), text_(std::move(text)) {}

int TWCELine::Index() const {
    return content_.BlockStart(*block_) + slot_;
}

void TWCELine::SetText(std::u16string text) {
    text_ = std::move(text);
    content_.UpdateWorkWidth(*this);
    Changed();
}

void TWCELine::Changed() {
    InvalidateWidths();
    ClearValidated();
    content_.DoLineChanged(this);
}

// Validation is cleared even when no table was built, so the next GetLine runs the validation
// handler again.
void TWCELine::InvalidateWidths() {
    if (Flags & lfWidthsBuilt) {
        Flags &= ~lfWidthsBuilt;
        boundaries_.clear();
        boundaries_.shrink_to_fit();
    }
    ClearValidated();
}

// Fills one entry per UTF-16 unit with its starting column, plus a last entry with the total. With
// a tab size of 4, "a\tb" gives 0, 1, 5, 6. The extra entry means back() is valid even for an
// empty line.
void TWCELine::EnsureWidths() const {
    if (Flags & lfWidthsBuilt) return;
    const int tab = content_.host_.TabSize();
    boundaries_.resize(text_.size() + 1);
    int column = 0;
    for (std::size_t k = 0; k < text_.size();) {
        // The second half of a surrogate pair shares the pair's column.
        const std::size_t start = k;
        const int columns = CharColumns(text_, k, tab);
        for (std::size_t unit = start; unit < k; ++unit)
            boundaries_[unit] = column;
        column += columns;
    }
    boundaries_[text_.size()] = column;
    Flags |= lfWidthsBuilt;
}

void TWCELine::Validate() {
    if (Flags & lfValidated) return;
    // The flag is set before the handler runs, so a handler that fetches this same line does not
    // recurse. If the handler changes the text, Changed clears the flag again.
    Flags |= lfValidated;
    content_.DoValidateLine(this);
}

bool TWCELine::InsidePair(int k) const {
    return k > 0 && k < Length() && IsLowSurrogate(text_[std::size_t(k)]) &&
           IsHighSurrogate(text_[std::size_t(k - 1)]);
}

int TWCELine::GetColumnCount() const {
    EnsureWidths();
    return boundaries_.back();
}

// Past the end of the text each position counts as one column, so indexes and columns stay
// convertible in the empty space right of the line.
int TWCELine::CharToColumn(int n) const {
    EnsureWidths();
    if (n <= 0) return 0;
    if (n <= Length()) return boundaries_[std::size_t(n)];
    return boundaries_.back() + (n - Length());
}

// Inverse of CharToColumn; a column inside a wide character or tab gives that character's index.
// For "a\tb" with a tab size of 4, column 3 finds the boundary 5 at index 2 and returns 1, the
// tab.
int TWCELine::ColumnToChar(int column) const {
    EnsureWidths();
    const int total = boundaries_.back();
    if (column >= total) return Length() + (column - total);
    if (column <= 0) return 0;
    // The first boundary after the column ends the character that contains it.
    auto after = std::upper_bound(boundaries_.begin(), boundaries_.end(), column);
    int k = static_cast<int>(after - boundaries_.begin()) - 1;
    // Both halves of a pair hold the same column, so the search lands on the second half; step
    // back to the first so that the pair is not cut.
    if (InsidePair(k)) --k;
    return k;
}

// Expects k at the start of a character and returns the index just after it, two units on for a
// surrogate pair.
int TWCELine::CharEnd(int k) const {
    return InsidePair(k + 1) ? k + 2 : k + 1;
}

// Only a tab may hold the caret inside it; a wide character snaps to its start.
int TWCELine::SnapColumn(int column) const {
    EnsureWidths();
    if (column <= 0 || column >= boundaries_.back()) return column;
    const int k = ColumnToChar(column);
    return text_[std::size_t(k)] == u'\t' ? column : boundaries_[std::size_t(k)];
}

// From inside a tab this goes to the tab's end, unless the host lets the caret through tabs and
// ignoreOption is false. Beyond the text it moves one column at a time without limit.
int TWCELine::NextColumn(int column, bool ignoreOption) const {
    EnsureWidths();
    if (column >= boundaries_.back()) return column + 1;
    const int k = ColumnToChar(column);
    if (text_[std::size_t(k)] == u'\t' && content_.host_.CursorThroughTabs() && !ignoreOption)
        return column + 1;
    return boundaries_[std::size_t(CharEnd(k))];
}

// At column 0 the result is -1 when the caret may pass through tabs, and 0 otherwise, so callers
// must expect a negative column.
int TWCELine::PrevColumn(int column) const {
    EnsureWidths();
    const bool throughTabs = content_.host_.CursorThroughTabs();
    if (column > boundaries_.back() || (column <= 0 && throughTabs)) return column - 1;
    if (column <= 0) return 0;
    // The column just left of the caret belongs to the character to step over. For "a\tb" with a
    // tab size of 4, column 5 looks up 4 and finds the tab, giving 4 through tabs or else 1.
    const int k = ColumnToChar(column - 1);
    if (text_[std::size_t(k)] == u'\t' && throughTabs) return column - 1;
    return boundaries_[std::size_t(k)];
}

// Returns the marker's position in the list, or -1 for null. Adding the same marker twice keeps
// both entries.
int TWCELine::AddMarker(std::shared_ptr<IWCELineMarker> marker) {
    if (!marker) return -1;
    markers_.push_back(std::move(marker));
    return static_cast<int>(markers_.size()) - 1;
}

bool TWCELine::HasMarker(const std::shared_ptr<IWCELineMarker>& marker) const {
    return std::find(markers_.begin(), markers_.end(), marker) != markers_.end();
}

void TWCELine::PaintMarkers(int index, ui::TCanvas& canvas, int x, int y) {
    for (const auto& marker : markers_) {
        marker->Draw(index, canvas, x, y);
        ui::TSize size;
        marker->GetSize(index, size);
        x += size.cx;
    }
}

// ---- TWideCodeEditorContent

TWideCodeEditorContent::TWideCodeEditorContent(IEditorHost& host) : host_(host) {}

TWideCodeEditorContent::~TWideCodeEditorContent() = default;

// startsValid_ counts the leading blocks whose start is current. The loop extends that run up to
// this block, each start being the previous start plus the previous size: blocks of 512 and 600
// lines put the third at 1112.
int TWideCodeEditorContent::BlockStart(const TLineBlock& block) const {
    while (startsValid_ <= block.ordinal) {
        TLineBlock& b = *blocks_[startsValid_];
        if (startsValid_ == 0) {
            b.start = 0;
        } else {
            const TLineBlock& previous = *blocks_[startsValid_ - 1];
            b.start = previous.start + static_cast<int>(previous.lines.size());
        }
        ++startsValid_;
    }
    return block.start;
}

void TWideCodeEditorContent::StartsChangedAfter(std::size_t ordinal) {
    // The block's own start depends only on the blocks before it, so it stays valid, hence the +
    // 1. The minimum keeps an earlier mark that is already lower.
    startsValid_ = std::min(startsValid_, ordinal + 1);
}

// Needs at least one block. Refreshing the last block's start refreshes them all, which the binary
// search relies on. Blocks left empty are removed, so starts strictly increase and the first one,
// 0, is at or before any valid i.
TLineBlock& TWideCodeEditorContent::Locate(int i, int& slot) const {
    RTL_ASSERT(!blocks_.empty());
    BlockStart(*blocks_.back());
    // The last block whose start is at or before i.
    auto it =
        std::upper_bound(blocks_.begin(), blocks_.end(), i,
                         [](int index, const std::unique_ptr<TLineBlock>& b) { return index < b->start; });
    TLineBlock& block = **(it - 1);
    slot = i - block.start;
    return block;
}

// Skips both the column table and validation, so internal callers can read a line without
// triggering the validation handler.
TWCELine* TWideCodeEditorContent::GetLineRaw(int i) const {
    RTL_ASSERT(i >= 0 && i < count_);
    int slot;
    TLineBlock& block = Locate(i, slot);
    return block.lines[std::size_t(slot)].get();
}

TWCELine* TWideCodeEditorContent::GetLine(int i) const {
    TWCELine* line = GetLineRaw(i);
    line->EnsureWidths();
    line->Validate();
    return line;
}

// Accepts i from 0 to count_, where count_ appends. The returned pointer survives later inserts
// and splits, because blocks hold lines through unique_ptr and only the pointers move.
TWCELine* TWideCodeEditorContent::InsertLine(int i, std::u16string text) {
    if (i < 0 || i > count_) rtl::ListIndexError(i);
    // Appending to a last block of 512 lines opens a new one rather than growing it, so loading a
    // text never splits blocks.
    if (blocks_.empty() || (i == count_ && blocks_.back()->lines.size() >= kBlockLines)) {
        auto block = std::make_unique<TLineBlock>();
        block->ordinal = blocks_.size();
        blocks_.push_back(std::move(block));
    }
    int slot;
    TLineBlock& block = i == count_ ? *blocks_.back() : Locate(i, slot);
    if (i == count_) slot = static_cast<int>(block.lines.size());
    auto line = std::make_unique<TWCELine>(*this, std::move(text));
    TWCELine* result = line.get();
    // The block and slot must be set before DoLineChanged below, which asks the line for its
    // index.
    line->block_ = &block;
    block.lines.insert(block.lines.begin() + slot, std::move(line));
    for (std::size_t k = std::size_t(slot); k < block.lines.size(); ++k)
        block.lines[k]->slot_ = static_cast<int>(k);
    ++count_;
    StartsChangedAfter(block.ordinal);
    if (block.lines.size() > 2 * kBlockLines) SplitBlock(block.ordinal);
    UpdateWorkWidth(*result);
    DoLineChanged(result);
    return result;
}

void TWideCodeEditorContent::SplitBlock(std::size_t ordinal) {
    TLineBlock& block = *blocks_[ordinal];
    auto tail = std::make_unique<TLineBlock>();
    // A split happens at 1025 lines, leaving 512 here and moving 513 to the new block.
    const std::size_t half = block.lines.size() / 2;
    std::move(block.lines.begin() + std::ptrdiff_t(half), block.lines.end(), std::back_inserter(tail->lines));
    // Drops the null pointers left behind by the move.
    block.lines.resize(half);
    for (std::size_t k = 0; k < tail->lines.size(); ++k) {
        tail->lines[k]->block_ = tail.get();
        tail->lines[k]->slot_ = static_cast<int>(k);
    }
    blocks_.insert(blocks_.begin() + std::ptrdiff_t(ordinal + 1), std::move(tail));
    for (std::size_t b = ordinal + 1; b < blocks_.size(); ++b)
        blocks_[b]->ordinal = b;
    StartsChangedAfter(ordinal);
}

void TWideCodeEditorContent::RemoveBlock(std::size_t ordinal) {
    blocks_.erase(blocks_.begin() + std::ptrdiff_t(ordinal));
    for (std::size_t b = ordinal; b < blocks_.size(); ++b)
        blocks_[b]->ordinal = b;
    // Unlike StartsChangedAfter there is no + 1: a different block now stands at this ordinal, and
    // its stored start still counts the removed line.
    startsValid_ = std::min(startsValid_, ordinal);
}

void TWideCodeEditorContent::DeleteLine(int i) {
    if (i < 0 || i >= count_) rtl::ListIndexError(i);
    // The handler runs first, while the line still exists and its index is right.
    DoDeleteLine(i);
    int slot;
    TLineBlock& block = Locate(i, slot);
    block.lines.erase(block.lines.begin() + slot);
    for (std::size_t k = std::size_t(slot); k < block.lines.size(); ++k)
        block.lines[k]->slot_ = static_cast<int>(k);
    --count_;
    // An emptied block must go, since Locate relies on no two blocks sharing a start.
    if (block.lines.empty())
        RemoveBlock(block.ordinal);
    else
        StartsChangedAfter(block.ordinal);
}

void TWideCodeEditorContent::RemoveAllLines() {
    // All lines stay in place until every handler call is done, so the indexes remain valid
    // throughout the loop.
    for (int i = 0; i < count_; ++i)
        DoDeleteLine(i);
    blocks_.clear();
    startsValid_ = 0;
    count_ = 0;
    host_.SetWorkWidth(kDefaultWorkWidth);
}

void TWideCodeEditorContent::Clear() {
    const bool recording = !host_.Destroying();
    // The range is taken before the removal; afterwards GetEndPoint would return {0, 0}. While the
    // host is being destroyed, undo, caret and repaint are all left alone.
    if (recording) host_.UndoList().BeginDelete({0, 0}, GetEndPoint());
    RemoveAllLines();
    if (!recording) return;
    host_.UndoList().Commit();
    host_.ResetCaret();
    host_.Repaint();
    DoLineChanged(nullptr);
}

// Every line, the last included, is followed by a break. SplitLines treats a final break as the
// end of a line, so it adds no empty line when read back.
std::u16string TWideCodeEditorContent::GetText() const {
    TBufferedString text;
    for (const auto& block : blocks_)
        for (const auto& line : block->lines) {
            text.Add(line->Text());
            text.AddLineBreak();
        }
    return text.GetText();
}

// A leading U+FEFF is skipped; a leading U+FFFE means the text is byte-swapped.
void TWideCodeEditorContent::SetText(std::u16string_view text) {
    if (text.empty() && count_ == 0) return;
    TUndoList& undo = host_.UndoList();
    undo.BeginReplace({0, 0}, GetEndPoint(), std::u16string(text), {0, 0});
    host_.BeginUpdate();
    RemoveAllLines();

    // Declared outside the condition because text, and the views SplitLines makes from it, may
    // point into this buffer until loading ends.
    std::u16string swapped;
    if (!text.empty() && text.front() == 0xFFFE) {
        swapped.assign(text);
        // Swapping also turns the leading U+FFFE into U+FEFF, which the next test then strips.
        for (char16_t& c : swapped)
            c = static_cast<char16_t>((c >> 8) | (c << 8));
        text = swapped;
    }
    if (!text.empty() && text.front() == 0xFEFF) text.remove_prefix(1);
    for (std::u16string_view line : SplitLines(text))
        AddLine(std::u16string(line));

    host_.ResetCaret();
    // A null line reports a change to the whole content. With empty text no line is inserted, so
    // this call alone sets the modified flag.
    DoLineChanged(nullptr);
    host_.EndUpdate();
    undo.CommitAt(GetEndPoint());
}

// X is a display column, not a character index, and Y is a line index.
TPoint TWideCodeEditorContent::GetEndPoint() const {
    if (count_ == 0) return {0, 0};
    return {GetLineRaw(count_ - 1)->GetColumnCount(), count_ - 1};
}

// Takes X in columns, while CollectText takes character indexes. A point inside a tab moves to the
// tab's start, so the tab is included at the range's start and left out at its end: in "a\tb" with
// a tab size of 4, columns 3 to 6 give "\tb".
std::u16string TWideCodeEditorContent::GetTextRange(TPoint p1, TPoint p2) const {
    if (count_ == 0) return {};
    if (PointBefore(p2, p1)) std::swap(p1, p2);
    p1.Y = std::clamp(p1.Y, 0, count_ - 1);
    p2.Y = std::clamp(p2.Y, 0, count_ - 1);
    p1.X = GetLineRaw(p1.Y)->ColumnToChar(std::max(p1.X, 0));
    p2.X = GetLineRaw(p2.Y)->ColumnToChar(std::max(p2.X, 0));
    return CollectText(p1, p2);
}

std::u16string TWideCodeEditorContent::CollectText(TPoint p1, TPoint p2) const {
    if (count_ == 0) return {};
    if (PointBefore(p2, p1)) std::swap(p1, p2);
    p1.Y = std::clamp(p1.Y, 0, count_ - 1);
    p2.Y = std::clamp(p2.Y, 0, count_ - 1);
    p1.X = std::max(p1.X, 0);
    p2.X = std::max(p2.X, 0);
    auto part = [](const std::u16string& s, int from, int to) {
        from = std::min(from, int(s.size()));
        // Clamping Y can bring two points onto one line with their X values reversed; keeping to
        // at or above from then yields an empty string instead of a negative length.
        to = std::clamp(to, from, int(s.size()));
        return s.substr(std::size_t(from), std::size_t(to - from));
    };
    const std::u16string& first = GetLineRaw(p1.Y)->Text();
    if (p1.Y == p2.Y) return part(first, p1.X, p2.X);
    TBufferedString text;
    text.Add(part(first, p1.X, int(first.size())));
    text.AddLineBreak();
    for (int y = p1.Y + 1; y < p2.Y; ++y) {
        text.Add(GetLineRaw(y)->Text());
        text.AddLineBreak();
    }
    const std::u16string& last = GetLineRaw(p2.Y)->Text();
    // No break follows the last part, so a range ending at column 0 of a line ends with the break
    // before that line.
    text.Add(part(last, 0, p2.X));
    return text.GetText();
}

void TWideCodeEditorContent::UpdateWorkWidth(int i) {
    UpdateWorkWidth(*GetLineRaw(i));
}

void TWideCodeEditorContent::UpdateWorkWidth(const TWCELine& line) {
    // Counted directly: building the width cache of every loaded line would double the load time.
    const int tab = host_.TabSize();
    const std::u16string& text = line.Text();
    int columns = 0;
    for (std::size_t k = 0; k < text.size();)
        columns += CharColumns(text, k, tab);
    const int width = columns * host_.CharWidth();
    // The work width only grows here. Deleting the longest line does not shrink it; RemoveAllLines
    // resets it.
    if (width > host_.WorkWidth()) host_.SetWorkWidth(width);
}

// Column tables depend on the host's tab size, so they are stale once it changes. The text is
// untouched, so no change is reported and the work width is not recomputed.
void TWideCodeEditorContent::InvalidateAllWidths() {
    for (const auto& block : blocks_)
        for (const auto& line : block->lines)
            line->InvalidateWidths();
}

void TWideCodeEditorContent::DoLineChanged(TWCELine* line) {
    modified_ = true;
    if (line) {
        const int index = line->Index();
        // Only a line the scan has already passed needs a rescan from its index.
        if (index < host_.ScannedUpTo()) host_.RescanFrom(index);
    }
    if (OnLineChanged) OnLineChanged(*this, line);
}

void TWideCodeEditorContent::DoDeleteLine(int i) {
    if (OnLineDeleted) OnLineDeleted(*this, GetLineRaw(i));
}

void TWideCodeEditorContent::DoValidateLine(TWCELine* line) {
    if (OnValidateLine) OnValidateLine(*this, line);
}

} // namespace editor
