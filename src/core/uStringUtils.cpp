/*
 * Turns byte strings and UTF-16 text into other forms: SQL-style literals, hexadecimal and bit
 * strings, other code pages, split or joined lists, and trimmed or case-folded comparisons. The
 * functions keep no state between calls, and the larger ones are chains of the smaller. A code
 * page conversion, for example, goes through UTF-16, and the XOR helpers pass their result through
 * the hexadecimal ones. Case folding touches ASCII letters alone, so multi-byte UTF-8 sequences
 * pass through intact. Malformed digits raise a conversion error in HexToBytes and
 * BitStringToBytes, while HexToInt64 answers 0.
 */
#include "core/uStringUtils.h"

#include "core/uRegExpr.h"
#include "core/uUnicode.h"
#include "core/uWideStrings.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Utf.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace core {

namespace {

// Counts the space and every control character, zero included, as blank. The cast to unsigned
// matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be negative and pass as
// blank.
template <class Char>
bool IsBlank(Char c) {
    return static_cast<std::make_unsigned_t<Char>>(c) <= ' ';
}

// The result is a view into the caller's text and must not outlive it. Text made of blanks alone
// gives an empty view, because the first loop stops at last.
template <class Char>
std::basic_string_view<Char> TrimBlanks(std::basic_string_view<Char> text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// An empty item adds neither itself nor a delimiter, so appending "a", "" and "b" with "," to an
// empty text gives "a,b".
template <class Char>
void AppendItem(std::basic_string<Char>& text, std::basic_string_view<Char> item,
                std::basic_string_view<Char> delimiter) {
    if (item.empty()) return;
    if (!text.empty()) text += delimiter;
    text += item;
}

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Returns -1 for anything but a hexadecimal digit; callers must test for that before shifting the
// value into a result.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = AsciiUpper(c);
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

[[noreturn]] void InvalidInteger(std::string_view text) {
    throw rtl::EConversionError(rtl::Format("'%s' is not a valid integer value", text));
}

} // namespace

// ---- Escaping and quoting

size_t EscapeStringBuffer(const char* source, size_t length, char* buffer, TEscapeMode mode) {
    // No lead-byte handling: the 8-bit text is UTF-8, whose multi-byte sequences never contain a
    // quote, a backslash or a control byte.
    char* out = buffer;
    // Each source byte yields at most two output bytes and a zero byte closes the text, so the
    // buffer must hold 2 * length + 1 bytes. It must not overlap the source, since the output can
    // run ahead of the reading position.
    for (const char* p = source; p != source + length; ++p) {
        const char c = *p;
        // In this mode a single quote is doubled (it's becomes it''s), and backslashes, double
        // quotes and control bytes are copied as they are.
        if (mode == TEscapeMode::Quote) {
            if (c == '\'') *out++ = '\'';
            *out++ = c;
            continue;
        }
        // Zero means "no escape needed". A zero byte in the source still gets escaped, because it
        // maps to the digit '0', which is not zero.
        char escaped = 0;
        switch (c) {
        case '\0':
            escaped = '0';
            break;
        case '\n':
            escaped = 'n';
            break;
        case '\r':
            escaped = 'r';
            break;
        case '\x1A':
            escaped = 'Z';
            break;
        case '"':
        case '\'':
        case '\\':
            escaped = c;
            break;
        }
        if (escaped) {
            *out++ = '\\';
            *out++ = escaped;
        } else {
            *out++ = c;
        }
    }
    *out = '\0';
    // The closing zero byte is not counted.
    return static_cast<size_t>(out - buffer);
}

std::string QuoteEscapedBuffer(std::string_view bytes, TEscapeMode mode) {
    // Room for every byte doubled, two quotes and the closing zero. For a'b in backslash mode that
    // is 9 bytes: 4 are written from index 1, the closing quote replaces the zero at index 5, and
    // the result is cut to 6.
    std::string result(2 * bytes.size() + 3, '\0');
    result[0] = '\'';
    const size_t written = EscapeStringBuffer(bytes.data(), bytes.size(), result.data() + 1, mode);
    result[written + 1] = '\'';
    result.resize(written + 2);
    return result;
}

std::string QuoteEscapedString(std::string_view bytes) {
    return QuoteEscapedBuffer(bytes, TEscapeMode::Backslash);
}

// Expects the content without its surrounding quotes; `quote` tells which doubled quote stands for
// a single one.
std::string UnescapeStringLiteral(std::string_view content, char quote) {
    std::string result;
    result.reserve(content.size());
    for (size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c == '\\') {
            // A lone backslash at the very end is dropped.
            if (++i == content.size()) break;
            switch (const char e = content[i]) {
            case '0':
                result += '\0';
                break;
            case 'b':
                result += '\b';
                break;
            case 'n':
                result += '\n';
                break;
            case 'r':
                result += '\r';
                break;
            case 't':
                result += '\t';
                break;
            case 'Z':
                result += '\x1A';
                break;
            case '%':
            case '_': // kept for LIKE patterns, as the server does
                result += '\\';
                result += e;
                break;
            // Any other escaped character stands for itself, which covers \\, \' and \" as well.
            default:
                result += e;
            }
        } else if (c == quote && i + 1 < content.size() && content[i + 1] == quote) {
            // Skips the second quote of the pair, so that three in a row give two and not one.
            result += quote;
            ++i;
        } else {
            result += c;
        }
    }
    return result;
}

