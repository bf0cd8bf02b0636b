// Published properties made from a class's getters and setters: the kind follows the value's type.
#pragma once

#include "platform/data/Filer.h"
#include "platform/rtl/Set.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>

namespace data {

namespace published {

template <class T>
struct IsSet : std::false_type {};
template <class E, std::size_t Size>
struct IsSet<rtl::Set<E, Size>> : std::true_type {};

template <class T>
constexpr TTypeKind KindOf() {
    if constexpr (std::is_same_v<T, bool> || std::is_enum_v<T>)
        return tkEnumeration;
    else if constexpr (IsSet<T>::value)
        return tkSet;
    else if constexpr (std::is_integral_v<T>)
        return tkInteger;
    else if constexpr (std::is_same_v<T, rtl::WideString>)
        return tkWString;
    else
        return tkLString;
}

// A set is stored as the mask of its members; stored sets have fewer than 64.
constexpr std::size_t kMaskBits = 63;

template <class E, std::size_t Size>
int64_t Mask(const rtl::Set<E, Size>& set) {
    int64_t mask = 0;
    for (std::size_t i = 0; i < std::min(Size, kMaskBits); ++i)
        if (set.Contains(static_cast<E>(i))) mask |= int64_t{1} << i;
    return mask;
}

template <class E, std::size_t Size>
void FromMask(rtl::Set<E, Size>& set, int64_t mask) {
    for (std::size_t i = 0; i < std::min(Size, kMaskBits); ++i)
        if (mask >> i & 1) set.Include(static_cast<E>(i));
}

template <class T>
rtl::Variant ToVariant(const T& value) {
    if constexpr (std::is_enum_v<T>)
        return static_cast<int64_t>(value);
    else if constexpr (IsSet<T>::value)
        return Mask(value);
    else
        return rtl::Variant(value);
}

template <class T>
T FromVariant(const rtl::Variant& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value.AsBoolean();
    } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
        return static_cast<T>(value.AsInt64());
    } else if constexpr (IsSet<T>::value) {
        T set;
        FromMask(set, value.AsInt64());
        return set;
    } else if constexpr (std::is_same_v<T, rtl::WideString>) {
        return value.AsWideString();
    } else {
        return value.AsString();
    }
}

} // namespace published

// A property of C read by `get` and written by `set` (member functions or callables taking C);
// `defaultValue` (an integer, Boolean or enumeration value) is not written.
template <class C, class Get, class Set>
TPropInfo Published(std::string name, Get get, Set set, int64_t defaultValue = TPropInfo::kNoDefault) {
    using Value = std::remove_cvref_t<std::invoke_result_t<Get, const C&>>;
    TPropInfo info;
    info.name = std::move(name);
    info.kind = published::KindOf<Value>();
    info.get = [get](const TPersistent& instance) {
        return published::ToVariant<Value>(std::invoke(get, static_cast<const C&>(instance)));
    };
    info.set = [set](TPersistent& instance, const rtl::Variant& value) {
        std::invoke(set, static_cast<C&>(instance), published::FromVariant<Value>(value));
    };
    info.defaultValue = defaultValue;
    return info;
}

// `prop`, written only while `stored` answers true for the instance.
template <class C, class Stored>
TPropInfo StoredWhen(TPropInfo prop, Stored stored) {
    prop.stored = [stored](const TPersistent& instance) {
        return std::invoke(stored, static_cast<const C&>(instance));
    };
    return prop;
}

// An owned object of C whose properties are stored under "<name>.".
template <class C, class Get>
TPropInfo PublishedObject(std::string name, Get get) {
    TPropInfo info;
    info.name = std::move(name);
    info.kind = tkClass;
    info.object = [get](const TPersistent& instance) -> TPersistent* {
        return &std::invoke(get, static_cast<const C&>(instance));
    };
    return info;
}

// A component C refers to, stored by its name; a component of another class than `set` takes is
// not assigned.
template <class C, class Get, class Set>
TPropInfo PublishedReference(std::string name, Get get, Set set) {
    using Target = std::remove_pointer_t<std::invoke_result_t<Get, const C&>>;
    TPropInfo info;
    info.name = std::move(name);
    info.kind = tkClass;
    info.object = [get](const TPersistent& instance) -> TPersistent* {
        return std::invoke(get, static_cast<const C&>(instance));
    };
    info.refer = [set](TPersistent& instance, TComponent* component) {
        auto* target = dynamic_cast<std::remove_const_t<Target>*>(component);
        if (component && !target) return;
        std::invoke(set, static_cast<C&>(instance), target);
    };
    return info;
}

} // namespace data
