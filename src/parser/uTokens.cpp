/*
 * Makes the tokens of a list, keeps their texts and walks them. A composite token places its
 * tokens, their memo entries and their texts in its own blocks, and Clear gives all of it back at
 * once, so token pointers and text views last only until then. A token made by CreateToken has no
 * owner until a list takes it in, and a text token needs that owner before SetText. The iterator
 * passes over whitespace and comments, up to the count it took at Reset.
 */
#include "parser/uTokens.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Utf.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace parser {

// ---- TSymbolMemo

int TSymbolMemo::Count() const {
    // Walks the whole chain. Claim adds one entry per key, so this is the number of distinct keys
    // asked, failed ones included.
    int count = 0;
    for (const Entry* e = first_; e; e = e->next)
        ++count;
    return count;
}

// ---- TTokenBlocks

void TTokenBlocks::NewChunk(size_t size) {
    constexpr size_t kChunkSize = 16 * 1024;
    // A request for 40 bytes opens a chunk of 16384, one for 20000 a chunk of just 20000. What was
    // left of the former chunk stays unused until ReleaseAll.
    const size_t chunkSize = std::max(size, kChunkSize);
    next_ = static_cast<char*>(allocate(chunkSize, kObjectAlignment));
    chunkEnd_ = next_ + chunkSize;
}

// ---- TToken

int TToken::Depth() const {
    // 0 for a token without an owner, 2 for a token in a list that is itself in a list.
    int depth = 0;
    for (const TToken* t = owner_; t; t = t->owner_)
        ++depth;
    return depth;
}

std::u16string TToken::GetWideText() const {
    return rtl::Utf8ToUtf16(GetText());
}

namespace {

template <class T>
TToken* NewToken(TTokenBlocks& storage) {
    return new (storage.TakeObject<T>()) T();
}

} // namespace

TToken* CreateToken(TTokenKind kind, TTokenBlocks& storage) {
    switch (kind) {
    case TTokenKind::Composite:
        return NewToken<TCompositeToken>(storage);
    case TTokenKind::Cursor:
        return NewToken<TCursorToken>(storage);
    case TTokenKind::EndOfInput:
        return NewToken<TEOFToken>(storage);
    case TTokenKind::CustomText:
        return NewToken<TCustomTextToken>(storage);
    case TTokenKind::ReservedWord:
        return NewToken<TReservedWordToken>(storage);
    case TTokenKind::Text:
        return NewToken<TTextToken>(storage);
    case TTokenKind::WhiteSpace:
        return NewToken<TWhiteSpace>(storage);
    case TTokenKind::Comment:
        return NewToken<TCommentToken>(storage);
    case TTokenKind::LineComment:
        return NewToken<TLineComment>(storage);
    case TTokenKind::BlockComment:
        return NewToken<TBlockComment>(storage);
    case TTokenKind::Numeric:
        return NewToken<TNumericToken>(storage);
    case TTokenKind::Hexadecimal:
        return NewToken<THexadecimalToken>(storage);
    case TTokenKind::Binary:
        return NewToken<TBinaryToken>(storage);
    case TTokenKind::UserVariable:
        return NewToken<TUserVariableToken>(storage);
    case TTokenKind::QuotedString:
        return NewToken<TQuotedStringToken>(storage);
    case TTokenKind::QuotedIdentifier:
        return NewToken<TQuotedIdentifierToken>(storage);
    case TTokenKind::Break:
        return NewToken<TBreakToken>(storage);
    case TTokenKind::CompositeOperation:
        return NewToken<TCompositeOperationToken>(storage);
    case TTokenKind::Token:
        break;
    }
    RTL_ASSERT_MSG(false, "Abstract token class");
}

// ---- TCustomTextToken

