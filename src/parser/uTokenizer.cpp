#include "parser/uTokenizer.h"

#include "core/uStringUtils.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Utf.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace parser {

namespace {

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Classes of bytes, looked up once per byte of the text.
enum : uint8_t {
    kSpaceByte = 1,
    kBreakByte = 2,
    // Whitespace, a break or the first byte of a no-break space: a word may end here.
    kMayEndWordByte = 4,
};

constexpr std::array<uint8_t, 256> kByteClasses = [] {
    std::array<uint8_t, 256> classes{};
    for (char c : std::string_view("\t\n\v\f\r "))
        classes[static_cast<unsigned char>(c)] |= kSpaceByte;
    for (char c : kBreakCharacters)
        classes[static_cast<unsigned char>(c)] |= kBreakByte;
    for (auto& byteClass : classes) {
        if (byteClass) byteClass |= kMayEndWordByte;
    }
    classes[0xC2] |= kMayEndWordByte;
    return classes;
}();

uint8_t ByteClass(char c) {
    return kByteClasses[static_cast<unsigned char>(c)];
}

bool IsBreakCharacter(char c) {
    return ByteClass(c) & kBreakByte;
}

// Number of UTF-16 code units of well-formed UTF-8 bytes: one per character, two for the
// four-byte ones.
int32_t Utf16Units(std::string_view bytes) {
    int32_t units = 0;
    for (unsigned char c : bytes) {
        if ((c & 0xC0) != 0x80) ++units;
        if ((c & 0xF8) == 0xF0) ++units;
    }
    return units;
}

} // namespace

