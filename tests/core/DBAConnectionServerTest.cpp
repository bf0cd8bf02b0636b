/*
 * Runs a database connection against a real server and checks its results, errors, events and log.
 * A typical test takes the server settings, makes a connection, connects it and starts an
 * SQLMonitorLog afterwards, so that the statements of the connect stay out of the log. Statements
 * go through Evaluate, CreateQuery, Execute, ExecuteQueries or ExecuteStatements, which differ in
 * how many results they hand back. A final Evaluate on the same connection often proves that no
 * reply was left unread. Temporary tables and user variables belong to the session, so they have
 * to be used on the connection that made them.
 */
#include "core/uDBAConnection.h"

#include "platform/rtl/Utf.h"
#include "support/ErrorText.h"
#include "support/ServerConnection.h"
#include "support/SQLMonitorLog.h"
#include "support/TestServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace core {
namespace {

using testing::ElementsAre;
using testsupport::kServerConnectionTag;
using testsupport::NewServerConnection;
using testsupport::RawSession;
using testsupport::SQLMonitorLog;

std::string Text(const std::shared_ptr<IRODataValue>& value) {
    return value->AsString().AsString();
}

// "rows n" for a result set of n records, "ok n" for a status of n affected rows.
std::string Summary(IQueryResult& result) {
    return result.HasResultSet() ? "rows " + std::to_string(result.GetDataSet()->RecordCount())
                                 : "ok " + std::to_string(result.RowCount());
}

// The code of the exception `action` raises as a server error or a lost connection; 0 without one.
template <class Exception, class Action>
int ErrorCodeOf(Action action) {
    // Another type of exception is not caught here and fails the test, so a result of 0 means that
    // the action raised nothing.
    try {
        action();
    } catch (const Exception& e) {
        return e.ErrorCode();
    }
    return 0;
}

TEST(DBAConnectionServerTest, ConnectsInUtf8mb4) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    // Started before the connect, because the statements of the connect are what this test looks
    // at.
    SQLMonitorLog log;
    const auto connection = NewServerConnection(server);
    EXPECT_FALSE(connection->GetConnected());
    // 1252 is the default before the connect; the connect replaces it with the code page that fits
    // the character set of the database, 65001 for UTF-8.
    EXPECT_EQ(connection->GetDataConverter().DefaultCodePage(), 1252);
    connection->Connect();
    EXPECT_TRUE(connection->GetConnected());
    EXPECT_THAT(log.lines, ElementsAre("SET NAMES utf8mb4", "SHOW VARIABLES like 'character_set_database'"));
    EXPECT_EQ(connection->GetDataConverter().DefaultCodePage(), 65001);
    EXPECT_EQ(Text(connection->Evaluate(u"@@character_set_client", true, 0)), "utf8mb4");
    EXPECT_EQ(connection->GetCurrentDatabase(), server.database);
    EXPECT_EQ(connection->GetDescription(), server.database + " at " + server.host);
}

// A database of the test's own, dropped with the object.
class TOwnDatabase {
public:
    // The parameter hides the member of the same name, so the quoted form has to use this->name,
    // which includes the tag. Members are initialized in the order of their declaration: name must
    // stay before quoted, and session_ has to exist before the body runs. IF NOT EXISTS lets a
    // database left behind by an earlier run be taken over.
    TOwnDatabase(const testsupport::ServerSettings& server, const std::string& name,
                 const std::string& options = {})
        : name(name + kServerConnectionTag), quoted(QuotedName(this->name)), session_(server) {
        session_.Execute("CREATE DATABASE IF NOT EXISTS " + quoted + " " + options);
    }
    ~TOwnDatabase() { session_.Execute("DROP DATABASE IF EXISTS " + quoted); }

    const std::string name;
    const std::string quoted;

private:
    // A backtick within the name is doubled, so db`1 becomes `db``1` and cannot end the quoted
    // name early.
    static std::string QuotedName(const std::string& name) {
        std::string text = "`";
        for (const char c : name)
            text += c == '`' ? "``" : std::string(1, c);
        return text + "`";
    }

    RawSession session_;
};

struct CharsetCase {
    const char* charset;
    // The default code page, or the error of the connect.
    const char* outcome;
};

class DatabaseCharsetTest : public testing::TestWithParam<CharsetCase> {};

TEST_P(DatabaseCharsetTest, GivesTheDefaultCodePage) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    // Declared before the connection and therefore destroyed after it, so the database is dropped
    // when the connection is already gone.
    const TOwnDatabase database(server, std::string("DBAConnectionServerTest_") + GetParam().charset,
                                std::string("CHARACTER SET ") + GetParam().charset);
    const auto connection = NewServerConnection(server, database.name);
    const std::string error = testsupport::ErrorMessageOf([&] { connection->Connect(); });
    // Both outcomes are folded into one string: the code page if the connect raised nothing,
    // otherwise the message. A row can thus expect either without a field to tell them apart.
    EXPECT_EQ(error == "no error" ? std::to_string(connection->GetDataConverter().DefaultCodePage()) : error,
              GetParam().outcome);
}

