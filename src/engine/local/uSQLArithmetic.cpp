/*
 * Evaluates the SQL arithmetic and bit operators and the cast to an integer on run-time values.
 * ReadNumber turns an operand into a TNumber that is an integer, a decimal or a double, and the
 * kinds of the pair choose the calculation: two integers stay exact in 128 bits, one double makes
 * the result a double, and the remaining pairs are worked out as decimals. Results leave through
 * Integer, Decimal or Double, which raise the server's out-of-range error where a value does not
 * fit, or through Unsigned. The bit operators first reduce their operands to 64-bit patterns. A
 * zero divisor gives a null pointer instead of a value.
 */
#include "engine/local/uSQLArithmetic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "core/uDBAConnection.h"
#include "core/uMySQLTypes.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Format.h"

namespace engine {

namespace {

using int128 = __int128;

// Held in 128 bits so that they compare with a calculated result without conversion, and so that
// -kInt64Min, which is 2^63, does not overflow.
constexpr int128 kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr int128 kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr int128 kUInt64Max = std::numeric_limits<std::uint64_t>::max();
// Powers of two are exact in floating point, while 2^63 - 1 and 2^64 - 1 need not be. Range tests
// therefore compare with >= or < against the first value that no longer fits.
constexpr long double kTwoPow63 = 9223372036854775808.0L;
constexpr long double kTwoPow64 = 18446744073709551616.0L;
constexpr int kOutOfRange = 1690;
constexpr int kMaxDecimalScale = rtl::TDecimal::kMaxScale;

// The server's difference of two equal numbers, a zero product of opposite signs and a quotient of
// zero are a plain 0: the result shows its type's decimals, but a store into text reads "0".
std::optional<rtl::TDecimal> PlainZeroWhen(bool cancelled, std::optional<rtl::TDecimal> result) {
    // 1.50 - 1.50 becomes a default decimal instead of 0.00. An empty result passes through
    // unchanged, so that Decimal can still raise for it.
    if (cancelled && result && result->IsZero()) return rtl::TDecimal();
    return result;
}

// Digits after the point rounded up to whole groups of nine, as the server's decimals work.
int WholeGroups(int digits) {
    // 0 stays 0, 1 to 9 give 9, and 10 gives 18.
    return (digits + 8) / 9 * 9;
}

enum class TNumberKind { Integer, Decimal, Double };

// An operand as the server's arithmetic sees it.
struct TNumber {
    // Tells which of the fields below hold the value; the others keep their defaults and must not
    // be read.
    TNumberKind kind = TNumberKind::Double;
    // Wide enough for the true value of signed and unsigned 64-bit numbers alike, so mixed
    // operands need no conversion before they are added or compared.
    int128 integer = 0;
    bool isUnsigned = false;
    long double real = 0;  // of a DOUBLE
    rtl::TDecimal decimal; // of a decimal
    int scale = 0;         // of a decimal as shown; 0 for an integer
};

// The types whose values ReadNumber takes as integers. Dates and times belong here only without
// fractional seconds; ReadNumber has to pick out the others before it asks.
bool IsExact(core::TDataType kind) {
    switch (kind) {
    case core::dtInteger:
    case core::dtBoolean:
    case core::dtYear:
    case core::dtEnum:
    case core::dtSet:
    case core::dtTime:
    case core::dtDate:
    case core::dtDateTime:
    case core::dtTimestamp:
        return true;
    default:
        return false;
    }
}

// The fraction digits of a date or time in arithmetic: those of its type, or, where the type does
// not say, those of its value.
int TemporalFractionDigits(const core::IRODataValue& value, const core::TDatatypeCharacteristics& c) {
    if (const int scale = core::TemporalScale(c); scale >= 0) return scale;
    const rtl::Variant payload = value.AsVariant();
    // Only a text payload has digits to count; any other counts as having no fraction.
    if (payload.Type() != rtl::varString) return 0;
    const std::string text = payload.AsString();
    const std::size_t dot = text.find('.');
    // "12:30:45.250" has 12 characters with the point at index 8, so 12 - 8 - 1 = 3 digits. More
    // than six count as six.
    return dot == std::string::npos ? 0 : static_cast<int>(std::min<std::size_t>(text.size() - dot - 1, 6));
}

TNumber DecimalNumber(const rtl::TDecimal& value, int scale) {
    TNumber n;
    n.kind = TNumberKind::Decimal;
    n.decimal = value;
    n.scale = scale;
    return n;
}

// The order of the tests matters. Fractional dates and times must be caught before IsExact claims
// their types, and bit values and binary literals before the decimal and double cases. What no
// test claims is read as a double.
TNumber ReadNumber(const core::IRODataValue& value, core::TDataConverter& converter) {
    const core::TDatatypeCharacteristics& c = value.GetCharacteristics();
    TNumber n;
    // A signed integer payload of an integer type, the usual operand, is read in place.
    const rtl::Variant& payload = value.Payload();
    if (c.DataType == core::dtInteger && payload.Type() == rtl::varInt64) {
        n.kind = TNumberKind::Integer;
        n.integer = payload.AsInt64();
        // A type is unsigned when its lowest value is not negative.
        n.isUnsigned = c.MinValue >= 0;
        return n;
    }
    // Relies on the date and time types lying side by side in TDataType, from dtTime to
    // dtTimestamp.
    if (c.DataType >= core::dtTime && c.DataType <= core::dtTimestamp) {
        // A date or time with fractional seconds is a DECIMAL of as many digits.
        if (const int scale = TemporalFractionDigits(value, c); scale > 0)
            return DecimalNumber(
                *converter.ToDecimal(payload, core::BareCharacteristics(core::dtFloat), false)
                     .Truncated(scale),
                scale);
    }
    // A BIT value and a hexadecimal or bit literal are unsigned integers.
    const bool bits = core::IsBitType(c) || core::IsBinaryLiteral(value);
    if (IsExact(c.DataType) || bits) {
        rtl::Variant converted;
        const rtl::Variant& i = core::IntegerOf(value, converted);
        n.kind = TNumberKind::Integer;
        // An unsigned payload makes the operand unsigned whatever its type says.
        if (i.Type() == rtl::varUInt64) {
            n.integer = i.AsUInt64();
            n.isUnsigned = true;
        } else {
            n.integer = i.AsInt64();
            // Other exact types, such as a year, count as signed here although they have no
            // negative values: 2000 - 2001 is then -1 and not an error.
            n.isUnsigned = bits || (c.DataType == core::dtInteger && c.MinValue >= 0);
        }
        return n;
    }
    if (core::IsDecimalType(c)) {
        // The payload may carry more digits than the type shows, so the two scales are kept apart:
        // n.scale is the shown one, n.decimal.Scale() that of the digits at hand.
        const rtl::TDecimal* d = payload.IfDecimal();
        return DecimalNumber(d ? *d : converter.ToDecimal(payload, c, false), c.Scale);
    }
    n.real = core::VariantToExtended(value.AsFloat());
    return n;
}

// Not for a double, whose integer field is just 0; callers must have dealt with doubles first.
// Integers lie between -2^63 and 2^64 - 1, so negative ones fit the signed conversion and the rest
// the unsigned one.
rtl::TDecimal AsDecimal(const TNumber& n) {
    if (n.kind == TNumberKind::Decimal) return n.decimal;
    return n.integer < 0 ? rtl::TDecimal::FromInt64(static_cast<std::int64_t>(n.integer))
                         : rtl::TDecimal::FromUInt64(static_cast<std::uint64_t>(n.integer));
}

long double Real(const TNumber& n) {
    switch (n.kind) {
    case TNumberKind::Integer:
        return static_cast<long double>(n.integer);
    case TNumberKind::Decimal:
        return n.decimal.ToDouble();
    case TNumberKind::Double:
        break;
    }
    return n.real;
}

bool IsZero(const TNumber& n) {
    switch (n.kind) {
    case TNumberKind::Integer:
        return n.integer == 0;
    case TNumberKind::Decimal:
        return n.decimal.IsZero();
    case TNumberKind::Double:
        break;
    }
    return n.real == 0;
}

bool Either(const TNumber& a, const TNumber& b, TNumberKind kind) {
    return a.kind == kind || b.kind == kind;
}

// The SQLSTATE is the server's; the error table of old servers does not know the error.
[[noreturn]] void RaiseOutOfRange(const char* type) {
    core::RaiseDBAError(rtl::Format("%s value is out of range", type), kOutOfRange, "22003");
}

[[noreturn]] void RaiseOutOfRange(bool isUnsigned) {
    RaiseOutOfRange(isUnsigned ? "BIGINT UNSIGNED" : "BIGINT");
}

// The server's conversion of a number to the operand of a bit operator.
std::uint64_t Bits(const TNumber& n) {
    // A negative integer keeps its two's complement pattern: -1 becomes 64 set bits.
    if (n.kind == TNumberKind::Integer) return static_cast<std::uint64_t>(n.integer);
    if (n.kind == TNumberKind::Decimal)
        return n.decimal.IsNegative() ? static_cast<std::uint64_t>(n.decimal.ToInt64())
                                      : n.decimal.ToUInt64();
    // NaN has to go first: it fails every comparison below and would reach a cast that is
    // undefined for it.
    if (std::isnan(n.real)) return 0;
    // Halves go away from zero, 2.5 to 3 and -2.5 to -3.
    const long double rounded = std::round(n.real);
    if (rounded >= kTwoPow64) return std::numeric_limits<std::uint64_t>::max();
    if (rounded < -kTwoPow63) return static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::min());
    // Converting a negative floating-point number straight to an unsigned type is undefined, so it
    // goes through the signed one.
    if (rounded < 0) return static_cast<std::uint64_t>(static_cast<std::int64_t>(rounded));
    return static_cast<std::uint64_t>(rounded);
}

std::uint64_t Shifted(std::uint64_t value, std::uint64_t count, bool left) {
    // C++ leaves a shift by 64 or more undefined. A negative count arrives as a huge unsigned
    // number and gives 0 as well.
    if (count > 63) return 0;
    return left ? value << count : value >> count;
}

// The bits of the integer that the server reads at the start of text: blanks, a sign and digits,
// saturated to the 64-bit range.
std::uint64_t TextIntegerBits(std::string_view text) {
    std::size_t i = text.find_first_not_of(" \t\n\r\v\f");
    if (i == std::string_view::npos) return 0;
    const bool negative = text[i] == '-';
    // A sign without digits leaves the magnitude at 0. Reading stops at the first character that
    // is no digit, so "12abc" gives 12.
    if (text[i] == '-' || text[i] == '+') ++i;
    int128 magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), kUInt64Max);
    if (!negative) return static_cast<std::uint64_t>(magnitude);
    // The magnitude is capped at 2^63 before the sign is applied, so the result is never below the
    // lowest signed number.
    return static_cast<std::uint64_t>(-std::min(magnitude, -kInt64Min));
}

