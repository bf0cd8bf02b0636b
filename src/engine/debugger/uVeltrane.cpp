#include "engine/debugger/uVeltrane.h"

#include "core/uDataTypes.h"
#include "core/uMySQLTypes.h"
#include "core/uStringUtils.h"
#include "engine/debugger/uDebugMessages.h"
#include "engine/debugger/uSessionReset.h"
#include "engine/local/uCompiler.h"
#include "engine/local/uExpressionInterpreter.h"
#include "engine/model/uMetadataImp.h"
#include "engine/server/uDBAExpressionBuilder.h"
#include "engine/server/uDBAInterpreter.h"
#include "engine/server/uDBARoutineCall.h"
#include "parser/uMySqlGrammar.h"
#include "parser/uTokenizer.h"
#include "parser/uTokens.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Threads.h"
#include "platform/rtl/Utf.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

namespace {

// How long a wait for the debug thread serves its calls before the tick runs again.
constexpr std::uint32_t kWaitSliceMs = 10;
// How often a statement that goes on after the server was asked to end it is asked again.
constexpr std::chrono::milliseconds kCancelRepeat{1000};

const char* const kProcessNotAccessible = "process not accessible";

int FirstStatementLine(const TRoutine& routine, bool atEnd) {
    const auto statements = routine.Block()->GetStatements();
    // A main routine without statements has no line to show.
    if (statements->Count() == 0) return -1;
    const auto info = statements->GetStatement(0)->GetDebugInfo();
    if (!info) return -1;
    return atEnd ? info->GetEndLine() : info->GetBeginLine();
}

bool InDepth(int maxDepth, int depth) {
    return maxDepth < 0 || depth <= maxDepth;
}

} // namespace

TVeltrane::TVeltrane(std::shared_ptr<core::IDBAConnection> connection, TVeltraneEvent onPaused,
                     TVeltraneEvent onStarted, TVeltraneEvent onStopped, TVeltraneEvent onTick,
                     TVeltraneEvent onAfterResume)
    : connection_(std::move(connection)), schema_(std::make_shared<TSchema>()),
      onPaused_(std::move(onPaused)), onStarted_(std::move(onStarted)), onStopped_(std::move(onStopped)),
      onTick_(std::move(onTick)), onAfterResume_(std::move(onAfterResume)), messages_(this) {
    RTL_ASSERT(connection_);
    program_ = std::make_unique<TDBAProgram>(schema_, connection_);
    // A routine loaded during a run that does not compile runs on the server instead.
    program_->SetRaiseCompileErrors(false);
    program_->SetOnServerCalls([this](const std::vector<std::string>& functions, TRoutine& caller,
                                      IDebugger& debugger, const std::shared_ptr<IStatement>& statement) {
        NoteServerCalls(functions, caller, debugger, statement);
    });
    // Made now, not on first use, which could come from both threads of a run at once.
    program_->MainRoutine();
    if (auto* guard = dynamic_cast<core::IDBARunGuard*>(connection_.get()))
        guard->SetRunBusy([this] { return Busy(); });
}

TVeltrane::~TVeltrane() {
    // The application may be half gone: none of its callbacks while the run ends.
    onPaused_ = onStarted_ = onStopped_ = onTick_ = onAfterResume_ = nullptr;
    if (auto* guard = dynamic_cast<core::IDBARunGuard*>(connection_.get())) guard->SetRunBusy(nullptr);
    if (thread_) {
        const bool running = busy_;
        Resume(rmTerminate);
        if (running) StartCancel();
        WaitWhileBusy();
    }
    FinishCancel();
    endedThread_.reset();
}

void TVeltrane::Notify(const TVeltraneEvent& event) {
    if (event) event(*this);
}

