#include "engine/local/uStrictAssignment.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "core/uDataConverter.h"
#include "core/uDBAConnection.h"
#include "core/uMySQLTypes.h"
#include "core/uServerCollation.h"
#include "core/uStringUtils.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Utf.h"

namespace engine {

namespace {

constexpr int kErrorDataTruncated = 1265;
constexpr int kErrorOutOfRange = 1264;
constexpr int kErrorIncorrectValue = 1366;
constexpr int kErrorDataTooLong = 1406;
constexpr int kErrorTruncatedValue = 1292;
constexpr double kFirstYear = 1901, kLastYear = 2155, kLastTwoDigitYear = 99;
// How the server names the type of a CAST whose text it cut.
constexpr std::string_view kCastTruncations[] = {"Truncated incorrect CHAR(", "Truncated incorrect BINARY("};

// How the server's messages name the result of a function that a routine's expression calls.
constexpr std::string_view kUnnamedColumn = "(null)";

// Padded: a number followed by blanks only.
enum class TTextNumber { Number, Padded, Truncated, Invalid };

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// How the server reads text as a number: blanks before it are fine, blanks after it pad it, any
// other text after it truncates, and text without a digit is no number. An integer has neither a
// fraction nor an exponent. `number` receives the number's text, its sign included.
TTextNumber ReadTextNumber(std::string_view text, bool integer = false, std::string_view* number = nullptr) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        return i - start;
    };
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::size_t mantissa = digits();
    if (!integer && i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return TTextNumber::Invalid;
    if (!integer && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t exponent = i + 1;
        if (exponent < text.size() && (text[exponent] == '-' || text[exponent] == '+')) ++exponent;
        if (exponent < text.size() && IsDigit(text[exponent])) {
            i = exponent;
            digits();
        }
    }
    const std::size_t end = i;
    if (number) *number = text.substr(start, end - start);
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i < text.size()) return TTextNumber::Truncated;
    return end == text.size() ? TTextNumber::Number : TTextNumber::Padded;
}

using TProblem = std::optional<TStoreProblem>;

TStoreProblem Problem(int errorCode, std::string message) {
    return {errorCode, core::MySQLErrorSQLState(errorCode), std::move(message)};
}

// A value quoted in a message as the server quotes it: past 128 bytes, the whole characters of its
// first 125 bytes and "...".
std::string MessageValue(const std::string& text) {
    constexpr std::size_t kWholeBytes = 128;
    constexpr std::size_t kCutBytes = 125;
    if (text.size() <= kWholeBytes) return text;
    std::size_t end = kCutBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end) + "...";
}

// The server's refusal of a value that is no value of the kind at all; the SQLSTATE is the server's,
// the error table of old servers does not know the error.
TStoreProblem IncorrectValue(std::string_view kind, std::string_view value, std::string_view column) {
    return TStoreProblem{
        kErrorIncorrectValue, "22007",
        rtl::Format("Incorrect %s value: '%s' for column ``.``.`%s` at row 0", kind, value, column)};
}

TStoreProblem DataTruncated(std::string_view column) {
    return Problem(kErrorDataTruncated, rtl::Format("Data truncated for column '%s' at row 0", column));
}

TProblem CheckNumberText(const core::IRODataValue& value, const core::TDatatypeCharacteristics& target,
                         std::string_view column) {
    const std::string text = value.AsString().AsString();
    switch (ReadTextNumber(text)) {
    case TTextNumber::Invalid: {
        const char* kind = target.DataType == core::dtInteger || target.DataType == core::dtYear ? "integer"
                           : target.Scale == core::kScaleNotSpecified                            ? "double"
                                                                                                 : "decimal";
        return IncorrectValue(kind, MessageValue(text), column);
    }
    case TTextNumber::Truncated:
        return DataTruncated(column);
    case TTextNumber::Number:
    case TTextNumber::Padded:
        break;
    }
    return {};
}

// Bytes as the server's messages show them: printable ASCII as it is, others as \xHH, six at the
// most.
std::string PrintableBytes(std::string_view bytes) {
    constexpr std::size_t kShown = 6;
    std::string text;
    for (const unsigned char byte : bytes.substr(0, kShown))
        text += byte >= 0x20 && byte < 0x7F ? std::string(1, static_cast<char>(byte))
                                            : rtl::Format("\\x%.2X", byte);
    return bytes.size() > kShown ? text + "..." : text;
}

// Where `word` (upper case) first occurs in the type name, ignoring case; npos when it does not. The
// name is read in place: a store into a text local asks this of every value.
std::size_t FindInTypeName(const core::TDatatypeCharacteristics& target, std::string_view word) {
    const std::string_view name = target.TypeName;
    for (std::size_t at = 0; at + word.size() <= name.size(); ++at)
        if (std::toupper(static_cast<unsigned char>(name[at])) == word.front() &&
            core::SameText(name.substr(at, word.size()), word))
            return at;
    return std::string_view::npos;
}

bool TypeNameStarts(const core::TDatatypeCharacteristics& target, std::string_view word) {
    return target.TypeName.size() >= word.size() &&
           core::SameText(target.TypeName.substr(0, word.size()), word);
}

