// Decimal numbers: TBcd of up to 64 digits for stored fields (conversion to and from text,
// comparison and rounding), and TDecimal, the exact number of the server's DECIMAL arithmetic.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rtl {

// A decimal number of up to 64 digits in 34 bytes: the number of digits, the sign (bit 7) with the
// digits after the point (bits 0-6), then the digits two to a byte, the most significant first.
struct TBcd {
    uint8_t Precision = 0;
    uint8_t SignScale = 0;
    uint8_t Digits[32] = {};
};

inline constexpr size_t kBcdSize = sizeof(TBcd);
inline constexpr int kMaxBcdDigits = 64;
static_assert(kBcdSize == 34);

// Reads "[+|-]digits[.digits]" with blanks around it; raises EConversionError
// "'%s' is not a valid BCD value" for anything else or for more than 64 digits.
TBcd BcdFromText(std::string_view text);
// "-12.340" keeps its digits after the point; zero is "0" with its scale.
std::string BcdToText(const TBcd& value);
// -1, 0 or 1 by value; the scale does not matter (1.50 equals 1.5).
int BcdCompare(const TBcd& a, const TBcd& b);

// The shortest fixed-point text that reads back as the same double ("1.005", "-0.1", "1e+20" never).
std::string DecimalText(double value);
// `text` ("[+|-]digits[.digits]") rounded to `scale` digits after the point, halves away from zero,
// the way the server rounds a decimal value. Raises like BcdFromText for bad text.
std::string RoundDecimalText(std::string_view text, int scale);
// The value rounded to `scale` decimals through its shortest decimal text, so 1.005 becomes 1.01.
double RoundToScale(double value, int scale);
// The decimal text times 10^scale, rounded; EConversionError when it does not fit 64 bits.
int64_t ScaledInteger(std::string_view text, int scale);

// An exact decimal number of up to 65 digits, up to 38 of them after the point: what the server's
// DECIMAL holds. The digits are a binary magnitude, so values are small, copied by value and never
// allocate. An operation whose result needs more than 65 digits before the point answers nothing;
// one that needs more after it keeps as many as fit.
class TDecimal {
public:
    static constexpr int kMaxDigits = 65;
    static constexpr int kMaxScale = 38;

    TDecimal() = default; // 0

    static TDecimal FromInt64(int64_t value);
    static TDecimal FromUInt64(uint64_t value);
    // "[+|-]digits[.digits][e[+|-]digits]" with blanks around it (either digit run may be empty, not
    // both); nothing for other text or more than 65 digits before the point. Digits after the point
    // beyond what fits are rounded half away from zero.
    static std::optional<TDecimal> FromText(std::string_view text);
    // The shortest text that reads back as the double; nothing for an infinity, NaN or too large.
    static std::optional<TDecimal> FromDouble(double value);
    // The largest value of DECIMAL(precision, scale).
    static TDecimal Largest(int precision, int scale);

    // "-12.340": every digit after the point the scale keeps; zero has no sign.
    std::string ToText() const;
    // The nearest double.
    double ToDouble() const;
    // Rounded half away from zero, saturated to the 64-bit range.
    int64_t ToInt64() const;
    uint64_t ToUInt64() const; // negative values give 0
    // The value without its fraction when it fits 64 bits.
    std::optional<int64_t> TruncatedInt64() const;

    int Scale() const { return scale_; }
    bool IsZero() const;
    bool IsNegative() const { return negative_; }
    // -1, 0 or 1.
    int Sign() const { return IsZero() ? 0 : negative_ ? -1 : 1; }
    // Digits before the point, 0 below 1; digits in all, at least the scale's.
    int IntegerDigits() const;
    int Digits() const { return IntegerDigits() + scale_; }

    TDecimal Negated() const;
    TDecimal Abs() const;
    // `scale` digits after the point (0..38): more digits are zeros, fewer round half away from zero
    // (or cut toward zero). A negative scale rounds to tens, hundreds ... and keeps scale 0. Nothing
    // when the rounded value needs more than 65 digits.
    std::optional<TDecimal> Rounded(int scale) const;
    std::optional<TDecimal> Truncated(int scale) const;
    // The smallest integer not below, the largest not above the value.
    std::optional<TDecimal> Ceiling() const;
    std::optional<TDecimal> Floor() const;

    // -1, 0 or 1 by value; the scale does not matter (1.50 equals 1.5).
    friend int Compare(const TDecimal& a, const TDecimal& b);
    friend bool operator==(const TDecimal& a, const TDecimal& b) { return Compare(a, b) == 0; }

    // Exact, with the larger scale.
    friend std::optional<TDecimal> Add(const TDecimal& a, const TDecimal& b);
    friend std::optional<TDecimal> Subtract(const TDecimal& a, const TDecimal& b);
    // The scales' sum, at most 38, rounded half away from zero; fewer when 65 digits do not hold it.
    friend std::optional<TDecimal> Multiply(const TDecimal& a, const TDecimal& b);
    // The quotient cut toward zero at `scale` digits after the point (0..38); the divisor is not 0.
    friend std::optional<TDecimal> Divide(const TDecimal& a, const TDecimal& b, int scale);
    // The remainder of the quotient cut toward zero: the dividend's sign, the larger scale.
    friend std::optional<TDecimal> Remainder(const TDecimal& a, const TDecimal& b);

private:
    friend struct TDecimalAccess;

    // The value times 10^scale, least significant word first: 10^65 needs 216 bits.
    uint32_t magnitude_[7] = {};
    uint8_t scale_ = 0;
    bool negative_ = false;
};

int Compare(const TDecimal& a, const TDecimal& b);
std::optional<TDecimal> Add(const TDecimal& a, const TDecimal& b);
std::optional<TDecimal> Subtract(const TDecimal& a, const TDecimal& b);
std::optional<TDecimal> Multiply(const TDecimal& a, const TDecimal& b);
std::optional<TDecimal> Divide(const TDecimal& a, const TDecimal& b, int scale);
std::optional<TDecimal> Remainder(const TDecimal& a, const TDecimal& b);

} // namespace rtl