// utf16 is not in the catalogue: its text would be read wrongly, so the connection is refused.
INSTANTIATE_TEST_SUITE_P(Charsets, DatabaseCharsetTest,
                         testing::Values(CharsetCase{"latin1", "1252"}, CharsetCase{"utf8mb3", "65001"},
                                         CharsetCase{"cp1251", "1251"},
                                         CharsetCase{"utf16", "Unknown character set utf16"}));

TEST(DBAConnectionServerTest, FourByteCharactersRoundTrip) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = NewServerConnection(server);
    connection->Connect();
    // One character beyond the 16-bit range: two UTF-16 units here, the four bytes F0 9F 98 80 in
    // UTF-8.
    const std::u16string emoji = u"\U0001F600";
    EXPECT_EQ(connection->Evaluate(u"'" + emoji + u"'", true, 0)->AsWideString().AsWideString(), emoji);
    // The round trip alone could hide two conversion errors that cancel out. Asking the server for
    // the hex digits shows the bytes that really arrived there.
    EXPECT_EQ(Text(connection->Evaluate(u"hex('" + emoji + u"')", true, 0)), "F09F9880");
    const auto result = connection->Execute("select '\xF0\x9F\x98\x80' as e");
    EXPECT_EQ(result->GetDataSet()->Fields()[0]->AsString(), "\xF0\x9F\x98\x80");
}

TEST(DBAConnectionServerTest, EvaluatesAnExpression) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = NewServerConnection(server);
    connection->Connect();
    SQLMonitorLog log;
    // With true the text is an expression and gets wrapped in a select; with false it is sent as a
    // whole statement, as below. The last argument is the column to take, counted from 0, so 1
    // picks 'b'.
    const auto value = connection->Evaluate(u"1+1", true, 0);
    EXPECT_EQ(value->GetCharacteristics().DataType, dtInteger);
    EXPECT_EQ(value->AsInteger().AsInt64(), 2);
    EXPECT_THAT(log.lines, ElementsAre("select (1+1) as ExpressionValue"));
    // A NULL from the server gives the very object that NullDataValue returns, as the two pointers
    // are compared and not their contents.
    EXPECT_EQ(connection->Evaluate(u"null", true, 0), NullDataValue());
    EXPECT_EQ(Text(connection->Evaluate(u"select 'a', 'b'", false, 1)), "b");
}

TEST(DBAConnectionServerTest, ServerErrorsCarryTheServersStateAndReachTheMonitor) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = NewServerConnection(server);
    connection->Connect();
    SQLMonitorLog log;
    try {
        connection->Execute("SELECT * FROM nope");
        FAIL() << "no error";
    } catch (const EDBAConnectionException& e) {
        EXPECT_EQ(e.ErrorCode(), 1146);
        EXPECT_EQ(e.SQLState(), "42S02");
        // The statement failed before the server sent columns, so there are none to name.
        EXPECT_THAT(e.Headings(), testing::IsEmpty());
    }
    EXPECT_THAT(log.lines, ElementsAre("SELECT * FROM nope",
                                       "ERROR: Table '" + server.database + ".nope' doesn't exist"));
    try {
        // SIGNAL lets the test choose code, state and text itself, so the full layout of the
        // message can be compared.
        connection->ExecSQL("SIGNAL SQLSTATE '45001' SET MYSQL_ERRNO = 1644, MESSAGE_TEXT = 'custom'");
        FAIL() << "no error";
    } catch (const EDBAConnectionException& e) {
        EXPECT_EQ(e.Message(), "Error code: 1644, SQLState: 45001, Message: custom");
    }
    // A query object reports its error through the same exception type as Execute does.
    EXPECT_EQ(ErrorCodeOf<EDBAConnectionException>([&] { connection->CreateQuery("selec 1", true)->Open(); }),
              1064);
    // The session is still usable.
    EXPECT_EQ(Text(connection->Evaluate(u"1", true, 0)), "1");
}

TEST(DBAConnectionServerTest, AnErrorWhileRowsAreComputedNamesTheColumnsSent) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = NewServerConnection(server);
    connection->Connect();
    connection->ExecSQL("CREATE TEMPORARY TABLE two_rows (id INT)");
    // Two rows are needed: a subselect used as a value may give one at most, and the second makes
    // the server fail with 1242 while it computes the row. By then the columns a and b have been
    // announced, which is why the exception can name them.
    connection->ExecSQL("INSERT INTO two_rows VALUES (1), (2)");
    try {
        connection->Execute("SELECT 1 AS a, (SELECT id FROM two_rows) AS b");
        FAIL() << "no error";
    } catch (const EDBAConnectionException& e) {
        EXPECT_EQ(e.ErrorCode(), 1242);
        EXPECT_THAT(e.Headings(), ElementsAre("a", "b"));
    }
    EXPECT_EQ(Text(connection->Evaluate(u"1", true, 0)), "1");
}

