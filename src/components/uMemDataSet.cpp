/*
 * Connects a data-set framework that works on flat record buffers to an in-memory store that owns
 * the rows. Opening turns the store's column descriptions into field definitions, adds columns for
 * calculated fields and fixes the buffer layout: stored record, calculated part, record info,
 * bookmark. From then on navigation moves the store's cursor and copies rows into buffers, while
 * field reads and writes use the buffer that the current state selects. Callbacks set when a store
 * is attached lead back here for calculated fields, filters and the updater, so they are cleared
 * before the store is let go. Work on the active row needs the store's cursor on that row first,
 * and a search or bulk change ends by reading the visible rows again.
 */
#include "components/uMemDataSet.h"

#include "components/uDADataSetUpdater.h"
#include "components/uDASQLHelpers.h"

#include "dataaccess/store/uBlob.h"
#include "dataaccess/store/uDataUtils.h"
#include "dataaccess/store/uFieldDesc.h"
#include "dataaccess/store/uMarshal.h"
#include "dataaccess/store/uMemData.h"
#include "dataaccess/store/uXMLWriter.h"
#include "platform/data/DataError.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Utf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace components {

using namespace data;
using dataaccess::LoadAs;
using dataaccess::StoreAs;
using dataaccess::TFieldDesc;
using dataaccess::TRecBookmark;

namespace {

// Default expressions are SQL literals: '...' is unquoted before it is assigned.
constexpr bool kTypedDefaults = false;
// Every open ends with a data-set change event.
constexpr bool kChangeNoticeAfterOpen = true;

constexpr char kFieldReadOnly[] = "Field '%s' cannot be modified";
constexpr char kNotEditing[] = "Dataset not in edit or insert mode";

// The store gives dates and times in the server layer's native forms; fields hold date-time doubles.
int DateTimeMode(uint16_t typeCode) {
    // The result picks the conversion done by the store's DateTimeToInternal and
    // DateTimeToExternal. A negative mode means there is nothing to convert, so ReadField and
    // SetFieldData test for it and otherwise hand the value through unchanged.
    switch (typeCode) {
    case dataaccess::dtDate:
        return 3;
    case dataaccess::dtTime:
        return 1; // the store's duration, as it is
    case dataaccess::dtDateTime:
        return 0;
    default:
        return -1;
    }
}

// Returns a copy, because the bytes lie inside a record buffer or a caller's vector whose address
// need not suit the structure's alignment. The caller has to make sure that a whole bookmark is
// there.
TRecBookmark BookmarkAt(const void* data) {
    return LoadAs<TRecBookmark>(data);
}

// Fields of kind fkInternalCalc are not counted here, so AddCalcFieldDescs adds no column for
// them.
bool IsCalcKind(const TField* field) {
    return field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup;
}

// 10^digits - 1 within [0, limit].
int64_t DecimalMax(int digits, int64_t limit) {
    // Appends one 9 per digit: 3 digits give 9, 99, 999. The limit is tested before the
    // multiplication, so the value cannot overflow. With 5 digits and a limit of 32767, the value
    // 9999 is above (32767 - 9) / 10 = 3275 and the limit itself is returned. No digits give 0.
    int64_t value = 0;
    for (int i = 0; i < digits; ++i) {
        if (value > (limit - 9) / 10) return limit;
        value = value * 10 + 9;
    }
    return value;
}

} // namespace

// ---- TDataTypesMap

TFieldType TDataTypesMap::GetFieldType(uint16_t dataType) const {
    using namespace dataaccess;
    // Several store types share one field type, so the mapping loses detail: dtInt8 becomes
    // ftSmallint, and GetDataType leads from there to dtInt16, not back to dtInt8. A new store
    // type needs a case here, or it ends in the assertion below.
    switch (dataType) {
    case dtUnknown:
        return ftUnknown;
    case dtString:
    case dtExtString:
        return ftString;
    case dtInt8:
    case dtInt16:
        return ftSmallint;
    case dtInt32:
        return ftInteger;
    case dtFloat:
        return ftFloat;
    case dtDate:
        return ftDate;
    case dtTime:
        return ftTime;
    case dtDateTime:
        return ftDateTime;
    case dtUInt16:
        return ftWord;
    case dtBoolean:
        return ftBoolean;
    case dtInt64:
    // An unsigned 32-bit value can reach 4294967295, which a signed 32-bit field could not hold,
    // so it takes the 64-bit field type.
    case dtUInt32:
        return ftLargeint;
    case dtCurrency:
        return ftCurrency;
    case dtBlob:
        return ftBlob;
    case dtMemo:
    case dtWideMemo:
        return ftMemo;
    case dtObject:
        return ftADT;
    case dtReference:
        return ftReference;
    case dtArray:
        return ftArray;
    case dtTable:
        return ftDataSet;
    case dtVariant:
        return ftVariant;
    case dtBytes:
        return ftBytes;
    case dtVarBytes:
    case dtExtVarBytes:
        return ftVarBytes;
    case dtWideString:
    case dtExtWideString:
        return ftWideString;
    case dtBCD:
        return ftBCD;
    case dtFMTBCD:
        return ftFMTBcd;
    case dtGuid:
        return ftGuid;
    case dtCursor:
        return ftCursor;
    default:
        // A type without a case trips the assertion, while dtUnknown returns quietly.
        // CreateFieldDefs turns an ftUnknown result into a "Data type is not supported" error.
        RTL_ASSERT_MSG(false, "Unknown data type");
        return ftUnknown;
    }
}

// Used to give calculated fields a store type. It is not an exact inverse of GetFieldType:
// ftFixedChar and ftString both become dtString, and ftAutoInc becomes a plain dtInt32. A field
// type without a case gives dtUnknown with no assertion.
uint16_t TDataTypesMap::GetDataType(TFieldType fieldType) const {
    using namespace dataaccess;
    switch (fieldType) {
    case ftString:
    case ftFixedChar:
        return dtString;
    case ftSmallint:
        return dtInt16;
    case ftInteger:
    case ftAutoInc:
        return dtInt32;
    case ftWord:
        return dtUInt16;
    case ftBoolean:
        return dtBoolean;
    case ftFloat:
        return dtFloat;
    case ftCurrency:
        return dtCurrency;
    case ftBCD:
        return dtBCD;
    case ftDate:
        return dtDate;
    case ftTime:
        return dtTime;
    case ftDateTime:
        return dtDateTime;
    case ftBytes:
        return dtBytes;
    case ftVarBytes:
        return dtVarBytes;
    case ftBlob:
        return dtBlob;
    case ftMemo:
        return dtMemo;
    case ftCursor:
        return dtCursor;
    case ftWideString:
        return dtWideString;
    case ftLargeint:
        return dtInt64;
    case ftADT:
        return dtObject;
    case ftArray:
        return dtArray;
    case ftReference:
        return dtReference;
    case ftDataSet:
        return dtTable;
    case ftVariant:
        return dtVariant;
    case ftGuid:
        return dtGuid;
    case ftFMTBcd:
        return dtFMTBCD;
    default:
        return dtUnknown;
    }
}

// The map keeps no state of its own, so one shared object serves all callers. It is built on the
// first call, and the language makes that first call safe when several threads arrive together.
const TDataTypesMap& TDataTypesMap::Instance() {
    static const TDataTypesMap map;
    return map;
}

// ---- TDataSetService

TFieldClass TDataSetService::GetFieldClass(TFieldType fieldType) const {
    // Goes to FrameworkFieldClass and not to the data set's GetFieldClass: that one asks this
    // service, and the two would call each other without end.
    return dataSet_->FrameworkFieldClass(fieldType);
}

// Narrows a numeric field to the digits its column declares. A definition with no field of that
// name is passed over, since a data set with persistent fields may leave columns out; a field of
// an incompatible type is stopped by the check before the casts below.
void TDataSetService::ApplyNumberRange(TFieldDef* fieldDef) {
    const TFieldType type = fieldDef->DataType();
    if (type != ftSmallint && type != ftInteger && type != ftFloat && type != ftLargeint) return;
    TField* field = dataSet_->FindField(fieldDef->Name());
    if (!field) return;
    dataSet_->CheckFieldCompatibility(field, fieldDef);
    const TFieldDesc& desc = dataSet_->RecordStore()->FieldDescByName(fieldDef->Name());
    const int length = static_cast<int>(desc.ValueLength);
    if (type == ftFloat) {
        // A double holds 15 decimal digits reliably. Beyond that, or with no declared length, a
        // limit computed in doubles would not be exact, so the field keeps its precision and range
        // as they are.
        if (length <= 0 || length > 15) return;
        auto* floatField = dynamic_cast<TFloatField*>(field);
        RTL_ASSERT(floatField);
        const int scale = desc.DecimalPlaces;
        // The largest number with `length` digits, `scale` of them after the point: length 5 and
        // scale 2 give 10^3 - 10^-2 = 999.99, and the minimum is its negative.
        const double max = std::pow(10.0, length - scale) - std::pow(10.0, -scale);
        floatField->SetPrecision(length);
        floatField->SetMaxValue(max);
        floatField->SetMinValue(-max);
        return;
    }
    auto* integerField = dynamic_cast<TIntegerField*>(field);
    RTL_ASSERT(integerField && (type != ftLargeint || dynamic_cast<TLargeintField*>(field)));
    // 10^L - 1 is clamped to what the field type holds (INT(10), BIGINT(20)).
    const int64_t limit = type == ftSmallint  ? std::numeric_limits<int16_t>::max()
                          : type == ftInteger ? std::numeric_limits<int32_t>::max()
                                              : std::numeric_limits<int64_t>::max();
    // A small integer column of length 3 gets 999. With length 5 the digits would allow 99999, so
    // the limit of the type, 32767, is used instead.
    const int64_t max = DecimalMax(length, limit);
    integerField->SetMaxValue(max);
    integerField->SetMinValue(-max);
}

// ---- TMemDataSet: construction and store

TMemDataSet::TMemDataSet(TComponent* owner) : TDataSet(owner) {}

// Destroying() comes first because UnPrepare leaves the field definitions alone once destruction
// has begun. Closing runs inside CloseReportingErrors, as an exception that leaves a destructor
// ends the program. The store goes last, since closing still works with it; FreeOldRecord covers a
// close that stopped halfway.
TMemDataSet::~TMemDataSet() {
    Destroying();
    CloseReportingErrors([this] {
        Close();
        UnPrepare();
    });
    FreeOldRecord();
    SetRecordStore(nullptr);
}

void TMemDataSet::CreateRecordStore() {
    SetRecordStore(std::make_unique<dataaccess::TMemData>());
}

