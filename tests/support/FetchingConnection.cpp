/*
 * Implements the connection's operations on top of Run, which a derived class supplies. Statements
 * pass through Send, which refuses them while the connection is down or a unidirectional query
 * holds the session. Replies come back complete and are served by a FetchedDataSet, either
 * directly or inside a FetchedQueryResult; later replies travel on through runners that hand over
 * stored results instead of sending anything. RaiseServerError is the common way out for server
 * errors, and FieldDataValue turns a field's text into a typed value.
 */
#include "support/FetchingConnection.h"

#include "core/uIdentifierManager.h"
#include "core/uMySQLTypes.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Utf.h"

#include <chrono>

namespace testsupport {

namespace {

// MySQL column type codes that FieldDataValue and FieldDataType treat apart.
enum : int {
    kDecimal = 0,
    kFloat = 4,
    kDouble = 5,
    kTimestamp = 7,
    kDate = 10,
    kTime = 11,
    kDateTime = 12,
    kNewDate = 14,
    kNewDecimal = 246,
    kEnum = 247,
    kSet = 248,
    kString = 254,
};

// The client errors of a lost connection: "server has gone away", "lost connection during query".
constexpr unsigned kServerGoneError = 2006;
constexpr unsigned kServerLost = 2013;

// The client error of a statement sent while a streamed result is still being read.
constexpr unsigned kCommandsOutOfSync = 2014;

// A unidirectional query's rows, holding the session from its open until it is read past its last
// row, closed or freed.
class StreamedDataSet : public FetchedDataSet {
public:
    StreamedDataSet(Runner runner, std::string sql, std::shared_ptr<const data::TDataSet*> holder)
        : FetchedDataSet(std::move(runner), std::move(sql), FieldStyle::Typed), holder_(std::move(holder)) {}
    // Released here as well, because the Close in the base destructor no longer reaches this
    // class's InternalClose.
    ~StreamedDataSet() override { Release(); }

protected:
    void InternalOpen() override {
        // The session is marked after the base has opened: its fetch goes through Send, which
        // would refuse the query if the mark were already set. An opening that fails leaves the
        // session free.
        FetchedDataSet::InternalOpen();
        *holder_ = this;
    }
    void InternalClose() override {
        Release();
        FetchedDataSet::InternalClose();
    }
    data::TGetResult GetRecord(data::TRecordBuffer buffer, data::TGetMode mode, bool check) override {
        const data::TGetResult result = FetchedDataSet::GetRecord(buffer, mode, check);
        // Only a forward read that finds no row proves that the rows are used up; other modes can
        // report the end without that.
        if (result == data::grEOF && mode == data::gmNext) Release();
        return result;
    }

private:
    void Release() {
        // Clears its own mark only: a data set that has already let go must not free a session
        // that a later query now holds.
        if (*holder_ == this) *holder_ = nullptr;
    }

    // Shared with the connection, so the mark can still be cleared when the data set is freed
    // after the connection.
    std::shared_ptr<const data::TDataSet*> holder_;
};

// The result of one executed statement; the data set runs it at once.
class FetchedQueryResult : public core::IQueryResult {
public:
    // The measured time, in whole milliseconds, covers running the statement, fetching its rows
    // and opening the data set. An error from the statement leaves through this constructor, so no
    // result object exists for a failed one.
    FetchedQueryResult(FetchedDataSet::Runner runner, std::string sql, FieldStyle style)
        : dataSet_(std::move(runner), std::move(sql), style), style_(style) {
        const auto start = std::chrono::steady_clock::now();
        dataSet_.Execute();
        executionTime_ = static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count());
    }

