/*
 * Runs server routines under a debugger that turns each callback into plain strings and structs a
 * test can compare. A runner compiles the main text, runs it and reads its variables back from the
 * blocks; its one recording debugger serves all its runs, so records add up until a test empties
 * them. A scenario database sets up a schema through its own session and hands out separate
 * connections to it for runners. Both Outcome methods word errors and join columns alike, so a
 * local run can be compared with the server's own answer.
 */
#include "engine/DBAInterpreterTestSupport.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>

#include <unistd.h>

#include "engine/model/uMetadataImp.h"
#include "engine/sql/uSQLWriter.h"
#include "platform/rtl/Utf.h"

namespace engine {

std::ostream& operator<<(std::ostream& stream, const TOutputMessage& message) {
    stream << "(" << message.kind << ", \"" << message.text << "\", " << message.line;
    if (!message.headings.empty()) {
        stream << ", [";
        for (const auto& heading : message.headings)
            stream << heading << ";";
        stream << "] [";
        for (const auto& row : message.rows)
            stream << row << ";";
        stream << "]";
    }
    return stream << ")";
}

TOutputMessage Message(int kind, std::string text, int line) {
    return {kind, std::move(text), line, {}, {}};
}

TOutputMessage Result(int line, std::vector<std::string> headings, std::vector<std::string> rows) {
    return {mkQueryResult, "", line, std::move(headings), std::move(rows)};
}

namespace {

// Gives -1 when there is no statement, so an error or output outside any statement can still be
// recorded.
int LineOf(const std::shared_ptr<IStatement>& statement) {
    return statement ? statement->GetDebugInfo()->GetBeginLine() : -1;
}

} // namespace

void TRecordingDebugger::OnException(rtl::Exception& exception, TRoutine&, bool& handled,
                                     const std::shared_ptr<IStatement>& statement) {
    // The enclosing statement lists offer the same error again.
    if (&exception != lastErrorAddress_)
        errors.push_back(std::to_string(LineOf(statement)) + ": " + exception.Message());
    // Works only while the error is being handled: outside a catch handler current_exception gives
    // null, and nothing would hold the object whose address is compared above.
    lastError_ = std::current_exception();
    lastErrorAddress_ = &exception;
    // Set on repeated offers too, so an error refused at the inner statement is also refused by
    // the lists around it.
    handled = goOnAfterErrors;
}

// Adds exactly one entry to steps and one to stack, so the two lists share an index: stack[i]
// tells the call under which steps[i] ran.
void TRecordingDebugger::BeforeStatement(TRoutine& routine, const std::shared_ptr<IBlock>&,
                                         const std::shared_ptr<IStatement>& statement) {
    TProgram& program = routine.Program();
    steps.push_back(program.RoutineDisplayName(routine) + ":" + std::to_string(LineOf(statement)));
    if (program.CallStack().Count() == 0) return stack.push_back("");
    const TStackEntry& entry = program.CallStack().GetEntry(0);
    stack.push_back(program.RoutineDisplayName(*entry.Caller) + "->" +
                    program.RoutineDisplayName(*entry.Called) + ":" + std::to_string(entry.Line) + "(" +
                    entry.Arguments + ")");
}

// Types are written as the numbers of their enum: types 3 and 1 with sizes 0 and 20 give
// "3/0,1/20".
std::string ColumnTypes(data::TDataSet& dataSet) {
    std::string types;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const data::TField& field = *dataSet.Fields()[i];
        types += (i > 0 ? "," : "") + std::to_string(static_cast<int>(field.DataType())) + "/" +
                 std::to_string(field.Size());
    }
    return types;
}

// Copies the whole result into strings during the call, so the record does not depend on the
// result living on afterwards.
void TRecordingDebugger::Output(TDebugMessageKind kind, std::u16string text,
                                const std::shared_ptr<core::IQueryResult>& result,
                                const std::shared_ptr<IStatement>& statement, TRoutine&) {
    TOutputMessage message{kind, rtl::Utf16ToUtf8(text), LineOf(statement), {}, {}};
    // Counted before the data set is touched, so that reading the rows cannot change the answer.
    if (result && result->HasMoreResults()) ++resultsOutputWithMorePending;
    if (result && result->HasResultSet()) {
        data::TDataSet& dataSet = *result->GetDataSet();
        columnTypes.push_back(ColumnTypes(dataSet));
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            message.headings.push_back(dataSet.Fields()[i]->DisplayLabel());
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
            std::string row;
            for (int i = 0; i < dataSet.FieldCount(); ++i) {
                if (i > 0) row += "|";
                data::TField* field = dataSet.Fields()[i];
                // Null is asked for first because an empty string and NULL must give different
                // rows.
                row += field->IsNull() ? "NULL" : field->AsString();
            }
            message.rows.push_back(row);
        }
    }
    outputs.push_back(std::move(message));
}

// In the initialisers the name means the parameter, not the member, so program does not depend on
// the member having been set first.
TDBAProgramRunner::TDBAProgramRunner(std::shared_ptr<core::IDBAConnection> connection)
    : connection(connection), program(std::make_shared<TSchema>(), connection) {}

// Replaces the text of the program's one main routine. Errors from compiling go to the caller, and
// the reference is good only while the runner lives.
TRoutine& TDBAProgramRunner::CompileMain(std::string_view text) {
    TRoutine& main = program.MainRoutine();
    main.SetText(rtl::Utf8ToUtf16(text));
    main.Compile();
    return main;
}

std::string TDBAProgramRunner::Run() {
    // Replaced before the run and kept after it, so a test can read what this run logged.
    monitor = std::make_unique<testsupport::SQLMonitorLog>();
    try {
        RunProgram(program, debugger);
    } catch (const rtl::Exception& error) {
        return error.Message();
    }
    return "";
}