void TCustomTextToken::SetText(std::string_view text) {
    RTL_ASSERT_MSG(Owner() != nullptr, "A token's text is kept by its owner");
    const std::string_view kept = Owner()->KeepText(text);
    // The view points into the owner's blocks, so the caller's buffer may go. The copy of a former
    // text stays there until the owner is cleared.
    text_ = kept.data();
    size_ = static_cast<uint32_t>(kept.size());
    // The hash and the word number belonged to the old text: TextHash works the hash out anew
    // while it is unknown.
    hash_ = kHashUnknown;
    SetWordNumber(kWordNotLookedUp);
}

// ---- TCompositeToken

TCompositeToken::~TCompositeToken() {
    Clear();
}

std::string TCompositeToken::GetText() const {
    std::string text;
    for (const auto& t : tokens_)
        text += t->GetText();
    return text;
}

void TCompositeToken::SetText(std::string_view text) {
    // Frees all present tokens and their texts, so `text` must not be a view into this list.
    Clear();
    AddToken<TTextToken>()->SetText(text);
}

std::string TCompositeToken::GetDescription() const {
    if (tokens_.empty()) return {};
    return rtl::Format("(%s - %s)", First()->GetDescription(), Last()->GetDescription());
}

int32_t TCompositeToken::GetStart() const {
    // The list's own position counts only while it is empty; otherwise the first token answers,
    // through any nested lists.
    return tokens_.empty() ? StartPosition() : First()->GetStart();
}

int32_t TCompositeToken::GetEnd() const {
    return tokens_.empty() ? EndPosition() : Last()->GetEnd();
}

TToken* TCompositeToken::InsertToken(int index, TTokenKind kind) {
    if (index == Count()) return AddToken(kind);
    if (index < 0 || index > Count()) rtl::ListIndexError(index);
    TToken* result = CreateToken(kind, storage_);
    result->owner_ = this;
    tokens_.insert(tokens_.begin() + index, result);
    Adopt(result);
    // Later tokens have moved up by one: inserting at 1 in a list of three turns 1 and 2 into 2
    // and 3. IndexOf trusts these numbers, and the new token gets its own here too.
    for (int i = index; i < Count(); ++i)
        tokens_[i]->index_ = i;
    return result;
}

int TCompositeToken::IndexOf(const TToken* token) const {
    if (token && token->owner_ == this) return token->index_;
    return -1;
}

char* TCompositeToken::AllocateText(size_t size) {
    // Bytes need no alignment, so texts bypass the object chunk and leave its next free address
    // aligned.
    return static_cast<char*>(storage_.allocate(size, 1));
}

std::string_view TCompositeToken::KeepText(std::string_view text) {
    if (text.empty()) return {};
    char* copy = AllocateText(text.size());
    std::memcpy(copy, text.data(), text.size());
    return {copy, text.size()};
}

void TCompositeToken::Clear() {
    // Must come before ReleaseAll: these objects lie in the blocks, and releasing memory runs no
    // destructors, which would leak the vectors of nested lists and cursors.
    for (TToken* token : destroyed_)
        token->~TToken();
    destroyed_.clear();
    tokens_.clear();
    storage_.ReleaseAll();
}

// ---- helpers

int NextSignificant(const TCompositeToken& tokens, int from) {
    // At checks nothing, so `from` must not be negative; one past the end comes back unchanged.
    while (from < tokens.Count() && !IsSignificantToken(tokens.At(from)))
        ++from;
    return from;
}

std::u16string GetTokensText(const TCompositeToken& tokens, int from, int to) {
    from = std::max(from, 0);
    // In a list of three, -1..99 becomes 0..2. An empty list makes this -1, and the loop does not
    // run.
    to = std::min(to, tokens.Count() - 1);
    std::string text;
    for (int i = from; i <= to; ++i)
        text += tokens.Items(i)->GetText();
    return rtl::Utf8ToUtf16(text);
}

// ---- TTokenIterator

TTokenIterator::TTokenIterator(const TCompositeToken& tokens) : tokens_(tokens) {
    Reset();
}

void TTokenIterator::Reset() {
    // Tokens added later are not seen until the next Reset. The largest position reached is kept
    // across it.
    count_ = tokens_.Count();
    position_ = 0;
    SkipInsignificant();
}

} // namespace parser
