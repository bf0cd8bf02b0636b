// The one background thread that builds the position caches of large trees.
#pragma once

#include "lazytree/model/PositionCache.h"
#include "platform/rtl/Threads.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace lazytree {

class TLazyTreeModel;

// One request of a tree to have its cache built: the entries it had (the build goes on from the
// last) and, once built, the whole cache. A structural change stops it; a stopped job is never
// handed over. Shared with the hand-over call, which may outlive the tree.
struct TValidationJob {
    TLazyTreeModel* Tree = nullptr; // nil once the tree is gone; read and written on the UI thread
    std::atomic<bool> Stop{false};
    std::vector<TPositionCache::TEntry> Entries;
};

// Every tree of the process shares this thread; it lives while trees do. It takes one job at a time
// from its queue and walks that tree's visible nodes, reading only links and heights, while the user
// interface goes on. The finished cache goes to the tree in a call queued for the UI thread, so the
// worker never waits for that thread and an interrupting tree waits only for the walk to stop.
class TWorkerThread : public rtl::TThread {
public:
    // Tree construction and destruction: the first reference starts the thread, the last ends it.
    static void AddThreadReference();
    static void ReleaseThreadReference();
    // The running worker; nil while no tree exists.
    static TWorkerThread* Instance();

    // Queues a job (once) and wakes the thread.
    void AddTree(const std::shared_ptr<TValidationJob>& job);
    // Takes a queued job out of the queue, or waits until the thread has stopped walking it. The
    // caller has set its Stop flag.
    void Interrupt(const TValidationJob& job);
    bool IsCurrent(const TValidationJob& job);

    ~TWorkerThread() override;

protected:
    void Execute() override;

private:
    TWorkerThread() = default;

    rtl::TEvent wake_{false, false}; // auto-reset: one wake per queued job
    std::mutex mutex_;               // guards waiters_ and current_
    std::condition_variable released_;
    std::deque<std::shared_ptr<TValidationJob>> waiters_;
    const TValidationJob* current_ = nullptr;
};

} // namespace lazytree
