/*
 * Checks how values, names, column types and errors are converted to and from MySQL form, mostly
 * by running tables of inputs through free functions and comparing exact results. A parameter
 * descriptor passes through MySqlParamOf to a TMySqlParam, which GetValueSQLText writes out as an
 * SQL literal; the options passed beside it decide escaping, Unicode and compression. One test
 * sends such literals to a live server and reads them back, so it needs a connection, while the
 * others work on values alone. Each test builds its own data, so their order does not matter.
 */
#include "dataaccess/Owned.h"

#include "dataaccess/mysql/uMyError.h"
#include "dataaccess/mysql/uMyHelpers.h"
#include "dataaccess/mysql/uMyTableInfo.h"
#include "dataaccess/server/uCRCommand.h"
#include "dataaccess/server/uCRRecordSet.h"
#include "dataaccess/store/uBlob.h"
#include "dataaccess/store/uCompressedBlob.h"
#include "dataaccess/store/uDataTypes.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "support/TestServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dataaccess {
namespace {

using ::testing::HasSubstr;
using testing::Owned;

// ---- Literals

TEST(MyHelpersTest, EscapingInBothModes) {
    // The explicit length 8 keeps the leading NUL, which would otherwise end the string at once.
    // With backslash escapes the first seven bytes each gain a backslash, NUL becoming \0 and 0x1A
    // becoming \Z; without them just the single quote changes, by doubling, so 8 bytes become 9.
    const std::string tricky("\0\n\r\x1A\"'\\x", 8);
    EXPECT_EQ(MyEscapeAnsiBuffer(tricky, true), "\\0\\n\\r\\Z\\\"\\'\\\\x");
    EXPECT_EQ(MyEscapeAnsiBuffer(tricky, false), std::string("\0\n\r\x1A\"''\\x", 9));
    EXPECT_EQ(MyQuoteAnsiString("it's", false), "'it''s'");
    // Without backslash escapes a backslash is an ordinary character, so doubling it would store
    // two.
    EXPECT_EQ(MyQuoteAnsiString("a\\b", false), "'a\\b'");
    EXPECT_EQ(MyQuoteAnsiString("it's", true), "'it\\'s'");
    EXPECT_EQ(MyQuoteWideString(u"\u00e9'\n", true), u"'\u00e9\\'\\n'");
    EXPECT_EQ(MyQuoteWideString(u"it's", false), u"'it''s'");
    EXPECT_EQ(MyQuoteAnsiString("", true), "''");
}

TEST(MyHelpersTest, LiteralsByInternalType) {
    struct Case {
        TMySqlParam param;
        // A C string is enough because a NUL byte in a value is written as the two characters \0,
        // so no expected text holds a real one.
        const char* expected;
    };
    const rtl::TDateTime leapDay = rtl::EncodeDate(2024, 2, 29);
    // Times are fractions of a day: -0.5 is minus twelve hours, 1.5 runs on to 36 hours instead of
    // wrapping at midnight, and 0.0001 is 8.64 seconds, rounded to 9. A dtDate drops its time
    // part, dtBCD rounds to four decimals (12.34567 to 12.3457), and kMyZeroDate gives the same
    // full zero literal for date, time and date-time. IsNull wins over a value that is present.
    const std::vector<Case> cases = {
        {{.DataType = dtString, .Value = "x", .IsNull = true}, "NULL"},
        {{.DataType = dtInt32, .Value = rtl::Variant::Null()}, "NULL"},
        {{.DataType = dtTime, .Value = -0.5}, "'-12:00:00'"},
        {{.DataType = dtTime, .Value = 0.0001}, "'0:00:09'"},
        {{.DataType = dtTime, .Value = 1.5}, "'36:00:00'"},
        {{.DataType = dtDate, .Value = kMyZeroDate}, "'0000-00-00 00:00:00'"},
        {{.DataType = dtTime, .Value = kMyZeroDate}, "'0000-00-00 00:00:00'"},
        {{.DataType = dtDateTime, .Value = kMyZeroDate}, "'0000-00-00 00:00:00'"},
        {{.DataType = dtDate, .Value = leapDay + 0.75}, "'2024-02-29'"},
        {{.DataType = dtDate, .Value = rtl::EncodeDate(1850, 6, 1)}, "'1850-06-01'"},
        {{.DataType = dtDateTime, .Value = leapDay + rtl::EncodeTime(13, 4, 5, 0)}, "'2024-02-29 13:04:05'"},
        {{.DataType = dtFloat, .Value = 1.5}, "1.5"},
        {{.DataType = dtFloat, .Value = "-2.5e3"}, "-2.5e3"},
        {{.DataType = dtBCD, .Value = 12.34567}, "12.3457"},
        {{.DataType = dtBCD, .Value = -3.0}, "-3"},
        {{.DataType = dtFMTBCD, .Value = "123456789012345678901234.5"}, "123456789012345678901234.5"},
        {{.DataType = dtBoolean, .Value = true}, "1"},
        {{.DataType = dtBoolean, .Value = false}, "0"},
        {{.DataType = dtInt32, .Value = -42}, "-42"},
        {{.DataType = dtInt64, .Value = uint64_t{18446744073709551615ULL}}, "18446744073709551615"},
        {{.DataType = dtString, .Value = "it's"}, "'it\\'s'"},
        {{.DataType = dtWideString, .Value = std::u16string(u"\U0001F600")}, "'\xF0\x9F\x98\x80'"},
        {{.DataType = dtVarBytes, .Value = std::string("\xFF\x00", 2)}, "'\xFF\\0'"},
        {{.DataType = dtGuid, .Value = "{1}"}, "'{1}'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(GetValueSQLText(c.param, {}), c.expected);
    }
    // The append form adds to what the builder already holds, and the nine-character result
    // exceeds the 4 given at construction.
    AnsiStringBuilder sql(4);
    sql.Append("v=");
    AppendValueSQLText(sql, {.DataType = dtString, .Value = "it's"}, {.BackslashEscapes = false});
    EXPECT_EQ(sql.AsString(), "v='it''s'");
}

// Numeric types are written without quotes, so text that is not one whole number would become part
// of the statement itself. A valid prefix such as the 1 in "1 OR 1=1" is not enough, an exponent
// needs digits after its e, and a lone point has no digits at all.
TEST(MyHelpersTest, NumbersGivenAsTextMustBeNumbers) {
    for (const auto& [type, text] : std::vector<std::pair<int, const char*>>{
             {dtFloat, "1; DROP TABLE t"}, {dtFMTBCD, "1e"}, {dtInt32, "1 OR 1=1"}, {dtFloat, "."}}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(GetValueSQLText({.DataType = type, .Value = text}, {}), rtl::EConversionError);
    }
}

TEST(MyHelpersTest, BlobLiterals) {
    // An empty blob is still a value, so it gives an empty literal and not NULL.
    Owned<TBlob> empty(new TBlob());
    EXPECT_EQ(GetValueSQLText({.DataType = dtBlob, .Blob = empty.get()}, {}), "''");

    Owned<TBlob> bytes(new TBlob());
    // Blob bytes get the same escaping as strings; the count 3 keeps the trailing NUL in the data.
    bytes->WriteAsAnsi(std::string("a'\0", 3));
    EXPECT_EQ(GetValueSQLText({.DataType = dtBlob, .Blob = bytes.get()}, {}), "'a\\'\\0'");

    Owned<TBlob> wide(new TBlob(true));
    wide->WriteAsWide(u"\u00e9");
    // UseUnicode decides which bytes of the UTF-16 content are sent: when set, U+00E9 becomes the
    // UTF-8 pair C3 A9.
    EXPECT_EQ(GetValueSQLText({.DataType = dtWideMemo, .Blob = wide.get()}, {.UseUnicode = true}),
              "'\xC3\xA9'");
    // The low byte E9 comes first and the high byte 00 is escaped to two characters, which with
    // the two quotes makes the length of 5.
    EXPECT_EQ(GetValueSQLText({.DataType = dtWideMemo, .Blob = wide.get()}, {.UseUnicode = false}),
              std::string("'\xE9\\0'", 5)); // its UTF-16 bytes

    // Compressed on the server: the compressed form goes; otherwise the content.
    const std::string text(200, 'z');
    Owned<TBlob> large(new TBlob());
    large->WriteAsAnsi(text);
    // Two hundred equal letters shrink a lot, so the size alone shows which form was sent, without
    // tying the test to exact compressed bytes.
    const std::string compressed =
        GetValueSQLText({.DataType = dtMemo, .Blob = large.get()}, {.CompressOnServer = true});
    EXPECT_LT(compressed.size(), text.size());
    EXPECT_EQ(large->ReadAsAnsi(), text); // the blob itself is not changed
    Owned<TCompressedBlob> stored(new TCompressedBlob());
    stored->WriteAsAnsi(text);
    // With CompressOnServer off, the literal must carry the readable text even from a blob
    // switched to its compressed state.
    stored->SetCompressed(true);
    EXPECT_EQ(GetValueSQLText({.DataType = dtMemo, .Blob = stored.get()}, {}), "'" + text + "'");
}

// What the literal writer produces must read back byte for byte, whatever the session's sql_mode.
TEST(MyHelpersTest, TrickyLiteralsRoundTripThroughTheServer) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    testsupport::RawSession session(settings);
    // Besides the characters escaped in the first test, this has a backslash directly before a
    // quote, a four-byte UTF-8 character and a final backslash. Left single in backslash mode,
    // that last one would swallow the closing quote.
    const std::string tricky = std::string("\0\n\r\x1A\"'\\", 7) + "\\'x\\" + "\xF0\x9F\x98\x80" + "\\";
    for (const bool noBackslashEscapes : {false, true}) {
        SCOPED_TRACE(noBackslashEscapes);
        // The mode governs how the server parses later literals, so it has to be set before the
        // INSERT.
        session.Execute(noBackslashEscapes ? "SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'"
                                           : "SET SESSION sql_mode = ''");
        // A temporary table belongs to this session, and replacing it gives the second pass an
        // empty one, which the single-row check relies on. LONGBLOB stores bytes without character
        // set conversion.
        session.Execute("CREATE OR REPLACE TEMPORARY TABLE MyHelpersTest_t (v LONGBLOB)");
        // The option is the opposite of the server's flag. If they disagreed, a \' sent to a
        // server that takes backslashes literally would end the string early.
        const TMyLiteralOptions options{.BackslashEscapes = !noBackslashEscapes};
        // No blob object is set, so the literal comes from Value although the type is dtBlob.
        session.Execute("INSERT INTO MyHelpersTest_t VALUES (" +
                        GetValueSQLText({.DataType = dtBlob, .Value = tricky}, options) + ")");
        const auto rows = session.Query("SELECT v FROM MyHelpersTest_t");
        // A fatal check, because the next line indexes the first row.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0], tricky);
    }
}

// The command's parameter descriptors reach the binder and the literal writer whole.
TEST(MyHelpersTest, ParameterDescriptors) {
    TParamDesc text;
    text.SetDataType(dtString);
    text.SetParamType(pdInputOutput);
    text.SetSize(10);
    text.SetValue("it's");
    // With no object set, Blob stays null and the literal is taken from the value.
    const TMySqlParam fromText = MySqlParamOf(text);
    EXPECT_EQ(fromText.DataType, dtString);
    EXPECT_EQ(fromText.Direction, pdInputOutput);
    EXPECT_EQ(fromText.Size, 10);
    EXPECT_EQ(fromText.Blob, nullptr);
    EXPECT_FALSE(fromText.IsNull);
    EXPECT_EQ(GetValueSQLText(fromText, {}), "'it\\'s'");
    EXPECT_FALSE(IsBlobParam(text));

    Owned<TBlob> blob(new TBlob());
    blob->WriteAsAnsi("b");
    TParamDesc memo;
    memo.SetDataType(dtMemo);
    memo.SetObject(blob.get());
    const TMySqlParam fromMemo = MySqlParamOf(memo);
    // The descriptor carries the pointer itself and not a copy of the content, so the blob must
    // outlive fromMemo.
    EXPECT_EQ(fromMemo.Blob, blob.get());
    EXPECT_EQ(GetValueSQLText(fromMemo, {}), "'b'");
    EXPECT_TRUE(IsBlobParam(memo));

    TParamDesc null;
    null.SetDataType(dtInt32);
    null.SetValue(rtl::Variant::Null());
    EXPECT_EQ(GetValueSQLText(MySqlParamOf(null), {}), "NULL");

    // A field without table info, such as a computed expression, yields an empty name instead of
    // an error.
    TCRFieldDesc expression;
    EXPECT_EQ(GetFieldTableName(expression), "");
    TMyTableInfo table(nullptr);
    table.SetTableName("orders");
    TCRFieldDesc column;
    column.SetTableInfo(&table);
    EXPECT_EQ(GetFieldTableName(column), "orders");
}

// ---- Names

TEST(MyHelpersTest, QuotingNames) {
    // Each dotted part is judged by itself, so db.my table gets quotes on its second half alone,
    // while a dot inside backquotes does not split. A space, a leading digit or a non-ASCII byte
    // forces quotes; $, #, @ and _ do not. Text already quoted is not quoted twice, an inner
    // backquote is doubled, and .x, whose first part is empty, is quoted whole.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"my table", "`my table`"},
        {"1abc", "`1abc`"},
        {"abc", "abc"},
        {"a$b#c@_1", "a$b#c@_1"},
        {"`my table`", "`my table`"},
        {"db.my table", "db.`my table`"},
        {".x", "`.x`"},
        {"my`table", "`my``table`"},
        {"`a.b`.c", "`a.b`.c"},
        {"\xC3\xA9t\xC3\xA9", "`\xC3\xA9t\xC3\xA9`"},
    };
    for (const auto& [name, quoted] : cases)
        EXPECT_EQ(MyQuoteName(name), quoted) << name;
    // The flag forces quotes onto a name that needs none.
    EXPECT_EQ(MyQuoteName("abc", true), "`abc`");
    EXPECT_EQ(MyQuoteNameWith("a b", '"', '"', false), "\"a b\"");
}

