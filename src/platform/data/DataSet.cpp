/*
 * Presents a descendant's cursor as a sliding window of record buffers, with browsing, editing and
 * inserting built on top. While open, buffers_ holds bufferCount_ + 1 buffers: the first
 * recordCount_ are the window, and the one after them is a spare that receives the next fetch.
 * activeRecord_ is the row users work on, while currentRecord_ is the row the cursor stands on, or
 * -1 when it matches none. An operation typically settles pending edits, moves the cursor to the
 * active row, calls an Internal hook, rebuilds the window with Resync and reports through
 * DataEvent. The number of buffers follows the largest window among the attached links.
 */
#include "platform/data/DataSet.h"

#include "platform/data/DataLink.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

namespace data {

namespace {

bool IsEditState(TDataSetState state) {
    return state == dsEdit || state == dsInsert;
}

// Field types that hold the same kind of value.
TFieldType BaseFieldType(TFieldType type) {
    // Lets a field accept a definition of a related type: ftInteger matches ftAutoInc. A type not
    // listed matches itself alone, so ftSmallint does not match ftInteger.
    switch (type) {
    case ftFixedChar:
    case ftGuid:
        return ftString;
    case ftFixedWideChar:
        return ftWideString;
    case ftAutoInc:
        return ftInteger;
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
        return ftBlob;
    case ftFmtMemo:
    case ftOraClob:
        return ftMemo;
    default:
        return type;
    }
}

} // namespace

TDataSet::TDataSet(TComponent* owner) : TComponent(owner), fields_(this), fieldDefs_(this) {}

TDataSet::~TDataSet() {
    Destroying();
    if (state_ != dsInactive || !buffers_.empty()) {
        // The descendant's hooks are gone: nothing here can close the cursor or free its buffers.
        std::fputs("TDataSet destroyed while open: its descendant must close it in its destructor\n", stderr);
        std::terminate();
    }
    // SetDataSet calls back into RemoveDataSource, which shortens the list until the loop ends.
    while (!dataSources_.empty())
        dataSources_.back()->SetDataSet(nullptr);
    fields_.Clear();
}

// ---- state and lifecycle ----

void TDataSet::SetActive(bool value) {
    // While loading, the request is only remembered; Loaded opens the data set once the other
    // properties are set.
    if (ComponentState().Contains(csLoading)) {
        streamedActive_ = value;
        return;
    }
    // A request made while the cursor is being opened is ignored, so opening cannot start a second
    // time inside itself.
    if (state_ == dsOpening || value == Active()) return;
    if (value)
        OpenDataSet();
    else
        CloseDataSet();
}

void TDataSet::Loaded() {
    TComponent::Loaded();
    if (std::exchange(streamedActive_, false)) SetActive(true);
}

void TDataSet::OpenDataSet() {
    DoBeforeOpen();
    // Set directly rather than through SetState, so the links hear nothing until the cursor is
    // ready.
    state_ = dsOpening;
    rtl::UndoGuard undo([this] {
        state_ = dsInactive;
        CloseCursor();
    });
    OpenCursor(false);
    // From here on the data set counts as open: an exception in an event handler below leaves it
    // open.
    undo.Dismiss();
    SetState(dsBrowse);
    DoAfterOpen();
    if (!IsEmpty()) DoAfterScroll();
}

void TDataSet::CloseDataSet() {
    if (!IsDestroying()) DoBeforeClose();
    // The links let go of the data set before CloseCursor frees the buffers they read from.
    SetState(dsInactive);
    CloseCursor();
    if (!IsDestroying()) DoAfterClose();
}

void TDataSet::OpenCursor(bool infoQuery) {
    if (infoQuery)
        InternalInitFieldDefs();
    else
        DoInternalOpen();
}

void TDataSet::DoInternalOpen() {
    // Read before InternalOpen, so it records whether the data set had no fields before it was
    // opened.
    defaultFields_ = fields_.Count() == 0;
    InternalOpen();
    // Must precede UpdateBufferCount, which does nothing until this flag is set and otherwise
    // allocates the buffers and fetches the first records.
    internalOpenComplete_ = true;
    UpdateBufferCount();
    // Set last, because ActivateBuffers clears it when the first record arrives.
    bof_ = true;
}

void TDataSet::CloseCursor() {
    blockReadSize_ = 0;
    // Record buffers are released while the descendant's cursor is still open.
    FreeBuffers();
    internalOpenComplete_ = false;
    InternalClose();
}

void TDataSet::CheckActive() const {
    if (!Active()) DatabaseError("Cannot perform this operation on a closed dataset", this);
}

void TDataSet::CheckInactive() const {
    if (Active()) DatabaseError("Cannot perform this operation on an open dataset", this);
}

void TDataSet::InitFieldDefs() {
    // An open cursor can supply the definitions directly; otherwise one is opened for information
    // alone and closed again, also when reading fails.
    if (IsCursorOpen()) {
        InternalInitFieldDefs();
        return;
    }
    {
        rtl::UndoGuard close([this] { CloseCursor(); });
        OpenCursor(true);
        close.Dismiss();
    }
    CloseCursor();
}

void TDataSet::SetState(TDataSetState value) {
    if (state_ == value) return;
    state_ = value;
    // Every change of state starts with a clean slate, so an edit counts as modified only by what
    // happens after it began.
    modified_ = false;
    DataEvent(deUpdateState, 0);
}

TDataSetState TDataSet::SetTempState(TDataSetState value) {
    const TDataSetState old = state_;
    state_ = value;
    // Raising the disable count keeps events from reaching the data sources while the state is
    // borrowed. Each call needs a matching RestoreState, or the controls stay disabled.
    ++disableCount_;
    return old;
}

void TDataSet::RestoreState(TDataSetState value) {
    state_ = value;
    --disableCount_;
}

// ---- navigation ----

void TDataSet::First() {
    CheckBrowseMode();
    DoBeforeScroll();
    // With an empty window GetNextRecord does not reposition the cursor, so fetching goes on from
    // where InternalFirst put it.
    ClearBuffers();
    rtl::Finally(
        [this] {
            InternalFirst();
            GetNextRecords();
        },
        [this] {
            // Set after fetching, because the first fetched record clears both end flags.
            bof_ = true;
            DataEvent(deDataSetChange, 0);
        });
    DoAfterScroll();
}

void TDataSet::Last() {
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    rtl::Finally(
        [this] {
            InternalLast();
            // Records are added in front and the active row moves up with its record, so the last
            // record stays active.
            GetPriorRecords();
        },
        [this] {
            eof_ = true;
            DataEvent(deDataSetChange, 0);
        });
    DoAfterScroll();
}

void TDataSet::Next() {
    if (blockReadSize_ > 0)
        BlockReadNext();
    else
        MoveBy(1);
}

void TDataSet::Prior() {
    MoveBy(-1);
}

int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    // Gives up without scroll events for a distance of 0, for a forward move at eof_ and for a
    // backward move at bof_.
    if ((distance <= 0 || eof_) && (distance >= 0 || bof_)) return 0;
    DoBeforeScroll();
    // Reaching the last record does not set eof_; that takes a further step whose fetch finds
    // nothing.
    bof_ = eof_ = false;
    int moved = 0;
    int shift = 0; // how far the records already in the window moved (negative: towards index 0)
    rtl::Finally(
        [&] {
            for (; distance > 0; --distance, ++moved) {
                if (activeRecord_ < recordCount_ - 1) {
                    ++activeRecord_;
                    continue;
                }
                // Read before fetching, which changes recordCount_. In a full window of 3 with row
                // 2 active, MoveBy(2) fetches two records, drops two from the front and ends with
                // shift -2, the active row still 2 and 2 returned.
                const bool full = recordCount_ == bufferCount_;
                if (!GetNextRecord()) {
                    eof_ = true;
                    break;
                }
                if (full) --shift;
                // GetNextRecord kept the active row on its old record; this moves it to the new
                // one.
                activeRecord_ = recordCount_ - 1;
            }
            for (; distance < 0; ++distance, ++moved) {
                if (activeRecord_ > 0) {
                    --activeRecord_;
                    continue;
                }
                const bool full = recordCount_ == bufferCount_;
                if (!GetPriorRecord()) {
                    bof_ = true;
                    break;
                }
                if (full) ++shift;
                activeRecord_ = 0;
            }
        },
        [&] { DataEvent(deDataSetScroll, shift); });
    DoAfterScroll();
    return moved;
}

