#include "app/adapter/uDBAMyDataConnection.h"
#include "app/adapter/uDBAMyDataQueryResult.h"
#include "components/ComponentsTestSupport.h"

#include "components/uDADataSet.h"
#include "core/uDataTypes.h"
#include "dataaccess/mysql/uMySQLRecordset.h"
#include "engine/debugger/uVeltrane.h"
#include "engine/DebugThreadTestSupport.h"
#include "platform/data/FieldClassTable.h"
#include "platform/rtl/Utf.h"
#include "support/ErrorText.h"
#include "support/ServerConnection.h"
#include "support/SQLMonitorLog.h"
#include "support/TcpRelay.h"
#include "support/TestServer.h"
#include "widecontrols/uUcDB.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace app {
namespace {

using testing::ElementsAre;
using testsupport::ErrorMessageOf;
using testsupport::RawSession;
using testsupport::ServerSettings;

std::shared_ptr<core::IDBAConnection> Connected(const ServerSettings& s, const std::string& database = {}) {
    auto connection = CreateDBAConnection(s.host, s.user, s.password,
                                          database.empty() ? s.database : database, static_cast<int>(s.port));
    connection->Connect();
    return connection;
}

TEST(DBAMyDataConnectionTest, ConnectsInUtf8mb4AndKeepsNonLatinText) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    testsupport::SQLMonitorLog log;
    const auto connection = Connected(server);
    EXPECT_THAT(log.lines, ElementsAre("SET NAMES utf8mb4", "SHOW VARIABLES like 'character_set_database'"));
    for (const std::u16string text : {u"привет", u"\U0001F600", u"a&b :c ?"}) {
        const auto value = connection->Evaluate(u"'" + text + u"'", true, 0);
        EXPECT_EQ(value->AsWideString().AsWideString(), text);
        EXPECT_EQ(value->GetCharacteristics().CodePage, 65001);
    }
    EXPECT_EQ(connection->Evaluate(u"char_length('привет')", true, 0)->AsInteger().AsInt64(), 6);
}

struct ScaleCase {
    const char* expression;
    std::uint8_t scale;
};

class FieldScaleTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(FieldScaleTest, ComesFromTheValueText) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = Connected(server);
    EXPECT_EQ(
        connection->Evaluate(rtl::Utf8ToUtf16(GetParam().expression), true, 0)->GetCharacteristics().Scale,
        GetParam().scale);
    const auto query = connection->CreateQuery(std::string("select ") + GetParam().expression, false);
    query->Open();
    EXPECT_EQ(connection->FieldDataType(query->Fields()[0]).Scale, GetParam().scale);
}

INSTANTIATE_TEST_SUITE_P(Numbers, FieldScaleTest,
                         testing::Values(ScaleCase{"cast(12.5 as decimal(10,3))", 3},
                                         ScaleCase{"cast(12 as decimal(10,0))", 0},
                                         ScaleCase{"cast(1 as float)", core::kScaleNotSpecified},
                                         ScaleCase{"cast(1 as double)", core::kScaleNotSpecified},
                                         ScaleCase{"cast(0.25 as double)", 2}));

TEST(DBAMyDataConnectionTest, NullFieldsAndTextColumns) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = Connected(server);
    connection->ExecSQL("create temporary table DBAMyDataConnectionTest_t (t text, d decimal(10,3))");
    connection->ExecSQL("insert into DBAMyDataConnectionTest_t values ('x', null)");
    const auto query = connection->CreateQuery("select t, d from DBAMyDataConnectionTest_t", false);
    query->Open();
    EXPECT_EQ(connection->FieldDataType(query->Fields()[0]).Length, core::kUnlimitedLength);
    EXPECT_EQ(connection->FieldDataValue(query->Fields()[1]), core::NullDataValue());
    EXPECT_EQ(connection->FieldDataType(query->Fields()[1]).Scale, 0);
    EXPECT_EQ(connection->Evaluate(u"select t, d from DBAMyDataConnectionTest_t", false, 1),
              core::NullDataValue());
}

TEST(DBAMyDataConnectionTest, ResultsUseWideFieldsWithoutChangingTheDefaults) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = Connected(server);
    const data::TFieldClass before = data::DefaultFieldClass(data::ftString);
    const auto result = connection->Execute("select 'привет' as s, repeat('я', 70000) as m");
    EXPECT_EQ(data::DefaultFieldClass(data::ftString), before);
    data::TField* text = result->GetDataSet()->Fields()[0];
    EXPECT_NE(dynamic_cast<widecontrols::TUcStringField*>(text), nullptr);
    EXPECT_EQ(text->Value().AsWideString(), u"привет");
    EXPECT_EQ(result->GetDataSet()->Fields()[1]->Value().AsWideString().size(), 70000u);
}

// A date and time shows its fraction in its column's digits, all six of them, in a column wide enough
// for them (before 1900 as after).
TEST(DBAMyDataConnectionTest, ADateAndTimeShowsTheDigitsOfItsFraction) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = Connected(server);
    const auto result = connection->Execute(
        "select cast('2024-01-01 12:34:56.123456' as datetime(6)) as a, "
        "cast('2024-01-01 12:34:56.5' as datetime(1)) as b, cast('2024-01-01 12:34:56' as datetime) as c, "
        "cast('1000-01-01 23:59:59.999999' as datetime(6)) as d");
    data::TDataSet& rows = *result->GetDataSet();
    std::vector<std::string> texts;
    std::vector<int> widths;
    for (int i = 0; i < rows.FieldCount(); ++i) {
        texts.push_back(rows.Fields()[i]->DisplayText());
        widths.push_back(rows.Fields()[i]->DisplayWidth());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"2024-01-01 12:34:56.123456", "2024-01-01 12:34:56.5",
                                               "2024-01-01 12:34:56", "1000-01-01 23:59:59.999999"}));
    EXPECT_EQ(widths, (std::vector<int>{26, 21, 19, 26}));
}

