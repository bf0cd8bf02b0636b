/*
 * Defines the grammar of the statements allowed in stored programs and scripts, and the accessors
 * that read names, conditions, branches and arguments back from the matched nodes. A statement
 * list holds single statements, each of which wraps one alternative of the statement choice;
 * compound statements contain such lists again. DefineRule sets the children and their order, and
 * accessors find them by position or by class, so the two must change together. Some classes also
 * override DoMatch to look at the tokens before their rule is tried. Statements that are not
 * parsed in detail keep their opening words and take the remaining tokens up to the delimiter.
 */
#include "parser/uSQLStatements.h"

#include "core/uIdentifierManager.h"
#include "core/uStringUtils.h"
#include "parser/uParser.h"
#include "parser/uSQLDataChange.h"
#include "parser/uSQLExpressions.h"
#include "parser/uSQLQueries.h"
#include "parser/uSQLSignals.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace parser {

namespace {

// Compares labels by the identifier manager's rules instead of as plain text. The manager is built
// on the first call and reused afterwards.
bool SameLabel(std::string_view a, std::string_view b) {
    static const core::TIdentifierManager names("`", ".", "`");
    return names.SameIdentifier(a, b);
}

} // namespace

// Turns the written error number into an int: "1062" gives 1062, "0x10" gives 16 and "4294967297",
// which is 2^32 + 1, gives 1. Text without a leading digit throws EConversionError, and so does a
// hexadecimal number followed by anything else.
int ConditionErrorCode(std::string_view number) {
    // The grammar allows a plus sign before the number, possibly with blanks between them. If
    // nothing else follows, the search returns npos; the minimum keeps the cut within the text,
    // and the empty rest then throws below.
    if (number.starts_with('+'))
        number.remove_prefix(std::min(number.find_first_not_of("+ \t\r\n"), number.size()));
    const bool hex = number.size() > 2 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X');
    // std::from_chars does not accept a 0x prefix, so it is cut off and the base is passed
    // instead.
    if (hex) number.remove_prefix(2);
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value, hex ? 16 : 10);
    // Past 64 bits the server takes the largest number; the digits end where they end.
    if (error == std::errc::result_out_of_range) {
        // Clearing the error keeps the check below from throwing. The low 32 bits of this value
        // are all ones, so a number past 64 bits comes out as -1.
        value = std::numeric_limits<std::uint64_t>::max();
        error = std::errc();
        end = std::find_if(number.begin(), number.end(), [hex](char c) {
            return !(hex ? std::isxdigit(static_cast<unsigned char>(c))
                         : std::isdigit(static_cast<unsigned char>(c)));
        });
    }
    // A fraction or an exponent after the digits is not read.
    if (error != std::errc() || (hex && end != number.data() + number.size()))
        throw rtl::EConversionError(rtl::Format("'%s' is not a valid integer value", std::string(number)));
    // The server keeps the low 32 bits of the number.
    return static_cast<int>(static_cast<std::uint32_t>(value));
}

// The bounds test lets accessors ask for a position that a shorter node does not have, such as an
// omitted optional clause, and get null.
TSymbol* ChildOrNone(const TProduction& production, int index) {
    return index >= 0 && index < production.Children().Count() ? production.Children()[index] : nullptr;
}

// A missing child and a child with empty text give the same result; use ChildOrNone where the
// difference matters.
std::string ChildText(const TProduction& production, int index) {
    const TSymbol* child = ChildOrNone(production, index);
    return child ? GetSymbolText(*child) : std::string();
}

// ---- statement lists and the statement choice

void TStatementList::DefineRule(TRule& rule) {
    // The list nests to the right: a node holds one statement and, if more follow, a node with the
    // rest, so three statements make three nested lists.
    rule.Add<TSingleStatement>().Add<TStatementList>(kOptional);
}

void TStatementList::Accept(TSymbolVisitor& visitor) {
    // The rest, where there is one, is the second child.
    if (Children().Count() == 2) PrefetchListRest(*this, *Children()[1]);
    TSQLProduction::Accept(visitor);
}

void TSingleStatement::DefineRule(TRule& rule) {
    // The semicolon may be missing only when the grammar is tolerant. The statement's class comes
    // from the builder, not from a fixed name.
    rule.Add(Builder().StatementClass()).Const(";", !GetGrammar()->Tolerant());
}

void TStatement::DefineRule(TRule& rule) {
    // The first word alone does not choose an alternative: SET begins four of the classes named
    // here and DECLARE another four. The specific forms stand ahead of TgrmDishonestStatement,
    // which checks little beyond its opening words, so a change of order can change the class that
    // a text is matched as.
    rule.Add<TgrmSignal>()
        .Add<TgrmResignal>()
        .Add<TSpecialSETStatement>()
        .Add<TAssignationStatement>()
        .Add<TConditionDeclaration>()
        .Add<THandlerDeclaration>()
        .Add<TCursorDeclaration>()
        .Add<TVariableDeclaration>()
        .Add<TIFStatement>()
        .Add<TCaseStatement>()
        .Add<TLoopStatement>()
        .Add<TLeaveStatement>()
        .Add<TIterateStatement>()
        .Add<TRepeatStatement>()
        .Add<TWhileStatement>()
        .Add<TBlockStatement>()
        .Add<TRoutineCallStatement>()
        .Add<TOpenCursor>()
        .Add<TFetchCursor>()
        .Add<TCloseCursor>()
        .Add<TReturnStatement>()
        .Add<TgrmDoStatement>()
        .Add<TgrmSimpleCreateTableAsSelectStatement>()
        .Add<TgrmExplainStatement>()
        .Add<TgrmValuesStatement>()
        .Add<TgrmServerSetStatement>()
        .Add<TgrmPrepareStatement>()
        .Add<TgrmExecuteStatement>()
        .Add<TgrmDishonestStatement>()
        .Add(Builder().SQLStatementClass());
}