// Where the bytes stop being UTF-8 or hold a character beyond `maxCodePoint`; npos when they do not.
std::size_t InvalidUtf8At(std::string_view bytes, char32_t maxCodePoint) {
    constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";
    for (std::size_t at = 0; at < bytes.size();) {
        // ASCII, most of any text, needs no decoding.
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        std::size_t next = at;
        const char32_t code = rtl::Utf8Next(bytes, next);
        // The decoder gives U+FFFD for what is no UTF-8: only that character's own bytes are one.
        if (code > maxCodePoint || (code == 0xFFFD && bytes.substr(at, 3) != kReplacementBytes)) return at;
        at = next;
    }
    return std::string_view::npos;
}

// A utf8mb3 text: its type names that character set, or utf8 (its old name), or a collation of it.
bool IsUtf8mb3(const core::TDatatypeCharacteristics& target) {
    const std::string_view name = target.TypeName;
    for (std::string_view charset : {"UTF8MB3", "CHARACTER SET UTF8", "CHARSET UTF8", "COLLATE UTF8_"}) {
        const std::size_t at = FindInTypeName(target, charset);
        if (at == std::string_view::npos) continue;
        const std::size_t end = at + charset.size();
        if (charset.ends_with('_') || end == name.size() || !core::SameText(name.substr(end, 2), "MB"))
            return true;
    }
    return false;
}

// Text in UTF-8 that the server's character set refuses: bytes that are no UTF-8 (a binary string's),
// or a four-byte character for utf8mb3.
TProblem CheckUtf8(const core::IRODataValue& value, bool threeBytes, std::string_view column) {
    const int source = value.GetCharacteristics().CodePage;
    if (!threeBytes && source != rtl::kCodePageBinary) return {};
    const std::string text = value.AsString().AsString();
    const std::size_t at = InvalidUtf8At(text, threeBytes ? 0xFFFF : 0x10FFFF);
    if (at == std::string_view::npos) return {};
    return IncorrectValue("string", PrintableBytes(std::string_view(text).substr(at)), column);
}

// Text with a character the target's character set lacks: the server refuses it from there on. Text
// in the connection's character set, the default of a declaration without one, holds every character.
TProblem CheckCharacters(const core::IRODataValue& value, const core::TDatatypeCharacteristics& target,
                         std::string_view column) {
    const int codePage = target.CodePage;
    const int source = value.GetCharacteristics().CodePage;
    // A BIT holds bytes.
    if (core::IsBitType(target)) return {};
    if (codePage == rtl::kCodePageUtf8 || codePage == core::kCodePageConnectionDefault) {
        const bool threeBytes = IsUtf8mb3(target);
        if (codePage == rtl::kCodePageUtf8 || threeBytes) return CheckUtf8(value, threeBytes, column);
    }
    if (codePage == core::kCodePageConnectionDefault || codePage == rtl::kCodePageBinary ||
        core::TDataConverter::IsUnicodeCodePage(codePage) ||
        (source != core::kCodePageConnectionDefault && !core::TDataConverter::IsUnicodeCodePage(source)))
        return {};
    const std::string text = value.AsString().AsString();
    // Most text holds: one conversion there and back tells, where one per character would be slow.
    if (core::CodePageToUtf8(core::Utf8ToCodePage(text, codePage), codePage) == text) return {};
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length =
            std::max<std::size_t>(rtl::Utf8PrefixBytes(std::string_view(text).substr(at), 1), 1);
        const std::string_view character(text.data() + at, length);
        if (core::CodePageToUtf8(core::Utf8ToCodePage(character, codePage), codePage) != character)
            return IncorrectValue("string", PrintableBytes(std::string_view(text).substr(at)), column);
        at += length;
    }
    return {};
}

TStoreProblem OutOfRange(std::string_view column) {
    return Problem(kErrorOutOfRange, rtl::Format("Out of range value for column '%s' at row 0", column));
}

// Text whose number no double holds: the server refuses it as out of range before it looks at what
// follows the number. A number too small for a double is 0 and fits.
bool BeyondDoubleRange(std::string_view text) {
    std::string_view number;
    if (ReadTextNumber(text, false, &number) == TTextNumber::Invalid) return false;
    if (number.starts_with('+')) number.remove_prefix(1);
    double ignored = 0;
    const auto read = std::from_chars(number.data(), number.data() + number.size(), ignored);
    return read.ec == std::errc::result_out_of_range && core::TDataConverter::StrToExtended(number) != 0;
}

// An ENUM keeps the empty value, index 0, for what names none of its members.
bool NamesNoMember(const core::IRODataValue& value, const core::TDatatypeCharacteristics& target) {
    const auto member = value.ConvertTo(target);
    return !member->IsNull() && core::VariantToInt64(member->AsInteger()) == 0;
}