// A result's time is the server's duration: its sign, all its hours and the digits of its fraction
// show in the data view.
TEST(DBAMyDataConnectionTest, ATimeColumnShowsTheServersDuration) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = Connected(server);
    const auto result =
        connection->Execute("select cast('-12:30:00' as time) as a, cast('-838:59:59' as time) as b, "
                            "cast('36:00:00.5' as time(1)) as c, cast('08:15:00' as time) as d, "
                            "cast('-838:59:59.999999' as time(6)) as e");
    data::TDataSet& rows = *result->GetDataSet();
    std::vector<std::string> texts;
    for (int i = 0; i < rows.FieldCount(); ++i)
        texts.push_back(rows.Fields()[i]->DisplayText());
    EXPECT_EQ(texts, (std::vector<std::string>{"-12:30:00", "-838:59:59", "36:00:00.5", "08:15:00",
                                               "-838:59:59.999999"}));
}

// The debug thread and the user interface share one connection: their calls must not interleave.
TEST(DBAMyDataConnectionTest, CallsFromTwoThreadsAreSerialised) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = Connected(server);
    std::vector<std::string> errors;
    const auto work = [&](int base) {
        for (int i = 0; i < 50; ++i) {
            const std::string expected = std::to_string(base + i);
            const std::string got =
                connection->Evaluate(rtl::Utf8ToUtf16(expected), true, 0)->AsString().AsString();
            if (got != expected) errors.push_back(got + " for " + expected);
        }
    };
    std::thread other(work, 1000);
    work(5000);
    other.join();
    EXPECT_THAT(errors, testing::IsEmpty());
}

TEST(DBAMyDataConnectionTest, DescriptionCurrentDatabaseAndServerVersion) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection =
        CreateDBAConnection(server.host, server.user, server.password, "", static_cast<int>(server.port));
    EXPECT_FALSE(connection->GetConnected());
    EXPECT_EQ(connection->ServerVersion(), "");
    connection->Connect();
    EXPECT_EQ(connection->GetCurrentDatabase(), "");
    EXPECT_EQ(connection->GetDescription(), " at " + server.host);
    EXPECT_THAT(connection->ServerVersion(), testing::HasSubstr("MariaDB"));
}

// A lost session is not silently replaced, and the data sets made over it work over the next one.
TEST(DBAMyDataConnectionTest, ReconnectingAfterALossLeavesEarlierResultsSound) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = Connected(server);
    const auto result = connection->Execute("select 1 as a");
    const auto query = connection->CreateQuery("select 2 as b", false);
    query->Open();
    // Never opened again: it goes with the test, and must not reach for the freed session then.
    const auto untouched = connection->CreateQuery("select 3 as c", false);
    untouched->Open();
    RawSession(server).Kill(testsupport::SessionIdOf(*connection));
    EXPECT_THAT(ErrorMessageOf([&] { connection->ExecSQL("do 1"); }),
                testing::MatchesRegex("Error code: 20(06|13), SQLState: HY000, Message: .*"));
    EXPECT_FALSE(connection->GetConnected());
    // A new session would have none of the old one's state: only Connect opens one.
    EXPECT_EQ(ErrorMessageOf([&] { connection->Evaluate(u"1", true, 0); }), "Not connected");
    connection->Connect();
    EXPECT_EQ(connection->Evaluate(u"1+1", true, 0)->AsString().AsString(), "2");
    query->Close();
    query->Open();
    EXPECT_EQ(query->Fields()[0]->AsString(), "2");
    // A result holds its rows apart from any session: the loss leaves it as it was.
    data::TDataSet* earlier = result->GetDataSet();
    EXPECT_TRUE(earlier->Active());
    EXPECT_EQ(earlier->Fields()[0]->AsString(), "1");
}

// The user is told of a lost connection before any work opens a new session. Once the reconnection
// that message announces has been tried, failed or not, the next work of every kind connects again.
TEST(DBAMyDataConnectionTest, AfterAFailedReconnectionTheNextWorkConnectsAgain) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    testsupport::TcpRelay relay(server.port);
    const auto connection = CreateDBAConnection("127.0.0.1", server.user, server.password, server.database,
                                                static_cast<int>(relay.Port()));
    int lost = 0;
    connection->SetOnConnectionLost([&](core::IDBAConnection*) { ++lost; });
    connection->Connect();
    const auto scalar = [](data::TDataSet& rows) { return rows.Fields()[0]->AsString(); };
    const std::pair<const char*, std::function<std::string()>> works[] = {
        {"ExecSQL", [&] { return std::to_string(connection->ExecSQL("do 1")); }},
        {"Evaluate",
         [&] { return connection->Evaluate(u"@@character_set_client", true, 0)->AsString().AsString(); }},
        {"Execute", [&] { return scalar(*connection->Execute("select 2")->GetDataSet()); }},
        {"ExecuteQueries",
         [&] { return scalar(*connection->ExecuteQueries("select 3").at(0)->GetDataSet()); }},
        {"CreateQuery",
         [&] {
             const auto query = connection->CreateQuery("select 4", false);
             query->Open();
             return scalar(*query);
         }},
    };
    const std::string expected[] = {"0", "utf8mb4", "2", "3", "4"};
    for (std::size_t i = 0; i < std::size(works); ++i) {
        const auto& [name, work] = works[i];
        SCOPED_TRACE(name);
        relay.Stop();
        EXPECT_THAT(ErrorMessageOf([&] { work(); }),
                    testing::MatchesRegex("Error code: 20(06|13), SQLState: HY000, Message: .*"));
        relay.Start();
        EXPECT_EQ(ErrorMessageOf([&] { work(); }), "Not connected") << "nobody has been told of the loss";

        relay.Stop();
        connection->Disconnect();
        const std::string refused = ErrorMessageOf([&] { connection->Connect(); });
        EXPECT_THAT(refused, testing::StartsWith("Error code: 200")) << refused;
        relay.Start();
        EXPECT_EQ(work(), expected[i]);
        EXPECT_TRUE(connection->GetConnected());
    }
    EXPECT_EQ(lost, int(std::size(works)));
}

// A session that could not be opened was never there to lose: the attempt fails with the client's
// words, and nobody is told of a lost connection, which would only start another attempt.
TEST(DBAMyDataConnectionTest, ASessionClosedBeforeItsGreetingFailsTheAttemptAndLosesNothing) {
    const testsupport::HeldPort closing(testsupport::HeldPort::Mode::Closing);
    const auto connection =
        CreateDBAConnection("127.0.0.1", "root", "", "test", static_cast<int>(closing.Port()));
    int lost = 0;
    connection->SetOnConnectionLost([&](core::IDBAConnection*) { ++lost; });
    EXPECT_THAT(ErrorMessageOf([&] { connection->Connect(); }),
                testing::MatchesRegex("Error code: 20(06|13), SQLState: HY000, Message: .*"));
    EXPECT_EQ(lost, 0);
    EXPECT_FALSE(connection->GetConnected());
}

