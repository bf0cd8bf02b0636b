/*
 * Checks how a typed data value clamps, cuts, converts, compares and copies its payload. A test
 * builds values through the fixture, which hands each one the same converter, then writes with a
 * setter or Assign and reads back through the typed getters. Writing applies the limits of the
 * target type, so the expected results are the adjusted payloads and not the inputs. Null gets its
 * own rules: it stays null through the getters and conversion, and sorts below numbers.
 */
#include "core/uDataValues.h"

#include <limits>

#include <gtest/gtest.h>

#include "core/uDataConverter.h"
#include "core/uMySQLTypes.h"
#include "DataValueTesting.h"

namespace core {
namespace {

using rtl::Variant;
using valuetest::ErrorMessage;

class DataValuesTest : public ::testing::Test {
protected:
    // The value receives the address of the fixture's converter, so it must not be used after the
    // test's fixture is gone. The last argument marks the payload as a binary literal and is off
    // unless a test asks for it.
    std::shared_ptr<TRWDataValue> Make(const Variant& value, const TDatatypeCharacteristics& c,
                                       bool binaryLiteral = false) {
        return std::make_shared<TRWDataValue>(value, c, &converter, binaryLiteral);
    }
    std::shared_ptr<TRWDataValue> Integer(std::int64_t value) { return Make(Variant(value), IntegerType()); }
    static TDatatypeCharacteristics IntegerType() { return BareCharacteristics(dtInteger); }
    // The third argument selects unsigned: false gives the range -128 to 127 here, true gives 0 to
    // 255 for the same type number.
    static TDatatypeCharacteristics TinyInt() {
        return MySQLTypeCharacteristics(1, {}, false, -2, -1, 0, "");
    }

