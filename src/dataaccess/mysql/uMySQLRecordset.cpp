/*
 * Runs MySQL statements and turns their replies into records. ExecCommand sends the text or takes
 * a pending reply, then may copy the first rows out at once: a result that ends within them is
 * kept in memory and the session is free again. Otherwise Fetch serves the copied rows first and
 * then the session's, while prepared statements have a loop of their own; every row goes through
 * DecodeRow. CloseResult is the hub at the end of a result: it reads off leftovers and can step to
 * the next one, held in nextResult_ until TakeNextResult. openNextState_, the command type and the
 * cursor state tie these steps together, and a second connection may carry the fetch.
 */
#include "dataaccess/mysql/uMySQLRecordset.h"

#include "dataaccess/mysql/uMyHelpers.h"
#include "dataaccess/mysql/uMyParser.h"
#include "dataaccess/mysql/uMySQLConnection.h"
#include "dataaccess/mysql/uMyTableInfo.h"
#include "dataaccess/server/uCRAccess.h"
#include "dataaccess/store/uBlob.h"
#include "dataaccess/store/uCompressedBlob.h"
#include "dataaccess/store/uMarshal.h"
#include "platform/data/DataError.h"
#include "platform/rtl/Bcd.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Utf.h"

#include <mariadb/mysql.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <utility>

namespace dataaccess {

namespace {

constexpr const char* SNotRows = "Query must return exactly result set - use Execute";
constexpr const char* SDataTypeNotSupported = "Data type is not supported";
constexpr uint32_t kBinaryCharsetNr = 63;
// Prepared rows are read as text; values longer than this are fetched again whole.
constexpr unsigned long kPreparedPiece = 256;

// The lambda takes an unsigned char because tolower is undefined for negative values, which bytes
// above 7F would be as plain char.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The sizes are compared first, since this form of std::equal reads as many characters of b as a
// has.
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The statement rewritten to return no rows, or unchanged when that cannot be done safely.
std::string ProbeSQL(const std::string& sql) {
    // Works on lexemes, so a word inside a string or a quoted name is not mistaken for a keyword,
    // and changes the text at the lexemes' positions.
    const TMyLexemes lexemes = TMyLexemes::Of(sql);
    const int select = lexemes.Find(kwSelect);
    const int set = lexemes.Find(kwSet);
    // Without a SELECT there is nothing to limit, and with a SET before it the statement is left
    // alone.
    if (select < 0 || (set >= 0 && set < select)) return sql;
    std::string result = sql;
    const int limit = lexemes.Find(kwLimit, static_cast<size_t>(select));
    // An existing number is overwritten in place, "LIMIT 10" becoming "LIMIT 0", as a second LIMIT
    // clause would be a syntax error.
    if (limit >= 0 && static_cast<size_t>(limit) + 1 < lexemes.Codes.size() &&
        lexemes.Codes[static_cast<size_t>(limit) + 1] == lxNumber) {
        const auto [start, end] = lexemes.Spans[static_cast<size_t>(limit) + 1];
        return result.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), "0");
    }
    // These clauses must come after LIMIT in MySQL's grammar: "SELECT a FROM t FOR UPDATE" becomes
    // "SELECT a FROM t LIMIT 0 FOR UPDATE". The search ends at the first semicolon, so a later
    // statement's words do not count.
    for (size_t i = static_cast<size_t>(select); i < lexemes.Codes.size(); ++i) {
        const int code = lexemes.Codes[i];
        if (code == kwSemicolon) break;
        if (code == kwProcedure || code == kwFor || code == kwLock)
            return result.insert(static_cast<size_t>(lexemes.Spans[i].first), "LIMIT 0 ");
    }
    // With several statements the limit belongs to the first: "SELECT 1; SELECT 2" becomes "SELECT
    // 1 LIMIT 0 ; SELECT 2".
    const int semicolon = lexemes.Find(kwSemicolon, static_cast<size_t>(select));
    if (semicolon < 0) return result + " LIMIT 0";
    return result.insert(static_cast<size_t>(lexemes.Spans[static_cast<size_t>(semicolon)].first),
                         " LIMIT 0 ");
}

// Decimal integer text, as the server writes it, into 64 bits.
int64_t TextToInt64(std::string_view text) {
    bool negative = false;
    size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    // Collecting unsigned keeps the bits of BIGINT UNSIGNED values above the signed range:
    // 18446744073709551615 comes out as -1, which has the same 64 bits. Reading stops at the first
    // character that is no digit.
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    // Two's complement: the negation of 2^63 is itself.
    return static_cast<int64_t>(negative ? 0 - value : value);
}

// A BIT value: big-endian bytes.
int64_t BitsToInt64(std::string_view bytes) {
    // Each byte moves the earlier ones up: bytes 02 01 give 2 * 256 + 1 = 513. No bytes give 0.
    uint64_t value = 0;
    for (unsigned char c : bytes)
        value = (value << 8) | c;
    return static_cast<int64_t>(value);
}

// Narrowing keeps the low bytes, so an unsigned value keeps its bit pattern: 65535 in a two-byte
// slot is stored as FFFF and reads back properly as unsigned.
void StoreInteger(void* slot, uint32_t size, int64_t value) {
    switch (size) {
    case 1:
        StoreAs(slot, static_cast<int8_t>(value));
        break;
    case 2:
        StoreAs(slot, static_cast<int16_t>(value));
        break;
    case 4:
        StoreAs(slot, static_cast<int32_t>(value));
        break;
    default:
        StoreAs(slot, value);
    }
}

std::vector<TMYSQL_FIELD> ReadColumns(TMySQLAPI& api, PMYSQL_RES result, bool useUnicode) {
    std::vector<TMYSQL_FIELD> columns(api.mysql_num_fields(result));
    for (size_t i = 0; i < columns.size(); ++i)
        api.ReadFieldDesc(result, static_cast<unsigned int>(i), useUnicode, columns[i]);
    return columns;
}

} // namespace

// ---- Stored results

TMyStoredResult::TMyStoredResult(PMYSQL_RES result, std::shared_ptr<const TMyColumns> columns, size_t maxRows,
                                 int32_t rowsAffected, std::shared_ptr<const TMySessionFacts> facts)
    : columns_(std::move(columns)), rowsAffected_(rowsAffected), facts_(std::move(facts)) {
    ReadRows(result, maxRows);
}

TMyStoredResult::~TMyStoredResult() = default;

// Fills an existing object again. The text block and the capacity of moreEnds_ survive, so
// repeated small results need no new allocation; each counter must go back to zero, or old values
// would be taken for the new rows'.
void TMyStoredResult::Read(PMYSQL_RES result, const std::shared_ptr<const TMyColumns>& columns,
                           size_t maxRows, int32_t rowsAffected,
                           const std::shared_ptr<const TMySessionFacts>& facts) {
    // The pointers are compared, not the contents: StoredColumns hands back this object's own
    // description when it still fits, and then no shared count is touched.
    if (columns_ != columns || facts_ != facts) Share(columns, facts);
    rowsAffected_ = rowsAffected;
    rowCount_ = 0;
    complete_ = false;
    textSize_ = 0;
    endCount_ = 0;
    moreEnds_.clear();
    ReadRows(result, maxRows);
}

void TMyStoredResult::Share(const std::shared_ptr<const TMyColumns>& columns,
                            const std::shared_ptr<const TMySessionFacts>& facts) {
    columns_ = columns;
    facts_ = facts;
}

void TMyStoredResult::ReadRows(PMYSQL_RES result, size_t maxRows) {
    // The API is reached through the facts, because a stored result may outlive its connection
    // binding.
    RTL_ASSERT(result && columns_ && facts_ && facts_->API);
    TMySQLAPI& api = *facts_->API;
    // The rows are the client library's: the own protocol's are read through its API, and a stored
    // reply is never asked of it.
    RTL_ASSERT(api.Layout() != mlDirect);
    const size_t columnCount = columns_->size();
    // When the result has exactly maxRows rows, complete_ stays false: only the null row of one
    // more fetch would show the end. The caller then treats it as a result with rows to come.
    for (; rowCount_ != maxRows; ++rowCount_) {
        PMYSQL_ROW row = api.mysql_fetch_row(result);
        // A null row means the end or an error alike; ReadFirstRows asks the session's error
        // number to tell them apart.
        if (!row) {
            complete_ = true;
            return;
        }
        // The lengths belong to the row just fetched and must be asked for after each one. Values
        // are copied below since the library reuses the row's memory.
        const unsigned long* lengths = api.mysql_fetch_lengths(result);
        const char* const* values = TMySQLAPI::ClientRowValues(row);
        for (size_t i = 0; i < columnCount; ++i) {
            const bool null = values[i] == nullptr;
            const size_t length = null ? 0 : lengths[i];
            // The start is taken before Extend, which may move the text to a larger block; what it
            // returns addresses the whole text, hence text + start.
            const size_t start = textSize_;
            char* const text = Extend(length + 1);
            if (!null) std::memcpy(text + start, values[i], length);
            text[start + length] = '\0';
            // An end is the offset of the value's closing zero, with kNull mixed in for NULL, so
            // one number tells length and null state. Values "ab", NULL, "c" give ends 2, 3 with
            // the flag, and 5.
            AddEnd((start + length) | (null ? kNull : 0));
        }
    }
}

void TMyStoredResult::GrowText(size_t count) {
    // Doubling keeps the number of moves small over many rows, while the maximum covers a single
    // value larger than that. The new block is left uninitialised, as only its first textSize_
    // bytes hold anything yet.
    const size_t capacity = std::max(textSize_ + count, textCapacity_ * 2);
    auto block = std::make_unique_for_overwrite<char[]>(capacity);
    // The copy comes before the old block is replaced, which frees it. Pointers into the old text
    // are invalid afterwards.
    std::memcpy(block.get(), text_, textSize_);
    textBlock_ = std::move(block);
    text_ = textBlock_.get();
    textCapacity_ = capacity;
}

void TMyStoredResult::AddMoreEnd(size_t end) {
    moreEnds_.push_back(end);
    ++endCount_;
}

// ---- Life cycle

TMySQLRecordset::TMySQLRecordset() : TCRRecordSet(std::make_unique<TMySQLCommand>()) {
    MyCommand().SetRequestResultSet(true);
}

// Cleans up in three stages: read off what the session still sends, free result handles an error
// may have left behind, then give the fetch connection back. Exceptions are held here because none
// may leave a destructor.
TMySQLRecordset::~TMySQLRecordset() {
    TMySQLCommand& command = MyCommand();
    try {
        if (!command.GetPrepared()) {
            CloseResult(false, true);
            DropPendingResults();
        }
    } catch (const std::exception&) {
        // A lost connection has nothing pending.
    }
    if (TMySQLConnection* connection = command.MyConnection(); connection && connection->API()) {
        // Normally both handles are null by now; they remain only if the closing above was skipped
        // or broke off.
        if (nextResult_) connection->API()->mysql_free_result(nextResult_);
        if (command.SQLResult()) connection->API()->mysql_free_result(command.SQLResult());
        command.SetSQLResult(nullptr);
    }
    try {
        // Passing true means no commit is tried on the fetch session, which is treated as lost.
        ReleaseFetchConnection(true);
    } catch (const std::exception&) {
        // Nothing is left to tell about a connection being dropped.
    }
}

TMySQLConnection& TMySQLRecordset::Connection() const {
    TMySQLConnection* connection = MyCommand().MyConnection();
    RTL_ASSERT(connection);
    return *connection;
}

