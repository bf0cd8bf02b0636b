// What the call stack, local variables, watch list and breakpoint list windows show.
#include <gtest/gtest.h>

#include "app/VeltraneServerFixture.h"
#include "app/views/fruBreakpoints.h"
#include "app/views/fruCallStack.h"
#include "app/views/fruLocalVariables.h"
#include "app/views/fruOutput.h"
#include "app/views/fruWatchList.h"
#include "engine/model/uDebugger.h"

namespace app {
namespace {

// Fixture for the texts the debugger windows show. It holds two procedure names, where p1 calls
// p2, so that a stop inside p2 gives a call stack of three levels with the main block at the
// bottom.
class DebuggingViewsTest : public VeltraneServerTest {
protected:
    // A failed ASSERT can leave a run stopped inside one of the procedures, so the run is ended
    // before they are dropped. The null checks cover a set-up that did not get as far as creating
    // the objects, and IF EXISTS covers tests that create neither procedure.
    void TearDown() override {
        if (veltrane && veltrane->IsRunning()) veltrane->Stop(true);
        if (session) session->Execute("DROP PROCEDURE IF EXISTS " + p1 + "; DROP PROCEDURE IF EXISTS " + p2);
    }

    void CreateProcedures() {
        session->Execute("DROP PROCEDURE IF EXISTS " + p1 + "; DROP PROCEDURE IF EXISTS " + p2);
        session->Execute("CREATE PROCEDURE " + p2 + "(IN s VARCHAR(10))\nBEGIN\n  SET @seen = s;\nEND");
        session->Execute("CREATE PROCEDURE " + p1 + "(IN n INT)\nBEGIN\n  CALL " + p2 + "('x');\nEND");
    }

    const std::string p1 = Unique("views_p1");
    const std::string p2 = Unique("views_p2");

    // What Output lists of a run of the main block.
    std::vector<TOutputLine> RunRecorded(const std::string& main) {
        // ASSERT_TRUE needs a function returning void, which Message is. A failure there leaves
        // Message alone, not the test, so the callers check the number of lines before indexing.
        struct TRecorder {
            void Message(const std::shared_ptr<core::IEvent>& event) {
                const auto message = std::dynamic_pointer_cast<engine::IDebuggMessageEvent>(event);
                ASSERT_TRUE(message);
                lines.push_back(OutputLine(*message));
            }
            std::vector<TOutputLine> lines;
        } recorder;
        // The handler keeps the address of a local object, so it must be removed before this
        // function returns. Messages are collected up to the return of Start, so the main block
        // has to run through without a stop.
        const auto handler = core::TEventHandler::Of<&TRecorder::Message>(&recorder);
        veltrane->Messages().AddHandler(handler);
        CompileMain(main);
        veltrane->Start(false);
        veltrane->Messages().RemoveHandler(handler);
        return recorder.lines;
    }

    std::string Qualified(const std::string& name) const {
        return "`" + settings.database + "`.`" + name + "`";
    }
};

// Folds text and line into one string, such as "<Main> @1", so that a whole stack can be compared
// at once.
std::vector<std::string> Texts(const std::vector<TCallStackLine>& lines) {
    std::vector<std::string> texts;
    for (const auto& line : lines)
        texts.push_back(line.text + " @" + std::to_string(line.line));
    return texts;
}

TEST_F(DebuggingViewsTest, CallStackListsTheCurrentRoutineItsCallersAndTheMainBlock) {
    // With no run the window still gets one line, a placeholder whose line number is -1.
    EXPECT_EQ(Texts(CallStackLines(*veltrane)), std::vector<std::string>{"<Process is not accessible> @-1"});

    CreateProcedures();
    CompileMain("BEGIN\n  SET @a = 1;\n  CALL " + p1 + "(5);\nEND");
    veltrane->Start(true);
    EXPECT_EQ(Texts(CallStackLines(*veltrane)), (std::vector<std::string>{"<Main> @1"}))
        << "a step start stops at BEGIN";

    veltrane->BreakPoints().Add(Qualified(p2), 1, 3);
    veltrane->Run();
    Settle();
    ASSERT_TRUE(veltrane->IsRunning());
    // The innermost routine comes first. p2 is stopped at its SET, and each caller shows the line
    // of its pending CALL, which is 3 in p1 and also 3 in the main block. Arguments appear as
    // literals, so the string is quoted and the number is not.
    const auto lines = CallStackLines(*veltrane);
    EXPECT_EQ(Texts(lines), (std::vector<std::string>{p2 + "('x') @3", p1 + "(5) @3", "<Main> @3"}));
    EXPECT_EQ(lines[2].routine, &veltrane->MainRoutine());
}

TEST_F(DebuggingViewsTest, LocalVariablesListTheInnermostBlockFirstAndHiddenOnesToo) {
    EXPECT_TRUE(LocalVariableLines(*veltrane).empty());
    CompileMain("BEGIN\n"
                "  DECLARE a INT DEFAULT 1;\n"
                "  DECLARE s VARCHAR(5) DEFAULT 'o';\n"
                "  BEGIN\n"
                "    DECLARE a INT DEFAULT 2;\n"
                "    SET s = 'in';\n"
                "  END;\n"
                "END");
    veltrane->BreakPoints().Add("", 0, 6);
    veltrane->Start(false);
    ASSERT_EQ(veltrane->CurrentLine(), 6);
    std::vector<std::u16string> texts;
    for (const auto& line : LocalVariableLines(*veltrane))
        texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"a: 2", u"a: 1", u"s: 'o'"}));
}

