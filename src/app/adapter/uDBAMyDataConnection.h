// The engine's database connection over the MySQL data-access components.
#pragma once

#include "core/uDBAConnection.h"
#include "dataaccess/mysql/uMyError.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Threads.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace components {
class TMyConnection;
class TMyQuery;
} // namespace components

namespace dataaccess {
class EDAError;
class TMySQLConnection;
class TMySQLFieldDesc;
} // namespace dataaccess

namespace app {

class TQueryShelf;
class TReplyInteger;
class TStoredText;

class TDBAMyDataConnection;

// The connection's converter: the server does the time, date and date-time conversions.
class TMyDataConverter : public core::TServerDataConverter {
public:
    explicit TMyDataConverter(TDBAMyDataConnection& connection);
};

// The database interfaces over one TMyConnection. Every statement runs verbatim in its one session,
// which only Connect opens: after a lost connection the calls fail until Connect is called again;
// once it has been, failed or not, the calls that find no session call it themselves.
// The debug thread and the user-interface thread share the object: every call holds its lock, so
// calls from two threads never interleave on the session, and while a run is busy, or a session
// opens on another thread, the user interface's database work is refused rather than kept waiting.
class TDBAMyDataConnection : public core::IDBAConnection,
                             public core::IDBASystemVariables,
                             public core::IDBARunGuard {
public:
    TDBAMyDataConnection(const std::string& server, const std::string& user, const std::string& password,
                         const std::string& database, int port);
    ~TDBAMyDataConnection() override;

    bool GetConnected() override;
    core::TDataConverter& GetDataConverter() override;
    std::string GetCurrentDatabase() override;
    void UseDatabase(const std::string& database) override;
    std::string GetDatabase() override;
    core::TMultiNotifier& GetDatabaseNotifier() override { return *databaseNotifier_; }
    // Also raises "Unknown character set %s" for a database character set the catalogue lacks.
    void Connect() override;
    void Disconnect() override;
    std::string GetDescription() override;
    std::shared_ptr<core::IRODataValue> Evaluate(const std::u16string& text, bool asExpression,
                                                 int fieldIndex) override;
    std::shared_ptr<core::IRODataValue> FieldDataValue(data::TField* field) override;
    core::TDatatypeCharacteristics FieldDataType(data::TField* field) override;
    std::shared_ptr<core::IRODataValue> FirstRowValue(core::IQueryResult& result, int column) override;
    // Where the first row's value is NULL (no row too) or an integer of the exact text that fits a
    // signed 64-bit number, typed by one of replyIntegerTypes_; nullopt for any other.
    std::optional<core::TRowInteger> FirstRowInteger(core::IQueryResult& result, int column) override;
    std::vector<core::TRowTexts> RowTexts(core::IQueryResult& result) override;
    void VisitRowTexts(core::IQueryResult& result, const core::TRowTextsVisitor& visit) override;
    std::string ServerVersion() override;
    void SetOnConnectionLost(core::TConnectionLostEvent handler) override;
    std::int64_t ExecSQL(const std::string& sql) override;
    void ExecScript(const std::string& fileName) override;
    std::unique_ptr<data::TDataSet> CreateQuery(const std::string& sql, bool unidirectional) override;
    std::shared_ptr<core::IQueryResult> Execute(const std::string& sql) override;
    std::shared_ptr<core::IQueryResult>
    TryExecute(const std::string& sql, std::optional<core::EDBAConnectionException>& failure) override;
    std::vector<std::shared_ptr<core::IQueryResult>> ExecuteQueries(const std::string& sql) override;
    std::vector<std::shared_ptr<core::IQueryResult>> ExecuteStatements(const std::string& sql) override;
    void ExecuteStatementsInto(const std::string& sql,
                               std::vector<std::shared_ptr<core::IQueryResult>>& results) override;

    bool IsSystemVariable(const std::string& name) override;

    void SetRunBusy(std::function<bool()> isBusy) override;

    // From any thread, while the session runs a statement on another: asks the server to end that
    // statement ("KILL QUERY" of the session's id, sent over a short-lived session of its own with
    // the same settings), which then fails with the server's interruption error. Nothing without a
    // session; raises when the server cannot be asked.
    void CancelStatement();

private:
    // Raises on the user-interface thread while a session opens on another thread: a server that
    // does not answer would hold the window as long as the attempt waits.
    void RefuseWhileOpeningAside() const;
    // Raises when the calling thread may not use the session now: the user-interface thread while a
    // run is busy or a session opens on another thread.
    void CheckSessionAccess() const {
        if (rtl::IsMainThread()) CheckUserInterfaceAccess();
    }
    // CheckSessionAccess on the user-interface thread: every statement of a run comes from another.
    void CheckUserInterfaceAccess() const;
    // CheckSessionAccess and the lock, for work on the session; opens a new one when allowed.
    std::unique_lock<std::recursive_mutex> Session();
    void HandleError(dataaccess::EDAError& error, bool& fail);
    // Connects the component; a server that cannot be reached is named by host and port.
    void ConnectNamingServer();
    // FieldDataType of the field over its column, under the lock.
    const core::TDatatypeCharacteristics& ColumnDataType(data::TField* field,
                                                         const dataaccess::TMySQLFieldDesc& column);
    // FieldDataType's descriptions by what makes them: type code, unsigned, code page, length, scale.
    using TColumnTypeKey = std::tuple<std::uint8_t, bool, std::int32_t, std::int64_t, std::uint8_t>;
    // The description of `key`, made once; under the lock.
    const core::TDatatypeCharacteristics& ColumnType(const TColumnTypeKey& key);
    // Most values the engine reads off a row are integers or NULL: their value and type read off the
    // reply's text, as FieldDataValue gives them off a data set of exact text, none made. nullptr
    // for any other value.
    std::shared_ptr<core::IRODataValue> ReplyValue(core::IQueryResult& result, int column);
    // The integer of `type`, one of replyIntegerTypes_, made in the block of the last one where nobody
    // holds that any more.
    std::shared_ptr<core::IRODataValue> ReplyInteger(std::int64_t number,
                                                     const core::TDatatypeCharacteristics& type);
    // The query kept for reuse with its text set; made on first use.
    components::TMyQuery& ReusedQuery(std::unique_ptr<components::TMyQuery>& query, const std::string& sql);
    // ReusedQuery for the statements' query, off the shelf when a result took the last one along;
    // statementText_ goes when the text is another.
    void ReuseStatementQuery(const std::string& sql);
    // ReuseStatementQuery where a result took the last query along.
    [[gnu::noinline]] void TakeStatementQuery(const std::string& sql);
    // Execute and TryExecute: `refusal` as TMyDataQueryResultImp::ExecuteOn takes it.
    std::shared_ptr<core::IQueryResult> ExecuteStatement(const std::string& sql,
                                                         std::optional<dataaccess::EMyError>* refusal);
    // Before the component connects or disconnects: a new connect replaces the server session, and
    // a query made over the old one must not touch it again.
    void DropReusedQueries();
    // After a connect: what CancelStatement needs of the new session. ForgetSession: there is none.
    void KeepSessionForCancel();
    void ForgetSession();

    // Where the connection leads, as it was made: what it is called never waits for the session.
    const std::string server_;
    const std::string database_;
    std::recursive_mutex lock_;
    std::unique_ptr<TMyDataConverter> converter_;
    std::unique_ptr<components::TMyConnection> connection_;
    std::unique_ptr<core::TMultiNotifier> databaseNotifier_;
    std::unique_ptr<components::TMyQuery> statementQuery_;
    // The statements' query's text as the results read off its replies keep it; empty until one does.
    std::shared_ptr<const TStoredText> statementText_;
    // The stored results of the statements' query's last reply, for the next to be read into
    // (TStoredRooms).
    std::vector<std::shared_ptr<core::IQueryResult>> storedRooms_;
    // Shared with the results, which may outlive the connection, and hold it weakly: made once.
    std::shared_ptr<TQueryShelf> shelf_;
    std::weak_ptr<TQueryShelf> resultsShelf_;
    std::unique_ptr<components::TMyQuery> evaluationQuery_;
    rtl::TStringList systemVariables_;
    static constexpr std::size_t kColumnTypesKept = 256;
    std::map<TColumnTypeKey, core::TDatatypeCharacteristics> columnTypes_;
    // The descriptions of the integers ReplyValue reads, by type, sign and binary character set: made
    // up front, read without the lock.
    std::vector<core::TDatatypeCharacteristics> replyIntegerTypes_;
    // The last integer ReplyInteger made: most are stored into a local and let go at once, and the
    // next is made over it. One thread at a time takes it; another makes its own.
    std::shared_ptr<TReplyInteger> replyInteger_;
    std::atomic<bool> replyIntegerTaken_ = false;
    core::TConnectionLostEvent onConnectionLost_;
    std::function<bool()> runBusy_;
    bool connecting_ = false;
    // Set while Connect runs on a thread other than the user interface's.
    std::atomic<bool> openingAside_ = false;
    // Set by Connect, failed or not; cleared by Disconnect and by a lost connection, which the user
    // must be told of before a new session replaces the old one.
    std::atomic<bool> reopenAllowed_ = false;
    // The session's id and the settings to reach its server, taken when it opens: the session's own
    // objects belong to the statement being cancelled. Guarded by cancelLock_, never by lock_.
    std::mutex cancelLock_;
    std::unique_ptr<dataaccess::TMySQLConnection> canceller_;
    unsigned long sessionId_ = 0;
};

// The program's one way to make a connection; it is not yet connected.
std::shared_ptr<core::IDBAConnection> CreateDBAConnection(const std::string& server, const std::string& user,
                                                          const std::string& password,
                                                          const std::string& database, int port);

} // namespace app