bool ReservedWordLess(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        auto ca = static_cast<unsigned char>(AsciiUpper(a[i]));
        auto cb = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

void SortReservedWords(TReservedWords& words) {
    std::sort(words.begin(), words.end(), ReservedWordLess);
}

void TTokenizer::SetReservedWords(TReservedWords words) {
    SortReservedWords(words);
    reservedWords_ = std::move(words);
    upperReservedWords_.clear();
    // The slots view these strings: they must not move.
    upperReservedWords_.reserve(reservedWords_.size());
    // At most half full, so that a word that is not there meets a free slot soon.
    reservedSlots_.assign(std::bit_ceil(reservedWords_.size() * 2 + 1), {});
    const uint32_t mask = static_cast<uint32_t>(reservedSlots_.size()) - 1;
    for (size_t k = 0; k < reservedWords_.size(); ++k) {
        std::string& upper = upperReservedWords_.emplace_back(reservedWords_[k]);
        std::transform(upper.begin(), upper.end(), upper.begin(), AsciiUpper);
        const uint32_t hash = WordHash(upper);
        uint32_t i = hash & mask;
        while (reservedSlots_[i].Word >= 0)
            i = (i + 1) & mask;
        reservedSlots_[i] = {hash, static_cast<int32_t>(k), TToken::kWordNotLookedUp, upper};
    }
}

bool TTokenizer::IsReservedWord(std::string_view word) const {
    return FindReservedWord(word, WordHash(word)) != nullptr;
}

void TTokenizer::NumberWords(int32_t (*wordNumber)(std::string_view word)) {
    for (TReservedSlot& slot : reservedSlots_) {
        if (slot.Word >= 0) slot.Number = wordNumber(reservedWords_[slot.Word]);
    }
    for (const char& c : kBreakCharacters)
        breakNumbers_[static_cast<unsigned char>(c)] = wordNumber({&c, 1});
}

const TTokenizer::TReservedSlot* TTokenizer::FindReservedWord(std::string_view word, uint32_t hash) const {
    const uint32_t mask = static_cast<uint32_t>(reservedSlots_.size()) - 1;
    for (uint32_t i = hash & mask; reservedSlots_[i].Word >= 0; i = (i + 1) & mask) {
        const TReservedSlot& slot = reservedSlots_[i];
        if (slot.Hash == hash && slot.Upper.size() == word.size() &&
            std::equal(word.begin(), word.end(), slot.Upper.begin(),
                       [](char a, char upper) { return AsciiUpper(a) == upper; }))
            return &slot;
    }
    return nullptr;
}

void TTokenizer::AddLineComment(std::string marker, bool blankMustFollow) {
    RTL_ASSERT(!marker.empty());
    lineComments_.push_back({std::move(marker), blankMustFollow});
}

void TTokenizer::AddBlockComment(std::string open, std::string close) {
    RTL_ASSERT(!open.empty() && !close.empty());
    blockComments_.push_back({std::move(open), std::move(close)});
}

std::unique_ptr<TTokenIterator> TTokenizer::CreateIterator(const TCompositeToken& tokens) const {
    return std::make_unique<TTokenIterator>(tokens);
}

// The reading state of one Tokenize call over the UTF-8 form of the text, kept by the token list:
// the tokens' texts point into it. Positions of tokens are counted in UTF-16 code units of the text
// given to Tokenize, the same as bytes when every character is ASCII.
class TTokenReader {
public:
    TTokenReader(const TTokenizer& tokenizer, std::string_view source, bool ascii, TCompositeToken& tokens)
        : tz_(tokenizer), s_(source), ascii_(ascii), tokens_(tokens) {
        for (const auto& m : tz_.lineComments_)
            MarkStart(m.Marker, kLineCommentStart);
        for (const auto& m : tz_.blockComments_)
            MarkStart(m.Open, kBlockCommentStart);
        for (const core::TQuotePairs* pairs : {&tz_.stringQuotes_, &tz_.identifierQuotes_}) {
            for (int k = 0; k < pairs->Count(); ++k)
                MarkStart(pairs->Items(k).OpenQuote(), kQuoteStart);
        }
        for (const auto& op : tz_.compositeOperations_)
            MarkStart(op.Text, kOperationStart);
        for (int b = 0; b < 0x80; ++b) {
            const char c = static_cast<char>(b);
            if (!starts_[b] && !(ByteClass(c) & (kSpaceByte | kBreakByte)) && c != '@' && !IsDigit(c) &&
                AsciiUpper(c) != 'X' && AsciiUpper(c) != 'B')
                starts_[b] = kPlainWordStart;
        }
        for (char c : std::string_view("0123456789xXbB"))
            starts_[static_cast<unsigned char>(c)] |= kLiteralStart;
        for (char c : kBreakCharacters) {
            if (!starts_[static_cast<unsigned char>(c)]) starts_[static_cast<unsigned char>(c)] = kPlainBreak;
        }
    }

    void Run() {
        while (!ReadToken()) {
        }
    }

private:
    // What a configured marker, quote or operator may start with, so that each reader rejects most
    // bytes at one look.
    enum : uint8_t {
        kLineCommentStart = 1,
        kBlockCommentStart = 2,
        kQuoteStart = 4,
        kOperationStart = 8,
        // Only a word can start here: no other reader needs to look.
        kPlainWordStart = 16,
        // A number, or a hexadecimal or binary literal.
        kLiteralStart = 32,
        // A break character that starts nothing longer.
        kPlainBreak = 64,
    };

    void MarkStart(std::string_view text, uint8_t what) {
        if (text.empty()) return;
        // Markers and operators are matched ignoring case.
        const char upper = AsciiUpper(text[0]);
        const char lower = upper >= 'A' && upper <= 'Z' ? static_cast<char>(upper - 'A' + 'a') : upper;
        starts_[static_cast<unsigned char>(upper)] |= what;
        starts_[static_cast<unsigned char>(lower)] |= what;
    }

    bool MayStart(uint8_t what) const { return starts_[static_cast<unsigned char>(s_[pos_])] & what; }

    // Reads one token; true once the end-of-input token was appended.
    bool ReadToken() {
        if (pos_ >= s_.size()) {
            auto* eof = tokens_.AddToken<TEOFToken>();
            eof->SetStartPosition(unitPos_);
            eof->SetEndPosition(unitPos_);
            eof->SetLine(line_);
            return true;
        }
        if (MayStart(kPlainWordStart)) {
            EmitWord();
            return false;
        }
        if (MayStart(kPlainBreak)) {
            EmitBreak();
            return false;
        }
        bool read = ReadWhiteSpace() || ReadLineComment() || ReadBlockComment() || ReadUserVariable() ||
                    ReadQuoted() || (MayStart(kLiteralStart) && (ReadHexOrBinary() || ReadNumber())) ||
                    ReadWord() || ReadCompositeOperation();
        // What is left is a break character: every other character is whitespace or part of a word.
        if (!read) EmitBreak();
        return false;
    }

    // ---- character classes at byte offsets

    bool NoBreakSpaceAt(size_t i) const {
        return s_[i] == '\xC2' && i + 1 < s_.size() && s_[i + 1] == '\xA0'; // U+00A0
    }

    size_t WhiteSpaceAt(size_t i) const {
        if (i >= s_.size()) return 0;
        if (ByteClass(s_[i]) & kSpaceByte) return 1;
        return NoBreakSpaceAt(i) ? 2 : 0;
    }

    bool WhiteSpaceEndsAt(size_t i) const {
        if (i == 0) return false;
        char c = s_[i - 1];
        if (c == '\xA0') return i >= 2 && s_[i - 2] == '\xC2';
        return WhiteSpaceAt(i - 1) == 1;
    }

    // Whether `c`, the byte at `i`, ends a word.
    bool EndsWord(char c, size_t i) const {
        return (ByteClass(c) & kMayEndWordByte) && (c != '\xC2' || NoBreakSpaceAt(i));
    }

    bool IsWordCharacterAt(size_t i) const { return i < s_.size() && !EndsWord(s_[i], i); }

    size_t WordEnd(size_t i) const {
        while (IsWordCharacterAt(i))
            ++i;
        return i;
    }

    bool MatchesAt(size_t i, std::string_view text, bool ignoreCase) const {
        if (text.size() > s_.size() - i) return false;
        if (!ignoreCase) return s_.compare(i, text.size(), text) == 0;
        for (size_t k = 0; k < text.size(); ++k) {
            if (AsciiUpper(s_[i + k]) != AsciiUpper(text[k])) return false;
        }
        return true;
    }

    static const core::TQuotePair* PairOpeningAt(const core::TQuotePairs& pairs, std::string_view s,
                                                 size_t i) {
        for (int k = 0; k < pairs.Count(); ++k) {
            const auto& pair = pairs.Items(k);
            if (s.compare(i, pair.OpenQuote().size(), pair.OpenQuote()) == 0) return &pair;
        }
        return nullptr;
    }

    bool QuoteEndsAt(const core::TQuotePairs& pairs, size_t i) const {
        for (int k = 0; k < pairs.Count(); ++k) {
            const auto& pair = pairs.Items(k);
            for (const std::string* q : {&pair.OpenQuote(), &pair.CloseQuote()}) {
                if (q->size() <= i && s_.compare(i - q->size(), q->size(), *q) == 0) return true;
            }
        }
        return false;
    }

    // ---- emitting

    // The text from the reading position to `end`.
    std::string_view TextTo(size_t end) const { return {s_.data() + pos_, end - pos_}; }

    void Emit(TTokenKind kind, size_t end) {
        const std::string_view text = TextTo(end);
        Emit(kind, end, text, std::count(text.begin(), text.end(), '\n'));
    }

    void EmitBreak() {
        const int32_t number = tz_.breakNumbers_[static_cast<unsigned char>(s_[pos_])];
        Emit(TTokenKind::Break, pos_ + 1, TextTo(pos_ + 1), 0)->SetWordNumber(number);
    }

    // The word at the reading position, hashed as it is scanned: the hash finds it among the
    // reserved words and later among the grammar's.
    void EmitWord() {
        const char* s = s_.data();
        const size_t size = s_.size();
        uint32_t hash = kWordHashSeed;
        size_t end = pos_;
        for (; end < size && !EndsWord(s[end], end); ++end)
            hash = WordHashStep(hash, s[end]);
        const std::string_view text = TextTo(end);
        const auto* reserved = tz_.FindReservedWord(text, hash);
        TCustomTextToken* token = Emit(reserved ? TTokenKind::ReservedWord : TTokenKind::Text, end, text, 0);
        token->hash_ = hash;
        if (reserved) token->SetWordNumber(reserved->Number);
    }

    // Words, whitespace and breaks, most of the tokens, are made inline.
    TCustomTextToken* AddToken(TTokenKind kind) {
        switch (kind) {
        case TTokenKind::Text:
            return tokens_.AddToken<TTextToken>();
        case TTokenKind::ReservedWord:
            return tokens_.AddToken<TReservedWordToken>();
        case TTokenKind::WhiteSpace:
            return tokens_.AddToken<TWhiteSpace>();
        case TTokenKind::Break:
            return tokens_.AddToken<TBreakToken>();
        default:
            return static_cast<TCustomTextToken*>(tokens_.AddToken(kind));
        }
    }

    // The text is a view into the list's blocks.
    TCustomTextToken* Emit(TTokenKind kind, size_t end, std::string_view text, size_t lineBreaks) {
        auto* token = AddToken(kind);
        token->text_ = text.data();
        token->size_ = static_cast<uint32_t>(text.size());
        token->SetStartPosition(unitPos_);
        token->SetLine(line_);
        unitPos_ += ascii_ ? static_cast<int32_t>(end - pos_) : Utf16Units(TextTo(end));
        token->SetEndPosition(unitPos_);
        line_ += static_cast<int32_t>(lineBreaks);
        pos_ = end;
        return token;
    }

    // ---- readers, in the order they are tried

    bool ReadWhiteSpace() {
        if (!WhiteSpaceAt(pos_)) return false;
        size_t j = pos_;
        size_t lineBreaks = 0;
        while (size_t n = WhiteSpaceAt(j)) {
            lineBreaks += s_[j] == '\n';
            j += n;
        }
        Emit(TTokenKind::WhiteSpace, j, TextTo(j), lineBreaks);
        return true;
    }

    bool ReadLineComment() {
        if (!MayStart(kLineCommentStart)) return false;
        for (const auto& m : tz_.lineComments_) {
            if (!MatchesAt(pos_, m.Marker, true)) continue;
            size_t after = pos_ + m.Marker.size();
            if (m.BlankMustFollow && after < s_.size() && static_cast<unsigned char>(s_[after]) > ' ' &&
                !WhiteSpaceAt(after))
                continue;
            size_t lineEnd = s_.find_first_of("\r\n", after);
            if (lineEnd == std::string_view::npos) lineEnd = s_.size();
            // The text ends in a CR LF whatever ends the line.
            const size_t lineBytes = lineEnd - pos_;
            char* text = tokens_.AllocateText(lineBytes + 2);
            std::memcpy(text, s_.data() + pos_, lineBytes);
            std::memcpy(text + lineBytes, "\r\n", 2);
            size_t end = lineEnd;
            if (end < s_.size()) {
                char first = s_[end++];
                char pairing = first == '\r' ? '\n' : '\r';
                if (end < s_.size() && s_[end] == pairing) ++end;
            }
            Emit(TTokenKind::LineComment, end, {text, lineBytes + 2}, 1);
            return true;
        }
        return false;
    }

    bool ReadBlockComment() {
        if (!MayStart(kBlockCommentStart)) return false;
        for (const auto& m : tz_.blockComments_) {
            if (!MatchesAt(pos_, m.Open, true)) continue;
            size_t close = s_.find(m.Close, pos_ + m.Open.size());
            Emit(TTokenKind::BlockComment,
                 close == std::string_view::npos ? s_.size() : close + m.Close.size());
            return true;
        }
        return false;
    }

    bool ReadUserVariable() {
        if (s_[pos_] != '@' || pos_ + 1 >= s_.size()) return false;
        if (pos_ > 0) {
            bool separated = WhiteSpaceEndsAt(pos_) || IsBreakCharacter(s_[pos_ - 1]);
            if (!separated || QuoteEndsAt(tz_.stringQuotes_, pos_) ||
                QuoteEndsAt(tz_.identifierQuotes_, pos_))
                return false;
        }
        size_t nameStart = pos_ + 1;
        if (const auto* pair = PairOpeningAt(tz_.identifierQuotes_, s_, nameStart)) {
            Emit(TTokenKind::UserVariable, QuotedEnd(nameStart, *pair, false));
            return true;
        }
        if (!IsWordCharacterAt(nameStart)) return false;
        // A user variable's name may hold dots (@a.b.c); ‹@@x.y› stays three tokens, as a system
        // variable's scope needs.
        size_t end = WordEnd(nameStart);
        if (s_[nameStart] != '@')
            while (end < s_.size() && s_[end] == '.')
                end = WordEnd(end + 1);
        Emit(TTokenKind::UserVariable, end);
        return true;
    }

    // The end of quoted text opened at `start`. A doubled closing quote stands for one; with
    // `backslashEscapes` a closing quote after an odd number of backslashes does too. Unterminated
    // text runs to the end of the input.
    size_t QuotedEnd(size_t start, const core::TQuotePair& pair, bool backslashEscapes) const {
        const std::string& close = pair.CloseQuote();
        size_t contentStart = start + pair.OpenQuote().size();
        size_t j = contentStart;
        for (;;) {
            size_t k = s_.find(close, j);
            if (k == std::string_view::npos) return s_.size();
            size_t end = k + close.size();
            if (backslashEscapes) {
                size_t backslashes = 0;
                while (k - backslashes > contentStart && s_[k - backslashes - 1] == '\\')
                    ++backslashes;
                if (backslashes % 2 == 1) {
                    j = end;
                    continue;
                }
            }
            if (s_.compare(end, close.size(), close) == 0) {
                j = end + close.size();
                continue;
            }
            return end;
        }
    }

    bool ReadQuoted() {
        // The closing quote comes from the string quotes first. A backslash escapes only inside
        // strings: in a quoted identifier the server reads it as itself.
        if (!MayStart(kQuoteStart)) return false;
        if (const auto* pair = PairOpeningAt(tz_.stringQuotes_, s_, pos_)) {
            bool identifier = PairOpeningAt(tz_.identifierQuotes_, s_, pos_) != nullptr;
            Emit(identifier ? TTokenKind::QuotedIdentifier : TTokenKind::QuotedString,
                 QuotedEnd(pos_, *pair, !identifier));
            return true;
        }
        if (const auto* pair = PairOpeningAt(tz_.identifierQuotes_, s_, pos_)) {
            Emit(TTokenKind::QuotedIdentifier, QuotedEnd(pos_, *pair, false));
            return true;
        }
        return false;
    }

    bool ReadHexOrBinary() {
        char c = s_[pos_];
        char next = pos_ + 1 < s_.size() ? s_[pos_ + 1] : '\0';
        auto digitsEnd = [&](bool (*isDigit)(char)) {
            size_t j = pos_ + 2;
            while (j < s_.size() && isDigit(s_[j]))
                ++j;
            return j;
        };
        auto quotedEnd = [&] {
            size_t close = s_.find('\'', pos_ + 2);
            return close == std::string_view::npos ? s_.size() : close + 1;
        };
        size_t end = 0;
        TTokenKind kind = TTokenKind::Hexadecimal;
        if (c == '0' && next == 'x') {
            end = digitsEnd(IsHexDigit);
        } else if ((c == 'x' || c == 'X') && next == '\'') {
            end = quotedEnd();
        } else if (c == '0' && next == 'b') {
            kind = TTokenKind::Binary;
            end = digitsEnd([](char d) { return d == '0' || d == '1'; });
        } else if ((c == 'b' || c == 'B') && next == '\'') {
            kind = TTokenKind::Binary;
            end = quotedEnd();
        } else {
            return false;
        }
        Emit(kind, end);
        return true;
    }

    bool ReadNumber() {
        if (!IsDigit(s_[pos_])) return false;
        size_t j = pos_;
        size_t exponentAt = std::string_view::npos;
        bool seenX = false, seenDot = false;
        for (; j < s_.size(); ++j) {
            char c = s_[j];
            if (c == '+' || c == '-') {
                // A sign belongs to the number only right after the exponent letter: 1e5+3 is a sum.
                if (exponentAt != std::string_view::npos && j == exponentAt + 1) continue;
                break;
            }
            if ((c == 'E' || c == 'e') && !seenX) {
                if (exponentAt != std::string_view::npos) break;
                exponentAt = j;
                continue;
            }
            if (c == 'X' || c == 'x') {
                if (seenX) break;
                seenX = true;
                continue;
            }
            if (c == '.') {
                if (seenDot || exponentAt != std::string_view::npos) break;
                seenDot = true;
                continue;
            }
            if (IsDigit(c) || (seenX && c >= 'A' && c <= 'F')) continue;
            break;
        }
        if (j >= s_.size() || WhiteSpaceAt(j) || IsBreakCharacter(s_[j])) {
            Emit(TTokenKind::Numeric, j);
        } else {
            // Glued to the word that follows, such as 12abc.
            Emit(TTokenKind::Text, WordEnd(j));
        }
        return true;
    }

    bool ReadWord() {
        if (!IsWordCharacterAt(pos_)) return false;
        EmitWord();
        return true;
    }

    bool ReadCompositeOperation() {
        if (!MayStart(kOperationStart)) return false;
        const char first = AsciiUpper(s_[pos_]);
        for (const auto& op : tz_.compositeOperations_) {
            if (!op.Text.empty() && AsciiUpper(op.Text[0]) == first && MatchesAt(pos_, op.Text, true)) {
                Emit(op.TokenClass, pos_ + op.Text.size());
                return true;
            }
        }
        return false;
    }

    const TTokenizer& tz_;
    std::string_view s_;
    bool ascii_;
    TCompositeToken& tokens_;
    std::array<uint8_t, 256> starts_{};
    size_t pos_ = 0;
    int32_t unitPos_ = 0;
    int32_t line_ = 1;
};

void TTokenizer::Tokenize(TCompositeToken& tokens, std::u16string_view text) const {
    tokens.Clear();
    // Most texts are ASCII: their UTF-8 form is a narrowing copy.
    char16_t any = 0;
    for (char16_t c : text)
        any |= c;
    const bool ascii = any < 0x80;
    std::string_view source;
    if (ascii) {
        char* copy = tokens.AllocateText(text.size());
        std::transform(text.begin(), text.end(), copy, [](char16_t c) { return static_cast<char>(c); });
        source = {copy, text.size()};
    } else {
        source = tokens.KeepText(rtl::Utf16ToUtf8(text));
    }
    // Tokens of code average over three bytes: room for one per two bytes seldom grows, and is no
    // more than doubling as the list grows would take.
    tokens.Reserve(static_cast<int>(source.size() / 2 + 2));
    TTokenReader(*this, source, ascii, tokens).Run();
}

// ---- expression under a position

namespace {

bool IsBreakText(const TToken* token, std::string_view text) {
    return token->Is<TBreakToken>() && static_cast<const TBreakToken*>(token)->Text() == text;
}

// The index of the "(" that matches the ")" at `index`, or -1.
int MatchingOpenParenthesis(const TCompositeToken& tokens, int index) {
    int depth = 0;
    for (int i = index; i >= 0; --i) {
        const TToken* t = tokens.Items(i);
        if (IsBreakText(t, ")"))
            ++depth;
        else if (IsBreakText(t, "(") && --depth == 0)
            return i;
    }
    return -1;
}

// The first significant token that touches the position, its end included: a caret right after a
// name takes the name, not the "(" or operator that follows it.
int TokenAtPosition(const TCompositeToken& tokens, int position) {
    for (int i = 0; i < tokens.Count(); ++i) {
        const TToken* t = tokens.Items(i);
        if (t->GetStart() <= position && position <= t->GetEnd() && IsSignificantToken(t) &&
            !t->Is<TEOFToken>())
            return i;
    }
    return -1;
}

} // namespace

std::u16string GetExpressionAtPosition(const TCompositeToken& tokens, int position) {
    try {
        if (tokens.Count() == 0 || position > tokens.Last()->GetEnd()) return {};
        int index = TokenAtPosition(tokens, position);
        if (index < 0) return {};

        // Walk back over names, dots and parenthesised arguments.
        int start = index;
        for (int i = index; i >= 0;) {
            const TToken* t = tokens.Items(i);
            if (!IsSignificantToken(t)) break;
            if (t->Is<TBreakToken>()) {
                if (IsBreakText(t, ")")) {
                    int open = MatchingOpenParenthesis(tokens, i);
                    if (open < 0) return {};
                    start = open;
                    i = open - 1;
                    continue;
                }
                if (!IsBreakText(t, ".")) {
                    start = i + 1;
                    break;
                }
            }
            start = i--;
        }

        int end = std::max(index, start);
        if (end < tokens.Count() && tokens.Items(end)->Is<TBreakToken>() &&
            !IsBreakText(tokens.Items(end), ")"))
            ++end;
        return core::WideTrimSpaces(GetTokensText(tokens, start, end));
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace parser
