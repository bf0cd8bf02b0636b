/*
 * Shows the records of a data set as grid rows and its fields as columns, and edits the current
 * record in place. Data set events arrive through TGridDataLink, which has the grid rebuild
 * columns, recount rows or repaint. User moves go the other way: FocusCell and VerticalScroll move
 * the data set, and the grid then places itself on the link's active record. Typed text waits in
 * editText_ until the link's UpdateData hands it to the field. IndicatorOffset() and TitleOffset()
 * convert between grid cells and data columns or rows, and layoutLock_ turns away layout requests
 * made during a layout.
 */
#include "platform/ui/widgets/DBGrids.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/messages/Messages.h"

#include <algorithm>

namespace ui {

namespace {
constexpr int kIndicatorWidth = 11;
// Text starts this far inside a cell.
constexpr int kTextInset = 2;

template <class Text>
void WriteAligned(TCanvas& canvas, const TRect& rect, int dx, int dy, Text text, TAlignment alignment) {
    // dx counts for left-aligned text only. In a cell from 0 to 100, text 30 pixels wide starts at
    // 2 with a dx of 2, at 67 when right-aligned and at 35 when centred.
    int x = rect.Left + dx;
    if (alignment == data::taRightJustify)
        x = rect.Right - canvas.TextWidth(text) - 3;
    else if (alignment == data::taCenter)
        x = rect.Left + (rect.Width() - canvas.TextWidth(text)) / 2;
    canvas.TextRect(rect, x, rect.Top + dy, text);
}
} // namespace

// ---- TColumnTitle

TColumnTitle::TColumnTitle(TColumn* column) : column_(column) {}

void TColumnTitle::SetCaption(const std::string& value) {
    caption_ = value;
    // Kept apart from the text, so an empty caption that was assigned differs from none assigned.
    captionAssigned_ = true;
    Changed();
}

std::string TColumnTitle::DefaultCaption() const {
    const data::TField* field = column_->Field();
    // The field name serves while no field is found, for instance when the grid has no data set.
    return field ? field->DisplayName() : column_->FieldName();
}

void TColumnTitle::SetAlignment(TAlignment value) {
    alignment_ = value;
    Changed();
}

void TColumnTitle::SetColor(TColor value) {
    color_ = value;
    Changed();
}

void TColumnTitle::RestoreDefaults() {
    caption_.clear();
    captionAssigned_ = false;
    alignment_ = data::taLeftJustify;
    color_ = clBtnFace;
    Changed();
}

void TColumnTitle::Changed() {
    // A title change takes the same way as a column change and ends in the grid's LayoutChanged.
    column_->Changed();
}

// ---- TColumn

TColumn::TColumn(TDBGridColumns* collection) : collection_(collection) {}

TCustomDBGrid* TColumn::Grid() const {
    return collection_->Grid();
}

int TColumn::Index() const {
    return collection_->IndexOf(this);
}

void TColumn::SetFieldName(const std::string& value) {
    fieldName_ = value;
    Changed();
}

data::TField* TColumn::Field() const {
    // The field is looked up by name on each call and not kept, so the column holds no pointer to
    // a field that may go away. Callers must expect null: without a data set or a field name there
    // is no field.
    const data::TDataSet* dataSet = Grid()->DataLink()->DataSet();
    return dataSet && !fieldName_.empty() ? dataSet->FindField(fieldName_) : nullptr;
}

int TColumn::Width() const {
    // A width of 0 or less means not set, and the field then decides.
    return width_ > 0 ? width_ : Grid()->DefaultColumnWidth(Field());
}

void TColumn::SetWidth(int value) {
    width_ = value;
    Changed();
}

TColumnTitle* TColumn::Title() const {
    // Made by the first call; the cast is needed because CreateTitle is not const.
    if (!title_) title_ = const_cast<TColumn*>(this)->CreateTitle();
    return title_.get();
}

void TColumn::SetColor(TColor value) {
    color_ = value;
    Changed();
}

TAlignment TColumn::Alignment() const {
    // An assigned alignment wins over the field's, even when it is the same as the default.
    if (alignment_) return *alignment_;
    const data::TField* field = Field();
    return field ? field->Alignment() : data::taLeftJustify;
}

void TColumn::SetAlignment(TAlignment value) {
    alignment_ = value;
    Changed();
}

rtl::TStringList& TColumn::PickList() {
    // The first call makes the list, so merely reading it leaves an empty one behind.
    if (!pickList_) pickList_ = std::make_unique<rtl::TStringList>();
    return *pickList_;
}

bool TColumn::IsStored() const {
    // Columns the grid made itself are left out, as RebuildColumns can make them again from the
    // data set.
    return collection_->State() == csCustomized;
}

void TColumn::Changed() {
    Grid()->LayoutChanged();
}

// ---- TDBGridColumns

int TDBGridColumns::IndexOf(const TColumn* column) const {
    for (int i = 0; i < Count(); ++i)
        if (columns_[i].get() == column) return i;
    return -1;
}

TColumn* TDBGridColumns::Append() {
    // No layout here: Add and RebuildColumns each ask for it once their columns are in place.
    columns_.push_back(CreateColumn());
    return columns_.back().get();
}

// The first column added by hand replaces the ones the grid made. With five default columns, one
// Add leaves a single column, and pointers to the five are no longer valid.
TColumn* TDBGridColumns::Add() {
    if (state_ == csDefault) {
        columns_.clear();
        state_ = csCustomized;
    }
    TColumn* column = Append();
    grid_->LayoutChanged();
    return column;
}

void TDBGridColumns::Clear() {
    // The state stays as it is, so in csDefault the next RebuildColumns brings the columns back.
    columns_.clear();
    grid_->LayoutChanged();
}

void TDBGridColumns::SetState(TDBGridColumnsState value) {
    state_ = value;
    // Going to csCustomized keeps the present columns as the set to start from; going back to
    // csDefault discards them for new ones.
    if (state_ == csDefault) RebuildColumns();
}

void TDBGridColumns::RebuildColumns() {
    // Customized columns belong to the user of the grid and are not touched when the data set
    // changes.
    if (state_ != csDefault) return;
    columns_.clear();
    if (const data::TDataSet* dataSet = grid_->DataLink()->DataSet(); dataSet && grid_->DataLink()->Active())
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            const data::TField* field = dataSet->Fields()[i];
            if (!field->Visible()) continue;
            // SetFieldName asks for a layout by itself. The call after the loop is still needed
            // when no field was added and the old columns have just gone.
            Append()->SetFieldName(field->FieldName());
        }
    grid_->LayoutChanged();
}