void TVeltrane::Start(bool step) {
    if (thread_) throw EDebuggerException("Debugging process is already started");
    if (sessionWork_) throw EDebuggerException(kProcessNotAccessible);
    // A request to end the last run's statement must not reach this run's.
    FinishCancel();
    endedThread_.reset();
    connection_->UseDatabase(connection_->GetDatabase());
    sessionAtStart_ = ReadSessionAtStart(*connection_);
    program_->SessionUser() = sessionAtStart_.User;
    ReloadLoadedRoutines();
    runMode_ = step ? rmStep : rmContinue;
    pendingError_.Clear();
    failedConditions_.clear();
    notedServerCalls_.clear();
    selectLimitGivenBack_ = false;
    ClearServerWarningsAskingAhead(*program_);
    program_->PendingServerConditions().reset();
    program_->HeldWarnings().reset();
    routineStops_.clear();
    thread_ = std::make_unique<TDebugThread>(
        *program_, this,
        [this](std::shared_ptr<TDebuggMessageEvent> message) { messages_.NotifyEvent(std::move(message)); },
        [this](TDebugThread& thread) { OnBreak(thread); },
        [this](const TRoutine& routine, int line) { return MayStop(routine, line); });
    thread_->OnTerminate = [this](rtl::TThread&) { OnThreadTerminate(); };
    // The thread reaches this thread only when it is served below, so what follows comes first.
    thread_->Start();
    busy_ = true;
    Notify(onStarted_);
    OutputMainMessage(mkInformation, u"Debugging started", false);
    WaitWhileBusy();
}

void TVeltrane::ReloadLoadedRoutines() {
    std::vector<TRoutine*> loaded;
    for (int i = 0; i < program_->ProcedureCount(); ++i)
        loaded.push_back(&program_->Procedures(i));
    for (int i = 0; i < program_->FunctionCount(); ++i)
        loaded.push_back(&program_->Functions(i));
    for (TRoutine* routine : loaded) {
        if (keepRoutine_ && keepRoutine_(*routine)) continue;
        try {
            // Compiled again only when its text changed.
            routine->Reload(false);
        } catch (const data::EAbort&) {
            throw;
        } catch (const rtl::Exception&) {
            // Gone from the server or no longer readable: loaded on its first call, or run there.
            program_->RemoveRoutine(*routine);
        }
    }
}

void TVeltrane::Run() {
    CheckPaused();
    runMode_ = rmContinue;
    Resume(rmRun);
}

void TVeltrane::StepInto() {
    CheckPaused();
    runMode_ = rmStep;
    Resume(rmRun);
    WaitWhileBusy();
}

void TVeltrane::Pause() {
    runMode_ = rmStep;
    WaitWhileBusy();
}

void TVeltrane::Stop(bool wait, bool connectionLost) {
    // A lost-connection handler stops the run from the debug thread, inside the statement that lost
    // it: the stop belongs to the user-interface thread, and waiting there would wait for itself.
    if (!rtl::IsMainThread()) {
        RTL_ASSERT_MSG(!wait, "only the user-interface thread waits for a run to stop");
        rtl::Synchronize([this, connectionLost] { Stop(false, connectionLost); });
        return;
    }
    // A lost connection ends every statement by itself.
    const bool cancel = !connectionLost;
    // The user interface's statement ends first: the run's end may need the session it holds. Its
    // own thread tells when it is over, and only then may anything else be sent.
    if (sessionWork_ && cancel) {
        StartCancel();
        WaitUntil([this] { return !sessionWork_; });
        FinishCancel();
    }
    if (!thread_ || thread_->GetResumeMode() == rmTerminate) return;
    const bool running = busy_;
    resetByUser_ = !connectionLost;
    Resume(rmTerminate);
    // What ran before the stop is told before it, though its messages still wait for this thread;
    // only the statement running at the stop may end after it.
    thread_->DeliverOutput();
    OutputMainMessage(mkError,
                      connectionLost ? u"Debugging interrupted: the connection to the server was lost"
                                     : u"Debugging interrupted by user",
                      true);
    // The statement the run is in ends now rather than when the server is done with it.
    if (running && cancel) StartCancel();
    if (!wait) return;
    WaitWhileBusy();
    FinishCancel();
}

void TVeltrane::BeginSessionWork() {
    if (Busy()) throw EDebuggerException(kProcessNotAccessible);
    if (thread_ && program_->CallStack().Count() > 0 && !selectLimitGivenBack_) {
        GiveBackSelectLimit(*connection_);
        selectLimitGivenBack_ = true;
    }
    sessionWork_ = true;
}

void TVeltrane::EndSessionWork() {
    sessionWork_ = false;
}

