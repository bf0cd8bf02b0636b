/*
 * Runs SQL texts, prepared statements and routine calls on one MySQL session and keeps track of
 * how much of each reply has been read. A text goes from BuildFinalText through SendText to the
 * server; its first result with rows ends up in sqlResult_, and statements without rows before it
 * are listed in steppedOver_. SendAhead splits that path: it leaves replyPending_ set, and
 * Execute, UsePendingResult or DropPendingReply must then deal with the reply before the session
 * can carry another statement. The affected-row counts and cursorState_ are refreshed together at
 * each step. CreateProcCall builds the text of a routine call from the routine's declaration,
 * while BreakExec stops a running statement over a second connection, under breakLock_.
 */
#include "dataaccess/mysql/uMySQLCommand.h"

#include "dataaccess/mysql/uMyHelpers.h"
#include "dataaccess/mysql/uMyParser.h"
#include "dataaccess/mysql/uMySQLConnection.h"
#include "dataaccess/mysql/uMySQLRecordset.h"
#include "dataaccess/mysql/uMyTableInfo.h"
#include "dataaccess/server/uCRAccess.h"
#include "dataaccess/store/uCRParser.h"
#include "dataaccess/store/uDataTypes.h"
#include "platform/data/Component.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace dataaccess {
namespace {

std::string Upper(std::string text) {
    // The lambda takes unsigned char because toupper is undefined for negative char values, which
    // bytes above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::unique_ptr<TSQLParser> NewMyParser(std::string text) {
    return std::make_unique<TMyParser>(std::move(text));
}

// The internal data type of a declared routine parameter type. Binary words read as blobs,
// character words as strings, and a word we do not know as a string too.
int RoutineTypeOf(const std::string& word) {
    // The keys are upper case and bare, so a caller passes the upper-cased type word without its
    // arguments: "DECIMAL(10,2)" would not be found and would come out as a string.
    static const std::map<std::string, int> types = {
        {"BIT", dtBoolean},
        {"TINYINT", dtInt8},
        {"SMALLINT", dtInt16},
        {"MEDIUMINT", dtInt32},
        {"INT", dtInt32},
        {"INTEGER", dtInt32},
        {"BIGINT", dtInt64},
        {"DOUBLE", dtFloat},
        {"FLOAT", dtFloat},
        {"REAL", dtFloat},
        {"DECIMAL", dtFloat},
        {"NUMERIC", dtFloat},
        {"DEC", dtFloat},
        {"FIXED", dtFloat},
        {"CHAR", dtString},
        {"VARCHAR", dtString},
        {"CHARACTER", dtString},
        {"NCHAR", dtString},
        {"NVARCHAR", dtString},
        {"DATE", dtDate},
        {"TIME", dtTime},
        {"TIMESTAMP", dtDateTime},
        {"DATETIME", dtDateTime},
        {"YEAR", dtUInt16},
        {"BOOL", dtInt8},
        {"BOOLEAN", dtInt8},
        {"TINYBLOB", dtBlob},
        {"BLOB", dtBlob},
        {"MEDIUMBLOB", dtBlob},
        {"LONGBLOB", dtBlob},
        {"BINARY", dtVarBytes},
        {"VARBINARY", dtVarBytes},
        {"TINYTEXT", dtMemo},
        {"TEXT", dtMemo},
        {"MEDIUMTEXT", dtMemo},
        {"LONGTEXT", dtMemo},
        {"JSON", dtMemo},
        {"ENUM", dtString},
        {"SET", dtString},
        {"UUID", dtString},
        {"INET4", dtString},
        {"INET6", dtString},
        {"GEOMETRY", dtBlob},
        {"POINT", dtBlob},
        {"LINESTRING", dtBlob},
        {"POLYGON", dtBlob},
        {"GEOMETRYCOLLECTION", dtBlob},
        {"MULTIPOINT", dtBlob},
        {"MULTILINESTRING", dtBlob},
        {"MULTIPOLYGON", dtBlob},
    };
    const auto found = types.find(word);
    return found == types.end() ? dtString : found->second;
}

// Tests prefixes, so the answer is the same with or without arguments after the type word.
bool IsDecimalType(const std::string& typeText) {
    return typeText.starts_with("DECIMAL") || typeText.starts_with("NUMERIC") ||
           typeText.starts_with("DEC") || typeText.starts_with("FIXED");
}

// The SELECT expression that reads an output variable back with its declared type.
std::string CastExpression(const TParamInfo& info, const std::string& variable) {
    // The alias is a string literal that starts with @, with each quote in the name doubled: the
    // name o'k gives '@o''k'.
    std::string alias = "'@";
    for (char c : info.Name) {
        alias += c;
        if (c == '\'') alias += '\'';
    }
    alias += '\'';
    const std::string& type = info.TypeText;
    const char* format = "%s AS %s";
    // The integer, date and blob names are compared whole, so TypeText must be upper case and free
    // of arguments. Only the decimal types are matched by prefix, and their arguments go into the
    // cast: DECIMAL(10,2) gives CAST(@x AS DECIMAL(10,2)) AS '@x'.
    if (type == "TINYINT" || type == "SMALLINT" || type == "MEDIUMINT" || type == "INT" ||
        type == "INTEGER" || type == "BIGINT")
        format = info.IsUnsigned ? "CAST(%s AS UNSIGNED) AS %s" : "CAST(%s AS SIGNED) AS %s";
    else if (type == "YEAR")
        format = "CAST(%s AS UNSIGNED) AS %s";
    else if (type == "DATE")
        format = "CAST(%s AS DATE) AS %s";
    else if (type == "TIME")
        format = "CAST(%s AS TIME) AS %s";
    else if (type == "DATETIME")
        format = "CAST(%s AS DATETIME) AS %s";
    else if (type == "TINYBLOB" || type == "BLOB" || type == "MEDIUMBLOB" || type == "LONGBLOB")
        format = "CAST(%s AS BINARY) AS %s";
    else if (type.starts_with("DECIMAL") || type.starts_with("NUMERIC"))
        return "CAST(" + variable + " AS " + type + ") AS " + alias;
    // A type that matched no branch, such as VARCHAR, is read back without a cast: @x AS '@x'.
    return rtl::Format(format, variable.c_str(), alias.c_str());
}

// The text between `open` (an index of "(") and its matching ")", or nothing when unbalanced.
std::string BalancedGroup(const std::string& text, size_t open) {
    // The depth becomes 1 at `open` itself, and the group ends where it returns to 0. From the
    // first parenthesis of "p(a DECIMAL(10,2), b INT)" the result is "a DECIMAL(10,2), b INT". An
    // empty pair "()" also gives an empty string, so a caller cannot tell it from an unbalanced
    // text.
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == '(') ++depth;
        if (text[i] == ')' && --depth == 0) return text.substr(open + 1, i - open - 1);
    }
    return {};
}

} // namespace

