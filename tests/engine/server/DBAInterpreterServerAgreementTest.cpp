// The interpreter and the server run the same main block and must end alike: the same variable
// values, or the same error code and message.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/DBAInterpreterTestSupport.h"
#include "engine/local/uCompiler.h"

namespace engine {
namespace {

struct TAgreementCase {
    const char* name;
    // Routines created before the run.
    std::vector<std::string> setup;
    // BEGIN ... END.
    const char* text;
    std::vector<std::string> variables;
    // What both must give; "{db}" stands for the database name.
    const char* expected;
};

void PrintTo(const TAgreementCase& c, std::ostream* os) {
    *os << c.name;
}

// "BEGIN ... END" as a compound statement that selects the variables at its end.
std::string ServerBlock(const std::string& text, const std::vector<std::string>& variables) {
    const std::string body = text.substr(5, text.rfind("END") - 5);
    std::string select;
    for (const std::string& name : variables)
        select += (select.empty() ? "SELECT " : ", ") + name;
    return "BEGIN NOT ATOMIC" + body + (select.empty() ? "" : select + "; ") + "END";
}

const TAgreementCase kCases[] = {
    // Handler choice: the innermost block that has a matching handler decides.
    {"InnerSqlExceptionBeatsOuterErrorCode",
     {},
     "BEGIN DECLARE r VARCHAR(40) DEFAULT ''; DECLARE CONTINUE HANDLER FOR 1062 SET r = 'outer1062'; "
     "BEGIN DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET r = 'innerSQLEXC'; INSERT INTO t VALUES (1, 'x'); "
     "END; "
     "END",
     {"r"},
     "innerSQLEXC"},
    {"InnerNotFoundBeatsOuterErrorCode",
     {},
     "BEGIN DECLARE r VARCHAR(40) DEFAULT ''; DECLARE x INT; DECLARE c CURSOR FOR SELECT id FROM t WHERE id "
     "= 1; "
     "DECLARE CONTINUE HANDLER FOR 1329 SET r = 'outer1329'; OPEN c; FETCH c INTO x; "
     "BEGIN DECLARE CONTINUE HANDLER FOR NOT FOUND SET r = 'innerNF'; FETCH c INTO x; END; END",
     {"r"},
     "innerNF"},
    // While a handler's body runs, no handler of its block is in scope, not only itself.
    {"HandlersBesideARunningHandlerAreOutOfScope",
     {},
     "BEGIN DECLARE r VARCHAR(40) DEFAULT ''; DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET r = CONCAT(r, "
     "'+outer'); "
     "BEGIN DECLARE CONTINUE HANDLER FOR 1062 BEGIN SET r = CONCAT(r, '+h1'); INSERT INTO t VALUES (NULL, "
     "'x'); END; "
     "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET r = CONCAT(r, '+h2'); INSERT INTO t VALUES (1, 'y'); "
     "END; END",
     {"r"},
     "+h1+outer"},
    {"HandlerInsideAHandlerBodyIsInScope",
     {},
     "BEGIN DECLARE r VARCHAR(40) DEFAULT ''; DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET r = CONCAT(r, "
     "'+outer'); "
     "BEGIN DECLARE CONTINUE HANDLER FOR 1062 BEGIN DECLARE CONTINUE HANDLER FOR 1048 SET r = CONCAT(r, "
     "'+inner'); "
     "SET r = CONCAT(r, '+h1'); INSERT INTO t VALUES (NULL, 'x'); END; INSERT INTO t VALUES (1, 'y'); END; "
     "END",
     {"r"},
     "+h1+inner"},
    // Each declaration is a statement of its own: a CONTINUE handler that takes a DEFAULT's error goes
    // on with the next declaration, not after the block.
    {"ContinueHandlerGoesOnWithTheNextDeclaration",
     {},
     "BEGIN DECLARE r VARCHAR(100) DEFAULT ''; DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET r = CONCAT(r, "
     "'H;'); BEGIN DECLARE d INT DEFAULT (SELECT 1 FROM no_such_table); DECLARE s VARCHAR(5) DEFAULT "
     "(SELECT 'x' FROM no_such_table); DECLARE e INT DEFAULT 7; "
     "SET r = CONCAT(r, 'e=', e, ';'); END; SET r = CONCAT(r, 'end'); END",
     {"r"},
     "H;H;e=7;end"},
    {"ExitHandlerOfAnOuterBlockEndsThatBlock",
     {},
     "BEGIN DECLARE r INT DEFAULT 0; b: BEGIN DECLARE EXIT HANDLER FOR 1062 SET r = r + 10; "
     "BEGIN INSERT INTO t VALUES (1, 'x'); SET r = r + 1; END; SET r = r + 100; END b; SET r = r + 1000; END",
     {"r"},
     "1010"},
    {"ResignalReachesTheOuterHandler",
     {},
     "BEGIN DECLARE r VARCHAR(40) DEFAULT ''; DECLARE CONTINUE HANDLER FOR 1062 SET r = CONCAT(r, '+outer'); "
     "BEGIN DECLARE EXIT HANDLER FOR 1062 BEGIN SET r = CONCAT(r, '+inner'); RESIGNAL; SET r = CONCAT(r, "
     "'+after'); "
     "END; INSERT INTO t VALUES (1, 'y'); END; END",
     {"r"},
     "+inner+outer+after"},
    {"ResignalWithNewMessage",
     {},
     "BEGIN DECLARE EXIT HANDLER FOR 1062 RESIGNAL SET MESSAGE_TEXT = 'dup!'; INSERT INTO t VALUES (1, 'y'); "
     "END",
     {},
     "error 1062: dup!"},
    {"ResignalWithNewStateTakesItsCode",
     {},
     "BEGIN DECLARE EXIT HANDLER FOR 1062 RESIGNAL SQLSTATE '45000'; INSERT INTO t VALUES (1, 'y'); END",
     {},
     "error 1644: Duplicate entry '1' for key 'PRIMARY'"},
    {"ResignalAsWarningGoesOn",
     {},
     "BEGIN DECLARE r INT DEFAULT 0; BEGIN DECLARE EXIT HANDLER FOR 1062 BEGIN RESIGNAL SQLSTATE '01000'; "
     "SET r = 1; END; INSERT INTO t VALUES (1, 'y'); END; SET r = r + 10; END",
     {"r"},
     "11"},
    {"ResignalWithoutActiveHandler",
     {},
     "BEGIN RESIGNAL; END",
     {},
     "error 1645: RESIGNAL when handler not active"},
    // SIGNAL defaults by SQLSTATE class.
    {"SignalExceptionDefaults",
     {},
     "BEGIN SIGNAL SQLSTATE '45000'; END",
     {},
     "error 1644: Unhandled user-defined exception condition"},
    {"SignalNotFoundDefaults",
     {},
     "BEGIN SIGNAL SQLSTATE '02000'; END",
     {},
     "error 1643: Unhandled user-defined not found condition"},
    {"SignalOwnCodeAndText",
     {},
     "BEGIN SIGNAL SQLSTATE 'HY000' SET MYSQL_ERRNO = 1234, MESSAGE_TEXT = 'own text'; END",
     {},
     "error 1234: own text"},
    {"UnhandledWarningSignalGoesOn",
     {},
     "BEGIN DECLARE r INT DEFAULT 0; SIGNAL SQLSTATE '01000'; SET r = 1; END",
     {"r"},
     "1"},
    {"SqlWarningHandlerTakesWarningSignal",
     {},
     "BEGIN DECLARE r INT DEFAULT 0; DECLARE CONTINUE HANDLER FOR SQLWARNING SET r = r + 5; "
     "SIGNAL SQLSTATE '01234'; SET r = r + 1; END",
     {"r"},
     "6"},
    // Local control flow and NULL logic.
    {"RepeatWithIterate",
     {},
     "BEGIN DECLARE i INT DEFAULT 0; DECLARE n INT DEFAULT 0; r: REPEAT SET i = i + 1; SET n = n + 1; "
     "IF i < 3 THEN ITERATE r; END IF; UNTIL TRUE END REPEAT; END",
     {"i", "n"},
     "3|3"},
    {"WhileOverNullNeverRuns",
     {},
     "BEGIN DECLARE i INT; DECLARE n INT DEFAULT 0; WHILE i BETWEEN 0 AND 2 DO SET i = i + 1; SET n = n + 1; "
     "END WHILE; END",
     {"n"},
     "0"},
    {"NullLogic",
     {},
     "BEGIN DECLARE a, b, c INT; DECLARE d VARCHAR(2); SET a = NULL BETWEEN -1 AND 1; SET b = 0 IN (NULL); "
     "SET c = NULL <=> 0; SET d = CASE NULL WHEN 0 THEN 'm' ELSE 'nm' END; END",
     {"a", "b", "c", "d"},
     "NULL|NULL|0|nm"},
    {"SearchedCaseTakesATrueNumber",
     {},
     "BEGIN DECLARE r INT DEFAULT 0; CASE WHEN 2 THEN SET r = 1; ELSE SET r = 2; END CASE; END",
     {"r"},
     "1"},
    // Strict storing.
    {"DivisionByZeroIntoVariable",
     {},
     "BEGIN DECLARE d INT; SET d = 1/0; END",
     {},
     "error 1365: Division by 0"},
    {"OutOfRangeIntoVariable",
     {},
     "BEGIN DECLARE t TINYINT; SET t = 1000; END",
     {},
     "error 1264: Out of range value for column 't' at row 0"},
    {"CaseNotFound",
     {},
     "BEGIN DECLARE x INT DEFAULT 2; CASE x WHEN 1 THEN SET x = 0; END CASE; END",
     {},
     "error 1339: Case not found for CASE statement"},
    {"LimitWithLocalVariable",
     {},
     "BEGIN DECLARE n INT DEFAULT 2; DECLARE c INT; SELECT COUNT(*) INTO c FROM (SELECT id FROM t LIMIT n) "
     "q; END",
     {"c"},
     "2"},
    {"FetchIntoTooFewVariables",
     {},
     "BEGIN DECLARE x INT; DECLARE c CURSOR FOR SELECT id, v FROM t; OPEN c; FETCH c INTO x; END",
     {},
     "error 1328: Incorrect number of FETCH variables"},
    // Calls.
    {"InOutParameterDoubled", {}, "BEGIN DECLARE a INT DEFAULT 4; CALL p_scale(a, 2); END", {"a"}, "8"},
    {"DefaultOfALocalSeesTheParameter",
     {"CREATE PROCEDURE d1(p INT) BEGIN DECLARE x INT DEFAULT p*2; SET @d1 = x; END"},
     "BEGIN DECLARE r INT; CALL d1(21); SET r = @d1; END",
     {"r"},
     "42"},
    {"UserVariableAsOutArgument",
     {},
     "BEGIN DECLARE r INT; SET @u = 0; CALL p_out(@u); SET r = @u; END",
     {"r"},
     "42"},
    {"WrongArgumentCount",
     {},
     "BEGIN DECLARE a INT; CALL p_scale(a); END",
     {},
     "error 1318: Incorrect number of arguments for PROCEDURE {db}.p_scale; expected 2, "
     "got 1"},
    {"OutArgumentNotAVariable",
     {},
     "BEGIN DECLARE a INT DEFAULT 1; CALL p_scale(a + 1, 2); END",
     {},
     "error 1414: OUT or INOUT argument 1 for routine {db}.p_scale is not a variable "
     "or "
     "NEW pseudo-variable in BEFORE trigger"},
    {"RecursiveProcedure",
     {"CREATE PROCEDURE r1(n INT) BEGIN IF n > 0 THEN CALL r1(n - 1); END IF; END"},
     "BEGIN CALL r1(1); END",
     {},
     "error 1456: Recursive limit 0 (as set by the max_sp_recursion_depth variable) was exceeded for routine "
     "r1"},
    // Every level of a recursion has its own locals, cursors and parameters; an OUT argument may be
    // the caller's own parameter.
    {"RecursionLevelsKeepTheirLocalsAndCursors",
     {"CREATE TABLE tree (id INT PRIMARY KEY, parent INT)",
      "INSERT INTO tree VALUES (1, NULL), (2, 1), (3, 1), (4, 2), (5, 2), (6, 3)",
      "CREATE PROCEDURE sum_down(IN n INT, OUT r INT) BEGIN DECLARE mine INT DEFAULT 0; DECLARE sub INT; "
      "SET mine = n * 10; IF n <= 1 THEN SET r = mine; ELSE CALL sum_down(n - 1, sub); SET r = mine + sub; "
      "END IF; END",
      "CREATE PROCEDURE walk(IN p INT, INOUT acc VARCHAR(200)) BEGIN DECLARE done INT DEFAULT 0; "
      "DECLARE child INT; DECLARE c CURSOR FOR SELECT id FROM tree WHERE parent = p ORDER BY id; "
      "DECLARE CONTINUE HANDLER FOR NOT FOUND SET done = 1; SET acc = CONCAT(acc, p, '('); OPEN c; "
      "l: LOOP FETCH c INTO child; IF done THEN LEAVE l; END IF; CALL walk(child, acc); END LOOP; "
      "CLOSE c; SET acc = CONCAT(acc, ')'); END"},
     "BEGIN DECLARE r INT; DECLARE o VARCHAR(200) DEFAULT ''; SET max_sp_recursion_depth = 10; "
     "CALL sum_down(3, r); CALL walk(1, o); SET max_sp_recursion_depth = 0; END",
     {"r", "o"},
     "60|1(2(4()5())3(6()))"},
    {"RecursiveFunction",
     {"CREATE FUNCTION fr(n INT) RETURNS INT BEGIN IF n > 0 THEN RETURN fr(n - 1); END IF; RETURN 0; END"},
     "BEGIN DECLARE r INT; SET r = fr(1); END",
     {},
     "error 1424: Recursive stored functions and triggers are not allowed"},
    {"NoDataLeavesACalledProcedure",
     {"CREATE PROCEDURE cur2() BEGIN DECLARE x INT; DECLARE c CURSOR FOR SELECT id FROM t WHERE id = 1; OPEN "
      "c; "
      "FETCH c INTO x; FETCH c INTO x; SET @after = 1; END"},
     "BEGIN DECLARE r INT DEFAULT 0; CALL cur2(); SET r = 1; END",
     {},
     "error 1329: No data - zero rows fetched, selected, or processed"},
    {"CallerHandlerTakesErrorOfCalledProcedure",
     {"CREATE PROCEDURE pe() BEGIN INSERT INTO t VALUES (1, 'x'); END"},
     "BEGIN DECLARE r INT DEFAULT 0; DECLARE CONTINUE HANDLER FOR 1062 SET r = r + 1; CALL pe(); SET r = r + "
     "10; "
     "END",
     {"r"},
     "11"},
    // The server takes no user variable as a LIMIT count: a local one is written in as its value.
    {"LocalLimitAndOffsetInAServerSideExpression",
     {},
     "BEGIN DECLARE n INT DEFAULT 2; DECLARE m INT DEFAULT 1; DECLARE r, q INT; "
     "SET r = (SELECT SUM(id) + n FROM (SELECT id FROM t ORDER BY id LIMIT m, n) s); "
     "SET q = (SELECT SUM(id) FROM (SELECT id FROM t ORDER BY id LIMIT n OFFSET m) s); END",
     {"r", "q"},
     "7|5"},
    // A server-side expression's value is the server's text, with a changed local: the sign of a TIME
    // under a second, a DECIMAL wider than a double.
    {"ServerExpressionValuesKeepTheServersText",
     {},
     "BEGIN DECLARE s INT DEFAULT 1; DECLARE y, z VARCHAR(40); SET s = s + 1; "
     "SET y = (SELECT SEC_TO_TIME(s - 2.5)); "
     "SET z = (SELECT CAST(s AS DECIMAL(40,0)) * 100000000000000000000); END",
     {"y", "z"},
     "-00:00:00.5|200000000000000000000"},
    // The SET of changed locals travels in the statement's packet; what the routine sees after the
    // statement stays the statement's own.
    {"CountsAfterAStatementWithPushedLocals",
     {},
     "BEGIN DECLARE a INT DEFAULT 0; DECLARE n, r, f, l INT; SET a = 2; "
     "UPDATE t SET v = CONCAT(v, '+') WHERE id >= a; SET r = ROW_COUNT(); SET a = 1; "
     "SELECT COUNT(*) INTO n FROM t WHERE id > a; SET f = FOUND_ROWS(); SET a = 7; DO LAST_INSERT_ID(a); "
     "SET l = LAST_INSERT_ID(); END",
     {"r", "n", "f", "l"},
     "2|2|1|7"},
    {"WarningOfAStatementWithPushedLocals",
     {},
     "BEGIN DECLARE a VARCHAR(5) DEFAULT ''; DECLARE n INT; DECLARE w INT DEFAULT 0; "
     "DECLARE c VARCHAR(20) DEFAULT ''; "
     "DECLARE CONTINUE HANDLER FOR SQLWARNING SET w = w + 1; DECLARE CONTINUE HANDLER FOR 1292 "
     "SET c = CONCAT(c, '+truncated'); SET a = '2y'; SELECT COUNT(*) INTO n FROM t WHERE id = CAST(a AS "
     "SIGNED); "
     "SET a = '3'; SELECT COUNT(*) INTO n FROM t WHERE id = CAST(a AS SIGNED); END",
     {"n", "w", "c"},
     "1|0|+truncated"},
    {"ErrorOfAStatementWithPushedLocals",
     {},
     "BEGIN DECLARE a INT DEFAULT 0; DECLARE r VARCHAR(20) DEFAULT ''; "
     "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET r = CONCAT(r, '+other'); "
     "DECLARE CONTINUE HANDLER FOR 1062 SET r = CONCAT(r, '+dup'); SET a = 1; INSERT INTO t VALUES (a, 'x'); "
     "SET a = 4; INSERT INTO t VALUES (a, 'x'); SET r = CONCAT(r, '+', ROW_COUNT()); END",
     {"r"},
     "+dup+1"},
    // A collation or a character set named in a comparison is the server's to apply: a binary
    // one tells case apart; one of another character set is refused.
    {"ComparisonsFollowANamedCollation",
     {},
     "BEGIN DECLARE a, b, c, d INT; DECLARE s VARCHAR(10) DEFAULT 'abc'; "
     "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET d = -1; "
     "SET a = s = 'ABC' COLLATE utf8mb4_bin; SET b = 'ABC' COLLATE utf8mb4_bin IN (s, 'x'); "
     "SET c = _binary 'abc' BETWEEN 'ABC' AND 'ABD'; SET d = s = 'ABC' COLLATE latin1_bin; END",
     {"a", "b", "c", "d"},
     "0|0|0|-1"},
    // A BIT variable is a number to the server (its byte 0xA0 is no valid utf8mb4 text).
    {"ABitVariableIsANumberToTheServer",
     {},
     "BEGIN DECLARE c BIT(8) DEFAULT b'10100000'; DECLARE a VARCHAR(30); DECLARE d, e INT; "
     "SET a = (SELECT CONCAT_WS('|', c + 0, BIN(c), c = 160)); SET d = (SELECT c | b'00001111'); "
     "SET e = c + 0; END",
     {"a", "d", "e"},
     "160|10100000|1|175|160"},
    // More than one row for an INTO: the first is stored before the error.
    {"TooManyRowsStoresTheFirstRow",
     {},
     "BEGIN DECLARE n INT DEFAULT 0; DECLARE e INT DEFAULT 0; DECLARE CONTINUE HANDLER FOR 1172 SET e = 1; "
     "SELECT id INTO n FROM t ORDER BY id DESC; END",
     {"n", "e"},
     "3|1"},
    {"ABit64IsAnUnsignedNumber",
     {},
     "BEGIN DECLARE c BIT(64) DEFAULT x'FFFFFFFFFFFFFFFF'; DECLARE a, b VARCHAR(30); "
     "SET a = c + 0; SET b = (SELECT c + 0); END",
     {"a", "b"},
     "18446744073709551615|18446744073709551615"},
    // A quotient shows four more decimals than its dividend, but a store or a DOUBLE reads the nine
    // the server works to.
    {"AQuotientKeepsTheServersWorkingDigits",
     {},
     "BEGIN DECLARE d DECIMAL(10,6); DECLARE f DOUBLE; DECLARE i INT; DECLARE e DECIMAL(12,9); "
     "SET d = 1/3, f = 2/3, i = 5/3, e = 0.3/0.1; END",
     {"d", "f", "i", "e"},
     "0.333333|0.666666666|2|3.000000000"},
    // A DOUBLE meets a DECIMAL as a double, to its last binary digit: f * 3 is 0.30000000000000004.
    {"ADoubleComparesWithADecimalAsADouble",
     {},
     "BEGIN DECLARE f DOUBLE DEFAULT 0.1; DECLARE s, l, g, b, i, c INT; DECLARE r VARCHAR(4) DEFAULT ''; "
     "SET s = f * 3 = 0.3, l = f * 3 < 0.3, g = f * 3 > 0.3, b = f * 3 BETWEEN 0.1 AND 0.3, "
     "i = f * 3 IN (0.3), c = CASE f * 3 WHEN 0.3 THEN 1 ELSE 0 END; "
     "IF f * 3 = 0.3 THEN SET r = 'then'; ELSE SET r = 'else'; END IF; END",
     {"s", "l", "g", "b", "i", "r", "c"},
     "0|0|1|0|0|else|0"},
    // Integers and decimals compare exactly, beyond a double's 53 bits.
    {"ExactNumbersCompareExactly",
     {},
     "BEGIN DECLARE de DECIMAL(5,1) DEFAULT 1.1; DECLARE a, b, c, d INT; "
     "SET a = 0.1 + 0.2 = 0.3, b = de * 5 = 5.5, c = 9007199254740993 = 9007199254740992.0, "
     "d = 9007199254740993 > 9007199254740992.0; END",
     {"a", "b", "c", "d"},
     "1|1|0|1"},
    // DIV and MOD of exact numbers are exact: 5.5 is five times 1.1; a DOUBLE operand keeps a
    // double's remainder.
    {"DivAndModOfDecimalsAreExact",
     {},
     "BEGIN DECLARE dd DECIMAL(20,10) DEFAULT 5.5; DECLARE de DECIMAL(5,1) DEFAULT 1.1; "
     "DECLARE a, b, c, d, e, g, h, k, m, n, o VARCHAR(30); "
     "SET a = 5.5 DIV 1.1, b = 5.5 MOD 1.1, c = 0.3 MOD 0.1, d = dd DIV de, e = dd MOD de, "
     "g = -dd MOD 0.7, h = 7 MOD 2.5, k = 18446744073709551615 MOD 0.7, m = 5.5 MOD 1.1e0, "
     "n = -5.5 DIV 1.1, o = 5.5 MOD -1.1; END",
     {"a", "b", "c", "d", "e", "g", "h", "k", "m", "n", "o"},
     "5|0.0|0.0|5|0.0000000000|-0.6000000000|2.0|0.3|1.0999999999999996|-5|0.0"},
    // A text item of IN is read as the number it meets: storing the result fails in a strict routine;
    // in a condition the truncation is a warning, which a handler for its code takes instead of the IF.
    {"TextInAnInListIsReadAsANumber",
     {},
     "BEGIN DECLARE r VARCHAR(100) DEFAULT ''; DECLARE x VARCHAR(30); DECLARE i INT DEFAULT 0; "
     "DECLARE CONTINUE HANDLER FOR 1292 SET r = CONCAT(r, i, ':1292 '); "
     "SET i = 1, x = 2 IN ('2x', 3); SET i = 2; IF 2 IN ('2x', 3) THEN SET r = CONCAT(r, 'then '); END IF; "
     "SET i = 3, x = 2 IN ('2', 3); END",
     {"r", "x"},
     "1:1292 2:1292 |1"},
    // A statement that warned asks for the list with its next run: a run that does not warn takes no
    // handler, and @@warning_count still counts what a statement that reads no table keeps.
    {"WarningEveryOtherPassTakesItsHandler",
     {},
     "BEGIN DECLARE r VARCHAR(100) DEFAULT ''; DECLARE i INT DEFAULT 0; "
     "DECLARE CONTINUE HANDLER FOR SQLWARNING SET r = CONCAT(r, i, 'w '); "
     "WHILE i < 4 DO SET i = i + 1; DO 1 / (i MOD 2); SET r = CONCAT(r, i, ' '); END WHILE; END",
     {"r"},
     "1 2w 2 3 4w 4 "},
    {"WarningEveryOtherPassCounts",
     {},
     "BEGIN DECLARE r VARCHAR(100) DEFAULT ''; DECLARE i INT DEFAULT 0; "
     "WHILE i < 4 DO SET i = i + 1; DO 1 / (i MOD 2); SET r = CONCAT(r, @@warning_count, ' '); END WHILE; "
     "END",
     {"r"},
     "0 1 1 1 "},
    // A statement's first warnings wait for the next statement's packet to list them: what follows
    // reads the list and the handlers as it would at once.
    {"FirstWarningThenAHandledFailure",
     {},
     "BEGIN DECLARE r VARCHAR(100) DEFAULT ''; DECLARE CONTINUE HANDLER FOR SQLEXCEPTION "
     "SET r = CONCAT(r, 'E', @@warning_count, ' '); SELECT 2 / 0 INTO @w; INSERT INTO t VALUES (1, 'x'); "
     "SET r = CONCAT(r, @@warning_count); END",
     {"r"},
     "E1 0"},
    {"FirstWarningThenTheCounts",
     {},
     "BEGIN DECLARE r VARCHAR(100) DEFAULT ''; SELECT 2 / 0 INTO @w; SET r = CONCAT(r, @@warning_count, ' "
     "'); "
     "SELECT 2 / 0 INTO @w; UPDATE t SET v = v WHERE id = 3; SET r = CONCAT(r, @@warning_count); END",
     {"r"},
     "1 0"},
    {"FirstWarningThenAHandlerInScope",
     {},
     "BEGIN DECLARE r VARCHAR(100) DEFAULT ''; SELECT 2 / 0 INTO @w; "
     "BEGIN DECLARE CONTINUE HANDLER FOR SQLWARNING SET r = CONCAT(r, 'taken '); "
     "UPDATE t SET v = v WHERE id = 3; SELECT 3 / 0 INTO @w; END; SET r = CONCAT(r, @@warning_count); END",
     {"r"},
     "taken 0"},
    {"FirstWarningEndsAProcedure",
     {"CREATE PROCEDURE p_warns() BEGIN SELECT 2 / 0 INTO @w; END"},
     "BEGIN DECLARE r VARCHAR(100) DEFAULT ''; CALL p_warns(); SET r = CONCAT(r, @@warning_count, ' '); "
     "CALL p_warns(); UPDATE t SET v = v WHERE id = 3; SET r = CONCAT(r, @@warning_count); END",
     {"r"},
     "1 0"},
    {"FirstWarningEndsAHandler",
     {},
     "BEGIN DECLARE r VARCHAR(100) DEFAULT ''; DECLARE CONTINUE HANDLER FOR 1062 SELECT 2 / 0 INTO @w; "
     "INSERT INTO t VALUES (1, 'x'); SET r = CONCAT(r, @@warning_count, ' '); "
     "INSERT INTO t VALUES (1, 'x'); UPDATE t SET v = v WHERE id = 3; SET r = CONCAT(r, @@warning_count); "
     "END",
     {"r"},
     "1 0"},
    // A change of a table empties the list a handled failure left before it runs: what it reads and
    // what it leaves are its own.
    {"HandledFailureThenTableChanges",
     {},
     "BEGIN DECLARE r VARCHAR(100) DEFAULT ''; DECLARE CONTINUE HANDLER FOR 1062 SET r = CONCAT(r, 'dup '); "
     "INSERT INTO t VALUES (1, 'x'); SET r = CONCAT(r, @@warning_count, @@error_count, ' '); "
     "INSERT INTO t VALUES (1, 'x'); UPDATE t SET v = CONCAT(v, @@warning_count) WHERE id = 3; "
     "SET r = CONCAT(r, @@warning_count, ROW_COUNT(), ' '); "
     "INSERT INTO t VALUES (1, 'x'); INSERT INTO t VALUES (90, @@error_count); "
     "SET r = CONCAT(r, @@warning_count, ROW_COUNT(), ' '); "
     "INSERT INTO t VALUES (1, 'x'); INSERT IGNORE INTO t VALUES (1, 'x'); "
     "SET r = CONCAT(r, @@warning_count, ROW_COUNT(), ' '); "
     "INSERT INTO t VALUES (1, 'x'); DELETE FROM t WHERE id = 90 AND v = '0'; "
     "SET r = CONCAT(r, @@warning_count, ROW_COUNT()); END",
     {"r"},
     "dup 00 dup 01 dup 01 dup dup 00 dup 01"},
    // A change of a table reads a changed integer local as its value: the same number, the same
    // signedness, and no column position in ORDER BY.
    {"IntegerLocalsInTableChanges",
     {},
     "BEGIN DECLARE r VARCHAR(200) DEFAULT ''; DECLARE i INT DEFAULT -3; "
     "DECLARE b BIGINT DEFAULT 9223372036854775807; DECLARE u INT UNSIGNED DEFAULT 4; "
     "DECLARE k TINYINT DEFAULT 7; "
     "INSERT INTO t VALUES (90, CONCAT(i, '/', k)), (91, i / 7), (92, b - 9223372036854775800); "
     "UPDATE t SET v = CONCAT(v, k) WHERE id = 90 ORDER BY k LIMIT 1; "
     "DELETE FROM t WHERE id = 91 + i + 3 - 0 * u; SET i = i + 100; "
     "REPLACE INTO t SELECT i, u + 5 FROM DUAL; SET k = k - 8; "
     "INSERT INTO t VALUES (93, CONCAT(k, ':', -i, ':', b MOD 1000, ':', u - 1)); "
     "SET r = (SELECT GROUP_CONCAT(id, '=', v ORDER BY id) FROM t WHERE id >= 90); END",
     {"r"},
     "90=-3/77,92=7,93=-1:-97:807:3,97=9"},
    {"IntegerLocalsInServerExpressions",
     {},
     "BEGIN DECLARE r VARCHAR(200) DEFAULT ''; DECLARE i INT DEFAULT 7; "
     "DECLARE u BIGINT UNSIGNED DEFAULT 18446744073709551615; DECLARE d DECIMAL(10,4); "
     "DECLARE s VARCHAR(5); SET i = i - 10; SET u = u - 1; SET d = (SELECT i / 7); "
     "SET s = (SELECT CONCAT('x', i)); "
     "SET r = CONCAT(d, ' ', s, ' ', (SELECT u - 1), ' ', (SELECT COUNT(*) FROM t WHERE id > i ORDER BY i), "
     "' ', IFNULL((SELECT v FROM t WHERE id = 0), i)); "
     "IF (SELECT COUNT(*) FROM t WHERE id <= i + 5) = 2 THEN SET r = CONCAT(r, ' two'); END IF; END",
     {"r"},
     "-0.4286 x-3 18446744073709551613 3 -3 two"},
    // A target that holds what was read back goes without a SET: one the INTO does not reach keeps
    // its value all the same.
    {"IntoKeepsTheTargetsItDoesNotReach",
     {},
     "BEGIN DECLARE r VARCHAR(100) DEFAULT ''; DECLARE w VARCHAR(20) DEFAULT 'w0'; DECLARE n INT; "
     "DECLARE i INT DEFAULT 0; WHILE i < 4 DO SET i = i + 1; "
     "SELECT v, IF(i = 2, 7, NULL) INTO w, n FROM t WHERE id = i AND i <> 3; "
     "SET r = CONCAT(r, w, IFNULL(n, '-'), ' '); END WHILE; "
     "SET w = 'zz'; SELECT v, 1 / 0 INTO w, n FROM t WHERE id = 99; SET r = CONCAT(r, w, IFNULL(n, '-')); "
     "END",
     {"r"},
     "a- b7 b7 b7 zz7"},
    // Integers read back as the targets' types store them, at the ends of their ranges, NULL, from
    // and into other types; the session variables hold what the locals do.
    {"IntegersReadBackAsTheServerStoresThem",
     {},
     "BEGIN DECLARE r VARCHAR(500) DEFAULT ''; DECLARE i INT DEFAULT 1; DECLARE b BIGINT; "
     "DECLARE u BIGINT UNSIGNED; DECLARE n TINYINT; DECLARE d DECIMAL(8,2); DECLARE s VARCHAR(20); "
     "DECLARE k INT DEFAULT 0; WHILE k < 2 DO SET k = k + 1; "
     "SELECT IF(k = 1, CAST(NULL AS SIGNED), -k), CAST(-9223372036854775808 AS SIGNED) + k - 1, "
     "CAST(18446744073709551615 AS UNSIGNED) - k + 1, k - 1 INTO i, b, u, n; "
     "SET r = CONCAT(r, IFNULL(i, 'N'), ',', b, ',', u, ',', n, ';', "
     "(SELECT CONCAT(IFNULL(i + 0, 'N'), '/', b - 0, '/', u - 0, '/', n + 0)), ' '); "
     "SELECT id * 2.5, id - 4, id - 10, CAST(9223372036854775807 AS SIGNED) - k + 1, CAST(k AS UNSIGNED) "
     "INTO i, d, s, b, u FROM t WHERE id = k; "
     "SET r = CONCAT(r, i, ',', d, ',', s, ',', b, ',', u, ';', "
     "(SELECT CONCAT(i + 0, '/', d, '/', s, '/', b - 0, '/', u - 0)), ' '); END WHILE; END",
     {"r"},
     "N,-9223372036854775808,18446744073709551615,0;N/-9223372036854775808/18446744073709551615/0 "
     "3,-3.00,-9,9223372036854775807,1;3/-3.00/-9/9223372036854775807/1 "
     "-2,-9223372036854775807,18446744073709551614,1;-2/-9223372036854775807/18446744073709551614/1 "
     "5,-2.00,-8,9223372036854775806,2;5/-2.00/-8/9223372036854775806/2 "},
    // An integer beyond a TINYINT target: refused in a strict mode, cut to the range with a warning
    // in a routine made in another.
    {"AnIntegerBeyondItsTargetReadBackStrictlyOrNot",
     {"SET SESSION sql_mode = ''",
      "CREATE PROCEDURE p_loose(OUT r VARCHAR(100)) BEGIN DECLARE n TINYINT DEFAULT 2; SELECT 300 INTO n; "
      "SET r = CONCAT(n, @@warning_count, ' '); SELECT id - 131 INTO n FROM t WHERE id = 2; "
      "SET r = CONCAT(r, n, @@warning_count, ' ', (SELECT n + 0)); END",
      "SET SESSION sql_mode = DEFAULT"},
     "BEGIN DECLARE r VARCHAR(100) DEFAULT ''; DECLARE s VARCHAR(100); DECLARE n TINYINT DEFAULT 1; "
     "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET r = CONCAT(r, 'E', IFNULL(n, 'N'), ' '); "
     "SELECT 300 INTO n; SELECT id + 124 INTO n FROM t WHERE id = 3; "
     "SET r = CONCAT(r, n, ' ', (SELECT n + 0), ' '); CALL p_loose(s); SET r = CONCAT(r, s); END",
     {"r"},
     "EN 127 127 1271 -1281 -128"},
    // An error code written with a fraction, an exponent, a plus sign or in hexadecimal names what the
    // server reads of it: the digits before the point or the exponent, or the hexadecimal value.
    {"HandlerErrorCodesReadAsTheServerReadsThem",
     {},
     "BEGIN DECLARE r VARCHAR(100) DEFAULT ''; "
     "BEGIN DECLARE CONTINUE HANDLER FOR 1146.0 SET r = CONCAT(r, 'a'); DO (SELECT 1 FROM missing); END; "
     "BEGIN DECLARE CONTINUE HANDLER FOR 1146.9 SET r = CONCAT(r, 'b'); DO (SELECT 1 FROM missing); END; "
     "BEGIN DECLARE CONTINUE HANDLER FOR 1146e0 SET r = CONCAT(r, 'c'); DO (SELECT 1 FROM missing); END; "
     "BEGIN DECLARE CONTINUE HANDLER FOR 0x47A SET r = CONCAT(r, 'd'); DO (SELECT 1 FROM missing); END; "
     "BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION SET r = CONCAT(r, 'e'); "
     "BEGIN DECLARE CONTINUE HANDLER FOR 11460e-1 SET r = CONCAT(r, 'x'); DO (SELECT 1 FROM missing); END; "
     "END; "
     "BEGIN DECLARE gone CONDITION FOR 1146.5; DECLARE CONTINUE HANDLER FOR gone SET r = CONCAT(r, 'f'); "
     "DO (SELECT 1 FROM missing); END; "
     "BEGIN DECLARE CONTINUE HANDLER FOR + 1146.7 SET r = CONCAT(r, 'g'); DO (SELECT 1 FROM missing); END; "
     "BEGIN DECLARE CONTINUE HANDLER FOR 4294968442 SET r = CONCAT(r, 'h'); DO (SELECT 1 FROM missing); END; "
     "BEGIN DECLARE CONTINUE HANDLER FOR 18446744073709552762 SET r = CONCAT(r, 'x'); "
     "BEGIN DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET r = CONCAT(r, 'i'); DO (SELECT 1 FROM missing); "
     "END; "
     "END; "
     "END",
     {"r"},
     "abcdefghi"},
    // The server reads the whole block before it runs: a SET of NO_BACKSLASH_ESCAPES leaves the
    // literals after it as their escapes wrote them.
    {"LiteralsAfterASetOfNoBackslashEscapesKeepTheirEscapes",
     {},
     "BEGIN DECLARE r VARCHAR(100) DEFAULT ''; DECLARE b VARCHAR(10) DEFAULT 'a\\b'; "
     "SET sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES'); INSERT INTO t VALUES (5, 'a\\b'); "
     "SET r = CONCAT_WS(' ', HEX(b), (SELECT HEX(v) FROM t WHERE id = 5), HEX('x\\ty'), 'it''s'); "
     "SET sql_mode = DEFAULT; END",
     {"r"},
     "6108 6108 780979 it's"},
};

class DBAInterpreterServerAgreementTest : public testing::TestWithParam<TAgreementCase> {};

TEST_P(DBAInterpreterServerAgreementTest, InterpreterEndsAsTheServer) {
    const auto& settings = VELTRANE_REQUIRE_SERVER();
    const TAgreementCase& c = GetParam();
    TScenarioDatabase database(settings, c.name);
    for (const std::string& sql : c.setup)
        database.Execute(sql);
    // Server messages that name the routine name its database, which depends on the connection.
    std::string expected = c.expected;
    if (const std::size_t at = expected.find("{db}"); at != std::string::npos)
        expected.replace(at, 4, database.name);
    EXPECT_EQ(database.Outcome(ServerBlock(c.text, c.variables)), expected) << "server";
    // The server's run changed the table; start again from the same rows.
    database.Execute("DELETE FROM t WHERE id > 3 OR id IS NULL");
    TDBAProgramRunner runner(database.Connect());
    EXPECT_EQ(runner.Outcome(c.text, c.variables), expected) << "interpreter";
}

INSTANTIATE_TEST_SUITE_P(Cases, DBAInterpreterServerAgreementTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only 0x begins a hexadecimal number: the server reads 0X47A as the name of a condition that no
// block declares, and refuses the block.
TEST(HandlerConditionAgreementTest, UpperCaseHexIsAnUndefinedCondition) {
    const auto& settings = VELTRANE_REQUIRE_SERVER();
    TScenarioDatabase database(settings, "upper_hex_condition");
    const std::string text = "BEGIN DECLARE CONTINUE HANDLER FOR 0X47A DO 1; DO (SELECT 1 FROM missing); END";
    EXPECT_EQ(database.Outcome(ServerBlock(text, {})), "error 1319: Undefined CONDITION: 0X47A");
    TDBAProgramRunner runner(database.Connect());
    try {
        runner.CompileMain(text);
        ADD_FAILURE() << "compiled";
    } catch (const ECompileError& error) {
        EXPECT_EQ(std::string(error.Message()), "Undefined CONDITION: 0X47A");
    }
}

} // namespace
} // namespace engine
