/*
 * Turns MySQL column type codes and server type strings into datatype descriptions, and answers
 * questions about those descriptions. Two static tables indexed by type code give the kind, the
 * value limits and the text style; MySQLTypeCharacteristics and MySQLTypeText read them through
 * one lookup. Character sets are two parallel arrays searched from the front. The predicates at
 * the end never see a type code: they work from DataType, CodePage, Scale and the text in
 * TypeName, so whoever fills TypeName decides what they answer.
 */
#include "core/uMySQLTypes.h"

#include <cstdlib>
#include <limits>

#include "core/uStringUtils.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

namespace core {

// An index found here is used directly in CharsetCodePages, so both arrays must change at the same
// position. Index 32 has to stay "binary", because CharsetIndexByCodePage returns kCharsetBinary
// without searching.
const std::array<std::string_view, kCharsetCount> CharsetNames = {
    "big5",    "dec8",    "cp850",    "hp8",     "koi8r",    "latin1",  "latin2", "swe7",
    "ascii",   "ujis",    "sjis",     "hebrew",  "tis620",   "euckr",   "koi8u",  "gb2312",
    "greek",   "cp1250",  "gbk",      "latin5",  "armscii8", "utf8",    "ucs2",   "cp866",
    "keybcs2", "macce",   "macroman", "cp852",   "latin7",   "cp1251",  "cp1256", "cp1257",
    "binary",  "geostd8", "cp932",    "eucjpms", "utf8mb4",  "utf8mb3",
};

// Code pages repeat, and a search by code page stops at the first hit: 65001 gives index 21,
// "utf8", rather than 36 or 37, and 1250 gives "latin2" rather than "cp1250".
const std::array<std::int32_t, kCharsetCount> CharsetCodePages = {
    950,   -1,    850,   -1,   20866, 1252, 1250, 20107, 20127, 20932, 10001, 1255,  874,
    949,   21866, 10008, 1253, 1250,  936,  1254, -1,    65001, 1200,  866,   -1,    10029,
    10000, 852,   28603, 1251, 1256,  1257, -1,   -1,    932,   -1,    65001, 65001,
};

namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// How a type code is written as text.
enum class TTextStyle {
    Numeric, // name, (length), UNSIGNED
    Plain,   // name alone
    String,  // name, (length), character set
    Members, // name, ('member', ...), character set
    Decimal, // DECIMAL(65[, scale]), UNSIGNED
};

// The defaults suit kinds without an integer range or a length limit. Table rows fill the fields
// by position, so their order here is tied to the tables below.
struct TMySQLTypeInfo {
    TDataType kind;
    const char* name;
    TTextStyle style;
    std::int64_t signedMin = kInt64Min;
    std::int64_t signedMax = kInt64Max;
    // Unsigned 64-bit because the BIGINT row stores 18446744073709551615, which no signed field
    // could hold.
    std::uint64_t unsignedMax = kInt64Max;
    std::int64_t maxLength = kUnlimitedLength;
};

// Indexed directly by codes 0 to 16, so rows cannot be moved or dropped. BIT is of string kind but
// of numeric style: it is written as "BIT(8)", without a character set.
const TMySQLTypeInfo kLowTypes[] = {
    {dtFloat, "DECIMAL", TTextStyle::Decimal},
    {dtInteger, "TINYINT", TTextStyle::Numeric, -128, 127, 255},
    {dtInteger, "SMALLINT", TTextStyle::Numeric, -32768, 32767, 65535},
    {dtInteger, "INTEGER", TTextStyle::Numeric, -2147483648LL, 2147483647, 4294967295ULL},
    {dtFloat, "FLOAT", TTextStyle::Decimal},
    {dtFloat, "DOUBLE", TTextStyle::Decimal},
    {dtUnknown, "UNKNOWN", TTextStyle::Plain},
    {dtTimestamp, "TIMESTAMP", TTextStyle::Plain},
    {dtInteger, "BIGINT", TTextStyle::Numeric, kInt64Min, kInt64Max,
     std::numeric_limits<std::uint64_t>::max()},
    {dtInteger, "MEDIUMINT", TTextStyle::Numeric, -8388608, 8388607, 16777215},
    {dtDate, "DATE", TTextStyle::Plain},
    {dtTime, "TIME", TTextStyle::Plain},
    {dtDateTime, "DATETIME", TTextStyle::Plain},
    {dtYear, "YEAR", TTextStyle::Plain},
    {dtDate, "DATE", TTextStyle::Plain},
    {dtString, "VARCHAR", TTextStyle::String, kInt64Min, kInt64Max, kInt64Max, 1},
    {dtString, "BIT", TTextStyle::Numeric, kInt64Min, kInt64Max, kInt64Max, 1},
};

constexpr int kFirstHighType = 246;

// Row 0 is code 246 and row 9 is code 255, the largest a uint8_t can hold. TypeInfo needs all ten
// rows to stay within the array.
const TMySQLTypeInfo kHighTypes[] = {
    {dtFloat, "DECIMAL", TTextStyle::Decimal},
    {dtEnum, "ENUM", TTextStyle::Members},
    {dtSet, "SET", TTextStyle::Members},
    {dtString, "TINYBLOB", TTextStyle::String, kInt64Min, kInt64Max, kInt64Max, 255},
    {dtString, "MEDIUMBLOB", TTextStyle::String, kInt64Min, kInt64Max, kInt64Max, 16777215},
    {dtString, "LONGBLOB", TTextStyle::String, kInt64Min, kInt64Max, kInt64Max, 4294967295LL},
    {dtString, "BLOB", TTextStyle::String, kInt64Min, kInt64Max, kInt64Max, 65535},
    {dtString, "VARCHAR", TTextStyle::String, kInt64Min, kInt64Max, kInt64Max, 1},
    {dtString, "CHAR", TTextStyle::String, kInt64Min, kInt64Max, kInt64Max, 1},
    {dtString, "GEOMETRY", TTextStyle::Plain, kInt64Min, kInt64Max, kInt64Max, 2147483647},
};

// Codes 17 to 245 are in neither table and raise. Code 252 becomes kHighTypes[252 - 246], row 6,
// "BLOB".
const TMySQLTypeInfo& TypeInfo(std::uint8_t typeCode) {
    if (typeCode < std::size(kLowTypes)) return kLowTypes[typeCode];
    if (typeCode >= kFirstHighType) return kHighTypes[typeCode - kFirstHighType];
    throw rtl::Exception(rtl::Format("Unknown data type %d", typeCode));
}

// A type left at the connection's default gets no clause at all. Any other code page must be in
// CharsetCodePages, otherwise the lookup raises.
std::string CharsetClause(std::int32_t codePage) {
    if (codePage == kCodePageConnectionDefault) return {};
    return " CHARACTER SET " + std::string(CharsetNames[CharsetIndexByCodePage(codePage)]);
}

// Both "not written" lengths are negative and so print nothing, while 0 prints "(0)".
std::string LengthClause(std::int64_t length) {
    return length >= 0 ? rtl::Format("(%d)", length) : std::string();
}

} // namespace

