/*
 * Answers questions about characters from the tables behind uUnicodeData.h and builds UTF-16 text
 * routines on the answers: normalization, trimming, case-insensitive comparison and grid width.
 * Property tests by category reduce to one AND between a character's category bits and a mask.
 * Normalization turns UTF-16 into code points, decomposes them fully, sorts the marks, composes if
 * asked and writes UTF-16 again; each step relies on the one before. Hangul syllables are computed
 * rather than looked up. Code page conversions are handed to rtl.
 */
#include "core/uUnicode.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <utility>

#include "core/uUnicodeData.h"
#include "platform/rtl/CodePage.h"

namespace core {

namespace {

// The bits of a set as the category table holds them: bit n for the category with ordinal n.
constexpr std::uint64_t Mask(const TCharacterCategories& categories) {
    std::uint64_t mask = 0;
    // The 64-bit one in the shift matters: ordinals run to 54, and shifting a plain int that far
    // is undefined.
    for (int c = 0; c < kCharacterCategoryCount; ++c)
        if (categories.Contains(TCharacterCategory(c))) mask |= std::uint64_t{1} << c;
    return mask;
}

// The masks are compile-time constants, so a test costs one table lookup and one AND instead of a
// loop over 55 categories.
constexpr std::uint64_t kControl = Mask({ccOtherControl, ccOtherFormat});
constexpr std::uint64_t kWhiteSpace =
    Mask({ccSeparatorSpace, ccSeparatorParagraph, ccSegmentSeparator, ccWhiteSpace, ccSpaceOther});
constexpr std::uint64_t kNumber = Mask({ccNumberDecimalDigit, ccNumberLetter, ccNumberOther});
constexpr std::uint64_t kAlpha = Mask({ccLetterUppercase, ccLetterLowercase, ccLetterTitlecase,
                                       ccNumberLetter, ccLetterModifier, ccLetterOther});
// ccOtherFormat is in this mask and in kControl, so a format character counts both as control and
// as part of an identifier.
constexpr std::uint64_t kIdentifierPart =
    Mask({ccLetterUppercase, ccLetterLowercase, ccLetterTitlecase, ccMarkNonSpacing, ccMarkSpacingCombining,
          ccNumberDecimalDigit, ccNumberLetter, ccOtherFormat, ccLetterModifier, ccLetterOther,
          ccPunctuationConnector});
constexpr std::uint64_t kNonSpacing = Mask({ccMarkNonSpacing});

// One shared category is enough. Codes above U+FFFF have no bits, so every test built on this is
// false for them.
bool HasCategory(char32_t code, std::uint64_t mask) {
    return (CharacterCategoryBits(code) & mask) != 0;
}

// Hangul syllables are composed of leading consonant, vowel and optional trailing consonant jamo.
constexpr char32_t kHangulFirst = 0xAC00;
// 19 * 21 * 28 = 11172 syllables, counted from U+AC00, end here.
constexpr char32_t kHangulLast = 0xD7A3;
constexpr char32_t kLeadingBase = 0x1100;
constexpr char32_t kVowelBase = 0x1161;
// One below the first trailing consonant: index 0 means "no trailing consonant", so the count of
// 28 covers 27 real ones.
constexpr char32_t kTrailingBase = 0x11A7;
constexpr char32_t kLeadingCount = 19;
constexpr char32_t kVowelCount = 21;
constexpr char32_t kTrailingCount = 28;
constexpr char32_t kVowelTrailingCount = kVowelCount * kTrailingCount; // 588

bool IsHangulSyllable(char32_t code) {
    return code >= kHangulFirst && code <= kHangulLast;
}

// `which` selects the list to read. Both checks are needed, because a character with an entry may
// still lack the requested mapping. The fallback is the character itself, so the result is never
// empty.
std::u32string CaseMapping(char32_t code, std::u32string TCaseMapping::*which) {
    const auto* mapping = CharacterCaseMapping(code);
    if (!mapping || (mapping->*which).empty()) return std::u32string(1, code);
    return mapping->*which;
}

// UnicodeDecompose gives one level, so each part is decomposed again until nothing more comes out.
// The flag is passed down because a canonical part may itself have a compatibility decomposition.
// The recursion ends only as long as the tables contain no cycle.
void AppendDecomposition(std::u32string& out, char32_t code, bool compatibility) {
    const auto parts = UnicodeDecompose(code, compatibility);
    if (parts.empty()) {
        out += code;
        return;
    }
    for (const char32_t part : parts)
        AppendDecomposition(out, part, compatibility);
}

// Sorts each run of marks by combining class, keeping marks of one class in their order.
void CanonicalOrder(std::u32string& text) {
    // After a swap the index steps back, so a mark moves left past every mark of a higher class
    // before the walk goes on. Classes 0, 230, 220 become 0, 220, 230 at i = 2, then i = 1 is
    // checked again. A character of class 0 is never swapped, so no mark crosses a starter.
    for (std::size_t i = 1; i < text.size();) {
        const int first = CanonicalCombiningClass(text[i - 1]);
        const int second = CanonicalCombiningClass(text[i]);
        if (second != 0 && first > second) {
            std::swap(text[i - 1], text[i]);
            if (i > 1) --i;
        } else {
            ++i;
        }
    }
}

// The composite of a pair: Hangul jamo arithmetically, everything else from the table; 0 when none.
char32_t Compose(char32_t first, char32_t second) {
    // Leading consonant plus vowel gives a syllable without trailing consonant: U+1112 and U+1161
    // give 0xAC00 + (18 * 21 + 0) * 28 = U+D558.
    if (first >= kLeadingBase && first < kLeadingBase + kLeadingCount && second >= kVowelBase &&
        second < kVowelBase + kVowelCount)
        return kHangulFirst + ((first - kLeadingBase) * kVowelCount + (second - kVowelBase)) * kTrailingCount;
    // A remainder of 0 means the syllable has no trailing consonant yet, so one can be added:
    // U+D558 and U+11AB give U+D55C. The comparison with kTrailingBase is strict because that code
    // is not a trailing consonant.
    if (IsHangulSyllable(first) && (first - kHangulFirst) % kTrailingCount == 0 && second > kTrailingBase &&
        second < kTrailingBase + kTrailingCount)
        return first + (second - kTrailingBase);
    char32_t composite = 0;
    return UnicodeComposePair(first, second, composite) ? composite : 0;
}

// Canonical composition of decomposed, canonically ordered text. A mark joins the last starter unless
// a character between them has class 0 or a class not lower than its own.
void ComposeText(std::u32string& text) {
    std::u32string out;
    // Index in `out` of the last character of class 0. Marks before the first one have nothing to
    // join and are copied.
    std::size_t starter = std::u32string::npos;
    int lastClass = 0;
    for (const char32_t c : text) {
        const int cls = CanonicalCombiningClass(c);
        if (starter != std::u32string::npos) {
            // Nothing stands between starter and character, so the class does not matter. This
            // lets two characters of class 0 combine, as jamo do.
            const bool adjacent = starter + 1 == out.size();
            if (adjacent || (lastClass != 0 && lastClass < cls)) {
                if (const char32_t composite = Compose(out[starter], c)) {
                    out[starter] = composite;
                    // lastClass stays as it is: the absorbed character is not in `out` and so
                    // cannot block later ones.
                    continue;
                }
            }
        }
        if (cls == 0) starter = out.size();
        lastClass = cls;
        out += c;
    }
    text = std::move(out);
}

bool IsTrimmed(char16_t ch) {
    return UnicodeIsWhiteSpace(ch) || UnicodeIsControl(ch);
}

// Yields the upper-case mapping of a text code point by code point.
class TUpperCaseReader {
public:
    // Keeps only a view, so the text must outlive the reader.
    explicit TUpperCaseReader(std::u16string_view text) : text_(text) {}

