#include "engine/server/uDeclaredLocals.h"

#include <algorithm>
#include <vector>

#include "core/uDataTypes.h"
#include "core/uStringUtils.h"

namespace engine {

namespace {

const core::TDatatypeCharacteristics& TypeOf(const TDBAVariable& variable) {
    return variable.GetValue()->GetCharacteristics();
}

std::string Declaration(const TDBAVariable& local) {
    // The type as the routine declares it: the server accepted the text when it made the routine.
    return "DECLARE " + DeclaredName(local) + " " + TypeOf(local).TypeName + " DEFAULT " +
           local.SessionName() + "; ";
}

// Whether a SET of the same members, which reads alike, can stand in for an ENUM that holds no
// member: not where no SET could have the members.
bool SetStandsIn(const TDBAVariable& local) {
    const core::TDatatypeCharacteristics& type = TypeOf(local);
    return type.Values.size() <= 64 && std::ranges::none_of(type.Values, [](const std::string& member) {
               return member.find(',') != std::string::npos;
           });
}

void AppendBranches(std::string& text, std::string_view statement,
                    const std::vector<const TDBAVariable*>& branching, std::size_t from,
                    std::size_t* statementAt) {
    if (from == branching.size()) {
        if (statementAt && *statementAt == 0) *statementAt = text.size();
        text += statement;
        return;
    }
    const TDBAVariable& local = *branching[from];
    text += "IF " + local.SessionName() + " = '' THEN BEGIN DECLARE " + DeclaredName(local) + " SET" +
            TypeOf(local).TypeName.substr(4) + " DEFAULT ''; ";
    AppendBranches(text, statement, branching, from + 1, statementAt);
    text += "; END; ELSE BEGIN " + Declaration(local);
    AppendBranches(text, statement, branching, from + 1, statementAt);
    text += "; END; END IF";
}

} // namespace

bool MayHoldNoMember(const TDBAVariable& local) {
    const core::TDatatypeCharacteristics& type = TypeOf(local);
    return type.DataType == core::dtEnum &&
           core::SameText(std::string_view(type.TypeName).substr(0, 4), "ENUM") &&
           std::ranges::none_of(type.Values, [](const std::string& member) { return member.empty(); });
}

bool ReadsAsDeclared(const TDBAVariable& variable) {
    const core::TDataType type = TypeOf(variable).DataType;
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

bool IsDeclaringBlockTrace(int errorCode, std::string_view message) {
    constexpr int kNoteRoutineLine = 4094;
    return errorCode == kNoteRoutineLine && message.starts_with("At line ") &&
           message.ends_with(" in anonymous block");
}

std::string InDeclaringBlock(std::string_view statement, const TDeclaringBlock& block,
                             std::size_t* statementAt) {
    std::string text = "BEGIN NOT ATOMIC ";
    std::vector<const TDBAVariable*> branching;
    // Each branch doubles the statement's text: a few.
    constexpr std::size_t kMostBranching = 3;
    for (const auto& local : block.Locals)
        if (branching.size() < kMostBranching && MayHoldNoMember(*local) && SetStandsIn(*local))
            branching.push_back(local.get());
        else
            text += Declaration(*local);
    for (const auto& count : block.Counts)
        text += "DECLARE " + DeclaredCountName(*count) + " BIGINT UNSIGNED DEFAULT " +
                LimitCountRead(*count) + "; ";
    if (statementAt) *statementAt = 0;
    AppendBranches(text, statement, branching, 0, statementAt);
    return text + "; END";
}

} // namespace engine
