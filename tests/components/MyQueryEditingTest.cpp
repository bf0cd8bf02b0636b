/*
 * Drives a query component through editing, locking, refreshing, filtering and master/detail work
 * on real tables. The fixture gives each test two tables named after it, one with an
 * auto-increment key and one without, and two ways to the server: the component's connection,
 * which is under test, and a raw session that plays the other user and reads what was stored. A
 * typical test opens the table, changes a record, posts, and compares the query's view with the
 * raw one. Work that hangs on a timer happens only while PumpUntil serves the queue. The
 * UpdateSQLTest cases need no server and look at how update objects are linked and copied.
 */
#include "components/uDAUpdateSQL.h"
#include "components/uDBAccessUtils.h"
#include "components/uMyCommand.h"
#include "components/uMyConnection.h"
#include "components/uMyQuery.h"
#include "components/uMyUpdateSQL.h"
#include "ComponentsTestSupport.h"
#include "platform/data/DataLink.h"
#include "platform/rtl/Threads.h"
#include "support/ErrorText.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace components {
namespace {

using testing::NewConnection;
using testsupport::ErrorMessageOf;
using testsupport::RawSession;

// Serves the UI thread's queue (timer ticks) until `until` has passed since `start`.
void PumpUntil(std::chrono::steady_clock::time_point start, std::chrono::milliseconds until) {
    // The limit counts from `start`, not from the call, so successive calls can share one clock:
    // limits of 300 and 1000 ms from the same start make the second call pump for about 700 ms.
    while (std::chrono::steady_clock::now() - start < until)
        rtl::CheckSynchronize(10);
}

// Links a detail to the table's id by its m column, without parameters.
void LinkByFields(TMyQuery& detail) {
    // "id" names the master's column and "m" the detail's. The detail's SQL then carries no :id;
    // the link rests on these two names.
    detail.SetMasterFields("id");
    detail.SetDetailFields("m");
}

// Editing a query over a table of its own: t (id auto-increment key, name), and k without a key.
class MyQueryEditingTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = VELTRANE_REQUIRE_SERVER();
        // Test names are unique within the fixture, so tests do not meet in the same tables.
        const std::string suffix = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        table = "Edit_" + suffix;
        keyless = "EditK_" + suffix;
        raw = std::make_unique<RawSession>(settings, settings.database);
        // A run that broke off may have left its tables behind.
        raw->Execute("DROP TABLE IF EXISTS " + table + ", " + keyless);
        raw->Execute("CREATE TABLE " + table +
                     " (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB");
        // The ids come from the auto-increment: a is 1, b is 2 and c is 3. The tests rely on these
        // numbers.
        raw->Execute("INSERT INTO " + table + " (name) VALUES ('a'), ('b'), ('c')");
        raw->Execute("CREATE TABLE " + keyless + " (name VARCHAR(20)) ENGINE=InnoDB");
        // The two equal rows cannot be told apart without a key, while 'one' can be found by its
        // value.
        raw->Execute("INSERT INTO " + keyless + " VALUES ('dup'), ('dup'), ('one')");
        connection = NewConnection(settings);
        query = std::make_unique<TMyQuery>();
        // Error texts of the data set start with this name, as in "Q: Cannot modify a read-only
        // dataset".
        query->SetName("Q");
        query->SetConnection(connection.get());
    }

    // Opens the table as the master and a detail query over the keyless table, made again with these
    // columns and rows; `configure` readies the detail before it gets its master and opens.
    TMyQuery& OpenMasterDetail(const std::string& columns, const std::string& rows, const std::string& sql,
                               const std::function<void(TMyQuery&)>& configure = {}) {
        // The keyless table from SetUp has the wrong columns for a detail, so it is replaced under
        // the same name, which TearDown drops anyway.
        raw->Execute("DROP TABLE IF EXISTS " + keyless);
        raw->Execute("CREATE TABLE " + keyless + " (" + columns + ")");
        raw->Execute("INSERT INTO " + keyless + " VALUES " + rows);
        // The master is open and stands on id 1 before the detail opens, so the detail's first
        // rows are those for 1.
        OpenTable();
        masterSource = std::make_unique<data::TDataSource>(nullptr);
        masterSource->SetDataSet(query.get());
        detail = std::make_unique<TMyQuery>();
        detail->SetConnection(connection.get());
        detail->SetSQL(sql);
        // Has to come before Open, because options such as LocalMasterDetail are refused on an
        // open data set.
        if (configure) configure(*detail);
        detail->SetMasterSource(masterSource.get());
        detail->Open();
        return *detail;
    }

    void TearDown() override {
        // Users go before what they use: the detail points to the source, the source to the master
        // query, and both queries to the connection. Closing the connection before the DROP also
        // ends a transaction that could make the raw session wait for the tables.
        detail.reset();
        masterSource.reset();
        query.reset();
        connection.reset();
        // The raw session is null when SetUp ended before creating it.
        if (raw) raw->Execute("DROP TABLE IF EXISTS " + table + ", " + keyless);
    }

    void OpenTable() {
        // Some tests call this on a query that is already open, to start over with fresh rows or a
        // new option.
        query->SetSQL("SELECT id, name FROM " + table + " ORDER BY id");
        query->Open();
    }

    std::string Names() {
        // Read over the raw session, so a change that was made but not committed does not show up
        // here. A NULL name appears as the word NULL.
        std::string result;
        for (const auto& row : raw->Query("SELECT name FROM " + table + " ORDER BY id"))
            result += (result.empty() ? "" : ",") + row[0].value_or("NULL");
        return result;
    }

    testsupport::ServerSettings settings;
    std::string table, keyless;
    std::unique_ptr<RawSession> raw;
    std::unique_ptr<TMyConnection> connection;
    std::unique_ptr<TMyQuery> query;
    // This source and the detail below exist only after OpenMasterDetail; elsewhere they stay
    // null, which the resets in TearDown accept.
    std::unique_ptr<data::TDataSource> masterSource;
    std::unique_ptr<TMyQuery> detail;
};

