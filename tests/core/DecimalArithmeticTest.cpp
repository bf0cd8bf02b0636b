// The exact decimal numbers DECIMAL values are held in: known results of each operation, at the
// edges that matter (carries across the 9-digit groups, ties, the widest DECIMAL(65,30)).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/rtl/Bcd.h"

namespace rtl {
namespace {

// 35 digits before the point and 30 after it fill all 65 digits of the type, so one more unit in
// the last place needs another digit.
const std::string kLargest6530 = "99999999999999999999999999999999999.999999999999999999999999999999";
// Built from the constant above, which must stay first: objects at namespace scope in one source
// file are initialised in the order they are written.
const std::string kSmallest6530 = "-" + kLargest6530;
const std::string kLargest65 = std::string(65, '9');

// Text that cannot be read is reported as a failure and replaced by a default decimal, so the rest
// of the table still runs and no empty optional is dereferenced.
TDecimal D(const std::string& text) {
    const auto value = TDecimal::FromText(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(TDecimal());
}

// Results are compared as text because that also checks the scale: "0.00" and "0" are equal as
// numbers but not here. "none" lets a table row expect an overflow.
std::string TextOf(const std::optional<TDecimal>& value) {
    return value ? value->ToText() : "none";
}

// The scale rows show the cap at 38 places: 1.5 * 2.25 needs three and gets three, while 5e-19 *
// 1e-20 = 5e-39 is a tie in the 39th place and rounds up to 1e-38. With 4 in place of 5 it rounds
// to zero, still written with 38 places. A sum or product that needs more than 65 digits before
// the point gives no value.
TEST(DecimalArithmeticTest, OperationsGiveExactResults) {
    enum TOp { Plus, Minus, Times, Mod };
    struct {
        TOp op;
        std::string a, b, expected;
    } const rows[] = {
        // Carries and borrows across the groups of nine digits.
        {Plus, "999999999", "1", "1000000000"},
        {Plus, "999999999999999999.999999999", "0.000000001", "1000000000000000000.000000000"},
        {Minus, "1000000000000000000", "1", "999999999999999999"},
        {Minus, "1", "1000000000.000000001", "-999999999.000000001"},
        {Plus, "-1000000000000000000", "1", "-999999999999999999"},
        {Times, "999999999", "999999999", "999999998000000001"},
        {Times, "-999999999999999999", "999999999999999999", "-999999999999999998000000000000000001"},
        // The two shapes.
        {Plus, "12345678901234567890.0123456789", "1", "12345678901234567891.0123456789"},
        {Times, "12345678901234567890.0123456789", "2", "24691357802469135780.0246913578"},
        {Times, "9999999999999999.99", "1000", "9999999999999999990.00"},
        // Scales: the larger for a sum, the sum of both for a product, at most 38 (rounded).
        {Plus, "1.5", "2.25", "3.75"},
        {Minus, "1.50", "1.5", "0.00"},
        {Times, "1.5", "2.25", "3.375"},
        {Times, "0.0000000000000000005", "0.00000000000000000001",
         "0.00000000000000000000000000000000000001"},
        {Times, "0.0000000000000000004", "0.00000000000000000001",
         "0.00000000000000000000000000000000000000"},
        // The widest DECIMAL(65,30) and its opposite.
        {Plus, kLargest6530, kSmallest6530, "0.000000000000000000000000000000"},
        {Minus, kLargest6530, "0.000000000000000000000000000001",
         "99999999999999999999999999999999999.999999999999999999999999999998"},
        {Plus, kLargest65, "1", "none"},
        {Plus, kLargest65, "-1", std::string(64, '9') + "8"},
        {Times, "100000000000000000000000000000000", "1000000000000000000000000000000000", "none"},
        // The remainder has the dividend's sign and the larger scale.
        {Mod, "5.5", "1.1", "0.0"},
        {Mod, "-7", "2", "-1"},
        {Mod, "7", "-2", "1"},
        {Mod, "12345678901234567890.0123456789", "7", "1.0123456789"},
    };
    for (const auto& row : rows) {
        const TDecimal a = D(row.a), b = D(row.b);
        // Starts empty, and each of the four operations assigns it, so "none" in a row comes from
        // the operation itself.
        std::optional<TDecimal> result;
        switch (row.op) {
        case Plus:
            result = Add(a, b);
            break;
        case Minus:
            result = Subtract(a, b);
            break;
        case Times:
            result = Multiply(a, b);
            break;
        case Mod:
            result = Remainder(a, b);
            break;
        }
        // The operation is printed as its enum number, so "op 2" in a failure means Times.
        EXPECT_EQ(TextOf(result), row.expected) << row.a << " op " << row.op << " " << row.b;
    }
}

// The quotient is cut toward zero, not rounded: 2 / 3 at nine places ends in 6, and 1 / -8 =
// -0.125 gives -0.12. Dividing the largest value by 1e-30 moves the point 30 places and yields
// exactly 65 nines; by 1e-31 it would take 66 digits, so there is no result. A quotient too small
// for the scale becomes zero with all its places.
TEST(DecimalArithmeticTest, QuotientsAreCutAtTheAskedScale) {
    struct {
        std::string a, b;
        int scale;
        std::string expected;
    } const rows[] = {
        {"2", "3", 9, "0.666666666"},
        {"-1", "3", 4, "-0.3333"},
        {"1", "-8", 2, "-0.12"},
        {"12345678901234567890.0123456789", "3", 18, "4115226300411522630.004115226300000000"},
        {kLargest6530, "0.000000000000000000000000000001", 0, kLargest65},
        {kLargest6530, "0.0000000000000000000000000000001", 0, "none"},
        {"1", kLargest65, 38, "0.00000000000000000000000000000000000000"},
        {"0.000000000000000000000000000001", "7", 38, "0.00000000000000000000000000000014285714"},
        {"999999999999999999999999999999", "0.000000001", 0, "999999999999999999999999999999000000000"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TextOf(Divide(D(row.a), D(row.b), row.scale)), row.expected) << row.a << " / " << row.b;
}

// Runs both ways of dropping digits over the same values, as they differ only when the dropped
// part is half a unit or more. A negative scale works left of the point: 1250 at -2 is a tie
// between 1200 and 1300 and rounds to 1300, but truncates to 1200. A scale larger than the value's
// own pads with zeros. Rounding -0.4 to 0 must also lose the sign.
TEST(DecimalArithmeticTest, RoundingTiesGoAwayFromZero) {
    struct {
        std::string value;
        int scale;
        std::string rounded, truncated;
    } const rows[] = {
        {"2.5", 0, "3", "2"},
        {"-2.5", 0, "-3", "-2"},
        {"0.125", 2, "0.13", "0.12"},
        {"-0.125", 2, "-0.13", "-0.12"},
        {"0.1249999999999999999999", 2, "0.12", "0.12"},
        {"9.995", 2, "10.00", "9.99"},
        {"999999999.5", 0, "1000000000", "999999999"},
        {"-0.4", 0, "0", "0"},
        {"1.5", 3, "1.500", "1.500"},
        {"1234.5", -2, "1200", "1200"},
        {"1250", -2, "1300", "1200"},
        {"-1250", -2, "-1300", "-1200"},
        {kLargest6530, 29, "100000000000000000000000000000000000.00000000000000000000000000000",
         "99999999999999999999999999999999999.99999999999999999999999999999"},
        {kLargest6530, 0, "100000000000000000000000000000000000", "99999999999999999999999999999999999"},
    };
    for (const auto& row : rows) {
        // Both calls start from the same constant value, so neither result can depend on the
        // other.
        const TDecimal value = D(row.value);
        EXPECT_EQ(TextOf(value.Rounded(row.scale)), row.rounded) << row.value << " at " << row.scale;
        EXPECT_EQ(TextOf(value.Truncated(row.scale)), row.truncated) << row.value << " at " << row.scale;
    }
    // Floor and Ceiling depend on the sign, unlike rounding: -2.1 goes down to -3 and up to -2.
    // 2.000 must stay 2, since its fraction has digits but no value.
    EXPECT_EQ(TextOf(D("-2.1").Floor()), "-3");
    EXPECT_EQ(TextOf(D("-2.1").Ceiling()), "-2");
    EXPECT_EQ(TextOf(D("2.000").Ceiling()), "2");
    EXPECT_EQ(TextOf(D("2.001").Ceiling()), "3");
}

// Leading zeros are dropped, while trailing zeros after the point stay because they set the scale.
// An exponent moves the point: 1.5E-3 becomes 0.0015, and 1e65 fails since it needs 66 digits. The
// sign of a zero is lost, so " -0.00 " reads as 0.00. Text with no digits, a second point or an
// exponent without digits gives no value.
TEST(DecimalArithmeticTest, TextReadsEveryDigit) {
    struct {
        std::string text, expected;
    } const rows[] = {
        {" -0.00 ", "0.00"},
        {"+12.50", "12.50"},
        {".5", "0.5"},
        {"5.", "5"},
        {"1e3", "1000"},
        {"1.5E-3", "0.0015"},
        {"-000123.4500", "-123.4500"},
        {kLargest6530, kLargest6530},
        {kSmallest6530, kSmallest6530},
        // Beyond 38 digits after the point the rest rounds; beyond 65 before it there is no decimal.
        {"0.123456789012345678901234567890123456785", "0.12345678901234567890123456789012345679"},
        {kLargest65, kLargest65},
        {kLargest65 + "9", "none"},
        {"1e65", "none"},
        {"", "none"},
        {"abc", "none"},
        {"1.2.3", "none"},
        {"-", "none"},
        {"1e", "none"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TextOf(TDecimal::FromText(row.text)), row.expected) << "'" << row.text << "'";
}

// ToInt64 and ToUInt64 round ties away from zero and stop at the limits of their type, so 1e30
// gives the largest int64 and -3 gives 0 unsigned.
TEST(DecimalArithmeticTest, ConversionsToOtherKinds) {
    EXPECT_EQ(D("2.5").ToInt64(), 3);
    EXPECT_EQ(D("-2.5").ToInt64(), -3);
    // The fraction .4 rounds back to the lowest int64, so this result is reached by rounding and
    // not by the limit.
    EXPECT_EQ(D("-9223372036854775808.4").ToInt64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(D("1e30").ToInt64(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(D("-1e30").ToInt64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(D("18446744073709551615.4").ToUInt64(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(D("-3").ToUInt64(), 0u);
    // TruncatedInt64 drops the fraction instead of rounding, and returns nothing where ToInt64
    // would stop at the limit: 9223372036854775808 is one past the largest int64.
    EXPECT_EQ(D("-7.9").TruncatedInt64(), -7);
    EXPECT_EQ(D("9223372036854775808").TruncatedInt64(), std::nullopt);
    // Exact equality is intended: the result must be the double nearest to the decimal. For the 35
    // nines that is 1e35, as a double holds only about 17 significant digits.
    EXPECT_EQ(D("0.1").ToDouble(), 0.1);
    EXPECT_EQ(D(kLargest6530).ToDouble(), 1e35);
    EXPECT_EQ(TDecimal::FromInt64(std::numeric_limits<std::int64_t>::min()).ToText(), "-9223372036854775808");
    EXPECT_EQ(TDecimal::FromUInt64(std::numeric_limits<std::uint64_t>::max()).ToText(),
              "18446744073709551615");
    // A double is read by its short decimal form, so 0.1 gives "0.1" and not the long expansion of
    // its binary value.
    EXPECT_EQ(TextOf(TDecimal::FromDouble(0.1)), "0.1");
    EXPECT_EQ(TextOf(TDecimal::FromDouble(-1e20)), "-100000000000000000000");
    EXPECT_EQ(TextOf(TDecimal::FromDouble(1e300)), "none");
    EXPECT_EQ(TDecimal::Largest(65, 30).ToText(), kLargest6530);
    // Four digits in total with one after the point leave three before it: 999.9.
    EXPECT_EQ(TDecimal::Largest(4, 1).ToText(), "999.9");
    EXPECT_EQ(D(kLargest6530).Digits(), 65);
    // The zero before the point is not counted as a digit.
    EXPECT_EQ(D("0.05").IntegerDigits(), 0);
    // Comparison goes by value, so a different scale does not make two numbers unequal.
    EXPECT_EQ(Compare(D("1.50"), D("1.5")), 0);
    EXPECT_EQ(Compare(D("-0.000000000000000000000000000001"), D("0")), -1);
    EXPECT_EQ(Compare(D(kSmallest6530), D(kLargest6530)), -1);
    // The first number is larger with 11 digits, although the second has 12 in all; counting
    // digits without regard to the point would reverse the order.
    EXPECT_EQ(Compare(D("10000000000"), D("9999999999.99")), 1);
}

} // namespace
} // namespace rtl
