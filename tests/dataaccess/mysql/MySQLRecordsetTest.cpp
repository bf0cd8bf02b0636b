/*
 * Runs a MySQL record set against a live server: which result of a multi-statement text it shows,
 * how it describes, fetches, stores and closes results, and over which session it reads. The usual
 * path goes through Fixture, which pairs one connection with one record set: SetSQL puts the text
 * in, Open sends it, Rows or FirstColumn pulls the data out as variants, and Close ends the cursor
 * and any prepared statement so that the next text can follow. Temporary tables and user variables
 * belong to a session, so statements that share them have to run over the same connection. A
 * closing query on that connection often serves as the check that nothing was left unread.
 */
#include "dataaccess/DirectSwitch.h"
#include "dataaccess/mysql/uMySQLConnection.h"
#include "dataaccess/mysql/uMySQLRecordset.h"
#include "dataaccess/server/uCRAccess.h"
#include "dataaccess/store/uDataTypes.h"
#include "dataaccess/TestConnection.h"
#include "platform/rtl/Threads.h"
#include "support/ErrorText.h"
#include "support/TestServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dataaccess {
namespace {

using ::testing::ElementsAre;

using testing::ConnectTestConnection;

// A record set on its own connection; reads on the main connection unless a test asks otherwise.
struct Fixture {
    // The connection is opened in the initialiser list, ahead of the body that binds the record
    // set to it. Turning prCreateConnection off keeps the reads on this connection, so session
    // variables and temporary tables made by one statement are there for the next.
    explicit Fixture(const testsupport::ServerSettings& s, bool useUnicode = false)
        : connection(ConnectTestConnection(s, useUnicode)), recordSet(std::make_unique<TMySQLRecordset>()) {
        recordSet->SetConnection(connection.get());
        recordSet->SetProp(prCreateConnection, false);
    }
    TMySQLRecordset& rs() { return *recordSet; }
    // As the data set does when its SQL changes.
    void SetSQL(const std::string& sql) {
        // Some tests call rs().SetSQL directly and so leave out the reset; those that change the
        // text after a result was described or opened go through this helper.
        rs().SetSQL(sql);
        rs().ResetForNewSQL();
    }
    void Open(const std::string& sql) {
        SetSQL(sql);
        rs().Open();
    }
    // Every row's values, all rows fetched.
    std::vector<std::vector<rtl::Variant>> Rows() {
        // The walk below follows the linked items held in memory. Without fetching all first, a
        // long result would give just the rows read so far, which is 25 after opening a longer
        // one.
        rs().FetchAll();
        std::vector<std::vector<rtl::Variant>> rows;
        for (PItemHeader item = rs().FirstItem(); item; item = item->Next) {
            void* record = TBlockManager::ItemRecord(item);
            std::vector<rtl::Variant> row;
            // Field numbers start at 1 while the row vector starts at 0, so field 2 ends up in
            // row[1]. Null is asked for before the value is read, which keeps a null apart from an
            // empty text.
            for (int i = 1; i <= rs().FieldCount(); ++i)
                row.push_back(rs().IsFieldNull(i, record) ? rtl::Variant::Null()
                                                          : rs().ReadFieldAsVariant(i, record));
            rows.push_back(std::move(row));
        }
        return rows;
    }
    // Takes the first column of each row as text. It indexes row[0] without a check, so a result
    // that has rows must have at least one column.
    std::vector<std::string> FirstColumn() {
        std::vector<std::string> values;
        for (const auto& row : Rows())
            values.push_back(row[0].AsString());
        return values;
    }
    // Unprepare follows Close, so a prepared statement does not survive this call. Tests that run
    // one prepared statement several times call rs().Close() instead.
    void Close() {
        rs().Close();
        rs().Unprepare();
    }

    // Declared before recordSet because members are destroyed in reverse order: the record set
    // goes first, while the connection it points to still exists.
    std::unique_ptr<TMySQLConnection> connection;
    std::unique_ptr<TMySQLRecordset> recordSet;
};

// A row's values as bytes: bytes are read as an array of their numbers, a text blob as its text.
std::vector<std::string> BytesOf(const std::vector<rtl::Variant>& row) {
    std::vector<std::string> values;
    for (const rtl::Variant& value : row) {
        // Anything that is not an array is taken as text as it stands; arrays are rebuilt byte by
        // byte below.
        if (value.Type() != rtl::varArray) {
            values.push_back(value.AsString());
            continue;
        }
        // The new string is filled in place, so an empty array gives an empty string. The numbers
        // 65, 0, 0, 0 become the four bytes "A\0\0\0", zeros included.
        std::string& bytes = values.emplace_back();
        for (const rtl::Variant& byte : value.AsArray())
            bytes += static_cast<char>(byte.AsInt64());
    }
    return values;
}

// ---- Results of multi-statement texts

TEST(MySQLRecordsetTest, ShowsTheRowsOfTheFirstStatementThatHasRows) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    Fixture f(settings);
    // The first SET gives no rows and is passed over. The SELECT then yields 1 + 1 = 2 and 7,
    // while the last SET still waits behind it.
    f.Open("SET @rs_a = 1; SELECT @rs_a + 1 AS v UNION ALL SELECT 7; SET @rs_b = 2");
    EXPECT_EQ(f.rs().FieldDescByName("v").FieldName, "v");
    EXPECT_THAT(f.FirstColumn(), ElementsAre("2", "7"));
    // The reply to the last SET has to be read before this connection can take another statement,
    // since MySQL sends the replies of one text in sequence on the same wire.
    f.rs().DrainResults();
    EXPECT_EQ(f.rs().OpenNextState(), onNoMoreResults);
    f.Close();
    // Every statement ran and the session is in sync again.
    f.Open("SELECT @rs_b");
    EXPECT_THAT(f.FirstColumn(), ElementsAre("2"));
}

