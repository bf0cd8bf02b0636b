/*
 * Keeps a component's SQL text, macros and parameters in step with a server command object, and
 * runs that command over a connection. A new text passes through SetSQL to SQLChanged, which drops
 * the prepared state, scans macros, hands over the final text and rebuilds the parameters from
 * what the server command found in it. Execute takes a counted use of the connection, writes
 * descriptors and values and runs the command; the command's callback reads output values back and
 * gives the use up. Flags such as assembleLock_ and scanningMacros_ keep these steps from setting
 * each other off. With a data set attached, the connection and final text are the data set's, and
 * its server command is never replaced here.
 */
#include "components/uDASQL.h"

#include "components/uDAConnection.h"
#include "components/uDASQLMonitor.h"
#include "components/uDATransaction.h"
#include "components/uMemDataSet.h"
#include "dataaccess/server/uCRAccess.h"
#include "dataaccess/server/uCRConnection.h"
#include "dataaccess/store/uBlob.h"
#include "dataaccess/store/uData.h"
#include "platform/data/DataError.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/ScopeExit.h"

#include <cmath>
#include <utility>

namespace components {

using namespace data;
using dataaccess::TParamDesc;

namespace {

// What trails a text's last printable character (blanks, line breaks, controls) is not sent.
bool TrailsTheText(char c) {
    // The cast matters where char is signed: a byte of 128 or more would be negative there, and
    // the end of a UTF-8 text would be cut off.
    return static_cast<unsigned char>(c) < 33;
}

// The types whose descriptor gets a length; WriteParamDesc returns before the size for the others.
bool IsSizedType(TFieldType type) {
    return IsTextParamType(type) || type == ftBytes || type == ftVarBytes;
}

// Blobs that go through line-break conversion when the connection asks for it. ftOraBlob is left
// out and keeps its bytes.
bool IsTextBlobType(TFieldType type) {
    return type == ftBlob || type == ftMemo || type == ftOraClob;
}

// Length of a value for a parameter without a size: bytes of a byte array or 8-bit text, UTF-16
// units of wide text.
int ValueLength(const rtl::Variant& value) {
    // Null and empty give 0, which makes WriteParamDesc fall back to the connection's largest
    // string size. Types not listed are measured by their AsString form.
    switch (value.Type()) {
    case rtl::varArray:
        return static_cast<int>(value.AsArray().size());
    case rtl::varWideString:
        return static_cast<int>(value.AsWideString().size());
    case rtl::varNull:
    case rtl::varEmpty:
        return 0;
    default:
        return static_cast<int>(value.AsString().size());
    }
}

// Each byte becomes an integer element from 0 to 255; going through unsigned char makes 0xE9 come
// out as 233 and not as -23.
rtl::Variant BytesOf(const std::string& text) {
    rtl::VariantArray bytes;
    bytes.reserve(text.size());
    for (unsigned char c : text)
        bytes.emplace_back(static_cast<int>(c));
    return rtl::Variant(std::move(bytes));
}

// The pairs of a named call; a single Null element stands for none.
void ForEachPair(const rtl::VariantArray& pairs,
                 const std::function<void(const std::string& name, const rtl::Variant& value)>& action) {
    // Names stand at even positions and values after them: {"a", 1, "b", 2} calls the action with
    // ("a", 1) and then ("b", 2). The bound i + 1 keeps a name without a value from reading past
    // the end.
    TCustomDAConnection::CheckNamedParams(pairs);
    if (pairs.size() == 1) return;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        action(pairs[i].AsString(), pairs[i + 1]);
}

} // namespace

// ---- What the connection asks

TDACommandClient::TDACommandClient(TCustomDASQL& command,
                                   TCustomConnection::TConnectChangeEvent onConnectChange)
    : TDAConnectionClient(command, std::move(onConnectChange)), command_(command) {}

// The server command holds its own link to the server connection and must be told of a new one.
// Without a command nothing is lost, because SetICommand and BeginConnection set the link later.
void TDACommandClient::ServerConnectionChanged(dataaccess::TCRConnection* connection) {
    if (command_.ICommand()) command_.ICommand()->SetConnection(connection);
}

// The argument does not matter here; the prepared and executing states alone decide.
bool TDACommandClient::NeedsSession(bool) const {
    return command_.Prepared() && !command_.Executing();
}

// ---- Construction

TCustomDASQL::TCustomDASQL(TComponent* owner)
    : TComponent(owner), params_(std::make_unique<TDAParams>(this)),
      macros_(std::make_unique<TMacros>(this)) {
    // Filling the list from the whole text is no edit and must not count as one. A real edit makes
    // the list the source of the text, so the whole text is given up before SQLChanged reads it.
    sql_.OnChange = [this](rtl::TStringList&) {
        if (fillingLines_) return;
        hasWholeText_ = false;
        SQLChanged();
    };
    // A changed macro changes the final text but not the set of macros, so macroLock_ makes
    // SQLChanged skip the macro scan, which would rework the list in the middle of its own
    // notification. Changes made by a scan are ignored altogether.
    macros_->OnChange = [this](const TMacro*) {
        if (scanningMacros_) return;
        rtl::FlagScope lock(macroLock_);
        SQLChanged();
    };
}

// Unpreparing comes first because giving back the counted use still needs the connection that
// Release lets go. The handlers are cleared last, since they capture this object and must not run
// while its members are being destroyed.
TCustomDASQL::~TCustomDASQL() {
    Destroying();
    CloseReportingErrors([this] { UnPrepare(); });
    client_.Release();
    sql_.OnChange = nullptr;
    macros_->OnChange = nullptr;
}

// ---- Connection and transaction

void TCustomDASQL::SetConnection(TCustomDAConnection* value) {
    // Both are compared because they can differ: with a data set attached, the connection in use
    // is the data set's. The disconnect must run before the switch, as UnPrepare returns its
    // counted use to whatever UsedConnection answers at that moment.
    if (value == client_.Connection() && value == UsedConnection()) return;
    if (UsedConnection()) HandleDisconnect();
    client_.SetConnection(value);
    if (iCommand_) iCommand_->SetConnection(value ? value->IConnection() : nullptr);
}

void TCustomDASQL::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation != opRemove) return;
    if (client_.Forget(component) && iCommand_) iCommand_->SetConnection(nullptr);
}

