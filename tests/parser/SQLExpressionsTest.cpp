/*
 * Checks the trees built for MySQL expressions, from node shapes up to operator precedence. The
 * first tests look at child positions and accessors, because code that reads the tree depends on
 * those layouts. The grouping tests then turn a tree back into text with brackets around its
 * operations, and compare that with a fixed table. One test needs a live MySQL server: it
 * evaluates each expression next to its bracketed form and expects equal results. The last tests
 * cover texts that must be refused and the place named in the error.
 */
#include "SQLTreeTesting.h"

#include "parser/uSQLQueries.h"
#include "support/TestServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parser::testing {
namespace {

// ---- the shapes the compilers read

TEST(SQLExpressionTree, SubtractionChainNestsToTheLeft) {
    // Left nesting decides the value: (10 - 5) - 2 is 3, while 10 - (5 - 2) would be 7. The outer
    // node must therefore hold the second minus sign, with the first subtraction as its left
    // operand.
    auto grammar = ParseMySql("10 - 5 - 2");
    auto& outer = Find<TAddBinaryExp>(*grammar);
    ASSERT_EQ(outer.Children().Count(), 3);
    EXPECT_EQ(Text(outer.Children()[1]), "-");
    EXPECT_EQ(Text(outer.Children()[2]), "2");
    auto* inner = dynamic_cast<TAddBinaryExp*>(outer.Children()[0]);
    ASSERT_NE(inner, nullptr) << "the left operand is the first subtraction";
    EXPECT_EQ(Text(inner->Children()[0]), "10");
    EXPECT_EQ(Text(inner->Children()[1]), "-");
    EXPECT_EQ(Text(inner->Children()[2]), "5");
}

TEST(SQLExpressionTree, DivisionThenMultiplicationNestsToTheLeft) {
    auto grammar = ParseMySql("x / y * z");
    // Division and multiplication share one node class and one precedence, so only the position in
    // the tree tells which runs first. Here x / y is the left operand of the multiplication.
    auto& outer = Find<TMultExp_01>(*grammar);
    EXPECT_EQ(Text(outer.Children()[1]), "*");
    auto* inner = dynamic_cast<TMultExp_01*>(outer.Children()[0]);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(Text(inner), "x/y");
    EXPECT_EQ(Text(outer.Children()[2]), "z");
}

// A strict parse leaves no node for a level that holds only its operand: the expression holds the
// outermost operation, its operands are operations or values, and each still finds its expression
// among its owners. A tolerant parse keeps every level, as completion reads them.
TEST(SQLExpressionTree, LevelsWithOnlyAnOperandLeaveNoNode) {
    // Each case pairs a text with the class expected for the single child of the expression, which
    // is the operation that is applied last.
    const struct {
        const char* text;
        const TSymbolClass& top;
    } cases[] = {
        {"x", TNegateExp::StaticClass()},
        {"x + 1", TAddBinaryExp::StaticClass()},
        {"NOT x = 1", TNotExp::StaticClass()},
        {"a OR b AND c", TOrOperation::StaticClass()},
        {"-x * 2 BETWEEN 1 AND 5", TBetweenExp::StaticClass()},
        // Tails of several levels after one operand, and prefix operators below the top.
        {"x IS NULL AND y", TAndOperation::StaticClass()},
        {"x = 1 IS TRUE", TIsExp::StaticClass()},
        {"x ^ 2 * y = 3 XOR z", TXOROperation::StaticClass()},
        {"a << 2 | b & c", TBitBinaryExp::StaticClass()},
        {"NOT x IN (1, 2)", TNotExp::StaticClass()},
        {"x * -y", TMultExp_01::StaticClass()},
        {"x BETWEEN 1 AND 5 AND NOT y", TAndOperation::StaticClass()},
        {"x LIKE 'a%' OR y", TOrOperation::StaticClass()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto strict = ParseAs<TExpression>(c.text);
        auto& expression = RootOf<TExpression>(*strict);
        ASSERT_EQ(expression.Children().Count(), 1);
        TSymbol* top = expression.Children()[0];
        // Compares the addresses of the class objects, so the node must be of exactly this class
        // and a derived one would not pass.
        EXPECT_EQ(&top->ClassType(), &c.top);
        // Walks the operations with an explicit stack instead of recursion. Children are pushed
        // only for operation nodes, so a value is checked itself but its inside is not entered,
        // where a nested expression would be the owner instead.
        std::vector<TSymbol*> pending{top};
        while (!pending.empty()) {
            TSymbol* symbol = pending.back();
            pending.pop_back();
            const bool level = symbol->Is<TCustomChainExp>() || symbol->Is<TCustomPrefixExp>();
            // A chain or prefix level with a single child is one that applies no operator, which
            // is just what a strict parse must leave out.
            EXPECT_FALSE(level && static_cast<TProduction*>(symbol)->Children().Count() == 1)
                << symbol->Name();
            EXPECT_EQ(symbol->FindOwner<TExpression>(), &expression) << symbol->Name();
            if (IsOperationNode(*symbol))
                for (TSymbol* child : static_cast<TProduction*>(symbol)->Children())
                    pending.push_back(child);
        }
        // The second argument asks for a tolerant parse. Its tree has an XOR level even for a
        // plain "x", yet both trees must give the same grouping, so the extra levels carry no
        // meaning of their own.
        auto tolerant = ParseAs<TExpression>(c.text, true);
        EXPECT_NE(FindChildSymbol<TXORExp>(RootOf<TExpression>(*tolerant)), nullptr);
        EXPECT_EQ(Grouped(RootOf<TExpression>(*tolerant)), Grouped(expression));
    }
}

TEST(SQLExpressionTree, SignedAndPlainOperands) {
    auto negated = ParseMySql("-x");
    auto& negate = Find<TNegateExp>(*negated);
    ASSERT_EQ(negate.Children().Count(), 2);
    EXPECT_EQ(Text(negate.Children()[0]), "-");
    EXPECT_EQ(Text(negate.Children()[1]), "x");

    auto plain = ParseMySql("x");
    // A value without a sign still sits in a TNegateExp, with the value as its only child. The
    // child count, not the class, tells "-x" from "x".
    EXPECT_EQ(Find<TNegateExp>(*plain).Children().Count(), 1);

    auto positive = ParseMySql("+x");
    EXPECT_EQ(Find<TPositiveExp>(*positive).Children().Count(), 2);

    auto inverted = ParseMySql("~x");
    EXPECT_EQ(Find<TBitUnaryExp>(*inverted).Children().Count(), 2);
}

TEST(SQLExpressionTree, RepeatedPrefixesNest) {
    auto twice = ParseMySql("- -x");
    auto& outer = Find<TNegateExp>(*twice);
    ASSERT_EQ(outer.Children().Count(), 2);
    // The operand of a prefix operator may be the same operator again, so "- -x" becomes two
    // nested nodes with a sign and an operand each. NOT NOT below follows the same pattern.
    auto* inner = dynamic_cast<TNegateExp*>(outer.Children()[1]);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Children().Count(), 2);

    auto notNot = ParseMySql("NOT NOT x");
    auto& notExp = Find<TNotExp>(*notNot);
    ASSERT_EQ(notExp.Children().Count(), 2);
    EXPECT_EQ(Text(notExp.Children()[0]), "NOT");
    auto* innerNot = dynamic_cast<TNotExp*>(notExp.Children()[1]);
    ASSERT_NE(innerNot, nullptr);
    EXPECT_EQ(innerNot->Children().Count(), 2);
}

TEST(SQLExpressionTree, BangIsANotOfTheValue) {
    auto grammar = ParseMySql("!x + 1");
    auto& sum = Find<TAddBinaryExp>(*grammar);
    // The bang shares its node class with NOT but binds much tighter: "!x + 1" is (!x) + 1, so the
    // node is found below the sum. Written with NOT, the sum would be the operand.
    auto* bang = FindChildSymbol<TNotExp>(sum);
    ASSERT_NE(bang, nullptr);
    ASSERT_EQ(bang->Children().Count(), 2);
    EXPECT_EQ(Text(bang->Children()[0]), "!");
}

TEST(SQLExpressionTree, IsNotNull) {
    auto grammar = ParseMySql("x IS NOT NULL");
    auto& is = Find<TIsExp>(*grammar);
    EXPECT_TRUE(is.IsNegated());
    // The operator is the word tested for, after IS and the optional NOT, in the case it was
    // written. Negation is reported separately by IsNegated.
    EXPECT_EQ(Text(is.GetOperator()), "NULL");
    EXPECT_EQ(Text(is.GetOperand()), "x");

    auto lower = ParseMySql("x is null");
    auto& plain = Find<TIsExp>(*lower);
    EXPECT_FALSE(plain.IsNegated());
    EXPECT_EQ(Text(plain.GetOperator()), "null");
}

TEST(SQLExpressionTree, InWithAList) {
    auto grammar = ParseMySql("x NOT IN (1, 2)");
    auto& in = Find<TInExp>(*grammar);
    EXPECT_TRUE(in.IsNegated());
    EXPECT_TRUE(in.IsExpressionTuple());
    ASSERT_NE(in.GetValues(), nullptr);
    std::vector<TExpression*> values;
    // Fills the vector with pointers to the expression nodes, in the order of the list.
    in.GetValues()->GetExpressions(&values);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(Text(values[0]), "1");
    EXPECT_EQ(Text(values[1]), "2");
}

TEST(SQLExpressionTree, InWithASubSelect) {
    auto grammar = ParseMySql("x IN (SELECT y FROM t)");
    auto& in = Find<TInExp>(*grammar);
    EXPECT_FALSE(in.IsNegated());
    EXPECT_FALSE(in.IsExpressionTuple());
    // With a subselect there is no value list and GetValues returns null, so callers have to test
    // for that or ask IsExpressionTuple first.
    EXPECT_EQ(in.GetValues(), nullptr);
    EXPECT_NE(FindChildSymbol<TSelectStatement>(in), nullptr);
}

TEST(SQLExpressionTree, ChildLayoutsOfPredicates) {
    auto between = ParseMySql("x NOT BETWEEN 1 AND 5");
    auto& b = Find<TBetweenExp>(*between);
    // The children are x, NOT, BETWEEN, 1, AND and 5: keywords count as children too, which puts
    // the bounds at 3 and 5.
    ASSERT_EQ(b.Children().Count(), 6);
    EXPECT_EQ(Text(b.Children()[1]), "NOT");
    EXPECT_EQ(Text(b.Children()[3]), "1");
    EXPECT_EQ(Text(b.Children()[5]), "5");

    auto like = ParseMySql("name NOT LIKE 'a%' ESCAPE '!'");
    auto& l = Find<TgrmLikeExp>(*like);
    // The ESCAPE clause is one child of its own, so this full form has five children. The optional
    // NOT takes position 1 and moves the pattern to 3.
    ASSERT_EQ(l.Children().Count(), 5);
    EXPECT_EQ(Text(l.Children()[0]), "name");
    EXPECT_EQ(Text(l.Children()[1]), "NOT");
    EXPECT_EQ(Text(l.Children()[2]), "LIKE");
    EXPECT_EQ(Text(l.Children()[3]), "'a%'");
    EXPECT_NE(dynamic_cast<TEscape*>(l.Children()[4]), nullptr);

    auto assign = ParseMySql("@a := 1 + 2");
    auto& a = Find<TgrmAssignationExpression>(*assign);
    // The name of an assigned user variable includes its @ sign.
    EXPECT_EQ(a.GetName(), "@a");
    EXPECT_EQ(Text(a.GetExpression()), "1+2");
}

TEST(SQLExpressionTree, LikePatternNamesAVariable) {
    // The variable finder rewrites identifier terminals; a pattern read as a string would reach
    // the server as an unknown column.
    auto grammar = ParseMySql("name LIKE p_name AND x = 1");
    auto& like = Find<TgrmLikeExp>(*grammar);
    EXPECT_EQ(FindChildSymbol<TStringLiteral>(like), nullptr);
    // Without NOT the pattern is child 2, one place earlier than in the negated form.
    auto* name = FindChildSymbol<TIdentifierTerminal>(*dynamic_cast<TProduction*>(like.Children()[2]));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(Text(name), "p_name");
    EXPECT_NE(FindChildSymbol<TAndOperation>(*grammar), nullptr) << "AND is not part of the pattern";
}

TEST(SQLExpressionTree, IntervalArithmetic) {
    auto grammar = ParseMySql("d + INTERVAL 1 DAY + 1");
    auto& sum = Find<TAddBinaryExp>(*grammar);
    // Adding an interval has its own node class. It becomes the left operand of the ordinary sum,
    // so the text groups as (d + INTERVAL 1 DAY) + 1.
    EXPECT_NE(dynamic_cast<TgrmDateTimeBinaryExp*>(sum.Children()[0]), nullptr);
    EXPECT_EQ(Text(sum.Children()[2]), "1");
}

TEST(SQLExpressionTree, CursorAfterAnOperatorAsksForAnOperand) {
    // Sets up by hand what completion needs. The root is limited to an expression, the cursor
    // token is inserted at the index of the last token, after "x = ", and tolerant mode is
    // switched on before matching. The cursor then lists the symbols tried at its place, and an
    // operand must be among them.
    TRootedMySqlGrammar grammar;
    grammar.root = &TExpression::StaticClass();
    GrammarParserCache().GetParser<TMySqlGrammar>().Tokenize(grammar.Tokens(), u"x = ");
    auto* cursor = grammar.Tokens().InsertToken<TCursorToken>(grammar.Tokens().Count() - 1);
    grammar.SetTolerant(true);
    TTokenIterator iterator(grammar.Tokens());
    Match(grammar, iterator);
    std::vector<std::string> tried;
    for (TSymbol* symbol : cursor->Symbols())
        tried.push_back(symbol->Name());
    EXPECT_THAT(tried, ::testing::Contains("TPredicateExp"));
}

// ---- precedence: the grouping the tree gives, as the server groups it

struct GroupingCase {
    const char* text;
    const char* grouped;
};

// The leading colons matter: inside parser::testing a plain testing:: would name this project's
// namespace and not GoogleTest's.
class SQLExpressionGrouping : public ::testing::TestWithParam<GroupingCase> {};

TEST_P(SQLExpressionGrouping, MatchesTheServer) {
    EXPECT_EQ(GroupedExpression(GetParam().text), GetParam().grouped);
}

// The rows pin down neighbouring precedence levels. For example, the second BETWEEN belongs to the
// upper bound of the first, and XOR binds tighter than OR, whichever comes first in the text.
const GroupingCase kGroupings[] = {
    {"6 & 4 = 4", "((6 & 4) = 4)"},
    {"@x = 1 | 2", "(@x = (1 | 2))"},
    {"2 ^ 3 * 2", "((2 ^ 3) * 2)"},
    {"1 << 1 << 2", "((1 << 1) << 2)"},
    {"0 & 1 | 1", "((0 & 1) | 1)"},
    {"!0 + 1", "((! 0) + 1)"},
    {"1 + 2 << 1", "((1 + 2) << 1)"},
    {"- 2 ^ 2", "((- 2) ^ 2)"},
    {"a OR b XOR c", "(a OR (b XOR c))"},
    {"a XOR b OR c", "((a XOR b) OR c)"},
    {"a || b && c", "(a || (b && c))"},
    {"NOT a = b", "(NOT (a = b))"},
    {"NOT a AND b", "((NOT a) AND b)"},
    {"x = y = z", "((x = y) = z)"},
    {"x BETWEEN 1 AND 5 AND y", "((x BETWEEN 1 AND 5) AND y)"},
    {"5 BETWEEN 1 AND 10 BETWEEN 1 AND 1", "(5 BETWEEN 1 AND (10 BETWEEN 1 AND 1))"},
    {"x = 1 IN (1)", "(x = (1 IN (1)))"},
    {"x IS NULL = 0", "((x IS NULL) = 0)"},
    {"a LIKE b LIKE c", "((a LIKE b) LIKE c)"},
    {"a MOD 3 * 2 DIV 4 % 5", "((((a MOD 3) * 2) DIV 4) % 5)"},
    {"x%2", "(x % 2)"},
    {"a <=> b", "(a <=> b)"},
    {"(a + b) * c", "((a + b) * c)"},
    {"@a := 1 OR 0", "@a := 1 OR 0"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SQLExpressionGrouping, ::testing::ValuesIn(kGroupings));

// The server decides: an expression and its grouped form must give the same result.
TEST(SQLExpressionServer, GroupingGivesTheServersResults) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    testsupport::RawSession session(settings);
    // User variables belong to a session, so they have to be set on the same session that runs the
    // queries below.
    session.Execute("SET @x = 0, @y = 3");
    // An expression proves something only if a wrong grouping changes its value. "1 OR 1 XOR 1" is
    // 1 as 1 OR (1 XOR 1) but 0 as (1 OR 1) XOR 1. "5 BETWEEN 1 AND 10 BETWEEN 1 AND 1" is 0 with
    // the second BETWEEN as upper bound and 1 when grouped from the left.
    const char* expressions[] = {
        "6 & 4 = 4",
        "@x = 1 | 2",
        "2 ^ 3 * 2",
        "1 << 1 << 2",
        "0 & 1 | 1",
        "!0 + 1",
        "10 - 5 - 2",
        "8 / 4 / 2",
        "100 DIV 7 DIV 2",
        "17 % 5 % 3",
        "2 * 3 ^ 2",
        "1 + 2 << 1",
        "- 2 ^ 2",
        "~1 + 1",
        "- -1",
        "NOT NOT 1",
        "NOT 1 = 2",
        "1 AND NOT 0 XOR 1",
        "1 XOR 1 OR 1",
        "1 OR 1 XOR 1",
        "0 AND 0 OR 1",
        "2 | 1 & 3",
        "1 = 1 = 0",
        "1 < 2 < 1",
        "5 BETWEEN 1 AND 10 BETWEEN 1 AND 1",
        "'a' LIKE 'a' LIKE 1",
        "1 IN (1) IN (1)",
        "2 = 1 IN (1)",
        "@y IS NULL = 0",
        "3 - 1 IS TRUE",
        "@y + 1 BETWEEN 3 AND 5 = 1",
        "NULL <=> 1 = 0",
        "1 != 2 != 0",
        "!1 - 1",
        "~0 >> 62 & 3",
        "DATE('2020-01-01') + INTERVAL 1 DAY + 1",
    };
    for (const char* expression : expressions) {
        SCOPED_TRACE(expression);
        std::string grouped = GroupedExpression(expression);
        // Both forms go into one SELECT, so the server computes them under the same settings and
        // variables, and the single row holds the plain result first and the grouped one second.
        auto row = session.Query(std::string("SELECT ") + expression + ", " + grouped);
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0][0], row[0][1]) << grouped;
    }
}

// ---- what does not match

TEST(SQLExpressionTree, Rejected) {
    // NOT ranks below the comparison, so it cannot start the right operand of "=".
    EXPECT_EQ(SyntaxError("1 = NOT 0"), "You have an error in your syntax near 'NOT' at line 1");
    // The error names DISTINCT and not NOT, because IS NOT is still a valid start, as in IS NOT
    // NULL.
    EXPECT_EQ(SyntaxError("x IS NOT DISTINCT FROM y"),
              "You have an error in your syntax near 'DISTINCT' at line 1");
    // When the text ends too early there is no token to name, and the message quotes an empty
    // string.
    EXPECT_EQ(SyntaxError("1 +"), "You have an error in your syntax near '' at line 1");
    EXPECT_EQ(SyntaxError("SET x = 1"), "You have an error in your syntax near 'SET' at line 1");
}

TEST(SQLExpressionTree, DistinctFrom) {
    auto grammar = ParseMySql("x IS DISTINCT FROM y");
    // The five children are x, IS, DISTINCT, FROM and y; the three keywords are separate nodes.
    EXPECT_EQ(Find<TDistinctExp>(*grammar).Children().Count(), 5);
}

} // namespace
} // namespace parser::testing
