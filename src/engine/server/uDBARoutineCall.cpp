#include "engine/server/uDBARoutineCall.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/uStringUtils.h"
#include "engine/local/uStrictAssignment.h"
#include "engine/server/uDBABlock.h"
#include "engine/server/uDBAExecutableLineFiller.h"
#include "engine/server/uDBAInterpreter.h"
#include "engine/server/uDBAProgram.h"
#include "engine/server/uDebugSQLWriter.h"
#include "engine/server/uDeclaredLocals.h"
#include "engine/sql/uSQLWriter.h"
#include "parser/uGrammar.h"
#include "parser/uParser.h"
#include "parser/uTokens.h"
#include "platform/data/Component.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Utf.h"

namespace engine {

namespace {

constexpr int kErrorFunctionWithoutReturn = 1321;
constexpr int kErrorNotVariableArgument = 1414;
constexpr int kErrorRecursiveFunction = 1424;
constexpr int kErrorRecursionLimit = 1456;
constexpr int kErrorResultSetFromFunction = 1415;
constexpr int kErrorDynamicSqlInFunction = 1336;
constexpr int kErrorCommitInFunction = 1422;
constexpr int kErrorAutocommitInFunction = 1445;
constexpr int kErrorOperandColumns = 1241;
constexpr int kErrorCannotCastRow = 4078;
constexpr int kNoteRoutineLine = 4094;
constexpr int kErrorUnknownSystemVariable = 1193;
// A routine or a savepoint.
constexpr int kErrorDoesNotExist = 1305;
constexpr int kErrorWrongArgumentCount = 1318;
constexpr int kErrorDataTruncated = 1265;

// The routine compiled, or left uncompiled with why it runs on the server in `why` while its text
// does not compile, so that every call of it runs on the server alike; with the program's
// RaiseCompileErrors set, every call fails instead.
TRoutine* Compiled(TRoutine* routine, TRunsOnServer& why) {
    if (!routine || routine->Compiled()) return routine;
    try {
        routine->Compile();
    } catch (const core::EDBAConnectionException&) {
        throw;
    } catch (const data::EAbort&) {
        throw;
    } catch (const rtl::Exception& error) {
        // A fault of the text, or a construct the grammar does not read.
        if (DBAProgramOf(*routine).RaiseCompileErrors()) throw;
        why = RunsOnServerBecause(*routine, error);
    }
    return routine;
}

std::string BareName(const TRoutine& routine) {
    TProgram& program = routine.Program();
    const core::TIdentifierManager& identifiers = program.IdentifierManager();
    return identifiers.UnquoteIdentifier(
        identifiers.SplitIdentifier(routine.Name(), program.GetDefaultSchema()).name);
}

std::string RecursionLimitMessage(std::int64_t limit, const TRoutine& routine) {
    return rtl::Format("Recursive limit %d (as set by the max_sp_recursion_depth variable) was exceeded for "
                       "routine %s",
                       static_cast<int>(limit), BareName(routine));
}

// The server refuses recursive functions always, and a procedure that is already running as many
// times as the session's max_sp_recursion_depth allows.
void CheckRecursion(core::IDBAConnection& connection, TRoutine& callingRoutine, TRoutine& routine) {
    const int running = routine.Program().CallStack().CountOf(routine);
    if (&callingRoutine != &routine && running == 0) return;
    if (routine.Kind() == rkFunction)
        core::RaiseMySQLError("Recursive stored functions and triggers are not allowed",
                              kErrorRecursiveFunction);
    const auto limit = connection.Evaluate(u"@@max_sp_recursion_depth", true, 0)->AsInteger();
    const std::int64_t depth = core::VariantToInt64(limit);
    if (running <= depth) return;
    core::RaiseMySQLError(RecursionLimitMessage(depth, routine), kErrorRecursionLimit);
}

std::shared_ptr<IDBAParameter> Parameter(const TRoutine& routine, int index) {
    const auto parameter = std::dynamic_pointer_cast<IDBAParameter>(routine.Block()->GetSymbol(index));
    RTL_ASSERT(parameter);
    return parameter;
}

std::string Lowered(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The name the server gives the parameter's type when it refuses a row for it.
std::string ServerTypeName(const core::TDatatypeCharacteristics& type) {
    const std::string declared = Lowered(type.TypeName);
    const bool isUnsigned = declared.find("unsigned") != std::string::npos;
    std::string name = declared.substr(0, declared.find_first_of(" ("));
    static constexpr std::pair<std::string_view, std::string_view> kSynonyms[] = {
        {"integer", "int"},     {"bool", "tinyint"},    {"boolean", "tinyint"},  {"dec", "decimal"},
        {"numeric", "decimal"}, {"fixed", "decimal"},   {"real", "double"},      {"character", "char"},
        {"nchar", "char"},      {"binary", "char"},     {"nvarchar", "varchar"}, {"varbinary", "varchar"},
        {"text", "blob"},       {"tinytext", "blob"},   {"mediumtext", "blob"},  {"longtext", "blob"},
        {"tinyblob", "blob"},   {"mediumblob", "blob"}, {"longblob", "blob"},    {"middleint", "mediumint"},
        {"int1", "tinyint"},    {"int2", "smallint"},   {"int3", "mediumint"},   {"int4", "int"},
        {"int8", "bigint"},     {"float4", "float"},    {"float8", "double"},    {"long", "mediumtext"}};
    for (const auto& [synonym, server] : kSynonyms)
        if (name == synonym) name = server;
    if (isUnsigned && type.DataType == core::dtInteger) name += " unsigned";
    return name;
}

// Whether the argument is a row the server computes: a query in parentheses or a list of values.
// Where the row has several columns, the parameter's store refuses it.
bool IsRowArgument(const IExpression& argument) {
    if (const auto* brackets = dynamic_cast<const IBrackets*>(&argument)) {
        const auto* query = dynamic_cast<const TDBAServerSideExpression*>(brackets->GetExpression().get());
        if (!query) return false;
        const std::string text = Lowered(rtl::Utf16ToUtf8(query->Text().substr(0, 6)));
        return text.starts_with("select") || text.starts_with("with");
    }
    const auto* row = dynamic_cast<const TDBAServerSideExpression*>(&argument);
    return row && row->Text().starts_with(u"(");
}

// Binds an argument under the caller's sql_mode, as the server binds it. The main block has no mode of
// its own but runs under the session's, asked only when a strict store refuses the value.
void BindArgument(IAssignable& parameter, const std::shared_ptr<core::IRODataValue>& value,
                  TRoutine& callingRoutine, core::IDBAConnection& connection) {
    try {
        AssignStrictly(parameter, value, callingRoutine);
    } catch (const core::EDBAConnectionException&) {
        if (callingRoutine.SqlMode()) throw;
        std::string sessionMode = connection.Evaluate(u"@@SESSION.sql_mode", true, 0)->AsString().AsString();
        if (IsStrictSqlMode(sessionMode)) throw;
        callingRoutine.SetSqlMode(std::move(sessionMode));
        const rtl::ScopeExit modeless([&] { callingRoutine.SetSqlMode(std::nullopt); });
        AssignStrictly(parameter, value, callingRoutine);
    }
}

// The parameters' values, restored however the call ends.
class TSavedParameters {
public:
    explicit TSavedParameters(const TRoutine& routine) : routine_(routine) {
        for (int i = 0; i < routine.Block()->SymbolCount(); ++i)
            values_.push_back(Parameter(routine, i)->GetValue()->Clone());
    }
    ~TSavedParameters() {
        for (int i = 0; i < static_cast<int>(values_.size()); ++i)
            Parameter(routine_, i)->SetValue(values_[i]);
    }
    TSavedParameters(const TSavedParameters&) = delete;
    TSavedParameters& operator=(const TSavedParameters&) = delete;

private:
    const TRoutine& routine_;
    std::vector<std::shared_ptr<core::IRODataValue>> values_;
};

// The length of a read of a session setting ("@@autocommit", "@@SESSION.`autocommit`") at `at`,
// whose name goes to `name`; 0 where none stands there or the read is of the global value.
std::size_t SessionReadAt(std::string_view text, std::size_t at, std::string& name) {
    if (text.substr(at, 2) != "@@") return 0;
    std::size_t end = at + 2;
    const std::size_t first = NamePartAt(text, end, name);
    if (first == 0) return 0;
    end += first;
    if (end < text.size() && text[end] == '.') {
        if (!core::SameText(name, "SESSION") && !core::SameText(name, "LOCAL")) return 0;
        const std::size_t second = NamePartAt(text, end + 1, name);
        if (second == 0) return 0;
        end += 1 + second;
    }
    return end - at;
}

bool NamesAutocommit(std::string_view name) {
    std::string setting;
    if (name.starts_with("@@")) {
        if (SessionReadAt(name, 0, setting) != name.size()) return false;
    } else if (NamePartAt(name, 0, setting) != name.size()) {
        return false;
    }
    return core::SameText(setting, "autocommit");
}

// A system variable as the target of a local SET, also where written with "@@".
bool IsAutocommit(const IAssignable& target) {
    const auto* setting =
        target.TypedVariable() ? nullptr : dynamic_cast<const TDBAExternalVariable*>(&target);
    return setting &&
           (dynamic_cast<const TDBASystemVariable*>(setting) || setting->GetName().starts_with("@@")) &&
           NamesAutocommit(setting->GetName());
}

// Whether a SET the server runs assigns autocommit ("SET SESSION autocommit = 1").
bool SetsAutocommit(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || !core::SameText(text.substr(start, 4), "SET ")) return false;
    constexpr std::string_view kName = "autocommit";
    for (std::size_t at = start; at + kName.size() <= text.size(); ++at) {
        if (!core::SameText(text.substr(at, kName.size()), kName)) continue;
        const std::size_t end = at + kName.size();
        if ((at > 0 && IsNameCharacter(text[at - 1])) || (end < text.size() && IsNameCharacter(text[end])))
            continue;
        const std::size_t next = text.find_first_not_of(" \t\r\n`", end);
        if (next != std::string_view::npos && (text[next] == '=' || text[next] == ':')) return true;
    }
    return false;
}

// While the debugger's own transaction holds a stepped function's statements, this session variable
// is 1; NULL otherwise.
constexpr const char* kOwnFunctionTransaction = "@debugger_internal_function_transaction";

// Every statement of a routine, in nested blocks and handler bodies too, whether it runs or not:
// the walk that finds its lines meets them all.
class TRoutineWalker : public TDBAExecutableLineFiller {
public:
    TRoutineWalker() : TDBAExecutableLineFiller(lines_) {}

private:
    core::TIntegerList lines_;
};

class TBlockCollector : public TRoutineWalker {
public:
    void VisitBlock(const std::shared_ptr<IBlock>& block) override {
        blocks.push_back(block);
        TRoutineWalker::VisitBlock(block);
    }