    // GoogleTest builds a new fixture for each test, so a default code page set in one test does
    // not reach the next.
    TDataConverter converter;
};

// Each way of writing must clamp, because each is a separate entry to the payload: creation turns
// 300 into 127, SetAsInteger turns -1000 into -128, and Assign does the same with another value's
// payload.
TEST_F(DataValuesTest, IntegersAreClampedToTheirTypeOnCreationAndOnEverySet) {
    const auto tiny = Make(Variant(300), TinyInt());
    EXPECT_EQ(tiny->AsVariant(), Variant(127));
    tiny->SetAsInteger(Variant(-1000));
    EXPECT_EQ(tiny->AsInteger(), Variant(-128));
    // Text is parsed and rounded before it is stored: the leading blank is skipped and 12.7
    // becomes 13, not 12.
    tiny->SetAsString(Variant(" 12.7"));
    EXPECT_EQ(tiny->AsInteger(), Variant(13));
    tiny->SetAsBoolean(Variant(true));
    EXPECT_EQ(tiny->AsString(), Variant("1"));
    tiny->SetAsVariant(Variant(1000));
    EXPECT_EQ(tiny->AsInteger(), Variant(127));
    tiny->Assign(Integer(-1000));
    EXPECT_EQ(tiny->Payload(), Variant(-128));
    const auto unsignedTiny = Make(Variant(0), MySQLTypeCharacteristics(1, {}, true, -2, -1, 0, ""));
    unsignedTiny->Assign(Integer(-5));
    EXPECT_EQ(unsignedTiny->AsVariant(), Variant(0));
    unsignedTiny->Assign(Integer(300));
    EXPECT_EQ(unsignedTiny->AsVariant(), Variant(255));
    EXPECT_EQ(tiny->GetCharacteristics().TypeName, "TINYINT");
}

// Pairs each limit with its neighbour, to catch a comparison that is off by one: 127 is kept and
// 128 becomes 127, while for the unsigned type 0 is kept and -1 becomes 0.
TEST_F(DataValuesTest, AnIntegerAtItsTypesLimitsIsKeptAndOnePastThemIsClamped) {
    const TDatatypeCharacteristics unsignedTiny = MySQLTypeCharacteristics(1, {}, true, -2, -1, 0, "");
    const TDatatypeCharacteristics unsignedBig = MySQLTypeCharacteristics(8, {}, true, -2, -1, 0, "");
    const std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
    const struct {
        TDatatypeCharacteristics type;
        std::int64_t stored;
        Variant kept;
        bool fits;
    } cases[] = {
        {TinyInt(), 127, Variant(127), true},    {TinyInt(), 128, Variant(127), false},
        {TinyInt(), -128, Variant(-128), true},  {TinyInt(), -129, Variant(-128), false},
        {unsignedTiny, 0, Variant(0), true},     {unsignedTiny, -1, Variant(0), false},
        {unsignedTiny, 255, Variant(255), true}, {unsignedBig, int64Max, Variant(int64Max), true},
        {unsignedBig, -1, Variant(0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.TypeName + " " + std::to_string(c.stored));
        // The predicate must agree with the clamping below: it is true in just those rows where
        // the kept payload equals the stored one. Were it true for 128 into TINYINT, a caller
        // relying on it would store a value out of range.
        EXPECT_EQ(FitsIntegerType(Variant(c.stored), IntegerType(), c.type), c.fits);
        const auto target = Make(Variant(1), c.type);
        target->Assign(Integer(c.stored));
        EXPECT_EQ(target->Payload(), c.kept);
        // Creation has to give the same payload as Assign, so both routes are held to one expected
        // value.
        EXPECT_EQ(Make(Variant(c.stored), c.type)->Payload(), c.kept);
    }
    // Only a signed payload of an integer kind into an integer type is stored as it is.
    EXPECT_FALSE(FitsIntegerType(Variant(std::uint64_t{5}), IntegerType(), unsignedBig));
    // The number 5 is within the TINYINT range, so the refusal can come only from the float source
    // type. The next check refuses for the string target in the same way.
    EXPECT_FALSE(FitsIntegerType(Variant(std::int64_t{5}), BareCharacteristics(dtFloat), TinyInt()));
    EXPECT_FALSE(FitsIntegerType(Variant(std::int64_t{5}), IntegerType(), StringCharacteristics(65001, 5)));
}

// The limit of 5 counts characters, not bytes: in UTF-8 the é takes two bytes, so "abcdé" is six
// bytes long and still fits whole. Cutting by bytes would split the é.
TEST_F(DataValuesTest, StringsAreCutInCharacters) {
    const auto text = Make(Variant(""), StringCharacteristics(65001, 5));
    text->SetAsString(Variant("abcdéfg"));
    EXPECT_EQ(text->AsString(), Variant("abcdé"));
    EXPECT_EQ(text->AsWideString(), Variant(u"abcdé"));
    text->SetAsString(Variant("😀😁😂😃😄😅"));
    EXPECT_EQ(text->AsString(), Variant("😀😁😂😃😄"));
    // Each of the five emoji lies outside the basic plane and needs a surrogate pair in UTF-16,
    // hence 5 * 2 = 10 units.
    EXPECT_EQ(text->AsWideString().AsWideString().size(), 10u);
}

// Code page -2 stands for the converter's default, which is 1252 at this point. The value keeps
// the resolved number, so a later change of the default must not alter how its existing bytes are
// read.
TEST_F(DataValuesTest, DefaultCodePageIsResolvedWhenTheValueIsCreated) {
    const auto text = Make(Variant("x"), StringCharacteristics(-2, 10));
    EXPECT_EQ(text->GetCharacteristics().CodePage, 1252);
    converter.SetDefaultCodePage(65001);
    EXPECT_EQ(text->GetCharacteristics().CodePage, 1252);
    // The character set prefix follows the resolved 1252, although the converter's default is
    // 65001 by now.
    EXPECT_EQ(text->AsSQL(), "_latin1'x'");
}

TEST_F(DataValuesTest, BinaryLiteralFlagIsNotCarriedOver) {
    // The length is given because the second byte is zero, where a plain C string would end. With
    // the flag the bytes count as a big-endian number: 0x01 * 256 + 0x00 = 256.
    const auto hex =
        Make(Variant(std::string("\x01\x00", 2)), StringCharacteristics(-1, kUnlimitedLength), true);
    EXPECT_EQ(hex->AsInteger(), Variant(256));
    EXPECT_EQ(hex->AsFloat(), Variant(256.0));
    // Copies and conversions lose the flag, so the same two bytes are read as text. They hold no
    // digits, and the result is 0.
    EXPECT_EQ(hex->Clone()->AsInteger(), Variant(0));
    EXPECT_EQ(hex->CloneRW()->AsInteger(), Variant(0));
    EXPECT_EQ(hex->ConvertTo(BareCharacteristics(dtInteger))->AsInteger(), Variant(0));
}

// Equality must hold in both directions when the kinds differ, since either operand may be the one
// that drives the comparison.
TEST_F(DataValuesTest, EqualsComparesAcrossKinds) {
    const auto five = Integer(5);
    const auto fiveFloat = Make(Variant(5.0), FloatCharacteristics(1));
    EXPECT_TRUE(five->Equals(fiveFloat));
    EXPECT_TRUE(fiveFloat->Equals(five));
    EXPECT_GT(Integer(6)->Compare(fiveFloat), 0);
    EXPECT_LT(Make(Variant("abc"), Utf8StringCharacteristics())
                  ->Compare(Make(Variant("abd"), Utf8StringCharacteristics())),
              0);
    // A null pointer is a caller's error and raises, unlike a value holding SQL NULL, which
    // compares normally.
    EXPECT_THROW(five->Compare(nullptr), rtl::EAssertionFailed);
    EXPECT_THROW(five->Equals(nullptr), rtl::EAssertionFailed);
}

// Zero and the empty string are the values most easily confused with null, so both are compared
// with it from both sides.
TEST_F(DataValuesTest, NullIsEqualOnlyToNull) {
    const auto null = Make(Variant::Null(), IntegerType());
    const auto zero = Integer(0);
    const auto empty = Make(Variant(""), Utf8StringCharacteristics());
    EXPECT_TRUE(null->IsNull());
    EXPECT_FALSE(zero->Equals(null));
    EXPECT_FALSE(null->Equals(zero));
    EXPECT_FALSE(empty->Equals(NullDataValue()));
    EXPECT_FALSE(NullDataValue()->Equals(empty));
    EXPECT_TRUE(null->Equals(NullDataValue()));
    EXPECT_TRUE(null->Equals(DefaultDataValue()));
    EXPECT_TRUE(NullDataValue()->Equals(null));
    // Null sorts below every number tried, even a negative one, so ordering cannot treat it as 0.
    EXPECT_GT(Integer(-5)->Compare(null), 0);
    EXPECT_LT(null->Compare(Integer(-5)), 0);

    for (const Variant& r : {null->AsString(), null->AsWideString(), null->AsFloat(), null->AsVariant(),
                             null->AsInteger(), null->AsBoolean()})
        EXPECT_TRUE(r.IsNull());
    EXPECT_EQ(null->AsSQL(), "NULL");
    EXPECT_TRUE(null->ConvertTo(Utf8StringCharacteristics())->IsNull());
}

// "B" finds the member "b" without regard to case, and the enum payload is its position counted
// from 1, so the variant is 2 while the text is the member's own spelling.
TEST_F(DataValuesTest, ConvertToMakesANewValueOfTheTargetType) {
    const auto b = Make(Variant("B"), Utf8StringCharacteristics());
    const auto member = b->ConvertTo(EnumCharacteristics({"a", "b"}, 65001));
    EXPECT_EQ(member->AsVariant(), Variant(2));
    EXPECT_EQ(member->AsString(), Variant("b"));
    EXPECT_EQ(member->GetCharacteristics().DataType, dtEnum);
    // The result of a conversion offers no writable interface; a caller who needs to change it
    // must make a writable copy.
    EXPECT_EQ(std::dynamic_pointer_cast<IRWDataValue>(member), nullptr);

    // The date is held as the number yyyymmdd, so 20240131 converted to the year type leaves 2024.
    const auto year = Make(Variant(20240131), MySQLTypeCharacteristics(10, {}, false, -2, -1, 0, ""));
    EXPECT_EQ(year->ConvertTo(MySQLTypeCharacteristics(13, {}, false, -2, -1, 0, ""))->AsString(),
              Variant("2024"));
    EXPECT_EQ(ErrorMessage([&] { b->ConvertTo(BareCharacteristics(dtUnknown)); }),
              "Incompatible types Unknown and String");
}

// The conversion has to finish before the payload is replaced: after the failed Assign the target
// still reads 2024-01-31.
TEST_F(DataValuesTest, AssignConvertsFromTheSourceAndKeepsThePayloadOnFailure) {
    const auto target = Make(Variant(20240131), MySQLTypeCharacteristics(10, {}, false, -2, -1, 0, ""));
    // A string needs the server to become a date; the base converter cannot.
    EXPECT_EQ(ErrorMessage([&] { target->Assign(Make(Variant("2025-01-01"), Utf8StringCharacteristics())); }),
              "Unsupported to date conversion");
    EXPECT_EQ(target->AsString(), Variant("2024-01-31"));
    target->Assign(Make(Variant(20250101), MySQLTypeCharacteristics(10, {}, false, -2, -1, 0, "")));
    EXPECT_EQ(target->AsString(), Variant("2025-01-01"));
    target->Assign(NullDataValue());
    EXPECT_TRUE(target->IsNull());
    EXPECT_THROW(target->Assign(nullptr), rtl::EAssertionFailed);

    // Assign converts first and cuts afterwards: 12345 becomes the text "12345", of which three
    // characters fit.
    const auto text = Make(Variant(""), StringCharacteristics(1252, 3));
    text->Assign(Make(Variant(12345), IntegerType()));
    EXPECT_EQ(text->AsString(), Variant("123"));
}

TEST_F(DataValuesTest, ClonesAreIndependent) {
    const auto original = Integer(1);
    const auto copy = original->CloneRW();
    copy->SetAsInteger(Variant(2));
    EXPECT_EQ(original->AsInteger(), Variant(1));
    EXPECT_EQ(copy->AsInteger(), Variant(2));
    const auto readOnly = original->Clone();
    original->SetAsInteger(Variant(3));
    EXPECT_EQ(readOnly->AsInteger(), Variant(1));
}

// The payload is taken as it comes, yet the type's own rules still apply: the two-digit year 69
// becomes 2069.
TEST_F(DataValuesTest, SetAsVariantNormalisesWithoutConverting) {
    const auto year = Make(Variant(2000), MySQLTypeCharacteristics(13, {}, false, -2, -1, 0, ""));
    year->SetAsVariant(Variant(69));
    EXPECT_EQ(year->AsInteger(), Variant(2069));
    const auto text = Make(Variant(""), StringCharacteristics(65001, 2));
    // The UTF-16 text is stored as UTF-8 and cut to two characters.
    text->SetAsVariant(Variant(u"日本語"));
    EXPECT_EQ(text->AsVariant(), Variant("日本"));
}

TEST_F(DataValuesTest, CreatingWithoutConverterFails) {
    EXPECT_THROW(TRODataValue(Variant(1), BareCharacteristics(dtInteger), nullptr), rtl::EAssertionFailed);
}

} // namespace
} // namespace core
