/*
 * Compiles SQL expression text and checks the resulting trees, literal types, operator codes and
 * errors. The text is converted to UTF-16, parsed with the MySQL grammar and turned into nodes by
 * a TExpressionBuilder, which looks names up in a block holding a, b and c. Describe then flattens
 * a tree into prefix text that a table row can state, while Evaluate runs the tree through the
 * interpreter where the value matters more than the shape. The parameterized suites derive from
 * the same fixture, so their rows can use the same three variables.
 */
#include "engine/local/uExpressionBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/uMySQLTypes.h"
#include "engine/CompilerTestSupport.h"
#include "engine/local/uCompiler.h"
#include "engine/local/uExpressionInterpreter.h"
#include "parser/uMySqlGrammar.h"
#include "parser/uParser.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Utf.h"

namespace engine {
namespace {

// The declared type of the variables a, b and c; the tests read values and names from them, and no
// row changes this type.
const core::TDatatypeCharacteristics kInt = core::MySQLTypeCharacteristics(3, {}, false, -1, -1, 0, "");

// The tree as prefix text: operations by their codes, "u" and "t" for unary and ternary ones,
// "[...]" for brackets, literals by their value text, names as declared.
std::string Describe(const std::shared_ptr<IExpression>& expression) {
    // An absent child prints as "-". A searched CASE has no selector, so CASE WHEN a > 1 THEN 1
    // END comes out as (case - ((0 a 1) 1)).
    if (!expression) return "-";
    // Each branch tests for an interface, and the first match decides the text. The operator code
    // is printed as a number, so a - b gives (7 a b).
    if (const auto op = std::dynamic_pointer_cast<IOperation>(expression))
        return "(" + std::to_string(op->GetOperator()) + " " + Describe(op->GetLeft()) + " " +
               Describe(op->GetRight()) + ")";
    // Unary codes are numbered apart from binary ones: 0 is NOT here and > above. Without the "u"
    // the two would read alike in an expected tree.
    if (const auto op = std::dynamic_pointer_cast<IUnaryOperation>(expression))
        return "(u" + std::to_string(op->GetOperator()) + " " + Describe(op->GetOperand()) + ")";
    if (const auto op = std::dynamic_pointer_cast<ITernaryOperation>(expression))
        return "(t" + std::to_string(op->GetOperator()) + " " + Describe(op->GetFirst()) + " " +
               Describe(op->GetSecond()) + " " + Describe(op->GetThird()) + ")";
    if (const auto brackets = std::dynamic_pointer_cast<IBrackets>(expression))
        return "[" + Describe(brackets->GetExpression()) + "]";
    // The name comes from the symbol found in the block, not from the text, which is why `A` + B
    // prints as (6 a b).
    if (const auto symbol = std::dynamic_pointer_cast<ISymbol>(expression)) return symbol->GetName();
    // String values print without quotes, so 'x' reads the same as a variable named x would; the
    // expected trees avoid such a name.
    if (const auto literal = std::dynamic_pointer_cast<ILiteral>(expression))
        return ValueText(*literal->GetValue()).value_or("NULL");
    if (const auto in = std::dynamic_pointer_cast<IInExpression>(expression)) {
        std::string text = in->IsNegated() ? "(notin " : "(in ";
        text += Describe(in->GetExpression());
        for (int i = 0; i < in->GetList()->Count(); ++i)
            text += " " + Describe(in->GetList()->GetItem(i));
        return text + ")";
    }
    // A missing ELSE prints nothing, which keeps it distinct from ELSE NULL, where the literal's
    // text follows the word else.
    if (const auto caseExpression = std::dynamic_pointer_cast<ICaseExpression>(expression)) {
        std::string text = "(case " + Describe(caseExpression->GetSelector());
        for (int i = 0; i < caseExpression->Count(); ++i)
            text += " (" + Describe(caseExpression->GetWhen(i)) + " " + Describe(caseExpression->GetThen(i)) +
                    ")";
        if (caseExpression->GetElse()) text += " else " + Describe(caseExpression->GetElse());
        return text + ")";
    }
    // The target type is left out, so CAST(a AS CHAR) and BINARY a both give (cast a).
    // CastTakesTheTargetType looks at the type itself.
    if (const auto cast = std::dynamic_pointer_cast<ITypeCast>(expression))
        return "(cast " + Describe(cast->GetExpression()) + ")";
    if (const auto assignation = std::dynamic_pointer_cast<IAssignationExpression>(expression))
        return "(:= " + assignation->GetTarget()->GetName() + " " + Describe(assignation->GetExpression()) +
               ")";
    // A node of a kind not handled above prints "?", which makes the comparison fail with readable
    // text instead of stopping the run.
    return "?";
}

// Supplies the scope that names are resolved in. gtest builds a new fixture for each test, so
// symbols and values do not carry over between tests.
class ExpressionBuilderTest : public CompilerTest {
protected:
    ExpressionBuilderTest() {
        // The values are a = 5, b = 2 and c = 2. The string_view makes the comparison one of
        // characters; comparing the char pointers with == would compare addresses.
        for (const char* name : {"a", "b", "c"})
            block->AddSymbol(std::make_shared<TVariable>(
                name, program.ValueFactory().CreateInteger(std::string_view(name) == "a" ? 5 : 2),
                program.ValueFactory().CreateVariableValue(kInt)));
    }

