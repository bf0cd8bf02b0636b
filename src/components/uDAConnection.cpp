/*
 * Joins an application's database component to one server connection, which it owns while it has
 * it, and keeps the registered clients and transactions in step with that connection. Connects,
 * explicit or counted, pass through PerformConnect, which logs in and then tells the clients; a
 * disconnect tells the clients, closes the transactions and then closes the server connection or
 * returns it to its pool. Settings are kept in the component and pushed to the server connection
 * if there is one. Errors of the server connection arrive in HandleConnectionError, which weighs
 * the running operations, the transactions and the clients to choose between raising, reconnecting
 * and executing again.
 */
#include "components/uDAConnection.h"

#include "components/uConnectDialog.h"
#include "components/uDAConnectionClient.h"
#include "components/uDASQLMonitor.h"
#include "components/uDATransaction.h"
#include "dataaccess/protocol/uCRVioHandler.h"
#include "dataaccess/server/uCRAccess.h"
#include "dataaccess/server/uCRMetaData.h"
#include "dataaccess/store/uDAError.h"
#include "dataaccess/store/uDataHelper.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/Published.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/StringList.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace components {

namespace {

constexpr const char* SInvalidNamedParams =
    "Invalid Params array. Valid format: <Name1>,<Value1>[,<Name2>,<Value2>[...]]";

// Adds one line per row of a metadata answer: the `name` column, preceded by the non-empty values
// of the `prefixes` columns the answer has, each followed by ".".
void AddNames(dataaccess::TData& answer, rtl::TStringList& list, const char* name,
              std::initializer_list<const char*> prefixes) {
    // The row helper reads through one buffer, so the buffer must be allocated before the loop
    // fetches the first record.
    dataaccess::TDataHelper row(answer);
    row.AllocBuffer();
    answer.SetToBegin();
    auto text = [&](const char* column) {
        // A column the answer lacks reads as an empty string, like a null value, so callers may
        // name prefix columns that not every answer has.
        const dataaccess::TFieldDesc* desc = answer.FindFieldDesc(column);
        if (!desc) return std::string();
        const rtl::Variant value = row.GetFieldValue(desc->FieldNumber);
        return value.IsNull() || value.IsEmpty() ? std::string() : value.AsString();
    };
    while (row.NextRecord()) {
        // With prefixes catalog "db" and schema empty and the name "t", the line is "db.t": an
        // empty part drops out together with its dot.
        std::string line;
        for (const char* prefix : prefixes)
            if (std::string part = text(prefix); !part.empty()) line += part + ".";
        list.Add(line + text(name));
    }
}

} // namespace

// ---- options

void TDAConnectionOptions::WriteProp(int prop, const rtl::Variant& value) const {
    connection_->WriteProp(prop, value);
}

// The session is closed while the old mode is still in force, and only then does the mode change.
// Setting the same value again returns early, so it does not cost the caller an open session.
void TDAConnectionOptions::SetDisconnectedMode(bool value) {
    if (value == disconnectedMode_) return;
    connection_->Disconnect();
    disconnectedMode_ = value;
    WriteProp(dataaccess::prDisconnectedMode, value);
}

// Needs no disconnect: the value is stored and, if a server connection exists, handed to it at
// once.
void TDAConnectionOptions::SetDefaultSortType(TSortType value) {
    defaultSortType_ = value;
    WriteProp(dataaccess::prDefaultSortType, static_cast<int>(value));
}

void TDAConnectionOptions::SetEnableBCD(bool value) {
    enableBCD_ = value;
    WriteProp(dataaccess::prEnableBCD, value);
}

void TDAConnectionOptions::SetEnableFMTBCD(bool value) {
    enableFMTBCD_ = value;
    WriteProp(dataaccess::prEnableFMTBCD, value);
}

// The setters are used where the target's own server connection must learn the value too; the two
// plain fields concern the component alone. SetDisconnectedMode disconnects the target if its mode
// differs.
void TDAConnectionOptions::AssignTo(data::TPersistent* dest) const {
    auto* other = dynamic_cast<TDAConnectionOptions*>(dest);
    if (!other) return data::TPersistent::AssignTo(dest);
    other->keepDesignConnected_ = keepDesignConnected_;
    other->localFailover_ = localFailover_;
    other->SetDisconnectedMode(disconnectedMode_);
    other->SetEnableBCD(enableBCD_);
    other->SetEnableFMTBCD(enableFMTBCD_);
}

void TPoolingOptions::AssignTo(data::TPersistent* dest) const {
    auto* other = dynamic_cast<TPoolingOptions*>(dest);
    if (!other) return data::TPersistent::AssignTo(dest);
    other->MaxPoolSize = MaxPoolSize;
    other->MinPoolSize = MinPoolSize;
    other->ConnectionLifetime = ConnectionLifetime;
    other->Validate = Validate;
}

// The table is built on the first call and shared by every instance. That works because the
// accessors capture nothing and get the object they act on as a parameter.
const data::TPropInfos& TPoolingOptions::PropInfos() const {
    using data::Published;
    static const data::TPropInfos props{
        Published<TPoolingOptions>(
            "ConnectionLifetime", [](const TPoolingOptions& o) { return o.ConnectionLifetime; },
            [](TPoolingOptions& o, int32_t value) { o.ConnectionLifetime = value; }, 0),
        Published<TPoolingOptions>(
            "MaxPoolSize", [](const TPoolingOptions& o) { return o.MaxPoolSize; },
            [](TPoolingOptions& o, int32_t value) { o.MaxPoolSize = value; }, 100),
        Published<TPoolingOptions>(
            "MinPoolSize", [](const TPoolingOptions& o) { return o.MinPoolSize; },
            [](TPoolingOptions& o, int32_t value) { o.MinPoolSize = value; }, 0),
        Published<TPoolingOptions>(
            "Validate", [](const TPoolingOptions& o) { return o.Validate; },
            [](TPoolingOptions& o, bool value) { o.Validate = value; }, false),
    };
    return props;
}