TMySQLCommand::TMySQLCommand() = default;

TMySQLCommand::~TMySQLCommand() {
    // The statement handle can only be closed through the connection's API, so nothing is called
    // when either is gone.
    if (stmt_ && connection_ && connection_->API()) connection_->API()->mysql_stmt_close(stmt_);
}

// Lets the base class write the marker, then records where it landed. The position is the text
// length after the append, so it counts from 1: a marker written after four characters is stored
// as 5. Nothing is recorded when the base class added no parameter.
void TMySQLCommand::ParseParam(AnsiStringBuilder& sql, TParser& parser, const std::string& renamePrefix,
                               char rightQuote, char leftQuote, TParamDescs* params) {
    const int countBefore = params ? params->Count() : 0;
    const int lengthBefore = sql.ActualLength();
    TCRCommand::ParseParam(sql, parser, renamePrefix, rightQuote, leftQuote, params);
    if (params && params->Count() > countBefore) {
        // BuildFinalText skips exactly one character per recorded position, so a marker of another
        // length would corrupt the text it builds.
        RTL_ASSERT(sql.ActualLength() - lengthBefore == 1);
        SetProp(prParamPosition, sql.ActualLength());
    }
}

const TTableInfoClass& TMySQLCommand::GetTableInfoClass() const {
    return TMyTableInfo::Class();
}

TSQLParserClass TMySQLCommand::GetParserClass() const {
    return &NewMyParser;
}

void TMySQLCommand::TakeSQL(const std::string& value) {
    TCRCommand::TakeSQL(value);
    // While positions are being filled, the list was gathered for the text now arriving and has to
    // survive this call. The cached pieces were cut from the old text and are dropped in both
    // cases.
    if (!fillParamPosition_) paramPositions_.clear();
    cachedSQL_.clear();
}

std::string TMySQLCommand::ParseSQL(const std::string& sql, TParamDescs* params,
                                    const std::string& renamePrefix) {
    // A named parameter starts with a colon, so a text without one skips the parser. The
    // descriptors are still cleared, or those of the previous text would remain.
    if (sql.find(':') == std::string::npos) {
        if (params) params->Clear();
        return sql;
    }
    return TCRCommand::ParseSQL(sql, params, renamePrefix);
}

void TMySQLCommand::SetConnection(TCRConnection* connection) {
    TCRCommand::SetConnection(connection);
    // The cast is unchecked: the connection handed in must be a TMySQLConnection.
    connection_ = static_cast<TMySQLConnection*>(connection);
}

void TMySQLCommand::CheckHandle(const void* value) {
    RTL_ASSERT(connection_);
    connection_->CheckHandle(value, Component());
}

void TMySQLCommand::CheckStatus(int value) {
    RTL_ASSERT(connection_);
    connection_->CheckStatus(value, Component());
}

void TMySQLCommand::CheckLastError() {
    RTL_ASSERT(connection_);
    connection_->CheckLastError(Component());
}

void TMySQLCommand::CheckStmtStatus(int value) {
    RTL_ASSERT(connection_);
    // Statement calls leave their error on the statement handle rather than on the connection, so
    // stmt_ is passed along.
    connection_->CheckStmtStatus(stmt_, value, Component());
}

void TMySQLCommand::SetStatementTimeouts() {
    if (connection_->IsClient41()) connection_->SetTimeouts(static_cast<unsigned int>(commandTimeout_));
}

// Runs the command and ends in csInactive unless a result is open. A failure clears executing_,
// reports false to OnAfterExecute and is thrown on, except that a failure after a break request
// ends in data::Abort instead of the server's error.
void TMySQLCommand::Execute(int) {
    if (cursorState_ != csInactive && cursorState_ != csPrepared) {
        // The data-set layer relies on a busy command ignoring the call.
        return;
    }
    RTL_ASSERT(connection_);
    canReadParams_ = false;
    isSelectParams_ = false;
    const TCursorState oldState = cursorState_;
    try {
        // A text sent ahead set them already.
        if (!replyPending_) SetStatementTimeouts();
        {
            // BreakExec tests executing_ under the same lock, so a break either finds this run or
            // does nothing. Resetting waitForBreak_ forgets a request made during an earlier run.
            std::lock_guard lock(breakLock_);
            executing_ = true;
            waitForBreak_ = false;
        }
        cursorState_ = csExecuting;
        if (prepared_)
            ExecutePrepared();
        else
            ExecuteText();
        // The earlier steps set csExecuted whenever the reply has columns; without a result to
        // read, the command must be free to execute again.
        if (!sqlResult_) cursorState_ = csInactive;
        {
            std::lock_guard lock(breakLock_);
            executing_ = false;
        }
        if (OnAfterExecute) OnAfterExecute(true);
    } catch (...) {
        if (!sqlResult_) cursorState_ = csInactive;
        bool broken;
        {
            // BreakExec holds this lock for as long as it sends its kill, so the failing run waits
            // here until that is over and then reads a settled waitForBreak_.
            std::lock_guard lock(breakLock_);
            executing_ = false;
            broken = waitForBreak_;
        }
        // Reached with a result still open: the state from before the run comes back.
        if (cursorState_ != csInactive) cursorState_ = oldState;
        if (OnAfterExecute) OnAfterExecute(false);
        if (broken) data::Abort();
        throw;
    }
}

