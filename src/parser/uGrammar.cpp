#include "parser/uGrammar.h"

#include "core/uStringUtils.h"
#include "parser/uParser.h"
#include "parser/uTokenizer.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Threads.h"

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <unordered_map>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace parser {

namespace {

// Key spaces of word sequences and word choices, apart from each other and from the terminals' (see
// ClassKeyedBy).
constexpr char ConstantProductionTag(bool reserved, bool byOr) {
    if (reserved) return byOr ? 'O' : 'S';
    return byOr ? 'o' : 's';
}

// Calls `visit` with each of the blank-separated words.
template <class F>
void ForEachWord(std::string_view words, F visit) {
    size_t i = 0;
    while (i < words.size()) {
        while (i < words.size() && words[i] == ' ')
            ++i;
        size_t start = i;
        while (i < words.size() && words[i] != ' ')
            ++i;
        if (i > start) visit(words.substr(start, i - start));
    }
}

// The words joined by single blanks; most texts are written so already.
std::string JoinWords(std::string_view words) {
    std::string joined;
    ForEachWord(words, [&](std::string_view w) {
        if (!joined.empty()) joined += ' ';
        joined += w;
    });
    return joined;
}

bool IsJoined(std::string_view words) {
    return !words.empty() && words.front() != ' ' && words.back() != ' ' &&
           words.find("  ") == std::string_view::npos;
}

// The class of the symbols keyed by the texts of a key space.
const TSymbolClass& ClassKeyedBy(char tag) {
    switch (tag) {
    case TConstantTerminal::kKeyTag:
        return TConstantTerminal::StaticClass();
    case TReservedTerminal::kKeyTag:
        return TReservedTerminal::StaticClass();
    case ConstantProductionTag(true, false):
    case ConstantProductionTag(true, true):
        return TReservedProduction::StaticClass();
    default:
        RTL_ASSERT(tag == ConstantProductionTag(false, false) || tag == ConstantProductionTag(false, true));
        return TConstantProduction::StaticClass();
    }
}

const TInternedText* InternWords(TGrammar& grammar, char tag, std::string_view words) {
    return IsJoined(words) ? grammar.InternText(tag, words) : grammar.InternText(tag, JoinWords(words));
}

// Digits of a hexadecimal or binary literal: "0x1F" or "X'1F'" give "1F".
std::string LiteralDigits(const TToken* token, char prefix) {
    if (!token) return {};
    std::string text = token->GetText();
    if (text.size() < 2) return {};
    if (text[0] == '0' && (text[1] == prefix || text[1] == prefix - 'a' + 'A')) return text.substr(2);
    std::string digits = text.substr(2);
    if (!digits.empty() && digits.back() == '\'') digits.pop_back();
    return digits;
}

char AsciiUpperChar(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string AsciiUpper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = AsciiUpperChar(c);
    return upper;
}

// A token's text with the hash the token knows, so that looking it up does not hash it again.
struct THashedWord {
    std::string_view Text;
    uint32_t Hash;
};
// Words ignoring ASCII case, looked up by views: a token's text is looked up as written, without
// a string of its own.
struct TWordHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return WordHash(text); }
    size_t operator()(const THashedWord& word) const { return word.Hash; }
};
struct TWordEqual {
    using is_transparent = void;
    bool operator()(const THashedWord& a, std::string_view b) const { return (*this)(a.Text, b); }
    bool operator()(std::string_view a, std::string_view b) const {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i] && (AsciiUpperChar(a[i]) != AsciiUpperChar(b[i]))) return false;
        return true;
    }
};
using TWordNumbers = std::unordered_map<std::string, int, TWordHash, TWordEqual>;

// Words of the rules, numbered for the process; a constant matches its word ignoring ASCII case.
TWordNumbers& WordNumbers() {
    static TWordNumbers numbers;
    return numbers;
}

// The longest word numbered so far.
size_t& LongestWord() {
    static size_t longest = 0;
    return longest;
}

// How many words are numbered: a token noted as no word is looked up again once there are more.
int wordCount = 0;

// A bit per value of the top bits of a word's hash, set for every numbered word: most identifiers
// are no word, and their look-up ends at a clear bit.
class TWordFilter {
public:
    void Add(uint32_t hash) { bits_[Bit(hash) / 64] |= uint64_t{1} << (Bit(hash) % 64); }
    bool MayHold(uint32_t hash) const { return bits_[Bit(hash) / 64] >> (Bit(hash) % 64) & 1; }

private:
    static constexpr int kBits = 16;
    static uint32_t Bit(uint32_t hash) { return hash >> (32 - kBits); }
    std::array<uint64_t, (1u << kBits) / 64> bits_{};
};

TWordFilter& WordFilter() {
    static TWordFilter filter;
    return filter;
}

int WordNumber(std::string_view word) {
    auto& numbers = WordNumbers();
    LongestWord() = std::max(LongestWord(), word.size());
    const int number = numbers.try_emplace(AsciiUpper(word), static_cast<int>(numbers.size())).first->second;
    WordFilter().Add(WordHash(word));
    wordCount = static_cast<int>(numbers.size());
    return number;
}

// A token's note of no word among so many numbered words, below the -2 of a token not looked up.
int32_t NoWordAmong(int count) {
    return -3 - count;
}

[[gnu::noinline]] int LookUpWordNumber(TToken& token) {
    const auto* text = token.As<TCustomTextToken>();
    int number = -1;
    if (text && text->Text().size() <= LongestWord()) {
        const THashedWord word{text->Text(), text->TextHash()};
        if (WordFilter().MayHold(word.Hash)) {
            if (const auto found = WordNumbers().find(word); found != WordNumbers().end())
                number = found->second;
        }
    }
    token.SetWordNumber(number >= 0 ? number : NoWordAmong(wordCount));
    return number;
}

// The number of the token's word, or -1: looked up once per token (again when words were numbered
// since it was no word), as every start check of a word asks it.
inline int TokenWordNumber(TToken& token) {
    const int number = token.WordNumber();
    if (number >= 0) return number;
    return number == NoWordAmong(wordCount) ? -1 : LookUpWordNumber(token);
}

constexpr size_t kFirstBlockSize = 16 * 1024;
constexpr size_t kLargestBlockSize = 1024 * 1024;

} // namespace

// ---- start sets

// The tokens that can start a match: token kinds, words of the rules (bits by word number), and
// whether it can match without taking a token.
struct TStartSet {
    bool Any = false;
    bool Empty = false;
    // An attempt checks the second token first: a match takes two or more tokens and what may come
    // second is known. Beside the first set's flags, which the start check has just read, so that
    // the usual answer, no, does not reach into the second set.
    bool ChecksSecond = false;
    uint32_t Kinds = 0;
    std::vector<uint64_t> Words;
    // The tokens that can come second in a match that takes at least two; null where not known.
    std::shared_ptr<const TStartSet> Second;
    // Of a second set: whether a match may take just one token, and whether a match surely takes a
    // first token its start set admits (it begins with words), or does when this terminal accepts it.
    bool EndsAfterOne = false;
    bool TakesFirst = false;
    const TSymbolClass* FirstTerminal = nullptr;
    // Every match is one token, one this terminal accepts, and every token it accepts is a match.
    const TSymbolClass* OneToken = nullptr;
    // Of a list whose delimiter is a word: the word; the items' terminal where they are such.
    const TSymbolClass* ListItem = nullptr;
    int ListDelimiter = -1;
    // Of a sequence that begins with such a list and a word: the list's, and the word after it. A
    // dotted name that is no call is told by a walk over its parts rather than by an attempt.
    const TSymbolClass* LeadItem = nullptr;
    int LeadDelimiter = -1;
    int AfterLead = -1;
    // Of a sequence that begins with a list and then the list's own delimiter, which it never
    // matches, as the list takes every delimiter it meets: the list's class. Once the list's
    // result at a token is known, trying there reaches nothing new.
    const TSymbolClass* NeverAfter = nullptr;

