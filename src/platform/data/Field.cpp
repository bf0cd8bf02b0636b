/*
 * Implements a column object whose value stays in its data set, and the ordered list that owns
 * such columns. Raw reads and writes meet in GetData and SetData, which pass them to the data set;
 * the base typed accessors raise, so descendants supply the conversions. A field's data set
 * pointer and its place in the list change together, through Add, Remove and Clear. Setters such
 * as SetFieldName and SetSize first require the data set to be closed. While OnValidate runs,
 * reads are diverted to the pending value.
 */
#include "platform/data/Field.h"

#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/NameCompare.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace data {

// ---- TField ----

TField::TField(TComponent* owner, TFieldType dataType) : TComponent(owner), dataType_(dataType) {}

// A field deleted on its own closes its data set before leaving the list, unless that data set is
// itself being destroyed. When TFields::Clear deletes the field, dataSet_ is already null and the
// whole block is skipped.
TField::~TField() {
    Destroying();
    if (dataSet_) {
        if (!dataSet_->IsDestroying()) dataSet_->Close();
        dataSet_->fields_.Remove(this);
    }
}

void TField::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_) return;
    // Both data sets are checked before either list is touched, so a raise leaves the field where
    // it was.
    if (dataSet_) dataSet_->CheckInactive();
    if (dataSet) dataSet->CheckInactive();
    if (dataSet_) dataSet_->fields_.Remove(this);
    if (dataSet) dataSet->fields_.Add(this);
}

void TField::SetFieldName(const std::string& name) {
    if (dataSet_) dataSet_->CheckInactive();
    fieldName_ = name;
}

int TField::Index() const {
    return dataSet_ ? dataSet_->fields_.IndexOf(this) : -1;
}

void TField::SetIndex(int index) {
    if (dataSet_) dataSet_->fields_.Move(this, index);
}

void TField::SetFieldKind(TFieldKind kind) {
    if (kind == fieldKind_) return;
    if (dataSet_) dataSet_->CheckInactive();
    fieldKind_ = kind;
}

void TField::SetLookupDataSet(TDataSet* dataSet) {
    if (dataSet == lookupDataSet_) return;
    if (dataSet_) dataSet_->CheckInactive();
    if (lookupDataSet_) lookupDataSet_->RemoveFreeNotification(this);
    lookupDataSet_ = dataSet;
    // The free notification lets Notification null the pointer if the lookup data set is destroyed
    // before this field.
    if (lookupDataSet_) lookupDataSet_->FreeNotification(this);
}

void TField::SetLookupKeyFields(const std::string& names) {
    if (dataSet_) dataSet_->CheckInactive();
    lookupKeyFields_ = names;
}

void TField::SetLookupResultField(const std::string& name) {
    if (dataSet_) dataSet_->CheckInactive();
    lookupResultField_ = name;
}

void TField::SetKeyFields(const std::string& names) {
    if (dataSet_) dataSet_->CheckInactive();
    keyFields_ = names;
}

void TField::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == lookupDataSet_) lookupDataSet_ = nullptr;
}

void TField::CalcLookupValue() {
    // Without an open lookup data set or key fields the current value is left as it is, not
    // cleared. Past this test dataSet_ is used unchecked, so the field must belong to a data set.
    if (!lookupDataSet_ || !lookupDataSet_->Active() || keyFields_.empty()) return;
    SetValue(lookupDataSet_->Lookup(lookupKeyFields_, dataSet_->FieldValues(keyFields_), lookupResultField_));
}

void TField::SetSize(int size) {
    if (dataSet_) dataSet_->CheckInactive();
    // Checked before the assignment, so a rejected size leaves the old one in place.
    CheckTypeSize(size);
    size_ = size;
}

void TField::CheckTypeSize(int size) const {
    if (size != 0) DatabaseError(rtl::Format("Invalid field size %d for field '%s'", size, DisplayName()));
}

bool TField::CanModify() const {
    return !readOnly_ && (fieldKind_ == fkData || fieldKind_ == fkInternalCalc) && dataSet_ &&
           dataSet_->CanModify();
}