TEST_F(MyQueryEditingTest, PostsUpdateInsertWithIdentityAndDelete) {
    OpenTable();
    query->Next();
    query->Edit();
    query->FieldByName("name")->SetAsString("B2");
    query->Post();
    EXPECT_EQ(Names(), "a,B2,c");

    query->Append();
    query->FieldByName("name")->SetAsString("d");
    query->Post();
    // The test never sets id. The 4 is the server's auto-increment value, brought back into the
    // record by the insert.
    EXPECT_EQ(query->FieldByName("id")->AsInteger(), 4);
    EXPECT_EQ(raw->Scalar("SELECT name FROM " + table + " WHERE id = 4"), "d");

    query->First();
    query->Delete();
    EXPECT_EQ(Names(), "B2,c,d");
    // Three rows, plus the appended one, minus the deleted one.
    EXPECT_EQ(query->RecordCount(), 3);
}

TEST_F(MyQueryEditingTest, AccessUtilsReachTheUpdateQueryOfTheLastStatement) {
    OpenTable();
    // The update query does not exist until a change has been posted.
    EXPECT_EQ(TDBAccessUtils::UpdateQuery(query.get()), nullptr);
    query->Edit();
    query->FieldByName("name")->SetAsString("A2");
    query->Post();
    const auto* update = dynamic_cast<TCustomDADataSet*>(TDBAccessUtils::UpdateQuery(query.get()));
    ASSERT_NE(update, nullptr);
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // UPDATE.
    EXPECT_EQ(update->SQL().Text().rfind("UPDATE", 0), 0u) << update->SQL().Text();
}

TEST_F(MyQueryEditingTest, StrictUpdateRefusesAChangeThatMatchesNoRow) {
    OpenTable();
    // The query still shows row 1, so its UPDATE will run but match nothing.
    raw->Execute("DELETE FROM " + table + " WHERE id = 1");
    query->Edit();
    query->FieldByName("name")->SetAsString("gone");
    EXPECT_EQ(ErrorMessageOf([&] { query->Post(); }), "Update failed. Found 0 records");
    // The failed Post leaves the record in edit state; it has to be given up before the option is
    // tried anew.
    query->Cancel();
    query->Options().SetStrictUpdate(false);
    query->Edit();
    query->FieldByName("name")->SetAsString("gone");
    query->Post();
    // Without the strict check the same change passes quietly, and the missing row is not written
    // back.
    EXPECT_EQ(Names(), "b,c");
}

// Without a key the row is identified by its values; two equal rows are refused before anything runs.
TEST_F(MyQueryEditingTest, KeylessChangeOfADuplicateIsRefusedBeforeItRuns) {
    // Sorted by name the rows are dup, dup, one: the cursor starts on an ambiguous row, and Last
    // moves to the only one that its value identifies.
    query->SetSQL("SELECT name FROM " + keyless + " ORDER BY name");
    query->Open();
    query->Edit();
    query->FieldByName("name")->SetAsString("x");
    EXPECT_EQ(ErrorMessageOf([&] { query->Post(); }), "Update failed. Found 2 records");
    query->Cancel();
    EXPECT_EQ(raw->Scalar("SELECT COUNT(*) FROM " + keyless + " WHERE name = 'dup'"), "2");
    EXPECT_EQ(ErrorMessageOf([&] { query->Delete(); }), "Update failed. Found 2 records");
    EXPECT_EQ(raw->Scalar("SELECT COUNT(*) FROM " + keyless), "3");
    query->Last();
    query->Edit();
    query->FieldByName("name")->SetAsString("single");
    query->Post();
    EXPECT_EQ(raw->Scalar("SELECT COUNT(*) FROM " + keyless + " WHERE name = 'single'"), "1");
}

// A user's update text that hits several rows is rolled back, not reported after commit.
TEST_F(MyQueryEditingTest, StrictUpdateChecksBeforeCommit) {
    rtl::TStringList lines;
    // The edited record has OLD_id 1, so `id >= 1` matches all three rows where the check wants
    // one.
    lines.SetText("UPDATE " + table + " SET name = :name WHERE id >= :OLD_id");
    query->SetUpdateSQL(stUpdate, lines);
    OpenTable();
    query->Edit();
    query->FieldByName("name")->SetAsString("z");
    EXPECT_EQ(ErrorMessageOf([&] { query->Post(); }), "Update failed. Found 3 records");
    query->Cancel();
    // All names are unchanged on the server, which shows that the update of three rows was undone
    // and not merely reported.
    EXPECT_EQ(Names(), "a,b,c");
}

