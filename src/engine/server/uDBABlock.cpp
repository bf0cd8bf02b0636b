/*
 * Keeps the cursors, named conditions and handlers that one block of a compiled routine declares,
 * and finds the one a name or a raised condition refers to. Declaring looks for duplicates in this
 * block alone, so an inner block may reuse an outer name and hides it. Lookups start here and go
 * outwards: cursors and named conditions by recursion through Parent, handlers by a loop over raw
 * parent pointers. Within a block, handlers are asked once per priority, from the most specific
 * kind of condition down.
 */
#include "engine/server/uDBABlock.h"

#include <typeinfo>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

namespace engine {

namespace {

// Error code, SQLSTATE, then the classes.
constexpr int kLowestPriority = 2;

} // namespace

// The block owns its handlers, so the handler keeps only a weak reference back; a shared one would
// be a cycle that frees neither.
TDBAHandler::TDBAHandler(const std::shared_ptr<IDBABlock>& block, THandlerKind kind,
                         std::shared_ptr<IStatement> body)
    : block_(block), body_(std::move(body)), kind_(kind) {
    RTL_ASSERT(block && body_);
}

// Named conditions are seen through on both sides of the test: after a handler for code 1051, one
// for a name declared with 1051 raises. The throw comes before the push, so a refused value leaves
// the handler unchanged. The block must still be alive.
void TDBAHandler::AddCondition(std::unique_ptr<TConditionValue> value) {
    RTL_ASSERT(value);
    const auto block = Block();
    for (int i = 0; i < block->HandlerCount(); ++i) {
        const TDBAHandler& handler = block->GetHandler(i);
        for (const auto& existing : handler.conditions_) {
            if (existing->IsSameAs(*value))
                throw rtl::Exception("Duplicate handler declared in the same block");
        }
    }
    conditions_.push_back(std::move(value));
}

const TConditionValue& TDBAHandler::GetCondition(int index) const {
    return *ItemAt(conditions_, index);
}

// One handler may mix kinds: declared for 1051 and SQLEXCEPTION, it takes error 1051 at priority
// 0, and another error of that class only when asked at priority 2.
bool TDBAHandler::Matches(int priority, int errorCode, std::string_view sqlState,
                          TConditionLevel level) const {
    for (const auto& condition : conditions_) {
        if (condition->Priority() == priority &&
            (condition->MatchesCode(errorCode) || condition->MatchesState(sqlState, level)))
            return true;
    }
    return false;
}

TDBABlock::TDBABlock(std::shared_ptr<IDebugInfo> debugInfo, const std::shared_ptr<IBlock>& parent,
                     std::string label, const core::TIdentifierManager* identifierManager,
                     std::shared_ptr<core::IDBAConnection> connection)
    : TBlock(std::move(debugInfo), parent, std::move(label), identifierManager),
      connection_(std::move(connection)) {
    RTL_ASSERT(connection_);
    RTL_ASSERT(!parent || AsDBABlock(*parent));
}

void TDBABlock::Clear() {
    TBlock::Clear();
    // Handlers go before the conditions, since their values may hold plain references to them. The
    // connection stays, so cursors can be declared again.
    handlers_.clear();
    conditions_.clear();
    cursors_.clear();
}

IDBABlock* AsDBABlock(IBlock& block) {
    // The exact class is one comparison, a cast across the virtual bases a walk of them.
    TBlock* implementation = block.AsBlock();
    if (implementation && typeid(*implementation) == typeid(TDBABlock))
        return static_cast<TDBABlock*>(implementation);
    return dynamic_cast<IDBABlock*>(&block);
}

std::shared_ptr<IDBABlock> TDBABlock::Parent() const {
    std::shared_ptr<IBlock> parent = GetParent();
    IDBABlock* const dbaParent = parent ? AsDBABlock(*parent) : nullptr;
    // The result points at the IDBABlock side but shares ownership of the IBlock, which keeps the
    // parent alive while the caller searches it.
    return dbaParent ? std::shared_ptr<IDBABlock>(std::move(parent), dbaParent) : nullptr;
}

TDBACursor& TDBABlock::GetCursor(int index) const {
    return *ItemAt(cursors_, index);
}

const TNamedCondition& TDBABlock::GetCondition(int index) const {
    return *ItemAt(conditions_, index);
}

TDBAHandler& TDBABlock::GetHandler(int index) const {
    return *ItemAt(handlers_, index);
}

int TDBABlock::AddCursor(const std::string& name, const std::string& selectText,
                         const TDBAVariables& variables) {
    if (FindLocalCursor(name)) throw rtl::Exception(rtl::Format("Duplicate cursor: '%s'", name));
    // The factory captures its own share of the connection and a copy of the text, so it depends
    // on neither this block nor the caller's string.
    cursors_.push_back(std::make_unique<TDBACursor>(
        name, [connection = connection_, selectText] { return connection->CreateQuery(selectText, false); },
        variables));
    return CursorCount() - 1;
}

TDBACursor* TDBABlock::FindLocalCursor(std::string_view name) const {
    for (const auto& cursor : cursors_) {
        if (IdentifierManager().SameIdentifier(cursor->Name(), name)) return cursor.get();
    }
    return nullptr;
}

TDBACursor* TDBABlock::FindCursor(std::string_view name) const {
    if (auto* cursor = FindLocalCursor(name)) return cursor;
    const auto parent = Parent();
    return parent ? parent->FindCursor(name) : nullptr;
}

const TNamedCondition* TDBABlock::FindLocalCondition(std::string_view name) const {
    for (const auto& condition : conditions_) {
        if (IdentifierManager().SameIdentifier(condition->Name(), name)) return condition.get();
    }
    return nullptr;
}

const TNamedCondition* TDBABlock::FindCondition(std::string_view name) const {
    if (const auto* condition = FindLocalCondition(name)) return condition;
    const auto parent = Parent();
    return parent ? parent->FindCondition(name) : nullptr;
}

void TDBABlock::AddCondition(const std::string& name, const std::string& sqlState, int errorCode) {
    if (FindLocalCondition(name)) throw rtl::Exception(rtl::Format("Duplicate condition: '%s'", name));
    conditions_.push_back(std::make_unique<TNamedCondition>(name, sqlState, errorCode));
}

TDBAHandler& TDBABlock::AddHandler(THandlerKind kind, std::unique_ptr<TConditionValue> firstCondition,
                                   std::shared_ptr<IStatement> body) {
    auto handler = std::make_unique<TDBAHandler>(SharedSelf(this), kind, std::move(body));
    // The first condition is tested before the handler joins the list: on a duplicate the throw
    // destroys the new handler and the block stays as it was.
    handler->AddCondition(std::move(firstCondition));
    handlers_.push_back(std::move(handler));
    return *handlers_.back();
}

TDBAHandler* TDBABlock::FindLocalHandler(int errorCode, std::string_view sqlState,
                                         TConditionLevel level) const {
    // Most blocks declare none: every warning of a statement asks each block up to the routine's.
    if (handlers_.empty()) return nullptr;
    // Priority is the outer loop so that kind beats declaration order: with SQLEXCEPTION declared
    // first and 1051 second, error 1051 finds nothing at priority 0 in the first handler and takes
    // the second.
    for (int priority = 0; priority <= kLowestPriority; ++priority) {
        for (const auto& handler : handlers_) {
            if (handler->Matches(priority, errorCode, sqlState, level)) return handler.get();
        }
    }
    return nullptr;
}

TDBAHandler* TDBABlock::FindHandler(int errorCode, std::string_view sqlState, TConditionLevel level) const {
    // Every warning asks each block up to the routine's: no reference is taken to any.
    for (const TBlock* block = this; block; block = block->LiveParent()) {
        const auto* dbaBlock = typeid(*block) == typeid(TDBABlock) ? static_cast<const TDBABlock*>(block)
                                                                   : dynamic_cast<const TDBABlock*>(block);
        RTL_ASSERT(dbaBlock);
        // The first block with a match ends the search, even a less specific one: an inner
        // SQLEXCEPTION handler wins over an outer handler for the exact code.
        if (auto* handler = dbaBlock->FindLocalHandler(errorCode, sqlState, level)) return handler;
    }
    return nullptr;
}

} // namespace engine
