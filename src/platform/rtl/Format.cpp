/*
 * Fills "%" templates with typed arguments and turns floating-point numbers into text, rounding
 * exact ties away from zero. FormatV hands the template to a Formatter, which copies literal text
 * and, at each "%", parses index, alignment, width and precision before Convert picks the
 * conversion by letter and argument type. A mismatch between the two, a missing argument or an
 * unfinished placeholder raises EConversionError. The number functions rest on std::to_chars, with
 * IsHalfway and TieAwayFromZero adjusting ties first, and can be called without a template.
 */
#include "platform/rtl/Format.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/Utf.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

namespace rtl {

// Wide strings are stored as UTF-8, so "%s" has one string type to handle; a null pointer becomes
// an empty string.
FormatArg::FormatArg(const std::u16string& v) : value_(Utf16ToUtf8(v)) {}
FormatArg::FormatArg(const char16_t* v) : value_(v ? Utf16ToUtf8(v) : std::string()) {}

namespace {

constexpr int kMaxFloatDigits = 18;

// Text of a NaN or an infinity, or nothing for a finite value.
std::optional<std::string> SpecialFloatText(long double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    return std::nullopt;
}

// Whether the value lies exactly halfway between two multiples of 10^-decimals (decimals may be
// negative: tens, hundreds, ...).
bool IsHalfway(long double value, int decimals) {
    // Zero has no set bit: countr_zero would give 64 below, and a shift by 64 is undefined.
    if (value == 0) return false;
    int exp;
    const long double fraction = std::frexp(std::fabs(value), &exp);
    uint64_t m = static_cast<uint64_t>(std::ldexp(fraction, 64)); // |value| = m * 2^e exactly
    int e = exp - 64;
    // Dropping trailing zeros makes m odd. 0.125 becomes m = 1, e = -3, a tie at 2 decimals; 2.5
    // becomes m = 5, e = -1, a tie at 0 decimals.
    const int zeros = std::countr_zero(m);
    m >>= zeros;
    e += zeros;
    // With m odd, |value| * 10^decimals is a half-integer exactly when the value has decimals + 1
    // binary fraction digits.
    if (decimals >= 0) return e == -(decimals + 1);
    // Otherwise the value must be an integer n with 2n / 10^-decimals odd.
    if (e < 0 || e > 60 || -decimals > 36) return false;
    // 250 at -2 decimals has m = 125, e = 1, so twice is 500; 500 / 100 is 5, odd and without
    // remainder, hence a tie. The limits above keep both numbers within 128 bits.
    const unsigned __int128 twice = static_cast<unsigned __int128>(m) << (e + 1);
    unsigned __int128 power = 1;
    for (int i = 0; i < -decimals; ++i)
        power *= 10;
    return twice % power == 0 && (twice / power) % 2 == 1;
}

// to_chars rounds a tie to even; the runtime rounds it away from zero. Moving a tie by one unit
// away from zero gives the runtime's digits.
long double TieAwayFromZero(long double value, int decimals) {
    // One step is enough, as the value is then no longer a tie: 0.125 at 2 decimals gives 0.13,
    // not 0.12.
    if (!IsHalfway(value, decimals)) return value;
    return std::nextafter(value, value < 0 ? -HUGE_VALL : HUGE_VALL);
}

// "[-]d.ddde(+|-)xx" with `digits` significant digits (1..18), ties away from zero.
std::string Scientific(long double value, int digits) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, digits - 1);
    const char* e = std::find(buf, res.ptr, 'e');
    int exponent = 0;
    // from_chars accepts a minus but no plus sign, so the plus is skipped.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), res.ptr, exponent);
    // The first pass is needed to learn the exponent, which tells the decimal place of the last
    // digit. 25 with one digit gives "2e+01", so decimals is -1; 25 is a tie there and the second
    // pass gives "3e+01".
    const long double rounded = TieAwayFromZero(value, digits - 1 - exponent);
    if (rounded != value)
        res = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::scientific, digits - 1);
    return std::string(buf, res.ptr);
}

