// The exact SQL of the round trips, over the scripted connection: what reaches the server, what the
// monitor sees, and what the debugger is told.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/uMySQLTypes.h"
#include "core/uStringUtils.h"
#include "engine/DBAInterpreterTestSupport.h"
#include "engine/server/uDBAInterpreter.h"
#include "engine/server/uDBAStatements.h"
#include "engine/server/uFoldedInto.h"
#include "engine/server/uLocalVariableFinder.h"
#include "support/ErrorText.h"

namespace engine {
namespace {

// What the debugger sends to clear the server's warnings.
const std::string kClearWarnings = "DO (SELECT 0 FROM (SELECT 0) AS debugger_internal_clear)";

using testing::ElementsAre;
using testing::ElementsAreArray;
using testsupport::FetchedColumn;
using testsupport::FetchedRow;

const std::vector<FetchedColumn> kWarningColumns = {{"Level"}, {"Code", 3}, {"Message"}};

// "SELECT v INTO a FROM t WHERE id = <id>" as the debugger sends it, `target` standing for a: a
// assigned, and a LIMIT that stops the server at a second row.
std::string FoldedSelect(const std::string& target, const std::string& id) {
    return "SELECT " + target + " := v   FROM t WHERE id = " + id + " LIMIT 2";
}
// "SELECT v + SLEEP(0) INTO a ...", which would not run again alike, or the form of either that
// checks its rows: the check that fails a second row and sets the count of the targets before a, a
// assigned, the row marked done.
std::string CheckedFoldedSelect(const std::string& target, const std::string& id,
                                const std::string& value = "v + SLEEP(0)") {
    return "SELECT @debugger_internal_stored := -(@debugger_internal_stored <=> $debugger_run$) * "
           "18446744073709551615, " +
           target + " := " + value +
           ", @debugger_internal_stored := $debugger_run$   FROM t WHERE id = " + id;
}
// What the run's first query without counts asks of its table first, and the server's answer: a
// base table, so that the query goes without counts.
const std::string kLookupTable = "SELECT 0,TABLE_NAME,TABLE_TYPE FROM information_schema.TABLES WHERE "
                                 "TABLE_SCHEMA=DATABASE() AND TABLE_NAME='t'";
// Where a number target reads a column alone, the table's columns are asked along.
const std::string kLookupT =
    kLookupTable + " UNION ALL SELECT 1,COLUMN_NAME,COLUMN_TYPE FROM information_schema.COLUMNS WHERE "
                   "TABLE_SCHEMA=DATABASE() AND TABLE_NAME='t'";
// What leads the run's first checked query in its packet: the count as a variable of the session.
const std::string kDefineCount = "SET @debugger_internal_stored = NULL;";
// The text with the mark the next run takes.
std::string WithNextRun(const std::string& text) {
    return FoldedRunText(text, FoldedRunAhead());
}
// The row either query returns.
testsupport::FetchedResult FoldedRow(const std::string& target, const std::string& value,
                                     bool checked = false) {
    testsupport::FetchedResult row;
    row.hasResultSet = true;
    if (!checked) {
        row.columns = {{target + " := v", 3}};
        row.rows = {{value}};
        return row;
    }
    row.columns = {
        {"@debugger_internal_stored := -(@debugger_internal_stored <=> 1) * 18446744073709551615", 8},
        {target + " := v", 3},
        {"@debugger_internal_stored := 1", 8}};
    row.rows = {{"0", value, "1"}};
    return row;
}

class DBAInterpreterRoundTripTest : public testing::Test {
protected:
    DBAInterpreterRoundTripTest() {
        connection->Connect();
        Warnings({});
        for (const std::string& lookup : {kLookupTable, kLookupT})
            connection->AnswerRows(lookup, {{"0", 8}, {"TABLE_NAME"}, {"TABLE_TYPE"}},
                                   {{"0", "t", "BASE TABLE"}});
    }

    // Compiles the main text; what the compiler sent is forgotten.
    void Compile(std::string_view text) {
        runner.CompileMain(text);
        connection->ClearStatements();
    }
    std::string Session(std::string_view name) const { return runner.Variable(name)->SessionName(); }
    // The pull of the variables answers these values, as INT columns, and the server's warning count.
    void AnswerPull(const std::vector<std::string>& names, FetchedRow values, int warningCount = 0) {
        connection->AnswerRows(Pull(names), PullColumns(names), {PullRow(values, warningCount)});
    }
    std::string Pull(const std::vector<std::string>& names) const {
        std::string sql;
        for (const std::string& name : names)
            sql += (sql.empty() ? "SELECT " : ",") + Session(name);
        return sql + ",@@warning_count";
    }
    std::vector<FetchedColumn> PullColumns(const std::vector<std::string>& names) const {
        std::vector<FetchedColumn> columns;
        for (const std::string& name : names)
            columns.push_back({Session(name), 3});
        columns.push_back({"@@warning_count", 8});
        return columns;
    }
    static FetchedRow PullRow(FetchedRow values, int warningCount) {
        values.push_back(std::to_string(warningCount));
        return values;
    }
    // A server-side expression's reply: its value as an INT column and the warnings it counts. A
    // pushed text has the SET ahead of the query, whose reply without rows comes first.
    void AnswerExpression(const std::string& sql, const std::string& value, int warningCount = 0,
                          bool pushed = false) {
        testsupport::FetchedResult reply;
        reply.hasResultSet = true;
        reply.columns = {{"ExpressionValue", 3}};
        reply.rows = {{value}};
        reply.warningCount = warningCount;
        if (pushed)
            connection->Answer(sql, {testsupport::FetchedResult{}, reply});
        else
            connection->Answer(sql, {reply});
    }
    void Warnings(const std::vector<FetchedRow>& rows) {
        connection->AnswerRows("show warnings", kWarningColumns, rows);
    }
    const std::vector<std::string>& Sent() const { return connection->Statements(); }
    const std::vector<std::string>& Monitor() const { return runner.monitor->lines; }
    const std::vector<TOutputMessage>& Outputs() const { return runner.debugger->outputs; }

