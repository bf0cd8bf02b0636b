// ENUM and SET values stored into locals of other types: a column or a local of such a type gives
// its member's index or its members' bits to a number, a function's ENUM or SET result is text. A
// routine called on the server and run under the debugger gives the same results.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/server/BothWaysTestSupport.h"

namespace engine {
namespace {

struct TEnumSetStoreCase {
    const char* name;
    // The body of procedure p after kTargets' declarations.
    const char* body;
    std::vector<std::string> expected;
    // The sql_mode the procedure is made under, where not the default.
    const char* sqlMode = nullptr;
};

void PrintTo(const TEnumSetStoreCase& c, std::ostream* os) {
    *os << c.name;
}

// Table te's second row, its view, functions and a procedure that give ENUM and SET values.
const std::vector<std::string> kSources = {
    "CREATE TABLE te (id INT PRIMARY KEY, e ENUM('lo','mid','hi'), s SET('r','w','x'))",
    "INSERT INTO te VALUES (1, 'mid', 'w'), (2, 'hi', 'r,x')",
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

const TEnumSetStoreCase kCases[] = {
    // A text or an ENUM target takes the member's name, as a user variable does.
    {"ColumnsIntoEachTarget",
     "SELECT e, s, e, s, e, s INTO y, u, d, f, v, o FROM te WHERE id = 2; "
     "SELECT e INTO @uv FROM te WHERE id = 2; SELECT y, u, d, f, v, o, @uv AS uv, r;",
     {"y,u,d,f,v,o,uv,r:3|5|3.0|5|hi|r,x|hi|"}},
    {"QualifiedColumnsWithAliases",
     "SELECT t.e x, t.`s` INTO y, u FROM te AS t WHERE id = 2; SELECT y, u, r;",
     {"y,u,r:3|5|"}},
    {"ViewColumnsIntoNumbers", "SELECT e, s INTO y, u FROM ve WHERE id = 2; SELECT y, u, r;", {"y,u,r:3|5|"}},
    {"FetchedColumnsIntoEachTarget",
     "BEGIN DECLARE c CURSOR FOR SELECT e, s FROM te ORDER BY id; OPEN c; FETCH c INTO y, u; SELECT y, u; "
     "FETCH c INTO d, v; CLOSE c; END; SELECT d, v, r;",
     {"y,u:2|2", "d,v,r:3.0|r,x|"}},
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
};

class EnumSetStoresTest : public testing::TestWithParam<TEnumSetStoreCase> {};

TEST_P(EnumSetStoresTest, StoredAsOnTheServer) {
    const TEnumSetStoreCase& c = GetParam();
    std::vector<std::string> setup = kSources;
    setup.push_back(std::string("SET sql_mode = ") +
                    (c.sqlMode ? "'" + std::string(c.sqlMode) + "'" : "DEFAULT"));
    setup.push_back(std::string("CREATE PROCEDURE p() BEGIN ") + kTargets + c.body + " END");
    ExpectCallAsOnTheServer(std::string("est_") + c.name, setup, {}, "CALL p()", {}, c.expected, false);
}

INSTANTIATE_TEST_SUITE_P(Sources, EnumSetStoresTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace engine
