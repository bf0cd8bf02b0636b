/*
 * Runs one shared thread that takes jobs off a queue, lets a job's tree walk its nodes and posts a
 * finished cache to the UI thread. Trees add and interrupt jobs; waiters_ and current_, both under
 * mutex_, show where a job stands. A caller of Interrupt sets Stop first, or it may wait for the
 * whole walk.
 */
#include "lazytree/model/LazyTreeWorker.h"

#include "lazytree/model/LazyTreeModel.h"

#include <algorithm>

namespace lazytree {

namespace {
// Trees are made and destroyed on the UI thread only: the count and the instance need no lock.
std::unique_ptr<TWorkerThread> worker;
int references = 0;
} // namespace

void TWorkerThread::AddThreadReference() {
    if (!worker) {
        worker.reset(new TWorkerThread);
        worker->Start();
    }
    ++references;
}

void TWorkerThread::ReleaseThreadReference() {
    if (--references > 0) return;
    worker.reset(); // ends the thread and waits for it
}

TWorkerThread* TWorkerThread::Instance() {
    return worker.get();
}

TWorkerThread::~TWorkerThread() {
    // The flag is set before the event, so that the thread finds it on waking instead of going
    // back to wait.
    Terminate();
    wake_.SetEvent();
    TerminateAndWait();
}

void TWorkerThread::AddTree(const std::shared_ptr<TValidationJob>& job) {
    RTL_ASSERT_MSG(job && job->Tree, "Tree must not be nil.");
    job->Stop = false;
    {
        std::lock_guard lock(mutex_);
        if (std::find(waiters_.begin(), waiters_.end(), job) == waiters_.end()) waiters_.push_back(job);
    }
    wake_.SetEvent();
}

void TWorkerThread::Interrupt(const TValidationJob& job) {
    std::unique_lock lock(mutex_);
    std::erase_if(waiters_, [&job](const auto& waiting) { return waiting.get() == &job; });
    released_.wait(lock, [&] { return current_ != &job; });
}

bool TWorkerThread::IsCurrent(const TValidationJob& job) {
    std::lock_guard lock(mutex_);
    return current_ == &job;
}

void TWorkerThread::Execute() {
    while (!Terminated()) {
        wake_.WaitFor();
        if (Terminated()) break;
        std::shared_ptr<TValidationJob> job;
        {
            std::lock_guard lock(mutex_);
            if (waiters_.empty()) continue;
            job = waiters_.front();
            waiters_.pop_front();
            current_ = job.get();
            // Two jobs added before the thread wakes leave a single signal on the auto-reset
            // event, so it is set again while jobs remain.
            if (!waiters_.empty()) wake_.SetEvent();
        }
        // The tree cannot go meanwhile: its destruction interrupts, which waits for current_.
        const bool built = !job->Stop && job->Tree->DoValidateCache(*job);
        {
            std::lock_guard lock(mutex_);
            current_ = nullptr;
        }
        released_.notify_all();
        if (built) {
            rtl::Queue([job] {
                // Checked again here because the tree may have gone or changed after the walk
                // ended.
                if (job->Tree && !job->Stop) job->Tree->CacheValidated(*job);
            });
        }
    }
}

} // namespace lazytree
