/*
 * Finds macro references in SQL text and replaces them with the values of a macro list. Scan and
 * Expand share one lexeme walk, driven by the parser that parserClass_ creates, so both recognise
 * references by the same rules. Scan rebuilds the list from a text while keeping known values, and
 * Expand writes a text out with the values put in. Changes to a macro or the list reach the owner
 * through NotifyOwner, which stays silent during a bulk update. The last part describes the stored
 * properties and reads an older binary form.
 */
#include "components/uMacros.h"

#include "dataaccess/store/uCRParser.h"
#include "dataaccess/store/uDataUtils.h"
#include "platform/data/Component.h"
#include "platform/data/DataError.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"

#include <cctype>
#include <memory>
#include <vector>

namespace components {

using namespace data;

namespace {

std::unique_ptr<dataaccess::TSQLParser> NewSQLParser(std::string text) {
    return std::make_unique<dataaccess::TSQLParser>(std::move(text));
}

// A keyword of the dialect: a table code spelled with letters (symbols have table codes too).
bool IsKeyword(int code, const std::string& lexem) {
    // The cast matters: std::isalpha is undefined for negative values, which a plain char can hold
    // for non-ASCII bytes.
    return code > 0 && !lexem.empty() && std::isalpha(static_cast<unsigned char>(lexem[0]));
}

// Reads the name of a reference whose macro character was just read; false (and the lexeme after
// the macro character in `after`) when it starts none.
bool ReadMacroName(dataaccess::TSQLParser& parser, std::string& name, std::string& after) {
    int code = parser.NextLexem(after);
    if (code == dataaccess::lxIdent || IsKeyword(code, after)) {
        name = after;
        return true;
    }
    // When this returns false, `after` has already been consumed, so the caller must pass it on as
    // text.
    if (code != dataaccess::lxNumber || !parser.NumericMacroNames()) return false;
    name = after;
    std::string next;
    const int64_t end = parser.CurrentOffset();
    code = parser.NextLexem(next);
    // A name may start with digits, but the rest must follow without a gap: 1abc gives the name
    // "1abc", while 1 abc gives "1". The offsets decide this, and a lexeme that does not belong is
    // put back for the walk to read again.
    if ((code == dataaccess::lxIdent || IsKeyword(code, next)) && parser.PrevOffset() == end)
        name += next;
    else
        parser.Back();
    return true;
}

// Walks the lexemes of `text`: `onMacro` for each reference, `onText` for everything else.
template <class OnMacro, class OnText>
void ForEachLexeme(dataaccess::TSQLParserClass parserClass, const std::string& text, bool keepQuotes,
                   OnMacro onMacro, OnText onText) {
    const std::unique_ptr<dataaccess::TSQLParser> parser = parserClass(text);
    // Blanks and comments must come through as lexemes and keywords must keep their case, because
    // Expand rebuilds the whole text from what this walk delivers.
    parser->SetSkipBlanks(false);
    parser->SetSkipComments(false);
    parser->SetUpperKeywords(false);
    parser->SetKeepQuotes(keepQuotes);
    std::string lexem;
    for (int code = parser->NextLexem(lexem); code != dataaccess::lxEnd; code = parser->NextLexem(lexem)) {
        if (lexem.size() != 1 || lexem[0] != kMacroChar || !parser->MacroAllowed(code)) {
            onText(lexem);
            continue;
        }
        std::string name, after;
        if (ReadMacroName(*parser, name, after)) {
            onMacro(name);
        } else {
            onText(lexem);
            // The lexeme after the macro character goes out as plain text without being tested as
            // the start of another reference.
            onText(after);
        }
    }
}

// A copy of a macro's state, needed because Scan clears the list, and the items with it, before
// adding the macros again.
struct MacroEntry {
    std::string name, value;
    bool active;
};

} // namespace

// ---- TMacro

TMacros* TMacro::Macros() const {
    // Null for a macro outside a collection, which the setters test. The cast relies on a macro
    // being placed only in a TMacros.
    return static_cast<TMacros*>(Collection());
}

void TMacro::SetValue(const std::string& value) {
    // Setting the same value again is not reported as a change.
    if (value == value_) return;
    value_ = value;
    if (Macros()) Macros()->NotifyOwner(this);
}

void TMacro::SetActive(bool value) {
    if (value == active_) return;
    active_ = value;
    if (Macros()) Macros()->NotifyOwner(this);
}

void TMacro::AssignTo(TPersistent* dest) const {
    auto* macro = dynamic_cast<TMacro*>(dest);
    if (!macro) {
        TCollectionItem::AssignTo(dest);
        return;
    }
    // The name is written directly, while the value and active flag go through their setters, so
    // the target's owner hears of each that differs.
    macro->name_ = name_;
    macro->SetValue(value_);
    macro->SetActive(active_);
}

// ---- TMacros

TMacros::TMacros(TComponent* owner)
    : TCollection(&ItemClassOf<TMacro>), owner_(owner), parserClass_(&NewSQLParser) {}

TMacro* TMacros::FindMacro(std::string_view name) const {
    // A linear search that returns the first match in list order, or null.
    for (int i = 0; i < Count(); ++i)
        if (dataaccess::SameTextAnsi(Items(i)->Name(), name)) return Items(i);
    return nullptr;
}

TMacro* TMacros::MacroByName(std::string_view name) const {
    TMacro* macro = FindMacro(name);
    if (!macro) DatabaseError(rtl::Format("Macro %s not found", name), owner_);
    return macro;
}

// Makes the list match the references in `text`, in order of first appearance. With macros A=1 and
// B=2 and a text that refers to B, C and B again, the result is B=2 and a new, active C with an
// empty value; A is dropped.
void TMacros::Scan(const std::string& text) {
    if (text.find(kMacroChar) == std::string::npos) {
        Clear();
        return;
    }
    std::vector<MacroEntry> found;
    ForEachLexeme(
        parserClass_, text, false,
        [&](const std::string& name) {
            for (const MacroEntry& entry : found)
                if (dataaccess::SameTextAnsi(entry.name, name)) return;
            // A known macro keeps its stored spelling, not the one in the text, so a reference
            // that differs only in spelling does not count as a change below.
            if (const TMacro* existing = FindMacro(name))
                found.push_back({existing->Name(), existing->Value(), existing->Active()});
            else
                found.push_back({name, "", true});
        },
        [](const std::string&) {});
    // An unchanged list is left alone, which keeps pointers to its macros valid and sends no
    // notification. Order counts: the same macros in another sequence cause a rebuild.
    bool same = static_cast<int>(found.size()) == Count();
    for (int i = 0; same && i < Count(); ++i) {
        const TMacro* macro = Items(i);
        same = macro->Name() == found[i].name && macro->Value() == found[i].value &&
               macro->Active() == found[i].active;
    }
    if (same) return;
    // While the update count is above zero, the setters below report nothing for the half-built
    // list. EndUpdate sits in the final step so that an exception cannot leave the count raised.
    BeginUpdate();
    rtl::Finally(
        [&] {
            Clear();
            for (const MacroEntry& entry : found) {
                auto* macro = static_cast<TMacro*>(Add());
                macro->SetName(entry.name);
                macro->SetValue(entry.value);
                macro->SetActive(entry.active);
            }
        },
        [&] { EndUpdate(); });
}

// Quotes are kept here, unlike in Scan, because the lexemes become the new text. A reference to an
// unknown macro disappears from it. Values are appended to the result and not walked again, so
// this walk does not look for references inside them.
void TMacros::Expand(std::string& text) const {
    std::string result;
    ForEachLexeme(
        parserClass_, text, true,
        [&](const std::string& name) {
            if (const TMacro* macro = FindMacro(name)) result += GetMacroValue(*macro);
        },
        [&](const std::string& lexem) { result += lexem; });
    // Replaced only after the whole walk, so an exception on the way leaves `text` as it was.
    text = std::move(result);
}

// Compares position by position and with exact names: A, B and B, A are different lists.
bool TMacros::IsEqual(const TMacros& other) const {
    if (&other == this) return true;
    if (other.Count() != Count()) return false;
    for (int i = 0; i < Count(); ++i) {
        const TMacro *a = Items(i), *b = other.Items(i);
        if (a->Name() != b->Name() || a->Value() != b->Value() || a->Active() != b->Active()) return false;
    }
    return true;
}

void TMacros::Update(TCollectionItem* item) {
    // Null tells the handler that the list changed as a whole, not one particular macro.
    NotifyOwner(nullptr);
}

void TMacros::NotifyOwner(const TMacro* macro) {
    if (UpdateCount() > 0 || !OnChange) return;
    OnChange(macro);
}

// ---- Stored form

const data::TPropInfos& TMacro::PropInfos() const {
    using data::TPersistent;
    static const data::TPropInfos props = [] {
        // The property functions receive the base class, and these casts hold because the table
        // describes TMacro only. The [=] captures copy both helpers, since the functions outlive
        // this initializer.
        const auto self = [](const TPersistent& p) -> const TMacro& { return static_cast<const TMacro&>(p); };
        const auto edit = [](TPersistent& p) -> TMacro& { return static_cast<TMacro&>(p); };
        // Named members: each property gives only what it needs.
        return data::TPropInfos{
            {.name = "Name",
             .kind = data::tkLString,
             .get = [=](const TPersistent& p) { return rtl::Variant(self(p).Name()); },
             .set = [=](TPersistent& p, const rtl::Variant& v) { edit(p).SetName(v.AsString()); }},
            {.name = "Value",
             .kind = data::tkLString,
             .get = [=](const TPersistent& p) { return rtl::Variant(self(p).Value()); },
             .set = [=](TPersistent& p, const rtl::Variant& v) { edit(p).SetValue(v.AsString()); }},
            {.name = "Active",
             .kind = data::tkEnumeration,
             .get = [=](const TPersistent& p) { return rtl::Variant(self(p).Active()); },
             .set = [=](TPersistent& p, const rtl::Variant& v) { edit(p).SetActive(v.AsBoolean()); },
             .stored = nullptr,
             .defaultValue = 1},
        };
    }();
    return props;
}

void TMacros::DefineProperties(data::TFiler& filer) {
    // Given a reader but no writer, so the form can be loaded but is not written.
    filer.DefineProperty(
        "Data", [this](data::TReader& reader) { ReadLegacyData(reader.ReadBinary()); }, nullptr, false);
}

void TMacros::ReadLegacyData(const std::string& bytes) {
    // A format byte (100: one more byte and an active flag per macro), then for each macro already
    // here its name (length in a byte), its value (length in 16 bits) and, format 100, the flag.
    // Every length is checked against what is left: a damaged form raises, it is never read past.
    size_t at = 0;
    const auto take = [&](size_t count) {
        // Compared by subtraction because `at` never exceeds the size; `at + count` could wrap
        // around for a huge count.
        if (count > bytes.size() - at) throw data::EReadError("Stream read error");
        const std::string_view part(bytes.data() + at, count);
        at += count;
        return part;
    };
    const auto byte = [&] { return static_cast<unsigned char>(take(1)[0]); };
    const bool withActive = byte() == 100;
    if (withActive) take(1);
    // The data carries no count of its own, so the macros must already be in the list. Each record
    // is matched by name, and an unknown name raises. Records applied before an error keep their
    // new values.
    for (int i = 0; i < Count(); ++i) {
        const std::string name = rtl::CodePageToUtf8(take(byte()), rtl::AnsiCodePage());
        // The low byte is read in its own statement because the operands of | have no fixed order
        // of evaluation. Bytes 44 and 1 give 44 + 256 = 300.
        const size_t low = byte();
        const std::string value = rtl::CodePageToUtf8(take(low | size_t{byte()} << 8), rtl::AnsiCodePage());
        TMacro* macro = MacroByName(name);
        macro->SetValue(value);
        if (withActive) macro->SetActive(byte() != 0);
    }
}

} // namespace components
