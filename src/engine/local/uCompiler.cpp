#include "engine/local/uCompiler.h"

#include <algorithm>

#include "engine/local/uExpressionBuilder.h"
#include "engine/local/uStatementBuilder.h"
#include "engine/model/uStatements.h"
#include "parser/uCommonSQLGrammar.h"
#include "parser/uParser.h"
#include "platform/rtl/Format.h"

namespace engine {

namespace {

const parser::TToken& EdgeToken(const parser::TSymbol& symbol, bool last) {
    const parser::TToken* token = last ? LastTokenOf(symbol) : parser::ParserFactory().FirstToken(&symbol);
    RTL_ASSERT_MSG(token, "A compile error needs the tokens of its symbol");
    return *token;
}

// A grammar of the class, parsed from the text in the mode.
std::unique_ptr<parser::TGrammar> Parse(std::u16string_view text, const parser::TGrammarClass& grammarClass,
                                        parser::TParseMode mode) {
    parser::TGrammarParser& parser = parser::GrammarParserCache().GetParser(grammarClass);
    std::unique_ptr<parser::TGrammar> grammar = grammarClass.NewGrammar();
    auto* sqlGrammar = dynamic_cast<parser::TCommonSQLGrammar*>(grammar.get());
    RTL_ASSERT_MSG(sqlGrammar, "The compiler reads SQL grammars");
    sqlGrammar->SetParseMode(mode);
    parser.Parse(*grammar, text);
    return grammar;
}

// Token texts with the text's own line breaks; positions stay those of the CR LF text.
void RestoreLineBreaks(parser::TCompositeToken& tokens, const TLineBreaks& lineBreaks) {
    std::string restored;
    const int count = tokens.Count();
    for (int i = 0; i < count; ++i) {
        parser::TToken* token = tokens.Items(i);
        // The tokenizer moves to the next line past each break in a token: one followed on its own
        // line holds none, and most tokens are, so their texts need no search.
        if (i + 1 < count && token->Line() > 0 && tokens.Items(i + 1)->Line() == token->Line()) continue;
        // Only tokens with a text of their own span lines.
        auto* textToken = token->As<parser::TCustomTextToken>();
        if (!textToken || textToken->Text().find('\n') == std::string_view::npos) continue;
        // Lines count from 1.
        WithLineBreaks(textToken->Text(), lineBreaks, static_cast<std::size_t>(textToken->Line() - 1),
                       restored);
        textToken->SetText(restored);
    }
}

} // namespace

const parser::TToken* LastTokenOf(const parser::TSymbol& symbol) {
    if (const parser::TGrammar* grammar = symbol.GetGrammar(); grammar && symbol.EndIndex() > 0) {
        const parser::TCompositeToken& tokens = grammar->Tokens();
        for (int i = std::min(symbol.EndIndex(), tokens.Count()) - 1; i >= 0; --i)
            if (parser::IsSignificantToken(tokens.Items(i))) return tokens.Items(i);
    }
    return parser::ParserFactory().LastToken(&symbol);
}

std::string SourceTextOf(const parser::TSymbol& symbol) {
    const parser::TToken* first = parser::ParserFactory().FirstToken(&symbol);
    const parser::TToken* last = LastTokenOf(symbol);
    if (!first || !last || !first->Owner() || first->Owner() != last->Owner()) return {};
    const parser::TCompositeToken& tokens = *first->Owner();
    // Sized once: a statement's text runs to hundreds of tokens.
    size_t size = 0;
    for (int i = first->Index(); i <= last->Index(); ++i)
        if (const auto* textToken = tokens.Items(i)->As<parser::TCustomTextToken>())
            size += textToken->Text().size();
    std::string text;
    text.reserve(size);
    for (int i = first->Index(); i <= last->Index(); ++i) {
        const parser::TToken& token = *tokens.Items(i);
        if (const auto* textToken = token.As<parser::TCustomTextToken>())
            text += textToken->Text();
        else
            text += token.GetText();
    }
    return text;
}

ECompileError::ECompileError(std::string message, const parser::TSymbol& symbol)
    : ECompileError(std::move(message), EdgeToken(symbol, false).StartPosition(),
                    EdgeToken(symbol, true).EndPosition()) {}

EUndeclaredIdentifierCompileError::EUndeclaredIdentifierCompileError(std::string_view name,
                                                                     const parser::TSymbol& symbol)
    : ECompileError(rtl::Format("Undeclared identifier: '%s'", name), symbol) {}

ENotAllowed::ENotAllowed(const parser::TSymbol& symbol)
    : ECompileError(rtl::Format("'%s' is not allowed here", SourceTextOf(symbol)), symbol) {}

void RaiseCompileError(const std::string& message, const parser::TSymbol& symbol) {
    throw ECompileError(message, symbol);
}

void RaiseNotAllowed(const parser::TSymbol& symbol) {
    throw ENotAllowed(symbol);
}

void RaiseUnknownSymbol(const parser::TSymbol& symbol) {
    RaiseCompileError(rtl::Format("Unknown symbol %s[%s]", symbol.Name(), parser::GetSymbolText(symbol)),
                      symbol);
}

std::shared_ptr<ISymbol> ResolveSymbol(const IBlock& block, std::string_view name,
                                       const parser::TSymbol& symbol) {
    auto found = block.FindSymbol(name);
    if (!found) throw EUndeclaredIdentifierCompileError(name, symbol);
    return found;
}

std::shared_ptr<IAssignable> AssignmentTarget(std::shared_ptr<IExpression> resolved,
                                              const parser::TSymbol& symbol) {
    IAssignable* target = resolved ? resolved->AsAssignable() : nullptr;
    if (!target) RaiseCompileError("Interface not supported", symbol);
    return {std::move(resolved), target};
}

std::shared_ptr<IExpression> CompileExpression(std::u16string_view text,
                                               const parser::TGrammarClass& grammarClass,
                                               TExpressionBuilder& builder) {
    const auto grammar = Parse(text, grammarClass, parser::pmExpression);
    return builder.Build(*grammar);
}

void CompileStatements(std::u16string_view text, const parser::TGrammarClass& grammarClass,
                       TStatementBuilder& builder, const TLineBreaks* lineBreaks) {
    const auto grammar = Parse(text, grammarClass, parser::pmStatements);
    if (lineBreaks) RestoreLineBreaks(grammar->Tokens(), *lineBreaks);
    builder.Build(*grammar);
}

} // namespace engine
