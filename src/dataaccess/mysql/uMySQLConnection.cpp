/*
 * Opens, configures and closes a MySQL session through the API object the embedded and direct
 * flags select, and runs transactions over it as plain SQL text. Connect sets the options on a new
 * handle, connects, then reads the server version, on which the character set and the form of the
 * transaction start depend. Failed calls pass from the Check methods to RaiseError or
 * RaiseStmtError and on to Raise, where a handler may replace the exception with an abort. A
 * handle is either owned or borrowed from another connection, and only an owner closes it. Changes
 * of session or settings draw a new facts generation.
 */
#include "dataaccess/mysql/uMySQLConnection.h"

#include "dataaccess/mysql/uMyError.h"
#include "dataaccess/mysql/uMyHelpers.h"
#include "dataaccess/mysql/uMySQLClient.h"
#include "dataaccess/mysql/uMySQLEmbedded.h"
#include "dataaccess/server/uCRAccess.h"
#include "platform/data/Component.h"
#include "platform/data/DataError.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"

#include <atomic>

#include <mariadb/mysql.h>

#include <algorithm>
#include <sstream>
#include <utility>

namespace dataaccess {

namespace {

// Found rows makes an UPDATE report the rows it matched instead of the rows it changed. Multi
// statements lets one text carry several statements, as StartTransaction sends them.
constexpr unsigned long kClientFoundRows = 2;
constexpr unsigned long kClientCompress = 0x20;
constexpr unsigned long kClientMultiStatements = 0x10000;
static_assert(kClientFoundRows == CLIENT_FOUND_ROWS && kClientCompress == CLIENT_COMPRESS &&
              kClientMultiStatements == CLIENT_MULTI_STATEMENTS);

// Works on its own copy, so the stored setting keeps its backslashes: certs\ca.pem is passed on as
// certs/ca.pem.
std::string WithSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The pointer belongs to the argument, so the string has to outlive the call that uses it. Null
// tells mysql_ssl_set that an item is not set.
const char* TextOrNull(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

// Blanks are cut from the ends of the whole text, not from each line. A text of --a=1, an empty
// line and --b=2 therefore gives three entries, the middle one empty.
std::vector<std::string> TrimmedLines(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    std::istringstream lines(text.substr(first, last - first + 1));
    std::vector<std::string> result;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        result.push_back(line);
    }
    return result;
}

// utf8mb4 exists from MySQL 5.5.3 on; MariaDB 10 and later are newer than every 5.x.
bool HasUtf8mb4(const TMySqlVersion& v) {
    // For example, 5.5.2 gives false, 5.5.3 and 5.6.0 give true, 4.1 gives false and 10.0 gives
    // true.
    if (v.Major != 5) return v.Major > 5;
    return v.Minor > 5 || (v.Minor == 5 && v.Release >= 3);
}

} // namespace

// api_ has to be set before other methods run, because several of them assert it or call through
// it unchecked.
TMySQLConnection::TMySQLConnection() {
    SelectAPI();
}

void TMySQLConnection::FactsChanged() {
    // Counted for the whole process: a connection made where a freed one was is not taken for it.
    static std::atomic<uint64_t> generations{0};
    // The first value handed out is 1, so the 0 a new object starts with never counts as a
    // generation. The counter is atomic because connections on different threads share it.
    factsGeneration_ = ++generations;
}

TMySQLConnection::~TMySQLConnection() {
    Disconnect();
}

// There are two routes. Normally TCRConnection handles the error. With errorsToHandler_ set,
// OnError is asked directly and its reconnect and reexecute answers are dropped. Without a
// handler, fail keeps the value the caller gave it.
void TMySQLConnection::HandleError(EDAError& error, bool& fail) {
    if (!errorsToHandler_) return TCRConnection::HandleError(error, fail);
    if (!OnError) return;
    bool reconnect = false;
    bool reexecute = false;
    TConnLostCause cause = clUnknown;
    OnError(error, fail, reconnect, reexecute, 0, cause);
}

TCRTransactionClass TMySQLConnection::GetTransactionClass() const {
    return &TMySQLTransaction::Create;
}

// Embedded wins when both flags are set, which matters because direct_ starts as true.
// SetConnectionOptions later compares api_ with the address of the direct API object.
void TMySQLConnection::SelectAPI() {
    if (embedded_)
        api_ = &MySQLAPIEmbeddedServer();
    else if (direct_)
        api_ = &MySQLAPIDirect();
    else
        api_ = &MySQLAPIClient();
    FactsChanged();
}

// 4.0 gives false, 4.1 and 5.0 give true. Before a connection the version is all zeros, which also
// gives false.
bool TMySQLConnection::IsServer41() const {
    RTL_ASSERT(api_);
    return serverVersion_.Major > 4 || (serverVersion_.Major == 4 && serverVersion_.Minor > 0);
}

void TMySQLConnection::Connect(const std::string& connectString) {
    if (connected_) return;
    serverVersionText_.clear();
    serverVersion_ = {};
    // Until Dismiss runs, leaving by an exception calls Disconnect, which clears the handle, the
    // timeouts record and the hold on the embedded server. EFailOver is caught below, so the
    // session made by the inner reconnect survives.
    rtl::UndoGuard disconnect([this] { Disconnect(); });
    try {
        if (handle_) Disconnect();
        auto* embeddedServer = dynamic_cast<TMySQLAPIEmbedded*>(api_);
        // The parameters go in before Init, because the embedded server is started with them while
        // its library loads.
        if (embeddedServer) embeddedServer->SetParams(embParams_);
        api_->Init();
        // Set only once Init has returned, so that Disconnect gives back a client count that was
        // really taken.
        embeddedServer_ = embeddedServer;
        handle_ = api_->mysql_init(nullptr);
        RTL_ASSERT_MSG(handle_, "mysql_init"); // fails only when out of memory
        // A new handle gets an empty record, so the first SetTimeouts always reaches the handle.
        handleTimeouts_ = std::make_shared<std::optional<unsigned int>>();
        // The options have to be on the handle before mysql_real_connect, which is the call that
        // uses them.
        SetConnectionOptions();
        const std::string host = server_.empty() ? "localhost" : server_;
        CheckHandle(api_->mysql_real_connect(handle_, host.c_str(), username_.c_str(), password_.c_str(),
                                             database_.c_str(), port_, nullptr, ClientFlags()),
                    Component());
        // ApplyCharset below runs through ExecSQL, which asserts connected_, so the flag is set
        // before the session is complete. From here on Disconnect also closes the handle.
        connected_ = true;
        ownsHandle_ = true;
        TCRConnection::Connect(connectString);
        serverVersionText_ = api_->mysql_get_server_info(handle_);
        // Parsed before ApplyCharset, which picks its statement by version.
        serverVersion_ = ParseServerVersion(serverVersionText_);
        ApplyCharset();
    } catch (const EFailOver&) {
        // A reconnect inside the error handling has connected already.
    }
    FactsChanged();
    disconnect.Dismiss();
}

void TMySQLConnection::SetConnectionOptions() {
    CheckStatus(api_->mysql_options(handle_, MYSQL_OPT_CONNECT_TIMEOUT, &connectionTimeout_), Component());
    // The wire protocol reaches the server through the application's transport component, if any.
    if (api_ == &MySQLAPIDirect() && IOHandler()) SetMySqlIOHandler(handle_, IOHandler());
    if (protocol_ == mpDefault) return;
    // TLS is a matter of key and certificate files, not of transport, so this branch returns
    // without setting MYSQL_OPT_PROTOCOL. The named locals keep the converted paths alive during
    // the call.
    if (protocol_ == mpSSL) {
        const std::string key = WithSlashes(key_), cert = WithSlashes(cert_), ca = WithSlashes(caCert_);
        api_->mysql_ssl_set(handle_, TextOrNull(key), TextOrNull(cert), TextOrNull(ca), nullptr,
                            TextOrNull(chipherList_));
        return;
    }
    unsigned int protocol = 0;
    switch (protocol_) {
    case mpTCP:
        protocol = MYSQL_PROTOCOL_TCP;
        break;
    case mpSocket:
    case mpPipe: // a named pipe is the Unix socket here
        protocol = MYSQL_PROTOCOL_SOCKET;
        break;
    case mpMemory:
        data::DatabaseError("Shared memory connections are not supported", Component());
    default:
        data::DatabaseError("Wrong protocol", Component());
    }
    CheckStatus(api_->mysql_options(handle_, MYSQL_OPT_PROTOCOL, &protocol), Component());
}

// With compression and a 4.1 client the result is 0x2 + 0x20 + 0x10000 = 0x10022; with neither it
// is 0x2.
unsigned long TMySQLConnection::ClientFlags() const {
    unsigned long flags = kClientFoundRows;
    if (compress_) flags |= kClientCompress;
    if (IsClient41()) flags |= kClientMultiStatements;
    return flags;
}

// Can be called repeatedly. A borrowed handle is only forgotten, and resetting the timeouts record
// drops just this connection's share of it. The embedded server pointer is cleared as it is used,
// so a second call does not count the same client down twice.
void TMySQLConnection::Disconnect() {
    if (handle_ && ownsHandle_) api_->mysql_close(handle_);
    handle_ = nullptr;
    handleTimeouts_.reset();
    connected_ = false;
    FactsChanged();
    // The shared embedded server stops with its last client.
    if (embeddedServer_) std::exchange(embeddedServer_, nullptr)->FreeLib();
}

void TMySQLConnection::AssignConnect(TCRConnection* source) {
    // Without this test Disconnect would close the very handle that is to be taken over.
    if (source == this) return;
    // Has to come before CopySettings, which replaces api_: the old handle must be closed through
    // the API that made it. With a null source the connection simply ends up disconnected.
    Disconnect();
    if (!source) return;
    auto* other = dynamic_cast<TMySQLConnection*>(source);
    RTL_ASSERT(other);
    CopySettings(*other);
    handle_ = other->handle_;
    handleTimeouts_ = other->handleTimeouts_;
    serverVersionText_ = other->serverVersionText_;
    serverVersion_ = other->serverVersion_;
    connected_ = true;
    // Closing stays with the lender, and the borrowed handle is usable only as long as the lender
    // keeps it open. The embedded server pointer is not taken over either, so the borrower does
    // not count as a client.
    ownsHandle_ = false;
    FactsChanged();
}

void TMySQLConnection::CopySettings(const TMySQLConnection& source) {
    connectionTimeout_ = source.connectionTimeout_;
    server_ = source.server_;
    username_ = source.username_;
    password_ = source.password_;
    // Assigned directly, not through SetDatabase, so no select is sent to a server.
    database_ = source.database_;
    port_ = source.port_;
    compress_ = source.compress_;
    useUnicode_ = source.useUnicode_;
    charset_ = source.charset_;
    OnError = source.OnError;
    protocol_ = source.protocol_;
    // Copied instead of chosen again by SelectAPI, so an object installed through SetAPI carries
    // over as well.
    api_ = source.api_;
    direct_ = source.direct_;
    embedded_ = source.embedded_;
    optimizedBigInt_ = source.optimizedBigInt_;
    decimalPrecision_ = source.decimalPrecision_;
    enableBCD_ = source.enableBCD_;
    enableFMTBCD_ = source.enableFMTBCD_;
    FactsChanged();
}

void TMySQLConnection::CheckIsValid() {
    // The order of the tests matters: nothing is pinged without an API and a handle, and the
    // second ping is sent only after the first has succeeded.
    isValid_ = api_ && handle_ && api_->mysql_ping(handle_) == 0 && api_->mysql_ping(handle_) == 0;
}

std::string TMySQLConnection::GetServerVersion() {
    return rtl::Format("%d.%d.%d", serverVersion_.Major, serverVersion_.Minor, serverVersion_.Release);
}

std::string TMySQLConnection::GetServerVersionFull() {
    return serverVersionText_;
}

// A library that is already loaded is asked directly and left as it is. Otherwise it is loaded for
// this question alone, and the version is stored in a string before FreeLib lets the library go.
std::string TMySQLConnection::GetClientVersion() {
    RTL_ASSERT(api_);
    if (api_->Loaded()) return api_->ClientVersion();
    api_->Init();
    std::string version = api_->ClientVersion();
    api_->FreeLib();
    return version;
}

void TMySQLConnection::CheckHandle(const void* value, data::TComponent* component) {
    if (!value) RaiseError(component);
}

void TMySQLConnection::CheckStatus(int value, data::TComponent* component) {
    if (value != 0) RaiseError(component);
}

// For calls whose null result is ambiguous: mysql_use_result returns null both for a statement
// without rows and for a failure, and only the error number tells them apart.
void TMySQLConnection::CheckLastError(data::TComponent* component) {
    if (api_->mysql_errno(handle_) != 0) RaiseError(component);
}

void TMySQLConnection::CheckStmtStatus(PMYSQL_STMT stmt, int value, data::TComponent* component) {
    if (value != 0) RaiseStmtError(stmt, component);
}

namespace {

// Lets the handler decide; a cleared fail flag turns the error into a silent abort.
[[noreturn]] void Raise(TMySQLConnection& connection, EMyError& error, data::TComponent* component) {
    error.SetComponent(component);
    bool fail = true;
    // Goes through HandleError instead of calling OnError itself, so that the route chosen by
    // errorsToHandler_ applies. Without a handler fail stays true and the error is thrown.
    if (connection.OnError) connection.HandleError(error, fail);
    if (fail) throw error;
    data::Abort();
}

} // namespace

EMyError TMySQLConnection::LastError() const {
    // Messages are UTF-8, the program's 8-bit text, with or without UseUnicode.
    return EMyError(static_cast<int32_t>(api_->mysql_errno(handle_)), api_->mysql_sqlstate(handle_),
                    api_->mysql_error(handle_));
}

void TMySQLConnection::RaiseError(data::TComponent* component, std::vector<std::string> headings) {
    // Read out before the handler runs, since a reconnect in there can replace the handle that
    // holds the error.
    EMyError error = LastError();
    error.SetHeadings(std::move(headings));
    Raise(*this, error, component);
}

void TMySQLConnection::RaiseStmtError(PMYSQL_STMT stmt, data::TComponent* component) {
    // A statement keeps its own error number and text, apart from those of the connection handle.
    // The SQL state is left empty here.
    EMyError error(static_cast<int32_t>(api_->mysql_stmt_errno(stmt)), std::string(),
                   api_->mysql_stmt_error(stmt));
    Raise(*this, error, component);
}

void TMySQLConnection::SetDatabase(const std::string& value) {
    // An equal value costs no round trip. An empty one is stored, but the session stays in the
    // database it has.
    if (value == database_) return;
    database_ = value;
    FactsChanged();
    if (connected_ && !value.empty()) CheckStatus(api_->mysql_select_db(handle_, value.c_str()), Component());
}

void TMySQLConnection::ApplyCharset() {
    // SET NAMES came with 4.1. On older servers the flag is cleared, so that UseUnicode reports
    // what is in force.
    if (serverVersion_.Major < 4 || (serverVersion_.Major == 4 && serverVersion_.Minor == 0)) {
        useUnicode_ = false;
    } else if (useUnicode_) {
        // UseUnicode goes before a named character set, which counts only when the flag is off.
        // With neither, the session keeps the server's default.
        ExecSQL(HasUtf8mb4(serverVersion_) ? "SET NAMES utf8mb4" : "SET NAMES utf8");
    } else if (!charset_.empty()) {
        ExecSQL("SET NAMES " + MyQuoteName(charset_));
    }
}

void TMySQLConnection::SetTimeoutsAnew(unsigned int seconds) {
    SetMySQLTimeouts(*api_, handle_, seconds);
    // Recorded after the call, so that if it raises, the old record stays and the next SetTimeouts
    // tries again.
    if (handleTimeouts_) *handleTimeouts_ = seconds;
}

void TMySQLConnection::ExecSQL(const std::string& sql) {
    RTL_ASSERT(connected_ && handle_);
    SetTimeouts(connectionTimeout_);
    CheckStatus(api_->mysql_real_query(handle_, sql.data(), static_cast<unsigned long>(sql.size())),
                Component());
    // Every result has to be taken before the handle accepts another command. For an isolation
    // level followed by BEGIN the loop runs twice: both passes find no rows and no error, then
    // mysql_next_result returns first 0 and then -1.
    for (;;) {
        if (PMYSQL_RES result = api_->mysql_use_result(handle_))
            api_->mysql_free_result(result); // discards the rows
        else
            CheckLastError(Component());
        // Here 0 means another result follows, -1 means there is none, and a positive value is an
        // error. A failure of the second or a later statement shows up here, as mysql_real_query
        // reports only on the first.
        const int next = api_->mysql_next_result(handle_);
        if (next < 0) return;
        if (next > 0) RaiseError(Component());
    }
}

bool TMySQLConnection::BackslashEscapes() const {
    // Without a session there is no reply to read, so the server's default mode is assumed, in
    // which backslashes do escape.
    if (!connected_ || !handle_) return true;
    return (api_->GetServerStatus(handle_) & SERVER_STATUS_NO_BACKSLASH_ESCAPES) == 0;
}

bool TMySQLConnection::SetProp(int prop, const rtl::Variant& value) {
    // Its own and TCRConnection's (EnableBCD, EnableFMTBCD) alike.
    FactsChanged();
    switch (prop) {
    case prDatabase:
        SetDatabase(value.AsString());
        break;
    case prPort:
        port_ = static_cast<unsigned int>(value.AsInt64());
        break;
    case prConnectionTimeout:
        connectionTimeout_ = static_cast<unsigned int>(value.AsInt64());
        break;
    case prCompress:
        compress_ = value.AsBoolean();
        break;
    case prCharset:
        // Only stored: it reaches the server the next time ApplyCharset runs, on connecting or
        // when UseUnicode changes.
        charset_ = value.AsString();
        break;
    case prProtocol:
        protocol_ = static_cast<TMyProtocol>(value.AsInt64());
        break;
    case prUseUnicode: {
        const bool changed = useUnicode_ != value.AsBoolean();
        useUnicode_ = value.AsBoolean();
        // Sent only when the value really changed, and only to a live session; otherwise Connect
        // applies it.
        if (changed && connected_) ApplyCharset();
        break;
    }
    case prEmbParams:
        embParams_ = TrimmedLines(value.AsString());
        break;
    case prChipherList:
        chipherList_ = value.AsString();
        break;
    case prCACert:
        caCert_ = value.AsString();
        break;
    case prKey:
        key_ = value.AsString();
        break;
    case prCert:
        cert_ = value.AsString();
        break;
    case prEmbedded:
        embedded_ = value.AsBoolean();
        SelectAPI();
        break;
    case prDirect:
        direct_ = value.AsBoolean();
        SelectAPI();
        break;
    case prDecimalPrecision:
        decimalPrecision_ = value.AsBoolean();
        break;
    case prOptimizedBigInt:
        optimizedBigInt_ = value.AsBoolean();
        break;
    case prCheckBackslashes:
        // Kept for the components; the escape mode is read from every server reply anyway.
        checkBackslashes_ = value.AsBoolean();
        break;
    default:
        return TCRConnection::SetProp(prop, value);
    }
    return true;
}

bool TMySQLConnection::GetProp(int prop, rtl::Variant& value) {
    switch (prop) {
    case prDatabase:
        value = database_;
        break;
    case prPort:
        value = port_;
        break;
    case prLastInsertId:
        // Refers to the latest statement on the handle, so it has to be read before another one
        // runs.
        value = handle_ ? api_->mysql_insert_id(handle_) : 0;
        break;
    case prConnectionTimeout:
        value = connectionTimeout_;
        break;
    case prCompress:
        value = compress_;
        break;
    case prCharset:
        value = charset_;
        break;
    case prUseUnicode:
        value = useUnicode_;
        break;
    case prCheckBackslashes:
        value = checkBackslashes_;
        break;
    case prBackslashEscapes:
        // Worked out on each read from the session state; SetProp has no case for it.
        value = BackslashEscapes();
        break;
    case prDecimalPrecision:
        value = decimalPrecision_;
        break;
    case prOptimizedBigInt:
        value = optimizedBigInt_;
        break;
    default:
        return TCRConnection::GetProp(prop, value);
    }
    return true;
}

// ---- TMySQLTransaction

TMySQLConnection* TMySQLTransaction::GetConnection() const {
    // The commit, rollback and savepoint methods come through here too, so a connection lost since
    // the start is reported instead of used.
    if (Connections().Count() == 0) throw rtl::Exception("There are no connections in the transaction");
    if (Connections().Count() > 1) throw rtl::Exception("multiple transaction");
    auto* connection = dynamic_cast<TMySQLConnection*>(Connections().Items(0));
    if (!connection || !connection->IsConnected())
        throw rtl::Exception("One of the connections in the transaction is not active");
    return connection;
}

void TMySQLTransaction::StartTransaction() {
    if (ReadOnly()) throw rtl::Exception("Readonly transactions are not supported by the database");
    CheckInactive();
    TMySQLConnection* connection = GetConnection();
    // Indexed by the isolation level, so the order of the texts has to follow the order of the
    // enumerators. The test below keeps the index inside the array.
    static const char* const levels[] = {"READ COMMITTED", "READ UNCOMMITTED", "REPEATABLE READ",
                                         "SERIALIZABLE"};
    if (IsolationLevel() > ilSerializable) throw rtl::Exception("Unsupported transaction isolation level");
    // Without SESSION or GLOBAL the level applies to the next transaction only, so it has to be
    // sent just before BEGIN.
    const std::string isolation =
        rtl::Format("SET TRANSACTION ISOLATION LEVEL %s; ", levels[IsolationLevel()]);
    // One round trip carries both statements, such as SET TRANSACTION ISOLATION LEVEL READ
    // COMMITTED; BEGIN. Older servers take one statement per call.
    if (connection->IsServer41()) {
        connection->ExecSQL(isolation + "BEGIN");
    } else {
        connection->ExecSQL(isolation);
        connection->ExecSQL("BEGIN");
    }
    // Reached only when the server accepted BEGIN; a failure raises and leaves the transaction
    // inactive.
    active_ = true;
}

void TMySQLTransaction::Commit() {
    CheckActive();
    GetConnection()->ExecSQL("COMMIT");
    // If COMMIT raises, the flag stays set, so Rollback still passes CheckActive.
    active_ = false;
}

void TMySQLTransaction::Rollback() {
    CheckActive();
    GetConnection()->ExecSQL("ROLLBACK");
    active_ = false;
}

void TMySQLTransaction::Savepoint(const std::string& name) {
    CheckActive();
    GetConnection()->ExecSQL("SAVEPOINT " + MyQuoteName(name));
}

// Gives up the savepoint without undoing any work; the transaction stays active.
void TMySQLTransaction::ReleaseSavepoint(const std::string& name) {
    CheckActive();
    GetConnection()->ExecSQL("RELEASE SAVEPOINT " + MyQuoteName(name));
}

// Undoes the work done since the savepoint but keeps the transaction open, so active_ is not
// touched.
void TMySQLTransaction::RollbackToSavepoint(const std::string& name) {
    CheckActive();
    GetConnection()->ExecSQL("ROLLBACK TO SAVEPOINT " + MyQuoteName(name));
}

} // namespace dataaccess