int CharsetIndexByName(std::string_view name) {
    for (std::size_t i = 0; i < kCharsetCount; ++i)
        if (SameText(CharsetNames[i], name)) return static_cast<int>(i);
    throw rtl::Exception(rtl::Format("Unknown character set %s", name));
}

int CharsetIndexByCodePage(std::int32_t codePage) {
    // Answered before the search, which would otherwise stop at "dec8", the first entry whose code
    // page is -1.
    if (codePage == rtl::kCodePageBinary) return kCharsetBinary;
    for (std::size_t i = 0; i < kCharsetCount; ++i)
        if (CharsetCodePages[i] == codePage) return static_cast<int>(i);
    throw rtl::Exception(rtl::Format("Unknown codepage %d", codePage));
}

// Parses by hand: after the opening bracket it reads quoted members separated by commas, and then
// requires the closing bracket. Malformed text gives nullopt rather than an exception.
std::optional<TDatatypeCharacteristics> EnumSetColumnType(std::string_view columnType,
                                                          std::int32_t codePage) {
    TDataType kind;
    std::size_t at;
    if (columnType.size() > 5 && SameText(columnType.substr(0, 5), "enum(")) {
        kind = dtEnum;
        at = 5;
    } else if (columnType.size() > 4 && SameText(columnType.substr(0, 4), "set(")) {
        kind = dtSet;
        at = 4;
    } else {
        return std::nullopt;
    }
    std::vector<std::string> members;
    while (at < columnType.size() && columnType[at] == '\'') {
        std::string member;
        // On leaving this loop, `at` is either on the closing quote or past the end of the text.
        for (++at; at < columnType.size(); ++at) {
            if (columnType[at] != '\'') {
                member += columnType[at];
            } else if (at + 1 < columnType.size() && columnType[at + 1] == '\'') {
                // A doubled quote stands for one quote: 'it''s' yields it's. The extra step skips
                // the second quote, which would otherwise end the member.
                member += '\'';
                ++at;
            } else {
                break;
            }
        }
        // The text ran out before a closing quote.
        if (at >= columnType.size()) return std::nullopt;
        members.push_back(std::move(member));
        ++at;
        if (at < columnType.size() && columnType[at] == ',') ++at;
    }
    if (at >= columnType.size() || columnType[at] != ')' || members.empty()) return std::nullopt;
    TDatatypeCharacteristics type = EnumSetCharacteristics(kind, members, codePage);
    // Anything after the closing bracket is left out of the name, so DeclaredCollation finds no
    // collation that followed it.
    type.TypeName = std::string(columnType.substr(0, at + 1));
    return type;
}

