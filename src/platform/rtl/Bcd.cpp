/*
 * Does exact decimal arithmetic in two forms. The first part turns text into strings of digits and
 * uses them to pack, unpack and compare TBcd values and to round decimal text and doubles. The
 * second part implements TDecimal, a sign, a scale and a binary magnitude: operations widen the
 * stored magnitude to a TBig, bring operands to a common scale, work on 32-bit words and pass the
 * result to TDecimalAccess::Make, which fits it to the allowed digits and scale. Bad text in the
 * first part raises EConversionError, while TDecimal operations that can fail mostly answer an
 * empty optional.
 */
#include "platform/rtl/Bcd.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace rtl {

namespace {

constexpr const char* kInvalidBcd = "'%s' is not a valid BCD value";

// A decimal as text digits: the integer part without leading zeros, the fraction as written.
struct Decimal {
    bool negative = false;
    std::string integer;
    std::string fraction;

    // Relies on `integer` having no leading zeros, so that an empty one means 0; the fraction may
    // still hold zeros, as in "0.00".
    bool IsZero() const { return integer.empty() && fraction.find_first_not_of('0') == std::string::npos; }
};

[[noreturn]] void InvalidDecimal(std::string_view text) {
    throw EConversionError(Format(kInvalidBcd, std::string(text)));
}

// True for empty text too, so ParseDecimal has to reject an empty integer and an empty fraction
// together by itself.
bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Accepts surrounding spaces and tabs, one sign and digits with an optional point; "5." and ".5"
// pass, while "." and exponents raise the exception. For example " -007.50 " gives negative, "7"
// and "50".
Decimal ParseDecimal(std::string_view text) {
    const std::string_view original = text;
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    text = first == std::string_view::npos ? std::string_view() : text.substr(first, last - first + 1);
    Decimal d;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        d.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const auto point = text.find('.');
    const std::string_view integer = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if ((integer.empty() && fraction.empty()) || !AllDigits(integer) || !AllDigits(fraction))
        InvalidDecimal(original);
    // For an integer part of zeros alone the search returns npos, which the min turns into the
    // length, so "000" becomes "".
    d.integer = std::string(integer.substr(std::min(integer.find_first_not_of('0'), integer.size())));
    d.fraction = std::string(fraction);
    // Keeps "-0.00" from becoming a negative zero, which would print with a sign.
    if (d.IsZero()) d.negative = false;
    return d;
}

std::string DecimalToText(const Decimal& d) {
    std::string text = d.negative ? "-" : "";
    text += d.integer.empty() ? "0" : d.integer;
    if (!d.fraction.empty()) text += "." + d.fraction;
    return text;
}

// Without leading zeros the longer integer part is the larger, and equal lengths compare as text.
// Fractions are padded to one length first, so .5 against .45 compares "50" with "45".
int CompareMagnitude(const Decimal& a, const Decimal& b) {
    if (a.integer.size() != b.integer.size()) return a.integer.size() < b.integer.size() ? -1 : 1;
    if (const int c = a.integer.compare(b.integer)) return c < 0 ? -1 : 1;
    const size_t n = std::max(a.fraction.size(), b.fraction.size());
    std::string fa = a.fraction, fb = b.fraction;
    fa.resize(n, '0');
    fb.resize(n, '0');
    const int c = fa.compare(fb);
    return (c > 0) - (c < 0);
}

// Unpacks two digits per byte, high half first; the top bit of SignScale is the sign and the low
// seven bits are the scale. The scale must not exceed Precision, since the split point is their
// difference.
Decimal BcdToDecimal(const TBcd& value) {
    const int scale = value.SignScale & 0x7F;
    std::string digits;
    for (int i = 0; i < value.Precision; ++i) {
        const uint8_t pair = value.Digits[i / 2];
        digits += static_cast<char>('0' + (i % 2 == 0 ? pair >> 4 : pair & 0x0F));
    }
    Decimal d;
    d.negative = (value.SignScale & 0x80) != 0;
    const size_t intLength = digits.size() - static_cast<size_t>(scale);
    d.integer = digits.substr(0, intLength);
    d.integer.erase(0, std::min(d.integer.find_first_not_of('0'), d.integer.size()));
    d.fraction = digits.substr(intLength);
    return d;
}

} // namespace

