// The interpreters of a routine compiled for the server: local flow, server-side statements.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/uDataValues.h"
#include "core/uDBAConnection.h"
#include "engine/local/uExpressionInterpreter.h"
#include "engine/local/uProgram.h"
#include "engine/local/uStatementInterpreter.h"
#include "engine/model/uDebugger.h"
#include "engine/server/uDBAExpressions.h"
#include "engine/server/uDBAStatements.h"

namespace engine {

// The interpreters of a routine compiled for the server. Local control flow and local expressions
// run as in their parents; SQL statements, server-side expressions, cursors and routine calls go to
// the server through the program's connection, with the mirrored local variables pushed into their
// session variables before and pulled back after each round trip, followed by the warning pass.
// Errors, warnings and raised conditions go to the condition handlers of the enclosing blocks.

// Evaluates on the client, sending what only the server can compute.
class TDBAExpressionInterpreter : public TExpressionInterpreter, public IDBAExpressionVisitor {
public:
    // `statement` gives the warnings of a round trip their line; without one the block stands in.
    // It must outlive the evaluations it is set for.
    TDBAExpressionInterpreter(TRoutine& routine, std::shared_ptr<IDebugger> debugger,
                              std::shared_ptr<IBlock> block,
                              const std::shared_ptr<IStatement>* statement = nullptr);

    // A stored function: interpreted, or run on the server when it cannot be loaded; then the
    // warning pass.
    void VisitFunctionCall(const std::shared_ptr<IFunctionCall>& call) override;
    IDBAExpressionVisitor* ServerSideExtension() override { return this; }
    // The statement of the evaluations that follow, which must outlive them.
    void SetStatement(const std::shared_ptr<IStatement>& statement) { statement_ = &statement; }
    void VisitMirroredVariable(const std::shared_ptr<TDBAVariable>& variable) override;
    void VisitServerSideExpression(const std::shared_ptr<TDBAServerSideExpression>& expression) override;

private:
    std::shared_ptr<IStatement> WarningStatement() const;

    // Points at the caller's reference: no reference count changes per statement.
    const std::shared_ptr<IStatement>* statement_;
};

class TDBAStatementInterpreter : public TStatementInterpreter, public IDBAStatementVisitor {
public:
    using TStatementInterpreter::TStatementInterpreter;

    IDBAStatementVisitor* ServerSideExtension() override { return this; }
    void VisitRoutineCall(const std::shared_ptr<IRoutineCall>& statement) override;
    // Also raises what a non-strict store cut or clamped.
    void VisitAssignation(const std::shared_ptr<IAssignation>& statement) override;
    // DO leaves ROW_COUNT() 0.
    void VisitDOStatement(const std::shared_ptr<IDOStatement>& statement) override;
    void VisitServerSideStatement(const std::shared_ptr<TDBAServerSideStatement>& statement) override;
    void VisitOpenCursor(const std::shared_ptr<TDBAOpenCursor>& statement) override;
    void VisitFetchCursor(const std::shared_ptr<TDBAFetchCursor>& statement) override;
    void VisitCloseCursor(const std::shared_ptr<TDBACloseCursor>& statement) override;
    void VisitSignal(const std::shared_ptr<TDBASignal>& statement) override;
    void VisitResignal(const std::shared_ptr<TDBAResignal>& statement) override;