TDatatypeCharacteristics MySQLTypeCharacteristics(std::uint8_t typeCode,
                                                  const std::vector<std::string>& values, bool isUnsigned,
                                                  std::int32_t codePage, std::int64_t length,
                                                  std::uint8_t scale, const std::string& typeName) {
    const TMySQLTypeInfo& info = TypeInfo(typeCode);
    TDatatypeCharacteristics result;
    if (info.kind == dtEnum || info.kind == dtSet) {
        result = EnumSetCharacteristics(info.kind, values, codePage);
    } else {
        // Only string kinds take the caller's length. Numbers, dates and times stay unlimited
        // here, even though their type text may show a length.
        std::int64_t fittedLength = kUnlimitedLength;
        std::uint64_t maxValue = kInt64Max;
        std::int64_t minValue = kInt64Min;
        if (info.kind == dtInteger) {
            // For TINYINT this gives 0 to 255 when unsigned and -128 to 127 otherwise. The minimum
            // of 0 is also how IsUnsignedIntegerType recognises an unsigned type.
            maxValue = isUnsigned ? info.unsignedMax : static_cast<std::uint64_t>(info.signedMax);
            minValue = isUnsigned ? 0 : info.signedMin;
        } else if (info.kind == dtString) {
            // A BLOB with length -1 gets 65535, with -2 kNoLength, and with 100 exactly 100.
            fittedLength = length == kCastNoLength        ? kNoLength
                           : length == kTypeMaximumLength ? info.maxLength
                                                          : length;
        }
        result =
            MakeDatatypeCharacteristics(info.kind, codePage, scale, fittedLength, maxValue, minValue, {});
    }
    // The text is built from the length as passed, not the fitted one, so a VARCHAR of unwritten
    // length is described with length 1 but shown without "(1)".
    result.TypeName =
        typeName.empty() ? MySQLTypeText(typeCode, values, isUnsigned, codePage, length, scale) : typeName;
    return result;
}

// The style chosen in the table decides which arguments matter: a character set is ignored for
// numbers, and a sign for strings.
std::string MySQLTypeText(std::uint8_t typeCode, const std::vector<std::string>& values, bool isUnsigned,
                          std::int32_t codePage, std::int64_t length, std::uint8_t scale) {
    const TMySQLTypeInfo& info = TypeInfo(typeCode);
    const char* unsignedText = isUnsigned ? " UNSIGNED" : "";
    switch (info.style) {
    case TTextStyle::Numeric:
        return info.name + LengthClause(length) + unsignedText;
    case TTextStyle::Plain:
        return info.name;
    case TTextStyle::String:
        return info.name + LengthClause(length) + CharsetClause(codePage);
    case TTextStyle::Members: {
        std::string members;
        for (const std::string& value : values) {
            if (!members.empty()) members += ", ";
            members += QuoteString(value);
        }
        return std::string(info.name) + "(" + members + ")" + CharsetClause(codePage);
    }
    case TTextStyle::Decimal:
        // The table name is not used here, so codes 4 and 5 are also written as DECIMAL. Scale 2
        // gives "DECIMAL(65, 2)", scale 0 gives "DECIMAL(65)".
        return (scale != 0 ? rtl::Format("DECIMAL(65, %d)", scale) : std::string("DECIMAL(65)")) +
               unsignedText;
    }
    return {};
}

// The character after "BIT" must end the word, so a longer name that merely begins with these
// letters is refused. The length test comes first and keeps name[3] in range.
bool IsBitType(const TDatatypeCharacteristics& characteristics) {
    const std::string& name = characteristics.TypeName;
    return characteristics.DataType == dtString && name.size() >= 3 &&
           SameText(std::string_view(name).substr(0, 3), "BIT") &&
           (name.size() == 3 || name[3] == '(' || name[3] == ' ');
}