// Decides whether a failure is handed to the caller as a value or thrown. A null `refusal` asks
// for exceptions, so the answer is false and the caller's own status check raises.
bool TMySQLCommand::Refused(std::optional<EMyError>* refusal) {
    if (!refusal) return false;
    // Codes from 2000 on are the client library's own.
    EMyError error = connection_->LastError();
    // Failures of the client library and of the connection stay exceptions even for a caller that
    // accepts refusals: a syntax error, 1064, is handed over, while 2006, a server gone away, is
    // not.
    if (error.ErrorCode() >= 2000 || error.IsConnectionLostError()) return false;
    error.SetComponent(Component());
    *refusal = std::move(error);
    return true;
}

// Returns normally when the server refused the text and `refusal` took the error, so a caller that
// passes `refusal` must look at it before touching the reply.
void TMySQLCommand::SendText(const std::string& text, std::optional<EMyError>* refusal) {
    if (OnTrace) OnTrace(text);
    const int status = connection_->API()->mysql_real_query(connection_->Handle(), text.data(),
                                                            static_cast<unsigned long>(text.size()));
    if (status != 0 && Refused(refusal)) return;
    CheckStatus(status);
}

// Reads the session's reply to its end, through all its results, because the server accepts no new
// statement while rows are still waiting.
void TMySQLCommand::DiscardReply() {
    TMySQLAPI& api = *connection_->API();
    const PMYSQL_CON handle = connection_->Handle();
    // Freeing reads the rest of the rows; an error among them (an interrupted query) is kept by the
    // handle.
    const auto consume = [&] {
        // A result given back by ReturnPendingResult was already obtained from the handle, so it
        // is freed itself and not asked for again. A statement without rows yields null and leaves
        // nothing to free.
        if (PMYSQL_RES result =
                pendingResult_ ? std::exchange(pendingResult_, nullptr) : api.mysql_use_result(handle)) {
            api.mysql_free_result(result);
            CheckLastError();
        }
    };
    // A current result read already was freed.
    if (!std::exchange(nextResultPending_, false)) consume();
    if (connection_->IsClient41()) {
        int next;
        // mysql_next_result gives 0 when another result follows, -1 at the end of the reply and a
        // positive code on an error. A reply of one row set and a closing status takes two rounds
        // of consume and stops at -1.
        while ((next = api.mysql_next_result(handle)) == 0)
            consume();
        if (next > 0) CheckLastError();
    }
}

// Sends the text without reading any rows. True means that the statement is finished and counted;
// false means either that `refusal` now holds an error or that the reply waits with replyPending_
// set.
bool TMySQLCommand::SendAhead(std::optional<EMyError>* refusal) {
    RTL_ASSERT(connection_ && connection_->Handle() && ParamCount() == 0 && !prepared_ && !openNext_ &&
               cursorState_ == csInactive);
    // A reply no execution took (it failed before it reached the session) must not put the session
    // out of step.
    if (std::exchange(replyPending_, false)) DiscardReply();
    steppedOver_.clear();
    canReadParams_ = false;
    isSelectParams_ = false;
    SetStatementTimeouts();
    SendText(SQL(), refusal);
    if (refusal && *refusal) return false;
    TMySQLAPI& api = *connection_->API();
    const PMYSQL_CON handle = connection_->Handle();
    // Columns mean that rows are waiting, and further results mean that the text held several
    // statements; either way the session is occupied. The row counts are left alone here, because
    // whoever takes the reply counts it.
    if (api.mysql_field_count(handle) != 0 || (connection_->IsClient41() && api.mysql_more_results(handle))) {
        replyPending_ = true;
        return false;
    }
    previousRowsAffected_ = rowsAffected_;
    rowsAffected_ = GetRowsAffected();
    return true;
}

// Takes the waiting reply and returns its first result with rows. Null means that it had none or
// that the server's error went into `refusal`.
PMYSQL_RES TMySQLCommand::UsePendingResult(std::optional<EMyError>* refusal) {
    RTL_ASSERT(replyPending_ && !pendingResult_ && !sqlResult_ && !prepared_ && !openNext_ &&
               requestResultSet_);
    replyPending_ = false;
    // After PendNextResult the handle still stands on the finished result, so it has to move on
    // before anything is counted or taken. The list of stepped-over statements then starts anew
    // for this part of the reply.
    if (std::exchange(nextResultPending_, false)) {
        steppedOver_.clear();
        if (RefusedNext(connection_->API()->mysql_next_result(connection_->Handle()), refusal))
            return nullptr;
    }
    // The older count is kept so that ReturnPendingResult can put it back.
    previousRowsAffected_ = rowsAffected_;
    rowsAffected_ = GetRowsAffected();
    sqlResult_ = connection_->API()->mysql_use_result(connection_->Handle());
    // Most replies open on their rows: a result taken leaves no error to look for and no statements
    // without rows to step over.
    if (sqlResult_) return sqlResult_;
    CheckLastError();
    StepOverRowlessResults(refusal);
    if (!sqlResult_) cursorState_ = csInactive;
    return sqlResult_;
}

// Marks the following result of the current reply as pending without contacting the server. The
// current result must have been released already, since the client library cannot move on while
// its rows are unread.
void TMySQLCommand::PendNextResult() {
    RTL_ASSERT(!sqlResult_ && !pendingResult_ && !replyPending_ && connection_->IsClient41());
    replyPending_ = true;
    nextResultPending_ = true;
}