// ---- TGridDataLink

data::TField* TGridDataLink::SelectedField() const {
    const int index = grid_->SelectedIndex();
    return index >= 0 && index < grid_->Columns()->Count() ? grid_->Columns()->Items(index)->Field()
                                                           : nullptr;
}

void TGridDataLink::Reset() {
    // Escape works in two steps. While typed text is pending, only that is given up: RecordChanged
    // clears modified_ and lets the editor read the field again. With nothing pending, the data
    // set's edit is cancelled.
    if (modified_)
        RecordChanged(nullptr);
    else if (DataSet())
        DataSet()->Cancel();
}

void TGridDataLink::ActiveChanged() {
    grid_->LinkActive(Active());
}

void TGridDataLink::DataSetChanged() {
    // Text not yet handed over belonged to the earlier contents, so it must not be written to the
    // new ones.
    modified_ = false;
    grid_->DataChanged();
}

void TGridDataLink::DataSetScrolled(int) {
    // The distance is not needed, because DataChanged asks the link for its active record.
    modified_ = false;
    grid_->DataChanged();
}

void TGridDataLink::EditingChanged() {
    // The indicator shows whether the record is being edited.
    if (grid_->IndicatorOffset() > 0) grid_->InvalidateCell(0, grid_->Row());
}

void TGridDataLink::LayoutChanged() {
    grid_->Columns()->RebuildColumns();
    // RebuildColumns returns early for customized columns, so this call is what refreshes the grid
    // for them.
    grid_->DataChanged();
}