void TVeltrane::StartCancel() {
    if (!cancelStatement_) return;
    {
        std::lock_guard lock(cancelMutex_);
        if (cancelling_) return;
    }
    FinishCancel();
    {
        std::lock_guard lock(cancelMutex_);
        cancelling_ = true;
    }
    cancellerDone_ = false;
    canceller_ = std::thread([this, cancel = cancelStatement_] {
        std::unique_lock lock(cancelMutex_);
        while (cancelling_) {
            lock.unlock();
            try {
                cancel();
            } catch (const std::exception&) {
                // The server could not be asked: the statement runs to its end, as it would without.
            }
            lock.lock();
            cancelEnded_.wait_for(lock, kCancelRepeat, [this] { return !cancelling_; });
        }
        cancellerDone_ = true;
    });
}

void TVeltrane::EndCancel() {
    {
        std::lock_guard lock(cancelMutex_);
        cancelling_ = false;
    }
    cancelEnded_.notify_all();
}

void TVeltrane::FinishCancel() {
    EndCancel();
    // A request under way takes a connect and a round trip at most.
    WaitUntil([this] { return cancellerDone_.load(); });
    if (canceller_.joinable()) canceller_.join();
}

void TVeltrane::CheckPaused() {
    if (!thread_ || sessionWork_) throw EDebuggerException(kProcessNotAccessible);
    WaitWhileBusy();
}

void TVeltrane::Resume(TResumeMode mode) {
    // The error of the stop being left is no longer pending, as at every later hook that is no stop.
    if (mode == rmRun) pendingError_.Clear();
    if (mode == rmRun)
        RestoreRoutineConditions();
    else
        routineConditions_.reset();
    if (std::exchange(selectLimitGivenBack_, false) && mode == rmRun) {
        try {
            LiftSelectLimit(*connection_);
        } catch (const rtl::Exception&) {
            // The session failed: the run's next round trip reports it, at its statement.
        }
    }
    // A lost connection's handler stopped the run meanwhile: the stop stands.
    if (mode == rmRun && thread_->GetResumeMode() == rmTerminate) return;
    thread_->RequestResume(mode);
    busy_ = true;
    Notify(onAfterResume_);
}

void TVeltrane::WaitWhileBusy() {
    // Busy, not the thread's own state: it changes only here, once the stop decision has been made.
    WaitUntil([this] { return !thread_ || !busy_; });
}

void TVeltrane::WaitUntil(const std::function<bool()>& done) {
    while (!done()) {
        rtl::CheckSynchronize(kWaitSliceMs);
        if (!done()) Notify(onTick_);
    }
}

const TVeltrane::TRoutineStops& TVeltrane::StopsOf(const TRoutine& routine) {
    TRoutineStops& stops = routineStops_[&routine];
    // Read before the places: a change in between only derives them once more.
    const std::uint64_t generation = breakPoints_.Generation() + temporaryBreakPoints_.Generation();
    if (stops.Generation == generation) return stops;
    stops.Generation = generation;
    stops.Stops.clear();
    for (const TBreakPoints* list : {&breakPoints_, &temporaryBreakPoints_}) {
        for (const TStopPlace& place : list->EnabledPlaces()) {
            if (place.RoutineKind != routine.Kind() || !core::SameText(place.RoutineName, routine.Name()))
                continue;
            stops.Stops.push_back({place.Line, place.MaxDepth});
        }
    }
    return stops;
}

bool TVeltrane::MayStop(const TRoutine& routine, int line) {
    if (runMode_.load() == rmStep) return true;
    if (!breakPoints_.AnyEnabled() && !temporaryBreakPoints_.AnyEnabled()) return false;
    const int depth = program_->CallStack().Count();
    const auto& stops = StopsOf(routine).Stops;
    return std::any_of(stops.begin(), stops.end(), [&](const TRoutineStops::TStop& stop) {
        return stop.Line == line && InDepth(stop.MaxDepth, depth);
    });
}

void TVeltrane::OnBreak(TDebugThread& thread) {
    if (thread.GetResumeMode() == rmTerminate) return;
    bool stop = false;
    {
        // The thread waits here for the decision: until it is made, the connection is this thread's
        // (for the routine's conditions and the breakpoints' own).
        const bool wasBusy = busy_.exchange(false);
        const rtl::ScopeExit restoreBusy([&] { busy_ = wasBusy; });
        KeepRoutineConditions();
        pendingError_ = thread.Error();
        stop = runMode_ == rmStep || IsBreakpointHit() || !pendingError_.Empty() ||
               !thread.HandledError().empty();
    }
    if (stop) {
        busy_ = false;
        temporaryBreakPoints_.Clear();
        // The user, or another session, may make a table a view before the run goes on.
        program_->FoldedIntoObjects().Forget();
        Notify(onPaused_);
        return;
    }
    // No stop: the thread goes on as soon as this returns. Run would wait for a stop that is not one.
    runMode_ = rmContinue;
    Resume(rmRun);
}

