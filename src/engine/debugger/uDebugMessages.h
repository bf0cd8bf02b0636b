// The output messages of a run, as events of the debugger facade.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/uDBAConnection.h"
#include "core/uMultiNotifier.h"
#include "engine/model/uDebugger.h"

namespace engine {

// One output message of a run, sent by the debugger facade.
class TDebuggMessageEvent : public core::TEvent,
                            public IDebuggMessageEvent,
                            public std::enable_shared_from_this<TDebuggMessageEvent> {
public:
    // A query-result message without its result is an internal error.
    TDebuggMessageEvent(void* sender, std::shared_ptr<core::IQueryResult> queryResult, int line,
                        std::uint8_t routineKind, const std::string& routineName, std::u16string text,
                        TDebugMessageKind kind);
    // The query-result message of a reply without rows, whose result the event holds itself: one
    // block where a message of every statement took two. Made shared, as its result shares it.
    TDebuggMessageEvent(void* sender, const TRowlessReply& reply, int line, std::uint8_t routineKind,
                        const std::string& routineName);
    // A message without a result whose text other messages may share.
    TDebuggMessageEvent(void* sender, std::shared_ptr<const std::u16string> text, int line,
                        std::uint8_t routineKind, const std::string& routineName, TDebugMessageKind kind);

    // Made as the constructors make them, in a block that many events share: a run's events are
    // kept by their listeners, so the allocator could not reuse freed blocks and served each from
    // the top of its heap. A block shared goes once every event in it is gone.
    static std::shared_ptr<TDebuggMessageEvent>
    Make(void* sender, std::shared_ptr<core::IQueryResult> queryResult, int line, std::uint8_t routineKind,
         const std::string& routineName, std::u16string text, TDebugMessageKind kind);
    static std::shared_ptr<TDebuggMessageEvent> Make(void* sender, const TRowlessReply& reply, int line,
                                                     std::uint8_t routineKind,
                                                     const std::string& routineName);
    static std::shared_ptr<TDebuggMessageEvent> Make(void* sender, std::shared_ptr<const std::u16string> text,
                                                     int line, std::uint8_t routineKind,
                                                     const std::string& routineName, TDebugMessageKind kind);

    const std::u16string& GetText() const override { return sharedText_ ? *sharedText_ : text_; }
    std::string GetRoutineName() const override { return routineName_; }
    std::uint8_t GetRoutineKind() const override { return routineKind_; }
    int GetLine() const override { return line_; }
    std::shared_ptr<core::IQueryResult> GetQueryResult() const override;
    TDebugMessageKind GetKind() const override { return kind_; }

private:
    std::u16string text_;
    std::shared_ptr<const std::u16string> sharedText_;
    std::string routineName_;
    std::shared_ptr<core::IQueryResult> queryResult_;
    std::optional<core::TRowlessQueryResult> rowless_;
    int line_;
    std::uint8_t routineKind_;
    TDebugMessageKind kind_;
};

// The event as a debugger message, or null. The debugger's own messages are known by their class at
// once; only another kind of event takes the search through the interfaces, which a listener of a
// run that notes on every pass would otherwise pay per line.
std::shared_ptr<IDebuggMessageEvent> AsDebuggMessage(const std::shared_ptr<core::IEvent>& event);

} // namespace engine
