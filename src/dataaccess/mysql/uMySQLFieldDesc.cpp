/*
 * Turns MySQL values, as text or as binary protocol bytes, into what the record set stores. Binary
 * values take two steps: BinaryValueAsText writes numbers and dates out in the server's text form,
 * so one set of text decoders serves both row formats. ParseTextDateTime and ParseTextFloat read
 * such text, and DecodeUtf8 turns UTF-8 into UTF-16. Nothing is kept between calls. Malformed
 * UTF-8 and numbers raise, while an impossible date is reported by a false result.
 */
#include "dataaccess/mysql/uMySQLFieldDesc.h"

#include "dataaccess/store/uDataUtils.h"
#include "platform/data/DataError.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

#include <mariadb/mysql.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <type_traits>

namespace dataaccess {

// ---- UTF-8

namespace {

constexpr const char* SIncompleteChar = "incomplete multibyte char";
constexpr const char* SMalformedChar = "malformed trail byte or out of range char";
constexpr const char* SMalformedTrail = "malformed trail byte";

// Trail bytes have the form 10xxxxxx, so masking with C0 leaves 80.
bool IsTrail(uint8_t c) {
    return (c & 0xC0) == 0x80;
}

} // namespace

int DecodeUtf8(std::string_view source, char16_t* destination, int capacity, bool terminate) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(source.data());
    const size_t size = source.size();
    int written = 0; // bytes
    const auto put = [&](char16_t unit) {
        // The capacity counts bytes, so 7 bytes hold three units. Units beyond it are dropped
        // without an error, yet the loop goes on and still checks the rest of the source.
        if (written + 2 <= capacity) {
            destination[written / 2] = unit;
            written += 2;
        }
    };
    for (size_t i = 0; i < size;) {
        const uint8_t lead = bytes[i];
        if (lead < 0x80) {
            put(lead);
            ++i;
            continue;
        }
        // The length follows from the lead byte alone; the range check below rejects leads for
        // which it would be meaningless, before the length is used.
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // Stray trail bytes, the overlong leads C0/C1 and leads beyond U+10FFFF.
        if (lead < 0xC2 || lead > 0xF4) throw rtl::Exception(SMalformedChar);
        if (i + static_cast<size_t>(length) > size) throw rtl::Exception(SIncompleteChar);
        // The mask keeps the lead's payload bits. For E2 82 AC that is 2, then 2 << 6 | 02 = 82,
        // then 82 << 6 | 2C = 20AC, the euro sign.
        char32_t code = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        for (int k = 1; k < length; ++k) {
            const uint8_t trail = bytes[i + static_cast<size_t>(k)];
            if (!IsTrail(trail)) throw rtl::Exception(k == length - 1 ? SMalformedTrail : SMalformedChar);
            code = (code << 6) | (trail & 0x3F);
        }
        // Two-byte overlongs need no test here, as leads C0 and C1 are already refused. Encoded
        // surrogates (D800 to DFFF) are refused too: UTF-8 must carry such a character as one
        // four-byte sequence.
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            throw rtl::Exception(SMalformedChar);
        if (code >= 0x10000) {
            // U+1F600 less 10000 is F600: its upper ten bits, 3D, give D83D and its lower ten,
            // 200, give DE00.
            code -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (code >> 10)));
            put(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            put(static_cast<char16_t>(code));
        }
        i += static_cast<size_t>(length);
    }
    if (terminate && capacity >= 2) {
        // With 6 bytes of room and "abc" decoded, written steps back from 6 to 4, the zero
        // replaces the "c", and 6 is returned.
        if (written + 2 > capacity) written -= 2;
        destination[written / 2] = 0;
        written += 2;
    }
    return written;
}

// ---- Dates and times