void TDataSet::BlockReadNext() {
    MoveBy(1);
}

void TDataSet::SetBlockReadSize(int value) {
    if (value > 0) {
        CheckActive();
        // With this state set, DataEvent passes nothing on, not even this change, so the data
        // sources keep the state they last saw.
        SetState(dsBlockRead);
    } else if (state_ == dsBlockRead) {
        SetState(dsBrowse);
        // The links saw none of the moves made while reading in blocks.
        DataEvent(deDataSetChange, 0);
    }
    blockReadSize_ = value;
}

void TDataSet::Refresh() {
    CheckBrowseMode();
    DoBeforeRefresh();
    // The cursor must stand on the active record, so that Resync finds the same record after the
    // refresh.
    UpdateCursorPos();
    InternalRefresh();
    Resync({});
    DoAfterRefresh();
}

void TDataSet::Resync(TResyncMode mode) {
    if (buffers_.empty()) return;
    TRecordBuffer spare = buffers_[recordCount_];
    // Exact mode, used for bookmarks, accepts no other record and raises an error. Otherwise the
    // next record and then the previous one stand in, as after a delete, and when there is none
    // the window becomes empty.
    if (mode.Contains(rmExact)) {
        CursorPosChanged();
        if (GetRecord(spare, gmCurrent, true) != grOK) DatabaseError("Record not found", this);
    } else if (GetRecord(spare, gmCurrent, false) != grOK && GetRecord(spare, gmNext, false) != grOK &&
               GetRecord(spare, gmPrior, false) != grOK) {
        ClearBuffers();
        DataEvent(deDataSetChange, 0);
        return;
    }
    // The record the cursor is on keeps its row in the window (or goes to the middle).
    int before = mode.Contains(rmCenter) ? (bufferCount_ - 1) / 2 : activeRecord_;
    // The record just read becomes row 0 and, after ActivateBuffers, the whole window. The wanted
    // row was computed above because activeRecord_ is reset here.
    MoveBuffer(recordCount_, 0);
    ActivateBuffers();
    rtl::Finally(
        [&] {
            // With 5 buffers and wanted row 2, two earlier records are fetched, then two later
            // ones. Near the end of the data the last call fills the remaining rows with earlier
            // records.
            while (before > 0 && GetPriorRecord())
                --before;
            GetNextRecords();
            GetPriorRecords();
        },
        [this] { DataEvent(deDataSetChange, 0); });
}