const components::TCustomDADataSet& QueryOf(core::IQueryResult& result) {
    return dynamic_cast<const components::TCustomDADataSet&>(*result.GetDataSet());
}

// A result with nothing more to read leaves the connection and keeps its rows. A short result with
// further results after it is copied out too, the reply read on by the next result; a longer one
// stays on the connection until the next result has taken them.
TEST(DBAMyDataConnectionTest, ResultsLeaveTheConnectionOnceRead) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = Connected(server);
    const auto single = connection->Execute("select 1 as a union select 2");
    EXPECT_EQ(QueryOf(*single).Connection(), nullptr);
    EXPECT_EQ(single->RowCount(), 2);
    EXPECT_EQ(single->WarningCount(), 0);

    for (const char* first : {"select 'x' as a", "select 'x' as a union all select seq from seq_1_to_1500"}) {
        SCOPED_TRACE(first);
        const bool copied = std::string_view(first).find("seq") == std::string_view::npos;
        const auto result = connection->Execute(std::string(first) + "; select 1/0 as b");
        ASSERT_TRUE(result->HasMoreResults());
        EXPECT_EQ(QueryOf(*result).Connection() == nullptr, copied);
        EXPECT_EQ(result->WarningCount(), 0);
        const auto second = result->GetNextResult();
        EXPECT_FALSE(result->HasMoreResults());
        EXPECT_EQ(QueryOf(*result).Connection(), nullptr);
        EXPECT_EQ(QueryOf(*second).Connection(), nullptr);
        EXPECT_FALSE(second->HasMoreResults());
        EXPECT_EQ(second->WarningCount(), 1);
        EXPECT_EQ(result->GetDataSet()->Fields()[0]->AsString(), "x");
        EXPECT_EQ(result->RowCount(), copied ? 1 : 1501);
        EXPECT_TRUE(second->GetDataSet()->Fields()[0]->IsNull());
    }

    // Results nobody read are not left on the session.
    connection->Execute("select 1; select 2; select 3");
    EXPECT_EQ(connection->Execute("select 4 as d")->GetDataSet()->Fields()[0]->AsString(), "4");
}

// Each result of a multi-statement reply in order, copied out or not: those without rows between
// result sets, each with its own counts, and the failure of a later statement after the results
// before it. Alike into a vector kept from one text to the next.
TEST(DBAMyDataConnectionTest, EachResultOfAReplyKeepsItsOwnCounts) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = Connected(server);
    connection->ExecSQL("create temporary table dba_each (n int)");
    std::vector<std::shared_ptr<core::IQueryResult>> kept;
    for (const bool into : {false, true, true}) {
        SCOPED_TRACE(into ? "into a kept vector" : "returned");
        const auto run = [&](const std::string& sql) {
            if (!into) return connection->ExecuteStatements(sql);
            kept.clear();
            connection->ExecuteStatementsInto(sql, kept);
            return kept;
        };
        const auto results = run(
            "select 1/0 as a; insert into dba_each values (1), (2); do 1/0; select seq from seq_1_to_1200; "
            "select 'b'; show warnings");
        ASSERT_EQ(results.size(), 6U);
        const struct {
            bool rows;
            std::int64_t rowCount;
            int warningCount;
        } expected[] = {{true, 1, 1},    {false, 2, 0}, {false, 0, 1},
                        {true, 1200, 0}, {true, 1, 0},  {true, 0, 0}};
        for (std::size_t i = 0; i < results.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(results[i]->HasResultSet(), expected[i].rows);
            EXPECT_EQ(results[i]->RowCount(), expected[i].rowCount);
            EXPECT_EQ(results[i]->WarningCount(), expected[i].warningCount);
        }
        EXPECT_EQ(connection->RowTexts(*results[4]), (std::vector<core::TRowTexts>{{std::string("b")}}));

        try {
            run("select 'before'; do 1; selec 1; select 'never'");
            FAIL() << "no error";
        } catch (core::EDBAStatementsException& error) {
            EXPECT_EQ(error.ErrorCode(), 1064);
            ASSERT_EQ(error.FailedIndex(), 2U);
            EXPECT_EQ(connection->RowTexts(*error.Before().front()),
                      (std::vector<core::TRowTexts>{{std::string("before")}}));
            EXPECT_FALSE(error.Before().back()->HasResultSet());
        }
        EXPECT_EQ(connection->Execute("select 5 as e")->GetDataSet()->Fields()[0]->AsString(), "5");
    }
}

// RowTexts reads rows copied out of the reply as the data set's fields give them, each result of a
// reply apart, with fields of either kind: wide fields only where they say the server's text.
TEST(DBAMyDataConnectionTest, RowTextsAreTheDataSetsFields) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = Connected(server);
    const std::string texts =
        "select null as n, 'gr\xc3\xbc\xc3\x9f' 'e' as t union all select 'x', ''; show warnings";
    const std::string numbers = "select 1/0 as q, -7 as i, 2.50 as d; show warnings";
    // More columns than a row's views keep on the stack.
    std::string columns = "select 'gr\xc3\xbc\xc3\x9f' as c0";
    for (int column = 1; column < 20; ++column)
        columns += ", '" + std::to_string(column) + "' as c" + std::to_string(column);
    columns += "; show warnings";
    const struct {
        const std::string& sql;
        bool wide;
        bool firstFromReply;
    } cases[] = {{texts, false, true},   {texts, true, true},    {numbers, false, true},
                 {numbers, true, false}, {columns, false, true}, {columns, true, true}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.sql + (each.wide ? " (wide)" : ""));
        const auto results = [&] {
            if (!each.wide) return connection->ExecuteStatements(each.sql);
            const auto first = connection->Execute(each.sql);
            return std::vector<std::shared_ptr<core::IQueryResult>>{first, first->GetNextResult()};
        };
        const auto read = results(), again = results();
        ASSERT_EQ(read.size(), 2U);
        for (std::size_t i = 0; i < read.size(); ++i) {
            const std::vector<core::TRowTexts> rows = connection->RowTexts(*read[i]);
            // A data set made over the rows takes them.
            EXPECT_EQ(StoredRowsOf(*read[i]).has_value(), i == 1 || each.firstFromReply);
            EXPECT_EQ(rows, core::DataSetRowTexts(*again[i]->GetDataSet()));
        }
        if (&each.sql == &numbers) {
            EXPECT_EQ(connection->RowTexts(*read.back()),
                      (std::vector<core::TRowTexts>{{"Warning", "1365", "Division by 0"}}));
        }
    }
}