    bool Next(char32_t& c) {
        // Rest of a mapping to several code points, handed out before more text is read. With
        // U+00DF mapped to "SS", the first call returns S and leaves the other S here.
        if (!pending_.empty()) {
            c = pending_.front();
            pending_.remove_prefix(1);
            return true;
        }
        if (pos_ >= text_.size()) return false;
        c = WideCodePointAt(text_, pos_);
        // ASCII takes the short way without a table lookup.
        if (c < 0x80) {
            if (c >= U'a' && c <= U'z') c -= U'a' - U'A';
            return true;
        }
        const auto* mapping = CharacterCaseMapping(c);
        if (mapping && !mapping->upper.empty()) {
            pending_ = mapping->upper;
            c = pending_.front();
            pending_.remove_prefix(1);
        }
        return true;
    }

private:
    std::u16string_view text_;
    std::size_t pos_ = 0;
    // Points into the case table, which stays loaded, so no copy is needed.
    std::u32string_view pending_;
};

} // namespace

TCharacterCategories UnicodeCategories(char32_t code) {
    TCharacterCategories categories;
    // `bits & (bits - 1)` clears the lowest set bit, and countr_zero names it: binary 1010 yields
    // ordinals 1 and 3, then the loop ends.
    for (std::uint64_t bits = CharacterCategoryBits(code); bits != 0; bits &= bits - 1)
        categories.Include(TCharacterCategory(std::countr_zero(bits)));
    return categories;
}

// Builds the mask anew on each call; the fixed tests below use the ready constants.
bool CategoryLookup(char32_t code, const TCharacterCategories& categories) {
    return HasCategory(code, Mask(categories));
}

bool UnicodeIsControl(char32_t code) {
    return HasCategory(code, kControl);
}
bool UnicodeIsWhiteSpace(char32_t code) {
    return HasCategory(code, kWhiteSpace);
}
bool UnicodeIsNumber(char32_t code) {
    return HasCategory(code, kNumber);
}
bool UnicodeIsAlpha(char32_t code) {
    return HasCategory(code, kAlpha);
}
bool UnicodeIsIdentifierPart(char32_t code) {
    return HasCategory(code, kIdentifierPart);
}
bool UnicodeIsNonSpacing(char32_t code) {
    return HasCategory(code, kNonSpacing);
}
bool UnicodeIsCombining(char32_t code) {
    return HasCategory(code, kNonSpacing);
}

// ASCII digits and letters only; fullwidth forms do not count.
bool UnicodeIsHexDigit(char32_t code) {
    return (code >= U'0' && code <= U'9') || (code >= U'A' && code <= U'F') || (code >= U'a' && code <= U'f');
}

std::u32string UnicodeToUpper(char32_t code) {
    return CaseMapping(code, &TCaseMapping::upper);
}
std::u32string UnicodeToLower(char32_t code) {
    return CaseMapping(code, &TCaseMapping::lower);
}
std::u32string UnicodeToTitle(char32_t code) {
    return CaseMapping(code, &TCaseMapping::title);
}

std::u32string UnicodeDecompose(char32_t code, bool compatibility) {
    if (IsHangulSyllable(code)) {
        const char32_t s = code - kHangulFirst;
        // U+D55C is s = 10588: 10588 / 588 = 18 gives U+1112, the rest 4 / 28 = 0 gives U+1161,
        // and 10588 % 28 = 4 gives U+11AB. All jamo come out at once.
        std::u32string parts{kLeadingBase + s / kVowelTrailingCount,
                             kVowelBase + (s % kVowelTrailingCount) / kTrailingCount};
        if (s % kTrailingCount != 0) parts += kTrailingBase + s % kTrailingCount;
        return parts;
    }
    if (compatibility) {
        const auto parts = CharacterDecomposition(code, true);
        if (!parts.empty()) return std::u32string(parts);
    }
    return std::u32string(CharacterDecomposition(code, false));
}

int CanonicalCombiningClass(char32_t code) {
    return CharacterCombiningClass(code);
}

// Consults the table only; Hangul pairs are handled by Compose. `composite` is left untouched on
// failure.
bool UnicodeComposePair(char32_t first, char32_t second, char32_t& composite) {
    const char32_t found = CharacterComposite(first, second);
    if (found == 0) return false;
    composite = found;
    return true;
}

std::u16string WideNormalize(std::u16string_view text, TNormalizationForm form) {
    // nfNone and values outside the enumeration return the text unchanged.
    if (form != nfC && form != nfD && form != nfKC && form != nfKD) return std::u16string(text);
    const bool compatibility = form == nfKC || form == nfKD;
    std::u32string codes;
    for (std::size_t pos = 0; pos < text.size();)
        AppendDecomposition(codes, WideCodePointAt(text, pos), compatibility);
    // Must precede ComposeText, which decides from the class of the last kept mark whether a later
    // one is blocked.
    CanonicalOrder(codes);
    if (form == nfC || form == nfKC) ComposeText(codes);
    std::u16string result;
    result.reserve(codes.size());
    for (const char32_t c : codes)
        WideAppendCodePoint(result, c);
    return result;
}

// `pos` must be below text.size(); it is not checked. D83D DE00 gives 0x10000 + (0x3D << 10) +
// 0x200 = U+1F600, and `pos` moves by two.
char32_t WideCodePointAt(std::u16string_view text, std::size_t& pos) {
    const char16_t first = text[pos++];
    if (first >= 0xD800 && first <= 0xDBFF && pos < text.size() && text[pos] >= 0xDC00 && text[pos] <= 0xDFFF)
        return 0x10000 + ((char32_t(first) - 0xD800) << 10) + (char32_t(text[pos++]) - 0xDC00);
    return first;
}

namespace {

// The code points of East_Asian_Width W and F (EastAsianWidth.txt of Unicode 15.0), adjacent ranges
// merged, with the unassigned ideograph blocks and planes 2 and 3 that default to W.
struct TCodeRange {
    // Both ends belong to the range.
    char32_t first, last;
};
// Must stay sorted and free of overlaps for the binary search; the first entry also sets the bound
// below which no search is made.
constexpr TCodeRange kWideRanges[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x2E80, 0x2E99},   {0x2E9B, 0x2EF3},   {0x2F00, 0x2FD5},   {0x2FF0, 0x2FFB},   {0x3000, 0x303E},
    {0x3041, 0x3096},   {0x3099, 0x30FF},   {0x3105, 0x312F},   {0x3131, 0x318E},   {0x3190, 0x31E3},
    {0x31F0, 0x321E},   {0x3220, 0x3247},   {0x3250, 0x4DBF},   {0x4E00, 0xA48C},   {0xA490, 0xA4C6},
    {0xA960, 0xA97C},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE52},
    {0xFE54, 0xFE66},   {0xFE68, 0xFE6B},   {0xFF01, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x16FF0, 0x16FF1}, {0x17000, 0x187F7}, {0x18800, 0x18CD5}, {0x18D00, 0x18D08}, {0x1AFF0, 0x1AFF3},
    {0x1AFF5, 0x1AFFB}, {0x1AFFD, 0x1AFFE}, {0x1B000, 0x1B122}, {0x1B132, 0x1B132}, {0x1B150, 0x1B152},
    {0x1B155, 0x1B155}, {0x1B164, 0x1B167}, {0x1B170, 0x1B2FB}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F202}, {0x1F210, 0x1F23B}, {0x1F240, 0x1F248},
    {0x1F250, 0x1F251}, {0x1F260, 0x1F265}, {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C},
    {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4},
    {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E},
    {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F},
    {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF},
    {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A},
    {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FA7C}, {0x1FA80, 0x1FA88}, {0x1FA90, 0x1FABD},
    {0x1FABF, 0x1FAC5}, {0x1FACE, 0x1FADB}, {0x1FAE0, 0x1FAE8}, {0x1FAF0, 0x1FAF8}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD}};

} // namespace