    std::shared_ptr<testsupport::FakeConnection> connection = std::make_shared<testsupport::FakeConnection>();
    TDBAProgramRunner runner{connection};
};

TEST_F(DBAInterpreterRoundTripTest, StatementIsPushedRunPulledAndChecked) {
    Compile("BEGIN\nDECLARE a INT DEFAULT 5;\nSELECT v INTO a FROM t WHERE id = a;\nEND");
    const std::string a = Session("a");
    // The push travels with the statement, which assigns its target in its own row: the row is the
    // pull. It counted no warnings, so none are asked for and nothing is cleared.
    const std::vector<std::string> expected = {"SET " + a + "=5;" + FoldedSelect(a, a)};
    testsupport::FetchedResult row = FoldedRow(a, "6");
    row.warningCount = 0;
    connection->Answer(expected[0], {testsupport::FetchedResult{}, row});
    EXPECT_EQ(runner.Run(), "");
    // The lookup of the table goes unseen.
    EXPECT_THAT(Sent(), ElementsAre(kLookupT, expected[0]));
    EXPECT_THAT(Monitor(), ElementsAreArray(expected));
    // The pull brought the server's value back.
    EXPECT_EQ(runner.ValueOf("a"), "6");
    EXPECT_THAT(Outputs(), ElementsAre(Result(3)));
}

// The type of the column a value is read back from.
struct TReadBackColumn {
    std::uint8_t typeCode;
    bool isUnsigned = false;
};

// What a local holds after its SELECT ... INTO read it back, and whether its session variable holds
// it too: the next statement that reads it names the variable, or sends its value, or sets it first.
struct TReadBackCase {
    const char* name;
    const char* type;       // of the local
    TReadBackColumn column; // of the value read back
    std::optional<std::string> value;
    std::string held; // the local's value after the read-back, or the statement's error
    std::string next; // what reads it next: {a} stands for a's session variable
};

class DBAInterpreterReadBackTest : public DBAInterpreterRoundTripTest,
                                   public testing::WithParamInterface<TReadBackCase> {};

TEST_P(DBAInterpreterReadBackTest, TheLocalHoldsWhatWasReadAndItsVariableTooWhereTheyAgree) {
    const TReadBackCase& c = GetParam();
    Compile(std::string("BEGIN\nDECLARE a ") + c.type +
            " DEFAULT 5;\nSELECT v INTO a FROM t WHERE id = 3;\nDELETE FROM t WHERE id = a;\nEND");
    const std::string a = Session("a");
    testsupport::FetchedResult row;
    row.hasResultSet = true;
    row.columns = {FetchedColumn{a + " := v", c.column.typeCode, c.column.isUnsigned}};
    row.rows = {{c.value}};
    row.warningCount = 0;
    connection->Answer(WithNextRun("SET " + a + "=5;" + FoldedSelect(a, "3")),
                       {testsupport::FetchedResult{}, row});
    const std::string error = runner.Run();
    EXPECT_EQ(error.empty() ? runner.ValueOf("a") : error, c.held);
    std::string next = c.next;
    for (std::size_t at; (at = next.find("{a}")) != std::string::npos;)
        next.replace(at, 3, a);
    const auto deleted = std::find_if(Sent().begin(), Sent().end(), [](const std::string& sql) {
        return sql.find("DELETE") != std::string::npos;
    });
    EXPECT_EQ(deleted == Sent().end() ? "" : *deleted, next);
}

INSTANTIATE_TEST_SUITE_P(
    Types, DBAInterpreterReadBackTest,
    testing::Values(
        TReadBackCase{"IntoItsOwnType", "INT", {3}, "6", "6", "DELETE FROM t WHERE id = {a}"},
        TReadBackCase{
            "IntoAWiderType", "BIGINT", {3}, "-6", "-6", "DELETE FROM t WHERE id = CAST({a} AS SIGNED)"},
        TReadBackCase{"UnsignedIntoSigned",
                      "BIGINT",
                      {8, true},
                      "6",
                      "6",
                      "DELETE FROM t WHERE id = CAST(CAST(6 AS SIGNED) AS SIGNED)"},
        TReadBackCase{
            "UnsignedBeyondSigned",
            "BIGINT",
            {8, true},
            "18446744073709551615",
            "Error code: 1264, SQLState: 22003, Message: Out of range value for column 'a' at row 1",
            ""},
        TReadBackCase{
            "BeyondItsType",
            "TINYINT",
            {3},
            "300",
            "Error code: 1264, SQLState: 22003, Message: Out of range value for column 'a' at row 1",
            ""},
        TReadBackCase{"Null",
                      "INT",
                      {3},
                      std::nullopt,
                      "NULL",
                      "SET {a}=CAST(NULL AS SIGNED);DELETE FROM t WHERE id = {a}"},
        TReadBackCase{
            "TextIntoAnInteger", "INT", {253}, "6", "6", "DELETE FROM t WHERE id = CAST(6 AS SIGNED)"}),
    [](const testing::TestParamInfo<TReadBackCase>& info) { return std::string(info.param.name); });

// A built-in function goes without counts where the server has no stored function of its name,
// and with them where it has one, which the server would run once a row.
TEST_F(DBAInterpreterRoundTripTest, ABuiltInGoesWithoutCountsUnlessAStoredFunctionHasItsName) {
    const std::string lookup =
        kLookupTable + " UNION ALL SELECT 1,ROUTINE_NAME,ROUTINE_TYPE FROM information_schema.ROUTINES "
                       "WHERE ROUTINE_SCHEMA=DATABASE() AND ROUTINE_TYPE='FUNCTION' AND ROUTINE_NAME='ABS'";
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "a stored function" : "the server's own");
        Compile("BEGIN\nDECLARE a INT DEFAULT 5;\nSELECT ABS(v) INTO a FROM t WHERE id = 3;\nEND");
        const std::string a = Session("a");
        std::vector<FetchedRow> rows = {{"0", "t", "BASE TABLE"}};
        if (stored) rows.push_back({"1", "ABS", "FUNCTION"});
        connection->AnswerRows(lookup, {{"0", 8}, {"TABLE_NAME"}, {"TABLE_TYPE"}}, rows);
        const std::string sent =
            stored ? WithNextRun(kDefineCount + "SET " + a + "=5;" + CheckedFoldedSelect(a, "3", "ABS(v)"))
                   : "SET " + a + "=5;SELECT " + a + " := ABS(v)   FROM t WHERE id = 3 LIMIT 2";
        // The SETs ahead of the query reply without rows.
        std::vector<testsupport::FetchedResult> replies(stored ? 2 : 1);
        replies.push_back(FoldedRow(a, "6", stored));
        replies.back().warningCount = 0;
        connection->Answer(sent, replies);
        EXPECT_EQ(runner.Run(), "");
        EXPECT_THAT(Sent(), ElementsAre(lookup, sent));
        EXPECT_EQ(runner.ValueOf("a"), "6");
    }
}

