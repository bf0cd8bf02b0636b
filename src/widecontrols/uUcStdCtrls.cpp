/*
 * Implements the wide standard controls on top of the framework's own. The string-list classes
 * hold a reference to their control and work on its items or text, so there is no second copy to
 * keep in step. Line edits in the memo read the whole text, change it in a TMemoLines and write it
 * back. The label and button answer dialog characters themselves, the combo box passes typed keys
 * to the search code, and the list box fills its rows from OnData in the virtual styles.
 */
#include "widecontrols/uUcStdCtrls.h"

#include "widecontrols/uUcForms.h"

namespace widecontrols {

// 0xE9 is kept as that byte, while 0x20AC becomes "*".
char AnsiPasswordChar(WideChar passwordChar) {
    return passwordChar < 256 ? static_cast<char>(passwordChar) : '*';
}

const data::TPropInfos& TUcCustomEdit::PropInfos() const {
    // Built once, on the first call, and shared by all instances, so the list must not depend on
    // one object's state. The qualified call takes the inherited properties without coming back
    // into this override.
    static const data::TPropInfos props = [this] {
        data::TPropInfos all = TWideTextControl::PropInfos();
        all.push_back(WideCharProperty("PasswordChar", &TUcCustomEdit::PasswordChar,
                                       &TUcCustomEdit::SetPasswordChar, 0));
        return all;
    }();
    return props;
}

WideString TUcCustomEdit::WideSelText() const {
    const WideString text = WideText();
    // substr throws when the start lies beyond the end, so the start is clamped to the text. A
    // length that is too long is cut by substr itself: "abcd" with start 1 and length 9 gives
    // "bcd".
    const auto start = std::min(static_cast<size_t>(std::max(SelStart(), 0)), text.size());
    return text.substr(start, static_cast<size_t>(std::max(SelLength(), 0)));
}

// ---- Memo ----

TMemoLines TUcMemoStrings::WindowLines() const {
    memo_.HandleNeeded();
    return TMemoLines(memo_.WideText());
}

void TUcMemoStrings::Write(const TMemoLines& lines) {
    memo_.SetWideText(lines.Text());
}

WideString TUcMemoStrings::Get(int index) const {
    return WindowLines().Get(index);
}

int TUcMemoStrings::GetCount() const {
    memo_.HandleNeeded();
    return memo_.Lines().Count();
}

WideString TUcMemoStrings::GetTextStr() const {
    return memo_.WideText();
}

void TUcMemoStrings::Put(int index, const WideString& s) {
    // WindowLines gives a copy, so the change reaches the memo only through Write, which sets the
    // whole text again.
    TMemoLines lines = WindowLines();
    lines.Put(index, s);
    Write(lines);
}

void TUcMemoStrings::Insert(int index, const WideString& s) {
    TMemoLines lines = WindowLines();
    lines.Insert(index, s);
    Write(lines);
}

void TUcMemoStrings::SetTextStr(std::u16string_view text) {
    const WideString adjusted = AdjustLineBreaksWide(text, tlbsCRLF);
    // Compared after the breaks are adjusted, so assigning "a\nb" to a memo that holds "a\r\nb"
    // leaves the window alone.
    if (adjusted == GetTextStr()) return;
    memo_.HandleNeeded();
    memo_.SetWideText(adjusted);
}

void TUcMemoStrings::SetUpdateState(bool updating) {
    if (updating)
        memo_.Lines().BeginUpdate();
    else
        memo_.Lines().EndUpdate();
}

void TUcMemoStrings::Clear() {
    memo_.Lines().Clear();
}

void TUcMemoStrings::Delete(int index) {
    memo_.HandleNeeded();
    memo_.Lines().Delete(index);
}

TUcMemo::TUcMemo(ui::TComponent* owner)
    : TWideTextControl(owner), wideLines_(std::make_unique<TUcMemoStrings>(*this)) {}

TUcMemo::~TUcMemo() = default;

// ---- Label and button ----

void TUcLabel::WndProc(ui::TMessage& message) {
    // A dialog character is handled here to the end and never reaches the base class, even when it
    // does not match. Every other message goes to the base unchanged.
    if (message.Msg != ui::CM_DIALOGCHAR) {
        TWideTextControl::WndProc(message);
        return;
    }
    ui::TWinControl* target = FocusControl();
    if (target && Enabled() && ShowAccelChar() &&
        IsWideAccelerator(static_cast<uint32_t>(message.WParam), WideCaption()) && target->CanFocus()) {
        target->SetFocus();
        message.Result = 1;
    }
}

void TUcButton::WndProc(ui::TMessage& message) {
    // Unlike the label, the button passes a character that does not match, or that comes while it
    // cannot take the focus, on to the base class.
    if (message.Msg == ui::CM_DIALOGCHAR &&
        IsWideAccelerator(static_cast<uint32_t>(message.WParam), WideCaption()) && CanFocus()) {
        Click();
        message.Result = 1;
        return;
    }
    TWideTextControl::WndProc(message);
}

// ---- Combo and list boxes ----

void AddWideItemToList(ui::TControl& listControl, std::u16string_view text, void* object) {
    // The wide interface is tried first: TUcComboBox and TUcListBox are also framework controls
    // and would otherwise match the later branches, bypassing their own AddWideItem. A control of
    // none of the three kinds is left unchanged.
    if (auto* wide = dynamic_cast<IWideListControl*>(&listControl)) {
        wide->AddWideItem(text, object);
    } else if (auto* combo = dynamic_cast<ui::TCustomComboBox*>(&listControl)) {
        combo->Items().AddObject(WideToUtf8(text), object);
    } else if (auto* list = dynamic_cast<ui::TCustomListBox*>(&listControl)) {
        list->Items().AddObject(WideToUtf8(text), object);
    }
}

TUcComboBoxStrings::TUcComboBoxStrings(TUcComboBox& combo)
    : TWideStringsOfList(combo.Items()), combo_(combo) {}

void TUcComboBoxStrings::Clear() {
    // The text is taken before the items go and put back afterwards, as clearing the list may
    // empty the edit too.
    const WideString text = combo_.WideText();
    TWideStringsOfList::Clear();
    combo_.SetWideText(text);
}

TUcComboBox::TUcComboBox(ui::TComponent* owner)
    : TWideTextControl(owner), wideItems_(std::make_unique<TUcComboBoxStrings>(*this)) {}

TUcComboBox::~TUcComboBox() = default;

void TUcComboBox::AddWideItem(std::u16string_view text, void* object) {
    wideItems_->AddObject(WideString(text), object);
}

void TUcComboBox::CopySelection(ui::TControl& destination) {
    const int index = ItemIndex();
    if (index >= 0) AddWideItemToList(destination, Item(index), Items().Objects(index));
}

TComboSearchStyle TUcComboBox::SearchStyle() const {
    switch (Style()) {
    case ui::csSimple:
        return TComboSearchStyle::Simple;
    case ui::csDropDown:
        return TComboSearchStyle::DropDown;
    default:
        return TComboSearchStyle::List;
    }
}

int TUcComboBox::ItemCount() const {
    return wideItems_->GetCount();
}

WideString TUcComboBox::Item(int index) const {
    return wideItems_->Get(index);
}

void TUcComboBox::ItemChosen() {
    Click();
    Select();
}

void TUcComboBox::KeyPress(char16_t& key) {
    // The inherited handler, with any OnKeyPress, goes first. If it sets the key to 0 the key is
    // used up, and neither search sees it.
    TWideTextControl::KeyPress(key);
    if (key == 0) return;
    if (SearchStyle() == TComboSearchStyle::List)
        search_.KeyPress(*this, key);
    else
        ComboAutoCompleteKeyPress(*this, key, MatchRequiresUniqueItem(), KeepsTypedText());
}

TUcListBoxStrings::TUcListBoxStrings(TUcListBox& listBox)
    : TWideStringsOfList(listBox.Items()), listBox_(listBox) {}

void TUcListBoxStrings::Put(int index, const WideString& s) {
    // The selection is saved and set again, since replacing the item underneath may lose it.
    const int itemIndex = listBox_.ItemIndex();
    TWideStringsOfList::Put(index, s);
    listBox_.SetItemIndex(itemIndex);
}

void TUcListBoxStrings::Exchange(int index1, int index2) {
    const int itemIndex = listBox_.ItemIndex();
    TWideStringsOfList::Exchange(index1, index2);
    // The selection follows the item, not the row: with row 2 selected, exchanging 2 and 5 selects
    // 5. A selection on neither row stays where it was.
    listBox_.SetItemIndex(itemIndex == index1 ? index2 : itemIndex == index2 ? index1 : itemIndex);
}

TUcListBox::TUcListBox(ui::TComponent* owner)
    : TWideTextControl(owner), wideItems_(std::make_unique<TUcListBoxStrings>(*this)) {}

TUcListBox::~TUcListBox() = default;

void TUcListBox::AddWideItem(std::u16string_view text, void* object) {
    wideItems_->AddObject(WideString(text.substr(0, text.find(u'\0'))), object);
}

void TUcListBox::SetStyle(ui::TListBoxStyle style) {
    if (style == style_) return;
    style_ = style;
    // Switching between the two virtual styles keeps the count and fetches the texts again.
    // Changing to another style forgets the count but leaves the rows in place.
    if (IsVirtual())
        RefreshVirtualItems();
    else
        virtualCount_ = 0;
}

void TUcListBox::SetCount(int count) {
    // The count is remembered in any style, and the rows are built only in a virtual one. A count
    // set first is therefore used when SetStyle then turns the list virtual.
    virtualCount_ = std::max(count, 0);
    RefreshVirtualItems();
}

void TUcListBox::RefreshVirtualItems() {
    if (!IsVirtual()) return;
    // Read before Clear, which drops the selection. The update bracket closes before the index is
    // set again, so the rows are complete by then. If row 4 was selected and the new count is 3,
    // nothing is selected.
    const int itemIndex = ItemIndex();
    rtl::TStringList& items = Items();
    {
        rtl::TUpdateBracket bracket(items);
        items.Clear();
        WideString text;
        for (int i = 0; i < virtualCount_; ++i)
            items.Add(FetchVirtualText(i, text) ? WideToUtf8(text) : std::string());
    }
    SetItemIndex(itemIndex < virtualCount_ ? itemIndex : -1);
}

bool TUcListBox::FetchVirtualText(int index, WideString& text) {
    if (index < 0 || index >= virtualCount_ || !OnData) return false;
    text.clear();
    OnData(this, index, text);
    return true;
}

void TUcListBox::WndProc(ui::TMessage& message) {
    if (!IsVirtual() || (message.Msg != LB_GETTEXT && message.Msg != LB_GETTEXTLEN)) {
        TWideTextControl::WndProc(message);
        return;
    }
    WideString text;
    // The text is asked from OnData at each message rather than taken from the row, so the answer
    // is current even if the rows were filled earlier. For LB_GETTEXT, LParam must point to a live
    // WideString.
    if (!FetchVirtualText(static_cast<int>(message.WParam), text)) {
        message.Result = LB_ERR;
        return;
    }
    if (message.Msg == LB_GETTEXT) *reinterpret_cast<WideString*>(message.LParam) = text;
    message.Result = static_cast<intptr_t>(text.size());
}

void TUcListBox::CopySelection(ui::TControl& destination) {
    for (int i = 0; i < Count(); ++i)
        if (MultiSelect() ? Selected(i) : i == ItemIndex())
            AddWideItemToList(destination, wideItems_->Get(i), Items().Objects(i));
}

} // namespace widecontrols
