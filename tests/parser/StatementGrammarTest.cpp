/*
 * Parses the statements of MySQL routines and checks what their productions report, from blocks,
 * declarations and loops to signals and statements passed to the server, and then error positions,
 * visits, completion and reserved words. ParseStatement parses a text in pmStatements, StatementOf
 * takes the single child of the root TStatement, and StatementAs casts it to the expected class.
 * The nodes are reached from the grammar, which the tests keep alive for as long as they use them.
 * Refused texts go through StatementError, which returns the message, or ErrorToken, which returns
 * the piece of text that the error's position covers.
 */
#include "SQLTreeTesting.h"

#include "core/uMySQLTypes.h"
#include "core/uStringUtils.h"
#include "parser/uMySqlStatements.h"
#include "parser/uSQLSignals.h"
#include "parser/uSQLStatements.h"
#include "parser/uTokenizer.h"
#include "platform/rtl/StringList.h"

#include <algorithm>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parser {
namespace {

using namespace parser::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// In pmStatements a statement of a routine body, such as DECLARE or LEAVE, may stand alone without
// a routine around it.
std::unique_ptr<TMySqlGrammar> ParseStatement(std::string_view text) {
    return ParseMySql(text, pmStatements);
}

// Returns an empty string when the text parses, so a HasSubstr check on the result also fails for
// a text that was accepted by mistake.
std::string StatementError(std::string_view text) {
    return SyntaxError(text, pmStatements);
}

// The production a mode-3 text parsed as: the only child of its statement.
TSymbol& StatementOf(TGrammar& grammar) {
    // RootOf throws when the root is not a TStatement, so the lines below can rely on the type.
    auto& statement = RootOf<TStatement>(grammar);
    // Only an EXPECT, because the ASSERT macros return without a value and so do not compile in a
    // function that returns one. The test is marked as failed, but the first child is still
    // returned.
    EXPECT_EQ(statement.Children().Count(), 1);
    return *statement.Children()[0];
}

// Throws on a wrong class, since a reference cannot be null. The message names the class that was
// found, which tells which alternative the grammar chose instead.
template <class T>
T& StatementAs(TGrammar& grammar) {
    auto* statement = dynamic_cast<T*>(&StatementOf(grammar));
    if (!statement)
        throw std::runtime_error(std::string("the statement is a ") + StatementOf(grammar).Name() +
                                 ", not a " + T::StaticClass().Name);
    return *statement;
}

// Copies the texts into a vector that the gmock matchers can compare. The objects attached to the
// entries are not copied; tests read them from the list itself.
std::vector<std::string> Strings(const rtl::TStringList& list) {
    std::vector<std::string> strings;
    for (int i = 0; i < list.Count(); ++i)
        strings.push_back(list[i]);
    return strings;
}

// The statements of a list in order.
std::vector<TStatement*> Statements(const TStatementList* list) {
    std::vector<TStatement*> statements;
    // A list node holds one statement and the list of those after it, so following the nested
    // lists gives the order of the source. A null list, as an empty block has, gives an empty
    // vector.
    for (; list; list = list->Children().Find<TStatementList>()) {
        auto* single = list->Children().Find<TSingleStatement>();
        // A node without a statement still adds an entry, a null one, so the size counts the list
        // nodes and not the statements that are really there.
        statements.push_back(single ? single->Children().Find<TStatement>() : nullptr);
    }
    return statements;
}

// The class of the statement, through the choice of the SET NAMES forms.
std::string ClassOfStatement(std::string_view text) {
    auto grammar = ParseStatement(text);
    TSymbol* statement = &StatementOf(*grammar);
    // TSpecialSETStatement only wraps the form that matched, so its child gives the telling name,
    // such as TSetNames for SET NAMES utf8mb4.
    if (statement->Is<TSpecialSETStatement>())
        statement = static_cast<TProduction*>(statement)->Children()[0];
    return statement->Name();
}

// ---- statement lists and blocks

TEST(StatementGrammarTest, BlockHoldsItsStatementsNestedOnePerStatement) {
    auto grammar = ParseStatement("BEGIN SET x = 1; SELECT 2; CALL p(); END");
    auto& block = StatementAs<TBlockStatement>(*grammar);
    EXPECT_TRUE(block.HasEnd());
    EXPECT_EQ(block.GetLabel(), "");
    std::vector<TStatement*> statements = Statements(block.GetStatements());
    // Must be an assertion, as the next lines index the three entries.
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_TRUE(statements[0]->Children()[0]->Is<TAssignationStatement>());
    EXPECT_TRUE(statements[1]->Children()[0]->Is<TMySQLStatement>());
    EXPECT_TRUE(statements[2]->Children()[0]->Is<TRoutineCallStatement>());

    auto empty = ParseStatement("BEGIN END");
    // An empty block has no list at all: GetStatements returns null, not a list without entries,
    // so callers must check before they walk it.
    EXPECT_EQ(StatementAs<TBlockStatement>(*empty).GetStatements(), nullptr);
    EXPECT_TRUE(StatementAs<TBlockStatement>(*empty).HasEnd());
}

TEST(StatementGrammarTest, EveryStatementOfAListNeedsItsSemicolon) {
    // The error is at END, the first token that stands where the semicolon was needed, and not at
    // the statement that lacks it.
    EXPECT_EQ(StatementError("BEGIN SET x = 1 END"), "You have an error in your syntax near 'END' at line 1");
    EXPECT_EQ(StatementError("BEGIN\n  SET x = 1;\n  SET y = 2\nEND"),
              "You have an error in your syntax near 'END' at line 4");
}

TEST(StatementGrammarTest, TolerantBlockWithoutEndStillMatches) {
    // The second argument switches tolerance on. A strict parse of this text would fail, as both
    // the semicolon and the END are missing.
    auto grammar = ParseAs<TStatement>("BEGIN SET x = 1", true);
    auto* block = dynamic_cast<TBlockStatement*>(RootOf<TStatement>(*grammar).Children()[0]);
    ASSERT_NE(block, nullptr);
    // In a tolerant tree HasEnd is what tells a closed block from one that simply ran out of text.
    // The unfinished SET still counts as a statement of the block.
    EXPECT_FALSE(block->HasEnd());
    EXPECT_EQ(Statements(block->GetStatements()).size(), 1u);
}

// ---- SET

TEST(StatementGrammarTest, SetListsItsAssignationsInOrder) {
    auto grammar = ParseStatement("SET x = 1, @u := y + 2, `q w` = 'z'");
    rtl::TStringList assignations;
    StatementAs<TAssignationStatement>(*grammar).GetAssignations(assignations);
    // The entries are the targets as written, with the @ and the backquotes kept. The object at
    // the same index is the value of that target.
    EXPECT_THAT(Strings(assignations), ElementsAre("x", "@u", "`q w`"));
    EXPECT_EQ(Text(static_cast<TSymbol*>(assignations.Objects(0))), "1");
    EXPECT_EQ(Text(static_cast<TSymbol*>(assignations.Objects(1))), "y+2");
    // The value is a whole TExpression, also after :=, which is read like the equals sign.
    EXPECT_TRUE(static_cast<TSymbol*>(assignations.Objects(1))->Is<TExpression>());
}

// A SET that is not an assignation goes to the server only when it sets the server's own settings;
// anything else would reach the server with a local's name unreplaced. The grammar reads its values
// where it can, as it reads PREPARE's text and EXECUTE's values, for the locals in them.
TEST(StatementGrammarTest, StatementsTheServerRunsAreReadWhereTheirValuesMayReadLocals) {
    // Some rows differ in one detail only. A bare password is the server's setting, a backquoted
    // one is a local. SET NAMES with a bare word has a class of its own, while a quoted name or
    // DEFAULT is passed through. @@sql_mode alone is an assignation, but @@session. or @@GLOBAL.
    // in front makes it a server setting, and then the whole list is one, as the row that ends
    // with @@x = 1 shows.
    struct TCase {
        const char* text;
        const char* statementClass;
    } cases[] = {
        {"SET x = 1", "TAssignationStatement"},
        {"SET names = 1", "TAssignationStatement"}, // a local called "names"
        {"SET @@sql_mode = ''", "TAssignationStatement"},
        {"SET x = EXTRACT(YEAR FROM d)", "TAssignationStatement"},
        {"SET NAMES utf8mb4", "TSetNames"},
        {"SET NAMES utf8mb4 COLLATE utf8mb4_bin", "TSetNames"},
        {"SET CHARACTER SET latin1", "TSetCharacterSet"},
        {"SET CHARSET latin1", "TSetCharSet"},
        {"SET GLOBAL max_connections = 10", "TgrmServerSetStatement"},
        {"SET SESSION sql_mode = 'ANSI'", "TgrmServerSetStatement"},
        {"SET LOCAL sql_notes = 0", "TgrmServerSetStatement"},
        {"SET @@session.sql_notes = 1", "TgrmServerSetStatement"},
        {"SET @@GLOBAL.max_connections = 10, @@x = 1", "TgrmServerSetStatement"},
        {"SET PASSWORD = PASSWORD('x')", "TgrmServerSetStatement"},
        {"SET password = 'x'", "TgrmServerSetStatement"},
        {"SET `password` = 'x'", "TAssignationStatement"},
        {"SET TRANSACTION ISOLATION LEVEL READ COMMITTED", "TgrmDishonestStatement"},
        {"SET GLOBAL TRANSACTION READ ONLY", "TgrmDishonestStatement"},
        {"SET PASSWORD FOR u = 'x'", "TgrmDishonestStatement"},
        {"SET ROLE NONE", "TgrmDishonestStatement"},
        {"SET STATEMENT max_statement_time = 1 FOR SELECT 1", "TgrmDishonestStatement"},
        {"SET NAMES 'utf8mb4'", "TgrmDishonestStatement"},
        {"SET NAMES 'utf8mb4' COLLATE 'utf8mb4_bin'", "TgrmDishonestStatement"},
        {"SET NAMES DEFAULT", "TgrmDishonestStatement"},
        {"SET CHARACTER SET 'latin1'", "TgrmDishonestStatement"},
        {"PREPARE s FROM @q", "TgrmPrepareStatement"},
        {"PREPARE s FROM CONCAT('SELECT ', v)", "TgrmPrepareStatement"},
        {"EXECUTE s", "TgrmExecuteStatement"},
        {"EXECUTE s USING @a, v + 1", "TgrmExecuteStatement"},
        {"EXECUTE IMMEDIATE 'SELECT 1'", "TgrmExecuteStatement"},
        {"EXECUTE IMMEDIATE v USING 1", "TgrmExecuteStatement"},
        {"DEALLOCATE PREPARE s", "TgrmDishonestStatement"},
        {"VALUES (1)", "TgrmValuesStatement"},
        {"VALUES (x, 'a'), (x + 1, 'b') ORDER BY 1 DESC LIMIT 1", "TgrmValuesStatement"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ClassOfStatement(c.text), c.statementClass) << c.text;

    // near is the token at which parsing stopped, and '' is the end of the text. SET names = (
    // fails at its end and not at the equals sign, so names was read as a local there too.
    struct TError {
        const char* text;
        const char* near;
    } errors[] = {
        {"SET x = ", "''"},   {"SET x = 1 2", "'2'"},        {"SET x", "''"},
        {"SET x = 1,", "''"}, {"SET v = CAST(x AS)", "')'"}, {"SET names = (", "''"},
    };
    for (const TError& e : errors)
        EXPECT_THAT(StatementError(e.text), HasSubstr(std::string("near ") + e.near)) << e.text;
}

// ---- declarations

TEST(StatementGrammarTest, VariableDeclarationSharesTypeAndDefault) {
    auto grammar = ParseStatement("DECLARE x, `y z` INT(11) UNSIGNED DEFAULT 1 + 2");
    auto& declaration = StatementAs<TVariableDeclaration>(*grammar);
    rtl::TStringList names;
    declaration.GetNames(names);
    EXPECT_THAT(Strings(names), ElementsAre("x", "`y z`"));
    // The object of each entry is the identifier's terminal, so a caller can get from a name back
    // to its place in the tree.
    EXPECT_TRUE(static_cast<TSymbol*>(names.Objects(1))->Is<TIdentifierTerminal>());
    core::TDatatypeCharacteristics type = declaration.GetDataType();
    EXPECT_EQ(type.DataType, core::dtInteger);
    // The lower bound of 0 comes from UNSIGNED. There is one type for the declaration, so it holds
    // for x and `y z` alike.
    EXPECT_EQ(type.MinValue, 0);
    EXPECT_EQ(Text(declaration.GetDefaultValue()), "1+2");

    auto plain = ParseStatement("DECLARE s VARCHAR(20) CHARACTER SET latin1");
    auto& text = StatementAs<TVariableDeclaration>(*plain);
    // Without DEFAULT the result is a null pointer, not an expression that stands for NULL.
    EXPECT_EQ(text.GetDefaultValue(), nullptr);
    EXPECT_EQ(text.GetDataType().Length, 20);
    // MySQL's latin1 is Windows code page 1252 and not ISO 8859-1, hence the number.
    EXPECT_EQ(text.GetDataType().CodePage, 1252);
}

TEST(StatementGrammarTest, ConditionDeclarations) {
    // An error code and a SQLSTATE exclude each other: a SQLSTATE leaves the code at 0, and a
    // number leaves the state empty. A declared code of 0 therefore looks like no code, and its
    // value text is "sqlstate " with nothing after it.
    struct TCase {
        const char* text;
        const char* name;
        int errorCode;
        const char* sqlState;
        const char* valueText;
    } cases[] = {
        {"DECLARE e CONDITION FOR SQLSTATE '45000'", "e", 0, "45000", "sqlstate 45000"},
        {"DECLARE `my e` CONDITION FOR SQLSTATE VALUE \"HY000\"", "`my e`", 0, "HY000", "sqlstate HY000"},
        {"DECLARE dup CONDITION FOR 1062", "dup", 1062, "", "error code 1062"},
        {"DECLARE zero CONDITION FOR 0", "zero", 0, "", "sqlstate "},
        // Read as the server reads them: the digits before a point or an exponent, also after a plus
        // sign, a hexadecimal number by its value.
        {"DECLARE e CONDITION FOR 1146.9", "e", 1146, "", "error code 1146"},
        {"DECLARE e CONDITION FOR 1146e0", "e", 1146, "", "error code 1146"},
        {"DECLARE e CONDITION FOR 1.146e3", "e", 1, "", "error code 1"},
        {"DECLARE e CONDITION FOR 11460e-1", "e", 11460, "", "error code 11460"},
        {"DECLARE e CONDITION FOR 0x47a", "e", 1146, "", "error code 1146"},
        {"DECLARE e CONDITION FOR + 1146", "e", 1146, "", "error code 1146"},
        // Past 32 bits the server keeps the low ones.
        {"DECLARE e CONDITION FOR 4294968442", "e", 1146, "", "error code 1146"},
    };
    // The numbers worked out: 0x47a is 4*256 + 7*16 + 10 = 1146, and 4294968442 is 4294967296,
    // which is 2 to the 32nd, plus 1146. The exponent is never applied: 1.146e3 stops at the point
    // and gives 1, and 11460e-1 gives 11460.
    for (const TCase& c : cases) {
        auto grammar = ParseStatement(c.text);
        auto& declaration = StatementAs<TConditionDeclaration>(*grammar);
        EXPECT_EQ(declaration.GetConditionName(), c.name) << c.text;
        EXPECT_EQ(declaration.GetErrorCode(), c.errorCode) << c.text;
        EXPECT_EQ(declaration.GetSQLState(), c.sqlState) << c.text;
        EXPECT_EQ(declaration.GetValueText(), c.valueText) << c.text;
    }
    // A SQLSTATE has five characters exactly.
    EXPECT_THAT(StatementError("DECLARE e CONDITION FOR SQLSTATE '4500'"), HasSubstr("near ''4500''"));
    // In near ''450001'' the outer quotes belong to the message and the inner ones to the string
    // token, which is quoted in the text itself.
    EXPECT_THAT(StatementError("DECLARE e CONDITION FOR SQLSTATE '450001'"), HasSubstr("near ''450001''"));
}

TEST(StatementGrammarTest, HandlerConditionsKeepTheirOrderKindsAndTexts) {
    auto grammar =
        ParseStatement("DECLARE CONTINUE HANDLER FOR SQLSTATE '23000', 1062, NOT FOUND, SQLWARNING, "
                       "SQLEXCEPTION, my_cond, 0x47A, 0X47A SET done = 1");
    auto& handler = StatementAs<THandlerDeclaration>(*grammar);
    EXPECT_TRUE(handler.IsContinue());
    std::vector<THandlerCondition> conditions = handler.GetConditions();
    // Kept as plain numbers: 1 is a SQLSTATE, 2 an error number, 3 SQLWARNING, 4 NOT FOUND, 5
    // SQLEXCEPTION and 6 a condition name. The check below so pins the values of the kinds as well
    // as their order.
    std::vector<int> kinds;
    std::vector<std::string> texts;
    for (const THandlerCondition& condition : conditions) {
        kinds.push_back(condition.Kind);
        texts.push_back(condition.Text);
    }
    // Only 0x begins a hexadecimal number: 0X47A is a name to the server.
    EXPECT_THAT(kinds, ElementsAre(1, 2, 4, 3, 5, 6, 2, 6));
    // NOT FOUND, SQLWARNING and SQLEXCEPTION have nothing to carry, so their text is empty and
    // only the kind tells them apart. A number keeps its spelling here: 0x47A stays 0x47A, while a
    // condition declaration would turn it into 1146.
    EXPECT_THAT(texts, ElementsAre("23000", "1062", "", "", "", "my_cond", "0x47A", "0X47A"));
    ASSERT_NE(handler.GetStatement(), nullptr);
    EXPECT_TRUE(handler.GetStatement()->Children()[0]->Is<TAssignationStatement>());
}

TEST(StatementGrammarTest, ExitHandlerWithBlock) {
    auto grammar =
        ParseStatement("declare exit handler for sqlstate value '42S02', not found begin set x = 1; end");
    auto& handler = StatementAs<THandlerDeclaration>(*grammar);
    EXPECT_FALSE(handler.IsContinue());
    ASSERT_EQ(handler.GetConditions().size(), 2u);
    EXPECT_EQ(handler.GetConditions()[0].Kind, hckSQLState);
    // The text is the bare state, without its quotes and without the optional VALUE before it.
    EXPECT_EQ(handler.GetConditions()[0].Text, "42S02");
    EXPECT_EQ(handler.GetConditions()[1].Kind, hckNotFound);
    EXPECT_TRUE(handler.GetStatement()->Children()[0]->Is<TBlockStatement>());
    // CONTINUE and EXIT are reserved: no variable can be declared under their names.
    EXPECT_THAT(StatementError("DECLARE exit INT"), HasSubstr("near 'INT'"));
}

// ---- cursors

TEST(StatementGrammarTest, CursorStatements) {
    // The first FOR opens the query and the second belongs to FOR UPDATE, so the declaration must
    // not end at the condition b > 0.
    auto declared = ParseStatement("DECLARE cur CURSOR FOR SELECT a FROM t WHERE b > 0 FOR UPDATE");
    auto& declaration = StatementAs<TCursorDeclaration>(*declared);
    EXPECT_EQ(declaration.GetCursorName(), "cur");
    ASSERT_NE(declaration.GetSelect(), nullptr);
    EXPECT_TRUE(declaration.GetSelect()->Is<TMySelectStatement>());

    auto opened = ParseStatement("OPEN `c 1`");
    // The name keeps its backquotes, so code that compares an OPEN with its declaration has to
    // allow for both spellings.
    EXPECT_EQ(StatementAs<TOpenCursor>(*opened).GetCursorName(), "`c 1`");
    auto closed = ParseStatement("CLOSE cur");
    EXPECT_EQ(StatementAs<TCloseCursor>(*closed).GetCursorName(), "cur");

    // NEXT and FROM may be left out and change nothing in the result. The targets come back in the
    // order of the text, which matters because FETCH assigns the columns by position.
    struct TCase {
        const char* text;
        std::vector<std::string> targets;
    } fetches[] = {
        {"FETCH cur INTO x, y", {"x", "y"}},
        {"FETCH NEXT FROM cur INTO x", {"x"}},
        {"FETCH FROM cur INTO x, `y`, z", {"x", "`y`", "z"}},
    };
    for (const TCase& c : fetches) {
        auto grammar = ParseStatement(c.text);
        auto& fetch = StatementAs<TFetchCursor>(*grammar);
        EXPECT_EQ(fetch.GetCursorName(), "cur") << c.text;
        rtl::TStringList targets;
        fetch.GetTargets(targets);
        EXPECT_EQ(Strings(targets), c.targets) << c.text;
        EXPECT_TRUE(static_cast<TSymbol*>(targets.Objects(0))->Is<TIdentifierTerminal>());
    }
    // NEXT is accepted only with FROM after it, so the error is at the name that stands in its
    // place.
    EXPECT_THAT(StatementError("FETCH NEXT cur INTO x"), HasSubstr("near 'cur'"));
}

// A visitor that looks for variables sees FETCH targets and SIGNAL values, never cursor or
// condition names.
TEST(StatementGrammarTest, CursorAndConditionNamesStopTheWalk) {
    struct TNames : TSQLProductionVisitor {
        std::vector<std::string> names;
        void VisitIdentifierTerminal(TIdentifierTerminal* terminal) override {
            names.push_back(GetSymbolText(*terminal));
        }
    };
    auto grammar = ParseStatement("BEGIN FETCH cur INTO x, y; SIGNAL cond SET MESSAGE_TEXT = msg; END");
    TNames visitor;
    grammar->Accept(visitor);
    // TNames overrides the terminal visit alone, so cur and cond are missing because the base
    // visitor does not go below the productions that hold them. MESSAGE_TEXT is missing as well,
    // as it is a keyword here and no identifier.
    EXPECT_THAT(visitor.names, ElementsAre("x", "y", "msg"));
}

// ---- IF and CASE

TEST(StatementGrammarTest, IfWithElseIfChain) {
    auto grammar = ParseStatement("IF x THEN SET y = 1; ELSEIF z THEN SET y = 2; ELSEIF w THEN SET y = 3; "
                                  "ELSE SET y = 4; SET y = 5; END IF");
    auto& statement = StatementAs<TIFStatement>(*grammar);
    EXPECT_EQ(Text(statement.GetCondition()), "x");
    EXPECT_EQ(Statements(statement.GetThenStatements()).size(), 1u);
    // The ELSEIF branches form a linked chain, each link with its own condition and statements,
    // and GetNext is null at the last one. ELSE is no link of the chain; it is reached from the IF
    // statement itself.
    TELSEIFChain* first = statement.GetElseIfChain();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Text(first->GetCondition()), "z");
    TELSEIFChain* second = first->GetNext();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Text(second->GetCondition()), "w");
    // The statement list includes the closing semicolon, and Text drops the blank after SET.
    EXPECT_EQ(Text(second->GetStatements()), "SETy=3;");
    EXPECT_EQ(second->GetNext(), nullptr);
    EXPECT_EQ(Statements(statement.GetElseStatements()).size(), 2u);