TEST(DBAConnectionServerTest, SystemVariablesAreAskedOnce) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = NewServerConnection(server);
    connection->Connect();
    SQLMonitorLog log;
    // The variables are reached through a second interface of the same object, so the pointer is
    // valid just as long as the connection is.
    auto* variables = dynamic_cast<IDBASystemVariables*>(connection.get());
    ASSERT_NE(variables, nullptr);
    // Found although the server lists the name in lower case. Three lookups, one of them for an
    // unknown name, cost a single statement.
    EXPECT_TRUE(variables->IsSystemVariable("AUTOCOMMIT"));
    EXPECT_TRUE(variables->IsSystemVariable("sql_mode"));
    EXPECT_FALSE(variables->IsSystemVariable("debugger_internal_variable_1"));
    EXPECT_THAT(log.lines, ElementsAre("show variables"));
}

class KilledConnectionTest : public testing::Test {
protected:
    // Kills the connection's session from another one.
    static void Kill(const testsupport::ServerSettings& server, IDBAConnection& connection) {
        // The id has to be read while the session still answers. The kill then comes from a
        // separate session, which is closed at the end of the next statement.
        const unsigned long session = testsupport::SessionIdOf(connection);
        RawSession(server).Kill(session);
    }
};

TEST_F(KilledConnectionTest, CallsTheHandlerAndStillRaises) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = NewServerConnection(server);
    connection->Connect();
    // Collects the sender of each call, so one list shows both how often the handler ran and for
    // which connection.
    std::vector<IDBAConnection*> senders;
    connection->SetOnConnectionLost([&](IDBAConnection* sender) { senders.push_back(sender); });
    Kill(server, *connection);
    // Started after the kill, so that it holds two lines: the statement and its error.
    SQLMonitorLog log;
    const int code = ErrorCodeOf<EDBAConnectionLost>([&] { connection->ExecSQL("do 1"); });
    // 2006 is reported when the client finds the connection already closed, 2013 when it breaks
    // off during the statement. Timing decides which one comes, so both are accepted.
    EXPECT_THAT(code, testing::AnyOf(2006, 2013));
    EXPECT_THAT(senders, ElementsAre(connection.get()));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_THAT(log.lines[1], testing::StartsWith("ERROR: "));
    // Reconnecting makes it usable again.
    connection->Disconnect();
    // The connection object is the same, but the server gives it a new session; state kept in the
    // old one is lost.
    connection->Connect();
    EXPECT_EQ(Text(connection->Evaluate(u"1+1", true, 0)), "2");
}

TEST_F(KilledConnectionTest, WithoutHandlerRaisesAServerError) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = NewServerConnection(server);
    connection->Connect();
    Kill(server, *connection);
    try {
        // Without a handler the failure arrives as a server error, with the client's general state
        // HY000.
        connection->Evaluate(u"1", true, 0);
        FAIL() << "no error";
    } catch (const EDBAConnectionException& e) {
        EXPECT_THAT(e.ErrorCode(), testing::AnyOf(2006, 2013));
        EXPECT_EQ(e.SQLState(), "HY000");
    }
}

TEST(DBAConnectionServerTest, UseDatabaseQuotesTheName) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    // Both the hyphen and the backtick make this name invalid unless it is quoted.
    const TOwnDatabase database(server, "DBAConnectionServerTest-db`1");
    const auto connection = NewServerConnection(server);
    connection->Connect();
    struct Listener {
        void HandleEvent(const std::shared_ptr<IEvent>& event) { senders.push_back(event->GetSender()); }
        std::vector<void*> senders;
    } listener;
    // The notifier gets the address of the listener, which therefore has to stay alive while
    // databases are switched.
    connection->GetDatabaseNotifier().AddHandler(TEventHandler::Of<&Listener::HandleEvent>(&listener));
    SQLMonitorLog log;
    connection->UseDatabase(database.name);
    EXPECT_EQ(log.lines.at(0), "use " + database.quoted);
    EXPECT_EQ(connection->GetCurrentDatabase(), database.name);
    // The database given at the start is kept; just the current one follows the switch.
    EXPECT_EQ(connection->GetDatabase(), server.database);
    // Exactly one event is expected, sent by the connection itself.
    EXPECT_THAT(listener.senders, ElementsAre(connection.get()));
}

// Each value must read as the server shows it.
struct ValueCase {
    const char* expression;
    TDataType kind;
    int codePage;
};

class FieldValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(FieldValueTest, EvaluateAndQueriesAgreeWithTheServer) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const ValueCase& c = GetParam();
    const auto connection = NewServerConnection(server);
    connection->Connect();
    const std::string expression = c.expression;
    // The expected text comes from the server, through a session of its own, so the class under
    // test has no part in it. The cast to char makes the server do the formatting.
    const std::string shown = RawSession(server).Scalar("select cast((" + expression + ") as char)");

    // The value is read in two ways, as an evaluated expression and as a field of an opened query,
    // and both must agree in kind, code page and text.
    const auto evaluated = connection->Evaluate(rtl::Utf8ToUtf16(expression), true, 0);
    const auto query = connection->CreateQuery("select " + expression, false);
    query->Open();
    const auto fetched = connection->FieldDataValue(query->Fields()[0]);
    for (const auto& value : {evaluated, fetched}) {
        EXPECT_EQ(value->GetCharacteristics().DataType, c.kind);
        EXPECT_EQ(value->GetCharacteristics().CodePage, c.codePage);
        EXPECT_EQ(Text(value), shown);
    }
}

