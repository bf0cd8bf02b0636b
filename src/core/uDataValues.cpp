#include "core/uDataValues.h"

#include "core/uDataConverter.h"
#include "platform/rtl/Exception.h"

namespace core {

namespace {

TDatatypeCharacteristics WithResolvedCodePage(const TDatatypeCharacteristics& characteristics,
                                              TDataConverter* converter) {
    RTL_ASSERT(converter);
    TDatatypeCharacteristics resolved = characteristics;
    resolved.CodePage = converter->ResolveCodePage(resolved.CodePage);
    return resolved;
}

// An integer within its own type, as every integer result of an operation is, needs no fitting.
// Made in place: a value is made for every value read.
rtl::Variant Fitted(const rtl::Variant& value, const TDatatypeCharacteristics& characteristics,
                    TDataConverter* converter) {
    if (FitsIntegerType(value, characteristics, characteristics)) return value;
    return converter->NormalizeValue(value, characteristics);
}

} // namespace

TRODataValue::TRODataValue(const rtl::Variant& value, const TDatatypeCharacteristics& characteristics,
                           TDataConverter* converter, bool binaryLiteral)
    : characteristics_(WithResolvedCodePage(characteristics, converter)),
      value_(Fitted(value, characteristics_, converter)), converter_(converter),
      binaryLiteral_(binaryLiteral) {}

rtl::Variant TRODataValue::AsString() const {
    return converter_->ToStringValue(value_, characteristics_);
}

rtl::Variant TRODataValue::AsWideString() const {
    return converter_->ToWideStringValue(value_, characteristics_);
}

rtl::Variant TRODataValue::AsFloat() const {
    return converter_->ToFloat(value_, characteristics_, binaryLiteral_);
}

rtl::Variant TRODataValue::AsInteger() const {
    return converter_->ToInteger(value_, characteristics_, binaryLiteral_);
}

rtl::Variant TRODataValue::AsBoolean() const {
    if (binaryLiteral_ && !value_.IsNull()) return rtl::Variant(VariantToExtended(AsFloat()) != 0);
    return converter_->ToBoolean(value_, characteristics_);
}

std::string TRODataValue::AsSQL() const {
    return converter_->ToSQL(value_, characteristics_);
}

std::shared_ptr<TRODataValue> TRODataValue::WithWorkingDigits(const rtl::Variant& value,
                                                              const TDatatypeCharacteristics& characteristics,
                                                              TDataConverter* converter,
                                                              std::uint8_t digits) {
    TDatatypeCharacteristics working = characteristics;
    working.Scale = digits;
    auto result = std::make_shared<TRODataValue>(value, working, converter);
    result->characteristics_.Scale = characteristics.Scale;
    return result;
}

std::shared_ptr<IRODataValue> TRODataValue::Clone() const {
    // The payload as it is (it may hold more digits than the type shows); a literal's reading by
    // its bytes stays with the literal.
    auto copy = std::make_shared<TRODataValue>(rtl::Variant::Null(), characteristics_, converter_);
    copy->value_ = value_;
    return copy;
}

std::shared_ptr<IRODataValue> TRODataValue::ConvertTo(const TDatatypeCharacteristics& target) const {
    auto result = std::make_shared<TRODataValue>(rtl::Variant::Null(), target, converter_);
    result->Store(value_, characteristics_);
    return result;
}

int TRODataValue::Compare(const std::shared_ptr<IRODataValue>& other) const {
    RTL_ASSERT(other);
    return converter_->Compare(value_, other->Payload(), characteristics_, other->GetCharacteristics());
}

bool TRODataValue::Equals(const std::shared_ptr<IRODataValue>& other) const {
    return Compare(other) == 0;
}

void TRODataValue::Store(const rtl::Variant& value, const TDatatypeCharacteristics& source) {
    // The usual store into a local: an integer that the own integer type holds is taken as it is.
    if (FitsIntegerType(value, source, characteristics_))
        value_ = value.AsInt64();
    else
        StoreConverted(value, source);
}

void TRODataValue::StoreConverted(const rtl::Variant& value, const TDatatypeCharacteristics& source) {
    // An integer stored into an integer converts to itself: only the range remains to fit.
    if (characteristics_.DataType == dtInteger && source.DataType == dtInteger &&
        value.Type() == rtl::varInt64) {
        value_ = converter_->NormalizeValue(value, characteristics_);
        return;
    }
    rtl::Variant converted = converter_->ConvertValue(value, source, characteristics_);
    value_ = converter_->NormalizeValue(converted, characteristics_);
}

bool IsBinaryLiteral(const IRODataValue& value) {
    // Only text can be one: the type rules out most values without a cast.
    if (value.GetCharacteristics().DataType != dtString) return false;
    const auto* literal = dynamic_cast<const TRODataValue*>(&value);
    return literal && literal->IsBinaryLiteral();
}

void TRWDataValue::SetAsString(const rtl::Variant& utf8Text) {
    Store(utf8Text, Utf8StringCharacteristics());
}

void TRWDataValue::SetAsInteger(const rtl::Variant& value) {
    Store(value, BareCharacteristics(dtInteger));
}

void TRWDataValue::SetAsBoolean(const rtl::Variant& value) {
    Store(value, BareCharacteristics(dtBoolean));
}

void TRWDataValue::SetAsVariant(const rtl::Variant& value) {
    value_ = converter_->NormalizeValue(value, characteristics_);
}

std::shared_ptr<IRWDataValue> TRWDataValue::CloneRW() const {
    return std::make_shared<TRWDataValue>(value_, characteristics_, converter_);
}

void TRWDataValue::Assign(const std::shared_ptr<IRODataValue>& source) {
    RTL_ASSERT(source);
    Store(source->Payload(), source->GetCharacteristics());
}

} // namespace core