// A pair of backquotes around the whole text counts as delimiters and is kept, so in the last case
// just the inner one doubles. A backquote at one end only is content and doubles too.
TEST(MyHelpersTest, EscapingBackquotesDoublesEveryOne) {
    EXPECT_EQ(MyEscapeBackquotes("a`b"), "a``b");
    EXPECT_EQ(MyEscapeBackquotes("a`"), "a``");
    EXPECT_EQ(MyEscapeBackquotes("``x"), "````x");
    EXPECT_EQ(MyEscapeBackquotes("`a`b`"), "`a``b`");
}

TEST(MyHelpersTest, UnquotingAndSplittingNames) {
    EXPECT_EQ(MyUnquoteName("`abc`"), "abc");
    // Quotes come off only where the name can stand without them; the space here keeps them on.
    EXPECT_EQ(MyUnquoteName("`a b`"), "`a b`");
    EXPECT_EQ(MyUnquoteName("`db`.`t`"), "db.t");
    EXPECT_EQ(MyUnquoteName("ab"), "ab");

    struct Case {
        const char* name;
        const char* schema;
        const char* object;
    };
    // The last two parts are the ones used: x.y.z gives y and z and drops x. Quotes that are not
    // needed vanish on the way, so `db` comes back as db.
    for (const Case& c :
         {Case{"db.proc", "db", "proc"}, Case{"proc", "", "proc"}, Case{"`db`.`my proc`", "db", "`my proc`"},
          Case{"`a.b`", "", "`a.b`"}, Case{"x.y.z", "y", "z"}, Case{"p", "", "p"}}) {
        SCOPED_TRACE(c.name);
        // Both start with junk, so a schema left untouched for an unqualified name would show up
        // as "old".
        std::string schema = "old", object = "old";
        SplitObjectName(c.name, schema, object);
        EXPECT_EQ(schema, c.schema);
        EXPECT_EQ(object, c.object);
    }

    EXPECT_EQ(ComposeObjectName("db", "my proc", "other"), "db.`my proc`");
    // The schema is omitted when it equals the third argument, as it is when empty.
    EXPECT_EQ(ComposeObjectName("db", "proc", "db"), "proc");
    EXPECT_EQ(ComposeObjectName("", "proc", "db"), "proc");
}

