/*
 * Turns a written name such as db.proc into its schema and name, and gives each part quoted,
 * unquoted or as a key for comparison. SplitIdentifier comes first for qualified names: it finds
 * the parts, leaves the manager's own quotes on them and fills in a default schema. The qualified
 * forms then pass each part through NormalizeIdentifier or UnquoteIdentifier. Comparisons of
 * single names skip the split and work on views from Unquoted, which copies only when it must. The
 * quotes and delimiter are set in the constructor, and the methods here only read them.
 */
#include "core/uIdentifierManager.h"

#include "core/uStringUtils.h"
#include "platform/rtl/Format.h"

#include <vector>

namespace core {

namespace {

bool IsSpace(char c) {
    // Control characters count as spaces too. The cast keeps bytes from 0x80 up, as in UTF-8
    // names, from turning negative and passing for spaces where char is signed.
    return static_cast<unsigned char>(c) <= ' ';
}

bool StartsAt(std::string_view text, size_t pos, std::string_view prefix) {
    // The bound matters because substr throws when pos lies past the end; pos equal to the size is
    // allowed and leaves empty text.
    return pos <= text.size() && text.substr(pos).starts_with(prefix);
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
    // The search resumes after the inserted text; otherwise a quote replaced by its double would
    // be found again without end.
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + with.size()))
        text.replace(pos, what.size(), with);
}

// A double-quoted part loses its quotes, a doubled double quote inside stands for one; unclosed, it
// runs to the end. `pos` moves past it.
std::string ExtractDoubleQuoted(std::string_view text, size_t& pos) {
    std::string part;
    for (++pos; pos < text.size(); ++pos) {
        if (text[pos] == '"') {
            if (pos + 1 < text.size() && text[pos + 1] == '"') {
                // Skips the first quote of the two, and the append below takes the second: "a""b"
                // gives a"b.
                ++pos;
            } else {
                ++pos;
                break;
            }
        }
        part += text[pos];
    }
    return part;
}

} // namespace

TIdentifierManager::TIdentifierManager(std::string openQuote, std::string delimiter, std::string closeQuote)
    : delimiter_(std::move(delimiter)) {
    // SplitIdentifier compares single characters with delimiter_[0], so a longer delimiter could
    // not be matched.
    RTL_ASSERT(delimiter_.size() == 1);
    quotes_.Add(std::move(openQuote), std::move(closeQuote));
    // Needs the pair added just above and an opening quote that is not empty.
    openQuoteStart_ = OpenQuote().front();
}

size_t TIdentifierManager::QuotedPartLength(std::string_view text, size_t pos, const TQuotePair& pair) const {
    const std::string& close = pair.CloseQuote();
    size_t i = pos + pair.OpenQuote().size();
    while (i < text.size()) {
        if (StartsAt(text, i, close)) {
            // A closing quote ends the part only when no second one follows. In `a``b`.c the pair
            // at 2 and 3 is skipped, the quote at 5 ends the part, and the length is 6.
            if (!StartsAt(text, i + close.size(), close)) return i + close.size() - pos;
            i += 2 * close.size(); // a doubled quote is part of the name
        } else {
            ++i;
        }
    }
    return text.size() - pos;
}

TIdentifierParts TIdentifierManager::SplitIdentifier(std::string_view text,
                                                     std::string_view defaultSchema) const {
    const char delimiter = delimiter_[0];
    std::vector<std::string> parts;
    size_t pos = 0;
    auto skipSpaces = [&] {
        while (pos < text.size() && IsSpace(text[pos]))
            ++pos;
    };
    skipSpaces();
    while (pos < text.size()) {
        int pairIndex;
        if (FindOpenQuote(text.substr(pos), pairIndex)) {
            size_t length = QuotedPartLength(text, pos, quotes_.Items(pairIndex));
            parts.emplace_back(text.substr(pos, length));
            pos += length;
        } else if (text[pos] == '"') {
            // These quotes must go now, since UnquoteIdentifier later recognises only the pairs in
            // quotes_.
            parts.push_back(ExtractDoubleQuoted(text, pos));
        } else {
            size_t start = pos;
            // May take nothing: at a leading delimiter, as in ".x", the part is empty and the step
            // over the delimiter below moves the loop on.
            while (pos < text.size() && !IsSpace(text[pos]) && text[pos] != delimiter)
                ++pos;
            parts.emplace_back(text.substr(start, pos - start));
        }
        skipSpaces();
        if (pos < text.size() && text[pos] == delimiter) {
            ++pos;
            skipSpaces();
            // The loop ends with the text, so without this "x." would leave one part and x would
            // be read as a name in the default schema.
            if (pos == text.size()) parts.emplace_back(); // "x." names x's empty object
        }
    }

    switch (parts.size()) {
    case 0:
        return {};
    case 1:
        if (defaultSchema.empty()) throw EDefaultSchemaNotAssigned("Default schema not assigned");
        return {std::string(defaultSchema), parts[0]};
    case 2:
        return {parts[0], parts[1]};
    case 3:
        // For a.b.c the schema is a.b and the name is c.
        return {parts[0] + delimiter_ + parts[1], parts[2]};
    default:
        throw rtl::Exception(rtl::Format("Invalid schema object identifier \"%s\"", text));
    }
}

