/*
 * Wraps raw variants, digits and text in typed value objects, pairing each with the
 * characteristics that later conversions and display go by. Integers and Booleans take the bare
 * characteristics of their kind through CreateValue; decimals, strings and literals choose their
 * own scale, code page or length. The manager keeps no record of what it hands out except the two
 * Booleans, so a caller's pointer alone keeps any other value alive.
 */
#include "engine/model/uDataValueManager.h"

#include "core/uStringUtils.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"

namespace engine {

TDataValueManager::TDataValueManager(core::TDataConverter* converter) : converter_(converter) {
    RTL_ASSERT(converter_);
    // The initializer list must have set converter_ by now, because CreateValue passes it on to
    // the value.
    false_ = CreateValue(rtl::Variant(false), core::dtBoolean);
    true_ = CreateValue(rtl::Variant(true), core::dtBoolean);
}

std::shared_ptr<core::IRODataValue> TDataValueManager::CreateValue(const rtl::Variant& value,
                                                                   core::TDataType kind) const {
    return std::make_shared<core::TRODataValue>(value, core::BareCharacteristics(kind), converter_);
}

std::shared_ptr<core::IRODataValue> TDataValueManager::CreateBoolean(bool value) const {
    return value ? true_ : false_;
}

std::shared_ptr<core::IRODataValue> TDataValueManager::CreateInteger(std::int64_t value) const {
    return CreateValue(rtl::Variant(value), core::dtInteger);
}

std::shared_ptr<core::IRODataValue> TDataValueManager::CreateFloat(std::uint8_t scale,
                                                                   long double value) const {
    return std::make_shared<core::TRODataValue>(rtl::Variant(value), core::FloatCharacteristics(scale),
                                                converter_);
}

std::shared_ptr<core::IRODataValue> TDataValueManager::CreateDecimal(const rtl::TDecimal& value) const {
    return std::make_shared<core::TRODataValue>(
        rtl::Variant(value), core::FloatCharacteristics(static_cast<std::uint8_t>(value.Scale())),
        converter_);
}

std::shared_ptr<core::IRODataValue> TDataValueManager::CreateDecimal(const rtl::TDecimal& value,
                                                                     std::uint8_t scale) const {
    // Equal scales leave no extra digits to keep. A quotient of scale 8 asked for with scale 4
    // takes the other path: it shows 4 decimals but carries 8.
    if (value.Scale() == scale) return CreateDecimal(value);
    return core::TRODataValue::WithWorkingDigits(rtl::Variant(value), core::FloatCharacteristics(scale),
                                                 converter_, static_cast<std::uint8_t>(value.Scale()));
}

std::shared_ptr<core::IRODataValue> TDataValueManager::CreateString(std::string_view text,
                                                                    std::int32_t codePage) const {
    return std::make_shared<core::TRODataValue>(
        rtl::Variant(text), core::StringCharacteristics(codePage, core::kUnlimitedLength), converter_);
}

std::shared_ptr<core::IRWDataValue>
TDataValueManager::CreateVariableValue(const core::TDatatypeCharacteristics& characteristics) const {
    // NULL is only the starting state; TVariable's constructor stores the default over it.
    return std::make_shared<core::TRWDataValue>(rtl::Variant::Null(), characteristics, converter_);
}

std::shared_ptr<core::IRODataValue> TDataValueManager::CreateHexValue(std::string_view hexDigits) const {
    return CreateBinaryLiteral(core::HexToBytes(hexDigits));
}

std::shared_ptr<core::IRODataValue> TDataValueManager::CreateBitValue(std::string_view binaryDigits) const {
    return CreateBinaryLiteral(core::BitStringToBytes(binaryDigits));
}

std::shared_ptr<core::IRODataValue> TDataValueManager::CreateBinaryLiteral(std::string bytes) const {
    // The final argument sets a literal apart from a binary CreateString value and lets it read as
    // a number: 0x4142 is the text AB or 16706.
    return std::make_shared<core::TRODataValue>(
        rtl::Variant(std::move(bytes)),
        core::StringCharacteristics(rtl::kCodePageBinary, core::kUnlimitedLength), converter_, true);
}

} // namespace engine