    void AddWord(int number) {
        if (static_cast<size_t>(number / 64) >= Words.size()) Words.resize(number / 64 + 1);
        Words[number / 64] |= uint64_t{1} << (number % 64);
    }
    bool HasWord(int number) const {
        return static_cast<size_t>(number / 64) < Words.size() && (Words[number / 64] >> (number % 64) & 1);
    }
    // Everything the other may start with (not whether it may match empty).
    void Merge(const TStartSet& other) {
        Any = Any || other.Any;
        Kinds |= other.Kinds;
        if (other.Words.size() > Words.size()) Words.resize(other.Words.size());
        for (size_t i = 0; i < other.Words.size(); ++i)
            Words[i] |= other.Words[i];
    }
    // Whether the set admits the token (not whether it may match empty).
    bool Admits(TToken& token) const {
        if (Any || (Kinds >> static_cast<int>(token.Kind()) & 1)) return true;
        const int number = TokenWordNumber(token);
        return number >= 0 && HasWord(number);
    }
    // Once the second set is final.
    void SettleSecond() { ChecksSecond = Second && !Second->EndsAfterOne; }
    // The second set of words: the second word, or none.
    static std::shared_ptr<const TStartSet> SecondOfWords(int secondWord) {
        auto second = std::make_shared<TStartSet>();
        second->TakesFirst = true;
        second->EndsAfterOne = secondWord < 0;
        if (secondWord >= 0) second->AddWord(secondWord);
        return second;
    }
    // The second is settled after the first sets stop widening.
    bool operator==(const TStartSet& other) const {
        return Any == other.Any && Empty == other.Empty && Kinds == other.Kinds && Words == other.Words;
    }
};

// Which elements of kept rules may start at a token, by a key of rule class, word and token kind.
// Open addressing over a power of two: it is asked before most choices, and a node-based map's
// division and hop to a node were most of the time of each question.
class TCandidateTable {
public:
    const uint64_t* Find(uint64_t key) const {
        if (slots_.empty()) return nullptr;
        for (size_t i = SlotOf(key);; i = (i + 1) & Mask()) {
            if (slots_[i].Key == key) return &slots_[i].Candidates;
            if (slots_[i].Key == kEmpty) return nullptr;
        }
    }
    // A key already there keeps its answer.
    void Add(uint64_t key, uint64_t candidates) {
        RTL_ASSERT(key != kEmpty);
        // At most half full, so that misses end soon.
        if (2 * (count_ + 1) > slots_.size()) Grow();
        size_t i = SlotOf(key);
        while (slots_[i].Key != kEmpty && slots_[i].Key != key)
            i = (i + 1) & Mask();
        if (slots_[i].Key != kEmpty) return;
        slots_[i] = {key, candidates};
        ++count_;
    }

private:
    // No key is all ones: a word number and a token kind never fill their bits.
    static constexpr uint64_t kEmpty = ~uint64_t{0};
    struct TSlot {
        uint64_t Key = kEmpty;
        uint64_t Candidates = 0;
    };

    size_t Mask() const { return slots_.size() - 1; }
    // The top bits of the product: they depend on every bit of the key, the class's high ones too.
    size_t SlotOf(uint64_t key) const { return key * 0x9E3779B97F4A7C15ull >> shift_; }
    void Grow() {
        std::vector<TSlot> old(slots_.empty() ? 256 : 2 * slots_.size());
        old.swap(slots_);
        shift_ = 64 - std::countr_zero(slots_.size());
        count_ = 0;
        for (const TSlot& slot : old)
            if (slot.Key != kEmpty) Add(slot.Key, slot.Candidates);
    }

    std::vector<TSlot> slots_;
    size_t count_ = 0;
    int shift_ = 64;
};

// The start sets of the production classes under one grammar class, in strict mode, kept for the
// process: every parse with that grammar asks the same questions. Read and filled under ParseLock.
struct TStartSets {
    // By class index; a set never moves, so rules may keep pointers to it.
    std::vector<std::unique_ptr<TStartSet>> ByClass;
    // Of word sequences and word choices, by kind and words.
    std::unordered_map<std::string, TStartSet> ByWords;
    // Which elements of a kept rule may start at a token: by rule class, word number and token kind.
    TCandidateTable Candidates;

    const TStartSet* Find(const TSymbolClass& cls) const {
        const size_t index = cls.Index();
        return index < ByClass.size() ? ByClass[index].get() : nullptr;
    }
};

namespace {

// Of the elements that have no start set of their own.
const TStartSet kAnyStart = [] {
    TStartSet set;
    set.Any = true;
    return set;
}();

TStartSets& StartSetsOf(const TSymbolClass& grammarClass) {
    static std::unordered_map<const TSymbolClass*, TStartSets> sets;
    return sets[&grammarClass];
}

} // namespace

// ---- TSymbolStorage

TSymbolStorage::~TSymbolStorage() {
    for (TBlock& block : blocks_)
        ASAN_UNPOISON_MEMORY_REGION(block.Data.get(), block.Size);
}

void* TSymbolStorage::do_allocate(size_t bytes, size_t alignment) {
    const auto cursor = reinterpret_cast<uintptr_t>(cursor_);
    const uintptr_t start = (cursor + alignment - 1) & ~(alignment - 1);
    if (start + bytes > reinterpret_cast<uintptr_t>(end_) || !cursor_)
        return AllocateInNextBlock(bytes, alignment);
    cursor_ = reinterpret_cast<std::byte*>(start + bytes);
    auto* p = reinterpret_cast<std::byte*>(start);
    ASAN_UNPOISON_MEMORY_REGION(p, bytes);
    return p;
}

void TSymbolStorage::Enter(size_t block) {
    current_ = block;
    cursor_ = blocks_[block].Data.get();
    end_ = cursor_ + blocks_[block].Size;
}

void* TSymbolStorage::AllocateInNextBlock(size_t bytes, size_t alignment) {
    // A block kept from before a release, when the allocation fits in it.
    if (!blocks_.empty() && current_ + 1 < blocks_.size() &&
        bytes + alignment <= blocks_[current_ + 1].Size) {
        Enter(current_ + 1);
        return do_allocate(bytes, alignment);
    }
    size_t size = blocks_.empty() ? kFirstBlockSize : std::min(blocks_.back().Size * 2, kLargestBlockSize);
    size = std::max(size, bytes + alignment);
    // Blocks after the current one are empty: the new one goes before them.
    const size_t at = blocks_.empty() ? 0 : current_ + 1;
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(at),
                   {std::unique_ptr<std::byte[]>(new std::byte[size]), size}); // not zeroed
    Enter(at);
    ASAN_POISON_MEMORY_REGION(cursor_, size);
    return do_allocate(bytes, alignment);
}

void TSymbolStorage::Release(TMark mark) {
    if (blocks_.empty() || (mark.Block == current_ && mark.Cursor == cursor_)) return;
    RTL_ASSERT(mark.Block <= current_);
    for (size_t b = mark.Block; b <= current_; ++b) {
        std::byte* from = b == mark.Block && mark.Cursor ? mark.Cursor : blocks_[b].Data.get();
        ASAN_POISON_MEMORY_REGION(from, blocks_[b].Data.get() + blocks_[b].Size - from);
    }
    if (!mark.Cursor) {
        // Marked before the first block existed.
        Enter(0);
        return;
    }
    current_ = mark.Block;
    cursor_ = mark.Cursor;
    end_ = blocks_[current_].Data.get() + blocks_[current_].Size;
}

// ---- TSymbolClass

int TSymbolClass::NewIndex() const {
    static std::atomic<int> next{0};
    int index = -1;
    int fresh = next.fetch_add(1);
    // Another thread may have numbered the class meanwhile; its number stands.
    return Ordinal.compare_exchange_strong(index, fresh) ? fresh : index;
}

TSymbolClass::TSymbolClass(const char* name, const TSymbolClass* parent,
                           TSymbol* (*construct)(const TSymbolClass& cls, TProduction& owner, bool required))
    : Name(name), Parent(parent), Construct(construct), depth_(parent ? parent->depth_ + 1 : 0),
      line_(std::make_unique<const TSymbolClass*[]>(depth_ + 1)) {
    if (parent) std::copy_n(parent->line_.get(), depth_, line_.get());
    line_[depth_] = this;
}

TSymbol* TSymbolClass::Create(TProduction* owner, bool required) const {
    RTL_ASSERT_MSG(Construct != nullptr, "Abstract symbol class");
    RTL_ASSERT(owner != nullptr && owner->GetGrammar() != nullptr);
    return Construct(*this, *owner, required);
}

// ---- TSymbols

void TSymbols::Assign(const TSymbols& other, TSymbolStorage& storage) {
    if (this == &other) return;
    Clear();
    Reserve(other.count_, storage);
    std::copy(other.begin(), other.end(), items_);
    count_ = other.count_;
}