// A query that would not run again alike checks its rows: the run's first makes the count a
// variable of the session, ahead of it in its packet; the next needs no such SET.
TEST_F(DBAInterpreterRoundTripTest, TheRunsFirstCheckedQueryDefinesItsCount) {
    Compile("BEGIN\nDECLARE a INT DEFAULT 5;\nSELECT v + SLEEP(0) INTO a FROM t WHERE id = 3;\n"
            "SELECT v + SLEEP(0) INTO a FROM t WHERE id = 3;\nEND");
    const std::string a = Session("a");
    const std::string first = WithNextRun(kDefineCount + "SET " + a + "=5;" + CheckedFoldedSelect(a, "3"));
    testsupport::FetchedResult row = FoldedRow(a, "6", true);
    row.warningCount = 0;
    connection->Answer(first, {testsupport::FetchedResult{}, testsupport::FetchedResult{}, row});
    const std::string second = FoldedRunText(CheckedFoldedSelect(a, "3"), FoldedRunAhead() + 1);
    row.rows = {{"0", "7", "1"}};
    connection->Answer(second, {row});
    EXPECT_EQ(runner.Run(), "");
    EXPECT_THAT(Sent(), ElementsAre(first, second));
    EXPECT_EQ(runner.ValueOf("a"), "7");
}

// A server older than the check's overflow (MySQL before 5.5.5) returns every row of the checked
// form: the first row is stored, and the second fails as the server's INTO does.
TEST_F(DBAInterpreterRoundTripTest, ACheckedQueryThatReturnsASecondRowFailsAfterTheFirstIsStored) {
    Compile("BEGIN\nDECLARE a INT DEFAULT 5;\nSELECT v + SLEEP(0) INTO a FROM t WHERE id = a;\nEND");
    const std::string a = Session("a");
    const std::string sent = WithNextRun(kDefineCount + "SET " + a + "=5;" + CheckedFoldedSelect(a, a));
    testsupport::FetchedResult rows = FoldedRow(a, "6", true);
    rows.rows.push_back({"0", "7", "1"});
    connection->Answer(sent, {testsupport::FetchedResult{}, testsupport::FetchedResult{}, rows});
    EXPECT_EQ(runner.Run(),
              "Error code: 1172, SQLState: 42000, Message: Result consisted of more than one row");
    EXPECT_EQ(runner.ValueOf("a"), "6");
}