void TVeltrane::KeepRoutineConditions() {
    TDBAProgram& program = *program_;
    // A list still to be left again is the routine's; the server's is not.
    std::vector<TStoreProblem> conditions;
    try {
        // The output is complete at a stop.
        FlushHeldWarnings(program);
        // What the stop shows of the session is the routine's list.
        LeavePendingList(program);
    } catch (const rtl::Exception&) {
        // The session failed: the run's next round trip reports it, at its statement.
    }
    if (program.PendingServerConditions()) {
        conditions = *program.PendingServerConditions();
    } else {
        try {
            conditions = KeptWarnings(*connection_, program);
        } catch (const rtl::Exception&) {
            // The session failed: the run's next round trip reports it, at its statement.
        }
    }
    routineConditions_ = TRoutineConditions{program.ServerWarningsKept(), std::move(conditions),
                                            program.PendingCondition(), core::SentSQLCount()};
}

void TVeltrane::RestoreRoutineConditions() {
    auto kept = std::exchange(routineConditions_, std::nullopt);
    if (!kept || core::SentSQLCount() == kept->SentBefore) return;
    // Left by the run itself before its next round trip: a connection lost meanwhile is the run's.
    program_->SetServerWarningsKept(kept->Kept);
    program_->PendingCondition() = std::move(kept->Pending);
    program_->PendingServerConditions() = std::move(kept->Conditions);
}

bool TVeltrane::IsBreakpointHit() {
    const TRoutine* routine = thread_->CurrentRoutine();
    if (!routine) return false;
    const int line = thread_->CurrentLine();
    const int depth = program_->CallStack().Count();
    return ScanBreakpoints(breakPoints_, *routine, line, depth) ||
           ScanBreakpoints(temporaryBreakPoints_, *routine, line, depth);
}

bool TVeltrane::ScanBreakpoints(const TBreakPoints& list, const TRoutine& routine, int line, int depth) {
    for (int i = 0; i < list.Count(); ++i) {
        const TBreakPoint& point = list.Items(i);
        if (!point.Enabled() || !InDepth(point.MaxDepth(), depth)) continue;
        if (!point.Matches(routine.Name(), routine.Kind(), line)) continue;
        if (point.Condition().empty()) return true;
        try {
            if (IsTrue(*EvaluateExpression(point.Condition()))) return true;
        } catch (const rtl::Exception& error) {
            // A loop passes the line again and again: the stop stays, the message comes once.
            if (std::ranges::find(failedConditions_, point.Condition()) != failedConditions_.end())
                return true;
            failedConditions_.push_back(point.Condition());
            pendingError_ = {rtl::Format("Invalid breakpoint condition: %s. Error message: %s",
                                         rtl::Utf16ToUtf8(point.Condition()), error.Message()),
                             error.ClassName()};
            return true;
        }
    }
    return false;
}

void TVeltrane::OnThreadTerminate() {
    pendingError_ = thread_->Error();
    endedThread_ = std::move(thread_);
    busy_ = false;
    EndCancel();
    temporaryBreakPoints_.Clear();
    if (std::exchange(resetByUser_, false)) ResetSessionOfTheRun();
    if (endedThread_->EndedByError())
        OutputMainMessage(mkError, u"Debugging completed with an error", true);
    else
        OutputMainMessage(mkInformation, u"Debugging completed", true);
    Notify(onStopped_);
}

void TVeltrane::ResetSessionOfTheRun() {
    // A request to end the run's statement must not reach the reset's.
    FinishCancel();
    const std::string database = connection_->GetDatabase();
    const TSessionReset reset = ResetSession(
        *connection_, sessionAtStart_,
        database.empty() ? std::string() : program_->IdentifierManager().QuoteIdentifier(database));
    if (!reset.Text.empty())
        OutputMainMessage(reset.Failed ? mkError : mkInformation, rtl::Utf8ToUtf16(reset.Text), true);
}

