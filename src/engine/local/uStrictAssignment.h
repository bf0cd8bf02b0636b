// What the server says of a value that does not fit a variable's declared type under strict mode.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/uDataTypes.h"
#include "core/uDataValues.h"
#include "core/uIdentifierManager.h"
#include "engine/local/uExpressionInterpreter.h"
#include "engine/local/uProgram.h"
#include "engine/model/uExpressions.h"

namespace engine {

// What the server says of a value that does not fit the declared type of a routine's variable or
// a function's result: 1366 for text that is no number, 1265 for a number followed by other text or
// for what names no member of an ENUM, 1264 for a number outside the type's range (text beyond a
// double's range, whatever follows it), 1406 for text longer than the type (surplus blanks are cut
// silently). Strict stores fail with it; other stores keep what fits (1406 becomes 1265, "Data
// truncated") and go on with it as a warning. `column` names the target as the server's messages
// do: the variable's name, or "(null)" for a function's result, which has none. NULL and types
// whose limits a value does not carry (dates) pass.
std::optional<TStoreProblem> FindStoreProblem(const core::IRODataValue& value,
                                              const core::TDatatypeCharacteristics& target,
                                              std::string_view column);
// What the server says of text that is no number of the kind, 1292 "Truncated incorrect ... value":
// a note where only blanks follow the number, a warning otherwise.
std::optional<TStoreProblem> FindTextConversionProblem(std::string_view text, TNumberReading reading);

// The server's 1292 warning "Truncated incorrect CHAR(n) value" (BINARY(n) for a binary type) when
// `cast`, the value's CAST to the type, cut some of its text.
std::optional<TStoreProblem> FindCastTruncation(const core::IRODataValue& value,
                                                const core::TDatatypeCharacteristics& target,
                                                const core::IRODataValue& cast);
// Whether a warning raised computing a value fails its strict store, as most do; the server lets a
// CAST cut text and notes pass.
bool FailsStrictStore(const TStoreProblem& warning);

// Whether the sql_mode has the flag, as one of its comma-separated names.
bool HasSqlModeFlag(const std::string& sqlMode, std::string_view flag);
// Whether stores under the sql_mode are strict: STRICT_TRANS_TABLES or STRICT_ALL_TABLES.
bool IsStrictSqlMode(const std::string& sqlMode);
// Whether the routine's stores are strict under the sql_mode it was created under; one the program
// wrote runs under the server's default mode, which is strict.
bool StoresStrictly(const TRoutine& routine);
// emStrict where the sql_mode makes a division by zero an error (strict, with
// ERROR_FOR_DIVISION_BY_ZERO), emStrictStore for other strict modes, else emDefault.
TEvaluationMode StoreEvaluationMode(const std::string& sqlMode);
// The same for the routine's sql_mode; one the program wrote runs under the server's default mode.
// Inline: every store into a local asks.
inline TEvaluationMode StoreEvaluationMode(const TRoutine& routine) {
    return routine.SqlMode() ? StoreEvaluationMode(*routine.SqlMode()) : emStrict;
}

// DATE, DATETIME, TIMESTAMP and TIME, whose stores the server decides.
bool IsTemporalType(core::TDataType kind);

// The type that CAST gives exactly as the declared type of a local: the server then derives from the
// cast what it derives from the local (a column's type, an operation's scale). Empty where CAST has
// no such type: integers narrower than BIGINT, zero-filled DECIMAL, FLOAT and DOUBLE with digits or
// UNSIGNED, REAL, all text and binary types (CAST gives the connection's character set, and CHAR and
// BINARY become variable-length), ENUM, SET, BIT, YEAR and spatial types. A TIMESTAMP reads as the
// DATETIME it holds.
std::string ExactCastType(const core::TDatatypeCharacteristics& declared);

// What a store of the value into the type keeps: a strict routine fails with the problem, any other
// converts the value as the type takes it (a DECIMAL out of range becomes its nearest limit) and
// leaves the problem as a warning in the program's StoreWarnings. The server decides stores into
// temporal types. `variable` is the target, none for a function's result.
std::shared_ptr<core::IRODataValue> StoredValue(const std::shared_ptr<core::IRODataValue>& value,
                                                const core::TDatatypeCharacteristics& type,
                                                const TVariable* variable, const TRoutine& routine);
// What a CAST of the value to a DECIMAL keeps: the type's nearest limit where the value passes it,
// with the server's out-of-range problem in `problem`; else the value as the type takes it.
std::shared_ptr<core::IRODataValue> CastToDecimal(const std::shared_ptr<core::IRODataValue>& value,
                                                  const core::TDatatypeCharacteristics& type,
                                                  const TRoutine& routine,
                                                  std::optional<TStoreProblem>& problem);
// What a CHAR or BINARY of the type holds of the value: a CHAR reads back without trailing blanks, a
// BINARY is padded with zero bytes to its length. Any other type or NULL: the value as it is.
std::shared_ptr<core::IRODataValue> FixedLengthValue(const std::shared_ptr<core::IRODataValue>& value,
                                                     const core::TDatatypeCharacteristics& target,
                                                     const TRoutine& routine);
// The result a function of the type returns: an ENUM or SET reads as its index or bits where an
// operation takes a number, but a store takes its text, as the server stores a function's result.
std::shared_ptr<core::IRODataValue> FunctionResult(const std::shared_ptr<core::IRODataValue>& value,
                                                   const TRoutine& routine);
// Assigns the value to the target, as StoredValue keeps it when the target is a typed variable; a
// store that fails leaves the variable NULL. The DEFAULT marker resets the target as usual.
void AssignStrictly(IAssignable& target, const std::shared_ptr<core::IRODataValue>& value,
                    const TRoutine& routine);

} // namespace engine