TEST(MySQLRecordsetTest, DrainResultsReadsEveryFurtherResult) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    Fixture f(settings);
    f.Open("SELECT 1; SELECT 2; SELECT 3");
    EXPECT_THAT(f.FirstColumn(), ElementsAre("1"));
    // Reading all rows of the first result does not move on to the second: two results are still
    // waiting, and the property below says the same.
    EXPECT_EQ(f.rs().OpenNextState(), onMoreResults);
    rtl::Variant more;
    f.rs().GetProp(prHasMoreResults, more);
    EXPECT_TRUE(more.AsBoolean());
    f.rs().DrainResults();
    EXPECT_EQ(f.rs().OpenNextState(), onNoMoreResults);
    // Draining must also leave the command without a result handle, not just report the end.
    EXPECT_EQ(f.rs().MyCommand().SQLResult(), nullptr);
    f.Close();
    f.Open("SELECT 4");
    EXPECT_THAT(f.FirstColumn(), ElementsAre("4"));
}

TEST(MySQLRecordsetTest, StatementsWithoutRows) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    Fixture f(settings);
    // Open insists on a result with rows. SET has none to offer, so the call throws; ExecCommand
    // is the way to run such statements, as the second half shows.
    f.rs().SetSQL("SET @rs_c = 1");
    EXPECT_EQ(testsupport::ErrorMessageOf([&] { f.rs().Open(); }),
              "Query must return exactly result set - use Execute");

    // Executing a data change reports its count and no error (the end of the results reads as -1).
    Fixture g(settings);
    g.rs().SetSQL("CREATE TEMPORARY TABLE rs_ins (a INT)");
    g.rs().ExecCommand();
    g.rs().SetSQL("INSERT INTO rs_ins VALUES (1), (2)");
    EXPECT_NO_THROW(g.rs().ExecCommand());
    EXPECT_EQ(g.rs().CommandType(), ctStatement);
    EXPECT_EQ(g.rs().MyCommand().RowsAffected(), 2);
    EXPECT_EQ(g.rs().OpenNextState(), onNoMoreResults);
}

TEST(MySQLRecordsetTest, ProbeDescribesWithoutRowsAndRestoresTheSQL) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    Fixture f(settings);
    f.rs().SetSQL("CREATE TEMPORARY TABLE rs_probe (a INT, b VARCHAR(5))");
    f.rs().ExecCommand();
    f.rs().SetSQL("INSERT INTO rs_probe VALUES (1, 'x'), (2, 'y')");
    f.rs().ExecCommand();

    // Four shapes of query: one with a LIMIT of its own, a plain one, one with a locking clause
    // after which no LIMIT can simply be appended, and one followed by a second statement. The
    // probe must handle each with a single text sent.
    for (const std::string sql :
         {"SELECT a, b FROM rs_probe LIMIT 10", "SELECT a, b FROM rs_probe",
          "SELECT a, b FROM rs_probe FOR UPDATE", "SELECT a, b FROM rs_probe; SELECT 1"}) {
        SCOPED_TRACE(sql);
        std::vector<std::string> traced;
        // The handler holds a reference to a vector that lives for one round of the loop, so it is
        // taken off again before the round ends.
        f.rs().MyCommand().OnTrace = [&](const std::string& text) { traced.push_back(text); };
        f.SetSQL(sql);
        f.rs().InitFields();
        ASSERT_EQ(f.rs().FieldCount(), 2);
        EXPECT_EQ(f.rs().Fields().Items(1).FieldName, "b");
        // The probe sends a changed text but must put the caller's back and leave the cursor
        // inactive; otherwise the Open below would run the LIMIT 0 form and find no rows.
        EXPECT_EQ(f.rs().MyCommand().SQL(), sql);
        EXPECT_EQ(f.rs().MyCommand().GetCursorState(), csInactive);
        ASSERT_EQ(traced.size(), 1u);
        EXPECT_NE(traced[0].find("LIMIT 0"), std::string::npos) << traced[0];
        // Removed ahead of Open, so that the real query is not added to the list and no handler
        // outlives the vector it writes to.
        f.rs().MyCommand().OnTrace = nullptr;
        f.rs().Open();
        EXPECT_EQ(f.Rows().size(), 2u);
        f.Close();
    }

    // Statements that change data are not run to be described.
    f.SetSQL("UPDATE rs_probe SET a = a + 1");
    f.rs().InitFields();
    EXPECT_EQ(f.rs().FieldCount(), 0);
    // The stored values are 1 and 2, which add up to 3. Had describing the UPDATE run it, they
    // would be 2 and 3 and the sum 5.
    f.Open("SELECT SUM(a) FROM rs_probe");
    EXPECT_THAT(f.FirstColumn(), ElementsAre("3"));
}

