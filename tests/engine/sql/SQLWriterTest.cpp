/*
 * Checks how expression trees and queries are turned back into SQL text, and which nodes and
 * operators are refused with an error. TTrees builds the trees by hand, without a parser, and the
 * tests compare the writer's text with literal SQL. The debug writer is run through the same entry
 * point to show where its text differs. The last test sends the written text to a real server and
 * compares the values that come back.
 */
#include "engine/sql/uSQLWriter.h"
#include "support/ErrorText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/uMySQLTypes.h"
#include "engine/model/uDataValueManager.h"
#include "engine/server/uDebugSQLWriter.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Utf.h"
#include "support/MariaDBConnection.h"
#include "support/TestServer.h"

namespace engine {
namespace {

using Expr = std::shared_ptr<IExpression>;

constexpr std::uint8_t kChar = 254;

// Runs the callable and gives the message of the error it raises, so a refusal can be compared as
// plain text.
const auto ErrorOf = testsupport::ErrorMessageOf;

// Builds expression trees over one value factory.
class TTrees {
public:
    // All literals and variables with a value come from this one factory, so they follow the
    // settings of the converter passed in.
    explicit TTrees(core::TDataConverter* converter) : values_(converter) {}

    Expr Int(std::int64_t value) const { return std::make_shared<TLiteral>(values_.CreateInteger(value)); }
    // The parsed result is dereferenced without a check, so pass only text that is a valid
    // decimal.
    Expr Dec(const std::string& text) const {
        return std::make_shared<TLiteral>(values_.CreateDecimal(*rtl::TDecimal::FromText(text)));
    }
    // 65001 is the code page number of UTF-8, the encoding of the string literals used here.
    Expr Str(const std::string& text) const {
        return std::make_shared<TLiteral>(values_.CreateString(text, 65001));
    }
    static Expr Null() { return std::make_shared<TLiteral>(core::NullDataValue()); }
    // The operator stands between the operands here to read like the SQL; the node itself takes it
    // first.
    static Expr Op(const Expr& left, std::uint8_t op, const Expr& right) {
        return std::make_shared<TOperation>(op, left, right);
    }
    // Brackets are nodes of their own: a test that needs them in the text has to put them in the
    // tree.
    static Expr Brackets(const Expr& inner) { return std::make_shared<TBrackets>(inner); }
    // Arguments are added in the order given; an empty list is allowed and is written as f().
    static Expr Call(const std::string& name, const std::vector<Expr>& arguments) {
        auto call = std::make_shared<TFunctionCall>(name);
        for (const Expr& argument : arguments)
            call->GetArguments()->Add(argument);
        return call;
    }
    // CAST to CHAR, with the type text the compiler keeps.
    static Expr CastToChar(const Expr& inner, const std::string& typeText) {
        // No length is passed as a number, so a length such as the 2 of CHAR(2) travels only in
        // the type text.
        return std::make_shared<TTypeCast>(
            inner, core::MySQLTypeCharacteristics(kChar, {}, false, 65001, core::kCastNoLength, 0, typeText));
    }
    // A null selector gives the form CASE WHEN condition, and a null otherwise leaves out ELSE.
    // Branches keep their order.
    static Expr Case(const Expr& selector, const std::vector<std::pair<Expr, Expr>>& branches,
                     const Expr& otherwise) {
        auto node = std::make_shared<TCaseExpression>(selector, otherwise);
        for (const auto& [when, then] : branches)
            node->AddItem(when, then);
        return node;
    }
    // The variable starts with a null value beside an integer holder, and gets its real value only
    // through SetValue.
    std::shared_ptr<TVariable> Variable(const std::string& name, std::int64_t value) const {
        auto variable =
            std::make_shared<TVariable>(name, core::NullDataValue(), values_.CreateVariableValue(IntType()));
        variable->SetValue(values_.CreateInteger(value));
        return variable;
    }
    // Built like Variable, but as the kind that also has a session name, which the debug writer
    // puts in the text instead of the value.
    std::shared_ptr<TDBAVariable> Mirrored(const std::string& name, std::int64_t value) const {
        auto variable = std::make_shared<TDBAVariable>(name, core::NullDataValue(),
                                                       values_.CreateVariableValue(IntType()));
        variable->SetValue(values_.CreateInteger(value));
        return variable;
    }

private:
    static core::TDatatypeCharacteristics IntType() {
        return core::MySQLTypeCharacteristics(3, {}, false, -1, -1, 0, "");
    }

    TDataValueManager values_;
};

class SQLWriterTest : public testing::Test {
protected:
    // Both members exist before this body runs, but the tests build their trees after it, so every
    // literal is made with UTF-8 already set as the default.
    SQLWriterTest() { converter.SetDefaultCodePage(65001); }