// ---- construction

TCustomDAConnection::TCustomDAConnection(data::TComponent* owner,
                                         std::unique_ptr<TDAConnectionOptions> options,
                                         std::unique_ptr<TDATransaction> internalTransaction)
    : data::TCustomConnection(owner), options_(std::move(options)),
      poolingOptions_(std::make_unique<TPoolingOptions>()),
      internalTransaction_(std::move(internalTransaction)) {
    // The caller must pass a transaction, as it is used here without a null test. Being shared, it
    // is treated by DetachTransactions as one that gives up its server transaction as a whole.
    internalTransaction_->SetDefaultConnection(this);
    internalTransaction_->SetShared(true);
    SetLoginPrompt(true);
}

// The order matters. Destroying comes first because DoDisconnect swallows lost-session errors only
// when it sees that state, and the command and the internal transaction go while the server
// connection object can still exist.
TCustomDAConnection::~TCustomDAConnection() {
    Destroying();
    try {
        Disconnect();
    } catch (...) {
        // A destructor has nobody to tell; the connection goes all the same.
    }
    if (ioHandler_) dataaccess::TCRIOHandlerUtils::UnRegisterClient(ioHandler_, this);
    internalCommand_.reset();
    internalTransaction_.reset();
    // RemoveTransaction takes the entry out of the list before anything else, so each round
    // shortens the list and the loop ends. These transactions belong to others and live on; they
    // only lose their tie to this connection.
    while (!transactions_.empty())
        RemoveTransaction(transactions_.back());
    FreeServerConnection();
}

void TCustomDAConnection::SetName(const std::string& name) {
    data::TCustomConnection::SetName(name);
    // A connection named "Main" gets a transaction named "trMain"; an empty name stays empty
    // instead of becoming a bare "tr".
    internalTransaction_->SetName(name.empty() ? std::string() : "tr" + name);
}

// Works through the setters, so a differing user name, password, server or pooling choice
// disconnects the target before it is changed. Transactions, clients and the server connection are
// not copied.
void TCustomDAConnection::AssignTo(data::TPersistent* dest) const {
    auto* other = dynamic_cast<TCustomDAConnection*>(dest);
    if (!other) return data::TCustomConnection::AssignTo(dest);
    other->SetUsername(username_);
    other->SetPassword(password_);
    other->SetServer(server_);
    other->SetLoginPrompt(LoginPrompt());
    other->SetPoolingOptions(*poolingOptions_);
    other->SetPooling(pooling_);
    other->OnError = OnError;
    other->SetConvertLineBreaks(convertLineBreaks_);
    other->SetOptions(*options_);
    other->SetAutoCommit(autoCommit_);
    other->AfterConnect = AfterConnect;
    other->BeforeConnect = BeforeConnect;
    other->AfterDisconnect = AfterDisconnect;
    other->BeforeDisconnect = BeforeDisconnect;
    other->OnLogin = OnLogin;
}

// ---- log-in data and settings

void TCustomDAConnection::SetUsername(const std::string& value) {
    // An open session belongs to the log-in data it was made with, so a real change closes it
    // first, while an equal value leaves it alone. Password and server follow the same rule.
    if (value == username_) return;
    Disconnect();
    username_ = value;
}

void TCustomDAConnection::SetPassword(const std::string& value) {
    if (value == password_) return;
    Disconnect();
    password_ = value;
}

void TCustomDAConnection::SetServer(const std::string& value) {
    if (value == server_) return;
    Disconnect();
    server_ = value;
}

// Because each setter ignores an equal value, taking over identical log-in data keeps this
// connection open; one differing value is enough to close it.
void TCustomDAConnection::AssignConnectParams(const TCustomDAConnection& source) {
    SetUsername(source.username_);
    SetPassword(source.password_);
    SetServer(source.server_);
}

// Beyond the server property, the stored flag decides whether ApplyUpdatesOfClients commits at the
// end.
void TCustomDAConnection::SetAutoCommit(bool value) {
    autoCommit_ = value;
    WriteProp(dataaccess::prAutoCommit, value);
}

void TCustomDAConnection::SetConvertLineBreaks(bool value) {
    convertLineBreaks_ = value;
    WriteProp(dataaccess::prConvertEOL, value);
}

void TCustomDAConnection::SetPooling(bool value) {
    if (value == pooling_) return;
    Disconnect();
    // Disconnecting may leave the server connection object in place for the next connect. It was
    // obtained under the old pooling choice, so it must go too before the flag changes.
    FreeServerConnection();
    pooling_ = value;
}

// The open session is closed before the server connection is given another handler. Registration
// and free notification are made and undone in pairs; when the handler itself is destroyed,
// Notification comes here with null and the same steps undo both.
void TCustomDAConnection::SetIOHandler(dataaccess::TCRIOHandler* value) {
    if (value == ioHandler_) return;
    if (ioHandler_) {
        dataaccess::TCRIOHandlerUtils::UnRegisterClient(ioHandler_, this);
        RemoveFreeNotification(ioHandler_);
    }
    Disconnect();
    ioHandler_ = value;
    if (ioHandler_) {
        dataaccess::TCRIOHandlerUtils::RegisterClient(ioHandler_, this);
        FreeNotification(ioHandler_);
    }
    if (iConnection_) iConnection_->SetIOHandler(ioHandler_);
}