// Whether text given to a SET has an item that is no member (an empty one between commas too), or
// a number, as digits or not, bits beyond its members (a negative one all bits).
bool NamesNoSetMember(const core::IRODataValue& value, const core::TDatatypeCharacteristics& target) {
    if (value.IsNull()) return false;
    const std::size_t members = std::min<std::size_t>(target.Values.size(), 64);
    const core::TDataType kind = value.GetCharacteristics().DataType;
    if (kind == core::dtInteger || kind == core::dtFloat)
        return members < 64 &&
               static_cast<std::uint64_t>(core::VariantToInt64(value.AsInteger())) >> members != 0;
    if (kind != core::dtString) return false;
    const std::string text = value.AsString().AsString();
    if (text.empty()) return false;
    const auto isMember = [&](std::string_view item) {
        return std::any_of(target.Values.begin(), target.Values.end(), [&](const std::string& member) {
            return core::ServerCollationCompare(item, member) == 0;
        });
    };
    if (core::IsDigits(text) && !isMember(text))
        return members < 64 && (text.size() > 20 || std::stoull(text) >> members != 0);
    const core::TStringArray items = core::SplitString(text, ",");
    return !std::all_of(items.begin(), items.end(), isMember);
}

TProblem CheckIntegerRange(const core::IRODataValue& value, const core::TDatatypeCharacteristics& target,
                           std::string_view column) {
    // A DECIMAL beyond 64 bits reads as the nearest 64-bit integer, which a BIGINT holds.
    if (const rtl::TDecimal* decimal = value.Payload().IfDecimal()) {
        const std::optional<rtl::TDecimal> whole = decimal->Rounded(0);
        if (!whole || Compare(*whole, rtl::TDecimal::FromInt64(target.MinValue)) < 0 ||
            Compare(*whole, rtl::TDecimal::FromUInt64(target.MaxValue)) > 0)
            return OutOfRange(column);
        return {};
    }
    rtl::Variant converted;
    const rtl::Variant& number =
        value.GetCharacteristics().DataType == core::dtString
            ? (converted = core::TDataConverter::StrToInt64(value.AsString().AsString()))
            : core::IntegerOf(value, converted);
    const __int128 n = number.Type() == rtl::varUInt64 ? __int128(number.AsUInt64()) : number.AsInt64();
    if (n < target.MinValue || n > __int128(target.MaxValue)) return OutOfRange(column);
    return {};
}

// The whole number a YEAR is given, as the server reads it: text and a DECIMAL rounded, a DOUBLE cut
// (one beyond 2155 or below 0 counts as -1, out of range however it would be cut).
double YearNumber(const core::IRODataValue& value) {
    const core::TDatatypeCharacteristics source = value.GetCharacteristics();
    if (source.DataType == core::dtString) {
        std::string_view number;
        const std::string text = value.AsString().AsString();
        if (ReadTextNumber(text, false, &number) == TTextNumber::Invalid) return 0;
        return std::round(core::TDataConverter::StrToExtended(number));
    }
    if (source.DataType != core::dtFloat) {
        rtl::Variant converted;
        const rtl::Variant& number = core::IntegerOf(value, converted);
        return number.Type() == rtl::varUInt64 ? static_cast<double>(number.AsUInt64())
                                               : static_cast<double>(number.AsInt64());
    }
    const double number = value.AsFloat().AsDouble();
    if (source.Scale != core::kScaleNotSpecified) return std::round(number);
    return number < 0 || number > kLastYear ? -1 : std::trunc(number);
}

// A YEAR holds the zero year, 1901 to 2155, and 1 to 99, which it widens; the range decides before
// the text does.
TProblem CheckYear(const core::IRODataValue& value, const core::TDatatypeCharacteristics& target,
                   std::string_view column) {
    const double year = YearNumber(value);
    if (year < 0 || (year > kLastTwoDigitYear && year < kFirstYear) || year > kLastYear)
        return OutOfRange(column);
    if (value.GetCharacteristics().DataType == core::dtString) return CheckNumberText(value, target, column);
    return {};
}

