/*
 * Sets up the common SQL grammar: the tokenizer's quotes and joined operators, the starting rule
 * for each parse mode and a few productions. Productions reach their grammar through SQLGrammarOf
 * and ask its object builder which statement classes to use, so those rules depend on the
 * builder's choice and not on fixed classes. Within a rule, alternatives are listed in order of
 * preference.
 */
#include "parser/uCommonSQLGrammar.h"

#include "parser/uParser.h"
#include "parser/uSQLExpressions.h"
#include "parser/uSQLRoutines.h"
#include "parser/uSQLStatements.h"
#include "parser/uTokenizer.h"
#include "platform/rtl/StringList.h"

namespace parser {

const TCommonObjectBuilder& TSQLProduction::Builder() const {
    return SQLGrammarOf(*this).ObjectBuilder();
}

TCommonSQLGrammar& SQLGrammarOf(const TSymbol& symbol) {
    TGrammar* grammar = symbol.GetGrammar();
    // The type is checked before the static_cast, which checks nothing itself. A symbol without a
    // grammar ends in the same exception.
    if (!grammar || !grammar->Is<TCommonSQLGrammar>()) throw EInvalidCast("Invalid class typecast");
    return static_cast<TCommonSQLGrammar&>(*grammar);
}

// ---- TCommonSQLGrammar

TCommonSQLGrammar::TCommonSQLGrammar() = default;
TCommonSQLGrammar::~TCommonSQLGrammar() = default;

const TCommonObjectBuilder& TCommonSQLGrammar::ObjectBuilder() const {
    // ObjectBuilderClass returns a function, and the second pair of brackets calls it. The builder
    // is made on first use and kept, so later calls return the same object.
    if (!objectBuilder_) objectBuilder_ = ObjectBuilderClass()();
    return *objectBuilder_;
}

TObjectBuilderClass TCommonSQLGrammar::ObjectBuilderClass() const {
    return &NewObjectBuilder<TCommonObjectBuilder>;
}

// Replaces whatever the list held with the operators of two characters that are to be read as one
// token.
void TCommonSQLGrammar::GetCompositeOperations(std::vector<std::string>& list) const {
    list = {"<>", "!=", "::", ">=", "<=", "->", "==", ":=", "<<", ">>", "||"};
}

void TCommonSQLGrammar::ConfigureTokenizer(TTokenizer& tokenizer) {
    // Clearing first makes the outcome independent of earlier settings, so configuring the same
    // tokenizer again does not pile up entries. Double quotes delimit strings just as single
    // quotes do.
    tokenizer.StringQuotes().Clear();
    tokenizer.StringQuotes().AddQuote("'");
    tokenizer.StringQuotes().AddQuote("\"");
    std::vector<std::string> operations;
    GetCompositeOperations(operations);
    tokenizer.CompositeOperations().clear();
    for (std::string& text : operations)
        tokenizer.CompositeOperations().push_back({std::move(text)});
}

void TCommonSQLGrammar::DefineRule(TRule& rule) {
    const TCommonObjectBuilder& builder = ObjectBuilder();
    switch (parseMode_) {
    case pmDefault:
        // A text that is both a statement and an expression is a statement.
        rule.Add<TgrmCreateProcedure>()
            .Add<TgrmCreateFunction>()
            .Add(builder.StatementClass())
            .Add<TExpression>()
            .Add(builder.SQLStatementClass());
        break;
    case pmRoutineHeader:
        rule.Add<TgrmRoutineHeader>();
        break;
    case pmExpression:
        rule.Add<TExpression>();
        break;
    case pmStatements:
        rule.Add<TgrmCreateProcedure>().Add<TgrmCreateFunction>().Add(builder.StatementClass());
        break;
    case pmCreateFunction:
        rule.Add<TgrmCreateFunction>();
        break;
    case pmCreateProcedure:
        rule.Add<TgrmCreateProcedure>();
        break;
    case pmStatement:
        rule.Add(builder.StatementClass());
        break;
    // Accepts what pmStatements accepts and also fragments of a statement: the ELSE and the WHEN
    // chain of a CASE, and a chain of ELSEIF parts.
    case pmBranch:
        rule.Add<TgrmCreateProcedure>()
            .Add<TgrmCreateFunction>()
            .Add(builder.StatementClass())
            .Add<TCaseStatementElse>()
            .Add<TCaseStatementWhenChain>()
            .Add<TELSEIFChain>();
        break;
    // A mode without a case leaves the rule as it came in.
    default:
        break;
    }
}

// ---- productions

void TSQLStatement::DefineRule(TRule& rule) {
    const TCommonObjectBuilder& builder = Builder();
    rule.Add(builder.SelectStatementClass())
        .Add(builder.InsertStatementClass())
        .Add(builder.DeleteStatementClass())
        .Add(builder.UpdateStatementClass());
}

namespace commonsql {

void TIdentifierList::DefineRule(TRule& rule) {
    // The list nests to the right: "a, b, c" becomes a with the list "b, c", which in turn holds b
    // with the list "c".
    rule.Add<TIdentifierTerminal>().Const(",").Add<TIdentifierList>();
}

void TIdentifierList::GetIdentifiers(rtl::TStringList& list) const {
    // Goes down the nested lists in a loop, so a long list does not deepen the call stack, and the
    // names come out in the order of the text.
    for (const TIdentifierList* items = this; items;) {
        // Reset for each level, so a level without a nested list ends the loop.
        const TIdentifierList* rest = nullptr;
        for (TSymbol* child : items->Children()) {
            // Each entry carries its terminal as the attached object, a plain pointer into the
            // parsed symbols that is good only while they exist.
            if (child->Is<TIdentifierTerminal>())
                list.AddObject(GetSymbolText(*child), static_cast<TIdentifierTerminal*>(child));
            else if (child->Is<TIdentifierList>())
                rest = static_cast<const TIdentifierList*>(child);
        }
        items = rest;
    }
}

} // namespace commonsql

} // namespace parser
