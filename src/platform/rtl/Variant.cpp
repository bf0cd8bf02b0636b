/*
 * Turns one stored value into whatever kind the caller asks for, or throws. Numeric reads mostly
 * pass through ToNumber, which widens the payload to long double, and the caller then rounds and
 * clamps to its own range. AsString does the same job for text, and number parsing, dates and wide
 * text build on it. Decimals leave these shared paths early wherever a trip through floating point
 * would cost digits.
 */
#include "platform/rtl/Variant.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Utf.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <optional>

namespace rtl {

// ToNumber carries both 64-bit integer kinds as long double. With a 53-bit mantissa, Int64
// 9007199254740993 would compare equal to Double 9007199254740992.
static_assert(std::numeric_limits<long double>::digits >= 64,
              "every 64-bit integer must fit a long double exactly");

// Indexed by the enum value, so the names must stay in the order of VarType, which in turn must
// match the alternatives of value_ because Type() casts the variant's index.
const char* VarTypeName(VarType type) {
    static constexpr const char* kNames[] = {"Empty",   "Null", "Boolean", "Int64",      "UInt64", "Double",
                                             "Decimal", "Date", "String",  "WideString", "Array"};
    return kNames[type];
}

namespace {

// The result points into the caller's characters, so these must outlive it. Text of blanks alone
// gives an empty view.
std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// [+-](digits[.[digits]] | .digits)[(e|E)[+-]digits]
bool IsNumberText(std::string_view t) {
    size_t i = 0;
    const auto digits = [&] {
        const size_t start = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        return i - start;
    };
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t mantissa = digits();
    if (i < t.size() && t[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // Digits on both sides of the point count together: "5." and ".5" pass, while "." and "+"
    // fail, as do "inf" and "nan".
    if (mantissa == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    // Anything left over refuses the text: "0x10" stops after its first zero, at 1 of 4
    // characters.
    return i == t.size();
}

// The text as a number, or nothing. The conversion itself runs in the "C" locale whatever the
// process locale is; overflow gives an infinity and underflow zero.
std::optional<long double> ParseNumber(std::string_view text) {
    // The copy supplies the terminating NUL that strtold_l needs and a view does not promise.
    const std::string t(Trim(text));
    // The grammar is checked first because strtold_l would also take hexadecimal, "inf" and "nan",
    // and would stop quietly at the first bad character. Hence no end pointer is needed below.
    if (!IsNumberText(t)) return std::nullopt;
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtold_l(t.c_str(), nullptr, cLocale);
}

// Half of a tie ends in .25 or .75, so std::round has no tie left to push away from zero: 2.5 ->
// 1.25 -> 1 -> 2, and 3.5 -> 1.75 -> 2 -> 4. An infinity passes through unchanged.
long double RoundHalfEven(long double x) {
    if (std::fabs(x - std::trunc(x)) == 0.5L) return 2.0L * std::round(x / 2.0L);
    return std::round(x);
}

// Range is tested after rounding and before the cast, which is undefined outside the target. 2^63
// is the first value too large, and 2^63 - 0.5 rounds up to it; -2^63 itself still fits, so the
// lower test is strict.
int64_t SaturateInt64(long double x) {
    if (std::isnan(x)) return 0;
    x = RoundHalfEven(x);
    if (x >= 0x1p63L) return std::numeric_limits<int64_t>::max();
    if (x < -0x1p63L) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(x);
}

uint64_t SaturateUInt64(long double x) {
    if (std::isnan(x)) return 0;
    x = RoundHalfEven(x);
    if (x >= 0x1p64L) return std::numeric_limits<uint64_t>::max();
    if (x <= 0) return 0;
    return static_cast<uint64_t>(x);
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

Variant::Variant(long double v) : value_(static_cast<double>(v)) {}

Variant Variant::Null() {
    Variant v;
    v.value_ = NullValue{};
    return v;
}

// The DateValue wrapper gives a date its own alternative, and so its own kind, apart from a plain
// number.
Variant Variant::FromDateTime(TDateTime value) {
    Variant v;
    v.value_ = DateValue{value};
    return v;
}

void Variant::CannotConvert(VarType target) const {
    CannotConvert(VarTypeName(target));
}

// Taking the target as text lets AsExtended report "Extended", which is no VarType.
void Variant::CannotConvert(const char* target) const {
    throw EConversionError(
        Format("Could not convert variant of type (%s) into type (%s)", TypeName(), target));
}

// `target` serves only the error message. A decimal comes out with no more than double precision
// here, which is why the integer and decimal conversions pick decimals off before calling this.
long double Variant::ToNumber(const char* target) const {
    switch (Type()) {
    case varEmpty:
        return 0;
    case varBoolean:
        return std::get<bool>(value_) ? 1 : 0;
    case varInt64:
        return std::get<int64_t>(value_);
    case varUInt64:
        return std::get<uint64_t>(value_);
    case varDouble:
        return std::get<double>(value_);
    case varDecimal:
        return std::get<TDecimal>(value_).ToDouble();
    case varDate:
        return std::get<DateValue>(value_).days;
    case varString:
    case varWideString:
        if (auto number = ParseNumber(AsString())) return *number;
        break;
    case varNull:
    case varArray:
        break;
    }
    CannotConvert(target);
}

bool Variant::AsBoolean() const {
    switch (Type()) {
    case varBoolean:
        return std::get<bool>(value_);
    case varString:
    case varWideString: {
        const std::string text = AsString();
        // The words are tried first and other text falls through to the number rule: "2" is true,
        // "0.0" is false and "yes" raises.
        if (EqualsIgnoringAsciiCase(Trim(text), "true")) return true;
        if (EqualsIgnoringAsciiCase(Trim(text), "false")) return false;
        break;
    }
    default:
        break;
    }
    const long double number = ToNumber(VarTypeName(varBoolean));
    return number != 0 && !std::isnan(number);
}

// Integers of the other signedness saturate without the rounding path: counts such as rows
// affected are read this way on every statement.
int64_t Variant::ConvertToInt64() const {
    if (const auto* d = IfDecimal()) return d->ToInt64();
    // The minimum is taken while still unsigned, so the cast cannot turn a large value negative.
    if (const auto* u = std::get_if<uint64_t>(&value_))
        return static_cast<int64_t>(std::min<uint64_t>(*u, std::numeric_limits<int64_t>::max()));
    return SaturateInt64(ToNumber(VarTypeName(varInt64)));
}

uint64_t Variant::AsUInt64() const {
    if (const auto* u = std::get_if<uint64_t>(&value_)) return *u;
    // A negative value becomes 0; a bare cast would turn -1 into 18446744073709551615.
    if (const auto* i = std::get_if<int64_t>(&value_)) return *i < 0 ? 0 : static_cast<uint64_t>(*i);
    if (const auto* d = IfDecimal()) return d->ToUInt64();
    return SaturateUInt64(ToNumber(VarTypeName(varUInt64)));
}

double Variant::AsDouble() const {
    const long double x = ToNumber(VarTypeName(varDouble));
    // Values beyond double's range become infinities before the cast, so the text "1e400" gives
    // HUGE_VAL. NaN fails both tests and is cast as it is.
    if (x > DBL_MAX) return HUGE_VAL;
    if (x < -DBL_MAX) return -HUGE_VAL;
    return static_cast<double>(x);
}

long double Variant::AsExtended() const {
    return ToNumber("Extended");
}

TDecimal Variant::AsDecimal() const {
    // Stays empty when a double or text has no decimal form, and for the kinds sent to `default`.
    // Dates are among those, so they raise here although ToNumber accepts them.
    std::optional<TDecimal> result;
    switch (Type()) {
    case varDecimal:
        return std::get<TDecimal>(value_);
    case varInt64:
        return TDecimal::FromInt64(std::get<int64_t>(value_));
    case varUInt64:
        return TDecimal::FromUInt64(std::get<uint64_t>(value_));
    case varEmpty:
        return TDecimal();
    case varBoolean:
        return TDecimal::FromInt64(std::get<bool>(value_) ? 1 : 0);
    case varDouble:
        result = TDecimal::FromDouble(std::get<double>(value_));
        break;
    case varString:
    case varWideString:
        result = TDecimal::FromText(AsString());
        break;
    default:
        break;
    }
    if (!result) CannotConvert(varDecimal);
    return *result;
}

TDateTime Variant::AsDateTime() const {
    // Text is read only as a date and never falls back to a number, whereas a numeric value is
    // taken directly as the day count.
    if (Type() == varString || Type() == varWideString) {
        if (auto date = TryStringToDateTime(AsString())) return *date;
        CannotConvert(varDate);
    }
    return static_cast<TDateTime>(ToNumber(VarTypeName(varDate)));
}

std::string Variant::AsString() const {
    switch (Type()) {
    case varEmpty:
        return {};
    case varBoolean:
        return std::get<bool>(value_) ? "True" : "False";
    case varInt64:
        return std::to_string(std::get<int64_t>(value_));
    case varUInt64:
        return std::to_string(std::get<uint64_t>(value_));
    case varDouble:
        return FloatToGeneral(std::get<double>(value_), 15);
    case varDecimal:
        return std::get<TDecimal>(value_).ToText();
    case varDate:
        return DateTimeToString(std::get<DateValue>(value_).days);
    case varString:
        return std::get<std::string>(value_);
    case varWideString:
        return Utf16ToUtf8(std::get<std::u16string>(value_));
    case varNull:
    case varArray:
        break;
    }
    CannotConvert(varString);
}

std::u16string Variant::AsWideString() const {
    // Wide text is returned directly, since a detour through UTF-8 would replace lone surrogates
    // with U+FFFD.
    if (const auto* w = std::get_if<std::u16string>(&value_)) return *w;
    // Refused here so that the error names WideString; AsString would report String.
    if (IsNull() || Type() == varArray) CannotConvert(varWideString);
    return Utf8ToUtf16(AsString());
}

const VariantArray& Variant::AsArray() const {
    // The reference points into this variant and lasts only until the variant is assigned or
    // destroyed.
    if (const auto* items = std::get_if<VariantArray>(&value_)) return *items;
    CannotConvert(varArray);
}

bool Variant::operator==(const Variant& other) const {
    if (Type() == other.Type()) return value_ == other.value_;
    if (Type() == varDecimal || other.Type() == varDecimal) {
        const VarType o = Type() == varDecimal ? other.Type() : Type();
        if (o != varInt64 && o != varUInt64 && o != varDouble) return false;
        // The other side is raised to a decimal rather than this one lowered to a double, so
        // digits past double precision still count.
        return Compare(AsDecimal(), other.AsDecimal()) == 0;
    }
    const auto numeric = [](VarType t) { return t == varInt64 || t == varUInt64 || t == varDouble; };
    const auto text = [](VarType t) { return t == varString || t == varWideString; };
    // Comparing as long double keeps Int64 -1 apart from the largest UInt64, which an integer cast
    // would make equal. The empty target is never shown, because these kinds cannot fail in
    // ToNumber.
    if (numeric(Type()) && numeric(other.Type())) return ToNumber("") == other.ToNumber("");
    if (text(Type()) && text(other.Type())) return AsWideString() == other.AsWideString();
    return false;
}

} // namespace rtl
