/*
 * Keeps timers keyed by owner and id, and runs their procedures in one of two ways. Under the
 * system clock an entry with a nonzero interval gets its own QTimer; under a manual clock it waits
 * until FireDue is called with a time that has reached its due time. TTimer sits on top and
 * registers itself again whenever its enabled state or interval changes.
 */
#include "platform/ui/controls/Timers.h"

#include "platform/ui/controls/Clock.h"
#include "platform/ui/messages/PostedCalls.h"

#include <QTimer>

#include <algorithm>

namespace ui {

struct TTimerService::Entry {
    const void* owner;
    TTimerId id;
    uint32_t interval;
    std::function<void()> proc;
    uint64_t due;
    // Drives the entry under the system clock; null under a manual clock.
    std::unique_ptr<QTimer> timer;
};

namespace {

bool ManualClock() {
    return dynamic_cast<TManualClock*>(&Clock()) != nullptr;
}

} // namespace

TTimerService::TTimerService() {
    SetDueWork(this);
}

TTimerService::~TTimerService() {
    SetDueWork(nullptr);
}

TTimerService::Entry* TTimerService::Find(const void* owner, TTimerId id) const {
    for (const auto& e : entries_)
        if (e->owner == owner && e->id == id) return e.get();
    return nullptr;
}

void TTimerService::SetTimer(const void* owner, TTimerId id, uint32_t interval, std::function<void()> proc) {
    Entry* entry = Find(owner, id);
    if (!entry) {
        entries_.push_back(std::make_unique<Entry>(Entry{owner, id, 0, {}, 0, nullptr}));
        entry = entries_.back().get();
    }
    // An existing entry is reused, so setting a timer again restarts it with the new procedure and
    // a full interval from now.
    entry->interval = interval;
    entry->proc = std::move(proc);
    entry->due = Clock().Now() + interval;
    // Dropped before the early return, so an old QTimer cannot keep firing once the interval is 0
    // or the clock is manual.
    entry->timer.reset();
    if (interval == 0 || ManualClock()) return;
    entry->timer = std::make_unique<QTimer>();
    // QTimer takes a signed int, so larger intervals are capped at its maximum.
    entry->timer->setInterval(static_cast<int>(std::min<uint32_t>(interval, INT32_MAX)));
    QObject::connect(entry->timer.get(), &QTimer::timeout, [this, owner, id] {
        // Copy: the procedure may kill or restart its own timer.
        if (Entry* e = Find(owner, id)) {
            auto proc = e->proc;
            if (proc) RunGuarded(proc);
        }
    });
    entry->timer->start();
}

bool TTimerService::KillTimer(const void* owner, TTimerId id) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const auto& e) { return e->owner == owner && e->id == id; });
    if (found == entries_.end()) return false;
    entries_.erase(found);
    return true;
}

void TTimerService::KillTimers(const void* owner) {
    std::erase_if(entries_, [&](const auto& e) { return e->owner == owner; });
}

bool TTimerService::IsActive(const void* owner, TTimerId id) const {
    return Find(owner, id) != nullptr;
}

std::optional<uint64_t> TTimerService::NextDue() const {
    std::optional<uint64_t> next;
    // Entries with interval 0 never come due, and those with a QTimer fire by themselves.
    for (const auto& e : entries_)
        if (e->interval != 0 && !e->timer && (!next || e->due < *next)) next = e->due;
    return next;
}

void TTimerService::FireDue(uint64_t now) {
    // Collect first: procedures may start and kill timers.
    std::vector<std::pair<const void*, TTimerId>> due;
    for (const auto& e : entries_)
        if (e->interval != 0 && !e->timer && e->due <= now) due.emplace_back(e->owner, e->id);
    // Earliest first. No procedure has run yet, so both lookups still find their entries.
    std::sort(due.begin(), due.end(), [&](const auto& a, const auto& b) {
        return Find(a.first, a.second)->due < Find(b.first, b.second)->due;
    });
    for (const auto& [owner, id] : due) {
        Entry* e = Find(owner, id);
        // An earlier procedure in this pass may have killed this timer or restarted it for later.
        if (!e || e->due > now) continue;
        // Advances from the old due time, not from now, and fires once per call: due 100, interval
        // 100 and now 350 leave it due at 200.
        e->due += e->interval;
        auto proc = e->proc;
        if (proc) proc();
    }
}

TTimerService& Timers() {
    static TTimerService service;
    return service;
}

// ---- TTimer ----

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
    Update();
}

TTimer::~TTimer() {
    // The registered procedure captures this object, so it must not outlive it.
    Timers().KillTimers(this);
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Update();
}

void TTimer::SetInterval(uint32_t interval) {
    if (interval == interval_) return;
    interval_ = interval;
    Update();
}

void TTimer::Update() {
    // Removing first leaves a disabled or zero-interval timer unregistered.
    Timers().KillTimers(this);
    if (enabled_ && interval_ != 0)
        Timers().SetTimer(this, 1, interval_, [this] {
            if (OnTimer) OnTimer(this);
        });
}

} // namespace ui
