/*
 * Keeps posted calls in a shared list in posting order and queues one event-loop turn for each,
 * which runs whichever call is then first.
 */
#include "platform/ui/messages/PostedCalls.h"

#include "platform/data/Component.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>
#include <vector>

namespace ui {

namespace {

struct TPostedCall {
    const void* owner;
    std::function<void()> call;
};

std::vector<TPostedCall>& Pending() {
    static std::vector<TPostedCall> calls;
    return calls;
}

// Runs the first waiting call; each posted call has its own turn of the event loop.
void RunFirst() {
    auto& pending = Pending();
    // Cancelling removes the call but not its queued turn, so a turn can find nothing waiting.
    if (pending.empty()) return;
    // The call leaves the list before it runs, because it may itself post or cancel calls and so
    // change the vector.
    std::function<void()> call = std::move(pending.front().call);
    pending.erase(pending.begin());
    call();
}

} // namespace

void PostCall(const void* owner, std::function<void()> call) {
    Pending().push_back({owner, std::move(call)});
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { RunFirst(); }, Qt::QueuedConnection);
}

void CancelPostedCalls(const void* owner) {
    std::erase_if(Pending(), [owner](const TPostedCall& posted) { return posted.owner == owner; });
}

void RunGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        data::HandleApplicationException(std::current_exception());
    }
}

} // namespace ui
