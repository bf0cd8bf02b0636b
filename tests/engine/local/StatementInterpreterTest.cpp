/*
 * Runs stored-routine statement trees through the interpreter and compares what happened with what
 * MySQL does. The fixture tests build trees by hand, giving statements line numbers, while a
 * recording debugger turns the hooks it receives into strings such as "B(4)"; the order of those
 * strings shows the path control took. The script tests use two tables of SQL snippets instead,
 * each with an expected outcome. The same tables are run by the local interpreter and by a real
 * server, so a row added there is checked against both.
 */
#include "engine/local/uStatementInterpreter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/uDBAConnection.h"
#include "core/uMySQLTypes.h"
#include "engine/InterpreterTestSupport.h"
#include "platform/rtl/CodePage.h"

namespace engine {
namespace {

using TBuild = std::function<void(TSqlBuilder&)>;

// The two types differ in the type number, 3 for INT and 1 for TINYINT. The third argument is the
// unsigned flag, which is set for INT UNSIGNED further down.
const core::TDatatypeCharacteristics kInt = core::MySQLTypeCharacteristics(3, {}, false, -1, -1, 0, "");
const core::TDatatypeCharacteristics kTinyint = core::MySQLTypeCharacteristics(1, {}, false, -1, -1, 0, "");

// The length counts characters, not bytes: two two-byte letters fit Varchar(2), while three of
// them give error 1406.
core::TDatatypeCharacteristics Varchar(std::int64_t length) {
    return core::MySQLTypeCharacteristics(15, {}, false, rtl::kCodePageUtf8, length, 0, "");
}

// Records the hooks by the lines of the statements and blocks they report.
class TRecordingDebugger : public IDebugger {
public:
    TResumeMode GetResumeMode() override { return mode; }
    void OnException(rtl::Exception& exception, TRoutine&, bool& handled,
                     const std::shared_ptr<IStatement>& statement) override {
        // The line is that of the statement offered with the error, so an error that passes
        // through several levels can be recorded more than once with the same text.
        Record("Error(" + std::to_string(statement->GetDebugInfo()->GetBeginLine()) + ": " +
               exception.Message() + ")");
        // With false the error goes on and ends the run; with true the interpreter continues after
        // the failing statement.
        handled = handleErrors;
    }
    void BeforeStatement(TRoutine&, const std::shared_ptr<IBlock>&,
                         const std::shared_ptr<IStatement>& statement) override {
        // The begin line is used, so a loop is reported at the line its debug info starts on,
        // wherever its text begins in the example.
        Record("B(" + std::to_string(statement->GetDebugInfo()->GetBeginLine()) + ")");
    }
    void EnterBlock(TRoutine&, const std::shared_ptr<IBlock>& block) override {
        Record("Enter(" + std::to_string(block->GetDebugInfo()->GetBeginLine()) + ")");
    }
    void LeaveBlock(TRoutine&, const std::shared_ptr<IBlock>& block) override {
        Record("Leave(" + std::to_string(block->GetDebugInfo()->GetEndLine()) + ")");
    }
    // Messages are dropped, so the expected event lists hold statements, blocks and errors but no
    // output.
    void Output(TDebugMessageKind, std::u16string, const std::shared_ptr<core::IQueryResult>&,
                const std::shared_ptr<IStatement>&, TRoutine&) override {}

    std::vector<std::string> events;
    // Once Record has switched this to rmTerminate it stays so; a test that runs again with the
    // same debugger must set it back to rmNone first.
    TResumeMode mode = rmNone;
    bool handleErrors = false;
    // Asks to end the session when this event is recorded.
    std::string terminateAt;

private:
    // The event is stored before the mode changes, so the event that asks for the end is itself
    // the last one in the list. The match is on the whole text, for example "B(4)".
    void Record(const std::string& event) {
        events.push_back(event);
        if (event == terminateAt) mode = rmTerminate;
    }
};

class StatementInterpreterTest : public ::testing::Test {
protected:
    // Text in these tests is UTF-8, so the converter is told before a test body creates values.
    StatementInterpreterTest() { converter.SetDefaultCodePage(rtl::kCodePageUtf8); }

    // Without an end the statement covers a single line: At(4) is 4 to 4, At(3, 5) is 3 to 5.
    static std::shared_ptr<IDebugInfo> At(int begin, int end = -1) {
        return std::make_shared<TDebugInfo>(begin, end < 0 ? begin : end);
    }

    // A nested block must name its enclosing block as parent; the outermost one passes none. The
    // parent link does not put the block among the parent's statements, so tests also add it
    // there.
    std::shared_ptr<TBlock> NewBlock(int begin, int end, const std::shared_ptr<IBlock>& parent = nullptr,
                                     const std::string& label = "") {
        return std::make_shared<TBlock>(At(begin, end), parent, label, &program.IdentifierManager());
    }