// ---- SET

void TAssignationStatement::DefineRule(TRule& rule) {
    rule.Const("SET").Add<TAssignationList>();
}

void TAssignationStatement::GetAssignations(rtl::TStringList& list) const {
    if (auto* assignations = Children().Find<TAssignationList>()) assignations->GetAssignations(list);
}

void TAssignationList::DefineRule(TRule& rule) {
    rule.Add<TAssignation>().Const(",").Add<TAssignationList>();
}

// Adds to the list without clearing it, in written order, the receiver's name as the string and
// the expression as its object. SET a = 1, b = 2 adds a with the expression 1, then b with the
// expression 2.
void TAssignationList::GetAssignations(rtl::TStringList& list) const {
    for (const TAssignationList* items = this; items;) {
        if (auto* assignation = items->Children().Find<TAssignation>())
            list.AddObject(assignation->GetReceiverName(), assignation->GetExpression());
        items = items->Children().Find<TAssignationList>();
    }
}

void TAssignation::DefineRule(TRule& rule) {
    rule.Add<TAssignationReceiver>().Add<TAssignOperator>().Add<TExpression>();
}

void TAssignationReceiver::DefineRule(TRule& rule) {
    rule.Add<TIdentifierTerminal>();
}

// Refuses the word PASSWORD in any case, so that SET PASSWORD = ... is not read as an assignment
// to a variable and stays open to the other SET alternatives.
bool TAssignationReceiver::DoMatch(TTokenIterator& iterator) {
    if (iterator.Eof()) return false;
    const auto* word = iterator.Current()->As<TTextToken>();
    return !(word && core::SameText(word->Text(), "PASSWORD")) && TSQLProduction::DoMatch(iterator);
}

void TAssignOperator::DefineRule(TRule& rule) {
    rule.Const("=").Const(":=");
}

void TSpecialSETStatement::DefineRule(TRule& rule) {
    rule.Add<TSetNames>().Add<TSetCharacterSet>().Add<TSetCharSet>();
}

void TSetNames::DefineRule(TRule& rule) {
    rule.ConstSeq("SET NAMES").Add<TIdentifierTerminal>().Add<TCollateClause>(kOptional);
}

void TCollateClause::DefineRule(TRule& rule) {
    rule.Const("COLLATE").Add<TIdentifierTerminal>();
}

void TSetCharacterSet::DefineRule(TRule& rule) {
    rule.ConstSeq("SET CHARACTER SET").Add<TIdentifierTerminal>();
}

void TSetCharSet::DefineRule(TRule& rule) {
    rule.ConstSeq("SET CHARSET").Add<TIdentifierTerminal>();
}

// ---- declarations

void TVariableDeclaration::DefineRule(TRule& rule) {
    // The accessors below count on these positions: DECLARE is child 0, the names child 1, the
    // type child 2 and the default clause child 3. DefineTail may therefore only append.
    rule.Const("DECLARE").Add<commonsql::TIdentifierList>().Add(Builder().DataTypeClass());
    DefineTail(rule);
}

void TVariableDeclaration::DefineTail(TRule& rule) {
    rule.Add<TDefaultValueClause>(kOptional);
}

void TVariableDeclaration::GetNames(rtl::TStringList& list) const {
    // The names come in two shapes, a single identifier or an identifier list, and both are
    // handled. Names are added to what the list already holds.
    const TSymbol* names = ChildOrNone(*this, 1);
    if (!names) return;
    if (names->Is<TIdentifier>())
        list.Add(GetSymbolText(*names));
    else if (const auto* identifiers = dynamic_cast<const commonsql::TIdentifierList*>(names))
        identifiers->GetIdentifiers(list);
}

core::TDatatypeCharacteristics TVariableDeclaration::GetDataType() const {
    const auto* type = dynamic_cast<const TgrmDataType*>(ChildOrNone(*this, 2));
    // Needs a fully matched declaration: without a data type at child 2 there is nothing to
    // return, so this is asserted and not reported to the caller.
    RTL_ASSERT(type != nullptr);
    return type->GetCharacteristics(false);
}

TSymbol* TVariableDeclaration::GetDefaultValue() const {
    // Four children mean that something follows the type. In DECLARE a INT DEFAULT 5 that is the
    // clause, whose child 0 is the keyword DEFAULT and child 1 the expression 5. Without a default
    // the result is null.
    const auto* clause =
        Children().Count() == 4 ? dynamic_cast<const TDefaultValueClause*>(Children()[3]) : nullptr;
    return clause ? ChildOrNone(*clause, 1) : nullptr;
}

void TDefaultValueClause::DefineRule(TRule& rule) {
    rule.Const("DEFAULT").Add<TExpression>();
}

void TConditionDeclaration::DefineRule(TRule& rule) {
    rule.Const("DECLARE").Add<TIdentifierTerminal>().ConstSeq("CONDITION FOR").Add<TgrmConditionValue>();
}

// The reference points into this declaration's own tree, so it must not be kept longer than the
// tree. A declaration without a value breaks the precondition and is asserted.
const TgrmConditionValue& TConditionDeclaration::ConditionValue() const {
    const auto* value = Children().Find<TgrmConditionValue>();
    RTL_ASSERT(value != nullptr);
    return *value;
}

