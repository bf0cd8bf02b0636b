// The MySQL record set: fetches a command's rows, by text or binary protocol, into the store.
#pragma once

#include "dataaccess/mysql/uMyParser.h"
#include "dataaccess/mysql/uMySQLAPI.h"
#include "dataaccess/mysql/uMySQLCommand.h"
#include "dataaccess/mysql/uMySQLFieldDesc.h"
#include "dataaccess/server/uCRRecordSet.h"

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dataaccess {

class TMySQLConnection;
class TMyTableInfo;

// Property codes of the MySQL record set, after those of TCRRecordSet.
inline constexpr int prFieldsAsString = 1005;
inline constexpr int prNullForZeroDate = 1006;
inline constexpr int prEnableBoolean = 1014;
inline constexpr int prCreateConnection = 1015;
inline constexpr int prOpenNext = 1017;
inline constexpr int prHasMoreResults = 1025;
// The warnings of the connection's last statement, read once its rows are all fetched.
inline constexpr int prWarningCount = 1026;
inline constexpr int prUseHandler = 1029;
inline constexpr int prBinaryAsString = 1034;

// One value of the row being read, as text (prepared rows are read as text too).
struct TMyRowValue {
    const char* Data = nullptr;
    unsigned long Length = 0;
    bool IsNull = true;
};

// Whether further results of a multi-statement text are pending.
enum TOpenNextState : uint8_t {
    onNotChecked = 0,
    onMoreResults = 1,
    onNoMoreResults = 2,
    onError = 3,
};

// What a record set knows of its session, read when it executes: a stored result is described and
// read with them later, without the session.
struct TMySessionFacts {
    // Null until the record set first meets a connection.
    TMySQLAPI* API = nullptr;
    std::string Database;
    bool IsClient41 = false;
    bool UseUnicode = false;
    bool OptimizedBigInt = false;
    bool DecimalPrecision = false;
    bool EnableBCD = false;
    bool EnableFMTBCD = false;
    int ServerMajor = 0;
    int ServerMinor = 0;
    int ServerRelease = 0;
    uint32_t CharsetMaxBytes = 3;

    bool operator==(const TMySessionFacts&) const = default;
};

// A result set's columns as the client library describes them.
using TMyColumns = std::vector<TMYSQL_FIELD>;

// A result set's columns and rows, all of them or the first, copied out of the client library with
// the facts of the session that produced it: it needs neither the session nor the library's result
// any more, so it may be opened or freed on any thread, and it holds no more memory than its values
// take.
class TMyStoredResult {
public:
    // Reads up to `maxRows` rows of `result`, whose columns are `columns` (up to an error, which the
    // caller checks); the caller still frees it.
    TMyStoredResult(PMYSQL_RES result, std::shared_ptr<const TMyColumns> columns, size_t maxRows,
                    int32_t rowsAffected, std::shared_ptr<const TMySessionFacts> facts);
    // Its text may lie inside it.
    TMyStoredResult(const TMyStoredResult&) = delete;
    TMyStoredResult& operator=(const TMyStoredResult&) = delete;
    // Reads as the constructor does, over what this one held, in its blocks.
    void Read(PMYSQL_RES result, const std::shared_ptr<const TMyColumns>& columns, size_t maxRows,
              int32_t rowsAffected, const std::shared_ptr<const TMySessionFacts>& facts);
    // Out of line: the record set drops its stored results on the way of every reply, which seldom
    // holds one.
    [[gnu::noinline]] ~TMyStoredResult();

    const TMyColumns& Columns() const { return *columns_; }
    const std::shared_ptr<const TMyColumns>& SharedColumns() const { return columns_; }
    size_t RowCount() const { return rowCount_; }
    // The result had no more rows than these.
    bool Complete() const { return complete_; }
    // In place: read for each value a reply gives the engine.
    TMyRowValue Value(size_t row, size_t column) const {
        const size_t index = row * columns_->size() + column;
        const size_t end = End(index);
        if (end & kNull) return {};
        const size_t start = index == 0 ? 0 : (End(index - 1) & ~kNull) + 1;
        return {text_ + start, static_cast<unsigned long>(end - start), false};
    }
    int32_t RowsAffected() const { return rowsAffected_; }
    const TMySessionFacts& Facts() const { return *facts_; }

private:
    // Shared by the results stored with the same columns.
    std::shared_ptr<const TMyColumns> columns_;
    size_t rowCount_ = 0;
    int32_t rowsAffected_ = 0;
    bool complete_ = false;
    // Reads the rows into the emptied blocks.
    void ReadRows(PMYSQL_RES result, size_t maxRows);
    // Out of line: a result read over another is most often of the same columns and facts.
    [[gnu::noinline]] void Share(const std::shared_ptr<const TMyColumns>& columns,
                                 const std::shared_ptr<const TMySessionFacts>& facts);

    // A null value's end carries this bit.
    static constexpr size_t kNull = size_t{1} << (sizeof(size_t) * 8 - 1);

    // Where the value of `index` ends, with kNull.
    size_t End(size_t index) const {
        return index < kEndsInline ? endsInline_[index] : moreEnds_[index - kEndsInline];
    }
    void AddEnd(size_t end) {
        if (endCount_ < kEndsInline)
            endsInline_[endCount_++] = end;
        else
            AddMoreEnd(end);
    }
    // Past the first few: out of line, as most results never get there.
    [[gnu::noinline]] void AddMoreEnd(size_t end);
    // Lengthens the text by `count` bytes, left unset to be written in place; its start, which may
    // have moved.
    char* Extend(size_t count) {
        if (count > textCapacity_ - textSize_) GrowText(count);
        textSize_ += count;
        return text_;
    }
    // Out of line: a room read over again has the room it needs already.
    [[gnu::noinline]] void GrowText(size_t count);

    // The values row after row, each followed by a zero as the library's are (a null one too, with
    // no text before it), and where each ends: a value costs its text and nine bytes. The ends of the
    // first few values are kept in place: most results are a row of a value or a few.
    // It is written in place, never filled before; a short row stays inside the result, with no
    // block of its own.
    static constexpr size_t kTextInline = 8;
    char* text_ = textInline_;
    size_t textSize_ = 0;
    size_t textCapacity_ = kTextInline;
    std::unique_ptr<char[]> textBlock_;
    char textInline_[kTextInline];
    static constexpr size_t kEndsInline = 4;
    std::array<size_t, kEndsInline> endsInline_{};
    size_t endCount_ = 0;
    std::vector<size_t> moreEnds_;
    // Shared by the results stored while the facts stay the same.
    std::shared_ptr<const TMySessionFacts> facts_;
};

// The MySQL record set: its command keeps the first result set open; the columns become field
// descriptors and the rows are read into the store a block at a time. Walks through the further
// results of a multi-statement text, reads the output parameters of a routine call back, and can
// read a result on demand over an extra connection so that the main one stays free.
class TMySQLRecordset : public TCRRecordSet {
public:
    TMySQLRecordset();
    ~TMySQLRecordset() override;

    TMySQLCommand& MyCommand() const { return static_cast<TMySQLCommand&>(*Command()); }

    TFieldDescClass GetFieldDescClass() const override { return &TMySQLFieldDesc::Create; }
    // Fields described before execution leave the command idle.
    void InitFields() override;
    // Reads one block; "Query must return exactly result set - use Execute" for a statement
    // without columns.
    bool Fetch() override;
    // Once this record set has read all its rows: the results the session has pending after them
    // go to `next`, which opens them with "open next", while this one keeps its rows and reads no
    // more from the session. False when all that was pending is a last result without rows (the
    // status of a procedure call), which the session has read already: nothing is left to open.
    bool HandPendingResultsTo(TMySQLRecordset& next);
    void ExecCommand() override;
    void ResetForNewSQL() override;
    // Nor a reply, a fetch session or a further result of the last text waiting.
    bool HoldsNothingOfItsText() const override;
    // A new connection's facts are read at once; binding the one in use keeps the fetch session.
    void SetConnection(TCRConnection* connection) override;
    // With `store`, a text whose only result is a result set of up to kStoredRowsAtMost rows is
    // copied out whole and kept for TakeStoredResult, and the record set stays closed as after a
    // statement without rows. Longer results, and those with further results after them, open as
    // always.
    void SetStoreLoneResult(bool store) { storeLoneResult_ = store; }
    // With `asText`, a DATETIME or TIMESTAMP column with a fraction of a second keeps the server's text,
    // all of whose microseconds a date-time number cannot hold. For a result as it is shown.
    void SetFractionalDateTimesAsText(bool asText) { fractionalDateTimesAsText_ = asText; }
    // A stored result nobody needs any more: the next rows copied out are read into it.
    void GiveStoredRoom(std::unique_ptr<TMyStoredResult> room) { storedRoom_ = std::move(room); }
    // With `defer`, the error of a statement after a result set is raised when the next result is
    // opened, not while the result set's rows are read: the rows stay readable. Handed on with the
    // pending results.
    void SetDeferNextError(bool defer) { deferNextError_ = defer; }
    // The statements without rows the step past this result set stepped over, in order.
    const std::vector<TStatementStatus>& SteppedOverAhead() const { return steppedOverAhead_; }
    // The result the last execution stored; null when it stored none.
    std::unique_ptr<TMyStoredResult> TakeStoredResult() { return std::move(stored_); }
    // The result StorePendingResult stored leads further results: the reply waits on for them.
    bool StoredLeadsMore() const { return storedLeadsMore_; }
    // With storing asked and a reply to a text sent ahead waiting: stores its lone result as an
    // execution would, without one, and a short result with further results after it too (see
    // StoredLeadsMore: the next call goes on with them). True when it did (TakeStoredResult has
    // it), or when the reply had no rows (the command has its counts); otherwise the execution that
    // must follow takes the reply, with the rows read from it. `refusal` as
    // TMySQLCommand::UsePendingResult takes it: true then.
    bool StorePendingResult(std::optional<EMyError>* refusal = nullptr);
    // Makes `stored` this record set's executed result: opening then describes and reads it
    // without any connection. The statement's text must be set as it was.
    void OpenStoredResult(std::unique_ptr<TMyStoredResult> stored);
    // Rows copied out wait to be read.
    bool HasStoredResult() const override { return firstRows_ != nullptr; }
    void BreakFetch() override;
    bool IsFetchComplete() const override;
    bool ReturnsRows() const override;
    bool SetProp(int prop, const rtl::Variant& value) override;
    bool GetProp(int prop, rtl::Variant& value) override;
    // The warnings of the result's statement, as prWarningCount gives them, without a variant.
    int WarningCount() {
        // Most replies are read whole before they are asked: the session's count is theirs.
        if (warningCountBeforeNext_ < 0) [[likely]]
            return static_cast<int>(MyCommand().WarningCount());
        return warningCountBeforeNext_;
    }
    bool ExactStringMatch() const override { return false; }
    void SetToEnd() override;

    virtual void CheckHandle(const void* value);
    virtual void CheckStatus(int value);
    virtual void CheckLastError();

    // Ends the open result (its rows are read and dropped with `skipRows`) and, with `checkNext`,
    // takes the next result of the text from the server.
    void CloseResult(bool checkNext, bool skipRows);
    // Reads and drops every further result of the text.
    void DrainResults();
    // Moves the command to an extra connection for on-demand reading.
    void UseFetchConnection();
    // Gives the extra connection back (marked invalid when `killed`) and the command its own.
    void ReleaseFetchConnection(bool killed);

    // ---- Columns and values
    void CreateFieldDescs();
    void AddFieldDescs(const std::vector<TMYSQL_FIELD>& columns);
    void DetermineFieldType(const TMYSQL_FIELD& column, int& dataType, bool& fixed, uint32_t& length) const;
    void FillFieldDesc(const TMYSQL_FIELD& column, int dataType, uint32_t length, TMySQLFieldDesc& field);
    static void SetFieldSize(TFieldDesc& field, uint32_t length, uint32_t decimals);
    void ParseTableNames();
    // The entry of a table by name or alias (qualified names against the connection's database);
    // -1 when unknown.
    int FindTableInfo(const std::string& name);
    int FindTableInfoEx(const std::string& name, bool& isAlias);
    TMyTableInfo* AddTableInfo(const std::string& name, bool aliased);
    // The entry of the table a column comes from: one per name the statement gives a table (its
    // alias, or its own name), named after the server's underlying table.
    TMyTableInfo* ColumnTableInfo(const TMYSQL_FIELD& column);
    // One fetched text-protocol row into `record`.
    void ReadRowValues(void* record, PMYSQL_ROW row, const TLenArr& lengths);

    TOpenNextState OpenNextState() const { return openNextState_; }
    TMySQLConnection* FetchConnection() const { return fetchConnection_; }
    bool CreateConnection() const { return createConnection_; }
    bool NullForZeroDate() const { return nullForZeroDate_; }
    bool FieldsAsString() const { return fieldsAsString_; }
    bool EnableBoolean() const { return enableBoolean_; }
    bool BinaryAsString() const { return binaryAsString_; }

protected:
    void InternalPrepare() override;
    void InternalUnprepare() override;
    void InternalClose() override;
    void InternalInitFields() override;

private:
    TMySQLConnection& Connection() const;
    // The connection's API, or the stored result's when there is no connection.
    TMySQLAPI& API() const;
    // Copies the first rows of the result just executed when storing is asked, unless `read` holds
    // them already: all of a lone result, kept apart; else the first rows the store takes.
    void StoreFirstRows(std::unique_ptr<TMyStoredResult> read = nullptr);
    // The first rows of the command's open result; raises the error that ended them early.
    std::unique_ptr<TMyStoredResult> ReadFirstRows();
    // Frees the rows kept of earlier replies.
    [[gnu::noinline]] void DropStoredRows();
    // ReadFirstRows without a room to read into: out of line, as a statement run again has one.
    [[gnu::noinline]] std::unique_ptr<TMyStoredResult> NewStoredRows();
    // Raises the error that ended the rows of a result whose columns are `columns`, the result closed.
    [[noreturn, gnu::cold]] void RaiseRowsError(const TMyColumns& columns);
    // The columns of `result`, those of a result stored lately where they are the same: a statement
    // run in a loop has its columns described once. Those of `room`, the result the last reply read
    // into the room given for this one, are looked at first: each result of a reply of several
    // finds its own.
    const std::shared_ptr<const TMyColumns>& StoredColumns(PMYSQL_RES result, const TMyStoredResult* room);
    // StoredColumns past the latest, made anew where none is kept.
    const std::shared_ptr<const TMyColumns>& OlderStoredColumns(PMYSQL_RES result);
    // Keeps `rows` as the lone result when they are all the reply holds, the command's result freed;
    // with `leading`, also when further results follow, which the reply then waits on with.
    bool KeepLoneResult(std::unique_ptr<TMyStoredResult>& rows, bool leading = false);
    // The statement text classified for describing its columns.
    struct TStatementKind {
        bool Show = false;     // holds SHOW
        bool Explain = false;  // holds EXPLAIN or DESCRIBE (read on old servers only)
        bool Select = false;   // holds SELECT
        bool Handler = false;  // starts with HANDLER
        bool Describe = false; // starts with DESC or DESCRIBE
        // SHOW followed somewhere by these keywords.
        bool ShowPrivileges = false, ShowProcesslist = false, ShowSlaveStatus = false, ShowCreate = false,
             ShowEngines = false, ShowColumns = false;
    };
    TStatementKind ClassifySQL() const;
    // The lexemes of the command's text, cut once per text: classifying it and reading its table
    // names both walk them.
    const TMyLexemes& Lexemes() const;
    void RefreshConnectionFacts();
    // Out of line: the connection or its character set changed since the last reply.
    [[gnu::noinline]] void ReadConnectionFacts(TMySQLConnection& connection, uint32_t charsetMaxBytes);
    // Runs the statement with no rows to learn its columns, when that has no side effects.
    void DescribeByProbe();
    void TakeNextResult();
    // Drains the results of the previous text that nobody opened.
    void DropPendingResults();
    // The rows after the fetch rows of a single SELECT are not read: the fetch connection is killed.
    void KillFetchConnection();
    void ReadOutParams(void* record);
    void DecodeRow(void* record, const std::function<TMyRowValue(const TMySQLFieldDesc& field)>& valueOf);
    // Prepared rows: every column is bound as text, so the same decoding reads them.
    void BindFetchBuffers();
    void DropFetchBuffers();
    // 0 a row was read into `record`, 100 no more rows.
    int FetchPreparedRow(void* record);
    // The wire protocol reads the row itself; its binary values are decoded as their text form.
    int FetchDirectRow(void* record);
    // The statement fetch of the API in use.
    int FetchStmtRow();
    PItemHeader TakeFetchItem(std::vector<PItemHeader>& reuse);
    // The items of the previous block, emptied for reuse by unidirectional reading.
    std::vector<PItemHeader> RecycleBlock();
    void FreeItems(std::vector<PItemHeader>& items);

    TMySessionFacts facts_;
    // The connection facts_ was read from, as of its facts generation.
    const TMySQLConnection* factsOf_ = nullptr;
    uint64_t factsGeneration_ = 0;
    // facts_ as the stored results take them; made again once they change.
    std::shared_ptr<const TMySessionFacts> storedFacts_;
    // The columns of the last few stored results, the latest used first, for StoredColumns.
    std::array<std::shared_ptr<const TMyColumns>, 4> storedColumns_;
    // Longer results are read into the store directly.
    static constexpr uint64_t kStoredRowsAtMost = 1000;
    bool storeLoneResult_ = false;
    bool fractionalDateTimesAsText_ = false;
    // What GiveStoredRoom gave, until rows are read into it.
    std::unique_ptr<TMyStoredResult> storedRoom_;
    // A lone result copied out by the last execution, for TakeStoredResult.
    std::unique_ptr<TMyStoredResult> stored_;
    bool storedLeadsMore_ = false;
    // Rows read from a waiting reply that was no lone result, for the execution that takes it.
    std::unique_ptr<TMyStoredResult> pendingRows_;
    // Rows copied out that the store takes before any of the session's, and the next of them.
    std::unique_ptr<TMyStoredResult> firstRows_;
    size_t storedRow_ = 0;
    // While a result is read over the fetch session, the command runs on fetchConnection_.
    TMySQLConnection* mainConnection_ = nullptr;
    TMySQLConnection* fetchConnection_ = nullptr;
    std::unique_ptr<TMySQLConnection> ownFetchConnection_;
    bool nullForZeroDate_ = true;
    bool fieldsAsString_ = false;
    bool enableBoolean_ = true;
    bool binaryAsString_ = true;
    bool createConnection_ = true;
    bool useHandler_ = false;
    // Prepared fetching: 0 start, 1 middle, 2 end.
    uint8_t fetchState_ = 0;
    TMYSQL_BINDS fetchBinds_;
    std::vector<std::vector<char>> fetchBuffers_;
    std::vector<unsigned long> fetchLengths_;
    std::vector<char> fetchNulls_;
    std::vector<char> fetchErrors_;
    std::vector<uint8_t> nulls_;
    TLenArr lengths_;
    TOpenNextState openNextState_ = onNotChecked;
    PMYSQL_RES nextResult_ = nullptr;
    int32_t nextRowsAffected_ = -2;
    // The session's warning count once it has stepped to the next result, which brings its own:
    // this result's, read before the step; -1 before one.
    int32_t warningCountBeforeNext_ = -1;
    // The pending next result is one without rows (nextResult_ is null): the session has read it.
    bool rowlessResultPending_ = false;
    bool deferNextError_ = false;
    // The error the next result is, raised when it is opened.
    std::exception_ptr nextError_;
    std::vector<TStatementStatus> steppedOverAhead_;
    bool canFastClose_ = false;
    TStatementKind kind_;
    mutable std::shared_ptr<const TMyLexemes> lexemes_;
    mutable std::string lexemesOf_;
};

} // namespace dataaccess