    std::vector<std::shared_ptr<IBlock>> blocks;
};

class TFunctionRefusalFinder : public TRoutineWalker {
public:
    void VisitServerSideStatement(const std::shared_ptr<TDBAServerSideStatement>& statement) override {
        resultSet = resultSet || statement->ReturnsRows();
        setsAutocommit = setsAutocommit || SetsAutocommit(statement->Text());
        if (statement->RefusedInFunction() == kErrorDynamicSqlInFunction)
            dynamicSql = true;
        else if (statement->RefusedInFunction() != 0)
            commits = true;
    }
    void VisitAssignation(const std::shared_ptr<IAssignation>& statement) override {
        setsAutocommit = setsAutocommit || IsAutocommit(*statement->GetTarget());
        TRoutineWalker::VisitAssignation(statement);
    }
    void VisitMultiAssignation(const std::shared_ptr<IMultiAssignation>& statement) override {
        for (int i = 0; i < statement->Count(); ++i)
            setsAutocommit = setsAutocommit || IsAutocommit(*statement->GetItem(i)->GetTarget());
        TRoutineWalker::VisitMultiAssignation(statement);
    }

    bool resultSet = false;
    bool dynamicSql = false;
    bool setsAutocommit = false;
    bool commits = false;
};

// A function may call no procedure that has a statement running dynamic SQL, sending a result set
// or ending a transaction, whether that statement would run or not: the server refuses the CALL
// before the procedure runs, and says the first of these that it finds.
void CheckAllowedInFunction(TRoutine& routine) {
    if (routine.Kind() != rkProcedure || !RunsInAFunction(routine.Program())) return;
    TFunctionRefusalFinder finder;
    routine.Block()->Accept(finder);
    if (finder.dynamicSql)
        core::RaiseMySQLError("Dynamic SQL is not allowed in stored function or trigger",
                              kErrorDynamicSqlInFunction);
    if (finder.resultSet)
        core::RaiseMySQLError("Not allowed to return a result set from a function",
                              kErrorResultSetFromFunction);
    if (finder.setsAutocommit)
        core::RaiseMySQLError("Not allowed to set autocommit from a stored function or trigger",
                              kErrorAutocommitInFunction);
    if (finder.commits)
        core::RaiseMySQLError("Explicit or implicit commit is not allowed in stored function or trigger",
                              kErrorCommitInFunction);
}

// The definer a routine's CREATE text names ("`aud_def`@`%`" as aud_def@%), where its statements run
// with the definer's rights (SQL SECURITY DEFINER, the default); empty for SQL SECURITY INVOKER.
std::string DefinerWithRights(const std::u16string& createText) {
    const std::string text = rtl::Utf16ToUtf8(createText.substr(0, createText.find(u'(')));
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || !core::ContainsText(text.substr(0, equals), "DEFINER")) return {};
    std::string definer;
    for (std::size_t i = text.find_first_not_of(" \t\r\n", equals + 1);
         i != std::string::npos && i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]));
         ++i) {
        if (text[i] != '`') definer += text[i];
    }
    // The server writes its characteristics ahead of the body.
    const std::string head = Lowered(rtl::Utf16ToUtf8(createText.substr(0, 4096)));
    for (std::size_t at = head.find("security"); at != std::string::npos;
         at = head.find("security", at + 1)) {
        const std::size_t word = head.find_first_not_of(" \t\r\n", at + 8);
        if (word != std::string::npos && head.compare(word, 7, "invoker") == 0) return {};
        if (word != std::string::npos && head.compare(word, 7, "definer") == 0) break;
    }
    return definer;
}

