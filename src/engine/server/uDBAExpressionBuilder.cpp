#include "engine/server/uDBAExpressionBuilder.h"

#include <algorithm>

#include "core/uMySQLTypes.h"
#include "core/uStringUtils.h"
#include "engine/local/uCompiler.h"
#include "engine/local/uStrictAssignment.h"
#include "engine/server/uDBAExpressions.h"
#include "engine/server/uDBAInterpreter.h"
#include "engine/server/uDBAProgram.h"
#include "engine/server/uDBARoutineCall.h"
#include "engine/server/uLocalVariableFinder.h"
#include "parser/uMySqlGrammar.h"
#include "parser/uParser.h"
#include "parser/uSQLExpressions.h"
#include "parser/uSQLQueries.h"
#include "parser/uSQLValues.h"
#include "parser/uSystemFunctions.h"
#include "platform/rtl/Utf.h"

#include <algorithm>

namespace engine {

namespace {

constexpr int kErrorParse = 1064;

// The built-in functions the server also calls by their bare name.
bool IsNiladicFunction(std::string_view name) {
    for (std::string_view function :
         {"CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "CURRENT_ROLE", "LOCALTIME",
          "LOCALTIMESTAMP", "UTC_DATE", "UTC_TIME", "UTC_TIMESTAMP"}) {
        if (core::SameText(name, function)) return true;
    }
    return false;
}

// Whether the symbol is or holds a symbol of one of the kinds.
template <class... TKinds>
bool Holds(const parser::TSymbol& symbol) {
    if ((symbol.Is<TKinds>() || ...)) return true;
    if (!symbol.Is<parser::TProduction>()) return false;
    for (const parser::TSymbol* child : static_cast<const parser::TProduction&>(symbol).Children())
        if (child && Holds<TKinds...>(*child)) return true;
    return false;
}

// Whether a literal below the symbol is read by the server otherwise than by the client in a
// comparison: a string naming a character set or a collation (a binary collation tells case,
// another compares bytes or refuses the mix), a national or a temporal literal, or hexadecimal or
// bit digits, a number beside one.
bool HoldsServerLiteral(const parser::TSymbol& symbol) {
    return Holds<parser::TMyStringLiteralCharset, parser::TMyStringLiteralCollation,
                 parser::TgrmNationalStringLiteral, parser::TgrmTemporalLiteral, parser::THexadecimalTerminal,
                 parser::TBinaryTerminal>(symbol);
}

// Whether the symbol reads a local whose values the client does not compare as the server does
// (another character set, a collation of its own): the server compares them, or refuses the mix.
bool ReadsInexactLocal(parser::TSymbol& symbol, const IBlock* block) {
    class TInexactLocalScan : public TMirroredNameVisitor {
    public:
        explicit TInexactLocalScan(const IBlock& block) : TMirroredNameVisitor(block, false) {}
        void VisitIdentifierTerminal(parser::TIdentifierTerminal* terminal) override {
            std::string buffer;
            const auto variable = AsDBAVariable(Block().FindSymbol(TerminalText(*terminal, buffer)));
            if (variable && !core::ComparesExactly(variable->GetValue()->GetCharacteristics())) found = true;
        }
        bool found = false;
    };
    if (!block) return false;
    TInexactLocalScan scan(*block);
    scan.Walk(symbol);
    return scan.found;
}

// Whether the operand is a sub-select quantified by ANY, SOME or ALL, which only a comparison reads.
bool IsQuantifiedSubQuery(const parser::TSymbol& operand) {
    const parser::TSymbol* symbol = &operand;
    while (symbol->Is<parser::TProduction>()) {
        const auto* production = static_cast<const parser::TProduction*>(symbol);
        if (production->Is<parser::TSubQuery>())
            return !core::SameText(parser::GetSymbolText(*production->Children().Items(0)), "EXISTS");
        if (production->Children().Count() != 1) return false;
        symbol = production->Children().Items(0);
    }
    return false;
}

// Stands for a count in the text until the text is cut around it; no SQL text holds it.
const std::string kLimitCountMarker("\0limit\0", 7);

std::string JoinCounts(const std::vector<std::string>& pieces, const std::vector<std::string>& counts) {
    std::string text = pieces.front();
    for (std::size_t i = 0; i < counts.size(); ++i)
        text += counts[i] + pieces[i + 1];
    return text;
}

std::vector<std::string> SessionNames(const std::vector<std::shared_ptr<TDBAVariable>>& counts) {
    std::vector<std::string> names;
    for (const auto& count : counts)
        names.push_back(count->SessionName());
    return names;
}

std::string CountLiteral(const TDBAVariable& count) {
    const auto value = count.GetValue();
    // The server refuses NULL as a count with its own error.
    return value->IsNull() ? "NULL" : std::to_string(value->AsInteger().AsInt64());
}

// Marks the local variables that give LIMIT and OFFSET counts, in text order, before the rest of
// the text is renamed for the server.
class TLimitCountMarker : public TMirroredNameVisitor {
public:
    explicit TLimitCountMarker(const IBlock& block) : TMirroredNameVisitor(block, false) {}