int TConditionDeclaration::GetErrorCode() const {
    return ConditionValue().GetErrorCode();
}

std::string TConditionDeclaration::GetSQLState() const {
    return ConditionValue().GetSQLState();
}

std::string TConditionDeclaration::GetValueText() const {
    // Code 0 stands for a condition given by SQLSTATE. FOR 1062 reads "error code 1062", while FOR
    // SQLSTATE '23000' has code 0 and reads "sqlstate 23000".
    int code = GetErrorCode();
    return code != 0 ? rtl::Format("error code %d", code) : "sqlstate " + GetSQLState();
}

void TgrmConditionValue::DefineRule(TRule& rule) {
    rule.Add<TgrmSQLStateConditionValue>().Add<TgrmErrorCodeConditionValue>();
}

// Gives 0 when the condition is a SQLSTATE value. The number is converted on each call, so the
// EConversionError of ConditionErrorCode can come from here and from the declaration's accessors
// that use it.
int TgrmConditionValue::GetErrorCode() const {
    const auto* code = Children().Find<TgrmErrorCodeConditionValue>();
    return code ? ConditionErrorCode(GetSymbolText(*code)) : 0;
}

std::string TgrmConditionValue::GetSQLState() const {
    const auto* state = Children().Find<TgrmSQLStateConditionValue>();
    return state ? state->GetSQLState() : std::string();
}

void TgrmSQLStateConditionValue::DefineRule(TRule& rule) {
    rule.Const("SQLSTATE").Const("VALUE", kOptional).Add<TSQLStateValue>();
}

std::string TgrmSQLStateConditionValue::GetSQLState() const {
    const auto* value = Children().Find<TSQLStateValue>();
    return value ? core::UnquoteString(GetSymbolText(*value)) : std::string();
}

void TSQLStateValue::DefineRule(TRule& rule) {
    rule.Add<TTextTerminal>();
}

bool TSQLStateValue::DoMatch(TTokenIterator& iterator) {
    if (iterator.Eof()) return false;
    // The token's text includes its quotes: '45000' is five characters and two quotes, which makes
    // 7. A string of another length does not match, so the whole SQLSTATE value fails with it.
    const auto* token = iterator.Current()->As<TQuotedStringToken>();
    return token && token->Text().size() == 7 && TSQLProduction::DoMatch(iterator);
}

void TgrmErrorCodeConditionValue::DefineRule(TRule& rule) {
    // The sign is a token of its own, so a number with a plus needs the separate TPlusErrorCode;
    // ConditionErrorCode strips the sign again.
    rule.Add<TNumericTerminal>().Add<THexadecimalTerminal>().Add<TPlusErrorCode>();
}

void TPlusErrorCode::DefineRule(TRule& rule) {
    rule.Const("+").Add<TNumericTerminal>();
}

void THandlerDeclaration::DefineRule(TRule& rule) {
    // The handler's type must stay child 1, where IsContinue reads it; the conditions and the
    // statement are found by class.
    rule.Const("DECLARE")
        .Add<THandlerTypeClause>()
        .ConstSeq("HANDLER FOR")
        .Add<THandlerConditionValueList>()
        .Add(Builder().StatementClass());
}

std::vector<THandlerCondition> THandlerDeclaration::GetConditions() const {
    const auto* conditions = Children().Find<THandlerConditionValueList>();
    RTL_ASSERT(conditions != nullptr);
    std::vector<THandlerCondition> list;
    conditions->GetConditions(list);
    return list;
}

TStatement* THandlerDeclaration::GetStatement() const {
    return Children().Find<TStatement>();
}

// False stands for EXIT, but also for a declaration that has no type child.
bool THandlerDeclaration::IsContinue() const {
    return core::SameText(ChildText(*this, 1), "CONTINUE");
}

void THandlerTypeClause::DefineRule(TRule& rule) {
    rule.Reserved("CONTINUE").Reserved("EXIT");
}

void THandlerConditionValueList::DefineRule(TRule& rule) {
    rule.Add<THandlerConditionValue>().Const(",").Add<THandlerConditionValueList>();
}

// Flattens the nested list into pairs of kind and text in written order, adding to what the vector
// holds. Duplicates are kept, so a condition written twice gives two entries.
void THandlerConditionValueList::GetConditions(std::vector<THandlerCondition>& list) const {
    for (const THandlerConditionValueList* items = this; items;) {
        if (auto* value = items->Children().Find<THandlerConditionValue>())
            list.push_back({value->GetKind(), value->GetValueText()});
        items = items->Children().Find<THandlerConditionValueList>();
    }
}

void THandlerConditionValue::DefineRule(TRule& rule) {
    rule.Add<TgrmSQLStateConditionValue>()
        .Add<TgrmErrorCodeConditionValue>()
        .Const("SQLWARNING")
        .ConstSeq("NOT FOUND")
        .Const("SQLEXCEPTION")
        .Add<TConditionIdentifier>();
}

