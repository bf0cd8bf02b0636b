/*
 * Keeps one table of class entries, each with a test for its instances and a list of properties,
 * and answers which properties an object has. The table starts with the framework's component and
 * control entries, and registration adds further ones at the end. A lookup walks the table in that
 * order and collects the properties of each entry whose test accepts the object, so a later entry
 * overrides an earlier one. The result points into the table, and the accessors found there are
 * then called with the object.
 */
#include "imaging/uPublishedProps.h"

#include "platform/data/NameCompare.h"
#include "platform/ui/controls/Controls.h"

#include <algorithm>
#include <strings.h>

namespace imaging {

namespace {

// The test must accept only objects of the class its accessors were made for: they cast with
// static_cast and do not check again.
struct TClassProperties {
    std::function<bool(const data::TPersistent&)> isInstance;
    std::vector<TPropInfo> properties;
};

void RegisterFramework(std::vector<TClassProperties>& table) {
    using data::TComponent;
    using ui::TControl;
    // These entries come first so that classes registered later can replace a property by its
    // name.
    table.push_back(
        {[](const data::TPersistent& o) { return dynamic_cast<const TComponent*>(&o) != nullptr; },
         {
             MakeProp<TComponent>(
                 "Name", tkString, [](const TComponent& c) { return c.Name(); },
                 [](TComponent& c, const rtl::Variant& v) { c.SetName(v.AsString()); }),
             MakeProp<TComponent>(
                 "Tag", tkInteger, [](const TComponent& c) { return static_cast<int64_t>(c.Tag()); },
                 [](TComponent& c, const rtl::Variant& v) { c.SetTag(v.AsInt64()); }),
         }});
    // An object that passes this test and the one above gets both lists. Values arrive as 64-bit
    // integers and are narrowed to int for the position and size; the two booleans travel as 0 or
    // 1, and on setting anything but 0 means true.
    table.push_back(
        {[](const data::TPersistent& o) { return dynamic_cast<const TControl*>(&o) != nullptr; },
         {
             MakeProp<TControl>(
                 "Left", tkInteger, [](const TControl& c) { return c.Left(); },
                 [](TControl& c, const rtl::Variant& v) { c.SetLeft(static_cast<int>(v.AsInt64())); }),
             MakeProp<TControl>(
                 "Top", tkInteger, [](const TControl& c) { return c.Top(); },
                 [](TControl& c, const rtl::Variant& v) { c.SetTop(static_cast<int>(v.AsInt64())); }),
             MakeProp<TControl>(
                 "Width", tkInteger, [](const TControl& c) { return c.Width(); },
                 [](TControl& c, const rtl::Variant& v) { c.SetWidth(static_cast<int>(v.AsInt64())); }),
             MakeProp<TControl>(
                 "Height", tkInteger, [](const TControl& c) { return c.Height(); },
                 [](TControl& c, const rtl::Variant& v) { c.SetHeight(static_cast<int>(v.AsInt64())); }),
             // The framework's text is 8-bit (UTF-8): a wide text property would not be stored.
             MakeProp<TControl>(
                 "Text", tkLString, [](const TControl& c) { return c.Text(); },
                 [](TControl& c, const rtl::Variant& v) { c.SetText(v.AsString()); }),
             MakeProp<TControl>(
                 "Hint", tkLString, [](const TControl& c) { return c.Hint(); },
                 [](TControl& c, const rtl::Variant& v) { c.SetHint(v.AsString()); }),
             MakeBoolProp<TControl>(
                 "Visible", [](const TControl& c) { return static_cast<int64_t>(c.Visible()); },
                 [](TControl& c, const rtl::Variant& v) { c.SetVisible(v.AsInt64() != 0); }),
             MakeBoolProp<TControl>(
                 "Enabled", [](const TControl& c) { return static_cast<int64_t>(c.Enabled()); },
                 [](TControl& c, const rtl::Variant& v) { c.SetEnabled(v.AsInt64() != 0); }),
         }});
}

std::vector<TClassProperties>& Table() {
    // Built on first use, so a registration that runs during static initialization still finds the
    // framework's entries in front.
    static std::vector<TClassProperties> table = [] {
        std::vector<TClassProperties> framework;
        RegisterFramework(framework);
        return framework;
    }();
    return table;
}

} // namespace

TTypeKinds StorableKinds() {
    TTypeKinds kinds;
    // Relies on the order of TTypeKind: tkUnknown stands before tkInteger, and a kind added after
    // tkDynArray would be left out.
    for (int kind = tkInteger; kind <= tkDynArray; ++kind)
        if (kind != tkMethod) kinds.Include(static_cast<TTypeKind>(kind));
    return kinds;
}

void RegisterPublishedProperties(std::function<bool(const data::TPersistent&)> isInstance,
                                 std::vector<TPropInfo> properties) {
    // Nothing looks for an earlier entry of the same class; overriding is settled by name in
    // GetPropList.
    Table().push_back({std::move(isInstance), std::move(properties)});
}

// The pointers belong to the table, so the caller must not free them.
std::vector<const TPropInfo*> GetPropList(const data::TPersistent& instance, TTypeKinds kinds) {
    std::vector<const TPropInfo*> list;
    for (const TClassProperties& entry : Table()) {
        if (!entry.isInstance(instance)) continue;
        for (const TPropInfo& prop : entry.properties) {
            // Runs before the kind is checked, so a later property hides the earlier one even if
            // its own kind is not wanted. If a base has "Value" as an integer and a later class
            // has it as a string, asking for integers returns neither.
            std::erase_if(list, [&](const TPropInfo* p) { return data::SameName(p->name, prop.name); });
            if (kinds.Contains(prop.kind)) list.push_back(&prop);
        }
    }
    // Puts the names in an order that ignores case and does not depend on the order of
    // registration.
    std::sort(list.begin(), list.end(), [](const TPropInfo* a, const TPropInfo* b) {
        return strcasecmp(a->name.c_str(), b->name.c_str()) < 0;
    });
    return list;
}

} // namespace imaging