// A number rounded by the caller, saturated to the target's range.
std::uint64_t RoundedIntegerBits(long double rounded, bool isUnsigned) {
    if (std::isnan(rounded)) return 0;
    if (isUnsigned) {
        if (rounded < 0) return 0;
        return rounded >= kTwoPow64 ? std::numeric_limits<std::uint64_t>::max()
                                    : static_cast<std::uint64_t>(rounded);
    }
    // 2^63 is the first value too large for a signed integer while -2^63 still fits, hence >= here
    // and < in the next test. Both keep the final cast defined.
    if (rounded >= kTwoPow63) return static_cast<std::uint64_t>(kInt64Max);
    if (rounded < -kTwoPow63) return static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::min());
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(rounded));
}

} // namespace

TSQLArithmetic::TValue TSQLArithmetic::Add(const TValue& left, const TValue& right) const {
    return Calculate(TOperation::Add, left, right);
}

TSQLArithmetic::TValue TSQLArithmetic::Subtract(const TValue& left, const TValue& right) const {
    return Calculate(TOperation::Subtract, left, right);
}

TSQLArithmetic::TValue TSQLArithmetic::Multiply(const TValue& left, const TValue& right) const {
    return Calculate(TOperation::Multiply, left, right);
}

// The common path of +, - and *. Both operands are dereferenced at once, so neither pointer may be
// null.
TSQLArithmetic::TValue TSQLArithmetic::Calculate(TOperation operation, const TValue& left,
                                                 const TValue& right) const {
    const TNumber a = ReadNumber(*left, Converter());
    const TNumber b = ReadNumber(*right, Converter());
    if (a.kind == TNumberKind::Integer && b.kind == TNumberKind::Integer) {
        // One unsigned operand makes the result unsigned: an unsigned 1 minus 2 gives -1, which
        // Integer refuses rather than wraps.
        const bool isUnsigned = a.isUnsigned || b.isUnsigned;
        int128 result = 0;
        bool overflow = false;
        switch (operation) {
        case TOperation::Add:
            result = a.integer + b.integer;
            break;
        case TOperation::Subtract:
            result = a.integer - b.integer;
            break;
        case TOperation::Multiply:
            // Two unsigned 64-bit numbers can overflow even 128 bits.
            overflow = __builtin_mul_overflow(a.integer, b.integer, &result);
            break;
        }
        // Must come before Integer, because after an overflow the result holds wrapped bits that
        // could pass its range test.
        if (overflow) RaiseOutOfRange(isUnsigned);
        return Integer(result, isUnsigned);
    }
    // One double is enough to give up exactness. The work is done in long double, and Double
    // checks the range of the result.
    if (Either(a, b, TNumberKind::Double)) {
        switch (operation) {
        case TOperation::Add:
            return Double(Real(a) + Real(b));
        case TOperation::Subtract:
            return Double(Real(a) - Real(b));
        case TOperation::Multiply:
            break;
        }
        return Double(Real(a) * Real(b));
    }
    // At least one operand is a decimal here and none is a double; an integer joins in with scale
    // 0.
    const rtl::TDecimal x = AsDecimal(a);
    const rtl::TDecimal y = AsDecimal(b);
    const bool oppositeSigns = x.IsNegative() != y.IsNegative();
    switch (operation) {
    case TOperation::Add:
        return Decimal(std::max(a.scale, b.scale), PlainZeroWhen(oppositeSigns, rtl::Add(x, y)));
    case TOperation::Subtract:
        // A difference cancels to zero when the signs are equal, a sum when they differ, so the
        // condition is the reverse of the one for Add.
        return Decimal(std::max(a.scale, b.scale), PlainZeroWhen(!oppositeSigns, rtl::Subtract(x, y)));
    case TOperation::Multiply:
        break;
    }
    // The scales add up: 1.5 * 0.25 has 1 + 2 = 3 decimals, 0.375.
    return Decimal(std::min(a.scale + b.scale, kMaxDecimalScale),
                   PlainZeroWhen(oppositeSigns, rtl::Multiply(x, y)));
}

