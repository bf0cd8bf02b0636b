/*
 * Builds the descriptions that tell the converter how to read a payload, and supplies the shared
 * values that stand for NULL and DEFAULT. The description builders all end in
 * MakeDatatypeCharacteristics, which is where the scale is limited. Descriptions that depend on
 * the kind alone come from a table filled on first use and handed out by reference. The two null
 * values are also made on first use and live until the program ends, so callers share them instead
 * of making their own. The Variant helpers at the end turn a Null payload into the zero of a plain
 * C++ type.
 */
#include "core/uDataTypes.h"

#include <algorithm>

#include "core/uDataValues.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"

namespace core {

namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// NULL, and the DEFAULT keyword, as a value.
class TNullDataValue : public IRODataValue {
public:
    const TDatatypeCharacteristics& GetCharacteristics() const override {
        // One description serves both instances, so the returned reference stays valid whichever
        // of them was asked.
        static const TDatatypeCharacteristics null = [] {
            TDatatypeCharacteristics result;
            result.TypeName = "NULL";
            return result;
        }();
        return null;
    }
    rtl::Variant AsString() const override { return rtl::Variant::Null(); }
    rtl::Variant AsWideString() const override { return rtl::Variant::Null(); }
    rtl::Variant AsFloat() const override { return rtl::Variant::Null(); }
    rtl::Variant AsVariant() const override { return rtl::Variant::Null(); }
    const rtl::Variant& Payload() const override {
        static const rtl::Variant null = rtl::Variant::Null();
        return null;
    }
    rtl::Variant AsInteger() const override { return rtl::Variant::Null(); }
    rtl::Variant AsBoolean() const override { return rtl::Variant::Null(); }
    std::string AsSQL() const override { return "NULL"; }
    std::shared_ptr<IRODataValue> Clone() const override { return Self(); }
    std::shared_ptr<IRODataValue> ConvertTo(const TDatatypeCharacteristics&) const override { return Self(); }
    // Null equals Null here, unlike in SQL, and comes before everything else: against a payload of
    // 5 the result is -1, against another Null it is 0. NULL and DEFAULT therefore compare equal,
    // and only the identity of the instance tells them apart.
    int Compare(const std::shared_ptr<IRODataValue>& other) const override {
        RTL_ASSERT(other);
        return other->AsVariant().IsNull() ? 0 : -1;
    }
    bool IsNull() const override { return true; }
    bool Equals(const std::shared_ptr<IRODataValue>& other) const override { return Compare(other) == 0; }

private:
    // Clone and ConvertTo hand out the shared instance they were called on.
    std::shared_ptr<IRODataValue> Self() const {
        // A bare this cannot become an owning pointer, so the instance is recognised by address.
        // Whatever is not the NULL instance is taken for DEFAULT, which holds only while these two
        // are the sole objects of the class.
        const auto null = NullDataValue();
        return null.get() == this ? null : DefaultDataValue();
    }
};

} // namespace

TDatatypeCharacteristics MakeDatatypeCharacteristics(TDataType dataType, std::int32_t codePage,
                                                     std::uint8_t scale, std::int64_t length,
                                                     std::uint64_t maxValue, std::int64_t minValue,
                                                     std::string typeName) {
    TDatatypeCharacteristics result;
    result.DataType = dataType;
    result.Length = length;
    result.MaxValue = maxValue;
    result.MinValue = minValue;
    // The marker for an unspecified scale bypasses the limit, which could otherwise turn it into
    // an ordinary scale.
    result.Scale = scale == kScaleNotSpecified ? scale : std::min(scale, kMaxScale);
    result.CodePage = codePage;
    result.TypeName = std::move(typeName);
    return result;
}

TDatatypeCharacteristics StringCharacteristics(std::int32_t codePage, std::int64_t length) {
    return MakeDatatypeCharacteristics(dtString, codePage, 0, length, kInt64Max, kInt64Min, {});
}

TDatatypeCharacteristics Utf8StringCharacteristics() {
    return StringCharacteristics(rtl::kCodePageUtf8, kUnlimitedLength);
}