// Stepped, a routine's statements run as the session's user, with its rights and as its
// CURRENT_USER(): Output says so, once per routine and run, where the server would run them as
// another definer.
void NoteDefinersRights(TRoutine& routine, TRoutine& callingRoutine,
                        const std::shared_ptr<IDebugger>& debugger,
                        const std::shared_ptr<IStatement>& statement) {
    TDBAProgram& program = DBAProgramOf(routine);
    if (program.DefinersNoted().contains(&routine)) return;
    program.DefinersNoted().insert(&routine);
    const std::string definer = DefinerWithRights(routine.Text());
    if (definer.empty()) return;
    const std::optional<std::string>& user = program.SessionUser();
    if (!user || core::SameText(definer, *user)) return;
    debugger->Output(
        mkInformation,
        rtl::Utf8ToUtf16(rtl::Format(
            "%s %s runs on the server as its definer %s (SQL SECURITY DEFINER); stepped, its "
            "statements run as %s, with that user's privileges, and CURRENT_USER() names that user",
            std::string(RoutineKindNames[routine.Kind()]), UnquotedQualifiedName(routine), definer, *user)),
        nullptr, statement, callingRoutine);
}

// A routine entered again while it runs has locals and cursors of its own on every level, as on
// the server: the running level's are put aside for the call and come back however it ends.
// (Its parameters are TSavedParameters'.)
class TSavedLevel {
public:
    explicit TSavedLevel(const TRoutine& routine) {
        if (routine.Program().CallStack().CountOf(routine) == 0) return;
        TBlockCollector collector;
        routine.Block()->Accept(collector);
        for (const std::shared_ptr<IBlock>& block : collector.blocks) {
            if (block == routine.Block()) continue;
            for (int i = 0; i < block->SymbolCount(); ++i)
                if (const auto variable = std::dynamic_pointer_cast<ICustomVariable>(block->GetSymbol(i)))
                    values_.emplace_back(variable, variable->GetValue()->Clone());
            if (const auto dbaBlock = std::dynamic_pointer_cast<IDBABlock>(block))
                for (int i = 0; i < dbaBlock->CursorCount(); ++i)
                    cursors_.emplace_back(&dbaBlock->GetCursor(i), dbaBlock->GetCursor(i).PutAside());
        }
    }
    ~TSavedLevel() {
        // Stores mark the locals as not mirrored: the next statement that reads one sends it again.
        for (auto& [variable, value] : values_)
            variable->SetValue(value);
        for (auto& [cursor, query] : cursors_)
            cursor->Restore(std::move(query));
    }
    TSavedLevel(const TSavedLevel&) = delete;
    TSavedLevel& operator=(const TSavedLevel&) = delete;

private:
    std::vector<std::pair<std::shared_ptr<ICustomVariable>, std::shared_ptr<core::IRODataValue>>> values_;
    std::vector<std::pair<TDBACursor*, std::unique_ptr<data::TDataSet>>> cursors_;
};

// The user variable that keeps the caller's value of a session setting at that call depth.
std::string SavedSetting(const char* setting, int depth) {
    return rtl::Format("@debugger_internal_%s_%d", setting, depth);
}

constexpr const char* kNoSelectLimit = "18446744073709551615";

// The call-stack entry, and for the time of the body the routine's schema as the current database
// and the sql_mode the routine was created under as the session's, as the server runs a routine.
// As the server does, the end of the call also gives back the session's character sets, which a SET
// NAMES in the body would otherwise leave changed under the debugger's own UTF-8 text, and after a
// function the caller's LAST_INSERT_ID(): a function runs within its caller's statement.
class TCallFrame {
public:
    // A `statementStart` pins the clock for the call (see statementStart_).
    TCallFrame(core::IDBAConnection& connection, TRoutine& callingRoutine, TRoutine& routine,
               std::string arguments, int line, std::optional<std::string> statementStart)
        : connection_(connection), program_(routine.Program()), routine_(routine),
          sqlMode_(routine.CreatedSqlMode()), function_(routine.Kind() == rkFunction),
          callersSqlMode_(routine.SqlMode()), statementStart_(std::move(statementStart)) {
        program_.CallStack().Push(callingRoutine, routine, std::move(arguments), line);
        // A SET in the body changes the mode of this call only; a running level of the same
        // routine gets its own back.
        routine_.SetSqlMode(sqlMode_);
        try {
            previousDatabase_ = connection_.GetCurrentDatabase();
            connection_.UseDatabase(GetRoutineSchema(routine));
            if (sqlMode_ || function_) {
                // One saved state per call depth: a nested call saves its caller's.
                savedAt_ = program_.CallStack().Count();
                connection_.ExecSQL("SET " + SaveAssignments());
            }
        } catch (...) {
            routine_.SetSqlMode(callersSqlMode_);
            program_.CallStack().Pop();
            throw;
        }
    }
    ~TCallFrame() {
        try {
            if (savedAt_ > 0) connection_.ExecSQL("SET " + RestoreAssignments());
            // Without a current database before the call there is nothing to go back to.
            if (!previousDatabase_.empty()) connection_.UseDatabase(previousDatabase_);
        } catch (const rtl::Exception&) {
        }
        routine_.SetSqlMode(callersSqlMode_);
        program_.CallStack().Pop();
    }
    TCallFrame(const TCallFrame&) = delete;
    TCallFrame& operator=(const TCallFrame&) = delete;

private:
    std::string SaveAssignments() const {
        std::string assignments;
        if (sqlMode_)
            assignments =
                rtl::Format("%s = @@sql_mode, %s = @@character_set_client, %s = @@collation_connection, "
                            "%s = @@character_set_results, sql_mode = %s",
                            Saved("sql_mode"), Saved("character_set_client"), Saved("collation_connection"),
                            Saved("character_set_results"),
                            core::QuoteEscapedBuffer(*sqlMode_, core::TEscapeMode::Quote));
        if (LiftsSelectLimit())
            core::AppendWithDelimiter(assignments,
                                      Saved("sql_select_limit") +
                                          " = @@sql_select_limit, sql_select_limit = " + kNoSelectLimit,
                                      ", ");
        if (function_)
            core::AppendWithDelimiter(assignments, Saved("last_insert_id") + " = LAST_INSERT_ID()", ", ");
        if (statementStart_)
            // Kept only where the session had set it: its @@timestamp stood still since it was read.
            core::AppendWithDelimiter(
                assignments,
                rtl::Format("%s = IF(ABS(@@timestamp - %s) < 0.0000005, @@timestamp, NULL), "
                            "timestamp = @@timestamp",
                            Saved("timestamp"), *statementStart_),
                ", ");
        return assignments;
    }
    std::string RestoreAssignments() const {
        std::string assignments;
        if (sqlMode_)
            // The results too, which the server leaves as the body set them: this connection reads
            // every result as the character set it connected with.
            assignments =
                rtl::Format("sql_mode = %s, character_set_client = %s, collation_connection = %s, "
                            "character_set_results = %s",
                            SavedOrCurrent("sql_mode"), SavedOrCurrent("character_set_client"),
                            SavedOrCurrent("collation_connection"), SavedOrCurrent("character_set_results"));
        if (LiftsSelectLimit())
            core::AppendWithDelimiter(assignments, "sql_select_limit = " + SavedOrCurrent("sql_select_limit"),
                                      ", ");
        // LAST_INSERT_ID(n) sets what LAST_INSERT_ID() returns, and a SET changes no count the
        // routine reads: the debugger keeps its own ROW_COUNT() and FOUND_ROWS().
        if (function_)
            core::AppendWithDelimiter(
                assignments,
                rtl::Format("%s = LAST_INSERT_ID(%s)", Saved("last_insert_id"), Saved("last_insert_id")),
                ", ");
        if (statementStart_)
            // 0 lets the clock run again.
            core::AppendWithDelimiter(assignments,
                                      rtl::Format("timestamp = IFNULL(%s + 0, 0)", Saved("timestamp")), ", ");
        return assignments;
    }
    // No statement of a stored program obeys the session's sql_select_limit: the outermost call
    // lifts it for its time.
    bool LiftsSelectLimit() const { return savedAt_ == 1; }
    std::string Saved(const char* setting) const { return SavedSetting(setting, savedAt_); }
    // A restore that cannot fail: should the saved value be gone, the setting stays as it is rather
    // than the server's refusal of NULL taking the place of what the routine raised.
    std::string SavedOrCurrent(const char* setting) const {
        return rtl::Format("IFNULL(%s, @@%s)", Saved(setting), setting);
    }

