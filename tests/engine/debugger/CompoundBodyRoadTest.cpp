// A routine whose body is one statement without BEGIN ... END is stepped into, and does what the
// server does with it: the rows it leaves and the results it sends, headings and rows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/DBAInterpreterTestSupport.h"

namespace engine {
namespace {

// One procedure body. The table holds no expected results, because the server's own run supplies
// them.
struct TBodyCase {
    const char* name;
    const char* body; // of p(x INT), called with 3
};

void PrintTo(const TBodyCase& c, std::ostream* os) {
    *os << c.name;
}

// With x = 3 the plain WHILE leaves 2, 1 and 0. The labelled one skips 1 through ITERATE and so
// leaves 2 and 0, with a result for each, and the labelled REPEAT leaves only 2, because LEAVE
// ends it at 1.
const TBodyCase kBodies[] = {
    {"While", "WHILE x > 0 DO SET x = x - 1; INSERT INTO bt VALUES (x); END WHILE"},
    {"Repeat", "REPEAT INSERT INTO bt VALUES (x); SET x = x - 1; UNTIL x <= 0 END REPEAT"},
    {"Loop", "l: LOOP IF x <= 0 THEN LEAVE l; END IF; INSERT INTO bt VALUES (x); SET x = x - 1; END LOOP l"},
    {"LabelledWhile",
     "w: WHILE x > 0 DO SET x = x - 1; IF x = 1 THEN ITERATE w; END IF; SELECT x; INSERT INTO bt VALUES (x); "
     "END WHILE w"},
    {"LabelledRepeat", "r: REPEAT SET x = x - 1; IF x = 1 THEN LEAVE r; END IF; INSERT INTO bt VALUES (x); "
                       "UNTIL x < 0 END REPEAT r"},
    {"If", "IF x > 1 THEN INSERT INTO bt VALUES (x); SELECT COUNT(*) AS n FROM bt; ELSEIF x = 1 THEN "
           "SELECT 1; ELSE DO 0; END IF"},
    {"SimpleCase", "CASE x WHEN 1 THEN INSERT INTO bt VALUES (1); WHEN 3 THEN SELECT x * 2 AS d; INSERT INTO "
                   "bt VALUES (x); "
                   "ELSE DO 0; END CASE"},
    {"SearchedCase", "CASE WHEN x > 2 THEN INSERT INTO bt VALUES (x * 10); SELECT v FROM bt; ELSE SELECT 0; "
                     "END CASE"},
    {"LoneSelect", "SELECT x * 2 AS d"},
    {"LoneSelectWithAStringAlias", "SELECT x * 2 'd', x 'e', x + 1 \"g\""},
    {"LoneInsert", "INSERT INTO bt VALUES (x + 1)"},
    {"LoneValues", "VALUES (x), (x * 2) ORDER BY 1 DESC"},
    {"ValuesInALoop", "WHILE x > 0 DO VALUES (x, 'left'); SET x = x - 1; END WHILE"},
};

// Writes each result as its headings, a colon and its rows, each closed by a semicolon: LoneSelect
// gives "d:6;". ResultsOnServer must build exactly the same form, or equal results would compare
// as different.
std::vector<std::string> ResultsOf(const std::vector<TOutputMessage>& outputs) {
    std::vector<std::string> results;
    for (const TOutputMessage& message : outputs) {
        // A message without headings has no result set to compare; the server's side leaves out
        // such replies as well.
        if (message.kind != mkQueryResult || message.headings.empty()) continue;
        std::string text;
        for (const std::string& heading : message.headings)
            text += (text.empty() ? "" : "|") + heading;
        text += ":";
        // The rows arrive with their columns already joined, so they are added as they are.
        for (const std::string& row : message.rows)
            text += row + ";";
        results.push_back(text);
    }
    return results;
}

// Walks through everything the CALL sends, which is one result set for each SELECT or VALUES that
// ran and then a closing reply without one.
std::vector<std::string> ResultsOnServer(core::IDBAConnection& connection, const std::string& call) {
    std::vector<std::string> results;
    auto result = connection.Execute(call);
    for (;;) {
        if (result->HasResultSet()) {
            std::string text;
            data::TDataSet& dataSet = *result->GetDataSet();
            for (int i = 0; i < dataSet.FieldCount(); ++i)
                text += (i > 0 ? "|" : "") + dataSet.Fields()[i]->FieldName();
            text += ":";
            for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
                for (int i = 0; i < dataSet.FieldCount(); ++i)
                    text += (i > 0 ? "|" : "") + dataSet.Fields()[i]->AsString();
                text += ";";
            }
            results.push_back(text);
        }
        // Asked before moving on, since there may be no next result to get.
        if (!result->HasMoreResults()) break;
        result = result->GetNextResult();
    }
    return results;
}

class CompoundBodyRoadTest : public testing::TestWithParam<TBodyCase> {};

TEST_P(CompoundBodyRoadTest, IsSteppedIntoAndDoesWhatTheServerDoes) {
    const auto& settings = VELTRANE_REQUIRE_SERVER();
    const TBodyCase& c = GetParam();
    TScenarioDatabase database(settings, std::string("body_") + c.name);
    database.Execute("CREATE TABLE bt (v INT)");
    database.Execute(std::string("CREATE PROCEDURE p(x INT) ") + c.body);

    const auto connection = database.Connect();
    const std::vector<std::string> serverResults = ResultsOnServer(*connection, "CALL p(3)");
    // The table has no column that keeps the order of insertion, so both sides sort by the value.
    const std::vector<std::string> serverRows = database.Rows("SELECT v FROM bt ORDER BY v");
    // Empties the table, so that the rows read at the end are the debugger's alone.
    database.Execute("DELETE FROM bt");

    TDBAProgramRunner runner(connection);
    EXPECT_EQ(runner.Outcome("BEGIN CALL p(3); END", {}), "");
    // Matching rows alone would not show this, since the server leaves the same ones when it runs
    // the whole CALL itself. A recorded step inside p proves that its body was interpreted.
    EXPECT_THAT(runner.debugger->steps, testing::Contains(testing::StartsWith("p:"))) << "not stepped into";
    EXPECT_THAT(runner.debugger->errors, testing::IsEmpty());
    // Compared in order, so the results must also come in the sequence in which the server sends
    // them.
    EXPECT_THAT(ResultsOf(runner.debugger->outputs), testing::ElementsAreArray(serverResults));
    EXPECT_THAT(database.Rows("SELECT v FROM bt ORDER BY v"), testing::ElementsAreArray(serverRows));
}

INSTANTIATE_TEST_SUITE_P(Bodies, CompoundBodyRoadTest, testing::ValuesIn(kBodies),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace engine
