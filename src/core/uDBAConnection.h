// The database interfaces the engine runs on: connection, query result, variables and errors.
#pragma once

#include "core/uDataConverter.h"
#include "core/uDataTypes.h"
#include "core/uDataValues.h"
#include "core/uMultiNotifier.h"
#include "platform/data/Component.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {
class TStringList;
}

namespace core {

// A server or engine error with the MySQL error number and the SQLSTATE that condition handlers
// match on. The message reads "Error code: %d, SQLState: %s, Message: %s".
class EDBAConnectionException : public rtl::Exception {
public:
    EDBAConnectionException(const std::string& message, int errorCode, const std::string& sqlState);

    const char* ClassName() const override { return "EDBAConnectionException"; }
    int ErrorCode() const { return errorCode_; }
    const std::string& SQLState() const { return sqlState_; }
    // The server's or the engine's text alone.
    const std::string& ErrorMessage() const { return errorMessage_; }
    // Set once the running routine's condition handlers were searched for this error and none took it.
    bool Handled() const { return handled_; }
    void SetHandled(bool value) { handled_ = value; }
    // Raised by the engine in the server's place: the server's list does not hold it.
    bool Emulated() const { return emulated_; }
    void SetEmulated(bool value) { emulated_ = value; }
    // The column names of a result whose rows ended in the error; empty when it came before any.
    const std::vector<std::string>& Headings() const { return headings_; }
    void SetHeadings(std::vector<std::string> headings) { headings_ = std::move(headings); }
    // The handler of a routine further out the call stack that takes the error once it has left the
    // routines that raised it, as a stop names it ("the EXIT handler of `p`"); empty where none does.
    const std::string& TakenBy() const { return takenBy_; }
    void SetTakenBy(std::string handler) { takenBy_ = std::move(handler); }

private:
    int errorCode_;
    std::string sqlState_;
    std::string errorMessage_;
    bool handled_ = false;
    bool emulated_ = false;
    std::vector<std::string> headings_;
    std::string takenBy_;
};

// The server connection was lost (client errors 2006 and 2013) and the connection's lost-connection
// handler has already run. It is a silent abort rather than a server error, so that no condition
// handler of a routine takes it and the interrupted operation never looks successful.
class EDBAConnectionLost : public data::EAbort {
public:
    EDBAConnectionLost(const std::string& message, int errorCode, const std::string& sqlState);

    const char* ClassName() const override { return "EDBAConnectionLost"; }
    int ErrorCode() const { return errorCode_; }
    const std::string& SQLState() const { return sqlState_; }
    const std::string& ErrorMessage() const { return errorMessage_; }

private:
    int errorCode_;
    std::string sqlState_;
    std::string errorMessage_;
};

// The result of one executed statement, whether it produced rows or not.
// A warning count that the connection could not tell.
constexpr int kWarningCountUnknown = -1;

class IQueryResult {
public:
    virtual ~IQueryResult() = default;

    // The data set with the rows; owned by the result and open while it holds a result set. A result
    // without one may have none.
    virtual data::TDataSet* GetDataSet() = 0;
    // Milliseconds the execution took.
    virtual std::uint32_t ExecutionTime() = 0;
    // The number of rows when a result set is open, else the number of affected rows.
    virtual std::int64_t RowCount() = 0;
    virtual bool HasResultSet() = 0;
    // A result set is open and the server has further results pending.
    virtual bool HasMoreResults() = 0;
    // Moves past every pending result, so that the data set shows the last one; raises
    // "No more results" when none is pending.
    virtual void NextResult() = 0;
    // The next pending result as a result of its own, this one keeping its rows; raises
    // "No more results" when none is pending, and the error that the next result is.
    virtual std::shared_ptr<IQueryResult> GetNextResult() = 0;
    // The warnings the statement itself raised, as its reply counted them (its last result's, once
    // its rows are read); kWarningCountUnknown where the connection cannot tell.
    virtual int WarningCount() = 0;
};

// The one result of a statement, with nothing after it: its counts are read already.
class TLoneQueryResult : public IQueryResult {
public:
    TLoneQueryResult(std::int64_t rowCount, int warningCount, std::uint32_t executionTime)
        : rowCount_(rowCount), warningCount_(warningCount), executionTime_(executionTime) {}

