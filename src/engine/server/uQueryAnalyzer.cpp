/*
 * Decides what kind of statement the SQL window was given and builds the text to send for it.
 * AnalyzeQuery tokenizes first, hands a stored program's definition back unchanged, and otherwise
 * parses and passes the one statement to a TQueryAnalyzer. The analyzer walks down from the
 * statement until a method knows the kind and calls Decide, which records it and has the text
 * rewritten. Decide may run once only, so each statement needs its own analyzer.
 */
#include "engine/server/uQueryAnalyzer.h"

#include "engine/server/uLocalVariableFinder.h"
#include "parser/uMySqlGrammar.h"
#include "parser/uParser.h"
#include "parser/uSQLQueries.h"
#include "parser/uSQLStatements.h"
#include "platform/rtl/Utf.h"

namespace engine {

TQueryAnalyzer::TQueryAnalyzer(std::shared_ptr<IBlock> block, TDBAVariables& variables)
    : block_(std::move(block)), variables_(variables) {}

void TQueryAnalyzer::Analyze(parser::TSymbol& statement) {
    statement.Accept(*this);
    // A DO or an assignment gets here undecided: VisitStatement lets it through, but no method of
    // this class decides on it.
    if (!decided_) Decide(qkReturnsNoRows, statement);
}

void TQueryAnalyzer::Decide(TQueryKind kind, parser::TSymbol& production) {
    RTL_ASSERT_MSG(!decided_, "A statement is classified once");
    decided_ = true;
    result_.Kind = kind;
    // A refused statement keeps an empty text and adds nothing to the variables. The last argument
    // asks for a local LIMIT count to be passed as a parameter.
    if (kind != qkNotAllowed)
        result_.Text = rtl::Utf8ToUtf16(ServerSideText(production, block_, variables_, true));
}

void TQueryAnalyzer::VisitProduction(parser::TProduction*) {
    // Only the productions below decide; nothing else is entered.
}

void TQueryAnalyzer::VisitStatement(parser::TSQLProduction* production) {
    const parser::TSymbols& children = production->Children();
    // With no child or several, child is null and the statement is refused like one of an unlisted
    // kind.
    const parser::TSymbol* child = children.Count() == 1 ? children.Items(0) : nullptr;
    // The base method is called by name because this class's own VisitProduction enters nothing:
    // the walk would stop here, and a SELECT would be taken for a statement without rows.
    if (child && (child->Is<parser::TSQLStatement>() || child->Is<parser::TgrmDishonestStatement>() ||
                  child->Is<parser::TgrmDoStatement>() || child->Is<parser::TRoutineCallStatement>() ||
                  child->Is<parser::TAssignationStatement>()))
        return parser::TSymbolVisitor::VisitProduction(production);
    Decide(qkNotAllowed, *production);
}

void TQueryAnalyzer::VisitSQLStatement(parser::TSQLProduction* production) {
    parser::TSymbolVisitor::VisitProduction(production);
}

void TQueryAnalyzer::VisitSelectStatement(parser::TSQLProduction* production) {
    // SELECT ... INTO stores its result instead of returning it, so the caller has no rows to
    // fetch.
    Decide(parser::FindChildSymbol<parser::TIntoClause>(*production) ? qkReturnsNoRows : qkReturnsRows,
           *production);
}

void TQueryAnalyzer::VisitRoutineCallStatement(parser::TSQLProduction* production) {
    Decide(qkCall, *production);
}

void TQueryAnalyzer::VisitGrmDishonestStatement(parser::TSQLProduction* production) {
    const auto& statement = static_cast<const parser::TgrmDishonestStatement&>(*production);
    // The SQL window runs in the debugged session, whose database the run relies on.
    if (statement.IsUse()) return Decide(qkNotAllowed, *production);
    Decide(statement.ReturnsResult() ? qkReturnsRows : qkReturnsNoRows, *production);
}

TQueryAnalyzingResult AnalyzeQuery(std::u16string_view text, const std::shared_ptr<IBlock>& block,
                                   TDBAVariables& variables) {
    parser::TMySqlGrammar grammar;
    grammar.SetParseMode(parser::pmStatements);
    const auto& parser = parser::GrammarParserCache().GetParser<parser::TMySqlGrammar>();
    // A stored program's body names its own variables, whatever the stop declares, and may be of a
    // kind the grammar does not read: the server takes it as written.
    parser.Tokenize(grammar.Tokens(), text);
    if (parser::DefinesStoredProgram(grammar.Tokens())) return {qkReturnsNoRows, std::u16string(text)};
    parser.Parse(grammar, text);
    RTL_ASSERT(grammar.Children().Count() == 1);
    TQueryAnalyzer analyzer(block, variables);
    analyzer.Analyze(*grammar.Children().Items(0));
    return analyzer.Result();
}

} // namespace engine