// The rows cover what is easily lost on the way. 18446744073709551615 is 2^64-1 and does not fit a
// signed 64-bit number. 12.500 has to keep its trailing zeros, since texts are compared. The time
// is negative. A binary collation still means text with code page 65001, while a _binary string
// has none and gives -1, as the numbers and dates do.
INSTANTIATE_TEST_SUITE_P(Types, FieldValueTest,
                         testing::Values(ValueCase{"1+1", dtInteger, -1},
                                         ValueCase{"-9223372036854775807", dtInteger, -1},
                                         ValueCase{"cast(18446744073709551615 as unsigned)", dtInteger, -1},
                                         ValueCase{"12.500", dtFloat, -1}, ValueCase{"1e0", dtFloat, -1},
                                         ValueCase{"0.25e0", dtFloat, -1},
                                         ValueCase{"cast('2024-01-31 10:20:30' as datetime)", dtDateTime, -1},
                                         ValueCase{"cast('2024-01-31' as date)", dtDate, -1},
                                         ValueCase{"cast('-12:34:56' as time)", dtTime, -1},
                                         ValueCase{"'text'", dtString, 65001},
                                         ValueCase{"'x' collate utf8mb4_bin", dtString, 65001},
                                         ValueCase{"_binary'ab'", dtString, -1}));

// Every integer column type reads as its number, zero-filled or at its limits.
TEST(DBAConnectionServerTest, IntegerColumnsReadAsTheirNumbers) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = NewServerConnection(server);
    connection->Connect();
    connection->ExecSQL("create temporary table DBAConnectionServerTest_int (a tinyint unsigned zerofill, "
                        "b smallint, c mediumint, d int, e bigint unsigned, f bigint)");
    // The values sit at the limits of their types: the lowest smallint, int and bigint, the
    // highest mediumint and unsigned bigint. The 5 goes into the zero-filled column, where the
    // server would show leading zeros; the value read must not have them.
    connection->ExecSQL("insert into DBAConnectionServerTest_int values (5, -32768, 8388607, -2147483648, "
                        "18446744073709551615, -9223372036854775808)");
    const auto query = connection->CreateQuery("select * from DBAConnectionServerTest_int", true);
    query->Open();
    std::vector<std::string> texts;
    for (data::TField* field : query->Fields()) {
        const auto value = connection->FieldDataValue(field);
        EXPECT_EQ(value->GetCharacteristics().DataType, dtInteger) << field->FieldName();
        texts.push_back(Text(value));
    }
    EXPECT_THAT(texts, ElementsAre("5", "-32768", "8388607", "-2147483648", "18446744073709551615",
                                   "-9223372036854775808"));
}

TEST(DBAConnectionServerTest, EnumAndSetColumnsReadAsText) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = NewServerConnection(server);
    connection->Connect();
    connection->ExecSQL(
        "create temporary table DBAConnectionServerTest_es (e enum('a','b'), s set('x','y'))");
    connection->ExecSQL("insert into DBAConnectionServerTest_es values ('b', 'x,y')");
    const auto query = connection->CreateQuery("select e, s from DBAConnectionServerTest_es", true);
    query->Open();
    for (data::TField* field : query->Fields()) {
        // Whatever code the column reports, ENUM and SET included, the value is the member text.
        for (int typeCode : {field->MySQLType(), 247, 248}) {
            // The list of codes was built before the first pass, so the code that the column
            // itself reported is still tried first, although this call overwrites it.
            field->SetMySQLType(typeCode, false);
            const auto value = connection->FieldDataValue(field);
            EXPECT_EQ(value->GetCharacteristics().DataType, dtString);
            // A set with two members reads as one text with a comma between them, in the order of
            // the column's definition.
            EXPECT_EQ(Text(value), field->FieldName() == "e" ? "b" : "x,y");
        }
    }
}