void TGridDataLink::RecordChanged(data::TField* field) {
    modified_ = false;
    grid_->RecordChanged(field);
}

void TGridDataLink::UpdateData() {
    if (!modified_) return;
    grid_->UpdateData();
    // Cleared only after the field took the text; if the field throws, the text still counts as
    // pending.
    modified_ = false;
}

// ---- TCustomDBGrid

TCustomDBGrid::TCustomDBGrid(TComponent* owner) : TCustomGrid(owner) {
    SetDefaultRowHeight(18);
    ApplyGridOptions();
}

TCustomDBGrid::~TCustomDBGrid() {
    // The link reports its detaching; nothing must repaint by then.
    layoutLock_ = true;
    dataLink_.reset();
}

TGridDataLink* TCustomDBGrid::DataLink() const {
    // Made on first use, so the methods here use the result without a null check.
    if (!dataLink_) dataLink_ = const_cast<TCustomDBGrid*>(this)->CreateDataLink();
    return dataLink_.get();
}

TDBGridColumns* TCustomDBGrid::Columns() const {
    if (!columns_) columns_ = const_cast<TCustomDBGrid*>(this)->CreateColumns();
    return columns_.get();
}

std::unique_ptr<TDBGridColumns> TCustomDBGrid::CreateColumns() {
    return std::make_unique<TDBGridColumns>(this);
}

std::unique_ptr<TGridDataLink> TCustomDBGrid::CreateDataLink() {
    return std::make_unique<TGridDataLink>(this);
}

void TCustomDBGrid::SetDataSource(data::TDataSource* value) {
    DataLink()->SetDataSource(value);
    // Called here as well, so the columns and the layout match the new source whatever the link
    // reported while it was being set.
    LinkActive(DataLink()->Active());
}

void TCustomDBGrid::SetOptions(TDBGridOptions value) {
    dbOptions_ = value;
    ApplyGridOptions();
    LayoutChanged();
}

void TCustomDBGrid::ApplyGridOptions() {
    // The set starts empty and replaces the grid's options as a whole, so a grid option not mapped
    // below is off. Options such as dgAlwaysShowSelection and dgAlwaysShowEditor have no
    // counterpart here and are read from dbOptions_ where they matter.
    TGridOptions grid;
    auto map = [&](TDBGridOption from, std::initializer_list<TGridOption> to) {
        if (dbOptions_.Contains(from))
            for (TGridOption option : to)
                grid.Include(option);
    };
    map(dgColLines, {goFixedVertLine, goVertLine});
    map(dgRowLines, {goFixedHorzLine, goHorzLine});
    map(dgColumnResize, {goColSizing});
    map(dgTabs, {goTabs});
    map(dgRowSelect, {goRowSelect});
    map(dgEditing, {goEditing});
    TCustomGrid::SetOptions(grid);
}

int TCustomDBGrid::DefaultColumnWidth(const data::TField* field) const {
    if (!field) return DefaultColWidth();
    // The width is estimated in digits: a field with a DisplayWidth of 10 and a "0" of 7 pixels
    // gives 10 * 7 + 4 = 74. A canvas of its own does the measuring, so the font of the grid's
    // canvas is left alone.
    TCanvas measure;
    measure.Font()->Assign(Font());
    return field->DisplayWidth() * measure.TextWidth(std::string_view("0")) + 2 * kTextInset;
}

void TCustomDBGrid::LinkActive(bool value) {
    // The editor closes before the columns it works on are rebuilt.
    if (!value) HideEditor();
    Columns()->RebuildColumns();
    LayoutChanged();
}

void TCustomDBGrid::LayoutChanged() {
    // A call that arrives while a layout is running returns at once; the setters below can lead
    // back here.
    if (layoutLock_) return;
    layoutLock_ = true;
    const rtl::ScopeExit unlock([this] { layoutLock_ = false; });
    const int columns = Columns()->Count();
    // One data column remains even without columns, so that the grid has a cell beside the
    // indicator. DrawCell leaves it blank.
    SetColCount(IndicatorOffset() + std::max(1, columns));
    SetFixedCols(IndicatorOffset());
    if (IndicatorOffset() > 0) SetColWidths(0, kIndicatorWidth);
    for (int i = 0; i < columns; ++i)
        SetColWidths(IndicatorOffset() + i, Columns()->Items(i)->Width());
    UpdateRowCount();
    Invalidate();
}

