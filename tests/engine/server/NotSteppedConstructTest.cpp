// A routine with a construct the grammar does not read runs on the server, and Output names the
// construct where it stands.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/DBAInterpreterTestSupport.h"
#include "platform/rtl/Format.h"

namespace engine {
namespace {

// A sequence's values and XA statements: where the grammar stops inside NEXT VALUE FOR or PREVIOUS
// VALUE FOR (at VALUE, or at the sequence's name), the whole construct is named, at its first line.
TEST(NotSteppedConstructTest, SequenceValuesAndXaAreNamed) {
    const auto& settings = VELTRANE_REQUIRE_SERVER();
    TScenarioDatabase scenario(settings, "NotStepped");
    scenario.Execute("CREATE SEQUENCE s");
    const struct {
        const char* routine;
        const char* call;
        const char* said;
        const char* value;
    } cases[] = {
        {"PROCEDURE p_next(OUT r INT)\nBEGIN\n  DECLARE x INT;\n  SET x = NEXT\n    VALUE FOR s;\n  SET r = "
         "x;\nEND",
         "CALL p_next(@r)", "NEXT VALUE FOR at line 4 is not stepped; PROCEDURE `%s`.`p_next`", "1"},
        {"PROCEDURE p_previous(OUT r INT)\nBEGIN\n  SELECT PREVIOUS VALUE FOR s INTO r;\nEND",
         "CALL p_previous(@r)", "PREVIOUS VALUE FOR at line 3 is not stepped; PROCEDURE `%s`.`p_previous`",
         "1"},
        {"FUNCTION f_next() RETURNS INT\nBEGIN\n  RETURN next value for s;\nEND", "SET @r = f_next()",
         "NEXT VALUE FOR at line 3 is not stepped; FUNCTION `%s`.`f_next`", "2"},
        {"PROCEDURE p_xa(OUT r INT)\nBEGIN\n  XA START 'ns';\n  XA END 'ns';\n  XA ROLLBACK 'ns';\n  SET r = "
         "3;\nEND",
         "CALL p_xa(@r)", "XA at line 3 is not stepped; PROCEDURE `%s`.`p_xa`", "3"},
    };
    TDBAProgramRunner runner(scenario.Connect());
    runner.program.SetRaiseCompileErrors(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        scenario.Execute(std::string("CREATE ") + c.routine);
        runner.debugger->outputs.clear();
        EXPECT_EQ(runner.Outcome(std::string("BEGIN ") + c.call + "; END", {}), "");
        ASSERT_FALSE(runner.debugger->outputs.empty());
        EXPECT_EQ(runner.debugger->outputs[0].kind, mkInformation);
        EXPECT_EQ(runner.debugger->outputs[0].text,
                  rtl::Format(c.said, scenario.name) + " runs on the server");
        EXPECT_EQ(runner.connection->Evaluate(u"@r", true, 0)->AsString().AsString(), c.value);
    }
}

} // namespace
} // namespace engine
