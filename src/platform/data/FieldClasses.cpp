/*
 * Turns the raw value a data set stores for a field into text, numbers, dates and variants, and
 * back, with a section per family of field classes. Reads mostly go through a class's GetValue,
 * which reports false when there is no value; the getters then give an empty string or zero, and
 * GetAsVariant gives Null. Writes narrow down the same way: text and variant setters parse and
 * pass on to one typed setter, which rounds, cuts or checks the value and hands SetData a pointer
 * to the stored form. The form written there must stay the one GetValue reads. Blob fields differ,
 * as their content moves through streams of the data set.
 */
#include "platform/data/FieldClasses.h"

#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/NameCompare.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Utf.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace data {

namespace {

// A text a decimal field cannot take.
[[noreturn]] void InvalidBcd(const TField& field, const std::string& text) {
    DatabaseError(rtl::Format("'%s' is not a valid BCD value for field '%s'", text, field.DisplayName()));
}

// The result is a view into the caller's characters, so it must not outlive them. The casts matter
// because isspace is undefined for negative char values, which UTF-8 bytes can be.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Decimal digits with an optional sign, nothing else (blanks around are allowed).
bool TryTextToInt64(std::string_view text, int64_t& value) {
    text = TrimBlanks(text);
    // from_chars takes a leading "-" but not a "+", so the plus goes first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: ec reports text with no digits or a number past 64 bits, and end
    // shows whether something is left over, as in "12abc". That last case has already set value to
    // 12, so callers must not use value after false.
    return ec == std::errc() && end == text.data() + text.size();
}

// A float with "." as the decimal point and an optional exponent (blanks around are allowed).
bool TryTextToDouble(std::string_view text, double& value) {
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    // from_chars ignores the locale, so "." is the decimal point whatever the process has set.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Saturates instead of dropping high bits: 3000000000 becomes 2147483647.
int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Half to even and saturating, as every float-to-integer conversion of the runtime.
int64_t RoundToInt64(double value) {
    return rtl::Variant(value).AsInt64();
}

// T has to be exactly the type the field stores, since GetData sees only an address. False means
// there is no value, which the getters treat as null.
template <class T>
bool ReadValue(const TField& field, T& value) {
    return field.GetData(&value);
}

// Reads in the stored width, then widens. T also settles the sign: the bits 0xFFFF give -1 as
// int16_t and 65535 as uint16_t. The caller's value stays untouched when there is nothing to read.
template <class T>
bool ReadInteger(const TField& field, int64_t& value) {
    T stored{};
    if (!ReadValue(field, stored)) return false;
    value = stored;
    return true;
}

// The cast drops high bits without a check, so the value must have passed the range tests of
// SetAsLargeInt first.
template <class T>
void WriteInteger(TField& field, int64_t value) {
    const auto stored = static_cast<T>(value);
    field.SetData(&stored);
}

// Lets the number, boolean and date fields send text variants to their own SetAsString, so blank
// text clears the field and a bad one is reported with the field's name.
bool IsTextVariant(const rtl::Variant& value) {
    return value.Type() == rtl::varString || value.Type() == rtl::varWideString;
}

std::string DateText(const rtl::DateTimeParts& p) {
    return rtl::Format("%.4d-%.2d-%.2d", p.year, p.month, p.day);
}

// A date and time shows its time at midnight too, as the server does ("2024-01-02 00:00:00").
std::string DateTimeText(const rtl::DateTimeParts& p) {
    std::string text = DateText(p) + rtl::Format(" %.2d:%.2d:%.2d", p.hour, p.minute, p.second);
    // Milliseconds appear only when there are some. Callers that add a fraction of their own must
    // pass whole seconds, or it would show twice.
    if (p.millisecond) text += rtl::Format(".%.3d", p.millisecond);
    return text;
}

constexpr long long kMicrosecondsPerSecond = 1000000;

// The microseconds of a day's fraction (of a time of day, or of a duration), rounded to what
// `digits` of a seconds' fraction show: to the microsecond past three, else to the millisecond, as a
// date far from day 0 holds no more.
long long Microseconds(double days, int digits) {
    // The sign is dropped here; callers work it out from the original value. Half a day gives
    // 43200000 milliseconds, and so 43200000000 microseconds.
    const double milliseconds = std::fabs(days) * 86400 * 1000;
    return digits > 3 ? std::llround(milliseconds * 1000) : std::llround(milliseconds) * 1000;
}

// ".f" to ".ffffff": the first `digits` of the microseconds; with none, the milliseconds where there
// are (the microseconds are whole milliseconds then).
std::string FractionText(long long microseconds, int digits) {
    const long long fraction = microseconds % kMicrosecondsPerSecond;
    // Pads to six digits before cutting, so leading zeros survive: 1050000 microseconds with two
    // digits leave 50000, then "050000", then ".05". The digits past the cut are dropped, not
    // rounded.
    if (digits > 0) return "." + rtl::Format("%.6d", fraction).substr(0, digits);
    return fraction ? rtl::Format(".%.3d", fraction / 1000) : std::string();
}

// A time field holds a duration in days, as a server's TIME is one: a sign, and hours past 24 where
// it has them ("-838:59:59"), where a time of day would wrap.
std::string DurationText(rtl::TDateTime days, int digits) {
    constexpr long long kPerHour = 3600 * kMicrosecondsPerSecond;
    const long long us = Microseconds(days, digits);
    // The hours are not reduced modulo 24: -1.5 days are 129600000000 microseconds and show as
    // "-36:00:00". The sign also needs us > 0, so a tiny negative value that rounds to nothing
    // shows "00:00:00" without a minus.
    return rtl::Format("%s%.2d:%.2d:%.2d", days < 0 && us > 0 ? "-" : "", us / kPerHour,
                       us % kPerHour / (60 * kMicrosecondsPerSecond),
                       us % (60 * kMicrosecondsPerSecond) / kMicrosecondsPerSecond) +
           FractionText(us, digits);
}

} // namespace

// ---- TStringField ----

TStringField::TStringField(TComponent* owner) : TStringField(owner, ftString, 20) {}

TStringField::TStringField(TComponent* owner, TFieldType dataType, int size) : TField(owner, dataType) {
    SetSize(size);
}

// Zero and up pass here; only a negative size is left to the base class.
void TStringField::CheckTypeSize(int size) const {
    if (size < 0) TField::CheckTypeSize(size);
}

// The data type follows the flag only between the two plain string types. A field of another type,
// such as ftGuid, keeps its type and changes just the flag.
void TStringField::SetFixedChar(bool value) {
    fixedChar_ = value;
    if (DataType() == ftString || DataType() == ftFixedChar) SetDataTypeValue(value ? ftFixedChar : ftString);
}

// Only ftFixedChar has an effect. Passing ftString does not turn a fixed field back;
// SetFixedChar(false) does that.
void TStringField::SetFieldType(TFieldType type) {
    if (type == ftFixedChar) SetFixedChar(true);
}

bool TStringField::GetValue(std::string& value) const {
    std::vector<char> buffer;
    if (!GetData(buffer)) return false;
    // The text ends at the first zero byte, or at the end of the buffer when no zero is found, so
    // strnlen never reads past it.
    value.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
    return true;
}

// Null and empty text look the same here; GetAsVariant tells them apart.
std::string TStringField::GetAsString() const {
    std::string value;
    return GetValue(value) ? value : std::string();
}

void TStringField::SetAsString(const std::string& value) {
    // Text longer than the field is cut at a character boundary: half a UTF-8 sequence would make the
    // whole value unreadable as UTF-8.
    size_t length = std::min<size_t>(value.size(), Size());
    // value[length] is the first byte to be dropped. While it is a continuation byte (10xxxxxx)
    // the cut lies inside a character and moves back. With a size of 4, "abc" followed by the
    // bytes C3 A9 starts at length 4, sees A9, steps to 3, sees the lead byte C3 and stops, which
    // stores "abc".
    if (length < value.size())
        while (length > 0 && (static_cast<unsigned char>(value[length]) & 0xC0) == 0x80)
            --length;
    // The zero fill is what ends a short text when GetValue looks for its length.
    std::vector<char> buffer(GetDataSize(), '\0');
    std::memcpy(buffer.data(), value.data(), length);
    SetData(buffer.data());
}

rtl::Variant TStringField::GetAsVariant() const {
    std::string value;
    return GetValue(value) ? rtl::Variant(std::move(value)) : rtl::Variant::Null();
}

void TStringField::SetVarValue(const rtl::Variant& value) {
    SetAsString(value.AsString());
}

int32_t TStringField::GetAsInteger() const {
    return ClampToInt32(GetAsLargeInt());
}

// Null reads as 0, but a value that is not a whole number throws, and so does empty text or a
// number past 64 bits. GetAsInteger clamps only after this has succeeded.
int64_t TStringField::GetAsLargeInt() const {
    std::string text;
    if (!GetValue(text)) return 0;
    int64_t value = 0;
    if (!TryTextToInt64(text, value))
        throw rtl::EConversionError(rtl::Format("'%s' is not a valid integer value", text));
    return value;
}

double TStringField::GetAsFloat() const {
    std::string text;
    if (!GetValue(text)) return 0;
    double value = 0;
    if (!TryTextToDouble(text, value))
        throw rtl::EConversionError(rtl::Format("'%s' is not a valid floating point value", text));
    return value;
}

bool TStringField::GetAsBoolean() const {
    const std::string text = GetAsString();
    // Only the first character counts: "True" and "yes" are true, "1" is false. The empty test
    // must come first, because strchr also finds the terminating zero of its list and would make
    // empty text true.
    return !text.empty() && std::strchr("TtYy", text[0]) != nullptr;
}

rtl::TDateTime TStringField::GetAsDateTime() const {
    std::string text;
    if (!GetValue(text)) return 0;
    const auto value = rtl::TryStringToDateTime(text);
    if (!value) throw rtl::EConversionError(rtl::Format("'%s' is not a valid date and time", text));
    return *value;
}

void TStringField::SetAsInteger(int32_t value) {
    SetAsString(std::to_string(value));
}
void TStringField::SetAsLargeInt(int64_t value) {
    SetAsString(std::to_string(value));
}
void TStringField::SetAsFloat(double value) {
    SetAsString(rtl::FloatToGeneral(value));
}
// The first letters are what GetAsBoolean looks at, so the value reads back the same as long as
// the field holds at least one character.
void TStringField::SetAsBoolean(bool value) {
    SetAsString(value ? "True" : "False");
}
void TStringField::SetAsDateTime(rtl::TDateTime value) {
    SetAsString(rtl::DateTimeToString(value));
}

// ---- TGuidField ----

TGuidField::TGuidField(TComponent* owner) : TStringField(owner, ftGuid, 38) {}

// Only the length set by the constructor is accepted here; any other goes to the base class.
void TGuidField::CheckTypeSize(int size) const {
    if (size != 38) TField::CheckTypeSize(size);
}

// ---- TWideStringField ----

TWideStringField::TWideStringField(TComponent* owner) : TField(owner, ftWideString) {
    SetSize(20);
}

void TWideStringField::CheckTypeSize(int size) const {
    if (size < 0) TField::CheckTypeSize(size);
}

bool TWideStringField::GetValue(std::u16string& value) const {
    std::vector<char> buffer;
    if (!GetData(buffer)) return false;
    // The buffer holds bytes, so they are copied into real char16_t units instead of being read
    // through a cast pointer, which could be misaligned. The division ignores an odd last byte.
    std::u16string units(buffer.size() / sizeof(char16_t), u'\0');
    std::memcpy(units.data(), buffer.data(), units.size() * sizeof(char16_t));
    // When no zero unit is found, find returns the end and the whole buffer is the text.
    value.assign(units.data(), std::find(units.begin(), units.end(), u'\0') - units.begin());
    return true;
}

std::u16string TWideStringField::AsWideString() const {
    std::u16string value;
    return GetValue(value) ? value : std::u16string();
}

void TWideStringField::SetAsWideString(const std::u16string& value) {
    // A surrogate pair is never cut in half.
    size_t length = std::min<size_t>(value.size(), Size());
    // value[length - 1] is the last unit kept; in the range D800 to DBFF it opens a pair whose
    // second half would be lost. With a size of 3, "ab" plus one emoji is four units, the third is
    // such an opener, and only "ab" is stored.
    if (length > 0 && length < value.size() && value[length - 1] >= 0xD800 && value[length - 1] <= 0xDBFF)
        --length;
    // One unit more than the size, so a zero follows even a text that fills the field.
    std::vector<char16_t> buffer(Size() + 1, u'\0');
    std::copy_n(value.begin(), length, buffer.begin());
    SetData(buffer.data());
}

std::string TWideStringField::GetAsString() const {
    return rtl::Utf16ToUtf8(AsWideString());
}

// The conversion comes before the cut, so the size counts UTF-16 units and not UTF-8 bytes.
void TWideStringField::SetAsString(const std::string& value) {
    SetAsWideString(rtl::Utf8ToUtf16(value));
}

rtl::Variant TWideStringField::GetAsVariant() const {
    std::u16string value;
    return GetValue(value) ? rtl::Variant(std::move(value)) : rtl::Variant::Null();
}

void TWideStringField::SetVarValue(const rtl::Variant& value) {
    SetAsWideString(value.AsWideString());
}

// ---- TNumericField ----

TNumericField::TNumericField(TComponent* owner, TFieldType dataType) : TField(owner, dataType) {
    SetAlignment(taRightJustify);
}

// ---- TIntegerField and the narrower ones ----

TIntegerField::TIntegerField(TComponent* owner)
    : TIntegerField(owner, ftInteger, std::numeric_limits<int32_t>::min(),
                    std::numeric_limits<int32_t>::max(), sizeof(int32_t)) {}

// dataSize picks the integer type used for storage, and the range guards the narrowing cast to it.
// The two must agree: a range wider than the size would let values through that lose their high
// bits.
TIntegerField::TIntegerField(TComponent* owner, TFieldType dataType, int64_t minRange, int64_t maxRange,
                             int dataSize)
    : TNumericField(owner, dataType), minRange_(minRange), maxRange_(maxRange), dataSize_(dataSize) {}

TSmallintField::TSmallintField(TComponent* owner)
    : TIntegerField(owner, ftSmallint, std::numeric_limits<int16_t>::min(),
                    std::numeric_limits<int16_t>::max(), sizeof(int16_t)) {}

TWordField::TWordField(TComponent* owner)
    : TIntegerField(owner, ftWord, 0, std::numeric_limits<uint16_t>::max(), sizeof(uint16_t)) {}

TLargeintField::TLargeintField(TComponent* owner)
    : TIntegerField(owner, ftLargeint, std::numeric_limits<int64_t>::min(),
                    std::numeric_limits<int64_t>::max(), sizeof(int64_t)) {}

TAutoIncField::TAutoIncField(TComponent* owner)
    : TIntegerField(owner, ftAutoInc, std::numeric_limits<int32_t>::min(),
                    std::numeric_limits<int32_t>::max(), sizeof(int32_t)) {
    SetAutoGenerateValue(arAutoInc);
}

// For 32-bit integers "-2147483648" has 11 characters and "2147483647" has 10, so the width is 11;
// for ftWord it is 5, from "65535".
int TIntegerField::GetDefaultWidth() const {
    // The widest text of the type's range.
    return static_cast<int>(std::max(std::to_string(minRange_).size(), std::to_string(maxRange_).size()));
}

bool TIntegerField::GetValue(int64_t& value) const {
    // Has to come before the switch: ftWord also takes two bytes, and the int16_t case would read
    // 40000 as -25536.
    if (DataType() == ftWord) return ReadInteger<uint16_t>(*this, value);
    switch (dataSize_) {
    case sizeof(int16_t):
        return ReadInteger<int16_t>(*this, value);
    case sizeof(int32_t):
        return ReadInteger<int32_t>(*this, value);
    default:
        return ReadInteger<int64_t>(*this, value);
    }
}

// Checks the type's own range first, then the limits set on the field. Both limits at 0 mean that
// none are set; with 0 and 10, the values -1 and 11 are refused. The other setters of the integer
// fields end here, so this is the one place that guards the narrowing in WriteInteger.
void TIntegerField::SetAsLargeInt(int64_t value) {
    if (value < minRange_ || value > maxRange_)
        RangeError(std::to_string(value), std::to_string(minRange_), std::to_string(maxRange_));
    if ((minValue_ != 0 || maxValue_ != 0) && (value < minValue_ || value > maxValue_))
        RangeError(std::to_string(value), std::to_string(minValue_), std::to_string(maxValue_));
    if (DataType() == ftWord) return WriteInteger<uint16_t>(*this, value);
    switch (dataSize_) {
    case sizeof(int16_t):
        return WriteInteger<int16_t>(*this, value);
    case sizeof(int32_t):
        return WriteInteger<int32_t>(*this, value);
    default:
        return WriteInteger<int64_t>(*this, value);
    }
}

// The test is written as a negation so that NaN, for which every comparison is false, is refused
// too. The upper bound is exclusive because 2^63 itself no longer fits a signed 64-bit integer.
void TIntegerField::SetAsFloat(double value) {
    // Past the 64-bit range rounding would saturate; SetAsLargeInt checks the type's own range.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        RangeError(rtl::FloatToGeneral(value), std::to_string(minRange_), std::to_string(maxRange_));
    SetAsLargeInt(RoundToInt64(value));
}

void TIntegerField::SetAsString(const std::string& value) {
    // Blank text means no value, so the field becomes null and not 0.
    if (TrimBlanks(value).empty()) {
        Clear();
        return;
    }
    int64_t number = 0;
    // Text with a decimal point is an error here, while SetAsFloat rounds: "1.5" is refused, but
    // the number 1.5 is stored as 2.
    if (!TryTextToInt64(value, number))
        DatabaseError(rtl::Format("'%s' is not a valid integer value for field '%s'", value, DisplayName()));
    SetAsLargeInt(number);
}

std::string TIntegerField::GetAsString() const {
    int64_t value = 0;
    return GetValue(value) ? std::to_string(value) : std::string();
}

int32_t TIntegerField::GetAsInteger() const {
    return ClampToInt32(GetAsLargeInt());
}

int64_t TIntegerField::GetAsLargeInt() const {
    int64_t value = 0;
    // The result can be ignored: without a value the variable keeps its 0.
    GetValue(value);
    return value;
}

double TIntegerField::GetAsFloat() const {
    // A double holds whole numbers exactly only up to 2^53, so larger values may lose their last
    // digits.
    return static_cast<double>(GetAsLargeInt());
}

rtl::Variant TIntegerField::GetAsVariant() const {
    int64_t value = 0;
    return GetValue(value) ? rtl::Variant(value) : rtl::Variant::Null();
}

// A double takes the way through SetAsFloat so that one past 64 bits raises a range error; AsInt64
// would saturate it without notice.
void TIntegerField::SetVarValue(const rtl::Variant& value) {
    if (IsTextVariant(value))
        SetAsString(value.AsString());
    else if (value.Type() == rtl::varDouble)
        SetAsFloat(value.AsDouble());
    else
        SetAsLargeInt(value.AsInt64());
}

// ---- TFloatField ----

TFloatField::TFloatField(TComponent* owner) : TFloatField(owner, ftFloat) {}

TFloatField::TFloatField(TComponent* owner, TFieldType dataType) : TNumericField(owner, dataType) {}

TCurrencyField::TCurrencyField(TComponent* owner) : TFloatField(owner, ftCurrency) {}

// Values above the default fall back to it, and at the default GetAsString changes to the
// round-trip form instead of a fixed number of digits.
void TFloatField::SetPrecision(int value) {
    precision_ = std::clamp(value, 2, kDefaultPrecision);
}

bool TFloatField::GetValue(double& value) const {
    return ReadValue(*this, value);
}

void TFloatField::SetAsFloat(double value) {
    // As with the integer fields, both limits at 0 mean that none are set.
    if ((minValue_ != 0 || maxValue_ != 0) && (value < minValue_ || value > maxValue_))
        RangeError(rtl::FloatToGeneral(value), rtl::FloatToGeneral(minValue_),
                   rtl::FloatToGeneral(maxValue_));
    SetData(&value);
}

void TFloatField::SetAsString(const std::string& value) {
    if (TrimBlanks(value).empty()) {
        Clear();
        return;
    }
    double number = 0;
    if (!TryTextToDouble(value, number))
        DatabaseError(
            rtl::Format("'%s' is not a valid floating point value for field '%s'", value, DisplayName()));
    SetAsFloat(number);
}

std::string TFloatField::GetAsString() const {
    double value = 0;
    if (!GetValue(value)) return std::string();
    // A column of no declared precision shows the value as the server writes it.
    return precision_ == kDefaultPrecision ? rtl::FloatToRoundTrip(value)
                                           : rtl::FloatToGeneral(value, precision_);
}

int32_t TFloatField::GetAsInteger() const {
    return ClampToInt32(GetAsLargeInt());
}

int64_t TFloatField::GetAsLargeInt() const {
    return RoundToInt64(GetAsFloat());
}

double TFloatField::GetAsFloat() const {
    double value = 0;
    GetValue(value);
    return value;
}

rtl::Variant TFloatField::GetAsVariant() const {
    double value = 0;
    return GetValue(value) ? rtl::Variant(value) : rtl::Variant::Null();
}

void TFloatField::SetVarValue(const rtl::Variant& value) {
    if (IsTextVariant(value))
        SetAsString(value.AsString());
    else
        SetAsFloat(value.AsDouble());
}

// ---- TBCDField ----

TBCDField::TBCDField(TComponent* owner) : TNumericField(owner, ftBCD) {
    SetSize(4);
}

// The stored integer has room for four decimals, so a larger size could not be kept.
void TBCDField::CheckTypeSize(int size) const {
    if (size < 0 || size > 4) TField::CheckTypeSize(size);
}

// The value is a 64-bit integer counting ten-thousandths: 12.5 is stored as 125000. The declared
// size plays no part in this scale, nor in the rounding of the setters.
bool TBCDField::GetValue(int64_t& scaled) const {
    return ReadValue(*this, scaled);
}

void TBCDField::SetScaled(int64_t scaled) {
    SetData(&scaled);
}

void TBCDField::SetAsLargeInt(int64_t value) {
    // The test comes before the multiplication, since a signed overflow would be undefined. The
    // largest whole number that passes is 922337203685477.
    constexpr int64_t limit = std::numeric_limits<int64_t>::max() / kScale;
    if (value < -limit || value > limit)
        RangeError(std::to_string(value), std::to_string(-limit), std::to_string(limit));
    SetScaled(value * kScale);
}

void TBCDField::SetAsFloat(double value) {
    const double scaled = value * kScale;
    // The scaled number is tested, not the value, because that is what must fit 64 bits; the
    // negated form also refuses NaN.
    if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
        RangeError(rtl::FloatToGeneral(value), "-922337203685477.5808", "922337203685477.5807");
    SetScaled(RoundToInt64(scaled));
}

void TBCDField::SetAsString(const std::string& value) {
    const std::string_view text = TrimBlanks(value);
    if (text.empty()) {
        Clear();
        return;
    }
    // Plain decimals are read exactly; anything else (exponents) goes through a double.
    std::string_view rest = text;
    const bool negative = !rest.empty() && rest.front() == '-';
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) rest.remove_prefix(1);
    const size_t point = rest.find('.');
    // Without a point, find gives npos and substr takes all of the rest as the whole part.
    const std::string_view whole = rest.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : rest.substr(point + 1);
    const auto isDigits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(),
                           [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    };
    // "1e3" fails the digit test and is read as the double 1000. A lone "." or "abc" fails both
    // ways and is reported. One side of the point may be empty, so "5." and ".5" are still read
    // exactly.
    if ((whole.empty() && fraction.empty()) || !isDigits(whole) || !isDigits(fraction)) {
        double number = 0;
        if (!TryTextToDouble(text, number))
            InvalidBcd(*this, value);
        SetAsFloat(number);
        return;
    }
    // Digits past the fourth decimal round half to even.
    std::string digits(whole);
    digits += std::string(fraction.substr(0, 4));
    // Pads the fraction to four digits, which puts the number on the stored scale without any
    // arithmetic: "12.5" becomes "12", "125", then "125000".
    digits.append(4 - std::min<size_t>(fraction.size(), 4), '0');
    uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // The negative side reaches one further, as in two's complement: -922337203685477.5808 is
    // valid, the same number without the minus is not.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (digits.empty() || ec != std::errc() || magnitude > limit)
        RangeError(std::string(text), "-922337203685477.5808", "922337203685477.5807");
    if (fraction.size() > 4) {
        const std::string_view dropped = fraction.substr(4);
        // A 5 followed by any digit other than 0 is more than half; a 5 alone or followed by zeros
        // is exactly half and goes to the even neighbour. "0.00005" stays 0, "0.00015" becomes
        // 0.0002, and "0.000051" becomes 0.0001.
        const bool aboveHalf = dropped[0] > '5' || (dropped[0] == '5' && dropped.find_first_not_of('0', 1) !=
                                                                             std::string_view::npos);
        const bool half = dropped[0] == '5' && !aboveHalf;
        if (aboveHalf || (half && magnitude % 2 == 1)) {
            // Rounding up can leave the range after the first check has passed:
            // "922337203685477.58075" gives exactly the limit, which is odd, and the half would
            // push it one further.
            if (magnitude == limit)
                RangeError(std::string(text), "-922337203685477.5808", "922337203685477.5807");
            ++magnitude;
        }
    }
    // The negation is done on the unsigned number, so the lowest value, whose positive twin does
    // not fit int64_t, is reached without overflow.
    SetScaled(negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude));
}

