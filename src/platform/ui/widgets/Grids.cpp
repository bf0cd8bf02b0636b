/*
 * Draws a scrollable grid of cells, moves a current cell by key, mouse and wheel, and edits that
 * cell in one edit control placed over it. Two TGridAxis objects hold the sizes and scroll
 * positions; setters that change them end in LayoutChanged, which repaints and refits the scroll
 * bars. Moves by the user go through FocusCell, which closes the editor, changes current_ and
 * scrolls through ScrollTo. The editor loads its text with GetEditText, hands changes back with
 * SetEditText and passes navigation keys to the grid's KeyDown. An editor with a drop-down list
 * first takes the keys the list needs.
 */
#include "platform/ui/widgets/Grids.h"

#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/messages/KeyCodes.h"
#include "platform/ui/messages/Messages.h"
#include "platform/ui/widgets/ListControls.h"

#include <algorithm>
#include <utility>

namespace ui {

namespace {
// How near the divider a mouse press starts sizing a column.
constexpr int kSizingTolerance = 2;
// Limits dragging only; SetColWidths takes smaller values, which the axis raises to at least 1.
constexpr int kMinColWidth = 4;
} // namespace

TCustomGrid::TCustomGrid(TComponent* owner) : TCustomControl(owner) {
    cols_.SetDefaultSize(64);
    cols_.SetCount(5);
    cols_.SetFixedCount(1);
    cols_.SetFirst(1);
    rows_.SetCount(5);
    rows_.SetFixedCount(1);
    rows_.SetFirst(1);
    current_ = {1, 1};
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 320, 120);
}

TCustomGrid::~TCustomGrid() {
    // The editor talks to the grid while it goes; it must go while the grid is whole.
    editorMode_ = false;
    delete editor_;
}

// The current column follows a shrinking grid directly, so SelectCell is not asked and cannot
// refuse. The inner max keeps the upper bound of clamp from falling below the lower one when every
// column is fixed.
void TCustomGrid::SetColCount(int value) {
    cols_.SetCount(value);
    current_.X = std::clamp(current_.X, FixedCols(), std::max(FixedCols(), ColCount() - 1));
    LayoutChanged();
}

void TCustomGrid::SetRowCount(int value) {
    rows_.SetCount(value);
    current_.Y = std::clamp(current_.Y, FixedRows(), std::max(FixedRows(), RowCount() - 1));
    LayoutChanged();
}

void TCustomGrid::SetFixedCols(int value) {
    cols_.SetFixedCount(value);
    current_.X = std::max(current_.X, FixedCols());
    LayoutChanged();
}

void TCustomGrid::SetFixedRows(int value) {
    rows_.SetFixedCount(value);
    current_.Y = std::max(current_.Y, FixedRows());
    LayoutChanged();
}

void TCustomGrid::SetDefaultColWidth(int value) {
    cols_.SetDefaultSize(value);
    LayoutChanged();
}

void TCustomGrid::SetDefaultRowHeight(int value) {
    rows_.SetDefaultSize(value);
    LayoutChanged();
}

// The axis ignores a column outside the grid, so such a call changes no width.
void TCustomGrid::SetColWidths(int col, int value) {
    cols_.SetSize(col, value);
    LayoutChanged();
}

void TCustomGrid::SetRowHeights(int row, int value) {
    rows_.SetSize(row, value);
    LayoutChanged();
}

void TCustomGrid::SetGridLineWidth(int value) {
    cols_.SetLineWidth(value);
    rows_.SetLineWidth(value);
    LayoutChanged();
}

void TCustomGrid::SetOptions(TGridOptions value) {
    options_ = value;
    LayoutChanged();
}

void TCustomGrid::SetLeftCol(int value) {
    ScrollTo(value, TopRow());
}

void TCustomGrid::SetTopRow(int value) {
    ScrollTo(LeftCol(), value);
}

void TCustomGrid::ScrollTo(int leftCol, int topRow) {
    const TGridCoord before{LeftCol(), TopRow()};
    cols_.SetFirst(leftCol);
    rows_.SetFirst(topRow);
    // The axes clamp what they are given, so only a comparison afterwards tells whether anything
    // moved. Without a move there is no repaint and no OnTopLeftChanged.
    if (before == TGridCoord{LeftCol(), TopRow()}) return;
    LayoutChanged();
    UpdateEditor();
    TopLeftChanged();
}

