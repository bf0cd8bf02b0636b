// Runs statement trees on the client under the debugger's hooks.
#pragma once

#include <memory>
#include <string>

#include "core/uDataValues.h"
#include "engine/local/uExpressionInterpreter.h"
#include "engine/local/uProgram.h"
#include "engine/model/uDebugger.h"
#include "engine/model/uStatements.h"
#include "platform/rtl/Exception.h"

namespace engine {

// Runs a statement tree on the client: statement lists with the debugger's hooks, IF, CASE, the
// loops, LEAVE and ITERATE, blocks with their variables, RETURN and DO. Control flow travels as the
// flow-control exceptions; every other error raised while a statement runs is offered to the
// routine's condition handlers (HandleException, supplied by the server-side interpreter) and then
// to the debugger. One interpreter runs one statement; branches, bodies and blocks get nested ones.
class TStatementInterpreter : public TStatementVisitor {
public:
    // The routine must outlive the interpreter; `block` is the innermost block whose statements run.
    TStatementInterpreter(TRoutine& routine, std::shared_ptr<IDebugger> debugger,
                          std::shared_ptr<IBlock> block);

    void Execute(const std::shared_ptr<IStatement>& statement);

    // Raises "Unknown statement".
    void VisitStatement(const std::shared_ptr<IStatement>& statement) override;
    void VisitCompositeStatement(const std::shared_ptr<ICompositeStatement>& statement) override;
    void VisitAssignation(const std::shared_ptr<IAssignation>& statement) override;
    void VisitMultiAssignation(const std::shared_ptr<IMultiAssignation>& statement) override;
    void VisitCondition(const std::shared_ptr<ICondition>& statement) override;
    void VisitConditionChain(const std::shared_ptr<IConditionChain>& statement) override;
    void VisitWhile(const std::shared_ptr<IWhile>& statement) override;
    void VisitLoopContinuer(const std::shared_ptr<ILoopContinuer>& statement) override;
    void VisitCase(const std::shared_ptr<ICase>& statement) override;
    void VisitBlockLeave(const std::shared_ptr<IBlockLeave>& statement) override;
    void VisitBlock(const std::shared_ptr<IBlock>& statement) override;
    void VisitLoop(const std::shared_ptr<ILoop>& statement) override;
    void VisitRepeat(const std::shared_ptr<IRepeat>& statement) override;
    void VisitReturn(const std::shared_ptr<IReturn>& statement) override;
    void VisitDOStatement(const std::shared_ptr<IDOStatement>& statement) override;

protected:
    // Every variable of the block back to its default, in declaration order, at each entry of the
    // block; a DEFAULT expression is evaluated anew each time.
    virtual void ResetBlockVariables(const std::shared_ptr<IBlock>& block);
    // The variable back to its declared default, evaluated in the block.
    virtual void ResetVariable(ICustomVariable& variable, const std::shared_ptr<IBlock>& block);
    // A new interpreter of this class with the same debugger.
    virtual std::unique_ptr<TStatementInterpreter>
    CreateNestedInterpreter(TRoutine& routine, const std::shared_ptr<IBlock>& block);
    virtual std::shared_ptr<core::IRODataValue>
    EvaluateExpression(const std::shared_ptr<IExpression>& expression, TEvaluationMode mode);
    // Whether the condition holds or, with a selector, the CASE branch is taken (see
    // TExpressionInterpreter::Holds).
    virtual bool Holds(const std::shared_ptr<IExpression>& condition,
                       const std::shared_ptr<core::IRODataValue>& selector = nullptr);
    // The value a CASE statement compares its WHENs with.
    virtual std::shared_ptr<core::IRODataValue>
    EvaluateSelector(const std::shared_ptr<IExpression>& selector);
    // Whether the routine's own condition handlers took an error raised while the statement ran;
    // the base has none.
    virtual bool HandleException(rtl::Exception& exception, const std::shared_ptr<IStatement>& statement);

    TRoutine& Routine() const { return routine_; }
    const std::shared_ptr<IDebugger>& Debugger() const { return debugger_; }
    const std::shared_ptr<IBlock>& Block() const { return block_; }

    // Runs the statement in this block, on this interpreter, or in the given block on a nested one.
    void ExecuteNested(const std::shared_ptr<IStatement>& statement);
    void ExecuteIn(const std::shared_ptr<IBlock>& block, const std::shared_ptr<IStatement>& statement);

    // The hooks; each is followed by the terminate check, which raises EReset once the debugger
    // asks to end the session.
    void CallBeforeStatement(const std::shared_ptr<IStatement>& statement);
    void CallEnterBlock(const std::shared_ptr<IBlock>& block);
    void CallLeaveBlock(const std::shared_ptr<IBlock>& block);

    // Whether an error raised while the statement ran was taken, by a handler of the routine or by
    // the debugger; the statement is then done. Flow control is never offered.
    bool TryHandle(rtl::Exception& exception, const std::shared_ptr<IStatement>& statement);

    // Raises `error` of the statement, which must return at once: where the statement runs as an item
    // of a statement list, the list offers it to the handlers without any unwinding (a handled
    // failure in a loop would pay for one each time); elsewhere it is thrown.
    template <class TError>
    void FailStatement(const std::shared_ptr<IStatement>& statement, TError error) {
        if (listItem_ != statement.get()) throw std::move(error);
        leftFailure_ = std::make_unique<TError>(std::move(error));
        raiseLeftFailure_ = +[](rtl::Exception& failure) { throw static_cast<TError&>(failure); };
    }

    // The statement this interpreter runs; null outside Execute.
    const std::shared_ptr<IStatement>& CurrentStatement() const {
        return current_ ? *current_ : kNoStatement;
    }

private:
    static inline const std::shared_ptr<IStatement> kNoStatement;

    // How a loop's body ended.
    enum class TBodyEnd { Completed, Iterated, Left };

    // The value of the assignation's expression, evaluated as a store into its target evaluates it.
    std::shared_ptr<core::IRODataValue> EvaluateAssigned(const IAssignation& statement);
    TBodyEnd RunBody(const std::shared_ptr<IStatement>& body, const std::string& label);
    void CheckTerminate();
    // TryHandle's two offers: the routine's handlers, then the debugger.
    bool OfferToHandlers(rtl::Exception& exception, const std::shared_ptr<IStatement>& statement);
    bool OfferToDebugger(rtl::Exception& exception, const std::shared_ptr<IStatement>& statement);
    // The failure the list's item left, offered as TryHandle offers a thrown one, and thrown on where
    // neither took it.
    void OfferLeftFailure(const std::shared_ptr<IStatement>& item);

    TRoutine& routine_;
    std::shared_ptr<IDebugger> debugger_;
    std::shared_ptr<IBlock> block_;
    // Points at the caller's reference, which outlives the run of the statement: no reference count
    // changes per statement.
    const std::shared_ptr<IStatement>* current_ = nullptr;
    // The item of a statement list that runs now, and what it left (see FailStatement).
    const IStatement* listItem_ = nullptr;
    std::unique_ptr<rtl::Exception> leftFailure_;
    void (*raiseLeftFailure_)(rtl::Exception&) = nullptr;

    friend class TCurrentStatementScope;
};

// Runs the statement with a base interpreter.
void RunStatement(TRoutine& routine, const std::shared_ptr<IBlock>& block,
                  const std::shared_ptr<IStatement>& statement, const std::shared_ptr<IDebugger>& debugger);

// The server's error 1318 for a call of the routine with `got` arguments.
[[noreturn]] void RaiseWrongArgumentCount(const TRoutine& routine, int got);

} // namespace engine
