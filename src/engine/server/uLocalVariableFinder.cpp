#include "engine/server/uLocalVariableFinder.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <string_view>
#include <tuple>

#include "core/uDataConverter.h"
#include "core/uMySQLTypes.h"
#include "core/uStringUtils.h"
#include "engine/local/uCompiler.h"
#include "engine/server/uDBAProgram.h"
#include "engine/server/uDBARoutineCall.h"
#include "engine/server/uDeclaredLocals.h"
#include "parser/uMySqlGrammar.h"
#include "parser/uMySqlStatements.h"
#include "parser/uParser.h"
#include "parser/uSQLDataChange.h"
#include "parser/uSQLExpressions.h"
#include "parser/uSQLQueries.h"
#include "parser/uSQLStatements.h"
#include "parser/uSQLValues.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Utf.h"

namespace engine {

namespace {

enum class TReference { None, Read, Write };

// The outermost owners of the classes a reference depends on, by level up from the identifier's
// owner (0), within its statement; -1 where there is none. None of these classes holds a statement
// list, so an owner at a level lies in one exactly where that one is at the level or above: one
// walk up answers for every level the name climbs, rather than a walk per level.
struct TEnclosing {
    int valuesFunc = -1;
    int intoClause = -1;
    int insertColumn = -1;
    int deleteHead = -1;

    explicit TEnclosing(parser::TProduction* owner) {
        // The class references once, not at each level: each look at one checks its static's guard.
        const parser::TSymbolClass& statementList = parser::TStatementList::StaticClass();
        const parser::TSymbolClass& valuesFuncClass = parser::TgrmValuesFunc::StaticClass();
        const parser::TSymbolClass& intoClauseClass = parser::TIntoClause::StaticClass();
        const parser::TSymbolClass& insertColumnClass = parser::TInsertColumnReference::StaticClass();
        const parser::TSymbolClass& deleteHeadClass = parser::TMyDeleteStatementHead::StaticClass();
        // Lists nest one level per statement: a walk to the root would make compiling quadratic in
        // the routine's length.
        int level = 0;
        for (parser::TProduction* p = owner; p && !p->InheritsFrom(statementList); p = p->Owner(), ++level) {
            if (p->InheritsFrom(valuesFuncClass)) valuesFunc = level;
            if (p->InheritsFrom(intoClauseClass)) intoClause = level;
            if (p->InheritsFrom(insertColumnClass)) insertColumn = level;
            if (p->InheritsFrom(deleteHeadClass)) deleteHead = level;
        }
    }
};

// Whether the identifier names a variable, and whether the statement may write it there.
TReference ReferenceKind(parser::TIdentifierTerminal& terminal) {
    parser::TProduction* p = terminal.Owner();
    const TEnclosing enclosing(p);
    if (enclosing.valuesFunc >= 0) return TReference::None;
    for (int level = 0; p;) {
        if (p->Is<parser::TAssignation>()) return TReference::Write;
        if (p->Children().Count() != 1) return TReference::None;
        p = p->Owner();
        ++level;
        if (!p) return TReference::None;
        // The tables a multi-table DELETE deletes from are written as columns.
        if (p->Is<parser::TReceiverColumnReference>() ||
            (p->Is<parser::TColumnReference>() &&
             (enclosing.insertColumn >= level || enclosing.deleteHead >= level)))
            return TReference::None;
        if (enclosing.intoClause >= level) return TReference::Write;
        if (p->Is<parser::TColumnReference>()) return TReference::Read;
    }
    return TReference::None;
}

// A string literal that reads back byte-identical whatever the sql_mode: quotes doubled, or, when
// a backslash would be read differently with and without NO_BACKSLASH_ESCAPES, the bytes in hex.
std::string StatementLiteral(const std::string& text) {
    if (text.find('\\') == std::string::npos) return core::QuoteEscapedBuffer(text, core::TEscapeMode::Quote);
    return "CONVERT(X'" + core::BytesToHex(text) + "' USING utf8mb4)";
}

// Whether the function is a JSON constructor, which converts its arguments to its own character set.
bool ConvertsBareLocals(std::string_view function) {
    return core::SameText(function, "JSON_OBJECT") || core::SameText(function, "JSON_ARRAY") ||
           core::SameText(function, "JSON_OBJECTAGG") || core::SameText(function, "JSON_ARRAYAGG");
}

// The one token of an expression that is a name alone, within any brackets; null for another.
const parser::TToken* BareNameToken(parser::TSymbol& expression) {
    std::vector<parser::TToken*> tokens;
    ForEachToken(expression, [&tokens](parser::TToken& token) { tokens.push_back(&token); });
    std::size_t first = 0, last = tokens.size();
    while (last - first > 2 && tokens[first]->GetText() == "(" && tokens[last - 1]->GetText() == ")") {
        ++first;
        --last;
    }
    return last - first == 1 ? tokens[first] : nullptr;
}

std::string BackQuoted(std::string_view name) {
    std::string quoted = "`";
    for (char c : name)
        quoted += c == '`' ? std::string("``") : std::string(1, c);
    return quoted + '`';
}

// The column type the server gives a bare local in CREATE TABLE ... SELECT: the declared one (with
// its character set and collation), ENUM and SET as text as long as their longest value; empty
// where the declaration is not known.
std::string LocalColumnType(const core::TDatatypeCharacteristics& type) {
    std::string column = type.TypeName;
    std::string upper = column;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // SERIAL would declare a key column, which no local makes.
    if (column.empty() || upper.find("SERIAL") != std::string::npos) return {};
    if (type.DataType == core::dtEnum || type.DataType == core::dtSet) {
        std::size_t length = 0;
        for (const std::string& value : type.Values)
            length = type.DataType == core::dtEnum ? std::max(length, rtl::Utf8Length(value))
                                                   : length + rtl::Utf8Length(value) + 1;
        if (type.DataType == core::dtSet && length > 0) --length;
        column = "VARCHAR(" + std::to_string(length) + ")";
        if (type.CodePage != rtl::kCodePageBinary)
            column +=
                " CHARACTER SET " + std::string(core::TDataConverter::LiteralCharsetName(type.CodePage));
        const std::string collation = core::DeclaredCollation(type);
        if (!collation.empty()) column += " COLLATE " + collation;
    }
    // As a local's column: NULL allowed, even for the TIMESTAMP a table would otherwise default.
    return column + " NULL DEFAULT NULL";
}

// The select items of a query without UNION, each with the name of the column it makes.
void CollectColumnItems(parser::TProduction& list, std::vector<parser::TColumnItem*>& items) {
    for (parser::TSymbol* child : list.Children()) {
        if (!child) continue;
        if (child->Is<parser::TColumnItem>())
            items.push_back(static_cast<parser::TColumnItem*>(child));
        else if (child->Is<parser::TColumnList>())
            CollectColumnItems(static_cast<parser::TProduction&>(*child), items);
    }
}

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool IsPlainName(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
    });
}