int UnicodeCellCount(char32_t code) {
    // Nothing below U+1100 is wide: Latin, Greek, Cyrillic and the rest take no search.
    if (code < kWideRanges[0].first) return 1;
    // Finds the first range starting above `code`, so only the one before it can contain the code.
    // U+2330 lands on 0x23E9; the range before ends at U+232A, so the answer is 1.
    const auto* after = std::upper_bound(std::begin(kWideRanges), std::end(kWideRanges), code,
                                         [](char32_t c, const TCodeRange& r) { return c < r.first; });
    return after != std::begin(kWideRanges) && code <= (after - 1)->last ? 2 : 1;
}

// The reverse of WideCodePointAt: U+1F600 becomes D83D DE00. Codes above U+10FFFF would not give a
// valid pair.
void WideAppendCodePoint(std::u16string& text, char32_t code) {
    if (code < 0x10000) {
        text += static_cast<char16_t>(code);
    } else {
        code -= 0x10000;
        text += static_cast<char16_t>(0xD800 + (code >> 10));
        text += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    }
}

std::ptrdiff_t WideStrFirstOfSet(const char16_t* text, const char16_t* set) {
    if (!text || !set) return -1;
    const std::u16string_view chars(set);
    std::ptrdiff_t i = 0;
    for (; text[i] != 0; ++i)
        if (chars.find(text[i]) != std::u16string_view::npos) break;
    return i;
}