    core::IDBAConnection& connection_;
    TProgram& program_;
    TRoutine& routine_;
    const std::optional<std::string> sqlMode_;
    const bool function_;
    // The mode a running level of the routine had reached.
    const std::optional<std::string> callersSqlMode_;
    std::string previousDatabase_;
    // The call depth whose settings were saved; 0 when none were.
    int savedAt_ = 0;
    // The outermost stepped function's NOW() is its calling statement's, which the server's
    // timestamp holds for every statement of the function and of the routines it calls: a
    // timestamp the session set stays, else the clock runs again after the call.
    const std::optional<std::string> statementStart_;
};

// A stepped function is part of one statement of its caller, which the server runs as a whole: its
// table changes are rolled back with that statement when the function fails or the run is reset
// inside it, and kept otherwise. The debugger sends the function's statements one by one, so a
// transaction of its own holds them (a savepoint inside one the session has open). A function can end
// no transaction itself, and what its handlers take rolls nothing back. Only the outermost stepped
// function of a statement is one: those it calls run inside it.
class TFunctionStatement {
public:
    TFunctionStatement(core::IDBAConnection& connection, const TRoutine& routine)
        : connection_(connection), program_(DBAProgramOf(routine)) {
        if (routine.Kind() != rkFunction || RunsInAFunction(routine.Program())) return;
        const TTransactionState state = ReadStatementStart(OpeningReference(routine));
        // Where the server cannot tell, a transaction of the debugger's could end the session's.
        if (!state.Open) return;
        // Without autocommit a savepoint opens the transaction that the next statement would; with it,
        // a START TRANSACTION would also unlock the session's LOCK TABLES.
        const bool own = !*state.Open && state.Autocommit;
        connection_.ExecSQL(own ? rtl::Format("SET autocommit = 0, %s = 1", kOwnFunctionTransaction)
                                : "SAVEPOINT " + std::string(kSavepoint));
        holds_ = own ? hOwnTransaction : hSavepoint;
    }
    // Rolls back unless the function completed.
    ~TFunctionStatement() {
        if (holds_ == hNothing) return;
        try {
            const bool savepoint = holds_ == hSavepoint;
            const auto rolledBack = connection_.Execute(
                savepoint ? "ROLLBACK TO SAVEPOINT " + std::string(kSavepoint) : "ROLLBACK");
            if (rolledBack->WarningCount() > 0) KeepRollbackWarnings();
            // Only after the rollback: autocommit back on commits what is open.
            if (!savepoint) connection_.ExecSQL(kOwnTransactionEnds);
        } catch (...) {
            // The session failed, or a reset ends the statement: the reset rolls back what is open
            // and puts autocommit back.
        }
    }
    TFunctionStatement(const TFunctionStatement&) = delete;
    TFunctionStatement& operator=(const TFunctionStatement&) = delete;

    // The function returned: its changes stay, as the caller's statement's.
    void Complete() {
        const THolds holds = std::exchange(holds_, hNothing);
        if (holds == hOwnTransaction) return void(connection_.ExecSQL(kOwnTransactionEnds));
        if (holds != hSavepoint) return;
        try {
            connection_.ExecSQL("RELEASE SAVEPOINT " + std::string(kSavepoint));
        } catch (const core::EDBAConnectionException& error) {
            // A deadlock that a handler of the function took ended the transaction and the savepoint.
            if (error.ErrorCode() != kErrorDoesNotExist) throw;
        }
    }

    // When the calling statement began, as the server's @@timestamp shows it; none where the server
    // cannot tell a timestamp the session set from its clock.
    const std::optional<std::string>& StatementStart() const { return statementStart_; }

private:
    enum THolds : std::uint8_t { hNothing, hOwnTransaction, hSavepoint };
    static constexpr const char* kSavepoint = "debugger_internal_function_statement";
    static constexpr const char* kOwnTransactionEnds =
        "SET autocommit = 1, @debugger_internal_function_transaction = NULL";

    // A reference to the function that never calls it: for it the server opens and locks every
    // table the function and the routines and triggers it reaches use, before the statement runs,
    // and refuses the statement where it cannot (1792 in a read-only transaction, 1100 for a table
    // that LOCK TABLES left out), as it refuses the caller's statement before the function's first.
    static std::string OpeningReference(const TRoutine& function) {
        TProgram& program = function.Program();
        std::string arguments;
        for (int i = 0; i < function.Block()->SymbolCount(); ++i)
            core::AppendWithDelimiter(arguments, "NULL", ", ");
        return rtl::Format(
            ", IF(0, %s(%s), '')",
            program.IdentifierManager().QuotedQualifiedName(function.Name(), program.GetDefaultSchema()),
            arguments);
    }