void TMySQLCommand::DropPendingReply() {
    // The flag is cleared before the reading starts, so an error raised while discarding does not
    // leave a reply marked as pending.
    if (std::exchange(replyPending_, false)) DiscardReply();
}

// Undoes UsePendingResult for a result whose rows have not been touched. The result object is kept
// because the handle would not give it out a second time.
void TMySQLCommand::ReturnPendingResult() {
    RTL_ASSERT(sqlResult_ && !pendingResult_ && !replyPending_);
    pendingResult_ = std::exchange(sqlResult_, nullptr);
    // Execute counts the reply again, as if nothing had been read.
    rowsAffected_ = previousRowsAffected_;
    // Execute ignores a command that is not idle, so the state has to return to csInactive for the
    // reply to be taken later.
    cursorState_ = csInactive;
    replyPending_ = true;
}

unsigned int TMySQLCommand::WarningCount() const {
    RTL_ASSERT(connection_ && connection_->Handle());
    return connection_->API()->mysql_warning_count(connection_->Handle());
}

// Besides returning the count, this sets cursorState_ from the number of columns, so it must run
// once the handle or statement stands on the result in question.
int32_t TMySQLCommand::GetRowsAffected() {
    TMySQLAPI& api = *connection_->API();
    uint64_t count;
    unsigned int fields;
    if (prepared_) {
        count = api.mysql_stmt_affected_rows(stmt_);
        fields = api.mysql_stmt_field_count(stmt_);
    } else {
        count = api.mysql_affected_rows(connection_->Handle());
        fields = api.mysql_field_count(connection_->Handle());
    }
    cursorState_ = fields > 0 ? csExecuted : csInactive;
    // For a query whose rows are not read yet the library reports all bits set, which becomes -1
    // here; AffectedRowCount turns that into 0.
    return static_cast<int32_t>(count);
}

// Sends the text, or adopts the reply of SendAhead, and then opens the first result with rows.
// With openNext_ set nothing is sent and no new result is opened.
void TMySQLCommand::ExecuteText() {
    RTL_ASSERT(connection_ && connection_->Handle());
    TMySQLAPI& api = *connection_->API();
    const PMYSQL_CON handle = connection_->Handle();
    RTL_ASSERT_MSG(!nextResultPending_, "a reply read on result by result is taken by UsePendingResult");
    if (!openNext_) {
        // A reply sent ahead has its stepped-over statements listed already.
        if (!std::exchange(replyPending_, false)) {
            steppedOver_.clear();
            // The text goes as it stands unless parameters are substituted: no copy of it per
            // execution.
            const bool substitute = ParamCount() > 0 && SQL().find('?') != std::string::npos;
            const std::string built = substitute ? BuildFinalText() : std::string();
            SendText(substitute ? built : SQL());
        }
        // A reply sent ahead is counted here for the first time, because SendAhead leaves the
        // counts unchanged when it reports a waiting reply.
        previousRowsAffected_ = rowsAffected_;
        rowsAffected_ = GetRowsAffected();
    }

    if (!requestResultSet_) {
        // Rows nobody asked for still have to be read off, or the next statement on the session
        // would fail as out of sequence.
        DiscardReply();
        return;
    }
    if (openNext_) return;

    RTL_ASSERT(!sqlResult_);
    sqlResult_ = pendingResult_ ? std::exchange(pendingResult_, nullptr) : api.mysql_use_result(handle);
    CheckLastError();
    StepOverRowlessResults();
}

// Sorts the outcome of mysql_next_result. Zero and negative values are no errors and give false; a
// positive one is either stored in `refusal`, giving true, or raised.
bool TMySQLCommand::RefusedNext(int next, std::optional<EMyError>* refusal) {
    if (next <= 0) return false;
    cursorState_ = csInactive;
    if (Refused(refusal)) return true;
    CheckStatus(next);
    return false;
}

void TMySQLCommand::StepOverRowlessResults(std::optional<EMyError>* refusal) {
    // Leading statements without rows (the SET of a routine call) are stepped over.
    if (!connection_->IsClient41()) return;
    TMySQLAPI& api = *connection_->API();
    const PMYSQL_CON handle = connection_->Handle();
    // Stops at a result with rows, at an error or at the end of the reply. For "SET @b = 1; CALL
    // p(@b); SELECT @b", where p returns no rows, the SET and the CALL are listed and the SELECT
    // is opened.
    while (!sqlResult_ && api.mysql_errno(handle) == 0 && api.mysql_more_results(handle)) {
        // The warning count belongs to the statement the handle stands on, so it is saved before
        // moving on.
        steppedOver_.push_back({rowsAffected_, api.mysql_warning_count(handle)});
        const int next = api.mysql_next_result(handle);
        if (RefusedNext(next, refusal)) return;
        if (next < 0) break;
        // previousRowsAffected_ ends up as the count of the statement just before the opened one,
        // which AffectedRowCount reports when the opened one only reads output parameters.
        const int32_t before = rowsAffected_;
        rowsAffected_ = GetRowsAffected();
        previousRowsAffected_ = before;
        sqlResult_ = api.mysql_use_result(handle);
        CheckLastError();
    }
}

// Finds the parameter for the marker at `index`, counted from 0 in text order. A routine call sets
// its in-out variables before the call, so those come first: for p(IN a, INOUT b, OUT c), index 0
// is b, 1 is a and 2 is null. Output and result parameters have no marker.
TParamDesc* TMySQLCommand::TextParam(int index) const {
    if (!storedProc_) return index < ParamCount() ? GetParam(index) : nullptr;
    for (TParamDirection direction : {pdInputOutput, pdInput}) {
        for (int i = 0; i < ParamCount(); ++i) {
            if (GetParam(i)->GetParamType() != direction) continue;
            // `index` counts down over matches only and carries on from the in-out pass into the
            // input pass.
            if (index-- == 0) return GetParam(i);
        }
    }
    return nullptr;
}