// Takes ownership of the store; null just detaches the present one. The old store's callbacks
// capture this object and are cleared before that store is destroyed. calcFields_ holds pointers
// to descriptors owned by the old store and has to be emptied at the same time.
void TMemDataSet::SetRecordStore(std::unique_ptr<dataaccess::TData> store) {
    if (data_) {
        data_->OnFieldsInitialized = nullptr;
        data_->OnCalcFields = nullptr;
        data_->OnInsertRecord = nullptr;
        data_->OnUpdateRecord = nullptr;
        data_->OnDeleteRecord = nullptr;
        data_->OnApplyRecord = nullptr;
        data_->OnFilterRecord = nullptr;
    }
    calcFields_.clear();
    data_ = std::move(store);
    if (!data_) return;
    // Cached updates and the index fields are also remembered in this object, so a newly attached
    // store starts with the same settings as the one it replaces.
    data_->SetCachedUpdates(cachedUpdates_);
    // Deleted records stay hidden: unmodified, modified and inserted ones show.
    data_->SetFilterItemTypes({dataaccess::isUnmodified, dataaccess::isUpdated, dataaccess::isInserted});
    if (auto* memData = dynamic_cast<dataaccess::TMemData*>(data_.get()))
        memData->SetIndexFieldNames(indexFieldNames_);
    // The store calls this once its own columns are known, so that the calculated ones are
    // numbered after them.
    data_->OnFieldsInitialized = [this] { AddCalcFieldDescs(); };
    data_->OnCalcFields = [this](void* record, void* source) { CalcCachedRecord(record, source); };
    InstallUpdaterHooks();
}

// The service is made on the first request. The updater hooks read service_ directly instead of
// calling this, so a record change in the store does not create a service as a side effect.
TDataSetService* TMemDataSet::DataSetService() const {
    if (!service_) service_ = CreateDataSetService();
    return service_.get();
}

std::unique_ptr<TDataSetService> TMemDataSet::CreateDataSetService() const {
    return std::make_unique<TDataSetService>(const_cast<TMemDataSet*>(this));
}

// The hooks look the service up each time they run, so a service set after the store was attached
// is used without installing them again.
void TMemDataSet::SetDataSetService(std::unique_ptr<TDataSetService> service) {
    service_ = std::move(service);
}

TFieldClass TMemDataSet::GetFieldClass(TFieldType type) const {
    return DataSetService()->GetFieldClass(type);
}

// Passes on a few settings, not the rows, the store or the filter. The target's store, if it has
// one, is told of the cached-update mode too, so that it agrees with the flag beside it.
void TMemDataSet::AssignTo(TPersistent* dest) const {
    auto* other = dynamic_cast<TMemDataSet*>(dest);
    if (!other) {
        TDataSet::AssignTo(dest);
        return;
    }
    other->cachedUpdates_ = cachedUpdates_;
    if (other->data_) other->data_->SetCachedUpdates(cachedUpdates_);
    other->requiredFields_ = requiredFields_;
    other->localUpdate_ = localUpdate_;
}

void TMemDataSet::SetBlockReadSize(int value) {
    if (value == BlockReadSize()) return;
    // The store's cursor must stand on the active record before reading in blocks starts or ends.
    if (value > 0 || value < -1) UpdateCursorPos();
    TDataSet::SetBlockReadSize(value);
}

// The flag decides the role of the calculated columns in AddCalcFieldDescs and the place of the
// record info in InternalOpen. Changing it on an open data set would make the buffers in use
// disagree with their offsets, hence the inactive check.
void TMemDataSet::SetCacheCalcFields(bool value) {
    CheckInactive();
    cacheCalcFields_ = value;
}

// The text is remembered last, so a list the store rejects with an exception does not replace the
// old one. Without a TMemData store it is kept until SetRecordStore hands it to the next store.
void TMemDataSet::SetIndexFieldNames(const std::string& value) {
    auto* memData = dynamic_cast<dataaccess::TMemData*>(data_.get());
    if (Active()) CheckBrowseMode();
    if (memData) {
        memData->SetIndexFieldNames(value);
        if (Active() && !memData->SortColumns().empty()) Resync({});
    }
    indexFieldNames_ = value;
}

// Does nothing without a store or when the store is already prepared. Building the definitions
// here lets a caller see the columns before the data set is opened.
void TMemDataSet::Prepare() {
    if (!data_ || data_->Prepared()) return;
    data_->Prepare();
    CreateFieldDefs();
}

// Closing comes before unpreparing because open buffers and fields depend on the store's
// description. Marking the definitions outdated makes the next Prepare or open build them again;
// during destruction nobody will need them.
void TMemDataSet::UnPrepare() {
    if (Active()) Close();
    if (data_) data_->Unprepare();
    if (!IsDestroying()) FieldDefs().SetUpdated(false);
}

// ---- Calculated fields

void TMemDataSet::AddCalcFieldDescs() {
    // Gives each calculated or lookup field a column at the end of the store's list. The pairs
    // kept here point to descriptors that the store owns, so the old pairs are dropped before new
    // ones are made.
    calcFields_.clear();
    for (TField* field : Fields()) {
        if (!IsCalcKind(field)) continue;
        std::unique_ptr<TFieldDesc> desc = data_->GetFieldDescClass()();
        desc->FieldName = field->FullName();
        desc->ServerName = field->FullName();
        // Field numbers start at 1 and equal the list index plus 1: in a store with 4 columns the
        // first calculated field gets number 5 and is then added at index 4. GetFieldDesc relies
        // on this relation.
        desc->FieldNumber = static_cast<uint16_t>(data_->FieldCount() + 1);
        desc->TypeCode = GetDataTypesMap().GetDataType(field->DataType());
        // A field's data size is the store's own size for every type that can be calculated.
        desc->ByteSize = static_cast<uint32_t>(field->DataSize());
        desc->ValueLength = static_cast<uint32_t>(field->Size());
        // With caching, the column takes part in the record as data and GetRecord skips the
        // calculation. Otherwise GetRecord fills the calculated part whenever it loads a row.
        desc->FieldRole = cacheCalcFields_ ? dataaccess::frData : dataaccess::frCalculated;
        calcFields_.emplace_back(&data_->Fields().Add(std::move(desc)), field);
    }
}

// Calculates on a private copy and then writes the stored and calculated parts back into `record`.
// When `source` is given, the values come from there and `record` is only the target.
void TMemDataSet::CalcCachedRecord(void* record, void* source) {
    if (calcFields_.empty()) return;
    const size_t recordSize = static_cast<size_t>(data_->RecordSize());
    const size_t calcSize = static_cast<size_t>(data_->CalcRecordSize());
    // The copy also has room for the record info and the bookmark behind the row. Code that runs
    // during the calculation finds these through the usual offsets, for example UpdateStatus, and
    // would otherwise read past the end. The vector starts zeroed, so nothing from an earlier row
    // shows in the extra parts.
    std::vector<uint8_t> buffer(recordSize + calcSize + TRecInfo::kSize + dataaccess::kBookmarkSize);
    std::memcpy(buffer.data(), source ? source : record, recordSize);
    GetCalcFields(buffer.data());
    std::memcpy(record, buffer.data(), recordSize + calcSize);
}

TFieldDesc* TMemDataSet::CalcFieldDesc(const TField* field) const {
    for (const auto& [desc, calcField] : calcFields_)
        if (calcField == field) return desc;
    return nullptr;
}

bool TMemDataSet::IsCalcFieldDesc(const TFieldDesc& desc) const {
    // A cached calculated column has the role of a data column, so the role alone does not reveal
    // it. Looking through the pairs finds such columns whatever their role.
    return desc.IsCalculated() || std::any_of(calcFields_.begin(), calcFields_.end(),
                                              [&](const auto& pair) { return pair.first == &desc; });
}

void TMemDataSet::ClearCalcFields(TRecordBuffer buffer) {
    for (const auto& pair : calcFields_)
        data_->SetFieldNull(pair.first->FieldNumber, buffer, true);
}

// ---- Lifecycle

void TMemDataSet::OpenCursor(bool infoQuery) {
    // The inherited call opens the cursor and with it runs InternalOpen, which sets recBufSize_.
    // The buffer for old values can be allocated only after that. A query for information alone
    // opens no cursor and needs no buffer.
    TDataSet::OpenCursor(infoQuery);
    if (infoQuery) return;
    FreeOldRecord();
    oldRecord_ = AllocRecordBuffer();
}

// An insert or edit may still be pending. Its complex values hang on the active buffer and have to
// be released while both the buffer and the store exist, so this happens before the inherited
// close. The two flags tell which kind of release the store must do.
void TMemDataSet::CloseCursor() {
    if (data_ && data_->HasComplexFields() && ActiveBuffer()) {
        if (inserting_) data_->FreeComplexFields(ActiveBuffer(), true);
        if (editing_) data_->FreeComplexFields(ActiveBuffer(), false);
    }
    inserting_ = editing_ = false;
    FreeOldRecord();
    TDataSet::CloseCursor();
}

void TMemDataSet::FreeOldRecord() {
    if (oldRecord_) FreeRecordBuffer(oldRecord_);
}

void TMemDataSet::InternalOpen() {
    RTL_ASSERT(data_);
    data_->Open();
    DataSetService()->PreInitCursor();
    CreateFieldDefs();
    // Without persistent fields the fields are made from the definitions. With them, the string
    // data fields are adjusted to the column's present length, since a size fixed at design time
    // may no longer match; a definition with no matching field is skipped.
    if (DefaultFields()) {
        CreateFields();
    } else {
        for (int i = 0; i < FieldDefs().Count(); ++i) {
            TFieldDef* def = FieldDefs()[i];
            if (def->DataType() != ftString) continue;
            TField* field = FindField(def->Name());
            if (!field || field->FieldKind() != fkData) continue;
            CheckFieldCompatibility(field, def);
            field->SetSize(def->Size());
        }
    }
    if (numberRange_) ApplyNumberRanges();
    BindFields(true);
    if (Filtered()) InstallFilter();
    auto* memData = dynamic_cast<dataaccess::TMemData*>(data_.get());
    // Calculated values are filled in before sorting, so that a sort on a calculated column has
    // values to compare.
    if (memData && !calcFields_.empty()) memData->CalcRecordRange();
    if (memData && !memData->SortColumns().empty()) memData->SortItems();
    SetBookmarkSize(static_cast<int>(dataaccess::kBookmarkSize));
    // With a stored record of 40 bytes and 16 calculated bytes, the record info starts at 56; with
    // cached calculated fields it starts at 40, because they are counted in the record size
    // already. The bookmark follows the info and ends the buffer. Buffer allocation and GetRecord
    // depend on these sums, so they are set before the first row is read.
    recInfoOffset_ = data_->RecordSize() + (cacheCalcFields_ ? 0 : data_->CalcRecordSize());
    bookmarkOffset_ = recInfoOffset_ + TRecInfo::kSize;
    recBufSize_ = bookmarkOffset_ + static_cast<int>(dataaccess::kBookmarkSize);
    // Filling the store may have moved its cursor; the window is read from the first record.
    InternalFirst();
}

void TMemDataSet::ApplyNumberRanges() {
    TDataSetService* service = DataSetService();
    for (int i = 0; i < FieldDefs().Count(); ++i)
        service->ApplyNumberRange(FieldDefs()[i]);
}

// The fields are unbound before they are destroyed, and the pairs of calculated columns are
// dropped before the store closes, because they point into the store's descriptors.
void TMemDataSet::InternalClose() {
    if (!data_) return;
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    calcFields_.clear();
    data_->Close();
}

