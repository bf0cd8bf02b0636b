// Ordered lists of pointers kept in a std::vector: where an item stands and moving it.
#pragma once

#include <algorithm>
#include <vector>

namespace rtl {

// The position of `item` in `items`, or -1 when it is not there.
template <class T>
int IndexOf(const std::vector<T*>& items, const T* item) {
    const auto found = std::find(items.begin(), items.end(), item);
    return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

// Moves `item` to `index`, brought into the list's range; an item that is not there is put there.
template <class T>
void MoveTo(std::vector<T*>& items, T* item, int index) {
    std::erase(items, item);
    index = std::clamp(index, 0, static_cast<int>(items.size()));
    items.insert(items.begin() + index, item);
}

} // namespace rtl