    // Offers a server or engine error to the handlers once: an error that none took is marked, so
    // that the enclosing statement lists of the same routine do not search again.
    bool HandleServerError(core::EDBAConnectionException& exception,
                           const std::shared_ptr<IStatement>& statement);
    // An error-level condition travels as an exception; a warning-level one is offered to the
    // handlers and, when none takes it, reported as an output message.
    void RaiseCondition(const std::shared_ptr<IStatement>& statement, const std::string& sqlState,
                        bool warning, const std::string& message, int errorCode);

protected:
    // Also closes the block's cursors.
    void ResetBlockVariables(const std::shared_ptr<IBlock>& block) override;
    // Then raises what the declaration's store cut or clamped.
    void ResetVariable(ICustomVariable& variable, const std::shared_ptr<IBlock>& block) override;
    std::unique_ptr<TStatementInterpreter>
    CreateNestedInterpreter(TRoutine& routine, const std::shared_ptr<IBlock>& block) override;
    std::shared_ptr<core::IRODataValue> EvaluateExpression(const std::shared_ptr<IExpression>& expression,
                                                           TEvaluationMode mode) override;
    bool Holds(const std::shared_ptr<IExpression>& condition,
               const std::shared_ptr<core::IRODataValue>& selector) override;
    std::shared_ptr<core::IRODataValue>
    EvaluateSelector(const std::shared_ptr<IExpression>& selector) override;
    bool HandleException(rtl::Exception& exception, const std::shared_ptr<IStatement>& statement) override;

private:
    // Where an error leaves this routine unhandled: the handler of a caller that takes it once it has
    // left the routines between, looked up through their frames as the server will, goes with it
    // (EDBAConnectionException::TakenBy), so that the stop on it tells the truth.
    void FindHandlerFurtherOut(core::EDBAConnectionException& exception);
    // With `checkedForm`, a folded SELECT ... INTO goes in the form that checks its rows (see
    // TFoldedInto::CheckedText).
    void RunServerSideStatement(const std::shared_ptr<TDBAServerSideStatement>& statement,
                                bool checkedForm = false);
    // A folded SELECT ... INTO without counts that failed or returned a second row, again in the
    // checked form.
    void RunCheckedForm(const std::shared_ptr<TDBAServerSideStatement>& statement);
    // What a run of a server statement decided, for the steps of it kept apart from its common road:
    // the rare ones, and a folded query's row.
    struct TServerRun;
    // A read of the diagnostics that the list kept from the statement before still answers is
    // answered from it; false where the statement goes to the server.
    bool AnswerFromList(TServerRun& run);
    // Whether a failure of the statement leaves values to read back.
    static bool ReadsAfterFailure(const TServerRun& run);
    // Reads back what the statement's failure left in its targets and counts.
    void ReadAfterFailure(const TServerRun& run, const core::EDBAConnectionException& error);
    // The same for a folded query: what its form's failure left (see ReadFoldedFailure's comment).
    void ReadFoldedFailure(const TServerRun& run, const core::EDBAConnectionException& error);
    // A failure returned rather than thrown: the checked form goes instead, or the statement fails.
    void FailRefused(const TServerRun& run, core::EDBAConnectionException refused);
    // Sends the statement by `send`. Where a failure leaves values to read back, one thrown goes
    // again in the checked form (false: done) or reads them before it passes on.
    template <typename TSend>
    bool SendCatching(const TServerRun& run, const TSend& send);
    // The rest of a statement whose reply comes alone, and of one whose replies are read each apart,
    // out of line: each kind's road is short.
    [[gnu::noinline]] void RunLoneReply(TServerRun& run, const TDBAVariables& pushed, const std::string& sent,
                                        const std::string& leading);
    [[gnu::noinline]] void RunEachReply(TServerRun& run, const TDBAVariables& pushed, const std::string& sent,
                                        const std::string& leading, bool readsBack);
    // The end of a statement's replies, once the warning count of its reply and of the statement are
    // known: where it warned, its warnings listed (`listed`, where they came along) or held.
    void EndReplies(const TServerRun& run, int replyWarningCount, int warningCount,
                    std::optional<std::vector<TStoreProblem>> listed);
    // A folded query's row stored into its targets and output as the statement's own reply: its
    // warning count, none where the statement is done (failed, or gone again in the checked form).
    std::optional<int> TakeFoldedRow(const TServerRun& run, core::IQueryResult& row,
                                     std::optional<std::vector<TStoreProblem>>& listed);
    // A folded query without the check that returned a second row fails after storing it.
    void FailOnSecondRow(const TServerRun& run, core::IQueryResult& row);
    // The client follows a SET of the session's settings (see TFollowedSetting): its stores the
    // sql_mode for the rest of the routine's call, its quotients the div_precision_increment, which
    // a routine's return leaves as set.
    void FollowSettings(unsigned settings);
    // MYSQL_ERRNO and MESSAGE_TEXT, where the statement sets them, replace the code and the text.
    void ApplySignalItems(const TDBACustomSignal& statement, int& errorCode, std::string& message);
    // What `decide` gives; as on the server, a CONTINUE handler taken while it decides a flow
    // statement goes on after the whole statement.
    template <class TDecide>
    auto Deciding(const TDecide& decide);
    // The block's evaluator, for the current statement in `mode`.
    TDBAExpressionInterpreter& Evaluator(TEvaluationMode mode);