    // The value is the DEFAULT of the declaration, kept apart from the typed current value, which
    // is what lets a block restore it on entry. Symbols are appended, so the first variable
    // declared is GetSymbol(0).
    std::shared_ptr<TVariable> Declare(const std::shared_ptr<IBlock>& block, const std::string& name,
                                       const core::TDatatypeCharacteristics& type, std::int64_t value) {
        auto variable = std::make_shared<TVariable>(name, program.ValueFactory().CreateInteger(value),
                                                    program.ValueFactory().CreateVariableValue(type));
        block->AddSymbol(variable);
        return variable;
    }

    // The variable serves as its own expression node, and its name is the SQL text that goes with
    // it.
    static TSqlExpression Ref(const std::shared_ptr<TVariable>& variable) {
        return {variable, variable->GetName()};
    }

    // Builds SET v = v + 1 on one line, the step that drives the loops below.
    std::shared_ptr<IStatement> Increment(int line, const std::shared_ptr<TVariable>& variable) {
        return std::make_shared<TAssignation>(At(line), variable,
                                              TSqlBuilder::Op(Ref(variable), boAdd, sql.Int(1)).node);
    }

    // Keeps the order given; an empty vector yields an empty list, used below for an IF without
    // ELSE.
    static std::shared_ptr<ICompositeStatement>
    List(const std::vector<std::shared_ptr<IStatement>>& statements) {
        auto list = std::make_shared<TCompositeStatement>();
        for (const auto& statement : statements)
            list->Add(statement);
        return list;
    }

    // Runs the block as the main routine's outermost block; the error message, if any.
    std::string Run(const std::shared_ptr<IBlock>& block, const std::shared_ptr<IDebugger>& debugger) {
        // An empty result means the run ended normally. An error comes back as "ClassName:
        // message", so a test checks the class and the text in one comparison.
        try {
            RunStatement(program.MainRoutine(), block, block, debugger);
        } catch (const rtl::Exception& error) {
            return std::string(error.ClassName()) + ": " + error.Message();
        }
        return "";
    }

    // 1 BEGIN
    // 2   DECLARE i INT DEFAULT 0;
    // 3   WHILE i < 2 DO
    // 4     SET i = i + 1;
    // 5   END WHILE;
    // 6 END
    std::shared_ptr<IBlock> WhileExample() {
        auto block = NewBlock(1, 6);
        const auto i = Declare(block, "i", kInt, 0);
        // The condition is tested with i at 0, 1 and 2, so the body runs twice and the loop ends
        // with i = 2.
        block->GetStatements()->Add(std::make_shared<TWhile>(
            At(3, 5), "", List({Increment(4, i)}), TSqlBuilder::Op(Ref(i), boLess, sql.Int(2)).node));
        return block;
    }