void TSymbols::Grow(int capacity, TSymbolStorage& storage) {
    auto** items = static_cast<TSymbol**>(storage.Allocate(capacity * sizeof(TSymbol*), alignof(TSymbol*)));
    std::copy(begin(), end(), items);
    items_ = items;
    capacity_ = capacity;
}

TSymbol* TSymbols::Items(int index) const {
    if (index < 0 || index >= count_) rtl::ListIndexError(index);
    return items_[index];
}

TSymbol* TSymbols::Find(const TSymbolClass& cls, bool exact) const {
    for (TSymbol* s : *this) {
        if (exact ? &s->ClassType() == &cls : s->InheritsFrom(cls)) return s;
    }
    return nullptr;
}

// ---- TSymbol

const TSymbolClass& TSymbol::StaticClass() {
    static const TSymbolClass info{"TSymbol", nullptr, nullptr};
    return info;
}

TSymbol* TSymbol::FindOwner(const TSymbolClass& cls) {
    for (TSymbol* s = this; s; s = s->owner_) {
        if (s->InheritsFrom(cls)) return s;
    }
    return nullptr;
}

void TSymbol::Assign(const TSymbol& source) {
    endIndex_ = source.endIndex_;
}

void TSymbol::Accept(TSymbolVisitor& visitor) {
    visitor.VisitSymbol(this);
}

namespace {

// Out of line: its message would otherwise take room in the frame of Match at every level.
[[noreturn, gnu::noinline, gnu::cold]] void RaiseNestedTooDeeply(const TTokenIterator& iterator) {
    const TToken* token = iterator.Peek();
    if (!token) throw EGrammarError("The text is nested too deeply", 0, 0);
    throw EGrammarError(
        rtl::Format("The text is nested too deeply near '%s' at line %d", token->GetText(), token->Line()),
        token->GetStart(), token->GetEnd());
}

// Apart from Match, whose frame every level of nesting adds: growing the list takes room.
[[gnu::noinline]] void RecordAtCursor(TCursorToken& cursor, TSymbol& symbol) {
    cursor.Symbols().push_back(&symbol);
}

} // namespace

// The memoised match, inline where an element's new symbol is matched: one frame less for every
// level of nesting.
struct TMatching {
    [[gnu::always_inline]] static bool Run(TSymbol& symbol, TTokenIterator& iterator) {
        // An eighth of the stack stays for failing cleanly. The builders and visitors that walk the tree
        // afterwards start again from here and spend far less stack per level than matching does.
        // The frame address, not a local's: a sanitizer may keep locals on a heap of its own.
        const char* frame = static_cast<const char*>(__builtin_frame_address(0));
        if (&symbol == symbol.grammar_) {
            const std::size_t left = rtl::StackSpaceLeft();
            symbol.grammar_->stackLimit_ = left == SIZE_MAX ? nullptr : frame - (left - left / 8);
        } else if (frame < symbol.grammar_->stackLimit_) {
            RaiseNestedTooDeeply(iterator);
        }
        TToken* token = iterator.Peek();
        if (token && token->Is<TCursorToken>()) {
            if (&symbol != symbol.grammar_) {
                RecordAtCursor(static_cast<TCursorToken&>(*token), symbol);
                ++symbol.grammar_->kept_;
                return false;
            }
            token = nullptr; // nothing is remembered at the cursor
        }
        if (!symbol.memoisedAlways_ && !symbol.Memoised()) token = nullptr;
        TSymbolMemo::Entry* entry = nullptr;
        if (token) {
            // Added as failed while it runs, so that a rule reaching itself at the same token fails
            // instead of recursing without end.
            bool added = false;
            entry = &token->Memo().Claim(symbol.Key(), added, token->Owner()->MemoStorage());
            if (!added) {
                const TSymbol* known = entry->symbol;
                if (!known) return false;
                symbol.Assign(*known);
                iterator.SetPosition(symbol.endIndex_);
                return true;
            }
        }
        if (!symbol.DoMatch(iterator)) {
            if (symbol.terminal_) static_cast<TTerminal&>(symbol).MatchFailed();
            return false;
        }
        if (entry) {
            entry->symbol = &symbol;
            ++symbol.grammar_->kept_;
        }
        if (symbol.terminal_) static_cast<TTerminal&>(symbol).MatchSucceeded(iterator);
        symbol.endIndex_ = iterator.Position();
        return true;
    }
    // The start check of an element at the iterator, before the element's own attempt: most elements
    // that fail do so at it, and here without a call. Not made at a cursor, which records every try;
    // `checked` tells whether it was.
    [[gnu::always_inline]] static bool MayStartHere(const TRule& rule, int index,
                                                    const TTokenIterator& iterator, bool& checked) {
        TToken& token = *iterator.Current();
        checked = !token.Is<TCursorToken>();
        return !checked || rule.MayStartAt(index, token);
    }
};

bool Match(TSymbol& symbol, TTokenIterator& iterator) {
    return TMatching::Run(symbol, iterator);
}

// ---- terminals

std::string TTerminal::GetKey() const {
    return token_ ? token_->GetText() : TSymbol::GetKey();
}

void TTerminal::Assign(const TSymbol& source) {
    TSymbol::Assign(source);
    token_ = static_cast<const TTerminal&>(source).token_;
}

bool TTerminal::DoMatch(TTokenIterator& iterator) {
    return !iterator.Eof() && Accepts(*iterator.Current());
}

template <class T>
T* TConstantTerminal::NewOf(TProduction* owner, std::string_view text, bool required) {
    RTL_ASSERT(owner != nullptr && owner->GetGrammar() != nullptr);
    return NewOf<T>(owner, *owner->GetGrammar()->InternText(T::kKeyTag, text), required);
}

template <class T>
T* TConstantTerminal::NewOf(TProduction* owner, const TInternedText& text, bool required) {
    RTL_ASSERT(owner != nullptr);
    // Straight to the class's own constructor: most symbols a parse creates are constants.
    auto* terminal = static_cast<T*>(ConstructSymbol<T>(T::StaticClass(), *owner, required));
    static_cast<TConstantTerminal*>(terminal)->SetKey(text);
    return terminal;
}

TConstantTerminal* TConstantTerminal::New(TProduction* owner, std::string_view text, bool required) {
    return NewOf<TConstantTerminal>(owner, text, required);
}

TConstantTerminal* TConstantTerminal::New(TProduction* owner, const TInternedText& text, bool required) {
    return NewOf<TConstantTerminal>(owner, text, required);
}

bool TConstantTerminal::TextMatches(const TToken& token, std::string_view text) {
    // Most words tried at a token differ from its text in length already.
    if (const auto* t = token.As<TCustomTextToken>())
        return t->Text().size() == text.size() && core::SameText(t->Text(), text);
    return core::SameText(token.GetText(), text);
}

bool TConstantTerminal::Accepts(const TToken& token) const {
    return TextMatches(token, Text());
}

void TConstantTerminal::Accept(TSymbolVisitor& visitor) {
    visitor.VisitConstantTerminal(this);
}

TReservedTerminal* TReservedTerminal::New(TProduction* owner, std::string_view text, bool required) {
    return NewOf<TReservedTerminal>(owner, text, required);
}

TReservedTerminal* TReservedTerminal::New(TProduction* owner, const TInternedText& text, bool required) {
    return NewOf<TReservedTerminal>(owner, text, required);
}

std::string TReservedTerminal::GetKey() const {
    return rtl::Format("<%s>", Text());
}

bool TIdentifierTerminal::Accepts(const TToken& token) const {
    return token.Is<TQuotedIdentifierToken>() || token.Is<TTextToken>();
}

void TIdentifierTerminal::Accept(TSymbolVisitor& visitor) {
    visitor.VisitIdentifierTerminal(this);
}

bool TTextTerminal::Accepts(const TToken& token) const {
    return token.Is<TTextToken>() || token.Is<TQuotedStringToken>();
}

void TTextTerminal::Accept(TSymbolVisitor& visitor) {
    visitor.VisitTextTerminal(this);
}

void TNumericTerminal::Accept(TSymbolVisitor& visitor) {
    visitor.VisitNumericTerminal(this);
}

std::string THexadecimalTerminal::GetDigits() const {
    return LiteralDigits(Token(), 'x');
}

