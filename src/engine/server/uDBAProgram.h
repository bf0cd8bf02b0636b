// The server-side program: routine texts loaded from the server, the handler stack, the schema.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/uDBAConnection.h"
#include "engine/local/uProgram.h"
#include "engine/model/uMetadata.h"
#include "engine/server/uFoldedIntoObjects.h"
#include "platform/rtl/Exception.h"

namespace engine {

class IBlock;
class IDebugger;
class IStatement;
class TDBAHandler;
class TDBAServerSideStatement;
class TDBAVariable;

// The server answered no CREATE text for a routine: it does not exist, or the user may run it but
// not read it (the server then sends NULL).
RTL_DECLARE_EXCEPTION(ERoutineTextUnavailable, rtl::Exception);

// A condition handler whose body is running, with the condition it took.
struct THandlerStackEntry {
    TDBAHandler* Handler; // belongs to its block
    std::string SQLState;
    std::u16string Message;
    std::uint16_t ErrorCode;
    bool Warning;
    // The call depth of the routine level whose handler it is: a recursive call runs the same
    // handlers in a level of its own.
    int Frame;
    // The list the handler reads where it holds more than the condition: what a RESIGNAL of a new
    // condition adds to.
    std::vector<TStoreProblem> List;
};

// The condition handlers that are running, the newest at index 0.
class THandlerCallStack {
public:
    int Count() const { return static_cast<int>(entries_.size()); }
    const THandlerStackEntry& Items(int index) const;
    // Whether the handler's body is running.
    bool IsActive(const TDBAHandler& handler) const;
    // The newest entry; null when no handler runs.
    const THandlerStackEntry* Top() const;
    void Push(TDBAHandler& handler, std::u16string message, bool warning, std::string sqlState, int errorCode,
              int frame, std::vector<TStoreProblem> list = {});
    void Pop();

private:
    std::vector<THandlerStackEntry> entries_;
};

// The program of a MySQL server: routine texts come from "SHOW CREATE", routines compile with the
// server-side builders into server-side blocks, and the program keeps the connection and the
// condition handlers that are running.
class TDBAProgram final : public TProgram {
public:
    TDBAProgram(std::shared_ptr<ISchema> schema, std::shared_ptr<core::IDBAConnection> connection);

    const std::shared_ptr<core::IDBAConnection>& Connection() const { return connection_; }
    THandlerCallStack& HandlerCallStack() { return handlerCallStack_; }
    // Whether a routine loaded during a call raises its compile error; otherwise the routine stays
    // loaded uncompiled. Set after creation.
    bool RaiseCompileErrors() const { return raiseCompileErrors_; }
    void SetRaiseCompileErrors(bool value) { raiseCompileErrors_ = value; }

