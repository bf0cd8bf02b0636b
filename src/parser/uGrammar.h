// The grammar engine: symbols, productions, their classes and the memo of parsed symbols.
#pragma once

#include "parser/uTokens.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace parser {

class TSymbol;
class TProduction;
class TGrammar;
class TRule;
class TSymbolVisitor;
class TTokenizer;
class TTerminal;
class TConstantTerminal;
class TIdentifierTerminal;
class TTextTerminal;
class TNumericTerminal;
class THexadecimalTerminal;
class TBinaryTerminal;
struct TStartSet;
struct TStartSets;
class TSymbolStorage;
struct TMatching;

// The memo key of a symbol: the address of its class descriptor, or of a text interned by its
// grammar for the symbols that are keyed by text. Two classes never share a key, whatever their
// names.
using TSymbolKey = const void*;

// A class reference: name, parent and virtual constructor of a symbol class.
struct TSymbolClass {
    // The parent is complete before its children: each class refers to it when it is created.
    TSymbolClass(const char* name, const TSymbolClass* parent,
                 TSymbol* (*construct)(const TSymbolClass& cls, TProduction& owner, bool required));

    const char* Name;
    const TSymbolClass* Parent;
    // Constructs an instance for the owner in its grammar's storage; null for abstract classes.
    TSymbol* (*Construct)(const TSymbolClass& cls, TProduction& owner, bool required);
    // Numbers the classes in the order they are first asked for; -1 until then.
    mutable std::atomic<int> Ordinal{-1};

    // One comparison: compiling asks it of every owner of every name.
    bool InheritsFrom(const TSymbolClass& other) const {
        return other.depth_ <= depth_ && line_[other.depth_] == &other;
    }
    // A small number of the class, unique in the process: an index into per-class tables.
    int Index() const {
        const int index = Ordinal.load(std::memory_order_acquire);
        return index >= 0 ? index : NewIndex();
    }
    // The virtual constructor: a new symbol of this class, created for the owner and owned by the
    // owner's grammar.
    TSymbol* Create(TProduction* owner, bool required = true) const;

private:
    int NewIndex() const;

    // Parents above the class.
    int depth_;
    // The root class first, down to this one.
    std::unique_ptr<const TSymbolClass*[]> line_;
};

// A text interned by a grammar: its address is the memo key of the symbols keyed by it.
struct TInternedText {
    std::string Text;
    int Index;                 // in the order the grammar interned its texts
    const TSymbolClass* Class; // of the symbols keyed by the text
};

// A class reference of a grammar, which also constructs standalone instances.
struct TGrammarClass : TSymbolClass {
    std::unique_ptr<TGrammar> (*NewGrammar)();
};

template <class T>
TSymbol* ConstructSymbol(const TSymbolClass& cls, TProduction& owner, bool required);

template <class T>
constexpr TSymbol* (*SymbolConstructor())(const TSymbolClass&, TProduction&, bool) {
    if constexpr (std::is_abstract_v<T>)
        return nullptr;
    else
        return &ConstructSymbol<T>;
}

template <class T>
constexpr std::unique_ptr<TGrammar> (*GrammarConstructor())() {
    if constexpr (std::is_abstract_v<T>)
        return nullptr;
    else
        return []() -> std::unique_ptr<TGrammar> { return std::make_unique<T>(); };
}

// Declares the class reference of a symbol class; put it first in the class body.
#define PARSER_SYMBOL_CLASS(Class, Parent)                                                                   \
public:                                                                                                      \
    static const ::parser::TSymbolClass& StaticClass() {                                                     \
        static const ::parser::TSymbolClass info{#Class, &Parent::StaticClass(),                             \
                                                 ::parser::SymbolConstructor<Class>()};                      \
        return info;                                                                                         \
    }                                                                                                        \
    const ::parser::TSymbolClass& ClassType() const override {                                               \
        return StaticClass();                                                                                \
    }                                                                                                        \
                                                                                                             \
public:

// The same for a grammar class.
#define PARSER_GRAMMAR_CLASS(Class, Parent)                                                                  \
public:                                                                                                      \
    static const ::parser::TGrammarClass& StaticClass() {                                                    \
        static const ::parser::TGrammarClass info{{#Class, &Parent::StaticClass(), nullptr},                 \
                                                  ::parser::GrammarConstructor<Class>()};                    \
        return info;                                                                                         \
    }                                                                                                        \
    const ::parser::TSymbolClass& ClassType() const override {                                               \
        return StaticClass();                                                                                \
    }                                                                                                        \
                                                                                                             \
public:

// Declares a production's strategy and its rule; follow it with the rule's body, or with ";" and
// define `DefineRule(TRule& rule)` in the source file. Strategy: Sequence, Choice or DelimitedList.
//
//     class TWhileLoop : public TProduction {
//         PARSER_SYMBOL_CLASS(TWhileLoop, TProduction)
//         PARSER_RULE(Sequence) {
//             rule.Add<TLabel>(kOptional).Reserved("WHILE").Add<TCondition>().Const("DO").Add<TBody>();
//             rule.ReservedSeq("END WHILE");
//         }
//     };
#define PARSER_RULE(Strategy)                                                                                \
    const ::parser::TProductionMatchingStrategy& StrategyClass() const override {                            \
        return ::parser::TProductionMatchingStrategy::Strategy();                                            \
    }                                                                                                        \
    void DefineRule(::parser::TRule& rule) override

// An Accept that calls `Operation` of visitors of class `Visitor` and ignores every other visitor.
// The visitor class declares its kind (see TSymbolVisitor::AsKind).
#define PARSER_ACCEPT(Visitor, Operation)                                                                    \
    void Accept(::parser::TSymbolVisitor& visitor) override {                                                \
        if (void* v = visitor.AsKind(Visitor::Kind())) static_cast<Visitor*>(v)->Operation(this);            \
    }

// A non-owning list of symbols. Its items are in its production's grammar's storage and go with
// it: a list needs no destruction, so neither does a production. Only its production changes it.
class TSymbols {
public:
    TSymbols() = default;
    TSymbols(const TSymbols&) = delete;
    TSymbols& operator=(const TSymbols&) = delete;

    int Count() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }
    TSymbol* Items(int index) const;
    TSymbol* operator[](int index) const { return items_[index]; }
    TSymbol* Last() const { return count_ ? items_[count_ - 1] : nullptr; }
    // The first symbol of exactly that class, or (not exact) of that class or a descendant.
    TSymbol* Find(const TSymbolClass& cls, bool exact = false) const;
    template <class T>
    T* Find() const;

    TSymbol* const* begin() const { return items_; }
    TSymbol* const* end() const { return items_ + count_; }

private:
    friend class TProduction;

    void Reserve(int capacity, TSymbolStorage& storage) {
        if (capacity > capacity_) Grow(capacity, storage);
    }
    void Clear() { count_ = 0; }
    void Assign(const TSymbols& other, TSymbolStorage& storage);
    void Grow(int capacity, TSymbolStorage& storage);

    TSymbol** items_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
};

class TSymbol {
public:
    static const TSymbolClass& StaticClass();
    virtual const TSymbolClass& ClassType() const { return StaticClass(); }

    TSymbol() = default;
    TSymbol(const TSymbol&) = delete;
    TSymbol& operator=(const TSymbol&) = delete;

protected:
    // Not virtual: the grammar destroys only the symbols whose classes need it (most need nothing
    // beyond their storage), each by its own class's destructor; a grammar destroys itself.
    ~TSymbol() = default;

public:
    // The production whose rule created the symbol; none for a grammar.
    TProduction* Owner() const { return owner_; }
    TGrammar* GetGrammar() const { return grammar_; }
    bool Required() const { return required_; }
    void SetRequired(bool value) { required_ = value; }
    const char* Name() const { return KnownClass().Name; }
    // Index in the token list just after the match; -1 until matched.
    int EndIndex() const { return endIndex_; }
    TSymbolKey Key() const { return key_ ? key_ : &ClassType(); }
    // Whether the key is the class, as it is for all but the symbols keyed by a text.
    bool KeyedByClass() const { return !keyedByText_; }
    // The key as text: the class name, or the text of a constant.
    virtual std::string GetKey() const { return Name(); }

    bool InheritsFrom(const TSymbolClass& cls) const { return KnownClass().InheritsFrom(cls); }
    // By the class descriptors: a failed dynamic_cast compares type names, and compiling asks this of
    // every owner of every name.
    template <class T>
    bool Is() const {
        static_assert(std::is_same_v<decltype(&T::ClassType), const TSymbolClass& (T::*)() const>,
                      "the class declares its own class reference");
        // Every symbol is one or the other, and the tree walks ask which at every node.
        if constexpr (std::is_same_v<T, TTerminal>)
            return terminal_;
        else if constexpr (std::is_same_v<T, TProduction>)
            return !terminal_;
        else
            return InheritsFrom(T::StaticClass());
    }
    // The symbol itself or its nearest owner of that class or a descendant.
    TSymbol* FindOwner(const TSymbolClass& cls);
    template <class T>
    T* FindOwner();

    // Copies the matched state of a symbol with the same key (used on a memo hit).
    virtual void Assign(const TSymbol& source);
    // The match itself, without the memo; see Match.
    virtual bool DoMatch(TTokenIterator& iterator) = 0;
    // Whether results are remembered per token. Terminals are cheaper to match again; a symbol
    // whose match depends on its owner must not be remembered either.
    virtual bool Memoised() const { return true; }
    virtual void Accept(TSymbolVisitor& visitor);

protected:
    // Symbols keyed by text keep the text as their key: it is their only copy.
    void SetKey(const TInternedText& text) {
        key_ = &text;
        keyedByText_ = true;
    }
    const TInternedText* KeyText() const {
        return keyedByText_ ? static_cast<const TInternedText*>(key_) : nullptr;
    }
    // Only a terminal keeps anything of a match beyond its end index: the match tells it by this
    // rather than by a virtual call on every symbol.
    void SetTerminal() { terminal_ = true; }
    void SetEndIndex(int index) { endIndex_ = index; }

private:
    // The class as noted at creation: matching and compiling ask it far more often than a symbol is
    // created, and each virtual call of ClassType() also checks its static's guard.
    const TSymbolClass& KnownClass() const {
        if (keyedByText_) return *KeyText()->Class;
        return key_ ? *static_cast<const TSymbolClass*>(key_) : ClassType();
    }