void TMySQLCommand::AppendParamValue(AnsiStringBuilder& sql, const TParamDesc* param) const {
    // A marker without a parameter leaves nothing in its place.
    if (!param) return;
    // The same value can need a different literal on another session: whether a backslash escapes,
    // for instance, decides how quotes and backslashes are written.
    TMyLiteralOptions options;
    options.ServerMajor = connection_->ServerMajor();
    options.BackslashEscapes = connection_->BackslashEscapes();
    options.CompressOnServer = CompressBlobMode() == cbServer || CompressBlobMode() == cbClientServer;
    options.UseUnicode = connection_->UseUnicode();
    AppendValueSQLText(sql, MySqlParamOf(*param), options);
}

// Builds the text with values in place of the markers, by recorded positions when there are some,
// otherwise by cutting the text at each "?" and caching the pieces.
std::string TMySQLCommand::BuildFinalText() {
    // Each parameter counts double to leave room for escaping: a text of 100 characters with two
    // parameters of size 10 asks for 140. Negative sizes count as 0.
    int capacity = static_cast<int>(SQL().size());
    for (int i = 0; i < ParamCount(); ++i)
        capacity += 2 * std::max(GetParam(i)->GetSize(), 0);
    AnsiStringBuilder text(capacity);
    // The system code page is UTF-8 here, so the SQL goes to a Unicode session unchanged.
    if (!paramPositions_.empty()) {
        // In a routine call the output parameters have no marker, so there the two counts may
        // differ.
        RTL_ASSERT(storedProc_ || static_cast<int>(paramPositions_.size()) == ParamCount());
        size_t from = 0;
        int next = 0;
        for (int32_t position : paramPositions_) {
            // Positions count from 1 and must ascend. In "a=? AND b=?" they are 3 and 11: the
            // first round copies "a=" and goes on from index 3, the second copies " AND b=", and
            // the tail after index 11 is empty.
            const size_t marker = static_cast<size_t>(position - 1);
            text.Append(std::string_view(SQL()).substr(from, marker - from));
            AppendParamValue(text, TextParam(next++));
            from = marker + 1;
        }
        text.Append(std::string_view(SQL()).substr(from));
        return text.AsString();
    }

    // The split happens once per text; TakeSQL, SetProbeSQL and CreateProcCall empty the list when
    // the text changes.
    if (cachedSQL_.empty()) {
        TMyParser parser(SQL());
        // Blanks, quotes and letter case have to be kept because the pieces are sent to the server
        // as they are, while a "?" inside a comment must not count as a marker.
        parser.SetSkipBlanks(false);
        parser.SetSkipComments(true);
        parser.SetKeepQuotes(true);
        parser.SetUpperKeywords(false);
        std::string piece, lexem;
        int code;
        while ((code = parser.NextLexem(lexem)) != lxEnd) {
            // A quoted "?" arrives as a string or an identifier and stays part of the text.
            if (lexem == "?" && code != lxString && code != lxIdent) {
                cachedSQL_.push_back(std::move(piece));
                piece.clear();
            } else {
                piece += lexem;
            }
        }
        // The text after the last marker is always added, so n markers give n + 1 pieces and the
        // list is never empty once split.
        cachedSQL_.push_back(std::move(piece));
    }
    int next = 0;
    for (size_t i = 0; i < cachedSQL_.size(); ++i) {
        text.Append(cachedSQL_[i]);
        if (i + 1 == cachedSQL_.size()) break;
        TParamDesc* param = TextParam(next++);
        // A function's result parameter has no marker in the text, so the value comes from the
        // parameter after it.
        if (param && param->GetParamType() == pdResult) param = TextParam(next++);
        AppendParamValue(text, param);
    }
    return text.AsString();
}

// Runs the statement with the parameters' current values, in the order of the parameter list; the
// SQL text is not sent again.
void TMySQLCommand::ExecutePrepared() {
    TMySQLAPI& api = *connection_->API();
    std::vector<TMySqlParam> params;
    params.reserve(static_cast<size_t>(ParamCount()));
    for (int i = 0; i < ParamCount(); ++i)
        params.push_back(MySqlParamOf(*GetParam(i)));
    CheckStmtStatus(api.StmtExecuteParams(stmt_, params, connection_->UseUnicode()));
    previousRowsAffected_ = rowsAffected_;
    rowsAffected_ = GetRowsAffected();
    if (requestResultSet_) {
        // This result only describes the columns; the rows are fetched through stmt_. It is null
        // both for a statement without columns and on a failure, so the error check tells the two
        // apart.
        sqlResult_ = api.mysql_stmt_result_metadata(stmt_);
        CheckLastError();
    } else {
        // Rows left unread would block the session for the next statement.
        api.mysql_stmt_free_result(stmt_);
    }
}

// Does nothing when already prepared. Server-side statements need version 4.1 on both the client
// and the server side, so both are checked before a handle is created.
void TMySQLCommand::Prepare() {
    if (prepared_) return;
    RTL_ASSERT(connection_);
    if (!connection_->IsClient41())
        throw EDAError(0, "Prepare/UnPrepare is not supported by this MySQL client version");
    if (!connection_->IsServer41())
        throw EDAError(0, "Prepare/UnPrepare is not supported by this MySQL server version");
    TMySQLAPI& api = *connection_->API();
    stmt_ = api.mysql_stmt_init(connection_->Handle());
    // Everything below may throw. Until the guard is dismissed, leaving closes the handle and
    // resets both fields, so a failed Prepare can simply be repeated. A null handle is skipped.
    rtl::UndoGuard close([&] {
        if (stmt_) api.mysql_stmt_close(stmt_);
        stmt_ = nullptr;
        prepared_ = false;
    });
    CheckHandle(stmt_);
    SetStatementTimeouts();
    CheckStmtStatus(api.mysql_stmt_prepare(stmt_, SQL().data(), static_cast<unsigned long>(SQL().size())));
    prepared_ = true;
    // The base class may fail as well, so prepared_ is set before it and the guard is dismissed
    // only after it.
    TCRCommand::Prepare();
    close.Dismiss();
}

