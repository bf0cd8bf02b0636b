/*
 * Carries a data set through its work on a server: binding, preparing, opening, fetching,
 * refreshing, executing, following a master and handing edits to the updater. Server work runs
 * between BeginConnection and EndConnection, which count uses of the connection. Three flags
 * (prepareHeld_, openHeld_, executionHeld_) remember uses that outlast a single call, so that each
 * is given back once. The record set owns the server command and lends it to command_, and
 * SetRecordStore ties and unties the two. Open, refresh and execute run in loops that start again
 * when a failover has made a new session.
 */
#include "components/uDADataSet.h"
#include "components/uDASQLHelpers.h"

#include "components/uDAConnection.h"
#include "components/uDADataSetUpdater.h"
#include "components/uDASQLMonitor.h"
#include "components/uDATransaction.h"
#include "components/uDAUpdateSQL.h"
#include "dataaccess/server/uCRAccess.h"
#include "dataaccess/server/uCRConnection.h"
#include "dataaccess/store/uDAError.h"
#include "dataaccess/store/uDataUtils.h"
#include "dataaccess/store/uMemData.h"
#include "dataaccess/store/uTimer.h"
#include "dataaccess/store/uXMLWriter.h"
#include "platform/data/DataError.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Utf.h"

#include <algorithm>
#include <cctype>

