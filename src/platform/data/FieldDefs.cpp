/*
 * Describes the columns of a data set and turns a description into a field object. The data set
 * fills the collection when Update asks it to, or callers add definitions with Add, and
 * CreateField later copies the type, size, flags and precision onto a new field. The setters here
 * report through Changed, which makes the collection clear its updated flag, so a definition
 * edited after that counts as stale until SetUpdated sets the flag again.
 */
#include "platform/data/FieldDefs.h"

#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/FieldClasses.h"
#include "platform/data/NameCompare.h"
#include "platform/rtl/Format.h"

#include <memory>

namespace data {

// ---- TFieldDef ----

TFieldDef::TFieldDef(TCollection* fieldDefs) : TCollectionItem(fieldDefs) {}

TFieldDefs* TFieldDef::FieldDefs() const {
    return static_cast<TFieldDefs*>(Collection());
}

TDataSet* TFieldDef::DataSet() const {
    return FieldDefs() ? FieldDefs()->DataSet() : nullptr;
}

void TFieldDef::SetName(const std::string& name) {
    name_ = name;
    Changed(false);
}

void TFieldDef::SetDataType(TFieldType type) {
    dataType_ = type;
    Changed(false);
}

void TFieldDef::SetSize(int size) {
    size_ = size;
    Changed(false);
}

void TFieldDef::SetPrecision(int precision) {
    precision_ = precision;
    Changed(false);
}

void TFieldDef::SetRequired(bool required) {
    if (required)
        attributes_.Include(faRequired);
    else
        attributes_.Exclude(faRequired);
    Changed(false);
}

void TFieldDef::SetAttributes(TFieldAttributes attributes) {
    attributes_ = attributes;
    Changed(false);
}

void TFieldDef::SetMySQLType(int typeCode, bool isUnsigned) {
    mySQLType_ = typeCode;
    mySQLUnsigned_ = isUnsigned;
    Changed(false);
}

TField* TFieldDef::CreateField(TComponent* owner) {
    TDataSet* dataSet = DataSet();
    // A definition outside a data set still works: the class then comes from DefaultFieldClass,
    // and the field is given a null data set below.
    const TFieldClass fieldClass = dataSet ? dataSet->GetFieldClass(dataType_) : DefaultFieldClass(dataType_);
    if (!fieldClass) DatabaseError(rtl::Format("Field '%s' is of an unknown type", name_), dataSet);
    // Held until it is set up: a field that fails half-way goes again.
    std::unique_ptr<TField> field(fieldClass(owner));
    field->SetFieldType(dataType_);
    field->SetSize(size_);
    field->SetFieldName(name_);
    field->SetFieldNo(fieldNo_);
    field->SetRequired(Required());
    field->SetReadOnly(attributes_.Contains(faReadonly));
    field->SetVisible(!attributes_.Contains(faHiddenCol));
    field->SetMySQLType(mySQLType_, mySQLUnsigned_);
    if (auto* text = dynamic_cast<TStringField*>(field.get()); text && attributes_.Contains(faFixed))
        text->SetFixedChar(true);
    // A precision of 0 means none was given, and a float field then keeps its own default of 15
    // digits. The decimal fields below start at 0 themselves, so they take the number as it is.
    if (auto* number = dynamic_cast<TFloatField*>(field.get()); number && precision_ > 0)
        number->SetPrecision(precision_);
    if (auto* decimal = dynamic_cast<TBCDField*>(field.get())) decimal->SetPrecision(precision_);
    if (auto* decimal = dynamic_cast<TFMTBCDField*>(field.get())) decimal->SetPrecision(precision_);
    // Joins the data set last, so that it receives a field whose name, type and size are already
    // set. The unique_ptr lets go only after this call has succeeded.
    field->SetDataSet(dataSet);
    return field.release();
}

// Copies the members directly and reports one change at the end, where the setters would report
// one apiece. The column number is copied as well. A source of another class is left to the base
// class.
void TFieldDef::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TFieldDef*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    name_ = other->name_;
    fieldNo_ = other->fieldNo_;
    dataType_ = other->dataType_;
    size_ = other->size_;
    precision_ = other->precision_;
    attributes_ = other->attributes_;
    mySQLType_ = other->mySQLType_;
    mySQLUnsigned_ = other->mySQLUnsigned_;
    Changed(false);
}

// ---- TFieldDefs ----

TFieldDefs::TFieldDefs(TDataSet* dataSet)
    : TCollection(&TCollection::ItemClassOf<TFieldDef>, dataSet), dataSet_(dataSet) {}

TFieldDef* TFieldDefs::Add(const std::string& name, TFieldType dataType, int size, bool required) {
    BeginUpdate();
    TFieldDef* def = AddFieldDef();
    def->SetName(name);
    // The count already includes the new definition, which makes it the 1-based column number: 1
    // for the first, 4 for the fourth.
    def->SetFieldNo(Count());
    def->SetDataType(dataType);
    def->SetSize(size);
    def->SetRequired(required);
    EndUpdate();
    return def;
}

// Searches from the front, so the first of two definitions with the same name wins.
int TFieldDefs::IndexOf(std::string_view name) const {
    for (int i = 0; i < Count(); ++i)
        if (SameName(Items(i)->Name(), name)) return i;
    return -1;
}

TFieldDef* TFieldDefs::Find(std::string_view name) const {
    const int index = IndexOf(name);
    if (index < 0) DatabaseError(rtl::Format("Field '%s' not found", name), dataSet_);
    return Items(index);
}

void TFieldDefs::Update() {
    if (dataSet_) dataSet_->InitFieldDefs();
}

} // namespace data