void TMySQLCommand::Unprepare() {
    if (prepared_ && stmt_) {
        connection_->API()->mysql_stmt_close(stmt_);
        stmt_ = nullptr;
        TCRCommand::Unprepare();
    }
    prepared_ = false;
}

// Asks the server to end the running statement. The session's own connection is occupied by that
// statement, so the request goes over a second one with the same settings. The lock is held
// throughout, so Execute cannot finish and start another statement while the kill is on its way.
void TMySQLCommand::BreakExec() {
    std::lock_guard lock(breakLock_);
    if (!executing_) return;
    // Set before the kill is sent, so that Execute sees the request when the statement fails
    // because of it.
    waitForBreak_ = true;
    try {
        TMySQLConnection killer;
        killer.CopySettings(*connection_);
        killer.Connect("");
        // Only the statement ends: the session keeps its variables and temporary tables.
        const std::string sql =
            "KILL QUERY " + std::to_string(connection_->API()->mysql_thread_id(connection_->Handle()));
        killer.API()->mysql_real_query(killer.Handle(), sql.data(), static_cast<unsigned long>(sql.size()));
        killer.Disconnect();
    } catch (const std::exception&) {
        // The statement then runs to its end; nothing else to do.
    }
}

// Breaks a statement that runs outside Execute, for example while its rows are being read:
// BreakExec would return at once if executing_ were not set. The first block releases the lock
// before BreakExec takes it.
void TMySQLCommand::BreakRunningStatement() {
    {
        std::lock_guard lock(breakLock_);
        executing_ = true;
    }
    BreakExec();
    std::lock_guard lock(breakLock_);
    executing_ = false;
}

// Makes `result` the current one and takes over its count. Passing the result already held frees
// nothing, and null leaves the command inactive.
void TMySQLCommand::TakeResult(PMYSQL_RES result, int32_t rowsAffected) {
    // A text result is freed before its successor is taken; what may still be held here is the
    // column description of a prepared statement, which nothing else frees once replaced.
    if (sqlResult_ && sqlResult_ != result) connection_->API()->mysql_free_result(sqlResult_);
    sqlResult_ = result;
    rowsAffected_ = rowsAffected;
    cursorState_ = result ? csExecuted : csInactive;
}

// The text, its cached pieces and its marker positions are restored together, since the positions
// are offsets into exactly this text.
void TMySQLCommand::RestoreSQLState(TSQLState state) {
    SetFinalSQL(std::move(state.SQL));
    cachedSQL_ = std::move(state.CachedSQL);
    paramPositions_ = std::move(state.ParamPositions);
}

// Positions and pieces of the earlier text would cut the new one in the wrong places, so both are
// emptied.
void TMySQLCommand::SetProbeSQL(std::string sql) {
    SetFinalSQL(std::move(sql));
    cachedSQL_.clear();
    paramPositions_.clear();
}

// Runs `sql` in a record set of its own on the same connection. No row gives an empty vector and
// leaves `nulls` untouched, so callers test the row first. Otherwise the vector has `columns`
// entries, with a NULL field as an empty string flagged in `nulls`.
std::vector<std::string> TMySQLCommand::QueryFirstRow(const std::string& sql, int columns,
                                                      std::vector<bool>* nulls) {
    TMySQLRecordset recordSet;
    recordSet.SetConnection(connection_);
    recordSet.SetOwnerComponent(Component());
    recordSet.SetProp(prFlatBuffers, false);
    recordSet.SetProp(prLongStrings, true);
    recordSet.SetProp(prFetchAll, true);
    // The texts carry names and literals that may contain a colon, which must not be read as a
    // parameter.
    recordSet.Command()->SetProp(prDisableParamScan, true);
    recordSet.SetSQL(sql);
    recordSet.Open();
    std::vector<std::string> row;
    if (PItemHeader item = recordSet.FirstItem()) {
        void* record = TBlockManager::ItemRecord(item);
        row.resize(static_cast<size_t>(columns));
        if (nulls) nulls->assign(static_cast<size_t>(columns), false);
        for (int i = 0; i < columns && i < recordSet.FieldCount(); ++i) {
            // Record set fields count from 1, the vectors from 0.
            if (recordSet.IsFieldNull(i + 1, record)) {
                if (nulls) (*nulls)[static_cast<size_t>(i)] = true;
            } else {
                row[static_cast<size_t>(i)] = recordSet.ReadFieldAsVariant(i + 1, record).AsString();
            }
        }
    }
    recordSet.Close();
    return row;
}