// ---- bookmarks ----

TBookmark TDataSet::GetBookmark() const {
    // Only a stored record has a bookmark to give: a row flagged as inserted, or as standing at
    // either end, yields an empty one.
    if ((state_ != dsBrowse && !IsEditState(state_)) || IsEmpty() || bookmarkSize_ <= 0 ||
        GetBookmarkFlag(ActiveBuffer()) != bfCurrent)
        return {};
    TBookmark bookmark(bookmarkSize_);
    GetBookmarkData(ActiveBuffer(), bookmark.data());
    return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
    // An empty bookmark, such as GetBookmark gives for an empty data set, leaves the position
    // alone.
    if (bookmark.empty()) return;
    CheckBrowseMode();
    DoBeforeScroll();
    InternalGotoBookmark(bookmark.data());
    Resync({rmExact, rmCenter});
    DoAfterScroll();
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
    return 0;
}

// ---- editing ----

void TDataSet::CheckCanModify() const {
    if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", this);
}

// Repeats the operation as long as the handler answers daRetry. daFail, also the choice without a
// handler, rethrows the original error, and daAbort replaces it with the silent EAbort. Exceptions
// other than EDatabaseError pass straight through.
void TDataSet::CheckOperation(const std::function<void()>& operation, const TDataSetErrorEvent& onError) {
    for (;;) {
        try {
            operation();
            return;
        } catch (EDatabaseError& error) {
            TDataAction action = daFail;
            if (onError) onError(this, error, action);
            if (action == daFail) throw;
            if (action == daAbort) Abort();
        }
    }
}