    // Uses a new builder for each text but the same block, so only the declared variables are
    // common to two calls. OneBuilderBuildsExpressionAfterExpression covers the reuse of a
    // builder.
    std::shared_ptr<IExpression> Compile(std::string_view text) {
        TExpressionBuilder builder(program, block);
        return CompileExpression(rtl::Utf8ToUtf16(text), parser::TMySqlGrammar::StaticClass(), builder);
    }

    std::shared_ptr<core::IRODataValue> Literal(std::string_view text) {
        const auto literal = std::dynamic_pointer_cast<ILiteral>(Compile(text));
        // Records a failure without leaving the helper. The NULL value returned next lets callers
        // go on to dereference the result when the text did not compile to a literal.
        EXPECT_TRUE(literal) << text;
        return literal ? literal->GetValue() : core::NullDataValue();
    }

    // Gives the value as text, or nullopt when the expression is NULL, so a test can tell NULL
    // from an empty string.
    std::optional<std::string> Evaluate(std::string_view text) {
        return ValueText(
            *EvaluateExpression(program.MainRoutine(), block, CreateNullDebugger(), Compile(text)));
    }

    // Initialized from the base class's program, which exists by then, and before the constructor
    // body adds the symbols to it.
    std::shared_ptr<IBlock> block = program.CreateBlock();
};

// ---- literals

struct TLiteralCase {
    const char* text;
    core::TDataType kind;
    // Separates literals that share dtFloat: 12.50 keeps its two written decimals, whereas 1E3 has
    // kScaleNotSpecified because of its exponent.
    int scale;
    const char* value;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TLiteralCase. A failing row is then shown by its SQL text and not as raw bytes.
void PrintTo(const TLiteralCase& c, std::ostream* os) {
    *os << c.text;
}

class LiteralKindTest : public ExpressionBuilderTest, public ::testing::WithParamInterface<TLiteralCase> {};

TEST_P(LiteralKindTest, HasTheServersType) {
    const TLiteralCase& c = GetParam();
    const auto value = Literal(c.text);
    EXPECT_EQ(value->GetCharacteristics().DataType, c.kind);
    EXPECT_EQ(value->GetCharacteristics().Scale, c.scale);
    // Compares an optional string with a C string by content. A NULL value has no text and
    // therefore matches no row.
    EXPECT_EQ(ValueText(*value), c.value);
}

// The long numbers sit on the type limits: 18446744073709551615 is 2^64 - 1 and still an integer,
// and one more turns into dtFloat with scale 0. The C++ text 'a\\tb''c' reaches the parser as a
// backslash, a t and a doubled quote, which must become a tab and one quote.
INSTANTIATE_TEST_SUITE_P(
    Numbers, LiteralKindTest,
    ::testing::Values(TLiteralCase{"12", core::dtInteger, 0, "12"},
                      TLiteralCase{"12.50", core::dtFloat, 2, "12.50"},
                      TLiteralCase{"1E3", core::dtFloat, core::kScaleNotSpecified, "1000"},
                      TLiteralCase{"1.5E3", core::dtFloat, core::kScaleNotSpecified, "1500"},
                      TLiteralCase{"9223372036854775807", core::dtInteger, 0, "9223372036854775807"},
                      TLiteralCase{"18446744073709551615", core::dtInteger, 0, "18446744073709551615"},
                      TLiteralCase{"18446744073709551616", core::dtFloat, 0, "18446744073709551616"},
                      TLiteralCase{"'a\\tb''c'", core::dtString, 0, "a\tb'c"},
                      TLiteralCase{"\"x\\\"y\"", core::dtString, 0, "x\"y"},
                      TLiteralCase{"TRUE", core::dtBoolean, 0, "1"}));

TEST_F(ExpressionBuilderTest, UnsignedLiteralIsBigintUnsigned) {
    // Both literals are dtInteger, so the lower bound is what tells them apart: 0 for a value that
    // needs the unsigned range, negative for 2^63 - 1, which still fits the signed one.
    EXPECT_EQ(Literal("18446744073709551615")->GetCharacteristics().MinValue, 0);
    EXPECT_LT(Literal("9223372036854775807")->GetCharacteristics().MinValue, 0);
}

// Integer literals are shared by value: the same constant is one node, another constant another,
// and the value a shared node holds is the one each place wrote.
TEST_F(ExpressionBuilderTest, AnIntegerConstantIsOneLiteralWhereverItIsWritten) {
    const auto sum = std::dynamic_pointer_cast<IOperation>(Compile("7 + 7"));
    ASSERT_TRUE(sum);
    // These are shared_ptr comparisons, so they check that the node is the same object, not that
    // the values are equal.
    EXPECT_EQ(sum->GetLeft(), sum->GetRight());
    // This call has its own builder, so the sharing has to reach beyond one builder and one
    // expression.
    EXPECT_EQ(Compile("7"), sum->GetLeft());
    EXPECT_NE(Compile("-7"), sum->GetLeft());
    EXPECT_NE(Compile("8"), sum->GetLeft());
    // Read after other constants were compiled, 8 and 7 must each give their own value; a shared
    // node overwritten by a later literal would show here.
    EXPECT_EQ(ValueText(*Literal("8")), "8");
    EXPECT_EQ(ValueText(*Literal("7")), "7");
    EXPECT_EQ(Evaluate("7 + 7"), "14");
}

TEST_F(ExpressionBuilderTest, StringLiteralsAreUtf8) {
    EXPECT_EQ(Literal("'x'")->GetCharacteristics().CodePage, rtl::kCodePageUtf8);
    // The _latin1 introducer does not change the code page of the literal's value.
    EXPECT_EQ(Literal("_latin1'x'")->GetCharacteristics().CodePage, rtl::kCodePageUtf8);
}

TEST_F(ExpressionBuilderTest, HexAndBitLiteralsAreBinaryBytes) {
    // Four spellings of one byte: hexadecimal 41 and binary 1000001 are both 65, the letter A.
    for (const char* text : {"x'41'", "0x41", "b'1000001'", "0b1000001"}) {
        const auto value = Literal(text);
        EXPECT_EQ(value->GetCharacteristics().CodePage, rtl::kCodePageBinary) << text;
        EXPECT_EQ(ValueText(*value), "A") << text;
    }
    // A bit literal shorter than eight bits still fills a whole byte, here one with the value 1.
    EXPECT_EQ(ValueText(*Literal("b'1'")), std::string(1, '\x01'));
    // As on the server, 0x41 is a number where one is needed, X'41' stays text.
    EXPECT_EQ(Evaluate("0x41 + 0"), "65");
    EXPECT_EQ(Evaluate("b'101' + 0"), "5");
    // As text x'41' is "A", which has no leading digits and so counts as 0.
    EXPECT_EQ(Evaluate("x'41' + 0"), "0");
}

TEST_F(ExpressionBuilderTest, NullAndDefaultAreTheSharedValues) {
    // Pointer comparison again: the literal must hold the one shared object, and an equal copy
    // would fail.
    EXPECT_EQ(Literal("NULL"), core::NullDataValue());
    EXPECT_EQ(Literal("DEFAULT"), core::DefaultDataValue());
}

// ---- shapes

struct TShapeCase {
    const char* text;
    const char* tree;
};

void PrintTo(const TShapeCase& c, std::ostream* os) {
    *os << c.text;
}

class ExpressionShapeTest : public ExpressionBuilderTest, public ::testing::WithParamInterface<TShapeCase> {};

TEST_P(ExpressionShapeTest, BuildsTheTree) {
    EXPECT_EQ(Describe(Compile(GetParam().text)), GetParam().tree);
}

// Grouping to the left shows as nesting on the left: 10 - 5 - 2 is (7 (7 10 5) 2), worth 3, where
// nesting on the right would be worth 7. Written parentheses stay in the tree as their own node.
// In the nested CASE the inner END closes only the inner CASE, so WHEN 5 must land in the outer
// one.
INSTANTIATE_TEST_SUITE_P(
    Operators, ExpressionShapeTest,
    ::testing::Values(
        TShapeCase{"a - b + c", "(6 (7 a b) c)"}, TShapeCase{"10 - 5 - 2", "(7 (7 10 5) 2)"},
        TShapeCase{"10 - (5 - 2)", "(7 10 [(7 5 2)])"}, TShapeCase{"8 / 4 / 2", "(15 (15 8 4) 2)"},
        TShapeCase{"a + b * c", "(6 a (14 b c))"}, TShapeCase{"a OR b AND c", "(9 a (8 b c))"},
        TShapeCase{"a XOR b", "(10 a b)"}, TShapeCase{"a = 1 AND b <> 2", "(8 (4 a 1) (5 b 2))"},
        TShapeCase{"NOT a", "(u0 a)"}, TShapeCase{"!a", "(u0 a)"}, TShapeCase{"-a", "(u3 a)"},
        TShapeCase{"+a", "(u2 a)"}, TShapeCase{"~a", "(u1 a)"}, TShapeCase{"- (a)", "(u3 [a])"},
        TShapeCase{"a BETWEEN 1 AND b", "(t0 a 1 b)"}, TShapeCase{"a NOT BETWEEN 1 AND 2", "(t1 a 1 2)"},
        TShapeCase{"a IS NULL", "(u4 a)"}, TShapeCase{"a IS NOT NULL", "(u5 a)"},
        TShapeCase{"a is true", "(u6 a)"}, TShapeCase{"a IS NOT TRUE", "(u7 a)"},
        TShapeCase{"a IS FALSE", "(u8 a)"}, TShapeCase{"a IS NOT FALSE", "(u9 a)"},
        TShapeCase{"a IS UNKNOWN", "(u10 a)"}, TShapeCase{"a IS NOT UNKNOWN", "(u11 a)"},
        TShapeCase{"a IN (1, b)", "(in a 1 b)"}, TShapeCase{"a NOT IN (1)", "(notin a 1)"},
        TShapeCase{"CASE a WHEN 1 THEN 'x' WHEN 2 THEN 'y' ELSE 'z' END", "(case a (1 x) (2 y) else z)"},
        TShapeCase{"CASE WHEN a > 1 THEN 1 END", "(case - ((0 a 1) 1))"},
        TShapeCase{"CASE WHEN a > 1 THEN CASE b WHEN 2 THEN 3 END WHEN 5 THEN 6 ELSE 4 END",
                   "(case - ((0 a 1) (case b (2 3))) (5 6) else 4)"},
        TShapeCase{"CAST(a AS CHAR)", "(cast a)"}, TShapeCase{"BINARY a", "(cast a)"},
        TShapeCase{"a := b + 1", "(:= a (6 b 1))"}, TShapeCase{"`A` + B", "(6 a b)"}));

// A builder serves expression after expression; one that failed halfway leaves nothing behind.
TEST_F(ExpressionBuilderTest, OneBuilderBuildsExpressionAfterExpression) {
    TExpressionBuilder builder(program, block);
    const auto compile = [&](std::string_view text) {
        return CompileExpression(rtl::Utf8ToUtf16(text), parser::TMySqlGrammar::StaticClass(), builder);
    };
    const auto first = compile("a + 1");
    // The bracketed left operand is complete when nosuch fails, so a builder that kept it would
    // carry it into the next tree.
    EXPECT_THROW(compile("(a - 2) + nosuch"), EUndeclaredIdentifierCompileError);
    const auto second = compile("b * (c - 3)");
    // Described only after the failure and the second compile, which also shows that reusing the
    // builder leaves an earlier tree unchanged.
    EXPECT_EQ(Describe(first), "(6 a 1)");
    EXPECT_EQ(Describe(second), "(14 b [(7 c 3)])");
}

TEST_F(ExpressionBuilderTest, OperatorTextsGiveTheirCodes) {
    // Lists the synonyms and both letter cases of the word operators; || stands for OR here and
    // not for joining strings.
    const std::pair<const char*, std::uint8_t> operators[] = {{"+", boAdd},
                                                              {"-", boSubtract},
                                                              {"*", boMultiply},
                                                              {"/", boDivide},
                                                              {"DIV", boIntegerDivide},
                                                              {"div", boIntegerDivide},
                                                              {"MOD", boModulo},
                                                              {"mod", boModulo},
                                                              {"%", boModulo},
                                                              {"=", boEqual},
                                                              {"<>", boNotEqual},
                                                              {"!=", boNotEqual},
                                                              {"<", boLess},
                                                              {">", boGreater},
                                                              {"<=", boLessOrEqual},
                                                              {">=", boGreaterOrEqual},
                                                              {"<=>", boNullSafeEqual},
                                                              {"|", boBitOr},
                                                              {"&", boBitAnd},
                                                              {"^", boBitXor},
                                                              {"<<", boShiftLeft},
                                                              {">>", boShiftRight},
                                                              {"AND", boAnd},
                                                              {"&&", boAnd},
                                                              {"OR", boOr},
                                                              {"||", boOr},
                                                              {"xor", boXor}};
    for (const auto& [text, code] : operators) {
        // The spaces matter for the words: without them a DIV b would run together into a single
        // identifier.
        const auto operation =
            std::dynamic_pointer_cast<IOperation>(Compile(std::string("a ") + text + " b"));
        ASSERT_TRUE(operation) << text;
        EXPECT_EQ(operation->GetOperator(), code) << text;
    }
}

TEST_F(ExpressionBuilderTest, CastTakesTheTargetType) {
    const auto cast = std::dynamic_pointer_cast<ITypeCast>(Compile("CONVERT(a USING latin1)"));
    ASSERT_TRUE(cast);
    EXPECT_EQ(cast->GetCharacteristics().DataType, core::dtString);
    // MySQL's latin1 is Windows code page 1252, so the cast carries that number.
    EXPECT_EQ(cast->GetCharacteristics().CodePage, 1252);
    const auto binary = std::dynamic_pointer_cast<ITypeCast>(Compile("BINARY a"));
    EXPECT_EQ(binary->GetCharacteristics().CodePage, rtl::kCodePageBinary);
}

TEST_F(ExpressionBuilderTest, SearchedCaseTakesTheFirstTrueCondition) {
    // With a = 5 and b = 2, NULL is not true, a = 1 gives 0, and b is not zero, so the third
    // branch is taken.
    EXPECT_EQ(Evaluate("CASE WHEN NULL THEN 'n' WHEN a = 1 THEN 'one' WHEN b THEN 'b' ELSE 'e' END"), "b");
    EXPECT_EQ(Evaluate("CASE WHEN 0 THEN 'zero' END"), std::nullopt);
}

// ---- errors

class ExpressionErrorTest : public ExpressionBuilderTest, public ::testing::WithParamInterface<TErrorCase> {};

TEST_P(ExpressionErrorTest, ReportsTheOffendingRange) {
    const TErrorCase& c = GetParam();
    // The compile is wrapped in a lambda so that the exception arises inside the helper, which has
    // the expected message and range.
    ExpectCompileError([&] { Compile(c.text); }, c);
}

// Positions count from 0 and the end is exclusive: nosuch covers 0 to 6. Backticks belong to the
// range, so `No Such` runs from 4 to 13. For the unknown character set the range is the whole
// CONVERT call, 23 characters, not just the name.
INSTANTIATE_TEST_SUITE_P(
    Constructs, ExpressionErrorTest,
    ::testing::Values(TErrorCase{"nosuch + 1", "Undeclared identifier: 'nosuch'", 0, 6},
                      TErrorCase{"a + `No Such`", "Undeclared identifier: '`No Such`'", 4, 13},
                      TErrorCase{"a + t.col", "Undeclared identifier: 't.col'", 4, 9},
                      TErrorCase{"1 + (a = b == c)", "Unknown operator ==", 11, 13},
                      TErrorCase{"CONVERT(a USING nosuch)", "Unknown character set nosuch", 0, 23},
                      TErrorCase{"(a, b) = (1, 2)", "Unknown symbol TExpressionTuple[(a,b)]", 0, 6},
                      TErrorCase{"nosuch := 1", "Undeclared identifier: 'nosuch'", 0, 6}));

TEST_F(ExpressionBuilderTest, UndeclaredIdentifierHasItsOwnClass) {
    // The separate class lets a caller tell an unknown name from other compile errors without
    // reading the message.
    EXPECT_THROW(Compile("nosuch"), EUndeclaredIdentifierCompileError);
}

TEST_F(ExpressionBuilderTest, WhatOnlyTheServerEvaluatesIsNoLocalExpression) {
    // One text for each kind: a subquery, a plain call, a call with its own syntax, LIKE and a
    // user variable. EXPECT_THROW also accepts classes derived from ECompileError.
    for (const char* text : {"a IN (SELECT 1)", "NOW()", "POSITION('a' IN 'ba')", "a LIKE 'x%'", "@v"})
        EXPECT_THROW(Compile(text), ECompileError) << text;
}

TEST_F(ExpressionBuilderTest, SyntaxErrorIsTheGrammarsError) {
    // The right operand is missing, and the parser's exception must reach the caller under its own
    // class.
    EXPECT_THROW(Compile("a +"), parser::EGrammarError);
}

} // namespace
} // namespace engine
