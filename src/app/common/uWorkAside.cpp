#include "app/common/uWorkAside.h"

#include "platform/rtl/Threads.h"

#include <atomic>
#include <vector>

namespace app {

namespace {

// Work nobody waits for any more still ends on its own: joined when the program ends.
class TAbandonedWork {
public:
    ~TAbandonedWork() {
        for (std::thread& thread : threads_)
            thread.join();
    }
    void Add(std::thread thread) { threads_.push_back(std::move(thread)); }

private:
    std::vector<std::thread> threads_;
};

void Abandon(std::thread thread) {
    static TAbandonedWork abandoned;
    abandoned.Add(std::move(thread));
}

} // namespace

struct TWorkAside::TState {
    std::atomic<bool> done = false;
    // Only the user-interface thread reads and writes it.
    bool abandoned = false;
    std::exception_ptr failure;
    std::function<void()> finished;
};

TWorkAside::TWorkAside(std::function<void()> work, std::function<void()> finished)
    : state_(std::make_shared<TState>()) {
    state_->finished = std::move(finished);
    thread_ = std::thread([state = state_, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            state->failure = std::current_exception();
        }
        state->done = true;
        // Also wakes a window's loop that waits for Done.
        rtl::Queue([state] {
            if (!state->abandoned && state->finished) state->finished();
        });
    });
}

TWorkAside::~TWorkAside() {
    state_->abandoned = true;
    if (state_->done)
        thread_.join();
    else
        Abandon(std::move(thread_));
}

bool TWorkAside::Done() const {
    return state_->done;
}

void TWorkAside::RaiseFailure() {
    if (state_->failure) std::rethrow_exception(state_->failure);
}

} // namespace app
