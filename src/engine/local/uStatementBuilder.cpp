/*
 * Walks parsed stored-program statements as a visitor and turns them into the tree that the
 * statement interpreter runs. Accept leads each production to its Visit method, which compiles the
 * expressions, appends a statement to the current list or declares symbols in the current block.
 * Nested bodies go through BuildNested to a second builder that is pointed at another list and
 * block each time, so builders form a chain as deep as the nesting. The virtual Create and Resolve
 * methods let a derived builder supply its own parameters, variables, blocks and name lookup.
 * Names must be declared before the text that uses them is built.
 */
#include "engine/local/uStatementBuilder.h"

#include <utility>
#include <vector>

#include "core/uMySQLTypes.h"
#include "core/uStringUtils.h"
#include "parser/uParser.h"
#include "parser/uSQLExpressions.h"
#include "parser/uSQLRoutines.h"
#include "parser/uSQLStatements.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/StringList.h"

namespace engine {

namespace {

template <class T>
T& As(parser::TSQLProduction* production) {
    // The cast is unchecked: it holds only because each Visit method asks for the class, or a base
    // of the class, that the visitor dispatched on.
    return static_cast<T&>(*production);
}

// The statements of a statement list, or 1 for a single statement, counted up to the limit: a
// list nests one level per statement, and a long one is not walked twice.
int StatementCountUpTo(const parser::TSymbol& symbol, int limit) {
    int count = 0;
    // Each pass goes down one nested list and ends at a symbol without one. A single IF is not a
    // list, so it counts 1; with a limit of 16, a list nested 40 deep stops at 16.
    for (const parser::TSymbol* rest = &symbol; rest && count < limit; ++count)
        rest = rest->Is<parser::TStatementList>()
                   ? static_cast<const parser::TProduction*>(rest)->Children().Find<parser::TStatementList>()
                   : nullptr;
    return count;
}

} // namespace

TParameterScope ParameterScope(std::string_view text) {
    if (core::SameText(text, "OUT")) return psOut;
    if (core::SameText(text, "INOUT")) return psInOut;
    return psIn;
}

TStatementBuilder::TStatementBuilder(TRoutine& routine, std::shared_ptr<ICompositeStatement> statements,
                                     std::shared_ptr<IBlock> block)
    : routine_(routine), statements_(std::move(statements)), block_(std::move(block)) {
    // Both are used without a null test from here on: statements_ by AddStatement, block_ by name
    // lookup and declarations.
    RTL_ASSERT(statements_);
    RTL_ASSERT(block_);
}

void TStatementBuilder::Build(parser::TSymbol& symbol) {
    // Nothing is returned: the result is what the Visit methods leave in statements_ and block_. A
    // compile error leaves by exception, and what was added before it stays there.
    symbol.Accept(*this);
}

std::shared_ptr<IDebugInfo> TStatementBuilder::DebugInfoOf(const parser::TSymbol& symbol) const {
    const parser::TToken* first = parser::ParserFactory().FirstToken(&symbol);
    const parser::TToken* last = LastTokenOf(symbol);
    RTL_ASSERT(first && last);
    return Program().DebugInfos().Make(first->Line(), last->Line());
}

// ---- factory operations

std::shared_ptr<ISymbol> TStatementBuilder::CreateParameter(const std::string&,
                                                            std::shared_ptr<core::IRWDataValue>,
                                                            const parser::TgrmParameterDefinition&,
                                                            TParameterScope) {
    // Null is the refusal: CompileRoutine turns it into the compile error at the parameter's
    // definition.
    return nullptr;
}

std::shared_ptr<ISymbol> TStatementBuilder::CreateVariable(const std::string& name,
                                                           std::shared_ptr<core::IRWDataValue> value,
                                                           std::shared_ptr<IExpression> defaultExpression) {
    // The value object carries the declared type. At block entry the interpreter evaluates the
    // default expression if there is one, and otherwise calls ResetToDefault.
    return std::make_shared<TVariable>(name, core::NullDataValue(), std::move(value),
                                       std::move(defaultExpression));
}

std::unique_ptr<TExpressionBuilder>
TStatementBuilder::CreateExpressionBuilder(const std::shared_ptr<IBlock>& block) {
    return std::make_unique<TExpressionBuilder>(Program(), block);
}

// A derived builder has to override this to return its own kind. Otherwise the bodies of its IFs,
// loops and blocks would be built by this class, which refuses the statements that need the
// server.
std::unique_ptr<TStatementBuilder>
TStatementBuilder::CreateNestedBuilder(TRoutine& routine, const std::shared_ptr<IBlock>& block,
                                       std::shared_ptr<ICompositeStatement> statements) {
    return std::make_unique<TStatementBuilder>(routine, std::move(statements), block);
}

// The parent link also marks the nesting level: only the outermost block has no parent, which
// CompileRoutine and OutsideRoutineDefinition test.
std::shared_ptr<IBlock> TStatementBuilder::CreateBlock(std::shared_ptr<IDebugInfo> debugInfo,
                                                       const std::shared_ptr<IBlock>& parent,
                                                       std::string label) {
    return std::make_shared<TBlock>(std::move(debugInfo), parent, std::move(label),
                                    &Program().IdentifierManager());
}

std::shared_ptr<IExpression> TStatementBuilder::ResolveIdentifier(const std::string& name,
                                                                  const parser::TSymbol& symbol) {
    return ResolveSymbol(*block_, name, symbol);
}

std::shared_ptr<IExpression> TStatementBuilder::ResolveAssignable(const std::string& name,
                                                                  const parser::TSymbol& symbol) {
    // Reading and assigning resolve alike here; they are separate operations so that a derived
    // builder can treat the target of a SET differently.
    return ResolveIdentifier(name, symbol);
}

// ---- helpers

std::shared_ptr<IExpression> TStatementBuilder::BuildExpression(parser::TSymbol& symbol) {
    // Made here rather than in the constructor, where a virtual call would not reach a derived
    // class's CreateExpressionBuilder. A list without expressions never makes one.
    if (!expressionBuilder_) expressionBuilder_ = CreateExpressionBuilder(block_);
    return expressionBuilder_->Build(symbol);
}

void TStatementBuilder::AddStatement(std::shared_ptr<IStatement> statement) {
    statements_->Add(statement);
}

void TStatementBuilder::AddSymbol(std::shared_ptr<ISymbol> symbol, const parser::TSymbol& name) {
    RTL_ASSERT(symbol);
    // Only the current block is asked, so an inner block may declare a name again that an outer
    // one holds. The check comes before the symbol is added, so the first declaration stays as it
    // was.
    if (block_->FindLocalSymbol(symbol->GetName()))
        RaiseCompileError(rtl::Format("Identifier redeclared: '%s'", symbol->GetName()), name);
    block_->AddSymbol(symbol);
}

void TStatementBuilder::BuildInto(parser::TSymbol* symbol, const std::shared_ptr<ICompositeStatement>& list) {
    BuildNested(symbol, block_, list);
}

void TStatementBuilder::BuildNested(parser::TSymbol* symbol, const std::shared_ptr<IBlock>& block,
                                    const std::shared_ptr<ICompositeStatement>& list) {
    // An absent part, such as a missing ELSE, leaves the list as it is.
    if (!symbol) return;
    // Most lists are short: room for them at once; a long one grows from there.
    list->Reserve(list->Count() + StatementCountUpTo(*symbol, 16));
    // Lists are built one after the other, those of nested blocks too: one nested builder serves
    // them all in turn, rather than one made and freed per block.
    if (!nested_) {
        // The nested builder makes a nested builder of its own when its statements have bodies.
        // Each level therefore keeps its list and block while a deeper one works.
        nested_ = CreateNestedBuilder(routine_, block, list);
    } else {
        // MoveTo does not touch the nested builder's own nested builder; that one is compared with
        // its new block when it is next used here.
        if (nested_->block_ != block) nested_->MoveTo(block);
        // Set on every reuse, even within the same block: the THEN and ELSE lists of an IF share a
        // block, and without this the ELSE statements would land in the THEN list.
        nested_->statements_ = list;
    }
    // A routine whose body is one compound statement has its lists in the outermost block.
    nested_->definingRoutine_ = definingRoutine_;
    nested_->Build(*symbol);
}

std::shared_ptr<ICompositeStatement> TStatementBuilder::BuildList(parser::TSymbol* symbol) {
    // The result is never null, even for a null symbol, so callers can hand it on without a test.
    auto list = std::make_shared<TCompositeStatement>();
    BuildInto(symbol, list);
    return list;
}

std::shared_ptr<ISymbol> TStatementBuilder::DeclareVariable(const std::string& name,
                                                            const core::TDatatypeCharacteristics& type,
                                                            std::shared_ptr<IExpression> defaultExpression) {
    // The variable is only made here, not yet known to the block; the caller passes it to
    // AddSymbol.
    return CreateVariable(name, Program().ValueFactory().CreateVariableValue(RoutineType(type)),
                          std::move(defaultExpression));
}

std::shared_ptr<ISymbol>
TStatementBuilder::DeclareParameter(const std::string& name, const core::TDatatypeCharacteristics& type,
                                    const parser::TgrmParameterDefinition& definition,
                                    TParameterScope scope) {
    return CreateParameter(name, Program().ValueFactory().CreateVariableValue(RoutineType(type)), definition,
                           scope);
}

core::TDatatypeCharacteristics
TStatementBuilder::RoutineType(const core::TDatatypeCharacteristics& type) const {
    // Variables, parameters and the return type all pass through here, so the three take the
    // database's collation by the same rule.
    return core::WithDatabaseCollation(type, routine_.DatabaseCollation());
}

std::string TStatementBuilder::Label(const std::string& text) const {
    // A label quoted at the loop and unquoted at its LEAVE must come out equal, so every label
    // goes through this method.
    return Program().IdentifierManager().UnquoteIdentifier(text);
}

void TStatementBuilder::MoveTo(const std::shared_ptr<IBlock>& block) {
    RTL_ASSERT(block);
    block_ = block;
    // The expression builder has to follow, or expressions would still resolve their names in the
    // block just left. The statement list is not changed here; BuildNested sets it.
    if (expressionBuilder_) expressionBuilder_->MoveTo(block);
}

void TStatementBuilder::CompileRoutine(parser::TgrmCreateRoutine& routine) {
    // A block with a parent means that this CREATE stands inside a BEGIN ... END.
    if (block_->GetParent())
        RaiseCompileError("Can't create a ROUTINE from within another stored routine", routine);
    // Parameters are declared in the order of the text and before the body is visited, so that the
    // body's names can resolve to them. A repeated parameter name fails in AddSymbol like any
    // other redeclaration.
    std::vector<parser::TgrmParameterDefinition*> parameters;
    routine.GetParameters(&parameters);
    for (parser::TgrmParameterDefinition* definition : parameters) {
        const auto type = AtSymbol(*definition, [&] { return definition->GetDataType(); });
        auto parameter = DeclareParameter(definition->GetName(), type, *definition,
                                          ParameterScope(definition->GetScope()));
        // Without a builder that supplies parameters, a routine that has any cannot be run here.
        if (!parameter) RaiseNotAllowed(*definition);
        AddSymbol(std::move(parameter), *definition);
    }
    if (routine.IsFunction())
        Routine().SetReturnType(RoutineType(AtSymbol(routine, [&] { return routine.GetReturnType(); })));
    // The flag holds for the time the body is visited and is put back on an exception too.
    // BuildNested copies it to the nested builder.
    const bool outer = std::exchange(definingRoutine_, true);
    const rtl::ScopeExit restore([&] { definingRoutine_ = outer; });
    // The body is visited by this builder itself, so its statement lands in statements_. A BEGIN
    // ... END body becomes one block statement there, with block_ as its parent.
    routine.GetBody()->Accept(*this);
}

bool TStatementBuilder::OutsideRoutineDefinition() const {
    // All three must hold. In a procedure text, a SET beside the CREATE answers true; the same SET
    // as the routine's body finds the flag set, and one within BEGIN ... END finds a parent block,
    // so both answer false. An anonymous block has no CREATE and answers false.
    return routine_.Kind() != rkAnonymousBlock && !block_->GetParent() && !definingRoutine_;
}

// ---- statements

void TStatementBuilder::VisitAssignationStatement(parser::TSQLProduction* production) {
    // SET target = value, ...: each target is resolved before its value is built. Most SETs have
    // one pair: a second one makes the statement a multiple assignation.
    const auto debugInfo = DebugInfoOf(*production);
    std::shared_ptr<IAssignable> firstTarget;
    std::shared_ptr<IExpression> firstValue;
    std::shared_ptr<TMultiAssignation> multi;
    // The pairs are nested lists, each holding one assignation and, if more follow, the next list.
    for (auto* list = production->Children().Find<parser::TAssignationList>(); list;
         list = list->Children().Find<parser::TAssignationList>()) {
        const auto* assignation = list->Children().Find<parser::TAssignation>();
        RTL_ASSERT(assignation);
        const parser::TSymbol& receiver = *assignation->Children().Items(0);
        auto target = AssignmentTarget(ResolveAssignable(assignation->GetReceiverName(), receiver), receiver);
        auto value = BuildExpression(*assignation->GetExpression());
        // The first pair is held back until it is known whether a second one follows.
        if (!firstTarget) {
            firstTarget = std::move(target);
            firstValue = std::move(value);
            continue;
        }
        // The first pair is copied, not moved, because firstTarget also tells the passes apart. In
        // SET a = 1, b = 2, c = 3 the second pass makes the statement from a and adds b. Were
        // firstTarget emptied there, the third pass would take c for a first pair and drop it.
        if (!multi) multi = std::make_shared<TMultiAssignation>(debugInfo, firstTarget, firstValue);
        multi->Add(target, value);
    }
    RTL_ASSERT(firstTarget);
    if (multi) return AddStatement(multi);
    AddStatement(std::make_shared<TAssignation>(debugInfo, std::move(firstTarget), std::move(firstValue)));
}

void TStatementBuilder::VisitVariableDeclaration(parser::TSQLProduction* production) {
    // DECLARE names type [DEFAULT value]: no statement. The default is kept as an expression, which
    // the interpreter evaluates for each variable at every entry of the block; it sees only what was
    // declared before, because the names are declared after it is built.
    const auto& declaration = As<parser::TVariableDeclaration>(production);
    parser::TSymbol* defaultSymbol = declaration.GetDefaultValue();
    // Built once and shared by all the names: in DECLARE a, b INT DEFAULT 5 both variables hold
    // the same expression object.
    const auto defaultExpression = defaultSymbol ? BuildExpression(*defaultSymbol) : nullptr;
    const auto type = AtSymbol(*declaration.Children().Items(2), [&] { return declaration.GetDataType(); });
    rtl::TStringList names;
    declaration.GetNames(names);
    for (int i = 0; i < names.Count(); ++i) {
        // The list carries each name's symbol beside its text, so that a redeclaration is reported
        // at that name; without a symbol it is reported at the whole declaration.
        const auto* name = static_cast<const parser::TSymbol*>(names.Objects(i));
        AddSymbol(DeclareVariable(names[i], type, defaultExpression), name ? *name : declaration);
    }
}

void TStatementBuilder::VisitIFStatement(parser::TSQLProduction* production) {
    const auto& statement = As<parser::TIFStatement>(production);
    // The parts are built in the order of the text, so the first compile error in the text is the
    // one raised.
    auto condition = BuildExpression(*statement.GetCondition());
    auto thenList = BuildList(statement.GetThenStatements());
    // The ELSE list exists even when it stays empty.
    auto elseList = std::make_shared<TCompositeStatement>();
    auto chain =
        std::make_shared<TConditionChain>(DebugInfoOf(statement), std::move(condition), thenList, elseList);
    for (const parser::TELSEIFChain* link = statement.GetElseIfChain(); link; link = link->GetNext()) {
        auto branchCondition = BuildExpression(*link->GetCondition());
        chain->AddItem(std::make_shared<TConditionChainItem>(std::move(branchCondition),
                                                             BuildList(link->GetStatements())));
    }
    // The chain already holds this same list object, so filling it now, after the ELSEIF branches,
    // completes the chain.
    BuildInto(statement.GetElseStatements(), elseList);
    AddStatement(chain);
}

void TStatementBuilder::VisitCaseStatement(parser::TSQLProduction* production) {
    // CASE [selector] WHEN ... [ELSE ...] END CASE; without a selector each WHEN is a condition. An
    // ELSE without statements still catches every value.
    const auto& statement = As<parser::TCaseStatement>(production);
    parser::TExpression* selectorSymbol = statement.GetSelector();
    // A null selector makes the interpreter take each WHEN as a condition instead of comparing it
    // with a value.
    auto selector = selectorSymbol ? BuildExpression(*selectorSymbol) : nullptr;
    const parser::TCaseStatementWhenChain* first = statement.GetWhenChain();
    RTL_ASSERT(first);
    int branchCount = 0;
    for (const auto* link = first; link; link = link->GetNext())
        ++branchCount;
    std::vector<TCase::TBranch> branches;
    branches.reserve(branchCount);
    for (const auto* link = first; link; link = link->GetNext()) {
        auto when = BuildExpression(*link->GetCondition());
        branches.push_back({BuildList(link->GetStatements()), std::move(when)});
    }
    const parser::TCaseStatementElse* elsePart = statement.GetElse();
    // Null and empty differ at run time: without an ELSE a value that no WHEN matches raises the
    // case-not-found error, while an empty list simply runs nothing.
    auto otherwise = elsePart ? BuildList(elsePart->GetStatements()) : nullptr;
    AddStatement(std::make_shared<TCase>(DebugInfoOf(statement), std::move(selector), std::move(otherwise),
                                         std::move(branches)));
}

void TStatementBuilder::VisitLoopStatement(parser::TSQLProduction* production) {
    const auto& statement = As<parser::TLoopStatement>(production);
    auto loop = std::make_shared<TLoop>(DebugInfoOf(statement), Label(statement.GetLabel()));
    BuildInto(statement.GetStatements(), loop->GetStatements());
    // Added only once the body is built, so a compile error inside leaves no half-built loop in
    // the list.
    AddStatement(loop);
}

void TStatementBuilder::VisitLeaveStatement(parser::TSQLProduction* production) {
    const auto& statement = As<parser::TLeaveStatement>(production);
    // The label is not looked up here. At run time the statement throws ELeave with it, and the
    // loop or block it is addressed to catches that.
    AddStatement(std::make_shared<TBlockLeave>(DebugInfoOf(statement), Label(statement.GetLabel())));
}

void TStatementBuilder::VisitIterateStatement(parser::TSQLProduction* production) {
    const auto& statement = As<parser::TIterateStatement>(production);
    // Thrown at run time as EContinue: a WHILE then tests its condition again, while a REPEAT
    // starts its body again without testing UNTIL.
    AddStatement(std::make_shared<TLoopContinuer>(DebugInfoOf(statement), Label(statement.GetLabel())));
}

void TStatementBuilder::VisitRepeatStatement(parser::TSQLProduction* production) {
    // The REPEAT stands on its UNTIL line: that is where the debugger stops before each test.
    const auto& statement = As<parser::TRepeatStatement>(production);
    parser::TExpression* conditionSymbol = statement.GetCondition();
    // The condition is compiled before the body though it stands after it in the text, so an error
    // in UNTIL is raised ahead of one in the body.
    auto repeat = std::make_shared<TRepeat>(DebugInfoOf(*conditionSymbol), Label(statement.GetLabel()),
                                            BuildExpression(*conditionSymbol));
    BuildInto(statement.GetStatements(), repeat->GetStatements());
    AddStatement(repeat);
}

void TStatementBuilder::VisitWhileStatement(parser::TSQLProduction* production) {
    const auto& statement = As<parser::TWhileStatement>(production);
    // Built in a statement of its own because the order in which a call's arguments are evaluated
    // is unspecified; this way the condition comes before the body.
    auto condition = BuildExpression(*statement.GetCondition());
    AddStatement(std::make_shared<TWhile>(DebugInfoOf(statement), Label(statement.GetLabel()),
                                          BuildList(statement.GetStatements()), std::move(condition)));
}

void TStatementBuilder::VisitBlockStatement(parser::TSQLProduction* production) {
    // A block of its own: declarations inside land in it, and it is a statement of this list.
    const auto& statement = As<parser::TBlockStatement>(production);
    // block_ itself stays the outer block, so the statements after END resolve their names there
    // again.
    auto block = CreateBlock(DebugInfoOf(statement), block_, Label(statement.GetLabel()));
    BuildNested(statement.GetStatements(), block, block->GetStatements());
    AddStatement(block);
}

void TStatementBuilder::VisitReturnStatement(parser::TSQLProduction* production) {
    // Tested before the expression is built, so a procedure or anonymous block gets this error
    // rather than one from the expression.
    if (routine_.Kind() != rkFunction) RaiseNotAllowed(*production);
    const auto& statement = As<parser::TReturnStatement>(production);
    AddStatement(
        std::make_shared<TReturn>(DebugInfoOf(statement), BuildExpression(*statement.GetExpression())));
}

void TStatementBuilder::VisitGrmCreateProcedure(parser::TSQLProduction* production) {
    CompileRoutine(As<parser::TgrmCreateRoutine>(production));
}

void TStatementBuilder::VisitGrmCreateFunction(parser::TSQLProduction* production) {
    CompileRoutine(As<parser::TgrmCreateRoutine>(production));
}

void TStatementBuilder::VisitGrmDoStatement(parser::TSQLProduction* production) {
    const auto& statement = As<parser::TgrmDoStatement>(production);
    // The interpreter evaluates the expression for its effects and drops the value.
    AddStatement(
        std::make_shared<TDOStatement>(DebugInfoOf(statement), BuildExpression(*statement.GetExpression())));
}

// ---- statements that need the server

void TStatementBuilder::VisitSQLStatement(parser::TSQLProduction* production) {
    // The error ends the whole build, not just this statement. A derived builder that can run such
    // statements overrides this method and the ones below.
    RaiseNotAllowed(*production);
}

void TStatementBuilder::VisitGrmSimpleServerSideStatement(parser::TSQLProduction* production) {
    RaiseNotAllowed(*production);
}

void TStatementBuilder::VisitGrmDishonestStatement(parser::TSQLProduction* production) {
    RaiseNotAllowed(*production);
}

void TStatementBuilder::VisitRoutineCallStatement(parser::TSQLProduction* production) {
    RaiseNotAllowed(*production);
}

void TStatementBuilder::VisitCursorDeclaration(parser::TSQLProduction* production) {
    RaiseNotAllowed(*production);
}

void TStatementBuilder::VisitOpenCursor(parser::TSQLProduction* production) {
    RaiseNotAllowed(*production);
}

void TStatementBuilder::VisitFetchCursor(parser::TSQLProduction* production) {
    RaiseNotAllowed(*production);
}

void TStatementBuilder::VisitCloseCursor(parser::TSQLProduction* production) {
    RaiseNotAllowed(*production);
}

void TStatementBuilder::VisitConditionDeclaration(parser::TSQLProduction* production) {
    RaiseNotAllowed(*production);
}

void TStatementBuilder::VisitHandlerDeclaration(parser::TSQLProduction* production) {
    // A routine built by this class alone thus has no handlers, which fits the base interpreter,
    // whose HandleException takes no error.
    RaiseNotAllowed(*production);
}

void TStatementBuilder::VisitGrmSignal(parser::TSQLProduction* production) {
    RaiseNotAllowed(*production);
}

void TStatementBuilder::VisitGrmResignal(parser::TSQLProduction* production) {
    RaiseNotAllowed(*production);
}

} // namespace engine
