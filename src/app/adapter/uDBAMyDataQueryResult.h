// The engine's query results over the MySQL query component of the adapter's connection.
#pragma once

#include "components/uMyQuery.h"
#include "core/uDBAConnection.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace components {
class TMyConnection;
}
namespace dataaccess {
struct TStatementStatus;
class TMyStoredResult;
} // namespace dataaccess

namespace app {

// The adapter's queries: each runs its text verbatim (no parameter or macro scanning) in the
// connection's one session, never over a second fetch session. Without a connection, a query
// that opens a stored result.
std::unique_ptr<components::TMyQuery> NewVerbatimQuery(components::TMyConnection* connection,
                                                       const std::string& sql);

// Queries that the results of procedure calls are done with, closed and out of any connection,
// waiting for the next statements: a query costs more to make and free than to run. Results put
// theirs back on whatever thread frees them.
class TQueryShelf {
public:
    // A query on the shelf, joined to `connection`, or null when the shelf is empty.
    std::unique_ptr<components::TMyQuery> Take(components::TMyConnection* connection);
    // Keeps a few; the rest are freed.
    void Put(std::unique_ptr<components::TMyQuery> query);

private:
    static constexpr std::size_t kKept = 8;

    std::mutex lock_;
    std::vector<std::unique_ptr<components::TMyQuery>> queries_;
};

// How a result's columns become fields: text columns as UTF-16 fields (TUcStringField and
// TUcMemoField, chosen for this query alone) and decimals exact, as a grid shows them, or every
// column as the server's exact text, as the connection's queries give them.
enum class TResultFields { WideText, ExactText };

// The text that gave a stored result, shared by the results of every reply to it: a statement run
// in a loop sends one text, copied and judged once.
class TStoredText {
public:
    explicit TStoredText(std::string sql) : sql_(std::move(sql)) {}

    const std::string& Sql() const { return sql_; }
    // Whether it may be a SHOW, EXPLAIN or DESCRIBE, whose fields are sized their own way (only a
    // data set tells their sizes). Asked for each value read off the reply: judged at the first ask.
    bool SizedItsOwnWay() const {
        const std::int8_t judged = sizedItsOwnWay_.load(std::memory_order_relaxed);
        return judged < 0 ? Judge() : judged == 1;
    }

private:
    // SizedItsOwnWay's first answer, kept.
    bool Judge() const;

    std::string sql_;
    // -1 until judged; a judgement made twice on two threads comes out the same.
    mutable std::atomic<std::int8_t> sizedItsOwnWay_ = -1;
};

// The lone stored results of the last reply read with a query, by their place among the reply's
// stored results: the next reply's are read into their blocks where nobody else holds them.
using TStoredRooms = std::vector<std::shared_ptr<core::IQueryResult>>;

// A result read whole from the reply while no data set is made over its rows: the rows, the text
// that gave them and the fields a data set over them would have.
struct TStoredRows {
    const dataaccess::TMyStoredResult& Rows;
    const TStoredText& Text;
    TResultFields Fields;
};
std::optional<TStoredRows> StoredRowsOf(core::IQueryResult& result);

// The result of one executed statement, its fields as `fields` says. Construction runs the statement and
// throws on failure. A statement with further results (a procedure call) hands them on one at a time: each
// next result is an object of its own, and the earlier ones keep their rows. A result with nothing more
// to read leaves the connection: results are handed to the user interface, which frees them while a
// run goes on with the connection on its own thread.
class TMyDataQueryResultImp : public core::IQueryResult {
public:
    TMyDataQueryResultImp(components::TMyConnection* connection, const std::string& sql,
                          TResultFields fields = TResultFields::WideText);
    // Runs the statement `query` holds. A result with a few rows keeps a copy of them, the data set
    // over them made only when asked for (most are never looked at); one without rows keeps its
    // counts alone. A lone one leaves the query where it was, for the next statement: a query costs
    // more to make than to run. Results with more after them (a procedure's, a multi-statement
    // text's), read one after the other, take the query along, and put it on `shelf` when they go,
    // if the shelf is still there. `text` holds the query's text as stored results keep it, made by
    // the first of them when empty; `rooms` the stored results of the query's last reply, which
    // keep the new ones, one that further results follow aside. Where `refusal` is given, the
    // server's refusal of the text lands there rather than being raised (see
    // TMySQLCommand::SendAhead), and the result is null.
    static std::shared_ptr<core::IQueryResult>
    ExecuteOn(std::unique_ptr<components::TMyQuery>& query, std::shared_ptr<const TStoredText>& text,
              const std::weak_ptr<TQueryShelf>& shelf, TStoredRooms& rooms,
              TResultFields fields = TResultFields::WideText,
              std::optional<dataaccess::EMyError>* refusal = nullptr);
    // The same for a multi-statement text: a result for each result of the reply, in order, the
    // statements without rows ahead of the first result set too, fields as the server's exact text.
    // All are read at once: the query goes on from a copied-out result to the next and stays where
    // it was, unless a longer result set keeps it. An error raises EDBAStatementsException with the
    // results before it. `results` comes empty.
    static void ExecuteEachOn(std::unique_ptr<components::TMyQuery>& query,
                              std::shared_ptr<const TStoredText>& text,
                              const std::weak_ptr<TQueryShelf>& shelf, TStoredRooms& rooms,
                              std::vector<std::shared_ptr<core::IQueryResult>>& results);
    ~TMyDataQueryResultImp() override;

