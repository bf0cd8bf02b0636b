/*
 * Keeps a program-wide list of resource entries and searches it in order by type and name.
 * Registration appends without checking for duplicates, so the entry registered first wins.
 */
#include "platform/ui/canvas/Resources.h"

#include "platform/data/NameCompare.h"
#include "platform/rtl/Format.h"

#include <charconv>

namespace ui {

namespace {

// Created on first use, so static registration objects can add entries in any initialisation
// order.
std::vector<TResourceEntry>& Table() {
    static std::vector<TResourceEntry> table;
    return table;
}

} // namespace

TResourceId::TResourceId(std::string_view name) : id_(std::string(name)) {
    if (name.size() > 1 && name[0] == '#') {
        int number = 0;
        const auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), number);
        // The whole rest must parse as an int: "#12" becomes 12, while "#", "#12a" and numbers too
        // big for an int stay names.
        if (error == std::errc() && end == name.data() + name.size()) id_ = number;
    }
}

std::string TResourceId::Text() const {
    return IsNumber() ? "#" + std::to_string(std::get<int>(id_)) : std::get<std::string>(id_);
}

// A number never equals a name.
bool TResourceId::operator==(const TResourceId& other) const {
    if (IsNumber() != other.IsNumber()) return false;
    if (IsNumber()) return std::get<int>(id_) == std::get<int>(other.id_);
    return data::SameName(std::get<std::string>(id_), std::get<std::string>(other.id_));
}

void RegisterResources(std::initializer_list<TResourceEntry> entries) {
    Table().insert(Table().end(), entries.begin(), entries.end());
}

std::optional<std::string_view> FindResource(const TResourceId& type, const TResourceId& name) {
    for (const TResourceEntry& entry : Table())
        if (entry.type == type && entry.name == name) return entry.bytes;
    return std::nullopt;
}

// Found bytes are a view of the registered storage, not a copy.
std::string_view LoadResource(const TResourceId& type, const TResourceId& name) {
    if (auto bytes = FindResource(type, name)) return *bytes;
    throw EResNotFound(rtl::Format("Resource %s not found", name.Text()));
}

} // namespace ui
