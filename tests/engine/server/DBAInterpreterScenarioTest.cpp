// Whole runs of compiled main blocks against the private server: the SQL in the order the monitor
// sees it, the output messages and what the tables hold afterwards.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/DBAInterpreterTestSupport.h"

namespace engine {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// What the packet after a handler that took a condition leads with: the list empties as the handler
// ends.
const std::string kClearAhead = "DO (SELECT 0 FROM (SELECT 0) AS debugger_internal_clear);";
const char* const kNoData =
    "Error code: 1329, SQLState: 02000, Message: No data - zero rows fetched, selected, or processed";

// What a call of a routine created under the server's default sql_mode sends around its body: the
// caller's settings saved and the routine's mode set, then the caller's settings back.
const char* const kCallSettingsSaved =
    "SET @debugger_internal_sql_mode_1 = @@sql_mode, @debugger_internal_character_set_client_1 = "
    "@@character_set_client, @debugger_internal_collation_connection_1 = @@collation_connection, "
    "@debugger_internal_character_set_results_1 = @@character_set_results, sql_mode = "
    "'STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION', "
    "@debugger_internal_sql_select_limit_1 = @@sql_select_limit, sql_select_limit = 18446744073709551615";
const char* const kCallSettingsRestored =
    "SET sql_mode = IFNULL(@debugger_internal_sql_mode_1, @@sql_mode), character_set_client = "
    "IFNULL(@debugger_internal_character_set_client_1, @@character_set_client), collation_connection = "
    "IFNULL(@debugger_internal_collation_connection_1, @@collation_connection), character_set_results = "
    "IFNULL(@debugger_internal_character_set_results_1, @@character_set_results), sql_select_limit = "
    "IFNULL(@debugger_internal_sql_select_limit_1, @@sql_select_limit)";
// A function also gives its caller's LAST_INSERT_ID() back.
const std::string kFunctionSettingsSaved =
    std::string(kCallSettingsSaved) + ", @debugger_internal_last_insert_id_1 = LAST_INSERT_ID()";
const std::string kFunctionSettingsRestored =
    std::string(kCallSettingsRestored) +
    ", @debugger_internal_last_insert_id_1 = LAST_INSERT_ID(@debugger_internal_last_insert_id_1)";

class DBAInterpreterScenarioTest : public testing::Test {
protected:
    void Start(const testsupport::ServerSettings& settings) {
        database = std::make_unique<TScenarioDatabase>(
            settings, testing::UnitTest::GetInstance()->current_test_info()->name());
        runner = std::make_unique<TDBAProgramRunner>(database->Connect());
    }
    // Compiles and runs; the error the run ended with, or "".
    std::string Run(std::string_view text) {
        runner->CompileMain(text);
        return runner->Run();
    }
    // The lines with "{x}" replaced by the session variable of x and "{db}" by the database name.
    std::vector<std::string> Expand(std::vector<std::string> lines) const {
        for (std::string& line : lines) {
            for (std::size_t open = line.find('{'); open != std::string::npos; open = line.find('{', open)) {
                const std::size_t close = line.find('}', open);
                const std::string name = line.substr(open + 1, close - open - 1);
                const std::string value =
                    name == "db" ? database->name : runner->Variable(name)->SessionName();
                line.replace(open, close - open + 1, value);
                open += value.size();
            }
        }
        return lines;
    }
    const std::vector<std::string>& Monitor() const { return runner->monitor->lines; }
    const std::vector<TOutputMessage>& Outputs() const { return runner->debugger->outputs; }