void TCustomDASQL::ConnectChange(TCustomConnection*, bool connecting) {
    // Connecting needs no work here: BeginConnection brings the server command up to date before
    // each use.
    if (!connecting) HandleDisconnect();
}

void TCustomDASQL::HandleDisconnect() {
    UnPrepare();
    params_->NotifyDisconnect();
}

// ---- Text and options

bool TCustomDASQL::SetSQL(const std::string& text) {
    // Compared in place: a statement run again in a loop sets its own text each time.
    if (hasWholeText_ ? text == wholeText_ : text == sql_.Text()) return false;
    // Stored before anything is told of the change, because SQLChanged reads the text back through
    // SQLText and FinalSQL. The list is only marked stale and is split when SQL() is called.
    wholeText_ = text;
    hasWholeText_ = true;
    linesStale_ = true;
    // Most texts of a debugging run follow one answered by its status alone, which left nothing to
    // reset: the reset and the scans would change nothing. The command takes a text new here
    // without comparing it again.
    if (TakesTextAsItStands())
        iCommand_->TakeSQL(wholeText_);
    else
        SQLChanged();
    return true;
}

// Each condition rules out a step that SQLChanged would have to take, such as a scan, clearing the
// procedure name or closing the data set. A command without a data set never qualifies, since it
// may have to unprepare or replace its server command. It must be asked after wholeText_ is set,
// because WholeTextIsFinal looks at the new text.
bool TCustomDASQL::TakesTextAsItStands() const {
    return dataSet_ && iCommand_ && !paramCheck_ && !macroCheck_ && !assembleLock_ && !paramScanLock_ &&
           params_->Count() == 0 && storedProcName_.empty() && WholeTextIsFinal() &&
           dataSet_->HoldsNothingOfItsText();
}

const rtl::TStringList& TCustomDASQL::SQL() const {
    // fillingLines_ keeps the list's change event from dropping the whole text and unpreparing the
    // command just because somebody read the lines.
    if (linesStale_) {
        rtl::FlagScope filling(fillingLines_);
        sql_.SetText(wholeText_);
        linesStale_ = false;
    }
    return sql_;
}

rtl::TStringList& TCustomDASQL::SQL() {
    // Fills stale lines before the caller gets a list to edit; otherwise the edit would be made on
    // the lines of an earlier text.
    std::as_const(*this).SQL();
    return sql_;
}

std::string TCustomDASQL::SQLText() const {
    return hasWholeText_ ? wholeText_ : sql_.Text();
}

