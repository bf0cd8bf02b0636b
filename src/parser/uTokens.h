// The tokens of SQL text and their classes.
#pragma once

#include "platform/rtl/Exception.h"

#include <array>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

namespace parser {

class TSymbol;
class TCompositeToken;

// Token classes, listed depth-first so that "inherits from" is a range test: every class is followed
// by all of its descendants.
enum class TTokenKind : uint8_t {
    Token,
    Composite,
    Cursor,
    EndOfInput,
    CustomText,
    ReservedWord,
    Text,
    WhiteSpace,
    Comment,
    LineComment,
    BlockComment,
    Numeric,
    Hexadecimal,
    Binary,
    UserVariable,
    QuotedString,
    QuotedIdentifier,
    Break,
    CompositeOperation,
};

// The blocks a token list keeps its tokens, memo entries and texts in, released all at once. Final,
// so that taking room from it is an inline call rather than a virtual one.
class TTokenBlocks final : public std::pmr::monotonic_buffer_resource {
public:
    // Room for an object of class T. A list has thousands of tokens: each is a pointer bump in a
    // chunk of the blocks, with no alignment to work out.
    template <class T>
    void* TakeObject() {
        static_assert(alignof(T) <= kObjectAlignment);
        constexpr size_t size = (sizeof(T) + kObjectAlignment - 1) & ~(kObjectAlignment - 1);
        return TakeRoom(size);
    }
    // Room of `size` bytes, a multiple of the objects' alignment, in the same chunks.
    void* TakeRoom(size_t size) {
        if (static_cast<size_t>(chunkEnd_ - next_) < size) NewChunk(size);
        void* room = next_;
        next_ += size;
        return room;
    }
    // Releases every block, chunks included.
    void ReleaseAll() {
        release();
        next_ = chunkEnd_ = nullptr;
    }

private:
    // Would leave the chunk's pointers dangling: ReleaseAll instead.
    using std::pmr::monotonic_buffer_resource::release;

    static constexpr size_t kObjectAlignment = alignof(void*);
    void NewChunk(size_t size);

    char* next_ = nullptr;
    char* chunkEnd_ = nullptr;
};

// Memoised match results of the grammar engine at one token: symbol key -> the symbol that matched
// starting here, or null when that key failed here. A chain of entries, newest first, behind a
// filter of a bit per key: most tokens see a few keys and nearly every key is asked once, so most
// questions end at a clear bit, and an entry costs a pointer bump where a table cost its zeroing.
class TSymbolMemo {
public:
    struct Entry {
        const void* key;
        TSymbol* symbol; // null: failed
        Entry* next;
    };

    TSymbolMemo() = default;
    TSymbolMemo(const TSymbolMemo&) = delete;
    TSymbolMemo& operator=(const TSymbolMemo&) = delete;

    // Inline: most attempts at a token ask it first.
    const Entry* Find(const void* key) const { return filter_ & Bit(key) ? Search(key) : nullptr; }
    // The key's entry, added as failed when there was none (then `added`), in the token list's
    // blocks. An entry stays where it is while more are added.
    // Inline: every attempt of a remembered symbol claims its entry.
    Entry& Claim(const void* key, bool& added, TTokenBlocks& blocks) {
        RTL_ASSERT(key != nullptr);
        const uint64_t bit = Bit(key);
        if (filter_ & bit) {
            if (Entry* found = Search(key)) {
                added = false;
                return *found;
            }
        }
        filter_ |= bit;
        first_ = new (blocks.TakeObject<Entry>()) Entry{key, nullptr, first_};
        added = true;
        return *first_;
    }
    int Count() const;

private:
    static uint64_t Bit(const void* key) {
        // Keys are addresses: the top bits of the product depend on all of them.
        return uint64_t{1} << (reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ull >> 58);
    }
    Entry* Search(const void* key) const {
        for (Entry* e = first_; e; e = e->next)
            if (e->key == key) return e;
        return nullptr;
    }

    uint64_t filter_ = 0;
    Entry* first_ = nullptr;
};

class TToken {
public:
    static constexpr TTokenKind kFirst = TTokenKind::Token;
    static constexpr TTokenKind kLast = TTokenKind::CompositeOperation;