void TCustomDBGrid::DataChanged() {
    if (layoutLock_) return;
    layoutLock_ = true;
    const rtl::ScopeExit unlock([this] { layoutLock_ = false; });
    UpdateRowCount();
    Invalidate();
    RefreshEditor();
}

// Fits the link's buffer to the window and the grid's rows to the buffer. The link keeps only the
// records that are visible, so scrolling happens in the data set and the top row stays the first
// data row.
void TCustomDBGrid::UpdateRowCount() {
    TGridDataLink* link = DataLink();
    const int line = GridLineWidth();
    const int titles = TitleOffset() > 0 ? RowHeights(0) + line : 0;
    // With a client height of 200, rows of 18, lines of 1 and a title row, this is (200 - 19) /
    // 19, so 9 records. A window too low for one row still asks for one.
    const int visibleRows = std::max(1, (ClientHeight() - titles) / (DefaultRowHeight() + line));
    if (link->Active() && link->BufferCount() != visibleRows) link->SetBufferCount(visibleRows);
    const int records = link->Active() ? link->RecordCount() : 0;
    // An empty or closed data set still gets one data row, which is drawn blank.
    SetRowCount(TitleOffset() + std::max(1, records));
    SetFixedRows(TitleOffset());
    SetTopRow(TitleOffset());
    // The base version is called on purpose: this class's own FocusCell would move the data set,
    // while here the selection has to follow it.
    TCustomGrid::FocusCell(std::max(Col(), IndicatorOffset()),
                           TitleOffset() + (link->Active() ? link->ActiveRecord() : 0));
}

void TCustomDBGrid::RecordChanged(data::TField* field) {
    if (!DataLink()->Active()) return;
    InvalidateRect(ClientRect());
    // A null field stands for the whole record; a change in another column's field leaves the
    // editor alone.
    if (!field || field == SelectedField()) RefreshEditor();
}

void TCustomDBGrid::RefreshEditor() {
    // Only a changed value is read again: reading resets what the user is typing.
    const data::TField* field = SelectedField();
    // editText_ holds what was last read or typed. After Reset it differs from the field's text,
    // which makes the editor go back to the field.
    if (EditorMode() && field && field->Text() != editText_) InvalidateEditor();
}

void TCustomDBGrid::Resize() {
    TCustomGrid::Resize();
    // A new height changes how many records fit, so the rows and the link's buffer are counted
    // again.
    DataChanged();
}

void TCustomDBGrid::ColWidthsChanged(int col) {
    const int index = col - IndicatorOffset();
    if (index >= 0 && index < Columns()->Count()) {
        // Sizing a column the grid made keeps the collection's state: it only remembers the width.
        TColumn* column = Columns()->Items(index);
        // SetWidth would otherwise ask for a whole new layout, though this column already has its
        // width in the grid.
        layoutLock_ = true;
        column->SetWidth(ColWidths(col));
        layoutLock_ = false;
    }
    TCustomGrid::ColWidthsChanged(col);
}

bool TCustomDBGrid::FocusCell(int col, int row) {
    TGridDataLink* link = DataLink();
    // Leaving the column hands its text to the field; leaving the record also posts it.
    if (col != Col() && EditorMode() && link->Editing()) link->UpdateRecord();
    // Going from row 3 to row 5 moves the data set by 2. The move may scroll the buffer, or stop
    // early at an end, so the row asked for is not used again: the base gets the link's active
    // record.
    if (row != Row() && link->Active()) link->DataSet()->MoveBy(row - Row());
    const int before = Col();
    const bool moved =
        TCustomGrid::FocusCell(col, TitleOffset() + (link->Active() ? link->ActiveRecord() : 0));
    // Compared with the column before the move, so a refused move or a mere change of row does not
    // fire the event.
    if (Col() != before && OnColEnter) OnColEnter(this);
    return moved;
}

