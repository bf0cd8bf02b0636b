/*
 * Checks what the statement builder makes of parsed text: the tree of blocks and statements with
 * their lines, the block in which a name is declared or found, and the source range that a compile
 * error reports. A test compiles a text into the main routine or a registered one, takes
 * statements out of a block's list by index and inspects them through their interfaces. Some tests
 * also run the result, to compare values or to match the list of executable lines with the lines
 * at which the interpreter calls the debugger. Compile errors are covered by a table of texts with
 * the message and range expected.
 */
#include "engine/local/uStatementBuilder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/uMySQLTypes.h"
#include "engine/CompilerTestSupport.h"
#include "engine/local/uCompiler.h"
#include "engine/local/uStatementInterpreter.h"
#include "parser/uMySqlGrammar.h"
#include "parser/uParser.h"
#include "platform/rtl/Utf.h"

namespace engine {
namespace {

// Returns null after recording a failure when the statement is of another type. GoogleTest's
// ASSERT macros cannot be used in a function that returns a value, so a caller that goes on to use
// the pointer has to check it itself.
template <class T>
std::shared_ptr<T> StatementAt(const std::shared_ptr<IBlock>& block, int index) {
    auto statement = std::dynamic_pointer_cast<T>(block->GetStatements()->GetStatement(index));
    EXPECT_TRUE(statement) << "statement " << index;
    return statement;
}

// Begin and end line as a pair, so that one comparison covers both and a failure prints both.
std::pair<int, int> LinesOf(const std::shared_ptr<IStatement>& statement) {
    return {statement->GetDebugInfo()->GetBeginLine(), statement->GetDebugInfo()->GetEndLine()};
}

// Copies the list into a vector, which GoogleTest can compare and print. The order is kept,
// because some tests depend on it.
std::vector<int> Items(const core::TIntegerList& list) {
    std::vector<int> items;
    for (int i = 0; i < list.Count(); ++i)
        items.push_back(list.Get(i));
    return items;
}

// A builder that supplies parameters as plain variables, as the server-side builder supplies its own.
class TParameterBuilder : public TStatementBuilder {
public:
    using TStatementBuilder::TStatementBuilder;

    // Logs the scope in declaration order and makes a variable with no default expression; the
    // value passed in becomes its storage.
    std::shared_ptr<ISymbol> CreateParameter(const std::string& name,
                                             std::shared_ptr<core::IRWDataValue> value,
                                             const parser::TgrmParameterDefinition&,
                                             TParameterScope scope) override {
        scopes.push_back(scope);
        return std::make_shared<TVariable>(name, core::NullDataValue(), std::move(value));
    }
    // Blocks inside the routine get a builder of the same class, so the override is not lost on
    // the way down. The arguments change places: the constructor takes the statement list before
    // the block. A nested builder has its own scopes log, so the outer one holds what the outer
    // builder was asked for.
    std::unique_ptr<TStatementBuilder>
    CreateNestedBuilder(TRoutine& routine, const std::shared_ptr<IBlock>& block,
                        std::shared_ptr<ICompositeStatement> statements) override {
        return std::make_unique<TParameterBuilder>(routine, std::move(statements), block);
    }

    std::vector<TParameterScope> scopes;
};

class StatementBuilderTest : public CompilerTest {
protected:
    // Compiles the text into a new routine of the kind with a builder of the class.
    template <class Builder = TStatementBuilder>
    TRoutine& CompileRoutine(TRoutine& routine, Builder* builder = nullptr) {
        // Built even when the caller passes a builder, and then left unused. A builder that is
        // passed in must be bound to this same routine, since only its text is taken from here.
        // The call goes straight to CompileStatements, so the chosen builder class does the work.
        Builder own(routine, routine.Block()->GetStatements(), routine.Block());
        CompileStatements(routine.Text(), parser::TMySqlGrammar::StaticClass(), builder ? *builder : own);
        return routine;
    }