void THexadecimalTerminal::Accept(TSymbolVisitor& visitor) {
    visitor.VisitHexadecimalTerminal(this);
}

std::string TBinaryTerminal::GetDigits() const {
    return LiteralDigits(Token(), 'b');
}

void TBinaryTerminal::Accept(TSymbolVisitor& visitor) {
    visitor.VisitBinaryTerminal(this);
}

// ---- strategies

namespace {

// Set up before any code runs: every production's attempt asks for its strategy, and a local
// static would check its guard each time.
constinit const TLinearMatchingStrategy kSequence{};
constinit const TMatchingByOrStrategy kChoice{};
constinit const TMatchingDelimitedListStrategy kDelimitedList{};

} // namespace

const TProductionMatchingStrategy& TProductionMatchingStrategy::Sequence() {
    return kSequence;
}

const TProductionMatchingStrategy& TProductionMatchingStrategy::Choice() {
    return kChoice;
}

const TProductionMatchingStrategy& TProductionMatchingStrategy::DelimitedList() {
    return kDelimitedList;
}

namespace {

// The plain strategies' matches, inline in their strategies and in a production's attempt, which
// calls them straight: every production's attempt goes through one.
[[gnu::always_inline]] inline bool MatchSequence(TProduction& owner, TRule& rule, TTokenIterator& iterator) {
    for (int i = 0; i < rule.Count(); ++i) {
        if (iterator.Eof()) return false;
        bool checked;
        if (!TMatching::MayStartHere(rule, i, iterator, checked)) {
            if (rule.Required(i)) return false;
            continue;
        }
        int saved = iterator.Position();
        TSymbol* matched = nullptr;
        if (rule.MatchElement(i, iterator, matched, checked)) {
            // Most attempts fail at their first element: room for the children only once one matched.
            owner.AddChild(matched, rule.Count());
        } else {
            iterator.SetPosition(saved);
            if (rule.Required(i)) return false;
        }
    }
    return true;
}

[[gnu::always_inline]] inline bool MatchChoice(TProduction& owner, TRule& rule, TTokenIterator& iterator) {
    const auto matches = [&](int index, bool mayStart) {
        const int saved = iterator.Position();
        TSymbol* matched = nullptr;
        if (rule.MatchElement(index, iterator, matched, mayStart)) {
            owner.AddChild(matched, 1);
            return true;
        }
        iterator.SetPosition(saved);
        return false;
    };
    const uint64_t candidates = rule.Candidates(iterator);
    // Where the candidates were looked up, their start checks passed at this token.
    const bool looked = candidates != ~uint64_t{0};
    const int count = rule.Count();
    // From one candidate straight to the next: a long choice has few at a token.
    for (uint64_t left = candidates; left; left &= left - 1) {
        const int i = std::countr_zero(left);
        if (i >= count) return false;
        if (iterator.Eof()) return false;
        bool mayStart = looked;
        // A short choice is not looked up: its elements are start-checked here, sparing the call of
        // each that cannot start.
        if (!looked && !TMatching::MayStartHere(rule, i, iterator, mayStart)) continue;
        if (matches(i, mayStart)) return true;
    }
    for (int i = 64; i < count; ++i) {
        if (iterator.Eof()) return false;
        if (matches(i, false)) return true;
    }
    return false;
}

} // namespace

bool TLinearMatchingStrategy::Match(TProduction& owner, TRule& rule, TTokenIterator& iterator) const {
    return MatchSequence(owner, rule, iterator);
}

bool TMatchingByOrStrategy::Match(TProduction& owner, TRule& rule, TTokenIterator& iterator) const {
    return MatchChoice(owner, rule, iterator);
}

bool TMatchingDelimitedListStrategy::Match(TProduction& owner, TRule& rule, TTokenIterator& iterator) const {
    RTL_ASSERT_MSG(rule.Count() == 3, "A delimited list needs item, delimiter and rest");
    TSymbol* matched = nullptr;
    if (iterator.Eof()) return false;
    int saved = iterator.Position();
    if (!rule.MatchElement(0, iterator, matched)) {
        iterator.SetPosition(saved);
        return false;
    }
    owner.AddChild(matched, 3);

    if (iterator.Eof()) return true;
    // Most lists end where the next token is no delimiter.
    bool checked;
    if (!TMatching::MayStartHere(rule, 1, iterator, checked)) return true;
    saved = iterator.Position();
    if (!rule.MatchElement(1, iterator, matched, checked)) {
        iterator.SetPosition(saved);
        return true;
    }
    owner.AddChild(matched);

    // After a delimiter the rest is required: a trailing delimiter fails the whole list.
    if (iterator.Eof()) return true;
    saved = iterator.Position();
    if (!rule.MatchElement(2, iterator, matched)) {
        iterator.SetPosition(saved);
        return false;
    }
    owner.AddChild(matched);
    return true;
}

// ---- TRule

TRule& TRule::Append(const TItem& item) {
    RTL_ASSERT(items_ == own_.data());
    own_.push_back(item);
    items_ = own_.data();
    ++count_;
    return *this;
}

TRule& TRule::Add(const TSymbolClass& cls, bool required) {
    return Append({&cls, TKind::Class, required});
}

TRule& TRule::Add(TSymbol* symbol) {
    RTL_ASSERT(symbol != nullptr && symbol->Owner() == &owner_);
    return Append({symbol, TKind::Symbol, symbol->Required()});
}

TRule& TRule::AddText(TKind kind, std::string_view text, bool required) {
    TGrammar* grammar = owner_.GetGrammar();
    const TInternedText* interned = nullptr;
    switch (kind) {
    case TKind::Constant:
        required = ParserFactory().ConstantTerminalRequired(&owner_, text, required);
        interned = grammar->InternText(TConstantTerminal::kKeyTag, text);
        break;
    case TKind::Reserved:
        interned = grammar->InternText(TReservedTerminal::kKeyTag, text);
        break;
    default: {
        bool reserved = kind == TKind::ReservedSeq || kind == TKind::ReservedOr;
        bool byOr = kind == TKind::ConstOr || kind == TKind::ReservedOr;
        interned = InternWords(*grammar, ConstantProductionTag(reserved, byOr), text);
        break;
    }
    }
    return Append({interned, kind, required});
}

TRule& TRule::Const(std::string_view text, bool required) {
    return AddText(TKind::Constant, text, required);
}
TRule& TRule::Reserved(std::string_view text, bool required) {
    return AddText(TKind::Reserved, text, required);
}
TRule& TRule::ConstSeq(std::string_view words, bool required) {
    return AddText(TKind::ConstSeq, words, required);
}
TRule& TRule::ConstOr(std::string_view words, bool required) {
    return AddText(TKind::ConstOr, words, required);
}
TRule& TRule::ReservedSeq(std::string_view words, bool required) {
    return AddText(TKind::ReservedSeq, words, required);
}
TRule& TRule::ReservedOr(std::string_view words, bool required) {
    return AddText(TKind::ReservedOr, words, required);
}

// Apart from Define: its common path then saves fewer registers.
[[gnu::noinline]] bool TRule::DefineFirst(TGrammar& grammar) {
    definer_.DefineRule(*this);
    auto names = [](const TItem& item) { return item.Kind == TKind::Symbol; };
    if (std::any_of(own_.begin(), own_.end(), names)) return false;
    grammar.NumberWords(own_);
    TGrammar::TKeptRule& kept = grammar.KeptRule(definer_);
    kept.Items = std::move(own_);
    kept.Count = static_cast<int>(kept.Items.size());
    kept.Strategy = &definer_.StrategyClass();
    kept.Kept = true;
    return true;
}

TSymbolKey TRule::KeyOf(const TItem& item) const {
    if (item.Kind == TKind::Symbol) return static_cast<const TSymbol*>(item.Ref)->Key();
    return item.Ref;
}

TSymbol*& TRule::Created(int index) {
    if (index < kInline) return created_[index];
    if (!moreCreated_) {
        // In the grammar's storage, not the heap: the long choices reach past the inline ones at
        // most tokens. Taken before any mark of this rule's attempts, so no release of theirs frees it.
        const int more = count_ - kInline;
        moreCreated_ = static_cast<TSymbol**>(
            owner_.GetGrammar()->Storage()->Allocate(more * sizeof(TSymbol*), alignof(TSymbol*)));
        std::fill_n(moreCreated_, more, nullptr);
    }
    return moreCreated_[index - kInline];
}

