/*
 * Parses SELECT texts with the MySQL grammar and checks the trees that come out: unions, columns
 * and aliases, joins, derived tables, limits, common table expressions and windows. Whole queries
 * go through ParseQuery, and single clauses through ParseAs, which roots the grammar at one
 * production. Nodes are then picked with Find, which takes the first match depth first, so where a
 * class occurs more than once the text decides which node a check sees. Texts that are only
 * accepted or refused go through SyntaxError, where an empty string means accepted.
 */
#include "SQLTreeTesting.h"

#include "parser/uSQLQueries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parser::testing {
namespace {

using ::testing::ElementsAre;

// pmDefault is passed because ParseMySql otherwise reads an expression. A text that does not match
// raises EGrammarError, which fails the calling test.
std::unique_ptr<TMySqlGrammar> ParseQuery(std::string_view text) {
    return ParseMySql(text, pmDefault);
}

TEST(SQLQuery, UnionChainWithOrderOnTheWhole) {
    auto grammar = ParseQuery("SELECT a FROM t UNION ALL SELECT b FROM u ORDER BY 1");
    auto& select = Find<TSelectStatement>(*grammar);
    // Two children, the chain and then the ORDER BY: the order belongs to the whole union, not to
    // its second SELECT.
    ASSERT_EQ(select.Children().Count(), 2);
    auto* chain = dynamic_cast<TUnionChain*>(select.Children()[0]);
    ASSERT_NE(chain, nullptr);
    EXPECT_NE(dynamic_cast<TOrderClause*>(select.Children()[1]), nullptr);

    auto& tail = Find<TUnionChainTail>(*chain);
    auto& op = Find<TUnionOperator>(tail);
    // Text joins the tokens without the blanks between them, so UNION ALL reads as UNIONALL;
    // GetSourceText keeps the spacing of the source.
    EXPECT_EQ(Text(&op), "UNIONALL");
    auto* rest = dynamic_cast<TUnionChain*>(tail.Children()[1]);
    ASSERT_NE(rest, nullptr);
    // The right operand is a chain of its own, and its text stops before ORDER BY, so the clause
    // was not taken into it.
    EXPECT_EQ(GetSourceText(*rest, true, false), "SELECT b FROM u");
}

TEST(SQLQuery, ParenthesisedQueriesInAChain) {
    // In mode 0 the text would be the expression "(SELECT a FROM t)" with text left over.
    auto grammar = ParseAs<TSelectStatement>("(SELECT a FROM t) UNION (SELECT b FROM u)");
    // ParseAs has already thrown if the text is not one whole TSelectStatement, so it remains to
    // show that the parentheses became a subselect.
    EXPECT_NE(FindChildSymbol<TSubSelectStatement>(*grammar), nullptr);
}

TEST(SQLQuery, ColumnsAndAliases) {
    auto grammar = ParseQuery("SELECT DISTINCT a AS x, b y, `c` AS `z`, d 'w', * FROM t");
    auto& columns = Find<TColumns>(*grammar);
    EXPECT_NE(dynamic_cast<TRestriction*>(columns.Children()[0]), nullptr);

    std::vector<TColumnItem*> items;
    // Each list node holds one item and the list of the remaining ones, so the walk ends at the
    // node that has no further list; five columns give five nodes.
    for (auto* list = &Find<TColumnList>(columns); list; list = list->Children().Find<TColumnList>())
        items.push_back(list->Children().Find<TColumnItem>());
    // An assertion, as the lines below index up to items[4].
    ASSERT_EQ(items.size(), 5u);
    // AS with a bare word reads the alias as a string literal.
    EXPECT_EQ(Text(&Find<TStringLiteral>(Find<TColumnItem_Sub_2>(*items[0]))), "x");
    // Without AS a bare word becomes a TAliasIdOpt, as a backquoted one does after AS. GetAlias
    // returns the name as written, so z keeps its backquotes.
    EXPECT_EQ(Find<TAliasIdOpt>(*items[1]).GetAlias(), "y");
    EXPECT_EQ(Find<TAliasIdOpt>(*items[2]).GetAlias(), "`z`");
    // A string alias may go without AS.
    EXPECT_EQ(Text(&Find<TStringLiteral>(Find<TColumnItem_Sub_3>(*items[3]))), "'w'");
    EXPECT_NE(FindChildSymbol<TColumnSource>(*items[4]), nullptr) << "a star is an expression";
}

TEST(SQLQuery, IntoBeforeFrom) {
    auto grammar = ParseQuery("SELECT a, b INTO va, vb FROM t WHERE a > 0 GROUP BY a HAVING COUNT(*) > 1");
    auto& head = Find<TSelectStatementHead>(*grammar);
    EXPECT_NE(head.Children().Find<TIntoClause>(), nullptr);
    EXPECT_NE(head.Children().Find<TWhereClause>(), nullptr);
    EXPECT_NE(head.Children().Find<TGroupClause>(), nullptr);
    EXPECT_NE(head.Children().Find<THavingClause>(), nullptr);
    EXPECT_EQ(GetSourceText(Find<TIntoClause>(head), true, false), "INTO va, vb");
}

TEST(SQLQuery, JoinsWithOnAndUsing) {
    auto grammar =
        ParseQuery("SELECT * FROM t1 AS x JOIN t2 y ON x.id = y.id LEFT OUTER JOIN db.t3 USING (id)");
    // The first table factor in the tree is t1, the left side; the joined tables are reached
    // through their join variants below.
    auto& first = Find<TTableFactor_01>(*grammar);
    EXPECT_EQ(first.GetTableName(), "t1");
    EXPECT_EQ(first.GetAlias(), "x");

    auto& inner = Find<TInnerJoinVariant>(*grammar);
    EXPECT_NE(FindChildSymbol<TJoinCondition_01>(inner), nullptr);
    auto* joined = dynamic_cast<TTableFactor_01*>(inner.GetTableFactor()->Children()[0]);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->GetTableName(), "t2");
    EXPECT_EQ(joined->GetAlias(), "y");