void TField::SetValue(const rtl::Variant& value) {
    // Clear ends in SetData(nullptr), so SetVarValue overrides need no case for Null or Empty.
    if (value.IsNull() || value.IsEmpty())
        Clear();
    else
        SetVarValue(value);
}

rtl::Variant TField::OldValue() const {
    return dataSet_ ? dataSet_->GetStateFieldValue(dsOldValue, const_cast<TField*>(this))
                    : rtl::Variant::Null();
}

rtl::Variant TField::NewValue() const {
    return dataSet_ ? dataSet_->GetStateFieldValue(dsNewValue, const_cast<TField*>(this))
                    : rtl::Variant::Null();
}

void TField::SetNewValue(const rtl::Variant& value) {
    if (dataSet_) dataSet_->SetStateFieldValue(dsNewValue, this, value);
}

std::string TField::GetEditText() const {
    std::string text;
    // The handler replaces GetText and starts from an empty string: the default text is not filled
    // in for it.
    if (OnGetText)
        OnGetText(const_cast<TField*>(this), text, false);
    else
        GetText(text, false);
    return text;
}

std::string TField::GetDisplayText() const {
    std::string text;
    if (OnGetText)
        OnGetText(const_cast<TField*>(this), text, true);
    else
        GetText(text, true);
    return text;
}

void TField::SetEditText(const std::string& text) {
    if (OnSetText)
        OnSetText(this, text);
    else
        SetText(text);
}

void TField::GetText(std::string& text, bool displayText) const {
    text = GetAsString();
}

void TField::SetText(const std::string& text) {
    SetAsString(text);
}

bool TField::GetData(void* buffer) const {
    if (!dataSet_) DatabaseError(rtl::Format("Field '%s' has no dataset", DisplayName()));
    if (validating_) {
        // A null pending buffer means the field is about to become null, so IsNull answers true
        // inside the handler. With a null `buffer` argument nothing is copied and only the
        // presence of a value is reported.
        if (!validateBuffer_) return false;
        if (buffer) std::memcpy(buffer, validateBuffer_, GetDataSize());
        return true;
    }
    return dataSet_->GetFieldData(const_cast<TField*>(this), buffer);
}

bool TField::GetData(std::vector<char>& buffer) const {
    if (!dataSet_) DatabaseError(rtl::Format("Field '%s' has no dataset", DisplayName()));
    if (!validating_) return dataSet_->GetFieldData(const_cast<TField*>(this), buffer);
    buffer.assign(static_cast<size_t>(GetDataSize()), '\0');
    return GetData(buffer.data());
}

void TField::SetData(const void* buffer) {
    if (!dataSet_) DatabaseError(rtl::Format("Field '%s' has no dataset", DisplayName()));
    dataSet_->SetFieldData(this, buffer);
}

void TField::Validate(const void* buffer) {
    if (!OnValidate) return;
    // The pointer is not reset afterwards; GetData looks at it only while validating_ is set, so
    // it must be stored before the handler runs. If the handler raises, the exception passes to
    // the caller of Validate.
    validateBuffer_ = buffer;
    const rtl::FlagScope validating(validating_);
    OnValidate(this);
}

void TField::Change() {
    if (OnChange) OnChange(this);
}

void TField::Assign(const TPersistent* source) {
    if (!source) {
        Clear();
        return;
    }
    if (const auto* field = dynamic_cast<const TField*>(source)) {
        // The value travels as a Variant, so the two fields may be of different classes; a source
        // without Variant access raises.
        SetValue(field->Value());
        return;
    }
    TComponent::Assign(source);
}

void TField::AccessError(const char* typeName) const {
    DatabaseError(rtl::Format("Cannot access field '%s' as type %s", DisplayName(), typeName));
}

void TField::RangeError(const std::string& value, const std::string& min, const std::string& max) const {
    DatabaseError(rtl::Format("%s is not a valid value for field '%s'. The allowed range is %s to %s", value,
                              DisplayName(), min, max));
}