// "show warnings" read in place gives the rows its data set gives: a message of non-ASCII text, a code
// of no known SQLSTATE, each level, and an empty listing. (The server lists no NUL byte: it writes one
// as \x00, and a SIGNAL's text ends at one.)
TEST(DBAMyDataConnectionTest, WarningRowsReadInPlaceAreTheDataSetsRows) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = Connected(server);
    const auto listing = [&] {
        const auto reply = connection->ExecuteStatements("show warnings").front();
        EXPECT_TRUE(StoredRowsOf(*reply).has_value());
        std::vector<core::TRowTexts> rows;
        connection->VisitRowTexts(
            *reply, [&rows](core::TRowTextViews row) { rows.emplace_back(row.begin(), row.end()); });
        const auto query = connection->CreateQuery("show warnings", false);
        query->Open();
        EXPECT_EQ(rows, core::DataSetRowTexts(*query));
        return rows;
    };
    EXPECT_THAT(listing(), testing::IsEmpty());
    EXPECT_THROW(
        connection->ExecSQL("BEGIN NOT ATOMIC DECLARE EXIT HANDLER FOR SQLWARNING RESIGNAL SQLSTATE "
                            "'22012' SET MYSQL_ERRNO = 1365, MESSAGE_TEXT = 'x'; SIGNAL SQLSTATE '01000' "
                            "SET MYSQL_ERRNO = 9999, MESSAGE_TEXT = X'6772c3bcc39f65'; END"),
        core::EDBAConnectionException);
    EXPECT_EQ(listing(), (std::vector<core::TRowTexts>{{"Warning", "9999", "gr\xc3\xbc\xc3\x9f\x65"},
                                                       {"Error", "1365", "x"},
                                                       {"Note", "4094", "At line 1 in anonymous block"}}));
}

// FirstRowValue reads an integer off the reply without a data set: the value and type it gives are
// those of the data set's field, whatever the column; other values are read off a data set.
TEST(DBAMyDataConnectionTest, AFirstRowValueIsTheDataSetsField) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = Connected(server);
    // A column of each integer type, signed and not.
    connection->ExecSQL("create temporary table first_row_integers (t tinyint, s smallint unsigned, "
                        "m mediumint, i int unsigned, b bigint, tu tinyint unsigned, mu mediumint unsigned)");
    connection->ExecSQL("insert into first_row_integers values (-1, 2, -3, 4, -5, 6, 7)");
    const struct {
        const char* sql;
        int column;
        bool fromReply;
    } cases[] = {
        {"select 7", 0, true},
        {"select * from first_row_integers", 0, true},
        {"select * from first_row_integers", 1, true},
        {"select * from first_row_integers", 2, true},
        {"select * from first_row_integers", 3, true},
        {"select * from first_row_integers", 4, true},
        {"select * from first_row_integers", 5, true},
        {"select * from first_row_integers", 6, true},
        {"select -9223372036854775808", 0, true},
        {"select cast(18446744073709551615 as unsigned)", 0, false},
        {"select cast(5 as unsigned)", 0, true},
        {"select cast(3 as signed) + 1 as ExpressionValue", 0, true},
        {"select (select count(*) from information_schema.engines) as n", 0, true},
        {"select cast(null as signed)", 0, true},
        {"select cast(null as decimal(5,2)), null + 'x'", 1, true},
        {"select 'first'; select 6 as second", 0, true},
        {"select 1 from dual where false", 0, true},
        {"select @dba_first_value := 12, 'x', -3", 2, true},
        {"select 'text', b'101' + 0", 1, true},
        {"select 2.50", 0, false},
        {"select 'text'", 0, false},
        {"select 1e0", 0, false},
        {"do 1; select 1 as host", 0, true},
        {"show count(*) warnings", 0, false},
        {"explain select 1", 0, false},
        {"  EXPLAIN select 1", 0, false},
        {"/* after a comment */ show count(*) warnings", 0, false},
        {"select 4 as n order by n desc", 0, true},
        {"select cast(9223372036854775807 as signed), 0", 0, true},
        {"select cast(9223372036854775807 as signed), 0", 1, true},
        {"select cast(9223372036854775808 as unsigned)", 0, false},
        {"select cast(-12 as decimal)", 0, false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.sql);
        const auto read = connection->ExecuteQueries(each.sql);
        // Asked first: a value read off a data set takes the rows over.
        const std::optional<core::TRowInteger> integer =
            connection->FirstRowInteger(*read.back(), each.column);
        const auto value = connection->FirstRowValue(*read.back(), each.column);
        // The integer read without a value is the value's own, wherever the value is read off the reply.
        const bool readsInteger =
            each.fromReply && (value->IsNull() || (value->GetCharacteristics().DataType == core::dtInteger &&
                                                   value->Payload().Type() == rtl::varInt64));
        ASSERT_EQ(integer.has_value(), readsInteger);
        if (integer) {
            ASSERT_EQ(integer->IsNull(), value->IsNull());
        }
        if (integer && !integer->IsNull()) {
            EXPECT_EQ(integer->Number, value->Payload().AsInt64());
            EXPECT_EQ(*integer->Type, value->GetCharacteristics());
        }
        EXPECT_EQ(StoredRowsOf(*read.back()).has_value(), each.fromReply);
        const auto expected = core::DataSetFirstRowValue(
            *connection, *connection->ExecuteQueries(each.sql).back(), each.column);
        ASSERT_EQ(value->IsNull(), expected->IsNull());
        if (expected->IsNull()) continue;
        EXPECT_EQ(value->AsString().AsString(), expected->AsString().AsString());
        EXPECT_EQ(value->Payload().Type(), expected->Payload().Type());
        EXPECT_EQ(value->GetCharacteristics(), expected->GetCharacteristics());
    }
}

