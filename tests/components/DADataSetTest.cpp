/*
 * Checks two things about a query: how the text it is given becomes the text its server command
 * runs, and when it takes and gives back a use of its connection. The DADataSetTextTest cases work
 * on a query without a connection and compare FinalSQL with the text of the server command. The
 * DADataSetTest cases run over a table with the ids 1 to 63 and, where uses matter, compare
 * ConnectCount with a base read right after Connect, before the query does anything. A count above
 * the base means the query still holds the connection.
 */
#include "components/uMyConnection.h"
#include "components/uMyQuery.h"
#include "ComponentsTestSupport.h"
#include "dataaccess/server/uCRCommand.h"
#include "dataaccess/server/uCRRecordSet.h"
#include "platform/data/DataLink.h"
#include "support/ErrorText.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace components {
namespace {

using testsupport::ErrorMessageOf;

TEST(DADataSetTextTest, FinalTextKeepsMacroAndParameterTextWhenChecksAreOff) {
    TMyQuery query;
    // With the checks on, &mask right after a column name is taken for a macro, not for a bitwise
    // and. It has no value, so it expands to nothing and "flags&mask" becomes "flags". The blanks
    // and line breaks at the end are cut as well.
    query.SetSQL("SELECT flags&mask, :p FROM f \r\n\t ");
    EXPECT_EQ(query.Macros().Count(), 1);
    EXPECT_EQ(query.FinalSQL(), "SELECT flags, :p FROM f");
    // Turning the check off also drops the macro already found and brings back the text as it was
    // written. The cut at the end of the text does not depend on the checks, so it stays.
    query.SetMacroCheck(false);
    query.SetParamCheck(false);
    EXPECT_EQ(query.Macros().Count(), 0);
    EXPECT_EQ(query.FinalSQL(), "SELECT flags&mask, :p FROM f");
}

// The server command runs the final text, whether the text set whole stands as it is or not.
TEST(DADataSetTextTest, ServerCommandGetsTheFinalText) {
    // An empty filter means that none is set. A null sent means the exact text is left open: the
    // case then only asks that it equals FinalSQL and contains the filter.
    struct TCase {
        const char* text;
        const char* filter;
        const char* sent;
    };
    // The last case keeps two blanks after SELECT, because an empty macro takes away only its own
    // name and not the blanks around it.
    const TCase cases[] = {
        {"SELECT a FROM t WHERE id = 7", "", "SELECT a FROM t WHERE id = 7"},
        {"SELECT a FROM t \r\n\t ", "", "SELECT a FROM t"},
        {"SELECT a FROM t", "a = 1", nullptr},
        {"SELECT &cols FROM t", "", "SELECT  FROM t"},
    };
    for (const TCase& c : cases) {
        TMyQuery query;
        query.SetSQL(c.text);
        if (*c.filter) query.SetFilterSQL(c.filter);
        // The text is read from the server command first, so it must be up to date without a call
        // to FinalSQL having assembled it.
        const std::string sent = query.Command().ICommand()->SQL();
        EXPECT_EQ(sent, query.FinalSQL()) << c.text;
        if (c.sent) {
            EXPECT_EQ(sent, c.sent) << c.text;
        }
        if (*c.filter) {
            EXPECT_NE(sent.find(c.filter), std::string::npos) << sent;
        }
        // A new text set whole is assembled again with what the data set adds.
        query.SetSQL("SELECT b FROM u");
        EXPECT_EQ(query.Command().ICommand()->SQL(), query.FinalSQL()) << c.text;
    }
}

TEST(DADataSetTextTest, FilterSQLIsStoredWithoutSurroundingBlanks) {
    TMyQuery query;
    // Blanks and line breaks go at both ends here, while those inside the condition stay.
    query.SetFilterSQL("  a = 1 \n");
    EXPECT_EQ(query.FilterSQL(), "a = 1");
}

TEST(DADataSetTextTest, UpdateStatementsExistForTheEditingTypes) {
    TMyQuery query;
    for (TStatementType type : {stInsert, stUpdate, stDelete, stLock, stRefresh})
        EXPECT_NE(query.GetUpdateSQL(type), nullptr) << static_cast<int>(type);
    // These types have no update statement of their own, so callers must be ready for a null
    // result.
    for (TStatementType type : {stQuery, stCustom, stBatchUpdate})
        EXPECT_EQ(query.GetUpdateSQL(type), nullptr) << static_cast<int>(type);
    rtl::TStringList lines;
    lines.SetText("UPDATE t SET a = &value");
    // The macro stands only in the update statement, yet it is found through the Macros of the
    // query, so one list serves the query's text and its update statements.
    query.SetUpdateSQL(stUpdate, lines);
    EXPECT_NE(query.Macros().FindMacro("value"), nullptr);
}

// A query over 63 rows of a table of its own.
class DADataSetTest : public testing::TableQueryTest {
protected:
    void SetUp() override {
        // seq_1_to_63 is a table of MariaDB's Sequence engine that yields the whole numbers from 1
        // to 63. The tests below count on that number of rows and on the ids 5 and 7 being there.
        CreateTable("DADataSetTest_", "id INT PRIMARY KEY", "SELECT seq FROM seq_1_to_63");
        if (!query) return; // no server
        query->SetSQL("SELECT id FROM " + table + " ORDER BY id");
    }
};

// Rows still to be read hold one use of the connection; reading the last one or closing gives it
// back.
TEST_F(DADataSetTest, PendingRowsHoldTheConnectionUntilReadOrClosed) {
    // Blocks of 10 rows without FetchAll leave 53 of the 63 rows unread after Open, which is what
    // keeps the connection in use.
    query->SetFetchAll(false);
    query->SetFetchRows(10);
    // Without this the query would read over another session, and the count of this connection
    // would not show the use.
    query->Options().SetCreateConnection(false);
    int fetches = 0;
    query->AfterFetch = [&](TCustomDADataSet*) { ++fetches; };
    connection->Connect();
    const int base = connection->ConnectCount();
    query->Open();
    EXPECT_EQ(connection->ConnectCount(), base + 1);
    EXPECT_FALSE(query->Fetched());
    query->Close();
    EXPECT_EQ(connection->ConnectCount(), base);

    // The second round ends the reading by reaching the last row instead of by closing. The use is
    // given back there, and the Close that follows must not give it back a second time.
    query->Open();
    query->Last();
    EXPECT_EQ(query->RecordCount(), 63);
    EXPECT_TRUE(query->Fetched());
    EXPECT_EQ(connection->ConnectCount(), base);
    // 63 rows in blocks of 10 make six full blocks and one of 3, so seven fetches. The counter
    // also holds those of the first Open, hence a lower bound and not an exact number.
    EXPECT_GE(fetches, 7);
    query->Close();
    EXPECT_EQ(connection->ConnectCount(), base);
}

// Preparing twice must not count twice: the count stays at base + 1 after the second Prepare, so a
// single UnPrepare is enough to bring it back to base.
TEST_F(DADataSetTest, PrepareHoldsOneUseUntilUnPrepare) {
    connection->Connect();
    const int base = connection->ConnectCount();
    query->Prepare();
    EXPECT_TRUE(query->Prepared());
    EXPECT_EQ(connection->ConnectCount(), base + 1);
    query->Prepare();
    EXPECT_EQ(connection->ConnectCount(), base + 1);
    query->UnPrepare();
    EXPECT_FALSE(query->Prepared());
    EXPECT_EQ(connection->ConnectCount(), base);
}

// A new text drops whatever the query held of the last one, however little that was, and is what
// runs next: a query that scans for nothing and was answered by a status alone keeps nothing.
TEST_F(DADataSetTest, ANewTextDropsWhatTheLastOneLeft) {
    // Gives the two rows 1 and 2, which differ in number and value from the single row 5 of the
    // next text, so rows left over would show.
    const std::string rows = "SELECT id FROM " + table + " WHERE id < 3 ORDER BY id";
    // Each leave function brings a fresh query into one state and returns without tidying up. The
    // loop below then sets a new text on it and expects the same result whatever the state was.
    struct TCase {
        const char* name;
        std::function<void(TMyQuery&)> leave;
    };
    const TCase cases[] = {
        {"answered by its status",
         [](TMyQuery& q) {
             q.SetSQL("DO 1");
             // SendAhead returns true when the reply was a status alone and nothing is left to
             // read. For a select it returns false, as in the case "its reply waiting" below.
             EXPECT_TRUE(q.SendAhead());
         }},
        {"open on its rows",
         [&](TMyQuery& q) {
             q.SetSQL(rows);
             q.Open();
         }},
        {"its rows read and closed",
         [&](TMyQuery& q) {
             q.SetSQL(rows);
             q.Open();
             q.Close();
         }},
        {"its fields described",
         [&](TMyQuery& q) {
             q.SetSQL(rows);
             q.FieldDefs().Update();
         }},
        {"prepared",
         [&](TMyQuery& q) {
             q.SetSQL(rows);
             q.Prepare();
         }},
        {"its reply waiting",
         [&](TMyQuery& q) {
             q.SetSQL(rows);
             EXPECT_FALSE(q.SendAhead());
         }},
        {"further results waiting",
         [&](TMyQuery& q) {
             // Two statements in one text: Open shows the rows of the first while the result of
             // the second is still unread on the connection.
             q.SetSQL(rows + ";" + rows);
             q.Open();
         }},
    };
    connection->Connect();
    const int base = connection->ConnectCount();
    const std::string next = "SELECT id FROM " + table + " WHERE id = 5";
    for (const TCase& c : cases) {
        TMyQuery query;
        query.SetConnection(connection.get());
        // Both checks are off so that the text is not scanned for anything, which is the situation
        // this test is about.
        query.SetParamCheck(false);
        query.SetMacroCheck(false);
        query.Options().SetCreateConnection(false);
        c.leave(query);
        // SetSQL returns whether the text changed. The call has to drop the state by itself, as
        // neither Close nor UnPrepare comes before it.
        EXPECT_TRUE(query.SetSQL(next)) << c.name;
        EXPECT_FALSE(query.Active()) << c.name;
        EXPECT_FALSE(query.Prepared()) << c.name;
        EXPECT_FALSE(query.FieldDefs().Updated()) << c.name;
        // A use held by a waiting reply, unread rows or a prepared statement must have been given
        // back by SetSQL alone.
        EXPECT_EQ(connection->ConnectCount(), base) << c.name;
        EXPECT_EQ(query.Command().ICommand()->SQL(), next) << c.name;
        query.Open();
        EXPECT_EQ(query.RecordCount(), 1) << c.name;
        EXPECT_EQ(query.Fields()[0]->AsInteger(), 5) << c.name;
        // The same text again is no change.
        EXPECT_FALSE(query.SetSQL(next)) << c.name;
    }
}

// A query that scans its text scans each new one, after a statement answered by its status too.
TEST_F(DADataSetTest, ANewTextIsScannedForParametersAndMacros) {
    query->SetSQL("DO 1");
    query->Execute();
    // The macro more gets no value and expands to nothing, so only the condition on :id is left to
    // act.
    query->SetSQL("SELECT id FROM " + table + " WHERE id = :id &more");
    ASSERT_EQ(query->Params().Count(), 1);
    EXPECT_EQ(query->Params()[0]->Name(), "id");
    ASSERT_EQ(query->Macros().Count(), 1);
    query->Params()[0]->SetAsInteger(7);
    query->Open();
    EXPECT_EQ(query->Fields()[0]->AsInteger(), 7);
    query->Close();
    // With the checks off again the next texts go out as they are, and no macro of an earlier text
    // may remain in the list.
    query->SetMacroCheck(false);
    query->SetParamCheck(false);
    query->SetSQL("DO 2");
    query->Execute();
    query->SetSQL("DO 3");
    EXPECT_EQ(query->Macros().Count(), 0);
    EXPECT_EQ(query->Command().ICommand()->SQL(), "DO 3");
}

// These settings shape how rows are read, so changing one under an open query must raise an error
// and not wait for the next Open.
TEST_F(DADataSetTest, OpenOptionsAreRefusedWhileOpen) {
    query->Open();
    const std::string open = "Cannot perform this operation on an open dataset";
    EXPECT_EQ(ErrorMessageOf([&] { query->Options().SetLongStrings(false); }), open);
    EXPECT_EQ(ErrorMessageOf([&] { query->SetUniDirectional(true); }), open);
    EXPECT_EQ(ErrorMessageOf([&] { query->SetFetchRows(5); }), open);
    EXPECT_EQ(ErrorMessageOf([&] { query->Options().SetEnableBoolean(false); }), open);
}

TEST_F(DADataSetTest, RefreshReadsTheRowsAgain) {
    query->Open();
    // The rows are deleted behind the query's back, so it can learn of it only by reading again.
    // The ids 1 to 3 remain.
    raw->Execute("DELETE FROM " + table + " WHERE id > 3");
    query->Refresh();
    EXPECT_EQ(query->RecordCount(), 3);
    EXPECT_EQ(query->RowsAffected(), -1);
}

// With CreateConnection on, a query that does not fetch all rows reads over a session of its own.
TEST_F(DADataSetTest, SecondSession) {
    connection->Connect();
    // The server answers with the id of the session that runs the statement, so two different
    // answers prove two sessions.
    query->SetSQL("SELECT CONNECTION_ID()");
    query->Open();
    const int64_t own = query->Fields()[0]->AsLargeInt();
    query->Close();
    // A query that only moves forward does not fetch all rows at once, which makes the second Open
    // use a session of its own.
    query->SetUniDirectional(true);
    query->Open();
    EXPECT_NE(query->Fields()[0]->AsLargeInt(), own);
}

// A query sent again runs in the transaction its connection uses at that send, not in the one it
// was bound to before, and each send gives back the use of the connection it took.
TEST_F(DADataSetTest, AQuerySentAgainRunsInTheTransactionUsedNow) {
    connection->Connect();
    const int base = connection->ConnectCount();
    query->SetSQL("DO 1");
    // Sends the query once and checks that its server command is bound to the given transaction
    // and that the use is back. An ASSERT in here leaves only the lambda, and the test goes on
    // with its next line.
    const auto sendsIn = [&](const TDATransaction* transaction) {
        ASSERT_NE(transaction, nullptr);
        EXPECT_TRUE(query->SendAhead());
        const dataaccess::TCRCommand& command = *query->RecordSet()->Command();
        EXPECT_EQ(command.Connection(), connection->IConnection());
        EXPECT_EQ(command.Transaction(), transaction->ITransaction());
        EXPECT_EQ(connection->ConnectCount(), base);
    };
    // Sending twice covers both the first binding and the repeated send with nothing changed in
    // between.
    sendsIn(connection->InternalTransaction());
    sendsIn(connection->InternalTransaction());

    auto other = std::make_unique<TMyTransaction>(nullptr);
    connection->SetDefaultTransaction(other.get());
    connection->StartTransaction();
    ASSERT_NE(other->ITransaction(), nullptr);
    // If both components shared one server transaction, the checks below would pass even with the
    // old binding.
    ASSERT_NE(other->ITransaction(), connection->InternalTransaction()->ITransaction());
    sendsIn(other.get());
    sendsIn(other.get());
    connection->Rollback();

    // The local transaction is taken out of use before it goes out of scope, and the connection
    // falls back to its internal one.
    connection->SetDefaultTransaction(nullptr);
    sendsIn(connection->InternalTransaction());
}

TEST_F(DADataSetTest, ConnectionGoingFirstLeavesTheQueryUsable) {
    query->Open();
    // The connection is destroyed while the query is open on it. The query must let go of its
    // pointer, so that a later Execute reports a missing connection and does not reach into a
    // destroyed object.
    connection.reset();
    EXPECT_EQ(query->Connection(), nullptr);
    EXPECT_EQ(ErrorMessageOf([&] { query->Execute(); }), "Connection is not defined");
}

} // namespace
} // namespace components