void TCustomGrid::LayoutChanged() {
    Invalidate();
    UpdateScrollRange();
}

// ---- Scroll bars

namespace {

// A bar over the scrollable cells of an axis, its thumb as long as the part shown; none when they
// all fit.
TScrollInfo CellScrollInfo(const TGridAxis& axis, int extent) {
    // When the largest useful first cell is the first scrollable one, everything fits and the
    // empty info means no bar.
    if (axis.MaxFirst(extent) <= axis.FixedCount()) return {};
    const int scrollable = axis.Count() - axis.FixedCount();
    const int page = std::max(1, axis.FullyVisibleCount(extent));
    // Positions count from the first scrollable cell. With 100 rows, 1 fixed, 10 shown whole and
    // row 21 on top, the range is 0 to 98, the page 10 and the position 20.
    return {0, scrollable - 1, page, axis.First() - axis.FixedCount()};
}

// The first cell a scroll action asks for on an axis.
int CellScrolledTo(const TGridAxis& axis, int extent, int code, int trackPos) {
    const int first = axis.First();
    const int page = std::max(1, axis.FullyVisibleCount(extent));
    int target = first;
    switch (code) {
    case SB_LINEUP:
        target = first - 1;
        break;
    case SB_LINEDOWN:
        target = first + 1;
        break;
    case SB_PAGEUP:
        target = first - page;
        break;
    case SB_PAGEDOWN:
        target = first + page;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // Undoes the offset CellScrollInfo takes off: the thumb at 20 with 1 fixed cell means cell
        // 21.
        target = axis.FixedCount() + trackPos;
        break;
    case SB_TOP:
        target = axis.FixedCount();
        break;
    case SB_BOTTOM:
        target = axis.MaxFirst(extent);
        break;
    default:
        break;
    }
    // Stops where the last cell is just shown whole, so the bars do not scroll into empty space.
    // With MaxFirst at 90, a page of 10 down from 85 asks for 95 and gets 90.
    return std::clamp(target, axis.FixedCount(), std::max(axis.FixedCount(), axis.MaxFirst(extent)));
}

} // namespace

// Does nothing before the window exists; WM_CREATE calls it again. Resize leads back here through
// LayoutChanged, and the flag turns such a nested call away while the loop is still settling the
// bars.
void TCustomGrid::UpdateScrollRange() {
    if (!HandleAllocated() || updatingScrollRange_) return;
    updatingScrollRange_ = true;
    const rtl::ScopeExit done([this] { updatingScrollRange_ = false; });
    // A bar that comes or goes changes the client area, which may call for the other bar.
    for (int pass = 0; pass < 3; ++pass) {
        const TRect before = ClientRect();
        SetScrollInfo(SB_HORZ, CellScrollInfo(cols_, ClientWidth()));
        SetScrollInfo(SB_VERT, VerticalScrollInfo());
        // An unchanged client area means both bars were computed for the size they now have. The
        // limit of three passes ends the loop even if the bars keep changing each other.
        if (ClientRect() == before) break;
    }
}

// VerticalScroll reads the thumb position in these same units, counted from the first scrollable
// row, so the two must change together.
TScrollInfo TCustomGrid::VerticalScrollInfo() const {
    return CellScrollInfo(rows_, ClientHeight());
}

void TCustomGrid::VerticalScroll(int code, int trackPos) {
    SetTopRow(CellScrolledTo(rows_, ClientHeight(), code, trackPos));
}

void TCustomGrid::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_HSCROLL:
        // LoWord holds the scroll code. The thumb position comes from the bar itself, since the
        // message has only 16 bits for it.
        SetLeftCol(
            CellScrolledTo(cols_, ClientWidth(), LoWord(message.WParam), GetScrollInfo(SB_HORZ).trackPos));
        return;
    case WM_VSCROLL:
        VerticalScroll(LoWord(message.WParam), GetScrollInfo(SB_VERT).trackPos);
        return;
    case WM_CREATE:
        // The base class goes first because UpdateScrollRange needs the window to exist.
        TCustomControl::WndProc(message);
        UpdateScrollRange();
        return;
    case WM_GETDLGCODE:
        // Tab moves between cells when the grid says so, instead of to the next control.
        message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (options_.Contains(goTabs) ? DLGC_WANTTAB : 0);
        return;
    default:
        TCustomControl::WndProc(message);
        return;
    }
}