TSQLArithmetic::TValue TSQLArithmetic::Divide(const TValue& left, const TValue& right) const {
    const TNumber a = ReadNumber(*left, Converter());
    const TNumber b = ReadNumber(*right, Converter());
    // Tested before the kinds are, so a double divisor of 0 ends here too and no infinity arises.
    // Callers must expect the null pointer.
    if (IsZero(b)) return nullptr;
    if (Either(a, b, TNumberKind::Double)) return Double(Real(a) / Real(b));
    // The server shows div_precision_increment more decimals than the dividend's, but works to whole
    // groups of nine and cuts the rest: 2/3 shows 0.6667, and a store or a DOUBLE reads 0.666666666.
    const rtl::TDecimal x = AsDecimal(a);
    const rtl::TDecimal y = AsDecimal(b);
    // Asked anew for each such division, so a changed setting takes effect at once.
    const int divPrecisionIncrement = divPrecisionIncrement_();
    const int scale = std::min(a.scale + divPrecisionIncrement, kMaxDecimalScale);
    if (x.IsZero()) return Decimal(scale, rtl::TDecimal());
    const int dividendGroups = WholeGroups(x.Scale());
    const int divisorGroups = WholeGroups(y.Scale());
    // Padding both operands to whole groups already yields extra digits, which count towards the
    // increment. For 2/3 there is no padding, so 4 remains and rounds up to 9 working digits. With
    // one decimal on each side, 4 - 8 - 8 is below zero, so 0 remains and 9 + 9 = 18 digits are
    // used.
    const int increment =
        std::max(divPrecisionIncrement - (dividendGroups - x.Scale()) - (divisorGroups - y.Scale()), 0);
    const int working = std::min(dividendGroups + divisorGroups + WholeGroups(increment), kMaxDecimalScale);
    // Never works to fewer digits than the result shows.
    return Decimal(scale, rtl::Divide(x, y, std::max(working, scale)));
}