void TVeltrane::NoteServerCalls(const std::vector<std::string>& functions, TRoutine& caller,
                                IDebugger& debugger, const std::shared_ptr<IStatement>& statement) {
    // The user's own evaluations at a stop say nothing.
    if (&debugger != static_cast<IDebugger*>(thread_.get()) || !breakPoints_.AnyEnabled()) return;
    const core::TIdentifierManager& names = program_->IdentifierManager();
    const std::string schema = GetRoutineSchema(caller);
    const std::vector<TStopPlace> places = breakPoints_.EnabledPlaces();
    for (const std::string& function : functions) {
        const std::string name = names.QuotedQualifiedName(function, schema);
        const auto same = [&name](const std::string& other) { return core::SameText(other, name); };
        if (std::ranges::any_of(notedServerCalls_, same)) continue;
        const auto place = std::ranges::find_if(places, [&](const TStopPlace& place) {
            return place.RoutineKind == rkFunction && same(place.RoutineName);
        });
        if (place == places.end()) continue;
        notedServerCalls_.push_back(name);
        debugger.Output(
            mkNote,
            rtl::Utf8ToUtf16(rtl::Format("%s %s has breakpoints, but the server runs it inside this "
                                         "statement, where they do not stop",
                                         RoutineKindWord(rkFunction), place->RoutineName)),
            nullptr, statement, caller);
    }
}

void TVeltrane::OutputMainMessage(TDebugMessageKind kind, const std::u16string& text, bool atEnd) {
    TRoutine& main = MainRoutine();
    messages_.NotifyEvent(TDebuggMessageEvent::Make(this, nullptr, FirstStatementLine(main, atEnd),
                                                    main.Kind(), main.Name(), text, kind));
}

TRoutine* TVeltrane::CurrentRoutine() const {
    return thread_ ? thread_->CurrentRoutine() : nullptr;
}

bool TVeltrane::StopsInsideAFunction() const {
    return thread_ && RunsInAFunction(*program_);
}

std::shared_ptr<IBlock> TVeltrane::GetCurrentContext() const {
    return thread_ ? thread_->Context() : nullptr;
}

int TVeltrane::CurrentLine() const {
    return thread_ ? thread_->CurrentLine() : -1;
}

std::string TVeltrane::HandledError() const {
    return thread_ ? thread_->HandledError() : std::string();
}

void TVeltrane::CheckError() {
    if (pendingError_.Empty()) return;
    const std::string text = pendingError_.Message.empty() ? pendingError_.ClassName : pendingError_.Message;
    pendingError_.Clear();
    throw EDebuggerException(text);
}

std::shared_ptr<core::IRODataValue> TVeltrane::EvaluateExpression(std::u16string_view text) {
    TRoutine* routine = CurrentRoutine();
    if (!routine || Busy()) throw EDebuggerException(kProcessNotAccessible);
    const auto context = thread_->Context();
    TDBAExpressionBuilder builder(*program_, context);
    const auto expression = CompileExpression(text, parser::TMySqlGrammar::StaticClass(), builder);
    // What the user's own expression raises is no condition of the routine: neither what it says of
    // text read as a number, nor what takes a handler at the level of the stop.
    std::vector<TStoreProblem>& storeWarnings = routine->Program().StoreWarnings();
    std::optional<int>& depth = program_->UsersEvaluationDepth();
    const rtl::ScopeExit endEvaluation([&storeWarnings, pending = storeWarnings.size(), &depth,
                                        outer = std::exchange(depth, program_->CallStack().Count())] {
        storeWarnings.erase(storeWarnings.begin() + static_cast<std::ptrdiff_t>(pending),
                            storeWarnings.end());
        depth = outer;
    });
    return EvaluateInContext(*routine, context, CreateNullDebugger(), expression);
}

std::u16string TVeltrane::EvaluateToText(std::u16string_view text) {
    try {
        const auto value = EvaluateExpression(text);
        return value->IsNull() ? u"NULL" : core::VariantToWideString(value->AsWideString());
    } catch (const rtl::Exception& error) {
        return rtl::Utf8ToUtf16(error.Message());
    }
}

std::u16string TVeltrane::EvaluateForDisplay(std::u16string_view text, bool showErrors) {
    try {
        return CutForDisplay(DataValueToDisplayText(*EvaluateExpression(text)));
    } catch (const rtl::Exception& error) {
        return showErrors ? rtl::Utf8ToUtf16(error.Message()) : std::u16string();
    }
}