    data::TDataSet* GetDataSet() override { return &dataSet_; }
    std::uint32_t ExecutionTime() override { return executionTime_; }
    std::int64_t RowCount() override {
        // Rows of the result set if there is one, otherwise the rows the statement affected.
        return HasResultSet() ? dataSet_.RecordCount() : dataSet_.RowsAffected();
    }
    bool HasResultSet() override { return dataSet_.Active(); }
    int WarningCount() override { return dataSet_.WarningCount(); }
    // Pending results are reported only behind a result set; after a reply without rows the answer
    // is no, whatever follows it.
    bool HasMoreResults() override { return HasResultSet() && dataSet_.HasMoreResults(); }
    void NextResult() override {
        if (!HasMoreResults()) throw rtl::Exception("No more results");
        // Goes straight to the last pending result, while GetNextResult goes one step. With B and
        // C pending, this shows C; GetNextResult returns B, which then has C pending, and leaves
        // this object with none.
        dataSet_.NextResult();
    }
    std::shared_ptr<core::IQueryResult> GetNextResult() override {
        if (!HasMoreResults()) throw rtl::Exception("No more results");
        // The next result runs nothing: it opens on the results this one had pending.
        auto pending = std::make_shared<std::vector<FetchedResult>>(dataSet_.TakePendingResults());
        // The runner ignores its statement text and moves the stored results out, so it can serve
        // a single run. The shared pointer lets a lambda with constant captures do that.
        return std::make_shared<FetchedQueryResult>(
            [pending](const std::string&) { return std::move(*pending); }, dataSet_.SQL(), style_);
    }

private:
    FetchedDataSet dataSet_;
    FieldStyle style_;
    std::uint32_t executionTime_ = 0;
};

FetchedDataSet& FetchedDataSetOf(const data::TField* field) {
    // A field without a data set, or of a data set of another class, fails these assertions.
    RTL_ASSERT(field != nullptr);
    auto* dataSet = dynamic_cast<FetchedDataSet*>(field->DataSet());
    RTL_ASSERT(dataSet != nullptr);
    return *dataSet;
}

} // namespace

// ---- FetchingConnection ----

FetchingConnection::FetchingConnection(std::string host, std::string database)
    : host_(std::move(host)), database_(std::move(database)), converter_(*this),
      databaseNotifier_(static_cast<core::IDBAConnection*>(this)) {}

std::vector<FetchedResult> FetchingConnection::Send(const std::string& sql) {
    // Raised directly and not through RaiseServerError, so the connection-lost handler is not
    // called for a connection that was never open or was closed.
    if (!GetConnected()) {
        core::MonitorSQL("ERROR: Not connected");
        throw rtl::Exception("Not connected");
    }
    if (*streaming_)
        RaiseServerError(kCommandsOutOfSync, "HY000", "Commands out of sync; you can't run this command now");
    return Run(sql);
}

FetchedDataSet::Runner FetchingConnection::Runner() {
    // Refers to the connection by its bare address, so a data set made with this runner must not
    // run its statement after the connection is gone.
    return [this](const std::string& sql) { return Send(sql); };
}

namespace {

// A result for each reply, each opening on its own reply alone.
std::vector<std::shared_ptr<core::IQueryResult>> ResultsOf(std::vector<FetchedResult> replies,
                                                           const std::string& sql) {
    std::vector<std::shared_ptr<core::IQueryResult>> results;
    for (FetchedResult& reply : replies) {
        // A list of one leaves nothing pending, so none of these results reports more to come. The
        // text passed along serves as a label and is not sent again.
        auto own = std::make_shared<std::vector<FetchedResult>>(1, std::move(reply));
        results.push_back(std::make_shared<FetchedQueryResult>(
            [own](const std::string&) { return std::move(*own); }, sql, FieldStyle::Typed));
    }
    return results;
}

} // namespace

// Logs the error and always leaves by an exception. A lost connection calls the handler first and
// then raises its own exception class, without headings or earlier results; if no handler is set,
// the same codes raise the ordinary exception. Results that came before the failure are wrapped
// together with it.
void FetchingConnection::RaiseServerError(unsigned code, const std::string& sqlState,
                                          const std::string& message, std::vector<std::string> headings,
                                          std::vector<FetchedResult> before) {
    core::MonitorSQL("ERROR: " + message);
    if ((code == kServerGoneError || code == kServerLost) && onConnectionLost_) {
        // Called through a copy, so the handler may replace or clear itself while it runs.
        const core::TConnectionLostEvent handler = onConnectionLost_;
        handler(this);
        throw core::EDBAConnectionLost(message, static_cast<int>(code), sqlState);
    }
    core::EDBAConnectionException failure(message, static_cast<int>(code), sqlState);
    failure.SetHeadings(std::move(headings));
    if (!before.empty()) throw core::EDBAStatementsException(failure, ResultsOf(std::move(before), {}));
    throw failure;
}

