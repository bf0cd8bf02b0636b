/*
 * Checks the Unicode tables and the functions that read them: categories, case mappings,
 * decomposition and composition, normalization, cell widths, UTF-16 string routines and text
 * comparison. The tests go from raw table bytes through lookups by code point to operations on
 * whole strings. Hand-picked rows cover the edge cases, while two tests read the normalization and
 * East Asian width data under /usr/share/unicode and fail when it is absent. At the end eight
 * threads call the lookups at once, because the tables are shared between them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <latch>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/uUnicode.h"
#include "core/uUnicodeData.h"

namespace core {
namespace {

TEST(UnicodeData, AllSixTablesAreGenerated) {
    for (const char* name : {"CATEGORIES", "CASE", "DECOMPOSITION", "COMBINING", "COMPOSITION", "NUMBERS"})
        EXPECT_GT(UnicodeResource(name).size(), 4u) << name;
    try {
        UnicodeResource("NAMES");
        FAIL() << "no error for a missing table";
    } catch (const EResNotFound& e) {
        EXPECT_EQ(e.Message(), "Resource NAMES not found");
    }
}

// U+00BD VULGAR FRACTION ONE HALF in the NUMBERS table: count, then (code point, numerator, denominator).
TEST(UnicodeData, NumbersTableHoldsFractions) {
    const auto data = UnicodeResource("NUMBERS");
    // Puts four bytes together as a little-endian number, whatever the byte order of the machine.
    const auto at = [&](std::size_t offset) {
        return std::uint32_t(data[offset]) | std::uint32_t(data[offset + 1]) << 8 |
               std::uint32_t(data[offset + 2]) << 16 | std::uint32_t(data[offset + 3]) << 24;
    };
    const std::uint32_t count = at(0);
    // Record i starts at 4 + i * 12, so record 1 has its code point at 16, its numerator at 20 and
    // its denominator at 24. ASSERT ends the test on a wrong size, before the loop could read past
    // the data.
    ASSERT_EQ(data.size(), 4 + count * 12u);
    bool found = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at(4 + i * 12) != 0xBD) continue;
        EXPECT_EQ(at(8 + i * 12), 1u);
        EXPECT_EQ(at(12 + i * 12), 2u);
        found = true;
    }
    EXPECT_TRUE(found);
}

// The function pointer lets one loop run different predicates. The name is kept beside it because
// a pointer would not tell a reader which predicate failed.
struct CharacterTestCase {
    const char* test;
    bool (*function)(char32_t);
    char32_t code;
    bool expected;
};

// Members stand next to near misses: U+200B is a control here but no white space, and a fullwidth
// A is no hexadecimal digit. The two rows above U+FFFF expect false.
TEST(UnicodeCharacter, TestsFollowTheCategories) {
    const CharacterTestCase cases[] = {
        {"WhiteSpace", UnicodeIsWhiteSpace, U' ', true},
        {"WhiteSpace", UnicodeIsWhiteSpace, 0x3000, true}, // ideographic space
        {"WhiteSpace", UnicodeIsWhiteSpace, U'\t', true},
        {"WhiteSpace", UnicodeIsWhiteSpace, U'\n', true},  // line breaks are paragraph separators
        {"WhiteSpace", UnicodeIsWhiteSpace, 0x00A0, true}, // no-break space
        {"WhiteSpace", UnicodeIsWhiteSpace, U'a', false},
        {"WhiteSpace", UnicodeIsWhiteSpace, 0x200B, false}, // zero width space is a format character
        {"HexDigit", UnicodeIsHexDigit, U'f', true},
        {"HexDigit", UnicodeIsHexDigit, U'G', false},
        {"HexDigit", UnicodeIsHexDigit, 0xFF21, false}, // fullwidth A
        {"Control", UnicodeIsControl, 0x0007, true},
        {"Control", UnicodeIsControl, 0x200B, true},
        {"Control", UnicodeIsControl, U'a', false},
        {"Number", UnicodeIsNumber, U'5', true},
        {"Number", UnicodeIsNumber, 0x2160, true}, // roman numeral one
        {"Number", UnicodeIsNumber, 0x00BD, true}, // one half
        {"Number", UnicodeIsNumber, U'x', false},
        {"Alpha", UnicodeIsAlpha, 0x00E9, true},
        {"Alpha", UnicodeIsAlpha, 0x4E00, true},
        {"Alpha", UnicodeIsAlpha, 0x01C5, true}, // title case
        {"Alpha", UnicodeIsAlpha, U'1', false},
        {"IdentifierPart", UnicodeIsIdentifierPart, U'_', true},
        {"IdentifierPart", UnicodeIsIdentifierPart, U'7', true},
        {"IdentifierPart", UnicodeIsIdentifierPart, 0x0301, true},
        {"IdentifierPart", UnicodeIsIdentifierPart, U'-', false},
        {"IdentifierPart", UnicodeIsIdentifierPart, U';', false},
        {"NonSpacing", UnicodeIsNonSpacing, 0x0301, true},
        {"NonSpacing", UnicodeIsNonSpacing, U'a', false},
        {"Combining", UnicodeIsCombining, 0x0301, true},
        {"Alpha", UnicodeIsAlpha, 0x1F600, false}, // beyond the tables
        {"WhiteSpace", UnicodeIsWhiteSpace, 0x10FFFF, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.function(c.code), c.expected) << c.test << " U+" << std::hex << unsigned(c.code);
}

TEST(UnicodeCharacter, CarriesGeneralBidiAndDerivedCategories) {
    const auto a = UnicodeCategories(U'A');
    for (const auto c : {ccLetterUppercase, ccLeftToRight, ccHexDigit, ccAssigned})
        EXPECT_TRUE(a.Contains(c)) << int(c);
    EXPECT_FALSE(a.Contains(ccLetterLowercase));
    EXPECT_TRUE(UnicodeCategories(0x05D0).Contains(ccRightToLeft)); // Hebrew alef
    EXPECT_TRUE(UnicodeCategories(U'(').Contains(ccSymmetric));
    EXPECT_TRUE(UnicodeCategories(U'(').Contains(ccMirroring));
    EXPECT_TRUE(UnicodeCategories(0x00E9).Contains(ccComposed));
    EXPECT_TRUE(UnicodeCategories(0xAC01).Contains(ccComposed));
    EXPECT_TRUE(UnicodeCategories(0x00A0).Contains(ccNonBreaking));
    EXPECT_TRUE(UnicodeCategories(U'"').Contains(ccQuotationMark));
    // An unassigned code point inside the tables has exactly one category, whereas one beyond them
    // has an empty set.
    EXPECT_EQ(UnicodeCategories(0x0378), TCharacterCategories{ccOtherUnassigned});
    EXPECT_TRUE(UnicodeCategories(0x1F600).Empty());
    // One common category is enough: x is a lowercase letter but no mathematical symbol.
    EXPECT_TRUE(CategoryLookup(U'x', {ccSymbolMath, ccLetterLowercase}));
    EXPECT_FALSE(CategoryLookup(U'x', {ccSymbolMath}));
}

// The result is a string because a mapping can be longer than one character, as in U+00DF to SS.
// U+1F600 has no mapping and comes back as its own surrogate pair.
TEST(UnicodeCase, MappingsAreListsAndDefaultToTheCharacter) {
    EXPECT_EQ(UnicodeToUpper(U'a'), U"A");
    EXPECT_EQ(UnicodeToUpper(0x69), U"\u0049");
    EXPECT_EQ(UnicodeToTitle(0x69), U"\u0049");
    EXPECT_EQ(UnicodeToLower(0x49), U"\u0069");
    EXPECT_EQ(UnicodeToUpper(0x00DF), U"SS");
    EXPECT_EQ(UnicodeToTitle(0x01C6), U"\u01C5");
    EXPECT_EQ(UnicodeToUpper(0x01C6), U"\u01C4");
    EXPECT_EQ(UnicodeToLower(0x0130), U"i\u0307");
    EXPECT_EQ(UnicodeToLower(0x0391), U"\u03B1");
    EXPECT_EQ(UnicodeToUpper(U'1'), U"1");
    EXPECT_EQ(UnicodeToUpper(0x1F600), U"\U0001F600");
}

// The expected Hangul values follow the arithmetic of the Unicode standard. U+D7A3 lies 11171
// after U+AC00, which is 18 * 588 + 20 * 28 + 27, hence U+1100 + 18, U+1161 + 20 and U+11A7 + 27.
// U+AC00 leaves remainder 0 and so has no third jamo. An empty string means that there is no
// decomposition.
TEST(UnicodeDecomposition, CanonicalCompatibilityAndHangul) {
    EXPECT_EQ(UnicodeDecompose(0xAC01), U"\u1100\u1161\u11A8");
    EXPECT_EQ(UnicodeDecompose(0xAC00), U"\u1100\u1161");
    EXPECT_EQ(UnicodeDecompose(0xD7A3), U"\u1112\u1175\u11C2"); // last syllable
    EXPECT_EQ(UnicodeDecompose(0xD7A4), U"");                   // Hangul Jamo Extended-B, no syllable
    EXPECT_EQ(UnicodeDecompose(0xD7FB), U"");
    EXPECT_EQ(UnicodeDecompose(0x00E9), U"e\u0301");
    EXPECT_EQ(UnicodeDecompose(0x00E9, true), U"e\u0301"); // canonical when there is no compatibility one
    EXPECT_EQ(UnicodeDecompose(0xFB01), U"");
    EXPECT_EQ(UnicodeDecompose(0xFB01, true), U"fi");
    EXPECT_EQ(UnicodeDecompose(U'a'), U"");
    EXPECT_EQ(CanonicalCombiningClass(0x0301), 230);
    EXPECT_EQ(CanonicalCombiningClass(0x0316), 220);
    EXPECT_EQ(CanonicalCombiningClass(U'a'), 0);

    char32_t composite = 0;
    EXPECT_TRUE(UnicodeComposePair(U'e', 0x0301, composite));
    EXPECT_EQ(composite, char32_t(0x00E9));
    EXPECT_FALSE(UnicodeComposePair(U'e', U'e', composite));
    EXPECT_FALSE(UnicodeComposePair(0x0915, 0x093C, composite)); // U+0958 is excluded from composition
}

TEST(UnicodeNormalize, FormsZeroToFour) {
    struct Case {
        std::u16string text;
        TNormalizationForm form;
        std::u16string expected;
    };
    // Marks are sorted by combining class before they compose: the dot below has 220, the dot
    // above 230. In a, U+0316 (220), U+0301 (230) the acute still reaches the a past the lower
    // class, while a second U+0301 is blocked by the first. The unpaired surrogate in the last row
    // passes through unchanged.
    const Case cases[] = {
        {u"e\u0301", nfC, u"\u00E9"},
        {u"e\u0301", nfNone, u"e\u0301"},
        {u"\u00E9", nfD, u"e\u0301"},
        {u"\u1E69", nfD, u"s\u0323\u0307"},        // recursive: s with dot below and dot above
        {u"s\u0307\u0323", nfC, u"\u1E69"},        // ordering puts the dot below first
        {u"a\u0301\u0316", nfD, u"a\u0316\u0301"}, // canonical ordering
        {u"a\u0316\u0301", nfC, u"\u00E1\u0316"},  // a mark of a lower class does not block
        {u"a\u0301\u0301", nfC, u"\u00E1\u0301"},  // the same class blocks
        {u"e\u0301e", nfC, u"\u00E9e"},
        {u"\uFB01", nfD, u"\uFB01"},
        {u"\uFB01", nfKD, u"fi"},
        {u"\u1E9B\u0323", nfKC, u"\u1E69"}, // long s with dot above: compatibility gives s
        {u"\u1100\u1161\u11A8", nfC, u"\uAC01"},
        {u"\uAC00\u11A8", nfC, u"\uAC01"},
        {u"\uAC01", nfD, u"\u1100\u1161\u11A8"},
        {u"\u0958", nfC, u"\u0915\u093C"}, // composition exclusion stays decomposed
        {u"x\U0001F600\xD800y", nfC, u"x\U0001F600\xD800y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WideNormalize(c.text, c.form), c.expected)
            << "form " << int(c.form) << " case " << (&c - cases);
}

// The conformance data of the Unicode Character Database the tables come from, for every case that
// stays inside the Basic Multilingual Plane (the tables stop at U+FFFF).
TEST(UnicodeNormalize, PassesTheConformanceTestInsideTheBmp) {
    // The pointer closes the pipe with pclose on each way out of the test. popen can succeed even
    // if bzcat or the data is missing, because it only starts a shell; the count of checked lines
    // at the end catches that.
    const std::unique_ptr<FILE, int (*)(FILE*)> in(
        popen("bzcat /usr/share/unicode/NormalizationTest.txt.bz2", "r"), pclose);
    ASSERT_TRUE(in) << "bzcat (package bzip2) is needed to read the conformance data";
    // A field is a list of hexadecimal code points parted by spaces. A value above FFFF returns
    // false, since one char16_t could not hold it.
    const auto parse = [](const std::string& field, std::u16string& text) {
        std::istringstream codes(field);
        std::string hex;
        while (codes >> hex) {
            const unsigned long code = std::stoul(hex, nullptr, 16);
            if (code > 0xFFFF) return false;
            text += static_cast<char16_t>(code);
        }
        return true;
    };
    int checked = 0, failures = 0;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, in.get())) {
        const std::string line = buffer;
        if (line.empty() || line[0] == '#' || line[0] == '@') continue;
        std::istringstream fields(line);
        std::u16string c[5];
        std::string field;
        bool inBmp = true;
        // inBmp stands last so that the remaining columns are still read after one was rejected. A
        // line with fewer than five fields sets it to false too and is skipped.
        for (auto& column : c)
            inBmp = std::getline(fields, field, ';') && parse(field, column) && inBmp;
        if (!inBmp) continue;
        ++checked;
        // c2 = NFC(c1..c3), c4 = NFC(c4, c5), c3 = NFD(c1..c3), c5 = NFD(c4, c5), and all of them
        // have NFKC c4 and NFKD c5.
        for (int i = 0; i < 5; ++i) {
            // The array counts from 0, so c[1] is the c2 of the file. For i = 3 the expected NFC
            // is c[3] and the expected NFD c[4].
            const bool ok = WideNormalize(c[i], nfC) == c[i < 3 ? 1 : 3] &&
                            WideNormalize(c[i], nfD) == c[i < 3 ? 2 : 4] &&
                            WideNormalize(c[i], nfKC) == c[3] && WideNormalize(c[i], nfKD) == c[4];
            // The count goes up only for a failed check; the first five print their line, the rest
            // are just counted.
            if (!ok && ++failures <= 5) ADD_FAILURE() << line;
        }
    }
    // With missing or nearly empty input failures would stay 0, so the number of lines is checked
    // as well.
    EXPECT_GT(checked, 10000);
    EXPECT_EQ(failures, 0);
}

// U+D7A4, just after the last Hangul syllable, and U+2FFFE, just after a wide range, fall back to
// one cell. A combining mark takes one cell too, not zero.
TEST(UnicodeCells, WideAndFullwidthCharactersTakeTwo) {
    const struct {
        char32_t code;
        int cells;
    } cases[] = {
        {U'a', 1},    {0x00E9, 1},  {0x0416, 1},  {0x0301, 1},   {0x10FF, 1},  {0x1100, 2}, // Hangul jamo
        {0x3000, 2},  {0x3042, 2},  {0x30A2, 2},  {0x4E2D, 2},   {0x9FFF, 2},  {0xAC00, 2}, // syllables
        {0xD7A3, 2},  {0xD7A4, 1},  {0xFF21, 2},  {0xFF61, 1},   {0xFFE6, 2},  {0x231A, 2}, // watch
        {0x2764, 1},  {0x1F600, 2}, {0x1F64F, 2}, {0x1F650, 1},  {0x1F9FF, 2}, {0x20000, 2},
        {0x2FFFE, 1}, {0x1D400, 1}, {0xD83D, 1},  {0x10FFFF, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnicodeCellCount(c.code), c.cells) << std::hex << uint32_t(c.code);
}

// Every code point against the Unicode Character Database: W and F take two cells, and so do the
// unassigned code points that the file says default to W.
TEST(UnicodeCells, AgreeWithTheEastAsianWidthFile) {
    // The defaults go in first, because entries of the file must be able to overwrite them in
    // either direction.
    std::vector<bool> wide(0x110000, false);
    for (const auto& [first, last] : {std::pair{0x3400, 0x4DBF},
                                      {0x4E00, 0x9FFF},
                                      {0xF900, 0xFAFF},
                                      {0x20000, 0x2FFFD},
                                      {0x30000, 0x3FFFD}})
        for (int c = first; c <= last; ++c)
            wide[std::size_t(c)] = true;
    const std::unique_ptr<FILE, int (*)(FILE*)> in(fopen("/usr/share/unicode/EastAsianWidth.txt", "r"),
                                                   fclose);
    ASSERT_TRUE(in) << "the package unicode-data is needed";
    char buffer[512];
    int listed = 0;
    while (fgets(buffer, sizeof buffer, in.get())) {
        unsigned first = 0, last = 0;
        char value[4] = {};
        // The range form is tried first. For 231A..231B;W it reads three values; for 3000;F it
        // stops after one and the second format applies. Comments and blank lines fit neither and
        // are skipped. The array has room for three letters and the terminator.
        if (std::sscanf(buffer, "%x..%x;%3[A-Za-z]", &first, &last, value) != 3) {
            if (std::sscanf(buffer, "%x;%3[A-Za-z]", &first, value) != 2) continue;
            last = first;
        }
        ++listed;
        const std::string width = value;
        for (unsigned c = first; c <= last; ++c)
            wide[c] = width == "W" || width == "F";
    }
    // If hardly any line were parsed, the loop below would compare with little more than the
    // defaults.
    ASSERT_GT(listed, 1000);
    int failures = 0;
    for (char32_t c = 0; c < 0x110000; ++c)
        if (UnicodeCellCount(c) != (wide[c] ? 2 : 1) && ++failures <= 5)
            ADD_FAILURE() << std::hex << uint32_t(c);
    EXPECT_EQ(failures, 0);
}

// WideStrFirstOfSet gives the index of the first character that is in the set, the length of the
// text when there is none, and -1 when either argument is null.
TEST(UnicodeWideStrings, ZeroTerminatedRoutines) {
    EXPECT_EQ(WideStrFirstOfSet(u"abc", u"xc"), 2);
    EXPECT_EQ(WideStrFirstOfSet(u"abc", u"xy"), 3);
    EXPECT_EQ(WideStrFirstOfSet(u"", u"x"), 0);
    EXPECT_EQ(WideStrFirstOfSet(nullptr, u"x"), -1);
    EXPECT_EQ(WideStrFirstOfSet(u"abc", nullptr), -1);

    const char16_t* text = u"hello";
    EXPECT_EQ(WideStrScan(text, u'l'), text + 2);
    EXPECT_EQ(WideStrScan(text, u'z'), nullptr);
    EXPECT_EQ(WideStrScan(nullptr, u'z'), nullptr);

    // The swap works in place up to the terminating zero, so it needs a writable, terminated
    // array. 0x4100 becomes 0x0041, the letter A.
    char16_t swapped[] = {0x4100, 0x4200, 0x3412, 0};
    WideStrSwapByteOrder(swapped);
    EXPECT_EQ(std::u16string(swapped), u"AB\u1234");

    EXPECT_EQ(WideStringOfChar(u'-', 3), u"---");
    EXPECT_EQ(WideStringOfChar(u'-', 0), u"");
}

// U+200B is removed as a control, though it is no white space. The blank between a and b is kept.
TEST(UnicodeWideStrings, TrimRemovesWhiteSpaceAndControls) {
    EXPECT_EQ(WideTrimUnicode(u"\u3000a\t"), u"a");
    EXPECT_EQ(WideTrimUnicode(u"\u200B a b\r\n\u0001"), u"a b");
    EXPECT_EQ(WideTrimUnicode(u" \t "), u"");
    EXPECT_EQ(WideTrimRightUnicode(u"\u3000a\t"), u"\u3000a");
}

// Each call moves pos on: from 0 to 1 after a, then to 3 after the surrogate pair. The low
// surrogate without a partner is returned as it is.
TEST(UnicodeWideStrings, CodePointsJoinSurrogatePairs) {
    const std::u16string text = u"a\U0001F600\xDC00";
    std::size_t pos = 0;
    EXPECT_EQ(WideCodePointAt(text, pos), U'a');
    EXPECT_EQ(WideCodePointAt(text, pos), char32_t(0x1F600));
    EXPECT_EQ(pos, 3u);
    EXPECT_EQ(WideCodePointAt(text, pos), char32_t(0xDC00));
    std::u16string out;
    WideAppendCodePoint(out, 0x1F600);
    WideAppendCodePoint(out, 0xE9);
    EXPECT_EQ(out, u"\U0001F600\u00E9");
}

TEST(UnicodeLocale, CompareIgnoresCaseByTheTables) {
    struct Case {
        std::u16string a, b;
        int expected;
    };
    // The underscore (5F) sorts after A (41), though it would come before a (61). U+1F600 sorts
    // after U+FFFD as a code point, while its first unit D83D would sort before it.
    const Case cases[] = {
        {u"abc", u"ABC", 0},
        {u"a", u"b", -1},
        {u"b", u"A", 1},
        {u"ab", u"abc", -1},
        {u"", u"", 0},
        {u"Stra\u00DFe", u"STRASSE", 0},
        {u"\u00E9t\u00E9", u"\u00C9T\u00C9", 0},
        {u"\u03C3", u"\u03A3", 0},
        {u"_", u"a", 1},               // by upper case
        {u"\U0001F600", u"\uFFFD", 1}, // code points, not UTF-16 units
    };
    for (const auto& c : cases)
        EXPECT_EQ(WideCompareTextLocale(c.a, c.b, kUserDefaultLocale), c.expected) << (&c - cases);
}

TEST(UnicodeLocale, CodePagesAreUtf8) {
    EXPECT_EQ(CodePageFromLocale(kUserDefaultLocale), 65001);
    EXPECT_EQ(CodePageFromLocale(0x0419), 65001);
    EXPECT_EQ(KeyboardCodePage(), 65001);
    EXPECT_EQ(KeyboardCharToWide('A'), u'A');
}

// Every table loads on first use; threads racing for that first use must all see complete tables.
TEST(UnicodeData, FirstUseFromManyThreadsSeesCompleteTables) {
    constexpr int kThreads = 8;
    // Holds each thread until all eight have arrived, so that their first calls overlap as far as
    // possible.
    std::latch start(kThreads);
    // A thread adds only to its own element, and the main thread reads them after joining, so no
    // lock is needed.
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < 50; ++round) {
                failures[t] += !UnicodeIsWhiteSpace(0x3000);
                failures[t] += UnicodeToUpper(0x00DF) != U"SS";
                failures[t] += WideNormalize(u"e\u0301", nfC) != u"\u00E9";
                failures[t] += UnicodeDecompose(0xFB01, true) != U"fi";
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
}

} // namespace
} // namespace core