TSQLArithmetic::TValue TSQLArithmetic::IntegerDivide(const TValue& left, const TValue& right) const {
    const TNumber a = ReadNumber(*left, Converter());
    const TNumber b = ReadNumber(*right, Converter());
    if (IsZero(b)) return nullptr;
    // Truncates towards zero: -7 DIV 2 is -3. If either operand is unsigned, a negative quotient
    // is out of range. The lowest BIGINT divided by -1 is harmless in 128 bits and is then refused
    // by Integer.
    if (a.kind == TNumberKind::Integer && b.kind == TNumberKind::Integer)
        return Integer(a.integer / b.integer, a.isUnsigned || b.isUnsigned);
    if (!Either(a, b, TNumberKind::Double)) {
        const auto quotient = rtl::Divide(AsDecimal(a), AsDecimal(b), 0);
        // A quotient that could not be calculated and one beyond the signed 64-bit range end in
        // the same error.
        const auto integer = quotient ? quotient->TruncatedInt64() : std::nullopt;
        if (!integer) RaiseOutOfRange(false);
        return values_.CreateInteger(*integer);
    }
    const long double quotient = std::trunc(Real(a) / Real(b));
    // Written as a negated range test so that NaN fails it as well as the infinities.
    if (!(quotient >= -kTwoPow63 && quotient < kTwoPow63)) RaiseOutOfRange(false);
    return values_.CreateInteger(static_cast<std::int64_t>(quotient));
}