// ---- Column types

TEST(MyHelpersTest, MySqlTypeToInternalType) {
    struct Case {
        int mySqlType;
        // Length can change the result for one and the same type: type 1 with length 1 may become
        // dtBoolean, and type 8 with length 11 may become dtInt32, each only under its option.
        uint32_t length, decimals, charset;
        // The binary flag alone does not mean raw bytes: with charset 63 it gives dtVarBytes, with
        // 46 it stays text.
        bool isUnsigned, isBinary;
        TMyTypeOptions options;
        int expected;
        bool fixed;
    };
    const TMyTypeOptions none;
    // For the decimal rows, digits are the length less one for a sign when signed and one for the
    // point when there are decimals: length 66 with 2 decimals gives 64 digits, 67 with 30 gives
    // 65, and an unsigned 65 with none stays 65. With DecimalPrecision a BCD takes up to 14 digits
    // and four decimals, so length 16 fits, 17 falls back to dtFloat, and 5 decimals move on to
    // dtFMTBCD.
    const std::vector<Case> cases = {
        {1, 1, 0, 63, false, false, {.EnableBoolean = true}, dtBoolean, false},
        {1, 1, 0, 63, false, false, none, dtInt8, false},
        {1, 4, 0, 63, true, false, none, dtUInt16, false},
        {2, 6, 0, 63, false, false, none, dtInt16, false},
        {3, 10, 0, 63, true, false, none, dtUInt32, false},
        {8, 20, 0, 63, false, false, none, dtInt64, false},
        {8, 11, 0, 63, false, false, {.OptimizedBigInt = true}, dtInt32, false},
        {8, 20, 0, 63, true, false, {.UseUnicode = true}, dtWideString, false},
        {16, 63, 0, 63, true, false, none, dtInt64, false},
        // Sixty-four bits need the unsigned range: the number's text.
        {16, 64, 0, 63, true, false, none, dtString, false},
        {9, 8, 0, 63, false, false, none, dtInt32, false},
        {4, 12, 31, 63, false, false, none, dtFloat, false},
        {7, 19, 0, 63, false, false, none, dtDateTime, false},
        {10, 10, 0, 63, false, false, none, dtDate, false},
        {11, 10, 0, 63, false, false, none, dtTime, false},
        {13, 4, 0, 63, true, false, none, dtUInt16, false},
        {6, 0, 0, 63, false, false, none, dtString, false},
        {253, 40, 0, 45, false, false, none, dtString, false},
        {253, 40, 0, 45, false, false, {.UseUnicode = true}, dtWideString, false},
        {253, 40, 0, 46, false, true, none, dtString, false}, // a _bin collation
        {253, 4, 0, 63, false, true, none, dtVarBytes, false},
        {253, 4, 0, 63, false, true, {.BinaryAsString = true}, dtString, false},
        {254, 4, 0, 63, false, true, none, dtBytes, true},
        {254, 4, 0, 45, false, false, none, dtString, true},
        {247, 4, 0, 45, false, false, none, dtString, false},
        {252, 65535, 0, 63, false, true, none, dtBlob, false},
        {252, 65535, 0, 46, false, true, none, dtMemo, false},
        {252, 65535, 0, 45, false, false, {.UseUnicode = true}, dtWideMemo, false},
        {255, 65535, 0, 63, false, true, none, dtBlob, false},
        {246, 10, 2, 63, false, false, none, dtFloat, false},
        {246, 10, 2, 63, false, false, {.EnableBCD = true}, dtBCD, false},
        {246, 10, 2, 63, false, false, {.EnableBCD = true, .EnableFMTBCD = true}, dtFMTBCD, false},
        // 64 digits fit a BCD; 65 keep their text.
        {246, 66, 2, 63, false, false, {.EnableFMTBCD = true}, dtFMTBCD, false},
        {246, 67, 30, 63, false, false, {.EnableBCD = true, .EnableFMTBCD = true}, dtString, false},
        {246, 65, 0, 63, true, false, {.EnableFMTBCD = true, .DecimalPrecision = true}, dtString, false},
        {246, 16, 2, 63, false, false, {.EnableBCD = true, .DecimalPrecision = true}, dtBCD, false},
        {246, 17, 2, 63, false, false, {.EnableBCD = true, .DecimalPrecision = true}, dtFloat, false},
        {246,
         10,
         5,
         63,
         false,
         false,
         {.EnableBCD = true, .EnableFMTBCD = true, .DecimalPrecision = true},
         dtFMTBCD,
         false},
        {0, 15, 0, 63, false, false, {.EnableBCD = true, .DecimalPrecision = true}, dtBCD, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mySqlType << "(" << c.length << "," << c.decimals << ")");
        // Both outputs start with values the case does not expect, so a conversion that leaves one
        // unset fails.
        int dataType = -1;
        bool fixed = !c.fixed;
        ASSERT_TRUE(MySqlTypeToInternalType(c.mySqlType, c.length, c.decimals, c.charset, c.isUnsigned,
                                            c.isBinary, c.options, dataType, fixed));
        EXPECT_EQ(dataType, c.expected);
        EXPECT_EQ(fixed, c.fixed);
    }
    int dataType = 0;
    bool fixed = false;
    // A type without a mapping is reported by the false result, not by an exception.
    EXPECT_FALSE(MySqlTypeToInternalType(245, 0, 0, 63, false, false, none, dataType, fixed));
    EXPECT_FALSE(MySqlTypeToInternalType(17, 0, 0, 63, false, false, none, dataType, fixed));
}