// Without a server connection this does nothing, and the value lives only in the component's
// field. It can be const because it changes the server connection, not the component.
void TCustomDAConnection::WriteProp(int prop, const rtl::Variant& value) const {
    if (iConnection_) iConnection_->SetProp(prop, value);
}

void TCustomDAConnection::Notification(data::TComponent* component, data::TOperation operation) {
    data::TCustomConnection::Notification(component, operation);
    if (operation != data::opRemove) return;
    // Going through the setter also takes the transaction out of the transaction list, which would
    // otherwise keep a dangling pointer.
    if (component == defaultTransaction_) SetDefaultTransaction(nullptr);
    if (component == ioHandler_) SetIOHandler(nullptr);
    // Cleared directly, because SetConnectDialog would call methods of the dialog that is just
    // going away.
    if (component == connectDialog_) connectDialog_ = nullptr;
}

void TCustomDAConnection::SetConnectDialog(TCustomConnectDialog* value) {
    if (value == connectDialog_) return;
    if (connectDialog_) {
        connectDialog_->RemoveFreeNotification(this);
        // A dialog may have been given to another connection since; its link is cut only if it
        // still points here.
        if (connectDialog_->Connection() == this) connectDialog_->SetConnection(nullptr);
    }
    connectDialog_ = value;
    if (value) {
        value->FreeNotification(this);
        value->SetConnection(this);
    }
}

TCustomDAConnection::TConnectDialogClass TCustomDAConnection::ConnectDialogClass() const {
    // A dialog of the base class has no window: it could only answer Cancel, so none is offered.
    return {};
}

// ---- connecting

bool TCustomDAConnection::GetConnected() const {
    return iConnection_ && iConnection_->IsConnected();
}

void TCustomDAConnection::SetConnected(bool value) {
    // During loading a true value is at most remembered, and Loaded connects once the component
    // has been read in full. A false value goes on to the normal path.
    if (ComponentState().Contains(data::csLoading)) {
        if (options_->KeepDesignConnected()) streamedConnected_ = value;
        if (value) return;
    }
    if (value == GetConnected()) return;
    if (value) {
        // An explicit connect is one user; the increment PerformConnect makes is not kept.
        const int count = ++connectCount_;
        // Starting at 0, count is 1, PerformConnect raises the field to 2, and it is set back to 1
        // at the end. If an exception leaves early, the guard keeps 1 when the session is up all
        // the same, for instance after a failing AfterConnect, and otherwise returns to 0.
        rtl::UndoGuard uncount([&] { connectCount_ = GetConnected() ? count : count - 1; });
        // The dialog class is the switch for prompting: where none is offered, even an assigned
        // dialog is not shown and the connect uses the stored log-in data. Where one is offered,
        // an assigned dialog takes precedence over a temporary one.
        if (const TConnectDialogClass dialogClass = NeedPrompt() ? ConnectDialogClass() : nullptr) {
            std::unique_ptr<TCustomConnectDialog> made;
            TCustomConnectDialog* dialog = connectDialog_;
            if (!dialog) {
                made = dialogClass();
                dialog = made.get();
            }
            dialog->SetConnection(this);
            // The user gave up: a connect the program asked for ends quietly.
            if (!dialog->Execute()) {
                if (streamedConnected_) data::DatabaseError("Cannot connect to database", this);
                // Leaves by an exception, so PerformConnect is not reached and the guard takes the
                // count back.
                data::Abort();
            }
        }
        PerformConnect(false);
        uncount.Dismiss();
        connectCount_ = count;
        return;
    }
    // While this flag is set, HandleConnectionError does not start a second disconnect for an
    // error that occurs during this one.
    rtl::FlagScope disconnecting(disconnecting_);
    // An explicit disconnect ends all counted uses at once. Releases that arrive later find the
    // count at 0, and ReleaseLastUse keeps it from going negative.
    connectCount_ = 0;
    // Makes the next counted connect show the login prompt again; ReleaseLastUse clears the flag
    // after an automatic disconnect.
    promptFlag_ = true;
    std::exception_ptr error;
    // An error from the handler or a client must not keep the connection open, so it is held until
    // the base class has disconnected. If the base disconnect raises too, that later exception is
    // the one the caller sees.
    try {
        if (BeforeDisconnect) BeforeDisconnect(this);
        SendConnectEvent(false);
    } catch (...) {
        error = std::current_exception();
    }
    // The framework's disconnect tells the clients again and fires AfterDisconnect; BeforeDisconnect
    // has fired already.
    TNotifyEvent beforeDisconnect = std::move(BeforeDisconnect);
    // A moved-from handler need not be empty, so it is cleared explicitly to be sure that the base
    // class finds nothing to fire.
    BeforeDisconnect = nullptr;
    rtl::Finally([&] { data::TCustomConnection::SetConnected(false); },
                 [&] { BeforeDisconnect = std::move(beforeDisconnect); });
    if (error) std::rethrow_exception(error);
}

// In disconnected mode the connection opens and closes with use, so its momentary state says
// nothing worth storing.
bool TCustomDAConnection::NeedStoreConnected() const {
    return GetConnected() && !options_->DisconnectedMode();
}

void TCustomDAConnection::Loaded() {
    data::TCustomConnection::Loaded();
    if (!streamedConnected_) return;
    // The flag stays set while connecting: a refused log-in is then an error, not a silent abort.
    rtl::Finally([&] { SetConnected(true); }, [&] { streamedConnected_ = false; });
}