namespace components {

using namespace data;

namespace {

// The next name of a ";"-separated list from `pos`; false at its end.
bool NextName(const std::string& list, size_t& pos, std::string& name) {
    // After the last name `pos` stands one past the end of the list, which ends the next call. For
    // "a;b" the names start at 0 and 2, then `pos` is 4 and the answer is false. An empty list
    // still gives one empty name.
    if (pos > list.size()) return false;
    size_t end = list.find(';', pos);
    if (end == std::string::npos) end = list.size();
    name = TrimBlanks(list.substr(pos, end - pos));
    pos = end + 1;
    return true;
}

} // namespace

// ---- Detail link

void TDADetailDataLink::ActiveChanged() {
    // A closed detail ignores its master here: OpenCursor and InternalOpen read the master's
    // values when it opens.
    if (dataSet_->Active()) dataSet_->HandleMasterChange();
}

void TDADetailDataLink::RecordChanged(TField* field) {
    // A change of one field, or a change while the master is being edited or inserted, does not
    // move the detail. Otherwise each value typed into the master could send the detail's query
    // again.
    if (!field && DataSet() && DataSet()->State() != dsEdit && DataSet()->State() != dsInsert)
        dataSet_->HandleMasterChange();
}

TDataSet* TDADetailDataLink::GetDetailDataSet() const {
    return dataSet_;
}

// ---- What the connection asks

TDADataSetClient::TDADataSetClient(TCustomDADataSet& dataSet,
                                   TCustomConnection::TConnectChangeEvent onConnectChange)
    : TDAConnectionClient(dataSet, std::move(onConnectChange)), dataSet_(dataSet) {}

void TDADataSetClient::ServerConnectionChanged(dataaccess::TCRConnection* connection) {
    if (dataSet_.RecordSet()) dataSet_.RecordSet()->SetConnection(connection);
}

bool TDADataSetClient::NeedsSession(bool refreshing) const {
    // With FetchAll off, 25 rows read of 100 means the rest live in the lost session, so it is
    // needed. Once the last row is read only a prepared statement still ties the data set to it.
    return !refreshing &&
           (dataSet_.Prepared() || (dataSet_.Active() && !dataSet_.FetchAll() && !dataSet_.Fetched()));
}

bool TDADataSetClient::HoldsCachedUpdates() const {
    return dataSet_.Active() && dataSet_.CachedUpdates();
}

void TDADataSetClient::ApplyCachedUpdates() {
    // The former setting comes back even when ApplyUpdates throws. WriteAutoCommit also passes
    // each value to the server command, so the two agree during and after the run.
    const bool autoCommit = dataSet_.AutoCommit();
    dataSet_.WriteAutoCommit(false);
    rtl::Finally([&] { dataSet_.ApplyUpdates(); }, [&] { dataSet_.WriteAutoCommit(autoCommit); });
}

void TDADataSetClient::CommitCachedUpdates() {
    dataSet_.CommitUpdates();
}

// ---- Options

TDADataSetOptions::TDADataSetOptions(TCustomDADataSet* owner) : dataSet_(owner) {}

void TDADataSetOptions::WriteRecordSetProp(int prop, const rtl::Variant& value) const {
    // Without a record set the value just stays in the options; WriteRecordSetSettings hands it
    // over when a store is installed. The same holds for WriteCommandProp.
    if (dataaccess::TCRRecordSet* recordSet = dataSet_->RecordSet()) recordSet->SetProp(prop, value);
}

void TDADataSetOptions::WriteCommandProp(int prop, const rtl::Variant& value) const {
    if (dataaccess::TCRRecordSet* recordSet = dataSet_->RecordSet())
        recordSet->Command()->SetProp(prop, value);
}

void TDADataSetOptions::SetRequiredFields(bool value) {
    if (value == requiredFields_) return;
    requiredFields_ = value;
    dataSet_->SetRequiredFields(value);
    // The definitions are marked out of date even while closed, so that the next use reads them
    // under the new rule; an open data set rebuilds them at once.
    dataSet_->FieldDefs().SetUpdated(false);
    if (dataSet_->Active()) dataSet_->FieldDefs().Update();
}

void TDADataSetOptions::SetNumberRange(bool value) {
    numberRange_ = value;
    dataSet_->SetNumberRange(value);
}

void TDADataSetOptions::SetAutoPrepare(bool value) {
    if (value == autoPrepare_) return;
    // A statement prepared under the old setting goes first, along with the connection use that it
    // holds.
    dataSet_->UnPrepare();
    autoPrepare_ = value;
}

void TDADataSetOptions::SetTrimFixedChar(bool value) {
    trimFixedChar_ = value;
    if (dataSet_->RecordStore()) dataSet_->RecordStore()->SetTrimFixedChar(value);
}

void TDADataSetOptions::SetTrimVarChar(bool value) {
    trimVarChar_ = value;
    if (dataSet_->RecordStore()) dataSet_->RecordStore()->SetTrimVarChar(value);
}

void TDADataSetOptions::SetLongStrings(bool value) {
    // The check runs even when the value stays the same, unlike in the setters that compare first.
    // AssignTo allows for this.
    dataSet_->CheckInactive();
    longStrings_ = value;
    WriteRecordSetProp(dataaccess::prLongStrings, value);
    dataSet_->FieldDefs().SetUpdated(false);
}

void TDADataSetOptions::SetFlatBuffers(bool value) {
    dataSet_->CheckInactive();
    flatBuffers_ = value;
    WriteRecordSetProp(dataaccess::prFlatBuffers, value);
}

void TDADataSetOptions::SetQuoteNames(bool value) {
    quoteNames_ = value;
    WriteCommandProp(dataaccess::prQuoteNames, value);
}

void TDADataSetOptions::SetCompressBlobMode(TCompressBlobMode value) {
    if (value == compressBlobMode_) return;
    dataSet_->CheckInactive();
    compressBlobMode_ = value;
    WriteRecordSetProp(dataaccess::prCompressBlobMode, static_cast<int>(value));
    dataSet_->FieldDefs().SetUpdated(false);
}

void TDADataSetOptions::SetLocalMasterDetail(bool value) {
    if (value == localMasterDetail_) return;
    dataSet_->CheckInactive();
    localMasterDetail_ = value;
    // The option has to be stored before this call, which reads it to decide whether the record
    // set gets the filter.
    dataSet_->InstallLocalMasterDetail();
}

bool TDADataSetOptions::CacheCalcFields() const {
    // The base class keeps this value, so the options hold no copy that could drift from it. The
    // qualified name reaches the base's own method.
    return dataSet_->TMemDataSet::CacheCalcFields();
}

void TDADataSetOptions::SetCacheCalcFields(bool value) {
    if (value == CacheCalcFields()) return;
    dataSet_->CheckInactive();
    dataSet_->TMemDataSet::SetCacheCalcFields(value);
}

void TDADataSetOptions::SetEnableBCD(bool value) {
    if (value == enableBCD_) return;
    dataSet_->CheckInactive();
    enableBCD_ = value;
    WriteCommandProp(dataaccess::prEnableBCD, value);
}

void TDADataSetOptions::SetEnableFMTBCD(bool value) {
    if (value == enableFMTBCD_) return;
    dataSet_->CheckInactive();
    enableFMTBCD_ = value;
    WriteCommandProp(dataaccess::prEnableFMTBCD, value);
}

void TDADataSetOptions::AssignTo(TPersistent* dest) const {
    auto* other = dynamic_cast<TDADataSetOptions*>(dest);
    if (!other) {
        TPersistent::AssignTo(dest);
        return;
    }
    other->SetSetFieldsReadOnly(setFieldsReadOnly_);
    other->SetRequiredFields(requiredFields_);
    other->SetStrictUpdate(strictUpdate_);
    other->SetNumberRange(numberRange_);
    other->SetQueryRecCount(queryRecCount_);
    other->SetAutoPrepare(autoPrepare_);
    other->SetReturnParams(returnParams_);
    other->SetTrimFixedChar(trimFixedChar_);
    other->SetTrimVarChar(trimVarChar_);
    // SetLongStrings and SetFlatBuffers insist on a closed data set even for an unchanged value.
    // Comparing first lets equal options be assigned to an open data set.
    if (other->LongStrings() != longStrings_) other->SetLongStrings(longStrings_);
    other->SetRemoveOnRefresh(removeOnRefresh_);
    if (other->FlatBuffers() != flatBuffers_) other->SetFlatBuffers(flatBuffers_);
    other->SetQuoteNames(quoteNames_);
    other->SetDetailDelay(detailDelay_);
    other->SetCompressBlobMode(compressBlobMode_);
    other->SetFullRefresh(fullRefresh_);
    other->SetLocalMasterDetail(localMasterDetail_);
    other->SetFieldsOrigin(fieldsOrigin_);
    other->SetDefaultValues(defaultValues_);
    other->SetUpdateBatchSize(updateBatchSize_);
    other->SetUpdateAllFields(updateAllFields_);
    other->SetCacheCalcFields(CacheCalcFields());
    other->SetEnableBCD(enableBCD_);
    other->SetEnableFMTBCD(enableFMTBCD_);
}

// ---- Construction

TCustomDADataSet::TCustomDADataSet(TComponent* owner) : TCustomDADataSet(owner, TDeferInit{}) {
    // Runs after the delegated constructor has set up the base and the detail link.
    Init();
}

// Leaves Init to the caller. A virtual call made while a base constructor runs does not reach a
// descendant's override, so a descendant that supplies its own command or options calls Init from
// its own constructor.
TCustomDADataSet::TCustomDADataSet(TComponent* owner, TDeferInit)
    : TMemDataSet(owner), detailLink_(std::make_unique<TDADetailDataLink>(this)) {}

void TCustomDADataSet::Init() {
    for (int type = 0; type < kStatementTypeCount; ++type) {
        // Statement types that the class does not support keep a null slot, which is why the loops
        // over updateSQL_ test each list before using it.
        if (!GetUpdateStatementTypes().Contains(static_cast<TStatementType>(type))) continue;
        updateSQL_[type] = std::make_unique<rtl::TStringList>();
        updateSQL_[type]->OnChange = [this](rtl::TStringList&) { ScanMacros(); };
    }
    command_ = CreateCommand();
    command_->SetDataSet(this);
    options_ = CreateOptions();
    SetRequiredFields(options_->RequiredFields());
}

TCustomDADataSet::~TCustomDADataSet() {
    // Announced before the close, because CloseCursor and UnPrepare ask IsDestroying and then
    // leave out the work on update objects, field definitions and table information.
    Destroying();
    CloseReportingErrors([this] {
        Close();
        UnPrepare();
    });
    // Leaving the connection comes after the close, since the uses still held are given back
    // through it.
    client_.Release();
    // The handlers would call ScanMacros, which needs command_, and the lists themselves outlive
    // command_.
    for (auto& list : updateSQL_)
        if (list) list->OnChange = nullptr;
    detailTimer_.reset();
    if (updateObject_) updateObject_->SetDataSet(nullptr);
    // Takes the borrowed server command away from command_ before the record set that owns it is
    // freed. command_ must still exist at this point, hence the order of the two lines.
    SetRecordStore(nullptr);
    command_.reset();
}

std::unique_ptr<TCustomDASQL> TCustomDADataSet::CreateCommand() {
    return std::make_unique<TCustomDASQL>(nullptr);
}

std::unique_ptr<TDADataSetOptions> TCustomDADataSet::CreateOptions() {
    return std::make_unique<TDADataSetOptions>(this);
}

std::unique_ptr<TDataSetService> TCustomDADataSet::CreateDataSetService() const {
    auto service = std::make_unique<TDADataSetService>(const_cast<TCustomDADataSet*>(this));
    service->CreateHelpers();
    return service;
}

TDADataSetService* TCustomDADataSet::DADataSetService() const {
    // The unchecked cast relies on CreateDataSetService: an override of it has to return a
    // TDADataSetService or a class derived from it.
    return static_cast<TDADataSetService*>(DataSetService());
}

TStatementTypes TCustomDADataSet::GetUpdateStatementTypes() const {
    return {stInsert, stUpdate, stDelete, stLock, stRefresh};
}

void TCustomDADataSet::SetUpdateSQL(TStatementType type, const rtl::TStringList& lines) {
    rtl::TStringList* list = updateSQL_[type].get();
    RTL_ASSERT(list);
    // Holding back the change event until EndUpdate lets the macros be scanned once for the whole
    // text instead of once for each line. EndUpdate runs even if the assignment throws.
    list->BeginUpdate();
    rtl::Finally([&] { list->Assign(lines); }, [&] { list->EndUpdate(); });
}

void TCustomDADataSet::ScanMacros() {
    // The macros of the query and of its update statements share one list, so all texts are
    // scanned together. A macro used only in the update statement would otherwise be missing from
    // the list.
    std::string text = command_->SQLText();
    for (const auto& list : updateSQL_)
        if (list) text += list->Text();
    rtl::FlagScope scanning(command_->scanningMacros_);
    // With MacroCheck off the scan gets an empty text instead of being left out.
    Macros().Scan(command_->MacroCheck() ? text : std::string());
}

// ---- Connection binding

void TCustomDADataSet::SetConnection(TCustomDAConnection* value) {
    if (value == client_.Connection()) return;
    // Closes and unprepares while the old connection is still linked, so the uses held are given
    // back to the connection that counted them.
    if (client_.Connection()) Disconnect(true);
    client_.SetConnection(value);
    // The new connection may have no server connection before its first connect. BeginConnection
    // then finds the mismatch through IsBoundTo and binds again.
    if (recordSet_) recordSet_->SetConnection(value ? value->IConnection() : nullptr);
    DataEvent(dePropertyChange, 0);
}

void TCustomDADataSet::DetachFromConnection() {
    RTL_ASSERT_MSG(!Active() || fetchAll_, "Only a data set with all its rows can leave its connection");
    // Cuts the link directly because SetConnection would close the data set, while here the rows
    // are meant to stay readable. That is also why an open data set must have FetchAll on.
    client_.SetConnection(nullptr);
    if (recordSet_) recordSet_->SetConnection(nullptr);
}

void TCustomDADataSet::Notification(TComponent* component, TOperation operation) {
    TMemDataSet::Notification(component, operation);
    if (operation != opRemove) return;
    if (client_.Forget(component)) {
        if (recordSet_) recordSet_->SetConnection(nullptr);
        // The flags are dropped without EndConnection: the connection that counted these uses is
        // going away and must not be called.
        executionHeld_ = openHeld_ = prepareHeld_ = false;
    }
}

void TCustomDADataSet::ConnectChange(TCustomConnection*, bool connecting) {
    if (connecting) return;
    TCustomDAConnection* connection = UsedConnection();
    // In the disconnected mode the rows stay open and only the parameters are told of the
    // disconnect. Otherwise the data set closes and unprepares. A connect needs nothing here, as
    // binding happens at the next use.
    Disconnect(!(connection && connection->Options().DisconnectedMode()));
}

void TCustomDADataSet::Disconnect(bool abort) {
    if (abort) {
        Close();
        UnPrepare();
        FieldDefs().SetUpdated(false);
    }
    Params().NotifyDisconnect();
}

// ---- Record set

void TCustomDADataSet::CreateRecordStore() {
    // Installs no store at this level. BindTo uses recordSet_ straight after its check, so a class
    // that talks to a server has to install a server record set in its override.
    SetRecordStore(nullptr);
}

bool TCustomDADataSet::IsServerRecordSet(const dataaccess::TData& store) const {
    return dynamic_cast<const dataaccess::TCRRecordSet*>(&store) != nullptr;
}

void TCustomDADataSet::CheckNewRecordStore() {
    const dataaccess::TData* store = RecordStore();
    if (store && IsServerRecordSet(*store)) {
        // Remembering the store that passed lets IsBoundTo compare two pointers at each use
        // instead of casting again. A store of another kind is replaced below.
        checkedStore_ = store;
        return;
    }
    SetRecordStore(nullptr);
    CreateRecordStore();
}

void TCustomDADataSet::SetRecordStore(std::unique_ptr<dataaccess::TData> store) {
    // Cleared first, so that a new store has to pass the test even if it happens to lie at the
    // address of the old one.
    checkedStore_ = nullptr;
    // The command component borrows the old record set's command: let go of it first.
    if (command_) command_->SetICommand(nullptr);
    // This is a plain pointer into the store that the base class owns, so it must not survive the
    // replacement on the next line.
    recordSet_ = nullptr;
    TMemDataSet::SetRecordStore(std::move(store));
    recordSet_ = dynamic_cast<dataaccess::TCRRecordSet*>(RecordStore());
    // A store without a server behind it, or none at all, ends here, and command_ stays without a
    // server command.
    if (!recordSet_) return;
    // The false in the deleter keeps ownership with the record set; command_ must not free what it
    // borrows.
    command_->SetICommand(TServerCommandPtr(recordSet_->Command(), TServerCommandDeleter(false)));
    TCustomDAConnection* connection = UsedConnection();
    recordSet_->SetConnection(connection ? connection->IConnection() : nullptr);
    TDATransaction* transaction = UsedTransaction();
    recordSet_->SetTransaction(transaction ? transaction->ITransaction() : nullptr);
    recordSet_->SetOwnerComponent(this);
    WriteRecordSetSettings();
    recordSet_->OnAfterFetchAll = [this](bool) {
        // With index fields, rows that arrive later may belong between those already shown, so the
        // visible records are read anew.
        if (!IndexFieldNames().empty()) Resync({});
    };
    recordSet_->OnBeforeFetch = [this](dataaccess::TCRRecordSet&, bool& cancel) { DoBeforeFetch(cancel); };
    recordSet_->OnAfterFetch = [this](dataaccess::TCRRecordSet&) { DoAfterFetch(); };
    InstallLocalMasterDetail();
    dataaccess::TCRCommand* command = recordSet_->Command();
    command->SetProp(dataaccess::prAutoCommit, autoCommit_);
    // Results come back by this route: the server command reports its end, and DoAfterExecute
    // reads the output parameters and counts.
    command->OnAfterExecute = [this](bool result) { DoAfterExecute(result); };
    // The master/detail condition needs a store: its parameters appear only now.
    if (!MasterDetailCondition().empty()) command_->ScanParams();
}

void TCustomDADataSet::WriteRecordSetSettings() {
    // The property setters keep their values with or without a record set. Writing them all here
    // gives a newly installed record set the settings made before it existed.
    recordSet_->SetProp(dataaccess::prUniDirectional, uniDirectional_);
    recordSet_->SetProp(dataaccess::prFetchRows, fetchRows_);
    recordSet_->SetProp(dataaccess::prFetchAll, fetchAll_);
    recordSet_->SetProp(dataaccess::prReadOnly, readOnly_);
    // Init makes the command before the options, so a store installed in between finds none.
    // InstallLocalMasterDetail makes the same test.
    if (!options_) return;
    recordSet_->SetProp(dataaccess::prLongStrings, options_->LongStrings());
    recordSet_->SetProp(dataaccess::prFlatBuffers, options_->FlatBuffers());
    recordSet_->SetTrimFixedChar(options_->TrimFixedChar());
    recordSet_->SetTrimVarChar(options_->TrimVarChar());
    recordSet_->SetProp(dataaccess::prCompressBlobMode, static_cast<int>(options_->CompressBlobMode()));
    dataaccess::TCRCommand* command = recordSet_->Command();
    command->SetProp(dataaccess::prQuoteNames, options_->QuoteNames());
    command->SetProp(dataaccess::prEnableBCD, options_->EnableBCD());
    command->SetProp(dataaccess::prEnableFMTBCD, options_->EnableFMTBCD());
}

dataaccess::TFieldDesc* TCustomDADataSet::GetFieldDescByNo(int fieldNo) const {
    // Field numbers start at 1 and the store's items at 0: field 3 is Items(2). Zero, a negative
    // number or one above the count gives null.
    if (!RecordStore() || fieldNo < 1 || fieldNo > RecordStore()->FieldCount()) return nullptr;
    return &RecordStore()->Fields().Items(fieldNo - 1);
}

uint16_t TCustomDADataSet::GetFieldDataTypeByName(const std::string& name) const {
    dataaccess::TFieldDesc* desc = RecordStore() ? RecordStore()->FindFieldDesc(name) : nullptr;
    if (!desc) throw rtl::Exception(rtl::Format("Field %s not found", name.c_str()));
    return desc->TypeCode;
}

void TCustomDADataSet::CommandSQLChanged() {
    // The old statement is released before the record set forgets its text. The command type
    // becomes unknown because the new text may be of another kind.
    UnPrepare();
    if (!recordSet_) return;
    recordSet_->ResetForNewSQL();
    recordSet_->SetCommandType(dataaccess::ctUnknown);
}

bool TCustomDADataSet::HoldsNothingOfItsText() const {
    // True only if nothing is open, prepared, held or described from the present text. Without a
    // record set the answer is false too, so false does not prove that something is held.
    return !Active() && !Prepared() && !prepareHeld_ && !FieldDefs().Updated() && recordSet_ &&
           recordSet_->HoldsNothingOfItsText();
}

// ---- Connection use

void TCustomDADataSet::BeginConnection(bool noConnectCheck) {
    // Despite its name, `noConnectCheck` decides about counting. With true a use is counted and
    // EndConnection has to follow; with false the connection is merely opened if necessary and
    // there is nothing to give back.
    TCustomDAConnection* connection = UsedConnection();
    // A result read whole already opens without one.
    if (!connection && recordSet_ && recordSet_->HasStoredResult()) return;
    if (!connection) DatabaseError("Connection is not defined", this);
    if (noConnectCheck)
        connection->AcquireConnection();
    else if (!connection->Connected())
        connection->Connect();
    // Most uses are a query sent again, bound by its last use to the session just acquired.
    if (!IsBoundTo(*connection)) BindTo(*connection, noConnectCheck);
}

void TCustomDADataSet::BeginOpenConnection(TCustomDAConnection& connection) {
    // This counts a use just as BeginConnection(true) does, so EndConnection has to follow. The
    // connection must be open already, because no connect is tried.
    connection.AcquireOpenConnection();
    if (!IsBoundTo(connection)) BindTo(connection, true);
}

bool TCustomDADataSet::IsBoundTo(const TCustomDAConnection& connection) const {
    // Each test covers one thing that BindTo sets up: a checked server record set, the
    // registration as a client, and the command's server connection and transaction. One mismatch
    // is enough to bind again.
    if (!recordSet_ || RecordStore() != checkedStore_ || !client_.RegisteredWith()) return false;
    const dataaccess::TCRCommand& command = *recordSet_->Command();
    if (command.Connection() != connection.IConnection()) return false;
    // The transaction the connection runs may have been replaced since.
    const TDATransaction* transaction = UsedTransaction();
    // A missing transaction counts as not bound, which sends the caller to BindTo and its error
    // message.
    return transaction && command.Transaction() == transaction->ITransaction();
}

void TCustomDADataSet::BindTo(TCustomDAConnection& connection, bool noConnectCheck) {
    // Callers set their held flag only after BeginConnection returns. If binding throws, nobody
    // else knows of the use just counted, so it is given back here. Nothing was counted when
    // `noConnectCheck` is false.
    rtl::UndoGuard release([&] {
        if (noConnectCheck) connection.ReleaseConnection();
    });
    TDATransaction* transaction = UsedTransaction();
    if (!transaction) DatabaseError("Transaction not assigned", this);
    // RegisterWith does not store the connection. A data set working over one that is not its own
    // Connection() still joins its clients this way and hears when it disconnects.
    if (!client_.RegisteredWith()) client_.RegisterWith(&connection);
    CheckRecordStore();
    recordSet_->SetConnection(connection.IConnection());
    recordSet_->SetTransaction(transaction->ITransaction());
    release.Dismiss();
}

void TCustomDADataSet::EndConnection() {
    // Tolerates a missing connection, which matches BeginConnection returning early for a stored
    // result.
    if (TCustomDAConnection* connection = UsedConnection()) connection->ReleaseConnection();
}

void TCustomDADataSet::ReleaseExecution() {
    if (!executionHeld_) return;
    // The flag is cleared before the release. A plain statement comes here twice, first from
    // DoAfterExecute and then from the end of Execute, and the second call must find nothing to
    // give back.
    executionHeld_ = false;
    EndConnection();
}

void TCustomDADataSet::ReleaseOpen() {
    // The end of fetching, the close and a failed open all lead here; the first to arrive gives
    // the use back and the others do nothing.
    if (!openHeld_) return;
    openHeld_ = false;
    EndConnection();
}

bool TCustomDADataSet::TraceWanted() const {
    // Execute raises traceLock_ around its inner steps, so an Open called from within it does not
    // report the same statement a second time.
    return !traceLock_ && (TCustomDASQLMonitor::MonitorExists() || debug_);
}

// ---- Prepare

void TCustomDADataSet::Prepare() {
    if (Prepared() || Active()) return;
    BeginConnection(true);
    // This use lasts until UnPrepare, which keeps the session alive for the prepared statement
    // even in the disconnected mode. The guard gives it back if the prepare fails.
    prepareHeld_ = true;
    rtl::UndoGuard release([this] {
        prepareHeld_ = false;
        EndConnection();
    });
    if (TraceWanted()) TCustomDASQLMonitor::TraceSQLPrepare(this, FinalSQL(), true);
    command_->WriteParams(false);
    TMemDataSet::Prepare();
    if (TraceWanted()) TCustomDASQLMonitor::TraceSQLPrepare(this, FinalSQL(), false);
    release.Dismiss();
}

void TCustomDADataSet::UnPrepare() {
    // Read before the base clears it, because the closing trace needs to know whether there was
    // anything to unprepare.
    const bool wasPrepared = Prepared();
    if (wasPrepared && TraceWanted()) TCustomDASQLMonitor::TraceSQLUnprepare(this, FinalSQL(), true);
    auto release = [this] {
        if (!prepareHeld_) return;
        prepareHeld_ = false;
        EndConnection();
    };
    // The connection use goes back even if the server refuses the unprepare; otherwise the count
    // would stay one too high and the disconnected mode could not close the session.
    rtl::Finally([&] { TMemDataSet::UnPrepare(); }, release);
    if (recordSet_ && !IsDestroying()) recordSet_->TablesInfo().Clear();
    if (wasPrepared && TraceWanted()) TCustomDASQLMonitor::TraceSQLUnprepare(this, FinalSQL(), false);
}

// ---- Open and close

void TCustomDADataSet::WriteParamsForExecution() {
    // OpenCursor, InternalRefresh, Execute and RefreshDetail all send their values through here,
    // with true where Prepare passes false.
    command_->WriteParams(true);
}

void TCustomDADataSet::OpenCursor(bool infoQuery) {
    TCustomDAConnection* connection = UsedConnection();
    // The operation is pushed before connecting, so a connection lost at any later step is known
    // to have interrupted an open. There may be no connection at all when a stored result is
    // opened.
    OperationScope operation(connection, dataaccess::clOpen, connection && connection->IsFailOverAllowed());
    // A use left from an earlier cursor is given back first, since a single flag cannot stand for
    // two uses.
    ReleaseOpen();
    BeginConnection(true);
    openHeld_ = true;
    // From here on an error other than a failover leaves the loop and releases the use. The guard
    // is dismissed once the cursor is open, and the use then lasts while rows are pending.
    rtl::UndoGuard release([this] { ReleaseOpen(); });
    for (;;) {
        try {
            BeforeOpenCursor(infoQuery);
            // The master's values go into the parameters on each pass, so a retry uses current
            // ones. Local links wait for InternalOpen, because they need the field descriptions of
            // the opened store.
            if (MasterDataSet() && MasterDataSet()->Active() && !options_->LocalMasterDetail())
                SetMasterParams(Params());
            // The count is asked before the cursor opens, while no pending rows occupy the
            // session.
            QueryServerRecordCount();
            WriteParamsForExecution();
            TMemDataSet::OpenCursor(infoQuery);
            break;
        } catch (const dataaccess::EFailOver&) {
            // The failover reconnected: open again on the new session.
            connection->RestoreAfterFailOver();
        }
    }
    release.Dismiss();
    rtl::Variant selectParams;
    // The command's count is taken only where the server command reports prIsSelectParams. Any
    // other open sets RowsAffected to -1, so no number from an earlier statement remains.
    if (recordSet_->Command()->GetProp(dataaccess::prIsSelectParams, selectParams) &&
        selectParams.AsBoolean())
        rowsAffected_ = command_->RowsAffected();
    else
        rowsAffected_ = -1;
    // Nothing more to read: the server is free again.
    if (infoQuery || recordSet_->IsFetchComplete()) ReleaseOpen();
    AfterOpenCursor(infoQuery);
}

void TCustomDADataSet::InternalOpen() {
    if (options_->AutoPrepare()) Prepare();
    if (TraceWanted()) TCustomDASQLMonitor::TraceSQLExecute(this, FinalSQL(), true);
    // This use covers the whole open, including InitCursor. OpenCursor takes one of its own, which
    // can end earlier or last until the final row is fetched.
    BeginConnection(true);
    rtl::Finally(
        [&] {
            TMemDataSet::InternalOpen();
            DADataSetService()->InitCursor();
        },
        [&] { EndConnection(); });
    if (TraceWanted()) TCustomDASQLMonitor::TraceSQLExecute(this, FinalSQL(), false);
    if (options_->LocalMasterDetail() && MasterDataSet() && MasterDataSet()->Active()) {
        // Only now does the store have the fields that the links refer to. The filter then runs
        // again over rows that were read before the links existed.
        SetMasterParams(Params());
        RecordStore()->FilterUpdated();
    }
}

void TCustomDADataSet::DoAfterOpen() {
    // The new result may have another key. The table name is kept below so that PSGetTableName can
    // still answer after the close.
    keyFieldsCache_.clear();
    TMemDataSet::DoAfterOpen();
    openedTableName_ = PSGetTableName();
}

void TCustomDADataSet::WriteFieldXMLAttributeType(TField* field, const dataaccess::TFieldDesc& desc,
                                                  dataaccess::TXmlTextWriter& writer,
                                                  const std::string& name) {
    TMemDataSet::WriteFieldXMLAttributeType(field, desc, writer, name);
    const auto* serverDesc = dynamic_cast<const dataaccess::TCRFieldDesc*>(&desc);
    if (serverDesc && serverDesc->TableInfo())
        writer.WriteAttributeString(u"rs:basetable", rtl::Utf8ToUtf16(serverDesc->TableInfo()->TableName()));
}

std::string TCustomDADataSet::PSGetTableName() const {
    const dataaccess::TCRTablesInfo* tables = recordSet_ ? &recordSet_->TablesInfo() : nullptr;
    // An open data set names its updating table, or UpdatingTable when the index is out of range.
    // A closed one tries the name from its last open, then UpdatingTable, then the table read from
    // the SQL.
    if (Active() && tables) {
        const int index = DADataSetService()->UpdatingTableIndex();
        if (index >= 0 && index < tables->Count()) return tables->Items(index)->TableName();
        return tables->TableInfoClass().NormalizeName(updatingTable_, false);
    }
    std::string name = !openedTableName_.empty() ? openedTableName_ : updatingTable_;
    if (name.empty()) name = GetTableNameFromSQL(SQLText());
    return tables ? tables->TableInfoClass().NormalizeName(name, false) : name;
}

void TCustomDADataSet::PSSetParams(const data::TParams& params) {
    // An empty set keeps the present parameters, just as PSSetCommandText keeps the present SQL
    // when given an empty text.
    if (params.Count() > 0) Params().Assign(&params);
}

void TCustomDADataSet::PSSetCommandText(const std::string& text) {
    if (!text.empty()) SetSQL(text);
}

void TCustomDADataSet::PSReset() {
    if (!Active()) return;
    Close();
    Open();
}

namespace {

// Whether the data set and its connection both commit each statement on their own.
bool AutoCommitted(const TCustomDADataSet& dataSet) {
    return dataSet.Connection() && dataSet.AutoCommit() && dataSet.Connection()->AutoCommit();
}

// Each "?" marker becomes ":" and its 1-based number. Quoted text and comments keep theirs: a "?"
// inside a string literal is data.
std::string NumberQuestionMarks(const std::string& sql) {
    // For example "a = ? and b = '?' and c = ?" becomes "a = :1 and b = '?' and c = :2".
    // NumberParams gives the parameters the same numbers as names.
    std::string text;
    int number = 0;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '`') {
            size_t end = i + 1;
            // A backslash takes the next character with it, except inside backticks, so an escaped
            // quote does not end the text. A doubled quote reads as two texts side by side, which
            // copies the same characters.
            while (end < sql.size() && sql[end] != c)
                end += sql[end] == '\\' && c != '`' ? 2 : 1;
            // A text without a closing quote, or with a backslash at the very end, runs past the
            // string; this brings `end` back to the last character.
            end = std::min(end, sql.size() - 1);
            text.append(sql, i, end - i + 1);
            i = end;
        } else if (c == '-' && sql.compare(i, 2, "--") == 0) {
            // The line break is not part of the copy. `i` ends on the comment's last character,
            // and the loop goes on with the break itself. Without a break the comment reaches to
            // the end.
            const size_t end = std::min(sql.find('\n', i), sql.size());
            text.append(sql, i, end - i);
            i = end - 1;
        } else if (c == '/' && sql.compare(i, 2, "/*") == 0) {
            const size_t close = sql.find("*/", i + 2);
            // An unclosed comment extends to the end of the text, so question marks in it stay as
            // they are.
            const size_t end = close == std::string::npos ? sql.size() : close + 2;
            text.append(sql, i, end - i);
            i = end - 1;
        } else if (c == '?') {
            text += ":" + std::to_string(++number);
        } else {
            text += c;
        }
    }
    return text;
}