// Packs the digits without the point: "-12.5" gives Precision 3, SignScale 0x81 and the bytes
// 0x12, 0x50. Trailing zeros of the fraction are kept and count toward both precision and scale.
TBcd BcdFromText(std::string_view text) {
    const Decimal d = ParseDecimal(text);
    const std::string digits = d.integer + d.fraction;
    // Too many digits is an error here; nothing is rounded to make the number fit.
    if (digits.size() > static_cast<size_t>(kMaxBcdDigits)) InvalidDecimal(text);
    TBcd value;
    value.Precision = static_cast<uint8_t>(digits.size());
    value.SignScale = static_cast<uint8_t>(d.fraction.size() | (d.negative ? 0x80 : 0));
    for (size_t i = 0; i < digits.size(); ++i) {
        const auto digit = static_cast<uint8_t>(digits[i] - '0');
        // Each byte is filled by two ORs, so the digit bytes have to start at zero.
        value.Digits[i / 2] |= i % 2 == 0 ? static_cast<uint8_t>(digit << 4) : digit;
    }
    return value;
}

std::string BcdToText(const TBcd& value) {
    return DecimalToText(BcdToDecimal(value));
}

int BcdCompare(const TBcd& a, const TBcd& b) {
    Decimal da = BcdToDecimal(a), db = BcdToDecimal(b);
    // A packed value may carry the sign bit with all digits 0; clearing it makes both zeros
    // compare equal.
    if (da.IsZero()) da.negative = false;
    if (db.IsZero()) db.negative = false;
    if (da.negative != db.negative) return da.negative ? -1 : 1;
    const int c = CompareMagnitude(da, db);
    return da.negative ? -c : c;
}

// Writes the shortest digits that read back as the same double, without an exponent. The buffer
// suffices because the largest doubles have 309 integer digits and the smallest need fewer than
// 330 characters.
std::string DecimalText(double value) {
    if (!std::isfinite(value)) throw EConversionError(Format(kInvalidBcd, FloatToGeneral(value)));
    std::array<char, 400> buffer;
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    return std::string(buffer.data(), result.ptr);
}

// Rounds half away from zero on the digits themselves, so no binary error enters; a shorter
// fraction is padded with zeros and a negative scale counts as 0. For "-9.995" at scale 2 the
// digits kept are "999", the dropped 5 carries them to "1000", and the result is "-10.00".
std::string RoundDecimalText(std::string_view text, int scale) {
    Decimal d = ParseDecimal(text);
    scale = std::max(scale, 0);
    if (d.fraction.size() <= static_cast<size_t>(scale)) {
        d.fraction.resize(static_cast<size_t>(scale), '0');
        return DecimalToText(d);
    }
    // The first dropped digit alone decides a half-up rounding; later ones cannot change the
    // outcome.
    const bool roundUp = d.fraction[static_cast<size_t>(scale)] >= '5';
    std::string digits = d.integer + d.fraction.substr(0, static_cast<size_t>(scale));
    if (roundUp) {
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0 && digits[static_cast<size_t>(i)] == '9')
            digits[static_cast<size_t>(i--)] = '0';
        // If no digit is left to raise, all were 9 or there were none, as for ".7" at scale 0, and
        // a new leading 1 takes the carry.
        if (i >= 0)
            ++digits[static_cast<size_t>(i)];
        else
            digits.insert(digits.begin(), '1');
    }
    // Split from the right, because the carry may have lengthened the digits while the fraction
    // keeps its `scale` places.
    d.integer = digits.substr(0, digits.size() - static_cast<size_t>(scale));
    d.integer.erase(0, std::min(d.integer.find_first_not_of('0'), d.integer.size()));
    d.fraction = digits.substr(digits.size() - static_cast<size_t>(scale));
    // Rounding can turn a small negative into zero: "-0.004" at scale 2 gives "0.00".
    if (d.IsZero()) d.negative = false;
    return DecimalToText(d);
}

// Goes through the shortest decimal text, so 1.005 at scale 2 gives 1.01 although its binary value
// lies slightly below the half. Infinities and NaN return unchanged, since DecimalText would throw
// on them.
double RoundToScale(double value, int scale) {
    if (!std::isfinite(value)) return value;
    const std::string text = RoundDecimalText(DecimalText(value), scale);
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

// Gives the value times 10^scale: "12.345" at scale 2 rounds to "12.35" and, without the point,
// reads as 1235. A result outside int64_t raises the same exception as malformed text.
int64_t ScaledInteger(std::string_view text, int scale) {
    std::string digits = RoundDecimalText(text, scale);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    int64_t result = 0;
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), result);
    if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size()) InvalidDecimal(text);
    return result;
}

// ---- TDecimal