// Reads a routine's kind, return type and parameter list from the server. A routine that is not
// found leaves `isFunction` false and `description` empty.
void TMySQLCommand::DescribeRoutine(const std::string& name, bool& isFunction,
                                    TMyParamBlockResult& description) {
    RTL_ASSERT(connection_);
    isFunction = false;
    description = {};
    const bool backslashes = connection_->BackslashEscapes();
    auto quote = [&](const std::string& text) { return MyQuoteAnsiString(text, backslashes); };

    std::string createText;
    // Servers 5.0.0 to 5.0.3 are asked through mysql.proc; all others go through the schema tables
    // and SHOW CREATE below.
    if (connection_->ServerMajor() == 5 && connection_->ServerMinor() == 0 &&
        connection_->ServerRelease() <= 3) {
        std::vector<bool> nulls;
        const auto row = QueryFirstRow(
            "SELECT type, returns, param_list FROM mysql.proc WHERE (name = " + quote(MyUnquoteName(name)) +
                ") AND (LOWER(db) = " + quote(Lower(connection_->Database())) + ")",
            3, &nulls);
        if (row.empty()) return;
        isFunction = Upper(row[0]) == "FUNCTION";
        description.ReturnType = row[1];
        if (!nulls[2]) description.ParamList = row[2];
        return;
    }

    std::string schema, object;
    SplitObjectName(name, schema, object);
    if (schema.empty()) schema = connection_->Database();
    // The catalog holds bare names, so the quotes are removed for the comparison and put back for
    // SHOW CREATE.
    const std::string rawSchema = MyIsQuotedName(schema) ? schema.substr(1, schema.size() - 2) : schema;
    const std::string rawObject = MyIsQuotedName(object) ? object.substr(1, object.size() - 2) : object;
    // Schema names are case-sensitive on this platform unless the server folds them.
    const bool foldCase = QueryFirstRow("SELECT @@lower_case_table_names", 1)[0] != "0";
    // When the server folds names, both sides are lowered; lowering only one would miss a schema
    // stored in mixed case.
    const std::string schemaTest = foldCase ? "(LOWER(ROUTINE_SCHEMA) = " + quote(Lower(rawSchema)) + ")"
                                            : "(ROUTINE_SCHEMA = " + quote(rawSchema) + ")";
    const auto type = QueryFirstRow(
        "SELECT ROUTINE_TYPE FROM INFORMATION_SCHEMA.ROUTINES WHERE (ROUTINE_NAME = " + quote(rawObject) +
            ") AND " + schemaTest,
        1);
    if (type.empty()) return;
    isFunction = Upper(type[0]) == "FUNCTION";
    std::vector<bool> nulls;
    const auto create =
        QueryFirstRow(std::string(isFunction ? "SHOW CREATE FUNCTION " : "SHOW CREATE PROCEDURE ") +
                          MyQuoteName(rawSchema, true) + "." + MyQuoteName(rawObject, true),
                      3, &nulls);
    // The third column holds the CREATE text and is NULL when the account may not see the
    // routine's definition. `isFunction` is already set at this point, but the description stays
    // empty.
    if (create.empty() || nulls[2]) return;
    createText = create[2];

    // The return type: the word after RETURNS and its parenthesized arguments.
    TMyParser parser(createText);
    parser.SetSkipBlanks(true);
    parser.SetSkipComments(true);
    std::string lexem;
    int code;
    int64_t returnsAt = -1;
    while ((code = parser.NextLexem(lexem)) != lxEnd) {
        if (code == lxIdent && Upper(lexem) == "RETURNS") {
            returnsAt = parser.CurrentOffset();
            if (parser.NextLexem(lexem) == lxEnd) break;
            description.ReturnType = lexem;
            // From here on blanks count as lexemes, so only a parenthesis directly after the type
            // word is taken as its arguments: "decimal(10,2)" is collected piece by piece up to
            // its closing parenthesis.
            parser.SetSkipBlanks(false);
            if (parser.NextLexem(lexem) == lxEnd || lexem != "(") break;
            description.ReturnType += lexem;
            while ((code = parser.NextLexem(lexem)) != lxEnd && lexem != "(") {
                description.ReturnType += lexem;
                if (lexem == ")") break;
            }
            break;
        }
    }
    // The first parenthesis opens the parameter list only if it comes before RETURNS; a later one
    // belongs to the return type. A procedure has no RETURNS, and returnsAt stays -1.
    const size_t open = createText.find('(');
    if (open != std::string::npos && (returnsAt < 0 || static_cast<int64_t>(open) < returnsAt))
        description.ParamList = BalancedGroup(createText, open);
}

// Reads declarations such as "INOUT a DECIMAL(10,2), b INT UNSIGNED" into `infos`, and into
// descriptors as well when `params` is given. With `isResult` the text is a bare return type,
// recorded under the name Result.
void TMySQLCommand::ParseRoutineParams(const std::string& text, bool isResult, TParamDescs* params,
                                       TParamInfos& infos) {
    TMyParser parser(text);
    parser.SetSkipBlanks(true);
    parser.SetSkipComments(true);
    parser.SetUpperKeywords(false);
    std::string lexem;
    int code = parser.NextLexem(lexem);
    while (code != lxEnd) {
        TParamInfo info;
        TParamDesc* desc = params ? params->Add(GetParamDescClass()()) : nullptr;
        if (isResult) {
            info.Direction = pdResult;
            info.Name = "Result";
        } else {
            const std::string word = Upper(lexem);
            info.Direction = word == "IN"      ? pdInput
                             : word == "OUT"   ? pdOutput
                             : word == "INOUT" ? pdInputOutput
                                               : pdUnknown;
            // A direction word is consumed and the next lexeme is the name. Without one the
            // current lexeme already is the name, and the parameter is an input.
            if (info.Direction != pdUnknown)
                code = parser.NextLexem(lexem);
            else
                info.Direction = pdInput;
            RTL_ASSERT_MSG(
                code == lxIdent || code == kwStatus || code == kwSet,
                rtl::Format("Invalid parameter \"%s\" in \"%s\"", lexem.c_str(), text.c_str()).c_str());
            info.Name = lexem;
            code = parser.NextLexem(lexem);
        }
        RTL_ASSERT_MSG(
            code == lxIdent || code == kwSet,
            rtl::Format("Invalid parameter type \"%s\" in \"%s\"", lexem.c_str(), text.c_str()).c_str());
        info.TypeText = Upper(lexem);
        const std::string typeWord = info.TypeText;
        int dataType = RoutineTypeOf(typeWord);
        const bool isDecimal = IsDecimalType(typeWord);
        int32_t descSize = 0;

        // Ends at a comma between parameters. The commas inside parentheses are consumed by the
        // inner loop, so DECIMAL(10,2) does not split the declaration, and words that are not
        // handled are passed over.
        while ((code = parser.NextLexem(lexem)) != lxEnd && lexem != ",") {
            if (lexem == "(") {
                std::string group = "(";
                while ((code = parser.NextLexem(lexem)) != lxEnd && lexem != ")") {
                    group += lexem;
                    if (code == lxNumber) {
                        info.Size = std::stoi(lexem);
                        if (dataType == dtString) descSize = info.Size;
                        // A TINYINT declared with a width, as in TINYINT(1), is treated as a
                        // boolean; a plain TINYINT stays an 8-bit integer.
                        if (dataType == dtInt8) dataType = dtBoolean;
                    }
                }
                // CastExpression needs precision and scale for decimals, but compares other types
                // by the bare word, so only decimals get their arguments back.
                if (isDecimal) info.TypeText += group + ")";
            } else if (Upper(lexem) == "UNSIGNED") {
                info.IsUnsigned = true;
            }
        }
        if (code != lxEnd) code = parser.NextLexem(lexem); // past ","

        // The switch to wide types comes after the loop because the length handling in it tests
        // for dtString.
        if (connection_ && connection_->UseUnicode()) {
            if (dataType == dtString) dataType = dtWideString;
            if (dataType == dtMemo) dataType = dtWideMemo;
        }
        if (desc) {
            desc->SetName(info.Name);
            desc->SetParamType(info.Direction);
            desc->SetDataType(static_cast<uint16_t>(dataType));
            if (descSize > 0) desc->SetSize(descSize);
        }
        infos.push_back(std::move(info));
    }
}

