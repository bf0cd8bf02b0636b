/*
 * Serves a small table from memory through the data set interface. Opening encodes source_ into
 * rows_, where each row has an id, a block of fixed-size field bytes and its blobs by field
 * number. A record buffer begins with the same block, followed by calculated fields, record
 * number, bookmark flag and row id. That id is the bookmark, so a row is still found after others
 * are inserted or deleted before it. Edits made through fields stay in the active buffer and
 * pendingBlobs_ until InternalPost copies them to rows_; closing drops rows_, and the next opening
 * encodes source_ afresh.
 */
#include "ToyDataSet.h"

#include "platform/data/FieldClasses.h"
#include "platform/rtl/Format.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace datatest {

using namespace data;

namespace {

constexpr size_t kInfoSize = sizeof(int32_t) + 1; // record number, bookmark flag
constexpr size_t kBookmarkSize = sizeof(int64_t);

// Copies bytes instead of assigning through a cast pointer, because a value follows a one-byte
// flag and may be unaligned.
template <class T>
void Put(uint8_t* out, T value) {
    std::memcpy(out, &value, sizeof value);
}

// The raw layout of each field class (see FieldClasses.h).
void Encode(const TField& field, const rtl::Variant& value, uint8_t* out) {
    // Text longer than the field is cut. No terminator is written here: the bytes after shorter
    // text are zero because both callers pass cleared memory.
    const size_t size = field.Size();
    switch (field.DataType()) {
    case ftString:
    case ftFixedChar: {
        const std::string text = value.AsString();
        std::memcpy(out, text.data(), std::min(text.size(), size));
        break;
    }
    case ftWideString: {
        const std::u16string text = value.AsWideString();
        // The size counts UTF-16 units, hence the doubling to bytes.
        std::memcpy(out, text.data(), std::min(text.size(), size) * 2);
        break;
    }
    case ftSmallint:
        Put(out, static_cast<int16_t>(value.AsInt64()));
        break;
    case ftWord:
        Put(out, static_cast<uint16_t>(value.AsInt64()));
        break;
    case ftInteger:
    case ftAutoInc:
        Put(out, static_cast<int32_t>(value.AsInt64()));
        break;
    case ftLargeint:
        Put(out, value.AsInt64());
        break;
    case ftBoolean:
        Put(out, static_cast<int16_t>(value.AsBoolean() ? 1 : 0));
        break;
    case ftFloat:
    case ftCurrency:
        Put(out, value.AsDouble());
        break;
    case ftBCD:
        // Stored as an integer scaled by 10000, so 2.25 becomes 22500.
        Put(out, rtl::Variant(value.AsDouble() * 10000).AsInt64());
        break;
    case ftFMTBcd:
        Put(out, rtl::BcdFromText(value.AsString()));
        break;
    case ftDate:
    case ftTime:
    case ftDateTime:
        Put(out, value.AsDateTime());
        break;
    case ftBytes: {
        const std::string bytes = value.AsString();
        std::memcpy(out, bytes.data(), std::min(bytes.size(), size));
        break;
    }
    case ftVarBytes: {
        const std::string bytes = value.AsString();
        // The prefix holds the length after cutting, so a reader never runs past the bytes that
        // were copied.
        const auto length = static_cast<uint16_t>(std::min(bytes.size(), size));
        Put(out, length);
        std::memcpy(out + sizeof length, bytes.data(), length);
        break;
    }
    default:
        throw std::logic_error("the toy data set does not store this type");
    }
}

bool IsEditing(TDataSetState state) {
    return state == dsEdit || state == dsInsert;
}

} // namespace

// A blob written in edit mode: the value reaches the record being edited when the stream goes away.
class ToyBlobStream : public rtl::TMemoryStream {
public:
    // Only references are kept, so the data set and the field must outlive the stream.
    ToyBlobStream(ToyDataSet& dataSet, TBlobField& field) : dataSet_(dataSet), field_(field) {}
    ~ToyBlobStream() override {
        // The value is stored before the event goes out, so a listener reading the field sees the
        // new contents. A stream closed without a write leaves an empty value, which is not null.
        dataSet_.pendingBlobs_[field_.FieldNo()] = Bytes();
        field_.SetModified(true);
        dataSet_.DataEvent(deFieldChange, reinterpret_cast<intptr_t>(&field_));
    }

private:
    ToyDataSet& dataSet_;
    TBlobField& field_;
};