// The terminator is not searched, so looking for 0 gives nullptr.
const char16_t* WideStrScan(const char16_t* text, char16_t ch) {
    if (!text) return nullptr;
    for (; *text != 0; ++text)
        if (*text == ch) return text;
    return nullptr;
}

// Works in place. A nonzero unit stays nonzero when swapped, so the length does not change.
void WideStrSwapByteOrder(char16_t* text) {
    if (!text) return;
    for (; *text != 0; ++text)
        *text = static_cast<char16_t>((*text << 8) | (*text >> 8));
}

std::u16string WideStringOfChar(char16_t ch, std::size_t count) {
    return std::u16string(count, ch);
}

// Text made up only of trimmed characters gives an empty string.
std::u16string WideTrimUnicode(std::u16string_view text) {
    std::size_t first = 0;
    while (first < text.size() && IsTrimmed(text[first]))
        ++first;
    return WideTrimRightUnicode(text.substr(first));
}

std::u16string WideTrimRightUnicode(std::u16string_view text) {
    std::size_t end = text.size();
    while (end > 0 && IsTrimmed(text[end - 1]))
        --end;
    return std::u16string(text.substr(0, end));
}

int CodePageFromLocale(TLocaleId /*locale*/) {
    return rtl::kCodePageUtf8;
}