// The parameters in order, named "1", "2", ...; those without a direction are input parameters.
void NumberParams(const data::TParams& source, TDAParams& target) {
    // Setting the SQL may already have made parameters from the markers, so they are replaced
    // rather than added to. Types and directions then come from the source.
    target.Clear();
    for (int i = 0; i < source.Count(); ++i) {
        const data::TParam& from = *source.Items(i);
        TDAParam* param =
            target.CreateParam(from.DataType(), std::to_string(i + 1),
                               from.ParamType() == data::ptUnknown ? data::ptInput : from.ParamType());
        // A parameter without a value stays unbound instead of being given an empty one.
        if (from.Bound()) param->SetValue(from.Value());
    }
}

} // namespace

bool TCustomDADataSet::PSInTransaction() const {
    const TDATransaction* transaction = UsedTransaction();
    return transaction && transaction->Active();
}

void TCustomDADataSet::PSStartTransaction() {
    // PSEndTransaction tests the same condition, so it ends only what this method may start. With
    // auto-commit off on either side, the transaction belongs to the caller. The settings must not
    // change between the two calls.
    if (AutoCommitted(*this)) UsedTransaction()->StartTransaction();
}

void TCustomDADataSet::PSEndTransaction(bool commit) {
    if (!AutoCommitted(*this)) return;
    if (commit)
        UsedTransaction()->Commit();
    else
        UsedTransaction()->Rollback();
}