// A user variable makes a wider column than the local it mirrors (an INT a BIGINT, a VARCHAR(5) a
// LONGTEXT): ahead of CREATE TABLE ... SELECT, the columns of items that name a local alone are
// declared with the local's type, which the server keeps in the select's order.
void DeclareLocalColumns(parser::TSymbol& symbol, const IBlock& block) {
    auto* create = dynamic_cast<parser::TgrmSimpleCreateTableAsSelectStatement*>(&symbol);
    if (!create) return;
    auto* table = create->Children().Find<parser::TIdentifier>();
    auto* select = create->Children().Find<parser::TSelectStatement>();
    auto* chain = select ? select->Children().Find<parser::TUnionChain>() : nullptr;
    if (!table || !chain || chain->Children().Find<parser::TUnionChainTail>()) return;
    auto* part = chain->Children().Find<parser::TUnionSubSelect>();
    auto* head = part ? part->Children().Find<parser::TSelectStatementHead>() : nullptr;
    auto* columns = head ? head->Children().Find<parser::TColumns>() : nullptr;
    auto* list = columns ? columns->Children().Find<parser::TColumnList>() : nullptr;
    if (!list) return;
    std::vector<parser::TColumnItem*> items;
    CollectColumnItems(*list, items);
    std::string definitions;
    for (parser::TColumnItem* item : items) {
        auto* plain = item->Children().Find<parser::TColumnItem_Sub_1>();
        auto* named = item->Children().Find<parser::TColumnItem_Sub_2>();
        parser::TProduction* sub = plain ? static_cast<parser::TProduction*>(plain) : named;
        auto* source = sub ? sub->Children().Find<parser::TColumnSource>() : nullptr;
        if (!source) continue;
        const std::string text = SourceTextOf(*source);
        const std::string written(Trimmed(text));
        std::string name = written;
        if (const auto* alias = plain ? plain->Children().Find<parser::TAliasIdOpt>() : nullptr)
            if (!alias->GetAlias().empty()) name = alias->GetAlias();
        if (named) {
            // AS 'name', AS "name" or AS name.
            const std::string aliasText =
                SourceTextOf(*named->Children().Items(named->Children().Count() - 1));
            name = Trimmed(aliasText);
            if (name.size() >= 2 && (name.front() == '\'' || name.front() == '"') &&
                name.back() == name.front())
                name = name.substr(1, name.size() - 2);
        }
        if (!IsPlainName(written) || !IsPlainName(name)) continue;
        const auto variable = AsDBAVariable(block.FindSymbol(written));
        const std::string type = variable ? LocalColumnType(variable->GetValue()->GetCharacteristics()) : "";
        if (!type.empty()) core::AppendWithDelimiter(definitions, BackQuoted(name) + " " + type, ", ");
    }
    if (definitions.empty()) return;
    parser::TToken* last = LastTokenOf(*table);
    last->SetText(last->GetText() + " (" + definitions + ")");
}

} // namespace