std::string TBCDField::GetAsString() const {
    int64_t scaled = 0;
    if (!GetValue(scaled)) return std::string();
    // Negates as unsigned for the same reason as in SetAsString: the lowest int64_t has no
    // positive counterpart.
    const uint64_t magnitude = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
    // The sign comes from the stored value, since the whole part of -0.5 is 0 and would lose it.
    std::string text = (scaled < 0 ? "-" : "") + std::to_string(magnitude / kScale);
    std::string fraction = rtl::Format("%.4d", static_cast<int>(magnitude % kScale));
    // Strips trailing zeros: 125000 gives "5000", then "5", and the text is "12.5". For 120000 all
    // four are zeros, find_last_not_of returns npos, npos + 1 wraps to 0 and everything is erased,
    // so no point is added.
    fraction.erase(fraction.find_last_not_of('0') + 1);
    if (!fraction.empty()) text += "." + fraction;
    return text;
}

int32_t TBCDField::GetAsInteger() const {
    return ClampToInt32(GetAsLargeInt());
}

int64_t TBCDField::GetAsLargeInt() const {
    int64_t scaled = 0;
    if (!GetValue(scaled)) return 0;
    // Half to even on the scaled integer.
    int64_t quotient = scaled / kScale;
    const int64_t remainder = scaled % kScale;
    const int64_t twice = 2 * (remainder < 0 ? -remainder : remainder);
    // Division truncates toward zero and the remainder has the sign of the value, so rounding away
    // from zero needs the step -1 or 1. 25000 leaves 2 with exactly half and stays at the even 2;
    // 35000 goes from 3 to 4, and -35000 from -3 to -4.
    if (twice > kScale || (twice == kScale && quotient % 2 != 0)) quotient += remainder < 0 ? -1 : 1;
    return quotient;
}