    std::uint32_t ExecutionTime() override { return executionTime_; }
    std::int64_t RowCount() override { return rowCount_; }
    bool HasMoreResults() override { return false; }
    void NextResult() override;
    std::shared_ptr<IQueryResult> GetNextResult() override;
    int WarningCount() override { return warningCount_; }

protected:
    // For a result that takes another statement's result in place.
    void Recount(std::int64_t rowCount, int warningCount, std::uint32_t executionTime) {
        rowCount_ = rowCount;
        warningCount_ = warningCount;
        executionTime_ = executionTime;
    }

private:
    std::int64_t rowCount_;
    int warningCount_;
    std::uint32_t executionTime_;
};

// The result of a statement that returned no rows: its counts are all there is to it.
class TRowlessQueryResult final : public TLoneQueryResult {
public:
    using TLoneQueryResult::TLoneQueryResult;

    data::TDataSet* GetDataSet() override { return nullptr; }
    bool HasResultSet() override { return false; }
};

std::shared_ptr<IQueryResult> RowlessResult(std::int64_t rowCount, int warningCount,
                                            std::uint32_t executionTime);

// The error of one statement of a multi-statement text (ExecuteStatements). The server runs none
// after it: the results of those before it, in order, come with the error, so that what they read
// (a warning listing sent ahead) is not lost.
class EDBAStatementsException : public EDBAConnectionException {
public:
    EDBAStatementsException(const EDBAConnectionException& error,
                            std::vector<std::shared_ptr<IQueryResult>> before)
        : EDBAConnectionException(error), before_(std::move(before)) {}

    const char* ClassName() const override { return "EDBAStatementsException"; }
    // The failing statement's index in the text.
    std::size_t FailedIndex() const { return before_.size(); }
    std::vector<std::shared_ptr<IQueryResult>>& Before() { return before_; }

private:
    std::vector<std::shared_ptr<IQueryResult>> before_;
};

// One row of a result set: each column's text, a NULL as nullopt.
using TRowTexts = std::vector<std::optional<std::string>>;
// The rows of a data set from its current one on, each field as AsString gives it.
std::vector<TRowTexts> DataSetRowTexts(data::TDataSet& rows);
// One row of a result set as its reader holds it, valid only for the call it is handed to.
using TRowTextViews = std::span<const std::optional<std::string_view>>;
using TRowTextsVisitor = std::function<void(TRowTextViews row)>;
// Hands each of DataSetRowTexts's rows to `visit`, in order.
void VisitDataSetRowTexts(data::TDataSet& rows, const TRowTextsVisitor& visit);

// An integer read off a result's row, and the type of its column, which the connection owns; a NULL
// has no type.
struct TRowInteger {
    std::int64_t Number;
    const TDatatypeCharacteristics* Type;
    bool IsNull() const { return Type == nullptr; }
};

class IDBAConnection;

// Called on a lost connection with the connection as sender.
using TConnectionLostEvent = std::function<void(IDBAConnection* sender)>;

// The only road from the program's own code to the server. Every operation that sends SQL, except
// ExecScript, passes the text to MonitorSQL first. Every error on the connection passes "ERROR: "
// and its message to MonitorSQL; a MySQL error then raises EDBAConnectionException with its number,
// the SQLSTATE the server reported and its message. A lost connection (2006, 2013) while a
// lost-connection handler is set calls the handler and then raises EDBAConnectionLost. Other errors
// of the data-access layer propagate unchanged.
//
// SQL texts are UTF-8. Data sets handed out belong to this connection and must not outlive it.
class IDBAConnection {
public:
    virtual ~IDBAConnection() = default;

