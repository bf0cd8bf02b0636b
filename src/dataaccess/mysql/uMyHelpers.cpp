/*
 * Writes values and names as MySQL text and maps MySQL column types to internal ones. A command's
 * parameter becomes a TMySqlParam in MySqlParamOf, and GetValueSQLText picks its literal by data
 * type, with strings and blobs passing through the shared Escape template. The name functions
 * split at the first dot outside quotes and treat each part on its own. Nothing is kept between
 * calls, but the blob functions may defragment or compress the blob they are given.
 * BackslashEscapes has to match the session's sql_mode, or a literal may end early or read back
 * changed.
 */
#include "dataaccess/mysql/uMyHelpers.h"

#include "dataaccess/server/uCRCommand.h"
#include "dataaccess/server/uCRRecordSet.h"
#include "dataaccess/store/uBlob.h"
#include "dataaccess/store/uCompressedBlob.h"
#include "dataaccess/store/uDataTypes.h"
#include "platform/rtl/Bcd.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"

#include <mariadb/mysql.h>

#include <cmath>
#include <cstdlib>

namespace dataaccess {

namespace {

constexpr uint32_t kBinaryCharset = 63;
constexpr char kNameListSeparator = '\x01';

// Serves UTF-8 bytes and UTF-16 units alike: the characters it looks for are all ASCII, and no
// unit of a multi-byte sequence or surrogate pair equals one of them.
template <class CharT>
std::basic_string<CharT> Escape(std::basic_string_view<CharT> source, bool backslashEscapes) {
    std::basic_string<CharT> result;
    // Leaves room for one escape in eight characters; more of them only cost a reallocation.
    result.reserve(source.size() + source.size() / 8 + 2);
    for (const CharT ch : source) {
        // A backslash is an ordinary character in this mode, so it's becomes it''s and a backslash
        // stays single.
        if (!backslashEscapes) {
            if (ch == CharT('\'')) result.push_back(ch);
            result.push_back(ch);
            continue;
        }
        CharT escaped = 0;
        switch (ch) {
        case CharT('\0'):
            escaped = CharT('0');
            break;
        case CharT('\n'):
            escaped = CharT('n');
            break;
        case CharT('\r'):
            escaped = CharT('r');
            break;
        case CharT('\x1A'):
            escaped = CharT('Z');
            break;
        case CharT('"'):
        case CharT('\''):
        case CharT('\\'):
            escaped = ch;
            break;
        default:
            result.push_back(ch);
            // Goes on with the next character of the for loop, past the two lines below that write
            // an escape.
            continue;
        }
        result.push_back(CharT('\\'));
        result.push_back(escaped);
    }
    return result;
}

template <class CharT>
std::basic_string<CharT> Quote(std::basic_string_view<CharT> source, bool backslashEscapes) {
    return CharT('\'') + Escape(source, backslashEscapes) + CharT('\'');
}

bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// Bytes above 127, as in UTF-8 letters, are not name characters here, so names that hold them get
// quoted.
bool IsNameChar(char ch) {
    return IsDigit(ch) || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_' || ch == '$' ||
           ch == '#' || ch == '@';
}

std::string_view StripQuotes(std::string_view name) {
    return MyIsQuotedName(name) ? name.substr(1, name.size() - 2) : name;
}

// The first dot outside quoted parts, so that a quoted name may itself contain dots.
size_t FindNameDot(std::string_view name) {
    // The open quote character, or 0 outside quotes. A doubled quote inside a name closes and at
    // once reopens the quoted part, so a dot after it still counts as quoted.
    char quote = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const char ch = name[i];
        if (quote) {
            if (ch == quote) quote = 0;
        } else if (ch == '`' || ch == '"') {
            quote = ch;
        } else if (ch == '.') {
            return i;
        }
    }
    return std::string_view::npos;
}

// [+-]digits[.digits][E[+-]digits], with digits on at least one side of the point.
bool IsNumberText(std::string_view text) {
    // Accepts 1.5, .5, 5. and 1E-3; refuses an empty text, a lone point and 1E.
    size_t i = 0;
    const auto digits = [&] {
        const size_t start = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        return i > start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        // digits() stands first because it must move i past the fraction even when digits were
        // already found before the point.
        mantissa = digits() || mantissa;
    }
    if (!mantissa) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return false;
    }
    // Leftover characters, such as a trailing space or a second point, make the text no number.
    return i == text.size();
}