// The kind follows from the class of child 0 and, for the keyword alternatives, from its text. A
// node without children counts as a condition name, whose text is then empty.
THandlerConditionKind THandlerConditionValue::GetKind() const {
    const TSymbol* value = ChildOrNone(*this, 0);
    if (!value) return hckConditionName;
    if (value->Is<TgrmSQLStateConditionValue>()) return hckSQLState;
    // Only 0x begins a hexadecimal number: 0X47A is a name to the server.
    if (value->Is<TgrmErrorCodeConditionValue>())
        return GetSymbolText(*value).starts_with("0X") ? hckConditionName : hckErrorCode;
    if (value->Is<TConditionIdentifier>()) return hckConditionName;
    // A keyword phrase reads as its words without blanks.
    std::string text = GetSymbolText(*value);
    if (core::SameText(text, "SQLWARNING")) return hckSQLWarning;
    if (core::SameText(text, "NOTFOUND")) return hckNotFound;
    // By the rule only SQLEXCEPTION is left here. A keyword added to the rule needs its own test
    // above, or it would be reported as SQLEXCEPTION.
    return hckSQLException;
}

std::string THandlerConditionValue::GetValueText() const {
    switch (GetKind()) {
    case hckSQLState:
        // The static cast holds because GetKind returns hckSQLState only after checking the class
        // of child 0.
        return static_cast<const TgrmSQLStateConditionValue*>(Children()[0])->GetSQLState();
    case hckErrorCode:
    case hckConditionName:
        // The text stays as written: 0x10 is not converted to 16. The keyword kinds need no text
        // and get an empty string.
        return ChildText(*this, 0);
    default:
        return {};
    }
}

// ---- cursors

std::string TCursorOperation::GetCursorName() const {
    // OPEN, FETCH and CLOSE hold the name as a TCursorIdentifier, a cursor declaration as a bare
    // TIdentifierTerminal, so both classes are accepted. The targets of a FETCH sit inside their
    // own list child and are not met here.
    for (const TSymbol* child : Children()) {
        if (child->Is<TCursorIdentifier>() || child->Is<TIdentifierTerminal>()) return GetSymbolText(*child);
    }
    return {};
}

void TCursorDeclaration::DefineRule(TRule& rule) {
    rule.Const("DECLARE").Add<TIdentifierTerminal>().ReservedSeq("CURSOR FOR");
    DefineSelect(rule);
}

void TCursorDeclaration::DefineSelect(TRule& rule) {
    rule.Add(Builder().SelectStatementClass());
}

TSelectStatement* TCursorDeclaration::GetSelect() const {
    return Children().Find<TSelectStatement>();
}

void TOpenCursor::DefineRule(TRule& rule) {
    rule.Const("OPEN").Add<TCursorIdentifier>();
}

void TFetchCursor::DefineRule(TRule& rule) {
    rule.Const("FETCH")
        .Add<TgrmFetchOptions>(kOptional)
        .Add<TCursorIdentifier>()
        .Const("INTO")
        .Add<TFetchIntoIdentifierList>();
}

void TFetchCursor::GetTargets(rtl::TStringList& list) const {
    // Adds to the list without clearing it, and leaves it as it is when there is no target list.
    if (auto* targets = Children().Find<TFetchIntoIdentifierList>()) targets->GetIdentifiers(list);
}

void TgrmFetchOptions::DefineRule(TRule& rule) {
    // NEXT is taken only together with FROM: FETCH FROM c and FETCH NEXT FROM c both fit, but NEXT
    // alone does not form the options.
    rule.Const("NEXT", kOptional).Const("FROM");
}

void TCloseCursor::DefineRule(TRule& rule) {
    rule.Const("CLOSE").Add<TCursorIdentifier>();
}

void TCursorIdentifier::DefineRule(TRule& rule) {
    rule.Add<TIdentifierTerminal>();
}

void TConditionIdentifier::DefineRule(TRule& rule) {
    rule.Add<TIdentifierTerminal>();
}

// ---- IF and CASE

void TIFStatement::DefineRule(TRule& rule) {
    // The THEN list must stay child 3, after IF, the condition and THEN, because GetThenStatements
    // reads it by position. The optional parts behind it are found by class.
    rule.Const("IF")
        .Add<TExpression>()
        .Const("THEN")
        .Add<TStatementList>()
        .Add<TELSEIFChain>(kOptional)
        .Add<TELSEBlock>(kOptional)
        .ConstSeq("END IF");
}

TStatementList* TIFStatement::GetThenStatements() const {
    return dynamic_cast<TStatementList*>(ChildOrNone(*this, 3));
}

TELSEIFChain* TIFStatement::GetElseIfChain() const {
    return Children().Find<TELSEIFChain>();
}

TStatementList* TIFStatement::GetElseStatements() const {
    const auto* block = Children().Find<TELSEBlock>();
    // Null when there is no ELSE. In the block, child 0 is the keyword and child 1 the list.
    return block ? dynamic_cast<TStatementList*>(ChildOrNone(*block, 1)) : nullptr;
}

void TELSEIFChain::DefineRule(TRule& rule) {
    // Every further ELSEIF is nested in the one before it. Start with the statement's
    // GetElseIfChain and follow GetNext until it returns null to visit the branches in written
    // order.
    rule.Const("ELSEIF").Add<TExpression>().Const("THEN").Add<TStatementList>().Add<TELSEIFChain>(kOptional);
}

TStatementList* TELSEIFChain::GetStatements() const {
    return dynamic_cast<TStatementList*>(ChildOrNone(*this, 3));
}

TELSEIFChain* TELSEIFChain::GetNext() const {
    return Children().Find<TELSEIFChain>();
}

void TELSEBlock::DefineRule(TRule& rule) {
    rule.Const("ELSE").Add<TStatementList>();
}