double TBCDField::GetAsFloat() const {
    int64_t scaled = 0;
    return GetValue(scaled) ? static_cast<double>(scaled) / kScale : 0.0;
}

// The variant carries a double, so very large amounts may lose last decimals that GetAsString
// still shows.
rtl::Variant TBCDField::GetAsVariant() const {
    int64_t scaled = 0;
    return GetValue(scaled) ? rtl::Variant(static_cast<double>(scaled) / kScale) : rtl::Variant::Null();
}

// 64-bit integers do not pass through a double, which could not hold all of their digits.
void TBCDField::SetVarValue(const rtl::Variant& value) {
    if (IsTextVariant(value))
        SetAsString(value.AsString());
    else if (value.Type() == rtl::varInt64 || value.Type() == rtl::varUInt64)
        SetAsLargeInt(value.AsInt64());
    else
        SetAsFloat(value.AsDouble());
}

// ---- TFMTBCDField ----

TFMTBCDField::TFMTBCDField(TComponent* owner) : TNumericField(owner, ftFMTBcd) {
    SetSize(8);
}

void TFMTBCDField::CheckTypeSize(int size) const {
    if (size < 0 || size > rtl::kMaxBcdDigits) TField::CheckTypeSize(size);
}

bool TFMTBCDField::GetValue(rtl::TBcd& value) const {
    return ReadValue(*this, value);
}