void TCustomDAConnection::SendConnectEvent(bool connecting) {
    if (connecting) return data::TCustomConnection::SendConnectEvent(true);
    // A client that cannot close because the server is gone is as closed as it gets; every client
    // is told once, so a client that always fails cannot hold the disconnect up.
    data::TCustomConnection::SendConnectEvent(false, [] {
        // Throws the exception in hand again only to sort it by type. This requires that the
        // callback runs inside a catch block; anything but a lost connection passes on to the
        // caller.
        try {
            throw;
        } catch (const dataaccess::EDAError& e) {
            if (!e.IsConnectionLostError()) throw;
        }
    });
}

// Returns without counting or firing events if the session is already up. With retry set,
// BeforeConnect is skipped, while the clients and AfterConnect are still told.
void TCustomDAConnection::PerformConnect(bool retry) {
    if (GetConnected()) return;
    if (!retry && BeforeConnect) BeforeConnect(this);
    DoConnect();
    // The count rises before clients and AfterConnect hear of the connect. A counted use they
    // begin and end then cannot bring it to 0 and, in disconnected mode, close the session just
    // opened.
    ++connectCount_;
    SendConnectEvent(true);
    if (AfterConnect) AfterConnect(this);
}

void TCustomDAConnection::DoConnect() {
    TCustomDASQLMonitor::TraceConnect(this, true);
    // A server connection whose session failed is not reused: its session state and server
    // transaction went with it.
    if (iConnection_ && !iConnection_->IsValid()) FreeServerConnection();
    EnsureServerConnection();
    RTL_ASSERT(iConnection_);
    {
        // While this scope lasts, a lost connection is seen as lost during connecting, which
        // DetectConnLostCause treats apart from all other causes. The closing trace follows only
        // when the connect succeeds.
        const OperationScope operation(this, dataaccess::clConnect, true);
        internalTransaction_->PrepareTransaction();
        iConnection_->SetUsername(username_);
        iConnection_->SetPassword(password_);
        iConnection_->SetServer(GetServer());
        iConnection_->Connect(std::string());
    }
    TCustomDASQLMonitor::TraceConnect(this, false);
}

// Transactions are closed first, while there is still a session to close them on. An error there
// is kept and raised only after the session has been closed or given back.
void TCustomDAConnection::DoDisconnect() {
    try {
        std::exception_ptr error;
        try {
            CloseTransactions();
        } catch (...) {
            error = std::current_exception();
        }
        if (GetConnected()) {
            TCustomDASQLMonitor::TraceDisconnect(this, true);
            // Only a server connection still marked valid goes back to the pool here, as its next
            // user would get a broken session otherwise.
            if (iConnection_->Pool() && iConnection_->IsValid()) {
                iConnection_->ReturnToPool();
                iConnection_.release(); // the pool has it now
                // The pointer is empty by now, so nothing is destroyed; the call is made so that
                // clients drop their pointer to a connection this component no longer owns.
                AttachServerConnection(nullptr);
            } else {
                // The object itself is kept, and the next DoConnect can log in with it again if it
                // is still valid.
                iConnection_->Disconnect();
            }
            TCustomDASQLMonitor::TraceDisconnect(this, false);
        }
        if (error) std::rethrow_exception(error);
    } catch (const dataaccess::EDAError& e) {
        // A connection that goes away over a lost session has nothing left to close on the server.
        if (!IsDestroying() || !e.IsConnectionLostError()) throw;
    }
}

// Assigning destroys the server connection held before, so callers first detach the transactions
// or release the pointer. Clients are told in both directions, with null when the connection goes.
void TCustomDAConnection::AttachServerConnection(std::unique_ptr<dataaccess::TCRConnection> connection) {
    iConnection_ = std::move(connection);
    for (TDAConnectionClient* client : clients_)
        client->ServerConnectionChanged(iConnection_.get());
    if (!iConnection_) return;
    iConnection_->SetComponent(this);
    iConnection_->OnError = [this](dataaccess::EDAError& error, bool& fail, bool& reconnect, bool& reexecute,
                                   int attempt, TConnLostCause& cause) {
        HandleConnectionError(error, fail, reconnect, reexecute, attempt, cause);
    };
    // A reconnect that fails ends in a full disconnect, so clients and transactions learn that the
    // session is gone.
    iConnection_->OnReconnectError = [this] { Disconnect(); };
    // After a successful reconnect only AfterConnect fires from here; the use count stays as it
    // was.
    iConnection_->OnReconnected = [this] {
        if (AfterConnect) AfterConnect(this);
    };
}

// A descendant must override this before any of the name lists can work: ListNames uses the result
// without a null test.
std::unique_ptr<dataaccess::TCRMetaData> TCustomDAConnection::CreateServerMetaData() const {
    RTL_ASSERT_MSG(false, "Must be overrided");
    return nullptr;
}

void TCustomDAConnection::FreeServerConnection() {
    if (!iConnection_) return;
    // Transactions must let go of their server transactions before the connection those belong to
    // is handed back or destroyed.
    DetachTransactions();
    if (iConnection_->Pool()) {
        iConnection_->ReturnToPool();
        iConnection_.release(); // the pool has it now
    }
    AttachServerConnection(nullptr);
}

// ---- counted use

