/*
 * Puts the list-style controls on top of Qt's combo box and list widget. The items, the chosen
 * index, the text and the selection marks live in the controls' own members, so they outlast the
 * window and are written into each new widget. Changes made by the program go from the members to
 * the widget with signals blocked or ignored; changes made by the user come back through Qt's
 * signals, update the members first and then raise the events. A new setter has to keep both
 * directions apart, or the program's own changes would be reported as the user's.
 */
#include "platform/ui/widgets/ListControls.h"

#include "platform/rtl/ScopeExit.h"
#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/messages/PostedCalls.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <functional>

namespace ui {

namespace {

// A combo box that tells when its list drops down and closes up.
class TComboWidget : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;
    std::function<void()> onCloseUp;

    void showPopup() override {
        // The callback runs before Qt builds the popup, so a handler can still fill the items that
        // are about to be shown.
        if (onDropDown) onDropDown();
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        if (onCloseUp) onCloseUp();
    }
};

QStringList ToQStringList(const rtl::TStringList& items) {
    QStringList list;
    list.reserve(items.Count());
    for (int i = 0; i < items.Count(); ++i)
        list.append(ToQString(items[i]));
    return list;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TCustomComboBox

TCustomComboBox::TCustomComboBox(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    SetBounds(0, 0, 145, 21);
    TControlStyle style = ControlStyle();
    // Clicks are reported by UserChose, when an item is picked, and not by the mouse button.
    style.Exclude(csClickEvents);
    style.Exclude(csCaptureMouse);
    SetControlStyle(style);
    // The items can be edited directly through the string list; this hook is what carries such
    // edits to the widget.
    items_.OnChange = [this](rtl::TStringList&) { ItemsChanged(); };
}

TCustomComboBox::~TCustomComboBox() {
    Destroying();
    // The hook and the widget's callbacks capture this, so they are cut off here, while the
    // members they use still exist.
    items_.OnChange = nullptr;
    DestroyHandle();
}

QWidget* TCustomComboBox::CreateWidget(QWidget* parentWidget) {
    auto* combo = new TComboWidget(parentWidget);
    combo->setPalette(SystemPalette());
    combo->setEditable(Editable());
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(dropDownCount_);
    combo->addItems(ToQStringList(items_));
    // Qt selects the first item when a filled list replaces an empty one, so the index is set even
    // when it is -1. No signal is connected yet, so nothing is reported.
    combo->setCurrentIndex(itemIndex_);
    if (QLineEdit* edit = combo->lineEdit()) {
        // The framework's combo box completes nothing by itself.
        combo->setCompleter(nullptr);
        // A limit of 0 means none, for which Qt's own default of 32767 is used.
        edit->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
        // Setting the current index writes that item's text into the edit, so the kept text has to
        // follow it.
        edit->setText(ToQString(text_));
        // textEdited is sent for typing but not for setText, so Change does not answer the
        // program's own assignments. Typed text belongs to no item until one is picked, hence the
        // index of -1.
        QObject::connect(edit, &QLineEdit::textEdited, combo, [this](const QString& text) {
            text_ = ToUtf8(text);
            itemIndex_ = -1;
            RunGuarded([this] { Change(); });
        });
    }
    combo->onDropDown = [this] { DropDown(); };
    combo->onCloseUp = [this] { CloseUp(); };
    // activated comes from the user's choice alone, and also when the item already shown is picked
    // again.
    QObject::connect(combo, &QComboBox::activated, combo,
                     [this](int index) { RunGuarded([&] { UserChose(index); }); });
    return combo;
}

void TCustomComboBox::WndProc(TMessage& message) {
    // Claims the arrow keys and characters for the box, so that dialog navigation does not take
    // them.
    if (message.Msg == WM_GETDLGCODE) {
        message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    }
    // An editable box's text answers the clipboard messages as an edit's does.
    if (message.Msg == WM_CUT || message.Msg == WM_COPY || message.Msg == WM_PASTE) {
        auto* combo = qobject_cast<QComboBox*>(Widget());
        if (QLineEdit* edit = combo ? combo->lineEdit() : nullptr) {
            if (message.Msg == WM_CUT) edit->cut();
            if (message.Msg == WM_COPY) edit->copy();
            if (message.Msg == WM_PASTE) edit->paste();
        }
        return;
    }
    // As an edit's, the text offers itself to be typed over unless a click placed the caret.
    if (message.Msg == WM_SETFOCUS && !LeftButtonDown())
        if (auto* combo = qobject_cast<QComboBox*>(Widget()); combo && combo->isEditable()) SelectAll();
    TWinControl::WndProc(message);
}

std::string TCustomComboBox::GetWindowText() const {
    if (!Editable())
        return itemIndex_ >= 0 && itemIndex_ < items_.Count() ? items_[itemIndex_] : std::string();
    return text_;
}

void TCustomComboBox::SetWindowText(const std::string& text) {
    // The new window got the kept text already.
    if (ControlState().Contains(csCreating)) return;
    // Without an edit the text can only be one of the items; a text that is not in the list leaves
    // nothing chosen.
    if (!Editable()) return SetItemIndex(items_.IndexOf(text));
    text_ = text;
    const int index = items_.IndexOf(text);
    // The item counts as chosen only when it equals the text exactly. Otherwise the text stays as
    // given and the index is -1.
    itemIndex_ = index >= 0 && items_[index] == text ? index : -1;
    if (auto* combo = qobject_cast<QComboBox*>(Widget())) {
        // The blocked signals keep this from looking like a user's choice. The text goes in after
        // the index, which would otherwise overwrite it.
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(itemIndex_);
        combo->setEditText(ToQString(text_));
    }
}

void TCustomComboBox::SetItemIndex(int index) {
    // Out of range means no choice: with three items, an index of 3 becomes -1 and an editable box
    // is emptied.
    if (index < -1 || index >= items_.Count()) index = -1;
    itemIndex_ = index;
    if (Editable()) text_ = index >= 0 ? items_[index] : std::string();
    if (auto* combo = qobject_cast<QComboBox*>(Widget())) {
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(index);
        if (Editable()) combo->setEditText(ToQString(text_));
    }
}

void TCustomComboBox::ItemsChanged() {
    // The index is kept by number, not by item: 2 survives while at least three items remain and
    // becomes -1 below that. An editable box keeps its text even when the item is gone.
    if (itemIndex_ >= items_.Count()) itemIndex_ = -1;
    auto* combo = qobject_cast<QComboBox*>(Widget());
    if (!combo) return;
    const QSignalBlocker block(combo);
    // Clearing the widget also loses its index and edit text, so both are put back from the
    // members.
    combo->clear();
    combo->addItems(ToQStringList(items_));
    combo->setCurrentIndex(itemIndex_);
    if (Editable()) combo->setEditText(ToQString(text_));
}

// The widget already shows the choice, so only the members are brought up to date, before the
// handlers can read them.
void TCustomComboBox::UserChose(int index) {
    itemIndex_ = index;
    if (Editable()) text_ = index >= 0 && index < items_.Count() ? items_[index] : std::string();
    Click();
    Select();
}

void TCustomComboBox::SetStyle(TComboBoxStyle style) {
    if (style == style_) return;
    style_ = style;
    // CreateWidget decides once whether there is an edit part, so a new style needs a new widget;
    // the items, index and text are carried over by the members.
    RecreateWnd();
}

void TCustomComboBox::SetDropDownCount(int count) {
    dropDownCount_ = count;
    if (auto* combo = qobject_cast<QComboBox*>(Widget())) combo->setMaxVisibleItems(count);
}

bool TCustomComboBox::DroppedDown() const {
    auto* combo = qobject_cast<QComboBox*>(Widget());
    return combo && combo->view()->isVisible();
}

void TCustomComboBox::SetDroppedDown(bool value) {
    // Handle() is used where the call needs a window to act on, while the queries use Widget() and
    // cope with null.
    auto* combo = qobject_cast<QComboBox*>(Handle());
    if (value)
        combo->showPopup();
    else
        combo->hidePopup();
}

namespace {

// Null without a widget or without an edit, in which case the selection queries answer 0 or an
// empty string and the setters do nothing.
QLineEdit* EditPart(QWidget* widget) {
    auto* combo = qobject_cast<QComboBox*>(widget);
    return combo ? combo->lineEdit() : nullptr;
}

} // namespace

int TCustomComboBox::SelStart() const {
    QLineEdit* edit = EditPart(Widget());
    if (!edit) return 0;
    // Qt answers -1 for the selection start when nothing is selected, so the caret position stands
    // in for it.
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

void TCustomComboBox::SetSelStart(int start) {
    // Moving the caret drops any selection, so the start has to be set before the length.
    if (QLineEdit* edit = EditPart(Handle())) edit->setCursorPosition(start);
}

int TCustomComboBox::SelLength() const {
    QLineEdit* edit = EditPart(Widget());
    return edit ? edit->selectionLength() : 0;
}

void TCustomComboBox::SetSelLength(int length) {
    // With the start at 2, a length of 3 selects the characters at positions 2, 3 and 4.
    if (QLineEdit* edit = EditPart(Handle())) edit->setSelection(SelStart(), length);
}

std::string TCustomComboBox::SelText() const {
    QLineEdit* edit = EditPart(Widget());
    return edit ? ToUtf8(edit->selectedText()) : std::string();
}

void TCustomComboBox::SelectAll() {
    if (QLineEdit* edit = EditPart(Handle())) edit->selectAll();
}

void TCustomComboBox::SetMaxLength(int length) {
    maxLength_ = std::max(length, 0);
    if (QLineEdit* edit = EditPart(Widget())) edit->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

void TCustomComboBox::Change() {
    if (OnChange) OnChange(this);
}

// OnSelect replaces OnChange for a picked item: Change runs only when no OnSelect handler is set.
void TCustomComboBox::Select() {
    if (OnSelect)
        OnSelect(this);
    else
        Change();
}

void TCustomComboBox::DropDown() {
    // The handler goes first because it may refill the items; the text is then looked up in the
    // new list. With the text "ab" and the items "abc" and "ab", the list opens on index 1.
    if (OnDropDown) OnDropDown(this);
    // As the native list, an edit's list opens on the item its text names, or on none: Return in the
    // list keeps the text instead of taking the first item of a list filled just now.
    if (Editable()) SetWindowText(text_);
}

void TCustomComboBox::CloseUp() {
    if (OnCloseUp) OnCloseUp(this);
}

// ---------------------------------------------------------------------------------------------------
// TCustomListBox

TCustomListBox::TCustomListBox(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    SetBorderStyle(bsSingle);
    SetBounds(0, 0, 121, 97);
    TControlStyle style = ControlStyle();
    // Click is raised by UserChangedSelection, so choosing with the keyboard reports it as well as
    // the mouse does.
    style.Exclude(csClickEvents);
    SetControlStyle(style);
    items_.OnChange = [this](rtl::TStringList&) { ItemsChanged(); };
}

TCustomListBox::~TCustomListBox() {
    Destroying();
    // The list must not call back into a control that is being taken down.
    items_.OnChange = nullptr;
    DestroyHandle();
}

QWidget* TCustomListBox::CreateWidget(QWidget* parentWidget) {
    auto* list = new QListWidget(parentWidget);
    list->setPalette(SystemPalette());
    if (BorderStyle() == bsNone) list->setFrameShape(QFrame::NoFrame);
    // Lets Qt measure one row for all, which holds because ApplyScrollWidth gives each item the
    // same size.
    list->setUniformItemSizes(true);
    list->addItems(ToQStringList(items_));
    const auto changed = [this] { RunGuarded([this] { UserChangedSelection(); }); };
    // Both signals are needed: the focused row can move without changing the selection, and the
    // selection can change while the focused row stays. The handler reads both from the widget, so
    // it does not matter which signal came.
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, changed);
    QObject::connect(list, &QListWidget::currentRowChanged, list, changed);
    return list;
}

void TCustomListBox::SetScrollWidth(int width) {
    scrollWidth_ = std::max(0, width);
    ApplyScrollWidth();
}

void TCustomListBox::ApplyScrollWidth() {
    auto* list = qobject_cast<QListWidget*>(Widget());
    // With no rows there is no height to measure; ItemsChanged applies the width again once items
    // arrive.
    if (!list || list->count() == 0) return;
    // Every item as wide as the scroll width: the view then scrolls across it.
    const int height = list->sizeHintForRow(0);
    // A size hint replaces both dimensions, so the measured height goes along with the width. An
    // invalid QSize gives the item its natural size back.
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSizeHint(scrollWidth_ > 0 ? QSize(scrollWidth_, height) : QSize());
}

void TCustomListBox::DestroyWnd() {
    // The scroll position can only be read while the widget exists; the WM_CREATE branch of
    // WndProc restores it in the next window.
    topIndex_ = TopIndex();
    TWinControl::DestroyWnd();
}

void TCustomListBox::WndProc(TMessage& message) {
    // A context menu asked for from the keyboard opens below the selected row.
    if (auto* list = qobject_cast<QListWidget*>(Widget()); message.Msg == WM_CONTEXTMENU &&
                                                           message.LParam == -1 && list && ItemIndex() >= 0 &&
                                                           ItemIndex() < list->count()) {
        const QRect row = list->visualItemRect(list->item(ItemIndex()));
        // An LParam of -1 marks a keyboard request. It is replaced by a screen point, so the base
        // class handles it like a click at that place.
        message.LParam = PointToLParam(FromQPoint(list->viewport()->mapToGlobal(row.bottomLeft())));
    }
    TWinControl::WndProc(message);
    if (message.Msg == WM_CREATE) {
        // The selection and the scroll position go in once the items are there.
        if (scrollWidth_ > 0) ApplyScrollWidth();
        ApplySelection();
        SetTopIndex(topIndex_);
    }
}

void TCustomListBox::ApplySelection() {
    auto* list = qobject_cast<QListWidget*>(Widget());
    if (!list) return;
    // Each call below can make the widget signal a change. Without this flag UserChangedSelection
    // would read a half-applied selection back into selected_ and raise Click. The scope exit
    // clears it on every way out.
    applying_ = true;
    const rtl::ScopeExit done([this] { applying_ = false; });
    // The mode comes first, because in single selection Qt clears the other rows whenever one is
    // selected.
    ApplySelectionMode();
    // NoUpdate moves the focus without selecting the row. In multi-select with an index of 1 and
    // marks on 0 and 2, row 1 gets the focus and rows 0 and 2 are selected.
    list->setCurrentRow(itemIndex_, QItemSelectionModel::NoUpdate);
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSelected(multiSelect_ ? selected_[i] : i == itemIndex_);
}

void TCustomListBox::ApplySelectionMode() {
    auto* list = qobject_cast<QListWidget*>(Widget());
    if (!list) return;
    // Extended selection matters only together with multi-select; alone it changes nothing.
    list->setSelectionMode(!multiSelect_     ? QAbstractItemView::SingleSelection
                           : extendedSelect_ ? QAbstractItemView::ExtendedSelection
                                             : QAbstractItemView::MultiSelection);
}

void TCustomListBox::UserChangedSelection() {
    auto* list = qobject_cast<QListWidget*>(Widget());
    if (applying_ || !list) return;
    // In multi-select the index is the focused row, selected or not. In single selection the lines
    // below replace it with the selected row, or -1 when there is none.
    itemIndex_ = list->currentRow();
    for (int i = 0; i < list->count(); ++i)
        selected_[i] = list->item(i)->isSelected();
    if (!multiSelect_)
        itemIndex_ = list->selectedItems().isEmpty() ? -1 : list->row(list->selectedItems().front());
    Click();
}

void TCustomListBox::ItemsChanged() {
    // Sized before the widget is refilled, since ApplySelection reads one mark for each row. Marks
    // stay at their positions and new rows start unselected: true, false grown to three becomes
    // true, false, false.
    selected_.resize(items_.Count(), false);
    if (itemIndex_ >= items_.Count()) itemIndex_ = -1;
    auto* list = qobject_cast<QListWidget*>(Widget());
    if (!list) return;
    {
        // Unblocked, the emptying list would be taken for the user's deselection and would wipe
        // the marks just kept.
        const QSignalBlocker block(list);
        list->clear();
        list->addItems(ToQStringList(items_));
    }
    // The size hints went with the old items and have to be set on the new ones.
    if (scrollWidth_ > 0) ApplyScrollWidth();
    ApplySelection();
}

void TCustomListBox::SetItemIndex(int index) {
    if (index < -1 || index >= items_.Count()) index = -1;
    itemIndex_ = index;
    // In single selection the marks follow the index. In multi-select they stay, and just the
    // focus moves.
    if (!multiSelect_)
        for (int i = 0; i < Count(); ++i)
            selected_[i] = i == index;
    ApplySelection();
    if (auto* list = qobject_cast<QListWidget*>(Widget()); list && index >= 0)
        list->scrollToItem(list->item(index));
}

void TCustomListBox::SetMultiSelect(bool value) {
    if (value == multiSelect_) return;
    // The selection starts afresh in the other mode; ItemIndex stays as the focused item.
    multiSelect_ = value;
    // Going to single selection with ItemIndex 2 selects row 2; going to multi-select leaves row 2
    // focused with nothing selected.
    std::fill(selected_.begin(), selected_.end(), false);
    ApplySelection();
}

void TCustomListBox::SetExtendedSelect(bool value) {
    extendedSelect_ = value;
    ApplySelectionMode();
}

bool TCustomListBox::Selected(int index) const {
    if (index < 0 || index >= Count()) rtl::ListIndexError(index);
    // Single selection is answered from the index alone, the marks being consulted only in
    // multi-select.
    return multiSelect_ ? bool(selected_[index]) : index == itemIndex_;
}

void TCustomListBox::SetSelected(int index, bool value) {
    if (index < 0 || index >= Count()) rtl::ListIndexError(index);
    // In single selection, deselecting touches only the chosen item: with item 2 chosen, clearing
    // item 1 changes nothing, while clearing item 2 sets the index to -1.
    if (multiSelect_)
        selected_[index] = value;
    else if (value)
        itemIndex_ = index;
    else if (itemIndex_ == index)
        itemIndex_ = -1;
    ApplySelection();
}

int TCustomListBox::SelCount() const {
    // Single selection has no count; -1 tells the caller so, as distinct from 0 for nothing
    // selected.
    if (!multiSelect_) return -1;
    return static_cast<int>(std::count(selected_.begin(), selected_.end(), true));
}

void TCustomListBox::ClearSelection() {
    std::fill(selected_.begin(), selected_.end(), false);
    // Multi-select keeps the index, because there it names the focused row and not a selection.
    if (!multiSelect_) itemIndex_ = -1;
    ApplySelection();
}

void TCustomListBox::SelectAll() {
    if (!multiSelect_) return;
    std::fill(selected_.begin(), selected_.end(), true);
    ApplySelection();
}

int TCustomListBox::TopIndex() const {
    auto* list = qobject_cast<QListWidget*>(Widget());
    if (!list) return topIndex_;
    // The row one pixel inside the viewport's corner is the top one, even when it is partly
    // scrolled off. An empty list answers 0.
    const QModelIndex top = list->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

void TCustomListBox::SetTopIndex(int index) {
    // Kept even when there is no widget or no such row yet, so that a window created later can
    // scroll there. A negative index is kept as 0 and scrolls nothing.
    topIndex_ = std::max(index, 0);
    auto* list = qobject_cast<QListWidget*>(Widget());
    if (list && index >= 0 && index < list->count())
        list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
}

int TCustomListBox::ItemAtPos(TPoint p, bool existing) const {
    auto* list = qobject_cast<QListWidget*>(const_cast<TCustomListBox*>(this)->Handle());
    const QModelIndex index = list->indexAt(ToQPoint(p));
    if (index.isValid()) return index.row();
    // Below the last of five items the answer is -1 when an existing item is asked for, otherwise
    // 5, the position after the last.
    return existing ? -1 : Count();
}

TRect TCustomListBox::ItemRect(int index) const {
    auto* list = qobject_cast<QListWidget*>(const_cast<TCustomListBox*>(this)->Handle());
    // The rectangle is relative to the viewport, so a row scrolled off above the top has a
    // negative Top; an index out of range gives an empty one.
    if (index < 0 || index >= list->count()) return {};
    return FromQRect(list->visualItemRect(list->item(index)));
}

} // namespace ui
