#include "platform/ui/controls/Clock.h"

#include "platform/rtl/Threads.h"

#include <algorithm>

namespace ui {

namespace {

class TSystemClock : public TClock {
public:
    uint64_t Now() const override { return rtl::GetTickCount(); }
};

TSystemClock systemClock;
TClock* currentClock = &systemClock;
TDueWork* dueWork = nullptr;

} // namespace

void SetDueWork(TDueWork* work) {
    dueWork = work;
}

void TClock::Sleep(uint32_t ms) {
    rtl::Sleep(ms);
}

TClock& Clock() {
    return *currentClock;
}

void SetClock(TClock* clock) {
    currentClock = clock ? clock : &systemClock;
}

uint32_t GetTickCount() {
    return static_cast<uint32_t>(currentClock->Now());
}

void TManualClock::Advance(uint64_t ms) {
    const uint64_t target = now_ + ms;
    // Step from one due timer to the next, so each runs seeing its own time.
    while (auto due = dueWork ? dueWork->NextDue() : std::nullopt) {
        if (*due > target) break;
        now_ = std::max(now_, *due);
        dueWork->FireDue(now_);
    }
    // What ran on the way may have slept past the target: time never goes back.
    now_ = std::max(now_, target);
}

} // namespace ui