ToyDataSet::ToyDataSet(TComponent* owner, std::vector<ToyColumn> columns,
                       std::vector<std::vector<rtl::Variant>> rows)
    : RowsDataSet(owner), columns_(std::move(columns)), source_(std::move(rows)) {}

// Close has to run here: once the base destructor starts, virtual calls no longer reach this
// class's InternalClose.
ToyDataSet::~ToyDataSet() {
    Destroying();
    Close();
}

// ---- open and close ----

void ToyDataSet::InternalInitFieldDefs() {
    FieldDefs().BeginUpdate();
    FieldDefs().Clear();
    for (const ToyColumn& column : columns_)
        FieldDefs().Add(column.name, column.type, column.size, column.required);
    // The first column stands for a MySQL INT (type code 3).
    if (!columns_.empty()) FieldDefs()[0]->SetMySQLType(3, false);
    FieldDefs().EndUpdate();
    FieldDefs().SetUpdated(true);
}

// The order matters: definitions give the fields, binding precedes the use of their numbers as
// keys, and the offsets must be known before a row can be encoded.
void ToyDataSet::InternalOpen() {
    InternalInitFieldDefs();
    if (DefaultFields()) CreateFields();
    BindFields(true);
    offsets_.clear();
    size_t position = 0;
    // Each stored field takes one flag byte, 1 for a value and 0 for null, then its data. With the
    // six-row columns, id fills bytes 0 to 4 and name starts at 5. A blob takes the flag byte
    // alone, since its contents live in Row::blobs.
    for (const TField* field : Fields()) {
        if (field->FieldKind() != fkData) continue;
        offsets_[field->FieldNo()] = position;
        position += 1 + (field->IsBlob() ? 0 : field->DataSize());
    }
    dataSize_ = position;
    // Calculated fields come after the stored ones, so the first dataSize_ bytes of a buffer can
    // be copied to or from a row as they are.
    infoOffset_ = dataSize_ + CalcFieldsSize();
    bufferSize_ = infoOffset_ + kInfoSize + kBookmarkSize;
    SetBookmarkSize(kBookmarkSize);
    rows_.clear();
    // nextId_ is not reset here, so rows get new ids at each opening and a bookmark from an
    // earlier one does not match a different row by chance.
    for (const auto& values : source_) {
        Row row{nextId_++, std::vector<uint8_t>(dataSize_, 0), {}};
        EncodeRow(values, row);
        rows_.push_back(std::move(row));
    }
    SetCursor(-1);
    oldBuffer_ = AllocRecordBuffer();
    open_ = true;
}

void ToyDataSet::InternalClose() {
    open_ = false;
    if (oldBuffer_) FreeRecordBuffer(oldBuffer_);
    BindFields(false);
    // Same condition as for CreateFields in InternalOpen: fields that were not created by opening
    // are unbound but kept.
    if (DefaultFields()) DestroyFields();
    rows_.clear();
    pendingBlobs_.clear();
}

void ToyDataSet::EncodeRow(const std::vector<rtl::Variant>& values, Row& row) const {
    for (TField* field : Fields()) {
        if (field->FieldKind() != fkData) continue;
        // Field numbers start at 1 and values at 0. A source row with too few values throws here.
        const rtl::Variant& value = values.at(field->FieldNo() - 1);
        if (field->IsBlob()) {
            // Null and empty stay distinct: in the six rows, the note of row 2 becomes nullopt and
            // that of row 4 an empty string.
            row.blobs[field->FieldNo()] =
                value.IsNull() ? std::nullopt : std::optional<std::string>(value.AsString());
            continue;
        }
        uint8_t* at = row.data.data() + FieldOffset(field);
        *at = value.IsNull() ? 0 : 1;
        if (!value.IsNull()) Encode(*field, value, at + 1);
    }
}