namespace {

// Searches depth first and looks at a block's own symbols before its nested blocks, so an outer
// declaration wins over an inner one of the same name. A symbol of another kind does not end the
// search, and statements that are not themselves blocks are not entered.
std::shared_ptr<TDBAVariable> FindIn(const std::shared_ptr<IBlock>& block, std::string_view name) {
    if (const auto symbol = std::dynamic_pointer_cast<TDBAVariable>(block->FindLocalSymbol(name)))
        return symbol;
    const auto statements = block->GetStatements();
    for (int i = 0; i < statements->Count(); ++i)
        if (const auto nested = std::dynamic_pointer_cast<IBlock>(statements->GetStatement(i)))
            if (auto found = FindIn(nested, name)) return found;
    return nullptr;
}

} // namespace

std::shared_ptr<TDBAVariable> TDBAProgramRunner::Variable(std::string_view name) const {
    auto variable = FindIn(const_cast<TDBAProgram&>(program).MainRoutine().Block(), name);
    EXPECT_TRUE(variable) << name;
    return variable;
}

// Only connection exceptions become text; others leave the method. Unlike Run, it does not renew
// the monitor log.
std::string TDBAProgramRunner::Outcome(std::string_view text, const std::vector<std::string>& variables) {
    try {
        CompileMain(text);
        RunProgram(program, debugger);
    } catch (const core::EDBAConnectionException& error) {
        return "error " + std::to_string(error.ErrorCode()) + ": " + error.ErrorMessage();
    }
    std::string row;
    for (const std::string& name : variables)
        row += (row.empty() ? "" : "|") + ValueOf(name);
    return row;
}

std::string TDBAProgramRunner::ValueOf(std::string_view name) const {
    const auto variable = Variable(name);
    if (!variable) return "<none>";
    const auto value = variable->GetValue();
    return value->IsNull() ? "NULL" : value->AsString().AsString();
}

namespace {

std::string Lower(std::string text) {
    // Taken as unsigned char because isalnum and tolower are undefined for negative values, which
    // bytes above 127 may have as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return std::isalnum(c) ? static_cast<char>(std::tolower(c)) : '_';
    });
    return text;
}

// The process id keeps two test runs against one server (two builds, two worktrees) off each
// other's databases; a suffix too long for the server's 64 characters is cut and told apart by
// its hash.
std::string ScenarioDatabaseName(const std::string& suffix) {
    constexpr size_t kLongest = 64;
    const std::string tail = std::string(testsupport::kServerConnectionTag) + "_" + std::to_string(getpid());
    std::string base = "dbai_" + Lower(suffix);
    if (base.size() + tail.size() > kLongest) {
        const std::string hash = "_" + std::to_string(std::hash<std::string>{}(suffix) % 100000);
        // The tail is kept whole and only the suffix part is cut. With a tail of 12 and a hash
        // part of 6 characters, base is cut to 46, and 46 + 6 + 12 gives 64.
        base.resize(kLongest - tail.size() - hash.size());
        base += hash;
    }
    return base + tail;
}

} // namespace

TScenarioDatabase::TScenarioDatabase(const testsupport::ServerSettings& settings, const std::string& suffix)
    : name(ScenarioDatabaseName(suffix)), settings_(settings), session_(settings) {
    // Clears what an earlier process with the same id may have left, since CREATE DATABASE would
    // fail on it.
    session_.Execute("DROP DATABASE IF EXISTS " + name);
    session_.Execute("CREATE DATABASE " + name);
    session_.Execute("USE " + name);
    session_.Execute("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(20))");
    session_.Execute("INSERT INTO t VALUES (1,'a'),(2,'b'),(3,'c')");
    // Sent as one statement with its inner semicolons; DELIMITER is a command of the client
    // program and not needed here. SET stands on the third line of the text.
    session_.Execute("CREATE PROCEDURE p_scale(INOUT x INT, IN k INT)\nBEGIN\n  SET x = x * k;\nEND");
    session_.Execute("CREATE FUNCTION f_add(a INT, b INT) RETURNS INT RETURN a + b");
    session_.Execute("CREATE PROCEDURE p_out(OUT o INT) BEGIN SET o = 42; END");
}

TScenarioDatabase::~TScenarioDatabase() {
    try {
        session_.Execute("DROP DATABASE IF EXISTS " + name);
    } catch (const testsupport::ServerError&) {
    }
}

std::vector<std::string> TScenarioDatabase::Rows(const std::string& sql) {
    std::vector<std::string> rows;
    for (const auto& row : session_.Query(sql)) {
        std::string text;
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0) text += "|";
            text += row[i] ? *row[i] : "NULL";
        }
        rows.push_back(text);
    }
    return rows;
}

// Reads all rows but reports the first alone.
std::string TScenarioDatabase::Outcome(const std::string& sql) {
    try {
        const auto rows = Rows(sql);
        return rows.empty() ? "no row" : rows.front();
    } catch (const testsupport::ServerError& error) {
        return "error " + std::to_string(error.code) + ": " + error.what();
    }
}

// A session apart from session_, so user variables and other session state are not shared between
// the two.
std::shared_ptr<core::IDBAConnection> TScenarioDatabase::Connect() {
    auto connection = testsupport::NewServerConnection(settings_, name);
    connection->Connect();
    return connection;
}

std::string Literal(const std::shared_ptr<core::IRODataValue>& value) {
    return TSQLWriter::WriteExpression(std::make_shared<TLiteral>(value));
}

} // namespace engine