    friend struct TSymbolClass;
    friend class TGrammar;
    friend struct TMatching;

    TProduction* owner_ = nullptr;
    TGrammar* grammar_ = nullptr;
    // The memo key, which also tells the class: the class, or the text of a symbol keyed by text;
    // null for a symbol not made by its class.
    TSymbolKey key_ = nullptr;
    int endIndex_ = -1;
    bool required_ = true;
    bool keyedByText_ = false;
    bool terminal_ = false;
    // Set by ConstructSymbol for a class that keeps TSymbol's Memoised: the match then knows the answer
    // without a virtual call.
    bool memoisedAlways_ = false;
};

// The memoised match: answers a repeated attempt of the same key at the same token from the
// token's memo (for Memoised symbols). On success the iterator stands after the match; on failure wherever
// the attempt left it (callers restore). At a cursor token every symbol but the grammar is recorded there and
// fails.
bool Match(TSymbol& symbol, TTokenIterator& iterator);

// ---- terminals

// Every symbol is a terminal or a production (see TSymbol::Is).
class TTerminal : public TSymbol {
    PARSER_SYMBOL_CLASS(TTerminal, TSymbol)
    TToken* Token() const { return token_; }
    // Once matched, the key text is the token's text.
    std::string GetKey() const override;
    void Assign(const TSymbol& source) override;
    TTerminal() { SetTerminal(); }
    void MatchFailed() { token_ = nullptr; }
    // Inline: every constant taken without a match of its own takes its token here.
    void MatchSucceeded(TTokenIterator& iterator) {
        token_ = iterator.Current();
        iterator.Next();
    }
    bool DoMatch(TTokenIterator& iterator) override;
    bool Memoised() const override { return false; }
    // The token kinds (bits by TTokenKind) Accepts may take; every kind unless narrowed. An Accepts
    // that takes more than its parent's must widen them too.
    virtual uint32_t StartKinds() const { return ~0u; }
    // Takes the current token, known to be accepted, as a match would.
    void Take(TTokenIterator& iterator) {
        TTerminal::MatchSucceeded(iterator);
        SetEndIndex(iterator.Position());
    }

protected:
    virtual bool Accepts(const TToken& token) const = 0;

private:
    TToken* token_ = nullptr;
};

// A word or operator matched ignoring ASCII case, whatever the class of the token.
class TConstantTerminal : public TTerminal {
    PARSER_SYMBOL_CLASS(TConstantTerminal, TTerminal)
    // A terminal with the text, created for the owner (see also TParserFactory).
    static TConstantTerminal* New(TProduction* owner, std::string_view text, bool required);
    // The same with a text the owner's grammar interned already.
    static TConstantTerminal* New(TProduction* owner, const TInternedText& text, bool required);
    std::string_view Text() const {
        return KeyText() ? std::string_view(KeyText()->Text) : std::string_view();
    }
    std::string GetKey() const override { return std::string(Text()); }
    void Accept(TSymbolVisitor& visitor) override;
    // Whether a token has the text, ignoring ASCII case.
    static bool TextMatches(const TToken& token, std::string_view text);
    // Separates the key spaces of constant and reserved terminals.
    static constexpr char kKeyTag = 'c';

protected:
    bool Accepts(const TToken& token) const override;

    template <class T>
    static T* NewOf(TProduction* owner, std::string_view text, bool required);
    template <class T>
    static T* NewOf(TProduction* owner, const TInternedText& text, bool required);
};

// A constant terminal whose text is also one of the grammar's reserved words.
class TReservedTerminal : public TConstantTerminal {
    PARSER_SYMBOL_CLASS(TReservedTerminal, TConstantTerminal)
    static TReservedTerminal* New(TProduction* owner, std::string_view text, bool required);
    static TReservedTerminal* New(TProduction* owner, const TInternedText& text, bool required);
    std::string GetKey() const override;
    static constexpr char kKeyTag = 'r';
};

// A name: a quoted identifier or any text token (numbers, literals and user variables included).
class TIdentifierTerminal : public TTerminal {
    PARSER_SYMBOL_CLASS(TIdentifierTerminal, TTerminal)
    uint32_t StartKinds() const override { return KindsOf<TQuotedIdentifierToken, TTextToken>(); }
    void Accept(TSymbolVisitor& visitor) override;

protected:
    bool Accepts(const TToken& token) const override;
};

class TTextTerminal : public TTerminal {
    PARSER_SYMBOL_CLASS(TTextTerminal, TTerminal)
    uint32_t StartKinds() const override { return KindsOf<TTextToken, TQuotedStringToken>(); }
    void Accept(TSymbolVisitor& visitor) override;

protected:
    bool Accepts(const TToken& token) const override;
};