// Keeps facts_ in step with the connection, at the price of one character set question when
// nothing else changed. Without a connection the old facts stay, which a stored result opened on
// its own depends on.
void TMySQLRecordset::RefreshConnectionFacts() {
    TMySQLConnection* connection = MyCommand().MyConnection();
    if (!connection || !connection->API()) return;
    const uint32_t charsetMaxBytes = connection->IsConnected() && connection->API()->mysql_character_set_name(
                                                                      connection->Handle()) == "utf8mb4"
                                         ? 4
                                         : 3;
    // Most replies come on the connection of the last one, none of its settings changed since: only
    // the session's character set, which a statement may change, is asked again.
    if (connection == factsOf_ && connection->FactsGeneration() == factsGeneration_ &&
        charsetMaxBytes == facts_.CharsetMaxBytes)
        return;
    ReadConnectionFacts(*connection, charsetMaxBytes);
}

void TMySQLRecordset::ReadConnectionFacts(TMySQLConnection& connection, uint32_t charsetMaxBytes) {
    // Same connection and same settings: just the character set differs. storedFacts_ is dropped
    // rather than changed because stored results share it and must keep the facts they were read
    // with.
    if (&connection == factsOf_ && connection.FactsGeneration() == factsGeneration_) {
        facts_.CharsetMaxBytes = charsetMaxBytes;
        storedFacts_.reset();
        return;
    }
    // The facts are gathered aside and compared, so that equal settings, even of another
    // connection, leave the shared copy in use.
    TMySessionFacts facts;
    facts.API = connection.API();
    facts.Database = connection.Database();
    facts.IsClient41 = connection.IsClient41();
    facts.UseUnicode = connection.UseUnicode();
    facts.EnableBCD = connection.EnableBCD();
    facts.EnableFMTBCD = connection.EnableFMTBCD();
    facts.ServerMajor = connection.ServerMajor();
    facts.ServerMinor = connection.ServerMinor();
    facts.ServerRelease = connection.ServerRelease();
    facts.OptimizedBigInt = connection.OptimizedBigInt();
    facts.DecimalPrecision = connection.DecimalPrecision();
    facts.CharsetMaxBytes = charsetMaxBytes;
    // The source and its generation are noted even when the facts turn out equal; otherwise each
    // later call would gather them again.
    factsOf_ = &connection;
    factsGeneration_ = connection.FactsGeneration();
    if (facts == facts_) return;
    facts_ = std::move(facts);
    storedFacts_.reset();
}

// A result opened without a connection still has the API that read it, through its facts.
TMySQLAPI& TMySQLRecordset::API() const {
    if (TMySQLConnection* connection = MyCommand().MyConnection(); connection && connection->API())
        return *connection->API();
    RTL_ASSERT_MSG(facts_.API, "no connection and no stored result");
    return *facts_.API;
}

void TMySQLRecordset::CheckHandle(const void* value) {
    MyCommand().CheckHandle(value);
}

void TMySQLRecordset::CheckStatus(int value) {
    MyCommand().CheckStatus(value);
}

void TMySQLRecordset::CheckLastError() {
    MyCommand().CheckLastError();
}

// ---- Properties

bool TMySQLRecordset::SetProp(int prop, const rtl::Variant& value) {
    // The timeout and open-next settings live in the command, which applies them when it runs; the
    // rest steer this class.
    switch (prop) {
    case prFieldsAsString:
        fieldsAsString_ = value.AsBoolean();
        break;
    case prNullForZeroDate:
        nullForZeroDate_ = value.AsBoolean();
        break;
    case prEnableBoolean:
        enableBoolean_ = value.AsBoolean();
        break;
    case prCreateConnection:
        createConnection_ = value.AsBoolean();
        break;
    case prCommandTimeout:
        MyCommand().SetProp(prCommandTimeout, value);
        break;
    case prOpenNext:
        MyCommand().SetOpenNext(value.AsBoolean());
        break;
    case prUseHandler:
        useHandler_ = value.AsBoolean();
        break;
    case prBinaryAsString:
        binaryAsString_ = value.AsBoolean();
        break;
    default:
        return TCRRecordSet::SetProp(prop, value);
    }
    return true;
}

bool TMySQLRecordset::GetProp(int prop, rtl::Variant& value) {
    switch (prop) {
    case prRecordCount:
        value = GetRecordCount();
        break;
    case prEnableBoolean:
        value = enableBoolean_;
        break;
    case prOpenNext:
        value = MyCommand().OpenNext();
        break;
    case prHasMoreResults:
        // True once CloseResult has seen that something follows; before that the state is "not
        // checked" and the answer is false.
        value = openNextState_ == onMoreResults;
        break;
    case prWarningCount:
        value = WarningCount();
        break;
    default:
        return TCRRecordSet::GetProp(prop, value);
    }
    return true;
}

// ---- Execution and results

void TMySQLRecordset::DropPendingResults() {
    // A rowless result or a held error exists just in these fields, so clearing them is enough.
    // Results still on the wire must be read off instead, or the next command would meet them.
    rowlessResultPending_ = false;
    nextError_ = nullptr;
    TMySQLConnection* connection = MyCommand().MyConnection();
    if (nextResult_ ||
        (connection && connection->Handle() && connection->API()->mysql_more_results(connection->Handle())))
        DrainResults();
}

void TMySQLRecordset::SetConnection(TCRConnection* connection) {
    // With mainConnection_ set, the command is bound to the fetch session, so the caller's
    // connection is compared with the main one and not with the command's.
    if (mainConnection_) {
        // The data set binds its connection on every use (a refresh too): the open result stays on
        // the fetch session.
        if (connection == mainConnection_) return;
        // The fetch session belongs to the connection being replaced.
        if (!MyCommand().GetPrepared()) {
            // The open result is read to its end while the fetch session is still bound; after the
            // release its handle could no longer be used.
            CloseResult(false, true);
            DropPendingResults();
        }
        ReleaseFetchConnection(true);
    }
    // The data set binds its connection on every use; each execution reads the facts anew.
    const bool same = connection == MyCommand().MyConnection();
    TCRRecordSet::SetConnection(connection);
    if (!same) RefreshConnectionFacts();
}

// Copies the first rows out right after an execution. `read` holds rows already copied while the
// reply was waiting; they have left the library's result and cannot be read twice.
void TMySQLRecordset::StoreFirstRows(std::unique_ptr<TMyStoredResult> read) {
    TMySQLCommand& command = MyCommand();
    // Prepared statements, results opened with OpenNext and those on a fetch session are left to
    // be read row by row.
    if (!storeLoneResult_ || !command.SQLResult() || command.GetPrepared() || command.OpenNext() ||
        mainConnection_)
        return;
    std::unique_ptr<TMyStoredResult> rows = read ? std::move(read) : ReadFirstRows();
    // KeepLoneResult moves the rows out just when it succeeds, so after a false they are still
    // here to become firstRows_.
    if (KeepLoneResult(rows)) return;
    // More rows, or further results (a procedure's), are read as they come: the rows read so far are
    // the first the store takes.
    firstRows_ = std::move(rows);
    storedRow_ = 0;
}

std::unique_ptr<TMyStoredResult> TMySQLRecordset::ReadFirstRows() {
    TMySQLCommand& command = MyCommand();
    const PMYSQL_CON handle = Connection().Handle();
    // One shared copy serves the stored results that follow, until ReadConnectionFacts drops it
    // because a fact changed.
    if (!storedFacts_) [[unlikely]]
        storedFacts_ = std::make_shared<const TMySessionFacts>(facts_);
    // A used-up result object left in storedRoom_ is filled again, which spares new memory;
    // without one a new object is made.
    std::unique_ptr<TMyStoredResult> rows = std::move(storedRoom_);
    if (rows)
        rows->Read(command.SQLResult(), StoredColumns(command.SQLResult(), rows.get()), kStoredRowsAtMost,
                   command.RowsAffected(), storedFacts_);
    else
        rows = NewStoredRows();
    // The rows end early on an error (a lost session, a failure while computing them): it is the
    // statement's.
    if (rows->Complete() && API().mysql_errno(handle) != 0) RaiseRowsError(rows->Columns());
    return rows;
}

std::unique_ptr<TMyStoredResult> TMySQLRecordset::NewStoredRows() {
    const TMySQLCommand& command = MyCommand();
    return std::make_unique<TMyStoredResult>(command.SQLResult(), StoredColumns(command.SQLResult(), nullptr),
                                             kStoredRowsAtMost, command.RowsAffected(), storedFacts_);
}

// Ends the result whose rows broke off and raises the session's error together with the column
// names.
void TMySQLRecordset::RaiseRowsError(const TMyColumns& columns) {
    TMySQLCommand& command = MyCommand();
    // The error names the result's columns, which the server had sent.
    std::vector<std::string> headings;
    // Names are copied before the result is closed, while the columns are certain to be there.
    for (const TMYSQL_FIELD& column : columns)
        headings.push_back(column.Name);
    // The guard is not dismissed, so the result is closed on the way out, after the error has been
    // taken up and not before. No rows are read off and no next result is sought.
    rtl::UndoGuard close([&] {
        CloseResult(false, false);
        command.SetCursorState(csInactive);
    });
    command.MyConnection()->RaiseError(command.Component(), std::move(headings));
}

namespace {

// Whether `columns` describe `result`'s columns.
bool Describe(TMySQLAPI& api, PMYSQL_RES result, bool useUnicode, const TMyColumns& columns) {
    // The count comes first: a shorter or longer description cannot fit, and the loop needs an
    // entry for each column.
    const unsigned int count = api.mysql_num_fields(result);
    if (columns.size() != count) return false;
    for (unsigned int i = 0; i < count; ++i)
        if (!api.HasFieldDesc(result, i, useUnicode, columns[i])) return false;
    return true;
}

} // namespace

const std::shared_ptr<const TMyColumns>& TMySQLRecordset::StoredColumns(PMYSQL_RES result,
                                                                        const TMyStoredResult* room) {
    // The cheapest match is the description that the result object to be refilled already holds;
    // Read then finds equal pointers and shares nothing anew.
    if (room && Describe(API(), result, facts_.UseUnicode, room->Columns())) return room->SharedColumns();
    // A loop's statement finds its own latest: the others are looked through out of its way.
    const std::shared_ptr<const TMyColumns>& latest = storedColumns_.front();
    // A description just compared through the room is not compared a second time.
    if (latest && (!room || latest != room->SharedColumns()) &&
        Describe(API(), result, facts_.UseUnicode, *latest))
        return latest;
    return OlderStoredColumns(result);
}

const std::shared_ptr<const TMyColumns>& TMySQLRecordset::OlderStoredColumns(PMYSQL_RES result) {
    TMySQLAPI& api = API();
    // The later first: a loop's statements come round in the same order.
    auto kept = std::find_if(storedColumns_.begin() + 1, storedColumns_.end(), [&](const auto& columns) {
        return columns && Describe(api, result, facts_.UseUnicode, *columns);
    });
    // On a miss the last entry, the one unused for the longest time, gives way to a description
    // read from the result. Stored results that share the old one keep it alive.
    if (kept == storedColumns_.end()) {
        kept = storedColumns_.end() - 1;
        *kept = std::make_shared<const TMyColumns>(ReadColumns(api, result, facts_.UseUnicode));
    }
    // Brings the entry to the front and moves those before it back by one: A, B, C with C found
    // becomes C, A, B. That order is what makes the last entry the oldest.
    std::rotate(storedColumns_.begin(), kept, kept + 1);
    return storedColumns_.front();
}

// Turns fully copied rows into a stored result and frees the session's. False leaves both the rows
// and the session's result as they were. With `leading`, results may follow; without it they
// prevent the storing.
bool TMySQLRecordset::KeepLoneResult(std::unique_ptr<TMyStoredResult>& rows, bool leading) {
    TMySQLCommand& command = MyCommand();
    if (!rows->Complete()) return false;
    TMySQLAPI& api = API();
    // The session is asked for further results while the current one is still open, since both
    // refusals below must leave it untouched.
    const bool more = facts_.IsClient41 && api.mysql_more_results(Connection().Handle());
    if (more && !leading) return false;
    // Nothing is left to read off, as the copy reached the end, so freeing the result makes the
    // session ready for the next command.
    api.mysql_free_result(command.SQLResult());
    command.SetSQLResult(nullptr);
    openNextState_ = onNoMoreResults;
    // The record set counts as a plain statement from here on: there is no open cursor, and the
    // rows wait in stored_.
    SetCommandType(ctStatement);
    stored_ = std::move(rows);
    storedLeadsMore_ = more;
    // The results that follow wait in the command as a pending reply.
    if (more) command.PendNextResult();
    return true;
}

