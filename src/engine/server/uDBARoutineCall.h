// Calls of stored procedures and functions, interpreted when possible, else run on the server.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/uDBAConnection.h"
#include "engine/local/uProgram.h"
#include "engine/model/uDebugger.h"
#include "engine/model/uStatements.h"
#include "engine/server/uDBAExpressions.h"

namespace parser {
class TSymbol;
}

namespace engine {

struct TRunsOnServer;
class TDBAProgram;

// Calls of stored procedures (CALL) and stored functions (in expressions). A routine that can be
// loaded and compiled is interpreted under the same debugger; any other runs on the server.

// Where a call that runs on the server is made and reported.
struct TServerCallContext {
    core::IDBAConnection& Connection;
    TRoutine& CallingRoutine;
    const std::shared_ptr<IBlock>& Block;
    const std::shared_ptr<IDebugger>& Debugger;
    const std::shared_ptr<IStatement>& Statement;
};

// The ENUM and SET locals that a call's argument text names as locals of a block around the call,
// and the names, quoted, that it gives them.
struct TDeclaredArguments {
    TDBAVariables Locals{false};
    std::vector<std::string> Names;
};

// What differs between a procedure call and a function call. Lives for one call.
class TRoutineCaller {
public:
    virtual ~TRoutineCaller() = default;

    virtual std::shared_ptr<IExpressionList> GetArguments() const = 0;
    // The called routine, loaded and compiled if it can be; null when it cannot be loaded. A routine
    // whose text does not compile comes back uncompiled with why it runs on the server in `why`.
    virtual TRoutine* FindRoutine(TRoutine& callingRoutine, const std::string& schema,
                                  TRunsOnServer& why) const = 0;
    // Runs the call on the server with the arguments as SQL text; the variables are the mirrored
    // locals among them, and `declared` those that the text names as locals of a block around the
    // call (see DeclaresArguments). Reports what the call returned to the interpreter of the calling
    // statement.
    virtual void CallOnServer(TServerCallContext& context, const std::string& argumentText,
                              const TDBAVariables& variables, const TDeclaredArguments& declared) const = 0;
    // Whether an ENUM or SET local argument goes as a local of a block around the call, declared
    // with its type, so that the server reads it as the routine's own.
    virtual bool DeclaresArguments() const { return false; }
};

class TProcedureCaller : public TRoutineCaller {
public:
    explicit TProcedureCaller(std::shared_ptr<IRoutineCall> call);

    std::shared_ptr<IExpressionList> GetArguments() const override { return call_->GetArguments(); }
    TRoutine* FindRoutine(TRoutine& callingRoutine, const std::string& schema,
                          TRunsOnServer& why) const override;
    // The CALL statement's first line.
    // "CALL name(arguments)": every result set it returns is reported in order, then the pull of
    // the variables, which an OUT argument changed, and the warnings. A block's local argument goes
    // back to its session variable after the call.
    void CallOnServer(TServerCallContext& context, const std::string& argumentText,
                      const TDBAVariables& variables, const TDeclaredArguments& declared) const override;
    bool DeclaresArguments() const override { return true; }

private:
    std::shared_ptr<IRoutineCall> call_;
};

class TFunctionCaller : public TRoutineCaller {
public:
    explicit TFunctionCaller(std::shared_ptr<IFunctionCall> call);

    std::shared_ptr<IExpressionList> GetArguments() const override { return call_->GetArguments(); }
    TRoutine* FindRoutine(TRoutine& callingRoutine, const std::string& schema,
                          TRunsOnServer& why) const override;
    // Evaluates "SELECT name(arguments)" and raises EReturn with the value.
    void CallOnServer(TServerCallContext& context, const std::string& argumentText,
                      const TDBAVariables& variables, const TDeclaredArguments& declared) const override;
    bool DeclaresArguments() const override { return true; }

private:
    std::shared_ptr<IFunctionCall> call_;
};

// Where a function that a statement runs on the server recursed there (1424): the server does not
// see the procedures the debugger runs, and may have entered one of them again beyond
// max_sp_recursion_depth first. `conditions` is the server's list after the failure, whose notes
// say where each routine it ran stood. That procedure's refusal (1456), or nothing.
std::optional<core::EDBAConnectionException>
ProcedureRecursionBehind(core::IDBAConnection& connection, TProgram& program,
                         const std::vector<TStoreProblem>& conditions);

// Whether the session has a transaction open (none where the server cannot tell), and autocommit.
struct TTransactionState {
    std::optional<bool> Open;
    bool Autocommit = true;
};
TTransactionState ReadTransactionState(core::IDBAConnection& connection);

// Whether a stepped function runs: the call stack holds one.
bool RunsInAFunction(TProgram& program);

// A stepped function's text as the server's function reads it: where the debugger holds the
// function's statements in a transaction of its own, the session's autocommit stays 1 and no
// transaction is open for them, so its reads of @@autocommit and @@in_transaction answer that. Only
// while the routine being compiled is a function; others' texts come back as they are.
std::string AsTheFunctionReads(const TDBAProgram& program, std::string text);
// The same on the tokens of server-side text, before the text is taken from them.
void ReadAsTheFunctionReads(const TDBAProgram& program, parser::TSymbol& symbol);

// No statement of a stored program obeys the session's sql_select_limit: a stepped call lifts it
// for its time. At a stop inside one the session's own comes back for the user's statements, and
// is lifted again as the run goes on.
void GiveBackSelectLimit(core::IDBAConnection& connection);
void LiftSelectLimit(core::IDBAConnection& connection);

// Collects the expression itself when it is a mirrored local variable; it does not look into
// operands.
class TVariableFinder : public TExpressionVisitor, public IDBAExpressionVisitor {
public:
    explicit TVariableFinder(TDBAVariables& variables) : variables_(variables) {}

    void VisitExpression(const std::shared_ptr<IExpression>&) override {}
    IDBAExpressionVisitor* ServerSideExtension() override { return this; }
    void VisitMirroredVariable(const std::shared_ptr<TDBAVariable>& variable) override;
    void VisitServerSideExpression(const std::shared_ptr<TDBAServerSideExpression>&) override {}

private:
    TDBAVariables& variables_;
};

// The whole call: binding the arguments, the call-stack entry, the routine's schema as the current
// database, the body, copying OUT and INOUT parameters back, and the parameters' own values again
// afterwards. A function's result arrives as the EReturn that ends the call.
// The statement is the one the call is part of, for what the call reports.
// db.name, as the server's messages name a routine.
std::string UnquotedQualifiedName(const TRoutine& routine);

void CallRoutine(TRoutineCaller& caller, TRoutine& callingRoutine, const std::shared_ptr<IBlock>& block,
                 const std::shared_ptr<IDebugger>& debugger, const std::shared_ptr<IStatement>& statement);
// The call on the server, with mirrored locals and user variables named, other arguments as literals.
void CallRoutineOnServer(TServerCallContext& context, TRoutineCaller& caller);

} // namespace engine