class TStringTerminal : public TTerminal {
    PARSER_SYMBOL_CLASS(TStringTerminal, TTerminal)
    uint32_t StartKinds() const override { return KindsOf<TQuotedStringToken>(); }

protected:
    bool Accepts(const TToken& token) const override { return token.Is<TQuotedStringToken>(); }
};

class TNumericTerminal : public TTerminal {
    PARSER_SYMBOL_CLASS(TNumericTerminal, TTerminal)
    uint32_t StartKinds() const override { return KindsOf<TNumericToken>(); }
    void Accept(TSymbolVisitor& visitor) override;

protected:
    bool Accepts(const TToken& token) const override { return token.Is<TNumericToken>(); }
};

class THexadecimalTerminal : public TTerminal {
    PARSER_SYMBOL_CLASS(THexadecimalTerminal, TTerminal)
    uint32_t StartKinds() const override { return KindsOf<THexadecimalToken>(); }
    // The digits without "0x", or without "X'" and the closing quote.
    std::string GetDigits() const;
    void Accept(TSymbolVisitor& visitor) override;

protected:
    bool Accepts(const TToken& token) const override { return token.Is<THexadecimalToken>(); }
};

class TBinaryTerminal : public TTerminal {
    PARSER_SYMBOL_CLASS(TBinaryTerminal, TTerminal)
    uint32_t StartKinds() const override { return KindsOf<TBinaryToken>(); }
    // The digits without "0b", or without "B'" and the closing quote.
    std::string GetDigits() const;
    void Accept(TSymbolVisitor& visitor) override;

protected:
    bool Accepts(const TToken& token) const override { return token.Is<TBinaryToken>(); }
};

class TAnyTextTerminal : public TTerminal {
    PARSER_SYMBOL_CLASS(TAnyTextTerminal, TTerminal)
    uint32_t StartKinds() const override { return KindsOf<TCustomTextToken>(); }

protected:
    bool Accepts(const TToken& token) const override { return token.Is<TCustomTextToken>(); }
};

class TAnyTokenTerminal : public TTerminal {
    PARSER_SYMBOL_CLASS(TAnyTokenTerminal, TTerminal)
protected:
    bool Accepts(const TToken&) const override { return true; }
};

// ---- productions and rules

// How a production matches its rule. The strategies are stateless; each exists once.
class TProductionMatchingStrategy {
public:
    virtual ~TProductionMatchingStrategy() = default;
    virtual bool Match(TProduction& owner, TRule& rule, TTokenIterator& iterator) const = 0;

    // How the tokens that can start a match follow from the rule's elements: every element up to the
    // first required one that cannot match empty, any element, the first element only, or unknown.
    enum class TStartShape : uint8_t { Unknown, Sequence, Choice, Leading };
    virtual TStartShape StartShape() const { return TStartShape::Unknown; }

    // Every element in order; optional ones may be skipped.
    static const TProductionMatchingStrategy& Sequence();
    // The first alternative that matches.
    static const TProductionMatchingStrategy& Choice();
    // item, delimiter, rest: right-recursive lists such as "a, b, c"; a trailing delimiter fails.
    static const TProductionMatchingStrategy& DelimitedList();
};

class TLinearMatchingStrategy : public TProductionMatchingStrategy {
public:
    bool Match(TProduction& owner, TRule& rule, TTokenIterator& iterator) const override;
    TStartShape StartShape() const override { return TStartShape::Sequence; }
};

class TMatchingByOrStrategy : public TProductionMatchingStrategy {
public:
    bool Match(TProduction& owner, TRule& rule, TTokenIterator& iterator) const override;
    TStartShape StartShape() const override { return TStartShape::Choice; }
};

class TMatchingDelimitedListStrategy : public TProductionMatchingStrategy {
public:
    bool Match(TProduction& owner, TRule& rule, TTokenIterator& iterator) const override;
    TStartShape StartShape() const override { return TStartShape::Leading; }
};

inline constexpr bool kOptional = false;

// The elements of a production's rule for one match attempt (see Define). Elements are
// described first and become symbols only when the strategy tries them: alternatives that are never
// reached cost nothing, a word or a production that already failed at the current token is answered
// without creating a symbol, and the symbols of an attempt that failed without leaving anything
// behind are freed at once. Texts are interned at once; the arguments need not outlive the call.
class TRule {
public:
    explicit TRule(TProduction& owner) : owner_(owner), definer_(owner) {}
    // The rule of `definer`'s class, whose symbols are created for `owner`: a production matched in
    // place of another leaves no symbol of its own.
    TRule(TProduction& owner, TProduction& definer) : owner_(owner), definer_(definer) {}
    TRule(const TRule&) = delete;
    TRule& operator=(const TRule&) = delete;

    TRule& Add(const TSymbolClass& cls, bool required = true);
    template <class T>
    TRule& Add(bool required = true) {
        return Add(T::StaticClass(), required);
    }
    // A symbol already created for the owner.
    TRule& Add(TSymbol* symbol);
    // "WORD": a constant terminal.
    TRule& Const(std::string_view text, bool required = true);
    // A reserved terminal: the word also joins the grammar's reserved words.
    TRule& Reserved(std::string_view text, bool required = true);
    // ("END" "IF"): a constant production of blank-separated words in sequence.
    TRule& ConstSeq(std::string_view words, bool required = true);
    // ("ASC" | "DESC"): a constant production matching any one of the words.
    TRule& ConstOr(std::string_view words, bool required = true);
    TRule& ReservedSeq(std::string_view words, bool required = true);
    TRule& ReservedOr(std::string_view words, bool required = true);

