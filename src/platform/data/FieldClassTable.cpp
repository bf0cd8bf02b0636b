/*
 * Maps each field type to the function that stands for its field class, in a table indexed by the
 * type's numeric value. Standard builds a fresh table with the built-in choices. One shared copy,
 * made on first use, serves DefaultFieldClass and SetDefaultFieldClass, which both take the same
 * lock.
 */
#include "platform/data/FieldClassTable.h"

#include "platform/data/FieldClasses.h"

#include <mutex>

namespace data {

size_t TFieldClassTable::Index(TFieldType type) {
    const auto index = static_cast<size_t>(type);
    // The last accepted value is ftFixedWideChar itself. A negative value would wrap to a huge
    // size_t and fail the same test.
    if (index > ftFixedWideChar) rtl::AssertionFailed("Unknown field type", __FILE__, __LINE__);
    return index;
}

TFieldClass TFieldClassTable::Get(TFieldType type) const {
    return classes_[Index(type)];
}

void TFieldClassTable::Set(TFieldType type, TFieldClass fieldClass) {
    classes_[Index(type)] = fieldClass;
}

TFieldClassTable TFieldClassTable::Standard() {
    // Types not set below, such as ftFixedWideChar, keep whatever entry a newly constructed table
    // has.
    TFieldClassTable table;
    table.Set(ftString, &FieldClassOf<TStringField>);
    table.Set(ftFixedChar, &FieldClassOf<TStringField>);
    table.Set(ftGuid, &FieldClassOf<TGuidField>);
    table.Set(ftWideString, &FieldClassOf<TWideStringField>);
    table.Set(ftSmallint, &FieldClassOf<TSmallintField>);
    table.Set(ftInteger, &FieldClassOf<TIntegerField>);
    table.Set(ftWord, &FieldClassOf<TWordField>);
    table.Set(ftAutoInc, &FieldClassOf<TAutoIncField>);
    table.Set(ftLargeint, &FieldClassOf<TLargeintField>);
    table.Set(ftFloat, &FieldClassOf<TFloatField>);
    table.Set(ftCurrency, &FieldClassOf<TCurrencyField>);
    table.Set(ftBCD, &FieldClassOf<TBCDField>);
    table.Set(ftFMTBcd, &FieldClassOf<TFMTBCDField>);
    table.Set(ftBoolean, &FieldClassOf<TBooleanField>);
    table.Set(ftDate, &FieldClassOf<TDateField>);
    table.Set(ftTime, &FieldClassOf<TTimeField>);
    table.Set(ftDateTime, &FieldClassOf<TDateTimeField>);
    table.Set(ftBytes, &FieldClassOf<TBytesField>);
    table.Set(ftVarBytes, &FieldClassOf<TVarBytesField>);
    for (TFieldType blob : {ftBlob, ftGraphic, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftOraBlob})
        table.Set(blob, &FieldClassOf<TBlobField>);
    for (TFieldType memo : {ftMemo, ftFmtMemo, ftOraClob})
        table.Set(memo, &FieldClassOf<TMemoField>);
    table.Set(ftVariant, &FieldClassOf<TVariantField>);
    return table;
}

namespace {

std::mutex& DefaultTableLock() {
    static std::mutex lock;
    return lock;
}

TFieldClassTable& DefaultTable() {
    // A function static is built once, on first call, even with several threads. The reference
    // must be used only while DefaultTableLock is held.
    static TFieldClassTable table = TFieldClassTable::Standard();
    return table;
}

} // namespace

TFieldClass DefaultFieldClass(TFieldType type) {
    // Reads lock too, because SetDefaultFieldClass may be overwriting the entry; the result is
    // returned by value.
    std::lock_guard guard(DefaultTableLock());
    return DefaultTable().Get(type);
}

void SetDefaultFieldClass(TFieldType type, TFieldClass fieldClass) {
    std::lock_guard guard(DefaultTableLock());
    // Affects later DefaultFieldClass calls only; tables from Standard do not see the change.
    DefaultTable().Set(type, fieldClass);
}

} // namespace data