// ---- Errors

TEST(MyHelpersTest, MySqlErrors) {
    // The line number is read from the end of the message text, as the server sends no separate
    // field for it.
    const EMyError syntax(1064, "42000", "You have an error in your SQL syntax; ... near 'x' at line 7");
    EXPECT_EQ(syntax.ErrorLine(), 7);
    EXPECT_EQ(syntax.SqlState(), "42000");
    EXPECT_EQ(syntax.ErrorCode(), 1064);
    EXPECT_STREQ(syntax.ClassName(), "EMyError");
    EXPECT_EQ(EMyError(1064, "42000", "no digits").ErrorLine(), 0);
    // The same wording under another code gives 0: the text is searched for syntax errors, not for
    // this one.
    EXPECT_EQ(EMyError(1146, "42S02", "at line 7").ErrorLine(), 0);

    for (const int code : {1053, 2002, 2003, 2006, 2013})
        EXPECT_TRUE(EMyError(code, "", "").IsConnectionLostError()) << code;
    for (const int code : {1062, 2000, 1045})
        EXPECT_FALSE(EMyError(code, "", "").IsConnectionLostError()) << code;
    EXPECT_TRUE(EMyError(1062, "23000", "dup").IsDuplicateKeyError());
    EXPECT_FALSE(EMyError(1061, "", "").IsDuplicateKeyError());

    // The layer's base error, and through it the framework's database error.
    const EDAError& base = syntax;
    EXPECT_FALSE(EDAError(5, "x").IsConnectionLostError());
    EXPECT_EQ(base.Component(), nullptr);
    EXPECT_NE(dynamic_cast<const data::EDatabaseError*>(&base), nullptr);
}

TEST(MyHelpersTest, NeedsFetchBuffer) {
    std::vector<int> needing;
    // Scanning the whole range catches a type wrongly added as well as one missing. The expected
    // list must be ascending because the loop is.
    for (int type = 0; type <= 31; ++type)
        if (NeedsFetchBuffer(type)) needing.push_back(type);
    EXPECT_THAT(needing, ::testing::ElementsAre(6, 7, 8, 13, 14, 20, 22, 23, 25, 26, 27, 28, 30));
}

} // namespace
} // namespace dataaccess
