#include "engine/debugger/uDebugMessages.h"

#include <atomic>
#include <cstddef>
#include <new>
#include <utility>

#include "platform/rtl/Exception.h"

namespace engine {

namespace {

// Room for an event with its shared pointer's counts.
constexpr std::size_t kSlotBytes = 256;

// Blocks of events, each handed out whole from a slab of them: a bump of an index where the heap's
// allocator would search. A slot begins with its slab, which counts the events it holds and the
// thread still filling it.
class TEventSlab {
public:
    static void* Take() {
        thread_local TFilling filling;
        TEventSlab*& slab = filling.Slab;
        if (!slab || slab->used_ == kSlots) {
            Release(slab);
            slab = new TEventSlab;
        }
        slab->holders_.fetch_add(1, std::memory_order_relaxed);
        std::byte* slot = slab->slots_ + kSlotStride * slab->used_++;
        *reinterpret_cast<TEventSlab**>(slot) = slab;
        return slot + kHeaderBytes;
    }

    // On whichever thread drops the event.
    static void Give(void* object) {
        Release(*reinterpret_cast<TEventSlab**>(static_cast<std::byte*>(object) - kHeaderBytes));
    }

private:
    static constexpr std::size_t kHeaderBytes = alignof(std::max_align_t);
    static constexpr std::size_t kSlotStride = kHeaderBytes + kSlotBytes;
    static constexpr std::size_t kSlots = 64;

    // The slab a thread fills, which it holds until the slab is full or the thread ends.
    struct TFilling {
        TEventSlab* Slab = nullptr;
        ~TFilling() { Release(Slab); }
    };

    static void Release(TEventSlab* slab) {
        if (slab && slab->holders_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete slab;
    }

    std::atomic<std::size_t> holders_{1};
    std::size_t used_ = 0;
    alignas(std::max_align_t) std::byte slots_[kSlotStride * kSlots];
};

template <typename T>
struct TEventSlabAllocator {
    using value_type = T;

    TEventSlabAllocator() = default;
    // As the shared pointer rebinds it to its block.
    template <typename U>
    TEventSlabAllocator(const TEventSlabAllocator<U>&) {}

    // A shared pointer's block, one at a time.
    T* allocate([[maybe_unused]] std::size_t count) {
        static_assert(sizeof(T) <= kSlotBytes && alignof(T) <= alignof(std::max_align_t));
        RTL_ASSERT(count == 1);
        return static_cast<T*>(TEventSlab::Take());
    }
    void deallocate(T* object, std::size_t) { TEventSlab::Give(object); }

    friend bool operator==(const TEventSlabAllocator&, const TEventSlabAllocator&) = default;
};

template <typename... TArgs>
std::shared_ptr<TDebuggMessageEvent> Slabbed(TArgs&&... args) {
    return std::allocate_shared<TDebuggMessageEvent>(TEventSlabAllocator<TDebuggMessageEvent>(),
                                                     std::forward<TArgs>(args)...);
}

} // namespace

TDebuggMessageEvent::TDebuggMessageEvent(void* sender, std::shared_ptr<core::IQueryResult> queryResult,
                                         int line, std::uint8_t routineKind, const std::string& routineName,
                                         std::u16string text, TDebugMessageKind kind)
    : core::TEvent(sender), text_(std::move(text)), routineName_(routineName),
      queryResult_(std::move(queryResult)), line_(line), routineKind_(routineKind), kind_(kind) {
    RTL_ASSERT_MSG(kind_ != mkQueryResult || queryResult_, "A query-result message needs its result");
}

TDebuggMessageEvent::TDebuggMessageEvent(void* sender, const TRowlessReply& reply, int line,
                                         std::uint8_t routineKind, const std::string& routineName)
    : core::TEvent(sender), routineName_(routineName),
      rowless_(std::in_place, reply.RowCount, reply.WarningCount, reply.ExecutionTime), line_(line),
      routineKind_(routineKind), kind_(mkQueryResult) {}

TDebuggMessageEvent::TDebuggMessageEvent(void* sender, std::shared_ptr<const std::u16string> text, int line,
                                         std::uint8_t routineKind, const std::string& routineName,
                                         TDebugMessageKind kind)
    : core::TEvent(sender), sharedText_(std::move(text)), routineName_(routineName), line_(line),
      routineKind_(routineKind), kind_(kind) {
    RTL_ASSERT_MSG(kind_ != mkQueryResult, "A query-result message needs its result");
}

std::shared_ptr<TDebuggMessageEvent>
TDebuggMessageEvent::Make(void* sender, std::shared_ptr<core::IQueryResult> queryResult, int line,
                          std::uint8_t routineKind, const std::string& routineName, std::u16string text,
                          TDebugMessageKind kind) {
    return Slabbed(sender, std::move(queryResult), line, routineKind, routineName, std::move(text), kind);
}

std::shared_ptr<TDebuggMessageEvent> TDebuggMessageEvent::Make(void* sender, const TRowlessReply& reply,
                                                               int line, std::uint8_t routineKind,
                                                               const std::string& routineName) {
    return Slabbed(sender, reply, line, routineKind, routineName);
}

std::shared_ptr<TDebuggMessageEvent>
TDebuggMessageEvent::Make(void* sender, std::shared_ptr<const std::u16string> text, int line,
                          std::uint8_t routineKind, const std::string& routineName, TDebugMessageKind kind) {
    return Slabbed(sender, std::move(text), line, routineKind, routineName, kind);
}

std::shared_ptr<core::IQueryResult> TDebuggMessageEvent::GetQueryResult() const {
    if (!rowless_) return queryResult_;
    // The result lives as long as the event: whoever keeps it keeps the event.
    return {shared_from_this(), const_cast<core::TRowlessQueryResult*>(&*rowless_)};
}

std::shared_ptr<IDebuggMessageEvent> AsDebuggMessage(const std::shared_ptr<core::IEvent>& event) {
    if (auto message = std::dynamic_pointer_cast<TDebuggMessageEvent>(event)) return message;
    return std::dynamic_pointer_cast<IDebuggMessageEvent>(event);
}

} // namespace engine