int TCustomDADataSet::PSExecuteStatement(const std::string& sql, const data::TParams& params,
                                         std::unique_ptr<TCustomDADataSet>* resultSet) {
    const std::string text = NumberQuestionMarks(sql);
    if (resultSet) {
        // A caller that wants rows gets a data set of its own. The shared query used further down
        // would lose them at its next statement.
        std::unique_ptr<TCustomDADataSet> dataSet = CreateUpdateQuery();
        dataSet->SetConnection(Connection());
        dataSet->SetDebug(Debug());
        dataSet->SetSQL(text);
        NumberParams(params, dataSet->Params());
        dataSet->Execute();
        // Read before the move, which leaves `dataSet` empty.
        const int rows = dataSet->RowsAffected();
        *resultSet = std::move(dataSet);
        return rows;
    }
    TCustomDADataSet& query = Updater().UpdateQuery(stCustom);
    query.SetSQL(text);
    // The parameters follow the SQL, because setting the text scans it and would otherwise undo
    // them.
    NumberParams(params, query.Params());
    query.Execute();
    return query.RowsAffected();
}

std::optional<TCustomDADataSet::TDefaultOrder> TCustomDADataSet::PSGetDefaultOrder() const {
    // In "t.name DESC, 2" the words are t, name, DESC and 2. If t is no field it is dropped; name
    // and the second column become Fields, and DescFields gets name. No ORDER BY gives no order,
    // while one without known fields gives an empty order.
    const std::string orderBy = SQLGetOrderBy(TrimBlanks(SQLText()));
    if (orderBy.empty()) return std::nullopt;
    TDefaultOrder order;
    std::string last;
    const auto append = [](std::string& list, const std::string& name) {
        list += (list.empty() ? "" : ";") + name;
    };
    // The names, numbers and DESC of the list; "t.name" gives "t", "." and "name".
    std::string word;
    const auto take = [&] {
        if (word.empty()) return;
        std::string upper = word;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper == "DESC") {
            // DESC belongs to the field accepted last, which `last` holds for this purpose.
            if (!last.empty()) append(order.DescFields, last);
        } else if (std::all_of(word.begin(), word.end(),
                               [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            // Positions count from 1, so 2 reads FieldDefs()[1]. A position outside the columns is
            // ignored.
            const int position = std::stoi(word);
            if (position >= 1 && position <= FieldDefs().Count()) {
                last = FieldDefs()[position - 1]->Name();
                append(order.Fields, last);
            }
        } else if (FindField(word)) {
            last = word;
            append(order.Fields, last);
        }
        word.clear();
    };
    for (const char c : orderBy) {
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == '.') {
            take();
        } else if (c != '`' && c != '"') {
            word += c;
        }
    }
    // The final word has no separator after it, so the loop has not handled it yet.
    take();
    return order;
}

