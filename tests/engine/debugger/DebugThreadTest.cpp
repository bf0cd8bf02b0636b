/*
 * Runs programs on a debug thread while the test thread plays the user interface: it pumps the
 * queue, receives the stops and the output, and answers each stop with a resume mode. The first
 * fixture compiles real SQL and either holds the run at a hook or lets it go on at once, as the
 * test's isStop decides. The second replaces the program's run with a function of the test, which
 * calls the debugger directly and so can produce errors and messages in a chosen order. In both,
 * the handlers are set before the thread starts, and OnTerminate sets the flag that ends the
 * pumping.
 */
#include "engine/debugger/uDebugThread.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/uDBAConnection.h"
#include "engine/CompilerTestSupport.h"
#include "engine/DebugThreadTestSupport.h"
#include "engine/model/uMetadataImp.h"
#include "engine/model/uStatements.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Utf.h"
#include "support/ErrorText.h"

namespace engine {
namespace {

// A local loop of two passes.
constexpr const char* kLoop = "BEGIN\n"
                              "  DECLARE i INT DEFAULT 0;\n"
                              "  WHILE i < 2 DO\n"
                              "    SET i = i + 1;\n"
                              "  END WHILE;\n"
                              "END";

// A CASE without a matching branch fails three statement levels below the block.
constexpr const char* kDeepError = "BEGIN\n"
                                   "  DECLARE i INT DEFAULT 0;\n"
                                   "  WHILE i < 1 DO\n"
                                   "    IF i = 0 THEN\n"
                                   "      CASE i WHEN 5 THEN SET i = 9; END CASE;\n"
                                   "    END IF;\n"
                                   "  END WHILE;\n"
                                   "END";

// One hook as it was seen: its line, and its error as "class: message", or an empty text without
// an error.
struct TStop {
    int line;
    std::string error;
};

// Runs the compiled main routine on a debug thread; the test thread decides the stops.
class DebugThreadTest : public CompilerTest {
protected:
    // Whether a hook is a stop; the default stops at errors only.
    std::function<bool(TDebugThread&)> isStop = [](TDebugThread& thread) { return !thread.Error().Empty(); };

    // Starts the run with a hook handler that records each hook and then decides. Where isStop
    // says yes, nobody resumes the thread, so it stays held until the test calls Resume. Otherwise
    // it is released before the handler returns.
    void Start() {
        thread = std::make_unique<TDebugThread>(program, nullptr, nullptr, [this](TDebugThread& sender) {
            EXPECT_TRUE(rtl::IsMainThread());
            // Taken as a copy before the thread is resumed, so the record does not depend on what
            // the run does next.
            const TExceptionInfo error = sender.Error();
            stops.push_back(
                {sender.CurrentLine(), error.Empty() ? "" : error.ClassName + ": " + error.Message});
            if (isStop(sender))
                waiting = true;
            else
                sender.RequestResume(rmRun);
        });
        // Set before Start, so that even a run that ends at once is noticed.
        thread->OnTerminate = [this](rtl::TThread&) { ended = true; };
        thread->Start();
    }

    // Serves the thread until it waits at a stop or has ended.
    void WaitForStop() {
        // The hook handler runs on this thread from within the pumping. Blocking here in another
        // way would leave the debug thread waiting for an answer.
        PumpUntil([this] { return waiting || ended; });
    }

    void Resume(TResumeMode mode) {
        // Without clearing the flag, the next WaitForStop would return at once for the stop just
        // left.
        waiting = false;
        thread->RequestResume(mode);
    }

    // Gives the lines of all recorded hooks, including those that were released at once.
    std::vector<int> StopLines() const {
        std::vector<int> lines;
        for (const TStop& stop : stops)
            lines.push_back(stop.line);
        return lines;
    }

