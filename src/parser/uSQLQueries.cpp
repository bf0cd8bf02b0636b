/*
 * Defines the grammar rules for queries: WITH, union chains, SELECT with its clauses, table
 * references and joins, windows and LIMIT. Each DefineRule fills a rule with the parts of its
 * production, and the productions refer to one another by class, often recursively. A part added
 * through Builder() gets its class from the object builder, which may supply a different
 * production, whereas Add with a template argument fixes the class. The same calls describe
 * sequences, alternatives and comma lists. A few DoMatch overrides look at tokens first to refuse
 * words that belong to a following clause, and small getters read names and aliases back from the
 * matched children.
 */
#include "parser/uSQLQueries.h"

#include "core/uStringUtils.h"
#include "parser/uCommonSQLGrammar.h"

namespace parser {

// ---- SELECT and the union chain

void TSelectStatement::DefineRule(TRule& rule) {
    // The order clause stands outside the union chain, so in "SELECT a FROM t UNION SELECT b FROM
    // u ORDER BY 1" it belongs to the whole chain. A branch can have its own ordering only inside
    // parentheses, as a sub-select.
    rule.Add<TWithClause>(kOptional)
        .Add(Builder().UnionChainClass())
        .Add(Builder().OrderClauseClass(), kOptional);
}

// ---- common table expressions

void TWithClause::DefineRule(TRule& rule) {
    rule.Reserved("WITH").Const("RECURSIVE", kOptional).Add<TCommonTableList>();
}

void TCommonTableList::DefineRule(TRule& rule) {
    rule.Add<TCommonTable>().Const(",").Add<TCommonTableList>();
}

void TCommonTable::DefineRule(TRule& rule) {
    rule.Add<TCommonTableName>().Add<TCommonTableColumns>(kOptional).Reserved("AS").Add(
        Builder().SubSelectStatementClass());
}

// Finds the name by its class, which is why TCommonTableName is a production of its own around a
// single identifier. Returns an empty string if there is no such child.
std::string TCommonTable::GetName() const {
    const auto* name = Children().Find<TCommonTableName>();
    return name ? GetSymbolText(*name) : std::string();
}

void TCommonTableName::DefineRule(TRule& rule) {
    rule.Add<TIdentifierTerminal>();
}

void TCommonTableColumns::DefineRule(TRule& rule) {
    rule.Const("(").Add<commonsql::TIdentifierList>().Const(")");
}

// The chain recurses to the right through its tail: "a UNION b EXCEPT c" becomes a with a tail of
// UNION and the chain "b EXCEPT c". The nesting follows the written order alone, so the tree
// expresses no precedence between the operators.
void TUnionChain::DefineRule(TRule& rule) {
    rule.Add<TUnionSubSelect>().Add<TUnionChainTail>(kOptional);
}

void TUnionSubSelect::DefineRule(TRule& rule) {
    rule.Add<TSelectStatementHead>().Add(Builder().SubSelectStatementClass());
}

void TUnionChainTail::DefineRule(TRule& rule) {
    rule.Add<TUnionOperator>().Add<TUnionChain>();
}

void TUnionOperator::DefineRule(TRule& rule) {
    rule.Add(Builder().UnionOperatorTypeClass()).Add<TUnionRestriction>(kOptional);
}

void TUnionOperatorType::DefineRule(TRule& rule) {
    rule.Reserved("UNION").Reserved("INTERSECT").Reserved("EXCEPT");
}

void TUnionRestriction::DefineRule(TRule& rule) {
    rule.Reserved("ALL").Reserved("DISTINCT");
}

// Only the column list is required after SELECT, so "SELECT 1" matches. The optional clauses are
// accepted in this order only, with INTO directly after the columns.
void TSelectStatementHead::DefineRule(TRule& rule) {
    const TCommonObjectBuilder& builder = Builder();
    rule.Reserved("SELECT")
        .Add(builder.ColumnsClass())
        .Add<TIntoClause>(kOptional)
        .Add(builder.FromClauseClass(), kOptional)
        .Add(builder.WhereClauseClass(), kOptional)
        .Add(builder.GroupClauseClass(), kOptional)
        .Add(builder.HavingClauseClass(), kOptional)
        .Add<TWindowClause>(kOptional);
}

void TIntoClause::DefineRule(TRule& rule) {
    rule.Reserved("INTO").Add<TIdentifierList>();
}

void TSubSelectStatement::DefineRule(TRule& rule) {
    rule.Const("(").Add(Builder().SelectStatementClass()).Const(")");
}

// ---- columns and aliases

void TColumns::DefineRule(TRule& rule) {
    rule.Add(Builder().RestrictionClass(), kOptional).Add<TColumnList>();
}

void TSimpleRestriction::DefineRule(TRule& rule) {
    rule.Add(Builder().RestrictionValueClass());
}

void TSimpleRestrictionValue::DefineRule(TRule& rule) {
    rule.Reserved("DISTINCT").Reserved("ALL");
}

void TColumnList::DefineRule(TRule& rule) {
    rule.Add<TColumnItem>().Const(",").Add<TColumnList>();
}

// Four alternatives: an expression with AS and a string alias, one directly followed by a quoted
// alias, one with an optional identifier alias, and a lone star. An expression without alias
// matches through the third, the only one of the expression forms whose alias may be absent.
void TColumnItem::DefineRule(TRule& rule) {
    rule.Add<TColumnItem_Sub_2>().Add<TColumnItem_Sub_3>().Add<TColumnItem_Sub_1>().Const("*");
}

void TColumnItem_Sub_2::DefineRule(TRule& rule) {
    rule.Add<TColumnSource>().Reserved("AS").Add(Builder().StringLiteralClass());
}

void TColumnItem_Sub_3::DefineRule(TRule& rule) {
    rule.Add<TColumnSource>().Add<TQuotedColumnAlias>();
}

void TQuotedColumnAlias::DefineRule(TRule& rule) {
    rule.Add(Builder().StringLiteralClass());
}

// Lets an alias without AS start only at a quoted string token. The end of input is tested first,
// since there is no current token to inspect there, and the test itself does not move the
// iterator.
bool TQuotedColumnAlias::DoMatch(TTokenIterator& iterator) {
    return !iterator.Eof() && iterator.Current()->Is<TQuotedStringToken>() &&
           TSQLProduction::DoMatch(iterator);
}

void TColumnItem_Sub_1::DefineRule(TRule& rule) {
    rule.Add<TColumnSource>().Add<TAliasIdOpt>(kOptional);
}

void TColumnSource::DefineRule(TRule& rule) {
    rule.Add<TExpression>();
}

void TAliasIdOpt::DefineRule(TRule& rule) {
    rule.Add<TAliasId>();
}

// Goes through the TAliasId child to the identifier inside it, so "AS b" and plain "b" both give
// "b" without the keyword. TAliasIdentifier is a TIdentifier and is found as one. A missing child
// gives an empty string.
std::string TAliasIdOpt::GetAlias() const {
    const auto* alias = Children().IsEmpty() ? nullptr : dynamic_cast<const TAliasId*>(Children()[0]);
    if (!alias) return {};
    const TIdentifier* name = FindChildSymbol<TIdentifier>(*alias);
    return name ? GetSymbolText(*name) : std::string();
}

// Refuses tokens that must not become an alias before handing over to the ordinary identifier
// match. Number, hexadecimal and binary tokens are refused outright, the word WINDOW only where it
// opens a window clause.
bool TAliasIdentifier::DoMatch(TTokenIterator& iterator) {
    if (iterator.Eof()) return false;
    const TToken* token = iterator.Current();
    if (token->Is<TNumericToken>() || token->Is<THexadecimalToken>() || token->Is<TBinaryToken>())
        return false;
    const auto* word = token->As<TTextToken>();
    if (word && core::SameText(word->Text(), "WINDOW")) {
        // WINDOW name AS: the clause, not an alias.
        const TCompositeToken& tokens = iterator.Tokens();
        // Looks ahead by token index, so the iterator stays where it is whatever the outcome. In
        // "FROM t WINDOW w AS (...)" the two steps land on w and AS, and the alias is refused; in
        // "FROM t window WHERE x" the second lands on x, and window is taken as the alias of t.
        const int name = NextSignificant(tokens, iterator.Position() + 1);
        const int as = NextSignificant(tokens, name + 1);
        // The index is compared with the token count before At is called, because the statement
        // may end within the two tokens after WINDOW.
        if (as < tokens.Count() && TConstantTerminal::TextMatches(*tokens.At(as), "AS")) return false;
    }
    return TIdentifier::DoMatch(iterator);
}

void TAliasId::DefineRule(TRule& rule) {
    rule.Reserved("AS", kOptional).Add<TAliasIdentifier>();
}

// INTO and the USING join condition share this list, so a change here affects both. Its items may
// be plain identifiers or aliased expressions.
void TIdentifierList::DefineRule(TRule& rule) {
    rule.Add<TIdentifierListItem>().Const(",").Add<TIdentifierList>();
}

void TIdentifierListItem::DefineRule(TRule& rule) {
    rule.Add(Builder().IdentifierClass()).Add<TExpressionAlias>();
}

void TExpressionAlias::DefineRule(TRule& rule) {
    rule.Add<TExpression>().Reserved("AS", kOptional).Add(Builder().IdentifierClass());
}

// ---- FROM and table references

void TStandardFromClause::DefineRule(TRule& rule) {
    rule.Reserved("FROM").Add<TFromTableReferenceList>();
}

void TFromTableReferenceList::DefineRule(TRule& rule) {
    rule.Add(Builder().FromTableReferenceClass()).Const(",").Add<TFromTableReferenceList>();
}

void TFromTableReference::DefineRule(TRule& rule) {
    rule.Add<TTableReference>();
}

void TTableReferenceList::DefineRule(TRule& rule) {
    rule.Add(Builder().TableReferenceClass()).Const(",").Add<TTableReferenceList>();
}

// Either a table factor with at least one join or a lone factor. The first child is thus a
// TJoinedTable in one case and a table factor in the other, which
// TOuterJoinVariant::GetTableFactor relies on.
void TTableReference::DefineRule(TRule& rule) {
    rule.Add<TJoinedTable>().Add(Builder().TableFactorClass());
}

void TJoinedTable::DefineRule(TRule& rule) {
    rule.Add(Builder().TableFactorClass()).Add<TJoinChain>();
}

void TJoinChain::DefineRule(TRule& rule) {
    rule.Add(Builder().JoinClass()).Add<TJoinChain>(kOptional);
}

// Alternatives: a named table, a sub-select with its alias, and a parenthesised list of table
// references. The last two both begin with an opening parenthesis and differ in what follows it.
void TTableFactor::DefineRule(TRule& rule) {
    rule.Add(Builder().NamedTableFactorClass()).Add<TTableFactor_04>().Add<TTableFactor_03>();
}

void TTableFactor_01::DefineRule(TRule& rule) {
    rule.Add<TTableIdentifier>().Add(Builder().AliasClass(), kOptional);
}

// Reads the first child without a check, as the rule requires a table identifier there. Call it
// only on a production that has been matched.
std::string TTableFactor_01::GetTableName() const {
    return GetSymbolText(*Children()[0]);
}

// Two children mean that the optional alias was written: "orders o" gives "o", "orders" alone an
// empty string. An alias production that is not a TAliasIdOpt also gives an empty string.
std::string TTableFactor_01::GetAlias() const {
    if (Children().Count() != 2) return {};
    const auto* alias = dynamic_cast<const TAliasIdOpt*>(Children()[1]);
    return alias ? alias->GetAlias() : std::string();
}

void TTableFactor_03::DefineRule(TRule& rule) {
    rule.Const("(").Add<TTableReferenceList>().Const(")");
}

void TTableFactor_04::DefineRule(TRule& rule) {
    rule.Add<TSubSelectStatement>().Reserved("AS", kOptional).Add<TValue>();
}

std::string TTableFactor_04::GetAlias() const {
    const TValue* alias = Children().Find<TValue>();
    return alias ? GetSymbolText(*alias) : std::string();
}

// The sub-select's children are the opening parenthesis, the select statement and the closing
// parenthesis, so index 1 yields the query alone: "(SELECT a FROM t) x" gives "SELECT a FROM t".
// With fewer children than that index needs, the result is empty.
std::string TTableFactor_04::GetSelectText() const {
    const auto* select = Children().IsEmpty() ? nullptr : dynamic_cast<const TProduction*>(Children()[0]);
    if (!select || select->Children().Count() <= 1) return {};
    return GetSourceText(*select->Children()[1], false, true);
}

// ---- joins

TTableFactor* TJoinVariant::GetTableFactor() const {
    return Children().Find<TTableFactor>();
}

void TInnerJoinVariant::DefineRule(TRule& rule) {
    rule.ReservedOr("INNER CROSS", kOptional)
        .Reserved("JOIN")
        .Add(Builder().TableFactorClass())
        .Add(Builder().JoinConditionClass(), kOptional);
}

// The joined side is a whole table reference and the condition is required, so joins can nest: in
// "a LEFT JOIN b LEFT JOIN c ON y ON x", the reference is "b LEFT JOIN c ON y" and "ON x" belongs
// to the outer join. The join type may be left out.
void TOuterJoinVariant::DefineRule(TRule& rule) {
    rule.Add(Builder().JoinTypeClass(), kOptional)
        .Reserved("JOIN")
        .Add(Builder().TableReferenceClass())
        .Add(Builder().JoinConditionClass());
}

// Looks one level down, into the table reference. When that reference is itself a joined table,
// its first child is no table factor, the cast fails and the result is null, so callers must check
// it.
TTableFactor* TOuterJoinVariant::GetTableFactor() const {
    const auto* reference = Children().Find<TTableReference>();
    if (!reference || reference->Children().IsEmpty()) return nullptr;
    return dynamic_cast<TTableFactor*>(reference->Children()[0]);
}

void TNaturalJoinVariant::DefineRule(TRule& rule) {
    rule.Reserved("NATURAL")
        .Add(Builder().JoinTypeClass(), kOptional)
        .Reserved("JOIN")
        .Add(Builder().TableFactorClass());
}

void TJoin::DefineRule(TRule& rule) {
    const TCommonObjectBuilder& builder = Builder();
    rule.Add(builder.InnerJoinVariantClass())
        .Add(builder.OuterJoinVariantClass())
        .Add(builder.NaturalJoinVariantClass());
}

void TJoinType::DefineRule(TRule& rule) {
    rule.Add<TOuterJoinHead>();
}

void TOuterJoinHead::DefineRule(TRule& rule) {
    rule.Add<TOuterJoinType>().Reserved("OUTER", kOptional);
}

void TOuterJoinType::DefineRule(TRule& rule) {
    rule.Reserved("LEFT").Reserved("RIGHT").Reserved("FULL");
}

void TJoinCondition::DefineRule(TRule& rule) {
    rule.Add<TJoinCondition_01>().Add<TJoinCondition_02>();
}

// The condition has its own expression class, which gives visitors a separate
// VisitJoinConditionExpression; by default that passes on to VisitExpression.
void TJoinCondition_01::DefineRule(TRule& rule) {
    rule.Reserved("ON").Add<TJoinConditionExpression>();
}

void TJoinCondition_02::DefineRule(TRule& rule) {
    rule.Reserved("USING").Const("(").Add<TIdentifierList>().Const(")");
}

void TJoinCondition_02::Accept(TSymbolVisitor& visitor) {
    visitor.VisitProduction(this);
    // AsKind returns an untyped pointer to the TSQLProductionVisitor part of the visitor, so the
    // cast must name that same class. A null result means the visitor has no SQL operations to
    // call.
    if (void* v = visitor.AsKind(TSQLProductionVisitor::Kind()))
        static_cast<TSQLProductionVisitor*>(v)->VisitJoinCondition_02(this);
}

// ---- clauses

void TWhereClause::DefineRule(TRule& rule) {
    rule.Reserved("WHERE").Add(Builder().ExpressionClass());
}

// Reuses the list of the ORDER BY clause, so grouping items may carry ASC or DESC as well.
void TGroupClause::DefineRule(TRule& rule) {
    rule.Reserved("GROUP").Reserved("BY").Add<TOrderList>();
}

void THavingClause::DefineRule(TRule& rule) {
    rule.Reserved("HAVING").Add<TExpression>();
}

void TOrderClause::DefineRule(TRule& rule) {
    rule.ReservedSeq("ORDER BY").Add<TOrderList>();
}

void TOrderList::DefineRule(TRule& rule) {
    rule.Add<TOrderItem>().Const(",").Add<TOrderList>();
}

void TOrderItem::DefineRule(TRule& rule) {
    rule.Add<TExpression>().Add(Builder().OrderTypeClass(), kOptional);
}

void TOrderType::DefineRule(TRule& rule) {
    rule.Reserved("ASC").Reserved("DESC");
}

// ---- windows

void TOverClause::DefineRule(TRule& rule) {
    rule.Const("OVER").Add<TWindowReference>();
}

void TWindowReference::DefineRule(TRule& rule) {
    rule.Add<TWindowBody>().Add<TWindowName>();
}

void TWindowName::DefineRule(TRule& rule) {
    rule.Add<TIdentifierTerminal>();
}

// Keeps the words that open a partition or frame from being read as a window name. In "(PARTITION
// BY a)" the optional name would otherwise be free to take PARTITION. The test applies wherever a
// window name is used, so OVER and the WINDOW clause refuse these three words too.
bool TWindowName::DoMatch(TTokenIterator& iterator) {
    if (iterator.Eof()) return false;
    const auto* word = iterator.Current()->As<TTextToken>();
    if (word) {
        for (std::string_view clause : {"PARTITION", "ROWS", "RANGE"})
            if (core::SameText(word->Text(), clause)) return false;
    }
    return TSQLProduction::DoMatch(iterator);
}

// All parts between the parentheses are optional, so "()" matches. The leading name refers to
// another window, as in "(w ORDER BY b)".
void TWindowBody::DefineRule(TRule& rule) {
    rule.Const("(")
        .Add<TWindowName>(kOptional)
        .Add<TWindowPartition>(kOptional)
        .Add(Builder().OrderClauseClass(), kOptional)
        .Add<TWindowFrame>(kOptional)
        .Const(")");
}

void TWindowPartition::DefineRule(TRule& rule) {
    rule.Const("PARTITION").Reserved("BY").Add<TExpressionList>();
}

void TWindowFrame::DefineRule(TRule& rule) {
    rule.ConstOr("ROWS RANGE").Add<TWindowFrameExtent>();
}

void TWindowFrameExtent::DefineRule(TRule& rule) {
    rule.Add<TWindowFrameBetween>().Add<TWindowFrameBound>();
}

// Each bound ends in a word such as PRECEDING, FOLLOWING or ROW, so in "BETWEEN 1 PRECEDING AND 1
// FOLLOWING" the AND separates the bounds and is not part of an offset expression.
void TWindowFrameBetween::DefineRule(TRule& rule) {
    rule.Reserved("BETWEEN").Add<TWindowFrameBound>().Reserved("AND").Add<TWindowFrameBound>();
}

void TWindowFrameBound::DefineRule(TRule& rule) {
    rule.ConstSeq("UNBOUNDED PRECEDING")
        .ConstSeq("UNBOUNDED FOLLOWING")
        .ConstSeq("CURRENT ROW")
        .Add<TWindowFrameOffset>();
}

void TWindowFrameOffset::DefineRule(TRule& rule) {
    rule.Add<TExpression>().ConstOr("PRECEDING FOLLOWING");
}

void TWindowClause::DefineRule(TRule& rule) {
    rule.Const("WINDOW").Add<TWindowDefinitionList>();
}

void TWindowDefinitionList::DefineRule(TRule& rule) {
    rule.Add<TWindowDefinition>().Const(",").Add<TWindowDefinitionList>();
}

void TWindowDefinition::DefineRule(TRule& rule) {
    rule.Add<TWindowName>().Reserved("AS").Add<TWindowBody>();
}

// Values stay in written order: "LIMIT 10 OFFSET 20" and "LIMIT 20, 10" give the same tree shape.
// In MySQL's comma form the first number is the offset, so code reading the clause must look at
// the operator to tell the two values apart.
void TLimitClause::DefineRule(TRule& rule) {
    rule.Reserved("LIMIT").Add<TLimitValue>().Add<TOffset>(kOptional);
}

// A limit or offset is a number or an identifier; general expressions are not accepted.
void TLimitValue::DefineRule(TRule& rule) {
    rule.Add<TNumericTerminal>().Add<TIdentifierTerminal>();
}

void TOffset::DefineRule(TRule& rule) {
    rule.Add<TOffsetOperator>().Add<TLimitValue>();
}

void TOffsetOperator::DefineRule(TRule& rule) {
    rule.Reserved("OFFSET").Const(",");
}

} // namespace parser