    // Made at the first evaluation and kept for every later one in the block.
    std::optional<TDBAExpressionInterpreter> evaluator_;
    // Set while an assignment runs: its value's warnings wait for its store's.
    bool storing_ = false;
    // Where a server statement's text is made where it differs from the statement's own: used only
    // until it is sent.
    std::string sendRoom_;
    // The locals a server statement pushes, used only until it is sent.
    TDBAVariables pushRoom_{false};
    // The storage of a server statement's replies, kept empty between statements.
    std::vector<std::shared_ptr<core::IQueryResult>> repliesRoom_;
};

class TDBAProgram;

// The routine's program, which must be a server program, and its connection for a round trip: the
// condition a running handler took goes into the server's list first, where the round trip may
// read it (see TDBAProgram::PendingCondition).
TDBAProgram& DBAProgramOf(const TRoutine& routine);
core::IDBAConnection& RoutineConnection(const TRoutine& routine);
// The same for a round trip that can carry a statement of the debugger's own ahead of its own: the
// emptying of the list that a handler's end left for the routine's next round trip lands in
// `leading` rather than being sent alone; empty when there is none.
core::IDBAConnection& RoutineConnection(const TRoutine& routine, std::string& leading);
// Sends the list still to be left (that emptying, or what stores raised) where no round trip of the
// routine may follow: at a stop, at the end of a run.
void LeavePendingList(TDBAProgram& program);
// Outputs the warnings a statement held (see TDBAProgram::HeldWarnings), listed by a round trip of
// their own: before anything else is output or sent, at a stop, when a routine or the run ends.
void FlushHeldWarnings(TDBAProgram& program);
// RoutineConnection for a read that has the program but not the routine.
core::IDBAConnection& ProgramConnection(TDBAProgram& program);
// What @@warning_count, or @@error_count, reads after ProgramConnection: where the server's list
// stands for one it cannot hold (its own notes added), that list's count; none where the server's
// is right.
std::optional<int> AnsweredConditionCount(TDBAProgram& program, bool errors);

using core::kWarningCountUnknown;

// One "SET a=<literal>,b=<literal>" of the session variables that are not mirrored yet, in order;
// nothing when all are. They are mirrored afterwards.
void PushVariables(core::IDBAConnection& connection, const TDBAVariables& variables);
// Runs the statement with that SET, and `leading` (see RoutineConnection), sent ahead in the same
// packet (one round trip); the result is the statement's own. Where `failure` is given, the
// server's refusal lands there, with no result, rather than being thrown (see
// IDBAConnection::TryExecute).
std::shared_ptr<core::IQueryResult>
ExecuteWithPush(core::IDBAConnection& connection, const TDBAVariables& variables, const std::string& sql,
                const std::string& leading = {},
                std::optional<core::EDBAConnectionException>* failure = nullptr);
// The same for a query: its first reply with rows.
std::shared_ptr<core::IQueryResult> QueryWithPush(core::IDBAConnection& connection,
                                                  const TDBAVariables& variables, const std::string& sql,
                                                  const std::string& leading);
// Variables read back as the targets of a statement of the routine, whose messages name the row:
// 1 for SELECT ... INTO and FETCH, 0 for the OUT arguments of CALL.
struct TStatementTargets {
    const TRoutine* Routine = nullptr;
    int Row = 0;
    // Where given, the type each value had on the server before the session variable took its text
    // (see TDBAServerSideStatement::TargetSources).
    const std::vector<core::TDatatypeCharacteristics>* Sources = nullptr;
};

// The client library's own error numbers: the connection, not the statement, failed. Server errors
// lie below and above them (CHECK constraints 4025, a SIGNAL's MYSQL_ERRNO up to 65535).
inline bool IsClientError(int errorCode) {
    return errorCode >= 2000 && errorCode < 3000;
}
inline constexpr int kErrorTooManyRows = 1172;
inline constexpr const char* kTooManyRowsMessage = "Result consisted of more than one row";
// "SELECT <session variables>,<more columns>" (`moreColumns` starts with its comma).
std::string ReadBackText(const TDBAVariables& variables, const std::string& moreColumns);
// The session variables may hold other values than their locals: they are pushed before they are
// next read.
void ForgetMirrors(const TDBAVariables& variables);
// One "SELECT a,b" of the session variables, whose values the variables take; nothing for none.
void PullVariables(core::IDBAConnection& connection, const TDBAVariables& variables);
// The same read-back with the server's warning count as a further column, which spares the round
// trip of "show warnings" when there are none; kWarningCountUnknown, and nothing sent, for no
// variables. With a program that mirrors ROW_COUNT() and FOUND_ROWS() the read-back also takes what
// the statement left in them (FOUND_ROWS() only after a query, `selected`), and is sent for no
// variables too. A count the statement's reply gave (`replyWarningCount`) is not asked but returned.
// The variables are stored as `targets` where it names a routine. Where `warnings` is given and
// the reply counted warnings, "show warnings" travels in the read-back's round trip and its rows
// land there.
int PullVariablesWithWarningCount(core::IDBAConnection& connection, const TDBAVariables& variables,
                                  TDBAProgram* program = nullptr, bool selected = false,
                                  int replyWarningCount = kWarningCountUnknown,
                                  const TStatementTargets& targets = {},
                                  std::optional<std::vector<TStoreProblem>>* warnings = nullptr);
// A SELECT ... INTO whose targets took what the server had stored when `error` ended it: the error
// is raised as the debugger's own where the server's list does not hold it or the stores warned,
// with the server's list ahead of it and what the stores warned of after that, as the server lists
// them. Where the whole first row was stored, a strict store fails first with what its values
// warned of, as the single row's does. Returns where the server's error and list stand as they are.
void FailAfterTheStores(core::IDBAConnection& connection, TRoutine& routine,
                        const core::EDBAConnectionException& error, bool firstRowStored);
// Stores a value a statement run on the server left for its target: a local takes it as the server
// stores into a variable of its type, strictly or not, naming the row as the statement does; any
// other target as it is.
void StoreStatementTarget(TDBAVariable& target, const std::shared_ptr<core::IRODataValue>& value,
                          const TRoutine& routine, int row);
// Inside a routine a server-side expression that raises nothing keeps the list, even where it
// reads a table, which at the top level empties it. The list as the routine's
// statements left it, read only where the debugger left or kept one; and the same list left again
// after a statement that raised nothing: its warning count, asked where unknown and a list was
// kept, is returned.
std::vector<TStoreProblem> KeptWarnings(core::IDBAConnection& connection, TDBAProgram& program);
int RestoreKeptWarnings(core::IDBAConnection& connection, TDBAProgram& program,
                        const std::vector<TStoreProblem>& kept, int warningCount);
// Empties the server's warning list when a reply's warning pass kept it (see ProcessReplyWarnings),
// before a round trip whose warnings can only be counted from the server's list.
void ForgetKeptWarnings(core::IDBAConnection& connection, TDBAProgram& program);
// Empties the server's warning list with a statement that fails on purpose, unseen by the monitor.
void ClearServerWarnings(core::IDBAConnection& connection);
// "show warnings", without the trace of ClearServerWarnings.
std::vector<TStoreProblem> ServerWarnings(core::IDBAConnection& connection);
// The same at a run's start, with the lookup of what the run's folded queries read in its round trip
// (see TFoldedIntoObjects::AskAhead).
void ClearServerWarningsAskingAhead(TDBAProgram& program);
// Makes the conditions the entries of the server's warning list, in order, unseen by the monitor,
// for the routine's SHOW WARNINGS, @@warning_count and @@error_count: warnings as warnings, a note
// as a note where the server can say it again (text read as a number), else as a warning. One
// statement, which empties the list first.
void LeaveServerConditions(core::IDBAConnection& connection, const std::vector<TStoreProblem>& conditions);
// The same for one condition at warning level or, `warning` unset, as an error.
void LeaveServerCondition(core::IDBAConnection& connection, bool warning, const TStoreProblem& condition);
// "show warnings": each row, except the trace of ClearServerWarnings, is offered to the handlers
// as a warning-level condition or else reported for the statement, and the list stays for the
// routine's SHOW WARNINGS and @@warning_count. Nothing is asked when the warning count is known to
// be 0.
void ProcessServerWarnings(core::IDBAConnection& connection, TRoutine& routine,
                           const std::shared_ptr<IBlock>& block, const std::shared_ptr<IDebugger>& debugger,
                           const std::shared_ptr<IStatement>& statement,
                           int warningCount = kWarningCountUnknown);
// The warning pass of a statement whose reply counted its own warnings: the last rows of "show
// warnings" are its own, and the list stays as the routine's statements left it, for the routine's
// SHOW WARNINGS and @@warning_count. Where the connection could not tell (kWarningCountUnknown), as
// ProcessServerWarnings with the count read back. `listed` holds "show warnings" where the
// read-back already asked it.
void ProcessReplyWarnings(core::IDBAConnection& connection, TRoutine& routine,
                          const std::shared_ptr<IBlock>& block, const std::shared_ptr<IDebugger>& debugger,
                          const std::shared_ptr<IStatement>& statement, int replyWarningCount,
                          int readBackWarningCount, std::optional<std::vector<TStoreProblem>> listed = {});
// After a statement whose reply counted `replyWarningCount` warnings: the read-back of its targets
// (stored naming `row`, see StoreStatementTarget) and its warning pass, in one round trip where it
// warned ("show warnings" travels with the read-back).
void PullTargetsWithWarnings(core::IDBAConnection& connection, TRoutine& routine,
                             const std::shared_ptr<IBlock>& block, const std::shared_ptr<IDebugger>& debugger,
                             const std::shared_ptr<IStatement>& statement, const TDBAVariables& targets,
                             bool selected, int replyWarningCount, int row,
                             const std::vector<core::TDatatypeCharacteristics>* sources = nullptr);
// Offers the warnings and notes of one statement to the handlers: the handler found for the last
// one that has a handler runs, and when none has, each is reported for the statement. Whether a
// handler took one.
bool DispatchWarnings(TRoutine& routine, const std::shared_ptr<IBlock>& block,
                      const std::shared_ptr<IDebugger>& debugger,
                      const std::shared_ptr<IStatement>& statement,
                      const std::vector<TStoreProblem>& warnings);
// DispatchStoreWarnings where the program's StoreWarnings hold some.
bool DispatchLeftStoreWarnings(TRoutine& routine, const std::shared_ptr<IBlock>& block,
                               const std::shared_ptr<IDebugger>& debugger,
                               const std::shared_ptr<IStatement>& statement);
// The same for what the statement's non-strict stores left in the program's StoreWarnings. Asked
// after every statement, most of which leave none: that is told inline.
inline bool DispatchStoreWarnings(TRoutine& routine, const std::shared_ptr<IBlock>& block,
                                  const std::shared_ptr<IDebugger>& debugger,
                                  const std::shared_ptr<IStatement>& statement) {
    return !routine.Program().StoreWarnings().empty() &&
           DispatchLeftStoreWarnings(routine, block, debugger, statement);
}
// Runs the handler that takes the condition raised in the block, if any: "[HANDLED]" output, its
// body in its declaring block, then EExitBlock for an EXIT handler. The handlers of a block whose
// handler is running are out of scope, as on the server. Whether a handler took it. `headings` are
// those of a result whose rows the condition ended: it is output without rows before the handler.
// `before`: what the statement of an error the debugger raised itself warned of before it.
bool DispatchCondition(TRoutine& routine, const std::shared_ptr<IBlock>& block,
                       const std::shared_ptr<IStatement>& statement, bool warning,
                       const TStoreProblem& condition, const std::shared_ptr<IDebugger>& debugger,
                       const std::vector<std::string>& headings = {},
                       const std::vector<TStoreProblem>& before = {});
// The column headings of the result name the routine's variables rather than their session
// variables; a name is replaced only where it stands whole.
void RestoreVariableLabels(core::IQueryResult& result, const TDBAVariables& variables);
// Reports the result, when it has a result set or `reportRowless` is set, and every further result
// set the statement returned, in order, as query-result messages with the variables' labels
// restored: afterwards nothing is pending on the session. The warning count of the last result
// reported. Where `trailing` is given, the last result is the debugger's own: kept there, unreported.
int ReportResults(std::shared_ptr<core::IQueryResult> result, const TDBAVariables& variables,
                  TRoutine& routine, const std::shared_ptr<IDebugger>& debugger,
                  const std::shared_ptr<IStatement>& statement, bool reportRowless,
                  std::shared_ptr<core::IQueryResult>* trailing = nullptr);
// "Error code: %d, SQLState: %s, Message: %s".
std::string ConditionText(int errorCode, const std::string& sqlState, const std::string& message);
// A row of the warning list as the output shows it: an error row as an error, a warning or a note
// in the same form led by the server's level word ("Warning code: %d, ...").
TDebugMessageKind WarningKind(const TStoreProblem& warning);
std::string WarningText(const TStoreProblem& warning);
// WarningText in UTF-16, as the output takes it: one text for a warning that comes again alike.
std::shared_ptr<const std::u16string> WideWarningText(const TStoreProblem& warning);

std::shared_ptr<core::IRODataValue> EvaluateInContext(TRoutine& routine, const std::shared_ptr<IBlock>& block,
                                                      const std::shared_ptr<IDebugger>& debugger,
                                                      const std::shared_ptr<IExpression>& expression,
                                                      TEvaluationMode mode = emDefault,
                                                      const std::shared_ptr<IStatement>& statement = nullptr);
void ExecuteInContext(TRoutine& routine, const std::shared_ptr<IBlock>& block,
                      const std::shared_ptr<IStatement>& statement,
                      const std::shared_ptr<IDebugger>& debugger);

} // namespace engine