// Asks the store for its columns again and finds out whether the existing definitions still fit.
// The old names are copied first, since InitFields may replace the descriptors. An active store is
// left alone.
void TMemDataSet::InternalInitFieldDefs() {
    RTL_ASSERT(data_);
    if (data_->Active()) return;
    const int count = data_->FieldCount();
    std::vector<std::string> names;
    if (FieldDefs().Updated())
        for (const auto& desc : data_->Fields())
            names.push_back(desc->FieldName);
    data_->InitFields();
    bool changed = data_->FieldCount() != count;
    // Reached only with an equal field count, so the index stays within the new list. The first
    // differing name ends the loop and causes a rebuild; with no difference the definitions stay,
    // including changes made to them by others.
    for (size_t i = 0; !changed && i < names.size(); ++i)
        changed = data_->Fields().Items(static_cast<int>(i)).FieldName != names[i];
    if (changed) FieldDefs().SetUpdated(false);
    CreateFieldDefs();
}

// Rebuilds the definitions unless they are marked as up to date, so it can be called from Prepare,
// from open and from InternalInitFieldDefs without repeating the work. EndUpdate runs even if an
// unsupported type raises an error halfway.
void TMemDataSet::CreateFieldDefs() {
    RTL_ASSERT(data_);
    if (FieldDefs().Updated()) return;
    FieldDefs().BeginUpdate();
    rtl::Finally(
        [&] {
            FieldDefs().Clear();
            for (int i = 0; i < data_->FieldCount(); ++i) {
                const TFieldDesc& desc = data_->Fields().Items(i);
                // Children of object columns and calculated columns get no definition of their own.
                if (desc.OwnerField || IsCalcFieldDesc(desc)) continue;
                const TFieldType type = GetFieldTypeOfDesc(desc);
                if (type == ftUnknown) DatabaseError("Data type is not supported", this);
                TFieldDef* def = FieldDefs().AddFieldDef();
                def->SetName(desc.FieldName);
                // The number is the store's position plus 1, not a count of the definitions. If
                // the second of three columns is skipped, the definitions carry 1 and 3, and
                // Items(FieldNo - 1) still finds the right descriptor.
                def->SetFieldNo(i + 1);
                def->SetDataType(type);
                def->SetSize(GetFieldDefSize(type, desc));
                def->SetRequired(false);
                TFieldAttributes attributes;
                if (desc.FixedChar) attributes += {faFixed};
                def->SetAttributes(attributes);
                switch (type) {
                case ftSmallint:
                case ftInteger:
                case ftFloat:
                case ftLargeint:
                    def->SetPrecision(static_cast<int>(desc.ValueLength));
                    break;
                case ftBCD:
                case ftFMTBcd:
                    // For decimals the size means the digits after the point, so the value set
                    // above is overwritten: a column of 10 digits with 2 decimals gets precision
                    // 10 and size 2.
                    def->SetPrecision(static_cast<int>(desc.ValueLength));
                    def->SetSize(desc.DecimalPlaces);
                    break;
                default:
                    break;
                }
            }
        },
        [&] { FieldDefs().EndUpdate(); });
    // A store that has no columns yet leaves the definitions outdated, so the next call tries
    // again instead of settling for an empty list.
    FieldDefs().SetUpdated(data_->FieldCount() > 0);
}

// A text column with no declared length gets size 1, so its field never has a zero size. A
// date-time column with 6 fraction digits gets 3. Types that fall to the default have no size of
// their own; CreateFieldDefs replaces the 0 for decimals with their scale.
int TMemDataSet::GetFieldDefSize(TFieldType fieldType, const TFieldDesc& desc) const {
    switch (fieldType) {
    case ftString:
    case ftWideString:
    case ftGuid:
        return desc.ValueLength == 0 ? 1 : static_cast<int>(desc.ValueLength);
    case ftBytes:
    case ftVarBytes:
        return static_cast<int>(desc.ValueLength);
    case ftDateTime:
        // The digits of the seconds' fraction the column shows: the store keeps a date and time to the
        // millisecond, a time as it is.
        return std::min<int>(desc.DecimalPlaces, 3);
    case ftTime:
        return desc.DecimalPlaces;
    default:
        return 0;
    }
}

void TMemDataSet::ReopenData() {
    data_->Reopen();
}

void TMemDataSet::InternalRefresh() {
    // The store sorts again when it reopens.
    ReopenData();
}

void TMemDataSet::DoAfterOpen() {
    TDataSet::DoAfterOpen();
    if (kChangeNoticeAfterOpen) DataEvent(deDataSetChange, 0);
}

// ---- Record buffers

TRecordBuffer TMemDataSet::AllocRecordBuffer() {
    // Relies on the sizes set by InternalOpen. The block comes from Marshal, so it must be
    // returned through FreeRecordBuffer and not through delete or free.
    auto* buffer =
        static_cast<TRecordBuffer>(dataaccess::Marshal::AllocBlock(static_cast<size_t>(recBufSize_)));
    buffer[recInfoOffset_ + TRecInfo::kReserved] = 0;
    return buffer;
}

// Also clears the caller's pointer. FreeOldRecord depends on that: it can be called again without
// freeing the same block twice.
void TMemDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
    dataaccess::Marshal::FreeBlock(buffer);
    buffer = nullptr;
}

// Moves the store's cursor by one step, or stays, and copies the row into `buffer`. The record
// info and bookmark behind the row are filled only when there is a row; at an end the buffer must
// not be used. If the store reports both ends at once, as with no rows, the answer is grBOF.
TGetResult TMemDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool) {
    RTL_ASSERT(data_);
    switch (mode) {
    case gmCurrent:
        data_->GetRecord(buffer);
        break;
    case gmNext:
        data_->GetNextRecord(buffer);
        break;
    case gmPrior:
        data_->GetPriorRecord(buffer);
        break;
    }
    if (data_->IsBof()) return grBOF;
    if (data_->IsEof()) return grEOF;
    uint8_t* info = buffer + recInfoOffset_;
    StoreAs<int32_t>(info + TRecInfo::kRecordNumber, data_->GetRecordNo());
    info[TRecInfo::kUpdateStatus] = static_cast<uint8_t>(data_->GetUpdateStatus());
    info[TRecInfo::kBookmarkFlag] = bfCurrent;
    if (!cacheCalcFields_) GetCalcFields(buffer);
    TRecBookmark bookmark;
    data_->GetBookmark(bookmark);
    // The bookmark travels with the row, so InternalSetToRecord can later bring the store's cursor
    // back to any buffer of the window.
    StoreAs(buffer + bookmarkOffset_, bookmark);
    return grOK;
}

// The cursor stands before the first row, not on it, so the next gmNext read delivers row 1.
// InternalLast does the same behind the last row for gmPrior.
void TMemDataSet::InternalFirst() {
    data_->SetToBegin();
}

void TMemDataSet::InternalLast() {
    data_->SetToEnd();
}

void TMemDataSet::InternalGotoBookmark(const void* bookmark) {
    data_->SetToBookmark(BookmarkAt(bookmark));
}

void TMemDataSet::InternalSetToRecord(TRecordBuffer buffer) {
    InternalGotoBookmark(buffer + bookmarkOffset_);
}

void TMemDataSet::GetBookmarkData(TRecordBuffer buffer, void* data) const {
    std::memcpy(data, buffer + bookmarkOffset_, static_cast<size_t>(BookmarkSize()));
}

void TMemDataSet::SetBookmarkData(TRecordBuffer buffer, const void* data) {
    std::memcpy(buffer + bookmarkOffset_, data, static_cast<size_t>(BookmarkSize()));
}

TBookmarkFlag TMemDataSet::GetBookmarkFlag(TRecordBuffer buffer) const {
    return static_cast<TBookmarkFlag>(buffer[recInfoOffset_ + TRecInfo::kBookmarkFlag]);
}

void TMemDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
    buffer[recInfoOffset_ + TRecInfo::kBookmarkFlag] = flag;
}

// The length is tested first because BookmarkAt reads a whole bookmark; an empty or short one is
// answered with false without asking the store.
bool TMemDataSet::BookmarkValid(const TBookmark& bookmark) const {
    if (!data_ || bookmark.size() < dataaccess::kBookmarkSize) return false;
    const TRecBookmark value = BookmarkAt(bookmark.data());
    return data_->BookmarkValid(&value);
}

// A bookmark too short to be read is passed as null, and the store decides how a missing bookmark
// compares. Without a store any two count as equal.
int TMemDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
    if (!data_) return 0;
    const bool hasA = a.size() >= dataaccess::kBookmarkSize, hasB = b.size() >= dataaccess::kBookmarkSize;
    TRecBookmark valueA, valueB;
    if (hasA) valueA = BookmarkAt(a.data());
    if (hasB) valueB = BookmarkAt(b.data());
    return data_->CompareBookmarks(hasA ? &valueA : nullptr, hasB ? &valueB : nullptr);
}

int TMemDataSet::GetRecordCount() const {
    return Active() && data_ ? data_->GetRecordCount() : 0;
}

// Takes the number that GetRecord stored with the row instead of asking the store, whose cursor
// may stand on another row of the window. No active row gives 0, and so does a new record, because
// InitRecord writes 0 there.
int TMemDataSet::GetRecNo() const {
    TRecordBuffer buffer;
    if (!const_cast<TMemDataSet*>(this)->GetActiveRecBuf(buffer)) return 0;
    return LoadAs<int32_t>(buffer + recInfoOffset_ + TRecInfo::kRecordNumber);
}

void TMemDataSet::SetRecNo(int value) {
    CheckBrowseMode();
    DoBeforeScroll();
    data_->SetRecordNo(value);
    Resync({});
    DoAfterScroll();
}

// The one place that decides which buffer a field access uses. While cached updates are applied or
// committed, newCacheBuffer_ takes the place of the active row. Calculation and filtering have
// buffers of their own. Browsing an empty data set gives null and false, which the readers report
// as a null value and SetFieldData as an error.
bool TMemDataSet::GetActiveRecBuf(TRecordBuffer& recBuf) {
    switch (State()) {
    case dsBrowse:
    case dsBlockRead:
        recBuf = newCacheBuffer_ ? newCacheBuffer_ : IsEmpty() ? nullptr : ActiveBuffer();
        break;
    case dsEdit:
    case dsInsert:
        recBuf = ActiveBuffer();
        break;
    case dsNewValue:
        recBuf = newCacheBuffer_ ? newCacheBuffer_ : ActiveBuffer();
        break;
    case dsCalcFields:
        recBuf = CalcBuffer();
        break;
    case dsFilter:
        recBuf = filterBuffer_;
        break;
    case dsOldValue:
        return GetOldRecBuf(recBuf);
    default:
        recBuf = nullptr;
        break;
    }
    return recBuf != nullptr;
}

// While updates are applied the store has already been given a buffer for the old row. Otherwise
// the cursor is put on the active row and its old version is fetched into oldRecord_. That buffer
// is shared, so its content lasts only until the next such request.
bool TMemDataSet::GetOldRecBuf(TRecordBuffer& recBuf) {
    if (oldCacheBuffer_) {
        recBuf = oldCacheBuffer_;
    } else {
        UpdateCursorPos();
        data_->GetOldRecord(oldRecord_);
        recBuf = oldRecord_;
    }
    return recBuf != nullptr;
}