// Reads a waiting reply ahead of its execution. True means it is finished here, as stored rows or
// as a reply without rows; false means the reply still waits and ExecCommand has to take it.
bool TMySQLRecordset::StorePendingResult(std::optional<EMyError>* refusal) {
    TMySQLCommand& command = MyCommand();
    // As an execution would store it: not over a fetch session of its own.
    if (!storeLoneResult_ || !command.ReplyPending() || command.GetPrepared() || command.OpenNext() ||
        !command.RequestResultSet() || mainConnection_ || (!FetchAllOption() && createConnection_))
        return false;
    RefreshConnectionFacts();
    // Most replies find the rows of the last one taken already.
    if (stored_ || firstRows_ || pendingRows_) [[unlikely]]
        DropStoredRows();
    storedLeadsMore_ = false;
    warningCountBeforeNext_ = -1;
    if (!command.UsePendingResult(refusal)) {
        // The reply had no rows: it is read whole, as an execution of a statement would leave it.
        openNextState_ = onNoMoreResults;
        SetCommandType(ctStatement);
        return true;
    }
    std::unique_ptr<TMyStoredResult> rows = ReadFirstRows();
    // Here further results are no obstacle: the first is stored and the rest stay pending.
    if (KeepLoneResult(rows, true)) {
        command.SetCursorState(csInactive);
        return true;
    }
    // Too many rows to store: those copied are kept and the open result goes back to waiting.
    // ExecCommand picks up both, and the copied rows are served first.
    pendingRows_ = std::move(rows);
    command.ReturnPendingResult();
    return false;
}

void TMySQLRecordset::DropStoredRows() {
    stored_.reset();
    firstRows_.reset();
    pendingRows_.reset();
}

// Opens copied rows in a record set that has no connection. Fetch then finds them in firstRows_
// and ends when they run out.
void TMySQLRecordset::OpenStoredResult(std::unique_ptr<TMyStoredResult> stored) {
    TMySQLCommand& command = MyCommand();
    RTL_ASSERT(stored && stored->Complete() && !command.MyConnection() && !command.SQLResult());
    // The facts must be the result's own, as both the API and the decoding options come from them
    // when there is no session to ask.
    facts_ = stored->Facts();
    // Read from the connection again at its next reply.
    factsOf_ = nullptr;
    storedFacts_.reset();
    // No handle is passed, just the count of affected rows.
    command.TakeResult(nullptr, stored->RowsAffected());
    // Fetch returns no rows from an inactive cursor, so the state is set as if a statement had
    // run.
    command.SetCursorState(csExecuted);
    firstRows_ = std::move(stored);
    storedRow_ = 0;
    openNextState_ = onNoMoreResults;
    // The type must be set before the fields are described: with an unknown type
    // InternalInitFields would try to run a probe.
    SetCommandType(ctCursor);
    // Described now, as an executed statement's result is before it opens.
    InitFields();
}

void TMySQLRecordset::ResetForNewSQL() {
    // The facts are read again where a result is read: a text set and sent without one (most of a
    // debugging run's) needs none.
    if (!MyCommand().GetPrepared()) {
        // The current result is closed first, since further ones can be reached only after its
        // rows are read.
        CloseResult(false, true);
        // Results of the old text still pending would put the session out of step, and a reply sent
        // ahead would be read as the new text's.
        DropPendingResults();
        pendingRows_.reset();
        MyCommand().DropPendingReply();
    }
    TCRRecordSet::ResetForNewSQL();
}

// Tells whether a new text could be set without reading or dropping anything. A state of "not
// checked" counts as holding something, because results may follow that nobody has asked about.
bool TMySQLRecordset::HoldsNothingOfItsText() const {
    const TMySQLCommand& command = MyCommand();
    if (!TCRRecordSet::HoldsNothingOfItsText() || command.SQLResult() || command.ReplyPending() ||
        mainConnection_ || nextResult_ || rowlessResultPending_ || nextError_ ||
        openNextState_ == onNotChecked)
        return false;
    // The session is asked last, as results may wait there that this object has not noted. Without
    // a session nothing can.
    const TMySQLConnection* connection = command.MyConnection();
    return !connection || !connection->API() || !connection->Handle() ||
           !connection->API()->mysql_more_results(connection->Handle());
}

// Moves what is still to come to another record set, which opens it as its own next result. A last
// result without rows ends the chain instead, and false is returned.
bool TMySQLRecordset::HandPendingResultsTo(TMySQLRecordset& next) {
    RTL_ASSERT_MSG(!MyCommand().SQLResult() && openNextState_ == onMoreResults,
                   "only a fully read result hands on pending results");
    openNextState_ = onNoMoreResults;
    if (std::exchange(rowlessResultPending_, false)) return false;
    // Exchanging with null leaves one owner, so the handle is freed once. The session's position
    // is shared by both, which is why the current result must be finished.
    next.nextResult_ = std::exchange(nextResult_, nullptr);
    next.nextError_ = std::exchange(nextError_, nullptr);
    next.deferNextError_ = deferNextError_;
    next.nextRowsAffected_ = nextRowsAffected_;
    next.openNextState_ = onMoreResults;
    return true;
}

// The command becomes the owner of the handle, which may be null when stepping on found no rows.
// The pending mark is cleared because the rowless result counts as taken now.
void TMySQLRecordset::TakeNextResult() {
    MyCommand().TakeResult(nextResult_, nextRowsAffected_);
    nextResult_ = nullptr;
    rowlessResultPending_ = false;
}

// Runs the command or opens the next pending result, then settles the type: a cursor when there
// are rows, a statement otherwise. Statements without rows in front of a query are stepped over,
// and small results are copied out at the end.
void TMySQLRecordset::ExecCommand() {
    TMySQLCommand& command = MyCommand();
    // An error met while CloseResult looked ahead is raised here, when its statement's turn comes.
    // A fresh execution discards it.
    if (const std::exception_ptr error = std::exchange(nextError_, nullptr)) {
        // The server ran nothing after the failing statement: no result is pending.
        openNextState_ = onNoMoreResults;
        if (command.OpenNext()) std::rethrow_exception(error);
    }
    RefreshConnectionFacts();
    stored_.reset();
    firstRows_.reset();
    // Rows read from the reply this execution takes, while their result waits for it.
    std::unique_ptr<TMyStoredResult> read = std::move(pendingRows_);
    // Copied rows belong to the open result of the waiting reply. Without that result they would
    // be put in front of another statement's rows.
    if (!command.ReplyPending() || !command.PendingResultOpen()) read.reset();
    // A reply already waiting is this text's own.
    if (!command.OpenNext() && !command.ReplyPending()) DropPendingResults();
    // Whether more results follow is unknown until CloseResult asks the session.
    openNextState_ = onNotChecked;
    warningCountBeforeNext_ = -1;
    steppedOverAhead_.clear();
    // When rows are not fetched all at once, they can come over a second session, which leaves the
    // main one free for other commands in the meantime.
    if (!FetchAllOption() && createConnection_) UseFetchConnection();
    if (command.GetPrepared() && command.SQLResult()) {
        // Executing describes the result again.
        API().mysql_free_result(command.SQLResult());
        command.SetSQLResult(nullptr);
    }
    // No text has to be run for this case: the result that the last CloseResult found becomes the
    // current one after the call below.
    const bool takesNext = command.OpenNext() && CommandType() == ctUnknown;
    // The execution reports the count of the result it opens: the pending one's, taken below.
    if (takesNext) command.TakeResult(nullptr, nextRowsAffected_);
    {
        // On failure the session must be left in step: rows are read off first, then the fetch
        // connection is given back.
        rtl::UndoGuard undo([&] {
            CloseResult(false, true);
            ReleaseFetchConnection(false);
            if (CommandType() != ctCursor) command.SetCursorState(csInactive);
        });
        TCRRecordSet::ExecCommand();
        undo.Dismiss();
    }
    // The result the text itself opened, not one read ahead below.
    const PMYSQL_RES executed = command.SQLResult();
    // For a prepared statement fetchState_ starts at 0, buffers not bound; Fetch sets 1 once they
    // are, and 2 marks the end of the rows.
    if (takesNext)
        TakeNextResult();
    else if (command.GetPrepared())
        fetchState_ = 0;
    if (command.SQLResult()) {
        SetCommandType(ctCursor);
    } else if (!command.OpenNext()) {
        SetCommandType(ctStatement);
        // For "UPDATE t SET a = 1; SELECT * FROM t" the first reply has no rows. This call steps
        // on to the SELECT's result, which then opens as if it were the text's only one.
        CloseResult(true, true);
        if (nextResult_) {
            TakeNextResult();
            SetCommandType(ctCursor);
        }
    }
    // The comparison keeps results reached by stepping ahead out of the copying.
    if (executed && command.SQLResult() == executed) StoreFirstRows(std::move(read));
    if (CommandType() != ctCursor) command.SetCursorState(csInactive);
}

// The KILL goes over the main session, because the fetch session is busy sending rows and can take
// no command.
void TMySQLRecordset::KillFetchConnection() {
    const std::string sql =
        "KILL " + std::to_string(fetchConnection_->API()->mysql_thread_id(fetchConnection_->Handle()));
    mainConnection_->CheckStatus(
        mainConnection_->API()->mysql_real_query(mainConnection_->Handle(), sql.data(),
                                                 static_cast<unsigned long>(sql.size())),
        OwnerComponent());
}