TEST(MySQLRecordsetTest, UniDirectionalReadingReusesOneBlock) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    Fixture f(settings);
    f.rs().SetProp(prUniDirectional, true);
    // The seq_1_to_N tables come from MariaDB's Sequence engine, which produces the numbers
    // without a table having to be created and filled.
    f.rs().SetSQL("SELECT seq FROM seq_1_to_60");
    f.rs().Open();
    const PItemHeader first = f.rs().FirstItem();
    std::vector<PItemHeader> blockStarts = {first};
    int count = 0, last = 0;
    for (;;) {
        // Each call moves the current item on by one row and fetches the next block when needed.
        // Past the last row the current item is null, which ends the loop.
        f.rs().GetNextRecord(nullptr);
        if (!f.rs().CurrentItem()) break;
        ++count;
        last = static_cast<int>(
            f.rs().ReadFieldAsVariant(1, TBlockManager::ItemRecord(f.rs().CurrentItem())).AsInt64());
        // A new start is noted only when the first item differs from the last one noted, so a
        // reader that allocated fresh blocks would make this list grow.
        if (f.rs().FirstItem() != blockStarts.back()) blockStarts.push_back(f.rs().FirstItem());
        // Sixty rows arrive as blocks of 25, 25 and 10, and the count must never add them up: it
        // stays within one block.
        EXPECT_LE(f.rs().GetRecordCount(), 25);
    }
    EXPECT_EQ(count, 60);
    EXPECT_EQ(last, 60);
    // Three blocks were read, each into the items of the first.
    EXPECT_EQ(std::count(blockStarts.begin(), blockStarts.end(), first), 1);
    EXPECT_EQ(blockStarts.size(), 1u);
}

TEST(MySQLRecordsetTest, ShowProcesslistTextsGetThreeTimesTheRoom) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    Fixture f(settings);
    // The lengths as the server reports them.
    TMySQLCommand probe;
    // The probe shares the fixture's connection, so its result has to be read out and freed before
    // f.Open can use that connection.
    probe.SetConnection(f.connection.get());
    probe.SetRequestResultSet(true);
    probe.SetSQL("SHOW PROCESSLIST");
    probe.Execute();
    TMySQLAPI& api = *f.connection->API();
    std::vector<uint32_t> reported;
    for (unsigned int i = 0; i < api.mysql_num_fields(probe.SQLResult()); ++i) {
        TMYSQL_FIELD column;
        api.ReadFieldDesc(probe.SQLResult(), i, false, column);
        reported.push_back(column.Length);
    }
    // The rows themselves do not matter; they are read to the end to leave the connection free for
    // the next statement.
    while (api.FetchRow(probe.SQLResult())) {
    }
    api.mysql_free_result(probe.SQLResult());
    // The handle was freed by hand on the line before, so the command must forget it or it would
    // keep a pointer to released memory.
    probe.SetSQLResult(nullptr);

    f.Open("SHOW PROCESSLIST");
    const TFieldDesc& command = f.rs().FieldDescByName("Command");
    const TFieldDesc& state = f.rs().FieldDescByName("State");
    // ServerNumber counts from 0 and so indexes the reported lengths directly. A reported length
    // of 16, for instance, has to come out as 48, while the Id column below keeps its length
    // unchanged.
    EXPECT_EQ(command.ValueLength, 3 * reported[static_cast<size_t>(command.ServerNumber)]);
    EXPECT_EQ(state.ValueLength, 3 * reported[static_cast<size_t>(state.ServerNumber)]);
    EXPECT_EQ(f.rs().FieldDescByName("Id").ValueLength, reported[0]);
    EXPECT_FALSE(f.Rows().empty());
}

