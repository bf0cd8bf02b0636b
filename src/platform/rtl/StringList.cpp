/*
 * Keeps an ordered list of strings, each with an optional object pointer, and converts it to and
 * from lines and delimited text. New strings pass through AddItem, which in a sorted list lets
 * Find choose the place. Find's binary search needs the items ordered by CompareStrings, so
 * SetString, InsertObject, Exchange and Move refuse a sorted list, and changing the case rule of
 * one sorts it again. Changing and Changed raise their events only while updateCount_ is zero, so
 * a group of edits can be reported once.
 */
#include "platform/rtl/StringList.h"

#include "platform/rtl/Streams.h"
#include "platform/rtl/Utf.h"

#include <algorithm>
#include <cstring>
#include <locale.h>
#include <wctype.h>

namespace rtl {

namespace {

// Simple lower-casing from the Unicode tables of the built-in C.UTF-8 locale, never the process
// locale; ASCII alone when that locale is missing.
char32_t FoldCase(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    // The locale handle is created on the first character outside ASCII and kept for the life of
    // the process, so later calls pay only for the lookup.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return utf8 ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8)) : c;
}

int CompareIgnoringCase(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = FoldCase(Utf8Next(a, i));
        const char32_t y = FoldCase(Utf8Next(b, j));
        if (x != y) return x < y ? -1 : 1;
    }
    // Reached when one string is a prefix of the other or both are equal: "ab" against "ABC" gives
    // 0 - 1 = -1, so the shorter one sorts first.
    return (i < a.size()) - (j < b.size());
}

bool IsBlank(char c) {
    // The cast matters where char is signed: the bytes of a multi-byte UTF-8 character would be
    // negative there and count as blanks. Control characters, tabs and line breaks do count.
    return static_cast<unsigned char>(c) <= ' ';
}

} // namespace

std::string Trim(std::string_view text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return std::string(text.substr(first, last - first));
}

TStringList::~TStringList() {
    for (const Item& item : items_)
        FreeObject(item.object);
}

void TStringList::CheckIndex(int index, int count) const {
    if (index < 0 || index >= count) ListIndexError(index);
}

void TStringList::CheckNotSorted() const {
    if (sorted_) throw EStringListError("Operation not allowed on sorted list");
}

void TStringList::FreeObject(void* object) const {
    // Without a deleter the list does not own its objects, and they are left alone.
    if (object && deleter_) deleter_(object);
}

void TStringList::Changing() {
    if (updateCount_ == 0 && OnChanging) OnChanging(*this);
}

void TStringList::Changed() {
    if (updateCount_ == 0 && OnChange) OnChange(*this);
}

void TStringList::BeginUpdate() {
    // The event must go out before the count rises, because Changing is silent once the count is
    // above zero. Nested calls only count.
    if (updateCount_ == 0) Changing();
    ++updateCount_;
}

void TStringList::EndUpdate() {
    // Only the call that brings the count back to zero reports the change; a call without a
    // matching BeginUpdate does nothing.
    if (updateCount_ > 0 && --updateCount_ == 0) Changed();
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
    if (caseSensitive_) return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
    return CompareIgnoringCase(a, b);
}

const std::string& TStringList::Strings(int index) const {
    CheckIndex(index, Count());
    return items_[index].text;
}

void TStringList::SetString(int index, std::string_view s) {
    CheckNotSorted();
    CheckIndex(index, Count());
    Changing();
    items_[index].text = s;
    Changed();
}

void* TStringList::Objects(int index) const {
    CheckIndex(index, Count());
    return items_[index].object;
}

void TStringList::SetObject(int index, void* object) {
    CheckIndex(index, Count());
    Changing();
    // Setting the object an item already holds must not free it, or the item would keep a dangling
    // pointer.
    if (items_[index].object != object) FreeObject(items_[index].object);
    items_[index].object = object;
    Changed();
}

int TStringList::Add(std::string_view s) {
    return AddItem(s, nullptr);
}

int TStringList::AddObject(std::string_view s, void* object) {
    return AddItem(s, object);
}

int TStringList::AddItem(std::string_view s, void* object) {
    int index = Count();
    // An unsorted list skips the search and the duplicate rule, and the string goes to the end. In
    // a sorted list Find sets `index` to the insertion point even when it answers false.
    if (sorted_ && Find(s, index)) {
        if (duplicates_ == dupIgnore) return index;
        if (duplicates_ == dupError) throw EStringListError("String list does not allow duplicates");
        // Find stops at the first equal item, so adding "b" to a, b, b, c starts at 1 and moves on
        // to 3. Equal strings thus keep the order in which they were added.
        while (index < Count() && CompareStrings(items_[index].text, s) == 0)
            ++index; // after its equals
    }
    InsertItem(index, s, object);
    return index;
}

void TStringList::AddStrings(const TStringList& other) {
    TUpdateBracket update(*this);
    for (const Item& item : other.items_)
        AddItem(item.text, item.object);
}