std::string FetchingConnection::GetCurrentDatabase() {
    const auto value = Evaluate(u"database()", true, 0);
    // The server answers NULL when no database is selected, which becomes an empty name.
    return value->IsNull() ? std::string() : value->AsString().AsString();
}

void FetchingConnection::UseDatabase(const std::string& database) {
    static const core::TIdentifierManager identifiers("`", ".", "`");
    // Quoted as an identifier. If the statement fails, the exception skips the notification below.
    ExecSQL("use " + identifiers.NormalizeIdentifier(database));
    databaseNotifier_.Notify();
}

std::string FetchingConnection::GetDescription() {
    return rtl::Format("%s at %s", database_, host_);
}

std::shared_ptr<core::IRODataValue> FetchingConnection::Evaluate(const std::u16string& text,
                                                                 bool asExpression, int fieldIndex) {
    const std::string body = rtl::Utf16ToUtf8(text);
    // As an expression, "database()" is sent as "select (database()) as ExpressionValue";
    // otherwise the text must be a complete query, and fieldIndex chooses the column to read.
    const std::string sql = asExpression ? "select (" + body + ") as ExpressionValue" : body;
    core::MonitorSQL(sql);
    FetchedDataSet query(Runner(), sql, FieldStyle::AsString);
    query.Open();
    data::TField* field = query.Fields()[fieldIndex];
    // The value is taken before the local query goes out of scope and its fields with it.
    return field->IsNull() ? core::NullDataValue() : FieldDataValue(field);
}

std::shared_ptr<core::IRODataValue> FetchingConnection::FirstRowValue(core::IQueryResult& result,
                                                                      int column) {
    return core::DataSetFirstRowValue(*this, result, column);
}

std::shared_ptr<core::IRODataValue> FetchingConnection::FieldDataValue(data::TField* field) {
    FetchedDataSetOf(field); // a field of one of our data sets
    if (field->IsNull() || field->DataType() == data::ftUnknown) return core::NullDataValue();
    rtl::Variant value;
    // Dates and times arrive as text fields, so the column's MySQL type decides how the text is
    // converted to a number; other types use the field's own value.
    switch (field->MySQLType()) {
    case kTimestamp:
    case kDateTime:
        value = core::DateTimeTextToNumber(field->AsString());
        break;
    case kDate:
    case kNewDate:
        value = core::DateTextToNumber(field->AsString());
        break;
    case kTime:
        value = core::TimeTextToNumber(field->AsString());
        break;
    default:
        value = field->Value();
        break;
    }
    return std::make_shared<core::TRODataValue>(value, FieldDataType(field), &converter_, false);
}

core::TDatatypeCharacteristics FetchingConnection::FieldDataType(data::TField* field) {
    const FetchedDataSet& dataSet = FetchedDataSetOf(field);
    int typeCode = field->MySQLType();
    // The member names are not known here, so ENUM and SET values are taken as the text they are.
    if (typeCode == kEnum || typeCode == kSet) typeCode = kString;
    // A data size of zero marks a field without a fixed length.
    const std::int64_t length = field->DataSize() != 0 ? field->DataSize() : core::kUnlimitedLength;
    std::uint8_t scale = 0;
    const bool floating = typeCode == kFloat || typeCode == kDouble;
    // The scale is read from the value of the current row: "12.50" has its point at index 2 of 5
    // characters, which gives 5 - 2 - 1 = 2. Without a point, a decimal keeps scale 0 and a
    // floating number counts as unspecified.
    if (!field->IsNull() && (floating || typeCode == kDecimal || typeCode == kNewDecimal)) {
        const std::string text = field->AsString();
        const size_t point = text.find('.');
        if (point != std::string::npos)
            scale = static_cast<std::uint8_t>(text.size() - point - 1);
        else if (floating)
            scale = core::kScaleNotSpecified;
    }
    const std::int32_t codePage = dataSet.Column(field).binary ? rtl::kCodePageBinary : rtl::kCodePageUtf8;
    return core::MySQLTypeCharacteristics(static_cast<std::uint8_t>(typeCode), {}, field->MySQLUnsigned(),
                                          codePage, length, scale, "");
}