TEST(MySQLRecordsetTest, LongColumnTypeTextsLoadWhole) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    Fixture f(settings);
    const std::string x(150, 'x'), y(150, 'y');
    // With two values of 150 characters the type text is 6 + 150 + 3 + 150 + 2 = 311 characters
    // long.
    const std::string type = "enum('" + x + "','" + y + "')";
    f.SetSQL("CREATE TEMPORARY TABLE rs_cols (a " + type + ", b INT)");
    f.rs().ExecCommand();
    for (const std::string sql : {"SHOW COLUMNS FROM rs_cols", "DESC rs_cols"}) {
        SCOPED_TRACE(sql);
        f.Open(sql);
        const auto rows = f.Rows();
        ASSERT_EQ(rows.size(), 2u);
        // The first row describes column a, and its second field holds the type text, which must
        // come back uncut.
        EXPECT_EQ(rows[0][1].AsString(), type);
        f.Close();
    }
    // The record set reads its new text afresh: the query's FROM names the table that none of its
    // columns comes from.
    f.Open("SELECT 1 AS one FROM rs_cols");
    ASSERT_EQ(f.rs().TablesInfo().Count(), 1);
    EXPECT_EQ(f.rs().TablesInfo().Items(0)->TableName(), "rs_cols");
}

// The server declares EXPLAIN's access type ten characters long and sends "ref_or_null"; read as
// wide text, the column's room counts characters. The data sets keep texts off the record.
TEST(MySQLRecordsetTest, TextsLongerThanTheirShortColumnLoadWhole) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    Fixture f(settings, true);
    f.rs().SetProp(prFlatBuffers, false);
    f.SetSQL("CREATE TEMPORARY TABLE rs_short (id INT PRIMARY KEY, a INT, KEY (a))");
    f.rs().ExecCommand();
    f.SetSQL("INSERT INTO rs_short VALUES (1, 1), (2, 2), (3, NULL), (4, 3)");
    f.rs().ExecCommand();
    f.Open("EXPLAIN SELECT id FROM rs_short WHERE a = 2 OR a IS NULL");
    const TFieldDesc& type = f.rs().FieldDescByName("type");
    // Guards the test's own premise: "ref_or_null" has 11 characters, so the column's room must be
    // smaller than that for the load to prove anything.
    EXPECT_LT(type.ValueLength, 11u);
    const auto rows = f.Rows();
    ASSERT_EQ(rows.size(), 1u);
    // FieldNumber counts from 1, hence the subtraction to index the row.
    EXPECT_EQ(rows[0][static_cast<size_t>(type.FieldNumber - 1)].AsString(), "ref_or_null");
}

// Read as text, a string's zero bytes are part of its value, whether the record keeps it or the
// heap does, and whether the server sends it as text or bound.
TEST(MySQLRecordsetTest, ZeroBytesOfStringsAsTextAreKept) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    Fixture f(settings);
    f.SetSQL("CREATE TEMPORARY TABLE rs_nul (bi BINARY(4), vb VARBINARY(16), ch CHAR(4), vc VARCHAR(16), "
             "tx TEXT)");
    f.rs().ExecCommand();
    f.SetSQL(
        "INSERT INTO rs_nul VALUES (UNHEX('4100'), INET6_ATON('192.168.0.1'), CONCAT('a', CHAR(0), 'b'), "
        "CONCAT(CHAR(0), 'x', CHAR(0)), CONCAT('t', CHAR(0)))");
    f.rs().ExecCommand();
    using namespace std::string_literals;
    // The s suffix builds the strings by length, so zeros inside them survive. BINARY(4) pads the
    // two bytes 41 00 with zeros to "A\0\0\0", whereas VARBINARY keeps the address as the four
    // bytes C0 A8 00 01. In "\0x\0" the first escape ends before the x, which is no octal digit.
    const std::vector<std::string> expected = {"A\0\0\0"s, "\xC0\xA8\0\x01"s, "a\0b"s, "\0x\0"s, "t\0"s};
    f.rs().SetProp(prFieldsAsString, true);
    // Four rounds: values kept in the record or on the heap, each with the statement sent directly
    // and prepared.
    for (const bool flat : {true, false})
        for (const bool prepared : {false, true}) {
            SCOPED_TRACE(std::string(flat ? "flat" : "heap") + (prepared ? ", prepared" : ""));
            f.rs().SetProp(prFlatBuffers, flat);
            f.SetSQL("SELECT bi, vb, ch, vc, tx FROM rs_nul");
            if (prepared) f.rs().Prepare();
            f.rs().Open();
            const auto rows = f.Rows();
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(BytesOf(rows[0]), expected);
            // This also unprepares, so the next round starts without a prepared statement and its
            // own choice takes effect.
            f.Close();
        }
}