void TDataSet::Edit() {
    if (IsEditState(state_)) return;
    // With no record to edit, editing means adding one.
    if (IsEmpty()) {
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeEdit();
    UpdateCursorPos();
    // Done before the state changes, so a failed edit leaves the data set browsing.
    CheckOperation([this] { InternalEdit(); }, OnEditError);
    GetCalcFields(ActiveBuffer());
    SetState(dsEdit);
    DataEvent(deRecordChange, 0);
    DoAfterEdit();
}

void TDataSet::BeginInsertAppend() {
    // A pending edit is posted or cancelled first, while its record is still the active one.
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeInsert();
    DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
    // The state changes before DoOnNewRecord, so that a handler can already write to fields.
    SetState(dsInsert);
    // A failed new record goes away again.
    rtl::UndoGuard undo([this] {
        UpdateCursorPos();
        SetState(dsBrowse);
        Resync({});
    });
    DoOnNewRecord();
    undo.Dismiss();
    // Defaults filled in by DoOnNewRecord do not count as changes, so CheckBrowseMode later
    // cancels an untouched new record instead of posting it.
    modified_ = false;
    DataEvent(deDataSetChange, 0);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::Insert() {
    BeginInsertAppend();
    // The new record takes the active row; it remembers the record it stands before.
    TBookmark before;
    // Must be read before the buffers move, since the active row is about to become the new
    // record.
    if (recordCount_ > 0 && bookmarkSize_ > 0) {
        before.resize(bookmarkSize_);
        GetBookmarkData(ActiveBuffer(), before.data());
    }
    const bool empty = recordCount_ == 0;
    // The spare slides into the active row. With rows A B C, spare S and row 1 active, the order
    // becomes A S B C; if the window holds 3, C is now the spare and the count stays the same.
    MoveBuffer(recordCount_, activeRecord_);
    TRecordBuffer buffer = buffers_[activeRecord_];
    InitRecord(buffer);
    if (empty)
        SetBookmarkFlag(buffer, bfBOF);
    else if (!before.empty())
        SetBookmarkData(buffer, before.data());
    if (recordCount_ < bufferCount_) ++recordCount_;
    CursorPosChanged();
    InternalInsert();
    EndInsertAppend();
}

void TDataSet::Append() {
    BeginInsertAppend();
    ClearBuffers();
    TRecordBuffer buffer = buffers_[0];
    InitRecord(buffer);
    // The flag makes SetCurrentRecord call InternalLast for this row, so GetPriorRecords fetches
    // the last stored records in front of it.
    SetBookmarkFlag(buffer, bfEOF);
    recordCount_ = 1;
    activeRecord_ = 0;
    bof_ = false;
    GetPriorRecords();
    InternalInsert();
    EndInsertAppend();
}

void TDataSet::Post() {
    // Collects values still pending in the controls, and raises an error when the data set is not
    // being edited.
    UpdateRecord();
    DataEvent(deCheckBrowseMode, 0);
    DoBeforePost();
    // If posting fails, the state is unchanged and the user can correct the record.
    CheckOperation([this] { InternalPost(); }, OnPostError);
    SetState(dsBrowse);
    Resync({});
    DoAfterPost();
}

void TDataSet::Cancel() {
    if (!IsEditState(state_)) return;
    // Unlike Post, this sends no deUpdateRecord, so values pending in the controls are not written
    // to the fields.
    DataEvent(deCheckBrowseMode, 0);
    DoBeforeCancel();
    // Noted now, because SetState below overwrites the state.
    const bool inserting = state_ == dsInsert;
    if (inserting) DoBeforeScroll();
    UpdateCursorPos();
    InternalCancel();
    SetState(dsBrowse);
    Resync({});
    DoAfterCancel();
    if (inserting) DoAfterScroll();
}

void TDataSet::Delete() {
    CheckActive();
    // A new record has not been stored yet, so cancelling it is enough.
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty()) DatabaseError("Cannot perform this operation on an empty dataset", this);
    DataEvent(deCheckBrowseMode, 0);
    DoBeforeDelete();
    DoBeforeScroll();
    // InternalDelete works at the cursor, which may stand on another row of the window after
    // fetching.
    UpdateCursorPos();
    CheckOperation([this] { InternalDelete(); }, OnDeleteError);
    SetState(dsBrowse);
    Resync({});
    DoAfterDelete();
    DoAfterScroll();
}

void TDataSet::CheckBrowseMode() {
    CheckActive();
    DataEvent(deCheckBrowseMode, 0);
    if (!IsEditState(state_)) return;
    // Comes before the test of modified_, because a control writing its pending value is what may
    // set that flag.
    UpdateRecord();
    if (modified_)
        Post();
    else
        Cancel();
}

void TDataSet::UpdateRecord() {
    if (!IsEditState(state_)) DatabaseError("Dataset not in edit or insert mode", this);
    DataEvent(deUpdateRecord, 0);
}

void TDataSet::InternalPost() {
    CheckRequiredFields();
}

// Read-only fields and fields not of kind fkData are exempt, and the first empty required field
// ends the check with an error.
void TDataSet::CheckRequiredFields() {
    for (TField* field : fields_)
        if (field->Required() && !field->ReadOnly() && field->FieldKind() == fkData && field->IsNull())
            DatabaseError(rtl::Format("Field '%s' must have a value", field->DisplayName()));
}

void TDataSet::InternalDelete() {
    DatabaseError("Cannot modify a read-only dataset", this);
}

void TDataSet::SetFieldData(TField*, const void*) {
    DatabaseError("Cannot modify a read-only dataset", this);
}

void TDataSet::InternalHandleException() {
    // Works only inside a catch block; elsewhere std::current_exception returns null.
    HandleApplicationException(std::current_exception());
}

void TDataSet::InitRecord(TRecordBuffer buffer) {
    InternalInitRecord(buffer);
    ClearCalcFields(buffer);
    // Marks the row as not stored yet. Inserting into an empty data set replaces the flag with
    // bfBOF, and Append replaces it with bfEOF.
    SetBookmarkFlag(buffer, bfInserted);
}

// ---- fields ----

bool TDataSet::GetFieldData(int fieldNo, void* buffer) {
    TField* field = FieldByNumber(fieldNo);
    return field && GetFieldData(field, buffer);
}

bool TDataSet::GetFieldData(TField* field, std::vector<char>& buffer) {
    buffer.assign(static_cast<size_t>(field->DataSize()), '\0');
    return GetFieldData(field, buffer.data());
}

rtl::Variant TDataSet::GetStateFieldValue(TDataSetState state, TField* field) {
    // Calculated and lookup fields have no separate value per state, so they give Null.
    if (field->FieldKind() != fkData && field->FieldKind() != fkInternalCalc) return rtl::Variant::Null();
    const TDataSetState old = SetTempState(state);
    const rtl::ScopeExit restore([&] { RestoreState(old); });
    return field->Value();
}

void TDataSet::SetStateFieldValue(TDataSetState state, TField* field, const rtl::Variant& value) {
    const TDataSetState old = SetTempState(state);
    const rtl::ScopeExit restore([&] { RestoreState(old); });
    field->SetValue(value);
}

std::unique_ptr<rtl::TStream> TDataSet::CreateBlobStream(TField*, TBlobStreamMode) {
    return nullptr;
}

TFieldClass TDataSet::GetFieldClass(TFieldType type) const {
    return fieldClasses_ ? fieldClasses_->Get(type) : DefaultFieldClass(type);
}

void TDataSet::CreateFields() {
    for (int i = 0; i < fieldDefs_.Count(); ++i) {
        TFieldDef* def = fieldDefs_[i];
        if (def->DataType() == ftUnknown) continue;
        // Hidden columns get a field only when the definitions ask for hidden fields.
        if (def->Attributes().Contains(faHiddenCol) && !fieldDefs_.HiddenFields()) continue;
        def->CreateField(this);
    }
}

void TDataSet::DestroyFields() {
    fields_.Clear();
}

void TDataSet::BindFields(bool binding) {
    // Offsets are handed out afresh on every binding.
    calcFieldsSize_ = 0;
    if (!binding) return;
    for (TField* field : fields_) {
        if (field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup) {
            // Each calculated value is followed by its null flag byte.
            field->SetOffset(calcFieldsSize_);
            // A field of 4 bytes at offset 0 has its flag at 4, and the next field starts at 5.
            calcFieldsSize_ += field->DataSize() + 1;
            continue;
        }
        // Fields of the other kinds are matched to the definitions by name, so their order does
        // not matter; a name without a definition stops the binding.
        const int index = fieldDefs_.IndexOf(field->FieldName());
        if (index < 0) DatabaseError(rtl::Format("Field '%s' not found", field->DisplayName()), this);
        const TFieldDef* def = fieldDefs_[index];
        CheckFieldCompatibility(field, def);
        field->SetFieldNo(def->FieldNo());
    }
}

void TDataSet::CheckFieldCompatibility(TField* field, const TFieldDef* fieldDef) const {
    if (BaseFieldType(field->DataType()) != BaseFieldType(fieldDef->DataType()))
        DatabaseError(rtl::Format("Type mismatch for field '%s', expecting: %s actual: %s",
                                  field->DisplayName(), FieldTypeName(field->DataType()),
                                  FieldTypeName(fieldDef->DataType())),
                      this);
}

std::vector<TField*> TDataSet::GetFieldList(std::string_view fieldNames) const {
    std::vector<TField*> list;
    size_t start = 0;
    while (start <= fieldNames.size()) {
        // Without a further semicolon find returns npos, which min cuts to the end of the text.
        // For "ID; Name" the pieces are 0 to 2 and 3 to 8; the next start, 9, ends the loop.
        // Blanks are trimmed and empty pieces skipped.
        const size_t end = std::min(fieldNames.find(';', start), fieldNames.size());
        std::string_view name = fieldNames.substr(start, end - start);
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        if (!name.empty()) list.push_back(FieldByName(name));
        start = end + 1;
    }
    return list;
}

rtl::Variant TDataSet::FieldValues(std::string_view fieldNames) const {
    const std::vector<TField*> fields = GetFieldList(fieldNames);
    // One field gives its plain value; several give an array in the order named, and no names give
    // an empty array.
    if (fields.size() == 1) return fields.front()->Value();
    rtl::VariantArray values;
    for (const TField* field : fields)
        values.push_back(field->Value());
    return rtl::Variant(values);
}

void TDataSet::CalculateFields(TRecordBuffer) {
    // Lookup values are filled in first, so the calculation event can use them.
    for (TField* field : fields_)
        if (field->FieldKind() == fkLookup) field->CalcLookupValue();
    DoOnCalcFields();
}

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
    if (calcFieldsSize_ <= 0) return;
    // In this state a field change does not start another calculation in DataEvent, and the raised
    // disable count hides the intermediate values from the data sources.
    const TDataSetState old = SetTempState(dsCalcFields);
    calcBuffer_ = buffer;
    const rtl::ScopeExit restore([&] { RestoreState(old); });
    ClearCalcFields(buffer);
    CalculateFields(buffer);
}