TEST_F(MyQueryEditingTest, RefreshOfTwoRowsFails) {
    rtl::TStringList lines;
    // A bare WHERE clause will do as refresh text; the query supplies the rest of the SELECT. This
    // one matches ids 1 and 2.
    lines.SetText("WHERE id <= 2");
    query->SetUpdateSQL(stRefresh, lines);
    OpenTable();
    EXPECT_EQ(ErrorMessageOf([&] { query->RefreshRecord(); }), "Refresh failed. Found 2 records");
    raw->Execute("UPDATE " + table + " SET name = 'A' WHERE id = 1");
    lines.SetText("WHERE id = :id");
    query->SetUpdateSQL(stRefresh, lines);
    OpenTable();
    // Changed after the query was opened again, so the query still holds 'A' and can get 'A2' only
    // from RefreshRecord.
    raw->Execute("UPDATE " + table + " SET name = 'A2' WHERE id = 1");
    query->RefreshRecord();
    EXPECT_EQ(query->FieldByName("name")->AsString(), "A2");
}

// OLD_id takes the value the key had before the edit.
TEST_F(MyQueryEditingTest, OldPrefixedParameterTakesTheOldValue) {
    rtl::TStringList lines;
    lines.SetText("UPDATE " + table + " SET id = :id, name = :name WHERE id = :OLD_id");
    query->SetUpdateSQL(stUpdate, lines);
    OpenTable();
    // The key field has to be writable before the edit can give it a new value.
    query->FieldByName("id")->SetReadOnly(false);
    query->Edit();
    query->FieldByName("id")->SetAsInteger(10);
    query->FieldByName("name")->SetAsString("ten");
    // Runs with :id = 10 and :OLD_id = 1. Were OLD_id to follow the edited value, the WHERE would
    // look for row 10 and match nothing.
    query->Post();
    EXPECT_EQ(raw->Scalar("SELECT name FROM " + table + " WHERE id = 10"), "ten");
    EXPECT_EQ(raw->Scalar("SELECT COUNT(*) FROM " + table + " WHERE id = 1"), "0");
}

TEST_F(MyQueryEditingTest, CachedChangesRunInBatchesOfUpdateBatchSize) {
    query->SetCachedUpdates(true);
    query->Options().SetUpdateBatchSize(3);
    OpenTable();
    int batches = 0;
    query->AfterUpdateExecute = [&](TCustomDADataSet*, TStatementTypes types, TDAParams&) {
        // The event can report other kinds of statement too; only executions marked as a batch
        // count.
        if (types.Contains(stBatchUpdate)) ++batches;
    };
    for (int i = 0; i < 3; ++i) {
        query->Edit();
        query->FieldByName("name")->SetAsString("n" + std::to_string(i));
        query->Post();
        query->Next();
    }
    // With the three edits above this makes five pending changes. At size 3 the updates fill one
    // batch and the two inserts take a second.
    for (const char* name : {"x", "y"}) {
        query->Append();
        query->FieldByName("name")->SetAsString(name);
        query->Post();
    }
    // Posting under cached updates writes to the local store only; the server sees nothing before
    // ApplyUpdates.
    EXPECT_EQ(Names(), "a,b,c");
    query->ApplyUpdates();
    EXPECT_EQ(batches, 2);
    EXPECT_EQ(Names(), "n0,n1,n2,x,y");
}

TEST_F(MyQueryEditingTest, ApplyUpdatesNeedsAConnection) {
    TMyQuery loose;
    loose.SetCachedUpdates(true);
    EXPECT_EQ(ErrorMessageOf([&] { loose.ApplyUpdates(); }), "Connection is not defined");
}

// A pessimistic lock holds the row: a second session waits for it and gives up.
TEST_F(MyQueryEditingTest, PessimisticLockBlocksASecondSession) {
    query->SetLockMode(lmPessimistic);
    OpenTable();
    query->Edit();
    // The lock is taken by Edit, before any value is set. The short timeout makes the second
    // session give up after one second instead of the server's much longer default.
    raw->Execute("SET SESSION innodb_lock_wait_timeout = 1");
    EXPECT_ANY_THROW(raw->Execute("UPDATE " + table + " SET name = 'other' WHERE id = 1"));
    query->FieldByName("name")->SetAsString("mine");
    query->Post();
    EXPECT_EQ(Names(), "mine,b,c");
    // Succeeds only if Post released the lock; otherwise this statement would time out like the
    // first one.
    raw->Execute("UPDATE " + table + " SET name = 'free' WHERE id = 1");
}

TEST_F(MyQueryEditingTest, LockSeesAChangeByAnotherUser) {
    OpenTable();
    raw->Execute("UPDATE " + table + " SET name = 'other' WHERE id = 1");
    // Lock compares the values the query holds with the row on the server: 'a' against 'other'.
    EXPECT_EQ(ErrorMessageOf([&] { query->Lock(); }), "Record was changed by another user");
    query->SetFetchAll(false);
    // Opened again, the record matches the server, so the error that follows can come only from
    // the fetch mode.
    OpenTable();
    EXPECT_EQ(ErrorMessageOf([&] { query->Lock(); }), "Lock is not compatible with FetchAll = False");
}

