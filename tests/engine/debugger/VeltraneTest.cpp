#include "engine/debugger/uVeltrane.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/uDataValues.h"
#include "core/uMySQLTypes.h"
#include "engine/debugger/uDebugMessages.h"
#include "engine/DebugThreadTestSupport.h"
#include "engine/model/uMetadataImp.h"
#include "engine/server/uDBAProgram.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Utf.h"
#include "support/ErrorText.h"
#include "support/MariaDBConnection.h"
#include "support/SQLMonitorLog.h"
#include "support/TestServer.h"

namespace engine {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using testsupport::ErrorMessageOf;

// The local loop that the stepping scenarios run.
constexpr const char* kLoop = "BEGIN\n"
                              "  DECLARE i INT DEFAULT 0;\n"
                              "  WHILE i < 2 DO\n"
                              "    SET i = i + 1;\n"
                              "  END WHILE;\n"
                              "END";

struct TMessage {
    TDebugMessageKind kind;
    std::string text;
    int line;

    bool operator==(const TMessage&) const = default;
};

std::ostream& operator<<(std::ostream& stream, const TMessage& message) {
    return stream << "(" << int(message.kind) << ", \"" << message.text << "\", " << message.line << ")";
}

const TMessage kStarted{mkInformation, "Debugging started", 1};

// A session that keeps the texts it sent, each one round trip.
class TRecordingConnection : public testsupport::MariaDBConnection {
public:
    using MariaDBConnection::MariaDBConnection;

    std::vector<std::string> sent;

protected:
    std::vector<testsupport::FetchedResult> Run(const std::string& sql) override {
        sent.push_back(sql);
        return MariaDBConnection::Run(sql);
    }
};

// A facade over the test server's database, recording its callbacks and output messages.
class VeltraneTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = VELTRANE_REQUIRE_SERVER();
        session = std::make_unique<testsupport::RawSession>(settings, settings.database);
        connection = std::make_shared<TRecordingConnection>(settings, settings.database);
        connection->Connect();
        const auto count = [](int& counter) { return [&counter](TVeltrane&) { ++counter; }; };
        veltrane = std::make_unique<TVeltrane>(
            connection, count(paused), count(started), count(stopped),
            [tick = TimeLimitedTick()](TVeltrane&) { tick(); }, count(resumed));
        veltrane->Messages().AddHandler(core::TEventHandler::Of<&VeltraneTest::Message>(this));
    }

    void TearDown() override {
        if (!veltrane) return;
        veltrane->Messages().RemoveHandler(core::TEventHandler::Of<&VeltraneTest::Message>(this));
        veltrane.reset();
    }

    void Message(const std::shared_ptr<core::IEvent>& event) {
        EXPECT_TRUE(rtl::IsMainThread());
        const auto message = std::dynamic_pointer_cast<IDebuggMessageEvent>(event);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->GetSender(), veltrane.get());
        messages.push_back({message->GetKind(), rtl::Utf16ToUtf8(message->GetText()), message->GetLine()});
        if (message->GetKind() == mkQueryResult) results.push_back(message->GetQueryResult());
    }

    void CompileMain(const std::string& text) {
        TRoutine& main = veltrane->MainRoutine();
        main.SetText(rtl::Utf8ToUtf16(text));
        main.Compile();
    }

    // Starts the run, which stops at the breakpoint on the line of the main block.
    void StartToTheBreakpointAt(int line) {
        veltrane->BreakPoints().Add("", rkAnonymousBlock, line);
        veltrane->Start(false);
        ASSERT_TRUE(veltrane->IsRunning());
        ASSERT_EQ(veltrane->CurrentLine(), line);
    }

    // Each expression, evaluated at the stop, shows as given (errors shown).
    void ExpectShown(std::initializer_list<std::pair<const char16_t*, const char16_t*>> rows) {
        for (const auto& [expression, shown] : rows)
            EXPECT_EQ(rtl::Utf16ToUtf8(veltrane->EvaluateForDisplay(expression, true)),
                      rtl::Utf16ToUtf8(shown))
                << rtl::Utf16ToUtf8(expression);
    }

    // Runs from the stop to the end, which raises nothing.
    void RunToTheEnd() {
        veltrane->Run();
        PumpUntil([&] { return !veltrane->IsRunning(); });
        EXPECT_NO_THROW(veltrane->CheckError());
    }

    // The result of SHOW WARNINGS at `index` lists the one warning of reading '3a' as a number.
    void ExpectTheRoutinesOwnWarningIn(std::size_t index) {
        ASSERT_LT(index, results.size());
        data::TDataSet& warnings = *results[index]->GetDataSet();
        EXPECT_EQ(warnings.RecordCount(), 1);
        EXPECT_EQ(warnings.Fields()[2]->AsString(), "Truncated incorrect DOUBLE value: '3a'");
    }

    // Steps until the run ends; the lines of the stops.
    std::vector<int> StepToEnd() {
        std::vector<int> lines;
        while (veltrane->IsRunning() && lines.size() < 50) {
            veltrane->StepInto();
            lines.push_back(veltrane->CurrentLine());
        }
        return lines;
    }

    testsupport::ServerSettings settings;
    std::unique_ptr<testsupport::RawSession> session;
    std::shared_ptr<TRecordingConnection> connection;
    std::unique_ptr<TVeltrane> veltrane;
    std::vector<TMessage> messages;
    std::vector<std::shared_ptr<core::IQueryResult>> results;
    int paused = 0;
    int started = 0;
    int stopped = 0;
    int resumed = 0;
};

TEST_F(VeltraneTest, RunsToTheEndWithoutBreakpoints) {
    CompileMain(kLoop);
    core::TIntegerList lines;
    veltrane->GetExecutableLines(veltrane->MainRoutine(), lines);
    EXPECT_EQ(lines.Count(), 4);
    testsupport::SQLMonitorLog monitor;
    veltrane->Start(false);
    EXPECT_FALSE(veltrane->IsRunning());
    EXPECT_FALSE(veltrane->Busy());
    EXPECT_EQ(veltrane->CurrentLine(), -1);
    // Only Start's own switch of the database and its read of the autocommit that a reset puts back,
    // with the user the stepped routines run as, reach the monitor; the warning reset is hidden.
    ASSERT_EQ(monitor.lines.size(), 2u);
    EXPECT_THAT(monitor.lines[0], ::testing::StartsWith("use "));
    EXPECT_EQ(monitor.lines[1], "select (CONCAT(@@autocommit + 0, ' ', CURRENT_USER())) as ExpressionValue");
    EXPECT_THAT(messages, ElementsAre(kStarted, TMessage{mkInformation, "Debugging completed", 6}));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(paused, 0);
    // No hook could stop, so none was handed to this thread to be resumed.
    EXPECT_EQ(resumed, 0);
    EXPECT_NO_THROW(veltrane->CheckError());
}

TEST_F(VeltraneTest, StepsFromABreakpointThroughEveryHook) {
    CompileMain(kLoop);
    veltrane->BreakPoints().Add("", rkAnonymousBlock, 1);
    veltrane->Start(false);
    ASSERT_TRUE(veltrane->IsRunning());
    EXPECT_EQ(veltrane->CurrentLine(), 1);
    EXPECT_EQ(veltrane->CurrentRoutine(), &veltrane->MainRoutine());
    EXPECT_FALSE(veltrane->Busy());
    EXPECT_EQ(ErrorMessageOf([&] { veltrane->Start(false); }), "Debugging process is already started");
    // The last StepInto ends the run.
    EXPECT_EQ(StepToEnd(), (std::vector<int>{3, 4, 3, 4, 3, 6, -1}));
    EXPECT_EQ(paused, 7);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(messages.back(), (TMessage{mkInformation, "Debugging completed", 6}));
}

// Blank lines above the text count, as the editor's gutter and breakpoints count them.
TEST_F(VeltraneTest, LinesCountTheBlankLinesAboveTheText) {
    CompileMain("\r\n  \r\nBEGIN\r\nDECLARE v INT DEFAULT 1;\r\nSET v = v + 1;\r\nSET v = v * 10;\r\n"
                "SELECT v;\r\nEND");
    core::TIntegerList lines;
    veltrane->GetExecutableLines(veltrane->MainRoutine(), lines);
    EXPECT_TRUE(lines.Contains(6));
    EXPECT_FALSE(lines.Contains(1));
    StartToTheBreakpointAt(6);
    EXPECT_EQ(veltrane->EvaluateToText(u"v"), u"2") << "stopped before SET v = v * 10";
    RunToTheEnd();
}

// Evaluate at a stop divides decimals itself as the run does: with the session's
// div_precision_increment, and after a SET of the run with the new one.
TEST_F(VeltraneTest, EvaluateAtAStopDividesWithTheSessionsIncrement) {
    connection->ExecSQL("SET div_precision_increment = 9");
    CompileMain("BEGIN\nDECLARE d DECIMAL(10,2) DEFAULT 2;\nSET d = d + 0;\n"
                "SET div_precision_increment = 12;\nSET d = d + 0;\nEND");
    veltrane->BreakPoints().Add("", rkAnonymousBlock, 5);
    StartToTheBreakpointAt(3);
    testsupport::SQLMonitorLog monitor;
    EXPECT_EQ(veltrane->EvaluateForDisplay(u"d / 3", false), u"0.66666666667");
    veltrane->Run();
    PumpUntil([&] { return !veltrane->Busy(); });
    ASSERT_EQ(veltrane->CurrentLine(), 5);
    EXPECT_EQ(veltrane->EvaluateForDisplay(u"d / 3", false), u"0.66666666666667");
    // Neither evaluation sent its quotient to the server.
    EXPECT_THAT(monitor.lines, ::testing::Not(Contains(::testing::HasSubstr("/ 3"))));
    RunToTheEnd();
}