void TCaseStatement::DefineRule(TRule& rule) {
    rule.Const("CASE")
        .Add<TExpression>(kOptional)
        .Add<TCaseStatementWhenChain>()
        .Add<TCaseStatementElse>(kOptional)
        .ConstSeq("END CASE");
}

// CASE x WHEN ... has a selector and CASE WHEN ... has none, so callers must expect null.
TExpression* TCaseStatement::GetSelector() const {
    return static_cast<TExpression*>(Children().Find(TExpression::StaticClass(), true));
}

TCaseStatementWhenChain* TCaseStatement::GetWhenChain() const {
    return Children().Find<TCaseStatementWhenChain>();
}

TCaseStatementElse* TCaseStatement::GetElse() const {
    return Children().Find<TCaseStatementElse>();
}

void TCaseStatementWhenChain::DefineRule(TRule& rule) {
    // Nested like the ELSEIF chain: the next WHEN is the last child of this one, and GetNext
    // returns null at the end.
    rule.Const("WHEN").Add<TExpression>().Const("THEN").Add<TStatementList>().Add<TCaseStatementWhenChain>(
        kOptional);
}

TExpression* TCaseStatementWhenChain::GetCondition() const {
    return static_cast<TExpression*>(Children().Find(TExpression::StaticClass(), true));
}

TStatementList* TCaseStatementWhenChain::GetStatements() const {
    return Children().Find<TStatementList>();
}

TCaseStatementWhenChain* TCaseStatementWhenChain::GetNext() const {
    return Children().Find<TCaseStatementWhenChain>();
}

void TCaseStatementElse::DefineRule(TRule& rule) {
    // Unlike the ELSE of an IF, this one may be empty. GetStatements can then return null although
    // the CASE does have an ELSE.
    rule.Const("ELSE").Add<TStatementList>(kOptional);
}

TStatementList* TCaseStatementElse::GetStatements() const {
    return Children().Find<TStatementList>();
}

// ---- loops and blocks

std::string TLabeledStatement::GetLabel() const {
    // Child 0 is the label only if one was written; otherwise it is the statement's keyword, the
    // cast fails and the label is empty. Within the label, child 0 is the name and child 1 the
    // colon.
    const auto* label = dynamic_cast<const TBeginLabel*>(ChildOrNone(*this, 0));
    return label ? ChildText(*label, 0) : std::string();
}

TStatementList* TLabeledStatement::GetStatements() const {
    // A label in front shifts the other children by one, so the list is found by class and not by
    // position. An empty BEGIN ... END has no list and gives null.
    return Children().Find<TStatementList>();
}

void TLoopStatement::DefineRule(TRule& rule) {
    rule.Add<TBeginLabel>(kOptional)
        .Const("LOOP")
        .Add<TStatementList>()
        .ConstSeq("END LOOP")
        .Add<TEndLabel>(kOptional);
}

void TRepeatStatement::DefineRule(TRule& rule) {
    rule.Add<TBeginLabel>(kOptional)
        .Const("REPEAT")
        .Add<TStatementList>()
        .Const("UNTIL")
        .Add<TExpression>()
        .ConstSeq("END REPEAT")
        .Add<TEndLabel>(kOptional);
}

TExpression* TRepeatStatement::GetCondition() const {
    return static_cast<TExpression*>(Children().Find(TExpression::StaticClass(), true));
}

void TWhileStatement::DefineRule(TRule& rule) {
    rule.Add<TBeginLabel>(kOptional)
        .Const("WHILE")
        .Add<TExpression>()
        .Const("DO")
        .Add<TStatementList>()
        .ConstSeq("END WHILE")
        .Add<TEndLabel>(kOptional);
}

TExpression* TWhileStatement::GetCondition() const {
    return static_cast<TExpression*>(Children().Find(TExpression::StaticClass(), true));
}

void TBlockStatement::DefineRule(TRule& rule) {
    // The statement list is optional, so BEGIN END is a valid block. With a tolerant grammar END
    // may be missing too; HasEnd tells the two cases apart.
    rule.Add<TBeginLabel>(kOptional)
        .Const("BEGIN")
        .Add<TStatementList>(kOptional)
        .Const("END", !GetGrammar()->Tolerant())
        .Add<TEndLabel>(kOptional);
}

bool TBlockStatement::HasEnd() const {
    // Looks only at the block's own children, so the END of a nested block does not count for the
    // outer one.
    for (const TSymbol* child : Children()) {
        const auto* keyword = dynamic_cast<const TConstantTerminal*>(child);
        if (keyword && core::SameText(keyword->Text(), "END")) return true;
    }
    return false;
}

void TBeginLabel::DefineRule(TRule& rule) {
    rule.Add<TIdentifierTerminal>().Const(":");
}

bool TBeginLabel::DoMatch(TTokenIterator& iterator) {
    if (iterator.Eof()) return false;
    // Looks past the current token for a colon before the rule is tried, without moving the
    // iterator. In L1: LOOP the colon follows L1 and the label can match; a statement that merely
    // begins with a word is turned away here.
    const TCompositeToken& tokens = iterator.Tokens();
    const int next = NextSignificant(tokens, iterator.Position() + 1);
    if (next >= tokens.Count()) return false;
    // A cursor records every try, the ':' too.
    const TToken& colon = *tokens.At(next);
    if (!colon.Is<TCursorToken>() && !TConstantTerminal::TextMatches(colon, ":")) return false;
    return TSQLProduction::DoMatch(iterator);
}

void TEndLabel::DefineRule(TRule& rule) {
    rule.Add<TIdentifierTerminal>();
}

