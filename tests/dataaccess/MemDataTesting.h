/*
 * Gives tests an in-memory record store described by a list of field definitions, with helpers to
 * fill it and read it back. Opening a store runs its OnOpen function, which can add rows; each row
 * is built in a scoped buffer and then appended. The reading helpers walk the visible rows through
 * the store's own cursor, so they move the current row. Field numbers start at 1 and follow the
 * order of the definitions.
 */
#pragma once

#include "dataaccess/store/uMemData.h"
#include "dataaccess/store/uSQLTimeStamp.h"
#include "platform/rtl/Bcd.h"
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace dataaccess::testing {

// Bytes a field of `type` takes for `length` characters or bytes.
inline uint32_t FieldSize(uint16_t type, uint32_t length) {
    switch (type) {
    case dtString:
    case dtGuid:
        // One character more than the length is reserved: length 10 takes 11 bytes here and 22 as
        // a wide string.
        return length + 1;
    case dtWideString:
        return (length + 1) * 2;
    case dtInt8:
        return length ? length : 1; // 1 or 2 bytes
    case dtInt16:
    case dtUInt16:
    case dtBoolean:
        return 2;
    case dtInt32:
    case dtUInt32:
        return 4;
    case dtBytes:
        return length;
    case dtVarBytes:
        return length + kVarBytesLengthSize;
    case dtFMTBCD:
        return rtl::kBcdSize;
    case dtSQLTimeStamp:
        return kSQLTimeStampSize;
    case dtBlob:
    case dtMemo:
    case dtWideMemo:
    case dtVariant:
    case dtExtString:
    case dtExtVarBytes:
    case dtExtWideString:
        // The record holds only a reference to these values, so the length does not matter.
        return kReferenceSize;
    default:
        // Types not listed get 8 bytes, so one of another width needs its own case.
        return 8;
    }
}

// Initialized by position, as in Calculated, so reordering the members would silently change
// existing definitions.
struct FieldDef {
    std::string name;
    uint16_t type;
    uint32_t length = 0;
    uint16_t scale = 0;
    bool fixed = false;
    uint8_t role = frData;
};

inline FieldDef Calculated(std::string name, uint16_t type, uint32_t length = 0) {
    return {std::move(name), type, length, 0, false, frCalculated};
}

// A record store whose fields come from defs and whose rows, when it opens, from a fill function.
class TestStore : public TMemData {
public:
    // InitFields reaches the override below because the object is already a TestStore in this
    // body, and defs_ is filled before it. An override in a further derived class would not be
    // called from here.
    explicit TestStore(std::vector<FieldDef> defs) : defs_(std::move(defs)) { InitFields(); }

    std::function<void(TestStore&)> OnOpen;

protected:
    void InternalInitFields() override {
        for (const FieldDef& def : defs_) {
            auto field = GetFieldDescClass()();
            field->FieldName = def.name;
            field->ServerName = def.name;
            field->TypeCode = def.type;
            field->ValueLength = def.length;
            field->ByteSize = FieldSize(def.type, def.length);
            field->DecimalPlaces = def.scale;
            field->FixedChar = def.fixed;
            field->FieldRole = def.role;
            // Taken before the field is added, so the first one gets 0 + 1 = 1.
            field->FieldNumber = static_cast<uint16_t>(Fields().Count() + 1);
            Fields().Add(std::move(field));
        }
    }
    void InternalOpen() override {
        // An empty std::function throws when called, so a store without a fill function simply
        // opens with no rows.
        if (OnOpen) OnOpen(*this);
    }

private:
    std::vector<FieldDef> defs_;
};

// A record buffer of a store, freed at the end of the scope.
class Buffer {
public:
    explicit Buffer(TData& data) : data_(data), record_(data.NewRecordBuffer()) { data.InitRecord(record_); }
    // The store that made the buffer also frees it, so a Buffer must not outlive its store.
    ~Buffer() { data_.DisposeRecordBuffer(record_); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    void* get() const { return record_; }
    operator void*() const { return record_; }

private:
    TData& data_;
    void* record_;
};

// Appends a row; a Null value leaves the field null.
inline void AddRow(TMemData& store, const std::vector<rtl::Variant>& values) {
    Buffer buffer(store);
    // Must come before the values are written, since complex fields need their objects in the
    // buffer first.
    store.CreateComplexFields(buffer, true);
    for (size_t i = 0; i < values.size(); ++i)
        store.WriteFieldAsVariant(static_cast<int>(i + 1), buffer, values[i]);
    try {
        // Once appended, the complex fields belong to the stored row, so only the failure path
        // frees them before passing the exception on.
        store.AppendRecord(buffer);
    } catch (...) {
        store.FreeComplexFields(buffer, true); // the row never became the store's
        throw;
    }
}

inline rtl::Variant CurrentValue(TMemData& store, const std::string& field) {
    Buffer buffer(store);
    store.GetRecord(buffer);
    return store.ReadFieldAsVariant(store.FieldDescByName(field).FieldNumber, buffer);
}

// The field's values of the visible rows, first to last.
inline std::vector<rtl::Variant> Column(TMemData& store, const std::string& field) {
    std::vector<rtl::Variant> values;
    Buffer buffer(store);
    const int fieldNo = store.FieldDescByName(field).FieldNumber;
    store.SetToBegin();
    // SetToBegin stands before the first row, so the first fetch yields it. The end is tested
    // after each fetch and before the buffer is read.
    for (store.GetNextRecord(buffer); !store.IsEof(); store.GetNextRecord(buffer))
        values.push_back(store.ReadFieldAsVariant(fieldNo, buffer));
    return values;
}

inline std::vector<int64_t> Ids(TMemData& store, const std::string& field = "ID") {
    std::vector<int64_t> ids;
    // Null becomes -1, so a stored -1 cannot be told apart from it.
    for (const rtl::Variant& value : Column(store, field))
        ids.push_back(value.IsNull() ? -1 : value.AsInt64());
    return ids;
}

// Visible rows carry the numbers 1..count in list order; hidden ones carry order 0.
inline void ExpectConsistentNumbers(TMemData& store) {
    int expected = 0;
    for (PItemHeader item = store.FirstItem(); item; item = item->Next) {
        if (store.IsOmitted(item)) {
            EXPECT_EQ(item->Order, 0);
        } else {
            // Order is stored relative to the offset: with an offset of 2, the first visible row
            // must hold -1.
            EXPECT_EQ(item->Order + store.RecordNoOffset(), ++expected);
        }
    }
    EXPECT_EQ(store.GetRecordCount(), expected);
}

// Makes the row whose ID field equals `id` current.
inline void GoToId(TMemData& store, int64_t id) {
    Buffer buffer(store);
    const int fieldNo = store.FieldDescByName("ID").FieldNumber;
    store.SetToBegin();
    // Returning early leaves the store on the matching row. If none matches, FAIL records the
    // failure and leaves only this helper, so the calling test goes on.
    for (store.GetNextRecord(buffer); !store.IsEof(); store.GetNextRecord(buffer))
        if (store.ReadFieldAsVariant(fieldNo, buffer).AsInt64() == id) return;
    FAIL() << "no row " << id;
}

} // namespace dataaccess::testing
