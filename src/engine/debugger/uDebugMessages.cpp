#include "engine/debugger/uDebugMessages.h"

#include "platform/rtl/Exception.h"

namespace engine {

TDebuggMessageEvent::TDebuggMessageEvent(void* sender, std::shared_ptr<core::IQueryResult> queryResult,
                                         int line, std::uint8_t routineKind, std::string routineName,
                                         std::u16string text, TDebugMessageKind kind)
    : core::TEvent(sender), text_(std::move(text)), routineName_(std::move(routineName)),
      queryResult_(std::move(queryResult)), line_(line), routineKind_(routineKind), kind_(kind) {
    RTL_ASSERT_MSG(kind_ != mkQueryResult || queryResult_, "A query-result message needs its result");
}

TDebuggMessageEvent::TDebuggMessageEvent(void* sender, const TRowlessReply& reply, int line,
                                         std::uint8_t routineKind, std::string routineName)
    : core::TEvent(sender), routineName_(std::move(routineName)),
      rowless_(std::in_place, reply.RowCount, reply.WarningCount, reply.ExecutionTime), line_(line),
      routineKind_(routineKind), kind_(mkQueryResult) {}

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