    void VisitIdentifierTerminal(parser::TIdentifierTerminal* terminal) override {
        if (!IsLimitCount(*terminal)) return;
        std::string buffer;
        auto variable = AsDBAVariable(Block().FindSymbol(TerminalText(*terminal, buffer)));
        if (!variable) return;
        terminal->Token()->SetText(kLimitCountMarker);
        counts.push_back(std::move(variable));
    }

    std::vector<std::shared_ptr<TDBAVariable>> counts;
};

class TStoredFunctionFinder : public parser::TSQLProductionVisitor {
public:
    void VisitFunction(parser::TSQLProduction* production) override {
        std::string name = static_cast<const parser::TFunction&>(*production).GetName();
        if (!parser::SystemFunctions().Exists(name) && std::ranges::find(names, name) == names.end())
            names.push_back(std::move(name));
        // Its arguments may call others.
        VisitProduction(production);
    }

    std::vector<std::string> names;
};

// Whether a name, quoted or not, that no built-in function has stands before an opening
// parenthesis in the symbol's tokens: only then may it call a stored function, and most statements'
// trees need no walk for it.
bool MayCallStoredFunction(parser::TSymbol& symbol) {
    const parser::TToken* first = parser::ParserFactory().FirstToken(&symbol);
    const parser::TGrammar* grammar = symbol.GetGrammar();
    if (!first || !grammar || first->Owner() != &grammar->Tokens() || symbol.EndIndex() <= first->Index())
        return true;
    const parser::TCompositeToken& tokens = grammar->Tokens();
    const int end = std::min(symbol.EndIndex(), tokens.Count());
    for (int i = first->Index() + 1; i < end; ++i) {
        const parser::TToken* token = tokens.At(i);
        if (token->Kind() != parser::TTokenKind::Break ||
            static_cast<const parser::TCustomTextToken*>(token)->Text() != "(")
            continue;
        int before = i - 1;
        while (before > first->Index() && !parser::IsSignificantToken(tokens.At(before)))
            --before;
        const parser::TToken* name = tokens.At(before);
        if (name->Kind() == parser::TTokenKind::QuotedIdentifier ||
            (name->Kind() == parser::TTokenKind::Text &&
             !parser::SystemFunctions().Exists(static_cast<const parser::TCustomTextToken*>(name)->Text())))
            return true;
    }
    return false;
}

std::vector<std::string> SplitAtMarkers(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t begin = 0;
    for (std::size_t at; (at = text.find(kLimitCountMarker, begin)) != std::string::npos;
         begin = at + kLimitCountMarker.size())
        pieces.push_back(text.substr(begin, at - begin));
    pieces.push_back(text.substr(begin));
    return pieces;
}

} // namespace

TDBALimitedServerSideExpression::TDBALimitedServerSideExpression(
    std::vector<std::string> pieces, std::vector<std::shared_ptr<TDBAVariable>> counts)
    : TDBAServerSideExpression(rtl::Utf8ToUtf16(JoinCounts(pieces, SessionNames(counts)))),
      pieces_(std::move(pieces)), counts_(std::move(counts)) {
    RTL_ASSERT(pieces_.size() == counts_.size() + 1);
}

std::u16string TDBALimitedServerSideExpression::RunText() const {
    std::vector<std::string> literals;
    for (const auto& count : counts_)
        literals.push_back(CountLiteral(*count));
    return rtl::Utf8ToUtf16(JoinCounts(pieces_, literals));
}

namespace {

// @@warning_count or @@error_count, read past the routine's round trips: the server's list is made
// the routine's first.
class TConditionCountVariable final : public TDBAUserVariable {
public:
    TConditionCountVariable(const std::string& name, TDBAProgram& program)
        : TDBAUserVariable(name, program.Connection()), program_(program) {}