    // Returns the lines in the order in which they were collected, neither sorted nor stripped of
    // repeats.
    std::vector<int> ExecutableLines(std::string_view text) {
        core::TIntegerList lines;
        program.GetExecutableLines(CompileMain(text), lines);
        return Items(lines);
    }
};

TEST_F(StatementBuilderTest, MainBlockIsOneBlockInTheRootBlock) {
    CompileMain("BEGIN\n  DECLARE x INT;\n  SET x = 1;\nEND");
    const auto block = MainBlock();
    ASSERT_TRUE(block);
    // The routine's root block stands outside the text's own BEGIN ... END, which becomes a
    // statement within it.
    EXPECT_EQ(block->GetParent(), program.MainRoutine().Block());
    EXPECT_EQ(LinesOf(block), std::make_pair(1, 4));
    EXPECT_EQ(block->SymbolCount(), 1);
    EXPECT_EQ(block->GetLabel(), "");
    // Index 0 is the SET, because a DECLARE adds a symbol to the block and no statement.
    EXPECT_EQ(LinesOf(StatementAt<IAssignation>(block, 0)), std::make_pair(3, 3));
}

TEST_F(StatementBuilderTest, StatementsSpanTheirLinesAndRepeatStandsOnUntil) {
    CompileMain("BEGIN\n"                        // 1
                "  IF 1 THEN\n"                  // 2
                "    DO 1;\n"                    // 3
                "  END IF;\n"                    // 4
                "  lbl: WHILE 0 DO DO 1;\n"      // 5
                "  END WHILE lbl;\n"             // 6
                "  REPEAT\n"                     // 7
                "    DO 1;\n"                    // 8
                "  UNTIL\n"                      // 9
                "    1 END REPEAT;\n"            // 10
                "  CASE WHEN 1 THEN DO 1; END\n" // 11
                "  CASE;\n"                      // 12
                "  DO 1 /* note */\n"            // 13
                "  -- more\n"                    // 14
                "  ;\n"                          // 15
                "END");
    const auto block = MainBlock();
    EXPECT_EQ(LinesOf(StatementAt<IConditionChain>(block, 0)), std::make_pair(2, 4));
    const auto loop = StatementAt<IWhile>(block, 1);
    // The label belongs to the statement: it starts where "lbl:" stands, and it ends at the line
    // of END WHILE lbl.
    EXPECT_EQ(LinesOf(loop), std::make_pair(5, 6));
    EXPECT_EQ(loop->GetLabel(), "lbl");
    EXPECT_EQ(LinesOf(StatementAt<IRepeat>(block, 2)), std::make_pair(10, 10));
    // END and CASE are on different lines, and the statement lasts until the second of them.
    EXPECT_EQ(LinesOf(StatementAt<ICase>(block, 3)), std::make_pair(11, 12));
    // Comments and blanks after a statement's last token are not its lines.
    EXPECT_EQ(LinesOf(block->GetStatements()->GetStatement(4)), std::make_pair(13, 13));
}

// Sibling blocks, and the blocks nested in them, each declare and resolve in their own block.
TEST_F(StatementBuilderTest, SiblingBlocksDeclareTheirOwnNames) {
    CompileMain("BEGIN\n"
                "  BEGIN DECLARE y INT; SET y = 1; BEGIN DECLARE z INT; SET z = y; END; END;\n"
                "  BEGIN DECLARE y INT; SET y = 2 + 3; BEGIN DECLARE z INT; SET z = 1 + y; END; END;\n"
                "END");
    const auto first = StatementAt<IBlock>(MainBlock(), 0), second = StatementAt<IBlock>(MainBlock(), 1);
    ASSERT_TRUE(first && second);
    // Looks in this block alone, so a y found here was declared here and not picked up from a
    // parent.
    const auto secondY = second->FindLocalSymbol("y");
    ASSERT_TRUE(secondY);
    EXPECT_NE(secondY, first->FindLocalSymbol("y"));
    // Compares the symbols themselves, not their names: both siblings have a y, and an assignment
    // bound to the first one would look right by name.
    EXPECT_EQ(std::dynamic_pointer_cast<ISymbol>(StatementAt<IAssignation>(second, 0)->GetTarget()), secondY);
    const auto inner = StatementAt<IBlock>(second, 1);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->GetParent(), second);
    // The inner block holds just its z; the y in its expression is found through the parent.
    EXPECT_EQ(inner->SymbolCount(), 1);
}

TEST_F(StatementBuilderTest, IfAlwaysHasAnElseListAndKeepsItsBranchOrder) {
    CompileMain("BEGIN IF 1 THEN DO 1; ELSEIF 2 THEN DO 2; ELSEIF 3 THEN DO 3; DO 4; END IF; END");
    const auto chain = StatementAt<IConditionChain>(MainBlock(), 0);
    const auto otherwise = std::dynamic_pointer_cast<ICompositeStatement>(chain->GetElse());
    ASSERT_TRUE(otherwise);
    // The text has no ELSE, yet the chain has an empty list for it and not null, unlike a CASE.
    EXPECT_EQ(otherwise->Count(), 0);
    // Three conditions are written but the count is 2: the chain's items are the ELSEIF branches,
    // and the first IF is held apart from them. Item 1 is therefore the ELSEIF 3 branch,
    // recognised by its two statements, DO 3 and DO 4.
    ASSERT_EQ(chain->Count(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<ICompositeStatement>(chain->GetItem(1)->GetStatement())->Count(), 2);
}

TEST_F(StatementBuilderTest, CaseElseIsAListEvenWhenEmptyAndAbsentWithoutElse) {
    CompileMain("BEGIN CASE 1 WHEN 1 THEN DO 1; WHEN 2 THEN DO 2; ELSE END CASE; "
                "CASE WHEN 1 THEN DO 1; END CASE; END");
    const auto simple = StatementAt<ICase>(MainBlock(), 0);
    EXPECT_TRUE(simple->GetSelector());
    EXPECT_EQ(simple->Count(), 2);
    // An ELSE with nothing after it still gives a list, of length 0. Without an ELSE, as in the
    // second CASE, there is null, so code that walks a CASE has to tell the two apart.
    ASSERT_TRUE(simple->GetElse());
    EXPECT_EQ(std::dynamic_pointer_cast<ICompositeStatement>(simple->GetElse())->Count(), 0);
    const auto searched = StatementAt<ICase>(MainBlock(), 1);
    // The searched form, CASE WHEN, has no value to compare with, so its selector is null.
    EXPECT_FALSE(searched->GetSelector());
    EXPECT_FALSE(searched->GetElse());
}

TEST_F(StatementBuilderTest, OneDefaultServesEveryNameOfTheDeclaration) {
    CompileMain("BEGIN DECLARE a, b INT DEFAULT 5; DECLARE c INT; END");
    const auto block = MainBlock();
    ASSERT_EQ(block->SymbolCount(), 3);
    const auto a = std::dynamic_pointer_cast<ICustomVariable>(block->GetSymbol(0));
    const auto b = std::dynamic_pointer_cast<ICustomVariable>(block->GetSymbol(1));
    const auto c = std::dynamic_pointer_cast<ICustomVariable>(block->GetSymbol(2));
    EXPECT_EQ(a->GetName(), "a");
    // The same expression object, not two equal ones: a and b share it, so a change made through
    // one would show in the other.
    EXPECT_EQ(a->GetDefaultExpression(), b->GetDefaultExpression());
    EXPECT_FALSE(c->GetDefaultExpression());
    // Nothing is evaluated before the block runs.
    EXPECT_TRUE(a->GetValue()->IsNull());
    // Defaults stay with their variables and are not turned into assignments at the head of the
    // block.
    EXPECT_EQ(block->GetStatements()->Count(), 0);
}

TEST_F(StatementBuilderTest, FunctionReturnsItsDeclaredType) {
    TRoutine& function =
        program.AddFunction("`db`.`f`", u"CREATE FUNCTION f() RETURNS VARCHAR(10) RETURN 'x'");
    CompileRoutine(function);
    EXPECT_EQ(function.ReturnType().DataType, core::dtString);
    // Taken from VARCHAR(10) in the RETURNS clause, not from the one-character result.
    EXPECT_EQ(function.ReturnType().Length, 10);
    // There is no BEGIN in this text, so the RETURN is itself the first statement of the root
    // block.
    EXPECT_TRUE(StatementAt<IReturn>(function.Block(), 0));
}

TEST_F(StatementBuilderTest, ParametersComeFirstInTheRootBlockAndDefaultsSeeThem) {
    TRoutine& procedure = program.AddProcedure(
        "`db`.`d1`",
        u"CREATE PROCEDURE d1(p INT, OUT o INT, inout io INT) BEGIN DECLARE x INT DEFAULT p * 2; "
        u"SET o = x; END");
    // The plain builder refuses parameters, so this test passes one that creates them.
    TParameterBuilder builder(procedure, procedure.Block()->GetStatements(), procedure.Block());
    CompileRoutine(procedure, &builder);
    const auto root = procedure.Block();
    // These are p, o and io. The x declared in the body belongs to the body's own block and is not
    // counted here.
    ASSERT_EQ(root->SymbolCount(), 3);
    EXPECT_EQ(root->GetSymbol(0)->GetName(), "p");
    // The scope words are read in any letter case, and p, which has none, is an input.
    EXPECT_EQ(builder.scopes, (std::vector<TParameterScope>{psIn, psOut, psInOut}));
    // The body runs with p = 21, as a caller would run it.
    std::dynamic_pointer_cast<IAssignable>(root->GetSymbol(0))
        ->SetValue(program.ValueFactory().CreateInteger(21));
    const auto body = StatementAt<IBlock>(root, 0);
    // The default p * 2 is worked out when the body is entered, which is why p had to be set
    // before. x becomes 21 * 2 = 42, and SET copies it to o, the symbol at index 1.
    RunStatement(procedure, root, body, CreateNullDebugger());
    EXPECT_EQ(ValueText(*root->GetSymbol(1)->GetValue()), "42");
}

TEST_F(StatementBuilderTest, RoutineCannotBeCreatedInsideAnotherBlock) {
    TRoutine& procedure = program.AddProcedure("`db`.`p`", u"CREATE PROCEDURE p() BEGIN END");
    // A block below the root block. The builder is set to work in it, so the CREATE is met at a
    // place that is not the routine's outermost block.
    const auto inner = std::make_shared<TBlock>(std::make_shared<TDebugInfo>(), procedure.Block(), "",
                                                &program.IdentifierManager());
    TStatementBuilder builder(procedure, inner->GetStatements(), inner);
    try {
        CompileStatements(procedure.Text(), parser::TMySqlGrammar::StaticClass(), builder);
        FAIL() << "compiled";
    } catch (const ECompileError& error) {
        EXPECT_EQ(error.Message(), "Can't create a ROUTINE from within another stored routine");
        EXPECT_EQ(error.StartPosition(), 0);
        // The range covers the whole definition: the text has 30 characters, positions count from
        // 0 and the end lies one past the last character.
        EXPECT_EQ(error.EndPosition(), 30);
    }
}

TEST_F(StatementBuilderTest, ExecutableLinesOfTheFixtures) {
    EXPECT_EQ(ExecutableLines("BEGIN\n"
                              "  DECLARE i INT DEFAULT 0;\n"
                              "  WHILE i < 2 DO\n"
                              "    SET i = i + 1;\n"
                              "  END WHILE;\n"
                              "END"),
              (std::vector<int>{1, 3, 4, 6}));
    EXPECT_EQ(ExecutableLines("BEGIN\n  DECLARE a INT;\n  DECLARE b INT;\nEND"), (std::vector<int>{1, 4}));
    EXPECT_EQ(ExecutableLines("BEGIN\n  DO 1; DO 2;\nEND"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ExecutableLines("BEGIN\n"
                              "  IF 1 THEN\n"
                              "    DO 1;\n"
                              "  ELSEIF 2 THEN\n"
                              "    DO 2;\n"
                              "  ELSE\n"
                              "    DO 3;\n"
                              "  END IF;\n"
                              "  REPEAT\n"
                              "    DO 4;\n"
                              "  UNTIL 1 END REPEAT;\n"
                              "END"),
              (std::vector<int>{1, 2, 3, 7, 5, 11, 10, 12}));
}

TEST_F(StatementBuilderTest, ExecutableLinesOfAFunctionAreThoseOfItsBody) {
    TRoutine& function =
        program.AddFunction("`db`.`f`", u"CREATE FUNCTION f() RETURNS INT\nBEGIN\n  RETURN 1;\nEND");
    // Compiles through the program and its usual builder, not through CompileRoutine.
    function.Compile();
    core::TIntegerList lines;
    program.GetExecutableLines(function, lines);
    EXPECT_EQ(Items(lines), (std::vector<int>{2, 3, 4}));
}

// Records every line at which the interpreter calls a hook; the routine's outermost block has none.
class THookLines : public TNullDebugger {
public:
    void BeforeStatement(TRoutine&, const std::shared_ptr<IBlock>&,
                         const std::shared_ptr<IStatement>& statement) override {
        Add(statement->GetDebugInfo()->GetBeginLine());
    }
    // Entering a block reports its BEGIN and leaving it reports its END, which is how both lines
    // come to be listed as executable.
    void EnterBlock(TRoutine&, const std::shared_ptr<IBlock>& block) override {
        Add(block->GetDebugInfo()->GetBeginLine());
    }
    void LeaveBlock(TRoutine&, const std::shared_ptr<IBlock>& block) override {
        Add(block->GetDebugInfo()->GetEndLine());
    }

    // A set, because the statements of a loop pass their hooks many times and only the question of
    // which lines were reached matters.
    std::set<int> lines;

private:
    void Add(int line) {
        // Blocks without a place in the text have begin and end lines below 1, which are no lines
        // to stop at.
        if (line >= 1) lines.insert(line);
    }
};

// The program is written so that one run reaches every statement. In the LOOP, i = 1 takes
// ITERATE, 2 runs the inner block, 3 takes the ELSEIF and 4 leaves. The REPEAT then counts i down
// from 4 to 0, and the WHILE runs once, setting i to 1. A branch that was never taken would be in
// the filled list but not among the hooks, so a change to the text has to keep this coverage.
TEST_F(StatementBuilderTest, ExecutableLinesAreWhereARunThatCoversEverythingStops) {
    const std::vector<int> filled = ExecutableLines("BEGIN\n"                                  // 1
                                                    "  DECLARE i INT DEFAULT 0;\n"             // 2
                                                    "  l: LOOP\n"                              // 3
                                                    "    SET i = i + 1;\n"                     // 4
                                                    "    CASE i\n"                             // 5
                                                    "      WHEN 1 THEN ITERATE l;\n"           // 6
                                                    "      WHEN 2 THEN\n"                      // 7
                                                    "        BEGIN DO 2; END;\n"               // 8
                                                    "      ELSE\n"                             // 9
                                                    "        IF i > 3 THEN\n"                  // 10
                                                    "          LEAVE l;\n"                     // 11
                                                    "        ELSEIF i = 3 THEN DO 3;\n"        // 12
                                                    "        END IF;\n"                        // 13
                                                    "    END CASE;\n"                          // 14
                                                    "  END LOOP;\n"                            // 15
                                                    "  REPEAT SET i = i - 1;\n"                // 16
                                                    "  UNTIL i < 1 END REPEAT;\n"              // 17
                                                    "  WHILE i < 1 DO SET i = 1; END WHILE;\n" // 18
                                                    "END");                                    // 19
    // A debugger made for this run, after compilation, so it sees just the lines reached by
    // executing.
    const auto hooks = std::make_shared<THookLines>();
    RunProgram(program, hooks);
    EXPECT_EQ(std::set<int>(filled.begin(), filled.end()), hooks->lines);
    // The sets above hide repeats; equal sizes show that the filled list has none either.
    EXPECT_EQ(filled.size(), hooks->lines.size());
}

// ---- compile errors

class StatementErrorTest : public StatementBuilderTest, public ::testing::WithParamInterface<TErrorCase> {};

TEST_P(StatementErrorTest, ReportsTheOffendingRange) {
    const TErrorCase& c = GetParam();
    // The case carries both the expected message and the range, which the helper compares with the
    // error thrown.
    ExpectCompileError([&] { CompileMain(c.text); }, c);
    // An error must not leave the routine marked as compiled, or a later compile would skip the
    // text.
    EXPECT_FALSE(program.MainRoutine().Compiled());
}

// Ranges count from 0 and end one past the last character. In the first text y is character 25, so
// its range is 25 to 26. A refused statement is quoted as written, inner comments included, and
// its range stops before the semicolon: RETURN 1 is 6 to 14. A redeclared name is reported at its
// second appearance, and a variable cannot be seen by its own default. An unknown type is named
// without its length, though the range covers NOSUCH(5) in full.
INSTANTIATE_TEST_SUITE_P(
    MainBlocks, StatementErrorTest,
    ::testing::Values(
        TErrorCase{"BEGIN DECLARE x INT; SET y = 1; END", "Undeclared identifier: 'y'", 25, 26},
        TErrorCase{"BEGIN DECLARE x INT; SET x = y; END", "Undeclared identifier: 'y'", 29, 30},
        TErrorCase{"BEGIN RETURN 1; END", "'RETURN 1' is not allowed here", 6, 14},
        TErrorCase{"BEGIN DECLARE x INT; DECLARE y, x INT; END", "Identifier redeclared: 'x'", 32, 33},
        TErrorCase{"BEGIN DECLARE x INT DEFAULT x; END", "Undeclared identifier: 'x'", 28, 29},
        TErrorCase{"BEGIN BEGIN DECLARE z INT; END; SET z = 1; END", "Undeclared identifier: 'z'", 36, 37},
        // A block sees none of the names of the sibling built before it, nor does an operand there.
        TErrorCase{"BEGIN BEGIN DECLARE y INT; SET y = 1; END; BEGIN DECLARE x INT; SET x = 1 + y; END; END",
                   "Undeclared identifier: 'y'", 76, 77},
        // The lists of the outer block, before and after the inner one, see none of its names.
        TErrorCase{
            "BEGIN DECLARE x INT; IF 1 THEN SET x = 1; END IF; BEGIN DECLARE z INT; IF 1 THEN SET z = 1; "
            "END IF; END; IF 1 THEN SET z = 2; END IF; END",
            "Undeclared identifier: 'z'", 119, 120},
        TErrorCase{"BEGIN DECLARE d NOSUCH(5); END", "Unknown column type NOSUCH", 16, 25},
        TErrorCase{"BEGIN SELECT /* one */ 1; END", "'SELECT /* one */ 1' is not allowed here", 6, 24},
        TErrorCase{"BEGIN CALL p(1); END", "'CALL p(1)' is not allowed here", 6, 15},
        TErrorCase{"BEGIN DROP TABLE t; END", "'DROP TABLE t' is not allowed here", 6, 18},
        TErrorCase{"BEGIN DECLARE c CURSOR FOR SELECT 1; END",
                   "'DECLARE c CURSOR FOR SELECT 1' is not allowed here", 6, 35},
        TErrorCase{"BEGIN SIGNAL SQLSTATE '45000'; END", "'SIGNAL SQLSTATE '45000'' is not allowed here", 6,
                   29},
        TErrorCase{"CREATE PROCEDURE p(x INT) BEGIN END", "'x INT' is not allowed here", 19, 24}));

TEST_F(StatementBuilderTest, SyntaxErrorIsTheGrammarsError) {
    // The missing expression is rejected by the grammar, so the error has the parser's type. Only
    // the type is checked, not the message or the position.
    EXPECT_THROW(CompileMain("BEGIN SET x = ; END"), parser::EGrammarError);
}

} // namespace
} // namespace engine