void TCustomDAConnection::AcquireConnecting() {
    // SetConnected counts a user of its own, so the right value is worked out here and put back
    // afterwards: from 0 to 1, through 2 during the connect, and back to 1.
    int count = ++connectCount_;
    const bool loginPrompt = LoginPrompt();
    // The login prompt shows only for the first connect after an explicit disconnect.
    SetLoginPrompt(loginPrompt && promptFlag_);
    const rtl::ScopeExit restore([&] {
        connectCount_ = count;
        SetLoginPrompt(loginPrompt);
        // After a success later counted connects do not prompt; after a failure the flag stays
        // set, so the user can correct the log-in data on the next try.
        promptFlag_ = !GetConnected();
    });
    try {
        Connect();
    } catch (const dataaccess::EFailOver&) {
        // The failover reconnected already: the connect it interrupted has nothing left to do.
    } catch (...) {
        // The guard reads count by reference, so this correction reaches connectCount_. A use is
        // taken back only if no session came about.
        if (!GetConnected()) --count;
        throw;
    }
}

void TCustomDAConnection::ReleaseLastUse() {
    connectCount_ = std::max(0, connectCount_ - 1);
    // In disconnected mode the last user closes the session, but not while a transaction is
    // active, since its uncommitted work would be lost.
    if (connectCount_ == 0 && options_->DisconnectedMode() && !InTransaction()) Disconnect();
    // Must follow Disconnect, which sets the flag: after an automatic disconnect the next use
    // should connect again without asking.
    promptFlag_ = false;
}

// ---- transactions

void TCustomDAConnection::SetDefaultTransaction(TDATransaction* value) {
    // Null stands for the internal transaction, which UsedTransaction falls back to, so passing
    // that one in is the same as clearing the default.
    if (value == internalTransaction_.get()) value = nullptr;
    if (value == defaultTransaction_) return;
    if (defaultTransaction_) {
        RemoveFreeNotification(defaultTransaction_);
        TDATransaction* old = defaultTransaction_;
        // Cleared before the removal, so that RemoveTransaction does not take the old one for the
        // current default and undo its free notification a second time.
        defaultTransaction_ = nullptr;
        RemoveTransaction(old);
    }
    if (value) {
        AddTransaction(value);
        FreeNotification(value);
    }
    defaultTransaction_ = value;
}

TDATransaction* TCustomDAConnection::UsedTransaction() const {
    return defaultTransaction_ ? defaultTransaction_ : internalTransaction_.get();
}

TDATransaction* TCustomDAConnection::CurrentTransaction() const {
    TDATransaction* const used = UsedTransaction();
    // Most connections keep the one transaction they use alone: it is the current one, active or
    // not, and every statement asks.
    if (transactions_.size() == 1 && transactions_.front() == used) return used;
    return CurrentOfSeveral(used);
}

// Where a connection can hold only one transaction, whichever is active is the one statements run
// in, even if it is not the default. With none active the answer is the used one, ready to be
// started.
TDATransaction* TCustomDAConnection::CurrentOfSeveral(TDATransaction* used) const {
    if (IsMultipleTransactionsSupported()) return used;
    for (TDATransaction* transaction : transactions_)
        if (transaction->Active()) return transaction;
    return used;
}

bool TCustomDAConnection::InTransaction() const {
    return std::any_of(transactions_.begin(), transactions_.end(),
                       [](const TDATransaction* t) { return t->Active(); });
}

TDATransaction* TCustomDAConnection::Transactions(int index) const {
    if (index < 0 || index >= TransactionCount()) rtl::ListIndexError(index);
    return transactions_[static_cast<size_t>(index)];
}

// Returns the position in the list and never lists a transaction twice: with A and B listed,
// adding B again gives 1. Removing an entry shifts the later ones, so an index is good only until
// the next removal.
int TCustomDAConnection::AddTransaction(TDATransaction* transaction) {
    auto it = std::find(transactions_.begin(), transactions_.end(), transaction);
    if (it == transactions_.end()) it = transactions_.insert(transactions_.end(), transaction);
    const int index = static_cast<int>(it - transactions_.begin());
    if (transaction) transaction->AddConnection(this);
    return index;
}

void TCustomDAConnection::RemoveTransaction(TDATransaction* transaction) {
    if (std::find(transactions_.begin(), transactions_.end(), transaction) == transactions_.end()) return;
    // Erased before the transaction is told, so if RemoveConnection calls back here, the search
    // finds nothing and the recursion stops.
    std::erase(transactions_, transaction);
    if (transaction == defaultTransaction_) {
        RemoveFreeNotification(defaultTransaction_);
        defaultTransaction_ = nullptr;
    }
    transaction->RemoveConnection(this);
}

// This and the calls below act on the default transaction or else the internal one, even when
// CurrentTransaction would name another that is active.
void TCustomDAConnection::StartTransaction() {
    UsedTransaction()->StartTransaction();
}

void TCustomDAConnection::Commit() {
    UsedTransaction()->Commit();
}

void TCustomDAConnection::Rollback() {
    UsedTransaction()->Rollback();
}

void TCustomDAConnection::CommitRetaining() {
    UsedTransaction()->CommitRetaining();
}

void TCustomDAConnection::RollbackRetaining() {
    UsedTransaction()->RollbackRetaining();
}

void TCustomDAConnection::Savepoint(const std::string& name) {
    UsedTransaction()->Savepoint(name);
}

void TCustomDAConnection::RollbackToSavepoint(const std::string& name) {
    UsedTransaction()->RollbackToSavepoint(name);
}

void TCustomDAConnection::ReleaseSavepoint(const std::string& name) {
    UsedTransaction()->ReleaseSavepoint(name);
}

void TCustomDAConnection::CloseTransactions() {
    // Works on a copy, because closing a transaction may change the list being walked.
    const std::vector<TDATransaction*> transactions = transactions_;
    for (TDATransaction* transaction : transactions)
        transaction->CloseTransaction(true);
    DetachTransactions();
}

