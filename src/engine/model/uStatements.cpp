/*
 * Builds the tree of statements, resolves the names declared in its blocks and lets visitors walk
 * it. Accept on a statement calls the visitor method for its own kind, and the visitor's default
 * methods end in VisitStatement, so a visitor overrides just the kinds it treats specially.
 * Constructors assert the parts a statement cannot do without, which lets later code use them
 * without null checks. Blocks form a chain through their parents, and a name is looked up from the
 * inner block outwards. The functions at the end recognise the exceptions that carry flow control.
 */
#include "engine/model/uStatements.h"

#include "core/uStringUtils.h"
#include "platform/rtl/Format.h"

namespace engine {

// Debug info must not be null; statements created here without their own pass NoDebugInfo()
// instead.
TCustomStatement::TCustomStatement(std::shared_ptr<IDebugInfo> debugInfo) : debugInfo_(std::move(debugInfo)) {
    RTL_ASSERT(debugInfo_);
}

TAssignation::TAssignation(std::shared_ptr<IDebugInfo> debugInfo, std::shared_ptr<IAssignable> target,
                           std::shared_ptr<IExpression> expression)
    : TCustomStatement(std::move(debugInfo)), target_(std::move(target)), expression_(std::move(expression)) {
    RTL_ASSERT(target_ && expression_);
}

void TAssignation::Accept(TStatementVisitor& visitor) {
    visitor.VisitAssignation(SharedSelf(this));
}

TMultiAssignation::TMultiAssignation(std::shared_ptr<IDebugInfo> debugInfo,
                                     const std::shared_ptr<IAssignable>& target,
                                     const std::shared_ptr<IExpression>& expression)
    : TCustomStatement(std::move(debugInfo)) {
    // Going through Add means a new multi-assignation already holds one item.
    Add(target, expression);
}

void TMultiAssignation::Accept(TStatementVisitor& visitor) {
    visitor.VisitMultiAssignation(SharedSelf(this));
}

const std::shared_ptr<IAssignation>& TMultiAssignation::GetItem(int index) const {
    return ItemAt(items_, index);
}

void TMultiAssignation::Add(const std::shared_ptr<IAssignable>& target,
                            const std::shared_ptr<IExpression>& expression) {
    // The items get no debug info of their own, as the enclosing statement holds it. The
    // TAssignation constructor asserts that target and expression are present.
    items_.push_back(std::make_shared<TAssignation>(NoDebugInfo(), target, expression));
}

TCompositeStatement::TCompositeStatement() : TCustomStatement(NoDebugInfo()) {}

void TCompositeStatement::Accept(TStatementVisitor& visitor) {
    visitor.VisitCompositeStatement(SharedSelf(this));
}

const std::shared_ptr<IStatement>& TCompositeStatement::GetStatement(int index) const {
    if (index < 0 || index >= Count()) rtl::ListIndexError(index);
    // The first statement lives outside the vector, so index 2 is rest_[1]. The range check above
    // must come first, since index - 1 would otherwise address outside rest_.
    return index == 0 ? first_ : rest_[index - 1];
}

void TCompositeStatement::Clear() {
    first_.reset();
    rest_.clear();
}

void TCompositeStatement::Add(const std::shared_ptr<IStatement>& statement) {
    RTL_ASSERT(statement);
    // An empty first_ means the list is empty, so it has to be filled before rest_; Clear resets
    // both to keep this true.
    if (!first_)
        first_ = statement;
    else
        rest_.push_back(statement);
}

void TCompositeStatement::Reserve(int count) {
    // One place fewer is needed because first_ has its own. The test also keeps a count of 0 from
    // turning into -1, which as an unsigned size would be a huge request.
    if (count > 1) rest_.reserve(count - 1);
}

TCondition::TCondition(std::shared_ptr<IDebugInfo> debugInfo, std::shared_ptr<IExpression> condition,
                       std::shared_ptr<IStatement> thenStatement, std::shared_ptr<IStatement> elseStatement)
    : TCustomStatement(std::move(debugInfo)), condition_(std::move(condition)),
      then_(std::move(thenStatement)), else_(std::move(elseStatement)) {
    // The else branch is required too: a condition without one must be given a statement that does
    // nothing, not null.
    RTL_ASSERT(condition_ && then_ && else_);
}

void TCondition::Accept(TStatementVisitor& visitor) {
    visitor.VisitCondition(SharedSelf(this));
}

void TConditionChain::Accept(TStatementVisitor& visitor) {
    visitor.VisitConditionChain(SharedSelf(this));
}

const std::shared_ptr<IConditionChainItem>& TConditionChain::GetItem(int index) const {
    return ItemAt(items_, index);
}

void TConditionChain::AddItem(const std::shared_ptr<IConditionChainItem>& item) {
    RTL_ASSERT(item);
    items_.push_back(item);
}

TConditionChainItem::TConditionChainItem(std::shared_ptr<IExpression> condition,
                                         std::shared_ptr<IStatement> statement)
    : condition_(std::move(condition)), statement_(std::move(statement)) {
    RTL_ASSERT(condition_ && statement_);
}

TWhile::TWhile(std::shared_ptr<IDebugInfo> debugInfo, std::string label,
               std::shared_ptr<IStatement> statements, std::shared_ptr<IExpression> condition)
    : TCustomStatement(std::move(debugInfo)), label_(std::move(label)), condition_(std::move(condition)),
      statements_(std::move(statements)) {
    RTL_ASSERT(condition_ && statements_);
}

void TWhile::Accept(TStatementVisitor& visitor) {
    visitor.VisitWhile(SharedSelf(this));
}

TFlowControl::TFlowControl(std::shared_ptr<IDebugInfo> debugInfo, std::string label)
    : TCustomStatement(std::move(debugInfo)), label_(std::move(label)) {}

void TLoopContinuer::Accept(TStatementVisitor& visitor) {
    visitor.VisitLoopContinuer(SharedSelf(this));
}

void TBlockLeave::Accept(TStatementVisitor& visitor) {
    visitor.VisitBlockLeave(SharedSelf(this));
}

// Shorthand for a case with a single branch; the checks are made in the constructor it delegates
// to. A TBranch lists Then before When.
TCase::TCase(std::shared_ptr<IDebugInfo> debugInfo, std::shared_ptr<IExpression> selector,
             std::shared_ptr<IStatement> elseStatement, const std::shared_ptr<IStatement>& then,
             const std::shared_ptr<IExpression>& when)
    : TCase(std::move(debugInfo), std::move(selector), std::move(elseStatement), {{then, when}}) {}

TCase::TCase(std::shared_ptr<IDebugInfo> debugInfo, std::shared_ptr<IExpression> selector,
             std::shared_ptr<IStatement> elseStatement, std::vector<TBranch> branches)
    : TCustomStatement(std::move(debugInfo)), selector_(std::move(selector)), else_(std::move(elseStatement)),
      items_(std::move(branches)) {
    // A case needs at least one branch, and each branch both its parts. The else statement is not
    // checked here, so it may be null.
    RTL_ASSERT(!items_.empty());
    for (const TBranch& branch : items_)
        RTL_ASSERT(branch.When && branch.Then);
}

void TCase::Accept(TStatementVisitor& visitor) {
    visitor.VisitCase(SharedSelf(this));
}

const TCase::TBranch& TCase::Item(int index) const {
    return ItemAt(items_, index);
}

const std::shared_ptr<IExpression>& TCase::GetWhen(int index) const {
    return Item(index).When;
}

const std::shared_ptr<IStatement>& TCase::GetThen(int index) const {
    return Item(index).Then;
}

void TCase::AddItem(const std::shared_ptr<IExpression>& when, const std::shared_ptr<IStatement>& then) {
    RTL_ASSERT(when && then);
    items_.push_back({then, when});
}

// The statement list is created here and starts empty. The parent is kept both as the interface
// and as the TBlock behind it, because the name search needs the private symbols of the outer
// blocks.
TBlock::TBlock(std::shared_ptr<IDebugInfo> debugInfo, const std::shared_ptr<IBlock>& parent,
               std::string label, const core::TIdentifierManager* identifierManager)
    : TCustomStatement(std::move(debugInfo)), statements_(std::make_shared<TCompositeStatement>()),
      parent_(parent), parentBlock_(parent ? parent->AsBlock() : nullptr),
      identifierManager_(identifierManager), label_(std::move(label)) {
    RTL_ASSERT(identifierManager_);
    // A name is unquoted once for the whole walk up the parents, by this block's rules.
    RTL_ASSERT(parent ? parentBlock_ && parentBlock_->identifierManager_ == identifierManager_ : true);
}

void TBlock::Accept(TStatementVisitor& visitor) {
    visitor.VisitBlock(SharedSelf(this));
}

std::shared_ptr<ISymbol> TBlock::GetSymbol(int index) const {
    return ItemAt(symbols_, index).symbol;
}

void TBlock::AddSymbol(const std::shared_ptr<ISymbol>& symbol) {
    RTL_ASSERT(symbol);
    const std::string name = symbol->GetName();
    std::string key = identifierManager_->ComparisonKey(name);
    // This looks in this block alone, so a name may hide the same name of an outer block but not
    // be declared twice here. Throwing before anything is stored leaves the block as it was.
    if (FindUnquoted(key)) throw rtl::Exception(rtl::Format("Identifier redeclared: '%s'", name));
    // The size is read before the key is moved into the list below.
    keyLengths_ |= KeyLengthBit(key.size());
    symbols_.push_back({std::move(key), symbol});
}

const std::shared_ptr<ISymbol>* TBlock::FindUnquoted(std::string_view unquoted) const {
    // A clear bit proves that no key of this length was declared here, which saves the scan for
    // most outer blocks of a deep walk. A set bit proves nothing, so the keys are still compared.
    if (!(keyLengths_ & KeyLengthBit(unquoted.size()))) return nullptr;
    for (const TDeclared& declared : symbols_) {
        // The pointer leads into symbols_, so it holds only until the next AddSymbol or Clear.
        if (core::TIdentifierManager::IsKeyOf(declared.key, unquoted)) return &declared.symbol;
    }
    return nullptr;
}

namespace {

// The Find methods return references, so a failed search needs an empty pointer that outlives the
// call.
const std::shared_ptr<ISymbol> kNoSymbol;

} // namespace

const std::shared_ptr<ISymbol>& TBlock::FindSymbol(std::string_view name) const {
    // The unquoted view may point into this buffer, so the buffer has to live until the search is
    // over.
    std::string buffer;
    const std::string_view unquoted = identifierManager_->Unquoted(name, buffer);
    // The nearest declaration wins: with x declared both here and in the parent, the one here is
    // returned. A null from LiveParent ends the walk.
    for (const TBlock* block = this; block; block = block->LiveParent()) {
        if (const auto* symbol = block->FindUnquoted(unquoted)) return *symbol;
    }
    return kNoSymbol;
}

// Unlike FindSymbol, this does not ask the parents, so an x declared only in an outer block gives
// the empty pointer.
const std::shared_ptr<ISymbol>& TBlock::FindLocalSymbol(std::string_view name) const {
    std::string buffer;
    const auto* symbol = FindUnquoted(identifierManager_->Unquoted(name, buffer));
    return symbol ? *symbol : kNoSymbol;
}

void TBlock::Clear() {
    // The list is emptied in place rather than replaced, so whoever shares it sees it empty too.
    // The parent and the identifier manager stay, and the block can be filled again.
    statements_->Clear();
    symbols_.clear();
    // The length bits describe symbols_ and must be reset with it; stale bits would cause needless
    // scans.
    keyLengths_ = 0;
    label_.clear();
}

TLoop::TLoop(std::shared_ptr<IDebugInfo> debugInfo, std::string label)
    : TCustomStatement(std::move(debugInfo)), statements_(std::make_shared<TCompositeStatement>()),
      label_(std::move(label)) {}

void TLoop::Accept(TStatementVisitor& visitor) {
    visitor.VisitLoop(SharedSelf(this));
}

TRepeat::TRepeat(std::shared_ptr<IDebugInfo> debugInfo, std::string label,
                 std::shared_ptr<IExpression> condition)
    : TCustomStatement(std::move(debugInfo)), statements_(std::make_shared<TCompositeStatement>()),
      label_(std::move(label)), condition_(std::move(condition)) {
    // A repeat must have its condition, whereas TLoop takes none.
    RTL_ASSERT(condition_);
}

void TRepeat::Accept(TStatementVisitor& visitor) {
    visitor.VisitRepeat(SharedSelf(this));
}

TReturn::TReturn(std::shared_ptr<IDebugInfo> debugInfo, std::shared_ptr<IExpression> expression)
    : TCustomStatement(std::move(debugInfo)), expression_(std::move(expression)) {
    RTL_ASSERT(expression_);
}

void TReturn::Accept(TStatementVisitor& visitor) {
    visitor.VisitReturn(SharedSelf(this));
}

TDOStatement::TDOStatement(std::shared_ptr<IDebugInfo> debugInfo, std::shared_ptr<IExpression> expression)
    : TCustomStatement(std::move(debugInfo)), expression_(std::move(expression)) {
    RTL_ASSERT(expression_);
}

void TDOStatement::Accept(TStatementVisitor& visitor) {
    visitor.VisitDOStatement(SharedSelf(this));
}

// The default methods from here on forward to VisitStatement, so an override replaces that call
// for its kind unless it makes the call itself.
void TStatementVisitor::VisitCompositeStatement(const std::shared_ptr<ICompositeStatement>& statement) {
    VisitStatement(statement);
}

void TStatementVisitor::VisitAssignation(const std::shared_ptr<IAssignation>& statement) {
    VisitStatement(statement);
}

void TStatementVisitor::VisitMultiAssignation(const std::shared_ptr<IMultiAssignation>& statement) {
    VisitStatement(statement);
}

void TStatementVisitor::VisitCondition(const std::shared_ptr<ICondition>& statement) {
    VisitStatement(statement);
}

void TStatementVisitor::VisitConditionChain(const std::shared_ptr<IConditionChain>& statement) {
    // A chain goes through VisitCondition first, so a visitor that overrides only VisitCondition
    // receives chains as well and must not assume a plain TCondition.
    VisitCondition(statement);
}

void TStatementVisitor::VisitWhile(const std::shared_ptr<IWhile>& statement) {
    VisitStatement(statement);
}

void TStatementVisitor::VisitLoopContinuer(const std::shared_ptr<ILoopContinuer>& statement) {
    VisitStatement(statement);
}

void TStatementVisitor::VisitCase(const std::shared_ptr<ICase>& statement) {
    VisitStatement(statement);
}

void TStatementVisitor::VisitBlockLeave(const std::shared_ptr<IBlockLeave>& statement) {
    VisitStatement(statement);
}

void TStatementVisitor::VisitBlock(const std::shared_ptr<IBlock>& statement) {
    VisitStatement(statement);
}

void TStatementVisitor::VisitLoop(const std::shared_ptr<ILoop>& statement) {
    VisitStatement(statement);
}

void TStatementVisitor::VisitRepeat(const std::shared_ptr<IRepeat>& statement) {
    VisitStatement(statement);
}

void TStatementVisitor::VisitRoutineCall(const std::shared_ptr<IRoutineCall>& statement) {
    VisitStatement(statement);
}

void TStatementVisitor::VisitReturn(const std::shared_ptr<IReturn>& statement) {
    VisitStatement(statement);
}

void TStatementVisitor::VisitDOStatement(const std::shared_ptr<IDOStatement>& statement) {
    VisitStatement(statement);
}

bool IsAddressedTo(const rtl::Exception& flowControl, std::string_view label) {
    // The exception carries the label it is aimed at as its message text.
    return core::SameText(flowControl.Message(), label);
}

bool IsFlowControlException(const rtl::Exception& exception) {
    // The casts also accept types derived from these. A new kind of flow control exception has to
    // be added here, or it is reported as an ordinary one.
    return dynamic_cast<const EBreak*>(&exception) || dynamic_cast<const EContinue*>(&exception) ||
           dynamic_cast<const ELeave*>(&exception) || dynamic_cast<const EReset*>(&exception) ||
           dynamic_cast<const EReturn*>(&exception) || dynamic_cast<const EExitBlock*>(&exception);
}

} // namespace engine