void TVeltrane::GetExecutableLines(const TRoutine& routine, core::TIntegerList& lines) {
    program_->GetExecutableLines(routine, lines);
}

std::u16string TVeltrane::GetExpressionAt(std::u16string_view text, int position) {
    if (!tokenizer_) {
        tokenizer_ = std::make_unique<parser::TTokenizer>();
        parser::TMySqlGrammar::StaticClass().NewGrammar()->SetupTokenizer(*tokenizer_);
    }
    parser::TCompositeToken tokens;
    tokenizer_->Tokenize(tokens, text);
    return parser::GetExpressionAtPosition(tokens, position);
}

namespace {

// The server's answer to a CREATE whose routine exists already.
constexpr int kErrorRoutineExists = 1304;

// Runs a routine's text while the old routine still stands. The server checks the text's syntax and
// the right to create it for its definer before it finds the name taken, so a text it would refuse
// fails here and the old routine stays. False when the name was taken.
bool CreateBesideOld(core::IDBAConnection& connection, const std::string& text) {
    try {
        connection.ExecSQL(text);
        return true;
    } catch (const core::EDBAConnectionException& error) {
        if (error.ErrorCode() != kErrorRoutineExists) throw;
        return false;
    }
}

// Runs `create` after the old routine was dropped; when it fails the old text goes back, and when
// that fails too the routine is reported gone, with its old text.
template <typename TCreate>
void CreateInPlaceOf(core::IDBAConnection& connection, const TRoutine& routine, TCreate create,
                     const std::u16string& oldText) {
    try {
        create();
    } catch (const rtl::Exception&) {
        try {
            connection.ExecSQL(rtl::Utf16ToUtf8(oldText));
        } catch (const rtl::Exception& error) {
            throw ERoutineDropped(
                rtl::Format("%s %s was dropped and could not be re-created: %s. Its old text is kept to be "
                            "stored again.",
                            RoutineKindWord(routine.Kind()), routine.Name(), error.Message()),
                oldText);
        }
        throw;
    }
}

// Whether the routine is still on the server with the old text.
bool StillStands(core::IDBAConnection& connection, const TRoutine& routine, const std::u16string& oldText) {
    try {
        return LoadRawRoutineText(connection, routine.Name(), routine.Kind()) == oldText;
    } catch (const rtl::Exception&) {
        return false;
    }
}

// Replaces the old routine by the new text. The text runs first beside the old routine, so that
// the old one is dropped only for a text the server takes.
void ReplaceRoutine(core::IDBAConnection& connection, const TRoutine& routine, const std::string& newText,
                    const std::u16string& oldText) {
    const bool nameTaken = !CreateBesideOld(connection, newText);
    // Otherwise it replaced the old routine (OR REPLACE), or it made one of another name or stood
    // aside for the old one (IF NOT EXISTS): storing replaces the old routine all the same, and the
    // text runs again where it stood aside.
    if (!nameTaken && !StillStands(connection, routine, oldText)) return;
    DropRoutine(connection, routine.Name(), routine.Kind());
    CreateInPlaceOf(
        connection, routine,
        [&] {
            if (nameTaken)
                connection.ExecSQL(newText);
            else
                CreateBesideOld(connection, newText);
        },
        oldText);
}

} // namespace

std::u16string WithServerLineBreaks(const TRoutine& routine, std::u16string_view text) {
    TLineBreaks written;
    const std::u16string lines = core::WideTrimSpaces(SplitLineBreaks(text, written));
    const TLineBreaks breaks = CarryLineBreaks(routine.Text(), routine.ServerLineBreaks(), lines);
    return rtl::Utf8ToUtf16(WithLineBreaks(rtl::Utf16ToUtf8(lines), breaks, 0));
}

namespace {

void SetSessionSqlMode(core::IDBAConnection& connection, const std::string& sqlMode) {
    connection.ExecSQL("SET SESSION sql_mode = " +
                       core::QuoteEscapedBuffer(sqlMode, core::TEscapeMode::Quote));
}

} // namespace