void TFMTBCDField::SetAsString(const std::string& value) {
    if (TrimBlanks(value).empty()) {
        Clear();
        return;
    }
    rtl::TBcd decimal;
    // Both the rounding to the field's decimals and the conversion are inside the try, so a
    // failure of either is reported with the field's name and the text as it was given.
    try {
        decimal = rtl::BcdFromText(rtl::RoundDecimalText(value, Size()));
    } catch (const rtl::EConversionError&) {
        InvalidBcd(*this, value);
    }
    SetData(&decimal);
}

void TFMTBCDField::SetAsFloat(double value) {
    // Infinity and NaN have no decimal digits to store. Finite values go on as text, so
    // SetAsString rounds them to the field's size as well.
    if (!std::isfinite(value))
        InvalidBcd(*this, rtl::FloatToGeneral(value));
    SetAsString(rtl::DecimalText(value));
}

std::string TFMTBCDField::GetAsString() const {
    rtl::TBcd value;
    return GetValue(value) ? rtl::BcdToText(value) : std::string();
}

int32_t TFMTBCDField::GetAsInteger() const {
    return ClampToInt32(GetAsLargeInt());
}

// Works on the decimal text, rounded to no decimals, so every result that fits 64 bits is exact
// even past the 53 bits of a double. Null gives empty text, skips the parse and ends as 0 through
// GetAsFloat.
int64_t TFMTBCDField::GetAsLargeInt() const {
    const std::string text = GetAsString();
    int64_t value = 0;
    if (!text.empty() && TryTextToInt64(rtl::RoundDecimalText(text, 0), value)) return value;
    // Past 64 bits it saturates, as a double does.
    return RoundToInt64(GetAsFloat());
}