// Changes the stored row directly, with a row index from 0. Buffers filled earlier keep the old
// value until they are filled again.
void ToyDataSet::ChangeStoredValue(int row, int fieldNo, const rtl::Variant& value) {
    TField* field = FieldByNumber(fieldNo);
    uint8_t* at = rows_.at(row).data.data() + FieldOffset(field);
    // Clearing first keeps the tail of a longer old text from showing behind a shorter new one.
    std::memset(at, 0, 1 + field->DataSize());
    *at = value.IsNull() ? 0 : 1;
    if (!value.IsNull()) Encode(*field, value, at + 1);
}

// ---- buffers and the cursor ----

void ToyDataSet::FillBuffer(TRecordBuffer buffer, int index) const {
    // Leaves the calculated area untouched; FillRecord has it computed afterwards, once the stored
    // values it may depend on are in place.
    const Row& row = rows_[index];
    std::memcpy(buffer, row.data.data(), dataSize_);
    const int32_t recNo = index + 1;
    std::memcpy(buffer + infoOffset_, &recNo, sizeof recNo);
    buffer[infoOffset_ + sizeof recNo] = bfCurrent;
    std::memcpy(buffer + infoOffset_ + kInfoSize, &row.id, kBookmarkSize);
}

void ToyDataSet::FillRecord(TRecordBuffer buffer, int row) {
    FillBuffer(buffer, row);
    GetCalcFields(buffer);
}

// Gives -1 for an id that is gone, such as that of a deleted row; callers have to test for it
// before indexing.
int ToyDataSet::FindRow(int64_t id) const {
    const auto it = std::find_if(rows_.begin(), rows_.end(), [id](const Row& row) { return row.id == id; });
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

int64_t ToyDataSet::BufferRowId(TRecordBuffer buffer) const {
    int64_t id = 0;
    std::memcpy(&id, buffer + infoOffset_ + kInfoSize, kBookmarkSize);
    return id;
}

void ToyDataSet::InternalGotoBookmark(const void* bookmark) {
    int64_t id = 0;
    std::memcpy(&id, bookmark, kBookmarkSize);
    const int index = FindRow(id);
    if (index < 0) DatabaseError("Record not found", this);
    SetCursor(index);
}

void ToyDataSet::InternalSetToRecord(TRecordBuffer buffer) {
    InternalGotoBookmark(buffer + infoOffset_ + kInfoSize);
}

void ToyDataSet::GetBookmarkData(TRecordBuffer buffer, void* data) const {
    std::memcpy(data, buffer + infoOffset_ + kInfoSize, kBookmarkSize);
}

void ToyDataSet::SetBookmarkData(TRecordBuffer buffer, const void* data) {
    std::memcpy(buffer + infoOffset_ + kInfoSize, data, kBookmarkSize);
}

TBookmarkFlag ToyDataSet::GetBookmarkFlag(TRecordBuffer buffer) const {
    return static_cast<TBookmarkFlag>(buffer[infoOffset_ + sizeof(int32_t)]);
}

void ToyDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
    buffer[infoOffset_ + sizeof(int32_t)] = flag;
}

bool ToyDataSet::BookmarkValid(const TBookmark& bookmark) const {
    int64_t id = 0;
    // The size is checked before the copy, so an empty bookmark is rejected without reading past
    // its end.
    if (bookmark.size() != kBookmarkSize) return false;
    std::memcpy(&id, bookmark.data(), kBookmarkSize);
    return FindRow(id) >= 0;
}

int ToyDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
    // Order follows the current place in rows_, not the id: a row inserted in the middle has the
    // highest id but still compares by position. Bookmarks without a row get -1, so they sort
    // first and equal each other.
    const auto position = [this](const TBookmark& bookmark) {
        int64_t id = 0;
        if (bookmark.size() != kBookmarkSize) return -1;
        std::memcpy(&id, bookmark.data(), kBookmarkSize);
        return FindRow(id);
    };
    const int pa = position(a), pb = position(b);
    return pa < pb ? -1 : pa > pb ? 1 : 0;
}

int ToyDataSet::GetRecNo() const {
    const TRecordBuffer buffer = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
    // An inserted record has no number until it is posted, so it reports 0, as does an empty data
    // set.
    if (!buffer || IsEmpty() || GetBookmarkFlag(buffer) != bfCurrent) return 0;
    int32_t recNo = 0;
    std::memcpy(&recNo, buffer + infoOffset_, sizeof recNo);
    return recNo;
}

