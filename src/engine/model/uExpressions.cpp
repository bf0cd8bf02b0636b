/*
 * Builds the nodes of the expression tree and routes each one to a visitor. Constructors and add
 * methods refuse missing parts, so a visitor may follow the required links without null checks.
 * Accept passes the node, as a shared pointer to itself, to the visitor operation of its kind; an
 * operation that the visitor leaves alone falls back step by step to VisitExpression, which
 * throws. Values change only through variables, where SetValue sorts out the DEFAULT marker before
 * StoreValue writes to the holder.
 */
#include "engine/model/uExpressions.h"

#include "platform/rtl/Exception.h"

namespace engine {

const std::shared_ptr<IDebugInfo>& NoDebugInfo() {
    // Made at the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const std::shared_ptr<IDebugInfo> none = std::make_shared<TDebugInfo>();
    return none;
}

std::shared_ptr<IDebugInfo> TDebugInfoPool::Make(std::int32_t beginLine, std::int32_t endLine) {
    // used_ starts at kRunLength, so the first call allocates, and so does the 129th. Replacing
    // run_ drops only the pool's own reference; infos already handed out keep the old run alive.
    if (used_ == kRunLength) {
        run_ = std::make_shared<TDebugInfo[]>(kRunLength);
        used_ = 0;
    }
    TDebugInfo& info = run_[used_++];
    info = TDebugInfo(beginLine, endLine);
    // The pointer aims at one element but shares ownership of the whole run. Slots are not reused,
    // since an earlier caller may still be reading its own.
    return {run_, &info};
}

TLiteral::TLiteral(std::shared_ptr<core::IRODataValue> value) : value_(std::move(value)) {
    RTL_ASSERT(value_);
}

void TLiteral::Accept(TExpressionVisitor& visitor) {
    // SharedSelf needs a node that a shared_ptr already owns; for one on the stack
    // shared_from_this throws std::bad_weak_ptr.
    visitor.VisitLiteral(SharedSelf(this));
}

std::shared_ptr<core::IRODataValue> TInPlaceLiteral::GetValue() const {
    // Points at the member but owns the literal, so the value stays valid after the tree lets go
    // of the node. value_ is mutable so that this const method can give out a non-const pointer.
    return {std::const_pointer_cast<TInterfacedObject>(shared_from_this()), &value_};
}

TCustomVariable::TCustomVariable(std::string name, std::shared_ptr<core::IRODataValue> defaultValue,
                                 std::shared_ptr<IExpression> defaultExpression)
    : name_(std::move(name)), defaultValue_(std::move(defaultValue)),
      defaultExpression_(std::move(defaultExpression)) {
    RTL_ASSERT(defaultValue_);
    // With the marker as default, SetValue and ResetToDefault would call each other without end.
    RTL_ASSERT(defaultValue_ != core::DefaultDataValue());
}

void TCustomVariable::Accept(TExpressionVisitor& visitor) {
    visitor.VisitVariable(SharedSelf(this));
}

void TCustomVariable::SetValue(const std::shared_ptr<core::IRODataValue>& value) {
    RTL_ASSERT(value);
    // The marker stops here and never reaches StoreValue.
    if (value == core::DefaultDataValue())
        ResetToDefault();
    else
        StoreValue(value);
}

void TCustomVariable::ResetToDefault() {
    // Stores the default value alone; a declared DEFAULT expression is not evaluated here. The
    // real default is not the marker, so SetValue goes straight on to StoreValue.
    SetValue(GetDefaultValue());
}

TVariable::TVariable(std::string name, std::shared_ptr<core::IRODataValue> defaultValue,
                     std::shared_ptr<core::IRWDataValue> value,
                     std::shared_ptr<IExpression> defaultExpression)
    : TCustomVariable(std::move(name), std::move(defaultValue), std::move(defaultExpression)),
      value_(std::move(value)) {
    RTL_ASSERT(value_);
    // This cannot move to the base constructor, where StoreValue is still pure virtual and value_
    // does not exist yet.
    ResetToDefault();
}

void TVariable::StoreValue(const std::shared_ptr<core::IRODataValue>& value) {
    // Writes into the existing holder instead of replacing it, so pointers from GetValue see the
    // new value until Detach gives the variable another holder.
    value_->Assign(value);
}

TOperation::TOperation(std::uint8_t op, std::shared_ptr<IExpression> left, std::shared_ptr<IExpression> right)
    : operator_(op), left_(std::move(left)), right_(std::move(right)) {
    // Checks the members, because the parameters were moved from and are empty by now.
    RTL_ASSERT(left_ && right_);
}

void TOperation::Accept(TExpressionVisitor& visitor) {
    visitor.VisitOperation(SharedSelf(this));
}

TUnaryOperation::TUnaryOperation(std::uint8_t op, std::shared_ptr<IExpression> operand)
    : operator_(op), operand_(std::move(operand)) {
    RTL_ASSERT(operand_);
}

void TUnaryOperation::Accept(TExpressionVisitor& visitor) {
    visitor.VisitUnaryOperation(SharedSelf(this));
}

TTernaryOperation::TTernaryOperation(std::uint8_t op, std::shared_ptr<IExpression> first,
                                     std::shared_ptr<IExpression> second, std::shared_ptr<IExpression> third)
    : operator_(op), first_(std::move(first)), second_(std::move(second)), third_(std::move(third)) {
    RTL_ASSERT(first_ && second_ && third_);
}

void TTernaryOperation::Accept(TExpressionVisitor& visitor) {
    visitor.VisitTernaryOperation(SharedSelf(this));
}

TCaseExpression::TCaseExpression(std::shared_ptr<IExpression> selector,
                                 std::shared_ptr<IExpression> elseExpression)
    : selector_(std::move(selector)), else_(std::move(elseExpression)) {}

void TCaseExpression::Accept(TExpressionVisitor& visitor) {
    visitor.VisitCaseExpression(SharedSelf(this));
}

const TCaseExpression::TCaseExpressionItemHolder& TCaseExpression::Item(int index) const {
    // With two pairs, indexes 0 and 1 are valid; -1 and 2 raise the list index error.
    return ItemAt(items_, index);
}

const std::shared_ptr<IExpression>& TCaseExpression::GetWhen(int index) const {
    return Item(index).When;
}

const std::shared_ptr<IExpression>& TCaseExpression::GetThen(int index) const {
    return Item(index).Then;
}

void TCaseExpression::AddItem(const std::shared_ptr<IExpression>& when,
                              const std::shared_ptr<IExpression>& then) {
    RTL_ASSERT(when && then);
    // The holder declares Then before When, the reverse of the parameters. Both have the same
    // type, so a swap here would compile and exchange conditions with results.
    items_.push_back({then, when});
}

const std::shared_ptr<IExpression>& TExpressionList::GetItem(int index) const {
    return ItemAt(items_, index);
}

void TExpressionList::Add(const std::shared_ptr<IExpression>& item) {
    RTL_ASSERT(item);
    items_.push_back(item);
}

TInExpression::TInExpression(std::shared_ptr<IExpression> expression, bool negated,
                             std::shared_ptr<IExpressionList> list)
    : expression_(std::move(expression)), negated_(negated), list_(std::move(list)) {
    // Only a null list is refused; an empty one passes.
    RTL_ASSERT(expression_ && list_);
}

void TInExpression::Accept(TExpressionVisitor& visitor) {
    visitor.VisitInExpression(SharedSelf(this));
}

TBrackets::TBrackets(std::shared_ptr<IExpression> expression) : expression_(std::move(expression)) {
    RTL_ASSERT(expression_);
}

void TBrackets::Accept(TExpressionVisitor& visitor) {
    visitor.VisitBrackets(SharedSelf(this));
}

TTypeCast::TTypeCast(std::shared_ptr<IExpression> expression, core::TDatatypeCharacteristics characteristics)
    : expression_(std::move(expression)), characteristics_(std::move(characteristics)) {
    RTL_ASSERT(expression_);
}

void TTypeCast::Accept(TExpressionVisitor& visitor) {
    visitor.VisitTypeCast(SharedSelf(this));
}

// The argument list exists from the start, so GetArguments gives a usable, empty list for a call
// without arguments.
TFunctionCall::TFunctionCall(std::string name)
    : name_(std::move(name)), arguments_(std::make_shared<TExpressionList>()) {}

void TFunctionCall::Accept(TExpressionVisitor& visitor) {
    visitor.VisitFunctionCall(SharedSelf(this));
}

TAssignationExpression::TAssignationExpression(std::shared_ptr<IAssignable> target,
                                               std::shared_ptr<IExpression> expression)
    : target_(std::move(target)), expression_(std::move(expression)) {
    RTL_ASSERT(target_ && expression_);
}

void TAssignationExpression::Accept(TExpressionVisitor& visitor) {
    visitor.VisitAssignationExpression(SharedSelf(this));
}

void TExpressionVisitor::VisitExpression(const std::shared_ptr<IExpression>&) {
    // Reached when a visitor overrides neither the node's own operation nor a fallback on its way.
    // Overriding VisitExpression instead gives one handler for all the kinds left over.
    throw rtl::Exception("Unknown expression");
}

void TExpressionVisitor::VisitBrackets(const std::shared_ptr<IBrackets>& brackets) {
    // Passes on the brackets themselves, not the expression inside; a visitor that wants to look
    // through them must override this.
    VisitExpression(brackets);
}

void TExpressionVisitor::VisitReadable(const std::shared_ptr<IReadable>& readable) {
    VisitExpression(readable);
}

void TExpressionVisitor::VisitLiteral(const std::shared_ptr<IReadable>& literal) {
    // Literals and variables meet in VisitReadable, so one override there serves both.
    VisitReadable(literal);
}

void TExpressionVisitor::VisitVariable(const std::shared_ptr<ICustomVariable>& variable) {
    VisitReadable(variable);
}

void TExpressionVisitor::VisitOperation(const std::shared_ptr<IOperation>& operation) {
    // No default descends into operands, so a visitor that walks the tree must call Accept on them
    // itself.
    VisitExpression(operation);
}

void TExpressionVisitor::VisitUnaryOperation(const std::shared_ptr<IUnaryOperation>& operation) {
    VisitExpression(operation);
}

void TExpressionVisitor::VisitTernaryOperation(const std::shared_ptr<ITernaryOperation>& operation) {
    VisitExpression(operation);
}

void TExpressionVisitor::VisitCaseExpression(const std::shared_ptr<ICaseExpression>& expression) {
    VisitExpression(expression);
}

void TExpressionVisitor::VisitInExpression(const std::shared_ptr<IInExpression>& expression) {
    VisitExpression(expression);
}

void TExpressionVisitor::VisitTypeCast(const std::shared_ptr<ITypeCast>& cast) {
    VisitExpression(cast);
}

void TExpressionVisitor::VisitAssignationExpression(
    const std::shared_ptr<IAssignationExpression>& assignation) {
    VisitExpression(assignation);
}

void TExpressionVisitor::VisitFunctionCall(const std::shared_ptr<IFunctionCall>& call) {
    // The arguments stay unvisited here too.
    VisitExpression(call);
}

} // namespace engine