// ---- searching ----

bool TDataSet::Locate(const std::string&, const rtl::Variant&, TLocateOptions) {
    return false;
}

rtl::Variant TDataSet::Lookup(const std::string&, const rtl::Variant&, const std::string&) {
    return rtl::Variant::Null();
}

// ---- data events ----

void TDataSet::DataEvent(TDataEvent event, intptr_t info) {
    switch (event) {
    case deFieldChange: {
        const auto* field = reinterpret_cast<TField*>(info);
        // Changes to calculated and lookup fields do not mark the record as modified.
        if (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc) {
            modified_ = true;
            if (autoCalcFields_ && state_ != dsSetKey && state_ != dsCalcFields && ActiveBuffer())
                GetCalcFields(ActiveBuffer());
        }
        break;
    }
    case deLayoutChange:
        // Remembered for EnableControls, which then reports a layout change in place of the plain
        // data set change.
        if (ControlsDisabled()) enableEvent_ = deLayoutChange;
        break;
    case dePropertyChange:
        fieldDefs_.SetUpdated(false);
        break;
    default:
        break;
    }
    if (!ControlsDisabled() && state_ != dsBlockRead)
        NotifyDataSources(event, info);
    else if (event == deUpdateState && state_ == dsInactive)
        NotifyDataSources(event, info); // the links must let go of a closed data set even now
    // The field's own Change runs last, after the links were told, and also while controls are
    // disabled.
    if (event == deFieldChange) reinterpret_cast<TField*>(info)->Change();
}