// The vertical bar follows the data set: the current record's number among all of them, or where it
// stands (top, between, bottom) in a data set that does not number its records.
TScrollInfo TCustomDBGrid::VerticalScrollInfo() const {
    TGridDataLink* link = DataLink();
    if (!link->Active()) return {};
    data::TDataSet* dataSet = link->DataSet();
    if (dataSet->IsSequenced()) {
        const int records = dataSet->RecordCount();
        const int visible = std::max(1, VisibleRowCount());
        // Everything fits, so there is nothing to scroll.
        if (records <= visible) return {};
        // With 100 records and 10 visible the range is 1 to 109 with a page of 10, so the thumb
        // stops at 109 - 10 + 1 = 100, the last record.
        return {1, records + visible - 1, visible, std::max(1, dataSet->RecNo())};
    }
    if (dataSet->Bof() && dataSet->Eof()) return {};
    // Only 0, 2 and 4 are shown as positions. Dragging the thumb to 1 or 3 is read by
    // VerticalScroll as a page up or down.
    return {0, 4, 0, dataSet->Bof() ? 0 : dataSet->Eof() ? 4 : 2};
}

void TCustomDBGrid::VerticalScroll(int code, int trackPos) {
    TGridDataLink* link = DataLink();
    if (!link->Active()) return;
    data::TDataSet* dataSet = link->DataSet();
    const int visible = std::max(1, VisibleRowCount());
    switch (code) {
    case SB_LINEUP:
        // Goes to the record just above the buffered ones, so the view scrolls even if the active
        // record is in the middle: from active record 3 it moves by -4.
        dataSet->MoveBy(-link->ActiveRecord() - 1);
        break;
    case SB_LINEDOWN:
        // The counterpart below: with 10 records buffered and number 3 active it moves by 7, to
        // the first record after the last one shown.
        dataSet->MoveBy(link->RecordCount() - link->ActiveRecord());
        break;
    case SB_PAGEUP:
        dataSet->MoveBy(-visible);
        break;
    case SB_PAGEDOWN:
        dataSet->MoveBy(visible);
        break;
    case SB_THUMBPOSITION:
        // Without record numbers the five positions of VerticalScrollInfo are steps, and 2, the
        // middle, does nothing.
        if (!dataSet->IsSequenced()) {
            if (trackPos == 0) dataSet->First();
            if (trackPos == 1) dataSet->MoveBy(-visible);
            if (trackPos == 3) dataSet->MoveBy(visible);
            if (trackPos == 4) dataSet->Last();
        } else if (trackPos <= 1) {
            dataSet->First();
        } else if (trackPos >= dataSet->RecordCount()) {
            dataSet->Last();
        } else {
            dataSet->SetRecNo(trackPos);
        }
        break;
    case SB_TOP:
        dataSet->First();
        break;
    case SB_BOTTOM:
        dataSet->Last();
        break;
    default:
        break;
    }
}

void TCustomDBGrid::KeyDown(uint16_t& key, TShiftState shift) {
    data::TDataSet* dataSet = DataLink()->Active() ? DataLink()->DataSet() : nullptr;
    if (dataSet && shift.Contains(ssCtrl) && (key == VK_HOME || key == VK_END)) {
        // Straight to the ends, without walking the records between.
        TCustomControl::KeyDown(key, shift);
        // The key is tested again because KeyDown takes it by reference and may have cleared it.
        // Setting it to 0 afterwards marks it as used.
        if (key == VK_HOME) dataSet->First();
        if (key == VK_END) dataSet->Last();
        key = 0;
        return;
    }
    if (key == VK_ESCAPE && DataLink()->Active()) {
        TCustomControl::KeyDown(key, shift);
        // Reset decides between giving up the typed text and cancelling the record. The editor
        // closes after either, unless it is to stay open all the time.
        DataLink()->Reset();
        if (!dbOptions_.Contains(dgAlwaysShowEditor)) HideEditor();
        key = 0;
        return;
    }
    // Return hands the text to the field before the editor closes.
    if (key == VK_RETURN && EditorMode() && DataLink()->Editing()) DataLink()->UpdateRecord();
    TCustomGrid::KeyDown(key, shift);
}