TEST_F(VeltraneTest, AConditionStopsOnlyWhereItHoldsAndEvaluatesAtTheStop) {
    CompileMain(kLoop);
    veltrane->BreakPoints().Add("", rkAnonymousBlock, 4).SetCondition(u"i = 1");
    veltrane->Start(false);
    ASSERT_TRUE(veltrane->IsRunning());
    EXPECT_EQ(veltrane->CurrentLine(), 4);
    EXPECT_EQ(veltrane->EvaluateToText(u"i"), u"1");
    testsupport::SQLMonitorLog monitor;
    EXPECT_EQ(veltrane->EvaluateToText(u"CONCAT('i=', i)"), u"i=1");
    // The changed integer local goes as its value; the reply counts no warning.
    EXPECT_THAT(monitor.lines, ElementsAre("select (CONCAT('i=', CAST(1 AS SIGNED))) as ExpressionValue"));
    EXPECT_EQ(veltrane->EvaluateForDisplay(u"i + 1", false), u"2");
    EXPECT_EQ(veltrane->EvaluateForDisplay(u"CONCAT('i=', i)", false), u"'i=1'");
    EXPECT_EQ(veltrane->EvaluateToText(u"nosuch"), u"Undeclared identifier: 'nosuch'");
    veltrane->Run();
    EXPECT_TRUE(veltrane->Busy());
    EXPECT_EQ(veltrane->EvaluateForDisplay(u"i", false), u"");
    EXPECT_EQ(veltrane->EvaluateForDisplay(u"i", true), u"process not accessible");
    PumpUntil([&] { return !veltrane->IsRunning(); });
    EXPECT_EQ(paused, 1);
    // Evaluation at the stop sends no output message.
    EXPECT_THAT(messages, ElementsAre(kStarted, TMessage{mkInformation, "Debugging completed", 6}));
}

// A condition compares a quotient as the server shows it: 1/3 is 0.3333 there.
TEST_F(VeltraneTest, AConditionComparesAQuotientAsTheServerShowsIt) {
    CompileMain(kLoop);
    veltrane->BreakPoints().Add("", rkAnonymousBlock, 4).SetCondition(u"i / 3 = 0.3333");
    veltrane->Start(false);
    ASSERT_TRUE(veltrane->IsRunning());
    EXPECT_EQ(veltrane->CurrentLine(), 4);
    EXPECT_EQ(veltrane->EvaluateToText(u"i"), u"1");
    RunToTheEnd();
}

// A DECIMAL local shows every digit it holds, and what the client and the server compute from it
// keeps them.
TEST_F(VeltraneTest, DecimalLocalsShowEveryDigit) {
    CompileMain("BEGIN\n"
                "  DECLARE d DECIMAL(30,10) DEFAULT 12345678901234567890.0123456789;\n"
                "  DECLARE e DECIMAL(65,30) DEFAULT "
                "-99999999999999999999999999999999999.999999999999999999999999999999;\n"
                "  SET d = d * 1;\n"
                "END");
    StartToTheBreakpointAt(4);
    ExpectShown({
        {u"d", u"12345678901234567890.0123456789"},
        {u"d + 1", u"12345678901234567891.0123456789"},
        {u"d * 2", u"24691357802469135780.0246913578"},
        {u"-d / 3", u"-4115226300411522630.00411522630000"},
        {u"e", u"-99999999999999999999999999999999999.999999999999999999999999999999"},
        {u"e + 0.000000000000000000000000000001",
         u"-99999999999999999999999999999999999.999999999999999999999999999998"},
        {u"ROUND(d, 2)", u"12345678901234567890.01"},
        {u"CONCAT(e)", u"'-99999999999999999999999999999999999.999999999999999999999999999999'"},
        // A zero a store writes as a plain 0 still shows its type's decimals.
        {u"d - d", u"0.0000000000"},
        {u"-d * 0", u"0.0000000000"},
        {u"0.00 / 3", u"0.000000"},
        {u"CONCAT(d - d)", u"'0.0000000000'"},
    });
    RunToTheEnd();
}

// Evaluate and watches show a date or time with its type's fraction digits, also where the server
// worked it out, and a value the server worked out with the decimals it shows, while the client's
// arithmetic on it reads every digit the server holds and its comparison the digits it shows.
TEST_F(VeltraneTest, EvaluateShowsValuesAsTheServerPrintsThem) {
    CompileMain("BEGIN\n"
                "  DECLARE d DATETIME(6) DEFAULT '2024-01-01 10:00:00';\n"
                "  DECLARE h TIME(3) DEFAULT '10:00:00';\n"
                "  SET d = d;\n"
                "END");
    StartToTheBreakpointAt(4);
    ExpectShown({
        {u"d", u"2024-01-01 10:00:00.000000"},
        {u"h", u"10:00:00.000"},
        {u"d + INTERVAL 1 DAY", u"2024-01-02 10:00:00.000000"},
        {u"h + INTERVAL 1 HOUR", u"11:00:00.000"},
        {u"(SELECT 2/3)", u"0.6667"},
        {u"(SELECT 2/3) * 3", u"2.0000"},
        {u"(SELECT 2/3) * 3 = 1.999999998", u"0"},
        {u"(SELECT 2/3) * 3 = 2", u"1"},
    });
    RunToTheEnd();
}

// A list the server cannot hold (a store's note) is the one SHOW WARNINGS reads after a stop whose
// evaluation read a table and so emptied the server's list.
TEST_F(VeltraneTest, TheAnsweredListOutlivesAStop) {
    CompileMain("BEGIN\n"
                "  DECLARE d DECIMAL(5,2);\n"
                "  SET d = 1.555;\n"
                "  SHOW WARNINGS;\n"
                "END");
    StartToTheBreakpointAt(4);
    EXPECT_EQ(veltrane->EvaluateToText(u"(SELECT COUNT(*) > 0 FROM information_schema.schemata)"), u"1");
    RunToTheEnd();
    ASSERT_EQ(results.size(), 1u);
    data::TDataSet& warnings = *results[0]->GetDataSet();
    ASSERT_EQ(warnings.RecordCount(), 1);
    EXPECT_EQ(warnings.Fields()[0]->AsString(), "Note");
    EXPECT_EQ(warnings.Fields()[2]->AsString(), "Data truncated for column 'd' at row 0");
}

// A loop whose store cuts a fourth decimal notes it on every pass; a third fits.
std::string StoreLoop(const std::string& addend, const std::string& after = "") {
    return "BEGIN\n"
           "  DECLARE i INT DEFAULT 0;\n"
           "  DECLARE d DECIMAL(10,3);\n"
           "  WHILE i < 30 DO\n"
           "    SET i = i + 1;\n"
           "    SET d = i + " +
           addend +
           ";\n"
           "  END WHILE;\n" +
           after + "END";
}

// Each note is a line of the output, but the list it makes goes to the server only once no later
// store can replace it: here at the end of the run.
TEST_F(VeltraneTest, AStoresNoteOnEveryPassSendsNothingForTheLoop) {
    const auto sentByRun = [&](const std::string& addend) {
        CompileMain(StoreLoop(addend));
        const std::uint64_t before = core::SentSQLCount();
        veltrane->Start(false);
        EXPECT_NO_THROW(veltrane->CheckError());
        return core::SentSQLCount() - before;
    };
    const std::uint64_t quiet = sentByRun("0.001");
    messages.clear();
    EXPECT_EQ(sentByRun("0.0001"), quiet + 1);
    const TMessage note{
        mkNote, "Note code: 1265, SQLState: 01000, Message: Data truncated for column 'd' at row 0", 6};
    EXPECT_EQ(std::count(messages.begin(), messages.end(), note), 30);
    const auto warnings = connection->Execute("SHOW WARNINGS");
    data::TDataSet& list = *warnings->GetDataSet();
    ASSERT_EQ(list.RecordCount(), 1) << "the session's list after the run is the last pass's";
    EXPECT_EQ(list.Fields()[1]->AsString(), "1265");
    EXPECT_EQ(list.Fields()[2]->AsString(), "Data truncated for column 'd' at row 0");
}

// The list the loop's last store left is the session's at a stop after it, where the SQL window
// reads it, and the routine's own SHOW WARNINGS reads it after that stop.
TEST_F(VeltraneTest, AStoresNoteIsTheListAtTheNextStopAndForTheRoutine) {
    CompileMain(StoreLoop("0.0001", "  SET i = 0;\n  SHOW WARNINGS;\n"));
    ASSERT_NO_FATAL_FAILURE(StartToTheBreakpointAt(8));
    const auto atStop = connection->Execute("SHOW WARNINGS");
    ASSERT_EQ(atStop->GetDataSet()->RecordCount(), 1);
    EXPECT_EQ(atStop->GetDataSet()->Fields()[2]->AsString(), "Data truncated for column 'd' at row 0");
    RunToTheEnd();
    ASSERT_EQ(results.size(), 1u);
    data::TDataSet& read = *results[0]->GetDataSet();
    ASSERT_EQ(read.RecordCount(), 1);
    EXPECT_EQ(read.Fields()[0]->AsString(), "Note");
    EXPECT_EQ(read.Fields()[2]->AsString(), "Data truncated for column 'd' at row 0");
}

// A user variable shows its value as the server's own result prints it: a quotient keeps the
// digits the division was worked out to, whether the debugger or the server stored it.
TEST_F(VeltraneTest, UserVariablesShowTheServersDigits) {
    CompileMain("BEGIN\n"
                "  DECLARE i INT DEFAULT 0;\n"
                "  SET @x = 5/2;\n"
                "  SET @y = 1.50 * 2;\n"
                "  SET i = 5;\n"
                "  SET @z = i / 2, @f = 1e1 / 4, @s = CAST(2.5 AS CHAR);\n"
                "  CALL veltranetest_half(5);\n"
                "  SET i = 1;\n"
                "END");
    session->Execute("DROP PROCEDURE IF EXISTS veltranetest_half");
    session->Execute("CREATE PROCEDURE veltranetest_half(n INT) BEGIN SET @h = n / 2; SET @g = 5 / 2; END");
    StartToTheBreakpointAt(8);
    ExpectShown({
        {u"@h", u"2.500000000"},
        {u"@g", u"2.500000000"},
        {u"@x", u"2.500000000"},
        {u"@y", u"3.00"},
        {u"@z", u"2.500000000"},
        {u"@f", u"2.5"},
        {u"@s", u"'2.5'"},
    });
    RunToTheEnd();
    session->Execute("DROP PROCEDURE veltranetest_half");
}

TEST_F(VeltraneTest, WarningsOfTheUsersOwnExpressionsStayOutOfTheRoutine) {
    CompileMain("BEGIN\n"
                "  DECLARE s VARCHAR(5) DEFAULT '3a';\n"
                "  SET @w = 1;\n"
                "  SET @w = s + 1;\n"
                "END");
    veltrane->BreakPoints().Add("", rkAnonymousBlock, 3).SetCondition(u"s + 0 > 0");
    veltrane->Start(false);
    ASSERT_TRUE(veltrane->IsRunning());
    EXPECT_EQ(veltrane->EvaluateToText(u"s * 2"), u"6");
    veltrane->Run();
    PumpUntil([&] { return !veltrane->IsRunning(); });
    // Only the routine's own reading of the text warns.
    EXPECT_THAT(
        messages,
        ElementsAre(
            kStarted,
            TMessage{mkWarning,
                     "Warning code: 1292, SQLState: 22007, Message: Truncated incorrect DOUBLE value: '3a'",
                     4},
            TMessage{mkInformation, "Debugging completed", 5}));
}