// Empty when the cell is scrolled away or starts past the client area. The grid lines are not part
// of the rectangle, and a cell cut off by the client's edge keeps its full size here.
TRect TCustomGrid::CellRect(int col, int row) const {
    const int left = cols_.Start(col, ClientWidth());
    const int top = rows_.Start(row, ClientHeight());
    if (left < 0 || top < 0) return {};
    return {left, top, left + cols_.Size(col), top + rows_.Size(row)};
}

TGridCoord TCustomGrid::MouseCoord(int x, int y) const {
    const int col = cols_.At(x, ClientWidth());
    const int row = rows_.At(y, ClientHeight());
    // A miss on one axis makes both parts -1, so callers never see half a cell.
    if (col < 0 || row < 0) return {-1, -1};
    return {col, row};
}

void TCustomGrid::InvalidateCell(int col, int row) {
    const TRect r = CellRect(col, row);
    // Widened by the line width, because DrawLines paints to the right of and below the cell.
    if (!r.IsEmpty()) InvalidateRect({r.Left, r.Top, r.Right + GridLineWidth(), r.Bottom + GridLineWidth()});
}

// Without a handler every cell may be selected; a handler that answers false keeps the current
// cell where it is.
bool TCustomGrid::SelectCell(int col, int row) {
    return !OnSelectCell || OnSelectCell(this, col, row);
}

// Callers may pass a cell outside the grid, as Home and Page Up do: it is clamped to the
// scrollable part first. False means that the clamped cell is already current or that SelectCell
// refused it.
bool TCustomGrid::FocusCell(int col, int row) {
    col = std::clamp(col, FixedCols(), std::max(FixedCols(), ColCount() - 1));
    row = std::clamp(row, FixedRows(), std::max(FixedRows(), RowCount() - 1));
    if (TGridCoord{col, row} == current_ || !SelectCell(col, row)) return false;
    // The edit belongs to the cell being left.
    const bool reopen = editorMode_ && options_.Contains(goAlwaysShowEditor);
    // Must come before current_ changes: HideEditor writes the editor's text to the current cell,
    // which would otherwise be the new one.
    if (editorMode_) HideEditor();
    if (options_.Contains(goRowSelect))
        Invalidate();
    else {
        // The cell left loses its highlight and the new one gains it. With goRowSelect the
        // highlight spans whole rows, so the branch above repaints everything.
        InvalidateCell(current_.X, current_.Y);
        InvalidateCell(col, row);
    }
    current_ = {col, row};
    // The scrolling is worked out on copies, so that ScrollTo still sees the old position, notices
    // the change and does the repaint, the editor's move and the notification once for both axes.
    TGridAxis cols = cols_;
    TGridAxis rows = rows_;
    cols.ScrollToShow(col, ClientWidth());
    rows.ScrollToShow(row, ClientHeight());
    ScrollTo(cols.First(), rows.First());
    if (reopen) ShowEditor();
    return true;
}

// ---- Editing

void TCustomGrid::SetEditorMode(bool value) {
    if (value == editorMode_) return;
    // ShowEditor may decline, so the mode can still be false after asking for true; callers check
    // editorMode_ afterwards.
    if (value)
        ShowEditor();
    else
        HideEditor();
}

// A row selection has no single cell to edit. The position tests hold off fixed cells.
bool TCustomGrid::CanEditShow() const {
    return options_.Contains(goEditing) && !options_.Contains(goRowSelect) && current_.X >= FixedCols() &&
           current_.Y >= FixedRows();
}

bool TCustomGrid::CanEditAcceptKey(char16_t) const {
    return true;
}

bool TCustomGrid::CanEditModify() {
    return true;
}

// This class holds no cell text: its editor opens empty, and SetEditText below drops what is
// typed.
std::string TCustomGrid::GetEditText(int, int) {
    return {};
}

void TCustomGrid::SetEditText(int, int, const std::string&) {}

TEditStyle TCustomGrid::GetEditStyle(int, int) {
    return esSimple;
}

