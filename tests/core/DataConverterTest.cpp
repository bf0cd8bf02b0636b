/*
 * Checks how TDataConverter fits, converts, prints and compares values, with every value held as a
 * Variant and read through the TDatatypeCharacteristics given beside it. Small builder functions
 * make the characteristics, tables of cases pair them with payloads and expected results, and a
 * loop or a parameterized test passes the rows to one converter call. Dates and times travel as
 * packed decimal numbers, 20240131102030 for 2024-01-31 10:20:30, or as the text of such a number
 * where its fraction must stay exact. The rows sit mostly on edges: range limits, nulls, zero
 * dates, text that is no number, and code page changes. No server takes part, so the conversions
 * that would need one are expected to throw.
 */
#include "core/uDataConverter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "core/uMySQLTypes.h"
#include "DataValueTesting.h"

namespace core {
namespace {

using rtl::Variant;
using valuetest::ErrorMessage;

// These limits are where integer conversions are expected to stop: too large a value ends at an
// unsigned or signed maximum, too small a value at the signed minimum, with no wrapping around.
constexpr std::uint64_t kUInt64Max = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// Sets the declared type text on top of the bare characteristics. The rows built with it test that
// this text decides the number of fraction digits: "DATETIME(2)" keeps two, "TIME(0)" none.
TDatatypeCharacteristics Declared(TDataType kind, std::string typeName) {
    TDatatypeCharacteristics c = BareCharacteristics(kind);
    c.TypeName = std::move(typeName);
    return c;
}

// An exact decimal payload.
Variant Dec(const char* text) {
    // The result of FromText is dereferenced at once, so the text has to be a valid decimal.
    // Starting from text keeps digits that a double literal would lose, such as the thirtieth
    // decimal place.
    return Variant(*rtl::TDecimal::FromText(text));
}

TDatatypeCharacteristics Bare(TDataType kind) {
    return BareCharacteristics(kind);
}

// Code page 65001 is UTF-8 and 1200 UTF-16. Two negative values are special: -1 marks binary bytes
// and -2 stands for the converter's default code page. The length limits what NormalizeValue
// keeps.
TDatatypeCharacteristics Text(std::int32_t codePage, std::int64_t length = kUnlimitedLength) {
    return StringCharacteristics(codePage, length);
}

// A column type of the catalogue without a character set.
TDatatypeCharacteristics Column(std::uint8_t code, bool isUnsigned = false, std::int64_t length = -1,
                                std::uint8_t scale = 0) {
    // The code is MySQL's number for the column type, so 8 with isUnsigned set makes a BIGINT
    // UNSIGNED. No declared type text is passed here; tests that need one use Declared.
    return MySQLTypeCharacteristics(code, {}, isUnsigned, kCodePageConnectionDefault, length, scale, "");
}

// These objects are built during static initialization, before a test runs, and are then shared as
// constants. A test that needs a variation builds its own instead of changing one of them.
const TDatatypeCharacteristics kTinyInt = Column(1);
const TDatatypeCharacteristics kInt = Column(3);
const TDatatypeCharacteristics kBigIntUnsigned = Column(8, true);
const TDatatypeCharacteristics kYear = Column(13);
const TDatatypeCharacteristics kTime = Column(11);
const TDatatypeCharacteristics kDate = Column(10);
const TDatatypeCharacteristics kDateTime = Column(12);
const TDatatypeCharacteristics kTimestamp = Column(7);

// GoogleTest makes a new fixture object for each TEST_F, so a test may call SetDefaultCodePage and
// the next one still starts with a new converter, whose default is 1252.
class DataConverterTest : public ::testing::Test {
protected:
    TDataConverter converter;
};

// ---- NormalizeValue

struct NormalizeCase {
    // Shown when a check fails. It is the quickest way to find the row, since the generated test
    // names carry just an index.
    const char* name;
    TDatatypeCharacteristics characteristics;
    Variant input;
    Variant expected;
};

// Derives from TestWithParam and not from the fixture above, so the test body has to make its own
// converter.
class DataConverterNormalizeTest : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(DataConverterNormalizeTest, FitsTheValueIntoItsType) {
    TDataConverter converter;
    const NormalizeCase& c = GetParam();
    const Variant result = converter.NormalizeValue(c.input, c.characteristics);
    EXPECT_EQ(result, c.expected) << c.name;
    // The payload's type is checked apart from its value, so a row also fails when the number is
    // right but is held in another kind of Variant.
    EXPECT_EQ(result.Type(), c.expected.Type()) << c.name;
}

// Integers clamp to their type: 300 becomes 127 in a TINYINT and -5 becomes 0 when unsigned.
// Dates, times and years outside their range turn to zero instead: 20380119031408 is one second
// past the last TIMESTAMP and gives 0.0. Two-digit years split at 70, so 69 is 2069 and 70 is
// 1970, while 0 stays the zero year. A float with a scale becomes a decimal rounded half away from
// zero, 3.145 to 3.15, and saturates at 65 nines; FLOAT(7,2) keeps a double, and an unspecified
// scale leaves the value alone.
INSTANTIATE_TEST_SUITE_P(
    Ranges, DataConverterNormalizeTest,
    ::testing::Values(
        NormalizeCase{"tinyint above", kTinyInt, Variant(300), Variant(127)},
        NormalizeCase{"tinyint below", kTinyInt, Variant(-1000), Variant(-128)},
        NormalizeCase{"tinyint inside", kTinyInt, Variant(-5), Variant(-5)},
        NormalizeCase{"unsigned max kept", kBigIntUnsigned, Variant(kUInt64Max), Variant(kUInt64Max)},
        NormalizeCase{"unsigned negative", kBigIntUnsigned, Variant(-5), Variant(0)},
        NormalizeCase{"signed bigint from unsigned", Column(8), Variant(kUInt64Max), Variant(kInt64Max)},
        NormalizeCase{"int from float", kInt, Variant(1e30), Variant(2147483647)},
        NormalizeCase{"int from string", kInt, Variant("-1e30"), Variant(-2147483648LL)},
        NormalizeCase{"year 69", kYear, Variant(69), Variant(2069)},
        NormalizeCase{"year 70", kYear, Variant(70), Variant(1970)},
        NormalizeCase{"year 99", kYear, Variant(99), Variant(1999)},
        NormalizeCase{"year 0 is the zero year", kYear, Variant(0), Variant(0)},
        NormalizeCase{"year 1", kYear, Variant(1), Variant(2001)},
        NormalizeCase{"year 1900", kYear, Variant(1900), Variant(0)},
        NormalizeCase{"year 1901", kYear, Variant(1901), Variant(1901)},
        NormalizeCase{"year 2155", kYear, Variant(2155), Variant(2155)},
        NormalizeCase{"year 2156", kYear, Variant(2156), Variant(0)},
        NormalizeCase{"timestamp before", kTimestamp, Variant(19700101000000.0), Variant(0.0)},
        NormalizeCase{"timestamp first", kTimestamp, Variant(19700101000001.0), Variant(19700101000001.0)},
        NormalizeCase{"timestamp last", kTimestamp, Variant(20380119031407.0), Variant(20380119031407.0)},
        NormalizeCase{"timestamp after", kTimestamp, Variant(20380119031408.0), Variant(0.0)},
        NormalizeCase{"time lowest", kTime, Variant(-8385959), Variant(-8385959.0)},
        NormalizeCase{"time below", kTime, Variant(-8385960), Variant(0.0)},
        NormalizeCase{"time fraction", kTime, Variant(1234.5), Variant(1234.5)},
        NormalizeCase{"date below", kDate, Variant(10000100), Variant(0.0)},
        NormalizeCase{"date last", kDate, Variant(99991231), Variant(99991231.0)},
        NormalizeCase{"datetime after", kDateTime, Variant(99991231235960.0), Variant(0.0)},
        NormalizeCase{"datetime last microsecond", kDateTime, Variant("99991231235959.999999"),
                      Variant("99991231235959.999999")},
        NormalizeCase{"fraction cut to the type", Declared(dtDateTime, "DATETIME(2)"),
                      Variant("20240131102030.129"), Variant("20240131102030.12")},
        NormalizeCase{"fraction cut away", Declared(dtTime, "TIME(0)"), Variant("-101112.9"),
                      Variant(-101112.0)},
        NormalizeCase{"decimal rounds half away", FloatCharacteristics(2), Variant(3.145), Dec("3.15")},
        NormalizeCase{"negative decimal", FloatCharacteristics(2), Variant(-3.145), Dec("-3.15")},
        NormalizeCase{"decimal carry", FloatCharacteristics(1), Variant(9.96), Dec("10.0")},
        NormalizeCase{"decimal text keeps every digit", FloatCharacteristics(10),
                      Variant("12345678901234567890.01234567895"), Dec("12345678901234567890.0123456790")},
        NormalizeCase{"decimal of the widest type", FloatCharacteristics(30),
                      Dec("-99999999999999999999999999999999999.999999999999999999999999999999"),
                      Dec("-99999999999999999999999999999999999.999999999999999999999999999999")},
        NormalizeCase{"decimal from an integer", FloatCharacteristics(2), Variant(kInt64Min),
                      Dec("-9223372036854775808.00")},
        NormalizeCase{"decimal beyond 65 digits", FloatCharacteristics(0), Variant(1e70),
                      Dec("99999999999999999999999999999999999999999999999999999999999999999")},
        NormalizeCase{"a FLOAT of a scale stays a double",
                      MySQLTypeCharacteristics(4, {}, false, kCodePageConnectionDefault, -1, 2, "FLOAT(7,2)"),
                      Variant(3.145), Variant(3.15f)},
        NormalizeCase{"unspecified scale", FloatCharacteristics(254), Variant(3.14159), Variant(3.14159)},
        NormalizeCase{"boolean", Bare(dtBoolean), Variant(2), Variant(true)}));

// The length counts characters for Unicode code pages and bytes for the others: "héllo" is five
// characters but six bytes, and the emoji is kept as one character of four bytes. UTF-16 input
// ends up in the target's code page, and for 1200 the result is held as UTF-8. Strings with an
// embedded zero byte need the explicit size. A hex escape swallows hex digits that follow it, so
// the character after \xE9 or \xFF must not be one; s and z end the escape.
INSTANTIATE_TEST_SUITE_P(
    Strings, DataConverterNormalizeTest,
    ::testing::Values(
        NormalizeCase{"utf8 cut in characters", Text(65001, 5), Variant("héllo wörld"), Variant("héllo")},
        NormalizeCase{"emoji kept whole", Text(65001, 2), Variant("a😀b"), Variant("a😀")},
        NormalizeCase{"utf16 becomes utf8", Text(65001, 3), Variant(u"日本語です"), Variant("日本語")},
        NormalizeCase{"ucs2 held as utf8", Text(1200, 1), Variant(u"éa"), Variant("é")},
        NormalizeCase{"latin1 cut in bytes", Text(1252, 3), Variant("caf\xE9s"), Variant("caf")},
        NormalizeCase{"utf16 into latin1", Text(1252), Variant(u"café"), Variant("caf\xE9")},
        NormalizeCase{"no length given", Text(65001, -1), Variant("abcdef"), Variant("abcdef")},
        NormalizeCase{"binary bytes", Text(-1, 2), Variant(std::string("\0\xFFz", 3)),
                      Variant(std::string("\0\xFF", 2))}));

// Null is let through before the type is looked at, so it passes even for dtUnknown, where the
// value 1 throws.
TEST_F(DataConverterTest, NormalizeKeepsNullAndRejectsTypelessValues) {
    EXPECT_TRUE(converter.NormalizeValue(Variant::Null(), kTinyInt).IsNull());
    EXPECT_TRUE(converter.NormalizeValue(Variant::Null(), Bare(dtUnknown)).IsNull());
    // Messages are matched in full. This one says "data type", unlike the "Unsupported type
    // Unknown" that the converting methods raise.
    EXPECT_EQ(ErrorMessage([&] { converter.NormalizeValue(Variant(1), Bare(dtUnknown)); }),
              "Unsupported data type Unknown");
}

TEST_F(DataConverterTest, CodePageMinusTwoIsTheDefault) {
    // The later rows with code page -2, such as the SQL literal of "it's", rely on this starting
    // value.
    EXPECT_EQ(converter.DefaultCodePage(), 1252);
    EXPECT_EQ(converter.ResolveCodePage(-2), 1252);
    converter.SetDefaultCodePage(65001);
    EXPECT_EQ(converter.ResolveCodePage(-2), 65001);
    EXPECT_EQ(converter.ResolveCodePage(-1), -1);
    // Cut in characters, because the default is Unicode now.
    EXPECT_EQ(converter.NormalizeValue(Variant("ééé"), Text(-2, 2)), Variant("éé"));
}

// ---- Numbers

TEST_F(DataConverterTest, DoublesBecomeIntegersRoundingHalfToEvenAndSaturating) {
    struct Case {
        double input;
        Variant expected;
    };
    // Halves go to the even neighbour: 2.5 to 2 but 3.5 to 4. 9.3e18 is above the signed maximum
    // of about 9.22e18 yet fits 64 unsigned bits, so it comes back unsigned and not clamped.
    // 1.8446744073709552e19 is 2 to the 64th, one past the unsigned maximum, and saturates. Large
    // negative input stops at the signed minimum, and NaN gives 0.
    for (const Case& c :
         {Case{2.5, Variant(2)}, Case{-2.5, Variant(-2)}, Case{3.5, Variant(4)}, Case{2.4999, Variant(2)},
          Case{1e30, Variant(kUInt64Max)}, Case{1.8446744073709552e19, Variant(kUInt64Max)},
          Case{9.3e18, Variant(std::uint64_t{9300000000000000000u})}, Case{-1e30, Variant(kInt64Min)},
          Case{std::numeric_limits<double>::quiet_NaN(), Variant(0)}}) {
        // Scale 254 is the unspecified one, which makes the payload a plain double. The last
        // argument asks for binary strings to be read as numbers, which has no bearing on a float.
        const Variant result = converter.ToInteger(Variant(c.input), FloatCharacteristics(254), false);
        EXPECT_EQ(result, c.expected) << c.input;
        EXPECT_EQ(result.Type(), c.expected.Type()) << c.input;
    }
    // A float with a scale is a DECIMAL, which rounds half away from zero.
    EXPECT_EQ(converter.ToInteger(Variant(2.5), FloatCharacteristics(1), false), Variant(3));
    EXPECT_EQ(converter.ToInteger(Variant(-2.5), FloatCharacteristics(1), false), Variant(-3));
    // The value is rounded once, straight to an integer: 2.45 is nearer to 2. Going through one
    // decimal first would give 2.5 and then 3.
    EXPECT_EQ(converter.ToInteger(Variant(2.45), FloatCharacteristics(2), false), Variant(2));
    // The decimal path saturates at the same upper limit as the double path.
    EXPECT_EQ(converter.ToInteger(Variant(1e30), FloatCharacteristics(0), false), Variant(kUInt64Max));
    // Dates and times round the same way.
    EXPECT_EQ(converter.ToInteger(Variant(1234.5), kTime, false), Variant(1234));
}

TEST_F(DataConverterTest, StringsBecomeIntegersAsTheServerReadsThem) {
    struct Case {
        const char* text;
        Variant expected;
    };
    // Leading whitespace is skipped, then the longest numeric prefix counts and the rest is
    // ignored, so "0x10" is the 0 before the x. Text rounds half away from zero, unlike doubles:
    // "12.5" is 13 and "-12.5" is -13. The exponent is applied before rounding, which makes
    // "1.5e1x" 15. Values above the signed maximum come back unsigned, "1e999" saturates, and text
    // without a number gives 0 and no error.
    for (const Case& c : {Case{"  42abc", Variant(42)},
                          Case{"abc", Variant(0)},
                          Case{"", Variant(0)},
                          Case{"12.7", Variant(13)},
                          Case{"12.5", Variant(13)},
                          Case{"-12.5", Variant(-13)},
                          Case{"12.4", Variant(12)},
                          Case{"1e3", Variant(1000)},
                          Case{"1.5e1x", Variant(15)},
                          Case{".5", Variant(1)},
                          Case{"+7", Variant(7)},
                          Case{"0x10", Variant(0)},
                          Case{"\t\n-3 ", Variant(-3)},
                          Case{"9223372036854775808", Variant(std::uint64_t{9223372036854775808u})},
                          Case{"18446744073709551615", Variant(kUInt64Max)},
                          Case{"99999999999999999999", Variant(kUInt64Max)},
                          Case{"-99999999999999999999", Variant(kInt64Min)},
                          Case{"12345678901234567.5", Variant(12345678901234568)},
                          Case{"1e999", Variant(kUInt64Max)},
                          Case{"1e-999", Variant(0)}}) {
        const Variant result = converter.ToInteger(Variant(c.text), Text(65001), false);
        EXPECT_EQ(result, c.expected) << c.text;
        EXPECT_EQ(result.Type(), c.expected.Type()) << c.text;
    }
}

TEST_F(DataConverterTest, StringsBecomeFloatsFromTheirNumericPrefix) {
    struct Case {
        const char* text;
        double expected;
    };
    // A lone point, "inf" and "nan" hold no digits and read as 0. Overflow stops at the largest
    // finite double, so an infinity does not come out of text, and "1e-999" underflows to 0.
    for (const Case& c : {Case{"1e3x", 1000}, Case{".", 0}, Case{"12.5abc", 12.5}, Case{" 12", 12},
                          Case{"-.5", -0.5}, Case{"5.", 5}, Case{"0x10", 0}, Case{"inf", 0}, Case{"nan", 0},
                          Case{"1e999", std::numeric_limits<double>::max()},
                          Case{"-1e999", -std::numeric_limits<double>::max()}, Case{"1e-999", 0}}) {
        EXPECT_EQ(converter.ToFloat(Variant(c.text), Text(65001), false), Variant(c.expected)) << c.text;
    }
    // The static parsers are strict where ToFloat and ToInteger are lenient: "abc" throws here but
    // gives 0 there. The message quotes the offending text and is compared letter for letter.
    EXPECT_EQ(ErrorMessage([] { TDataConverter::StrToExtended("abc"); }),
              "string to extended converion error 'abc'");
    EXPECT_EQ(ErrorMessage([] { TDataConverter::StrToInt64("x1"); }),
              "string to integer converion error 'x1'");
    // Empty text counts as no number for the strict parser, though ToInteger turns it into 0.
    EXPECT_THROW(TDataConverter::StrToInt64(""), rtl::EConversionError);
}

TEST_F(DataConverterTest, OtherKindsAsNumbers) {
    EXPECT_EQ(converter.ToFloat(Variant(true), Bare(dtBoolean), false), Variant(1.0));
    EXPECT_EQ(converter.ToFloat(Variant(2024), kYear, false), Variant(2024.0));
    // The nearest double to the unsigned maximum is 2 to the 64th. Reading the payload as signed
    // would give -1.0.
    EXPECT_EQ(converter.ToFloat(Variant(kUInt64Max), kBigIntUnsigned, false), Variant(1.8446744073709552e19));
    EXPECT_EQ(converter.ToInteger(Variant(false), Bare(dtBoolean), false), Variant(0));
    // Looks at the payload type alone: a value this large must stay unsigned when it is already an
    // integer.
    EXPECT_EQ(converter.ToInteger(Variant(kUInt64Max), kBigIntUnsigned, false).Type(), rtl::varUInt64);
    // Sixty-four members fill the whole mask, so the set with all of them is the unsigned maximum
    // and must not be read as -1.
    const TDatatypeCharacteristics set64 = SetCharacteristics(std::vector<std::string>(64, "m"), 65001);
    EXPECT_EQ(converter.ToFloat(Variant(kUInt64Max), set64, false), Variant(1.8446744073709552e19));

    // The text is tested as a fractional number. Rounding it to an integer first would make
    // "0.001" zero and so false.
    EXPECT_EQ(converter.ToBoolean(Variant("0.001"), Text(65001)), Variant(true));
    EXPECT_EQ(converter.ToBoolean(Variant("abc"), Text(65001)), Variant(false));
    EXPECT_EQ(converter.ToBoolean(Variant(0), Bare(dtInteger)), Variant(false));
    // Null stays null and does not turn into false.
    EXPECT_TRUE(converter.ToBoolean(Variant::Null(), Bare(dtInteger)).IsNull());
}

TEST_F(DataConverterTest, BinaryLiteralsReadAsBigEndianNumbers) {
    const TDatatypeCharacteristics binary = Text(-1);
    // The size is given because a plain C string would end at the zero byte. Read with the highest
    // byte first, 01 00 is 1 * 256 + 0 = 256.
    const Variant bytes(std::string("\x01\x00", 2));
    EXPECT_EQ(converter.ToInteger(bytes, binary, true), Variant(256));
    EXPECT_EQ(converter.ToFloat(bytes, binary, true), Variant(256.0));
    // Without the flag the bytes are text that is no number.
    EXPECT_EQ(converter.ToInteger(bytes, binary, false), Variant(0));
    // Eight bytes are as many as a 64-bit number holds, and the result is the unsigned maximum,
    // not -1.
    EXPECT_EQ(converter.ToInteger(Variant(std::string(8, '\xFF')), binary, true), Variant(kUInt64Max));
    // Only binary strings are literals of that kind.
    EXPECT_EQ(converter.ToInteger(Variant("12"), Text(65001), true), Variant(12));
}

TEST_F(DataConverterTest, TypelessValuesAreRejected) {
    const Variant one(1);
    const TDatatypeCharacteristics unknown = Bare(dtUnknown);
    // The lambdas have different types, so std::function lets one loop run them all against the
    // same message.
    for (const auto& action : std::vector<std::function<void()>>{
             [&] { converter.ToFloat(one, unknown, false); },
             [&] { converter.ToInteger(one, unknown, false); },
             [&] { converter.ToStringValue(one, unknown); }, [&] { converter.ToSQL(one, unknown); }})
        EXPECT_EQ(ErrorMessage(action), "Unsupported type Unknown");
    // Null is written before the type is looked at, so it needs no known type.
    EXPECT_EQ(converter.ToSQL(Variant::Null(), unknown), "NULL");
    // The message names the target first and then the source, the reverse of the argument order.
    EXPECT_EQ(ErrorMessage([&] { converter.ConvertValue(one, Bare(dtInteger), unknown); }),
              "Incompatible types Unknown and Integer");
}

TEST_F(DataConverterTest, ServerConversionsAreUnsupportedInTheBase) {
    const Variant text("2024-01-31");
    // Written as a try block to pin the exception's class along with its text. Another class would
    // not be caught here and would fail the test.
    try {
        converter.ToTime(text, Text(65001));
        // FAIL returns from the test at once, so the checks further down do not run if nothing was
        // thrown.
        FAIL() << "no error";
    } catch (const rtl::EConversionError& e) {
        EXPECT_EQ(e.Message(), "Unsupported to time conversion");
    }
    EXPECT_EQ(ErrorMessage([&] { converter.ToDate(text, Text(65001)); }), "Unsupported to date conversion");
    // A DATE source is not yet of the datetime kind, so it is refused just like text.
    EXPECT_EQ(ErrorMessage([&] { converter.ToDateTime(text, kDate); }), "Unsupported to datetime conversion");
    // A value already of the kind needs no server.
    EXPECT_EQ(converter.ToDateTime(Variant(20240131101010.0), kTimestamp), Variant(20240131101010.0));
    EXPECT_EQ(converter.ToDate(Variant(20240131), kDate), Variant(20240131));
}

// ---- Text

TEST_F(DataConverterTest, TextForms) {
    struct Case {
        TDatatypeCharacteristics characteristics;
        Variant value;
        std::string expected;
    };
    // Enum payloads count from 1: 2 prints "y", while 0 and 3, past the end, print empty text. Set
    // payloads are bit masks: 5 is binary 101 and prints "a,c". A set member with an empty name is
    // left out along with its comma, so mask 7 over a, an empty name and c also prints "a,c".
    const TDatatypeCharacteristics members = EnumCharacteristics({"x", "y"}, 65001);
    // For dates and times the payload is split into pairs of digits: 1234.5 is 00:12:34 and a
    // half. A declared type fixes the fraction digits, so DATETIME(3) pads .5 to .500 and
    // TIMESTAMP(0) drops it. Without a declared type, a text payload keeps the digits it came
    // with, .25 or .000, while a double with a fraction prints six. A sign goes in front of the
    // whole time, even where all the fields are zero, as in -00:00:00.250000.
    for (const Case& c : {
             // A scale fixes the number of decimals: 2.0 with scale 3 prints "2.000", and 2.5 with
             // scale 0 rounds away from zero to "3". When rounding leaves nothing but zeros the
             // minus sign goes too, so -0.001 with scale 2 prints "0.00". Without a scale the
             // number prints with no padding.
             Case{FloatCharacteristics(2), Variant(3.14159), "3.14"},
             Case{FloatCharacteristics(254), Variant(3.14159), "3.14159"},
             Case{FloatCharacteristics(254), Variant(1e20), "1e20"},
             // The server writes small numbers in full down to 1e-15, and with an exponent below.
             Case{FloatCharacteristics(254), Variant(0.000001234), "0.000001234"},
             Case{FloatCharacteristics(254), Variant(-1.5e-7), "-0.00000015"},
             Case{FloatCharacteristics(254), Variant(1.5e-15), "0.0000000000000015"},
             Case{FloatCharacteristics(254), Variant(1e-16), "1e-16"},
             Case{FloatCharacteristics(254), Variant(1.234e-30), "1.234e-30"},
             Case{FloatCharacteristics(254), Variant(-0.5), "-0.5"},
             Case{FloatCharacteristics(3), Variant(2.0), "2.000"},
             Case{FloatCharacteristics(0), Variant(2.5), "3"},
             Case{FloatCharacteristics(2), Variant(-0.001), "0.00"},
             Case{FloatCharacteristics(10), Dec("12345678901234567890.0123456789"),
                  "12345678901234567890.0123456789"},
             Case{FloatCharacteristics(30), Dec("-0.000000000000000000000000000001"),
                  "-0.000000000000000000000000000001"},
             // A quotient's working digits show rounded to the type's scale.
             Case{FloatCharacteristics(4), Dec("-0.666666666"), "-0.6667"},
             Case{kTime, Variant(1234.5), "00:12:34.500000"},
             Case{kTime, Variant(-1234), "-00:12:34"},
             Case{kTime, Variant(8385959), "838:59:59"},
             Case{kTime, Variant(123456.123456), "12:34:56.123456"},
             Case{kTime, Variant(-0.25), "-00:00:00.250000"},
             Case{kDate, Variant(20240131), "2024-01-31"},
             Case{kDate, Variant(0), "0000-00-00"},
             Case{kDateTime, Variant(20240131102030.0), "2024-01-31 10:20:30"},
             Case{kTimestamp, Variant(19700101000001.0), "1970-01-01 00:00:01"},
             // Fractional seconds: the payload's exact digits, as many as the type declares.
             Case{Declared(dtDateTime, "DATETIME(6)"), Variant("99991231235959.999999"),
                  "9999-12-31 23:59:59.999999"},
             Case{Declared(dtDateTime, "DATETIME(3)"), Variant("20240131102030.5"),
                  "2024-01-31 10:20:30.500"},
             Case{Declared(dtDateTime, "DATETIME(2)"), Variant(20240131102030.0), "2024-01-31 10:20:30.00"},
             Case{Declared(dtTimestamp, "TIMESTAMP(0)"), Variant("20240131102030.5"), "2024-01-31 10:20:30"},
             Case{Declared(dtTime, "TIME(1)"), Variant("-8385959.5"), "-838:59:59.5"},
             Case{Declared(dtDate, "DATE"), Variant(20240131), "2024-01-31"},
             Case{kDateTime, Variant("20240131102030.25"), "2024-01-31 10:20:30.25"},
             // A value read from the server keeps the fraction digits it was shown with.
             Case{kDateTime, DateTimeTextToNumber("2024-01-02 10:00:00.000000"),
                  "2024-01-02 10:00:00.000000"},
             Case{kTime, TimeTextToNumber("11:00:00.000"), "11:00:00.000"},
             Case{kYear, Variant(2024), "2024"},
             Case{kYear, Variant(0), "0000"},
             Case{Bare(dtBoolean), Variant(true), "1"},
             Case{Bare(dtBoolean), Variant(false), "0"},
             Case{kBigIntUnsigned, Variant(kUInt64Max), "18446744073709551615"},
             Case{kInt, Variant(-42), "-42"},
             Case{members, Variant(2), "y"},
             Case{members, Variant(0), ""},
             Case{members, Variant(3), ""},
             Case{SetCharacteristics({"a", "b", "c"}, 65001), Variant(5), "a,c"},
             Case{SetCharacteristics({"a", "", "c"}, 65001), Variant(7), "a,c"},
             Case{Text(1252), Variant("caf\xE9"), "café"},
             Case{Text(1251), Variant("\xCF\xF0\xE8"), "При"},
             Case{Text(65001), Variant("日本"), "日本"},
             Case{Text(-1), Variant(std::string("\0\xFF", 2)), std::string("\0\xFF", 2)},
         }) {
        // Text comes back as UTF-8 whatever code page it was stored in, so the single byte E9 of
        // 1252 is expected as the two bytes of é. Binary strings are the exception, their bytes
        // pass through unchanged.
        EXPECT_EQ(converter.ToStringValue(c.value, c.characteristics), Variant(c.expected)) << c.expected;
    }
    EXPECT_EQ(converter.ToWideStringValue(Variant("caf\xE9"), Text(1252)), Variant(u"café"));
    // Null stays null in both forms; it must not become empty text, which is a different value in
    // SQL.
    EXPECT_TRUE(converter.ToStringValue(Variant::Null(), kInt).IsNull());
    EXPECT_TRUE(converter.ToWideStringValue(Variant::Null(), kInt).IsNull());
}

TEST_F(DataConverterTest, SqlLiterals) {
    struct Case {
        TDatatypeCharacteristics characteristics;
        Variant value;
        std::string expected;
    };
    // Text in a character set other than the default gets an introducer such as _utf8mb4, and
    // quotes inside are doubled. Backslashes, control characters and bytes that are not valid
    // UTF-8 switch the whole literal to hexadecimal: "a\b" becomes 61 5C 62. The server reads a
    // backslash in quotes differently under NO_BACKSLASH_ESCAPES, and hexadecimal means the same
    // in both modes. Byte E9 of 1252 goes the same way, while é in UTF-8 stays quoted.
    for (const Case& c : {
             // Numbers and booleans are written bare, dates and times in quotes. Values are
             // printed as they are, without being fitted first: the year 69 stays 69 and not 2069.
             // Enums and sets are written as member names and not as numbers, so index 2 of x and
             // it's gives the doubled quote of 'it''s'.
             Case{Text(65001), Variant("abc"), "_utf8mb4'abc'"},
             Case{Text(1200), Variant("abc"), "_utf8mb4'abc'"},
             Case{Text(65001), Variant("O'Brien"), "_utf8mb4'O''Brien'"},
             Case{Text(65001), Variant("a\\b"), "_utf8mb4 X'615C62'"},
             Case{Text(65001), Variant("a\nb"), "_utf8mb4 X'610A62'"},
             Case{Text(65001), Variant("é"), "_utf8mb4'é'"},
             Case{Text(65001), Variant(""), "_utf8mb4''"},
             Case{Text(65001), Variant("\xFF"), "_utf8mb4 X'FF'"},
             Case{Text(1252), Variant("abc"), "'abc'"},
             Case{Text(-2), Variant("it's"), "'it''s'"},
             Case{Text(1252), Variant("caf\xE9"), "_latin1 X'636166E9'"},
             Case{Text(1250), Variant("x"), "_latin2'x'"},
             Case{Text(-1), Variant("ab"), "_binary'ab'"},
             Case{Text(-1), Variant(std::string("\0'", 2)), "_binary X'0027'"},
             Case{kInt, Variant(-42), "-42"},
             Case{kBigIntUnsigned, Variant(kUInt64Max), "18446744073709551615"},
             Case{kYear, Variant(69), "69"},
             // Text, which CONCAT shows as the server shows the zero year.
             Case{kYear, Variant(0), "'0000'"},
             Case{FloatCharacteristics(2), Variant(3.14159), "3.14"},
             Case{FloatCharacteristics(254), Variant(0.1), "0.1"},
             Case{FloatCharacteristics(30),
                  Dec("-99999999999999999999999999999999999.999999999999999999999999999999"),
                  "-99999999999999999999999999999999999.999999999999999999999999999999"},
             Case{Bare(dtBoolean), Variant(true), "TRUE"},
             Case{Bare(dtBoolean), Variant(false), "FALSE"},
             Case{kDate, Variant(20240131), "'2024-01-31'"},
             Case{kTime, Variant(-1234.5), "'-00:12:34.500000'"},
             Case{kDateTime, Variant(20240131102030.0), "'2024-01-31 10:20:30'"},
             Case{EnumCharacteristics({"x", "it's"}, 1252), Variant(2), "_utf8mb4'it''s'"},
             Case{SetCharacteristics({"a", "b", "c"}, 65001), Variant(6), "_utf8mb4'b,c'"},
             Case{kInt, Variant::Null(), "NULL"},
         }) {
        // ToSQL returns a plain string, unlike ToStringValue, so a null value is the bare word
        // NULL.
        EXPECT_EQ(converter.ToSQL(c.value, c.characteristics), c.expected) << c.expected;
    }
}

TEST_F(DataConverterTest, SqlLiteralsNeedNoIntroducerInTheDefaultCharacterSet) {
    // Switching the default reverses which strings need an introducer: UTF-8 text loses its own
    // and 1252 text gains one.
    converter.SetDefaultCodePage(65001);
    EXPECT_EQ(converter.ToSQL(Variant("abc"), Text(65001)), "'abc'");
    // Code page 1200 is held as UTF-8, so it counts as the default character set here too.
    EXPECT_EQ(converter.ToSQL(Variant("abc"), Text(1200)), "'abc'");
    EXPECT_EQ(converter.ToSQL(Variant("abc"), Text(1252)), "_latin1'abc'");
    // Hexadecimal literals always name their character set: without it they are binary.
    EXPECT_EQ(converter.ToSQL(Variant("\\"), Text(65001)), "_utf8mb4 X'5C'");
    // An introducer needs the name of a character set. Code page 437 has none here, so the call
    // throws and no unmarked literal is written.
    EXPECT_EQ(ErrorMessage([&] { converter.ToSQL(Variant("x"), Text(437)); }), "Unknown codepage 437");
}

// ---- Comparing

struct CompareCase {
    const char* name;
    TDatatypeCharacteristics c1;
    Variant v1;
    TDatatypeCharacteristics c2;
    Variant v2;
    // The expected order as a sign: -1 when the first value sorts lower, 0 when equal and 1 when
    // higher.
    int expected;
};

class DataConverterCompareTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(DataConverterCompareTest, ComparesAsTheServer) {
    TDataConverter converter;
    const CompareCase& c = GetParam();
    const int result = converter.Compare(c.v1, c.v2, c.c1, c.c2);
    // Just the sign of the result matters, so it is reduced to -1, 0 or 1 before the check;
    // Compare may return other magnitudes.
    EXPECT_EQ((result > 0) - (result < 0), c.expected) << c.name;
    // Swapping the operands must flip the sign. This catches a mixed pair, such as a number and
    // text, that is handled differently depending on which side it is on. The characteristics have
    // to be swapped along with the values.
    const int reverse = converter.Compare(c.v2, c.v1, c.c2, c.c1);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.expected) << c.name << " reversed";
}

// Text of this type compares by collation and not by bytes. Case and accents fold, so é equals E,
// and the shorter string is padded with spaces: "abc  " equals "ABC". A tab sorts below that
// space, which puts "a" with a tab before "a" alone. Leading spaces count. With a binary operand
// the bytes decide, and "abc" is above "ABC".
const TDatatypeCharacteristics kUtf8 = Text(65001);
// What an enum compares by depends on the other side. Against a number its index counts, so 2
// equals 2. Against text its name counts, so "y" is above "2". Two enums compare by name, y above
// a, even though both indexes are 2.
const TDatatypeCharacteristics kXY = EnumCharacteristics({"x", "y"}, 65001);

// Null sorts below everything else and equals null. Integers compare exactly: 9007199254740993 is
// 2 to the 53rd plus 1, which no double can hold. Signed and unsigned mix without wrapping, so
// unsigned 5 is above -1. Decimals are exact among themselves and against integers, but against
// text both sides become doubles, so 0.10000000000000000001 equals "0.1". A number against text
// compares as numbers: 10 is above "9", though as text it would be below. A DATE counts as
// midnight of its day, so a microsecond later is greater.
INSTANTIATE_TEST_SUITE_P(
    Values, DataConverterCompareTest,
    ::testing::Values(
        CompareCase{"trailing spaces pad", kUtf8, Variant("abc  "), kUtf8, Variant("ABC"), 0},
        CompareCase{"microseconds count", kDateTime, Variant("99991231235959.999999"), kDateTime,
                    Variant("99991231235959.999998"), 1},
        CompareCase{"date as midnight", kDate, Variant(20240131), kDateTime, Variant("20240131000000.000001"),
                    -1},
        CompareCase{"exact and rounded payloads", kDateTime, Variant("20240131102030.500"), kDateTime,
                    Variant(20240131102030.5), 0},
        CompareCase{"leading spaces count", kUtf8, Variant(" abc"), kUtf8, Variant("abc"), -1},
        CompareCase{"accents fold", kUtf8, Variant("é"), kUtf8, Variant("E"), 0},
        CompareCase{"sharp s", kUtf8, Variant("ß"), kUtf8, Variant("s"), 0},
        CompareCase{"tab below the pad", kUtf8, Variant("a\t"), kUtf8, Variant("a"), -1},
        CompareCase{"prefix", kUtf8, Variant("a"), kUtf8, Variant("ab"), -1},
        CompareCase{"emoji weigh alike", kUtf8, Variant("😀"), kUtf8, Variant("😁"), 0},
        CompareCase{"latin1 and utf8", Text(1252), Variant("caf\xE9"), kUtf8, Variant("CAFE"), 0},
        CompareCase{"binary is exact", Text(-1), Variant("abc"), kUtf8, Variant("ABC"), 1},
        CompareCase{"binary prefix", Text(-1), Variant("ab"), Text(-1), Variant("ab "), -1},
        CompareCase{"null and null", kInt, Variant::Null(), kUtf8, Variant::Null(), 0},
        CompareCase{"null first", kInt, Variant::Null(), kInt, Variant(0), -1},
        CompareCase{"null and empty text", kUtf8, Variant::Null(), kUtf8, Variant(""), -1},
        CompareCase{"number and text", kInt, Variant(10), kUtf8, Variant("9"), 1},
        CompareCase{"number and prefix", kUtf8, Variant("10abc"), kInt, Variant(10), 0},
        CompareCase{"integer and float", kInt, Variant(5), FloatCharacteristics(1), Variant(5.0), 0},
        CompareCase{"double and decimal to the last bit", FloatCharacteristics(kScaleNotSpecified),
                    Variant(0.1 * 3), FloatCharacteristics(1), Variant(0.3), 1},
        CompareCase{"doubles to the last bit", FloatCharacteristics(kScaleNotSpecified), Variant(0.1 + 0.2),
                    FloatCharacteristics(kScaleNotSpecified), Variant(0.3), 1},
        CompareCase{"integer and decimal beyond a double", Column(8), Variant(9007199254740993),
                    FloatCharacteristics(1), Variant(9007199254740992.0), 1},
        CompareCase{"decimals in their 30th decimal", FloatCharacteristics(30),
                    Dec("12345678901234567890123456789012345.123456789012345678901234567890"),
                    FloatCharacteristics(30),
                    Dec("12345678901234567890123456789012345.123456789012345678901234567891"), -1},
        CompareCase{"decimal and the largest integer", FloatCharacteristics(1), Dec("9223372036854775807.1"),
                    Column(8), Variant(kInt64Max), 1},
        CompareCase{"decimal and the largest unsigned", FloatCharacteristics(1),
                    Dec("18446744073709551615.0"), kBigIntUnsigned, Variant(kUInt64Max), 0},
        CompareCase{"decimal and text to the last bit", FloatCharacteristics(20),
                    Dec("0.10000000000000000001"), kUtf8, Variant("0.1"), 0},
        CompareCase{"unsigned above signed", kBigIntUnsigned, Variant(kUInt64Max), Column(8),
                    Variant(kInt64Max), 1},
        CompareCase{"signed integers", kInt, Variant(-3), kInt, Variant(2), -1},
        CompareCase{"equal integers", Column(1), Variant(-7), kInt, Variant(-7), 0},
        CompareCase{"small unsigned and negative", kBigIntUnsigned, Variant(5), kInt, Variant(-1), 1},
        CompareCase{"exact big integers", Column(8), Variant(9007199254740993), Column(8),
                    Variant(9007199254740992), 1},
        CompareCase{"year as number", kYear, Variant(2024), kInt, Variant(2024), 0},
        CompareCase{"boolean as number", Bare(dtBoolean), Variant(true), kInt, Variant(1), 0},
        CompareCase{"date and datetime", kDate, Variant(20240131), kDateTime, Variant(20240131000000.0), 0},
        CompareCase{"date before datetime", kDate, Variant(20240131), kTimestamp, Variant(20240131000001.0),
                    -1},
        CompareCase{"times", kTime, Variant(100000), kTime, Variant(90000), 1},
        CompareCase{"enum and number", kXY, Variant(2), kInt, Variant(2), 0},
        CompareCase{"enum and text", kXY, Variant(2), kUtf8, Variant("Y"), 0},
        CompareCase{"enum and digits", kXY, Variant(2), kUtf8, Variant("2"), 1},
        CompareCase{"enums by name", kXY, Variant(2), EnumCharacteristics({"b", "a"}, 65001), Variant(2), 1},
        CompareCase{"set and text", SetCharacteristics({"a", "b"}, 65001), Variant(3), kUtf8, Variant("A,B"),
                    0},
        CompareCase{"set in member order", SetCharacteristics({"a", "b"}, 65001), Variant(3), kUtf8,
                    Variant("b,a"), -1}));

// ---- Members

TEST_F(DataConverterTest, EnumMembersByNameOrIndex) {
    const TDatatypeCharacteristics xy = EnumCharacteristics({"x", "y"}, 65001);
    struct Case {
        TDatatypeCharacteristics source;
        Variant value;
        // Members count from 1, and 0 stands for no member, which is where input that matches
        // nothing ends up.
        std::int64_t expected;
    };
    // Text is first looked up as a name, ignoring case and trailing spaces but not leading ones:
    // "Y  " finds y and " Y " finds nothing. Failing that, it is read as an index, so "2" is y and
    // "3" is out of range and gives 0. Numbers are cut and not rounded, 1.6 to 1. An enum source
    // is matched by name: y is index 1 in the source and 2 in the target.
    for (const Case& c :
         {Case{kUtf8, Variant("2"), 2}, Case{kUtf8, Variant("3"), 0}, Case{kUtf8, Variant("0"), 0},
          Case{kUtf8, Variant("Y  "), 2}, Case{kUtf8, Variant(" Y "), 0}, Case{kUtf8, Variant("z"), 0},
          Case{kUtf8, Variant(""), 0}, Case{kUtf8, Variant("99999999999999999999"), 0},
          Case{kInt, Variant(1), 1}, Case{kInt, Variant(-1), 0},
          Case{FloatCharacteristics(1), Variant(1.6), 1},
          Case{EnumCharacteristics({"y"}, 65001), Variant(1), 2}}) {
        EXPECT_EQ(converter.ToEnum(c.value, c.source, xy), Variant(c.expected)) << c.value.AsString();
    }
    // A member's name wins over the index it spells.
    const TDatatypeCharacteristics digits = EnumCharacteristics({"2", "1"}, 65001);
    // The text "1" is the name of the second member, so the result is 2. The number 1 in the next
    // check is an index and stays 1.
    EXPECT_EQ(converter.ToEnum(Variant("1"), kUtf8, digits), Variant(2));
    EXPECT_EQ(converter.ToEnum(Variant(1), kInt, digits), Variant(1));
}

TEST_F(DataConverterTest, SetMembersByNamesOrMask) {
    // The members weigh 1, 2, 4 and 8. The last name contains a space, which shows that commas
    // alone separate names.
    const TDatatypeCharacteristics abc = SetCharacteristics({"a", "b", "c", "a b"}, 65001);
    struct Case {
        TDatatypeCharacteristics source;
        Variant value;
        std::int64_t expected;
    };
    // The text is split at commas and the bits of known names are added: "a,c" is 1 + 4 = 5.
    // Unknown and empty parts are skipped. Spaces after a name are ignored but those before it
    // count, so "c, a" finds just c and gives 4. Text that is a number and no member name is a
    // mask, cut to the members there are: "255" gives 15. Fractions are cut, 2.6 to 2.
    for (const Case& c :
         {Case{kUtf8, Variant("a,c"), 5}, Case{kUtf8, Variant("A,C"), 5}, Case{kUtf8, Variant("a b"), 8},
          Case{kUtf8, Variant("c, a"), 4}, Case{kUtf8, Variant("c ,a"), 5}, Case{kUtf8, Variant("a,,c"), 5},
          Case{kUtf8, Variant("a,zz,c"), 5}, Case{kUtf8, Variant("5"), 5}, Case{kUtf8, Variant("255"), 15},
          Case{kUtf8, Variant(""), 0}, Case{kInt, Variant(7), 7},
          Case{FloatCharacteristics(1), Variant(2.6), 2}}) {
        EXPECT_EQ(converter.ToSet(c.value, c.source, abc), Variant(c.expected)) << c.value.AsString();
    }
    const TDatatypeCharacteristics twoMembers = SetCharacteristics({"a", "b"}, 65001);
    // Bits past the last member are dropped: 7 is binary 111, and two members leave 11, which is
    // 3.
    EXPECT_EQ(converter.ToSet(Variant(7), kInt, twoMembers), Variant(3));
    const TDatatypeCharacteristics digits = SetCharacteristics({"1", "2", "3"}, 65001);
    // "3" names the third member, whose bit is 4. "4" names no member and is read as the mask 4,
    // which is the same member. The number 3 is a mask from the start and sets the first two
    // members.
    EXPECT_EQ(converter.ToSet(Variant("3"), kUtf8, digits), Variant(4));
    EXPECT_EQ(converter.ToSet(Variant("4"), kUtf8, digits), Variant(4));
    EXPECT_EQ(converter.ToSet(Variant(3), kInt, digits), Variant(3));
}

TEST_F(DataConverterTest, SetOfManyMembersUsesEveryBit) {
    std::vector<std::string> names;
    // Makes m0 to m69, six more than a 64-bit mask can hold.
    for (int i = 0; i < 70; ++i)
        names.push_back("m" + std::to_string(i));
    const TDatatypeCharacteristics forty = SetCharacteristics({names.begin(), names.begin() + 40}, 65001);
    const Variant mask = converter.ToSet(Variant("m0,m35"), kUtf8, forty);
    // The 1 is widened before the shift, because shifting a 32-bit int by 35 is undefined. Bit 35
    // belongs to m35, since the names count from 0.
    EXPECT_EQ(mask, Variant((std::int64_t{1} << 35) | 1));
    EXPECT_EQ(TDataConverter::SetMemberNames(forty.Values, static_cast<std::uint64_t>(mask.AsInt64())),
              "m0,m35");

    // The 64th member is the sign bit of the mask; members past it are never set or listed.
    const TDatatypeCharacteristics seventy = SetCharacteristics(names, 65001);
    // m64 is a member of the type but has no bit in the mask, so it is skipped like an unknown
    // name and m63 alone is set.
    const Variant high = converter.ToSet(Variant("m63,m64"), kUtf8, seventy);
    EXPECT_EQ(high, Variant(std::uint64_t{1} << 63));
    EXPECT_EQ(converter.ToStringValue(high, seventy), Variant("m63"));
    const std::string all = TDataConverter::SetMemberNames(names, kUInt64Max);
    // Sixty-four names have 63 commas between them. With all 70 listed there would be 69.
    EXPECT_EQ(std::count(all.begin(), all.end(), ','), 63);
    EXPECT_TRUE(all.ends_with(",m63"));
}

TEST_F(DataConverterTest, MemberNameHelpers) {
    const std::vector<std::string> names{"x", "y"};
    EXPECT_EQ(TDataConverter::EnumMemberName(1, names), "x");
    // Index 0, an index past the end and a negative one all give empty text, with no exception.
    EXPECT_EQ(TDataConverter::EnumMemberName(0, names), "");
    EXPECT_EQ(TDataConverter::EnumMemberName(3, names), "");
    EXPECT_EQ(TDataConverter::EnumMemberName(-1, names), "");
    // Bits count from 0, so 63 is the highest valid position. Bit 64 must raise an assertion,
    // since a shift by the full width is undefined in C++.
    EXPECT_TRUE(IsBitSet(SetBit(0, 63), 63));
    EXPECT_FALSE(IsBitSet(SetBit(0, 62), 63));
    EXPECT_THROW(SetBit(0, 64), rtl::EAssertionFailed);
}

// ---- Converting between kinds

TEST_F(DataConverterTest, ConvertValueToEachKind) {
    // The year is what remains after the last four digits: 20240131 / 10000 = 2024.
    EXPECT_EQ(converter.ConvertValue(Variant(20240131), kDate, kYear), Variant(2024));
    EXPECT_EQ(converter.ConvertValue(Variant(20240131102030.0), kDateTime, kYear), Variant(2024));
    // A time goes the same way, and 103000 / 10000 leaves the hours, 10. The result is not fitted
    // to the range of YEAR here; NormalizeValue is the method that does that.
    EXPECT_EQ(converter.ConvertValue(Variant(103000), kTime, kYear), Variant(10));
    EXPECT_EQ(converter.ConvertValue(Variant("2024"), kUtf8, kYear), Variant(2024));
    // Text that reads as the number zero becomes the year 2000, unlike the number 0, which
    // NormalizeValue keeps as the zero year. The exceptions follow below: exactly "0000" is the
    // zero year, and so is text without any number.
    for (const char* zero : {"0", "00", "000", " 0", "0.0", "00abc"})
        EXPECT_EQ(converter.ConvertValue(Variant(zero), kUtf8, kYear), Variant(2000)) << zero;
    EXPECT_EQ(converter.ConvertValue(Variant("0000"), kUtf8, kYear), Variant(0));
    EXPECT_EQ(converter.ConvertValue(Variant("abc"), kUtf8, kYear), Variant(0));
    EXPECT_EQ(converter.ConvertValue(Variant("12.7"), kUtf8, kInt), Variant(13));
    EXPECT_EQ(converter.ConvertValue(Variant(7), kInt, FloatCharacteristics(2)), Variant(7.0));
    EXPECT_EQ(converter.ConvertValue(Variant("x"), kUtf8, Bare(dtBoolean)), Variant(false));
    EXPECT_EQ(converter.ConvertValue(Variant(3.5), FloatCharacteristics(254), kUtf8), Variant("3.5"));
    EXPECT_EQ(converter.ConvertValue(Variant(20240131), kDate, Text(1252)), Variant("2024-01-31"));
    // Text moves between code pages; other kinds' text is UTF-8 and is moved too.
    EXPECT_EQ(converter.ConvertValue(Variant("café"), kUtf8, Text(1252)), Variant("caf\xE9"));
    EXPECT_EQ(converter.ConvertValue(Variant("caf\xE9"), Text(1252), kUtf8), Variant("café"));
    const TDatatypeCharacteristics accented = EnumCharacteristics({"é"}, 65001);
    // Member names are converted like other text, so the é of the enum arrives as the single byte
    // E9 of 1252.
    EXPECT_EQ(converter.ConvertValue(Variant(1), accented, Text(1252)), Variant("\xE9"));
    EXPECT_EQ(converter.ConvertValue(Variant("B"), kUtf8, EnumCharacteristics({"a", "b"}, 65001)),
              Variant(2));
    EXPECT_EQ(converter.ConvertValue(Variant("b,a"), kUtf8, SetCharacteristics({"a", "b"}, 65001)),
              Variant(3));
    // Null passes before the kinds are compared, so even an unknown target does not throw.
    EXPECT_TRUE(converter.ConvertValue(Variant::Null(), kUtf8, Bare(dtUnknown)).IsNull());
}

TEST_F(DataConverterTest, RecodeString) {
    EXPECT_EQ(converter.RecodeString(Variant("é"), 65001, 1252), Variant("\xE9"));
    EXPECT_EQ(converter.RecodeString(Variant("\xE9"), 1252, 65001), Variant("é"));
    EXPECT_EQ(converter.RecodeString(Variant("\xE9"), 1252, 1251), Variant("?"));     // no é in cp1251
    EXPECT_EQ(converter.RecodeString(Variant("\xC0"), 1251, 20866), Variant("\xE1")); // А in KOI8-R
    // Moving to 1200 leaves the UTF-8 bytes as they are, because strings of that code page are
    // held as UTF-8.
    EXPECT_EQ(converter.RecodeString(Variant("é"), 65001, 1200), Variant("é"));
    // Binary on either side turns recoding off: the byte E9 comes back unchanged although it is
    // not valid UTF-8.
    EXPECT_EQ(converter.RecodeString(Variant("\xE9"), -1, 65001), Variant("\xE9"));
    EXPECT_EQ(converter.RecodeString(Variant("é"), 65001, -1), Variant("é"));
    // A UTF-16 payload is converted from what it really holds, even though 65001 is passed as its
    // source.
    EXPECT_EQ(converter.RecodeString(Variant(u"é"), 65001, 1252), Variant("\xE9"));
    // The source -2 is resolved to the default 1252 first, where E9 is é.
    EXPECT_EQ(converter.RecodeString(Variant("\xE9"), -2, 65001), Variant("é"));
}

// ---- Date helpers

TEST(DataConverterDatesTest, TextAndNumbers) {
    EXPECT_EQ(DateTextToNumber("2024-01-31"), 20240131);
    // Unreadable text gives the zero date and no exception, and the time helper does the same with
    // "x" and empty text.
    EXPECT_EQ(DateTextToNumber("junk"), 0);
    EXPECT_EQ(DateTimeTextToNumber("2024-01-31 10:20:30"), 20240131102030.0);
    // A fraction stays exact, as the text of the number.
    EXPECT_EQ(DateTimeTextToNumber("2024-01-31 10:20:30.5"), Variant("20240131102030.5"));
    // A double near 10 to the 14th moves in steps of 1/64, about 0.016, so microseconds could not
    // survive in one. The text of the number keeps all 20 digits.
    EXPECT_EQ(DateTimeTextToNumber("9999-12-31 23:59:59.999999"), Variant("99991231235959.999999"));
    // Zeros too: the server shows them where the type has fraction digits.
    EXPECT_EQ(DateTimeTextToNumber("2024-01-31 10:20:30.000"), Variant("20240131102030.000"));
    EXPECT_EQ(TimeTextToNumber("11:00:00.000"), Variant("110000.000"));
    // The sign covers the whole packed number: minus 00:12:34 is -1234, its leading zeros gone.
    EXPECT_EQ(TimeTextToNumber("-00:12:34"), -1234);
    EXPECT_EQ(TimeTextToNumber("-838:59:59.5"), Variant("-8385959.5"));
    EXPECT_EQ(TimeTextToNumber(""), 0);
    EXPECT_EQ(TimeTextToNumber("x"), 0);
    EXPECT_EQ(DateNumberToYear(20240131), 2024);
    EXPECT_EQ(DateNumberToYear(0), 0);
    // A datetime has ten digits after the year, six more than a date, so it needs its own helper.
    EXPECT_EQ(DateTimeNumberToYear(19991231235959.0), 1999);
    // The year is padded to four digits and not expanded: 240131 is the year 24, not 2024.
    EXPECT_EQ(DateNumberToText(240131), "0024-01-31");
    // Zero prints as the zero date with a zero time, the form MySQL itself uses, and is not an
    // error.
    EXPECT_EQ(DateTimeNumberToText(0), "0000-00-00 00:00:00");
}

} // namespace
} // namespace core