// What the debugger's own evaluations make the server say is no condition of the routine: it takes
// none of the routine's handlers, and the server's warning list, which the routine reads after a
// function call and with SHOW WARNINGS, is as the routine left it when the run goes on.
// The stop after a statement that warned reads the routine's warnings while the run waits for it:
// the connection, which refuses the user interface while the run is busy, is the stop's then.
TEST_F(VeltraneTest, ABreakpointAfterAWarningStopsInEveryRun) {
    CompileMain("BEGIN\n"
                "  DECLARE x INT DEFAULT 1;\n"
                "  SELECT 1 / 0 AS d;\n"
                "  SET x = x + 1;\n"
                "  SELECT x;\n"
                "END");
    veltrane->BreakPoints().Add("", rkAnonymousBlock, 4);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        veltrane->Start(false);
        PumpUntil([&] { return !veltrane->Busy(); });
        EXPECT_NO_THROW(veltrane->CheckError());
        ASSERT_TRUE(veltrane->IsRunning());
        EXPECT_EQ(veltrane->CurrentLine(), 4);
        RunToTheEnd();
    }
}

TEST_F(VeltraneTest, EvaluationsAtAStopLeaveTheRoutinesConditionsAsTheyWere) {
    session->Execute("DROP FUNCTION IF EXISTS veltranetest_twice");
    session->Execute("CREATE FUNCTION veltranetest_twice(n INT) RETURNS INT\nBEGIN\n  RETURN n * 2;\nEND");
    CompileMain("BEGIN\n"
                "  DECLARE v INT DEFAULT 5;\n"
                "  DECLARE handled INT DEFAULT 0;\n"
                "  BEGIN\n"
                "    DECLARE CONTINUE HANDLER FOR SQLWARNING SET handled = handled + 1;\n"
                "    SET v = veltranetest_twice(v) + 1;\n"
                "  END;\n"
                "  DO '3a' + 0;\n"
                "  SHOW WARNINGS;\n"
                "  SELECT v, handled;\n"
                "END");
    veltrane->BreakPoints().Add("", rkAnonymousBlock, 6);
    veltrane->BreakPoints().Add("`" + settings.database + "`.`veltranetest_twice`", rkFunction, 3);
    veltrane->BreakPoints().Add("", rkAnonymousBlock, 9);
    const auto evaluateAtTheNextStop = [&](int line, const char16_t* expression, const std::string& value) {
        if (line != 6) veltrane->Run();
        PumpUntil([&] { return !veltrane->Busy(); });
        ASSERT_TRUE(veltrane->IsRunning());
        ASSERT_EQ(veltrane->CurrentLine(), line);
        EXPECT_THAT(rtl::Utf16ToUtf8(veltrane->EvaluateToText(expression)), ::testing::HasSubstr(value));
    };
    veltrane->Start(false);
    // On the server: a warning where a handler is in scope, an error before the function returns,
    // and one where the routine's own warning waits for its SHOW WARNINGS.
    evaluateAtTheNextStop(6, u"(SELECT '3a' + 0)", "3");
    evaluateAtTheNextStop(3, u"(SELECT nosuch FROM DUAL)", "Unknown column 'nosuch'");
    evaluateAtTheNextStop(9, u"(SELECT 1 / 0)", "NULL");
    RunToTheEnd();
    ASSERT_EQ(results.size(), 2u);
    ExpectTheRoutinesOwnWarningIn(0);
    data::TDataSet& row = *results[1]->GetDataSet();
    EXPECT_EQ(row.Fields()[0]->AsString(), "11");
    EXPECT_EQ(row.Fields()[1]->AsString(), "0") << "no handler ran for an evaluation's condition";
    EXPECT_THAT(
        messages,
        ElementsAre(kStarted,
                    TMessage{mkWarning,
                             "Warning code: 1292, SQLState: 22007, Message: Truncated incorrect DOUBLE "
                             "value: '3a'",
                             8},
                    ::testing::Field(&TMessage::kind, mkQueryResult),
                    ::testing::Field(&TMessage::kind, mkQueryResult),
                    TMessage{mkInformation, "Debugging completed", 11}));
    session->Execute("DROP FUNCTION veltranetest_twice");
}

// A handler's statements read the condition it took from the server's list; one evaluated at a stop
// before the first of them does not take its place.
TEST_F(VeltraneTest, AHandlerStillReadsItsConditionAfterAnEvaluationAtItsFirstStatement) {
    CompileMain("BEGIN\n"
                "  DECLARE CONTINUE HANDLER FOR SQLWARNING\n"
                "  BEGIN\n"
                "    SHOW WARNINGS;\n"
                "  END;\n"
                "  DO '3a' + 0;\n"
                "END");
    ASSERT_NO_FATAL_FAILURE(StartToTheBreakpointAt(4));
    EXPECT_THAT(rtl::Utf16ToUtf8(veltrane->EvaluateToText(u"(SELECT nosuch FROM DUAL)")),
                ::testing::HasSubstr("Unknown column 'nosuch'"));
    RunToTheEnd();
    ASSERT_EQ(results.size(), 1u);
    ExpectTheRoutinesOwnWarningIn(0);
}

// The error a handler took is gone from the session's list at the next stop, where the SQL window
// reads the session as the routine left it.
TEST_F(VeltraneTest, AStopAfterAHandledFailureFindsTheListEmpty) {
    CompileMain("BEGIN\n"
                "  DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;\n"
                "  DO (SELECT nosuch FROM DUAL);\n"
                "  SELECT 1 AS one;\n"
                "END");
    ASSERT_NO_FATAL_FAILURE(StartToTheBreakpointAt(4));
    const auto warnings = connection->Execute("SHOW WARNINGS");
    EXPECT_EQ(warnings->GetDataSet()->RecordCount(), 0);
    RunToTheEnd();
}

// Under the session's sql_select_limit a called routine's cursor reads every row: its OUT argument
// comes back, and the NOT FOUND its handler took is gone from the session's list after the run.
TEST_F(VeltraneTest, ACursorLoopUnderASelectLimitCountsEveryRow) {
    session->Execute("CREATE OR REPLACE TABLE veltranetest_limited (a INT)");
    session->Execute("INSERT INTO veltranetest_limited VALUES (1), (2), (3)");
    session->Execute(
        "CREATE OR REPLACE PROCEDURE veltranetest_count(OUT n INT) BEGIN DECLARE done INT DEFAULT 0; "
        "DECLARE x INT; DECLARE c CURSOR FOR SELECT a FROM veltranetest_limited; "
        "DECLARE CONTINUE HANDLER FOR NOT FOUND SET done = 1; SET n = 0; OPEN c; "
        "l: LOOP FETCH c INTO x; IF done THEN LEAVE l; END IF; SET n = n + 1; END LOOP; CLOSE c; END");
    connection->ExecSQL("SET SESSION sql_select_limit = 1");
    CompileMain("BEGIN\n"
                "  CALL veltranetest_count(@n);\n"
                "END");
    veltrane->Start(true);
    // The SQL window's work at each stop inside the call has the session's own limit back.
    while (veltrane->IsRunning()) {
        if (veltrane->CallDepth() > 0) {
            veltrane->BeginSessionWork();
            veltrane->EndSessionWork();
        }
        veltrane->StepInto();
    }
    EXPECT_NO_THROW(veltrane->CheckError());
    EXPECT_EQ(connection->Execute("SHOW WARNINGS")->GetDataSet()->RecordCount(), 0);
    EXPECT_EQ(connection->Evaluate(u"@n", true, 0)->AsString().AsString(), "3");
    const auto rows = connection->Execute("SELECT * FROM veltranetest_limited");
    EXPECT_EQ(rows->GetDataSet()->RecordCount(), 1);
    session->Execute("DROP PROCEDURE veltranetest_count");
    session->Execute("DROP TABLE veltranetest_limited");
}

// An expression evaluated at a stop, the server's or the debugger's, reads the counts of the list
// the routine's last statement left.
TEST_F(VeltraneTest, EvaluationsAtAStopReadTheRoutinesConditionCounts) {
    CompileMain("BEGIN\n"
                "  SET @w = '3a' + '4b';\n"
                "  SELECT 1 AS one;\n"
                "END");
    ASSERT_NO_FATAL_FAILURE(StartToTheBreakpointAt(3));
    EXPECT_EQ(veltrane->EvaluateToText(u"@@warning_count"), u"2");
    EXPECT_EQ(veltrane->EvaluateToText(u"CONCAT(@@warning_count, '/', @@error_count)"), u"2/0");
    RunToTheEnd();
}

// The first warnings of a statement, which would wait for the next statement's packet, are output
// before a stop in between, which reads the list they are in; the run goes on without them again.
TEST_F(VeltraneTest, AStopOutputsTheWarningsWaitingForTheNextStatement) {
    CompileMain("BEGIN\n"
                "  SELECT 2 / 0 INTO @w;\n"
                "  SELECT 1 INTO @z;\n"
                "END");
    ASSERT_NO_FATAL_FAILURE(StartToTheBreakpointAt(3));
    const TMessage division{mkWarning, "Warning code: 1365, SQLState: 22012, Message: Division by 0", 2};
    EXPECT_THAT(messages, Contains(division));
    EXPECT_EQ(veltrane->EvaluateToText(u"@@warning_count"), u"1");
    RunToTheEnd();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), division), 1);
}