std::string TimeSQLText(double days) {
    // Rounds to whole seconds before splitting, so no part can come out as 60. A value of 1.5 days
    // is 129600 seconds and gives '36:00:00': the hours run past 24.
    const long long total = std::llround(days * 86400.0);
    // The sign is written apart from the hours, as a time of minus half an hour has 0 hours and
    // would lose it.
    const long long seconds = std::llabs(total);
    return rtl::Format("'%s%d:%.2d:%.2d'", total < 0 ? "-" : "", seconds / 3600, seconds / 60 % 60,
                       seconds % 60);
}

// An integer's text; text that is no integer raises the conversion error instead of reaching SQL.
std::string IntegerSQLText(const rtl::Variant& value) {
    // Values of 2^63 and above do not fit a signed 64-bit number, so the unsigned type is read
    // separately.
    if (value.Type() == rtl::varUInt64) return std::to_string(value.AsUInt64());
    return std::to_string(value.AsInt64());
}

std::string BlobBytes(TBlob& blob) {
    // Reads the first piece only, so the blob has to be defragmented beforehand, as
    // MyBlobToSQLText does.
    const PPieceHeader piece = blob.FirstPiece();
    return piece ? std::string(reinterpret_cast<const char*>(PieceData(piece)), piece->Used) : std::string();
}

// A blob reference for the compressed-on-server mode: compressed in place, or copied into a
// compressed blob when it is large enough for compression to pay.
std::string CompressedBlobLiteral(TBlob& blob, const TMyLiteralOptions& options) {
    if (auto* compressed = dynamic_cast<TCompressedBlob*>(&blob)) {
        // Switches the caller's own blob to compressed form and leaves it that way.
        compressed->SetCompressed(true);
        return MyBlobToSQLText(blob, options.UseUnicode, options.BackslashEscapes);
    }
    if (blob.GetSize() <= kMinCompressSize)
        return MyBlobToSQLText(blob, options.UseUnicode, options.BackslashEscapes);
    auto* copy = new TCompressedBlob(blob.IsUnicode());
    // The copy is reference counted, so it is given back with Release, on an exception too.
    // Working on a copy leaves the caller's blob uncompressed.
    const rtl::ScopeExit release([copy] { copy->Release(); });
    copy->CopyFrom(blob);
    copy->SetCompressed(true);
    return MyBlobToSQLText(*copy, options.UseUnicode, options.BackslashEscapes);
}

} // namespace

std::string MyEscapeAnsiBuffer(std::string_view source, bool backslashEscapes) {
    return Escape(source, backslashEscapes);
}

std::u16string MyEscapeWideBuffer(std::u16string_view source, bool backslashEscapes) {
    return Escape(source, backslashEscapes);
}

std::string MyQuoteAnsiString(std::string_view source, bool backslashEscapes) {
    return Quote(source, backslashEscapes);
}

std::u16string MyQuoteWideString(std::u16string_view source, bool backslashEscapes) {
    return Quote(source, backslashEscapes);
}

std::string MyBlobToSQLText(TBlob& blob, bool useUnicode, bool backslashEscapes) {
    if (blob.GetSize() == 0) return "''";
    blob.Defragment();
    auto* compressed = dynamic_cast<TCompressedBlob*>(&blob);
    // Compressed content must not pass through a text conversion, whatever the blob's Unicode flag
    // says, or it could no longer be uncompressed.
    const bool asBytes = (compressed && compressed->IsCompressed()) || !useUnicode || !blob.IsUnicode();
    return MyQuoteAnsiString(asBytes ? BlobBytes(blob) : blob.ReadAsAnsi(), backslashEscapes);
}