bool IsLimitCount(const parser::TIdentifierTerminal& terminal) {
    return terminal.Owner() && terminal.Owner()->Is<parser::TLimitValue>();
}

void TMirroredNameVisitor::Walk(parser::TSymbol& symbol) {
    names_.clear();
    pruning_ = false;
    const parser::TToken* first = parser::ParserFactory().FirstToken(&symbol);
    const parser::TGrammar* grammar = symbol.GetGrammar();
    if (!first || !grammar || first->Owner() != &grammar->Tokens() || symbol.EndIndex() <= first->Index())
        return symbol.Accept(*this);
    const parser::TCompositeToken& tokens = grammar->Tokens();
    const int end = std::min(symbol.EndIndex(), tokens.Count());
    for (int i = first->Index(); i < end; ++i) {
        // What an identifier terminal takes: a quoted name, a word or any other text token.
        const auto* token = tokens.At(i)->As<parser::TCustomTextToken>();
        if (token && !token->Is<parser::TQuotedStringToken>() && !token->Is<parser::TBreakToken>() &&
            !token->Is<parser::TCompositeOperationToken>() && parser::IsSignificantToken(token) &&
            IsName(token->Text())) {
            // Room for the usual few names at once rather than growing one by one.
            if (names_.empty()) names_.reserve(fewNames_.size());
            names_.push_back(i);
        }
    }
    if (names_.empty()) return;
    pruning_ = true;
    from_ = first->Index();
    symbol.Accept(*this);
}

bool NamesMirroredLocal(parser::TSymbol& symbol, const IBlock& block) {
    // The names in the tokens are the answer: the tree need not be entered.
    class TNameScan : public TMirroredNameVisitor {
    public:
        explicit TNameScan(const IBlock& block) : TMirroredNameVisitor(block, false) {}
        bool Scan(parser::TSymbol& symbol) {
            Walk(symbol);
            return FoundNames();
        }
        void VisitProduction(parser::TProduction*) override {}
    };
    return TNameScan(block).Scan(symbol);
}

void TMirroredNameVisitor::VisitProduction(parser::TProduction* production) {
    if (!pruning_) return TSQLProductionVisitor::VisitProduction(production);
    int from = from_;
    for (parser::TSymbol* child : production->Children()) {
        const int to = child->EndIndex();
        if (to < from) {
            // No range to go by: the whole subtree.
            pruning_ = false;
            child->Accept(*this);
            pruning_ = true;
            continue;
        }
        if (HoldsName(from, to)) {
            from_ = from;
            child->Accept(*this);
        }
        from = to;
    }
}

bool TMirroredNameVisitor::IsName(std::string_view text) const {
    if (statementCounts_ && TDBAProgram::IsStatementCount(text)) return true;
    return AsDBAVariable(block_.FindSymbol(text)) != nullptr;
}

bool TMirroredNameVisitor::HoldsName(int from, int to) const {
    const auto at = std::lower_bound(names_.begin(), names_.end(), from);
    return at != names_.end() && *at < to;
}

