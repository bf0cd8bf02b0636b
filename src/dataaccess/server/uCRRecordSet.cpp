/*
 * Runs a command and brings its rows into the memory store block by block. Opening leads through
 * InternalOpen to ExecuteAndFetch, which executes unless the command has already run, then reads
 * one block or all of them; GetNextRecord calls Fetch again when the visible rows run out. The
 * cursor state of the command is shared by these steps and tells whether to execute and whether
 * rows are still to come. Undo guards return the command to a usable state when a step throws.
 */
#include "dataaccess/server/uCRRecordSet.h"

#include "dataaccess/server/uCRAccess.h"
#include "dataaccess/server/uCRConnection.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/ScopeExit.h"

namespace dataaccess {

// ---- TCRFieldDesc

const std::string& TCRFieldDesc::GetActualNameQuoted(const TCRRecordSet& recordSet, bool alwaysQuote) {
    // Slot 0 keeps the name quoted when needed, slot 1 the name always quoted. Neither is computed
    // twice, so the server name and the table must be set before the first call.
    const int slot = alwaysQuote ? 1 : 0;
    if (!quotedKnown_[slot]) {
        const TTableInfoClass& rules = tableInfo_ ? tableInfo_->ClassType() : recordSet.GetTableInfoClass();
        actualNameQuoted_[slot] = rules.NormalizeName(ServerName, alwaysQuote);
        quotedKnown_[slot] = true;
    }
    return actualNameQuoted_[slot];
}

// ---- TCRRecordSet

TCRRecordSet::TCRRecordSet(std::unique_ptr<TCRCommand> command)
    : command_(std::move(command)),
      tablesInfo_(std::make_unique<TCRTablesInfo>(command_->GetTableInfoClass())) {}

TCRRecordSet::~TCRRecordSet() = default;

bool TCRRecordSet::GetConvertLineBreaks() const {
    const TCRConnection* connection = command_->Connection();
    return connection && connection->ConvertEOL();
}

void TCRRecordSet::Prepare() {
    if (Prepared()) return;
    // If a step below throws, a record set already marked prepared is fully unprepared, otherwise
    // only the command is.
    rtl::UndoGuard undo([this] {
        if (Prepared())
            TMemData::Unprepare();
        else
            InternalUnprepare();
    });
    TMemData::Prepare();
    // Other statements have no known columns yet; ExecuteAndFetch sets up their fields after the
    // run.
    if (commandType_ == ctCursor) ComputeRecordLayout();
    undo.Dismiss();
}

void TCRRecordSet::Unprepare() {
    // The base goes first because field descriptors hold unowned pointers to the tables cleared
    // next.
    TMemData::Unprepare();
    tablesInfo_->Clear();
}

void TCRRecordSet::InternalOpen() {
    TMemData::InternalOpen();
    eof_ = false;
    ExecuteAndFetch();
}

void TCRRecordSet::ExecuteAndFetch() {
    // After a failure an executed cursor goes back to inactive, or the next open would take the
    // old run for a fresh result and skip the execution.
    rtl::UndoGuard undo([this] {
        if (!Prepared()) InternalUnprepare();
        if (command_->GetCursorState() == csExecuted) command_->SetCursorState(csInactive);
    });
    // Executing may change commandType_, so the earlier value is kept to tell whether Prepare
    // already laid out the fields.
    const TCommandType typeBefore = commandType_;
    // A statement that was executed and turned out to return rows is read, not run again.
    if (command_->GetCursorState() != csExecuted) ExecCommand();
    if (typeBefore != ctCursor || ReinitFieldsAfterExecute()) InitFields();
    if (fetchAll_)
        FetchAll();
    else
        Fetch();
    undo.Dismiss();
}

// Only looks ahead and leaves the current position alone. Rows hidden by a filter are skipped.
PItemHeader TCRRecordSet::NextVisibleItem() {
    PItemHeader item = bof_ || !CurrentItem() ? FirstItem() : CurrentItem()->Next;
    while (item && IsOmitted(item))
        item = item->Next;
    return item;
}

void TCRRecordSet::GetNextRecord(void* record) {
    if (eof_) return;
    // A fetched block may consist wholly of filtered rows, so fetching goes on until one is
    // visible or no rows come. After the break the base call still runs and reports the end of
    // data.
    while (!NextVisibleItem()) {
        if (!Fetch()) break;
        if (uniDirectional_) {
            // The new block stands alone: the rows read before it are gone.
            FirstItem()->Prev = nullptr;
            LastItem()->Next = nullptr;
            // The current item belonged to the block that is gone, so reading restarts at the head
            // of the new one.
            SetToBegin();
        }
    }
    TMemData::GetNextRecord(record);
}

void TCRRecordSet::GetPriorRecord(void* record) {
    if (uniDirectional_)
        SetToBegin();
    else
        TMemData::GetPriorRecord(record);
}

bool TCRRecordSet::FilterUpdated() {
    const bool empty = TMemData::FilterUpdated();
    // The base may find no visible row and set the end of data, yet rows still on the server could
    // pass the filter. GetNextRecord returns at once while eof_ is set, so it is cleared.
    if (!IsFetchComplete()) eof_ = false;
    return empty;
}

void TCRRecordSet::SortItems() {
    if (Active() && !SortColumns().empty()) FetchAll();
    TMemData::SortItems();
}

void TCRRecordSet::GetSortDefaults(bool& descending, TSortType& sortType) const {
    TMemData::GetSortDefaults(descending, sortType);
    if (const TCRConnection* connection = command_->Connection())
        sortType = static_cast<TSortType>(connection->DefaultSortType());
}

void TCRRecordSet::DoBeforeFetch(bool& cancel) {
    // A pending BreakFetch is only the proposal; the event handler sees it and has the last word.
    cancel = waitForFetchBreak_;
    if (OnBeforeFetch) OnBeforeFetch(*this, cancel);
    // A cancelled fetch of all rows falls back to block fetching, so the result still counts as
    // incomplete.
    if (cancel && command_->GetCursorState() == csFetchingAll) command_->SetCursorState(csFetching);
}

void TCRRecordSet::DoAfterFetch() {
    if (OnAfterFetch) OnAfterFetch(*this);
}

void TCRRecordSet::ResetForNewSQL() {
    if (Prepared())
        Unprepare();
    else
        InternalUnprepare();
}

// All five conditions must hold, because any one of them alone is something ResetForNewSQL would
// drop.
bool TCRRecordSet::HoldsNothingOfItsText() const {
    return !Prepared() && !command_->GetPrepared() && command_->GetCursorState() == csInactive &&
           commandType_ == ctUnknown && tablesInfo_->Count() == 0;
}

void TCRRecordSet::ExecCommand() {
    command_->Execute(1);
    // A break requested during the previous result must not cancel the first fetch of this one.
    waitForFetchBreak_ = false;
}

void TCRRecordSet::FetchAll() {
    while (Fetch()) {
    }
}

bool TCRRecordSet::IsFetchComplete() const {
    RTL_ASSERT(command_);
    const TCursorState state = command_->GetCursorState();
    // An inactive cursor counts as complete too, since it has nothing to deliver.
    return state == csInactive || state == csFetched;
}

bool TCRRecordSet::SetProp(int prop, const rtl::Variant& value) {
    switch (prop) {
    case prUniDirectional:
        uniDirectional_ = value.AsBoolean();
        // Reading forward keeps a single block, which rules out holding all rows. Switching back
        // later does not restore the option.
        if (uniDirectional_) fetchAll_ = false;
        break;
    case prFetchRows:
        fetchRows_ = static_cast<int32_t>(value.AsInt64());
        break;
    case prFetchAll:
        // The request is ignored while locked, and in unidirectional mode it always gives false.
        if (!lockFetchAll_) fetchAll_ = value.AsBoolean() && !uniDirectional_;
        break;
    case prLongStrings:
        longStrings_ = value.AsBoolean();
        break;
    case prEnableEmptyStrings:
        SetEnableEmptyStrings(value.AsBoolean());
        break;
    case prFlatBuffers:
        flatBuffers_ = value.AsBoolean();
        break;
    case prIndexFieldNames:
        SetIndexFieldNames(value.AsString());
        break;
    case prCompressBlobMode:
        command_->SetProp(prCompressBlobMode, value);
        break;
    case prReadOnly:
        break; // the data set keeps it
    case prLockFetchAll:
        lockFetchAll_ = value.AsBoolean();
        break;
    default:
        UnknownPropError(prop);
    }
    return true;
}

bool TCRRecordSet::GetProp(int prop, rtl::Variant& value) {
    if (prop != prFetchAll) UnknownPropError(prop);
    value = fetchAll_;
    return true;
}

} // namespace dataaccess