// Significant digits (no trailing zeros) and decimal exponent of a finite, non-zero value rounded
// to `digits` significant digits: value = d1.d2d3... * 10^exponent.
struct Decimal {
    bool negative;
    std::string digits;
    int exponent;
};

// Takes apart the output of Scientific: 1500 with 15 digits leaves digits "15" and exponent 3. At
// least one digit is kept.
Decimal ToDecimal(long double value, int digits) {
    const std::string text = Scientific(value, digits);
    Decimal d{false, {}, 0};
    size_t i = 0;
    if (text[i] == '-') {
        d.negative = true;
        ++i;
    }
    for (; text[i] != 'e'; ++i)
        if (text[i] != '.') d.digits += text[i];
    ++i;
    if (text[i] == '+') ++i;
    std::from_chars(text.data() + i, text.data() + text.size(), d.exponent);
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

} // namespace

std::string FloatToFixed(long double value, int decimals) {
    // NaN and infinities leave here, before the digit arithmetic, which needs a finite value.
    if (auto special = SpecialFloatText(value)) return *special;
    constexpr int kMaxDecimals = 100;
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    // The largest long double has 4933 integer digits.
    std::string buf(4940 + kMaxDecimals, '\0');
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), TieAwayFromZero(value, decimals),
                                   std::chars_format::fixed, decimals);
    buf.resize(res.ptr - buf.data());
    // A negative value that rounds to nothing loses its sign: -0.001 at 2 decimals is "0.00".
    if (buf.front() == '-' && buf.find_first_not_of("-0.") == std::string::npos) buf.erase(0, 1);
    return buf;
}

std::string FloatToGeneral(long double value, int digits) {
    if (auto special = SpecialFloatText(value)) return *special;
    // ToDecimal expects a non-zero value.
    if (value == 0) return "0";
    digits = std::clamp(digits, 1, kMaxFloatDigits);
    const Decimal d = ToDecimal(value, digits);
    const int n = static_cast<int>(d.digits.size());
    std::string out = d.negative ? "-" : "";
    // With 15 digits, 1e15 is written "1E15" and 0.000001 "1E-6", while 0.00001 still comes out in
    // full.
    if (d.exponent >= digits || d.exponent < -5) {
        out += d.digits[0];
        if (n > 1) out += "." + d.digits.substr(1);
        out += 'E';
        out += std::to_string(d.exponent);
    } else if (d.exponent >= 0) {
        // The digits were stripped of trailing zeros, so they may be shorter than the integer
        // part: for 1500, "15" is filled up with two zeros.
        const int intDigits = d.exponent + 1;
        out += d.digits.substr(0, intDigits);
        if (n < intDigits) out.append(intDigits - n, '0');
        if (n > intDigits) out += "." + d.digits.substr(intDigits);
    } else {
        out += "0.";
        // The zeros between the point and the first digit: 0.05 has exponent -2 and gets one.
        out.append(-d.exponent - 1, '0');
        out += d.digits;
    }
    return out;
}

std::string FloatToRoundTrip(double value) {
    // Tries 15, 16, then 17 significant digits; 17 identify every finite double. 0.1 stops at 15,
    // while 0.1 + 0.2 needs 17. NaN never equals itself, so the limit of 17 is also what ends the
    // loop for it.
    for (int digits = 15;; ++digits) {
        std::string text = FloatToGeneral(value, digits);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        if (digits == 17 || back == value) return text;
    }
}