// Turning the check on rebuilds the parameters at once from the present text; turning it off
// leaves those already there.
void TCustomDASQL::SetParamCheck(bool value) {
    paramCheck_ = value;
    if (iCommand_) iCommand_->SetProp(dataaccess::prScanParams, value);
    if (value) ScanParams();
}

void TCustomDASQL::SetMacroCheck(bool value) {
    if (value == macroCheck_) return;
    // The macros are scanned before the text is assembled, because expansion works on the list the
    // scan leaves. Once the check is off, the scan gets an empty text, so "&name" is sent as
    // written.
    macroCheck_ = value;
    ScanMacros();
    AssembleSQL();
}

void TCustomDASQL::SetAutoCommit(bool value) {
    autoCommit_ = value;
    if (iCommand_) iCommand_->SetProp(dataaccess::prAutoCommit, value);
}

// The server command learns only whether a procedure name is set, not the name itself.
void TCustomDASQL::SetStoredProcName(const std::string& value) {
    storedProcName_ = value;
    if (iCommand_) iCommand_->SetProp(dataaccess::prIsStoredProc, !value.empty());
}

void TCustomDASQL::DefineProperties(data::TFiler& filer) {
    // The cast gives null when there is no ancestor or it is of another class; then the parameters
    // and macros are stored whenever there are any.
    DefineCommandProperties(filer, dynamic_cast<const TCustomDASQL*>(filer.Ancestor()));
}

void TCustomDASQL::DefineCommandProperties(data::TFiler& filer, const TCustomDASQL* ancestor) {
    // The text first: reading it makes the parameters and macros that the data below fills.
    data::DefineStrings(filer, "SQL", SQL(), ancestor ? &ancestor->SQL() : nullptr);
    filer.DefineProperty(
        "ParamData", [this](data::TReader& reader) { reader.ReadCollection(*params_); },
        [this](data::TWriter& writer) { writer.WriteCollection(*params_); },
        ancestor ? !params_->IsEqual(ancestor->Params()) : params_->Count() > 0);
    filer.DefineProperty(
        "MacroData", [this](data::TReader& reader) { reader.ReadCollection(*macros_); },
        [this](data::TWriter& writer) { writer.WriteCollection(*macros_); },
        ancestor ? !macros_->IsEqual(ancestor->Macros()) : macros_->Count() > 0);
    // Comes after the SQL and the macros because SQLChanged clears the procedure name; a name read
    // before them would be lost.
    filer.DefineProperty(
        "CommandStoredProcName", [this](data::TReader& reader) { SetStoredProcName(reader.ReadString()); },
        [this](data::TWriter& writer) { writer.WriteString(storedProcName_); }, !storedProcName_.empty());
    filer.DefineProperty(
        "StoredProcIsQuery", [this](data::TReader& reader) { storedProcIsQuery_ = reader.ReadBoolean(); },
        [this](data::TWriter& writer) { writer.WriteBoolean(storedProcIsQuery_); }, storedProcIsQuery_);
}

bool TCustomDASQL::Prepared() const {
    return iCommand_ && iCommand_->GetPrepared();
}

void TCustomDASQL::SetPrepared(bool value) {
    if (value)
        Prepare();
    else
        UnPrepare();
}

bool TCustomDASQL::Executing() const {
    return iCommand_ && iCommand_->Executing();
}

int TCustomDASQL::RowsAffected() const {
    if (!iCommand_) return 0;
    rtl::Variant value;
    iCommand_->GetProp(dataaccess::prRowsAffected, value);
    return static_cast<int>(value.AsInt64());
}

// ---- Server command

void TCustomDASQL::CreateICommand() {
    // Without a connection iCommand_ stays null, and text and options wait in this object until
    // BeginConnection calls CheckICommand.
    if (TCustomDAConnection* connection = UsedConnection()) SetICommand(connection->CreateServerCommand());
}

TCustomDAConnection* TCustomDASQL::UsedConnection() const {
    return dataSet_ ? dataSet_->UsedConnection() : client_.Connection();
}

std::string TCustomDASQL::FinalSQL() const {
    return dataSet_ ? dataSet_->FinalSQL() : GetFinalSQL();
}