    // ROW_COUNT() and FOUND_ROWS() as the routine's own statements left them, mirrored like locals so
    // that what the debugger sends in between never changes what the routine reads. Made when a
    // compiled statement first reads them; null before.
    const std::shared_ptr<TDBAVariable>& RowCount() const { return rowCount_; }
    const std::shared_ptr<TDBAVariable>& FoundRows() const { return foundRows_; }
    // The rows the statements counted in ROW_COUNT() so far, each statement's if it counted any: a
    // CALL counts the rows of all its procedure's statements.
    std::int64_t RowsAffected() const { return rowsAffected_; }
    void CountRowsAffected(std::int64_t rows) { rowsAffected_ += rows > 0 ? rows : 0; }
    // Whether the function is ROW_COUNT() or FOUND_ROWS(), whose counts the program mirrors.
    static bool IsStatementCount(std::string_view functionName);
    // The mirror of ROW_COUNT() or FOUND_ROWS() for a compiled statement that reads it; null for any
    // other function name.
    std::shared_ptr<TDBAVariable> StatementCountVariable(std::string_view functionName);
    // A CALL of the routine names the procedure, as written; told by the compiler.
    void NoteCalledProcedure(const TRoutine& routine, std::string name) {
        calledProcedures_[&routine].push_back(std::move(name));
    }
    // A call that the debugger may step into names a stored function, as written; told by the compiler
    // of the routine being compiled.
    void NoteCalledFunction(std::string name) {
        if (compiling_) calledFunctions_[compiling_].push_back(std::move(name));
    }
    // The session's CURRENT_USER() where the run's owner read it, and the routines whose definer's
    // rights Output noted in this run.
    std::optional<std::string>& SessionUser() { return sessionUser_; }
    std::unordered_set<const TRoutine*>& DefinersNoted() { return definersNoted_; }
    // Whether the routine being compiled is a function that reads system variables ("@@").
    bool CompilingFunctionReadingSettings() const { return compilingFunctionReadsSettings_; }
    // Read at the run's first quotient of decimals, which most runs never reach, and kept for the run.
    int DivPrecisionIncrement() override;
    // Read again at the next quotient: a SET may have changed it.
    void ForgetDivPrecisionIncrement() { divPrecisionIncrement_.reset(); }
    // Whether the session holds the count of the folded queries (see FoldedIntoText) since the run
    // began: one the run has not made may be missing.
    bool StoredCountDefined() const { return storedCountDefined_; }
    void SetStoredCountDefined() { storedCountDefined_ = true; }
    // What the server told the run of the names its folded queries read.
    TFoldedIntoObjects& FoldedIntoObjects() { return foldedIntoObjects_; }
    // A SELECT ... INTO of the routine whose form without counts goes only where the server confirms
    // its names (see TFoldedIntoObjects); told by the compiler.
    void NoteUncountedFold(const TRoutine& routine,
                           const std::shared_ptr<TDBAServerSideStatement>& statement) {
        uncountedFolds_[&routine].push_back(statement);
    }
    // Those of the main routine and of the compiled procedures it calls, and they call, each with
    // its routine's database: the names a run's start asks ahead.
    std::vector<std::pair<std::string, const TFoldedInto*>> UncountedFoldsOfTheRun();
    // Whether the server's warning list still holds what a statement left: the routine may read it
    // (SHOW WARNINGS, @@warning_count), but a count read from the server would include it.
    bool ServerWarningsKept() const { return serverWarningsKept_; }
    void SetServerWarningsKept(bool value) { serverWarningsKept_ = value; }
    // The condition a running handler took, while the server's list does not hold it yet: its
    // statements may read it there, so it is left there before their first round trip only (see
    // RoutineConnection), and a body that sends nothing costs no round trip for it.
    struct TPendingCondition {
        bool Warning;
        TStoreProblem Condition;
        // The server's list with it, where it holds more: what a RESIGNAL replaced, and where each
        // routine the error left stood. Empty: the condition alone.
        std::vector<TStoreProblem> List;
    };
    std::optional<TPendingCondition>& PendingCondition() { return pendingCondition_; }
    // The list the routine's statements left, to be the server's list (again) before the routine's
    // next round trip: the debugger's own statements at a stop replaced it, or local stores raised
    // it and no handler reads it yet. Empty: an empty list.
    std::optional<std::vector<TStoreProblem>>& PendingServerConditions() { return pendingServerConditions_; }
    // The list the routine's diagnostics statements read where the server could not be left it (a
    // note it cannot say again, an error after other conditions): SHOW WARNINGS, SHOW ERRORS and
    // their counts are answered from it while the server's list stays the one left instead, which
    // holds `ServerCount` conditions. Any round trip of the routine forgets it, but a statement that
    // raised nothing, which leaves it unchecked: the server's list stayed unless the statement read a
    // table.
    struct TAnsweredList {
        std::vector<TStoreProblem> Conditions;
        int ServerCount;
        bool Checked = true;
    };
    std::optional<TAnsweredList>& AnsweredList() { return answeredList_; }
    // The warnings of a statement that no handler could take, counted and kept in the server's list
    // but not output yet: the routine's next round trip lists them ahead of its own statement, rather
    // than a round trip of their own (see FlushHeldWarnings).
    struct THeldWarnings {
        TRoutine* Routine;
        std::shared_ptr<IDebugger> Debugger;
        std::shared_ptr<IStatement> Statement;
        int Count;
    };
    std::optional<THeldWarnings>& HeldWarnings() { return heldWarnings_; }
    // How many statements raised warnings or errors so far: a stored function that raised none leaves
    // its caller's warning list as it was.
    int ConditionsRaised() const { return conditionsRaised_; }
    void CountRaisedConditions() { ++conditionsRaised_; }
    // What the server's list holds while an unhandled error leaves the routines: the error, then
    // where each routine it left stood. The session's list after a failed run.
    std::vector<TStoreProblem>& FailureTrail() { return failureTrail_; }
    // What the statement that fails raised before its error, which the list keeps ahead of it.
    std::vector<TStoreProblem>& ConditionsBeforeError() { return conditionsBeforeError_; }
    // How many conditions raised in the routine its handlers took so far: a flow statement whose
    // condition had one taken is abandoned. Per routine, so that a function called while deciding
    // counts apart.
    int HandlersTaken(const TRoutine& routine) const;
    void CountHandlerTaken(const TRoutine& routine) { ++handlersTaken_[&routine]; }
    // While the debugger evaluates an expression of the user's at a stop, the call depth of the stop:
    // what the expression itself raises there is the user's, no condition of the routine's.
    std::optional<int>& UsersEvaluationDepth() { return usersEvaluationDepth_; }
    // Where each interpreted call in progress was made, the newest last: the calling routine and the
    // block the call runs in, whose handlers take what the call raises and leaves unhandled.
    struct TCallSite {
        TRoutine* Caller;
        std::shared_ptr<IBlock> Block;
    };
    std::vector<TCallSite>& CallSites() { return callSites_; }
    // The depth of the routine level running now: 0 for the main block.
    int CallDepth() const { return static_cast<int>(callSites_.size()); }
    // The blocks whose DEFAULTs are running, innermost last: their handlers, declared after every
    // variable, are not active yet.
    std::vector<const IBlock*>& DeclaringBlocks() { return declaringBlocks_; }
    // Told, on the thread of the run, before the server runs a statement or expression that calls
    // stored functions (their names as written): the debugger cannot follow them there.
    using TServerCallsEvent =
        std::function<void(const std::vector<std::string>& functions, TRoutine& caller, IDebugger& debugger,
                           const std::shared_ptr<IStatement>& statement)>;
    void SetOnServerCalls(TServerCallsEvent event) { onServerCalls_ = std::move(event); }
    void ServerCalls(const std::vector<std::string>& functions, TRoutine& caller, IDebugger& debugger,
                     const std::shared_ptr<IStatement>& statement) const {
        if (onServerCalls_ && !functions.empty()) onServerCalls_(functions, caller, debugger, statement);
    }