std::string MyVariantToQuotedText(const rtl::Variant& value, TBlob* blob, const TMyLiteralOptions& options) {
    if (blob) {
        if (options.CompressOnServer) return CompressedBlobLiteral(*blob, options);
        // The blob is compressed but the server is to get plain content. MyBlobToSQLText would
        // write the compressed bytes as they are, so this case is handled before it.
        auto* compressed = dynamic_cast<TCompressedBlob*>(blob);
        if (compressed && compressed->IsCompressed())
            return MyQuoteAnsiString(blob->ReadAsAnsi(), options.BackslashEscapes); // reading uncompresses
        return MyBlobToSQLText(*blob, options.UseUnicode, options.BackslashEscapes);
    }
    // 8-bit values are UTF-8 text or raw bytes and go as they are; UTF-16 text goes as UTF-8.
    return MyQuoteAnsiString(value.AsString(), options.BackslashEscapes);
}

void AppendValueSQLText(AnsiStringBuilder& sql, const TMySqlParam& param, const TMyLiteralOptions& options) {
    sql.Append(GetValueSQLText(param, options));
}

std::string GetValueSQLText(const TMySqlParam& param, const TMyLiteralOptions& options) {
    const rtl::Variant& value = param.Value;
    // A null value beside a blob does not mean NULL, since MySqlParamOf takes a blob just when the
    // value is empty or null. With a blob only the IsNull flag counts.
    if (param.IsNull || (!param.Blob && value.IsNull())) return "NULL";
    // Tested before the date cases below, which would decode this value as a day in year 1 instead
    // of writing zeros.
    if (IsDateTimeType(param.DataType) && value.AsDateTime() == kMyZeroDate) return "'0000-00-00 00:00:00'";
    switch (param.DataType) {
    case dtUnknown:
    case dtBlob:
    case dtBytes:
    case dtVarBytes:
    case dtExtVarBytes:
    case dtString:
    case dtMemo:
    case dtExtString:
    case dtWideString:
    case dtExtWideString:
    case dtWideMemo:
        return MyVariantToQuotedText(value, param.Blob, options);
    case dtFloat:
    case dtCurrency:
    case dtFMTBCD:
        return FloatToSQLText(value);
    case dtBCD:
        return CurrencyToSQLText(value.AsDouble());
    case dtDate: {
        const rtl::DateTimeParts p = rtl::DecodeDateTime(value.AsDateTime());
        return rtl::Format("'%.4d-%.2d-%.2d'", p.year, p.month, p.day);
    }
    case dtDateTime: {
        const rtl::DateTimeParts p = rtl::DecodeDateTime(value.AsDateTime());
        return rtl::Format("'%.4d-%.2d-%.2d %.2d:%.2d:%.2d'", p.year, p.month, p.day, p.hour, p.minute,
                           p.second);
    }
    case dtTime:
        return TimeSQLText(value.AsDouble());
    case dtBoolean:
        if (kMyBoolAsBitLiteral && options.ServerMajor > 4) return value.AsBoolean() ? "b'1'" : "b'0'";
        return value.AsBoolean() ? "1" : "0";
    case dtInt8:
    case dtInt16:
    case dtInt32:
    case dtUInt16:
    case dtInt64:
    case dtUInt32:
        // Goes into the statement without quotes, hence the conversion to a number first.
        return IntegerSQLText(value);
    default:
        // Types without a case of their own go as escaped text.
        return MyQuoteAnsiString(value.AsString(), options.BackslashEscapes);
    }
}

std::string FloatToSQLText(const rtl::Variant& value) {
    std::string text = value.AsString();
    // The result stands unquoted in the statement, so a string has to prove that it is a plain
    // number: 1.5 passes, 1,5 throws. Values that are numbers already skip the test.
    const bool isText = value.Type() == rtl::varString || value.Type() == rtl::varWideString;
    if (isText && !IsNumberText(text))
        throw rtl::EConversionError(rtl::Format("'%s' is not a valid floating point value", text));
    return text;
}