std::string UpperTypeName(const core::TDatatypeCharacteristics& target) {
    std::string name = target.TypeName;
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// The digits and the sign a DECIMAL type allows, read from its declaration: DECIMAL alone is
// DECIMAL(10). None for the other floating-point types, which take any double.
struct TDecimalRange {
    int Precision;
    // As declared.
    int Scale;
    bool Unsigned;
};

std::optional<TDecimalRange> DecimalRange(const core::TDatatypeCharacteristics& target) {
    if (!TypeNameStarts(target, "DEC") && !TypeNameStarts(target, "NUMERIC") &&
        !TypeNameStarts(target, "FIXED"))
        return {};
    const std::string& name = target.TypeName;
    int precision = 10;
    int scale = 0;
    if (const std::size_t open = name.find('('); open != std::string::npos) {
        precision = std::atoi(name.c_str() + open + 1);
        if (const std::size_t comma = name.find(',', open); comma != std::string::npos)
            scale = std::atoi(name.c_str() + comma + 1);
    }
    return TDecimalRange{precision, scale, FindInTypeName(target, "UNSIGNED") != std::string_view::npos};
}

// The value read as a decimal of the type, rounded to its scale.
rtl::TDecimal RoundedDecimal(const core::IRODataValue& value, const core::TDatatypeCharacteristics& target) {
    return value.ConvertTo(target)->Payload().AsDecimal();
}

// The limit of the DECIMAL type that the value, rounded to the type's scale, passes; none when it
// fits or the type is no DECIMAL.
std::optional<rtl::TDecimal> PassedDecimalLimit(const core::IRODataValue& value,
                                                const core::TDatatypeCharacteristics& target) {
    const auto range = DecimalRange(target);
    if (!range || !core::IsDecimalType(target)) return {};
    const rtl::TDecimal limit = rtl::TDecimal::Largest(range->Precision, target.Scale);
    // An UNSIGNED type takes no negative number, however small.
    if (range->Unsigned && value.AsFloat().AsDouble() < 0) return rtl::TDecimal();
    const rtl::TDecimal rounded = RoundedDecimal(value, target);
    if (rtl::Compare(rounded, limit) > 0) return limit;
    if (rtl::Compare(rounded, limit.Negated()) < 0) return limit.Negated();
    return {};
}

// The limit of a single-precision FLOAT that the value passes; none when it fits or the type is
// another.
std::optional<double> PassedFloatLimit(const core::IRODataValue& value,
                                       const core::TDatatypeCharacteristics& target) {
    if (!core::IsSinglePrecisionType(target)) return {};
    const double number = value.AsFloat().AsDouble();
    constexpr double kLimit = std::numeric_limits<float>::max();
    if (number > kLimit) return kLimit;
    if (number < -kLimit) return -kLimit;
    return {};
}

// The limit of the type that the value passes, a DECIMAL's digits or a FLOAT's range, as a value of
// the type.
std::shared_ptr<core::IRODataValue> PassedLimit(const core::IRODataValue& value,
                                                const core::TDatatypeCharacteristics& target,
                                                const TDataValueManager& values) {
    if (auto limit = PassedDecimalLimit(value, target))
        return values.CreateDecimal(*limit)->ConvertTo(target);
    if (auto limit = PassedFloatLimit(value, target)) return values.CreateFloat(target.Scale, *limit);
    return nullptr;
}

bool PassesLimit(const core::IRODataValue& value, const core::TDatatypeCharacteristics& target) {
    return PassedDecimalLimit(value, target) || PassedFloatLimit(value, target);
}

// The fraction digits of a temporal type, "(n)" as declared; empty for none.
std::string FractionClause(const std::string& upperName) {
    const std::size_t open = upperName.find('(');
    return open == std::string::npos ? std::string()
                                     : "(" + std::to_string(std::atoi(upperName.c_str() + open + 1)) + ")";
}

bool IsBinary(const core::TDatatypeCharacteristics& target) {
    return target.CodePage == rtl::kCodePageBinary;
}

// TINYTEXT, TEXT, MEDIUMTEXT or LONGTEXT.
bool IsTextBlob(const core::TDatatypeCharacteristics& target) {
    return TypeNameStarts(target, "TINYTEXT") || TypeNameStarts(target, "TEXT") ||
           TypeNameStarts(target, "MEDIUMTEXT") || TypeNameStarts(target, "LONGTEXT");
}

// CHAR or BINARY (not VARCHAR): the server pads it to its length.
bool IsFixedLength(const core::TDatatypeCharacteristics& target) {
    return (TypeNameStarts(target, "CHAR") && !TypeNameStarts(target, "CHARACTER VARYING")) ||
           TypeNameStarts(target, "NCHAR") || TypeNameStarts(target, "NATIONAL CHAR") ||
           TypeNameStarts(target, "BINARY");
}

// A DECIMAL that loses digits by rounding notes it.
TProblem RoundingNote(const core::IRODataValue& value, const core::TDatatypeCharacteristics& target,
                      std::string_view column) {
    const auto whole = core::FloatCharacteristics(rtl::TDecimal::kMaxScale);
    if (rtl::Compare(RoundedDecimal(value, whole), RoundedDecimal(value, target)) == 0) return {};
    TStoreProblem note = DataTruncated(column);
    note.Note = true;
    return note;
}

// A value with more significant bits than a BIT holds, a number's or text's bytes read as one.
TProblem CheckBitWidth(const core::IRODataValue& value, const core::TDatatypeCharacteristics& target,
                       std::string_view column) {
    if (value.IsNull() || target.Length <= 0 || target.Length >= 64) return {};
    std::int64_t bits = 0;
    if (value.GetCharacteristics().DataType == core::dtString) {
        const std::string bytes = value.AsVariant().AsString();
        const std::size_t first = bytes.find_first_not_of('\0');
        if (first == std::string::npos) return {};
        bits = static_cast<std::int64_t>(bytes.size() - first - 1) * 8 +
               std::bit_width(static_cast<unsigned char>(bytes[first]));
    } else {
        rtl::Variant converted;
        const rtl::Variant& number = core::IntegerOf(value, converted);
        bits = std::bit_width(number.Type() == rtl::varUInt64 ? number.AsUInt64()
                                                              : static_cast<std::uint64_t>(number.AsInt64()));
    }
    if (bits <= target.Length) return {};
    return Problem(kErrorDataTooLong, rtl::Format("Data too long for column '%s' at row 0", column));
}

TProblem CheckTextLength(const core::IRODataValue& value, const core::TDatatypeCharacteristics& target,
                         std::string_view column) {
    if (target.Length < 0 || target.Length == core::kUnlimitedLength) return {};
    const auto text = value.ConvertTo(core::StringCharacteristics(target.CodePage, core::kUnlimitedLength));
    const std::string bytes = text->AsVariant().AsString();
    const auto length = static_cast<std::size_t>(target.Length);
    const bool unicode = core::TDataConverter::IsUnicodeCodePage(text->GetCharacteristics().CodePage);
    std::size_t kept = std::min(length, bytes.size());
    if (unicode && !IsTextBlob(target)) {
        kept = rtl::Utf8PrefixBytes(bytes, length);
    } else if (unicode) {
        // A TEXT's limit is in bytes: a character it cuts in two is refused as no character.
        while (kept > 0 && kept < bytes.size() && (static_cast<unsigned char>(bytes[kept]) & 0xC0) == 0x80)
            --kept;
        if (kept < length && kept < bytes.size())
            return IncorrectValue("string", PrintableBytes(std::string_view(bytes).substr(kept)), column);
    }
    // Blanks are bytes like any other to a binary string.
    if (bytes.find_first_not_of(IsBinary(target) ? std::string_view() : " ", kept) != std::string::npos)
        return Problem(kErrorDataTooLong, rtl::Format("Data too long for column '%s' at row 0", column));
    // A CHAR drops trailing blanks anyway; a VARCHAR that loses some notes it.
    if (kept == bytes.size() || IsFixedLength(target)) return {};
    TStoreProblem blanks = DataTruncated(column);
    blanks.Note = true;
    return blanks;
}

} // namespace

