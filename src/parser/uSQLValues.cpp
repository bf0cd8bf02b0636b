/*
 * Builds the grammar rules for the operands of SQL expressions and reads the matched nodes back.
 * Each DefineRule fills a TRule, and the strategy given in the class declaration decides whether
 * the entries are alternatives, a sequence or a delimited list. Classes taken from Builder() are
 * chosen by the builder, while those named in Add<> are fixed here. Lists nest to the right, an
 * item and then the rest, and the accessors flatten them with loops. Some accessors index children
 * by position, so reordering a rule means checking them too.
 */
#include "parser/uSQLValues.h"

#include "parser/uSQLExpressions.h"
#include "parser/uSQLQueries.h"
#include "parser/uSystemFunctions.h"

namespace parser {

namespace {

// Finds the type by its base class, so it works for whatever class the builder supplies. A cast
// rule that uses this must contain a child derived from TgrmDataType. The argument true asks for
// the type as a cast target, not as a declared type.
core::TDatatypeCharacteristics CastTypeOfChild(const TProduction& cast) {
    auto* type = cast.Children().Find<TgrmDataType>();
    RTL_ASSERT(type != nullptr);
    return type->GetCharacteristics(true);
}

} // namespace

// ---- values and literals

void TValue::DefineRule(TRule& rule) {
    // The order of alternatives matters. A function call precedes a column reference, which would
    // otherwise take the f of "f(x)" and leave "(x)" unread. Column references precede constants
    // because a string literal can also accept a bare word.
    const TCommonObjectBuilder& builder = Builder();
    // The assignment comes first: as on the server, "@a := 1 + 1" assigns the whole expression.
    rule.Add<TgrmAssignationExpression>()
        .Add<THexadecimalTerminal>()
        .Add<TBinaryTerminal>()
        .Add<TNumericTerminal>()
        .Add(builder.TupleClass())
        .Add(builder.FunctionClass())
        .Add(builder.CaseClauseClass())
        .Add(builder.ColumnReferenceClass())
        .Add(builder.ConstantValueClass())
        .Add(builder.SubQueryClass())
        .Add(builder.CastClass())
        .Add<TQueryParameter>();
}

void TConstantValue::DefineRule(TRule& rule) {
    rule.Add<TLiteralNull>()
        .Add<TLiteralTrue>()
        .Add<TLiteralFalse>()
        .Reserved("UNKNOWN")
        .Add<TLiteralDefault>()
        .Reserved("DEFAULT")
        .Add<TNumericTerminal>()
        .Add(Builder().StringLiteralClass())
        .Const("*");
}

void TLiteralNull::DefineRule(TRule& rule) {
    rule.Reserved("NULL");
}

void TLiteralTrue::DefineRule(TRule& rule) {
    rule.Reserved("TRUE");
}

void TLiteralFalse::DefineRule(TRule& rule) {
    rule.Reserved("FALSE");
}

void TLiteralDefault::DefineRule(TRule& rule) {
    rule.Reserved("DEFAULT");
}

void TStringLiteral::DefineRule(TRule& rule) {
    // With this rule alone a literal has no TStringLiteralTail child, and GetFollowingStrings
    // returns an empty vector.
    rule.Add<TTextTerminal>();
}

TTextTerminal* TStringLiteral::GetTextTerminal() const {
    return Children().Find<TTextTerminal>();
}

// Goes down one tail per step: below the first string of 'a' 'b' 'c' the outer tail holds 'b' and
// the nested one 'c', so the result is 'b', 'c'. The first string is left to GetTextTerminal.
std::vector<TTerminal*> TStringLiteral::GetFollowingStrings() const {
    std::vector<TTerminal*> strings;
    for (const auto* tail = Children().Find<TStringLiteralTail>(); tail;
         tail = tail->Children().Find<TStringLiteralTail>())
        strings.push_back(tail->Children().Find<TStringTerminal>());
    return strings;
}

void TStringLiteralTail::DefineRule(TRule& rule) {
    rule.Add<TStringTerminal>().Add<TStringLiteralTail>(kOptional);
}

void TQueryParameter::DefineRule(TRule& rule) {
    rule.Const(":").Add(Builder().IdentifierClass());
}

// ---- tuples and lists

void TTuple::DefineRule(TRule& rule) {
    // A sub-select first: "(SELECT 1)" is never an expression list.
    rule.Add<TSelectTuple>().Add<TExpressionTuple>();
}

bool TTuple::IsExpressionTuple() const {
    return !Children().IsEmpty() && Children()[0]->InheritsFrom(TExpressionTuple::StaticClass());
}

// Child 0 of the tuple is the opening parenthesis, so the list is looked for at child 1. The
// result is null for a sub-select, for a tuple without a second child and when that child is not a
// list.
TExpressionList* TTuple::GetExpressionList() const {
    if (!IsExpressionTuple()) return nullptr;
    const auto& tuple = static_cast<const TExpressionTuple&>(*Children()[0]);
    return tuple.Children().Count() > 1 ? dynamic_cast<TExpressionList*>(tuple.Children()[1]) : nullptr;
}

void TSelectTuple::DefineRule(TRule& rule) {
    rule.Const("(").Add(Builder().SelectStatementClass()).Const(")");
}

void TExpressionTuple::DefineRule(TRule& rule) {
    rule.Const("(").Add<TExpressionList>().Const(")");
}

void TExpressionList::DefineRule(TRule& rule) {
    rule.Add(Builder().ExpressionClass()).Const(",").Add<TExpressionList>();
}

// For "1, 2, 3" the first pass appends 1 and keeps the nested list "2, 3" for the next pass;
// commas match neither test. Existing contents of the destination stay, and a list without
// children adds nothing and ends the loop.
void TExpressionList::GetExpressions(std::vector<TExpression*>* destination) const {
    RTL_ASSERT(destination != nullptr);
    for (const TExpressionList* list = this; list;) {
        const TExpressionList* rest = nullptr;
        for (TSymbol* child : list->Children()) {
            if (child->Is<TExpression>())
                destination->push_back(static_cast<TExpression*>(child));
            else if (child->Is<TExpressionList>())
                rest = static_cast<const TExpressionList*>(child);
        }
        list = rest;
    }
}

// ---- names

bool TCustomIdentifier::SucceedsWhenTolerant() const {
    // True only for the part after a dot, whose owner is itself an identifier. An outermost name
    // still has to match in tolerant mode.
    return Owner() && Owner()->InheritsFrom(TCustomIdentifier::StaticClass());
}

bool TCustomIdentifier::Memoised() const {
    return !(GetGrammar()->Tolerant() && SucceedsWhenTolerant());
}

void TIdentifier::DefineRule(TRule& rule) {
    // Item, separator, rest: "a.b.c" becomes the item a and a nested identifier for "b.c".
    rule.Add<TIdentifierItem>().Const(".").Add(Builder().IdentifierClass());
}

void TFunctionIdentifier::DefineRule(TRule& rule) {
    rule.Add<TFunctionIdentifierItem>().Const(".").Add<TFunctionIdentifier>();
}

void TIdentifierItem::DefineRule(TRule& rule) {
    // The array cell must come before the plain name, which would match the start of "name[3]" and
    // leave "[3]" over.
    rule.Add<TArrayCell>().Add<TIdentifierTerminal>().Const("*");
}

void TArrayCell::DefineRule(TRule& rule) {
    rule.Add<TIdentifierTerminal>().Const("[").Add<TNumericTerminal>().Const("]");
}

void TFunctionIdentifierItem::DefineRule(TRule& rule) {
    rule.Add<TFunctionIdentifierTerminal>();
}

bool TFunctionIdentifierTerminal::Accepts(const TToken& token) const {
    // The type test first: most words here are plain identifiers, and the look-up hashes the name.
    if (TIdentifierTerminal::Accepts(token)) return true;
    const auto* text = token.As<TCustomTextToken>();
    // Tokens that are not text give null and are refused. A reserved word such as LEFT passes here
    // because the built-in table lists it.
    return text && SystemFunctions().Exists(text->Text());
}

void TColumnReference::DefineRule(TRule& rule) {
    rule.Add<TColumnReference_01>().Add<TColumnReference_02>().Add(Builder().IdentifierClass());
}

void TColumnReference_01::DefineRule(TRule& rule) {
    rule.Add(Builder().IdentifierClass()).Const(".").Add<TTableName>();
}

void TColumnReference_02::DefineRule(TRule& rule) {
    const TSymbolClass& identifier = Builder().IdentifierClass();
    rule.Add(identifier).Const(".").Add(identifier).Const(".").Add<TTableName>();
}

void TTableName::DefineRule(TRule& rule) {
    rule.Add(Builder().IdentifierClass()).Const("*").Const("+").Const("-");
}

void TColumnReferenceList::DefineRule(TRule& rule) {
    rule.Add(Builder().ColumnReferenceClass()).Const(",").Add<TColumnReferenceList>();
}

// ---- calls and sub-queries

void TFunction::DefineRule(TRule& rule) {
    rule.Add<TFunctionIdentifier>()
        .Const("(")
        .Add<TAggregateOption>(kOptional)
        .Add<TExpressionList>(kOptional)
        .Const(")")
        .Add<TOverClause>(kOptional);
}

std::string TFunction::GetName() const {
    return GetSymbolText(*Children()[0]);
}

// The list is found by type because DISTINCT or ALL may stand before it and shift its position. A
// call such as NOW() leaves the destination untouched.
void TFunction::GetArguments(std::vector<TExpression*>* destination) const {
    if (auto* list = Children().Find<TExpressionList>()) list->GetExpressions(destination);
}

void TAggregateOption::DefineRule(TRule& rule) {
    rule.Reserved("ALL").Reserved("DISTINCT");
}

void TSubQuery::DefineRule(TRule& rule) {
    // The operand is any tuple, so this rule also matches a parenthesised expression list.
    rule.Add(Builder().SubQueryOperatorClass()).Add(Builder().TupleClass());
}

void TSubQueryOperator::DefineRule(TRule& rule) {
    rule.Reserved("EXISTS").Reserved("ANY").Reserved("SOME").Reserved("ALL");
}

// ---- CASE

void TCaseClause::DefineRule(TRule& rule) {
    // The optional expression separates "CASE x WHEN 1 ..." from "CASE WHEN x = 1 ...". At least
    // one WHEN branch is required, since the chain is not optional.
    rule.Reserved("CASE")
        .Add<TExpression>(kOptional)
        .Add<TCaseWhenChain>()
        .Add<TCaseElse>(kOptional)
        .Add<TCaseEnd>();
}

void TCaseWhenChain::DefineRule(TRule& rule) {
    rule.Add(Builder().CaseWhenClass()).Add<TCaseWhenChain>(kOptional);
}

void TCaseWhen::DefineRule(TRule& rule) {
    rule.Reserved("WHEN").Add<TExpression>().Add<TCaseThen>();
}

void TCaseThen::DefineRule(TRule& rule) {
    rule.Reserved("THEN").Add<TExpression>();
}

void TCaseElse::DefineRule(TRule& rule) {
    rule.Reserved("ELSE").Add<TExpression>();
}

void TCaseEnd::DefineRule(TRule& rule) {
    rule.Reserved("END");
}

// ---- casts

void TCast::DefineRule(TRule& rule) {
    // Reaches only CAST(x AS type); the CONVERT and BINARY forms below are not part of this rule.
    rule.Add<TStandardCast>();
}

void TStandardCast::DefineRule(TRule& rule) {
    rule.Reserved("CAST")
        .Const("(")
        .Add<TExpression>()
        .Reserved("AS")
        .Add(Builder().CastTypeClass())
        .Const(")");
}

TSymbol* TStandardCast::GetCastExpression() const {
    return Children().Find<TExpression>();
}

core::TDatatypeCharacteristics TStandardCast::GetCastType() const {
    return CastTypeOfChild(*this);
}

void TgrmConvert::DefineRule(TRule& rule) {
    rule.Reserved("CONVERT")
        .Const("(")
        .Add<TExpression>()
        .Const(",")
        .Add(Builder().DataTypeClass())
        .Const(")");
}

TSymbol* TgrmConvert::GetCastExpression() const {
    return Children().Find<TExpression>();
}

core::TDatatypeCharacteristics TgrmConvert::GetCastType() const {
    return CastTypeOfChild(*this);
}

void TgrmConvertToBinaryString::DefineRule(TRule& rule) {
    // GetCastExpression returns child 1, so the value must stay directly after the keyword.
    rule.Reserved("BINARY").Add(Builder().ValueClass());
}

// The keyword alone fixes the type. There is no data-type child here, so CastTypeOfChild would
// fail its assertion.
core::TDatatypeCharacteristics TgrmConvertToBinaryString::GetCastType() const {
    return core::MakeDatatypeCharacteristics(core::dtString, -1, 0, core::kNoLength, 0, 0, {});
}

} // namespace parser