void ToyDataSet::SetRecNo(int value) {
    CheckBrowseMode();
    // Numbers run from 1 to the row count. Others are ignored without an error, and asking for the
    // current record fires no scroll events.
    if (value < 1 || value > static_cast<int>(rows_.size()) || value == RecNo()) return;
    DoBeforeScroll();
    SetCursor(value - 1);
    Resync({rmExact, rmCenter});
    DoAfterScroll();
}

// ---- field data ----

size_t ToyDataSet::FieldOffset(const TField* field) const {
    return offsets_.at(field->FieldNo());
}

TRecordBuffer ToyDataSet::ActiveRecordBuffer() {
    // Chooses the buffer that field access works on in each state. Browsing an empty set gives
    // none, while inserting into one does, because the new record already lives in the active
    // buffer.
    switch (State()) {
    case dsBrowse:
    case dsBlockRead:
        return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
    case dsNewValue:
        return ActiveBuffer();
    case dsCalcFields:
        return CalcBuffer();
    case dsOldValue: {
        // The stored record as it was before this edit; none for a record being inserted.
        if (IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return nullptr;
        // rows_ still holds the values from before the edit, as nothing is written there until the
        // post. The result is the shared oldBuffer_, overwritten by the next such call.
        const int index = FindRow(BufferRowId(ActiveBuffer()));
        if (index < 0) return nullptr;
        FillBuffer(oldBuffer_, index);
        return oldBuffer_;
    }
    default:
        return nullptr;
    }
}

std::optional<std::string>* ToyDataSet::BlobValue(TField* field, TRecordBuffer buffer) {
    // While editing, the active record's blobs come from pendingBlobs_, and a missing entry is
    // created as null. In other states, dsOldValue included, the stored row is found by id.
    if (buffer == ActiveBuffer() && IsEditing(State())) return &pendingBlobs_[field->FieldNo()];
    const int index = FindRow(BufferRowId(buffer));
    return index < 0 ? nullptr : &rows_[index].blobs[field->FieldNo()];
}

// Returns false for null or when there is no record. A null buffer only asks whether a value
// exists; for a blob the answer is all that is given, and its contents come through
// CreateBlobStream.
bool ToyDataSet::GetFieldData(TField* field, void* buffer) {
    TRecordBuffer record = ActiveRecordBuffer();
    if (!record) return false;
    const uint8_t* at = nullptr;
    if (field->FieldKind() == fkData) {
        if (field->IsBlob()) {
            const auto* value = BlobValue(field, record);
            return value && value->has_value();
        }
        at = record + FieldOffset(field);
    } else {
        at = record + dataSize_ + field->Offset();
    }
    if (!at[0]) return false;
    if (buffer) std::memcpy(buffer, at + 1, field->DataSize());
    return true;
}

void ToyDataSet::SetFieldData(TField* field, const void* buffer) {
    const TDataSetState state = State();
    if (!IsEditing(state) && state != dsCalcFields && state != dsNewValue)
        DatabaseError("Dataset not in edit or insert mode", this);
    TRecordBuffer record = ActiveRecordBuffer();
    uint8_t* at = nullptr;
    if (field->FieldKind() == fkData) {
        if (state == dsCalcFields) DatabaseError("Dataset not in edit or insert mode", this);
        if (field->ReadOnly())
            DatabaseError(rtl::Format("Field '%s' cannot be modified", field->DisplayName()));
        // Runs before anything is changed, so an exception from validation leaves the record as it
        // was.
        field->Validate(buffer);
        if (field->IsBlob()) {
            // Only clearing comes this way; values go through the blob stream.
            pendingBlobs_[field->FieldNo()] = std::nullopt;
        } else {
            at = record + FieldOffset(field);
        }
    } else {
        at = record + dataSize_ + field->Offset();
    }
    if (at) {
        // A null buffer clears the field: the flag goes to 0 and the old bytes stay behind,
        // unread.
        at[0] = buffer ? 1 : 0;
        if (buffer) std::memcpy(at + 1, buffer, field->DataSize());
    }
    if (state != dsCalcFields) DataEvent(deFieldChange, reinterpret_cast<intptr_t>(field));
}

std::unique_ptr<rtl::TStream> ToyDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
    auto* blob = dynamic_cast<TBlobField*>(field);
    if (!blob) DatabaseError("Field is not BLOB", this);
    if (mode == bmRead) {
        auto stream = std::make_unique<rtl::TMemoryStream>();
        TRecordBuffer record = ActiveRecordBuffer();
        const auto* value = record ? BlobValue(field, record) : nullptr;
        // The stream gets a copy. Null and empty both produce an empty stream, so telling them
        // apart takes GetFieldData.
        if (value && value->has_value()) stream->WriteString(**value);
        stream->SetPosition(0);
        return stream;
    }
    if (!IsEditing(State())) DatabaseError("Dataset not in edit or insert mode", this);
    return std::make_unique<ToyBlobStream>(*this, *blob);
}