// ---- Field values

TFieldDesc* TMemDataSet::GetFieldDesc(const TField* field) const {
    RTL_ASSERT_MSG(data_, "FIRecordSet must be setted to this time");
    RTL_ASSERT_MSG(field, "Field cannot be nil");
    RTL_ASSERT_MSG(!field->DataSet() || field->DataSet() == this, "Wrong DataSet");
    // Goes from direct to searched: a bound field has its number, a calculated field its pair, and
    // default fields match the columns by index as long as both lists have the same length. What
    // is left is compared by name, data fields through SameTextAnsi and calculated ones exactly.
    // No match gives null.
    if (field->FieldNo() > 0) return &data_->Fields().Items(field->FieldNo() - 1);
    if (TFieldDesc* desc = CalcFieldDesc(field)) return desc;
    if (DefaultFields() && Fields().Count() == data_->FieldCount() && field->Index() >= 0)
        return &data_->Fields().Items(field->Index());
    for (const auto& desc : data_->Fields()) {
        if (field->FieldKind() == fkData) {
            if (dataaccess::SameTextAnsi(desc->FieldName, field->FieldName())) return desc.get();
        } else if (IsCalcFieldDesc(*desc) &&
                   (desc->FieldName == field->FieldName() || desc->ServerName == field->FieldName())) {
            return desc.get();
        }
    }
    return nullptr;
}

int TMemDataSet::GetFieldDescNo(const TField* field) const {
    const TFieldDesc* desc = GetFieldDesc(field);
    if (!desc) throw rtl::Exception(rtl::Format("Field %s not found", field->FieldName()));
    return desc->FieldNumber;
}

// Finds the buffer and field number for a read; false means the value is to be reported as null. A
// field without a number of its own, such as a calculated one, is looked up by description, but
// not in the states for old and new values, where it has no value to give.
bool TMemDataSet::FieldSource(TField* field, TRecordBuffer& recBuf, int& fieldNo) {
    if (!GetActiveRecBuf(recBuf)) return false;
    RTL_ASSERT(data_);
    fieldNo = field->FieldNo();
    if (fieldNo >= 1) return true;
    switch (State()) {
    case dsBrowse:
    case dsEdit:
    case dsInsert:
    case dsCalcFields:
    case dsFilter:
    case dsBlockRead:
        fieldNo = GetFieldDescNo(field);
        return true;
    default:
        return false;
    }
}

// Returns whether the value is not null. A null `buffer` is allowed and asks just that question.
// Types other than dates and times are read straight into the caller's buffer.
bool TMemDataSet::ReadField(int fieldNo, TRecordBuffer recBuf, void* buffer, size_t capacity) {
    const TFieldDesc& desc = data_->FieldByNo(fieldNo);
    bool isNull = false;
    const int mode = DateTimeMode(desc.TypeCode);
    if (mode < 0 || !buffer) {
        data_->ReadFieldByNo(fieldNo, recBuf, isNull, buffer, capacity);
        return !isNull;
    }
    // Dates and times are read into a local block of 8 bytes first, because the store's form must
    // be converted before the caller sees a date-time double. If the value is null or the caller
    // has less than 8 bytes, `buffer` is not touched.
    uint8_t native[sizeof(double)];
    data_->ReadFieldByNo(fieldNo, recBuf, isNull, native, sizeof native);
    if (!isNull && capacity >= sizeof(double))
        StoreAs<double>(buffer, data_->DateTimeToInternal(mode, native));
    return !isNull;
}

bool TMemDataSet::GetFieldData(TField* field, void* buffer) {
    TRecordBuffer recBuf;
    int fieldNo = 0;
    return FieldSource(field, recBuf, fieldNo) &&
           ReadField(fieldNo, recBuf, buffer, static_cast<size_t>(field->DataSize()));
}

bool TMemDataSet::GetFieldData(TField* field, std::vector<char>& buffer) {
    TRecordBuffer recBuf;
    int fieldNo = 0;
    if (!FieldSource(field, recBuf, fieldNo)) return false;
    // The buffer takes the larger of the field's declared data size and the size of this row's
    // value, so a value longer than the declaration is still read whole. It is filled with zeros
    // beforehand.
    buffer.assign(std::max(static_cast<size_t>(field->DataSize()), data_->ExternalSize(fieldNo, recBuf)),
                  '\0');
    return ReadField(fieldNo, recBuf, buffer.data(), buffer.size());
}

// A number that belongs to a field takes the field's path with its state rules. A column without a
// field is read directly from the active row, with no date conversion.
bool TMemDataSet::GetFieldData(int fieldNo, void* buffer) {
    TField* field = FieldByNumber(fieldNo);
    if (field) return GetFieldData(field, buffer);
    TRecordBuffer recBuf;
    if (!GetActiveRecBuf(recBuf)) return false;
    bool isNull = false;
    // Without a field the caller's buffer is as large as the value in this record.
    data_->ReadFieldByNo(fieldNo, recBuf, isNull, buffer, data_->ExternalSize(fieldNo, recBuf));
    return !isNull;
}

void TMemDataSet::SetFieldData(TField* field, const void* buffer) {
    // These states have a buffer that may be written. Plain browsing is not among them, so an
    // assignment without Edit or Insert stops here before anything has changed.
    const TDataSetState state = State();
    switch (state) {
    case dsEdit:
    case dsInsert:
    case dsSetKey:
    case dsCalcFields:
    case dsFilter:
    case dsNewValue:
    case dsInternalCalc:
        break;
    default:
        DatabaseError(kNotEditing, this);
    }
    RTL_ASSERT(data_);
    TRecordBuffer recBuf;
    if (!GetActiveRecBuf(recBuf)) DatabaseError(kNotEditing, this);
    int fieldNo = field->FieldNo();
    // A number above 0 means a column of the store. It cannot be set while calculated fields are
    // computed, which would change stored data behind the user's back. Read-only fields may still
    // be set for keys and filters, as no row is changed. Validation comes before the write, so a
    // refused value leaves the row as it was.
    if (fieldNo > 0) {
        if (state == dsCalcFields) DatabaseError(kNotEditing, this);
        if (field->ReadOnly() && state != dsSetKey && state != dsFilter)
            DatabaseError(rtl::Format(kFieldReadOnly, field->DisplayName()), this);
        field->Validate(buffer);
    } else {
        fieldNo = GetFieldDescNo(field);
    }
    if (field->FieldKind() != fkInternalCalc) {
        const int mode = DateTimeMode(data_->FieldByNo(fieldNo).TypeCode);
        // A null `buffer` means the field is set to null and skips the conversion, as there is no
        // double to read. A real date or time is turned into the store's form in a local block
        // first.
        if (mode >= 0 && buffer) {
            uint8_t native[sizeof(double)];
            data_->DateTimeToExternal(mode, LoadAs<double>(buffer), native);
            data_->WriteFieldByNo(fieldNo, recBuf, native);
        } else {
            data_->WriteFieldByNo(fieldNo, recBuf, buffer);
        }
    }
    if (state != dsCalcFields && state != dsFilter && state != dsNewValue)
        DataEvent(deFieldChange, reinterpret_cast<intptr_t>(field));
}

rtl::Variant TMemDataSet::GetStateFieldValue(TDataSetState state, TField* field) {
    // A record being inserted has no earlier version. Asking for it would move the store's cursor
    // to fetch an old row that does not exist.
    if (inserting_ && state == dsOldValue) return rtl::Variant::Null();
    return TDataSet::GetStateFieldValue(state, field);
}

// ---- Editing

void TMemDataSet::InternalInitRecord(TRecordBuffer buffer) {
    data_->InitRecord(buffer);
    if (data_->HasComplexFields()) data_->CreateComplexFields(buffer, true);
}

// Marks the row as new: record number 0 and status inserted, in the places GetRecord fills for
// stored rows. oldRecord_ is emptied too, so that values of the row edited before do not show up
// as old ones.
void TMemDataSet::InitRecord(TRecordBuffer buffer) {
    TDataSet::InitRecord(buffer);
    uint8_t* info = buffer + recInfoOffset_;
    StoreAs<int32_t>(info + TRecInfo::kRecordNumber, 0);
    info[TRecInfo::kUpdateStatus] = usInserted;
    info[TRecInfo::kBookmarkFlag] = bfInserted;
    data_->InitRecord(oldRecord_);
}

// The row lives in the active buffer alone until InternalPost hands it to the store. The flag
// meanwhile makes old values read as null and tells CloseCursor what to release.
void TMemDataSet::InternalInsert() {
    inserting_ = true;
}

void TMemDataSet::InternalEdit() {
    editing_ = true;
    data_->EditRecord(ActiveBuffer());
}

void TMemDataSet::InternalPost() {
    TDataSet::InternalPost();
    RTL_ASSERT(data_);
    // A blob can be changed through GetBlob without its field knowing. Rollback data shows that
    // this has happened, so the field is marked as modified. The check comes before the row is
    // handed to the store, while the edit's rollback data can still be seen.
    for (TField* field : Fields()) {
        auto* blobField = dynamic_cast<TBlobField*>(field);
        const TFieldDesc* desc = blobField ? GetFieldDesc(field) : nullptr;
        if (!desc || !data_->IsBlobFieldType(desc->TypeCode)) continue;
        const dataaccess::TBlob* blob = data_->BlobOfField(desc->FieldNumber, ActiveBuffer());
        if (blob && blob->HasRollback()) blobField->SetModified(true);
    }
    if (State() == dsEdit) {
        data_->PostEditedRecord(ActiveBuffer());
    } else {
        // The cursor goes to the record the new one stands before (or to an end for an append).
        UpdateCursorPos();
        data_->InsertRecord(ActiveBuffer());
    }
    // Reached only when the store has accepted the row. If it throws, the flags stay set, matching
    // the edit or insert that is still pending.
    inserting_ = editing_ = false;
}

// An edited row is known to the store, which takes back the changes. An inserted one has not
// reached the store, so just its complex values need releasing.
void TMemDataSet::InternalCancel() {
    inserting_ = editing_ = false;
    if (State() == dsEdit)
        data_->CancelRecord(ActiveBuffer());
    else if (State() == dsInsert && data_->HasComplexFields())
        data_->FreeComplexFields(ActiveBuffer(), true);
}

void TMemDataSet::InternalDelete() {
    if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", this);
    data_->DeleteRecord();
    inserting_ = editing_ = false;
}

void TMemDataSet::Cancel() {
    const bool keep = (State() == dsEdit || State() == dsInsert) && data_ && data_->HasComplexFields();
    if (!keep) {
        TDataSet::Cancel();
        return;
    }
    // The buffer's complex values stay alive until the framework's cancel is over.
    std::vector<uint8_t> temporary(ActiveBuffer(), ActiveBuffer() + recBufSize_);
    data_->AddRefComplexFields(temporary.data());
    rtl::Finally([&] { TDataSet::Cancel(); }, [&] { data_->FreeComplexFields(temporary.data(), true); });
}

