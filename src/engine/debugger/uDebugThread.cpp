#include "engine/debugger/uDebugThread.h"

#include "platform/rtl/ScopeExit.h"

#include <utility>

#include "platform/rtl/Utf.h"

namespace engine {

TDebugThread::TDebugThread(TProgram& program, void* messageSender, TOutputEvent onOutput, TStopEvent onStop,
                           TStopFilter mayStop)
    : program_(program), messageSender_(messageSender), onOutput_(std::move(onOutput)),
      onStop_(std::move(onStop)), mayStop_(std::move(mayStop)) {
    // Room for the messages of a few milliseconds of statements, so that a run does not grow it.
    constexpr std::size_t kOutputRoom = 256;
    pendingOutput_.reserve(kOutputRoom);
    spareOutput_.reserve(kOutputRoom);
}

TDebugThread::~TDebugThread() {
    RequestResume(rmTerminate);
    TerminateAndWait();
}

void TDebugThread::Hook(TRoutine& routine, const std::shared_ptr<IBlock>& context,
                        const std::shared_ptr<IStatement>& statement, int line, bool mayWait) {
    hookRoutine_ = &routine;
    // Mostly the same block as before: no reference count to change.
    if (hookContext_ != context) NoteContext(context);
    hookLine_ = line;
    if (mayWait && (!mayStop_ || mayStop_(routine, line))) WaitForResume(statement);
}

void TDebugThread::NoteContext(const std::shared_ptr<IBlock>& context) {
    hookContext_ = context;
}

void TDebugThread::WaitForResume(const std::shared_ptr<IStatement>& statement) {
    {
        std::lock_guard lock(mutex_);
        routine_ = hookRoutine_;
        context_ = hookContext_;
        statement_ = statement;
        line_ = hookLine_;
        // Once the session is being ended, every hook lets the interpreter reach its terminate check.
        if (resumeMode_.load() == rmTerminate) return;
        running_ = rsWaiting;
    }
    // The stop decision resumes at once when this hook is no stop.
    Synchronize([this] { onStop_(*this); });
    std::unique_lock lock(mutex_);
    resumed_.wait(lock, [this] { return running_ != rsWaiting || resumeMode_.load() == rmTerminate; });
}

void TDebugThread::RequestResume(TResumeMode mode) {
    {
        std::lock_guard lock(mutex_);
        resumeMode_.store(mode);
        running_ = rsRunning;
    }
    resumed_.notify_all();
}

bool TDebugThread::IsLastReported(const rtl::Exception& exception) const {
    return &exception == lastReportedAddress_;
}

void TDebugThread::OnException(rtl::Exception& exception, TRoutine& routine, bool& handled,
                               const std::shared_ptr<IStatement>& statement) {
    handled = false;
    if (!IsFlowControlException(exception) && !IsLastReported(exception)) {
        const auto* serverError = dynamic_cast<const core::EDBAConnectionException*>(&exception);
        // An error that a caller's handler takes is no error of the run: that handler's output lists it.
        const bool toHandler = serverError && !serverError->TakenBy().empty();
        {
            std::lock_guard lock(mutex_);
            if (toHandler)
                // The handler first: the status bar may show only the start.
                handledError_ = "Taken by " + serverError->TakenBy() + ": " + exception.Message();
            else
                error_ = {exception.Message(), exception.ClassName()};
        }
        hookLine_ =
            std::dynamic_pointer_cast<IBlock>(statement) ? EndLine(*statement) : BeginLine(*statement);
        hookRoutine_ = &routine;
        lastReported_ = std::current_exception();
        lastReportedAddress_ = &exception;
        lastReportedRoutine_ = &routine;
        lastReportedStatement_ = statement;
        // Listed as the stop tells it, whether the run goes on from here or is reset.
        if (!toHandler) Output(mkError, rtl::Utf8ToUtf16(exception.Message()), nullptr, statement, routine);
        WaitForResume(statement);
    }
    // The enclosing statements see the same exception pass; it was reported here, once.
    std::lock_guard lock(mutex_);
    error_.Clear();
    handledError_.clear();
}

void TDebugThread::BeforeStatement(TRoutine& routine, const std::shared_ptr<IBlock>& block,
                                   const std::shared_ptr<IStatement>& statement) {
    Hook(routine, block, statement, BeginLine(*statement), true);
}

void TDebugThread::EnterBlock(TRoutine& routine, const std::shared_ptr<IBlock>& block) {
    Hook(routine, block, block, BeginLine(*block), block->GetParent() != nullptr);
}

void TDebugThread::LeaveBlock(TRoutine& routine, const std::shared_ptr<IBlock>& block) {
    Hook(routine, block, block, EndLine(*block), block->GetParent() != nullptr);
}

namespace {

int LineOf(const std::shared_ptr<IStatement>& statement) {
    return statement ? BeginLine(*statement) : -1;
}

} // namespace

inline TDebugThread::TPendingOutput::TPendingOutput(TDebugMessageKind kind, int line, const TRoutine& routine,
                                                    const TRowlessReply* rowless, std::u16string* text,
                                                    std::shared_ptr<const std::u16string>* sharedText,
                                                    const std::shared_ptr<core::IQueryResult>* result)
    : Kind(kind), Line(line), RoutineKind(routine.Kind()), RoutineName(routine.Name()),
      Rowless(rowless ? std::optional(*rowless) : std::nullopt),
      Text(text ? std::move(*text) : std::u16string()),
      SharedText(sharedText ? std::move(*sharedText) : nullptr), Result(result ? *result : nullptr) {}

void TDebugThread::Post(TDebugMessageKind kind, const std::shared_ptr<IStatement>& statement,
                        TRoutine& routine, const TRowlessReply* rowless, std::u16string* text,
                        std::shared_ptr<const std::u16string>* sharedText,
                        const std::shared_ptr<core::IQueryResult>* result) {
    const int line = LineOf(statement);
    {
        std::lock_guard lock(outputMutex_);
        pendingOutput_.emplace_back(kind, line, routine, rowless, text, sharedText, result);
        if (std::exchange(outputQueued_, true)) return;
    }
    QueueDelivery();
}

// Queued before any later stop of this thread, so the messages still come first.
[[gnu::cold, gnu::noinline]] void TDebugThread::QueueDelivery() {
    rtl::Queue([this] { DeliverOutput(); });
}

void TDebugThread::Output(TDebugMessageKind kind, std::u16string text,
                          const std::shared_ptr<core::IQueryResult>& result,
                          const std::shared_ptr<IStatement>& statement, TRoutine& routine) {
    if (onOutput_) Post(kind, statement, routine, nullptr, &text, nullptr, &result);
}

void TDebugThread::OutputShared(TDebugMessageKind kind, std::shared_ptr<const std::u16string> text,
                                const std::shared_ptr<IStatement>& statement, TRoutine& routine) {
    if (onOutput_) Post(kind, statement, routine, nullptr, nullptr, &text, nullptr);
}

void TDebugThread::OutputRowless(const TRowlessReply& reply, const std::shared_ptr<IStatement>& statement,
                                 TRoutine& routine) {
    if (onOutput_) Post(mkQueryResult, statement, routine, &reply, nullptr, nullptr, nullptr);
}

std::shared_ptr<TDebuggMessageEvent> TDebugThread::TPendingOutput::Made(void* sender) {
    if (Rowless) return TDebuggMessageEvent::Make(sender, *Rowless, Line, RoutineKind, RoutineName);
    if (SharedText)
        return TDebuggMessageEvent::Make(sender, std::move(SharedText), Line, RoutineKind, RoutineName, Kind);
    return TDebuggMessageEvent::Make(sender, std::move(Result), Line, RoutineKind, RoutineName,
                                     std::move(Text), Kind);
}

void TDebugThread::DeliverOutput() {
    // A handler may serve queued calls, this one among them: the batch is this call's alone.
    std::vector<TPendingOutput> batch;
    {
        std::lock_guard lock(outputMutex_);
        batch.swap(pendingOutput_);
        pendingOutput_.swap(spareOutput_);
        outputQueued_ = false;
    }
    // The messages go here, on this thread, their storage back to the spare for reuse.
    const rtl::ScopeExit keepStorage([&] {
        batch.clear();
        std::lock_guard lock(outputMutex_);
        if (batch.capacity() > spareOutput_.capacity()) spareOutput_.swap(batch);
    });
    // A handler that fails does not keep the later messages from the others.
    std::exception_ptr failure;
    for (TPendingOutput& message : batch) {
        try {
            onOutput_(message.Made(messageSender_));
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

void TDebugThread::OutputRunError(const std::string& message, TRoutine* routine,
                                  const std::shared_ptr<IStatement>& statement, bool listedAtItsStop) {
    // A stopped run ends by whatever the stop broke off; the stop has told why.
    if (resumeMode_.load() == rmTerminate) return;
    endedByError_ = true;
    if (routine && !listedAtItsStop) Output(mkError, rtl::Utf8ToUtf16(message), nullptr, statement, *routine);
}

TRoutine* TDebugThread::CurrentRoutine() const {
    std::lock_guard lock(mutex_);
    return routine_;
}

std::shared_ptr<IBlock> TDebugThread::Context() const {
    std::lock_guard lock(mutex_);
    return context_;
}

std::shared_ptr<IStatement> TDebugThread::Statement() const {
    std::lock_guard lock(mutex_);
    return statement_;
}

int TDebugThread::CurrentLine() const {
    std::lock_guard lock(mutex_);
    return line_;
}

TExceptionInfo TDebugThread::Error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

std::string TDebugThread::HandledError() const {
    std::lock_guard lock(mutex_);
    return handledError_;
}

void TDebugThread::Execute() {
    {
        std::lock_guard lock(mutex_);
        line_ = -1;
        context_ = nullptr;
        statement_ = nullptr;
        running_ = rsRunning;
    }
    TExceptionInfo error;
    try {
        RunProgram(program_, GetInterface<IDebugger>());
    } catch (const rtl::Exception& exception) {
        if (!IsFlowControlException(exception)) {
            // The stop's box goes away: the output keeps the error that ended the run.
            const bool reported = IsLastReported(exception);
            OutputRunError(exception.Message(), reported ? lastReportedRoutine_ : hookRoutine_,
                           reported ? lastReportedStatement_ : nullptr, reported);
            // An error already shown at its stop is not shown again.
            if (!reported) error = {exception.Message(), exception.ClassName()};
        }
    } catch (const std::exception& exception) {
        OutputRunError(exception.what(), hookRoutine_, nullptr, false);
        error = {exception.what(), "Exception"};
    }
    // The queued messages reach the user-interface thread before the run counts as ended.
    Synchronize([] {});
    lastReported_ = nullptr;
    lastReportedAddress_ = nullptr;
    lastReportedStatement_ = nullptr;
    hookContext_ = nullptr;
    std::lock_guard lock(mutex_);
    error_ = error;
    context_ = nullptr;
    statement_ = nullptr;
}

} // namespace engine