    explicit TToken(TTokenKind kind) : kind_(kind) {}
    virtual ~TToken() = default;
    TToken(const TToken&) = delete;
    TToken& operator=(const TToken&) = delete;

    TTokenKind Kind() const { return kind_; }
    // Whether the token is of class T or one of its descendants.
    template <class T>
    bool Is() const {
        return kind_ >= T::kFirst && kind_ <= T::kLast;
    }
    template <class T>
    T* As() {
        return Is<T>() ? static_cast<T*>(this) : nullptr;
    }
    template <class T>
    const T* As() const {
        return Is<T>() ? static_cast<const T*>(this) : nullptr;
    }

    TCompositeToken* Owner() const { return owner_; }
    // Index in the owner's list; -1 without an owner.
    int Index() const { return index_; }
    // Number of owners above this token.
    int Depth() const;

    int32_t StartPosition() const { return start_; }
    int32_t EndPosition() const { return end_; }
    void SetStartPosition(int32_t value) { start_ = value; }
    void SetEndPosition(int32_t value) { end_ = value; }
    int32_t Line() const { return line_; }
    void SetLine(int32_t value) { line_ = value; }

    // UTF-8 text.
    virtual std::string GetText() const = 0;
    virtual void SetText(std::string_view text) = 0;
    std::u16string GetWideText() const;
    virtual std::string GetDescription() const { return GetText(); }
    virtual int32_t GetStart() const { return start_; }
    virtual int32_t GetEnd() const { return end_; }

    TSymbolMemo& Memo() { return memo_; }
    const TSymbolMemo& Memo() const { return memo_; }
    // The grammar engine's note of the token's text among its rules' words: its number, -2 until
    // looked up, below that none as of a count of numbered words.
    static constexpr int32_t kWordNotLookedUp = -2;
    int32_t WordNumber() const { return wordNumber_; }
    void SetWordNumber(int32_t value) { wordNumber_ = value; }

private:
    friend class TCompositeToken;

    TCompositeToken* owner_ = nullptr;
    int index_ = -1;
    int32_t start_ = 0;
    int32_t end_ = 0;
    int32_t line_ = -1;
    int32_t wordNumber_ = kWordNotLookedUp;
    TTokenKind kind_;
    TSymbolMemo memo_;
};

// A new token of the given class, without owner, in the storage; destroy it in place.
TToken* CreateToken(TTokenKind kind, TTokenBlocks& storage);

// A list of tokens that owns them; its text is the concatenation of theirs.
class TCompositeToken : public TToken {
public:
    static constexpr TTokenKind kFirst = TTokenKind::Composite;
    static constexpr TTokenKind kLast = TTokenKind::Composite;

    TCompositeToken() : TToken(TTokenKind::Composite) {}
    ~TCompositeToken() override;

    std::string GetText() const override;
    // Replaces the list by one text token holding the text.
    void SetText(std::string_view text) override;
    std::string GetDescription() const override;
    int32_t GetStart() const override;
    int32_t GetEnd() const override;

    int Count() const { return static_cast<int>(tokens_.size()); }
    TToken* Items(int index) const {
        if (index < 0 || index >= Count()) rtl::ListIndexError(index);
        return tokens_[index];
    }
    // Unchecked, for a caller that keeps the index in range: the parser's walks ask this most.
    TToken* At(int index) const { return tokens_[static_cast<size_t>(index)]; }
    TToken* First() const { return tokens_.empty() ? nullptr : tokens_.front(); }
    TToken* Last() const { return tokens_.empty() ? nullptr : tokens_.back(); }
    TToken* AddToken(TTokenKind kind) { return Append(CreateToken(kind, storage_)); }
    TToken* InsertToken(int index, TTokenKind kind);
    // Inline, for a caller that knows the class: the tokenizer makes most tokens this way.
    template <class T>
    T* AddToken() {
        return static_cast<T*>(Append(new (storage_.TakeObject<T>()) T()));
    }
    // Room for so many tokens without growing.
    void Reserve(int count) { tokens_.reserve(static_cast<size_t>(count)); }
    template <class T>
    T* InsertToken(int index) {
        return static_cast<T*>(InsertToken(index, T::kFirst));
    }
    int IndexOf(const TToken* token) const;
    void Clear();
    // Room for `size` bytes of text in the list's blocks, released with its tokens.
    char* AllocateText(size_t size);
    // A copy of the text in the list's blocks.
    std::string_view KeepText(std::string_view text);
    // Where the memo entries of the list's tokens live.
    TTokenBlocks& MemoStorage() { return storage_; }

private:
    TToken* Append(TToken* token) {
        token->owner_ = this;
        token->index_ = Count();
        tokens_.push_back(token);
        Adopt(token);
        return token;
    }
    // Only a nested list and a cursor hold anything their destructor frees; the other tokens go
    // with the blocks, unvisited.
    void Adopt(TToken* token) {
        if (token->Kind() == TTokenKind::Composite || token->Kind() == TTokenKind::Cursor)
            destroyed_.push_back(token);
    }