void TCustomDASQL::SetICommand(TServerCommandPtr command) {
    // The deleter moves with the pointer, so whether the command is owned or borrowed travels with
    // it. The former command is deleted here if it was owned.
    iCommand_ = std::move(command);
    if (!iCommand_) return;
    // From here on the options kept in this object are replayed, because their setters pass them
    // on only when a server command exists. An option added to the class needs its line here too,
    // or a replaced command would lose it.
    iCommand_->SetConnection(Connection() ? Connection()->IConnection() : nullptr);
    iCommand_->SetTransaction(Transaction() ? Transaction()->ITransaction() : nullptr);
    iCommand_->SetProp(dataaccess::prAutoCommit, autoCommit_);
    iCommand_->OnAfterExecute = [this](bool result) { DoAfterExecute(result); };
    // A command owned by a connection presents that connection as its component, not itself.
    TComponent* component = dynamic_cast<TCustomDAConnection*>(Owner()) ? Owner() : this;
    iCommand_->SetComponent(component);
    iCommand_->SetProp(dataaccess::prScanParams, paramCheck_);
    iCommand_->SetProp(dataaccess::prIsStoredProc, !storedProcName_.empty());
    iCommand_->OnReadParams = [this] { ReadOutParams(); };
    // The text goes last, so that the command receives it with the scan and stored-procedure
    // options already in place.
    AssembleSQL();
}

bool TCustomDASQL::CheckICommand() {
    // A query data set's record set owns the command.
    if (dataSet_) return false;
    TCustomDAConnection* connection = UsedConnection();
    // Without a connection there is no class to compare with: a present command stays.
    if (iCommand_ && (!connection || connection->IsServerCommand(*iCommand_))) return false;
    iCommand_.reset();
    // SetICommand hands the new command the current text, which is why ScanParams does not
    // assemble again after true. Without a connection nothing is created but the answer is still
    // true, so a caller that has not checked the connection must test iCommand_.
    CreateICommand();
    return true;
}

const TDataTypesMap& TCustomDASQL::GetDataTypesMap() const {
    return TDataTypesMap::Instance();
}

bool TCustomDASQL::WholeTextIsFinal() const {
    // "select 1" is final as it stands; "select 1" followed by a line break is not, since its last
    // character, 10, would be trimmed. An empty text qualifies. One macro in the list is enough to
    // need the longer way through FinalSQL.
    return hasWholeText_ && (wholeText_.empty() || !TrailsTheText(wholeText_.back())) &&
           macros_->Count() == 0 && !(dataSet_ && dataSet_->AddsToFinalSQL());
}

void TCustomDASQL::AssembleSQL() {
    if (!iCommand_) return;
    // Every text the engine sends is set whole and sent as it stands: no copy on its way.
    if (!paramScanLock_ && WholeTextIsFinal()) {
        iCommand_->SetSQL(wholeText_);
        return;
    }
    // An empty text stays empty: FinalSQL is not asked, so a data set cannot add its parts to
    // nothing.
    const std::string text = HasText() ? FinalSQL() : std::string();
    if (!paramScanLock_) {
        iCommand_->SetSQL(text);
        return;
    }
    // Under paramScanLock_ the server command must take the text without scanning it for
    // parameters. The scan is switched off for this one call and back on even if SetSQL throws.
    iCommand_->SetProp(dataaccess::prDisableParamScan, true);
    rtl::Finally([&] { iCommand_->SetSQL(text); },
                 [&] { iCommand_->SetProp(dataaccess::prDisableParamScan, false); });
}

std::string TCustomDASQL::GetFinalSQL() const {
    std::string text = SQLText();
    // Trimming comes before macro expansion, so blanks that a macro's value puts at the end are
    // kept. "select 1" with a blank and a line break after it becomes "select 1".
    while (!text.empty() && TrailsTheText(text.back()))
        text.pop_back();
    if (macros_->Count() > 0) macros_->Expand(text);
    return text;
}

// The order counts: the old statement is closed or unprepared before its text is replaced, and
// macros are scanned before ScanParams, which hands over the expanded text. The procedure name
// goes last, because a changed text is no longer the call made for it; CreateProcCall therefore
// sets the name after the text.
void TCustomDASQL::SQLChanged() {
    if (dataSet_)
        dataSet_->CommandSQLChanged();
    else
        UnPrepare();
    if (!macroLock_) ScanMacros();
    if (!assembleLock_) ScanParams();
    if (!storedProcName_.empty()) SetStoredProcName(std::string());
}

void TCustomDASQL::ScanMacros() {
    // Scanned at every new text: a query that takes none has none to forget.
    if (!macroCheck_ && macros_->Count() == 0) return;
    // The scan changes the macro list; without the flag its change event would lead back into
    // SQLChanged.
    rtl::FlagScope scanning(scanningMacros_);
    macros_->Scan(macroCheck_ ? SQLText() : std::string());
}