std::string CurrencyToSQLText(double value) {
    // Works in ten-thousandths: 12.5 becomes 125000, split into 12 and 5000, and gives 12.5 once
    // the zeros are cut.
    const long long scaled = std::llround(value * 10000.0);
    // Negated as an unsigned number, because the negative of the smallest long long does not fit a
    // long long.
    const unsigned long long magnitude = scaled < 0 ? 0ULL - static_cast<unsigned long long>(scaled) : scaled;
    std::string text = (scaled < 0 ? "-" : "") + std::to_string(magnitude / 10000);
    // Padded to four digits to keep leading zeros: for -0.05 the magnitude is 500, the fraction
    // 0500, and the result -0.05 rather than -0.5.
    std::string fraction = rtl::Format("%.4d", static_cast<int>(magnitude % 10000));
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    return fraction.empty() ? text : text + "." + fraction;
}

TMySqlParam MySqlParamOf(const TParamDesc& param) {
    TMySqlParam result;
    result.DataType = param.GetDataType();
    result.Direction = param.GetParamType();
    result.Size = param.GetSize();
    result.Value = param.GetValue();
    // The object is looked at only when there is no direct value, and one that is not a blob
    // leaves the pointer null. No reference is taken here, so the blob has to outlive the result.
    if (result.Value.IsEmpty() || result.Value.IsNull())
        result.Blob = dynamic_cast<TBlob*>(param.GetObject());
    result.IsNull = param.GetNull();
    return result;
}

bool IsBlobParam(const TParamDesc& param) {
    return IsBlobType(param.GetDataType());
}

std::string GetFieldTableName(const TCRFieldDesc& field) {
    return field.TableInfo() ? field.TableInfo()->TableName() : std::string();
}

bool MyIsQuotedName(std::string_view name) {
    // A single quote character would otherwise match itself as both first and last.
    if (name.size() <= 1) return false;
    const char first = name.front();
    return (first == '`' || first == '"' || first == '\'') && name.back() == first;
}

bool MyQuotesNeeded(std::string_view name) {
    // Looks at characters only: 1st and my-table need quotes, while a reserved word such as order
    // gets them only by force. An empty name needs none.
    const std::string_view raw = StripQuotes(name);
    if (!raw.empty() && IsDigit(raw.front())) return true;
    for (const char ch : raw)
        if (!IsNameChar(ch)) return true;
    return false;
}

std::string MyEscapeBackquotes(std::string_view text) {
    // An enclosing pair is set aside so that only backquotes inside it are doubled.
    const bool quoted = MyIsQuotedName(text);
    const std::string_view inside = quoted ? text.substr(1, text.size() - 2) : text;
    std::string result;
    if (quoted) result.push_back(text.front());
    for (const char ch : inside) {
        if (ch == '`') result.push_back('`');
        result.push_back(ch);
    }
    if (quoted) result.push_back(text.back());
    return result;
}

std::string MyQuoteNameWith(std::string_view name, char leftQuote, char rightQuote, bool force) {
    // A fully quoted qualified name also starts and ends with the same quote and so passes
    // unchanged here.
    if (MyIsQuotedName(name)) return std::string(name);
    const size_t dot = FindNameDot(name);
    const auto quote = [&](std::string_view raw) {
        const std::string inner = leftQuote == '`' ? MyEscapeBackquotes(raw) : std::string(raw);
        return leftQuote + inner + rightQuote;
    };
    if (dot != std::string_view::npos) {
        // A dot at either end would leave an empty part, so the whole text is taken as one name,
        // dot included.
        if (dot == 0 || dot == name.size() - 1) return quote(name);
        // The right side may hold further dots and is split again in turn: in a.b-c.d only the
        // middle part gets quotes.
        return MyQuoteName(name.substr(0, dot), false) + "." + MyQuoteName(name.substr(dot + 1), false);
    }
    if (force || MyQuotesNeeded(name)) return quote(name);
    return std::string(name);
}