TSymbol* TRule::Symbol(int index) {
    if (index < 0 || index >= count_) rtl::ListIndexError(index);
    return SymbolAt(index);
}

TSymbol* TRule::SymbolAt(int index) {
    const TItem& item = items_[index];
    if (item.Kind == TKind::Symbol) return static_cast<TSymbol*>(const_cast<void*>(item.Ref));
    if (TSymbol* symbol = Created(index)) return symbol;
    return CreateAt(index);
}

TSymbol* TRule::CreateAt(int index) {
    const TItem& item = items_[index];
    TSymbol*& symbol = Created(index);
    if (item.Kind == TKind::Class) {
        // The owner is in a grammar: straight to the constructor, unless the class is abstract
        // (then Create fails).
        const auto& cls = *static_cast<const TSymbolClass*>(item.Ref);
        symbol =
            cls.Construct ? cls.Construct(cls, owner_, item.Required) : cls.Create(&owner_, item.Required);
        return symbol;
    }
    // The texts were interned and their requirement settled when the rule was defined.
    const auto& text = *static_cast<const TInternedText*>(item.Ref);
    switch (item.Kind) {
    case TKind::Constant:
        symbol = TConstantTerminal::New(&owner_, text, item.Required);
        break;
    case TKind::Reserved:
        symbol = TReservedTerminal::New(&owner_, text, item.Required);
        break;
    case TKind::ConstSeq:
    case TKind::ConstOr:
        symbol = TConstantProduction::New(&owner_, text, item.Kind == TKind::ConstOr, item.Required);
        break;
    case TKind::ReservedSeq:
    case TKind::ReservedOr:
        symbol = TReservedProduction::New(&owner_, text, item.Kind == TKind::ReservedOr, item.Required);
        break;
    default:
        RTL_ASSERT(false);
    }
    return symbol;
}

bool TRule::MayStart(int index, const TTokenIterator& iterator) const {
    // A cursor records every try.
    TToken* token = iterator.Peek();
    if (!token || token->Is<TCursorToken>()) return true;
    return MayStartAt(index, *token);
}

uint64_t TRule::LookUpCandidates(const TTokenIterator& iterator) const {
    constexpr uint64_t kAll = ~uint64_t{0};
    TToken* token = iterator.Peek();
    TGrammar& grammar = *owner_.GetGrammar();
    // Only kept rules are the same for every instance of their class.
    const bool kept = items_ != own_.data() && definer_.KeyedByClass();
    if (!kept || !token || !token->Is<TCustomTextToken>() || grammar.Tolerant()) return kAll;
    return grammar.Candidates(*this, *token);
}

// Inline: every element tried is checked here first.
[[gnu::always_inline]] inline bool TRule::MayStartAt(int index, TToken& token) const {
    const TItem& item = items_[index];
    if (item.Kind == TKind::Constant || item.Kind == TKind::Reserved) {
        // Equal word numbers are equal texts ignoring ASCII case.
        if (item.Word >= 0 && token.Is<TCustomTextToken>()) return TokenWordNumber(token) == item.Word;
        return TConstantTerminal::TextMatches(token, static_cast<const TInternedText*>(item.Ref)->Text);
    }
    // Most checks that pass do so by the token's kind, most of the rest by its word: answered here,
    // without a call; the whole check finds the set the first time and answers tolerant parses.
    if (const TStartSet* start = item.Start) {
        if (start->Kinds >> static_cast<int>(token.Kind()) & 1) return true;
        if (!start->Any && !start->Empty && !owner_.GetGrammar()->tolerant_) {
            const int number = TokenWordNumber(token);
            return number >= 0 && start->HasWord(number);
        }
    }
    return owner_.GetGrammar()->CanStart(item, token);
}

bool TRule::MatchElement(int index, TTokenIterator& iterator, TSymbol*& matched, bool mayStart) {
    const TItem& item = items_[index];
    TSymbol* known =
        item.Kind == TKind::Symbol ? static_cast<TSymbol*>(const_cast<void*>(item.Ref)) : Created(index);
    if (known) {
        if (!Match(*known, iterator)) return false;
        matched = known;
        return true;
    }

    // Answer what is known without creating a symbol (not at a cursor, which records every try).
    if (TToken* token = iterator.Peek(); token && !token->Is<TCursorToken>()) {
        if (!mayStart && !MayStartAt(index, *token)) return false;
        if (item.Kind == TKind::Constant || item.Kind == TKind::Reserved) {
            if (item.Word >= 0 && token->Is<TCustomTextToken>()) {
                // The start check compared the words: the constant takes the token.
                auto& constant = static_cast<TTerminal&>(*CreateAt(index));
                constant.Take(iterator);
                matched = &constant;
                return true;
            }
        } else {
            // A remembered match took its second token already: only a new attempt checks it.
            if (const auto* entry = token->Memo().Find(KeyOf(item))) {
                if (!entry->symbol) return false;
            } else if (const TStartSet* start = item.Start; start) {
                if (start->NeverAfter && token->Memo().Find(start->NeverAfter) &&
                    !owner_.GetGrammar()->Tolerant())
                    return false;
                if (start->ChecksSecond && !owner_.GetGrammar()->SecondMayFollow(*start->Second, iterator))
                    return false;
                if (start->LeadItem && !owner_.GetGrammar()->LeadMayBeFollowed(*start, iterator))
                    return false;
            }
        }
    }

    TGrammar& grammar = *owner_.GetGrammar();
    TGrammar::TMark mark = grammar.Mark();
    TSymbol* symbol = CreateAt(index);
    if (TMatching::Run(*symbol, iterator)) {
        matched = symbol;
        return true;
    }
    if (grammar.ReleaseSince(mark)) Created(index) = nullptr;
    return false;
}

// ---- productions

bool TProduction::DoMatch(TTokenIterator& iterator) {
    children_.Clear();
    TRule rule(*this);
    rule.Define();
    const TProductionMatchingStrategy& strategy =
        rule.KeptStrategy() ? *rule.KeptStrategy() : StrategyClass();
    bool matched;
    if (&strategy == &kSequence)
        matched = MatchSequence(*this, rule, iterator);
    else if (&strategy == &kChoice)
        matched = MatchChoice(*this, rule, iterator);
    else
        matched = strategy.Match(*this, rule, iterator);
    return matched || (SucceedsWhenTolerant() && GetGrammar()->Tolerant());
}

void TProduction::Assign(const TSymbol& source) {
    TSymbol::Assign(source);
    // The same key: the same class.
    children_.Assign(static_cast<const TProduction&>(source).children_, *GetGrammar()->Storage());
}

void TProduction::Accept(TSymbolVisitor& visitor) {
    visitor.VisitProduction(this);
}

template <class T>
T* TConstantProduction::NewOf(TProduction* owner, std::string_view words, bool byOr, bool required) {
    RTL_ASSERT(owner != nullptr && owner->GetGrammar() != nullptr);
    const bool reserved = std::is_base_of_v<TReservedProduction, T>;
    return NewOf<T>(owner, *InternWords(*owner->GetGrammar(), ConstantProductionTag(reserved, byOr), words),
                    byOr, required);
}

template <class T>
T* TConstantProduction::NewOf(TProduction* owner, const TInternedText& words, bool byOr, bool required) {
    auto* production = static_cast<T*>(T::StaticClass().Create(owner, required));
    TConstantProduction* base = production;
    base->byOr_ = byOr;
    base->SetKey(words);
    return production;
}

TConstantProduction* TConstantProduction::New(TProduction* owner, std::string_view words, bool byOr,
                                              bool required) {
    return NewOf<TConstantProduction>(owner, words, byOr, required);
}

TConstantProduction* TConstantProduction::New(TProduction* owner, const TInternedText& words, bool byOr,
                                              bool required) {
    return NewOf<TConstantProduction>(owner, words, byOr, required);
}

void TConstantProduction::DefineRule(TRule& rule) {
    bool reserved = ReservedWords();
    ForEachWord(Words(), [&](std::string_view word) { reserved ? rule.Reserved(word) : rule.Const(word); });
}

const TProductionMatchingStrategy& TConstantProduction::StrategyClass() const {
    return byOr_ ? TProductionMatchingStrategy::Choice() : TProductionMatchingStrategy::Sequence();
}

TReservedProduction* TReservedProduction::New(TProduction* owner, std::string_view words, bool byOr,
                                              bool required) {
    return NewOf<TReservedProduction>(owner, words, byOr, required);
}