// QueryRecCount: a query that reads in blocks knows the server's row count before it has them all,
// and asks again on refresh, when another session's rows count too.
TEST_F(MyQueryEditingTest, QueryRecCountGivesTheServersCountBeforeAllRowsArrive) {
    raw->Execute("INSERT INTO " + table + " (name) VALUES ('d'), ('e')");
    query->Options().SetCreateConnection(false);
    query->SetFetchAll(false);
    // Five rows are in the table and id > 1 leaves four, so a block of 2 covers just half of the
    // result.
    query->SetFetchRows(2);
    query->SetSQL("SELECT id, name FROM " + table + " WHERE id > :low ORDER BY id LIMIT 10");
    query->FindParam("low")->SetAsInteger(1);
    query->Open();
    // Without the option the count is that of the rows read so far.
    EXPECT_EQ(query->RecordCount(), 2);
    query->Close();
    query->Options().SetQueryRecCount(true);
    query->Open();
    // The server's count, taken with the same parameter, although only the first block has
    // arrived.
    EXPECT_EQ(query->RecordCount(), 4);
    raw->Execute("INSERT INTO " + table + " (name) VALUES ('f')");
    query->Refresh();
    EXPECT_EQ(query->RecordCount(), 5);
    // Reading the rest must not add the fetched rows on top of the count already known.
    query->Last();
    EXPECT_EQ(query->RecordCount(), 5);
    query->Close();
    query->SetFetchAll(true);
    query->Open();
    EXPECT_EQ(query->RecordCount(), 5);
}

// Whether a query can be edited: its columns, its update texts or objects, and the read-only modes.
TEST_F(MyQueryEditingTest, CanModifyFollowsColumnsUpdateTextsAndObjects) {
    query->Options().SetSetFieldsReadOnly(true);
    // These columns come from no table, so the query cannot build an update by itself.
    query->SetSQL("SELECT 1 AS x, 'a' AS y");
    query->Open();
    EXPECT_FALSE(query->CanModify());
    EXPECT_EQ(ErrorMessageOf([&] { query->Edit(); }), "Q: Cannot modify a read-only dataset");
    query->Close();
    rtl::TStringList lines;
    lines.SetText("UPDATE " + table + " SET name = :y WHERE id = :x");
    query->SetUpdateSQL(stUpdate, lines);
    query->Open();
    EXPECT_TRUE(query->CanModify());
    query->Close();
    // An empty list takes the update text away again, so that the next step rests on the update
    // object alone.
    query->SetUpdateSQL(stUpdate, rtl::TStringList());
    // The object holds no texts. Being attached is enough to make the query editable.
    TMyUpdateSQL update;
    query->SetUpdateObject(&update);
    query->Open();
    EXPECT_TRUE(query->CanModify());
    query->Close();
    // Unlinked before the tests of the plain table, so that the read-only results below are not
    // affected by the object.
    query->SetUpdateObject(nullptr);

    OpenTable();
    EXPECT_TRUE(query->CanModify());
    query->Close();
    query->SetReadOnly(true);
    OpenTable();
    EXPECT_FALSE(query->CanModify());
    query->Close();
    query->SetReadOnly(false);
    query->SetUniDirectional(true);
    OpenTable();
    EXPECT_FALSE(query->CanModify());
}

// Refresh keeps the cursor on the key it was on, wherever another session's changes move that row.
TEST_F(MyQueryEditingTest, RefreshStaysOnTheKeyOfTheCurrentRecord) {
    query->SetSQL("SELECT id, name FROM " + table + " ORDER BY name");
    query->Open();
    // By name the order is a, b, c, so the second record is id 2. Renamed to z it becomes the
    // third.
    query->Next();
    ASSERT_EQ(query->FieldByName("id")->AsInteger(), 2);
    raw->Execute("UPDATE " + table + " SET name = 'z' WHERE id = 2");
    int scrolls = 0;
    query->AfterScroll = [&](data::TDataSet*) { ++scrolls; };
    query->Refresh();
    EXPECT_EQ(query->FieldByName("id")->AsInteger(), 2);
    EXPECT_EQ(query->FieldByName("name")->AsString(), "z");
    EXPECT_EQ(query->RecNo(), 3);
    // Finding the key again may move the cursor several times inside the refresh, yet listeners
    // hear of one scroll.
    EXPECT_EQ(scrolls, 1);
    raw->Execute("DELETE FROM " + table + " WHERE id = 2");
    // With the key gone there is nothing to return to, and the cursor goes to the first record.
    query->Refresh();
    EXPECT_EQ(query->FieldByName("id")->AsInteger(), 1);
    EXPECT_EQ(query->RecNo(), 1);
}