    virtual bool GetConnected() = 0;
    // Owned by the connection; its DefaultCodePage is that of the server's database character set
    // once connected.
    virtual TDataConverter& GetDataConverter() = 0;
    // The server's current database, asked of the server each time; empty when there is none.
    virtual std::string GetCurrentDatabase() = 0;
    // Sends "use" with the name quoted as an identifier (a quoted name is taken as it is), then fires
    // the database notifier.
    virtual void UseDatabase(const std::string& database) = 0;
    // The database named when the connection was configured, not the current one.
    virtual std::string GetDatabase() = 0;
    // Fired after every UseDatabase; the sender of its events is this connection's IDBAConnection
    // pointer. Owned by the connection.
    virtual TMultiNotifier& GetDatabaseNotifier() = 0;
    // Opens the connection, switches it to UTF-8 and takes the converter's default code page from the
    // database character set.
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    // "<configured database> at <server host>".
    virtual std::string GetDescription() = 0;
    // With asExpression the text is an SQL expression, evaluated as the single column of a one-row
    // query; otherwise it is a query. The value of the 0-based field of the first row (typed by
    // FieldDataValue), or the shared NULL value for a NULL field or when there is no row.
    virtual std::shared_ptr<IRODataValue> Evaluate(const std::u16string& text, bool asExpression,
                                                   int fieldIndex) = 0;
    // The current value of a field of an open data set of this connection, typed by FieldDataType;
    // the shared NULL value for a NULL field.
    virtual std::shared_ptr<IRODataValue> FieldDataValue(data::TField* field) = 0;
    // The description of the field's MySQL column type.
    virtual TDatatypeCharacteristics FieldDataType(data::TField* field) = 0;
    // The 0-based column of the result's first row, as FieldDataValue gives its field; the shared
    // NULL value when there is no row.
    virtual std::shared_ptr<IRODataValue> FirstRowValue(IQueryResult& result, int column) = 0;
    // A result set's rows from its current one on, as DataSetRowTexts reads them; read without the
    // result's data set where the connection can.
    virtual std::vector<TRowTexts> RowTexts(IQueryResult& result) {
        return DataSetRowTexts(*result.GetDataSet());
    }
    // RowTexts, each row handed to `visit` where the connection holds it: a reader that keeps a few
    // columns of a row copies only those.
    virtual void VisitRowTexts(IQueryResult& result, const TRowTextsVisitor& visit) {
        VisitDataSetRowTexts(*result.GetDataSet(), visit);
    }
    // The server's version as it states it ("10.11.6-MariaDB", "8.0.36"); empty where unknown.
    virtual std::string ServerVersion() { return {}; }
    // An empty handler switches the handling of lost connections off.
    virtual void SetOnConnectionLost(TConnectionLostEvent handler) = 0;
    // Runs a statement that returns no rows; the number of affected rows.
    virtual std::int64_t ExecSQL(const std::string& sql) = 0;
    // Runs the SQL script stored in the file.
    virtual void ExecScript(const std::string& fileName) = 0;
    // A new, unopened query on this connection; the caller opens, reads and frees it.
    virtual std::unique_ptr<data::TDataSet> CreateQuery(const std::string& sql, bool unidirectional) = 0;
    // Runs the statement at once. Of a multi-statement text, leading statements without rows (a SET
    // sent ahead) are stepped over: the result is the first with rows, or else the last.
    virtual std::shared_ptr<IQueryResult> Execute(const std::string& sql) = 0;
    // Execute, with the server's refusal of the statement (or of one without rows ahead of it)
    // returned in `failure`, and no result, rather than thrown, where the connection can tell one: a
    // routine's handled failure then costs no unwinding through the layers below. Any other failure
    // is thrown.
    virtual std::shared_ptr<IQueryResult> TryExecute(const std::string& sql,
                                                     std::optional<EDBAConnectionException>& failure) {
        (void)failure;
        return Execute(sql);
    }
    // Runs several queries, separated by ";", in one round trip: a result per query, in order, each
    // with its own warning count, whose fields are those of CreateQuery (the server's exact text).
    // Leading statements without rows (a SET sent ahead) are stepped over, as by Execute; after
    // them, every query but the last must return rows. An error in any statement raises, and leaves
    // nothing pending on the session.
    virtual std::vector<std::shared_ptr<IQueryResult>> ExecuteQueries(const std::string& sql) = 0;
    // Runs the statements of one text, separated by ";", in one round trip: a result for each result
    // the server sends, in order, those without rows too, each with its own affected rows and warning
    // count; result sets have the fields of CreateQuery. An error in any statement raises
    // EDBAStatementsException with the results before it, and leaves nothing pending on the session.
    virtual std::vector<std::shared_ptr<IQueryResult>> ExecuteStatements(const std::string& sql) = 0;
    // ExecuteStatements into `results`, which comes empty: a caller that runs statement after
    // statement keeps one vector's storage rather than taking a new one each time.
    virtual void ExecuteStatementsInto(const std::string& sql,
                                       std::vector<std::shared_ptr<IQueryResult>>& results) {
        results = ExecuteStatements(sql);
    }