void TDataSet::NotifyDataSources(TDataEvent event, intptr_t info) {
    // Copy: a handler may detach a data source.
    const std::vector<TDataSource*> sources = dataSources_;
    for (TDataSource* source : sources)
        if (std::find(dataSources_.begin(), dataSources_.end(), source) != dataSources_.end())
            source->DataEvent(event, info);
}

void TDataSet::DisableControls() {
    // Calls nest: the outermost one records the state and resets the event to send later.
    if (disableCount_ == 0) {
        disableState_ = state_;
        enableEvent_ = deDataSetChange;
    }
    ++disableCount_;
}

void TDataSet::EnableControls() {
    // A surplus call is ignored, and of nested calls the last one reports.
    if (disableCount_ == 0 || --disableCount_ != 0) return;
    // The data sources compare the state with what they last saw themselves.
    DataEvent(deUpdateState, 0);
    // If the data set was closed at either end of the period, the state event alone is enough;
    // otherwise the links must also reread the records.
    if (disableState_ != dsInactive && state_ != dsInactive) DataEvent(enableEvent_, 0);
}

bool TDataSet::IsLinkedTo(const TDataSource* dataSource) const {
    // Follows the chain of masters upwards from the source and stops at a source without a data
    // set or a data set without a source.
    while (dataSource) {
        const TDataSet* dataSet = dataSource->DataSet();
        if (!dataSet) break;
        if (dataSet == this) return true;
        dataSource = dataSet->GetDataSource();
    }
    return false;
}