bool TEndLabel::DoMatch(TTokenIterator& iterator) {
    // The closing label is compared with the opening one through the owner, whose label must
    // already be its child 0 at this point. Without an opening label, or with a different name,
    // nothing matches: in a: LOOP ... END LOOP b the b is left unread.
    const TProduction* owner = Owner();
    const auto* label = owner ? dynamic_cast<const TBeginLabel*>(ChildOrNone(*owner, 0)) : nullptr;
    if (!label || iterator.Eof() || !SameLabel(iterator.Current()->GetText(), ChildText(*label, 0)))
        return false;
    return TSQLProduction::DoMatch(iterator);
}

void TLeaveStatement::DefineRule(TRule& rule) {
    // Only the form is matched; whether an enclosing statement bears this label is not tested
    // here.
    rule.Const("LEAVE").Add<TIdentifierTerminal>();
}

void TIterateStatement::DefineRule(TRule& rule) {
    rule.Const("ITERATE").Add<TIdentifierTerminal>();
}

// ---- CALL, RETURN, DO

void TRoutineCallStatement::DefineRule(TRule& rule) {
    rule.Const("CALL").Add<TProcedureIdentifier>().Add<TgrmRoutineParameters>(kOptional);
}

// Adds the argument expressions to the vector, which must not be null. CALL p and CALL p() both
// add nothing, the first for lack of parentheses, the second for lack of an expression list.
void TRoutineCallStatement::GetArguments(std::vector<TExpression*>* destination) const {
    RTL_ASSERT(destination != nullptr);
    if (auto* parameters = Children().Find<TgrmRoutineParameters>()) parameters->GetArguments(destination);
}

void TgrmRoutineParameters::DefineRule(TRule& rule) {
    rule.Const("(").Add<TExpressionList>(kOptional).Const(")");
}

void TgrmRoutineParameters::GetArguments(std::vector<TExpression*>* destination) const {
    RTL_ASSERT(destination != nullptr);
    if (auto* arguments = Children().Find<TExpressionList>()) arguments->GetExpressions(destination);
}

void TReturnStatement::DefineRule(TRule& rule) {
    rule.Const("RETURN").Add<TExpression>();
}

void TgrmDoStatement::DefineRule(TRule& rule) {
    rule.Const("DO").Add<TExpression>();
}

// ---- statements the server runs as written

void TgrmSimpleCreateTableAsSelectStatement::DefineRule(TRule& rule) {
    // The rule has no place for column definitions between the name and the select. A CREATE TABLE
    // with them does not fit here, but CREATE is also an opening word of TgrmDishonestStatement.
    rule.Const("CREATE")
        .ConstSeq("OR REPLACE", kOptional)
        .Const("TEMPORARY", kOptional)
        .Const("TABLE")
        .ConstSeq("IF NOT EXISTS", kOptional)
        .Add<TIdentifier>()
        .ConstOr("IGNORE REPLACE", kOptional)
        .Const("AS", kOptional)
        .Add(Builder().SelectStatementClass());
}

void TgrmDishonestStatement::DefineRule(TRule& rule) {
    // Only the opening words are matched against a rule; the second child keeps the tokens after
    // them unparsed up to the delimiter.
    rule.Add<TgrmDishonestStatementEntry>().Add<TgrmTakeAllUntilStatementDelimiter>();
}

bool TgrmDishonestStatement::IsUse() const {
    return core::SameText(ChildText(*this, 0), "USE");
}

bool TgrmDishonestStatement::IsSetStatement() const {
    // Goes down two levels: child 0 is the entry, whose own child 0 is the pass-through SET if
    // there is one. In that node child 0 is the word SET and child 1 the head, so SET STATEMENT
    // ... gives true and SET GLOBAL ... false.
    const auto* entry = dynamic_cast<const TProduction*>(ChildOrNone(*this, 0));
    const auto* set = entry ? dynamic_cast<const TProduction*>(ChildOrNone(*entry, 0)) : nullptr;
    return set && set->Is<TgrmPassThroughSet>() && core::SameText(ChildText(*set, 1), "STATEMENT");
}

bool TgrmDishonestStatement::ReturnsResult() const {
    // Compares the whole text of the entry, not the rest of the statement: SHOW TABLES has the
    // entry SHOW and gives true, DROP TABLE t has DROP and gives false.
    std::string entry = ChildText(*this, 0);
    for (const char* word :
         {"SHOW", "ANALYZE", "CHECK", "CHECKSUM", "OPTIMIZE", "REPAIR", "EXPLAIN", "DESCRIBE", "DESC"}) {
        if (core::SameText(entry, word)) return true;
    }
    return false;
}

void TgrmExplainStatement::DefineRule(TRule& rule) {
    // The explained statement is parsed in full here. EXPLAIN, DESCRIBE, DESC and ANALYZE are also
    // pass-through entries, which can take a text that does not fit this rule.
    rule.Add<TgrmExplainKeyword>().Add<TgrmExplainOption>(kOptional).Add(Builder().SQLStatementClass());
}

void TgrmValuesStatement::DefineRule(TRule& rule) {
    // Only the opening VALUES clause is parsed; whatever follows it is kept as plain tokens.
    rule.Add<TInsertValuesClause>().Add<TgrmTakeAllUntilStatementDelimiter>();
}

void TgrmExplainKeyword::DefineRule(TRule& rule) {
    rule.Const("EXPLAIN").Const("DESCRIBE").Const("DESC").Const("ANALYZE");
}

