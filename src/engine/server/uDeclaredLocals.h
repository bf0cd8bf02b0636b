// ENUM and SET locals sent as locals of a block of their own around the statement that reads them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/server/uDBAExpressions.h"

namespace engine {

// Whether a read of the local goes as a declared local of the statement's block: an ENUM or SET,
// which the server reads as its member's index or its members' bits wherever the other operand or
// the function's argument takes a number, and as text elsewhere. No other form of the session
// variable reads alike everywhere (a scalar subquery of such a column reads as text).
bool ReadsAsDeclared(const TDBAVariable& variable);
// Whether an ENUM local may hold no member, as a store that was not strict leaves it ('' and 0),
// which a block's DEFAULT cannot give it under a strict mode. Not where a member is empty.
bool MayHoldNoMember(const TDBAVariable& local);
// The name it goes by in the block: no column's that a routine would use, and no session name.
std::string DeclaredName(const TDBAVariable& variable);
// The name of a LIMIT or OFFSET count's local in the block, where the server takes a local count.
std::string DeclaredCountName(const TDBAVariable& variable);
// The count a LIMIT or OFFSET local gives, as the server reads it from a user variable.
std::string LimitCountRead(const TDBAVariable& variable);

// The locals of the block that a text goes in: those it reads, and those that give its counts.
struct TDeclaringBlock {
    TDBAVariables Locals{false};
    TDBAVariables Counts{false};
};

// The statement in a block that declares the locals, each with its session variable's value, and
// the counts; `statementAt`, where given, receives where the statement's first copy starts.
std::string InDeclaringBlock(std::string_view statement, const TDeclaringBlock& block,
                             std::size_t* statementAt = nullptr);

// Whether a condition is the note that the server adds where an error leaves the block: the
// routine's statement raised the error itself.
bool IsDeclaringBlockTrace(int errorCode, std::string_view message);

} // namespace engine
