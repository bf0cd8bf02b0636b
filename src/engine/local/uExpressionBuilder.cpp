/*
 * Turns a parsed SQL expression into the tree of expression objects the engine evaluates. Build
 * sends the symbol through Accept to a visit method, which leaves one node in result_ for Build to
 * hand out. Operands go through BuildOperand to a nested builder, so the state of the outer one
 * survives while they are built. Names are looked up in block_, and literals become data values
 * typed as the server types them. What cannot be modelled ends in a compile error at the range of
 * the symbol concerned.
 */
#include "engine/local/uExpressionBuilder.h"

#include <array>
#include <charconv>
#include <limits>
#include <vector>

#include "core/uMySQLTypes.h"
#include "core/uStringUtils.h"
#include "parser/uSQLExpressions.h"
#include "parser/uSQLValues.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Threads.h"

namespace engine {

namespace {

constexpr std::uint8_t kMySQLTypeBigint = 8;

struct TOperatorName {
    std::string_view Text;
    std::uint8_t Code;
};

// Several spellings may share a code, as <> and != do. Texts are compared whole, so < cannot catch
// <= and the order of entries does not matter.
constexpr std::array<TOperatorName, 20> kOperators = {{
    {"+", boAdd},
    {"-", boSubtract},
    {"*", boMultiply},
    {"/", boDivide},
    {"DIV", boIntegerDivide},
    {"=", boEqual},
    {">", boGreater},
    {"<", boLess},
    {"<=", boLessOrEqual},
    {">=", boGreaterOrEqual},
    {"<>", boNotEqual},
    {"!=", boNotEqual},
    {"<=>", boNullSafeEqual},
    {"%", boModulo},
    {"MOD", boModulo},
    {"|", boBitOr},
    {"&", boBitAnd},
    {"^", boBitXor},
    {"<<", boShiftLeft},
    {">>", boShiftRight},
}};

struct TIsOperatorName {
    std::string_view Keyword;
    std::uint8_t Code; // of the positive test; the negated one follows it
};

// VisitIsExp adds 1 to these codes for the negated test, so the enum must keep each negated code
// right after its positive one.
constexpr std::array<TIsOperatorName, 4> kIsOperators = {{
    {"NULL", uoIsNull},
    {"TRUE", uoIsTrue},
    {"FALSE", uoIsFalse},
    {"UNKNOWN", uoIsUnknown},
}};

// Gives a mutable symbol out of a const production, because Build and Accept need one. The index
// is not checked here; callers must know the production's shape.
parser::TSymbol& Child(const parser::TProduction& production, int index) {
    return *production.Children().Items(index);
}

bool TextIs(const parser::TSymbol& symbol, std::string_view text) {
    return core::SameText(parser::GetSymbolText(symbol), text);
}

// The content of a quoted string literal with its escapes decoded, as the server reads it (without
// NO_BACKSLASH_ESCAPES); any other text as it is.
std::string StringLiteralText(std::string_view text) {
    if (!core::IsQuotedString(text)) return std::string(text);
    // Cuts off the outer quotes, so 'ab' with its four characters passes on the two from index 1.
    // The length cannot wrap below zero as long as the check above accepts only text with both
    // quotes.
    return core::UnescapeStringLiteral(text.substr(1, text.size() - 2), text.front());
}

// True only when the whole text is one number in the range of the type: 12ab stops at the a and
// fails. An out-of-range number fails too and leaves the value untouched, so the caller can try a
// wider type.
template <class Number>
bool ReadNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

std::uint8_t OperatorCode(std::string_view text, const parser::TSymbol& symbol) {
    for (const TOperatorName& name : kOperators)
        if (core::SameText(name.Text, text)) return name.Code;
    RaiseCompileError(rtl::Format("Unknown operator %s", text), symbol);
}

TExpressionBuilder::TExpressionBuilder(TProgram& program, std::shared_ptr<IBlock> block)
    : program_(program), block_(std::move(block)) {}

// Every nested operand passes through here, so the stack is measured at each level: with 8 MB of
// stack, the error comes once less than 2 MB is left.
std::shared_ptr<IExpression> TExpressionBuilder::Build(parser::TSymbol& symbol) {
    // A long operator chain parses without recursion but is built recursively; a quarter of the
    // stack stays for evaluating what was built.
    if (rtl::StackSpaceLeft() < rtl::StackSize() / 4)
        RaiseCompileError("The expression is nested too deeply", symbol);
    // An error can leave a node behind, since VisitCaseClause stores its result before the WHEN
    // parts are built. Without the reset, the next Build on this builder would fail the assertion
    // in SetResult.
    result_.reset();
    // This raw pointer refers to a node that an earlier Build has given away and that may be gone
    // by now.
    case_ = nullptr;
    symbol.Accept(*this);
    if (!result_) RaiseUnknownSymbol(symbol);
    return std::move(result_);
}

// The operand needs a builder of its own because Build clears result_ and case_. In a + b * c,
// this builder makes the sum, the nested one makes a and then the product, and a third makes b and
// c.
std::shared_ptr<IExpression> TExpressionBuilder::BuildOperand(parser::TSymbol& symbol) {
    // Operands are built one after the other: one nested builder per level serves them all.
    if (!operandBuilder_) operandBuilder_ = CreateNestedBuilder();
    return operandBuilder_->Build(symbol);
}

// Each nested builder holds its own copy of the block from when it was created. Changing only the
// outermost would leave names inside operands resolving in the old block.
void TExpressionBuilder::MoveTo(const std::shared_ptr<IBlock>& block) {
    for (TExpressionBuilder* builder = this; builder; builder = builder->operandBuilder_.get())
        builder->block_ = block;
}

std::unique_ptr<TExpressionBuilder> TExpressionBuilder::CreateNestedBuilder() {
    return std::make_unique<TExpressionBuilder>(program_, block_);
}

std::shared_ptr<IExpression> TExpressionBuilder::ResolveIdentifier(const std::string& name,
                                                                   const parser::TSymbol& symbol) {
    // A builder without a block can still build expressions that hold no names.
    RTL_ASSERT_MSG(block_, "Names are resolved in a block");
    return ResolveSymbol(*block_, name, symbol);
}

// Only finds the name; whether it can be assigned to is checked by AssignmentTarget in the caller.
std::shared_ptr<IExpression> TExpressionBuilder::ResolveAssignable(const std::string& name,
                                                                   const parser::TSymbol& symbol) {
    return ResolveIdentifier(name, symbol);
}

void TExpressionBuilder::SetResult(std::shared_ptr<IExpression> expression) {
    RTL_ASSERT(expression);
    // A second store in one Build would silently drop the first node.
    RTL_ASSERT_MSG(!result_, "An expression builder builds one node");
    result_ = std::move(expression);
}

void TExpressionBuilder::SetLiteral(std::shared_ptr<core::IRODataValue> value) {
    SetResult(std::make_shared<TLiteral>(std::move(value)));
}

void TExpressionBuilder::BuildBinary(parser::TSQLProduction& production, std::uint8_t op) {
    RTL_ASSERT(production.Children().Count() == 3);
    // Separate statements fix the order, which C++ leaves open for function arguments: the left
    // operand is built first, so its error is the one reported. Child 1 is the operator, already
    // turned into a code by the caller.
    auto left = BuildOperand(Child(production, 0));
    auto right = BuildOperand(Child(production, 2));
    SetResult(std::make_shared<TOperation>(op, std::move(left), std::move(right)));
}

void TExpressionBuilder::BuildUnary(parser::TSQLProduction& production, std::uint8_t op) {
    // Two children are the operator and its operand. With any other count there is no operator to
    // apply here, and the general visit takes over.
    if (production.Children().Count() != 2) return VisitProduction(&production);
    SetResult(std::make_shared<TUnaryOperation>(op, BuildOperand(Child(production, 1))));
}

// ---- terminals

void TExpressionBuilder::VisitSymbol(parser::TSymbol* symbol) {
    RaiseUnknownSymbol(*symbol);
}

void TExpressionBuilder::VisitGrammar(parser::TGrammar* grammar) {
    RTL_ASSERT(grammar->Children().Count() == 1);
    SetResult(BuildOperand(Child(*grammar, 0)));
}

void TExpressionBuilder::VisitTextTerminal(parser::TTextTerminal* terminal) {
    // Must live as long as the view from TerminalText, which may point into it.
    std::string buffer;
    SetTextResult(StringLiteralText(TerminalText(*terminal, buffer)));
}

void TExpressionBuilder::SetTextResult(std::string text) {
    SetResult(std::make_shared<TInPlaceLiteral>(
        rtl::Variant(std::move(text)), core::Utf8StringCharacteristics(), ValueFactory().Converter()));
}

void TExpressionBuilder::VisitNumericTerminal(parser::TNumericTerminal* terminal) {
    std::string buffer;
    const std::string_view text = TerminalText(*terminal, buffer);
    // Also gives the count of decimals below: 12.345 has 6 characters and its point at index 2, so
    // 6 - 2 - 1 = 3.
    const size_t point = text.find('.');
    const bool exponent = text.find_first_of("eE") != std::string_view::npos;
    long double number = 0;
    if (!exponent && point == std::string_view::npos) {
        // As the server types them: BIGINT, then BIGINT UNSIGNED, then DECIMAL.
        std::int64_t integer = 0;
        // 9223372036854775807 is the last number taken here; 9223372036854775808 goes on to the
        // unsigned try, and 18446744073709551616 fits neither and goes on to the decimal.
        if (ReadNumber(text, integer)) return SetResult(Program().IntegerLiteral(integer));
        std::uint64_t unsignedInteger = 0;
        if (ReadNumber(text, unsignedInteger)) {
            const auto type = core::MySQLTypeCharacteristics(kMySQLTypeBigint, {}, true, -1, -1, 0, "");
            return SetLiteral(std::make_shared<core::TRODataValue>(rtl::Variant(unsignedInteger), type,
                                                                   ValueFactory().Converter()));
        }
    }
    // A number with an exponent is a DOUBLE on the server, whatever its digits; any other is a
    // decimal with as many decimals as are written, up to 65 digits.
    if (!exponent)
        if (const auto decimal = rtl::TDecimal::FromText(text);
            decimal && decimal->Digits() <= rtl::TDecimal::kMaxDigits &&
            (point == std::string_view::npos || text.size() - point - 1 <= rtl::TDecimal::kMaxScale))
            return SetLiteral(ValueFactory().CreateDecimal(*decimal));
    // Reached by numbers with an exponent and by those too long for a decimal, which lose
    // precision here. One beyond the range of long double, such as 1e5000, is an error at the
    // literal.
    if (!ReadNumber(text, number))
        RaiseCompileError(rtl::Format("'%s' is not a valid number", text), *terminal);
    SetLiteral(ValueFactory().CreateFloat(core::kScaleNotSpecified, number));
}

void TExpressionBuilder::VisitHexadecimalTerminal(parser::THexadecimalTerminal* terminal) {
    // The server reads 0x41 as a number where a number is needed, but X'41' always as a string.
    const std::string digits = terminal->GetDigits();
    // The digits alone do not show which form was written, so the first two characters of the
    // source text decide.
    if (core::SameText(parser::GetSymbolText(*terminal).substr(0, 2), "X'"))
        return SetLiteral(ValueFactory().CreateString(
            AtSymbol(*terminal, [&] { return core::HexToBytes(digits); }), rtl::kCodePageBinary));
    SetLiteral(AtSymbol(*terminal, [&] { return ValueFactory().CreateHexValue(digits); }));
}

void TExpressionBuilder::VisitBinaryTerminal(parser::TBinaryTerminal* terminal) {
    SetLiteral(AtSymbol(*terminal, [&] { return ValueFactory().CreateBitValue(terminal->GetDigits()); }));
}

void TExpressionBuilder::VisitIdentifierTerminal(parser::TIdentifierTerminal* terminal) {
    SetResult(ResolveIdentifier(parser::GetSymbolText(*terminal), *terminal));
}

// ---- productions

void TExpressionBuilder::VisitIdentifier(parser::TSQLProduction* production) {
    // A dotted name is resolved whole, so that an unknown one is reported as written.
    if (production->Children().Count() == 1) return VisitProduction(production);
    // For a.b the lookup gets the text of the whole production, not a and b in turn.
    SetResult(ResolveIdentifier(parser::GetSymbolText(*production), *production));
}

void TExpressionBuilder::VisitExpressionTuple(parser::TSQLProduction* production) {
    // "(" list ")": brackets around one expression; a row of several has no local model.
    const auto* list = production->Children().Find<parser::TExpressionList>();
    std::vector<parser::TExpression*> items;
    if (list) list->GetExpressions(&items);
    // A missing list leaves the vector empty and ends here too, as does (1, 2); only a single item
    // such as (1) passes.
    if (items.size() != 1) RaiseUnknownSymbol(*production);
    SetResult(std::make_shared<TBrackets>(BuildOperand(*items.front())));
}

void TExpressionBuilder::VisitCaseClause(parser::TSQLProduction* production) {
    // CASE [selector] WHEN-chain [ELSE] END; without a selector each WHEN is a condition.
    const parser::TSymbols& children = production->Children();
    RTL_ASSERT(children.Count() > 2);
    parser::TSymbol& second = Child(*production, 1);
    // The type of the second child tells the two forms apart: an expression is the selector,
    // otherwise the WHEN chain already starts there. A null selector marks the form with
    // conditions.
    const auto selector = second.Is<parser::TExpression>() ? BuildOperand(second) : nullptr;
    std::shared_ptr<IExpression> otherwise;
    if (const auto* elsePart = children.Find<parser::TCaseElse>())
        otherwise = BuildOperand(Child(*elsePart, 1));
    auto caseExpression = std::make_shared<TCaseExpression>(selector, otherwise);
    // Must be set before the chain is visited, as VisitCaseWhen adds its items through it. The
    // node stays alive because result_ owns it.
    case_ = caseExpression.get();
    SetResult(std::move(caseExpression));
    // Visited by this builder, not through BuildOperand: a nested builder would have no case_ to
    // add to.
    children.Find<parser::TCaseWhenChain>()->Accept(*this);
}

void TExpressionBuilder::VisitCaseWhen(parser::TSQLProduction* production) {
    // WHEN condition THEN-part, added to the CASE expression this builder holds.
    RTL_ASSERT(production->Children().Count() == 3);
    RTL_ASSERT(case_);
    const auto& thenPart = static_cast<const parser::TProduction&>(Child(*production, 2));
    RTL_ASSERT(thenPart.Children().Count() == 2);
    auto when = BuildOperand(Child(*production, 1));
    // A CASE inside a condition or value is built by the nested builder, so case_ here still
    // points to the outer one.
    case_->AddItem(when, BuildOperand(Child(thenPart, 1)));
}

// Takes the operation from the text of the middle child, which lets the arithmetic, comparison and
// bit productions share it. With left nesting, 10 - 4 - 3 arrives as (10 - 4) - 3 and gives 3, not
// 9.
void TExpressionBuilder::VisitAddBinaryExp(parser::TSQLProduction* production) {
    // The grammar nests chains to the left, as the server evaluates them.
    BuildBinary(*production,
                OperatorCode(parser::GetSymbolText(Child(*production, 1)), Child(*production, 1)));
}

void TExpressionBuilder::VisitMultExp_01(parser::TSQLProduction* production) {
    VisitAddBinaryExp(production);
}

void TExpressionBuilder::VisitComparisonExp(parser::TSQLProduction* production) {
    VisitAddBinaryExp(production);
}

void TExpressionBuilder::VisitBitBinaryExp(parser::TSQLProduction* production) {
    VisitAddBinaryExp(production);
}

// The kind of production fixes the code here, as for AND and XOR; kOperators has no entries for
// these words.
void TExpressionBuilder::VisitOrOperation(parser::TSQLProduction* production) {
    BuildBinary(*production, boOr);
}

void TExpressionBuilder::VisitAndOperation(parser::TSQLProduction* production) {
    BuildBinary(*production, boAnd);
}

void TExpressionBuilder::VisitXOROperation(parser::TSQLProduction* production) {
    BuildBinary(*production, boXor);
}

void TExpressionBuilder::VisitBetweenExp(parser::TSQLProduction* production) {
    // value [NOT] BETWEEN low AND high
    const bool negated = TextIs(Child(*production, 1), "NOT");
    // Index of the lower bound. Without NOT the five children put the bounds at 2 and 4; NOT
    // shifts them to 3 and 5 among six.
    const int low = negated ? 3 : 2;
    RTL_ASSERT(production->Children().Count() == low + 3);
    auto value = BuildOperand(Child(*production, 0));
    auto lower = BuildOperand(Child(*production, low));
    auto upper = BuildOperand(Child(*production, low + 2));
    SetResult(std::make_shared<TTernaryOperation>(negated ? toNotBetween : toBetween, std::move(value),
                                                  std::move(lower), std::move(upper)));
}

void TExpressionBuilder::VisitNegateExp(parser::TSQLProduction* production) {
    BuildUnary(*production, uoMinus);
}

void TExpressionBuilder::VisitPositiveExp(parser::TSQLProduction* production) {
    BuildUnary(*production, uoPlus);
}

void TExpressionBuilder::VisitNotExp(parser::TSQLProduction* production) {
    BuildUnary(*production, uoNot);
}

void TExpressionBuilder::VisitBitUnaryExp(parser::TSQLProduction* production) {
    BuildUnary(*production, uoBitNot);
}

void TExpressionBuilder::VisitLiteralTrue(parser::TSQLProduction*) {
    SetLiteral(ValueFactory().CreateBoolean(true));
}

void TExpressionBuilder::VisitLiteralFalse(parser::TSQLProduction*) {
    SetLiteral(ValueFactory().CreateBoolean(false));
}

void TExpressionBuilder::VisitLiteralNull(parser::TSQLProduction*) {
    SetLiteral(core::NullDataValue());
}

// DEFAULT is passed on as a data value of its own; no actual default is looked up here.
void TExpressionBuilder::VisitLiteralDefault(parser::TSQLProduction*) {
    SetLiteral(core::DefaultDataValue());
}

void TExpressionBuilder::VisitIsExp(parser::TSQLProduction* production) {
    const auto& test = static_cast<const parser::TIsExp&>(*production);
    const parser::TSymbol& keyword = *test.GetOperator();
    for (const TIsOperatorName& name : kIsOperators) {
        if (!TextIs(keyword, name.Keyword)) continue;
        // IS NOT NULL matches the NULL entry and gets uoIsNull + 1.
        const auto code = static_cast<std::uint8_t>(name.Code + (test.IsNegated() ? 1 : 0));
        return SetResult(std::make_shared<TUnaryOperation>(code, BuildOperand(*test.GetOperand())));
    }
    RaiseCompileError(rtl::Format("Unknown IS operator %s", parser::GetSymbolText(keyword)), keyword);
}

void TExpressionBuilder::VisitGrmAssignationExpression(parser::TSQLProduction* production) {
    // name := value; the value first, as it is evaluated first.
    const auto& assignation = static_cast<const parser::TgrmAssignationExpression&>(*production);
    auto value = BuildOperand(*assignation.GetExpression());
    const parser::TSymbol& name = Child(assignation, 0);
    // Raises an error at the name, not at the whole assignment, when it is undeclared or cannot be
    // assigned to.
    auto target = AssignmentTarget(ResolveAssignable(assignation.GetName(), name), name);
    SetResult(std::make_shared<TAssignationExpression>(std::move(target), std::move(value)));
}

void TExpressionBuilder::VisitStringLiteral(parser::TSQLProduction* production) {
    // An introducer or a collation changes nothing the client evaluates.
    const auto& literal = static_cast<const parser::TStringLiteral&>(*production);
    parser::TTextTerminal* text = literal.GetTextTerminal();
    RTL_ASSERT(text);
    const std::vector<parser::TTerminal*> following = literal.GetFollowingStrings();
    if (following.empty()) return VisitTextTerminal(text);
    // 'a' 'b' is the one text 'ab', typed as any other.
    std::string buffer;
    // Each piece is decoded before joining, because each has its own quotes and may use a
    // different quote character. The decoded text is a copy, so the buffer can be reused for the
    // next piece.
    std::string joined = StringLiteralText(TerminalText(*text, buffer));
    for (parser::TTerminal* string : following)
        joined += StringLiteralText(TerminalText(*string, buffer));
    SetTextResult(std::move(joined));
}

void TExpressionBuilder::VisitInExp(parser::TSQLProduction* production) {
    const auto& in = static_cast<const parser::TInExp&>(*production);
    // A sub-select is the server's.
    if (!in.IsExpressionTuple()) return VisitProduction(production);
    // The tested value is built first, then the items in list order, so the leftmost error is
    // reported.
    auto tested = BuildOperand(Child(in, 0));
    std::vector<parser::TExpression*> items;
    in.GetValues()->GetExpressions(&items);
    auto list = std::make_shared<TExpressionList>();
    for (parser::TExpression* item : items)
        list->Add(BuildOperand(*item));
    SetResult(std::make_shared<TInExpression>(std::move(tested), in.IsNegated(), std::move(list)));
}

void TExpressionBuilder::VisitGrmCustomTypeCast(parser::TSQLProduction* production) {
    const auto& cast = static_cast<const parser::TgrmCustomTypeCast&>(*production);
    // Built outside AtSymbol, which is needed only for reading the type: a plain error from there
    // gets the range of the whole cast.
    auto operand = BuildOperand(*cast.GetCastExpression());
    SetResult(
        std::make_shared<TTypeCast>(std::move(operand), AtSymbol(cast, [&] { return cast.GetCastType(); })));
}

} // namespace engine