void TgrmExplainOption::DefineRule(TRule& rule) {
    rule.Const("EXTENDED").Const("PARTITIONS").Add<TgrmExplainFormat>();
}

void TgrmExplainFormat::DefineRule(TRule& rule) {
    rule.Const("FORMAT").Const("=").Add<TIdentifierTerminal>();
}

void TgrmServerSetStatement::DefineRule(TRule& rule) {
    rule.Const("SET").Add<TgrmServerSetList>().Add<TgrmTakeAllUntilStatementDelimiter>();
}

void TgrmServerSetList::DefineRule(TRule& rule) {
    rule.Add<TgrmServerSetItem>().Const(",").Add<TgrmServerSetList>();
}

void TgrmServerSetItem::DefineRule(TRule& rule) {
    rule.Add<TgrmServerSetScope>(kOptional).Add<TgrmServerSetName>().Add<TAssignOperator>().Add(
        Builder().ExpressionClass());
}

void TgrmServerSetName::DefineRule(TRule& rule) {
    // The name is one token of whatever kind, or two joined by a dot, as in a.b.
    rule.Add<TAnyTokenTerminal>().Add<TgrmServerSetNamePart>(kOptional);
}

void TgrmServerSetNamePart::DefineRule(TRule& rule) {
    rule.Const(".").Add<TAnyTokenTerminal>();
}

void TgrmServerSetScope::DefineRule(TRule& rule) {
    rule.Const("GLOBAL").Const("SESSION").Const("LOCAL");
}

void TgrmPrepareStatement::DefineRule(TRule& rule) {
    // The source is parsed as an expression. PREPARE is also a pass-through entry, so a text that
    // does not fit this rule can still match there.
    rule.Const("PREPARE")
        .Add<TAnyTokenTerminal>()
        .Const("FROM")
        .Add(Builder().ExpressionClass())
        .Add<TgrmTakeAllUntilStatementDelimiter>();
}

void TgrmExecuteStatement::DefineRule(TRule& rule) {
    rule.Const("EXECUTE")
        .Add<TgrmExecuteSource>()
        .Add<TgrmExecuteUsing>(kOptional)
        .Add<TgrmTakeAllUntilStatementDelimiter>();
}

void TgrmExecuteSource::DefineRule(TRule& rule) {
    // The IMMEDIATE form stands first because the second alternative takes any token and would
    // read the word IMMEDIATE as a prepared statement's name.
    rule.Add<TgrmExecuteImmediate>().Add<TAnyTokenTerminal>();
}

void TgrmExecuteImmediate::DefineRule(TRule& rule) {
    rule.Const("IMMEDIATE").Add(Builder().ExpressionClass());
}

void TgrmExecuteUsing::DefineRule(TRule& rule) {
    rule.Const("USING").Add<TExpressionList>();
}

void TgrmDishonestStatementEntry::DefineRule(TRule& rule) {
    rule.Add<TgrmPassThroughSet>();
    for (const char* entry : {"SHOW",
                              "CREATE",
                              "DROP",
                              "ALTER",
                              "TRUNCATE",
                              "PREPARE",
                              "EXECUTE",
                              "DEALLOCATE PREPARE",
                              "START TRANSACTION",
                              "COMMIT",
                              "ROLLBACK",
                              "SAVEPOINT",
                              "RELEASE SAVEPOINT",
                              "LOCK TABLES",
                              "UNLOCK TABLES",
                              "ANALYZE",
                              "CHECK",
                              "CHECKSUM",
                              "OPTIMIZE",
                              "REPAIR",
                              "KILL",
                              "USE",
                              "FLUSH",
                              "HELP",
                              "GRANT",
                              "REVOKE",
                              "RENAME",
                              "LOAD",
                              "EXPLAIN",
                              "DESCRIBE",
                              "DESC"}) {
        std::string_view words = entry;
        // An entry with a blank, such as LOCK TABLES, is several tokens and has to be added as a
        // sequence of words.
        words.find(' ') == std::string_view::npos ? rule.Const(words) : rule.ConstSeq(words);
    }
}

namespace {

// The returned function keeps a reference to the tokens, so it must not outlive them. An index at
// or past the end gives false, which lets callers step forward without testing for the end first;
// a negative index is not caught.
auto WordAt(const TCompositeToken& tokens) {
    return [&tokens](int index, std::string_view word) {
        return index < tokens.Count() && TConstantTerminal::TextMatches(*tokens.At(index), word);
    };
}

// From `index`, past a definer (a few tokens: CURRENT_USER(), `user`@`host`) to the word that names
// what is defined; the index itself when it is no DEFINER.
int PastDefiner(const TCompositeToken& tokens, int index) {
    const auto isWord = WordAt(tokens);
    if (!isWord(index, "DEFINER")) return index;
    const auto isKind = [&](int at) {
        // AGGREGATE is among the stop words because both callers step over it themselves.
        return std::ranges::any_of(
            std::initializer_list<std::string_view>{"PROCEDURE", "FUNCTION", "AGGREGATE", "TRIGGER", "EVENT"},
            [&](std::string_view kind) { return isWord(at, kind); });
    };
    // The limit keeps a broken definer from scanning the whole text. With each sign a token of its
    // own, DEFINER = CURRENT_USER() PROCEDURE takes five steps. If no such word turns up, the
    // index where the scan stopped is returned, and the callers test the word there again.
    for (int scanned = 0; scanned < 8 && index < tokens.Count() && !isKind(index); ++scanned)
        index = NextSignificant(tokens, index + 1);
    return index;
}

// Whether the tokens from `at` on start a routine definition: CREATE [DEFINER = user] [AGGREGATE]
// PROCEDURE | FUNCTION name "(" (a loadable function has no parentheses). Only the words are looked
// at, so that a definition the grammar cannot read is still one.
bool StartsRoutineDefinition(const TCompositeToken& tokens, int at) {
    const auto isWord = WordAt(tokens);
    const auto next = [&](int index) { return NextSignificant(tokens, index + 1); };
    if (!isWord(at, "CREATE")) return false;
    int index = PastDefiner(tokens, next(at));
    if (isWord(index, "AGGREGATE")) index = next(index);
    if (!isWord(index, "PROCEDURE") && !isWord(index, "FUNCTION")) return false;
    // The name, qualified or with IF NOT EXISTS, up to its parameters.
    for (int scanned = 0; scanned < 7 && index < tokens.Count(); ++scanned) {
        // The limit of seven steps just covers the longest form: IF, NOT, EXISTS, db, the dot, p
        // and the parenthesis, when the dot is a token of its own.
        index = next(index);
        if (isWord(index, "(")) return true;
        // CREATE FUNCTION f RETURNS ... reaches RETURNS before any parenthesis, so it is a
        // loadable function and not a routine with a body.
        if (isWord(index, ";") || isWord(index, "RETURNS")) return false;
    }
    return false;
}

} // namespace