bool TIdentifierManager::FindOpenQuote(std::string_view text, int& pairIndex) const {
    for (pairIndex = 0; pairIndex < quotes_.Count(); ++pairIndex) {
        if (text.starts_with(quotes_.Items(pairIndex).OpenQuote())) return true;
    }
    pairIndex = -1;
    return false;
}

std::string TIdentifierManager::QuoteIdentifier(std::string_view text) const {
    const std::string& open = OpenQuote();
    const std::string& close = CloseQuote();
    std::string body(text);
    // Existing quotes are doubled, not recognised as a frame, so text that may already be quoted
    // goes through NormalizeIdentifier instead.
    ReplaceAll(body, open, open + open);
    // With equal quotes a second pass would double the doubled ones again, turning a`b into
    // a````b.
    if (close != open) ReplaceAll(body, close, close + close);
    return open + body + close;
}

std::string TIdentifierManager::UnquoteIdentifier(std::string_view text) const {
    int pairIndex;
    if (!FindOpenQuote(text, pairIndex)) return std::string(text);
    const std::string& open = quotes_.Items(pairIndex).OpenQuote();
    const std::string& close = quotes_.Items(pairIndex).CloseQuote();
    std::string result;
    size_t i = open.size();
    while (i < text.size()) {
        if (StartsAt(text, i, close)) {
            // The doubled quote is tested before the end of the text, so in `a`` the last two
            // characters stand for one quote of an unclosed name.
            if (StartsAt(text, i + close.size(), close)) {
                result += close;
                i += 2 * close.size();
                continue;
            }
            // A single closing quote before the end does not stop the loop; it is kept as an
            // ordinary character.
            if (i + close.size() == text.size()) break; // the closing quote
        } else if (open != close && StartsAt(text, i, open) && StartsAt(text, i + open.size(), open)) {
            result += open;
            i += 2 * open.size();
            continue;
        }
        result += text[i++];
    }
    return result;
}

std::string TIdentifierManager::NormalizeIdentifier(std::string_view text) const {
    // Unquoting first makes the result the same for a and `a`, and repeating the call changes
    // nothing.
    return QuoteIdentifier(UnquoteIdentifier(text));
}

std::string TIdentifierManager::QuotedSchema(std::string_view text, std::string_view defaultSchema) const {
    return NormalizeIdentifier(SplitIdentifier(text, defaultSchema).schema);
}

std::string TIdentifierManager::QuotedQualifiedName(std::string_view text,
                                                    std::string_view defaultSchema) const {
    TIdentifierParts parts = SplitIdentifier(text, defaultSchema);
    return NormalizeIdentifier(parts.schema) + delimiter_ + NormalizeIdentifier(parts.name);
}

std::string TIdentifierManager::UnquotedQualifiedName(std::string_view text,
                                                      std::string_view defaultSchema) const {
    TIdentifierParts parts = SplitIdentifier(text, defaultSchema);
    // Meant for reading, not for splitting again: `a.b`.c and a.`b.c` both give a.b.c.
    return UnquoteIdentifier(parts.schema) + delimiter_ + UnquoteIdentifier(parts.name);
}

std::string_view TIdentifierManager::Unquoted(std::string_view text, std::string& buffer) const {
    int pairIndex;
    // The one-character test spares most names the search through the pairs. The result points
    // into text or buffer, so both must outlive it.
    if (text.empty() || text.front() != openQuoteStart_ || !FindOpenQuote(text, pairIndex)) return text;
    const TQuotePair& pair = quotes_.Items(pairIndex);
    const std::string_view rest = text.substr(pair.OpenQuote().size());
    const size_t close = rest.find(pair.CloseQuote());
    // Without quotes inside, the name is the text between its quotes (an unclosed one runs to the end).
    if (pair.OpenQuote() == pair.CloseQuote() || rest.find(pair.OpenQuote()) == std::string_view::npos) {
        if (close == std::string_view::npos) return rest;
        // The first closing quote is also the last character, so nothing inside needs undoubling.
        // In `a``b` it comes earlier, and the full pass below fills the buffer.
        if (close + pair.CloseQuote().size() == rest.size()) return rest.substr(0, close);
    }
    buffer = UnquoteIdentifier(text);
    return buffer;
}

// Quoting frames a name and doubles the quotes in it, and quotes hold no letters: names compare alike
// quoted or unquoted, and the unquoted forms need no new string unless they hold a quote.
bool TIdentifierManager::SameIdentifier(std::string_view a, std::string_view b) const {
    // Two buffers, because both views may be in use at once.
    std::string bufferA, bufferB;
    return SameText(Unquoted(a, bufferA), Unquoted(b, bufferB));
}

std::string TIdentifierManager::ComparisonKey(std::string_view text) const {
    std::string buffer;
    std::string key(Unquoted(text, buffer));
    // Folding byte by byte keeps the length, which IsKeyOf relies on when it compares sizes first.
    for (char& c : key)
        c = KeyChar(c);
    return key;
}

bool TIdentifierManager::SameQualifiedName(std::string_view a, std::string_view b,
                                           std::string_view defaultSchema) const {
    // With default schema db, proc and db.proc match. The quoted forms keep the border between
    // schema and name, so `a.b`.c differs from a.`b.c`.
    return SameText(QuotedQualifiedName(a, defaultSchema), QuotedQualifiedName(b, defaultSchema));
}

} // namespace core