// Integers of several types read one after another, let go at once and then held: each gives the
// data set's value and type, and a held one keeps them while later reads give theirs.
TEST(DBAMyDataConnectionTest, AHeldFirstRowValueKeepsWhatItRead) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = Connected(server);
    const char* const texts[] = {"select 1",  "select 2",          "select cast(3 as unsigned)",
                                 "select -4", "select b'101' + 0", "select 6 as n"};
    const auto expectedOf = [&](const std::string& sql) {
        return core::DataSetFirstRowValue(*connection, *connection->ExecuteQueries(sql).back(), 0);
    };
    const auto same = [](const core::IRODataValue& value, const core::IRODataValue& expected) {
        EXPECT_EQ(value.AsString().AsString(), expected.AsString().AsString());
        EXPECT_EQ(value.GetCharacteristics(), expected.GetCharacteristics());
    };
    for (const std::string sql : texts) {
        SCOPED_TRACE(sql + " (let go)");
        same(*connection->FirstRowValue(*connection->ExecuteQueries(sql).back(), 0), *expectedOf(sql));
    }
    std::vector<std::pair<std::string, std::shared_ptr<core::IRODataValue>>> held;
    for (const std::string sql : texts)
        held.emplace_back(sql, connection->FirstRowValue(*connection->ExecuteQueries(sql).back(), 0));
    // Integers read without a value leave the held ones as they are.
    for (const std::string sql : texts)
        EXPECT_TRUE(connection->FirstRowInteger(*connection->ExecuteQueries(sql).back(), 0));
    for (const auto& [sql, value] : held) {
        SCOPED_TRACE(sql);
        same(*value, *expectedOf(sql));
    }
}

// A lone result is read into the blocks of the last one once nobody holds that any more: each reply
// let go gives what a result of its own would, whatever the shape of the one before; a held one keeps
// its rows, columns and counts while later replies, and a failing one, are read.
TEST(DBAMyDataConnectionTest, AHeldResultKeepsItsRowsWhileLaterOnesTakeTheBlocksLetGo) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = Connected(server);
    using Row = core::TRowTexts;
    struct TCase {
        const char* sql;
        std::vector<Row> rows;
        const char* column;
        int warnings;
    };
    const std::string text(40, 't');
    const TCase cases[] = {
        {"select 1 as a", {{"1"}}, "a", 0},
        {"select 'x' as b, null as c", {{"x", std::nullopt}}, "b", 0},
        {"select 1 / 0 as q", {{std::nullopt}}, "q", 1},
        {"select 2 as d union select 3", {{"2"}, {"3"}}, "d", 0},
        {"select 4 as e from dual where false", {}, "e", 0},
    };
    const auto check = [&](core::IQueryResult& result, const TCase& c, bool open) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(connection->RowTexts(result), c.rows);
        EXPECT_EQ(result.RowCount(), static_cast<std::int64_t>(c.rows.size()));
        EXPECT_EQ(result.WarningCount(), c.warnings);
        if (open) {
            EXPECT_EQ(result.GetDataSet()->Fields()[0]->FieldName(), c.column);
        }
    };
    for (int round = 0; round < 2; ++round)
        for (const TCase& c : cases)
            check(*connection->ExecuteStatements(c.sql).front(), c, round == 1);
    for (const TCase& heldCase : cases) {
        const std::shared_ptr<core::IQueryResult> held = connection->ExecuteStatements(heldCase.sql).front();
        for (const TCase& c : cases)
            check(*connection->ExecuteStatements(c.sql).front(), c, false);
        EXPECT_THROW(connection->ExecuteStatements("selec 1"), core::EDBAConnectionException);
        check(*held, heldCase, true);
    }
    // A long text in the blocks of a short one, and the other way round.
    const TCase longer = {"select repeat('t', 40) as f", {{text}}, "f", 0};
    check(*connection->ExecuteStatements(longer.sql).front(), longer, false);
    check(*connection->ExecuteStatements(cases[0].sql).front(), cases[0], false);

    // The results of a reply of several take the blocks of the last reply's by their place.
    const std::string texts[] = {std::string(cases[0].sql) + ";" + cases[1].sql + ";do 1;" + cases[3].sql,
                                 std::string(cases[3].sql) + ";" + cases[2].sql + ";" + cases[4].sql};
    const std::vector<const TCase*> expected[] = {{&cases[0], &cases[1], nullptr, &cases[3]},
                                                  {&cases[3], &cases[2], &cases[4]}};
    const auto checkAll = [&](const std::vector<std::shared_ptr<core::IQueryResult>>& results, int text) {
        ASSERT_EQ(results.size(), expected[text].size());
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (expected[text][i])
                check(*results[i], *expected[text][i], false);
            else
                EXPECT_FALSE(results[i]->HasResultSet());
        }
    };
    const auto heldResults = connection->ExecuteStatements(texts[0]);
    for (int text : {1, 0, 1, 0})
        checkAll(connection->ExecuteStatements(texts[text]), text);
    checkAll(heldResults, 0);
}

// Results of texts sent one after another each keep the text that gave them, as read off the reply
// and as opened later: a statement's text repeated or changed, judged as the data set would judge it.
TEST(DBAMyDataConnectionTest, EachKeptResultKeepsItsOwnText) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = Connected(server);
    const std::string show = "show count(*) warnings", select = "select 7 as n";
    const std::string texts[] = {show, select, select, show, show, select};
    std::vector<std::shared_ptr<core::IQueryResult>> kept;
    for (const std::string& sql : texts)
        kept.push_back(connection->ExecuteQueries(sql).back());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(texts[i] + " (" + std::to_string(i) + ")");
        const auto value = connection->FirstRowValue(*kept[i], 0);
        const auto expected =
            core::DataSetFirstRowValue(*connection, *connection->ExecuteQueries(texts[i]).back(), 0);
        EXPECT_EQ(value->AsString().AsString(), expected->AsString().AsString());
        EXPECT_EQ(value->GetCharacteristics(), expected->GetCharacteristics());
        auto* opened = dynamic_cast<components::TMyQuery*>(kept[i]->GetDataSet());
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->SQLText(), texts[i]);
    }
}