void TDataSet::AddDataSource(TDataSource* dataSource) {
    dataSources_.push_back(dataSource);
    // The links of the new source may need a larger window than the present one.
    UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* dataSource) {
    std::erase(dataSources_, dataSource);
    UpdateBufferCount();
}

// ---- buffer window ----

void TDataSet::ActivateBuffers() {
    recordCount_ = 1;
    activeRecord_ = 0;
    currentRecord_ = 0;
    bof_ = eof_ = false;
}

void TDataSet::ClearBuffers() {
    recordCount_ = 0;
    activeRecord_ = 0;
    currentRecord_ = -1;
    bof_ = eof_ = true;
}

// Moves one buffer to a new place while the others keep their order: moving 0 to 3 turns A B C S
// into B C S A. Only pointers move, the record contents stay where they are.
void TDataSet::MoveBuffer(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    const auto first = buffers_.begin();
    if (curIndex < newIndex)
        std::rotate(first + curIndex, first + curIndex + 1, first + newIndex + 1);
    else
        std::rotate(first + newIndex, first + curIndex, first + curIndex + 1);
}

void TDataSet::SetCurrentRecord(int index) {
    if (currentRecord_ == index) return;
    TRecordBuffer buffer = buffers_[index];
    // A row flagged bfBOF or bfEOF has no stored neighbour to return to, so the cursor goes to
    // that end of the data instead.
    switch (GetBookmarkFlag(buffer)) {
    case bfCurrent:
    case bfInserted:
        InternalSetToRecord(buffer);
        break;
    case bfBOF:
        InternalFirst();
        break;
    case bfEOF:
        InternalLast();
        break;
    }
    currentRecord_ = index;
}

void TDataSet::UpdateCursorPos() {
    // With an empty window there is no row to go to, and the cursor stays where it is.
    if (recordCount_ > 0) SetCurrentRecord(activeRecord_);
}

void TDataSet::SetActiveRecord(int index) {
    RTL_ASSERT(index >= 0 && (index < recordCount_ || recordCount_ == 0));
    // The cursor does not follow at once; UpdateCursorPos moves it when an operation needs it
    // there.
    activeRecord_ = index;
}

