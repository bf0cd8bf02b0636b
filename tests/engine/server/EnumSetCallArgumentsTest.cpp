// ENUM and SET locals passed to a procedure or a function that runs on the server whole: a
// parameter that takes a number reads the member's index or the members' bits, as from the
// routine's own local, and an OUT or INOUT parameter's value comes back through the local's type. What the
// caller reads after the call (ROW_COUNT(), the list, a handler's conditions) is the call's alone. A routine
// called on the server and run under the debugger gives the same results.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/server/BothWaysTestSupport.h"

namespace engine {
namespace {

// Procedures that the debugger cannot step into (a FOR loop over a range), so that they run on the
// server whole; gd and gk read the caller's list, gk with no query. Table u holds id 3.
const std::vector<std::string> kCallees = {
    "CREATE TABLE u (id INT PRIMARY KEY)",
    "INSERT INTO u VALUES (3)",
    "CREATE TABLE w (i INT)",
    "CREATE PROCEDURE qi(IN a INT) BEGIN FOR j IN 1..1 DO SET @z = j; END FOR; SELECT a; END",
    "CREATE PROCEDURE qd(IN a DECIMAL(5,1)) BEGIN FOR j IN 1..1 DO SET @z = j; END FOR; SELECT a; END",
    "CREATE PROCEDURE qv(IN a VARCHAR(10)) BEGIN FOR j IN 1..1 DO SET @z = j; END FOR; SELECT a; END",
    "CREATE PROCEDURE qe(IN a ENUM('x','hi','lo')) BEGIN FOR j IN 1..1 DO SET @z = j; END FOR; "
    "SELECT a, a + 0 AS n; END",
    "CREATE PROCEDURE qio(INOUT a INT) BEGIN FOR j IN 1..1 DO SET @z = j; END FOR; SELECT a; "
    "SET a = a - 1; END",
    "CREATE PROCEDURE qo(OUT a INT) BEGIN FOR j IN 1..1 DO SET @z = j; END FOR; SET a = 1; END",
    "CREATE PROCEDURE qvo(INOUT a VARCHAR(10)) BEGIN FOR j IN 1..1 DO SET @z = j; END FOR; SELECT a; "
    "SET a = 'lo'; END",
    "CREATE PROCEDURE qbig(INOUT a INT) BEGIN FOR j IN 1..1 DO SET @z = j; END FOR; SET @seen = a, a = a * "
    "3; END",
    "CREATE PROCEDURE qthree(INOUT a INT) BEGIN FOR j IN 1..1 DO SET @z = j; END FOR; SET a = 3; END",
    "CREATE PROCEDURE qvbad(INOUT a VARCHAR(10)) BEGIN FOR j IN 1..1 DO SET @z = j; END FOR; SET a = 'zz'; "
    "END",
    "CREATE PROCEDURE qrows(INOUT a INT) BEGIN FOR j IN 1..1 DO SET @z = j; END FOR; "
    "INSERT INTO w VALUES (a), (a); END",
    "CREATE PROCEDURE qfound(INOUT a INT) BEGIN FOR j IN 1..1 DO SET @z = j; END FOR; "
    "SELECT SQL_CALC_FOUND_ROWS i FROM w LIMIT 1; END",
    "CREATE PROCEDURE qwarn(INOUT a INT) BEGIN FOR j IN 1..1 DO SET @z = j; END FOR; DO a / 0; END",
    "CREATE PROCEDURE qfail(IN a INT) BEGIN FOR j IN 1..1 DO SET @z = j; END FOR; "
    "INSERT INTO u VALUES (a); END",
    "CREATE PROCEDURE qm(IN m ENUM('x','y')) BEGIN FOR j IN 1..1 DO SET @z = j; END FOR; END",
    "CREATE PROCEDURE qmio(INOUT m ENUM('x','y')) BEGIN FOR j IN 1..1 DO SET @z = j; END FOR; END",
    "CREATE PROCEDURE qmback(INOUT M INT) BEGIN FOR j IN 1..1 DO SET @z = j; END FOR; SET m = m * 3; END",
    "CREATE FUNCTION fqi(a INT) RETURNS INT BEGIN FOR j IN 1..1 DO SET @z = j; END FOR; RETURN a; END",
    "CREATE FUNCTION fqv(a VARCHAR(10)) RETURNS VARCHAR(10) BEGIN FOR j IN 1..1 DO SET @z = j; END FOR; "
    "RETURN a; END",
    "CREATE FUNCTION fqfail(a INT) RETURNS INT BEGIN FOR j IN 1..1 DO SET @z = j; END FOR; "
    "INSERT INTO u VALUES (a); RETURN a; END",
    "CREATE PROCEDURE gk() BEGIN GET DIAGNOSTICS @k = NUMBER; GET DIAGNOSTICS CONDITION 1 @t = MESSAGE_TEXT; "
    "END",
    "CREATE PROCEDURE gd() BEGIN DECLARE n INT; DECLARE c1, c2 INT; DECLARE m1, m2 VARCHAR(255); "
    "GET DIAGNOSTICS n = NUMBER; GET DIAGNOSTICS CONDITION 1 c1 = MYSQL_ERRNO, m1 = MESSAGE_TEXT; "
    "IF n > 1 THEN GET DIAGNOSTICS CONDITION 2 c2 = MYSQL_ERRNO, m2 = MESSAGE_TEXT; END IF; "
    "SELECT n, c1, m1, c2, REPLACE(m2, DATABASE(), 'db') AS m2; END",
};

// What the session's list holds after the call: how many, the first one's code, the second's and
// the last one's text.
const std::vector<std::string> kReadList = {
    "GET DIAGNOSTICS @n = NUMBER", "GET DIAGNOSTICS CONDITION 1 @c1 = MYSQL_ERRNO",
    "GET DIAGNOSTICS CONDITION 2 @m2 = MESSAGE_TEXT", "GET DIAGNOSTICS CONDITION @n @ml = MESSAGE_TEXT",
    "SELECT @n AS n, @c1 AS c1, @m2 AS m2, @ml AS ml"};

// The ENUM and SET locals m and n ('hi', index 3, and 'r,x', bits 5).
constexpr const char* kLocals =
    "DECLARE m ENUM('lo','mid','hi') DEFAULT 'hi'; DECLARE n SET('r','w','x') DEFAULT 'r,x'; ";

// Each body follows kLocals' declarations; the debugger steps p, so it holds nothing the debugger
// does not compile (GET DIAGNOSTICS goes in gd and gk).
const TProcedureCase kCases[] = {
    // A number parameter takes the index or the bits, a text one the member's name, an ENUM one
    // the text.
    {"InArgumentsIntoEachType",
     "CALL qi(m); CALL qi(n); CALL qd(m); CALL qd(n); CALL qv(m); CALL qv(n); CALL qe(m); SET m = NULL; "
     "CALL qi(m); CALL qe(m);",
     {"a:3", "a:5", "a:3.0", "a:5.0", "a:hi", "a:r,x", "a,n:hi|2", "a:NULL", "a,n:NULL|NULL"}},
    // A function that runs on the server whole takes them alike.
    {"FunctionArguments",
     "DECLARE y INT; DECLARE v VARCHAR(10); SET y = fqi(m); SET v = fqv(n); SELECT y, v; "
     "IF fqi(n) = 5 THEN SET y = fqi(m) + fqi(n); END IF; SELECT y;",
     {"y,v:3|r,x", "y:8"}},
    {"FailingFunctionHandled",
     "DECLARE y INT DEFAULT 1; DECLARE CONTINUE HANDLER FOR SQLEXCEPTION CALL gd(); SET y = fqfail(m); "
     "SELECT y;",
     {"n,c1,m1,c2,m2:2|1062|Duplicate entry '3' for key 'PRIMARY'|4094|At line 2 in db.fqfail", "y:NULL"}},
    // Not strict, where the text would give 0 with a warning. An ENUM that a store that was not
    // strict left with no member gives 0, raising nothing (the list is still the store's), and takes
    // back an index as an ENUM does.
    {"NotStrictInArguments",
     "CALL qi(m); CALL qd(n); SHOW WARNINGS; SET m = 'zz'; CALL qi(m); SHOW WARNINGS; CALL qio(m); "
     "SELECT m, m + 0 AS i; SHOW WARNINGS; CALL qthree(m); SELECT m;",
     {"a:3", "a:5.0", "Level,Code,Message:", "a:0",
      "Level,Code,Message:Warning|1265|Data truncated for column 'm' at row 0", "a:0", "m,i:|0",
      "Level,Code,Message:Warning|1265|Data truncated for column 'm' at row 0", "m:hi"},
     ""},
    // The value an OUT or INOUT parameter ends with goes into the local as the local's type stores it.
    {"OutAndInOutArguments",
     "CALL qio(m); SELECT m; CALL qo(m); SELECT m; SET m = 'hi'; CALL qvo(m); SELECT m; "
     "CALL qio(n); SELECT n;",
     {"a:3", "m:mid", "m:lo", "a:hi", "m:lo", "a:5", "n:x"}},
    // A value the local cannot take, a number or a text: strict, an error whose SQLSTATE is a
    // warning's, which the handler takes; the local is NULL. Then the callee's warning, and its
    // error with where it stood. No query runs between, whose rows the server's message would count.
    {"Handled",
     "DECLARE r VARCHAR(20) DEFAULT ''; DECLARE t1, t2 VARCHAR(64); DECLARE CONTINUE HANDLER FOR SQLWARNING, "
     "SQLEXCEPTION BEGIN CALL gk(); SET r = CONCAT(r, @k, IFNULL(m, 'N'), '/'); END; CALL qbig(m); "
     "SET m = 'hi'; CALL qvbad(m); SET t1 = @t; SET m = 'hi'; CALL qwarn(m); SET t2 = @t; CALL qfail(m); "
     "SELECT r, m, t1, t2, @t AS t, @seen AS seen;",
     {"r,m,t1,t2,t,seen:1N/1N/1hi/2hi/|hi|Data truncated for column 'm' at row 0|Division by 0|Duplicate "
      "entry '3' for key 'PRIMARY'|3"}},
    // A parameter of the local's own name that refuses the value going in says what a refused OUT
    // value says: the local keeps its value then.
    {"SameNamedParameters",
     "DECLARE r VARCHAR(20) DEFAULT ''; DECLARE CONTINUE HANDLER FOR SQLWARNING SET r = CONCAT(r, IFNULL(m, "
     "'N'), '/'); CALL qm(m); CALL qmio(m); CALL qmback(m); SELECT r, m;",
     {"r,m:hi/hi/N/|NULL"}},
    {"OutOfTheMembersUnhandled",
     "CALL qbig(m);",
     {"error 1265: Data truncated for column 'm' at row 0",
      "n,c1,m2,ml:2|1265|At line 2 in db.p|At line 2 in db.p"},
     nullptr,
     kReadList},
    {"OutOfTheMembersNotStrict",
     "CALL qbig(m); SELECT m, m + 0 AS i; SHOW WARNINGS; SET m = 'hi'; CALL qio(m); SELECT m;",
     {"m,i:|0", "Level,Code,Message:Warning|1265|Data truncated for column 'm' at row 0", "a:3", "m:mid"},
     ""},
    // What the caller reads after the call is the callee's last statement's: the copy back to the
    // session variable changes none of it.
    {"CountsAfterTheCall",
     "CALL qrows(m); SELECT ROW_COUNT() AS r; CALL qfound(n); SELECT ROW_COUNT() AS r, m, n;",
     {"r:2", "i:3", "r,m,n:0|hi|r,x"}},
    {"WarningsAfterTheCall",
     "CALL qwarn(m); SHOW WARNINGS; CALL qwarn(n); SELECT @@warning_count AS c, m, n;",
     {"Level,Code,Message:Warning|1365|Division by 0", "c,m,n:1|hi|r,x"}},
    // The callee's error, with where it stood, as the caller's handler reads it, and as the call
    // leaves it unhandled.
    {"FailingCallHandled",
     "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION CALL gd(); CALL qfail(m); SELECT m;",
     {"n,c1,m1,c2,m2:2|1062|Duplicate entry '3' for key 'PRIMARY'|4094|At line 2 in db.qfail", "m:hi"}},
    {"FailingCallUnhandled",
     "CALL qfail(m);",
     {"error 1062: Duplicate entry '3' for key 'PRIMARY'",
      "n,c1,m2,ml:3|1062|At line 2 in db.qfail|At line 2 in db.p"},
     nullptr,
     kReadList},
};

class EnumSetCallArgumentsTest : public testing::TestWithParam<TProcedureCase> {};

TEST_P(EnumSetCallArgumentsTest, PassedAsOnTheServer) {
    ExpectProcedureAsOnTheServer("esc_", kCallees, kLocals, GetParam(), false);
}

INSTANTIATE_TEST_SUITE_P(Arguments, EnumSetCallArgumentsTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace engine