TReservedProduction* TReservedProduction::New(TProduction* owner, const TInternedText& words, bool byOr,
                                              bool required) {
    return NewOf<TReservedProduction>(owner, words, byOr, required);
}

// ---- TGrammar

// A parse creates about one symbol per byte of text: none of the engine's own needs a visit to go.
static_assert(std::is_trivially_destructible_v<TProduction> &&
              std::is_trivially_destructible_v<TConstantTerminal> &&
              std::is_trivially_destructible_v<TReservedProduction>);

TGrammar::TGrammar() {
    TSymbol::grammar_ = this;
}

TGrammar::~TGrammar() {
    DestroySince(0);
}

void TGrammar::DestroySince(size_t first) {
    while (destroyed_.size() > first) {
        const TDestroyed last = destroyed_.back();
        destroyed_.pop_back();
        last.Destroy(*last.Symbol);
    }
}

bool TGrammar::ReleaseSince(const TMark& mark) {
    if (kept_ != mark.Kept) return false;
    DestroySince(mark.Destroyed);
    symbolCount_ = mark.Symbols;
    storage_.Release(mark.Storage);
    return true;
}

size_t TGrammar::TClassTables::TTextKeyHash::operator()(const TTextKey& key) const {
    return std::hash<std::string_view>{}(key.Text) * 31 + static_cast<unsigned char>(key.Tag);
}

TGrammar::TClassTables& TGrammar::FindTables() {
    static std::unordered_map<const TSymbolClass*, TClassTables> tables;
    std::lock_guard lock(ParseLock());
    tables_ = &tables[&ClassType()];
    return *tables_;
}

const TInternedText* TGrammar::InternText(char tag, std::string_view text) {
    TClassTables& tables = Tables();
    std::lock_guard lock(ParseLock());
    auto found = tables.TextIndex.find({tag, text});
    if (found != tables.TextIndex.end()) return found->second;
    const TInternedText& stored = tables.Texts.emplace_back(
        TInternedText{std::string(text), static_cast<int>(tables.Texts.size()), &ClassKeyedBy(tag)});
    tables.TextIndex.emplace(TClassTables::TTextKey{tag, stored.Text}, &stored);
    return &stored;
}

TGrammar::TKeptRule& TGrammar::KeptRule(const TSymbol& symbol) {
    const bool byText = symbol.keyedByText_;
    std::vector<TKeptRule>& rules = byText ? Tables().TextRules[tolerant_] : Tables().ClassRules[tolerant_];
    const size_t index = byText ? symbol.KeyText()->Index : symbol.KnownClass().Index();
    if (index >= rules.size()) rules.resize(index + 1);
    return rules[index];
}

TProduction& TGrammar::NewDefiner(const TSymbolClass& cls) {
    TSymbol& symbol = StandingInstance(cls);
    RTL_ASSERT(symbol.Is<TProduction>());
    return static_cast<TProduction&>(symbol);
}

TSymbol& TGrammar::NewStandingInstance(const TSymbolClass& cls) {
    const size_t index = cls.Index();
    if (index >= standing_.size()) standing_.resize(index + 1);
    if (!standing_[index]) {
        standing_[index] = cls.Create(this);
        // Kept: no release of an attempt around its creation may destroy it.
        ++kept_;
    }
    return *standing_[index];
}

// The start sets of a class and of every class its rule reaches that has none yet: each class's
// rule read once from a scratch instance, then the sets widened together until nothing changes
// (rules reach themselves).
class TStartSetBuilder {
public:
    TStartSetBuilder(TGrammar& grammar, TStartSets& sets) : grammar_(grammar), sets_(sets) {}

    const TStartSet& Build(const TSymbolClass& root) {
        const TGrammar::TMark mark = grammar_.Mark();
        std::vector<const TSymbolClass*> pending{&root};
        while (!pending.empty()) {
            const TSymbolClass* cls = pending.back();
            pending.pop_back();
            if (sets_.Find(*cls) || nodes_.count(cls)) continue;
            TNode& node = nodes_[cls];
            Describe(*cls, node);
            for (const TElement& element : node.Elements)
                if (element.Class) pending.push_back(element.Class);
        }
        grammar_.ReleaseSince(mark);
        for (bool changed = true; changed;) {
            changed = false;
            for (auto& [cls, node] : nodes_) {
                if (node.Shape == TProductionMatchingStrategy::TStartShape::Unknown) continue;
                TStartSet widened = Evaluate(node);
                if (!(widened == node.Set)) {
                    node.Set = std::move(widened);
                    changed = true;
                }
            }
        }
        SettleEach(&TStartSet::Second, [this](const TNode& node) { return SecondOf(node); });
        SettleEach(&TStartSet::OneToken, [this](const TNode& node) { return OneTokenOf(node); });
        for (auto& [cls, node] : nodes_)
            NoteList(*cls, node);
        for (auto& [cls, node] : nodes_)
            NoteLead(node);
        for (auto& [cls, node] : nodes_) {
            const size_t index = cls->Index();
            if (index >= sets_.ByClass.size()) sets_.ByClass.resize(index + 1);
            node.Set.SettleSecond();
            sets_.ByClass[index] = std::make_unique<TStartSet>(std::move(node.Set));
        }
        return *sets_.Find(root);
    }

private:
    // A class to look up, or a set of its own (words, or anything).
    struct TElement {
        const TSymbolClass* Class = nullptr;
        TStartSet Own;
        bool Required = true;
        int Word = -1; // of a single word
    };
    struct TNode {
        TProductionMatchingStrategy::TStartShape Shape = TProductionMatchingStrategy::TStartShape::Unknown;
        // Matched by a plain sequence, choice or list, which the second tokens are read from.
        bool Plain = false;
        bool List = false;
        // A match takes what its rule's first element takes.
        bool TakesAsItsRule = false;
        std::vector<TElement> Elements;
        TStartSet Set; // final for terminals and unknown shapes, widened for the rest
    };

    void Describe(const TSymbolClass& cls, TNode& node) {
        node.Set.Any = true;
        if (!cls.Construct) return;
        TSymbol* symbol = cls.Create(&grammar_);
        if (const auto* terminal = dynamic_cast<const TTerminal*>(symbol)) {
            node.Set.Any = false;
            node.Set.Kinds = terminal->StartKinds();
            auto second = std::make_shared<TStartSet>();
            second->EndsAfterOne = true;
            second->FirstTerminal = &cls;
            node.Set.Second = std::move(second);
            // A constant's text is its symbol's own: a class alone tells none.
            if (!cls.InheritsFrom(TConstantTerminal::StaticClass())) node.Set.OneToken = &cls;
            return;
        }
        auto* production = dynamic_cast<TProduction*>(symbol);
        if (!production || !production->StartsAsItsRule()) return;
        const TProductionMatchingStrategy& strategy = production->StrategyClass();
        node.Shape = strategy.StartShape();
        node.List = &strategy == &TProductionMatchingStrategy::DelimitedList();
        node.Plain = node.List || &strategy == &TProductionMatchingStrategy::Sequence() ||
                     &strategy == &TProductionMatchingStrategy::Choice();
        node.TakesAsItsRule = production->TakesAsItsRule();
        if (node.Shape == TProductionMatchingStrategy::TStartShape::Unknown) return;
        node.Set.Any = false;
        TRule rule(*production);
        production->DefineRule(rule);
        for (const TRule::TItem& item : rule.own_) {
            TElement& element = node.Elements.emplace_back();
            element.Required = item.Required;
            switch (item.Kind) {
            case TRule::TKind::Class:
                element.Class = static_cast<const TSymbolClass*>(item.Ref);
                break;
            case TRule::TKind::Symbol:
                element.Own.Any = true;
                break;
            case TRule::TKind::Constant:
            case TRule::TKind::Reserved:
                element.Word = WordNumber(static_cast<const TInternedText*>(item.Ref)->Text);
                element.Own.AddWord(element.Word);
                element.Own.Second = TStartSet::SecondOfWords(-1);
                break;
            default: {
                const bool byOr = item.Kind == TRule::TKind::ConstOr || item.Kind == TRule::TKind::ReservedOr;
                int words = 0, secondWord = -1;
                ForEachWord(static_cast<const TInternedText*>(item.Ref)->Text, [&](std::string_view word) {
                    if (words == 0 || byOr) element.Own.AddWord(WordNumber(word));
                    if (words == 1 && !byOr) secondWord = WordNumber(word);
                    ++words;
                });
                element.Own.Second = TStartSet::SecondOfWords(secondWord);
            }
            }
        }
    }