// The loop's next pass stops there again without the message; the next run reports it again.
TEST_F(VeltraneTest, AnInvalidConditionStopsWithItsErrorOncePerRun) {
    CompileMain(kLoop);
    veltrane->BreakPoints().Add("", rkAnonymousBlock, 4).SetCondition(u"nosuch = 1");
    for (int run = 0; run < 2; ++run) {
        veltrane->Start(false);
        ASSERT_TRUE(veltrane->IsRunning());
        EXPECT_EQ(veltrane->CurrentLine(), 4);
        EXPECT_EQ(ErrorMessageOf([&] { veltrane->CheckError(); }),
                  "Invalid breakpoint condition: nosuch = 1. Error message: Undeclared identifier: 'nosuch'");
        EXPECT_EQ(testsupport::ErrorOf([&] { veltrane->CheckError(); }), "no error");
        veltrane->Run();
        PumpUntil([&] { return !veltrane->Busy(); });
        ASSERT_TRUE(veltrane->IsRunning()) << "the second pass stops";
        EXPECT_EQ(veltrane->CurrentLine(), 4);
        EXPECT_EQ(testsupport::ErrorOf([&] { veltrane->CheckError(); }), "no error") << "said once";
        RunToTheEnd();
    }
}

TEST_F(VeltraneTest, StopEndsTheRunAtOnce) {
    CompileMain(kLoop);
    veltrane->BreakPoints().Add("", rkAnonymousBlock, 4);
    veltrane->Start(false);
    ASSERT_EQ(veltrane->CurrentLine(), 4);
    veltrane->Stop(true);
    EXPECT_FALSE(veltrane->IsRunning());
    EXPECT_EQ(paused, 1);
    EXPECT_EQ(stopped, 1);
    EXPECT_THAT(messages, ElementsAre(kStarted, TMessage{mkError, "Debugging interrupted by user", 6},
                                      TMessage{mkInformation, "Debugging completed", 6}));
    EXPECT_NO_THROW(veltrane->CheckError());
    EXPECT_EQ(ErrorMessageOf([&] { veltrane->StepInto(); }), "process not accessible");
    EXPECT_EQ(ErrorMessageOf([&] { veltrane->Run(); }), "process not accessible");
    EXPECT_EQ(ErrorMessageOf([&] { veltrane->EvaluateExpression(u"1"); }), "process not accessible");
}

TEST_F(VeltraneTest, PauseStopsARunningLoopAndStopWithoutWaitEndsIt) {
    CompileMain("BEGIN\n"
                "  DECLARE i INT DEFAULT 0;\n"
                "  WHILE i < 1000000 DO\n"
                "    SET i = i + 1;\n"
                "  END WHILE;\n"
                "END");
    veltrane->BreakPoints().Add("", rkAnonymousBlock, 1);
    veltrane->Start(false);
    veltrane->Run();
    veltrane->Pause();
    ASSERT_TRUE(veltrane->IsRunning());
    EXPECT_EQ(paused, 2);
    EXPECT_THAT(veltrane->CurrentLine(), ::testing::AnyOf(3, 4));
    EXPECT_EQ(resumed, 1);
    veltrane->Stop(false);
    PumpUntil([&] { return !veltrane->IsRunning(); });
    EXPECT_EQ(stopped, 1);
}

// What ran before the stop is reported before its message: at most the statement running when the
// user stopped comes after it.
TEST_F(VeltraneTest, StatementsThatRanBeforeAStopAreReportedBeforeIt) {
    CompileMain("BEGIN\n"
                "  DECLARE i INT DEFAULT 0;\n"
                "  WHILE i < 1000000 DO\n"
                "    SET i = i + 1;\n"
                "    SELECT i;\n"
                "  END WHILE;\n"
                "END");
    veltrane->BreakPoints().Add("", rkAnonymousBlock, 1);
    veltrane->Start(false);
    veltrane->Run();
    // The user-interface thread is busy meanwhile: the run's messages wait for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    veltrane->Stop(false);
    PumpUntil([&] { return !veltrane->IsRunning(); });
    const auto stop = std::find_if(messages.begin(), messages.end(), [](const TMessage& message) {
        return message.text == "Debugging interrupted by user";
    });
    ASSERT_NE(stop, messages.end());
    EXPECT_GT(stop - messages.begin(), 2) << "statements ran before the stop";
    EXPECT_LE(messages.end() - stop, 3) << "at most one statement's line between the stop and the end";
}

TEST_F(VeltraneTest, BreakpointsChangedDuringARunAreSeenByIt) {
    CompileMain("BEGIN\n"
                "  DECLARE i INT DEFAULT 0;\n"
                "  WHILE i < 1000000 DO\n"
                "    SET i = i + 1;\n"
                "  END WHILE;\n"
                "END");
    veltrane->BreakPoints().Add("", rkAnonymousBlock, 1);
    veltrane->BreakPoints().Add("", rkAnonymousBlock, 4).SetEnabled(false);
    veltrane->Start(false);
    ASSERT_EQ(veltrane->CurrentLine(), 1);
    veltrane->Run();
    // Enabled while the loop runs: the run stops there, long before its end.
    veltrane->BreakPoints().Items(1).SetEnabled(true);
    veltrane->CheckPaused();
    ASSERT_TRUE(veltrane->IsRunning());
    EXPECT_EQ(veltrane->CurrentLine(), 4);
    EXPECT_EQ(paused, 2);
    veltrane->Stop(true);
    EXPECT_EQ(stopped, 1);
}

TEST_F(VeltraneTest, TemporaryBreakpointsGoAtTheFirstStop) {
    CompileMain(kLoop);
    veltrane->TemporaryBreakPoints().Add("", rkAnonymousBlock, 4);
    veltrane->TemporaryBreakPoints().Add("", rkAnonymousBlock, 6);
    veltrane->Start(false);
    EXPECT_EQ(veltrane->CurrentLine(), 4);
    EXPECT_EQ(veltrane->TemporaryBreakPoints().Count(), 0);
    veltrane->TemporaryBreakPoints().Add("", rkAnonymousBlock, 6);
    veltrane->Stop(true);
    EXPECT_EQ(veltrane->TemporaryBreakPoints().Count(), 0);
}

TEST_F(VeltraneTest, AnErrorStopsOnceAndIsNotRaisedAgainAtTheEnd) {
    session->Execute("DROP TABLE IF EXISTS veltranetest_dup");
    session->Execute("CREATE TABLE veltranetest_dup (id INT PRIMARY KEY, v VARCHAR(20))");
    session->Execute("INSERT INTO veltranetest_dup VALUES (1,'a'),(2,'b'),(3,'c')");
    CompileMain(" BEGIN\n"
                "  DECLARE r VARCHAR(20) DEFAULT 'start';\n"
                "  b1: BEGIN\n"
                "    DECLARE EXIT HANDLER FOR 1062 SET r = 'dup';\n"
                "    INSERT INTO veltranetest_dup VALUES (1, 'again');\n"
                "    SET r = 'not reached';\n"
                "  END b1;\n"
                "  SELECT r;\n"
                "  INSERT INTO veltranetest_dup VALUES (2, 'again');\n"
                "  SELECT 'never';\n"
                "END");
    veltrane->Start(false);
    ASSERT_TRUE(veltrane->IsRunning());
    EXPECT_EQ(veltrane->CurrentLine(), 9);
    EXPECT_EQ(ErrorMessageOf([&] { veltrane->CheckError(); }),
              "Error code: 1062, SQLState: 23000, Message: Duplicate entry '2' for key 'PRIMARY'");
    veltrane->Run();
    PumpUntil([&] { return !veltrane->IsRunning(); });
    EXPECT_EQ(paused, 1);
    EXPECT_NO_THROW(veltrane->CheckError());
    EXPECT_THAT(
        messages,
        ElementsAre(
            kStarted,
            TMessage{mkInformation,
                     "[HANDLED]Error code: 1062, SQLState: 23000, Message: Duplicate entry '1' for "
                     "key 'PRIMARY'",
                     5},
            TMessage{mkQueryResult, "", 8},
            TMessage{mkError,
                     "Error code: 1062, SQLState: 23000, Message: Duplicate entry '2' for key 'PRIMARY'", 9},
            TMessage{mkError, "Debugging completed with an error", 11}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0]->HasResultSet());
    session->Execute("DROP TABLE veltranetest_dup");
}

// Conditions no handler took keep their level: a note or a warning is no failure. An error that
// ends the run is written at its statement, and the end says the run failed.
TEST_F(VeltraneTest, TheOutputTellsNotesWarningsAndTheErrorThatEndedTheRun) {
    session->Execute("DROP TABLE IF EXISTS veltranetest_levels");
    session->Execute("CREATE TABLE veltranetest_levels (id INT PRIMARY KEY, v VARCHAR(2))");
    CompileMain("BEGIN\n"
                "  DROP TABLE IF EXISTS veltranetest_no_such_table;\n"
                "  INSERT IGNORE INTO veltranetest_levels VALUES (1, 'abc');\n"
                "  INSERT INTO veltranetest_levels VALUES (1, 'x');\n"
                "  SELECT 'never';\n"
                "END");
    veltrane->Start(false);
    ASSERT_TRUE(veltrane->IsRunning());
    EXPECT_EQ(veltrane->CurrentLine(), 4);
    veltrane->Run();
    PumpUntil([&] { return !veltrane->IsRunning(); });
    EXPECT_NO_THROW(veltrane->CheckError()) << "shown at its stop already";
    const std::string duplicate =
        "Error code: 1062, SQLState: 23000, Message: Duplicate entry '1' for key 'PRIMARY'";
    EXPECT_THAT(messages,
                ElementsAre(kStarted, TMessage{mkQueryResult, "", 2},
                            TMessage{mkNote,
                                     "Note code: 1051, SQLState: 42S02, Message: Unknown table '" +
                                         settings.database + ".veltranetest_no_such_table'",
                                     2},
                            TMessage{mkQueryResult, "", 3},
                            TMessage{mkWarning,
                                     "Warning code: 1265, SQLState: 01000, Message: Data truncated for "
                                     "column 'v' at row 1",
                                     3},
                            TMessage{mkError, duplicate, 4},
                            TMessage{mkError, "Debugging completed with an error", 6}));
    session->Execute("DROP TABLE veltranetest_levels");
}

TEST_F(VeltraneTest, StartingInStepModeStopsAtTheFirstBlock) {
    CompileMain(kLoop);
    veltrane->Start(true);
    ASSERT_TRUE(veltrane->IsRunning());
    EXPECT_EQ(veltrane->CurrentLine(), 1);
    ASSERT_TRUE(veltrane->GetCurrentContext());
    EXPECT_TRUE(veltrane->GetCurrentContext()->FindLocalSymbol("i"));
    veltrane->Stop(true);
}

TEST_F(VeltraneTest, AnEmptyMainRoutineReportsNoLine) {
    veltrane->Start(false);
    EXPECT_THAT(messages, ElementsAre(TMessage{mkInformation, "Debugging started", -1},
                                      TMessage{mkInformation, "Debugging completed", -1}));
}