// Ends the current result. skipRows reads the remaining rows off, which the protocol demands
// before the session takes another command; checkNext steps on to the next result and keeps it in
// nextResult_. Prepared statements have a branch of their own, and without a session just the
// states are reset.
void TMySQLRecordset::CloseResult(bool checkNext, bool skipRows) {
    TMySQLCommand& command = MyCommand();
    TMySQLConnection* connection = command.MyConnection();
    if (command.GetPrepared()) {
        if (CommandType() == ctCursor && command.Statement() && fetchState_ != 2 &&
            command.GetCursorState() >= csExecuted) {
            TMySQLAPI& api = *connection->API();
            // Marked as ended before the loop, so an error raised while reading off does not make
            // the next close try again.
            fetchState_ = 2;
            for (int code; (code = FetchStmtRow()) != MYSQL_NO_DATA && code != MYSQL_DATA_TRUNCATED;)
                command.CheckStmtStatus(code);
            api.mysql_stmt_free_result(command.Statement());
        }
        // The library writes into these buffers on each fetch, so they are released after the last
        // one.
        DropFetchBuffers();
    } else if (!connection || !connection->API() || !connection->Handle()) {
        openNextState_ = onNoMoreResults;
        SetCommandType(ctUnknown);
        command.SetCursorState(csInactive);
    } else {
        TMySQLAPI& api = *connection->API();
        const PMYSQL_CON handle = connection->Handle();
        bool released = false;
        bool killed = false;
        if (PMYSQL_RES result = command.SQLResult()) {
            // Fast closing needs a fetch session that can be sacrificed; canFastClose_ adds that
            // the text is a single SELECT, so no later result is lost with it.
            if (mainConnection_ && canFastClose_ && !FetchAllOption()) {
                // A short remainder is simply read. With FetchRows() at 25, ten leftover rows end
                // the loop, while the 25th row sends the KILL; reading then goes on until the
                // broken session yields null. The equality makes sure KILL is sent once.
                for (int read = 0; api.FetchRow(result);)
                    if (++read == FetchRows()) {
                        KillFetchConnection();
                        killed = true;
                    }
            } else if (skipRows) {
                // The break is sent before the loop so the server stops early and fewer rows have
                // to be read off.
                if (waitForFetchBreak_) command.BreakRunningStatement();
                // An unbuffered result has to be read to its null row; otherwise the next command
                // would be refused as out of step.
                while (api.FetchRow(result)) {
                }
            }
            // Asked before the result is freed. A killed session is not asked, since it has
            // nothing more to give.
            if (facts_.IsClient41 && !killed && api.mysql_more_results(handle)) {
                openNextState_ = onMoreResults;
            } else {
                openNextState_ = onNoMoreResults;
            }
            api.mysql_free_result(result);
            command.SetSQLResult(nullptr);
            // With nothing to follow, the fetch session has done its work. `released` then keeps
            // the code below from using api and handle, which may belong to the session just given
            // back.
            if (openNextState_ == onNoMoreResults) {
                ReleaseFetchConnection(killed);
                released = true;
            }
        } else if (openNextState_ != onNoMoreResults) {
            // No result is open, but the end has not been seen either: mysql_next_result below
            // finds out.
            openNextState_ = onMoreResults;
        }
        // A pending rowless result blocks the stepping: it has its turn first, and stepping on
        // would lose it.
        if (checkNext && openNextState_ != onNoMoreResults && facts_.IsClient41 && !released &&
            !rowlessResultPending_) {
            nextRowsAffected_ = -2;
            steppedOverAhead_.clear();
            // Stepping on replaces the session's warning count, so the current result's is saved
            // beforehand.
            if (!nextResult_) warningCountBeforeNext_ = static_cast<int32_t>(api.mysql_warning_count(handle));
            bool first = true;
            // Each pass moves one result on. The loop ends at a result with rows, at the end, at
            // an error, or at a last result without rows.
            while (!nextResult_) {
                // The library answers -1 when no result follows.
                const int next = api.mysql_next_result(handle);
                if (next < 0) {
                    openNextState_ = onNoMoreResults;
                    break;
                }
                // With deferNextError_ the close of a good result does not fail for the statement
                // after it: the error is caught and kept, and the state says more follows, so that
                // opening it raises the error.
                if (next > 0 && deferNextError_) {
                    try {
                        CheckStatus(next);
                    } catch (...) {
                        nextError_ = std::current_exception();
                    }
                    openNextState_ = nextError_ ? onMoreResults : onNoMoreResults;
                    break;
                }
                if (next > 0) {
                    // The states are settled first because CheckStatus raises and nothing below
                    // runs.
                    openNextState_ = onError;
                    command.SetCursorState(csInactive);
                    SetCommandType(ctUnknown);
                    CheckStatus(next);
                }
                openNextState_ = onMoreResults;
                // The count one step back is the closed result's on the first pass, and later that
                // of the statement just stepped over.
                command.SetPreviousRowsAffected(first ? command.RowsAffected() : nextRowsAffected_);
                first = false;
                nextRowsAffected_ = command.GetRowsAffected();
                // Null means either a statement without rows or a failure; CheckLastError below
                // tells the two apart.
                nextResult_ = api.mysql_use_result(handle);
                {
                    rtl::UndoGuard release([&] {
                        if (nextResult_) api.mysql_free_result(nextResult_);
                        nextResult_ = nullptr;
                    });
                    CheckLastError();
                    release.Dismiss();
                }
                // A last result without rows (the status of a CALL) is still a result of its own:
                // it stays pending for the next open rather than being taken as the end.
                if (!api.mysql_more_results(handle) && !nextResult_) {
                    rowlessResultPending_ = true;
                    break;
                }
                // Statements passed on the way to rows leave their count and warnings behind here,
                // in the order they ran.
                if (!nextResult_)
                    steppedOverAhead_.push_back({nextRowsAffected_, api.mysql_warning_count(handle)});
            }
            // The fetch session is kept as long as a result follows, since nextResult_ is read
            // from it.
            if (openNextState_ != onMoreResults) ReleaseFetchConnection(false);
        }
    }
    // A fetch in progress ends with its result; states before the first fetch are not touched.
    const TCursorState state = command.GetCursorState();
    if (state == csFetching || state == csFetchingAll) command.SetCursorState(csFetched);
}

void TMySQLRecordset::DrainResults() {
    // Each pass closes the current result and makes the next one current, so that the following
    // pass can read it off. For "SELECT 1; SELECT 2" the first pass drops one and takes two, and
    // the second finds no more. TakeNextResult also clears the rowless mark, which would stop
    // CloseResult from stepping.
    do {
        CloseResult(true, true);
        TakeNextResult();
        // Only a 4.1 client steps to further results.
    } while (openNextState_ == onMoreResults && (MyCommand().SQLResult() || facts_.IsClient41));
}

// Rebinds the command to a second session. From here until ReleaseFetchConnection, mainConnection_
// is set, which is how the other methods know about it.
void TMySQLRecordset::UseFetchConnection() {
    TMySQLCommand& command = MyCommand();
    // An executed cursor has its result on the present session, and an existing fetch session is
    // used on.
    if (command.GetCursorState() == csExecuted || mainConnection_) return;
    TMySQLConnection* main = command.MyConnection();
    RTL_ASSERT(main && main->IsConnected());
    main->SetTimeouts(static_cast<unsigned int>(command.CommandTimeout()));
    // A lost main session shows up here, before a second one is opened for nothing.
    main->CheckStatus(main->API()->mysql_ping(main->Handle()), OwnerComponent());
    TMySQLConnection* fetch;
    // The two events work as a pair: whoever supplies the connection also gets it back. Without
    // them this record set owns one with the main connection's settings.
    if (main->OnGetFetchConnection) {
        RTL_ASSERT(main->OnReleaseFetchConnection);
        fetch = main->OnGetFetchConnection();
    } else {
        RTL_ASSERT(!main->OnReleaseFetchConnection);
        ownFetchConnection_ = std::make_unique<TMySQLConnection>();
        ownFetchConnection_->CopySettings(*main);
        fetch = ownFetchConnection_.get();
    }
    // The fields are set before connecting, because the guard's ReleaseFetchConnection does
    // nothing while mainConnection_ is null.
    mainConnection_ = main;
    fetchConnection_ = fetch;
    command.SetConnection(fetch);
    rtl::UndoGuard release([this] { ReleaseFetchConnection(true); });
    fetch->SetErrorsToHandler(true);
    fetch->Connect("");
    // The second session takes no part in the main one's transaction, so it starts its own;
    // ReleaseFetchConnection commits it.
    if (main->InternalTransaction()->GetInTransaction()) fetch->InternalTransaction()->StartTransaction();
    release.Dismiss();
}

// Binds the command to the main connection again and gives the second one back. `killed` says that
// the session is no longer usable: nothing is committed, and a pool is told through SetIsValid.
void TMySQLRecordset::ReleaseFetchConnection(bool killed) {
    if (!mainConnection_) return;
    TMySQLConnection* fetch = fetchConnection_;
    TMySQLConnection* main = mainConnection_;
    // Rebinding and clearing come first, so a call that gets back here during the commit or the
    // disconnect returns at once.
    MyCommand().SetConnection(main);
    mainConnection_ = nullptr;
    fetchConnection_ = nullptr;
    canFastClose_ = false;
    // The transaction is looked at only when connected; on a session that never opened, as after a
    // failed Connect, there is none to end.
    TCRTransaction* transaction = fetch->IsConnected() ? fetch->InternalTransaction() : nullptr;
    if (!killed && transaction && transaction->GetInTransaction()) transaction->Commit();
    if (main->OnReleaseFetchConnection) {
        fetch->SetIsValid(!killed);
        main->OnReleaseFetchConnection(fetch);
    } else {
        fetch->Disconnect();
        ownFetchConnection_.reset();
    }
}

// With the handler option and a client or server below 4.1 the answer is false even at the end of
// the rows: 4.0 takes this path, 4.1 does not.
bool TMySQLRecordset::IsFetchComplete() const {
    if (useHandler_ &&
        (!facts_.IsClient41 || facts_.ServerMajor < 4 || (facts_.ServerMajor == 4 && facts_.ServerMinor < 1)))
        return false;
    return TCRRecordSet::IsFetchComplete();
}

// Once the type is known it decides. Before that, an open result or one waiting for OpenNext shows
// that rows will come.
bool TMySQLRecordset::ReturnsRows() const {
    if (CommandType() != ctUnknown) return CommandType() == ctCursor;
    return MyCommand().SQLResult() || (MyCommand().OpenNext() && nextResult_);
}

void TMySQLRecordset::BreakFetch() {
    TCRRecordSet::BreakFetch();
    // Fetch returns false in the fetched state, so no further block is read after a break.
    const TCursorState state = MyCommand().GetCursorState();
    if (state == csFetching || state == csFetchingAll) MyCommand().SetCursorState(csFetched);
}

void TMySQLRecordset::SetToEnd() {
    // The last record is not known until the rows are in memory.
    FetchAll();
    TCRRecordSet::SetToEnd();
}

// ---- Prepare, open, close

void TMySQLRecordset::InternalPrepare() {
    TMySQLCommand& command = MyCommand();
    RefreshConnectionFacts();
    // If a step fails, the statement and the fetch session taken for it are given up together.
    rtl::UndoGuard unprepare([this] { InternalUnprepare(); });
    if (!FetchAllOption() && createConnection_) UseFetchConnection();
    TCRRecordSet::InternalPrepare();
    RTL_ASSERT(command.Statement());
    TMySQLAPI& api = API();
    // A prepared statement tells its number of columns before it runs; more than zero makes it a
    // cursor.
    SetCommandType(api.mysql_stmt_field_count(command.Statement()) > 0 ? ctCursor : ctStatement);
    // This result holds column descriptions and no rows. It lets the fields be described before
    // execution, and InternalUnprepare frees it.
    command.SetSQLResult(api.mysql_stmt_result_metadata(command.Statement()));
    unprepare.Dismiss();
}

void TMySQLRecordset::InternalUnprepare() {
    TMySQLCommand& command = MyCommand();
    // Done before the base class unprepares, because afterwards GetPrepared would no longer tell
    // this handle from an ordinary result.
    if (command.GetPrepared() && command.SQLResult()) {
        API().mysql_free_result(command.SQLResult());
        command.SetSQLResult(nullptr);
    }
    // The second function runs even when unpreparing fails, so the fetch session is not kept by a
    // statement that is gone.
    rtl::Finally([&] { TCRRecordSet::InternalUnprepare(); },
                 [&] {
                     command.SetCursorState(csInactive);
                     SetCommandType(ctUnknown);
                     ReleaseFetchConnection(false);
                 });
}

void TMySQLRecordset::InternalClose() {
    TMySQLCommand& command = MyCommand();
    // Rows copied out and not read yet go with the rest.
    firstRows_.reset();
    // Fetching everything leaves no result for later, so the rest is drained. Otherwise the next
    // result is looked up and waits in nextResult_ for a following open.
    if (FetchAllOption())
        DrainResults();
    else
        CloseResult(true, true);
    command.SetCursorState(csInactive);
    if (!command.GetPrepared()) SetCommandType(ctUnknown);
    // DecodeRow collects the highest TIMESTAMP per table; it starts from zero for the next open.
    for (const auto& field : Fields()) {
        const auto* my = dynamic_cast<const TMySQLFieldDesc*>(field.get());
        if (my && my->MySQLType == MYSQL_TYPE_TIMESTAMP && my->TableInfo())
            static_cast<TMyTableInfo*>(my->TableInfo())->SetMaxTimestamp(0);
    }
    TCRRecordSet::InternalClose();
}

void TMySQLRecordset::InitFields() {
    TMySQLCommand& command = MyCommand();
    // The state is noted first, since a probe changes it. An idle record set goes back to inactive
    // even when the description fails; one already executed keeps its cursor.
    const bool idleBefore = command.GetCursorState() <= csPrepared;
    const auto settle = [&]() {
        if (!idleBefore) return;
        command.SetCursorState(csInactive);
        SetCommandType(ctUnknown);
    };
    rtl::Finally([&] { TCRRecordSet::InitFields(); }, settle);
}

