/*
 * Checks which tree the MySQL grammar builds for single expressions: values, casts, string
 * literals, special functions and the null-safe comparison. A text goes through ParseMySql, and
 * Find or FindChildSymbol then looks up the node of interest by its class. The nodes belong to the
 * returned grammar, so it is held in a local, or used up within one full expression, while they
 * are read. Expected texts carry no blanks because Text joins the tokens without them, and
 * SyntaxError gives an empty string for a text that parses.
 */
#include "SQLTreeTesting.h"

#include "parser/uSQLQueries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parser::testing {
namespace {

using ::testing::ElementsAre;

// ---- values

struct ValueCase {
    // A complete expression, parsed on its own with nothing around it.
    const char* text;
    const TSymbolClass* matched; // what the value's choice took
};

// Feeds one row of kValues at a time to the test below, so each row passes or fails by itself.
class MySqlValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(MySqlValue, Alternative) {
    auto grammar = ParseMySql(GetParam().text);
    auto& value = Find<TValue>(*grammar);
    // This has to be an ASSERT, since the next line indexes the first child. A value is a choice
    // and so holds just the one alternative that matched.
    ASSERT_EQ(value.Children().Count(), 1);
    // Comparing class names demands exactly the class of the row and prints both names on a
    // mismatch.
    EXPECT_STREQ(value.Children()[0]->Name(), GetParam().matched->Name);
}

// Several rows differ by little on purpose, to pin which alternative wins. DATE followed by a
// string is a temporal literal, DATE(d) is a function call and a bare date is a column. Likewise
// "(x)" and "(SELECT x FROM t)" are both tuples, while EXISTS in front of the parentheses makes a
// sub-query. Reordering the alternatives of the value rule can move a text from one class to
// another, and these rows show it.
const ValueCase kValues[] = {
    {"0x1F", &THexadecimalTerminal::StaticClass()},
    {"b'101'", &TBinaryTerminal::StaticClass()},
    {"12.5", &TNumericTerminal::StaticClass()},
    {"NULL", &TConstantValue::StaticClass()},
    {"TRUE", &TConstantValue::StaticClass()},
    {"UNKNOWN", &TConstantValue::StaticClass()},
    {"DEFAULT", &TConstantValue::StaticClass()},
    {"'text'", &TConstantValue::StaticClass()},
    {"_utf8mb4'x'", &TConstantValue::StaticClass()},
    {"name", &TColumnReference::StaticClass()},
    {"`order`", &TColumnReference::StaticClass()},
    {"db.t.col", &TColumnReference::StaticClass()},
    {"t.*", &TColumnReference::StaticClass()},
    {"@@global.x", &TColumnReference::StaticClass()},
    {"(x)", &TTuple::StaticClass()},
    {"(SELECT x FROM t)", &TTuple::StaticClass()},
    {"LEFT(s, 2)", &TFunction::StaticClass()},
    {"REPLACE(s, 'a', 'b')", &TFunction::StaticClass()},
    {"db.myfunc(1)", &TFunction::StaticClass()},
    {"CASE x WHEN 1 THEN 'p' WHEN 2 THEN 'q' ELSE 'r' END", &TCaseClause::StaticClass()},
    {"EXISTS (SELECT 1)", &TSubQuery::StaticClass()},
    {"CAST(x AS CHAR)", &TMySqlCast::StaticClass()},
    {"BINARY s", &TMySqlCast::StaticClass()},
    {":param", &TQueryParameter::StaticClass()},
    {"@a := 5", &TgrmAssignationExpression::StaticClass()},
    {"INTERVAL 1 DAY", &TgrmDateTimeInterval::StaticClass()},
    {"GROUP_CONCAT(DISTINCT a ORDER BY a SEPARATOR ';')", &TMyGroupConcat::StaticClass()},
    {"SUBSTRING(s FROM 2 FOR 3)", &TgrmMySpecialFunction::StaticClass()},
    {"VALUES(col)", &TgrmMySpecialFunction::StaticClass()},
    {"DATE '2024-02-29'", &TgrmTemporalLiteral::StaticClass()},
    {"time'10:00'", &TgrmTemporalLiteral::StaticClass()},
    {"TIMESTAMP \"2024-01-01 10:00:00\"", &TgrmTemporalLiteral::StaticClass()},
    {"DATE(d)", &TFunction::StaticClass()},
    {"date", &TColumnReference::StaticClass()},
    {"N'x'", &TgrmNationalStringLiteral::StaticClass()},
    {"n'x' 'y'", &TgrmNationalStringLiteral::StaticClass()},
    {"'a' 'b'", &TConstantValue::StaticClass()},
    {"ROW_NUMBER() OVER (ORDER BY x)", &TFunction::StaticClass()},
};

// The tests are named Cases/MySqlValue.Alternative/N, where N is the zero-based row, so a row put
// in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, MySqlValue, ::testing::ValuesIn(kValues));

TEST(MySqlValues, NamesAreOneDottedIdentifier) {
    auto grammar = ParseMySql("db.t.col");
    auto& reference = Find<TColumnReference>(*grammar);
    // The first child holds all of "db.t.col" as one identifier, not one child per part.
    EXPECT_NE(dynamic_cast<TIdentifier*>(reference.Children()[0]), nullptr);
    // The temporary grammar lives to the end of this statement, which is enough because the
    // pointer is only compared with null.
    EXPECT_NE(FindChildSymbol<TArrayCell>(*ParseMySql("arr[3]")), nullptr);
}

TEST(MySqlValues, Tuples) {
    auto one = ParseMySql("(x)");
    auto& tuple = Find<TTuple>(*one);
    // GetExpressionList is dereferenced below and is null for a tuple around a SELECT, so a wrong
    // kind of tuple must end the test here.
    ASSERT_TRUE(tuple.IsExpressionTuple());
    std::vector<TExpression*> list;
    tuple.GetExpressionList()->GetExpressions(&list);
    EXPECT_EQ(list.size(), 1u);

    auto select = ParseMySql("(SELECT 1)");
    EXPECT_FALSE(Find<TTuple>(*select).IsExpressionTuple());
    EXPECT_EQ(Find<TTuple>(*select).GetExpressionList(), nullptr);
}

TEST(MySqlValues, FunctionCalls) {
    auto grammar = ParseMySql("db.myfunc(1, a + 2)");
    auto& call = Find<TFunction>(*grammar);
    EXPECT_EQ(call.GetName(), "db.myfunc");
    std::vector<TExpression*> arguments;
    call.GetArguments(&arguments);
    ASSERT_EQ(arguments.size(), 2u);
    // The second argument is a whole expression; the comma separates arguments, and the blanks
    // around the plus are gone from the text.
    EXPECT_EQ(Text(arguments[1]), "a+2");

    auto now = ParseMySql("NOW()");
    // The vector still holds the two arguments of the first call, which would hide whether NOW()
    // really adds none.
    arguments.clear();
    Find<TFunction>(*now).GetArguments(&arguments);
    EXPECT_TRUE(arguments.empty());

    auto count = ParseMySql("COUNT(DISTINCT x)");
    EXPECT_NE(FindChildSymbol<TAggregateOption>(*count), nullptr);
    EXPECT_EQ(SyntaxError("COUNT(*)"), "");
    EXPECT_THROW(Find<TFunction>(*count).GetArguments(nullptr), rtl::EAssertionFailed);
}

TEST(MySqlValues, CaseForms) {
    auto searched = ParseMySql("CASE WHEN x THEN 1 END");
    // The three children are CASE, the chain of branches and END.
    EXPECT_EQ(Find<TCaseClause>(*searched).Children().Count(), 3);
    auto simple = ParseMySql("CASE x WHEN 1 THEN 'p' WHEN 2 THEN 'q' ELSE 'r' END");
    auto& clause = Find<TCaseClause>(*simple);
    // An operand and an ELSE part add one child each: CASE, x, the chain, the ELSE part and END.
    // Both WHEN branches count as one child, as the second sits inside the first, and that puts
    // the ELSE part at index 3.
    ASSERT_EQ(clause.Children().Count(), 5);
    auto& chain = Find<TCaseWhenChain>(clause);
    EXPECT_NE(chain.Children().Find<TCaseWhenChain>(), nullptr) << "the second branch nests";
    EXPECT_NE(dynamic_cast<TCaseElse*>(clause.Children()[3]), nullptr);
}

TEST(MySqlValues, Rejected) {
    EXPECT_NE(SyntaxError("EXISTS 1"), "");
    EXPECT_NE(SyntaxError("order"), "") << "a reserved word is no name";
}

// ---- casts

TEST(MySqlCasts, TargetTypes) {
    auto cast = ParseMySql("CAST(x AS CHAR)");
    auto& standard = Find<TStandardCast>(*cast);
    EXPECT_EQ(Text(standard.GetCastExpression()), "x");
    core::TDatatypeCharacteristics type = standard.GetCastType();
    EXPECT_EQ(type.DataType, core::dtString);
    // CHAR without a length reports -1, not 0.
    EXPECT_EQ(type.Length, -1);

    auto convert = ParseMySql("CONVERT(x, DECIMAL(10,2))");
    EXPECT_EQ(Find<TgrmConvert>(*convert).GetCastType().Scale, 2);

    auto binary = ParseMySql("BINARY 'a' = 'A'");
    auto& toBinary = Find<TgrmConvertToBinaryString>(*binary);
    // A cast to a binary string has no character set, and -1 in place of a code page says so.
    EXPECT_EQ(toBinary.GetCastType().CodePage, -1);
    // Were BINARY to bind more loosely than the comparison, this text would be "'a'='A'".
    EXPECT_EQ(Text(toBinary.GetCastExpression()), "'a'");
    EXPECT_NE(FindChildSymbol<TComparisonExp>(*binary), nullptr) << "BINARY takes the value only";
}

TEST(MySqlCasts, ConvertUsing) {
    // All three names have to lead to the same UTF-8 code page.
    for (const char* charset : {"utf8", "utf8mb4", "utf8mb3"}) {
        auto grammar = ParseMySql(std::string("CONVERT(x USING ") + charset + ")");
        auto& convert = Find<TgrmConvertCharset>(*grammar);
        EXPECT_EQ(convert.GetCastType().CodePage, 65001) << charset;
        EXPECT_EQ(convert.GetCastType().Length, -1);
        EXPECT_EQ(Text(convert.GetCastExpression()), "x");
    }
    auto latin = ParseMySql("CONVERT(x USING latin1)");
    // MySQL's latin1 is Windows code page 1252, not ISO 8859-1.
    EXPECT_EQ(Find<TgrmConvertCharset>(*latin).GetCastType().CodePage, 1252);

    // The grammar accepts any name as a character set; an unknown one raises its error only when
    // the cast type is asked for.
    auto unknown = ParseMySql("CONVERT(x USING nosuch)");
    try {
        Find<TgrmConvertCharset>(*unknown).GetCastType();
        // Reached only if GetCastType did not throw, which would otherwise pass unnoticed.
        ADD_FAILURE();
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Unknown character set nosuch");
    }
}

TEST(MySqlCasts, CastsVisitAsCasts) {
    // Four different classes must all arrive at this one hook, so a visitor can treat every kind
    // of cast alike.
    struct TCasts : TSQLProductionVisitor {
        std::vector<std::string> seen;
        void VisitGrmCustomTypeCast(TSQLProduction* p) override { seen.push_back(p->Name()); }
    } visitor;
    // The tree is gone after this statement, so the visitor keeps copies of the names and no
    // pointers to nodes.
    ParseMySql("CAST(a AS SIGNED) + CONVERT(b, CHAR) + CONVERT(c USING utf8) + BINARY d")->Accept(visitor);
    EXPECT_THAT(visitor.seen, ElementsAre("TStandardCast", "TgrmConvert", "TgrmConvertCharset",
                                          "TgrmConvertToBinaryString"));
}

// ---- string literals

TEST(MySqlStringLiterals, IntroducerAndCollation) {
    auto grammar = ParseMySql("_latin1 'abc' COLLATE latin1_bin");
    auto& literal = Find<TMyStringLiteral>(*grammar);
    // The children are the introducer, the string and the collation, in that order; without a
    // collation two remain, as the loop below expects.
    ASSERT_EQ(literal.Children().Count(), 3);
    EXPECT_EQ(Text(literal.Children()[0]), "_latin1");
    EXPECT_EQ(Text(literal.GetTextTerminal()), "'abc'");
    EXPECT_NE(dynamic_cast<TMyStringLiteralCollation*>(literal.Children()[2]), nullptr);

    for (const char* text : {"_utf8'x'", "_UTF8MB4 'x'", "_utf8mb3'x'", "_binary 'x'"}) {
        auto introduced = ParseMySql(text);
        EXPECT_EQ(Find<TMyStringLiteral>(*introduced).Children().Count(), 2) << text;
    }
}

TEST(MySqlStringLiterals, StringsWrittenTogetherAreOne) {
    auto grammar = ParseMySql("_utf8mb4 'a' \"b\" 'c' COLLATE utf8mb4_bin");
    auto& literal = Find<TMyStringLiteral>(*grammar);
    // Only the first string comes from GetTextTerminal. Code that needs the full literal has to
    // append those of GetFollowingStrings, which keep their order and their own quotes.
    EXPECT_EQ(Text(literal.GetTextTerminal()), "'a'");
    std::vector<std::string> following;
    for (TTerminal* string : literal.GetFollowingStrings())
        following.push_back(Text(string));
    EXPECT_THAT(following, ElementsAre("\"b\"", "'c'"));
    EXPECT_NE(literal.Children().Find<TMyStringLiteralCollation>(), nullptr);

    EXPECT_TRUE(Find<TMyStringLiteral>(*ParseMySql("'a'")).GetFollowingStrings().empty());
    // A name after a string is no part of it.
    EXPECT_NE(SyntaxError("'a' b"), "");
    // N and its string apart are a column and an alias, no literal.
    EXPECT_NE(SyntaxError("N 'x'"), "");
}

// ---- special functions and operators

TEST(MySqlSpecialFunctions, ServerSideForms) {
    struct TServerSide : TSQLProductionVisitor {
        std::vector<std::string> seen;
        void VisitGrmServerSideExpression(TSQLProduction* p) override { seen.push_back(p->Name()); }
    };
    const std::pair<const char*, const char*> cases[] = {
        {"SUBSTRING(s FROM 2 FOR 3)", "TgrmSubstringFunc"},
        {"SUBSTRING(s, 2, 3)", "TgrmSubstringFunc"},
        {"SUBSTR(s FROM 2)", "TgrmSubstringFunc"},
        {"TRIM(LEADING 'x' FROM s)", "TgrmTrimFunc"},
        {"TRIM('x' FROM s)", "TgrmTrimFunc"},
        {"TRIM(LEADING FROM s)", "TgrmTrimFunc"},
        {"TRIM(s)", "TgrmTrimFunc"},
        {"POSITION('b' IN s)", "TgrmPositionFunc"},
        {"CHAR(65, 66 USING utf8mb4)", "TgrmCharFunc"},
        {"EXTRACT(YEAR_MONTH FROM d)", "TgrmExtractFunc"},
    };
    for (const auto& [text, cls] : cases) {
        // A fresh visitor for each text, because seen keeps growing; ElementsAre with one name
        // then also proves that the hook ran just once.
        TServerSide visitor;
        ParseMySql(text)->Accept(visitor);
        EXPECT_THAT(visitor.seen, ElementsAre(cls)) << text;
    }
}

TEST(MySqlSpecialFunctions, GroupConcatAndValues) {
    auto grammar = ParseMySql("GROUP_CONCAT(DISTINCT a ORDER BY a SEPARATOR ';')");
    auto& concat = Find<TMyGroupConcat>(*grammar);
    // DISTINCT belongs to the expression list, while the ORDER BY and the separator are siblings
    // of that list.
    EXPECT_EQ(Text(concat.Children().Find<TMyGroupConcatExpressionList>()), "DISTINCTa");
    EXPECT_NE(concat.Children().Find<TOrderClause>(), nullptr);
    EXPECT_NE(concat.Children().Find<TMyGroupConcatSeparatorClause>(), nullptr);

    auto values = ParseMySql("VALUES(col) + 1");
    EXPECT_NE(FindChildSymbol<TgrmValuesFunc>(*values), nullptr);
}

TEST(MySqlOperators, NullSafeEquality) {
    auto grammar = ParseMySql("a <=> b");
    auto& comparison = Find<TComparisonExp>(*grammar);
    // The operator is the middle child, between its two operands.
    EXPECT_NE(dynamic_cast<TMyComparsionOperator*>(comparison.Children()[1]), nullptr);
    EXPECT_EQ(Text(comparison.Children()[1]), "<=>");
}

} // namespace
} // namespace parser::testing
