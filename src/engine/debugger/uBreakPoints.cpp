/*
 * Keeps a list of breakpoints and derives from it a snapshot of the enabled ones that another
 * thread can read. A change made through a breakpoint's setter runs the callback it was given,
 * which leads to the list's own Changed, as adding, removing and clearing do. That method rebuilds
 * the snapshot, raises the generation and then notifies the listeners. The list itself has no
 * lock; only the snapshot does.
 */
#include "engine/debugger/uBreakPoints.h"

#include <algorithm>

#include "core/uStringUtils.h"
#include "engine/model/uExpressions.h"

namespace engine {

TBreakPoint::TBreakPoint(std::string routineName, std::uint8_t routineKind, int line, TChangeEvent onChange)
    : routineName_(std::move(routineName)), line_(line), routineKind_(routineKind),
      onChange_(std::move(onChange)) {}

void TBreakPoint::Changed() {
    if (onChange_) onChange_(*this);
}

void TBreakPoint::SetLine(int line) {
    if (line == line_) return;
    line_ = line;
    Changed();
}

void TBreakPoint::SetCondition(std::u16string condition) {
    if (condition == condition_) return;
    condition_ = std::move(condition);
    Changed();
}

void TBreakPoint::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Changed();
}

void TBreakPoint::SetMaxDepth(int depth) {
    if (depth == maxDepth_) return;
    maxDepth_ = depth;
    Changed();
}

bool TBreakPoint::Matches(std::string_view routineName, std::uint8_t routineKind, int line) const {
    // The integers go first, so names are compared only for a breakpoint on the same line and of
    // the same kind.
    return line == line_ && routineKind == routineKind_ && core::SameText(routineName, routineName_);
}

TBreakPoints::TBreakPoints() : notifier_(this) {}

TBreakPoint& TBreakPoints::Add(std::string_view routineName, std::uint8_t routineKind, int line) {
    if (TBreakPoint* existing = Find(routineName, routineKind, line)) return *existing;
    // Each breakpoint has its own heap block, so references handed out stay valid when the vector
    // grows, until that breakpoint is removed.
    items_.push_back(std::make_unique<TBreakPoint>(std::string(routineName), routineKind, line,
                                                   [this](TBreakPoint&) { Changed(); }));
    Changed();
    return *items_.back();
}

void TBreakPoints::Remove(std::string_view routineName, std::uint8_t routineKind, int line) {
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const auto& item) {
        return item->Matches(routineName, routineKind, line);
    });
    if (found == items_.end()) return;
    items_.erase(found);
    Changed();
}

void TBreakPoints::Toggle(std::string_view routineName, std::uint8_t routineKind, int line) {
    if (Exists(routineName, routineKind, line))
        Remove(routineName, routineKind, line);
    else
        Add(routineName, routineKind, line);
    // Changed has already notified once, so listeners are called twice while the generation rises
    // by one.
    notifier_.Notify();
}

void TBreakPoints::Clear() {
    items_.clear();
    Changed();
}

TBreakPoint* TBreakPoints::Find(std::string_view routineName, std::uint8_t routineKind, int line) const {
    for (const auto& item : items_)
        if (item->Matches(routineName, routineKind, line)) return item.get();
    return nullptr;
}

TBreakPoint& TBreakPoints::Items(int index) const {
    return *ItemAt(items_, index);
}

void TBreakPoints::Changed() {
    std::vector<TStopPlace> places;
    for (const auto& item : items_)
        if (item->Enabled())
            places.push_back({item->RoutineName(), item->Line(), item->MaxDepth(), item->RoutineKind()});
    {
        // The places were gathered before locking, which keeps the lock short. The generation
        // rises last, so a reader that sees the new number and then asks for the places gets these
        // or later ones.
        std::lock_guard lock(placesLock_);
        anyEnabled_.store(!places.empty(), std::memory_order_release);
        enabledPlaces_ = std::move(places);
        generation_.fetch_add(1, std::memory_order_acq_rel);
    }
    // Outside the lock, since a listener that calls EnabledPlaces would otherwise lock the same
    // mutex twice.
    notifier_.Notify();
}

std::vector<TStopPlace> TBreakPoints::EnabledPlaces() const {
    std::lock_guard lock(placesLock_);
    return enabledPlaces_;
}

} // namespace engine