// ---- Editing

TColumn* TCustomDBGrid::ColumnAt(int col) const {
    const int index = col - IndicatorOffset();
    // Null for the indicator column and for the blank column of a grid without columns.
    return index >= 0 && index < Columns()->Count() ? Columns()->Items(index) : nullptr;
}

TInplaceEdit* TCustomDBGrid::CreateEditor() {
    return WithColumnPickLists(new TInplaceEditList(this));
}

TInplaceEditList* TCustomDBGrid::WithColumnPickLists(TInplaceEditList* editor) {
    // The list is filled when the editor asks for it, so it shows the column's current items; a
    // cell without a column gets an empty list. The handler keeps a pointer to the grid, so the
    // editor must not outlive it.
    editor->OnGetPickListItems = [this](int col, rtl::TStringList& items) {
        if (TColumn* column = ColumnAt(col))
            items.Assign(column->PickList());
        else
            items.Clear();
    };
    return editor;
}

bool TCustomDBGrid::CanEditShow() const {
    // No editor during a layout, when the row count and the active row may not agree yet.
    return !layoutLock_ && DataLink()->Active() && SelectedField() && TCustomGrid::CanEditShow();
}

bool TCustomDBGrid::CanEditModify() {
    TGridDataLink* link = DataLink();
    const TColumn* column = ColumnAt(Col());
    const data::TField* field = SelectedField();
    if (readOnly_ || !link->Active() || link->ReadOnly() || !column || column->ReadOnly() || !field ||
        !field->CanModify())
        return false;
    // Edit() changes the state of the data set, so it comes after all the tests that can refuse
    // without side effects. SetModified follows only on success; without it UpdateData would skip
    // the typed text.
    if (!link->Edit()) return false;
    link->SetModified();
    return true;
}

std::string TCustomDBGrid::GetEditText(int col, int) {
    const TColumn* column = DataLink()->Active() ? ColumnAt(col) : nullptr;
    const data::TField* field = column ? column->Field() : nullptr;
    // Remembered as well as returned: RefreshEditor compares it with the field, and UpdateData
    // writes it back.
    editText_ = field ? field->Text() : std::string();
    return editText_;
}

void TCustomDBGrid::SetEditText(int, int, const std::string& value) {
    // The field is not touched while typing; UpdateData passes the text on later.
    editText_ = value;
}

int TCustomDBGrid::GetEditLimit() const {
    const data::TField* field = SelectedField();
    const bool text =
        field && (field->DataType() == data::ftString || field->DataType() == data::ftWideString);
    return text ? field->Size() : 0;
}

TEditStyle TCustomDBGrid::GetEditStyle(int col, int) {
    const TColumn* column = ColumnAt(col);
    const data::TField* field = column ? column->Field() : nullptr;
    // A lookup field whose key is one field of the data set drops down the lookup data set's records.
    if (field && field->FieldKind() == data::fkLookup && field->LookupDataSet() &&
        field->DataSet()->FindField(field->KeyFields()))
        return esDataList;
    // A lookup column that did not qualify above can still offer a pick list of its own.
    return column && column->HasPickList() ? esPickList : esSimple;
}

void TCustomDBGrid::UpdateData() {
    if (data::TField* field = SelectedField()) field->SetEditText(editText_);
}

void TCustomDBGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
    TCanvas& canvas = *Canvas();
    const int dataCol = col - IndicatorOffset();
    const int dataRow = row - TitleOffset();
    if (dataCol < 0) {
        if (dataRow >= 0)
            DrawIndicatorCell(rect, dataRow);
        else
            canvas.FillRect(rect);
        return;
    }
    if (dataCol >= Columns()->Count()) {
        canvas.FillRect(rect);
        return;
    }
    TColumn* column = Columns()->Items(dataCol);
    if (dataRow < 0) {
        DrawTitleCell(rect, column, state);
        return;
    }
    canvas.Font()->Assign(column->Font());
    canvas.Brush()->SetColor(column->Color());
    TGridDataLink* link = DataLink();
    // Covers the one row of an empty or closed data set, which has no record to read.
    if (!link->Active() || dataRow >= link->RecordCount()) {
        canvas.FillRect(rect);
        return;
    }
    const int active = link->ActiveRecord();
    // Field values come from the link's active record, so it is pointed at the row being drawn
    // while the cell is painted. The guard puts it back even if a drawing handler throws;
    // otherwise the grid would be left on another record.
    link->SetActiveRecord(dataRow);
    const rtl::ScopeExit restore([&] { link->SetActiveRecord(active); });
    const data::TField* field = column->Field();
    const bool highlighted = HighlightCell(dataCol, dataRow, field ? field->DisplayText() : "", state);
    SetDataCellColors(dataRow, column, highlighted);
    // Set after the highlight colours, so a disabled grid shows gray text in selected cells too.
    if (!Enabled()) canvas.Font()->SetColor(clGrayText);
    if (defaultDrawing_) DefaultDrawColumnCell(rect, dataCol, column, state);
    // The event comes after the default drawing, so a handler can paint over it, or do all of the
    // drawing when defaultDrawing_ is off.
    DrawColumnCell(rect, dataCol, column, state);
    if (defaultDrawing_ && state.Contains(gdSelected) && Focused() && !dbOptions_.Contains(dgRowSelect))
        canvas.DrawFocusRect(rect);
}

void TCustomDBGrid::SetDataCellColors(int, TColumn*, bool highlighted) {
    if (!highlighted) return;
    Canvas()->Brush()->SetColor(clHighlight);
    Canvas()->Font()->SetColor(clHighlightText);
}

bool TCustomDBGrid::HighlightCell(int, int, const std::string&, TGridDrawState state) const {
    // Without the focus, the selection is shown only if dgAlwaysShowSelection asks for it.
    return state.Contains(gdSelected) && (dbOptions_.Contains(dgAlwaysShowSelection) || Focused());
}

void TCustomDBGrid::DefaultDrawColumnCell(const TRect& rect, int, TColumn* column, TGridDrawState) {
    const data::TField* field = column->Field();
    WriteText(rect, kTextInset, kTextInset, field ? field->DisplayText() : std::string(),
              column->Alignment());
}

void TCustomDBGrid::DrawColumnCell(const TRect& rect, int dataCol, TColumn* column, TGridDrawState state) {
    if (OnDrawColumnCell) OnDrawColumnCell(this, rect, dataCol, column, state);
}

void TCustomDBGrid::DrawTitleCell(const TRect& rect, TColumn* column, TGridDrawState) {
    TCanvas& canvas = *Canvas();
    canvas.Font()->Assign(column->Title()->Font());
    canvas.Brush()->SetColor(column->Title()->Color());
    WriteText(rect, kTextInset, kTextInset, column->Title()->Caption(), column->Title()->Alignment());
}

void TCustomDBGrid::DrawIndicatorCell(const TRect& rect, int dataRow) {
    TCanvas& canvas = *Canvas();
    canvas.FillRect(rect);
    if (!DataLink()->Active() || dataRow != DataLink()->ActiveRecord()) return;
    // A small arrow at the active record.
    const int midY = (rect.Top + rect.Bottom) / 2;
    const int left = rect.Left + 3;
    canvas.Brush()->SetColor(clBlack);
    canvas.Pen()->SetColor(clBlack);
    // In a cell from 0,0 to 11,18 midY is 9, and the arrow runs through 3,5 and 7,9 and 3,13.
    canvas.Polygon({{left, midY - 4}, {left + 4, midY}, {left, midY + 4}});
}

void TCustomDBGrid::WriteText(const TRect& rect, int dx, int dy, std::string_view text,
                              TAlignment alignment) {
    WriteAligned(*Canvas(), rect, dx, dy, text, alignment);
}

void TCustomDBGrid::WriteText(const TRect& rect, int dx, int dy, std::u16string_view text,
                              TAlignment alignment) {
    WriteAligned(*Canvas(), rect, dx, dy, text, alignment);
}

} // namespace ui