// Must return a heap object: ShowEditor keeps it for reuse in every cell and the destructor
// deletes it.
TInplaceEdit* TCustomGrid::CreateEditor() {
    return new TInplaceEdit(this);
}

void TCustomGrid::ShowEditor() {
    if (!CanEditShow()) return;
    if (!editor_) editor_ = CreateEditor();
    // Set before UpdateEditor, which hides the editor while the mode is off. The contents are
    // loaded before the editor is placed, so it does not appear with the previous cell's text.
    editorMode_ = true;
    editor_->UpdateContents();
    UpdateEditor();
}

void TCustomGrid::HideEditor() {
    const bool wasShown = editorMode_;
    // Cleared before the calls below, so that a nested HideEditor does not write the text a second
    // time.
    editorMode_ = false;
    if (!editor_) return;
    if (wasShown) SetEditText(current_.X, current_.Y, editor_->Text());
    // Read before Hide, since a hidden control no longer has the focus to hand back to the grid.
    const bool hadFocus = editor_->Focused();
    editor_->Hide();
    if (hadFocus && CanFocus()) SetFocus();
}

void TCustomGrid::ShowEditorChar(char16_t ch) {
    ShowEditor();
    // ShowEditor gives no result; the mode tells whether the cell could be edited.
    if (!editorMode_) return;
    // The typed character replaces the cell's text, as typing over a selection would.
    editor_->SelectAll();
    char16_t key = ch;
    // KeyPress can refuse the character by setting its reference to 0, hence the local copy and
    // the test after it.
    editor_->KeyPress(key);
    if (key != 0) editor_->SetSelText(rtl::Utf16ToUtf8(std::u16string(1, key)));
}

// Reloads an open editor after the grid's data changed. Text typed so far is replaced, without
// being written to the cell again.
void TCustomGrid::InvalidateEditor() {
    if (editorMode_ && editor_) editor_->UpdateContents();
}

// With goAlwaysShowEditor the editor stays open and Escape has no effect on it.
void TCustomGrid::CancelEditing() {
    if (!options_.Contains(goAlwaysShowEditor)) HideEditor();
}

void TCustomGrid::UpdateEditor() {
    if (!editor_) return;
    const TRect cell = CellRect(current_.X, current_.Y);
    // A current cell scrolled out of view hides the editor but leaves editorMode_ on, so scrolling
    // back brings it up again with its text.
    if (!editorMode_ || cell.IsEmpty()) {
        editor_->Hide();
        return;
    }
    editor_->Move(cell);
}

void TCustomGrid::TopLeftChanged() {
    if (OnTopLeftChanged) OnTopLeftChanged(this);
}

// Reached when a drag ends with a different width; SetColWidths alone does not report.
void TCustomGrid::ColWidthsChanged(int col) {
    if (OnColumnResized) OnColumnResized(this, col);
}

bool TCustomGrid::CanSizeColumn(int) const {
    return options_.Contains(goColSizing);
}

bool TCustomGrid::IsCellSelected(int col, int row) const {
    return row == current_.Y && (col == current_.X || options_.Contains(goRowSelect));
}

void TCustomGrid::Paint() {
    TCanvas& canvas = *Canvas();
    // The area past the last cells keeps the control's colour.
    canvas.Brush()->SetColor(Color());
    canvas.Brush()->SetStyle(bsSolid);
    canvas.FillRect(ClientRect());
    auto paintRange = [&](int from, int to, auto&& each) {
        for (int i = from; i < to; ++i)
            each(i);
    };
    auto paintRow = [&](int row) {
        auto paintCell = [&](int col) {
            const TRect rect = CellRect(col, row);
            // The loops run to the last row and column; cells past the client area have an empty
            // rectangle and are skipped here.
            if (rect.IsEmpty()) return;
            TGridDrawState state;
            const bool fixed = col < FixedCols() || row < FixedRows();
            if (fixed) state.Include(gdFixed);
            // Fixed cells are never marked selected, even in the current row with goRowSelect.
            if (!fixed && IsCellSelected(col, row)) {
                state.Include(gdSelected);
                if (Focused() && col == current_.X && row == current_.Y) state.Include(gdFocused);
            }
            // Set anew for each cell, because DrawCell may have left another font or brush on the
            // canvas.
            canvas.Font()->Assign(Font());
            canvas.Brush()->SetStyle(bsSolid);
            canvas.Brush()->SetColor(fixed ? clBtnFace : Color());
            canvas.SaveState();
            // Keeps long text or a handler's painting out of the neighbouring cells. The clip is
            // undone before DrawLines, whose lines lie outside the cell.
            canvas.IntersectClipRect(rect);
            DrawCell(col, row, rect, state);
            canvas.RestoreState();
            DrawLines(rect, col, row);
        };
        paintRange(0, FixedCols(), paintCell);
        // LeftCol is never below FixedCols, so no column is painted twice.
        paintRange(LeftCol(), ColCount(), paintCell);
    };
    paintRange(0, FixedRows(), paintRow);
    paintRange(TopRow(), RowCount(), paintRow);
}