    // The tokens and their memo entries live in the list's own blocks, freed all at once: a routine
    // has thousands.
    TTokenBlocks storage_;
    std::vector<TToken*> tokens_;
    std::vector<TToken*> destroyed_; // destroyed on Clear, see Adopt
};

// Marks the caret for code completion; collects the symbols tried there.
class TCursorToken : public TToken {
public:
    static constexpr TTokenKind kFirst = TTokenKind::Cursor;
    static constexpr TTokenKind kLast = TTokenKind::Cursor;

    TCursorToken() : TToken(TTokenKind::Cursor) {}
    std::string GetText() const override { return {}; }
    void SetText(std::string_view) override {}

    // Not owned; valid while their grammar lives.
    std::vector<TSymbol*>& Symbols() { return symbols_; }

private:
    std::vector<TSymbol*> symbols_;
};

class TEOFToken : public TToken {
public:
    static constexpr TTokenKind kFirst = TTokenKind::EndOfInput;
    static constexpr TTokenKind kLast = TTokenKind::EndOfInput;

    TEOFToken() : TToken(TTokenKind::EndOfInput) {}
    std::string GetText() const override { return {}; }
    void SetText(std::string_view) override {}
    std::string GetDescription() const override { return "EOF"; }
};

// One step of WordHash, for a caller that hashes while it scans.
inline uint32_t WordHashStep(uint32_t hash, char c) {
    // Clearing bit 5 folds the cases of letters; other bytes may collide, never differ.
    return (hash ^ (static_cast<unsigned char>(c) & 0xDFu)) * 16777619u;
}
inline constexpr uint32_t kWordHashSeed = 2166136261u;
// Equal for words that differ in ASCII case only.
inline uint32_t WordHash(std::string_view word) {
    uint32_t hash = kWordHashSeed;
    for (const char c : word)
        hash = WordHashStep(hash, c);
    return hash;
}

class TCustomTextToken : public TToken {
public:
    static constexpr TTokenKind kFirst = TTokenKind::CustomText;
    static constexpr TTokenKind kLast = TTokenKind::CompositeOperation;

    explicit TCustomTextToken(TTokenKind kind = TTokenKind::CustomText) : TToken(kind) {}
    std::string GetText() const override { return std::string(Text()); }
    // Keeps a copy in the owner's blocks: the token needs an owner.
    void SetText(std::string_view text) override;
    // The text without a copy, valid while the owner keeps its tokens.
    std::string_view Text() const { return {text_, size_}; }
    // WordHash of the text: the tokenizer notes it for the words it hashed anyway.
    uint32_t TextHash() const { return hash_ != kHashUnknown ? hash_ : WordHash(Text()); }

private:
    // The tokenizer points tokens into the text it keeps in the list's blocks.
    friend class TTokenReader;

    // A hash that happens to be this one is made again when asked.
    static constexpr uint32_t kHashUnknown = 0;

