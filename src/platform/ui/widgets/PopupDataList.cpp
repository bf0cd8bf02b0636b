/*
 * Keeps a list's key value and its data set's current record in step. The data link reports
 * changes of the data set: structural ones look the fields up again, others only repaint. Keys and
 * clicks go through SelectBy, which moves the record and then reads its key, while SetKeyValue
 * goes the other way and locates the record from the key.
 */
#include "platform/ui/widgets/PopupDataList.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/messages/KeyCodes.h"

#include <algorithm>

namespace ui {

class TPopupDataList::TListDataLink : public data::TDataLink {
public:
    explicit TListDataLink(TPopupDataList* list) : list_(list) {}

protected:
    void ActiveChanged() override { list_->UpdateListFields(); }
    void LayoutChanged() override { list_->UpdateListFields(); }
    void DataSetChanged() override { list_->Invalidate(); }
    void RecordChanged(data::TField*) override { list_->Invalidate(); }

private:
    TPopupDataList* list_;
};

TPopupDataList::TPopupDataList(TComponent* owner)
    : TCustomControl(owner), listLink_(std::make_unique<TListDataLink>(this)) {
    SetBorderStyle(bsSingle);
    listLink_->SetBufferCount(rowCount_);
}

// Defaulted here, where TListDataLink is a complete type, as the unique_ptr needs it to delete the
// link.
TPopupDataList::~TPopupDataList() = default;

data::TDataSource* TPopupDataList::ListSource() const {
    return listLink_->DataSource();
}

data::TDataLink* TPopupDataList::ListLink() const {
    return listLink_.get();
}

void TPopupDataList::SetListSource(data::TDataSource* value) {
    listLink_->SetDataSource(value);
    UpdateListFields();
}

void TPopupDataList::SetKeyField(const std::string& value) {
    keyFieldName_ = value;
    UpdateListFields();
}

void TPopupDataList::SetListField(const std::string& value) {
    listFieldNames_ = value;
    UpdateListFields();
}

void TPopupDataList::UpdateListFields() {
    // The old field pointers are dropped first, so none outlives a data set that was closed or
    // replaced.
    keyField_ = nullptr;
    listFields_.clear();
    data::TDataSet* dataSet = listLink_->Active() ? listLink_->DataSet() : nullptr;
    if (dataSet) {
        listFields_ = dataSet->GetFieldList(listFieldNames_);
        keyField_ = dataSet->FindField(keyFieldName_);
        // Without list fields the rows show the key itself.
        if (listFields_.empty() && keyField_) listFields_.push_back(keyField_);
    }
    // A key set while the list was inactive is located now. ListActive implies that dataSet is not
    // null, since keyField_ comes from it.
    if (ListActive() && !keyValue_.IsNull()) dataSet->Locate(keyFieldName_, keyValue_, {});
    Invalidate();
}

void TPopupDataList::SetKeyValue(const rtl::Variant& value) {
    keyValue_ = value;
    if (ListActive() && !value.IsNull()) listLink_->DataSet()->Locate(keyFieldName_, value, {});
    Invalidate();
}

void TPopupDataList::SetRowCount(int value) {
    rowCount_ = std::max(1, value);
    listLink_->SetBufferCount(rowCount_);
    UpdateHeight();
}

int TPopupDataList::RowHeight() const {
    TCanvas measure;
    measure.Font()->Assign(Font());
    return measure.TextHeight(std::string_view("0"));
}

void TPopupDataList::UpdateHeight() {
    // Height less ClientHeight is what the border takes: 7 rows of 16 pixels with 2 pixels of
    // border make 114.
    SetHeight(rowCount_ * RowHeight() + Height() - ClientHeight());
}

bool TPopupDataList::RecordHasKey() const {
    if (!keyField_ || keyValue_.IsNull()) return false;
    try {
        return keyField_->Value() == keyValue_;
    } catch (const rtl::Exception&) {
        return false; // a key that cannot be read matches no row, and painting goes on
    }
}

void TPopupDataList::SelectBy(int distance) {
    if (!ListActive()) return;
    data::TDataSet* dataSet = listLink_->DataSet();
    dataSet->MoveBy(distance);
    // Read after the move, so a distance of 0 simply takes the key of the current record.
    keyValue_ = keyField_->Value();
    Invalidate();
}

void TPopupDataList::KeyDown(uint16_t& key, TShiftState shift) {
    TCustomControl::KeyDown(key, shift);
    // Without a selected row the first key selects the current record.
    const bool selected = ListActive() && RecordHasKey();
    switch (key) {
    case VK_UP:
        SelectBy(selected ? -1 : 0);
        break;
    case VK_DOWN:
        SelectBy(selected ? 1 : 0);
        break;
    case VK_PRIOR:
        // One row less than a page, so that with 7 rows the move is 6 records.
        SelectBy(-(rowCount_ - 1));
        break;
    case VK_NEXT:
        SelectBy(rowCount_ - 1);
        break;
    default:
        return;
    }
    // Marks the key as handled; other keys returned above with their code intact.
    key = 0;
}

void TPopupDataList::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft && ListActive()) {
        const int row = y / std::max(1, RowHeight());
        // SelectBy wants a distance from the active record: with rows of 16, a click at y = 40 is
        // row 2, and with row 5 active that is -3. Rows below the last record are ignored.
        if (row >= 0 && row < listLink_->RecordCount()) SelectBy(row - listLink_->ActiveRecord());
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

} // namespace ui