std::shared_ptr<core::IRODataValue> FixedLengthValue(const std::shared_ptr<core::IRODataValue>& value,
                                                     const core::TDatatypeCharacteristics& target,
                                                     const TRoutine& routine) {
    if (value->IsNull() || target.DataType != core::dtString || !IsFixedLength(target)) return value;
    const auto text = value->ConvertTo(target);
    std::string bytes = text->AsVariant().AsString();
    if (IsBinary(target)) {
        if (target.Length < 0 || bytes.size() >= static_cast<std::uint64_t>(target.Length)) return text;
        bytes.resize(static_cast<std::size_t>(target.Length), '\0');
    } else {
        const std::size_t end = bytes.find_last_not_of(' ');
        if (end + 1 == bytes.size()) return text;
        bytes.erase(end == std::string::npos ? 0 : end + 1);
    }
    return routine.Program().ValueFactory().CreateString(bytes, text->GetCharacteristics().CodePage);
}

namespace {

// The value as a non-strict store keeps it: a DECIMAL or FLOAT beyond its type becomes the limit it passes,
// everything else as the value converter takes it.
std::shared_ptr<core::IRODataValue> FittedValue(const std::shared_ptr<core::IRODataValue>& value,
                                                const core::TDatatypeCharacteristics& target,
                                                const TRoutine& routine) {
    if (value->IsNull()) return value;
    if (target.DataType == core::dtString) return FixedLengthValue(value, target, routine);
    if (target.DataType != core::dtFloat) return value;
    if (value->GetCharacteristics().DataType == core::dtString &&
        ReadTextNumber(value->AsString().AsString()) == TTextNumber::Invalid)
        return value;
    const auto limit = PassedLimit(*value, target, routine.Program().ValueFactory());
    return limit ? limit : value;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : kDays[month - 1];
}

int Digits(std::string_view text, std::size_t start, std::size_t count) {
    return std::atoi(std::string(text.substr(start, count)).c_str());
}

// Whether the parts of text the server showed are a calendar day and time of day. Zero dates and
// TIME's extreme values are left to the server, whose sql_mode decides them.
bool InRange(std::string_view text, core::TDataType kind) {
    if (kind == core::dtTime) {
        const std::size_t hours = text.starts_with('-') ? 1 : 0;
        const std::size_t colon = text.find(':');
        return colon != std::string_view::npos && Digits(text, hours, colon - hours) < 838 &&
               Digits(text, colon + 1, 2) < 60 && Digits(text, colon + 4, 2) < 60;
    }
    const int year = Digits(text, 0, 4);
    const int month = Digits(text, 5, 2);
    if (year < 1 || month < 1 || month > 12) return false;
    const int day = Digits(text, 8, 2);
    if (day < 1 || day > DaysInMonth(year, month)) return false;
    return kind == core::dtDate ||
           (Digits(text, 11, 2) < 24 && Digits(text, 14, 2) < 60 && Digits(text, 17, 2) < 60);
}

// Whether the payload holds more fraction digits than `scale`: the digits its text has, or those its
// number has. A server's result may say no digits where its value has some (FROM_UNIXTIME(1.5)).
bool FractionBeyond(const rtl::Variant& payload, int scale) {
    if (payload.Type() == rtl::varString) {
        const std::string text = payload.AsString();
        const std::size_t dot = text.find('.');
        return dot != std::string::npos && static_cast<int>(text.size() - dot - 1) > scale;
    }
    const long double value = std::fabs(static_cast<long double>(core::VariantToExtended(payload)));
    long double beyond = (value - std::floor(value)) * std::pow(10.0L, scale);
    beyond -= std::floor(beyond);
    return beyond > 1e-6L && beyond < 1 - 1e-6L;
}

// The payload of text that already is a value of the temporal type as the server shows it, with no
// more fraction digits than the type keeps: storing it changes nothing, so the server need not be
// asked. TIMESTAMP's range depends on the time zone, so it always asks.
std::optional<rtl::Variant> PayloadOfTheType(const core::IRODataValue& value,
                                             const core::TDatatypeCharacteristics& target) {
    if (value.GetCharacteristics().DataType != core::dtString || target.DataType == core::dtTimestamp)
        return {};
    const std::string text = value.AsString().AsString();
    if (FractionBeyond(rtl::Variant(text), core::TemporalScale(target))) return {};
    const rtl::Variant payload = target.DataType == core::dtTime   ? core::TimeTextToNumber(text)
                                 : target.DataType == core::dtDate ? core::DateTextToNumber(text)
                                                                   : core::DateTimeTextToNumber(text);
    if (core::TemporalText(payload, target) != text || !InRange(text, target.DataType)) return {};
    return payload;
}

// Whether the server decides what a store into a temporal variable keeps: for every value but one of
// the very type and digits.
bool StoredByTheServer(const core::IRODataValue& value, const core::TDatatypeCharacteristics& target) {
    if (!IsTemporalType(target.DataType) || value.IsNull()) return false;
    const core::TDatatypeCharacteristics source = value.GetCharacteristics();
    const rtl::Variant payload = value.AsVariant();
    return source.DataType != target.DataType || FractionBeyond(payload, core::TemporalScale(target)) ||
           (payload.Type() == rtl::varString && core::TemporalScale(source) != core::TemporalScale(target));
}

// The name the server's messages give the target.
std::string ColumnName(const TVariable* variable, const TRoutine& routine) {
    if (!variable) return std::string(kUnnamedColumn);
    return routine.Program().IdentifierManager().UnquoteIdentifier(variable->GetName());
}

// Stores as the server does, leaving what it said among the program's store warnings; a strict
// store that fails raises the server's error.
std::shared_ptr<core::IRODataValue> StoreOnTheServer(const core::IRODataValue& value,
                                                     const core::TDatatypeCharacteristics& type,
                                                     const TVariable* variable, const TRoutine& routine) {
    core::TDataConverter* converter = routine.Program().ValueFactory().Converter();
    core::TTemporalStore store;
    try {
        store = converter->StoreTemporal(value.AsVariant(), value.GetCharacteristics(), type,
                                         ColumnName(variable, routine));
    } catch (const core::EDBAConnectionException& error) {
        // Where the target has no column name, the server's error about the value names none.
        const std::string& message = error.ErrorMessage();
        const std::string unnamed = rtl::Format(" for column ``.``.`%s` at row ", kUnnamedColumn);
        const std::size_t suffix = message.find(unnamed);
        constexpr std::string_view kIncorrect = "Incorrect ";
        if (variable || !message.starts_with(kIncorrect) || suffix == std::string::npos) throw;
        core::RaiseDBAError("Truncated incorrect " +
                                message.substr(kIncorrect.size(), suffix - kIncorrect.size()),
                            error.ErrorCode(), error.SQLState());
    }
    for (core::TStoreCondition& condition : store.Conditions) {
        TStoreProblem problem = Problem(condition.ErrorCode, std::move(condition.Message));
        problem.Note = condition.Note;
        routine.Program().StoreWarnings().push_back(std::move(problem));
    }
    return std::make_shared<core::TRODataValue>(std::move(store.Payload), type, converter);
}

} // namespace