void FetchingConnection::SetOnConnectionLost(core::TConnectionLostEvent handler) {
    onConnectionLost_ = std::move(handler);
}

std::int64_t FetchingConnection::ExecSQL(const std::string& sql) {
    core::MonitorSQL(sql);
    // Reports the first statement's affected rows when the text holds several.
    return Send(sql).front().affectedRows;
}

void FetchingConnection::ExecScript(const std::string& fileName) {
    rtl::TMemoryStream script;
    script.LoadFromFile(fileName);
    // The whole file goes out as one text. Its results are dropped, and the script is not written
    // to the monitor here.
    Send(script.Bytes());
}

std::unique_ptr<data::TDataSet> FetchingConnection::CreateQuery(const std::string& sql, bool unidirectional) {
    // The monitor line is written when the query is created; the statement itself is sent when the
    // data set is opened.
    core::MonitorSQL(sql);
    if (unidirectional) return std::make_unique<StreamedDataSet>(Runner(), sql, streaming_);
    return std::make_unique<FetchedDataSet>(Runner(), sql, FieldStyle::Typed);
}

FetchedDataSet::Runner FetchingConnection::RunnerPastLeadingStatements() {
    // As the adapter does, leading statements without rows (a SET sent ahead) are stepped over.
    return [this](const std::string& sql) {
        std::vector<FetchedResult> results = Send(sql);
        auto first = results.begin();
        // Stops at the last reply at the latest, so one always remains. The replies of a SET and a
        // SELECT leave the SELECT's; two replies without rows leave the second.
        while (results.end() - first > 1 && !first->hasResultSet)
            ++first;
        results.erase(results.begin(), first);
        return results;
    };
}

std::shared_ptr<core::IQueryResult> FetchingConnection::Execute(const std::string& sql) {
    core::MonitorSQL(sql);
    return std::make_shared<FetchedQueryResult>(RunnerPastLeadingStatements(), sql, FieldStyle::WideText);
}

std::vector<std::shared_ptr<core::IQueryResult>> FetchingConnection::ExecuteQueries(const std::string& sql) {
    core::MonitorSQL(sql);
    std::vector<std::shared_ptr<core::IQueryResult>> results = {
        std::make_shared<FetchedQueryResult>(RunnerPastLeadingStatements(), sql, FieldStyle::Typed)};
    // Each step moves the remaining replies into the new last result. The walk ends at the first
    // reply without a result set, so rows, no rows, rows gives two results.
    while (results.back()->HasMoreResults())
        results.push_back(results.back()->GetNextResult());
    return results;
}

std::vector<std::shared_ptr<core::IQueryResult>>
FetchingConnection::ExecuteStatements(const std::string& sql) {
    core::MonitorSQL(sql);
    std::vector<FetchedResult> replies;
    // An error that already carries the results before it passes unchanged; a plain one is wrapped
    // with an empty list, so callers meet a single exception class for failed statements.
    try {
        replies = Send(sql);
    } catch (const core::EDBAStatementsException&) {
        throw;
    } catch (const core::EDBAConnectionException& error) {
        // The first statement failed: nothing came before it.
        throw core::EDBAStatementsException(error, {});
    }
    // Unlike ExecuteQueries, this keeps a result for each reply, with or without rows.
    return ResultsOf(std::move(replies), sql);
}

bool FetchingConnection::IsSystemVariable(const std::string& name) {
    // The list is read from the server on first use and kept for later questions; an empty list
    // counts as not yet read.
    if (systemVariables_.Count() == 0)
        core::QueryColumnToStrings(this, "show variables", 0, &systemVariables_);
    return systemVariables_.IndexOf(name) >= 0;
}

} // namespace testsupport