double TFMTBCDField::GetAsFloat() const {
    double value = 0;
    // The result is ignored because the empty text of a null leaves value at 0.
    TryTextToDouble(GetAsString(), value);
    return value;
}

// The variant holds text, as a double could not carry all the digits.
rtl::Variant TFMTBCDField::GetAsVariant() const {
    rtl::TBcd value;
    return GetValue(value) ? rtl::Variant(rtl::BcdToText(value)) : rtl::Variant::Null();
}

// An unsigned 64-bit value goes through text, because its upper half does not fit the signed
// integer.
void TFMTBCDField::SetVarValue(const rtl::Variant& value) {
    if (IsTextVariant(value))
        SetAsString(value.AsString());
    else if (value.Type() == rtl::varInt64)
        SetAsLargeInt(value.AsInt64());
    else if (value.Type() == rtl::varUInt64)
        SetAsString(std::to_string(value.AsUInt64()));
    else
        SetAsFloat(value.AsDouble());
}

// ---- TBooleanField ----

TBooleanField::TBooleanField(TComponent* owner) : TField(owner, ftBoolean) {}

// Takes exactly one ";" with text on both sides: "Yes;No" has it at 3 and gives "Yes" and "No".
// All tests run before the first assignment, so a refused format leaves the old texts in place.
void TBooleanField::SetDisplayValues(const std::string& value) {
    const size_t separator = value.find(';');
    if (separator == std::string::npos || value.find(';', separator + 1) != std::string::npos ||
        separator == 0 || separator + 1 == value.size())
        DatabaseError(
            rtl::Format("Invalid format '%s' of the display values of field '%s'", value, DisplayName()));
    displayValues_ = value;
    trueText_ = value.substr(0, separator);
    falseText_ = value.substr(separator + 1);
}