// Without the check, the query returns a second row: it goes again in the checked form, whose check
// stops the second row. The first row is stored, and the second fails as the server's INTO does;
// the session variable holds what the checked form left, so the local is pushed again before it is
// next read.
TEST_F(DBAInterpreterRoundTripTest, AQueryThatReturnsASecondRowGoesAgainWithTheCheck) {
    Compile("BEGIN\nDECLARE a INT DEFAULT 5;\nDECLARE CONTINUE HANDLER FOR 1172 BEGIN END;\n"
            "SELECT v INTO a FROM t WHERE id = a;\nSELECT v INTO a FROM t WHERE id = a;\nEND");
    const std::string a = Session("a");
    // Only the checked form marks its run.
    const std::int64_t run = FoldedRunAhead();
    const std::string first = "SET " + a + "=5;" + FoldedSelect(a, a);
    testsupport::FetchedResult rows = FoldedRow(a, "6");
    rows.rows.push_back({"7"});
    connection->Answer(first, {testsupport::FetchedResult{}, rows});
    const std::string checked =
        FoldedRunText(kDefineCount + "SET " + a + "=5;" + CheckedFoldedSelect(a, a, "v"), run);
    connection->Fail(checked, 1690, "22003",
                     "BIGINT UNSIGNED value is out of range in '-(@`debugger_internal_stored` <=> 1)'");
    connection->AnswerRows("SELECT " + a + ",@debugger_internal_stored,@debugger_internal_stored := NULL",
                           {{a}, {"@debugger_internal_stored", 8}, {"@debugger_internal_stored := NULL"}},
                           {{"6", std::to_string(run), std::nullopt}});
    Warnings({});
    const std::string second = std::string(kClearWarnings) + ";SET " + a + "=6;" + FoldedSelect(a, a);
    connection->Answer(second,
                       {testsupport::FetchedResult{}, testsupport::FetchedResult{}, FoldedRow(a, "8")});
    EXPECT_EQ(runner.Run(), "");
    EXPECT_THAT(Sent(), testing::Contains(checked));
    EXPECT_THAT(Sent(), testing::Contains(second));
    EXPECT_EQ(runner.ValueOf("a"), "8");
    EXPECT_THAT(Outputs(),
                testing::Contains(testing::Field(
                    &TOutputMessage::text, testing::HasSubstr("Result consisted of more than one row"))));
}

// A query without counts that a deadlock or a kill ended does not go again: a second run would not
// meet that end alike (the deadlock rolled the transaction back, the kill is Reset's). The server
// stored the rows it had read: the local takes what the session variable holds, the first row's
// where the end came on the second.
TEST_F(DBAInterpreterRoundTripTest, AQueryEndedAsAWholeDoesNotGoAgain) {
    Compile("BEGIN\nDECLARE a INT DEFAULT 5;\nDECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;\n"
            "SELECT v INTO a FROM t WHERE id > 3;\nSELECT v INTO a FROM t WHERE id = 4;\nEND");
    const std::string a = Session("a");
    const std::string deadlocked =
        "SET " + a + "=5;" + FoldedSelect(a, "3").replace(FoldedSelect(a, "3").find("id = 3"), 6, "id > 3");
    connection->Fail(deadlocked, 1213, "40001",
                     "Deadlock found when trying to get lock; try restarting transaction");
    connection->AnswerRows("SELECT " + a, {{a, 3}}, {{"6"}});
    // The local holds what was read back: no SET goes ahead of the next.
    const std::string killed = std::string(kClearWarnings) + ";" + FoldedSelect(a, "4");
    connection->Fail(killed, 1317, "70100", "Query execution was interrupted");
    EXPECT_EQ(runner.Run(), "");
    // The run's end clears the list the handled condition left.
    EXPECT_THAT(Sent(),
                ElementsAre(kLookupT, deadlocked, "SELECT " + a, killed, "SELECT " + a, kClearWarnings));
    EXPECT_EQ(runner.ValueOf("a"), "6");
}

TEST_F(DBAInterpreterRoundTripTest, StatementWithoutVariablesSendsNoPushOrPull) {
    Compile("BEGIN\nDELETE FROM t;\nEND");
    EXPECT_EQ(runner.Run(), "");
    EXPECT_THAT(Sent(), ElementsAre("DELETE FROM t", "show warnings"));
}

TEST_F(DBAInterpreterRoundTripTest, LimitCountsOfAnExpressionAreSentAsTheirValues) {
    Compile("BEGIN\nDECLARE n INT DEFAULT 2;\nDECLARE m INT DEFAULT 1;\nDECLARE r INT;\n"
            "SET r = (SELECT SUM(id) + n FROM (SELECT id FROM t LIMIT m, n) s);\n"
            "SET n = 3;\n"
            "SET r = (SELECT id FROM t LIMIT n OFFSET m);\nEND");
    // The counts become literals, with the values of the moment; the other use of n, a changed
    // integer, goes as its value too.
    const std::string first = "select (SELECT SUM(id) + CAST(2 AS SIGNED) AS `SUM(id) + n` FROM (SELECT id "
                              "FROM t LIMIT 1, 2) s) as ExpressionValue";
    const std::string second = "select (SELECT id FROM t LIMIT 3 OFFSET 1) as ExpressionValue";
    AnswerExpression(first, "7");
    AnswerExpression(second, "2");
    EXPECT_EQ(runner.Run(), "");
    EXPECT_THAT(Sent(), ElementsAre(first, second));
    EXPECT_EQ(runner.ValueOf("r"), "2");
}