void TCustomGrid::DrawLines(const TRect& rect, int col, int row) {
    const int line = GridLineWidth();
    if (line <= 0) return;
    const bool fixed = col < FixedCols() || row < FixedRows();
    const bool vert = options_.Contains(fixed ? goFixedVertLine : goVertLine);
    const bool horz = options_.Contains(fixed ? goFixedHorzLine : goHorzLine);
    TCanvas& canvas = *Canvas();
    canvas.Brush()->SetStyle(bsSolid);
    // Fixed cells are framed in black; scrollable ones in the button face.
    auto lineColor = [&](bool on) { return !on ? Color() : fixed ? clBlack : clBtnFace; };
    canvas.Brush()->SetColor(lineColor(vert));
    canvas.FillRect({rect.Right, rect.Top, rect.Right + line, rect.Bottom + line});
    canvas.Brush()->SetColor(lineColor(horz));
    canvas.FillRect({rect.Left, rect.Bottom, rect.Right, rect.Bottom + line});
}

void TCustomGrid::KeyDown(uint16_t& key, TShiftState shift) {
    // The base class sees the key first; if it sets the key to 0, the switch falls to default and
    // the grid does nothing.
    TCustomControl::KeyDown(key, shift);
    const int page = std::max(1, VisibleRowCount());
    const bool ctrl = shift.Contains(ssCtrl);
    // May run outside the grid below; FocusCell brings it back. Home asks for column 0, for
    // example, and lands on the first scrollable one.
    TGridCoord target = current_;
    switch (key) {
    case VK_UP:
        --target.Y;
        break;
    case VK_DOWN:
        ++target.Y;
        break;
    case VK_LEFT:
        --target.X;
        break;
    case VK_RIGHT:
        ++target.X;
        break;
    case VK_PRIOR:
        target.Y -= page;
        break;
    case VK_NEXT:
        target.Y += page;
        break;
    case VK_HOME:
        (ctrl ? target.Y : target.X) = 0;
        break;
    case VK_END:
        (ctrl ? target.Y : target.X) = ctrl ? RowCount() - 1 : ColCount() - 1;
        break;
    case VK_TAB:
        // Leaving the key untouched lets others act on it. With goTabs, Tab at the last column
        // stays there, as the clamp does not wrap to the next row.
        if (!options_.Contains(goTabs)) return;
        target.X += shift.Contains(ssShift) ? -1 : 1;
        break;
    case VK_F2:
        if (!options_.Contains(goEditing)) return;
        SetEditorMode(true);
        // Opening selects all the text; F2 instead puts the caret at its end, to continue it. The
        // test is needed because the editor may not have opened.
        if (editor_ && editorMode_) editor_->Deselect();
        key = 0;
        return;
    case VK_RETURN:
        if (!options_.Contains(goEditing) || options_.Contains(goAlwaysShowEditor)) return;
        // The editor passes its Return here too, so the same key opens and closes it.
        SetEditorMode(!editorMode_);
        key = 0;
        return;
    case VK_ESCAPE:
        if (!editorMode_) return;
        CancelEditing();
        key = 0;
        return;
    default:
        return;
    }
    FocusCell(target.X, target.Y);
    // Used up even when the move was refused or the cell is at the grid's edge.
    key = 0;
}