    auto& outer = Find<TOuterJoinVariant>(*grammar);
    EXPECT_NE(FindChildSymbol<TJoinCondition_02>(outer), nullptr);
    ASSERT_NE(outer.GetTableFactor(), nullptr);
    EXPECT_EQ(Find<TTableFactor_01>(*outer.GetTableFactor()).GetTableName(), "db.t3");
}

TEST(SQLQuery, OuterJoinOfAJoinHasNoSingleFactor) {
    auto grammar = ParseQuery("SELECT * FROM t1 LEFT JOIN t2 JOIN t3 ON a ON b");
    // The right side is the join t2 JOIN t3 ON a, and ON b closes the LEFT JOIN. There is no
    // single table to return, so the result is null and callers must check it.
    EXPECT_EQ(Find<TOuterJoinVariant>(*grammar).GetTableFactor(), nullptr);
}

TEST(SQLQuery, JoinConditions) {
    // An outer join needs its condition.
    EXPECT_EQ(SyntaxError("SELECT a FROM t LEFT JOIN u", pmDefault),
              "You have an error in your syntax near '' at line 1");
    // These three parse: any expression will do as the condition, and an inner, NATURAL LEFT or
    // CROSS join may go without one.
    EXPECT_EQ(SyntaxError("SELECT a FROM t LEFT JOIN u ON 1", pmDefault), "");
    EXPECT_EQ(SyntaxError("SELECT a FROM t JOIN u", pmDefault), "");
    EXPECT_EQ(SyntaxError("SELECT a FROM t NATURAL LEFT JOIN u, v CROSS JOIN w", pmDefault), "");
}

TEST(SQLQuery, DerivedTable) {
    auto grammar = ParseQuery("SELECT * FROM (SELECT a /* all */\n FROM t) AS d WHERE d.a = 1");
    auto& derived = Find<TTableFactor_04>(*grammar);
    EXPECT_EQ(derived.GetAlias(), "d");
    // The text between the parentheses comes back unchanged, with its comment and line break.
    EXPECT_EQ(derived.GetSelectText(), "SELECT a /* all */\n FROM t");

    EXPECT_NE(SyntaxError("SELECT * FROM (SELECT a FROM t)", pmDefault), "") << "the alias is required";
}

