// The command processor of the editor model and the editing primitives the commands share.
#include "editor/WideCodeEditModel.h"

#include "core/uUnicode.h"

#include <algorithm>
#include <utility>

namespace editor {

namespace {

bool IsBlank(char16_t c) {
    return core::UnicodeIsWhiteSpace(c);
}

// Number of leading white-space characters.
int LeadingBlanks(const std::u16string& text) {
    int k = 0;
    while (k < int(text.size()) && IsBlank(text[std::size_t(k)]))
        ++k;
    return k;
}

// The text with every tab of its leading white space replaced by `tabSize` spaces.
std::u16string ExpandLeadingTabs(const std::u16string& text, int tabSize) {
    const int lead = LeadingBlanks(text);
    std::u16string result;
    for (int k = 0; k < lead; ++k) {
        // A tab becomes tabSize spaces whatever column it starts in, not the distance to a tab
        // stop: with a size of 4, a blank followed by a tab turns into 5 spaces.
        if (text[std::size_t(k)] == u'\t')
            result.append(std::size_t(tabSize), u' ');
        else
            result.push_back(text[std::size_t(k)]);
    }
    return result + text.substr(std::size_t(lead));
}

} // namespace

// ---- primitives

void TWideCodeEditModel::DeleteSelection(bool thenInsert) {
    if (!SelectionAvailable()) return;
    const TPoint s = selStart_, e = selEnd_;
    TWCELine& first = *Line(s.Y);
    // Columns and characters differ where there are tabs, so both ends are converted first. A
    // start past the line end gives an sc that is not below ec, and on a single line there is then
    // nothing to erase.
    const int sc = first.ColumnToChar(s.X);
    if (s.Y == e.Y) {
        std::u16string text = first.Text();
        const int ec = std::min(first.ColumnToChar(e.X), int(text.size()));
        if (sc < ec) text.erase(std::size_t(sc), std::size_t(ec - sc));
        first.SetText(std::move(text));
    } else {
        TWCELine& last = *Line(e.Y);
        const int ec = std::min(last.ColumnToChar(e.X), last.Length());
        std::u16string head = first.Text().substr(0, std::size_t(std::min(sc, first.Length())));
        // When the selection starts past the end of the first line, the gap is filled with spaces
        // so that the joined text begins at the selection's column.
        head.resize(std::size_t(sc), u' ');
        const int removed = e.Y - s.Y;
        if (OnLinesDeleted) OnLinesDeleted(s.Y, removed);
        last.SetText(head + last.Text().substr(std::size_t(ec)));
        for (int y = e.Y - 1; y >= s.Y; --y)
            content_.DeleteLine(y);
        MoveBookmarks(s.Y, -removed, e.Y);
        if (!thenInsert && s.Y > 0) RescanFrom(s.Y - 1);
    }
    caret_ = s;
    SetSelection(s, s);
    AnnounceCaret();
    view_->InvalidateLines(s.Y, content_.Count());
    UpdateGutterWidth();
}

void TWideCodeEditModel::InsertAtSelStart(std::u16string_view text) {
    if (content_.Count() == 0) content_.AddLine(u"");
    const TPoint at = selStart_;
    // The added break closes the last piece, so a text that itself ends in a break gets an empty
    // final piece and opens a new line. The pieces are views into withBreak, which has to outlive
    // them.
    std::u16string withBreak(text);
    withBreak += u"\r\n";
    const std::vector<std::u16string_view> pieces = SplitLines(withBreak);
    TWCELine& line = *Line(at.Y);
    const int col = line.ColumnToChar(at.X);
    std::u16string head = line.Text().substr(0, std::size_t(std::min(col, line.Length())));
    head.resize(std::size_t(col), u' ');
    const std::u16string tail = line.Text().substr(std::size_t(std::min(col, line.Length())));
    TPoint end;
    if (pieces.size() <= 1) {
        const std::u16string_view piece = pieces.empty() ? std::u16string_view() : pieces[0];
        line.SetText(head + std::u16string(piece) + tail);
        end = {line.CharToColumn(col + int(piece.size())), at.Y};
    } else {
        const int added = int(pieces.size()) - 1;
        // Inserting x, y and z on three lines at character 2 of "abcd" leaves "abx", "y" and
        // "zcd"; the end is then right after the z, at column 1.
        line.SetText(head + std::u16string(pieces[0]));
        for (int i = 1; i < added; ++i)
            content_.InsertLine(at.Y + i, std::u16string(pieces[std::size_t(i)]));
        const std::u16string_view lastPiece = pieces.back();
        TWCELine& last = *content_.InsertLine(at.Y + added, std::u16string(lastPiece) + tail);
        end = {last.CharToColumn(int(lastPiece.size())), at.Y + added};
        MoveBookmarks(at.Y, added, 0);
        RescanFrom(at.Y);
        if (OnLinesInserted) OnLinesInserted(at.Y, added);
    }
    // With the selection collapsed beforehand, it now spans the inserted text. Callers read
    // blockEnd_ as the end of what went in, so this has to hold for them.
    blockEnd_ = end;
    OrderSelection();
    UpdateGutterWidth();
}

void TWideCodeEditModel::InsertText(std::u16string_view text) {
    // This changes the text but opens no undo record, which lets Undo and Redo replay changes
    // through it. An empty text makes it a plain deletion of the selection.
    if (SelectionAvailable()) DeleteSelection(true);
    if (!text.empty()) InsertAtSelStart(text);
    view_->InvalidateLines(selStart_.Y, content_.Count());
}

// Text that goes in past the end of a line pads the line with spaces first. The records start at the
// line end and take the padding into their new text, so that undo removes it too.
TPoint TWideCodeEditModel::PaddedStart(TPoint p, std::u16string& padding) const {
    const int columns = LineColumns(p.Y);
    if (p.Y < 0 || p.Y >= content_.Count() || p.X <= columns) return p;
    // On a line of 3 columns, a point at column 6 gives 3 spaces and the start {3, y}. Where no
    // padding is needed the string is left as it came, so callers pass an empty one.
    padding.assign(std::size_t(p.X - columns), u' ');
    return {columns, p.Y};
}

TPoint TWideCodeEditModel::Boundary(TPoint p) const {
    if (p.Y < 0 || p.Y >= content_.Count() || p.X >= LineColumns(p.Y)) return p;
    const TWCELine& line = *Line(p.Y);
    // Going to the character and back moves a column inside a tab to the start of that tab: if the
    // tab fills columns 0 to 3, column 2 becomes 0.
    return {line.CharToColumn(line.ColumnToChar(p.X)), p.Y};
}

// One replace record over the selection, or an insert record at the caret (the selection collapsed
// there). Records name character boundaries, so their replay meets the same characters.
bool TWideCodeEditModel::BeginTyping(std::u16string_view text) {
    // The result tells whether a record was opened, and the caller commits only then. The
    // selection is adjusted here as well, so this has to run before the edit it describes.
    std::u16string newText;
    if (SelectionAvailable()) {
        SetSelection(Boundary(blockBegin_), Boundary(blockEnd_));
        const TPoint from = PaddedStart(selStart_, newText);
        return undoList_.BeginReplace(from, selEnd_, newText.append(text), from);
    }
    SetBlockBegin(Boundary(caret_));
    const TPoint from = PaddedStart(selStart_, newText);
    return undoList_.BeginInsert(from, newText.append(text));
}

// The caret ends after the new text.
void TWideCodeEditModel::ReplaceSelection(std::u16string_view text) {
    const bool recorded = BeginTyping(text);
    InsertText(text);
    const TPoint end = blockEnd_;
    SetSelection(end, end);
    caret_ = end;
    AnnounceCaret();
    if (recorded) undoList_.CommitAt(end);
}

void TWideCodeEditModel::SetSelectedText(std::u16string_view text) {
    if (!ReadOnly()) ReplaceSelection(text);
}

void TWideCodeEditModel::DeleteRange(TPoint from, TPoint to) {
    from = Boundary(from);
    to = Boundary(to);
    // Two points within one tab snap to the same column, which leaves nothing to delete.
    if (from == to) return;
    // From past a line end the joined line is padded: a replacement of the break by the padding.
    std::u16string padding;
    // From column 5 of a two-column line to the start of the next line, the record replaces the
    // break by 3 spaces, which matches what DeleteSelection does to the text. Within one line no
    // padding is left behind, so a plain delete record will do.
    const TPoint start = PaddedStart(from, padding);
    const bool recorded = padding.empty() || from.Y == to.Y
                              ? undoList_.BeginDelete(from, to)
                              : undoList_.BeginReplace(start, to, padding, start);
    SetSelection(from, to);
    DeleteSelection(false);
    if (recorded) undoList_.CommitAt(from);
}

void TWideCodeEditModel::DropSelection(TPoint target, bool copy) {
    if (ReadOnly() || !SelectionAvailable()) return;
    const TPoint s = selStart_, e = selEnd_;
    if (!PointBefore(target, s) && PointBefore(target, e)) return;
    const std::u16string text = GetSelectedText();
    // This applies to a move to the selection's end or beyond. With columns 2 to 5 selected and a
    // target at column 9 of the same line, the text lands at 2 + 9 - 5 = 6; a target further down
    // moves up by the number of breaks taken out.
    if (!copy && !PointBefore(target, e)) {
        // Where the target will be once the text has left: the records keep it so.
        if (target.Y == e.Y) target.X = s.X + target.X - e.X;
        target.Y -= e.Y - s.Y;
    }
    const bool recorded =
        copy ? undoList_.BeginDragCopy(s, e, target) : undoList_.BeginDragMove(s, e, target);
    // The dragged text is still selected, so the empty insert takes it out; that is why it was
    // copied beforehand.
    if (!copy) InsertText({});
    SetSelection(target, target);
    InsertText(text);
    const TPoint end = blockEnd_;
    SetSelection(target, end);
    caret_ = end;
    AnnounceCaret();
    if (recorded) undoList_.Commit();
}

// ---- the processor

void TWideCodeEditModel::CommandProcessor(TEditorCommand command, char16_t ch, const TPoint* data) {
    // DoProcessCommand gets the command first; codes above 1000 end there and are not executed
    // here.
    DoProcessCommand(command, ch, data);
    if (command == ecNone || command > 1000) return;
    ExecuteCommand(command, ch, data);
}

void TWideCodeEditModel::ExecuteCommand(TEditorCommand command, char16_t ch, const TPoint* data) {
    const bool editable = !ReadOnly();
    // Another command between the two halves of a surrogate pair drops the first half, so it
    // cannot join a character typed later.
    if (command != ecChar) pendingHighSurrogate_ = 0;
    // The range tests rely on the order of the command codes: the caret moves must lie together,
    // and so must their selecting forms.
    if ((command >= ecLeft && command <= ecGoto) || (command >= ecSelectLeft && command <= ecSelectGoto)) {
        MoveCaret(command, data);
        return;
    }
    if (command >= ecGotoMarker0 && command <= ecGotoMarker9) {
        if (bookmarkOptions_.EnableKeys) GotoBookmark(command - ecGotoMarker0);
        return;
    }
    if (command >= ecToggleMarker0 && command <= ecToggleMarker9) {
        if (bookmarkOptions_.EnableKeys) ToggleBookmark(command - ecToggleMarker0);
        return;
    }
    switch (command) {
    case ecSelectAll:
        SelectAll();
        break;
    case ecDeleteLastChar:
        if (editable) Backspace();
        break;
    case ecDeleteChar:
        if (editable) DeleteChar();
        break;
    case ecDeleteWord:
        if (editable) DeleteRange(caret_, NextWordPos());
        break;
    case ecDeleteLastWord:
        if (editable) DeleteRange(PrevWordPos(), caret_);
        break;
    case ecDeleteBOL:
        if (editable) DeleteRange({0, caret_.Y}, caret_);
        break;
    case ecDeleteEOL:
        // At or past the line end there is nothing to delete, and the range would run backwards.
        if (editable && caret_.X < LineColumns(caret_.Y))
            DeleteRange(caret_, {LineColumns(caret_.Y), caret_.Y});
        break;
    case ecDeleteLine:
        if (editable) DeleteLine();
        break;
    case ecClearAll:
        if (editable) {
            for (int i = 0; i < kBookmarkCount; ++i)
                ClearBookmark(i);
            BeginUpdate();
            content_.Clear();
            workWidth_ = TWideCodeEditorContent::kDefaultWorkWidth;
            caret_ = {};
            SetSelection({}, {});
            EndUpdate();
            // The records describe a text that is gone.
            undoList_.Clear();
        }
        break;
    case ecLineBreak:
    case ecInsertLine:
        if (editable) LineBreak(command == ecLineBreak);
        break;
    case ecChar:
        if (editable) TypeChar(ch);
        break;
    case ecUndo:
        Undo();
        break;
    case ecRedo:
        Redo();
        break;
    case ecCut:
        if (editable && SelectionAvailable()) {
            SetClipboardText(GetSelectedText());
            DeleteRange(selStart_, selEnd_);
        }
        break;
    case ecCopy:
        if (SelectionAvailable()) SetClipboardText(GetSelectedText());
        break;
    case ecPaste:
        if (editable) {
            const std::u16string text = GetClipboardText();
            if (!text.empty()) ReplaceSelection(text);
        }
        break;
    case ecScrollUp:
    case ecScrollDown: {
        const bool recorded = undoList_.BeginCaret();
        SetTopLine(topLine_ + (command == ecScrollUp ? -1 : 1));
        const int firstVisible = topLine_ - 1;
        const int lastVisible = firstVisible + std::max(LinesInWindow(), 1) - 1;
        if (caret_.Y < firstVisible) SetCaretXY({caret_.X, firstVisible});
        if (caret_.Y > lastVisible) SetCaretXY({caret_.X, lastVisible});
        if (recorded) undoList_.Commit();
        break;
    }
    case ecScrollLeft:
        // leftOffset_ falls as the view moves right, so scrolling left adds a character width.
        SetLeftOffset(leftOffset_ + charWidth_);
        break;
    case ecScrollRight:
        SetLeftOffset(leftOffset_ - charWidth_);
        break;
    case ecInsertMode:
    case ecOverwriteMode:
    case ecToggleMode:
        ToggleMode(command);
        break;
    case ecBlockIndent:
    case ecBlockUnindent:
        if (editable) BlockIndent(command == ecBlockIndent);
        break;
    default:
        break;
    }
}

void TWideCodeEditModel::ToggleMode(TEditorCommand command) {
    TWideCodeEditOptions options = options_;
    // ecOverwriteMode matches neither test and so turns inserting off; ecToggleMode turns it on
    // just when it was off.
    const bool inserting =
        command == ecInsertMode || (command == ecToggleMode && !options.Contains(eoInserting));
    if (inserting)
        options.Include(eoInserting);
    else
        options.Exclude(eoInserting);
    SetOptions(options);
}

void TWideCodeEditModel::MoveCaret(TEditorCommand command, const TPoint* data) {
    const bool selecting = command > ecSelection;
    // A selecting command is the plain move plus ecSelection, so one switch serves both forms.
    const TEditorCommand move = selecting ? TEditorCommand(command - ecSelection) : command;
    if (move == ecGoto && !data) return;
    const int count = content_.Count();
    if ((move == ecUp && caret_.Y == 0) || (move == ecDown && caret_.Y >= count - 1)) {
        // On the first or last line: the plain form drops the selection where the caret stands.
        if (!selecting) SetBlockBegin(caret_);
        return;
    }
    const bool recorded = undoList_.BeginCaret();
    const TPoint old = caret_;
    // Without a selection the anchor is set at the old caret. With one, the existing anchor in
    // blockBegin_ stays and the other end follows the caret.
    if (selecting && !SelectionAvailable()) SetBlockBegin(old);
    TPoint target = caret_;
    const TWCELine* line = count > 0 ? Line(caret_.Y) : nullptr;
    switch (move) {
    case ecLeft:
        // With eoScrollPastEOL the caret may stand beyond a line's end, so left and right stay on
        // the line; without it they wrap to the neighbouring line.
        if (line && caret_.X == 0 && !options_.Contains(eoScrollPastEOL) && caret_.Y > 0)
            target = {LineColumns(caret_.Y - 1), caret_.Y - 1};
        else
            target.X = line ? std::max(line->PrevColumn(caret_.X), 0) : 0;
        break;
    case ecRight: {
        const int next = line ? line->NextColumn(caret_.X) : caret_.X + 1;
        if (line && !options_.Contains(eoScrollPastEOL) && next > line->GetColumnCount() &&
            caret_.Y < count - 1)
            target = {0, caret_.Y + 1};
        else
            target.X = next;
        break;
    }
    case ecUp:
        target.Y = caret_.Y - 1;
        break;
    case ecDown:
        target.Y = caret_.Y + 1;
        break;
    case ecWordLeft:
        target = PrevWordPos();
        break;
    case ecWordRight:
        target = NextWordPos();
        break;
    case ecLineStart:
        target.X = 0;
        break;
    case ecLineEnd:
        // Trimming comes first because it can shorten the line whose end is looked up next. A
        // read-only text is left as it is.
        if (line && !options_.Contains(eoKeepTrailingBlanks) && !ReadOnly()) TrimTrailingBlanks(caret_.Y);
        target.X = LineColumns(caret_.Y);
        break;
    case ecPageUp:
    case ecPageDown: {
        const int lines = std::max(LinesInWindow(), 1) * (move == ecPageUp ? -1 : 1);
        target.Y = std::clamp(caret_.Y + lines, 0, std::max(count - 1, 0));
        SetTopLine(topLine_ + lines);
        break;
    }
    case ecPageLeft:
    case ecPageRight: {
        const int chars = std::max(CharsInWindow(), 1) * (move == ecPageLeft ? -1 : 1);
        SetLeftOffset(leftOffset_ - chars * charWidth_);
        target.X = std::max(caret_.X + chars, 0);
        break;
    }
    case ecPageTop:
        target.Y = topLine_ - 1;
        break;
    case ecPageBottom:
        // topLine_ counts from 1, so with a top line of 11 and 20 lines in the window the last
        // visible line is 29.
        target.Y = topLine_ + LinesInWindow() - 2;
        break;
    case ecEditorTop:
        target = {0, 0};
        break;
    case ecEditorBottom:
        target = content_.GetEndPoint();
        SetTopLine(count - LinesInWindow() + 1);
        break;
    case ecGoto:
        target = *data;
        break;
    default:
        break;
    }
    SetCaretXY(target);
    if (selecting)
        SetBlockEnd(caret_);
    else
        SetBlockBegin(caret_);
    if (recorded) undoList_.Commit();
}

// ---- typing

// Where a tab moves to: past the rest of a word and the blanks after it on the nearest longer line
// above.
int TWideCodeEditModel::SmartTabColumn() const {
    for (int y = caret_.Y - 1; y >= 0; --y) {
        const TWCELine& above = *Line(y);
        // Lines that end at or before the caret offer no stop and are skipped. Under "foo  bar"
        // with the caret at column 1, the scan passes the rest of the word to 3 and the blanks to
        // 5, so 5 is the stop. Without a longer line the caret's own column comes back, which
        // means no move.
        if (above.GetColumnCount() <= caret_.X) continue;
        const std::u16string& text = above.Text();
        int k = above.ColumnToChar(caret_.X);
        while (k < above.Length() && !IsBlank(text[std::size_t(k)]))
            ++k;
        while (k < above.Length() && IsBlank(text[std::size_t(k)]))
            ++k;
        return above.CharToColumn(k);
    }
    return caret_.X;
}

// A character beyond U+FFFF comes as its two halves; it is typed as one when the second comes, and a
// lone half is never typed.
void TWideCodeEditModel::TypeChar(char16_t ch) {
    // The stored half is taken out at once: it joins the character typed now or is lost.
    const char16_t high = std::exchange(pendingHighSurrogate_, u'\0');
    if (IsHighSurrogate(ch)) {
        pendingHighSurrogate_ = ch;
        return;
    }
    if ((ch < 0x20 && ch != u'\t') || ch == 0x7F || (IsLowSurrogate(ch) && !high)) return;
    if (content_.Count() == 0) content_.AddLine(u"");
    std::u16string text = IsLowSurrogate(ch) ? std::u16string{high, ch} : std::u16string(1, ch);
    if (ch == u'\t') {
        const int column = SmartTabColumn();
        // In overwrite mode a tab moves the caret to the stop and changes no text.
        if (!options_.Contains(eoInserting)) {
            SetCaretXY({column, caret_.Y});
            return;
        }
        if (options_.Contains(eoSmartTabs)) {
            // A smart tab inserts at the caret without replacing a selection, so it edits the line
            // directly instead of going through ReplaceSelection.
            const int width = column - caret_.X;
            if (width <= 0) return;
            const std::u16string spaces(std::size_t(width), u' ');
            std::u16string padding;
            const TPoint from = PaddedStart(Boundary(caret_), padding);
            const bool recorded = undoList_.BeginInsert(from, padding + spaces);
            TWCELine& line = *Line(caret_.Y);
            std::u16string lineText = line.Text();
            const int k = line.ColumnToChar(caret_.X);
            lineText.resize(std::max(lineText.size(), std::size_t(k)), u' ');
            lineText.insert(std::size_t(k), spaces);
            line.SetText(std::move(lineText));
            // Selection ends at or right of the caret move with the text: with the caret at 4 and
            // a width of 3, an end at 6 becomes 9 and a begin at 2 stays. OrderSelection then
            // brings the ordered pair up to date.
            auto shift = [&](TPoint& p) {
                if (p.Y == caret_.Y && p.X >= caret_.X) p.X += width;
            };
            shift(blockBegin_);
            shift(blockEnd_);
            OrderSelection();
            caret_.X = column;
            AnnounceCaret();
            view_->InvalidateLines(caret_.Y, caret_.Y);
            if (recorded) undoList_.CommitAt({from.X + int(padding.size()) + width, from.Y});
            return;
        }
        text = options_.Contains(eoUseTabs) ? u"\t" : std::u16string(std::size_t(tabSize_), u' ');
    }
    if (!SelectionAvailable() && !options_.Contains(eoInserting)) {
        // Overwrite: the character at the caret is replaced.
        SetBlockBegin(caret_);
        const TWCELine& line = *Line(caret_.Y);
        // Selecting the character lets ReplaceSelection overwrite it within a single record. At
        // the line end nothing is selected, and the text is appended.
        if (caret_.X < line.GetColumnCount()) SetBlockEnd({line.NextColumn(caret_.X, true), caret_.Y});
    }
    ReplaceSelection(text);
}

// ---- deleting

int TWideCodeEditModel::UnindentColumn(int x, int y) {
    // Finds the column to which Backspace shrinks an indent: the start of the nearest word left of
    // x on a line above, or 0. The first line has nothing above it to align with.
    if (x == 0 || y == 0) return 0;
    TWCELine& line = *Line(y);
    if (line.Text().find(u'\t') != std::u16string::npos) {
        std::u16string expanded = line.Text();
        std::size_t at;
        while ((at = expanded.find(u'\t')) != std::u16string::npos)
            expanded.replace(at, 1, std::size_t(tabSize_), u' ');
        // The expansion gets its own record, since the deletion that Backspace records next starts
        // from the expanded line.
        const bool recorded = undoList_.BeginReplace({0, y}, {line.GetColumnCount(), y}, expanded, {0, y});
        line.SetText(expanded);
        if (recorded) undoList_.CommitAt({line.GetColumnCount(), y});
    }
    for (int above = y - 1; above >= 0; --above) {
        const TWCELine& l = *Line(above);
        const std::u16string& text = l.Text();
        // Take x = 8 under a line of four blanks and "foo bar": the scan goes from the blank at 7
        // to the o at 6, then back to the blank at 3, and the result is column 4. With x = 4 that
        // line has only blanks on the left, so the next line up is tried.
        int k = std::min(l.ColumnToChar(x), l.Length());
        // A non-blank left of x, then the blank before its run.
        int j = k - 1;
        while (j >= 0 && IsBlank(text[std::size_t(j)]))
            --j;
        if (j < 0) continue;
        while (j >= 0 && !IsBlank(text[std::size_t(j)]))
            --j;
        return j < 0 ? 0 : l.CharToColumn(j + 1);
    }
    return 0;
}

void TWideCodeEditModel::Backspace() {
    if (SelectionAvailable()) {
        DeleteRange(selStart_, selEnd_);
        return;
    }
    if (content_.Count() == 0) return;
    TWCELine& line = *Line(caret_.Y);
    // Past the line end there is no character to delete, so the caret alone steps back, and the
    // record is one of a caret move.
    if (caret_.X > line.GetColumnCount()) {
        const bool recorded = undoList_.BeginCaret();
        SetCaretX(line.PrevColumn(caret_.X));
        SetBlockBegin(caret_);
        if (recorded) undoList_.Commit();
        return;
    }
    const int k = line.ColumnToChar(caret_.X);
    if (k == 0) {
        // Character 0 at a column above 0 means that the caret is inside a leading tab, which goes
        // as a whole. At column 0 the break before the line goes instead, and the two lines join.
        if (caret_.X == 0) {
            if (caret_.Y > 0) DeleteRange({LineColumns(caret_.Y - 1), caret_.Y - 1}, caret_);
        } else {
            DeleteRange({0, caret_.Y}, {line.CharToColumn(1), caret_.Y});
        }
        return;
    }
    const std::u16string& text = line.Text();
    const bool onlyBlanks = std::all_of(text.begin(), text.begin() + std::min(k, line.Length()), IsBlank);
    if (options_.Contains(eoAutoUnindent) && onlyBlanks) {
        const int from = caret_.X;
        DeleteRange({UnindentColumn(from, caret_.Y), caret_.Y}, {from, caret_.Y});
        return;
    }
    if (line.CharToColumn(k) < caret_.X) {
        // Inside a tab: that tab goes.
        DeleteRange({line.CharToColumn(k), caret_.Y}, {line.CharToColumn(k + 1), caret_.Y});
        return;
    }
    // The character before the caret; a surrogate pair as one.
    DeleteRange({line.SnapColumn(line.CharToColumn(k - 1)), caret_.Y}, caret_);
}

void TWideCodeEditModel::DeleteChar() {
    if (SelectionAvailable()) {
        DeleteRange(selStart_, selEnd_);
        return;
    }
    if (content_.Count() == 0) return;
    TWCELine& line = *Line(caret_.Y);
    // DeleteRange leaves the caret at the start of the deleted character, which lies further left
    // when the caret was inside a tab. The end of the method puts it back.
    const TPoint old = caret_;
    if (caret_.X < line.GetColumnCount()) {
        const int k = line.ColumnToChar(caret_.X);
        DeleteRange({line.CharToColumn(k), caret_.Y},
                    {line.NextColumn(line.CharToColumn(k), true), caret_.Y});
    } else if (caret_.Y < content_.Count() - 1) {
        // Joined with the next line, padded up to the caret.
        const int padding = caret_.X - line.GetColumnCount();
        // On a line of 3 columns with the caret at 6, the break is replaced by 3 spaces, so the
        // text of the next line starts at the caret.
        const std::u16string spaces(std::size_t(padding), u' ');
        const bool recorded = undoList_.BeginReplace({line.GetColumnCount(), caret_.Y}, {0, caret_.Y + 1},
                                                     spaces, {line.GetColumnCount(), caret_.Y});
        SetSelection({line.GetColumnCount(), caret_.Y}, {0, caret_.Y + 1});
        InsertText(spaces);
        if (recorded) undoList_.CommitAt(old);
    }
    caret_ = old;
    SetSelection(old, old);
    AnnounceCaret();
}

// The caret line goes as one deletion that the line hooks and bookmarks follow.
void TWideCodeEditModel::DeleteLine() {
    const int count = content_.Count();
    if (count == 0) return;
    const int y = caret_.Y;
    TPoint from{0, y}, to{0, y + 1};
    // The last line has no break after it, so its deletion takes the one before it, starting at
    // the end of the line above. If it is the sole line, the range is just its own text.
    if (y == count - 1) {
        from = y > 0 ? TPoint{LineColumns(y - 1), y - 1} : TPoint{0, 0};
        to = {LineColumns(y), y};
    }
    const bool recorded = undoList_.BeginDelete(from, to);
    if (OnLinesDeleted) OnLinesDeleted(y, 1);
    if (count == 1)
        Line(0)->SetText(u"");
    else
        content_.DeleteLine(y);
    MoveBookmarks(y > 0 && y == count - 1 ? y - 1 : y, -1, y == count - 1 ? y : y + 1);
    caret_ = {0, std::min(y, content_.Count() - 1)};
    SetSelection(caret_, caret_);
    AnnounceCaret();
    RescanFrom(std::max(y - 1, 0));
    UpdateGutterWidth();
    view_->InvalidateLines(y, content_.Count());
    if (recorded) undoList_.Commit();
}

// ---- line breaks and indenting

void TWideCodeEditModel::LineBreak(bool moveCaret) {
    if (content_.Count() == 0) content_.AddLine(u"");
    const int y = SelectionAvailable() ? selStart_.Y : caret_.Y;
    const TPoint at = SelectionAvailable() ? selStart_ : caret_;
    // The new line starts at the indent of the nearest non-empty line at or above (only when the
    // break is not at the line start); the indent is part of the inserted text, so undo removes it.
    std::u16string text = u"\r\n";
    int indent = 0;
    if (moveCaret && options_.Contains(eoAutoIndent) && at.X > 0) {
        // On the line of the break just the part before it is examined, so text that moves down
        // does not set the indent; further up whole lines count. Breaking after four blanks and
        // "foo" adds 4 spaces. A tab indent is measured in columns and comes back as spaces.
        for (int above = y; above >= 0; --above) {
            const TWCELine& l = *Line(above);
            const std::u16string& t =
                above == y ? l.Text().substr(0, std::size_t(std::min(l.ColumnToChar(at.X), l.Length())))
                           : l.Text();
            if (core::WideTrimUnicode(t).empty()) continue;
            indent = l.CharToColumn(LeadingBlanks(t));
            break;
        }
        text.append(std::size_t(indent), u' ');
    }
    const bool recorded = BeginTyping(text);
    InsertText(text);
    const TPoint end = blockEnd_;
    SetSelection(end, end);
    if (moveCaret) {
        caret_ = end;
    } else {
        // Without moveCaret the caret stays in front of the break that was inserted.
        caret_ = at;
        SetSelection(at, at);
    }
    AnnounceCaret();
    view_->InvalidateLines(std::max(y - 1, 0), content_.Count());
    if (recorded) undoList_.CommitAt(end);
}

void TWideCodeEditModel::BlockIndent(bool indent) {
    if (!SelectionAvailable()) return;
    const TPoint s = selStart_, e = selEnd_;
    const int last = e.X == 0 ? e.Y - 1 : e.Y;
    std::u16string leading;
    // The leading white space is saved line by line, because expanded tabs and short indents
    // cannot be recovered by shifting the text back. Undo splits this string at the breaks to
    // restore them.
    for (int y = s.Y; y <= last; ++y)
        leading.append(Line(y)->Text(), 0, std::size_t(LeadingBlanks(Line(y)->Text()))).append(u"\r\n");
    const bool recorded =
        indent ? undoList_.BeginIndent(s, e, leading) : undoList_.BeginUnindent(s, e, leading);
    BeginUpdate();
    for (int y = s.Y; y <= last; ++y) {
        TWCELine& line = *Line(y);
        // With the tabs expanded, the indent can be counted in spaces. Unindenting takes at most
        // what is there: a line with 1 leading blank and an indent size of 4 loses 1.
        std::u16string text = ExpandLeadingTabs(line.Text(), tabSize_);
        if (indent)
            text.insert(0, std::size_t(indentSize_), u' ');
        else
            text.erase(0, std::size_t(std::min(indentSize_, LeadingBlanks(text))));
        line.SetText(std::move(text));
    }
    const int delta = indent ? indentSize_ : -indentSize_;
    // Works out where a selection end moves with its line. The upper end shifts even from column
    // 0, while a lower end at column 0 stays. On a changed line the result is held between the
    // first non-blank character and the line end.
    auto place = [&](TPoint p, bool first) {
        if (first || p.X > 0) p.X += delta;
        if (p.Y <= last) {
            const TWCELine& line = *Line(p.Y);
            p.X = std::clamp(p.X, line.CharToColumn(LeadingBlanks(line.Text())), line.GetColumnCount());
        }
        return std::max(p.X, 0);
    };
    // The block may have been selected upwards, so the code finds which end is the upper one and
    // both keep their roles as anchor and moving end.
    const bool anchorFirst = !PointBefore(blockEnd_, blockBegin_);
    TPoint begin = blockBegin_, end = blockEnd_;
    begin.X = place(begin, anchorFirst);
    end.X = place(end, !anchorFirst);
    SetSelection(begin, end);
    caret_ = selEnd_;
    EndUpdate();
    if (recorded) undoList_.CommitAt(selEnd_);
}

// ---- undo and redo

bool TWideCodeEditModel::CanUndo() const {
    return options_.Contains(eoUseUndoRedo) && !ReadOnly() && undoList_.CanUndo();
}

bool TWideCodeEditModel::CanRedo() const {
    return options_.Contains(eoUseUndoRedo) && !ReadOnly() && undoList_.CanRedo();
}

void TWideCodeEditModel::Undo() {
    if (!CanUndo()) return;
    BeginUpdate();
    uint8_t group;
    // With eoGroupUndo the neighbouring records of one group are undone in a single call;
    // otherwise the loop runs once.
    do {
        const TChange& change = undoList_.StepBack();
        group = change.Group;
        switch (change.Kind) {
        case ckInsert:
        case ckDragCopy:
            SetSelection(change.Target, change.TargetEnd);
            InsertText({});
            break;
        case ckDelete:
            SetSelection(change.Start, change.Start);
            InsertText(change.OldText);
            break;
        case ckReplace:
            SetSelection(change.Target, change.TargetEnd);
            InsertText(change.OldText);
            break;
        case ckDragMove: {
            // Target is where the text went once it had left Start..End: taking it out first leaves
            // the text in which Start is still right.
            SetSelection(change.Target, change.TargetEnd);
            const std::u16string moved = GetSelectedText();
            InsertText({});
            SetSelection(change.Start, change.Start);
            InsertText(moved);
            break;
        }
        case ckIndent:
        case ckUnindent: {
            // Every line of the block gets its leading white space back.
            const std::vector<std::u16string_view> leading = SplitLines(change.OldText);
            for (std::size_t i = 0; i < leading.size(); ++i) {
                TWCELine& line = *Line(change.Target.Y + int(i));
                const std::u16string& text = line.Text();
                // Whatever white space the line starts with now is exchanged for the saved one, so
                // the same step undoes an indent and an unindent.
                line.SetText(std::u16string(leading[i]) + text.substr(std::size_t(LeadingBlanks(text))));
            }
            break;
        }
        default:
            break;
        }
        // Selection and caret come from the record and override what InsertText left behind. For
        // kinds that change no text this is the whole undo step.
        SetSelection(change.Before.SelStart, change.Before.SelEnd);
        caret_ = change.Before.Caret;
    } while (options_.Contains(eoGroupUndo) && undoList_.CanUndo() && undoList_.UndoGroup() == group);
    EndUpdate();
}

void TWideCodeEditModel::Redo() {
    if (!CanRedo()) return;
    BeginUpdate();
    uint8_t group;
    do {
        // The document is again as it was before the change, so replacements and deletions select
        // Start to End here, where undoing a replacement selects Target to TargetEnd.
        const TChange& change = undoList_.StepForward();
        group = change.Group;
        switch (change.Kind) {
        case ckInsert:
            SetSelection(change.Target, change.Target);
            InsertText(change.NewText);
            break;
        case ckDelete:
            SetSelection(change.Start, change.End);
            InsertText({});
            break;
        case ckReplace:
            SetSelection(change.Start, change.End);
            InsertText(change.NewText);
            break;
        case ckDragMove: {
            SetSelection(change.Start, change.End);
            const std::u16string moved = GetSelectedText();
            InsertText({});
            // Target was worked out for the text without the moved part, so the removal above has
            // to come first.
            SetSelection(change.Target, change.Target);
            InsertText(moved);
            break;
        }
        case ckDragCopy: {
            // The copied text is read from the document, which at this point holds the same text
            // between Start and End as when the copy was made.
            const std::u16string copied = content_.GetTextRange(change.Start, change.End);
            SetSelection(change.Target, change.Target);
            InsertText(copied);
            break;
        }
        case ckIndent:
        case ckUnindent:
            SetSelection(change.Target, change.TargetEnd);
            BlockIndent(change.Kind == ckIndent);
            break;
        default:
            break;
        }
        SetSelection(change.After.SelStart, change.After.SelEnd);
        caret_ = change.After.Caret;
    } while (options_.Contains(eoGroupUndo) && undoList_.CanRedo() && undoList_.RedoGroup() == group);
    EndUpdate();
}

} // namespace editor