    std::unique_ptr<TDebugThread> thread;
    std::vector<TStop> stops;
    bool waiting = false;
    bool ended = false;
};

TEST_F(DebugThreadTest, StepsThroughEveryHookButTheRoutinesOwnBlock) {
    CompileMain(kLoop);
    isStop = [](TDebugThread&) { return true; };
    Start();
    std::vector<int> lines;
    // Waits once more after each resume, so the loop ends when the run does and not after a fixed
    // number of stops.
    for (WaitForStop(); !ended; WaitForStop()) {
        lines.push_back(thread->CurrentLine());
        EXPECT_EQ(thread->CurrentRoutine(), &program.MainRoutine());
        ASSERT_TRUE(thread->Context());
        // Seven hooks are expected; the limit breaks off a run that would go round for ever.
        ASSERT_LE(lines.size(), 20u);
        Resume(rmRun);
    }
    // Entering the BEGIN, the WHILE test three times around two SETs, leaving at END.
    EXPECT_EQ(lines, (std::vector<int>{1, 3, 4, 3, 4, 3, 6}));
    EXPECT_TRUE(thread->Error().Empty());
    // Once the run is over, no context or statement of it may be left to look at.
    EXPECT_FALSE(thread->Context());
    EXPECT_FALSE(thread->Statement());
}

TEST_F(DebugThreadTest, AHookThatIsNoStopGoesOnWithinTheHandOver) {
    CompileMain(kLoop);
    Start();
    // A single wait covers the whole run, because the default isStop holds only at errors and this
    // loop has none.
    WaitForStop();
    EXPECT_TRUE(ended);
    EXPECT_EQ(StopLines(), (std::vector<int>{1, 3, 4, 3, 4, 3, 6}));
    // The variable can still be read after the end: it started at 0 and was raised once in each of
    // the two passes.
    EXPECT_EQ(ValueText(*MainBlock()->FindLocalSymbol("i")->GetValue()), "2");
}

TEST_F(DebugThreadTest, AnErrorStopsOnceAtTheInnermostStatement) {
    CompileMain(kDeepError);
    Start();
    WaitForStop();
    ASSERT_FALSE(ended);
    EXPECT_EQ(thread->CurrentLine(), 5);
    // Going on lets the error travel out through the IF, the WHILE and the block, none of which
    // may report it again.
    Resume(rmRun);
    WaitForStop();
    EXPECT_TRUE(ended);
    const std::string error = "EDBAConnectionException: Error code: 1339, SQLState: 20000, Message: Case not "
                              "found for CASE statement";
    // Only the stop at the CASE carries the error, and the run's end does not raise it again.
    std::vector<std::string> errors;
    // The hooks on the way to the CASE are recorded too, so the ones without an error are left out
    // here.
    for (const TStop& stop : stops)
        if (!stop.error.empty()) errors.push_back(std::to_string(stop.line) + " " + stop.error);
    EXPECT_EQ(errors, std::vector<std::string>{"5 " + error});
    EXPECT_TRUE(thread->Error().Empty());
}

TEST_F(DebugThreadTest, TerminatingEndsTheRunWithoutFurtherHooksOrError) {
    CompileMain(kLoop);
    isStop = [](TDebugThread&) { return true; };
    Start();
    WaitForStop();
    ASSERT_EQ(StopLines(), std::vector<int>{1});
    // Ends the run from its first stop. The list of lines must stay at 1, which shows that no hook
    // came on the way out, not even the one at END.
    Resume(rmTerminate);
    WaitForStop();
    EXPECT_TRUE(ended);
    EXPECT_EQ(StopLines(), std::vector<int>{1});
    EXPECT_TRUE(thread->Error().Empty());
}

TEST_F(DebugThreadTest, DestroyingAWaitingThreadEndsItsRun) {
    CompileMain(kLoop);
    isStop = [](TDebugThread&) { return true; };
    Start();
    WaitForStop();
    // Nothing pumps the queue after this line, so the destructor itself has to release the held
    // thread, wait for its end and have OnTerminate called.
    thread.reset();
    EXPECT_TRUE(ended);
}

// A program whose run is a function of the test.
class TScriptedProgram : public TProgram {
public:
    TScriptedProgram(std::shared_ptr<ISchema> schema, core::TDataConverter* converter)
        : TProgram(std::move(schema), converter) {}
    // Runs on the debug thread in place of the main routine. The function has to be set before the
    // thread starts, as calling an empty one throws.
    void Run(const std::shared_ptr<IDebugger>& debugger) override { run(*debugger); }

    std::function<void(IDebugger&)> run;
};

class DebugThreadScriptedTest : public ::testing::Test {
protected:
    // Starts the scripted run, releases each hook at once and pumps until the end. Tests that need
    // to see the hooks build their own thread instead.
    void RunToEnd(const TDebugThread::TOutputEvent& onOutput = {}) {
        // The address handed over is that of the fixture's int, which only marks who sent the
        // messages. Inside the lambda the same name means the thread.
        thread = std::make_unique<TDebugThread>(program, &sender, onOutput,
                                                [](TDebugThread& sender) { sender.RequestResume(rmRun); });
        thread->OnTerminate = [this](rtl::TThread&) { ended = true; };
        thread->Start();
        PumpUntil([this] { return ended; });
    }