std::string TCustomDADataSet::PSGetKeyFields() {
    if (!keyFieldsCache_.empty()) return keyFieldsCache_;
    const auto serviceKeys = [this] {
        std::string names;
        for (const dataaccess::TFieldDesc* desc : DADataSetService()->GetKeyFieldDescs())
            names += (names.empty() ? "" : ";") + desc->FieldName;
        return names;
    };
    // Keys set by the user win, then those the service derives from known fields. Only a closed
    // data set with a connection and no known fields is opened for a moment to learn them.
    std::string keys = keyFields_;
    if (keys.empty() && RecordStore() && RecordStore()->FieldCount() > 0) keys = serviceKeys();
    if (keys.empty() && !Active() && Connection() && (!RecordStore() || RecordStore()->FieldCount() == 0)) {
        TKeyInfoState state;
        OpenForKeyInfo(state, false);
        // The former state returns even if deriving the keys throws, and before the result is
        // cached.
        const rtl::ScopeExit restore([&] { RestoreState(state, true); });
        if (Active()) keys = serviceKeys();
    }
    // Stored only after the temporary open has been undone, because DoAfterOpen empties this
    // cache.
    keyFieldsCache_ = keys;
    return keys;
}

void TCustomDADataSet::OpenForKeyInfo(TKeyInfoState& state, bool) {
    // Saved before the first change, as the lines below overwrite all four values. The close has
    // to precede SetFetchRows, which refuses an open data set. One row is enough, since only the
    // columns matter.
    state = {Active(), debug_, fetchAll_, fetchRows_};
    SetDebug(false);
    SetFetchAll(false);
    Close();
    SetFetchRows(1);
    try {
        Execute();
    } catch (const rtl::Exception&) {
        // Without its columns the data set has no key to report; the caller answers none.
        RestoreState(state, true);
    }
}

void TCustomDADataSet::RestoreState(const TKeyInfoState& state, bool reopen) {
    SetDebug(state.debug);
    SetFetchAll(state.fetchAll);
    if (!reopen) return;
    // A data set opened with other FetchRows must close before the number can change. With 25
    // saved and 1 in use it closes, takes 25 again and then opens only if it was open before.
    if (fetchRows_ != state.fetchRows) {
        Close();
        SetFetchRows(state.fetchRows);
    }
    SetActive(state.active);
}

bool TCustomDADataSet::PSUpdateRecord(data::TUpdateKind kind, data::TDataSet* delta) {
    if (OnUpdateRecord) {
        // A handler replaces the updater altogether. Since the action starts as urFail, a handler
        // that leaves it alone reports the record as not applied.
        dataaccess::TUpdateRecAction action = dataaccess::urFail;
        OnUpdateRecord(delta, kind, action);
        return action == dataaccess::urApplied;
    }
    return delta && Updater().ApplyProviderUpdate(kind, *delta);
}

void TCustomDADataSet::DefineProperties(data::TFiler& filer) {
    static constexpr std::pair<TStatementType, const char*> kUpdateSQLNames[] = {
        {stInsert, "SQLInsert"}, {stDelete, "SQLDelete"}, {stUpdate, "SQLUpdate"}, {stRefresh, "SQLRefresh"}};
    const auto* ancestor = dynamic_cast<const TCustomDADataSet*>(filer.Ancestor());
    for (const auto& [type, name] : kUpdateSQLNames)
        if (rtl::TStringList* lines = updateSQL_[type].get())
            data::DefineStrings(filer, name, *lines, ancestor ? ancestor->GetUpdateSQL(type) : nullptr);
    command_->DefineCommandProperties(filer, ancestor ? &ancestor->Command() : nullptr);
}

void TCustomDADataSet::AssignTo(TPersistent* dest) const {
    TMemDataSet::AssignTo(dest);
    auto* other = dynamic_cast<TCustomDADataSet*>(dest);
    if (!other) return;
    other->SetConnection(client_.Connection());
    other->SetTransaction(client_.Transaction());
    other->SetMasterSource(MasterSource());
    other->SetMasterFields(masterFields_);
    other->SetDetailFields(detailFields_);
    other->SetParamCheck(ParamCheck());
    // Master link and ParamCheck are set before the text, macros and parameter values after it.
    // Setting the SQL scans it anew, which would discard values assigned earlier.
    other->SetSQL(command_->SQLText());
    for (int type = 0; type < kStatementTypeCount; ++type)
        if (updateSQL_[type] && other->updateSQL_[type])
            other->updateSQL_[type]->SetText(updateSQL_[type]->Text());
    other->SetFilterSQL(filterSQL_);
    other->command_->SetMacros(Macros());
    other->Params().Assign(&Params());
    other->SetDebug(debug_);
    other->SetFetchRows(fetchRows_);
    other->SetUniDirectional(uniDirectional_);
    other->SetAutoCommit(autoCommit_);
    other->SetRefreshOptions(refreshOptions_);
    other->SetUpdatingTable(updatingTable_);
    other->SetKeyFields(keyFields_);
    other->SetLockMode(lockMode_);
    other->SetOptions(*options_);
    other->command_->SetStoredProcName(command_->StoredProcName());
}

void TCustomDADataSet::CloseCursor() {
    // A delayed detail refresh must not fire for the cursor being closed.
    if (detailTimer_) detailTimer_->SetEnabled(false);
    TMemDataSet::CloseCursor();
    if (!IsDestroying()) {
        DADataSetService()->Updater()->UnPrepareUpdateObjects();
        FieldDefs().SetUpdated(false);
    }
    ReleaseOpen();
}

void TCustomDADataSet::InternalClose() {
    try {
        TMemDataSet::InternalClose();
    } catch (const dataaccess::EDAError& error) {
        // The connection is gone: there is nothing left to close on the server.
        if (!error.IsConnectionLostError()) throw;
    }
    // A statement that stays prepared keeps its table information for the next open; otherwise the
    // information goes with the result.
    if (RecordStore() && !RecordStore()->Prepared() && recordSet_) recordSet_->TablesInfo().Clear();
    DADataSetService()->CloseCursor();
}

void TCustomDADataSet::InternalRefresh() {
    TCustomDAConnection* connection = UsedConnection();
    OperationScope operation(connection, dataaccess::clRefresh,
                             connection && connection->IsFailOverAllowed());
    BeginConnection(true);
    rtl::Finally(
        [&] {
            // Finding the key may ask the server, which must wait until the session is free.
            std::vector<TField*> keyFields;
            rtl::Variant keyValues;
            // The key of the current record is noted once, before the loop, so a retry after a
            // failover can still find the record. If rows are pending, it stays empty and the
            // refresh ends at the first record.
            if (!RowsPendingInSession()) GetCurrentKeys(keyFields, keyValues);
            for (;;) {
                try {
                    if (TraceWanted()) TCustomDASQLMonitor::TraceSQLExecute(this, FinalSQL(), true);
                    WriteParamsForExecution();
                    TMemDataSet::InternalRefresh();
                    if (TraceWanted()) TCustomDASQLMonitor::TraceSQLExecute(this, FinalSQL(), false);
                    // A refresh affects no rows, so a count from an earlier statement is replaced
                    // by -1.
                    rowsAffected_ = -1;
                    RelocateRecord(keyFields, keyValues);
                    break;
                } catch (const dataaccess::EFailOver&) {
                    connection->RestoreAfterFailOver();
                }
            }
        },
        [&] { EndConnection(); });
}