void ToyDataSet::ClearCalcFields(TRecordBuffer buffer) {
    std::memset(buffer + dataSize_, 0, CalcFieldsSize());
}

// ---- editing ----

void ToyDataSet::InternalInitRecord(TRecordBuffer buffer) {
    // Stops at infoOffset_ to keep the record number, flag and row id; InternalPost needs that id
    // to place an inserted row.
    std::memset(buffer, 0, infoOffset_);
}

void ToyDataSet::InternalEdit() {
    // Copies every blob of the row, so those left alone during the edit still read correctly and
    // are posted unchanged.
    pendingBlobs_ = rows_.at(FindRow(BufferRowId(ActiveBuffer()))).blobs;
}

void ToyDataSet::InternalInsert() {
    pendingBlobs_.clear();
}

void ToyDataSet::InternalPost() {
    // Comes before any write to rows_, so an exception from the inherited step leaves the table
    // untouched.
    TDataSet::InternalPost();
    TRecordBuffer record = ActiveBuffer();
    if (State() == dsEdit) {
        const int index = FindRow(BufferRowId(record));
        std::memcpy(rows_[index].data.data(), record, dataSize_);
        for (auto& [fieldNo, value] : pendingBlobs_)
            rows_[index].blobs[fieldNo] = value;
        SetCursor(index);
    } else {
        Row row{nextId_++, std::vector<uint8_t>(record, record + dataSize_), pendingBlobs_};
        int at = static_cast<int>(rows_.size());
        // With bfInserted the buffer carries the id of the row to insert before: if that is row 3,
        // at becomes 2 and the old row 3 moves to 4. With another flag, or an id not found, the
        // row goes to the end.
        if (GetBookmarkFlag(record) == bfInserted) {
            const int before = FindRow(BufferRowId(record));
            if (before >= 0) at = before;
        }
        rows_.insert(rows_.begin() + at, std::move(row));
        SetCursor(at);
    }
    pendingBlobs_.clear();
}

void ToyDataSet::InternalDelete() {
    // Removes the row under the cursor, so the cursor must already stand on the record to delete.
    rows_.erase(rows_.begin() + Cursor());
    pendingBlobs_.clear();
}

// ---- the six rows ----

std::vector<ToyColumn> SixRowColumns() {
    return {{"id", ftInteger, 0, true}, {"name", ftString, 12}, {"amount", ftFloat},
            {"flag", ftBoolean},        {"day", ftDate},        {"note", ftMemo}};
}

std::vector<std::vector<rtl::Variant>> SixRows() {
    // Nulls are spread over the name, amount, flag, day and note columns, while id has none
    // because it is required. The amount 5e10 in row 5 lies beyond the 32-bit integer range.
    const rtl::Variant null = rtl::Variant::Null();
    const auto day = [](int y, int m, int d) { return rtl::Variant::FromDateTime(rtl::EncodeDate(y, m, d)); };
    return {
        {1, "alpha", 1.5, true, day(2024, 1, 1), "first"}, {2, "beta", 2.25, false, day(2024, 2, 2), null},
        {3, "gamma", null, true, null, "third"},           {4, "delta", -4.0, false, day(2024, 4, 4), ""},
        {5, null, 5e10, null, day(2024, 5, 5), "fifth"},   {6, "zeta", 0.0, true, day(2024, 6, 6), "sixth"},
    };
}

} // namespace datatest