void TCustomDASQL::ScanParams() {
    // CheckICommand answers true when it made a new command, which already has the text; otherwise
    // the text is handed over here. This happens even with the parameter check off.
    if (!CheckICommand()) AssembleSQL();
    if (!paramCheck_ || paramScanLock_ || !iCommand_) return;
    // The values are saved because rebuilding clears the list, and are then put back by name: if
    // :id held 5 and the new text has :id and :name, :id keeps 5 and :name starts without an
    // earlier value.
    TDAParams old;
    old.Assign(params_.get());
    CreateParamsFromCommand();
    params_->AssignValues(old);
}

// ---- Connection use

void TCustomDASQL::BeginConnection(bool counted) {
    TCustomDAConnection* connection = UsedConnection();
    if (!connection) DatabaseError("Connection is not defined", this);
    // A counted call must be matched by one EndConnection. An uncounted one only makes sure the
    // connection is open and leaves it open.
    if (counted)
        connection->AcquireConnection();
    else if (!connection->Connected())
        connection->Connect();
    // Gives the counted use back if a later step throws, for instance when no transaction is
    // assigned, so a caller owes EndConnection only after a normal return.
    rtl::UndoGuard release([&] {
        if (counted) connection->ReleaseConnection();
    });
    TDATransaction* transaction = UsedTransaction();
    if (!transaction) DatabaseError("Transaction not assigned", this);
    // The command is checked before it is linked: it may be missing or of another class than the
    // connection's. The links are then set again, because SetICommand uses Connection() and
    // Transaction(), which need not be the ones in use.
    CheckICommand();
    iCommand_->SetConnection(connection->IConnection());
    iCommand_->SetTransaction(transaction->ITransaction());
    release.Dismiss();
}

void TCustomDASQL::EndConnection() {
    if (TCustomDAConnection* connection = UsedConnection()) connection->ReleaseConnection();
}

// ---- Prepare and execute

bool TCustomDASQL::TraceWanted() const {
    // traceLock_ silences tracing whatever the other two say; debug_ asks for it even when no
    // monitor exists.
    return !traceLock_ && (TCustomDASQLMonitor::MonitorExists() || debug_);
}

void TCustomDASQL::Prepare() {
    // A second Prepare must not take another use, since UnPrepare gives back only one.
    if (Prepared()) return;
    BeginConnection(true);
    // Returns the use if tracing or preparing throws. After success the guard is dismissed and the
    // use stays held.
    rtl::UndoGuard release([this] { EndConnection(); });
    if (TraceWanted()) TCustomDASQLMonitor::TraceSQLPrepare(this, FinalSQL(), true);
    InternalPrepare();
    if (TraceWanted()) TCustomDASQLMonitor::TraceSQLPrepare(this, FinalSQL(), false);
    release.Dismiss();
}

void TCustomDASQL::InternalPrepare() {
    // Preparing sends types, directions and sizes only; Execute writes the values.
    WriteParams(false);
    iCommand_->Prepare();
}

void TCustomDASQL::UnPrepare() {
    // Does nothing when not prepared, so callers need not ask first, and no use is given back that
    // Prepare did not take. The use is returned even if the server's unprepare fails.
    if (!Prepared()) return;
    rtl::Finally([&] { InternalUnPrepare(); }, [&] { EndConnection(); });
}

void TCustomDASQL::InternalUnPrepare() {
    iCommand_->Unprepare();
}

void TCustomDASQL::ReleaseExecution() {
    if (!executionHeld_) return;
    // Cleared before the release, so that a second call, or one made during the release, cannot
    // give the same use back twice.
    executionHeld_ = false;
    EndConnection();
}

void TCustomDASQL::Execute(int iterations) {
    // The server command would ignore the call and never end the use taken for it.
    if (Executing()) DatabaseError("Cannot execute a command that is already executing", this);
    BeginConnection(true);
    // Set only after BeginConnection succeeded, because on failure that method has already
    // returned its use. On the normal way DoAfterExecute clears the flag, and the call in the
    // cleanup below finds nothing to do.
    executionHeld_ = true;
    dataaccess::NotifyBusyStart();
    rtl::Finally(
        [&] {
            if (TraceWanted()) TCustomDASQLMonitor::TraceSQLExecute(this, FinalSQL(), true);
            WriteParams(true);
            InternalExecute(iterations);
            if (TraceWanted()) TCustomDASQLMonitor::TraceSQLExecute(this, FinalSQL(), false);
        },
        [&] {
            dataaccess::NotifyBusyEnd();
            // A server command that failed or ran nothing did not report its end.
            ReleaseExecution();
        });
}