int TBooleanField::GetDefaultWidth() const {
    return static_cast<int>(std::max(trueText_.size(), falseText_.size()));
}

bool TBooleanField::GetValue(bool& value) const {
    // Stored as a 16-bit integer. Any value but 0 reads as true, while SetAsBoolean writes only 0
    // or 1.
    int16_t raw = 0;
    if (!ReadValue(*this, raw)) return false;
    value = raw != 0;
    return true;
}

void TBooleanField::SetAsBoolean(bool value) {
    const int16_t raw = value ? 1 : 0;
    SetData(&raw);
}

// Only the two display texts are understood: once they are "Yes;No", the text "True" is an error.
// Blank text makes the field null.
void TBooleanField::SetAsString(const std::string& value) {
    const std::string_view text = TrimBlanks(value);
    if (text.empty())
        Clear();
    else if (SameName(text, trueText_))
        SetAsBoolean(true);
    else if (SameName(text, falseText_))
        SetAsBoolean(false);
    else
        DatabaseError(rtl::Format("'%s' is not a valid boolean value for field '%s'", value, DisplayName()));
}

std::string TBooleanField::GetAsString() const {
    bool value = false;
    return GetValue(value) ? (value ? trueText_ : falseText_) : std::string();
}

bool TBooleanField::GetAsBoolean() const {
    bool value = false;
    GetValue(value);
    return value;
}

int32_t TBooleanField::GetAsInteger() const {
    return GetAsBoolean() ? 1 : 0;
}

rtl::Variant TBooleanField::GetAsVariant() const {
    bool value = false;
    return GetValue(value) ? rtl::Variant(value) : rtl::Variant::Null();
}