// The warnings stay in the server's list, where the routine's SHOW WARNINGS reads them.
TEST_F(DBAInterpreterRoundTripTest, WarningsAreReportedAndLeftForTheRoutine) {
    Compile("BEGIN\nDELETE FROM t;\nEND");
    Warnings({{"Warning", "1265", "Data truncated for column 'v' at row 1"},
              {"Error", "1064", "You have an error in your SQL syntax; ... near 'x' at line 1"}});
    EXPECT_EQ(runner.Run(), "");
    EXPECT_THAT(Sent(), ElementsAre("DELETE FROM t", "show warnings"));
    EXPECT_THAT(
        Outputs(),
        ElementsAre(Result(2),
                    Message(mkWarning,
                            "Warning code: 1265, SQLState: 01000, Message: Data truncated for column 'v' at "
                            "row 1",
                            2),
                    Message(mkError,
                            "Error code: 1064, SQLState: 42000, Message: You have an error in your SQL "
                            "syntax; ... near 'x' at line 1",
                            2)));
}

// As on the server, a statement activates one handler at most, for the last condition one takes (a
// note of a class other than "01" is no SQLWARNING); the others are gone with the handler's
// statements.
TEST_F(DBAInterpreterRoundTripTest, ContinueHandlerTakesTheLastWarningItCanOnly) {
    Compile("BEGIN\nDECLARE w INT DEFAULT 0;\nDECLARE CONTINUE HANDLER FOR SQLWARNING SET w = w + 1;\n"
            "DELETE FROM t;\nSET w = w * 10;\nEND");
    Warnings({{"Warning", "1265", "first"}, {"Note", "1051", "second"}});
    EXPECT_EQ(runner.Run(), "");
    EXPECT_THAT(
        Outputs(),
        ElementsAre(Result(4),
                    Message(mkInformation, "[HANDLED]Error code: 1265, SQLState: 01000, Message: first", 4)));
    EXPECT_EQ(runner.ValueOf("w"), "10");
}

TEST_F(DBAInterpreterRoundTripTest, ExitHandlerStopsTheWarningPass) {
    Compile("BEGIN\nDECLARE w INT DEFAULT 0;\nb: BEGIN\nDECLARE EXIT HANDLER FOR SQLWARNING SET w = w + 1;\n"
            "DELETE FROM t;\nSET w = 100;\nEND b;\nEND");
    Warnings({{"Warning", "1265", "first"}, {"Warning", "1265", "second"}});
    EXPECT_EQ(runner.Run(), "");
    EXPECT_THAT(
        Outputs(),
        ElementsAre(Result(5), Message(mkInformation,
                                       "[HANDLED]Error code: 1265, SQLState: 01000, Message: second", 5)));
    EXPECT_EQ(runner.ValueOf("w"), "1");
}

// Each changed integer local stands as its value wherever it is named, also where another local's
// name begins with its own.
TEST_F(DBAInterpreterRoundTripTest, ChangedIntegerLocalsGoAsTheirValuesWhereverNamed) {
    Compile("BEGIN\nDECLARE a INT DEFAULT 5;\nDECLARE a1 INT DEFAULT -12;\n"
            "DELETE FROM t WHERE id IN (a, a1, a + a1, a1 - a);\nEND");
    const std::string statement =
        "DELETE FROM t WHERE id IN (CAST(5 AS SIGNED), CAST(-12 AS SIGNED), CAST(5 AS SIGNED) + "
        "CAST(-12 AS SIGNED), CAST(-12 AS SIGNED) - CAST(5 AS SIGNED))";
    testsupport::FetchedResult reply;
    reply.warningCount = 0;
    connection->Answer(statement, {reply});
    EXPECT_EQ(runner.Run(), "");
    EXPECT_THAT(Sent(), ElementsAre(statement));
}

// Each pass of a loop makes its statements' texts again, longer or shorter as the values change.
TEST_F(DBAInterpreterRoundTripTest, ALoopsTextsFollowItsChangedLocals) {
    Compile("BEGIN\nDECLARE a INT DEFAULT 8;\nWHILE a < 11 DO\nDELETE FROM t WHERE id IN (a, a * 100);\n"
            "SET a = a + 1;\nUPDATE t SET v = a WHERE id > 0;\nEND WHILE;\nEND");
    EXPECT_EQ(runner.Run(), "");
    std::vector<std::string> sent;
    std::copy_if(Sent().begin(), Sent().end(), std::back_inserter(sent),
                 [](const std::string& sql) { return sql != "show warnings"; });
    EXPECT_THAT(sent, ElementsAre("DELETE FROM t WHERE id IN (CAST(8 AS SIGNED), CAST(8 AS SIGNED) * 100)",
                                  "UPDATE t SET v = CAST(9 AS SIGNED) WHERE id > 0",
                                  "DELETE FROM t WHERE id IN (CAST(9 AS SIGNED), CAST(9 AS SIGNED) * 100)",
                                  "UPDATE t SET v = CAST(10 AS SIGNED) WHERE id > 0",
                                  "DELETE FROM t WHERE id IN (CAST(10 AS SIGNED), CAST(10 AS SIGNED) * 100)",
                                  "UPDATE t SET v = CAST(11 AS SIGNED) WHERE id > 0"));
}