// The statement before may have been run with ExecSQL, which leaves no result: the next result of
// that text is still its own.
TEST(DBAMyDataConnectionTest, AKeptResultsTextIsItsOwnAfterExecSQL) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = Connected(server);
    const std::string select = "select 7 as n", show = "show count(*) warnings";
    const auto first = connection->ExecuteQueries(select).back();
    connection->ExecSQL(show);
    const auto second = connection->ExecuteQueries(show).back();
    for (const auto& [result, text] : {std::pair{first, select}, std::pair{second, show}}) {
        auto* opened = dynamic_cast<components::TMyQuery*>(result->GetDataSet());
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->SQLText(), text);
    }
}

// A reply's columns are described as the client library gives them, whatever the results read before
// it: results alike but for one thing of one column each have their own.
TEST(DBAMyDataConnectionTest, EachStoredResultHasItsOwnColumns) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = Connected(server);
    connection->ExecSQL("create database if not exists DBAMyDataConnectionTest_other");
    for (const char* database : {"", "DBAMyDataConnectionTest_other."})
        connection->ExecSQL(std::string("create or replace table ") + database +
                            "DBAMyDataConnectionTest_c (a int not null, b int, c varchar(3))");
    const std::vector<std::string> texts = {
        "select 1 as a",
        "select 2 as a",
        "select 1 as b",
        "select 1 as ab",
        "select 'x' as a",
        "select 1.5 as a",
        "select 1.25 as a",
        "select null as a",
        "select a from DBAMyDataConnectionTest_c",
        "select a from DBAMyDataConnectionTest_c as t",
        "select b as a from DBAMyDataConnectionTest_c",
        "select a from DBAMyDataConnectionTest_other.DBAMyDataConnectionTest_c",
        "select c as a from DBAMyDataConnectionTest_c",
        "select convert(c using latin1) as a from DBAMyDataConnectionTest_c",
        "select a, a from DBAMyDataConnectionTest_c",
        "select a from DBAMyDataConnectionTest_c; select 'next' as a",
    };
    const auto columnsOf = [](core::IQueryResult& result) {
        const std::optional<TStoredRows> stored = StoredRowsOf(result);
        EXPECT_TRUE(stored.has_value());
        return stored ? stored->Rows.Columns() : dataaccess::TMyColumns();
    };
    // Each text on a connection of its own reads its columns afresh.
    std::vector<dataaccess::TMyColumns> fresh;
    for (const std::string& sql : texts)
        fresh.push_back(columnsOf(*Connected(server)->ExecuteQueries(sql).front()));
    std::vector<std::shared_ptr<core::IQueryResult>> kept;
    for (int pass = 0; pass < 2; ++pass)
        for (const std::string& sql : texts)
            kept.push_back(connection->ExecuteQueries(sql).front());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(texts[i % texts.size()]);
        EXPECT_EQ(columnsOf(*kept[i]), fresh[i % texts.size()]);
    }
    connection->ExecSQL("drop database DBAMyDataConnectionTest_other");
    connection->ExecSQL("drop table DBAMyDataConnectionTest_c");
}

// TryExecute hands back what Execute throws for an error of the server's in the statement or in one
// without rows ahead of it, monitored alike, and the session goes on; an error after a result set
// is raised when the next result is read.
TEST(DBAMyDataConnectionTest, AServerErrorComesBackAsExecuteWouldThrowIt) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = Connected(server);
    connection->ExecSQL("create temporary table dba_refused (id int primary key)");
    connection->ExecSQL("insert into dba_refused values (1)");
    for (const char* sql :
         {"insert into dba_refused values (1)", "select * from dba_no_such_table", "selec 1",
          "signal sqlstate '45000' set message_text = 'refused', mysql_errno = 1644",
          "set @dba_refused = 'a'; insert into dba_refused values (1)", "do 1; selec 1"}) {
        SCOPED_TRACE(sql);
        testsupport::SQLMonitorLog thrownLog;
        std::optional<core::EDBAConnectionException> thrown;
        try {
            connection->Execute(sql);
        } catch (const core::EDBAConnectionException& error) {
            thrown = error;
        }
        ASSERT_TRUE(thrown);
        const std::vector<std::string> thrownLines = thrownLog.lines;
        testsupport::SQLMonitorLog log;
        std::optional<core::EDBAConnectionException> failure;
        EXPECT_EQ(connection->TryExecute(sql, failure), nullptr);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->ErrorCode(), thrown->ErrorCode());
        EXPECT_EQ(failure->SQLState(), thrown->SQLState());
        EXPECT_EQ(failure->ErrorMessage(), thrown->ErrorMessage());
        EXPECT_EQ(log.lines, thrownLines);
        failure.reset();
        EXPECT_EQ(connection->TryExecute("select 3", failure)->RowCount(), 1);
        EXPECT_FALSE(failure);
    }
    // A failure after a result set is raised where the next result is read, the result before kept.
    std::optional<core::EDBAConnectionException> failure;
    const auto before = connection->TryExecute("select 1; selec 1", failure);
    EXPECT_FALSE(failure);
    ASSERT_TRUE(before && before->HasMoreResults());
    EXPECT_THAT(ErrorMessageOf([&] { before->GetNextResult(); }), testing::HasSubstr("SQL syntax"));
    EXPECT_EQ(before->RowCount(), 1);
    EXPECT_EQ(connection->TryExecute("select 3", failure)->RowCount(), 1);
}

// A freed result's query serves the next statement with rows, with nothing of the earlier one left;
// a result may outlive its connection.
TEST(DBAMyDataConnectionTest, QueriesOfFreedResultsServeLaterStatements) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    auto connection = Connected(server);
    const data::TDataSet* freed = nullptr;
    {
        const auto earlier = connection->Execute("select 1 as a, 'x' as b; select 2 as c");
        const auto next = earlier->GetNextResult();
        freed = earlier->GetDataSet();
    }
    // Only a statement with further results takes a query along.
    const auto later = connection->Execute("select 'привет' as t; select 1 as u");
    const auto after = later->GetNextResult();
    EXPECT_EQ(later->GetDataSet(), freed);
    ASSERT_EQ(later->GetDataSet()->FieldCount(), 1);
    data::TField* field = later->GetDataSet()->Fields()[0];
    EXPECT_EQ(field->FieldName(), "t");
    EXPECT_NE(dynamic_cast<widecontrols::TUcStringField*>(field), nullptr);
    EXPECT_EQ(field->Value().AsWideString(), u"привет");
    EXPECT_EQ(later->RowCount(), 1);
    EXPECT_EQ(QueryOf(*later).Connection(), nullptr);

    connection.reset();
    EXPECT_EQ(later->GetDataSet()->Fields()[0]->Value().AsWideString(), u"привет");
}