std::optional<TStoreProblem> FindStoreProblem(const core::IRODataValue& value,
                                              const core::TDatatypeCharacteristics& target,
                                              std::string_view column) {
    if (value.IsNull()) return {};
    const bool text = value.GetCharacteristics().DataType == core::dtString;
    switch (target.DataType) {
    case core::dtInteger:
        if (text)
            if (auto problem = CheckNumberText(value, target, column)) return problem;
        return CheckIntegerRange(value, target, column);
    case core::dtFloat: {
        if (text && BeyondDoubleRange(value.AsString().AsString())) return OutOfRange(column);
        TProblem textProblem = text ? CheckNumberText(value, target, column) : TProblem();
        if (textProblem && textProblem->ErrorCode == kErrorIncorrectValue) return textProblem;
        if (PassesLimit(value, target)) return OutOfRange(column);
        if (textProblem || !DecimalRange(target)) return textProblem;
        return RoundingNote(value, target, column);
    }
    case core::dtString:
        if (auto problem = CheckCharacters(value, target, column)) return problem;
        return CheckTextLength(value, target, column);
    case core::dtYear:
        return CheckYear(value, target, column);
    case core::dtEnum:
        if (NamesNoMember(value, target)) return DataTruncated(column);
        return {};
    case core::dtSet:
        if (NamesNoSetMember(value, target)) return DataTruncated(column);
        return {};
    default:
        return {};
    }
}

