/*
 * Turns what the user types, picks or closes into routines of the debugged program, and builds the
 * short texts shown about them. A lookup goes from an entity kind to the program's functions or
 * procedures and ends in a reference or an exception. A new routine's name is trimmed, split at a
 * single dot if both halves are valid, quoted, and then registered with an empty body. Closing
 * takes two steps: a decision, then the removal or reload it calls for. No state is kept here; the
 * program passed in holds the routines.
 */
#include "app/shell/fuMainRoutines.h"

#include "core/uIdentifierManager.h"

#include "engine/local/uProgram.h"
#include "engine/model/uStatements.h"
#include "engine/server/uDBAExpressions.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Utf.h"

#include <algorithm>
#include <optional>

namespace app {

// An anonymous block also gives ekAny, so FindModule called with that result tries a function
// first and then a procedure.
TEntityKind EntityKindOfRoutine(int routineKind) {
    switch (routineKind) {
    case engine::rkProcedure:
        return ekProcedure;
    case engine::rkFunction:
        return ekFunction;
    default:
        return ekAny;
    }
}

engine::TRoutine& FindModule(engine::TProgram& program, std::string_view name, int entityKind,
                             std::string_view schema) {
    // The empty name is tested before the kind, so it gives the main routine even with a kind that
    // would raise below.
    if (name.empty()) return program.MainRoutine();
    engine::TRoutine* routine = nullptr;
    switch (entityKind) {
    case ekAny:
        // Where a function and a procedure share a name, the function wins; the procedure is then
        // reached only with ekProcedure.
        routine = program.GetFunction(name, schema, false);
        if (!routine) routine = program.GetProcedure(name, schema, false);
        break;
    case ekProcedure:
        routine = program.GetProcedure(name, schema, false);
        break;
    case ekFunction:
        routine = program.GetFunction(name, schema, false);
        break;
    default:
        // Item kind 1, the browser's "Schema", ends here too, since it names no routine.
        throw rtl::Exception(rtl::Format("Unknown entity type %d", entityKind));
    }
    // A lookup that finds nothing gives null; raising here is what lets the method return a
    // reference.
    if (!routine) throw rtl::Exception(rtl::Format("Cannot load module %s", std::string(name)));
    return *routine;
}

std::string RoutineKindName(int routineKind) {
    switch (routineKind) {
    case engine::rkAnonymousBlock:
        return "anonymous block";
    case engine::rkProcedure:
        return "procedure";
    case engine::rkFunction:
        return "function";
    default:
        return {};
    }
}

std::string StoredRoutineMessage(int routineKind, const std::string& displayName) {
    return rtl::Format("%s %s stored", routineKind == engine::rkFunction ? "Function" : "Procedure",
                       displayName);
}

std::string FirstLine(std::string_view text) {
    // Without a line break find_first_of gives npos, and substr then takes the whole text.
    // "a\r\nb" gives "a", and a text that begins with a break gives an empty string.
    return std::string(text.substr(0, text.find_first_of("\r\n")));
}

// The two enumerations number the same things differently (procedure is 2 as an item and 1 as a
// routine, function 3 and 2), so a cast cannot replace this switch.
engine::TRoutineKind RoutineKindOfSchemaItem(int itemKind) {
    switch (itemKind) {
    case ekProcedure:
        return engine::rkProcedure;
    case ekFunction:
        return engine::rkFunction;
    default:
        return engine::rkAnonymousBlock;
    }
}

std::string SchemaItemKindName(int itemKind) {
    static constexpr const char* kNames[] = {"Unknown", "Schema", "Procedure", "Function"};
    // The array index is the item kind itself, so the order of the names must follow TEntityKind,
    // with 1 for a schema. Values such as -1 or 4 fall back to "Unknown".
    return itemKind >= 0 && itemKind < static_cast<int>(std::size(kNames)) ? kNames[itemKind] : kNames[0];
}

int FirstStatementLine(const engine::TRoutine& routine) {
    const auto statements = routine.Block()->GetStatements();
    if (statements->Count() == 0) return -1;
    // A first statement without debug information also gives -1, so callers have one value to test
    // for "no line".
    const auto info = statements->GetStatement(0)->GetDebugInfo();
    return info ? info->GetBeginLine() : -1;
}

bool RoutineHasInputParameters(const engine::TRoutine& routine) {
    const engine::IBlock& block = *routine.Block();
    // The cast picks the parameters out of the block's symbols. Whatever is not psOut counts as
    // input, and the first match ends the search.
    for (int i = 0; i < block.SymbolCount(); ++i)
        if (const auto parameter = std::dynamic_pointer_cast<engine::IDBAParameter>(block.GetSymbol(i));
            parameter && parameter->GetScope() != engine::psOut)
            return true;
    return false;
}

namespace {

bool IsBlank(char c) {
    // Control characters count as blanks too. Without the cast, bytes of UTF-8 letters would be
    // negative where char is signed and would pass for blanks.
    return static_cast<unsigned char>(c) <= ' ';
}

// The server refuses a routine name that ends in a space (1458) and takes one that begins with a blank:
// only the spaces at the end are dropped.
std::string_view WithoutTrailingSpaces(std::string_view text) {
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// A name as the user may write it in SQL: a backquoted identifier (its doubled backquotes standing for
// one), or a run without blanks, dots and backquotes. Empty when the text is neither.
std::optional<std::string> WrittenIdentifier(const core::TIdentifierManager& manager, std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text.front() == '`') {
        if (text.size() < 2 || text.back() != '`') return std::nullopt;
        const std::string_view body = text.substr(1, text.size() - 2);
        // Each backquote inside must be followed by a second one, which ++i skips: a``b passes,
        // while a`b or a single backquote at the end of the body is refused.
        for (size_t i = 0; i < body.size(); ++i)
            if (body[i] == '`' && (i + 1 == body.size() || body[++i] != '`')) return std::nullopt;
        return manager.UnquoteIdentifier(text);
    }
    if (std::any_of(text.begin(), text.end(), [](char c) { return IsBlank(c) || c == '.' || c == '`'; }))
        return std::nullopt;
    return std::string(text);
}

// The dot that parts a schema from a name, outside backquotes; npos when there is none or more than one.
size_t QualifyingDot(std::string_view text) {
    // Examples: shop.add_item gives 4, `a.b`.c gives 5 because the first dot is quoted, and a.b.c
    // gives npos, so it is later taken as one name.
    size_t dot = std::string_view::npos;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '`')
            quoted = !quoted; // a doubled backquote closes and opens again
        else if (text[i] == '.' && !quoted) {
            if (dot != std::string_view::npos) return std::string_view::npos;
            dot = i;
        }
    }
    return dot;
}

} // namespace

