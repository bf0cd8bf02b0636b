/*
 * Builds the executable statements of a routine or anonymous block from its parse tree, for a
 * program whose SQL is run by the server. Most visitors end in AddServerSideStatement, which turns
 * a production into server text, collects the variables and INTO targets it uses, and wraps all of
 * that in one statement object. CALL, cursor, handler and SIGNAL productions get objects of their
 * own. Names are resolved while building, so conditions and cursors must be visited before the
 * statements that use them. The builder keeps its current block under two interfaces, Block() and
 * dbaBlock_, and both must refer to the same block.
 */
#include "engine/server/uDBAStatementBuilder.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "core/uStringUtils.h"
#include "engine/local/uCompiler.h"
#include "engine/local/uStrictAssignment.h"
#include "engine/server/uDBAExpressionBuilder.h"
#include "engine/server/uDBAProgram.h"
#include "engine/server/uDBAStatements.h"
#include "engine/server/uDeclaredLocals.h"
#include "engine/server/uFoldedInto.h"
#include "engine/server/uLocalVariableFinder.h"
#include "parser/uSQLExpressions.h"
#include "parser/uSQLQueries.h"
#include "parser/uSQLRoutines.h"
#include "parser/uSQLSignals.h"
#include "parser/uSQLStatements.h"
#include "parser/uSQLValues.h"
#include "parser/uTokens.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Utf.h"