// A text that holds a SHOW beside a SELECT: the SELECT's binary strings are no SHOW's texts, and
// keep their zero bytes.
TEST(MySQLRecordsetTest, BinaryStringsBesideAShowKeepTheirZeroBytes) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    Fixture f(settings, true);
    f.SetSQL("CREATE TEMPORARY TABLE rs_nul_show (bi BINARY(4), vb VARBINARY(16))");
    f.rs().ExecCommand();
    // The second value is the bytes 5C 27 00 00: a backslash, a quote and two zeros. It must
    // arrive exactly so, with neither the backslash taken as an escape nor the zeros cut off.
    f.SetSQL("INSERT INTO rs_nul_show VALUES (UNHEX('4100'), 0x5C270000)");
    f.rs().ExecCommand();
    using namespace std::string_literals;
    f.rs().SetProp(prFieldsAsString, true);
    // The SELECT comes first and has rows, so its result is the one shown, although the text as a
    // whole contains a SHOW.
    f.Open("SELECT bi, vb FROM rs_nul_show; SHOW WARNINGS");
    const auto rows = f.Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(BytesOf(rows[0]), (std::vector<std::string>{"A\0\0\0"s, "\\'\0\0"s}));
    f.Close();
}

TEST(MySQLRecordsetTest, LongRoutineTextsLoadWhole) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    // The procedure is made over a session of its own. Unlike a temporary table it outlives that
    // session, so it is dropped before creation, in case an earlier run left it, and again at the
    // end.
    testsupport::RawSession raw(settings, settings.database);
    std::string body = "BEGIN\n";
    // A line takes 39 characters plus the number twice, so the 200 lines come to 10 x 41 + 90 x 43
    // + 100 x 45 = 8780 characters, enough to pass the 8000 checked below.
    for (int i = 0; i < 200; ++i)
        body += "  SET @rs_long_" + std::to_string(i) + " = " + std::to_string(i) + "; -- padding padding\n";
    body += "END";
    raw.Execute("DROP PROCEDURE IF EXISTS rs_long");
    raw.Execute("CREATE PROCEDURE rs_long() " + body);
    Fixture f(settings);
    f.Open("SHOW CREATE PROCEDURE rs_long");
    const auto rows = f.Rows();
    ASSERT_EQ(rows.size(), 1u);
    // The third column of SHOW CREATE PROCEDURE holds the statement text. The last variable and
    // the closing END are looked for because a cut would lose the tail first.
    const std::string text = rows[0][2].AsString();
    EXPECT_GT(text.size(), 8000u);
    EXPECT_NE(text.find("@rs_long_199"), std::string::npos);
    EXPECT_TRUE(text.ends_with("END"));
    f.Close();
    raw.Execute("DROP PROCEDURE rs_long");
}

TEST(MySQLRecordsetTest, RoutineCallReadsOutputParameters) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    testsupport::RawSession raw(settings, settings.database);
    raw.Execute("DROP PROCEDURE IF EXISTS rs_out");
    raw.Execute("CREATE PROCEDURE rs_out(IN a INT, OUT b DATE, INOUT c VARCHAR(10)) "
                "BEGIN SET b = '2020-01-02'; SET c = CONCAT(c, a); END");
    Fixture f(settings);
    TMySQLCommand& command = f.rs().MyCommand();
    command.SetProp(prIsStoredProc, true);
    // Builds the call and its parameters from the routine's name, giving a, b and c the indexes 0,
    // 1 and 2. The command is marked as a stored procedure beforehand.
    command.CreateProcCall("rs_out", true);
    ASSERT_EQ(command.ParamCount(), 3);
    // Values go in for the IN and the INOUT parameter; the OUT parameter at index 1 is left unset
    // and is filled by the call.
    command.GetParam(0)->SetValue(5);
    command.GetParam(2)->SetValue(std::string("x"));
    f.rs().Open();
    f.rs().FetchAll();
    // The body has no SELECT of its own, yet one record is expected. The parameter values are
    // checked after everything is fetched.
    EXPECT_EQ(f.rs().GetRecordCount(), 1);
    EXPECT_EQ(command.GetParam(1)->GetValue().AsDateTime(), rtl::EncodeDate(2020, 1, 2));
    // The INOUT parameter goes in as 'x' and has a = 5 appended, giving "x5".
    EXPECT_EQ(command.GetParam(2)->GetValue().AsString(), "x5");
    EXPECT_TRUE(command.CanReadParams());
    f.Close();
    raw.Execute("DROP PROCEDURE rs_out");
}