void TBooleanField::SetVarValue(const rtl::Variant& value) {
    if (IsTextVariant(value))
        SetAsString(value.AsString());
    else
        SetAsBoolean(value.AsBoolean());
}

// ---- TDateTimeField, TDateField, TTimeField ----

TDateTimeField::TDateTimeField(TComponent* owner) : TDateTimeField(owner, ftDateTime) {}

TDateTimeField::TDateTimeField(TComponent* owner, TFieldType dataType) : TField(owner, dataType) {}

TDateField::TDateField(TComponent* owner) : TDateTimeField(owner, ftDate) {}

TTimeField::TTimeField(TComponent* owner) : TDateTimeField(owner, ftTime) {}

// The size is the number of digits in the seconds' fraction, up to microseconds. A date has no
// seconds, so it takes none.
void TDateTimeField::CheckTypeSize(int size) const {
    if (size < 0 || size > 6 || (size > 0 && DataType() == ftDate)) TField::CheckTypeSize(size);
}

int TDateTimeField::GetDefaultWidth() const {
    // One character more than the digits, for the point. A date and time of size 3 is 19 + 4 = 23
    // wide.
    const int fraction = Size() > 0 ? Size() + 1 : 0;
    switch (DataType()) {
    case ftDate:
        return 10;
    case ftTime:
        return 10 + fraction; // "-838:59:59"
    default:
        return 19 + fraction;
    }
}

bool TDateTimeField::GetValue(rtl::TDateTime& value) const {
    return ReadValue(*this, value);
}

void TDateTimeField::SetAsDateTime(rtl::TDateTime value) {
    // A date keeps the day, a time the time of day (counted forward from midnight also before day 0).
    if (DataType() == ftDate)
        value = std::trunc(value);
    else if (DataType() == ftTime)
        value = std::fabs(value - std::trunc(value));
    SetData(&value);
}

void TDateTimeField::SetAsString(const std::string& value) {
    if (TrimBlanks(value).empty()) {
        Clear();
        return;
    }
    const auto parsed = rtl::TryStringToDateTime(value);
    if (!parsed)
        DatabaseError(rtl::Format("'%s' is not a valid date and time for field '%s'", value, DisplayName()));
    SetAsDateTime(*parsed);
}

std::string TDateTimeField::GetAsString() const {
    rtl::TDateTime value = 0;
    if (!GetValue(value)) return std::string();
    switch (DataType()) {
    case ftDate:
        return DateText(rtl::DecodeDateTime(value));
    case ftTime:
        return DurationText(value, Size());
    default:
        break;
    }
    // With no declared digits the text shows milliseconds only where there are some.
    if (Size() == 0) return DateTimeText(rtl::DecodeDateTime(value));
    // The whole seconds decode as any date and time; the fraction follows in the column's digits.
    const rtl::TDateTime day = std::trunc(value);
    // Before day 0 the difference is negative; Microseconds drops that sign, and the seconds are
    // subtracted from the day further down to make up for it.
    const long long us = Microseconds(value - day, Size());
    // The integer division leaves out the fraction, so DateTimeText finds no milliseconds to print
    // and FractionText adds the only ones. With 43200.25 seconds and a size of 2, the parts are
    // "12:00:00" and ".25".
    const double seconds = static_cast<double>(us / kMicrosecondsPerSecond) / 86400;
    return DateTimeText(rtl::DecodeDateTime(value < 0 ? day - seconds : day + seconds)) +
           FractionText(us, Size());
}

rtl::TDateTime TDateTimeField::GetAsDateTime() const {
    rtl::TDateTime value = 0;
    GetValue(value);
    return value;
}

double TDateTimeField::GetAsFloat() const {
    return GetAsDateTime();
}

rtl::Variant TDateTimeField::GetAsVariant() const {
    rtl::TDateTime value = 0;
    return GetValue(value) ? rtl::Variant::FromDateTime(value) : rtl::Variant::Null();
}

void TDateTimeField::SetVarValue(const rtl::Variant& value) {
    if (IsTextVariant(value))
        SetAsString(value.AsString());
    else
        SetAsDateTime(value.AsDateTime());
}

// ---- TBytesField, TVarBytesField ----

TBytesField::TBytesField(TComponent* owner) : TBytesField(owner, ftBytes, 16) {}

TBytesField::TBytesField(TComponent* owner, TFieldType dataType, int size) : TField(owner, dataType) {
    SetSize(size);
}

TVarBytesField::TVarBytesField(TComponent* owner) : TBytesField(owner, ftVarBytes, 16) {}

// The upper bound is the largest length that fits the two-byte prefix of TVarBytesField.
void TBytesField::CheckTypeSize(int size) const {
    if (size < 0 || size > std::numeric_limits<uint16_t>::max()) TField::CheckTypeSize(size);
}

// Returns the full fixed length, padding included: three bytes written to a field of 16 come back
// as 16, the rest zeros.
bool TBytesField::GetValue(std::string& bytes) const {
    std::string buffer(GetDataSize(), '\0');
    if (!GetData(buffer.data())) return false;
    bytes = std::move(buffer);
    return true;
}

// The data starts with its length in two bytes, followed by the content. The length is held to
// what the buffer has left, so a wrong one cannot make the copy run past the end.
bool TVarBytesField::GetValue(std::string& bytes) const {
    std::vector<char> buffer;
    if (!GetData(buffer)) return false;
    uint16_t length = 0;
    std::memcpy(&length, buffer.data(), sizeof length);
    bytes.assign(buffer.data() + sizeof length, std::min<size_t>(length, buffer.size() - sizeof length));
    return true;
}

void TBytesField::SetAsString(const std::string& value) {
    std::string buffer(GetDataSize(), '\0');
    // Both counts come to the same number, so the buffer keeps its length: "ab" in a field of 4
    // bytes replaces the first two, and two zeros stay behind it.
    buffer.replace(0, std::min<size_t>(value.size(), Size()), value, 0, Size());
    SetData(buffer.data());
}