    // Defines the owner's rule: a copy of the elements its grammar keeps for the owner's key, else
    // what DefineRule gives (kept then, unless it names symbols of the owner).
    void Define();

    TProduction& Owner() const { return owner_; }
    TProduction& Definer() const { return definer_; }
    int Count() const { return count_; }
    // The definer's strategy where the rule is kept; null otherwise.
    const TProductionMatchingStrategy* KeptStrategy() const { return strategy_; }
    bool Required(int index) const { return items_[index].Required; }
    // The class of an element given by class; null for the others.
    const TSymbolClass* ElementClass(int index) const {
        return items_[index].Kind == TKind::Class ? static_cast<const TSymbolClass*>(items_[index].Ref)
                                                  : nullptr;
    }
    // The symbol of an element, created on first request.
    TSymbol* Symbol(int index);
    // Whether an element may match at the iterator: false only where trying it is sure to fail.
    bool MayStart(int index, const TTokenIterator& iterator) const;
    // The elements that may match at the iterator, a bit each (the first 64): looked up once per
    // rule class and kind of token, so that a choice tries only those. All bits where it is not
    // known.
    uint64_t Candidates(const TTokenIterator& iterator) const {
        // A few elements are checked one by one sooner than looked up. Inline: every choice asks.
        return count_ < kFewElements ? ~uint64_t{0} : LookUpCandidates(iterator);
    }
    // Matches an element at the iterator; on success `matched` is its symbol. `mayStart`: the
    // element is known to pass the start check at the current token (see Candidates).
    bool MatchElement(int index, TTokenIterator& iterator, TSymbol*& matched, bool mayStart = false);

private:
    friend class TGrammar;
    friend class TStartSetBuilder;
    friend struct TMatching;

    enum class TKind : uint8_t {
        Class,
        Symbol,
        Constant,
        Reserved,
        ConstSeq,
        ConstOr,
        ReservedSeq,
        ReservedOr
    };
    struct TItem {
        const void* Ref; // class, symbol or interned text
        TKind Kind;
        bool Required;
        // A kept rule's constant: the number of its word, which a token's word number matches.
        int32_t Word = -1;
        mutable const TStartSet* Start = nullptr; // found on first use
    };
    static constexpr int kInline = 8;
    static constexpr int kFewElements = 4;

    TRule& Append(const TItem& item);
    // Defines the rule the first time for the grammar class; answers whether it is kept.
    bool DefineFirst(TGrammar& grammar);
    bool MayStartAt(int index, TToken& token) const;
    uint64_t LookUpCandidates(const TTokenIterator& iterator) const;
    TRule& AddText(TKind kind, std::string_view text, bool required);
    TSymbolKey KeyOf(const TItem& item) const;
    // The symbol created for an element in this attempt.
    TSymbol*& Created(int index);
    // Symbol for an index known to be in range.
    TSymbol* SymbolAt(int index);
    // Creates the element's symbol, which is neither given nor created yet.
    TSymbol* CreateAt(int index);

    TProduction& owner_;
    TProduction& definer_;
    // The elements: the grammar's kept copy, or own_ while DefineRule builds them.
    const TItem* items_ = nullptr;
    int count_ = 0;
    // The kept rule's strategy, which spares a virtual call per attempt; null for the others.
    const TProductionMatchingStrategy* strategy_ = nullptr;
    std::vector<TItem> own_;
    std::array<TSymbol*, kInline> created_{};
    TSymbol** moreCreated_ = nullptr; // past kInline, in the grammar's storage
};

class TProduction : public TSymbol {
    PARSER_SYMBOL_CLASS(TProduction, TSymbol)
    // The child symbols that matched, in rule order.
    const TSymbols& Children() const { return children_; }
    // Inline: every element a production matches is added, with room for `expected` at first.
    void AddChild(TSymbol* symbol, int expected = 4);
    void ReserveChildren(int capacity);
    void ClearChildren() { children_.Clear(); }

    // Appends the rule's elements; the base rule is empty.
    virtual void DefineRule(TRule& rule) {}
    virtual const TProductionMatchingStrategy& StrategyClass() const {
        return TProductionMatchingStrategy::Sequence();
    }
    // Whether the production reports success in tolerant mode with whatever part of its rule matched.
    virtual bool SucceedsWhenTolerant() const { return false; }
    // Whether a match can start only where its rule's can (a DoMatch that may match elsewhere, or
    // match nothing, says no).
    virtual bool StartsAsItsRule() const { return true; }
    // Whether a match takes what its rule's first element takes (a DoMatch that checks more before
    // its rule says no).
    virtual bool TakesAsItsRule() const { return true; }

    bool DoMatch(TTokenIterator& iterator) override;
    void Assign(const TSymbol& source) override;
    void Accept(TSymbolVisitor& visitor) override;

private:
    TSymbols children_;
};

