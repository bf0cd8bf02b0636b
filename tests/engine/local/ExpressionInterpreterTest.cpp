/*
 * Evaluates expression trees locally and checks that values, types and errors match those of the
 * server. TSqlBuilder makes each expression twice, as a node for the interpreter and as SQL text,
 * so the rows of Table can be run locally and also sent to a server as SELECT statements. Outcomes
 * are reduced to text, NULL or an error code, which makes both sides comparable. Later tests look
 * at what that form leaves out: result types, messages and SQL states, strict mode, assignment,
 * and visiting of operands by a subclass.
 */
#include "engine/local/uExpressionInterpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/uDBAConnection.h"
#include "core/uMySQLTypes.h"
#include "engine/InterpreterTestSupport.h"
#include "platform/rtl/CodePage.h"

namespace engine {
namespace {

// One row of Table. The expression carries both the node and its SQL text, so a single expected
// outcome is held against the interpreter and the server.
struct TExpressionCase {
    TSqlExpression expression;
    TOutcome expected;
};

// Owns the converter, the program and the expression builder that the tests share. Evaluate and
// Value run the same interpreter call and differ in what becomes of an exception.
class ExpressionInterpreterTest : public ::testing::Test {
protected:
    ExpressionInterpreterTest() { converter.SetDefaultCodePage(rtl::kCodePageUtf8); }

    // Folds a value, NULL or a raised error into one comparable outcome. The evaluation is passed
    // as a lambda so that its exception can be turned into something like Error(1690) and the loop
    // over the rows goes on.
    TOutcome Evaluate(const TSqlExpression& expression, TEvaluationMode mode = emDefault) {
        return OutcomeOf([&] {
            return ValueText(*EvaluateExpression(program.MainRoutine(), program.MainRoutine().Block(),
                                                 CreateNullDebugger(), expression.node, mode));
        });
    }

    // Returns the value itself, for tests that need its characteristics. An exception is not
    // caught here, so tests of messages and SQL states can catch it themselves.
    std::shared_ptr<core::IRODataValue> Value(const TSqlExpression& expression) {
        return EvaluateExpression(program.MainRoutine(), program.MainRoutine().Block(), CreateNullDebugger(),
                                  expression.node);
    }