std::optional<TStoreProblem> FindTextConversionProblem(std::string_view text, TNumberReading reading) {
    static const char* const kNames[] = {"INTEGER", "DECIMAL", "DOUBLE"};
    const TTextNumber read = ReadTextNumber(text, reading == nrInteger);
    if (read == TTextNumber::Number) return {};
    TStoreProblem problem{
        kErrorTruncatedValue, "22007",
        rtl::Format("Truncated incorrect %s value: '%s'", kNames[reading], MessageValue(std::string(text)))};
    problem.Note = read == TTextNumber::Padded;
    return problem;
}

std::optional<TStoreProblem> FindCastTruncation(const core::IRODataValue& value,
                                                const core::TDatatypeCharacteristics& target,
                                                const core::IRODataValue& cast) {
    if (value.IsNull() || target.DataType != core::dtString || target.Length < 0) return {};
    const std::string text = value.AsString().AsString();
    const auto whole = value.ConvertTo(core::StringCharacteristics(target.CodePage, core::kUnlimitedLength));
    if (cast.AsVariant().AsString().size() >= whole->AsVariant().AsString().size()) return {};
    const std::string_view prefix = kCastTruncations[IsBinary(target) ? 1 : 0];
    return TStoreProblem{kErrorTruncatedValue, "22007",
                         rtl::Format("%s%d) value: '%s'", prefix, target.Length, MessageValue(text))};
}

bool FailsStrictStore(const TStoreProblem& warning) {
    if (warning.Note) return false;
    if (warning.ErrorCode != kErrorTruncatedValue) return true;
    return std::none_of(std::begin(kCastTruncations), std::end(kCastTruncations),
                        [&](std::string_view prefix) { return warning.Message.starts_with(prefix); });
}

bool IsTemporalType(core::TDataType kind) {
    return kind == core::dtTime || kind == core::dtDate || kind == core::dtDateTime ||
           kind == core::dtTimestamp;
}

bool HasSqlModeFlag(const std::string& sqlMode, std::string_view flag) {
    // Asked for every store: the items are read in place.
    std::string_view rest = sqlMode;
    while (true) {
        const std::size_t comma = rest.find(',');
        if (core::SameText(rest.substr(0, comma), flag)) return true;
        if (comma == std::string_view::npos) return false;
        rest.remove_prefix(comma + 1);
    }
}

bool IsStrictSqlMode(const std::string& sqlMode) {
    return HasSqlModeFlag(sqlMode, "STRICT_TRANS_TABLES") || HasSqlModeFlag(sqlMode, "STRICT_ALL_TABLES");
}

bool StoresStrictly(const TRoutine& routine) {
    return !routine.SqlMode() || IsStrictSqlMode(*routine.SqlMode());
}

TEvaluationMode StoreEvaluationMode(const std::string& sqlMode) {
    if (!IsStrictSqlMode(sqlMode)) return emDefault;
    return HasSqlModeFlag(sqlMode, "ERROR_FOR_DIVISION_BY_ZERO") ? emStrict : emStrictStore;
}

namespace {

// A function's ENUM or SET result (see FunctionResult); a copy is a value like any other.
class TFunctionEnumSetResult final : public core::TRODataValue {
public:
    using TRODataValue::TRODataValue;
};

bool IsEnumOrSet(const core::TDatatypeCharacteristics& type) {
    return type.DataType == core::dtEnum || type.DataType == core::dtSet;
}

// Nothing to check or fit: the usual store of an integer into an integer local.
bool StoredAsItIs(const core::IRODataValue& value, const core::TDatatypeCharacteristics& type) {
    return core::FitsIntegerType(value.Payload(), value.GetCharacteristics(), type);
}

// Out of StoredValue's line: its usual store is one test.
[[gnu::noinline]] std::shared_ptr<core::IRODataValue>
CheckedStoredValue(const std::shared_ptr<core::IRODataValue>& given,
                   const core::TDatatypeCharacteristics& type, const TVariable* variable,
                   const TRoutine& routine) {
    // A hexadecimal or bit literal stores into a number as the number of its bytes.
    const bool number = type.DataType == core::dtInteger || type.DataType == core::dtFloat ||
                        type.DataType == core::dtYear || type.DataType == core::dtBoolean;
    auto value = number && core::IsBinaryLiteral(*given)
                     ? routine.Program().ValueFactory().CreateValue(given->AsInteger(), core::dtInteger)
                     : given;
    if (IsEnumOrSet(given->GetCharacteristics()) && dynamic_cast<const TFunctionEnumSetResult*>(given.get()))
        value = given->ConvertTo(
            core::StringCharacteristics(given->GetCharacteristics().CodePage, core::kUnlimitedLength));
    if (IsTemporalType(type.DataType) && !value->IsNull())
        if (auto payload = PayloadOfTheType(*value, type))
            return std::make_shared<core::TRODataValue>(std::move(*payload), type,
                                                        routine.Program().ValueFactory().Converter());
    if (StoredByTheServer(*value, type)) return StoreOnTheServer(*value, type, variable, routine);
    if (core::IsBitType(type))
        if (auto wide = CheckBitWidth(*value, type, ColumnName(variable, routine))) {
            if (StoresStrictly(routine)) core::RaiseDBAError(wide->Message, wide->ErrorCode, wide->SQLState);
            // Otherwise the server keeps the type's largest value, and warns.
            routine.Program().StoreWarnings().push_back(OutOfRange(ColumnName(variable, routine)));
            return routine.Program()
                .ValueFactory()
                .CreateInteger((std::int64_t{1} << type.Length) - 1)
                ->ConvertTo(type);
        }
    // A NULL fits any type as it is, and has no problem whose message would name the column.
    if (value->IsNull()) return value;
    // The column name goes into a problem's message only, but a second look for the problem costs
    // more than the name: a loop whose store notes on every pass.
    const std::string column = ColumnName(variable, routine);
    auto problem = FindStoreProblem(*value, type, column);
    if (!problem) return FittedValue(value, type, routine);
    if (!problem->Note && StoresStrictly(routine))
        core::RaiseDBAError(problem->Message, problem->ErrorCode, problem->SQLState);
    // What does not fit is cut, and the server says so with its truncation warning.
    if (problem->ErrorCode == kErrorDataTooLong) *problem = DataTruncated(column);
    routine.Program().StoreWarnings().push_back(std::move(*problem));
    return FittedValue(value, type, routine);
}

} // namespace