// A quick refresh re-reads only rows whose TIMESTAMP is at least the newest one held, and with the
// deleted check drops the rows another session removed.
TEST_F(MyQueryEditingTest, RefreshQuickMergesChangedRowsAndDropsDeletedOnes) {
    raw->Execute("ALTER TABLE " + table +
                 " ADD ts TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP");
    // Fixed old dates, 2020-01-01 to 2020-01-03, put the newest value held well before anything
    // the raw session changes from here on. Setting ts outright overrides its ON UPDATE value.
    raw->Execute("UPDATE " + table + " SET ts = CONCAT('2020-01-0', id)");
    query->SetSQL("SELECT id, name, ts FROM " + table + " ORDER BY id");
    query->Open();
    query->Next();
    raw->Execute("UPDATE " + table + " SET name = 'A' WHERE id = 1");
    raw->Execute("INSERT INTO " + table + " (name) VALUES ('d')");
    raw->Execute("DELETE FROM " + table + " WHERE id = 3");
    int refreshes = 0;
    query->AfterRefresh = [&](data::TDataSet*) { ++refreshes; };
    query->RefreshQuick(false);
    EXPECT_EQ(refreshes, 1);
    // Rows 1 and 4 are new since 2020-01-03; row 3 still shows until the deleted check.
    EXPECT_EQ(query->RowsAffected(), 2);
    // Row 4 was added to the three held rows; row 1 was updated in place.
    EXPECT_EQ(query->RecordCount(), 4);
    // The merge leaves the cursor on the record it was on.
    EXPECT_EQ(query->FieldByName("id")->AsInteger(), 2);
    query->First();
    EXPECT_EQ(query->FieldByName("name")->AsString(), "A");
    query->Last();
    EXPECT_EQ(query->FieldByName("name")->AsString(), "d");
    EXPECT_FALSE(query->FieldByName("ts")->IsNull());

    query->First();
    query->Next();
    raw->Execute("UPDATE " + table + " SET name = 'B' WHERE id = 2");
    query->RefreshQuick(true);
    // Four rows less the deleted id 3, which only the deleted check can notice, since a missing
    // row has no newer TIMESTAMP to be found by.
    EXPECT_EQ(query->RecordCount(), 3);
    EXPECT_EQ(query->FieldByName("id")->AsInteger(), 2);
    EXPECT_EQ(query->FieldByName("name")->AsString(), "B");
    std::string ids;
    for (query->First(); !query->Eof(); query->Next())
        ids += query->FieldByName("id")->AsString();
    EXPECT_EQ(ids, "124");
    // Nothing changed: the rows of the newest second are read again, the store stays as it is.
    query->RefreshQuick(true);
    EXPECT_EQ(query->RecordCount(), 3);
}

TEST_F(MyQueryEditingTest, RefreshQuickNeedsAKeyAndARowVersion) {
    // This table lacks both a key and a TIMESTAMP, and the key is what gets reported, so that
    // check comes first. The other table has the key and gets as far as the second message.
    query->SetSQL("SELECT name FROM " + keyless);
    query->Open();
    EXPECT_EQ(ErrorMessageOf([&] { query->RefreshQuick(false); }), "Unique keyfields required");
    OpenTable();
    EXPECT_EQ(ErrorMessageOf([&] { query->RefreshQuick(false); }), "Timestamp field required");
}

TEST_F(MyQueryEditingTest, NonConstantDefaultsArriveInOneSelect) {
    OpenTable();
    // Expressions, not plain constants, so their text cannot simply be copied into the field: "1 +
    // 41" has to arrive as 42.
    query->FieldByName("name")->SetDefaultExpression("(0)");
    query->FieldByName("id")->SetReadOnly(false);
    query->FieldByName("id")->SetDefaultExpression("1 + 41");
    query->Append();
    EXPECT_EQ(query->FieldByName("name")->AsString(), "0");
    EXPECT_EQ(query->FieldByName("id")->AsInteger(), 42);
    query->Cancel();
}

TEST(UpdateSQLTest, ObjectSlotsTakeOnlyDataSetsAndCommandsOfOtherDataSets) {
    TMyQuery dataSet;
    TMyUpdateSQL update;
    dataSet.SetUpdateObject(&update);
    // Setting the object on the data set also sets the link back, which the circular check below
    // relies on.
    EXPECT_EQ(update.DataSet(), &dataSet);
    EXPECT_EQ(ErrorMessageOf([&] { update.SetModifyObject(&dataSet); }),
              "Circular references are not allowed between TCustomDADataset and TCustomDAUpdateSQL objects");
    TMyConnection foreign;
    // A connection is a component too, but it has no statement to run, so the slot refuses it.
    EXPECT_EQ(ErrorMessageOf([&] { update.SetInsertObject(&foreign); }),
              "Only TCustomMyDataSet and TMyCommand objects are allowed in update properties");
    TMyCommand command;
    TMyQuery other;
    update.SetInsertObject(&command);
    update.SetRefreshObject(&other);
    EXPECT_EQ(update.InsertObject(), &command);
    TMyQuery second;
    // An update object serves one data set at a time. The second takes it over, and the first
    // loses its reference.
    second.SetUpdateObject(&update);
    EXPECT_EQ(dataSet.UpdateObject(), nullptr);
    EXPECT_EQ(update.DataSet(), &second);
}