TEST(DBAConnectionServerTest, ExecuteReportsRowsOrAffectedRows) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = NewServerConnection(server);
    connection->Connect();
    // A CREATE changes no rows, so its count is 0.
    EXPECT_EQ(connection->ExecSQL("create temporary table DBAConnectionServerTest_r (a int, t varchar(10))"),
              0);
    const auto insert =
        connection->Execute("insert into DBAConnectionServerTest_r values (1,'x'),(2,'y'),(3,null)");
    EXPECT_FALSE(insert->HasResultSet());
    EXPECT_EQ(insert->RowCount(), 3);
    // The rows with 2 and 3 become 3 and 4; the row with 1 stays, which gives a count of 2 and the
    // order 1, 3, 4 below.
    EXPECT_EQ(connection->ExecSQL("update DBAConnectionServerTest_r set a = a + 1 where a > 1"), 2);

    const auto select = connection->Execute("select a, t from DBAConnectionServerTest_r order by a");
    ASSERT_TRUE(select->HasResultSet());
    EXPECT_EQ(select->RowCount(), 3);
    EXPECT_FALSE(select->HasMoreResults());
    data::TDataSet* rows = select->GetDataSet();
    // Text columns read as UTF-16.
    EXPECT_EQ(rows->Fields()[1]->Value().Type(), rtl::varWideString);
    std::vector<std::string> texts;
    // NULL is asked for separately, so that a missing text cannot be mistaken for a string.
    for (rows->First(); !rows->Eof(); rows->Next())
        texts.push_back(rows->Fields()[0]->AsString() + ":" +
                        (rows->Fields()[1]->IsNull() ? "NULL" : rows->Fields()[1]->AsString()));
    EXPECT_THAT(texts, ElementsAre("1:x", "3:y", "4:NULL"));
    EXPECT_THROW(
        {
            try {
                // The inner handler checks the message and passes the exception on, so that
                // EXPECT_THROW can still check that one was raised.
                select->NextResult();
            } catch (const rtl::Exception& e) {
                EXPECT_EQ(e.Message(), "No more results");
                throw;
            }
        },
        rtl::Exception);
}

// A CALL's results one at a time, each a result of its own, or all skipped together.
TEST(DBAConnectionServerTest, PendingResults) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    RawSession setup(server);
    const std::string procedure = std::string("DBAConnectionServerTest_two") + kServerConnectionTag;
    // Counts its own runs in @calls. A user variable starts as NULL, so IFNULL turns the first run
    // into 0 + 1.
    setup.Execute("CREATE OR REPLACE PROCEDURE " + procedure +
                  "() BEGIN SET @calls = IFNULL(@calls, 0) + 1; SELECT 1 AS a; SELECT 2 AS b, 3 AS c; END");
    // Drops the procedure even if an ASSERT leaves the test early. It is declared after the
    // session it refers to, so that session is still open when the destructor runs.
    struct Drop {
        RawSession& session;
        std::string procedure;
        ~Drop() { session.Execute("DROP PROCEDURE IF EXISTS " + procedure); }
    } drop{setup, procedure};

    const auto connection = NewServerConnection(server);
    connection->Connect();
    const auto result = connection->Execute("CALL " + procedure + "()");
    ASSERT_TRUE(result->HasResultSet());
    EXPECT_TRUE(result->HasMoreResults());
    EXPECT_EQ(result->GetDataSet()->Fields()[0]->FieldName(), "a");
    // Gives a new object for the next result and passes the rest of the reply on to it. From here
    // on the pending results belong to second, and the first object can no longer ask for them.
    const auto second = result->GetNextResult();
    ASSERT_TRUE(second->HasResultSet());
    EXPECT_EQ(second->GetDataSet()->FieldCount(), 2);
    EXPECT_EQ(second->GetDataSet()->Fields()[1]->AsString(), "3");
    // The first keeps its rows and has handed on what was pending.
    EXPECT_EQ(result->GetDataSet()->Fields()[0]->AsString(), "1");
    EXPECT_FALSE(result->HasMoreResults());
    // The CALL's own status comes last, without a result set.
    ASSERT_TRUE(second->HasMoreResults());
    // The reply holds three results: two for the SELECT statements and one for the CALL. This is
    // the third, so nothing is pending after it and one more request raises an error.
    const auto status = second->GetNextResult();
    EXPECT_FALSE(status->HasResultSet());
    EXPECT_FALSE(status->HasMoreResults());
    try {
        status->GetNextResult();
        FAIL() << "no error";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "No more results");
    }
    // Each result was taken from the session, none by running the statement again.
    EXPECT_EQ(Text(connection->Evaluate(u"@calls", true, 0)), "1");

    // Past both pending results (the second SELECT and the CALL's own status) at once.
    const auto skipped = connection->Execute("CALL " + procedure + "()");
    // Unlike GetNextResult, this changes the object itself and goes to the end of the reply. What
    // remains is the status of the CALL, with no rows and a count of 0.
    skipped->NextResult();
    EXPECT_FALSE(skipped->HasResultSet());
    EXPECT_FALSE(skipped->HasMoreResults());
    EXPECT_EQ(skipped->RowCount(), 0);

    const auto batch = connection->Execute("select 1 as a; select 2 as b, 3 as c");
    // With one result pending, the end of the reply is the second SELECT, so the object now shows
    // its two columns.
    batch->NextResult();
    ASSERT_TRUE(batch->HasResultSet());
    EXPECT_EQ(batch->GetDataSet()->FieldCount(), 2);
    EXPECT_EQ(batch->GetDataSet()->Fields()[1]->AsString(), "3");
    // The session was left in step.
    EXPECT_EQ(Text(connection->Evaluate(u"4", true, 0)), "4");
}