std::shared_ptr<core::IRODataValue> StoredValue(const std::shared_ptr<core::IRODataValue>& given,
                                                const core::TDatatypeCharacteristics& type,
                                                const TVariable* variable, const TRoutine& routine) {
    if (StoredAsItIs(*given, type)) return given;
    return CheckedStoredValue(given, type, variable, routine);
}

std::shared_ptr<core::IRODataValue> FunctionResult(const std::shared_ptr<core::IRODataValue>& value,
                                                   const TRoutine& routine) {
    if (!IsEnumOrSet(value->GetCharacteristics()) || value->IsNull()) return value;
    return std::make_shared<TFunctionEnumSetResult>(value->Payload(), value->GetCharacteristics(),
                                                    routine.Program().ValueFactory().Converter());
}

std::shared_ptr<core::IRODataValue> CastToDecimal(const std::shared_ptr<core::IRODataValue>& value,
                                                  const core::TDatatypeCharacteristics& type,
                                                  const TRoutine& routine,
                                                  std::optional<TStoreProblem>& problem) {
    const auto limit = value->IsNull() ? std::nullopt : PassedDecimalLimit(*value, type);
    if (!limit) return value->ConvertTo(type);
    problem = OutOfRange(kUnnamedColumn);
    return routine.Program().ValueFactory().CreateDecimal(*limit)->ConvertTo(type);
}

namespace {

// Out of AssignStrictly's line: its usual store is one test.
[[gnu::noinline]] void AssignChecked(IAssignable& target, const TVariable* variable,
                                     const std::shared_ptr<core::IRODataValue>& value,
                                     const TRoutine& routine) {
    if (!variable || value == core::DefaultDataValue()) return target.SetValue(value);
    std::shared_ptr<core::IRODataValue> stored;
    try {
        stored = StoredValue(value, variable->DeclaredType(), variable, routine);
    } catch (const core::EDBAConnectionException&) {
        // A store the server refuses leaves the variable NULL.
        target.SetValue(core::NullDataValue());
        throw;
    }
    target.SetValue(stored);
}

} // namespace

void AssignStrictly(IAssignable& target, const std::shared_ptr<core::IRODataValue>& value,
                    const TRoutine& routine) {
    const TVariable* variable = target.TypedVariable();
    // The variable is the target itself. The DEFAULT marker is NULL, so never stored as it is.
    if (variable && StoredAsItIs(*value, variable->DeclaredType()))
        return const_cast<TVariable*>(variable)->StoreInteger(value->Payload().AsInt64());
    AssignChecked(target, variable, value, routine);
}

std::string ExactCastType(const core::TDatatypeCharacteristics& declared) {
    const std::string name = UpperTypeName(declared);
    if (name.find("ZEROFILL") != std::string::npos) return {};
    switch (declared.DataType) {
    case core::dtInteger:
        if (declared.MinValue == std::numeric_limits<std::int64_t>::min() &&
            declared.MaxValue == std::numeric_limits<std::int64_t>::max())
            return "SIGNED";
        if (declared.MinValue == 0 && declared.MaxValue == std::numeric_limits<std::uint64_t>::max())
            return "UNSIGNED";
        return {};
    case core::dtFloat:
        // An unsigned DECIMAL computes as a signed one: 12.34 UNSIGNED - 20 is -7.66.
        if (const auto range = DecimalRange(declared))
            return rtl::Format("DECIMAL(%d,%d)", range->Precision, range->Scale);
        if (name == "FLOAT" || name == "DOUBLE") return name;
        if (name == "DOUBLE PRECISION") return "DOUBLE";
        return {};
    case core::dtDate:
        return "DATE";
    case core::dtDateTime:
    case core::dtTimestamp:
        return "DATETIME" + FractionClause(name);
    case core::dtTime:
        return "TIME" + FractionClause(name);
    default:
        return {};
    }
}

} // namespace engine
