// ENUM and SET values stored into locals of other types: a column or a local of such a type gives
// its member's index or its members' bits to a number, a function's ENUM or SET result is text. A
// routine called on the server and run under the debugger gives the same results.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/server/BothWaysTestSupport.h"

namespace engine {
namespace {

// Table te's second row, its view, functions and a procedure that give ENUM and SET values.
const std::vector<std::string> kSources = {
    "CREATE TABLE te (id INT PRIMARY KEY, e ENUM('lo','mid','hi'), s SET('r','w','x'))",
    "INSERT INTO te VALUES (1, 'mid', 'w'), (2, 'hi', 'r,x')",
    "CREATE TABLE tk (id INT, k INT)",
    "INSERT INTO tk VALUES (2, 7)",
    "CREATE VIEW ve AS SELECT * FROM te",
    "CREATE FUNCTION fe() RETURNS ENUM('lo','mid','hi') RETURN 'hi'",
    "CREATE FUNCTION fs() RETURNS SET('r','w','x') RETURN 'r,x'",
    "CREATE FUNCTION fr() RETURNS INT BEGIN DECLARE m ENUM('lo','mid','hi') DEFAULT 'hi'; RETURN m; END",
    "CREATE FUNCTION fd() RETURNS DECIMAL(5,1) BEGIN DECLARE n SET('r','w','x') DEFAULT 'r,x'; RETURN n; "
    "END",
    "CREATE PROCEDURE po(OUT a ENUM('lo','mid','hi'), OUT b SET('r','w','x')) BEGIN SET a = 'hi'; "
    "SET b = 'r,x'; END",
};

// The targets of each kind, the ENUM and SET locals m and n ('hi' and 'r,x'), and r, which counts
// the refused stores (1366).
constexpr const char* kTargets =
    "DECLARE y INT; DECLARE u BIGINT UNSIGNED; DECLARE d DECIMAL(5,1); DECLARE f DOUBLE; "
    "DECLARE v VARCHAR(10); DECLARE o ENUM('a','hi','r,x'); DECLARE m ENUM('lo','mid','hi') DEFAULT 'hi'; "
    "DECLARE n SET('r','w','x') DEFAULT 'r,x'; DECLARE r VARCHAR(20) DEFAULT ''; "
    "DECLARE CONTINUE HANDLER FOR 1366 SET r = CONCAT(r, 'i'); ";

// Each body follows kTargets' declarations.
const TProcedureCase kCases[] = {
    // A text or an ENUM target takes the member's name, as a user variable does.
    {"ColumnsIntoEachTarget",
     "SELECT e, s, e, s, e, s INTO y, u, d, f, v, o FROM te WHERE id = 2; "
     "SELECT e INTO @uv FROM te WHERE id = 2; SELECT y, u, d, f, v, o, @uv AS uv, r;",
     {"y,u,d,f,v,o,uv,r:3|5|3.0|5|hi|r,x|hi|"}},
    {"QualifiedColumnsWithAliases",
     "SELECT t.e x, t.`s` INTO y, u FROM te AS t WHERE id = 2; SELECT y, u, r;",
     {"y,u,r:3|5|"}},
    {"ViewColumnsIntoNumbers", "SELECT e, s INTO y, u FROM ve WHERE id = 2; SELECT y, u, r;", {"y,u,r:3|5|"}},
    // A column keeps its type through joins, derived and common tables.
    {"ColumnsThroughJoinsAndDerivedTables",
     "SELECT e, s INTO y, u FROM te JOIN tk USING (id); SELECT y, u; "
     "SELECT te.e, te.`s` INTO d, f FROM tk, te WHERE te.id = tk.id; SELECT d, f; "
     "SELECT t2.e, t2.s INTO y, u FROM te t1 JOIN te AS t2 ON t2.id = t1.id + 1; SELECT y, u; "
     "SET y = NULL, u = NULL; SELECT x.e, s INTO y, u FROM (SELECT * FROM te WHERE id = 2) AS x; "
     "SELECT y, u; SET y = NULL, u = NULL; "
     "SELECT a, x.b INTO y, u FROM (SELECT id, e AS a, t.s b FROM te t) x JOIN tk USING (id); "
     "SELECT y, u, r;",
     {"y,u:3|5", "d,f:3.0|5", "y,u:3|5", "y,u:3|5", "y,u,r:3|5|"}},
    {"ColumnsOfCommonTables",
     "WITH c AS (SELECT * FROM te) SELECT e, s INTO y, u FROM c WHERE id = 2; SELECT y, u; "
     "SET y = NULL, u = NULL; "
     "WITH c (p, q) AS (SELECT s, e FROM te WHERE id = 2) SELECT q, p INTO y, u FROM c; SELECT y, u, r;",
     {"y,u:3|5", "y,u,r:3|5|"}},
    {"EveryColumnOfATable",
     "SELECT * INTO y, u, d FROM te WHERE id = 2; SELECT y, u, d; "
     "SELECT t.*, k INTO f, y, u, d FROM te t JOIN tk USING (id); SELECT f, y, u, d; "
     "BEGIN DECLARE c CURSOR FOR SELECT * FROM ve ORDER BY id; OPEN c; FETCH c INTO f, y, u; CLOSE c; END; "
     "SELECT f, y, u, r;",
     {"y,u,d:2|3|5.0", "f,y,u,d:2|3|5|7.0", "f,y,u,r:1|2|2|"}},
    // The counts a statement reads are the statement's before it, whatever the client asks first.
    {"ColumnsBesideTheCountsBefore",
     "DO CAST('1x' AS SIGNED); SELECT s, @@warning_count INTO y, u FROM te WHERE id = 2; SELECT y, u; "
     "SELECT id FROM tk; SELECT e, FOUND_ROWS() INTO y, u FROM ve WHERE id = 2; SELECT y, u; "
     "UPDATE te SET id = id + 10; UPDATE te SET id = id - 10; "
     "SELECT e, ROW_COUNT() INTO y, d FROM te JOIN tk USING (id); SELECT y, d, r;",
     {"y,u:5|0", "id:2", "y,u:3|1", "y,d,r:3|2.0|"}},
    // An expression of a column, a subquery's or a union's value is text.
    {"ExpressionsOfColumnsAreText",
     "SELECT MAX(e) INTO y FROM te; SELECT IFNULL(s, 0) INTO u FROM te WHERE id = 2; "
     "SELECT (SELECT e FROM te WHERE id = 2) INTO d; SET f = (SELECT s FROM te WHERE id = 2); "
     "SELECT e FROM te WHERE id = 2 UNION SELECT e FROM te WHERE id = 2 INTO y; SELECT y, u, d, f, r;",
     {"y,u,d,f,r:NULL|NULL|NULL|NULL|iiiii"}},
    // Not folded: the routine reads the counts, the query calls a function or lets rows through.
    {"ColumnsOfQueriesThatGoWhole",
     "SELECT e, s INTO y, u FROM te JOIN tk USING (id); SELECT y, u, ROW_COUNT() AS c; "
     "SELECT e, fr() INTO d, f FROM te WHERE id = 2; SELECT d, f; "
     "SET y = NULL; SELECT e INTO y FROM te WHERE id > 1 LIMIT 5; SELECT y, FOUND_ROWS() AS n, r;",
     {"y,u,c:3|5|1", "d,f:3.0|3", "y,n,r:3|1|"}},
    {"FetchedColumnsIntoEachTarget",
     "BEGIN DECLARE c CURSOR FOR SELECT e, s FROM te ORDER BY id; OPEN c; FETCH c INTO y, u; SELECT y, u; "
     "FETCH c INTO d, v; CLOSE c; END; SELECT d, v, r;",
     {"y,u:2|2", "d,v,r:3.0|r,x|"}},
    {"FetchedColumnsThroughAJoin",
     "BEGIN DECLARE c CURSOR FOR SELECT t.e, k, x.s FROM te t JOIN tk USING (id) JOIN (SELECT id, s FROM te) "
     "x USING (id); OPEN c; FETCH c INTO y, u, d; CLOSE c; END; SELECT y, u, d, r;",
     {"y,u,d,r:3|7|5.0|"}},
    // A cursor's query of a local makes a text column.
    {"FetchedLocalsAreText",
     "BEGIN DECLARE c CURSOR FOR SELECT m; OPEN c; FETCH c INTO y; CLOSE c; END; SELECT y, r;",
     {"y,r:NULL|i"}},
    {"LocalsIntoEachTarget",
     "SELECT m, n, m, n, m, n INTO y, u, d, f, v, o; SELECT y, u, d, f, v, o, r; "
     "SET y = NULL, u = NULL, d = NULL, f = NULL, v = NULL, o = NULL; "
     "SELECT m, n, m, n, m, n INTO y, u, d, f, v, o FROM te WHERE id = 1; SELECT m INTO @uv; "
     "SELECT y, u, d, f, v, o, @uv AS uv, r;",
     {"y,u,d,f,v,o,r:3|5|3.0|5|hi|r,x|", "y,u,d,f,v,o,uv,r:3|5|3.0|5|hi|r,x|hi|"}},
    {"FunctionResultsAreText",
     "SET y = fe(); SET u = fs(); SET v = fe(), o = fs(); SELECT fe() INTO d; SELECT y, u, v, o, d, r;",
     {"y,u,v,o,d,r:NULL|NULL|hi|r,x|NULL|iii"}},
    {"OutParametersIntoEachTarget",
     "CALL po(y, u); CALL po(d, f); CALL po(v, o); SELECT y, u, d, f, v, o, r;",
     {"y,u,d,f,v,o,r:3|5|3.0|5|hi|r,x|"}},
    {"ReturnedLocalsIntoNumbers", "SELECT fr() AS a, fd() AS b;", {"a,b:3|5.0"}},
    // Not strict: a function's result reads as a number of its text, with the warning.
    {"NotStrictStores",
     "SELECT e, s, e, s INTO y, u, d, f FROM te WHERE id = 2; SET v = fe(); SET y = fe(); SET u = fs(); "
     "SELECT fe() INTO d; SELECT y, u, d, f, v, r;",
     {"y,u,d,f,v,r:0|0|0.0|5|hi|iii"},
     ""},
    {"NotStrictColumnsThroughAJoin",
     "SELECT x.e, x.s INTO y, u FROM tk JOIN (SELECT * FROM te) x USING (id); SELECT y, u, @@warning_count "
     "AS w;",
     {"y,u,w:3|5|0"},
     ""},
};

class EnumSetStoresTest : public testing::TestWithParam<TProcedureCase> {};

TEST_P(EnumSetStoresTest, StoredAsOnTheServer) {
    ExpectProcedureAsOnTheServer("est_", kSources, kTargets, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sources, EnumSetStoresTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace engine
