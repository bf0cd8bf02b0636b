/*
 * Checks how MySQL column data turns into the data layer's own field types and values. The plain
 * tests hand text or raw bytes straight to the decoding functions and need no server. The fixture
 * tests build a small table through a raw session, then look at it through TMySQLRecordset on a
 * second connection and compare the field descriptors, values or flags. In those tests the
 * connection, the options and the SQL are set before Open or InitFields, because the options take
 * part in choosing the field types.
 */
#include "dataaccess/DirectSwitch.h"
#include "dataaccess/mysql/uMyHelpers.h"
#include "dataaccess/mysql/uMySQLConnection.h"
#include "dataaccess/mysql/uMySQLFieldDesc.h"
#include "dataaccess/mysql/uMySQLRecordset.h"
#include "dataaccess/server/uCRAccess.h"
#include "dataaccess/store/uDataTypes.h"
#include "dataaccess/TestConnection.h"
#include "platform/rtl/Utf.h"
#include "support/ErrorText.h"
#include "support/TestServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mariadb/mysql.h>

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dataaccess {
namespace {

// ---- Decoders

std::u16string Decode(std::string_view text) {
    // UTF-8 never decodes to more UTF-16 units than it has bytes, so one unit per byte is enough,
    // with one to spare. The room is passed in bytes, hence the doubling. The '?' filler would
    // show up in a comparison if the decoder reported more than it wrote.
    std::u16string out(text.size() + 1, u'?');
    const int bytes = DecodeUtf8(text, out.data(), static_cast<int>(out.size() * 2), false);
    // The decoder returns bytes, not units: the euro sign returns 2, which leaves a string of one
    // unit.
    out.resize(static_cast<size_t>(bytes) / 2);
    return out;
}

TEST(MySQLFieldDescTest, DecodeUtf8) {
    EXPECT_EQ(Decode("abc"), u"abc");
    EXPECT_EQ(Decode("\xD0\x9F\xD1\x80\xD0\xB8"), u"\u041F\u0440\u0438");
    EXPECT_EQ(Decode("\xE2\x82\xAC"), u"\u20AC");
    // A hex escape runs on while hex digits follow, so the character after one must not be a hex
    // digit. The 'z' ends the escape; a 'b' there would be swallowed by it.
    EXPECT_EQ(Decode("a\xF0\x9F\x98\x80z"), u"a\xD83D\xDE00z"); // a four-byte character: a surrogate pair

    // Which message appears depends on where the sequence breaks. Input that stops too early is
    // incomplete, a bad lead or second byte gives the longer message, and a bad third byte after a
    // good second one gives the shorter. F5 would start a character above U+10FFFF, so it fails as
    // a lead byte.
    const struct {
        const char* bytes;
        const char* error;
    } bad[] = {
        {"\xE2\x82", "incomplete multibyte char"},
        {"\xF0\x9F\x98", "incomplete multibyte char"},
        {"\xE2\x28\xAC", "malformed trail byte or out of range char"},
        {"\xE2\x82\x28", "malformed trail byte"},
        {"\xC0\x80", "malformed trail byte or out of range char"},     // overlong
        {"\xE0\x80\x80", "malformed trail byte or out of range char"}, // overlong
        {"\xED\xA0\x80", "malformed trail byte or out of range char"}, // a surrogate
        {"\x80", "malformed trail byte or out of range char"},
        {"\xF5\x80\x80\x80", "malformed trail byte or out of range char"},
    };
    for (const auto& c : bad)
        EXPECT_EQ(testsupport::ErrorMessageOf([&] { Decode(c.bytes); }), c.error) << c.bytes;

    // The terminator takes the last unit's place when the room runs out.
    char16_t room[3] = {u'x', u'x', u'x'};
    // Six bytes are three units: 'a', 'b' and the terminator, so "cd" is dropped without an error.
    // The result counts the terminator as well.
    EXPECT_EQ(DecodeUtf8("abcd", room, 6, true), 6);
    // Both strings get an explicit length, otherwise the comparison would stop at the zero and not
    // check the third unit.
    EXPECT_EQ(std::u16string(room, 3), std::u16string(u"ab\0", 3));
    // With room to spare the result is one character plus the terminator, two units or 4 bytes.
    EXPECT_EQ(DecodeUtf8("a", room, 6, true), 4);
    EXPECT_EQ(room[0], u'a');
    EXPECT_EQ(room[1], 0);
}

TEST(MySQLFieldDescTest, ParseTextFloat) {
    EXPECT_EQ(ParseTextFloat("1e3"), 1000.0);
    EXPECT_EQ(ParseTextFloat("-.5"), -0.5);
    EXPECT_EQ(ParseTextFloat("+2.5E+2"), 250.0);
    // This value is above the signed 64-bit maximum of about 9.22e18, so digits must not be
    // gathered in an int64_t.
    EXPECT_EQ(ParseTextFloat("12345678901234567890"), 12345678901234567890.0);
    EXPECT_DOUBLE_EQ(ParseTextFloat("0.1"), 0.1);
    EXPECT_EQ(testsupport::ErrorMessageOf([] { ParseTextFloat("1,5"); }),
              "'1,5' is not a valid floating point value");
    EXPECT_EQ(testsupport::ErrorMessageOf([] { ParseTextFloat("-"); }),
              "'-' is not a valid floating point value");
    // The exponent is parsed as an integer of its own, so the message quotes just the part after
    // the 'e': '+' here and '1x' in the next case, not the whole text.
    EXPECT_EQ(testsupport::ErrorMessageOf([] { ParseTextFloat("1e+"); }), "'+' is not a valid integer value");
    EXPECT_EQ(testsupport::ErrorMessageOf([] { ParseTextFloat("2e1x"); }),
              "'1x' is not a valid integer value");
}

TEST(MySQLFieldDescTest, ParseTextDateTime) {
    // A TDateTime counts days, with the time of day as a fraction: -01:30:00 is -1.5 / 24 =
    // -0.0625. Before day zero the fraction still points away from zero, so 06:00 on 1899-12-29 is
    // -1 - 0.25 = -1.25. Timestamps without separators are read by length, a missing month or day
    // becomes 1, and two-digit years turn over between 69 (2069) and 70 (1970).
    const struct {
        int type;
        const char* text;
        uint32_t length;
        rtl::TDateTime expected;
    } cases[] = {
        {MYSQL_TYPE_DATE, "2024-02-29", 10, rtl::EncodeDate(2024, 2, 29)},
        {MYSQL_TYPE_DATETIME, "2005-01-02 03:04:05", 19,
         rtl::EncodeDate(2005, 1, 2) + rtl::EncodeTime(3, 4, 5, 0)},
        {MYSQL_TYPE_DATETIME, "2005-01-02 03:04:05.250000", 26,
         rtl::EncodeDate(2005, 1, 2) + rtl::EncodeTime(3, 4, 5, 250)},
        {MYSQL_TYPE_TIMESTAMP, "20050102030405", 14,
         rtl::EncodeDate(2005, 1, 2) + rtl::EncodeTime(3, 4, 5, 0)},
        {MYSQL_TYPE_TIMESTAMP, "69", 2, rtl::EncodeDate(2069, 1, 1)},
        {MYSQL_TYPE_TIMESTAMP, "70", 2, rtl::EncodeDate(1970, 1, 1)},
        {MYSQL_TYPE_TIMESTAMP, "050102", 6, rtl::EncodeDate(2005, 1, 2)},
        // TIMESTAMP(n) of current servers: the fraction after the seconds.
        {MYSQL_TYPE_TIMESTAMP, "2024-05-06 07:08:09.123", 23,
         rtl::EncodeDate(2024, 5, 6) + rtl::EncodeTime(7, 8, 9, 123)},
        {MYSQL_TYPE_TIMESTAMP, "2024-05-06 07:08:09", 19,
         rtl::EncodeDate(2024, 5, 6) + rtl::EncodeTime(7, 8, 9, 0)},
        {MYSQL_TYPE_TIME, "-01:30:00", 10, -0.0625},
        {MYSQL_TYPE_TIME, "100:00:00", 10, 100.0 / 24},
        {MYSQL_TYPE_DATETIME, "1899-12-29 06:00:00", 19, -1.25},
    };
    for (const auto& c : cases) {
        rtl::TDateTime value = 0;
        // The length is that of the column, not of the text: the TIME cases pass 10 for texts of
        // nine characters. The assertion ends the test on a refusal, so an unset value is not
        // compared.
        ASSERT_TRUE(ParseTextDateTime(c.type, c.text, c.length, "f", value)) << c.text;
        EXPECT_DOUBLE_EQ(value, c.expected) << c.text;
    }
    rtl::TDateTime value;
    // Zero dates and impossible ones such as February 30 are reported by a false result, not by an
    // exception. Text of the wrong shape and unknown timestamp lengths raise errors, as the next
    // checks show.
    EXPECT_FALSE(ParseTextDateTime(MYSQL_TYPE_DATE, "0000-00-00", 10, "f", value));
    EXPECT_FALSE(ParseTextDateTime(MYSQL_TYPE_DATETIME, "2024-02-30 00:00:00", 19, "f", value));
    EXPECT_EQ(testsupport::ErrorMessageOf(
                  [&] { ParseTextDateTime(MYSQL_TYPE_TIME, "123456:00:00", 10, "t", value); }),
              "Wrong time format. Field t, value 123456:00:00");
    EXPECT_THAT(
        testsupport::ErrorMessageOf([&] { ParseTextDateTime(MYSQL_TYPE_TIMESTAMP, "1", 1, "f", value); }),
        ::testing::HasSubstr("Invalid FIELD_TYPE_TIMESTAMP Field.Length (1)"));
}

// ---- Column types against a real table

using testing::ConnectTestConnection;

// Gives each test a one-row table that covers the column types. The table is made and dropped
// through raw_, so the setup does not depend on the record set under test.
class MySQLColumnTypesTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings_ = VELTRANE_REQUIRE_SERVER();
        raw_ = std::make_unique<testsupport::RawSession>(settings_, settings_.database);
        // Tests run in parallel: a table of each test's own.
        table_ = std::string("coltypes_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears a table left by a run that ended before TearDown.
        raw_->Execute("DROP TABLE IF EXISTS " + table_);
        raw_->Execute(
            "CREATE TABLE " + table_ +
            " (flag TINYINT(1), small SMALLINT UNSIGNED, mid INT UNSIGNED, big BIGINT, "
            "ubig BIGINT UNSIGNED, money DECIMAL(10,2), d DATE, dt DATETIME(6), ts TIMESTAMP(3) NULL, "
            "t TIME, y YEAR, name VARCHAR(10), memo TEXT, binmemo TEXT COLLATE utf8mb4_bin, doc JSON, "
            "raw BLOB, e ENUM('a','b'), b BIT(1), b64 BIT(64), nothing INT) CHARSET utf8mb4");
        // There is no column list, so the values must stay in the order of the CREATE TABLE above.
        // Several sit at the edge of their type, such as 65535 for SMALLINT UNSIGNED. The name is
        // six Cyrillic letters in twelve bytes, so counting bytes as characters would show.
        raw_->Execute(
            "INSERT INTO " + table_ +
            " VALUES (1, 65535, 4294967295, -9223372036854775808, 18446744073709551615, "
            "12345678.91, '2024-02-29', '2024-02-29 10:11:12.123456', '2024-05-06 07:08:09.123', "
            "'-01:30:00', "
            "2024, '\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82', 'text', 'bin text', '{\"k\": 1}', "
            "x'00FF', 'b', b'1', x'8000000000000001', NULL)");
    }
    void TearDown() override {
        // TearDown also runs when SetUp stops early, and raw_ is then still null.
        if (raw_) raw_->Execute("DROP TABLE IF EXISTS " + table_);
    }

    // Opens the table with the options and gives each column's internal type and value.
    struct Column {
        int type;
        rtl::Variant value;
    };
    std::map<std::string, Column> Read(bool useUnicode, bool enableBoolean, bool enableBCD) {
        auto connection = ConnectTestConnection(settings_, useUnicode);
        TMySQLRecordset rs;
        rs.SetConnection(connection.get());
        rs.SetProp(prCreateConnection, false);
        rs.SetProp(prEnableBoolean, enableBoolean);
        // This option is set on the record set's command, unlike the two above it.
        rs.MyCommand().SetProp(prEnableBCD, enableBCD);
        rs.SetSQL("SELECT * FROM " + table_);
        rs.Open();
        std::map<std::string, Column> columns;
        // The table holds a single row, so the first item is the whole result.
        void* record = TBlockManager::ItemRecord(rs.FirstItem());
        // IsFieldNull and ReadFieldAsVariant number the fields from 1, while Items counts from 0,
        // hence the i - 1.
        for (int i = 1; i <= rs.FieldCount(); ++i) {
            const TFieldDesc& field = rs.Fields().Items(i - 1);
            columns[field.FieldName] = {field.TypeCode, rs.IsFieldNull(i, record)
                                                            ? rtl::Variant::Null()
                                                            : rs.ReadFieldAsVariant(i, record)};
        }
        rs.Close();
        return columns;
    }

    testsupport::ServerSettings settings_;
    std::unique_ptr<testsupport::RawSession> raw_;
    std::string table_;
};

TEST_F(MySQLColumnTypesTest, TypesAndValues) {
    auto c = Read(false, true, false);
    // Values too big for a signed 64-bit integer are expected as decimal strings: ubig, and b64,
    // where x'8000000000000001' is 2^63 + 1 = 9223372036854775809. BIT(1) fits and stays an
    // integer. A binary collation does not turn binmemo into a blob. The bytes of raw need an
    // explicit length because the first one is zero.
    const struct {
        const char* name;
        int type;
        rtl::Variant value;
    } expected[] = {
        {"flag", dtBoolean, true},
        {"small", dtUInt16, 65535},
        {"mid", dtUInt32, int64_t{4294967295}},
        {"big", dtInt64, std::numeric_limits<int64_t>::min()},
        {"ubig", dtString, std::string("18446744073709551615")},
        {"money", dtFloat, 12345678.91},
        {"d", dtDate, rtl::Variant::FromDateTime(rtl::EncodeDate(2024, 2, 29))},
        // DATETIME(6) keeps milliseconds only.
        {"dt", dtDateTime,
         rtl::Variant::FromDateTime(rtl::EncodeDate(2024, 2, 29) + rtl::EncodeTime(10, 11, 12, 123))},
        {"ts", dtDateTime,
         rtl::Variant::FromDateTime(rtl::EncodeDate(2024, 5, 6) + rtl::EncodeTime(7, 8, 9, 123))},
        {"y", dtUInt16, 2024},
        {"name", dtString, std::string("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82")},
        {"memo", dtMemo, std::string("text")},
        {"binmemo", dtMemo, std::string("bin text")},
        {"doc", dtMemo, std::string("{\"k\": 1}")},
        {"raw", dtBlob, std::string("\x00\xFF", 2)},
        {"e", dtString, std::string("b")},
        {"b", dtInt64, 1},
        {"b64", dtString, std::string("9223372036854775809")},
        {"nothing", dtInt32, rtl::Variant::Null()},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        // Checked before the lookups below, since operator[] on the map would add an empty column
        // for a missing name.
        ASSERT_TRUE(c.count(e.name));
        EXPECT_EQ(c[e.name].type, e.type);
        EXPECT_EQ(c[e.name].value, e.value) << c[e.name].value.AsString();
    }
    EXPECT_EQ(c["t"].type, dtTime);
    EXPECT_DOUBLE_EQ(c["t"].value.AsDouble(), -0.0625);

    // Options that change the type.
    auto other = Read(false, false, true);
    EXPECT_EQ(other["flag"].type, dtInt8);
    EXPECT_EQ(other["flag"].value, rtl::Variant(1));
    EXPECT_EQ(other["money"].type, dtBCD);
    EXPECT_DOUBLE_EQ(other["money"].value.AsDouble(), 12345678.91);

    // Unicode: wide strings and memos, the same text.
    auto wide = Read(true, true, false);
    EXPECT_EQ(wide["name"].type, dtWideString);
    EXPECT_EQ(wide["name"].value.AsWideString(), u"\u041F\u0440\u0438\u0432\u0435\u0442");
    EXPECT_EQ(wide["memo"].type, dtWideMemo);
    EXPECT_EQ(wide["doc"].type, dtWideMemo);
    // Unicode mode widens text only; binary columns keep their type.
    EXPECT_EQ(wide["raw"].type, dtBlob);
}

TEST_F(MySQLColumnTypesTest, UnicodeLengthsCountCharacters) {
    auto connection = ConnectTestConnection(settings_, true);
    TMySQLRecordset rs;
    rs.SetConnection(connection.get());
    rs.SetProp(prCreateConnection, false);
    rs.SetSQL("SELECT name FROM " + table_);
    rs.InitFields();
    // The server states column lengths in bytes, several per character for utf8mb4, so 10 shows
    // that they were converted to characters.
    EXPECT_EQ(rs.FieldDescByName("name").ValueLength, 10u);
    // 22 is (10 + 1) * 2: ten two-byte units and one more.
    EXPECT_EQ(rs.FieldDescByName("name").ByteSize, 22u);
}

TEST_F(MySQLColumnTypesTest, ZeroDates) {
    raw_->Execute("DROP TABLE IF EXISTS coltypes_zero; CREATE TABLE coltypes_zero (d DATE, dt DATETIME)");
    // The empty sql_mode lets the server accept zero dates, which its strict modes refuse. It
    // applies to the session of raw_ only, so the INSERT has to run there.
    raw_->Execute(
        "SET SESSION sql_mode = ''; INSERT INTO coltypes_zero VALUES ('0000-00-00', '0000-00-00 00:00:00')");
    auto connection = ConnectTestConnection(settings_, false);
    // The same row is read both ways: as NULL with the option on, and as the marker kMyZeroDate
    // with it off.
    for (bool nullForZero : {true, false}) {
        SCOPED_TRACE(nullForZero);
        TMySQLRecordset rs;
        rs.SetConnection(connection.get());
        rs.SetProp(prCreateConnection, false);
        rs.SetProp(prNullForZeroDate, nullForZero);
        rs.SetSQL("SELECT d, dt FROM coltypes_zero");
        rs.Open();
        void* record = TBlockManager::ItemRecord(rs.FirstItem());
        for (int i = 1; i <= 2; ++i) {
            EXPECT_EQ(rs.IsFieldNull(i, record), nullForZero);
            if (!nullForZero) {
                EXPECT_EQ(rs.ReadFieldAsVariant(i, record).AsDateTime(), kMyZeroDate);
            }
        }
        rs.Close();
    }
    // TearDown drops only table_, so this extra table is dropped here.
    raw_->Execute("DROP TABLE coltypes_zero");
}

TEST_F(MySQLColumnTypesTest, TablesOfTheColumns) {
    auto connection = ConnectTestConnection(settings_, false);
    TMySQLRecordset rs;
    rs.SetConnection(connection.get());
    rs.SetProp(prCreateConnection, false);
    rs.SetSQL("SELECT u.small, u.name FROM " + table_ + " AS u");
    rs.Open();
    ASSERT_EQ(rs.TablesInfo().Count(), 1);
    const TCRTableInfo* table = rs.TablesInfo().Items(0);
    EXPECT_EQ(table->TableName(), table_);
    EXPECT_EQ(table->TableAlias(), "u");
    // FieldDescByName gives the base type; the cast relies on a MySQL record set holding
    // TMySQLFieldDesc objects.
    const auto& small = static_cast<const TMySQLFieldDesc&>(rs.FieldDescByName("small"));
    // Compares pointers: the field must refer to the very entry in TablesInfo, not to an equal
    // copy.
    EXPECT_EQ(small.TableInfo(), table);
    EXPECT_EQ(small.ServerName, "small");
    EXPECT_TRUE(small.IsUnsigned);
    // MySQLType keeps the server's type code, where TypeCode holds the mapped one, dtUInt16 for
    // this column.
    EXPECT_EQ(small.MySQLType, MYSQL_TYPE_SHORT);
    rs.Close();
}

// Binary row values in the text form of text rows, as the wire carries them (little-endian).
TEST(MySQLFieldDescTest, BinaryValueAsText) {
    // INT24 travels in four bytes. Dates take 0, 4, 7 or 11 bytes, and absent parts read as zero.
    // The year E8 07 is 0x07E8 = 2024, and the microseconds 40 E2 01 00 are 0x01E240 = 123456. A
    // TIME starts with a sign byte and four bytes of days, which are folded into the hours: one
    // day and 1:30 give -25:30:00. FLOAT is printed with single precision, so 1.1 shows no stray
    // digits.
    const struct {
        uint8_t type;
        bool isUnsigned;
        std::vector<uint8_t> bytes;
        const char* expected;
    } cases[] = {
        {MYSQL_TYPE_TINY, false, {0xFF}, "-1"},
        {MYSQL_TYPE_TINY, true, {0xFF}, "255"},
        {MYSQL_TYPE_SHORT, false, {0x00, 0x80}, "-32768"},
        {MYSQL_TYPE_YEAR, false, {0xE8, 0x07}, "2024"},
        {MYSQL_TYPE_LONG, true, {0xFF, 0xFF, 0xFF, 0xFF}, "4294967295"},
        {MYSQL_TYPE_INT24, false, {0xFE, 0xFF, 0xFF, 0xFF}, "-2"},
        {MYSQL_TYPE_LONGLONG, true, std::vector<uint8_t>(8, 0xFF), "18446744073709551615"},
        {MYSQL_TYPE_LONGLONG, false, {42, 0, 0, 0, 0, 0, 0, 0}, "42"},
        {MYSQL_TYPE_FLOAT, false, {0xCD, 0xCC, 0x8C, 0x3F}, "1.1"},
        {MYSQL_TYPE_DOUBLE, false, {0, 0, 0, 0, 0, 0, 0x04, 0xC0}, "-2.5"},
        {MYSQL_TYPE_DATE, false, {0xE8, 0x07, 2, 29}, "2024-02-29"},
        {MYSQL_TYPE_DATE, false, {}, "0000-00-00"},
        {MYSQL_TYPE_DATETIME, false, {0xE8, 0x07, 1, 2, 3, 4, 5}, "2024-01-02 03:04:05"},
        {MYSQL_TYPE_DATETIME, false, {0xE8, 0x07, 1, 2}, "2024-01-02 00:00:00"},
        {MYSQL_TYPE_TIMESTAMP,
         false,
         {0xE8, 0x07, 1, 2, 3, 4, 5, 0x40, 0xE2, 0x01, 0},
         "2024-01-02 03:04:05.123456"},
        {MYSQL_TYPE_TIME, false, {1, 1, 0, 0, 0, 1, 30, 0}, "-25:30:00"},
        {MYSQL_TYPE_TIME, false, {0, 0, 0, 0, 0, 0, 0, 1, 0x20, 0xA1, 0x07, 0}, "00:00:01.500000"},
        {MYSQL_TYPE_TIME, false, {}, "00:00:00"},
        {MYSQL_TYPE_NEWDECIMAL, false, {'-', '1', '.', '5'}, "-1.5"},
    };
    // For the empty cases the size is 0 and data() may be null, so the length has to be checked
    // before a byte is read. The type is widened to int in the message because a uint8_t would
    // print as a character.
    for (const auto& c : cases)
        EXPECT_EQ(BinaryValueAsText(c.type, c.isUnsigned, c.bytes.data(), c.bytes.size()), c.expected)
            << int{c.type} << " " << c.expected;
}

// The record set takes OptimizedBigInt and DecimalPrecision from its connection.
TEST_F(MySQLColumnTypesTest, ConnectionOptionsChooseTheTypes) {
    for (const bool on : {false, true}) {
        auto connection = ConnectTestConnection(settings_, false);
        connection->SetProp(prOptimizedBigInt, on);
        connection->SetProp(prDecimalPrecision, on);
        rtl::Variant value;
        ASSERT_TRUE(connection->GetProp(prOptimizedBigInt, value));
        EXPECT_EQ(value.AsBoolean(), on);
        ASSERT_TRUE(connection->GetProp(prDecimalPrecision, value));
        EXPECT_EQ(value.AsBoolean(), on);
        TMySQLRecordset rs;
        rs.SetConnection(connection.get());
        rs.SetProp(prCreateConnection, false);
        // Without BCD, money would be dtFloat in both rounds and the effect of DecimalPrecision
        // could not be seen.
        rs.MyCommand().SetProp(prEnableBCD, true);
        rs.SetSQL("SELECT 5000000000 AS narrow_int, big, CAST(1 AS DECIMAL(20,2)) AS wide_dec, money FROM " +
                  table_);
        rs.Open();
        EXPECT_EQ(rs.Fields().Items(0).TypeCode, on ? dtInt32 : dtInt64) << on;
        // The columns big and money are the controls: their types must stay the same whichever way
        // the options are set.
        EXPECT_EQ(rs.Fields().Items(1).TypeCode, dtInt64) << on;
        EXPECT_EQ(rs.Fields().Items(2).TypeCode, on ? dtFloat : dtBCD) << on;
        EXPECT_EQ(rs.Fields().Items(3).TypeCode, dtBCD) << on;
        rs.Close();
    }
}

// Required: NOT NULL without a default the server fills in; read-only: the NULL type.
TEST_F(MySQLColumnTypesTest, FieldFlagsComeFromTheColumnFlags) {
    // A second table beside the fixture's, named after it so that parallel tests stay apart.
    const std::string table = table_ + "_flags";
    raw_->Execute("DROP TABLE IF EXISTS " + table);
    raw_->Execute("CREATE TABLE " + table +
                  " (id INT AUTO_INCREMENT PRIMARY KEY, must INT NOT NULL, defaulted INT NOT NULL DEFAULT 0, "
                  "optional INT, stamp TIMESTAMP NOT NULL)");
    auto connection = ConnectTestConnection(settings_, false);
    TMySQLRecordset rs;
    rs.SetConnection(connection.get());
    rs.SetProp(prCreateConnection, false);
    // The literal NULL adds a column of the NULL type, which no table column can supply.
    rs.SetSQL("SELECT *, NULL AS nothing FROM " + table);
    rs.Open();
    std::map<std::string, std::pair<bool, bool>> flags; // required, read-only
    for (int i = 0; i < rs.FieldCount(); ++i) {
        const TFieldDesc& field = rs.Fields().Items(i);
        flags[field.FieldName] = {field.Required, field.ReadOnly};
        EXPECT_FALSE(field.Hidden);
    }
    // Closed before the DROP, which runs in another session, so that no open query still uses the
    // table.
    rs.Close();
    raw_->Execute("DROP TABLE " + table);
    // NOT NULL alone does not make a field required: id is filled by AUTO_INCREMENT, defaulted by
    // its DEFAULT, and stamp is expected to count as filled by the server too. Only must remains.
    // Comparing whole maps also catches missing or extra columns.
    const std::map<std::string, std::pair<bool, bool>> expected = {
        {"id", {false, false}},       {"must", {true, false}},   {"defaulted", {false, false}},
        {"optional", {false, false}}, {"stamp", {false, false}}, {"nothing", {false, true}}};
    EXPECT_EQ(flags, expected);
}

} // namespace
} // namespace dataaccess
