// An error that leaves the routine raising it unhandled, where a handler of a caller takes it: the
// run stops once at the raising statement, without an error, naming that handler, goes on in that
// handler, lists the condition once, as handled, and ends with what the server's own CALL leaves.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/DBAInterpreterTestSupport.h"
#include "engine/debugger/uVeltrane.h"
#include "engine/DebugThreadTestSupport.h"
#include "platform/rtl/Utf.h"
#include "support/ErrorText.h"

namespace engine {
namespace {

struct TPlace {
    // Not an aggregate: GCC's optimizer warns of uninitialized strings in the cases' table otherwise.
    TPlace(std::string routine = {}, int line = 0) : routine(std::move(routine)), line(line) {}

    std::string routine;
    int line;

    bool operator==(const TPlace&) const = default;
};

// Lets a failed comparison print a place as "nc_check:4".
std::ostream& operator<<(std::ostream& stream, const TPlace& place) {
    return stream << place.routine << ":" << place.line;
}

// One scenario, run first by the server and then by the debugger. The table fills the fields by
// position, so their order here must match the order of the values there.
struct TCallersHandlerCase {
    // Becomes part of both the test's name and the database's name, so it may hold only letters,
    // digits and underscores.
    const char* name;
    // Whole CREATE statements, executed in this order. Lines are counted within each text from its
    // CREATE line as 1, so moving a line break changes the expected stops.
    std::vector<std::string> routines;
    // Written without a semicolon, because the same text is executed alone on the server and set
    // into a block for the debugger.
    const char* call;
    // Where the error stops the run.
    TPlace raised;
    // The condition as the output writes it.
    std::string condition;
    // The handler that takes it, as the stop names it; empty where none does.
    std::string takenBy;
    // Where the next step stops: the first statement of that handler.
    TPlace handler;
    // What table outcome holds afterwards, as the server's CALL leaves it.
    std::vector<std::string> outcome;
};

// Without this, GoogleTest would print the parameter as raw bytes.
void PrintTo(const TCallersHandlerCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kCheck = "CREATE PROCEDURE nc_check(a INT)\n"
                           "BEGIN\n"
                           "  IF a < 0 THEN\n"
                           "    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'negative amount';\n"
                           "  END IF;\n"
                           "  INSERT INTO outcome (what) VALUES ('checked');\n"
                           "END";

const TCallersHandlerCase kCases[] = {
    {"ExitHandlerForTheState",
     {kCheck, "CREATE PROCEDURE nc_guard(a INT)\n"
              "BEGIN\n"
              "  DECLARE EXIT HANDLER FOR SQLSTATE '45000'\n"
              "    INSERT INTO outcome (what) VALUES ('caught');\n"
              "  CALL nc_check(a);\n"
              "  INSERT INTO outcome (what) VALUES ('after');\n"
              "END"},
     "CALL nc_guard(-5)",
     {"nc_check", 4},
     "Error code: 1644, SQLState: 45000, Message: negative amount",
     "the EXIT handler of `nc_guard`",
     {"nc_guard", 4},
     {"caught"}},
    // Two frames out, past a routine without handlers; the caller goes on after its CALL.
    {"ContinueHandlerForTheCode",
     {"CREATE PROCEDURE dk_insert()\n"
      "BEGIN\n"
      "  INSERT INTO keyed VALUES (1);\n"
      "END",
      "CREATE PROCEDURE dk_middle()\n"
      "BEGIN\n"
      "  CALL dk_insert();\n"
      "  INSERT INTO outcome (what) VALUES ('middle');\n"
      "END",
      "CREATE PROCEDURE dk_guard()\n"
      "BEGIN\n"
      "  DECLARE CONTINUE HANDLER FOR 1062 INSERT INTO outcome (what) VALUES ('duplicate');\n"
      "  CALL dk_middle();\n"
      "  INSERT INTO outcome (what) VALUES ('after');\n"
      "END"},
     "CALL dk_guard()",
     {"dk_insert", 3},
     "Error code: 1062, SQLState: 23000, Message: Duplicate entry '1' for key 'PRIMARY'",
     "the CONTINUE handler of `dk_guard`",
     {"dk_guard", 3},
     {"duplicate", "after"}},
    {"ExitHandlerForTheClass",
     {"CREATE PROCEDURE nn_store()\n"
      "BEGIN\n"
      "  INSERT INTO notnull VALUES (NULL);\n"
      "END",
      "CREATE PROCEDURE nn_guard()\n"
      "BEGIN\n"
      "  DECLARE EXIT HANDLER FOR SQLEXCEPTION\n"
      "    BEGIN\n"
      "      INSERT INTO outcome (what) VALUES ('exception');\n"
      "    END;\n"
      "  CALL nn_store();\n"
      "END"},
     "CALL nn_guard()",
     {"nn_store", 3},
     "Error code: 1048, SQLState: 23000, Message: Column 'v' cannot be null",
     "the EXIT handler of `nn_guard`",
     {"nn_guard", 4},
     {"exception"}},
    // The routine's own handler passes another condition on, which only the caller's takes.
    {"ResignalToAnotherState",
     {"CREATE PROCEDURE rs_check()\n"
      "BEGIN\n"
      "  DECLARE EXIT HANDLER FOR SQLSTATE '45000'\n"
      "    RESIGNAL SQLSTATE '45001' SET MESSAGE_TEXT = 'passed on';\n"
      "  SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'first';\n"
      "END",
      "CREATE PROCEDURE rs_guard()\n"
      "BEGIN\n"
      "  DECLARE EXIT HANDLER FOR SQLSTATE '45001'\n"
      "    INSERT INTO outcome (what) VALUES ('resignalled');\n"
      "  CALL rs_check();\n"
      "END"},
     "CALL rs_guard()",
     {"rs_check", 4},
     "Error code: 1644, SQLState: 45001, Message: passed on",
     "the EXIT handler of `rs_guard`",
     {"rs_guard", 4},
     {"resignalled"}},
    {"RecursionLimit",
     {"CREATE PROCEDURE rl_deep(n INT)\n"
      "BEGIN\n"
      "  IF n > 0 THEN\n"
      "    CALL rl_deep(n - 1);\n"
      "  END IF;\n"
      "END",
      "CREATE PROCEDURE rl_guard()\n"
      "BEGIN\n"
      "  DECLARE EXIT HANDLER FOR 1456 INSERT INTO outcome (what) VALUES ('too deep');\n"
      "  SET max_sp_recursion_depth = 1;\n"
      "  CALL rl_deep(3);\n"
      "END"},
     "CALL rl_guard()",
     {"rl_deep", 4},
     "Error code: 1456, SQLState: HY000, Message: Recursive limit 1 (as set by the max_sp_recursion_depth "
     "variable) was exceeded for routine rl_deep",
     "the EXIT handler of `rl_guard`",
     {"rl_guard", 3},
     {"too deep"}},
    {"RecursiveFunction",
     {"CREATE FUNCTION rf_down(n INT) RETURNS INT\n"
      "BEGIN\n"
      "  IF n > 0 THEN\n"
      "    RETURN rf_down(n - 1);\n"
      "  END IF;\n"
      "  RETURN 0;\n"
      "END",
      "CREATE PROCEDURE rf_guard()\n"
      "BEGIN\n"
      "  DECLARE v INT;\n"
      "  DECLARE CONTINUE HANDLER FOR 1424 INSERT INTO outcome (what) VALUES ('recursive');\n"
      "  SET v = rf_down(2);\n"
      "  INSERT INTO outcome (what) VALUES (CONCAT('v=', IFNULL(v, 'null')));\n"
      "END"},
     "CALL rf_guard()",
     {"rf_down", 4},
     "Error code: 1424, SQLState: HY000, Message: Recursive stored functions and triggers are not allowed",
     "the CONTINUE handler of `rf_guard`",
     {"rf_guard", 4},
     {"recursive", "v=null"}},
    // A handler of another condition takes nothing: the error ends the run as before.
    {"NoHandlerAnywhere",
     {kCheck, "CREATE PROCEDURE nc_other(a INT)\n"
              "BEGIN\n"
              "  DECLARE EXIT HANDLER FOR SQLSTATE '45001'\n"
              "    INSERT INTO outcome (what) VALUES ('wrong');\n"
              "  CALL nc_check(a);\n"
              "END"},
     "CALL nc_other(-5)",
     {"nc_check", 4},
     "Error code: 1644, SQLState: 45000, Message: negative amount",
     "",
     {},
     {}},
};

// A message reduced to what the checks need, its text turned into UTF-8 so that it compares with
// the table's strings.
struct TMessage {
    TDebugMessageKind kind;
    std::string text;
};

class CallersHandlerTest : public testing::TestWithParam<TCallersHandlerCase> {
public:
    // Public because the test body belongs to a derived class and takes this method's address by
    // the base's name, which protected access would forbid.
    void Message(const std::shared_ptr<core::IEvent>& event) {
        const auto message = std::dynamic_pointer_cast<IDebuggMessageEvent>(event);
        ASSERT_TRUE(message);
        messages.push_back({message->GetKind(), rtl::Utf16ToUtf8(message->GetText())});
    }

    // The messages that tell of the condition.
    std::vector<TMessage> Telling(const std::string& condition) const {
        // Searches for the condition inside the text instead of comparing whole texts, so that a
        // line with a prefix such as "[HANDLED]" is found too.
        std::vector<TMessage> telling;
        for (const TMessage& message : messages)
            if (message.text.find(condition) != std::string::npos) telling.push_back(message);
        return telling;
    }

protected:
    std::vector<TMessage> messages;
};

TPlace StopOf(TVeltrane& veltrane) {
    TRoutine* routine = veltrane.CurrentRoutine();
    // Without a current routine the name is empty, so a run that does not stand in a routine fails
    // the comparison instead of reading through a null pointer.
    return {routine ? veltrane.Program().RoutineDisplayName(*routine) : "", veltrane.CurrentLine()};
}

TEST_P(CallersHandlerTest, StopsOnceAsHandledAndGoesOnInThatHandler) {
    const auto& settings = VELTRANE_REQUIRE_SERVER();
    const TCallersHandlerCase& c = GetParam();
    TScenarioDatabase database(settings, std::string("ch_") + c.name);
    database.Execute("CREATE TABLE outcome (id INT AUTO_INCREMENT PRIMARY KEY, what VARCHAR(40))");
    database.Execute("CREATE TABLE keyed (k INT PRIMARY KEY)");
    // The row that the INSERT of dk_insert collides with, which raises error 1062.
    database.Execute("INSERT INTO keyed VALUES (1)");
    database.Execute("CREATE TABLE notnull (v INT NOT NULL)");
    for (const std::string& routine : c.routines)
        database.Execute(routine);
    const auto outcome = [&] { return database.Rows("SELECT what FROM outcome ORDER BY id"); };

    try {
        database.Connect()->Execute(c.call);
    } catch (const core::EDBAConnectionException& error) {
        // The server's CALL may fail only in a case where no handler takes the error.
        EXPECT_TRUE(c.takenBy.empty()) << error.Message();
    }
    // The server's rows are checked against the table first and then serve as the measure for the
    // debugger. A wrong expectation therefore shows up under "server", a wrong debugger under
    // "debugger".
    const std::vector<std::string> onTheServer = outcome();
    EXPECT_THAT(onTheServer, testing::ElementsAreArray(c.outcome)) << "server";
    // The debugger's run has to start from an empty table as the server's did. The ids may go on
    // counting, because they only order the rows and are not compared.
    database.Execute("DELETE FROM outcome");

    const auto nothing = [](TVeltrane&) {};
    // The tick is made once and kept in the lambda, so that each call goes to the same one. The
    // other callbacks do nothing.
    TVeltrane veltrane(
        database.Connect(), nothing, nothing, nothing, [tick = TimeLimitedTick()](TVeltrane&) { tick(); },
        nothing);
    // Kept in a variable because the removal at the end names the same handler. It is added before
    // compiling and starting, so no message of the run is missed.
    const auto handler = core::TEventHandler::Of<&CallersHandlerTest::Message>(this);
    veltrane.Messages().AddHandler(handler);
    veltrane.MainRoutine().SetText(rtl::Utf8ToUtf16(std::string("BEGIN\n  ") + c.call + ";\nEND"));
    veltrane.MainRoutine().Compile();

    veltrane.Start(false);
    ASSERT_TRUE(veltrane.IsRunning());
    // No breakpoint was set, so it is the error that brought the run to a stand here, in the
    // routine that raised it and not at the caller's CALL.
    EXPECT_EQ(StopOf(veltrane), c.raised);
    // For the first case this reads "Taken by the EXIT handler of `nc_guard`: " followed by the
    // condition.
    EXPECT_EQ(veltrane.HandledError(), c.takenBy.empty() ? "" : "Taken by " + c.takenBy + ": " + c.condition);
    // CheckError raises an error that is waiting to be shown; ErrorMessageOf gives "no error" when
    // nothing was raised.
    const std::string error = testsupport::ErrorMessageOf([&] { veltrane.CheckError(); });
    if (c.takenBy.empty()) {
        EXPECT_EQ(error, c.condition) << "the error's box";
    } else {
        EXPECT_EQ(error, "no error") << "no error's box";
        // A single step leaves the failed routine and any between, and stops in the handler. In
        // the second case it goes from dk_insert straight to dk_guard, past dk_middle.
        veltrane.StepInto();
        EXPECT_EQ(StopOf(veltrane), c.handler) << "the handler runs next";
        EXPECT_EQ(veltrane.HandledError(), "");
    }
    veltrane.Run();
    // The run goes on while this thread serves it, so the test pumps until it has ended before
    // looking at the results.
    PumpUntil([&] { return !veltrane.IsRunning(); });
    // An error already shown at its stop must not be raised again by the end of the run, in the
    // unhandled case too.
    EXPECT_NO_THROW(veltrane.CheckError());
    veltrane.Messages().RemoveHandler(handler);

    EXPECT_THAT(outcome(), testing::ElementsAreArray(onTheServer)) << "debugger";
    const std::vector<TMessage> telling = Telling(c.condition);
    // Stops the test here on any other count, since the checks below read the first element.
    ASSERT_EQ(telling.size(), 1u) << "one line for one condition";
    if (c.takenBy.empty()) {
        EXPECT_EQ(telling[0].kind, mkError);
        EXPECT_EQ(telling[0].text, c.condition);
    } else {
        EXPECT_EQ(telling[0].kind, mkInformation);
        // The same condition, but as information with a prefix, where an unhandled one is an error
        // with the bare text.
        EXPECT_EQ(telling[0].text, "[HANDLED]" + c.condition);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CallersHandlerTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace engine