void TCustomGrid::KeyPress(char16_t& key) {
    TCustomControl::KeyPress(key);
    // Backspace and printable characters count as typing; other control characters, such as
    // Return, must not open the editor.
    const bool typed = key == u'\b' || key >= 0x20;
    if (!typed || !options_.Contains(goEditing) || editorMode_ || !CanEditAcceptKey(key)) return;
    ShowEditorChar(key);
    // The character is used up only if the editor opened and received it.
    if (editorMode_) key = 0;
}

void TCustomGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button != mbLeft && sizingCol_ >= 0) {
        // Another button ends a column's sizing where it stands; the press is the sizing's.
        EndColumnSizing();
        return;
    }
    if (CanFocus() && !Focused()) SetFocus();
    if (button == mbLeft && y < rows_.Start(FixedRows() > 0 ? FixedRows() : 0, ClientHeight())) {
        const int col = cols_.DividerAt(x, ClientWidth(), kSizingTolerance);
        if (col >= 0 && CanSizeColumn(col)) {
            // The start position and width are kept so that each move computes from them. The
            // capture keeps the mouse messages coming while the pointer is outside the grid.
            sizingCol_ = col;
            sizingOrigin_ = x;
            sizingStartWidth_ = ColWidths(col);
            SetCaptureControl(this);
        }
    }
    if (sizingCol_ < 0 && button == mbLeft) {
        const TGridCoord cell = MouseCoord(x, y);
        // A press on a fixed cell does not move the current cell, nor does one past the last cell,
        // where MouseCoord gives -1.
        if (cell.X >= FixedCols() && cell.Y >= FixedRows()) FocusCell(cell.X, cell.Y);
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomGrid::MouseMove(TShiftState shift, int x, int y) {
    // Computed from the start of the drag, so rounding up to the minimum does not add up. Width 64
    // pressed at 130: at 150 it is 84, at 60 it would be -6 and becomes 4.
    if (sizingCol_ >= 0)
        SetColWidths(sizingCol_, std::max(kMinColWidth, sizingStartWidth_ + x - sizingOrigin_));
    else {
        const bool onDivider = y < rows_.Start(FixedRows(), ClientHeight()) &&
                               CanSizeColumn(cols_.DividerAt(x, ClientWidth(), kSizingTolerance));
        SetCursor(onDivider ? crHSplit : crDefault);
    }
    TCustomControl::MouseMove(shift, x, y);
}

void TCustomGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (sizingCol_ >= 0) EndColumnSizing();
    TCustomControl::MouseUp(button, shift, x, y);
}

void TCustomGrid::EndColumnSizing() {
    // Reset first, so that whatever the release of the capture sets off finds the sizing already
    // over.
    const int col = std::exchange(sizingCol_, -1);
    if (GetCaptureControl() == this) SetCaptureControl(nullptr);
    if (ColWidths(col) != sizingStartWidth_) ColWidthsChanged(col);
}

bool TCustomGrid::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
    // The wheel moves the current cell by one row, and the view scrolls only if that row is not
    // shown whole. When the base class has dealt with the wheel, the cell stays.
    if (!TCustomControl::DoMouseWheelDown(shift, mousePos)) FocusCell(current_.X, current_.Y + 1);
    return true;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
    if (!TCustomControl::DoMouseWheelUp(shift, mousePos)) FocusCell(current_.X, current_.Y - 1);
    return true;
}

void TCustomGrid::Resize() {
    TCustomControl::Resize();
    LayoutChanged();
}

// ---- TInplaceEdit

TInplaceEdit::TInplaceEdit(TCustomGrid* grid) : TCustomEdit(nullptr), grid_(grid) {
    // The constructor passes no owner; the grid's destructor deletes the editor. Hidden before it
    // gets its parent, it stays unseen until Move.
    SetVisible(false);
    SetBorderStyle(bsNone);
    SetParent(grid);
}

void TInplaceEdit::UpdateContents() {
    // SetText below raises Change; the flag keeps that from writing the cell's own text back to
    // the grid.
    updatingContents_ = true;
    const rtl::ScopeExit done([this] { updatingContents_ = false; });
    SetMaxLength(grid_->GetEditLimit());
    SetText(grid_->GetEditText(grid_->Col(), grid_->Row()));
    SetModified(false);
    // With everything selected, the first typed character replaces the cell's text.
    SelectAll();
}