TSQLArithmetic::TValue TSQLArithmetic::Modulo(const TValue& left, const TValue& right) const {
    const TNumber a = ReadNumber(*left, Converter());
    const TNumber b = ReadNumber(*right, Converter());
    if (IsZero(b)) return nullptr;
    // The remainder takes the sign of the dividend, -7 MOD 3 being -1, so only the dividend
    // decides whether the result is unsigned. std::fmod below follows the same sign rule.
    if (a.kind == TNumberKind::Integer && b.kind == TNumberKind::Integer)
        return Integer(a.integer % b.integer, a.isUnsigned);
    if (Either(a, b, TNumberKind::Double)) return Double(std::fmod(Real(a), Real(b)));
    // Exact: 5.5 MOD 1.1 is 0, where doubles leave 1.1.
    return Decimal(std::max(a.scale, b.scale), rtl::Remainder(AsDecimal(a), AsDecimal(b)));
}

TSQLArithmetic::TValue TSQLArithmetic::Negate(const TValue& operand, bool ofLocal) const {
    const TNumber a = ReadNumber(*operand, Converter());
    switch (a.kind) {
    case TNumberKind::Integer:
        // With ofLocal the lowest signed BIGINT raises; without it, the same number goes on to
        // become the decimal 9223372036854775808.
        if (ofLocal && !a.isUnsigned && a.integer == kInt64Min) RaiseOutOfRange(false);
        // The result is signed even for an unsigned operand: 2^63 negated just fits, while
        // anything larger becomes a decimal.
        if (-a.integer >= kInt64Min && -a.integer <= kInt64Max)
            return values_.CreateInteger(static_cast<std::int64_t>(-a.integer));
        return values_.CreateDecimal(AsDecimal(a).Negated());
    case TNumberKind::Decimal:
        return Decimal(a.scale, a.decimal.Negated());
    case TNumberKind::Double:
        break;
    }
    return Double(-a.real);
}

// Both operands become 64-bit patterns and the result is a BIGINT UNSIGNED, so -1 & 255 is 255.
// The other bit operators work alike.
TSQLArithmetic::TValue TSQLArithmetic::BitAnd(const TValue& left, const TValue& right) const {
    return Unsigned(Bits(ReadNumber(*left, Converter())) & Bits(ReadNumber(*right, Converter())));
}

TSQLArithmetic::TValue TSQLArithmetic::BitOr(const TValue& left, const TValue& right) const {
    return Unsigned(Bits(ReadNumber(*left, Converter())) | Bits(ReadNumber(*right, Converter())));
}

TSQLArithmetic::TValue TSQLArithmetic::BitXor(const TValue& left, const TValue& right) const {
    return Unsigned(Bits(ReadNumber(*left, Converter())) ^ Bits(ReadNumber(*right, Converter())));
}