// Judges the text by its first significant words only. Unlike StartsRoutineDefinition it accepts
// triggers and events too and asks for no parameter list, so a loadable function also counts.
bool DefinesStoredProgram(const TCompositeToken& tokens) {
    const auto isWord = WordAt(tokens);
    const auto next = [&](int index) { return NextSignificant(tokens, index + 1); };
    int index = NextSignificant(tokens, 0);
    if (!isWord(index, "CREATE")) return false;
    index = next(index);
    // Steps over the pair only when both words are there; the inner call moves from OR to REPLACE
    // and the outer one to the word after it.
    if (isWord(index, "OR") && isWord(next(index), "REPLACE")) index = next(next(index));
    index = PastDefiner(tokens, index);
    if (isWord(index, "AGGREGATE")) index = next(index);
    return isWord(index, "PROCEDURE") || isWord(index, "FUNCTION") || isWord(index, "TRIGGER") ||
           isWord(index, "EVENT");
}

bool TgrmDishonestStatementEntry::DoMatch(TTokenIterator& iterator) {
    // CREATE is one of the entries, and the tokens after an entry are taken only up to the first
    // semicolon. Without this test CREATE PROCEDURE p() BEGIN SELECT 1; END could match here and
    // be cut after SELECT 1.
    if (iterator.Eof() || StartsRoutineDefinition(iterator.Tokens(), iterator.Position())) return false;
    return TSQLProduction::DoMatch(iterator);
}

void TgrmPassThroughSet::DefineRule(TRule& rule) {
    rule.Const("SET").Add<TgrmPassThroughSetHead>();
}

void TgrmPassThroughSetHead::DefineRule(TRule& rule) {
    // TgrmDishonestStatement::IsSetStatement compares the text of this node with STATEMENT, so
    // that word must remain an alternative of its own.
    rule.Const("GLOBAL")
        .Const("SESSION")
        .Const("LOCAL")
        .Add<TgrmSystemVariableTerminal>()
        .Const("PASSWORD")
        .Const("TRANSACTION")
        .Const("ROLE")
        .Const("STATEMENT")
        .Add<TgrmPassThroughSetCharset>();
}

void TgrmPassThroughSetCharset::DefineRule(TRule& rule) {
    rule.Add<TgrmCharsetKeyword>().Add<TgrmCharsetName>();
}

void TgrmCharsetKeyword::DefineRule(TRule& rule) {
    rule.Const("NAMES").ConstSeq("CHARACTER SET").Const("CHARSET");
}

void TgrmCharsetName::DefineRule(TRule& rule) {
    // Wider than TSetNames, which takes only an identifier terminal: here a string literal or
    // DEFAULT will do as well.
    rule.Add<TStringTerminal>().Add<TIdentifierTerminal>().Const("DEFAULT");
}

bool TgrmSystemVariableTerminal::Accepts(const TToken& token) const {
    const auto* variable = token.As<TUserVariableToken>();
    // Both kinds of variable arrive as the same token class, and the text tells them apart: @@x is
    // accepted, @x is not.
    return variable && variable->Text().starts_with("@@");
}

bool TgrmTakeAllUntilStatementDelimiter::DoMatch(TTokenIterator& iterator) {
    // Drops the children of an earlier attempt, since matching again would otherwise add the
    // tokens a second time.
    ClearChildren();
    while (!iterator.Eof() && !IsDelimiter(*iterator.Current())) {
        auto* token = ParserFactory().CreateSymbol<TAnyTokenTerminal>(this);
        if (!Match(*token, iterator)) break;
        AddChild(token);
    }
    // Succeeds even when no token was taken, so a statement that consists only of its opening
    // words, such as COMMIT, still matches.
    return true;
}

bool TgrmTakeAllUntilStatementDelimiter::IsDelimiter(const TToken& token) const {
    // The delimiter itself is not consumed and stays for the enclosing rule. The whole token must
    // be a semicolon, so one inside a quoted string does not end the statement.
    return token.Is<TEOFToken>() || token.Is<TCursorToken>() || token.GetText() == ";";
}

} // namespace parser