TEST(SQLQuery, OrderItems) {
    auto grammar = ParseQuery("SELECT a FROM t ORDER BY a DESC, b");
    auto& order = Find<TOrderClause>(*grammar);
    std::vector<std::string> items;
    for (auto* list = &Find<TOrderList>(order); list; list = list->Children().Find<TOrderList>())
        items.push_back(GetSourceText(*list->Children().Find<TOrderItem>(), true, false));
    EXPECT_THAT(items, ElementsAre("a DESC", "b"));
}

TEST(SQLQuery, LimitTakesNumbersAndRoutineVariables) {
    auto numbers = ParseAs<TLimitClause>("LIMIT 5 OFFSET 10");
    EXPECT_EQ(Text(&Find<TOffsetOperator>(*numbers)), "OFFSET");

    // The variable finder sees the names as identifiers, the numbers as numbers.
    auto variables = ParseAs<TLimitClause>("LIMIT p_offset, 20");
    struct TNames : TSQLProductionVisitor {
        std::vector<std::string> names, numbers;
        void VisitIdentifierTerminal(TIdentifierTerminal* t) override { names.push_back(Text(t)); }
        void VisitNumericTerminal(TNumericTerminal* t) override { numbers.push_back(Text(t)); }
    } visitor;
    // The two terminal visits are enough, as the base visitor walks down to the terminals by
    // itself.
    variables->Accept(visitor);
    EXPECT_THAT(visitor.names, ElementsAre("p_offset"));
    EXPECT_THAT(visitor.numbers, ElementsAre("20"));
}

TEST(SQLQuery, TolerantCursorAfterFrom) {
    // Completion roots at statements; in mode 0 an empty expression would come first.
    TRootedMySqlGrammar grammar;
    // DefineRule dereferences root, so it must be set before Match.
    grammar.root = &TSelectStatement::StaticClass();
    GrammarParserCache().GetParser<TMySqlGrammar>().Tokenize(grammar.Tokens(), u"SELECT a FROM ");
    // The cursor has to go in between tokenizing and matching, which is why the steps are done by
    // hand instead of through ParseAs. It is placed one short of the end, so it does not become
    // the last token.
    auto* cursor = grammar.Tokens().InsertToken<TCursorToken>(grammar.Tokens().Count() - 1);
    grammar.SetTolerant(true);
    TTokenIterator iterator(grammar.Tokens());
    Match(grammar, iterator);
    std::vector<std::string> tried;
    // The cursor token collects the symbols that the parser tried at its place, and these are what
    // completion can offer.
    for (TSymbol* symbol : cursor->Symbols())
        tried.push_back(symbol->Name());
    EXPECT_THAT(tried, ::testing::Contains("TFromTableReferenceList"));
}

// ---- common table expressions and windows