TLocalVariableFinder::TLocalVariableFinder(TDBAVariables& variables, const IBlock& block,
                                           TDBAVariables* limitParameters, TDBAProgram* program,
                                           TDBAVariables* targets)
    : TMirroredNameVisitor(block, program != nullptr), variables_(variables),
      limitParameters_(limitParameters), program_(program), targets_(targets) {}

void TLocalVariableFinder::VisitIdentifierTerminal(parser::TIdentifierTerminal* terminal) {
    // Most names are no variable's, and looking one up costs less than walking its owners.
    std::string buffer;
    auto variable = AsDBAVariable(Block().FindSymbol(TerminalText(*terminal, buffer)));
    if (!variable) return;
    const bool limitCount = IsLimitCount(*terminal);
    const TReference reference = limitCount ? TReference::Read : ReferenceKind(*terminal);
    if (reference == TReference::None) return;
    if (limitCount && limitParameters_) {
        terminal->Token()->SetText("?");
        limitParameters_->Add(variable);
        countTokens_.push_back(terminal->Token());
    } else if (limitCount || bareNames_ || reference == TReference::Write) {
        terminal->Token()->SetText(variable->SessionName());
    } else if (ReadsAsDeclared(*variable)) {
        terminal->Token()->SetText(DeclaredName(*variable));
        if (!declared_.Contains(variable)) declared_.Add(variable);
    } else if (IsQuotedNumber(*terminal->Token(), *variable)) {
        terminal->Token()->SetText("CAST(" + variable->TypedRead() + " AS CHAR)");
    } else {
        terminal->Token()->SetText(variable->TypedRead());
    }
    ++renamed_;
    if (!variables_.Contains(variable)) variables_.Add(variable);
    if (targets_ && reference == TReference::Write && !targets_->Contains(variable)) targets_->Add(variable);
}

bool TLocalVariableFinder::IsQuotedNumber(const parser::TToken& token, const TDBAVariable& variable) const {
    if (std::find(quotedNumbers_.begin(), quotedNumbers_.end(), &token) == quotedNumbers_.end()) return false;
    switch (variable.GetValue()->GetCharacteristics().DataType) {
    case core::dtInteger:
    case core::dtFloat:
    case core::dtBoolean:
    case core::dtYear:
        return true;
    default:
        return false;
    }
}

void TLocalVariableFinder::VisitFunction(parser::TSQLProduction* production) {
    const auto& function = static_cast<const parser::TFunction&>(*production);
    // The name first: most functions are no count, and their arguments cost a list.
    const std::string name = function.GetName();
    // VALUE() is VALUES() by another name: its argument names a column, never a local.
    if (core::SameText(name, "VALUE")) return;
    if (ConvertsBareLocals(name)) {
        std::vector<parser::TExpression*> arguments;
        function.GetArguments(&arguments);
        for (parser::TExpression* argument : arguments)
            if (const parser::TToken* token = BareNameToken(*argument)) quotedNumbers_.push_back(token);
    }
    if (!program_ || !TDBAProgram::IsStatementCount(name))
        return TSQLProductionVisitor::VisitFunction(production);
    std::vector<parser::TExpression*> arguments;
    function.GetArguments(&arguments);
    if (!arguments.empty()) return TSQLProductionVisitor::VisitFunction(production);
    const auto count = program_->StatementCountVariable(name);
    bool first = true;
    ForEachToken(*production, [&](parser::TToken& token) {
        token.SetText(first ? count->SessionName() : "");
        first = false;
    });
    ++renamed_;
    if (!variables_.Contains(count)) variables_.Add(count);
}

