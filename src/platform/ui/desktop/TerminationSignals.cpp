#include "platform/ui/desktop/TerminationSignals.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ui {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};

// The handler may only write to a pipe: the event loop reads the signal's number from its other end.
int signalPipeWrite = -1;
std::atomic<bool> signalPending = false;

void OnSignal(int signal) {
    if (signalPending.exchange(true)) {
        // The program is ending, or hangs on its way: the default action ends it now.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(signalPipeWrite, &number, 1);
}

} // namespace

struct TTerminationSignals::TState {
    std::function<void(int)> onSignal;
    std::array<int, 2> pipe{-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;
    std::array<struct sigaction, kSignals.size()> previous{};
};

TTerminationSignals::TTerminationSignals(std::function<void(int signal)> onSignal)
    : state_(std::make_unique<TState>()) {
    RTL_ASSERT_MSG(signalPipeWrite < 0, "One set of termination handlers at a time");
    state_->onSignal = std::move(onSignal);
    if (pipe2(state_->pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        throw rtl::EOSError(rtl::Format("Cannot watch for termination signals: %s", std::strerror(errno)));
    signalPipeWrite = state_->pipe[1];
    signalPending = false;
    state_->notifier = std::make_unique<QSocketNotifier>(state_->pipe[0], QSocketNotifier::Read);
    QObject::connect(state_->notifier.get(), &QSocketNotifier::activated, [state = state_.get()] {
        unsigned char number = 0;
        if (read(state->pipe[0], &number, 1) == 1) state->onSignal(number);
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // A system call the signal interrupts goes on: the program's waits are not ready for EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        sigaction(kSignals[i], nullptr, &state_->previous[i]);
        // A signal ignored from the start stays ignored: nohup, or Ctrl+C of a job in the background.
        if (state_->previous[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
    }
}

TTerminationSignals::~TTerminationSignals() {
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &state_->previous[i], nullptr);
    state_->notifier.reset();
    signalPipeWrite = -1;
    close(state_->pipe[0]);
    close(state_->pipe[1]);
}

} // namespace ui
