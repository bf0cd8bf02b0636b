// Work that waits for a server, done on a thread of its own so that the window that asked for it
// keeps being served meanwhile.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <thread>

namespace app {

class TWorkAside {
public:
    // Starts `work` now; it owns what it touches. `finished` runs on the user-interface thread once
    // the work has ended, unless this object went first.
    explicit TWorkAside(std::function<void()> work, std::function<void()> finished = {});
    // Work still running is left to end on its own; it is waited for when the program ends.
    ~TWorkAside();
    TWorkAside(const TWorkAside&) = delete;
    TWorkAside& operator=(const TWorkAside&) = delete;

    bool Done() const;
    // Once done: raises again what the work raised.
    void RaiseFailure();

private:
    struct TState;
    std::shared_ptr<TState> state_;
    std::thread thread_;
};

} // namespace app