void TLocalVariableFinder::VisitGrmDishonestStatement(parser::TSQLProduction* production) {
    // The grammar takes the rest of these whole, where the server reads an expression: all of KILL's
    // (but a user's name), a SHOW's after WHERE.
    const std::string entry = parser::ChildText(*production, 0);
    const bool kill = core::SameText(entry, "KILL");
    auto* rest = production->Children().Find<parser::TgrmTakeAllUntilStatementDelimiter>();
    if ((!kill && !core::SameText(entry, "SHOW")) || !rest)
        return TSQLProductionVisitor::VisitGrmDishonestStatement(production);
    const parser::TToken* first = parser::ParserFactory().FirstToken(rest);
    const parser::TGrammar* grammar = rest->GetGrammar();
    if (!first || !grammar || first->Owner() != &grammar->Tokens()) return;
    const parser::TCompositeToken& tokens = grammar->Tokens();
    bool reading = kill;
    for (int i = first->Index(), end = std::min(rest->EndIndex(), tokens.Count()); i < end; ++i) {
        auto* token = tokens.At(i)->As<parser::TCustomTextToken>();
        if (!token || !parser::IsSignificantToken(token) || token->Is<parser::TQuotedStringToken>()) continue;
        if (!reading) {
            reading = core::SameText(token->Text(), "WHERE");
            continue;
        }
        if (kill && core::SameText(token->Text(), "USER")) return;
        const auto variable = AsDBAVariable(Block().FindSymbol(token->Text()));
        if (!variable) continue;
        token->SetText(variable->TypedRead());
        ++renamed_;
        if (!variables_.Contains(variable)) variables_.Add(variable);
    }
}

void TLocalVariableFinder::VisitColumnItem(parser::TSQLProduction* production) {
    const auto* item = production->Children().Find<parser::TColumnItem_Sub_1>();
    const auto* alias = item ? item->Children().Find<parser::TAliasIdOpt>() : nullptr;
    auto* source = item ? item->Children().Find<parser::TColumnSource>() : nullptr;
    if (!source || (alias && !alias->GetAlias().empty()))
        return TSQLProductionVisitor::VisitColumnItem(production);
    const std::string name = SourceTextOf(*source);
    // A LIMIT count marked for its value (a NUL-framed marker) has lost its written text.
    if (name.find('\0') != std::string::npos) return TSQLProductionVisitor::VisitColumnItem(production);
    const int renamedBefore = renamed_;
    TSQLProductionVisitor::VisitColumnItem(production);
    if (renamed_ == renamedBefore) return;
    parser::TToken* last = LastTokenOf(*source);
    last->SetText(last->GetText() + " AS " + BackQuoted(name));
}

void TLocalVariableFinder::VisitWithBareNames(parser::TSQLProduction* production) {
    bareNames_ = true;
    VisitProduction(production);
    bareNames_ = false;
}

void TLocalVariableFinder::VisitRoutineCallStatement(parser::TSQLProduction* production) {
    VisitWithBareNames(production);
}

void TLocalVariableFinder::VisitGrmPreparedStatementCommand(parser::TSQLProduction* production) {
    VisitWithBareNames(production);
}

TDBAVariables TLocalVariableFinder::DeclareCounts() {
    TDBAVariables counts(false);
    for (std::size_t i = 0; i < countTokens_.size(); ++i) {
        const auto& variable = limitParameters_->Items(static_cast<int>(i));
        countTokens_[i]->SetText(DeclaredCountName(*variable));
        if (!counts.Contains(variable)) counts.Add(variable);
    }
    limitParameters_->Clear();
    return counts;
}

std::string ServerSideText(parser::TSymbol& symbol, const std::shared_ptr<IBlock>& block,
                           TDBAVariables& variables, bool limitAsParameter, TDBAProgram* program,
                           TDBAVariables* targets, TDeclaringBlock* declaring) {
    TDBAVariables limitParameters(true);
    TDeclaringBlock own;
    TDeclaringBlock& locals = declaring ? *declaring : own;
    if (block) {
        DeclareLocalColumns(symbol, *block);
        TLocalVariableFinder finder(variables, *block, limitAsParameter ? &limitParameters : nullptr, program,
                                    targets);
        finder.Walk(symbol);
        // A block's local is out of a prepared statement's reach: its counts are locals of the block.
        if (finder.Declared().Count() > 0) {
            locals.Locals.Assign(finder.Declared());
            if (limitAsParameter) locals.Counts = finder.DeclareCounts();
        }
    }
    if (program) ReadAsTheFunctionReads(*program, symbol);
    std::string text = SourceTextOf(symbol);
    if (locals.Locals.Count() > 0) return declaring ? text : InDeclaringBlock(text, locals);
    if (limitParameters.Count() == 0) return text;
    std::string names;
    for (const auto& variable : limitParameters)
        core::AppendWithDelimiter(names, LimitCountRead(*variable), ", ");
    return "EXECUTE IMMEDIATE " + StatementLiteral(text) + " USING " + names;
}

} // namespace engine
