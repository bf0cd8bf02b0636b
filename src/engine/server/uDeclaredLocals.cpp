#include "engine/server/uDeclaredLocals.h"

#include "core/uDataTypes.h"
#include "engine/server/uDBAExpressions.h"

namespace engine {

bool ReadsAsDeclared(const TDBAVariable& variable) {
    const core::TDataType type = variable.GetValue()->GetCharacteristics().DataType;
    return type == core::dtEnum || type == core::dtSet;
}

std::string DeclaredName(const TDBAVariable& variable) {
    // The session name without its "@": a whole-name search for the session name passes it by.
    return variable.SessionName().substr(1);
}

std::string DeclaredCountName(const TDBAVariable& variable) {
    return DeclaredName(variable) + "_count";
}

std::string LimitCountRead(const TDBAVariable& variable) {
    // As the server reads a local in LIMIT: a negative count wraps to a huge unsigned one, NULL is 0.
    return "IFNULL(" + variable.SessionName() + ", 0) & 18446744073709551615";
}

std::string DeclaringBlockHead(const TDBAVariables& locals, const TDBAVariables& counts) {
    if (locals.Count() == 0) return {};
    std::string head = "BEGIN NOT ATOMIC ";
    // The type as the routine declares it: the server accepted the text when it made the routine.
    for (const auto& local : locals)
        head += "DECLARE " + DeclaredName(*local) + " " + local->GetValue()->GetCharacteristics().TypeName +
                " DEFAULT " + local->SessionName() + "; ";
    for (const auto& count : counts)
        head += "DECLARE " + DeclaredCountName(*count) + " BIGINT UNSIGNED DEFAULT " +
                LimitCountRead(*count) + "; ";
    return head;
}

} // namespace engine
