// Typed SQL values: read-only and writable values with their type descriptions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/uDataTypes.h"
#include "platform/rtl/Variant.h"

namespace core {

class TDataConverter;

// A typed SQL value: a payload with the description of its type. Every variant result is Null when
// the value is NULL.
class IRODataValue {
public:
    virtual ~IRODataValue() = default;

    // Lives as long as the value: every value is read for its type, and a copy would cost more.
    virtual const TDatatypeCharacteristics& GetCharacteristics() const = 0;
    // Decimal numbers, "1"/"0" for Booleans, "YYYY-MM-DD"-style dates, member names, UTF-8 text for
    // strings in a text code page, the bytes of binary strings.
    virtual rtl::Variant AsString() const = 0;
    virtual rtl::Variant AsWideString() const = 0;
    virtual rtl::Variant AsFloat() const = 0;
    virtual rtl::Variant AsVariant() const = 0;
    // The payload AsVariant copies, for the hot paths that only read it.
    virtual const rtl::Variant& Payload() const = 0;
    virtual rtl::Variant AsInteger() const = 0;
    virtual rtl::Variant AsBoolean() const = 0;
    // A literal the server reads back as this value, whatever its sql_mode; "NULL" for NULL.
    virtual std::string AsSQL() const = 0;
    virtual std::shared_ptr<IRODataValue> Clone() const = 0;
    virtual std::shared_ptr<IRODataValue> ConvertTo(const TDatatypeCharacteristics& target) const = 0;
    // Negative, 0 or positive. NULL sorts before every other value and equals only NULL; SQL's
    // three-valued logic is the caller's business.
    virtual int Compare(const std::shared_ptr<IRODataValue>& other) const = 0;
    virtual bool IsNull() const = 0;
    // Both NULL, or both non-NULL and Compare gives 0.
    virtual bool Equals(const std::shared_ptr<IRODataValue>& other) const = 0;
};

// AsInteger's answer, read in place where the payload is a signed integer of an integer type (the
// usual operand and store), else converted into `converted`, which must outlive the reference.
// Inline: the interpreter asks it for every integer operand.
inline const rtl::Variant& IntegerOf(const IRODataValue& value, rtl::Variant& converted) {
    const rtl::Variant& payload = value.Payload();
    if (value.GetCharacteristics().DataType == dtInteger && payload.Type() == rtl::varInt64) return payload;
    converted = value.AsInteger();
    return converted;
}

// Whether the integer type `target` holds the signed integer `n` of the integer kind `source` as it
// is: storing it converts and fits nothing. The usual store into a local.
inline bool FitsIntegerType(std::int64_t n, const TDatatypeCharacteristics& source,
                            const TDatatypeCharacteristics& target) {
    return target.DataType == dtInteger && source.DataType == dtInteger && n >= target.MinValue &&
           std::cmp_less_equal(n, target.MaxValue);
}

// The same of a payload; false for any payload but a signed integer.
inline bool FitsIntegerType(const rtl::Variant& payload, const TDatatypeCharacteristics& source,
                            const TDatatypeCharacteristics& target) {
    return payload.Type() == rtl::varInt64 && FitsIntegerType(payload.AsInt64(), source, target);
}

// Whether the value was made from a hexadecimal or bit literal such as 0x41 or b'1': a number
// wherever a number is read.
bool IsBinaryLiteral(const IRODataValue& value);

// A value whose payload can change; its description never does. Every setter converts the incoming
// payload to the own description and normalises it before storing; on failure the payload stays.
class IRWDataValue : public virtual IRODataValue {
public:
    virtual void SetAsString(const rtl::Variant& utf8Text) = 0;
    virtual void SetAsInteger(const rtl::Variant& value) = 0;
    virtual void SetAsBoolean(const rtl::Variant& value) = 0;
    // The payload is already of this value's kind: normalised, not converted.
    virtual void SetAsVariant(const rtl::Variant& value) = 0;
    virtual std::shared_ptr<IRWDataValue> CloneRW() const = 0;
    virtual void Assign(const std::shared_ptr<IRODataValue>& source) = 0;
    // An integer that the own integer type holds as it is (FitsIntegerType): nothing to convert or
    // fit. The usual store into a local.
    virtual void SetFittingInteger(std::int64_t number) = 0;
};

class TRODataValue : public virtual IRODataValue {
public:
    // The converter is borrowed and must outlive the value. The binary-literal flag marks a value
    // made from a hexadecimal or bit literal: its bytes read as a big-endian number.
    TRODataValue(const rtl::Variant& value, const TDatatypeCharacteristics& characteristics,
                 TDataConverter* converter, bool binaryLiteral = false);
    // A number that keeps other fraction digits than its type shows (the server's working digits of a
    // quotient, the plain 0 of a difference that cancelled out): a store or a DOUBLE reads them, its
    // text shows the type's scale.
    static std::shared_ptr<TRODataValue> WithWorkingDigits(const rtl::Variant& value,
                                                           const TDatatypeCharacteristics& characteristics,
                                                           TDataConverter* converter, std::uint8_t digits);

    const TDatatypeCharacteristics& GetCharacteristics() const override { return characteristics_; }
    bool IsBinaryLiteral() const { return binaryLiteral_; }
    rtl::Variant AsString() const override;
    rtl::Variant AsWideString() const override;
    rtl::Variant AsFloat() const override;
    rtl::Variant AsVariant() const override { return value_; }
    const rtl::Variant& Payload() const override { return value_; }
    rtl::Variant AsInteger() const override;
    rtl::Variant AsBoolean() const override;
    std::string AsSQL() const override;
    std::shared_ptr<IRODataValue> Clone() const override;
    std::shared_ptr<IRODataValue> ConvertTo(const TDatatypeCharacteristics& target) const override;
    int Compare(const std::shared_ptr<IRODataValue>& other) const override;
    bool IsNull() const override { return value_.IsNull(); }
    bool Equals(const std::shared_ptr<IRODataValue>& other) const override;

protected:
    // Converts from the source description to the own one, normalises, then stores.
    void Store(const rtl::Variant& value, const TDatatypeCharacteristics& source);

    // The description first: the value is fitted to it as it is made.
    TDatatypeCharacteristics characteristics_;
    rtl::Variant value_;
    TDataConverter* converter_;
    bool binaryLiteral_;

private:
    // Any store but of an integer that the own type holds as it is; out of line, so that the usual
    // store stays a few instructions.
    [[gnu::noinline]] void StoreConverted(const rtl::Variant& value, const TDatatypeCharacteristics& source);
};

class TRWDataValue : public TRODataValue, public IRWDataValue {
public:
    using TRODataValue::TRODataValue;

    void SetAsString(const rtl::Variant& utf8Text) override;
    void SetAsInteger(const rtl::Variant& value) override;
    void SetAsBoolean(const rtl::Variant& value) override;
    void SetAsVariant(const rtl::Variant& value) override;
    std::shared_ptr<IRWDataValue> CloneRW() const override;
    void Assign(const std::shared_ptr<IRODataValue>& source) override;
    void SetFittingInteger(std::int64_t number) override { value_ = number; }
};

} // namespace core