    // The order of these members matters: the program receives the converter's address and the
    // builder receives the program, so each must be constructed after, and destroyed before, the
    // one it uses.
    core::TDataConverter converter;
    TInterpreterProgram program{&converter};
    TSqlBuilder sql{program};
    std::shared_ptr<TRecordingDebugger> debugger = std::make_shared<TRecordingDebugger>();
};

TEST_F(StatementInterpreterTest, WhileStopsBeforeEveryTest) {
    EXPECT_EQ(Run(WhileExample(), debugger), "");
    EXPECT_EQ(debugger->events,
              (std::vector<std::string>{"Enter(1)", "B(3)", "B(4)", "B(3)", "B(4)", "B(3)", "Leave(6)"}));
}

// 1 BEGIN
// 2   DECLARE i INT DEFAULT 0;
// 3   l: REPEAT
// 4     SET i = i + 1;
// 5     IF i < 2 THEN ITERATE l; END IF;
// 6   UNTIL i >= 3 END REPEAT;
// 7 END
TEST_F(StatementInterpreterTest, RepeatStopsOnUntilExceptAfterIterate) {
    auto block = NewBlock(1, 7);
    const auto i = Declare(block, "i", kInt, 0);
    auto repeat =
        std::make_shared<TRepeat>(At(6), "l", TSqlBuilder::Op(Ref(i), boGreaterOrEqual, sql.Int(3)).node);
    repeat->GetStatements()->Add(Increment(4, i));
    // The label is written "L" while the loop is "l", which also checks that labels are matched
    // without regard to case.
    repeat->GetStatements()->Add(
        std::make_shared<TCondition>(At(5), TSqlBuilder::Op(Ref(i), boLess, sql.Int(2)).node,
                                     List({std::make_shared<TLoopContinuer>(At(5), "L")}), List({})));
    block->GetStatements()->Add(repeat);
    EXPECT_EQ(Run(block, debugger), "");
    EXPECT_EQ(debugger->events, (std::vector<std::string>{"Enter(1)", "B(4)", "B(5)", "B(5)", "B(4)", "B(5)",
                                                          "B(6)", "B(4)", "B(5)", "B(6)", "Leave(7)"}));
    EXPECT_EQ(ValueText(*i->GetValue()), "3");
}

// 3 w: WHILE i < 2 DO
// 4   SET i = i + 1;
// 5   ITERATE w;
// 6 END WHILE w;
TEST_F(StatementInterpreterTest, IterateInWhileStillStopsOnTheWhile) {
    auto block = NewBlock(1, 7);
    const auto i = Declare(block, "i", kInt, 0);
    block->GetStatements()->Add(std::make_shared<TWhile>(
        At(3, 6), "w", List({Increment(4, i), std::make_shared<TLoopContinuer>(At(5), "w")}),
        TSqlBuilder::Op(Ref(i), boLess, sql.Int(2)).node));
    EXPECT_EQ(Run(block, debugger), "");
    // ITERATE goes back to the condition, so "B(3)" follows "B(5)" both times. The test with i = 2
    // fails and the block is left.
    EXPECT_EQ(debugger->events, (std::vector<std::string>{"Enter(1)", "B(3)", "B(4)", "B(5)", "B(3)", "B(4)",
                                                          "B(5)", "B(3)", "Leave(7)"}));
}

// 1 BEGIN
// 2   SET x = 1;
// 3   BEGIN
// 4     SET x = 2;
// 5   END;
// 6 END
TEST_F(StatementInterpreterTest, NestedBlocksEnterAndLeaveWithoutAStopOfTheirOwn) {
    auto block = NewBlock(1, 6);
    const auto x = Declare(block, "x", kInt, 0);
    // x belongs to the outer block, so the inner assignment writes to a variable of its parent.
    auto inner = NewBlock(3, 5, block);
    inner->GetStatements()->Add(std::make_shared<TAssignation>(At(4), x, sql.Int(2).node));
    block->GetStatements()->Add(std::make_shared<TAssignation>(At(2), x, sql.Int(1).node));
    block->GetStatements()->Add(inner);
    EXPECT_EQ(Run(block, debugger), "");
    // There is no "B(3)": the inner block shows up as Enter and Leave, not as a statement of its
    // own.
    EXPECT_EQ(debugger->events,
              (std::vector<std::string>{"Enter(1)", "B(2)", "Enter(3)", "B(4)", "Leave(5)", "Leave(6)"}));

    // A reset requested inside the inner block ends the run without leaving any block.
    debugger->events.clear();
    // The first run left the mode at rmNone, so this run proceeds normally until the stop inside
    // the inner block.
    debugger->terminateAt = "B(4)";
    EXPECT_EQ(Run(block, debugger), "EReset: Debug session interrupted.");
    EXPECT_EQ(debugger->events, (std::vector<std::string>{"Enter(1)", "B(2)", "Enter(3)", "B(4)"}));
}

// Checks a reset at two points: before a statement in a loop, and after the outermost block has
// been left.
TEST_F(StatementInterpreterTest, AResetEndsTheRunAtOnce) {
    debugger->terminateAt = "B(4)";
    const auto block = WhileExample();
    EXPECT_EQ(Run(block, debugger), "EReset: Debug session interrupted.");
    EXPECT_EQ(debugger->events, (std::vector<std::string>{"Enter(1)", "B(3)", "B(4)"}));
    EXPECT_EQ(ValueText(*block->GetSymbol(0)->GetValue()), "0") << "the statement of the stop did not run";

    debugger->events.clear();
    // The first run left rmTerminate behind. Without this line the second run would carry that
    // request from its start and could not reach "Leave(6)".
    debugger->mode = rmNone;
    debugger->terminateAt = "Leave(6)";
    EXPECT_EQ(Run(block, debugger), "EReset: Debug session interrupted.");
    EXPECT_EQ(debugger->events.back(), "Leave(6)");
}

// First pass: x goes from 5 to 6 and total is 6, not above 10. Second pass: x starts from 5 again,
// becomes 6, and total is 12, which leaves the loop. Were x kept between passes it would be 7 and
// total would be 13.
TEST_F(StatementInterpreterTest, BlockVariablesAreResetAtEveryEntry) {
    // total = 0; l: LOOP BEGIN DECLARE x INT DEFAULT 5; SET x = x + 1; SET total = total + x; END;
    // IF total > 10 THEN LEAVE l; END IF; END LOOP
    auto block = NewBlock(1, 9);
    const auto total = Declare(block, "total", kInt, 0);
    // x is declared in the block inside the loop and total outside it, so re-entry restores x but
    // lets total add up.
    auto inner = NewBlock(3, 6, block);
    const auto x = Declare(inner, "x", kInt, 5);
    inner->GetStatements()->Add(Increment(4, x));
    inner->GetStatements()->Add(
        std::make_shared<TAssignation>(At(5), total, TSqlBuilder::Op(Ref(total), boAdd, Ref(x)).node));
    auto loop = std::make_shared<TLoop>(At(2, 8), "l");
    loop->GetStatements()->Add(inner);
    loop->GetStatements()->Add(
        std::make_shared<TCondition>(At(7), TSqlBuilder::Op(Ref(total), boGreater, sql.Int(10)).node,
                                     List({std::make_shared<TBlockLeave>(At(7), "l")}), List({})));
    block->GetStatements()->Add(loop);
    EXPECT_EQ(Run(block, CreateNullDebugger()), "");
    EXPECT_EQ(ValueText(*total->GetValue()), "12");
}

// A value of 1000 does not fit the TINYINT t and raises error 1264, while LEAVE b unwinds a block
// without being an error. Both pass through one run, so the event list shows which of them the
// debugger is asked about.
TEST_F(StatementInterpreterTest, ErrorsAreOfferedToTheDebuggerButFlowControlIsNot) {
    // 1 BEGIN 2 SET t = 1000; 3 SET u = 1; 4 b: BEGIN LEAVE b; END b; 5 END
    auto block = NewBlock(1, 5);
    const auto t = Declare(block, "t", kTinyint, 0);
    const auto u = Declare(block, "u", kInt, 0);
    auto inner = NewBlock(4, 4, block, "b");
    inner->GetStatements()->Add(std::make_shared<TBlockLeave>(At(4), "b"));
    block->GetStatements()->Add(std::make_shared<TAssignation>(At(2), t, sql.Int(1000).node));
    block->GetStatements()->Add(std::make_shared<TAssignation>(At(3), u, sql.Int(1).node));
    block->GetStatements()->Add(inner);

    // Not taken: the assignment and then its statement list offer the same error, and the run ends.
    EXPECT_EQ(Run(block, debugger),
              "EDBAConnectionException: Error code: 1264, SQLState: 22003, Message: Out of range "
              "value for column 't' at row 0");
    const std::string error =
        "Error(2: Error code: 1264, SQLState: 22003, Message: Out of range value for column "
        "'t' at row 0)";
    // Unlike a reset, an unhandled error still reports "Leave(5)" on its way out.
    EXPECT_EQ(debugger->events, (std::vector<std::string>{"Enter(1)", "B(2)", error, error, "Leave(5)"}));

    // Taken: the run goes on after the statement, which left its variable NULL, as the server does.
    debugger->events.clear();
    debugger->handleErrors = true;
    EXPECT_EQ(Run(block, debugger), "");
    EXPECT_EQ(debugger->events, (std::vector<std::string>{"Enter(1)", "B(2)", error, "B(3)", "Enter(4)",
                                                          "B(4)", "Leave(4)", "Leave(5)"}));
    // A missing text stands for SQL NULL here, as opposed to an empty string.
    EXPECT_EQ(ValueText(*t->GetValue()), std::nullopt);
    EXPECT_EQ(ValueText(*u->GetValue()), "1");
}

// Takes every server error, as a CONTINUE handler of the routine would.
class THandlingInterpreter : public TStatementInterpreter {
public:
    // The list of codes is shared with the test, which reads it after the interpreter, a
    // temporary, is gone.
    THandlingInterpreter(TRoutine& routine, std::shared_ptr<IDebugger> debugger,
                         std::shared_ptr<IBlock> block, std::shared_ptr<std::vector<int>> handled)
        : TStatementInterpreter(routine, std::move(debugger), std::move(block)),
          handled_(std::move(handled)) {}

protected:
    // A nested interpreter must be of this class too and write to the same list; otherwise errors
    // inside nested blocks would not reach this handler.
    std::unique_ptr<TStatementInterpreter>
    CreateNestedInterpreter(TRoutine& routine, const std::shared_ptr<IBlock>& block) override {
        return std::make_unique<THandlingInterpreter>(routine, Debugger(), block, handled_);
    }
    // Returning true marks the error as dealt with and the run continues. An exception that is not
    // a server error fails the cast and is declined, so it is passed on.
    bool HandleException(rtl::Exception& exception, const std::shared_ptr<IStatement>&) override {
        const auto* error = dynamic_cast<core::EDBAConnectionException*>(&exception);
        if (error) handled_->push_back(error->ErrorCode());
        return error != nullptr;
    }

private:
    std::shared_ptr<std::vector<int>> handled_;
};

TEST_F(StatementInterpreterTest, AHandlerOfTheSubclassTakesTheErrorBeforeTheDebugger) {
    auto block = NewBlock(1, 4);
    const auto r = Declare(block, "r", kInt, 0);
    // Selector 1 is compared with 2 and there is no ELSE, so the CASE raises error 1339 and r is
    // not set to 5.
    block->GetStatements()->Add(std::make_shared<TCase>(
        At(2), sql.Int(1).node, nullptr, List({std::make_shared<TAssignation>(At(2), r, sql.Int(5).node)}),
        sql.Int(2).node));
    block->GetStatements()->Add(std::make_shared<TAssignation>(At(3), r, sql.Int(7).node));
    const auto handled = std::make_shared<std::vector<int>>();
    // Executes the subclass directly, because the fixture's Run has no way to supply another
    // interpreter.
    THandlingInterpreter(program.MainRoutine(), debugger, block, handled).Execute(block);
    EXPECT_EQ(*handled, std::vector<int>{1339});
    EXPECT_EQ(ValueText(*r->GetValue()), "7");
    // There is no "Error(2...)" entry: the handler comes first and the debugger is not asked.
    // "B(3)" and r = 7 show that the run went on.
    EXPECT_EQ(debugger->events, (std::vector<std::string>{"Enter(1)", "B(2)", "B(3)", "Leave(4)"}));
}

TEST_F(StatementInterpreterTest, ReturnConvertsToTheReturnType) {
    TRoutine& function = program.AddFunction("`dbg`.`f`", u"");
    function.SetReturnType(kTinyint);
    // Runs a block holding a single RETURN and turns the result into an outcome. RETURN leaves the
    // interpreter as an EReturn exception carrying the converted value, so reaching the end of the
    // lambda means no value was returned.
    const auto returned = [&](const TSqlExpression& value) -> TOutcome {
        auto block = NewBlock(1, 1);
        block->GetStatements()->Add(std::make_shared<TReturn>(At(1), value.node));
        try {
            RunStatement(function, block, block, CreateNullDebugger());
        } catch (const EReturn& result) {
            // The value must have the integer type of the function, even where a string or a
            // decimal was returned.
            EXPECT_EQ(result.Value()->GetCharacteristics().DataType, core::dtInteger);
            return {ValueText(*result.Value()), 0};
        } catch (const core::EDBAConnectionException& error) {
            // Compares two conditions: the range message must come with 1264 and with no other
            // code. A returned value has no column, so "(null)" stands where the name would be.
            EXPECT_EQ(error.ErrorCode() == 1264,
                      error.ErrorMessage() == "Out of range value for column '(null)' at row 0");
            return Error(error.ErrorCode());
        }
        return Text("no return");
    };
    // The decimal is rounded, not cut: 2.6 becomes 3.
    EXPECT_EQ(returned(sql.Dec("2.6")), Text("3"));
    EXPECT_EQ(returned(sql.Str("12")), Text("12"));
    EXPECT_EQ(returned(sql.Int(1000)), Error(1264));
    EXPECT_EQ(returned(TSqlBuilder::Op(sql.Int(1), boDivide, sql.Int(0))), Error(1365));

    // The main routine has no return type: the value comes back as it is.
    program.MainRoutine().Block()->GetStatements()->Add(
        std::make_shared<TReturn>(At(1), sql.Dec("2.50").node));
    // The result is read from LastResult this time. "2.50" keeps both decimals, which a conversion
    // to an integer type would have lost.
    RunProgram(program, CreateNullDebugger());
    EXPECT_EQ(ValueText(*program.LastResult()), "2.50");
}

// Puts three of the cases above to a real server: 2.6, 1000 and 1/0 returned as TINYINT. The
// argument k picks which RETURN is reached.
TEST_F(StatementInterpreterTest, ReturnOutOfRangeIsTheServersError) {
    const auto& settings = VELTRANE_REQUIRE_SERVER();
    testsupport::RawSession session(settings);
    // A function left behind by an interrupted run would make the CREATE below fail.
    session.Execute("DROP FUNCTION IF EXISTS StatementInterpreterTest_f");
    session.Execute(
        "CREATE FUNCTION StatementInterpreterTest_f(k INT) RETURNS TINYINT "
        "BEGIN IF k = 1 THEN RETURN 1000; END IF; IF k = 2 THEN RETURN 1/0; END IF; RETURN 2.6; END");
    EXPECT_EQ(ServerOutcome(session, "SELECT StatementInterpreterTest_f(0)"), Text("3"));
    EXPECT_EQ(ServerOutcome(session, "SELECT StatementInterpreterTest_f(1)"), Error(1264));
    EXPECT_EQ(ServerOutcome(session, "SELECT StatementInterpreterTest_f(2)"), Error(1365));
    session.Execute("DROP FUNCTION StatementInterpreterTest_f");
}

TEST_F(StatementInterpreterTest, WrongArgumentCountIsError1318) {
    TRoutine& procedure = program.AddProcedure("`dbg`.`p`", u"");
    // The two variables declared in the procedure's block count as its parameters, which gives the
    // "expected 2" in the message.
    Declare(procedure.Block(), "a", kInt, 0);
    Declare(procedure.Block(), "b", kInt, 0);
    try {
        RaiseWrongArgumentCount(procedure, 1);
    } catch (const core::EDBAConnectionException& error) {
        EXPECT_EQ(error.ErrorCode(), 1318);
        EXPECT_EQ(error.SQLState(), "42000");
        EXPECT_EQ(error.ErrorMessage(),
                  "Incorrect number of arguments for PROCEDURE dbg.p; expected 2, got 1");
        // Leaves the test from the handler, so the failure below is reached when nothing was
        // thrown.
        return;
    }
    FAIL() << "no error";
}

TEST_F(StatementInterpreterTest, AStatementWithoutAVisitIsUnknown) {
    // A minimal call statement: it dispatches to VisitRoutineCall, which this interpreter answers
    // with the unknown statement error.
    class TCall : public TCustomStatement, public virtual IRoutineCall {
    public:
        TCall() : TCustomStatement(std::make_shared<TDebugInfo>()) {}
        void Accept(TStatementVisitor& visitor) override { visitor.VisitRoutineCall(SharedSelf(this)); }
        std::string GetRoutineName() const override { return "p"; }
        std::shared_ptr<IExpressionList> GetArguments() const override { return nullptr; }
    };
    auto block = NewBlock(1, 1);
    block->GetStatements()->Add(std::make_shared<TCall>());
    EXPECT_EQ(Run(block, CreateNullDebugger()), "Exception: Unknown statement");
}

// ---- Control flow and assignments, run locally and on the server

struct TScriptCase {
    const char* name;
    // Declares the variables and must hand the statements over with SetBody.
    TBuild build;
    // For scripts with declared variables the text joins their final values in order of
    // declaration: "NULL|3" is a NULL first variable and a second one of 3.
    TOutcome expected;
};

std::vector<TScriptCase> ControlFlowCases() {
    using S = TSqlBuilder;
    const auto varchar10 = Varchar(10);
    return {
        {"a NULL condition ends WHILE and continues REPEAT",
         [](S& s) {
             const auto i = s.Declare("i", "INT", kInt);
             const auto n = s.Declare("n", "INT", kInt, s.Int(0));
             // i has no default, so BETWEEN gives NULL and the WHILE body does not run. In REPEAT,
             // NULL OR false is NULL and continues; at n = 3, NULL OR true is true and ends it.
             s.SetBody(
                 {S::While("", S::Between(i, s.Int(0), s.Int(10)), {S::Set(i, S::Op(i, boAdd, s.Int(1)))}),
                  S::Repeat("", {S::Set(n, S::Op(n, boAdd, s.Int(1)))},
                            S::Op(s.NullLiteral(), boOr, S::Op(n, boGreaterOrEqual, s.Int(3))))});
         },
         Text("NULL|3")},
        {"ITERATE restarts REPEAT without testing UNTIL",
         [](S& s) {
             const auto i = s.Declare("i", "INT", kInt, s.Int(0));
             const auto n = s.Declare("n", "INT", kInt, s.Int(0));
             // UNTIL is true from the start, so testing it after ITERATE would end the loop at
             // "1|1". Skipping it gives passes for i = 1, 2 and 3. The LEAVE at n > 10 keeps a
             // faulty run from looping forever.
             s.SetBody({S::Repeat("l",
                                  {S::Set(i, S::Op(i, boAdd, s.Int(1))), S::Set(n, S::Op(n, boAdd, s.Int(1))),
                                   S::IfThen(S::Op(n, boGreater, s.Int(10)), {S::Leave("l")}),
                                   S::IfThen(S::Op(i, boLess, s.Int(3)), {S::Iterate("l")})},
                                  s.Bool(true))});
         },
         Text("3|3")},
        {"a searched CASE takes the first true WHEN",
         [varchar10](S& s) {
             const auto r = s.Declare("r", "VARCHAR(10)", varchar10);
             // WHEN 0 is false and WHEN 2 is true, since a non-zero number counts as true.
             s.SetBody({S::CaseOf(
                 {}, {{s.Int(0), {S::Set(r, s.Str("zero"))}}, {s.Int(2), {S::Set(r, s.Str("true2"))}}},
                 TSqlStatements{S::Set(r, s.Str("else"))})});
         },
         Text("true2")},
        {"a NULL selector matches no WHEN",
         [varchar10](S& s) {
             const auto i = s.Declare("i", "INT", kInt);
             const auto r = s.Declare("r", "VARCHAR(10)", varchar10);
             // Comparing NULL with 0 gives NULL, not true, so ELSE is taken.
             s.SetBody({S::CaseOf(i, {{s.Int(0), {S::Set(r, s.Str("m"))}}},
                                  TSqlStatements{S::Set(r, s.Str("nm"))})});
         },
         Text("NULL|nm")},
        {"a CASE without match and ELSE is error 1339",
         [varchar10](S& s) {
             const auto r = s.Declare("r", "VARCHAR(10)", varchar10);
             s.SetBody({S::CaseOf(s.Int(1), {{s.Int(2), {S::Set(r, s.Str("x"))}}})});
         },
         Error(1339)},
        {"LEAVE and ITERATE of an outer loop from an inner one",
         [](S& s) {
             const auto i = s.Declare("i", "INT", kInt, s.Int(0));
             const auto j = s.Declare("j", "INT", kInt, s.Int(0));
             // The inner loop adds 1 to j and restarts the outer one, so i and j rise together
             // until j = 3 leaves both loops. The inner condition is constantly true, so the
             // labels alone end it. "OUTER_LOOP" again differs in case from its label.
             s.SetBody({S::Loop("outer_loop", {S::Set(i, S::Op(i, boAdd, s.Int(1))),
                                               S::While("inner_loop", s.Bool(true),
                                                        {S::Set(j, S::Op(j, boAdd, s.Int(1))),
                                                         S::IfThen(S::Op(j, boGreaterOrEqual, s.Int(3)),
                                                                   {S::Leave("OUTER_LOOP")}),
                                                         S::Iterate("outer_loop")})})});
         },
         Text("3|3")},
        {"LEAVE of a labelled block continues after it",
         [](S& s) {
             const auto x = s.Declare("x", "INT", kInt);
             const auto y = s.Declare("y", "INT", kInt);
             // x stays 1 because LEAVE skips the second SET, and y shows that the statement after
             // the block still runs.
             s.SetBody({s.Block("b", {S::Set(x, s.Int(1)), S::Leave("b"), S::Set(x, s.Int(2))}),
                        S::Set(y, s.Int(3))});
         },
         Text("1|3")},
        {"IF NULL runs ELSE; ELSEIF takes the first true branch",
         [varchar10](S& s) {
             const auto r1 = s.Declare("r1", "VARCHAR(10)", varchar10);
             const auto r2 = s.Declare("r2", "VARCHAR(10)", varchar10);
             // In the chain 0 is false, NULL is not true and 2 is the first true branch; 3 would
             // be true as well but comes too late.
             s.SetBody({S::IfThen(s.NullLiteral(), {S::Set(r1, s.Str("then"))}, {S::Set(r1, s.Str("else"))}),
                        S::IfChain(s.Int(0), {S::Set(r2, s.Str("a"))},
                                   {{s.NullLiteral(), {S::Set(r2, s.Str("b"))}},
                                    {s.Int(2), {S::Set(r2, s.Str("c"))}},
                                    {s.Int(3), {S::Set(r2, s.Str("d"))}}},
                                   {S::Set(r2, s.Str("e"))})});
         },
         Text("else|c")},
        {"DO and conditions take a division by zero as NULL",
         [varchar10](S& s) {
             const auto r = s.Declare("r", "VARCHAR(10)", varchar10);
             const auto quotient = S::Op(s.Int(1), boDivide, s.Int(0));
             // The same quotient assigned to a declared variable is error 1365, as the assignment
             // table shows. In DO and in a condition it is NULL.
             s.SetBody(
                 {S::Do(quotient), S::IfThen(S::Unary(uoIsNull, quotient), {S::Set(r, s.Str("null"))})});
         },
         Text("null")},
        {"a user variable takes a division by zero as NULL",
         [](S& s) {
             const auto a = s.UserVariable("@StatementInterpreterTest_a");
             // The variable is first set to 1, so a NULL at the end proves that the second SET
             // stored it.
             s.SetBody({S::Set(a, s.Int(1)), S::Set(a, S::Op(s.Int(1), boDivide, s.Int(0)))});
         },
         Null()},
    };
}

// SET of one declared variable under the server's strict sql_mode.
struct TAssignmentCase {
    // This text declares the variable for the server and the characteristics declare it locally,
    // so the two must describe the same type.
    const char* type;
    core::TDatatypeCharacteristics characteristics;
    // A function rather than a finished expression, because the value must be made with the
    // builder of its own run.
    std::function<TSqlExpression(TSqlBuilder&)> value;
    TOutcome expected;
};

// Decimals are rounded before the range check: 2.5 is stored in an INT as 3, while 127.6 becomes
// 128 and exceeds the TINYINT limit of 127.
std::vector<TAssignmentCase> AssignmentCases() {
    using S = TSqlBuilder;
    // The division fails when it is evaluated: NULL AND 1/0 needs its right side and gives 1365,
    // while 0 AND 1/0 is already 0 and IF(1, 2, 1/0) picks 2 without touching it.
    const auto quotient = [](S& s) { return S::Op(s.Int(1), boDivide, s.Int(0)); };
    // For numeric targets, text without a leading number such as "abc" or "-" gives 1366, and a
    // number followed by other characters such as "12abc" gives 1265. Surrounding spaces are
    // accepted, and "1e2" is read as 100.
    const auto text = [](const char* t) { return [t](S& s) { return s.Str(t); }; };
    const auto decimal = core::MySQLTypeCharacteristics(246, {}, false, -1, 5, 2, "");
    const auto dbl = core::MySQLTypeCharacteristics(5, {}, false, -1, -1, core::kScaleNotSpecified, "");
    // The unsigned flag is what puts -1 out of range.
    const auto intUnsigned = core::MySQLTypeCharacteristics(3, {}, true, -1, -1, 0, "");
    // Adding 1 to the largest BIGINT overflows in the addition itself, before the assignment,
    // hence 1690 and not the 1264 of a value that does not fit its variable.
    const auto bigint = core::MySQLTypeCharacteristics(8, {}, false, -1, -1, 0, "");
    // For VARCHAR(2), excess trailing spaces are dropped without an error, so "ab" followed by
    // three spaces is stored as "ab", but losing other characters gives 1406. A number is measured
    // by its text: 123 needs three characters.
    return {
        {"INT", kInt, quotient, Error(1365)},
        {"INT", kInt, [quotient](S& s) { return S::Unary(uoIsNull, S::Brackets(quotient(s))); }, Error(1365)},
        {"INT", kInt, [](S& s) { return S::Op(s.Int(1), boIntegerDivide, s.Int(0)); }, Error(1365)},
        {"INT", kInt, [](S& s) { return S::Op(s.Int(1), boModulo, s.Int(0)); }, Error(1365)},
        {"INT", kInt, [quotient](S& s) { return S::Op(s.NullLiteral(), boAnd, quotient(s)); }, Error(1365)},
        {"INT", kInt, [quotient](S& s) { return S::Op(s.Int(0), boAnd, quotient(s)); }, Text("0")},
        {"INT", kInt, [quotient](S& s) { return S::If(s.Int(1), s.Int(2), quotient(s)); }, Text("2")},
        {"INT", kInt, [](S& s) { return s.Dec("2.5"); }, Text("3")},
        {"INT", kInt, text("abc"), Error(1366)},
        {"INT", kInt, text(""), Error(1366)},
        {"INT", kInt, text("-"), Error(1366)},
        {"INT", kInt, text("12abc"), Error(1265)},
        {"INT", kInt, text(" 12 "), Text("12")},
        {"INT", kInt, text("12.5"), Text("13")},
        {"INT", kInt, text(".5"), Text("1")},
        {"INT", kInt, text("1e2"), Text("100")},
        {"TINYINT", kTinyint, [](S& s) { return s.Int(1000); }, Error(1264)},
        {"TINYINT", kTinyint, [](S& s) { return S::Op(s.Int(100), boAdd, s.Int(100)); }, Error(1264)},
        {"TINYINT", kTinyint, [](S& s) { return s.Int(-129); }, Error(1264)},
        {"TINYINT", kTinyint, [](S& s) { return s.Dec("127.6"); }, Error(1264)},
        {"TINYINT", kTinyint, text("1e3"), Error(1264)},
        {"INT UNSIGNED", intUnsigned, [](S& s) { return s.Int(-1); }, Error(1264)},
        {"BIGINT", bigint, [](S& s) { return S::Op(s.Int(9223372036854775807), boAdd, s.Int(1)); },
         Error(1690)},
        {"VARCHAR(2)", Varchar(2), text("abc"), Error(1406)},
        {"VARCHAR(2)", Varchar(2), text("ab   "), Text("ab")},
        {"VARCHAR(2)", Varchar(2), [](S& s) { return s.Int(123); }, Error(1406)},
        {"VARCHAR(2)", Varchar(2), text("\xC3\xA9\xC3\xA9"), Text("\xC3\xA9\xC3\xA9")},
        {"VARCHAR(2)", Varchar(2), text("\xC3\xA9\xC3\xA9\xC3\xA9"), Error(1406)},
        {"DECIMAL(5,2)", decimal, text("abc"), Error(1366)},
        {"DECIMAL(5,2)", decimal, text("1.5x"), Error(1265)},
        {"DOUBLE", dbl, text("abc"), Error(1366)},
    };
}

// A fresh program per script, since a script declares its variables in the main block.
class TScriptRun {
public:
    TScriptRun() { converter_.SetDefaultCodePage(rtl::kCodePageUtf8); }