// The default values are set before the inherited call, so that a handler for new records can see
// and overwrite them. If either step throws, the guard undoes the begun insert; Dismiss switches
// it off after success.
void TMemDataSet::DoOnNewRecord() {
    rtl::UndoGuard cancel([this] { InternalCancel(); });
    SetDefaultExpressionValues();
    TDataSet::DoOnNewRecord();
    cancel.Dismiss();
}

void TMemDataSet::SetDefaultExpressionValues() {
    for (TField* field : Fields()) {
        const std::string& expression = field->DefaultExpression();
        if (expression.empty()) continue;
        field->SetAsString(kTypedDefaults ? expression : dataaccess::AnsiDequote(expression, '\''));
    }
}

// ---- Blobs

dataaccess::TBlob* TMemDataSet::GetBlob(const TFieldDesc& desc) {
    RTL_ASSERT(data_);
    TRecordBuffer recBuf;
    // No current row gives null, which callers must expect; a column that is not a blob raises an
    // error instead. The blob found is the one of the buffer chosen for the present state, so the
    // same call can return another blob in another state.
    if (!GetActiveRecBuf(recBuf)) return nullptr;
    if (!data_->IsBlobFieldType(desc.TypeCode)) DatabaseError("Field is not BLOB", this);
    return data_->BlobOfField(desc.FieldNumber, recBuf);
}

dataaccess::TBlob* TMemDataSet::GetBlob(const std::string& fieldName) {
    RTL_ASSERT(data_);
    return GetBlob(data_->FieldDescByName(fieldName));
}

dataaccess::TBlob* TMemDataSet::GetBlob(const TField* field) {
    if (!field || !Active()) return nullptr;
    const TFieldDesc* desc = GetFieldDesc(field);
    return desc ? GetBlob(*desc) : nullptr;
}

std::unique_ptr<rtl::TStream> TMemDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
    auto* blobField = dynamic_cast<TBlobField*>(field);
    RTL_ASSERT(blobField);
    return std::make_unique<TBlobStream>(blobField, mode);
}

// ---- TBlobStream

TBlobStream::TBlobStream(TBlobField* field, TBlobStreamMode mode)
    : field_(field), dataSet_(dynamic_cast<TMemDataSet*>(field->DataSet())), mode_(mode) {
    RTL_ASSERT(dataSet_);
    // With no current row the stream stays closed: reads, writes and the size then give 0 instead
    // of raising an error.
    if (!dataSet_->GetActiveRecBuf(buffer_)) return;
    // Writing needs an edit or insert, or the new-value state, and a field that is not read-only.
    // A field already marked as modified has passed this before and is not tested again.
    if (!field_->Modified() && mode_ != bmRead) {
        if (field_->ReadOnly()) DatabaseError(rtl::Format(kFieldReadOnly, field_->DisplayName()), dataSet_);
        const TDataSetState state = dataSet_->State();
        if (state != dsEdit && state != dsInsert && state != dsNewValue) DatabaseError(kNotEditing, dataSet_);
    }
    fieldNo_ = dataSet_->GetFieldDescNo(field_);
    opened_ = true;
    // Opening for writing empties the blob at once, since the position is 0. Truncate also marks
    // the stream as modified, so opening and closing it without a write still clears the blob and
    // reports a change.
    if (mode_ == bmWrite) Truncate();
}

TBlobStream::~TBlobStream() {
    // Only an open stream gets modified.
    if (!modified_) return;
    // The field learns of the change once, when the stream ends, and not after each write. An
    // event handler may throw, and an exception must not leave a destructor, so the notice runs
    // inside CloseReportingErrors.
    field_->SetModified(true);
    CloseReportingErrors([this] { dataSet_->DataEvent(deFieldChange, reinterpret_cast<intptr_t>(field_)); });
}

bool TBlobStream::FromRollback() const {
    // While old values are being read, the stream shows the content from before the edit, and the
    // size is taken from that version as well.
    return dataSet_->State() == dsOldValue;
}

int64_t TBlobStream::Read(void* buffer, int64_t count) {
    if (!opened_) return 0;
    // The request is cut to what is left: with a size of 10 and position 8, a read of 5 becomes 2.
    // A position at or behind the end gives 0 or less, and nothing is read.
    count = std::min(count, GetBlobSize() - position_);
    if (count <= 0) return 0;
    const uint32_t read =
        dataSet_->RecordStore()->ReadBlob(fieldNo_, buffer_, static_cast<uint32_t>(position_),
                                          static_cast<uint32_t>(count), buffer, false, FromRollback());
    position_ += read;
    return read;
}

int64_t TBlobStream::Write(const void* buffer, int64_t count) {
    if (!opened_) return 0;
    dataSet_->RecordStore()->WriteBlob(fieldNo_, buffer_, static_cast<uint32_t>(position_),
                                       static_cast<uint32_t>(count), buffer);
    position_ += count;
    modified_ = true;
    return count;
}

// The position is not held within the blob. After a seek past the end a read returns 0, and the
// new position is returned in any case.
int64_t TBlobStream::Seek(int64_t offset, rtl::TSeekOrigin origin) {
    switch (origin) {
    case rtl::soBeginning:
        position_ = offset;
        break;
    case rtl::soCurrent:
        position_ += offset;
        break;
    case rtl::soEnd:
        position_ = GetBlobSize() + offset;
        break;
    }
    return position_;
}

void TBlobStream::SetSize(int64_t size) {
    if (opened_) dataSet_->RecordStore()->SetBlobSize(fieldNo_, buffer_, static_cast<uint32_t>(size));
}

void TBlobStream::Truncate() {
    if (!opened_) return;
    dataSet_->RecordStore()->TruncateBlob(fieldNo_, buffer_, static_cast<uint32_t>(position_));
    modified_ = true;
}

int64_t TBlobStream::GetBlobSize() {
    if (!opened_) return 0;
    return dataSet_->RecordStore()->GetBlobSize(fieldNo_, buffer_, false, FromRollback());
}

// ---- Key values of the locate engine

namespace {

// The block is at least 8 bytes long with zeros behind a shorter value: an int16_t of 1 takes 2
// bytes and is followed by 6 zeros. It is therefore never empty, which matters because an empty
// block stands for a null key.
template <class T>
void PutBlock(std::vector<uint8_t>& block, const T& value) {
    block.assign(std::max(sizeof(T), sizeof(int64_t)), 0);
    std::memcpy(block.data(), &value, sizeof(T));
}

void PutText(std::vector<uint8_t>& block, const std::string& text) {
    // The closing zero makes an empty text a block of 1 byte, so searching for an empty string
    // stays different from searching for null. PutWideText keeps the same rule with a zero of 2
    // bytes.
    block.assign(text.begin(), text.end());
    block.push_back(0);
}

void PutWideText(std::vector<uint8_t>& block, const std::u16string& text) {
    block.assign((text.size() + 1) * sizeof(char16_t), 0);
    std::memcpy(block.data(), text.data(), text.size() * sizeof(char16_t));
}

void PutBytes(std::vector<uint8_t>& block, const std::string& bytes) {
    // The length in front has 16 bits, so bytes beyond 65535 are cut off. An empty value still
    // takes the 2 bytes of the length and does not look like null.
    const auto length = static_cast<uint16_t>(std::min<size_t>(bytes.size(), UINT16_MAX));
    block.assign(sizeof(uint16_t) + length, 0);
    std::memcpy(block.data(), &length, sizeof(uint16_t));
    std::memcpy(block.data() + sizeof(uint16_t), bytes.data(), length);
}

// The names of a list separated by ";", trimmed; empty entries dropped.
std::vector<std::string> SplitFieldNames(const std::string& list) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= list.size()) {
        // A missing separator counts as one at the end of the list, and `start` then moves past
        // the end and stops the loop. "ID; Name;" gives "ID" and "Name"; the empty entry behind
        // the last separator is dropped.
        const size_t end = std::min(list.find(';', start), list.size());
        const std::string name = TrimBlanks(list.substr(start, end - start));
        if (!name.empty()) names.push_back(name);
        start = end + 1;
    }
    return names;
}

// One searched column with its prepared value. The pointers belong to the store, so a key is good
// for a single search and must not outlive a change of columns or sorting.
struct TLocateKey {
    TFieldDesc* Desc;
    std::vector<uint8_t> Block; // empty for a null key
    uint16_t Type = 0;
    const dataaccess::TSortColumn* Column; // the store's sort column of a sorted key
};

// Moves the keys that follow the store's leading sort columns (of the same case sensitivity) to the
// front, in sort order, together with their values; returns how many there are.
size_t MoveSortedKeysFirst(const dataaccess::TSortColumns& columns, bool caseInsensitive,
                           std::vector<TLocateKey>& keys, std::vector<rtl::Variant>& values) {
    // With rows sorted by A, B and keys B, C, A, the first round brings A forward and gives A, B,
    // C; the second finds B in place, and the result is 2. Keys and values are rotated alike so
    // that each value stays with its column.
    size_t sorted = 0;
    for (const dataaccess::TSortColumn& column : columns) {
        if ((column.SortType == dataaccess::stCaseInsensitive) != caseInsensitive) break;
        const auto key = std::find_if(keys.begin() + static_cast<ptrdiff_t>(sorted), keys.end(),
                                      [&column](const TLocateKey& k) { return k.Desc == column.FieldDesc; });
        // The first sort column without a key ends the run. With rows sorted by A, B, C and keys A
        // and C, only A counts, because C is in order only among rows with equal B. A column
        // sorted with another case rule ends it too, as its order is not the one the search
        // compares by.
        if (key == keys.end()) break;
        const auto index = key - keys.begin();
        std::rotate(keys.begin() + static_cast<ptrdiff_t>(sorted), key, key + 1);
        std::rotate(values.begin() + static_cast<ptrdiff_t>(sorted), values.begin() + index,
                    values.begin() + index + 1);
        keys[sorted++].Column = &column;
    }
    return sorted;
}

// Where the sorted keys lie against the record in `record`: above 0 after it, below 0 before it.
// Nulls sort first.
int CompareSortedKeys(const dataaccess::TMemData& store, const std::vector<TLocateKey>& keys, size_t sorted,
                      int flags, void* record) {
    for (size_t i = 0; i < sorted; ++i) {
        const TLocateKey& key = keys[i];
        const bool fieldNull = store.IsFieldNull(key.Desc->FieldNumber, record);
        int order;
        if (fieldNull || key.Block.empty()) {
            // Here at least one side is null. Both null are equal; a null in the row alone puts
            // the key after it (1), and a null key alone puts it before the row (-1).
            order = fieldNull == key.Block.empty() ? 0 : (fieldNull ? 1 : -1);
        } else {
            // The comparison has to follow the order the rows were sorted in. Comparing a
            // binary-sorted column by other rules could send the bisection into the wrong half.
            const int keyFlags = key.Column->SortType == dataaccess::stBinary ? flags | dataaccess::cfBinary
                                                                              : flags & ~dataaccess::cfBinary;
            order = store.CompareValues(key.Block.data(), key.Type, keyFlags, record, *key.Desc);
        }
        // Descending columns turn the answer round, nulls included: a key of 5 is smaller than a
        // row's 9, yet lies after it in descending order.
        if (key.Column->DescendingOrder) order = -order;
        if (order != 0) return order;
    }
    return 0;
}

