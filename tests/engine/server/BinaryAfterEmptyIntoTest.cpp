// Binary values with zero bytes read after a SELECT ... INTO that found no row: the server and the
// debugger read them whole, in the same run and in the runs after it on the same session.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/DBAInterpreterTestSupport.h"
#include "engine/debugger/uVeltrane.h"
#include "platform/rtl/Utf.h"

namespace engine {
namespace {

const std::vector<std::string> kSetup = {
    "CREATE TABLE sessions (sid BINARY(16) PRIMARY KEY, ip VARBINARY(16), customer_id INT)",
    "CREATE TABLE seen (n INT AUTO_INCREMENT PRIMARY KEY, h VARCHAR(40), a VARCHAR(40), l INT, c INT)",
    "INSERT INTO sessions VALUES (UNHEX(REPEAT('01', 16)), 0x5C270000, 7), "
    "(UNHEX(REPEAT('02', 16)), 0x0A000027, 8)",
    "CREATE PROCEDURE lookup(IN k BINARY(16), OUT p_ip VARBINARY(16), OUT p_cust INT) "
    "SELECT ip, customer_id INTO p_ip, p_cust FROM sessions WHERE sid = k",
};

// Main blocks over the locals v_ip and v_cust; "<n>" stands for UNHEX(REPEAT('<n>', 16)), a key.
constexpr const char* kMissing = "FF";
constexpr const char* kFirst = "01";
constexpr const char* kSecond = "02";

std::string Key(const char* key) {
    return std::string("UNHEX(REPEAT('") + key + "', 16))";
}

std::string CallLookup(const char* key) {
    return "CALL lookup(" + Key(key) + ", v_ip, v_cust); ";
}

std::string SelectInto(const char* key) {
    return "SELECT ip, customer_id INTO v_ip, v_cust FROM sessions WHERE sid = " + Key(key) + "; ";
}

// What the locals hold, kept in table seen.
constexpr const char* kShow =
    "INSERT INTO seen (h, a, l, c) VALUES (HEX(v_ip), INET6_NTOA(v_ip), LENGTH(v_ip), v_cust); ";
constexpr const char* kSeen = "SELECT h, a, l, c FROM seen ORDER BY n";

std::string Block(const std::string& statements) {
    return "BEGIN DECLARE v_ip VARBINARY(16); DECLARE v_cust INT; " + statements + "END";
}

const std::string kFirstShown = "5C270000|92.39.0.0|4|7";
const std::string kSecondShown = "0A000027|10.0.0.39|4|8";

struct TRunsCase {
    const char* name;
    // Main blocks run one after the other on one session.
    std::vector<std::string> runs;
    // The rows of table seen after all runs.
    std::vector<std::string> expected;
    // The local v_ip at the end of the last run, as the Locals window shows it.
    const char* lastIp;
};

void PrintTo(const TRunsCase& c, std::ostream* os) {
    *os << c.name;
}

const TRunsCase kCases[] = {
    {"CallsInOneRun",
     {Block(CallLookup(kMissing) + CallLookup(kFirst) + kShow + CallLookup(kSecond) + kShow)},
     {kFirstShown, kSecondShown},
     "0x0A000027"},
    {"CallsAcrossTwoRuns",
     {Block(CallLookup(kFirst) + kShow + CallLookup(kMissing)), Block(CallLookup(kSecond) + kShow)},
     {kFirstShown, kSecondShown},
     "0x0A000027"},
    {"SelectIntoInOneRun",
     {Block(SelectInto(kMissing) + SelectInto(kFirst) + kShow + SelectInto(kSecond) + kShow)},
     {kFirstShown, kSecondShown},
     "0x0A000027"},
    {"SelectIntoAcrossTwoRuns",
     {Block(SelectInto(kSecond) + kShow + SelectInto(kMissing)), Block(SelectInto(kFirst) + kShow)},
     {kSecondShown, kFirstShown},
     "0x5C270000"},
};

class BinaryAfterEmptyIntoTest : public testing::TestWithParam<TRunsCase> {};

TEST_P(BinaryAfterEmptyIntoTest, ReadWholeAsTheServerReadsThem) {
    const TRunsCase& c = GetParam();
    const auto& settings = VELTRANE_REQUIRE_SERVER();
    TScenarioDatabase scenario(settings, std::string("bin_") + c.name);
    for (const std::string& sql : kSetup)
        scenario.Execute(sql);

    // On the server: each main block as a procedure, called in turn on one session.
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
        const std::string name = "run" + std::to_string(i);
        scenario.Execute("CREATE PROCEDURE " + name + "() " + c.runs[i]);
        scenario.Execute("CALL " + name + "()");
    }
    EXPECT_THAT(scenario.Rows(kSeen), testing::ElementsAreArray(c.expected)) << "server";
    scenario.Execute("TRUNCATE TABLE seen");

    // Under the debugger: the same main blocks, one run after the other.
    TDBAProgramRunner runner(scenario.Connect());
    runner.debugger->goOnAfterErrors = true;
    for (const std::string& run : c.runs) {
        runner.CompileMain(run);
        EXPECT_EQ(runner.Run(), "");
    }
    EXPECT_THAT(scenario.Rows(kSeen), testing::ElementsAreArray(c.expected)) << "debugger";
    EXPECT_THAT(runner.debugger->errors, testing::IsEmpty());
    EXPECT_EQ(rtl::Utf16ToUtf8(DataValueToDisplayText(*runner.Variable("v_ip")->GetValue())), c.lastIp);
}

INSTANTIATE_TEST_SUITE_P(Cases, BinaryAfterEmptyIntoTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace engine