void TStringList::Insert(int index, std::string_view s) {
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, std::string_view s, void* object) {
    CheckNotSorted();
    // One more than the count is allowed, so that an index equal to Count() appends.
    CheckIndex(index, Count() + 1);
    InsertItem(index, s, object);
}

void TStringList::InsertItem(int index, std::string_view s, void* object) {
    Changing();
    items_.insert(items_.begin() + index, Item{std::string(s), object});
    Changed();
}

void TStringList::Delete(int index) {
    CheckIndex(index, Count());
    Changing();
    FreeObject(items_[index].object);
    items_.erase(items_.begin() + index);
    Changed();
}

void TStringList::Clear() {
    // Clearing an empty list raises no events.
    if (items_.empty()) return;
    Changing();
    for (const Item& item : items_)
        FreeObject(item.object);
    items_.clear();
    Changed();
}

void TStringList::Exchange(int index1, int index2) {
    CheckNotSorted();
    CheckIndex(index1, Count());
    CheckIndex(index2, Count());
    Changing();
    std::swap(items_[index1], items_[index2]);
    Changed();
}

void TStringList::Move(int curIndex, int newIndex) {
    CheckNotSorted();
    CheckIndex(curIndex, Count());
    CheckIndex(newIndex, Count());
    if (curIndex == newIndex) return;
    Changing();
    const auto first = items_.begin();
    // Rotating only the span between the two places shifts the items there by one and keeps their
    // order. In A, B, C, D, moving 0 to 2 gives B, C, A, D, and moving 3 to 1 gives A, D, B, C.
    if (curIndex < newIndex)
        std::rotate(first + curIndex, first + curIndex + 1, first + newIndex + 1);
    else
        std::rotate(first + newIndex, first + curIndex, first + curIndex + 1);
    Changed();
}

void TStringList::Assign(const TStringList& other) {
    if (&other == this) return;
    TUpdateBracket update(*this);
    Clear();
    sorted_ = other.sorted_;
    caseSensitive_ = other.caseSensitive_;
    duplicates_ = other.duplicates_;
    strictDelimiter_ = other.strictDelimiter_;
    delimiter_ = other.delimiter_;
    quoteChar_ = other.quoteChar_;
    nameValueSeparator_ = other.nameValueSeparator_;
    lineBreak_ = other.lineBreak_;
    items_ = other.items_;
}

int TStringList::IndexOf(std::string_view s) const {
    int index;
    // Find assigns `index` on every path, so it needs no starting value. With duplicates the
    // answer is the first match.
    return Find(s, index) ? index : -1;
}

int TStringList::IndexOfObject(const void* object) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[i].object == object) return i;
    return -1;
}

bool TStringList::Find(std::string_view s, int& index) const {
    if (!sorted_) {
        for (index = 0; index < Count(); ++index)
            if (CompareStrings(items_[index].text, s) == 0) return true;
        return false;
    }
    // Narrows down to the first item not less than `s`, which is both the first of several equals
    // and the place to insert a missing string. It may be Count() when every item is less.
    int lo = 0, hi = Count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (CompareStrings(items_[mid].text, s) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    index = lo;
    return lo < Count() && CompareStrings(items_[lo].text, s) == 0;
}

int TStringList::IndexOfName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string& text = items_[i].text;
        const size_t sep = text.find(nameValueSeparator_);
        // Items without a separator have no name and are passed over. The scan is linear even in a
        // sorted list, since the order is that of the whole text and not of the name.
        if (sep != std::string::npos && CompareStrings(std::string_view(text).substr(0, sep), name) == 0)
            return i;
    }
    return -1;
}

std::string TStringList::Names(int index) const {
    const std::string& text = Strings(index);
    const size_t sep = text.find(nameValueSeparator_);
    return sep == std::string::npos ? std::string() : text.substr(0, sep);
}

std::string TStringList::ValueFromIndex(int index) const {
    const std::string& text = Strings(index);
    const size_t sep = text.find(nameValueSeparator_);
    // Only the first separator divides the item: with '=' as separator, "a=b=c" has the name "a"
    // and the value "b=c".
    return sep == std::string::npos ? std::string() : text.substr(sep + 1);
}

std::string TStringList::Values(std::string_view name) const {
    const int index = IndexOfName(name);
    return index < 0 ? std::string() : ValueFromIndex(index);
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
    const int index = IndexOfName(name);
    // An empty value removes the first item of that name, or does nothing when there is none, so
    // this method never stores a name with an empty value.
    if (value.empty()) {
        if (index >= 0) Delete(index);
        return;
    }
    std::string text = std::string(name) + nameValueSeparator_ + std::string(value);
    if (index < 0) {
        Add(text);
    } else if (!sorted_) {
        SetString(index, text);
    } else {
        // A new value may move the item; it keeps its object.
        TUpdateBracket update(*this);
        void* object = items_[index].object;
        // Erased directly rather than through Delete, which would free the object that the new
        // item takes over.
        items_.erase(items_.begin() + index);
        AddItem(text, object);
    }
}

std::string TStringList::Text() const {
    std::string text;
    for (const Item& item : items_) {
        text += item.text;
        // The last item gets a break too. SetText adds no empty item for a final break, so the two
        // agree.
        text += lineBreak_;
    }
    return text;
}