// The split text is kept together with the SQL it came from, so repeated calls compare strings
// instead of parsing again.
const TMyLexemes& TMySQLRecordset::Lexemes() const {
    const std::string& sql = MyCommand().SQL();
    if (!lexemes_ || lexemesOf_ != sql) {
        lexemes_ = TMyLexemes::Shared(sql);
        lexemesOf_ = sql;
    }
    return *lexemes_;
}

TMySQLRecordset::TStatementKind TMySQLRecordset::ClassifySQL() const {
    const TMyLexemes& lexemes = Lexemes();
    TStatementKind kind;
    // SHOW, EXPLAIN and SELECT count wherever they stand, so several flags can be set for one
    // text; HANDLER and DESC count as the first word only.
    kind.Show = lexemes.Find(kwShow) >= 0;
    kind.Explain = lexemes.Find(kwExplain) >= 0 || lexemes.Find(kwDescribe) >= 0;
    kind.Select = lexemes.Find(kwSelect) >= 0;
    // An empty text has no first lexeme; the end code stands in and matches none of the tests.
    const int first = lexemes.Codes.empty() ? lxEnd : lexemes.Codes[0];
    kind.Handler = first == kwHandler;
    kind.Describe = first == kwDesc || first == kwDescribe;
    kind.ShowPrivileges = lexemes.Follows(kwShow, kwPrivileges);
    kind.ShowProcesslist = lexemes.Follows(kwShow, kwProcesslist);
    kind.ShowSlaveStatus = lexemes.Follows(kwShow, kwSlave) && lexemes.Follows(kwSlave, kwStatus);
    kind.ShowCreate = lexemes.Follows(kwShow, kwCreate);
    kind.ShowEngines = lexemes.Follows(kwShow, kwEngines);
    kind.ShowColumns = lexemes.Follows(kwShow, kwColumns);
    return kind;
}

void TMySQLRecordset::InternalInitFields() {
    RefreshConnectionFacts();
    kind_ = ClassifySQL();
    canFastClose_ = false;
    if (CommandType() == ctUnknown) {
        DescribeByProbe();
    } else if (CommandType() == ctCursor) {
        CreateFieldDescs();
        // A semicolon anywhere, even in a string, rules fast closing out: killing the session
        // would also lose the results of later statements.
        if (mainConnection_ && kind_.Select) canFastClose_ = MyCommand().SQL().find(';') == std::string::npos;
    }
}

// Learns the columns of a statement that has not run, by executing a version limited to no rows
// where ProbeSQL can make one. Then the command's own text and state are put back.
void TMySQLRecordset::DescribeByProbe() {
    TMySQLCommand& command = MyCommand();
    // Only statements that read are run to learn their columns: anything else would change data
    // (a CALL, an UPDATE with a subquery) just to be described.
    const TMyLexemes& lexemes = Lexemes();
    if (command.StoredProc() || lexemes.Codes.empty()) return;
    const int first = lexemes.Codes[0];
    const bool reads = first == kwSelect || first == kwShow || first == kwDesc || first == kwDescribe ||
                       first == kwExplain || SameText(lexemes.Texts[0], "WITH");
    if (!reads) return;
    // Saved outside the guarded part, so the command gets its text back also when the probe fails.
    TMySQLCommand::TSQLState saved = command.SaveSQLState();
    rtl::Finally(
        [&] {
            command.SetProbeSQL(ProbeSQL(command.SQL()));
            RTL_ASSERT_MSG(!command.SQLResult(), "FCommand.FSQLResult must be nil");
            RTL_ASSERT_MSG(!nextResult_, "FSQLResultNext must be nil");
            openNextState_ = onNotChecked;
            command.Execute();
            // A first statement without rows is stepped over until one describes columns.
            if (!command.SQLResult()) {
                CloseResult(true, true);
                TakeNextResult();
            }
            if (command.SQLResult()) CreateFieldDescs();
            // Nothing of the probe may stay on the session, as the real execution comes next.
            DrainResults();
        },
        [&] { command.RestoreSQLState(std::move(saved)); });
}

// ---- Field descriptors

void TMySQLRecordset::CreateFieldDescs() {
    TMySQLCommand& command = MyCommand();
    // A prepared statement's fields were made from its metadata, and its executions must not add
    // them twice.
    if (command.GetPrepared() && FieldCount() > 0) return;
    // With copied rows the session's result may be gone, or may never have existed here, so the
    // columns come from the copy.
    if (firstRows_) {
        AddFieldDescs(firstRows_->Columns());
        return;
    }
    PMYSQL_RES result = command.SQLResult();
    RTL_ASSERT(result);
    AddFieldDescs(ReadColumns(API(), result, facts_.UseUnicode));
}

void TMySQLRecordset::AddFieldDescs(const std::vector<TMYSQL_FIELD>& columns) {
    TCRTablesInfo& tables = TablesInfo();
    // Table entries are added column by column below; the update bracket lets them be announced
    // once, and it is closed even after an error.
    tables.BeginUpdate();
    rtl::Finally(
        [&] {
            for (size_t i = 0; i < columns.size(); ++i) {
                const TMYSQL_FIELD& column = columns[i];
                int dataType;
                bool fixed;
                uint32_t length;
                DetermineFieldType(column, dataType, fixed, length);
                if (dataType == dtUnknown) continue; // a type this layer cannot read
                auto field = std::make_unique<TMySQLFieldDesc>();
                // Both numbers count the server's columns, skipped ones included: the third column
                // gets 3 and 2. ServerNumber later picks the value out of a row, so it must not
                // close up over a gap.
                field->FieldNumber = static_cast<uint16_t>(i + 1);
                field->ServerNumber = static_cast<int16_t>(i);
                field->FixedChar = fixed;
                FillFieldDesc(column, dataType, length, *field);
                Fields().Add(std::move(field));
            }
        },
        [&] {
            tables.NormalizeNames();
            tables.EndUpdate();
        });
    // Runs after the columns, because it looks up the tables they named and adds only what is
    // missing.
    ParseTableNames();
    nulls_.clear();
}

// Works in stages, each building on the last: the storage type, the length, corrections for SHOW
// and EXPLAIN, and at last the change to memo or heap storage, which depends on the final length.
void TMySQLRecordset::DetermineFieldType(const TMYSQL_FIELD& column, int& dataType, bool& fixed,
                                         uint32_t& length) const {
    const TMySQLCommand& command = MyCommand();
    const int type = column.FieldType;
    // The blob codes are consecutive in the client library, so a range test covers the four of
    // them.
    const bool blob = type >= MYSQL_TYPE_TINY_BLOB && type <= MYSQL_TYPE_BLOB;
    dataType = dtUnknown;
    fixed = false;
    const bool fractionalDateTime = (type == MYSQL_TYPE_DATETIME || type == MYSQL_TYPE_TIMESTAMP) &&
                                    column.Decimals > 0 && column.Decimals <= 6;
    const bool stringColumn =
        type == MYSQL_TYPE_VARCHAR || type == MYSQL_TYPE_VAR_STRING || type == MYSQL_TYPE_STRING;
    // A SHOW's texts stay on the heap below, whatever their length; binary strings are no SHOW's
    // texts, though the text may hold a SHOW beside the statement that gave them.
    if (fieldsAsString_ && stringColumn && (!kind_.Show || IsBinaryColumn(column.Flags, column.CharsetNr))) {
        // Bytes with their length: a string may hold zero bytes, which a zero-terminated text cuts.
        dataType = column.Length > std::numeric_limits<uint16_t>::max() ? dtMemo : dtVarBytes;
    } else if ((fieldsAsString_ && !blob && type != MYSQL_TYPE_GEOMETRY) ||
               (fractionalDateTimesAsText_ && fractionalDateTime)) {
        // Such values keep the server's own text. For fractional times this saves digits:
        // ".123456" would be cut to 123 milliseconds as a date-time.
        dataType = dtString;
    } else {
        // BCD handling is on when either the command or the connection asks for it.
        TMyTypeOptions options;
        options.EnableBCD = command.EnableBCD() || facts_.EnableBCD;
        options.EnableFMTBCD = command.EnableFMTBCD() || facts_.EnableFMTBCD;
        options.UseUnicode = facts_.UseUnicode;
        options.BinaryAsString = binaryAsString_;
        options.OptimizedBigInt = facts_.OptimizedBigInt;
        options.DecimalPrecision = facts_.DecimalPrecision;
        options.EnableBoolean = enableBoolean_;
        if (!MySqlTypeToInternalType(type, column.Length, column.Decimals, column.CharsetNr,
                                     (column.Flags & kMyUnsignedFlag) != 0,
                                     (column.Flags & kMyBinaryFlag) != 0, options, dataType, fixed)) {
            // An unknown type leaves the length unset; AddFieldDescs skips the column before using
            // it.
            dataType = dtUnknown;
            return;
        }
    }

    // The codes up to DOUBLE are numbers without exception; the numeric types added later have
    // codes of their own.
    const bool numeric = type <= MYSQL_TYPE_DOUBLE || type == MYSQL_TYPE_LONGLONG ||
                         type == MYSQL_TYPE_INT24 || type == MYSQL_TYPE_NEWDECIMAL;
    length = column.Length;
    // A VARCHAR(20) is declared as 80 bytes in a utf8mb4 session, and 80 / 4 gives back 20
    // characters. SHOW columns and binary ones keep the byte count.
    if (fieldsAsString_ && numeric) {
        length = 100;
    } else if (facts_.UseUnicode && column.CharsetNr != kBinaryCharsetNr && !kind_.Show &&
               (dataType == dtMemo || dataType == dtWideString || dataType == dtExtWideString ||
                dataType == dtWideMemo)) {
        // The server counts bytes: up to four per character in a utf8mb4 session, three in utf8.
        length /= facts_.CharsetMaxBytes;
    }

    // A column of this full length without a table comes from an expression whose real length is
    // unknown, so it gets a type without a limit: blob for bytes, memo for text.
    if (kMyLongVarStringAsText && type == MYSQL_TYPE_VAR_STRING && column.Length == 65535 &&
        column.Table.empty())
        dataType = dataType == dtVarBytes || dataType == dtBytes ? dtBlob
                   : facts_.UseUnicode                           ? dtWideMemo
                                                                 : dtMemo;

    // Some SHOW columns get a length other than the declared one. The first matching branch wins,
    // and a SHOW SLAVE STATUS column does not reach the tests after its own, whatever its name.
    if (kind_.Show) {
        const std::string name = Lower(column.Name);
        const bool server5 = facts_.ServerMajor >= 5;
        if ((name == "privilege" || name == "context") && length < 30 && kind_.ShowPrivileges)
            length = 40;
        else if ((name == "state" || name == "command") && kind_.ShowProcesslist)
            length *= 3;
        else if (kind_.ShowSlaveStatus) {
            if (name == "slave_io_state" && length < 80)
                length = 80;
            else if ((name == "slave_io_running" || name == "slave_sql_running") && length < 3)
                length *= 3;
            else if (name == "last_error" && length < 80)
                length = 2048;
        } else if (name == "create table" && facts_.ServerMajor >= 4 && kind_.ShowCreate)
            length = 65535;
        else if ((name == "create procedure" || name == "create function") && server5 && kind_.ShowCreate)
            length = 65535;
        else if (server5 && kind_.ShowEngines)
            length = length * 3 + 1;
        else if ((facts_.ServerMajor > 5 || (facts_.ServerMajor == 5 && facts_.ServerRelease > 51)) &&
                 name == "user")
            length = 16;
        else if ((facts_.ServerMajor > 5 || (facts_.ServerMajor == 5 && facts_.ServerRelease > 51)) &&
                 name == "host")
            length = 60;
        // A SHOW text is never cut to a declared length: it lives on the string heap.
        if (dataType == dtString) dataType = dtExtString;
        if (dataType == dtWideString) dataType = dtExtWideString;
    }
    // This exceeds the 256 tested next, so the column becomes a memo unless long strings are on.
    if (facts_.ServerMajor < 5 && kind_.Explain && Lower(column.Name) == "type") length = 65534;

    // A string in the record takes its full length in each row; beyond 256 it is moved out to a
    // memo. Exactly 256 still stays.
    if (!LongStrings() && length > 256) {
        if (dataType == dtString) dataType = dtMemo;
        if (dataType == dtWideString) dataType = dtWideMemo;
    }
    // Texts and bytes live on the heap whatever their declared length: a server may send a value
    // longer than its column says (EXPLAIN's "index_merge" in a ten-character column).
    if (!FlatBuffers()) {
        if (dataType == dtString) dataType = dtExtString;
        if (dataType == dtBytes || dataType == dtVarBytes) dataType = dtExtVarBytes;
        if (dataType == dtWideString) dataType = dtExtWideString;
    }
}