    const char* text_ = nullptr;
    uint32_t size_ = 0;
    uint32_t hash_ = kHashUnknown;
};

#define PARSER_TEXT_TOKEN(Class, Parent, First, Last)                                                        \
    class Class : public Parent {                                                                            \
    public:                                                                                                  \
        static constexpr TTokenKind kFirst = TTokenKind::First;                                              \
        static constexpr TTokenKind kLast = TTokenKind::Last;                                                \
        explicit Class(TTokenKind kind = kFirst) : Parent(kind) {}                                           \
    }

PARSER_TEXT_TOKEN(TReservedWordToken, TCustomTextToken, ReservedWord, ReservedWord);
PARSER_TEXT_TOKEN(TTextToken, TCustomTextToken, Text, UserVariable);
PARSER_TEXT_TOKEN(TCommentToken, TTextToken, Comment, BlockComment);
PARSER_TEXT_TOKEN(TLineComment, TCommentToken, LineComment, LineComment);
PARSER_TEXT_TOKEN(TBlockComment, TCommentToken, BlockComment, BlockComment);
PARSER_TEXT_TOKEN(TNumericToken, TTextToken, Numeric, Numeric);
PARSER_TEXT_TOKEN(THexadecimalToken, TTextToken, Hexadecimal, Hexadecimal);
PARSER_TEXT_TOKEN(TBinaryToken, TTextToken, Binary, Binary);
PARSER_TEXT_TOKEN(TUserVariableToken, TTextToken, UserVariable, UserVariable);
PARSER_TEXT_TOKEN(TQuotedStringToken, TCustomTextToken, QuotedString, QuotedString);
PARSER_TEXT_TOKEN(TQuotedIdentifierToken, TCustomTextToken, QuotedIdentifier, QuotedIdentifier);
PARSER_TEXT_TOKEN(TBreakToken, TCustomTextToken, Break, Break);
PARSER_TEXT_TOKEN(TCompositeOperationToken, TCustomTextToken, CompositeOperation, CompositeOperation);

#undef PARSER_TEXT_TOKEN

class TWhiteSpace : public TTextToken {
public:
    static constexpr TTokenKind kFirst = TTokenKind::WhiteSpace;
    static constexpr TTokenKind kLast = TTokenKind::WhiteSpace;

    TWhiteSpace() : TTextToken(TTokenKind::WhiteSpace) {}
    std::string GetDescription() const override { return "Space"; }
};

// The kinds of the token classes and their descendants, one bit per TTokenKind.
template <class... T>
constexpr uint32_t KindsOf() {
    return ((((2u << static_cast<int>(T::kLast)) - 1) & ~((1u << static_cast<int>(T::kFirst)) - 1)) | ...);
}

// Neither whitespace nor a comment.
inline bool IsSignificantToken(const TToken* token) {
    return !token->Is<TWhiteSpace>() && !token->Is<TCommentToken>();
}

// The index of the first significant token from `from` on; the count when there is none.
int NextSignificant(const TCompositeToken& tokens, int from);

// UTF-16 texts of the tokens from..to (inclusive), clamped to the list.
std::u16string GetTokensText(const TCompositeToken& tokens, int from, int to);

// Walks a token list, never stopping on whitespace or comments except through SetPosition.
class TTokenIterator {
public:
    // Starts as after Reset.
    explicit TTokenIterator(const TCompositeToken& tokens);

    // To the first significant token of the list as it is now.
    void Reset();
    void Next() {
        ++position_;
        SkipInsignificant();
    }
    TToken* Current() const {
        RTL_ASSERT(!Eof());
        return tokens_.At(position_);
    }
    // The current token, or null at the end.
    TToken* Peek() const { return Eof() ? nullptr : tokens_.At(position_); }
    bool Eof() const { return position_ >= count_; }
    int Position() const { return position_; }
    void SetPosition(int index) {
        position_ = index;
        Reached();
    }
    // The largest index reached; it never decreases.
    int MaxPosition() const { return maxPosition_; }
    const TCompositeToken& Tokens() const { return tokens_; }

private:
    void SkipInsignificant() {
        while (position_ < count_ && !IsSignificantToken(tokens_.At(position_)))
            ++position_;
        Reached();
    }
    void Reached() {
        if (position_ > maxPosition_) maxPosition_ = position_;
    }

    const TCompositeToken& tokens_;
    // The list's count as of Reset: a list is not changed while it is walked, and every step of a
    // match asks whether it is at the end.
    int count_ = 0;
    int position_ = 0;
    int maxPosition_ = 0;
};

} // namespace parser