    // The session's transaction and the statement's start in one round trip, with what the server
    // refuses before the function runs (see OpeningReference) where `opening` holds a reference.
    TTransactionState ReadStatementStart(const std::string& opening) {
        try {
            const std::string read =
                connection_
                    .Evaluate(u"CONCAT(@@in_transaction * 2 + @@autocommit, ' ', @@timestamp" +
                                  rtl::Utf8ToUtf16(opening) + u")",
                              true, 0)
                    ->AsString()
                    .AsString();
            const std::size_t space = read.find(' ');
            if (space != std::string::npos && space > 0) {
                const int state = read[0] - '0';
                // A server whose timestamp holds whole seconds may start two statements at one.
                if (read.find('.', space) != std::string::npos) statementStart_ = read.substr(space + 1);
                return {state >= 2, state % 2 == 1};
            }
        } catch (const core::EDBAConnectionException& error) {
            // The server's function is not the one stepped: another text, or none saved yet.
            if ((error.ErrorCode() == kErrorDoesNotExist || error.ErrorCode() == kErrorWrongArgumentCount) &&
                !opening.empty())
                return ReadStatementStart({});
            if (error.ErrorCode() != kErrorUnknownSystemVariable) throw;
        }
        return ReadTransactionState(connection_);
    }

    // A changed table that cannot roll back keeps its rows (1196): the server lists that after the
    // error that left the function and where the function stood, where the caller reads it.
    void KeepRollbackWarnings() {
        std::vector<TStoreProblem>& trail = program_.FailureTrail();
        if (trail.empty()) return;
        for (TStoreProblem& warning : ServerWarnings(connection_))
            trail.push_back(std::move(warning));
    }

    core::IDBAConnection& connection_;
    TDBAProgram& program_;
    THolds holds_ = hNothing;
    std::optional<std::string> statementStart_;
};

} // namespace

TTransactionState ReadTransactionState(core::IDBAConnection& connection) {
    const auto integer = [&connection](const char16_t* text, bool asExpression) {
        return core::VariantToInt64(connection.Evaluate(text, asExpression, 0)->AsInteger());
    };
    try {
        const std::int64_t state = integer(u"@@in_transaction * 2 + @@autocommit", true);
        return {state >= 2, state % 2 == 1};
    } catch (const core::EDBAConnectionException& error) {
        if (error.ErrorCode() != kErrorUnknownSystemVariable) throw;
    }
    const bool autocommit = integer(u"@@autocommit", true) != 0;
    try {
        // MySQL has no such variable; its InnoDB lists the session's transaction from 5.5 on.
        return {integer(u"SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE trx_mysql_thread_id = "
                        u"CONNECTION_ID()",
                        false) > 0,
                autocommit};
    } catch (const core::EDBAConnectionException&) {
        return {std::nullopt, autocommit};
    }
}

bool RunsInAFunction(TProgram& program) {
    const TCallStack& stack = program.CallStack();
    for (int i = 0; i < stack.Count(); ++i)
        if (stack.GetEntry(i).Called->Kind() == rkFunction) return true;
    return false;
}

namespace {

// What stands for a read of the setting in a stepped function, around the read as written; empty
// for other names.
std::pair<std::string, std::string> FunctionsRead(std::string_view setting) {
    if (core::SameText(setting, "autocommit"))
        return {rtl::Format("IF(%s, 1, ", kOwnFunctionTransaction), ")"};
    if (core::SameText(setting, "in_transaction"))
        return {rtl::Format("IF(%s, 0, ", kOwnFunctionTransaction), ")"};
    return {};
}

// The text tokens of the symbol's terminals, in order.
void CollectTextTokens(parser::TSymbol& symbol, std::vector<parser::TCustomTextToken*>& tokens) {
    if (symbol.Is<parser::TTerminal>()) {
        parser::TToken* token = static_cast<parser::TTerminal&>(symbol).Token();
        if (auto* text = token ? token->As<parser::TCustomTextToken>() : nullptr) tokens.push_back(text);
        return;
    }
    if (!symbol.Is<parser::TProduction>()) return;
    for (parser::TSymbol* child : static_cast<parser::TProduction&>(symbol).Children())
        if (child) CollectTextTokens(*child, tokens);
}

} // namespace

void ReadAsTheFunctionReads(const TDBAProgram& program, parser::TSymbol& symbol) {
    if (!program.CompilingFunctionReadingSettings()) return;
    std::vector<parser::TCustomTextToken*> tokens;
    CollectTextTokens(symbol, tokens);
    // "@@name" is one token, "@@SESSION.name" three.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        parser::TCustomTextToken* token = tokens[i];
        if (!token->Text().starts_with("@@")) continue;
        std::string name;
        const std::string written(token->Text());
        const bool scoped = i + 2 < tokens.size() && tokens[i + 1]->Text() == ".";
        if (!scoped) {
            if (SessionReadAt(written, 0, name) != written.size()) continue;
            if (const auto [before, after] = FunctionsRead(name); !before.empty())
                token->SetText(before + written + after);
            continue;
        }
        if (SessionReadAt(written + ".x", 0, name) != written.size() + 2) continue;
        parser::TCustomTextToken* setting = tokens[i + 2];
        std::string settingName(setting->Text());
        if (settingName.size() > 1 && settingName.front() == '`')
            settingName = settingName.substr(1, settingName.size() - 2);
        if (const auto [before, after] = FunctionsRead(settingName); !before.empty()) {
            token->SetText(before + written);
            setting->SetText(std::string(setting->Text()) + after);
        }
        i += 2;
    }
}

std::string AsTheFunctionReads(const TDBAProgram& program, std::string text) {
    if (!program.CompilingFunctionReadingSettings() || text.find("@@") == std::string::npos) return text;
    std::string read;
    read.reserve(text.size() + 64);
    std::string name;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\'' || c == '"' || c == '`') {
            // A quoted part ends at its unescaped closing quote; a doubled one stands for itself.
            std::size_t end = i + 1;
            for (; end < text.size() && text[end] != c; ++end)
                if (text[end] == '\\' && c != '`') ++end;
            end = std::min(end + 1, text.size());
            read.append(text, i, end - i);
            i = end;
            continue;
        }
        const std::size_t length = c == '@' ? SessionReadAt(text, i, name) : 0;
        if (length == 0) {
            read += c;
            ++i;
            continue;
        }
        const auto [before, after] = FunctionsRead(name);
        read.append(before).append(text, i, length).append(after);
        i += length;
    }
    return read;
}

