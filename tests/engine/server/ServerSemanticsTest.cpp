// A routine called on the server and the same call run under the debugger give the same result
// sets, in order, and end with the same error.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/DBAInterpreterTestSupport.h"
#include "engine/server/BothWaysTestSupport.h"

namespace engine {
namespace {

const std::string kLongText(600, 'x');

std::string Repeated(const std::string& text, int count) {
    std::string repeated;
    for (int i = 0; i < count; ++i)
        repeated += text;
    return repeated;
}

const TBothWaysCase kCases[] = {
    // Recursion as deep as max_sp_recursion_depth allows, and one step deeper.
    {"RecursionWithinTheLimit",
     {"CREATE PROCEDURE r(n INT) BEGIN IF n > 0 THEN CALL r(n - 1); END IF; SELECT n; END"},
     {"SET max_sp_recursion_depth = 5"},
     "CALL r(1)",
     {"n:0", "n:1"}},
    {"RecursionBeyondTheLimit",
     {"CREATE PROCEDURE r(n INT) BEGIN IF n > 0 THEN CALL r(n - 1); END IF; SELECT n; END"},
     {"SET max_sp_recursion_depth = 2"},
     "CALL r(3)",
     {"error 1456: Recursive limit 2 (as set by the max_sp_recursion_depth variable) was exceeded for "
      "routine r"}},
    // A procedure's recursion counts across the functions between its calls, whether the function
    // runs in a statement the server runs or is stepped into.
    {"RecursionThroughAFunctionInAQuery",
     {"CREATE PROCEDURE p1() BEGIN SELECT f1() INTO @var; SET @exec_count = @exec_count + 1; END",
      "CREATE FUNCTION f1() RETURNS INT BEGIN CALL p1(); RETURN 1; END"},
     {"SET max_sp_recursion_depth = 0"},
     "CALL p1()",
     {"error 1456: Recursive limit 0 (as set by the max_sp_recursion_depth variable) was exceeded for "
      "routine p1"}},
    {"FunctionRecursesWithinTheProceduresLimit",
     {"CREATE PROCEDURE p1() BEGIN SELECT f1() INTO @var; SET @exec_count = @exec_count + 1; END",
      "CREATE FUNCTION f1() RETURNS INT BEGIN CALL p1(); RETURN 1; END"},
     {"SET max_sp_recursion_depth = 5"},
     "CALL p1()",
     {"error 1424: Recursive stored functions and triggers are not allowed"}},
    {"RecursionThroughASteppedFunction",
     {"CREATE PROCEDURE p2() BEGIN DECLARE v INT; SET v = f2(); SET @exec_count = @exec_count + 1; END",
      "CREATE FUNCTION f2() RETURNS INT BEGIN CALL p2(); RETURN 1; END"},
     {"SET max_sp_recursion_depth = 0"},
     "CALL p2()",
     {"error 1456: Recursive limit 0 (as set by the max_sp_recursion_depth variable) was exceeded for "
      "routine p2"}},
    // Each level of a recursion has its own handlers: one running in an outer level leaves the same
    // handler of an inner level free to take its condition.
    {"RecursiveLevelsRunTheirOwnHandlers",
     {"CREATE TABLE u (id INT PRIMARY KEY)", "INSERT INTO u VALUES (1)",
      "CREATE PROCEDURE prec(n INT) BEGIN DECLARE CONTINUE HANDLER FOR 1062 BEGIN "
      "SET @path = CONCAT(@path, ',h', n); IF n > 0 THEN CALL prec(n - 1); END IF; END; "
      "SET @path = CONCAT(@path, ',s', n); INSERT INTO u VALUES (1); SET @path = CONCAT(@path, ',e', n); END",
      "CREATE PROCEDURE pm() BEGIN DECLARE CONTINUE HANDLER FOR 1062 SET @path = CONCAT(@path, ',mainh'); "
      "CALL prec(2); SET @path = CONCAT(@path, ',main'); SELECT @path AS p; END"},
     {"SET max_sp_recursion_depth = 5", "SET @path = ''"},
     "CALL pm()",
     {"p:,s2,h2,s1,h1,s0,h0,e0,e1,e2,main"}},
    // A routine called from a handler's body is no handler itself.
    {"ResignalInARoutineCalledFromAHandler",
     {"CREATE TABLE u (id INT PRIMARY KEY)", "INSERT INTO u VALUES (1)", "CREATE PROCEDURE rs() RESIGNAL",
      "CREATE PROCEDURE rm() BEGIN DECLARE CONTINUE HANDLER FOR 1062 CALL rs(); INSERT INTO u VALUES (1); "
      "SELECT 'after' AS a; END"},
     {},
     "CALL rm()",
     {"error 1645: RESIGNAL when handler not active"}},
    // The server reads a routine's literals before its SET of NO_BACKSLASH_ESCAPES runs.
    {"LiteralsAfterASetOfNoBackslashEscapesKeepTheirEscapes",
     {"CREATE TABLE w (s VARCHAR(10))",
      "CREATE PROCEDURE d() BEGIN DELETE FROM w; SET sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES'); "
      "INSERT INTO w VALUES ('a\\b'); SELECT HEX(s) AS h, HEX('x\\ty') AS x FROM w; END"},
     {},
     "CALL d()",
     {"h,x:6108|780979"}},
    // A called procedure's first FOUND_ROWS() and ROW_COUNT() are what its caller's statements left.
    {"ACalleeReadsTheCountsItsCallerLeft",
     {"CREATE TABLE tc (id INT PRIMARY KEY, v INT)", "INSERT INTO tc VALUES (1, 0), (2, 0), (3, 0)",
      "CREATE PROCEDURE counts() SELECT FOUND_ROWS() AS f, ROW_COUNT() AS r",
      "CREATE PROCEDURE caller() BEGIN DECLARE x INT; SELECT id INTO x FROM tc WHERE id = 2; CALL counts(); "
      "UPDATE tc SET v = v + 1 WHERE id < 3; CALL counts(); END"},
     {},
     "CALL caller()",
     {"f,r:1|1", "f,r:1|2"}},
    // A 1172 handler reads the count of what the statement raised: the first row's warning and the
    // error.
    {"WarningCountInAHandlerAfterASecondRow",
     {"CREATE TABLE items (id INT PRIMARY KEY, price DECIMAL(17,4))",
      "INSERT INTO items VALUES (1, 9999999999999.9999), (2, 1), (3, 2)", "SET sql_mode = ''",
      "CREATE PROCEDURE wc() BEGIN DECLARE x, w INT DEFAULT 5; DECLARE c, d INT; "
      "DECLARE CONTINUE HANDLER FOR 1172 SET c = @@warning_count, d = @@error_count; "
      "SELECT CAST('1x' AS INT) INTO x FROM items; SELECT c, d, x; "
      "SELECT CAST('1x' AS INT), price INTO x, w FROM items; SELECT c, d, x, w; "
      "SELECT CAST('1x' AS INT) INTO x FROM items ORDER BY id; SELECT c, d, x; END"},
     {},
     "CALL wc()",
     {"c,d,x:2|1|1", "c,d,x,w:3|1|1|2147483647", "c,d,x:2|1|1"}},
    // Deeper than the debugger would go on its own stack, within what the server's default
    // thread_stack takes (30 frames).
    {"DeepRecursionTheServerTakes",
     {"CREATE PROCEDURE r(n INT) BEGIN DECLARE d INT DEFAULT n; IF n > 0 THEN CALL r(n - 1); "
      "ELSE SELECT n; END IF; END"},
     {"SET max_sp_recursion_depth = 255"},
     "CALL r(25)",
     {"n:0"}},
    // SIGNAL items the server refuses.
    {"SignalNullMessage",
     {"CREATE PROCEDURE s() SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = NULL"},
     {},
     "CALL s()",
     {"error 1231: Variable 'MESSAGE_TEXT' can't be set to the value of 'NULL'"}},
    {"SignalErrorNumberTooLarge",
     {"CREATE PROCEDURE s() BEGIN DECLARE n INT DEFAULT 65535; SIGNAL SQLSTATE '45000' SET MYSQL_ERRNO = n; "
      "END"},
     {},
     "CALL s()",
     {"error 1231: Variable 'MYSQL_ERRNO' can't be set to the value of '65535'"}},
    {"SignalErrorNumberZero",
     {"CREATE PROCEDURE s() BEGIN DECLARE n INT DEFAULT 0; SIGNAL SQLSTATE '45000' SET MYSQL_ERRNO = n; END"},
     {},
     "CALL s()",
     {"error 1231: Variable 'MYSQL_ERRNO' can't be set to the value of '0'"}},
    {"SignalErrorNumberNotANumber",
     {"CREATE PROCEDURE s() BEGIN DECLARE n VARCHAR(5) DEFAULT 'abc'; SIGNAL SQLSTATE '45000' SET "
      "MYSQL_ERRNO "
      "= n; END"},
     {},
     "CALL s()",
     {"error 1231: Variable 'MYSQL_ERRNO' can't be set to the value of 'abc'"}},
    {"SignalLargestErrorNumber",
     {"CREATE PROCEDURE s() BEGIN DECLARE n INT DEFAULT 65534; SIGNAL SQLSTATE '45000' SET MYSQL_ERRNO = n, "
      "MESSAGE_TEXT = 'own'; END"},
     {},
     "CALL s()",
     {"error 65534: own"}},
    {"SignalMessageTooLongWhenStrict",
     {"CREATE PROCEDURE s() BEGIN DECLARE m TEXT DEFAULT REPEAT('x', 600); SIGNAL SQLSTATE '45000' SET "
      "MESSAGE_TEXT = m; END"},
     {},
     "CALL s()",
     {"error 1648: Data too long for condition item 'MESSAGE_TEXT'"}},
    {"SignalMessageCutWhenNotStrict",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE s() BEGIN DECLARE m TEXT DEFAULT REPEAT('x', 600); SIGNAL SQLSTATE '45000' SET "
      "MESSAGE_TEXT = m; END"},
     {},
     "CALL s()",
     // Cut to 512 characters, of which a client receives 511.
     {"error 1644: " + kLongText.substr(0, 511)}},
    // One statement activates one handler, however many warnings it raised.
    {"ContinueHandlerOncePerStatement",
     {"CREATE TABLE tiny (a TINYINT, b TINYINT)",
      "CREATE PROCEDURE h() BEGIN DECLARE CONTINUE HANDLER FOR 1264 SELECT 'caught' AS c; DELETE FROM tiny; "
      "INSERT IGNORE INTO tiny VALUES (1000, 1000); SELECT COUNT(*) AS n FROM tiny; END"},
     {},
     "CALL h()",
     {"c:caught", "n:1"}},
    // An error a caller's handler takes ends nothing.
    {"CallersExitHandlerTakesTheError",
     {"CREATE PROCEDURE p1() INSERT INTO t VALUES (1, 'x')",
      "CREATE PROCEDURE p2() BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION SELECT 'caught' AS c; CALL p1(); "
      "SELECT 'missed' AS m; END"},
     {},
     "CALL p2()",
     {"c:caught"}},
    // Stores into locals follow the routine's sql_mode: cut or converted when it is not strict.
    {"NotStrictStoreCutsText",
     {"SET sql_mode = ''", "CREATE PROCEDURE c() BEGIN DECLARE x CHAR(3); SET x = 'abcdef'; SELECT x; END"},
     {},
     "CALL c()",
     {"x:abc"}},
    {"NotStrictStoreClampsNumbers",
     {"SET sql_mode = ''", "CREATE PROCEDURE c() BEGIN DECLARE x TINYINT; DECLARE y INT; SET x = 1000; SET y "
                           "= 'abc'; SELECT x, y; "
                           "END"},
     {},
     "CALL c()",
     {"x,y:127|0"}},
    {"NotStrictStoreWarnsOfWhatItCutOrClamped",
     {"SET sql_mode = ''", "CREATE PROCEDURE c() BEGIN DECLARE x CHAR(3); DECLARE t TINYINT; DECLARE i INT; "
                           "DECLARE v DECIMAL(3,1); "
                           "DECLARE u DECIMAL(3,1) UNSIGNED; "
                           "DECLARE CONTINUE HANDLER FOR 1265 SELECT 'cut' AS w; DECLARE CONTINUE HANDLER "
                           "FOR 1264 SELECT 'range' AS w; "
                           "DECLARE CONTINUE HANDLER FOR 1366 SELECT 'incorrect' AS w; "
                           "SET x = 'abcdef'; SET t = 1000; SET i = 'abc'; SET i = '12x'; SET v = 99.96; SET "
                           "v = -123; SET u = -1; "
                           "SET v = 99.94; SET x = 'ab   '; SELECT x, t, i, v, CAST(u AS CHAR) AS u; END"},
     {},
     "CALL c()",
     {"w:cut", "w:range", "w:incorrect", "w:cut", "w:range", "w:range", "w:range", "w:cut",
      "x,t,i,v,u:ab|127|12|99.9|0.0"}},
    // A BINARY(n) holds n bytes however it is stored: what is shorter ends in zero bytes.
    {"BinaryLocalIsPaddedWithZeros",
     {"CREATE TABLE b (v BINARY(3), w VARBINARY(5))", "INSERT INTO b VALUES ('a', 'xy')",
      "CREATE PROCEDURE c() BEGIN DECLARE b BINARY(4) DEFAULT 'ab'; DECLARE c BINARY(4); DECLARE d "
      "BINARY(4); "
      "DECLARE e BINARY(4); DECLARE f BINARY(2); DECLARE r CURSOR FOR SELECT v FROM b; "
      "DECLARE CONTINUE HANDLER FOR 1406 SELECT 'long' AS w; "
      "SELECT HEX(b) AS h, LENGTH(b) AS l, b = 'ab' AS short, b = 'ab\\0\\0' AS padded; "
      "SET c = 'x'; SELECT w INTO d FROM b; OPEN r; FETCH r INTO e; CLOSE r; SET f = ''; "
      "SELECT CONCAT_WS('|', HEX(c), HEX(d), HEX(e), HEX(f)) AS v; SET c = 5; SET d = 'ab  '; "
      "SELECT CONCAT_WS('|', HEX(c), HEX(d)) AS v; SET f = 'ab '; SELECT f IS NULL AS n; END"},
     {},
     "CALL c()",
     {"h,l,short,padded:61620000|4|0|1", "v:78000000|78790000|61000000|0000", "v:35000000|61622020", "w:long",
      "n:1"}},
    {"NotStrictDeclarationAndArgumentWarn",
     {"SET sql_mode = ''", "CREATE PROCEDURE a(IN s CHAR(2)) SELECT s",
      "CREATE PROCEDURE c() BEGIN DECLARE CONTINUE HANDLER FOR 1265 SELECT 'cut' AS w; "
      "BEGIN DECLARE x CHAR(2) DEFAULT 'xyz'; SELECT x; END; CALL a('abc'); END"},
     {},
     "CALL c()",
     {"w:cut", "x:xy", "s:ab", "w:cut"}},
    // A text of digits is an ENUM's index, spaces around it or not; other text names no member.
    {"EnumIndexesMayHaveSpacesAround",
     {"CREATE PROCEDURE e(t VARCHAR(10)) BEGIN DECLARE v ENUM('a','b'); DECLARE CONTINUE HANDLER FOR 1265 "
      "SELECT 'cut' AS w; SET v = t; SELECT v; END",
      "CREATE PROCEDURE c() BEGIN CALL e(' 2'); CALL e('02 '); CALL e('2x'); END"},
     {},
     "CALL c()",
     {"v:b", "v:b", "w:cut", "v:NULL"}},
    // Arguments are bound under the caller's sql_mode, whatever the called routine's.
    {"ArgumentsBindUnderTheCallersMode",
     {"SET sql_mode = ''", "CREATE FUNCTION nf(x TINYINT) RETURNS INT RETURN x",
      "SET sql_mode = 'STRICT_ALL_TABLES'", "CREATE FUNCTION sf(x TINYINT) RETURNS INT RETURN x",
      "CREATE PROCEDURE sp() BEGIN DECLARE v, w INT; DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET w = -2; "
      "SET v = nf(300); SET w = sf(300); SELECT v, w; END",
      "SET sql_mode = ''",
      "CREATE PROCEDURE np() BEGIN DECLARE v, w INT; SET v = nf(300); SET w = sf(300); "
      "SELECT v, w, @@warning_count AS c; END",
      "CREATE PROCEDURE c() BEGIN CALL sp(); CALL np(); END"},
     {},
     "CALL c()",
     {"v,w:NULL|-2", "v,w,c:127|127|1"}},
    // A FLOAT holds a single-precision float's range: beyond it a strict store fails, another clamps.
    {"NotStrictFloatClampsToItsRange",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE n() BEGIN DECLARE f FLOAT; DECLARE d DOUBLE; SET f = -1e300; SET d = 1e300; "
      "SELECT f < -3.4e38 AND f > -3.5e38 AS clamped, d, @@warning_count AS w; END"},
     {},
     "CALL n()",
     {"clamped,d,w:1|1E300|1"}},
    {"StrictFloatRefusesBeyondItsRange",
     {"CREATE PROCEDURE s() BEGIN DECLARE f FLOAT; SET f = 1e300; SELECT f; END"},
     {},
     "CALL s()",
     {"error 1264: Out of range value for column 'f' at row 0"}},
    // A character the local's character set lacks fails a strict store and is a "?" in another.
    {"NotStrictStoreMarksCharactersTheCharacterSetLacks",
     {"SET sql_mode = ''", "CREATE PROCEDURE n() BEGIN DECLARE a VARCHAR(5) CHARACTER SET ascii; DECLARE l "
                           "VARCHAR(5) CHARACTER SET "
                           "latin1; SET a = 'x\u00fc\u65e5'; SET l = 'a\u00fc\u20ac'; SELECT HEX(a) AS a, "
                           "HEX(l) AS l; SHOW WARNINGS; END"},
     {},
     "CALL n()",
     {"a,l:783F3F|61FC80",
      "Level,Code,Message:Warning|1366|Incorrect string value: '\\xC3\\xBC\\xE6\\x97\\xA5' for column "
      "``.``.`a` at row 0"}},
    {"StrictStoreRefusesCharactersTheCharacterSetLacks",
     {"CREATE PROCEDURE s() BEGIN DECLARE l VARCHAR(5) CHARACTER SET latin1; SET l = 'a\u65e5b'; SELECT l; "
      "END"},
     {},
     "CALL s()",
     {"error 1366: Incorrect string value: '\\xE6\\x97\\xA5b' for column ``.``.`l` at row 0"}},
    // A CAST to a DECIMAL too narrow for the value gives the type's limit and says so: an error where
    // a strict store takes it.
    {"NotStrictDecimalCastKeepsItsLimit",
     {"SET sql_mode = ''", "CREATE PROCEDURE n() BEGIN DECLARE d DECIMAL(10,2); DECLARE v VARCHAR(20); "
                           "SET d = CAST(12345 AS DECIMAL(4,1)); SET v = CAST(-12345 AS DECIMAL(4,1)); "
                           "SELECT CONCAT(d) AS d, v; SHOW WARNINGS; END"},
     {},
     "CALL n()",
     {"d,v:999.90|-999.9",
      "Level,Code,Message:Warning|1264|Out of range value for column '(null)' at row 0"}},
    {"StrictDecimalCastRefusesTheValue",
     {"CREATE PROCEDURE s() BEGIN DECLARE d DECIMAL(10,2); SET d = CAST(12345 AS DECIMAL(4,1)); SELECT d; "
      "END"},
     {},
     "CALL s()",
     {"error 1264: Out of range value for column '(null)' at row 0"}},
    // A CAST of text that is no date or time is NULL with the server's 1292, an error in a strict store.
    {"NotStrictTemporalCastOfNoDateIsNull",
     {"SET sql_mode = ''", "CREATE PROCEDURE n() BEGIN DECLARE a, c VARCHAR(30); SET a = CAST('2020-02-30' "
                           "AS DATE); SHOW WARNINGS; "
                           "SET c = CAST('25:99:00' AS TIME); SHOW WARNINGS; SELECT a, c; END"},
     {},
     "CALL n()",
     {"Level,Code,Message:Warning|1292|Incorrect datetime value: '2020-02-30'",
      "Level,Code,Message:Warning|1292|Incorrect time value: '25:99:00'", "a,c:NULL|NULL"}},
    {"StrictTemporalCastOfNoDateFails",
     {"CREATE PROCEDURE s() BEGIN DECLARE a VARCHAR(30); SET a = CAST('2020-02-30' AS DATE); SELECT a; END"},
     {},
     "CALL s()",
     {"error 1292: Incorrect datetime value: '2020-02-30'"}},
    {"StrictStoreRefusesDecimalOutOfRange",
     {"CREATE PROCEDURE c() BEGIN DECLARE v DECIMAL(1); SET v = 9.4; SET v = 10; SELECT v; END"},
     {"SET sql_mode = ''"},
     "CALL c()",
     {"error 1264: Out of range value for column 'v' at row 0"}},
    {"StrictStoreRefusesDecimalRoundedOutOfRange",
     {"CREATE PROCEDURE c() BEGIN DECLARE v DECIMAL(3,1) UNSIGNED; DECLARE CONTINUE HANDLER FOR 1264 "
      "SELECT 'range' AS w; SET v = 99.96; SET v = -0.01; SET v = -1; SELECT v; END"},
     {},
     "CALL c()",
     {"w:range", "w:range", "w:range", "v:NULL"}},
    {"StrictStoreCutsBlanksWithANote",
     {"CREATE PROCEDURE c() BEGIN DECLARE x CHAR(3); DECLARE y VARCHAR(3); DECLARE CONTINUE HANDLER FOR 1265 "
      "SELECT 'cut' AS w; SET x = 'ab    '; SELECT 'x' AS s; SET y = 'ab    '; SELECT CONCAT('[', x, '][', "
      "y, ']') AS b; END"},
     {},
     "CALL c()",
     {"s:x", "w:cut", "b:[ab][ab ]"}},
    {"StrictStoreRefusesTextTooLong",
     {"CREATE PROCEDURE c() BEGIN DECLARE x CHAR(3); SET x = 'abcdef'; SELECT x; END"},
     {"SET sql_mode = ''"},
     "CALL c()",
     {"error 1406: Data too long for column 'x' at row 0"}},
    {"DivisionByZeroIsNullWithoutItsFlag",
     {"SET sql_mode = 'STRICT_ALL_TABLES'",
      "CREATE PROCEDURE c() BEGIN DECLARE d INT DEFAULT 5; SET d = 1 / 0; SELECT d; END"},
     {},
     "CALL c()",
     {"d:NULL"}},
    {"DivisionByZeroIsAnErrorWithItsFlag",
     {"CREATE PROCEDURE c() BEGIN DECLARE d INT DEFAULT 5; SET d = 1 / 0; SELECT d; END"},
     {"SET sql_mode = ''"},
     "CALL c()",
     {"error 1365: Division by 0"}},
    // A SET or a condition the debugger evaluates with a query of its own leaves the counts of the
    // routine's last statement; a SELECT whose LIMIT reads a local sets FOUND_ROWS() all the same.
    {"ServerEvaluatedExpressionsLeaveTheStatementCounts",
     {"CREATE TABLE rc (n INT AUTO_INCREMENT PRIMARY KEY, w INT)",
      "CREATE PROCEDURE r() BEGIN DECLARE x BIGINT DEFAULT 0; DECLARE lim INT DEFAULT 1; DECLARE a, b, f "
      "BIGINT; INSERT INTO rc(w) VALUES (1), (2); SET x = LAST_INSERT_ID(); SET a = ROW_COUNT(); "
      "IF LAST_INSERT_ID() > 0 THEN SET b = ROW_COUNT(); END IF; "
      "SELECT SQL_CALC_FOUND_ROWS seq FROM seq_1_to_5 LIMIT lim; SET f = FOUND_ROWS(); SELECT a, b, f; END"},
     {},
     "CALL r()",
     {"seq:1", "a,b,f:2|2|5"}},
    // What the routine reads of its statements' counts is what its own statements left.
    {"StatementCountsSeeOnlyTheRoutinesStatements",
     {"CREATE TABLE n (k INT PRIMARY KEY, m INT)", "INSERT INTO n VALUES (1, 0), (2, 0), (3, 0)",
      "CREATE PROCEDURE r() BEGIN DECLARE x INT DEFAULT 0; DECLARE c INT; UPDATE n SET m = m + 1; SET x = 5; "
      "SELECT ROW_COUNT() AS rc, ROW_COUNT() + x AS rx; UPDATE n SET m = m + x WHERE k > 1; SET c = "
      "ROW_COUNT(); "
      "SELECT k FROM n WHERE k < 3; IF x > 0 THEN SELECT FOUND_ROWS() AS fr, c; END IF; "
      "SELECT k INTO x FROM n WHERE k = 3; SELECT ROW_COUNT() AS r2, FOUND_ROWS() AS f2; SELECT ROW_COUNT(); "
      "END"},
     {},
     "CALL r()",
     {"rc,rx:3|8", "k:1;2", "fr,c:2|2", "r2,f2:1|1", "ROW_COUNT():-1"}},
    // SHOW WARNINGS and @@warning_count read what the routine's own statements left: a statement that
    // reads no table keeps the list, one that does empties it, the debugger's round trips never touch it.
    {"RoutineReadsItsOwnWarnings",
     {"CREATE PROCEDURE w() BEGIN DECLARE v INT DEFAULT 1; SELECT CAST('10 ' AS UNSIGNED) + v AS s; "
      "SHOW WARNINGS; SET v = v + 1; SELECT @@warning_count AS w, v; SELECT id FROM t WHERE id = 0; "
      "SHOW WARNINGS; SELECT 1 / 0 AS a, 2 / 0 AS b; SELECT v; SHOW COUNT(*) WARNINGS; END"},
     {},
     "CALL w()",
     {"s:11", "Level,Code,Message:Note|1292|Truncated incorrect INTEGER value: '10 '", "w,v:1|2",
      "id:", "Level,Code,Message:", "a,b:NULL|NULL", "v:2", "@@session.warning_count:2"}},
    // An expression the server evaluates, a cursor's OPEN and a local's store leave their warnings
    // in the list, in place of what it held.
    {"ServerSideExpressionLeavesItsWarnings",
     {"CREATE PROCEDURE w() BEGIN DECLARE v INT DEFAULT 1; SELECT 1 / 0 AS z; SET v = (SELECT CAST('10 ' AS "
      "UNSIGNED) FROM t LIMIT 1); SHOW WARNINGS; SELECT @@warning_count AS n; END"},
     {},
     "CALL w()",
     {"z:NULL", "Level,Code,Message:Note|1292|Truncated incorrect INTEGER value: '10 '", "n:1"}},
    {"CursorOpenLeavesItsWarnings",
     {"CREATE PROCEDURE w() BEGIN DECLARE v INT DEFAULT 1; DECLARE c CURSOR FOR SELECT CAST('10 ' AS "
      "UNSIGNED) FROM t WHERE id < 3; SELECT 1 / 0 AS z; OPEN c; SHOW WARNINGS; FETCH c INTO v; SELECT "
      "@@warning_count AS n; CLOSE c; END"},
     {},
     "CALL w()",
     {"z:NULL",
      "Level,Code,Message:Note|1292|Truncated incorrect INTEGER value: '10 ';Note|1292|Truncated incorrect "
      "INTEGER value: '10 '",
      "n:2"}},
    {"LocalStoreLeavesItsWarning",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE w() BEGIN DECLARE x CHAR(3); DECLARE t TINYINT; SET x = 'abcdef'; SHOW WARNINGS; "
      "SET t = 1000; SET t = 'a'; SHOW WARNINGS; SELECT @@warning_count AS n; END"},
     {},
     "CALL w()",
     {"Level,Code,Message:Warning|1265|Data truncated for column 'x' at row 0",
      "Level,Code,Message:Warning|1366|Incorrect integer value: 'a' for column ``.``.`t` at row 0", "n:1"}},
    // The message quotes a long value cut as the server cuts it, by bytes on a character boundary.
    {"LocalStoreWarningQuotesALongValueCut",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE w() BEGIN DECLARE i INT; SET i = REPEAT('x', 128); SHOW WARNINGS; SET i = "
      "REPEAT('\xC3\xA9', 70); SHOW WARNINGS; END"},
     {},
     "CALL w()",
     {"Level,Code,Message:Warning|1366|Incorrect integer value: '" + std::string(128, 'x') +
          "' for column ``.``.`i` at row 0",
      "Level,Code,Message:Warning|1366|Incorrect integer value: '" + Repeated("\xC3\xA9", 62) +
          "...' for column ``.``.`i` at row 0"}},
    // A handler's statements read the condition it handles, an error as an error; after them the
    // routine reads none.
    {"HandlerReadsTheConditionItHandles",
     {"CREATE PROCEDURE h() BEGIN DECLARE x INT; DECLARE c CURSOR FOR SELECT id FROM t WHERE id = 1; "
      "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN SHOW WARNINGS; SELECT @@error_count AS e, "
      "@@warning_count AS w; END; "
      "DECLARE CONTINUE HANDLER FOR SQLWARNING BEGIN SHOW WARNINGS; SELECT @@error_count AS e, "
      "@@warning_count AS w; END; "
      "DECLARE CONTINUE HANDLER FOR NOT FOUND BEGIN SHOW WARNINGS; SELECT @@error_count AS e, "
      "@@warning_count AS w; END; "
      "SELECT 1 / 0 AS q; SELECT @@warning_count AS later; INSERT INTO t VALUES (1, 'x'); SHOW WARNINGS; "
      "OPEN c; FETCH c INTO x; FETCH c INTO x; SELECT @@error_count AS later; END"},
     {},
     "CALL h()",
     {"q:NULL", "Level,Code,Message:Warning|1365|Division by 0", "e,w:0|1", "later:0",
      "Level,Code,Message:Error|1062|Duplicate entry '1' for key 'PRIMARY'", "e,w:1|1", "Level,Code,Message:",
      "Level,Code,Message:Error|1329|No data - zero rows fetched, selected, or processed", "e,w:1|1",
      "later:0"}},
    // A statement that writes a local and warns: the local has its value when the warning is listed
    // or handled.
    {"WriterThatWarns",
     {"SET sql_mode = ''", "CREATE PROCEDURE ww() BEGIN DECLARE v INT; DECLARE h INT DEFAULT 0; "
                           "SELECT CAST('3x' AS SIGNED) INTO v FROM t WHERE id = 1; SHOW WARNINGS; SELECT v, "
                           "@@warning_count AS w; "
                           "BEGIN DECLARE CONTINUE HANDLER FOR SQLWARNING SET h = v; "
                           "SELECT CAST('4x' AS SIGNED) INTO v FROM t WHERE id = 1; END; SELECT h, v; END"},
     {},
     "CALL ww()",
     {"Level,Code,Message:Warning|1292|Truncated incorrect INTEGER value: '3x'", "v,w:3|1", "h,v:4|4"}},
    // The condition is in the list for a handler statement that reads it after local ones; a handler
    // of local statements alone leaves no list behind either.
    {"HandlerReadsTheConditionAfterLocalStatements",
     {"CREATE PROCEDURE k() BEGIN DECLARE n INT DEFAULT 0; "
      "BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION SET n = n + 10; INSERT INTO t VALUES (1, 'x'); END; "
      "SELECT n, @@error_count AS e; SHOW WARNINGS; "
      "BEGIN DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN SET n = n + 1; IF n > 0 THEN SHOW WARNINGS; "
      "END IF; END; INSERT INTO t VALUES (1, 'x'); END; SELECT n, @@warning_count AS w; END"},
     {},
     "CALL k()",
     {"n,e:10|0", "Level,Code,Message:",
      "Level,Code,Message:Error|1062|Duplicate entry '1' for key 'PRIMARY'", "n,w:11|0"}},
    // A stored function's warnings stay inside it and empty the caller's list; one without warnings
    // keeps it.
    {"StoredFunctionWarningsStayInside",
     {"CREATE FUNCTION f() RETURNS INT BEGIN DECLARE x INT; SET x = (SELECT CAST('5 ' AS UNSIGNED)); RETURN "
      "x; "
      "END",
      "CREATE FUNCTION g() RETURNS INT RETURN 3",
      "CREATE PROCEDURE w() BEGIN DECLARE v INT DEFAULT 1; SELECT 1 / 0 AS z; SELECT g() AS r; SHOW "
      "WARNINGS; SELECT 2 / 0 AS y; SET v = g(); SHOW WARNINGS; SET v = f(); SHOW WARNINGS; END"},
     {},
     "CALL w()",
     {"z:NULL", "r:3", "Level,Code,Message:Warning|1365|Division by 0", "y:NULL",
      "Level,Code,Message:Warning|1365|Division by 0", "Level,Code,Message:"}},
    {"HandledWarningLeavesNone",
     {"CREATE PROCEDURE w() BEGIN DECLARE h INT DEFAULT 0; DECLARE CONTINUE HANDLER FOR SQLWARNING SET h = h "
      "+ "
      "1; SELECT 1 / 0 AS q; SELECT h, @@warning_count AS w; SHOW WARNINGS; END"},
     {},
     "CALL w()",
     {"q:NULL", "h,w:1|0", "Level,Code,Message:"}},
    // Locals inside EXPLAIN are the routine's like anywhere else; DESCRIBE of a table stays as written.
    {"ExplainSeesLocals",
     {"CREATE PROCEDURE x() BEGIN DECLARE v INT DEFAULT 2; EXPLAIN SELECT id FROM t WHERE id = v; "
      "EXPLAIN EXTENDED SELECT v + 1 AS w; DESCRIBE t id; END"},
     {},
     "CALL x()",
     {"id,select_type,table,type,possible_keys,key,key_len,ref,rows,Extra:1|SIMPLE|t|const|PRIMARY|PRIMARY|4|"
      "const|1|Using index",
      "id,select_type,table,type,possible_keys,key,key_len,ref,rows,filtered,Extra:1|SIMPLE|NULL|NULL|NULL|"
      "NULL|NULL|NULL|NULL|NULL|No tables used",
      "Field,Type,Null,Key,Default,Extra:id|int(11)|NO|PRI|NULL|"}},
    // A DOUBLE reaches the server with every digit it has; a FLOAT as the float it is.
    {"DoublesReachTheServerWhole",
     {"CREATE PROCEDURE d() BEGIN DECLARE x DOUBLE DEFAULT 0.1; DECLARE f FLOAT DEFAULT 3.14; "
      "SET x = x + 0.2; SELECT x = 0.1e0 + 0.2e0 AS same, f, f * 2 AS f2, x * 3 AS x3; END"},
     {},
     "CALL d()",
     {"same,f,f2,x3:1|3.14|6.28000020980835|0.9000000000000001"}},
    // A FLOAT holds a single-precision number, which reads as a double everywhere but where the
    // server shows a FLOAT.
    {"FloatLocalHoldsASinglePrecisionNumber",
     {"CREATE PROCEDURE d() BEGIN DECLARE f FLOAT DEFAULT 0.1; DECLARE d DOUBLE; DECLARE v VARCHAR(40); "
      "DECLARE g FLOAT; DECLARE k INT DEFAULT 0; "
      "IF f = 0.1 THEN SET k = 1; END IF; SET d = f; SET v = f; SELECT k, d, v; SET v = f * 3; "
      "SET g = 16777217; SET d = g; SELECT v, d, f = 0.1 AS eq, f, CONCAT(f) AS c; END"},
     {},
     "CALL d()",
     {"k,d,v:0|0.10000000149011612|0.10000000149011612",
      "v,d,eq,f,c:0.30000000447034836|16777216|0|0.1|0.1"}},
    // An unsigned local stays unsigned in what the server computes with it.
    {"UnsignedLocalStaysUnsignedOnTheServer",
     {"CREATE PROCEDURE d() BEGIN DECLARE u TINYINT UNSIGNED DEFAULT 200; DECLARE k INT DEFAULT 0; "
      "DECLARE v VARCHAR(40) DEFAULT 'x'; DECLARE w VARCHAR(40); DECLARE CONTINUE HANDLER FOR 1690 SET k = k "
      "+ 1; "
      "SET v = CONCAT(u - 300); SET w = CONCAT(u - 100, '|', u + 1); SELECT k, v, w; END"},
     {},
     "CALL d()",
     {"k,v,w:1|NULL|100|201"}},
    // The texts and values of prepared statements read locals, as do the values of server settings.
    {"PreparedStatementsReadLocals",
     {"CREATE PROCEDURE p() BEGIN DECLARE q VARCHAR(100) DEFAULT 'SELECT ? + 1 AS n'; DECLARE a INT DEFAULT "
      "41; "
      "PREPARE st FROM q; EXECUTE st USING a; DEALLOCATE PREPARE st; SET q = CONCAT('SELECT ', a, ' AS m'); "
      "EXECUTE IMMEDIATE q; EXECUTE IMMEDIATE 'SELECT ? AS k' USING a * 2; END"},
     {},
     "CALL p()",
     {"n:42", "m:41", "k:82"}},
    {"ServerSettingsReadLocals",
     {"CREATE PROCEDURE s() BEGIN DECLARE m VARCHAR(50) DEFAULT 'ANSI_QUOTES'; DECLARE old VARCHAR(500) "
      "DEFAULT @@sql_mode; SET SESSION sql_mode = m, @u := LENGTH(m); SELECT @@sql_mode AS s, @u AS u; "
      "SET LOCAL sql_mode = old; SELECT @@sql_mode = old AS back; END"},
     {},
     "CALL s()",
     {"s,u:ANSI_QUOTES|11", "back:1"}},
    // A local keeps its name and, where CAST has its type, its type: as a column of CREATE TABLE ...
    // AS SELECT and in the scale of what is computed from it.
    {"LocalsKeepTheirNameAndType",
     {"CREATE PROCEDURE k(p DECIMAL(4,1)) BEGIN DECLARE v DECIMAL(6,3) DEFAULT 1.5; DECLARE u BIGINT "
      "UNSIGNED DEFAULT 5; "
      "DECLARE d DATETIME(2) DEFAULT '2020-01-02 03:04:05'; DECLARE f DOUBLE DEFAULT 0.5; "
      "DROP TABLE IF EXISTS k; CREATE TABLE k AS SELECT v, v / 3, u, d, f, (SELECT v) AS s, `v`, p; "
      "SELECT COLUMN_NAME AS c, COLUMN_TYPE AS t FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
      "DATABASE() AND TABLE_NAME = 'k' ORDER BY ORDINAL_POSITION; "
      "SELECT CONCAT_WS('|', v / 3, v * v, u + 1, d + INTERVAL 1 SECOND, f / 4, p / 2) AS x FROM k; END"},
     {},
     "CALL k(2.25)",
     {"c,t:v|decimal(6,3);v / 3|decimal(10,7);u|bigint(20) unsigned;d|datetime(2);f|double;s|decimal(6,3);"
      "`v`|decimal(6,3);p|decimal(4,1)",
      // As text, which every connection shows alike.
      "x:0.5000000|2.250000|6|2020-01-02 03:04:06.00|0.125|1.15000"}},
    // A local LIMIT count reads as the server reads it: negatives wrap to huge unsigned counts, NULL is 0.
    {"LimitWithNegativeAndNullLocals",
     {"CREATE PROCEDURE l(a INT, b INT) SELECT id FROM t ORDER BY id LIMIT a, b",
      "CREATE PROCEDURE c() BEGIN CALL l(-1, 2); CALL l(1, -1); CALL l(NULL, 2); CALL l(0, NULL); END"},
     {},
     "CALL c()",
     {"id:", "id:2;3", "id:1;2", "id:"}},
    // An OUT value written back to a user variable keeps its type.
    {"OutValueKeepsUnsigned",
     {"CREATE PROCEDURE u(OUT o INT UNSIGNED) SET o = 5",
      "CREATE PROCEDURE w() BEGIN CALL u(@x); SELECT @x - 10 AS d; END"},
     {},
     "CALL w()",
     {"error 1690: BIGINT UNSIGNED value is out of range in '@`x` - 10'"}},
    // Text read as a number: a strict store fails with the server's 1292, whatever reads it.
    {"StrictStoreOfTextInArithmetic",
     {"CREATE PROCEDURE n() BEGIN DECLARE x INT; SET x = '3' + 'a'; SELECT x; END"},
     {},
     "CALL n()",
     {"error 1292: Truncated incorrect DOUBLE value: 'a'"}},
    {"StrictStoreOfTextWithADanglingExponent",
     {"CREATE PROCEDURE n() BEGIN DECLARE d DOUBLE; SET d = -'1e' * 2; SELECT d; END"},
     {},
     "CALL n()",
     {"error 1292: Truncated incorrect DOUBLE value: '1e'"}},
    {"StrictStoreOfEmptyTextInADefault",
     {"CREATE PROCEDURE n() BEGIN DECLARE d DOUBLE DEFAULT '' + 1; SELECT d; END"},
     {},
     "CALL n()",
     {"error 1292: Truncated incorrect DOUBLE value: ''"}},
    {"StrictStoreOfTextCastToSigned",
     {"CREATE PROCEDURE n() BEGIN DECLARE x INT; SET x = CAST(' 12abc' AS SIGNED); SELECT x; END"},
     {},
     "CALL n()",
     {"error 1292: Truncated incorrect INTEGER value: ' 12abc'"}},
    {"StrictStoreOfTextComparedWithAnInteger",
     {"CREATE PROCEDURE n() BEGIN DECLARE s VARCHAR(5) DEFAULT '3a'; DECLARE x INT; SET x = (s = 3); "
      "SELECT x; END"},
     {},
     "CALL n()",
     {"error 1292: Truncated incorrect DECIMAL value: '3a'"}},
    {"StrictStoreWithoutDivisionErrors",
     {"SET sql_mode = 'STRICT_ALL_TABLES'",
      "CREATE PROCEDURE n() BEGIN DECLARE x INT; SET x = 5 DIV 'a'; END"},
     {},
     "CALL n()",
     {"error 1292: Truncated incorrect DECIMAL value: 'a'"}},
    // Blanks after a number are a note, which fails no strict store; a condition only warns.
    {"TextReadAsNumberWarnsOutsideStrictStores",
     {"CREATE PROCEDURE n() BEGIN DECLARE u BIGINT UNSIGNED; DECLARE s VARCHAR(5) DEFAULT '3a'; "
      "SET u = CAST('5 ' AS UNSIGNED) + ('12 ' = 12); "
      "IF s = 3.0 AND u THEN SELECT u; END IF; SHOW WARNINGS; END"},
     {},
     "CALL n()",
     {"u:6", "Level,Code,Message:Warning|1292|Truncated incorrect DOUBLE value: '3a'"}},
    {"TextReadAsNumberInListsAndRanges",
     {"SET sql_mode = ''", "CREATE PROCEDURE n() BEGIN DECLARE s VARCHAR(5) DEFAULT '3a'; "
                           "SELECT s IN ('x', 3) AS i; SET @i = s IN ('x', 3); SHOW WARNINGS; "
                           "IF s BETWEEN 1 AND 5 THEN SHOW WARNINGS; END IF; "
                           "IF NOT 'abc' THEN SHOW WARNINGS; END IF; END"},
     {},
     "CALL n()",
     {"i:1", "Level,Code,Message:Warning|1292|Truncated incorrect DECIMAL value: '3a'",
      "Level,Code,Message:Warning|1292|Truncated incorrect DECIMAL value: '3a'",
      "Level,Code,Message:Warning|1292|Truncated incorrect DOUBLE value: 'abc'"}},
    {"TextReadAsNumberWarnsWhenNotStrict",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE n() BEGIN DECLARE x INT; SET x = '3' + 'a'; SELECT x; SHOW WARNINGS; END"},
     {},
     "CALL n()",
     {"x:3", "Level,Code,Message:Warning|1292|Truncated incorrect DOUBLE value: 'a'"}},
    // The routine runs under the sql_mode it was created under, whatever the session's.
    {"RoutineKeepsItsSqlMode",
     {"SET sql_mode = 'PIPES_AS_CONCAT'", "CREATE PROCEDURE m() SELECT 'a' || 'b' AS c, @@sql_mode AS mode"},
     {"SET sql_mode = 'STRICT_ALL_TABLES'"},
     "CALL m()",
     {"c,mode:ab|PIPES_AS_CONCAT"}},
    // A DOUBLE turned into text is written as the server writes it, small numbers in full.
    {"DoubleIntoTextAsTheServerWritesIt",
     {"CREATE PROCEDURE d() BEGIN DECLARE db DOUBLE; DECLARE a, b, c VARCHAR(60); "
      "SET db = 0.000001234; SET a = db; SET db = 1e-16; SET b = db; SET db = 1e15; SET c = db; "
      "SELECT a, b, c; END"},
     {},
     "CALL d()",
     {"a,b,c:0.000001234|1e-16|1e15"}},
};

// Stores into DATE, DATETIME, TIMESTAMP and TIME locals keep what the server keeps and say what it says.
const TBothWaysCase kTemporalCases[] = {
    // CAST to a time or a date and time keeps the fraction digits it names, none by default.
    {"CastKeepsTheFractionDigitsItNames",
     {"CREATE PROCEDURE d() BEGIN DECLARE dt3 DATETIME(3) DEFAULT '2024-02-29 23:59:59.123'; "
      "DECLARE t6 TIME(6) DEFAULT '-10:00:00.987654'; DECLARE a, b, c, e VARCHAR(40); "
      "SET a = CAST(dt3 AS TIME); SET b = CAST(dt3 AS DATETIME); SET c = CAST(t6 AS TIME(2)); "
      "SET e = CAST(dt3 AS TIME(1)); SELECT a, b, c, e; END"},
     {},
     "CALL d()",
     {"a,b,c,e:23:59:59|2024-02-29 23:59:59|-10:00:00.98|23:59:59.1"}},
    // A time stored into a date and time is today's date at that time, also beyond 24 hours.
    {"TimeIntoDateTimeIsTodayAtThatTime",
     {"CREATE PROCEDURE d() BEGIN DECLARE t TIME; DECLARE dt DATETIME; SET t = '10:00:00'; SET dt = t; "
      "SELECT dt = CONCAT(CURRENT_DATE, ' 10:00:00') AS today; SET t = '838:59:59'; SET dt = t; "
      "SELECT TIMESTAMPDIFF(MINUTE, CURRENT_DATE, dt) AS m; END"},
     {},
     "CALL d()",
     {"today:1", "m:50339"}},
    // So is a time the debugger casts to a date and time or a date itself.
    {"TimeCastToDateTimeIsTodayAtThatTime",
     {"CREATE PROCEDURE d() BEGIN DECLARE t TIME DEFAULT '10:00:00'; DECLARE t1 TIME(1) DEFAULT "
      "'-30:20:10.5'; "
      "DECLARE d DATETIME; DECLARE e DATE; DECLARE a6 DATETIME(6); "
      "SET d = CAST(t AS DATETIME); SET e = CAST(t AS DATE); SET a6 = CAST(t1 AS DATETIME); "
      "SELECT d = CONCAT(CURRENT_DATE, ' 10:00:00') AS d, e = CURRENT_DATE AS e, "
      "TIMESTAMPDIFF(MINUTE, CURRENT_DATE, a6) AS m; END"},
     {},
     "CALL d()",
     {"d,e,m:1|1|-1820"}},
    // A value the server computes with a fraction keeps only the digits the local's type has.
    {"ServerComputedFractionIsCutToTheLocalsDigits",
     {"CREATE PROCEDURE d() BEGIN DECLARE dt3 DATETIME(3) DEFAULT '2024-02-29 23:59:59.123'; "
      "DECLARE dt DATETIME DEFAULT '2024-01-31 00:00:00'; DECLARE dt2 DATETIME; DECLARE t2 TIME; "
      "DECLARE t1 TIME(1); DECLARE r1, r2, r3, r4, r5 VARCHAR(100); "
      "SET dt2 = DATE_ADD(dt3, INTERVAL 0 SECOND); SET r1 = dt2; SET r2 = (dt2 = '2024-02-29 23:59:59'); "
      "SET t2 = SEC_TO_TIME(1.5); SET r3 = t2; SET t2 = TIMEDIFF(dt3, dt); SET r4 = t2; "
      "SET t1 = TIMEDIFF(dt3, dt); SET r5 = t1; SELECT r1, r2, r3, r4, r5; END"},
     {},
     "CALL d()",
     {"r1,r2,r3,r4,r5:2024-02-29 23:59:59|1|00:00:01|719:59:59|719:59:59.1"}},
    {"StrictDateStoreRefusesAnImpossibleDay",
     {"CREATE PROCEDURE d() BEGIN DECLARE x DATE; SET x = '2020-02-30'; SELECT x; END"},
     {},
     "CALL d()",
     {"error 1292: Incorrect date value: '2020-02-30' for column ``.``.`x` at row 0"}},
    {"StrictDateTimeDefaultRefusesAPartialDate",
     {"CREATE PROCEDURE d() BEGIN DECLARE x DATETIME DEFAULT '2020-02'; SELECT x; END"},
     {},
     "CALL d()",
     {"error 1292: Incorrect datetime value: '2020-02' for column ``.``.`x` at row 0"}},
    {"StrictTimestampStoreRefusesText",
     {"CREATE PROCEDURE d() BEGIN DECLARE x TIMESTAMP; SET x = CONCAT('ab', 'c'); SELECT x; END"},
     {},
     "CALL d()",
     {"error 1292: Incorrect datetime value: 'abc' for column ``.``.`x` at row 0"}},
    {"StrictTimeStoreRefusesHoursBeyondItsRange",
     {"CREATE PROCEDURE d() BEGIN DECLARE x TIME; SET x = '25:00:00'; SET @x = x; SET x = '900:00:00'; END"},
     {},
     "CALL d()",
     {"error 1292: Incorrect time value: '900:00:00' for column ``.``.`x` at row 0"}},
    {"StrictStoresTakeNumbersAsDates",
     {"CREATE PROCEDURE d() BEGIN DECLARE x DATE; DECLARE y DATETIME; DECLARE z DATE; "
      "SET x = 20200102030405; SET x = 20200102; SET y = 20200102030405; SET z = 123; "
      "SELECT x, y, z; END"},
     {},
     "CALL d()",
     // The note of the cut time part reads as a warning in the debugger (README says so).
     {"x,y,z:2020-01-02|2020-01-02 03:04:05|2000-01-23"}},
    // A TIME computed beyond its range warns, which fails a strict store into any local.
    {"StrictStoreRefusesATimeComputedBeyondItsRange",
     {"CREATE PROCEDURE d() BEGIN DECLARE t TIME DEFAULT '01:00:00'; DECLARE v VARCHAR(40) DEFAULT 'x'; "
      "DECLARE a DATETIME DEFAULT '2024-02-29 23:59:59'; DECLARE CONTINUE HANDLER FOR 1292 SHOW WARNINGS; "
      "SET t = SEC_TO_TIME(99999999); SET v = TIMEDIFF(a, '2024-01-01 00:00:00'); SELECT t, v; "
      "SET v = SEC_TO_TIME(100); SELECT v; END"},
     {},
     "CALL d()",
     {"Level,Code,Message:Error|1292|Truncated incorrect seconds value: '99999999'",
      "Level,Code,Message:Error|1292|Truncated incorrect time value: '1439:59:59'", "t,v:NULL|NULL",
      "v:00:01:40"}},
    {"NotStrictStoreClampsATimeComputedBeyondItsRange",
     {"SET sql_mode = ''", "CREATE PROCEDURE d() BEGIN DECLARE t TIME; DECLARE v VARCHAR(40); "
                           "SET t = SEC_TO_TIME(99999999); SHOW WARNINGS; SET v = SEC_TO_TIME(-99999999); "
                           "SELECT t, v; END"},
     {},
     "CALL d()",
     {"Level,Code,Message:Warning|1292|Truncated incorrect seconds value: '99999999'",
      "t,v:838:59:59|-838:59:59"}},
    {"NotStrictTemporalStoresWarnAndKeepZeros",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE d() BEGIN DECLARE x DATE; DECLARE y DATETIME; DECLARE t TIME; "
      "DECLARE CONTINUE HANDLER FOR 1265 SELECT 'cut' AS w; DECLARE CONTINUE HANDLER FOR 1264 SELECT "
      "'range' AS w; SET x = '2020-02-30'; SET y = 'abc'; SET t = '900:00:00'; SELECT CONCAT_WS('|', x, y, "
      "t) AS v; END"},
     {},
     "CALL d()",
     {"w:cut", "w:cut", "w:range", "v:0000-00-00|0000-00-00 00:00:00|838:59:59"}},
    {"NotStrictTemporalStoreLeavesItsWarning",
     {"SET sql_mode = ''", "CREATE PROCEDURE d() BEGIN DECLARE x DATE; SET x = '2020-13-01'; SHOW WARNINGS; "
                           "SELECT CAST(x AS CHAR) AS x; END"},
     {},
     "CALL d()",
     {"Level,Code,Message:Warning|1265|Data truncated for column 'x' at row 0", "x:0000-00-00"}},
    // A store that says nothing keeps the list.
    {"TemporalStoreWithoutWarningsKeepsTheList",
     {"CREATE PROCEDURE d() BEGIN DECLARE x DATE; SELECT 1 / 0 AS z; SET x = '2020-01-02'; SHOW WARNINGS; "
      "END"},
     {},
     "CALL d()",
     {"z:NULL", "Level,Code,Message:Warning|1365|Division by 0"}},
    // A store the server refuses leaves the variable NULL, whatever its type.
    {"StrictTemporalStoreErrorGoesToAHandler",
     {"CREATE PROCEDURE d() BEGIN DECLARE x DATE DEFAULT '2020-01-01'; DECLARE CONTINUE HANDLER FOR 1292 "
      "SELECT 'bad' AS w; SET x = '2020-02-30'; SELECT x; END"},
     {},
     "CALL d()",
     {"w:bad", "x:NULL"}},
    {"FailedValueLeavesNull",
     {"CREATE PROCEDURE d() BEGIN DECLARE x INT DEFAULT 5; DECLARE s VARCHAR(5) DEFAULT 'abc'; "
      "DECLARE r INT DEFAULT 7; DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END; SET @u = 3; "
      "SET x = (SELECT 1 UNION SELECT 2); SET r = CASE s WHEN 1 THEN 1 ELSE 2 END; "
      "SET @u = (SELECT 1 UNION SELECT 2); SELECT x, r, @u AS u; END"},
     {},
     "CALL d()",
     {"x,r,u:NULL|NULL|3"}},
    {"RefusedStoreLeavesNull",
     {"CREATE PROCEDURE d() BEGIN DECLARE x INT DEFAULT 5; DECLARE CONTINUE HANDLER FOR 1264 "
      "SELECT 'bad' AS w; SET x = 1e20; SELECT x; END"},
     {},
     "CALL d()",
     {"w:bad", "x:NULL"}},
    // Values as text, which every connection shows alike.
    // Fractional seconds: as many digits as the type has, the rest cut (the server rounds only with
    // TIME_ROUND_FRACTIONAL), through DEFAULT, SET, INTO, arithmetic and the server's statements.
    {"FractionalSecondsKeepTheirDigits",
     {"CREATE PROCEDURE f() BEGIN DECLARE a DATETIME(6) DEFAULT '9999-12-31 23:59:59.999999'; "
      "DECLARE b DATETIME(2) DEFAULT '2020-01-02 03:04:05.678'; DECLARE c TIME(3); DECLARE d TIMESTAMP(4); "
      "DECLARE e DATETIME(3); DECLARE n DECIMAL(20,6); "
      "SET c = '-10:11:12.98765'; SELECT '2020-01-02 10:11:12.123456789' INTO d; SET e = a; "
      "SET n = b + 1; SELECT CONCAT_WS('|', a, b, c, d, e, n, a + 0) AS v, CONCAT(a, '|', b) AS t; "
      "SELECT COUNT(*) AS k FROM t WHERE a = '9999-12-31 23:59:59.999999' AND b > '2020-01-02 03:04:05.66'; "
      "END"},
     {},
     "CALL f()",
     {"v,t:9999-12-31 23:59:59.999999|2020-01-02 03:04:05.67|-10:11:12.987|"
      "2020-01-02 10:11:12.1234|9999-12-31 23:59:59.999|20200102030406.670000|99991231235959.999999|"
      "9999-12-31 23:59:59.999999|2020-01-02 03:04:05.67",
      "k:3"}},
    {"FractionalSecondsComeBackFromServerStatements",
     {"CREATE PROCEDURE f() BEGIN DECLARE a DATETIME(6) DEFAULT '2020-01-02 03:04:05.123456'; "
      "DECLARE e DATETIME(6); DECLARE g TIME(5); DECLARE h DATETIME(1); "
      "SELECT MAX(x), MAX(x), MAX(TIMEDIFF(x, '2020-01-02 00:00:00')) INTO e, h, g FROM (SELECT a AS x "
      "FROM t) q; SET a = (SELECT a + INTERVAL 1 MICROSECOND); SELECT CONCAT_WS('|', a, e, g, h, e < a) AS "
      "v; END"},
     {},
     "CALL f()",
     {"v:2020-01-02 03:04:05.123457|2020-01-02 03:04:05.123456|03:04:05.12345|"
      "2020-01-02 03:04:05.1|1"}},
    {"FractionalSecondsRoundWithTheirFlag",
     {"SET sql_mode = 'TIME_ROUND_FRACTIONAL'",
      "CREATE PROCEDURE f() BEGIN DECLARE b DATETIME(2) DEFAULT '2020-01-02 03:04:05.678'; "
      "DECLARE c TIME(1); SET c = 1.96; SELECT CONCAT_WS('|', b, c) AS v; END"},
     {},
     "CALL f()",
     {"v:2020-01-02 03:04:05.68|00:00:02.0"}},
    // Statements run on the server store into temporal locals as the server's own stores do.
    {"StrictSelectIntoRefusesTextThatIsNoDate",
     {"CREATE PROCEDURE d() BEGIN DECLARE x DATE; SELECT 'x' INTO x; SELECT x; END"},
     {},
     "CALL d()",
     {"error 1292: Incorrect date value: 'x' for column ``.``.`x` at row 1"}},
    {"NotStrictSelectIntoWarnsAndKeepsZeros",
     {"SET sql_mode = ''", "CREATE PROCEDURE d() BEGIN DECLARE x DATE; SELECT 'x' INTO x; SHOW WARNINGS; "
                           "SELECT CAST(x AS CHAR) AS x; END"},
     {},
     "CALL d()",
     {"Level,Code,Message:Warning|1265|Data truncated for column 'x' at row 1", "x:0000-00-00"}},
    {"StrictFetchRefusesAnImpossibleDay",
     {"CREATE PROCEDURE d() BEGIN DECLARE x DATE; DECLARE c CURSOR FOR SELECT '2020-02-30'; OPEN c; "
      "FETCH c INTO x; SELECT x; END"},
     {},
     "CALL d()",
     {"error 1292: Incorrect date value: '2020-02-30' for column ``.``.`x` at row 1"}},
    {"SelectIntoCutsFractionsToTheLocalsDigits",
     {"CREATE TABLE s (v DATETIME(6))", "INSERT INTO s VALUES ('2020-01-02 03:04:05.678901')",
      "CREATE PROCEDURE d() BEGIN DECLARE x DATETIME(2); DECLARE y DATETIME(2); SELECT v, v INTO x, y FROM "
      "s; "
      "SET y = y + INTERVAL 0 SECOND; SELECT CONCAT_WS('|', x, y, x = y) AS v; END"},
     {},
     "CALL d()",
     {"v:2020-01-02 03:04:05.67|2020-01-02 03:04:05.67|1"}},
};

class ServerSemanticsTest : public testing::TestWithParam<TBothWaysCase> {};

TEST_P(ServerSemanticsTest, DebuggerCallsAsTheServerDoes) {
    const TBothWaysCase& c = GetParam();
    ExpectCallAsOnTheServer(std::string("sem_") + c.name, c.setup, c.session, c.call, {}, c.expected, false);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerSemanticsTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Temporal, ServerSemanticsTest, testing::ValuesIn(kTemporalCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace engine

namespace engine {
namespace {

// Locals reach the server's statements with their declared types, NULL included.
const TBothWaysCase kMirroredTypeCases[] = {
    // A NULL local is no binary string: IFNULL(v, 'A') compares under the local's collation.
    {"NullLocalKeepsItsType",
     {"CREATE TABLE c (code VARCHAR(10), qty INT)", "INSERT INTO c (code) VALUES ('a'), ('b')",
      "CREATE PROCEDURE d() BEGIN DECLARE v VARCHAR(10); DECLARE l VARCHAR(10) CHARACTER SET latin1; "
      "DECLARE x INT; DECLARE u INT UNSIGNED; DECLARE f FLOAT(7,2); "
      "UPDATE c SET qty = 99 WHERE code = IFNULL(v, 'A'); SELECT code, qty FROM c ORDER BY code; "
      "SELECT CHARSET(IFNULL(v, 'N')) AS a, CHARSET(COALESCE(v, 'none')) AS b, CHARSET(IFNULL(l, 'N')) AS c, "
      "CHARSET(IFNULL(x, 'N')) AS e, CHARSET(IFNULL(u, 'N')) AS g, CHARSET(IFNULL(f, 'N')) AS h; END"},
     {},
     "CALL d()",
     {"code,qty:a|99;b|NULL", "a,b,c,e,g,h:utf8mb4|utf8mb4|latin1|utf8mb4|utf8mb4|utf8mb4"}},
    {"UnsignedDecimalKeepsItsScale",
     {"CREATE PROCEDURE d() BEGIN DECLARE v DECIMAL(10,2) UNSIGNED DEFAULT 12.34; "
      "SELECT CONCAT_WS(',', v, v * 3, v / 4, v + 1, v - 20) AS v; END"},
     {},
     "CALL d()",
     {"v:12.34,37.02,3.085000,13.34,-7.66"}},
    // Where the server takes a number of an ENUM or SET, it reads the member's index or the members'
    // bits, also inside a function that makes text.
    {"EnumAndSetLocalsReadAsNumbersWhereTheServerTakesOne",
     {"CREATE PROCEDURE d() BEGIN DECLARE en ENUM('new','paid','sent') DEFAULT 'paid'; "
      "DECLARE st SET('a','b','c') DEFAULT 'a,c'; DECLARE nu ENUM('x','y'); "
      "SELECT CONCAT('x', en + 0) AS a, CONCAT('y', en = 2) AS b, "
      "CONCAT_WS(',', st + 0, st = 5, 5 = st, -en, en * 1.5, st & 4) AS c, CONCAT('w', en = 'paid', en) AS "
      "d, "
      "CONCAT('n', IFNULL(nu + 0, 'null')) AS e, en + 1 AS f, st = 5 AS g; SHOW WARNINGS; END"},
     {},
     "CALL d()",
     {"a,b,c,d,e,f,g:x2|y1|5,1,1,-2,3.0,4|w1paid|nnull|3|1", "Level,Code,Message:"}},
    // A number stored into a BIT keeps its bits; the server's BIT column comes back as its bits.
    {"BitLocalHoldsTheNumbersBits",
     {"CREATE TABLE s (b BIT(8))", "INSERT INTO s VALUES (b'10100101')", "CREATE TABLE o (b BIT(8))",
      "CREATE PROCEDURE d() BEGIN DECLARE b1 BIT(8) DEFAULT 5; DECLARE b2 BIT(8) DEFAULT 165; "
      "DECLARE b3 BIT(8); DECLARE c BIT(8); SET b3 = 5; SELECT b INTO c FROM s; SET c = c + 1; "
      "SELECT HEX(b1) AS h1, b1 + 0 AS n1, HEX(b2) AS h2, b2 + 0 AS n2, HEX(b3) AS h3, HEX(c) AS hc; "
      "DELETE FROM o; INSERT INTO o VALUES (b1), (b2); SELECT HEX(b) AS b FROM o ORDER BY b; END"},
     {},
     "CALL d()",
     {"h1,n1,h2,n2,h3,hc:5|5|A5|165|5|A6", "b:5;A5"}},
    {"TimestampLocalReadsAsItsTime",
     {"CREATE PROCEDURE d() BEGIN DECLARE v TIMESTAMP DEFAULT '2030-05-06 07:08:09'; "
      "DECLARE w TIMESTAMP(2) DEFAULT '2030-05-06 07:08:09.5'; "
      "SELECT v + 0 AS n, v = 20300101000000 AS a, v = 20300506070809 AS b, CONCAT(w + 0) AS m; END"},
     {},
     "CALL d()",
     {"n,a,b,m:20300506070809|0|1|20300506070809.50"}},
    {"DeclaredCollationReachesTheServer",
     {"CREATE PROCEDURE d() BEGIN DECLARE v VARCHAR(10) COLLATE utf8mb4_bin DEFAULT 'abc'; "
      "DECLARE c CHAR(3) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin DEFAULT 'abc'; "
      "DECLARE n VARCHAR(10) COLLATE utf8mb4_bin; "
      "SELECT v = 'ABC' AS e, COLLATION(v) AS k, v LIKE 'A%' AS l, c = 'ABC' AS f, COLLATION(c) AS j, "
      "COLLATION(IFNULL(n, 'N')) AS m; END"},
     {},
     "CALL d()",
     {"e,k,l,f,j,m:0|utf8mb4_bin|0|0|utf8mb4_bin|utf8mb4_bin"}},
    // A SET NAMES in a called routine ends with the call: the text after it arrives as sent.
    {"CharacterSetsComeBackAfterACall",
     {"CREATE TABLE w (s VARCHAR(20)) CHARSET utf8mb4", "CREATE PROCEDURE n() SET NAMES latin1",
      "CREATE PROCEDURE d() BEGIN DECLARE v VARCHAR(20) DEFAULT 'ñ€'; "
      "DECLARE l VARCHAR(20) CHARACTER SET latin1 DEFAULT 'äö'; CALL n(); DELETE FROM w; "
      "INSERT INTO w VALUES (v), ('ñ€'); SET l = CONCAT(l, 'ß'); "
      "SELECT GROUP_CONCAT(HEX(s)) AS h, @@character_set_client AS c, HEX(l) AS x FROM w; END"},
     {},
     "CALL d()",
     {"h,c,x:C3B1E282AC,C3B1E282AC|utf8mb4|E4F6DF"}},
    // The debugger's own comparisons follow it too: code points, trailing blanks aside.
    {"DeclaredBinaryCollationDecidesTheDebuggersComparisons",
     {"CREATE PROCEDURE d() BEGIN DECLARE v VARCHAR(10) COLLATE utf8mb4_bin DEFAULT 'abc'; "
      "DECLARE r VARCHAR(20) DEFAULT ''; DECLARE e, p, o, c INT; "
      "IF v = 'ABC' THEN SET r = 'case-blind'; ELSE SET r = 'binary'; END IF; "
      "SET e = v = 'ABC', p = v = 'abc  ', o = v < 'B', c = v IN ('ABC', 'x'); "
      "SELECT CONCAT_WS('|', r, e, p, o, c) AS x; END"},
     {},
     "CALL d()",
     {"x:binary|0|1|0|0"}},
    // A routine keeps its database's collation from its creation: its locals meet columns of that
    // collation without a mix, and compare by it (ss = ß).
    {"LocalsTakeTheRoutinesDatabaseCollation",
     {"ALTER DATABASE CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci", "CREATE TABLE w (w VARCHAR(20))",
      "INSERT INTO w VALUES ('Straße'), ('STRASSE'), ('apple')",
      "CREATE PROCEDURE d() BEGIN DECLARE v VARCHAR(20) DEFAULT 'strasse'; DECLARE n, e INT; "
      "DECLARE r VARCHAR(10); SELECT COUNT(*) INTO n FROM w WHERE w = v; SET e = v = 'straße'; "
      "IF v = 'STRAßE' THEN SET r = 'then'; ELSE SET r = 'else'; END IF; "
      "SELECT n, COLLATION(v) AS k, e, r; END",
      "ALTER DATABASE CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"},
     {},
     "CALL d()",
     {"n,k,e,r:2|utf8mb4_unicode_ci|1|then"}},
    {"LocalsTakeTheRoutinesDatabaseCharacterSet",
     {"ALTER DATABASE CHARACTER SET latin1 COLLATE latin1_swedish_ci",
      "CREATE PROCEDURE d() BEGIN DECLARE v VARCHAR(20) DEFAULT 'Grüße'; DECLARE e INT; "
      "DECLARE r VARCHAR(10) DEFAULT 'kept'; DECLARE w VARCHAR(20) DEFAULT 'x'; "
      "DECLARE CONTINUE HANDLER FOR 1366 SET r = 'refused'; "
      "SET e = v = 'GRÜSSE', w = 'Жук'; SELECT HEX(v) AS h, LENGTH(v) AS n, COLLATION(v) AS k, e, r, w; END",
      "ALTER DATABASE CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"},
     {},
     "CALL d()",
     {"h,n,k,e,r,w:4772FCDF65|5|latin1_swedish_ci|0|refused|NULL"}},
    // Comparisons the debugger would compute itself, with locals of collations it does not follow.
    {"ComparisonsFollowTheLocalsCollation",
     {"CREATE PROCEDURE d() BEGIN DECLARE l VARCHAR(10) CHARACTER SET latin1 DEFAULT 'ü'; "
      "DECLARE u VARCHAR(10) COLLATE utf8mb4_unicode_ci DEFAULT 'ß'; "
      "DECLARE n VARCHAR(10) COLLATE utf8mb4_nopad_bin DEFAULT 'a'; "
      "DECLARE b VARCHAR(5) CHARACTER SET latin1 COLLATE latin1_bin DEFAULT '€'; "
      "DECLARE r VARCHAR(10); DECLARE b1, b2, b3, b4, b5, b6 INT; "
      "SET b1 = (l = 'y'), b2 = (u = 'ss'), b3 = (n = 'a '), b4 = (b < 'ÿ'), b5 = l IN ('y', 'x'), "
      "b6 = n BETWEEN 'a ' AND 'b'; IF l = 'y' THEN SET r = 'then'; ELSE SET r = 'else'; END IF; "
      "SELECT CONCAT_WS('|', b1, b2, b3, b4, b5, b6, r) AS x; END"},
     {},
     "CALL d()",
     {"x:1|1|0|1|1|0|then"}},
    // An introducer reads hexadecimal digits or the text's bytes in its character set; hexadecimal
    // and bit literals compare with a number as numbers.
    {"IntroducedAndHexadecimalLiteralsReadAsOnTheServer",
     {"CREATE PROCEDURE d() BEGIN DECLARE s, t, u, g VARCHAR(20); DECLARE r1, r2, r3 INT; "
      "SET s = _utf8mb4 x'D096', t = _latin1 x'E9', u = _binary 0x41, g = _latin1'Grüße'; "
      "SET r1 = (0x41 = 65), r2 = (b'1000001' = 65), r3 = 0x41 + 0; "
      "SELECT HEX(s) AS s, HEX(t) AS t, HEX(u) AS u, HEX(g) AS g, CONCAT_WS('|', r1, r2, r3) AS r; END"},
     {},
     "CALL d()",
     {"s,t,u,g,r:D096|C3A9|41|4772C383C2BCC383C5B865|1|1|65"}},
    // A TEXT's limit is in bytes, and a character it would cut is refused as no character; UTF-8
    // locals refuse bytes that are no UTF-8, utf8mb3 ones a four-byte character.
    {"TextLocalsRefuseWhatTheirCharacterSetCannotHold",
     {"CREATE PROCEDURE d() BEGIN DECLARE r TEXT DEFAULT ''; DECLARE tt, ta TINYTEXT; DECLARE t TEXT; "
      "DECLARE u VARCHAR(10) CHARACTER SET utf8mb3 DEFAULT 'ok'; DECLARE s VARCHAR(10) DEFAULT 'ok'; "
      "DECLARE CONTINUE HANDLER FOR 1366 SET r = CONCAT(r, '1366 '); "
      "DECLARE CONTINUE HANDLER FOR 1406 SET r = CONCAT(r, '1406 '); "
      "SET tt = REPEAT('Ж', 200); SET tt = REPEAT('Ж', 127); SET ta = CONCAT(REPEAT('a', 253), 'Жx'); "
      "SET t = REPEAT('Ω', 32768); SET t = REPEAT('Ω', 32767); "
      "SET u = 'x😀y'; SET s = x'FF'; SET s = x'C3A4'; "
      "SELECT r, CHAR_LENGTH(tt) AS a, ta, CHAR_LENGTH(t) AS b, u, HEX(s) AS s; END"},
     {},
     "CALL d()",
     {"r,a,ta,b,u,s:1366 1406 1366 1366 1366 |127|NULL|32767|NULL|C3A4"}},
    {"Utf8mb3LocalRefusesAFourByteCharacter",
     {"CREATE PROCEDURE d() BEGIN DECLARE u VARCHAR(10) CHARACTER SET utf8mb3 DEFAULT 'ok'; "
      "SET u = 'x😀y'; END"},
     {},
     "CALL d()",
     {"error 1366: Incorrect string value: '\\xF0\\x9F\\x98\\x80y' for column ``.``.`u` at row 0"}},
    // U+FFFD is a character like any other; bytes cut short of one are none. The character set is
    // found in a type written in lower case too.
    {"Utf8LocalsKeepTheReplacementCharacter",
     {"CREATE PROCEDURE d() BEGIN DECLARE r TEXT DEFAULT ''; DECLARE u varchar(10) character set utf8mb3; "
      "DECLARE s VARCHAR(10); DECLARE CONTINUE HANDLER FOR 1366 SET r = CONCAT(r, '1366 '); "
      "SET u = x'F09F9880'; SET u = x'EFBFBD41'; SET s = x'EFBF'; SET s = x'EFBFBD'; "
      "SELECT r, HEX(u) AS u, HEX(s) AS s; END"},
     {},
     "CALL d()",
     {"r,u,s:1366 1366 |EFBFBD41|EFBFBD"}},
    {"TinyTextRefusesACharacterItWouldCut",
     {"CREATE PROCEDURE d() BEGIN DECLARE t TINYTEXT; SET t = CONCAT(REPEAT('a', 254), 'Жx'); END"},
     {},
     "CALL d()",
     {"error 1366: Incorrect string value: '\\xD0\\x96x' for column ``.``.`t` at row 0"}},
    // What the routine's stored sql_mode changes in the expressions the debugger would compute.
    {"ExpressionsFollowTheRoutinesSqlMode",
     {"SET sql_mode = 'STRICT_TRANS_TABLES,PIPES_AS_CONCAT,NO_BACKSLASH_ESCAPES,HIGH_NOT_PRECEDENCE'",
      "CREATE PROCEDURE d() BEGIN DECLARE r VARCHAR(100) DEFAULT ''; "
      "DECLARE s VARCHAR(40) DEFAULT 'C:\\temp\\new'; DECLARE x VARCHAR(10); "
      "SET x = 'x\\ty'; SET r = r || 'pipes=' || ('a' || 'b'); "
      "IF NOT 1 BETWEEN -5 AND 5 THEN SET r = CONCAT(r, ' not-true'); ELSE SET r = CONCAT(r, ' not-false'); "
      "END IF; SELECT r, HEX(s) AS s, LENGTH(s) AS n, HEX(x) AS x; END"},
     {},
     "CALL d()",
     {"r,s,n,x:pipes=ab not-true|433A5C74656D705C6E6577|11|785C7479"}},
    {"EnumMembersAreNamedUnderItsCollation",
     {"CREATE PROCEDURE d() BEGIN DECLARE e ENUM('Äpfel', 'äpfel') COLLATE utf8mb4_bin; "
      "DECLARE a, b VARCHAR(10); DECLARE r VARCHAR(20) DEFAULT ''; "
      "DECLARE CONTINUE HANDLER FOR 1265 SET r = CONCAT(r, '1265 '); "
      "SET e = 'äpfel'; SET a = e; SET e = 'ÄPFEL'; SET b = e; SELECT a, b, r; END"},
     {},
     "CALL d()",
     {"a,b,r:äpfel|NULL|1265 "}},
    {"LocalsOfCharacterSetsThatDoNotMixAreRefused",
     {"CREATE PROCEDURE d() BEGIN DECLARE a VARCHAR(5) CHARACTER SET latin1 DEFAULT 'a'; "
      "DECLARE b VARCHAR(5) CHARACTER SET cp1251 DEFAULT 'a'; IF a = b THEN SELECT 'then' AS x; END IF; END"},
     {},
     "CALL d()",
     {"error 1267: Illegal mix of collations (latin1_swedish_ci,IMPLICIT) and (cp1251_general_ci,IMPLICIT) "
      "for operation '='"}},
};

INSTANTIATE_TEST_SUITE_P(MirroredTypes, ServerSemanticsTest, testing::ValuesIn(kMirroredTypeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A local or parameter declared in a character set the client holds as UTF-8 (utf8mb3, ucs2) reaches
// the server in it, with its collation: what it reads, compares and makes a column of.
const TBothWaysCase kDeclaredCharsetCases[] = {
    {"DeclaredCharacterSetsReachTheServer",
     {"CREATE PROCEDURE d(IN arg VARCHAR(255) CHARACTER SET utf8) BEGIN DECLARE t TEXT CHARSET utf8 "
      "DEFAULT 'x'; DECLARE b VARCHAR(10) CHARACTER SET utf8 COLLATE utf8_bin DEFAULT 'abc'; "
      "DECLARE n VARCHAR(10) CHARACTER SET utf8mb3; DECLARE w VARCHAR(10) CHARACTER SET ucs2 DEFAULT 'w'; "
      "SELECT CHARSET(arg) AS a, COLLATION(arg) AS c, CHARSET(t) AS t, COLLATION(b) AS b, b = 'ABC' AS e, "
      "COLLATION(IFNULL(n, 'N')) AS n, CHARSET(w) AS w, CHARSET(CONCAT(arg, t)) AS m; END"},
     {},
     "CALL d('v')",
     {"a,c,t,b,e,n,w,m:utf8mb3|utf8mb3_general_ci|utf8mb3|utf8mb3_bin|0|utf8mb3_general_ci|ucs2|utf8mb3"}},
    {"DeclaredCharacterSetMakesTheColumn",
     {"CREATE PROCEDURE d() BEGIN DECLARE v VARCHAR(20) CHARACTER SET utf8 DEFAULT 'ab'; "
      "CREATE OR REPLACE TABLE c AS SELECT CONCAT(v, 'c') AS x, v AS y; "
      "SELECT COLUMN_NAME, CHARACTER_SET_NAME, COLLATION_NAME FROM information_schema.COLUMNS "
      "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'c' ORDER BY COLUMN_NAME; END"},
     {},
     "CALL d()",
     {"COLUMN_NAME,CHARACTER_SET_NAME,COLLATION_NAME:x|utf8mb3|utf8mb3_general_ci;y|utf8mb3|utf8mb3_general_"
      "ci"}},
};

INSTANTIATE_TEST_SUITE_P(DeclaredCharsets, ServerSemanticsTest, testing::ValuesIn(kDeclaredCharsetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A BIT local or parameter stores as the server does: a wider value, a number or a text's bytes, is
// the type's largest where the routine is not strict; an OUT BIT parameter leaves an unsigned number.
const TBothWaysCase kBitStoreCases[] = {
    {"WideValuesClipToTheBitTypesLargest",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE d() BEGIN DECLARE v4 BIT(64) DEFAULT 0x5555555555555555; DECLARE v1 BIT; "
      "DECLARE v5 BIT(3); DECLARE v8 BIT(8) DEFAULT '128'; DECLARE s8 BIT(8) DEFAULT ' 128'; "
      "DECLARE x8 BIT(8) DEFAULT 'x 128'; SET v1 = v4; SET v5 = v4; "
      "SELECT HEX(v1) AS a, HEX(v5) AS b, HEX(v8) AS c, HEX(s8) AS d, HEX(x8) AS e; END"},
     {},
     "CALL d()",
     {"a,b,c,d,e:1|7|FF|FF|FF"}},
    {"OutBitParameterLeavesAnUnsignedNumber",
     {"CREATE PROCEDURE o(IN a CHAR(1), OUT ep BIT(8), OUT msg VARCHAR(10)) BEGIN SELECT 65 INTO ep; "
      "SET msg = a; END",
      "CREATE PROCEDURE d() BEGIN CALL o('A', @ep, @msg); CREATE OR REPLACE TABLE e AS SELECT @ep AS e; "
      "SELECT HEX(@ep) AS h, @ep + 0 AS n, @msg AS m, (SELECT COLUMN_TYPE FROM information_schema.COLUMNS "
      "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'e') AS t; END"},
     {},
     "CALL d()",
     {"h,n,m,t:41|65|A|bigint(20) unsigned"}},
};

INSTANTIATE_TEST_SUITE_P(BitStores, ServerSemanticsTest, testing::ValuesIn(kBitStoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every form of CREATE TABLE ... SELECT reads a local, and makes its column of the local's type.
const TBothWaysCase kCreateTableSelectCases[] = {
    {"EveryFormOfCreateTableSelectReadsLocals",
     {"CREATE PROCEDURE d() BEGIN DECLARE a YEAR DEFAULT 2001; "
      "CREATE OR REPLACE TABLE t1 AS SELECT a; SHOW COLUMNS FROM t1; "
      "CREATE TABLE IF NOT EXISTS t2 SELECT a; SHOW COLUMNS FROM t2; "
      "CREATE TEMPORARY TABLE t3 SELECT a; SHOW COLUMNS FROM t3; "
      "CREATE OR REPLACE TEMPORARY TABLE t4 AS SELECT a + 1 AS b; "
      "SELECT (SELECT a FROM t1) AS a1, (SELECT a FROM t2) AS a2, (SELECT a FROM t3) AS a3, "
      "(SELECT b FROM t4) AS b4; END"},
     {},
     "CALL d()",
     {"Field,Type,Null,Key,Default,Extra:a|year(4)|YES||NULL|",
      "Field,Type,Null,Key,Default,Extra:a|year(4)|YES||NULL|",
      "Field,Type,Null,Key,Default,Extra:a|year(4)|YES||NULL|", "a1,a2,a3,b4:2001|2001|2001|2002"}},
};

INSTANTIATE_TEST_SUITE_P(CreateTableSelect, ServerSemanticsTest, testing::ValuesIn(kCreateTableSelectCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the routine's own statements leave in its warning list when the debugger computes them.
const TBothWaysCase kRoutineWarningCases[] = {
    // A warning SIGNAL no handler takes stays in the list for the next statement to read; one that a
    // CONTINUE handler takes is gone once the handler ran.
    {"SignalledWarningStaysInTheList",
     {"CREATE PROCEDURE n() BEGIN SIGNAL SQLSTATE '01000' SET MYSQL_ERRNO = 1999, MESSAGE_TEXT = 'w1'; "
      "SHOW WARNINGS; SIGNAL SQLSTATE '01234' SET MYSQL_ERRNO = 3333, MESSAGE_TEXT = 'w2'; "
      "SELECT @@warning_count AS w; BEGIN DECLARE CONTINUE HANDLER FOR SQLWARNING SET @h = 1; "
      "SIGNAL SQLSTATE '01000' SET MESSAGE_TEXT = 'w3'; SHOW WARNINGS; END; END"},
     {},
     "CALL n()",
     {"Level,Code,Message:Warning|1999|w1", "w:1", "Level,Code,Message:"}},
    // A CASE reads its selector and each WHEN as a comparison does; text against text reads no number.
    // Each WHEN of a CASE statement is a statement of its own, whose warning replaces the list.
    {"CaseStatementComparesTextAsNumbers",
     {"CREATE PROCEDURE n() BEGIN DECLARE s VARCHAR(5) DEFAULT 'abc'; DECLARE i INT DEFAULT 3; "
      "CASE s WHEN 2.5 THEN SELECT 'm' AS c; ELSE SELECT 'e' AS c; END CASE; SHOW WARNINGS; "
      "CASE s WHEN 2e0 THEN SELECT 'm' AS c; WHEN 3 THEN SELECT 'n' AS c; ELSE SELECT 'e' AS c; END CASE; "
      "SHOW WARNINGS; CASE i WHEN '3x' THEN SELECT 'three' AS c; END CASE; SHOW WARNINGS; "
      "CASE s WHEN 'abc' THEN SELECT 'same' AS c; END CASE; SELECT @@warning_count AS w; "
      "CASE NULL WHEN 'x' THEN SELECT 'null' AS c; ELSE SELECT 'no' AS c; END CASE; END"},
     {},
     "CALL n()",
     {"c:e", "Level,Code,Message:Warning|1292|Truncated incorrect DOUBLE value: 'abc'", "c:e",
      "Level,Code,Message:Warning|1292|Truncated incorrect DECIMAL value: 'abc'", "c:three",
      "Level,Code,Message:Warning|1292|Truncated incorrect DECIMAL value: '3x'", "c:same", "w:1", "c:no"}},
    // A CASE expression reads its selector once for each kind of comparison; a strict store fails.
    {"CaseExpressionComparesTextAsNumbers",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE n() BEGIN DECLARE s VARCHAR(5) DEFAULT 'abc'; DECLARE r INT; "
      "SET r = CASE s WHEN 'x' THEN 1 WHEN 1 THEN 2 WHEN 2 THEN 3 ELSE 4 END; SHOW WARNINGS; "
      "SET r = r + CASE WHEN '1z' THEN 10 ELSE 20 END; SHOW WARNINGS; SELECT r; END"},
     {},
     "CALL n()",
     {"Level,Code,Message:Warning|1292|Truncated incorrect DECIMAL value: 'abc'",
      "Level,Code,Message:Warning|1292|Truncated incorrect DOUBLE value: '1z'", "r:14"}},
    {"CaseExpressionInAStrictStore",
     {"CREATE PROCEDURE n() BEGIN DECLARE s VARCHAR(5) DEFAULT 'abc'; DECLARE r INT; "
      "SET r = CASE s WHEN 1 THEN 1 ELSE 2 END; END"},
     {},
     "CALL n()",
     {"error 1292: Truncated incorrect DECIMAL value: 'abc'"}},
    // A condition that is text alone reads it as a DOUBLE, and warns even in a strict routine.
    {"TextAloneAsACondition",
     {"CREATE PROCEDURE n() BEGIN DECLARE k INT DEFAULT 0; "
      "IF 'abc' THEN SELECT 'yes' AS c; END IF; SHOW WARNINGS; "
      "WHILE '0x' DO SELECT 'loop' AS c; END WHILE; SHOW WARNINGS; "
      "REPEAT SET k = k + 1; UNTIL '1abc' END REPEAT; SHOW WARNINGS; "
      "IF 'x' THEN SELECT 'a' AS c; ELSEIF '1y' THEN SELECT 'b' AS c; END IF; SHOW WARNINGS; SELECT k; END"},
     {},
     "CALL n()",
     {"Level,Code,Message:Warning|1292|Truncated incorrect DOUBLE value: 'abc'",
      "Level,Code,Message:Warning|1292|Truncated incorrect DOUBLE value: '0x'",
      "Level,Code,Message:Warning|1292|Truncated incorrect DOUBLE value: '1abc'", "c:b",
      "Level,Code,Message:Warning|1292|Truncated incorrect DOUBLE value: '1y'", "k:1"}},
    // A CONTINUE handler that takes what a flow statement raised deciding goes on after that statement.
    {"TextAloneAsAConditionActivatesHandlers",
     {"CREATE PROCEDURE n() BEGIN DECLARE k INT DEFAULT 0; DECLARE CONTINUE HANDLER FOR 1292 SET k = k + 1; "
      "IF 'abc' THEN SET k = 100; END IF; CASE 'abc' WHEN 0 THEN SET k = k + 10; END CASE; "
      "WHILE k < 20 AND '2x' DO SET k = k + 5; END WHILE; SELECT k; END"},
     {},
     "CALL n()",
     {"k:3"}},
    // Also when the server computes the condition, and when it fails: a loop is left as well.
    // A handler of a function called there is the function's own.
    {"ServerComputedConditionActivatesHandlers",
     {"CREATE FUNCTION g() RETURNS INT BEGIN DECLARE CONTINUE HANDLER FOR SQLWARNING BEGIN END; "
      "IF STR_TO_DATE('x', '%Y') IS NULL THEN RETURN 0; END IF; RETURN 1; END",
      "CREATE PROCEDURE n() BEGIN DECLARE s VARCHAR(200) DEFAULT ''; DECLARE k INT DEFAULT 0; "
      "BEGIN DECLARE CONTINUE HANDLER FOR SQLWARNING SET s = CONCAT(s, 'h'); "
      "IF g() THEN SET s = CONCAT(s, 'g'); END IF; "
      "IF STR_TO_DATE('x', '%Y') IS NULL THEN SET s = CONCAT(s, 'then'); END IF; "
      "IF 0 THEN SET s = 'a'; ELSEIF STR_TO_DATE('x', '%Y') IS NULL THEN SET s = CONCAT(s, 'elseif'); END "
      "IF; "
      "CASE STR_TO_DATE('x', '%Y') IS NULL WHEN 1 THEN SET s = CONCAT(s, 'c'); END CASE; "
      "CASE WHEN STR_TO_DATE('x', '%Y') IS NULL THEN SET s = CONCAT(s, 'w'); END CASE; "
      "WHILE k < 3 AND STR_TO_DATE('x', '%Y') IS NULL DO SET k = k + 1; END WHILE; "
      "REPEAT SET k = k + 10; UNTIL k > 30 OR STR_TO_DATE('x', '%Y') IS NOT NULL END REPEAT; "
      "END; SELECT s, k; END"},
     {},
     "CALL n()",
     {"s,k:ghhhhhh|10"}},
    {"FailingConditionGoesOnAfterTheStatement",
     {"CREATE PROCEDURE n() BEGIN DECLARE s VARCHAR(200) DEFAULT ''; DECLARE k INT DEFAULT 0; "
      "BEGIN DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET s = CONCAT(s, 'h'); "
      "IF (SELECT 1 UNION SELECT 2) THEN SET s = CONCAT(s, 'then'); END IF; "
      "WHILE k < 3 AND (SELECT 1 UNION SELECT 2) DO SET k = k + 1; END WHILE; "
      "REPEAT SET k = k + 10; UNTIL k > 30 OR (SELECT 1 UNION SELECT 2) END REPEAT; "
      "CASE (SELECT 1 UNION SELECT 2) WHEN 1 THEN SET s = CONCAT(s, 'c'); END CASE; "
      "CASE 1 WHEN (SELECT 1 UNION SELECT 2) THEN SET s = CONCAT(s, 'w'); ELSE SET s = CONCAT(s, 'e'); "
      "END CASE; END; SELECT s, k; END"},
     {},
     "CALL n()",
     {"s,k:hhhhh|10"}},
    // A CAST that cuts text warns, even where the value fails a strict store on any other warning.
    {"CastCuttingTextWarns",
     {"CREATE PROCEDURE n() BEGIN DECLARE v VARCHAR(10); DECLARE w VARCHAR(10); "
      "DECLARE CONTINUE HANDLER FOR SQLWARNING SHOW WARNINGS; "
      "SET v = CAST('abcdef' AS CHAR(3)); SET w = (SELECT CAST('ghijkl' AS CHAR(2))); SELECT v, w; "
      "SELECT CAST(123456 AS CHAR(3)) AS a, CAST('ab' AS CHAR(3)) AS c; "
      "SET v = CAST('xyz' AS BINARY(2)); END"},
     {},
     "CALL n()",
     {"Level,Code,Message:Warning|1292|Truncated incorrect CHAR(3) value: 'abcdef'",
      "Level,Code,Message:Warning|1292|Truncated incorrect CHAR(2) value: 'ghijkl'", "v,w:abc|gh",
      "a,c:123|ab", "Level,Code,Message:Warning|1292|Truncated incorrect CHAR(3) value: '123456'",
      "Level,Code,Message:Warning|1292|Truncated incorrect BINARY(2) value: 'xyz'"}},
    // A CAST that cuts a number's or a date's text fails a strict store, where cut text only warns.
    {"CastCuttingANumberFailsAStrictStore",
     {"CREATE PROCEDURE n() BEGIN DECLARE v VARCHAR(10) DEFAULT 'init'; DECLARE iu INT UNSIGNED "
      "DEFAULT 4000000000; DECLARE d DATE DEFAULT '2024-02-03'; DECLARE s TEXT DEFAULT ''; "
      "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET s = CONCAT(s, 'h;'); "
      "SET v = CAST(iu AS CHAR(3)); SET s = CONCAT(s, IFNULL(v, 'NULL'), ';'); "
      "SET v = 'init'; SET v = CAST(d AS CHAR(4)); SET s = CONCAT(s, IFNULL(v, 'NULL')); SELECT s; END"},
     {},
     "CALL n()",
     {"s:h;NULL;h;NULL"}},
    // A statement computed on the client leaves every note and warning it raised, in order, with its
    // level; an assignment's value says its part before the store.
    {"StatementLeavesAllItsConditionsInOrder",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE w() BEGIN DECLARE t TINYINT; DECLARE d DOUBLE; SET t = ' 1 ' + 'x' + 1000; "
      "SHOW WARNINGS; SELECT @@warning_count AS n; SET d = CAST('7 ' AS SIGNED) + CAST(' 8' AS DECIMAL); "
      "SHOW WARNINGS; SELECT d; END"},
     {},
     "CALL w()",
     {"Level,Code,Message:Note|1292|Truncated incorrect DOUBLE value: ' 1 ';Warning|1292|Truncated incorrect "
      "DOUBLE value: 'x';Warning|1264|Out of range value for column 't' at row 0",
      "n:3", "Level,Code,Message:Note|1292|Truncated incorrect INTEGER value: '7 '", "d:15"}},
    // Each declaration and each item of a multiple SET is a statement of its own.
    {"EachDeclarationAndSetItemLeavesItsOwn",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE w() BEGIN DECLARE a CHAR(1) DEFAULT 'xy'; DECLARE b TINYINT DEFAULT 300; "
      "SHOW WARNINGS; SET a = 'pq', b = 'z' + 400; SHOW WARNINGS; END"},
     {},
     "CALL w()",
     {"Level,Code,Message:Warning|1264|Out of range value for column 'b' at row 0",
      "Level,Code,Message:Warning|1292|Truncated incorrect DOUBLE value: 'z';Warning|1264|Out of range value "
      "for column 'b' at row 0"}},
    // A handler that takes a note reads a note, whether the server or the client raised it.
    {"HandlerReadsTheNoteItHandles",
     {"CREATE PROCEDURE w() BEGIN DECLARE d DOUBLE; DECLARE CONTINUE HANDLER FOR 1292 SHOW WARNINGS; "
      "SET d = ' 3 ' + 1; SELECT CAST('10 ' AS UNSIGNED) AS s; SELECT d; END"},
     {},
     "CALL w()",
     {"Level,Code,Message:Note|1292|Truncated incorrect DOUBLE value: ' 3 '", "s:10",
      "Level,Code,Message:Note|1292|Truncated incorrect INTEGER value: '10 '", "d:4"}},
    // An expression the server computes keeps the list when it raises nothing, even reading a table.
    {"ServerSideExpressionRaisingNothingKeepsTheList",
     {"CREATE PROCEDURE w() BEGIN DECLARE v INT; SELECT 1 / 0 AS z, CAST('4 ' AS SIGNED) AS n; "
      "SET v = (SELECT id FROM t ORDER BY id LIMIT 1); SHOW WARNINGS; "
      "IF EXISTS (SELECT 1 FROM t) THEN SELECT @@warning_count AS w, v; END IF; "
      "SET v = (SELECT CAST('5 ' AS UNSIGNED) FROM t LIMIT 1); SHOW WARNINGS; "
      "SELECT 2 / 0 AS y; SET @u = 5, v = (SELECT id FROM t ORDER BY id LIMIT 1); "
      "SELECT @@warning_count AS w, v + @u AS s; END"},
     {},
     "CALL w()",
     {"z,n:NULL|4",
      "Level,Code,Message:Warning|1365|Division by 0;Note|1292|Truncated incorrect INTEGER value: '4 '",
      "w,v:2|1", "Level,Code,Message:Note|1292|Truncated incorrect INTEGER value: '5 '", "y:NULL",
      "w,s:1|6"}},
    // A stored function stepped into that raises nothing leaves the caller's list as its statements
    // leave it: kept by a SET from a table, emptied by a SELECT from one; none of it is raised again.
    {"StoredFunctionRaisingNothingLeavesTheList",
     {"CREATE FUNCTION g() RETURNS INT BEGIN DECLARE c INT; SELECT COUNT(*) INTO c FROM t; RETURN c; END",
      "CREATE FUNCTION h() RETURNS INT BEGIN DECLARE c INT; SET c = (SELECT COUNT(*) FROM t); RETURN c; END",
      "CREATE PROCEDURE w() BEGIN DECLARE v INT; DECLARE k INT DEFAULT 0; SELECT 1 / 0 AS z; "
      "BEGIN DECLARE CONTINUE HANDLER FOR 1365 SET k = k + 1; SET v = h(); END; SHOW WARNINGS; "
      "SET v = g(); SHOW WARNINGS; SELECT k, v; END"},
     {},
     "CALL w()",
     {"z:NULL", "Level,Code,Message:Warning|1365|Division by 0", "Level,Code,Message:", "k,v:0|3"}},
};

INSTANTIATE_TEST_SUITE_P(RoutineWarnings, ServerSemanticsTest, testing::ValuesIn(kRoutineWarningCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Which handler the warnings and notes of a statement activate, and when.
const TBothWaysCase kWarningHandlerCases[] = {
    // A note is a warning only in the class "01": DROP ... IF EXISTS and CREATE ... IF NOT EXISTS leave
    // an EXIT handler for SQLWARNING alone, a handler of the note's own code takes it.
    {"NoteOfAnotherClassIsNoSQLWarning",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE n() BEGIN DECLARE r TEXT DEFAULT ''; DECLARE d DECIMAL(5,1); "
      "BEGIN DECLARE EXIT HANDLER FOR SQLWARNING SET r = CONCAT(r, 'exit;'); "
      "DROP TABLE IF EXISTS missing_x; SET r = CONCAT(r, 'a;'); CREATE TABLE IF NOT EXISTS t (id INT); "
      "SET r = CONCAT(r, 'b;'); BEGIN DECLARE CONTINUE HANDLER FOR 1051 SET r = CONCAT(r, '1051;'); "
      "DROP TEMPORARY TABLE IF EXISTS missing_y; END; SET d = 1.25; SET r = CONCAT(r, 'c;'); END; "
      "SELECT r; END"},
     {},
     "CALL n()",
     {"r:a;b;1051;exit;"}},
    // Of a statement's conditions, the last that has a handler decides, each found innermost block
    // first.
    {"LastConditionWithAHandlerDecides",
     {"SET sql_mode = ''", "CREATE TABLE w (a TINYINT, b VARCHAR(3))",
      "CREATE PROCEDURE n() BEGIN DECLARE r TEXT DEFAULT ''; "
      "BEGIN DECLARE CONTINUE HANDLER FOR 1264 SET r = CONCAT(r, 'h1264;'); "
      "DECLARE CONTINUE HANDLER FOR 1265 SET r = CONCAT(r, 'h1265;'); "
      "INSERT INTO w VALUES (1, 'abcdef'), (1000, 'x'); INSERT INTO w VALUES (1000, 'x'), (1, 'abcdef'); "
      "END; BEGIN DECLARE CONTINUE HANDLER FOR 1264 SET r = CONCAT(r, 'o1264;'); "
      "DECLARE CONTINUE HANDLER FOR SQLWARNING SET r = CONCAT(r, 'W;'); "
      "INSERT INTO w VALUES (1, 'abcdef'), (1000, 'x'); "
      "BEGIN DECLARE CONTINUE HANDLER FOR 1265 SET r = CONCAT(r, 'i1265;'); "
      "INSERT INTO w VALUES (1000, 'x'), (1, 'abcdef'), (5, 'y'); END; END; SELECT r; END"},
     {},
     "CALL n()",
     {"r:h1264;h1265;o1264;i1265;"}},
    // A warning of the value the server computes for a SET activates the handler once the SET has
    // stored it; with the store's own warning, the statement activates one handler.
    {"HandlerRunsAfterTheStoreOnce",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE n() BEGIN DECLARE r TEXT; DECLARE v VARCHAR(3); "
      "BEGIN DECLARE CONTINUE HANDLER FOR SQLWARNING SET r = CONCAT(IFNULL(r, ''), 'W', IFNULL(v, 'N'), "
      "';'); "
      "SET r = CONCAT('x', CAST('1a' AS SIGNED)); SET r = CONCAT(r, (SELECT CAST('2b' AS SIGNED))); "
      "SET v = CONCAT('x', CAST('9q' AS SIGNED), 'yyyy'); END; "
      "BEGIN DECLARE EXIT HANDLER FOR SQLWARNING SET r = CONCAT(r, '|exit'); "
      "SET r = CONCAT(r, '|', CAST('3c' AS SIGNED)); SET r = CONCAT(r, '|notreached'); END; "
      "SELECT r, v; END"},
     {},
     "CALL n()",
     {"r,v:x1WN;2WN;Wx9y;|3|exit|x9y"}},
    // What a procedure's statements leave unhandled in its list the CALL raises again, after the OUT
    // arguments' stores: not what a later statement reading a table emptied, nor what the callee
    // handled, nor the caller's list from before the CALL.
    {"CalleesUnhandledConditionsReachTheCaller",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE iA(OUT x INT) BEGIN INSERT INTO t VALUES (21, 'abcdefghijklmnopqrstuvwxyz'); "
      "SET x = 5; END",
      "CREATE PROCEDURE iB(OUT x INT) BEGIN INSERT INTO t VALUES (22, 'abcdefghijklmnopqrstuvwxyz'); "
      "SELECT COUNT(*) INTO x FROM t; END",
      "CREATE PROCEDURE iC(OUT x INT) BEGIN DECLARE CONTINUE HANDLER FOR SQLWARNING SET x = 7; "
      "INSERT INTO t VALUES (23, 'abcdefghijklmnopqrstuvwxyz'); END",
      "CREATE PROCEDURE iD(OUT x INT) BEGIN SELECT id INTO x FROM t WHERE id = 99; SET x = 3; END",
      "CREATE PROCEDURE iE(OUT x INT) BEGIN DROP TABLE IF EXISTS nosuch_tbl; SET x = 4; END",
      "CREATE PROCEDURE iG(OUT x INT) BEGIN SET x = 1; END",
      "CREATE PROCEDURE n() BEGIN DECLARE r TEXT DEFAULT ''; DECLARE y INT; DELETE FROM t WHERE id > 3; "
      "BEGIN DECLARE CONTINUE HANDLER FOR SQLWARNING SET r = CONCAT(r, 'W', y, ';'); "
      "CALL iA(y); CALL iB(y); CALL iC(y); END; "
      "INSERT INTO t VALUES (30, 'abcdefghijklmnopqrstuvwxyz'); "
      "BEGIN DECLARE CONTINUE HANDLER FOR SQLWARNING SET r = CONCAT(r, 'G;'); CALL iG(y); END; "
      "BEGIN DECLARE CONTINUE HANDLER FOR NOT FOUND SET r = CONCAT(r, 'NF', y, ';'); "
      "DECLARE CONTINUE HANDLER FOR 1051 SET r = CONCAT(r, '1051-', y, ';'); CALL iD(y); CALL iE(y); END; "
      "SELECT r, y; END"},
     {},
     "CALL n()",
     {"r,y:W5;NF3;1051-4;|4"}},
    // A division by zero the debugger computes warns where the server's does: in a condition under
    // the default mode, in every store under ERROR_FOR_DIVISION_BY_ZERO alone, nowhere without it.
    {"DivisionByZeroWarnsUnderItsFlag",
     {"CREATE PROCEDURE d1() BEGIN DECLARE z INT DEFAULT 0; DECLARE r TEXT DEFAULT ''; DECLARE x INT DEFAULT "
      "9; "
      "DECLARE CONTINUE HANDLER FOR SQLWARNING SET r = CONCAT(r, 'W;'); "
      "IF 7 / z IS NULL THEN SET r = CONCAT(r, 'then;'); END IF; "
      "WHILE x / z IS NULL AND x < 12 DO SET x = x + 1; END WHILE; SELECT r, x; END",
      "SET sql_mode = 'ERROR_FOR_DIVISION_BY_ZERO'",
      "CREATE PROCEDURE d2() BEGIN DECLARE z INT DEFAULT 0; DECLARE r TEXT DEFAULT ''; DECLARE x INT DEFAULT "
      "9; "
      "DECLARE CONTINUE HANDLER FOR SQLWARNING SET r = CONCAT(r, 'W', IFNULL(x, 'N'), ';'); "
      "SET x = x / z; SET x = 5; SET x = 7 DIV z; SET x = 5; SET x = 7 % z; SET x = 5; SET x = MOD(7, z); "
      "SET x = 5; SET x = z / z + 1; SELECT r, x; END",
      "SET sql_mode = 'STRICT_ALL_TABLES'",
      "CREATE PROCEDURE d3() BEGIN DECLARE z INT DEFAULT 0; DECLARE r TEXT DEFAULT ''; DECLARE x INT DEFAULT "
      "9; "
      "DECLARE CONTINUE HANDLER FOR SQLWARNING SET r = CONCAT(r, 'W;'); SET x = x / z; "
      "IF 7 / z IS NULL THEN SET r = CONCAT(r, 'then;'); END IF; SELECT r, x; END",
      "CREATE PROCEDURE d() BEGIN CALL d1(); CALL d2(); CALL d3(); END"},
     {},
     "CALL d()",
     {"r,x:W;W;|9", "r,x:WN;WN;WN;WN;WN;|NULL", "r,x:then;|NULL"}},
};

INSTANTIATE_TEST_SUITE_P(WarningHandlers, ServerSemanticsTest, testing::ValuesIn(kWarningHandlerCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace engine

namespace engine {
namespace {

// What a function's RETURN, its parameters and locals keep of a value their types cannot hold. A
// function called from a routine's expression has no column name: the server's messages say
// "(null)", and its strict temporal errors name no column at all.
const TBothWaysCase kFunctionStoreCases[] = {
    {"StrictTimeResultRefusesHoursBeyondItsRange",
     {"CREATE FUNCTION f() RETURNS TIME RETURN '900:00:00'",
      "CREATE PROCEDURE p() BEGIN DECLARE v VARCHAR(40); SET v = f(); SELECT v; END"},
     {},
     "CALL p()",
     {"error 1292: Truncated incorrect time value: '900:00:00'"}},
    {"StrictDateResultRefusesAnImpossibleMonth",
     {"CREATE FUNCTION f() RETURNS DATE RETURN '2024-13-01'",
      "CREATE PROCEDURE p() BEGIN DECLARE v VARCHAR(40); SET v = f(); SELECT v; END"},
     {},
     "CALL p()",
     {"error 1292: Truncated incorrect date value: '2024-13-01'"}},
    {"StrictEnumResultRefusesANonMember",
     {"CREATE FUNCTION f() RETURNS ENUM('a','b') RETURN 'zzz'",
      "CREATE PROCEDURE p() BEGIN DECLARE v VARCHAR(40); SET v = f(); SELECT v; END"},
     {},
     "CALL p()",
     {"error 1265: Data truncated for column '(null)' at row 0"}},
    {"StrictIntegerResultRefusesText",
     {"CREATE FUNCTION f() RETURNS INT RETURN 'abc'",
      "CREATE PROCEDURE p() BEGIN DECLARE v VARCHAR(40); SET v = f(); SELECT v; END"},
     {},
     "CALL p()",
     {"error 1366: Incorrect integer value: 'abc' for column ``.``.`(null)` at row 0"}},
    // The result's warning is the caller's statement's.
    {"NotStrictResultsKeepWhatFitsAndWarn",
     {"SET sql_mode = ''", "CREATE FUNCTION t() RETURNS TIME RETURN '900:00:00'",
      "CREATE FUNCTION d() RETURNS DATE RETURN '2024-13-01'",
      "CREATE FUNCTION e() RETURNS ENUM('a','b') RETURN 'zzz'",
      "CREATE FUNCTION s() RETURNS TIME(2) RETURN '10:11:12.345'",
      "CREATE PROCEDURE p() BEGIN DECLARE v VARCHAR(40); SET v = t(); SHOW WARNINGS; SELECT v; "
      "SET v = d(); SHOW WARNINGS; SELECT v; SET v = e(); SHOW WARNINGS; SELECT CONCAT('[', v, ']') AS v; "
      "SET v = s(); SHOW WARNINGS; SELECT v; END"},
     {},
     "CALL p()",
     {"Level,Code,Message:Warning|1264|Out of range value for column '(null)' at row 0", "v:838:59:59",
      "Level,Code,Message:Warning|1265|Data truncated for column '(null)' at row 0", "v:0000-00-00",
      "Level,Code,Message:Warning|1265|Data truncated for column '(null)' at row 0", "v:[]",
      "Level,Code,Message:Warning|1265|Data truncated for column '(null)' at row 0", "v:10:11:12.34"}},
    // A local's store follows the same rules: what names a member, in any case and with trailing
    // blanks, or a number that is its index, fits.
    {"StrictEnumStoreRefusesANonMember",
     {"CREATE PROCEDURE p() BEGIN DECLARE e ENUM('a','b') DEFAULT 'b'; DECLARE CONTINUE HANDLER FOR 1265 "
      "SELECT 'cut' AS w; SET e = 'A '; SELECT e; SET e = 2.5; SELECT e; "
      "SET e = 'zzz'; SELECT e; SET e = 'a'; SET e = 3; SELECT e; END"},
     {},
     "CALL p()",
     {"e:a", "e:b", "w:cut", "e:NULL", "w:cut", "e:NULL"}},
    {"StrictDoubleParameterRefusesTextBeyondItsRange",
     {"CREATE FUNCTION d(x DOUBLE) RETURNS DOUBLE RETURN x / 3",
      "CREATE PROCEDURE p() BEGIN DECLARE a DOUBLE; SET a = d('1e308'); SET a = d('1e400'); SELECT a; END"},
     {},
     "CALL p()",
     {"error 1264: Out of range value for column 'x' at row 0"}},
    // Whatever follows the number, the largest double is kept; it is compared in the routine's own
    // expressions, so that it never travels to the server as text.
    {"NotStrictDoublesClampTextBeyondTheirRange",
     {"SET sql_mode = ''", "CREATE FUNCTION d(x DOUBLE) RETURNS DOUBLE RETURN x / 3",
      "CREATE PROCEDURE p() BEGIN DECLARE a DOUBLE; DECLARE k INT; SET a = d('-1e400'); SHOW WARNINGS; "
      "SET k = a = -1.7976931348623157e308 / 3; SET a = ' 1e400x'; SHOW WARNINGS; "
      "SET k = k + (a = 1.7976931348623157e308); SET a = '1e-400'; SELECT k, a; END"},
     {},
     "CALL p()",
     {"Level,Code,Message:Warning|1264|Out of range value for column 'x' at row 0",
      "Level,Code,Message:Warning|1264|Out of range value for column 'a' at row 0", "k,a:2|0"}},
};

INSTANTIATE_TEST_SUITE_P(FunctionStores, ServerSemanticsTest, testing::ValuesIn(kFunctionStoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace engine

namespace engine {
namespace {

// What the statements the debugger has the server run leave for the routine: the values their
// targets keep, the counts and the warning list.
const TBothWaysCase kServerStatementCases[] = {
    // A local written by INTO is read by later statements as the server would read it: signed or
    // unsigned as declared, cut to its type, kept by an INTO that finds no row.
    {"LocalsWrittenByIntoReadAsDeclared",
     {"SET sql_mode = ''", "CREATE TABLE s (id INT, v INT UNSIGNED, w INT)",
      "INSERT INTO s VALUES (1, 5, 300)",
      "CREATE PROCEDURE p() BEGIN DECLARE n INT; DECLARE m INT UNSIGNED; DECLARE t TINYINT; "
      "SELECT v, v, w INTO n, m, t FROM s WHERE id = 1; "
      "SELECT n - 10 AS a, m - 4 AS b, t + 0 AS c, (SELECT COUNT(*) FROM s WHERE id = n - 4) AS d; "
      "SELECT v INTO n FROM s WHERE id = 2; SELECT n; END"},
     {},
     "CALL p()",
     {"a,b,c,d:-5|1|127|1", "n:5"}},
    // After a CALL, ROW_COUNT() counts the rows of all the procedure's statements, nested calls too.
    {"RowCountAfterCallSumsTheProceduresStatements",
     {"CREATE TABLE rc (x INT)", "CREATE PROCEDURE r1() BEGIN INSERT INTO rc VALUES (1),(2); END",
      "CREATE PROCEDURE r2() BEGIN DECLARE v INT; INSERT INTO rc VALUES (1),(2); SET v = 5; DO 1; END",
      "CREATE PROCEDURE r3() BEGIN DECLARE v INT; INSERT INTO rc VALUES (1),(2); SELECT 1 INTO v; "
      "UPDATE rc SET x = x WHERE x = 99; END",
      "CREATE PROCEDURE r4() BEGIN INSERT INTO rc VALUES (1),(2); CALL r1(); END",
      "CREATE PROCEDURE r5() BEGIN DECLARE v INT; DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET v = 1; "
      "INSERT INTO rc VALUES (1),(2); INSERT INTO nosuch VALUES (1); END",
      "CREATE PROCEDURE n() BEGIN DECLARE r TEXT DEFAULT ''; CALL r1(); SET r = CONCAT(r, ROW_COUNT(), ';'); "
      "CALL r2(); SET r = CONCAT(r, ROW_COUNT(), ';'); CALL r3(); SET r = CONCAT(r, ROW_COUNT(), ';'); "
      "CALL r4(); SET r = CONCAT(r, ROW_COUNT(), ';'); CALL r5(); SET r = CONCAT(r, ROW_COUNT(), ';'); "
      "SELECT r; END"},
     {},
     "CALL n()",
     {"r:2;2;3;4;2;"}},
    // A target keeps what its type holds, as a SET does: a strict store fails and leaves it NULL.
    {"StrictSelectIntoRefusesWhatTheLocalCannotHold",
     {"CREATE PROCEDURE p() BEGIN DECLARE t TINYINT DEFAULT 5; DECLARE s VARCHAR(3) DEFAULT 'x'; "
      "DECLARE i INT DEFAULT 1; DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SHOW WARNINGS; "
      "SELECT 320 INTO t; SELECT 'abcdef' INTO s; SELECT 'abc' INTO i; SELECT 'ab  ', 2.5 INTO s, t; "
      "SELECT t, s, i; SELECT 1, 320 INTO s, t; SELECT t, s; END"},
     {},
     "CALL p()",
     {"Level,Code,Message:Error|1264|Out of range value for column 't' at row 1",
      "Level,Code,Message:Error|1406|Data too long for column 's' at row 1",
      "Level,Code,Message:Error|1366|Incorrect integer value: 'abc' for column ``.``.`i` at row 1",
      "t,s,i:3|ab |NULL", "Level,Code,Message:Error|1264|Out of range value for column 't' at row 1",
      "t,s:NULL|1"}},
    {"StrictSelectIntoFailsTheCall",
     {"CREATE PROCEDURE p() BEGIN DECLARE s VARCHAR(3); SELECT 'abcdef' INTO s; SELECT s; END"},
     {},
     "CALL p()",
     {"error 1406: Data too long for column 's' at row 1"}},
    {"StrictFetchRefusesWhatTheLocalCannotHold",
     {"CREATE TABLE r (id INT, n INT, txt VARCHAR(10))",
      "INSERT INTO r VALUES (1, 300, 'ab'), (2, 7, 'abcdef')",
      "CREATE PROCEDURE p() BEGIN DECLARE t TINYINT DEFAULT 5; DECLARE s VARCHAR(3) DEFAULT 'x'; "
      "DECLARE cur CURSOR FOR SELECT n, txt FROM r ORDER BY id; "
      "DECLARE EXIT HANDLER FOR SQLEXCEPTION SELECT 'exit' AS h, t, s; "
      "BEGIN DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SELECT 'continue' AS h, t, s; "
      "OPEN cur; FETCH cur INTO t, s; END; FETCH cur INTO t, s; END"},
     {},
     "CALL p()",
     {"h,t,s:continue|NULL|x", "h,t,s:exit|7|NULL"}},
    // Not strict: what fits is kept, with the server's warning.
    {"NotStrictSelectIntoAndFetchKeepWhatFits",
     {"SET sql_mode = ''", "CREATE TABLE r (id INT, n INT, txt VARCHAR(10))",
      "INSERT INTO r VALUES (1, -300, 'abcdef')",
      "CREATE PROCEDURE p() BEGIN DECLARE t TINYINT; DECLARE s VARCHAR(3); "
      "DECLARE cur CURSOR FOR SELECT n, txt FROM r ORDER BY id; "
      "SELECT 320 INTO t; SHOW WARNINGS; SELECT t; SELECT 'abcdef' INTO s; SHOW WARNINGS; SELECT s; "
      "OPEN cur; FETCH cur INTO t, s; SELECT @@warning_count AS w, t, s; END"},
     {},
     "CALL p()",
     {"Level,Code,Message:Warning|1264|Out of range value for column 't' at row 1", "t:127",
      "Level,Code,Message:Warning|1265|Data truncated for column 's' at row 1", "s:abc", "w,t,s:2|-128|abc"}},
    // An expression the server computes reads the counts of the list the last statement left.
    {"ServerExpressionsReadTheConditionCounts",
     {"CREATE TABLE w (id INT AUTO_INCREMENT PRIMARY KEY, code VARCHAR(5) NOT NULL, qty INT, UNIQUE (code))",
      "CREATE PROCEDURE p() BEGIN DECLARE s1, s2, e VARCHAR(20); DECLARE w INT; "
      "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET e = CONCAT(@@error_count, '/', @@warning_count); "
      "DELETE FROM w; INSERT IGNORE INTO w (code, qty) VALUES ('a', 1), ('a', 2), (NULL, 3); "
      "SET s1 = CONCAT(ROW_COUNT(), '/', @@warning_count); "
      "SET s2 = CONCAT(@@warning_count, '', @@error_count); SET w = @@warning_count; "
      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'boom'; SELECT s1, s2, w, e; END"},
     {},
     "CALL p()",
     {"s1,s2,w,e:2/2|20|2|1/1"}},
    // OPEN runs the cursor's query, which FOUND_ROWS() then counts, and leaves ROW_COUNT() as it was.
    {"OpenLeavesTheCursorsFoundRows",
     {"CREATE TABLE w (id INT AUTO_INCREMENT PRIMARY KEY, code VARCHAR(5), qty INT DEFAULT 0)",
      "INSERT INTO w (code) VALUES ('a'), ('b'), ('c'), ('d')",
      "CREATE PROCEDURE p() BEGIN DECLARE c VARCHAR(5); DECLARE fr1, fr2, fr3, rc INT; "
      "DECLARE cur CURSOR FOR SELECT code FROM w ORDER BY id; "
      "DECLARE cur2 CURSOR FOR SELECT SQL_CALC_FOUND_ROWS code FROM w ORDER BY id LIMIT 1; "
      "SELECT code INTO c FROM w WHERE id = 1; UPDATE w SET qty = qty + 1 WHERE id < 3; "
      "OPEN cur; SET rc = ROW_COUNT(); SET fr1 = FOUND_ROWS(); FETCH cur INTO c; SET fr2 = FOUND_ROWS(); "
      "OPEN cur2; SET fr3 = FOUND_ROWS(); SELECT fr1, fr2, fr3, rc; END"},
     {},
     "CALL p()",
     {"fr1,fr2,fr3,rc:4|4|4|2"}},
    // A strict store fails with what the server says computing its value, whatever reads it after.
    {"StrictSetFailsWithTheWarningOfAnOperand",
     {"CREATE PROCEDURE p() BEGIN DECLARE v INT; DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SHOW WARNINGS; "
      "SET v = STR_TO_DATE('x', '%Y') IS NULL; SELECT v; END"},
     {},
     "CALL p()",
     {"Level,Code,Message:Error|1411|Incorrect datetime value: 'x' for function str_to_date", "v:NULL"}},
    {"StrictReturnFailsWithTheWarningOfAnOperand",
     {"CREATE FUNCTION f() RETURNS INT RETURN STR_TO_DATE('x', '%Y') IS NULL",
      "CREATE PROCEDURE p() BEGIN DECLARE v INT; SET v = f(); SELECT v; END"},
     {},
     "CALL p()",
     {"error 1411: Incorrect datetime value: 'x' for function str_to_date"}},
};

INSTANTIATE_TEST_SUITE_P(ServerStatements, ServerSemanticsTest, testing::ValuesIn(kServerStatementCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace engine

namespace engine {
namespace {

// A stored function runs as part of its caller's statement: what it changes of the session's state
// is given back when it returns, a procedure's stays.
const TBothWaysCase kFunctionCallCases[] = {
    // Under a function the server refuses a procedure with dynamic SQL or a statement that commits or
    // ends a transaction, whether it would run or not, before its first statement; not one that
    // makes a temporary table.
    {"FunctionRefusesProcedureThatCommits",
     {"CREATE PROCEDURE pc() BEGIN INSERT INTO t VALUES (11, 'pc'); COMMIT; END",
      "CREATE PROCEDURE ps() BEGIN IF FALSE THEN START TRANSACTION; END IF; END",
      "CREATE PROCEDURE pr() BEGIN IF FALSE THEN ROLLBACK; END IF; END",
      "CREATE PROCEDURE pa() BEGIN INSERT INTO t VALUES (12, 'pa'); IF FALSE THEN ALTER TABLE t COMMENT 'x'; "
      "END IF; END",
      "CREATE PROCEDURE pd() BEGIN INSERT INTO t VALUES (13, 'pd'); EXECUTE IMMEDIATE 'SELECT 1 INTO @q'; "
      "END",
      "CREATE PROCEDURE pk() BEGIN CREATE TEMPORARY TABLE tt (a INT); DROP TEMPORARY TABLE tt; END",
      "CREATE FUNCTION fc() RETURNS INT BEGIN CALL pc(); RETURN 1; END",
      "CREATE FUNCTION fs() RETURNS INT BEGIN CALL ps(); RETURN 2; END",
      "CREATE FUNCTION fr() RETURNS INT BEGIN CALL pr(); RETURN 3; END",
      "CREATE FUNCTION fa() RETURNS INT BEGIN CALL pa(); RETURN 4; END",
      "CREATE FUNCTION fd() RETURNS INT BEGIN CALL pd(); RETURN 5; END",
      "CREATE FUNCTION fk() RETURNS INT BEGIN CALL pk(); RETURN 6; END",
      "CREATE PROCEDURE n() BEGIN DECLARE r TEXT DEFAULT ''; DECLARE x INT DEFAULT 0; "
      "DECLARE CONTINUE HANDLER FOR 1422 SET r = CONCAT(r, '1422;'); "
      "DECLARE CONTINUE HANDLER FOR 1336 SET r = CONCAT(r, '1336;'); "
      "SET x = fc(); SET x = fs(); SET x = fr(); SET x = fa(); SET x = fd(); SET x = IFNULL(x, 0) + fk(); "
      "SELECT r, x, (SELECT COUNT(*) FROM t) AS n; END"},
     {},
     "CALL n()",
     {"r,x,n:1422;1422;1422;1422;1336;|6|3"}},
    // The insert ids differ between the two runs of a case: each is compared with the caller's own.
    {"FunctionGivesBackTheCallersInsertId",
     {"CREATE TABLE r (id INT AUTO_INCREMENT PRIMARY KEY, k VARCHAR(10), v INT)",
      "CREATE TABLE lg (id INT AUTO_INCREMENT PRIMARY KEY, msg VARCHAR(10)) AUTO_INCREMENT = 500",
      "CREATE FUNCTION f(m VARCHAR(10)) RETURNS INT BEGIN INSERT INTO lg(msg) VALUES (m); "
      "RETURN LAST_INSERT_ID(); END",
      "CREATE PROCEDURE ins() INSERT INTO lg(msg) VALUES ('p')",
      "CREATE FUNCTION g() RETURNS INT BEGIN CALL ins(); RETURN LAST_INSERT_ID(); END",
      "CREATE PROCEDURE p() BEGIN DECLARE a, own, kept, cond, nested INT; "
      "INSERT INTO r(k) VALUES ('x'); SET own = LAST_INSERT_ID(); SET a = f('m'); "
      "INSERT INTO r(k, v) VALUES ('lid', LAST_INSERT_ID()); SET kept = LAST_INSERT_ID(); "
      "IF f('y') > 0 THEN SET cond = LAST_INSERT_ID(); END IF; SET nested = g(); "
      "SELECT a >= 500 AS a, kept = own + 1 AS kept, cond = kept AS cond, nested > a AS nested, "
      "LAST_INSERT_ID() = kept AS after, (SELECT v FROM r WHERE id = kept) = own AS stored; "
      "CALL ins(); SELECT LAST_INSERT_ID() > nested AS after_procedure; END"},
     {},
     "CALL p()",
     {"a,kept,cond,nested,after,stored:1|1|1|1|1|1", "after_procedure:1"}},
    // A YEAR holds 1901 to 2155 and the zero year; 1 to 99 widen, whatever else fails a strict store.
    {"StrictYearLocalRefusesWhatNoYearHolds",
     {"CREATE PROCEDURE p() BEGIN DECLARE y YEAR; DECLARE s TEXT DEFAULT ''; "
      "DECLARE CONTINUE HANDLER FOR 1264 SET s = CONCAT(s, '1264='); "
      "DECLARE CONTINUE HANDLER FOR 1366 SET s = CONCAT(s, '1366='); "
      "SET y = 2156; SET s = CONCAT(s, IFNULL(y, 'NULL'), ' '); SET y = 1900; SET s = CONCAT(s, IFNULL(y, "
      "'NULL'), ' '); SET y = 100; SET s = CONCAT(s, IFNULL(y, 'NULL'), ' '); SET y = -1; "
      "SET s = CONCAT(s, IFNULL(y, 'NULL'), ' '); SET y = 'abc'; SET s = CONCAT(s, IFNULL(y, 'NULL'), ' '); "
      "SET y = '2156'; SET s = CONCAT(s, IFNULL(y, 'NULL'), ' '); SET y = 2155; "
      "SET s = CONCAT(s, y, ' '); SET y = 1901; SET s = CONCAT(s, y, ' '); SET y = 99; "
      "SET s = CONCAT(s, y, ' '); SET y = 0; SET s = CONCAT(s, y, ' '); SET y = '0'; SET s = CONCAT(s, y); "
      "SELECT s; END"},
     {},
     "CALL p()",
     {"s:1264=NULL 1264=NULL 1264=NULL 1264=NULL 1366=NULL 1264=NULL 2155 1901 1999 0000 2000"}},
    {"StrictYearParameterRefusesWhatNoYearHolds",
     {"CREATE FUNCTION py(p YEAR) RETURNS VARCHAR(20) RETURN CONCAT('y', p)",
      "CREATE PROCEDURE p() BEGIN DECLARE a VARCHAR(20); DECLARE CONTINUE HANDLER FOR 1264 SET a = 'caught'; "
      "SET a = py(0); SELECT a; SET a = py(70); SELECT a; SET a = py(2156); SELECT a; END"},
     {},
     "CALL p()",
     {"a:y0000", "a:y1970", "a:caught"}},
    {"StrictYearParameterErrorEndsTheCall",
     {"CREATE FUNCTION py(p YEAR) RETURNS VARCHAR(20) RETURN CONCAT('y', p)",
      "CREATE PROCEDURE p() BEGIN DECLARE a VARCHAR(20); SET a = py(2156); SELECT a; END"},
     {},
     "CALL p()",
     {"error 1264: Out of range value for column 'p' at row 0"}},
    {"NotStrictYearLocalKeepsTheZeroYear",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE p() BEGIN DECLARE y YEAR; DECLARE s TEXT DEFAULT ''; "
      "DECLARE CONTINUE HANDLER FOR 1264 SET s = CONCAT(s, '1264='); "
      "DECLARE CONTINUE HANDLER FOR 1366 SET s = CONCAT(s, '1366='); "
      "SET y = 2156; SET s = CONCAT(s, y, ' '); SET y = -1; SET s = CONCAT(s, y, ' '); "
      "SET y = 'abc'; SET s = CONCAT(s, y, ' '); SET y = 2155; SET s = CONCAT(s, y); SELECT s; END"},
     {},
     "CALL p()",
     {"s:1264=0000 1264=0000 1366=0000 2155"}},
    {"ZeroYearIsTextOfFourZerosAndTheNumberZero",
     {"CREATE PROCEDURE p() BEGIN DECLARE y YEAR DEFAULT 0; DECLARE z YEAR DEFAULT 1999; "
      "SELECT CONCAT(y, '/', z) AS t, y + 1 AS n, y = 0 AS zero, y < z AS less, IF(y, 'y', 'n') AS b; END"},
     {},
     "CALL p()",
     {"t,n,zero,less,b:0000/1999|1|1|1|n"}},
    // A SELECT ... INTO stores its values one by one: the one whose value fails gets NULL, those
    // before it are stored; a statement that fails before a row (its table, its WHERE) stores none.
    {"FailingSelectIntoValueStoresNull",
     {"CREATE TABLE t1 (id INT)", "INSERT INTO t1 VALUES (1)",
      "CREATE FUNCTION f(x INT) RETURNS INT BEGIN IF x < 0 THEN SIGNAL SQLSTATE '45000' SET "
      "MYSQL_ERRNO = 5100; END IF; RETURN x * 2; END",
      "CREATE PROCEDURE p() BEGIN DECLARE a, b INT DEFAULT 8; DECLARE s TEXT DEFAULT ''; "
      "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET s = CONCAT(s, 'h;'); "
      "SELECT f(-1) INTO a; SET s = CONCAT(s, 'a:', IFNULL(a, 'NULL'), ';'); "
      "SET a = 8, b = 8; SELECT 7, f(-1) INTO a, b; "
      "SET s = CONCAT(s, 'ab:', IFNULL(a, 'NULL'), ',', IFNULL(b, 'NULL'), ';'); "
      "SET a = 8; SELECT f(-id) INTO a FROM t1; SET s = CONCAT(s, 'from:', IFNULL(a, 'NULL'), ';'); "
      "SET a = 8; SELECT id INTO a FROM missing_table; SET s = CONCAT(s, 'missing:', IFNULL(a, 'NULL'), "
      "';'); "
      "SET a = 8; SELECT id INTO a FROM t1 WHERE f(-id) > 0; SET s = CONCAT(s, 'where:', IFNULL(a, 'NULL'), "
      "';'); "
      "SET a = 8; SELECT (SELECT id FROM t1 UNION SELECT 2) INTO a; "
      "SET s = CONCAT(s, 'sub:', IFNULL(a, 'NULL'), ';'); "
      "SELECT 5 INTO a; SET a = 9; SELECT id INTO a FROM t1 WHERE id < 0; "
      "SET s = CONCAT(s, 'none:', IFNULL(a, 'NULL')); SELECT s; END"},
     {},
     "CALL p()",
     {"s:h;a:NULL;h;ab:7,NULL;h;from:NULL;h;missing:8;h;where:8;h;sub:NULL;none:9"}},
    // A BIT column read by a cursor or by SELECT ... INTO keeps its bits in a BIT local.
    {"FetchedBitKeepsItsBits",
     {"CREATE TABLE bits (b BIT(4), w BIT(16))", "INSERT INTO bits VALUES (b'0101', 258)",
      "CREATE PROCEDURE p() BEGIN DECLARE v1, v2 BIT(4); DECLARE w1, w2 BIT(16); "
      "DECLARE c CURSOR FOR SELECT b, w FROM bits; SELECT b, w INTO v1, w1 FROM bits; "
      "OPEN c; FETCH c INTO v2, w2; CLOSE c; "
      "SELECT v1 + 0 AS a, v2 + 0 AS b, HEX(v2) AS h, v1 = v2 AS same, w1 + 0 AS c, w2 + 0 AS d; END"},
     {},
     "CALL p()",
     {"a,b,h,same,c,d:5|5|5|1|258|258"}},
    // A SET takes text whose every item is a member, in any case and with trailing blanks, or the
    // digits of a mask within its members.
    {"SetLocalRefusesTextNamingNoMember",
     {"CREATE PROCEDURE p() BEGIN DECLARE m SET('a','b','c'); DECLARE s TEXT DEFAULT ''; "
      "DECLARE CONTINUE HANDLER FOR 1265 SET s = CONCAT(s, '1265;'); "
      "SET m = 'abc'; SET m = 'a,zz'; SET m = 'a,,b'; SET m = '9'; "
      "SET m = 'A'; SET s = CONCAT(s, m, ';'); SET m = 'a '; SET s = CONCAT(s, m, ';'); "
      "SET m = '7'; SET s = CONCAT(s, m, ';'); SET m = 'a,b,a'; SET s = CONCAT(s, m, ';'); "
      "SET m = ''; SET s = CONCAT(s, '[', m, ']'); SELECT s; END"},
     {},
     "CALL p()",
     {"s:1265;1265;1265;1265;a;a;a,b,c;a,b;[]"}},
    // A strict BIT takes no more bits than it has, of a number or of text's bytes.
    {"BitLocalRefusesMoreBitsThanItHas",
     {"CREATE PROCEDURE p() BEGIN DECLARE b BIT(8); DECLARE s TEXT DEFAULT ''; "
      "DECLARE CONTINUE HANDLER FOR 1406 SET s = CONCAT(s, '1406;'); "
      "SET b = 300; SET b = 'abc'; SET b = -1; SET b = b'111111111'; "
      "SET b = 255; SET s = CONCAT(s, b + 0, ';'); SET b = '3'; SET s = CONCAT(s, b + 0); SELECT s; END"},
     {},
     "CALL p()",
     {"s:1406;1406;1406;1406;255;51"}},
    // A value the target cannot hold fails its store under strict mode: the targets after it keep
    // what they held.
    {"RefusedSelectIntoStoreStopsTheStores",
     {"CREATE PROCEDURE p() BEGIN DECLARE a, b, c TINYINT DEFAULT 7; DECLARE s TEXT DEFAULT ''; "
      "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET s = CONCAT(s, 'h;'); "
      "SELECT 1, 300, 3 INTO a, b, c; "
      "SET s = CONCAT(s, IFNULL(a, 'NULL'), ',', IFNULL(b, 'NULL'), ',', IFNULL(c, 'NULL')); SELECT s; END"},
     {},
     "CALL p()",
     {"s:h;1,NULL,7"}},
    // A function may call no procedure that can return a result set, whether it would or not: the
    // CALL fails before the procedure runs, in the function, whose handlers may take it.
    {"FunctionCallsProcedureWithResultSet",
     {"CREATE TABLE r (k VARCHAR(20), v INT)", "CREATE PROCEDURE s() BEGIN SELECT 1 AS one; END",
      "CREATE FUNCTION cs() RETURNS INT BEGIN CALL s(); RETURN 1; END",
      "CREATE PROCEDURE p() BEGIN DECLARE a INT DEFAULT 5; SET a = cs(); INSERT INTO r(k, v) VALUES "
      "('callsel', a); END"},
     {},
     "CALL p()",
     {"error 1415: Not allowed to return a result set from a function"}},
    {"HandlersTakeTheResultSetErrorWhereTheServerRaisesIt",
     {"CREATE TABLE r (k VARCHAR(20), v INT)", "CREATE PROCEDURE s() BEGIN SELECT 1 AS one; END",
      "CREATE FUNCTION cs() RETURNS INT BEGIN CALL s(); RETURN 1; END",
      "CREATE PROCEDURE sh() BEGIN DECLARE CONTINUE HANDLER FOR SQLEXCEPTION INSERT INTO r VALUES "
      "('sh handled', 0); INSERT INTO r VALUES ('sh ran', 0); SELECT 1 AS one; END",
      "CREATE PROCEDURE dead() BEGIN INSERT INTO r VALUES ('dead ran', 0); IF FALSE THEN SHOW WARNINGS; "
      "END IF; END",
      "CREATE PROCEDURE si() BEGIN DECLARE x INT; DECLARE c CURSOR FOR SELECT 5; SELECT 3 INTO x; "
      "OPEN c; FETCH c INTO x; CLOSE c; INSERT INTO r VALUES ('si', x); END",
      "CREATE PROCEDURE outer1() BEGIN DECLARE CONTINUE HANDLER FOR 1415 INSERT INTO r VALUES "
      "('outer handled', 0); CALL s(); INSERT INTO r VALUES ('outer after', 0); END",
      "CREATE FUNCTION f(which INT) RETURNS INT BEGIN DECLARE EXIT HANDLER FOR 1415 RETURN -which; "
      "CASE which WHEN 1 THEN CALL sh(); WHEN 2 THEN CALL dead(); WHEN 3 THEN CALL si(); "
      "ELSE CALL outer1(); END CASE; RETURN which; END",
      "CREATE PROCEDURE p() BEGIN DECLARE a, b, c, d, e INT; "
      "DECLARE CONTINUE HANDLER FOR 1415 SET e = -5; DELETE FROM r; "
      "SET a = f(1); SET b = f(2); SET c = f(3); SET d = f(4); SET e = cs(); "
      "SELECT a, b, c, d, e; SELECT k, v FROM r ORDER BY k; CALL s(); END"},
     {},
     "CALL p()",
     {"a,b,c,d,e:-1|-2|3|4|-5", "k,v:outer after|0;outer handled|0;si|5", "one:1"}},
    // A function's OUT and INOUT parameters reach their arguments as it returns, before the rest of
    // the caller's expression reads them; a function that fails writes nothing back. A SELECT may
    // not pass a variable to them.
    {"FunctionWritesBackItsOutArguments",
     {"CREATE FUNCTION f(IN a INT, IN b INT, OUT c INT) RETURNS INT BEGIN SET c = 100; RETURN a + b; END",
      "CREATE FUNCTION g(INOUT c INT) RETURNS INT BEGIN SET c = c * 10; RETURN c + 1; END",
      "CREATE FUNCTION kf(OUT c INT) RETURNS INT BEGIN SET c = 7; SIGNAL SQLSTATE '45000'; RETURN 1; END",
      "CREATE PROCEDURE sink(x INT) SELECT x AS sink",
      "CREATE PROCEDURE p(IN a INT, IN b INT, OUT c INT) BEGIN DECLARE res INT; SET res = f(a, b, c); END",
      "CREATE PROCEDURE q() BEGIN DECLARE c, r, s INT DEFAULT 4; DECLARE o INT; "
      "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET s = -1; "
      "SET r = g(c); SELECT c, r; SET r = c + g(c) + c; SELECT c, r; "
      "IF g(c) > 0 THEN SELECT c AS in_if; END IF; "
      "CASE g(c) WHEN 40001 THEN SELECT c AS in_case; ELSE SELECT c AS other; END CASE; "
      "BEGIN DECLARE d INT DEFAULT g(c); SELECT c, d; END; "
      "SET c = 4; CALL sink(g(c)); SET @u = 5; SET @v = g(@u); SELECT c, @u, @v; "
      "SET o = 1; CALL p(1, 2, o); SELECT o; "
      "SET c = 4; SET r = kf(c); SELECT c, r, s; SET s = 0; SELECT g(c) INTO r; SELECT c, r, s; END"},
     {},
     "CALL q()",
     {"c,r:40|41", "c,r:400|841", "in_if:4000", "in_case:40000", "c,d:400000|400001", "sink:41",
      "c,@u,@v:40|50|51", "o:100", "c,r,s:4|NULL|-1", "c,r,s:4|NULL|-1"}},
    // The write-back is a store into the argument, as strict as the caller's mode makes it.
    {"FunctionWriteBackOutOfRange",
     {"CREATE FUNCTION g(INOUT c INT) RETURNS INT BEGIN SET c = c * 1000; RETURN c + 1; END",
      "CREATE PROCEDURE q() BEGIN DECLARE c TINYINT DEFAULT 4; DECLARE r INT; SET r = g(c); SELECT c, r; "
      "END"},
     {},
     "CALL q()",
     {"error 1264: Out of range value for column 'c' at row 0"}},
};

INSTANTIATE_TEST_SUITE_P(FunctionCalls, ServerSemanticsTest, testing::ValuesIn(kFunctionCallCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A SET of sql_mode in a routine governs the stores after it, for the rest of that call only: the
// caller goes on under its own.
const TBothWaysCase kSqlModeCases[] = {
    {"SetModeMakesTheStoreStrict",
     {"CREATE PROCEDURE p() BEGIN DECLARE div_zero INTEGER; SET SQL_MODE = 'TRADITIONAL'; "
      "SELECT 1/0 INTO div_zero; END"},
     {},
     "CALL p()",
     {"error 1365: Division by 0"}},
    {"CallersModeComesBack",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE inner1() BEGIN DECLARE t TINYINT; SET @@sql_mode = 'TRADITIONAL'; SET t = 1000; END",
      "CREATE PROCEDURE outer1() BEGIN DECLARE t TINYINT; DECLARE CONTINUE HANDLER FOR SQLEXCEPTION "
      "SELECT 'caught' AS h; CALL inner1(); SET t = 1000; SELECT t, @@sql_mode AS m; CALL inner1(); END"},
     {},
     "CALL outer1()",
     {"h:caught", "t,m:127|", "h:caught"}},
    {"SetModeAmongOtherSettings",
     {"CREATE PROCEDURE loose() BEGIN DECLARE t TINYINT; SET SESSION sql_mode = '', @x = 1; SET t = 1000; "
      "SELECT t; SET t = 'abc'; SELECT t; END"},
     {},
     "CALL loose()",
     {"t:127", "t:0"}},
};

// The argument of VALUE() and VALUES() names a column, whatever local has its name; a bare name beside
// it is the local's.
const TBothWaysCase kValuesArgumentCases[] = {
    {"ValueOfALocalsNameIsAnUnknownColumn",
     {"CREATE TABLE t3 (id INT NOT NULL PRIMARY KEY, county VARCHAR(25))",
      "CREATE PROCEDURE p(c VARCHAR(25)) BEGIN UPDATE t3 SET id = 2, county = VALUE(c); END"},
     {},
     "CALL p('county')",
     {"error 1054: Unknown column 'c' in 'SET'"}},
    {"ValuesReadsTheInsertedColumn",
     {"CREATE TABLE t3 (id INT NOT NULL PRIMARY KEY, county VARCHAR(25))",
      "CREATE PROCEDURE q(county VARCHAR(25)) BEGIN INSERT INTO t3 VALUES (1, county) ON DUPLICATE KEY "
      "UPDATE "
      "county = CONCAT(VALUES(county), '!'); INSERT INTO t3 VALUES (1, 'b') ON DUPLICATE KEY UPDATE "
      "county = CONCAT(VALUES(county), county, '?'); SELECT * FROM t3; END"},
     {},
     "CALL q('a')",
     {"id,county:1|ba?"}},
};

// Every statement that reads an expression reads a local there, also where the grammar takes the
// statement's text whole.
const TBothWaysCase kLocalReadingStatementCases[] = {
    {"KillReadsALocal",
     {"CREATE PROCEDURE k() BEGIN DECLARE a INT; SET a = CONNECTION_ID(); KILL QUERY a; END"},
     {},
     "CALL k()",
     {"error 1317: Query execution was interrupted"}},
    {"ShowWhereReadsALocal",
     {"CREATE TABLE tt (a INT, b INT)",
      "CREATE PROCEDURE s() BEGIN DECLARE v VARCHAR(10) DEFAULT 'b'; DECLARE n VARCHAR(20) DEFAULT "
      "'max_error_count'; SHOW COLUMNS FROM tt WHERE Field = v; SHOW VARIABLES WHERE Variable_name = n; "
      "SHOW CHARACTER SET WHERE Charset = CONCAT('latin', v = 'b'); END"},
     {},
     "CALL s()",
     {"Field,Type,Null,Key,Default,Extra:b|int(11)|YES||NULL|", "Variable_name,Value:max_error_count|64",
      "Charset,Description,Default collation,Maxlen:latin1|cp1252 West European|latin1_swedish_ci|1"}},
    {"OtherStatementsReadLocals",
     {"CREATE TABLE tt (a INT)", "INSERT INTO tt VALUES (1), (2), (3)",
      "CREATE PROCEDURE o() BEGIN DECLARE v INT DEFAULT 2; DECLARE q VARCHAR(40) DEFAULT 'SELECT ? + 1 AS "
      "r'; "
      "DO SLEEP(v * 0); PREPARE st FROM q; EXECUTE st USING v; EXECUTE IMMEDIATE q USING v + 1; "
      "DEALLOCATE PREPARE st; SET SESSION max_error_count = v + 1, @u = v; SELECT @@max_error_count AS m, "
      "@u; "
      "SET max_error_count = DEFAULT; SELECT a FROM tt ORDER BY a LIMIT v; END"},
     {},
     "CALL o()",
     {"r:3", "r:4", "m,@u:3|2", "a:1;2"}},
    // A loop's SET changes what the server read of the local on the pass before; a BIGINT and an
    // UNSIGNED one take the usual integer store as an INT does.
    {"SetChangesALocalTheServerRead",
     {"CREATE PROCEDURE c() BEGIN DECLARE i INT DEFAULT 0; DECLARE a BIGINT DEFAULT 0; "
      "DECLARE u INT UNSIGNED DEFAULT 0; "
      "WHILE i < 3 DO SET i = i + 1; SET a = a + i; SET u = a * 2; SELECT i, a, u; END WHILE; END"},
     {},
     "CALL c()",
     {"i,a,u:1|1|2", "i,a,u:2|3|6", "i,a,u:3|6|12"}},
};

INSTANTIATE_TEST_SUITE_P(LocalReadingStatements, ServerSemanticsTest,
                         testing::ValuesIn(kLocalReadingStatementCases),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(ValuesArguments, ServerSemanticsTest, testing::ValuesIn(kValuesArgumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(SqlModes, ServerSemanticsTest, testing::ValuesIn(kSqlModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace engine

namespace engine {
namespace {

// Common table expressions, windows and the newer literals: the routine is stepped into, its
// statements reach the server with the locals they read, and a literal the client computes keeps
// the server's type.
const TBothWaysCase kModernSyntaxCases[] = {
    {"CommonTableReadsALocal",
     {"CREATE PROCEDURE p() BEGIN DECLARE k INT DEFAULT 2; "
      "WITH c AS (SELECT id, v FROM t WHERE id >= k) SELECT v FROM c ORDER BY id; "
      "INSERT INTO t WITH c (i, w) AS (SELECT k + 10, 'z') SELECT * FROM c; "
      "SELECT COUNT(*) AS n FROM t WHERE id = 12; DELETE FROM t WHERE id = 12; END"},
     {},
     "CALL p()",
     {"v:b;c", "n:1"}},
    {"RecursiveCommonTableBoundedByALocal",
     {"CREATE PROCEDURE p() BEGIN DECLARE n INT DEFAULT 4; "
      "WITH RECURSIVE c (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < n) "
      "SELECT GROUP_CONCAT(i ORDER BY i) AS s FROM c; END"},
     {},
     "CALL p()",
     {"s:1,2,3,4"}},
    {"SelectIntoLocalsFromACommonTable",
     {"CREATE PROCEDURE p() BEGIN DECLARE a INT; DECLARE b VARCHAR(20); DECLARE k INT DEFAULT 3; "
      "WITH c AS (SELECT id, v FROM t WHERE id = k) SELECT id, v INTO a, b FROM c; SELECT a, b; END"},
     {},
     "CALL p()",
     {"a,b:3|c"}},
    {"WindowFunctionsReadLocals",
     {"CREATE PROCEDURE p() BEGIN DECLARE k INT DEFAULT 2; "
      "SELECT id, ROW_NUMBER() OVER (PARTITION BY id >= k ORDER BY id DESC) AS r, SUM(id) OVER w AS s, "
      "RANK() OVER (ORDER BY id * k DESC) FROM t WINDOW w AS (ORDER BY id + k) ORDER BY id; END"},
     {},
     "CALL p()",
     {"id,r,s,RANK() OVER (ORDER BY id * k DESC):1|1|1|3;2|2|3|2;3|1|6|1"}},
    {"CommonTableAndWindowNamesAreNoLocals",
     {"CREATE PROCEDURE p() BEGIN DECLARE c INT DEFAULT 7; DECLARE w INT DEFAULT 9; "
      "WITH c AS (SELECT id FROM t) SELECT c.id, SUM(id) OVER w AS s, c FROM c WINDOW w AS (ORDER BY id) "
      "ORDER BY id; END"},
     {},
     "CALL p()",
     {"id,s,c:1|1|7;2|3|7;3|6|7"}},
    {"TemporalLiteralsKeepTheirTypes",
     {"CREATE PROCEDURE p() BEGIN DECLARE d DATE; DECLARE h TIME; DECLARE s DATETIME; DECLARE n BIGINT; "
      "SET d = DATE '2024-02-29', h = TIME '10:11:12', s = TIMESTAMP '2024-01-02 03:04:05'; "
      "SET n = DATE '2024-02-29' + 0; "
      "SELECT d, h, s, n, d = DATE '2024-02-29' AS e, "
      "(SELECT COUNT(*) FROM t WHERE DATE '2024-01-01' < d) AS k; END"},
     {},
     "CALL p()",
     {"d,h,s,n,e,k:2024-02-29|10:11:12|2024-01-02 03:04:05|20240229|1|3"}},
    {"NationalAndAdjacentStrings",
     {"CREATE PROCEDURE p() BEGIN DECLARE a VARCHAR(10); DECLARE b VARCHAR(10); DECLARE e INT; "
      "DECLARE f INT; SET a = N'x' 'y', b = 'p' \"q\" 'r'; SET e = N'x' = 'X', f = 'a' 'b' = 'AB'; "
      "SELECT a, b, e, f, CHARSET(N'x') AS c, CONCAT('m' 'n', a) AS m FROM t WHERE id = 1; END"},
     {},
     "CALL p()",
     {"a,b,e,f,c,m:xy|pqr|1|1|utf8mb3|mnxy"}},
};

INSTANTIATE_TEST_SUITE_P(ModernSyntax, ServerSemanticsTest, testing::ValuesIn(kModernSyntaxCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The server refuses a routine with an impossible date literal; under the debugger, where the text
// compiles, the statement fails with the server's error.
TEST(ServerSemanticsLiterals, ImpossibleDateFailsWithTheServersError) {
    const auto& settings = VELTRANE_REQUIRE_SERVER();
    TScenarioDatabase database(settings, "sem_impossible_date");
    std::string refusal = "none";
    try {
        database.Execute("CREATE PROCEDURE p() BEGIN DECLARE d DATE; SET d = DATE '2024-02-30'; END");
    } catch (const testsupport::ServerError& error) {
        refusal = "error " + std::to_string(error.code) + ": " + error.what();
    }
    EXPECT_EQ(refusal, "error 1525: Incorrect DATE value: '2024-02-30'");

    TDBAProgramRunner runner(database.Connect());
    EXPECT_EQ(runner.Outcome("BEGIN DECLARE d DATE; SET d = DATE '2024-02-30'; END", {"d"}), refusal);
}

} // namespace
} // namespace engine

namespace engine {
namespace {

// A call compared in full: its result sets, its error with the SQLSTATE, then what statements run
// after it on the same session read (the conditions it left, user variables, tables).
struct TAfterCallCase {
    const char* name;
    std::vector<std::string> setup;
    std::vector<std::string> session;
    const char* call;
    std::vector<std::string> after;
    std::vector<std::string> expected;
};

void PrintTo(const TAfterCallCase& c, std::ostream* os) {
    *os << c.name;
}

class ServerAgreementTest : public testing::TestWithParam<TAfterCallCase> {};

TEST_P(ServerAgreementTest, DebuggerLeavesWhatTheServerLeaves) {
    const TAfterCallCase& c = GetParam();
    ExpectCallAsOnTheServer(std::string("agr_") + c.name, c.setup, c.session, c.call, c.after, c.expected,
                            true);
}

// The condition information items of SIGNAL and RESIGNAL: none may be NULL, the server checks them in
// an order of its own, and one longer than it holds fails under a strict mode and is cut otherwise.
const TAfterCallCase kSignalItemCases[] = {
    {"SignalItemSetToNull",
     {"CREATE PROCEDURE n(i INT) BEGIN DECLARE v TEXT; DECLARE e INT DEFAULT 1234; "
      "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SHOW WARNINGS; "
      "CASE i WHEN 1 THEN SIGNAL SQLSTATE '45000' SET CLASS_ORIGIN = v; "
      "WHEN 2 THEN SIGNAL SQLSTATE '45000' SET SUBCLASS_ORIGIN = v; "
      "WHEN 3 THEN SIGNAL SQLSTATE '45000' SET CONSTRAINT_CATALOG = v; "
      "WHEN 4 THEN SIGNAL SQLSTATE '45000' SET CONSTRAINT_SCHEMA = v; "
      "WHEN 5 THEN SIGNAL SQLSTATE '45000' SET CONSTRAINT_NAME = v; "
      "WHEN 6 THEN SIGNAL SQLSTATE '45000' SET CATALOG_NAME = v; "
      "WHEN 7 THEN SIGNAL SQLSTATE '45000' SET SCHEMA_NAME = v; "
      "WHEN 8 THEN SIGNAL SQLSTATE '45000' SET TABLE_NAME = v; "
      "WHEN 9 THEN SIGNAL SQLSTATE '45000' SET COLUMN_NAME = v; "
      "WHEN 10 THEN SIGNAL SQLSTATE '45000' SET CURSOR_NAME = v; "
      "WHEN 11 THEN SIGNAL SQLSTATE '45000' SET MYSQL_ERRNO = e, MESSAGE_TEXT = v; "
      "WHEN 12 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v, MYSQL_ERRNO = v, COLUMN_NAME = 'c', "
      "CURSOR_NAME = v; END CASE; END",
      "CREATE PROCEDURE a() BEGIN DECLARE i INT DEFAULT 0; WHILE i < 12 DO SET i = i + 1; CALL n(i); "
      "END WHILE; END"},
     {},
     "CALL a()",
     {},
     {"Level,Code,Message:Error|1231|Variable 'CLASS_ORIGIN' can't be set to the value of 'NULL'",
      "Level,Code,Message:Error|1231|Variable 'SUBCLASS_ORIGIN' can't be set to the value of 'NULL'",
      "Level,Code,Message:Error|1231|Variable 'CONSTRAINT_CATALOG' can't be set to the value of 'NULL'",
      "Level,Code,Message:Error|1231|Variable 'CONSTRAINT_SCHEMA' can't be set to the value of 'NULL'",
      "Level,Code,Message:Error|1231|Variable 'CONSTRAINT_NAME' can't be set to the value of 'NULL'",
      "Level,Code,Message:Error|1231|Variable 'CATALOG_NAME' can't be set to the value of 'NULL'",
      "Level,Code,Message:Error|1231|Variable 'SCHEMA_NAME' can't be set to the value of 'NULL'",
      "Level,Code,Message:Error|1231|Variable 'TABLE_NAME' can't be set to the value of 'NULL'",
      "Level,Code,Message:Error|1231|Variable 'COLUMN_NAME' can't be set to the value of 'NULL'",
      "Level,Code,Message:Error|1231|Variable 'CURSOR_NAME' can't be set to the value of 'NULL'",
      "Level,Code,Message:Error|1231|Variable 'MESSAGE_TEXT' can't be set to the value of 'NULL'",
      "Level,Code,Message:Error|1231|Variable 'CURSOR_NAME' can't be set to the value of 'NULL'"}},
    {"ResignalItemSetToNull",
     {"CREATE PROCEDURE r() BEGIN DECLARE v TEXT; DECLARE EXIT HANDLER FOR SQLEXCEPTION "
      "RESIGNAL SET SUBCLASS_ORIGIN = v; SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'first'; END"},
     {},
     "CALL r()",
     {},
     {"error 1231 (42000): Variable 'SUBCLASS_ORIGIN' can't be set to the value of 'NULL'"}},
    {"ErrorNumberOutOfRangeIsQuotedAsWritten",
     {"CREATE PROCEDURE s() SIGNAL SQLSTATE '45000' SET MYSQL_ERRNO = 65535.50"},
     {},
     "CALL s()",
     {},
     {"error 1231 (42000): Variable 'MYSQL_ERRNO' can't be set to the value of '65535.50'"}},
    {"LongErrorNumberIsQuotedWhole",
     {"CREATE PROCEDURE s() SIGNAL SQLSTATE '45000' SET MYSQL_ERRNO = 99999999999999999999"},
     {},
     "CALL s()",
     {},
     {"error 1231 (42000): Variable 'MYSQL_ERRNO' can't be set to the value of '99999999999999999999'"}},
    {"ItemTooLongWhenStrict",
     {"CREATE PROCEDURE s() BEGIN DECLARE t TEXT DEFAULT REPEAT('t', 65); DECLARE v TEXT; "
      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v, CONSTRAINT_NAME = t; END"},
     {},
     "CALL s()",
     {},
     {"error 1648 (HY000): Data too long for condition item 'CONSTRAINT_NAME'"}},
    {"ItemsCutWhenNotStrictWarnBeforeTheCondition",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE w() BEGIN DECLARE t TEXT DEFAULT REPEAT('t', 65); "
      "SIGNAL SQLSTATE '01000' SET TABLE_NAME = t, MESSAGE_TEXT = 'm', CURSOR_NAME = t; END"},
     {},
     "CALL w()",
     {"SHOW WARNINGS"},
     {"Level,Code,Message:Warning|1647|Data truncated for condition item 'TABLE_NAME';"
      "Warning|1647|Data truncated for condition item 'CURSOR_NAME';Warning|1642|m"}},
    {"CutErrorItemsStillRaiseTheError",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE e() BEGIN DECLARE t TEXT DEFAULT REPEAT('t', 65); "
      "SIGNAL SQLSTATE '45000' SET COLUMN_NAME = t, MESSAGE_TEXT = 'm'; END",
      "CREATE PROCEDURE r() BEGIN DECLARE t TEXT DEFAULT REPEAT('t', 65); DECLARE EXIT HANDLER FOR "
      "SQLEXCEPTION RESIGNAL SET SCHEMA_NAME = t, MESSAGE_TEXT = 'again'; "
      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'first'; END",
      "CREATE PROCEDURE b() BEGIN DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SELECT 'caught' AS c; "
      "CALL e(); CALL r(); END"},
     {},
     "CALL b()",
     {},
     {"c:caught", "c:caught"}},
    {"CutItemsActivateOneHandler",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE h() BEGIN DECLARE t TEXT DEFAULT REPEAT('t', 65); "
      "DECLARE CONTINUE HANDLER FOR SQLWARNING SELECT 'h' AS h; "
      "SIGNAL SQLSTATE '01000' SET TABLE_NAME = t, CATALOG_NAME = t; SELECT 'after' AS a; END"},
     {},
     "CALL h()",
     {"SHOW WARNINGS"},
     {"h:h", "a:after", "Level,Code,Message:"}},
};

INSTANTIATE_TEST_SUITE_P(SignalItems, ServerAgreementTest, testing::ValuesIn(kSignalItemCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A handler's RESIGNAL raises the user's condition, whatever the debugger does around the routine.
const TAfterCallCase kResignalCases[] = {
    {"ResignalNewTextInARoutineOfAnotherMode",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE r1() BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION RESIGNAL SET MESSAGE_TEXT = 'x'; "
      "INSERT INTO t VALUES (1, 'x'); END"},
     {},
     "CALL r1()",
     {"SELECT @@sql_mode AS m"},
     {"error 1062 (23000): x",
      "m:STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION"}},
    // Even with the caller's saved settings gone, restoring them changes nothing of the error.
    {"ResignalWithTheSavedSettingsGone",
     {"SET sql_mode = ''", "CREATE PROCEDURE r() BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN "
                           "SET @debugger_internal_sql_mode_1 = NULL; RESIGNAL SET MESSAGE_TEXT = 'x'; END; "
                           "INSERT INTO t VALUES (1, 'x'); END"},
     {},
     "CALL r()",
     {},
     {"error 1062 (23000): x"}},
    {"ResignalNewTextEndsTheCall",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE r2() BEGIN DECLARE c CONDITION FOR SQLSTATE '45000'; DECLARE EXIT HANDLER FOR "
      "SQLEXCEPTION RESIGNAL c SET MESSAGE_TEXT = 'x', MYSQL_ERRNO = 9999; INSERT INTO t VALUES (1, 'x'); "
      "END"},
     {},
     "CALL r2()",
     {"SELECT @@sql_mode AS m"},
     {"error 9999 (45000): x",
      "m:STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION"}},
    // RESIGNAL of a named condition with its own number, taken by a handler inside the handler.
    {"ResignalTakenInsideTheHandler",
     {"CREATE PROCEDURE r() BEGIN DECLARE c CONDITION FOR SQLSTATE '45000'; DECLARE CONTINUE HANDLER FOR "
      "SQLEXCEPTION BEGIN DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SELECT 'inner' AS i; "
      "RESIGNAL c SET MESSAGE_TEXT = 'x', MYSQL_ERRNO = 9999; SELECT 'after' AS a; END; "
      "INSERT INTO t VALUES (1, 'x'); SELECT 'end' AS e; END",
      "CREATE PROCEDURE o() BEGIN DECLARE CONTINUE HANDLER FOR SQLEXCEPTION RESIGNAL SET MESSAGE_TEXT = 'y'; "
      "CALL r(); SELECT 'o' AS o; END"},
     {},
     "CALL o()",
     {"SHOW WARNINGS", "SELECT @@sql_mode AS m"},
     {"i:inner", "a:after", "e:end", "o:o", "Level,Code,Message:",
      "m:STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION"}},
    // What the diagnostics area keeps after a RESIGNAL of a warning or of NOT FOUND.
    {"ResignalledWarningStaysAfterTheCall",
     {"CREATE PROCEDURE rw() BEGIN DECLARE CONTINUE HANDLER FOR SQLWARNING RESIGNAL; "
      "SIGNAL SQLSTATE '01000' SET MESSAGE_TEXT = 'w1'; SELECT 'after' AS a; END"},
     {},
     "CALL rw()",
     {"SHOW WARNINGS"},
     {"a:after", "Level,Code,Message:Warning|1642|w1"}},
    {"ResignalledWarningWithNewText",
     {"CREATE PROCEDURE rw() BEGIN DECLARE EXIT HANDLER FOR SQLWARNING RESIGNAL SET MESSAGE_TEXT = 'w2'; "
      "SIGNAL SQLSTATE '01000' SET MESSAGE_TEXT = 'w1'; SELECT 'after' AS a; END"},
     {},
     "CALL rw()",
     {"SHOW WARNINGS"},
     {"Level,Code,Message:Warning|1642|w2"}},
    {"ResignalledNotFoundStaysAfterTheCall",
     {"CREATE PROCEDURE rn() BEGIN DECLARE z INT; DECLARE CONTINUE HANDLER FOR NOT FOUND RESIGNAL; "
      "SELECT id INTO z FROM t WHERE id = 99; SELECT 'after' AS a; END"},
     {},
     "CALL rn()",
     {"SHOW WARNINGS"},
     {"a:after", "Level,Code,Message:Warning|1329|No data - zero rows fetched, selected, or processed"}},
    {"ResignalledServerWarningStaysAfterTheCall",
     {"CREATE PROCEDURE rv() BEGIN DECLARE CONTINUE HANDLER FOR SQLWARNING RESIGNAL; "
      "INSERT IGNORE INTO t VALUES (1, 'x'); SELECT 'after' AS a; END"},
     {},
     "CALL rv()",
     {"SHOW WARNINGS"},
     {"a:after", "Level,Code,Message:Warning|1062|Duplicate entry '1' for key 'PRIMARY'"}},
    // One statement runs a CONTINUE handler once, however many warnings it raised.
    {"WarningHandlerRunsOncePerStatement",
     {"CREATE PROCEDURE o() BEGIN DECLARE n INT DEFAULT 0; DECLARE CONTINUE HANDLER FOR SQLWARNING "
      "SET n = n + 1; INSERT IGNORE INTO t VALUES (1, 'x'), (2, 'y'), (3, 'z'); SELECT n; END"},
     {},
     "CALL o()",
     {"SHOW WARNINGS"},
     {"n:1", "Level,Code,Message:"}},
};

INSTANTIATE_TEST_SUITE_P(Resignal, ServerAgreementTest, testing::ValuesIn(kResignalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A caller's handler takes what a routine it called raised, and the call goes on or leaves the caller.
const TAfterCallCase kCallersHandlerCases[] = {
    {"CallersExitHandlerTakesTheCalleesError",
     {"CREATE PROCEDURE p1() INSERT INTO t VALUES (1, 'x')",
      "CREATE PROCEDURE p1b() BEGIN DECLARE z INT; SET z = (SELECT id FROM t); END",
      "CREATE PROCEDURE p2() BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION SELECT 'caught'; CALL p1(); "
      "SELECT 'missed' AS m; END",
      "CREATE PROCEDURE p2b() BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION SELECT 'caught'; CALL p1b(); "
      "SELECT 'missed' AS m; END",
      "CREATE PROCEDURE p() BEGIN CALL p2(); CALL p2b(); SET @done = 1; END"},
     {},
     "CALL p()",
     {"SHOW WARNINGS", "SELECT @done AS d"},
     {"caught:caught", "caught:caught", "Level,Code,Message:", "d:1"}},
    {"CallersContinueHandlerGoesOnAfterTheCall",
     {"CREATE PROCEDURE p1() INSERT INTO t VALUES (1, 'x')",
      "CREATE PROCEDURE p1b() BEGIN DECLARE z INT; SET z = (SELECT id FROM t); END",
      "CREATE PROCEDURE p3() BEGIN DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SELECT 'caught'; CALL p1(); "
      "CALL p1b(); SELECT 'went on' AS m; END"},
     {},
     "CALL p3()",
     {"SHOW WARNINGS"},
     {"caught:caught", "caught:caught", "m:went on", "Level,Code,Message:"}},
};

INSTANTIATE_TEST_SUITE_P(CallersHandlers, ServerAgreementTest, testing::ValuesIn(kCallersHandlerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A SELECT whose rows fail after the server sent its columns (a stored function that fails, a
// subquery of more than one row): a handler that takes the error finds them sent as a result set
// without rows; without one the call fails with the error alone.
const std::string kFailingFunction =
    "CREATE FUNCTION f() RETURNS INT BEGIN INSERT INTO t VALUES (1, 'x'); RETURN 1; END";

const TAfterCallCase kFailedRowsCases[] = {
    {"ContinueHandlerFindsTheHeadingsSent",
     {kFailingFunction, "CREATE PROCEDURE c() BEGIN DECLARE k INT DEFAULT 5; "
                        "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SELECT 'caught' AS h; SELECT k, f() AS v; "
                        "SELECT id, (SELECT id FROM t) AS w FROM t; SELECT 'went on' AS m; END"},
     {},
     "CALL c()",
     {"SHOW WARNINGS", "SELECT COUNT(*) AS n FROM t"},
     {"k,v:", "h:caught", "id,w:", "h:caught", "m:went on", "Level,Code,Message:", "n:3"}},
    {"ExitHandlerFindsTheHeadingsSent",
     {kFailingFunction,
      "CREATE PROCEDURE x() BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION SELECT 'caught' AS h; "
      "SELECT 1 AS a, f() AS v; SELECT 'missed' AS m; END",
      "CREATE PROCEDURE x2() BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION SELECT 'caught' AS h; "
      "SELECT (SELECT id FROM t) AS w; SELECT 'missed' AS m; END",
      "CREATE PROCEDURE b() BEGIN CALL x(); CALL x2(); END"},
     {},
     "CALL b()",
     {"SHOW WARNINGS"},
     {"a,v:", "h:caught", "w:", "h:caught", "Level,Code,Message:"}},
    {"UnhandledFailureSendsNoHeadings",
     {kFailingFunction, "CREATE PROCEDURE u() BEGIN DECLARE k INT DEFAULT 5; SELECT k, f() AS v; END"},
     {},
     "CALL u()",
     {},
     {"error 1062 (23000): Duplicate entry '1' for key 'PRIMARY'"}},
};

INSTANTIATE_TEST_SUITE_P(FailedRows, ServerAgreementTest, testing::ValuesIn(kFailedRowsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A procedure that reads the list it is called with (stepping does not go into it), as a handler's
// CALL gives it the handler's list.
const char* const kListReader =
    "CREATE PROCEDURE gd() BEGIN GET DIAGNOSTICS @n = NUMBER; "
    "GET DIAGNOSTICS CONDITION 1 @c1 = MYSQL_ERRNO, @m1 = MESSAGE_TEXT; "
    "GET DIAGNOSTICS CONDITION 2 @c2 = MYSQL_ERRNO, @m2 = MESSAGE_TEXT; "
    "SET @c3 = NULL, @m3 = NULL; IF @n > 2 THEN GET DIAGNOSTICS CONDITION 3 @c3 = MYSQL_ERRNO, "
    "@m3 = MESSAGE_TEXT; END IF; END";

const std::vector<std::string> kReadList = {
    "SELECT @n AS n, @c1 AS c1, @m1 AS m1, @c2 AS c2, REPLACE(@m2, DATABASE(), 'db') AS m2, @c3 AS c3, "
    "REPLACE(@m3, DATABASE(), 'db') AS m3"};

// A caller's handler reads the callee's error with where each routine it left stood.
const TAfterCallCase kCallersListCases[] = {
    {"CallersHandlerReadsWhereTheCalleeStood",
     {kListReader, "CREATE PROCEDURE p1() BEGIN DECLARE z INT;\nINSERT INTO t VALUES (1, 'x'); END",
      "CREATE PROCEDURE p2() BEGIN DECLARE z INT;\n\nCALL p1(); END",
      "CREATE PROCEDURE p() BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION CALL gd(); CALL p2(); END"},
     {},
     "CALL p()",
     kReadList,
     {"n,c1,m1,c2,m2,c3,m3:3|1062|Duplicate entry '1' for key 'PRIMARY'|4094|At line 3 in db.p1|4094|"
      "At line 4 in db.p2"}},
    {"CallersHandlerReadsWhereTheFunctionStood",
     {kListReader, "CREATE FUNCTION f() RETURNS INT BEGIN INSERT INTO t VALUES (1, 'x'); RETURN 1; END",
      "CREATE PROCEDURE p() BEGIN DECLARE z INT; DECLARE CONTINUE HANDLER FOR SQLEXCEPTION CALL gd(); "
      "SET z = f(); END"},
     {},
     "CALL p()",
     kReadList,
     {"n,c1,m1,c2,m2,c3,m3:2|1062|Duplicate entry '1' for key 'PRIMARY'|4094|At line 2 in db.f|NULL|NULL"}},
    // A RESIGNAL with a new SQLSTATE in the callee's handler keeps what it replaced.
    {"CallersHandlerReadsWhatTheCalleeResignalled",
     {kListReader,
      "CREATE PROCEDURE p9() BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION RESIGNAL SQLSTATE '45000' "
      "SET MESSAGE_TEXT = 'n';\nINSERT INTO t VALUES (1, 'x'); END",
      "CREATE PROCEDURE p() BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION CALL gd(); CALL p9(); END"},
     {},
     "CALL p()",
     kReadList,
     {"n,c1,m1,c2,m2,c3,m3:3|1062|Duplicate entry '1' for key 'PRIMARY'|1644|n|4094|At line 2 in db.p9"}},
    // The routine's own error has no such entry.
    {"OwnErrorHasNoLine",
     {kListReader, "CREATE PROCEDURE p() BEGIN DECLARE CONTINUE HANDLER FOR SQLEXCEPTION CALL gd(); "
                   "INSERT INTO t VALUES (1, 'x'); END"},
     {},
     "CALL p()",
     {"SELECT @n AS n, @c1 AS c1"},
     {"n,c1:1|1062"}},
};

class ListReaderAgreementTest : public testing::TestWithParam<TAfterCallCase> {};

TEST_P(ListReaderAgreementTest, DebuggerLeavesWhatTheServerLeaves) {
    const TAfterCallCase& c = GetParam();
    ExpectCallAsOnTheServer(std::string("agr_") + c.name, c.setup, c.session, c.call, c.after, c.expected,
                            true, false);
}

INSTANTIATE_TEST_SUITE_P(CallersLists, ListReaderAgreementTest, testing::ValuesIn(kCallersListCases),
                         [](const auto& info) { return std::string(info.param.name); });

// FOUND_ROWS() after a SELECT that failed while it ran counts what it had produced; one the server
// refused before running leaves the count of the statement before.
const TAfterCallCase kFoundRowsCases[] = {
    {"FoundRowsAfterAFailedSelect",
     {"CREATE PROCEDURE fr() BEGIN DECLARE z INT; DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END; "
      "SELECT id FROM t WHERE id > 1; SELECT id INTO z FROM t; SELECT FOUND_ROWS() AS a, z; "
      "SELECT id FROM t; SELECT id INTO z FROM t WHERE id > (SELECT id FROM t); SELECT FOUND_ROWS() AS b; "
      "SELECT id FROM t; SELECT (SELECT id FROM t) INTO z; SELECT FOUND_ROWS() AS c; "
      "SELECT id FROM t; SELECT zz INTO z FROM t; SELECT FOUND_ROWS() AS d; END"},
     {},
     "CALL fr()",
     {},
     {"id:2;3", "a,z:1|1", "id:1;2;3", "b:1", "id:1;2;3", "c:0", "id:1;2;3", "d:3"}},
};

INSTANTIATE_TEST_SUITE_P(FoundRows, ServerAgreementTest, testing::ValuesIn(kFoundRowsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A SELECT ... INTO that the debugger sends as one query assigning its targets in its row: no row,
// a row too many, values of every kind and a target the statement also reads leave what the server
// leaves, in the locals, in the list and in what later statements read.
const TAfterCallCase kFoldedIntoCases[] = {
    {"NoRowLeavesTheTargetsAndRaisesNotFound",
     {"CREATE TABLE f (id INT, v VARCHAR(10))", "INSERT INTO f VALUES (1, 'one'), (2, 'two')",
      "CREATE PROCEDURE p() BEGIN DECLARE a INT DEFAULT 7; DECLARE b VARCHAR(10) DEFAULT 'b'; "
      "DECLARE n INT DEFAULT 0; "
      "BEGIN DECLARE CONTINUE HANDLER FOR NOT FOUND SET n = n + 1; "
      "SELECT id, v INTO a, b FROM f WHERE id = 9; END; "
      "SELECT a, b, n; SELECT id INTO a FROM f WHERE id = 'x' + 9; SHOW WARNINGS; END"},
     {},
     "CALL p()",
     {"SHOW WARNINGS"},
     {"a,b,n:7|b|1",
      "Level,Code,Message:Warning|1292|Truncated incorrect DOUBLE value: 'x';Warning|1329|No data - zero "
      "rows fetched, selected, or processed",
      "Level,Code,Message:Warning|1292|Truncated incorrect DOUBLE value: 'x';Warning|1329|No data - zero "
      "rows fetched, selected, or processed"}},
    {"ARowTooManyStoresTheFirstAndLaterReadsSeeIt",
     {"CREATE TABLE f (id INT, v VARCHAR(10))", "INSERT INTO f VALUES (1, 'one'), (2, 'two')",
      "CREATE TABLE r (a INT, b VARCHAR(10))",
      "CREATE PROCEDURE p() BEGIN DECLARE a INT DEFAULT 7; DECLARE b VARCHAR(10) DEFAULT 'b'; "
      "DECLARE CONTINUE HANDLER FOR 1172 INSERT INTO r VALUES (-a, b); DELETE FROM r; "
      "SELECT id, v INTO a, b FROM f; INSERT INTO r VALUES (a, b); SELECT a, b; "
      "SELECT * FROM r; SELECT v INTO b FROM f WHERE v = b; SELECT b; END"},
     {},
     "CALL p()",
     {},
     {"a,b:1|one", "a,b:-1|one;1|one", "b:one"}},
    {"ValuesOfEveryKindAreStoredAsTheServerStoresThem",
     {"SET sql_mode = ''", "CREATE TABLE f (fl FLOAT, d DATE, dc DECIMAL(6,3), s VARCHAR(10), n INT)",
      "INSERT INTO f VALUES (0.1, '2026-12-14', 2.675, '12abc', NULL)",
      "CREATE PROCEDURE p() BEGIN DECLARE x DOUBLE; DECLARE y VARCHAR(20); DECLARE z DECIMAL(5,3); "
      "DECLARE i INT; DECLARE j INT DEFAULT 5; "
      "SELECT fl, d, dc, s, n INTO x, y, z, i, j FROM f; SELECT x, y, z, i, j; SHOW WARNINGS; "
      "SELECT x * 2, CONCAT(y, '!'), z + 1 INTO x, y, z FROM f; SELECT x, y, z; END"},
     {},
     "CALL p()",
     {},
     {"x,y,z,i,j:0.10000000149011612|2026-12-14|2.675|12|NULL",
      "Level,Code,Message:Warning|1265|Data truncated for column 'i' at row 1",
      "x,y,z:0.20000000298023224|2026-12-14!|3.675"}},
    {"ALimitStopsTheAssignmentsAtItsLastRow",
     {"CREATE TABLE f (id INT)", "INSERT INTO f VALUES (1), (2), (3)",
      "CREATE PROCEDURE p() BEGIN DECLARE a INT DEFAULT 0; DECLARE b INT DEFAULT 0; "
      "SELECT id INTO a FROM f LIMIT 1, 1; SELECT id INTO b FROM f WHERE id > a LIMIT 1; "
      "SELECT a, b, (SELECT COUNT(*) FROM f WHERE id <= a) AS c; END"},
     {},
     "CALL p()",
     {},
     {"a,b,c:2|3|2"}},
    {"ATargetTheStatementReadsTakesEachRowsValue",
     {"CREATE TABLE f (id INT)", "INSERT INTO f VALUES (1)", "CREATE TABLE r (a INT)",
      "CREATE PROCEDURE p() BEGIN DECLARE a INT DEFAULT 0; DECLARE k INT DEFAULT 0; DELETE FROM r; "
      "WHILE k < 3 DO SELECT a + id INTO a FROM f; SET k = k + 1; END WHILE; "
      "SELECT a; INSERT INTO r VALUES (a); SELECT a FROM r; END"},
     {},
     "CALL p()",
     {},
     {"a:3", "a:3"}},
};

INSTANTIATE_TEST_SUITE_P(FoldedInto, ServerAgreementTest, testing::ValuesIn(kFoldedIntoCases),
                         [](const auto& info) { return std::string(info.param.name); });

// CALL arguments are stored into the parameters under the caller's sql_mode: the session's for a
// CALL of its own.
const TAfterCallCase kArgumentStoreCases[] = {
    // The server numbers the row of these warnings by what the session ran before: their codes only.
    {"NotStrictSessionCutsArguments",
     {"CREATE PROCEDURE p(x VARCHAR(10), y CHAR(3), e ENUM('a','b')) SELECT x, y, e"},
     {"SET sql_mode = ''"},
     "CALL p('alpha', 'abcdef', 'c')",
     {"GET DIAGNOSTICS @n = NUMBER", "GET DIAGNOSTICS CONDITION 1 @c1 = MYSQL_ERRNO",
      "GET DIAGNOSTICS CONDITION 2 @c2 = MYSQL_ERRNO", "SELECT @n AS n, @c1 AS c1, @c2 AS c2"},
     {"x,y,e:alpha|abc|", "n,c1,c2:2|1265|1265"}},
};

INSTANTIATE_TEST_SUITE_P(ArgumentStores, ServerAgreementTest, testing::ValuesIn(kArgumentStoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the server refuses as a CALL's argument, at the call.
const TAfterCallCase kArgumentErrorCases[] = {
    {"RowOfASubqueryAsAnArgument",
     {"CREATE PROCEDURE c(x INT) SELECT x"},
     {},
     "CALL c((SELECT 1, 2))",
     {},
     {"error 4078 (HY000): Cannot cast 'row' as 'int' in assignment of `x`"}},
    {"RowAsAnArgument",
     {"CREATE PROCEDURE c(x INT, y VARCHAR(5)) SELECT x",
      "CREATE PROCEDURE r() BEGIN DECLARE v INT DEFAULT 1; CALL c(1, (v, 2)); END"},
     {},
     "CALL r()",
     {},
     {"error 4078 (HY000): Cannot cast 'row' as 'varchar' in assignment of `y`"}},
    // In a routine the server refuses aggregates and window functions when it creates it; a row it
    // refuses at the call, which a handler of the routine takes.
    {"RowArgumentInARoutineGoesToItsHandler",
     {"CREATE PROCEDURE c(x INT) SELECT x",
      "CREATE PROCEDURE r() BEGIN DECLARE v INT DEFAULT 1; DECLARE CONTINUE HANDLER FOR SQLEXCEPTION "
      "SHOW WARNINGS; CALL c((SELECT v, 2)); CALL c(v + 1); END"},
     {},
     "CALL r()",
     {},
     {"Level,Code,Message:Error|4078|Cannot cast 'row' as 'int' in assignment of `x`", "x:2"}},
    {"UnknownNameAsAnArgument",
     {"CREATE PROCEDURE c(x INT) SELECT x"},
     {},
     "CALL c(a + 1)",
     {},
     {"error 1054 (42S22): Unknown column 'a' in 'CALL'"}},
    {"FirstRefusedArgumentDecides",
     {"CREATE PROCEDURE c(x INT, y INT) SELECT x"},
     {},
     "CALL c(COUNT(*), a)",
     {},
     {"error 1111 (HY000): Invalid use of group function"}},
    {"WindowFunctionAsAnArgument",
     {"CREATE PROCEDURE c(x INT) SELECT x"},
     {},
     "CALL c(ROW_NUMBER() OVER ())",
     {},
     {"error 4015 (HY000): Window function is allowed only in SELECT list and ORDER BY clause"}},
    {"AggregateAsAnArgument",
     {"CREATE PROCEDURE c(x INT) SELECT x"},
     {},
     "CALL c(COUNT(*))",
     {},
     {"error 1111 (HY000): Invalid use of group function"}},
};

INSTANTIATE_TEST_SUITE_P(ArgumentErrors, ServerAgreementTest, testing::ValuesIn(kArgumentErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A statement sent with the locals it reads fails as the routine's own statement fails on the server.
const TAfterCallCase kRewrittenStatementCases[] = {
    {"UnknownColumnBesideALocal",
     {"CREATE PROCEDURE s(i INT) BEGIN DECLARE a INT DEFAULT 1; "
      "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SHOW WARNINGS; "
      "IF i = 1 THEN UPDATE t SET c = a WHERE id = 1; ELSE INSERT INTO t SET id = 9, c = a; END IF; END",
      "CREATE PROCEDURE b() BEGIN CALL s(1); CALL s(2); END"},
     {},
     "CALL b()",
     {"SELECT COUNT(*) AS n FROM t"},
     {"Level,Code,Message:Error|1054|Unknown column 'c' in 'SET'",
      "Level,Code,Message:Error|1054|Unknown column 'c' in 'INSERT INTO'", "n:3"}},
    {"UnknownColumnsOfDataChangesBesideALocal",
     {"CREATE PROCEDURE s() BEGIN DECLARE a INT DEFAULT 1; DECLARE CONTINUE HANDLER FOR SQLEXCEPTION "
      "SHOW WARNINGS; INSERT INTO t VALUES (1, 'q') ON DUPLICATE KEY UPDATE zz = a; "
      "UPDATE t, t AS u SET t.zz = a WHERE t.id = u.id; UPDATE t SET v = zz + a; "
      "INSERT INTO t (id, v) SELECT a + 10, zz FROM t; REPLACE INTO t SET id = a, zz = a; "
      "SELECT a INTO @x FROM t WHERE zz = 1; END"},
     {},
     "CALL s()",
     {"SELECT COUNT(*) AS n FROM t"},
     {"Level,Code,Message:Error|1054|Unknown column 'zz' in 'UPDATE'",
      "Level,Code,Message:Error|1054|Unknown column 't.zz' in 'SET'",
      "Level,Code,Message:Error|1054|Unknown column 'zz' in 'SET'",
      "Level,Code,Message:Error|1054|Unknown column 'zz' in 'SELECT'",
      "Level,Code,Message:Error|1054|Unknown column 'zz' in 'INSERT INTO'",
      "Level,Code,Message:Error|1054|Unknown column 'zz' in 'WHERE'", "n:3"}},
    {"CreatedTableNamesColumnsAfterTheLocals",
     {"CREATE PROCEDURE s() BEGIN DECLARE v INT DEFAULT 7; DECLARE w VARCHAR(5) DEFAULT 'ab'; "
      "DROP TABLE IF EXISTS ct; CREATE TABLE ct AS SELECT v, w, v + 1, CONCAT(w, 'x') AS z; END"},
     {},
     "CALL s()",
     {"SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION) AS c FROM information_schema.COLUMNS "
      "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'ct'",
      "SELECT * FROM ct"},
     {"c:v,w,v + 1,z", "v,w,v + 1,z:7|ab|8|abx"}},
    {"ResultColumnsNamedByExpressionsOverLocals",
     {"CREATE PROCEDURE h() BEGIN DECLARE v INT DEFAULT 3; DECLARE CONTINUE HANDLER FOR SQLEXCEPTION "
      "SELECT v + 1, 'h' AS k; SELECT v * 2, v AS w, CONCAT('a', v); INSERT INTO t VALUES (1, 'x'); END"},
     {},
     "CALL h()",
     {},
     {"v * 2,w,CONCAT('a', v):6|3|a3", "v + 1,k:4|h"}},
    // A local alone, named or not, makes a column of its own type; ENUM and SET make text.
    {"CreatedTableKeepsTheLocalsTypes",
     {"CREATE PROCEDURE s() BEGIN DECLARE v INT DEFAULT 7; DECLARE w VARCHAR(5) DEFAULT 'ab'; "
      "DECLARE e ENUM('a','bc') DEFAULT 'bc'; DECLARE st SET('x','yz') DEFAULT 'x,yz'; "
      "DECLARE b BIT(3) DEFAULT 5; DECLARE tx TEXT DEFAULT 'q'; DECLARE ti TINYINT DEFAULT 1; "
      "DECLARE ts TIMESTAMP DEFAULT '2020-01-01 00:00:00'; DECLARE y YEAR DEFAULT 2020; "
      "DECLARE vb VARBINARY(4) DEFAULT 'ab'; DECLARE ch CHAR(3) CHARACTER SET latin1 DEFAULT 'a'; "
      "DECLARE u INT UNSIGNED DEFAULT 3; DECLARE tm TIME(1) DEFAULT '01:00:00.5'; DECLARE n INT; "
      "DROP TABLE IF EXISTS ct; CREATE TABLE ct AS SELECT v, w, e, st, b, tx, ti, ts, y, vb, ch, u, tm, n, "
      "w AS ww, v kk, e AS 'ee'; END"},
     {},
     "CALL s()",
     {"SELECT GROUP_CONCAT(CONCAT_WS(' ', COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, IFNULL(COLLATION_NAME, "
      "'-')) "
      "ORDER BY ORDINAL_POSITION SEPARATOR ';') AS c FROM information_schema.COLUMNS "
      "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'ct'",
      "SELECT CONCAT_WS('|', v, w, e, st, b + 0, tx, ti, ts, y, vb, ch, u, tm, IFNULL(n, 'null'), ww, kk, "
      "ee) "
      "AS r FROM ct"},
     {"c:v int(11) YES -;w varchar(5) YES utf8mb4_general_ci;e varchar(2) YES utf8mb4_general_ci;"
      "st varchar(4) YES utf8mb4_general_ci;b bit(3) YES -;tx text YES utf8mb4_general_ci;ti tinyint(4) YES "
      "-;"
      "ts timestamp YES -;y year(4) YES -;vb varbinary(4) YES -;ch char(3) YES latin1_swedish_ci;"
      "u int(10) unsigned YES -;tm time(1) YES -;n int(11) YES -;ww varchar(5) YES utf8mb4_general_ci;"
      "kk int(11) YES -;ee varchar(2) YES utf8mb4_general_ci",
      "r:7|ab|bc|x,yz|5|q|1|2020-01-01 00:00:00|2020|ab|a|3|01:00:00.5|null|ab|7|bc"}},
    // ANALYZE runs the statement with the routine's locals, a local before a column of its name.
    {"AnalyzeReadsLocals",
     {"CREATE PROCEDURE a() BEGIN DECLARE v INT DEFAULT 2; DECLARE k INT DEFAULT 1; "
      "ANALYZE SELECT id FROM t WHERE id > v; ANALYZE SELECT COUNT(*) FROM t WHERE id > k; END"},
     {},
     "CALL a()",
     {},
     {"id,select_type,table,type,possible_keys,key,key_len,ref,rows,r_rows,filtered,r_filtered,Extra:"
      "1|SIMPLE|t|range|PRIMARY|PRIMARY|4|NULL|1|1.00|100|100|Using where; Using index",
      "id,select_type,table,type,possible_keys,key,key_len,ref,rows,r_rows,filtered,r_filtered,Extra:"
      "1|SIMPLE|t|range|PRIMARY|PRIMARY|4|NULL|2|2.00|100|100|Using where; Using index"}},
};

INSTANTIATE_TEST_SUITE_P(RewrittenStatements, ServerAgreementTest,
                         testing::ValuesIn(kRewrittenStatementCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A division by zero stored into a local fails under a strict mode with ERROR_FOR_DIVISION_BY_ZERO,
// whatever the types of its operands.
const TAfterCallCase kDivisionCases[] = {
    {"DivisionByZeroIntoALocalFails",
     {"CREATE PROCEDURE d(i INT) BEGIN DECLARE x DECIMAL(10,2); DECLARE n INT; "
      "DECLARE z DECIMAL(10,2) DEFAULT 0; DECLARE k INT DEFAULT 0; "
      "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SHOW WARNINGS; "
      "CASE i WHEN 1 THEN SET x = 1.5 / z; WHEN 2 THEN SET x = 1.5 / k; WHEN 3 THEN SET n = 3 / z; "
      "WHEN 4 THEN SET n = 3 DIV z; ELSE SET x = 3 MOD z; END CASE; END",
      "CREATE PROCEDURE a() BEGIN DECLARE i INT DEFAULT 0; WHILE i < 5 DO SET i = i + 1; CALL d(i); "
      "END WHILE; END"},
     {},
     "CALL a()",
     {},
     {"Level,Code,Message:Error|1365|Division by 0", "Level,Code,Message:Error|1365|Division by 0",
      "Level,Code,Message:Error|1365|Division by 0", "Level,Code,Message:Error|1365|Division by 0",
      "Level,Code,Message:Error|1365|Division by 0"}},
};

INSTANTIATE_TEST_SUITE_P(Division, ServerAgreementTest, testing::ValuesIn(kDivisionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// DECIMAL locals keep every digit the server keeps, up to 65 digits and 38 decimals: in defaults,
// stores, arithmetic, comparisons, the server's built-ins reading them, user variables and OUT
// parameters.
const TAfterCallCase kWideDecimalCases[] = {
    {"WideDecimalReachesResultsAndOutParameter",
     {"CREATE PROCEDURE p(OUT r DECIMAL(30,10)) BEGIN "
      "DECLARE d DECIMAL(30,10) DEFAULT 12345678901234567890.0123456789; SET r = d; "
      "SELECT d, d + 1, d * 2; END"},
     {},
     "CALL p(@r)",
     {"SELECT @r AS r"},
     {"d,d + 1,d * 2:12345678901234567890.0123456789|12345678901234567891.0123456789|"
      "24691357802469135780.0246913578",
      "r:12345678901234567890.0123456789"}},
    {"ArgumentsKeepEveryDigit",
     {"CREATE PROCEDURE q(x DECIMAL(40,20), INOUT y DECIMAL(40,20)) BEGIN SET y = x * 2 + y; SELECT x; END"},
     {"SET @y = 1.00000000000000000001"},
     "CALL q(-12345678901234567890.12345678901234567891, @y)",
     {"SELECT @y AS y"},
     {"x:-12345678901234567890.12345678901234567891", "y:-24691357802469135779.24691357802469135781"}},
    {"IntoAndFetchKeepEveryDigit",
     {"CREATE TABLE w (v DECIMAL(65,30))",
      "INSERT INTO w VALUES (-99999999999999999999999999999999999.999999999999999999999999999999), "
      "(12345678901234567890.0123456789)",
      "CREATE PROCEDURE g() BEGIN DECLARE a, b DECIMAL(65,30); "
      "DECLARE c CURSOR FOR SELECT v FROM w ORDER BY v; SELECT MAX(v) INTO a FROM w; "
      "OPEN c; FETCH c INTO b; CLOSE c; SET a = a + b; SELECT a, b; END"},
     {},
     "CALL g()",
     {},
     {"a,b:-99999999999999987654321098765432109.987654321099999999999999999999|"
      "-99999999999999999999999999999999999.999999999999999999999999999999"}},
    {"ATotalAddsEveryCent",
     {"CREATE PROCEDURE t(OUT r DECIMAL(38,2)) BEGIN DECLARE total DECIMAL(38,2) DEFAULT 0; "
      "DECLARE i INT DEFAULT 0; WHILE i < 1000 DO SET total = total + 9999999999999999.99; SET i = i + 1; "
      "END WHILE; SET r = total; SELECT total; END"},
     {},
     "CALL t(@r)",
     {"SELECT @r AS r"},
     {"total:9999999999999999990.00", "r:9999999999999999990.00"}},
    // The client's own arithmetic: every operator, the widest type and its opposite, mixed kinds.
    {"ClientArithmeticKeepsEveryDigit",
     {"CREATE PROCEDURE a(OUT r DECIMAL(65,30)) BEGIN "
      "DECLARE big DECIMAL(65,30) DEFAULT "
      "-99999999999999999999999999999999999.999999999999999999999999999999; "
      "DECLARE d DECIMAL(40,12) DEFAULT 1234567890123456789012345678.901234567891; "
      "DECLARE s DECIMAL(40,12); DECLARE q DECIMAL(50,20); DECLARE m DECIMAL(40,12); "
      "DECLARE i BIGINT; DECLARE f DOUBLE; DECLARE n DECIMAL(40,12); "
      "SET s = d - 0.000000000001 * 3; SET q = d / 7; SET m = d MOD 97; SET i = d DIV 1000000000000; "
      "SET f = d + 1e0; SET n = -d; SET r = big + 0.000000000000000000000000000001; "
      "SELECT big, s, q, m, i, f, n; END"},
     {},
     "CALL a(@r)",
     {"SELECT @r AS r"},
     {"big,s,q,m,i,f,n:-99999999999999999999999999999999999.999999999999999999999999999999|"
      "1234567890123456789012345678.901234567888|176366841446208112716049382.70017636684157142800|"
      "52.901234567891|1234567890123456|1.2345678901234569E27|-1234567890123456789012345678.901234567891",
      "r:-99999999999999999999999999999999999.999999999999999999999999999998"}},
    // Comparisons the client makes itself tell numbers apart in their last digit.
    {"ComparisonsSeeTheLastDigit",
     {"CREATE PROCEDURE c() BEGIN "
      "DECLARE d DECIMAL(65,30) DEFAULT 12345678901234567890123456789012345.123456789012345678901234567890; "
      "DECLARE e DECIMAL(65,30) DEFAULT 12345678901234567890123456789012345.123456789012345678901234567891; "
      "DECLARE k BIGINT DEFAULT 9223372036854775807; DECLARE w DECIMAL(25,5) DEFAULT "
      "9223372036854775807.00001; "
      "DECLARE t VARCHAR(100) DEFAULT ''; "
      "IF d < e THEN SET t = CONCAT(t, 'lt,'); END IF; IF d = e THEN SET t = CONCAT(t, 'eq,'); END IF; "
      "IF e > d THEN SET t = CONCAT(t, 'gt,'); END IF; IF w > k THEN SET t = CONCAT(t, 'wk,'); END IF; "
      "IF -d < -e THEN SET t = CONCAT(t, 'neg,'); END IF; "
      "CASE d WHEN 12345678901234567890123456789012345.12345678901234567890123456789 THEN SET t = CONCAT(t, "
      "'case'); "
      "ELSE SET t = CONCAT(t, 'else'); END CASE; SELECT t; END"},
     {},
     "CALL c()",
     {},
     {"t:lt,gt,wk,else"}},
    // The CASE statement rounds a DECIMAL selector to a whole number before its WHENs see it.
    {"CaseStatementRoundsADecimalSelector",
     {"CREATE PROCEDURE c() BEGIN DECLARE d DECIMAL(10,2) DEFAULT 1.5; DECLARE t VARCHAR(20) DEFAULT ''; "
      "CASE d WHEN 1.5 THEN SET t = 'exact'; WHEN 2 THEN SET t = 'rounded'; ELSE SET t = 'none'; END CASE; "
      "CASE -1.5 WHEN -2 THEN SET t = CONCAT(t, ',away'); ELSE SET t = CONCAT(t, ',none'); END CASE; "
      "SELECT t; END"},
     {},
     "CALL c()",
     {},
     {"t:rounded,away"}},
    // Stores round half away from zero with a note, and a value beyond the type is out of range.
    {"StoresRoundAndRefuseAsTheServer",
     {"CREATE PROCEDURE s() BEGIN DECLARE b DECIMAL(20,2); DECLARE c DECIMAL(18,0); DECLARE i BIGINT; "
      "DECLARE x DOUBLE; DECLARE v VARCHAR(80); DECLARE t DECIMAL(30,10); "
      "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SELECT 'refused' AS h; "
      "SET b = 123456789012345678.125; SET c = -123456789012345678.5; SET i = 1234567890123456.5; "
      "SET t = '-12345678901234567890.01234567895'; "
      "SET x = 12345678901234567890.0123456789; SET v = -12345678901234567890.0123456789; "
      "SELECT b, c, i, x, v, t; SET b = 1234567890123456789.125; SELECT b; END"},
     {},
     "CALL s()",
     {},
     {"b,c,i,x,v,t:123456789012345678.13|-123456789012345679|1234567890123457|1.2345678901234567E19|"
      "-12345678901234567890.0123456789|-12345678901234567890.0123456790",
      "h:refused", "b:NULL"}},
    {"NotStrictStoresKeepTheLimit",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE s() BEGIN DECLARE b DECIMAL(20,2); DECLARE u DECIMAL(30,5) UNSIGNED; "
      "SET b = -1234567890123456789.125; SET u = -0.00001; SELECT b, u; SHOW WARNINGS; END"},
     {},
     "CALL s()",
     {},
     {"b,u:-999999999999999999.99|0.00000",
      "Level,Code,Message:Warning|1264|Out of range value for column 'u' at row 0"}},
    // The server's built-ins read mirrored locals with every digit, and user variables take them.
    {"BuiltInsAndUserVariablesReadEveryDigit",
     {"CREATE PROCEDURE f(OUT r DECIMAL(65,30)) BEGIN "
      "DECLARE d DECIMAL(65,30) DEFAULT -12345678901234567890123456789012345.123456789012345678901234567895; "
      "DECLARE e DECIMAL(40,10) DEFAULT 99999999999999999999999999999.9999999999; "
      "DECLARE g DECIMAL(65,30); "
      "SET g = ROUND(d, 29); SET @u = d; SET r = GREATEST(d, e) - LEAST(d, e); "
      "SELECT ROUND(d, 2) AS rd, TRUNCATE(d, 3) AS tr, ABS(d) AS ab, SIGN(d) AS sg, CEILING(d) AS ce, "
      "FLOOR(d) AS fl, MOD(e, 7) AS md, g; END"},
     {},
     "CALL f(@r)",
     {"SELECT @u AS u, @r AS r"},
     {"rd,tr,ab,sg,ce,fl,md,g:-12345678901234567890123456789012345.12|"
      "-12345678901234567890123456789012345.123|12345678901234567890123456789012345."
      "123456789012345678901234567895|"
      "-1|-12345678901234567890123456789012345|-12345678901234567890123456789012346|4.9999999999|"
      "-12345678901234567890123456789012345.123456789012345678901234567900",
      "u,r:-12345678901234567890123456789012345.123456789012345678901234567895|"
      "12345778901234567890123456789012345.123456788912345678901234567895"}},
};

INSTANTIATE_TEST_SUITE_P(WideDecimals, ServerAgreementTest, testing::ValuesIn(kWideDecimalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A quotient of exact numbers takes the session's div_precision_increment: its scale, which its
// text shows, and the digits it is worked out to, which a store into a wider DECIMAL keeps.
const std::string kQuotients =
    "CREATE PROCEDURE q() BEGIN DECLARE i INT DEFAULT 2; "
    "DECLARE a DECIMAL(20,2) DEFAULT -12345678901234567.89; "
    "DECLARE x DECIMAL(40,1) DEFAULT 123456789012345678901234567890123456.5; "
    "DECLARE w1, w2, w3 DECIMAL(65,30); DECLARE v1, v2, v3, v4, v5 VARCHAR(100); "
    "SET v1 = CONCAT(i / 3); SET v2 = CONCAT(a / 7); SET v3 = CONCAT(x / -3); SET v4 = CONCAT(1.5 / 7); "
    "SET v5 = CONCAT(10 / 4); SET w1 = i / 3; SET w2 = a / 7; SET w3 = 1.5 / 7; "
    "SELECT v1, v2, v3, v4, v5, w1, w2, w3; END";

TAfterCallCase QuotientsCase(const char* name, int increment, std::string expected) {
    return {name,       {kQuotients}, {"SET div_precision_increment = " + std::to_string(increment)},
            "CALL q()", {},           {"v1,v2,v3,v4,v5,w1,w2,w3:" + std::move(expected)}};
}

const TAfterCallCase kDivPrecisionCases[] = {
    QuotientsCase("QuotientsWithoutIncrement", 0,
                  "0|-1763668414462081.13|-41152263004115226300411522630041152.2|0.2|2|"
                  "0.000000000000000000000000000000|-1763668414462081.127142857000000000000000000000|"
                  "0.214285714000000000000000000000"),
    QuotientsCase("QuotientsWithTheDefaultIncrement", 4,
                  "0.6667|-1763668414462081.127143|-41152263004115226300411522630041152.16667|0.21429|2.5000|"
                  "0.666666666000000000000000000000|-1763668414462081.127142857000000000000000000000|"
                  "0.214285714000000000000000000000"),
    QuotientsCase("QuotientsWithIncrementNine", 9,
                  "0.666666666|-1763668414462081.12714285714|-41152263004115226300411522630041152.1666666667|"
                  "0.2142857143|2.500000000|0.666666666000000000000000000000|"
                  "-1763668414462081.127142857142857142000000000000|0.214285714285714285000000000000"),
    QuotientsCase("QuotientsWithIncrementTwelve", 12,
                  "0.666666666667|-1763668414462081.12714285714286|"
                  "-41152263004115226300411522630041152.1666666666667|0.2142857142857|2.500000000000|"
                  "0.666666666666666666000000000000|-1763668414462081.127142857142857142000000000000|"
                  "0.214285714285714285000000000000"),
    QuotientsCase("QuotientsWithTheLargestIncrement", 30,
                  "0.666666666666666666666666666667|-1763668414462081.12714285714285714285714285714286|"
                  "-41152263004115226300411522630041152.1666666666666666666666666666667|"
                  "0.2142857142857142857142857142857|2.500000000000000000000000000000|"
                  "0.666666666666666666666666666667|-1763668414462081.127142857142857142857142857143|"
                  "0.214285714285714285714285714286"),
    // Each way of writing the SET counts from the statement after it, and a routine's return
    // leaves the session's value as the body set it.
    {"SetIncrementInsideARoutine",
     {"CREATE PROCEDURE s() SET div_precision_increment = 9",
      "CREATE PROCEDURE t() BEGIN DECLARE v1, v2, v3, v4 VARCHAR(100); DECLARE w DECIMAL(65,30); "
      "SET v1 = CONCAT(1.50 / 7); CALL s(); SET v2 = CONCAT(1.50 / 7); "
      "SET @@div_precision_increment = 12; SET v3 = CONCAT(1 / 3); "
      "SET SESSION div_precision_increment = 0; SET w = 2 / 3; SET v4 = CONCAT(1.5 / 7); "
      "SELECT v1, v2, v3, v4, w; CALL s(); END"},
     {},
     "CALL t()",
     {"SELECT @@div_precision_increment AS i, 1 / 3 AS q"},
     {"v1,v2,v3,v4,w:0.214286|0.21428571429|0.333333333333|0.2|0.000000000000000000000000000000",
      "i,q:9|0.333333333"}},
    // A store into text or a user variable keeps every digit the quotient was worked out to, and
    // so does arithmetic on it; CONCAT and a result show the quotient's own scale.
    {"AStoredQuotientKeepsItsWorkingDigits",
     {"CREATE PROCEDURE r() BEGIN DECLARE v1, v2, v3, v4, v5, v6 VARCHAR(100); DECLARE t TEXT; "
      "SET v1 = 2 / 3, v2 = 2.00 / 3, v3 = 1 / 3 * 3, v4 = 7 / 2, v5 = -2 / 3, "
      "v6 = 12345678901.123456789 / 7; SET t = 2 / 3 + 1; SET @u = 2.00 / 3; "
      "SELECT v1, v2, v3, v4, v5, v6, t, @u AS u, CONCAT(2 / 3) AS cc, 1 / 3 * 3 AS p; END"},
     {},
     "CALL r()",
     {"SELECT @u AS u"},
     {"v1,v2,v3,v4,v5,v6,t,u,cc,p:0.666666666|0.666666666|0.999999999|3.500000000|-0.666666666|"
      "1763668414.446208112714285714|1.666666666|0.666666666|0.6667|1.0000",
      "u:0.666666666"}},
    // The client's numeric functions and operators of a quotient work on every digit it holds.
    {"NumbersMadeOfAQuotientKeepItsWorkingDigits",
     {"CREATE PROCEDURE qr() BEGIN DECLARE v1, v2, v3, v4, v5, v6, v7, v8, v9 VARCHAR(100); "
      "DECLARE d DECIMAL(10,2) DEFAULT 1; "
      "SET v1 = ROUND(2 / 3, 2), v2 = TRUNCATE(2 / 3, 2), v3 = -2 / 3 * -1, v4 = -(2 / 3), v5 = FLOOR(5 / "
      "3), "
      "v6 = CEILING(5 / 3), v7 = (2 / 3) * 1.5, v8 = d / 3, v9 = 5 / 3 MOD 1; "
      "SELECT v1, v2, v3, v4, v5, v6, v7, v8, v9; "
      "SET v1 = SIGN(-2 / 3), v2 = ROUND(2 / 3), v3 = 2 / 3 + 0.5, v4 = 2 / 3 - 2 / 3, v5 = (2 / 3) / 2, "
      "v6 = 10 DIV 3, v7 = CAST(2 / 3 AS DECIMAL(10,5)), v8 = CAST(2 / 3 AS CHAR), v9 = 2 / 3 > 0.6666666; "
      "SELECT v1, v2, v3, v4, v5, v6, v7, v8, v9; END"},
     {},
     "CALL qr()",
     {},
     {"v1,v2,v3,v4,v5,v6,v7,v8,v9:0.67|0.66|0.666666666|-0.666666666|1|2|0.9999999990|0.333333333|0."
      "666666666",
      "v1,v2,v3,v4,v5,v6,v7,v8,v9:-1|1|1.166666666|0|0.333333333000000000|3|0.66667|0.6667|1"}},
    // A difference that cancels out, a zero product of opposite signs and a quotient of zero are a
    // plain 0 to a store into text; other zeros keep their decimals.
    {"CancelledDifferencesAreAPlainZero",
     {"CREATE PROCEDURE qz() BEGIN DECLARE v1, v2, v3, v4, v5, v6, v7, v8, v9 VARCHAR(100); "
      "DECLARE d DECIMAL(10,2) DEFAULT 1.5; "
      "SET v1 = 1.50 - 1.50, v2 = d - d, v3 = d + -d, v4 = 1.50 * 0, v5 = 0.00 / 3, v6 = -1.50 * 0, "
      "v7 = 0.00 + 0.00, v8 = 0.000, v9 = 1.5 - 1.2; SELECT v1, v2, v3, v4, v5, v6, v7, v8, v9; "
      "SET v1 = -1.50 + 1.50, v2 = 1.50 + -1.50, v3 = 0.00 * -1.5, v4 = -0.00 * 1.5, v5 = -1.5 * -0.00, "
      "v6 = 0.00 / -3, v7 = -1.50 - -1.50, v8 = 0.000 - 0, v9 = 0.000 + 0; "
      "SELECT v1, v2, v3, v4, v5, v6, v7, v8, v9; "
      "SET v1 = 2 / 3 * 0, v2 = -(2 / 3) * 0, v3 = 0 * 1.5, v4 = 1.5 * 0.00, v5 = 0.00 + -0.00, "
      "v6 = -(0.00), v7 = 1.5 MOD 1.5, v8 = 2.50 - 1.25, v9 = d * 1; SET @z = 1.50 - 1.50; "
      "SELECT v1, v2, v3, v4, v5, v6, v7, v8, v9, @z AS z, 1.50 - 1.50 AS shown; END"},
     {},
     "CALL qz()",
     {},
     {"v1,v2,v3,v4,v5,v6,v7,v8,v9:0|0|0|0.00|0|0|0.00|0.000|0.3",
      "v1,v2,v3,v4,v5,v6,v7,v8,v9:0|0|0|0.000|0|0|0|0|0.000",
      "v1,v2,v3,v4,v5,v6,v7,v8,v9,z,shown:0.000000000|0|0.0|0.000|0.00|0.00|0.0|1.25|1.50|0|0.00"}},
    // A text function reads the quotient as its result would show it; CASE hands on every digit.
    {"TextFunctionsReadAQuotientAsItShows",
     {"CREATE PROCEDURE qs() BEGIN DECLARE v1, v2, v3, v4, v5 VARCHAR(100); DECLARE n1, n2 INT; "
      "SET v1 = LEFT(2 / 3, 20), v2 = REPLACE(2 / 3, '6', 'x'), v3 = IF(1, 2 / 3, 'a'), "
      "v4 = CASE WHEN 1 THEN 2 / 3 END, v5 = LOWER(2 / 3); SET n1 = LENGTH(2 / 3), n2 = (2 / 3 LIKE "
      "'0.6667'); "
      "SELECT v1, v2, v3, v4, v5, n1, n2; END"},
     {},
     "CALL qs()",
     {},
     {"v1,v2,v3,v4,v5,n1,n2:0.6667|0.xxx7|0.6667|0.666666666|0.6667|6|1"}},
};

INSTANTIATE_TEST_SUITE_P(DivPrecision, ServerAgreementTest, testing::ValuesIn(kDivPrecisionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Hexadecimal and bit literals are numbers wherever a number is read: arithmetic, truth, stores
// into numbers, LIMIT counts and SIGNAL's items.
const TAfterCallCase kBinaryLiteralCases[] = {
    {"BinaryLiteralsAreNumbers",
     {"CREATE TABLE l (id INT)", "INSERT INTO l VALUES (1), (2), (3)",
      "CREATE PROCEDURE h() BEGIN DECLARE i INT; DECLARE d DECIMAL(10,2); DECLARE u BIGINT UNSIGNED; "
      "DECLARE f DOUBLE; DECLARE n INT DEFAULT 0x2; DECLARE t VARCHAR(40) DEFAULT ''; "
      "SET i = 0x12; SET d = b'1010'; SET u = 0xFFFFFFFFFFFFFFFF + 0; SET f = 0b11 * 1.5; "
      "IF 0x01 THEN SET t = 'true'; END IF; IF NOT 0x00 THEN SET t = CONCAT(t, ',zero'); END IF; "
      "SET i = i + CAST(0x0100 AS SIGNED); "
      "SELECT i, d, u, f, t, n; SELECT id FROM l ORDER BY id LIMIT n; END"},
     {},
     "CALL h()",
     {},
     {"i,d,u,f,t,n:274|10.00|18446744073709551615|4.5|true,zero|2", "id:1;2"}},
    {"HexadecimalErrorNumber",
     {"CREATE PROCEDURE s() BEGIN DECLARE foo CONDITION FOR SQLSTATE '12345'; "
      "SIGNAL foo SET MYSQL_ERRNO = 0x12; END"},
     {},
     "CALL s()",
     {},
     {"error 18 (12345): Unhandled user-defined exception condition"}},
    {"BitErrorNumber",
     {"CREATE PROCEDURE s() BEGIN DECLARE foo CONDITION FOR SQLSTATE '12345'; "
      "SIGNAL foo SET MYSQL_ERRNO = 0b00010010; END"},
     {},
     "CALL s()",
     {},
     {"error 18 (12345): Unhandled user-defined exception condition"}},
    {"QuotedBitErrorNumber",
     {"CREATE PROCEDURE s() BEGIN DECLARE foo CONDITION FOR SQLSTATE '12345'; "
      "SIGNAL foo SET MYSQL_ERRNO = B'00010010'; END"},
     {},
     "CALL s()",
     {},
     {"error 18 (12345): Unhandled user-defined exception condition"}},
};

INSTANTIATE_TEST_SUITE_P(BinaryLiterals, ServerAgreementTest, testing::ValuesIn(kBinaryLiteralCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Values holding zero bytes are carried whole, as bytes with their length, on every way a local is
// written and read: declared, set, selected into, fetched, passed in and out, returned, and through
// the session variables the server's statements read.
// Locals of the six string types, the values with zero bytes they are given, and a row that shows
// each one's bytes and length.
const std::string kNulLocals = "DECLARE bi BINARY(4); DECLARE vb VARBINARY(16); DECLARE bl BLOB; "
                               "DECLARE ch CHAR(4); DECLARE vc VARCHAR(16); DECLARE tx TEXT; ";
const std::string kNulValues = "UNHEX('41004243'), INET6_ATON('2001:db8::1'), UNHEX('00FF'), "
                               "CONCAT('a', CHAR(0), 'b'), CONCAT('a', CHAR(0), 'b'), CONCAT(CHAR(0), 'xy')";
const std::string kNulAssigned =
    "SET bi = UNHEX('41004243'), vb = INET6_ATON('2001:db8::1'), bl = UNHEX('00FF'), "
    "ch = CONCAT('a', CHAR(0), 'b'), vc = CONCAT('a', CHAR(0), 'b'), "
    "tx = CONCAT(CHAR(0), 'xy'); ";
const std::string kNulTable =
    "CREATE TABLE z (id INT PRIMARY KEY, zbi BINARY(4), zvb VARBINARY(16), zbl BLOB, "
    "zch CHAR(4), zvc VARCHAR(16), ztx TEXT)";
const std::string kNulValuesShown =
    "v:41004243|4|20010DB8000000000000000000000001|16|00FF|2|610062|3|610062|3|"
    "007879|3";

// SELECT of the bytes and lengths of the six, named by `prefix` and their type's short name.
std::string ShowNulValues(const std::string& prefix = "") {
    std::string list;
    for (const char* name : {"bi", "vb", "bl", "ch", "vc", "tx"})
        list += ", HEX(" + prefix + name + "), LENGTH(" + prefix + name + ")";
    return "SELECT CONCAT_WS('|'" + list + ") AS v";
}

const TAfterCallCase kNulByteCases[] = {
    {"DeclaredDefaults",
     {"CREATE PROCEDURE p() BEGIN DECLARE bi BINARY(4) DEFAULT UNHEX('41004243'); "
      "DECLARE vb VARBINARY(16) DEFAULT INET6_ATON('2001:db8::1'); DECLARE bl BLOB DEFAULT UNHEX('00FF'); "
      "DECLARE ch CHAR(4) DEFAULT CONCAT('a', CHAR(0), 'b'); DECLARE vc VARCHAR(16) DEFAULT "
      "CONCAT('a', CHAR(0), 'b'); DECLARE tx TEXT DEFAULT CONCAT(CHAR(0), 'xy'); " +
      ShowNulValues() + "; END"},
     {},
     "CALL p()",
     {},
     {kNulValuesShown}},
    {"Set",
     {"CREATE PROCEDURE p() BEGIN " + kNulLocals + kNulAssigned + ShowNulValues() + "; END"},
     {},
     "CALL p()",
     {},
     {kNulValuesShown}},
    {"SelectIntoOfComputedValues",
     {"CREATE PROCEDURE p() BEGIN " + kNulLocals + "SELECT " + kNulValues + " INTO bi, vb, bl, ch, vc, tx; " +
      ShowNulValues() + "; END"},
     {},
     "CALL p()",
     {},
     {kNulValuesShown}},
    {"SelectIntoFromATable",
     {kNulTable, "INSERT INTO z VALUES (1, " + kNulValues + ")",
      "CREATE PROCEDURE p() BEGIN " + kNulLocals +
          "SELECT zbi, zvb, zbl, zch, zvc, ztx INTO bi, vb, bl, ch, vc, tx FROM z WHERE id = 1; " +
          ShowNulValues() + "; END"},
     {},
     "CALL p()",
     {},
     {kNulValuesShown}},
    // A query that calls a stored function goes in the form that counts its rows; the first of two
    // rows is kept under the handler of the second.
    {"SelectIntoThatCountsItsRows",
     {kNulTable, "INSERT INTO z VALUES (1, " + kNulValues + "), (2, " + kNulValues + ")",
      "CREATE FUNCTION fb(x VARBINARY(16)) RETURNS VARBINARY(16) RETURN x",
      "CREATE PROCEDURE p() BEGIN " + kNulLocals +
          "DECLARE CONTINUE HANDLER FOR 1172 BEGIN END; "
          "SELECT fb(zbi), fb(zvb), zbl, zch, zvc, ztx INTO bi, vb, bl, ch, vc, tx FROM z ORDER BY id; " +
          ShowNulValues() + "; END"},
     {},
     "CALL p()",
     {},
     {kNulValuesShown}},
    {"Fetch",
     {kNulTable, "INSERT INTO z VALUES (1, " + kNulValues + ")",
      "CREATE PROCEDURE p() BEGIN " + kNulLocals +
          "DECLARE c CURSOR FOR SELECT zbi, zvb, zbl, zch, zvc, ztx FROM z; OPEN c; "
          "FETCH c INTO bi, vb, bl, ch, vc, tx; "
          "CLOSE c; " +
          ShowNulValues() + "; END"},
     {},
     "CALL p()",
     {},
     {kNulValuesShown}},
    // Written by the server's own statements, the locals' bytes reach the table and the user variables
    // whole, and come back whole.
    {"ServerStatementsReadAndWriteTheLocals",
     {kNulTable, "CREATE PROCEDURE p() BEGIN " + kNulLocals + kNulAssigned +
                     "DELETE FROM z; INSERT INTO z VALUES (12, bi, vb, bl, ch, vc, tx); "
                     "SET @bi = bi, @vb = vb, @bl = bl, @ch = ch, @vc = vc, @tx = tx; "
                     "SET bi = NULL, vb = NULL, bl = NULL, ch = NULL, vc = NULL, tx = NULL; "
                     "SET bi = @bi, vb = @vb, bl = @bl, ch = @ch, vc = @vc, tx = @tx; " +
                     ShowNulValues() + "; END"},
     {},
     "CALL p()",
     {ShowNulValues("z") + " FROM z", ShowNulValues("@")},
     {kNulValuesShown, kNulValuesShown, kNulValuesShown}},
    {"InOutAndInoutParameters",
     {"CREATE PROCEDURE q(IN i VARBINARY(16), OUT o BLOB, INOUT io VARCHAR(16), INOUT t TEXT, OUT b "
      "BINARY(4), "
      "INOUT c CHAR(4)) BEGIN SET o = UNHEX('00FF'), b = CONCAT(LEFT(i, 1), CHAR(0), 'BC'), "
      "io = CONCAT(io, 'b'), t = CONCAT(t, 'xy'); SELECT HEX(i) AS i, HEX(c) AS c; END",
      "CREATE PROCEDURE p() BEGIN " + kNulLocals +
          "SET vb = INET6_ATON('2001:db8::1'), vc = CONCAT('a', CHAR(0)), tx = CHAR(0), "
          "ch = CONCAT('a', CHAR(0), 'b'); CALL q(vb, bl, vc, tx, bi, ch); " +
          ShowNulValues() + "; END"},
     {},
     "CALL p()",
     {},
     {"i,c:20010DB8000000000000000000000001|610062",
      "v:20004243|4|20010DB8000000000000000000000001|16|00FF|2|610062|3|610062|3|007879|3"}},
    {"FunctionReturns",
     {"CREATE FUNCTION fb(x VARBINARY(16)) RETURNS VARBINARY(16) RETURN x",
      "CREATE FUNCTION fl() RETURNS BLOB BEGIN DECLARE r BLOB DEFAULT UNHEX('00FF'); RETURN r; END",
      "CREATE FUNCTION ft(x TEXT) RETURNS VARCHAR(16) RETURN CONCAT('a', x, 'b')",
      "CREATE PROCEDURE p() BEGIN " + kNulLocals +
          "SET vb = fb(INET6_ATON('2001:db8::1')), bl = fl(), vc = ft(CHAR(0)); "
          "SET bi = fb(UNHEX('41004243')), ch = ft(CHAR(0)), tx = CONCAT(CHAR(0), 'xy'); " +
          ShowNulValues() + "; END"},
     {},
     "CALL p()",
     {},
     {kNulValuesShown}},
    // The reported case: addresses of 4 and 16 bytes read by a cursor and by SELECT ... INTO, and one
    // written back to the table.
    {"AddressesReadAndWrittenBack",
     {"CREATE TABLE ips (id INT, ip VARBINARY(16))",
      "INSERT INTO ips VALUES (1, INET6_ATON('192.168.0.1')), (2, INET6_ATON('2001:db8::1'))",
      "CREATE PROCEDURE p() BEGIN DECLARE b VARBINARY(16); DECLARE u BINARY(16); "
      "DECLARE c CURSOR FOR SELECT ip FROM ips ORDER BY id; DELETE FROM ips WHERE id > 10; "
      "OPEN c; FETCH c INTO b; SELECT HEX(b) AS h, LENGTH(b) AS l; CLOSE c; "
      "SELECT ip INTO b FROM ips WHERE id = 2; SELECT HEX(b) AS h, LENGTH(b) AS l; "
      "INSERT INTO ips VALUES (12, b); SET u = UNHEX('0011223344556677008899AABBCCDDEE'); "
      "INSERT INTO ips VALUES (13, u); SELECT HEX(u) AS h, INET6_NTOA(b) AS a; END"},
     {},
     "CALL p()",
     {"SELECT id, HEX(ip) AS h FROM ips WHERE id > 10 ORDER BY id"},
     {"h,l:C0A80001|4", "h,l:20010DB8000000000000000000000001|16",
      "h,a:0011223344556677008899AABBCCDDEE|2001:db8::1",
      "id,h:12|20010DB8000000000000000000000001;13|0011223344556677008899AABBCCDDEE"}},
};

INSTANTIATE_TEST_SUITE_P(NulBytes, ServerAgreementTest, testing::ValuesIn(kNulByteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// After a call that fails, the list holds the error, what it replaced, and where each routine stood.
const std::vector<std::string> kFailedCallConditions = {
    "GET DIAGNOSTICS @n = NUMBER", "GET DIAGNOSTICS CONDITION 1 @c1 = MYSQL_ERRNO, @m1 = MESSAGE_TEXT",
    "GET DIAGNOSTICS CONDITION 2 @c2 = MYSQL_ERRNO, @m2 = MESSAGE_TEXT",
    "GET DIAGNOSTICS CONDITION 3 @c3 = MYSQL_ERRNO, @m3 = MESSAGE_TEXT",
    "SELECT @n AS n, @c1 AS c1, REPLACE(@m1, DATABASE(), 'db') AS m1, @c2 AS c2, REPLACE(@m2, DATABASE(), "
    "'db') AS m2, @c3 AS c3, REPLACE(@m3, DATABASE(), 'db') AS m3"};

const TAfterCallCase kFailedCallCases[] = {
    {"FailedStatementLeavesWhereItStood",
     {"CREATE PROCEDURE p1() BEGIN DECLARE z INT; SET z = 1;\nINSERT INTO t VALUES (1, 'x'); END"},
     {},
     "CALL p1()",
     kFailedCallConditions,
     {"error 1062 (23000): Duplicate entry '1' for key 'PRIMARY'",
      "n,c1,m1,c2,m2,c3,m3:2|1062|Duplicate entry '1' for key 'PRIMARY'|4094|At line 3 in db.p1|NULL|NULL"}},
    {"EachCallerAddsItsLine",
     {"CREATE PROCEDURE p1() INSERT INTO t VALUES (1, 'x')",
      "CREATE PROCEDURE p2() BEGIN DECLARE z INT;\n\nCALL p1(); END"},
     {},
     "CALL p2()",
     kFailedCallConditions,
     {"error 1062 (23000): Duplicate entry '1' for key 'PRIMARY'",
      "n,c1,m1,c2,m2,c3,m3:3|1062|Duplicate entry '1' for key 'PRIMARY'|4094|At line 2 in db.p1|4094|"
      "At line 4 in db.p2"}},
    {"FunctionAddsItsLine",
     {"CREATE FUNCTION f() RETURNS INT BEGIN INSERT INTO t VALUES (1, 'x'); RETURN 1; END",
      "CREATE PROCEDURE p3() BEGIN DECLARE z INT;\nSET z = f(); END"},
     {},
     "CALL p3()",
     kFailedCallConditions,
     {"error 1062 (23000): Duplicate entry '1' for key 'PRIMARY'",
      "n,c1,m1,c2,m2,c3,m3:3|1062|Duplicate entry '1' for key 'PRIMARY'|4094|At line 2 in db.f|4094|"
      "At line 3 in db.p3"}},
    {"ResignalledErrorKeepsTheOriginal",
     {"CREATE PROCEDURE p9() BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION RESIGNAL SQLSTATE '45000' "
      "SET MESSAGE_TEXT = 'n'; INSERT INTO t VALUES (1, 'x'); END"},
     {},
     "CALL p9()",
     kFailedCallConditions,
     {"error 1644 (45000): n",
      "n,c1,m1,c2,m2,c3,m3:3|1062|Duplicate entry '1' for key 'PRIMARY'|1644|n|4094|At line 2 in db.p9"}},
    // A RESIGNAL of the callee's error raises it alone again, from the handler's line.
    {"CallersHandlerResignalsTheCalleesError",
     {"CREATE PROCEDURE p1() BEGIN DECLARE z INT;\nINSERT INTO t VALUES (1, 'x'); END",
      "CREATE PROCEDURE p2() BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION RESIGNAL;\n\nCALL p1(); END"},
     {},
     "CALL p2()",
     kFailedCallConditions,
     {"error 1062 (23000): Duplicate entry '1' for key 'PRIMARY'",
      "n,c1,m1,c2,m2,c3,m3:2|1062|Duplicate entry '1' for key 'PRIMARY'|4094|At line 2 in db.p2|NULL|NULL"}},
    {"SignalledErrorAfterAWarning",
     {"CREATE PROCEDURE p4() BEGIN SIGNAL SQLSTATE '01000' SET MESSAGE_TEXT = 'w'; "
      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'e'; END"},
     {},
     "CALL p4()",
     kFailedCallConditions,
     {"error 1644 (45000): e", "n,c1,m1,c2,m2,c3,m3:2|1644|e|4094|At line 2 in db.p4|NULL|NULL"}},
};

INSTANTIATE_TEST_SUITE_P(FailedCalls, ServerAgreementTest, testing::ValuesIn(kFailedCallCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A procedure's recursion counts its levels across the functions between them, up to
// max_sp_recursion_depth; a function may never be entered again while it runs, whatever the depth.
const std::string kTrailingProcedure =
    "CREATE PROCEDURE p(n INT) BEGIN SET @trail = CONCAT(@trail, n); IF n = 0 THEN SET @v = f(); "
    "ELSEIF n < 3 THEN CALL p(n + 1); END IF; END";
const std::string kReenteringFunction = "CREATE FUNCTION f() RETURNS INT BEGIN CALL p(1); RETURN 1; END";
const std::vector<std::string> kReadTrail = {"SELECT @trail AS trail, @v AS v"};
const TAfterCallCase kRecursionThroughFunctionCases[] = {
    {"ProcedureAgainThroughAFunction",
     {"CREATE PROCEDURE p1() BEGIN SET @var = f1(); SET @exec_count = @exec_count + 1; END",
      "CREATE FUNCTION f1() RETURNS INT BEGIN CALL p1(); RETURN 1; END"},
     {"SET max_sp_recursion_depth = 0", "SET @exec_count = 0"},
     "CALL p1()",
     {"SELECT @exec_count AS c, @var AS v"},
     {"error 1456 (HY000): Recursive limit 0 (as set by the max_sp_recursion_depth variable) was exceeded "
      "for routine p1",
      "c,v:0|NULL"}},
    {"LevelsThroughAFunctionWithinTheLimit",
     {kTrailingProcedure, kReenteringFunction},
     {"SET max_sp_recursion_depth = 3", "SET @trail = ''"},
     "CALL p(0)",
     kReadTrail,
     {"trail,v:0123|1"}},
    {"LevelsThroughAFunctionBeyondTheLimit",
     {kTrailingProcedure, kReenteringFunction},
     {"SET max_sp_recursion_depth = 2", "SET @trail = ''"},
     "CALL p(0)",
     kReadTrail,
     {"error 1456 (HY000): Recursive limit 2 (as set by the max_sp_recursion_depth variable) was exceeded "
      "for routine p",
      "trail,v:012|NULL"}},
    {"FunctionCallingItself",
     {"CREATE FUNCTION f(n INT) RETURNS INT BEGIN IF n > 0 THEN RETURN f(n - 1); END IF; RETURN 0; END",
      "CREATE PROCEDURE p() SET @v = f(1)"},
     {"SET max_sp_recursion_depth = 5"},
     "CALL p()",
     {"SELECT @v AS v"},
     {"error 1424 (HY000): Recursive stored functions and triggers are not allowed", "v:NULL"}},
    {"FunctionAgainThroughAProcedure",
     {"CREATE PROCEDURE p(n INT) BEGIN SET @trail = CONCAT(@trail, n); IF n < 3 THEN SET @v = f(); END IF; "
      "END",
      "CREATE FUNCTION f() RETURNS INT BEGIN CALL p(3); CALL p(2); RETURN 1; END"},
     {"SET max_sp_recursion_depth = 5", "SET @trail = ''"},
     "CALL p(0)",
     kReadTrail,
     {"error 1424 (HY000): Recursive stored functions and triggers are not allowed", "trail,v:032|NULL"}},
};

INSTANTIATE_TEST_SUITE_P(RecursionThroughFunctions, ServerAgreementTest,
                         testing::ValuesIn(kRecursionThroughFunctionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The error a CONTINUE handler took is gone from the list once the handler ends, whatever reads the
// list next: a statement, an expression, a cursor, a function, a SIGNAL, or the session after the call.
const std::string kDuplicateHandled = "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END; "
                                      "INSERT INTO u VALUES (1); ";
const TAfterCallCase kHandledFailureCases[] = {
    {"StatementAfterAHandledFailureReadsAnEmptyList",
     {"CREATE TABLE u (id INT PRIMARY KEY)", "INSERT INTO u VALUES (1)",
      "CREATE PROCEDURE p() BEGIN " + kDuplicateHandled + "SHOW WARNINGS; SELECT @@warning_count AS w; END"},
     {},
     "CALL p()",
     {},
     {"Level,Code,Message:", "w:0"}},
    {"CountVariablesAfterAHandledFailureAreZero",
     {"CREATE TABLE u (id INT PRIMARY KEY)", "INSERT INTO u VALUES (1)",
      "CREATE PROCEDURE p() BEGIN DECLARE x INT; " + kDuplicateHandled +
          "SET x = @@warning_count * 10 + @@error_count; SELECT x; END"},
     {},
     "CALL p()",
     {"SHOW WARNINGS"},
     {"x:0", "Level,Code,Message:"}},
    {"ExpressionAfterAHandledFailureReadsZeroCounts",
     {"CREATE TABLE u (id INT PRIMARY KEY)", "INSERT INTO u VALUES (1)",
      "CREATE PROCEDURE p() BEGIN DECLARE x INT; " + kDuplicateHandled +
          "SET x = (SELECT @@warning_count * 10 + @@error_count); SELECT x; END"},
     {},
     "CALL p()",
     {},
     {"x:0"}},
    {"HandlerReadsTheCountsOfItsCondition",
     {"CREATE PROCEDURE p() BEGIN DECLARE x INT; "
      "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET x = @@warning_count * 10 + @@error_count; "
      "SIGNAL SQLSTATE '45000'; SELECT x; END"},
     {},
     "CALL p()",
     {},
     {"x:11"}},
    {"CursorAfterAHandledFailureReadsAnEmptyList",
     {"CREATE TABLE u (id INT PRIMARY KEY)", "INSERT INTO u VALUES (1)",
      "CREATE PROCEDURE p() BEGIN DECLARE x INT; DECLARE c CURSOR FOR SELECT @@warning_count; " +
          kDuplicateHandled + "OPEN c; FETCH c INTO x; CLOSE c; SELECT x; END"},
     {},
     "CALL p()",
     {},
     {"x:0"}},
    {"FunctionAfterAHandledFailureLeavesAnEmptyList",
     {"CREATE TABLE u (id INT PRIMARY KEY)", "INSERT INTO u VALUES (1)",
      "CREATE FUNCTION f() RETURNS INT RETURN (SELECT COUNT(*) FROM u)",
      "CREATE PROCEDURE p() BEGIN DECLARE x INT; " + kDuplicateHandled + "SET x = f(); SELECT x; END"},
     {},
     "CALL p()",
     {"SHOW WARNINGS"},
     {"x:1", "Level,Code,Message:"}},
    {"SignalAfterAHandledFailureLeavesOnlyItsOwn",
     {"SET sql_mode = ''", "CREATE TABLE u (id INT PRIMARY KEY)", "INSERT INTO u VALUES (1)",
      "CREATE PROCEDURE p() BEGIN DECLARE t TEXT DEFAULT REPEAT('t', 65); " + kDuplicateHandled +
          "SIGNAL SQLSTATE '01000' SET TABLE_NAME = t, MESSAGE_TEXT = 'm'; END"},
     {},
     "CALL p()",
     {"SHOW WARNINGS"},
     {"Level,Code,Message:Warning|1647|Data truncated for condition item 'TABLE_NAME';Warning|1642|m"}},
    {"CallEndingInAHandledFailureLeavesAnEmptyList",
     {"CREATE TABLE u (id INT PRIMARY KEY)", "INSERT INTO u VALUES (1)",
      "CREATE PROCEDURE p() BEGIN " + kDuplicateHandled + "END"},
     {},
     "CALL p()",
     {"SHOW WARNINGS", "SELECT @@warning_count AS w"},
     {"Level,Code,Message:", "w:0"}},
    {"ExitHandlerLeavesAnEmptyListToTheCaller",
     {"CREATE TABLE u (id INT PRIMARY KEY)", "INSERT INTO u VALUES (1)",
      "CREATE PROCEDURE q() BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN END; INSERT INTO u VALUES (1); "
      "END",
      "CREATE PROCEDURE p() BEGIN CALL q(); SHOW WARNINGS; END"},
     {},
     "CALL p()",
     {},
     {"Level,Code,Message:"}},
    // A statement that reads a changed text local takes its SET along; its failure is handled all
    // the same, and the SET goes again.
    {"FailuresOfAStatementWithASetAheadAreHandled",
     {"CREATE TABLE uv (id INT PRIMARY KEY, v VARCHAR(10))", "INSERT INTO uv VALUES (1, 'x')",
      "CREATE PROCEDURE p() BEGIN DECLARE k INT DEFAULT 0; DECLARE w VARCHAR(10) DEFAULT ''; "
      "DECLARE n INT DEFAULT 0; DECLARE CONTINUE HANDLER FOR 1062 SET n = n + 1; DELETE FROM uv WHERE id > "
      "1; "
      "WHILE k < 3 DO SET w = CONCAT('w', k); INSERT INTO uv VALUES (1, w); SET k = k + 1; END WHILE; "
      "INSERT INTO uv VALUES (2, w); SELECT n, w; SELECT id, v FROM uv ORDER BY id; END"},
     {},
     "CALL p()",
     {"SHOW WARNINGS"},
     {"n,w:3|w2", "id,v:1|x;2|w2", "Level,Code,Message:"}},
    // A failure in a loop's IF goes to the block's handler; one in that handler's own body, which is
    // no statement of a list, to the outer block's, and each run goes on after the statement.
    {"FailuresInALoopAndInAHandlersBodyGoWhereTheServerSendsThem",
     {"CREATE TABLE u (id INT PRIMARY KEY)", "INSERT INTO u VALUES (1)",
      "CREATE PROCEDURE p() BEGIN DECLARE s TEXT DEFAULT ''; "
      "DECLARE CONTINUE HANDLER FOR 1062 SET s = CONCAT(s, 'outer;'); "
      "BEGIN DECLARE CONTINUE HANDLER FOR 1146 INSERT INTO u VALUES (1); "
      "WHILE LENGTH(s) < 12 DO IF TRUE THEN SELECT * FROM agr_no_such_table; END IF; "
      "SET s = CONCAT(s, 'on;'); END WHILE; END; "
      "SELECT s; END"},
     {},
     "CALL p()",
     {"SHOW WARNINGS"},
     {"s:outer;on;outer;on;", "Level,Code,Message:"}},
};

INSTANTIATE_TEST_SUITE_P(HandledFailures, ServerAgreementTest, testing::ValuesIn(kHandledFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The session's list after a call, read with GET DIAGNOSTICS: its size, then the code and the text of
// each of its first `count` conditions (NULL past its end), the database named "db".
std::vector<std::string> ListRead(int count) {
    std::vector<std::string> statements = {"GET DIAGNOSTICS @n = NUMBER"};
    std::string select = "SELECT @n AS n";
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        statements.push_back("GET DIAGNOSTICS CONDITION " + n + " @c" + n + " = MYSQL_ERRNO, @m" + n +
                             " = MESSAGE_TEXT");
        select += ", @c" + n + " AS c" + n + ", REPLACE(@m" + n + ", DATABASE(), 'db') AS m" + n;
    }
    statements.push_back(select);
    return statements;
}

std::string ListHeadings(int count) {
    std::string headings = "n";
    for (int i = 1; i <= count; ++i)
        headings += ",c" + std::to_string(i) + ",m" + std::to_string(i);
    return headings + ":";
}

// A handler is active from its DECLARE on: what a DEFAULT raises before it goes where the server
// sends it. The handler the text chooses decides, declared or not: one not declared yet takes
// nothing, and no handler further out takes it instead.
const std::string kDefaultWarns = "DECLARE v INT DEFAULT 'string'; ";
const std::string kDefaultFails = "DECLARE v INT DEFAULT 1 / 0; ";
const TAfterCallCase kHandlerScopeCases[] = {
    {"DefaultsWarningGoesToTheCallersHandler",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE p1() BEGIN " + kDefaultWarns +
          "DECLARE EXIT HANDLER FOR SQLWARNING SELECT 'H1' AS h; SELECT 'p1' AS b; END",
      "CREATE PROCEDURE p2() BEGIN DECLARE EXIT HANDLER FOR SQLWARNING SELECT 'H2' AS h; CALL p1(); "
      "SELECT 'missed' AS m; END"},
     {},
     "CALL p2()",
     {"SHOW WARNINGS"},
     {"b:p1", "h:H2", "Level,Code,Message:"}},
    {"LaterHandlerOfTheBlockTakesNothing",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE a() BEGIN DECLARE EXIT HANDLER FOR SQLWARNING SELECT 'outer' AS h; BEGIN " +
          kDefaultWarns +
          "DECLARE CONTINUE HANDLER FOR 1366 SELECT 'inner' AS h; SELECT 'body' AS b; END; "
          "SELECT 'after' AS a; END"},
     {},
     "CALL a()",
     {"SHOW WARNINGS"},
     {"b:body", "a:after",
      "Level,Code,Message:Warning|1366|Incorrect integer value: 'string' for column ``.``.`v` at row 0"}},
    {"DefaultsErrorBeforeItsHandlerLeavesTheRoutine",
     {"CREATE PROCEDURE a() BEGIN DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SELECT 'outer' AS h; BEGIN " +
          kDefaultFails +
          "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SELECT 'inner' AS h; END; "
          "SELECT 'after' AS a; END",
      "CREATE PROCEDURE c() BEGIN DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SELECT 'caller' AS h; "
      "CALL a(); SELECT 'went on' AS m; END"},
     {},
     "CALL c()",
     {},
     {"h:caller", "m:went on"}},
};

INSTANTIATE_TEST_SUITE_P(HandlerScope, ServerAgreementTest, testing::ValuesIn(kHandlerScopeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The numbers, texts and NULLs of SIGNAL's items, strict or not: what reading MYSQL_ERRNO warns of,
// and what cutting the texts warns of, stays in the list ahead of the refusal.
const std::string kErrnoSignal =
    "CREATE PROCEDURE s(i INT) BEGIN DECLARE t TEXT DEFAULT REPEAT('t', 65); "
    "CASE i "
    "WHEN 1 THEN SIGNAL SQLSTATE '45000' SET MYSQL_ERRNO = "
    "999999999999999999999999999999999999999999999999999; "
    "WHEN 2 THEN SIGNAL SQLSTATE '45000' SET MYSQL_ERRNO = 12345678901234567890.5; "
    "WHEN 3 THEN SIGNAL SQLSTATE '45000' SET MYSQL_ERRNO = 9999999999999999999; "
    "WHEN 4 THEN SIGNAL SQLSTATE '45000' SET MYSQL_ERRNO = '12abc'; "
    "WHEN 5 THEN SIGNAL SQLSTATE '45000' SET MYSQL_ERRNO = '99999999999999999999'; "
    "WHEN 6 THEN SIGNAL SQLSTATE '45000' SET MYSQL_ERRNO = 1e30; "
    "WHEN 7 THEN SIGNAL SQLSTATE '45000' SET TABLE_NAME = t, MYSQL_ERRNO = 0; "
    "WHEN 8 THEN SIGNAL SQLSTATE '45000' SET COLUMN_NAME = t, MESSAGE_TEXT = NULL; "
    "END CASE; END";

// One SIGNAL of kErrnoSignal, under a strict sql_mode and under none: the call's error, then the
// list after it as "size|code|text|code|text" of its first two conditions.
struct TSignalItemCase {
    const char* name;
    int item;
    const char* strict;
    // Where it differs from the strict one.
    const char* loose;
};

void PrintTo(const TSignalItemCase& c, std::ostream* os) {
    *os << c.name;
}

const TSignalItemCase kSignalNumberCases[] = {
    {"LongDecimalOverflows", 1,
     "error 1231 (42000): Variable 'MYSQL_ERRNO' can't be set to the value of "
     "'999999999999999999999999999999999999999999999999999'|"
     "3|1916|Got overflow when converting '999999999999999999999999999999999999999999999999999' to INT. "
     "Value truncated|1231|Variable 'MYSQL_ERRNO' can't be set to the value of "
     "'999999999999999999999999999999999999999999999999999'",
     nullptr},
    {"DecimalPastBigintOverflows", 2,
     "error 1231 (42000): Variable 'MYSQL_ERRNO' can't be set to the value of '12345678901234567890.5'|"
     "3|1916|Got overflow when converting '12345678901234567890.5' to INT. Value truncated|1231|"
     "Variable 'MYSQL_ERRNO' can't be set to the value of '12345678901234567890.5'",
     nullptr},
    {"UnsignedBigintIsRefusedAlone", 3,
     "error 1231 (42000): Variable 'MYSQL_ERRNO' can't be set to the value of '9999999999999999999'|"
     "2|1231|Variable 'MYSQL_ERRNO' can't be set to the value of '9999999999999999999'|4094|"
     "At line 2 in db.s",
     nullptr},
    {"TextReadsItsIntegerPrefix", 4,
     "error 12 (45000): Unhandled user-defined exception condition|"
     "3|1292|Truncated incorrect INTEGER value: '12abc'|12|Unhandled user-defined exception condition",
     nullptr},
    {"TextPastBigintWarns", 5,
     "error 1231 (42000): Variable 'MYSQL_ERRNO' can't be set to the value of '99999999999999999999'|"
     "3|1292|Truncated incorrect INTEGER value: '99999999999999999999'|1231|"
     "Variable 'MYSQL_ERRNO' can't be set to the value of '99999999999999999999'",
     nullptr},
    {"DoubleIsRefusedAlone", 6,
     "error 1231 (42000): Variable 'MYSQL_ERRNO' can't be set to the value of '1e30'|"
     "2|1231|Variable 'MYSQL_ERRNO' can't be set to the value of '1e30'|4094|At line 2 in db.s",
     nullptr},
    {"CutTextBeforeARefusedNumber", 7,
     "error 1648 (HY000): Data too long for condition item 'TABLE_NAME'|"
     "2|1648|Data too long for condition item 'TABLE_NAME'|4094|At line 2 in db.s",
     "error 1231 (42000): Variable 'MYSQL_ERRNO' can't be set to the value of '0'|"
     "3|1647|Data truncated for condition item 'TABLE_NAME'|1231|"
     "Variable 'MYSQL_ERRNO' can't be set to the value of '0'"},
    {"CutTextBeforeANullText", 8,
     "error 1648 (HY000): Data too long for condition item 'COLUMN_NAME'|"
     "2|1648|Data too long for condition item 'COLUMN_NAME'|4094|At line 2 in db.s",
     "error 1231 (42000): Variable 'MESSAGE_TEXT' can't be set to the value of 'NULL'|"
     "3|1647|Data truncated for condition item 'COLUMN_NAME'|1231|"
     "Variable 'MESSAGE_TEXT' can't be set to the value of 'NULL'"},
};

class SignalNumberAgreementTest : public testing::TestWithParam<TSignalItemCase> {};

TEST_P(SignalNumberAgreementTest, DebuggerLeavesWhatTheServerLeaves) {
    const TSignalItemCase& c = GetParam();
    for (const bool strict : {true, false}) {
        SCOPED_TRACE(strict ? "strict" : "not strict");
        const std::string expected = strict || !c.loose ? c.strict : c.loose;
        const std::size_t bar = expected.find('|');
        ExpectCallAsOnTheServer(std::string("agr_") + c.name + (strict ? "_s" : "_l"),
                                {strict ? "SET sql_mode = DEFAULT" : "SET sql_mode = ''", kErrnoSignal}, {},
                                "CALL s(" + std::to_string(c.item) + ")", ListRead(2),
                                {expected.substr(0, bar), ListHeadings(2) + expected.substr(bar + 1)}, true);
    }
}

INSTANTIATE_TEST_SUITE_P(SignalNumbers, SignalNumberAgreementTest, testing::ValuesIn(kSignalNumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A statement that warns and then fails keeps its warnings, and what its trigger said, ahead of the
// error; a handler reads every condition of the statement that raised the one it took.
const std::vector<std::string> kFailingTrigger = {
    "SET sql_mode = ''", "CREATE TABLE t1 (a SMALLINT, b SMALLINT, c SMALLINT)",
    "CREATE TABLE t2 (x INT NOT NULL)",
    "CREATE TRIGGER tr BEFORE INSERT ON t1 FOR EACH ROW INSERT INTO t2 VALUES (NULL)"};

std::vector<std::string> With(std::vector<std::string> statements, const std::vector<std::string>& more) {
    statements.insert(statements.end(), more.begin(), more.end());
    return statements;
}

const TAfterCallCase kFailedStatementListCases[] = {
    {"WarningsAndTheTriggersLineStayWithTheError",
     With(kFailingTrigger, {"CREATE PROCEDURE q() INSERT INTO t1 VALUES (99999, 99999, 99999)"}),
     {},
     "CALL q()",
     ListRead(6),
     {"error 1048 (23000): Column 'x' cannot be null",
      ListHeadings(6) + "6|1264|Out of range value for column 'a' at row 1|1264|Out of range value for "
                        "column 'b' at row 1|1264|Out of range value for column 'c' at row 1|1048|Column 'x' "
                        "cannot be null|4094|At line 1 in db.tr|4094|At line 2 in db.q"}},
    {"HandlerReadsEveryWarningOfTheStatement",
     {"SET sql_mode = ''", "CREATE TABLE t4 (a TINYINT, b INT)",
      "CREATE PROCEDURE q() BEGIN DECLARE CONTINUE HANDLER FOR SQLWARNING SHOW WARNINGS; "
      "INSERT IGNORE INTO t4 SELECT CAST('1x' AS SIGNED), 1 UNION ALL SELECT 300, CAST('2y' AS SIGNED); "
      "SELECT 'after' AS a; END"},
     {},
     "CALL q()",
     {},
     {"Level,Code,Message:Warning|1292|Truncated incorrect INTEGER value: '1x';"
      "Warning|1292|Truncated incorrect INTEGER value: '2y';Warning|1264|Out of range value for column 'a' "
      "at row 2",
      "a:after"}},
};

INSTANTIATE_TEST_SUITE_P(FailedStatementLists, ServerAgreementTest,
                         testing::ValuesIn(kFailedStatementListCases),
                         [](const auto& info) { return std::string(info.param.name); });

// RESIGNAL across routines: handlers nested in a routine resignal in turn, and a caller's handler
// takes what left the routine, selects, and resignals it with items of its own.
const std::string kNestedResignals =
    "CREATE PROCEDURE r1() BEGIN DECLARE EXIT HANDLER FOR 1231 RESIGNAL SET MYSQL_ERRNO = 9999; "
    "BEGIN DECLARE EXIT HANDLER FOR 1231 RESIGNAL SET SCHEMA_NAME = 'test'; SET @@sql_mode = NULL; END; END";
const TAfterCallCase kResignalAcrossRoutinesCases[] = {
    {"NestedHandlersResignalInTurn",
     {kNestedResignals},
     {},
     "CALL r1()",
     ListRead(2),
     {"error 9999 (42000): Variable 'sql_mode' can't be set to the value of 'NULL'",
      ListHeadings(2) + "2|9999|Variable 'sql_mode' can't be set to the value of 'NULL'|4094|"
                        "At line 2 in db.r1"}},
    {"CallersContinueHandlerResignalsToItsCaller",
     {kNestedResignals,
      "CREATE PROCEDURE r2() BEGIN DECLARE CONTINUE HANDLER FOR 9999 BEGIN SELECT 'r2' AS s; "
      "RESIGNAL SET MESSAGE_TEXT = 'again', MYSQL_ERRNO = 8888; END; CALL r1(); SELECT 'missed' AS m; END",
      "CREATE PROCEDURE r3() BEGIN DECLARE CONTINUE HANDLER FOR 8888 SELECT 'r3' AS s; CALL r2(); "
      "SELECT 'went on' AS m; END"},
     {},
     "CALL r3()",
     {"SHOW WARNINGS"},
     {"s:r2", "s:r3", "m:went on", "Level,Code,Message:"}},
    // RESIGNAL of a named condition adds it to the list the handler read, which the caller's handler
    // reads whole.
    {"ResignalOfANamedConditionAddsToTheList",
     {"CREATE PROCEDURE p1() BEGIN DECLARE x CONDITION FOR SQLSTATE '42000'; DECLARE EXIT HANDLER FOR x "
      "BEGIN "
      "SELECT '2'; RESIGNAL x SET MYSQL_ERRNO = 9999; END; BEGIN DECLARE EXIT HANDLER FOR x "
      "BEGIN SELECT '1'; SHOW WARNINGS; RESIGNAL x SET SCHEMA_NAME = 'test', MYSQL_ERRNO = 1232; END; "
      "SET @@sql_mode = NULL; END; END",
      "CREATE PROCEDURE p2() BEGIN DECLARE x CONDITION FOR SQLSTATE '42000'; DECLARE EXIT HANDLER FOR x "
      "BEGIN "
      "SELECT '3'; SHOW WARNINGS LIMIT 3; RESIGNAL x SET MESSAGE_TEXT = 'Hi, I am a useless error message', "
      "MYSQL_ERRNO = 9999; END; CALL p1(); END",
      "CREATE PROCEDURE p3() BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN END; CALL p2(); END"},
     {},
     "CALL p3()",
     {},
     {"1:1", "Level,Code,Message:Error|1231|Variable 'sql_mode' can't be set to the value of 'NULL'", "2:2",
      "3:3",
      "Level,Code,Message:Error|1231|Variable 'sql_mode' can't be set to the value of "
      "'NULL';Error|1232|Variable 'sql_mode' can't be set to the value of 'NULL';Error|9999|Variable "
      "'sql_mode' can't be set to the value of 'NULL'"}},
};

// What a handler's diagnostics statements read where the server could not be left that list: one
// taking a RESIGNAL of its own routine reads the condition the RESIGNAL added to, a caller's handler
// reads where each routine stood as notes, and the conditions of a statement keep their levels.
const char* const kNamedResignalsReading =
    "CREATE PROCEDURE p1() BEGIN DECLARE x CONDITION FOR SQLSTATE '42000'; DECLARE EXIT HANDLER FOR x BEGIN "
    "SELECT '2'; SHOW WARNINGS; SHOW COUNT(*) ERRORS; RESIGNAL x SET MYSQL_ERRNO = 9999; END; "
    "BEGIN DECLARE EXIT HANDLER FOR x BEGIN SELECT '1'; SHOW WARNINGS; RESIGNAL x SET SCHEMA_NAME = 'test', "
    "MYSQL_ERRNO = 1232; END; SET @@sql_mode = NULL; END; END";
const char* const kNoteLevelsInsert =
    "INSERT IGNORE INTO t2 SELECT CAST(CONCAT(CAST('1 ' AS UNSIGNED INTEGER), '999999  ') AS SIGNED "
    "INTEGER), "
    "CAST(CONCAT(CAST('2 ' AS UNSIGNED INTEGER), '999999  ') AS SIGNED INTEGER), "
    "CAST(CONCAT(CAST('3 ' AS UNSIGNED INTEGER), '999999  ') AS SIGNED INTEGER)";
const char* const kSqlModeNull = "Variable 'sql_mode' can't be set to the value of 'NULL'";

const TAfterCallCase kAnsweredListCases[] = {
    {"SameRoutinesHandlerReadsWhatItsResignalAddedTo",
     {kNamedResignalsReading,
      "CREATE PROCEDURE p2() BEGIN DECLARE x CONDITION FOR SQLSTATE '42000'; DECLARE EXIT HANDLER FOR x "
      "BEGIN SELECT '3'; SHOW WARNINGS; SHOW ERRORS LIMIT 1, 2; SHOW COUNT(*) WARNINGS; "
      "RESIGNAL x SET MESSAGE_TEXT = 'Hi, I am a useless error message', MYSQL_ERRNO = 9999; END; "
      "CALL p1(); END",
      "CREATE PROCEDURE p3() BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN END; CALL p2(); END"},
     {},
     "CALL p3()",
     {},
     {"1:1", std::string("Level,Code,Message:Error|1231|") + kSqlModeNull, "2:2",
      std::string("Level,Code,Message:Error|1231|") + kSqlModeNull + ";Error|1232|" + kSqlModeNull,
      "@@session.error_count:2", "3:3",
      std::string("Level,Code,Message:Error|1231|") + kSqlModeNull + ";Error|1232|" + kSqlModeNull +
          ";Error|9999|" + kSqlModeNull + ";Note|4094|At line 2 in db.p1",
      std::string("Level,Code,Message:Error|1232|") + kSqlModeNull + ";Error|9999|" + kSqlModeNull,
      "@@session.warning_count:4"}},
    {"HandlerReadsTheNotesOfItsStatement",
     {"CREATE TABLE t2 (a SMALLINT, b SMALLINT, c SMALLINT)",
      std::string(
          "CREATE PROCEDURE p() BEGIN DECLARE CONTINUE HANDLER FOR 1292 BEGIN SHOW WARNINGS; "
          "SELECT 'h' AS Msg; SHOW WARNINGS LIMIT 2, 3; SHOW ERRORS; SELECT COUNT(*) > 0 AS n FROM t2; "
          "SHOW WARNINGS; END; ") +
          kNoteLevelsInsert + "; SHOW WARNINGS; END"},
     {},
     "CALL p()",
     {"SHOW WARNINGS"},
     {"Level,Code,Message:Note|1292|Truncated incorrect INTEGER value: '1 ';"
      "Note|1292|Truncated incorrect INTEGER value: '1999999  ';"
      "Warning|1264|Out of range value for column 'a' at row 1;"
      "Note|1292|Truncated incorrect INTEGER value: '2 ';"
      "Note|1292|Truncated incorrect INTEGER value: '2999999  ';"
      "Warning|1264|Out of range value for column 'b' at row 1;"
      "Note|1292|Truncated incorrect INTEGER value: '3 ';"
      "Note|1292|Truncated incorrect INTEGER value: '3999999  ';"
      "Warning|1264|Out of range value for column 'c' at row 1",
      "Msg:h",
      "Level,Code,Message:Warning|1264|Out of range value for column 'a' at row 1;"
      "Note|1292|Truncated incorrect INTEGER value: '2 ';"
      "Note|1292|Truncated incorrect INTEGER value: '2999999  '",
      "Level,Code,Message:", "n:1", "Level,Code,Message:", "Level,Code,Message:", "Level,Code,Message:"}},
    {"HandlerReadsTheNotesBeforeTheError",
     {"CREATE TABLE t1 (x SMALLINT)", "CREATE TABLE t2 (a SMALLINT, c SMALLINT NOT NULL)",
      "SET sql_mode = 'NO_ENGINE_SUBSTITUTION'",
      "CREATE TRIGGER t1_bi BEFORE INSERT ON t1 FOR EACH ROW INSERT INTO t2 VALUES "
      "(CAST('111111 ' AS SIGNED), NULL)",
      "CREATE PROCEDURE p() BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN SHOW WARNINGS; "
      "SHOW COUNT(*) ERRORS; END; INSERT INTO t1 VALUES (99999); END"},
     {},
     "CALL p()",
     {},
     {"Level,Code,Message:Warning|1264|Out of range value for column 'x' at row 1;"
      "Note|1292|Truncated incorrect INTEGER value: '111111 ';"
      "Warning|1264|Out of range value for column 'a' at row 1;Error|1048|Column 'c' cannot be null;"
      "Note|4094|At line 1 in db.t1_bi",
      "@@session.error_count:1"}},
    {"StoresNoteStaysANote",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE p() BEGIN DECLARE d DECIMAL(5,2); DECLARE i INT; SET d = 1.555; SHOW WARNINGS; "
      "SELECT 'x' INTO i; SHOW WARNINGS; SET d = 2.555, i = 'y'; SHOW WARNINGS; SHOW COUNT(*) WARNINGS; END"},
     {},
     "CALL p()",
     {"SHOW WARNINGS"},
     {"Level,Code,Message:Note|1265|Data truncated for column 'd' at row 0",
      "Level,Code,Message:Warning|1366|Incorrect integer value: 'x' for column ``.``.`i` at row 1",
      "Level,Code,Message:Warning|1366|Incorrect integer value: 'y' for column ``.``.`i` at row 0",
      "@@session.warning_count:1",
      "Level,Code,Message:Warning|1366|Incorrect integer value: 'y' for column ``.``.`i` at row 0"}},
    {"StoresNoteInAHandler",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE p() BEGIN DECLARE d DECIMAL(5,2); "
      "DECLARE CONTINUE HANDLER FOR SQLWARNING BEGIN SELECT 'h' AS h; SHOW WARNINGS; END; "
      "SET d = 1.555; SELECT @@warning_count AS w; SET d = 1.5; SELECT 'after' AS a; SHOW WARNINGS; END"},
     {},
     "CALL p()",
     {"SHOW WARNINGS"},
     {"h:h", "Level,Code,Message:Note|1265|Data truncated for column 'd' at row 0", "w:0", "a:after",
      "Level,Code,Message:", "Level,Code,Message:"}},
    {"MainBlockReadsTheCallsNote",
     {"SET sql_mode = ''", "CREATE PROCEDURE p() BEGIN DECLARE d DECIMAL(5,2); SET d = 1.555; END"},
     {},
     "CALL p(); SHOW WARNINGS",
     {},
     {"Level,Code,Message:Note|1265|Data truncated for column 'd' at row 0"}},
    {"HandlerReadsWhatTheSignalsItemsWarnedOf",
     {"CREATE PROCEDURE p() BEGIN DECLARE foo CONDITION FOR SQLSTATE '12345'; "
      "DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN SHOW WARNINGS; "
      "RESIGNAL SQLSTATE '45000' SET MYSQL_ERRNO = 5555; END; SIGNAL foo SET MYSQL_ERRNO = 'A'; END",
      "CREATE PROCEDURE q() BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION SHOW WARNINGS; CALL p(); END"},
     {},
     "CALL q()",
     {},
     {"Level,Code,Message:Warning|1292|Truncated incorrect INTEGER value: 'A';"
      "Error|1231|Variable 'MYSQL_ERRNO' can't be set to the value of 'A'",
      "Level,Code,Message:Warning|1292|Truncated incorrect INTEGER value: 'A';"
      "Error|1231|Variable 'MYSQL_ERRNO' can't be set to the value of 'A';"
      "Error|5555|Variable 'MYSQL_ERRNO' can't be set to the value of 'A';Note|4094|At line 2 in db.p"}},
    {"ExpressionsKeepOrReplaceTheStoresNote",
     {"SET sql_mode = ''",
      "CREATE PROCEDURE p() BEGIN DECLARE d DECIMAL(5,2); SET d = 1.555; "
      "IF (SELECT COUNT(*) > 0 FROM information_schema.schemata) THEN SHOW WARNINGS; END IF; "
      "SET d = 2.555; IF CAST('1x' AS SIGNED) THEN SHOW WARNINGS; END IF; END"},
     {},
     "CALL p()",
     {},
     {"Level,Code,Message:Note|1265|Data truncated for column 'd' at row 0",
      "Level,Code,Message:Warning|1292|Truncated incorrect INTEGER value: '1x'"}},
    {"CallersHandlerReadsWhereTheRoutineStoodAsANote",
     {"CREATE PROCEDURE r() BEGIN SELECT 'r' AS s; SET @@sql_mode = NULL; END",
      "CREATE PROCEDURE q() BEGIN DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SHOW WARNINGS; CALL r(); "
      "SHOW WARNINGS; END"},
     {},
     "CALL q()",
     {},
     {"s:r", std::string("Level,Code,Message:Error|1231|") + kSqlModeNull + ";Note|4094|At line 2 in db.r",
      "Level,Code,Message:"}},
};

// What the debugger answers has the columns the server's own answer has.
TEST(AnsweredListShapeTest, ColumnsAreTheServers) {
    const auto& settings = VELTRANE_REQUIRE_SERVER();
    TScenarioDatabase scenario(settings, "answered_shape");
    scenario.Execute("SET sql_mode = ''");
    scenario.Execute("CREATE PROCEDURE p() BEGIN DECLARE d DECIMAL(5,2); SET d = 1.555; SHOW WARNINGS; "
                     "SHOW ERRORS; SHOW WARNINGS LIMIT 0; SHOW COUNT(*) WARNINGS; SHOW COUNT(*) ERRORS; END");
    std::vector<std::string> server;
    const auto connection = scenario.Connect();
    auto result = connection->Execute("CALL p()");
    for (; result->HasMoreResults(); result = result->GetNextResult())
        if (result->HasResultSet()) server.push_back(ColumnTypes(*result->GetDataSet()));
    ASSERT_EQ(server.size(), 5u);
    TDBAProgramRunner runner(scenario.Connect());
    CallUnderTheDebugger(runner, "CALL p()");
    EXPECT_THAT(runner.debugger->columnTypes, testing::ElementsAreArray(server));
}

INSTANTIATE_TEST_SUITE_P(AnsweredLists, ServerAgreementTest, testing::ValuesIn(kAnsweredListCases),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(ResignalAcrossRoutines, ServerAgreementTest,
                         testing::ValuesIn(kResignalAcrossRoutinesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What a handler reads of the condition it took, through a procedure that reads its list: the warnings
// the failed statement raised before its error; where each routine a resignalled error left stood,
// after a caller's handler selected and resignalled it with a text of its own.
const TAfterCallCase kHandlersListCases[] = {
    {"HandlerReadsTheWarningsBeforeTheError",
     With(kFailingTrigger,
          {kListReader, "CREATE PROCEDURE q() BEGIN DECLARE CONTINUE HANDLER FOR SQLEXCEPTION CALL gd(); "
                        "INSERT INTO t1 VALUES (99999, 99999, 99999); END"}),
     {},
     "CALL q()",
     kReadList,
     {"n,c1,m1,c2,m2,c3,m3:5|1264|Out of range value for column 'a' at row 1|1264|Out of range value for "
      "column 'b' at row 1|1264|Out of range value for column 'c' at row 1"}},
    {"CallersHandlerSelectsAndResignals",
     {kListReader, kNestedResignals,
      "CREATE PROCEDURE r2() BEGIN DECLARE x CONDITION FOR 9999; DECLARE EXIT HANDLER FOR x BEGIN "
      "SELECT '3' AS s; RESIGNAL SET MESSAGE_TEXT = 'Hi, I am a useless error message'; END; CALL r1(); END",
      "CREATE PROCEDURE r3() BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION CALL gd(); CALL r2(); END"},
     {},
     "CALL r3()",
     kReadList,
     {"s:3",
      "n,c1,m1,c2,m2,c3,m3:2|9999|Hi, I am a useless error message|4094|At line 2 in db.r2|NULL|NULL"}},
};

INSTANTIATE_TEST_SUITE_P(HandlersLists, ListReaderAgreementTest, testing::ValuesIn(kHandlersListCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With max_error_count = 0 the server keeps no warning, and one it does not keep activates no handler:
// a SIGNAL's, a store's, a DEFAULT's; an error still does.
const TAfterCallCase kUnkeptWarningCases[] = {
    {"UnkeptWarningsActivateNoHandler",
     {"SET sql_mode = ''", "CREATE PROCEDURE m() BEGIN DECLARE t TINYINT; "
                           "DECLARE CONTINUE HANDLER FOR SQLWARNING SELECT 'warning' AS h; "
                           "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SELECT 'error' AS h; "
                           "SIGNAL SQLSTATE '01000'; SET t = 1000; BEGIN DECLARE v INT DEFAULT 'x'; END; "
                           "SIGNAL SQLSTATE '45000'; SELECT 'after' AS a; END"},
     {"SET SESSION max_error_count = 0"},
     "CALL m()",
     {},
     {"h:error", "a:after"}},
};

// No statement of a stored program obeys the session's sql_select_limit; the session keeps it.
const TAfterCallCase kSelectLimitCases[] = {
    {"StoredProgramReadsEveryRow",
     {"CREATE TABLE t3 (id INT)", "INSERT INTO t3 VALUES (1), (2), (3)",
      "CREATE PROCEDURE p() BEGIN DECLARE n, v INT DEFAULT 0; DECLARE done INT DEFAULT 0; "
      "DECLARE c CURSOR FOR SELECT id FROM t3 ORDER BY id; DECLARE CONTINUE HANDLER FOR NOT FOUND SET done = "
      "1; "
      "OPEN c; l: LOOP FETCH c INTO v; IF done THEN LEAVE l; END IF; SET n = n + 1; END LOOP; CLOSE c; "
      "SELECT n; SELECT id FROM t3 ORDER BY id; SELECT COUNT(*) INTO n FROM (SELECT id FROM t3) AS s; "
      "SELECT n; END"},
     {"SET SESSION sql_select_limit = 1"},
     "CALL p()",
     {"SELECT @@sql_select_limit AS l", "SELECT id FROM t3 ORDER BY id"},
     {"n:3", "id:1;2;3", "n:3", "l:1", "id:1"}},
};

INSTANTIATE_TEST_SUITE_P(SelectLimit, ServerAgreementTest, testing::ValuesIn(kSelectLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(UnkeptWarnings, ServerAgreementTest, testing::ValuesIn(kUnkeptWarningCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A message that quotes an expression the server read names the local as the user wrote it, where
// the server's own run names its slot too ("t@0"): in the main block and in a stepped routine.
TEST(QuotedLocalAgreementTest, TheMessageNamesTheLocal) {
    const auto& settings = VELTRANE_REQUIRE_SERVER();
    TScenarioDatabase scenario(settings, "quoted_local");
    const char* const bodies[] = {
        "DECLARE t BIGINT DEFAULT 9223372036854775807; SELECT t + 1",
        "DECLARE t BIGINT UNSIGNED DEFAULT 0; SELECT 1 FROM DUAL WHERE t - 1 > 0",
        "DECLARE t DECIMAL(30,2) DEFAULT 1; SELECT 1 FROM DUAL WHERE EXP(t * 1000) > 0",
        "DECLARE t BIGINT DEFAULT 9223372036854775807; SET t = t - 1; SELECT 1 FROM DUAL WHERE t + 2 > 0",
    };
    for (const std::string body : bodies) {
        SCOPED_TRACE(body);
        const std::vector<std::string> native =
            CallOnServer(*scenario.Connect(), "BEGIN NOT ATOMIC " + body + "; END");
        ASSERT_EQ(native.size(), 1u);
        const std::size_t slot = native[0].find("t@0");
        ASSERT_NE(slot, std::string::npos) << native[0];
        const std::string expected = std::string(native[0]).erase(slot + 1, 2);
        TDBAProgramRunner runner(scenario.Connect());
        EXPECT_THAT(CallUnderTheDebugger(runner, body), testing::ElementsAre(expected));
        scenario.Execute("DROP PROCEDURE IF EXISTS p");
        scenario.Execute("CREATE PROCEDURE p() BEGIN " + body + "; END");
        ASSERT_THAT(CallOnServer(*scenario.Connect(), "CALL p()"), testing::ElementsAre(native[0]));
        TDBAProgramRunner stepping(scenario.Connect());
        EXPECT_THAT(CallUnderTheDebugger(stepping, "CALL p()"), testing::ElementsAre(expected));
    }
}

// A function the debugger cannot step into runs on the server: the list the failure left is emptied
// in the call's own packet, before the function reads it.
TEST(HandledFailureAgreementTest, ServerRunFunctionAfterAHandledFailureReadsAnEmptyList) {
    ExpectCallAsOnTheServer(
        "agr_server_function_after_failure",
        {"CREATE TABLE u (id INT PRIMARY KEY)", "INSERT INTO u VALUES (1)",
         "CREATE FUNCTION sf() RETURNS INT BEGIN FOR j IN 1..2 DO SET @z = j; END FOR; "
         "RETURN @@warning_count * 10 + (SELECT COUNT(*) FROM u); END",
         "CREATE PROCEDURE p() BEGIN DECLARE x INT; " + kDuplicateHandled + "SET x = sf(); SELECT x; END"},
        {}, "CALL p()", {"SHOW WARNINGS"}, {"x:1", "Level,Code,Message:"}, true, false);
}

} // namespace
} // namespace engine

namespace engine {
namespace {

// What the user sees of a call that fails: the conditions the server keeps ahead of its error, in
// its order and with its levels, then the error. After a call on the server SHOW WARNINGS lists
// them; under the debugger Output does.
struct TSeenFailureCase {
    const char* name;
    std::vector<std::string> setup;
    const char* call;
    // "<level>|<code>|<message>" of each condition, then "error <code>: <message>".
    std::vector<std::string> expected;
};

void PrintTo(const TSeenFailureCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<std::string> SeenOnTheServer(core::IDBAConnection& connection, const std::string& call) {
    std::vector<std::string> results = CallOnServer(connection, call);
    if (results.empty() || !results.back().starts_with("error ")) return results;
    const std::string error = results.back();
    std::vector<std::string> seen;
    auto list = connection.Execute("SHOW WARNINGS");
    data::TDataSet& rows = *list->GetDataSet();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const std::string level = rows.Fields()[0]->AsString();
        if (level == "Error") break;
        seen.push_back(level + "|" + rows.Fields()[1]->AsString() + "|" + rows.Fields()[2]->AsString());
    }
    seen.push_back(error);
    return seen;
}

std::vector<std::string> SeenUnderTheDebugger(TDBAProgramRunner& runner, const std::string& call) {
    std::vector<std::string> results = CallUnderTheDebugger(runner, call);
    std::vector<std::string> seen;
    for (const TOutputMessage& message : runner.debugger->outputs) {
        if (message.kind != mkWarning && message.kind != mkNote) continue;
        // "<level> code: <code>, SQLState: <state>, Message: <message>"
        const std::size_t code = message.text.find(" code: ") + 7;
        const std::size_t state = message.text.find(", SQLState: ", code);
        const std::size_t text = message.text.find(", Message: ", state) + 11;
        seen.push_back(message.text.substr(0, code - 7) + "|" + message.text.substr(code, state - code) +
                       "|" + message.text.substr(text));
    }
    if (!results.empty() && results.back().starts_with("error ")) seen.push_back(results.back());
    return seen;
}

class SeenFailureAgreementTest : public testing::TestWithParam<TSeenFailureCase> {};

TEST_P(SeenFailureAgreementTest, OutputShowsWhatTheServerKeepsBeforeTheError) {
    const TSeenFailureCase& c = GetParam();
    const auto& settings = VELTRANE_REQUIRE_SERVER();
    TScenarioDatabase scenario(settings, std::string("seen_") + c.name);
    for (const std::string& sql : c.setup)
        scenario.Execute(sql);
    scenario.Execute("SET sql_mode = DEFAULT");
    EXPECT_THAT(SeenOnTheServer(*scenario.Connect(), c.call), testing::ElementsAreArray(c.expected))
        << "server";
    TDBAProgramRunner runner(scenario.Connect());
    EXPECT_THAT(SeenUnderTheDebugger(runner, c.call), testing::ElementsAreArray(c.expected)) << "debugger";
}

const TSeenFailureCase kSeenFailureCases[] = {
    // A trigger reads text as numbers and fails on its NOT NULL column.
    {"TriggerWarnsThenFails",
     {"CREATE TABLE t1 (x SMALLINT, y SMALLINT, z SMALLINT)",
      "CREATE TABLE t2 (a SMALLINT, b SMALLINT, c SMALLINT NOT NULL)",
      "SET sql_mode = 'NO_ENGINE_SUBSTITUTION'",
      "CREATE TRIGGER t1_bi BEFORE INSERT ON t1 FOR EACH ROW BEGIN INSERT INTO t2 VALUES "
      "(CAST('111111 ' AS SIGNED), CAST('222222 ' AS SIGNED), NULL); END",
      "CREATE PROCEDURE p() BEGIN INSERT INTO t1 VALUES (99999, 99999, 99999); END"},
     "CALL p()",
     {"Warning|1264|Out of range value for column 'x' at row 1",
      "Warning|1264|Out of range value for column 'y' at row 1",
      "Warning|1264|Out of range value for column 'z' at row 1",
      "Note|1292|Truncated incorrect INTEGER value: '111111 '",
      "Warning|1264|Out of range value for column 'a' at row 1",
      "Note|1292|Truncated incorrect INTEGER value: '222222 '",
      "Warning|1264|Out of range value for column 'b' at row 1", "error 1048: Column 'c' cannot be null"}},
    // The debugger reads SIGNAL's items itself.
    {"SignalNumberOverflows",
     {"CREATE PROCEDURE p() SIGNAL SQLSTATE '45000' SET MYSQL_ERRNO = "
      "999999999999999999999999999999999999999999999999999"},
     "CALL p()",
     {"Warning|1916|Got overflow when converting '999999999999999999999999999999999999999999999999999' to "
      "INT. "
      "Value truncated",
      "error 1231: Variable 'MYSQL_ERRNO' can't be set to the value of "
      "'999999999999999999999999999999999999999999999999999'"}},
    {"SignalNumberIsText",
     {"CREATE PROCEDURE p() BEGIN DECLARE foo CONDITION FOR SQLSTATE '12345'; SIGNAL foo SET MYSQL_ERRNO = "
      "'A'; "
      "END"},
     "CALL p()",
     {"Warning|1292|Truncated incorrect INTEGER value: 'A'",
      "error 1231: Variable 'MYSQL_ERRNO' can't be set to the value of 'A'"}},
};

INSTANTIATE_TEST_SUITE_P(SeenFailures, SeenFailureAgreementTest, testing::ValuesIn(kSeenFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace engine

namespace engine {
namespace {

// A store whose value fails leaves its target NULL, whatever failed: an overflow, a division by zero
// or a text a strict mode refuses, a subquery of more rows. Of several targets those before it are
// stored and those after it keep their values; a failure outside the values (WHERE) stores nothing.
// The handler took the error: the list after the call is empty.
const std::string kFailingStores =
    "CREATE PROCEDURE p(OUT o INT) BEGIN DECLARE v BIGINT DEFAULT 9223372036854775807; DECLARE w INT; "
    "DECLARE z INT DEFAULT 7; DECLARE t TINYINT DEFAULT 8; DECLARE s VARCHAR(3) DEFAULT 'x'; "
    "DECLARE failed INT DEFAULT 0; DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET failed = failed + 1; ";
const TAfterCallCase kFailedStoreCases[] = {
    {"FailedIntoLeavesTheTargetNull",
     {"CREATE PROCEDURE p() BEGIN DECLARE v BIGINT DEFAULT 9223372036854775807; DECLARE w INT; "
      "DECLARE failed INT DEFAULT 0; DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET failed = 1; "
      "SELECT v + 1 INTO w; SELECT w, failed, w IS NULL AS n; END"},
     {},
     "CALL p()",
     {"SHOW WARNINGS"},
     {"w,failed,n:NULL|1|1", "Level,Code,Message:"}},
    {"FailedIntoOfAnOutArgumentLeavesItNull",
     {"CREATE TABLE t3 (a INT)", "INSERT INTO t3 VALUES (1), (2)",
      kFailingStores + "SELECT v + 1 INTO z; SET o = z; SELECT z, failed; END"},
     {},
     "CALL p(@o)",
     {"SELECT @o AS o", "SHOW WARNINGS"},
     {"z,failed:NULL|1", "o:NULL", "Level,Code,Message:"}},
    {"EveryKindOfFailedValueLeavesItsTargetNull",
     {"CREATE TABLE t3 (a INT)", "INSERT INTO t3 VALUES (1), (2)",
      kFailingStores +
          "SET z = v + 1; SELECT z; SET z = 7; SELECT v + 1 INTO z; SELECT z; "
          "SET z = 7; SET z = 1 / 0; SELECT z; SET z = 7; SELECT 1 / 0 INTO z; SELECT z; "
          "SET z = 7; SET z = (SELECT a FROM t3); SELECT z; SET z = 7; SELECT (SELECT a FROM t3) INTO z; "
          "SELECT z; SET z = 7; SET z = 'abc'; SELECT z; SET z = 7; SELECT 'abc' INTO z; SELECT z; "
          "SET t = 1000; SELECT t; SET t = 8; SELECT 1000 INTO t; SELECT t; "
          "SET s = 'abcdef'; SELECT s; SET s = 'x'; SELECT a + v INTO s FROM t3 LIMIT 1; SELECT s; "
          "SELECT failed; END"},
     {},
     "CALL p(@o)",
     {"SHOW WARNINGS"},
     {"z:NULL", "z:NULL", "z:NULL", "z:NULL", "z:NULL", "z:NULL", "z:NULL", "z:NULL", "t:NULL", "t:NULL",
      "s:NULL", "s:NULL", "failed:12", "Level,Code,Message:"}},
    {"SeveralTargetsAreStoredUpToTheFailedOne",
     {"CREATE TABLE t3 (a INT)", "INSERT INTO t3 VALUES (1), (2)",
      kFailingStores + "SELECT 5, v + 1 INTO t, z; SELECT t, z; SET t = 8, z = 7; "
                       "SELECT v + 1, 5 INTO z, t; SELECT t, z; SET t = 8, z = 7; "
                       "SELECT a, a + v INTO t, z FROM t3 LIMIT 1; SELECT t, z; SET t = 8, z = 7; "
                       "SELECT SUM(a) + v, 1 INTO z, t FROM t3; SELECT t, z; SET t = 8, z = 7; "
                       "SELECT 'abc', 5 INTO z, t; SELECT t, z; END"},
     {},
     "CALL p(@o)",
     {},
     {"t,z:5|NULL", "t,z:8|NULL", "t,z:1|NULL", "t,z:8|NULL", "t,z:8|NULL"}},
    {"AFailureBeforeTheValuesStoresNothing",
     {"CREATE TABLE t3 (a INT)", "INSERT INTO t3 VALUES (1), (2)",
      kFailingStores +
          "SELECT 5, v + 1 INTO t, z; SET t = 8, z = 7; SELECT a, a INTO t, z FROM t3 WHERE a + v > 0; "
          "SELECT t, z; "
          "SELECT a INTO z FROM t3 WHERE a = (SELECT a FROM t3); SELECT z; "
          "SET z = 0; SELECT a INTO z FROM t3 ORDER BY a + v LIMIT 1; SELECT z, failed; END"},
     {},
     "CALL p(@o)",
     {},
     {"t,z:8|7", "z:7", "z,failed:0|4"}},
};

// The server's INTO takes the first row whole before it looks at a second: a value of the first
// row that fails, or a store of it, is the error and leaves its target NULL; a second row is 1172
// before any value of it is computed, a second row's WHERE that fails its own error, the first
// row stored either way. Ordered or not; an OUT parameter as a local.
const std::string kSeveralRowsLocals =
    "DECLARE v BIGINT DEFAULT 9223372036854775806; DECLARE x BIGINT DEFAULT 5; DECLARE y INT DEFAULT 5; "
    "DECLARE w INT DEFAULT 5; DECLARE h INT DEFAULT 0; DECLARE CONTINUE HANDLER FOR 1264 SET h = 1264; "
    "DECLARE CONTINUE HANDLER FOR 1172 SET h = 1172; DECLARE CONTINUE HANDLER FOR 1690 SET h = 1690; ";
const std::vector<std::string> kSeveralRowsTables = {
    "CREATE TABLE items (id INT PRIMARY KEY, price DECIMAL(17,4))",
    "INSERT INTO items VALUES (1, 9999999999999.9999), (2, 1), (3, 2)",
    "CREATE TABLE t3 (a INT)",
    "INSERT INTO t3 VALUES (1), (2)",
    "CREATE TABLE t4 (a INT)",
    "INSERT INTO t4 VALUES (1), (2), (3)",
    "CREATE FUNCTION logged(n INT) RETURNS INT BEGIN SET @calls = CONCAT_WS(',', @calls, n); RETURN n; END"};

std::vector<std::string> WithSeveralRows(const std::string& procedure,
                                         const std::vector<std::string>& more = {}) {
    std::vector<std::string> setup = kSeveralRowsTables;
    setup.insert(setup.end(), more.begin(), more.end());
    setup.push_back(procedure);
    return setup;
}

const TAfterCallCase kSeveralRowCases[] = {
    {"TheFirstRowsStoreFailsBeforeASecondRow",
     WithSeveralRows("CREATE PROCEDURE p(OUT o INT) BEGIN " + kSeveralRowsLocals +
                     "SELECT price INTO w FROM items; SELECT w, h; SET w = 5, h = 0; "
                     "SELECT price INTO w FROM items ORDER BY id; SELECT w, h; SET w = 5, h = 0; "
                     "SELECT id, price, id INTO x, w, y FROM items; SELECT x, w, y, h; SET h = 0; "
                     "SELECT price INTO w FROM items ORDER BY id DESC; SELECT w, h; SET h = 0; "
                     "SET o = 5; SELECT price INTO o FROM items; SELECT o, h; END"),
     {},
     "CALL p(@o)",
     {"SELECT @o AS o", "SHOW WARNINGS"},
     {"w,h:NULL|1264", "w,h:NULL|1264", "x,w,y,h:1|NULL|5|1264", "w,h:2|1172", "o,h:NULL|1264", "o:NULL",
      "Level,Code,Message:"}},
    {"ASecondRowFailsBeforeItsValues",
     WithSeveralRows(
         "CREATE PROCEDURE p(OUT o BIGINT) BEGIN " + kSeveralRowsLocals +
         "SELECT a + v, a INTO x, y FROM t3; SELECT x, y, h; SET x = 5, y = 5, h = 0; "
         "SELECT a + v, a INTO x, y FROM t3 ORDER BY a; SELECT x, y, h; SET x = 5, y = 5, h = 0; "
         "SELECT logged(a) INTO y FROM t3; SELECT y, h; SET h = 0; "
         "SELECT logged(a) INTO y FROM t3 ORDER BY a DESC; SELECT y, h, @calls AS calls; SET h = 0; "
         "SELECT a + v INTO o FROM t3; SELECT o, h; END"),
     {},
     "CALL p(@o)",
     {"SELECT @o AS o"},
     {"x,y,h:9223372036854775807|1|1172", "x,y,h:9223372036854775807|1|1172", "y,h:1|1172",
      "y,h,calls:2|1172|1,2", "o,h:9223372036854775807|1172", "o:9223372036854775807"}},
    {"ASecondRowsWhereFailsAfterTheFirstRowIsStored",
     WithSeveralRows(
         "CREATE PROCEDURE p() BEGIN " + kSeveralRowsLocals +
         "SELECT a, a INTO x, y FROM t4 WHERE a + v > 0; SELECT x, y, h; SET x = 5, y = 5, h = 0; "
         "SELECT a, a INTO x, y FROM t4 WHERE a + (v - 1) > 0; SELECT x, y, h; SET x = 5, y = 5, h = 0; "
         "SELECT a, a INTO x, y FROM t4 WHERE a + v > 0 ORDER BY a; SELECT x, y, h; END"),
     {},
     "CALL p()",
     {},
     {"x,y,h:1|1|1690", "x,y,h:1|1|1172", "x,y,h:5|5|1690"}},
    // A routine that reads the statement counts sends its queries with their INTO.
    {"ASecondRowInARoutineThatReadsTheCounts",
     WithSeveralRows(
         "CREATE PROCEDURE p() BEGIN " + kSeveralRowsLocals +
         "SELECT a FROM t4; SELECT price INTO w FROM items; SELECT w, h, FOUND_ROWS() AS f; SET w = 5, h = "
         "0; "
         "SELECT a + v, a INTO x, y FROM t3; SELECT x, y, h, FOUND_ROWS() AS f, ROW_COUNT() AS r; END"),
     {},
     "CALL p()",
     {},
     {"a:1;2;3", "w,h,f:NULL|1264|0", "x,y,h,f,r:9223372036854775807|1|1172|1|-1"}},
    // Not strict, the store is cut and warns; the list holds what the row warned of, its store's
    // warning and the error.
    {"ASecondRowAfterAStoreThatWarned",
     {"CREATE TABLE items (id INT PRIMARY KEY, price DECIMAL(17,4))",
      "INSERT INTO items VALUES (1, 9999999999999.9999), (2, 1), (3, 2)", "SET sql_mode = ''",
      "CREATE PROCEDURE p(OUT o INT) BEGIN DECLARE x, w INT DEFAULT 5; "
      "DECLARE CONTINUE HANDLER FOR 1172 SHOW WARNINGS; "
      "SELECT CAST('1x' AS INT), price INTO x, w FROM items; SELECT x, w; SET x = 5, w = 5; "
      "SELECT CAST('1x' AS INT), price INTO x, o FROM items ORDER BY id; SELECT x, o; END"},
     {},
     "CALL p(@o)",
     {"SELECT @o AS o"},
     {"Level,Code,Message:Warning|1292|Truncated incorrect INTEGER value: '1x';Warning|1264|Out of range "
      "value "
      "for column 'w' at row 1;Error|1172|Result consisted of more than one row",
      "x,w:1|2147483647",
      "Level,Code,Message:Warning|1292|Truncated incorrect INTEGER value: '1x';Warning|1264|Out of range "
      "value "
      "for column 'o' at row 1;Error|1172|Result consisted of more than one row",
      "x,o:1|2147483647", "o:2147483647"}},
    // Values that compute nothing: the second row's are read and dropped, and the locals keep the
    // first row's, as the next statement reads them.
    {"ASecondRowOfValuesThatComputeNothing",
     {"CREATE TABLE items (id INT PRIMARY KEY, price DECIMAL(17,4))",
      "INSERT INTO items VALUES (1, 9999999999999.9999), (2, 1), (3, 2)", "CREATE TABLE t3 (a INT)",
      "INSERT INTO t3 VALUES (1), (2)", "SET sql_mode = ''",
      "CREATE PROCEDURE p() BEGIN DECLARE x, y, w INT DEFAULT 5; "
      "DECLARE CONTINUE HANDLER FOR 1172 SHOW WARNINGS; "
      "SELECT price INTO w FROM items; SELECT w; "
      "SELECT a INTO x FROM t3; SELECT x INTO y; SELECT x, y; END"},
     {},
     "CALL p()",
     {},
     {"Level,Code,Message:Warning|1264|Out of range value for column 'w' at row 1;Error|1172|Result "
      "consisted of more than one row",
      "w:2147483647", "Level,Code,Message:Error|1172|Result consisted of more than one row", "x,y:1|1"}},
    // A name may stand for a value the server computes on each row: a view's or a derived table's
    // column. A second row fails before it, and a first row's that fails leaves its target NULL.
    {"ANameThatStandsForAComputedValue",
     WithSeveralRows(
         "CREATE PROCEDURE p() BEGIN " + kSeveralRowsLocals +
             "SELECT s INTO x FROM vs; SELECT x, h; SET x = 5, h = 0; "
             "SELECT s INTO x FROM (SELECT a + v AS s FROM t3) d; SELECT x, h; SET x = 5, h = 0; "
             "WITH w AS (SELECT a + v + 1 AS s FROM t3) SELECT s, 1 INTO x, y FROM w; "
             "SELECT x, y, h; SET x = 5, y = 5, h = 0; "
             "SELECT s + 0, s INTO y, x FROM vs ORDER BY s DESC LIMIT 1; SELECT x, y, h; "
             "SET x = 5, y = 5, h = 0; SELECT 1, s INTO y, x FROM (SELECT a + v + 1 AS s FROM t3) d "
             "LIMIT 1; SELECT x, y, h; END",
         {"CREATE VIEW vs AS SELECT a + 9223372036854775806 AS s FROM t3"}),
     {},
     "CALL p()",
     {},
     {"x,h:9223372036854775807|1172", "x,h:9223372036854775807|1172", "x,y,h:NULL|5|1690", "x,y,h:5|5|1690",
      "x,y,h:NULL|1|1690"}},
    // A computed value of the first row that fails leaves the targets before it stored and those
    // after it as they were. A stored function in the WHERE runs once a row, as far as the second.
    {"AComputedValueOfTheFirstRowFails",
     WithSeveralRows("CREATE PROCEDURE p() BEGIN " + kSeveralRowsLocals +
                     "SELECT a, a + v + 1, a INTO y, x, w FROM t3; SELECT y, x, w, h; "
                     "SET x = 5, h = 0, @calls = NULL; SELECT a INTO x FROM t3 WHERE logged(a) > 0; "
                     "SELECT x, h, @calls AS calls; END"),
     {},
     "CALL p()",
     {},
     {"y,x,w,h:1|NULL|5|1690", "x,h,calls:1|1172|1,2"}},
    // The list of a second row's WHERE that failed holds them too, ahead of its error.
    {"ASecondRowsWhereFailsAfterAStoreThatWarned",
     {"CREATE TABLE t4 (a INT)", "INSERT INTO t4 VALUES (1), (2), (3)", "SET sql_mode = ''",
      "CREATE PROCEDURE p() BEGIN DECLARE x TINYINT; DECLARE y INT; "
      "DECLARE CONTINUE HANDLER FOR 1690 SHOW WARNINGS LIMIT 2; "
      "SELECT CAST('1x' AS INT), a + 1000 INTO y, x FROM t4 WHERE a + 9223372036854775806 > 0; "
      "SELECT x, y; END"},
     {},
     "CALL p()",
     {},
     {"Level,Code,Message:Warning|1292|Truncated incorrect INTEGER value: '1x';Warning|1264|Out of range "
      "value "
      "for column 'x' at row 1",
      "x,y:127|1"}},
    // Without a handler the first row's store ends the call.
    {"TheFirstRowsStoreFailsTheCall",
     {"CREATE TABLE items (id INT PRIMARY KEY, price DECIMAL(17,4))",
      "INSERT INTO items VALUES (1, 9999999999999.9999), (2, 1), (3, 2)",
      "CREATE PROCEDURE p(OUT o INT) BEGIN SET o = 5; SELECT price INTO o FROM items; END"},
     {},
     "CALL p(@o)",
     {"SELECT @o AS o"},
     {"error 1264 (22003): Out of range value for column 'o' at row 1", "o:NULL"}},
};

INSTANTIATE_TEST_SUITE_P(SeveralRows, ServerAgreementTest, testing::ValuesIn(kSeveralRowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What a SELECT ... INTO runs on the server runs once: a stored function behind a view, a function
// named like another server's built-in, RAND(), a row that a lock wait ends. A log of the function's
// calls, in order, and what the locals took.
const std::string kRunsOnceLocals =
    "DECLARE x INT DEFAULT 0; DECLARE h INT DEFAULT 0; DECLARE w CHAR(1) DEFAULT 'z'; "
    "DECLARE d DOUBLE; DECLARE CONTINUE HANDLER FOR 1172 SET h = 1172; "
    "DECLARE CONTINUE HANDLER FOR SQLSTATE '45000' SET h = 45000; "
    "DECLARE CONTINUE HANDLER FOR 1205 SET h = 1205; ";
const std::string kLogged = "(SELECT GROUP_CONCAT(n ORDER BY k) FROM lg) AS log";
const std::string kLoggedInnoDB = "(SELECT GROUP_CONCAT(n ORDER BY k) FROM lgi) AS log";
const std::vector<std::string> kRunsOnceTables = {
    "CREATE TABLE tr (id INT PRIMARY KEY)",
    "INSERT INTO tr VALUES (1), (2), (3)",
    "CREATE TABLE t3 (a INT)",
    "INSERT INTO t3 VALUES (1), (2)",
    "CREATE TABLE lg (k INT AUTO_INCREMENT PRIMARY KEY, n INT) ENGINE = MyISAM",
    "CREATE TABLE lgi (k INT AUTO_INCREMENT PRIMARY KEY, n INT) ENGINE = InnoDB",
    "CREATE FUNCTION fx(n INT) RETURNS INT BEGIN INSERT INTO lg (n) VALUES (n); RETURN n; END",
    "CREATE FUNCTION fxi(n INT) RETURNS INT BEGIN INSERT INTO lgi (n) VALUES (n); RETURN n; END",
    "CREATE FUNCTION fs(n INT) RETURNS INT BEGIN INSERT INTO lg (n) VALUES (n); "
    "IF n = 1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF; RETURN n; END",
    "CREATE VIEW vf AS SELECT id, fx(id) AS c FROM tr",
    "CREATE VIEW vfi AS SELECT id, fxi(id) AS c FROM tr",
    "CREATE VIEW vw AS SELECT id FROM tr WHERE fx(id) > 0",
    "CREATE VIEW vs AS SELECT id, fs(id) AS c FROM tr",
    "CREATE ALGORITHM = TEMPTABLE VIEW vm AS SELECT id, fx(id) AS c FROM tr ORDER BY c"};

std::vector<std::string> WithRunsOnce(const std::string& body, const std::vector<std::string>& more = {}) {
    std::vector<std::string> setup = kRunsOnceTables;
    setup.insert(setup.end(), more.begin(), more.end());
    setup.push_back("CREATE PROCEDURE p() BEGIN " + kRunsOnceLocals + body + " END");
    return setup;
}

const TAfterCallCase kRunsOnceCases[] = {
    // A second row fails before its values: the view's function ran for the first row alone, and an
    // InnoDB log loses that call with the failed statement.
    {"AViewsStoredFunctionRunsOnceARow",
     WithRunsOnce("DELETE FROM lg; SELECT c INTO x FROM vf; SELECT x, h, " + kLogged +
                  "; SET x = 0, h = 0; DELETE FROM lgi; SELECT c INTO x FROM vfi; SELECT x, h, " +
                  kLoggedInnoDB +
                  "; SET x = 0, h = 0; DELETE FROM lg; SELECT id INTO x FROM vw; SELECT x, h, " + kLogged +
                  "; SET x = 0, h = 0; DELETE FROM lg; SELECT id INTO x FROM vm; SELECT x, h, " + kLogged +
                  "; SET x = 0, h = 0; DELETE FROM lg; SELECT c INTO x FROM vf WHERE id = 2; SELECT x, h, " +
                  kLogged + ";"),
     {},
     "CALL p()",
     {},
     {"x,h,log:1|1172|1", "x,h,log:1|1172|NULL", "x,h,log:1|1172|1,2", "x,h,log:1|1172|1,2,3",
      "x,h,log:2|0|2"}},
    // A hidden function that raises runs once, whether a LIMIT lets one row through or not; the
    // failed value leaves its target NULL.
    {"AHiddenFunctionThatRaisesRunsOnce",
     WithRunsOnce("DELETE FROM lg; SELECT c INTO x FROM vs WHERE id = 1; SELECT x, h, " + kLogged +
                  "; SET h = 0; DELETE FROM lg; SELECT c INTO x FROM vs WHERE id = 1 LIMIT 1; SELECT x, h, " +
                  kLogged + ";"),
     {},
     "CALL p()",
     {},
     {"x,h,log:NULL|45000|1", "x,h,log:NULL|45000|1"}},
    // RAND() of a seeded session: the first row's value, and the next is the second.
    {"RandOfASecondRowIsNeverDrawn",
     WithRunsOnce("SET rand_seed1 = 12345, rand_seed2 = 67890; SELECT RAND() INTO d FROM t3; "
                  "SELECT ROUND(d, 9) AS d, h, ROUND(RAND(), 9) AS r;"),
     {},
     "CALL p()",
     {},
     {"d,h,r:0.000097719|1172|0.000454134"}},
    // ANY_VALUE is no built-in of this server: the name calls the stored function.
    {"AStoredFunctionNamedLikeABuiltIn",
     WithRunsOnce(
         "SET @calls = NULL; SELECT any_value(a) INTO x FROM t3; SELECT x, h, @calls AS calls;",
         {"CREATE FUNCTION any_value(n INT) RETURNS INT BEGIN SET @calls = CONCAT_WS(',', @calls, n); "
          "RETURN n * 10; END"}),
     {},
     "CALL p()",
     {},
     {"x,h,calls:10|1172|1"}},
};

INSTANTIATE_TEST_SUITE_P(RunsOnce, ServerAgreementTest, testing::ValuesIn(kRunsOnceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Another session holds the second row: the server stored the first before the lock wait ended
// the statement.
const TAfterCallCase kLockWaitCases[] = {
    {"ALockWaitOnTheSecondRowKeepsTheFirst",
     {"CREATE PROCEDURE p() BEGIN " + kRunsOnceLocals +
          "SELECT v INTO w FROM t WHERE v <> 'b' FOR UPDATE; SELECT w, h; END",
      "START TRANSACTION", "SELECT v FROM t WHERE id = 2 FOR UPDATE"},
     {"SET SESSION innodb_lock_wait_timeout = 1"},
     "CALL p()",
     {},
     {"w,h:a|1205"}},
};

INSTANTIATE_TEST_SUITE_P(LockWait, ServerAgreementTest, testing::ValuesIn(kLockWaitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A cursor loop reads every row whatever the session's sql_select_limit, and the NOT FOUND its
// handler took is gone from the list.
const TAfterCallCase kSelectLimitCursorCases[] = {
    {"CursorLoopUnderASelectLimit",
     {"CREATE TABLE t1 (a INT)", "INSERT INTO t1 VALUES (1), (2), (3)",
      "CREATE PROCEDURE p(OUT n INT) BEGIN DECLARE done INT DEFAULT 0; DECLARE x INT; "
      "DECLARE c CURSOR FOR SELECT a FROM t1; DECLARE CONTINUE HANDLER FOR NOT FOUND SET done = 1; "
      "SET n = 0; OPEN c; l: LOOP FETCH c INTO x; IF done THEN LEAVE l; END IF; SET n = n + 1; END LOOP; "
      "CLOSE c; SELECT * FROM t1; END"},
     {"SET SESSION sql_select_limit = 1"},
     "CALL p(@n)",
     {"SELECT @n AS n", "SHOW WARNINGS"},
     {"a:1;2;3", "n:3", "Level,Code,Message:"}},
    {"CursorLoopUnderASelectLimitThenTheCallersQuery",
     {"CREATE TABLE t1 (a INT)", "INSERT INTO t1 VALUES (1), (2), (3)",
      "CREATE PROCEDURE p(OUT n INT) BEGIN DECLARE done INT DEFAULT FALSE; DECLARE x INT; "
      "DECLARE c CURSOR FOR SELECT a FROM t1; DECLARE CONTINUE HANDLER FOR NOT FOUND SET done = TRUE; "
      "SET n = 0; OPEN c; REPEAT FETCH c INTO x; IF NOT done THEN SET n = n + 1; END IF; UNTIL done END "
      "REPEAT; "
      "CLOSE c; END"},
     {"SET SESSION sql_select_limit = 1"},
     "CALL p(@n)",
     {"SHOW WARNINGS", "SELECT * FROM t1", "SELECT @n AS n"},
     {"Level,Code,Message:", "a:1", "n:3"}},
};

INSTANTIATE_TEST_SUITE_P(SelectLimitCursors, ServerAgreementTest, testing::ValuesIn(kSelectLimitCursorCases),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(FailedStores, ServerAgreementTest, testing::ValuesIn(kFailedStoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The server's JSON constructors take a routine's variable alone as its text: a number becomes a
// JSON string there, in a result, a table, a local and an OUT parameter; inside an expression, and
// in the functions that change a document, it stays a number.
const TAfterCallCase kJsonOfLocalCases[] = {
    {"JsonConstructorsTakeALocalAsText",
     {"CREATE TABLE docs (k VARCHAR(10), doc JSON)",
      "CREATE PROCEDURE j(OUT o TEXT) BEGIN DECLARE i INT DEFAULT 7; DECLARE b BIGINT DEFAULT -7; "
      "DECLARE u INT UNSIGNED DEFAULT 7; DECLARE d DECIMAL(10,2) DEFAULT 1.5; DECLARE f DOUBLE DEFAULT 1e20; "
      "DECLARE fl FLOAT DEFAULT 3.3; DECLARE t VARCHAR(10) DEFAULT 'x'; "
      "DECLARE dt DATETIME(2) DEFAULT '2024-01-01'; DECLARE n INT; DECLARE bo BOOLEAN DEFAULT TRUE; "
      "DECLARE y YEAR DEFAULT 2024; DECLARE jj JSON DEFAULT '{\"k\": 1}'; "
      "DECLARE e ENUM('a','b') DEFAULT 'b'; DECLARE s TEXT; DELETE FROM docs; "
      "INSERT INTO docs VALUES ('o', JSON_OBJECT('i', i, 'b', b, 'u', u, 'd', d, 'f', f, 'fl', fl, 't', t, "
      "'dt', dt, 'n', n, 'bo', bo, 'y', y, 'j', jj, 'e', e)), ('a', JSON_ARRAY((i), d, y, n)), "
      "('e', JSON_ARRAY(i + 0, -d, COALESCE(f))), ('s', JSON_SET('{}', '$.a', i, '$.b', d)), "
      "('m', JSON_MERGE_PATCH(jj, JSON_OBJECT('z', i))); "
      "SET s = JSON_ARRAY(i, f), o = JSON_OBJECT(b, d); "
      "SELECT s, o, JSON_TYPE(JSON_EXTRACT(JSON_ARRAY(u), '$[0]')) AS ty, JSON_OBJECT('k', bo) AS bo; "
      "SELECT JSON_QUOTE(i) AS q, JSON_ARRAY_INSERT('[1]', '$[0]', i) AS ai, "
      "JSON_REPLACE('{\"a\":1}', '$.a', d) AS r, JSON_CONTAINS('[7]', i) AS c, JSON_ARRAYAGG(i) AS ag, "
      "JSON_OBJECTAGG(i, d) AS og, "
      "JSON_MERGE_PRESERVE(jj, i) AS mp; END"},
     {},
     "CALL j(@o)",
     {"SELECT @o AS o", "SELECT k, doc FROM docs ORDER BY k"},
     {"s,o,ty,bo:[\"7\", \"1e20\"]|{\"-7\": \"1.50\"}|STRING|{\"k\": \"1\"}",
      "q,ai,r,c,ag,og,mp:NULL|[7, 1]|{\"a\": 1.50}|1|[\"7\"]|{\"7\":\"1.50\"}|[{\"k\": 1}, 7]",
      "o:{\"-7\": \"1.50\"}",
      "k,doc:a|[\"7\", \"1.50\", \"2024\", null];e|[7, -1.50, 1e20];m|{\"k\": 1, \"z\": \"7\"};"
      "o|{\"i\": \"7\", \"b\": \"-7\", \"u\": \"7\", \"d\": \"1.50\", \"f\": \"1e20\", \"fl\": \"3.3\", "
      "\"t\": \"x\", \"dt\": \"2024-01-01 00:00:00.00\", \"n\": null, \"bo\": \"1\", \"y\": \"2024\", "
      "\"j\": \"{\\\"k\\\": 1}\", \"e\": \"b\"};s|{\"a\": 7, \"b\": 1.50}"}},
};

INSTANTIATE_TEST_SUITE_P(JsonOfLocals, ServerAgreementTest, testing::ValuesIn(kJsonOfLocalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A value the server works out for the debugger (a scalar subquery, a built-in) keeps the digits the
// server worked it out to, where it shows fewer: the client's arithmetic on it and the stores of it
// give what the server's own give, an average's money amount in an OUT parameter too.
const TAfterCallCase kServerWorkedDigitCases[] = {
    {"ServerWorkedQuotientsKeepTheirWorkingDigits",
     {"CREATE TABLE order_lines (price DECIMAL(19,4))",
      "INSERT INTO order_lines VALUES (10.0000), (20.0000), (0.0002)",
      "CREATE PROCEDURE pd(OUT o DECIMAL(19,4)) BEGIN DECLARE x DECIMAL(19,4); DECLARE y DECIMAL(20,10); "
      "DECLARE e DECIMAL(20,8); DECLARE v, v2, v3, v4 VARCHAR(60); DECLARE w DECIMAL(65,30); "
      "DECLARE f DOUBLE; "
      "SET x = (SELECT AVG(price) FROM order_lines) * 100000; SET o = x; SET y = (SELECT 2/3) * 3; "
      "SET e = COALESCE(2/3); SET w = ABS(-2/3); SET v = (SELECT 2/3), v2 = (SELECT AVG(price) FROM "
      "order_lines), v3 = CONCAT('a/b', (SELECT 2/3)), v4 = (SELECT 2/3) + 0; SET f = (SELECT 2/3) * 3; "
      "SELECT x, y, e, w, v, v2, v3, v4, f, (SELECT 2/3) AS shown, (SELECT 2/3) * 3 AS p; END"},
     {},
     "CALL pd(@o)",
     {"SELECT @o AS o"},
     {"x,y,e,w,v,v2,v3,v4,f,shown,p:1000006.6666|1.9999999980|0.66666667|0.666666666000000000000000000000|"
      "0.666666666|10.000066666|a/b0.6667|0.666666666|1.999999998|0.6667|2.0000",
      "o:1000006.6666"}},
    // The debugger's own session variables keep to their prefix: a user variable of another name is
    // the user's alone.
    {"TheWorkingDigitsLeaveTheUsersVariablesAlone",
     {"CREATE PROCEDURE pu() BEGIN DECLARE v VARCHAR(20); SET @debugger_working_digits = 'mine'; "
      "SET v = (SELECT 2/3); SELECT v, @debugger_working_digits AS u; END"},
     {},
     "CALL pu()",
     {},
     {"v,u:0.666666666|mine"}},
    // Worked out to more than 30 decimals under the largest increment.
    {"QuotientPastThirtyDecimalsKeepsItsWorkingDigits",
     {"CREATE PROCEDURE pw() BEGIN DECLARE x DECIMAL(20,1) DEFAULT 1234567890123456789.5; "
      "DECLARE v, v2 VARCHAR(100); DECLARE w DECIMAL(65,30); "
      "SET v = COALESCE(x / -3), w = COALESCE(x / -3), v2 = COALESCE(x / -3) + 0; SELECT v, w, v2; END"},
     {"SET div_precision_increment = 30"},
     "CALL pw()",
     {},
     {"v,w,v2:-411522630041152263.166666666666666666666666666666666666|"
      "-411522630041152263.166666666666666666666666666667|"
      "-411522630041152263.166666666666666666666666666666666666"}},
};

INSTANTIATE_TEST_SUITE_P(ServerWorkedDigits, ServerAgreementTest, testing::ValuesIn(kServerWorkedDigitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// `=`, `<` and the like, and so IF, ELSEIF, WHILE, REPEAT and each WHEN of a CASE statement, compare
// a DECIMAL with an exact number as it shows: a quotient's working digits rounded to its scale, a
// product of one or an average to theirs. BETWEEN, an IN list, a CASE expression and a DOUBLE or
// text read every digit; a store keeps them.
const std::vector<std::string> kQuotientComparisons = {
    "CREATE TABLE order_lines (price DECIMAL(10,4))",
    "INSERT INTO order_lines VALUES (10.0000), (20.0000), (0.0002)",
    "CREATE PROCEDURE qc() BEGIN DECLARE a INT DEFAULT 2; DECLARE b INT DEFAULT 3; "
    "DECLARE d DECIMAL(10,4) DEFAULT 2; DECLARE n, m INT DEFAULT 0; DECLARE r VARCHAR(100) DEFAULT ''; "
    "DECLARE x DECIMAL(20,10); DECLARE y YEAR DEFAULT 2002; DECLARE t BIT(8) DEFAULT b'10'; "
    "DECLARE e ENUM('a', 'b') DEFAULT 'b'; "
    "DECLARE c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, c17, c18, c19, c20, "
    "c21, c22, c23, c24, c25, c26, c27, c28 INT; "
    "IF a / b = 0.6667 THEN SET r = 'if'; ELSEIF a / b = 0.66666667 THEN SET r = 'elseif'; "
    "ELSE SET r = 'else'; END IF; "
    "CASE WHEN (SELECT 2/3) * 3 = 2 THEN SET r = CONCAT(r, ',when'); ELSE SET r = CONCAT(r, ',-'); END CASE; "
    "CASE a WHEN a / b * 3 THEN SET r = CONCAT(r, ',case'); ELSE SET r = CONCAT(r, ',-'); END CASE; "
    "IF (SELECT SUM(price) / 7 FROM order_lines) * 7 = 30.0002 THEN SET r = CONCAT(r, ',sum'); END IF; "
    "WHILE a / b < 0.6667 AND n < 18 DO SET n = n + 1; END WHILE; "
    "REPEAT SET m = m + 1; UNTIL a / b >= 0.6667 OR m > 5 END REPEAT; "
    "SET x = a / b; "
    "SET c1 = a / b = 0.6667, c2 = a / b <> 0.6667, c3 = a / b < 0.6667, c4 = a / b <= 0.6666, "
    "c5 = a / b > 0.66667, c6 = a / b >= 0.6667, c7 = a / b <=> 0.6667, c8 = a / b BETWEEN 0.6667 AND 1, "
    "c9 = a / b IN (0.6667, 5), c10 = a / b IN (0.6667), c11 = a / b NOT IN (0.6667), "
    "c12 = CASE a / b WHEN 0.6667 THEN 1 WHEN 0.666666666 THEN 2 ELSE 0 END, c13 = 1 / b = 0.333333333, "
    "c14 = d / b = 0.66666667, c15 = (SELECT 2/3) * 3 = 1.999999998, "
    "c16 = (SELECT AVG(price) FROM order_lines) = 10.00006667, c17 = -a / b = -0.6667, "
    "c18 = 1 / b * 3 = 1, c19 = a = a / b * 3, c20 = a IN (a / b * 3, 7), c21 = a / b = 2e0 / 3, "
    "c22 = a / b = '0.666666666', c23 = a / b = 2.0 / 3, c24 = GREATEST(a / b, 0.66668) = 0.66668, "
    "c25 = 1 / b * 3 = 0x01, c26 = y / b * 3 = y, c27 = a / b * 3 = t, c28 = a / b * 3 = e; "
    "SELECT r, n, m, x, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, c17, c18, "
    "c19, c20, c21, c22, c23, c24, c25, c26, c27, c28; END"};

TAfterCallCase QuotientComparisonCase(const char* name, int increment, std::string expected) {
    return {name,
            kQuotientComparisons,
            {"SET div_precision_increment = " + std::to_string(increment)},
            "CALL qc()",
            {},
            {"r,n,m,x,c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11,c12,c13,c14,c15,c16,c17,c18,c19,c20,c21,c22,c23,c24,"
             "c25,c26,c27,c28:" +
             std::move(expected)}};
}

const TAfterCallCase kQuotientComparisonCases[] = {
    QuotientComparisonCase(
        "QuotientsCompareWithoutIncrement", 0,
        "else,-,-,sum|18|6|0.0000000000|0|1|1|1|0|0|0|0|0|0|1|0|0|0|0|0|0|0|0|0|0|0|0|1|0|0|0|0"),
    QuotientComparisonCase(
        "QuotientsCompareAsTheyShow", 4,
        "if,when,case,sum|0|1|0.6666666660|1|0|0|0|1|1|1|0|0|1|0|2|0|1|0|1|1|1|1|0|0|1|0|1|1|1|1|1"),
    QuotientComparisonCase(
        "QuotientsCompareWithIncrementEight", 8,
        "elseif,when,case,sum|18|6|0.6666666660|0|1|1|0|0|0|0|0|0|0|1|2|0|0|0|0|0|1|1|0|0|1|0|1|1|1|1|1"),
};

INSTANTIATE_TEST_SUITE_P(QuotientComparisons, ServerAgreementTest,
                         testing::ValuesIn(kQuotientComparisonCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Date and time arithmetic the server works out keeps the fraction digits of its type, also where
// text takes the value.
const TAfterCallCase kTemporalFractionCases[] = {
    {"TemporalArithmeticKeepsTheFractionDigits",
     {"CREATE PROCEDURE tf(OUT o VARCHAR(40)) BEGIN DECLARE d DATETIME(6) DEFAULT '2024-01-01 10:00:00'; "
      "DECLARE h TIME(3) DEFAULT '10:00:00'; DECLARE s, s2 VARCHAR(40); DECLARE w DATETIME(6); "
      "SET s = d + INTERVAL 1 DAY, s2 = h + INTERVAL 1 HOUR; SET o = d + INTERVAL 1 SECOND; "
      "SET w = d + INTERVAL 1 DAY; "
      "SELECT s, s2, d, h, w, d + INTERVAL 1 DAY AS e, CONCAT(h + INTERVAL 1 HOUR) AS c; END"},
     {},
     "CALL tf(@o)",
     {"SELECT @o AS o"},
     {"s,s2,d,h,w,e,c:2024-01-02 10:00:00.000000|11:00:00.000|2024-01-01 10:00:00.000000|10:00:00.000|"
      "2024-01-02 10:00:00.000000|2024-01-02 10:00:00.000000|11:00:00.000",
      "o:2024-01-01 10:00:01.000000"}},
};

INSTANTIATE_TEST_SUITE_P(TemporalFractions, ServerAgreementTest, testing::ValuesIn(kTemporalFractionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A stepped function reads the session's transaction as the server's function does, whatever the
// debugger holds its statements in; a procedure it calls may not set autocommit, which the server
// refuses before the procedure runs and rolls back with the function's statement.
const std::string kTransactionReader =
    "CREATE FUNCTION ftr() RETURNS INT BEGIN DECLARE n, v INT; DECLARE s VARCHAR(10); "
    "DELETE FROM ftt; INSERT INTO ftt VALUES (1); SELECT @@autocommit * 10 + @@in_transaction INTO v; "
    "SET s = CONCAT(@@SESSION.autocommit + 0, @@in_transaction, @@global.autocommit + 0); "
    "SET @read = CONCAT(v, ',', s); RETURN @@autocommit * 10 + @@in_transaction; END";
const std::vector<std::string> kReadTransaction = {"SELECT @x AS x, @read AS r", "ROLLBACK",
                                                   "SELECT COUNT(*) AS n FROM ftt"};
const TAfterCallCase kFunctionTransactionCases[] = {
    {"AFunctionReadsNoTransactionUnderAutocommit",
     {"CREATE TABLE ftt (id INT) ENGINE=InnoDB", kTransactionReader},
     {},
     "SET @x = ftr()",
     kReadTransaction,
     {"x,r:10|10,101", "n:1"}},
    {"AFunctionReadsNoTransactionUnderLockTables",
     {"CREATE TABLE ftt (id INT) ENGINE=InnoDB", kTransactionReader},
     {"LOCK TABLES ftt WRITE"},
     "SET @x = ftr()",
     {"SELECT @x AS x, @read AS r", "UNLOCK TABLES", "SELECT COUNT(*) AS n FROM ftt"},
     {"x,r:10|10,101", "n:1"}},
    {"AFunctionReadsTheSessionsTransaction",
     {"CREATE TABLE ftt (id INT) ENGINE=InnoDB", kTransactionReader},
     {"START TRANSACTION"},
     "SET @x = ftr()",
     kReadTransaction,
     {"x,r:11|11,111", "n:0"}},
    {"AFunctionReadsTheTransactionItsStatementOpens",
     {"CREATE TABLE ftt (id INT) ENGINE=InnoDB", kTransactionReader},
     {"SET autocommit = 0"},
     "SET @x = ftr()",
     kReadTransaction,
     {"x,r:1|1,011", "n:0"}},
    {"AProcedureAFunctionCallsMayNotSetAutocommit",
     {"CREATE TABLE ftt (id INT) ENGINE=InnoDB",
      "CREATE PROCEDURE pac() BEGIN SET @ran = 'yes'; SET autocommit = 1; END",
      "CREATE FUNCTION fac() RETURNS INT BEGIN INSERT INTO ftt VALUES (1); CALL pac(); RETURN 1; END"},
     {},
     "SET @x = fac()",
     {"SELECT @x AS x, @ran AS ran, (SELECT COUNT(*) FROM ftt) AS n"},
     {"error 1445 (HY000): Not allowed to set autocommit from a stored function or trigger",
      "x,ran,n:NULL|NULL|0"}},
    {"ASetOfAutocommitThatWouldNotRunIsRefusedToo",
     {"CREATE TABLE ftt (id INT) ENGINE=InnoDB",
      "CREATE PROCEDURE pac() BEGIN SET @ran = 'yes'; IF FALSE THEN SET SESSION autocommit = 1; END IF; END",
      "CREATE FUNCTION fac() RETURNS INT BEGIN DECLARE CONTINUE HANDLER FOR 1445 SET @h = 'taken'; "
      "INSERT INTO ftt VALUES (1); CALL pac(); RETURN 2; END"},
     {},
     "SET @x = fac()",
     {"SELECT @x AS x, @ran AS ran, @h AS h"},
     {"x,ran,h:2|NULL|taken"}},
};

// A function that changed a table that cannot roll back fails: the server lists 1196 after the
// error and where the function stood, for its caller's handler and the session after it.
const std::string kNonTransactionalWriter =
    "CREATE FUNCTION fnt() RETURNS INT BEGIN INSERT INTO ntm VALUES (1); INSERT INTO nti VALUES (1);\n"
    "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'boom'; RETURN 1; END";
const std::string kNonTransactionalCaller =
    "CREATE PROCEDURE pnt() BEGIN DECLARE x INT; DECLARE EXIT HANDLER "
    "FOR SQLEXCEPTION SHOW WARNINGS; SET x = fnt(); END";
const char* const kNotRolledBack =
    "Level,Code,Message:Error|1644|boom;Note|4094|At line 3 in db.fnt;Warning|1196|Some non-transactional "
    "changed tables couldn't be rolled back";
const TAfterCallCase kNonTransactionalRollbackCases[] = {
    {"TheSessionReadsWhatCouldNotRollBack",
     {"CREATE TABLE ntm (id INT) ENGINE=MyISAM", "CREATE TABLE nti (id INT) ENGINE=InnoDB",
      kNonTransactionalWriter},
     {},
     "SET @x = fnt()",
     {"GET DIAGNOSTICS @n = NUMBER", "GET DIAGNOSTICS CONDITION 3 @c3 = MYSQL_ERRNO",
      "SELECT @n AS n, @c3 AS c3, (SELECT COUNT(*) FROM nti) AS rows_kept"},
     {"error 1644 (45000): boom", "n,c3,rows_kept:3|1196|0"}},
    {"ACallersHandlerReadsWhatCouldNotRollBack",
     {"CREATE TABLE ntm (id INT) ENGINE=MyISAM", "CREATE TABLE nti (id INT) ENGINE=InnoDB",
      kNonTransactionalWriter, kNonTransactionalCaller},
     {},
     "CALL pnt()",
     {},
     {kNotRolledBack}},
};

INSTANTIATE_TEST_SUITE_P(NonTransactionalRollbacks, ServerAgreementTest,
                         testing::ValuesIn(kNonTransactionalRollbackCases),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(FunctionTransactions, ServerAgreementTest,
                         testing::ValuesIn(kFunctionTransactionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Before a statement runs the server opens and locks every table its functions, the routines they
// call and the triggers they fire will use: a stepped function refused there has not begun. A write
// of a table locked READ is refused only where it runs.
const std::string kOpeningWriter =
    "CREATE FUNCTION fow() RETURNS INT BEGIN SET @mk = 'ran'; INSERT INTO foi VALUES (1); "
    "INSERT INTO foj VALUES (1); RETURN 1; END";
const std::vector<std::string> kOpeningTables = {"CREATE TABLE foi (id INT) ENGINE=InnoDB",
                                                 "CREATE TABLE foj (id INT) ENGINE=MyISAM", kOpeningWriter};
const std::vector<std::string> kOpeningRead = {"SELECT @x AS x, @mk AS mk", "UNLOCK TABLES", "COMMIT",
                                               "SELECT (SELECT COUNT(*) FROM foi) AS i, "
                                               "(SELECT COUNT(*) FROM foj) AS j"};
const TAfterCallCase kFunctionOpeningCases[] = {
    {"AReadOnlyTransactionRefusesAWritingFunctionBeforeItRuns",
     kOpeningTables,
     {"START TRANSACTION READ ONLY"},
     "SET @x = fow()",
     kOpeningRead,
     {"error 1792 (25006): Cannot execute statement in a READ ONLY transaction", "x,mk:NULL|NULL",
      "i,j:0|0"}},
    {"LockTablesRefusesAFunctionOfAnUnlockedTableBeforeItRuns",
     kOpeningTables,
     {"LOCK TABLES foi WRITE"},
     "SET @x = fow()",
     kOpeningRead,
     {"error 1100 (HY000): Table 'foj' was not locked with LOCK TABLES", "x,mk:NULL|NULL", "i,j:0|0"}},
    {"ATableLockedReadIsRefusedWhereTheFunctionWritesIt",
     kOpeningTables,
     {"LOCK TABLES foi READ, foj WRITE"},
     "SET @x = fow()",
     kOpeningRead,
     {"error 1099 (HY000): Table 'foi' was locked with a READ lock and can't be updated", "x,mk:NULL|ran",
      "i,j:0|0"}},
};

INSTANTIATE_TEST_SUITE_P(FunctionOpenings, ServerAgreementTest, testing::ValuesIn(kFunctionOpeningCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A function's NOW() is its calling statement's, for every statement of it and of the routines it
// calls, while SYSDATE() moves; after the call the clock runs again, or stays where the session set it.
const std::string kClockReader =
    "CREATE FUNCTION fclk() RETURNS INT BEGIN DECLARE a, b DATETIME(6); DECLARE c, d INT; SET a = NOW(6); "
    "SET @sa = SYSDATE(6); DO SLEEP(0.2); SET b = NOW(6); SELECT NOW(6) = a INTO c; CALL pclk(d); "
    "SET @later = NOW(6); RETURN (b > a) * 100 + c * 10 + d + (SYSDATE(6) > @sa) * 1000; END";
const TAfterCallCase kFunctionClockCases[] = {
    {"AFunctionsClockStandsStill",
     {"CREATE PROCEDURE pclk(OUT d INT) BEGIN DECLARE a DATETIME(6) DEFAULT NOW(6); DO SLEEP(0.01); "
      "SET d = NOW(6) = a; END",
      kClockReader},
     {},
     "SET @x = fclk()",
     {"DO SLEEP(0.01)", "SELECT @x AS x, NOW(6) > @later AS moved"},
     {"x,moved:1011|1"}},
    {"ATimestampTheSessionSetStays",
     {"CREATE PROCEDURE pclk(OUT d INT) SET d = 1", kClockReader},
     {"SET timestamp = 1700000000.25"},
     "SET @x = fclk()",
     {"SELECT @x AS x, @later AS l, @@timestamp AS t"},
     {"x,l,t:1011|2023-11-14 22:13:20.250000|1700000000.25"}},
    {"AProceduresClockMoves",
     {"CREATE PROCEDURE pclk(OUT d INT) BEGIN DECLARE a DATETIME(6) DEFAULT NOW(6); DO SLEEP(0.01); "
      "SET d = NOW(6) > a; END"},
     {},
     "CALL pclk(@x)",
     {"SELECT @x AS x"},
     {"x:1"}},
};

INSTANTIATE_TEST_SUITE_P(FunctionClock, ServerAgreementTest, testing::ValuesIn(kFunctionClockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ROW_COUNT() after a DO, which counts nothing, and after a query of an ENUM or SET local.
const TAfterCallCase kRowCountCases[] = {
    {"RowCountAfterDoAndAfterAQueryOfAnEnumLocal",
     {"CREATE TABLE rct (id INT)", "INSERT INTO rct VALUES (1), (2), (3)",
      "CREATE PROCEDURE prc() BEGIN DECLARE x INT DEFAULT 1; DECLARE e ENUM('a','b') DEFAULT 'b'; "
      "DECLARE s SET('a','b') DEFAULT 'a,b'; UPDATE rct SET id = id + 1; DO x + 1; SELECT ROW_COUNT() AS r1; "
      "UPDATE rct SET id = id - 1; SET x = 2; SELECT ROW_COUNT() AS r2; SELECT e, s; "
      "SELECT ROW_COUNT() AS r3; END"},
     {},
     "CALL prc()",
     {},
     {"r1:0", "r2:3", "e,s:b|a,b", "r3:-1"}},
    {"RowCountAfterAChangeThatReadsAnEnumLocal",
     {"CREATE TABLE rct (id INT, e ENUM('a','b'))", "INSERT INTO rct VALUES (1, 'b'), (2, 'b'), (3, 'a')",
      "CREATE PROCEDURE prc() BEGIN DECLARE e ENUM('a','b') DEFAULT 'b'; UPDATE rct SET id = id + 1 WHERE e "
      "= e; "
      "SELECT ROW_COUNT() AS r; END"},
     {},
     "CALL prc()",
     {},
     {"r:3"}},
};

INSTANTIATE_TEST_SUITE_P(RowCounts, ServerAgreementTest, testing::ValuesIn(kRowCountCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A stepped routine runs as the session's user: Output says so once per run where the server would
// run it as another definer, and not for SQL SECURITY INVOKER or the session's own routines.
TEST(DefinersRightsTest, OutputSaysWhoseRightsASteppedRoutineRunsWith) {
    const auto& settings = VELTRANE_REQUIRE_SERVER();
    TScenarioDatabase scenario(settings, "definer_rights");
    scenario.Execute("CREATE USER IF NOT EXISTS 'aud_def'@'%'");
    scenario.Execute(
        "CREATE DEFINER = 'aud_def'@'%' FUNCTION fdef() RETURNS INT SQL SECURITY DEFINER RETURN 1");
    scenario.Execute(
        "CREATE DEFINER = 'aud_def'@'%' FUNCTION finv() RETURNS INT SQL SECURITY INVOKER RETURN 2");
    scenario.Execute("CREATE FUNCTION fown() RETURNS INT RETURN 3");
    TDBAProgramRunner runner(scenario.Connect());
    // As the debugger's start reads it.
    const std::string user = scenario.Outcome("SELECT CURRENT_USER()");
    runner.program.SessionUser() = user;
    runner.CompileMain("BEGIN\n  SET @a = fdef() + finv() + fown();\n  SET @b = fdef();\nEND");
    for (int run = 0; run < 2; ++run) {
        runner.debugger->outputs.clear();
        EXPECT_EQ(runner.Run(), "");
        std::vector<std::string> information;
        for (const TOutputMessage& message : runner.debugger->outputs)
            if (message.kind == mkInformation) information.push_back(message.text);
        EXPECT_THAT(information,
                    testing::ElementsAre("Function " + scenario.name +
                                         ".fdef runs on the server as its definer aud_def@% (SQL SECURITY "
                                         "DEFINER); stepped, its statements run as " +
                                         user +
                                         ", with that user's privileges, and CURRENT_USER() names that "
                                         "user"));
    }
}

} // namespace
} // namespace engine