// Blank-separated words as one production: in sequence, or any one of them (by-or).
class TConstantProduction : public TProduction {
    PARSER_SYMBOL_CLASS(TConstantProduction, TProduction)
    static TConstantProduction* New(TProduction* owner, std::string_view words, bool byOr, bool required);
    // The same with words the owner's grammar interned already.
    static TConstantProduction* New(TProduction* owner, const TInternedText& words, bool byOr, bool required);
    // The words joined by single blanks.
    std::string_view Words() const {
        return KeyText() ? std::string_view(KeyText()->Text) : std::string_view();
    }
    bool ByOr() const { return byOr_; }
    std::string GetKey() const override { return std::string(Words()); }
    void DefineRule(TRule& rule) override;
    const TProductionMatchingStrategy& StrategyClass() const override;

protected:
    virtual bool ReservedWords() const { return false; }

    template <class T>
    static T* NewOf(TProduction* owner, std::string_view words, bool byOr, bool required);
    template <class T>
    static T* NewOf(TProduction* owner, const TInternedText& words, bool byOr, bool required);

private:
    bool byOr_ = false;
};

class TReservedProduction : public TConstantProduction {
    PARSER_SYMBOL_CLASS(TReservedProduction, TConstantProduction)
    static TReservedProduction* New(TProduction* owner, std::string_view words, bool byOr, bool required);
    static TReservedProduction* New(TProduction* owner, const TInternedText& words, bool byOr, bool required);

protected:
    bool ReservedWords() const override { return true; }
};

// Bump storage of a grammar's symbols. What was allocated after a mark can be given back, so that
// an attempt that failed without leaving anything behind costs no memory.
class TSymbolStorage final : public std::pmr::memory_resource {
public:
    struct TMark {
        size_t Block;
        std::byte* Cursor;
    };

    TSymbolStorage() = default;
    ~TSymbolStorage() override;
    TMark Mark() const { return {current_, cursor_}; }
    void Release(TMark mark);
    // Inline: every symbol is allocated here.
    void* Allocate(size_t bytes, size_t alignment) {
#if defined(__SANITIZE_ADDRESS__)
        return do_allocate(bytes, alignment); // unpoisons what it hands out
#else
        const auto cursor = reinterpret_cast<uintptr_t>(cursor_);
        const uintptr_t start = (cursor + alignment - 1) & ~(alignment - 1);
        if (start + bytes > reinterpret_cast<uintptr_t>(end_) || !cursor_)
            return AllocateInNextBlock(bytes, alignment);
        cursor_ = reinterpret_cast<std::byte*>(start + bytes);
        return reinterpret_cast<std::byte*>(start);
#endif
    }

private:
    struct TBlock {
        std::unique_ptr<std::byte[]> Data;
        size_t Size;
    };

    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void*, size_t, size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }
    // The next kept block, or a new one, with room for the allocation.
    void* AllocateInNextBlock(size_t bytes, size_t alignment);
    void Enter(size_t block);

    std::vector<TBlock> blocks_;
    size_t current_ = 0;
    // The free part of the current block.
    std::byte* cursor_ = nullptr;
    std::byte* end_ = nullptr;
};

// The root production. It owns every symbol created for its parses, and its token list.
class TGrammar : public TProduction {
    PARSER_GRAMMAR_CLASS(TGrammar, TProduction)
    TGrammar();
    virtual ~TGrammar();

    TCompositeToken& Tokens() { return tokens_; }
    const TCompositeToken& Tokens() const { return tokens_; }
    bool Tolerant() const { return tolerant_; }
    // Rules are kept apart for each value (a ")" is optional when tolerant).
    void SetTolerant(bool value) { tolerant_ = value; }
    // The iterator of the running match; null between matches.
    TTokenIterator* Iterator() const { return iterator_; }

    // A successful match must end on the end-of-input token.
    virtual bool RequireEOF() const { return true; }
    // Quotes and operators of the grammar's language.
    virtual void ConfigureTokenizer(TTokenizer& tokenizer) {}
    // Every reserved word the grammar's rules name, sorted.
    virtual void GetReservedWords(std::vector<std::string>& list);
    void SetupTokenizer(TTokenizer& tokenizer);

    bool DoMatch(TTokenIterator& iterator) override;
    void Accept(TSymbolVisitor& visitor) override;

    // Number of symbols created for this grammar so far.
    int SymbolCount() const { return static_cast<int>(symbolCount_); }
    // The one stored copy of a text in a key space (tag), whose address serves as memo key.
    const TInternedText* InternText(char tag, std::string_view text);
    TSymbolStorage* Storage() { return &storage_; }
    // One standing instance of a production class for the grammar's lifetime: it defines the rule
    // of matches made in place of that class (see TRule), and never becomes part of a tree.
    TProduction& Definer(const TSymbolClass& cls) {
        const size_t index = cls.Index();
        // Inline: every level of an expression asks it. Production classes construct productions.
        return index < standing_.size() && standing_[index] ? static_cast<TProduction&>(*standing_[index])
                                                            : NewDefiner(cls);
    }
    // The same for any class: a terminal's tells whether it accepts a token.
    TSymbol& StandingInstance(const TSymbolClass& cls) {
        const size_t index = cls.Index();
        return index < standing_.size() && standing_[index] ? *standing_[index] : NewStandingInstance(cls);
    }

