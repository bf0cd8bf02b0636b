/*
 * Turns text into tokens and matches them against a grammar, reporting a mismatch as a syntax
 * error at the furthest token reached. The factory supplies the tokenizers and symbols, finds the
 * edge tokens of a matched tree and collects reserved words by expanding the rules. A parser takes
 * its tokenizer from the factory when constructed, and the cache lets a temporary grammar
 * configure that tokenizer before the parser is handed out. Tokenizing, parsing and cache lookups
 * share one recursive lock.
 */
#include "parser/uParser.h"

#include "core/uStringUtils.h"
#include "platform/rtl/Format.h"

#include <algorithm>
#include <unordered_set>

namespace parser {

// ---- TParserFactory

std::unique_ptr<TTokenizer> TParserFactory::CreateTokenizer() const {
    auto tokenizer = std::make_unique<TTokenizer>();
    // As on the server: "--" needs a blank after it ("5--1" is 6), and "//" is no comment at all.
    tokenizer->AddLineComment("--", true);
    tokenizer->AddLineComment("#");
    tokenizer->AddBlockComment("/*", "*/");
    return tokenizer;
}

TSymbol* TParserFactory::CreateSymbolEx(const TSymbolClass& cls, TProduction* owner, bool required) const {
    return cls.Create(owner, required);
}

bool TParserFactory::ConstantTerminalRequired(const TProduction* owner, std::string_view text,
                                              bool required) const {
    // Can only relax a requirement, never add one. With a tolerant grammar ")" goes from required
    // to optional while "(" stays required; with no owner or no grammar the flag passes through
    // unchanged.
    return required && !(text == ")" && owner && owner->GetGrammar() && owner->GetGrammar()->Tolerant());
}

TConstantTerminal* TParserFactory::CreateConstantTerminal(TProduction* owner, std::string_view text,
                                                          bool required) const {
    return TConstantTerminal::New(owner, text, ConstantTerminalRequired(owner, text, required));
}

TReservedTerminal* TParserFactory::CreateReservedTerminal(TProduction* owner, std::string_view text,
                                                          bool required) const {
    return TReservedTerminal::New(owner, text, required);
}

TConstantProduction* TParserFactory::CreateConstantProduction(TProduction* owner, std::string_view words,
                                                              bool byOr, bool required) const {
    return TConstantProduction::New(owner, words, byOr, required);
}

TReservedProduction* TParserFactory::CreateReservedProduction(TProduction* owner, std::string_view words,
                                                              bool byOr, bool required) const {
    return TReservedProduction::New(owner, words, byOr, required);
}

namespace {

// The first (or last) terminal of a matched tree, depth first. Iterative: statement lists nest one
// level per statement.
const TTerminal* EdgeTerminal(const TSymbol* symbol, bool last) {
    if (!symbol) return nullptr;
    if (symbol->Is<TTerminal>()) return static_cast<const TTerminal*>(symbol);
    if (!symbol->Is<TProduction>()) return nullptr;
    // Straight down the edge, the usual case; past a production matched empty the walk below goes on
    // to its neighbours.
    const TSymbol* edge = symbol;
    // Stops at a terminal, at a production without children, or at a symbol that is neither.
    while (edge->Is<TProduction>()) {
        const TSymbols& children = static_cast<const TProduction*>(edge)->Children();
        if (children.IsEmpty()) break;
        edge = last ? children.Last() : children[0];
    }
    if (edge->Is<TTerminal>()) return static_cast<const TTerminal*>(edge);
    struct TFrame {
        const TProduction* production;
        int next;
    };
    // The descent hit a dead end, so the search starts again from the root with an explicit stack.
    // Each frame remembers how many children of its production were already tried.
    std::vector<TFrame> stack;
    stack.push_back({static_cast<const TProduction*>(symbol), 0});
    while (!stack.empty()) {
        TFrame& frame = stack.back();
        const TSymbols& children = frame.production->Children();
        if (frame.next >= children.Count()) {
            stack.pop_back();
            continue;
        }
        // `next` counts from the chosen edge: with three children and `last` set, 0, 1, 2 select
        // the indexes 2, 1, 0.
        const TSymbol* child = children[last ? children.Count() - 1 - frame.next : frame.next];
        // Must come before the push below, which may reallocate the stack and leave `frame`
        // dangling.
        ++frame.next;
        if (child->Is<TTerminal>()) return static_cast<const TTerminal*>(child);
        if (child->Is<TProduction>()) stack.push_back({static_cast<const TProduction*>(child), 0});
    }
    return nullptr;
}

} // namespace

TToken* TParserFactory::FirstToken(const TSymbol* symbol) const {
    const TTerminal* terminal = EdgeTerminal(symbol, false);
    return terminal ? terminal->Token() : nullptr;
}

TToken* TParserFactory::LastToken(const TSymbol* symbol) const {
    const TTerminal* terminal = EdgeTerminal(symbol, true);
    return terminal ? terminal->Token() : nullptr;
}

void TParserFactory::GetReservedWords(TGrammar* grammar, std::vector<std::string>& list) const {
    list.clear();
    if (!grammar) return;
    // Each production class is expanded once (keys are per class), which also ends recursive rules.
    std::unordered_set<TSymbolKey> collected{grammar->Key()};
    // The last production added is expanded first, so the words come out in discovery order, not
    // in the order of the grammar text.
    std::vector<TProduction*> pending{grammar};
    std::vector<const TReservedTerminal*> reserved;
    while (!pending.empty()) {
        TProduction* production = pending.back();
        pending.pop_back();
        TRule rule(*production);
        production->DefineRule(rule);
        for (int i = 0; i < rule.Count(); ++i) {
            TSymbol* symbol = rule.Symbol(i);
            // The key is recorded for terminals as well as productions, so a symbol that several
            // rules share is handled only the first time.
            if (!collected.insert(symbol->Key()).second) continue;
            if (const auto* terminal = dynamic_cast<const TReservedTerminal*>(symbol))
                reserved.push_back(terminal);
            else if (auto* child = dynamic_cast<TProduction*>(symbol))
                pending.push_back(child);
        }
    }
    for (const TReservedTerminal* terminal : reserved) {
        std::string_view text = terminal->Text();
        // This is a substring search: a text is skipped when it occurs as one contiguous run
        // within kBreakCharacters.
        if (kBreakCharacters.find(text) != std::string_view::npos) continue;
        auto same = [text](const std::string& word) { return core::SameText(word, text); };
        // The spelling met first is the one kept; a later one that differs only in case is
        // dropped.
        if (std::none_of(list.begin(), list.end(), same)) list.emplace_back(text);
    }
}

const TParserFactory& ParserFactory() {
    // Built on first call, and thread-safe by the language rules, so a parser constructed during
    // static initialisation still finds a ready factory.
    static const TParserFactory factory;
    return factory;
}

std::recursive_mutex& ParseLock() {
    // Recursive, so that a thread already holding the lock can call Parse, Tokenize or GetParser
    // without blocking itself.
    static std::recursive_mutex lock;
    return lock;
}

// ---- parsers

TParser::TParser() : tokenizer_(ParserFactory().CreateTokenizer()) {}

void TParser::Tokenize(TCompositeToken& tokens, std::u16string_view text) const {
    std::lock_guard lock(ParseLock());
    tokenizer_->Tokenize(tokens, text);
}

void TGrammarParser::Parse(TGrammar& grammar, std::u16string_view text, int& furthest) const {
    std::lock_guard lock(ParseLock());
    // Fills the grammar's token list before the iterator is made over it. If tokenizing throws,
    // `furthest` is left as the caller passed it.
    Tokenizer().Tokenize(grammar.Tokens(), text);
    TTokenIterator iterator(grammar.Tokens());
    bool matched = false;
    try {
        matched = Match(grammar, iterator);
    } catch (...) {
        // An exception from the match skips the assignment below, so the position is stored here
        // before it travels on.
        furthest = iterator.MaxPosition();
        throw;
    }
    furthest = iterator.MaxPosition();
    if (matched) return;

    // The furthest token any terminal reached, also in attempts that were given up later.
    const TCompositeToken& tokens = grammar.Tokens();
    // The position can lie one past the end when the text stops too early: with 5 tokens and
    // `furthest` 5, the error names token 4. Only the lookup is clamped; the caller still receives
    // 5.
    const TToken* token = tokens.Items(std::min(furthest, tokens.Count() - 1));
    throw EGrammarError(
        rtl::Format("You have an error in your syntax near '%s' at line %d", token->GetText(), token->Line()),
        token->GetStart(), token->GetEnd());
}

void TGrammarParser::Parse(TGrammar& grammar, std::u16string_view text) const {
    int furthest = 0;
    Parse(grammar, text, furthest);
}

// ---- cache

TGrammarParser& TGrammarParserCache::GetParser(const TGrammarClass& grammarClass) {
    std::lock_guard lock(ParseLock());
    // Classes are compared by address, so a grammar class must be represented by one object that
    // outlives the cache entry.
    for (const auto& [cls, parser] : items_) {
        if (cls == &grammarClass) return *parser;
    }
    RTL_ASSERT_MSG(grammarClass.NewGrammar != nullptr, "Abstract grammar class");
    auto parser = std::make_unique<TGrammarParser>();
    grammarClass.NewGrammar()->SetupTokenizer(parser->Tokenizer());
    // Stored only after the setup succeeded, so an exception there leaves no half-configured
    // parser to be found later.
    items_.emplace_back(&grammarClass, std::move(parser));
    // The vector holds pointers, so references returned earlier stay valid when it grows.
    return *items_.back().second;
}

TGrammarParserCache& GrammarParserCache() {
    static TGrammarParserCache cache;
    return cache;
}

} // namespace parser