void TStringList::SetText(std::string_view text) {
    TUpdateBracket update(*this);
    Clear();
    // Each kind of break is looked for with memchr, which reads many characters at a time; the next
    // '\r' found stays known until a line passes it, so a text without one is read once.
    const auto next = [text](char c, size_t from) {
        const void* found = std::memchr(text.data() + from, c, text.size() - from);
        return found ? static_cast<size_t>(static_cast<const char*>(found) - text.data()) : text.size();
    };
    size_t pos = 0, cr = next('\r', 0);
    while (pos < text.size()) {
        // Searches again only once `pos` has passed the known '\r'. When none is left, `cr` is the
        // text size and stays valid to the end.
        if (cr < pos) cr = next('\r', pos);
        const size_t end = std::min(next('\n', pos), cr);
        AddItem(text.substr(pos, end - pos), nullptr);
        pos = end;
        // "\r\n" is taken as one break, while "\n\r" counts as two with an empty line between. So
        // "a\r\nb\n" gives "a" and "b", with nothing after the final break.
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
}

std::string TStringList::DelimitedText() const {
    return DelimitedText(delimiter_, quoteChar_, strictDelimiter_);
}

void TStringList::SetDelimitedText(std::string_view text) {
    SetDelimitedText(text, delimiter_, quoteChar_, strictDelimiter_);
}

std::string TStringList::CommaText() const {
    return DelimitedText(',', '"', false);
}

void TStringList::SetCommaText(std::string_view text) {
    SetDelimitedText(text, ',', '"', false);
}

std::string TStringList::DelimitedText(char delimiter, char quote, bool strict) const {
    // A single empty string is written as a pair of quotes, because empty output would be read
    // back as a list with no items.
    if (Count() == 1 && items_[0].text.empty()) return std::string(2, quote);
    std::string out;
    for (const Item& item : items_) {
        if (&item != &items_.front()) out += delimiter;
        const bool needsQuotes = std::any_of(item.text.begin(), item.text.end(), [&](char c) {
            return c == delimiter || c == quote || (!strict && IsBlank(c));
        });
        if (!needsQuotes) {
            out += item.text;
            continue;
        }
        out += quote;
        for (char c : item.text) {
            // A quote inside the text is doubled, so with '"' as quote, a"b becomes "a""b", which
            // SetDelimitedText turns back into a"b.
            if (c == quote) out += quote;
            out += c;
        }
        out += quote;
    }
    return out;
}

void TStringList::SetDelimitedText(std::string_view text, char delimiter, char quote, bool strict) {
    TUpdateBracket update(*this);
    Clear();
    size_t i = 0;
    const auto skipBlanks = [&] {
        while (!strict && i < text.size() && IsBlank(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < text.size()) {
        std::string item;
        if (text[i] == quote) {
            for (++i; i < text.size(); ++i) {
                if (text[i] == quote) {
                    // Two quotes in a row stand for one in the text; a single one closes the item.
                    // A missing closing quote is tolerated, and the item then runs to the end.
                    if (i + 1 < text.size() && text[i + 1] == quote) {
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                }
                item += text[i];
            }
        } else {
            // Without `strict`, blanks end an unquoted item just as the delimiter does, so "a b,c"
            // gives three items; with it, "a b" stays whole.
            while (i < text.size() && text[i] != delimiter && !(!strict && IsBlank(text[i])))
                item += text[i++];
        }
        AddItem(item, nullptr);
        skipBlanks();
        if (i < text.size() && text[i] == delimiter) {
            // A delimiter as the very last character stands before one more empty item, which the
            // loop would not reach: "a," gives "a" and "".
            if (++i == text.size()) AddItem("", nullptr);
            skipBlanks();
        }
    }
}

void TStringList::Sort() {
    Changing();
    // The sort is stable, so strings that compare equal, such as "b" and "B" when case is ignored,
    // keep their relative order.
    std::stable_sort(items_.begin(), items_.end(),
                     [this](const Item& a, const Item& b) { return CompareStrings(a.text, b.text) < 0; });
    Changed();
}

void TStringList::SetSorted(bool sorted) {
    // The items are ordered before the flag is set, since Find switches to binary search as soon
    // as it is. Turning sorting off leaves the order as it stands.
    if (sorted && !sorted_) Sort();
    sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool on) {
    if (on == caseSensitive_) return;
    caseSensitive_ = on;
    // The order under the old case rule may be wrong under the new one, and binary search would
    // then miss items.
    if (sorted_) Sort();
}

void TStringList::LoadFromStream(TStream& stream) {
    // Reading starts at the stream's current position, so a caller can skip a header first.
    std::string text = stream.ReadToEnd();
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3); // a UTF-8 byte-order mark
    SetText(text);
}

void TStringList::SaveToStream(TStream& stream) const {
    stream.WriteString(Text());
}

void TStringList::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TStringList::SaveToFile(const std::string& fileName) const {
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
}

} // namespace rtl