    // What decides every start check of a kept rule at a token in a strict parse: the token's word
    // number and kind; -1 for a token that is no text (a cursor, the end of input).
    int64_t StartKey(TToken& token) const;

    // A point to go back to when an attempt fails (see ReleaseSince).
    struct TMark {
        TSymbolStorage::TMark Storage;
        size_t Destroyed;
        size_t Symbols;
        uint64_t Kept;
    };
    TMark Mark() const { return {storage_.Mark(), destroyed_.size(), symbolCount_, kept_}; }
    // Destroys the symbols created since the mark, unless one of them may be referred to from
    // outside: a match was remembered or a cursor recorded a symbol since. Answers whether it did.
    bool ReleaseSince(const TMark& mark);

private:
    friend struct TSymbolClass;
    friend class TRule;
    friend struct TMatching;
    template <class T>
    friend TSymbol* ConstructSymbol(const TSymbolClass& cls, TProduction& owner, bool required);

    // Sets up a symbol just constructed for the owner in the grammar's storage.
    void Adopt(TSymbol& symbol, const TSymbolClass& cls, TProduction& owner, bool required,
               bool memoisedAlways) {
        // The constructor is the class's own: no virtual call to learn it.
        symbol.key_ = &cls;
        symbol.owner_ = &owner;
        symbol.grammar_ = this;
        symbol.required_ = required;
        symbol.memoisedAlways_ = memoisedAlways;
        ++symbolCount_;
    }
    // A symbol whose class needs destruction, and how to destroy it.
    struct TDestroyed {
        TSymbol* Symbol;
        void (*Destroy)(TSymbol& symbol);
    };

    TSymbolStorage storage_;
    // The symbols to destroy before the storage goes, oldest first.
    std::vector<TDestroyed> destroyed_;
    size_t symbolCount_ = 0;
    std::vector<TSymbol*> standing_; // by class index
    uint64_t kept_ = 0;
    // Matching stops with an error in a frame below this address, an eighth of the stack above its
    // end, so that deep nesting cannot overflow it; set when the grammar itself starts matching.
    const char* stackLimit_ = nullptr;
    struct TKeptRule {
        bool Kept = false;
        int Count = 0;
        std::vector<TRule::TItem> Items;
        // The definer's: the same for every instance of a class, or of a key text.
        const TProductionMatchingStrategy* Strategy = nullptr;
    };
    // What every grammar of one class shares for the life of the process, as the rules are the same
    // for each: the interned texts, and the rules of the productions, built once for each parse
    // mode (strict, tolerant), by class index for the symbols keyed by class and by text index for
    // those keyed by an interned text. Read and filled under ParseLock.
    struct TClassTables {
        struct TTextKey {
            char Tag;
            std::string_view Text;
            bool operator==(const TTextKey&) const = default;
        };
        struct TTextKeyHash {
            size_t operator()(const TTextKey& key) const;
        };
        std::deque<TInternedText> Texts;
        std::unordered_map<TTextKey, const TInternedText*, TTextKeyHash> TextIndex;
        std::vector<TKeptRule> ClassRules[2];
        std::vector<TKeptRule> TextRules[2];
    };
    TClassTables& Tables() { return tables_ ? *tables_ : FindTables(); }
    TClassTables& FindTables();
    TKeptRule& KeptRule(const TSymbol& symbol);
    // The rule kept for the symbol's key, or null. Inline: every production's attempt asks it.
    const TKeptRule* FindKeptRule(const TSymbol& symbol) const {
        if (!tables_) return nullptr;
        const std::vector<TKeptRule>* rules = &tables_->TextRules[tolerant_];
        int index;
        if (symbol.keyedByText_) {
            index = symbol.KeyText()->Index;
        } else {
            rules = &tables_->ClassRules[tolerant_];
            index =
                symbol.key_
                    ? static_cast<const TSymbolClass*>(symbol.key_)->Ordinal.load(std::memory_order_acquire)
                    : -1;
        }
        if (index < 0 || static_cast<size_t>(index) >= rules->size()) return nullptr;
        const TKeptRule& kept = (*rules)[index];
        return kept.Kept ? &kept : nullptr;
    }
    TSymbol& NewStandingInstance(const TSymbolClass& cls);
    // Destroys the symbols listed from `first` on, newest first.
    void DestroySince(size_t first);
    TProduction& NewDefiner(const TSymbolClass& cls);
    TClassTables* tables_ = nullptr; // of the grammar's class, found on first use
    // Whether a rule element can match at the token, from the tokens that can start it.
    bool CanStart(const TRule::TItem& item, TToken& token);
    // Past a start check that passed: whether the token after the current one is in the second set
    // of an element whose every match takes at least two tokens.
    bool SecondMayFollow(const TStartSet& second, TTokenIterator& iterator);
    // Past that: whether the word after an element's leading list of one-token items may follow it,
    // found by walking the list as an attempt would (the furthest token reached too).
    bool LeadMayBeFollowed(const TStartSet& set, TTokenIterator& iterator);
    // See TRule::Candidates; for kept rules of strict parses at a text token.
    uint64_t Candidates(const TRule& rule, TToken& token);
    // Numbers the words of a rule's constants, so that a token's word number tells every constant
    // it matches.
    void NumberWords(std::vector<TRule::TItem>& items);
    // The start set of a class or of words; none for the other elements.
    const TStartSet* StartSetOf(const TRule::TItem& item);
    TStartSets* startSets_ = nullptr; // of the grammar's class, found on first use
    TCompositeToken tokens_;
    TTokenIterator* iterator_ = nullptr;
    bool tolerant_ = false;
};