// A shared transaction drops its server transaction entirely, any other only its tie to this
// connection. The loop walks the list itself, so neither detach call may add or remove entries.
void TCustomDAConnection::DetachTransactions() {
    for (TDATransaction* transaction : transactions_) {
        if (!transaction->ITransaction()) continue;
        if (transaction->Shared())
            transaction->DetachITransaction();
        else
            transaction->DetachConnection(this);
    }
}

// ---- clients

void TCustomDAConnection::AddClient(TDAConnectionClient& client, TConnectChangeEvent onConnectChange) {
    // One lock covers both client lists, so they change together. Adding a client again registers
    // it with the new event but does not list it a second time.
    rtl::TCriticalSection::Guard guard(clientLock_);
    RegisterClient(&client.Owner(), std::move(onConnectChange));
    client.Owner().FreeNotification(this);
    if (std::find(clients_.begin(), clients_.end(), &client) != clients_.end()) return;
    clients_.push_back(&client);
    if (TCustomDASQL* command = client.Command()) sqlClients_.push_back(command);
}

void TCustomDAConnection::RemoveClient(TDAConnectionClient& client) {
    rtl::TCriticalSection::Guard guard(clientLock_);
    UnRegisterClient(&client.Owner());
    client.Owner().RemoveFreeNotification(this);
    std::erase(clients_, &client);
    // The client must still return the command it had when it was added. A null command removes
    // nothing, since null is never put in this list.
    std::erase(sqlClients_, client.Command());
}

// ---- failover

int TCustomDAConnection::PushOperation(TConnLostCause operation, bool allowFailOver) {
    // The stack of operations is kept only with local failover on; otherwise 0 is returned and
    // nothing stored. The third entry gets index 2. Each push needs its pop, with the option
    // unchanged in between.
    if (!options_->LocalFailover()) return 0;
    operations_.push_back({operation, allowFailOver});
    return static_cast<int>(operations_.size()) - 1;
}

void TCustomDAConnection::PopOperation() {
    if (options_->LocalFailover() && !operations_.empty()) operations_.pop_back();
}

// One transaction that is open on the server and cannot be restored is enough to forbid failover,
// as a new session would silently lose its work. With no open transaction it is allowed.
bool TCustomDAConnection::IsFailOverAllowed() const {
    return std::none_of(transactions_.begin(), transactions_.end(), [](const TDATransaction* t) {
        return t->ITransaction() && t->ITransaction()->GetInTransaction() &&
               !t->ITransaction()->CanRestoreAfterFailover();
    });
}

void TCustomDAConnection::ResetOnFatalError() {
    // The reset may change the transaction list, so a copy is walked; RestoreAfterFailOver does
    // the same.
    const std::vector<TDATransaction*> transactions = transactions_;
    for (TDATransaction* transaction : transactions)
        transaction->ResetOnFatalError();
}

void TCustomDAConnection::RestoreAfterFailOver() {
    const std::vector<TDATransaction*> transactions = transactions_;
    for (TDATransaction* transaction : transactions)
        transaction->RestoreAfterFailOver();
}

// Walks from the innermost operation outwards and keeps the highest cause, so the numeric order of
// the causes is their priority. If the outer entry has value 5 and the inner one 2, the result is
// 5 with the outer entry's permission. On equal values the inner entry wins, and an empty stack
// gives the unknown cause.
TConnLostCause TCustomDAConnection::DetectConnLostCause(data::TComponent* component) {
    TConnLostCause result = dataaccess::clUnknown;
    bool allowFailOver = true;
    for (auto it = operations_.rbegin(); it != operations_.rend(); ++it) {
        if (it->operation > result) {
            result = it->operation;
            allowFailOver = it->allowFailOver;
        }
        if (result == dataaccess::clConnect) {
            // A first connect (after an explicit disconnect) is the user's to retry.
            auto* connection = dynamic_cast<TCustomDAConnection*>(component);
            if (connection && connection->promptFlag_) result = dataaccess::clUnknown;
            break;
        }
    }
    if (!allowFailOver) return dataaccess::clUnknown;
    // These four causes may have run inside a transaction, so they count only if every open one
    // can be restored. The others are returned as found and leave that test to
    // HandleConnectionError.
    switch (result) {
    case dataaccess::clExecute:
    case dataaccess::clOpen:
    case dataaccess::clServiceQuery:
    case dataaccess::clTransStart:
        return IsFailOverAllowed() ? result : dataaccess::clUnknown;
    default:
        return result;
    }
}

bool TCustomDAConnection::ClientsNeedSession(TConnLostCause connLostCause,
                                             const data::TComponent* refreshing) const {
    // A prepared statement and unread rows live in the old session: a new session would not know
    // them.
    return std::any_of(clients_.begin(), clients_.end(), [&](const TDAConnectionClient* client) {
        // The argument is true only for the client whose own refresh lost the connection; every
        // other client is asked without that allowance.
        return client->NeedsSession(connLostCause == dataaccess::clRefresh && &client->Owner() == refreshing);
    });
}