std::string QualifiedNewRoutineName(const core::TIdentifierManager& manager, std::string_view enteredName,
                                    std::string_view database) {
    const std::string_view text = WithoutTrailingSpaces(enteredName);
    // Trims again because the first trim stops at a closing backquote: in `total ` the space is
    // inside the quotes and shows up only after unquoting.
    const auto quotedName = [&manager](std::string_view name) {
        return manager.QuoteIdentifier(std::string(WithoutTrailingSpaces(name)));
    };
    // Both halves must be valid identifiers. With shop.my proc the second half has a blank, so the
    // split is given up and the whole text becomes one name.
    if (const size_t dot = QualifyingDot(text); dot != std::string_view::npos) {
        const auto schema = WrittenIdentifier(manager, text.substr(0, dot));
        const auto name = WrittenIdentifier(manager, text.substr(dot + 1));
        if (schema && name) return manager.QuoteIdentifier(*schema) + "." + quotedName(*name);
    }
    // Anything else is one name, as typed: blanks, dots and backquotes are part of it.
    const auto written = WrittenIdentifier(manager, text);
    // With the database main, add_item gives `main`.`add_item` and my proc gives `main`.`my proc`.
    // Text in proper backquotes is unquoted first, so that it is not quoted twice.
    return manager.QuoteIdentifier(database) + "." + quotedName(written ? *written : text);
}

engine::TRoutine& CreateNewRoutine(engine::TProgram& program, int routineKind, std::string_view enteredName,
                                   std::string_view database) {
    // Both checks come before the program is touched, so a refused request registers nothing.
    if (routineKind != engine::rkProcedure && routineKind != engine::rkFunction)
        throw rtl::Exception("Unsupported routine type");
    if (std::all_of(enteredName.begin(), enteredName.end(), IsBlank))
        throw rtl::Exception("Routine name cannot be empty");
    // The same quoted name is used for registering and in the CREATE text, which keeps the two in
    // step.
    const std::string name = QualifiedNewRoutineName(program.IdentifierManager(), enteredName, database);
    const std::u16string quoted = rtl::Utf8ToUtf16(name);
    if (routineKind == engine::rkProcedure)
        return program.AddProcedure(name, u"CREATE PROCEDURE " + quoted + u"()\r\nBEGIN\r\n\r\nEND");
    return program.AddFunction(name, u"CREATE FUNCTION " + quoted + u"() RETURNS INT\r\nBEGIN\r\n\r\nEND");
}

// False only for a stored, compiled routine closed without force; the result is meant as the
// `remove` argument of ForgetClosedRoutine.
bool RemoveRoutineOnClose(bool isNew, bool force, bool compiled) {
    return isNew || force || !compiled;
}

void ForgetClosedRoutine(engine::TProgram& program, engine::TRoutine& routine, bool remove) {
    try {
        // The reference may no longer be valid after RemoveRoutine, so callers should not use the
        // routine once `remove` was true.
        if (remove)
            program.RemoveRoutine(routine);
        else
            routine.Reload(true);
    } catch (const std::exception&) {
        // The tab is gone; the next use of the routine reports whatever is wrong with it.
    }
}

std::string ConnectionLostMessage(const std::string& connectionDescription) {
    return rtl::Format(
        "Connection with '%s' has been lost. The program will now attempt to restore the "
        "connection.\r\n\r\nHint:  the current operation and debug session will be terminated, "
        "so try restarting them once the connection is restored.",
        connectionDescription);
}

std::string ReconnectionFailedMessage(const std::string& error) {
    return rtl::Format("The connection could not be restored. %s\r\n\r\nIf the server now runs at another "
                       "address or port, connect to it with File > New debug session.",
                       error);
}

} // namespace app