std::string MyQuoteName(std::string_view name, bool force) {
    return MyQuoteNameWith(name, '`', '`', force);
}

std::string MyUnquoteNameEx(std::string_view name, bool collect, std::string& list) {
    const size_t dot = FindNameDot(name);
    if (name.size() > 2 && dot != std::string_view::npos) {
        // A leading dot is dropped, and the rest is treated as the name.
        if (dot == 0) return MyUnquoteNameEx(name.substr(1), true, list);
        // The left part has to be finished first, because each part puts itself in front of the
        // list. This is a statement of its own since the operands of + may be evaluated in either
        // order. Parts are collected here even without collect; MyUnquoteName passes a list it
        // throws away.
        std::string result = MyUnquoteNameEx(name.substr(0, dot), true, list);
        return result + "." + MyUnquoteNameEx(name.substr(dot + 1), true, list);
    }
    std::string result(name);
    // Quotes come off only where the bare name means the same: a quoted abc loses them, a quoted
    // my-table keeps them. An empty quoted pair, two characters long, stays as it is.
    if (name.size() > 2 && MyIsQuotedName(name) && !MyQuotesNeeded(name))
        result = std::string(StripQuotes(name));
    if (collect && dot == std::string_view::npos) list = result + kNameListSeparator + list;
    return result;
}

std::string MyUnquoteName(std::string_view name) {
    std::string list;
    return MyUnquoteNameEx(name, false, list);
}

std::string MyUnquoteNameList(std::string_view name, std::string& list) {
    return MyUnquoteNameEx(name, true, list);
}

void SplitObjectName(std::string_view name, std::string& schema, std::string& object) {
    std::string list;
    MyUnquoteNameList(name, list);
    // The list holds the parts last first: object, then schema.
    const size_t objectEnd = list.find(kNameListSeparator);
    object = list.substr(0, objectEnd);
    // For db.proc the list is proc, byte 1, db, byte 1: objectEnd is 4, schemaEnd is 7, and db
    // lies between. An unqualified name has no second separator, hence an empty schema. Of three
    // parts the first is ignored.
    const size_t schemaEnd = list.find(kNameListSeparator, objectEnd + 1);
    schema = schemaEnd == std::string::npos ? std::string()
                                            : list.substr(objectEnd + 1, schemaEnd - objectEnd - 1);
}

std::string ComposeObjectName(std::string_view schema, std::string_view object,
                              std::string_view currentDatabase) {
    if (!schema.empty() && schema != currentDatabase) return MyQuoteName(schema) + "." + MyQuoteName(object);
    return MyQuoteName(object);
}

