// The system's request that the program end (SIGTERM at the end of the desktop session, SIGHUP when
// its terminal goes, SIGINT for Ctrl+C), turned into a call on the UI thread.
#pragma once

#include <functional>
#include <memory>

namespace ui {

class TTerminationSignals {
public:
    // `onSignal` runs on this thread, from its event loop, with the first signal's number. Any signal
    // after it ends the program at once, as if none were handled: the ending may be what hangs. A
    // signal the program was started ignoring stays ignored.
    explicit TTerminationSignals(std::function<void(int signal)> onSignal);
    // The handlers that were there before come back.
    ~TTerminationSignals();
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

} // namespace ui
