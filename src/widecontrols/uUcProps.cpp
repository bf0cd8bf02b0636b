/*
 * Adds extra stored entries to a component's stream for its published wide properties. One pass
 * over the property list hands strings to one filer and characters to the other. For strings the
 * entries are only read and discarded; for characters the "W" entry carries the value both ways,
 * and a check against the ancestor or the default decides whether it is written.
 */
#include "widecontrols/uUcProps.h"

#include "widecontrols/uUcUtils.h"

namespace widecontrols {

namespace {

// A wide character property's value as it travels: an integer.
rtl::Variant FirstChar(const WideString& text) {
    return int64_t{text.empty() ? u'\0' : text.front()};
}

WideChar WideCharOf(const data::TPropInfo& prop, const data::TPersistent& instance) {
    return static_cast<WideChar>(prop.get(instance).AsInt64());
}

} // namespace

void DefineWideProperties(data::TFiler& filer, data::TPersistent& instance) {
    TUcWideStringPropertyFiler stringFiler;
    TUcWideCharPropertyFiler charFiler;
    for (const data::TPropInfo& prop : data::GetPropInfos(instance)) {
        if (prop.kind == data::tkWString)
            stringFiler.DefineProperties(filer, prop);
        else if (prop.kind == data::tkWChar)
            charFiler.DefineProperties(filer, instance, prop);
    }
}

void TUcWideStringPropertyFiler::DefineProperties(data::TFiler& filer, const data::TPropInfo& prop) {
    const auto skip = [](data::TReader& reader) { reader.ReadString(); };
    // The value is read although it is dropped, because the reader has to move past it to reach
    // the next property. With no writer and no data, neither name is written.
    filer.DefineProperty(prop.name + "W", skip, nullptr, false);
    filer.DefineProperty(prop.name + "_UTF7", skip, nullptr, false);
}

void TUcWideCharPropertyFiler::DefineProperties(data::TFiler& filer, data::TPersistent& instance,
                                                const data::TPropInfo& prop) {
    const auto read = [&](data::TReader& reader) {
        // The type is checked before anything is read, so a number or other value raises
        // EReadError. An empty string is accepted and sets the character to 0; two or more units
        // are refused.
        const data::TValueType type = reader.NextValue();
        if (type != data::vaString && type != data::vaWString)
            throw data::EReadError("Invalid property value");
        const WideString text = reader.ReadWideString();
        if (text.size() > 1) throw data::EReadError("Invalid property value");
        prop.set(instance, FirstChar(text));
    };
    const auto write = [&](data::TWriter& writer) {
        writer.WriteWideString(WideString(1, WideCharOf(prop, instance)));
    };
    filer.DefineProperty(prop.name + "W", read, write, HasData(filer, instance, prop));
    filer.DefineProperty(
        prop.name + "_UTF7",
        [&](data::TReader& reader) { prop.set(instance, FirstChar(Utf7ToWide(reader.ReadString()))); },
        nullptr, false);
}

bool TUcWideCharPropertyFiler::HasData(data::TFiler& filer, const data::TPersistent& instance,
                                       const data::TPropInfo& prop) const {
    if (!prop.IsStored(instance)) return false;
    if (!prop.get || !prop.set) return false; // what cannot be read back is not stored
    const WideChar value = WideCharOf(prop, instance);
    // With an ancestor that has the property, only the difference from it counts: a value equal to
    // the default is still stored when the ancestor's differs, or loading would leave the
    // ancestor's value in place.
    if (const data::TPersistent* ancestor = filer.Ancestor()) {
        for (const data::TPropInfo& inherited : data::GetPropInfos(*ancestor))
            if (inherited.name == prop.name && inherited.kind == data::tkWChar && inherited.get)
                return WideCharOf(inherited, *ancestor) != value;
    }
    return prop.defaultValue == data::TPropInfo::kNoDefault || value != prop.defaultValue;
}

} // namespace widecontrols
