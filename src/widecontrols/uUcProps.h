// Stores the wide string and character properties the framework keeps only in 8 bits.
#pragma once

#include "platform/data/Filer.h"
#include "platform/data/Published.h"
#include "widecontrols/uUcUtils.h"

#include <string>
#include <string_view>

namespace widecontrols {

// The stored properties the framework does not give wide properties, for every published wide string
// and wide character property P of the instance's class: P + "W" carries a wide character (the
// framework stores none), and the legacy P + "W" (UTF-8) and P + "_UTF7" of older stored forms are
// read so that they load. Wide components call it from their DefineProperties.
void DefineWideProperties(data::TFiler& filer, data::TPersistent& instance);

// A published wide string property of T, read and written through its accessors.
template <class T>
data::TPropInfo WideStringProperty(std::string name, WideString (T::*get)() const,
                                   void (T::*set)(std::u16string_view)) {
    return data::Published<T>(std::move(name), get, set);
}

// A published wide character property of T with its declared default.
template <class T>
data::TPropInfo WideCharProperty(std::string name, WideChar (T::*get)() const, void (T::*set)(WideChar),
                                 int64_t defaultValue) {
    return {std::move(name),
            data::tkWChar,
            [get](const data::TPersistent& o) {
                return rtl::Variant(int64_t{(static_cast<const T&>(o).*get)()});
            },
            [set](data::TPersistent& o, const rtl::Variant& v) {
                (static_cast<T&>(o).*set)(static_cast<WideChar>(v.AsInt64()));
            },
            nullptr,
            defaultValue};
}

// The stored form of a wide component: its published wide properties (PropInfos of Self) and the
// stored properties DefineWideProperties adds for them.
template <class Self>
class TWideStoredProperties : public data::IStreamedObject {
public:
    void DefineProperties(data::TFiler& filer) override {
        DefineWideProperties(filer, static_cast<Self&>(*this));
    }
};

// P + "W" and P + "_UTF7" of a wide string property: read and dropped, its own value is P's.
class TUcWideStringPropertyFiler {
public:
    void DefineProperties(data::TFiler& filer, const data::TPropInfo& prop);
};

// P + "W" of a wide character property, written as a one-character wide string when it is not the
// default, and the legacy P + "_UTF7".
class TUcWideCharPropertyFiler {
public:
    void DefineProperties(data::TFiler& filer, data::TPersistent& instance, const data::TPropInfo& prop);

private:
    bool HasData(data::TFiler& filer, const data::TPersistent& instance, const data::TPropInfo& prop) const;
};

} // namespace widecontrols