namespace {

// "d.dddE+ddd" with `digits` significant digits and at least three exponent digits.
std::string FloatToExponent(long double value, int digits) {
    if (auto special = SpecialFloatText(value)) return *special;
    digits = std::clamp(digits, 1, kMaxFloatDigits);
    std::string text = Scientific(value, digits);
    const size_t e = text.find('e');
    const char sign = text[e + 1];
    // to_chars writes at least two exponent digits; padding to three turns "1.5e+03" into
    // "1.5E+003".
    std::string exp = text.substr(e + 2);
    if (exp.size() < 3) exp.insert(0, 3 - exp.size(), '0');
    text.resize(e);
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text + 'E' + sign + exp;
}

// Inserts "," between groups of three integer digits of a fixed-point text.
std::string GroupThousands(std::string text) {
    const size_t start = text.front() == '-' ? 1 : 0;
    size_t end = text.find('.');
    if (end == std::string::npos) end = text.size();
    // Going from right to left keeps the positions still to be visited valid. "-1234567.89" gets
    // its commas at 5 and then at 2, giving "-1,234,567.89". "NAN" and "-INF" are too short to be
    // split.
    for (size_t i = end; i > start + 3; i -= 3)
        text.insert(i - 3, 1, ',');
    return text;
}

std::string UnsignedText(unsigned long long value, int base, int minDigits) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, base);
    std::string text(buf, res.ptr);
    if (base == 16)
        std::transform(text.begin(), text.end(), text.begin(), [](char c) { return std::toupper(c); });
    // The cast keeps the comparison signed: minDigits is -1 when no precision was given, and must
    // then add nothing.
    if (static_cast<int>(text.size()) < minDigits) text.insert(0, minDigits - text.size(), '0');
    return text;
}

// Formats one template: pos_ is the parse position within a placeholder and next_ the argument to
// be used next. Template and arguments are only viewed, so they must outlive the object.
class Formatter {
public:
    Formatter(std::string_view format, std::span<const FormatArg> args) : format_(format), args_(args) {}

    std::string Run() {
        std::string out;
        size_t pos = 0;
        while (pos < format_.size()) {
            const size_t pct = format_.find('%', pos);
            out.append(
                format_.substr(pos, pct == std::string_view::npos ? std::string_view::npos : pct - pos));
            if (pct == std::string_view::npos) break;
            // Placeholder starts behind the percent sign and leaves pos_ behind the type letter,
            // where literal copying resumes.
            pos_ = pct + 1;
            out += Placeholder();
            pos = pos_;
        }
        return out;
    }

private:
    [[noreturn]] void Fail() const {
        throw EConversionError("Format '" + std::string(format_) + "' invalid or incompatible with argument");
    }

    // The zero returned at the end matches no digit or symbol, so the parsing code needs no bounds
    // checks.
    char Peek() const { return pos_ < format_.size() ? format_[pos_] : '\0'; }

    const FormatArg::Value& NextArg() {
        if (next_ >= args_.size()) Fail();
        return args_[next_++].value();
    }

    long long IntArg() {
        const auto& v = NextArg();
        if (const auto* i = std::get_if<long long>(&v)) return *i;
        if (const auto* u = std::get_if<unsigned long long>(&v)) return static_cast<long long>(*u);
        Fail();
    }

    // Digits or "*" (the next argument); nothing when neither is there. Kept within +-1000000 so that a
    // wild argument cannot ask for gigabytes of padding.
    std::optional<long long> Number() {
        constexpr long long kLimit = 1'000'000;
        if (Peek() == '*') {
            ++pos_;
            return std::clamp(IntArg(), -kLimit, kLimit);
        }
        if (!std::isdigit(static_cast<unsigned char>(Peek()))) return std::nullopt;
        long long n = 0;
        while (std::isdigit(static_cast<unsigned char>(Peek()))) {
            // Limiting at every digit, not once at the end, keeps n * 10 from overflowing on a
            // long run of digits.
            n = std::min(n * 10 + (Peek() - '0'), kLimit);
            ++pos_;
        }
        return n;
    }

