/*
 * Shows and edits a data grid whose titles, cells and pick lists are UTF-16. The grid makes its
 * own columns and in-place editor, and each column its own title, so the casts to the wide types
 * hold. For the current cell, UpdateContents chooses the pick list or the lookup list, DropDown
 * fills or sizes it, and CloseUp writes a chosen lookup key to the record. A column keeps its wide
 * pick list beside the framework's and copies every change across. Lookup cells share one data
 * source, which has a data set only while the list is in use.
 */
#include "widecontrols/uUcDBGrids.h"

#include "widecontrols/uUcComboSearch.h"
#include "widecontrols/uUcDB.h"

#include "platform/data/DataSet.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/controls/Clock.h"
#include "platform/ui/widgets/ListControls.h"
#include "platform/ui/widgets/Themes.h"

#include <algorithm>

namespace widecontrols {

namespace {
// Text starts this far inside a cell.
constexpr int kTextInset = 2;
} // namespace

WideString TUcColumnTitle::Caption() const {
    if (!CaptionAssigned()) return DefaultCaption();
    return GetSyncedWideString(wideCaption_, ui::TColumnTitle::Caption());
}

void TUcColumnTitle::SetCaption(const WideString& value) {
    // The caption of a column that is not stored goes to the framework's title alone, and
    // wideCaption_ stays as it was.
    if (!Column()->IsStored()) {
        ui::TColumnTitle::SetCaption(WideToAnsi(value));
        return;
    }
    // Equal text is skipped only once a caption is assigned. On a fresh title wideCaption_ is
    // empty, so without the first test, setting an empty caption would do nothing and the default
    // would go on showing.
    if (CaptionAssigned() && value == wideCaption_) return;
    SetSyncedWideString(value, wideCaption_, ui::TColumnTitle::Caption(),
                        [this](const std::string& text) { ui::TColumnTitle::SetCaption(text); });
}

void TUcColumnTitle::RestoreDefaults() {
    wideCaption_.clear();
    ui::TColumnTitle::RestoreDefaults();
}

TUcColumn::~TUcColumn() = default;

TUcStrings& TUcColumn::WidePickList() {
    if (!widePickList_) {
        widePickList_ = std::make_unique<TUcStringList>();
        // Each notification rebuilds the framework's list from nothing, so whatever was put
        // straight into PickList() is lost at the next change. The handler may hold this because
        // the column owns the list that holds the handler.
        widePickList_->OnChange = [this](TUcStringList&) {
            rtl::TStringList& items = PickList();
            items.Clear();
            for (int i = 0; i < widePickList_->GetCount(); ++i)
                items.Add(WideToAnsi(widePickList_->Get(i)));
        };
    }
    return *widePickList_;
}

void TUcColumn::SetWidePickList(const TWideStrings* items) {
    if (items) {
        WidePickList().Assign(*items);
        return;
    }
    // The handler goes with the wide list and can't empty the framework's list any more, so that
    // is done by hand. References got from WidePickList() end here.
    widePickList_.reset();
    PickList().Clear();
}

void TUcColumn::DefineProperties(data::TFiler& filer) {
    TWideStoredProperties::DefineProperties(filer);
    filer.DefineProperty(
        "PickList.Strings",
        [this](data::TReader& reader) {
            TUcStrings& items = WidePickList();
            items.BeginUpdate();
            // Ends the update even when the reader throws halfway; otherwise the list would stay
            // in its updating state.
            const rtl::ScopeExit end([&items] { items.EndUpdate(); });
            items.Clear();
            reader.ReadListBegin();
            while (!reader.EndOfList())
                items.Add(reader.ReadWideString());
            reader.ReadListEnd();
        },
        [this](data::TWriter& writer) {
            // widePickList_ is not null here, because the condition below lets only a list with
            // items be written.
            writer.WriteListBegin();
            for (int i = 0; i < widePickList_->GetCount(); ++i)
                writer.WriteWideString(widePickList_->Get(i));
            writer.WriteListEnd();
        },
        widePickList_ && widePickList_->GetCount() > 0);
}

const data::TPropInfos& TUcColumn::PropInfos() const {
    // One table serves all columns, so its functions capture nothing and take the column as an
    // argument. The objects passed in must be TUcColumn, which the casts don't check.
    static const data::TPropInfos props = {
        {"Title.Caption", data::tkWString,
         [](const data::TPersistent& o) {
             return rtl::Variant(static_cast<const TUcColumn&>(o).Title()->Caption());
         },
         [](data::TPersistent& o, const rtl::Variant& v) {
             static_cast<TUcColumn&>(o).Title()->SetCaption(v.AsWideString());
         },
         [](const data::TPersistent& o) {
             // Only an assigned caption is stored, so that a column with the default one still
             // follows its field after loading.
             return static_cast<const TUcColumn&>(o).Title()->CaptionAssigned();
         },
         data::TPropInfo::kNoDefault},
    };
    return props;
}

void TUcCustomDBGrid::DefineProperties(data::TFiler& filer) {
    TWideTextControl::DefineProperties(filer);
    filer.DefineProperty(
        "Columns",
        [this](data::TReader& reader) {
            // The stored columns replace those present instead of adding to them. The cast is
            // needed because TUcColumn, not the framework's column, brings in TPersistent.
            Columns()->Clear();
            reader.ReadCollection(
                [this](int) -> data::TPersistent& { return *static_cast<TUcColumn*>(Columns()->Add()); });
        },
        [this](data::TWriter& writer) {
            std::vector<data::TPersistent*> columns;
            for (int i = 0; i < Columns()->Count(); ++i)
                columns.push_back(Columns()->Items(i));
            writer.WriteCollection(columns);
        },
        Columns()->State() == ui::csCustomized);
}

WideString TUcCustomDBGrid::GetWideEditText(int dataCol) {
    // An index outside the columns counts like a column without a field: the kept text becomes
    // empty, so that WideEditText() doesn't go on showing an earlier cell.
    data::TField* field =
        dataCol >= 0 && dataCol < Columns()->Count() ? Columns()->Items(dataCol)->Field() : nullptr;
    wideEditText_ = field ? GetFieldWideEditValue(field) : WideString();
    return wideEditText_;
}

// The editor's DropDown casts its grid back to TUcCustomDBGrid, so this editor must not be made
// for another kind of grid.
ui::TInplaceEdit* TUcCustomDBGrid::CreateEditor() {
    return WithColumnPickLists(new TUcDBGridInplaceEdit(this));
}

std::unique_ptr<ui::TDBGridColumns> TUcCustomDBGrid::CreateColumns() {
    return std::make_unique<TUcDBGridColumns>(this);
}

void TUcCustomDBGrid::SetDataCellColors(int dataRow, ui::TColumn*, bool highlighted) {
    ui::TCanvas& canvas = *Canvas();
    // The stripes belong to screen rows, not to records.
    if (dataRow % 2 == 1) canvas.Brush()->SetColor(kStripeColor);
    // Comes after the stripe, so the highlight wins: row 3 is striped, but blue when highlighted.
    // Row 2 without a highlight keeps the brush it came with.
    if (!highlighted) return;
    canvas.Brush()->SetColor(kHighlightColor);
    canvas.Font()->SetColor(ui::clWhite);
}

void TUcCustomDBGrid::DefaultDrawColumnCell(const ui::TRect& rect, int, ui::TColumn* column,
                                            ui::TGridDrawState) {
    data::TField* field = column->Field();
    WriteText(rect, kTextInset, kTextInset, field ? GetFieldWideDisplayValue(field) : WideString(),
              column->Alignment());
}

void TUcCustomDBGrid::DrawTitleCell(const ui::TRect& rect, ui::TColumn* column, ui::TGridDrawState) {
    ui::TCanvas& canvas = *Canvas();
    const auto* title = static_cast<TUcColumn*>(column)->Title();
    canvas.Font()->Assign(title->Font());
    canvas.Brush()->SetColor(title->Color());
    if (!ui::ThemesEnabled()) {
        WriteText(rect, kTextInset, kTextInset, title->Caption(), title->Alignment());
        return;
    }
    // The title is a header item of the style; the caption goes over it.
    ui::DrawThemedHeaderItem(canvas, rect, ui::TThemedHeaderItem::Normal);
    // A solid brush would paint a box behind the caption and hide the header item. It is made
    // solid again afterwards because later drawing shares this brush.
    canvas.Brush()->SetStyle(ui::bsClear);
    WriteText(rect, kTextInset, kTextInset, title->Caption(), title->Alignment());
    canvas.Brush()->SetStyle(ui::bsSolid);
}

TDBGridInplaceEdit::TDBGridInplaceEdit(ui::TCustomGrid* grid)
    : ui::TInplaceEditList(grid), lookupSource_(std::make_unique<data::TDataSource>(nullptr)) {}

TDBGridInplaceEdit::~TDBGridInplaceEdit() = default;

void TDBGridInplaceEdit::UpdateContents() {
    ui::TInplaceEditList::UpdateContents();
    if (EditStyle() == ui::esPickList) {
        SetActiveList(PickList());
        return;
    }
    if (EditStyle() != ui::esDataList) return;
    // Made once and then used for every lookup cell this editor visits.
    if (!dataList_) {
        // A child of the grid, as the pick list, so that it shows over the cells below the editor.
        dataList_ = new TUcPopupDataList(nullptr);
        // Hidden before it gets its parent, so that it doesn't appear over the cells until it is
        // dropped down.
        dataList_->SetVisible(false);
        dataList_->SetParent(Grid());
        // Releasing the left button inside the list accepts the row, outside it cancels. With a
        // width of 100, x = 99 accepts and x = 100 cancels.
        dataList_->OnMouseUp = [this](ui::TObject*, ui::TMouseButton button, ui::TShiftState, int x, int y) {
            if (button == ui::mbLeft)
                CloseUp(x >= 0 && y >= 0 && x < dataList_->Width() && y < dataList_->Height());
        };
    }
    SetActiveList(dataList_);
}

void TDBGridInplaceEdit::DropDown() {
    auto* grid = static_cast<ui::TCustomDBGrid*>(Grid());
    data::TField* field = grid->SelectedField();
    // The list is filled only while it is closed, so a second call doesn't reset the row the user
    // has moved to.
    if (!ListVisible() && EditStyle() == ui::esDataList && dataList_ && field) {
        dataList_->SetColor(Color());
        dataList_->SetFont(Font());
        dataList_->SetRowCount(grid->Columns()->Items(grid->SelectedIndex())->DropDownRows());
        // The data set and both field names are in place before the list is attached to the
        // source, and the key value comes last, so that the list opens on the record's present
        // choice. KeyFields() is used as the name of a single field.
        lookupSource_->SetDataSet(field->LookupDataSet());
        dataList_->SetKeyField(field->LookupKeyFields());
        dataList_->SetListField(field->LookupResultField());
        dataList_->SetListSource(lookupSource_.get());
        dataList_->SetKeyValue(field->DataSet()->FieldByName(field->KeyFields())->Value());
    }
    ui::TInplaceEditList::DropDown();
}

void TDBGridInplaceEdit::CloseUp(bool accept) {
    if (!ListVisible() || !dataList_ || ActiveList() != dataList_) {
        ui::TInplaceEditList::CloseUp(accept);
        return;
    }
    // Read before the list is closed and loses its source, as the selection belongs to that
    // source.
    const rtl::Variant value = dataList_->KeyValue();
    ui::TInplaceEditList::CloseUp(accept);
    dataList_->SetListSource(nullptr);
    lookupSource_->SetDataSet(nullptr);
    Invalidate();
    auto* grid = static_cast<ui::TCustomDBGrid*>(Grid());
    data::TField* field = grid->SelectedField();
    if (!accept || !field || grid->ReadOnly() || grid->Columns()->Items(grid->SelectedIndex())->ReadOnly())
        return;
    data::TField* key = field->DataSet()->FindField(field->KeyFields());
    // Edit() is tested last, so the data set enters edit mode only when the key can really be
    // written. If it refuses, the record stays as it is.
    if (!key || !key->CanModify() || !grid->DataLink()->Edit()) return;
    key->SetValue(value);
    // The lookup field changed with its key: the editor shows its new text.
    grid->InvalidateEditor();
}

// Draws each row by moving the data link's active record to it and reading the list fields there.
// Rows beyond the last record are filled with the background.
void TUcPopupDataList::Paint() {
    ui::TCanvas& canvas = *Canvas();
    canvas.Font()->Assign(Font());
    const int charWidth = canvas.TextWidth(u"0");
    // At least 1, so that rows never have zero height.
    const int rowHeight = std::max(1, canvas.TextHeight(u"0"));
    canvas.Pen()->SetColor(Color() == ui::clBtnFace ? ui::clBtnShadow : ui::clBtnFace);
    data::TDataLink& link = *ListLink();
    const int records = ListActive() ? link.RecordCount() : 0;
    const int active = records > 0 ? link.ActiveRecord() : 0;
    // Puts the link back on its own record however painting ends; otherwise drawing would change
    // which record the list is on.
    const rtl::ScopeExit restore([&] {
        if (records > 0) link.SetActiveRecord(active);
    });
    const int width = ClientWidth();
    for (int row = 0; row < RowCount(); ++row) {
        const ui::TRect rowRect{0, row * rowHeight, width, (row + 1) * rowHeight};
        canvas.Font()->SetColor(Enabled() ? Font()->Color() : ui::clGrayText);
        canvas.Brush()->SetColor(Color());
        canvas.Brush()->SetStyle(ui::bsSolid);
        bool selected = !ListActive() && row == 0;
        if (row < records) {
            link.SetActiveRecord(row);
            if (!KeyValue().IsNull()) {
                selected = RecordHasKey();
                if (selected) {
                    canvas.Font()->SetColor(ui::clHighlightText);
                    canvas.Brush()->SetColor(ui::clHighlight);
                }
            } else if (row == 0 && link.DataSet()->Bof()) {
                // With a null key no row is highlighted; the first one only gets the focus frame,
                // and only when the data set is at its beginning.
                selected = true;
            }
            int x = 0;
            const auto& fields = ListFields();
            for (size_t i = 0; i < fields.size() && x < width; ++i) {
                const bool last = i + 1 == fields.size();
                // The last field takes what is left of the row. With a charWidth of 7, a field of
                // DisplayWidth 10 gets 10 * 7 + 4 = 74 pixels, and its separator is drawn at 73.
                const int fieldWidth = last ? width - x : fields[i]->DisplayWidth() * charWidth + 4;
                const WideString text = GetFieldWideDisplayValue(fields[i]);
                const int textWidth = canvas.TextWidth(text);
                int dx = kTextInset;
                // For a 30 pixel text in that 74 pixel cell, dx is 74 - 30 - 3 = 41 to the right,
                // 22 centred and 2 to the left. A text wider than its cell can make dx negative,
                // and the cell rectangle bounds it.
                if (fields[i]->Alignment() == data::taRightJustify)
                    dx = fieldWidth - textWidth - 3;
                else if (fields[i]->Alignment() == data::taCenter)
                    dx = (fieldWidth - textWidth) / 2;
                const ui::TRect cell{x, rowRect.Top, x + fieldWidth, rowRect.Bottom};
                canvas.TextRect(cell, x + dx, rowRect.Top, text);
                if (!last) {
                    canvas.MoveTo(cell.Right - 1, cell.Top);
                    canvas.LineTo(cell.Right - 1, cell.Bottom);
                }
                x = cell.Right;
            }
        } else {
            canvas.FillRect(rowRect);
        }
        if (selected) canvas.DrawFocusRect(rowRect);
    }
}

void TUcDBGridInplaceEdit::DropDown() {
    auto* grid = static_cast<TUcCustomDBGrid*>(Grid());
    const int index = grid->SelectedIndex();
    auto* column = index >= 0 && index < grid->Columns()->Count() ? grid->Columns()->Items(index) : nullptr;
    // Worked out before the call below, which changes ListVisible(). A list that is already down
    // is not measured again.
    const bool pickList = !ListVisible() && column && ActiveList() == PickList();
    if (pickList) SetDropDownRows(column->DropDownRows());
    TDBGridInplaceEdit::DropDown();
    if (!pickList || !ListVisible()) return;
    ui::TCustomListBox& list = *PickList();
    // Only lends a canvas for measuring in the list's font; nothing is drawn on it.
    ui::TBitmap measure(1, 1, ui::pf24bit);
    measure.Canvas()->Font()->Assign(list.Font());
    int widest = list.ClientWidth();
    for (int i = 0; i < list.Items().Count(); ++i)
        widest = std::max(widest, measure.Canvas()->TextWidth(Utf8ToWide(list.Items()[i])) + 2 * kTextInset);
    // Width less client width is the frame, which is kept: at 120 wide with 100 inside and a
    // widest item of 150, the list becomes 170. It never gets narrower, since widest starts at the
    // client width.
    list.SetWidth(list.Width() + widest - list.ClientWidth());
}

bool TPickListSearch::KeyPress(WideChar& key) {
    if (key == 8 || key == 27) {
        searchText_.clear();
        return false;
    }
    if (key < 32) return false;
    const uint32_t now = ui::GetTickCount();
    // Typing "a" at 0 and "b" at 1500 searches "ab"; "c" at 4000 comes 2500 later and starts again
    // with "c". A gap of exactly kPause still continues the text.
    if (ui::TicksBetween(lastKeyTime_, now) > kPause) searchText_.clear();
    lastKeyTime_ = now;
    // A character beyond kMaxLength is dropped but still consumed, and the search runs again with
    // the same text.
    if (searchText_.size() < kMaxLength) searchText_ += key;
    key = 0;
    return true;
}

void TUcDBGridInplaceEdit::KeyPress(char16_t& key) {
    if (!ListVisible() || ActiveList() != PickList()) {
        TDBGridInplaceEdit::KeyPress(key);
        return;
    }
    // The list has the keys while it is down: none of them edits the text.
    WideChar typed = key;
    // Cleared before the search sees it, so keys the search doesn't take are swallowed too. When
    // no item matches, the selection stays where it was.
    key = 0;
    if (!search_.KeyPress(typed)) return;
    ui::TCustomListBox& list = *PickList();
    for (int i = 0; i < list.Count(); ++i)
        if (StartsWithIgnoringCase(Utf8ToWide(list.Items()[i]), search_.SearchText())) {
            list.SetItemIndex(i);
            return;
        }
}

} // namespace widecontrols