    auto plain = ParseStatement("IF a > b THEN LEAVE l; END IF");
    // Parts that are left out come back as null, so both results must be checked before they are
    // used.
    EXPECT_EQ(StatementAs<TIFStatement>(*plain).GetElseIfChain(), nullptr);
    EXPECT_EQ(StatementAs<TIFStatement>(*plain).GetElseStatements(), nullptr);
    // A branch needs a statement.
    EXPECT_THAT(StatementError("IF x THEN END IF"), HasSubstr("near 'END'"));
    // The rule holds for ELSE as well: with the word written, at least one statement has to
    // follow.
    EXPECT_THAT(StatementError("IF x THEN SET y = 1; ELSE END IF"), HasSubstr("near 'END'"));
}

TEST(StatementGrammarTest, CaseStatement) {
    auto searched =
        ParseStatement("CASE WHEN x > 1 THEN SET y = 1; WHEN x < 0 THEN SET y = 2; SET z = 0; END CASE");
    auto& statement = StatementAs<TCaseStatement>(*searched);
    // No selector marks the searched form, where each WHEN has a full condition. With a selector,
    // as in CASE x WHEN 1, GetCondition of a WHEN holds the value that is compared with it.
    EXPECT_EQ(statement.GetSelector(), nullptr);
    EXPECT_EQ(statement.GetElse(), nullptr);
    TCaseStatementWhenChain* when = statement.GetWhenChain();
    ASSERT_NE(when, nullptr);
    EXPECT_EQ(Text(when->GetCondition()), "x>1");
    ASSERT_NE(when->GetNext(), nullptr);
    EXPECT_EQ(Text(when->GetNext()->GetCondition()), "x<0");
    EXPECT_EQ(Statements(when->GetNext()->GetStatements()).size(), 2u);
    EXPECT_EQ(when->GetNext()->GetNext(), nullptr);

    auto simple = ParseStatement("CASE x WHEN 1 THEN SET y = 1; ELSE END CASE");
    auto& withSelector = StatementAs<TCaseStatement>(*simple);
    EXPECT_EQ(Text(withSelector.GetSelector()), "x");
    ASSERT_NE(withSelector.GetElse(), nullptr);
    // An empty ELSE is not the same as a missing one: here GetElse returns a node whose list is
    // null, while above GetElse itself is null. Code that treats the two alike loses the
    // difference. An IF statement refuses the empty form.
    EXPECT_EQ(withSelector.GetElse()->GetStatements(), nullptr);

    auto full = ParseStatement("CASE x WHEN 1 THEN SET y = 1; ELSE SET y = 0; SET z = 1; END CASE");
    EXPECT_EQ(Statements(StatementAs<TCaseStatement>(*full).GetElse()->GetStatements()).size(), 2u);
    // END alone does not close the statement. CASE has to follow, so the error is at the end of
    // the text.
    EXPECT_THAT(StatementError("CASE x WHEN 1 THEN SET y = 1; END"), HasSubstr("near ''"));
}

