/*
 * Matches typed characters against the items of a combo box and selects or completes the match. A
 * key handler builds the search text, FindComboItem looks up the index, and SelectComboMatch
 * applies it to the box. The editable styles derive the search text anew from the edit at each
 * key, while TComboIncrementalSearch keeps it between keys, with the time of the last one. A
 * handler that used the key sets it to 0; a key that matches nothing keeps its value for the
 * caller.
 */
#include "widecontrols/uUcComboSearch.h"

#include "core/uUnicode.h"
#include "platform/ui/controls/Clock.h"

namespace widecontrols {

namespace {

constexpr WideChar kBackspace = 8, kTab = 9, kEscape = 27;

// Tab closes a list that opened by itself.
void CloseOnTab(IComboSearchTarget& combo) {
    if (combo.AutoDropDown() && combo.DroppedDown()) combo.SetDroppedDown(false);
}

// Opening the list selects the matching item and with it its text: the typed text comes back.
void DropDownKeepingText(IComboSearchTarget& combo) {
    const WideString text = combo.WideText();
    const int selStart = combo.SelStart(), selLength = combo.SelLength();
    combo.SetDroppedDown(true);
    combo.SetWideText(text);
    combo.SetSelStart(selStart);
    combo.SetSelLength(selLength);
}

} // namespace

bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() &&
           core::WideCompareTextLocale(text.substr(0, prefix.size()), prefix, core::kUserDefaultLocale) == 0;
}

int FindComboItem(const IComboSearchTarget& combo, std::u16string_view prefix, bool unique) {
    int found = -1;
    for (int i = 0; i < combo.ItemCount(); ++i) {
        if (!StartsWithIgnoringCase(combo.Item(i), prefix)) continue;
        if (!unique) return i;
        // A second match makes the prefix ambiguous: with the items "Bern" and "Berlin", "ber"
        // gives -1 and "berl" finds "Berlin".
        if (found >= 0) return -1;
        found = i;
    }
    return found;
}

bool SelectComboMatch(IComboSearchTarget& combo, std::u16string_view search, bool uniqueOnly,
                      bool keepTypedText) {
    const int index = FindComboItem(combo, search, uniqueOnly);
    if (index < 0) return false;
    const WideString item = combo.Item(index);
    const TComboSearchStyle style = combo.SearchStyle();
    // Taken before the box is touched, since SetItemIndex and SetWideText below alter what it
    // compares with.
    const bool changed =
        style == TComboSearchStyle::DropDown ? item != combo.WideText() : index != combo.ItemIndex();
    if (combo.AutoCloseUp() && core::WideCompareTextLocale(item, search, core::kUserDefaultLocale) == 0)
        combo.SetDroppedDown(false);
    combo.SetItemIndex(index);
    if (style != TComboSearchStyle::List) {
        // With "ap" typed and the item "Apple", the text becomes "apple" with `keepTypedText` and
        // "Apple" without. The last three letters end up selected, so the next key replaces them.
        const WideString text =
            keepTypedText ? WideString(search) + item.substr(std::min(search.size(), item.size())) : item;
        combo.SetWideText(text);
        combo.SetSelStart(static_cast<int>(search.size()));
        combo.SetSelLength(static_cast<int>(text.size() - std::min(search.size(), text.size())));
    }
    if (changed) combo.ItemChosen();
    return true;
}

void ComboAutoCompleteKeyPress(IComboSearchTarget& combo, WideChar& key, bool uniqueOnly,
                               bool keepTypedText) {
    if (combo.SearchStyle() == TComboSearchStyle::List)
        throw EUcInternalError(
            "Internal Error: UcCombo_AutoCompleteKeyPress is only for csSimple and csDropDown "
            "style combo boxes.");
    if (!combo.AutoComplete() || key == kBackspace || key == kEscape) return;
    if (key == kTab) {
        CloseOnTab(combo);
        return;
    }
    if (combo.AutoDropDown() && !combo.DroppedDown()) DropDownKeepingText(combo);
    const WideString text = combo.WideText();
    const int selStart = combo.SelStart();
    // Only typing at the end completes.
    if (selStart + combo.SelLength() != static_cast<int>(text.size())) return;
    // What stands before the selection plus the key: in "apple" with "ple" selected, "p" searches
    // for "app".
    const WideString search = text.substr(0, static_cast<size_t>(selStart)) + key;
    if (SelectComboMatch(combo, search, uniqueOnly, keepTypedText)) key = 0;
}

void TComboIncrementalSearch::KeyPress(IComboSearchTarget& combo, WideChar& key) {
    if (combo.SearchStyle() != TComboSearchStyle::List || !combo.AutoComplete()) return;
    switch (key) {
    case kBackspace:
        if (!searchText_.empty()) searchText_.pop_back();
        return;
    case kTab:
        CloseOnTab(combo);
        return;
    case kEscape:
        return;
    default:
        break;
    }
    if (combo.AutoDropDown() && !combo.DroppedDown()) combo.SetDroppedDown(true);
    const uint32_t now = ui::GetTickCount();
    // A gap of 1250 or more starts a new search; one of 1249 still extends the old.
    if (ui::TicksBetween(lastKeyTime_, now) >= kComboSearchPause) searchText_.clear();
    lastKeyTime_ = now;
    if (SelectComboMatch(combo, searchText_ + key, false, true)) {
        // Only a character that matched joins the search text: after "ab", a failing "x" leaves
        // "ab" for the next key.
        searchText_ += key;
        key = 0;
    }
}

} // namespace widecontrols