bool IsQuotedString(std::string_view text) {
    // The size test keeps a lone quote character from serving as both opening and closing quote.
    return text.size() > 1 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front();
}

// Strips just the outer pair; escapes and doubled quotes inside stay as written, unlike in
// UnescapeStringLiteral.
std::string UnquoteString(std::string_view text) {
    return std::string(IsQuotedString(text) ? text.substr(1, text.size() - 2) : text);
}

// Text already in quotes of either kind comes back unchanged, so a repeated call adds nothing.
std::string QuoteString(std::string_view text) {
    return IsQuotedString(text) ? std::string(text) : "'" + std::string(text) + "'";
}

// ---- Hexadecimal, bits and scrambling

std::string BytesToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(2 * bytes.size());
    // The bytes must be unsigned here, or those from 0x80 up could give a negative index into the
    // digit table.
    for (unsigned char b : bytes) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0xF];
    }
    return hex;
}

std::u16string BinaryDisplayText(std::string_view bytes) {
    std::u16string text = rtl::Utf8ToUtf16(bytes);
    // Text is shown as such when it has no byte below 0x20 and survives the trip to UTF-16 and
    // back unchanged. A tab or line break is enough to switch to hexadecimal: the bytes 41 0A show
    // as 0x410A.
    const bool plain = std::none_of(bytes.begin(), bytes.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x20; }) &&
                       rtl::Utf16ToUtf8(text) == bytes;
    return plain ? text : u"0x" + rtl::Utf8ToUtf16(BytesToHex(bytes));
}

std::string HexToBytes(std::string_view hex) {
    // An odd count gets a leading zero so that digits pair up from the right: "ABC" becomes 0A BC.
    const std::string digits = hex.size() % 2 ? "0" + std::string(hex) : std::string(hex);
    std::string bytes;
    bytes.reserve(digits.size() / 2);
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int high = HexDigitValue(digits[i]);
        const int low = HexDigitValue(digits[i + 1]);
        if (high < 0 || low < 0) InvalidInteger(std::string_view(digits).substr(i, 2));
        bytes += static_cast<char>(high << 4 | low);
    }
    return bytes;
}