    // Must stay declared before t, which is given its address: members are built in this order and
    // destroyed in reverse.
    core::TDataConverter converter;
    TTrees t{&converter};
};

// The row 1 - -5 shows that the blank keeps the operator apart from the sign of a negative
// literal. A variable is written as its value, as with v giving 7, but as the target of an
// assignment it is written by name: @a holds 0 and still appears as @a.
TEST_F(SQLWriterTest, WritesEachFormWithOneBlankBetweenWords) {
    const struct {
        const char* expected;
        Expr tree;
    } cases[] = {
        {"5", t.Int(5)},
        {"NULL", TTrees::Null()},
        {"'it''s'", t.Str("it's")},
        {"7", t.Variable("v", 7)},
        {"f()", TTrees::Call("f", {})},
        {"f(1, 2)", TTrees::Call("f", {t.Int(1), t.Int(2)})},
        {"f(g(1), (2), NULL)",
         TTrees::Call("f", {TTrees::Call("g", {t.Int(1)}), TTrees::Brackets(t.Int(2)), TTrees::Null()})},
        {"CAST(5 AS CHAR)", TTrees::CastToChar(t.Int(5), "CHAR")},
        {"CAST((1 + 2) AS CHAR)",
         TTrees::CastToChar(TTrees::Brackets(TTrees::Op(t.Int(1), boAdd, t.Int(2))), "CHAR")},
        {"(1 + 2) * 3",
         TTrees::Op(TTrees::Brackets(TTrees::Op(t.Int(1), boAdd, t.Int(2))), boMultiply, t.Int(3))},
        {"((1))", TTrees::Brackets(TTrees::Brackets(t.Int(1)))},
        {"1 - -5", TTrees::Op(t.Int(1), boSubtract, t.Int(-5))},
        {"CASE 1 WHEN 1 THEN 'a' ELSE 'b' END", TTrees::Case(t.Int(1), {{t.Int(1), t.Str("a")}}, t.Str("b"))},
        {"CASE WHEN 1 > 0 THEN 2 WHEN NULL THEN 3 END",
         TTrees::Case(nullptr,
                      {{TTrees::Op(t.Int(1), boGreater, t.Int(0)), t.Int(2)}, {TTrees::Null(), t.Int(3)}},
                      nullptr)},
        {"@a := 1 + 2", std::make_shared<TAssignationExpression>(t.Variable("@a", 0),
                                                                 TTrees::Op(t.Int(1), boAdd, t.Int(2)))},
    };
    // One writer serves all the rows, so each row also depends on Write dropping the text of the
    // row before.
    TSQLWriter writer;
    for (const auto& c : cases)
        EXPECT_EQ(writer.Write(c.tree), c.expected);
}

TEST_F(SQLWriterTest, OnlyEightBinaryOperatorsHaveAWrittenForm) {
    const std::pair<std::uint8_t, const char*> written[] = {
        {boGreater, "1 > 2"}, {boLess, "1 < 2"},     {boGreaterOrEqual, "1 >= 2"}, {boEqual, "1 = 2"},
        {boAdd, "1 + 2"},     {boSubtract, "1 - 2"}, {boAnd, "1 AND 2"},           {boMultiply, "1 * 2"},
    };
    for (const auto& [op, expected] : written)
        EXPECT_EQ(TSQLWriter::WriteExpression(TTrees::Op(t.Int(1), op, t.Int(2))), expected);
    // Being close to a written operator does not help: >= has a form while <= is refused. An
    // operator that gains a written form has to move from this list to the one above.
    const std::uint8_t unwritten[] = {boLessOrEqual, boNotEqual,   boOr,           boXor,           boBitAnd,
                                      boBitOr,       boBitXor,     boDivide,       boIntegerDivide, boModulo,
                                      boShiftLeft,   boShiftRight, boNullSafeEqual};
    for (const std::uint8_t op : unwritten) {
        SCOPED_TRACE(static_cast<int>(op));
        EXPECT_EQ(ErrorOf([&] { TSQLWriter::WriteExpression(TTrees::Op(t.Int(1), op, t.Int(2))); }),
                  "Unsupported operation");
    }
}

// The call to f shows that an unknown node is also refused when it is nested as an argument of a
// known one.
TEST_F(SQLWriterTest, OtherNodesAreUnknown) {
    auto list = std::make_shared<TExpressionList>();
    list->Add(t.Int(1));
    const Expr unknown[] = {
        std::make_shared<TUnaryOperation>(uoMinus, t.Int(1)),
        std::make_shared<TTernaryOperation>(toBetween, t.Int(1), t.Int(0), t.Int(2)),
        std::make_shared<TInExpression>(t.Int(1), false, list),
        TTrees::Call("f", {std::make_shared<TUnaryOperation>(uoNot, t.Int(1))}),
        // A server-side expression has a written form only for the debug writer.
        std::make_shared<TDBAServerSideExpression>(u"(SELECT 1)"),
    };
    for (const Expr& tree : unknown)
        EXPECT_EQ(ErrorOf([&] { TSQLWriter::WriteExpression(tree); }), "Unknown expression");
}

TEST_F(SQLWriterTest, EveryWriteStartsFromAnEmptyText) {
    TSQLWriter writer;
    EXPECT_EQ(writer.Write(t.Int(1)), "1");
    EXPECT_EQ(writer.Write(t.Int(2)), "2");
    // The failure comes in the middle of a tree whose left operand is 3. The next Write must still
    // give 'x' alone, with nothing left over from the failed one.
    EXPECT_EQ(ErrorOf([&] { writer.Write(TTrees::Op(t.Int(3), boNotEqual, t.Int(4))); }),
              "Unsupported operation");
    EXPECT_EQ(writer.Write(t.Str("x")), "'x'");
}

// Only the mirrored variable is named; the ordinary variable local still appears as its value 2.
// The server-side text goes in as it stands, without quotes around it, converted from UTF-16 to
// UTF-8.
TEST_F(SQLWriterTest, TheDebugWriterNamesMirroredVariablesAndServerSideTexts) {
    const auto mirrored = t.Mirrored("x", 41);
    const auto serverSide = std::make_shared<TDBAServerSideExpression>(u"(SELECT 'é')");
    const Expr tree = TTrees::Call("f", {mirrored, TTrees::Op(t.Variable("local", 2), boAdd, serverSide)});
    EXPECT_EQ(TSQLWriter::WriteExpression<TDebugSQLWriter>(tree),
              "f(" + mirrored->SessionName() + ", 2 + (SELECT 'é'))");
    // The plain writer writes a mirrored variable as its value.
    EXPECT_EQ(TSQLWriter::WriteExpression(mirrored), "41");
}

TEST(CodeWriterTest, SeparatesOnlyWhereNoBlankIsThere) {
    TCodeWriter code;
    // Nothing is written before the first word, so a text never starts with a blank.
    code.Separate();
    EXPECT_EQ(code.Text(), "");
    code.Append("a");
    code.Separate();
    // The second call finds the blank of the first and adds none.
    code.Separate();
    code.Append("b\r\n");
    // A line break counts as a blank too, so no space follows it.
    code.Separate();
    EXPECT_EQ(code.Text(), "a b\r\n");
    EXPECT_TRUE(code.EndsWith("b\r\n"));
    EXPECT_FALSE(code.EndsWith("B\r\n"));
    code.Clear();
    EXPECT_EQ(code.Text(), "");
}

TEST_F(SQLWriterTest, WritesQueryExpressions) {
    // Both joins below share this one source; its alias is empty, so it is written as plain u.
    auto joined = std::make_shared<TTableSource>(TTableSource{"u", "", {}});
    TQueryParts next;
    // An empty alias leaves out AS, so this column is written as 1.
    next.Columns = {std::make_shared<TExpressionColumn>(t.Int(1), ""), std::make_shared<TCountAll>()};

    TQueryParts parts;
    parts.Distinct = true;
    // Where a table has an alias, the alias qualifies the star: t with alias a gives a.*, while u
    // without one gives u.*.
    parts.Columns = {std::make_shared<TAllColumns>(),
                     std::make_shared<TTableColumns>("t", "a"),
                     std::make_shared<TTableColumns>("u", ""),
                     std::make_shared<TExpressionColumn>(TTrees::Op(t.Int(1), boAdd, t.Int(2)), "s"),
                     std::make_shared<TColumnReference>("a", "c", "k"),
                     std::make_shared<TAggregate>("SUM", t.Int(3))};
    // A join is written right after its own table, before the comma that leads to the next one.
    // The null condition of the second join leaves out ON.
    parts.Tables = {TTableSource{"t", "a", {TJoin{jtLeft, joined, TTrees::Op(t.Int(1), boEqual, t.Int(1))}}},
                    TTableSource{"v", "", {TJoin{jtInner, joined, nullptr}}}};
    parts.Where = TTrees::Op(t.Int(1), boGreater, t.Int(0));
    parts.GroupBy = {t.Int(1), t.Int(2)};
    parts.Having = TTrees::Op(t.Int(2), boGreaterOrEqual, t.Int(1));
    parts.SetOperator = soUnionAll;
    parts.NextQuery = std::make_shared<TQueryExpression>(next);

    // The order items belong to the whole union, so they are written after the second SELECT. An
    // empty table name gives c without a prefix.
    const TOrderedQueryExpression query(parts,
                                        {std::make_shared<TColumnOrderItem>(TColumnReference("", "c")),
                                         std::make_shared<TColumnOrderItem>(TColumnReference("a", "d"))});
    TSQLWriter writer;
    writer.WriteOrderedQuery(query);
    EXPECT_EQ(writer.Text(),
              "SELECT DISTINCT *, a.*, u.*, 1 + 2 AS s, a.c AS k, SUM(3) FROM t a LEFT JOIN u ON 1 = "
              "1, v INNER JOIN u WHERE 1 > 0 GROUP BY 1, 2 HAVING 2 >= 1 UNION ALL SELECT 1, "
              "COUNT(*) ORDER BY c, a.d");
}

TEST_F(SQLWriterTest, UnsupportedQueryPartsNameTheirWriter) {
    // A column kind the writer does not know: it sends itself to VisitUnsupported, where the
    // writer raises its error.
    class TOtherColumn : public IColumnSource {
    public:
        void Accept(TColumnSourceVisitor& visitor) const override { visitor.VisitUnsupported(*this); }
    };
    class TOtherItem : public IOrderItem {
    public:
        void Accept(TOrderItemVisitor& visitor) const override { visitor.VisitUnsupported(*this); }
    };
    TQueryParts parts;
    parts.Columns = {std::make_shared<TOtherColumn>()};
    TSQLWriter writer;
    EXPECT_EQ(ErrorOf([&] { writer.WriteQuery(TQueryExpression(parts)); }),
              "Unsupported operation in TColumnSourceWriter");
    // The column must be one that can be written, or the error would come from the column writer
    // before the order item is reached.
    parts.Columns = {std::make_shared<TAllColumns>()};
    const TOrderedQueryExpression ordered(parts, {std::make_shared<TOtherItem>()});
    EXPECT_EQ(ErrorOf([&] { writer.WriteOrderedQuery(ordered); }),
              "Unsupported operation in TOrderItemWriter");
    // The bases fail for every kind.
    TColumnSourceVisitor base;
    EXPECT_EQ(ErrorOf([&] { TAllColumns().Accept(base); }), "Unsupported operation in TColumnSourceVisitor");
}

// The server reads what the writer writes as the expression it came from.
TEST(SQLWriterServerTest, TheServerEvaluatesTheWrittenText) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    testsupport::MariaDBConnection connection(server);
    connection.Connect();
    TTrees t(&connection.GetDataConverter());
    // Holds a quote, a backslash, a double quote, a line break and a character of four UTF-8
    // bytes. The table below keeps a pointer into this string, so it must outlive the table.
    const std::string tricky = "a'b\\c\"\n\xF0\x9F\x98\x80";
    // The two casts show the length at work: 100 + 23 is 123, cut to 12 by CHAR(2), while 10 + 2
    // under CHAR(5) stays 12 without padding. In the decimal row, adding one unit in the last
    // place turns only the final 9 into 8, so a lost digit would show.
    const struct {
        const char* expected;
        Expr tree;
    } cases[] = {
        {"3", TTrees::Op(t.Int(1), boSubtract, t.Int(-2))},
        {"9", TTrees::Op(TTrees::Brackets(TTrees::Op(t.Int(1), boAdd, t.Int(2))), boMultiply, t.Int(3))},
        {"b", TTrees::Case(t.Int(2), {{t.Int(1), t.Str("a")}}, t.Str("b"))},
        {"1", TTrees::Op(TTrees::Op(t.Int(2), boGreaterOrEqual, t.Int(1)), boAnd, t.Int(1))},
        {"12", TTrees::CastToChar(TTrees::Op(t.Int(100), boAdd, t.Int(23)), "CHAR(2)")},
        {"12", TTrees::CastToChar(TTrees::Op(t.Int(10), boAdd, t.Int(2)), "CHAR(5)")},
        {tricky.c_str(), TTrees::Call("CONCAT", {t.Str("a'b"), t.Str("\\c\"\n\xF0\x9F\x98\x80")})},
        // A decimal literal keeps every digit.
        {"-99999999999999999999999999999999999.999999999999999999999999999998",
         TTrees::Op(t.Dec("-99999999999999999999999999999999999.999999999999999999999999999999"), boAdd,
                    t.Dec("0.000000000000000000000000000001"))},
    };
    for (const auto& c : cases) {
        const std::string text = TSQLWriter::WriteExpression(c.tree);
        SCOPED_TRACE(text);
        // The result is compared as text, so numbers, strings and decimals share one table.
        EXPECT_EQ(connection.Evaluate(rtl::Utf8ToUtf16(text), true, 0)->AsString().AsString(), c.expected);
    }
}

} // namespace
} // namespace engine
