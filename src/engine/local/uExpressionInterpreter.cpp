#include "engine/local/uExpressionInterpreter.h"

#include <cstdint>
#include <utility>

#include "core/uDataConverter.h"
#include "core/uDBAConnection.h"
#include "core/uMySQLTypes.h"
#include "engine/local/uStrictAssignment.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Threads.h"

namespace engine {

namespace {

constexpr int kErrorDivisionByZero = 1365;
constexpr int kErrorStackOverrun = 1436;
constexpr int kErrorTruncatedWrongValue = 1292;
// Enough for one level of evaluation and for raising the error.
constexpr std::size_t kEvaluationStackReserve = 256 * 1024;
// A few levels take far less than the reserve: the stack is measured once per so many.
constexpr int kLevelsPerStackCheck = 8;
// Where this thread's stack leaves less than the reserve, known from its first check on; below it an
// evaluation fails. Zero where the bounds are unknown: no limit.
constexpr std::uintptr_t kStackNotMeasured = UINTPTR_MAX;
thread_local std::uintptr_t evaluationStackFloor = kStackNotMeasured;

// Whether the expression is a declared local or parameter, brackets aside: what the server reads as a
// column of its type, not as a value.
bool IsLocal(IExpression& expression) {
    IExpression* inner = &expression;
    while (auto* brackets = dynamic_cast<IBrackets*>(inner))
        inner = brackets->GetExpression().get();
    const IAssignable* assignable = inner->AsAssignable();
    return assignable && assignable->TypedVariable();
}

std::uintptr_t FrameAddress() {
    // The frame, not a local: a sanitizer may keep locals on a heap of its own.
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

// Counts a level of evaluation for as long as it lasts.
class TEvaluationLevel {
public:
    explicit TEvaluationLevel(int& depth) : depth_(++depth) {}
    ~TEvaluationLevel() { --depth_; }
    TEvaluationLevel(const TEvaluationLevel&) = delete;
    TEvaluationLevel& operator=(const TEvaluationLevel&) = delete;

private:
    int& depth_;
};

// NULL when either side is.
std::optional<bool> Compared(const core::IRODataValue& left, const std::shared_ptr<core::IRODataValue>& right,
                             bool (*holds)(int order)) {
    if (left.IsNull() || right->IsNull()) return std::nullopt;
    return holds(left.Compare(right));
}

// Text that reads as a number by its characters; a hexadecimal or bit literal and a BIT value read
// by their bytes.
bool IsText(const core::IRODataValue& value) {
    // The type first: it rules out most values without asking for NULL.
    const core::TDatatypeCharacteristics& c = value.GetCharacteristics();
    if (c.DataType != core::dtString || core::IsBitType(c) || value.IsNull()) return false;
    return !core::IsBinaryLiteral(value);
}

// The reading of text that an operator's operands take; none for operators that do not read numbers.
std::optional<TNumberReading> OperandReading(std::uint8_t op) {
    switch (op) {
    case boAdd:
    case boSubtract:
    case boMultiply:
    case boDivide:
    case boModulo:
    case boXor:
        return nrDouble;
    case boIntegerDivide:
    case boBitAnd:
    case boBitOr:
    case boBitXor:
    case boShiftLeft:
    case boShiftRight:
        return nrDecimal;
    default:
        return std::nullopt;
    }
}

bool IsComparison(std::uint8_t op) {
    switch (op) {
    case boGreater:
    case boLess:
    case boLessOrEqual:
    case boGreaterOrEqual:
    case boEqual:
    case boNotEqual:
    case boNullSafeEqual:
        return true;
    default:
        return false;
    }
}

// A comparison of two integers.
bool IntegerComparison(std::uint8_t op, std::int64_t a, std::int64_t b) {
    switch (op) {
    case boGreater:
        return a > b;
    case boLess:
        return a < b;
    case boLessOrEqual:
        return a <= b;
    case boGreaterOrEqual:
        return a >= b;
    case boNotEqual:
        return a != b;
    default:
        return a == b;
    }
}

// How a comparison reads text against the other operand: against an integer as a DECIMAL, against
// another number as a DOUBLE; none against text, dates and times.
std::optional<TNumberReading> ComparedReading(const core::IRODataValue& other) {
    if (other.IsNull()) return std::nullopt;
    switch (other.GetCharacteristics().DataType) {
    case core::dtInteger:
    case core::dtBoolean:
        return nrDecimal;
    case core::dtFloat:
        return nrDouble;
    default:
        return std::nullopt;
    }
}

// Whether the server compares a DECIMAL with the value as two DECIMALs: an integer, a Boolean, a
// YEAR, an ENUM or SET member's number, bits or another DECIMAL.
bool IsExactNumber(const core::IRODataValue& value) {
    const core::TDatatypeCharacteristics& c = value.GetCharacteristics();
    switch (c.DataType) {
    case core::dtInteger:
    case core::dtBoolean:
    case core::dtYear:
    case core::dtEnum:
    case core::dtSet:
        return true;
    case core::dtFloat:
        return core::IsDecimalType(c);
    case core::dtString:
        return core::IsBitType(c) || core::IsBinaryLiteral(value);
    default:
        return false;
    }
}

std::optional<bool> Truth(const core::IRODataValue& value) {
    if (value.IsNull()) return std::nullopt;
    return IsTrue(value);
}

// Three-valued AND: FALSE wins over NULL.
std::optional<bool> Both(std::optional<bool> a, std::optional<bool> b) {
    if (a == false || b == false) return false;
    if (!a || !b) return std::nullopt;
    return true;
}

// Three-valued OR: TRUE wins over NULL.
std::optional<bool> Either(std::optional<bool> a, std::optional<bool> b) {
    if (a == true || b == true) return true;
    if (!a || !b) return std::nullopt;
    return false;
}

// Two integers held as signed payloads, the usual operands of a loop's counting and tests, read
// once: each reading asks the values again.
struct TIntegerOperands {
    std::int64_t Left;
    std::int64_t Right;
    // Neither is of an unsigned type.
    bool Signed;
};

std::optional<TIntegerOperands> IntegerOperands(const core::IRODataValue& left,
                                                const core::IRODataValue& right) {
    const rtl::Variant& l = left.Payload();
    const rtl::Variant& r = right.Payload();
    if (l.Type() != rtl::varInt64 || r.Type() != rtl::varInt64) return std::nullopt;
    const core::TDatatypeCharacteristics& lc = left.GetCharacteristics();
    const core::TDatatypeCharacteristics& rc = right.GetCharacteristics();
    if (lc.DataType != core::dtInteger || rc.DataType != core::dtInteger) return std::nullopt;
    return TIntegerOperands{l.AsInt64(), r.AsInt64(), lc.MinValue < 0 && rc.MinValue < 0};
}

// A comparison of two leaves: the usual loop test.
struct TComparedLeaves {
    std::uint8_t Op;
    const IReadable& Left;
    const IReadable& Right;
};

// Inline: the in-place road's copy is the one a pass reads.
[[gnu::always_inline]] inline std::optional<TComparedLeaves> ComparedLeaves(const IExpression& condition) {
    const IOperation* operation = condition.AsOperation();
    const IReadable* left = operation ? operation->GetLeft()->AsReadable() : nullptr;
    const IReadable* right = left ? operation->GetRight()->AsReadable() : nullptr;
    const std::uint8_t op = right ? operation->GetOperator() : 0;
    if (!right || !IsComparison(op)) return std::nullopt;
    return TComparedLeaves{op, *left, *right};
}

// The value of a leaf that holds it; null for any other expression.
const core::IRODataValue* InPlaceValueOf(const IExpression& expression) {
    const IReadable* leaf = expression.AsReadable();
    return leaf ? leaf->InPlaceValue() : nullptr;
}

} // namespace

// An integer value that its interpreter writes again once nothing else holds it.
class TExpressionInterpreter::TIntegerResult final : public core::TRODataValue {
public:
    TIntegerResult(std::int64_t value, core::TDataConverter* converter)
        : TRODataValue(rtl::Variant(value), core::BareCharacteristics(core::dtInteger), converter) {}