TEST(MySQLRecordsetTest, FetchConnectionIsKilledWhenClosedEarly) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    testsupport::RawSession raw(settings);
    Fixture f(settings);
    // Overrides the fixture's setting, so that the rows are read over a second connection.
    f.rs().SetProp(prCreateConnection, true);
    // Taken before Open, so that the fetch session can be shown to be new and not one that was
    // already there.
    const auto before = raw.SessionIds();
    f.rs().SetSQL("SELECT seq FROM seq_1_to_5000");
    f.rs().Open();
    TMySQLConnection* fetch = f.rs().FetchConnection();
    ASSERT_NE(fetch, nullptr);
    ASSERT_NE(fetch, f.connection.get());
    // The id is noted while the fetch connection is still at hand; after Close the record set no
    // longer gives one out, and the id is all that remains to look for.
    const auto fetchId = fetch->API()->mysql_thread_id(fetch->Handle());
    auto during = raw.SessionIds();
    EXPECT_NE(std::find(during.begin(), during.end(), fetchId), during.end());
    // A session of its own (other tests open sessions in parallel, so counts prove nothing).
    EXPECT_EQ(std::find(before.begin(), before.end(), fetchId), before.end());

    // Most of the 5000 rows are still unread here, which makes this an early close.
    f.rs().Close();
    EXPECT_EQ(f.rs().FetchConnection(), nullptr);
    EXPECT_EQ(f.rs().MyCommand().MyConnection(), f.connection.get());
    // The server may list a killed session a little longer, so the list is polled up to 50 times
    // at 20 ms, about one second, before the check below decides.
    for (int i = 0; i < 50; ++i) {
        during = raw.SessionIds();
        if (std::find(during.begin(), during.end(), fetchId) == during.end()) break;
        rtl::Sleep(20);
    }
    EXPECT_EQ(std::find(during.begin(), during.end(), fetchId), during.end());
    // The main connection is untouched.
    f.Open("SELECT 9");
    EXPECT_THAT(f.FirstColumn(), ElementsAre("9"));
}

// The data set binds its connection again on every use (a refresh too): that keeps the fetch
// session; another connection ends it, as the session belongs to the old one.
TEST(MySQLRecordsetTest, BindingConnectionsWhileReadingOverTheFetchSession) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    // Created before the fixture and therefore destroyed after it, so the record set never
    // outlives a connection it may be bound to.
    auto other = ConnectTestConnection(settings);
    Fixture f(settings);
    f.rs().SetProp(prCreateConnection, true);
    f.Open("SELECT seq FROM seq_1_to_1000");
    TMySQLConnection* fetch = f.rs().FetchConnection();
    ASSERT_NE(fetch, nullptr);
    // Binding the same connection in the middle of a read must change nothing: the fetch
    // connection is the same object, the command still reads over it, and all 1000 rows can be
    // collected.
    f.rs().SetConnection(f.connection.get());
    EXPECT_EQ(f.rs().FetchConnection(), fetch);
    EXPECT_EQ(f.rs().MyCommand().MyConnection(), fetch);
    EXPECT_EQ(f.Rows().size(), 1000u);
    f.Close();

    f.Open("SELECT seq FROM seq_1_to_1000");
    ASSERT_NE(f.rs().FetchConnection(), nullptr);
    // A different connection in the middle of a read ends the fetch session, and the command moves
    // straight to the new connection.
    f.rs().SetConnection(other.get());
    EXPECT_EQ(f.rs().FetchConnection(), nullptr);
    EXPECT_EQ(f.rs().MyCommand().MyConnection(), other.get());
    f.Close();
    f.Open("SELECT 9");
    EXPECT_THAT(f.FirstColumn(), ElementsAre("9"));
    // Both sessions stay usable.
    f.Close();
    f.rs().SetConnection(f.connection.get());
    f.Open("SELECT 8");
    EXPECT_THAT(f.FirstColumn(), ElementsAre("8"));
}

TEST(MySQLRecordsetTest, FetchConnectionComesFromTheProviderAndGoesBackMarked) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    Fixture f(settings);
    auto spare = std::make_unique<TMySQLConnection>();
    spare->CopySettings(*f.connection);
    std::vector<std::pair<TMySQLConnection*, bool>> returned;
    // The hook lends out a plain pointer; the unique_ptr above keeps ownership throughout.
    f.connection->OnGetFetchConnection = [&] { return spare.get(); };
    // Validity is recorded at the moment of the hand-back, because the state of the connection may
    // change later, as it does with the Disconnect below.
    f.connection->OnReleaseFetchConnection = [&](TMySQLConnection* c) {
        returned.emplace_back(c, c->IsValid());
    };
    f.rs().SetProp(prCreateConnection, true);

    f.Open("SELECT seq FROM seq_1_to_10"); // read to the end: handed back valid
    EXPECT_EQ(f.Rows().size(), 10u);
    // The connection is handed back once the last row is read, already before Close is called.
    ASSERT_EQ(returned.size(), 1u);
    EXPECT_EQ(returned[0], std::make_pair(spare.get(), true));
    f.Close();

    // The spare is disconnected first, so the second run starts from a closed connection.
    spare->Disconnect();
    f.Open("SELECT seq FROM seq_1_to_1000"); // closed early: killed, handed back invalid
    f.rs().Close();
    ASSERT_EQ(returned.size(), 2u);
    EXPECT_EQ(returned[1], std::make_pair(spare.get(), false));
}

