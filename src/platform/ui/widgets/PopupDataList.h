// The lookup drop-down: a list over the records of a data set.
#pragma once

#include "platform/data/DataLink.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/controls/Controls.h"

#include <memory>
#include <string>
#include <vector>

namespace data {
class TField;
}

namespace ui {

// A list over a window of RowCount records of ListSource's data set: each row shows the ListField
// fields (names separated by ";") of one record, and the row whose KeyField holds KeyValue is the
// selected one. A click or a cursor key selects another record, whose key becomes KeyValue.
// Descendants paint the rows.
class TPopupDataList : public TCustomControl {
public:
    explicit TPopupDataList(TComponent* owner);
    ~TPopupDataList() override;

    data::TDataSource* ListSource() const;
    void SetListSource(data::TDataSource* value);
    const std::string& KeyField() const { return keyFieldName_; }
    void SetKeyField(const std::string& value);
    const std::string& ListField() const { return listFieldNames_; }
    void SetListField(const std::string& value);
    const rtl::Variant& KeyValue() const { return keyValue_; }
    // Makes the record with that key the data set's current one, when there is one.
    void SetKeyValue(const rtl::Variant& value);
    // The rows shown; the height follows them and the font.
    int RowCount() const { return rowCount_; }
    void SetRowCount(int value);
    // The height of a row: a line of the font.
    int RowHeight() const;

    // The data set is open and has the key and list fields.
    bool ListActive() const { return keyField_ != nullptr; }
    data::TDataLink* ListLink() const;
    data::TField* KeyFieldObject() const { return keyField_; }
    const std::vector<data::TField*>& ListFields() const { return listFields_; }

protected:
    // The active record's key field holds KeyValue. A key that cannot be read counts as not equal.
    bool RecordHasKey() const;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    class TListDataLink;

    // Finds the fields again after the data set, its fields or the names changed.
    void UpdateListFields();
    // Moves the data set `distance` records and takes the key of the record it lands on.
    void SelectBy(int distance);
    void UpdateHeight();

    std::unique_ptr<TListDataLink> listLink_;
    std::string keyFieldName_;
    std::string listFieldNames_;
    data::TField* keyField_ = nullptr;
    std::vector<data::TField*> listFields_;
    rtl::Variant keyValue_;
    int rowCount_ = 7;
};

} // namespace ui
