// A block run as a procedure on the server and as the main block under the debugger leaves the same
// rows, session state and notes: a stored function the debugger steps into is part of one statement
// of its caller, whose table changes go with that statement, and reads the counts its caller left; a
// local's negation fails as the server's.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/DBAInterpreterTestSupport.h"
#include "platform/rtl/Utf.h"

namespace engine {
namespace {

struct TStatementCase {
    const char* name;
    std::vector<std::string> functions;
    // Settings of the session before the block runs.
    std::vector<std::string> session;
    // A BEGIN ... END block: a procedure called on the server, the main block under the debugger.
    const char* block;
    // What the block ended with ("" or "error <code>"), then the first value of each of `reads` on
    // the same session.
    std::vector<std::string> expected;
};

void PrintTo(const TStatementCase& c, std::ostream* os) {
    *os << c.name;
}

// Read on the session after the block: the table's rows, the session's transaction state, what the
// routines noted.
const std::vector<std::string> kReads = {
    "SELECT IFNULL(GROUP_CONCAT(id ORDER BY id), '') FROM tf",
    "SELECT CONCAT_WS(',', @@autocommit + 0, @@in_transaction)",
    "SELECT CONCAT_WS(',', @handled, @noted)",
};

std::string FirstValue(core::IDBAConnection& connection, const std::string& sql) {
    const auto value = connection.Evaluate(rtl::Utf8ToUtf16(sql), false, 0);
    return value->IsNull() ? "NULL" : value->AsString().AsString();
}

std::vector<std::string> Outcome(core::IDBAConnection& connection, const std::function<void()>& run) {
    std::vector<std::string> outcome{""};
    try {
        run();
    } catch (const core::EDBAConnectionException& error) {
        outcome[0] = "error " + std::to_string(error.ErrorCode());
    }
    for (const std::string& sql : kReads)
        outcome.push_back(FirstValue(connection, sql));
    // What the block left open would hold its rows against the next session.
    connection.ExecSQL("ROLLBACK");
    return outcome;
}

class BlockAgreementTest : public testing::TestWithParam<TStatementCase> {};

TEST_P(BlockAgreementTest, LeavesWhatTheServerLeaves) {
    const TStatementCase& c = GetParam();
    const auto& settings = VELTRANE_REQUIRE_SERVER();
    TScenarioDatabase scenario(settings, std::string("agree_") + c.name);
    scenario.Execute("CREATE TABLE tf (id INT PRIMARY KEY) ENGINE = InnoDB");
    // Read by the procedure a function calls.
    scenario.Execute("CREATE PROCEDURE p_counts() SET @noted = CONCAT(ROW_COUNT(), '/', FOUND_ROWS())");
    for (const std::string& function : c.functions)
        scenario.Execute(function);
    scenario.Execute(std::string("CREATE PROCEDURE p_block() ") + c.block);

    const auto server = scenario.Connect();
    for (const std::string& sql : c.session)
        server->ExecSQL(sql);
    EXPECT_THAT(Outcome(*server, [&] { server->ExecSQL("CALL p_block()"); }),
                testing::ElementsAreArray(c.expected))
        << "server";

    scenario.Execute("DELETE FROM tf");
    TDBAProgramRunner runner(scenario.Connect());
    for (const std::string& sql : c.session)
        runner.connection->ExecSQL(sql);
    runner.CompileMain(c.block);
    EXPECT_THAT(Outcome(*runner.connection, [&] { RunProgram(runner.program, runner.debugger); }),
                testing::ElementsAreArray(c.expected))
        << "debugger";
}

// Inserts 1 and then fails on the same key.
const std::string kFailing = "CREATE FUNCTION f_fail() RETURNS INT BEGIN INSERT INTO tf VALUES (1); "
                             "INSERT INTO tf VALUES (1); RETURN 1; END";
const std::string kInserting = "CREATE FUNCTION f_insert() RETURNS INT BEGIN INSERT INTO tf VALUES (1), (2); "
                               "RETURN 1; END";

const TStatementCase kCases[] = {
    {"FailingUnderAutocommit",
     {kFailing},
     {},
     "BEGIN DECLARE x INT; DECLARE CONTINUE HANDLER FOR 1062 SET @handled = 1; SET x = f_fail(); END",
     {"", "", "1,0", "1"}},
    {"FailingWithoutAHandler",
     {kFailing},
     {},
     "BEGIN DECLARE x INT; SET x = f_fail(); END",
     {"error 1062", "", "1,0", ""}},
    // Only the statement goes: the rows before it stay in the open transaction.
    {"FailingInsideATransaction",
     {kFailing},
     {},
     "BEGIN DECLARE x INT; DECLARE CONTINUE HANDLER FOR 1062 SET @handled = 1; START TRANSACTION; "
     "INSERT INTO tf VALUES (9); SET x = f_fail(); END",
     {"", "9", "1,1", "1"}},
    {"FailingWithoutAutocommit",
     {kFailing},
     {"SET autocommit = 0"},
     "BEGIN DECLARE x INT; DECLARE CONTINUE HANDLER FOR 1062 SET @handled = 1; INSERT INTO tf VALUES (9); "
     "SET x = f_fail(); END",
     {"", "9", "0,1", "1"}},
    {"Returning", {kInserting}, {}, "BEGIN DECLARE x INT; SET x = f_insert(); END", {"", "1,2", "1,0", ""}},
    // What a handler of the function takes is no failure of the statement: the row before stays.
    {"TakenByItsHandler",
     {"CREATE FUNCTION f_taken() RETURNS INT BEGIN DECLARE CONTINUE HANDLER FOR 1062 SET @handled = 2; "
      "INSERT INTO tf VALUES (5); INSERT INTO tf VALUES (5); RETURN 1; END"},
     {},
     "BEGIN DECLARE x INT; SET x = f_taken(); END",
     {"", "5", "1,0", "2"}},
    // A function that another one calls is part of the same statement: its failure, taken by the
    // caller's handler, keeps its rows.
    {"NestedFailureTakenByTheOuterFunction",
     {"CREATE FUNCTION f_inner() RETURNS INT BEGIN INSERT INTO tf VALUES (10); INSERT INTO tf VALUES (11); "
      "INSERT INTO tf VALUES (10); RETURN 1; END",
      "CREATE FUNCTION f_outer() RETURNS INT BEGIN DECLARE y INT; DECLARE CONTINUE HANDLER FOR 1062 "
      "SET @handled = 3; INSERT INTO tf VALUES (12); SET y = f_inner(); RETURN 1; END"},
     {},
     "BEGIN DECLARE x INT; SET x = f_outer(); END",
     {"", "10,11,12", "1,0", "3"}},
    // The counts the caller's last statement left: 2 rows inserted after a query of one row.
    {"ProcedureOfAFunctionReadsTheCallersCounts",
     {"CREATE FUNCTION f_counts() RETURNS INT BEGIN CALL p_counts(); RETURN 1; END"},
     {},
     "BEGIN DECLARE n, x INT; SELECT COUNT(*) INTO n FROM tf; INSERT INTO tf VALUES (20), (21); "
     "SET x = f_counts(); END",
     {"", "20,21", "1,0", "2/1"}},
    {"FunctionReadsTheCallersCounts",
     {"CREATE FUNCTION f_counts() RETURNS INT BEGIN SET @noted = CONCAT(ROW_COUNT(), '/', FOUND_ROWS()); "
      "RETURN 1; END"},
     {},
     "BEGIN DECLARE n, x INT; SELECT COUNT(*) INTO n FROM tf; INSERT INTO tf VALUES (20), (21); "
     "SET x = f_counts(); END",
     {"", "20,21", "1,0", "2/1"}},
};

// The server negates a local as a column, in its type: the smallest BIGINT has no negative there (1690,
// which a handler takes), where a value or a sum becomes a DECIMAL; an unsigned one always does, and
// one beyond BIGINT's range does not fit one (1264).
const TStatementCase kNegationCases[] = {
    {"SmallestBigint",
     {},
     {},
     "BEGIN DECLARE bi BIGINT DEFAULT -9223372036854775808; "
     "DECLARE EXIT HANDLER FOR 1690 SET @handled = 1690; SET bi = -bi; SET @noted = bi; END",
     {"", "", "1,0", "1690"}},
    {"SmallestBigintInBrackets",
     {},
     {},
     "BEGIN DECLARE bi BIGINT DEFAULT -9223372036854775808; DECLARE d DECIMAL(30); "
     "DECLARE EXIT HANDLER FOR 1690 SET @handled = 1690; SET d = -(bi); SET @noted = d; END",
     {"", "", "1,0", "1690"}},
    {"SmallestBigintInASum",
     {},
     {},
     "BEGIN DECLARE bi BIGINT DEFAULT -9223372036854775808; DECLARE d DECIMAL(30); "
     "DECLARE EXIT HANDLER FOR 1690 SET @handled = 1690; SET d = -(bi + 0); SET @noted = d; END",
     {"", "", "1,0", "9223372036854775808"}},
    {"UnsignedAboveTheSignedRange",
     {},
     {},
     "BEGIN DECLARE bu BIGINT UNSIGNED DEFAULT 9223372036854775809; DECLARE d DECIMAL(30); "
     "DECLARE EXIT HANDLER FOR 1690 SET @handled = 1690; SET d = -bu; SET @noted = d; END",
     {"", "", "1,0", "-9223372036854775809"}},
    {"DecimalBeyondSixtyFourBitsIntoBigint",
     {},
     {},
     "BEGIN DECLARE d DECIMAL(30) DEFAULT -18446744073709551615; DECLARE b BIGINT; "
     "DECLARE EXIT HANDLER FOR SQLEXCEPTION SET @handled = 'failed'; SET b = d; SET @noted = b; END",
     {"", "", "1,0", "failed"}},
    // Just above the signed range and at the top of the unsigned one.
    {"UnsignedAboveTheSignedRangeIntoBigint",
     {},
     {},
     "BEGIN DECLARE bu1 BIGINT UNSIGNED DEFAULT 9223372036854775809; "
     "DECLARE bu2 BIGINT UNSIGNED DEFAULT 18446744073709551615; DECLARE b BIGINT DEFAULT 0; "
     "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET @handled = CONCAT_WS(',', @handled, 'failed'); "
     "SET b = -bu1; SET b = -bu2; SET @noted = b; END",
     {"", "", "1,0", "failed,failed"}},
};

const auto kCaseName = [](const testing::TestParamInfo<TStatementCase>& info) { return info.param.name; };
INSTANTIATE_TEST_SUITE_P(SteppedFunction, BlockAgreementTest, testing::ValuesIn(kCases), kCaseName);
INSTANTIATE_TEST_SUITE_P(LocalNegation, BlockAgreementTest, testing::ValuesIn(kNegationCases), kCaseName);

} // namespace
} // namespace engine