    // Declared before the program, which takes its address, so that it is built earlier and
    // destroyed later.
    core::TDataConverter converter;
    TScriptedProgram program{std::make_shared<TSchema>(), &converter};
    int sender = 0;
    std::unique_ptr<TDebugThread> thread;
    bool ended = false;
};

TEST_F(DebugThreadScriptedTest, AnErrorThatEndsTheRunUnreportedIsKept) {
    // Thrown past the debugger without a call of OnException, so no stop has shown it. The thread
    // has to keep it for whoever asks after the end.
    program.run = [](IDebugger&) { throw rtl::EConversionError("bad value"); };
    RunToEnd();
    EXPECT_EQ(thread->Error().ClassName, "EConversionError");
    EXPECT_EQ(thread->Error().Message, "bad value");
}

TEST_F(DebugThreadScriptedTest, AReturnEndingTheRunIsNoError) {
    // A RETURN leaves the routine as an exception too, but it belongs to the normal flow and must
    // not be kept as an error.
    program.run = [](IDebugger&) { throw EReturn(core::NullDataValue()); };
    RunToEnd();
    EXPECT_TRUE(thread->Error().Empty());
}

TEST_F(DebugThreadScriptedTest, OutputReachesItsHandlerOnTheUserInterfaceThread) {
    const auto alike = std::make_shared<const std::u16string>(u"alike");
    // Mixes texts given by value with one shared text posted twice under different kinds, to show
    // that both ways keep one common order.
    program.run = [&](IDebugger& debugger) {
        debugger.Output(mkError, u"warned", nullptr, nullptr, program.MainRoutine());
        debugger.OutputShared(mkWarning, alike, nullptr, program.MainRoutine());
        debugger.Output(mkInformation, u"told", nullptr, nullptr, program.MainRoutine());
        debugger.OutputShared(mkNote, alike, nullptr, program.MainRoutine());
    };
    std::vector<std::shared_ptr<TDebuggMessageEvent>> messages;
    RunToEnd([&](std::shared_ptr<TDebuggMessageEvent> message) {
        EXPECT_TRUE(rtl::IsMainThread());
        EXPECT_EQ(message->GetSender(), &sender);
        messages.push_back(std::move(message));
    });
    std::vector<std::pair<std::string, TDebugMessageKind>> seen;
    for (const auto& message : messages)
        seen.emplace_back(rtl::Utf16ToUtf8(message->GetText()), message->GetKind());
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::string, TDebugMessageKind>>{
                  {"warned", mkError}, {"alike", mkWarning}, {"told", mkInformation}, {"alike", mkNote}}));
    // A text posted alike is kept once.
    ASSERT_EQ(messages.size(), 4u);
    // Compares addresses, not contents: both messages must point at the very string that was
    // posted.
    EXPECT_EQ(&messages[1]->GetText(), alike.get());
    EXPECT_EQ(&messages[3]->GetText(), alike.get());
}

// A reply without rows goes as its counts and its statement's line, in its place among the other
// messages.
TEST_F(DebugThreadScriptedTest, ARowlessReplyReachesItsHandlerAsItsCounts) {
    // The first number is the statement's line, which the message must carry; no stop is needed to
    // learn it.
    const auto statement = std::make_shared<TDOStatement>(std::make_shared<TDebugInfo>(12, 13),
                                                          std::make_shared<TLiteral>(core::NullDataValue()));
    program.run = [&](IDebugger& debugger) {
        debugger.Output(mkInformation, u"before", nullptr, nullptr, program.MainRoutine());
        // Seven rows, two warnings and 15 milliseconds, passed as plain counts without a result
        // object.
        debugger.OutputRowless({7, 2, 15}, statement, program.MainRoutine());
        debugger.Output(mkInformation, u"after", nullptr, nullptr, program.MainRoutine());
    };
    std::vector<std::string> seen;
    RunToEnd([&](std::shared_ptr<TDebuggMessageEvent> message) {
        EXPECT_TRUE(rtl::IsMainThread());
        EXPECT_EQ(message->GetRoutineName(), program.MainRoutine().Name());
        const std::shared_ptr<core::IQueryResult> result = message->GetQueryResult();
        // Only the reply without rows carries a result. The text messages around it are noted and
        // the handler ends here for them.
        if (!result) return seen.push_back(rtl::Utf16ToUtf8(message->GetText()));
        EXPECT_EQ(message->GetKind(), mkQueryResult);
        EXPECT_EQ(message->GetLine(), 12);
        EXPECT_FALSE(result->HasResultSet());
        seen.push_back("rows " + std::to_string(result->RowCount()) + ", warnings " +
                       std::to_string(result->WarningCount()) + ", " +
                       std::to_string(result->ExecutionTime()) + " ms");
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"before", "rows 7, warnings 2, 15 ms", "after"}));
}