TEST_F(DBAInterpreterRoundTripTest, ServerErrorGoesToTheHandlerWithoutPullOrWarningPass) {
    Compile("BEGIN\nDECLARE a INT DEFAULT 1;\nDECLARE CONTINUE HANDLER FOR SQLSTATE '23000' SET a = 2;\n"
            "INSERT INTO t VALUES (a, 'x');\nEND");
    const std::string statement = "INSERT INTO t VALUES (CAST(1 AS SIGNED), 'x')";
    connection->Fail(statement, 1062, "23000", "Duplicate entry '1' for key 'PRIMARY'");
    // The handler's statements send nothing that could read the error in the server's list, so it
    // is never left there for them; the list is emptied after the handler.
    EXPECT_EQ(runner.Run(), "");
    EXPECT_THAT(Sent(), ElementsAre(statement, kClearWarnings));
    EXPECT_THAT(Monitor(), ElementsAre(statement, "ERROR: Duplicate entry '1' for key 'PRIMARY'"));
    core::MonitorSQL("after");
    EXPECT_EQ(Monitor().back(), "after");
    EXPECT_THAT(
        Outputs(),
        ElementsAre(Message(
            mkInformation,
            "[HANDLED]Error code: 1062, SQLState: 23000, Message: Duplicate entry '1' for key 'PRIMARY'",
            4)));
    EXPECT_EQ(runner.ValueOf("a"), "2");
}