TDatatypeCharacteristics FloatCharacteristics(std::uint8_t scale) {
    return MakeDatatypeCharacteristics(dtFloat, rtl::kCodePageBinary, scale, kUnlimitedLength, kInt64Max,
                                       kInt64Min, {});
}

// The member names are copied, so the caller's list may go away afterwards. The range is 0 to 0
// and the length is fixed whatever the members are; what limits such a value is the list.
TDatatypeCharacteristics EnumSetCharacteristics(TDataType dataType, const std::vector<std::string>& values,
                                                std::int32_t codePage) {
    RTL_ASSERT(dataType == dtEnum || dataType == dtSet);
    TDatatypeCharacteristics result =
        MakeDatatypeCharacteristics(dataType, codePage, 0, kEnumSetLength, 0, 0, {});
    result.Values = values;
    return result;
}

TDatatypeCharacteristics EnumCharacteristics(const std::vector<std::string>& values, std::int32_t codePage) {
    return EnumSetCharacteristics(dtEnum, values, codePage);
}

TDatatypeCharacteristics SetCharacteristics(const std::vector<std::string>& values, std::int32_t codePage) {
    return EnumSetCharacteristics(dtSet, values, codePage);
}

namespace {

using TBareCharacteristics = std::array<TDatatypeCharacteristics, DataTypeNames.size()>;

// Out of line: made once, while the look-up runs for every value computed on the client and stays a
// few instructions.
[[gnu::noinline, gnu::cold]] TBareCharacteristics MakeBareCharacteristics() {
    TBareCharacteristics result;
    // The index doubles as the type's number, so entry 3 describes the type numbered 3. This needs
    // the enumerators to run from 0 without gaps, in step with DataTypeNames. The range spans the
    // lowest signed to the highest unsigned 64-bit integer, so integers of either signedness lie
    // within it.
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] =
            MakeDatatypeCharacteristics(static_cast<TDataType>(i), rtl::kCodePageBinary, 0, kUnlimitedLength,
                                        std::numeric_limits<std::uint64_t>::max(), kInt64Min, {});
    return result;
}

} // namespace

const TDatatypeCharacteristics& BareCharacteristics(TDataType dataType) {
    static const TBareCharacteristics all = MakeBareCharacteristics();
    RTL_ASSERT(dataType < all.size());
    return all[dataType];
}

const std::shared_ptr<IRODataValue>& NullDataValue() {
    static const std::shared_ptr<IRODataValue> instance = std::make_shared<TNullDataValue>();
    return instance;
}

// Must stay an object separate from the NULL instance, since code can tell DEFAULT from NULL only
// by comparing pointers.
const std::shared_ptr<IRODataValue>& DefaultDataValue() {
    static const std::shared_ptr<IRODataValue> instance = std::make_shared<TNullDataValue>();
    return instance;
}

// The result shares ownership with the argument, so a write through it changes the same object. An
// empty pointer raises the exception too, because the cast of one is empty.
std::shared_ptr<IRWDataValue> AsRWDataValue(const std::shared_ptr<IRODataValue>& value) {
    auto result = std::dynamic_pointer_cast<IRWDataValue>(value);
    if (!result) throw rtl::Exception("Read only value");
    return result;
}

// A Null reads as 0 and cannot be told from a real 0 afterwards; callers that care must test for
// Null first. The three helpers below follow the same rule with 0, empty text and false.
std::int64_t VariantToInt64(const rtl::Variant& value) {
    return value.IsNull() ? 0 : value.AsInt64();
}

double VariantToExtended(const rtl::Variant& value) {
    return value.IsNull() ? 0 : value.AsDouble();
}

std::u16string VariantToWideString(const rtl::Variant& value) {
    return value.IsNull() ? std::u16string() : value.AsWideString();
}

bool VariantToBoolean(const rtl::Variant& value) {
    return value.IsNull() ? false : value.AsBoolean();
}

} // namespace core
