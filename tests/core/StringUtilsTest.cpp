/*
 * Checks the string helpers that turn values into SQL text and back: escaping and unquoting, hex
 * and bit strings, code pages, splitting, line breaks and text searches. Most tests are tables of
 * inputs with fixed results. Three of them also ask a MySQL server: they open a RawSession, set
 * sql_mode where the meaning of a literal depends on it, select HEX() of the literal and compare
 * that with BytesToHex of the local result. So the local functions are held to the server's own
 * reading, not just to expectations written here.
 */
#include "core/uStringUtils.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <vector>

namespace core {
namespace {

using namespace std::string_literals;

// Byte strings that stress literals: quotes, backslashes, control bytes, LIKE wildcards and
// multi-byte UTF-8 up to four bytes.
const std::string kAwkwardValues[] = {
    "O'Brien",
    "a\"b",
    "back\\slash",
    "nul\0byte"s,
    "cr\rlf\n",
    "ctrl-z\x1A",
    "100%_\\%\\_",
    "''",
    "\\'",
    "caf\xC3\xA9",
    "\xE6\x97\xA5\xE6\x9C\xAC",
    "emoji \xF0\x9F\x98\x80",
    "",
};

TEST(StringUtilsTest, BackslashModeEscapesMySqlSpecialBytes) {
    EXPECT_EQ(QuoteEscapedString("O'B\n"), R"('O\'B\n')");
    // The zero byte and Ctrl-Z have letter escapes of their own, \0 and \Z, so neither appears raw
    // in the literal.
    EXPECT_EQ(QuoteEscapedString("\0\r\x1A\"\\"s), R"('\0\r\Z\"\\')");
    // Bytes of multi-byte characters, tabs and the LIKE wildcards stay as they are; escaping
    // wildcards is not part of quoting.
    EXPECT_EQ(QuoteEscapedString("caf\xC3\xA9 \t%_"), "'caf\xC3\xA9 \t%_'");
    // Quote mode doubles the quote and changes nothing else, so the line feed stays raw.
    EXPECT_EQ(QuoteEscapedBuffer("O'B\n", TEscapeMode::Quote), "'O''B\n'");
}

TEST(StringUtilsTest, EscapeStringBufferFillsAtMostTwiceTheInputPlusZero) {
    for (const std::string& input : {"'\\\"\0"s, "abc"s, ""s}) {
        for (TEscapeMode mode : {TEscapeMode::Backslash, TEscapeMode::Quote}) {
            // In the worst case each byte becomes two. The first input has four bytes that all
            // need a backslash, so it fills eight and the closing zero takes the ninth.
            std::vector<char> buffer(2 * input.size() + 1, '#'); // ASan watches the exact size
            const size_t written = EscapeStringBuffer(input.data(), input.size(), buffer.data(), mode);
            // The returned count leaves out the closing zero, so it must stay below the buffer
            // size; fatal, as it is the index on the next line.
            ASSERT_LT(written, buffer.size());
            EXPECT_EQ(buffer[written], '\0');
            // The buffer function writes only the content, while the string version adds the
            // surrounding quotes.
            EXPECT_EQ("'" + std::string(buffer.data(), written) + "'", QuoteEscapedBuffer(input, mode));
        }
    }
}

// What the server makes of the literals. Each mode gives back the bytes in the session it is made
// for: backslash mode without NO_BACKSLASH_ESCAPES, quote mode with it. Quote mode suits both kinds of
// session as long as the value holds no backslash.
TEST(StringUtilsTest, ServerReadsLiteralsBackByteIdentical) {
    const auto server = VELTRANE_REQUIRE_SERVER();
    testsupport::RawSession session(server);
    // HEX gives plain ASCII digits, so zero bytes and multi-byte characters arrive in a form that
    // can be compared byte for byte.
    auto readBack = [&](const std::string& literal) { return session.Scalar("SELECT HEX(" + literal + ")"); };
    for (const bool noBackslashEscapes : {false, true}) {
        session.Execute(noBackslashEscapes ? "SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'"
                                           : "SET SESSION sql_mode = ''");
        for (const std::string& value : kAwkwardValues) {
            const std::string hex = BytesToHex(value);
            // With backslash escapes active, the server would take a backslash left raw by quote
            // mode as the start of an escape, so such values are skipped in that session.
            if (noBackslashEscapes || !CharInString('\\', value)) {
                EXPECT_EQ(readBack(QuoteEscapedBuffer(value, TEscapeMode::Quote)), hex) << value;
            }
            if (!noBackslashEscapes) {
                EXPECT_EQ(readBack(QuoteEscapedString(value)), hex) << value;
            }
        }
    }
}

TEST(StringUtilsTest, UnescapesLiteralContent) {
    // The content comes without its outer quotes, which is why the quote character is passed
    // separately. An unknown escape such as \x loses its backslash, but \% and \_ keep theirs, so
    // that they still work in a LIKE pattern.
    const struct {
        std::string content;
        char quote;
        std::string value;
    } cases[] = {
        {"''abc", '\'', "'abc"},    {"''''", '\'', "''"},
        {"a\\nb", '\'', "a\nb"},    {"\\0\\b\\r\\t\\Z", '\'', "\0\b\r\t\x1A"s},
        {"\\%\\_", '\'', "\\%\\_"}, {"\\'\\\"\\\\\\x", '\'', "'\"\\x"},
        {"\\''", '\'', "''"}, // the escaped quote does not pair with the next one
        {"a\"\"b", '"', "a\"b"},    {"a''b", '"', "a''b"}, // only the literal's own quote is doubled
        {"a\"\"b", '\'', "a\"\"b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnescapeStringLiteral(c.content, c.quote), c.value) << c.content;
}

TEST(StringUtilsTest, UnescapingAgreesWithTheServer) {
    const auto server = VELTRANE_REQUIRE_SERVER();
    testsupport::RawSession session(server);
    session.Execute("SET SESSION sql_mode = ''"); // double quotes delimit strings, backslashes escape
    const struct {
        std::string content;
        char quote;
    } cases[] = {
        {"''abc", '\''},         {"a\\nb\\0\\b\\r\\t\\Z", '\''},
        {"\\%\\_\\x\\\\", '\''}, {"\\'''", '\''},
        {"a\"\"b", '"'},         {"a''b", '"'},
    };
    for (const auto& c : cases) {
        // The content is already in escaped form and goes between the quotes unchanged. For
        // example \''' holds an escaped quote followed by a doubled one, and both sides must read
        // two quotes.
        const std::string literal = c.quote + c.content + c.quote;
        EXPECT_EQ(session.Scalar("SELECT HEX(" + literal + ")"),
                  BytesToHex(UnescapeStringLiteral(c.content, c.quote)))
            << literal;
    }
}

// A string counts as quoted only if it has two characters or more and the same quote at both ends;
// a lone quote does not. QuoteString leaves quoted text alone and otherwise just puts single
// quotes around it without escaping, so a lone quote becomes three.
TEST(StringUtilsTest, RecognisesAndStripsQuotedStrings) {
    const struct {
        const char* text;
        bool quoted;
        const char* unquoted;
        const char* requoted;
    } cases[] = {
        {"'a'", true, "a", "'a'"}, {"\"a\"", true, "a", "\"a\""},     {"''", true, "", "''"},
        {"'", false, "'", "'''"},  {"'a\"", false, "'a\"", "''a\"'"}, {"abc", false, "abc", "'abc'"},
        {"", false, "", "''"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsQuotedString(c.text), c.quoted) << c.text;
        EXPECT_EQ(UnquoteString(c.text), c.unquoted) << c.text;
        EXPECT_EQ(QuoteString(c.text), c.requoted) << c.text;
    }
}

TEST(StringUtilsTest, HexConversions) {
    EXPECT_EQ(BytesToHex("\x00\x7F\xFF"s), "007FFF");
    EXPECT_EQ(HexToBytes("007fFF"), "\x00\x7F\xFF"s);
    // An odd number of digits is filled up with a zero at the front: 123 is read as 01 23.
    EXPECT_EQ(HexToBytes("123"), "\x01\x23"); // as the server reads 0x123
    EXPECT_EQ(HexToBytes(""), "");
    try {
        HexToBytes("12GZ");
        FAIL() << "no error";
    } catch (const rtl::EConversionError& e) {
        // The message names the faulty pair of digits, not the whole input.
        EXPECT_EQ(e.Message(), "'GZ' is not a valid integer value");
    }

    // Unlike HexToBytes, this conversion gives 0 for invalid text and raises nothing, so a caller
    // cannot tell "1G" from a real zero. Sixteen F digits fill all 64 bits, which read as signed
    // are -1.
    const struct {
        const char* hex;
        int64_t value;
    } cases[] = {
        {"0100", 256},
        {"ff", 255},
        {"1G", 0},
        {"", 0},
        {" 1", 0},
        {"7FFFFFFFFFFFFFFF", INT64_MAX},
        {"FFFFFFFFFFFFFFFF", -1},
        {"10000000000000001", 1}, // 17 digits: the first is pushed out
    };
    for (const auto& c : cases)
        EXPECT_EQ(HexToInt64(c.hex), c.value) << c.hex;
}

TEST(StringUtilsTest, BitStrings) {
    EXPECT_EQ(BitStringToBytes("101"), "\x05");
    // Bits are filled up from the right: nine bits need two bytes, and the ninth lands alone in
    // the first one, giving 01 01.
    EXPECT_EQ(BitStringToBytes("100000001"), "\x01\x01");
    EXPECT_EQ(BitStringToBytes("11111111"), "\xFF");
    EXPECT_EQ(BitStringToBytes(""), "");
    EXPECT_THROW(BitStringToBytes("1x"), rtl::EConversionError);
    // A digit other than 0 and 1 is an error, even when it would be valid in another number base.
    EXPECT_THROW(BitStringToBytes("102"), rtl::EConversionError);
}

TEST(StringUtilsTest, HexAndBitLiteralsMatchTheServer) {
    const auto server = VELTRANE_REQUIRE_SERVER();
    testsupport::RawSession session(server);
    // "123" and "F" have an odd number of digits, where the zero filled in at the front must agree
    // with the server.
    for (const char* digits : {"123", "0100", "F", "00FF"})
        EXPECT_EQ(session.Scalar("SELECT HEX(0x"s + digits + ")"), BytesToHex(HexToBytes(digits))) << digits;
    for (const char* bits : {"101", "100000001", "0"})
        EXPECT_EQ(session.Scalar("SELECT HEX(b'"s + bits + "')"), BytesToHex(BitStringToBytes(bits))) << bits;
    // An odd X'...' literal is not a shorter 0x: the server refuses it, so its reader must too.
    EXPECT_THROW(session.Scalar("SELECT X'123'"), testsupport::ServerError);
}

TEST(StringUtilsTest, XorScrambling) {
    const std::string text = "s3cret p\xC3\xA4ss";
    EXPECT_EQ(XorString(text, text), std::string(text.size(), '\0'));
    // The one-byte key is applied to every byte: 01 becomes 00, 02 becomes 03 and 03 becomes 02.
    // The expected string needs its s suffix because it begins with a zero byte.
    EXPECT_EQ(XorString("\x01\x02\x03", "\x01"), "\x00\x03\x02"s); // the key repeats
    const std::string encoded = HexXorEncode(text, "key");
    // Two hex digits for each byte of the scrambled text, whatever the key length.
    EXPECT_EQ(encoded.size(), 2 * text.size());
    EXPECT_EQ(HexXorDecode(encoded, "key"), text);
    EXPECT_THROW(XorString("a", ""), rtl::EAssertionFailed);
}

TEST(StringUtilsTest, CodePageConversions) {
    EXPECT_EQ(CodePageToUtf8("\xE9", 1252), "\xC3\xA9");
    EXPECT_EQ(CodePageToWide("\x80", 1252), u"\u20AC");
    EXPECT_EQ(WideToCodePage(u"\u20AC", 1252), "\x80");
    EXPECT_EQ(WideToCodePage(u"e\u0301", 1252), "\xE9"); // composed before converting
    EXPECT_EQ(WideToCodePage(u"a\u65E5", 1252), "a?");   // the code page's default character
    EXPECT_EQ(WideToCodePage(u"\U0001F600", 65001), "\xF0\x9F\x98\x80");
    EXPECT_EQ(WideToCodePage(u"", 1252), "");
    EXPECT_EQ(Utf8ToCodePage("\xD0\x90", 1251), "\xC0");
    EXPECT_EQ(ConvertCodePage("\xC0", 1251, 20866), "\xE1"); // Cyrillic A in KOI8-R
    // The letter at E9 in code page 1252 has no place in 1251, so the default character is
    // returned and the original is lost.
    EXPECT_EQ(ConvertCodePage("\xE9", 1252, 1251), "?");
    // Lengths can change: two bytes in code page 932 become three in UTF-8.
    EXPECT_EQ(ConvertCodePage("\x93\xFA", 932, 65001), "\xE6\x97\xA5");
    EXPECT_THROW(CodePageToWide("a", 12345), rtl::EOSError);
}

TEST(StringUtilsTest, BinaryCodePageIsAnAssertion) {
    // A generic lambda, so that conversions with different result types can share the same check.
    auto expectAssertion = [](auto&& convert) {
        try {
            convert();
            ADD_FAILURE() << "no assertion";
        } catch (const rtl::EAssertionFailed& e) {
            // A search backwards from position 0 can only succeed at the start, so this is a
            // prefix test; the rest of the message is left open.
            EXPECT_EQ(e.Message().rfind("Binary code page detected", 0), 0u) << e.Message();
        }
    };
    expectAssertion([] { CodePageToWide("a", -1); });
    expectAssertion([] { CodePageToUtf8("a", -1); });
    // Even empty text must raise the assertion, so the code page has to be checked before any
    // shortcut for empty input.
    expectAssertion([] { WideToCodePage(u"", -1); });
    expectAssertion([] { Utf8ToCodePage("a", -1); });
    // The binary code page is refused both as target and, on the next line, as source.
    expectAssertion([] { ConvertCodePage("a", 1252, -1); });
    expectAssertion([] { ConvertCodePage("a", -1, 1252); });
}

TEST(StringUtilsTest, SplitsAtEveryDelimiter) {
    // Each delimiter separates two items, so "a,,b" gives three and "," gives two empty ones;
    // empty text still gives one item. An empty delimiter does not split at all, and a longer one
    // must match completely: the single colon in "b:c" stays.
    const struct {
        const char* text;
        const char* delimiter;
        TStringArray items;
    } cases[] = {
        {"a,,b", ",", {"a", "", "b"}},  {"", ",", {""}},      {"a,", ",", {"a", ""}},
        {"a::b:c", "::", {"a", "b:c"}}, {"a,b", "", {"a,b"}}, {",", ",", {"", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitString(c.text, c.delimiter), c.items) << c.text;
}

TEST(StringUtilsTest, CopiesStringListItems) {
    rtl::TStringList list;
    list.Add("b");
    list.Add("");
    list.Add("a");
    // Order and empty items are kept, so the indexes in the array match those of the list.
    EXPECT_EQ(StringsToArray(list), (TStringArray{"b", "", "a"}));
}

TEST(StringUtilsTest, AppendsWithDelimiter) {
    std::string text;
    AppendWithDelimiter(text, "a", ", ");
    // An empty part adds neither text nor delimiter; otherwise the result would be "a, , b". The
    // first call adds no delimiter either, since the text is still empty.
    AppendWithDelimiter(text, "", ", ");
    AppendWithDelimiter(text, "b", ", ");
    EXPECT_EQ(text, "a, b");
    std::u16string wide = u"x";
    WideAppendWithDelimiter(wide, u"", u";");
    WideAppendWithDelimiter(wide, u"\u00E9", u";");
    EXPECT_EQ(wide, u"x;\u00E9");
}

TEST(StringUtilsTest, PrefixesLines) {
    // CR LF, LF and CR each end a line, and all of them come out as CR LF.
    EXPECT_EQ(PrefixLines("a\r\nb\nc\rd", "-- "), "-- a\r\n-- b\r\n-- c\r\n-- d");
    EXPECT_EQ(PrefixLines("a\n\n", "-- "), "-- a\r\n--"); // blanks at the end go
    EXPECT_EQ(PrefixLines("", "-- "), "");
}

TEST(StringUtilsTest, NormalizesLineBreaks) {
    // A line break at the end is removed, not converted.
    EXPECT_EQ(NormalizeLineBreaks(u"a\nb\r"), u"a\r\nb");
    EXPECT_EQ(NormalizeLineBreaks(u"a\r\nb\vc\fd\u2028e\u2029f"), u"a\r\nb\r\nc\r\nd\r\ne\r\nf");
    // An empty line in the middle survives: the two breaks are not merged into one.
    EXPECT_EQ(NormalizeLineBreaks(u"a\n\nb"), u"a\r\n\r\nb");
}

TEST(StringUtilsTest, TrimsAndCompressesBlanks) {
    // The literal is split because the c would otherwise be read as a further hex digit of the
    // \x01 escape. The control byte counts as a blank, so it separates b and c.
    EXPECT_EQ(CompressSpaces(" \t a  \r\n b\x01"
                             "c  "),
              "a b c");
    EXPECT_EQ(CompressSpaces("   "), "");
    // Trimming stops at the no-break space: the line feed behind it goes, but the space itself and
    // the blank before it stay.
    EXPECT_EQ(WideTrimSpaces(u"\t a b \u00A0\n"), u"a b \u00A0");
}

TEST(StringUtilsTest, SmallTests) {
    EXPECT_EQ(DupeChar('-', 3), "---");
    EXPECT_EQ(DupeChar('-', 0), "");
    EXPECT_TRUE(CharInString('b', "abc"));
    EXPECT_FALSE(CharInString('d', "abc"));
    EXPECT_TRUE(IsDigits("0123456789"));
    // Empty text does not count as digits, so a caller may convert after a true result without
    // testing for it; a sign is refused too.
    EXPECT_FALSE(IsDigits(""));
    EXPECT_FALSE(IsDigits("12a"));
    EXPECT_FALSE(IsDigits("-1"));
    // The ß is the same in both strings; only the ASCII letters around it differ in case.
    EXPECT_TRUE(SameText("Straße", "STRAßE"));
    EXPECT_FALSE(SameText("caf\xC3\xA9", "CAF\xC3\x89")); // ASCII letters only
    EXPECT_TRUE(StringInArray("Select", {"insert", "SELECT"}));
    // The whole item must match; a mere beginning of one is not enough.
    EXPECT_FALSE(StringInArray("selec", {"insert", "SELECT"}));
    const struct {
        const char* text;
        const char* part;
        bool contained;
    } parts[] = {
        {"SELECT @@Warning_Count", "warning_count", true}, // at the end, in any case
        {"show warnings", "SHOW", true},                   // at the start
        {"ssshow", "show", true},                          // after a false start of its first letter
        {"sho", "show", false},                            // longer than the text
        {"SHOW", "", true},
        {"", "", true},
        {"caf\xC3\xA9", "\xC3\x89", false}, // ASCII letters only
    };
    for (const auto& c : parts)
        EXPECT_EQ(ContainsText(c.text, c.part), c.contained) << c.text << " / " << c.part;
    const struct {
        const char* text;
        bool contained;
    } anyOfThree[] = {
        {"SELECT a FROM t ORDER BY a Desc", true}, // the last part, at the end
        {"Explain select 1", true},                // at the start
        {"SELECT @debugger_v := qty", false},      // false starts of each part's first letter
        {"sho", false},
        {"", false},
    };
    for (const auto& c : anyOfThree)
        EXPECT_EQ(ContainsAnyText(c.text, {"show", "explain", "desc"}), c.contained) << c.text;
    // An empty part is contained in any text, so one empty entry in the list makes the result
    // true.
    EXPECT_TRUE(ContainsAnyText("x", {"show", ""}));
}

// Rounds half up to hundredths: 4 ms gives 0.00 and 5 ms gives 0.01. The carry can run through all
// digits, as 999995 ms becomes 1000.00, and minutes are not split off, so 60000 ms is 60.00.
TEST(StringUtilsTest, FormatsMillisecondsAsSeconds) {
    const struct {
        int64_t ms;
        const char* text;
    } cases[] = {
        {0, "0.00"},    {4, "0.00"},      {5, "0.01"},         {1234, "1.23"},
        {1235, "1.24"}, {60000, "60.00"}, {999995, "1000.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatMilliseconds(c.ms), c.text) << c.ms;
}

TEST(StringUtilsTest, RegExprMatchGivesTheRequestedSubmatch) {
    // Starts with old content to show that the call overwrites it. A failed match clears it too,
    // so the caller never sees the submatch of an earlier call.
    std::string sub = "stale";
    EXPECT_TRUE(RegExprMatch(R"(^(\d+)\.(\d+)\.)", "5.1.30-community", 2, sub));
    EXPECT_EQ(sub, "1");
    // Index 0 asks for the whole match.
    EXPECT_TRUE(RegExprMatch(R"(^([-+]?[0-9]+))", "42abc", 0, sub));
    EXPECT_EQ(sub, "42");
    EXPECT_FALSE(RegExprMatch(R"(^([-+]?[0-9]+))", "abc", 1, sub));
    EXPECT_EQ(sub, "");
}

} // namespace
} // namespace core
