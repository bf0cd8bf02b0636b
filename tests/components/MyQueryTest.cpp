/*
 * Checks a MySQL query component by its visible state: defaults, row counts, field values, error
 * texts, and which server session a statement runs in. The first tests use a query with no
 * connection; the rest run against a live server through a fixture that sets up a table of three
 * known rows before each test. There, the query works over `connection`, while `raw` is a separate
 * session that prepares data and watches the server from outside. Execute is the common path for
 * all statements: one that yields rows leaves the query open, others leave it closed with a row
 * count. Many expected numbers follow from the three starting rows, so changing those rows changes
 * the expectations.
 */
#include "components/uMyConnection.h"
#include "components/uMyQuery.h"
#include "ComponentsTestSupport.h"
#include "dataaccess/mysql/uMyError.h"
#include "dataaccess/mysql/uMySQLFieldDesc.h"
#include "platform/data/DataError.h"
#include "platform/data/FieldClasses.h"
#include "support/ErrorText.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace components {
namespace {

using testsupport::ErrorMessageOf;
using testsupport::RawSession;
using testsupport::ServerSettings;

using testing::NewConnection;

TEST(MyQueryDefaultsTest, FreshQueryHasTheDocumentedDefaults) {
    TMyQuery query;
    EXPECT_TRUE(query.FetchAll());
    EXPECT_FALSE(query.UniDirectional());
    EXPECT_EQ(query.FetchRows(), 25);
    EXPECT_EQ(query.CommandTimeout(), 0);
    // -1 means there is no count to report. It differs from 0, which a statement that ran but
    // touched no rows gives.
    EXPECT_EQ(query.RowsAffected(), -1);
    const TMyDataSetOptions& options = query.Options();
    EXPECT_FALSE(options.RequiredFields());
    EXPECT_TRUE(options.LongStrings());
    EXPECT_TRUE(options.FieldsOrigin());
    EXPECT_TRUE(options.NullForZeroDate());
    EXPECT_TRUE(options.EnableBoolean());
    EXPECT_TRUE(options.BinaryAsString());
    EXPECT_TRUE(options.CreateConnection());
    EXPECT_FALSE(options.FieldsAsString());
}

// Each setter switches the other setting off, so the last call wins: FetchAll starts true, drops
// to false with SetUniDirectional(true), and SetFetchAll(true) then turns UniDirectional off
// again.
TEST(MyQueryDefaultsTest, FetchSettingsExcludeEachOther) {
    TMyQuery query;
    query.SetUniDirectional(true);
    EXPECT_FALSE(query.FetchAll());
    query.SetFetchAll(true);
    EXPECT_FALSE(query.UniDirectional());
}

TEST(MyQueryDefaultsTest, FetchRowsOutsideTheRangeIsRefused) {
    TMyQuery query;
    // 0 and 10001 lie just outside the limits, 1 and 10000 below are the limits themselves, so an
    // off-by-one at either end shows.
    for (int value : {0, 10001, -5})
        EXPECT_EQ(ErrorMessageOf([&] { query.SetFetchRows(value); }), "FetchRows must be 1..10000") << value;
    for (int value : {1, 10000}) {
        query.SetFetchRows(value);
        EXPECT_EQ(query.FetchRows(), value);
    }
}

TEST(MyQueryDefaultsTest, WithoutConnectionOpenAndExecuteRefuse) {
    TMyQuery query;
    // The text is set first so that the missing connection is the one reason left to refuse; a
    // query without text fails with a different message.
    query.SetSQL("SELECT 1");
    EXPECT_EQ(ErrorMessageOf([&] { query.Execute(); }), "Connection is not defined");
    EXPECT_EQ(ErrorMessageOf([&] { query.Open(); }), "Connection is not defined");
}

// A query over a table of its own (id auto-increment, name, flag TINYINT(1), d DATE).
class MyQueryTest : public testing::TableQueryTest {
protected:
    void SetUp() override {
        // The ids come out as 1, 2 and 3. Row 1 has an empty name and a zero date, row 2 a NULL
        // name and a real date, row 3 NULL in flag and d, so NULL can be told from empty, false
        // and zero values.
        CreateTable(
            "MyQueryTest_", "id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20), flag TINYINT(1), d DATE",
            "(name, flag, d) VALUES ('', 1, '0000-00-00'), (NULL, 0, '2024-02-29'), ('c', NULL, NULL)");
    }

