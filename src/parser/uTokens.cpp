#include "parser/uTokens.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Utf.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace parser {

// ---- TSymbolMemo

void TSymbolMemo::Set(const void* key, TSymbol* symbol, TMemoStorage& storage) {
    bool added = false;
    // Claim may grow the table: the table is read after it, not before.
    const uint32_t slot = Claim(key, added, storage);
    entries_[slot].symbol = symbol;
}

void TSymbolMemo::Grow(TMemoStorage& storage) {
    const uint32_t newCapacity = capacity_ == 0 ? kFirstCapacity : capacity_ * 2;
    Entry* old = entries_;
    const uint32_t oldCapacity = capacity_;
    entries_ = static_cast<Entry*>(storage.Take(newCapacity, sizeof(Entry)));
    capacity_ = newCapacity;
    // The keys are distinct and the new table has room: each goes to the first free slot.
    const uint32_t mask = newCapacity - 1;
    for (uint32_t i = 0; i < oldCapacity; ++i) {
        if (!old[i].key) continue;
        uint32_t slot = HashKey(old[i].key) & mask;
        while (entries_[slot].key)
            slot = (slot + 1) & mask;
        entries_[slot] = old[i];
    }
    if (old) storage.Give(old, oldCapacity);
}

// ---- TMemoStorage

void* TMemoStorage::Take(uint32_t capacity, size_t entrySize) {
    const int slot = std::countr_zero(capacity);
    void* table = free_[slot];
    if (table)
        free_[slot] = free_[slot]->Next;
    else
        table = blocks_.TakeRoom(capacity * entrySize);
    std::memset(table, 0, capacity * entrySize);
    return table;
}

void TMemoStorage::Give(void* table, uint32_t capacity) {
    const int slot = std::countr_zero(capacity);
    free_[slot] = new (table) TFree{free_[slot]};
}

// ---- TTokenBlocks

void TTokenBlocks::NewChunk(size_t size) {
    constexpr size_t kChunkSize = 16 * 1024;
    const size_t chunkSize = std::max(size, kChunkSize);
    next_ = static_cast<char*>(allocate(chunkSize, kObjectAlignment));
    chunkEnd_ = next_ + chunkSize;
}

// ---- TToken

int TToken::Depth() const {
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
    text_ = kept.data();
    size_ = static_cast<uint32_t>(kept.size());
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
    Clear();
    AddToken<TTextToken>()->SetText(text);
}

std::string TCompositeToken::GetDescription() const {
    if (tokens_.empty()) return {};
    return rtl::Format("(%s - %s)", First()->GetDescription(), Last()->GetDescription());
}

int32_t TCompositeToken::GetStart() const {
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
    for (int i = index; i < Count(); ++i)
        tokens_[i]->index_ = i;
    return result;
}

int TCompositeToken::IndexOf(const TToken* token) const {
    if (token && token->owner_ == this) return token->index_;
    return -1;
}

char* TCompositeToken::AllocateText(size_t size) {
    return static_cast<char*>(storage_.allocate(size, 1));
}

std::string_view TCompositeToken::KeepText(std::string_view text) {
    if (text.empty()) return {};
    char* copy = AllocateText(text.size());
    std::memcpy(copy, text.data(), text.size());
    return {copy, text.size()};
}

void TCompositeToken::Clear() {
    for (TToken* token : destroyed_)
        token->~TToken();
    destroyed_.clear();
    tokens_.clear();
    memoStorage_.Clear();
    storage_.ReleaseAll();
}

// ---- helpers

std::u16string GetTokensText(const TCompositeToken& tokens, int from, int to) {
    from = std::max(from, 0);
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
    count_ = tokens_.Count();
    position_ = 0;
    SkipInsignificant();
}

} // namespace parser