bool MySqlTypeToInternalType(int mySqlType, uint32_t length, uint32_t decimals, uint32_t charsetNr,
                             bool isUnsigned, bool isBinary, const TMyTypeOptions& options, int& dataType,
                             bool& fixed) {
    // The flag alone is not enough: the server also sets it for text with a binary collation, and
    // only the binary character set means raw bytes.
    const bool binary = isBinary && charsetNr == kBinaryCharset;
    fixed = false;
    switch (mySqlType) {
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: {
        // The length counts the sign and the point. A signed DECIMAL(14,4) has length 16, which
        // leaves 14 digits and fits; DECIMAL(15,4) leaves 15 and does not.
        const bool fitsCurrency =
            static_cast<long long>(length) - (decimals > 0 ? 1 : 0) - 1 <= 14 && decimals <= 4;
        // A BCD holds 64 digits: a DECIMAL(65) column keeps the server's text, every digit of it,
        // rather than be refused row by row or rounded to a double.
        const long long digits =
            static_cast<long long>(length) - (decimals > 0 ? 1 : 0) - (isUnsigned ? 0 : 1);
        const bool fmtBCD = options.EnableFMTBCD && digits <= rtl::kMaxBcdDigits;
        // Too many digits for a BCD gives text before the other options are looked at.
        // DecimalPrecision then prefers dtBCD for columns that fit the currency form; without it
        // dtFMTBCD comes first whatever the size.
        if (options.EnableFMTBCD && !fmtBCD)
            dataType = dtString;
        else if (options.DecimalPrecision)
            dataType = options.EnableBCD && fitsCurrency ? dtBCD : fmtBCD ? dtFMTBCD : dtFloat;
        else
            dataType = fmtBCD ? dtFMTBCD : options.EnableBCD ? dtBCD : dtFloat;
        break;
    }
    case MYSQL_TYPE_TINY:
        // A length of 1, as in TINYINT(1), is taken as a boolean when that is enabled. Unsigned
        // values reach 255, too much for dtInt8, so they take the 16-bit type.
        dataType = length == 1 && options.EnableBoolean ? dtBoolean : isUnsigned ? dtUInt16 : dtInt8;
        break;
    case MYSQL_TYPE_SHORT:
        dataType = isUnsigned ? dtUInt16 : dtInt16;
        break;
    case MYSQL_TYPE_LONG:
        dataType = isUnsigned ? dtUInt32 : dtInt32;
        break;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        dataType = dtFloat;
        break;
    case MYSQL_TYPE_NULL:
        dataType = dtString;
        break;
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_DATETIME:
        dataType = dtDateTime;
        break;
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_BIT:
        // The unsigned range above the signed one (BIGINT UNSIGNED, a BIT(64) with its top bit set)
        // is kept as the number's text.
        if ((mySqlType == MYSQL_TYPE_LONGLONG && isUnsigned) ||
            (mySqlType == MYSQL_TYPE_BIT && length > 63)) {
            dataType = dtString;
            break;
        }
        // Length is the display width here: with OptimizedBigInt a BIGINT(11) is read as 32 bits
        // and a BIGINT(20) as 64.
        dataType = length < 12 && options.OptimizedBigInt ? dtInt32 : dtInt64;
        break;
    case MYSQL_TYPE_INT24:
        // Signed or not, 24 bits fit a signed 32-bit number.
        dataType = dtInt32;
        break;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        dataType = dtDate;
        break;
    case MYSQL_TYPE_TIME:
        dataType = dtTime;
        break;
    case MYSQL_TYPE_YEAR:
        dataType = dtUInt16;
        break;
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
        dataType = binary && !options.BinaryAsString ? dtVarBytes : dtString;
        break;
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
        dataType = dtString;
        break;
    case MYSQL_TYPE_STRING:
        dataType = binary && !options.BinaryAsString ? dtBytes : dtString;
        // Only this case marks a column as fixed length.
        fixed = true;
        break;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_GEOMETRY:
        // BinaryAsString has no say here: a binary blob column stays dtBlob even when it is set.
        dataType = binary ? dtBlob : dtMemo;
        break;
    default:
        // dataType is left as the caller had it, so the result has to be checked before dataType
        // is used.
        return false;
    }
    // Done last so that it also reaches numbers kept as text above, such as BIGINT UNSIGNED.
    if (options.UseUnicode) {
        if (dataType == dtString) dataType = dtWideString;
        if (dataType == dtMemo) dataType = dtWideMemo;
    }
    return true;
}

bool NeedsFetchBuffer(int dataType) {
    switch (dataType) {
    case dtDate:
    case dtTime:
    case dtDateTime:
    case dtBlob:
    case dtMemo:
    case dtExtString:
    case dtVarBytes:
    case dtExtVarBytes:
    case dtWideString:
    case dtExtWideString:
    case dtBCD:
    case dtFMTBCD:
    case dtWideMemo:
        return true;
    // A type not listed above, plain dtString and dtBytes among them, is fetched without the
    // separate buffer; a new type lands here until it is added.
    default:
        return false;
    }
}

} // namespace dataaccess
