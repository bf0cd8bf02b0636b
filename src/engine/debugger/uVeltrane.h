// The debugger facade the user interface drives: programs, runs, stops and their errors.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/uContainers.h"
#include "core/uDataValues.h"
#include "core/uDBAConnection.h"
#include "core/uMultiNotifier.h"
#include "engine/debugger/uBreakPoints.h"
#include "engine/debugger/uDebugThread.h"
#include "engine/debugger/uSessionReset.h"
#include "engine/model/uMetadata.h"
#include "engine/server/uDBAProgram.h"
#include "platform/rtl/Exception.h"

namespace parser {
class TTokenizer;
}

namespace engine {

// The error of a run, or of a request that needs a paused run, raised on the user-interface thread.
RTL_DECLARE_EXCEPTION(EDebuggerException, rtl::Exception);

// The debugger as the user interface drives it: it owns the program of the connection, the
// breakpoints and the output messages, runs the main routine on a debug thread, decides at every hook
// whether the run stops, and evaluates expressions at a stop. Every operation belongs to the
// user-interface thread; the debug thread reaches the facade only through synchronous calls.
class TVeltrane {
public:
    using TVeltraneEvent = std::function<void(TVeltrane& sender)>;

    // The tick is called while the user-interface thread waits for the debug thread, so that the
    // window system stays served; the facade serves the debug thread's calls itself meanwhile.
    TVeltrane(std::shared_ptr<core::IDBAConnection> connection, TVeltraneEvent onPaused,
              TVeltraneEvent onStarted, TVeltraneEvent onStopped, TVeltraneEvent onTick,
              TVeltraneEvent onAfterResume);
    // Ends a run that still exists and waits for it, without calling back.
    ~TVeltrane();
    TVeltrane(const TVeltrane&) = delete;
    TVeltrane& operator=(const TVeltrane&) = delete;

    TDBAProgram& Program() const { return *program_; }
    TBreakPoints& BreakPoints() { return breakPoints_; }
    // Cleared at every stop and at the end of a run: run to cursor and step over live here.
    TBreakPoints& TemporaryBreakPoints() { return temporaryBreakPoints_; }
    // The debug thread runs between stops, or the user interface's statement runs on the session.
    bool Busy() const { return busy_.load() || sessionWork_.load(); }
    // Every output message of the facade and of its runs, delivered on the user-interface thread.
    core::TMultiNotifier& Messages() { return messages_; }

    // Whether a loaded procedure or function stays as it is for the next run (a tab of the user
    // interface shows it); every other one is read from the server again at the start of each run,
    // since it may have changed there. Without one, none stays.
    void SetKeepRoutine(std::function<bool(const TRoutine&)> keep) { keepRoutine_ = std::move(keep); }
    // How to ask the server to end the statement the session runs now, called on a thread of the
    // facade's own while another waits for that statement. Without it a stop waits for the statement.
    void SetCancelStatement(std::function<void()> cancel) { cancelStatement_ = std::move(cancel); }
    // A statement of the user interface (the SQL window's) runs on the session off this thread, which
    // serves the window system meanwhile: until EndSessionWork the facade is busy, so that no
    // debugging command and no evaluation reaches for the session, and Stop ends the statement.
    // Refused with "process not accessible" while busy. EndSessionWork may come from the statement's
    // thread, and more than once.
    void BeginSessionWork();
    void EndSessionWork();
    bool InSessionWork() const { return sessionWork_.load(); }
    // Returns at the first stop or when the run has already ended.
    void Start(bool step);
    // Resumes a stopped run without waiting.
    void Run();
    void StepInto();
    // The next hook stops.
    void Pause();
    // Also from another thread without waiting, as a lost-connection handler does during a run;
    // `connectionLost` says so in the output instead of an interruption by the user. A statement in
    // progress on the session, the run's or the user interface's, is asked to end at once.
    void Stop(bool wait, bool connectionLost = false);
    // Raises "process not accessible" without a run; else waits until it stops.
    void CheckPaused();