bool TDataSet::GetNextRecord() {
    // The fetch reads the record after the cursor, so the cursor must first stand on the window's
    // last row.
    if (recordCount_ > 0) SetCurrentRecord(recordCount_ - 1);
    if (GetRecord(buffers_[recordCount_], gmNext, true) != grOK) {
        CursorPosChanged();
        return false;
    }
    if (recordCount_ == 0) {
        ActivateBuffers();
        return true;
    }
    if (recordCount_ < bufferCount_) {
        ++recordCount_;
    } else {
        // The first record leaves the window; its buffer becomes the spare.
        MoveBuffer(0, recordCount_);
        // The active row follows its record. When that record was row 0 it has left the window,
        // and the new row 0 becomes active.
        if (activeRecord_ > 0) --activeRecord_;
    }
    currentRecord_ = recordCount_ - 1;
    return true;
}

bool TDataSet::GetPriorRecord() {
    if (recordCount_ > 0) SetCurrentRecord(0);
    if (GetRecord(buffers_[recordCount_], gmPrior, true) != grOK) {
        CursorPosChanged();
        return false;
    }
    if (recordCount_ == 0) {
        ActivateBuffers();
        return true;
    }
    // The new record goes first; when the window is full the last record falls into the spare.
    MoveBuffer(recordCount_, 0);
    if (recordCount_ < bufferCount_) {
        ++recordCount_;
        ++activeRecord_;
    } else if (activeRecord_ < recordCount_ - 1) {
        // In a full window the active record moves down with the others; if it was in the last row
        // it has dropped out, and the last row stays active.
        ++activeRecord_;
    }
    currentRecord_ = 0;
    return true;
}

int TDataSet::GetNextRecords() {
    int count = 0;
    // The size test comes first, so a full window is never scrolled by this loop.
    while (recordCount_ < bufferCount_ && GetNextRecord())
        ++count;
    return count;
}

int TDataSet::GetPriorRecords() {
    int count = 0;
    while (recordCount_ < bufferCount_ && GetPriorRecord())
        ++count;
    return count;
}

void TDataSet::UpdateBufferCount() {
    if (!internalOpenComplete_) return;
    // At least one record is held, even when no link is attached.
    int count = 1;
    for (const TDataSource* source : dataSources_)
        for (const TDataLink* link : source->links_)
            count = std::max(count, link->bufferCount_);
    SetBufferCount(count);
}

void TDataSet::SetBufferCount(int value) {
    if (value == bufferCount_) return;
    int shift = 0; // how the records kept in the window moved
    if (value < bufferCount_) {
        // Keep the active record: drop records before it first, then after it.
        const int drop = std::max(0, activeRecord_ - (value - 1));
        if (drop > 0 && recordCount_ > 0) {
            std::rotate(buffers_.begin(), buffers_.begin() + drop, buffers_.begin() + recordCount_);
            recordCount_ -= drop;
            activeRecord_ -= drop;
            // The cursor's row moves along with the rest; if it was dropped, the cursor matches no
            // row any more.
            currentRecord_ = currentRecord_ >= drop ? currentRecord_ - drop : -1;
            shift = -drop;
        }
        recordCount_ = std::min(recordCount_, value);
        if (currentRecord_ >= recordCount_) currentRecord_ = -1;
        // The buffer at index value is kept as the spare.
        for (size_t i = value + 1; i < buffers_.size(); ++i)
            FreeRecordBuffer(buffers_[i]);
        buffers_.resize(value + 1);
        bufferCount_ = value;
    } else {
        while (static_cast<int>(buffers_.size()) < value + 1)
            buffers_.push_back(AllocRecordBuffer());
        bufferCount_ = value;
        GetNextRecords();
        // Records added at the end leave the existing rows in place; those added in front push the
        // rows back by their number, which is the shift the links need.
        if (recordCount_ > 0) shift = GetPriorRecords();
    }
    for (const TDataSource* source : dataSources_)
        for (TDataLink* link : source->links_)
            if (link->Active()) link->UpdateRange(shift);
}

void TDataSet::FreeBuffers() {
    for (TRecordBuffer& buffer : buffers_)
        FreeRecordBuffer(buffer);
    buffers_.clear();
    // Zero makes the next opening allocate buffers again, because SetBufferCount returns early
    // when the count is unchanged.
    bufferCount_ = 0;
    ClearBuffers();
}

} // namespace data