void TCustomDADataSet::RelocateRecord(const std::vector<TField*>& fields, const rtl::Variant& values) {
    // Without a key or its values there is nothing to search for, so the store goes to its start
    // and no scroll events fire.
    if (fields.empty() || values.IsEmpty()) {
        RecordStore()->SetToBegin();
        return;
    }
    DoBeforeScroll();
    // The record may be gone from the new result; the data set then stands at the beginning.
    if (!LocateRecord(fields, values, {}, false)) {
        RecordStore()->SetToBegin();
        return;
    }
    Resync({});
    DoAfterScroll();
}

TField* TCustomDADataSet::FieldOfDesc(const dataaccess::TFieldDesc* desc) const {
    RTL_ASSERT(desc);
    for (TField* field : Fields())
        if (field->FieldNo() == desc->FieldNumber) return field;
    // The store may describe columns for which the data set has no field object, so callers have
    // to expect null.
    return nullptr;
}

void TCustomDADataSet::GetCurrentKeys(std::vector<TField*>& fields, rtl::Variant& values) {
    fields.clear();
    values = rtl::Variant();
    TDADataSetService* service = DADataSetService();
    RTL_ASSERT(service);
    if (!Active() || !RecordStore()) return;
    // Without a key, all data fields except blobs together identify the record. Blob fields are
    // left out of the comparison.
    std::vector<dataaccess::TFieldDesc*> descs = service->GetKeyFieldDescs();
    if (descs.empty())
        for (dataaccess::TFieldDesc* desc : service->GetDataFieldDescs())
            if (!RecordStore()->IsBlobFieldType(desc->TypeCode)) descs.push_back(desc);
    // `found` runs parallel to `fields`: a description without a field object is left out of both,
    // so values and fields keep the same order.
    std::vector<dataaccess::TFieldDesc*> found;
    for (dataaccess::TFieldDesc* desc : descs)
        if (TField* field = FieldOfDesc(desc)) {
            fields.push_back(field);
            found.push_back(desc);
        }
    TRecordBuffer buffer = nullptr;
    // With no current record `fields` may be filled while `values` stays empty. RelocateRecord and
    // SetFiltered therefore test both.
    if (fields.empty() || !GetActiveRecBuf(buffer) || !buffer) return;
    // A single key is returned as a plain value and several as an array in the order of `fields`,
    // the form in which they are passed on to LocateRecord.
    if (found.size() == 1) {
        values = RecordStore()->ReadFieldAsVariant(found[0]->FieldNumber, buffer);
        return;
    }
    rtl::VariantArray items;
    for (dataaccess::TFieldDesc* desc : found)
        items.push_back(RecordStore()->ReadFieldAsVariant(desc->FieldNumber, buffer));
    values = rtl::Variant(std::move(items));
}

// ---- Execute

bool TCustomDADataSet::Executing() const {
    return recordSet_ && recordSet_->Command()->Executing();
}

bool TCustomDADataSet::IsQuery() const {
    return recordSet_ && recordSet_->ReturnsRows();
}

bool TCustomDADataSet::Fetched() const {
    if (!recordSet_) return false;
    const dataaccess::TCursorState state = recordSet_->Command()->GetCursorState();
    // An open data set whose server cursor is inactive counts as fetched, because no cursor is
    // left to deliver more rows.
    return state == dataaccess::csFetched || (Active() && state == dataaccess::csInactive);
}

void TCustomDADataSet::Execute() {
    // A busy server command would ignore the call and leave a stale RowsAffected behind.
    if (Executing()) DatabaseError("Cannot execute a statement that is still executing", this);
    TCustomDAConnection* connection = UsedConnection();
    OperationScope operation(connection, dataaccess::clExecute, true);
    BeginConnection(true);
    // A plain statement gives this use back in DoAfterExecute, as soon as the server is done. For
    // a query it lasts until the end of this method, by which time Open has taken its own.
    executionHeld_ = true;
    rtl::Finally(
        [&] {
            if (Active()) Close();
            for (;;) {
                try {
                    BeforeExecute();
                    if (options_->AutoPrepare()) Prepare();
                    // A statement already known to return rows skips this part and is executed by
                    // Open. One of unknown kind runs here first, and is opened below if it turns
                    // out to return rows.
                    if (!IsQuery()) {
                        WriteParamsForExecution();
                        if (TraceWanted()) TCustomDASQLMonitor::TraceSQLExecute(this, FinalSQL(), true);
                        {
                            rtl::FlagScope lock(traceLock_);
                            InternalExecute();
                        }
                        if (TraceWanted()) TCustomDASQLMonitor::TraceSQLExecute(this, FinalSQL(), false);
                    }
                    if (IsQuery()) {
                        rtl::FlagScope lock(traceLock_);
                        Open();
                    }
                    break;
                } catch (const dataaccess::EFailOver& failOver) {
                    // Failovers during another operation are not repeated here. Open has its own
                    // loop for a connection lost while opening.
                    if (failOver.ConnLostCause() != dataaccess::clExecute) throw;
                    connection->RestoreAfterFailOver();
                    // DoAfterExecute may have given the use back before the failover arrived. The
                    // next pass needs one, and the flag prevents counting it twice.
                    if (!executionHeld_) {
                        BeginConnection(true);
                        executionHeld_ = true;
                    }
                }
            }
        },
        [&] { ReleaseExecution(); });
}

void TCustomDADataSet::InternalExecute() {
    recordSet_->ExecCommand();
    // Only the finished execution shows whether there are columns, so the field definitions are
    // made from its result.
    if (recordSet_->ReturnsRows()) InternalInitFieldDefs();
}

void TCustomDADataSet::DoAfterExecute(bool result) {
    // After a failure the output parameters, RowsAffected and the last insert id keep their former
    // values.
    if (result) {
        command_->ReadOutParams();
        rowsAffected_ = command_->RowsAffected();
        TCustomDAConnection* connection = UsedConnection();
        rtl::Variant id;
        // The id is read only after a statement without rows, and stays as it was when the server
        // connection does not supply it.
        if (!IsQuery() && connection && connection->IConnection() &&
            connection->IConnection()->GetProp(dataaccess::prLastInsertId, id))
            lastInsertId_ = id.AsInt64();
    }
    // Released before the event, so in the disconnected mode AfterExecute may find the connection
    // closed already.
    if (!IsQuery()) ReleaseExecution();
    if (AfterExecute) AfterExecute(this, result);
}

// ---- Fetching

bool TCustomDADataSet::ServerRecordCountWanted() const {
    // With FetchAll on, every row is read anyway and the store's own count is complete, so a
    // separate query would be wasted.
    return !fetchAll_ && options_->QueryRecCount();
}

void TCustomDADataSet::QueryServerRecordCount() {
    // Zero stands for no count, and GetRecordCount then falls back to the rows fetched so far.
    serverRecordCount_ = ServerRecordCountWanted() ? DADataSetService()->GetRecCount() : 0;
}

void TCustomDADataSet::ReopenData() {
    // The count may share the session with the rows still pending: the old result goes first.
    if (ServerRecordCountWanted()) {
        RecordStore()->Close();
        QueryServerRecordCount();
    }
    TMemDataSet::ReopenData();
    // The store made its field descriptors anew.
    DADataSetService()->CloseCursor();
    DADataSetService()->InitCursor();
}

int TCustomDADataSet::GetRecordCount() const {
    // The server record set counts its fetched rows as the store does, so the server's count stands
    // for the whole result until everything is fetched.
    if (Active() && !Fetched() && options_->QueryRecCount() && serverRecordCount_ != 0)
        return serverRecordCount_;
    return TMemDataSet::GetRecordCount();
}

void TCustomDADataSet::DoBeforeFetch(bool& cancel) {
    if (BeforeFetch) BeforeFetch(this, cancel);
}

void TCustomDADataSet::DoAfterFetch() {
    // With FetchAll on the event waits until the whole result is in; otherwise it follows each
    // fetch.
    if (!fetchAll_ || Fetched())
        if (AfterFetch) AfterFetch(this);
    // After the last row the open cursor no longer needs its connection use, so the disconnected
    // mode may close the session while the rows stay readable.
    if (recordSet_ && recordSet_->IsFetchComplete()) ReleaseOpen();
}

void TCustomDADataSet::SetFetchAll(bool value) {
    fetchAll_ = value;
    if (recordSet_) recordSet_->SetProp(dataaccess::prFetchAll, value);
    if (!value) return;
    // Reading everything and moving in one direction exclude each other. SetUniDirectional(true)
    // in turn calls SetFetchAll(false), which returns before this line, so the two do not call
    // each other in circles.
    SetUniDirectional(false);
    if (Active() && recordSet_) {
        recordSet_->FetchAll();
        Resync({});
    }
}

void TCustomDADataSet::SetUniDirectional(bool value) {
    if (value == uniDirectional_) return;
    CheckInactive();
    uniDirectional_ = value;
    if (recordSet_) recordSet_->SetProp(dataaccess::prUniDirectional, value);
    if (value) SetFetchAll(false);
}

void TCustomDADataSet::SetFetchRows(int value) {
    if (value == fetchRows_) return;
    CheckInactive();
    // The limits are tested before anything is stored, so a refused value leaves the former one in
    // force.
    if (value < 1 || value > 10000) DatabaseError("FetchRows must be 1..10000", this);
    fetchRows_ = value;
    if (recordSet_) recordSet_->SetProp(dataaccess::prFetchRows, value);
}

void TCustomDADataSet::SetReadOnly(bool value) {
    if (value == readOnly_) return;
    if (recordSet_) recordSet_->SetProp(dataaccess::prReadOnly, value);
    readOnly_ = value;
}