std::optional<core::EDBAConnectionException>
ProcedureRecursionBehind(core::IDBAConnection& connection, TProgram& program,
                         const std::vector<TStoreProblem>& conditions) {
    // The procedures the debugger runs, by the name the server's notes give them.
    std::map<std::string, std::pair<int, TRoutine*>> running;
    const TCallStack& stack = program.CallStack();
    for (int i = 0; i < stack.Count(); ++i)
        if (TRoutine* called = stack.GetEntry(i).Called; called->Kind() == rkProcedure) {
            auto& [count, routine] = running[UnquotedQualifiedName(*called)];
            ++count;
            routine = called;
        }
    if (running.empty()) return std::nullopt;
    // Where each routine the server ran stood, innermost first.
    constexpr std::string_view kWhere = " in ";
    std::vector<std::string> chain;
    for (const TStoreProblem& condition : conditions)
        if (const std::size_t at = condition.Message.find(kWhere);
            condition.ErrorCode == kNoteRoutineLine && at != std::string::npos)
            chain.push_back(condition.Message.substr(at + kWhere.size()));
    const std::int64_t limit =
        core::VariantToInt64(connection.Evaluate(u"@@max_sp_recursion_depth", true, 0)->AsInteger());
    std::map<std::string, int> entered;
    for (auto name = chain.rbegin(); name != chain.rend(); ++name) {
        const auto procedure = running.find(*name);
        if (procedure == running.end()) continue;
        if (procedure->second.first + entered[*name]++ > limit)
            return core::MySQLError(RecursionLimitMessage(limit, *procedure->second.second),
                                    kErrorRecursionLimit);
    }
    return std::nullopt;
}

void GiveBackSelectLimit(core::IDBAConnection& connection) {
    // Forgotten: the session's setting is its own again, also should the run end here.
    const std::string saved = SavedSetting("sql_select_limit", 1);
    connection.ExecSQL(
        rtl::Format("SET sql_select_limit = IFNULL(%s, @@sql_select_limit), %s = NULL", saved, saved));
}

void LiftSelectLimit(core::IDBAConnection& connection) {
    connection.ExecSQL(rtl::Format("SET %s = @@sql_select_limit, sql_select_limit = %s",
                                   SavedSetting("sql_select_limit", 1), kNoSelectLimit));
}

// ---- callers

TProcedureCaller::TProcedureCaller(std::shared_ptr<IRoutineCall> call) : call_(std::move(call)) {
    RTL_ASSERT(call_);
}

TRoutine* TProcedureCaller::FindRoutine(TRoutine& callingRoutine, const std::string& schema,
                                        TRunsOnServer& why) const {
    return Compiled(callingRoutine.Program().GetProcedure(call_->GetRoutineName(), schema, false), why);
}

namespace {

// A statement whose ENUM and SET locals (a CALL's arguments) are locals of a block around it,
// declared with their types. One that holds no member takes '' in a store that is not strict, whose
// warning its handler drops: InDeclaringBlock's stand-in, a SET, would give an OUT parameter's value
// back as a SET's members. With `copyBack`, what an OUT or INOUT parameter left in a local goes to
// its session variable, which the pull reads; a SET in the block leaves the call's counts and list
// as they are.
std::string InArgumentsBlock(const std::string& statement, const TDeclaredArguments& declared,
                             bool copyBack) {
    std::string text = "BEGIN NOT ATOMIC ";
    std::string noMember;
    std::string copies;
    for (int i = 0; i < declared.Locals.Count(); ++i) {
        const TDBAVariable& local = *declared.Locals.Items(i);
        const std::string& name = declared.Names[static_cast<std::size_t>(i)];
        const core::TDatatypeCharacteristics& type = local.GetValue()->GetCharacteristics();
        std::string value = local.SessionName();
        if (MayHoldNoMember(local)) {
            noMember += "IF " + value + " = '' THEN BEGIN DECLARE CONTINUE HANDLER FOR " +
                        std::to_string(kErrorDataTruncated) +
                        " BEGIN END; SET STATEMENT sql_mode = '' FOR SELECT '' INTO " + name +
                        "; END; END IF; ";
            value = "NULLIF(" + value + ", '')";
        }
        // The type as the routine declares it: the server accepted the text when it made the routine.
        text += "DECLARE " + name + " " + type.TypeName + " DEFAULT " + value + "; ";
        if (copyBack) copies += "; SET " + local.SessionName() + " = " + name;
    }
    return text + noMember + statement + copies + "; END";
}

// A name as a literal that reads alike whatever the sql_mode.
std::string NameLiteral(const std::string& name) {
    return "CONVERT(X'" + core::BytesToHex(name) + "' USING utf8mb4)";
}

// Whether the callee's parameter by the local's name refused the local's value going in, which the
// server says as it says a refused OUT value: one that takes the value only, or one that gives it
// back too whose type refuses it as a local of that type does. Asked only after such a refusal.
bool RefusedGoingIn(core::IDBAConnection& connection, TRoutine& callingRoutine, const std::string& callee,
                    const TDeclaredArguments& declared, int local, const std::string& name) {
    const core::TIdentifierManager& identifiers = callingRoutine.Program().IdentifierManager();
    const core::TIdentifierParts parts =
        identifiers.SplitIdentifier(callee, GetRoutineSchema(callingRoutine));
    const auto parameter = connection.FirstRowValue(
        *connection
             .ExecuteQueries(
                 "SELECT CONCAT(PARAMETER_MODE, ' ', DTD_IDENTIFIER) FROM information_schema.PARAMETERS "
                 "WHERE SPECIFIC_SCHEMA = " +
                 NameLiteral(identifiers.UnquoteIdentifier(parts.schema)) +
                 " AND SPECIFIC_NAME = " + NameLiteral(identifiers.UnquoteIdentifier(parts.name)) +
                 " AND ROUTINE_TYPE = 'PROCEDURE' AND PARAMETER_NAME = " + NameLiteral(name))
             .front(),
        0);
    if (parameter->IsNull()) return false;
    const std::string modeAndType = parameter->AsString().AsString();
    if (modeAndType.starts_with("IN ")) return true;
    constexpr std::string_view kInOut = "INOUT ";
    if (!modeAndType.starts_with(kInOut)) return false;
    const std::string probe = "BEGIN DECLARE " + DeclaredName(*declared.Locals.Items(local)) + " " +
                              modeAndType.substr(kInOut.size()) + " DEFAULT " +
                              declared.Names[static_cast<std::size_t>(local)] + "; END";
    try {
        connection.ExecSQL(InArgumentsBlock(probe, declared, false));
        return false;
    } catch (const core::EDBAConnectionException& refusal) {
        if (IsClientError(refusal.ErrorCode())) throw;
        return true;
    }
}

// After a CALL in a block failed: the server's list traces the block as well, which the caller's
// handler does not read (ServerWarnings leaves that note out), as with a stepped callee's failure.
// Where a strict store refused what an OUT or INOUT parameter gave a local, the error names the
// local and arose at the CALL, after no note of the callee's: the local is NULL, as the server
// leaves the routine's own, unless the callee's parameter by its name refused it going in.
void AfterFailedCallInBlock(core::IDBAConnection& connection, TRoutine& callingRoutine,
                            const std::string& callee, const core::EDBAConnectionException& error,
                            const TDeclaredArguments& declared) {
    if (IsClientError(error.ErrorCode())) return;
    std::vector<TStoreProblem> list = ServerWarnings(connection);
    const bool atTheCall = std::ranges::none_of(
        list, [](const TStoreProblem& condition) { return condition.ErrorCode == kNoteRoutineLine; });
    const TDBAVariables& locals = declared.Locals;
    const core::TIdentifierManager& identifiers = callingRoutine.Program().IdentifierManager();
    for (int i = 0; atTheCall && error.ErrorCode() == kErrorDataTruncated && i < locals.Count(); ++i) {
        const std::string name = identifiers.UnquoteIdentifier(declared.Names[static_cast<std::size_t>(i)]);
        if (error.ErrorMessage() == "Data truncated for column '" + name + "' at row 0" &&
            !RefusedGoingIn(connection, callingRoutine, callee, declared, i, name))
            locals.Items(i)->SetValue(core::NullDataValue());
    }
    DBAProgramOf(callingRoutine).FailureTrail() = std::move(list);
}

} // namespace