void TInplaceEdit::Move(const TRect& rect) {
    SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
    Show();
    // Runs on every reposition, so an editor scrolled back into view takes the focus again.
    if (grid_->Focused() || grid_->CanFocus()) SetFocus();
}

void TInplaceEdit::Deselect() {
    // Positions count UTF-16 units, so the byte length would be too large: "é" is two bytes but
    // one unit.
    SetSelStart(static_cast<int>(rtl::Utf8ToUtf16(Text()).size()));
    SetSelLength(0);
}

void TInplaceEdit::SendToGrid(uint16_t& key, TShiftState shift) {
    grid_->KeyDown(key, shift);
    // Cleared whether or not the grid used the key, so the edit does not act on it as well.
    key = 0;
}

void TInplaceEdit::KeyDown(uint16_t& key, TShiftState shift) {
    TCustomEdit::KeyDown(key, shift);
    const int length = static_cast<int>(rtl::Utf8ToUtf16(Text()).size());
    switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_TAB:
        SendToGrid(key, shift);
        break;
    case VK_LEFT:
        // At the start of the text the arrow leaves the cell.
        if (SelStart() == 0 && SelLength() == 0) SendToGrid(key, shift);
        break;
    case VK_RIGHT:
        // Leaves only from the end with nothing selected. A freshly opened editor has its text
        // selected, so the first arrow stays in it; an empty one is left at once.
        if (SelStart() == length && SelLength() == 0) SendToGrid(key, shift);
        break;
    case VK_F2:
        Deselect();
        key = 0;
        break;
    default:
        break;
    }
}

void TInplaceEdit::KeyPress(char16_t& key) {
    TCustomEdit::KeyPress(key);
    // KeyDown has already dealt with these keys; their characters must not reach the text.
    if (key == u'\r' || key == u'\t' || key == 0x1B) {
        key = 0;
        return;
    }
    // Typing (and Backspace) changes the cell: the grid may refuse it.
    if ((key == u'\b' || key >= 0x20) && !grid_->CanEditModify()) key = 0;
}

void TInplaceEdit::Change() {
    TCustomEdit::Change();
    // The grid's data follows each keystroke, not just the closing of the editor.
    if (!updatingContents_) grid_->SetEditText(grid_->Col(), grid_->Row(), Text());
}

// Asking for all keys brings Return and Escape to KeyDown instead of to the form's default and
// cancel buttons.
intptr_t TInplaceEdit::DialogCode() const {
    return TCustomEdit::DialogCode() | (grid_->Options().Contains(goTabs) ? DLGC_WANTTAB : 0) |
           DLGC_WANTALLKEYS;
}

// ---- TInplaceEditList

TInplaceEditList::TInplaceEditList(TCustomGrid* grid) : TInplaceEdit(grid) {}

TCustomListBox* TInplaceEditList::PickList() {
    if (!pickList_) {
        // A child of the grid, so the list shows over the cells below the editor.
        pickList_ = new TCustomListBox(nullptr);
        pickList_->SetVisible(false);
        pickList_->SetParent(Grid());
        // Releasing the left button inside the list takes the item; releasing it outside closes
        // the list and keeps the text.
        pickList_->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
            if (button == mbLeft)
                CloseUp(x >= 0 && y >= 0 && x < pickList_->Width() && y < pickList_->Height());
        };
    }
    return pickList_;
}

void TInplaceEditList::UpdateContents() {
    // Closed without accepting, before the new cell's text is loaded, so an open list's choice
    // cannot end up in the wrong cell.
    if (listVisible_) CloseUp(false);
    editStyle_ = Grid()->GetEditStyle(Grid()->Col(), Grid()->Row());
    // A list set by someone else is kept; the built-in one fills in only when there is none.
    if (editStyle_ == esPickList && !activeList_) activeList_ = PickList();
    TInplaceEdit::UpdateContents();
}

void TInplaceEditList::DoGetPickListItems() {
    // The handler gets the column and the list with its earlier items still in it, as nothing
    // clears them here.
    if (OnGetPickListItems) OnGetPickListItems(Grid()->Col(), PickList()->Items());
}

void TInplaceEditList::DoEditButtonClick() {
    if (OnEditButtonClick) OnEditButtonClick(this);
    Grid()->EditButtonClick();
}

