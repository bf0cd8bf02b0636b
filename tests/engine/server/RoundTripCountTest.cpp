// Round trips of each kind of server statement on the real server, counted by a connection that
// counts the texts it sends, as the interpreter benchmark counts them: a change that adds one back
// fails here.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/DBAInterpreterTestSupport.h"
#include "platform/rtl/Format.h"
#include "support/MariaDBConnection.h"

namespace engine {
namespace {

// Counts the texts it sends: each is one round trip, however many statements it holds.
class TCountingConnection : public testsupport::MariaDBConnection {
public:
    using MariaDBConnection::MariaDBConnection;

    int sent = 0;

protected:
    std::vector<testsupport::FetchedResult> Run(const std::string& sql) override {
        ++sent;
        return MariaDBConnection::Run(sql);
    }
};

struct TKindCase {
    const char* name;
    const char* declarations;
    // Runs once per pass, where i counts the passes from 1 and a is 5 at first.
    const char* statement;
    int roundTrips;
    // Statements the server runs per pass, as it counts them (a packet's each).
    int statements;
    // Run on the database first.
    const char* setup = nullptr;
};

void PrintTo(const TKindCase& c, std::ostream* os) {
    *os << c.name;
}

class RoundTripCountTest : public testing::TestWithParam<TKindCase> {};

TEST_P(RoundTripCountTest, EachStatementTakesItsRoundTrips) {
    const TKindCase& c = GetParam();
    const testsupport::ServerSettings& settings = VELTRANE_REQUIRE_SERVER();
    TScenarioDatabase database(settings, std::string("rtc_") + c.name);
    if (c.setup) database.Execute(c.setup);
    const auto connection = std::make_shared<TCountingConnection>(settings, database.name);
    connection->Connect();
    TDBAProgramRunner runner(connection);
    // As the program has it: a routine that does not compile runs on the server.
    runner.program.SetRaiseCompileErrors(false);
    const auto questions = [&] {
        return std::stoi(
            connection->Evaluate(u"SHOW SESSION STATUS LIKE 'Questions'", false, 1)->AsString().AsString());
    };
    struct TSent {
        int roundTrips;
        int statements;
    };
    // What a run sends besides its passes cancels out between two run lengths, and so does the
    // status query that counts the statements.
    const auto sentBy = [&](int passes) {
        runner.CompileMain(rtl::Format("BEGIN\n"
                                       "  DECLARE i INT DEFAULT 0;\n"
                                       "  DECLARE a INT DEFAULT 5;\n"
                                       "%s\n"
                                       "  WHILE i < %d DO\n"
                                       "    SET i = i + 1;\n"
                                       "    %s\n"
                                       "  END WHILE;\n"
                                       "END",
                                       c.declarations, passes, c.statement));
        const int questionsBefore = questions();
        const int before = connection->sent;
        EXPECT_EQ(runner.Run(), "");
        const int roundTrips = connection->sent - before;
        return TSent{roundTrips, questions() - questionsBefore};
    };
    // A first run loads the routines the statement calls. Two passes at least: a statement's first
    // warning is listed by the next round trip, or at the end of a run of one pass.
    sentBy(1);
    const TSent two = sentBy(2);
    const TSent six = sentBy(6);
    EXPECT_EQ(six.roundTrips - two.roundTrips, 4 * c.roundTrips);
    EXPECT_EQ(six.statements - two.statements, 4 * c.statements);
}

// A statement's first warning is listed in the packet of the routine's next statement: statements
// that each warn for the first time take one round trip each, and the run one more at its end for
// the last one's, against the same statements without warnings.
TEST(RoundTripCountTest, FirstWarningsTakeNoRoundTripOfTheirOwn) {
    const testsupport::ServerSettings& settings = VELTRANE_REQUIRE_SERVER();
    TScenarioDatabase database(settings, "rtc_first_warnings");
    const auto connection = std::make_shared<TCountingConnection>(settings, database.name);
    connection->Connect();
    TDBAProgramRunner runner(connection);
    const auto sentBy = [&](const char* divisor) {
        std::string statements;
        for (int i = 0; i < 3; ++i)
            statements += rtl::Format("  SELECT id + 1 / %s INTO a FROM t WHERE id = 3;\n"
                                      "  SELECT 2 / %s INTO @w;\n",
                                      divisor, divisor);
        runner.CompileMain("BEGIN\n  DECLARE a INT DEFAULT 5;\n" + statements + "END");
        const int before = connection->sent;
        EXPECT_EQ(runner.Run(), "");
        return connection->sent - before;
    };
    // Without warnings first: a run that starts after one that left a list puts it back, where the
    // lookup of its tables emptied it.
    const int withoutWarnings = sentBy("1");
    EXPECT_EQ(sentBy("0") - withoutWarnings, 1);
}

// One round trip for every kind. The error a handler took is cleared from the server's list by the
// next packet, unless that changes a table. A statement that warned lists the warnings in its packet
// from its next run on; its first warnings go in the next packet. A changed integer local goes as
// its value, other locals by a SET in the packet; a local written by INTO is read back in the
// statement's own row, and needs no SET before the next INTO while it holds what was read back.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RoundTripCountTest,
    testing::Values(
        TKindCase{"ReadsNoLocal", "", "UPDATE t SET v = v WHERE id = 3;", 1, 1},
        TKindCase{"ReadsAChangedLocal", "", "UPDATE t SET v = v WHERE id = i;", 1, 1},
        TKindCase{"WritesALocalByInto", "", "SELECT id INTO a FROM t WHERE id = 3;", 1, 1},
        TKindCase{"WritesTwoLocalsByInto", "DECLARE w VARCHAR(20);",
                  "SELECT id, v INTO a, w FROM t WHERE id = i MOD 3 + 1;", 1, 2},
        TKindCase{"EvaluatesAChangedLocal", "", "SET a = (SELECT id FROM t WHERE id = i);", 1, 1},
        // The session's div_precision_increment is read once per run, not per quotient.
        TKindCase{"DividesDecimals", "DECLARE d DECIMAL(30,10);", "SET d = a / 8 + i / 4;", 0, 0},
        // ROW_COUNT() read anywhere in the routine is read back after every statement.
        TKindCase{"MirrorsRowCount", "DECLARE r INT DEFAULT ROW_COUNT();", "UPDATE t SET v = v WHERE id = 3;",
                  1, 2},
        TKindCase{"RaisesAWarning", "", "SELECT 1 / 0 AS q;", 1, 2},
        TKindCase{"WritesALocalAndWarns", "", "SELECT id + 1 / 0 INTO a FROM t WHERE id = 3;", 1, 2},
        TKindCase{"FailsHandled", "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;",
                  "INSERT INTO t VALUES (3, 'x');", 1, 1},
        TKindCase{"EvaluationFailsHandled", "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;",
                  "SET a = (SELECT id FROM t);", 1, 2},
        // The failure's round trip and the next statement's, which clears the list. FOR
        // is no statement the grammar knows: the function runs on the server, and its
        // warnings are listed in a round trip of their own.
        TKindCase{"ServerFunctionAfterHandledFailure", "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;",
                  "INSERT INTO t VALUES (3, 'x'); SET a = sf(a);", 3, 5,
                  "CREATE FUNCTION sf(n INT) RETURNS INT BEGIN FOR j IN 1..2 DO SET n = n + 1; "
                  "END FOR; RETURN n; END"},
        // An item too long reads the SQL mode.
        TKindCase{"SignalAfterHandledFailure", "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;",
                  "INSERT INTO t VALUES (3, 'x'); SIGNAL SQLSTATE '45000' SET CLASS_ORIGIN = "
                  "'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx';",
                  2, 3}),

    [](const testing::TestParamInfo<TKindCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace engine