    bool IsRunning() const { return thread_ != nullptr; }
    // Where the run is; null, null and -1 without a run.
    TRoutine* CurrentRoutine() const;
    // Whether the stop is inside a stepped function: the user's statements there run inside the
    // function's statement, and are rolled back with it when it fails or the run is reset.
    bool StopsInsideAFunction() const;
    std::shared_ptr<IBlock> GetCurrentContext() const;
    int CurrentLine() const;
    // The call depth of the stop: 0 in the main routine, one more for each call inside it.
    int CallDepth() const { return program_->CallStack().Count(); }
    TRoutine& MainRoutine() const { return program_->MainRoutine(); }
    // Raises the error that stopped or ended the run, once.
    void CheckError();
    // At a stop on an error that a handler of a caller takes, in place of the error's box: the error
    // and that handler ("Taken by the EXIT handler of `p`: <error>"), which going on runs next;
    // empty at any other stop.
    std::string HandledError() const;

    // Evaluation at a stop, with a debugger that neither stops nor reports: "process not accessible"
    // without a run or while the run is busy.
    std::shared_ptr<core::IRODataValue> EvaluateExpression(std::u16string_view text);
    // "NULL" or the value's text; an error's message in place of the value.
    std::u16string EvaluateToText(std::u16string_view text);
    // DataValueToDisplayText of the value, cut for display; on an error its message when errors are
    // shown, else empty.
    std::u16string EvaluateForDisplay(std::u16string_view text, bool showErrors);

    void GetExecutableLines(const TRoutine& routine, core::TIntegerList& lines);
    // The expression under the character position of the text, for showing its value.
    std::u16string GetExpressionAt(std::u16string_view text, int position);

private:
    enum TRunMode : std::uint8_t { rmStep = 0, rmContinue = 1 };

    void ReloadLoadedRoutines();
    void Resume(TResumeMode mode);
    void WaitWhileBusy();
    // Serves the debug thread's calls and ticks until `done` holds.
    void WaitUntil(const std::function<bool()>& done);
    // Asks the server to end the statement in progress until EndCancel, again now and then, on the
    // canceller thread: a statement sent just after the first request would otherwise run to its end.
    void StartCancel();
    // EndCancel tells the canceller to end; FinishCancel waits until it has.
    void EndCancel();
    void FinishCancel();
    // Where the breakpoints of both lists stop in a routine, kept for the run. A breakpoint stops only
    // at its own line: one without a statement (a DECLARE, a comment, a blank) never stops.
    struct TRoutineStops {
        struct TStop {
            int Line;
            int MaxDepth;
        };
        std::uint64_t Generation = ~std::uint64_t(0); // of both lists when Stops were derived
        std::vector<TStop> Stops;
    };
    // On the debug thread, or on the user-interface thread while the debug thread waits at a hook.
    const TRoutineStops& StopsOf(const TRoutine& routine);
    // On the debug thread: whether the hook at the line can be a stop at all, so that only those reach
    // the user-interface thread.
    bool MayStop(const TRoutine& routine, int line);
    // The stop decision, on the user-interface thread.
    void OnBreak(TDebugThread& thread);
    bool IsBreakpointHit();
    void KeepRoutineConditions();
    void RestoreRoutineConditions();
    bool ScanBreakpoints(const TBreakPoints& list, const TRoutine& routine, int line, int depth);
    void OnThreadTerminate();
    // A reset ends the debugging session as the server ends one (see ResetSession), and tells in one
    // line what it undid.
    void ResetSessionOfTheRun();
    // On the debug thread: tells once per run of each function with breakpoints that the server runs
    // it inside a statement, where its breakpoints cannot stop.
    void NoteServerCalls(const std::vector<std::string>& functions, TRoutine& caller, IDebugger& debugger,
                         const std::shared_ptr<IStatement>& statement);
    // A message of the facade itself, for the main routine at a line of its first statement.
    void OutputMainMessage(TDebugMessageKind kind, const std::u16string& text, bool atEnd);
    void Notify(const TVeltraneEvent& event);