void TCustomDASQL::InternalExecute(int iterations) {
    TCustomDAConnection* connection = UsedConnection();
    const OperationScope operation(connection, dataaccess::clExecute, true);
    // Repeats the execution after a fail-over until it succeeds or throws something else. Only a
    // connection lost during the execution itself is retried; another cause is passed on.
    for (;;) {
        try {
            iCommand_->Execute(iterations);
            break;
        } catch (const dataaccess::EFailOver& failOver) {
            if (failOver.ConnLostCause() != dataaccess::clExecute) throw;
            connection->RestoreAfterFailOver();
            // The failed attempt may have reported its end already, and DoAfterExecute then gave
            // the use back. The retry needs one of its own; if the first is still held, taking
            // another would leave the count one too high.
            if (!executionHeld_) {
                connection->AcquireConnection();
                executionHeld_ = true;
            }
        }
    }
}

void TCustomDASQL::DoAfterExecute(bool result) {
    // Output values and the inserted id are fetched before the use of the connection is given up,
    // and the event comes last, so its handler sees them in place. After a failure, or when the
    // connection has no id to report, insertId_ keeps its earlier value.
    if (result) {
        ReadOutParams();
        rtl::Variant id;
        TCustomDAConnection* connection = UsedConnection();
        if (connection && connection->IConnection() &&
            connection->IConnection()->GetProp(dataaccess::prLastInsertId, id))
            insertId_ = id.AsInt64();
    }
    ReleaseExecution();
    if (AfterExecute) AfterExecute(this, result);
}

void TCustomDASQL::CreateProcCall(const std::string& name, bool needDescription, bool isQuery) {
    if (name.empty()) DatabaseError("StoredProcName must be defined", this);
    BeginConnection(true);
    rtl::Finally(
        [&] {
            // The call is built either from the parameters present, which must reach the server
            // command first, or from the server's description, which then replaces them.
            if (!needDescription) WriteParams(false);
            iCommand_->CreateProcCall(name, needDescription);
            if (needDescription) CreateParamsFromCommand();
            // The call with ":name" parameters, so that a later rebuild of the text finds them again.
            rtl::FlagScope lock(assembleLock_);
            // assembleLock_ makes SQLChanged skip ScanParams, so the parameters just settled are
            // not rebuilt and the text is not sent back to the command it came from.
            SetSQL(iCommand_->UserSQL());
        },
        [&] { EndConnection(); });
    storedProcIsQuery_ = isQuery;
    // Must follow SetSQL, which clears the name when the text changes.
    SetStoredProcName(name);
}

// ---- Parameters and server descriptors

bool TCustomDASQL::IsInput(const TDAParam& param) const {
    // Output and result parameters fall to the default, so WriteParamValue sends Null for them and
    // not a value left from an earlier run.
    switch (param.ParamType()) {
    case ptInput:
    case ptInputOutput:
        return true;
    case ptUnknown:
        return IsUnknownParamInOut();
    default:
        return false;
    }
}

bool TCustomDASQL::ConvertLineBreaks() const {
    TCustomDAConnection* connection = UsedConnection();
    return connection && connection->ConvertLineBreaks();
}

void TCustomDASQL::WriteParamDesc(TParamDesc& desc, TDAParam& param) {
    desc.SetName(param.Name());
    desc.SetDataType(GetDataTypesMap().GetDataType(param.DataType()));
    desc.SetSubDataType(param.SubType());
    desc.SetNational(param.NationalFlag());
    // The cast relies on both enumerations numbering the directions alike, as does the reverse
    // cast in ReadParamDesc.
    desc.SetParamType(static_cast<dataaccess::TParamDirection>(param.ParamType()));
    desc.SetIsBound(param.Bound());
    if (!IsSizedType(param.DataType())) return;
    // A size set on the parameter wins. Without one, a pure input takes the length of its value:
    // "abc" gives 3. A parameter that can return data takes the connection's largest string size,
    // since the length of the result is not known yet. An empty or null input has length 0 and
    // ends up there as well.
    int size = param.Size();
    if (size < 1 &&
        (param.ParamType() == ptInput || (param.ParamType() == ptUnknown && !IsUnknownParamInOut())))
        size = ValueLength(param.Value());
    if (size < 1) {
        rtl::Variant maxSize;
        TCustomDAConnection* connection = UsedConnection();
        if (connection && connection->IConnection() &&
            connection->IConnection()->GetProp(dataaccess::prMaxStringSize, maxSize))
            size = static_cast<int>(maxSize.AsInt64());
    }
    desc.SetSize(size);
}