TEST_F(DebuggingViewsTest, WatchesShowDisabledInaccessibleValuesAndErrors) {
    // A disabled watch shows its own text whether or not a run is active, so that check comes
    // ahead of the one for an accessible process.
    EXPECT_EQ(WatchValueText(*veltrane, u"1+1", true), u"[process not accessible]");
    EXPECT_EQ(WatchValueText(*veltrane, u"1+1", false), u"<disabled>");
    CompileMain("BEGIN\n  DECLARE i INT DEFAULT 41;\n  SET i = i + 1;\nEND");
    veltrane->Start(true);
    // The start stops at BEGIN, and one step passes the DECLARE. The watch then gives 41 + 1 = 42;
    // had the SET already run, it would give 43.
    veltrane->StepInto();
    ASSERT_TRUE(veltrane->IsRunning());
    EXPECT_EQ(WatchValueText(*veltrane, u"i + 1", true), u"42");
    EXPECT_EQ(WatchValueText(*veltrane, u"i + 1", false), u"<disabled>");
    // An expression that fails yields the error as the watch's text, here recognised by the
    // unknown name in it.
    EXPECT_NE(WatchValueText(*veltrane, u"no_such_column", true).find(u"no_such_column"),
              std::u16string::npos);
}

TEST_F(DebuggingViewsTest, BreakpointRowsNameTheMainBlockAndQualifiedRoutines) {
    // No run is started, so the rows come from the breakpoint list alone, in the order of adding.
    veltrane->BreakPoints().Add("", 0, 3);
    veltrane->BreakPoints().Add("`db1`.`p1`", 1, 7).SetCondition(u"i > 2");
    veltrane->BreakPoints().Items(0).SetEnabled(false);
    const auto rows = BreakpointRows(*veltrane);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].module, "<Main>");
    EXPECT_EQ(rows[0].line, "3");
    EXPECT_FALSE(rows[0].enabled);
    // The backquotes around schema and routine are stripped for display.
    EXPECT_EQ(rows[1].module, "db1.p1");
    EXPECT_EQ(rows[1].condition, u"i > 2");
    // The row points at the list's own item, not at a copy.
    EXPECT_EQ(rows[1].breakpoint, &veltrane->BreakPoints().Items(1));
}

TEST_F(DebuggingViewsTest, OutputShowsEveryMessageOfARunWithItsImage) {
    const std::vector<TOutputLine> lines = RunRecorded("BEGIN\n"
                                                       "  CREATE TEMPORARY TABLE views_t (a INT);\n"
                                                       "  SELECT 1 UNION SELECT 2;\n"
                                                       "  DROP TEMPORARY TABLE views_t;\n"
                                                       "END");

    // One line for the start, one for each of the three statements, and one for the completion.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], (TOutputLine{"Debugging started", 2}));
    EXPECT_EQ(lines[1].imageIndex, 4);
    // The text after the bracket holds the elapsed time, which varies, so the prefix alone is
    // compared.
    EXPECT_EQ(lines[1].caption.rfind("0 row(s) affected (", 0), 0u) << lines[1].caption;
    EXPECT_EQ(lines[2].imageIndex, 3);
    EXPECT_EQ(lines[2].caption.rfind("2 row(s) returned (", 0), 0u) << lines[2].caption;
    EXPECT_NE(lines[2].caption.find(" sec) to view the data, use the Show results command"),
              std::string::npos);
    EXPECT_EQ(lines[3].imageIndex, 4);
    EXPECT_EQ(lines[4], (TOutputLine{"Debugging completed", 2}));
}

// A routine whose construct the grammar does not read runs on the server: Output says which, as
// information (the image of "Debugging started"), not as an error.
TEST_F(DebuggingViewsTest, ARoutineRunOnTheServerIsInformationNamingTheConstruct) {
    session->Execute("DROP PROCEDURE IF EXISTS " + p1);
    session->Execute("CREATE PROCEDURE " + p1 +
                     "()\nBEGIN\n  DECLARE n INT;\n  GET DIAGNOSTICS n = NUMBER;\nEND");
    const std::vector<TOutputLine> lines = RunRecorded("BEGIN\n  CALL " + p1 + "();\nEND");
    ASSERT_GE(lines.size(), 3u);
    // The notice follows "Debugging started", and its image is compared with that line's instead
    // of a fixed number.
    EXPECT_EQ(lines[1], (TOutputLine{"GET DIAGNOSTICS at line 4 is not stepped; PROCEDURE " + Qualified(p1) +
                                         " runs on the server",
                                     lines[0].imageIndex}));
}

} // namespace
} // namespace app