// ---- Final text

std::string TCustomDADataSet::MasterDetailCondition() const {
    if (!MasterSource() || masterFields_.empty() || detailFields_.empty() || options_->LocalMasterDetail() ||
        !RecordStore())
        return {};
    std::string condition, master, detail;
    size_t masterPos = 0, detailPos = 0;
    // Names are paired by position, and the shorter list ends the pairing. Detail fields
    // "order_id;line" with master fields "id;no" give "order_id = :id and line = :no". The
    // parameters bear the master's names because SetMasterParams looks fields up by them.
    while (NextName(detailFields_, detailPos, detail) && NextName(masterFields_, masterPos, master)) {
        if (!condition.empty()) condition += " and ";
        condition += detail + " = :" + master;
    }
    return condition;
}

bool TCustomDADataSet::AddsToFinalSQL() const {
    // Asked at every text set: most data sets have no master to make a condition for.
    return !filterSQL_.empty() || (MasterSource() && !MasterDetailCondition().empty());
}

std::string TCustomDADataSet::FinalSQL() const {
    std::string text = command_->GetFinalSQL();
    // The user's filter and the master condition are added one after the other, each through
    // SQLAddWhere, to a copy. The command's own SQL stays as written.
    if (!filterSQL_.empty()) text = SQLAddWhere(text, filterSQL_);
    const std::string condition = MasterDetailCondition();
    if (!condition.empty()) text = SQLAddWhere(text, condition);
    return text;
}

void TCustomDADataSet::SetFilterSQL(const std::string& value) {
    const std::string trimmed = TrimBlanks(value);
    if (trimmed == filterSQL_) return;
    const std::string old = filterSQL_;
    const bool wasActive = Active();
    filterSQL_ = trimmed;
    // If closing, scanning or reopening fails, the old filter returns and the parameters are
    // scanned for it again. The data set is not reopened with it.
    rtl::UndoGuard restore([&] {
        filterSQL_ = old;
        command_->ScanParams();
    });
    Close();
    UnPrepare();
    // The filter may contain parameters of its own, so they must be known before the data set
    // opens again.
    command_->ScanParams();
    if (wasActive) Open();
    restore.Dismiss();
}

// ---- Editing

TDADataSetUpdater& TCustomDADataSet::Updater() const {
    return *DADataSetService()->Updater();
}

void TCustomDADataSet::WriteAutoCommit(bool value) {
    autoCommit_ = value;
    if (recordSet_) recordSet_->Command()->SetProp(dataaccess::prAutoCommit, value);
}

std::unique_ptr<TCustomDADataSet> TCustomDADataSet::CreateUpdateQuery() const {
    return std::make_unique<TCustomDADataSet>(nullptr);
}

bool TCustomDADataSet::GetCanModify() const {
    return Active() && DADataSetService()->CanModify();
}

void TCustomDADataSet::InternalEdit() {
    // If the updater throws here, the record does not enter the edit state.
    Updater().BeforeEdit();
    TMemDataSet::InternalEdit();
}

void TCustomDADataSet::InternalCancel() {
    // The edit is cancelled even if the updater's part fails, so the record does not remain in the
    // edit state.
    rtl::Finally([&] { Updater().BeforeCancel(); }, [&] { TMemDataSet::InternalCancel(); });
}

void TCustomDADataSet::Lock() {
    CheckActive();
    Updater().LockRecord();
}

void TCustomDADataSet::RefreshRecord() {
    CheckActive();
    // Brings the store to the record that is shown, which is the one the updater reads again.
    // Resync then displays the new values.
    UpdateCursorPos();
    Updater().RefreshRecord();
    Resync({});
}

void TCustomDADataSet::SetFiltered(bool value) {
    std::vector<TField*> keyFields;
    rtl::Variant keyValues;
    // The key is noted under the old filter so that the same record can be found under the new
    // one. It is left out while rows are pending, because finding the key may need the occupied
    // session.
    if (Active() && value != Filtered() && !RowsPendingInSession()) GetCurrentKeys(keyFields, keyValues);
    TMemDataSet::SetFiltered(value);
    if (Active() && !keyFields.empty() && !keyValues.IsEmpty() &&
        LocateRecord(keyFields, keyValues, {}, false))
        Resync({});
}

void TCustomDADataSet::RefreshQuick(bool checkDeleted) {
    CheckActive();
    Updater().RefreshQuick(checkDeleted);
}

void TCustomDADataSet::ApplyUpdates() {
    if (!UsedConnection()) DatabaseError("Connection is not defined", this);
    TMemDataSet::ApplyUpdates();
}

void TCustomDADataSet::SetUpdateObject(TCustomDAUpdateSQL* value) {
    // Checked before any link changes, so an object that is refused leaves the present one in
    // place.
    if (value) value->CheckObjects(this);
    if (value == updateObject_) return;
    if (updateObject_ && updateObject_->DataSet() == this) updateObject_->SetDataSet(nullptr);
    updateObject_ = value;
    if (!value) return;
    // Data set and update object point at each other. An object taken from another data set is cut
    // loose there, so that the two do not share it.
    if (TCustomDADataSet* other = value->DataSet(); other && other != this) other->updateObject_ = nullptr;
    value->SetDataSet(this);
}

namespace {

// The text of a default expression when it is a constant: a string, a number, true or false, or
// nothing, inside any number of parentheses.
bool ConstantDefault(const std::string& expression, std::string& value) {
    std::string text = TrimBlanks(expression);
    // "((0))" becomes "0". An expression such as "(1)+(2)" also loses its outer characters, but
    // the remaining "1)+(2" fails the tests below and goes to the server.
    while (text.size() >= 2 && text.front() == '(' && text.back() == ')')
        text = TrimBlanks(text.substr(1, text.size() - 2));
    if (text.empty()) {
        value.clear();
        return true;
    }
    const char quote = text.front();
    if (quote == '\'' || quote == '"') {
        if (text.size() < 2 || text.back() != quote) return false;
        std::string result;
        for (size_t i = 1; i + 1 < text.size(); ++i) {
            // A doubled quote stands for one, so 'it''s' gives it's. A single quote in the middle
            // means that the text ended early, as in 'a' + 'b', which is an expression and not a
            // constant.
            if (text[i] == quote) {
                if (text[i + 1] != quote || i + 2 >= text.size()) return false;
                ++i;
            }
            result += text[i];
        }
        value = result;
        return true;
    }
    if (dataaccess::SameTextAnsi(text, "true") || dataaccess::SameTextAnsi(text, "false")) {
        value = text;
        return true;
    }
    // "-1.5" is accepted as a number. "1e3" contains another character and is left to the server,
    // and a lone sign or dot fails for want of a digit.
    size_t pos = text[0] == '-' || text[0] == '+' ? 1 : 0;
    bool digits = false, dot = false;
    for (; pos < text.size(); ++pos) {
        if (std::isdigit(static_cast<unsigned char>(text[pos])))
            digits = true;
        else if (text[pos] == '.' && !dot)
            dot = true;
        else
            return false;
    }
    value = text;
    return digits;
}

} // namespace

void TCustomDADataSet::DoOnNewRecord() {
    // The link values go in before the base runs, so code reached from there finds the new record
    // already tied to its master and may still change it.
    if (HasMasterDetail() && MasterDataSet() && MasterDataSet()->Active())
        ForEachLinkPair([](TField* masterField, TField* detailField, const std::string&, const std::string&) {
            if (masterField && detailField && !detailField->ReadOnly()) detailField->Assign(masterField);
        });
    TMemDataSet::DoOnNewRecord();
}

void TCustomDADataSet::SetDefaultExpressionValues() {
    std::vector<TField*> serverFields;
    std::string expressions;
    for (TField* field : Fields()) {
        if (field->DefaultExpression().empty()) continue;
        std::string constant;
        rtl::Variant value;
        if (ConstantDefault(field->DefaultExpression(), constant))
            field->SetAsString(constant);
        else if (Updater().GetDefaultValue(field->DefaultExpression(), value))
            field->SetValue(value);
        else {
            // What cannot be settled here is collected into one query: defaults now() and uuid()
            // give "SELECT now(), uuid()". Column i belongs to serverFields[i], so both lists must
            // grow together.
            expressions += (expressions.empty() ? "" : ", ") + field->DefaultExpression();
            serverFields.push_back(field);
        }
    }
    if (serverFields.empty()) return;
    TCustomDADataSet& query = Updater().UpdateQuery(stCustom);
    // A colon inside an expression must not be taken for a parameter.
    query.SetParamCheck(false);
    query.SetSQL("SELECT " + expressions);
    BeginConnection(true);
    rtl::Finally(
        [&] {
            if (TraceWanted())
                TCustomDASQLMonitor::TraceSQLExecute(this, query.SQL().Text(), true, "Select default values");
            query.Open();
            for (size_t i = 0; i < serverFields.size(); ++i)
                serverFields[i]->SetValue(query.Fields()[static_cast<int>(i)]->Value());
            query.Close();
            if (TraceWanted())
                TCustomDASQLMonitor::TraceSQLExecute(this, query.SQL().Text(), false,
                                                     "Select default values");
        },
        [&] {
            query.Close();
            EndConnection();
        });
}

// ---- Master/detail