// A SET sent ahead in the same text: the result, its affected rows and its warnings are those of the
// statement after it; an error is the failing statement's, and one in the SET runs nothing after it.
TEST(DBAConnectionServerTest, LeadingStatementsWithoutRowsAreSteppedOver) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = NewServerConnection(server);
    connection->Connect();
    connection->ExecSQL("create temporary table DBAConnectionServerTest_s (a int primary key, t varchar(2))");
    connection->ExecSQL("insert into DBAConnectionServerTest_s values (1,'x'),(2,'y'),(3,'z')");

    // The SET warns about the cut value; the UPDATE, whose reply this is, does not.
    const auto update = connection->Execute("SET @s1 = cast('7z' as signed), @s2 = 2;"
                                            "update DBAConnectionServerTest_s set t = @s1 where a >= @s2");
    EXPECT_FALSE(update->HasResultSet());
    EXPECT_EQ(update->RowCount(), 2);
    EXPECT_EQ(update->WarningCount(), 0);

    // Row 3 was given the value 7 by the UPDATE. Here the cast that warns is in the SELECT, so its
    // warning has to be reported.
    const auto select = connection->Execute(
        "SET @s2 = 3; select t, cast('1x' as signed) as c from DBAConnectionServerTest_s where a = @s2");
    ASSERT_TRUE(select->HasResultSet());
    EXPECT_FALSE(select->HasMoreResults());
    EXPECT_EQ(select->GetDataSet()->Fields()[0]->AsString(), "7");
    EXPECT_EQ(select->WarningCount(), 1);

    // Returns 0 if nothing is raised, so a statement that wrongly succeeds fails the comparison.
    const auto errorCode = [&](const std::string& sql) {
        try {
            connection->Execute(sql);
        } catch (const core::EDBAConnectionException& e) {
            return e.ErrorCode();
        }
        return 0;
    };
    // The key 1 is taken, so the INSERT fails with 1062. The SET before it has already run, and
    // @s3 keeps its 5.
    EXPECT_EQ(errorCode("SET @s3 = 5; insert into DBAConnectionServerTest_s values (1, 'd')"), 1062);
    EXPECT_EQ(Text(connection->Evaluate(u"@s3", true, 0)), "5");
    // The table has three rows, too many for a value, so the SET itself fails with 1242. The count
    // of 0 below proves that the INSERT behind it did not run.
    EXPECT_EQ(errorCode("SET @s4 = (select a from DBAConnectionServerTest_s);"
                        "insert into DBAConnectionServerTest_s values (9, 'n')"),
              1242);
    EXPECT_EQ(
        Text(connection->Evaluate(u"(select count(*) from DBAConnectionServerTest_s where a = 9)", true, 0)),
        "0");
}

// Several queries in one text: a result each, with its own warning count and the server's exact
// text, as a query of its own would give them.
TEST(DBAConnectionServerTest, QueriesInOneTextGiveAResultEach) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = NewServerConnection(server);
    connection->Connect();
    // Three statements in one text are logged as a single line, because they are sent together.
    SQLMonitorLog log;
    // The first query causes one warning, the second reads the count of warnings and the third
    // lists them. The later two therefore depend on running right after the first in the same
    // session.
    const std::string sql = "select cast('1x' as signed) as a, cast(1.50 as decimal(5,2)) as d;"
                            "select @@warning_count as w; show warnings";
    const auto results = connection->ExecuteQueries(sql);
    EXPECT_THAT(log.lines, ElementsAre(sql));
    ASSERT_EQ(results.size(), 3u);
    data::TDataSet& first = *results[0]->GetDataSet();
    EXPECT_EQ(results[0]->WarningCount(), 1);
    EXPECT_EQ(first.Fields()[0]->AsString(), "1");
    // Read through the connection and not through the field, so that the two decimal places are
    // kept: the value is 1.50 with a scale of 2, not 1.5.
    const auto decimal = connection->FieldDataValue(first.Fields()[1]);
    EXPECT_EQ(Text(decimal), "1.50");
    EXPECT_EQ(decimal->GetCharacteristics().Scale, 2);
    // Reading a variable keeps the list, but its reply counts only its own warnings.
    EXPECT_EQ(results[1]->GetDataSet()->Fields()[0]->AsString(), "1");
    EXPECT_EQ(results[1]->WarningCount(), 0);
    data::TDataSet& warnings = *results[2]->GetDataSet();
    EXPECT_EQ(warnings.RecordCount(), 1);
    // The second column of a warning listing is the code; 1292 stands for the cut value.
    EXPECT_EQ(warnings.Fields()[1]->AsString(), "1292");
    EXPECT_FALSE(results[2]->HasMoreResults());
    // Nothing was left pending.
    EXPECT_EQ(Text(connection->Evaluate(u"2", true, 0)), "2");
}