    std::unique_ptr<TScenarioDatabase> database;
    std::unique_ptr<TDBAProgramRunner> runner;
};

TEST_F(DBAInterpreterScenarioTest, MirroringOrderAndHeadings) {
    Start(VELTRANE_REQUIRE_SERVER());
    EXPECT_EQ(Run("BEGIN\n"
                  "  DECLARE a INT DEFAULT 5;\n"
                  "  DECLARE n INT;\n"
                  "  INSERT INTO t VALUES (a + 10, 'new');\n"
                  "  SELECT COUNT(*) INTO n FROM t WHERE id > a;\n"
                  "  SELECT a, n, v FROM t WHERE id = a + 10;\n"
                  "END"),
              "");
    EXPECT_THAT(Monitor(), ElementsAreArray(Expand({
                               // The reply counts the warnings; a statement that writes no local
                               // is one round trip, the SET of its changed locals in the same packet;
                               // a change of a table reads a changed integer as its value. An
                               // integer read back as the server holds it needs no SET again.
                               "INSERT INTO t VALUES (CAST(5 AS SIGNED) + 10, 'new')",
                               "SET {n}=CAST(NULL AS SIGNED),{a}=5;SELECT COUNT(*) INTO {n} FROM t WHERE "
                               "id > {a};SELECT {n},@@warning_count",
                               "SELECT {a} AS `a`, {n} AS `n`, v FROM t WHERE id = {a} + 10",
                           })));
    EXPECT_THAT(Outputs(), ElementsAre(Result(4), Result(5), Result(6, {"a", "n", "v"}, {"5|1|new"})));
    EXPECT_THAT(database->Rows("SELECT id, v FROM t ORDER BY id"),
                ElementsAre("1|a", "2|b", "3|c", "15|new"));
}

// A statement sends only the locals changed since they were last sent and reads back only those it
// can write; the reply's warning count spares the read-back of the count.
TEST_F(DBAInterpreterScenarioTest, OneRoundTripForAStatementThatWritesNoLocal) {
    Start(VELTRANE_REQUIRE_SERVER());
    EXPECT_EQ(Run("BEGIN\n"
                  "  DECLARE k INT DEFAULT 2;\n"
                  "  DECLARE n INT DEFAULT 0;\n"
                  "  DECLARE i INT DEFAULT 0;\n"
                  "  WHILE i < 2 DO\n"
                  "    SET i = i + 1;\n"
                  "    UPDATE t SET v = v WHERE id = k;\n"
                  "    SELECT COUNT(*) INTO n FROM t WHERE id >= k;\n"
                  "  END WHILE;\n"
                  "  SELECT 1 / 0 AS q;\n"
                  "  SELECT n, k;\n"
                  "END"),
              "");
    EXPECT_THAT(Monitor(), ElementsAreArray(Expand({
                               "UPDATE t SET v = v WHERE id = CAST(2 AS SIGNED)",
                               "SET {n}=0,{k}=2;SELECT COUNT(*) INTO {n} FROM t WHERE id >= {k};SELECT "
                               "{n},@@warning_count",
                               "UPDATE t SET v = v WHERE id = {k}",
                               "SELECT COUNT(*) INTO {n} FROM t WHERE id >= {k};SELECT {n},@@warning_count",
                               "SELECT 1 / 0 AS q",
                               "show warnings",
                               "SELECT {n} AS `n`, {k} AS `k`",
                           })));
    EXPECT_THAT(
        Outputs(),
        ElementsAre(Result(7), Result(8), Result(7), Result(8), Result(10, {"q"}, {"NULL"}),
                    Message(mkWarning, "Warning code: 1365, SQLState: 22012, Message: Division by 0", 10),
                    Result(11, {"n", "k"}, {"2|2"})));
}

// The routine's SHOW WARNINGS lists what the statement itself raised, its pushed SET sent alongside.
TEST_F(DBAInterpreterScenarioTest, ShowWarningsAfterAStatementWithPushedLocals) {
    Start(VELTRANE_REQUIRE_SERVER());
    EXPECT_EQ(Run("BEGIN\n"
                  "  DECLARE a VARCHAR(5) DEFAULT '2y';\n"
                  "  DECLARE n INT;\n"
                  "  SELECT COUNT(*) INTO n FROM t WHERE id = CAST(a AS SIGNED);\n"
                  "  SHOW WARNINGS;\n"
                  "END"),
              "");
    // The server, as it runs the same block, warns twice: the condition is evaluated twice.
    const std::string truncated = "Truncated incorrect INTEGER value: '2y'";
    const TOutputMessage warning =
        Message(mkWarning, "Warning code: 1292, SQLState: 22007, Message: " + truncated, 4);
    EXPECT_THAT(Monitor(), ElementsAreArray(Expand({
                               // The read-back in the statement's packet, then its warnings.
                               "SET {n}=CAST(NULL AS SIGNED),{a}='2y';SELECT COUNT(*) INTO {n} FROM t WHERE "
                               "id = CAST({a} AS SIGNED);SELECT {n},@@warning_count",
                               "show warnings",
                               "SHOW WARNINGS",
                           })));
    EXPECT_THAT(Outputs(), ElementsAre(Result(4), warning, warning,
                                       Result(5, {"Level", "Code", "Message"},
                                              {"Warning|1292|" + truncated, "Warning|1292|" + truncated})));
    EXPECT_EQ(runner->ValueOf("n"), "1");
}

TEST_F(DBAInterpreterScenarioTest, CursorLoopWithNotFoundHandler) {
    Start(VELTRANE_REQUIRE_SERVER());
    runner->CompileMain(kCursorLoopMain);
    EXPECT_EQ(runner->Run(), "");
    EXPECT_THAT(Monitor(), ElementsAreArray(Expand({
                               "SET {total}=0",
                               "SELECT {total},@@warning_count",
                               kClearAhead + "SET {total}=6;SELECT {total} AS `total`",
                           })));
    EXPECT_THAT(Outputs(), ElementsAre(Message(mkInformation, std::string("[HANDLED]") + kNoData, 9),
                                       Result(14, {"total"}, {"6"})));
    // The handler's body is a step of its own.
    EXPECT_THAT(runner->debugger->steps, testing::Contains("<Main>:6"));
}

TEST_F(DBAInterpreterScenarioTest, CursorStateErrors) {
    Start(VELTRANE_REQUIRE_SERVER());
    struct Case {
        const char* body;
        const char* error;
    } cases[] = {
        {"OPEN c; OPEN c;", "Error code: 1325, SQLState: 24000, Message: Cursor is already open"},
        {"CLOSE c;", "Error code: 1326, SQLState: 24000, Message: Cursor is not open"},
        {"FETCH c INTO x;", "Error code: 1326, SQLState: 24000, Message: Cursor is not open"},
        {"OPEN c; FETCH c INTO x; FETCH c INTO x;", kNoData},
        // Entering the block again finds the cursor closed.
        {"DECLARE i INT DEFAULT 0; WHILE i < 2 DO BEGIN DECLARE d CURSOR FOR SELECT 1; OPEN d; END; "
         "SET i = i + 1; END WHILE; SET x = i;",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        runner = std::make_unique<TDBAProgramRunner>(database->Connect());
        EXPECT_EQ(
            Run(std::string("BEGIN DECLARE x INT; DECLARE c CURSOR FOR SELECT id FROM t WHERE id = 1; ") +
                c.body + " END"),
            c.error);
    }
}

TEST_F(DBAInterpreterScenarioTest, WarningPassUnhandledAndHandled) {
    Start(VELTRANE_REQUIRE_SERVER());
    EXPECT_EQ(Run("BEGIN\n"
                  "  DECLARE w INT DEFAULT 0;\n"
                  "  SELECT 1/0 AS q;\n"
                  "  BEGIN\n"
                  "    DECLARE CONTINUE HANDLER FOR SQLWARNING SET w = w + 1;\n"
                  "    SELECT 1/0 AS q;\n"
                  "  END;\n"
                  "  SELECT w;\n"
                  "END"),
              "");
    EXPECT_THAT(Monitor(),
                ElementsAreArray(Expand({"SELECT 1/0 AS q", "show warnings", "SELECT 1/0 AS q",
                                         "show warnings", kClearAhead + "SET {w}=1;SELECT {w} AS `w`"})));
    const std::string division = "Error code: 1365, SQLState: 22012, Message: Division by 0";
    EXPECT_THAT(
        Outputs(),
        ElementsAre(Result(3, {"q"}, {"NULL"}),
                    Message(mkWarning, "Warning code: 1365, SQLState: 22012, Message: Division by 0", 3),
                    Result(6, {"q"}, {"NULL"}), Message(mkInformation, "[HANDLED]" + division, 6),
                    Result(8, {"w"}, {"1"})));
}

// A statement's first warnings are listed ahead of the next statement without rows, in its packet,
// and output before its results; a handler that comes into scope meanwhile does not take them. A
// result set, a failure and the end of the run read them as before.
TEST_F(DBAInterpreterScenarioTest, FirstWarningsListedInTheNextPacket) {
    Start(VELTRANE_REQUIRE_SERVER());
    // The query the SELECT ... INTO goes as: it runs again alike, so it goes without counts.
    const std::string into = "SET {x}=0;SELECT {x} := id + 1 / 0   FROM t WHERE id = 3 LIMIT 2";
    EXPECT_EQ(Run("BEGIN\n"
                  "  DECLARE x INT DEFAULT 0;\n"
                  "  SELECT id + 1 / 0 INTO x FROM t WHERE id = 3;\n"
                  "  UPDATE t SET v = v WHERE id = 3;\n"
                  "  SELECT 2 / 0 INTO @w;\n"
                  "  BEGIN\n"
                  "    DECLARE CONTINUE HANDLER FOR SQLWARNING SET x = 100;\n"
                  "    UPDATE t SET v = v WHERE id = 2;\n"
                  "  END;\n"
                  "  SELECT 3 / 0 INTO @w;\n"
                  "  SHOW WARNINGS;\n"
                  "  SELECT 4 / 0 INTO @w;\n"
                  "END"),
              "");
    EXPECT_THAT(Monitor(), ElementsAreArray(Expand({
                               into,
                               "show warnings;UPDATE t SET v = v WHERE id = 3",
                               "SELECT 2 / 0 INTO @w",
                               "show warnings;UPDATE t SET v = v WHERE id = 2",
                               "SELECT 3 / 0 INTO @w",
                               "show warnings",
                               "SHOW WARNINGS",
                               "SELECT 4 / 0 INTO @w",
                               "show warnings",
                           })));
    const auto division = [](int line) {
        return Message(mkWarning, "Warning code: 1365, SQLState: 22012, Message: Division by 0", line);
    };
    EXPECT_THAT(Outputs(),
                ElementsAre(Result(3), division(3), Result(4), Result(5), division(5), Result(8), Result(10),
                            division(10),
                            Result(11, {"Level", "Code", "Message"}, {"Warning|1365|Division by 0"}),
                            Result(12), division(12)));
    EXPECT_EQ(runner->ValueOf("x"), "NULL");
}

TEST_F(DBAInterpreterScenarioTest, FirstWarningsBeforeAFailure) {
    Start(VELTRANE_REQUIRE_SERVER());
    EXPECT_EQ(Run("BEGIN\n"
                  "  SELECT 2 / 0 INTO @w;\n"
                  "  INSERT INTO t VALUES (1, 'x');\n"
                  "END"),
              "Error code: 1062, SQLState: 23000, Message: Duplicate entry '1' for key 'PRIMARY'");
    EXPECT_THAT(Monitor(), ElementsAre("SELECT 2 / 0 INTO @w", "show warnings;INSERT INTO t VALUES (1, 'x')",
                                       "ERROR: Duplicate entry '1' for key 'PRIMARY'"));
    EXPECT_THAT(
        Outputs(),
        ElementsAre(Result(2),
                    Message(mkWarning, "Warning code: 1365, SQLState: 22012, Message: Division by 0", 2)));
}

// The server's error quotes the session variables the debugger sent: the user reads it once, with
// the locals' names and the server's SQLSTATE, in Output, in the run's error and in the list after it.
TEST_F(DBAInterpreterScenarioTest, UnhandledErrorIsToldOnceWithTheLocalsNames) {
    Start(VELTRANE_REQUIRE_SERVER());
    const std::string error =
        "Error code: 1690, SQLState: 22003, Message: BIGINT value is out of range in 'v + 1'";
    EXPECT_EQ(Run("BEGIN\n"
                  "  DECLARE v BIGINT DEFAULT 9223372036854775807;\n"
                  "  DECLARE w INT;\n"
                  "  SELECT 1 / 0 INTO @w;\n"
                  "  SELECT v + 1 INTO w;\n"
                  "END"),
              error);
    std::vector<std::string> texts;
    for (const TOutputMessage& message : Outputs())
        if (message.kind != mkQueryResult) texts.push_back(message.text);
    EXPECT_THAT(texts, ElementsAre("Warning code: 1365, SQLState: 22012, Message: Division by 0"));
    const auto list = runner->connection->Execute("SHOW WARNINGS");
    EXPECT_THAT(runner->connection->RowTexts(*list),
                ElementsAre(ElementsAre("Error", "1690", "BIGINT value is out of range in 'v + 1'")));
}

// A condition a handler took is gone from the list once the handler ended, in the main block too.
TEST_F(DBAInterpreterScenarioTest, HandledErrorIsGoneFromTheMainBlocksList) {
    Start(VELTRANE_REQUIRE_SERVER());
    EXPECT_EQ(Run("BEGIN\n"
                  "  DECLARE v BIGINT DEFAULT 9223372036854775807;\n"
                  "  DECLARE w INT;\n"
                  "  DECLARE failed INT DEFAULT 0;\n"
                  "  DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET failed = 1;\n"
                  "  SELECT v + 1 INTO w;\n"
                  "  SELECT w, failed;\n"
                  "  SHOW WARNINGS;\n"
                  "END"),
              "");
    std::vector<TOutputMessage> results;
    for (const TOutputMessage& message : Outputs())
        if (message.kind == mkQueryResult && !message.headings.empty()) results.push_back(message);
    EXPECT_THAT(results,
                ElementsAre(Result(7, {"w", "failed"}, {"NULL|1"}), Result(8, {"Level", "Code", "Message"})));
    const auto list = runner->connection->Execute("SHOW WARNINGS");
    EXPECT_THAT(runner->connection->RowTexts(*list), testing::IsEmpty());
}

// A handler's own list holds the error it took as the user is told it, whether the server ran the
// statement or worked out a value for the debugger.
TEST_F(DBAInterpreterScenarioTest, HandlerListsTheErrorWithTheLocalsNames) {
    Start(VELTRANE_REQUIRE_SERVER());
    const struct {
        const char* statement;
        const char* message;
    } cases[] = {
        {"SELECT v + 1 INTO w", "BIGINT value is out of range in 'v + 1'"},
        {"SET w = (SELECT d * 10 FROM t LIMIT 1)", "DOUBLE value is out of range in 'd * 10'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        runner = std::make_unique<TDBAProgramRunner>(database->Connect());
        EXPECT_EQ(Run(std::string("BEGIN\n"
                                  "  DECLARE v BIGINT DEFAULT 9223372036854775807;\n"
                                  "  DECLARE d DOUBLE DEFAULT 1e308;\n"
                                  "  DECLARE w INT;\n"
                                  "  DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SHOW WARNINGS;\n  ") +
                      c.statement + ";\nEND"),
                  "");
        const std::string handled =
            std::string("[HANDLED]Error code: 1690, SQLState: 22003, Message: ") + c.message;
        EXPECT_THAT(Outputs(), ElementsAre(Message(mkInformation, handled, 6),
                                           Result(5, {"Level", "Code", "Message"},
                                                  {std::string("Error|1690|") + c.message})));
    }
}

TEST_F(DBAInterpreterScenarioTest, SelectIntoWithoutRows) {
    Start(VELTRANE_REQUIRE_SERVER());
    EXPECT_EQ(Run("BEGIN\n"
                  "  DECLARE x INT DEFAULT 7;\n"
                  "  SELECT id INTO x FROM t WHERE id < 0;\n"
                  "END"),
              "");
    EXPECT_THAT(Outputs(), ElementsAre(Result(3), Message(mkWarning,
                                                          "Warning code: 1329, SQLState: 02000, Message: No "
                                                          "data - zero rows fetched, selected, or processed",
                                                          3)));
    EXPECT_EQ(runner->ValueOf("x"), "7");

    runner = std::make_unique<TDBAProgramRunner>(database->Connect());
    EXPECT_EQ(Run("BEGIN\n"
                  "  DECLARE x INT DEFAULT 7;\n"
                  "  DECLARE CONTINUE HANDLER FOR NOT FOUND SET x = -1;\n"
                  "  SELECT id INTO x FROM t WHERE id < 0;\n"
                  "END"),
              "");
    EXPECT_THAT(Outputs(),
                ElementsAre(Result(4), Message(mkInformation, std::string("[HANDLED]") + kNoData, 4)));
    EXPECT_EQ(runner->ValueOf("x"), "-1");
}

TEST_F(DBAInterpreterScenarioTest, ExitHandlerAndUnhandledError) {
    Start(VELTRANE_REQUIRE_SERVER());
    EXPECT_EQ(Run("BEGIN\n"
                  "  DECLARE r VARCHAR(20) DEFAULT 'start';\n"
                  "  b1: BEGIN\n"
                  "    DECLARE EXIT HANDLER FOR 1062 SET r = 'dup';\n"
                  "    INSERT INTO t VALUES (1, 'again');\n"
                  "    SET r = 'not reached';\n"
                  "  END b1;\n"
                  "  SELECT r;\n"
                  "  INSERT INTO t VALUES (2, 'again');\n"
                  "  SELECT 'never';\n"
                  "END"),
              "Error code: 1062, SQLState: 23000, Message: Duplicate entry '2' for key 'PRIMARY'");
    EXPECT_THAT(Monitor(), ElementsAreArray(Expand({
                               "INSERT INTO t VALUES (1, 'again')",
                               "ERROR: Duplicate entry '1' for key 'PRIMARY'",
                               kClearAhead + "SET {r}='dup';SELECT {r} AS `r`",
                               "INSERT INTO t VALUES (2, 'again')",
                               "ERROR: Duplicate entry '2' for key 'PRIMARY'",
                           })));
    EXPECT_THAT(
        Outputs(),
        ElementsAre(Message(mkInformation,
                            "[HANDLED]Error code: 1062, SQLState: 23000, Message: Duplicate entry '1' for "
                            "key 'PRIMARY'",
                            5),
                    Result(8, {"r"}, {"dup"})));
    // The error reached the debugger once, at its statement.
    EXPECT_THAT(
        runner->debugger->errors,
        ElementsAre("9: Error code: 1062, SQLState: 23000, Message: Duplicate entry '2' for key 'PRIMARY'"));
}

// The user ends the session at the stop an error made.
class TResettingDebugger : public TRecordingDebugger {
public:
    TResumeMode GetResumeMode() override { return mode_; }
    void OnException(rtl::Exception& exception, TRoutine& routine, bool& handled,
                     const std::shared_ptr<IStatement>& statement) override {
        TRecordingDebugger::OnException(exception, routine, handled, statement);
        mode_ = rmTerminate;
    }

private:
    TResumeMode mode_ = rmNone;
};

// On its way out of a session being ended, the error takes no handler of a caller's: none runs and
// none is reported as taken.
TEST_F(DBAInterpreterScenarioTest, TheErrorOfASessionBeingEndedTakesNoHandler) {
    Start(VELTRANE_REQUIRE_SERVER());
    database->Execute("CREATE PROCEDURE p_fail() SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'inner'");
    runner->debugger = std::make_shared<TResettingDebugger>();
    Run("BEGIN\n"
        "  DECLARE EXIT HANDLER FOR SQLSTATE '45000' SET @handled = 1;\n"
        "  CALL p_fail();\n"
        "END");
    EXPECT_THAT(runner->debugger->errors,
                ElementsAre("2: Error code: 1644, SQLState: 45000, Message: inner"));
    EXPECT_THAT(Outputs(), testing::IsEmpty());
    EXPECT_THAT(Monitor(), testing::Not(testing::Contains("SET @handled = 1")));
}

TEST_F(DBAInterpreterScenarioTest, InterpretedProcedureCall) {
    Start(VELTRANE_REQUIRE_SERVER());
    EXPECT_EQ(Run("BEGIN\n"
                  "  DECLARE a INT DEFAULT 5;\n"
                  "  CALL p_scale(a, 3);\n"
                  "  SELECT a;\n"
                  "END"),
              "");
    EXPECT_THAT(Monitor(), ElementsAreArray(Expand({
                               "SHOW CREATE PROCEDURE `{db}`.`p_scale`",
                               "select (database()) as ExpressionValue",
                               "use `{db}`",
                               // The routine runs under the sql_mode it was created under.
                               kCallSettingsSaved,
                               kCallSettingsRestored,
                               // Back to the database before the call, quoted as any name.
                               "use `{db}`",
                               "SET {a}=15;SELECT {a} AS `a`",
                           })));
    EXPECT_THAT(Outputs(), ElementsAre(Result(4, {"a"}, {"15"})));
    const TRecordingDebugger& debugger = *runner->debugger;
    EXPECT_THAT(debugger.steps, ElementsAre("<Main>:3", "p_scale:3", "<Main>:4"));
    EXPECT_THAT(debugger.stack, ElementsAre("", "<Main>->p_scale:3(5, 3)", ""));
    TRoutine* procedure = runner->program.FindProcedure("`" + database->name + "`.`p_scale`");
    ASSERT_TRUE(procedure);
    EXPECT_EQ(Literal(procedure->Block()->GetSymbol(0)->GetValue()), "NULL");
    EXPECT_EQ(Literal(procedure->Block()->GetSymbol(1)->GetValue()), "NULL");
}

// The call runs in the routine's schema; a failed call changes neither the argument nor the current
// database.
TEST_F(DBAInterpreterScenarioTest, CallInAnotherSchema) {
    Start(VELTRANE_REQUIRE_SERVER());
    const std::string other = database->name + "_other";
    database->Execute("DROP DATABASE IF EXISTS " + other);
    database->Execute("CREATE DATABASE " + other);
    database->Execute("CREATE TABLE " + other + ".t (id INT PRIMARY KEY)");
    database->Execute("INSERT INTO " + other + ".t VALUES (1)");
    // Its unqualified table is the one of its own schema.
    database->Execute(
        "CREATE PROCEDURE " + other +
        ".p_fail(INOUT x INT) BEGIN SET x = 99; INSERT INTO t VALUES (2); INSERT INTO t VALUES (1); END");
    EXPECT_EQ(Run("BEGIN\n"
                  "  DECLARE a INT DEFAULT 5;\n"
                  "  BEGIN\n"
                  "    DECLARE EXIT HANDLER FOR 1062 BEGIN END;\n"
                  "    CALL " +
                  other +
                  ".p_fail(a);\n"
                  "  END;\n"
                  "END"),
              "");
    EXPECT_EQ(runner->ValueOf("a"), "5");
    EXPECT_EQ(runner->connection->GetCurrentDatabase(), database->name);
    EXPECT_THAT(database->Rows("SELECT id FROM " + other + ".t ORDER BY id"), ElementsAre("1", "2"));
    EXPECT_THAT(Monitor(), testing::IsSupersetOf(Expand({"use `{db}_other`", "use `{db}`"})));
    database->Execute("DROP DATABASE " + other);
}

TEST_F(DBAInterpreterScenarioTest, InterpretedFunctionCall) {
    Start(VELTRANE_REQUIRE_SERVER());
    EXPECT_EQ(Run("BEGIN\n"
                  "  DECLARE r INT;\n"
                  "  SET r = f_add(2, 3) * 10;\n"
                  "  SELECT r;\n"
                  "END"),
              "");
    const std::vector<std::string> lines =
        Expand({"SHOW CREATE FUNCTION `{db}`.`f_add`", "use `{db}`", "SET {r}=50;SELECT {r} AS `r`",
                "select (CONCAT(@@in_transaction * 2 + @@autocommit, ' ', @@timestamp, "
                "IF(0, `{db}`.`f_add`(NULL, NULL), ''))) as ExpressionValue"});
    EXPECT_THAT(
        Monitor(),
        ElementsAre(
            lines[0],
            // A transaction of the debugger's holds the function's statements, as the server's
            // statement would; the statement's start is read along, and the server opens what the
            // function will use.
            lines[3],
            "SET autocommit = 0, @debugger_internal_function_transaction = 1",
            "select (database()) as ExpressionValue", lines[1],
            // The routine runs under the sql_mode it was created under, and NOW() stands at the
            // statement's start.
            testing::AllOf(testing::StartsWith(kFunctionSettingsSaved +
                                               ", @debugger_internal_timestamp_1 = IF(ABS(@@timestamp - "),
                           testing::EndsWith(") < 0.0000005, @@timestamp, NULL), timestamp = @@timestamp")),
            kFunctionSettingsRestored + ", timestamp = IFNULL(@debugger_internal_timestamp_1 + 0, 0)",
            // Back to the database before the call, quoted as any name.
            lines[1], "SET autocommit = 1, @debugger_internal_function_transaction = NULL", "show warnings",
            lines[2]));
    EXPECT_THAT(Outputs(), ElementsAre(Result(4, {"r"}, {"50"})));
    EXPECT_THAT(runner->debugger->stack, ElementsAre("", "<Main>->f_add:3(2, 3)", ""));
}

// A function called in another call's argument is called, as any call in a statement, from the
// statement's line.
TEST_F(DBAInterpreterScenarioTest, AFunctionCalledInAnArgumentIsCalledFromItsStatementsLine) {
    Start(VELTRANE_REQUIRE_SERVER());
    EXPECT_EQ(Run("BEGIN\n"
                  "  DECLARE r INT;\n"
                  "  SET r = f_add(f_add(1, 2), 3);\n"
                  "END"),
              "");
    EXPECT_EQ(runner->ValueOf("r"), "6");
    EXPECT_THAT(runner->debugger->stack, ElementsAre("", "<Main>->f_add:3(1, 2)", "<Main>->f_add:3(3, 3)"));
}

TEST_F(DBAInterpreterScenarioTest, FunctionWithoutReturn) {
    Start(VELTRANE_REQUIRE_SERVER());
    database->Execute("CREATE FUNCTION f_noret(a INT) RETURNS INT BEGIN IF a > 0 THEN RETURN a; END IF; END");
    try {
        database->Rows("SELECT f_noret(0)");
        ADD_FAILURE() << "the server ran it";
    } catch (const testsupport::ServerError& error) {
        EXPECT_EQ(error.code, 1321u);
        EXPECT_STREQ(error.what(), "FUNCTION f_noret ended without RETURN");
    }
    const std::string expected =
        "Error code: 1321, SQLState: 2F005, Message: FUNCTION f_noret ended without RETURN";
    EXPECT_EQ(Run("BEGIN DECLARE r INT; SET r = f_noret(0); END"), expected);
}

TEST_F(DBAInterpreterScenarioTest, CallOfMissingProcedureRunsOnServer) {
    Start(VELTRANE_REQUIRE_SERVER());
    EXPECT_EQ(Run("BEGIN\n"
                  "  DECLARE a INT DEFAULT 1;\n"
                  "  CALL nosuch(a, a + 1);\n"
                  "END"),
              "Error code: 1305, SQLState: 42000, Message: PROCEDURE " + database->name +
                  ".nosuch does not exist");
    EXPECT_THAT(Monitor(),
                ElementsAreArray(Expand({
                    "SHOW CREATE PROCEDURE `{db}`.`nosuch`",
                    "ERROR: PROCEDURE nosuch does not exist",
                    // The look-up's refusal stays in the server's list until emptied.
                    "DO (SELECT 0 FROM (SELECT 0) AS debugger_internal_clear);SET {a}=1;CALL nosuch({a}, 2)",
                    "ERROR: PROCEDURE {db}.nosuch does not exist",
                })));
}

TEST_F(DBAInterpreterScenarioTest, SignalAndResignal) {
    Start(VELTRANE_REQUIRE_SERVER());
    EXPECT_EQ(Run("BEGIN\n"
                  "  DECLARE msg VARCHAR(100) DEFAULT '';\n"
                  "  BEGIN\n"
                  "    DECLARE EXIT HANDLER FOR SQLSTATE '45000' SET msg = 'caught';\n"
                  "    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'boom', MYSQL_ERRNO = 5001;\n"
                  "  END;\n"
                  "  SIGNAL SQLSTATE '01000';\n"
                  "  SELECT msg;\n"
                  "END"),
              "");
    EXPECT_THAT(Monitor(), ElementsAreArray(Expand({"SET {msg}='caught';SELECT {msg} AS `msg`"})));
    EXPECT_THAT(
        Outputs(),
        ElementsAre(Message(mkInformation, "[HANDLED]Error code: 5001, SQLState: 45000, Message: boom", 5),
                    Message(mkWarning,
                            "Warning code: 1642, SQLState: 01000, Message: Unhandled user-defined warning "
                            "condition",
                            7),
                    Result(8, {"msg"}, {"caught"})));
}

} // namespace
} // namespace engine