void TCustomDASQL::WriteParamValue(TParamDesc& desc, TDAParam& param) {
    // Values held in an object are handed over as that object; after the execution ReadParamValue
    // expects the output in it and takes only the null flag from the descriptor. A blob that is
    // not input is cleared first, so old content is not sent, and the null flag is read after
    // that.
    if (dataaccess::TSharedObject* object = param.GetValueObject()) {
        auto* blob = dynamic_cast<dataaccess::TBlob*>(object);
        const TFieldType type = param.DataType();
        if (IsInput(param)) {
            if (blob && IsTextBlobType(type) && ConvertLineBreaks()) blob->RemoveCR();
        } else if (blob && (IsTextBlobType(type) || type == ftOraBlob)) {
            param.Clear();
        }
        desc.SetObject(object);
        desc.SetNull(param.IsNull());
        return;
    }
    desc.SetConvertLineBreaks(ConvertLineBreaks());
    rtl::Variant value = rtl::Variant::Null();
    if (IsInput(param)) {
        value = param.Value();
        // The whole part of a date-time is the day and the fraction the time, so a date parameter
        // drops the fraction: 45000.75 is sent as 45000.
        if (param.DataType() == ftDate && !param.IsNull())
            value = rtl::Variant::FromDateTime(std::floor(value.AsDateTime()));
        // Text given for a binary parameter is sent as its bytes: "AB" becomes the array 65, 66.
        const uint16_t type = desc.GetDataType();
        if ((type == dataaccess::dtBytes || type == dataaccess::dtVarBytes) &&
            (value.Type() == rtl::varString || value.Type() == rtl::varWideString))
            value = BytesOf(value.AsString());
    }
    desc.SetValue(rtl::Variant());
    desc.SetValue(value);
}

void TCustomDASQL::ReadParamDesc(TDAParam& param, const TParamDesc& desc) {
    param.SetName(desc.GetName());
    param.SetDataType(GetDataTypesMap().GetFieldType(desc.GetDataType()));
    param.SetParamType(static_cast<TParamType>(desc.GetParamType()));
    param.SetSize(desc.GetSize());
}

void TCustomDASQL::ReadParamValue(TDAParam& param, const TParamDesc& desc) {
    if (auto* blob = dynamic_cast<dataaccess::TBlob*>(param.GetValueObject())) {
        // The reverse of RemoveCR in WriteParamValue, under the same connection option and for the
        // same blob types.
        if (ConvertLineBreaks() && IsTextBlobType(param.DataType())) blob->AddCR();
        param.SetObjectNull(desc.GetNull());
        return;
    }
    param.SetValue(desc.GetValue());
}

void TCustomDASQL::CreateParamsFromCommand() {
    AssignParamDescs(*params_, iCommand_->Params());
}

void TCustomDASQL::AssignParamDescs(TDAParams& params, const dataaccess::TParamDescs& descs) {
    // The list is cleared and filled as one update, which is ended even if reading a descriptor
    // throws. Old values are lost here, so a caller that wants them must save them first, as
    // ScanParams does.
    params.BeginUpdate();
    rtl::Finally(
        [&] {
            params.Clear();
            for (int i = 0; i < descs.Count(); ++i)
                ReadParamDesc(*static_cast<TDAParam*>(params.Add()), *descs.Items(i));
        },
        [&] { params.EndUpdate(); });
}

void TCustomDASQL::WriteParams(bool withValues) {
    // Parameters and descriptors are matched by position, not by name. Present descriptors are
    // reused and missing ones added; surplus ones go from the end. With 3 parameters and 5
    // descriptors, 0 to 2 are rewritten, then 4 and 3 are deleted.
    for (int i = 0; i < params_->Count(); ++i) {
        TParamDesc* desc = i < iCommand_->ParamCount() ? iCommand_->GetParam(i) : iCommand_->AddParam();
        TDAParam& param = *params_->Items(i);
        WriteParamDesc(*desc, param);
        if (withValues) WriteParamValue(*desc, param);
    }
    while (iCommand_->ParamCount() > params_->Count())
        iCommand_->DeleteParam(iCommand_->ParamCount() - 1);
}

