/*
 * Lays a UTF-16 interface over the framework's list view, whose items and columns hold UTF-8. Wide
 * objects are made on first request and kept in two maps keyed by the framework object's address,
 * so a later lookup returns the same object with its state. An entry must leave its map when its
 * framework object goes: deletions through the wide lists see to that, and items the framework
 * deletes itself are swept out later. Framework events and overrides for data, comparing, editing
 * and searching pass through the same lookup or text conversion.
 */
#include "widecontrols/uUcComCtrls.h"

#include "core/uUnicode.h"

#include <unordered_set>
#include <vector>

namespace widecontrols {

// ---------------------------------------------------------------------------------------------------
// TUcListItem

TUcListItem::TUcListItem(TUcListView& listView, ui::TListItem& item)
    : listView_(listView), item_(item), subItems_(item.SubItems()) {}

WideString TUcListItem::Caption() const {
    return Utf8ToWide(item_.Caption());
}

void TUcListItem::SetCaption(std::u16string_view caption) {
    item_.SetCaption(WideToUtf8(caption));
}

void TUcListItem::Assign(const ui::TObject* source) {
    const auto* item = dynamic_cast<const TUcListItem*>(source);
    // A null source also fails the cast and goes to the base class.
    if (!item) {
        ui::TObject::Assign(source);
        return;
    }
    SetCaption(item->Caption());
    SetData(item->Data());
    SetImageIndex(item->ImageIndex());
    item_.SetIndent(item->item_.Indent());
    item_.SetOverlayIndex(item->item_.OverlayIndex());
    item_.SetStateIndex(item->item_.StateIndex());
    // Sub-items are copied between the framework's own lists, so the text needs no trip through
    // UTF-16.
    item_.SubItems().Assign(item->item_.SubItems());
    SetChecked(item->Checked());
}

// ---------------------------------------------------------------------------------------------------
// TUcListItems

int TUcListItems::Count() const {
    return view_.Items().Count();
}

void TUcListItems::SetCount(int count) {
    view_.Items().SetCount(count);
}

TUcListItem* TUcListItems::Item(int index) const {
    return view_.WideItem(view_.Items().Items(index));
}

TUcListItem* TUcListItems::Adopt(ui::TListItem* item) {
    // A new item may sit where a deleted one was: its old wide object must not be taken for it.
    view_.Forget(item);
    try {
        return view_.WideItem(item);
    } catch (...) {
        // Without this a failed creation would leave an item in the list that the caller never
        // received.
        view_.Items().Delete(item->Index());
        throw;
    }
}

TUcListItem* TUcListItems::Add() {
    return Adopt(view_.Items().Add());
}

TUcListItem* TUcListItems::Insert(int index) {
    return Adopt(view_.Items().Insert(index));
}

void TUcListItems::Delete(int index) {
    // Forget must come first: after the deletion the same index would give the following item, or
    // none.
    view_.Forget(view_.Items().Items(index));
    view_.Items().Delete(index);
}

void TUcListItems::Clear() {
    view_.Items().Clear();
    view_.wideItemOf_.clear();
}

void TUcListItems::BeginUpdate() {
    view_.Items().BeginUpdate();
}

void TUcListItems::EndUpdate() {
    view_.Items().EndUpdate();
}

// ---------------------------------------------------------------------------------------------------
// TUcListColumns

int TUcListColumns::Count() const {
    return view_.Columns().Count();
}

TUcListColumn* TUcListColumns::Item(int index) const {
    return view_.WideColumn(view_.Columns().Items(index));
}

TUcListColumn* TUcListColumns::Add() {
    return view_.WideColumn(view_.Columns().Add());
}

void TUcListColumns::Delete(int index) {
    // The column's address is the map key, so it is read while the column still exists at this
    // index.
    view_.wideColumnOf_.erase(view_.Columns().Items(index));
    view_.Columns().Delete(index);
}

void TUcListColumns::Clear() {
    view_.Columns().Clear();
    view_.wideColumnOf_.clear();
}

// ---------------------------------------------------------------------------------------------------
// TUcListView

int WideListViewCompare(TUcListItem* item1, TUcListItem* item2, int data) {
    // The view comes from the first item, so neither argument may be null and both should belong
    // to one view.
    TUcListView& view = *item1->ListView();
    int compare = 0;
    if (view.OnWideCompare) {
        view.OnWideCompare(&view, item1, item2, data, compare);
        return compare;
    }
    const WideString a = item1->Caption();
    const WideString b = item2->Caption();
    compare = core::WideCompareTextLocale(a, b, core::kUserDefaultLocale);
    // Captions equal but for case still get a fixed order: "abc" against "ABC" ties above, then
    // 0x61 against 0x41 puts "ABC" first.
    return compare != 0 ? compare : a.compare(b);
}

TUcListView::TUcListView(ui::TComponent* owner)
    : TWideTextControl(owner), wideItems_(*this), wideColumns_(*this) {
    // The framework's events reach the wide handlers with the wide items.
    OnData = [this](ui::TObject*, ui::TListItem* item) {
        if (OnWideData) OnWideData(this, WideItem(item));
    };
    OnCompare = [this](ui::TObject*, ui::TListItem* item1, ui::TListItem* item2, int data, int& compare) {
        compare = WideListViewCompare(WideItem(item1), WideItem(item2), data);
    };
}

TUcListView::~TUcListView() {
    // The framework may still fetch items while it takes its window down, after this part is gone.
    OnData = nullptr;
    OnCompare = nullptr;
}

TUcListItem* TUcListView::WideItem(ui::TListItem* item) {
    if (!item) return nullptr;
    // A known item returns here, so the creation event runs once for as long as its entry stays in
    // the map.
    if (auto found = wideItemOf_.find(item); found != wideItemOf_.end()) return found->second.get();
    TUcListItemClass itemClass = [](TUcListView& view, ui::TListItem& of) -> std::unique_ptr<ui::TObject> {
        return std::make_unique<TUcListItem>(view, of);
    };
    if (OnCreateItemClass) OnCreateItemClass(this, itemClass);
    std::unique_ptr<ui::TObject> made = itemClass(*this, *item);
    auto* wide = dynamic_cast<TUcListItem*>(made.get());
    // A factory that returns null or another class ends here; the map is still unchanged and
    // `made` frees the object.
    if (!wide)
        throw EUcInternalError("Internal Error: OnCreateItemClass.ItemClass must inherit from TUcListItem.");
    made.release();
    PruneWideItems();
    wideItemOf_.emplace(item, std::unique_ptr<TUcListItem>(wide));
    return wide;
}

void TUcListView::PruneWideItems() {
    // Owner data reuses one framework item, and asking for the others would fetch them all.
    if (OwnerData() || wideItemOf_.size() < 2 * static_cast<std::size_t>(Items().Count()) + 16) return;
    std::unordered_set<const ui::TListItem*> live;
    for (int i = 0; i < Items().Count(); ++i)
        live.insert(Items().Items(i));
    // Keys are compared as addresses and not dereferenced, since some may belong to deleted items.
    std::erase_if(wideItemOf_, [&](const auto& entry) { return !live.contains(entry.first); });
}

TUcListColumn* TUcListView::WideColumn(ui::TListColumn* column) {
    if (!column) return nullptr;
    // Indexing adds an empty slot for an unknown column; if the creation below throws, the next
    // call finds the slot empty and fills it.
    auto& wide = wideColumnOf_[column];
    if (!wide) wide = std::make_unique<TUcListColumn>(*column);
    return wide.get();
}

void TUcListView::AddWideItem(std::u16string_view text, void* object) {
    TUcListItem* item = wideItems_.Add();
    item->SetCaption(text);
    item->SetData(object);
}

void TUcListView::CopySelection(ui::TControl& destination) {
    for (int i = 0; i < wideItems_.Count(); ++i) {
        TUcListItem* item = wideItems_[i];
        // Just the caption and data travel; sub-items, image and check mark are not passed on.
        if (item->Selected()) AddWideItemToList(destination, item->Caption(), item->Data());
    }
}

bool TUcListView::AlphaSort() {
    // Uses the same comparison as the OnCompare handler set in the constructor, with 0 as the data
    // value.
    return CustomSort([this](ui::TListItem* item1, ui::TListItem* item2) {
        return WideListViewCompare(WideItem(item1), WideItem(item2), 0);
    });
}

void TUcListView::DefineProperties(data::TFiler& filer) {
    TWideTextControl::DefineProperties(filer);
    filer.DefineProperty(
        "Columns",
        [this](data::TReader& reader) {
            // Stored columns replace the present ones, then each stored element is read into a
            // newly added column.
            wideColumns_.Clear();
            reader.ReadCollection([this](int) -> data::TPersistent& { return *wideColumns_.Add(); });
        },
        [this](data::TWriter& writer) {
            std::vector<data::TPersistent*> columns;
            for (int i = 0; i < wideColumns_.Count(); ++i)
                columns.push_back(wideColumns_[i]);
            writer.WriteCollection(columns);
        },
        wideColumns_.Count() > 0);
}

bool TUcListView::EditWideCaption(TUcListItem* item) {
    return item && item->Item().EditCaption();
}

void TUcListView::Edit(ui::TListItem* item, const std::string& text) {
    WideString s = Utf8ToWide(text);
    TUcListItem* wide = WideItem(item);
    // One handler at most sees the text, the wide one first. With neither set, the edited text
    // becomes the caption unchanged.
    if (OnWideEdited) {
        OnWideEdited(this, wide, s);
    } else if (OnEdited) {
        std::string ansi = WideToAnsi(s);
        OnEdited(this, item, ansi);
        // The round trip lets the 8-bit handler change the text, but characters the ANSI code page
        // lacks are lost even if it changes nothing.
        s = AnsiToWide(ansi);
    }
    if (wide) wide->SetCaption(s);
}

int TUcListView::OwnerDataFind(ui::TItemFind find, const std::string& findString, int startIndex, bool wrap) {
    if (!OnWideDataFind) return TWideTextControl::OwnerDataFind(find, findString, startIndex, wrap);
    // Stays -1, meaning not found, when the handler leaves the index alone.
    int index = -1;
    OnWideDataFind(this, find, Utf8ToWide(findString), startIndex, wrap, index);
    return index;
}

TUcListItem* TUcListView::FindWideCaption(int startIndex, std::u16string_view value, bool partial,
                                          bool inclusive, bool wrap) {
    // A search without a match gives null, which WideItem hands back as null.
    return WideItem(FindCaption(startIndex, WideToUtf8(value), partial, inclusive, wrap));
}

} // namespace widecontrols
