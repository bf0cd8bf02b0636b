/*
 * Keeps a MySQL connection's settings in components and carries them to the TMySQLConnection that
 * talks to the server. A setter stores its value and passes it on at once if a server connection
 * exists; otherwise the value waits until EnsureServerConnection asks CreateIConnection for one.
 * That comes either from the pool, chosen by the key from FillConnectionParameters, or is made new
 * and filled by SetIConnection, so a session setting has to appear in both methods. Most option
 * setters refuse a change while connected, whereas database, timeout and port have their own
 * rules. The end of the code holds the property tables of the stored form and the concrete
 * TMyConnection.
 */
#include "components/uMyConnection.h"

#include "components/uConnectDialog.h"
#include "components/uMyCommand.h"
#include "dataaccess/mysql/uMyConnectionPool.h"
#include "dataaccess/mysql/uMyHelpers.h"
#include "dataaccess/mysql/uMyMetaData.h"
#include "dataaccess/mysql/uMySQLCommand.h"
#include "dataaccess/protocol/uCRVioHandler.h"
#include "dataaccess/server/uCRAccess.h"
#include "platform/data/DataError.h"
#include "platform/data/Published.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/StringList.h"

namespace components {

using namespace dataaccess;

namespace {

constexpr const char* SConnectionOpen = "Cannot perform this operation on an open connection";

// The first column of every row of a query, read through the connection's own client handle.
std::vector<std::string> QueryFirstColumn(TMySQLConnection& connection, const std::string& sql, int timeout) {
    // The query runs on the raw client handle and its rows are read unbuffered, so the connection
    // can take no other command until the result is read and freed.
    TMySQLAPI& api = *connection.API();
    connection.SetTimeouts(static_cast<unsigned>(timeout));
    connection.CheckStatus(
        api.mysql_real_query(connection.Handle(), sql.data(), static_cast<unsigned long>(sql.size())),
        connection.Component());
    PMYSQL_RES result = api.mysql_use_result(connection.Handle());
    // mysql_use_result gives null both on an error and for a statement without a result set, so
    // the handle is checked before the first fetch.
    connection.CheckHandle(result, connection.Component());
    std::vector<std::string> values;
    rtl::Finally(
        [&] {
            while (PMYSQL_ROW row = api.FetchRow(result)) {
                // A fresh string for each row, since the previous one was moved into the vector.
                std::string text;
                api.GetFieldString(row, 0, text);
                values.push_back(std::move(text));
            }
            // The fetch loop ends with null at the last row and also on a broken read; without
            // this check a lost connection would look like a shorter list.
            connection.CheckLastError(connection.Component());
        },
        [&] { api.mysql_free_result(result); });
    return values;
}

} // namespace

// ---- options

TCustomMyConnectionOptions::TCustomMyConnectionOptions(TCustomMyConnection* connection)
    : TDAConnectionOptions(connection) {}

// Equality is tested before the guard, so writing the present value to an open connection passes
// silently: charset "utf8" set again does nothing, "latin1" raises. The guard comes before the
// assignment, so a refused change leaves the field as it was.
template <class T>
void TCustomMyConnectionOptions::SetGuarded(T& field, const T& value, int prop) {
    if (field == value) return;
    static_cast<TCustomMyConnection*>(Connection())->CheckInactive();
    field = value;
    WriteProp(prop, value);
}

void TCustomMyConnectionOptions::SetUseUnicode(bool value) {
    SetGuarded(useUnicode_, value, prUseUnicode);
}

void TCustomMyConnectionOptions::SetCharset(const std::string& value) {
    SetGuarded(charset_, value, prCharset);
}

void TCustomMyConnectionOptions::SetOptimizedBigInt(bool value) {
    SetGuarded(optimizedBigInt_, value, prOptimizedBigInt);
}

// FMTBCD wins when both flags are set, and ntFloat is the answer when neither is.
TDANumericType TCustomMyConnectionOptions::NumericType() const {
    if (EnableFMTBCD()) return ntFmtBCD;
    return EnableBCD() ? ntBCD : ntFloat;
}

// Writes both flags every time, so at most one is left set: ntFmtBCD gives BCD false and FMTBCD
// true, and ntFloat clears both.
void TCustomMyConnectionOptions::SetNumericType(TDANumericType value) {
    SetEnableBCD(value == ntBCD);
    SetEnableFMTBCD(value == ntFmtBCD);
}

// Values go through the target's setters, so an open target raises at the first one that differs,
// with the values before it already taken over. A target of another class gets the inherited
// options only.
void TCustomMyConnectionOptions::AssignTo(data::TPersistent* dest) const {
    TDAConnectionOptions::AssignTo(dest);
    if (auto* other = dynamic_cast<TCustomMyConnectionOptions*>(dest)) {
        other->SetUseUnicode(useUnicode_);
        other->SetCharset(charset_);
        other->SetOptimizedBigInt(optimizedBigInt_);
    }
}

void TMyConnectionOptions::SetCompress(bool value) {
    SetGuarded(compress_, value, prCompress);
}

// Written out instead of using SetGuarded because the property is passed as an int while the field
// is an enum. The order is the same: compare, guard, store, pass on.
void TMyConnectionOptions::SetProtocol(TMyProtocol value) {
    if (value == protocol_) return;
    static_cast<TCustomMyConnection*>(Connection())->CheckInactive();
    protocol_ = value;
    WriteProp(prProtocol, static_cast<int>(value));
}

void TMyConnectionOptions::SetEmbedded(bool value) {
    SetGuarded(embedded_, value, prEmbedded);
}

void TMyConnectionOptions::SetDirect(bool value) {
    SetGuarded(direct_, value, prDirect);
}

// Has no CheckInactive call, unlike the neighbouring setters, so the new value reaches a live
// server connection at once.
void TMyConnectionOptions::SetCheckBackslashes(bool value) {
    if (value == checkBackslashes_) return;
    checkBackslashes_ = value;
    WriteProp(prCheckBackslashes, value);
}

void TMyConnectionOptions::AssignTo(data::TPersistent* dest) const {
    TCustomMyConnectionOptions::AssignTo(dest);
    if (auto* other = dynamic_cast<TMyConnectionOptions*>(dest)) {
        other->SetCompress(compress_);
        other->SetProtocol(protocol_);
    }
}

// The counterpart of the options' SetGuarded for a class that holds its connection directly.
// Before the first connect there is no server connection to write to; the value then stays in the
// field until TMyConnection::SetIConnection or the pool key picks it up.
void TMyConnectionSSLOptions::SetGuarded(std::string& field, const std::string& value, int prop) {
    if (field == value) return;
    connection_->CheckInactive();
    field = value;
    if (connection_->IConnection()) connection_->IConnection()->SetProp(prop, value);
}

void TMyConnectionSSLOptions::SetChipherList(const std::string& value) {
    SetGuarded(chipherList_, value, prChipherList);
}

void TMyConnectionSSLOptions::SetCACert(const std::string& value) {
    SetGuarded(caCert_, value, prCACert);
}

void TMyConnectionSSLOptions::SetKey(const std::string& value) {
    SetGuarded(key_, value, prKey);
}

void TMyConnectionSSLOptions::SetCert(const std::string& value) {
    SetGuarded(cert_, value, prCert);
}

// The setters apply the target's own guard, so differing TLS values cannot be copied into an open
// connection.
void TMyConnectionSSLOptions::AssignTo(data::TPersistent* dest) const {
    auto* other = dynamic_cast<TMyConnectionSSLOptions*>(dest);
    if (!other) return data::TPersistent::AssignTo(dest);
    other->SetChipherList(chipherList_);
    other->SetCACert(caCert_);
    other->SetKey(key_);
    other->SetCert(cert_);
}

// Hands over the address of the creating function, not a transaction object.
TCRTransactionClass TMyTransaction::GetITransactionClass() const {
    return &TMySQLTransaction::Create;
}

// ---- TCustomMyConnection

TCustomMyConnection::TCustomMyConnection(data::TComponent* owner,
                                         std::unique_ptr<TCustomMyConnectionOptions> options)
    : TCustomDAConnection(owner, std::move(options), std::make_unique<TMyTransaction>(nullptr)) {}

// The cast holds because the constructor accepts only TCustomMyConnectionOptions or a descendant.
TCustomMyConnectionOptions& TCustomMyConnection::MyOptions() const {
    return static_cast<TCustomMyConnectionOptions&>(TCustomDAConnection::Options());
}

// Null until EnsureServerConnection has attached a connection, and the cast keeps null as null.
// Callers that dereference the result have to connect first.
TMySQLConnection* TCustomMyConnection::MyIConnection() const {
    return static_cast<TMySQLConnection*>(IConnection());
}

// The database is copied only from another MySQL connection; from any other source the present one
// stays. It goes through SetDatabase, so an open connection switches as well.
void TCustomMyConnection::AssignConnectParams(const TCustomDAConnection& source) {
    TCustomDAConnection::AssignConnectParams(source);
    if (auto* my = dynamic_cast<const TCustomMyConnection*>(&source)) SetDatabase(my->database_);
}

void TCustomMyConnection::CheckInactive() const {
    if (Connected()) data::DatabaseError(SConnectionOpen, this);
}

void TCustomMyConnection::SetDatabase(const std::string& value) {
    if (value == database_) return;
    // The server connection keeps the name it was given: a rejected one gives it the old one back.
    rtl::UndoGuard undo([this] { WriteProp(prDatabase, database_); });
    WriteProp(prDatabase, value);
    undo.Dismiss();
    // Assigned last: the undo step reads database_ at the moment it runs, so an earlier assignment
    // would make it write the rejected name again. With "a" selected and "b" refused, "a" is
    // written back and database_ still holds "a".
    database_ = value;
}

// Takes effect while connected too. The same number later serves as the command timeout in
// ExecuteSQL and as the query timeout in ListStoredProcNames.
void TCustomMyConnection::SetConnectionTimeout(int value) {
    if (value == connectionTimeout_) return;
    connectionTimeout_ = value;
    WriteProp(prConnectionTimeout, value);
}

TMyIsolationLevel TCustomMyConnection::IsolationLevel() const {
    return UsedTransaction()->IsolationLevel();
}

// The connection keeps no level of its own; reading and writing both go to the transaction in use,
// so replacing that transaction also changes the level seen here.
void TCustomMyConnection::SetIsolationLevel(TMyIsolationLevel value) {
    UsedTransaction()->SetIsolationLevel(value);
}

std::unique_ptr<TCRCommand> TCustomMyConnection::CreateServerCommand() const {
    return std::make_unique<TMySQLCommand>();
}

std::unique_ptr<TDAOneShotCommand> TCustomMyConnection::CreateSQL() const {
    return std::make_unique<TMyCommand>();
}

std::unique_ptr<TCRMetaData> TCustomMyConnection::CreateServerMetaData() const {
    return std::make_unique<TMySQLMetaData>();
}

// A descendant of TMySQLCommand counts as well, because the test is a dynamic cast.
bool TCustomMyConnection::IsServerCommand(const TCRCommand& command) const {
    return dynamic_cast<const TMySQLCommand*>(&command) != nullptr;
}

void TCustomMyConnection::EnsureServerConnection() {
    // One server connection serves until it is dropped, and a call while it exists changes
    // nothing. Later setting changes therefore have to be passed on by the setters themselves.
    if (IConnection()) return;
    std::unique_ptr<TMySQLConnection> connection = CreateIConnection();
    // The core opens helper connections (a second session for fetching) through these.
    connection->OnGetFetchConnection = [this] { return CreateIConnection().release(); };
    // The helper was released from its unique_ptr when it was handed out, so this callback has to
    // end its life: one that came from a pool goes back there, a plain one is deleted.
    connection->OnReleaseFetchConnection = [](TMySQLConnection* helper) {
        if (helper->Pool())
            helper->ReturnToPool();
        else
            delete helper;
    };
    AttachServerConnection(std::move(connection));
}

std::unique_ptr<TMySQLConnection> TCustomMyConnection::CreateIConnection() {
    std::unique_ptr<TMySQLConnection> connection;
    // A pooled session is picked by a key that already carries the log-in and client settings, so
    // SetIConnection is not called for it. A new connection knows nothing yet and gets them all
    // there.
    if (Pooling()) {
        TMyConnectionParameters key;
        FillConnectionParameters(key);
        // The pool hands out connected sessions of its own class.
        connection.reset(
            static_cast<TMySQLConnection*>(TMyConnectionPoolManager::AcquireConnection(key).release()));
    } else {
        connection = std::make_unique<TMySQLConnection>();
        SetIConnection(*connection);
    }
    // These five settings are not part of the pool key. They are written on both paths, so that a
    // session that served another component before does not keep that component's values.
    connection->SetProp(prEnableBCD, Options().EnableBCD());
    connection->SetProp(prEnableFMTBCD, Options().EnableFMTBCD());
    connection->SetProp(prAutoCommit, AutoCommit());
    connection->SetProp(prConvertEOL, ConvertLineBreaks());
    connection->SetProp(prOptimizedBigInt, MyOptions().OptimizedBigInt());
    // On the first connect nothing is attached yet and the copy is skipped. A helper opened later
    // for fetching takes over the settings of the session already in use.
    if (TMySQLConnection* current = MyIConnection()) connection->CopySettings(*current);
    return connection;
}

// Descendants call this first and then add their own settings. It writes to the connection it is
// given, not to the attached one, because the new connection is not attached at this point.
void TCustomMyConnection::SetIConnection(TMySQLConnection& connection) {
    connection.SetProp(prDatabase, database_);
    connection.SetProp(prConnectionTimeout, connectionTimeout_);
    connection.SetProp(prUseUnicode, MyOptions().UseUnicode());
    connection.SetProp(prCharset, MyOptions().Charset());
}

// Everything that makes one session unfit for another component's use belongs in this key. A
// setting missing here would let two components that differ only in it share a session.
void TCustomMyConnection::FillConnectionParameters(TMyConnectionParameters& key) const {
    const TPoolingOptions& pooling = PoolingOptions();
    key.MinPoolSize = pooling.MinPoolSize;
    key.MaxPoolSize = pooling.MaxPoolSize;
    key.ConnectionLifetime = pooling.ConnectionLifetime;
    key.Validate = pooling.Validate;
    key.Username = Username();
    key.Server = GetServer();
    key.Password = Password();
    key.Database = database_;
    key.ConnectionTimeout = connectionTimeout_;
    key.UseUnicode = MyOptions().UseUnicode();
    key.Charset = MyOptions().Charset();
    // Values for connection classes without such options; the override in TMyConnection writes its
    // own settings over them after this call.
    key.Port = 0;
    key.Compress = false;
    key.Embedded = false;
    key.Direct = true;
}

rtl::Variant TCustomMyConnection::ExecuteSQL(const std::string& text, const rtl::VariantArray& values) {
    if (!values.empty()) {
        // The cast needs the internal command to be a TMyCommand, which is what CreateSQL makes.
        auto& command = static_cast<TMyCommand&>(EnsureInternalCommand());
        // Emptied first so that running the same statement again still counts as a change of text.
        command.SetSQL(std::string());
        command.SetSQL(text);
        command.SetCommandTimeout(connectionTimeout_);
        // Values are matched to parameters by position. With three parameters and the values 7 and
        // "x", the third gets Null; with more values than parameters the surplus is not read.
        for (int i = 0; i < command.ParamCount(); ++i)
            command.Params()[i]->SetValue(static_cast<size_t>(i) < values.size()
                                              ? values[static_cast<size_t>(i)]
                                              : rtl::Variant::Null());
        command.Execute();
        return rtl::Variant::Null();
    }
    AcquireConnection();
    rtl::Finally(
        [&] {
            // Connecting happens inside the guarded part, so that a failed log-in also gives back
            // what AcquireConnection took.
            Connect();
            MyIConnection()->ExecSQL(text);
        },
        [&] { ReleaseConnection(); });
    return rtl::Variant::Null();
}

void TCustomMyConnection::ListStoredProcNames(rtl::TStringList& list, bool allProcs) {
    // The list of every schema comes from the inherited metadata query and leaves the connection's
    // database alone.
    if (allProcs) return TCustomDAConnection::ListStoredProcNames(list, true);
    list.Clear();
    const bool wasConnected = Connected();
    // A copy, because database_ may be emptied two lines below while the query still has to name
    // the schema and the restore step needs it afterwards.
    const std::string database = database_;
    // Connect without a database, so that a database that went away does not stop the list.
    if (!wasConnected) SetDatabase(std::string());
    // Disconnecting comes first: on an open connection SetDatabase would select the name on the
    // server, and a database that no longer exists would raise there. If the connection was open
    // before, its database was not changed and SetDatabase returns at once.
    auto restore = [&] {
        if (!wasConnected) Disconnect();
        SetDatabase(database);
    };
    rtl::Finally(
        [&] {
            Connect();
            TMySQLConnection& connection = *MyIConnection();
            const int major = connection.ServerMajor(), minor = connection.ServerMinor();
            const int release = connection.ServerRelease();
            // Servers up to major version 4 have no stored routines, so for them the list stays
            // empty.
            if (major > 4) {
                // The name is compared as a string literal, never as a quoted identifier.
                const std::string name =
                    database.empty() ? "'mysql'" : MyQuoteAnsiString(database, connection.BackslashEscapes());
                std::string sql;
                // Three forms by server version: 5.0.0 reads mysql.proc without a schema filter,
                // 5.0.1 to 5.0.3 filter it by db, and later ones ask information_schema. So 5.0.2
                // takes the second branch and 5.7.30 the third. When no database is set, the
                // filter compares with 'mysql'.
                if (major == 5 && minor == 0 && release == 0)
                    sql = "SELECT name FROM mysql.proc ORDER BY name";
                else if (major == 5 && minor == 0 && release <= 3)
                    sql = "SELECT name FROM mysql.proc WHERE LOWER(db) = LOWER(" + name + ") ORDER BY name";
                else
                    sql =
                        "SELECT ROUTINE_NAME FROM information_schema.routines WHERE LOWER(routine_schema) = "
                        "LOWER(" +
                        name + ") ORDER BY ROUTINE_NAME";
                // The rows are all read and the result is freed before the first name is added, so
                // the connection is free again while the caller's list reacts to its changes.
                for (const std::string& routine : QueryFirstColumn(connection, sql, ConnectionTimeout()))
                    list.Add(routine);
            }
        },
        restore);
}

// ---- Stored forms

const data::TPropInfos& TMyConnectionOptions::PropInfos() const {
    using data::Published;
    using O = TMyConnectionOptions;
    // Built on the first call and shared by all instances. The entries name getters and setters,
    // not values, so loading a stored form goes through the same guards as code does. The defaults
    // given here repeat the fields' initial values, for example true for Direct, and the two have
    // to be changed together.
    static const data::TPropInfos props{
        Published<O>("Compress", &O::Compress, &O::SetCompress, false),
        Published<O>("UseUnicode", &O::UseUnicode, &O::SetUseUnicode, false),
        Published<O>("Charset", &O::Charset, &O::SetCharset),
        Published<O>("Protocol", &O::Protocol, &O::SetProtocol, dataaccess::mpDefault),
        Published<O>("Embedded", &O::Embedded, &O::SetEmbedded, false),
        Published<O>("Direct", &O::Direct, &O::SetDirect, true),
        Published<O>("CheckBackslashes", &O::CheckBackslashes, &O::SetCheckBackslashes, false),
        Published<O>("KeepDesignConnected", &O::KeepDesignConnected, &O::SetKeepDesignConnected, true),
        Published<O>("NumericType", &O::NumericType, &O::SetNumericType, ntFloat),
        Published<O>("OptimizedBigInt", &O::OptimizedBigInt, &O::SetOptimizedBigInt, false),
        Published<O>("DisconnectedMode", &O::DisconnectedMode, &O::SetDisconnectedMode, false),
        Published<O>("LocalFailover", &O::LocalFailover, &O::SetLocalFailover, false),
        Published<O>("DefaultSortType", &O::DefaultSortType, &O::SetDefaultSortType,
                     dataaccess::stCaseSensitive),
    };
    return props;
}

const data::TPropInfos& TMyConnectionSSLOptions::PropInfos() const {
    using data::Published;
    using O = TMyConnectionSSLOptions;
    // The quoted names are the keys of the stored form; respelling one, such as "ChipherList",
    // would leave already stored values without a property to go to.
    static const data::TPropInfos props{
        Published<O>("ChipherList", &O::ChipherList, &O::SetChipherList),
        Published<O>("CACert", &O::CACert, &O::SetCACert),
        Published<O>("Key", &O::Key, &O::SetKey),
        Published<O>("Cert", &O::Cert, &O::SetCert),
    };
    return props;
}

const data::TPropInfos& TMyConnection::PropInfos() const {
    using C = TMyConnection;
    using data::Published;
    // 3306 and 15 repeat the initial values of the port and timeout fields. Embedded is listed
    // here and also inside Options; both entries end in the same option field.
    static const data::TPropInfos props{
        Published<C>("Database", &C::Database, &C::SetDatabase),
        Published<C>("Port", &C::Port, &C::SetPort, 3306),
        Published<C>("ConnectionTimeout", &C::ConnectionTimeout, &C::SetConnectionTimeout, 15),
        Published<C>("IsolationLevel", &C::IsolationLevel, &C::SetIsolationLevel,
                     dataaccess::ilReadCommitted),
        data::PublishedObject<C>("Options", &C::Options),
        data::PublishedObject<C>("SSLOptions", &C::SSLOptions),
        Published<C>("Embedded", &C::Embedded, &C::SetEmbedded, false),
        data::PublishedObject<C>("PoolingOptions", &C::PoolingOptions),
        Published<C>("Pooling", &C::Pooling, &C::SetPooling, false),
        Published<C>("Username", &C::Username, &C::SetUsername),
        Published<C>("Password", &C::Password, &C::SetPassword),
        Published<C>("Server", &C::Server, &C::SetServer),
        data::StoredWhen<C>(Published<C>("Connected", &C::Connected, &C::SetConnected, false),
                            &C::NeedStoreConnected),
        data::PublishedReference<C>("ConnectDialog", &C::ConnectDialog, &C::SetConnectDialog),
        Published<C>("LoginPrompt", &C::LoginPrompt, &C::SetLoginPrompt, true),
        data::PublishedReference<C>("IOHandler", &C::IOHandler, &C::SetIOHandler),
    };
    return props;
}

// ---- TMyConnection

TMyConnection::TMyConnection(data::TComponent* owner)
    : TCustomMyConnection(owner, std::make_unique<TMyConnectionOptions>(this)),
      sslOptions_(std::make_unique<TMyConnectionSSLOptions>(this)) {}

TMyConnection::~TMyConnection() {
    // Disconnecting belongs in this destructor because sslOptions_ and the overrides of this class
    // still exist here; by the time a base destructor runs, virtual calls no longer reach them.
    Destroying();
    try {
        Disconnect();
    } catch (...) {
        // A destructor has nobody to tell; the connection goes all the same.
    }
}

// Hides the inherited Options with the concrete type. The cast holds because the constructor
// creates a TMyConnectionOptions.
TMyConnectionOptions& TMyConnection::Options() const {
    return static_cast<TMyConnectionOptions&>(TCustomDAConnection::Options());
}

// Unlike the guarded options, a new port closes the session instead of raising, and the next
// connect uses it. Writing the present port keeps the session open.
void TMyConnection::SetPort(int value) {
    if (value == port_) return;
    Disconnect();
    port_ = value;
    WriteProp(prPort, value);
}

bool TMyConnection::Embedded() const {
    return Options().Embedded();
}

void TMyConnection::SetEmbedded(bool value) {
    Options().SetEmbedded(value);
}

std::string TMyConnection::GetClientVersion() {
    // Embedded outweighs Direct here: with both set, the version is still asked of the client
    // library.
    if (Options().Direct() && !Options().Embedded()) return "4.1.3 Direct";
    if (Connected()) return IConnection()->GetClientVersion();
    // An unconnected temporary object is enough to ask the library, so the component itself stays
    // closed.
    TMySQLConnection probe;
    probe.SetProp(prEmbedded, Options().Embedded());
    // Direct is forced off because this point is also reached with Direct set, when Embedded is on
    // as well.
    probe.SetProp(prDirect, false);
    return probe.GetClientVersion();
}

// Runs for new connections outside the pool. Each setting written here has its counterpart in
// FillConnectionParameters, which serves the pooled ones.
void TMyConnection::SetIConnection(TMySQLConnection& connection) {
    TCustomMyConnection::SetIConnection(connection);
    connection.SetIOHandler(IOHandler());
    connection.SetProp(prPort, port_);
    connection.SetProp(prEmbedded, Options().Embedded());
    connection.SetProp(prDirect, Options().Direct());
    connection.SetProp(prCompress, Options().Compress());
    connection.SetProp(prProtocol, static_cast<int>(Options().Protocol()));
    connection.SetProp(prChipherList, sslOptions_->ChipherList());
    connection.SetProp(prCACert, sslOptions_->CACert());
    connection.SetProp(prKey, sslOptions_->Key());
    connection.SetProp(prCert, sslOptions_->Cert());
}

void TMyConnection::FillConnectionParameters(TMyConnectionParameters& key) const {
    // The inherited part has to run first, since it fills Port, Compress, Embedded and Direct with
    // general values that the lines below replace.
    TCustomMyConnection::FillConnectionParameters(key);
    key.Port = port_;
    key.Compress = Options().Compress();
    key.Protocol = static_cast<int32_t>(Options().Protocol());
    key.Embedded = Options().Embedded();
    key.Direct = Options().Direct();
    key.IOHandler = IOHandler();
    key.ChipherList = sslOptions_->ChipherList();
    key.CACert = sslOptions_->CACert();
    key.Key = sslOptions_->Key();
    key.Cert = sslOptions_->Cert();
}

void TMyConnection::AssignTo(data::TPersistent* dest) const {
    auto* other = dynamic_cast<TMyConnection*>(dest);
    if (!other) return TCustomMyConnection::AssignTo(dest);
    // The port goes first: a different one disconnects the target, after which the guarded TLS
    // setters accept changes. With equal ports an open target stays open and refuses TLS values
    // that differ.
    other->SetPort(port_);
    other->SetSSLOptions(*sslOptions_);
    TCustomMyConnection::AssignTo(dest);
    other->SetDatabase(Database());
    other->SetConnectionTimeout(ConnectionTimeout());
    other->SetIsolationLevel(IsolationLevel());
}

} // namespace components