void TMySQLRecordset::FillFieldDesc(const TMYSQL_FIELD& column, int dataType, uint32_t length,
                                    TMySQLFieldDesc& field) {
    field.FieldName = column.Name;
    // A column alias is no column of the table: edits write the underlying one.
    field.ServerName = column.OrgName;
    // Computed columns name no table and so have no table entry.
    if (!column.Table.empty()) field.SetTableInfo(ColumnTableInfo(column));
    // Blobs have no declared length here, and the field keeps its initial one.
    if (!IsBlobType(dataType)) field.ValueLength = length;
    field.MySQLType = column.FieldType;
    field.IsUnsigned = (column.Flags & kMyUnsignedFlag) != 0;
    field.SubTypeCode = 0;
    field.TypeCode = static_cast<uint16_t>(dataType);
    field.ReadOnly = column.FieldType == MYSQL_TYPE_NULL;
    field.IsAutoIncrement = (column.Flags & kMyAutoIncrementFlag) != 0;
    // The server fills in auto-increment values and TIMESTAMP columns itself.
    field.Required = (column.Flags & kMyNotNullFlag) != 0 && (column.Flags & kMyNoDefaultValueFlag) != 0 &&
                     !field.IsAutoIncrement && column.FieldType != MYSQL_TYPE_TIMESTAMP;
    field.IsBinary = IsBinaryColumn(column.Flags, column.CharsetNr);
    field.KeyColumn =
        (column.Flags & (kMyPriKeyFlag | kMyUniqueKeyFlag | kMyMultipleKeyFlag | kMyPartKeyFlag)) != 0;
    field.IsPrimaryKey = (column.Flags & kMyPriKeyFlag) != 0;
    // Comes last because it chooses the slot by TypeCode, which must be set by then.
    SetFieldSize(field, length, column.Decimals);
}

// Sets how many bytes the value takes in the record. DecodeRow writes by the same type codes, so
// the two switches must agree: a slot smaller than what is written there would damage the next
// field.
void TMySQLRecordset::SetFieldSize(TFieldDesc& field, uint32_t length, uint32_t decimals) {
    switch (field.TypeCode) {
    case dtString:
    case dtBytes:
        field.ValueLength = length;
        field.ByteSize = length + 1;
        break;
    case dtInt8:
    case dtInt16:
    case dtUInt16:
    case dtBoolean:
        // Eight-bit numbers and booleans take two bytes as well, which is why StoreInteger is
        // steered by the slot's size and not by the type.
        field.ByteSize = 2;
        break;
    case dtInt32:
    case dtUInt32:
        field.ByteSize = 4;
        break;
    case dtBlob:
    case dtMemo:
    case dtWideMemo:
        // The record holds a pointer to the blob; the bytes live elsewhere.
        field.ByteSize = kReferenceSize;
        break;
    case dtFloat:
    case dtBCD:
        field.ValueLength = length;
        field.ByteSize = 8;
        field.DecimalPlaces = static_cast<uint16_t>(decimals);
        break;
    case dtDate:
    case dtTime:
    case dtDateTime:
        field.ValueLength = length;
        field.ByteSize = 8;
        // The digits of the seconds' fraction; more than six is the server's "not fixed".
        field.DecimalPlaces = static_cast<uint16_t>(decimals <= 6 ? decimals : 0);
        break;
    case dtInt64:
        field.ByteSize = 8;
        break;
    case dtExtString:
    case dtExtWideString:
        // A declared length of zero says nothing about the text, so the largest is assumed. Just
        // the pointer is in the record.
        field.ValueLength = length == 0 ? 65535 : length;
        field.ByteSize = kReferenceSize;
        break;
    case dtVarBytes:
        field.ValueLength = length;
        // The length prefix comes on top of the bytes themselves.
        field.ByteSize = length + kVarBytesLengthSize;
        break;
    case dtExtVarBytes:
        field.ValueLength = length;
        field.ByteSize = kReferenceSize;
        break;
    case dtWideString:
        field.ValueLength = length;
        // Two bytes per unit and two for the closing zero: 20 characters take 42 bytes.
        field.ByteSize = 2 * length + 2;
        break;
    case dtFMTBCD:
        field.ValueLength = length;
        // DecodeRow stores a whole BCD structure, so even a short number needs its full size.
        field.ByteSize = std::max<uint32_t>(length + 1, rtl::kBcdSize);
        field.DecimalPlaces = static_cast<uint16_t>(decimals);
        break;
    default:
        InvalidInternalFieldType(field.TypeCode);
    }
}

// ---- Tables

int TMySQLRecordset::FindTableInfoEx(const std::string& name, bool& isAlias) {
    isAlias = false;
    if (!facts_.API) return -1;
    std::string schema, object;
    SplitObjectName(name, schema, object);
    // A name without a database is completed with the current one, so "t" and "db.t" find the same
    // entry when db is current.
    const std::string key = ComposeObjectName(schema, object, facts_.Database);
    const int byName = TablesInfo().IndexByName(key);
    if (byName >= 0) return byName;
    // Set before the alias is looked up, so isAlias is also true when nothing is found and -1 is
    // returned.
    isAlias = true;
    return TablesInfo().IndexByAlias(key);
}

int TMySQLRecordset::FindTableInfo(const std::string& name) {
    bool isAlias;
    return FindTableInfoEx(name, isAlias);
}

// An entry that exists is returned as it is, its flag unchanged. The table list owns the entries;
// callers just point to them.
TMyTableInfo* TMySQLRecordset::AddTableInfo(const std::string& name, bool aliased) {
    const std::string escaped = MyEscapeBackquotes(name);
    TCRTablesInfo& tables = TablesInfo();
    const int index = tables.IndexByName(escaped);
    if (index >= 0) return static_cast<TMyTableInfo*>(tables.Items(index));
    auto* table = static_cast<TMyTableInfo*>(tables.NewItem());
    table->SetTableName(escaped);
    table->SetFlag(aliased ? 1 : 0);
    return table;
}

TMyTableInfo* TMySQLRecordset::ColumnTableInfo(const TMYSQL_FIELD& column) {
    // For "FROM orders o" the server reports orders as the original table and o as the table: name
    // orders, alias o. Equal names, apart from case, mean no alias.
    const bool aliased = !column.OrgTable.empty() && !SameText(column.OrgTable, column.Table);
    const std::string name = MyEscapeBackquotes(aliased ? column.OrgTable : column.Table);
    const std::string alias = aliased ? MyEscapeBackquotes(column.Table) : std::string();
    TCRTablesInfo& tables = TablesInfo();
    // Name and alias must both match, so a table joined to itself gets one entry per alias, while
    // further columns of the same alias share it.
    for (int i = 0; i < tables.Count(); ++i) {
        TCRTableInfo* table = tables.Items(i);
        if (SameText(table->TableAlias(), alias) && SameText(table->TableName(), name))
            return static_cast<TMyTableInfo*>(table);
    }
    auto* table = static_cast<TMyTableInfo*>(tables.NewItem());
    table->SetTableName(name);
    table->SetTableAlias(alias);
    table->SetFlag(aliased ? 1 : 0);
    // A table of another database is reached through its database.
    if (!column.Database.empty() && facts_.API && !SameText(column.Database, facts_.Database))
        table->SetTableNameFull(MyEscapeBackquotes(column.Database) + "." + name);
    return table;
}

// Reads the table list out of the text to add what the columns cannot tell: aliases, full names,
// and tables none of whose columns were selected.
void TMySQLRecordset::ParseTableNames() {
    const bool handler = useHandler_ && kind_.Handler;
    if (!handler && !kind_.Select) {
        // A column type text can be longer than the server declares.
        if (!kind_.ShowColumns && !kind_.Describe) return;
        for (const auto& field : Fields()) {
            if (!SameText(field->FieldName, "Type")) continue;
            if (!LongStrings()) field->TypeCode = facts_.UseUnicode ? dtWideMemo : dtMemo;
            // The type changed after the slot was sized, so the size is set again.
            SetFieldSize(*field, 256, 0);
        }
        return;
    }
    const TMyLexemes& lexemes = Lexemes();
    // In HANDLER the table follows the first word; in a SELECT it follows FROM. Without FROM there
    // is no table to find.
    int at = handler ? 0 : lexemes.Find(kwFrom);
    if (at < 0) return;
    size_t i = static_cast<size_t>(at) + 1;
    const size_t n = lexemes.Codes.size();
    const std::string& sql = MyCommand().SQL();
    while (i < n) {
        // The table runs up to a blank, "," or ";".
        const int64_t start = lexemes.Spans[i].first;
        int64_t end = lexemes.Spans[i].second;
        ++i;
        // Lexemes that touch form one name: in "db.t" each starts where the one before ends. A
        // blank leaves a gap and ends the name.
        while (i < n && lexemes.Spans[i].first == end && lexemes.Codes[i] != 4 &&
               lexemes.Codes[i] != kwSemicolon) {
            end = lexemes.Spans[i].second;
            ++i;
        }
        const std::string text = sql.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
        std::string alias;
        // AS is optional, so "t AS a" and "t a" are read alike; a keyword such as WHERE is no
        // identifier and is not taken as an alias.
        if (i < n && lexemes.Codes[i] == kwAs) ++i;
        if (i < n && lexemes.Codes[i] == lxIdent) alias = MyUnquoteName(lexemes.Texts[i++]);
        std::string schema, tableName;
        SplitObjectName(text, schema, tableName);
        tableName = MyUnquoteName(tableName);
        RTL_ASSERT_MSG(!tableName.empty(), "TableName cannot be empty");
        // The columns named their tables already; a table none of them comes from is added.
        TCRTableInfo* table = nullptr;
        // An alias identifies the entry better than the name, which may occur several times. The
        // name set in AddTableInfo was the alias, so the real one is filled in after it.
        if (!alias.empty()) {
            const int index = TablesInfo().IndexByAlias(alias);
            table = index >= 0 ? TablesInfo().Items(index) : AddTableInfo(alias, true);
            table->SetTableName(tableName);
            table->SetTableAlias(alias);
        } else if (const int index = FindTableInfo(text); index >= 0) {
            table = TablesInfo().Items(index);
        } else if (facts_.ServerMajor >= 5) {
            table = AddTableInfo(tableName, true);
        }
        if (table) table->SetTableNameFull(MyUnquoteName(text));
        // Only a list goes on. JOIN, WHERE or another word ends the reading; joined tables are
        // then known through their columns.
        if (i < n && lexemes.Codes[i] == 4) {
            ++i;
            continue;
        }
        break;
    }
}

// ---- Rows