// A SET sent ahead of the queries gives no result of its own; an error raises whether it is the
// SET's or a query's, and what came before it has run.
TEST(DBAConnectionServerTest, QueriesStepOverASetSentAhead) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = NewServerConnection(server);
    connection->Connect();
    const auto results = connection->ExecuteQueries(
        "set @p = 1.50; select cast(concat(@p, 'x') as decimal(5,2)) as d; select @p as p");
    // Three statements give two results, as the SET has none. Appending x to 1.50 makes the cast
    // warn, and that warning belongs to the first query alone.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(Text(connection->FieldDataValue(results[0]->GetDataSet()->Fields()[0])), "1.50");
    EXPECT_EQ(results[0]->WarningCount(), 1);
    EXPECT_EQ(results[1]->GetDataSet()->Fields()[0]->AsString(), "1.50");
    EXPECT_EQ(results[1]->WarningCount(), 0);

    struct Case {
        std::string sql;
        int errorCode;
        const char* setAfter; // the value of @p after the text
    };
    const Case cases[] = {
        {"set @p = (select 1 union select 2); select @p", 1242, "NULL"},
        {"set @p = 'set'; select * from nope", 1146, "set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // User variables outlive a statement. Without the reset the first case would still find
        // the 1.50 set above, where it expects NULL.
        connection->ExecSQL("set @p = null");
        try {
            connection->ExecuteQueries(c.sql);
            // Records the failure and goes on, so that the value of @p is still checked; FAIL
            // would leave the whole test.
            ADD_FAILURE() << "no error";
        } catch (const EDBAConnectionException& e) {
            EXPECT_EQ(e.ErrorCode(), c.errorCode);
        }
        EXPECT_EQ(Text(connection->Evaluate(u"ifnull(@p, 'NULL')", true, 0)), c.setAfter);
    }
}

// An error raises whichever query it is in; the queries after it do not run, and the session stays
// in step.
TEST(DBAConnectionServerTest, QueriesInOneTextRaiseTheErrorOfAny) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = NewServerConnection(server);
    connection->Connect();
    const std::string missing = "ERROR: Table '" + server.database + ".nope' doesn't exist";
    struct Case {
        std::string sql;
        const char* setAfter; // the value of @q after the text
    };
    // Assigning to @q inside a SELECT leaves a trace of whether that query ran. In the second case
    // @q ends as 'first', so the first query ran and the third did not.
    const Case cases[] = {
        {"select * from nope; select @q := 'second'", "NULL"},
        {"select @q := 'first'; select * from nope; select @q := 'third'", "first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        connection->ExecSQL("set @q = null");
        // Made anew in each pass and after the reset, so it holds the text and its error. It is
        // compared before the next Evaluate, which would add a line.
        SQLMonitorLog log;
        try {
            connection->ExecuteQueries(c.sql);
            ADD_FAILURE() << "no error";
        } catch (const EDBAConnectionException& e) {
            EXPECT_EQ(e.ErrorCode(), 1146);
            EXPECT_EQ(e.SQLState(), "42S02");
        }
        EXPECT_THAT(log.lines, ElementsAre(c.sql, missing));
        EXPECT_EQ(Text(connection->Evaluate(u"ifnull(@q, 'NULL')", true, 0)), c.setAfter);
    }
}

// The statements before a failing one ran and were read: their results come with the error, the
// failing statement at their end (the server runs none after it), and the session stays in step.
TEST(DBAConnectionServerTest, StatementsHandTheirResultsOverWithAnError) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = NewServerConnection(server);
    connection->Connect();
    struct Case {
        std::string sql;
        std::vector<std::string> before; // "rows n" for a result set, "ok n" for a count of affected rows
        const char* setAfter;            // the value of @q after the text
    };
    const Case cases[] = {
        {"select * from nope; set @q = 'after'", {}, "NULL"},
        {"set @q = 'first'; do 1; select * from nope; set @q = 'after'", {"ok 0", "ok 0"}, "first"},
        {"select 1 union select 2; set @q = 'second'; select * from nope", {"rows 2", "ok 0"}, "second"},
        // The warning listing sent ahead of a failing statement: the case that needs it.
        {"do 1/0; show warnings; select * from nope; set @q = 'after'", {"ok 0", "rows 1"}, "NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // Needed in each pass, because two of the cases expect @q to be still NULL at the end.
        connection->ExecSQL("set @q = null");
        try {
            connection->ExecuteStatements(c.sql);
            ADD_FAILURE() << "no error";
        } catch (EDBAStatementsException& e) {
            EXPECT_EQ(e.ErrorCode(), 1146);
            // The index counts from 0, so it equals the number of statements that succeeded. In
            // the second case two give "ok 0" and the third fails at index 2.
            EXPECT_EQ(e.FailedIndex(), c.before.size());
            std::vector<std::string> before;
            for (const auto& result : e.Before())
                before.push_back(Summary(*result));
            EXPECT_EQ(before, c.before);
            // The division by zero leaves one warning, counted by the first result. The listing
            // after it gives that warning as a row, with 1365 in the second column.
            if (c.sql.starts_with("do 1/0")) {
                EXPECT_EQ(e.Before()[0]->WarningCount(), 1);
                EXPECT_EQ(e.Before()[1]->GetDataSet()->Fields()[1]->AsString(), "1365");
            }
        }
        EXPECT_EQ(Text(connection->Evaluate(u"ifnull(@q, 'NULL')", true, 0)), c.setAfter);
    }
    // Without an error, a statement without rows between result sets is a result of its own too.
    const auto results = connection->ExecuteStatements("select 1; set @q = 1; select 2 union select 3");
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0]->GetDataSet()->RecordCount(), 1);
    EXPECT_FALSE(results[1]->HasResultSet());
    EXPECT_EQ(results[2]->GetDataSet()->RecordCount(), 2);
}