// The base accessors need no return statement because AccessError is declared noreturn. GetText
// and SetText rest on the string pair, so a class lacking those raises for text as well.
rtl::Variant TField::GetAsVariant() const {
    AccessError("Variant");
}
void TField::SetVarValue(const rtl::Variant&) {
    AccessError("Variant");
}
std::string TField::GetAsString() const {
    AccessError("String");
}
void TField::SetAsString(const std::string&) {
    AccessError("String");
}
int32_t TField::GetAsInteger() const {
    AccessError("Integer");
}
void TField::SetAsInteger(int32_t) {
    AccessError("Integer");
}
int64_t TField::GetAsLargeInt() const {
    AccessError("LargeInt");
}
void TField::SetAsLargeInt(int64_t) {
    AccessError("LargeInt");
}
double TField::GetAsFloat() const {
    AccessError("Float");
}
void TField::SetAsFloat(double) {
    AccessError("Float");
}
bool TField::GetAsBoolean() const {
    AccessError("Boolean");
}
void TField::SetAsBoolean(bool) {
    AccessError("Boolean");
}
rtl::TDateTime TField::GetAsDateTime() const {
    AccessError("DateTime");
}
void TField::SetAsDateTime(rtl::TDateTime) {
    AccessError("DateTime");
}

// ---- TFields ----

TFields::~TFields() {
    Clear();
}

TField* TFields::Fields(int index) const {
    if (index < 0 || index >= Count()) rtl::ListIndexError(index);
    return fields_[index];
}

int TFields::IndexOf(const TField* field) const {
    const auto it = std::find(fields_.begin(), fields_.end(), field);
    return it == fields_.end() ? -1 : static_cast<int>(it - fields_.begin());
}

TField* TFields::FindField(std::string_view fieldName) const {
    for (TField* field : fields_)
        if (SameName(field->FieldName(), fieldName)) return field;
    return nullptr;
}

TField* TFields::FieldByName(std::string_view fieldName) const {
    TField* field = FindField(fieldName);
    if (!field) DatabaseError(rtl::Format("Field '%s' not found", fieldName), dataSet_);
    return field;
}

TField* TFields::FieldByNumber(int fieldNo) const {
    // FieldNo starts at 0 and several fields can share it, so asking for 0 gives the first such
    // field in list order.
    for (TField* field : fields_)
        if (field->FieldNo() == fieldNo) return field;
    return nullptr;
}

void TFields::Clear() {
    if (fields_.empty()) return;
    while (!fields_.empty()) {
        TField* field = fields_.back();
        // The field is taken off the list and detached before the delete. Otherwise its destructor
        // would close the data set and call Remove on the list being emptied. Changed then runs
        // once at the end, not per field.
        fields_.pop_back();
        field->dataSet_ = nullptr;
        delete field;
    }
    Changed();
}

void TFields::Add(TField* field) {
    // No duplicate check is made here: SetDataSet returns early for a field already in this data
    // set and removes it from its former list first.
    fields_.push_back(field);
    field->dataSet_ = dataSet_;
    Changed();
}

void TFields::Remove(TField* field) {
    std::erase(fields_, field);
    field->dataSet_ = nullptr;
    Changed();
}

void TFields::Move(TField* field, int index) {
    const int current = IndexOf(field);
    if (current < 0) return;
    // The index is the field's final position, and values out of range go to the nearest end. With
    // A, B, C, D, moving A to 2 erases it, leaving B, C, D, and inserts it at 2, giving B, C, A,
    // D. Moving A to 9 clamps to 3, which is the end of the shortened list. The list cannot be
    // empty here, since the field was found in it.
    index = std::clamp(index, 0, Count() - 1);
    if (index == current) return;
    fields_.erase(fields_.begin() + current);
    fields_.insert(fields_.begin() + index, field);
    Changed();
}

void TFields::Changed() {
    // Changes to a closed data set's list are silent; only an open one that is not being destroyed
    // gets the event.
    if (dataSet_ && dataSet_->Active() && !dataSet_->IsDestroying())
        dataSet_->DataEvent(deFieldListChange, 0);
}

} // namespace data