    data::TDataSet* GetDataSet() override { return query_.get(); }
    std::uint32_t ExecutionTime() override { return executionTime_; }
    std::int64_t RowCount() override;
    bool HasResultSet() override { return query_->Active(); }
    bool HasMoreResults() override;
    void NextResult() override;
    std::shared_ptr<core::IQueryResult> GetNextResult() override;
    int WarningCount() override;

private:
    // ExecuteOn, noting the statements without rows stepped over on the way to the result.
    static std::shared_ptr<core::IQueryResult>
    ExecuteSteppingOver(std::unique_ptr<components::TMyQuery>& query,
                        std::shared_ptr<const TStoredText>& text, const std::weak_ptr<TQueryShelf>& shelf,
                        std::shared_ptr<core::IQueryResult>* room, TResultFields fields,
                        std::vector<dataaccess::TStatementStatus>* steppedOver,
                        std::optional<dataaccess::EMyError>* refusal = nullptr);
    // Reads the reply `query` waits on, sent since `start`: a short result set is copied out (the
    // query taken along where further results follow it, else left where it was), a longer one
    // opens the data set over it; refusal and stepped-over statuses as ExecuteSteppingOver. A stored
    // one is read into the blocks of the one `room` holds where nobody else holds that, and `room`
    // holds it from then on.
    static std::shared_ptr<core::IQueryResult>
    ReadPending(std::unique_ptr<components::TMyQuery>& query, std::shared_ptr<const TStoredText>& text,
                const std::weak_ptr<TQueryShelf>& shelf, std::shared_ptr<core::IQueryResult>* room,
                TResultFields fields, std::vector<dataaccess::TStatementStatus>* steppedOver,
                std::optional<dataaccess::EMyError>* refusal, std::uint64_t start);
    // ReadPending's steps for all but a reply read plainly with nothing stepped over: the refusal,
    // the data set's execution where the reply was not read, the statuses stepped over. False when
    // the text was refused.
    static bool FinishPending(components::TMyQuery& query, bool read, TResultFields fields,
                              std::vector<dataaccess::TStatementStatus>* steppedOver,
                              std::optional<dataaccess::EMyError>* refusal);
    // ExecuteEachOn's results after the first, which has more after it: out of the way of a lone one.
    static void ReadFurtherResults(std::unique_ptr<components::TMyQuery>& query,
                                   std::shared_ptr<const TStoredText>& text,
                                   const std::weak_ptr<TQueryShelf>& shelf, TStoredRooms& rooms,
                                   std::vector<std::shared_ptr<core::IQueryResult>>& results);
    // ReadFurtherResults' step past a result set over a query: out of the way of stored ones.
    [[gnu::noinline]] static void AddNextOfDataSet(core::IQueryResult& previous,
                                                   std::vector<std::shared_ptr<core::IQueryResult>>& results);
    // Reads on after a stored result with the query that holds the rest of its reply.
    static std::shared_ptr<core::IQueryResult> ReadOn(std::unique_ptr<components::TMyQuery>& reader,
                                                      std::shared_ptr<const TStoredText>& text,
                                                      const std::weak_ptr<TQueryShelf>& shelf,
                                                      TResultFields fields);
    // The end of ReadPending for a reply not stored, out of the way of the common one: counts alone
    // where it was `read` or left no rows, else the data set over it.
    static std::shared_ptr<core::IQueryResult> UnstoredResult(std::unique_ptr<components::TMyQuery>& query,
                                                              bool read, TResultFields fields,
                                                              std::uint32_t executionTime,
                                                              const std::weak_ptr<TQueryShelf>& shelf);
    // Opens the result the previous one leaves pending; throws the error that result is.
    explicit TMyDataQueryResultImp(TMyDataQueryResultImp& previous);
    // Takes a query that has run.
    TMyDataQueryResultImp(std::unique_ptr<components::TMyQuery> run, TResultFields fields,
                          std::uint32_t executionTime, std::weak_ptr<TQueryShelf> shelf);
    // Its execution time.
    static std::uint32_t RunQuery(components::TMyQuery& query, TResultFields fields);
    void Run();
    void DetachIfComplete();

    std::unique_ptr<components::TMyQuery> query_;
    TResultFields fields_;
    std::uint32_t executionTime_ = 0;
    // Kept when the result leaves the connection.
    std::optional<int> warningCount_;
    std::weak_ptr<TQueryShelf> shelf_;
};

} // namespace app