std::u16string TextOf(const data::TField& field) {
    return field.IsNull() ? u"(null)" : field.Value().AsWideString();
}

// A session of the components the adapter uses, set up as the adapter sets up its own.
std::unique_ptr<components::TMyConnection> ComponentsSession(const ServerSettings& s) {
    auto session = components::testing::NewConnection(s);
    session->Options().SetCharset("utf8mb4");
    session->Connect();
    session->ExecuteSQL("SET NAMES utf8mb4");
    return session;
}

// Fields, labels, types, sizes and every value alike.
void ExpectSameRows(core::IDBAConnection& connection, data::TDataSet& got, data::TDataSet& want) {
    ASSERT_EQ(got.FieldCount(), want.FieldCount());
    ASSERT_EQ(got.RecordCount(), want.RecordCount());
    for (int i = 0; i < got.FieldCount(); ++i) {
        const data::TField& g = *got.Fields()[i];
        const data::TField& w = *want.Fields()[i];
        SCOPED_TRACE(w.FieldName());
        EXPECT_EQ(g.FieldName(), w.FieldName());
        EXPECT_EQ(g.DisplayLabel(), w.DisplayLabel());
        EXPECT_EQ(g.DataType(), w.DataType());
        EXPECT_EQ(g.DataSize(), w.DataSize());
        EXPECT_EQ(g.DisplayWidth(), w.DisplayWidth());
        EXPECT_EQ(typeid(g), typeid(w));
    }
    got.First();
    want.First();
    // The engine reads values through the column behind each field.
    const auto valueOf = [&](data::TField* field) {
        const auto value = connection.FieldDataValue(field);
        return value->IsNull() ? std::string("(null)") : value->AsString().AsString();
    };
    for (int i = 0; !want.Eof() && i < got.FieldCount(); ++i)
        EXPECT_EQ(valueOf(got.Fields()[i]), valueOf(want.Fields()[i])) << want.Fields()[i]->FieldName();
    for (; !want.Eof(); got.Next(), want.Next())
        for (int i = 0; i < got.FieldCount(); ++i)
            EXPECT_EQ(TextOf(*got.Fields()[i]), TextOf(*want.Fields()[i])) << want.Fields()[i]->FieldName();
    EXPECT_TRUE(got.Eof());
}

// A statement's first rows are copied out of the client library: all of a short lone result, whose
// data set is made only when asked for, else the first the data set takes before the session's. Either
// way the data set must be the one a query reading from the session gives.
TEST(DBAMyDataConnectionTest, CopiedRowsOpenAsTheSessionWouldGiveThem) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = Connected(server);
    connection->ExecSQL(
        "create or replace table DBAMyDataConnectionTest_s (id int primary key auto_increment, "
        "u bigint unsigned, d decimal(10,3), f double, v varchar(20), c char(3), t text, b blob, "
        "vb varbinary(8), dt date, ts datetime, tm time, e enum('a','b'), st set('x','y'), bt bit(3), "
        "y year)");
    connection->ExecSQL("insert into DBAMyDataConnectionTest_s values (null, 18446744073709551615, "
                        "-12.345, 1.5e300, 'привет', 'ab', repeat('я', 300), x'00ff', x'0102', "
                        "'2024-02-29', '2024-02-29 23:59:58', '-838:59:59', 'b', 'x,y', b'101', 2024), "
                        "(null, null, null, null, null, null, null, null, null, null, null, null, null, "
                        "null, null, null)");
    const auto session = ComponentsSession(server);
    const std::vector<std::string> statements = {
        "select * from DBAMyDataConnectionTest_s order by id",
        "select s.v as alias, o.id from DBAMyDataConnectionTest_s s join DBAMyDataConnectionTest_s o "
        "on o.id = s.id",
        "select 1 as a, 1 as a, null as n, 'x' as x from dual where false",
        "select '' as empty, null as n, x'00' as zero, 2 as two",
        "select 'a' as a, null as b, '' as c, 'dd' as d, null as e, 'f' as f union all "
        "select null, 'b', 'c', null, '', 'ff'",
        "show variables like 'version'",
        // Some SHOW columns are sized by the server's version.
        "show engines",
        "show create table DBAMyDataConnectionTest_s",
        // Around the most rows copied out.
        "select seq, concat('r', seq) as r, if(seq % 7, null, seq) as n from seq_1_to_1000",
        "select seq, concat('r', seq) as r from seq_1_to_1001",
        "select seq, repeat('x', seq % 50) as r from seq_1_to_2500",
    };
    for (const std::string& sql : statements) {
        SCOPED_TRACE(sql);
        TMyDataQueryResultImp read(session.get(), sql);
        const auto result = connection->Execute(sql);
        EXPECT_TRUE(result->HasResultSet());
        EXPECT_FALSE(result->HasMoreResults());
        EXPECT_EQ(result->RowCount(), read.RowCount());
        EXPECT_EQ(result->WarningCount(), read.WarningCount());
        ExpectSameRows(*connection, *result->GetDataSet(), *read.GetDataSet());
        // A further result after it.
        const auto first = connection->Execute(sql + "; select 'next' as n");
        ASSERT_TRUE(first->HasMoreResults());
        const auto next = first->GetNextResult();
        EXPECT_EQ(next->GetDataSet()->Fields()[0]->AsString(), "next");
        EXPECT_EQ(first->RowCount(), read.RowCount());
        ExpectSameRows(*connection, *first->GetDataSet(), *read.GetDataSet());
    }
    connection->ExecSQL("drop table DBAMyDataConnectionTest_s");
}

