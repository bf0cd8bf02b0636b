/*
 * Decides whether a raised condition fits what a handler declares, and whether two declarations
 * mean the same. Codes and SQLSTATEs compare by value, the shorthand kinds by SQLSTATE class and
 * level. A named condition wraps one of the first two and is unwrapped for comparison.
 */
#include "engine/server/uDBAConditions.h"

#include <typeinfo>

#include "core/uStringUtils.h"

namespace engine {

namespace {

// The SQLSTATE's class is its first two characters, compared exactly.
bool InClass(std::string_view sqlState, std::string_view stateClass) {
    return sqlState.starts_with(stateClass);
}

} // namespace

bool TConditionValue::IsSameAs(const TConditionValue& other) const {
    // Only the other side needs unwrapping here; a named condition on this side forwards IsEqual
    // to its own value.
    if (const auto* named = dynamic_cast<const TNamedConditionConditionValue*>(&other))
        return IsEqual(named->Condition().Value());
    return IsEqual(other);
}

bool TErrorCodeConditionValue::IsEqual(const TConditionValue& other) const {
    const auto* code = dynamic_cast<const TErrorCodeConditionValue*>(&other);
    return code && code->errorCode_ == errorCode_;
}

bool TSQLStateConditionValue::IsEqual(const TConditionValue& other) const {
    const auto* state = dynamic_cast<const TSQLStateConditionValue*>(&other);
    return state && state->sqlState_ == sqlState_;
}

bool TSQLStateConditionValue::MatchesState(std::string_view sqlState, TConditionLevel) const {
    return core::SameText(sqlState, sqlState_);
}

bool TCustomSQLStateShorthandConditionValue::IsEqual(const TConditionValue& other) const {
    // The shorthands hold no data, so the same exact class means the same condition.
    return typeid(other) == typeid(*this);
}

bool TNotFoundConditionValue::MatchesState(std::string_view sqlState, TConditionLevel) const {
    return InClass(sqlState, "02");
}

bool TSQLWarningConditionValue::MatchesState(std::string_view sqlState, TConditionLevel level) const {
    // The notes of DROP ... IF EXISTS (42S02) and CREATE ... IF NOT EXISTS (42S01) are no warnings.
    return level == TConditionLevel::Warning || InClass(sqlState, "01");
}

bool TSQLExceptionConditionValue::MatchesState(std::string_view sqlState, TConditionLevel level) const {
    // An Error with 42S02 matches; the same state raised as a Warning does not, nor does an Error
    // with 02000.
    return level == TConditionLevel::Error && !InClass(sqlState, "00") && !InClass(sqlState, "01") &&
           !InClass(sqlState, "02");
}

TNamedCondition::TNamedCondition(std::string name, const std::string& sqlState, int errorCode)
    : name_(std::move(name)) {
    // When a state is given, the error code is ignored.
    if (sqlState.empty())
        value_ = std::make_unique<TErrorCodeConditionValue>(errorCode);
    else
        value_ = std::make_unique<TSQLStateConditionValue>(sqlState);
}

} // namespace engine