// Assign copies the statements that store and re-read records, and the data set link; the lock's
// text and object stay the destination's own.
TEST(UpdateSQLTest, AssignLeavesTheLockAsItWas) {
    TMyQuery dataSet;
    TMyUpdateSQL source;
    dataSet.SetUpdateObject(&source);
    TMyCommand inserter, deleter, modifier, refresher, sourceLocker, ownLocker;
    const std::pair<TStatementType, TMyCommand*> slots[] = {{stInsert, &inserter},
                                                            {stDelete, &deleter},
                                                            {stUpdate, &modifier},
                                                            {stRefresh, &refresher},
                                                            {stLock, &sourceLocker}};
    for (const auto& [type, command] : slots) {
        // The type's number goes into the text, so a statement copied to the wrong slot would be
        // noticed.
        source.SQL(type)->SetText("source " + std::to_string(static_cast<int>(type)));
        source.SetObject(type, command);
    }
    TMyUpdateSQL destination;
    destination.LockSQL().SetText("SELECT * FROM t WHERE id = :id FOR UPDATE");
    destination.SetLockObject(&ownLocker);

    destination.Assign(&source);

    for (const auto& [type, command] : slots) {
        // The lock slot is checked by itself below, against the destination's old values.
        if (type == stLock) continue;
        EXPECT_EQ(destination.SQL(type)->Text(), source.SQL(type)->Text()) << static_cast<int>(type);
        EXPECT_EQ(destination.Object(type), command) << static_cast<int>(type);
    }
    EXPECT_EQ(destination.DataSet(), &dataSet);
    // The line end is added by the string list, which closes every line of its Text, the last one
    // included.
    EXPECT_EQ(destination.LockSQL().Text(), "SELECT * FROM t WHERE id = :id FOR UPDATE\r\n");
    EXPECT_EQ(destination.LockObject(), &ownLocker);
}

TEST_F(MyQueryEditingTest, UpdateObjectTextsAndObjectsRunTheChange) {
    TMyUpdateSQL update;
    // The "!" is added by this text alone, so finding it on the server proves that the user's
    // statement ran instead of a generated one.
    update.ModifySQL().SetText("UPDATE " + table + " SET name = CONCAT(:name, '!') WHERE id = :OLD_id");
    TMyCommand deleter;
    deleter.SetConnection(connection.get());
    deleter.SetSQL("DELETE FROM " + table + " WHERE id = :OLD_id");
    update.SetDeleteObject(&deleter);
    query->SetUpdateObject(&update);
    OpenTable();
    query->Edit();
    // The same value as before; the update still runs on Post, as "a!" shows.
    query->FieldByName("name")->SetAsString("a");
    query->Post();
    query->Last();
    query->Delete();
    EXPECT_EQ(Names(), "a!,b");
    // A command without SQL is accepted into the slot. The mistake surfaces only when a Post needs
    // the statement.
    TMyCommand empty;
    update.SetInsertObject(&empty);
    query->Append();
    query->FieldByName("name")->SetAsString("e");
    EXPECT_EQ(ErrorMessageOf([&] { query->Post(); }),
              "SQL property of InsertObject, ModifyObject, DeleteObject or RefreshObject cannot be empty");
    query->Cancel();
}

TEST_F(MyQueryEditingTest, DetailFollowsTheMasterByParameters) {
    TMyQuery& detail = OpenMasterDetail("m INT, v VARCHAR(5)", "(1, 'x'), (1, 'y'), (2, 'z')",
                                        "SELECT m, v FROM " + keyless + " WHERE m = :id");
    // The master stands on id 1, which has the rows x and y. Moving it to id 2 reopens the detail
    // with only z.
    EXPECT_EQ(detail.RecordCount(), 2);
    query->Next();
    EXPECT_EQ(detail.RecordCount(), 1);
    EXPECT_EQ(detail.FieldByName("v")->AsString(), "z");

    // The query is already the detail's master, so taking the detail as its own master would close
    // a circle.
    data::TDataSource own(nullptr);
    own.SetDataSet(&detail);
    EXPECT_EQ(ErrorMessageOf([&] { query->SetMasterSource(&own); }), "Q: Circular datalinks are not allowed");
}

// A detail whose reopen fails still tells its listeners and gives its controls back.
TEST_F(MyQueryEditingTest, FailedDetailRefreshEndsCleanly) {
    TMyQuery& detail = OpenMasterDetail("m INT", "(1), (2)", "SELECT m FROM " + keyless + " WHERE m = :id");
    int refreshes = 0;
    detail.AfterRefresh = [&](data::TDataSet*) { ++refreshes; };
    // The detail holds its rows already, so the loss is noticed only when the master moves and the
    // detail runs its SELECT again.
    raw->Execute("DROP TABLE " + keyless);
    const int connects = connection->ConnectCount();
    // The error surfaces in the master's Next, since that call is what refreshes the detail.
    EXPECT_NE(ErrorMessageOf([&] { query->Next(); }).find("doesn't exist"), std::string::npos);
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(detail.ControlsDisabled());
    // The failed reopen gave back the use of the connection it had taken.
    EXPECT_EQ(connection->ConnectCount(), connects);
}

// A local detail reads its rows once and shows those of the master's current record.
TEST_F(MyQueryEditingTest, LocalDetailFiltersItsRowsByTheMaster) {
    TMyQuery& detail =
        OpenMasterDetail("m VARCHAR(5), v VARCHAR(5)", "('1', 'x'), ('1', 'y'), ('2', 'z'), (NULL, 'n')",
                         "SELECT m, v FROM " + keyless + " ORDER BY v", [](TMyQuery& linked) {
                             linked.Options().SetLocalMasterDetail(true);
                             LinkByFields(linked);
                         });
    // The statement goes out without a condition on m, so the rows of all masters are held and
    // filtered locally.
    EXPECT_EQ(detail.FinalSQL(), "SELECT m, v FROM " + keyless + " ORDER BY v");
    // The master's id is an integer and m is text, and 1 still matches '1'.
    EXPECT_EQ(detail.RecordCount(), 2);
    EXPECT_EQ(detail.FieldByName("v")->AsString(), "x");
    // Read once: a row added on the server later does not show.
    raw->Execute("INSERT INTO " + keyless + " VALUES ('2', 'w')");
    query->Next();
    EXPECT_EQ(detail.RecordCount(), 1);
    EXPECT_EQ(detail.FieldByName("v")->AsString(), "z");
    query->Next();
    // No row has m = '3', and the row whose m is NULL belongs to no master, so it does not turn up
    // here.
    EXPECT_EQ(detail.RecordCount(), 0);
    EXPECT_TRUE(detail.Eof());
    query->First();
    EXPECT_EQ(detail.RecordCount(), 2);
    EXPECT_EQ(ErrorMessageOf([&] { detail.Options().SetLocalMasterDetail(false); }),
              "Cannot perform this operation on an open dataset");
}