void TProcedureCaller::CallOnServer(TServerCallContext& context, const std::string& argumentText,
                                    const TDBAVariables& variables,
                                    const TDeclaredArguments& declared) const {
    // The arguments' evaluation may have run a handler since the call took the connection.
    std::string leading;
    core::IDBAConnection& connection = RoutineConnection(context.CallingRoutine, leading);
    std::string text = rtl::Format("CALL %s(%s)", call_->GetRoutineName(), argumentText);
    const bool inBlock = declared.Locals.Count() > 0;
    if (inBlock) text = InArgumentsBlock(text, declared, true);
    int replyWarningCount = 0;
    try {
        replyWarningCount = ReportResults(ExecuteWithPush(connection, variables, text, leading), variables,
                                          context.CallingRoutine, context.Debugger, context.Statement, false);
    } catch (const core::EDBAConnectionException& error) {
        if (inBlock)
            AfterFailedCallInBlock(connection, context.CallingRoutine, call_->GetRoutineName(), error,
                                   declared);
        throw;
    }
    PullTargetsWithWarnings(connection, context.CallingRoutine, context.Block, context.Debugger,
                            context.Statement, variables, false, replyWarningCount, 0);
}

TFunctionCaller::TFunctionCaller(std::shared_ptr<IFunctionCall> call) : call_(std::move(call)) {
    RTL_ASSERT(call_);
}

TRoutine* TFunctionCaller::FindRoutine(TRoutine& callingRoutine, const std::string& schema,
                                       TRunsOnServer& why) const {
    return Compiled(callingRoutine.Program().GetFunction(call_->GetName(), schema, false), why);
}

void TFunctionCaller::CallOnServer(TServerCallContext& context, const std::string& argumentText,
                                   const TDBAVariables& variables, const TDeclaredArguments& declared) const {
    std::string leading;
    core::IDBAConnection& connection = RoutineConnection(context.CallingRoutine, leading);
    ForgetKeptWarnings(connection, DBAProgramOf(context.CallingRoutine));
    std::string text =
        rtl::Format("select (SELECT %s(%s)) as ExpressionValue", call_->GetName(), argumentText);
    const bool inBlock = declared.Locals.Count() > 0;
    if (inBlock) text = InArgumentsBlock(text, declared, false);
    std::shared_ptr<core::IQueryResult> result;
    try {
        result = QueryWithPush(connection, variables, text, leading);
    } catch (const core::EDBAConnectionException& error) {
        // The handler reads the function's failure without the block's note (see
        // AfterFailedCallInBlock).
        if (inBlock && !IsClientError(error.ErrorCode()))
            DBAProgramOf(context.CallingRoutine).FailureTrail() = ServerWarnings(connection);
        throw;
    }
    throw EReturn(connection.FirstRowValue(*result, 0));
}

void TVariableFinder::VisitMirroredVariable(const std::shared_ptr<TDBAVariable>& variable) {
    if (!variables_.Contains(variable)) variables_.Add(variable);
}

// ---- calls

std::string UnquotedQualifiedName(const TRoutine& routine) {
    TProgram& program = routine.Program();
    return program.IdentifierManager().UnquotedQualifiedName(routine.Name(), program.GetDefaultSchema());
}