// The out parameters tell the server connection what to do next. A lost connection is first
// checked for whether a new session is possible at all, then OnConnectionLost may choose the retry
// mode, then OnError runs unless the operation is to be executed again, and the clean-up comes
// last.
void TCustomDAConnection::HandleConnectionError(dataaccess::EDAError& error, bool& fail, bool& reconnect,
                                                bool& reexecute, int reconnectAttempt,
                                                TConnLostCause& connLostCause) {
    connLostCause = dataaccess::clUnknown;
    TCustomDASQLMonitor::TraceError(error);
    const bool fatal = error.IsConnectionLostError();
    if (fatal) {
        connLostCause = DetectConnLostCause(error.Component());
        // A reconnect needs a reason: a session that was up, a further failover attempt, or a
        // connect in disconnected mode. It also needs restorable transactions. Applying updates is
        // exempt from that test, because it opens transactions itself and had the question
        // answered before it did.
        reconnect = (GetConnected() || (reconnectAttempt > 0 && options_->LocalFailover()) ||
                     (connLostCause == dataaccess::clConnect && options_->DisconnectedMode())) &&
                    (IsFailOverAllowed() || connLostCause == dataaccess::clConnectionApply);
        if (reconnect) reconnect = !ClientsNeedSession(connLostCause, error.Component());
    }
    if (reconnect && options_->LocalFailover()) {
        // The default mode without a handler: a cause of clOpen gives reconnect and reexecute true
        // and fail false, while clExecute gives both false and fail true. A handler that picks a
        // mode other than these two gets a reconnect with the error still raised, except when
        // connecting, which is always tried again.
        TRetryMode retryMode =
            connLostCause == dataaccess::clUnknown || connLostCause == dataaccess::clExecute
                ? rmRaise
                : rmReconnectExecute;
        if (OnConnectionLost) OnConnectionLost(this, error.Component(), connLostCause, retryMode);
        reconnect = retryMode != rmRaise;
        reexecute = (retryMode == rmReconnectExecute && connLostCause != dataaccess::clUnknown) ||
                    (connLostCause == dataaccess::clConnect && retryMode != rmRaise);
        fail = !reexecute;
    }
    if (!fatal) {
        // Nothing to clean up: an exception OnError raises passes straight on, not caught and
        // raised again on the way (a handled failure of a run pays for every unwinding).
        if (!reexecute && OnError) OnError(this, error, fail);
        return;
    }
    // The clean-up after a lost connection runs also when OnError raises an exception of its own;
    // that exception leaves before any reconnect, so the component then disconnects: it must never
    // report itself connected over a dead session.
    auto cleanUp = [&](bool reconnecting) {
        if (iConnection_) iConnection_->SetIsValid(false);
        // Further attempts belong to a failover already under way; the transactions were reset at
        // the first error and need it only once.
        if (reconnectAttempt != 0) return;
        ResetOnFatalError();
        if (!reconnecting && !disconnecting_) {
            rtl::FlagScope disconnecting(disconnecting_);
            try {
                Disconnect();
            } catch (...) {
                // The fatal error in hand is the one to report; a broken session often fails to close.
            }
        }
    };
    // Stays false if OnError raises, so the clean-up then disconnects even though a reconnect had
    // been planned.
    bool reconnecting = false;
    rtl::Finally(
        [&] {
            if (!reexecute && OnError) OnError(this, error, fail);
            reconnecting = reconnect;
        },
        [&] { cleanUp(reconnecting); });
}

// ---- one-shot execution

TDAOneShotCommand& TCustomDAConnection::EnsureInternalCommand() {
    // Created on first use and then kept, so successive one-shot calls share one command. The
    // debug flag is read only at that moment.
    if (!internalCommand_) {
        internalCommand_ = CreateSQL();
        internalCommand_->BindTo(this, debug_);
    }
    return *internalCommand_;
}

rtl::Variant TCustomDAConnection::ExecuteSQL(const std::string& text, const rtl::VariantArray& values) {
    return EnsureInternalCommand().ExecuteSQLOnce(text, values);
}

// Here pairs holds names and values by turns, whereas ExecuteSQL takes the values alone.
rtl::Variant TCustomDAConnection::ExecuteSQLNamed(const std::string& text, const rtl::VariantArray& pairs) {
    return EnsureInternalCommand().ExecuteSQLNamedOnce(text, pairs);
}

rtl::Variant TCustomDAConnection::ExecuteProc(const std::string& name, const rtl::VariantArray& values) {
    return EnsureInternalCommand().ExecuteProcOnce(name, values);
}

rtl::Variant TCustomDAConnection::ExecuteProcNamed(const std::string& name, const rtl::VariantArray& pairs) {
    return EnsureInternalCommand().ExecuteProcNamedOnce(name, pairs);
}

// ---- name lists

void TCustomDAConnection::ListTableNames(rtl::TStringList& list, bool allTables) {
    // The flag changes two things together: without it the answer is restricted to local tables
    // and gives bare names, with it each name carries its catalog and schema, as in "db.owner.t".
    rtl::TStringList restrictions;
    if (!allTables) restrictions.Add("SCOPE=LOCAL");
    ListNames("tables", restrictions, list, "TABLE_NAME",
              allTables ? std::initializer_list<const char*>{"TABLE_CATALOG", "TABLE_SCHEMA"}
                        : std::initializer_list<const char*>{});
}

void TCustomDAConnection::ListDatabaseNames(rtl::TStringList& list) {
    ListNames("databases", rtl::TStringList(), list, "DATABASE_NAME", {});
}

void TCustomDAConnection::ListStoredProcNames(rtl::TStringList& list, bool allProcs) {
    rtl::TStringList restrictions;
    if (!allProcs) restrictions.Add("SCOPE=LOCAL");
    // The package stays in front even for local procedures, giving for example "pkg.p", since
    // procedures of different packages can share a name.
    ListNames("procedures", restrictions, list, "PROCEDURE_NAME",
              allProcs ? std::initializer_list<const char*>{"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA",
                                                            "PROCEDURE_PACKAGE"}
                       : std::initializer_list<const char*>{"PROCEDURE_PACKAGE"});
}

