// ENUM and SET locals read where the server reads their index or bits, and where it reads their
// text, and stores of numbers into them: a routine called on the server and run under the debugger
// gives the same results.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/server/BothWaysTestSupport.h"

namespace engine {
namespace {

struct TEnumSetCase {
    const char* name;
    // Whether the body starts with kLocals' declarations.
    bool withLocals;
    // The body of procedure p, which reads table t: ids 1 to 3, v 'a' to 'c', k 0. The server's run
    // and the debugger's share the table.
    const char* body;
    std::vector<std::string> expected;
    // The sql_mode the procedure is made under, where not the default.
    const char* sqlMode = nullptr;
    // Statements run after the call, whose result sets follow the call's.
    std::vector<std::string> after = {};
};

void PrintTo(const TEnumSetCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr const char* kLocals =
    "DECLARE e ENUM('a','b','c') DEFAULT 'b'; DECLARE st SET('x','y','z') DEFAULT 'x,y'; "
    "DECLARE m INT DEFAULT 2; ";

const TEnumSetCase kCases[] = {
    // Arithmetic in UPDATE ... SET and in VALUES; an UPDATE ... SET of the local alone, to an INT
    // column, where a VARCHAR column compares with its text.
    {"ArithmeticInChanges",
     true,
     "UPDATE t SET k = 0; DELETE FROM t WHERE id > 3; UPDATE t SET k = k + e WHERE id = 1; "
     "INSERT INTO t VALUES (10 + e, 'n', st * 2); UPDATE t SET k = e WHERE v = e; SELECT id, k FROM t ORDER "
     "BY id;",
     {"id,k:1|2;2|2;3|0;12|6"}},
    // Compared with an INT column, an INT local and a VARCHAR column.
    {"ComparedWithColumnsAndLocals",
     true,
     "SELECT (SELECT COUNT(*) FROM t WHERE id = e) AS bycol, (SELECT COUNT(*) FROM t WHERE e = m) AS "
     "bylocal, (SELECT COUNT(*) FROM t WHERE id = st) AS byset, (SELECT COUNT(*) FROM t WHERE v = e) AS "
     "bytext, (SELECT COUNT(*) FROM t WHERE id < e) AS below;",
     {"bycol,bylocal,byset,bytext,below:1|3|1|1|1"}},
    // Compared with subqueries and functions of either kind, and with literals.
    {"ComparedWithSubqueriesAndFunctions",
     true,
     "SELECT e = (SELECT 2) AS sub, e = (SELECT v FROM t WHERE id = 2) AS subtext, e = ABS(-2) AS fn, e = "
     "CONCAT('b') AS fntext, e = 'b' AS lit, e = 2 AS num, st = 3 AS setnum, st = 'x,y' AS settext;",
     {"sub,subtext,fn,fntext,lit,num,setnum,settext:1|1|1|1|1|1|1|1"}},
    // A scalar subquery that the server evaluates for a SET.
    {"ScalarSubqueryFindsTheRow",
     true,
     "DECLARE x VARCHAR(5); SET x = (SELECT v FROM t WHERE id = e); SELECT x, (SELECT v FROM t WHERE id = e "
     "+ 1) AS y;",
     {"x,y:b|c"}},
    // Arguments of functions that read a number, and of those that read text.
    {"FunctionArguments",
     true,
     "DECLARE msg VARCHAR(40); SET msg = CONCAT('level ', ELT(e, 'B', 'S', 'G'), ' ', IF(e, 'y', 'n')); "
     "SELECT msg, ABS(e) AS a, GREATEST(e, 0) AS g, LEAST(e, 5) AS l, ROUND(e) AS r, UPPER(e) AS u, "
     "LENGTH(st) AS len, st | 4 AS bits;",
     {"msg,a,g,l,r,u,len,bits:level S y|2|2|2|2|B|3|7"}},
    // IN and BETWEEN in a condition and in a query.
    {"InAndBetween",
     true,
     "DECLARE r VARCHAR(20) DEFAULT ''; IF e IN (2, 3) THEN SET r = CONCAT(r, 'in'); END IF; IF e BETWEEN 1 "
     "AND 2 THEN SET r = CONCAT(r, ',between'); END IF; IF e IN ('b', 'c') THEN SET r = CONCAT(r, ',text'); "
     "END IF; SELECT r, e IN (2, 3) AS i, e BETWEEN 1 AND 2 AS b, st IN (3, 6) AS s;",
     {"r,i,b,s:in,between,text|1|1|1"}},
    // The local alone as a condition, compared with another local in one, and in a subquery of one.
    {"Conditions",
     true,
     "DECLARE r VARCHAR(20) DEFAULT ''; DECLARE n INT DEFAULT 0; IF e THEN SET r = 'true'; END IF; WHILE n < "
     "e DO "
     "SET n = n + 1; END WHILE; IF e = m THEN SET r = CONCAT(r, ',eq'); END IF; IF (SELECT COUNT(*) FROM t "
     "WHERE "
     "id <= e) = 2 THEN SET r = CONCAT(r, ',sub'); END IF; SELECT r, n;",
     {"r,n:true,eq,sub|2"}},
    // ORDER BY, the CASE expression (which compares as `=` does) and NULLIF in a query.
    {"OrderAndCase",
     true,
     "SELECT id, CASE e WHEN 2 THEN 'two' WHEN 'b' THEN 'b' END AS c, NULLIF(e, 2) AS n FROM t ORDER BY "
     "ABS(id - e), id;",
     {"id,c,n:2|two|NULL;1|two|NULL;3|two|NULL"}},
    // The CASE statement keeps its operand as text: WHEN 2 reads 'b' as a number, WHEN 'b' matches.
    {"CaseStatementKeepsTheText",
     true,
     "DECLARE r VARCHAR(20); CASE e WHEN 2 THEN SET r = 'two'; WHEN 'b' THEN SET r = 'b'; ELSE SET r = "
     "'else'; END CASE; SELECT r;",
     {"r:b"}},
    // NULLIF compares as `=` does.
    {"NullifInASet", true, "DECLARE x VARCHAR(5) DEFAULT 'x'; SET x = NULLIF(e, 2); SELECT x;", {"x:NULL"}},
    // A number past a SET's members, or a negative one, which has every bit, fails with 1265, whose
    // SQLSTATE is a warning's: a SQLWARNING handler takes it, the local is NULL, by SET or by INTO.
    // One within them is no condition.
    {"SetOfANumberPastItsMembers",
     false,
     "DECLARE st SET('x','y','z') DEFAULT 'x'; DECLARE r VARCHAR(20) DEFAULT ''; DECLARE CONTINUE HANDLER "
     "FOR SQLWARNING BEGIN IF r = '-' THEN SHOW WARNINGS; END IF; SET r = CONCAT(r, 'w'); END; "
     "SET r = '-'; SET st = -1; SELECT st, r; SET r = '', st = 'x'; SET st = 8; SELECT st, r; "
     "SET r = '', st = 'x'; SELECT 8 INTO st; SELECT st, r; SET r = ''; SET st = 7; SELECT st, r;",
     {"Level,Code,Message:Error|1265|Data truncated for column 'st' at row 0", "st,r:NULL|-w", "st,r:NULL|w",
      "st,r:NULL|w", "st,r:x,y,z|"}},
    // SELECT ... INTO, and a LIMIT count local, in statements that read the local.
    {"IntoAndLimit",
     true,
     "DECLARE x VARCHAR(5); DECLARE lim INT DEFAULT 1; SELECT v INTO x FROM t WHERE id = e; SELECT x, "
     "(SELECT COUNT(*) FROM t WHERE id >= e) AS n; SELECT id FROM t WHERE id >= e ORDER BY id LIMIT lim;",
     {"x,n:b|2", "id:2"}},
    // A cursor's query.
    {"CursorQuery",
     true,
     "DECLARE x VARCHAR(5); DECLARE c CURSOR FOR SELECT v FROM t WHERE id = e; OPEN c; FETCH c INTO x; CLOSE "
     "c; "
     "SELECT x;",
     {"x:b"}},
    // A statement that fails in its block leaves the server's condition alone, handled or not.
    {"FailingStatementsCondition",
     true,
     "DECLARE h INT DEFAULT 0; DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET h = @@warning_count; INSERT "
     "INTO t "
     "VALUES (e, 'dup', 0); SELECT h;",
     {"h:1"}},
    {"FailingStatementUnhandled",
     true,
     "INSERT INTO t VALUES (e, 'dup', 0);",
     {"error 1062: Duplicate entry '2' for key 'PRIMARY'", "n,m:2|At line 2 in db.p"},
     nullptr,
     {"GET DIAGNOSTICS @n = NUMBER", "GET DIAGNOSTICS CONDITION 2 @m = MESSAGE_TEXT",
      "SELECT @n AS n, @m AS m"}},
    // An ENUM that a store that was not strict left with no member reads as '' and 0, raising nothing
    // that a SQLWARNING handler would take.
    {"EnumHoldingNoMember",
     false,
     "DECLARE e ENUM('a','b') DEFAULT 'b'; DECLARE r VARCHAR(20) DEFAULT ''; DECLARE CONTINUE HANDLER FOR "
     "SQLWARNING SET r = CONCAT(r, 'w'); SET e = 'c'; SET r = ''; SELECT e, e + 0 AS n, e = 0 AS z, e IN (0, "
     "1) "
     "AS i, CONCAT('[', e, ']') AS t, (SELECT COUNT(*) FROM t WHERE id > e) AS c; SELECT r;",
     {"e,n,z,i,t,c:|0|1|1|[]|3", "r:"},
     ""},
};

class EnumSetLocalsTest : public testing::TestWithParam<TEnumSetCase> {};

TEST_P(EnumSetLocalsTest, ReadAndStoredAsOnTheServer) {
    const TEnumSetCase& c = GetParam();
    const std::string procedure =
        std::string("CREATE PROCEDURE p() BEGIN ") + (c.withLocals ? kLocals : "") + c.body + " END";
    ExpectCallAsOnTheServer(
        std::string("es_") + c.name,
        {"ALTER TABLE t ADD k INT DEFAULT 0",
         std::string("SET sql_mode = ") + (c.sqlMode ? "'" + std::string(c.sqlMode) + "'" : "DEFAULT"),
         procedure},
        {}, "CALL p()", c.after, c.expected, false);
}

INSTANTIATE_TEST_SUITE_P(Positions, EnumSetLocalsTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace engine
