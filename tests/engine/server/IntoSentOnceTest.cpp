// A SELECT ... INTO goes to the server once wherever something may run behind its names: a view
// over a function with an effect, a stored function named like a built-in, a column's default that
// draws a sequence, a table the routine itself makes a view. Its row, no row (1329) and a
// row too many (1172) leave the values, the conditions and the side effects that the server's own
// run leaves; so does one over a base table, which may go twice.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/DBAInterpreterTestSupport.h"

namespace engine {
namespace {

struct TIntoCase {
    const char* name;
    // "{o}" stands for a second database of the case's, "{d}" for its own.
    std::vector<std::string> setup;
    // The SELECT ... INTO of `x` that p(n) runs, which finds n rows, and anything the routine does
    // before it.
    const char* statements;
    // What the runs leave: p's results, then the function's log, then the case's own reads.
    std::vector<std::string> expected;
    std::vector<std::string> reads;
};

void PrintTo(const TIntoCase& c, std::ostream* os) {
    *os << c.name;
}

// A function that logs each call in order: MyISAM keeps the rows of a statement that failed.
const std::vector<std::string> kLogged = {
    "CREATE TABLE log (i INT AUTO_INCREMENT PRIMARY KEY, n INT) ENGINE=MyISAM",
    "CREATE FUNCTION lg(n INT) RETURNS INT BEGIN INSERT INTO log (n) VALUES (n); RETURN n; END"};

const TIntoCase kCases[] = {
    // The inner name is the view: a common table cannot read itself.
    {"CommonTableOverAViewOfTheSameName",
     {"CREATE VIEW vf AS SELECT id, lg(id) AS c FROM t"},
     "WITH vf AS (SELECT c FROM vf WHERE id <= n) SELECT c INTO x FROM vf",
     {"0|-1|1329,", "1|1|", "2|1|1172,", "1,1"},
     {}},
    // A stored function named like a built-in, called by its qualified name.
    {"QualifiedStoredFunctionNamedLikeABuiltIn",
     {"CREATE DATABASE {o}", "CREATE FUNCTION {o}.ltrim(n INT) RETURNS INT BEGIN RETURN {d}.lg(n); END"},
     "SELECT {o}.ltrim(id) INTO x FROM t WHERE id <= n",
     {"0|-1|1329,", "1|1|", "2|1|1172,", "1,1"},
     {}},
    // Each row's DEFAULT() draws the sequence.
    {"DefaultThatDrawsASequence",
     {"CREATE SEQUENCE s2", "CREATE TABLE td (id INT, k INT DEFAULT NEXTVAL(s2))",
      "INSERT INTO td (id, k) VALUES (1, 0), (2, 0), (3, 0)"},
     "SELECT DEFAULT(k) INTO x FROM td WHERE id <= n",
     {"0|-1|1329,", "1|1|", "2|2|1172,", "", "3"},
     {"SELECT NEXTVAL(s2)"}},
    {"ViewOverALoggingFunction",
     {"CREATE VIEW vl AS SELECT id, lg(id) AS c FROM t"},
     "SELECT c INTO x FROM vl WHERE id <= n",
     {"0|-1|1329,", "1|1|", "2|1|1172,", "1,1"},
     {}},
    // Nothing behind the names: the same whichever form goes.
    {"BaseTable", {}, "SELECT id INTO x FROM t WHERE id <= n", {"0|-1|1329,", "1|1|", "2|1|1172,", ""}, {}},
    // The routine makes a table a view by statements that SET STATEMENT leads.
    {"TableMadeAViewUnderSetStatement",
     {"CREATE TABLE w AS SELECT id, id AS c FROM t"},
     "SET STATEMENT max_statement_time = 0 FOR DROP VIEW IF EXISTS w;\n"
     "  SET STATEMENT max_statement_time = 0 FOR CREATE TABLE IF NOT EXISTS w AS SELECT id, id AS c FROM t;\n"
     "  SELECT c INTO x FROM w WHERE id <= n;\n"
     "  SET STATEMENT max_statement_time = 0 FOR DROP TABLE w;\n"
     "  SET STATEMENT max_statement_time = 0 FOR CREATE VIEW w AS SELECT id, lg(id) AS c FROM t;\n"
     "  SELECT c INTO x FROM w WHERE id <= n",
     {"0|-1|1329,1329,", "1|1|", "2|1|1172,1172,", "1,1"},
     {}},
};

// The text with the names of the case's databases in place of "{o}" and "{d}".
std::string WithDatabases(std::string text, const std::string& own, const std::string& other) {
    for (const auto& [placeholder, name] : {std::pair{"{o}", &other}, std::pair{"{d}", &own}})
        for (std::size_t at; (at = text.find(placeholder)) != std::string::npos;)
            text.replace(at, 3, *name);
    return text;
}

class IntoSentOnceTest : public testing::TestWithParam<TIntoCase> {
protected:
    // The case's objects in a database of their own, p(n) writing its x and the conditions its
    // handlers took into `res`; runs p(0), p(1) and p(2) by `call`, then reads what they left.
    template <typename TCall>
    std::vector<std::string> RunCase(const testsupport::ServerSettings& settings, const std::string& suffix,
                                     const TCall& call) {
        const TIntoCase& c = GetParam();
        TScenarioDatabase scenario(settings, suffix);
        const std::string other = scenario.name.substr(0, 60) + "_o";
        struct TDropOther {
            TScenarioDatabase& scenario;
            std::string name;
            ~TDropOther() { scenario.Execute("DROP DATABASE IF EXISTS " + name); }
        } dropOther{scenario, other};
        scenario.Execute("CREATE TABLE res (n INT, x INT, h VARCHAR(40))");
        for (const std::string& sql : kLogged)
            scenario.Execute(sql);
        for (const std::string& sql : c.setup)
            scenario.Execute(WithDatabases(sql, scenario.name, other));
        scenario.Execute(
            WithDatabases(std::string("CREATE PROCEDURE p(n INT) BEGIN\n"
                                      "  DECLARE x INT DEFAULT -1;\n"
                                      "  DECLARE h VARCHAR(40) DEFAULT '';\n"
                                      "  DECLARE CONTINUE HANDLER FOR NOT FOUND SET h = CONCAT(h, '1329,');\n"
                                      "  DECLARE CONTINUE HANDLER FOR 1172 SET h = CONCAT(h, '1172,');\n  ") +
                              c.statements + ";\n  INSERT INTO res VALUES (n, x, h);\nEND",
                          scenario.name, other));
        call(scenario);
        std::vector<std::string> left = scenario.Rows("SELECT n, x, h FROM res ORDER BY n");
        left.push_back(scenario.Rows("SELECT IFNULL(GROUP_CONCAT(n ORDER BY i), '') FROM log").at(0));
        for (const std::string& sql : c.reads)
            for (std::string& row : scenario.Rows(sql))
                left.push_back(std::move(row));
        return left;
    }
};

TEST_P(IntoSentOnceTest, LeavesWhatTheServerLeaves) {
    const TIntoCase& c = GetParam();
    const std::vector<std::string>& expected = c.expected;
    const auto& settings = VELTRANE_REQUIRE_SERVER();
    const auto server = RunCase(settings, std::string("once_n_") + c.name, [](TScenarioDatabase& scenario) {
        for (const char* call : {"CALL p(0)", "CALL p(1)", "CALL p(2)"})
            scenario.Execute(call);
    });
    EXPECT_THAT(server, testing::ElementsAreArray(expected)) << "server";
    const auto debugger = RunCase(settings, std::string("once_d_") + c.name, [](TScenarioDatabase& scenario) {
        TDBAProgramRunner runner(scenario.Connect());
        // p is stepped, not run on the server.
        runner.program.SetRaiseCompileErrors(true);
        runner.CompileMain("BEGIN CALL p(0); CALL p(1); CALL p(2); END");
        EXPECT_EQ(runner.Run(), "");
    });
    EXPECT_THAT(debugger, testing::ElementsAreArray(expected)) << "debugger";
}

INSTANTIATE_TEST_SUITE_P(IntoSentOnce, IntoSentOnceTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace engine