TEST_F(VeltraneTest, StatementResultsReachTheHandlersOnTheUserInterfaceThread) {
    CompileMain("BEGIN\n"
                "  SELECT 1 AS one;\n"
                "  SELECT 2 AS two;\n"
                "END");
    veltrane->Start(false);
    EXPECT_THAT(messages,
                ElementsAre(kStarted, TMessage{mkQueryResult, "", 2}, TMessage{mkQueryResult, "", 3},
                            TMessage{mkInformation, "Debugging completed", 4}));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1]->RowCount(), 1);
}

// A reply without rows, a change's or a SELECT ... INTO's, reaches this thread as its counts: its
// result, made here, tells the rows the statement changed or read and the warnings it raised, and
// outlives its message.
TEST_F(VeltraneTest, ARowlessReplyReachesTheHandlersWithItsCounts) {
    CompileMain("BEGIN\n"
                "  DECLARE b INT DEFAULT 0;\n"
                "  CREATE TEMPORARY TABLE veltranetest_rowless (id INT);\n"
                "  INSERT INTO veltranetest_rowless VALUES (1), (2);\n"
                "  SELECT 5 INTO b;\n"
                "  SELECT 6 INTO b FROM DUAL WHERE 1 = 0;\n"
                "END");
    veltrane->Start(false);
    ASSERT_EQ(results.size(), 4u);
    // The facade and its messages go; the results stay.
    TearDown();
    std::vector<std::string> shown;
    for (const auto& result : results)
        shown.push_back(std::to_string(result->RowCount()) + " rows, " +
                        std::to_string(result->WarningCount()) + " warnings, result set " +
                        std::to_string(result->HasResultSet()));
    EXPECT_THAT(shown, ElementsAre("0 rows, 0 warnings, result set 0", "2 rows, 0 warnings, result set 0",
                                   "1 rows, 0 warnings, result set 0", "0 rows, 1 warnings, result set 0"));
}

// Messages of a fast run come in bursts that share a wake of this thread; still every one of them
// arrives before the stop that follows it, and before the end.
TEST_F(VeltraneTest, EveryMessageArrivesBeforeTheStopAndTheEndThatFollowIt) {
    CompileMain("BEGIN\n"
                "  DECLARE i INT DEFAULT 0;\n"
                "  WHILE i < 50 DO\n"
                "    SELECT i AS n;\n"
                "    SET i = i + 1;\n"
                "  END WHILE;\n"
                "  SELECT 'end' AS e;\n"
                "END");
    veltrane->BreakPoints().Add("", rkAnonymousBlock, 7);
    std::vector<TMessage> expected{kStarted};
    for (int i = 0; i < 50; ++i)
        expected.push_back({mkQueryResult, "", 4});
    veltrane->Start(false);
    ASSERT_EQ(veltrane->CurrentLine(), 7);
    EXPECT_EQ(messages, expected);
    veltrane->Run();
    PumpUntil([&] { return !veltrane->IsRunning(); });
    expected.push_back({mkQueryResult, "", 7});
    expected.push_back({mkInformation, "Debugging completed", 8});
    EXPECT_EQ(messages, expected);
    ASSERT_EQ(results.size(), 51u);
    EXPECT_EQ(results[49]->GetDataSet()->Fields()[0]->AsString(), "49");
}

TEST_F(VeltraneTest, MonitorLinesOfARunCanBeDeliveredOnTheUserInterfaceThread) {
    CompileMain("BEGIN\n"
                "  DECLARE i INT DEFAULT 0;\n"
                "  WHILE i < 20 DO\n"
                "    SET i = i + 1;\n"
                "    SELECT 1 AS one;\n"
                "  END WHILE;\n"
                "  SELECT 2 AS two;\n"
                "END");
    std::vector<std::string> lines;
    core::SetSQLMonitor(SQLMonitorOnUserInterfaceThread([&](const std::string& text) {
        EXPECT_TRUE(rtl::IsMainThread());
        lines.push_back(text);
    }));
    veltrane->Start(false);
    core::SetSQLMonitor({});
    // In the order sent, none lost, though they came over in batches.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "SELECT 1 AS one"), 20);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "SELECT 2 AS two") - lines.begin(),
              std::find(lines.rbegin(), lines.rend(), "SELECT 1 AS one").base() - lines.begin())
        << "the last statement's text comes after every earlier one";

    // A batch still on its way when the callback goes is dropped with it.
    bool called = false;
    core::TSQLMonitorCallback monitor =
        SQLMonitorOnUserInterfaceThread([&](const std::string&) { called = true; });
    std::thread([&] { monitor("SELECT 3"); }).join();
    monitor = nullptr;
    rtl::CheckSynchronize();
    EXPECT_FALSE(called);
}

TEST_F(VeltraneTest, BreakpointsMatchRoutineNamesIgnoringCase) {
    session->Execute("DROP PROCEDURE IF EXISTS veltranetest_scale");
    session->Execute(
        "CREATE PROCEDURE veltranetest_scale(INOUT x INT, IN k INT)\nBEGIN\n  SET x = x * k;\nEND");
    CompileMain("BEGIN\n"
                "  DECLARE a INT DEFAULT 5;\n"
                "  CALL veltranetest_scale(a, 3);\n"
                "  SELECT a;\n"
                "END");
    const std::string name = "`" + settings.database + "`.`VELTRANETEST_Scale`";
    veltrane->BreakPoints().Add(name, rkProcedure, 3);
    veltrane->Start(false);
    ASSERT_TRUE(veltrane->IsRunning());
    ASSERT_TRUE(veltrane->CurrentRoutine());
    EXPECT_EQ(veltrane->CurrentRoutine()->Kind(), rkProcedure);
    EXPECT_EQ(veltrane->CurrentLine(), 3);
    EXPECT_EQ(veltrane->EvaluateToText(u"x * k"), u"15");
    veltrane->Run();
    PumpUntil([&] { return !veltrane->IsRunning(); });
    EXPECT_NO_THROW(veltrane->CheckError());
    session->Execute("DROP PROCEDURE veltranetest_scale");
}

// A stepped routine reads every row whatever the session's sql_select_limit; the user's own
// statements at a stop in it, and the session after the run, have the session's limit.
TEST_F(VeltraneTest, TheSessionsSelectLimitHoldsOutsideTheStatementsOfARoutine) {
    session->Execute("DROP PROCEDURE IF EXISTS veltranetest_limit");
    session->Execute("CREATE PROCEDURE veltranetest_limit()\n"
                     "BEGIN\n"
                     "  SELECT 1 AS n UNION ALL SELECT 2;\n"
                     "  SELECT 3 AS n UNION ALL SELECT 4;\n"
                     "END");
    CompileMain("BEGIN\n"
                "  CALL veltranetest_limit();\n"
                "END");
    connection->ExecSQL("SET SESSION sql_select_limit = 1");
    veltrane->BreakPoints().Add("`" + settings.database + "`.`veltranetest_limit`", rkProcedure, 4);
    veltrane->Start(false);
    ASSERT_TRUE(veltrane->IsRunning());
    ASSERT_EQ(veltrane->CurrentLine(), 4);
    // As the SQL window runs a statement at a stop: off this thread.
    std::string limit;
    veltrane->BeginSessionWork();
    std::thread([&] {
        limit =
            veltrane->Program().Connection()->Evaluate(u"@@sql_select_limit", true, 0)->AsString().AsString();
    }).join();
    veltrane->EndSessionWork();
    EXPECT_EQ(limit, "1");
    RunToTheEnd();
    ASSERT_EQ(results.size(), 2u);
    for (const auto& result : results)
        EXPECT_EQ(result->GetDataSet()->RecordCount(), 2);
    EXPECT_EQ(connection->Evaluate(u"@@sql_select_limit", true, 0)->AsString().AsString(), "1");
    connection->ExecSQL("SET SESSION sql_select_limit = DEFAULT");
    session->Execute("DROP PROCEDURE veltranetest_limit");
}

// A breakpoint stops its own routine only, and one with a depth only in calls no deeper: none of
// these stops the called loop, and none of its hooks is handed to this thread.
TEST_F(VeltraneTest, BreakpointsOfOtherRoutinesAndDeeperCallsHandNoHookOver) {
    session->Execute("DROP PROCEDURE IF EXISTS veltranetest_loop");
    session->Execute("CREATE PROCEDURE veltranetest_loop()\n"
                     "BEGIN\n"
                     "  DECLARE i INT DEFAULT 0;\n"
                     "  WHILE i < 2000 DO\n"
                     "    SET i = i + 1;\n"
                     "  END WHILE;\n"
                     "END");
    CompileMain("BEGIN\n"
                "  CALL veltranetest_loop();\n"
                "  SET @x = 1;\n"
                "  SET @x = 2;\n"
                "  SET @x = 3;\n"
                "END");
    const std::string loop = "`" + settings.database + "`.`veltranetest_loop`";
    veltrane->BreakPoints().Add("`" + settings.database + "`.`veltranetest_other`", rkProcedure, 5);
    veltrane->BreakPoints().Add(loop, rkFunction, 5);
    veltrane->TemporaryBreakPoints().Add(loop, rkProcedure, 5).SetMaxDepth(0);
    veltrane->TemporaryBreakPoints().Add("", rkAnonymousBlock, 4);
    veltrane->Start(false);
    ASSERT_TRUE(veltrane->IsRunning());
    EXPECT_EQ(veltrane->CurrentRoutine(), &veltrane->MainRoutine());
    EXPECT_EQ(veltrane->CurrentLine(), 4);
    EXPECT_EQ(resumed, 0);
    EXPECT_EQ(veltrane->EvaluateToText(u"@x"), u"1");

    veltrane->BreakPoints().Add(loop, rkProcedure, 5).SetMaxDepth(1);
    veltrane->Stop(true);
    CompileMain("BEGIN\n"
                "  CALL veltranetest_loop();\n"
                "END");
    veltrane->Start(false);
    ASSERT_TRUE(veltrane->IsRunning()) << "the same place at its own depth stops";
    EXPECT_EQ(veltrane->CurrentRoutine()->Name(), loop);
    EXPECT_EQ(veltrane->EvaluateToText(u"i"), u"0");
    veltrane->Stop(true);
    session->Execute("DROP PROCEDURE veltranetest_loop");
}