    // The operators with the server's semantics; every expected outcome is what MariaDB 10.11 gives.
    std::vector<TExpressionCase> Table() {
        // Signed integers. Their sums, differences and products stay exact or fail:
        // 9223372036854775807 + 1 is error 1690, not a wrapped number. Division with / gives a
        // decimal with four places, 7 / 2 = 3.5000, while DIV cuts toward zero, so -7 DIV 2 is -3.
        // The remainder takes the sign of the left operand, so -7 MOD 2 is -1. Division by zero
        // gives NULL for all three.
        const auto i = [&](std::int64_t v) { return sql.Int(v); };
        // Decimals. A quotient has the left operand's scale plus four: 1.0 / 3 has five places,
        // 0.33333. A product adds the scales, 1.5 * 1.5 = 2.25, and a remainder takes the larger
        // one. Intermediate quotients keep more digits than they print: 2 / 3 + 0.00001 is
        // 0.66668, whereas adding to the printed 0.6667 would give 0.66671. Rounding to an integer
        // takes halves away from zero, so 2.5 becomes 3.
        const auto dec = [&](const std::string& v) { return sql.Dec(v); };
        // Doubles. They bring binary remainders: 5.5 MOD 1.1e0 is 1.0999999999999996, while the
        // decimals 5.5 and 1.1 give 0.0. The target decides how halves round: CAST(2.5e0 AS
        // SIGNED) is 2, yet 2.5e0 | 0 is 3. A result beyond the range of a double is error 1690,
        // not infinity.
        const auto dbl = [&](const std::string& v) { return sql.Dbl(v); };
        // Text. In arithmetic its leading number counts, so minus '12abc' is -12 and minus 'abc'
        // is 0, while unary plus returns the text unchanged. A cast to an integer reads digits
        // only, so '1e3' becomes 1. Two texts compare by collation, making '10' < '9' true; beside
        // an integer the comparison is numeric, so 10 < '9' is false.
        const auto str = [&](const std::string& v) { return sql.Str(v); };
        // Unsigned integers. One unsigned operand makes the result of +, - and * unsigned, and a
        // negative result is then error 1690: 5 - 10 fails and 10 - 5 is fine. Bit operators also
        // return unsigned values, which is why (1 << 2) - 5 fails although 4 - 5 would fit a
        // signed integer. MOD still takes the left sign, so a signed -7 MOD 2 is -1.
        const auto u = [&](std::uint64_t v) { return sql.Unsigned(v); };
        // One NULL expression reused by many rows. NULL does not always win: NULL AND 0 is 0 and
        // NULL OR 1 is 1, because the other side already decides, while NULL AND 1 stays NULL.
        // Only <=> compares NULL and answers 0 or 1.
        const auto null = sql.NullLiteral();
        // These two point to static functions, so they can be called without naming the builder.
        const auto op = &TSqlBuilder::Op;
        // Minus on the lowest signed value gives 9223372036854775808 instead of an error, in
        // contrast to multiplying it by -1, which is out of range. NOT tests for zero without
        // rounding, so NOT 0.4 is 0.
        const auto un = &TSqlBuilder::Unary;
        // C++ has no single literal for -9223372036854775808, because the minus sign is applied to
        // a positive number that does not fit. As a subtraction node it also makes the rows that
        // use it work on a computed operand.
        const auto int64Min = op(i(-9223372036854775807), boSubtract, i(1));
        // A cast row names its type twice, as SQL text for the server and as characteristics for
        // the interpreter. The two have to describe the same type, or the local and the server
        // result would differ for reasons unrelated to the interpreter.
        const auto bigint = core::MySQLTypeCharacteristics(8, {}, false, -1, -1, 0, "");
        const auto bigintUnsigned = core::MySQLTypeCharacteristics(8, {}, true, -1, -1, 0, "");
        // Scale 2 matches the DECIMAL(5,2) used with it, so 7 becomes 7.00.
        const auto decimal = core::MySQLTypeCharacteristics(246, {}, false, -1, -1, 2, "");
        // Length 2 matches CHAR(2), so 'abcdef' is cut to 'ab'.
        const auto char2 = core::MySQLTypeCharacteristics(254, {}, false, rtl::kCodePageUtf8, 2, 0, "");
        // The BETWEEN rows follow from its two comparisons: for 5 BETWEEN NULL AND 1 the upper one
        // is false, and NULL AND 0 is 0, so the negated form gives 1. For 5 BETWEEN 1 AND NULL the
        // first is true and the result is NULL. IN with a NULL item gives 1 on a match and NULL
        // otherwise, also when negated. Casting '99999999999999999999' to SIGNED gives -1, the
        // largest unsigned value read as signed.
        return {
            // Arithmetic: integers stay exact, decimals carry the server's scale, text and DOUBLE give
            // DOUBLE.
            {op(i(7), boDivide, i(2)), Text("3.5000")},
            {op(i(7), boIntegerDivide, i(2)), Text("3")},
            {op(i(-7), boIntegerDivide, i(2)), Text("-3")},
            {op(i(-7), boModulo, i(2)), Text("-1")},
            {op(dec("7.5"), boModulo, i(2)), Text("1.5")},
            {op(dec("-7.5"), boModulo, i(2)), Text("-1.5")},
            {op(dec("7.5"), boIntegerDivide, i(2)), Text("3")},
            {op(dec("-7.9"), boIntegerDivide, i(1)), Text("-7")},
            {op(i(1), boAdd, i(1)), Text("2")},
            {op(i(1), boAdd, dec("1.0")), Text("2.0")},
            {op(dec("1.5"), boMultiply, dec("1.5")), Text("2.25")},
            {op(i(2), boMultiply, dec("3.00")), Text("6.00")},
            {op(dec("0.1"), boAdd, dec("0.2")), Text("0.3")},
            {op(dec("1.0"), boDivide, i(3)), Text("0.33333")},
            {op(op(i(1), boDivide, i(3)), boMultiply, i(3)), Text("1.0000")},
            {op(op(i(2), boDivide, i(3)), boAdd, dec("0.00001")), Text("0.66668")},
            // An integer result still held keeps its value while the next one is computed.
            {op(op(i(1), boAdd, i(2)), boMultiply, op(i(3), boAdd, i(4))), Text("21")},
            {op(op(i(10), boSubtract, i(3)), boSubtract, op(i(2), boMultiply, i(2))), Text("3")},
            {op(op(i(2), boMultiply, i(3)), boNotEqual, op(i(1), boAdd, i(4))), Text("1")},
            {op(op(i(1), boAdd, i(2)), boLess, op(i(3), boAdd, i(4))), Text("1")},
            {op(dbl("1e0"), boDivide, i(4)), Text("0.25")},
            {op(str("7"), boDivide, i(2)), Text("3.5")},
            {op(str("7"), boAdd, i(1)), Text("8")},
            {op(i(7), boIntegerDivide, dec("0.4")), Text("17")},
            {op(i(7), boModulo, dec("0.4")), Text("0.2")},
            // Decimals divide exactly; a DOUBLE operand keeps a double's remainder.
            {op(dec("5.5"), boIntegerDivide, dec("1.1")), Text("5")},
            {op(dec("-5.5"), boIntegerDivide, dec("1.1")), Text("-5")},
            {op(dec("5.5"), boModulo, dec("1.1")), Text("0.0")},
            {op(dec("0.3"), boModulo, dec("0.1")), Text("0.0")},
            {op(dec("5.5000000000"), boModulo, dec("0.7")), Text("0.6000000000")},
            {op(dec("5.5"), boModulo, dbl("1.1e0")), Text("1.0999999999999996")},
            {op(str("7"), boModulo, i(2)), Text("1")},
            {op(dbl("7.5e0"), boModulo, i(2)), Text("1.5")},
            {op(sql.Bool(true), boAdd, sql.Bool(true)), Text("2")},
            {op(dbl("-7e0"), boModulo, i(7)), Text("0")},
            {op(i(1), boDivide, i(0)), Null()},
            {op(i(1), boIntegerDivide, i(0)), Null()},
            {op(i(1), boModulo, i(0)), Null()},
            {op(i(0), boDivide, i(0)), Null()},
            {op(dec("7.5"), boIntegerDivide, dec("0.0")), Null()},
            // Checked 64-bit arithmetic.
            {op(i(9223372036854775807), boAdd, i(1)), Error(1690)},
            {op(i(-9223372036854775807), boSubtract, i(2)), Error(1690)},
            {op(i(9223372036854775807), boMultiply, i(2)), Error(1690)},
            {op(int64Min, boIntegerDivide, i(-1)), Error(1690)},
            {op(int64Min, boModulo, i(-1)), Text("0")},
            {op(i(9223372036854775807), boModulo, i(-1)), Text("0")},
            {op(dbl("1e20"), boIntegerDivide, i(1)), Error(1690)},
            {op(dbl("1e308"), boMultiply, i(10)), Error(1690)},
            {op(dbl("-1e308"), boSubtract, dbl("1e308")), Error(1690)},
            {op(dbl("1e308"), boDivide, dbl("1e-308")), Error(1690)},
            {op(u(5), boSubtract, i(10)), Error(1690)},
            {op(i(10), boSubtract, u(5)), Text("5")},
            {op(i(-5), boAdd, u(10)), Text("5")},
            {op(u(5), boMultiply, i(-1)), Error(1690)},
            {op(u(7), boIntegerDivide, i(-2)), Error(1690)},
            {op(u(7), boModulo, i(-2)), Text("1")},
            {op(i(-7), boModulo, u(2)), Text("-1")},
            {op(un(uoBitNot, i(0)), boAdd, i(1)), Error(1690)},
            {op(un(uoBitNot, i(0)), boSubtract, i(1)), Text("18446744073709551614")},
            {op(op(i(1), boShiftLeft, i(2)), boSubtract, i(5)), Error(1690)},
            // Unary operators.
            {un(uoMinus, str("12abc")), Text("-12")},
            {un(uoMinus, str("abc")), Text("0")},
            {un(uoPlus, str("12abc")), Text("12abc")},
            {un(uoMinus, dec("1.50")), Text("-1.50")},
            {un(uoMinus, u(5)), Text("-5")},
            {un(uoMinus, int64Min), Text("9223372036854775808")},
            {un(uoMinus, dbl("0e0")), Text("0")},
            {un(uoNot, null), Null()},
            {un(uoNot, dec("0.4")), Text("0")},
            {un(uoMinus, null), Null()},
            // Bit operators work on BIGINT UNSIGNED.
            {op(i(1), boShiftLeft, i(64)), Text("0")},
            {op(i(-1), boShiftRight, i(63)), Text("1")},
            {op(i(1), boShiftLeft, i(63)), Text("9223372036854775808")},
            {op(i(1), boShiftLeft, i(-1)), Text("0")},
            {op(i(5), boShiftRight, dec("1.6")), Text("1")},
            {un(uoBitNot, i(0)), Text("18446744073709551615")},
            {un(uoBitNot, i(-1)), Text("0")},
            {un(uoBitNot, dec("1.5")), Text("18446744073709551613")},
            {op(i(-1), boBitAnd, i(1)), Text("1")},
            {op(i(-1), boBitOr, i(0)), Text("18446744073709551615")},
            {op(dbl("2.5e0"), boBitOr, i(0)), Text("3")},
            {op(dec("-1.5"), boBitOr, i(0)), Text("18446744073709551614")},
            {op(str("3.7"), boBitOr, i(0)), Text("4")},
            {op(dec("1.5"), boBitXor, i(0)), Text("2")},
            {op(dbl("1e30"), boBitOr, i(0)), Text("18446744073709551615")},
            {op(dbl("-1e30"), boBitOr, i(0)), Text("9223372036854775808")},
            {op(null, boBitAnd, i(0)), Null()},
            // Three-valued logic; AND and OR test truth as "not zero".
            {op(null, boAnd, i(0)), Text("0")},
            {op(i(0), boAnd, null), Text("0")},
            {op(null, boAnd, i(1)), Null()},
            {op(null, boOr, i(1)), Text("1")},
            {op(null, boOr, i(0)), Null()},
            {op(i(0), boOr, i(0)), Text("0")},
            {op(null, boXor, i(1)), Null()},
            {op(i(1), boXor, i(1)), Text("0")},
            {op(dec("0.4"), boAnd, i(1)), Text("1")},
            {op(str("abc"), boOr, i(0)), Text("0")},
            {un(uoIsNotFalse, null), Text("1")},
            {un(uoIsNotTrue, null), Text("1")},
            {un(uoIsFalse, null), Text("0")},
            {un(uoIsTrue, dec("0.4")), Text("1")},
            {un(uoIsUnknown, null), Text("1")},
            {un(uoIsNotNull, i(0)), Text("1")},
            // Comparisons: NULL compares to nothing, text by the server's collation.
            {op(null, boNullSafeEqual, i(0)), Text("0")},
            {op(i(1), boNullSafeEqual, null), Text("0")},
            {op(null, boNullSafeEqual, null), Text("1")},
            {op(null, boEqual, null), Null()},
            {op(null, boLess, i(1)), Null()},
            {op(str("a"), boEqual, str("A")), Text("1")},
            {op(str("a"), boEqual, str("a  ")), Text("1")},
            {op(str("10"), boLess, str("9")), Text("1")},
            {op(i(10), boLess, str("9")), Text("0")},
            {op(str("1abc"), boEqual, i(1)), Text("1")},
            {op(i(2), boNotEqual, dec("2.0")), Text("0")},
            {op(u(18446744073709551615ULL), boGreater, i(-1)), Text("1")},
            // Two integers, a loop's usual operands: each comparison both ways.
            {op(i(2), boGreater, i(1)), Text("1")},
            {op(i(1), boGreater, i(1)), Text("0")},
            {op(i(-3), boLess, i(2)), Text("1")},
            {op(i(2), boLess, i(2)), Text("0")},
            {op(i(2), boLessOrEqual, i(2)), Text("1")},
            {op(i(3), boLessOrEqual, i(2)), Text("0")},
            {op(i(1), boGreaterOrEqual, i(2)), Text("0")},
            {op(i(2), boGreaterOrEqual, i(2)), Text("1")},
            {op(i(2), boEqual, i(2)), Text("1")},
            {op(i(2), boEqual, i(-2)), Text("0")},
            {op(i(2), boNotEqual, i(2)), Text("0")},
            {op(i(2), boNotEqual, i(3)), Text("1")},
            {op(i(2), boNullSafeEqual, i(2)), Text("1")},
            {op(i(2), boNullSafeEqual, i(3)), Text("0")},
            {op(int64Min, boLess, i(9223372036854775807)), Text("1")},
            {op(i(3), boSubtract, i(10)), Text("-7")},
            {op(i(-3), boMultiply, i(4)), Text("-12")},
            {op(i(9223372036854775807), boAdd, i(-9223372036854775807)), Text("0")},
            {op(int64Min, boAdd, i(-1)), Error(1690)},
            {op(int64Min, boMultiply, i(-1)), Error(1690)},
            // BETWEEN is (x >= low) AND (x <= high).
            {sql.Between(i(2), i(1), i(3)), Text("1")},
            {sql.Between(str("b"), str("a"), str("c")), Text("1")},
            {sql.Between(null, i(-1), i(1)), Null()},
            {sql.Between(i(5), null, i(1)), Text("0")},
            {sql.Between(i(5), i(1), null), Null()},
            {sql.Between(i(5), null, i(1), true), Text("1")},
            {sql.Between(null, i(1), i(2), true), Null()},
            // IN notes a NULL item before comparing.
            {sql.In(i(0), {null}), Null()},
            {sql.In(i(2), {null, i(2)}), Text("1")},
            {sql.In(i(2), {i(2), null}), Text("1")},
            {sql.In(i(2), {i(1), null}), Null()},
            {sql.In(null, {i(1), i(2)}), Null()},
            {sql.In(i(3), {i(1), i(2)}, true), Text("1")},
            {sql.In(i(3), {i(1), null}, true), Null()},
            {sql.In(str("a"), {str("A")}), Text("1")},
            // CASE: a NULL selector or WHEN matches nothing.
            {sql.Case(null, {{i(0), str("m")}}, str("nm")), Text("nm")},
            {sql.Case(i(1), {{null, str("n")}}, str("e")), Text("e")},
            {sql.Case(i(5), {{i(1), str("a")}}), Null()},
            {sql.Case(str("b"), {{str("a"), i(1)}, {str("B"), i(2)}}, i(3)), Text("2")},
            {sql.If(null, i(1), i(2)), Text("2")},
            {sql.If(dec("0.4"), str("y"), str("n")), Text("y")},
            // Casts and brackets.
            {sql.Cast(dec("1.5"), "SIGNED", bigint), Text("2")},
            {sql.Cast(str("12abc"), "SIGNED", bigint), Text("12")},
            {sql.Cast(i(7), "DECIMAL(5,2)", decimal), Text("7.00")},
            {sql.Cast(str("abcdef"), "CHAR(2)", char2), Text("ab")},
            {sql.Cast(null, "SIGNED", bigint), Null()},
            {sql.Cast(i(-1), "UNSIGNED", bigintUnsigned), Text("18446744073709551615")},
            {sql.Cast(un(uoBitNot, i(0)), "SIGNED", bigint), Text("-1")},
            {sql.Cast(dec("-1.5"), "UNSIGNED", bigintUnsigned), Text("0")},
            {sql.Cast(dec("2.5"), "SIGNED", bigint), Text("3")},
            {sql.Cast(dbl("2.5e0"), "SIGNED", bigint), Text("2")},
            {sql.Cast(dbl("-2.5e0"), "SIGNED", bigint), Text("-2")},
            {sql.Cast(dbl("1e30"), "UNSIGNED", bigintUnsigned), Text("18446744073709551615")},
            {sql.Cast(dbl("-1e30"), "SIGNED", bigint), Text("-9223372036854775808")},
            {sql.Cast(str("2.5"), "SIGNED", bigint), Text("2")},
            {sql.Cast(str("1e3"), "SIGNED", bigint), Text("1")},
            {sql.Cast(str(" -3"), "UNSIGNED", bigintUnsigned), Text("18446744073709551613")},
            {sql.Cast(str("99999999999999999999"), "SIGNED", bigint), Text("-1")},
            {sql.Cast(str("-99999999999999999999"), "SIGNED", bigint), Text("-9223372036854775808")},
            {sql.Cast(str("abc"), "SIGNED", bigint), Text("0")},
            {op(sql.Brackets(op(i(1), boAdd, i(2))), boMultiply, i(3)), Text("9")},
            // Decimals keep every digit, up to 65; a DOUBLE beside one makes a DOUBLE.
            {op(dec("12345678901234567890.0123456789"), boAdd, i(1)),
             Text("12345678901234567891.0123456789")},
            {op(dec("12345678901234567890.0123456789"), boMultiply, i(2)),
             Text("24691357802469135780.0246913578")},
            {op(dec("12345678901234567890.0123456789"), boDivide, i(3)),
             Text("4115226300411522630.00411522630000")},
            {op(dec("12345678901234567890.0123456789"), boModulo, dec("0.0000000007")), Text("0.0000000005")},
            {op(dec("12345678901234567890.0123456789"), boIntegerDivide, i(1000)), Text("12345678901234567")},
            {op(dec("12345678901234567890.0123456789"), boAdd, dbl("1e0")), Text("1.2345678901234567e19")},
            {un(uoMinus, dec("99999999999999999999999999999999999.999999999999999999999999999999")),
             Text("-99999999999999999999999999999999999.999999999999999999999999999999")},
            {op(dec("12345678901234567890.0123456789"), boGreater, dec("12345678901234567890.0123456788")),
             Text("1")},
            {op(dec("12345678901234567890.0123456789"), boEqual, dec("12345678901234567890.012345678900")),
             Text("1")},
            {op(dec("-9223372036854775808.5"), boLess, i(-9223372036854775807 - 1)), Text("1")},
            {op(dec("18446744073709551615.5"), boGreater, u(18446744073709551615ULL)), Text("1")},
            {op(op(i(2), boDivide, i(3)), boMultiply, i(3)), Text("2.0000")},
            {op(dec("1.5"), boDivide, dec("0.000000000000000000000000000007")),
             Text("214285714285714285714285714285.71429")},
            {op(i(10), boSubtract, sql.Brackets(op(i(5), boSubtract, i(2)))), Text("7")},
        };
    }

