/*
 * Extends the common SQL grammar to MySQL in two layers. The TMySqlGrammar overrides set up the
 * tokens first (backquoted names and extra operators) and name the object builder that picks a
 * production class for each grammar position. The DefineRule functions then fill in the rules: in
 * a class declared as Choice the added parts are alternatives, in a Sequence they follow one
 * another. Parts asked of Builder() follow the dialect's choice, while parts added by class name
 * are fixed. The cast productions also report their operand and result type from the matched
 * children.
 */
#include "parser/uMySqlGrammar.h"

#include "core/uMySQLTypes.h"
#include "parser/uSQLQueries.h"
#include "parser/uTokenizer.h"

#include <cctype>

namespace parser {

namespace {

// "_" and each character set of the catalogue in upper case, in the catalogue's order.
const std::vector<std::string>& Introducers() {
    // Built once, on the first call, and kept for the life of the program, so callers may hold the
    // reference. A catalogue name latin1 becomes _LATIN1.
    static const std::vector<std::string> introducers = [] {
        std::vector<std::string> list;
        for (std::string_view name : core::CharsetNames) {
            std::string introducer = "_";
            // The cast to unsigned char is needed because toupper is undefined for negative
            // values, which a plain char may hold.
            for (char c : name)
                introducer += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            list.push_back(std::move(introducer));
        }
        return list;
    }();
    return introducers;
}

} // namespace

// ---- TMySqlGrammar

void TMySqlGrammar::ConfigureTokenizer(TTokenizer& tokenizer) {
    TCommonSQLGrammar::ConfigureTokenizer(tokenizer);
    // Added after the common setup, so the backquote joins whatever quotes that setup registered.
    tokenizer.IdentifierQuotes().AddQuote("`");
}

void TMySqlGrammar::GetCompositeOperations(std::vector<std::string>& list) const {
    TCommonSQLGrammar::GetCompositeOperations(list);
    // Before "<=", which is its prefix.
    list.insert(list.begin(), "<=>");
    list.push_back("&&");
}

TObjectBuilderClass TMySqlGrammar::ObjectBuilderClass() const {
    // Hands out the address of a factory function, so no builder exists until the caller invokes
    // it.
    return &NewObjectBuilder<TMySqlObjectBuilder>;
}

// ---- casts

void TMySqlCast::DefineRule(TRule& rule) {
    // The CONVERT form with USING shows itself only after its operand, so an alternative can fail
    // late, with CONVERT, the parenthesis and an expression already read.
    rule.Add<TStandardCast>().Add<TgrmConvert>().Add<TgrmConvertCharset>().Add<TgrmConvertToBinaryString>();
}

void TgrmConvertCharset::DefineRule(TRule& rule) {
    rule.Reserved("CONVERT").Const("(").Add<TExpression>().Add<TgrmUsingCharsetClause>().Const(")");
}

TSymbol* TgrmConvertCharset::GetCastExpression() const {
    // The rule holds a single TExpression part, so searching by class finds the operand without
    // relying on its index.
    return Children().Find<TExpression>();
}

core::TDatatypeCharacteristics TgrmConvertCharset::GetCastType() const {
    // The rule makes the clause mandatory, so a missing one is a programming error and not bad
    // input.
    const auto* clause = Children().Find<TgrmUsingCharsetClause>();
    RTL_ASSERT(clause != nullptr);
    // The name gives a catalogue index, and the index selects the code page. An unknown name has
    // to raise in the lookup, before the array is subscripted.
    int32_t codePage = core::CharsetCodePages[core::CharsetIndexByName(clause->GetCharsetName())];
    return core::MakeDatatypeCharacteristics(core::dtString, codePage, 0, core::kNoLength, 0, 0, {});
}

void TgrmUsingCharsetClause::DefineRule(TRule& rule) {
    rule.Reserved("USING").Add<TIdentifier>();
}

std::string TgrmUsingCharsetClause::GetCharsetName() const {
    const auto* name = Children().Find<TIdentifier>();
    return name ? GetSymbolText(*name) : std::string();
}

// ---- string literals

void TMyStringLiteral::DefineRule(TRule& rule) {
    // Only the text is required. In _latin1 'a' COLLATE c, the introducer, the text and the
    // collation are separate children, so code reading the text must not assume it is child 0.
    rule.Add<TMyStringLiteralCharset>(kOptional)
        .Add<TTextTerminal>()
        .Add<TStringLiteralTail>(kOptional)
        .Add<TMyStringLiteralCollation>(kOptional);
}

void TgrmNationalStringLiteral::DefineRule(TRule& rule) {
    rule.Const("N").Add<TStringTerminal>().Add<TStringLiteralTail>(kOptional).Add<TMyStringLiteralCollation>(
        kOptional);
}

bool TgrmNationalStringLiteral::DoMatch(TTokenIterator& iterator) {
    if (iterator.Eof()) return false;
    // Written together and single-quoted: "N 'x'" is a column N and its alias, N"x" one and a string.
    const TCompositeToken& tokens = iterator.Tokens();
    // With the iterator at position 4, token 5 must be the quoted string. The lookahead ignores
    // the current token; the rule itself checks that it is N. A refusal here happens before
    // anything is consumed.
    const int next = iterator.Position() + 1;
    const auto* string = next < tokens.Count() ? tokens.At(next)->As<TQuotedStringToken>() : nullptr;
    return string && string->Text().starts_with('\'') && TgrmServerSideExpression::DoMatch(iterator);
}

void TgrmTemporalLiteral::DefineRule(TRule& rule) {
    rule.ConstOr("DATE TIME TIMESTAMP").Add<TStringTerminal>();
}

void TMyStringLiteralCharset::DefineRule(TRule& rule) {
    // Each introducer is reserved, so it is not read as a name standing in front of its string.
    for (const std::string& introducer : Introducers())
        rule.Reserved(introducer);
}

void TMyStringLiteralCollation::DefineRule(TRule& rule) {
    // The builder's value position is wider than a bare name, so the rule alone does not prove
    // that a collation was named.
    rule.Reserved("COLLATE").Add(Builder().ValueClass());
}

// ---- values

void TMyValue::DefineRule(TRule& rule) {
    // The added forms precede the common ones so that DATE '2020-01-01' is tried as a literal
    // before a common form could take DATE alone as a name.
    rule.Add<TgrmMySpecialFunction>()
        .Add<TMyGroupConcat>()
        .Add<TgrmDateTimeInterval>()
        .Add<TgrmTemporalLiteral>()
        .Add<TgrmNationalStringLiteral>();
    TValue::DefineRule(rule);
}

void TMyGroupConcat::DefineRule(TRule& rule) {
    rule.Const("GROUP_CONCAT")
        .Const("(")
        .Add<TMyGroupConcatExpressionList>()
        .Add<TOrderClause>(kOptional)
        .Add<TMyGroupConcatSeparatorClause>(kOptional)
        .Const(")");
}

void TMyGroupConcatExpressionList::DefineRule(TRule& rule) {
    // DISTINCT stands once, ahead of the whole list, and not before each expression.
    rule.Const("DISTINCT", kOptional).Add<TExpressionList>();
}

void TMyGroupConcatSeparatorClause::DefineRule(TRule& rule) {
    rule.Const("SEPARATOR").Add(Builder().StringLiteralClass());
}

void TMyComparsionOperator::DefineRule(TRule& rule) {
    // This relies on GetCompositeOperations registering the operator; otherwise the tokenizer
    // would not deliver it as one token.
    rule.Const("<=>");
    TComparsionOperator::DefineRule(rule);
}

// ---- special functions

void TgrmMySpecialFunction::DefineRule(TRule& rule) {
    rule.Add<TgrmPositionFunc>()
        .Add<TgrmSubstringFunc>()
        .Add<TgrmTrimFunc>()
        .Add<TgrmCharFunc>()
        .Add<TgrmValuesFunc>()
        .Add<TgrmExtractFunc>();
}

void TgrmPositionFunc::DefineRule(TRule& rule) {
    // The sub-string is a bit-level operand, as on the server, so that its IN is not a predicate.
    rule.Const("POSITION").Const("(").Add<TBitExp>().Reserved("IN").Add<TExpression>().Const(")");
}

void TgrmSubstringFunc::DefineRule(TRule& rule) {
    rule.ConstOr("SUBSTRING SUBSTR").Const("(").Add<TgrmSubstringSignature>().Const(")");
}

void TgrmSubstringSignature::DefineRule(TRule& rule) {
    // Both forms begin with an expression, so the order matters. For SUBSTRING(s FROM 2), the list
    // tried first would match s alone and leave FROM where the closing parenthesis is due. For
    // SUBSTRING(s, 2), the first form fails at the comma and the list takes over.
    rule.Add<TgrmSubstringSignatureBody>().Add<TExpressionList>();
}

void TgrmSubstringSignatureBody::DefineRule(TRule& rule) {
    rule.Add<TExpression>().Reserved("FROM").Add<TExpression>().Add<TgrmSubstringSignatureTail>(kOptional);
}

void TgrmSubstringSignatureTail::DefineRule(TRule& rule) {
    rule.Reserved("FOR").Add<TExpression>();
}

void TgrmTrimFunc::DefineRule(TRule& rule) {
    // In TRIM(s) the optional FROM clause reads s, finds no FROM and gives up; s is then read
    // again as the expression. In TRIM('x' FROM s) the clause keeps 'x'.
    rule.Const("TRIM")
        .Const("(")
        .ConstOr("BOTH LEADING TRAILING", kOptional)
        .Add<TgrmTrimFuncFromClause>(kOptional)
        .Add<TExpression>()
        .Const(")");
}

void TgrmTrimFuncFromClause::DefineRule(TRule& rule) {
    // "TRIM(LEADING FROM s)" trims blanks.
    rule.Add<TExpression>(kOptional).Reserved("FROM");
}

void TgrmCharFunc::DefineRule(TRule& rule) {
    rule.Reserved("CHAR").Const("(").Add<TExpressionList>().Add<TgrmUsingCharsetClause>(kOptional).Const(")");
}

void TgrmExtractFunc::DefineRule(TRule& rule) {
    rule.Const("EXTRACT")
        .Const("(")
        .Add<TgrmDateTimeIntervalUnit>()
        .Reserved("FROM")
        .Add<TExpression>()
        .Const(")");
}

void TgrmValuesFunc::DefineRule(TRule& rule) {
    // The argument is one column reference, so VALUES(a + 1) does not match.
    rule.Reserved("VALUES").Const("(").Add<TColumnReference>().Const(")");
}

} // namespace parser
