/*
 * Keeps the rows of a store in memory as a doubly linked list of items, with navigation,
 * filtering, numbering, sorting, bookmarks and cached updates on top. Each item carries its filter
 * verdict, its order number and its update status. A change stores the record, clears the verdict,
 * moves the item to its sorted place and then renumbers, in that order, since each step uses the
 * result of the one before. With cached updates, changed items are also listed in cache_, and an
 * updated item holds a rollback copy until it is committed or reverted. Counters for removed items
 * and removed cache entries tell bookmarks and ApplyUpdates when a remembered position may be
 * gone.
 */
#include "dataaccess/store/uMemData.h"

#include "dataaccess/store/uBlob.h"
#include "dataaccess/store/uBoolParser.h"
#include "dataaccess/store/uCompressedBlob.h"
#include "dataaccess/store/uDAConsts.h"
#include "dataaccess/store/uDataUtils.h"
#include "dataaccess/store/uMarshal.h"
#include "dataaccess/store/uSharedObject.h"
#include "dataaccess/store/uSQLTimeStamp.h"
#include "platform/data/DataError.h"
#include "platform/rtl/Bcd.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Utf.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace dataaccess {

namespace {

// Every fill of every store gets its own iteration, so bookmarks of an earlier fill are recognised.
std::atomic<int32_t> gRefreshIteration{1};

// Strips spaces only, not tabs or line breaks; a text of nothing but spaces becomes empty.
std::string Trim(std::string text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A numeric field value in its stored form.
long double NumberAt(const void* value, uint16_t type, uint32_t byteSize) {
    // byteSize matters for dtInt8 alone, which is read as 16 bits when the size is 2 or more.
    switch (type) {
    case dtInt8:
        return byteSize >= 2 ? LoadAs<int16_t>(value) : LoadAs<int8_t>(value);
    case dtInt16:
        return LoadAs<int16_t>(value);
    case dtInt32:
        return LoadAs<int32_t>(value);
    case dtUInt16:
        return LoadAs<uint16_t>(value);
    case dtUInt32:
        return LoadAs<uint32_t>(value);
    case dtInt64:
        return static_cast<long double>(LoadAs<int64_t>(value));
    case dtBoolean:
        // Any nonzero value counts as 1, so a true stored as -1 equals a true stored as 1.
        return LoadAs<int16_t>(value) != 0 ? 1 : 0;
    default: // floating types and date-times
        return LoadAs<double>(value);
    }
}

// Byte values in their comparable form: 16-bit length, then the bytes.
int CompareByteValues(const void* value, const void* field, int flags) {
    const auto* a = static_cast<const uint8_t*>(value);
    const auto* b = static_cast<const uint8_t*>(field);
    const size_t lengthA = LoadAs<uint16_t>(a), lengthB = LoadAs<uint16_t>(b);
    a += kVarBytesLengthSize;
    b += kVarBytesLengthSize;
    // A substring match knows no order: 0 means that the value was found in the field, 1 that it
    // was not.
    if (flags & cfSubstring) return std::search(b, b + lengthB, a, a + lengthA) != b + lengthB ? 0 : 1;
    // A partial match looks at the first lengthA bytes of the field. The value 01 02 matches the
    // field 01 02 03 here, while the full comparison below puts it first because it is shorter.
    if (flags & cfPartial) {
        if (lengthA > lengthB) return 1;
        const int c = lengthA ? std::memcmp(a, b, lengthA) : 0;
        return (c > 0) - (c < 0);
    }
    const size_t common = std::min(lengthA, lengthB);
    if (const int c = common ? std::memcmp(a, b, common) : 0) return c < 0 ? -1 : 1;
    return CompareOrdered(lengthA, lengthB);
}

int CompareVariantValues(const rtl::Variant& a, const rtl::Variant& b, int flags) {
    const bool nullA = a.IsNull() || a.IsEmpty(), nullB = b.IsNull() || b.IsEmpty();
    // Null and empty variants count as the same thing: they equal each other and come before any
    // other value.
    if (nullA || nullB) return nullA && nullB ? 0 : (nullA ? -1 : 1);
    if (a.Type() == rtl::varArray && b.Type() == rtl::varArray) {
        const auto &itemsA = a.AsArray(), &itemsB = b.AsArray();
        // Arrays are ordered by length before their elements are looked at, so [9] comes before
        // [1, 2].
        if (itemsA.size() != itemsB.size()) return CompareOrdered(itemsA.size(), itemsB.size());
        for (size_t i = 0; i < itemsA.size(); ++i)
            if (const int c = CompareVariants(itemsA[i], itemsB[i])) return c;
        return 0;
    }
    if (IsNumericVariant(a) && IsNumericVariant(b)) return CompareVariants(a, b);
    // One text operand is enough to compare both as text. The flags for case, partial and
    // substring matching take effect only on this path.
    if (IsTextVariant(a) || IsTextVariant(b)) return MatchStrings(a.AsString(), b.AsString(), flags);
    return CompareVariants(a, b);
}

} // namespace

TMemData::TMemData() {
    InitData();
}

TMemData::~TMemData() {
    try {
        Close();
    } catch (...) {
        // A store being destroyed has nobody left to tell.
    }
}

// ---- Life cycle

void TMemData::InitData() {
    // Runs for a new store and again at the end of FreeData. The new iteration number makes
    // ItemAlive refuse bookmarks whose item pointers belong to the rows before.
    TData::InitData();
    firstItem_ = lastItem_ = currentItem_ = nullptr;
    cache_.clear();
    recordNoCache_.clear();
    refreshIteration_ = ++gRefreshIteration;
}

void TMemData::FreeData() {
    TStringHeap& heap = StringHeap();
    // Asked before the heap is cleared, because the answer decides both when to clear it and
    // whether the values have to be freed one by one.
    const bool generalAllocator = heap.GeneralAllocatorUsed();
    // Buffers carved from the heap's blocks go with the blocks; only other values are freed one by one.
    if (!generalAllocator) heap.Clear();
    const bool objects = std::any_of(Fields().begin(), Fields().end(), [this](const auto& field) {
        return field->TypeCode == dtVariant || IsBlobFieldType(field->TypeCode);
    });
    if (objects || generalAllocator) {
        // The records lie in the block manager's blocks, so their values must be released before
        // DisposeAll.
        for (PItemHeader item = firstItem_; item; item = item->Next)
            FreeComplexFields(Record(item), true);
        // Rollback copies are not linked into the list; the cache entries are the way to reach
        // them.
        for (const TCacheItem& entry : cache_)
            if (entry.Item->Rollback) FreeComplexFields(Record(entry.Item->Rollback), true);
    }
    cache_.clear();
    // Tells an ApplyUpdates that is still waiting for its hook that its cache entry may be gone.
    ++cacheRemovals_;
    heap.Clear();
    blockManager_.DisposeAll();
    InitData();
}

void TMemData::ComputeRecordLayout() {
    // The base class goes first, since the record size and the field descriptors are needed below.
    TData::ComputeRecordLayout();
    RTL_ASSERT_MSG(!blockManager_.FirstBlock() || blockManager_.RecordSize() == RecordSize(),
                   "Record layout changed while rows exist");
    // The calculated area is not stored in items.
    blockManager_.SetRecordSize(RecordSize());
    // Sort columns point at field descriptors, so they are parsed again from the kept text for
    // each new layout.
    sortColumns_ = ParseIndexFieldNames(indexFieldNames_);
}

void TMemData::ClearFields() {
    // Dropped before the base class clears the fields, so that no sort column is left pointing at
    // a descriptor that is gone.
    sortColumns_.clear();
    TData::ClearFields();
}

void TMemData::Reopen() {
    TData::Reopen();
    // The filter is evaluated before sorting, and SortItems then numbers the rows again in their
    // new order.
    recordNoCache_.clear();
    if (!FilterText().empty()) FilterUpdated();
    if (!sortColumns_.empty()) SortItems();
}

// ---- List

void TMemData::LinkItem(PItemHeader item, PItemHeader before) {
    // Links the item in front of before, or at the end of the list when before is null. The
    // neighbour has to be read from before->Prev here, ahead of its being overwritten below.
    item->Next = before;
    item->Prev = before ? before->Prev : lastItem_;
    if (item->Prev)
        item->Prev->Next = item;
    else
        firstItem_ = item;
    if (before)
        before->Prev = item;
    else
        lastItem_ = item;
}

void TMemData::UnlinkItem(PItemHeader item) {
    if (item->Prev)
        item->Prev->Next = item->Next;
    else
        firstItem_ = item->Next;
    if (item->Next)
        item->Next->Prev = item->Prev;
    else
        lastItem_ = item->Prev;
    // The links are gone after this, so a caller that needs the neighbours must read them first,
    // as RemoveItem does for the current row.
    item->Prev = item->Next = nullptr;
}

void TMemData::SetCurrent(PItemHeader item) {
    currentItem_ = item;
    // Passing null leaves the two flags alone; the caller has to set them.
    if (item) bof_ = eof_ = false;
}

void TMemData::RemoveItem(PItemHeader item) {
    if (item == currentItem_) {
        // The position moves to the following row, or to the preceding one at the end of the list.
        // When the last item goes, the store is at both ends at once.
        currentItem_ = item->Next ? item->Next : item->Prev;
        if (!currentItem_) bof_ = eof_ = true;
    }
    // The values are freed while the record is still owned, then the item is unlinked, and only
    // then does it go back to the block manager. Order numbers and recordCount_ are left to the
    // caller.
    FreeComplexFields(Record(item), true);
    UnlinkItem(item);
    blockManager_.ReturnItem(item);
    // From now on ItemAlive searches the list for bookmarks taken earlier instead of relying on
    // their pointer.
    ++itemStamp_;
    recordNoCache_.clear();
}

void TMemData::DeleteItem(PItemHeader item) {
    if (!IsOmitted(item)) {
        // Marking the item omitted makes Renumber give it 0 and close the gap. This must happen
        // while the item is still linked, because Renumber works from its neighbours.
        item->FilterState = fsOmitted;
        --recordCount_;
        Renumber(item, rmDelete);
    }
    RemoveItem(item);
}

// ---- Filter and numbering

bool TMemData::RecordPasses(void* record) {
    // The tests run in a fixed order and stop at the first refusal: the record hook, the
    // master-detail hook, then the filter expression.
    if (!FilterActive()) return true;
    std::vector<uint8_t> calculated;
    if (CalcRecordSize() > 0 && OnCalcFields) {
        // Items do not store calculated fields, so the tests get a temporary buffer with them
        // filled in. The vector is declared outside this block because record points into it until
        // the function returns.
        calculated = CalcBuffer(record);
        record = calculated.data();
    }
    if (OnFilterRecord && !OnFilterRecord(record)) return false;
    if (OnMasterDetailFilter && !OnMasterDetailFilter(record)) return false;
    return !FilterExpression() || FilterExpression()->Evaluate(*this, record);
}

bool TMemData::IsOmitted(PItemHeader item) {
    if (!item) return true;
    // The verdict is kept in the item, so the hooks run once per item until something sets it back
    // to fsNotChecked. Whatever changes a record or the filter must do that.
    if (item->FilterState != fsNotChecked) return item->FilterState == fsOmitted;
    const bool visible =
        (!CachedUpdates() || FilterItemTypes().Contains(static_cast<TItemStatus>(item->Status))) &&
        RecordPasses(Record(item));
    item->FilterState = visible ? fsVisible : fsOmitted;
    return !visible;
}

void TMemData::ResetFilterState() {
    for (PItemHeader item = firstItem_; item; item = item->Next)
        item->FilterState = fsNotChecked;
}

bool TMemData::FilterUpdated() {
    // Old verdicts have to go first, because Renumber evaluates only unchecked items. The result
    // is true when no row passes, and the position is then at the end.
    ResetFilterState();
    Renumber(nullptr, rmAll);
    if (recordCount_ == 0) SetToEnd();
    return recordCount_ == 0;
}

void TMemData::SetFilterItemTypes(TItemTypes types) {
    if (types == FilterItemTypes()) return;
    TData::SetFilterItemTypes(types);
    FilterUpdated();
}

// The search includes the item passed in, so callers hand over item->Next to move on. Null comes
// back when the list ends without a visible row.
PItemHeader TMemData::NextVisible(PItemHeader item) {
    while (item && IsOmitted(item))
        item = item->Next;
    return item;
}

PItemHeader TMemData::PriorVisible(PItemHeader item) {
    while (item && IsOmitted(item))
        item = item->Prev;
    return item;
}

void TMemData::Renumber(PItemHeader item, TRenumberMode mode) {
    // Record numbers are the stored Order values shifted by recordNoOffset_. That lets an insert
    // or delete rewrite only one side of the list. The caller must already have adjusted
    // recordCount_ and, for a delete, marked the item omitted.
    recordNoCache_.clear();
    if (mode == rmAll || !item) {
        int32_t n = 0;
        for (PItemHeader i = firstItem_; i; i = i->Next)
            i->Order = IsOmitted(i) ? 0 : ++n;
        recordNoOffset_ = 0;
        recordCount_ = n;
        return;
    }
    const PItemHeader reference = item->Next ? item->Next : item->Prev;
    // Without neighbours this is the only item, so its number is 1 or 0.
    if (!reference) {
        item->Order = IsOmitted(item) ? 0 : 1;
        recordNoOffset_ = 0;
        return;
    }
    // Picks the side that is likely to be shorter, judged by whether the neighbour's stored order
    // lies in the upper half.
    if (reference->Order > (recordCount_ + recordNoOffset_) / 2) {
        // Upwards from the changed item to the end.
        const PItemHeader before = PriorVisible(item->Prev);
        int32_t n = 0;
        if (before)
            n = before->Order;
        else
            recordNoOffset_ = 0;
        for (PItemHeader i = item; i; i = i->Next)
            i->Order = IsOmitted(i) ? 0 : ++n;
    } else {
        // Downwards from the changed item to the first; the offset keeps the later numbers right.
        const PItemHeader after = NextVisible(item->Next);
        int32_t n;
        if (after) {
            // Example: row 2 of 10 is deleted. The row after it keeps order 3, the offset becomes
            // -1, and the first row gets order 2. With the offset these read as 2 and 1, and no
            // later row was touched.
            n = after->Order - 1;
            recordNoOffset_ += mode == rmInsert ? 1 : -1;
        } else {
            // No visible row follows, so the orders can be counted down from the total and the
            // offset starts afresh.
            n = recordCount_;
            recordNoOffset_ = 0;
        }
        for (PItemHeader i = item; i; i = i->Prev)
            i->Order = IsOmitted(i) ? 0 : n--;
    }
}

// Numbers a run of new items without touching the rest. Forward continues from the visible row
// before the run: after order 5 the next ones get 6 and 7. With keepCount the total is left alone,
// for callers that have it right already.
void TMemData::NumberNewItems(PItemHeader item, bool keepCount, bool forward) {
    recordNoCache_.clear();
    if (forward) {
        const PItemHeader before = item ? PriorVisible(item->Prev) : nullptr;
        int32_t n = before ? before->Order : 0;
        for (PItemHeader i = item; i; i = i->Next) {
            const bool visible = !IsOmitted(i);
            i->Order = visible ? ++n : 0;
            if (visible && !keepCount) ++recordCount_;
        }
    } else {
        // Backward takes the item's own Order as the starting number, so the caller must have set
        // it.
        int32_t n = item ? item->Order : 0;
        for (PItemHeader i = item; i; i = i->Prev) {
            const bool visible = !IsOmitted(i);
            i->Order = visible ? n-- : 0;
            if (visible && !keepCount) ++recordCount_;
        }
    }
}

int TMemData::GetRecordNo() const {
    return currentItem_ ? RecordNoOf(currentItem_) : 0;
}

void TMemData::SetRecordNo(int recordNo) {
    // A number that cannot be reached leaves the current row as it is, here and in the steps
    // below.
    if (recordNo < 1 || !firstItem_) return;
    // With the cache built, row n is found directly at index n - 1.
    if (!recordNoCache_.empty()) {
        if (recordNo <= static_cast<int>(recordNoCache_.size())) SetCurrent(recordNoCache_[recordNo - 1]);
        return;
    }
    // Start from whichever known position is closest: the first, the current or the last row.
    PItemHeader start = NextVisible(firstItem_);
    if (!start) return;
    // With 100 rows, the current one at 40 and 90 wanted, the distances are 89, 50 and 10, so the
    // walk starts from the last row.
    const auto distance = [&](PItemHeader item) { return std::abs(RecordNoOf(item) - recordNo); };
    if (currentItem_ && !IsOmitted(currentItem_) && distance(currentItem_) < distance(start))
        start = currentItem_;
    if (const PItemHeader last = PriorVisible(lastItem_); last && distance(last) < distance(start))
        start = last;

    PItemHeader item = start;
    while (item && RecordNoOf(item) < recordNo) {
        PItemHeader next = NextVisible(item->Next);
        // At the end of the loaded rows more are fetched, and again if none of the new ones is
        // visible, until a row follows or Fetch reports that there is nothing more.
        while (!next && Fetch())
            next = NextVisible(item->Next);
        item = next;
    }
    while (item && RecordNoOf(item) > recordNo)
        item = PriorVisible(item->Prev);
    if (item && RecordNoOf(item) == recordNo) SetCurrent(item);
}

void TMemData::BuildRecordNoCache() {
    // Holds the visible items in list order. Renumber, PutRecord and RemoveItem empty it, so it
    // has to be built again after a change.
    if (!recordNoCache_.empty()) return;
    recordNoCache_.reserve(static_cast<size_t>(recordCount_));
    for (PItemHeader item = firstItem_; item; item = item->Next)
        if (!IsOmitted(item)) recordNoCache_.push_back(item);
}

void TMemData::CalcRecordRange(PItemHeader first, PItemHeader last) {
    if (!OnCalcFields) return;
    // A null bound stands for that end of the list, and the item given as last is included.
    if (!first) first = firstItem_;
    if (!last) last = lastItem_;
    for (PItemHeader item = first; item; item = item->Next) {
        // Items hold no calculated area: the hook works on a full buffer and the record part goes back.
        const std::vector<uint8_t> buffer = CalcBuffer(Record(item));
        std::memcpy(Record(item), buffer.data(), static_cast<size_t>(RecordSize()));
        if (item == last) break;
    }
}

// ---- Navigation

void TMemData::GetRecord(void* record) {
    if (bof_ || eof_ || !currentItem_) return;
    // The current row may have been filtered out since it was reached; the position then moves on
    // to the next visible row. The two methods call each other at most once more, because
    // GetNextRecord stops only at a visible item.
    if (IsOmitted(currentItem_)) {
        GetNextRecord(record);
        return;
    }
    blockManager_.GetItemRecord(currentItem_, record);
}

void TMemData::GetNextRecord(void* record) {
    if (eof_) return;
    // From the beginning, or without a current row, the walk starts at the first item. A null
    // record moves the position without copying anything.
    PItemHeader item = bof_ || !currentItem_ ? firstItem_ : currentItem_->Next;
    bof_ = false;
    currentItem_ = NextVisible(item);
    if (!currentItem_)
        eof_ = true;
    else if (record)
        GetRecord(record);
}

void TMemData::GetPriorRecord(void* record) {
    if (bof_) return;
    // The mirror of GetNextRecord: from the end, or without a current row, it starts at the last
    // item and sets bof_ when nothing visible is left.
    PItemHeader item = eof_ || !currentItem_ ? lastItem_ : currentItem_->Prev;
    eof_ = false;
    currentItem_ = PriorVisible(item);
    if (!currentItem_)
        bof_ = true;
    else if (record)
        GetRecord(record);
}

void TMemData::SetToBegin() {
    currentItem_ = nullptr;
    bof_ = true;
    // With no items eof_ keeps its value, so an empty store can stand at both ends.
    if (firstItem_) eof_ = false;
}

void TMemData::SetToEnd() {
    currentItem_ = nullptr;
    eof_ = true;
    if (firstItem_) bof_ = false;
}

// ---- Changes

void TMemData::PutRecord(void* record) {
    RTL_ASSERT(currentItem_);
    blockManager_.PutItemRecord(currentItem_, record);
    // New values may change the filter verdict. The item is neither moved nor renumbered here;
    // callers do that afterwards.
    currentItem_->FilterState = fsNotChecked;
    recordNoCache_.clear();
}

void TMemData::AppendRecord(void* record) {
    // With no current row and eof_ set, InsertRecord links the new item at the end.
    SetToEnd();
    InsertRecord(record);
}

void TMemData::CommitBlobRollbacks(void* record) {
    // Child fields are skipped here and in the other blob loops; only fields without an owner are
    // visited.
    for (const auto& field : Fields())
        if (!field->OwnerField && IsBlobFieldType(field->TypeCode))
            if (TBlob* blob = BlobSlot(record, *field)) blob->CommitRollback();
}

void TMemData::InsertRecord(void* record) {
    // Runs before any item is taken, so an exception from it leaves the list unchanged.
    if (!CachedUpdates()) DoInsert(record);
    PItemHeader before;
    // The new row goes in front of the current one. Without a current row it goes to the end if
    // the position is there, otherwise to the front.
    if (currentItem_)
        before = currentItem_;
    else
        before = eof_ ? nullptr : firstItem_;
    const PItemHeader item = blockManager_.TakeItem();
    LinkItem(item, before);
    SetCurrent(item);
    if (CachedUpdates()) {
        // Set before IsOmitted is asked below, because the filter by item type looks at the
        // status.
        item->Status = isInserted;
        item->UpdateResult = urNone;
        cache_.push_back({item});
    }
    PutRecord(record);
    CommitBlobRollbacks(record);
    // The comparison with the following row tells which way to search: a record greater than that
    // row has to move towards the end. With nothing after it, -1 sends the search backwards.
    if (!sortColumns_.empty()) MoveToSortedPlace(item, before ? CompareRecords(record, Record(before)) : -1);
    if (IsOmitted(item)) {
        item->Order = 0;
        return;
    }
    // The total is raised first, since Renumber uses it to choose a side and to count down from.
    ++recordCount_;
    Renumber(item, rmInsert);
}

void TMemData::SplitChangedBlobs(PItemHeader item) {
    // After the copy was made, row and rollback point at the same blob object. Once that blob has
    // been changed, the rollback gets an object of its own with the old data, and the row keeps
    // the blob it had.
    void* rollback = Record(item->Rollback);
    for (const auto& field : Fields()) {
        if (field->OwnerField || !IsBlobFieldType(field->TypeCode)) continue;
        TBlob* blob = BlobSlot(Record(item), *field);
        // Blobs that are empty, unchanged or already split are left alone, so calling this on each
        // update does no harm.
        if (!blob || !blob->HasRollback() || blob != BlobSlot(rollback, *field)) continue;
        TBlob* old = new TCompressedBlob(blob->IsUnicode());
        // While the rollback view is on, Data() gives the data from before the change, which is
        // what the new object must share.
        blob->SetViewRollback(true);
        old->ShareData(blob->Data());
        blob->SetViewRollback(false);
        Marshal::StorePointer(FieldData(rollback, *field), old);
        blob->CommitRollback();
        // Gives up the reference that the rollback copy held on the row's blob; its slot now holds
        // the new object.
        blob->Release();
    }
}

void TMemData::UpdateRecord(void* record) {
    RTL_ASSERT(currentItem_);
    const PItemHeader item = currentItem_;
    // Taken before the record changes, to be compared with the new verdict at the end.
    const bool wasVisible = !IsOmitted(item);
    if (CachedUpdates()) {
        // An item with any other status already has its cache entry, so it is not listed twice.
        if (item->Status == isUnmodified) cache_.push_back({item});
        // An inserted row that has not been applied yet stays an insert and needs no rollback
        // copy. Once applied, a further change has to go out as an update.
        if (item->Status != isInserted || item->UpdateResult == urApplied) {
            item->Status = isUpdated;
            // The copy is made at the first change only, so after several updates it still holds
            // the values from before all of them.
            if (!item->Rollback) {
                const PItemHeader rollback = blockManager_.TakeItem();
                blockManager_.CopyItemRecord(item, rollback);
                // The copy was made byte by byte and holds the same references as the row, so each
                // must be counted for its second holder.
                AddRefComplexFields(Record(rollback));
                item->Rollback = rollback;
            }
            SplitChangedBlobs(item);
        }
        item->UpdateResult = urNone;
    } else {
        DoUpdate(record);
    }
    // Compares the new values with the stored ones, which PutRecord overwrites in the next step.
    // The sign tells MoveToSortedPlace which way the row has to go.
    const int firstOrder = sortColumns_.empty() ? 0 : CompareRecords(record, Record(item));
    PutRecord(record);
    if (!sortColumns_.empty()) {
        MoveToSortedPlace(item, firstOrder);
        Renumber(nullptr, rmAll);
    } else if (wasVisible == IsOmitted(item)) {
        // The two flags are opposites in meaning, so being equal means that the row has just
        // appeared or disappeared under the filter.
        Renumber(nullptr, rmAll);
    }
}

void TMemData::DeleteRecord() {
    RTL_ASSERT(currentItem_);
    const PItemHeader item = currentItem_;
    // Loads what follows the last row first, so that the position can move forward to a new row
    // when this one is removed.
    if (item == lastItem_) Fetch();
    if (!CachedUpdates()) {
        DoDelete();
        DeleteItem(item);
        return;
    }
    const bool wasVisible = !IsOmitted(item);
    switch (item->Status) {
    case isUnmodified:
        // The row stays in the list, marked as deleted, so that it can still be applied or
        // reverted.
        cache_.push_back({item});
        item->Status = isDeleted;
        break;
    case isUpdated:
        // Puts the original values back, so the pending delete carries those and a later revert
        // needs to reset only the status.
        RestoreFromRollback(item);
        item->Status = isDeleted;
        break;
    case isInserted:
        // An inserted row leaves both the cache and the list at once. The entry goes first,
        // because the item must not be used after DeleteItem.
        EraseCacheEntry(FindCacheEntry(item));
        DeleteItem(item);
        return;
    default:
        // A row already marked as deleted is left as it is.
        return;
    }
    item->UpdateResult = urNone;
    // The status has changed, so the filter by item type may now hide the row; only then do the
    // total and the numbers change.
    item->FilterState = fsNotChecked;
    if (wasVisible && IsOmitted(item)) {
        --recordCount_;
        Renumber(item, rmDelete);
    }
}

void TMemData::RemoveCurrentItem() {
    RTL_ASSERT(currentItem_);
    const PItemHeader item = currentItem_;
    bool gone = false;
    if (CachedUpdates()) {
        const auto entry = FindCacheEntry(item);
        if (entry != cache_.end()) {
            // Reverting an inserted row already removes its item, so this has to be noted first
            // and the item must not be removed a second time below.
            gone = item->Status == isInserted; // reverting removes it
            EraseCacheEntry(entry);
            RevertItem(item);
        }
    }
    if (!gone) RemoveItem(item);
    // RemoveItem leaves numbers and total as they were, so the whole list is counted again.
    Renumber(nullptr, rmAll);
}

// ---- Bookmarks

void TMemData::GetBookmark(TRecBookmark& bookmark) {
    bookmark.RefreshIteration = refreshIteration_;
    bookmark.Item = currentItem_;
    // Without a current row the bookmark gets number -1 and a null item, the pair that
    // BookmarkValid takes as empty.
    bookmark.RecordNo = currentItem_ ? RecordNoOf(currentItem_) : -1;
    bookmark.ItemStamp = itemStamp_;
}

bool TMemData::ItemAlive(const TRecBookmark& bookmark) const {
    // Checked first, because the item pointer of an earlier fill may point at memory that is no
    // longer held.
    if (bookmark.RefreshIteration != refreshIteration_ || !bookmark.Item) return false;
    // When some item left since, look for this one without touching it.
    return bookmark.ItemStamp == itemStamp_ || InList(bookmark.Item);
}

bool TMemData::InList(PItemHeader item) const {
    for (PItemHeader i = firstItem_; i; i = i->Next)
        if (i == item) return true;
    return false;
}

void TMemData::SetToBookmark(const TRecBookmark& bookmark) {
    // The marker is read only after ItemAlive has confirmed the item. Otherwise the base class
    // decides from the bookmark's other data.
    if (ItemAlive(bookmark) && bookmark.Item->Marker == kItemInUse) {
        SetCurrent(bookmark.Item);
        return;
    }
    TData::SetToBookmark(bookmark);
}

bool TMemData::BookmarkValid(const TRecBookmark* bookmark) {
    if (!bookmark || (bookmark->RecordNo == -1 && !bookmark->Item)) return false;
    // Without a filter any bookmark that is not empty is accepted; with one, its row must still
    // exist and be visible.
    if (!FilterActive()) return true;
    return ItemAlive(*bookmark) && !IsOmitted(bookmark->Item);
}

int TMemData::CompareBookmarks(const TRecBookmark* a, const TRecBookmark* b) {
    if (a && b && ItemAlive(*a) && ItemAlive(*b)) {
        if (a->Item == b->Item) return 0;
        // Stored orders can be compared without the offset, since it is the same for both rows.
        return CompareOrdered(a->Item->Order, b->Item->Order);
    }
    return TData::CompareBookmarks(a, b);
}

// ---- Cached updates

std::list<TCacheItem>::iterator TMemData::FindCacheEntry(PItemHeader item) {
    return std::find_if(cache_.begin(), cache_.end(),
                        [item](const TCacheItem& entry) { return entry.Item == item; });
}

std::list<TCacheItem>::iterator TMemData::EraseCacheEntry(std::list<TCacheItem>::iterator entry) {
    // Entries are erased one by one through here, so the counter stays right for ApplyUpdates.
    // Iterators to the other entries remain valid, as the cache is a std::list.
    ++cacheRemovals_;
    return cache_.erase(entry);
}

TItemStatus TMemData::GetUpdateStatus() const {
    return currentItem_ ? static_cast<TItemStatus>(currentItem_->Status) : isUnmodified;
}

TUpdateResult TMemData::GetUpdateResult() const {
    return currentItem_ ? static_cast<TUpdateResult>(currentItem_->UpdateResult) : urNone;
}

bool TMemData::UpdatesPending() const {
    // Failed and suspended entries count as pending too; applied ones only wait for CommitUpdates.
    return std::any_of(cache_.begin(), cache_.end(),
                       [](const TCacheItem& entry) { return entry.Item->UpdateResult != urApplied; });
}

void TMemData::SetCacheRecBuf(void* newValues, void* oldValues) {
    // The buffers stay the caller's. ApplyUpdates fills them before each hook call, and a null
    // pointer skips that half.
    newValues_ = newValues;
    oldValues_ = oldValues;
}

void TMemData::ApplyUpdates() {
    if (!CachedUpdates()) return;
    // Walks the cached changes in the order they were made, hands each to DoApplyRecord and stores
    // the resulting action in the item. Entries stay in the cache whatever the result. The current
    // row is moved along for the hook and put back at the end.
    const PItemHeader remembered = currentItem_;
    const uint32_t stampBefore = itemStamp_;
    bool moved = false;
    auto runStart = cache_.end();
    for (auto entry = cache_.begin(); entry != cache_.end();) {
        const PItemHeader item = entry->Item;
        if (item->UpdateResult == urApplied) {
            ++entry;
            continue;
        }
        SetCurrent(item);
        TUpdateRecKind kind;
        switch (item->Status) {
        case isUpdated:
            kind = ukUpdate;
            break;
        case isInserted:
            kind = ukInsert;
            break;
        case isDeleted:
            kind = ukDelete;
            break;
        default:
            rtl::AssertionFailed("Unknown update status", __FILE__, __LINE__);
        }
        if (newValues_) blockManager_.GetItemRecord(item, newValues_);
        // For an update the old values come from the rollback copy; an insert or a delete gets the
        // row's own values in both buffers.
        if (oldValues_)
            blockManager_.GetItemRecord(kind == ukUpdate && item->Rollback ? item->Rollback : item,
                                        oldValues_);

        // The row counts as failed unless the hook sets another action.
        TUpdateRecAction action = urFail;
        const uint32_t removalsBefore = cacheRemovals_;
        DoApplyRecord(kind, action, std::next(entry) == cache_.end());
        // The hook may close the store or drop cached changes: the walk cannot go on then.
        if (!Active() || (cacheRemovals_ != removalsBefore && FindCacheEntry(item) == cache_.end())) return;

        // What the hook left in the new values is written back to the row, so values it changed
        // there reach the store. A deleted row is not written.
        if (kind != ukDelete && newValues_) {
            const int firstOrder = sortColumns_.empty() ? 0 : CompareRecords(newValues_, Record(item));
            PutRecord(newValues_);
            if (!sortColumns_.empty()) MoveToSortedPlace(item, firstOrder);
            moved = true;
        }
        if (action == urSuspended) {
            // Suspended rows wait for the result of a later one, and runStart remembers the first
            // of them.
            if (runStart == cache_.end()) runStart = entry;
            ++entry;
            continue;
        }
        // The result goes to the whole run. If rows 1 and 2 were suspended and row 3 is applied,
        // all three are marked as applied.
        for (auto e = runStart == cache_.end() ? entry : runStart;; ++e) {
            e->Item->UpdateResult = action;
            if (e == entry) break;
        }
        if (action == urRetry) {
            // A retry starts again at the first row of the run, or at the same row when nothing
            // was suspended. The entry is not advanced, so the hook is asked again until it gives
            // another action.
            if (runStart != cache_.end()) entry = runStart;
            runStart = cache_.end();
            continue;
        }
        runStart = cache_.end();
        ++entry;
    }
    if (moved) Renumber(nullptr, rmAll);
    // The remembered row is restored unless it was removed meanwhile. The list is searched only
    // when some item has left.
    if (!remembered || itemStamp_ == stampBefore || InList(remembered)) currentItem_ = remembered;
}

void TMemData::CommitUpdates() {
    // Pending changes are applied first, and only those that end as applied are retired below. The
    // rest stay in the cache for another try.
    if (UpdatesPending()) ApplyUpdates();
    bool removed = false;
    for (auto entry = cache_.begin(); entry != cache_.end();) {
        const PItemHeader item = entry->Item;
        if (item->UpdateResult != urApplied) {
            ++entry;
            continue;
        }
        // Once the change is final the old values are not needed; their references are released
        // before the item is handed back.
        if (item->Rollback) {
            FreeComplexFields(Record(item->Rollback), true);
            blockManager_.ReturnItem(item->Rollback);
            item->Rollback = nullptr;
        }
        // The entry is erased before the item can go, and the iterator moves on to the next one.
        entry = EraseCacheEntry(entry);
        if (item->Status == isDeleted) {
            // A deleted row leaves the list only now; until here it could still be reverted.
            RemoveItem(item);
            removed = true;
        } else {
            item->Status = isUnmodified;
            item->UpdateResult = urNone;
        }
    }
    if (removed) Renumber(nullptr, rmAll);
}

void TMemData::CancelUpdates() {
    // Goes through a copy of the cache, so the loop does not depend on cache_ while items are
    // reverted and removed.
    for (const TCacheItem& entry : std::list<TCacheItem>(cache_))
        RevertItem(entry.Item);
    cache_.clear();
    ++cacheRemovals_;
    Renumber(nullptr, rmAll);
}

void TMemData::ResetUpdateResults() {
    if (!CachedUpdates()) return;
    // Clears applied marks as well, so the next ApplyUpdates takes up each cached change again.
    for (const TCacheItem& entry : cache_)
        entry.Item->UpdateResult = urNone;
}

void TMemData::RevertRecord() {
    if (!currentItem_) return;
    const auto entry = FindCacheEntry(currentItem_);
    if (entry == cache_.end()) return;
    // Kept in a local, because reverting an inserted row removes it and moves currentItem_.
    const PItemHeader item = currentItem_;
    EraseCacheEntry(entry);
    RevertItem(item);
    Renumber(nullptr, rmAll);
}

void TMemData::RestoreFromRollback(PItemHeader item) {
    const PItemHeader rollback = item->Rollback;
    // Moves the rollback copy back into the row and gives the copy up. Blob slots are settled
    // first, so that after the byte copy each blob has exactly the references its slot accounts
    // for.
    if (!rollback) return;
    for (const auto& field : Fields()) {
        if (field->OwnerField || !IsBlobFieldType(field->TypeCode)) continue;
        TBlob* current = BlobSlot(Record(item), *field);
        TBlob* old = BlobSlot(Record(rollback), *field);
        if (!current || !old) continue;
        if (current == old) {
            // Row and copy each held a reference to this blob; one slot remains after the copy, so
            // one reference goes.
            current->Release(); // the copy's owner
            continue;
        }
        // The row keeps its blob object, with the old data in it.
        current->CommitRollback();
        current->ShareData(old->Data());
        // The slot in the copy gets the row's blob, so the byte copy below brings that same
        // pointer back to the row.
        Marshal::StorePointer(FieldData(Record(rollback), *field), current);
        old->Release();
    }
    FreeComplexFields(Record(item), false);
    // The references move over with the bytes. That is why the rollback item is returned without
    // freeing its fields.
    blockManager_.CopyItemRecord(rollback, item);
    blockManager_.ReturnItem(rollback);
    item->Rollback = nullptr;
}

void TMemData::RevertItem(PItemHeader item) {
    // Undoes the change in the item itself; the cache entry and the numbering are the caller's
    // work.
    switch (item->Status) {
    case isUpdated:
        RestoreFromRollback(item);
        item->Status = isUnmodified;
        break;
    case isInserted:
        RemoveItem(item);
        // The item has gone back to the block manager and must not be touched by the lines after
        // the switch.
        return;
    case isDeleted:
        // The row never left the list, and an update made before the delete was undone at that
        // time, so the status is all there is to reset.
        item->Status = isUnmodified;
        break;
    default:
        break;
    }
    item->UpdateResult = urNone;
    item->FilterState = fsNotChecked;
}

void TMemData::GetOldRecord(void* record) {
    if (bof_ || eof_ || !currentItem_) return;
    // A row without a rollback copy has no older values, so its present ones are given.
    blockManager_.GetItemRecord(currentItem_->Rollback ? currentItem_->Rollback : currentItem_, record);
}

// ---- Sorting

void TMemData::GetSortDefaults(bool& descending, TSortType& sortType) const {
    descending = false;
    sortType = stCaseSensitive;
}

void TMemData::SetIndexFieldNames(const std::string& text) {
    if (Active()) {
        // A bad text leaves the order as it was.
        sortColumns_ = ParseIndexFieldNames(text);
        indexFieldNames_ = text;
        SortItems();
    } else {
        // Without fields there is nothing to look names up in yet; ComputeRecordLayout parses the
        // text later.
        indexFieldNames_ = text;
    }
}

TSortColumns TMemData::ParseIndexFieldNames(const std::string& text) const {
    // Reads names separated by ";" or ",", each followed by optional words for direction and
    // comparison. "NAME DESC CIS; [ORDER NO]" gives NAME descending without regard to case, then
    // ORDER NO with the defaults. Blank text gives no columns.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return {};
    const auto bad = [] { data::DatabaseError(SBadIndexFieldNames); };
    TBoolParser lexer(text);
    std::string lexem;
    int code = lexer.NextLexem(lexem);
    TSortColumns columns;
    for (;;) {
        std::string name;
        // Words that the lexer reports as its own keywords are accepted too, so a field may bear
        // such a name without brackets.
        if (code == lxIdent || code == lxString ||
            (code >= TBoolParser::bcAnd && code <= TBoolParser::bcTrue)) {
            name = lexem;
        } else if (code == TBoolParser::bcOpenBracket) {
            // Blanks must come through inside brackets, or [ORDER NO] would be looked up as
            // ORDERNO.
            lexer.SetSkipBlanks(false);
            std::string part;
            for (int c = lexer.NextLexem(part); c != TBoolParser::bcCloseBracket; c = lexer.NextLexem(part)) {
                // The text ended before the closing bracket; without this check the loop would not
                // stop.
                if (c == lxEnd) bad();
                name += part;
            }
            lexer.SetSkipBlanks(true);
        } else {
            bad();
        }
        TSortColumn column;
        column.FieldDesc = &FieldDescByName(name);
        GetSortDefaults(column.DescendingOrder, column.SortType);
        bool orderSet = false, typeSet = false;
        for (code = lexer.NextLexem(lexem); code == lxIdent; code = lexer.NextLexem(lexem)) {
            const std::string word = AnsiUpper(lexem);
            // Direction and comparison may each be given once, in either order. "DESC CIS" is
            // accepted, while "ASC DESC" and "CS BIN" raise the error.
            bool& set = word == "ASC" || word == "DESC" ? orderSet : typeSet;
            if (set || (word != "ASC" && word != "DESC" && word != "CIS" && word != "CS" && word != "BIN"))
                bad();
            set = true;
            if (word == "ASC" || word == "DESC")
                column.DescendingOrder = word == "DESC";
            else
                column.SortType =
                    word == "CIS" ? stCaseInsensitive : (word == "BIN" ? stBinary : stCaseSensitive);
        }
        columns.push_back(column);
        if (code == lxEnd) break;
        if (code != lxSymbol || (lexem != ";" && lexem != ",")) bad();
        // A name has to follow the separator, so a text ending in ";" is rejected on the next
        // round.
        code = lexer.NextLexem(lexem);
    }
    return columns;
}

bool TMemData::NeedsCalcForSort() const {
    // The hook is costly enough to be worth avoiding, so it is run only when a sorted column is
    // really calculated.
    return OnCalcFields && CalcRecordSize() > 0 &&
           std::any_of(sortColumns_.begin(), sortColumns_.end(),
                       [](const TSortColumn& column) { return column.FieldDesc->IsCalculated(); });
}

std::vector<uint8_t> TMemData::CalcBuffer(void* record) const {
    // The buffer holds the record followed by the calculated area, which starts as zeros. Callers
    // must make sure that OnCalcFields is set.
    std::vector<uint8_t> buffer(static_cast<size_t>(RecordSize() + CalcRecordSize()));
    std::memcpy(buffer.data(), record, static_cast<size_t>(RecordSize()));
    OnCalcFields(buffer.data(), record);
    return buffer;
}

int TMemData::CompareSortColumn(void* record1, void* record2, const TSortColumn& column) const {
    // The result is always in ascending sense; the callers turn it round for descending columns.
    const int flags = column.SortType == stCaseInsensitive ? cfCaseInsensitive
                                                           : (column.SortType == stBinary ? cfBinary : 0);
    return CompareFieldValue(record1, record2, flags, *column.FieldDesc);
}

int TMemData::CompareRecords(void* record1, void* record2) const {
    // Declared out here because record1 and record2 may point into them during the loop. The first
    // column that differs decides, and 0 means that all are equal.
    std::vector<uint8_t> calculated1, calculated2;
    if (NeedsCalcForSort()) {
        calculated1 = CalcBuffer(record1);
        calculated2 = CalcBuffer(record2);
        record1 = calculated1.data();
        record2 = calculated2.data();
    }
    for (const TSortColumn& column : sortColumns_) {
        const int order = CompareSortColumn(record1, record2, column);
        if (order != 0) return column.DescendingOrder ? -order : order;
    }
    return 0;
}

void TMemData::MoveToSortedPlace(PItemHeader item, int firstOrder) {
    // Expects the other items to be in order already. firstOrder gives only the direction, and the
    // walk stops at the first row that need not be passed. Equal rows are not passed, so the item
    // moves no further than it must.
    if (firstOrder <= 0) {
        PItemHeader before = item->Prev;
        while (before && CompareRecords(Record(item), Record(before)) < 0)
            before = before->Prev;
        if (before != item->Prev) {
            UnlinkItem(item);
            // Evaluated after the item is unlinked, so both before->Next and firstItem_ are
            // already right. With 1, 3, 5 and a 2 added at the end, the walk passes 5 and 3, stops
            // at 1 and links the 2 in front of 3.
            LinkItem(item, before ? before->Next : firstItem_);
        }
    } else {
        PItemHeader after = item->Next;
        while (after && CompareRecords(Record(item), Record(after)) > 0)
            after = after->Next;
        if (after != item->Next) {
            UnlinkItem(item);
            LinkItem(item, after);
        }
    }
}

void TMemData::SortItems() {
    if (sortColumns_.empty() || !firstItem_) return;
    struct Key {
        PItemHeader item;
        void* record;
    };
    std::vector<Key> keys;
    std::vector<std::vector<uint8_t>> calculated;
    const bool calc = NeedsCalcForSort();
    for (PItemHeader item = firstItem_; item; item = item->Next) {
        // The keys point into these buffers. Growing the outer vector moves the inner ones without
        // moving their contents, so the pointers stay good.
        if (calc) calculated.push_back(CalcBuffer(Record(item)));
        keys.push_back({item, calc ? calculated.back().data() : Record(item)});
    }
    // Calculated values are ready in the keys, so the comparison needs no hook.
    const auto compare = [this](const Key& a, const Key& b) {
        for (const TSortColumn& column : sortColumns_) {
            const int order = CompareSortColumn(a.record, b.record, column);
            if (order != 0) return (column.DescendingOrder ? -order : order) < 0;
        }
        return false;
    };
    // Stable, so rows that are equal in all sort columns keep their present order.
    std::stable_sort(keys.begin(), keys.end(), compare);
    // The list is rebuilt from nothing; LinkItem overwrites both links of each item, so the old
    // ones need no clearing.
    firstItem_ = lastItem_ = nullptr;
    for (const Key& key : keys)
        LinkItem(key.item, nullptr);
    Renumber(nullptr, rmAll);
}

// ---- Value comparison

bool TMemData::TrimApplies(const TFieldDesc& field) const {
    return IsTextType(field.TypeCode) && (field.FixedChar ? TrimFixedChar() : TrimVarChar());
}

std::string TMemData::FieldText(void* record, const TFieldDesc& field) const {
    // A blob slot without an object reads as empty text.
    if (IsBlobType(field.TypeCode))
        return BlobSlot(record, field) ? BlobSlot(record, field)->ReadAsAnsi() : std::string();
    if (IsBytesType(field.TypeCode))
        throw rtl::EConversionError(rtl::Format(SCannotConvertType, field.TypeCode));
    const std::string text = VariantText(ReadFieldAsVariant(field.FieldNumber, record));
    return TrimApplies(field) ? Trim(text) : text;
}

int TMemData::CompareValues(const void* value, uint16_t valueType, int flags, void* record,
                            const TFieldDesc& field) const {
    // Compares a value in its comparable form with a field of the record; a negative result means
    // that the value comes first. The type of the value, not that of the field, selects the
    // comparison. Nulls must be dealt with before, as CompareFieldValue does.
    const TComparableValue fieldValue = GetComparableValue(record, field);
    // Numbers, dates and booleans all compare by their numeric value.
    const TDataTypeGroup group = DataTypeGroup(valueType);
    // Each side is read by its own type, so an integer 5 equals a floating 5.0.
    if (group == TDataTypeGroup::Integer || group == TDataTypeGroup::Float ||
        group == TDataTypeGroup::DateTime || valueType == dtBoolean)
        return CompareOrdered(NumberAt(value, valueType, field.ByteSize),
                              NumberAt(fieldValue.Value, fieldValue.Type, field.ByteSize));
    switch (valueType) {
    case dtString:
    case dtGuid: {
        const bool plainText = fieldValue.Type == dtString || fieldValue.Type == dtGuid;
        // Plain text with nothing to trim and no partial match is compared in place, without
        // making copies.
        if (plainText && !(flags & (cfPartial | cfSubstring)) && !TrimApplies(field))
            return CompareStrZ(static_cast<const char*>(value), static_cast<const char*>(fieldValue.Value),
                               flags);
        std::string own = static_cast<const char*>(value);
        if ((field.TypeCode == dtString || field.TypeCode == dtWideString) && TrimApplies(field))
            own = Trim(own);
        // The text of such a field may differ from the given one in letter case alone, such as the
        // hex digits of a GUID, and is still the same value.
        if (field.TypeCode == dtBCD || field.TypeCode == dtFMTBCD || field.TypeCode == dtGuid)
            flags |= cfCaseInsensitive;
        return MatchStrings(own, FieldText(record, field), flags);
    }
    case dtWideString: {
        std::u16string own = static_cast<const char16_t*>(value);
        if (fieldValue.Type == dtWideString && !(flags & (cfPartial | cfSubstring)) && !TrimApplies(field))
            return CompareWideStrings(own, static_cast<const char16_t*>(fieldValue.Value), flags);
        // Trim works on 8-bit text, so the value goes through UTF-8 and back.
        if ((field.TypeCode == dtString || field.TypeCode == dtWideString) && TrimApplies(field))
            own = rtl::Utf8ToUtf16(Trim(rtl::Utf16ToUtf8(own)));
        if (field.TypeCode == dtBCD || field.TypeCode == dtFMTBCD || field.TypeCode == dtGuid)
            flags |= cfCaseInsensitive;
        return MatchWideStrings(own, rtl::Utf8ToUtf16(FieldText(record, field)), flags);
    }
    case dtBCD:
        // Both sides are rounded to ten-thousandths, so noise in the doubles does not count: 0.1 +
        // 0.2 and 0.3 both become 3000.
        return CompareOrdered(std::llround(LoadAs<double>(value) * 10000.0),
                              std::llround(LoadAs<double>(fieldValue.Value) * 10000.0));
    case dtFMTBCD:
        return rtl::BcdCompare(LoadAs<rtl::TBcd>(value), LoadAs<rtl::TBcd>(fieldValue.Value));
    case dtSQLTimeStamp:
        return CompareSQLTimeStamps(LoadAs<TSQLTimeStamp>(value), LoadAs<TSQLTimeStamp>(fieldValue.Value));
    case dtVariant: {
        const auto* a = static_cast<const TVariantObject*>(Marshal::LoadPointer(value));
        const auto* b = static_cast<const TVariantObject*>(Marshal::LoadPointer(fieldValue.Value));
        // A slot without an object is treated as an empty variant, which CompareVariantValues puts
        // before other values.
        return CompareVariantValues(a ? a->Value : rtl::Variant(), b ? b->Value : rtl::Variant(), flags);
    }
    case dtBytes:
    case dtVarBytes:
    case dtExtVarBytes:
        return CompareByteValues(value, fieldValue.Value, flags);
    default:
        rtl::AssertionFailed(rtl::Format("Unknown ValueType = %d", valueType).c_str(), __FILE__, __LINE__);
    }
}

int TMemData::CompareFieldValue(void* record1, void* record2, int flags, const TFieldDesc& field) const {
    const TComparableValue first = GetComparableValue(record1, field);
    const bool secondNull = IsFieldNull(field.FieldNumber, record2);
    // Two nulls are equal and a null comes before any value, so rows without a value lead an
    // ascending sort and close a descending one.
    if (first.IsNull || secondNull) return first.IsNull == secondNull ? 0 : (first.IsNull ? -1 : 1);
    return CompareValues(first.Value, first.Type, flags, record2, field);
}

} // namespace dataaccess
