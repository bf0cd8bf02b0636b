/*
 * Checks the groundwork of values without a server: type descriptions, the shared nulls, the guard
 * on writable values and the helpers that read variants. A description is joined with a variant
 * and a converter to form a value, which the tests then compare, convert or try to write to. The
 * tests do not depend on each other's order. The two null objects outlive a single call, so they
 * are compared by address as well as by content.
 */
#include "core/uDataTypes.h"

#include <limits>

#include <gtest/gtest.h>

#include "core/uDataConverter.h"
#include "core/uDataValues.h"
#include "DataValueTesting.h"

namespace core {
namespace {

using valuetest::ErrorMessage;

// A scale of 30 stays, 40 becomes 38, and 254 passes through although it is larger, so a plain
// minimum with 38 would break the unspecified case.
TEST(DataTypesTest, BuildersCapTheScaleAtADecimalsLimitUnlessUnspecified) {
    EXPECT_EQ(MakeDatatypeCharacteristics(dtFloat, -1, 30, 10, 5, -5, "X").Scale, 30);
    EXPECT_EQ(MakeDatatypeCharacteristics(dtFloat, -1, 40, 10, 5, -5, "X").Scale, 38);
    EXPECT_EQ(MakeDatatypeCharacteristics(dtFloat, -1, 254, 10, 5, -5, "X").Scale, 254);
    EXPECT_EQ(FloatCharacteristics(39).Scale, 38);
    EXPECT_EQ(FloatCharacteristics(7).Scale, 7);

    // The numbers all differ, so swapped arguments would be noticed. Scale comes before length,
    // and the maximum before the minimum.
    const TDatatypeCharacteristics c = MakeDatatypeCharacteristics(dtInteger, 1250, 3, 11, 255, -7, "T");
    EXPECT_EQ(c.DataType, dtInteger);
    EXPECT_EQ(c.CodePage, 1250);
    EXPECT_EQ(c.Length, 11);
    EXPECT_EQ(c.MaxValue, 255u);
    EXPECT_EQ(c.MinValue, -7);
    EXPECT_EQ(c.TypeName, "T");
    EXPECT_TRUE(c.Values.empty());
}

TEST(DataTypesTest, StringAndBareDescriptions) {
    const TDatatypeCharacteristics utf8 = Utf8StringCharacteristics();
    EXPECT_EQ(utf8.DataType, dtString);
    EXPECT_EQ(utf8.CodePage, 65001);
    EXPECT_EQ(utf8.Length, kUnlimitedLength);
    EXPECT_EQ(utf8.Scale, 0);

    // A bare integer holds every signed and unsigned 64-bit number.
    const TDatatypeCharacteristics bare = BareCharacteristics(dtInteger);
    EXPECT_EQ(bare.CodePage, -1);
    // The upper bound is checked as unsigned and the lower as signed, because no single 64-bit
    // type covers both ends.
    EXPECT_EQ(bare.MaxValue, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(bare.MinValue, std::numeric_limits<std::int64_t>::min());
}

TEST(DataTypesTest, EnumAndSetDescriptionsCopyTheMembers) {
    const TDatatypeCharacteristics e = EnumCharacteristics({"a", "b", "c"}, 65001);
    EXPECT_EQ(e.DataType, dtEnum);
    EXPECT_EQ(e.Values, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(e.Length, 2147483647);
    // The numeric bounds stay zero even with three members; the number of members has to be taken
    // from Values.
    EXPECT_EQ(e.MaxValue, 0u);
    EXPECT_EQ(e.MinValue, 0);
    EXPECT_EQ(e.CodePage, 65001);
    EXPECT_EQ(SetCharacteristics({"x"}, -1).DataType, dtSet);

    // Only enum and set types may carry members, and another type fails an assertion.
    EXPECT_THROW(EnumSetCharacteristics(dtInteger, {"a"}, 65001), rtl::EAssertionFailed);
}

TEST(DataTypesTest, NullAndDefaultAreDistinctSharedNulls) {
    const auto null = NullDataValue();
    const auto def = DefaultDataValue();
    // Comparing the pointers proves that repeated calls return the same object, not just an equal
    // one.
    EXPECT_EQ(null, NullDataValue());
    EXPECT_EQ(def, DefaultDataValue());
    EXPECT_NE(null, def);

    for (const auto& v : {null, def}) {
        EXPECT_TRUE(v->IsNull());
        EXPECT_EQ(v->GetCharacteristics().DataType, dtUnknown);
        EXPECT_EQ(v->GetCharacteristics().TypeName, "NULL");
        EXPECT_EQ(v->AsSQL(), "NULL");
        for (const rtl::Variant& r :
             {v->AsString(), v->AsWideString(), v->AsFloat(), v->AsVariant(), v->AsInteger(), v->AsBoolean()})
            EXPECT_TRUE(r.IsNull());
        EXPECT_EQ(v->Clone(), v);
        // Converting to an integer returns the same object, so its type stays unknown rather than
        // becoming a typed null.
        EXPECT_EQ(v->ConvertTo(BareCharacteristics(dtInteger)), v);
    }
}

TEST(DataTypesTest, NullEqualsOnlyNull) {
    TDataConverter converter;
    const auto zero =
        std::make_shared<TRODataValue>(rtl::Variant(0), BareCharacteristics(dtInteger), &converter);
    const auto empty =
        std::make_shared<TRODataValue>(rtl::Variant(""), Utf8StringCharacteristics(), &converter);
    const auto typedNull =
        std::make_shared<TRODataValue>(rtl::Variant::Null(), BareCharacteristics(dtInteger), &converter);

    // Different null objects compare as equal, and so does a null with an integer type. Zero and
    // the empty string are real values, and null sorts before zero.
    EXPECT_EQ(NullDataValue()->Compare(DefaultDataValue()), 0);
    EXPECT_TRUE(NullDataValue()->Equals(DefaultDataValue()));
    EXPECT_TRUE(NullDataValue()->Equals(typedNull));
    EXPECT_EQ(NullDataValue()->Compare(zero), -1);
    EXPECT_FALSE(NullDataValue()->Equals(zero));
    EXPECT_FALSE(NullDataValue()->Equals(empty));
    // A missing pointer is not treated as a null value.
    EXPECT_THROW(NullDataValue()->Compare(nullptr), rtl::EAssertionFailed);
}

TEST(DataTypesTest, AsRWDataValueRefusesReadOnlyValues) {
    TDataConverter converter;
    const std::shared_ptr<IRODataValue> ro =
        std::make_shared<TRODataValue>(rtl::Variant(1), BareCharacteristics(dtInteger), &converter);
    const std::shared_ptr<IRODataValue> rw =
        std::make_shared<TRWDataValue>(rtl::Variant(1), BareCharacteristics(dtInteger), &converter);
    EXPECT_EQ(ErrorMessage([&] { AsRWDataValue(ro); }), "Read only value");
    // The shared null must be refused too, since writing to it would change it for all its
    // holders.
    EXPECT_EQ(ErrorMessage([&] { AsRWDataValue(NullDataValue()); }), "Read only value");
    EXPECT_NE(AsRWDataValue(rw), nullptr);
}

TEST(DataTypesTest, VariantHelpersReadNullAsZeroEmptyOrFalse) {
    const rtl::Variant null = rtl::Variant::Null();
    EXPECT_EQ(VariantToInt64(null), 0);
    EXPECT_EQ(VariantToExtended(null), 0.0);
    EXPECT_EQ(VariantToWideString(null), u"");
    EXPECT_FALSE(VariantToBoolean(null));

    // 2.5 gives 2 both by truncation and by rounding to even, so this line does not settle which
    // applies.
    EXPECT_EQ(VariantToInt64(rtl::Variant(2.5)), 2);
    EXPECT_EQ(VariantToExtended(rtl::Variant("12.5")), 12.5);
    EXPECT_EQ(VariantToWideString(rtl::Variant("é")), u"é");
    EXPECT_TRUE(VariantToBoolean(rtl::Variant(3)));
    // Null reads as zero, but text that is no number throws instead of falling back to zero.
    EXPECT_THROW(VariantToInt64(rtl::Variant("abc")), rtl::EConversionError);
}

} // namespace
} // namespace core