// Builds the final text with "?" and the user text with ":name" side by side. For a procedure p(IN
// a INT, INOUT b INT, OUT c INT), leaving name quoting aside, the final text is SET @b = ?; CALL
// p(?, @b, @c); SELECT CAST(@b AS SIGNED) AS '@b', CAST(@c AS SIGNED) AS '@c'.
std::string TMySQLCommand::CreateProcCall(const std::string& name, bool needDescription) {
    bool isFunction = false;
    TMyParamBlockResult description;
    TParamInfos infos;
    // With no parameters and no description wanted, the server is not asked and the text is a CALL
    // with empty parentheses.
    if (needDescription || ParamCount() > 0) {
        DescribeRoutine(name, isFunction, description);
        // Without needDescription the descriptors already set keep their values, and the
        // declaration only shapes the text.
        TParamDescs* descs = needDescription ? &Params() : nullptr;
        if (descs) descs->Clear();
        if (isFunction) ParseRoutineParams(description.ReturnType, true, descs, infos);
        ParseRoutineParams(description.ParamList, false, descs, infos);
        if (!needDescription) RTL_ASSERT(static_cast<int>(infos.size()) >= ParamCount());
    }

    const std::string quotedName = MyQuoteName(name, QuoteNames());
    std::string sql = (isFunction ? "SELECT " : "CALL ") + quotedName + "(";
    std::string userSql = sql;
    std::string setSql, setUserSql, selectList;
    // For a function the first entry is its return value, which is not an argument of the call.
    for (size_t i = isFunction ? 1 : 0; i < infos.size(); ++i) {
        const TParamInfo& info = infos[i];
        if (i > (isFunction ? 1u : 0u)) {
            sql += ", ";
            userSql += ", ";
        }
        if (info.Direction == pdUnknown || info.Direction == pdInput) {
            sql += "?";
            userSql += ":" + info.Name;
            continue;
        }
        // Output values come back through session variables, which the closing SELECT reads.
        const std::string variable = "@" + MyQuoteName(info.Name, QuoteNames());
        sql += variable;
        userSql += variable;
        if (info.Direction == pdInputOutput) {
            if (!setSql.empty()) {
                setSql += ", ";
                setUserSql += ", ";
            }
            // These markers stand ahead of those in the call, which is the order TextParam
            // follows.
            setSql += variable + " = ?";
            setUserSql += variable + " = :" + info.Name;
        }
        if (!selectList.empty()) selectList += ", ";
        selectList += CastExpression(info, variable);
    }
    sql += ")";
    userSql += ")";
    if (!setSql.empty()) {
        sql = "SET " + setSql + "; " + sql;
        userSql = "SET " + setUserSql + "; " + userSql;
    }
    if (!selectList.empty()) {
        sql += "; SELECT " + selectList;
        userSql += "; SELECT " + selectList;
    }
    SetFinalSQL(sql);
    SetUserSQL(userSql);
    // With both lists empty, BuildFinalText splits the new text at its own markers.
    paramPositions_.clear();
    cachedSQL_.clear();
    return sql;
}

bool TMySQLCommand::SetProp(int prop, const rtl::Variant& value) {
    switch (prop) {
    case prCanReadParams:
        canReadParams_ = value.AsBoolean();
        break;
    case prIsStoredProc:
        storedProc_ = value.AsBoolean();
        break;
    case prCommandTimeout:
        commandTimeout_ = static_cast<int32_t>(value.AsInt64());
        break;
    case prParamPosition:
        // Appends rather than replaces: ParseParam sends one position per marker, in text order.
        paramPositions_.push_back(static_cast<int32_t>(value.AsInt64()));
        break;
    case prFillParamPosition:
        fillParamPosition_ = value.AsBoolean();
        // Switching the filling on starts an empty list, which TakeSQL then leaves in place for
        // the new text.
        if (fillParamPosition_) paramPositions_.clear();
        break;
    default:
        return TCRCommand::SetProp(prop, value);
    }
    return true;
}

// When the current result is the SELECT that reads output parameters, the count of the statement
// before it is the one that matters. An unknown count of -1 is reported as 0.
int32_t TMySQLCommand::AffectedRowCount() const {
    int32_t count = rowsAffected_;
    if (isSelectParams_) {
        RTL_ASSERT(storedProc_);
        count = previousRowsAffected_;
    }
    return count == -1 ? 0 : count;
}

bool TMySQLCommand::GetProp(int prop, rtl::Variant& value) {
    switch (prop) {
    case prRowsAffected:
        value = AffectedRowCount();
        break;
    case prCanReadParams:
        value = canReadParams_;
        break;
    case prIsSelectParams:
        value = isSelectParams_;
        break;
    default:
        return TCRCommand::GetProp(prop, value);
    }
    return true;
}

} // namespace dataaccess