    const TStartSet& SetOf(const TElement& element) const {
        if (!element.Class) return element.Own;
        if (const TStartSet* known = sets_.Find(*element.Class)) return *known;
        return nodes_.at(element.Class).Set;
    }

    // A choice's second tokens are its alternatives'; a sequence's and a list's are their first
    // element's, and where that may take one token, what follows it.
    std::shared_ptr<const TStartSet> SecondOf(const TNode& node) const {
        if (!node.Plain || node.Elements.empty() || node.Set.Empty) return nullptr;
        auto second = std::make_shared<TStartSet>();
        if (node.Shape == TProductionMatchingStrategy::TStartShape::Choice) {
            bool takesFirst = true, oneTerminal = true;
            for (const TElement& element : node.Elements) {
                const TStartSet* alternative = SetOf(element).Second.get();
                if (!alternative) return nullptr;
                second->Merge(*alternative);
                second->EndsAfterOne = second->EndsAfterOne || alternative->EndsAfterOne;
                takesFirst = takesFirst && alternative->TakesFirst;
                oneTerminal = oneTerminal && alternative->FirstTerminal &&
                              alternative->FirstTerminal == SetOf(node.Elements[0]).Second->FirstTerminal;
            }
            if (node.TakesAsItsRule) {
                second->TakesFirst = takesFirst;
                if (oneTerminal) second->FirstTerminal = SetOf(node.Elements[0]).Second->FirstTerminal;
            }
            return second;
        }
        const TElement& first = node.Elements[0];
        const TStartSet& firstSet = SetOf(first);
        if (!first.Required || firstSet.Empty || !firstSet.Second) return nullptr;
        const TStartSet& head = *firstSet.Second;
        second->Merge(head);
        if (head.EndsAfterOne) {
            if (node.Elements.size() == 1) {
                second->EndsAfterOne = true;
            } else {
                // A list may end after its first item; a sequence goes on with a required element.
                const TElement& next = node.Elements[1];
                const TStartSet& nextSet = SetOf(next);
                if ((!next.Required && !node.List) || nextSet.Any || nextSet.Empty) return nullptr;
                second->Merge(nextSet);
                second->EndsAfterOne = node.List;
            }
        }
        if (node.TakesAsItsRule) {
            second->TakesFirst = head.TakesFirst;
            second->FirstTerminal = head.FirstTerminal;
        }
        return second;
    }

    // Sets a field of each node's set once it is known, until no more becomes known: a node's may
    // wait for those of the classes its rule names.
    template <class TField, class TFind>
    void SettleEach(TField TStartSet::*field, TFind find) {
        for (bool changed = true; changed;) {
            changed = false;
            for (auto& [cls, node] : nodes_) {
                if (node.Set.*field) continue;
                node.Set.*field = find(node);
                changed = changed || node.Set.*field != nullptr;
            }
        }
    }

    // Whether the rule is matched as written, by a plain strategy.
    static bool AsWritten(const TNode& node) { return node.Plain && node.TakesAsItsRule; }

    // The terminal of a production whose one element is a one-token element.
    const TSymbolClass* OneTokenOf(const TNode& node) const {
        if (!AsWritten(node) || node.Elements.size() != 1) return nullptr;
        const TElement& only = node.Elements[0];
        return only.Class && only.Required ? SetOf(only).OneToken : nullptr;
    }

    // item, word, the list itself: a list of one-token items.
    void NoteList(const TSymbolClass& cls, TNode& node) const {
        if (!node.List || !AsWritten(node) || node.Elements.size() != 3) return;
        const TElement& item = node.Elements[0];
        if (!item.Class || node.Elements[1].Word < 0 || node.Elements[2].Class != &cls) return;
        node.Set.ListItem = SetOf(item).OneToken;
        node.Set.ListDelimiter = node.Elements[1].Word;
    }

    // Such a list, then a required word.
    void NoteLead(TNode& node) const {
        if (node.Shape != TProductionMatchingStrategy::TStartShape::Sequence || node.List ||
            !AsWritten(node) || node.Elements.size() < 2)
            return;
        const TElement& list = node.Elements[0];
        const TElement& after = node.Elements[1];
        if (!list.Class || !list.Required || !after.Required || after.Word < 0) return;
        const TStartSet& listSet = SetOf(list);
        if (listSet.ListDelimiter < 0) return;
        if (after.Word == listSet.ListDelimiter) node.Set.NeverAfter = list.Class;
        if (!listSet.ListItem) return;
        node.Set.LeadItem = listSet.ListItem;
        node.Set.LeadDelimiter = listSet.ListDelimiter;
        node.Set.AfterLead = after.Word;
    }

    TStartSet Evaluate(const TNode& node) const {
        using TShape = TProductionMatchingStrategy::TStartShape;
        TStartSet result;
        if (node.Elements.empty()) return result;
        switch (node.Shape) {
        case TShape::Sequence:
            result.Empty = true;
            for (const TElement& element : node.Elements) {
                const TStartSet& set = SetOf(element);
                result.Merge(set);
                if (element.Required && !set.Empty) {
                    result.Empty = false;
                    break;
                }
            }
            break;
        case TShape::Choice:
            for (const TElement& element : node.Elements) {
                const TStartSet& set = SetOf(element);
                result.Merge(set);
                result.Empty = result.Empty || set.Empty;
            }
            break;
        case TShape::Leading:
            result.Merge(SetOf(node.Elements[0]));
            result.Empty = SetOf(node.Elements[0]).Empty;
            break;
        case TShape::Unknown:
            result.Any = true;
            break;
        }
        return result;
    }

    TGrammar& grammar_;
    TStartSets& sets_;
    std::unordered_map<const TSymbolClass*, TNode> nodes_;
};

const TStartSet* TGrammar::StartSetOf(const TRule::TItem& item) {
    if (!startSets_) startSets_ = &StartSetsOf(ClassType());
    const TStartSet* set = nullptr;
    switch (item.Kind) {
    case TRule::TKind::Class: {
        const auto& cls = *static_cast<const TSymbolClass*>(item.Ref);
        set = startSets_->Find(cls);
        if (!set) set = &TStartSetBuilder(*this, *startSets_).Build(cls);
        break;
    }
    case TRule::TKind::ConstSeq:
    case TRule::TKind::ReservedSeq:
    case TRule::TKind::ConstOr:
    case TRule::TKind::ReservedOr: {
        const std::string& text = static_cast<const TInternedText*>(item.Ref)->Text;
        auto [found, added] = startSets_->ByWords.try_emplace(static_cast<char>(item.Kind) + text);
        if (added) {
            const bool byOr = item.Kind == TRule::TKind::ConstOr || item.Kind == TRule::TKind::ReservedOr;
            TStartSet& startSet = found->second; // clang before 16 cannot capture a structured binding
            int words = 0;
            ForEachWord(text, [&](std::string_view word) {
                if (words == 0 || byOr) startSet.AddWord(WordNumber(word));
                if (words == 1 && !byOr) startSet.Second = TStartSet::SecondOfWords(WordNumber(word));
                ++words;
            });
            startSet.SettleSecond();
        }
        set = &found->second;
        break;
    }
    default:
        return nullptr;
    }
    return set;
}

void TGrammar::NumberWords(std::vector<TRule::TItem>& items) {
    for (TRule::TItem& item : items)
        if (item.Kind == TRule::TKind::Constant || item.Kind == TRule::TKind::Reserved)
            item.Word = WordNumber(static_cast<const TInternedText*>(item.Ref)->Text);
}

uint64_t TGrammar::Candidates(const TRule& rule, TToken& token) {
    if (!startSets_) startSets_ = &StartSetsOf(ClassType());
    // Tokens of one kind and word start the same elements: constants match words, and every word
    // of a kept rule's constants is numbered.
    const auto keyOf = [&] {
        // A kept rule's definer is keyed by its class: no virtual call to learn it.
        const TSymbolKey key = rule.Definer().key_;
        const TSymbolClass& cls = key ? *static_cast<const TSymbolClass*>(key) : rule.Definer().ClassType();
        return static_cast<uint64_t>(cls.Index()) << 40 | static_cast<uint64_t>(StartKey(token));
    };
    auto& known = startSets_->Candidates;
    if (const uint64_t* found = known.Find(keyOf())) return *found;
    uint64_t candidates = 0;
    for (int i = 0; i < rule.Count() && i < 64; ++i)
        if (rule.MayStartAt(i, token)) candidates |= uint64_t{1} << i;
    // The start sets found meanwhile may have numbered the token's word.
    known.Add(keyOf(), candidates);
    return candidates;
}