// ---- loops, blocks and labels

TEST(StatementGrammarTest, EndLabelMustRepeatTheBeginLabel) {
    // label is the begin label as written, and empty when there is none. The end label may be left
    // out. When it is there, case and backquotes do not count: LBL closes Lbl, and a bare lbl
    // closes `lbl`. Blanks, a comment or a line break may stand before the colon.
    struct TCase {
        const char* text;
        const char* statementClass;
        const char* label;
        size_t statements;
    } matches[] = {
        {"lbl: LOOP SET x = 1; END LOOP lbl", "TLoopStatement", "lbl", 1},
        {"lbl: LOOP SET x = 1; END LOOP", "TLoopStatement", "lbl", 1},
        {"LOOP SET x = 1; SET y = 2; END LOOP", "TLoopStatement", "", 2},
        {"Lbl: BEGIN END LBL", "TBlockStatement", "Lbl", 0},
        {"`lbl`: BEGIN SET x = 1; END lbl", "TBlockStatement", "`lbl`", 1},
        {"r: REPEAT SET x = x + 1; UNTIL x > 3 END REPEAT r", "TRepeatStatement", "r", 1},
        {"REPEAT SET x = x + 1; UNTIL x > 3 END REPEAT", "TRepeatStatement", "", 1},
        {"w: WHILE x < 3 DO SET x = x + 1; END WHILE w", "TWhileStatement", "w", 1},
        {"lbl :LOOP SET x = 1; END LOOP lbl", "TLoopStatement", "lbl", 1},
        {"lbl /* here */\n: BEGIN END lbl", "TBlockStatement", "lbl", 0},
    };
    for (const TCase& c : matches) {
        auto grammar = ParseStatement(c.text);
        // The cast goes to the common base of LOOP, BEGIN, REPEAT and WHILE, so one loop can check
        // the label and the statements of all four.
        auto* statement = dynamic_cast<TLabeledStatement*>(&StatementOf(*grammar));
        ASSERT_NE(statement, nullptr) << c.text;
        // Both sides are C strings, so EXPECT_STREQ compares their characters; EXPECT_EQ would
        // compare the pointers.
        EXPECT_STREQ(statement->Name(), c.statementClass) << c.text;
        EXPECT_EQ(statement->GetLabel(), c.label) << c.text;
        EXPECT_EQ(Statements(statement->GetStatements()).size(), c.statements) << c.text;
    }
    // Three ways to fail, each reported at the end label: a name other than the begin label, a
    // name where there is no begin label, and the name of the outer block a where the inner block
    // b is being closed.
    EXPECT_THAT(StatementError("lbl: LOOP SET x = 1; END LOOP other"), HasSubstr("near 'other'"));
    EXPECT_THAT(StatementError("LOOP SET x = 1; END LOOP lbl"), HasSubstr("near 'lbl'"));
    EXPECT_THAT(StatementError("a: BEGIN b: BEGIN END a; END b"), HasSubstr("near 'a'"));

    // A nested statement's end label answers to its own begin label only.
    auto nested = ParseStatement("a: BEGIN b: LOOP LEAVE a; END LOOP b; END a");
    EXPECT_EQ(StatementAs<TBlockStatement>(*nested).GetLabel(), "a");
}