void TCustomDASQL::ReadOutParams() {
    RTL_ASSERT(iCommand_);
    // Most statements have no parameters; every execution clears the flag read below anyway.
    if (params_->Count() == 0) return;
    rtl::Variant canRead;
    // Both OnReadParams and DoAfterExecute lead here. The flag is cleared after reading, so the
    // second call for the same execution does not read the values again.
    iCommand_->GetProp(dataaccess::prCanReadParams, canRead);
    if (!canRead.AsBoolean()) return;
    for (int i = 0; i < params_->Count() && i < iCommand_->ParamCount(); ++i) {
        TDAParam& param = *params_->Items(i);
        if (param.ParamType() == ptInput || (param.ParamType() == ptUnknown && !IsUnknownParamInOut()))
            continue;
        ReadParamValue(param, *iCommand_->GetParam(i));
    }
    iCommand_->SetProp(dataaccess::prCanReadParams, false);
}

// ---- Copying

void TCustomDASQL::AssignTo(TPersistent* dest) const {
    auto* other = dynamic_cast<TCustomDASQL*>(dest);
    if (!other) {
        TComponent::AssignTo(dest);
        return;
    }
    other->SetConnection(client_.Connection());
    // Both checks are copied before the text, so that it is scanned under the same rules. The
    // parameters follow the text and macros, whose changes rebuild them, and the procedure name
    // comes near the end because a text change clears it.
    other->SetParamCheck(paramCheck_);
    other->SetMacroCheck(macroCheck_);
    other->SetSQL(SQLText());
    other->SetMacros(*macros_);
    other->params_->Assign(params_.get());
    other->SetDebug(debug_);
    other->SetAutoCommit(autoCommit_);
    other->SetStoredProcName(storedProcName_);
    other->storedProcIsQuery_ = storedProcIsQuery_;
}

// ---- One-shot execution

void TCustomDASQL::BindTo(TCustomDAConnection* connection, bool debug) {
    SetConnection(connection);
    SetDebug(debug);
}

rtl::Variant TCustomDASQL::ExecuteSQLOnce(const std::string& text, const rtl::VariantArray& values) {
    // Emptying the text first makes even a repeated text count as new and keeps parameter values
    // of an earlier call from being carried over by name.
    SetSQL(std::string());
    SetSQL(text);
    // Values go to parameters by position. Surplus values are ignored, and parameters beyond the
    // last value are left as the scan made them.
    for (size_t i = 0; i < values.size() && static_cast<int>(i) < ParamCount(); ++i)
        Params()[static_cast<int>(i)]->SetValue(values[i]);
    Execute();
    return rtl::Variant::Null();
}

rtl::Variant TCustomDASQL::ExecuteSQLNamedOnce(const std::string& text, const rtl::VariantArray& pairs) {
    SetSQL(std::string());
    SetSQL(text);
    // Values are matched by name, so the order of the pairs does not matter; a name given twice
    // ends with its last value.
    ForEachPair(pairs, [&](const std::string& name, const rtl::Variant& value) {
        ParamByName(name)->SetValue(value);
    });
    Execute();
    return rtl::Variant();
}

void TCustomDASQL::PrepareProcCall(const std::string& name) {
    SetSQL(std::string());
    // The parameters come from the server's description, so the callers can rely on their
    // directions when they hand out values.
    CreateProcCall(name, true, false);
}

rtl::Variant TCustomDASQL::ExecuteProcOnce(const std::string& name, const rtl::VariantArray& values) {
    PrepareProcCall(name);
    // Counts the values used, apart from the parameter index, because a result parameter takes
    // none. For a result, input a, output b and input c with the values {1, 2}, a gets 1, b gets
    // 2, and c is marked unbound.
    size_t next = 0;
    for (int i = 0; i < ParamCount(); ++i) {
        TDAParam* param = Params()[i];
        if (param->ParamType() == ptResult) continue;
        if (next < values.size())
            param->SetValue(values[next++]);
        else if (param->ParamType() == ptInput)
            param->SetBound(false);
    }
    Execute();
    return rtl::Variant();
}

rtl::Variant TCustomDASQL::ExecuteProcNamedOnce(const std::string& name, const rtl::VariantArray& pairs) {
    PrepareProcCall(name);
    // Must come before the values are set, or it would unbind those just given. Inputs that no
    // pair names are then sent as unbound.
    for (int i = 0; i < ParamCount(); ++i)
        if (Params()[i]->ParamType() == ptInput) Params()[i]->SetBound(false);
    ForEachPair(pairs, [&](const std::string& paramName, const rtl::Variant& value) {
        ParamByName(paramName)->SetValue(value);
    });
    Execute();
    return rtl::Variant();
}

} // namespace components