TEST(MySQLRecordsetTest, PreparedStatementsReadTheSameValues) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    Fixture f(settings);
    // Thirty rows do not fit in one block of 25, so the values are also checked across a further
    // fetch. The columns cover a parameter, a long text, a null, a date with time and a negative
    // decimal.
    f.SetSQL("SELECT :p + 1 AS v, REPEAT('x', 1000) AS long_text, NULL AS n, "
             "CAST('2024-01-02 03:04:05' AS DATETIME) AS dt, -2.5 AS d FROM seq_1_to_30");
    TMySQLCommand& command = f.rs().MyCommand();
    ASSERT_EQ(command.ParamCount(), 1);
    // The type and a first value are set before Prepare; inside the loop only the value changes.
    command.GetParam(0)->SetDataType(dtInt32);
    command.GetParam(0)->SetValue(41);
    f.rs().Prepare();
    ASSERT_TRUE(command.GetPrepared());
    EXPECT_EQ(f.rs().FieldCount(), 5);
    // One prepared statement is run twice: 41 must give 42 and 9 must give 10, so a result left
    // over from the first run would be noticed.
    for (int run : {41, 9}) {
        command.GetParam(0)->SetValue(run);
        f.rs().Open();
        const auto rows = f.Rows();
        ASSERT_EQ(rows.size(), 30u);
        EXPECT_EQ(rows[29][0].AsInt64(), run + 1);
        EXPECT_EQ(rows[0][1].AsString(), std::string(1000, 'x'));
        EXPECT_TRUE(rows[0][2].IsNull());
        EXPECT_EQ(rows[0][3].AsDateTime(), rtl::EncodeDate(2024, 1, 2) + rtl::EncodeTime(3, 4, 5, 0));
        EXPECT_DOUBLE_EQ(rows[0][4].AsDouble(), -2.5);
        EXPECT_TRUE(f.rs().IsFetchComplete());
        // Closes the cursor but keeps the statement prepared for the next run, which f.Close()
        // would not do.
        f.rs().Close();
    }
    f.rs().Unprepare();
    EXPECT_FALSE(command.GetPrepared());

    // Freed while prepared and in the middle of a result.
    f.SetSQL("SELECT seq FROM seq_1_to_100");
    f.rs().Prepare();
    f.rs().Open();
    // Frees the record set while the fixture's connection is still open, with the statement
    // prepared and rows of the 100 still unread.
    f.recordSet.reset();
}

// Closing drains the results of a record set that fetches all; the prepared statement's column
// description must not be dropped unfreed there (the leak checker sees it).
TEST(MySQLRecordsetTest, APreparedRecordSetThatFetchesAllOpensAgainAfterClose) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    Fixture f(settings);
    f.rs().SetProp(prFetchAll, true);
    f.SetSQL("SELECT seq, CONCAT('row ', seq) AS name FROM seq_1_to_20");
    f.rs().Prepare();
    // The second run shows that closing after the first left the prepared statement fit to be
    // opened again.
    for (int run = 0; run < 2; ++run) {
        f.rs().Open();
        const auto rows = f.Rows();
        ASSERT_EQ(rows.size(), 20u) << run;
        EXPECT_EQ(rows[19][1].AsString(), "row 20") << run;
        f.rs().Close();
        EXPECT_EQ(f.rs().MyCommand().SQLResult(), nullptr) << run;
    }
    f.Close();
}

TEST(MySQLRecordsetTest, ABrokenFetchStopsTheRestOfTheResultOnTheServer) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    Fixture f(settings);
    // The join has 100,000 x 100,000 = 10 billion rows, so reading on to the end is out of the
    // question; closing must stop the server's query instead.
    f.Open("SET @rs_kept = 5; SELECT a.seq FROM seq_1_to_100000 a, seq_1_to_100000 b");
    EXPECT_EQ(f.rs().GetRecordCount(), 25);
    f.rs().BreakFetch();
    const uint64_t start = rtl::GetTickCount();
    f.rs().Close();
    // The bound of three seconds tells a stopped query from one that is being read out.
    EXPECT_LT(rtl::GetTickCount() - start, 3000u);
    // A user variable dies with its session, so finding 5 here shows that the query was stopped
    // without losing the main connection.
    f.Open("SELECT @rs_kept");
    EXPECT_THAT(f.FirstColumn(), ElementsAre("5"));
}

TEST(MySQLRecordsetTest, AFreedRecordSetLeavesItsSessionInStep) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    Fixture f(settings);
    f.Open("SELECT seq FROM seq_1_to_100; SELECT 2; SELECT 3");
    EXPECT_EQ(f.rs().GetRecordCount(), 25);
    // The new record set is constructed before the assignment destroys the old one. The old one
    // goes with 75 rows and two whole results unread, and its destructor has to clear them from
    // the shared connection.
    f.recordSet = std::make_unique<TMySQLRecordset>();
    f.recordSet->SetConnection(f.connection.get());
    f.recordSet->SetProp(prCreateConnection, false);
    f.Open("SELECT 4");
    EXPECT_THAT(f.FirstColumn(), ElementsAre("4"));
}

// ---- Stored results