// A breakpoint stops only at a line with a statement, in the main block as in a stored routine: one
// on a DECLARE, a blank or a comment line never stops.
TEST_F(VeltraneTest, ABreakpointStopsOnlyOnALineWithAStatement) {
    const std::string body = "BEGIN\n"
                             "  DECLARE x INT DEFAULT 1;\n"
                             "  BEGIN\n"
                             "    DECLARE y INT DEFAULT 2;\n"
                             "\n"
                             "    -- a comment\n"
                             "    SET x = x + y;\n"
                             "  END;\n"
                             "  SET @x = x;\n"
                             "END";
    session->Execute("DROP PROCEDURE IF EXISTS veltranetest_lines");
    // One header line: the body's lines are one further down in the procedure.
    session->Execute("CREATE PROCEDURE veltranetest_lines()\n" + body);
    const std::string procedure = "`" + settings.database + "`.`veltranetest_lines`";
    struct TCase {
        int line; // of the body
        bool temporary;
        bool stops;
    };
    const TCase cases[] = {
        {2, false, false}, {3, false, true}, {4, false, false}, {5, true, false},
        {6, false, false}, {7, true, true},  {8, false, true},
    };
    for (const bool inProcedure : {false, true}) {
        for (const TCase& c : cases) {
            const int line = inProcedure ? c.line + 1 : c.line;
            CompileMain(inProcedure ? "BEGIN\n  CALL veltranetest_lines();\nEND" : body);
            paused = 0;
            TBreakPoints& list = c.temporary ? veltrane->TemporaryBreakPoints() : veltrane->BreakPoints();
            list.Add(inProcedure ? procedure : "", inProcedure ? rkProcedure : rkAnonymousBlock, line);
            veltrane->Start(false);
            if (c.stops) {
                ASSERT_TRUE(veltrane->IsRunning()) << line << (inProcedure ? " in the procedure" : "");
                EXPECT_EQ(veltrane->CurrentLine(), line);
                // Once: the statement it stopped at is no second stop.
                veltrane->Run();
                PumpUntil([&] { return !veltrane->IsRunning() || !veltrane->Busy(); });
            }
            EXPECT_FALSE(veltrane->IsRunning()) << line << (inProcedure ? " in the procedure" : "");
            EXPECT_EQ(paused, c.stops ? 1 : 0) << line << (inProcedure ? " in the procedure" : "");
            EXPECT_NO_THROW(veltrane->CheckError());
            veltrane->BreakPoints().Clear();
            veltrane->TemporaryBreakPoints().Clear();
        }
    }
    session->Execute("DROP PROCEDURE veltranetest_lines");
}

// A function with breakpoints that the server runs inside a statement cannot stop there: Output
// says so once per run, at the first such statement; a call the debugger runs itself stops.
TEST_F(VeltraneTest, AFunctionWithBreakpointsThatTheServerRunsIsNotedOncePerRun) {
    session->Execute("DROP FUNCTION IF EXISTS veltranetest_tax");
    session->Execute("CREATE FUNCTION veltranetest_tax(amount INT) RETURNS INT\n"
                     "BEGIN\n"
                     "  RETURN amount * 2;\n"
                     "END");
    const std::string function = "`" + settings.database + "`.`veltranetest_tax`";
    const auto note = [&](int line) {
        return TMessage{mkNote,
                        "FUNCTION " + function +
                            " has breakpoints, but the server runs it inside this statement, where they do "
                            "not stop",
                        line};
    };
    const auto notes = [&] {
        std::vector<TMessage> found;
        std::ranges::copy_if(messages, std::back_inserter(found),
                             [](const TMessage& m) { return m.kind == mkNote; });
        return found;
    };
    struct TCase {
        const char* statement; // on line 3, before a server's call on line 4 and a call that stops
        bool enabled;
        std::vector<TMessage> notes;
    };
    const TCase cases[] = {
        {"SELECT n, veltranetest_tax(n) FROM (SELECT 1 AS n UNION ALL SELECT 2) AS t;", true, {note(3)}},
        // The local call stops, and the server's is still told.
        {"SET x = ABS(veltranetest_tax(-2)) + veltranetest_tax(1);", true, {note(3)}},
        {"SELECT VELTRANETEST_TAX(1) INTO x;", true, {note(3)}},
        {"SELECT `veltranetest_tax` /* the amount */ (1) INTO x;", true, {note(3)}},
        {"SELECT veltranetest_tax (1) INTO x;", true, {note(3)}},
        {"SELECT ABS(-2) INTO x;", true, {note(4)}},
        {"SELECT n, veltranetest_tax(n) FROM (SELECT 1 AS n) AS t;", false, {}},
    };
    for (const TCase& c : cases) {
        CompileMain(std::string("BEGIN\n"
                                "  DECLARE x INT;\n  ") +
                    c.statement +
                    "\n"
                    "  SET x = ABS(veltranetest_tax(3));\n"
                    "  SET x = veltranetest_tax(150);\n"
                    "END");
        veltrane->BreakPoints().Add(function, rkFunction, 3).SetEnabled(c.enabled);
        for (int run = 0; run < 2; ++run) {
            messages.clear();
            veltrane->Start(false);
            EXPECT_EQ(veltrane->IsRunning(), c.enabled) << c.statement;
            for (int stops = 0; veltrane->IsRunning() && stops < 3; ++stops) {
                EXPECT_EQ(veltrane->CurrentRoutine()->Name(), function);
                // The user's own evaluation at the stop tells nothing.
                EXPECT_EQ(veltrane->EvaluateToText(u"ABS(veltranetest_tax(4))"), u"8");
                veltrane->Run();
                PumpUntil([&] { return !veltrane->IsRunning() || !veltrane->Busy(); });
            }
            EXPECT_FALSE(veltrane->IsRunning());
            EXPECT_EQ(notes(), c.notes) << c.statement << ", run " << run;
        }
        veltrane->BreakPoints().Clear();
    }
    session->Execute("DROP FUNCTION veltranetest_tax");
}

// A routine changed on the server runs as changed in the next run, unless the user interface keeps
// it (a tab shows it).
TEST_F(VeltraneTest, EachRunLoadsTheCalledRoutinesAgainUnlessKept) {
    const auto create = [&](int value) {
        session->Execute("DROP PROCEDURE IF EXISTS veltranetest_changed");
        session->Execute("CREATE PROCEDURE veltranetest_changed(OUT r INT) SET r = " + std::to_string(value));
    };
    const auto runAndRead = [&] {
        veltrane->BreakPoints().Add("", rkAnonymousBlock, 5);
        veltrane->Start(false);
        EXPECT_TRUE(veltrane->IsRunning());
        std::u16string r = veltrane->EvaluateToText(u"r");
        veltrane->Stop(true);
        return r;
    };
    CompileMain("BEGIN\n"
                "  DECLARE r INT;\n"
                "  CALL veltranetest_changed(r);\n"
                "  SET @r = r;\n"
                "END");
    create(1);
    EXPECT_EQ(runAndRead(), u"1");
    create(2);
    EXPECT_EQ(runAndRead(), u"2");

    veltrane->SetKeepRoutine([](const TRoutine&) { return true; });
    create(3);
    EXPECT_EQ(runAndRead(), u"2") << "a kept routine runs as it is";
    veltrane->SetKeepRoutine(nullptr);
    EXPECT_EQ(runAndRead(), u"3");
    session->Execute("DROP PROCEDURE veltranetest_changed");
}

// Tables for the folded SELECT ... INTO: `veltranetest_fold` a base table, or a view whose column a
// function computes that logs each call; the log then tells how often the statement ran it.
class FoldedIntoTest : public VeltraneTest {
protected:
    void SetUp() override {
        VeltraneTest::SetUp();
        DropAll();
        session->Execute("CREATE TABLE veltranetest_fold_rows (id INT PRIMARY KEY, v INT)");
        session->Execute("INSERT INTO veltranetest_fold_rows VALUES (1, 10), (2, 20), (3, 30)");
        session->Execute("CREATE TABLE veltranetest_fold_log (n INT) ENGINE=MyISAM");
        session->Execute("CREATE FUNCTION veltranetest_logged(n INT) RETURNS INT\n"
                         "BEGIN\n  INSERT INTO veltranetest_fold_log VALUES (n);\n  RETURN n;\nEND");
        session->Execute("CREATE TABLE veltranetest_fold AS SELECT * FROM veltranetest_fold_rows");
    }
    void TearDown() override {
        DropAll();
        VeltraneTest::TearDown();
    }
    void DropAll() {
        session->Execute("DROP VIEW IF EXISTS veltranetest_fold");
        session->Execute(
            "DROP TABLE IF EXISTS veltranetest_fold, veltranetest_fold_rows, veltranetest_fold_log");
        session->Execute("DROP FUNCTION IF EXISTS veltranetest_logged");
        session->Execute("DROP PROCEDURE IF EXISTS veltranetest_native");
    }
    // Another session makes the table a view of the same name.
    void MakeTheTableAView() {
        session->Execute("DROP TABLE veltranetest_fold");
        session->Execute("CREATE VIEW veltranetest_fold AS SELECT id, veltranetest_logged(id) AS v "
                         "FROM veltranetest_fold_rows");
    }
    // The log, emptied.
    std::string TakeLog() {
        const std::string log =
            session->Scalar("SELECT IFNULL(GROUP_CONCAT(n), '') FROM veltranetest_fold_log");
        session->Execute("DELETE FROM veltranetest_fold_log");
        return log;
    }
    // The log of the server's own run of the statements.
    std::string NativeLog(const std::string& statements) {
        session->Execute("DROP PROCEDURE IF EXISTS veltranetest_native");
        session->Execute("CREATE PROCEDURE veltranetest_native() BEGIN\n  DECLARE x INT;\n"
                         "  DECLARE CONTINUE HANDLER FOR 1172 BEGIN END;\n" +
                         statements + "END");
        session->Execute("CALL veltranetest_native()");
        return TakeLog();
    }
};

constexpr const char* kFoldedTwice = "  SELECT v INTO x FROM veltranetest_fold;\n"
                                     "  SELECT v INTO x FROM veltranetest_fold;\n";