    // The order of these three members matters: program takes the address of the converter and sql
    // is built on program. Members are created in this order and destroyed in reverse, so nothing
    // outlives what it refers to.
    core::TDataConverter converter;
    TInterpreterProgram program{&converter};
    TSqlBuilder sql{program};
};

TEST_F(ExpressionInterpreterTest, OperatorsGiveWhatTheServerGives) {
    // Non-fatal expectations let a run report every differing row, each with its SQL text.
    for (const TExpressionCase& row : Table())
        EXPECT_EQ(Evaluate(row.expression), row.expected) << row.expression.sql;
}

// Holds the expected column itself against a real server. Without this, a wrong expectation in
// Table could be satisfied by an interpreter with the same mistake.
TEST_F(ExpressionInterpreterTest, TheServerAgreesWithTheTable) {
    const auto& settings = VELTRANE_REQUIRE_SERVER();
    testsupport::RawSession session(settings);
    // The text comes from the same builder call as the node, so a row added to Table is covered
    // here with no further work.
    for (const TExpressionCase& row : Table())
        EXPECT_EQ(ServerOutcome(session, "SELECT " + row.expression.sql), row.expected) << row.expression.sql;
}

// Random decimals of 18 to 65 digits with 0 to 30 after the point, positive and negative, under
// every arithmetic operator and comparisons: the interpreter gives what the server gives wherever
// the server's result keeps to 65 digits (it computes to 81).
TEST_F(ExpressionInterpreterTest, DecimalArithmeticAgreesWithTheServerOnRandomValues) {
    const auto& settings = VELTRANE_REQUIRE_SERVER();
    testsupport::RawSession session(settings);
    // The fixed seed repeats the same values from run to run. The engine's sequence is set by the
    // C++ standard but that of uniform_int_distribution is not, so another standard library may
    // produce other numbers.
    std::mt19937 random(144);
    const auto number = [&](int digits) {
        // At most digits - 1, which leaves at least one digit before the point; a number of one
        // digit therefore has scale 0.
        const int scale = std::uniform_int_distribution(0, std::min(digits - 1, 30))(random);
        std::string text = random() % 2 ? "-" : "";
        for (int i = 0; i < digits; ++i) {
            // With 5 digits and scale 2 the point goes in before index 3, giving ddd.dd. With
            // scale 0 the index would be 5, which the loop does not reach, so no point is written.
            if (i == digits - scale) text += i == 0 ? "0." : ".";
            // The first digit is 1 to 9, so the number really has the requested count of
            // significant digits.
            text += static_cast<char>('0' + std::uniform_int_distribution(i == 0 ? 1 : 0, 9)(random));
        }
        return text;
    };
    const auto digitsOf = [](const std::string& text) {
        // Leaves out the sign and the point but counts a leading zero, so "-0.25" has three
        // digits.
        return std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::uint8_t operators[] = {boAdd, boSubtract, boMultiply, boDivide, boModulo, boLess, boEqual};
    int compared = 0;
    for (int i = 0; i < 600; ++i) {
        // Walks through the seven operators in turn, about 86 times each. For = every odd pass
        // uses the left text on both sides, because two random decimals would hardly ever be equal
        // and the true result would go untested.
        const std::uint8_t op = operators[i % std::size(operators)];
        const std::string left = number(std::uniform_int_distribution(18, 65)(random));
        // One side of a product may be short, so that more products keep to 65 digits.
        const std::string right = op == boEqual && i % 2 ? left
                                  : op == boMultiply ? number(std::uniform_int_distribution(1, 65)(random))
                                                     : number(std::uniform_int_distribution(18, 65)(random));
        const auto expression = TSqlBuilder::Op(sql.Dec(left), op, sql.Dec(right));
        const TOutcome server = ServerOutcome(session, "SELECT " + expression.sql);
        // Drops results wider than the interpreter's 65 digits, such as a product of two 40-digit
        // numbers with 79 or 80. NULL and errors have no text and are still compared, and a
        // comparison result is a single digit.
        if (server.text && digitsOf(*server.text) > 65) continue;
        ++compared;
        EXPECT_EQ(Evaluate(expression), server) << expression.sql;
    }
    // Guards against a test that passes because nearly everything was skipped: more than half of
    // the 600 expressions must have been compared.
    EXPECT_GT(compared, 300);
}

// Checks kind and scale, which the text of a result does not prove. Decimals and doubles are both
// dtFloat and differ by scale: 7 / 2 has 0 + 4 places, 7.25 / 2 has 2 + 4, and anything with a
// DOUBLE has kScaleNotSpecified.
TEST_F(ExpressionInterpreterTest, ResultsHaveTheServersTypes) {
    struct {
        TSqlExpression expression;
        core::TDataType kind;
        std::uint8_t scale;
    } const rows[] = {
        {TSqlBuilder::Op(sql.Int(7), boDivide, sql.Int(2)), core::dtFloat, 4},
        {TSqlBuilder::Op(sql.Dec("7.25"), boDivide, sql.Int(2)), core::dtFloat, 6},
        {TSqlBuilder::Op(sql.Dbl("1e3"), boDivide, sql.Int(2)), core::dtFloat, core::kScaleNotSpecified},
        {TSqlBuilder::Op(sql.Dbl("1e3"), boMultiply, sql.Dbl("1e3")), core::dtFloat,
         core::kScaleNotSpecified},
        {TSqlBuilder::Op(sql.Int(7), boModulo, sql.Int(2)), core::dtInteger, 0},
        {TSqlBuilder::Unary(uoMinus, sql.Int(1)), core::dtInteger, 0},
        {TSqlBuilder::Op(sql.Int(1), boLess, sql.Int(2)), core::dtBoolean, 0},
        {TSqlBuilder::Op(sql.Int(1), boAdd, sql.Int(2)), core::dtInteger, 0},
    };
    for (const auto& row : rows) {
        // Uses Value because an outcome keeps only the text and would lose the characteristics.
        const auto characteristics = Value(row.expression)->GetCharacteristics();
        EXPECT_EQ(characteristics.DataType, row.kind) << row.expression.sql;
        EXPECT_EQ(characteristics.Scale, row.scale) << row.expression.sql;
    }
}

TEST_F(ExpressionInterpreterTest, StrictEvaluationRaisesDivisionByZero) {
    const auto quotient = TSqlBuilder::Op(sql.Int(1), boDivide, sql.Int(0));
    // IS NULL around the quotient tells the modes apart: by default 1 / 0 is NULL and the result
    // is 1, while strict mode must raise the error from inside the nested operand before IS NULL
    // sees anything.
    const auto nested = TSqlBuilder::Unary(uoIsNull, TSqlBuilder::Brackets(quotient));
    EXPECT_EQ(Evaluate(nested), Text("1"));
    EXPECT_EQ(Evaluate(nested, emStrict), Error(1365));
    try {
        // Calls the interpreter directly, as Evaluate would reduce the exception to its code, and
        // the message and SQL state are wanted here.
        EvaluateExpression(program.MainRoutine(), program.MainRoutine().Block(), CreateNullDebugger(),
                           quotient.node, emStrict);
        // Reached only when nothing was thrown; it ends the test, so the checks below do not run
        // after a missing error.
        FAIL() << "no error";
    } catch (const core::EDBAConnectionException& error) {
        EXPECT_EQ(error.ErrorMessage(), "Division by 0");
        EXPECT_EQ(error.SQLState(), "22012");
    }
    // The right side of AND and OR and the branch of IF not taken are not evaluated.
    EXPECT_EQ(Evaluate(TSqlBuilder::Op(sql.Int(0), boAnd, quotient), emStrict), Text("0"));
    // A left side of 1 settles OR, so the quotient on the right must not be touched even in strict
    // mode.
    EXPECT_EQ(Evaluate(TSqlBuilder::Op(sql.Int(1), boOr, quotient), emStrict), Text("1"));
    // NULL does not settle AND, since NULL AND 0 is 0 and NULL AND 1 is NULL. The right side has
    // to be evaluated, and its division by zero surfaces.
    EXPECT_EQ(Evaluate(TSqlBuilder::Op(sql.NullLiteral(), boAnd, quotient), emStrict), Error(1365));
    // The quotient stands in the branch not taken, so evaluating all three arguments up front
    // would raise error 1365 here.
    EXPECT_EQ(Evaluate(sql.If(sql.Int(1), sql.Int(2), quotient), emStrict), Text("2"));
}

TEST_F(ExpressionInterpreterTest, OverflowIsAServerError) {
    try {
        // The left operand is 2^63 - 1, the largest signed value, so adding 1 is the smallest step
        // that overflows.
        Value(TSqlBuilder::Op(sql.Int(9223372036854775807), boAdd, sql.Int(1)));
        FAIL() << "no error";
    } catch (const core::EDBAConnectionException& error) {
        EXPECT_EQ(error.ErrorCode(), 1690);
        // The table rows compare only the code; the SQL state and the message are checked here
        // because callers see them as part of a server error.
        EXPECT_EQ(error.SQLState(), "22003");
        EXPECT_EQ(error.ErrorMessage(), "BIGINT value is out of range");
    }
}

TEST_F(ExpressionInterpreterTest, AssignmentInAnExpressionGivesTheStoredValue) {
    // TINYINT holds -128 to 127, which makes both rounding on store and an out-of-range store easy
    // to provoke.
    const auto tiny =
        sql.Declare("t", "TINYINT", core::MySQLTypeCharacteristics(1, {}, false, -1, -1, 0, ""));
    // The assignment needs the variable as something that can be stored to, and the same object is
    // read afterwards to see what was kept.
    const auto target = std::dynamic_pointer_cast<IAssignable>(tiny.node);
    const auto assign = [&](const TSqlExpression& value) {
        // The SQL text stays empty because these nodes are only evaluated locally and are not sent
        // to a server.
        return TSqlExpression{std::make_shared<TAssignationExpression>(target, value.node), ""};
    };
    // Storing 2.6 rounds it to 3, and the assignment yields that stored 3, so the sum is 4.
    // Yielding the assigned value instead would give 3.6.
    EXPECT_EQ(Evaluate(TSqlBuilder::Op(assign(sql.Dec("2.6")), boAdd, sql.Int(1))), Text("4"));
    EXPECT_EQ(ValueText(*target->GetValue()), "3");
    // A store the server refuses leaves the variable NULL.
    EXPECT_EQ(Evaluate(assign(sql.Int(1000))), Error(1264));
    // The variable held 3 before the refused store, so NULL here shows that the old value does not
    // survive the error.
    EXPECT_EQ(ValueText(*target->GetValue()), std::nullopt);
}

// An interpreter that knows one function, as the server-side interpreter knows stored functions.
class TFunctionInterpreter : public TExpressionInterpreter {
public:
    using TExpressionInterpreter::TExpressionInterpreter;

    // Visit methods return nothing; the value is handed over through SetResult, from where the
    // enclosing operation picks it up. The call's name and arguments play no part, so any function
    // gives 42.
    void VisitFunctionCall(const std::shared_ptr<IFunctionCall>&) override {
        SetResult(ValueFactory().CreateInteger(42));
    }
};

TEST_F(ExpressionInterpreterTest, OperandsAreEvaluatedByTheSubclass) {
    const auto call = TSqlExpression{std::make_shared<TFunctionCall>("f"), "f()"};
    // Puts the call two levels down, inside brackets inside an addition, and the next evaluation
    // adds IN on top.
    const auto sum = TSqlBuilder::Op(TSqlBuilder::Brackets(call), boAdd, sql.Int(1));
    TFunctionInterpreter interpreter(program.MainRoutine(), CreateNullDebugger(),
                                     program.MainRoutine().Block());
    // Computes (42 + 1) IN (43), which is 1. This works only if each nested operand is visited by
    // this same interpreter; a plain TExpressionInterpreter started for an operand would refuse
    // the call.
    EXPECT_EQ(ValueText(*interpreter.Evaluate(TSqlBuilder::In(sum, {sql.Int(43)}).node)), "1");
    // The same tree through EvaluateExpression must fail, which shows that the 42 above came from
    // the override.
    EXPECT_THROW(Value(sum), rtl::Exception) << "the base interpreter knows no function";
}

TEST_F(ExpressionInterpreterTest, UnknownNodesAndCodesAreRefused) {
    // Returns the message of the exception, or "no error" when the evaluation succeeds, so a
    // missing refusal shows up as a plain text difference.
    const auto message = [&](const std::shared_ptr<IExpression>& expression) {
        try {
            Value({expression, ""});
        } catch (const rtl::Exception& error) {
            return error.Message();
        }
        return std::string("no error");
    };
    // One node serves as every operand; its value does not matter, because the operation itself is
    // to be refused.
    const auto one = sql.Int(1).node;
    // The node is created before message enters its try block, so constructors must accept an
    // unknown code and the refusal has to come from the evaluation.
    EXPECT_EQ(message(std::make_shared<TOperation>(20, one, one)), "Unsupported operation");
    EXPECT_EQ(message(std::make_shared<TUnaryOperation>(12, one)), "Unsupported unary operation");
    EXPECT_EQ(message(std::make_shared<TTernaryOperation>(3, one, one, one)),
              "Unsupported ternary operation");
    // A function call is a regular node that the base interpreter does not handle, so the message
    // speaks of the expression and not of an operation code.
    EXPECT_EQ(message(std::make_shared<TFunctionCall>("f")), "Unknown expression");
}

} // namespace
} // namespace engine