void TInplaceEditList::DropDown() {
    if (listVisible_ || !activeList_) return;
    if (activeList_ == pickList_) {
        // The items must be there before they are counted and measured.
        DoGetPickListItems();
        const int count = pickList_->Count();
        // With a limit of 8, 20 items show 8 rows and 3 items show 3; a limit of 0 or less shows
        // all. At 16 pixels each, 8 rows make a height of 132.
        const int rows = dropDownRows_ > 0 && dropDownRows_ <= count ? dropDownRows_ : count;
        const int itemHeight = count > 0 ? pickList_->ItemRect(0).Height() : 16;
        pickList_->SetBounds(Left(), Top() + Height(), Width(), std::max(rows, 1) * itemHeight + 4);
        pickList_->SetItemIndex(pickList_->Items().IndexOf(Text()));
    } else
        activeList_->SetBounds(Left(), Top() + Height(), std::max(activeList_->Width(), Width()),
                               activeList_->Height());
    activeList_->Show();
    activeList_->BringToFront();
    listVisible_ = true;
}

void TInplaceEditList::CloseUp(bool accept) {
    if (!listVisible_) return;
    // Cleared first, so a second CloseUp set off by hiding the list returns at once.
    listVisible_ = false;
    activeList_->Hide();
    // Only the built-in list supplies a value here; closing another list leaves the text as it is.
    if (!accept || activeList_ != pickList_ || pickList_->ItemIndex() < 0) return;
    const std::string value = pickList_->Items()[pickList_->ItemIndex()];
    // An unchanged value is not written again, and the grid may refuse the change as it may refuse
    // typing.
    if (value == Text() || !Grid()->CanEditModify()) return;
    SetText(value); // Change hands it to the grid
    SelectAll();
}

void TInplaceEditList::KeyDown(uint16_t& key, TShiftState shift) {
    // Alt+Down or a plain F4 opens the list, and closes it again with its choice accepted. These
    // tests come before the inherited KeyDown, which would send Down and Return to the grid.
    const bool toggle = (key == VK_DOWN && shift.Contains(ssAlt)) || (key == VK_F4 && shift.Empty());
    if (toggle && (editStyle_ == esPickList || editStyle_ == esDataList)) {
        listVisible_ ? CloseUp(true) : DropDown();
        key = 0;
        return;
    }
    if (listVisible_ && (key == VK_RETURN || key == VK_ESCAPE)) {
        // Return accepts and Escape does not; either way the cell's editor stays open, since the
        // key goes no further.
        CloseUp(key == VK_RETURN);
        key = 0;
        return;
    }
    // Only the list's selection moves; the text changes when CloseUp accepts it.
    if (listVisible_ && activeList_ == pickList_ && (key == VK_UP || key == VK_DOWN)) {
        const int step = key == VK_UP ? -1 : 1;
        pickList_->SetItemIndex(std::clamp(pickList_->ItemIndex() + step, 0, pickList_->Count() - 1));
        key = 0;
        return;
    }
    // Another list moves its own selection.
    if (listVisible_ && activeList_ != pickList_ &&
        (key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT)) {
        activeList_->Perform(WM_KEYDOWN, key, 0);
        key = 0;
        return;
    }
    // Ctrl+Return stands for a click on the button; a plain Return still goes on to the grid.
    if (key == VK_RETURN && shift.Contains(ssCtrl) && editStyle_ == esEllipsis) {
        DoEditButtonClick();
        key = 0;
        return;
    }
    TInplaceEdit::KeyDown(key, shift);
}

void TInplaceEditList::DoExit() {
    // Losing the focus drops the list's choice, while typed text is already in the grid through
    // Change.
    CloseUp(false);
    TInplaceEdit::DoExit();
}

// ---- TDrawGrid

void TDrawGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
    // A handler takes over the whole cell, its background included. Without one, cells that are
    // not selected are filled with the brush Paint has set: button face for fixed cells, the
    // control's colour for others.
    if (OnDrawCell)
        OnDrawCell(this, col, row, rect, state);
    else if (state.Contains(gdSelected)) {
        Canvas()->Brush()->SetColor(clHighlight);
        Canvas()->FillRect(rect);
    } else
        Canvas()->FillRect(rect);
}

} // namespace ui