// A table that another session makes a view between runs, or while the run stops, is asked again:
// its view's function runs once a row, as on the server, not again in the checked form.
TEST_F(FoldedIntoTest, ATableMadeAViewBetweenRunsOrAtAStopIsAskedAgain) {
    CompileMain(std::string("BEGIN\n  DECLARE x INT;\n  DECLARE CONTINUE HANDLER FOR 1172 BEGIN END;\n") +
                kFoldedTwice + "END");
    veltrane->Start(false);
    ASSERT_FALSE(veltrane->IsRunning());
    EXPECT_EQ(TakeLog(), "");
    MakeTheTableAView();
    veltrane->Start(false);
    ASSERT_FALSE(veltrane->IsRunning());
    const std::string betweenRuns = TakeLog();
    EXPECT_EQ(betweenRuns, NativeLog(kFoldedTwice)) << "made a view between runs";

    session->Execute("DROP VIEW veltranetest_fold");
    session->Execute("CREATE TABLE veltranetest_fold AS SELECT * FROM veltranetest_fold_rows");
    // The first statement reads the base table, the second the view made while the run stopped.
    StartToTheBreakpointAt(5);
    MakeTheTableAView();
    RunToTheEnd();
    const std::string atAStop = TakeLog();
    EXPECT_EQ(atAStop, NativeLog("  SELECT v INTO x FROM veltranetest_fold;\n")) << "made a view at a stop";
}

// A table of its own: the tests of FoldedIntoTest, run in another process beside it, drop and make
// theirs.
class FoldedIntoAskTest : public VeltraneTest {
protected:
    void SetUp() override {
        VeltraneTest::SetUp();
        session->Execute("DROP TABLE IF EXISTS veltranetest_fold_asked");
        session->Execute("CREATE TABLE veltranetest_fold_asked (id INT PRIMARY KEY, v INT)");
        session->Execute("INSERT INTO veltranetest_fold_asked VALUES (1, 10), (2, 20), (3, 30)");
    }
    void TearDown() override {
        session->Execute("DROP TABLE IF EXISTS veltranetest_fold_asked");
        VeltraneTest::TearDown();
    }
};

// The run's start asks what its folded queries read in the round trip that clears the server's
// warnings: no round trip of its own. A number target that reads a column alone asks its table's
// columns along.
TEST_F(FoldedIntoAskTest, TheRunsStartAsksWhatItsFoldedQueriesReadAlongWithItsClear) {
    CompileMain("BEGIN\n  DECLARE x INT;\n  SELECT v INTO x FROM veltranetest_fold_asked WHERE id = 2;\nEND");
    connection->sent.clear();
    veltrane->Start(false);
    ASSERT_FALSE(veltrane->IsRunning());
    EXPECT_THAT(
        connection->sent,
        ElementsAre(
            testing::StartsWith("use "),
            "select (CONCAT(@@autocommit + 0, ' ', CURRENT_USER())) as ExpressionValue",
            "SELECT 0,TABLE_NAME,TABLE_TYPE FROM information_schema.TABLES WHERE TABLE_SCHEMA='" +
                settings.database +
                "' AND TABLE_NAME='veltranetest_fold_asked' UNION ALL SELECT 1,COLUMN_NAME,COLUMN_TYPE "
                "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='" +
                settings.database +
                "' AND TABLE_NAME='veltranetest_fold_asked';"
                "DO (SELECT 0 FROM (SELECT 0) AS debugger_internal_clear)",
            testing::HasSubstr(":= v")));
}

class StoreRoutineTest : public VeltraneTest {};

TEST_F(StoreRoutineTest, ATextTheServerRefusesLeavesTheOldRoutineUntouched) {
    session->Execute("DROP PROCEDURE IF EXISTS veltranetest_store");
    session->Execute(
        "CREATE PROCEDURE veltranetest_store(INOUT x INT, IN k INT)\nBEGIN\n  SET x = x * k;\nEND");
    const std::string showCreate = "SHOW CREATE PROCEDURE veltranetest_store";
    const auto before = session->Query(showCreate).at(0).at(2);
    TRoutine* routine = veltrane->Program().GetProcedure("veltranetest_store", settings.database, false);
    ASSERT_TRUE(routine);
    session->Execute("CREATE DATABASE IF NOT EXISTS veltranetest_store_other");
    connection->UseDatabase("veltranetest_store_other");
    testsupport::SQLMonitorLog monitor;
    EXPECT_EQ(
        ErrorMessageOf([&] {
            StoreRoutine(*connection, *routine, u"CREATE PROCEDURE veltranetest_store() BEGIN SELEC 1; END");
        }),
        "Error code: 1064, SQLState: 42000, Message: You have an error in your SQL syntax; check the manual "
        "that corresponds to your MariaDB server version for the right syntax to use near '1; END' at line "
        "1");
    EXPECT_EQ(session->Query(showCreate).at(0).at(2), before);
    const std::string quotedName = "`" + settings.database + "`.`veltranetest_store`";
    EXPECT_THAT(monitor.lines,
                ElementsAre("SHOW CREATE PROCEDURE " + quotedName, "select (database()) as ExpressionValue",
                            "select (@@SESSION.sql_mode) as ExpressionValue",
                            "use `" + settings.database + "`",
                            "CREATE PROCEDURE veltranetest_store() BEGIN SELEC 1; END",
                            ::testing::StartsWith("ERROR: "), "use `veltranetest_store_other`"));
    EXPECT_EQ(connection->GetCurrentDatabase(), "veltranetest_store_other");

    StoreRoutine(*connection, *routine, u"CREATE PROCEDURE veltranetest_store() SELECT 7");
    EXPECT_EQ(
        session->Scalar("SELECT ROUTINE_DEFINITION FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = "
                        "DATABASE() AND ROUTINE_NAME = 'veltranetest_store'"),
        "SELECT 7");
    EXPECT_EQ(connection->GetCurrentDatabase(), "veltranetest_store_other");
    session->Execute("DROP PROCEDURE veltranetest_store");
    session->Execute("DROP DATABASE veltranetest_store_other");
}

// A user who may create routines but not for another definer: the server refuses the routine's own
// text (it names its definer), and the routine must still be there afterwards.
TEST_F(StoreRoutineTest, ATextForADefinerTheUserMayNotNameLeavesTheOldRoutineUntouched) {
    session->Execute("DROP PROCEDURE IF EXISTS veltranetest_owned");
    session->Execute("CREATE PROCEDURE veltranetest_owned() SELECT 1");
    const std::string showCreate = "SHOW CREATE PROCEDURE veltranetest_owned";
    const auto before = session->Query(showCreate).at(0).at(2);
    session->Execute("CREATE USER IF NOT EXISTS 'veltranetest_editor'@'%' IDENTIFIED BY 'editor_pw'");
    session->Execute("GRANT ALL ON `" + settings.database + "`.* TO 'veltranetest_editor'@'%'");
    session->Execute("GRANT SELECT ON mysql.proc TO 'veltranetest_editor'@'%'");
    testsupport::ServerSettings editor = settings;
    editor.user = "veltranetest_editor";
    editor.password = "editor_pw";
    auto editorConnection = std::make_shared<testsupport::MariaDBConnection>(editor, settings.database);
    editorConnection->Connect();
    TDBAProgram program(std::make_shared<TSchema>(), editorConnection);
    TRoutine* routine = program.GetProcedure("veltranetest_owned", settings.database, false);
    ASSERT_TRUE(routine);

    const std::string edited = rtl::Utf16ToUtf8(routine->Text()) + " -- edited";
    EXPECT_THAT(ErrorMessageOf([&] { StoreRoutine(*editorConnection, *routine, rtl::Utf8ToUtf16(edited)); }),
                ::testing::StartsWith("Error code: 1227,"));
    EXPECT_EQ(session->Query(showCreate).at(0).at(2), before);
    editorConnection->Disconnect();
    session->Execute("DROP USER 'veltranetest_editor'@'%'");
    session->Execute("DROP PROCEDURE veltranetest_owned");
}

// A text that does not simply collide with the old routine's name: the old routine goes all the same,
// and what the text says is what stays.
TEST_F(StoreRoutineTest, ATextOfAnotherNameOrThatReplacesOrStandsAsideStillReplacesTheOldRoutine) {
    struct Case {
        const char* text;
        const char* remainingName;
        const char* definition;
    };
    const Case cases[] = {
        {"CREATE PROCEDURE veltranetest_renamed() SELECT 2", "veltranetest_renamed", "SELECT 2"},
        {"CREATE OR REPLACE PROCEDURE veltranetest_kind() SELECT 3", "veltranetest_kind", "SELECT 3"},
        {"CREATE PROCEDURE IF NOT EXISTS veltranetest_kind() SELECT 4", "veltranetest_kind", "SELECT 4"},
    };
    const auto definitions = [&] {
        std::map<std::string, std::string> found;
        for (const auto& row :
             session->Query("SELECT ROUTINE_NAME, ROUTINE_DEFINITION FROM "
                            "information_schema.ROUTINES WHERE ROUTINE_SCHEMA = DATABASE() "
                            "AND ROUTINE_NAME IN ('veltranetest_kind', 'veltranetest_renamed')"))
            found[row.at(0).value_or("")] = row.at(1).value_or("");
        return found;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        session->Execute("DROP PROCEDURE IF EXISTS veltranetest_renamed");
        session->Execute("DROP PROCEDURE IF EXISTS veltranetest_kind");
        session->Execute("CREATE PROCEDURE veltranetest_kind() SELECT 1");
        TDBAProgram program(std::make_shared<TSchema>(), connection);
        TRoutine* routine = program.GetProcedure("veltranetest_kind", settings.database, false);
        ASSERT_TRUE(routine);
        StoreRoutine(*connection, *routine, rtl::Utf8ToUtf16(c.text));
        EXPECT_EQ(definitions(), (std::map<std::string, std::string>{{c.remainingName, c.definition}}));
    }
    session->Execute("DROP PROCEDURE IF EXISTS veltranetest_renamed");
    session->Execute("DROP PROCEDURE IF EXISTS veltranetest_kind");
}

