/*
 * Turns published properties into text values of a store section and reads them back. Lines of the
 * form "component.property" choose the properties, and SyncStoredList keeps these lines and their
 * attached components in step. TPropsStorage walks the lines with StoreProperty or LoadProperty,
 * which work on the shared Object, Prefix and Section, so these must be set first. Plain kinds go
 * through PropertyText and ApplyText; objects go through StoreObject and LoadObject, which hand
 * sub-objects and collection items to a nested storage. Both directions must build the same
 * section and value names, or stored values are not found again.
 */
#include "imaging/uUXProps.h"

#include "imaging/uRxStrUtils.h"

#include "platform/data/Collection.h"
#include "platform/data/NameCompare.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/ui/windows/Forms.h"

#include <charconv>
#include <map>
#include <strings.h>

namespace imaging {

// Part of the stored value names: loading with another delimiter than the one used for storing
// looks for other names.
std::string ValueNameDelimiter = "_";
char DecimalSeparator = '.';

namespace {

// Brackets count as delimiters too, so "[a,b]", "a,b" and "a b" all give the words "a" and "b".
constexpr TCharSet kSetDelimiters = " ,[]";
// Written for a null component reference, so that loading can tell it from an empty text, which
// leaves the property alone.
constexpr const char* kNullComponent = "(null)";

// Properties of the kinds not listed here are skipped without notice, by StoreProperty and
// LoadProperty alike.
bool IsStoredKind(TTypeKind kind) {
    switch (kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkFloat:
    case tkString:
    case tkSet:
    case tkClass:
    case tkWChar:
    case tkLString:
    case tkVariant:
    case tkInt64:
        return true;
    default:
        return false;
    }
}

// Kinds whose empty text is still a value worth writing and reading.
bool EmptyTextCounts(TTypeKind kind) {
    return kind == tkString || kind == tkLString || kind == tkWChar;
}

// The whole text must be one number: "-12" passes, while "12x", "+12", the empty text and a number
// beyond 64 bits fail.
bool TryParseInteger(std::string_view text, int64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Blanks around the number are allowed: " 12 " gives 12, and a text TryParseInteger refuses gives
// 0.
int64_t ParseIntegerOrZero(std::string_view text) {
    int64_t value = 0;
    return TryParseInteger(rtl::Trim(text), value) ? value : 0;
}

// The precision PropertyText passes on when it writes a float; a type outside the cases counts as
// a double.
int FloatDigits(TFloatType type) {
    switch (type) {
    case ftSingle:
        return 7;
    case ftDouble:
        return 15;
    case ftExtended:
    case ftComp:
        return 18;
    case ftCurr:
        return 19;
    }
    return 15;
}

// A float written with the locale's decimal separator.
bool TryParseLocaleFloat(std::string text, double& value) {
    // from_chars knows only '.', whatever the locale. With ',' as the separator "1,5" becomes
    // "1.5" and parses, while a '.' in the text is refused; with '.' as the separator the first
    // branch takes it and nothing changes.
    for (char& ch : text)
        if (ch == DecimalSeparator)
            ch = '.';
        else if (ch == '.')
            return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// The index in enumNames is the ordinal, so the names must stand in ordinal order from 0. An
// unknown name gives -1.
int EnumValue(const TPropInfo& prop, std::string_view name) {
    for (size_t i = 0; i < prop.enumNames.size(); ++i)
        if (data::SameName(prop.enumNames[i], name)) return static_cast<int>(i);
    return -1;
}

// An owner without a name is written by its class name less a leading T: "TMainForm" gives
// "MainForm".
std::string OwnerText(const data::TComponent& owner) {
    if (!owner.Name().empty()) return owner.Name();
    std::string name = owner.ClassName();
    if (!name.empty() && (name[0] == 'T' || name[0] == 't')) name.erase(0, 1);
    return name;
}

// The cast is unchecked: the objects attached to a list's lines must be components or null.
data::TComponent* LineComponent(const rtl::TStringList& list, int index) {
    return static_cast<data::TComponent*>(list.Objects(index));
}

// Orders names without regard to case, so that "edHost" and "EDHOST" find the same map entry, in
// line with SameName elsewhere.
struct TNoCase {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

} // namespace

// TPropInfoList

TPropInfoList::TPropInfoList(const data::TPersistent* object, TTypeKinds filter) {
    if (object) list_ = GetPropList(*object, filter);
}

const TPropInfo* TPropInfoList::Find(std::string_view name) const {
    for (const TPropInfo* prop : list_)
        if (data::SameName(prop->name, name)) return prop;
    return nullptr;
}

// Stored-property lines

std::string JoinStoredItem(std::string_view component, std::string_view property) {
    // An empty part gives an empty line, which SplitStoredItem refuses, rather than a half line
    // such as ".Text".
    if (component.empty() || property.empty()) return {};
    return std::string(component) + "." + std::string(property);
}

bool SplitStoredItem(std::string_view item, std::string& component, std::string& property) {
    // The first dot divides: "edHost.Font.Size" gives "edHost" and "Font.Size". The outputs may
    // already be filled when the result is false, as for ".Text", so use them only after true.
    const size_t dot = item.find('.');
    if (item.empty() || dot == std::string_view::npos) return false;
    component = rtl::Trim(item.substr(0, dot));
    property = rtl::Trim(item.substr(dot + 1));
    return !component.empty() && !property.empty();
}

std::string RenameStoredItem(std::string_view item, std::string_view newComponentName) {
    std::string component;
    std::string property;
    if (!SplitStoredItem(item, component, property)) return {};
    return JoinStoredItem(newComponentName, property);
}

void SyncStoredList(data::TComponent* owner, rtl::TStringList* list, bool fromForm) {
    if (!owner || !list) return;
    // Runs backwards because Delete moves the later lines down; the lines still to be visited keep
    // their index.
    for (int i = list->Count() - 1; i >= 0; --i) {
        std::string component;
        std::string property;
        if (!SplitStoredItem(list->Strings(i), component, property)) {
            list->Delete(i);
        } else if (fromForm) {
            if (data::TComponent* found = owner->FindComponent(component))
                list->SetObject(i, found);
            else
                list->Delete(i);
        } else if (data::TComponent* attached = LineComponent(*list, i)) {
            // Only the component part changes: "edOld.Text" becomes "edNew.Text" once the attached
            // component is called edNew. A component without a name leaves an empty line here.
            list->SetString(i, RenameStoredItem(list->Strings(i), attached->Name()));
        } else {
            list->Delete(i);
        }
    }
}

data::TComponent* FindTopLevelComponent(std::string_view name) {
    if (!ui::Screen) return nullptr;
    for (int i = 0; i < ui::Screen->FormCount(); ++i)
        if (data::SameName(ui::Screen->Forms(i)->Name(), name)) return ui::Screen->Forms(i);
    return nullptr;
}

// TPropsStorage

std::string TPropsStorage::ReadText(const std::string& section, const std::string& name,
                                    const std::string& def) {
    return OnReadText ? OnReadText(section, name, def) : std::string();
}

void TPropsStorage::WriteText(const std::string& section, const std::string& name, const std::string& value) {
    if (OnWriteText) OnWriteText(section, name, value);
}

void TPropsStorage::ClearSection(const std::string& section) {
    if (OnClearSection) OnClearSection(section);
}

// Virtual so that a derived storage can supply its own type for nested objects; otherwise they
// would use this class's ReadText, WriteText and ValueName.
std::unique_ptr<TPropsStorage> TPropsStorage::NewStorage() const {
    return std::make_unique<TPropsStorage>();
}

std::unique_ptr<TPropsStorage> TPropsStorage::Nested(data::TPersistent* object, std::string prefix,
                                                     std::string section) const {
    // The nested storage shares the callbacks but not owner_, which stays null there.
    // ComponentText therefore puts the owner in front of each owned component that a nested object
    // refers to.
    auto storage = NewStorage();
    storage->Object = object;
    storage->Prefix = std::move(prefix);
    storage->Section = std::move(section);
    storage->OnReadText = OnReadText;
    storage->OnWriteText = OnWriteText;
    storage->OnClearSection = OnClearSection;
    return storage;
}

void TPropsStorage::StoreComponentProperties(data::TComponent* owner, rtl::TStringList& list) {
    ForEachStoredProperty(owner, list, &TPropsStorage::StoreProperty);
}

void TPropsStorage::LoadComponentProperties(data::TComponent* owner, rtl::TStringList& list) {
    ForEachStoredProperty(owner, list, &TPropsStorage::LoadProperty);
}

void TPropsStorage::ForEachStoredProperty(data::TComponent* owner, rtl::TStringList& list,
                                          TPropertyAction action) {
    // Renames the lines first, so that value names follow the components' present names and each
    // line left has a component.
    SyncStoredList(owner, &list, false);
    // Collects the property list once for each component name, however many lines name that
    // component.
    std::map<std::string, TPropInfoList, TNoCase> infos;
    for (int i = 0; i < list.Count(); ++i)
        if (const data::TComponent* component = LineComponent(list, i))
            infos.try_emplace(component->Name(), component, StorableKinds());

    owner_ = owner;
    // Clears owner_ on an exception too, so that no form pointer outlives the walk.
    rtl::ScopeExit clearOwner([this] { owner_ = nullptr; });
    for (int i = 0; i < list.Count(); ++i) {
        std::string component;
        std::string property;
        // Passes over the empty lines SyncStoredList leaves for components without a name.
        if (!SplitStoredItem(list.Strings(i), component, property)) continue;
        Object = LineComponent(list, i);
        Prefix = component;
        auto found = infos.find(component);
        if (found == infos.end()) continue;
        // For the line "edHost.Text" Prefix is now "edHost_", and ValueName gives "edHost_Text". A
        // property that Find does not know arrives as null, which both actions ignore.
        Prefix += ValueNameDelimiter;
        (this->*action)(found->second.Find(property));
    }
}

std::string TPropsStorage::PropertyText(const TPropInfo& prop) const {
    const rtl::Variant value = prop.get(*Object);
    switch (prop.kind) {
    case tkInteger:
    case tkInt64:
        return std::to_string(value.AsInt64());
    case tkChar:
    case tkWChar:
        return std::string(1, static_cast<char>(value.AsInt64() & 0xFF));
    case tkEnumeration: {
        const int64_t ordinal = value.AsInt64();
        // An ordinal outside the names is written as a number instead of indexing past the list.
        if (ordinal >= 0 && static_cast<size_t>(ordinal) < prop.enumNames.size())
            return prop.enumNames[static_cast<size_t>(ordinal)];
        return std::to_string(ordinal);
    }
    case tkFloat:
        return rtl::FloatToGeneral(value.AsDouble(), FloatDigits(prop.floatType));
    case tkSet: {
        const int64_t bits = value.AsInt64();
        // Names a, b, c with bits 5 (binary 101) give "[a,c]". The empty set gives "[]", which is
        // not an empty text and so is still written.
        std::string text = "[";
        for (size_t member = 0; member < prop.enumNames.size() && member < 32; ++member) {
            if (!(bits & (int64_t{1} << member))) continue;
            if (text.size() > 1) text += ',';
            text += prop.enumNames[member];
        }
        return text + "]";
    }
    case tkVariant:
        // A Null variant becomes the empty text, which StoreProperty does not write for this kind.
        return value.IsNull() ? std::string() : value.AsString();
    default:
        return value.AsString();
    }
}

void TPropsStorage::ApplyText(const TPropInfo& prop, const std::string& text) {
    switch (prop.kind) {
    case tkInteger:
    case tkInt64:
        prop.set(*Object, ParseIntegerOrZero(text));
        break;
    case tkChar:
    case tkWChar:
        if (!text.empty()) prop.set(*Object, static_cast<int64_t>(static_cast<unsigned char>(text[0])));
        break;
    case tkEnumeration:
        // A name the enumeration does not have leaves the property as it is.
        if (const int ordinal = EnumValue(prop, text); ordinal >= 0)
            prop.set(*Object, static_cast<int64_t>(ordinal));
        break;
    case tkFloat: {
        double value = 0;
        // Stored with '.': read it as the locale writes it.
        std::string localised = text;
        // With ',' as the separator "1.5" becomes "1,5" here and TryParseLocaleFloat turns it
        // back, so a stored "1.5" and a stored "1,5" both read as 1.5.
        for (char& ch : localised)
            if (ch == '.') ch = DecimalSeparator;
        if (TryParseLocaleFloat(localised, value)) prop.set(*Object, value);
        break;
    }
    case tkSet: {
        int64_t bits = 0;
        // "[a,c]" gives the words "a" and "c", hence bits 1 | 4 = 5. Unknown names are dropped
        // while the others still count, and "[]" has no words and empties the set.
        for (int n = 1, words = CountWords(text, kSetDelimiters); n <= words; ++n) {
            const int member = EnumValue(prop, NthWord(n, text, kSetDelimiters));
            if (member >= 0 && member < 32) bits |= int64_t{1} << member;
        }
        prop.set(*Object, bits);
        break;
    }
    default:
        prop.set(*Object, text);
        break;
    }
}

// A component of the form being stored is written by its name alone; one with another owner gets
// that owner in front, as in "DataForm.Source". LoadObject reads both shapes.
std::string TPropsStorage::ComponentText(const data::TComponent* component) const {
    if (!component) return kNullComponent;
    const data::TComponent* owner = component->Owner();
    if (owner && owner != owner_) return OwnerText(*owner) + "." + component->Name();
    return component->Name();
}

void TPropsStorage::StoreProperty(const TPropInfo* prop) {
    if (!prop || !IsStoredKind(prop->kind)) return;
    if (prop->kind == tkClass) {
        StoreObject(*prop);
        return;
    }
    // Trimming means that blanks at either end of a string are not kept.
    const std::string text = rtl::Trim(PropertyText(*prop));
    if (!text.empty() || EmptyTextCounts(prop->kind)) WriteText(Section, ValueName(prop->name), text);
}

void TPropsStorage::LoadProperty(const TPropInfo* prop) {
    if (!prop || !IsStoredKind(prop->kind)) return;
    // Each property has its own try, so one that cannot be read or set does not stop the rest of
    // the list.
    try {
        // The present value serves as the default handed to ReadText. Objects have no such text
        // and pass an empty one, which LoadObject takes as nothing stored.
        std::string text = prop->kind == tkClass ? std::string() : rtl::Trim(PropertyText(*prop));
        if (!text.empty() || EmptyTextCounts(prop->kind) || prop->kind == tkClass)
            text = rtl::Trim(ReadText(Section, ValueName(prop->name), text));
        else
            text.clear();
        if (prop->kind == tkClass)
            LoadObject(*prop, text);
        else
            ApplyText(*prop, text);
    } catch (...) {
        // The property keeps its value.
    }
}

void TPropsStorage::StoreObject(const TPropInfo& prop) {
    const TObjectValue value = prop.getObject(*Object);
    const std::string valueName = ValueName(prop.name);
    // With Section "Main", Prefix "edHost_" and a property Lines, the object's own section is
    // "Main.edHost_Lines". String lists keep "Count", "Item0", "Item1" and so on there.
    const std::string ownSection = rtl::Format("%s.%s", Section, valueName);
    if (auto* const* strings = std::get_if<rtl::TStringList*>(&value); strings && *strings) {
        // Cleared first, or items of a longer list stored earlier would remain behind the new
        // ones.
        ClearSection(ownSection);
        if ((*strings)->Count() == 0) return;
        WriteText(ownSection, "Count", std::to_string((*strings)->Count()));
        for (int i = 0; i < (*strings)->Count(); ++i)
            WriteText(ownSection, rtl::Format("Item%d", i), (*strings)->Strings(i));
        return;
    }
    data::TPersistent* object = nullptr;
    if (auto* const* persistent = std::get_if<data::TPersistent*>(&value)) object = *persistent;
    // A property with setComponent refers to a component rather than containing one: only the
    // reference is stored, and null becomes "(null)".
    if (prop.setComponent) {
        WriteText(Section, valueName, rtl::Trim(ComponentText(dynamic_cast<data::TComponent*>(object))));
        return;
    }
    if (!object) return;
    if (auto* collection = dynamic_cast<data::TCollection*>(object)) {
        ClearSection(ownSection);
        // The count goes into the parent section as "<value name>.Count", while the items' values
        // go into ownSection under names such as "Item0_Width". LoadObject looks in the same two
        // places.
        WriteText(Section, rtl::Format("%s.%s", valueName, "Count"), std::to_string(collection->Count()));
        for (int i = 0; i < collection->Count(); ++i) {
            auto storage =
                Nested(collection->Items(i), rtl::Format("Item%d", i) + ValueNameDelimiter, ownSection);
            for (const TPropInfo* item : GetPropList(*collection->Items(i), StorableKinds()))
                storage->StoreProperty(item);
        }
        return;
    }
    // No delimiter follows the value name: Size of the object in "edHost_Font" is stored as
    // "edHost_FontSize", in the same section. Objects inside this one are stored by recursion.
    auto storage = Nested(object, valueName, Section);
    for (const TPropInfo* nested : GetPropList(*object, StorableKinds()))
        storage->StoreProperty(nested);
}

void TPropsStorage::LoadObject(const TPropInfo& prop, const std::string& text) {
    const TObjectValue value = prop.getObject(*Object);
    const std::string valueName = ValueName(prop.name);
    const std::string ownSection = rtl::Format("%s.%s", Section, valueName);
    if (auto* const* strings = std::get_if<rtl::TStringList*>(&value); strings && *strings) {
        const int64_t count = ParseIntegerOrZero(ReadText(ownSection, "Count", "0"));
        if (count <= 0) return;
        // Filled completely before it is assigned, so a read that throws halfway leaves the
        // property's lines untouched.
        rtl::TStringList loaded;
        for (int64_t i = 0; i < count; ++i)
            loaded.Add(ReadText(ownSection, rtl::Format("Item%d", i), ""));
        (*strings)->Assign(loaded);
        return;
    }
    if (prop.setComponent) {
        if (text.empty()) return;
        if (data::SameName(text, kNullComponent)) {
            prop.setComponent(*Object, nullptr);
            return;
        }
        // "DataForm.Source" looks for Source in the top-level form DataForm; a plain "Source" is
        // sought in owner_. When there is no such owner the property stays as it is.
        const size_t dot = text.find('.');
        const std::string ownerPart =
            dot == std::string::npos ? std::string() : rtl::Trim(text.substr(0, dot));
        const std::string namePart = rtl::Trim(dot == std::string::npos ? text : text.substr(dot + 1));
        data::TComponent* owner = ownerPart.empty() ? owner_ : FindTopLevelComponent(ownerPart);
        if (owner) prop.setComponent(*Object, owner->FindComponent(namePart));
        return;
    }
    data::TPersistent* object = nullptr;
    if (auto* const* persistent = std::get_if<data::TPersistent*>(&value)) object = *persistent;
    if (!object) return;
    if (auto* collection = dynamic_cast<data::TCollection*>(object)) {
        const int current = collection->Count();
        // The present count is both the default of the read and the value kept when the text does
        // not begin with a number.
        int64_t stored = current;
        TryParseInteger(
            rtl::Trim(ReadText(Section, rtl::Format("%s.%s", valueName, "Count"), std::to_string(current))),
            stored);
        collection->BeginUpdate();
        // Pairs EndUpdate with BeginUpdate even when loading an item throws.
        rtl::ScopeExit endUpdate([collection] { collection->EndUpdate(); });
        // Equal counts load into the existing items. Otherwise all are rebuilt: with 2 present and
        // 3 stored, Clear leaves none and the loop adds 3.
        if (stored != current) collection->Clear();
        for (int i = 0; i < stored; ++i) {
            data::TCollectionItem* item = i < collection->Count() ? collection->Items(i) : collection->Add();
            auto storage = Nested(item, rtl::Format("Item%d", i) + ValueNameDelimiter, ownSection);
            for (const TPropInfo* nested : GetPropList(*item, StorableKinds()))
                storage->LoadProperty(nested);
        }
        return;
    }
    // The prefix and section must match those StoreObject gives its nested storage.
    auto storage = Nested(object, valueName, Section);
    for (const TPropInfo* nested : GetPropList(*object, StorableKinds()))
        storage->LoadProperty(nested);
}

} // namespace imaging