namespace engine {

namespace {

// The cast is unchecked: the caller vouches that the production is not null and really is a T.
// Each visitor uses it for the one production type it handles.
template <class T>
T& As(parser::TSQLProduction* production) {
    return static_cast<T&>(*production);
}

// Turns a failed number conversion into a compile error placed at the symbol, so a malformed code
// does not leave the builder as a bare conversion error.
int ErrorCodeOf(const std::string& text, const parser::TSymbol& symbol) {
    try {
        return parser::ConditionErrorCode(text);
    } catch (const rtl::EConversionError&) {
        RaiseCompileError(rtl::Format("'%s' is not a valid error code", text), symbol);
    }
}

// The head of the statement as written, long enough for its first words to decide what it is
// (IsSelectText, FunctionRefusal): a statement's whole text was made twice over for its first word.
std::string WrittenHead(const parser::TSymbol& statement) {
    constexpr size_t kDecidingBytes = 48;
    // The limit grows 64, 512, 4096 and so on. A text shorter than the limit is the whole
    // statement, so the loop ends there at the latest. Otherwise 48 bytes must follow the leading
    // blanks and opening parentheses: with 30 leading blanks, 30 + 48 = 78 does not fit in 64, and
    // a second round reads up to 512.
    for (size_t head = 64;; head *= 8) {
        std::string text = SourceTextOf(statement, head);
        const size_t start = text.find_first_not_of(" \t\r\n(");
        if (text.size() < head || (start != std::string::npos && start + kDecidingBytes <= text.size()))
            return text;
    }
}

} // namespace

// Used for the outermost builder. A missing block leaves dbaBlock_ null and trips the second
// assertion, so past this point the block can be dereferenced without a check.
TDBAStatementBuilder::TDBAStatementBuilder(TRoutine& routine, std::shared_ptr<ICompositeStatement> statements,
                                           std::shared_ptr<IBlock> block)
    : TStatementBuilder(routine, std::move(statements), std::move(block)),
      dbaBlock_(Block() ? AsDBABlock(*Block()) : nullptr) {
    // DBAProgram() casts without a check on the strength of this assertion.
    RTL_ASSERT(dynamic_cast<TDBAProgram*>(&Program()));
    RTL_ASSERT(dbaBlock_);
}

// Used by CreateNestedBuilder, which has already found the block's other interface. The two block
// arguments must be the same block, since nothing here compares them.
TDBAStatementBuilder::TDBAStatementBuilder(TRoutine& routine, std::shared_ptr<ICompositeStatement> statements,
                                           std::shared_ptr<IBlock> block, IDBABlock& dbaBlock)
    : TStatementBuilder(routine, std::move(statements), std::move(block)), dbaBlock_(&dbaBlock) {}

TDBAProgram& TDBAStatementBuilder::DBAProgram() const {
    return static_cast<TDBAProgram&>(Program());
}

IDBABlock& TDBAStatementBuilder::DBABlock() const {
    return *dbaBlock_;
}

// Changes both views of the current block together. If only the base class moved, cursors,
// conditions and handlers would still be looked up in and added to the block left behind.
void TDBAStatementBuilder::MoveTo(const std::shared_ptr<IBlock>& block) {
    dbaBlock_ = AsDBABlock(*block);
    RTL_ASSERT(dbaBlock_);
    TStatementBuilder::MoveTo(block);
}

// ---- factory operations

std::shared_ptr<ISymbol>
TDBAStatementBuilder::CreateParameter(const std::string& name, std::shared_ptr<core::IRWDataValue> value,
                                      const parser::TgrmParameterDefinition& definition,
                                      TParameterScope scope) {
    switch (scope) {
    case psIn:
        return std::make_shared<TDBAInputParameter>(name, std::move(value));
    case psOut:
        return std::make_shared<TDBAOutputParameter>(name, std::move(value));
    case psInOut:
        return std::make_shared<TDBAInputOutputParameter>(name, std::move(value));
    }
    // Reached only by a value outside the three scopes above, because each case returns.
    RaiseCompileError("Unknown parameter scope", definition);
}

// The default is handed over as an expression and is not evaluated here.
std::shared_ptr<ISymbol>
TDBAStatementBuilder::CreateVariable(const std::string& name, std::shared_ptr<core::IRWDataValue> value,
                                     std::shared_ptr<IExpression> defaultExpression) {
    return std::make_shared<TDBAVariable>(name, core::NullDataValue(), std::move(value),
                                          std::move(defaultExpression));
}

std::unique_ptr<TExpressionBuilder>
TDBAStatementBuilder::CreateExpressionBuilder(const std::shared_ptr<IBlock>& block) {
    return std::make_unique<TDBAExpressionBuilder>(DBAProgram(), block,
                                                   Routine().CreatedSqlMode().value_or(""));
}

std::unique_ptr<TStatementBuilder>
TDBAStatementBuilder::CreateNestedBuilder(TRoutine& routine, const std::shared_ptr<IBlock>& block,
                                          std::shared_ptr<ICompositeStatement> statements) {
    // Nested lists are built by nested builders: the checks of the outermost one hold for them.
    IDBABlock* dbaBlock = block == Block() ? dbaBlock_ : AsDBABlock(*block);
    RTL_ASSERT(dbaBlock);
    return std::unique_ptr<TStatementBuilder>(
        new TDBAStatementBuilder(routine, std::move(statements), block, *dbaBlock));
}

// The new block gets the identifier manager by address, so the program has to outlive any use the
// block makes of it.
std::shared_ptr<IBlock> TDBAStatementBuilder::CreateBlock(std::shared_ptr<IDebugInfo> debugInfo,
                                                          const std::shared_ptr<IBlock>& parent,
                                                          std::string label) {
    return std::make_shared<TDBABlock>(std::move(debugInfo), parent, std::move(label),
                                       &Program().IdentifierManager(), DBAProgram().Connection());
}

std::shared_ptr<IExpression> TDBAStatementBuilder::ResolveIdentifier(const std::string& name,
                                                                     const parser::TSymbol& symbol) {
    // User variables are tried before declared names; whatever is not one falls through to the
    // base class, which also raises the error for an unknown name.
    if (auto variable = ResolveUserVariable(DBAProgram(), name)) return variable;
    return TStatementBuilder::ResolveIdentifier(name, symbol);
}

// A declared name wins over a system variable of the same name, because system variables are
// consulted only after the base class has found nothing.
std::shared_ptr<IExpression> TDBAStatementBuilder::ResolveAssignable(const std::string& name,
                                                                     const parser::TSymbol& symbol) {
    try {
        return TStatementBuilder::ResolveAssignable(name, symbol);
    } catch (const EUndeclaredIdentifierCompileError&) {
        const auto& connection = DBAProgram().Connection();
        auto* systemVariables = dynamic_cast<core::IDBASystemVariables*>(connection.get());
        // The bare throw passes on the original error with its message and position. It is taken
        // both when the connection offers no system variables and when it does not know this one.
        if (!systemVariables || !systemVariables->IsSystemVariable(name)) throw;
        return std::make_shared<TDBASystemVariable>(name, connection);
    }
}

// ---- statements the server runs

namespace {

// Declared ahead because GroupsRows needs it; the definition stands further down, with the checks
// of CALL arguments.
int ArgumentRefusal(const parser::TSymbol& symbol);

// Whether the server computes the item's value apart from the rows it returns: an aggregate or a
// window function outside any query of the item's own.
bool GroupsRows(const parser::TSymbol& item) {
    // `COUNT(*)` gives true, while `(SELECT COUNT(*) FROM t)` gives false, as the search stops at
    // a query of the item's own. The function is passed to FoldedIntoText as its test for such
    // items.
    return ArgumentRefusal(item) != 0;
}

} // namespace

void TDBAStatementBuilder::PrepareEscapedLiterals(parser::TCompositeToken& tokens) {
    // The server reads a routine's literals once, under the mode the routine starts with: after a SET
    // of sql_mode that brings NO_BACKSLASH_ESCAPES they still hold what their escapes wrote. A
    // literal the escapes wrote without a backslash goes as those bytes, read alike in either mode.
    // The literals with a backslash first: a routine that sets sql_mode is rarer still.
    std::vector<parser::TCustomTextToken*> escaped;
    for (int i = 0; i < tokens.Count(); ++i) {
        auto* token = tokens.At(i)->As<parser::TQuotedStringToken>();
        if (!token) continue;
        const std::string_view text = token->Text();
        // Only single-quoted literals with a backslash qualify. The length check guarantees both
        // quotes' places, which the substr further down cuts off.
        if (text.size() >= 2 && text.front() == '\'' && text.find('\\') != std::string::npos)
            escaped.push_back(token);
    }
    if (escaped.empty()) return;
    bool setsMode = false;
    for (int i = 0; i < tokens.Count() && !setsMode; ++i) {
        const auto* token = tokens.At(i)->As<parser::TCustomTextToken>();
        // Quoted strings are left out of the search, so a literal that merely mentions sql_mode
        // does not count as setting it.
        setsMode = token && !token->Is<parser::TQuotedStringToken>() &&
                   core::ContainsText(token->Text(), "sql_mode");
    }
    if (!setsMode) return;
    // Stays empty for a stored routine that carries no mode of its own. Only an anonymous block
    // asks the server, and only after both cheaper checks on the tokens have passed.
    std::string mode;
    if (Routine().CreatedSqlMode())
        mode = *Routine().CreatedSqlMode();
    else if (Routine().Kind() == rkAnonymousBlock) // it starts with the session's
        mode = DBAProgram().Connection()->Evaluate(u"@@SESSION.sql_mode", true, 0)->AsString().AsString();
    // Under this mode a backslash is an ordinary character from the start, so there are no escapes
    // to resolve.
    if (HasSqlModeFlag(mode, "NO_BACKSLASH_ESCAPES")) return;
    for (parser::TCustomTextToken* token : escaped) {
        const std::string_view text = token->Text();
        // The content is a copy of its own: SetText replaces the text that the view refers to. For
        // example, `'a\tb'` is rewritten with a real tab between the letters.
        const std::string content = core::UnescapeStringLiteral(text.substr(1, text.size() - 2));
        // A content that still holds a backslash, such as that of `'\\'`, or a NUL byte could not
        // be written alike for both modes, so the token keeps its text.
        if (content.find('\\') == std::string::npos && content.find('\0') == std::string::npos)
            token->SetText(core::QuoteEscapedBuffer(content, core::TEscapeMode::Quote));
    }
}

namespace {

// Whether the item is the name alone, or the name and its alias.
bool IsNameAlone(std::string_view item, std::string_view name) {
    // For the name `v`, the items `v`, `v x` and `v AS x` pass. `vx` and `v+1` fail because no
    // blank follows the name, and `v DIV 2` fails because what is left after the name has a blank
    // inside.
    if (!item.starts_with(name)) return false;
    std::string_view rest = item.substr(name.size());
    if (rest.empty()) return true;
    // Without this check a name would also match any longer name that begins with it.
    if (!std::isspace(static_cast<unsigned char>(rest.front()))) return false;
    const auto trimmed = [](std::string_view text) {
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
            text.remove_prefix(1);
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.remove_suffix(1);
        return text;
    };
    rest = trimmed(rest);
    // The length test makes sure something follows `AS `, so that the remaining text can be the
    // alias.
    if (rest.size() > 3 && core::SameText(rest.substr(0, 3), "AS ")) rest = trimmed(rest.substr(3));
    return !rest.empty() && std::ranges::none_of(rest, [](char c) {
        return std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == '+' || c == '-' || c == '*';
    });
}

// The position of the target the INTO names.
int TargetPosition(const TDBAVariables& targets, const std::string& name) {
    // Compares with the name the target has in the session, not with the name of the local, and
    // returns the first match.
    for (int i = 0; i < targets.Count(); ++i)
        if (targets.Items(i)->SessionName() == name) return i;
    return -1;
}

// See TDBAServerSideStatement::TargetSources: the ENUM and SET locals of the block that an item of
// the SELECT ... INTO names alone. Empty where none does.
std::vector<core::TDatatypeCharacteristics> TargetSources(const std::vector<TIntoItem>& items,
                                                          const TDBAVariables& targets,
                                                          const TDeclaringBlock& declaring) {
    // Indexed by target position, not by item position. It is sized at the first match, so an
    // empty result means that no item qualified; with three targets and one match on the second,
    // it has three entries and only entry 1 is filled.
    std::vector<core::TDatatypeCharacteristics> sources;
    for (const TIntoItem& item : items) {
        const int target = TargetPosition(targets, item.Target);
        // An INTO name that is not among the collected targets has no entry to fill.
        if (target < 0) continue;
        for (const auto& local : declaring.Locals)
            if (IsNameAlone(item.Item, DeclaredName(*local))) {
                // Changes the size only on the first match; later calls find it already right and
                // keep the entries set before.
                sources.resize(static_cast<std::size_t>(targets.Count()));
                sources[static_cast<std::size_t>(target)] = local->GetValue()->GetCharacteristics();
            }
    }
    return sources;
}

// Sources of the columns: the tables they may be in, each once; none where no item names one.
TColumnSources WithTables(TColumnSources sources) {
    // The linear search keeps the tables in the order in which they are first met.
    for (const std::vector<TColumnOrigin>& origins : sources.Items)
        for (const TColumnOrigin& origin : origins)
            if (std::ranges::find(sources.Tables, origin.Table) == sources.Tables.end())
                sources.Tables.push_back(origin.Table);
    // Drops the items and targets too, so a caller gets either usable sources or a wholly empty
    // value.
    if (sources.Tables.empty()) return {};
    return sources;
}

// An origin without a column name stands for `*`. The columns it expands to are not known here,
// which is why positions after it cannot be matched with targets.
bool IsEveryColumn(const std::vector<TColumnOrigin>& origins) {
    return origins.size() == 1 && origins.front().Column.empty();
}

// See TDBAServerSideStatement::ColumnSources: the columns that items name alone into number targets.
TColumnSources IntoColumnSources(parser::TSymbol& statement, const TDBAVariables& targets) {
    TColumnSources sources;
    sources.Items = ItemColumnOrigins(statement);
    sources.TargetCount = targets.Count();
    for (const std::string& name : IntoNames(statement)) {
        const int target = TargetPosition(targets, name);
        const core::TDataType kind =
            target < 0 ? core::dtUnknown : targets.Items(target)->DeclaredType().DataType;
        sources.Targets.push_back(kind == core::dtInteger || kind == core::dtFloat ? target : -1);
    }
    // A statement without INTO names has nothing to match columns with.
    if (sources.Targets.empty()) return {};
    // Up to the first `*`, an item's position is its target's: one of another kind needs no type.
    for (std::size_t i = 0; i < sources.Items.size() && !IsEveryColumn(sources.Items[i]); ++i)
        if (i >= sources.Targets.size() || sources.Targets[i] < 0) sources.Items[i].clear();
    // Runs after the clearing above, so tables that matter only to cleared items are not listed.
    // For `SELECT a, b, t.* INTO n, s, x, y` with n an integer and s a string, a keeps its
    // origins, b loses them, and the loop stops at `t.*`.
    return WithTables(std::move(sources));
}

// See TDBACursor::ColumnSources.
TColumnSources CursorColumnSources(parser::TSymbol& select) {
    // The targets are named by FETCH and are not known at the declaration, so no item's origins
    // are cleared and the target fields stay at their defaults.
    TColumnSources sources;
    sources.Items = ItemColumnOrigins(select);
    return WithTables(std::move(sources));
}

} // namespace

// Common path for statements sent to the server. The order matters: ServerSideText fills the
// variables, targets and declaring block; the statement object then takes them over; the column
// sources are worked out from its targets; folding comes at the end. The caller says whether rows
// come back, or leaves that to the SELECT test through selectReturnsRows.
void TDBAStatementBuilder::AddServerSideStatement(parser::TSQLProduction& production, bool returnsRows,
                                                  bool selectReturnsRows) {
    // Refused before any text is made, so nothing is added for a statement that is not allowed
    // here.
    if (OutsideRoutineDefinition()) RaiseNotAllowed(production);
    TDBAVariables variables(false);
    TDBAVariables targets(false);
    TDeclaringBlock declaring;
    std::string text =
        ServerSideText(production, Block(), variables, true, &DBAProgram(), &targets, &declaring);
    std::size_t statementAt = 0;
    // The block is put around the text only when it has locals to declare. statementAt receives
    // where the statement itself begins in the longer text, and stays 0 when nothing was put in
    // front.
    if (declaring.Locals.Count() > 0) text = InDeclaringBlock(text, declaring, &statementAt);
    // The statement as written: its text may be the prepared statement that runs it. Read once.
    const std::string head = WrittenHead(production);
    const bool query = IsSelectText(head);
    // The variables and targets are moved into the object, so the code below must read them
    // through statement->Targets(). Rows are expected if the caller says so, or if it allows the
    // test and the statement is a SELECT without an INTO clause.
    auto statement = std::make_shared<TDBAServerSideStatement>(
        DebugInfoOf(production), std::move(text), std::move(variables), std::move(targets), query,
        returnsRows ||
            (selectReturnsRows && query && !parser::FindChildSymbol<parser::TIntoClause>(production)),
        FunctionRefusal(head));
    statement->SetCalledFunctions(ServerCalledFunctions(production));
    statement->SetStatementAt(statementAt);
    // Only a query with INTO targets has columns to match with variables; other statements keep
    // their sources unset.
    if (query && statement->Targets().Count() > 0) {
        if (declaring.Locals.Count() > 0)
            if (const std::vector<TIntoItem> items = IntoItems(production); !items.empty())
                statement->SetTargetSources(TargetSources(items, statement->Targets(), declaring));
        statement->SetColumnSources(IntoColumnSources(production, statement->Targets()));
    }
    // Last: it changes the tokens.
    // A fold's query would stand outside the block that declares the locals it reads.
    if (query && declaring.Locals.Count() == 0 && statement->Targets().Count() > 0 &&
        AssignsInQueriesQuietly(DBAProgram().Connection()->ServerVersion())) {
        // The head, text, called functions and column sources have all been taken by now; moving
        // any of those steps below this call would make them read changed tokens.
        TFoldedInto fold = FoldedIntoText(production, statement->Targets(), GroupsRows,
                                          !statement->CalledFunctions().empty());
        // An empty text means the query could not be folded, and then no tables are attached.
        // Otherwise the tables are those found earlier from the unchanged tokens.
        if (!fold.Text.empty()) fold.ColumnTables = statement->ColumnSources().Tables;
        statement->SetFolded(std::move(fold));
    }
    // Concerns only a fold that was made and does not count its targets. The program is given the
    // same shared object that is added to the list, not a copy.
    if (!statement->Folded().Text.empty() && !statement->Folded().CountsTargets)
        DBAProgram().NoteUncountedFold(Routine(), statement);
    AddStatement(statement);
}

// The last argument lets a SELECT without INTO count as returning rows; an UPDATE or a SELECT ...
// INTO that arrives here does not.
void TDBAStatementBuilder::VisitSQLStatement(parser::TSQLProduction* production) {
    AddServerSideStatement(*production, false, true);
}

void TDBAStatementBuilder::VisitGrmSimpleServerSideStatement(parser::TSQLProduction* production) {
    AddServerSideStatement(*production, false);
}

void TDBAStatementBuilder::VisitGrmDishonestStatement(parser::TSQLProduction* production) {
    // A routine may not switch the database; the server refuses USE inside one.
    const auto& statement = As<parser::TgrmDishonestStatement>(production);
    if (statement.IsUse()) RaiseNotAllowed(*production);
    // The statement after FOR goes as written: a local it reads could not reach the server.
    if (statement.IsSetStatement() && NamesMirroredLocal(*production, *Block())) RaiseNotAllowed(*production);
    // Whether a result comes back is taken from the production itself, and only after both
    // refusals above.
    AddServerSideStatement(*production, statement.ReturnsResult());
}

namespace {

// The order of these two values is relied on: ArgumentRefusal combines findings with std::max, and
// 4015 has to beat 1111 for the window function to win.
constexpr int kErrorInvalidGroupFunction = 1111;
constexpr int kErrorWindowFunctionPlace = 4015;
constexpr int kErrorUnknownColumn = 1054;

// Looks at the name alone. A call such as `SUM(a) OVER ()` also passes, and it is the OVER clause
// found by ArgumentRefusal that turns it into a window function.
bool IsAggregateName(std::string_view name) {
    for (std::string_view aggregate : {"COUNT", "SUM", "AVG", "MIN", "MAX", "GROUP_CONCAT", "BIT_AND",
                                       "BIT_OR", "BIT_XOR", "STD", "STDDEV", "STDDEV_POP", "STDDEV_SAMP",
                                       "VARIANCE", "VAR_POP", "VAR_SAMP", "JSON_ARRAYAGG", "JSON_OBJECTAGG"})
        if (core::SameText(name, aggregate)) return true;
    return false;
}

// The error the server gives for an argument of a CALL outside any query of its own: a window
// function, then an aggregate. 0 for none.
int ArgumentRefusal(const parser::TSymbol& symbol) {
    // Inside a query of its own an aggregate or window function is allowed, so the search does not
    // enter one.
    if (symbol.Is<parser::TSelectStatement>() || symbol.Is<parser::TSubSelectStatement>()) return 0;
    if (symbol.Is<parser::TOverClause>()) return kErrorWindowFunctionPlace;
    // Only productions have children; any other symbol ends the descent.
    if (!symbol.Is<parser::TProduction>()) return 0;
    int refusal = symbol.Is<parser::TFunction>() &&
                          IsAggregateName(static_cast<const parser::TFunction&>(symbol).GetName())
                      ? kErrorInvalidGroupFunction
                      : 0;
    // The whole tree is searched even after a finding. In `SUM(a) + ROW_NUMBER() OVER ()` the left
    // side gives 1111 and the right side 4015, and the maximum reports the window function.
    for (const parser::TSymbol* child : static_cast<const parser::TProduction&>(symbol).Children())
        if (child) refusal = std::max(refusal, ArgumentRefusal(*child));
    return refusal;
}

// Whether the argument is a row of several values, which no local can hold.
bool IsRowArgument(const parser::TSymbol& argument) {
    const parser::TSymbol* symbol = &argument;
    // Walks down through wrappers that have exactly one child until it meets a tuple. `1 + 2` has
    // several children at some level and ends the walk with false.
    while (symbol->Is<parser::TProduction>() && !symbol->Is<parser::TExpressionTuple>()) {
        const auto& production = static_cast<const parser::TProduction&>(*symbol);
        if (production.Children().Count() != 1 || !production.Children().Items(0)) return false;
        symbol = production.Children().Items(0);
    }
    if (!symbol->Is<parser::TExpressionTuple>()) return false;
    const auto* list =
        static_cast<const parser::TProduction&>(*symbol).Children().Find<parser::TExpressionList>();
    std::vector<parser::TExpression*> items;
    if (list) list->GetExpressions(&items);
    // `(1, 2)` is a row, while `(1)` is a single value in parentheses. A tuple without a list
    // leaves items empty and counts as no row.
    return items.size() > 1;
}

} // namespace

// Builds the call with one entry per written argument, so positions keep matching the parameters
// even where an argument is refused. A refusal is stored on the call object instead of being
// raised here, and building goes on.
void TDBAStatementBuilder::VisitRoutineCallStatement(parser::TSQLProduction* production) {
    const auto& statement = As<parser::TRoutineCallStatement>(production);
    // The name is checked before the call object is made and before the program notes the
    // procedure as called.
    CheckRoutineName(*statement.Children().Find<parser::TProcedureIdentifier>());
    auto call = std::make_shared<TDBARoutineCall>(DebugInfoOf(statement), statement.GetRoutineName());
    DBAProgram().NoteCalledProcedure(Routine(), statement.GetRoutineName());
    std::vector<parser::TExpression*> arguments;
    statement.GetArguments(&arguments);
    // The server reads the arguments in order and refuses the first it cannot take.
    for (parser::TExpression* argument : arguments) {
        // Once a refusal is set, later arguments are not tested, which keeps the first one.
        const int refusal = call->RefusalCode() ? 0 : ArgumentRefusal(*argument);
        if (refusal == kErrorWindowFunctionPlace)
            call->SetRefusal(refusal, "Window function is allowed only in SELECT list and ORDER BY clause");
        else if (refusal == kErrorInvalidGroupFunction)
            call->SetRefusal(refusal, "Invalid use of group function");
        try {
            if (IsRowArgument(*argument)) {
                // The server evaluates it as it is and refuses to store the row.
                TDBAVariables variables(false);
                TDeclaringBlock declaring;
                // ServerSideText fills the variables and the declaring block, so both can be
                // handed to the expression only after this line.
                auto row = std::make_shared<TDBAServerSideExpression>(rtl::Utf8ToUtf16(ServerSideText(
                    *argument, Block(), variables, false, &DBAProgram(), nullptr, &declaring)));
                row->Variables().Assign(std::move(variables));
                row->DeclaredLocals().Assign(std::move(declaring.Locals));
                call->GetArguments()->Add(std::move(row));
                continue;
            }
            call->GetArguments()->Add(BuildExpression(*argument));
        } catch (const EUndeclaredIdentifierCompileError& error) {
            // A CALL of the main block is a statement of the session's, where a name that is no
            // local is a column that does not exist.
            if (Routine().Kind() != rkAnonymousBlock) throw;
            const std::string message = error.Message();
            const std::size_t open = message.find('\'');
            // Does not replace a refusal found earlier, be it for this argument or for one before
            // it. The text from the first quote on is reused, so the name arrives already quoted.
            if (!call->RefusalCode())
                call->SetRefusal(kErrorUnknownColumn,
                                 rtl::Format("Unknown column %s in 'CALL'", message.substr(open)));
            // Holds the place of the argument that could not be built, so that those after it do
            // not move up.
            call->GetArguments()->Add(std::make_shared<TLiteral>(core::NullDataValue()));
        }
    }
    AddStatement(call);
}

// ---- cursors

void TDBAStatementBuilder::VisitCursorDeclaration(parser::TSQLProduction* production) {
    // The query is made now, with its text as it will run; OPEN runs it.
    const auto& declaration = As<parser::TCursorDeclaration>(production);
    parser::TSelectStatement* select = declaration.GetSelect();
    RTL_ASSERT(select);
    TDBAVariables variables(false);
    // Fills variables, so it has to come before AddCursor, which takes them along with the text.
    const std::string text = ServerSideText(*select, Block(), variables, true, &DBAProgram());
    const int cursor = AtSymbol(
        declaration, [&] { return DBABlock().AddCursor(declaration.GetCursorName(), text, variables); });
    // The cursor must exist first; AddCursor returns the index by which it is fetched here.
    DBABlock().GetCursor(cursor).SetColumnSources(CursorColumnSources(*select));
}

// The lookup happens at build time, so a misspelled name fails before anything runs. The
// statements receive a plain pointer, and the cursor must therefore live as long as they do.
TDBACursor* TDBAStatementBuilder::Cursor(parser::TSQLProduction& production) const {
    const std::string name = static_cast<const parser::TCursorOperation&>(production).GetCursorName();
    TDBACursor* cursor = DBABlock().FindCursor(name);
    if (!cursor) RaiseCompileError(rtl::Format("Undefined CURSOR: %s", name), production);
    return cursor;
}

void TDBAStatementBuilder::VisitOpenCursor(parser::TSQLProduction* production) {
    AddStatement(std::make_shared<TDBAOpenCursor>(DebugInfoOf(*production), Cursor(*production)));
}

void TDBAStatementBuilder::VisitCloseCursor(parser::TSQLProduction* production) {
    AddStatement(std::make_shared<TDBACloseCursor>(DebugInfoOf(*production), Cursor(*production)));
}

void TDBAStatementBuilder::VisitFetchCursor(parser::TSQLProduction* production) {
    const auto& statement = As<parser::TFetchCursor>(production);
    auto fetch = std::make_shared<TDBAFetchCursor>(DebugInfoOf(statement), Cursor(*production));
    rtl::TStringList targets;
    statement.GetTargets(targets);
    for (int i = 0; i < targets.Count(); ++i) {
        // The list may carry the symbol of each name. Where it has none, errors are placed at the
        // whole FETCH statement.
        const auto* terminal = static_cast<const parser::TSymbol*>(targets.Objects(i));
        const parser::TSymbol& at = terminal ? *terminal : statement;
        auto variable = std::dynamic_pointer_cast<TDBAVariable>(ResolveIdentifier(targets[i], at));
        // Reached when the name does resolve, but to something other than a TDBAVariable; an
        // unknown name is refused by ResolveIdentifier already.
        if (!variable) RaiseCompileError(rtl::Format("Undeclared variable: %s", targets[i]), at);
        fetch->Targets().Add(variable);
    }
    AddStatement(fetch);
}

// ---- conditions and handlers

void TDBAStatementBuilder::VisitConditionDeclaration(parser::TSQLProduction* production) {
    // A condition has to be in the block before a handler or SIGNAL names it, since both look it
    // up while they are built.
    const auto& declaration = As<parser::TConditionDeclaration>(production);
    AtSymbol(declaration, [&] {
        DBABlock().AddCondition(declaration.GetConditionName(), declaration.GetSQLState(),
                                declaration.GetErrorCode());
    });
}

// The text is used only for a SQLSTATE, an error code or a condition name; the other kinds ignore
// it.
std::unique_ptr<TConditionValue> TDBAStatementBuilder::ConditionValue(int kind, const std::string& text,
                                                                      const parser::TSymbol& symbol) const {
    switch (kind) {
    case parser::hckSQLState:
        return std::make_unique<TSQLStateConditionValue>(text);
    case parser::hckErrorCode:
        return std::make_unique<TErrorCodeConditionValue>(ErrorCodeOf(text, symbol));
    case parser::hckSQLWarning:
        return std::make_unique<TSQLWarningConditionValue>();
    case parser::hckNotFound:
        return std::make_unique<TNotFoundConditionValue>();
    case parser::hckSQLException:
        return std::make_unique<TSQLExceptionConditionValue>();
    case parser::hckConditionName:
        if (const TNamedCondition* condition = DBABlock().FindCondition(text))
            return std::make_unique<TNamedConditionConditionValue>(*condition);
        // Relies on RaiseCompileError not returning; otherwise control would fall into the default
        // case.
        RaiseCompileError(rtl::Format("Undefined CONDITION: %s", text), symbol);
    default:
        RaiseCompileError("Unknown condition value", symbol);
    }
}

void TDBAStatementBuilder::VisitHandlerDeclaration(parser::TSQLProduction* production) {
    const auto& declaration = As<parser::THandlerDeclaration>(production);
    const THandlerKind kind = declaration.IsContinue() ? hkContinue : hkExit;
    const std::vector<parser::THandlerCondition> conditions = declaration.GetConditions();
    // Both conditions[0] and the reserve of size - 1 depend on this: with an empty list the
    // subtraction would wrap round to a huge number.
    RTL_ASSERT(!conditions.empty());
    // The body is built before the conditions are looked up, so an error inside it is reported
    // ahead of an undefined condition name. The handler joins the block only after both have
    // succeeded.
    auto body = BuildList(declaration.GetStatement());
    // Every value is made before the handler is added; most handlers name one condition, and the
    // others' list then stays without an allocation.
    auto first = ConditionValue(conditions[0].Kind, conditions[0].Text, declaration);
    std::vector<std::unique_ptr<TConditionValue>> others;
    // With one condition this reserves 0 elements; with three it makes room for the two after the
    // first.
    others.reserve(conditions.size() - 1);
    for (size_t i = 1; i < conditions.size(); ++i)
        others.push_back(ConditionValue(conditions[i].Kind, conditions[i].Text, declaration));
    // The lambda moves the values out of the locals, so it can run only once.
    AtSymbol(declaration, [&] {
        TDBAHandler& handler = DBABlock().AddHandler(kind, std::move(first), body);
        for (auto& value : others)
            handler.AddCondition(std::move(value));
    });
}

// ---- SIGNAL and RESIGNAL

std::string TDBAStatementBuilder::SignalState(parser::TSQLProduction& production) const {
    // Yields the SQLSTATE either as written or through a declared condition.
    const auto& signal = static_cast<const parser::TgrmCustomSignal&>(production);
    if (!signal.IsConditionName()) return signal.GetSQLState();
    const std::string name = signal.GetConditionName();
    const TNamedCondition* condition = DBABlock().FindCondition(name);
    if (!condition) RaiseCompileError(rtl::Format("Undefined CONDITION: %s", name), production);
    // A condition declared by error number has no SQLSTATE to send, so it is refused even though
    // its name is known.
    const auto* state = dynamic_cast<const TSQLStateConditionValue*>(&condition->Value());
    if (!state)
        RaiseCompileError("SIGNAL/RESIGNAL can only use a CONDITION defined with SQLSTATE", production);
    return state->SQLState();
}

template <class Signal>
void TDBAStatementBuilder::AddSignal(parser::TSQLProduction& production) {
    const auto& signal = static_cast<const parser::TgrmCustomSignal&>(production);
    // Comes before the item expressions, so an undefined condition is reported ahead of a fault in
    // any item.
    std::string sqlState = SignalState(production);
    parser::TSymbol* errorNumber = signal.GetErrorNumberExpression();
    parser::TSymbol* messageText = signal.GetMessageTextExpression();
    auto errorNumberExpression = errorNumber ? BuildExpression(*errorNumber) : nullptr;
    auto messageTextExpression = messageText ? BuildExpression(*messageText) : nullptr;
    // The server checks these before MESSAGE_TEXT and MYSQL_ERRNO, in this order.
    static constexpr const char* kOtherItems[] = {
        "CLASS_ORIGIN", "SUBCLASS_ORIGIN", "CONSTRAINT_CATALOG", "CONSTRAINT_SCHEMA", "CONSTRAINT_NAME",
        "CATALOG_NAME", "SCHEMA_NAME",     "TABLE_NAME",         "COLUMN_NAME",       "CURSOR_NAME"};
    // Holds only the items that are written, in the order of the table above and not of the
    // statement: `TABLE_NAME` written before `CLASS_ORIGIN` still comes second.
    std::vector<TDBAConditionItem> otherItems;
    for (const char* item : kOtherItems)
        if (parser::TSymbol* value = signal.FindItemExpression(item))
            otherItems.push_back({item, BuildExpression(*value)});
    auto statement = std::make_shared<Signal>(DebugInfoOf(production), std::move(sqlState),
                                              std::move(errorNumberExpression),
                                              std::move(messageTextExpression), std::move(otherItems));
    // Done once the statement exists, because the digits are kept beside the expression and do not
    // replace it.
    if (errorNumber) {
        // A number's digits, which its value may not keep.
        std::string written = parser::GetSymbolText(*errorNumber);
        if (!written.empty() && written.find_first_not_of("0123456789.") == std::string::npos)
            statement->SetWrittenErrorNumber(std::move(written));
    }
    AddStatement(std::move(statement));
}

// SIGNAL and RESIGNAL share all the building steps and differ only in the statement class created.
void TDBAStatementBuilder::VisitGrmSignal(parser::TSQLProduction* production) {
    AddSignal<TDBASignal>(*production);
}

void TDBAStatementBuilder::VisitGrmResignal(parser::TSQLProduction* production) {
    AddSignal<TDBAResignal>(*production);
}

} // namespace engine