// Bisects the records start..end (record numbers) on the sorted keys and leaves the store on the
// first match in the search direction: the lowest when searching forwards, the highest backwards.
// When only some keys are sorted, a prefix mismatch next to the matches may be left current.
bool BisectSortedKeys(dataaccess::TMemData& store, const std::vector<TLocateKey>& keys, size_t sorted,
                      int flags, int start, int end, bool up, void* record,
                      const std::function<void()>& withCalcFields) {
    // The search jumps by record number again and again, so the numbers are prepared once before
    // the first jump.
    store.BuildRecordNoCache();
    const auto compareAt = [&](int recordNo) {
        store.SetRecordNo(recordNo);
        store.GetRecord(record);
        withCalcFields();
        return CompareSortedKeys(store, keys, sorted, flags, record);
    };
    if (end < start) return false;
    // Both ends are tested first. A key before the first row or behind the last one cannot be
    // present. In the loop `start` and `end` are then rows known not to match, so nothing is left
    // once they are neighbours. For rows 1, 3, 5, 7, 9 and key 7: row 3 holds 5, so start becomes
    // 3; row 4 holds 7 and matches.
    int order = compareAt(start);
    if (order > 0) {
        order = compareAt(end);
        if (order < 0) {
            order = 1;
            while (end - start > 1) {
                const int middle = (start + end) / 2;
                const int middleOrder = compareAt(middle);
                if (middleOrder == 0) {
                    order = 0;
                    break;
                }
                (middleOrder > 0 ? start : end) = middle;
            }
        }
    }
    if (order != 0) return false;
    const bool allSorted = sorted == keys.size();
    // The bisection may hit any row of a run of equal keys, so this walks to the edge of the run
    // and stops at the first row that differs or leaves the range. When all keys are sorted it
    // takes one step back onto the last match. Otherwise it stays on the differing row, and the
    // scan in LocateDescs looks at that row first and goes on from there.
    for (;;) {
        if (up ? store.GetRecordNo() >= end : store.GetRecordNo() <= start) break;
        up ? store.GetNextRecord(record) : store.GetPriorRecord(record);
        if (store.IsBof() || store.IsEof()) {
            if (allSorted) up ? store.GetPriorRecord(record) : store.GetNextRecord(record);
            break;
        }
        withCalcFields();
        if (CompareSortedKeys(store, keys, sorted, flags, record) != 0) {
            if (allSorted) up ? store.GetPriorRecord(record) : store.GetNextRecord(record);
            break;
        }
    }
    return true;
}

} // namespace

// ---- Cached updates

void TMemDataSet::InstallUpdaterHooks() {
    // Fetches the updater at the moment of the event, so a service set later, or none at all, is
    // handled. With no updater, inserts, edits and deletes pass without further action, and
    // applying a cached record is answered with urApplied, which lets the store finish with it.
    const auto updater = [this]() -> TDataSetUpdater* {
        return service_ ? service_->DataSetUpdater() : nullptr;
    };
    data_->OnInsertRecord = [updater](void*) {
        if (TDataSetUpdater* u = updater()) u->HandleAppend();
    };
    data_->OnUpdateRecord = [updater](void*) {
        if (TDataSetUpdater* u = updater()) u->HandleUpdate();
    };
    data_->OnDeleteRecord = [updater] {
        if (TDataSetUpdater* u = updater()) u->HandleDelete();
    };
    data_->OnApplyRecord = [updater](dataaccess::TUpdateRecKind kind, dataaccess::TUpdateRecAction& action,
                                     bool lastItem) {
        if (TDataSetUpdater* u = updater())
            u->HandleApplyRecord(static_cast<TUpdateKind>(kind), action, lastItem);
        else
            action = dataaccess::urApplied;
    };
}

// Setting the present value again is allowed on an open data set, because the comparison comes
// before the inactive check. A real change needs a closed one.
void TMemDataSet::SetCachedUpdates(bool value) {
    if (value == cachedUpdates_) return;
    CheckInactive();
    cachedUpdates_ = value;
    if (data_) data_->SetCachedUpdates(value);
}

void TMemDataSet::CheckCachedUpdates() const {
    if (!cachedUpdates_) DatabaseError("Not in cached update mode", this);
}

// Lends the store two buffers, for the new and the old row, while it goes through its cached
// records. As long as they are set, field reads in the browse and new-value states, and old
// values, come from them and not from the active row. They are withdrawn from the store before
// being freed, also when the operation throws.
template <class Operation>
void TMemDataSet::WithCacheBuffers(Operation operation) {
    newCacheBuffer_ = AllocRecordBuffer();
    oldCacheBuffer_ = AllocRecordBuffer();
    data_->SetCacheRecBuf(newCacheBuffer_, oldCacheBuffer_);
    const auto release = [this] {
        data_->SetCacheRecBuf(nullptr, nullptr);
        FreeRecordBuffer(newCacheBuffer_);
        FreeRecordBuffer(oldCacheBuffer_);
        newCacheBuffer_ = oldCacheBuffer_ = nullptr;
    };
    rtl::Finally([&] { operation(); }, release);
}

void TMemDataSet::ApplyUpdates() {
    CheckActive();
    // A pending edit or insert is posted first, so that it is among the cached changes to be
    // applied.
    if (State() != dsBrowse) Post();
    CheckCachedUpdates();
    UpdateCursorPos();
    RTL_ASSERT(data_);
    // The window is read again even when applying fails, because some records may have been
    // applied and changed status before the error.
    rtl::Finally([&] { WithCacheBuffers([this] { data_->ApplyUpdates(); }); }, [&] { Resync({}); });
}

void TMemDataSet::CommitUpdates() {
    CheckActive();
    CheckCachedUpdates();
    UpdateCursorPos();
    RTL_ASSERT(data_);
    WithCacheBuffers([this] { data_->CommitUpdates(); });
    Resync({});
}

void TMemDataSet::RevertRecord() {
    CheckActive();
    // Unlike ApplyUpdates, this gives up a pending edit instead of posting it, as the row is about
    // to return to its earlier state. The cursor is then set on the active row, because the store
    // reverts the row it stands on.
    if (State() == dsEdit || State() == dsInsert || State() == dsSetKey) Cancel();
    CheckCachedUpdates();
    UpdateCursorPos();
    RTL_ASSERT(data_);
    data_->RevertRecord();
    Resync({});
}

// Reads the status that GetRecord stored behind the row, or the inserted mark from InitRecord, so
// the store's cursor need not move. During a calculation it looks at the row being calculated.
// Without cached updates a row always counts as unmodified.
TUpdateStatus TMemDataSet::UpdateStatus() const {
    if (!cachedUpdates_ || IsEmpty()) return usUnmodified;
    const TRecordBuffer buffer = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
    if (!buffer) return usUnmodified;
    return static_cast<TUpdateStatus>(buffer[recInfoOffset_ + TRecInfo::kUpdateStatus]);
}

// ---- Filters

void TMemDataSet::RemoveFilter() {
    if (!data_) return;
    data_->OnFilterRecord = nullptr;
    data_->SetFilterText("");
}

void TMemDataSet::InstallFilter() {
    if (!data_) return;
    // Starts from no filter, so a handler or text removed since the last time does not linger in
    // the store. Handler and text can both be in force. A text of blanks counts as none.
    RemoveFilter();
    if (OnFilterRecord()) data_->OnFilterRecord = [this](void* record) { return RecordFilter(record); };
    if (!TrimBlanks(Filter()).empty()) data_->SetFilterText(Filter());
    data_->SetFilterCaseInsensitive(FilterOptions().Contains(foCaseInsensitive));
    data_->SetFilterNoPartialCompare(FilterOptions().Contains(foNoPartialCompare));
}

bool TMemDataSet::RecordFilter(void* record) {
    // The temporary state and filterBuffer_ together make field reads inside the handler see the
    // record under test instead of the active row. The record belongs to the store and is borrowed
    // for this one call. A handler that does not touch `accept` lets the record through.
    const TDataSetState saved = SetTempState(dsFilter);
    filterBuffer_ = static_cast<TRecordBuffer>(record);
    bool accept = true;
    try {
        OnFilterRecord()(this, accept);
    } catch (...) {
        // Shown per record; the record keeps the answer it had.
        InternalHandleException();
    }
    filterBuffer_ = nullptr;
    RestoreState(saved);
    return accept;
}

// Prepares an open data set for a new filter: the pending edit is settled and the store's cursor
// is put on the active row. The setters call this before comparing values, so even assigning the
// same value ends an edit.
void TMemDataSet::BeginFilterChange() {
    if (!Active()) return;
    CheckBrowseMode();
    UpdateCursorPos();
}

// The store first works out which rows are visible, then the window is read again, and finally the
// data set goes to the first row, since the former one may have been filtered out.
void TMemDataSet::ReevaluateFilter() {
    data_->FilterUpdated();
    Resync({});
    First();
}

void TMemDataSet::SetFiltered(bool value) {
    BeginFilterChange();
    if (value == Filtered()) return;
    // The store gets the filter before the inherited flag changes. If the filter text is refused
    // with an exception, Filtered still has its old value.
    if (value)
        InstallFilter();
    else
        RemoveFilter();
    TDataSet::SetFiltered(value);
    if (!Active()) return;
    RTL_ASSERT(data_);
    ReevaluateFilter();
}

void TMemDataSet::SetFilterText(const std::string& value) {
    BeginFilterChange();
    if (value == Filter()) return;
    // While filtering is off the store gets an empty text. The real one is kept by the inherited
    // setter and reaches the store when InstallFilter runs.
    if (data_) data_->SetFilterText(Filtered() && !TrimBlanks(value).empty() ? value : "");
    TDataSet::SetFilterText(value);
    if (Active() && Filtered()) ReevaluateFilter();
}

void TMemDataSet::SetFilterOptions(TFilterOptions value) {
    BeginFilterChange();
    if (value == FilterOptions()) return;
    if (data_) {
        data_->SetFilterCaseInsensitive(value.Contains(foCaseInsensitive));
        data_->SetFilterNoPartialCompare(value.Contains(foNoPartialCompare));
    }
    TDataSet::SetFilterOptions(value);
    if (Active() && Filtered()) ReevaluateFilter();
}

void TMemDataSet::SetOnFilterRecord(TFilterRecordEvent value) {
    BeginFilterChange();
    // Handlers cannot be compared with each other, so there is no early return for an unchanged
    // one, and an open data set always evaluates its filter again.
    TDataSet::SetOnFilterRecord(std::move(value));
    if (data_) {
        if (Filtered() && OnFilterRecord())
            data_->OnFilterRecord = [this](void* record) { return RecordFilter(record); };
        else
            data_->OnFilterRecord = nullptr;
    }
    if (Active()) ReevaluateFilter();
}