std::vector<PItemHeader> TMySQLRecordset::RecycleBlock() {
    std::vector<PItemHeader> items;
    while (PItemHeader item = FirstItem()) {
        // Blobs and heap texts must go before the item is used again, since decoding overwrites
        // the pointers to them.
        FreeComplexFields(BlockManager().ItemRecord(item), true);
        UnlinkItem(item);
        // The header is put back to a fresh record's state, or the old row's changes and filter
        // result would cling to the new one.
        item->Rollback = nullptr;
        item->Status = isUnmodified;
        item->UpdateResult = urNone;
        item->Order = 0;
        item->FilterState = fsNotChecked;
        items.push_back(item);
    }
    // Record numbers go on across blocks: after two full blocks of 25 the offset is 50 and the
    // next row is number 51.
    recordNoOffset_ += recordCount_;
    recordCount_ = 0;
    SetToBegin();
    // Taken from the back: the first row goes into the block's first item again.
    std::reverse(items.begin(), items.end());
    return items;
}

void TMySQLRecordset::FreeItems(std::vector<PItemHeader>& items) {
    for (PItemHeader item : items) {
        FreeComplexFields(BlockManager().ItemRecord(item), true);
        BlockManager().ReturnItem(item);
    }
    // Clearing makes a second call harmless, which Fetch needs when an error is raised after it
    // has freed its items itself.
    items.clear();
}

void TMySQLRecordset::ReadRowValues(void* record, PMYSQL_ROW row, const TLenArr& lengths) {
    TMySQLAPI& api = API();
    PMYSQL_RES result = MyCommand().SQLResult();
    // The values point into the library's row and are good until the next fetch; DecodeRow copies
    // what it keeps.
    DecodeRow(record, [&](const TMySQLFieldDesc& field) {
        const int column = field.ServerNumber;
        TMyRowValue value;
        value.IsNull = api.FieldIsNull(row, column);
        if (!value.IsNull) {
            value.Data = static_cast<const char*>(api.GetFieldBuf(result, row, column));
            value.Length = lengths[static_cast<size_t>(column)];
        }
        return value;
    });
}

// Writes one row into a record, whatever its source: the caller supplies the values as text or raw
// bytes through valueOf. Null flags are gathered in nulls_ and written at the end, so fields that
// are passed over stay null.
void TMySQLRecordset::DecodeRow(void* record,
                                const std::function<TMyRowValue(const TMySQLFieldDesc& field)>& valueOf) {
    const TCompressBlobMode compressMode = MyCommand().CompressBlobMode();
    nulls_.assign(static_cast<size_t>(FieldCount()), 1);
    for (int i = 0; i < FieldCount(); ++i) {
        auto& field = static_cast<TMySQLFieldDesc&>(Fields().Items(i));
        if (field.OwnerField || field.IsCalculated() || field.FieldRole != frData) continue;
        const TMyRowValue value = valueOf(field);
        uint8_t* slot = FieldData(record, field);
        const uint16_t type = field.TypeCode;
        if (value.IsNull) {
            // A NULL blob still gets an empty object, and a heap type a null pointer, so that code
            // freeing or editing the record finds something defined in the slot.
            if (IsBlobType(type)) {
                auto* blob = new TCompressedBlob(type == dtWideMemo);
                blob->EnableRollback();
                Marshal::StorePointer(slot, blob);
            } else if (IsHeapType(type)) {
                Marshal::StorePointer(slot, nullptr);
            }
            continue;
        }
        bool isNull = false;
        // Bits arrive as raw bytes and not as digits. For a text type 02 01 is first written out
        // as "513"; integers and booleans take the bytes directly.
        const bool bit = field.MySQLType == MYSQL_TYPE_BIT;
        // A bit value kept as text is its unsigned number's.
        const std::string bitText = bit && type != dtInt32 && type != dtInt64 && type != dtBoolean
                                        ? std::to_string(static_cast<uint64_t>(
                                              BitsToInt64(std::string_view(value.Data, value.Length))))
                                        : std::string();
        // A converted number has at least one digit, so an empty bitText means that there was no
        // conversion.
        const std::string_view text = bitText.empty() ? std::string_view(value.Data, value.Length) : bitText;
        switch (type) {
        case dtString:
        case dtBytes: {
            const size_t n = std::min<size_t>(text.size(), field.ValueLength);
            // Binary values fill the slot up with zeros, so no bytes of an earlier row remain.
            // Texts end at their first zero byte, or at the cut length if there is none.
            if (type == dtBytes && field.IsBinary) {
                std::memcpy(slot, text.data(), n);
                std::memset(slot + n, 0, field.ByteSize - n);
            } else {
                const size_t upToZero = std::min(n, text.find('\0'));
                std::memcpy(slot, text.data(), upToZero);
                slot[upToZero] = 0;
            }
            break;
        }
        case dtInt8:
        case dtInt16:
        case dtInt32:
        case dtInt64:
        case dtUInt16:
        case dtUInt32:
            StoreInteger(slot, field.ByteSize, bit ? BitsToInt64(text) : TextToInt64(text));
            break;
        case dtBoolean: {
            // The last byte is the low-order one. True is stored as -1, with all bits set.
            const bool on = bit ? text.back() != 0 : TextToInt64(text) != 0;
            StoreAs<int16_t>(slot, on ? -1 : 0);
            break;
        }
        case dtFloat:
            StoreAs(slot, ParseTextFloat(text));
            break;
        case dtDate:
        case dtTime:
        case dtDateTime: {
            rtl::TDateTime date;
            // The field length is passed on because it selects the layout of old TIMESTAMP
            // columns.
            if (ParseTextDateTime(field.MySQLType, text, field.ValueLength, field.FieldName, date)) {
                StoreAs(slot, date);
                if (field.MySQLType == MYSQL_TYPE_TIMESTAMP && field.TableInfo()) {
                    auto* table = static_cast<TMyTableInfo*>(field.TableInfo());
                    // Keeps the latest TIMESTAMP of the table over the rows read so far.
                    if (date > table->MaxTimestamp()) table->SetMaxTimestamp(date);
                }
            } else if (nullForZeroDate_) {
                // A zero date is no valid date-time; the option decides between NULL and a
                // recognisable marker value.
                isNull = true;
            } else {
                StoreAs(slot, kMyZeroDate);
            }
            break;
        }
        case dtBlob:
        case dtMemo:
        case dtWideMemo: {
            auto* blob = new TCompressedBlob(type == dtWideMemo);
            // The slot takes the blob before it is filled: if decoding raises, the item's cleanup
            // finds it there and frees it.
            Marshal::StorePointer(slot, blob);
            if (type == dtWideMemo) {
                // UTF-8 never needs more UTF-16 units than it has bytes (four bytes make two
                // units), so this room is enough whatever the text.
                std::u16string wide(text.size() + 1, u'\0');
                const int bytes = DecodeUtf8(text, wide.data(), static_cast<int>(wide.size() * 2), false);
                // DecodeUtf8 returns bytes, two per unit.
                wide.resize(static_cast<size_t>(bytes) / 2);
                blob->WriteAsWide(wide);
            } else {
                blob->Write(0, static_cast<uint32_t>(text.size()), text.data());
            }
            if (compressMode != cbNone) {
                try {
                    // The client modes ask for the compressed form in memory, the remaining one
                    // for the plain form.
                    blob->SetCompressed(compressMode == cbClient || compressMode == cbClientServer);
                } catch (const rtl::Exception&) {
                    // A value that is not valid compressed data reads as NULL, not as a failed fetch.
                    blob->Clear();
                    isNull = true;
                }
            }
            blob->EnableRollback();
            break;
        }
        case dtExtString: {
            char* buffer = StringHeap().AllocAnsi(text.data(), static_cast<int>(text.size()));
            Marshal::StorePointer(slot, buffer);
            break;
        }
        case dtVarBytes: {
            const size_t n = std::min<size_t>(text.size(), field.ValueLength);
            // The stored length is the cut one, so readers never go past the bytes copied.
            StoreAs(slot, static_cast<uint16_t>(n));
            std::memcpy(slot + kVarBytesLengthSize, text.data(), n);
            break;
        }
        case dtExtVarBytes: {
            // The length prefix has 16 bits, which limits the value to 65535 bytes; the rest is
            // cut.
            const size_t n = std::min<size_t>(text.size(), 0xFFFF);
            auto* buffer =
                static_cast<uint8_t*>(StringHeap().NewBuf(static_cast<int>(n + kVarBytesLengthSize)));
            StoreAs(buffer, static_cast<uint16_t>(n));
            std::memcpy(buffer + kVarBytesLengthSize, text.data(), n);
            Marshal::StorePointer(slot, buffer);
            break;
        }
        case dtWideString:
            // The text goes straight into the record. The slot's size includes the closing zero,
            // so a longer value is cut to the field's length.
            DecodeUtf8(text, reinterpret_cast<char16_t*>(slot), static_cast<int>(field.ByteSize), true);
            break;
        case dtExtWideString: {
            std::u16string wide(text.size() + 1, u'\0');
            const int bytes = DecodeUtf8(text, wide.data(), static_cast<int>(wide.size() * 2), false);
            Marshal::StorePointer(slot, StringHeap().AllocWide(wide.data(), bytes / 2));
            break;
        }
        case dtBCD:
            // Kept as an integer with four decimals: "12.5" becomes 125000.
            StoreAs(slot, rtl::ScaledInteger(text, 4));
            break;
        case dtFMTBCD:
            // Rounded to the column's scale first, so the stored number has no more decimals than
            // the field declares.
            StoreAs(slot, rtl::BcdFromText(rtl::RoundDecimalText(text, field.DecimalPlaces)));
            break;
        default:
            InvalidInternalFieldType(type);
        }
        nulls_[static_cast<size_t>(i)] = isNull ? 1 : 0;
    }
    for (int i = 0; i < FieldCount(); ++i)
        *NullByte(record, i + 1) = nulls_[static_cast<size_t>(i)];
}

