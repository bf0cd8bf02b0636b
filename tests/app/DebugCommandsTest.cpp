/*
 * Checks the helpers behind the debug commands in two groups. The first calls plain functions and
 * a throttle object with fixed inputs and needs no debugger. The second compiles a main block on
 * the server fixture, starts it, issues a step or a run to the cursor, and then reads the line,
 * call depth and variables from the debugger. After each StepOver the tests call Settle before
 * they look at that state.
 */
#include "app/shell/uDebugCommands.h"

#include <gtest/gtest.h>

#include <string>

#include "app/VeltraneServerFixture.h"

namespace app {
namespace {

// While the SQL window's statement runs, a run or step is offered (it waits for the statement) and
// Reset ends the statement.
TEST(DebugCommandStatesTest, FollowSessionAndBusy) {
    // The last flag matters most when a session is busy. Without it just pause and reset are
    // offered (third row); with it the expected states equal those of an idle session (second and
    // fifth rows). With no session, a running SQL statement adds reset to the idle set (first and
    // fourth rows).
    struct TCase {
        bool session, busy, sqlStatement;
        TDebugCommandStates expected;
    };
    // run, run to cursor, step into, step over, pause, reset, compile, change routines
    const TCase cases[] = {
        {false, false, false, {true, true, false, false, false, false, true, true}},
        {true, false, false, {true, true, true, true, false, true, false, false}},
        {true, true, false, {false, false, false, false, true, true, false, false}},
        {false, true, true, {true, true, false, false, false, true, true, true}},
        {true, true, true, {true, true, true, true, false, true, false, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DebugCommandStates(c.session, c.busy, c.sqlStatement), c.expected)
            << c.session << c.busy << c.sqlStatement;
}

// The limit is strict: with a refresh at 5000, a tick of 6000 is exactly 1000 ms later and not yet
// due, while 6001 is.
TEST(ViewRefreshThrottleTest, RefreshesAtMostOnceASecondAcrossTheTickWrap) {
    TViewRefreshThrottle throttle;
    EXPECT_TRUE(throttle.IsDue(5000)) << "the first resume of a run refreshes";
    throttle.Refreshed(5000);
    // Asking must not restart the interval. If IsDue recorded the tick, the question at 6000 would
    // make 6001 come out as not due.
    EXPECT_FALSE(throttle.IsDue(5400));
    EXPECT_FALSE(throttle.IsDue(6000));
    EXPECT_TRUE(throttle.IsDue(6001));

    // This tick lies 256 ms before the 32-bit counter returns to zero, so 0x100 is 256 + 256 = 512
    // ms later and 0x400 is 256 + 1024 = 1280 ms later. Comparing the ticks directly would fail,
    // because both later values are numerically smaller; the elapsed time has to come from an
    // unsigned difference.
    throttle.Refreshed(0xFFFFFF00u);
    EXPECT_FALSE(throttle.IsDue(0x100u)) << "512 ms across the wrap";
    EXPECT_TRUE(throttle.IsDue(0x400u)) << "1280 ms across the wrap";
}

TEST(EmptyMainBlockMessageTest, NamesTheReasonAndShowsASample) {
    const std::string message = EmptyMainBlockMessage();
    // rfind with position 0 can match at the start alone, so this tests the prefix without
    // searching the rest of the text.
    EXPECT_EQ(message.rfind("The debugging process has stopped for the following reason: the <Main> block "
                            "contains no executable statements.\r\n\r\nTake a look",
                            0),
              0u);
    EXPECT_NE(message.find("\r\n  CALL add_employee(employee_id, employee_name);\r\nEND\r\n\r\nTo quickly"),
              std::string::npos);
    EXPECT_EQ(message.back(), '.');
}

using DebugCommandsServerTest = VeltraneServerTest;

TEST_F(DebugCommandsServerTest, MainBlockIsEmptyOnlyWhenNothingNestedExecutes) {
    // The last two rows guard against shortcuts: an empty nested block must not end the search
    // before the SET after it, and a SELECT one level down must count although the outer block
    // holds nothing but a block.
    const std::pair<const char*, bool> cases[] = {
        {"BEGIN\nEND", true},
        {"BEGIN\n  BEGIN\n  END;\nEND", true},
        {"BEGIN\n  BEGIN\n    BEGIN\n    END;\n  END;\n  BEGIN\n  END;\nEND", true},
        {"BEGIN\n  SET @a = 1;\nEND", false},
        {"BEGIN\n  BEGIN\n  END;\n  SET @a = 1;\nEND", false},
        {"BEGIN\n  BEGIN\n    SELECT 1;\n  END;\nEND", false},
    };
    for (const auto& [text, empty] : cases) {
        CompileMain(text);
        EXPECT_EQ(MainBlockIsEmpty(veltrane->MainRoutine()), empty) << text;
    }
}

TEST_F(DebugCommandsServerTest, StepOverRunsToTheNextLineAndLeavesFromTheLast) {
    // Lines count from 1 at BEGIN: WHILE is 3, the SET in its body 4, END WHILE 5, SET @done 6 and
    // END 7.
    CompileMain("BEGIN\n"
                "  DECLARE i INT DEFAULT 0;\n"
                "  WHILE i < 2 DO\n"
                "    SET i = i + 1;\n"
                "  END WHILE;\n"
                "  SET @done = i;\n"
                "END");
    veltrane->Start(true);
    ASSERT_TRUE(veltrane->IsRunning());
    const int first = veltrane->CurrentLine();
    StepOver(*veltrane);
    Settle();
    EXPECT_GT(veltrane->CurrentLine(), first);
    EXPECT_EQ(veltrane->CurrentRoutine(), &veltrane->MainRoutine());
    EXPECT_EQ(veltrane->TemporaryBreakPoints().Count(), 0) << "cleared at the stop";

    // The block's END is its last executable line.
    while (veltrane->IsRunning() && veltrane->CurrentLine() != 7) {
        StepOver(*veltrane);
        Settle();
    }
    ASSERT_EQ(veltrane->CurrentLine(), 7);
    StepOver(*veltrane);
    Settle();
    EXPECT_FALSE(veltrane->IsRunning()) << "stepping from the last line leaves the main block";
}

TEST_F(DebugCommandsServerTest, StepOverARecursiveCallStopsInTheSameCall) {
    const std::string name = Unique("dbgcmd_rec");
    session->Execute("DROP PROCEDURE IF EXISTS " + name);
    session->Execute("CREATE PROCEDURE " + name +
                     "(IN n INT, INOUT acc INT)\n"
                     "BEGIN\n"
                     "  IF n > 0 THEN\n"
                     "    SET acc = acc + n;\n"
                     "    CALL " +
                     name +
                     "(n - 1, acc);\n"
                     "  END IF;\n"
                     "  SET acc = acc * 1;\n"
                     "END");
    // MySQL refuses recursive procedure calls while max_sp_recursion_depth is at its default of 0,
    // so the block raises it before the CALL.
    CompileMain("BEGIN\n"
                "  DECLARE a INT DEFAULT 0;\n"
                "  SET max_sp_recursion_depth = 10;\n"
                "  CALL " +
                name +
                "(3, a);\n"
                "  SET @a = a;\n"
                "END");
    const std::string qualified = "`" + settings.database + "`.`" + name + "`";
    veltrane->BreakPoints().Add(qualified, engine::rkProcedure, 5);
    veltrane->Start(false);
    ASSERT_TRUE(veltrane->IsRunning());
    ASSERT_EQ(veltrane->CallDepth(), 1);
    veltrane->BreakPoints().Clear();

    StepOver(*veltrane);
    Settle();
    ASSERT_TRUE(veltrane->IsRunning());
    EXPECT_EQ(veltrane->CallDepth(), 1) << "not inside the nested call";
    EXPECT_EQ(veltrane->CurrentLine(), 7);
    EXPECT_EQ(veltrane->EvaluateToText(u"n"), u"3");
    EXPECT_EQ(veltrane->EvaluateToText(u"acc"), u"6");
    veltrane->Stop(true);
    session->Execute("DROP PROCEDURE " + name);
}

TEST_F(DebugCommandsServerTest, RunToCursorStopsAtTheCaretLine) {
    CompileMain("BEGIN\n"
                "  SET @a = 1;\n"
                "  SET @b = 2;\n"
                "  SET @c = 3;\n"
                "END");
    AddRunToCursorBreakpoint(*veltrane, veltrane->MainRoutine(), 4);
    veltrane->Start(false);
    ASSERT_TRUE(veltrane->IsRunning());
    EXPECT_EQ(veltrane->CurrentLine(), 4);
    veltrane->Stop(true);
}

} // namespace
} // namespace app