    void Set(std::int64_t value) { value_ = value; }
};

bool IsTrue(const core::IRODataValue& value) {
    return core::VariantToBoolean(value.AsBoolean());
}

TExpressionInterpreter::TExpressionInterpreter(TRoutine& routine, std::shared_ptr<IDebugger> debugger,
                                               std::shared_ptr<IBlock> block)
    : routine_(routine), debugger_(std::move(debugger)), block_(std::move(block)),
      arithmetic_(routine.Program().ValueFactory(),
                  [&program = routine.Program()] { return program.DivPrecisionIncrement(); }) {
    RTL_ASSERT(debugger_);
    RTL_ASSERT(block_);
}

std::shared_ptr<core::IRODataValue>
TExpressionInterpreter::Evaluate(const std::shared_ptr<IExpression>& expression) {
    RTL_ASSERT(expression);
    // A literal or a variable needs no visit: every interpreter reads its value as it is.
    if (const IReadable* leaf = expression->AsReadable()) return ValueOf(*leaf);
    CheckStack();
    const TEvaluationLevel level(depth_);
    result_.reset();
    if (const IOperation* operation = expression->AsOperation())
        Operate(*operation);
    else
        expression->Accept(*this);
    return result_ ? std::move(result_) : core::NullDataValue();
}

std::shared_ptr<core::IRODataValue>
TExpressionInterpreter::EvaluateOperand(const std::shared_ptr<IExpression>& expression) {
    // A leaf is read as Evaluate reads it, with no result to keep aside.
    if (const IReadable* leaf = expression->AsReadable()) return ValueOf(*leaf);
    // The result that the visit in progress may have set already stays as it was.
    std::shared_ptr<core::IRODataValue> outer = std::move(result_);
    auto value = Evaluate(expression);
    result_ = std::move(outer);
    return value;
}

std::shared_ptr<core::IRODataValue> TExpressionInterpreter::ValueOf(const IReadable& leaf) {
    auto value = leaf.GetValue();
    RTL_ASSERT(value);
    return value;
}

void TExpressionInterpreter::CheckStack() const {
    // Deep expressions recurse here: stop with the server's error before the stack runs out. The
    // bounds are read once per thread; each check is then one comparison.
    if (depth_ % kLevelsPerStackCheck == 0 && FrameAddress() < evaluationStackFloor) StackRunsShort();
}

void TExpressionInterpreter::StackRunsShort() {
    if (evaluationStackFloor == kStackNotMeasured) {
        const std::size_t left = rtl::StackSpaceLeft();
        evaluationStackFloor = left == SIZE_MAX ? 0 : FrameAddress() - left + kEvaluationStackReserve;
        if (left >= kEvaluationStackReserve) return;
    }
    core::RaiseMySQLError("Thread stack overrun", kErrorStackOverrun);
}

void TExpressionInterpreter::SetIntegerResult(std::int64_t value) {
    if (integer_.use_count() == 1)
        integer_->Set(value);
    else
        MakeIntegerResult(value);
    result_ = integer_;
}

void TExpressionInterpreter::MakeIntegerResult(std::int64_t value) {
    integer_ = std::make_shared<TIntegerResult>(value, ValueFactory().Converter());
}

void TExpressionInterpreter::SetResult(std::shared_ptr<core::IRODataValue> value) {
    RTL_ASSERT(value);
    result_ = std::move(value);
}

void TExpressionInterpreter::SetBoolean(bool value) {
    SetResult(ValueFactory().CreateBoolean(value));
}

void TExpressionInterpreter::SetNull() {
    SetResult(core::NullDataValue());
}

void TExpressionInterpreter::SetTruth(std::optional<bool> value) {
    if (value)
        SetBoolean(*value);
    else
        SetNull();
}

void TExpressionInterpreter::SetQuotient(std::shared_ptr<core::IRODataValue> quotient) {
    if (quotient) return SetResult(std::move(quotient));
    if (mode_ == emStrict) core::RaiseMySQLError("Division by 0", kErrorDivisionByZero);
    // Outside a strict store the flag makes it a warning, in a condition too; a routine without a
    // mode of its own runs under the server's default, which has the flag.
    const auto& sqlMode = routine_.SqlMode();
    if (!sqlMode || HasSqlModeFlag(*sqlMode, "ERROR_FOR_DIVISION_BY_ZERO"))
        routine_.Program().StoreWarnings().push_back(
            {kErrorDivisionByZero, core::MySQLErrorSQLState(kErrorDivisionByZero), "Division by 0"});
    SetNull();
}

void TExpressionInterpreter::CheckTextNumber(const core::IRODataValue& value, TNumberReading reading) {
    if (!IsText(value)) return;
    if (auto problem = FindTextConversionProblem(value.AsString().AsString(), reading))
        ReportConversionProblem(std::move(*problem));
}

void TExpressionInterpreter::ReportConversionProblem(TStoreProblem problem) {
    if (!problem.Note && mode_ != emDefault)
        core::RaiseDBAError(problem.Message, problem.ErrorCode, problem.SQLState);
    routine_.Program().StoreWarnings().push_back(std::move(problem));
}

void TExpressionInterpreter::CheckComparedText(const core::IRODataValue& value,
                                               const core::IRODataValue& other) {
    if (const auto reading = ComparedReading(other)) CheckTextNumber(value, *reading);
}

const std::shared_ptr<core::IRODataValue>&
TExpressionInterpreter::AsShown(const std::shared_ptr<core::IRODataValue>& value,
                                const core::IRODataValue& other,
                                std::shared_ptr<core::IRODataValue>& shown) const {
    const rtl::TDecimal* digits =
        core::TDataConverter::StoredDigits(value->Payload(), value->GetCharacteristics());
    const std::uint8_t scale = value->GetCharacteristics().Scale;
    if (!digits || digits->Scale() <= scale || !IsExactNumber(other)) return value;
    const std::optional<rtl::TDecimal> rounded = digits->Rounded(scale);
    if (!rounded) return value;
    shown = ValueFactory().CreateDecimal(*rounded);
    return shown;
}

bool TExpressionInterpreter::EqualsAsShown(const std::shared_ptr<core::IRODataValue>& left,
                                           const std::shared_ptr<core::IRODataValue>& right) const {
    std::shared_ptr<core::IRODataValue> leftShown;
    std::shared_ptr<core::IRODataValue> rightShown;
    return AsShown(left, *right, leftShown)->Equals(AsShown(right, *left, rightShown));
}

bool TExpressionInterpreter::Matches(const std::shared_ptr<core::IRODataValue>& selector,
                                     const std::shared_ptr<core::IRODataValue>& when,
                                     unsigned& selectorReadings, bool asShown) {
    if (selector->IsNull() || when->IsNull()) return false;
    if (const auto reading = ComparedReading(*when); reading && !(selectorReadings & (1u << *reading))) {
        selectorReadings |= 1u << *reading;
        CheckTextNumber(*selector, *reading);
    }
    CheckComparedText(*when, *selector);
    return asShown ? EqualsAsShown(selector, when) : selector->Equals(when);
}

bool TExpressionInterpreter::Holds(const std::shared_ptr<IExpression>& condition,
                                   const std::shared_ptr<core::IRODataValue>& selector) {
    if (selector) return IsCaseTaken(condition, selector);
    if (const auto held = HoldsInPlace(condition)) return *held;
    return HoldsEvaluated(condition);
}

std::optional<bool> TExpressionInterpreter::HoldsInPlace(const std::shared_ptr<IExpression>& condition) {
    // Answered with no value and no reference taken.
    const auto leaves = ComparedLeaves(*condition);
    if (!leaves) return std::nullopt;
    CheckStack();
    const core::IRODataValue* left = leaves->Left.InPlaceValue();
    const core::IRODataValue* right = leaves->Right.InPlaceValue();
    const auto operands = left && right ? IntegerOperands(*left, *right) : std::nullopt;
    if (!operands) return std::nullopt;
    return IntegerComparison(leaves->Op, operands->Left, operands->Right);
}

bool TExpressionInterpreter::HoldsEvaluated(const std::shared_ptr<IExpression>& condition) {
    // Two leaves compared are read as Evaluate reads them, with no operation to visit.
    if (const auto leaves = ComparedLeaves(*condition))
        return HoldsCompared(leaves->Op, leaves->Left, leaves->Right);
    return TruthOf(Evaluate(condition)) == true;
}

bool TExpressionInterpreter::HoldsCompared(std::uint8_t op, const IReadable& leftLeaf,
                                           const IReadable& rightLeaf) {
    // Read as Evaluate reads them.
    const auto left = ValueOf(leftLeaf);
    const auto right = ValueOf(rightLeaf);
    if (const auto operands = IntegerOperands(*left, *right))
        return IntegerComparison(op, operands->Left, operands->Right);
    result_.reset();
    SetMixedOperation(op, left, right);
    return TruthOf(std::exchange(result_, nullptr)) == true;
}

bool TExpressionInterpreter::IsCaseTaken(const std::shared_ptr<IExpression>& condition,
                                         const std::shared_ptr<core::IRODataValue>& selector) {
    const auto value = Evaluate(condition);
    // Each WHEN of a CASE statement is a comparison of its own, an `=`. The server's CASE statement
    // keeps a DECIMAL selector as a whole number, rounded: CASE 1.5 WHEN 2 matches, WHEN 1.5 does not.
    unsigned selectorReadings = 0;
    if (core::IsDecimalType(selector->GetCharacteristics()) && !selector->IsNull())
        return Matches(selector->ConvertTo(core::FloatCharacteristics(0)), value, selectorReadings, true);
    // It keeps an ENUM or SET selector as its text: CASE e WHEN 2 reads 'b' as a number.
    if (const core::TDatatypeCharacteristics& type = selector->GetCharacteristics();
        (type.DataType == core::dtEnum || type.DataType == core::dtSet) && !selector->IsNull())
        return Matches(
            selector->ConvertTo(core::StringCharacteristics(type.CodePage, core::kUnlimitedLength)), value,
            selectorReadings, true);
    return Matches(selector, value, selectorReadings, true);
}

std::optional<bool> TExpressionInterpreter::TruthOf(const std::shared_ptr<core::IRODataValue>& value) {
    // A comparison's result, the usual condition, is read in place.
    const rtl::Variant& payload = value->Payload();
    if (payload.Type() == rtl::varBoolean && value->GetCharacteristics().DataType == core::dtBoolean)
        return payload.AsBoolean();
    return TruthOfAny(*value);
}

// Out of TruthOf's line: its usual condition is one test.
[[gnu::noinline]] std::optional<bool> TExpressionInterpreter::TruthOfAny(const core::IRODataValue& value) {
    CheckTextNumber(value, nrDouble);
    return Truth(value);
}

void TExpressionInterpreter::VisitBrackets(const std::shared_ptr<IBrackets>& brackets) {
    brackets->GetExpression()->Accept(*this);
}

void TExpressionInterpreter::VisitReadable(const std::shared_ptr<IReadable>& readable) {
    SetResult(readable->GetValue());
}

// Like the server, the right operand is not evaluated once the left one decides.
std::optional<bool> TExpressionInterpreter::And(const IOperation& operation) {
    const std::optional<bool> left = TruthOf(EvaluateOperand(operation.GetLeft()));
    if (left == false) return false;
    return Both(left, TruthOf(EvaluateOperand(operation.GetRight())));
}

std::optional<bool> TExpressionInterpreter::Or(const IOperation& operation) {
    const std::optional<bool> left = TruthOf(EvaluateOperand(operation.GetLeft()));
    if (left == true) return true;
    return Either(left, TruthOf(EvaluateOperand(operation.GetRight())));
}

void TExpressionInterpreter::VisitOperation(const std::shared_ptr<IOperation>& operation) {
    Operate(*operation);
}

void TExpressionInterpreter::Operate(const IOperation& operation) {
    const std::uint8_t op = operation.GetOperator();
    if (op > boShiftRight && op != boNullSafeEqual) throw rtl::Exception("Unsupported operation");
    if (op == boAnd) return SetTruth(And(operation));
    if (op == boOr) return SetTruth(Or(operation));

    // Two leaves holding integers, a loop's usual counting, are read in place: no references taken.
    const core::IRODataValue* heldLeft = InPlaceValueOf(*operation.GetLeft());
    const core::IRODataValue* heldRight = heldLeft ? InPlaceValueOf(*operation.GetRight()) : nullptr;
    if (heldRight && SetIntegerOperation(op, *heldLeft, *heldRight)) return;
    const auto left = EvaluateOperand(operation.GetLeft());
    const auto right = EvaluateOperand(operation.GetRight());
    // Leaves read in place above are the same values.
    if (!heldRight && SetIntegerOperation(op, *left, *right)) return;
    SetMixedOperation(op, left, right);
}

bool TExpressionInterpreter::SetIntegerOperation(std::uint8_t op, const core::IRODataValue& left,
                                                 const core::IRODataValue& right) {
    const auto operands = IntegerOperands(left, right);
    if (!operands) return false;
    const std::int64_t a = operands->Left;
    const std::int64_t b = operands->Right;
    if (IsComparison(op)) {
        SetBoolean(IntegerComparison(op, a, b));
        return true;
    }
    // An unsigned operand makes an unsigned result, and an overflow an error: the general road's.
    if (!operands->Signed) return false;
    std::int64_t result = 0;
    bool overflow = true;
    if (op == boAdd)
        overflow = __builtin_add_overflow(a, b, &result);
    else if (op == boSubtract)
        overflow = __builtin_sub_overflow(a, b, &result);
    else if (op == boMultiply)
        overflow = __builtin_mul_overflow(a, b, &result);
    if (overflow) return false;
    SetIntegerResult(result);
    return true;
}

void TExpressionInterpreter::SetMixedOperation(std::uint8_t op,
                                               const std::shared_ptr<core::IRODataValue>& left,
                                               const std::shared_ptr<core::IRODataValue>& right) {
    // Only text is read as a number by its characters: two numbers need no check.
    const bool leftText = IsText(*left);
    const bool rightText = IsText(*right);
    if ((leftText || rightText) && !left->IsNull() && !right->IsNull()) {
        if (IsComparison(op)) {
            if (leftText) CheckComparedText(*left, *right);
            if (rightText) CheckComparedText(*right, *left);
        } else if (const auto reading = OperandReading(op)) {
            if (leftText) CheckTextNumber(*left, *reading);
            if (rightText) CheckTextNumber(*right, *reading);
        }
    }
    if (op == boNullSafeEqual)
        return SetBoolean(left->IsNull() == right->IsNull() && EqualsAsShown(left, right));
    if (left->IsNull() || right->IsNull()) return SetNull();
    if (IsComparison(op)) return SetComparison(op, left, right);
    switch (op) {
    case boXor:
        return SetBoolean(IsTrue(*left) != IsTrue(*right));
    case boAdd:
        return SetResult(arithmetic_.Add(left, right));
    case boSubtract:
        return SetResult(arithmetic_.Subtract(left, right));
    case boMultiply:
        return SetResult(arithmetic_.Multiply(left, right));
    case boDivide:
        return SetQuotient(arithmetic_.Divide(left, right));
    case boIntegerDivide:
        return SetQuotient(arithmetic_.IntegerDivide(left, right));
    case boModulo:
        return SetQuotient(arithmetic_.Modulo(left, right));
    case boBitAnd:
        return SetResult(arithmetic_.BitAnd(left, right));
    case boBitOr:
        return SetResult(arithmetic_.BitOr(left, right));
    case boBitXor:
        return SetResult(arithmetic_.BitXor(left, right));
    case boShiftLeft:
        return SetResult(arithmetic_.ShiftLeft(left, right));
    case boShiftRight:
        return SetResult(arithmetic_.ShiftRight(left, right));
    default:
        throw rtl::Exception("Unsupported operation");
    }
}

void TExpressionInterpreter::SetComparison(std::uint8_t op, const std::shared_ptr<core::IRODataValue>& left,
                                           const std::shared_ptr<core::IRODataValue>& right) {
    std::shared_ptr<core::IRODataValue> leftShown;
    std::shared_ptr<core::IRODataValue> rightShown;
    const core::IRODataValue& shownLeft = *AsShown(left, *right, leftShown);
    const auto& shownRight = AsShown(right, *left, rightShown);
    switch (op) {
    case boGreater:
        return SetTruth(Compared(shownLeft, shownRight, [](int order) { return order > 0; }));
    case boLess:
        return SetTruth(Compared(shownLeft, shownRight, [](int order) { return order < 0; }));
    case boLessOrEqual:
        return SetTruth(Compared(shownLeft, shownRight, [](int order) { return order <= 0; }));
    case boGreaterOrEqual:
        return SetTruth(Compared(shownLeft, shownRight, [](int order) { return order >= 0; }));
    case boEqual:
        return SetBoolean(shownLeft.Equals(shownRight));
    default:
        return SetBoolean(!shownLeft.Equals(shownRight));
    }
}

void TExpressionInterpreter::VisitUnaryOperation(const std::shared_ptr<IUnaryOperation>& operation) {
    const std::uint8_t op = operation->GetOperator();
    if (op > uoIsNotUnknown) throw rtl::Exception("Unsupported unary operation");
    const auto operand = EvaluateOperand(operation->GetOperand());
    switch (op) {
    case uoPlus:
        // The server ignores a unary plus, even before text.
        return SetResult(operand);
    case uoIsNull:
    case uoIsUnknown:
        return SetBoolean(operand->IsNull());
    case uoIsNotNull:
    case uoIsNotUnknown:
        return SetBoolean(!operand->IsNull());
    case uoIsTrue:
        return SetBoolean(TruthOf(operand) == true);
    case uoIsNotTrue:
        return SetBoolean(TruthOf(operand) != true);
    case uoIsFalse:
        return SetBoolean(TruthOf(operand) == false);
    case uoIsNotFalse:
        return SetBoolean(TruthOf(operand) != false);
    default:
        break;
    }
    if (operand->IsNull()) return SetNull();
    CheckTextNumber(*operand, op == uoBitNot ? nrDecimal : nrDouble);
    switch (op) {
    case uoNot:
        return SetBoolean(!IsTrue(*operand));
    case uoBitNot:
        return SetResult(arithmetic_.BitNot(operand));
    default:
        return SetResult(arithmetic_.Negate(operand, IsLocal(*operation->GetOperand())));
    }
}

void TExpressionInterpreter::VisitTernaryOperation(const std::shared_ptr<ITernaryOperation>& operation) {
    const std::uint8_t op = operation->GetOperator();
    if (op > toIf) throw rtl::Exception("Unsupported ternary operation");
    if (op == toIf) {
        // Only the branch taken is evaluated, as the server does.
        const bool condition = TruthOf(EvaluateOperand(operation->GetFirst())) == true;
        return SetResult(EvaluateOperand(condition ? operation->GetSecond() : operation->GetThird()));
    }
    const auto tested = EvaluateOperand(operation->GetFirst());
    const auto lower = EvaluateOperand(operation->GetSecond());
    const auto upper = EvaluateOperand(operation->GetThird());
    // The tested text is read once, as the bound that is not NULL reads it.
    if (!tested->IsNull()) CheckComparedText(*tested, lower->IsNull() ? *upper : *lower);
    const std::optional<bool> between = Both(Compared(*tested, lower, [](int order) { return order >= 0; }),
                                             Compared(*tested, upper, [](int order) { return order <= 0; }));
    if (op == toBetween || !between)
        SetTruth(between);
    else
        SetBoolean(!*between);
}

void TExpressionInterpreter::VisitCaseExpression(const std::shared_ptr<ICaseExpression>& expression) {
    const auto& selector = expression->GetSelector();
    const auto selectorValue = selector ? EvaluateOperand(selector) : nullptr;
    unsigned selectorReadings = 0;
    for (int i = 0; i < expression->Count(); ++i) {
        const auto when = EvaluateOperand(expression->GetWhen(i));
        if (selectorValue ? Matches(selectorValue, when, selectorReadings, false) : TruthOf(when) == true)
            return SetResult(EvaluateOperand(expression->GetThen(i)));
    }
    if (const auto& otherwise = expression->GetElse())
        SetResult(EvaluateOperand(otherwise));
    else
        SetNull();
}

void TExpressionInterpreter::VisitInExpression(const std::shared_ptr<IInExpression>& expression) {
    const auto tested = EvaluateOperand(expression->GetExpression());
    if (tested->IsNull()) return SetNull();
    const bool negated = expression->IsNegated();
    const auto& list = expression->GetList();
    // A list of one is the server's `=`, which compares as the values show.
    const bool asShown = list->Count() == 1;
    bool sawNull = false;
    bool textRead = false;
    for (int i = 0; i < list->Count(); ++i) {
        const auto item = EvaluateOperand(list->GetItem(i));
        // Tested text is read once, as the first number of the list reads it.
        if (!textRead && IsText(*tested) && !item->IsNull() && !IsText(*item)) {
            CheckComparedText(*tested, *item);
            textRead = true;
        }
        // A text item is read as the number it is compared with: 2 IN ('2x') truncates '2x'.
        if (!IsText(*tested) && IsText(*item)) CheckComparedText(*item, *tested);
        if (item->IsNull())
            sawNull = true;
        else if (asShown ? EqualsAsShown(tested, item) : tested->Equals(item))
            return SetBoolean(!negated);
    }
    if (sawNull)
        SetNull();
    else
        SetBoolean(negated);
}

void TExpressionInterpreter::VisitTypeCast(const std::shared_ptr<ITypeCast>& cast) {
    cast->GetExpression()->Accept(*this);
    core::TDatatypeCharacteristics target = cast->GetCharacteristics();
    if (target.DataType == core::dtInteger && !result_->IsNull()) {
        CheckTextNumber(*result_, nrInteger);
        return SetResult(arithmetic_.CastToInteger(result_, target.MinValue >= 0));
    }
    if (target.DataType == core::dtFloat)
        CheckTextNumber(*result_, target.Scale == core::kScaleNotSpecified ? nrDouble : nrDecimal);
    if (target.DataType == core::dtFloat && target.Scale != core::kScaleNotSpecified) {
        std::optional<TStoreProblem> problem;
        auto kept = CastToDecimal(result_, target, routine_, problem);
        if (problem) ReportConversionProblem(std::move(*problem));
        return SetResult(std::move(kept));
    }
    if (target.DataType == core::dtString && target.Length == core::kNoLength)
        target.Length = result_->GetCharacteristics().Length;
    // CAST reads a number as its text shows it, not with the digits a store writes.
    if (target.DataType == core::dtString &&
        core::TDataConverter::StoredDigits(result_->Payload(), result_->GetCharacteristics()))
        result_ = result_->ConvertTo(result_->GetCharacteristics());
    // CAST AS TIME or DATETIME names no fraction digits: it keeps none.
    if ((target.DataType == core::dtTime || target.DataType == core::dtDateTime) &&
        target.TypeName.find('(') == std::string::npos)
        target.TypeName += "(0)";
    auto converted = result_->ConvertTo(target);
    // Cut text is a warning even in a strict store; a number's or a date's text cut fails the store,
    // as on the server.
    if (auto cut = FindCastTruncation(*result_, target, *converted)) {
        if (IsText(*result_))
            routine_.Program().StoreWarnings().push_back(std::move(*cut));
        else
            ReportConversionProblem(std::move(*cut));
    }
    // Text that is no date or time is NULL, and the server says so.
    if (IsTemporalType(target.DataType) && IsText(*result_) && !result_->IsNull() && converted->IsNull())
        ReportConversionProblem(TStoreProblem{
            kErrorTruncatedWrongValue, "22007",
            rtl::Format("Incorrect %s value: '%s'", target.DataType == core::dtTime ? "time" : "datetime",
                        result_->AsString().AsString())});
    SetResult(std::move(converted));
}

void TExpressionInterpreter::VisitAssignationExpression(
    const std::shared_ptr<IAssignationExpression>& assignation) {
    const auto value = EvaluateOperand(assignation->GetExpression());
    const auto& target = assignation->GetTarget();
    AssignStrictly(*target, value, routine_);
    SetResult(target->GetValue());
}

std::shared_ptr<core::IRODataValue> EvaluateExpression(TRoutine& routine,
                                                       const std::shared_ptr<IBlock>& block,
                                                       const std::shared_ptr<IDebugger>& debugger,
                                                       const std::shared_ptr<IExpression>& expression,
                                                       TEvaluationMode mode) {
    TExpressionInterpreter interpreter(routine, debugger, block);
    interpreter.SetMode(mode);
    return interpreter.Evaluate(expression);
}

} // namespace engine