// A routine keeps the sql_mode it was created under, which decides what its body means (strict stores,
// || and double quotes), also when the server gives its names in double quotes; the session keeps its own.
TEST_F(StoreRoutineTest, ARoutineIsStoredUnderItsOwnSqlMode) {
    struct Case {
        const char* sqlMode;
        const char* body;
    };
    const Case cases[] = {
        {"", "BEGIN DECLARE x TINYINT; SET x = 1000; SELECT x; END"},
        {"PIPES_AS_CONCAT,ANSI_QUOTES", "SELECT 'b' || '-x' AS r, \"x\" AS q"},
        {"STRICT_ALL_TABLES", "SELECT 1"},
    };
    const auto routineMode = [&] {
        return session->Scalar("SELECT SQL_MODE FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = "
                               "DATABASE() AND ROUTINE_NAME = 'veltranetest_mode'");
    };
    const auto sessionMode = [&] {
        return connection->Evaluate(u"@@SESSION.sql_mode", true, 0)->AsString().AsString();
    };
    const std::string before = sessionMode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sqlMode);
        session->Execute("DROP PROCEDURE IF EXISTS veltranetest_mode");
        session->Execute(std::string("SET SESSION sql_mode = '") + c.sqlMode + "'");
        session->Execute(std::string("CREATE PROCEDURE veltranetest_mode(x INT) ") + c.body);
        session->Execute("SET SESSION sql_mode = DEFAULT");
        TDBAProgram program(std::make_shared<TSchema>(), connection);
        TRoutine* routine = program.GetProcedure("veltranetest_mode", settings.database, false);
        ASSERT_TRUE(routine);
        StoreRoutine(*connection, *routine, routine->Text() + u" -- edited");
        EXPECT_EQ(routineMode(), c.sqlMode);
        EXPECT_THAT(session->Scalar("SELECT ROUTINE_DEFINITION FROM information_schema.ROUTINES WHERE "
                                    "ROUTINE_SCHEMA = DATABASE() AND ROUTINE_NAME = 'veltranetest_mode'"),
                    ::testing::EndsWith(" -- edited"));
        EXPECT_EQ(sessionMode(), before);

        // A text the server refuses gives the session its own sql_mode back too.
        EXPECT_NE(ErrorMessageOf([&] {
                      StoreRoutine(*connection, *routine, u"CREATE PROCEDURE veltranetest_mode() SELEC 1");
                  }),
                  "");
        EXPECT_EQ(sessionMode(), before);
    }
    session->Execute("DROP PROCEDURE veltranetest_mode");
}

TEST(DataValueToDisplayTextTest, QuotesTextOnly) {
    core::TDataConverter converter;
    converter.SetDefaultCodePage(rtl::kCodePageUtf8);
    const auto text = [&](const core::TDatatypeCharacteristics& type, const rtl::Variant& value) {
        return rtl::Utf16ToUtf8(DataValueToDisplayText(core::TRODataValue(value, type, &converter)));
    };
    EXPECT_EQ(rtl::Utf16ToUtf8(DataValueToDisplayText(*core::NullDataValue())), "NULL");
    EXPECT_EQ(text(core::Utf8StringCharacteristics(), rtl::Variant("it's")), "'it's'");
    EXPECT_EQ(text(core::StringCharacteristics(rtl::kCodePageBinary, 10), rtl::Variant("raw")), "raw");
    EXPECT_EQ(text(core::BareCharacteristics(core::dtInteger), rtl::Variant(std::int64_t{42})), "42");
    EXPECT_EQ(text(core::FloatCharacteristics(2), rtl::Variant(1.5)), "1.50");
    // A BIT value is held as its bytes and shown as its number.
    core::TDatatypeCharacteristics bits = core::StringCharacteristics(rtl::kCodePageBinary, 8);
    bits.TypeName = "BIT(16)";
    EXPECT_EQ(text(bits, rtl::Variant(std::string("\x01\x05", 2))), "261");
}

// Bytes that are no text show as the client shows binary values; text keeps its zero bytes.
TEST(DataValueToDisplayTextTest, BinaryThatIsNoTextShowsInHex) {
    core::TDataConverter converter;
    converter.SetDefaultCodePage(rtl::kCodePageUtf8);
    const auto text = [&](std::int32_t codePage, const std::string& bytes) {
        return DataValueToDisplayText(
            core::TRODataValue(rtl::Variant(bytes), core::StringCharacteristics(codePage, 16), &converter));
    };
    using namespace std::string_literals;
    EXPECT_EQ(text(rtl::kCodePageBinary, "\xC0\xA8\0\x01"s), u"0xC0A80001");
    EXPECT_EQ(text(rtl::kCodePageBinary, "A\0BC"s), u"0x41004243");
    EXPECT_EQ(text(rtl::kCodePageBinary, "\n"s), u"0x0A");
    EXPECT_EQ(text(rtl::kCodePageBinary, "caf\xC3\xA9"s), u"caf\u00E9");
    EXPECT_EQ(text(rtl::kCodePageBinary, ""), u"");
    EXPECT_EQ(text(rtl::kCodePageUtf8, "a\0b"s), u"'a\0b'"s);
}

// A value's text longer than a window can lay out quickly is cut, and says how long it was.
TEST(DataValueToDisplayTextTest, LongTextIsCutForDisplay) {
    const std::u16string shortText(kMaxDisplayLength, u'x');
    EXPECT_EQ(CutForDisplay(shortText), shortText);
    const std::u16string cut = CutForDisplay(std::u16string(5000002, u'y'));
    EXPECT_EQ(cut, std::u16string(kMaxDisplayLength, u'y') + u"... (5000002 characters)");

    // Characters, not UTF-16 units: 6,000 emoji are not cut, and a cut never halves a pair; the
    // quotes of a text value are not counted.
    std::u16string emoji;
    for (int i = 0; i < 6000; ++i)
        emoji += u"\U0001F600";
    EXPECT_EQ(CutForDisplay(emoji), emoji);
    const std::u16string quoted = u"'" + emoji + emoji + u"'";
    EXPECT_EQ(CutForDisplay(quoted),
              quoted.substr(0, 1 + 2 * (kMaxDisplayLength - 1)) + u"... (12000 characters)");
}

TEST_F(VeltraneTest, FindsTheExpressionUnderThePosition) {
    const std::u16string text = u"SET total = total + cur_id;";
    EXPECT_EQ(veltrane->GetExpressionAt(text, 14), u"total");
    EXPECT_EQ(veltrane->GetExpressionAt(text, 22), u"cur_id");
    EXPECT_EQ(veltrane->GetExpressionAt(text, 100), u"");
}

// Evaluate and watches read an expression as the server reads it: ":=" assigns to a user variable
// alone; at a local it is the server's syntax error, which changes nothing.
TEST_F(VeltraneTest, AnAssignmentToALocalAtAStopIsTheServersSyntaxError) {
    CompileMain("BEGIN\n  DECLARE p_sum INT DEFAULT 1;\n  SET p_sum = p_sum + 1;\n  SELECT p_sum;\nEND");
    StartToTheBreakpointAt(3);
    std::string serverError;
    try {
        session->Execute("DO p_sum := 5");
    } catch (const testsupport::ServerError& error) {
        EXPECT_EQ(error.code, 1064u);
        serverError = error.what();
    }
    EXPECT_THAT(testsupport::ErrorMessageOf([&] { veltrane->EvaluateExpression(u"p_sum := 5"); }),
                ::testing::EndsWith("Message: " + serverError))
        << "the server's own answer";
    EXPECT_EQ(veltrane->EvaluateToText(u"p_sum"), u"1") << "the local keeps its value";
    EXPECT_EQ(veltrane->EvaluateToText(u"@veltranetest_u := 5"), u"5") << "a user variable takes it";
    RunToTheEnd();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->GetDataSet()->Fields()[0]->AsString(), "2");
}

// Locals, watches and Evaluate show a value as the server's own result shows it.
TEST_F(VeltraneTest, ValuesAtAStopShowAsTheServersResultShowsThem) {
    CompileMain("BEGIN\n"
                "  DECLARE d DATETIME(6) DEFAULT '2024-01-02 03:04:05';\n"
                "  DECLARE b BOOLEAN DEFAULT TRUE;\n"
                "  SET @veltranetest_x = 2.5000;\n"
                "  SELECT d, b;\n"
                "END");
    StartToTheBreakpointAt(5);
    struct TCase {
        const char16_t* expression;
        // What the server's SELECT of it shows; the same expression where empty.
        const char* server;
    };
    for (const TCase& c :
         {TCase{u"1 = 1", ""}, TCase{u"TRUE", ""}, TCase{u"b", "TRUE"},
          TCase{u"d", "CAST('2024-01-02 03:04:05' AS DATETIME(6))"},
          TCase{u"CAST('2024-01-02' AS DATETIME(6))", ""}, TCase{u"CAST('2024-01-02' AS DATE)", ""}}) {
        const std::string server = *c.server ? c.server : rtl::Utf16ToUtf8(c.expression);
        const auto rows = session->Query("SELECT " + server);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rtl::Utf16ToUtf8(veltrane->EvaluateForDisplay(c.expression, true)),
                  rows[0][0].value_or("NULL"))
            << rtl::Utf16ToUtf8(c.expression);
    }
    RunToTheEnd();
}

// An error that ends the run, the engine's own among them, is listed in the output as well as told
// at its stop, once, whether the run goes on from the stop or is reset there.
TEST_F(VeltraneTest, TheRecursionLimitThatEndsARunIsInTheOutput) {
    session->Execute("DROP PROCEDURE IF EXISTS veltranetest_deep");
    session->Execute("CREATE PROCEDURE veltranetest_deep(n INT)\nBEGIN\n  IF n > 0 THEN\n"
                     "    CALL veltranetest_deep(n - 1);\n  END IF;\nEND");
    CompileMain("BEGIN\n  SET max_sp_recursion_depth = 2;\n  CALL veltranetest_deep(5);\nEND");
    const std::string limit =
        "Recursive limit 2 (as set by the max_sp_recursion_depth variable) was exceeded for routine "
        "veltranetest_deep";
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "run on");
        messages.clear();
        veltrane->Start(false);
        PumpUntil([&] { return !veltrane->Busy(); });
        EXPECT_THAT(ErrorMessageOf([&] { veltrane->CheckError(); }), ::testing::HasSubstr(limit));
        ASSERT_TRUE(veltrane->IsRunning()) << "stopped at the error";
        if (reset)
            veltrane->Stop(true);
        else
            veltrane->Run();
        PumpUntil([&] { return !veltrane->IsRunning(); });
        std::vector<std::string> errors;
        for (const TMessage& message : messages)
            if (message.kind == mkError) errors.push_back(message.text);
        EXPECT_EQ(
            std::count_if(errors.begin(), errors.end(),
                          [&](const std::string& text) { return text.find(limit) != std::string::npos; }),
            1)
            << ::testing::PrintToString(errors);
    }
    session->Execute("DROP PROCEDURE IF EXISTS veltranetest_deep");
}

} // namespace
} // namespace engine