TEST(SQLQuery, ModernQueriesParse) {
    for (const char* text : {
             "WITH c AS (SELECT a FROM t) SELECT * FROM c",
             "WITH RECURSIVE c (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 5) SELECT n FROM c",
             "WITH a AS (SELECT 1 x), b (y) AS (SELECT x FROM a) SELECT y INTO v FROM b",
             "INSERT INTO t (a) WITH c AS (SELECT 1) SELECT * FROM c",
             "CREATE TABLE u AS WITH c AS (SELECT 1 x) SELECT x FROM c",
             "SELECT (WITH c AS (SELECT 2) SELECT * FROM c) AS s",
             "SELECT * FROM (WITH c AS (SELECT 1 x) SELECT x FROM c) AS d",
             "DECLARE k CURSOR FOR WITH c AS (SELECT a FROM t) SELECT a FROM c",
             "SELECT ROW_NUMBER() OVER (PARTITION BY g, h ORDER BY v DESC) AS r FROM t",
             "SELECT SUM(v) OVER () s, COUNT(*) OVER (ORDER BY v) FROM t",
             "SELECT AVG(v) OVER w, RANK() OVER (w ORDER BY v) FROM t WINDOW w AS (PARTITION BY g)",
             "SELECT a FROM t WHERE a > 0 GROUP BY a HAVING a < 9 WINDOW w AS (), x AS (w) ORDER BY a",
             "SELECT SUM(v) OVER (ORDER BY v ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) FROM t",
             "SELECT SUM(v) OVER (ORDER BY v ROWS UNBOUNDED PRECEDING) FROM t",
             "SELECT SUM(v) OVER (ORDER BY v RANGE BETWEEN CURRENT ROW AND UNBOUNDED FOLLOWING) FROM t",
             "SELECT SUM(v) OVER (ORDER BY v RANGE BETWEEN 1 PRECEDING AND 2 FOLLOWING) FROM t",
             "SELECT LAG(v, 1) OVER (ORDER BY v) window FROM t",
         }) {
        // pmStatements is needed for the INSERT, CREATE TABLE and DECLARE CURSOR texts. In the
        // last text window is an alias before FROM and must not be taken for the start of a WINDOW
        // clause.
        EXPECT_EQ(SyntaxError(text, pmStatements), "") << text;
    }
}

TEST(SQLQuery, CommonTables) {
    auto grammar = ParseQuery("WITH RECURSIVE a (x, y) AS (SELECT 1, 2), b AS (SELECT 3) SELECT * FROM a, b");
    auto& select = Find<TSelectStatement>(*grammar);
    auto& with = Find<TWithClause>(select);
    EXPECT_EQ(select.Children()[0], &with);
    std::vector<std::string> names;
    for (auto* list = &Find<TCommonTableList>(with); list; list = list->Children().Find<TCommonTableList>())
        names.push_back(list->Children().Find<TCommonTable>()->GetName());
    EXPECT_THAT(names, ElementsAre("a", "b"));
    // Find returns the columns of a, the first table; b has none.
    EXPECT_EQ(GetSourceText(Find<TCommonTableColumns>(with), true, false), "(x, y)");
}

TEST(SQLQuery, WindowsNameNoColumns) {
    // Names of windows and tables reach a visitor as no column: they are never read as variables.
    auto grammar =
        ParseQuery("WITH w AS (SELECT 1 v) SELECT SUM(v) OVER w, RANK() OVER (w ORDER BY v) FROM w "
                   "WINDOW w AS (PARTITION BY v ROWS BETWEEN n PRECEDING AND CURRENT ROW)");
    struct TColumns : TSQLProductionVisitor {
        std::vector<std::string> read;
        void VisitColumnReference(TSQLProduction* p) override { read.push_back(Text(p)); }
    } visitor;
    grammar->Accept(visitor);
    // The three v come from SUM(v), ORDER BY v and PARTITION BY v, and n from the frame. The alias
    // v after the 1 is missing too, as it names a column and reads none.
    EXPECT_THAT(visitor.read, ElementsAre("v", "v", "v", "n"));
    EXPECT_EQ(GetSourceText(Find<TWindowFrame>(*grammar), true, false),
              "ROWS BETWEEN n PRECEDING AND CURRENT ROW");
}

TEST(SQLQuery, RefusedAsTheServerRefuses) {
    // A bare number cannot be an alias, the WITH texts lack the parentheses or the AS, and the
    // last frame has a BETWEEN without its AND.
    for (const char* text : {
             "SELECT 1 2",
             "SELECT 1 0x1",
             "SELECT 1 2.5 FROM t",
             "SELECT a FROM t 2",
             "WITH c AS SELECT 1 SELECT 1",
             "WITH c (SELECT 1) SELECT 1",
             "SELECT SUM(v) OVER (ORDER BY v ROWS BETWEEN 1 PRECEDING) FROM t",
         }) {
        EXPECT_NE(SyntaxError(text, pmStatements), "") << text;
    }
    // A name that starts with digits is a name.
    EXPECT_EQ(SyntaxError("SELECT 1 2abc", pmStatements), "");
}

} // namespace
} // namespace parser::testing