    std::shared_ptr<core::IRODataValue> GetValue() const override {
        if (const auto count = AnsweredConditionCount(program_, core::ContainsText(GetName(), "error_count")))
            return program_.ValueFactory().CreateInteger(*count);
        return TDBAUserVariable::GetValue();
    }

private:
    TDBAProgram& program_;
};

} // namespace

std::vector<std::string> ServerCalledFunctions(parser::TSymbol& symbol) {
    if (!MayCallStoredFunction(symbol)) return {};
    TStoredFunctionFinder finder;
    symbol.Accept(finder);
    return std::move(finder.names);
}

std::shared_ptr<IExpression> ResolveUserVariable(TDBAProgram& program, const std::string& name) {
    if (!name.starts_with('@')) return nullptr;
    if (name.starts_with("@@") && ReadsConditionCounts(name))
        return std::make_shared<TConditionCountVariable>(name, program);
    // A function's read of autocommit or in_transaction reads the expression that stands for it.
    return std::make_shared<TDBAUserVariable>(AsTheFunctionReads(program, name), program.Connection());
}

TDBAExpressionBuilder::TDBAExpressionBuilder(TDBAProgram& program, std::shared_ptr<IBlock> block,
                                             const std::string& sqlMode)
    : TExpressionBuilder(program, std::move(block)),
      pipesAsConcat_(HasSqlModeFlag(sqlMode, "PIPES_AS_CONCAT")),
      highNotPrecedence_(HasSqlModeFlag(sqlMode, "HIGH_NOT_PRECEDENCE")),
      noBackslashEscapes_(HasSqlModeFlag(sqlMode, "NO_BACKSLASH_ESCAPES")) {}

TDBAProgram& TDBAExpressionBuilder::DBAProgram() const {
    return static_cast<TDBAProgram&>(Program());
}

std::unique_ptr<TExpressionBuilder> TDBAExpressionBuilder::CreateNestedBuilder() {
    auto nested = std::make_unique<TDBAExpressionBuilder>(DBAProgram(), Block());
    nested->pipesAsConcat_ = pipesAsConcat_;
    nested->highNotPrecedence_ = highNotPrecedence_;
    nested->noBackslashEscapes_ = noBackslashEscapes_;
    return nested;
}

std::shared_ptr<IExpression> TDBAExpressionBuilder::ResolveIdentifier(const std::string& name,
                                                                      const parser::TSymbol& symbol) {
    if (auto variable = ResolveUserVariable(DBAProgram(), name)) return variable;
    if (IsNiladicFunction(name) && !(Block() && Block()->FindSymbol(name)))
        return std::make_shared<TDBAServerSideExpression>(rtl::Utf8ToUtf16(name));
    return TExpressionBuilder::ResolveIdentifier(name, symbol);
}

void TDBAExpressionBuilder::VisitGrmAssignationExpression(parser::TSQLProduction* production) {
    const auto& assignation = static_cast<const parser::TgrmAssignationExpression&>(*production);
    const std::string& name = assignation.GetName();
    // The server's parser takes ":=" after a user variable alone: after a local, or a system
    // variable, it stops there.
    if (name.starts_with('@') && !name.starts_with("@@"))
        return TExpressionBuilder::VisitGrmAssignationExpression(production);
    const std::string text = parser::GetSourceText(*production, false, false);
    const std::string target = parser::GetSourceText(*assignation.Children().Items(0), false, false);
    std::string near = text.substr(std::min(target.size(), text.size()));
    near.erase(0, near.find_first_not_of(" \t\r\n"));
    core::IDBAConnection& connection = *DBAProgram().Connection();
    std::string version = connection.ServerVersion();
    if (version.empty()) version = connection.Evaluate(u"VERSION()", true, 0)->AsString().AsString();
    const bool mariaDB = version.find("MariaDB") != std::string::npos;
    core::RaiseDBAError("You have an error in your SQL syntax; check the manual that corresponds to your " +
                            std::string(mariaDB ? "MariaDB" : "MySQL") +
                            " server version for the right syntax to use near '" + near + "' at line 1",
                        kErrorParse, core::MySQLErrorSQLState(kErrorParse));
}

bool TDBAExpressionBuilder::ComparesOnServer(parser::TSymbol& comparison) const {
    return HoldsServerLiteral(comparison) || ReadsInexactLocal(comparison, Block().get());
}

void TDBAExpressionBuilder::BuildServerSide(parser::TSymbol& symbol) {
    std::vector<std::shared_ptr<TDBAVariable>> counts;
    if (Block()) {
        TLimitCountMarker marker(*Block());
        marker.Walk(symbol);
        counts = std::move(marker.counts);
    }
    TDBAVariables variables(false);
    // The server takes no placeholder inside an expression it evaluates.
    TDeclaringBlock declaring;
    const std::string text =
        ServerSideText(symbol, Block(), variables, false, &DBAProgram(), nullptr, &declaring);
    std::shared_ptr<TDBAServerSideExpression> expression;
    if (counts.empty()) {
        expression = std::make_shared<TDBAServerSideExpression>(rtl::Utf8ToUtf16(text));
    } else {
        std::vector<std::string> pieces = SplitAtMarkers(text);
        RTL_ASSERT_MSG(pieces.size() == counts.size() + 1, "a LIMIT count marker inside the text");
        expression = std::make_shared<TDBALimitedServerSideExpression>(std::move(pieces), std::move(counts));
    }
    expression->Variables().Assign(std::move(variables));
    expression->DeclaredLocals().Assign(std::move(declaring.Locals));
    expression->SetCalledFunctions(ServerCalledFunctions(symbol));
    SetResult(std::move(expression));
}

void TDBAExpressionBuilder::VisitFunction(parser::TSQLProduction* production) {
    const auto& function = static_cast<const parser::TFunction&>(*production);
    const std::string name = function.GetName();
    // A window function is the server's, which also refuses it outside a query.
    if (parser::SystemFunctions().Exists(name) || function.Children().Find<parser::TOverClause>())
        return BuildServerSide(*production);
    auto call = std::make_shared<TFunctionCall>(name);
    DBAProgram().NoteCalledFunction(name);
    std::vector<parser::TExpression*> arguments;
    function.GetArguments(&arguments);
    for (parser::TExpression* argument : arguments)
        call->GetArguments()->Add(BuildOperand(*argument));
    SetResult(std::move(call));
}

void TDBAExpressionBuilder::VisitComparisonExp(parser::TSQLProduction* production) {
    RTL_ASSERT(production->Children().Count() == 3);
    if (IsQuantifiedSubQuery(*production->Children().Items(2)) || ComparesOnServer(*production))
        return BuildServerSide(*production);
    TExpressionBuilder::VisitComparisonExp(production);
}

void TDBAExpressionBuilder::VisitInExp(parser::TSQLProduction* production) {
    if (!static_cast<const parser::TInExp&>(*production).IsExpressionTuple() || ComparesOnServer(*production))
        return BuildServerSide(*production);
    TExpressionBuilder::VisitInExp(production);
}

void TDBAExpressionBuilder::VisitBetweenExp(parser::TSQLProduction* production) {
    if (ComparesOnServer(*production)) return BuildServerSide(*production);
    TExpressionBuilder::VisitBetweenExp(production);
}

void TDBAExpressionBuilder::VisitStringLiteral(parser::TSQLProduction* production) {
    // An introducer reads the digits or the bytes in its character set.
    if (Holds<parser::TMyStringLiteralCharset>(*production)) return BuildServerSide(*production);
    // The parts after the first are read as the server reads them under NO_BACKSLASH_ESCAPES.
    if (noBackslashEscapes_ && Holds<parser::TStringLiteralTail>(*production))
        return BuildServerSide(*production);
    TExpressionBuilder::VisitStringLiteral(production);
}

void TDBAExpressionBuilder::VisitTextTerminal(parser::TTextTerminal* terminal) {
    std::string buffer;
    const std::string_view text = TerminalText(*terminal, buffer);
    if (noBackslashEscapes_ && core::IsQuotedString(text) && text.find('\\') != std::string_view::npos)
        return BuildServerSide(*terminal);
    TExpressionBuilder::VisitTextTerminal(terminal);
}

void TDBAExpressionBuilder::VisitOrOperation(parser::TSQLProduction* production) {
    // Under PIPES_AS_CONCAT `||` joins text.
    if (pipesAsConcat_)
        for (const parser::TSymbol* child : production->Children())
            if (child && child->Is<parser::TOrOperator>() && parser::GetSymbolText(*child) == "||")
                return BuildServerSide(*production);
    TExpressionBuilder::VisitOrOperation(production);
}

void TDBAExpressionBuilder::VisitNotExp(parser::TSQLProduction* production) {
    // Under HIGH_NOT_PRECEDENCE NOT binds before the operators after its operand.
    if (highNotPrecedence_) return BuildServerSide(*production);
    TExpressionBuilder::VisitNotExp(production);
}

void TDBAExpressionBuilder::VisitSelectTuple(parser::TSQLProduction* production) {
    // "(" SELECT ")"
    RTL_ASSERT(production->Children().Count() == 3);
    SetResult(std::make_shared<TBrackets>(BuildOperand(*production->Children().Items(1))));
}

void TDBAExpressionBuilder::VisitSelectStatement(parser::TSQLProduction* production) {
    BuildServerSide(*production);
}

void TDBAExpressionBuilder::VisitSubQuery(parser::TSQLProduction* production) {
    BuildServerSide(*production);
}

void TDBAExpressionBuilder::VisitGrmRegexpExpression(parser::TSQLProduction* production) {
    BuildServerSide(*production);
}

void TDBAExpressionBuilder::VisitGrmLikeExp(parser::TSQLProduction* production) {
    BuildServerSide(*production);
}

void TDBAExpressionBuilder::VisitGrmDateTimeBinaryExp(parser::TSQLProduction* production) {
    BuildServerSide(*production);
}

void TDBAExpressionBuilder::VisitGrmServerSideExpression(parser::TSQLProduction* production) {
    BuildServerSide(*production);
}

} // namespace engine
