// A local holding a text of megabytes on the real server: the run goes on with it, no packet passes
// the server's max_allowed_packet, and a value the server could not hold fails its statement alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/uDataTypes.h"
#include "engine/DBAInterpreterTestSupport.h"
#include "engine/server/uDBAInterpreter.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"

namespace engine {
namespace {

struct TLargeValueCase {
    const char* name;
    // The local's type; it takes the big text first.
    const char* type;
    // Statements that use the local after it took the text; n ends as what they compute.
    const char* statements;
    // n as an offset from the text's length in bytes.
    std::int64_t lengthOffset;
};

void PrintTo(const TLargeValueCase& c, std::ostream* os) {
    *os << c.name;
}

class LargeValueTest : public testing::TestWithParam<TLargeValueCase> {};

std::int64_t MaxAllowedPacket(core::IDBAConnection& connection) {
    return core::VariantToInt64(connection.Evaluate(u"@@max_allowed_packet", true, 0)->AsInteger());
}

// A connection whose session takes a small max_allowed_packet, the smallest a server is set to in
// practice: the global value changes only while it connects.
std::shared_ptr<core::IDBAConnection> ConnectWithSmallPackets(const testsupport::ServerSettings& settings,
                                                              TScenarioDatabase& database) {
    testsupport::RawSession admin(settings);
    const std::string global = admin.Scalar("SELECT @@global.max_allowed_packet");
    admin.Execute("SET GLOBAL max_allowed_packet = 1048576");
    const rtl::ScopeExit restore([&] { admin.Execute("SET GLOBAL max_allowed_packet = " + global); });
    return database.Connect();
}

TEST_P(LargeValueTest, TheRunGoesOnWithinThePacketLimit) {
    const TLargeValueCase& c = GetParam();
    const testsupport::ServerSettings& settings = VELTRANE_REQUIRE_SERVER();
    TScenarioDatabase database(settings, std::string("big_") + c.name);
    const auto connection = ConnectWithSmallPackets(settings, database);
    const std::int64_t limit = MaxAllowedPacket(*connection);
    // Two thirds of the limit, in lines: as a literal (hexadecimal for the line breaks) it is twice
    // as long and cannot go in one packet.
    const std::string line = "a line of the body\n";
    const std::int64_t lines = limit * 2 / 3 / static_cast<std::int64_t>(line.size());
    const std::int64_t length = lines * static_cast<std::int64_t>(line.size());
    database.Execute("CREATE TABLE big (body LONGTEXT)");
    database.Execute(rtl::Format("INSERT INTO big SELECT REPEAT('%s', %d)", "a line of the body\\n", lines));
    TDBAProgramRunner runner(connection);
    runner.CompileMain(rtl::Format("BEGIN\n"
                                   "  DECLARE v_big %s;\n"
                                   "  DECLARE n BIGINT;\n"
                                   "  SELECT body INTO v_big FROM big;\n"
                                   "  %s\n"
                                   "END",
                                   c.type, c.statements));
    EXPECT_EQ(runner.Run(), "");
    EXPECT_EQ(runner.ValueOf("n"), std::to_string(length + c.lengthOffset));
    std::size_t longest = 0;
    for (const std::string& text : runner.monitor->lines)
        longest = std::max(longest, text.size());
    EXPECT_LT(static_cast<std::int64_t>(longest), limit);
    // The session lives on.
    EXPECT_EQ(connection->Evaluate(u"1 + 1", true, 0)->AsString().AsString(), "2");
}

INSTANTIATE_TEST_SUITE_P(
    Locals, LargeValueTest,
    testing::Values(
        // The server holds the text it put there: nothing travels back.
        TLargeValueCase{"read", "LONGTEXT", "SET n = LENGTH(v_big);", 0},
        TLargeValueCase{"evaluated", "LONGTEXT", "SET n = LENGTH(LEFT(v_big, 20)) + LENGTH(v_big);", 20},
        // A value the client computed travels in pieces.
        TLargeValueCase{"changed", "LONGTEXT", "SET v_big = CONCAT(v_big, 'x'); SET n = LENGTH(v_big);", 1},
        TLargeValueCase{"other character set", "LONGTEXT CHARACTER SET latin1",
                        "SET v_big = CONCAT(v_big, 'é'); SET n = LENGTH(v_big);", 1},
        TLargeValueCase{"bytes", "LONGBLOB", "SET v_big = CONCAT(v_big, 'x'); SET n = LENGTH(v_big);", 1},
        TLargeValueCase{"in a query", "LONGTEXT",
                        "SET v_big = CONCAT('y', v_big); SELECT LENGTH(v_big) INTO n FROM t WHERE id = 1;",
                        1}),
    [](const testing::TestParamInfo<TLargeValueCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(LargeValuePushTest, AValueBeyondTheLimitFailsItsStatementAndTheSessionLives) {
    const testsupport::ServerSettings& settings = VELTRANE_REQUIRE_SERVER();
    TScenarioDatabase database(settings, "big_beyond");
    const auto connection = ConnectWithSmallPackets(settings, database);
    TDBAProgramRunner runner(connection);
    runner.CompileMain("BEGIN DECLARE v_big LONGTEXT; END");
    const auto variable = runner.Variable("v_big");
    const std::int64_t limit = MaxAllowedPacket(*connection);
    variable->SetValue(std::make_shared<core::TRODataValue>(
        rtl::Variant(std::string(static_cast<std::size_t>(limit) + 1, 'x')),
        core::Utf8StringCharacteristics(), &connection->GetDataConverter()));
    TDBAVariables variables(false);
    variables.Add(variable);
    try {
        PushVariables(*connection, variables);
        FAIL() << "pushed";
    } catch (const core::EDBAConnectionException& error) {
        EXPECT_EQ(error.ErrorCode(), 1153);
        EXPECT_NE(error.ErrorMessage().find("v_big"), std::string::npos) << error.ErrorMessage();
    }
    EXPECT_FALSE(variable->Mirrored());
    EXPECT_EQ(connection->Evaluate(u"1 + 1", true, 0)->AsString().AsString(), "2");
}

} // namespace
} // namespace engine