void TCustomDADataSet::SetMasterSource(TDataSource* value) {
    if (value == MasterSource()) return;
    // The new master, or any master it follows, must not be this data set.
    for (TDataSet* master = value ? value->DataSet() : nullptr; master;) {
        if (master == this) DatabaseError("Circular datalinks are not allowed", this);
        TDataSource* source = master->GetDataSource();
        master = source ? source->DataSet() : nullptr;
    }
    // Goes through ChangeMasterDetail because the master source decides whether the query carries
    // a master condition.
    ChangeMasterDetail([&] { detailLink_->SetDataSource(value); });
}

template <class Change>
void TCustomDADataSet::ChangeMasterDetail(Change change) {
    const bool had = HasMasterDetail();
    change();
    // Without a link before and after the change the statement is the same, so an open data set
    // stays as it is. Otherwise it closes, scans the parameters for the new condition and opens
    // again if it was open.
    if (!had && !HasMasterDetail()) return;
    const bool wasActive = Active();
    Close();
    UnPrepare();
    command_->ScanParams();
    if (wasActive) Open();
}

void TCustomDADataSet::SetMasterFields(const std::string& value) {
    if (value == masterFields_) return;
    ChangeMasterDetail([&] { masterFields_ = value; });
}

void TCustomDADataSet::SetDetailFields(const std::string& value) {
    if (value == detailFields_) return;
    ChangeMasterDetail([&] { detailFields_ = value; });
}

TDataSet* TCustomDADataSet::MasterDataSet() const {
    return MasterSource() ? MasterSource()->DataSet() : nullptr;
}

template <class Visit>
void TCustomDADataSet::ForEachLinkPair(Visit visit) const {
    TDataSet* master = MasterDataSet();
    std::string masterName, detailName;
    size_t masterPos = 0, detailPos = 0;
    // The caller must have made sure that there is a master. Names that match no field are visited
    // with null, so each visitor has to test both pointers. The shorter list ends the walk.
    while (NextName(masterFields_, masterPos, masterName) && NextName(detailFields_, detailPos, detailName))
        visit(master->FindField(masterName), const_cast<TCustomDADataSet*>(this)->FindField(detailName),
              masterName, detailName);
}

void TCustomDADataSet::InstallLocalMasterDetail() {
    if (!recordSet_) return;
    if (options_ && options_->LocalMasterDetail())
        recordSet_->OnMasterDetailFilter = [this](void* record) { return LocalMasterDetailFilter(record); };
    else
        recordSet_->OnMasterDetailFilter = nullptr;
}

void TCustomDADataSet::BuildLocalLinks() {
    auto* master = dynamic_cast<TCustomDADataSet*>(MasterDataSet());
    RTL_ASSERT(master);
    // The old links go even when the master is closed, so the filter cannot compare with values of
    // an earlier master record.
    localLinks_.clear();
    if (!master->Active() || !RecordStore()) return;
    ForEachLinkPair(
        [&](TField* masterField, TField* detailField, const std::string& masterName, const std::string&) {
            if (!masterField || !detailField) return;
            TLocalLink link;
            link.Desc = RecordStore()->FindFieldDesc(detailField->FieldName());
            if (!link.Desc) throw rtl::Exception(rtl::Format("Field %s not found", detailField->FieldName()));
            if (!master->GetFieldDesc(masterField))
                throw rtl::Exception(rtl::Format("Field %s not found", masterName));
            link.IsNull = masterField->IsNull();
            // The master's value is converted once to the form of the detail field, so the filter
            // can compare record after record without converting again.
            if (!link.IsNull)
                PrepareKeyValue(masterField->Value(), link.Value, true, *link.Desc, link.ValueType);
            localLinks_.push_back(std::move(link));
        });
}

bool TCustomDADataSet::LocalMasterDetailFilter(void* record) {
    TDataSet* master = MasterDataSet();
    // Without a current master record no detail record belongs to it, so all are hidden.
    if (!master || master->IsEmpty()) return false;
    auto* store = static_cast<dataaccess::TMemData*>(RecordStore());
    for (const TLocalLink& link : localLinks_) {
        const bool detailNull = store->IsFieldNull(link.Desc->FieldNumber, record);
        // Here null matches null, unlike in SQL. If the master holds 5, a detail with 5 passes
        // while 7 or null does not; if the master holds null, only null passes.
        if (link.IsNull || detailNull) {
            if (link.IsNull != detailNull) return false;
            continue;
        }
        if (store->CompareValues(link.Value.data(), link.ValueType, 0, record, *link.Desc) != 0) return false;
    }
    return true;
}

bool TCustomDADataSet::SetMasterParams(TDAParams& params) {
    TDataSet* master = MasterDataSet();
    if (!master) return false;
    if (options_->LocalMasterDetail()) {
        // Local links are always reported as changed, because running the filter again needs no
        // query.
        BuildLocalLinks();
        return true;
    }
    bool changed = false;
    for (int i = 0; i < params.Count(); ++i) {
        TDAParam* param = params[i];
        TField* field = master->FindField(param->Name());
        // A parameter that has no field of its name in the master belongs to the user and keeps
        // its value.
        if (!field) continue;
        // A closed data set takes all values anew. In an open one an equal value saves a query,
        // and two nulls count as equal only while the master has a record.
        const bool same =
            Active() && ((!param->GetIsNull() && dataaccess::VarEqual(param->GetValue(), field->Value())) ||
                         (param->GetIsNull() && field->IsNull() && !master->IsEmpty()));
        if (!same) {
            param->AssignField(field);
            changed = true;
        }
        param->SetParamType(ptInput);
    }
    return changed;
}

void TCustomDADataSet::HandleMasterChange() {
    TDataSet* master = MasterDataSet();
    // SetMasterParams comes last in the test since it changes the parameters. They take the new
    // values at once even under a delay; only the refresh waits.
    if (!master || !master->Active() || master->State() == dsSetKey || !SetMasterParams(Params())) return;
    if (options_->DetailDelay() <= 0) {
        RefreshDetail();
        return;
    }
    if (!detailTimer_) {
        detailTimer_ = std::make_unique<dataaccess::TWin32Timer>();
        detailTimer_->SetOnTimer([this](dataaccess::TWin32Timer&) { RefreshDetail(); });
    }
    // Switching the timer off and on starts its wait again. With a delay of 300, moves to new
    // master records at 0, 100 and 200 cause a single refresh at about 500.
    detailTimer_->SetEnabled(false);
    detailTimer_->SetInterval(static_cast<uint32_t>(options_->DetailDelay()));
    detailTimer_->SetEnabled(true);
}

void TCustomDADataSet::RefreshDetail() {
    // The timer would go on firing, so each refresh stops it. The data set may also have been
    // closed in the meantime.
    if (detailTimer_) detailTimer_->SetEnabled(false);
    if (!Active()) return;
    if (options_->LocalMasterDetail()) {
        // The rows are all here already, so only the filter runs again. The cursor goes to the
        // first record of the new group.
        RecordStore()->FilterUpdated();
        Resync({});
        First();
        return;
    }
    if (TraceWanted()) TCustomDASQLMonitor::TraceSQLExecute(this, FinalSQL(), true, "Refresh");
    BeginConnection(true);
    // Keeps controls from drawing the rows in between. EnableControls in the final part matches it
    // on errors as well.
    DisableControls();
    // Whatever the reopen did, the rows shown and the listeners follow it.
    const auto show = [this] {
        Resync({});
        DoAfterRefresh();
        if (!IsEmpty()) DoAfterScroll();
    };
    rtl::Finally(
        [&] {
            WriteParamsForExecution();
            DoBeforeRefresh();
            // Settles a pending edit while the old rows still exist, since ReopenData replaces
            // them.
            CheckBrowseMode();
            UpdateCursorPos();
            rtl::Finally([&] { ReopenData(); }, show);
        },
        [&] {
            EnableControls();
            EndConnection();
        });
    if (TraceWanted()) TCustomDASQLMonitor::TraceSQLExecute(this, FinalSQL(), false, "Refresh");
    rowsAffected_ = -1;
}

// ---- Posting

bool TCustomDADataSet::LeftItsMaster() {
    TDataSet* master = MasterDataSet();
    // Local links are left to the record filter, and without an open master there is nothing to
    // compare with.
    if (!HasMasterDetail() || options_->LocalMasterDetail() || !master || !master->Active()) return false;
    bool left = false;
    ForEachLinkPair([&](TField* masterField, TField* detailField, const std::string&, const std::string&) {
        // One differing pair is enough. A detail whose link field was changed from 5 to 7 under
        // master 5 has left it.
        if (left || !masterField || !detailField) return;
        const rtl::Variant mine = detailField->Value(), theirs = masterField->Value();
        const bool texts = (mine.Type() == rtl::varString || mine.Type() == rtl::varWideString) &&
                           (theirs.Type() == rtl::varString || theirs.Type() == rtl::varWideString);
        left = texts ? !dataaccess::SameTextAnsi(mine.AsString(), theirs.AsString())
                     : !dataaccess::VarEqual(mine, theirs);
    });
    return left;
}

void TCustomDADataSet::InternalPost() {
    TMemDataSet::InternalPost();
    // Asked only after the base has posted, because the record must be stored before it may vanish
    // from view.
    if (!LeftItsMaster()) return;
    // With cached updates the change would exist only in memory at this point, and removing the
    // row would take it away before it was sent.
    RTL_ASSERT_MSG(!CachedUpdates(), "Can not use Master/Detail with CachedUpdates");
    // It stays on the server; this detail shows only the master's records.
    static_cast<dataaccess::TMemData*>(RecordStore())->RemoveCurrentItem();
}

} // namespace components