std::string DeclaredCollation(const TDatatypeCharacteristics& characteristics) {
    constexpr std::string_view kCollate = "COLLATE ";
    const std::string& name = characteristics.TypeName;
    // The strict comparison guarantees at least one character after "COLLATE ", so a name that
    // ends there counts as naming none.
    for (std::size_t at = 0; at + kCollate.size() < name.size(); ++at) {
        if (!SameText(std::string_view(name).substr(at, kCollate.size()), kCollate)) continue;
        const std::size_t start = at + kCollate.size();
        // The collation runs to the next blank. Without one, find returns npos and substr stops at
        // the end of the string.
        return name.substr(start, name.find(' ', start) - start);
    }
    return {};
}

TDatatypeCharacteristics WithDatabaseCollation(TDatatypeCharacteristics type, std::string_view collation) {
    const bool text =
        type.DataType == dtEnum || type.DataType == dtSet || (type.DataType == dtString && !IsBitType(type));
    // Any character set or collation already chosen wins. That also makes a second call harmless,
    // since the first one changes the code page and appends a collation.
    if (!text || collation.empty() || type.CodePage != kCodePageConnectionDefault ||
        !DeclaredCollation(type).empty())
        return type;
    // The character set is the part before the first underscore: "utf8mb4_general_ci" gives
    // "utf8mb4". A name without an underscore, such as "binary", is taken whole.
    const std::string_view charset = collation.substr(0, collation.find('_'));
    for (std::size_t i = 0; i < kCharsetCount; ++i) {
        // Character sets with code page -1 are passed over, so for them the loop ends without a
        // change.
        if (!SameText(CharsetNames[i], charset) || CharsetCodePages[i] == rtl::kCodePageBinary) continue;
        type.CodePage = CharsetCodePages[i];
        type.TypeName += " COLLATE " + std::string(collation);
        break;
    }
    return type;
}

// Numbers, dates, BIT values and binary strings are not text in this sense and compare exactly.
bool ComparesExactly(const TDatatypeCharacteristics& characteristics) {
    const bool text = characteristics.DataType == dtEnum || characteristics.DataType == dtSet ||
                      (characteristics.DataType == dtString &&
                       characteristics.CodePage != rtl::kCodePageBinary && !IsBitType(characteristics));
    if (!text) return true;
    if (characteristics.CodePage != rtl::kCodePageUtf8) return false;
    const std::string collation = DeclaredCollation(characteristics);
    // UTF-8 text that names no collation is accepted; one that does must name one of those below.
    if (collation.empty()) return true;
    for (std::string_view exact : {"utf8mb4_general_ci", "utf8mb4_bin", "utf8mb3_general_ci", "utf8mb3_bin",
                                   "utf8_general_ci", "utf8_bin"})
        if (SameText(collation, exact)) return true;
    return false;
}

bool HasBinaryCollation(const TDatatypeCharacteristics& characteristics) {
    constexpr std::string_view kBinary = "_bin";
    const std::string collation = DeclaredCollation(characteristics);
    // The strict size test demands a character set name before "_bin".
    return collation.size() > kBinary.size() &&
           SameText(std::string_view(collation).substr(collation.size() - kBinary.size()), kBinary);
}

bool IsDecimalType(const TDatatypeCharacteristics& characteristics) {
    if (characteristics.DataType != dtFloat || characteristics.Scale == kScaleNotSpecified) return false;
    const std::string_view name = characteristics.TypeName;
    // Prefixes are compared because the name may carry sizes: "DOUBLE(10,2)" has a scale but is
    // still a floating type.
    for (const std::string_view floating : {"FLOAT", "DOUBLE", "REAL"})
        if (name.size() >= floating.size() && SameText(name.substr(0, floating.size()), floating))
            return false;
    return true;
}

bool IsSinglePrecisionType(const TDatatypeCharacteristics& characteristics) {
    const std::string& name = characteristics.TypeName;
    constexpr std::string_view kFloat = "FLOAT";
    if (characteristics.DataType != dtFloat || name.size() < kFloat.size() ||
        !SameText(std::string_view(name).substr(0, kFloat.size()), kFloat))
        return false;
    const std::size_t open = name.find('(');
    // "FLOAT" and "FLOAT(7,4)" are single precision whatever their numbers. With one number the
    // limit is 24: "FLOAT(24)" is single, "FLOAT(53)" is not; atoi stops at the bracket.
    return open == std::string::npos || name.find(',', open) != std::string::npos ||
           std::atoi(name.c_str() + open + 1) <= 24;
}

} // namespace core