namespace {

// The largest power of ten that fits a 32-bit word, so scaling and digit extraction handle nine
// digits per pass.
constexpr uint32_t kBillion = 1000000000;
// Seven words are 224 bits, enough for 65 digits, which need 216. It has to match the length of
// TDecimal's magnitude_.
constexpr int kStoredWords = 7;
// Room for a quotient's dividend: 65 digits shifted by up to 38 + 38 more, and a product's 130.
constexpr int kWorkWords = 18;

// Indexed by exponent, 0 to 9.
constexpr uint32_t kPowers[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, kBillion};

// An unsigned number of up to 576 bits, least significant word first; `size` words are in use and
// the top one is not 0 (0 has none).
struct TBig {
    uint32_t word[kWorkWords] = {};
    int size = 0;

    // Restores the rule that the top word in use is not 0, which CompareBig depends on when it
    // compares sizes first.
    void Trim() {
        while (size > 0 && word[size - 1] == 0)
            --size;
    }
    bool IsZero() const { return size == 0; }
};

// this = this * factor + addend; false when the result does not fit.
bool MultiplyAdd(TBig& x, uint32_t factor, uint32_t addend) {
    // The addend enters as the first carry, so a zero x with no words still receives it. A 32-bit
    // product plus a 32-bit carry cannot overflow 64 bits.
    uint64_t carry = addend;
    for (int i = 0; i < x.size; ++i) {
        const uint64_t t = static_cast<uint64_t>(x.word[i]) * factor + carry;
        x.word[i] = static_cast<uint32_t>(t);
        carry = t >> 32;
    }
    if (carry) {
        // By now the lower words are already multiplied, so after a false result x is no longer
        // usable.
        if (x.size == kWorkWords) return false;
        x.word[x.size++] = static_cast<uint32_t>(carry);
    }
    return true;
}

// x = x / divisor; the remainder.
uint32_t DivideSmall(TBig& x, uint32_t divisor) {
    // The remainder stays below the divisor, so each partial quotient fits in 32 bits.
    uint64_t remainder = 0;
    for (int i = x.size - 1; i >= 0; --i) {
        const uint64_t t = (remainder << 32) | x.word[i];
        x.word[i] = static_cast<uint32_t>(t / divisor);
        remainder = t % divisor;
    }
    x.Trim();
    return static_cast<uint32_t>(remainder);
}

// Multiplies by 10^digits in steps of nine digits, so 20 is done as 9 + 9 + 2. `digits` must not
// be negative, and a false result leaves x partly scaled.
bool ScaleUp(TBig& x, int digits) {
    for (; digits >= 9; digits -= 9)
        if (!MultiplyAdd(x, kBillion, 0)) return false;
    return digits == 0 || MultiplyAdd(x, kPowers[digits], 0);
}

// x / 10^digits cut toward zero; whether a digit dropped was not 0, and the first one dropped.
struct TDropped {
    uint32_t first = 0; // the most significant digit dropped
    bool any = false;
};

// Drops the lowest digits first, so the last step's remainder starts with the most significant
// dropped digit. Dropping 3 from 12345 leaves 12 with remainder 345, and 345 / 100 gives `first` =
// 3. A count of 0 or less changes nothing.
TDropped ScaleDown(TBig& x, int digits) {
    TDropped dropped;
    while (digits > 0) {
        const int step = std::min(digits, 9);
        const uint32_t r = DivideSmall(x, kPowers[step]);
        dropped.any = dropped.any || r != 0;
        digits -= step;
        if (digits == 0) dropped.first = r / kPowers[step - 1];
    }
    return dropped;
}

// Both numbers must be trimmed; a leading zero word would make the smaller one look larger.
int CompareBig(const TBig& a, const TBig& b) {
    if (a.size != b.size) return a.size < b.size ? -1 : 1;
    for (int i = a.size - 1; i >= 0; --i)
        if (a.word[i] != b.word[i]) return a.word[i] < b.word[i] ? -1 : 1;
    return 0;
}

TBig AddBig(const TBig& a, const TBig& b) {
    TBig r;
    uint64_t carry = 0;
    const int n = std::max(a.size, b.size);
    for (int i = 0; i < n; ++i) {
        const uint64_t t =
            static_cast<uint64_t>(i < a.size ? a.word[i] : 0) + (i < b.size ? b.word[i] : 0) + carry;
        r.word[i] = static_cast<uint32_t>(t);
        carry = t >> 32;
    }
    // No trim is needed: without a carry the top word is at least that of the longer operand, and
    // with one a new top word of 1 follows.
    r.size = n;
    if (carry) r.word[r.size++] = static_cast<uint32_t>(carry); // the operands are far below the room
    return r;
}

// a - b where a >= b.
TBig SubtractBig(const TBig& a, const TBig& b) {
    TBig r;
    int64_t borrow = 0;
    for (int i = 0; i < a.size; ++i) {
        const int64_t t = static_cast<int64_t>(a.word[i]) - (i < b.size ? b.word[i] : 0) - borrow;
        // A negative difference wraps modulo 2^32, which is the right word once 1 is borrowed from
        // the next.
        r.word[i] = static_cast<uint32_t>(t);
        borrow = t < 0 ? 1 : 0;
    }
    r.size = a.size;
    r.Trim();
    return r;
}

std::optional<TBig> MultiplyBig(const TBig& a, const TBig& b) {
    TBig r;
    // The product of m and n words can take m + n words, so the room is checked before any word is
    // written.
    if (a.size + b.size > kWorkWords) return std::nullopt;
    for (int i = 0; i < a.size; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < b.size; ++j) {
            // A product of two words plus two more words is at most 2^64 - 1, so `t` cannot
            // overflow.
            const uint64_t t = static_cast<uint64_t>(a.word[i]) * b.word[j] + r.word[i + j] + carry;
            r.word[i + j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        r.word[i + b.size] = static_cast<uint32_t>(carry);
    }
    r.size = a.size + b.size;
    r.Trim();
    return r;
}

// Long division of words (the divisor is not 0): the quotient, and the remainder in `remainder`.
TBig DivideBig(const TBig& u, const TBig& v, TBig& remainder) {
    TBig q;
    if (CompareBig(u, v) < 0) {
        remainder = u;
        return q;
    }
    // One-word divisors go to DivideSmall, because the estimate below reads the divisor's two top
    // words.
    if (v.size == 1) {
        q = u;
        remainder = TBig();
        remainder.word[0] = DivideSmall(q, v.word[0]);
        remainder.size = 1;
        remainder.Trim();
        return q;
    }
    const int n = v.size;
    const int m = u.size - n;
    // Normalised so that the divisor's top word has its high bit set.
    const int s = __builtin_clz(v.word[n - 1]);
    uint32_t vn[kWorkWords] = {};
    // One word longer than the dividend, to catch the bits shifted out of its top word.
    uint32_t un[kWorkWords + 1] = {};
    for (int i = n - 1; i > 0; --i)
        vn[i] = (v.word[i] << s) |
                (s ? static_cast<uint32_t>(static_cast<uint64_t>(v.word[i - 1]) >> (32 - s)) : 0);
    vn[0] = v.word[0] << s;
    un[u.size] = s ? static_cast<uint32_t>(static_cast<uint64_t>(u.word[u.size - 1]) >> (32 - s)) : 0;
    for (int i = u.size - 1; i > 0; --i)
        un[i] = (u.word[i] << s) |
                (s ? static_cast<uint32_t>(static_cast<uint64_t>(u.word[i - 1]) >> (32 - s)) : 0);
    un[0] = u.word[0] << s;
    constexpr uint64_t kBase = uint64_t{1} << 32;
    // Schoolbook division in base 2^32, one quotient word per pass from the top. Each pass
    // subtracts a multiple of the divisor from the n + 1 words of `un` starting at j.
    for (int j = m; j >= 0; --j) {
        const uint64_t numerator = (static_cast<uint64_t>(un[j + n]) << 32) | un[j + n - 1];
        uint64_t qhat = numerator / vn[n - 1];
        uint64_t rhat = numerator % vn[n - 1];
        // The estimate from the leading words can be too large. Testing it against the divisor's
        // second word lowers it until it is at most one too large; once rhat reaches the base the
        // test could no longer hold, and the shift would overflow.
        while (qhat >= kBase || qhat * vn[n - 2] > ((rhat << 32) | un[j + n - 2])) {
            --qhat;
            rhat += vn[n - 1];
            if (rhat >= kBase) break;
        }
        int64_t borrow = 0;
        int64_t t = 0;
        for (int i = 0; i < n; ++i) {
            const uint64_t p = qhat * vn[i];
            t = static_cast<int64_t>(un[i + j]) - borrow - static_cast<int64_t>(p & 0xFFFFFFFF);
            un[i + j] = static_cast<uint32_t>(t);
            // The next borrow joins the product's high half with the borrow from this word; t >>
            // 32 is negative or zero, so subtracting it adds.
            borrow = static_cast<int64_t>(p >> 32) - (t >> 32);
        }
        t = static_cast<int64_t>(un[j + n]) - borrow;
        un[j + n] = static_cast<uint32_t>(t);
        q.word[j] = static_cast<uint32_t>(qhat);
        // A negative result means the estimate was still one too large: the quotient word is
        // lowered and the divisor added back once, its final carry cancelling the borrow.
        if (t < 0) {
            --q.word[j];
            uint64_t carry = 0;
            for (int i = 0; i < n; ++i) {
                const uint64_t sum = static_cast<uint64_t>(un[i + j]) + vn[i] + carry;
                un[i + j] = static_cast<uint32_t>(sum);
                carry = sum >> 32;
            }
            un[j + n] += static_cast<uint32_t>(carry);
        }
    }
    q.size = m + 1;
    q.Trim();
    // What is left in the low n words is the remainder times 2^s, so it is shifted back by the
    // normalising amount.
    remainder = TBig();
    for (int i = 0; i < n; ++i)
        remainder.word[i] =
            (un[i] >> s) | (s ? static_cast<uint32_t>(static_cast<uint64_t>(un[i + 1]) << (32 - s)) : 0);
    remainder.size = n;
    remainder.Trim();
    return q;
}

// The number of decimal digits of x (0 for 0).
int DigitCount(TBig x) {
    int digits = 0;
    // Takes nine digits at a time while at least ten remain: 12345678901 becomes 12 after one
    // pass, giving 9 + 2 = 11.
    while (x.size > 1 || (x.size == 1 && x.word[0] >= kBillion)) {
        DivideSmall(x, kBillion);
        digits += 9;
    }
    if (x.size == 1)
        for (uint32_t w = x.word[0]; w; w /= 10)
            ++digits;
    return digits;
}

TBig BigOf(uint64_t value) {
    TBig x;
    x.word[0] = static_cast<uint32_t>(value);
    x.word[1] = static_cast<uint32_t>(value >> 32);
    x.size = 2;
    x.Trim();
    return x;
}

// The digits of x, most significant first; "" for 0.
std::string DigitText(TBig x) {
    std::string digits;
    while (!x.IsZero()) {
        uint32_t chunk = DivideSmall(x, kBillion);
        // Zeros inside a chunk are written as long as higher chunks remain, but not above the top
        // digit. For 1000000005 the first chunk is 5, which must yield "5" and eight zeros before
        // the 1.
        for (int i = 0; i < 9 && (chunk || !x.IsZero()); ++i, chunk /= 10)
            digits += static_cast<char>('0' + chunk % 10);
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

} // namespace

// Moves a TDecimal's magnitude to and from the working width.
struct TDecimalAccess {
    static TBig Big(const TDecimal& d) {
        TBig x;
        std::memcpy(x.word, d.magnitude_, sizeof d.magnitude_);
        x.size = kStoredWords;
        x.Trim();
        return x;
    }

    // Drops the digits beyond `targetScale`, rounding half away from zero or cutting them, then
    // rounds away those beyond 65 digits; nothing when the digits before the point do not fit.
    static std::optional<TDecimal> Make(TBig x, int scale, bool negative, int targetScale, bool round) {
        // A caller may pass a scale above the limit, as Multiply does with the sum of two scales;
        // the clamp makes the excess digits be dropped below.
        targetScale = std::clamp(targetScale, 0, TDecimal::kMaxScale);
        // Below 2^192 (58 digits) at its own scale a number fits as it is: the usual result.
        if (scale == targetScale && x.size <= 6) return Stored(x, scale, negative);
        if (scale < targetScale) {
            if (!ScaleUp(x, targetScale - scale)) return std::nullopt;
            scale = targetScale;
        }
        if (scale > targetScale) {
            const TDropped dropped = ScaleDown(x, scale - targetScale);
            // Multiplying by 1 with addend 1 is the increment; as the magnitude is unsigned, this
            // moves away from zero for both signs.
            if (round && dropped.first >= 5) MultiplyAdd(x, 1, 1);
            scale = targetScale;
        }
        int digits = DigitCount(x);
        // digits - scale is the count of digits before the point; those cannot be dropped without
        // changing the size of the number.
        if (digits - scale > TDecimal::kMaxDigits) return std::nullopt;
        if (digits > TDecimal::kMaxDigits) {
            // With 70 digits at scale 10, five digits go and the scale becomes 5. This step rounds
            // even when `round` is false.
            const int drop = std::min(digits - TDecimal::kMaxDigits, scale);
            if (ScaleDown(x, drop).first >= 5) MultiplyAdd(x, 1, 1);
            scale -= drop;
            // 99.99 rounded up may gain a digit.
            digits = DigitCount(x);
            // A carry out of 65 nines gives 1 followed by 65 zeros. At scale 0 that no longer
            // fits; otherwise one fraction digit is given up, and as it is a 0 nothing is lost.
            if (digits - scale > TDecimal::kMaxDigits) return std::nullopt;
            if (digits > TDecimal::kMaxDigits) {
                ScaleDown(x, 1);
                --scale;
            }
        }
        return Stored(x, scale, negative);
    }

    static TDecimal Stored(const TBig& x, int scale, bool negative) {
        TDecimal d;
        // Copies the low seven words only, so x must already fit in them; Make sees to that.
        std::memcpy(d.magnitude_, x.word, sizeof d.magnitude_);
        d.scale_ = static_cast<uint8_t>(scale);
        // Zero is stored without a sign, whatever the operation asked for.
        d.negative_ = negative && !x.IsZero();
        return d;
    }

    // Both magnitudes at the larger scale.
    static int Align(const TDecimal& a, const TDecimal& b, TBig& x, TBig& y) {
        x = Big(a);
        y = Big(b);
        const int scale = std::max(a.scale_, b.scale_);
        // The results of ScaleUp need no check: 65 digits raised by at most 38 are well within the
        // working width.
        ScaleUp(x, scale - a.scale_);
        ScaleUp(y, scale - b.scale_);
        return scale;
    }

    // Subtraction is addition with b's sign flipped. Equal signs add the magnitudes; otherwise the
    // smaller is taken from the larger, whose sign wins. For 2.5 - 3.75 the magnitudes are 250 and
    // 375 at scale 2, giving -1.25.
    static std::optional<TDecimal> Sum(const TDecimal& a, const TDecimal& b, bool subtract) {
        TBig x, y;
        const int scale = Align(a, b, x, y);
        const bool bNegative = b.negative_ != subtract;
        if (a.negative_ == bNegative) return Make(AddBig(x, y), scale, a.negative_, scale, true);
        if (CompareBig(x, y) >= 0) return Make(SubtractBig(x, y), scale, a.negative_, scale, true);
        return Make(SubtractBig(y, x), scale, bNegative, scale, true);
    }
};

TDecimal TDecimal::FromInt64(int64_t value) {
    // Negating as unsigned gives the magnitude 2^63 for the smallest int64_t, where a signed
    // negation would overflow.
    TDecimal d = FromUInt64(value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
    d.negative_ = value < 0;
    return d;
}

TDecimal TDecimal::FromUInt64(uint64_t value) {
    // The optional can be dereferenced at once: 64 bits are at most two words at scale 0, which
    // Make stores directly.
    return *TDecimalAccess::Make(BigOf(value), 0, false, 0, false);
}

// Reads an optional sign, digits with at most one point and an optional exponent, with blanks
// allowed at the ends; other text gives no value. Digits collect in x as an integer while `scale`
// counts those after the point.
std::optional<TDecimal> TDecimal::FromText(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, last - first + 1);
    bool negative = false;
    if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    size_t i = 0;
    TBig x;
    int scale = 0;
    // Counts leading zeros as well, so "0" is a number while "." and "-" are not.
    int digits = 0;
    bool point = false;
    int significant = 0;
    bool beyond = false; // digits past what the working width holds are rounded below
    int dropped = -1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        ++digits;
        // Zeros ahead of the point are skipped, but those after it must go on to raise the scale:
        // ".005" ends as 5 at scale 3.
        if (x.IsZero() && c == '0' && !point) continue;
        // 120 digits stay within the working width, so MultiplyAdd cannot fail here. Beyond that
        // an integer digit rejects the text, while fraction digits are passed over and the first
        // of them is kept for rounding.
        if (significant == 120) {
            if (!point) return std::nullopt;
            if (dropped < 0) dropped = c - '0';
            beyond = true;
            continue;
        }
        MultiplyAdd(x, 10, static_cast<uint32_t>(c - '0'));
        ++significant;
        if (point) ++scale;
    }
    if (digits == 0) return std::nullopt;
    int exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) negativeExponent = text[j++] == '-';
        if (j == text.size()) return std::nullopt;
        for (; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j)
            exponent = std::min(exponent * 10 + (text[j] - '0'), 1000);
        i = j;
        if (negativeExponent) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;
    if (beyond && dropped >= 5) MultiplyAdd(x, 1, 1);
    scale -= exponent;
    if (scale < 0) {
        // A negative scale means zeros to append: "1.5e3" is 15 at scale -2 and becomes 1500. The
        // digit count is checked before scaling, and zero skips both, so "0e500" is still 0.
        if (!x.IsZero() && (DigitCount(x) - scale > kMaxDigits || !ScaleUp(x, -scale))) return std::nullopt;
        scale = 0;
    }
    if (scale > 200) return TDecimal(); // far below the smallest digit kept
    return TDecimalAccess::Make(x, scale, negative, std::min(scale, kMaxScale), true);
}

// Converts the shortest decimal form, so 0.1 becomes exactly 0.1 and not its binary expansion.
// Infinities, NaN and values too large for FromText give no value.
std::optional<TDecimal> TDecimal::FromDouble(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    std::array<char, 400> buffer;
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    return FromText(std::string_view(buffer.data(), static_cast<size_t>(result.ptr - buffer.data())));
}

// A number of `precision` nines with `scale` of them after the point: 5 and 2 give 999.99. The
// clamps keep it within the limits, so Make has a value to return.
TDecimal TDecimal::Largest(int precision, int scale) {
    precision = std::clamp(precision, 1, kMaxDigits);
    scale = std::clamp(scale, 0, std::min(precision, kMaxScale));
    TBig x;
    for (int i = 0; i < precision; ++i)
        MultiplyAdd(x, 10, 9);
    return *TDecimalAccess::Make(x, scale, false, scale, false);
}

std::string TDecimal::ToText() const {
    std::string digits = DigitText(TDecimalAccess::Big(*this));
    // Pads so that at least one digit stands before the point: 5 at scale 2 becomes "005" and then
    // "0.05". Zero, whose digits are "", becomes "0" or "0.00" the same way.
    if (digits.size() <= scale_) digits.insert(0, scale_ + 1 - digits.size(), '0');
    if (scale_ > 0) digits.insert(digits.size() - scale_, 1, '.');
    return negative_ ? "-" + digits : digits;
}

// Parsing the exact text rounds once, to the nearest double.
double TDecimal::ToDouble() const {
    const std::string text = ToText();
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

// Rounds half away from zero to an integer and saturates at the int64_t limits instead of failing.
int64_t TDecimal::ToInt64() const {
    const std::optional<TDecimal> whole = Rounded(0);
    if (!whole || whole->IntegerDigits() > 19)
        return negative_ ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    const TBig x = TDecimalAccess::Big(*whole);
    const uint64_t magnitude =
        (static_cast<uint64_t>(x.size > 1 ? x.word[1] : 0) << 32) | (x.size ? x.word[0] : 0);
    // The negative side reaches one further, to 2^63, and the unsigned negation below turns that
    // magnitude into the minimum.
    if (x.size > 2 || magnitude > (negative_ ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1))
        return negative_ ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return negative_ ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

uint64_t TDecimal::ToUInt64() const {
    const std::optional<TDecimal> whole = Rounded(0);
    // Negative numbers give 0; those above the range give the largest uint64_t.
    if (!whole || whole->IsNegative() || whole->IsZero()) return 0;
    const TBig x = TDecimalAccess::Big(*whole);
    if (x.size > 2) return std::numeric_limits<uint64_t>::max();
    return (static_cast<uint64_t>(x.size > 1 ? x.word[1] : 0) << 32) | x.word[0];
}

// Cuts toward zero, so -1.9 gives -1, and unlike ToInt64 reports an out-of-range number by an
// empty result.
std::optional<int64_t> TDecimal::TruncatedInt64() const {
    const std::optional<TDecimal> whole = Truncated(0);
    if (!whole) return std::nullopt;
    const TBig x = TDecimalAccess::Big(*whole);
    if (x.size > 2) return std::nullopt;
    const uint64_t magnitude =
        (static_cast<uint64_t>(x.size > 1 ? x.word[1] : 0) << 32) | (x.size ? x.word[0] : 0);
    if (magnitude > (negative_ ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1)) return std::nullopt;
    return negative_ ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

bool TDecimal::IsZero() const {
    return std::all_of(std::begin(magnitude_), std::end(magnitude_), [](uint32_t w) { return w == 0; });
}

// Counts the digits before the point, so 123.4 has 3 and 0.05 has 0.
int TDecimal::IntegerDigits() const {
    TBig x = TDecimalAccess::Big(*this);
    ScaleDown(x, scale_);
    return DigitCount(x);
}

TDecimal TDecimal::Negated() const {
    TDecimal d = *this;
    d.negative_ = !negative_ && !IsZero();
    return d;
}

TDecimal TDecimal::Abs() const {
    TDecimal d = *this;
    d.negative_ = false;
    return d;
}

std::optional<TDecimal> TDecimal::Rounded(int scale) const {
    // Make handles scales from 0 up, raising the scale with zeros if it is larger than the current
    // one, up to kMaxScale.
    if (scale >= 0) return TDecimalAccess::Make(TDecimalAccess::Big(*this), scale_, negative_, scale, true);
    TBig x = TDecimalAccess::Big(*this);
    // A negative scale also removes digits left of the point: 1250 rounded at -2 drops "50",
    // becomes 13 and is scaled back to 1300.
    const TDropped dropped = ScaleDown(x, scale_ - scale);
    if (dropped.first >= 5) MultiplyAdd(x, 1, 1);
    if (!ScaleUp(x, -scale)) return std::nullopt;
    return TDecimalAccess::Make(x, 0, negative_, 0, true);
}

std::optional<TDecimal> TDecimal::Truncated(int scale) const {
    if (scale >= 0) return TDecimalAccess::Make(TDecimalAccess::Big(*this), scale_, negative_, scale, false);
    TBig x = TDecimalAccess::Big(*this);
    ScaleDown(x, scale_ - scale);
    if (!ScaleUp(x, -scale)) return std::nullopt;
    return TDecimalAccess::Make(x, 0, negative_, 0, false);
}

std::optional<TDecimal> TDecimal::Ceiling() const {
    TBig x = TDecimalAccess::Big(*this);
    const TDropped dropped = ScaleDown(x, scale_);
    // Any nonzero fraction moves a positive number up, so 1.2 gives 2; cutting already moves a
    // negative one up, so -1.5 gives -1.
    if (dropped.any && !negative_) MultiplyAdd(x, 1, 1);
    return TDecimalAccess::Make(x, 0, negative_, 0, false);
}

std::optional<TDecimal> TDecimal::Floor() const {
    TBig x = TDecimalAccess::Big(*this);
    const TDropped dropped = ScaleDown(x, scale_);
    // The mirror of Ceiling: the cut is enough for positive numbers, while -1.2 needs its
    // magnitude raised to give -2.
    if (dropped.any && negative_) MultiplyAdd(x, 1, 1);
    return TDecimalAccess::Make(x, 0, negative_, 0, false);
}

// Different signs settle the order at once. Otherwise the magnitudes are compared at a common
// scale, so 1.5 equals 1.50, and the order is reversed for negatives.
int Compare(const TDecimal& a, const TDecimal& b) {
    const int sa = a.Sign(), sb = b.Sign();
    if (sa != sb) return sa < sb ? -1 : 1;
    TBig x, y;
    TDecimalAccess::Align(a, b, x, y);
    return sa < 0 ? -CompareBig(x, y) : CompareBig(x, y);
}

std::optional<TDecimal> Add(const TDecimal& a, const TDecimal& b) {
    return TDecimalAccess::Sum(a, b, false);
}

std::optional<TDecimal> Subtract(const TDecimal& a, const TDecimal& b) {
    return TDecimalAccess::Sum(a, b, true);
}

std::optional<TDecimal> Multiply(const TDecimal& a, const TDecimal& b) {
    // Two stored magnitudes have at most 7 + 7 words, within the 18 available, so the product
    // exists.
    const auto product = MultiplyBig(TDecimalAccess::Big(a), TDecimalAccess::Big(b));
    const int scale = a.Scale() + b.Scale();
    return TDecimalAccess::Make(*product, scale, a.IsNegative() != b.IsNegative(), scale, true);
}

// The quotient is cut toward zero: 1 / 3 at scale 2 computes 100 / 3 = 33 and gives 0.33. b must
// not be zero, as DivideBig does not check for it.
std::optional<TDecimal> Divide(const TDecimal& a, const TDecimal& b, int scale) {
    scale = std::clamp(scale, 0, TDecimal::kMaxScale);
    // a / b at `scale` digits = a * 10^(scale - sa + sb) / b, all as magnitudes.
    TBig x = TDecimalAccess::Big(a);
    TBig y = TDecimalAccess::Big(b);
    const int shift = scale - a.Scale() + b.Scale();
    // When a has more fraction digits than needed, the divisor is scaled up instead, so no digits
    // of a are lost before the division.
    if (shift >= 0)
        ScaleUp(x, shift);
    else
        ScaleUp(y, -shift);
    TBig remainder;
    const TBig q = DivideBig(x, y, remainder);
    return TDecimalAccess::Make(q, scale, a.IsNegative() != b.IsNegative(), scale, false);
}

// The remainder takes the sign of a: for -7.5 and 2 the magnitudes are 75 and 20 at scale 1,
// leaving 15, so the result is -1.5. b must not be zero.
std::optional<TDecimal> Remainder(const TDecimal& a, const TDecimal& b) {
    TBig x, y, remainder;
    const int scale = TDecimalAccess::Align(a, b, x, y);
    DivideBig(x, y, remainder);
    return TDecimalAccess::Make(remainder, scale, a.IsNegative(), scale, false);
}

} // namespace rtl