// Inline with the class's constructor, so that the set-up overwrites no field the constructor set.
template <class T>
TSymbol* ConstructSymbol(const TSymbolClass& cls, TProduction& owner, bool required) {
    TGrammar& grammar = *owner.GetGrammar();
    T* symbol = new (grammar.Storage()->Allocate(sizeof(T), alignof(T))) T();
    grammar.Adopt(*symbol, cls, owner, required,
                  std::is_same_v<decltype(&T::Memoised), bool (TSymbol::*)() const>);
    // The others go with the storage, unvisited.
    if constexpr (!std::is_trivially_destructible_v<T>)
        grammar.destroyed_.push_back({symbol, [](TSymbol& s) { static_cast<T&>(s).~T(); }});
    return symbol;
}

// Inline: every production's attempt asks it.
inline void TRule::Define() {
    RTL_ASSERT(count_ == 0);
    TGrammar& grammar = *owner_.GetGrammar();
    // The grammar's own rule follows its parse mode.
    if (&owner_ == &grammar) {
        owner_.DefineRule(*this);
        return;
    }
    const TGrammar::TKeptRule* kept = grammar.FindKeptRule(definer_);
    if (!kept) {
        if (!DefineFirst(grammar)) return;
        // Defining may have grown the grammar's rules.
        kept = &grammar.KeptRule(definer_);
    }
    items_ = kept->Items.data();
    count_ = kept->Count;
    strategy_ = kept->Strategy;
}

inline void TProduction::AddChild(TSymbol* symbol, int expected) {
    if (children_.count_ == children_.capacity_)
        children_.Grow(children_.capacity_ ? children_.capacity_ * 2 : expected, *GetGrammar()->Storage());
    children_.items_[children_.count_++] = symbol;
}

inline void TProduction::ReserveChildren(int capacity) {
    children_.Reserve(capacity, *GetGrammar()->Storage());
}

// ---- visitor of the engine's symbols

class TSymbolVisitor {
public:
    virtual ~TSymbolVisitor() = default;

    // The visitor as the class whose kind (the address of something of its own) is given, or null:
    // every symbol asks this of every visitor, where a dynamic_cast would compare type names.
    virtual void* AsKind(const void* kind) { return nullptr; }

    virtual void VisitSymbol(TSymbol* symbol) {}
    // Visits the matched children in order.
    virtual void VisitProduction(TProduction* production);
    virtual void VisitGrammar(TGrammar* grammar);
    virtual void VisitTextTerminal(TTextTerminal* terminal);
    virtual void VisitNumericTerminal(TNumericTerminal* terminal);
    virtual void VisitHexadecimalTerminal(THexadecimalTerminal* terminal);
    virtual void VisitBinaryTerminal(TBinaryTerminal* terminal);
    virtual void VisitConstantTerminal(TConstantTerminal* terminal);
    virtual void VisitIdentifierTerminal(TIdentifierTerminal* terminal);
};

// ---- tree helpers

// Depth-first through the matched children: the first symbol of the class or a descendant.
TSymbol* FindChildSymbol(const TProduction& production, const TSymbolClass& cls);
template <class T>
T* FindChildSymbol(const TProduction& production) {
    return static_cast<T*>(FindChildSymbol(production, T::StaticClass()));
}
// A terminal's token text; a production's children's texts without separators.
std::string GetSymbolText(const TSymbol& symbol);
// The grammar's tokens from the symbol's first matched token to its last, in order; whitespace
// optionally as one blank each, comments only when kept.
std::string GetSourceText(const TSymbol& symbol, bool whitespaceAsBlank, bool keepComments);
bool IsAlternativeProduction(const TProduction& production);
// Asks the cache for the next item of a list nested to the right (an item, then the rest) ahead of
// the walk that reaches it. A match makes symbols in the order it meets them, in the grammar's bump
// storage, so the rest's item follows the rest's node and is mostly about as long as `list`'s own.
// A walk of a tree larger than the caches would otherwise wait on each of its nodes in turn.
void PrefetchListRest(const TProduction& list, const TSymbol& rest);

// ---- templates

template <class T>
T* TSymbols::Find() const {
    return static_cast<T*>(Find(T::StaticClass()));
}

template <class T>
T* TSymbol::FindOwner() {
    return static_cast<T*>(FindOwner(T::StaticClass()));
}

} // namespace parser