// Statuses alone, or statuses ahead of one result set: each statement runs once and gives its own
// counts, in order, whatever way the reply is read.
TEST(DBAConnectionServerTest, StatementsWithoutRowsRunOnceEachWithItsCounts) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = NewServerConnection(server);
    connection->Connect();
    connection->ExecSQL("create temporary table DBAConnectionServerTest_once (a int)");
    // Joins the row or change count and the warning count into one text, such as "ok 2 w0", so a
    // list of results can be compared at once.
    const auto counts = [](const std::vector<std::shared_ptr<IQueryResult>>& results) {
        std::vector<std::string> seen;
        for (const auto& result : results)
            seen.push_back(Summary(*result) + " w" + std::to_string(result->WarningCount()));
        return seen;
    };
    // The INSERT adds 1 and 2, and the UPDATE makes them 2 and 3. The warning of the division in
    // between is counted for that statement alone.
    EXPECT_THAT(counts(connection->ExecuteStatements(
                    "insert into DBAConnectionServerTest_once values (1), (2); do 1/0;"
                    "update DBAConnectionServerTest_once set a = a + 1")),
                ElementsAre("ok 2 w0", "ok 0 w1", "ok 2 w0"));
    EXPECT_THAT(
        counts(connection->ExecuteStatements("insert into DBAConnectionServerTest_once values (3); do 1/0;"
                                             "select count(*) from DBAConnectionServerTest_once")),
        ElementsAre("ok 1 w0", "ok 0 w1", "rows 1 w0"));
    // The table now holds 2, 3, 3 and 4, with a sum of 12 and four rows. A statement run twice
    // would raise both numbers. The INSERT gives no result here, so one is left for two
    // statements.
    const auto queried = connection->ExecuteQueries("insert into DBAConnectionServerTest_once values (4);"
                                                    "select sum(a) from DBAConnectionServerTest_once");
    ASSERT_EQ(queried.size(), 1u);
    EXPECT_EQ(queried[0]->GetDataSet()->Fields()[0]->AsString(), "12");
    EXPECT_EQ(Text(connection->Evaluate(u"(select count(*) from DBAConnectionServerTest_once)", true, 0)),
              "4");
}

TEST(DBAConnectionServerTest, ScriptsBypassTheMonitor) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    // mkstemp writes the final name into this array, so it has to be a modifiable array and not a
    // pointer to a literal.
    char fileName[] = "/tmp/DBAConnectionServerTestXXXXXX";
    const int fd = mkstemp(fileName);
    ASSERT_GE(fd, 0);
    // Only the name is needed from here on, as the stream opens the file by itself.
    close(fd);
    // The stream is a temporary and is destroyed at the end of this statement, so the text is
    // written out and the file closed before the script is read.
    std::ofstream(fileName) << "create temporary table DBAConnectionServerTest_s (a int);\n"
                               "insert into DBAConnectionServerTest_s values (1), (2);\n";
    const auto connection = NewServerConnection(server);
    connection->Connect();
    SQLMonitorLog log;
    connection->ExecScript(fileName);
    std::remove(fileName);
    // Checked before Evaluate, whose statement would be logged.
    EXPECT_TRUE(log.lines.empty());
    // The table is temporary, so finding its two rows here also shows that the script ran in the
    // session of this connection.
    EXPECT_EQ(Text(connection->Evaluate(u"select count(*) from DBAConnectionServerTest_s", false, 0)), "2");
}

TEST(DBAConnectionServerTest, TheConverterAsksTheServerForDatesAndTimes) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = NewServerConnection(server);
    connection->Connect();
    TDataConverter& converter = connection->GetDataConverter();
    const TDatatypeCharacteristics text = Utf8StringCharacteristics();
    // A date is read as the number year * 10000 + month * 100 + day, so 2024-1-31 gives 20240131
    // even without a leading zero in the month.
    EXPECT_EQ(converter.ConvertToDate("2024-1-31", text)->AsInteger().AsInt64(), 20240131);
    EXPECT_EQ(converter.ConvertToDateTime("2024-01-31 10:20:30", text)->AsInteger().AsInt64(),
              20240131102030);
    // The sign applies to the whole time: 1 * 10000 + 2 * 100 + 3 is 10203, and so the result is
    // -10203.
    EXPECT_EQ(converter.ConvertToTime("-1:02:03", text)->AsInteger().AsInt64(), -10203);
    // A text that is no date gives a null value and raises no error, so callers have to test for
    // null.
    EXPECT_TRUE(converter.ConvertToDate("not a date", text)->IsNull());
}

} // namespace
} // namespace core