    TSqlBuilder& Builder() { return builder_; }

private:
    // Declared in order of use, as in the fixture: converter, then program, then builder.
    core::TDataConverter converter_;
    TInterpreterProgram program_{&converter_};
    TSqlBuilder builder_{program_};
};

// Calls check with the builder, the expected outcome and a label for each row of both tables. Both
// tests below go through here, so they cannot drift apart in what they cover.
template <class Check>
void ForEachScript(Check check) {
    for (const TScriptCase& row : ControlFlowCases()) {
        TScriptRun run;
        row.build(run.Builder());
        check(run.Builder(), row.expected, row.name);
    }
    for (const TAssignmentCase& row : AssignmentCases()) {
        TScriptRun run;
        TSqlBuilder& s = run.Builder();
        // There is no default, so v is NULL until the assignment under test.
        const auto v = s.Declare("v", row.type, row.characteristics);
        const TSqlStatement assignment = TSqlBuilder::Set(v, row.value(s));
        s.SetBody({assignment});
        // These rows have no name, so the type and the SQL of the assignment identify a failure.
        check(s, row.expected, row.type + std::string(": ") + assignment.sql);
    }
}

TEST(StatementInterpreterScriptTest, ControlFlowAndAssignmentsGiveWhatTheServerGives) {
    ForEachScript([](TSqlBuilder& script, const TOutcome& expected, const std::string& name) {
        // A mismatch is reported without stopping, so the remaining rows are still checked.
        EXPECT_EQ(script.RunLocally(), expected) << name;
    });
}

// Checks the expected outcomes themselves: a failure here means the table is wrong about this
// server, whatever the local interpreter does.
TEST(StatementInterpreterScriptTest, TheServerAgreesWithTheScripts) {
    const auto& settings = VELTRANE_REQUIRE_SERVER();
    testsupport::RawSession session(settings);
    ForEachScript([&](TSqlBuilder& script, const TOutcome& expected, const std::string& name) {
        // All rows share one session. The script's SQL is printed with a failure so that it can be
        // repeated by hand.
        EXPECT_EQ(ServerOutcome(session, script.ServerScript()), expected) << name << "\n"
                                                                           << script.ServerScript();
    });
}

} // namespace
} // namespace engine