// Only a change of a table that returns no rows empties the list itself and takes integers as values.
TEST(RowlessTableChangeTextTest, TellsTheStatementsThatChangeATableAndReturnNoRows) {
    const std::pair<const char*, bool> cases[] = {
        {"INSERT INTO t VALUES (1)", true},
        {"  update t SET v = 1", true},
        {"DELETE FROM t", true},
        {"replace t VALUES (1)", true},
        {"insert/*x*/INTO t VALUES (1)", true},
        {"SELECT 1 FROM updates", false},
        {"DO 1", false},
        {"INSERTS", false},
        {"INSERT INTO t VALUES (1) RETURNING id", false},
        {"DELETE FROM t returning *", false},
        {"UPDATE t SET returning_count = 1", true},
        {"", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(IsRowlessTableChangeText(text), expected) << text;
}

// After a handled failure the list is emptied in the next round trip's packet, unless its statement
// changes a table: that empties the list itself before it runs.
TEST_F(DBAInterpreterRoundTripTest, ATableChangeAfterAHandledFailureEmptiesTheListItself) {
    Compile("BEGIN\nDECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;\n"
            "INSERT INTO t VALUES (1);\n  update t SET v = 1;\nINSERT INTO t VALUES (1);\nSELECT 2;\nEND");
    connection->Fail("INSERT INTO t VALUES (1)", 1062, "23000", "Duplicate entry '1' for key 'PRIMARY'");
    testsupport::FetchedResult changed;
    changed.warningCount = 0;
    connection->Answer("update t SET v = 1", {changed});
    testsupport::FetchedResult two = changed;
    two.hasResultSet = true;
    two.columns = {{"2", 8}};
    two.rows = {{"2"}};
    connection->Answer(kClearWarnings + ";SELECT 2", {changed, two});
    EXPECT_EQ(runner.Run(), "");
    EXPECT_THAT(Sent(), ElementsAre("INSERT INTO t VALUES (1)", "update t SET v = 1",
                                    "INSERT INTO t VALUES (1)", kClearWarnings + ";SELECT 2"));
}

// A handler whose statements go to the server finds the server's error in the list the failed
// statement left there, with what it raised before the error: nothing goes ahead of them.
TEST_F(DBAInterpreterRoundTripTest, HandlerThatSendsAStatementFindsTheConditionInTheList) {
    Compile("BEGIN\nDECLARE CONTINUE HANDLER FOR SQLSTATE '23000' BEGIN DELETE FROM u; END;\n"
            "INSERT INTO t VALUES (1);\nEND");
    connection->Fail("INSERT INTO t VALUES (1)", 1062, "23000", "Duplicate entry '1' for key 'PRIMARY'");
    Warnings({});
    EXPECT_EQ(runner.Run(), "");
    EXPECT_THAT(Sent(),
                ElementsAre("INSERT INTO t VALUES (1)", "DELETE FROM u", "show warnings", kClearWarnings));
}

// A condition the engine raises in the server's place is not in the server's list: a SIGNAL of it
// leaves it there before the handler's first statement, failing by design, unseen by the monitor.
TEST_F(DBAInterpreterRoundTripTest, HandlerThatSendsAStatementFindsAnEngineConditionInTheList) {
    Compile("BEGIN\nDECLARE CONTINUE HANDLER FOR SQLSTATE '45000' BEGIN DELETE FROM u; END;\n"
            "SIGNAL SQLSTATE '45000' SET MYSQL_ERRNO = 1062, MESSAGE_TEXT = 'own';\nEND");
    const std::string signal =
        "SIGNAL SQLSTATE '45000' SET MYSQL_ERRNO = 1062, MESSAGE_TEXT = X'" + core::BytesToHex("own") + "'";
    connection->Fail(signal, 1062, "45000", "own");
    Warnings({});
    EXPECT_EQ(runner.Run(), "");
    EXPECT_THAT(Sent(), ElementsAre(signal, "DELETE FROM u", "show warnings", kClearWarnings));
    EXPECT_THAT(Monitor(), testing::Not(testing::Contains(signal)));
}

// Round trips of each kind of statement where the server's reply counts its warnings, as a real
// connection's does: one, the read-back of what a statement writes in its packet, and a second only
// to list the warnings the reply counted or to clear the error a handler took. A server-side
// expression reads nothing back.
struct TRoundTripCase {
    const char* name;
    const char* body;              // the main block's statements after `DECLARE a INT DEFAULT 5;`
    int replyWarnings;             // what the statement's reply counts
    bool fails;                    // the statement fails with a duplicate key
    std::vector<std::string> sent; // {a} stands for a's session variable
};

class DBAInterpreterReplyCountTest : public DBAInterpreterRoundTripTest,
                                     public testing::WithParamInterface<TRoundTripCase> {};

TEST_P(DBAInterpreterReplyCountTest, SendsTheFewestRoundTrips) {
    const TRoundTripCase& c = GetParam();
    Compile(std::string("BEGIN\nDECLARE a INT DEFAULT 5;\n"
                        "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;\n") +
            c.body + "\nEND");
    const auto expand = [&](std::string text) {
        for (std::size_t at; (at = text.find("{a}")) != std::string::npos;)
            text.replace(at, 3, Session("a"));
        return text;
    };
    std::vector<std::string> expected;
    for (const std::string& text : c.sent)
        expected.push_back(WithNextRun(expand(text)));
    // A server-side expression's value is 7; its query follows the SET of the local.
    const bool evaluates = std::string_view(c.body).starts_with("SET a = (");
    const bool writesByInto = std::string_view(c.body).find("INTO a") != std::string_view::npos;
    testsupport::FetchedResult reply;
    reply.warningCount = c.replyWarnings;
    if (c.fails)
        connection->Fail(expected[0], 1062, "23000", "Duplicate entry '5' for key 'PRIMARY'");
    else if (evaluates)
        AnswerExpression(expected[0], "7", c.replyWarnings, expected[0].starts_with("SET "));
    else if (!writesByInto)
        connection->Answer(expected[0], {reply});
    else {
        // The statement assigns its target in its own row, after the SET of the local.
        reply = FoldedRow(Session("a"), "7");
        reply.warningCount = c.replyWarnings;
        connection->Answer(expected[0], {testsupport::FetchedResult{}, reply});
    }
    // A note: a warning would fail the strict SET of a server-side expression.
    Warnings({{"Note", "1265", "Data truncated for column 'v' at row 1"}});
    EXPECT_EQ(runner.Run(), "");
    // A query without counts asks of its table first, in a round trip of the run's first only.
    if (writesByInto) expected.insert(expected.begin(), kLookupT);
    EXPECT_THAT(Sent(), ElementsAreArray(expected));
    const bool writes = !c.fails && (evaluates || writesByInto);
    // A SET whose value failed leaves the local NULL.
    EXPECT_EQ(runner.ValueOf("a"), c.fails && evaluates ? "NULL" : writes ? "7" : "5");
    const auto warned = std::count_if(Outputs().begin(), Outputs().end(), [](const TOutputMessage& m) {
        return m.kind == mkNote && m.text.find("Data truncated") != std::string::npos;
    });
    EXPECT_EQ(warned, c.replyWarnings > 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DBAInterpreterReplyCountTest,
    testing::Values(
        TRoundTripCase{"NoLocal", "DELETE FROM t;", 0, false, {"DELETE FROM t"}},
        TRoundTripCase{"ReadsAChangedLocal",
                       "DELETE FROM t WHERE id = a;",
                       0,
                       false,
                       {"DELETE FROM t WHERE id = CAST(5 AS SIGNED)"}},
        TRoundTripCase{"WritesByInto",
                       "SELECT v INTO a FROM t WHERE id = 3;",
                       0,
                       false,
                       {"SET {a}=5;" + FoldedSelect("{a}", "3")}},
        TRoundTripCase{"Warns", "DELETE FROM t;", 1, false, {"DELETE FROM t", "show warnings"}},
        TRoundTripCase{"WritesByIntoAndWarns",
                       "SELECT v INTO a FROM t WHERE id = 3;",
                       1,
                       false,
                       {"SET {a}=5;" + FoldedSelect("{a}", "3"), "show warnings"}},
        TRoundTripCase{"FailsHandled",
                       "INSERT INTO t VALUES (a);",
                       0,
                       true,
                       {"INSERT INTO t VALUES (CAST(5 AS SIGNED))", kClearWarnings}},
        TRoundTripCase{"EvaluatesAChangedLocal",
                       "SET a = (SELECT v FROM t WHERE id = a);",
                       0,
                       false,
                       {"select (SELECT v FROM t WHERE id = CAST(5 AS SIGNED)) as ExpressionValue"}},
        TRoundTripCase{
            "EvaluatesAChangedLocalAndWarns",
            "SET a = (SELECT v FROM t WHERE id = a);",
            1,
            false,
            {"select (SELECT v FROM t WHERE id = CAST(5 AS SIGNED)) as ExpressionValue", "show warnings"}},
        TRoundTripCase{
            "EvaluationFailsHandled",
            "SET a = (SELECT v FROM t WHERE id = a);",
            0,
            true,
            {"select (SELECT v FROM t WHERE id = CAST(5 AS SIGNED)) as ExpressionValue", kClearWarnings}}),
    [](const testing::TestParamInfo<TRoundTripCase>& info) { return std::string(info.param.name); });

TEST_F(DBAInterpreterRoundTripTest, ServerSideExpressionWarningsCarryTheStatementLine) {
    Compile("BEGIN\nDECLARE a INT DEFAULT 5;\n\nSET a = ABS(a - 10);\nEND");
    const std::string evaluation = "select (ABS(CAST(5 AS SIGNED) - 10)) as ExpressionValue";
    AnswerExpression(evaluation, "5", 1);
    // A note, which a strict SET keeps as the server does.
    Warnings({{"Note", "1292", "Truncated"}});
    EXPECT_EQ(runner.Run(), "");
    EXPECT_THAT(Sent(), ElementsAre(evaluation, "show warnings"));
    EXPECT_THAT(Outputs(),
                ElementsAre(Message(mkNote, "Note code: 1292, SQLState: 22007, Message: Truncated", 4)));
}

TEST_F(DBAInterpreterRoundTripTest, FunctionThatCannotBeLoadedRunsOnTheServer) {
    Compile("BEGIN\nDECLARE a INT DEFAULT 5;\nDECLARE r INT;\nSET r = f(a, a + 1);\nEND");
    const std::string a = Session("a");
    connection->Fail("SHOW CREATE FUNCTION `fake_db`.`f`", 1305, "42000", "FUNCTION f does not exist");
    // The look-up's refusal, which the server keeps in its list, is emptied in the call's packet.
    const std::string call =
        kClearWarnings + ";SET " + a + "=5;select (SELECT f(" + a + ", 6)) as ExpressionValue";
    AnswerExpression(call, "11", 0, true);
    EXPECT_EQ(runner.Run(), "");
    // The arguments are pushed in the call's packet, but a function gives nothing back: no pull.
    EXPECT_THAT(Sent(), ElementsAre("SHOW CREATE FUNCTION `fake_db`.`f`", call, "show warnings"));
    EXPECT_EQ(runner.ValueOf("r"), "11");
}

TEST_F(DBAInterpreterRoundTripTest, HeadingsNameVariablesWhole) {
    const auto variable = [&](const std::string& name) {
        return std::make_shared<TDBAVariable>(
            name, core::NullDataValue(),
            runner.program.ValueFactory().CreateVariableValue(
                core::MySQLTypeCharacteristics(3, {}, false, -1, -1, 0, "")));
    };
    // A later session name that begins with an earlier one, as _12 begins with _1.
    const auto first = variable("first");
    auto last = variable("last");
    while (!last->SessionName().starts_with(first->SessionName()))
        last = variable("last");
    TDBAVariables variables(false);
    variables.Add(first);
    variables.Add(last);
    const std::string sql = "SELECT " + first->SessionName() + ", " + last->SessionName() + ", 1";
    connection->AnswerRows(sql, {{first->SessionName(), 3}, {last->SessionName(), 3}, {"1", 3}},
                           {{"1", "2", "1"}});
    const auto result = connection->Execute(sql);
    RestoreVariableLabels(*result, variables);
    const data::TFields& fields = result->GetDataSet()->Fields();
    EXPECT_EQ(fields[0]->DisplayLabel(), "first");
    EXPECT_EQ(fields[1]->DisplayLabel(), "last");
    EXPECT_EQ(fields[2]->DisplayLabel(), "1");
}

TEST_F(DBAInterpreterRoundTripTest, UnhandledErrorReachesTheDebuggerOnce) {
    Compile("BEGIN\nBEGIN\nDELETE FROM t;\nEND;\nEND");
    connection->Fail("DELETE FROM t", 1146, "42S02", "Table 'fake_db.t' doesn't exist");
    runner.debugger->goOnAfterErrors = true;
    EXPECT_EQ(runner.Run(), "");
    EXPECT_THAT(
        runner.debugger->errors,
        ElementsAre("3: Error code: 1146, SQLState: 42S02, Message: Table 'fake_db.t' doesn't exist"));
}

TEST_F(DBAInterpreterRoundTripTest, LostConnectionIsNoConditionForHandlers) {
    Compile("BEGIN\nDECLARE r INT DEFAULT 0;\nDECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET r = 1;\nDELETE "
            "FROM t;\n"
            "SET r = 2;\nEND");
    int lost = 0;
    connection->SetOnConnectionLost([&](core::IDBAConnection*) { ++lost; });
    connection->Fail("DELETE FROM t", 2013, "HY000", "Lost connection to server during query");
    EXPECT_EQ(runner.Run(),
              "Error code: 2013, SQLState: HY000, Message: Lost connection to server during query");
    EXPECT_EQ(lost, 1);
    EXPECT_THAT(Outputs(), testing::IsEmpty());
    EXPECT_EQ(runner.ValueOf("r"), "0");
}

} // namespace
} // namespace engine