    // Goes through Execute, which takes statements with and without rows. The text stays in the
    // query, so a later Open() repeats it, and closing an opened result is left to the caller.
    void Run(const std::string& sql) {
        query->SetSQL(sql);
        query->Execute();
    }

    // The session a fully read query runs in: the connection's own.
    int64_t SessionOfQuery() {
        // FetchAll is put back at the end, but the SQL text is not: a caller has to set its own
        // statement afterwards.
        const bool fetchAll = query->FetchAll();
        query->SetFetchAll(true);
        Run("SELECT CONNECTION_ID()");
        const int64_t id = query->Fields()[0]->AsLargeInt();
        query->Close();
        query->SetFetchAll(fetchAll);
        return id;
    }

    // Whether the server lets go of a session within a second (a kill takes effect asynchronously).
    bool SessionEnds(unsigned long id) {
        // 50 looks with 20 ms between them make up the second. The list is asked for through
        // `raw`, so looking does not use the query's own connection.
        for (int i = 0; i < 50; ++i) {
            const auto ids = raw->SessionIds();
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

TEST_F(MyQueryTest, SelectOpensWithAllRows) {
    Run("SELECT id, name FROM " + table + " ORDER BY id");
    ASSERT_TRUE(query->Active());
    EXPECT_EQ(query->RowsAffected(), -1);
    EXPECT_EQ(query->RecordCount(), 3);
    EXPECT_EQ(query->FieldCount(), 2);
    // Opening places the query on the first record, so no First() is needed before reading id 1.
    EXPECT_EQ(query->FieldByName("id")->AsInteger(), 1);
    query->Last();
    EXPECT_EQ(query->FieldByName("name")->AsString(), "c");
}

// The added condition is bracketed: unbracketed, "OR id = 1" would bring back the first row.
TEST_F(MyQueryTest, FilterSQLNarrowsTheWhereClause) {
    // The WHERE clause alone passes ids 2 and 3; joined with the filter, only 3 is left. Without
    // brackets, AND would bind tighter than OR and the result would be ids 3 and 1.
    query->SetFilterSQL("id = 3 OR id = 1");
    Run("SELECT id FROM " + table + " WHERE id > 1 ORDER BY id");
    ASSERT_TRUE(query->Active());
    EXPECT_EQ(query->RecordCount(), 1);
    EXPECT_EQ(query->FieldByName("id")->AsInteger(), 3);
}

TEST_F(MyQueryTest, StatementsWithoutRowsLeaveTheQueryClosed) {
    // No starting name is 'x', so all three rows really change.
    Run("UPDATE " + table + " SET name = 'x'");
    EXPECT_FALSE(query->Active());
    EXPECT_EQ(query->RowsAffected(), 3);
    Run("INSERT INTO " + table + " (name) VALUES ('new')");
    EXPECT_FALSE(query->Active());
    EXPECT_EQ(query->RowsAffected(), 1);
    // The starting rows took ids 1 to 3, so the next automatic id is 4.
    EXPECT_EQ(query->LastInsertId(), 4);
    Run("CREATE TEMPORARY TABLE MyQueryTest_tmp (a INT)");
    EXPECT_FALSE(query->Active());
    EXPECT_EQ(query->RowsAffected(), 0);
    // The temporary table lives in the connection's session, where the next statement runs.
    Run("SELECT COUNT(*) FROM MyQueryTest_tmp");
    EXPECT_EQ(query->Fields()[0]->AsInteger(), 0);
}

// The session keeps the timeouts of the statement before; each statement runs under its own query's.
TEST_F(MyQueryTest, EachStatementRunsUnderItsOwnQuerysTimeout) {
    TMyQuery patient;
    patient.SetConnection(connection.get());
    query->SetCommandTimeout(1);
    // This finishes well within its second; its purpose is to leave a one-second timeout behind on
    // the session that both queries share.
    Run("DO 1");
    // Two seconds is longer than the timeout left behind, so the statement would fail if
    // `patient`, whose own timeout is the default 0, did not replace it.
    patient.SetSQL("DO SLEEP(2)");
    EXPECT_NO_THROW(patient.Execute()) << "no timeout of its own, none of the query before";
    query->SetSQL("DO SLEEP(3)");
    EXPECT_FALSE(ErrorMessageOf([&] { query->Execute(); }).empty()) << "its one second again";
}

TEST_F(MyQueryTest, AfterExecuteReportsTheOutcome) {
    std::vector<bool> results;
    query->AfterExecute = [&](TCustomDADataSet*, bool result) { results.push_back(result); };
    Run("UPDATE " + table + " SET flag = 0");
    // Rows matched are counted, not rows changed: the second row's flag is already 0, so counting
    // changes would give 2.
    EXPECT_EQ(query->RowsAffected(), 3);
    query->SetSQL("UPDATE no_such_table_MyQueryTest SET a = 1");
    EXPECT_NE(ErrorMessageOf([&] { query->Execute(); }).find("doesn't exist"), std::string::npos);
    // The handler runs once for each Execute, and the failed statement reports false as well as
    // raising its error.
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
    // A failed statement leaves the count of the last successful one in place.
    EXPECT_EQ(query->RowsAffected(), 3);
    EXPECT_FALSE(query->Active());
}

// Every statement kind, successful or not, gives back exactly the connection uses it took.
TEST_F(MyQueryTest, ConnectionUsesAreBalanced) {
    // Connecting first puts the test's own use into the baseline, so each later comparison shows
    // just what the query took and gave back.
    connection->Connect();
    const int before = connection->ConnectCount();
    struct Case {
        std::string sql;
        bool fails;
    };
    // The failures differ in kind: a syntax error, an unknown column and a missing procedure.
    const std::vector<Case> cases = {
        {"SELECT id FROM " + table, false},
        {"UPDATE " + table + " SET flag = 1", false},
        {"DO 1", false},
        {"SELEC 1", true},
        {"SELECT nope FROM " + table, true},
        {"CALL no_such_proc_MyQueryTest()", true},
    };
    for (const Case& c : cases) {
        // The first case leaves its result open, so each round begins by closing whatever the one
        // before left.
        query->Close();
        query->SetSQL(c.sql);
        if (c.fails)
            EXPECT_THROW(query->Execute(), dataaccess::EMyError) << c.sql;
        else
            query->Execute();
        // For the SELECT this is checked with the result still open: an open, already read result
        // holds no use of the connection.
        EXPECT_EQ(connection->ConnectCount(), before) << c.sql;
        if (!c.fails) continue;
        // Open is a second way into the same statement and must give back its use on failure too,
        // so the failing cases go through both.
        query->Close();
        EXPECT_THROW(query->Open(), dataaccess::EMyError) << c.sql;
        EXPECT_EQ(connection->ConnectCount(), before) << "Open " << c.sql;
    }
    query->SetSQL("SELECT id FROM " + table);
    query->Open();
    query->Close();
    EXPECT_EQ(connection->ConnectCount(), before);
}

TEST_F(MyQueryTest, ValuesKeepEmptyStringsNullsBooleansAndZeroDates) {
    Run("SELECT name, flag, d FROM " + table + " ORDER BY id");
    // The field objects are looked up once and follow the current record, so the same pointers
    // give new values after each Next().
    data::TField* name = query->FieldByName("name");
    data::TField* flag = query->FieldByName("flag");
    data::TField* d = query->FieldByName("d");
    // With EnableBoolean on, as it is by default, a TINYINT(1) column becomes a boolean field.
    EXPECT_NE(dynamic_cast<data::TBooleanField*>(flag), nullptr);
    EXPECT_FALSE(name->IsNull());
    EXPECT_EQ(name->AsString(), "");
    EXPECT_TRUE(flag->AsBoolean());
    // NullForZeroDate turns '0000-00-00' into NULL, while the empty name in the same row stays an
    // empty string.
    EXPECT_TRUE(d->IsNull());
    query->Next();
    EXPECT_TRUE(name->IsNull());
    EXPECT_FALSE(flag->AsBoolean());
    EXPECT_FALSE(d->IsNull());
    query->Next();
    EXPECT_TRUE(flag->IsNull());
}

TEST_F(MyQueryTest, FieldsAsStringMakesStringFieldsAndIsRefusedWhileOpen) {
    query->Options().SetFieldsAsString(true);
    Run("SELECT id FROM " + table + " ORDER BY id");
    data::TField* id = query->FieldByName("id");
    EXPECT_EQ(id->DataType(), data::ftString);
    EXPECT_EQ(id->AsString(), "1");
    EXPECT_EQ(ErrorMessageOf([&] { query->Options().SetFieldsAsString(false); }),
              "Cannot perform this operation on an open dataset");
    // The option decides which field classes are made on opening, so it can change only on a
    // closed query. The Open() below reuses the text and now makes an integer field.
    query->Close();
    query->Options().SetFieldsAsString(false);
    query->Open();
    EXPECT_EQ(query->FieldByName("id")->DataType(), data::ftInteger);
}

// The server declares EXPLAIN's JSON column shorter than the text it sends: the field reads the
// text whole, however the query lays its columns out.
TEST_F(MyQueryTest, ATextLongerThanItsColumnDeclaresIsReadWhole) {
    const std::string explain = "EXPLAIN FORMAT=JSON SELECT dt.n FROM (SELECT name AS n, MIN(id) AS m FROM " +
                                table + " GROUP BY name) AS dt WHERE dt.m = 2";
    // The text read over the separate session is the reference. The length check below makes sure
    // it is long enough for a cut to show.
    const std::string expected = raw->Scalar(explain);
    ASSERT_GT(expected.size(), 400u);
    for (const bool unicode : {false, true})
        for (const bool asString : {false, true}) {
            SCOPED_TRACE(std::string(unicode ? "unicode" : "bytes") + (asString ? ", fields as string" : ""));
            query->Close();
            // Dropping the connection makes the next Run connect again, so each of the four
            // combinations starts under its own UseUnicode setting.
            connection->Disconnect();
            connection->Options().SetUseUnicode(unicode);
            query->Options().SetFieldsAsString(asString);
            Run(explain);
            data::TField* field = query->Fields()[0];
            EXPECT_EQ(field->AsString(), expected);
            // The value is read by two routes, as a string and as a variant, and neither may cut
            // it.
            EXPECT_EQ(field->Value().AsString(), expected);
        }
}

TEST_F(MyQueryTest, FieldDescriptorGivesTheMySQLTypeAndFlags) {
    Run("SELECT id, name FROM " + table);
    auto* id = dynamic_cast<dataaccess::TMySQLFieldDesc*>(query->GetFieldDesc(query->FieldByName("id")));
    auto* name = dynamic_cast<dataaccess::TMySQLFieldDesc*>(query->GetFieldDesc(query->FieldByName("name")));
    // The casts give null for any other descriptor class, so these checks must stop the test
    // before the pointers are used.
    ASSERT_NE(id, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(id->MySQLType, 3); // LONG
    EXPECT_TRUE(id->IsPrimaryKey);
    EXPECT_TRUE(id->IsAutoIncrement);
    EXPECT_EQ(name->MySQLType, 253); // VAR_STRING
    EXPECT_FALSE(name->IsPrimaryKey);
    EXPECT_EQ(query->FieldByName("id")->Origin(), table + ".id");
}

TEST_F(MyQueryTest, OpenWithoutLinesRefusesAndEmptyTextGoesToTheServer) {
    EXPECT_EQ(ErrorMessageOf([&] { query->Open(); }), "No SQL statement provided");
    // 0 would mean that OnError was not called. 1065 is the server's own code for an empty query,
    // which shows that the blank text was really sent, unlike the query without lines above.
    int code = 0;
    connection->OnError = [&](data::TComponent*, dataaccess::EDAError& e, bool&) { code = e.ErrorCode(); };
    query->SetSQL("   ");
    EXPECT_THROW(query->Execute(), dataaccess::EMyError);
    EXPECT_EQ(code, 1065);
}

TEST_F(MyQueryTest, MultiStatementTextOpensOnTheResultWithRows) {
    raw->Execute("DROP PROCEDURE IF EXISTS " + table + "_p");
    raw->Execute("CREATE PROCEDURE " + table + "_p() BEGIN UPDATE " + table +
                 " SET flag = 1; SELECT COUNT(*) AS n FROM " + table + " WHERE flag = 1; END");
    // The call first yields the UPDATE's outcome, without rows, and then the SELECT's result. The
    // query must move past the first to open on the second, which counts all three rows because
    // the UPDATE set every flag to 1.
    Run("CALL " + table + "_p()");
    ASSERT_TRUE(query->Active());
    EXPECT_EQ(query->FieldByName("n")->AsInteger(), 3);
    query->Close();
    Run("DO 1; SELECT 7 AS seven");
    ASSERT_TRUE(query->Active());
    EXPECT_EQ(query->FieldByName("seven")->AsInteger(), 7);
    raw->Execute("DROP PROCEDURE IF EXISTS " + table + "_p");
}

TEST_F(MyQueryTest, UniDirectionalReadsForwardInTheConnectionsSession) {
    // The seq_1_to_N tables come from MariaDB's Sequence engine, so the server must provide it. 60
    // added rows and the 3 starting ones make the 63 expected below.
    raw->Execute("INSERT INTO " + table + " (name) SELECT CONCAT('n', seq) FROM seq_1_to_60");
    query->SetUniDirectional(true);
    query->Options().SetCreateConnection(false);
    query->SetFetchRows(10);
    // A user variable belongs to one session, so reading 42 back through the query proves that it
    // shares the connection's.
    connection->ExecuteSQL("SET @MyQueryTest_v = 42");
    Run("SELECT id, @MyQueryTest_v AS v, CONNECTION_ID() AS cid FROM " + table + " ORDER BY id");
    ASSERT_TRUE(query->Active());
    EXPECT_FALSE(query->FetchAll());
    EXPECT_EQ(query->FieldByName("v")->AsInteger(), 42);
    // Counting starts at 1 because opening already stands on the first record.
    int rows = 1;
    int64_t last = query->FieldByName("id")->AsInteger();
    for (query->Next(); !query->Eof(); query->Next()) {
        // The ids must rise but need not be consecutive, since a multi-row insert may leave gaps.
        // Together with the total, this shows that no row is lost or repeated where one block of
        // 10 gives way to the next.
        EXPECT_GT(query->FieldByName("id")->AsInteger(), last);
        last = query->FieldByName("id")->AsInteger();
        ++rows;
    }
    EXPECT_EQ(rows, 63);
    // Only the block being read is kept: moving back reports the beginning.
    query->Prior();
    query->Prior();
    EXPECT_TRUE(query->Bof());
    query->Close();
    // The session the query used is the connection's own.
    query->SetUniDirectional(false);
    Run("SELECT CONNECTION_ID()");
    const int64_t own = query->Fields()[0]->AsLargeInt();
    query->Close();
    query->SetUniDirectional(true);
    Run("SELECT CONNECTION_ID()");
    EXPECT_EQ(query->Fields()[0]->AsLargeInt(), own);
}

// Reading on demand over a second session: a close with rows unread kills that session, and
// reopening and refreshing after it work on a fresh one while the connection's own stays.
TEST_F(MyQueryTest, FetchSessionSurvivesReopenAndRefresh) {
    raw->Execute("INSERT INTO " + table + " (name) SELECT CONCAT('n', seq) FROM seq_1_to_200");
    // Taken before the settings change, as the id that the separate reading session must differ
    // from.
    const int64_t own = SessionOfQuery();
    query->SetFetchAll(false);
    query->SetFetchRows(10);
    query->SetSQL("SELECT id, CONNECTION_ID() AS cid FROM " + table + " ORDER BY id");
    query->Open();
    const auto first = static_cast<unsigned long>(query->FieldByName("cid")->AsLargeInt());
    EXPECT_NE(first, static_cast<unsigned long>(own));
    // With blocks of 10 out of 203 rows, most rows are still unread here, which is the case where
    // the session is ended.
    query->Close();
    EXPECT_TRUE(SessionEnds(first));
    query->Open();
    query->Next();
    query->Refresh();
    ASSERT_TRUE(query->Active());
    EXPECT_EQ(query->FieldByName("id")->AsInteger(), 2); // the current record is kept
    EXPECT_NE(query->FieldByName("cid")->AsLargeInt(), own);
    // Counting starts on record 2, where Refresh left the query, so 203 rows give 202.
    int rows = 0;
    for (; !query->Eof(); query->Next())
        ++rows;
    EXPECT_EQ(rows, 202);
    query->Close();
    EXPECT_EQ(SessionOfQuery(), own);
}

// Asked for one session, a query reading on demand never opens another: the server runs the
// statement, its rows still unread, in the connection's own session only.
TEST_F(MyQueryTest, WithoutCreateConnectionRowsComeOverTheOwnSession) {
    const int64_t own = SessionOfQuery();
    query->SetFetchAll(false);
    query->Options().SetCreateConnection(false);
    query->SetFetchRows(10);
    // Far more than the socket buffers hold: the server keeps writing while the query is open.
    const std::string marker = table + "_marker";
    // 20000 rows of over 1000 bytes come to more than 20 MB. The marker is in the statement text
    // so that the process list can be searched for it.
    query->SetSQL("SELECT seq, REPEAT('x', 1000) AS pad, '" + marker + "' AS m FROM seq_1_to_20000");
    query->Open();
    // The searching statement contains the marker too, so its own session has to be left out of
    // the result.
    const auto sessions = raw->Query("SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE '%" +
                                     marker + "%' AND ID <> CONNECTION_ID()");
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0][0], std::to_string(own));
    query->Close();
    // Closing with rows unread must not cost the connection its session here, as there is no
    // second one to give up.
    EXPECT_EQ(SessionOfQuery(), own);
}

TEST_F(MyQueryTest, ExecuteWhileExecutingRaises) {
    query->SetSQL("SELECT SLEEP(1)");
    std::thread worker([&] { query->Execute(); });
    // Waiting for the flag makes sure that the second call comes while the first is running;
    // SLEEP(1) keeps that window open long enough.
    while (!query->Executing())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The message is kept and compared after join(), so that the worker is finished before
    // anything is judged. The refused call must not disturb the first, whose result is open at the
    // end.
    const std::string error = ErrorMessageOf([&] { query->Execute(); });
    worker.join();
    EXPECT_EQ(error, "Cannot execute a statement that is still executing");
    EXPECT_TRUE(query->Active());
}

TEST_F(MyQueryTest, StringAndMemoFieldsComeFromTheDefaultClassTable) {
    // The subclasses add no behaviour; they exist so that dynamic_cast can tell whether the class
    // table was consulted.
    struct WideString : data::TStringField {
        using TStringField::TStringField;
    };
    struct WideMemo : data::TMemoField {
        using TMemoField::TMemoField;
    };
    // The table is shared beyond this query, so the old entries are saved and put back both on
    // success and when Run throws; otherwise later tests would get these local classes.
    const data::TFieldClass oldString = data::DefaultFieldClass(data::ftString);
    const data::TFieldClass oldMemo = data::DefaultFieldClass(data::ftMemo);
    data::SetDefaultFieldClass(data::ftString, &data::FieldClassOf<WideString>);
    data::SetDefaultFieldClass(data::ftMemo, &data::FieldClassOf<WideMemo>);
    try {
        // The cast to 70000 characters makes a column too long for a string field, so it arrives
        // as a memo.
        Run("SELECT name, CAST(name AS CHAR(70000)) AS memo FROM " + table + " ORDER BY id");
    } catch (...) {
        data::SetDefaultFieldClass(data::ftString, oldString);
        data::SetDefaultFieldClass(data::ftMemo, oldMemo);
        throw;
    }
    data::SetDefaultFieldClass(data::ftString, oldString);
    data::SetDefaultFieldClass(data::ftMemo, oldMemo);
    // The fields were created when Run opened the query, so restoring the table beforehand does
    // not change their classes.
    EXPECT_NE(dynamic_cast<WideString*>(query->FieldByName("name")), nullptr);
    EXPECT_NE(dynamic_cast<WideMemo*>(query->FieldByName("memo")), nullptr);
}

} // namespace
} // namespace components