// The result a record set stores of a reply, read by a record set of its own.
std::unique_ptr<TMyStoredResult> StoredReply(TMySQLRecordset& recordSet, const std::string& sql) {
    // Storing is switched on before the text is sent. The reply is then requested, stored and
    // taken in that order, and the unique_ptr hands the stored result over to the caller. EXPECT
    // is used since the fatal ASSERT macros need a function returning void.
    recordSet.SetStoreLoneResult(true);
    recordSet.SetSQL(sql);
    recordSet.ResetForNewSQL();
    EXPECT_FALSE(recordSet.MyCommand().SendAhead());
    EXPECT_TRUE(recordSet.StorePendingResult());
    std::unique_ptr<TMyStoredResult> stored = recordSet.TakeStoredResult();
    EXPECT_TRUE(stored);
    return stored;
}

// A stored result carries the session's facts as they stood at its reply: a change of the
// connection's settings, its database, the session or its character set between two replies is
// seen by the next one as a record set new to the connection sees it, and a result held from before
// keeps its own. Results are stored through the client library only.
TEST(MySQLRecordsetTest, StoredResultsTakeTheSessionFactsOfTheirReply) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    const std::unique_ptr<TMySQLConnection> client = ConnectTestConnection(settings, false, false);
    TMySQLConnection& connection = *client;
    // Makes the yardstick: a record set that has seen no earlier reply and so cannot carry old
    // facts.
    const auto newRecordSet = [&] {
        auto recordSet = std::make_unique<TMySQLRecordset>();
        recordSet->SetConnection(&connection);
        recordSet->SetProp(prCreateConnection, false);
        return recordSet;
    };
    const std::unique_ptr<TMySQLRecordset> recordSet = newRecordSet();
    // Must exist before the "Database" step below switches to it; it is dropped at the end of the
    // test.
    connection.ExecSQL("CREATE DATABASE IF NOT EXISTS MySQLRecordsetTest_facts");
    // The order of the entries matters, as all changes pile up on one connection and each must be
    // unseen until it is made. CharsetMaxBytes, for example, goes to 4 with UseUnicode, to 3 with
    // SET NAMES and back to 4 with the new session.
    const struct {
        const char* name;
        std::function<void()> change;
        std::function<bool(const TMySessionFacts&)> seen;
    } changes[] = {
        {"EnableBCD", [&] { connection.SetProp(prEnableBCD, true); },
         [](const TMySessionFacts& facts) { return facts.EnableBCD; }},
        {"EnableFMTBCD", [&] { connection.SetProp(prEnableFMTBCD, true); },
         [](const TMySessionFacts& facts) { return facts.EnableFMTBCD; }},
        {"OptimizedBigInt", [&] { connection.SetProp(prOptimizedBigInt, true); },
         [](const TMySessionFacts& facts) { return facts.OptimizedBigInt; }},
        {"DecimalPrecision", [&] { connection.SetProp(prDecimalPrecision, true); },
         [](const TMySessionFacts& facts) { return facts.DecimalPrecision; }},
        {"Database", [&] { connection.SetDatabase("MySQLRecordsetTest_facts"); },
         [](const TMySessionFacts& facts) { return facts.Database == "MySQLRecordsetTest_facts"; }},
        {"UseUnicode", [&] { connection.SetProp(prUseUnicode, true); },
         [](const TMySessionFacts& facts) { return facts.UseUnicode && facts.CharsetMaxBytes == 4; }},
        {"a statement's SET NAMES", [&] { connection.ExecSQL("SET NAMES latin1"); },
         [](const TMySessionFacts& facts) { return facts.CharsetMaxBytes == 3; }},
        {"a new session, unicode again",
         [&] {
             // SET NAMES held for the old session only, so connecting again brings back the
             // character set of the connection's own settings.
             connection.Disconnect();
             connection.Connect("");
         },
         [](const TMySessionFacts& facts) { return facts.CharsetMaxBytes == 4; }},
    };
    std::unique_ptr<TMyStoredResult> before = StoredReply(*recordSet, "SELECT 1.5 AS a");
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        // A copy, so that the comparison after the change has something independent to hold the
        // old result against.
        const TMySessionFacts held = before->Facts();
        // Without this check a fact that was already set would let the step pass without its
        // change being seen.
        EXPECT_FALSE(change.seen(held));
        change.change();
        std::unique_ptr<TMyStoredResult> after = StoredReply(*recordSet, "SELECT 1.5 AS a");
        EXPECT_TRUE(change.seen(after->Facts()));
        // The record set used throughout must agree with a brand new one, which rules out facts
        // remembered from an earlier reply.
        EXPECT_EQ(after->Facts(), StoredReply(*newRecordSet(), "SELECT 1.5 AS a")->Facts());
        EXPECT_EQ(before->Facts(), held);
        // The latest result becomes the one held through the next change, and the older one is
        // freed.
        before = std::move(after);
    }
    connection.ExecSQL("DROP DATABASE MySQLRecordsetTest_facts");
}

} // namespace
} // namespace dataaccess