// A detail row posted with another master's value leaves the detail; the server keeps it.
TEST_F(MyQueryEditingTest, PostedDetailRowThatLeftItsMasterIsRemoved) {
    TMyQuery& detail = OpenMasterDetail("m INT, v VARCHAR(5)", "(1, 'x'), (1, 'y'), (2, 'z')",
                                        "SELECT m, v FROM " + keyless + " ORDER BY v", LinkByFields);
    ASSERT_EQ(detail.RecordCount(), 2);
    detail.Edit();
    detail.FieldByName("v")->SetAsString("X");
    detail.Post();
    // An edit that leaves m alone keeps the row in the detail.
    EXPECT_EQ(detail.RecordCount(), 2);
    detail.Edit();
    // The detail shows master 1, so the value 2 puts the posted row outside the link.
    detail.FieldByName("m")->SetAsInteger(2);
    detail.Post();
    EXPECT_EQ(detail.RecordCount(), 1);
    EXPECT_EQ(detail.FieldByName("v")->AsString(), "y");
    EXPECT_EQ(raw->Scalar("SELECT m FROM " + keyless + " WHERE v = 'X'"), "2");
    query->Next();
    // Master 2 now has z and the moved X, read from the server.
    EXPECT_EQ(detail.RecordCount(), 2);

    detail.Close();
    detail.SetCachedUpdates(true);
    detail.Open();
    detail.Edit();
    // The detail stands under master 2, so m = 1 would again move the row out. With cached updates
    // the server does not have the change yet, and the Post is refused.
    detail.FieldByName("m")->SetAsInteger(1);
    EXPECT_NE(ErrorMessageOf([&] { detail.Post(); }).find("Can not use Master/Detail with CachedUpdates"),
              std::string::npos);
}

// Switching the filter keeps the current record when the filter still shows it.
TEST_F(MyQueryEditingTest, FilterSwitchKeepsTheCurrentRecord) {
    OpenTable();
    query->SetFilterText("name <> 'a'");
    // Moves to id 3, which the filter will let through, so switching it on should leave the cursor
    // there.
    query->Last();
    query->SetFiltered(true);
    EXPECT_EQ(query->FieldByName("id")->AsInteger(), 3);
    query->Prior();
    query->SetFiltered(false);
    EXPECT_EQ(query->FieldByName("id")->AsInteger(), 2);
    // Now on id 1, which the filter hides. The cursor cannot stay and lands on id 2, the first
    // record still shown.
    query->First();
    query->SetFiltered(true);
    EXPECT_EQ(query->FieldByName("id")->AsInteger(), 2);
}

TEST_F(MyQueryEditingTest, DetailDelayRefreshesOnceAfterTheLastMove) {
    TMyQuery& detail =
        OpenMasterDetail("m INT", "(1), (2), (3), (3)", "SELECT m FROM " + keyless + " WHERE m = :id",
                         [](TMyQuery& linked) { linked.Options().SetDetailDelay(500); });
    int refreshes = 0;
    detail.AfterRefresh = [&](data::TDataSet*) { ++refreshes; };
    // Two quick moves, to id 2 and on to id 3. A refresh for id 2 in between would raise the count
    // to two.
    query->Next();
    query->Next();
    const auto start = std::chrono::steady_clock::now();
    PumpUntil(start, std::chrono::milliseconds(300));
    EXPECT_EQ(refreshes, 0);
    PumpUntil(start, std::chrono::milliseconds(1000));
    EXPECT_EQ(refreshes, 1);
    // The two rows with m = 3: the late refresh used the master's final position.
    EXPECT_EQ(detail.RecordCount(), 2);
}

