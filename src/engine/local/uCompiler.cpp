#include "engine/local/uCompiler.h"

#include <algorithm>
#include <cstring>

#include "engine/local/uExpressionBuilder.h"
#include "engine/local/uStatementBuilder.h"
#include "engine/model/uStatements.h"
#include "parser/uCommonSQLGrammar.h"
#include "parser/uParser.h"
#include "platform/rtl/Format.h"

namespace engine {

namespace {

// Whether the text holds a backslash. Asked of every routine compiled: its bytes are searched, many
// times faster than a loop over its characters, and a byte found checked as a whole character.
bool HoldsBackslash(std::u16string_view text) {
    const char* const bytes = reinterpret_cast<const char*>(text.data());
    const char* const end = bytes + text.size() * sizeof(char16_t);
    for (const char* at = bytes; (at = static_cast<const char*>(std::memchr(at, '\\', end - at))); ++at)
        if (text[static_cast<std::size_t>(at - bytes) / sizeof(char16_t)] == u'\\') return true;
    return false;
}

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
    // The token before one on a later line holds the breaks between them; the last line has none.
    // The lines are read token by token, in the order the tokens lie in memory: a search that
    // skipped tokens saved reads but waited on each of a large routine's, out of the cache.
    const int count = tokens.Count();
    for (int next = 1, line = count ? tokens.At(0)->Line() : 0; next < count; ++next) {
        if (tokens.At(next)->Line() == line) continue;
        line = tokens.At(next)->Line();
        auto* token = tokens.At(next - 1)->As<parser::TCustomTextToken>();
        if (!token) continue;
        // Lines count from 1.
        WithLineBreaks(token->Text(), lineBreaks, static_cast<std::size_t>(token->Line() - 1), restored);
        token->SetText(restored);
    }
}

} // namespace

parser::TToken* LastTokenOf(const parser::TSymbol& symbol) {
    if (const parser::TGrammar* grammar = symbol.GetGrammar(); grammar && symbol.EndIndex() > 0) {
        const parser::TCompositeToken& tokens = grammar->Tokens();
        for (int i = std::min(symbol.EndIndex(), tokens.Count()) - 1; i >= 0; --i)
            if (parser::IsSignificantToken(tokens.Items(i))) return tokens.Items(i);
    }
    return parser::ParserFactory().LastToken(&symbol);
}

std::string SourceTextOf(const parser::TSymbol& symbol, size_t limit) {
    const parser::TToken* first = parser::ParserFactory().FirstToken(&symbol);
    const parser::TToken* last = LastTokenOf(symbol);
    if (!first || !last || !first->Owner() || first->Owner() != last->Owner()) return {};
    const parser::TCompositeToken& tokens = *first->Owner();
    // Sized once and copied in place: a statement's text runs to hundreds of tokens. Only tokens of
    // no text of their own make a string for it.
    int end = first->Index();
    size_t size = 0;
    for (; end <= last->Index() && size < limit; ++end) {
        const parser::TToken& token = *tokens.At(end);
        const auto* textToken = token.As<parser::TCustomTextToken>();
        size += textToken ? textToken->Text().size() : token.GetText().size();
    }
    std::string text(size, '\0');
    char* at = text.data();
    // The texts of neighbouring tokens lie one after another in the list's buffer unless one was
    // replaced (a restored line break, a renamed local): a statement is a few copies, not one per token.
    const char* run = nullptr;
    const char* runEnd = nullptr;
    for (int i = first->Index(); i < end; ++i) {
        const parser::TToken& token = *tokens.At(i);
        if (const auto* textToken = token.As<parser::TCustomTextToken>()) {
            const std::string_view own = textToken->Text();
            if (own.data() != runEnd) {
                at = std::copy(run, runEnd, at);
                run = own.data();
            }
            runEnd = own.data() + own.size();
        } else {
            at = std::copy(run, runEnd, at);
            run = runEnd = nullptr;
            const std::string own = token.GetText();
            at = std::copy(own.begin(), own.end(), at);
        }
    }
    std::copy(run, runEnd, at);
    return text;
}

void CheckRoutineName(const parser::TSymbol& name) {
    const parser::TToken* first = parser::ParserFactory().FirstToken(&name);
    const parser::TToken* last = LastTokenOf(name);
    if (!first || !last || !first->Owner() || first->Owner() != last->Owner()) return;
    for (int i = first->Index(); i <= last->Index(); ++i) {
        const parser::TToken& token = *first->Owner()->At(i);
        if (!token.Is<parser::TNumericToken>() && !token.Is<parser::THexadecimalToken>() &&
            !token.Is<parser::TBinaryToken>() && !token.Is<parser::TUserVariableToken>())
            continue;
        throw ECompileError(rtl::Format("You have an error in your syntax near '%s' at line %d",
                                        token.GetText(), token.Line()),
                            token.GetStart(), token.GetEnd());
    }
}

std::string_view TerminalText(const parser::TTerminal& terminal, std::string& buffer) {
    const parser::TToken* token = terminal.Token();
    if (const auto* textToken = token ? token->As<parser::TCustomTextToken>() : nullptr)
        return textToken->Text();
    buffer = parser::GetSymbolText(terminal);
    return buffer;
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

void CheckExpressionSyntax(std::u16string_view text, const parser::TGrammarClass& grammarClass) {
    Parse(text, grammarClass, parser::pmExpression);
}

void CompileStatements(std::u16string_view text, const parser::TGrammarClass& grammarClass,
                       TStatementBuilder& builder, const TLineBreaks* lineBreaks) {
    const auto grammar = Parse(text, grammarClass, parser::pmStatements);
    if (lineBreaks) RestoreLineBreaks(grammar->Tokens(), *lineBreaks);
    // Most routines have no escape: the text is searched faster than its tokens are walked.
    if (HoldsBackslash(text)) builder.PrepareEscapedLiterals(grammar->Tokens());
    builder.Build(*grammar);
}

} // namespace engine