void TVarBytesField::SetAsString(const std::string& value) {
    std::string buffer(GetDataSize(), '\0');
    // Longer input is cut to the size. The cast loses nothing, since CheckTypeSize accepts sizes
    // only up to 65535.
    const auto length = static_cast<uint16_t>(std::min<size_t>(value.size(), Size()));
    std::memcpy(buffer.data(), &length, sizeof length);
    std::memcpy(buffer.data() + sizeof length, value.data(), length);
    SetData(buffer.data());
}

std::string TBytesField::GetAsString() const {
    std::string bytes;
    return GetValue(bytes) ? bytes : std::string();
}

rtl::Variant TBytesField::GetAsVariant() const {
    std::string bytes;
    return GetValue(bytes) ? rtl::Variant(std::move(bytes)) : rtl::Variant::Null();
}

void TBytesField::SetVarValue(const rtl::Variant& value) {
    SetAsString(value.AsString());
}

// ---- TBlobField, TMemoField ----

TBlobField::TBlobField(TComponent* owner) : TBlobField(owner, ftBlob) {}

TBlobField::TBlobField(TComponent* owner, TFieldType dataType) : TField(owner, dataType) {}

TMemoField::TMemoField(TComponent* owner) : TBlobField(owner, ftMemo) {}

void TBlobField::CheckTypeSize(int size) const {
    if (size < 0) TField::CheckTypeSize(size);
}

// Moves only between the blob types; any other type is ignored and the field stays as it was.
void TBlobField::SetFieldType(TFieldType type) {
    switch (type) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
        SetDataTypeValue(type);
        break;
    default:
        break;
    }
}

std::string TBlobField::GetAsString() const {
    if (!DataSet()) return std::string();
    // The data set takes a non-const field, hence the cast; the stream is opened for reading only.
    // Without a data set or a stream the result is empty, not an error.
    const auto stream = DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
    return stream ? stream->ReadToEnd() : std::string();
}

void TBlobField::SetAsString(const std::string& value) {
    // Writing is stricter than reading: without a data set the content would be lost silently, so
    // this is an error.
    if (!DataSet()) DatabaseError(rtl::Format("Field '%s' has no dataset", DisplayName()));
    const auto stream = DataSet()->CreateBlobStream(this, bmWrite);
    if (!stream) AccessError("String");
    stream->WriteString(value);
}

void TBlobField::LoadFromStream(rtl::TStream& stream) {
    // Rewinds first, so the whole stream is loaded wherever its position was.
    stream.SetPosition(0);
    SetAsString(stream.ReadToEnd());
}

// Writes at the stream's current position, without rewinding it. A null field adds an empty
// string.
void TBlobField::SaveToStream(rtl::TStream& stream) const {
    stream.WriteString(GetAsString());
}

int64_t TBlobField::BlobSize() const {
    if (!DataSet()) return 0;
    const auto stream = DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
    return stream ? stream->Size() : 0;
}

// Asks for null separately, because GetAsString cannot tell a null from an empty blob.
rtl::Variant TBlobField::GetAsVariant() const {
    return IsNull() ? rtl::Variant::Null() : rtl::Variant(GetAsString());
}

void TBlobField::SetVarValue(const rtl::Variant& value) {
    SetAsString(value.AsString());
}

// Only a memo's text for editing is the real content. Everywhere else a placeholder stands in, and
// its case carries the state: "(memo)" style capitals throughout, as in "(MEMO)" or "(BLOB)", mean
// there is a value, and "(Memo)" or "(Blob)" mean null.
void TBlobField::GetText(std::string& text, bool displayText) const {
    const bool memo = DataType() == ftMemo || DataType() == ftFmtMemo || DataType() == ftOraClob;
    if (memo && !displayText) {
        text = GetAsString();
        return;
    }
    if (memo)
        text = IsNull() ? "(Memo)" : "(MEMO)";
    else
        text = IsNull() ? "(Blob)" : "(BLOB)";
}

// ---- TVariantField ----

TVariantField::TVariantField(TComponent* owner) : TField(owner, ftVariant) {}

// A field without a value and a stored Null variant both come out as Null, so the getters below
// need only the one IsNull test.
rtl::Variant TVariantField::GetAsVariant() const {
    rtl::Variant value;
    return GetData(&value) ? value : rtl::Variant::Null();
}

void TVariantField::SetVarValue(const rtl::Variant& value) {
    SetData(&value);
}

// Tests for null before converting, so the result does not depend on how a variant converts Null.
// The other getters do the same and give 0 or false.
std::string TVariantField::GetAsString() const {
    const rtl::Variant value = GetAsVariant();
    return value.IsNull() ? std::string() : value.AsString();
}

// Rounds and converts in 64 bits first, then clamps, so a stored 3000000000 reads as 2147483647.
int32_t TVariantField::GetAsInteger() const {
    return ClampToInt32(GetAsLargeInt());
}

int64_t TVariantField::GetAsLargeInt() const {
    const rtl::Variant value = GetAsVariant();
    return value.IsNull() ? 0 : value.AsInt64();
}

double TVariantField::GetAsFloat() const {
    const rtl::Variant value = GetAsVariant();
    return value.IsNull() ? 0 : value.AsDouble();
}

bool TVariantField::GetAsBoolean() const {
    const rtl::Variant value = GetAsVariant();
    return !value.IsNull() && value.AsBoolean();
}

rtl::TDateTime TVariantField::GetAsDateTime() const {
    const rtl::Variant value = GetAsVariant();
    return value.IsNull() ? 0 : value.AsDateTime();
}

} // namespace data