int64_t TGrammar::StartKey(TToken& token) const {
    if (!token.Is<TCustomTextToken>()) return -1;
    return static_cast<int64_t>(TokenWordNumber(token) + 1) << 8 | static_cast<uint8_t>(token.Kind());
}

bool TGrammar::CanStart(const TRule::TItem& item, TToken& token) {
    // Tolerant matches may succeed with nothing matched; they are rare and tried in full.
    if (tolerant_) return true;
    if (!item.Start) {
        const TStartSet* found = StartSetOf(item);
        item.Start = found ? found : &kAnyStart;
    }
    const TStartSet& set = *item.Start;
    return set.Empty || set.Admits(token);
}

bool TGrammar::SecondMayFollow(const TStartSet& second, TTokenIterator& iterator) {
    // Known only for strict parses.
    if (tolerant_) return true;
    const TCompositeToken& tokens = iterator.Tokens();
    const int next = NextSignificant(tokens, iterator.Position() + 1);
    TToken* token = next < tokens.Count() ? tokens.At(next) : nullptr;
    // A cursor records every try.
    if (token && (token->Is<TCursorToken>() || second.Admits(*token))) return true;
    // The attempt would have reached the second token, where a syntax error is reported, if it took
    // the first: then the iterator is taken there and back, unless the parse reached that far
    // already. Where that is not known, the attempt is answered here only once the parse reached
    // that far.
    if (!second.TakesFirst && !second.FirstTerminal) return iterator.MaxPosition() < next;
    if (iterator.MaxPosition() < next &&
        (second.TakesFirst || StandingInstance(*second.FirstTerminal).DoMatch(iterator))) {
        const int position = iterator.Position();
        iterator.SetPosition(next);
        iterator.SetPosition(position);
    }
    return false;
}

bool TGrammar::LeadMayBeFollowed(const TStartSet& set, TTokenIterator& iterator) {
    if (tolerant_) return true;
    auto& item = static_cast<TTerminal&>(StandingInstance(*set.LeadItem));
    const int start = iterator.Position();
    // Over the items and delimiters as an attempt would go, as far as it would reach. Only a list
    // that ends where the word after it does not follow is answered here; a cursor (which records
    // every try), an item the terminal does not take, or a token that is no text is left to the
    // attempt.
    bool mayFollow = true;
    for (;;) {
        TToken* token = iterator.Peek();
        if (!token || token->Is<TCursorToken>() || !item.DoMatch(iterator)) break;
        iterator.Next();
        token = iterator.Peek();
        if (!token) {
            mayFollow = false; // past the end, where a sequence fails
            break;
        }
        if (token->Is<TCursorToken>() || !token->Is<TCustomTextToken>()) break;
        const int word = TokenWordNumber(*token);
        if (word != set.LeadDelimiter) {
            mayFollow = word == set.AfterLead;
            break;
        }
        iterator.Next();
    }
    iterator.SetPosition(start);
    return mayFollow;
}

void TGrammar::GetReservedWords(std::vector<std::string>& list) {
    ParserFactory().GetReservedWords(this, list);
    SortReservedWords(list);
}

void TGrammar::SetupTokenizer(TTokenizer& tokenizer) {
    ConfigureTokenizer(tokenizer);
    TReservedWords words;
    GetReservedWords(words);
    tokenizer.SetReservedWords(std::move(words));
    tokenizer.NumberWords(WordNumber);
}

bool TGrammar::DoMatch(TTokenIterator& iterator) {
    TTokenIterator* previous = iterator_;
    iterator_ = &iterator;
    // Found ahead of the rules, which look up what other grammars of the class kept.
    Tables();
    struct Restore {
        TTokenIterator*& slot;
        TTokenIterator* value;
        ~Restore() { slot = value; }
    } restore{iterator_, previous};

    if (!TProduction::DoMatch(iterator)) return false;
    return !RequireEOF() || iterator.Eof() || iterator.Current()->Is<TEOFToken>();
}

void TGrammar::Accept(TSymbolVisitor& visitor) {
    visitor.VisitGrammar(this);
}

// ---- TSymbolVisitor

void TSymbolVisitor::VisitProduction(TProduction* production) {
    for (TSymbol* child : production->Children())
        child->Accept(*this);
}

void TSymbolVisitor::VisitGrammar(TGrammar* grammar) {
    VisitProduction(grammar);
}
void TSymbolVisitor::VisitTextTerminal(TTextTerminal* terminal) {
    VisitSymbol(terminal);
}
void TSymbolVisitor::VisitNumericTerminal(TNumericTerminal* terminal) {
    VisitSymbol(terminal);
}
void TSymbolVisitor::VisitHexadecimalTerminal(THexadecimalTerminal* terminal) {
    VisitSymbol(terminal);
}
void TSymbolVisitor::VisitBinaryTerminal(TBinaryTerminal* terminal) {
    VisitSymbol(terminal);
}
void TSymbolVisitor::VisitConstantTerminal(TConstantTerminal* terminal) {
    VisitSymbol(terminal);
}
void TSymbolVisitor::VisitIdentifierTerminal(TIdentifierTerminal* terminal) {
    VisitSymbol(terminal);
}

// ---- tree helpers

void PrefetchListRest(const TProduction& list, const TSymbol& rest) {
    constexpr std::ptrdiff_t kCacheLine = 64;
    // The rest in another block, or farther than an item goes: nothing tells what follows it.
    constexpr std::ptrdiff_t kLongestItem = 64 * 1024;
    const auto* node = reinterpret_cast<const std::byte*>(&list);
    const auto* next = reinterpret_cast<const std::byte*>(&rest);
    const std::ptrdiff_t item = next - node;
    if (item <= 0 || item > kLongestItem) return;
    for (std::ptrdiff_t offset = 0; offset < item; offset += kCacheLine)
        __builtin_prefetch(next + offset);
}

TSymbol* FindChildSymbol(const TProduction& production, const TSymbolClass& cls) {
    for (TSymbol* child : production.Children()) {
        if (child->InheritsFrom(cls)) return child;
        if (child->Is<TProduction>()) {
            if (TSymbol* found = FindChildSymbol(static_cast<const TProduction&>(*child), cls)) return found;
        }
    }
    return nullptr;
}

namespace {

void AppendSymbolText(const TSymbol& symbol, std::string& text) {
    if (symbol.Is<TTerminal>()) {
        const TToken* token = static_cast<const TTerminal&>(symbol).Token();
        if (const auto* t = token ? token->As<TCustomTextToken>() : nullptr) {
            text += t->Text();
        } else if (token) {
            text += token->GetText();
        }
    } else if (symbol.Is<TProduction>()) {
        for (const TSymbol* child : static_cast<const TProduction&>(symbol).Children())
            AppendSymbolText(*child, text);
    }
}

} // namespace

std::string GetSymbolText(const TSymbol& symbol) {
    std::string text;
    AppendSymbolText(symbol, text);
    return text;
}

std::string GetSourceText(const TSymbol& symbol, bool whitespaceAsBlank, bool keepComments) {
    const TToken* first = ParserFactory().FirstToken(&symbol);
    const TToken* last = ParserFactory().LastToken(&symbol);
    if (!first || !last || !first->Owner() || first->Owner() != last->Owner()) return {};
    const TCompositeToken& tokens = *first->Owner();
    std::string text;
    for (int i = tokens.IndexOf(first); i <= tokens.IndexOf(last); ++i) {
        const TToken* t = tokens.Items(i);
        if (t->Is<TWhiteSpace>()) {
            text += whitespaceAsBlank ? std::string(" ") : t->GetText();
        } else if (!t->Is<TCommentToken>() || keepComments) {
            text += t->GetText();
        }
    }
    return text;
}

bool IsAlternativeProduction(const TProduction& production) {
    return dynamic_cast<const TMatchingByOrStrategy*>(&production.StrategyClass()) != nullptr;
}

} // namespace parser
