/*
 * Keeps the link between a collection and its items the same on both sides. Items join and leave
 * through SetCollection, which their constructor and destructor call, so making an item adds it
 * and deleting one removes it. Changes end in Update, which is held back while the update count is
 * above zero and then called once for the lot.
 */
#include "platform/data/Collection.h"

#include "platform/rtl/Lists.h"
#include "platform/rtl/ScopeExit.h"

#include <algorithm>

namespace data {

// ---- TCollectionItem ----

TCollectionItem::TCollectionItem(TCollection* collection) {
    SetCollection(collection);
}

TCollectionItem::~TCollectionItem() {
    SetCollection(nullptr);
}

void TCollectionItem::SetCollection(TCollection* collection) {
    if (collection == collection_) return;
    if (collection_) collection_->RemoveItem(this);
    // RemoveItem has cleared the link by now. The item joins at the end and gets a new ID from the
    // new collection.
    if (collection) collection->InsertItem(this);
}

int TCollectionItem::Index() const {
    return collection_ ? rtl::IndexOf(collection_->items_, this) : -1;
}

void TCollectionItem::SetIndex(int index) {
    const int current = Index();
    if (current < 0 || index == current) return;
    auto& items = collection_->items_;
    if (index < 0 || index >= static_cast<int>(items.size())) rtl::ListIndexError(index);
    items.erase(items.begin() + current);
    // The index counts after the removal: moving A to 2 in A, B, C gives B, C, A.
    items.insert(items.begin() + index, this);
    Changed(true);
}

std::string TCollectionItem::GetDisplayName() const {
    return ClassName();
}

void TCollectionItem::Changed(bool allItems) {
    if (collection_ && collection_->updateCount_ == 0) collection_->Update(allItems ? nullptr : this);
}

// ---- TCollection ----

TCollection::TCollection(TItemClass itemClass, TPersistent* owner) : itemClass_(itemClass), owner_(owner) {}

TCollection::~TCollection() {
    // No notifications from a collection that is going away.
    updateCount_ = 1;
    // Clear raises the count to 2 and brings it back to 1, so it never reaches the zero that would
    // call Update.
    Clear();
}

TCollectionItem* TCollection::Insert(int index) {
    if (index < 0 || index > Count()) rtl::ListIndexError(index);
    // Appends, then moves into place. The index is checked first, as a failure after Add would
    // leave the new item at the end.
    TCollectionItem* item = Add();
    item->SetIndex(index);
    return item;
}

void TCollection::Delete(int index) {
    delete Items(index);
}

void TCollection::Clear() {
    if (items_.empty()) return;
    BeginUpdate();
    // Each item's destructor takes it out of the list, which is what ends this loop.
    while (!items_.empty())
        delete items_.back();
    EndUpdate();
}

TCollectionItem* TCollection::Items(int index) const {
    if (index < 0 || index >= Count()) rtl::ListIndexError(index);
    return items_[index];
}

TCollectionItem* TCollection::FindItemID(int id) const {
    for (TCollectionItem* item : items_)
        if (item->id_ == id) return item;
    return nullptr;
}

void TCollection::EndUpdate() {
    // Only the outermost EndUpdate notifies; one without a BeginUpdate does nothing.
    if (updateCount_ > 0 && --updateCount_ == 0) Changed();
}

void TCollection::Changed() {
    if (updateCount_ == 0) Update(nullptr);
}

void TCollection::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TCollection*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    BeginUpdate();
    rtl::Finally(
        [&] {
            Clear();
            for (const TCollectionItem* item : other->items_)
                Add()->Assign(item);
        },
        [this] { EndUpdate(); });
}

void TCollection::InsertItem(TCollectionItem* item) {
    items_.push_back(item);
    item->collection_ = this;
    // Numbers only go up, so the ID of a removed item is not given out again.
    item->id_ = nextId_++;
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
    std::erase(items_, item);
    item->collection_ = nullptr;
    Changed();
}

} // namespace data