bool TMemDataSet::FindRecord(bool restart, bool goForward) {
    CheckBrowseMode();
    DoBeforeScroll();
    // The cursor is first put on the active row, where a search without restart begins. The
    // framework is then told that the cursor will move, so that it does not trust the old position
    // if nothing is found.
    UpdateCursorPos();
    CursorPosChanged();
    RTL_ASSERT(data_);
    auto* memData = dynamic_cast<dataaccess::TMemData*>(data_.get());
    // The search filters whether or not Filtered is on.
    const bool temporary = !Filtered();
    const auto resetFilter = [memData] {
        if (memData) memData->ResetFilterState();
    };
    // With filtering off, the filter is installed for this one search and removed afterwards, also
    // on an error. Filter answers the store remembers are reset on both sides: old ones would hide
    // matches now, and the new ones would hide rows later.
    if (temporary) {
        InstallFilter();
        resetFilter();
    }
    rtl::Finally(
        [&] {
            if (goForward) {
                if (restart) data_->SetToBegin();
                data_->GetNextRecord(nullptr);
            } else {
                if (restart) data_->SetToEnd();
                data_->GetPriorRecord(nullptr);
            }
        },
        [&] {
            if (temporary) {
                RemoveFilter();
                resetFilter();
            }
        });
    // The step stops on a match or runs off one end. On a miss the window is left as it was and no
    // scroll event follows, though the event before scrolling has already been sent.
    const bool found = !data_->IsBof() && !data_->IsEof();
    if (found) {
        Resync({rmExact, rmCenter});
        DoAfterScroll();
    }
    return found;
}

// ---- Locate and lookup

void TMemDataSet::PrepareKeyValue(const rtl::Variant& keyValue, std::vector<uint8_t>& block, bool convert,
                                  const TFieldDesc& desc, uint16_t& valueType) {
    using namespace dataaccess;
    // Turns a key value into the bytes that CompareValues expects and names their form in
    // `valueType`. An empty block means null, and each branch that stores a value leaves at least
    // one byte.
    block.clear();
    valueType = desc.TypeCode;
    if (keyValue.IsNull() || keyValue.IsEmpty()) return;
    const bool text = keyValue.Type() == rtl::varString || keyValue.Type() == rtl::varWideString;
    const uint16_t code = desc.TypeCode;
    // For a plain scan a text key stays text, whatever the column's type, and the store compares
    // it as such. Booleans and bytes are exceptions, since their stored form is no text. Bisection
    // sets `convert`, because rows sorted as numbers are not in text order: 10 comes before 9 as
    // text.
    if (text && !convert) {
        if (code == dtBoolean) {
            PutBlock<int16_t>(block, keyValue.AsBoolean() ? 1 : 0);
        } else if (IsBytesType(code)) {
            PutBytes(block, keyValue.AsString());
        } else if (code == dtWideString || code == dtExtWideString) {
            valueType = dtWideString;
            PutWideText(block, keyValue.AsWideString());
        } else {
            valueType = dtString;
            PutText(block, keyValue.AsString());
        }
        return;
    }
    switch (code) {
    case dtString:
    case dtExtString:
    case dtGuid:
        valueType = code == dtGuid ? dtGuid : dtString;
        PutText(block, keyValue.AsString());
        break;
    case dtInt8:
    case dtInt16:
    case dtInt32:
    case dtUInt16:
        PutBlock(block, static_cast<int32_t>(keyValue.AsInt64()));
        break;
    case dtUInt32:
    // Unsigned 32-bit keys take the 64-bit form, as values above 2147483647 would turn negative in
    // the 32-bit one used for the smaller types.
    case dtInt64:
        PutBlock(block, keyValue.AsInt64());
        break;
    case dtFloat:
    case dtCurrency:
    case dtBCD:
        PutBlock(block, keyValue.AsDouble());
        break;
    case dtDate:
    case dtTime:
    case dtDateTime: {
        // The store compares dates in their native form.
        uint8_t native[sizeof(double)] = {};
        // The block is zeroed beforehand and copied whole, so bytes that a shorter native form
        // leaves unused have a known value.
        data_->DateTimeToExternal(DateTimeMode(code), keyValue.AsDateTime(), native);
        block.assign(native, native + sizeof native);
        break;
    }
    case dtBoolean:
        PutBlock<int16_t>(block, keyValue.AsBoolean() ? 1 : 0);
        break;
    case dtBytes:
    case dtVarBytes:
    case dtExtVarBytes:
        PutBytes(block, keyValue.AsString());
        break;
    case dtWideString:
    case dtExtWideString:
    case dtWideMemo:
        valueType = dtWideString;
        PutWideText(block, keyValue.AsWideString());
        break;
    default:
        // Ends a search by a value that has no key form for the column, such as a number looked
        // for in a dtBlob column.
        DatabaseError("Cannot convert type", this);
    }
}

bool TMemDataSet::LocateRecord(const std::string& keyFields, const rtl::Variant& keyValues,
                               TLocateExOptions options, bool keepPosition) {
    RTL_ASSERT(data_);
    std::vector<TFieldDesc*> keys;
    for (const std::string& name : SplitFieldNames(keyFields))
        keys.push_back(&data_->FieldDescByName(name));
    return LocateDescs(keys, keyValues, options, keepPosition);
}

bool TMemDataSet::LocateRecord(const std::vector<TField*>& fields, const rtl::Variant& keyValues,
                               TLocateExOptions options, bool keepPosition) {
    std::vector<TFieldDesc*> keys;
    for (TField* field : fields)
        if (field) keys.push_back(GetFieldDesc(field));
    return LocateDescs(keys, keyValues, options, keepPosition);
}

bool TMemDataSet::LocateDescs(const std::vector<TFieldDesc*>& descs, const rtl::Variant& keyValues,
                              TLocateExOptions options, bool keepPosition) {
    // An empty key list is answered before anything happens, so a pending edit stays open.
    // Otherwise the edit is settled and the cursor is put on the active row, which is where
    // searches for the next or previous match begin.
    if (descs.empty()) return false;
    CheckBrowseMode();
    CursorPosChanged();
    UpdateCursorPos();
    RTL_ASSERT(data_);
    auto* memData = dynamic_cast<dataaccess::TMemData*>(data_.get());
    RTL_ASSERT(memData);
    int flags = 0;
    if (options.Contains(lxCaseInsensitive)) flags |= dataaccess::cfCaseInsensitive;
    if (options.Contains(lxPartialKey)) flags |= dataaccess::cfPartial;
    if (options.Contains(lxPartialCompare)) flags |= dataaccess::cfSubstring;

    // One value for one key (a byte array too); an array holds one per key.
    const bool array = keyValues.Type() == rtl::varArray;
    // A single key with an array of 16 bytes takes the whole array as its value, while a single
    // key with an array of one element takes that element. Two keys with an array of two get one
    // element each. Keys for which no value is left search for null.
    const bool whole = !array || (descs.size() == 1 && keyValues.AsArray().size() != 1);
    std::vector<TLocateKey> keys;
    std::vector<rtl::Variant> values;
    for (size_t i = 0; i < descs.size(); ++i) {
        keys.push_back({descs[i], {}, 0, nullptr});
        if (whole)
            values.push_back(i == 0 ? keyValues : rtl::Variant::Null());
        else
            values.push_back(i < keyValues.AsArray().size() ? keyValues.AsArray()[i] : rtl::Variant::Null());
    }
    // Bisection finds rows equal to the key in sort order. Partial, substring and nearest searches
    // accept other rows as well, so they use no sorted keys and scan instead.
    const size_t sorted =
        options.Contains(lxPartialKey) || options.Contains(lxNearest) || options.Contains(lxPartialCompare)
            ? 0
            : MoveSortedKeysFirst(memData->SortColumns(), options.Contains(lxCaseInsensitive), keys, values);
    bool calculated = false;
    for (size_t i = 0; i < keys.size(); ++i) {
        // Sorted keys are searched by bisection, which compares typed values.
        PrepareKeyValue(values[i], keys[i].Block, i < sorted, *keys[i].Desc, keys[i].Type);
        calculated = calculated || IsCalcFieldDesc(*keys[i].Desc);
    }

    TRecBookmark bookmark;
    data_->GetBookmark(bookmark);
    // The scratch row is filled by each step of the search and still holds the match at the end,
    // also when the cursor is moved back. Lookup reads its results from there.
    const TRecordBuffer temp = TempBuffer();
    const auto withCalcFields = [&] {
        if (calculated) GetCalcFields(temp);
    };
    const auto matches = [&] {
        for (const TLocateKey& key : keys) {
            const bool fieldNull = data_->IsFieldNull(key.Desc->FieldNumber, temp);
            if (key.Block.empty() != fieldNull) return false;
            if (fieldNull) continue;
            const int order = memData->CompareValues(key.Block.data(), key.Type, flags, temp, *key.Desc);
            // A negative order means the key is smaller than the field. Searching for the nearest
            // accepts that: key 5 takes a row with 7 but not one with 3. A null key matches a null
            // field and nothing else, which is settled above.
            if (order != 0 && !(order < 0 && options.Contains(lxNearest))) return false;
        }
        return true;
    };
    const bool up = options.Contains(lxUp);
    bool found = false;
    if (sorted > 0) {
        // Record numbers start at 1. A search for the next match begins one row after the current
        // one, and an upward search ends one row before it, so the current row is not found again.
        int start = 1;
        int end = data_->GetRecordCount();
        if (options.Contains(lxNext)) {
            data_->GetNextRecord(temp);
            if (data_->IsEof()) {
                if (!data_->IsBof()) data_->SetToBookmark(bookmark);
                return false;
            }
            start = data_->GetRecordNo();
        }
        if (up) {
            data_->GetPriorRecord(temp);
            end = data_->GetRecordNo();
        }
        found = BisectSortedKeys(*memData, keys, sorted, flags, start, end, up, temp, withCalcFields);
    }
    // Scans when no key is sorted, or when some are and the bisection found their values. If all
    // keys are sorted, the bisection's answer is final; if the sorted ones were not found, no row
    // can match.
    if (sorted < keys.size() && (sorted == 0 || found)) {
        // Only a fresh downward search starts at the beginning. Searches for the next or previous
        // match go on from the active row, which the first step leaves behind.
        if (sorted == 0 && !options.Contains(lxNext) && !up) data_->SetToBegin();
        found = false;
        for (bool first = true;; first = false) {
            // After a bisection the scan starts on the record it left current.
            if (!(sorted > 0 && first)) up ? data_->GetPriorRecord(temp) : data_->GetNextRecord(temp);
            if (data_->IsBof() || data_->IsEof()) break;
            withCalcFields();
            if ((found = matches())) break;
        }
    }
    // On success the cursor stays on the match for the caller's resync, unless the position is to
    // be kept. Both ends at once mean an empty store, which has no row to return to.
    if ((keepPosition || !found) && !(data_->IsBof() && data_->IsEof())) data_->SetToBookmark(bookmark);
    return found;
}