    // ---- Integers read without a value ----
    // The 0-based column of the result's first row as FirstRowValue would give it, where that is the
    // shared NULL or an integer of a signed 64-bit payload that the connection reads off the reply,
    // no value made. nullopt for any other value (another type, a number beyond the range):
    // FirstRowValue reads it then.
    virtual std::optional<TRowInteger> FirstRowInteger(IQueryResult& result, int column) {
        (void)result;
        (void)column;
        return std::nullopt;
    }
};

// FirstRowValue as the result's data set answers it: FieldDataValue of the first row's field, the
// shared NULL value without a row.
std::shared_ptr<IRODataValue> DataSetFirstRowValue(IDBAConnection& connection, IQueryResult& result,
                                                   int column);

// The server's system variables, answered by the connection object (ask with dynamic_cast).
class IDBASystemVariables {
public:
    virtual ~IDBASystemVariables() = default;

    // Whether the name, ignoring case, is one of the server's system variables. The names are read
    // on the first call (again while the list is empty) and kept for the life of the connection.
    virtual bool IsSystemVariable(const std::string& name) = 0;
};

// A connection that a debugging run shares with the user interface, told by the run's owner whether
// the run is busy (ask with dynamic_cast). While it is, database work from the user-interface thread
// is refused, so that it never slips in between the run's statements in the one session.
class IDBARunGuard {
public:
    virtual ~IDBARunGuard() = default;

    // Called on the user-interface thread; an empty predicate ends the guarding.
    virtual void SetRunBusy(std::function<bool()> isBusy) = 0;
};

// The process-wide SQL monitor: a callback that sees every statement sent, and a switch. At start-up
// there is no callback and the switch is on. Both may be changed on one thread while another sends SQL.
using TSQLMonitorCallback = std::function<void(const std::string& text)>;

// Replaces the callback; an empty one removes it.
void SetSQLMonitor(TSQLMonitorCallback callback);
// Calls the callback with the text when one is set and the switch is on.
void MonitorSQL(const std::string& text);
void SetSQLMonitorEnabled(bool enabled);
// How many texts have passed MonitorSQL in this process, the switch on or off: a cheap sign that SQL
// went out since an earlier count.
std::uint64_t SentSQLCount();

// The SQLSTATE of a MySQL server error number (its low 16 bits); "HY000" for numbers without one.
std::string MySQLErrorSQLState(int errorCode);
// The helpers below make errors the engine raises in the server's place (see Emulated).
[[noreturn]] void RaiseDBAError(const std::string& message, int errorCode, const std::string& sqlState);
// The server's error of that number and message, with its SQLSTATE.
EDBAConnectionException MySQLError(const std::string& message, int errorCode);
// Raises MySQLError.
[[noreturn]] void RaiseMySQLError(const std::string& message, int errorCode);

// Appends the text of the 0-based column of every row of the query to the list, in row order.
void QueryColumnToStrings(IDBAConnection* connection, const std::string& sql, int column,
                          rtl::TStringList* strings);

// A connection's converter for which the server converts values to TIME, DATE and DATETIME.
class TServerDataConverter : public TDataConverter {
public:
    explicit TServerDataConverter(IDBAConnection& connection) : connection_(connection) {}

    std::shared_ptr<IRODataValue> ConvertToTime(const rtl::Variant& value,
                                                const TDatatypeCharacteristics& characteristics) override;
    std::shared_ptr<IRODataValue> ConvertToDate(const rtl::Variant& value,
                                                const TDatatypeCharacteristics& characteristics) override;
    std::shared_ptr<IRODataValue> ConvertToDateTime(const rtl::Variant& value,
                                                    const TDatatypeCharacteristics& characteristics) override;
    TTemporalStore StoreTemporal(const rtl::Variant& value, const TDatatypeCharacteristics& source,
                                 const TDatatypeCharacteristics& target, std::string_view column) override;

private:
    // Evaluates the value's literal inside the cast expression, such as "cast(%s as time(6))".
    std::shared_ptr<IRODataValue> ServerCast(const char* expression, const rtl::Variant& value,
                                             const TDatatypeCharacteristics& characteristics);

    IDBAConnection& connection_;
};

} // namespace core