// Reads one block of up to FetchRows() rows and links it to the record set. Items stay private to
// this call until the block is complete, so a failure half way leaves no partly read block behind.
bool TMySQLRecordset::Fetch() {
    TMySQLCommand& command = MyCommand();
    // Without columns the statement was no query; its reply is finished before the error so the
    // session stays usable.
    if (FieldCount() == 0) {
        CloseResult(false, true);
        throw EDAError(0, SNotRows);
    }
    nulls_.assign(static_cast<size_t>(FieldCount()), 1);
    const TCursorState state = command.GetCursorState();
    if (state == csInactive || state == csFetched) return false;
    const bool prepared = command.GetPrepared();
    if (prepared ? fetchState_ == 2 : !command.SQLResult() && !firstRows_) return false;
    RTL_ASSERT(state >= csExecuted);
    if (state == csExecuted) command.SetCursorState(csFetching);
    bool cancel = false;
    DoBeforeFetch(cancel);
    if (cancel) return false;

    TMySQLAPI& api = API();
    // A forward-only record set gives up its last block before reading, and those items are filled
    // again.
    std::vector<PItemHeader> reuse = UniDirectional() ? RecycleBlock() : std::vector<PItemHeader>();
    std::vector<PItemHeader> items;
    // On any error the rows of this block are freed and the record set is put at its end.
    // DoAfterFetch still runs, to balance the DoBeforeFetch above.
    rtl::UndoGuard undo([&] {
        FreeItems(items);
        FreeItems(reuse);
        CloseResult(false, false);
        eof_ = true;
        DoAfterFetch();
    });
    // Once per execution, at its first fetch.
    if (prepared && fetchState_ == 0) {
        BindFetchBuffers();
        fetchState_ = 1;
    }
    while (prepared && static_cast<int>(items.size()) < FetchRows()) {
        PItemHeader item = TakeFetchItem(reuse);
        items.push_back(item);
        void* record = BlockManager().ItemRecord(item);
        InitRecord(record);
        // Whether a row exists is known only after fetching into the item, so at the end the last
        // item goes back unused.
        if (FetchPreparedRow(record) == MYSQL_NO_DATA) {
            items.pop_back();
            BlockManager().ReturnItem(item);
            // Set before CloseResult, which then skips its own reading off and just releases the
            // buffers.
            fetchState_ = 2;
            CloseResult(false, true);
            break;
        }
    }
    while (firstRows_ && static_cast<int>(items.size()) < FetchRows()) {
        // When the copy runs out in the middle of a block, the loop below fills the rest from the
        // session: with 10 copied rows left and a block of 25, 15 more are read.
        if (storedRow_ == firstRows_->RowCount()) {
            firstRows_.reset();
            // Without a session the copy was all of it; else the session's rows follow.
            if (!command.SQLResult()) CloseResult(true, true);
            // The condition now finds no copied rows and ends the loop.
            continue;
        }
        PItemHeader item = TakeFetchItem(reuse);
        // The item is listed before decoding, so the guard frees it if a value fails.
        items.push_back(item);
        void* record = BlockManager().ItemRecord(item);
        InitRecord(record);
        const size_t row = storedRow_++;
        DecodeRow(record, [&](const TMySQLFieldDesc& field) {
            return firstRows_->Value(row, static_cast<size_t>(field.ServerNumber));
        });
    }
    // The session's rows follow the copied ones, so none is read while copied rows remain.
    while (!prepared && command.SQLResult() && !firstRows_ && static_cast<int>(items.size()) < FetchRows()) {
        PMYSQL_ROW row = api.FetchRow(command.SQLResult());
        if (!row) {
            // The error's handler may close this record set (a lost session disconnects the
            // connection): nothing of this fetch may be left to free after it ran.
            if (api.mysql_errno(Connection().Handle()) != 0) {
                // These lists are empty once freed; the guard that runs when CheckLastError raises
                // then finds nothing to free twice.
                FreeItems(items);
                FreeItems(reuse);
                CheckLastError();
            }
            // The rows have ended, so this looks for the next result right away; prCanReadParams
            // and the like aside, the state then tells whether more follows.
            CloseResult(true, true);
            break;
        }
        // Taken before the next row is fetched, since the lengths describe the current one.
        api.GetFieldLengths(command.SQLResult(), lengths_);
        PItemHeader item = TakeFetchItem(reuse);
        items.push_back(item);
        void* record = BlockManager().ItemRecord(item);
        InitRecord(record);
        ReadRowValues(record, row, lengths_);
    }
    // A short last block leaves recycled items over.
    FreeItems(reuse);
    // Dismissed before linking: from then on the list owns the items, and the guard would free
    // them a second time.
    undo.Dismiss();
    if (!items.empty()) {
        for (PItemHeader item : items)
            LinkItem(item, nullptr);
        NumberNewItems(items.front(), false, true);
        // The output parameters of a procedure are looked for in its row when there is exactly one
        // record.
        if (command.StoredProc() && GetRecordCount() == 1 && command.ParamCount() > 0)
            ReadOutParams(BlockManager().ItemRecord(items.front()));
    }
    DoAfterFetch();
    // An empty block tells the caller that the rows have ended.
    return !items.empty();
}

PItemHeader TMySQLRecordset::TakeFetchItem(std::vector<PItemHeader>& reuse) {
    if (reuse.empty()) return BlockManager().TakeItem();
    const PItemHeader item = reuse.back();
    reuse.pop_back();
    return item;
}

void TMySQLRecordset::BindFetchBuffers() {
    TMySQLCommand& command = MyCommand();
    const size_t count = command.SQLResult() ? API().mysql_num_fields(command.SQLResult()) : 0;
    fetchBinds_.assign(count, MYSQL_BIND{});
    // The buffers get their final size here, before their addresses go into the binds; a later
    // resize would leave the library writing to freed memory.
    fetchBuffers_.assign(count, std::vector<char>(kPreparedPiece));
    fetchLengths_.assign(count, 0);
    fetchNulls_.assign(count, 0);
    fetchErrors_.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        MYSQL_BIND& bind = fetchBinds_[i];
        // Asking for strings makes the client library convert numbers and dates, so the text
        // decoders can be used.
        bind.buffer_type = MYSQL_TYPE_STRING;
        bind.buffer = fetchBuffers_[i].data();
        bind.buffer_length = kPreparedPiece;
        // Receives the value's full length even when the buffer was too small, which is how
        // FetchPreparedRow spots long values.
        bind.length = &fetchLengths_[i];
        bind.is_null = reinterpret_cast<my_bool*>(&fetchNulls_[i]);
        bind.error = reinterpret_cast<my_bool*>(&fetchErrors_[i]);
    }
    if (API().StmtBindResult(command.Statement(), fetchBinds_))
        command.CheckStmtStatus(static_cast<int>(API().mysql_stmt_errno(command.Statement())));
}

void TMySQLRecordset::DropFetchBuffers() {
    fetchBinds_.clear();
    fetchBuffers_.clear();
    fetchLengths_.clear();
    fetchNulls_.clear();
    fetchErrors_.clear();
}

// Steps over one row without decoding, for reading a result off. The own protocol needs its own
// call, and the row it returns is not used.
int TMySQLRecordset::FetchStmtRow() {
    TMySQLAPI& api = API();
    if (api.Layout() != mlDirect) return api.mysql_stmt_fetch(MyCommand().Statement());
    PMYSQL_BINDSET row = nullptr;
    return api.StmtFetch(MyCommand().Statement(), row);
}

int TMySQLRecordset::FetchDirectRow(void* record) {
    TMySQLCommand& command = MyCommand();
    TMySQLAPI& api = API();
    PMYSQL_BINDSET row = nullptr;
    const int code = api.StmtFetch(command.Statement(), row);
    // Tested first: at the end there is no row whose lengths could be read.
    if (code == MYSQL_NO_DATA) return code;
    if (code != 0) command.CheckStmtStatus(code);
    api.StmtGetLengths(row, fetchLengths_);
    // The executed statement's column types, which may differ from the prepared ones (a parameter's
    // type is known only now), say how the values are written.
    std::vector<std::string> texts(fetchLengths_.size());
    // The values point into texts, which therefore outlives the decoding; it has its full size
    // from the start, so no string moves.
    DecodeRow(record, [&](const TMySQLFieldDesc& field) {
        const int column = field.ServerNumber;
        const auto* data = static_cast<const uint8_t*>(api.StmtGetFieldBuf(command.Statement(), column));
        TMyRowValue value;
        // A missing buffer stands for NULL.
        value.IsNull = data == nullptr;
        if (!value.IsNull) {
            std::string& text = texts[static_cast<size_t>(column)];
            text = BinaryValueAsText(DirectRowFieldType(row, column), field.IsUnsigned, data,
                                     fetchLengths_[static_cast<size_t>(column)]);
            value.Data = text.data();
            value.Length = text.size();
        }
        return value;
    });
    return 0;
}

// Fetches a row into the bound buffers, reads overlong values again at full size and decodes.
// Returns MYSQL_NO_DATA at the end and 0 after a row; the own protocol goes another way.
int TMySQLRecordset::FetchPreparedRow(void* record) {
    TMySQLCommand& command = MyCommand();
    TMySQLAPI& api = API();
    if (api.Layout() == mlDirect) return FetchDirectRow(record);
    const int code = api.mysql_stmt_fetch(command.Statement());
    if (code == MYSQL_NO_DATA) return code;
    // Truncation is expected here and no error: it says that some value exceeds its 256 bytes.
    if (code != 0 && code != MYSQL_DATA_TRUNCATED) command.CheckStmtStatus(code);
    // Values longer than their buffer are read again whole.
    std::vector<std::vector<char>> whole(fetchBinds_.size());
    for (size_t i = 0; i < fetchBinds_.size(); ++i) {
        // Exactly 256 bytes still fit. A value of 1000 gets 1000 bytes of its own and is read once
        // more from offset 0.
        if (fetchNulls_[i] || fetchLengths_[i] <= kPreparedPiece) continue;
        whole[i].resize(fetchLengths_[i]);
        MYSQL_BIND& bind = fetchBinds_[i];
        bind.buffer = whole[i].data();
        bind.buffer_length = fetchLengths_[i];
        const int status =
            api.StmtFetchColumn(command.Statement(), fetchBinds_, static_cast<unsigned int>(i), 0);
        // The bind goes back to its standing buffer before the status is checked: `whole` dies
        // with this call, and a later fetch must not write there.
        bind.buffer = fetchBuffers_[i].data();
        bind.buffer_length = kPreparedPiece;
        command.CheckStmtStatus(status);
    }
    DecodeRow(record, [&](const TMySQLFieldDesc& field) {
        const size_t i = static_cast<size_t>(field.ServerNumber);
        TMyRowValue value;
        value.IsNull = fetchNulls_[i] != 0;
        if (!value.IsNull) {
            // The full copy is used where one was made, otherwise the bound buffer.
            value.Data = whole[i].empty() ? fetchBuffers_[i].data() : whole[i].data();
            value.Length = std::min<unsigned long>(fetchLengths_[i],
                                                   whole[i].empty() ? kPreparedPiece : fetchLengths_[i]);
        }
        return value;
    });
    return 0;
}

// Copies a procedure's output values from its row into the parameters. Parameters whose column is
// missing keep their value.
void TMySQLRecordset::ReadOutParams(void* record) {
    TMySQLCommand& command = MyCommand();
    for (int i = 0; i < command.ParamCount(); ++i) {
        TParamDesc* param = command.GetParam(i);
        const TParamDirection direction = param->GetParamType();
        if (direction != pdOutput && direction != pdInputOutput && direction != pdResult) continue;
        // A function's result is the first column; other parameters are matched by a column named
        // "@" and the parameter's name.
        const TFieldDesc* field = direction == pdResult ? (FieldCount() > 0 ? &Fields().Items(0) : nullptr)
                                                        : FindFieldDesc("@" + param->GetName());
        if (!field) continue;
        const int fieldNo = field->FieldNumber;
        if (!IsBlobParam(*param)) {
            param->SetValue(IsFieldNull(fieldNo, record) ? rtl::Variant::Null()
                                                         : ReadFieldAsVariant(fieldNo, record));
            continue;
        }
        // The target stays null when the parameter holds no blob object; the heap types then fall
        // back to a plain value.
        auto* target = dynamic_cast<TBlob*>(param->GetObject());
        const bool isNull = IsFieldNull(fieldNo, record);
        switch (field->TypeCode) {
        case dtBlob:
        case dtMemo:
        case dtWideMemo:
            if (target) target->CopyFrom(*BlobOfField(fieldNo, record));
            break;
        case dtExtString:
        case dtExtVarBytes:
        case dtExtWideString: {
            if (!target) {
                param->SetValue(isNull ? rtl::Variant::Null() : ReadFieldAsVariant(fieldNo, record));
                break;
            }
            // The slot is read only for a value that is not NULL, and a null pointer clears the
            // target just the same.
            const void* buffer = isNull ? nullptr : Marshal::LoadPointer(FieldData(record, *field));
            if (!buffer) {
                target->Clear();
            } else if (field->TypeCode == dtExtString) {
                target->WriteAsAnsi(static_cast<const char*>(buffer));
            } else if (field->TypeCode == dtExtWideString) {
                target->WriteAsWide(Marshal::WideFromBuffer(static_cast<const char16_t*>(buffer)));
            } else {
                // The first two bytes are the length, and the data starts after the prefix.
                const auto* bytes = static_cast<const uint8_t*>(buffer);
                target->SetAsBytes(TBytes(bytes + kVarBytesLengthSize,
                                          bytes + kVarBytesLengthSize + LoadAs<uint16_t>(bytes)));
            }
            break;
        }
        default:
            throw EDAError(0, SDataTypeNotSupported);
        }
    }
    // The parameters are marked as readable before the callback, so it can already read the new
    // values.
    command.SetProp(prCanReadParams, true);
    command.SetIsSelectParams(true);
    if (command.OnReadParams) command.OnReadParams();
}

} // namespace dataaccess