int KeyboardCodePage() {
    return CodePageFromLocale(kUserDefaultLocale);
}

// Decodes the byte on its own and keeps the first UTF-16 unit, or 0 when the conversion yields
// nothing.
char16_t KeyboardCharToWide(char ch) {
    const auto text = CodePageToWideEx(std::string_view(&ch, 1), KeyboardCodePage());
    return text.empty() ? u'\0' : text.front();
}

int WideCompareTextLocale(std::u16string_view a, std::u16string_view b, TLocaleId /*locale*/) {
    TUpperCaseReader left(a), right(b);
    for (;;) {
        char32_t l = 0, r = 0;
        const bool hasLeft = left.Next(l);
        const bool hasRight = right.Next(r);
        // Both readers have advanced before this test, so texts that end together are equal and a
        // text that is a prefix of the other sorts first.
        if (!hasLeft || !hasRight) return hasLeft ? 1 : hasRight ? -1 : 0;
        // Orders by code point value, not by the alphabet of a language.
        if (l != r) return l < r ? -1 : 1;
    }
}

std::u16string CodePageToWideEx(std::string_view bytes, int codePage) {
    return rtl::CodePageToUtf16(bytes, codePage);
}

std::string WideToCodePageEx(std::u16string_view text, int codePage) {
    return rtl::Utf16ToCodePage(text, codePage);
}

// Goes through UTF-16, so a character must exist in both code pages to survive.
std::string TranslateCodePage(std::string_view bytes, int fromCodePage, int toCodePage) {
    return rtl::Utf16ToCodePage(rtl::CodePageToUtf16(bytes, fromCodePage), toCodePage);
}

} // namespace core