void TCustomDAConnection::ListNames(const std::string& kind, const rtl::TStringList& restrictions,
                                    rtl::TStringList& list, const char* name,
                                    std::initializer_list<const char*> prefixes) {
    // Made before the connection is counted as used, so a failure here leaves nothing to release.
    std::unique_ptr<dataaccess::TCRMetaData> metaData = CreateServerMetaData();
    AcquireConnection();
    rtl::Finally(
        [&] {
            // The caller's list is emptied only once the connection is up; a refused log-in leaves
            // it as it was.
            list.Clear();
            TDATransaction* transaction = UsedTransaction();
            AddNames(metaData->GetMetaData(iConnection_.get(),
                                           transaction ? transaction->ITransaction() : nullptr, kind,
                                           restrictions),
                     list, name, prefixes);
        },
        [&] { ReleaseConnection(); });
}

// ---- applying cached updates

void TCustomDAConnection::ApplyUpdates() {
    ApplyUpdatesOfClients(clients_);
}

// All data sets are looked up before any update is sent, so one that is not a client of this
// connection stops the call with nothing applied.
void TCustomDAConnection::ApplyUpdatesOf(const std::vector<data::TDataSet*>& dataSets) {
    std::vector<TDAConnectionClient*> clients;
    for (data::TDataSet* dataSet : dataSets) {
        const auto it =
            std::find_if(clients_.begin(), clients_.end(),
                         [dataSet](TDAConnectionClient* client) { return &client->Owner() == dataSet; });
        if (it == clients_.end())
            data::DatabaseError(
                rtl::Format("Cannot update, %s is not owned by %s", dataSet->Name().c_str(), Name().c_str()));
        clients.push_back(*it);
    }
    ApplyUpdatesOfClients(clients);
}

// Collects the clients with cached updates and their transactions, starts what is not running,
// applies, and commits if autocommit is on. The local copies keep the loops steady if the
// connection's own client list changes meanwhile.
void TCustomDAConnection::ApplyUpdatesOfClients(const std::vector<TDAConnectionClient*>& clients) {
    std::vector<TDAConnectionClient*> cached;
    std::vector<TDATransaction*> transactions;
    for (TDAConnectionClient* client : clients) {
        if (!client->HoldsCachedUpdates()) continue;
        // With one transaction per connection the update transaction is the used one.
        TDATransaction* transaction = client->UsedTransaction(this);
        if (!transaction) throw rtl::Exception("Transaction not assigned");
        cached.push_back(client);
        // Clients often share a transaction; listing it once means it is started and ended once.
        if (std::find(transactions.begin(), transactions.end(), transaction) == transactions.end())
            transactions.push_back(transaction);
    }
    // Which transactions this call started; the others were running before and only go on.
    std::vector<bool> startedHere(transactions.size());
    auto endTransactions = [&](bool commit) {
        for (size_t i = 0; i < transactions.size(); ++i) {
            TDATransaction* transaction = transactions[i];
            // On the way back, a transaction that never got started, perhaps because starting it
            // was what failed, has nothing to undo.
            if (!commit && !transaction->Active()) continue;
            // With several transactions per connection, one that was active before the call is
            // committed or rolled back but stays open, while one started here ends. Otherwise the
            // plain calls are used for all.
            const bool retaining = IsMultipleTransactionsSupported() && !startedHere[i];
            if (commit)
                retaining ? transaction->CommitRetaining() : transaction->Commit();
            else
                retaining ? transaction->RollbackRetaining() : transaction->Rollback();
        }
    };
    {
        // Whether failover is allowed is asked now, before the loop starts its own transactions,
        // which could otherwise make the answer no.
        const OperationScope operation(this, dataaccess::clConnectionApply, IsFailOverAllowed());
        for (bool firstPass = true;; firstPass = false) {
            try {
                for (size_t i = 0; i < transactions.size(); ++i) {
                    // Recorded on the first pass only. After a failover a transaction that had
                    // been running before could be inactive and would wrongly pass for one started
                    // here.
                    if (firstPass) startedHere[i] = !transactions[i]->Active();
                    if (!transactions[i]->Active()) transactions[i]->StartTransaction();
                }
                for (TDAConnectionClient* client : cached)
                    client->ApplyCachedUpdates();
                // Without autocommit the transactions stay open, and ending them is left to the
                // caller.
                if (autoCommit_) endTransactions(true);
                break;
            } catch (const dataaccess::EFailOver&) {
                // The next pass starts any inactive transaction again and applies all clients from
                // the first, not only the one that was interrupted.
                RestoreAfterFailOver();
            } catch (...) {
                std::exception_ptr error = std::current_exception();
                try {
                    endTransactions(false);
                } catch (...) {
                    // The failure of the apply is the one to report, not that of undoing it.
                }
                std::rethrow_exception(error);
            }
        }
    }
    // Reached only when every client has been applied and any commit has gone through, so no
    // client is told its updates are done while another's failed.
    for (TDAConnectionClient* client : cached)
        client->CommitCachedUpdates();
}

// Accepts an empty list, a single null meaning no parameters, or complete pairs whose names are
// strings. For "a", 1, "b", 2 the loop checks positions 0 and 2; "a" alone fails on the odd count
// and 1, "a" on the type of the name. Values are not checked.
void TCustomDAConnection::CheckNamedParams(const rtl::VariantArray& pairs) {
    if (pairs.size() == 1 && pairs.front().IsNull()) return;
    bool valid = pairs.size() % 2 == 0;
    for (size_t i = 0; valid && i < pairs.size(); i += 2)
        valid = pairs[i].Type() == rtl::varString || pairs[i].Type() == rtl::varWideString;
    if (!valid) throw rtl::Exception(SInvalidNamedParams);
}

} // namespace components