// Rows the server sends before an error are read ahead of the data set or by it: either way the
// statement fails with the server's error, and the session stays in step for the next one.
TEST(DBAMyDataConnectionTest, AnErrorAfterSomeRowsFailsTheStatement) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = Connected(server);
    // The subquery returns two rows from row `n` on: rows before it reach the client first.
    for (const int n : {1, 5, 1000, 1001, 1500}) {
        const std::string sql =
            "select seq, (select 1 union select 2 from dual where seq = " + std::to_string(n) +
            ") as s from seq_1_to_2000";
        SCOPED_TRACE(sql);
        int code = 0;
        try {
            connection->Execute(sql);
        } catch (const core::EDBAConnectionException& error) {
            code = error.ErrorCode();
        }
        EXPECT_EQ(code, 1242);
        const auto next = connection->Execute("select 'next' as n");
        EXPECT_EQ(next->GetDataSet()->Fields()[0]->AsString(), "next");
    }
}

// The debug thread hands its results to the user interface, which looks at their rows while the run
// goes on over the same connection.
TEST(DBAMyDataConnectionTest, StoredResultsOpenOnAnotherThreadWhileStatementsRun) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = Connected(server);
    std::vector<std::shared_ptr<core::IQueryResult>> results;
    for (int i = 0; i < 50; ++i)
        results.push_back(connection->Execute("select " + std::to_string(i) + " as n, 'я' as t"));
    std::vector<std::string> wrong;
    std::thread viewer([&] {
        for (int i = 0; i < 50; ++i) {
            data::TDataSet& rows = *results[static_cast<size_t>(i)]->GetDataSet();
            if (rows.Fields()[0]->AsString() != std::to_string(i) ||
                rows.Fields()[1]->Value().AsWideString() != u"я")
                wrong.push_back(std::to_string(i));
        }
        results.clear();
    });
    for (int i = 0; i < 200; ++i)
        connection->Execute("select " + std::to_string(i) + " as m");
    viewer.join();
    EXPECT_THAT(wrong, testing::IsEmpty());
    EXPECT_EQ(connection->Evaluate(u"42", true, 0)->AsString().AsString(), "42");
}

// The debug thread hands its results to the user interface, which frees them while the run goes on
// over the same connection.
TEST(DBAMyDataConnectionTest, ResultsFreedOnAnotherThreadWhileStatementsRun) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = Connected(server);
    std::mutex lock;
    std::condition_variable handed;
    std::vector<std::shared_ptr<core::IQueryResult>> queue;
    bool done = false;
    std::thread receiver([&] {
        std::unique_lock guard(lock);
        while (!done || !queue.empty()) {
            handed.wait(guard, [&] { return done || !queue.empty(); });
            // Freed outside the lock, as the user interface frees what it was sent.
            auto taken = std::move(queue);
            guard.unlock();
            taken.clear();
            guard.lock();
        }
    });
    for (int i = 0; i < 500; ++i) {
        auto result = connection->Execute("select " + std::to_string(i) + " as n");
        std::lock_guard guard(lock);
        queue.push_back(std::move(result));
        handed.notify_one();
    }
    {
        std::lock_guard guard(lock);
        done = true;
        handed.notify_one();
    }
    receiver.join();
    EXPECT_EQ(connection->Evaluate(u"42", true, 0)->AsString().AsString(), "42");
}

// The user interface's database work never slips in between the statements of a busy run; once the
// run stops at a statement, it is served.
TEST(DBAMyDataConnectionTest, UserInterfaceWorkIsRefusedWhileARunIsBusy) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = Connected(server);
    std::vector<std::string> refusals;
    const auto deadline = engine::TimeLimitedTick();
    engine::TVeltrane veltrane(
        connection, nullptr, nullptr, nullptr,
        [&](engine::TVeltrane&) {
            deadline();
            if (refusals.empty())
                refusals.push_back(ErrorMessageOf([&] { connection->Evaluate(u"1", true, 0); }));
        },
        nullptr);
    engine::TRoutine& main = veltrane.MainRoutine();
    main.SetText(u"BEGIN\n  DECLARE i INT DEFAULT 0;\n  DO SLEEP(0.5);\n  SET i = i + 1;\nEND");
    main.Compile();
    veltrane.BreakPoints().Add("", engine::rkAnonymousBlock, 4);
    veltrane.Start(false);
    ASSERT_EQ(veltrane.CurrentLine(), 4);
    EXPECT_THAT(refusals,
                ElementsAre("The connection is in use by the running debugger: pause or stop it first"));
    EXPECT_EQ(connection->Evaluate(u"2", true, 0)->AsString().AsString(), "2");
    veltrane.Run();
    engine::PumpUntil([&] { return !veltrane.IsRunning(); });
    EXPECT_NO_THROW(veltrane.CheckError());
    EXPECT_EQ(connection->Evaluate(u"3", true, 0)->AsString().AsString(), "3");
}

// Another thread asks the server to end the statement in progress: it fails with the server's
// interruption error, and the session goes on as it was, its variables and all.
TEST(DBAMyDataConnectionTest, CancelEndsTheRunningStatementAndKeepsTheSession) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto concrete = std::dynamic_pointer_cast<TDBAMyDataConnection>(Connected(server));
    ASSERT_TRUE(concrete);
    const std::shared_ptr<core::IDBAConnection> connection = concrete;
    int lost = 0;
    connection->SetOnConnectionLost([&](core::IDBAConnection*) { ++lost; });
    concrete->CancelStatement(); // nothing to end: the next statement runs in full
    connection->ExecSQL("SET @cancel_kept = 5");
    EXPECT_EQ(connection->Evaluate(u"SLEEP(0.3)", true, 0)->AsString().AsString(), "0");

    const unsigned long id = testsupport::SessionIdOf(*connection);
    std::string failure;
    const auto begin = std::chrono::steady_clock::now();
    std::thread statement(
        [&] { failure = ErrorMessageOf([&] { connection->Execute("SELECT SLEEP(30)"); }); });
    RawSession observer(server);
    const std::string running =
        "SELECT ID FROM information_schema.PROCESSLIST WHERE ID = " + std::to_string(id) +
        " AND INFO LIKE '%SLEEP(30)%'";
    engine::PumpUntil([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return !observer.Scalar(running).empty();
    });
    concrete->CancelStatement();
    statement.join();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    EXPECT_NE(failure.find("1317"), std::string::npos) << failure;
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(testsupport::SessionIdOf(*connection), id);
    EXPECT_EQ(connection->Evaluate(u"@cancel_kept", true, 0)->AsString().AsString(), "5");
    connection->SetOnConnectionLost(nullptr);
}

} // namespace
} // namespace app