TSQLArithmetic::TValue TSQLArithmetic::BitNot(const TValue& operand) const {
    // The complement covers all 64 bits: ~5 is 18446744073709551610.
    return Unsigned(~Bits(ReadNumber(*operand, Converter())));
}

TSQLArithmetic::TValue TSQLArithmetic::ShiftLeft(const TValue& left, const TValue& right) const {
    return Unsigned(
        Shifted(Bits(ReadNumber(*left, Converter())), Bits(ReadNumber(*right, Converter())), true));
}

TSQLArithmetic::TValue TSQLArithmetic::ShiftRight(const TValue& left, const TValue& right) const {
    // The pattern is unsigned, so zeros move in from the left: -1 >> 63 is 1.
    return Unsigned(
        Shifted(Bits(ReadNumber(*left, Converter())), Bits(ReadNumber(*right, Converter())), false));
}

TSQLArithmetic::TValue TSQLArithmetic::CastToInteger(const TValue& operand, bool isUnsigned) const {
    std::uint64_t bits = 0;
    // Text is read digit by digit instead of as a double, so long numbers keep all their digits,
    // and "2.9" gives 2 and "1e3" gives 1. A binary literal is a number despite its string type
    // and goes through ReadNumber.
    if (operand->GetCharacteristics().DataType == core::dtString && !core::IsBinaryLiteral(*operand)) {
        bits = TextIntegerBits(operand->AsString().AsString());
    } else {
        const TNumber n = ReadNumber(*operand, Converter());
        switch (n.kind) {
        case TNumberKind::Integer:
            // Nothing is checked here: -1 cast to unsigned becomes 18446744073709551615.
            bits = static_cast<std::uint64_t>(n.integer);
            break;
        case TNumberKind::Decimal:
            bits = isUnsigned ? n.decimal.ToUInt64() : static_cast<std::uint64_t>(n.decimal.ToInt64());
            break;
        case TNumberKind::Double:
            // In the default rounding mode halves go to the even neighbour, 2.5 to 2, unlike in
            // Bits, where it becomes 3.
            bits = RoundedIntegerBits(std::nearbyint(n.real), isUnsigned);
            break;
        }
    }
    if (isUnsigned) return Unsigned(bits);
    return values_.CreateInteger(static_cast<std::int64_t>(bits));
}

// The range is tested in 128 bits before narrowing, since the casts would wrap silently.
TSQLArithmetic::TValue TSQLArithmetic::Integer(int128 value, bool isUnsigned) const {
    if (isUnsigned) {
        if (value < 0 || value > kUInt64Max) RaiseOutOfRange(true);
        return Unsigned(static_cast<std::uint64_t>(value));
    }
    if (value < kInt64Min || value > kInt64Max) RaiseOutOfRange(false);
    return values_.CreateInteger(static_cast<std::int64_t>(value));
}

TSQLArithmetic::TValue TSQLArithmetic::Unsigned(std::uint64_t value) const {
    // Built on the first call and shared by every later result.
    static const core::TDatatypeCharacteristics kBigintUnsigned =
        core::MakeDatatypeCharacteristics(core::dtInteger, rtl::kCodePageBinary, 0, core::kUnlimitedLength,
                                          std::numeric_limits<std::uint64_t>::max(), 0, {});
    return std::make_shared<core::TRODataValue>(rtl::Variant(value), kBigintUnsigned, values_.Converter());
}

TSQLArithmetic::TValue TSQLArithmetic::Decimal(int scale, const std::optional<rtl::TDecimal>& value) const {
    // An empty value is how a decimal calculation reports that it has no result to give.
    if (!value) RaiseOutOfRange("DECIMAL");
    // The scale must fit a byte; the callers that add to a scale cap it at kMaxDecimalScale first.
    return values_.CreateDecimal(*value, static_cast<std::uint8_t>(scale));
}

TSQLArithmetic::TValue TSQLArithmetic::Double(long double value) const {
    // The negated comparison catches NaN along with the infinities, and also a long double that is
    // finite but too large for a DOUBLE.
    if (!(std::fabs(value) <= std::numeric_limits<double>::max())) RaiseOutOfRange("DOUBLE");
    // The server shows no negative zero.
    return values_.CreateFloat(core::kScaleNotSpecified, value == 0 ? 0 : value);
}

} // namespace engine