namespace {

// The decimal digits of text[from, from + count) as a number, without checks.
int Digits(std::string_view text, size_t from, size_t count) {
    // A range reaching past the end of the text just yields fewer digits, or 0 when it starts
    // there, so a short text reads as zero parts instead of overrunning.
    int value = 0;
    for (size_t i = from; i < from + count && i < text.size(); ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// The pivot is 70: 69 becomes 2069 and 70 becomes 1970.
int CenturyYear(int twoDigits) {
    return twoDigits < 70 ? 2000 + twoDigits : 1900 + twoDigits;
}

// The fraction after the seconds (".ffffff" at `from`) in units of its first `digits` digits, the
// rest cut: milliseconds for 3, microseconds for 6.
int SecondsFraction(std::string_view text, size_t from, int digits) {
    if (from >= text.size() || text[from] != '.') return 0;
    int value = 0, scale = 0;
    for (size_t i = from + 1;
         i < text.size() && scale < digits && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++scale)
        value = value * 10 + (text[i] - '0');
    // Short fractions are scaled up: ".5" read to three digits is 5 after one digit, then 500.
    // Longer ones are cut, so ".123999" gives 123.
    for (; scale < digits; ++scale)
        value *= 10;
    return value;
}

// False when either half is out of range, as the zero date's month and day are; value is then left
// untouched.
bool Combine(int year, int month, int day, int hour, int minute, int second, int millisecond,
             rtl::TDateTime& value) {
    rtl::TDateTime date = 0;
    rtl::TDateTime time = 0;
    if (!EncodeDateValue(year, month, day, date) || !EncodeTimeValue(hour, minute, second, millisecond, time))
        return false;
    // Before day zero the time of day counts away from zero: day -1 at 06:00 is -1.25, where
    // adding would give -0.75 and another moment.
    value = date < 0 ? date - time : date + time;
    return true;
}

// "YYYY-MM-DD" and, with `withTime`, " HH:MM:SS[.fff]".
bool ParseIsoDateTime(std::string_view text, bool withTime, rtl::TDateTime& value) {
    // Fields are taken by position and the separators are not checked: year at 0, month at 5, day
    // at 8, then hour at 11, minute at 14 and second at 17.
    if (!withTime)
        return Combine(Digits(text, 0, 4), Digits(text, 5, 2), Digits(text, 8, 2), 0, 0, 0, 0, value);
    return Combine(Digits(text, 0, 4), Digits(text, 5, 2), Digits(text, 8, 2), Digits(text, 11, 2),
                   Digits(text, 14, 2), Digits(text, 17, 2), SecondsFraction(text, 19, 3), value);
}

// The fixed-width TIMESTAMP forms of old servers, by the column length.
bool ParseOldTimestamp(std::string_view t, uint32_t length, rtl::TDateTime& value) {
    // Lengths 8 and 14 carry a four-digit year, the others two digits. Parts that a form lacks
    // start at their lowest value: "9907" with length 4 is 1 July 1999 at midnight.
    switch (length) {
    case 2:
        return Combine(CenturyYear(Digits(t, 0, 2)), 1, 1, 0, 0, 0, 0, value);
    case 4:
        return Combine(CenturyYear(Digits(t, 0, 2)), Digits(t, 2, 2), 1, 0, 0, 0, 0, value);
    case 6:
        return Combine(CenturyYear(Digits(t, 0, 2)), Digits(t, 2, 2), Digits(t, 4, 2), 0, 0, 0, 0, value);
    case 8:
        return Combine(Digits(t, 0, 4), Digits(t, 4, 2), Digits(t, 6, 2), 0, 0, 0, 0, value);
    case 10:
        return Combine(CenturyYear(Digits(t, 0, 2)), Digits(t, 2, 2), Digits(t, 4, 2), Digits(t, 6, 2),
                       Digits(t, 8, 2), 0, 0, value);
    case 12:
        return Combine(CenturyYear(Digits(t, 0, 2)), Digits(t, 2, 2), Digits(t, 4, 2), Digits(t, 6, 2),
                       Digits(t, 8, 2), Digits(t, 10, 2), 0, value);
    case 14:
        return Combine(Digits(t, 0, 4), Digits(t, 4, 2), Digits(t, 6, 2), Digits(t, 8, 2), Digits(t, 10, 2),
                       Digits(t, 12, 2), 0, value);
    default:
        rtl::AssertionFailed(rtl::Format("Invalid FIELD_TYPE_TIMESTAMP Field.Length (%d)", length).c_str(),
                             __FILE__, __LINE__);
    }
}

} // namespace

bool ParseTextDateTime(int mySqlType, std::string_view text, uint32_t fieldLength,
                       const std::string& fieldName, rtl::TDateTime& value) {
    // The column type picks the form, not the look of the text. Only TIME raises for bad text
    // here; the date forms answer false through Combine.
    switch (mySqlType) {
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return ParseIsoDateTime(text, false, value);
    case MYSQL_TYPE_DATETIME:
        return ParseIsoDateTime(text, true, value);
    case MYSQL_TYPE_TIMESTAMP:
        // TIMESTAMP(n) of current servers is 19 characters plus the fraction.
        if (fieldLength >= 19) return ParseIsoDateTime(text, true, value);
        return ParseOldTimestamp(text, fieldLength, value);
    case MYSQL_TYPE_TIME: {
        // Up to four characters may precede the colon, which fits "-838:59:59", a sign and three
        // digits.
        const size_t colon = text.find(':');
        if (colon == std::string_view::npos || colon > 4)
            data::DatabaseError(
                rtl::Format("Wrong time format. Field %s, value %s", fieldName, std::string(text)));
        const bool negative = !text.empty() && text[0] == '-';
        const size_t start = negative ? 1 : 0;
        const int hours = Digits(text, start, colon - start);
        // The remaining parts sit at fixed distances from the colon: in "12:34:56.5" it is at 2,
        // the minutes at 3, the seconds at 6 and the fraction's point at 8.
        const int minutes = Digits(text, colon + 1, 2);
        const int seconds = Digits(text, colon + 4, 2);
        // A duration keeps its microseconds: the store holds it as it is.
        const double days =
            hours / 24.0 + (minutes * 60 + seconds + SecondsFraction(text, colon + 6, 6) / 1e6) / 86400.0;
        // Hours are not limited to a day: "36:00:00" gives 1.5. The sign is applied to the whole
        // sum, so "-01:30:00" gives -0.0625.
        value = negative ? -days : days;
        return true;
    }
    default:
        RTL_ASSERT_MSG(false, "Not a date or time column");
        return false;
    }
}

// ---- Numbers

double ParseTextFloat(std::string_view text) {
    // The quoted text is cut to 36 characters to keep the message short.
    const auto notFloat = [&]() {
        throw rtl::EConversionError(
            rtl::Format("'%s' is not a valid floating point value", std::string(text.substr(0, 36))));
    };
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t mantissaStart = i;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // A sign or a point alone is no number; ".5" and "5." both pass.
    if (!digits) notFloat();
    if (i < text.size()) {
        if (text[i] != 'e' && text[i] != 'E') notFloat();
        const std::string_view exponent = text.substr(i + 1);
        size_t k = 0;
        if (k < exponent.size() && (exponent[k] == '+' || exponent[k] == '-')) ++k;
        // An exponent needs at least one digit, so "1e" and "1e+" fail. The message then quotes
        // just the exponent part.
        bool valid = k < exponent.size();
        for (; k < exponent.size(); ++k)
            valid = valid && exponent[k] >= '0' && exponent[k] <= '9';
        if (!valid)
            throw rtl::EConversionError(
                rtl::Format("'%s' is not a valid integer value", std::string(exponent)));
    }
    // from_chars takes no "+"; the rest it reads exactly as validated above.
    std::string plain(text.substr(mantissaStart));
    // Reading plain[e + 1] stays in bounds, because the check above made sure a digit or a sign
    // follows the "e".
    if (const size_t e = plain.find_first_of("eE"); e != std::string::npos && plain[e + 1] == '+')
        plain.erase(e + 1, 1);
    double value = 0;
    // from_chars ignores the locale, so the point is the decimal sign everywhere. It also reports
    // values outside the range of a double: "1e999" ends in notFloat.
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error != std::errc() || end != plain.data() + plain.size()) notFloat();
    // The sign was left out of plain, so it is put back here. The text cannot be empty, since a
    // digit was found.
    return text[0] == '-' ? -value : value;
}

namespace {

// Little-endian, as the wire carries it.
template <class T>
T LoadLittleEndian(const uint8_t* data, size_t length) {
    using U = std::make_unsigned_t<T>;
    // Working unsigned keeps the shifts free of sign extension. Bytes 2C 01 are taken from the
    // last one: 01, then 01 << 8 | 2C = 300. Missing bytes count as zero and bytes beyond the
    // type's size are ignored.
    U value = 0;
    for (size_t i = std::min(length, sizeof(T)); i-- > 0;)
        value = static_cast<U>(value << 8 | data[i]);
    return static_cast<T>(value);
}

// For floating-point values to_chars gives the shortest text that reads back to the same value of
// that type, so a float 0.1 is written "0.1" and not with a double's extra digits.
template <class T>
std::string NumberText(T value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

// The template argument fixes the width, which decides the sign: a single FF byte is -1 as int8_t
// and 255 when unsigned.
template <class Signed>
std::string IntegerText(bool isUnsigned, const uint8_t* data, size_t length) {
    using Unsigned = std::make_unsigned_t<Signed>;
    return isUnsigned ? NumberText(LoadLittleEndian<Unsigned>(data, length))
                      : NumberText(LoadLittleEndian<Signed>(data, length));
}

// Zero microseconds add nothing; 42 gives ".000042", six digits, so that SecondsFraction scales it
// properly.
std::string FractionText(const uint8_t* data, size_t length, size_t at) {
    if (length < at + 4) return {};
    const uint32_t micro = LoadLittleEndian<uint32_t>(data + at, 4);
    return micro ? rtl::Format(".%.6u", micro) : std::string();
}

// Dates of 0, 4, 7 or 11 bytes: year, month, day, then hour, minute, second, then microseconds.
std::string DateText(bool withTime, const uint8_t* data, size_t length) {
    // Parts the server left out read as zero: a value of no bytes becomes "0000-00-00", and one of
    // four bytes has midnight as its time.
    const auto byte = [&](size_t i) -> unsigned { return i < length ? data[i] : 0u; };
    std::string text = rtl::Format(
        "%.4u-%.2u-%.2u", length >= 2 ? unsigned{LoadLittleEndian<uint16_t>(data, 2)} : 0u, byte(2), byte(3));
    if (withTime)
        text += rtl::Format(" %.2u:%.2u:%.2u", byte(4), byte(5), byte(6)) + FractionText(data, length, 7);
    return text;
}

// Times of 0, 8 or 12 bytes: sign, days, hour, minute, second, then microseconds.
std::string TimeText(const uint8_t* data, size_t length) {
    if (length < 8) return "00:00:00";
    // The server's TIME range ends at 838 hours.
    const unsigned hours = LoadLittleEndian<uint32_t>(data + 1, 4) * 24 + data[5];
    return rtl::Format("%s%.2u:%.2u:%.2u", data[0] ? "-" : "", hours, unsigned{data[6]}, unsigned{data[7]}) +
           FractionText(data, length, 8);
}

} // namespace

// Each integer type needs its own width here, since the sign bit's place depends on it. Types
// without a case pass through byte for byte.
std::string BinaryValueAsText(uint8_t mySqlType, bool isUnsigned, const uint8_t* data, size_t length) {
    switch (mySqlType) {
    case MYSQL_TYPE_TINY:
        return IntegerText<int8_t>(isUnsigned, data, length);
    case MYSQL_TYPE_SHORT:
        return IntegerText<int16_t>(isUnsigned, data, length);
    case MYSQL_TYPE_YEAR:
        // A year has no sign, whatever the column's flag says.
        return IntegerText<int16_t>(true, data, length);
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
        // The protocol sends an INT24 as four bytes, just like a LONG.
        return IntegerText<int32_t>(isUnsigned, data, length);
    case MYSQL_TYPE_LONGLONG:
        return IntegerText<int64_t>(isUnsigned, data, length);
    case MYSQL_TYPE_FLOAT:
        // The bytes are assembled as an integer first, so the result does not depend on the
        // machine's byte order.
        return NumberText(std::bit_cast<float>(LoadLittleEndian<uint32_t>(data, length)));
    case MYSQL_TYPE_DOUBLE:
        return NumberText(std::bit_cast<double>(LoadLittleEndian<uint64_t>(data, length)));
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return DateText(false, data, length);
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return DateText(true, data, length);
    case MYSQL_TYPE_TIME:
        return TimeText(data, length);
    default:
        return std::string(reinterpret_cast<const char*>(data), length);
    }
}

} // namespace dataaccess