void StoreRoutine(core::IDBAConnection& connection, TRoutine& routine, std::u16string_view editedText) {
    const std::u16string newText = WithServerLineBreaks(routine, editedText);
    std::u16string oldText;
    std::optional<std::string> sqlMode = routine.CreatedSqlMode();
    try {
        TRoutineDefinition old = LoadRoutineDefinition(connection, routine.Name(), routine.Kind());
        oldText = std::move(old.Text);
        sqlMode = std::move(old.SqlMode);
    } catch (const rtl::Exception&) {
        // Not on the server (or not readable): stored as a new routine.
    }
    const std::string database = connection.GetCurrentDatabase();
    // A routine keeps the sql_mode of the session that creates it: the new text, and the old one
    // put back, are created under the routine's own, which decides what its body means.
    const std::string sessionMode =
        sqlMode ? connection.Evaluate(u"@@SESSION.sql_mode", true, 0)->AsString().AsString() : "";
    const bool switchMode = sqlMode && *sqlMode != sessionMode;
    const auto restoreSession = [&] {
        if (switchMode) SetSessionSqlMode(connection, sessionMode);
        connection.UseDatabase(database);
    };
    connection.UseDatabase(GetRoutineSchema(routine));
    try {
        if (switchMode) SetSessionSqlMode(connection, *sqlMode);
        if (oldText.empty())
            connection.ExecSQL(rtl::Utf16ToUtf8(newText));
        else
            ReplaceRoutine(connection, routine, rtl::Utf16ToUtf8(newText), oldText);
    } catch (...) {
        try {
            restoreSession();
        } catch (const rtl::Exception&) {
            // The failure being raised says more than a failed switch back on the same connection.
        }
        throw;
    }
    restoreSession();
}

namespace {

// Statement texts on their way to the user-interface thread.
struct TMonitorBatch {
    core::TSQLMonitorCallback callback;
    std::mutex mutex;
    std::vector<std::string> texts;
    bool queued = false;

    void Deliver() {
        std::vector<std::string> ready;
        {
            std::lock_guard lock(mutex);
            ready.swap(texts);
            queued = false;
        }
        for (const std::string& text : ready)
            callback(text);
    }
};

} // namespace

core::TSQLMonitorCallback SQLMonitorOnUserInterfaceThread(core::TSQLMonitorCallback callback) {
    RTL_ASSERT(callback);
    // The sending thread does not wait for the window (two thread switches a statement made a run
    // with the monitor open ten times slower): the texts go over in order, in batches, and a batch
    // still on its way when the callback goes is dropped with it.
    auto batch = std::make_shared<TMonitorBatch>();
    batch->callback = std::move(callback);
    return [batch](const std::string& text) {
        {
            std::lock_guard lock(batch->mutex);
            batch->texts.push_back(text);
            if (std::exchange(batch->queued, true)) return;
        }
        rtl::Queue([weak = std::weak_ptr<TMonitorBatch>(batch)] {
            if (const auto alive = weak.lock()) alive->Deliver();
        });
    };
}

std::u16string CutForDisplay(std::u16string text) {
    if (text.size() <= kMaxDisplayLength) return text;
    const std::size_t characters = rtl::Utf16Length(text);
    if (characters <= kMaxDisplayLength) return text;
    // The length told is the value's: the quotes around a text value are no part of it.
    const bool quoted = text.size() >= 2 && text.front() == u'\'' && text.back() == u'\'';
    text.resize(rtl::Utf16PrefixUnits(text, kMaxDisplayLength));
    return text + u"... (" + rtl::Utf8ToUtf16(std::to_string(characters - (quoted ? 2 : 0))) +
           u" characters)";
}

std::u16string DataValueToDisplayText(const core::IRODataValue& value) {
    if (value.IsNull()) return u"NULL";
    const core::TDatatypeCharacteristics type = value.GetCharacteristics();
    // A BIT value's bytes are no text: its literal is the number.
    if (core::IsBitType(type)) return rtl::Utf8ToUtf16(value.AsSQL());
    switch (type.DataType) {
    case core::dtString:
    case core::dtEnum:
    case core::dtSet: {
        if (type.CodePage == rtl::kCodePageBinary)
            return core::BinaryDisplayText(value.AsString().AsString());
        return u"'" + core::VariantToWideString(value.AsWideString()) + u"'";
    }
    case core::dtFloat:
        return rtl::Utf8ToUtf16(value.AsSQL());
    default:
        // As the server's result shows it: a truth value as 1 or 0, a date or time unquoted with the
        // fraction digits of its type.
        return core::VariantToWideString(value.AsWideString());
    }
}

} // namespace engine
