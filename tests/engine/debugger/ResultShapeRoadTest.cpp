// Every shape of result the server sends arrives whole, through the connection and from a routine
// the debugger steps into: texts longer than their column declares (EXPLAIN's JSON), very long
// values, blobs, empty strings, NULLs and many columns.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/DBAInterpreterTestSupport.h"

namespace engine {
namespace {

// The name becomes part of the database's name and of the test's, so it has to be unique and made
// of letters, digits or underscores. The statement carries no closing semicolon, because it is
// sent as it stands and also pasted into a procedure body that adds one.
struct TShapeCase {
    const char* name;
    const char* statement;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const TShapeCase& c, std::ostream* os) {
    *os << c.name;
}

// Each statement runs three times and the rows are compared in order, so a new case must give the
// same rows in the same order every time, apart from the timings that WithoutTimings masks, and at
// least one row.
const TShapeCase kShapes[] = {
    {"Explain", "EXPLAIN SELECT a FROM t1 WHERE pk = 2"},
    {"ExplainDerived", "EXPLAIN SELECT dt.a FROM (SELECT t1.a, MIN(t1.b) AS minB FROM t1 GROUP BY t1.a) "
                       "AS dt WHERE dt.minB = 2"},
    {"ExplainJoined", "EXPLAIN SELECT t1.a, t2.v FROM t1 JOIN t2 ON t2.id = t1.pk WHERE t1.b > 1"},
    // The server declares the access type ten characters long and sends "ref_or_null".
    {"ExplainLongerThanItsShortColumn", "EXPLAIN SELECT id FROM t3 WHERE a = 2 OR a IS NULL"},
    {"ExplainJsonSimple", "EXPLAIN FORMAT=JSON SELECT a FROM t1 WHERE pk = 2"},
    {"ExplainJsonDerived", "EXPLAIN FORMAT=JSON SELECT dt.a FROM (SELECT t1.a, MIN(t1.b) AS minB FROM t1 "
                           "GROUP BY t1.a) AS dt WHERE dt.minB = 2"},
    {"ExplainJsonGrouped", "EXPLAIN FORMAT=JSON SELECT a, COUNT(*), MAX(b) FROM t1 GROUP BY a "
                           "HAVING COUNT(*) > 1 ORDER BY 2 DESC"},
    {"ExplainJsonJoined", "EXPLAIN FORMAT=JSON SELECT t1.a, t2.v FROM t1 JOIN t2 ON t2.id = t1.pk "
                          "WHERE t1.b > 1 ORDER BY t2.v"},
    {"AnalyzeJson", "ANALYZE FORMAT=JSON SELECT dt.a FROM (SELECT t1.a, MIN(t1.b) AS minB FROM t1 "
                    "GROUP BY t1.a) AS dt WHERE dt.minB = 2"},
    {"ShowCreateTable", "SHOW CREATE TABLE t2"},
    {"VeryLongTexts", "SELECT REPEAT('x', 70000) AS a, REPEAT('\xC3\xA9', 40000) AS b, "
                      "CONCAT(REPEAT('ab', 150), 'end') AS c"},
    {"LongTextsOfShortDeclaredColumns", "SELECT GROUP_CONCAT(v ORDER BY id SEPARATOR '-') AS g, "
                                        "JSON_ARRAYAGG(v) AS j FROM t2"},
    {"BlobAndTextColumns", "SELECT id, bl, tx, mt FROM t2 ORDER BY id"},
    {"EmptyStringsAndNulls", "SELECT '' AS e, NULL AS n, v, bl, tx FROM t2 WHERE id = 3"},
    {"ManyColumns",
     "SELECT 1 AS c1, 'two' AS c2, 3.5 AS c3, NULL AS c4, REPEAT('5', 500) AS c5, '' AS c6, 7 AS c7, "
     "'eight' AS c8, 'nine' AS c9, 10 AS c10, 'x' AS c11, 12 AS c12, REPEAT('y', 40) AS c13, "
     "14 AS c14, NULL AS c15, 'sixteen' AS c16, 17 AS c17, 'eighteen' AS c18, 19 AS c19, "
     "REPEAT('t', 300) AS c20, 21 AS c21, 22 AS c22, 23 AS c23, 24 AS c24, 'last' AS c25"},
};

// The timings ANALYZE measures differ from one run to the next.
std::string WithoutTimings(std::string text) {
    // "r_..time..": <number> becomes "r_..time..": T.
    const auto isKeyChar = [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; };
    // The exponent and the signs belong to the number: of 1.5e-05, stopping at the "e" would leave
    // a tail that still differs between runs.
    const auto isNumberChar = [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == '+' || c == '-';
    };
    // The scan goes on one character past the key's opening quote, which stays valid after a
    // replacement because only text behind the key changes length.
    for (std::size_t at = text.find("\"r_"); at != std::string::npos; at = text.find("\"r_", at + 1)) {
        std::size_t end = at + 3;
        while (end < text.size() && isKeyChar(text[end]))
            ++end;
        const std::string key = text.substr(at + 1, end - at - 1);
        // For "r_total_time_ms": 0.25 the key is r_total_time_ms and end stands on its closing
        // quote. A key such as r_rows has no "time" in it and keeps its value, so measured row
        // counts are still compared.
        if (key.find("time") == std::string::npos || text.compare(end, 3, "\": ") != 0) continue;
        const std::size_t number = end + 3;
        std::size_t past = number;
        while (past < text.size() && isNumberChar(text[past]))
            ++past;
        // A value that does not begin like a number leaves past equal to number and stays as it
        // is.
        if (past > number) text.replace(number, past - number, "T");
    }
    return text;
}

std::vector<std::string> WithoutTimings(std::vector<std::string> rows) {
    for (std::string& row : rows)
        row = WithoutTimings(row);
    return rows;
}

// Joins the fields in the form the expected rows have, so the two compare as plain strings. An
// empty string adds nothing between the bars while a NULL is spelled out: the row of
// EmptyStringsAndNulls becomes "|NULL|||".
std::vector<std::string> RowsOf(data::TDataSet& dataSet) {
    std::vector<std::string> rows;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        std::string row;
        for (int i = 0; i < dataSet.FieldCount(); ++i) {
            data::TField* field = dataSet.Fields()[i];
            row += (i > 0 ? "|" : "") + (field->IsNull() ? std::string("NULL") : field->AsString());
        }
        rows.push_back(row);
    }
    return rows;
}

class ResultShapeRoadTest : public testing::TestWithParam<TShapeCase> {};

TEST_P(ResultShapeRoadTest, ArrivesWholeThroughTheConnectionAndASteppedRoutine) {
    const auto& settings = VELTRANE_REQUIRE_SERVER();
    const TShapeCase& c = GetParam();
    TScenarioDatabase database(settings, std::string("shape_") + c.name);
    database.Execute("CREATE TABLE t1 (pk INT PRIMARY KEY AUTO_INCREMENT, a INT, b INT)");
    database.Execute("INSERT INTO t1 (a, b) VALUES (1,2), (3,2), (4,5), (3,7), (4,1), (3,4)");
    // The three characters of v are fewer than what is aggregated from it: GROUP_CONCAT over the
    // rows below gives "one-two-", eight characters, as the empty string still brings its
    // separator and the NULL is skipped.
    database.Execute("CREATE TABLE t2 (id INT PRIMARY KEY, v VARCHAR(3), bl BLOB, tx TEXT, mt MEDIUMTEXT)");
    // The repeated character takes two bytes in UTF-8, so tx holds 60000 bytes, still within
    // TEXT's 65535; the 100000 of mt need MEDIUMTEXT.
    database.Execute("INSERT INTO t2 VALUES (1, 'one', 'bytes and more', 'text', REPEAT('m', 100000)), "
                     "(2, 'two', REPEAT('b', 60000), REPEAT('\xD0\xB6', 30000), ''), "
                     "(3, '', '', '', NULL), (4, NULL, NULL, NULL, 'm')");
    // The key on a, with a NULL among the rows, is what lets the server look up "a = 2 OR a IS
    // NULL" through the index.
    database.Execute("CREATE TABLE t3 (id INT PRIMARY KEY, a INT, KEY (a))");
    database.Execute("INSERT INTO t3 VALUES (1, 1), (2, 2), (3, NULL), (4, 3)");
    // The plans are compared between runs: statistics the server would renew meanwhile in the
    // background (it did, and the join's order turned) are made now.
    database.Rows("ANALYZE TABLE t1, t2, t3");
    database.Execute(std::string("CREATE PROCEDURE shape() BEGIN\n") + c.statement + ";\nEND");
    const std::vector<std::string> expected = WithoutTimings(database.Rows(c.statement));
    // Without this, two empty results would count as a match.
    ASSERT_FALSE(expected.empty());

    const auto connection = database.Connect();
    const auto result = connection->Execute(c.statement);
    ASSERT_TRUE(result->HasResultSet());
    EXPECT_THAT(WithoutTimings(RowsOf(*result->GetDataSet())), testing::ElementsAreArray(expected))
        << "connection";

    // The run goes over the same connection that has just delivered the result directly. No
    // variables are asked for, so a run without trouble has an empty outcome.
    TDBAProgramRunner runner(connection);
    EXPECT_EQ(runner.Outcome("BEGIN CALL shape(); END", {}), "");
    // Matching rows alone would not prove stepping, since a routine that runs on the server whole
    // reports its result sets too.
    EXPECT_THAT(runner.debugger->steps, testing::Contains(testing::StartsWith("shape:")))
        << "not stepped into";
    std::vector<std::vector<std::string>> results;
    // Other kinds of output, and query results without headings, are left out of the comparison.
    for (const TOutputMessage& message : runner.debugger->outputs)
        if (message.kind == mkQueryResult && !message.headings.empty())
            results.push_back(WithoutTimings(message.rows));
    // The outer ElementsAre demands exactly one result set, so one reported twice fails as well as
    // one lost.
    EXPECT_THAT(results, testing::ElementsAre(testing::ElementsAreArray(expected))) << "stepped routine";
}

// The prefix puts these cases in the suite Shapes/ResultShapeRoadTest, apart from the plain TEST
// below that uses the unprefixed name.
INSTANTIATE_TEST_SUITE_P(Shapes, ResultShapeRoadTest, testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

// The second shape that broke a run: a routine's SET of a session variable, SHOW statements and
// the created tables' texts, stepped through in one call.
TEST(ResultShapeRoadTest, ShowStatementsOfASteppedRoutineArriveWhole) {
    const auto& settings = VELTRANE_REQUIRE_SERVER();
    TScenarioDatabase database(settings, "shape_show");
    // t8 names no engine, so it takes the MyISAM set for the session in the first statement,
    // whereas t9 overrides it. The SET must therefore run in the same session as the CREATE TABLE.
    database.Execute("CREATE PROCEDURE s1() BEGIN\n"
                     "SET @@SESSION.default_storage_engine = 'MyISAM';\n"
                     "SHOW GLOBAL VARIABLES LIKE 'default_storage_engine';\n"
                     "SHOW SESSION VARIABLES LIKE 'default_storage_engine';\n"
                     "CREATE TABLE t8 (id INT); CREATE TABLE t9 (id INT) ENGINE=InnoDB;\n"
                     "SHOW CREATE TABLE t8; SHOW CREATE TABLE t9;\n"
                     "END");
    TDBAProgramRunner runner(database.Connect());
    EXPECT_EQ(runner.Outcome("BEGIN CALL s1(); END", {}), "");
    std::vector<std::string> results;
    for (const TOutputMessage& message : runner.debugger->outputs)
        if (message.kind == mkQueryResult && !message.headings.empty())
            results.push_back(testing::PrintToString(message.rows));
    // Two SHOW VARIABLES and two SHOW CREATE TABLE make four; the indexing below relies on it. The
    // first, the global value, is the server's own setting and is not compared.
    ASSERT_EQ(results.size(), 4u);
    EXPECT_THAT(results[1], testing::HasSubstr("default_storage_engine|MyISAM"));
    // The tables exist only once the routine has run, so the expected text is read afterwards.
    // Both sides go through PrintToString, which escapes the line breaks in the same way.
    EXPECT_EQ(results[2], testing::PrintToString(database.Rows("SHOW CREATE TABLE t8")));
    EXPECT_EQ(results[3], testing::PrintToString(database.Rows("SHOW CREATE TABLE t9")));
}

} // namespace
} // namespace engine