void CallRoutine(TRoutineCaller& caller, TRoutine& callingRoutine, const std::shared_ptr<IBlock>& block,
                 const std::shared_ptr<IDebugger>& debugger, const std::shared_ptr<IStatement>& statement) {
    // Loading the routine may read a table, which empties the server's list.
    TDBAProgram& program = DBAProgramOf(callingRoutine);
    FlushHeldWarnings(program);
    TRunsOnServer why;
    TRoutine* routine = caller.FindRoutine(callingRoutine, GetRoutineSchema(callingRoutine), why);
    if (!routine || !routine->Compiled()) {
        // The call's own packet carries the emptying of the list a handler left.
        core::IDBAConnection& connection = *program.Connection();
        if (routine)
            // Why stepping into it is not possible.
            debugger->Output(why.Information ? mkInformation : mkError, rtl::Utf8ToUtf16(why.Text), nullptr,
                             statement, callingRoutine);
        TServerCallContext context{connection, callingRoutine, block, debugger, statement};
        return CallRoutineOnServer(context, caller);
    }
    core::IDBAConnection& connection = RoutineConnection(callingRoutine);

    CheckRecursion(connection, callingRoutine, *routine);
    CheckAllowedInFunction(*routine);
    NoteDefinersRights(*routine, callingRoutine, debugger, statement);
    const auto arguments = caller.GetArguments();
    if (arguments->Count() != routine->Block()->SymbolCount())
        RaiseWrongArgumentCount(*routine, arguments->Count());

    // What the OUT and INOUT parameters end with, taken before the caller's level comes back: in a
    // recursive call the targets may be the caller's own locals and parameters.
    std::vector<std::shared_ptr<core::IRODataValue>> results;
    std::vector<TStoreProblem> argumentWarnings;
    // What a procedure's statements left unhandled in its list: the CALL raises it again in the
    // caller, after the arguments' and before the OUT arguments' stores.
    std::vector<TStoreProblem> calleeWarnings;
    // A function's result, raised again once its OUT and INOUT arguments have taken their values.
    std::shared_ptr<core::IRODataValue> returned;
    const auto raiseArgumentWarnings = [&] {
        std::vector<TStoreProblem>& warnings = callingRoutine.Program().StoreWarnings();
        warnings.insert(warnings.begin(), calleeWarnings.begin(), calleeWarnings.end());
        warnings.insert(warnings.begin(), argumentWarnings.begin(), argumentWarnings.end());
    };
    {
        const TSavedLevel level(*routine);
        const TSavedParameters saved(*routine);
        // Every argument is read before a parameter changes: in a recursive call they may read the
        // caller's parameters, which are the same variables.
        std::vector<std::shared_ptr<core::IRODataValue>> values;
        for (int i = 0; i < arguments->Count(); ++i) {
            const auto parameter = Parameter(*routine, i);
            const auto argument = arguments->GetItem(i);
            if (parameter->GetScope() != psIn && !std::dynamic_pointer_cast<IAssignable>(argument))
                core::RaiseMySQLError(
                    rtl::Format("OUT or INOUT argument %d for routine %s is not a variable or NEW "
                                "pseudo-variable in BEFORE trigger",
                                i + 1, UnquotedQualifiedName(*routine)),
                    kErrorNotVariableArgument);
            if (parameter->GetScope() == psOut) {
                values.push_back(core::NullDataValue());
                continue;
            }
            try {
                values.push_back(EvaluateInContext(callingRoutine, block, debugger, argument,
                                                   StoreEvaluationMode(callingRoutine), statement));
            } catch (const core::EDBAConnectionException& error) {
                if (error.ErrorCode() != kErrorOperandColumns || !IsRowArgument(*argument)) throw;
                core::RaiseMySQLError(rtl::Format("Cannot cast 'row' as '%s' in assignment of `%s`",
                                                  ServerTypeName(parameter->TypedVariable()->DeclaredType()),
                                                  parameter->GetName()),
                                      kErrorCannotCastRow);
            }
        }
        std::string argumentText;
        for (int i = 0; i < arguments->Count(); ++i) {
            const auto parameter = Parameter(*routine, i);
            if (parameter->GetScope() == psOut)
                parameter->SetValue(values[i]);
            else
                BindArgument(*parameter, values[i], callingRoutine, connection);
            core::AppendWithDelimiter(argumentText, TSQLWriter::WriteExpression(parameter), ", ");
        }
        // Raised in the caller once the call has ended, as the server raises them for the CALL.
        argumentWarnings.swap(callingRoutine.Program().StoreWarnings());

        TFunctionStatement functionStatement(connection, *routine);
        {
            // The call stack shows the call where the statement that makes it begins: the CALL, or
            // the statement an expression of which calls a function.
            const TCallFrame frame(connection, callingRoutine, *routine, argumentText,
                                   statement ? BeginLine(*statement) : -1,
                                   functionStatement.StatementStart());
            TDBAProgram& program = DBAProgramOf(callingRoutine);
            program.CallSites().push_back({&callingRoutine, block});
            const rtl::ScopeExit leaveSite([&program] { program.CallSites().pop_back(); });
            const int raisedBefore = program.ConditionsRaised();
            const std::int64_t rowsBefore = program.RowsAffected();
            try {
                ExecuteInContext(*routine, routine->Block(), routine->Block()->GetStatements(), debugger);
                // The caller reads and replaces the list the routine left.
                FlushHeldWarnings(program);
            } catch (core::EDBAConnectionException& error) {
                // The caller's handlers have not seen it yet.
                error.SetHandled(false);
                throw;
            } catch (const EReturn& result) {
                FlushHeldWarnings(program);
                returned = result.Value();
            }
            if (!returned && routine->Kind() == rkFunction)
                core::RaiseMySQLError(rtl::Format("FUNCTION %s ended without RETURN", BareName(*routine)),
                                      kErrorFunctionWithoutReturn);
            if (const auto& rowCount = program.RowCount(); rowCount && !returned)
                rowCount->SetValue(program.ValueFactory().CreateInteger(program.RowsAffected() - rowsBefore));
            // A procedure that raised nothing leaves the caller's list, which is not raised again.
            if (!returned && program.ConditionsRaised() != raisedBefore) {
                calleeWarnings = KeptWarnings(connection, program);
                for (TStoreProblem& warning : calleeWarnings)
                    warning.Listed = warning.Reported = true;
            }
        }
        functionStatement.Complete();
        for (int i = 0; i < arguments->Count(); ++i) {
            const auto parameter = Parameter(*routine, i);
            results.push_back(parameter->GetScope() == psIn ? nullptr : parameter->GetValue()->Clone());
        }
    }

    for (int i = 0; i < arguments->Count(); ++i) {
        if (!results[i]) continue;
        const auto target = std::dynamic_pointer_cast<IAssignable>(arguments->GetItem(i));
        if (returned)
            if (auto* local = dynamic_cast<TVariable*>(target.get())) local->Detach();
        AssignStrictly(*target, results[i], callingRoutine);
    }
    raiseArgumentWarnings();
    if (returned) throw EReturn(returned);
}

void CallRoutineOnServer(TServerCallContext& context, TRoutineCaller& caller) {
    TRoutine& callingRoutine = context.CallingRoutine;
    const std::shared_ptr<IBlock>& block = context.Block;
    const std::shared_ptr<IDebugger>& debugger = context.Debugger;
    TDBAVariables variables(false);
    TVariableFinder finder(variables);
    TDeclaredArguments declared;
    std::string argumentText;
    const auto arguments = caller.GetArguments();
    for (int i = 0; i < arguments->Count(); ++i) {
        const auto argument = arguments->GetItem(i);
        argument->Accept(finder);
        std::string piece;
        const auto local = std::dynamic_pointer_cast<TDBAVariable>(argument);
        if (const auto user = std::dynamic_pointer_cast<TDBAUserVariable>(argument)) {
            // By name, so that the server can write an OUT argument into it.
            piece = user->GetName();
        } else if (local && caller.DeclaresArguments() && ReadsAsDeclared(*local)) {
            // The text names no column: the local goes by the routine's name, which the server's
            // messages of its stores then give, as the routine's own do.
            piece = callingRoutine.Program().IdentifierManager().NormalizeIdentifier(local->GetName());
            if (!declared.Locals.Contains(local)) {
                declared.Locals.Add(local);
                declared.Names.push_back(piece);
            }
        } else if (std::dynamic_pointer_cast<IAssignable>(argument)) {
            piece = TSQLWriter::WriteExpression<TDebugSQLWriter>(argument);
        } else {
            piece = TSQLWriter::WriteExpression<TDebugSQLWriter>(std::make_shared<TLiteral>(
                EvaluateInContext(callingRoutine, block, debugger, argument, emDefault, context.Statement)));
        }
        core::AppendWithDelimiter(argumentText, piece, ", ");
    }
    caller.CallOnServer(context, argumentText, variables, declared);
}

} // namespace engine