    // Accepts "%[index:][-][width][.precision]type". Each "*" takes its argument as it is met, so
    // "%*.*f" uses three in a row: width, precision, value.
    std::string Placeholder() {
        if (Peek() == '%') {
            ++pos_;
            return "%";
        }
        bool left = false;
        // A leading number can be an index or a width; the colon decides. In "%1:-8s" the 1 is the
        // index, and the minus and 8 are read afterwards.
        std::optional<long long> width = Number();
        if (width && Peek() == ':') {
            ++pos_;
            if (*width < 0) Fail();
            // The index moves the running position instead of serving one placeholder: in "%0:s
            // %s" the second one takes argument 1.
            next_ = static_cast<size_t>(*width);
            width.reset();
        }
        if (!width) {
            if (Peek() == '-') {
                left = true;
                ++pos_;
            }
            width = Number();
        }
        std::optional<long long> precision;
        if (Peek() == '.') {
            ++pos_;
            // A point without digits means precision 0, and a negative "*" precision counts as
            // none given.
            precision = Number().value_or(0);
            if (*precision < 0) precision.reset();
        }
        const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(Peek())));
        if (type == '\0') Fail();
        ++pos_;
        std::string text = Convert(type, precision);
        long long w = width.value_or(0);
        // A negative width can come from "*" and asks for left alignment.
        if (w < 0) {
            left = true;
            w = -w;
        }
        // Most placeholders have no width: their text is not measured.
        if (w == 0) return text;
        // Padding is based on Utf8Length rather than the byte count, so multi-byte characters do
        // not shorten it.
        const size_t length = Utf8Length(text);
        if (static_cast<size_t>(w) > length) {
            const std::string pad(static_cast<size_t>(w) - length, ' ');
            text = left ? text + pad : pad + text;
        }
        return text;
    }

    // The argument holds one type, so at most one pointer is set. A letter that does not suit it
    // breaks out of the switch and reaches Fail.
    std::string Convert(char type, std::optional<long long> precision) {
        const auto& v = NextArg();
        const int prec = static_cast<int>(precision.value_or(-1));
        const auto* i = std::get_if<long long>(&v);
        const auto* u = std::get_if<unsigned long long>(&v);
        const auto* f = std::get_if<long double>(&v);
        switch (type) {
        case 'd':
            if (i) {
                // Negating as unsigned also works for the smallest 64-bit integer, whose magnitude
                // no long long can hold. The zeros go behind the sign: -5 with "%.4d" is "-0005".
                const auto magnitude = static_cast<unsigned long long>(*i);
                return *i < 0 ? "-" + UnsignedText(0 - magnitude, 10, prec)
                              : UnsignedText(magnitude, 10, prec);
            }
            if (u) return UnsignedText(*u, 10, prec);
            break;
        case 'u':
        case 'x':
            // A negative number is shown as its 64-bit pattern: -1 with "%x" is sixteen F digits.
            if (i || u)
                return UnsignedText(i ? static_cast<unsigned long long>(*i) : *u, type == 'u' ? 10 : 16,
                                    prec);
            break;
        case 'f':
            if (f) return FloatToFixed(*f, precision ? prec : 2);
            break;
        case 'n':
            if (f) return GroupThousands(FloatToFixed(*f, precision ? prec : 2));
            break;
        case 'e':
            if (f) return FloatToExponent(*f, precision ? prec : 15);
            break;
        case 'g':
            if (f) return FloatToGeneral(*f, precision ? prec : 15);
            break;
        case 's':
            // For text the precision is a maximum length, which Utf8PrefixBytes turns into the
            // byte count that substr needs.
            if (const auto* s = std::get_if<std::string>(&v))
                return precision ? s->substr(0, Utf8PrefixBytes(*s, static_cast<size_t>(prec))) : *s;
            break;
        case 'p':
            // Two hex digits per byte of a pointer, padded with zeros, so pointers come out
            // equally long.
            if (const auto* p = std::get_if<const void*>(&v))
                return UnsignedText(reinterpret_cast<uintptr_t>(*p), 16, 2 * sizeof(void*));
            break;
        default:
            break;
        }
        Fail();
    }

    std::string_view format_;
    std::span<const FormatArg> args_;
    size_t pos_ = 0;
    size_t next_ = 0;
};

} // namespace

std::string FormatV(std::string_view format, std::span<const FormatArg> args) {
    return Formatter(format, args).Run();
}

// Template and result are converted around the UTF-8 formatter, so both versions follow the same
// rules.
std::u16string WideFormatV(std::u16string_view format, std::span<const FormatArg> args) {
    return Utf8ToUtf16(FormatV(Utf16ToUtf8(format), args));
}

} // namespace rtl