bool TMemDataSet::Locate(const std::string& keyFields, const rtl::Variant& keyValues,
                         TLocateOptions options) {
    // The event before scrolling is sent even if nothing is found; the one after it follows only a
    // real move. The exact resync then puts the found row in the middle of the window.
    DoBeforeScroll();
    TLocateExOptions exOptions;
    if (options.Contains(loCaseInsensitive)) exOptions.Include(lxCaseInsensitive);
    if (options.Contains(loPartialKey)) exOptions.Include(lxPartialKey);
    const bool found = LocateRecord(keyFields, keyValues, exOptions, false);
    if (found) {
        Resync({rmExact, rmCenter});
        DoAfterScroll();
    }
    return found;
}

bool TMemDataSet::LocateByFields(const std::vector<TField*>& fields, const rtl::Variant& keyValues,
                                 TLocateOptions options) {
    DoBeforeScroll();
    TLocateExOptions exOptions;
    if (options.Contains(loCaseInsensitive)) exOptions.Include(lxCaseInsensitive);
    if (options.Contains(loPartialKey)) exOptions.Include(lxPartialKey);
    const bool found = LocateRecord(fields, keyValues, exOptions, false);
    if (found) {
        Resync({rmExact, rmCenter});
        DoAfterScroll();
    }
    return found;
}

bool TMemDataSet::LocateExtended(const std::vector<TField*>& fields, const rtl::Variant& keyValues,
                                 TLocateExOptions options) {
    DoBeforeScroll();
    const bool found = LocateRecord(fields, keyValues, options, false);
    if (found) {
        // Unlike Locate, this asks for neither an exact nor a centred resync, so the found row may
        // take another place in the window.
        Resync({});
        DoAfterScroll();
    }
    return found;
}

rtl::Variant TMemDataSet::Lookup(const std::string& keyFields, const rtl::Variant& keyValues,
                                 const std::string& resultFields) {
    // The last argument keeps the position, so the visible rows do not move and no scroll event is
    // sent. A miss gives a null value.
    if (!LocateRecord(keyFields, keyValues, {}, true)) return rtl::Variant::Null();
    // The found record is still in TempBuffer: its calculated fields are computed there and read
    // from there.
    GetCalcFields(TempBuffer());
    // In the filter state, with filterBuffer_ on the scratch row, the fields deliver the found
    // record instead of the active one. Both are put back even if a result field does not exist.
    const TDataSetState saved = SetTempState(dsFilter);
    filterBuffer_ = TempBuffer();
    rtl::VariantArray values;
    rtl::Finally(
        [&] {
            for (const std::string& name : SplitFieldNames(resultFields))
                values.push_back(FieldByName(name)->Value());
        },
        [&] {
            filterBuffer_ = nullptr;
            RestoreState(saved);
        });
    // One result field gives its plain value, several give an array in the order of the names.
    if (values.size() == 1) return values.front();
    return rtl::Variant(values);
}

// ---- XML rowset description

namespace {

void WriteAttribute(dataaccess::TXmlTextWriter& writer, const char* name, const std::string& value) {
    writer.WriteAttributeString(rtl::Utf8ToUtf16(name), rtl::Utf8ToUtf16(value));
}

// Two capital digits per byte, the high half first: the bytes 10 and 255 give "0AFF".
std::string Hex(const uint8_t* bytes, size_t count) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// "%2d" parts joined by `separator`, blanks turned into zeros.
std::string ZeroPadded(const char* format, int a, const char* separator, int b, int c) {
    // The format pads with blanks, which then become zeros: 9, 5 and 7 with ":" give " 9: 5: 7"
    // and then "09:05:07". This holds only while the separator itself has no blank.
    std::string text = rtl::Format(format, a, separator, b, separator, c);
    std::replace(text.begin(), text.end(), ' ', '0');
    return text;
}

} // namespace

// Adds attributes to the element the writer has open, so it must be called before that element
// gets content. The column's type code decides, not the class of the field. A type without a case
// raises an error, by which time the element is already begun.
void TMemDataSet::WriteFieldXMLDataType(TField* field, const TFieldDesc& desc,
                                        dataaccess::TXmlTextWriter& writer) {
    using namespace dataaccess;
    const std::string size = std::to_string(desc.ByteSize);
    const std::string length = std::to_string(desc.ValueLength);
    const std::string scale = std::to_string(desc.DecimalPlaces);
    const bool longBlob = field->IsBlob() && !desc.FixedChar;
    const uint16_t code = desc.TypeCode;
    const auto type = [&writer](const char* name) { WriteAttribute(writer, "dt:type", name); };
    const auto maxLength = [&writer](const std::string& value) {
        WriteAttribute(writer, "dt:maxLength", value);
    };
    const auto precision = [&writer](const std::string& value) {
        WriteAttribute(writer, "rs:precision", value);
    };
    switch (code) {
    case 0:
    case 19:
        type("string");
        break;
    case dtInt8:
        type("i1"), maxLength(size), precision(length);
        break;
    case dtInt16:
        type("i2"), maxLength(size), precision("5");
        break;
    case dtInt32:
        type("int"), maxLength(size), precision("10");
        break;
    case dtFloat:
        // Single precision carries about 7 decimal digits, so a column of up to 7 is described as
        // a 4-byte "r4" and a longer one as "float" with its own size.
        if (desc.ValueLength > 7)
            type("float"), maxLength(size);
        else
            type("r4"), maxLength("4");
        precision(length);
        break;
    case dtDate:
    case dtTime:
        type(code == dtDate ? "date" : "time"), maxLength(size);
        WriteAttribute(writer, "rs:scale", scale);
        precision(length);
        break;
    case dtDateTime:
        type("datetime");
        WriteAttribute(writer, "rs:dbtype", "variantdate");
        maxLength(size);
        WriteAttribute(writer, "rs:scale", scale);
        precision(length);
        break;
    case dtUInt16:
        type("ui2"), maxLength(size), precision(length);
        break;
    case dtBoolean:
        type("boolean"), maxLength(size);
        break;
    case dtInt64:
        type("i8"), maxLength(size), precision("19");
        break;
    case dtCurrency:
    case dtBCD:
        type("number");
        WriteAttribute(writer, "rs:dbtype", "currency");
        maxLength(size), precision(length);
        break;
    case dtBlob:
    case dtBytes:
    case dtVarBytes:
    case dtExtVarBytes:
        // A blob has no declared length, so the largest signed 32-bit number stands as its limit;
        // byte columns give their real one. Memos below are treated the same way.
        type("bin.hex"), maxLength(code == dtBlob ? "2147483647" : length);
        if (longBlob) WriteAttribute(writer, "rs:long", "true");
        break;
    case dtUInt32:
        type("ui4"), maxLength(size), precision(length);
        break;
    case dtFMTBCD:
        type("number");
        WriteAttribute(writer, "rs:dbtype", "numeric");
        maxLength(size);
        WriteAttribute(writer, "rs:scale", scale);
        precision(length);
        break;
    case dtGuid:
        type("uuid"), maxLength("16");
        break;
    case dtString:
    case dtMemo:
    case dtExtString:
    case dtWideString:
    case dtExtWideString:
    case dtWideMemo:
        type("string"), maxLength(code == dtMemo || code == dtWideMemo ? "2147483647" : length);
        if (code != dtWideString && code != dtExtWideString && code != dtWideMemo)
            WriteAttribute(writer, "rs:dbtype", "str");
        if (longBlob) WriteAttribute(writer, "rs:long", "true");
        break;
    default:
        DatabaseError("Data type is not supported", this);
    }
    if (desc.FixedChar && code != 0 && code != 19) WriteAttribute(writer, "rs:fixedlength", "true");
    // Goes with the "rs:nullable" attribute of WriteFieldXMLAttributeType: a writable field gets
    // one of the two, depending on Required, and a read-only field gets neither.
    if (field->Required() && !field->ReadOnly()) WriteAttribute(writer, "rs:maybenull", "false");
}

void TMemDataSet::WriteFieldXMLAttributeType(TField* field, const TFieldDesc& desc,
                                             dataaccess::TXmlTextWriter& writer, const std::string& name) {
    // With a name given, the column appears under it in the XML, and "rs:name" keeps the real
    // field name. Without one the field name serves directly.
    if (!name.empty()) {
        WriteAttribute(writer, "name", name);
        WriteAttribute(writer, "rs:name", desc.FieldName);
    } else {
        WriteAttribute(writer, "name", desc.FieldName);
    }
    WriteAttribute(writer, "rs:number", std::to_string(desc.FieldNumber));
    if (!field->Required() && !field->ReadOnly()) WriteAttribute(writer, "rs:nullable", "true");
    if (!field->ReadOnly()) WriteAttribute(writer, "rs:writeunknown", "true");
    if (!desc.ServerName.empty()) WriteAttribute(writer, "rs:basecolumn", desc.ServerName);
    if (desc.KeyColumn) WriteAttribute(writer, "rs:keycolumn", "true");
    if (field->AutoGenerateValue() == arAutoInc) WriteAttribute(writer, "rs:autoincrement", "true");
}

std::u16string TMemDataSet::GetFieldXMLValue(TField* field, const TFieldDesc& desc) {
    using namespace dataaccess;
    switch (desc.TypeCode) {
    case dtFloat:
    case dtCurrency:
    case dtBCD:
        // The variant's text never follows a locale.
        return rtl::Utf8ToUtf16(rtl::Variant(field->AsFloat()).AsString());
    case dtDate:
    case dtTime:
    case dtDateTime: {
        // Date and time parts are written without milliseconds. A time column returns the time
        // alone; a date column takes the same path as a date-time, so it also gets "T" and a time
        // part.
        const rtl::DateTimeParts parts = rtl::DecodeDateTime(field->AsDateTime());
        const std::string time = ZeroPadded("%2d%s%2d%s%2d", parts.hour, ":", parts.minute, parts.second);
        if (desc.TypeCode == dtTime) return rtl::Utf8ToUtf16(time);
        return rtl::Utf8ToUtf16(ZeroPadded("%4d%s%2d%s%2d", parts.year, "-", parts.month, parts.day) + "T" +
                                time);
    }
    case dtBoolean:
        return field->AsBoolean() ? u"True" : u"False";
    case dtBlob: {
        TBlob* blob = GetBlob(field);
        std::string text;
        if (!blob) return {};
        std::vector<uint8_t> piece(4096);
        // Reads the blob in pieces of 4096 bytes, each byte giving two digits. The loop also ends
        // when a read brings nothing, since the position would then never reach the size. A
        // missing blob gives an empty text.
        for (uint32_t position = 0, size = blob->GetSize(); position < size;) {
            const uint32_t count = blob->Read(position, static_cast<uint32_t>(piece.size()), piece.data());
            if (count == 0) break;
            text += Hex(piece.data(), count);
            position += count;
        }
        return rtl::Utf8ToUtf16(text);
    }
    case dtBytes:
    case dtVarBytes:
    case dtExtVarBytes: {
        const std::string bytes = field->AsString();
        return rtl::Utf8ToUtf16(Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }
    default:
        // Wide text is taken from the field as UTF-16, so it does not pass through the narrow
        // string form, where characters could be lost.
        if (auto* wide = dynamic_cast<TWideStringField*>(field)) {
            std::u16string value;
            wide->GetValue(value);
            return value;
        }
        return rtl::Utf8ToUtf16(field->AsString());
    }
}

} // namespace components