    std::shared_ptr<core::IDBAConnection> connection_;
    std::shared_ptr<ISchema> schema_;
    std::unique_ptr<TDBAProgram> program_;
    TVeltraneEvent onPaused_;
    TVeltraneEvent onStarted_;
    TVeltraneEvent onStopped_;
    TVeltraneEvent onTick_;
    TVeltraneEvent onAfterResume_;
    std::function<bool(const TRoutine&)> keepRoutine_;
    TBreakPoints breakPoints_;
    TBreakPoints temporaryBreakPoints_;
    core::TMultiNotifier messages_;
    std::unique_ptr<parser::TTokenizer> tokenizer_;
    std::atomic<TRunMode> runMode_{rmContinue};
    TExceptionInfo pendingError_;
    // The breakpoint conditions of this run that failed and were reported: each is reported once.
    std::vector<std::u16string> failedConditions_;
    // The functions of this run whose breakpoints NoteServerCalls told of: each is told once.
    std::vector<std::string> notedServerCalls_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> sessionWork_{false};
    // The user reset the run: its end undoes what it left of the session.
    bool resetByUser_ = false;
    TSessionAtStart sessionAtStart_;
    std::function<void()> cancelStatement_;
    // The canceller asks while cancelling_ holds; the mutex and the condition cut its pause short.
    std::mutex cancelMutex_;
    std::condition_variable cancelEnded_;
    bool cancelling_ = false;
    std::atomic<bool> cancellerDone_{true};
    std::thread canceller_;
    // The server's warning list as the routine left it, taken when the run hands over at a hook:
    // what is sent while the run waits (watches, conditions, the SQL window, completion) replaces
    // it, and the run leaves its own there again before its next round trip.
    struct TRoutineConditions {
        bool Kept;
        std::vector<TStoreProblem> Conditions;
        std::optional<TDBAProgram::TPendingCondition> Pending;
        std::uint64_t SentBefore;
    };
    std::optional<TRoutineConditions> routineConditions_;
    // Whether the user's statements at this stop have the session's own sql_select_limit back.
    bool selectLimitGivenBack_ = false;
    // Emptied at every start: a routine of the last run may be gone, and another at its address.
    std::unordered_map<const TRoutine*, TRoutineStops> routineStops_;
    // Declared last: a thread ends before what it uses goes. The one that ended is joined later,
    // because its end handler runs while the thread waits for it.
    std::unique_ptr<TDebugThread> thread_;
    std::unique_ptr<TDebugThread> endedThread_;
};

// The old routine was dropped and neither the new text nor the old one could be created again (the
// connection died in between, say): the routine is gone from the server, and its old text, exactly as
// the server kept it, is all that is left of it.
class ERoutineDropped : public rtl::Exception {
public:
    ERoutineDropped(const std::string& message, std::u16string oldText)
        : rtl::Exception(message), oldText_(std::move(oldText)) {}
    const char* ClassName() const override { return "ERoutineDropped"; }
    const std::u16string& OldText() const { return oldText_; }

private:
    std::u16string oldText_;
};

// Stores a routine's new text on the server in the routine's schema: drops the old routine and
// creates the new one. A text the server refuses (its syntax, or the right to create it for its
// definer) fails before the old routine is dropped; when the new text fails after the drop, the old
// text is created again exactly as the server gave it and the failure passes on, or ERoutineDropped
// when the old routine cannot be put back either. Both run under the sql_mode the routine has on the
// server (or was loaded with), as the server keeps the creating session's. The current database and
// sql_mode are the ones before the call afterwards, as far as the connection still allows.
// The new text goes with the line breaks the routine's text has on the server wherever its lines are
// unchanged, and LF elsewhere: a routine stored unedited is byte-identical on the server.
void StoreRoutine(core::IDBAConnection& connection, TRoutine& routine, std::u16string_view editedText);
// An edited text as it goes to the server: the line breaks the routine's text has there where its
// lines are unchanged, and LF elsewhere (everywhere for a routine never stored).
std::u16string WithServerLineBreaks(const TRoutine& routine, std::u16string_view text);

// The monitor callback delivered on the user-interface thread, whichever thread sends the SQL: a
// run sends its statements from the debug thread, and the monitor panel is a widget.
core::TSQLMonitorCallback SQLMonitorOnUserInterfaceThread(core::TSQLMonitorCallback callback);

// "NULL"; text values between single quotes (binary ones without); numbers with a fraction and bits
// as their SQL literal; any other value as the server's result shows it.
std::u16string DataValueToDisplayText(const core::IRODataValue& value);

// The longest text a value shows in the debugging windows: a list row, the evaluate box and a hint
// take seconds to lay out a line of some hundred thousand characters, and nobody reads it there.
inline constexpr std::size_t kMaxDisplayLength = 10000;
// The text cut to kMaxDisplayLength characters, followed by "..." and its whole length.
std::u16string CutForDisplay(std::u16string text);

} // namespace engine