// An invalid digit gives 0, which callers cannot tell from a real zero or empty input. Beyond 16
// digits the leading ones are shifted out. Sixteen F digits give -1.
int64_t HexToInt64(std::string_view hex) {
    uint64_t value = 0;
    for (char c : hex) {
        const int digit = HexDigitValue(c);
        if (digit < 0) return 0;
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    return static_cast<int64_t>(value);
}

std::string BitStringToBytes(std::string_view bits) {
    // Pads on the left to whole bytes; the outer % 8 adds nothing when the length already fits.
    // "101" becomes 00000101, the byte 5.
    const std::string digits = std::string((8 - bits.size() % 8) % 8, '0') + std::string(bits);
    std::string bytes;
    bytes.reserve(digits.size() / 8);
    for (size_t i = 0; i < digits.size(); i += 8) {
        unsigned value = 0;
        for (size_t j = i; j < i + 8; ++j) {
            if (digits[j] != '0' && digits[j] != '1') InvalidInteger(digits.substr(j, 1));
            value = value << 1 | static_cast<unsigned>(digits[j] - '0');
        }
        bytes += static_cast<char>(value);
    }
    return bytes;
}

std::string XorString(std::string_view data, std::string_view key) {
    // The key length is the divisor in the loop below, so it must not be zero.
    RTL_ASSERT(!key.empty());
    std::string result(data);
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = static_cast<char>(result[i] ^ key[i % key.size()]);
    return result;
}

std::string HexXorEncode(std::string_view text, std::string_view key) {
    return BytesToHex(XorString(text, key));
}

// XOR with the same repeated key undoes itself, so this restores what HexXorEncode was given.
// HexToBytes raises an error on a non-hexadecimal digit.
std::string HexXorDecode(std::string_view hex, std::string_view key) {
    return XorString(HexToBytes(hex), key);
}

// ---- Code pages

void AssertNotBinaryCodePage(int codePage) {
    RTL_ASSERT_MSG(codePage != rtl::kCodePageBinary, "Binary code page detected");
}

std::u16string CodePageToWide(std::string_view bytes, int codePage) {
    AssertNotBinaryCodePage(codePage);
    return rtl::CodePageToUtf16(bytes, codePage);
}

std::string CodePageToUtf8(std::string_view bytes, int codePage) {
    return rtl::Utf16ToUtf8(CodePageToWide(bytes, codePage));
}

std::string WideToCodePage(std::u16string_view text, int codePage) {
    // Checked before the empty-text shortcut, so a binary code page is caught even when there is
    // nothing to convert.
    AssertNotBinaryCodePage(codePage);
    if (text.empty()) return {};
    if (codePage == rtl::kCodePageUtf8) return rtl::Utf16ToUtf8(text);
    // Composes first, because a code page may hold é as one character but have no combining
    // accent: e followed by U+0301 becomes U+00E9. The UTF-8 path above needs no such step and
    // keeps the text as it is.
    return rtl::Utf16ToCodePage(WideNormalize(text, nfC), codePage);
}

std::string Utf8ToCodePage(std::string_view text, int codePage) {
    return WideToCodePage(rtl::Utf8ToUtf16(text), codePage);
}

std::string ConvertCodePage(std::string_view bytes, int fromCodePage, int toCodePage) {
    AssertNotBinaryCodePage(fromCodePage);
    AssertNotBinaryCodePage(toCodePage);
    return Utf8ToCodePage(CodePageToUtf8(bytes, fromCodePage), toCodePage);
}

// ---- Splitting, joining and small tests

TStringArray SplitString(std::string_view text, std::string_view delimiter) {
    TStringArray items;
    // An empty delimiter would be found at position 0 forever, so the whole text becomes the one
    // item.
    if (!delimiter.empty()) {
        for (size_t pos = text.find(delimiter); pos != std::string_view::npos; pos = text.find(delimiter)) {
            items.emplace_back(text.substr(0, pos));
            text.remove_prefix(pos + delimiter.size());
        }
    }
    // The rest after the last delimiter is added even when empty: "a,,b," gives "a", "", "b" and
    // "", and empty text gives one empty item.
    items.emplace_back(text);
    return items;
}

TStringArray StringsToArray(const rtl::TStringList& list) {
    TStringArray items;
    items.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        items.push_back(list.Strings(i));
    return items;
}

void AppendWithDelimiter(std::string& text, std::string_view item, std::string_view delimiter) {
    AppendItem(text, item, delimiter);
}

void WideAppendWithDelimiter(std::u16string& text, std::u16string_view item, std::u16string_view delimiter) {
    AppendItem(text, item, delimiter);
}

std::string PrefixLines(std::string_view text, std::string_view prefix) {
    rtl::TStringList lines;
    lines.SetText(text);
    std::string result;
    for (int i = 0; i < lines.Count(); ++i) {
        if (i > 0) result += "\r\n";
        result += prefix;
        result += lines.Strings(i);
    }
    // Also eats into the prefix of an empty last line: with the prefix "# " that line ends up as
    // "#".
    while (!result.empty() && IsBlank(result.back()))
        result.pop_back();
    return result;
}

std::u16string NormalizeLineBreaks(std::u16string_view text) {
    TWideStringList lines;
    lines.SetText(text);
    return lines.GetText();
}

std::string CompressSpaces(std::string_view text) {
    std::string result;
    bool inBlanks = false;
    for (char c : TrimBlanks(text)) {
        if (IsBlank(c)) {
            inBlanks = true;
            continue;
        }
        // A run of blanks becomes one space, written when the next character arrives. Trimming
        // beforehand ensures that no space is written at the start and no run is left pending at
        // the end.
        if (inBlanks) result += ' ';
        inBlanks = false;
        result += c;
    }
    return result;
}

std::u16string WideTrimSpaces(std::u16string_view text) {
    return std::u16string(TrimBlanks(text));
}

std::string DupeChar(char c, size_t count) {
    return std::string(count, c);
}

bool CharInString(char c, std::string_view text) {
    return text.find(c) != std::string_view::npos;
}

// A sign makes the answer false, and the length is not limited, so true does not mean the number
// fits an integer type.
bool IsDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Lengths are compared in bytes and ASCII letters alone are folded, so é and É differ.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

bool ContainsText(std::string_view text, std::string_view part) {
    return ContainsAnyText(text, {part});
}

bool ContainsAnyText(std::string_view text, std::initializer_list<std::string_view> parts) {
    // Asked of every statement's text as it runs: a table of the parts' first letters rules out
    // most places with one look.
    std::array<bool, 256> starts{};
    for (const std::string_view part : parts) {
        // An empty part is contained in any text, even an empty one.
        if (part.empty()) return true;
        const char first = AsciiUpper(part.front());
        starts[static_cast<unsigned char>(first)] = true;
        // The lookup below uses the text's byte unfolded, so both cases of a letter must be
        // marked.
        if (first >= 'A' && first <= 'Z') starts[static_cast<unsigned char>(first - 'A' + 'a')] = true;
    }
    for (size_t at = 0; at < text.size(); ++at) {
        if (!starts[static_cast<unsigned char>(text[at])]) continue;
        for (const std::string_view part : parts)
            if (part.size() <= text.size() - at && SameText(text.substr(at, part.size()), part)) return true;
    }
    return false;
}

// Compares as SameText does, item by item from the start.
bool StringInArray(std::string_view text, const TStringArray& array) {
    for (const std::string& item : array)
        if (SameText(text, item)) return true;
    return false;
}

std::string FormatMilliseconds(int64_t milliseconds) {
    // Hundredths rounded half away from zero, in integers so that 1235 gives exactly "1.24".
    const uint64_t magnitude =
        milliseconds < 0 ? 0 - static_cast<uint64_t>(milliseconds) : static_cast<uint64_t>(milliseconds);
    // The sign was removed in unsigned arithmetic, so even the smallest int64_t has a magnitude,
    // and adding 5 cannot overflow.
    const uint64_t hundredths = (magnitude + 5) / 10;
    // The minus sign is left out when the value rounds to zero: -4 gives "0.00", while -5 gives
    // "-0.01".
    std::string text =
        (milliseconds < 0 && hundredths > 0 ? "-" : "") + std::to_string(hundredths / 100) + ".";
    // Both digits are written separately to keep a leading zero: 1050 gives 105 hundredths and so
    // "1.05".
    text += static_cast<char>('0' + hundredths % 100 / 10);
    text += static_cast<char>('0' + hundredths % 10);
    return text;
}

bool RegExprMatch(std::string_view expression, std::string_view text, int subMatch,
                  std::string& subMatchText) {
    // A new engine on each call means default modifiers and a fresh compilation. An empty or
    // invalid expression raises ERegExpr, leaving subMatchText untouched.
    TRegExpr regExpr;
    regExpr.SetExpression(expression);
    const bool matched = regExpr.Exec(text);
    // The text can be empty despite a match, when the submatch took no part or its index is out of
    // range; the return value is what tells a match.
    subMatchText = matched ? regExpr.SubMatchText(subMatch) : std::string();
    return matched;
}

} // namespace core