    std::shared_ptr<IBlock> CreateBlock() override;
    void Run(const std::shared_ptr<IDebugger>& debugger) override;
    std::unique_ptr<TStatementVisitor> CreateLineFiller(core::TIntegerList& lines) override;
    void Parse(TRoutine& routine) override;
    TRoutine* LoadProcedure(const std::string& qualifiedName, bool compile) override;
    TRoutine* LoadFunction(const std::string& qualifiedName, bool compile) override;
    std::u16string GetRoutineText(const TRoutine& routine) override;
    // The text and sql_mode from the server again.
    void ReloadRoutine(TRoutine& routine, bool compile) override;
    // The database the connection was configured with.
    std::string GetDefaultSchema() override;

private:
    TRoutine* Load(const std::string& qualifiedName, TRoutineKind kind, bool compile);
    // Until a compiled routine reads the statement counts, the procedures and the stepped functions the
    // run may call, and those they call, are compiled: one that reads them mirrors them from the run's
    // first statement.
    void CompileCalledProcedures();

    std::shared_ptr<core::IDBAConnection> connection_;
    THandlerCallStack handlerCallStack_;
    bool raiseCompileErrors_ = true;
    std::optional<std::string> sessionUser_;
    std::unordered_set<const TRoutine*> definersNoted_;
    std::shared_ptr<TDBAVariable> rowCount_;
    std::shared_ptr<TDBAVariable> foundRows_;
    std::unordered_map<const TRoutine*, std::vector<std::string>> calledProcedures_;
    std::unordered_map<const TRoutine*, std::vector<std::string>> calledFunctions_;
    const TRoutine* compiling_ = nullptr;
    bool compilingFunctionReadsSettings_ = false;
    std::unordered_map<const TRoutine*, std::vector<std::weak_ptr<TDBAServerSideStatement>>> uncountedFolds_;
    // The called procedures and functions the run's start could not load, each until its first call.
    std::unordered_set<std::string> unloadedProcedures_;
    std::unordered_set<std::string> unloadedFunctions_;
    bool serverWarningsKept_ = false;
    std::optional<int> divPrecisionIncrement_;
    bool storedCountDefined_ = false;
    TFoldedIntoObjects foldedIntoObjects_;
    std::optional<TPendingCondition> pendingCondition_;
    std::optional<std::vector<TStoreProblem>> pendingServerConditions_;
    std::optional<THeldWarnings> heldWarnings_;
    std::optional<TAnsweredList> answeredList_;
    int conditionsRaised_ = 0;
    std::vector<TStoreProblem> failureTrail_;
    std::vector<TStoreProblem> conditionsBeforeError_;
    std::int64_t rowsAffected_ = 0;
    std::unordered_map<const TRoutine*, int> handlersTaken_;
    std::optional<int> usersEvaluationDepth_;
    std::vector<TCallSite> callSites_;
    std::vector<const IBlock*> declaringBlocks_;
    TServerCallsEvent onServerCalls_;
};

// What SHOW CREATE answers for a routine.
struct TRoutineDefinition {
    std::u16string Text; // exactly as the server keeps it
    std::string SqlMode;
    std::string DatabaseCollation;
};

// "PROCEDURE" or "FUNCTION", as the statements about routines spell them.
std::string RoutineKindWord(TRoutineKind kind);
// What Output says of a routine that a run hands to the server whole, and why.
std::string RunsOnServerText(TRoutineKind kind, const std::string& name, const std::string& reason);
// The same for a routine whose text does not compile, and whether it is information: a construct the
// grammar does not read (the server compiled the text and runs it) is no fault of the routine.
struct TRunsOnServer {
    std::string Text;
    bool Information = false;
};
TRunsOnServer RunsOnServerBecause(const TRoutine& routine, const rtl::Exception& compileError);
// The CREATE text of a procedure (kind 1) or function (kind 2) as the server shows it, with CR LF
// line breaks. Server errors pass on; a NULL or empty text raises ERoutineTextUnavailable.
std::u16string LoadRoutineText(core::IDBAConnection& connection, const std::string& name, TRoutineKind kind);
// The same text exactly as the server keeps it, line breaks included, so that executing it again
// re-creates the routine unchanged.
std::u16string LoadRawRoutineText(core::IDBAConnection& connection, const std::string& name,
                                  TRoutineKind kind);
// The raw text with the sql_mode and the database collation the routine was created under. Raises as
// LoadRoutineText does.
TRoutineDefinition LoadRoutineDefinition(core::IDBAConnection& connection, const std::string& name,
                                         TRoutineKind kind);
// The text with every double-quoted piece of it written as a back-quoted identifier, as the server
// reads it under ANSI_QUOTES. Offsets stay as they were unless a quoted name holds a quote.
std::u16string DoubleQuotesAsIdentifiers(std::u16string_view text);
void DropRoutine(core::IDBAConnection& connection, const std::string& name, TRoutineKind kind);
// Whether the server gives the routine's text; never raises.
bool RoutineExistsOnServer(const TRoutine& routine);
// The quoted schema of a procedure or function; for the main routine the configured database.
std::string GetRoutineSchema(const TRoutine& routine);

} // namespace engine