// The token a syntax error's position covers in the text, or "(parsed)"; the message names it too.
std::string ErrorToken(std::string_view text) {
    try {
        ParseStatement(text);
    } catch (const EGrammarError& e) {
        // The positions are offsets into the text, with the end one past the token. The parser
        // works on UTF-16 and the text here is UTF-8, so the offsets agree only while the cases
        // are plain ASCII. An error at the end of the text gives an empty token.
        std::string token(text.substr(e.StartPosition(), e.EndPosition() - e.StartPosition()));
        EXPECT_THAT(e.Message(), HasSubstr("near '" + token + "'"));
        return token;
    }
    // Reached only when nothing was thrown. No case expects this value, so a text that is accepted
    // by mistake fails its comparison.
    return "(parsed)";
}

// A word that might be a label is one only with its ':', so a misspelt first word is the error.
TEST(StatementGrammarTest, MisspeltFirstWordIsWhereTheErrorIs) {
    // A label with its colon is accepted, so in lbl: LOP the error moves on to LOP. Where no
    // statement follows the label at all, it is on what stands there instead, END or the
    // semicolon. SELEC alone is reported as that word and not as the end of the text.
    const struct {
        const char* text;
        const char* token;
    } cases[] = {
        {"SELEC 1", "SELEC"},
        {"SELEC", "SELEC"},
        {"BEGIN SET x = 1; SELEC 1; END", "SELEC"},
        {"BEGIN DECLAR x INT; END", "DECLAR"},
        {"lbl: BEGIN UPDAT t SET a = 1; END lbl", "UPDAT"},
        {"lbl: LOP SET x = 1; END LOOP lbl", "LOP"},
        {"lbl: BEGI END", "BEGI"},
        {"BEGIN DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SELEC 1; END", "SELEC"},
        {"IF x THEN INSRT INTO t VALUES (1); END IF", "INSRT"},
        {"WHILE x DO SET x = x - 1; `SELEC` 1; END WHILE", "`SELEC`"},
        // Errors that are no first word stay where they were.
        {"SELECT 1 FROM", ""},
        {"lbl: LOOP SET x = 1; END LOOP other", "other"},
        {"BEGIN lbl: END", "END"},
        {"BEGIN lbl: ; END", ";"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorToken(c.text), c.token) << c.text;
}

// A misspelt first word followed by a number and the statement's end is the error too, whatever
// comes after it.
TEST(StatementGrammarTest, MisspeltFirstWordBeforeANumberIsWhereTheErrorIs) {
    // The error must not move on to 42 or to the semicolon, whether the statement ends with the
    // text, stands in a block or has a correct one after it.
    for (const char* text :
         {"SELEC 42;", "SELEC 42", "BEGIN\n  SELEC 42;\nEND", "BEGIN SELEC 42; SELECT 1; END"})
        EXPECT_EQ(ErrorToken(text), "SELEC") << text;
}

// A routine definition is read by its own grammar also where that fails: the error is the first word
// it could not read, not the definition's first ';', where a CREATE passed to the server stops.
TEST(StatementGrammarTest, AnErrorInARoutineDefinitionIsTheFirstWordItsGrammarCouldNotRead) {
    // GET and for begin statements that the grammar does not read in a body, so they are reported
    // like a misspelt word. A text cut inside a word gives the piece, RET, and one cut after a
    // blank gives the empty token. A DEFINER clause, quoted in whichever way, is read first and
    // does not move the error.
    const struct {
        const char* text;
        const char* token;
    } cases[] = {
        {"CREATE PROCEDURE p()\nBEGIN\n  SELEC 42;\nEND", "SELEC"},
        {"CREATE PROCEDURE p() BEGIN SET @a = 1; SELEC 42; END", "SELEC"},
        {"CREATE DEFINER=`root`@`localhost` PROCEDURE `db`.`p`()\nBEGIN\n  DECLARE n INT;\n"
         "  GET DIAGNOSTICS n = NUMBER;\nEND",
         "GET"},
        {"CREATE DEFINER=CURRENT_USER FUNCTION f(x INT) RETURNS INT\nBEGIN\n  SELEC 42;\n  RETURN x;\nEND",
         "SELEC"},
        // Cut short: where the text ends.
        {"CREATE FUNCTION f(x INT) RET", "RET"},
        {"CREATE PROCEDURE p()\nBEGIN\n  DECLARE n ", ""},
        {"create definer = 'u'@'%' procedure p(n INT) begin for i in 1..n do select i; end for; end", "for"},
        {"CREATE DEFINER=`u`@`%` AGGREGATE FUNCTION f(x INT) RETURNS INT BEGIN RETURN 1; END", "AGGREGATE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorToken(c.text), c.token) << c.text;
}

TEST(StatementGrammarTest, LoopConditionsAndLeaveIterate) {
    auto repeat = ParseStatement("REPEAT SET i = i - 1; UNTIL i <= 0 END REPEAT");
    EXPECT_EQ(Text(StatementAs<TRepeatStatement>(*repeat).GetCondition()), "i<=0");
    auto loop = ParseStatement("WHILE i < n DO ITERATE outer_loop; LEAVE outer_loop; END WHILE");
    auto& statement = StatementAs<TWhileStatement>(*loop);
    EXPECT_EQ(Text(statement.GetCondition()), "i<n");
    // Nothing around this body carries the label outer_loop, and the text still parses: the
    // grammar reads the labels of ITERATE and LEAVE but does not look for their targets.
    std::vector<TStatement*> body = Statements(statement.GetStatements());
    ASSERT_EQ(body.size(), 2u);
    // These casts are unchecked and rely on the order of the text, ITERATE first and LEAVE second.
    // If the body is changed, they have to change with it.
    EXPECT_EQ(static_cast<TIterateStatement*>(body[0]->Children()[0])->GetLabel(), "outer_loop");
    EXPECT_EQ(static_cast<TLeaveStatement*>(body[1]->Children()[0])->GetLabel(), "outer_loop");
}

// ---- CALL, RETURN, DO

TEST(StatementGrammarTest, Calls) {
    // CALL p and CALL p() cannot be told apart by their arguments, as both give none. The name
    // keeps the database, the dot and the backquotes. A subquery in parentheses is one argument.
    struct TCase {
        const char* text;
        const char* name;
        std::vector<std::string> arguments;
    } cases[] = {
        {"CALL p", "p", {}},
        {"CALL p()", "p", {}},
        {"CALL db.p(1, x + 1)", "db.p", {"1", "x+1"}},
        {"CALL `my db`.`p q`(@a, (SELECT 1))", "`my db`.`p q`", {"@a", "(SELECT1)"}},
    };
    for (const TCase& c : cases) {
        auto grammar = ParseStatement(c.text);
        auto& call = StatementAs<TRoutineCallStatement>(*grammar);
        EXPECT_EQ(call.GetRoutineName(), c.name) << c.text;
        std::vector<TExpression*> arguments;
        // The caller owns the vector and GetArguments fills it with pointers into the tree, so
        // they are of use only while the grammar lives.
        call.GetArguments(&arguments);
        std::vector<std::string> texts;
        for (TExpression* argument : arguments)
            texts.push_back(Text(argument));
        EXPECT_EQ(texts, c.arguments) << c.text;
    }
    // A null vector is refused even for a call without arguments. The grammar is a temporary here
    // and lives to the end of the full expression, so the statement still exists when GetArguments
    // runs.
    EXPECT_THROW(StatementAs<TRoutineCallStatement>(*ParseStatement("CALL p")).GetArguments(nullptr),
                 rtl::EAssertionFailed);
}

TEST(StatementGrammarTest, ReturnAndDo) {
    auto returned = ParseStatement("RETURN (SELECT MAX(a) FROM t) + 1");
    // The closing parenthesis does not end the expression: RETURN takes the subquery and the + 1
    // together.
    EXPECT_EQ(Text(StatementAs<TReturnStatement>(*returned).GetExpression()), "(SELECTMAX(a)FROMt)+1");
    auto done = ParseStatement("DO SLEEP(1)");
    EXPECT_EQ(Text(StatementAs<TgrmDoStatement>(*done).GetExpression()), "SLEEP(1)");
    // DO reads a single expression here, so the comma is already the error.
    EXPECT_THAT(StatementError("DO 1, 2"), HasSubstr("near ','"));
}

// ---- statements the server runs as written

TEST(StatementGrammarTest, PassThroughStatements) {
    auto use = ParseStatement("USE db");
    // The two questions are separate: USE answers yes to the first and no to the second, while
    // DROP below answers no to both.
    EXPECT_TRUE(StatementAs<TgrmDishonestStatement>(*use).IsUse());
    EXPECT_FALSE(StatementAs<TgrmDishonestStatement>(*use).ReturnsResult());

    auto dropped = ParseStatement("DROP TABLE t");
    auto& drop = StatementAs<TgrmDishonestStatement>(*dropped);
    EXPECT_FALSE(drop.IsUse());
    EXPECT_FALSE(drop.ReturnsResult());
    // What follows the first word is kept token by token and without structure, so TABLE and t are
    // plain children and not a parsed table name.
    auto& rest = Find<TgrmTakeAllUntilStatementDelimiter>(drop);
    ASSERT_EQ(rest.Children().Count(), 2);
    EXPECT_EQ(Text(rest.Children()[0]), "TABLE");
    EXPECT_EQ(Text(rest.Children()[1]), "t");

    // These statements send rows back, so whoever runs them has to be ready for a result; those in
    // the next list are not expected to give one.
    for (const char* text :
         {"SHOW TABLES", "ANALYZE TABLE t", "CHECK TABLE t", "CHECKSUM TABLE t", "OPTIMIZE TABLE t",
          "REPAIR TABLE t", "EXPLAIN SELECT 1", "DESCRIBE t", "DESC t"}) {
        auto grammar = ParseStatement(text);
        EXPECT_TRUE(StatementAs<TgrmDishonestStatement>(*grammar).ReturnsResult()) << text;
    }
    // PREPARE and EXECUTE have classes of their own, as the SET test above shows. The cast below
    // still has to succeed for them, so these classes must stay derived from
    // TgrmDishonestStatement.
    for (const char* text : {"CREATE TEMPORARY TABLE t (a INT)",
                             "ALTER TABLE t ADD b INT",
                             "TRUNCATE TABLE t",
                             "PREPARE s FROM @q",
                             "EXECUTE s USING @a",
                             "DEALLOCATE PREPARE s",
                             "START TRANSACTION",
                             "COMMIT",
                             "ROLLBACK TO SAVEPOINT s",
                             "SAVEPOINT s",
                             "RELEASE SAVEPOINT s",
                             "LOCK TABLES t READ",
                             "UNLOCK TABLES",
                             "KILL 5",
                             "FLUSH TABLES",
                             "HELP 'x'",
                             "GRANT SELECT ON db.* TO u",
                             "REVOKE SELECT ON db.* FROM u",
                             "RENAME TABLE a TO b",
                             "LOAD DATA INFILE 'f' INTO TABLE t",
                             "CREATE FUNCTION metaphon RETURNS STRING SONAME 'udf.so'"}) {
        auto grammar = ParseStatement(text);
        EXPECT_FALSE(StatementAs<TgrmDishonestStatement>(*grammar).ReturnsResult()) << text;
    }
    // Only a ";" ends it: the block around it goes on after the delimiter.
    auto block = ParseStatement("BEGIN COMMIT; SHOW WARNINGS; END");
    // Two entries show that the tokens taken for COMMIT stopped at its semicolon; otherwise SHOW
    // WARNINGS would have become part of it.
    EXPECT_EQ(Statements(StatementAs<TBlockStatement>(*block).GetStatements()).size(), 2u);
}

TEST(StatementGrammarTest, CreateTableSelectIsItsOwnStatement) {
    for (const char* text :
         {"CREATE TABLE t AS SELECT 1", "CREATE TEMPORARY TABLE IF NOT EXISTS db.t SELECT a FROM u",
          "CREATE TABLE t IGNORE SELECT a FROM u"})
        EXPECT_EQ(ClassOfStatement(text), "TgrmSimpleCreateTableAsSelectStatement") << text;
    // A column list in front of the query makes the statement a pass-through one. The class above
    // covers a query that follows the table name directly or after AS or IGNORE.
    EXPECT_EQ(ClassOfStatement("CREATE TABLE t (a INT) SELECT 1"), "TgrmDishonestStatement");
}

// INSERT, UPDATE, DELETE and SELECT are no pass-through words: they must parse.
TEST(StatementGrammarTest, DataStatementsMustParse) {
    EXPECT_THAT(StatementError("SELECT FROM t"), HasSubstr("near 'FROM'"));
    // Read as pass-through statements, this text and the two below would be complete, with t as
    // the rest. The error at the end shows that each of them still needs more.
    EXPECT_THAT(StatementError("INSERT t"), HasSubstr("near ''"));
    EXPECT_THAT(StatementError("DELETE t"), HasSubstr("near ''"));
    EXPECT_THAT(StatementError("UPDATE t"), HasSubstr("near ''"));
}

// ---- SIGNAL and RESIGNAL

TEST(SignalGrammarTest, ConditionAndInformationItems) {
    // A SIGNAL has either a condition name or a SQLSTATE. A RESIGNAL may have neither, and then
    // both texts are empty and isConditionName is false, so that flag alone does not mean that a
    // SQLSTATE is there.
    struct TCase {
        const char* text;
        bool isConditionName;
        const char* conditionName;
        const char* sqlState;
        const char* errorNumber; // the expression's text, "<none>" without one
        const char* messageText;
    } cases[] = {
        {"SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'bad', MYSQL_ERRNO = 1644", false, "", "45000", "1644",
         "'bad'"},
        {"SIGNAL my_error", true, "my_error", "", "<none>", "<none>"},
        {"SIGNAL SQLSTATE VALUE '45000'", false, "", "45000", "<none>", "<none>"},
        {"SIGNAL 1644", true, "1644", "", "<none>", "<none>"},
        {"RESIGNAL", false, "", "", "<none>", "<none>"},
        {"RESIGNAL SET MESSAGE_TEXT = 'again'", false, "", "", "<none>", "'again'"},
        {"RESIGNAL s SET mysql_errno = v_code", true, "s", "", "v_code", "<none>"},
        {"SIGNAL s SET message_text = 'm', MESSAGE_TEXT = 'n'", true, "s", "", "<none>", "'m'"},
        {"SIGNAL s SET TABLE_NAME = 't', CLASS_ORIGIN = 'c', SUBCLASS_ORIGIN = 'c', CONSTRAINT_CATALOG = "
         "'c', "
         "CONSTRAINT_SCHEMA = 'c', CONSTRAINT_NAME = 'c', CATALOG_NAME = 'c', SCHEMA_NAME = 'c', COLUMN_NAME "
         "= 'c', "
         "CURSOR_NAME = 'c'",
         true, "s", "", "<none>", "<none>"},
    };
    // SIGNAL 1644 takes the number as a condition name; the error number comes from MYSQL_ERRNO
    // alone. Item names match in either case, and of two message texts the first one counts, 'm'
    // and not 'n'. The last row holds items that are accepted but that none of these getters
    // returns.
    for (const TCase& c : cases) {
        auto grammar = ParseStatement(c.text);
        // SIGNAL and RESIGNAL are read through the same base class; the two checks after the loop
        // tell them apart.
        auto& signal = StatementAs<TgrmCustomSignal>(*grammar);
        EXPECT_EQ(signal.IsConditionName(), c.isConditionName) << c.text;
        EXPECT_EQ(signal.GetConditionName(), c.conditionName) << c.text;
        EXPECT_EQ(signal.GetSQLState(), c.sqlState) << c.text;
        EXPECT_EQ(Text(signal.GetErrorNumberExpression()), c.errorNumber) << c.text;
        EXPECT_EQ(Text(signal.GetMessageTextExpression()), c.messageText) << c.text;
    }
    EXPECT_TRUE(StatementOf(*ParseStatement("SIGNAL x")).Is<TgrmSignal>());
    EXPECT_TRUE(StatementOf(*ParseStatement("RESIGNAL x")).Is<TgrmResignal>());
    EXPECT_THAT(StatementError("SIGNAL"), HasSubstr("near ''"));
    EXPECT_THAT(StatementError("SIGNAL s SET MESSAGE_TEXT = 'x',"), HasSubstr("near ''"));
    EXPECT_THAT(StatementError("SIGNAL s SET OTHER_ITEM = 'x'"), HasSubstr("near 'OTHER_ITEM'"));
    EXPECT_THAT(StatementError("SIGNAL SQLSTATE '450'"), HasSubstr("near ''450''"));
}

// ---- visits

// Each statement reaches its own visit operation; the MySQL statements visit as the common ones.
TEST(StatementGrammarTest, StatementsVisitThroughTheirOwnOperations) {
    struct TRecorder : TSQLProductionVisitor {
        std::vector<std::string> visits;
// Notes the name and then calls VisitProduction to go on into the children. Without that call the
// walk would stop at the first recorded production, and the statements nested in the function
// would never be seen.
#define RECORD(Name)                                                                                         \
    void Visit##Name(TSQLProduction* production) override {                                                  \
        visits.push_back(#Name);                                                                             \
        VisitProduction(production);                                                                         \
    }
        RECORD(GrmCreateProcedure)
        RECORD(GrmCreateFunction)
        RECORD(BlockStatement)
        RECORD(VariableDeclaration)
        RECORD(ConditionDeclaration)
        RECORD(HandlerDeclaration)
        RECORD(ConditionIdentifier)
        RECORD(AssignationStatement)
        RECORD(AssignationReceiver)
        RECORD(CursorDeclaration)
        RECORD(SelectStatement)
        RECORD(OpenCursor)
        RECORD(CursorIdentifier)
        RECORD(FetchCursor)
        RECORD(FetchIntoIdentifierList)
        RECORD(CloseCursor)
        RECORD(IFStatement)
        RECORD(LeaveStatement)
        RECORD(CaseStatement)
        RECORD(IterateStatement)
        RECORD(LoopStatement)
        RECORD(RepeatStatement)
        RECORD(GrmDoStatement)
        RECORD(WhileStatement)
        RECORD(GrmSimpleServerSideStatement)
        RECORD(RoutineCallStatement)
        RECORD(ProcedureIdentifier)
        RECORD(GrmSignal)
        RECORD(GrmResignal)
        RECORD(GrmDishonestStatement)
        RECORD(InsertStatement)
        RECORD(UpdateStatement)
        RECORD(DeleteStatement)
        RECORD(ReturnStatement)
#undef RECORD
    };
    // The text only has to parse, not to run: it leaves a label b that does not exist and iterates
    // l before the loop of that name.
    auto grammar =
        ParseStatement("CREATE FUNCTION f(a INT) RETURNS INT BEGIN DECLARE x INT; DECLARE c CONDITION FOR 1; "
                       "DECLARE CONTINUE HANDLER FOR c SET x = 1; DECLARE cur CURSOR FOR SELECT 1; OPEN cur; "
                       "FETCH cur INTO x; "
                       "CLOSE cur; IF x THEN LEAVE b; END IF; CASE WHEN x THEN ITERATE l; END CASE; l: LOOP "
                       "LEAVE l; END LOOP; "
                       "REPEAT DO 1; UNTIL 1 END REPEAT; WHILE 0 DO SET NAMES utf8; END WHILE; CALL p(x); "
                       "SIGNAL c; RESIGNAL; "
                       "COMMIT; INSERT INTO t VALUES (1); UPDATE t SET a = 1; DELETE FROM t; RETURN x; END");
    TRecorder recorder;
    grammar->Accept(recorder);
    // A production comes before its parts, and the parts follow in the order of the text. Names
    // are reported where they are used and not where they are declared: cur gives no
    // CursorIdentifier in its DECLARE, but one each in OPEN, FETCH and CLOSE. SET NAMES shows up
    // as GrmSimpleServerSideStatement and COMMIT as GrmDishonestStatement.
    EXPECT_THAT(recorder.visits,
                ElementsAre("GrmCreateFunction", "BlockStatement", "VariableDeclaration",
                            "ConditionDeclaration", "HandlerDeclaration", "ConditionIdentifier",
                            "AssignationStatement", "AssignationReceiver", "CursorDeclaration",
                            "SelectStatement", "OpenCursor", "CursorIdentifier", "FetchCursor",
                            "CursorIdentifier", "FetchIntoIdentifierList", "CloseCursor", "CursorIdentifier",
                            "IFStatement", "LeaveStatement", "CaseStatement", "IterateStatement",
                            "LoopStatement", "LeaveStatement", "RepeatStatement", "GrmDoStatement",
                            "WhileStatement", "GrmSimpleServerSideStatement", "RoutineCallStatement",
                            "ProcedureIdentifier", "GrmSignal", "ConditionIdentifier", "GrmResignal",
                            "GrmDishonestStatement", "InsertStatement", "UpdateStatement", "DeleteStatement",
                            "ReturnStatement"));
}

// ---- code completion and the reserved words

// Completion inside an unfinished block: the missing ";" and END do not stop the statement.
TEST(StatementGrammarTest, CursorAfterFromInABlockIsOfferedTableReferences) {
    // Taken before the shared parser of the cache is used and held to the end of the test, so
    // matching and reading the cursor happen under it too.
    std::lock_guard lock(ParseLock());
    TMySqlGrammar grammar;
    grammar.SetParseMode(pmStatements);
    grammar.SetTolerant(true);
    GrammarParserCache().GetParser<TMySqlGrammar>().Tokenize(grammar.Tokens(),
                                                             u"BEGIN DECLARE x INT; SELECT a FROM ");
    // Goes in after tokenizing and before Match, as the parser records its attempts on the token
    // while it passes. One short of the end keeps it from being the last token.
    auto* cursor = grammar.Tokens().InsertToken<TCursorToken>(grammar.Tokens().Count() - 1);
    TTokenIterator iterator(grammar.Tokens());
    Match(grammar, iterator);
    std::vector<std::string> offered;
    for (TSymbol* symbol : cursor->Symbols())
        offered.push_back(symbol->Name());
    ASSERT_THAT(offered, ::testing::Contains("TFromTableReferenceList"));
    // The assertion above also proves that the collection is not empty, so front() may be called.
    // From the offered symbol the owners lead up to the statement list and on to the block,
    // although its END never came, so completion can find out where it stands.
    auto* list = cursor->Symbols().front()->FindOwner<TStatementList>();
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list->FindOwner<TBlockStatement>(), nullptr);
}

TEST(StatementGrammarTest, ReservedWordsAreSortedUniqueWordsOfTheStatementGrammar) {
    TTokenizer& tokenizer = GrammarParserCache().GetParser<TMySqlGrammar>().Tokenizer();
    const TReservedWords& words = tokenizer.ReservedWords();
    // The order is the one ReservedWordLess defines, not that of a plain string comparison, and a
    // new word has to fit into it.
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end(), ReservedWordLess));
    // Comparing neighbours is enough to find duplicates because the list is sorted. SameText
    // decides what counts as the same word, not the == of strings.
    EXPECT_EQ(
        std::adjacent_find(words.begin(), words.end(),
                           [](const std::string& a, const std::string& b) { return core::SameText(a, b); }),
        words.end());
    // A word with a break character in it would be split by the tokenizer and could not match a
    // single token.
    for (const std::string& word : words)
        EXPECT_EQ(word.find_first_of(kBreakCharacters), std::string::npos) << word;
    // CONTINUE and EXIT are what the handler test above depends on: as reserved words they cannot
    // be variable names, so DECLARE exit INT fails at INT.
    for (const char* word : {"CONTINUE",
                             "EXIT",
                             "CURSOR",
                             "FOR",
                             "INSERT",
                             "REPLACE",
                             "INTO",
                             "VALUES",
                             "DEFAULT",
                             "SET",
                             "DELETE",
                             "DISTINCTROW",
                             "SQL_CALC_FOUND_ROWS",
                             "DELAYED",
                             "LOW_PRIORITY",
                             "IGNORE",
                             "USE",
                             "FORCE",
                             "LOCK",
                             "WITH",
                             "STRAIGHT_JOIN"})
        EXPECT_TRUE(tokenizer.IsReservedWord(word)) << word;
    // Plain keywords stay usable as names.
    for (const char* word : {"LOOP", "REPEAT", "WHILE", "LEAVE", "HANDLER", "CONDITION", "VALUE", "UPDATE",
                             "QUICK", "NAMES", "SIGNAL", "MESSAGE_TEXT", "DEFINER", "COMMENT", "MODE"})
        EXPECT_FALSE(tokenizer.IsReservedWord(word)) << word;
}

} // namespace
} // namespace parser