// Messages wait for the user-interface thread together, yet keep their places around the stops; a
// handler that fails loses none of the messages after it, and its error reaches the queue's handler.
TEST_F(DebugThreadScriptedTest, MessagesComeInOrderWithTheStopsAndPastAFailingHandler) {
    const auto statement = std::make_shared<TCompositeStatement>();
    program.run = [&](IDebugger& debugger) {
        for (const char16_t* text : {u"a", u"fails", u"b"})
            debugger.Output(mkInformation, text, nullptr, nullptr, program.MainRoutine());
        // Causes a hook in the middle of the output. The three messages before it must be
        // delivered ahead of the stop and the one after it behind, even though messages are passed
        // on in groups.
        debugger.BeforeStatement(program.MainRoutine(), nullptr, statement);
        debugger.Output(mkInformation, u"c", nullptr, nullptr, program.MainRoutine());
    };
    std::vector<std::u16string> seen;
    std::vector<std::string> errors;
    // Receives what a queued call throws. The error comes as a pointer, so it is thrown again to
    // read its message.
    rtl::SetQueuedErrorHandler([&](std::exception_ptr error) {
        errors.push_back(testsupport::ErrorMessageOf([&] { std::rethrow_exception(error); }));
    });
    // The queue's handler is global and refers to a local vector. It is taken away again however
    // the test ends, and before that vector goes, because this guard was declared later.
    const rtl::ScopeExit noHandler([] { rtl::SetQueuedErrorHandler({}); });
    thread = std::make_unique<TDebugThread>(
        program, nullptr,
        [&](std::shared_ptr<TDebuggMessageEvent> message) {
            // Noted before the throw, so the failing message still takes its place in the
            // sequence.
            seen.push_back(message->GetText());
            if (message->GetText() == u"fails") throw rtl::Exception("handler failed");
        },
        [&](TDebugThread& sender) {
            seen.push_back(u"stop");
            sender.RequestResume(rmRun);
        });
    thread->OnTerminate = [this](rtl::TThread&) { ended = true; };
    thread->Start();
    PumpUntil([this] { return ended; });
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"a", u"fails", u"b", u"stop", u"c"}));
    EXPECT_EQ(errors, std::vector<std::string>{"handler failed"});
}

// A later error must stop even when it happens to be created where an earlier, reported one lived.
TEST_F(DebugThreadScriptedTest, EachNewErrorIsReported) {
    auto statement = std::make_shared<TCompositeStatement>();
    int reported = 0;
    program.run = [&](IDebugger& debugger) {
        for (int i = 0; i < 3; ++i) {
            try {
                throw rtl::Exception("again");
            } catch (rtl::Exception& error) {
                // Starts as true, so that the check below proves the debugger changed it: a
                // reported error is not swallowed but goes on its way.
                bool handled = true;
                debugger.OnException(error, program.MainRoutine(), handled, statement);
                EXPECT_FALSE(handled);
                // The same error reported a second time, as happens when it passes an outer
                // statement, must not stop the run again. Six calls therefore give three stops.
                debugger.OnException(error, program.MainRoutine(), handled, statement);
            }
        }
    };
    thread = std::make_unique<TDebugThread>(program, nullptr, nullptr, [&](TDebugThread& sender) {
        if (!sender.Error().Empty()) ++reported;
        sender.RequestResume(rmRun);
    });
    thread->OnTerminate = [this](rtl::TThread&) { ended = true; };
    thread->Start();
    PumpUntil([this] { return ended; });
    EXPECT_EQ(reported, 3);
}

// The first six exceptions only carry control, such as leaving a loop, a block or a routine. A
// general exception and a MySQL error must not be taken for one of them, or the debugger would
// pass over real errors.
TEST(FlowControlExceptionTest, ClassNamesCountIgnoringCase) {
    EXPECT_TRUE(IsFlowControlException(EBreak("")));
    EXPECT_TRUE(IsFlowControlException(EContinue("")));
    EXPECT_TRUE(IsFlowControlException(ELeave("")));
    EXPECT_TRUE(IsFlowControlException(EReset()));
    EXPECT_TRUE(IsFlowControlException(EReturn(core::NullDataValue())));
    EXPECT_TRUE(IsFlowControlException(EExitBlock(1)));
    EXPECT_FALSE(IsFlowControlException(rtl::Exception("x")));
    EXPECT_FALSE(IsFlowControlException(core::EDBAConnectionException("x", 1062, "23000")));
}

} // namespace
} // namespace engine