// Auto refresh re-reads the rows on its timer: quickly with a TIMESTAMP column, fully without; a
// failed refresh switches it off and reaches the application's handler.
TEST_F(MyQueryEditingTest, AutoRefreshFollowsAnotherSessionUntilARefreshFails) {
    std::vector<std::string> handled;
    // A timer tick has no caller that could catch its error, so the error goes to this handler.
    data::SetApplicationExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            handled.push_back(e.what());
        }
    });
    OpenTable();
    query->Options().SetAutoRefreshInterval(1);
    query->Options().SetAutoRefresh(true);
    raw->Execute("UPDATE " + table + " SET name = 'A' WHERE id = 1");
    // 2500 ms leaves the timer enough time to fire with an interval of 1.
    PumpUntil(std::chrono::steady_clock::now(), std::chrono::milliseconds(2500));
    EXPECT_EQ(query->FieldByName("name")->AsString(), "A");
    // A full refresh leaves -1 here, whereas a quick one leaves the number of rows it read. The
    // test uses this to tell which kind ran.
    EXPECT_EQ(query->RowsAffected(), -1);

    raw->Execute("ALTER TABLE " + table +
                 " ADD ts TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP");
    query->SetSQL("SELECT id, name, ts FROM " + table + " ORDER BY id");
    query->Open();
    raw->Execute("INSERT INTO " + table + " (name) VALUES ('d')");
    PumpUntil(std::chrono::steady_clock::now(), std::chrono::milliseconds(2500));
    EXPECT_EQ(query->RecordCount(), 4);
    // At least one and not exactly one, because a quick refresh also reads rows again whose
    // TIMESTAMP equals the newest held.
    EXPECT_GE(query->RowsAffected(), 1);

    query->SetSQL("SELECT id, name FROM " + table + " ORDER BY id");
    query->Open();
    raw->Execute("DROP TABLE " + table);
    PumpUntil(std::chrono::steady_clock::now(), std::chrono::milliseconds(2500));
    // The handler refers to the local vector, so it is removed before the vector goes out of
    // scope.
    data::SetApplicationExceptionHandler(nullptr);
    EXPECT_FALSE(query->Options().AutoRefresh());
    // The pump went on after the failure, yet only one error came, because the refresh switched
    // itself off.
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_NE(handled[0].find("doesn't exist"), std::string::npos) << handled[0];
}

// ReturnParams: the record shows the values the update statement's parameters held when it ran.
TEST_F(MyQueryEditingTest, ReturnParamsBringsChangedParameterValuesIntoTheRecord) {
    rtl::TStringList lines;
    lines.SetText("UPDATE " + table + " SET name = :name WHERE id = :OLD_id");
    query->SetUpdateSQL(stUpdate, lines);
    // Changes the bound value after the record was edited and before the statement runs: "x"
    // becomes "x!". The name is used unchecked, so the update text has to contain :name.
    query->BeforeUpdateExecute = [](TCustomDADataSet*, TStatementTypes, TDAParams& params) {
        TDAParam* name = params.FindParam("name");
        name->SetAsString(name->AsString() + "!");
    };
    OpenTable();
    for (const bool returnParams : {false, true}) {
        query->Options().SetReturnParams(returnParams);
        query->Edit();
        query->FieldByName("name")->SetAsString("x");
        query->Post();
        EXPECT_EQ(raw->Scalar("SELECT name FROM " + table + " WHERE id = 1"), "x!");
        // The server stores "x!" in both rounds. Only with the option on does the record follow
        // it; otherwise it keeps what the user typed.
        EXPECT_EQ(query->FieldByName("name")->AsString(), returnParams ? "x!" : "x") << returnParams;
    }
}

TEST_F(MyQueryEditingTest, AssignToCopiesTheQuerySettings) {
    rtl::TStringList lines;
    lines.SetText("UPDATE " + table + " SET name = :name WHERE id = :OLD_id");
    query->SetUpdateSQL(stUpdate, lines);
    query->SetSQL("SELECT id, name FROM " + table + " WHERE id > :low");
    query->FindParam("low")->SetAsInteger(1);
    query->SetFilterSQL("name <> 'c'");
    query->SetFetchRows(7);
    query->SetKeyFields("id");
    query->SetLockMode(lmOptimistic);
    query->Options().SetQueryRecCount(true);
    TMyQuery copy;
    copy.Assign(query.get());
    EXPECT_EQ(copy.Connection(), connection.get());
    EXPECT_EQ(copy.SQL().Text(), query->SQL().Text());
    EXPECT_EQ(copy.GetUpdateSQL(stUpdate)->Text(), lines.Text());
    EXPECT_EQ(copy.FilterSQL(), "name <> 'c'");
    EXPECT_EQ(copy.FetchRows(), 7);
    EXPECT_EQ(copy.KeyFields(), "id");
    EXPECT_EQ(copy.LockMode(), lmOptimistic);
    EXPECT_TRUE(copy.Options().QueryRecCount());
    // Opening the copy tests what the getters do not show: the parameter value came along too.
    // With low = 1 the rows b and c remain, and the filter on 'c' leaves only b.
    copy.Open();
    EXPECT_EQ(copy.RecordCount(), 1);
    EXPECT_EQ(copy.FieldByName("name")->AsString(), "b");
}

// The updating table is known after open and stays known after close.
TEST_F(MyQueryEditingTest, TableNameOfTheUpdatingTable) {
    query->SetSQL("SELECT x.id, x.name FROM " + table + " x");
    query->SetUpdatingTable("x");
    // Before the first open there are no result columns to resolve the alias with, so the name
    // comes back as it was set.
    EXPECT_EQ(query->PSGetTableName(), "x");
    query->Open();
    EXPECT_EQ(query->PSGetTableName(), table);
    query->Close();
    EXPECT_EQ(query->PSGetTableName(), table);
}

TEST_F(MyQueryEditingTest, LockNeedsARecord) {
    // Ids start at 1, so the result is empty and there is no row to lock.
    query->SetSQL("SELECT id, name FROM " + table + " WHERE id = 0");
    query->Open();
    EXPECT_EQ(ErrorMessageOf([&] { query->Lock(); }), "Q: There is no active record to lock");
}

} // namespace
} // namespace components
