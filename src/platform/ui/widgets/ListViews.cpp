#include "platform/ui/widgets/ListViews.h"

#include "platform/rtl/ScopeExit.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/messages/PostedCalls.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPixmap>
#include <QTreeView>

#include <algorithm>
#include <vector>

namespace ui {

// The items as Qt's views see them: rows of the list, columns of the list view.
class TListViewModel : public QAbstractTableModel {
public:
    explicit TListViewModel(TListView* view) : view_(view) {}

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : view_->items_.Count();
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : std::max(1, view_->columns_.Count());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        TListItem* item = view_->ItemAt(index.row());
        const int column = index.column();
        switch (role) {
        case Qt::EditRole:
        case Qt::DisplayRole:
            if (column == 0) return ToQString(item->Caption());
            if (column - 1 < item->SubItems().Count()) return ToQString(item->SubItems()[column - 1]);
            return {};
        case Qt::CheckStateRole:
            if (column != 0 || !view_->checkboxes_) return {};
            return item->Checked() ? Qt::Checked : Qt::Unchecked;
        case Qt::DecorationRole: {
            TCustomImageList* images = view_->smallImages_;
            if (column != 0 || !images || item->ImageIndex() < 0 || item->ImageIndex() >= images->Count())
                return {};
            return ImagePixmap(*images, item->ImageIndex());
        }
        case Qt::TextAlignmentRole:
            return Alignment(column);
        default:
            return {};
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role == Qt::EditRole && index.column() == 0) {
            TListItem* item = view_->ItemAt(index.row());
            RunGuarded([&] { view_->Edit(item, ToUtf8(value.toString())); });
            return true;
        }
        if (role != Qt::CheckStateRole || index.column() != 0) return false;
        view_->ItemAt(index.row())->SetChecked(value.toInt() == Qt::Checked);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // A flat list: the tree view then lays its rows out without asking each for children.
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        if (index.column() == 0 && view_->checkboxes_) flags |= Qt::ItemIsUserCheckable;
        if (index.column() == 0 && !view_->readOnly_) flags |= Qt::ItemIsEditable;
        return flags;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section >= view_->columns_.Count()) return {};
        if (role == Qt::DisplayRole) return ToQString(view_->columns_[section]->Caption());
        if (role == Qt::TextAlignmentRole) return Alignment(section);
        return {};
    }

    // Every change of the images resets the rows.
    void Reset() {
        pixmaps_.clear();
        beginResetModel();
        endResetModel();
    }
    void RowChanged(int row) { emit dataChanged(index(row, 0), index(row, columnCount({}) - 1)); }
    void BeginInsert(int row) { beginInsertRows({}, row, row); }
    void EndInsert() { endInsertRows(); }
    void BeginRemove(int row) { beginRemoveRows({}, row, row); }
    void EndRemove() { endRemoveRows(); }

private:
    // Made once each: every paint asks for the image of each row in view.
    const QPixmap& ImagePixmap(TCustomImageList& images, int index) const {
        if (pixmaps_.size() != static_cast<std::size_t>(images.Count()))
            pixmaps_.assign(static_cast<std::size_t>(images.Count()), QPixmap());
        QPixmap& pixmap = pixmaps_[static_cast<std::size_t>(index)];
        if (pixmap.isNull()) {
            TBitmap image;
            images.GetBitmap(index, &image);
            pixmap = QPixmap::fromImage(image.Image());
        }
        return pixmap;
    }

    QVariant Alignment(int column) const {
        static constexpr Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
        if (column >= view_->columns_.Count()) return {};
        return QVariant::fromValue(kAlign[view_->columns_[column]->Alignment()] | Qt::AlignVCenter);
    }

    TListView* view_;
    mutable std::vector<QPixmap> pixmaps_;
};

namespace {

QTreeView* TreeOf(QWidget* widget) {
    return qobject_cast<QTreeView*>(widget);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TListItem

TListItem::TListItem(TListItems* owner) : owner_(owner) {
    subItems_.OnChange = [this](rtl::TStringList&) { Changed(); };
}

TListItem::~TListItem() {
    subItems_.OnChange = nullptr;
}

TListView* TListItem::ListView() const {
    return owner_->view_;
}

void TListItem::Changed() {
    if (index_ >= 0 && !ListView()->ownerData_) ListView()->ItemChanged(index_, ctText);
}

void TListItem::Reset(int index) {
    const auto keep = std::move(subItems_.OnChange);
    caption_.clear();
    subItems_.Clear();
    imageIndex_ = -1;
    checked_ = false;
    data_ = nullptr;
    index_ = index;
    subItems_.OnChange = keep;
}

void TListItem::SetCaption(std::string caption) {
    if (caption == caption_) return;
    caption_ = std::move(caption);
    Changed();
}

void TListItem::SetImageIndex(int index) {
    if (index == imageIndex_) return;
    imageIndex_ = index;
    if (index_ >= 0 && !ListView()->ownerData_) ListView()->ItemChanged(index_, ctImage);
}

void TListItem::SetChecked(bool checked) {
    if (checked == checked_) return;
    checked_ = checked;
    if (index_ >= 0 && !ListView()->ownerData_) ListView()->ItemChanged(index_, ctState);
}

bool TListItem::Selected() const {
    return index_ >= 0 && ListView()->RowSelected(index_);
}

void TListItem::SetSelected(bool selected) {
    if (index_ < 0) return;
    ListView()->SetRowSelected(index_, selected);
    ListView()->ShowSelection();
}

bool TListItem::Focused() const {
    return index_ >= 0 && ListView()->focusedRow_ == index_;
}

void TListItem::SetFocused(bool focused) {
    if (focused)
        ListView()->SetItemFocused(this);
    else if (Focused())
        ListView()->SetItemFocused(nullptr);
}

void TListItem::Delete() {
    owner_->Delete(index_);
}

void TListItem::MakeVisible() {
    TListView* view = ListView();
    if (QTreeView* tree = TreeOf(view->Widget())) tree->scrollTo(view->model_->index(index_, 0));
}

TRect TListItem::DisplayRect() const {
    TListView* view = ListView();
    const QTreeView* tree = view->HandleAllocated() ? TreeOf(view->Widget()) : nullptr;
    if (!tree) return {};
    const QRect line = tree->visualRect(view->model_->index(index_, 0));
    return FromQRect(line.translated(tree->viewport()->mapTo(tree, QPoint(0, 0))));
}

bool TListItem::EditCaption() {
    TListView* view = ListView();
    if (view->readOnly_ || index_ < 0 || !view->CanEdit(this)) return false;
    QTreeView* tree = TreeOf(view->Handle());
    const QModelIndex index = view->model_->index(index_, 0);
    tree->setCurrentIndex(index);
    tree->edit(index);
    return view->IsEditing();
}

// ---------------------------------------------------------------------------------------------------
// TListItems

TListItems::~TListItems() = default;

int TListItems::Count() const {
    return view_->ownerData_ ? view_->ownerCount_ : static_cast<int>(items_.size());
}

void TListItems::SetCount(int count) {
    view_->ownerCount_ = std::max(count, 0);
    view_->selectedRows_.erase(view_->selectedRows_.lower_bound(view_->ownerCount_),
                               view_->selectedRows_.end());
    if (view_->focusedRow_ >= view_->ownerCount_) view_->focusedRow_ = -1;
    view_->RowsReset();
}

TListItem* TListItems::Items(int index) const {
    if (index < 0 || index >= Count()) rtl::ListIndexError(index);
    return view_->ItemAt(index);
}

TListItem* TListItems::Add() {
    return Insert(static_cast<int>(items_.size()));
}

TListItem* TListItems::Insert(int index) {
    if (view_->ownerData_) throw EInvalidOperation("An owner-data list view keeps no items");
    if (index < 0 || index > static_cast<int>(items_.size())) rtl::ListIndexError(index);
    if (!updating_) view_->model_->BeginInsert(index);
    items_.insert(items_.begin() + index, std::make_unique<TListItem>(this));
    Renumber(index);
    view_->ShiftSelectedRows(index, 1);
    if (view_->focusedRow_ >= index) ++view_->focusedRow_;
    if (!updating_) view_->model_->EndInsert();
    return items_[index].get();
}

void TListItems::Delete(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size())) rtl::ListIndexError(index);
    view_->SetRowSelected(index, false);
    if (!updating_) view_->model_->BeginRemove(index);
    items_.erase(items_.begin() + index);
    Renumber(index);
    view_->ShiftSelectedRows(index + 1, -1);
    if (view_->focusedRow_ == index)
        view_->focusedRow_ = -1;
    else if (view_->focusedRow_ > index)
        --view_->focusedRow_;
    if (!updating_) view_->model_->EndRemove();
}

void TListItems::Clear() {
    BeginUpdate();
    const rtl::ScopeExit end([this] { EndUpdate(); });
    while (!items_.empty())
        Delete(static_cast<int>(items_.size()) - 1);
}

int TListItems::IndexOf(const TListItem* item) const {
    return item && item->owner_ == this ? item->index_ : -1;
}

void TListItems::BeginUpdate() {
    if (updating_++ == 0) view_->model_->Reset();
}

void TListItems::EndUpdate() {
    if (--updating_ > 0) return;
    if (view_->sortType_ == stText || view_->sortType_ == stBoth)
        view_->AlphaSort();
    else
        view_->RowsReset();
}

void TListItems::Renumber(int from) {
    for (int i = from; i < static_cast<int>(items_.size()); ++i)
        items_[i]->index_ = i;
}

// ---------------------------------------------------------------------------------------------------
// Columns

void TListColumn::SetCaption(const std::string& caption) {
    caption_ = caption;
    view_->ColumnsChanged();
}

int TListColumn::Width() const {
    QTreeView* tree = TreeOf(view_->Widget());
    return tree ? tree->header()->sectionSize(Index()) : width_;
}

void TListColumn::SetWidth(int width) {
    width_ = width;
    if (QTreeView* tree = TreeOf(view_->Widget())) tree->header()->resizeSection(Index(), width);
}

void TListColumn::SetAutoSize(bool value) {
    autoSize_ = value;
    view_->ColumnsChanged();
}

void TListColumn::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    view_->ColumnsChanged();
}

int TListColumn::Index() const {
    return view_->Columns().IndexOf(this);
}

TListColumn* TListColumns::Items(int index) const {
    if (index < 0 || index >= Count()) rtl::ListIndexError(index);
    return columns_[index].get();
}

TListColumn* TListColumns::Add() {
    columns_.push_back(std::make_unique<TListColumn>(view_));
    view_->ColumnsChanged();
    return columns_.back().get();
}

void TListColumns::Delete(int index) {
    Items(index);
    columns_.erase(columns_.begin() + index);
    view_->ColumnsChanged();
}

void TListColumns::Clear() {
    columns_.clear();
    view_->ColumnsChanged();
}

int TListColumns::IndexOf(const TListColumn* column) const {
    for (int i = 0; i < Count(); ++i)
        if (columns_[i].get() == column) return i;
    return -1;
}

// ---------------------------------------------------------------------------------------------------
// TListView

TListView::TListView(TComponent* owner)
    : TWinControl(owner), columns_(this), items_(this), imageLink_(std::make_unique<TChangeLink>()),
      model_(std::make_unique<TListViewModel>(this)) {
    SetTabStop(true);
    SetBounds(0, 0, 250, 150);
    TControlStyle style = ControlStyle();
    style.Exclude(csClickEvents);
    SetControlStyle(style);
    imageLink_->OnChange = [this](TObject*) { RowsReset(); };
}

TListView::~TListView() {
    Destroying();
    SetSmallImages(nullptr);
    DestroyHandle();
    items_.items_.clear();
}

QWidget* TListView::CreateWidget(QWidget* parentWidget) {
    auto* tree = new QTreeView(parentWidget);
    tree->setPalette(SystemPalette());
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setAllColumnsShowFocus(true);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setSelectionMode(multiSelect_ ? QAbstractItemView::ExtendedSelection
                                        : QAbstractItemView::SingleSelection);
    tree->setModel(model_.get());
    // Editing starts by F2 or EditCaption only, so that clicks keep selecting.
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->header()->setVisible(showColumnHeaders_);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionsClickable(true);
    tree->header()->setSectionsMovable(false);
    ApplyColumnSizes(tree);
    QObject::connect(tree->header(), &QHeaderView::sectionClicked, tree, [this](int section) {
        RunGuarded([&] {
            if (OnColumnClick && section < columns_.Count()) OnColumnClick(this, columns_[section]);
        });
    });
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, tree,
                     [this] { RunGuarded([this] { UserSelectionChanged(); }); });
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentRowChanged, tree,
                     [this](const QModelIndex& current) {
                         if (!applying_) focusedRow_ = current.isValid() ? current.row() : -1;
                     });
    return tree;
}

void TListView::WndProc(TMessage& message) {
    // A moving key selects the keyboard's row where none is selected, as it selects the row it moves
    // to: the row the focus lands on, or a single row, could otherwise never be selected by keyboard.
    if (message.Msg == WM_KEYDOWN && message.WParam >= VK_PRIOR && message.WParam <= VK_DOWN && !Selected() &&
        !KeyDataToShiftState(message.LParam).Contains(ssCtrl))
        if (TListItem* item = ItemFocused()) item->SetSelected(true);
    // A context menu asked for from the keyboard opens below the selected row.
    if (const QTreeView* tree = TreeOf(Widget());
        message.Msg == WM_CONTEXTMENU && message.LParam == -1 && tree && ItemIndex() >= 0) {
        const QRect row = tree->visualRect(model_->index(ItemIndex(), 0));
        message.LParam = PointToLParam(FromQPoint(tree->viewport()->mapToGlobal(row.bottomLeft())));
    }
    TWinControl::WndProc(message);
    if (message.Msg == WM_CREATE) ShowSelection();
}

void TListView::KeyDown(uint16_t& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    if (key != VK_F2 || !shift.Empty() || readOnly_ || IsEditing()) return;
    if (TListItem* item = ItemFocused(); item && item->EditCaption()) key = 0;
}

void TListView::SetReadOnly(bool value) {
    if (value == readOnly_) return;
    readOnly_ = value;
    model_->Reset();
}

bool TListView::IsEditing() const {
    const QTreeView* tree = TreeOf(const_cast<TListView*>(this)->Widget());
    // An open in-place editor is the caption cell's index widget.
    return tree && tree->currentIndex().isValid() &&
           tree->indexWidget(model_->index(tree->currentIndex().row(), 0)) != nullptr;
}

bool TListView::CanEdit(TListItem* item) {
    bool allowEdit = true;
    if (OnEditing) OnEditing(this, item, allowEdit);
    return allowEdit;
}

void TListView::Edit(TListItem* item, const std::string& text) {
    std::string s = text;
    if (OnEdited) OnEdited(this, item, s);
    item->SetCaption(s);
}

int TListView::OwnerDataFind(TItemFind find, const std::string& findString, int startIndex, bool wrap) {
    int index = -1;
    if (OnDataFind) OnDataFind(this, find, findString, startIndex, wrap, index);
    return index;
}

TListItem* TListView::FindCaption(int startIndex, const std::string& value, bool partial, bool inclusive,
                                  bool wrap) {
    const int start = std::max(0, inclusive ? startIndex : startIndex + 1);
    const int count = items_.Count();
    if (ownerData_) {
        const int index = OwnerDataFind(partial ? ifPartialString : ifExactString, value, start, wrap);
        return index >= 0 && index < count ? items_.Items(index) : nullptr;
    }
    const QString wanted = ToQString(value);
    for (int step = 0; step < count; ++step) {
        const int index = start + step;
        if (index >= count && !wrap) break;
        TListItem* item = items_.Items(index % count);
        const QString caption = ToQString(item->Caption());
        if (partial ? caption.startsWith(wanted, Qt::CaseInsensitive)
                    : caption.compare(wanted, Qt::CaseInsensitive) == 0)
            return item;
    }
    return nullptr;
}

void TListView::DestroyWnd() {
    // The column widths the user dragged stay.
    if (QTreeView* tree = TreeOf(Widget()))
        for (int i = 0; i < columns_.Count(); ++i)
            columns_[i]->SetWidth(tree->header()->sectionSize(i));
    TWinControl::DestroyWnd();
}

TListItem* TListView::ItemAt(int row) const {
    if (!ownerData_) return items_.items_[row].get();
    if (!ownerItem_) ownerItem_ = std::make_unique<TListItem>(const_cast<TListItems*>(&items_));
    ownerItem_->Reset(row);
    if (OnData) OnData(const_cast<TListView*>(this), ownerItem_.get());
    return ownerItem_.get();
}

bool TListView::RowSelected(int row) const {
    return selectedRows_.count(row) > 0;
}

void TListView::ShiftSelectedRows(int from, int by) {
    const auto moved = selectedRows_.lower_bound(from);
    if (moved == selectedRows_.end()) return;
    std::vector<int> rows(moved, selectedRows_.end());
    selectedRows_.erase(moved, selectedRows_.end());
    for (const int row : rows)
        selectedRows_.insert(row + by);
}

void TListView::SetRowSelected(int row, bool selected) {
    if (RowSelected(row) == selected) return;
    // A single selection lets the old item go first.
    if (selected && !multiSelect_)
        for (const int other : std::vector<int>(selectedRows_.begin(), selectedRows_.end()))
            SetRowSelected(other, false);
    if (selected)
        selectedRows_.insert(row);
    else
        selectedRows_.erase(row);
    if (!OnChange && !OnSelectItem) return;
    TListItem* item = ItemAt(row);
    if (OnChange) OnChange(this, item, ctState);
    if (OnSelectItem) OnSelectItem(this, item, selected);
}

void TListView::ShowSelection() {
    QTreeView* tree = TreeOf(Widget());
    // An update's end shows the rows again, and the selection with them.
    if (!tree || items_.updating_ > 0) return;
    applying_ = true;
    const rtl::ScopeExit done([this] { applying_ = false; });
    QItemSelection selection;
    const int last = model_->columnCount({}) - 1;
    const auto select = [&](int row) { selection.select(model_->index(row, 0), model_->index(row, last)); };
    std::for_each(selectedRows_.begin(), selectedRows_.end(), select);
    tree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    tree->selectionModel()->setCurrentIndex(focusedRow_ >= 0 ? model_->index(focusedRow_, 0) : QModelIndex(),
                                            QItemSelectionModel::NoUpdate);
}

void TListView::UserSelectionChanged() {
    QTreeView* tree = TreeOf(Widget());
    if (applying_ || !tree) return;
    const QItemSelectionModel* model = tree->selectionModel();
    // Going off first, so that a single selection never shows two items.
    for (bool pass : {false, true})
        for (int row = 0; row < items_.Count(); ++row) {
            const bool now = model->isRowSelected(row, {});
            if (now == pass && RowSelected(row) != now) SetRowSelected(row, now);
        }
}

void TListView::ItemChanged(int row, TItemChange change) {
    if (items_.updating_) return;
    model_->RowChanged(row);
    if (OnChange) OnChange(this, ItemAt(row), change);
    if (change == ctText && (sortType_ == stText || sortType_ == stBoth)) AlphaSort();
}

void TListView::ColumnsChanged() {
    RowsReset();
    if (QTreeView* tree = TreeOf(Widget())) ApplyColumnSizes(tree);
}

void TListView::ApplyColumnSizes(QTreeView* tree) {
    for (int i = 0; i < columns_.Count(); ++i) {
        const bool autoSize = columns_[i]->autoSize_;
        tree->header()->setSectionResizeMode(i, autoSize ? QHeaderView::Stretch : QHeaderView::Interactive);
        if (!autoSize) tree->header()->resizeSection(i, columns_[i]->width_);
    }
}

void TListView::RowsReset() {
    model_->Reset();
    ShowSelection();
}

void TListView::SetMultiSelect(bool value) {
    multiSelect_ = value;
    if (QTreeView* tree = TreeOf(Widget()))
        tree->setSelectionMode(value ? QAbstractItemView::ExtendedSelection
                                     : QAbstractItemView::SingleSelection);
}

void TListView::SetCheckboxes(bool value) {
    checkboxes_ = value;
    RowsReset();
}

void TListView::SetShowColumnHeaders(bool value) {
    showColumnHeaders_ = value;
    if (QTreeView* tree = TreeOf(Widget())) tree->header()->setVisible(value);
}

void TListView::SetSmallImages(TCustomImageList* images) {
    SetImageListSlot(smallImages_, images, imageLink_.get(), this);
    if (!IsDestroying()) RowsReset();
}

void TListView::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == opRemove && component == smallImages_) {
        smallImages_ = nullptr;
        RowsReset();
    }
}

void TListView::SetOwnerData(bool value) {
    if (value == ownerData_) return;
    ClearSelection();
    items_.Clear();
    ownerData_ = value;
    ownerCount_ = 0;
    focusedRow_ = -1;
    RowsReset();
}

void TListView::SetSortType(TSortType type) {
    sortType_ = type;
    if (type != stNone) AlphaSort();
}

int TListView::CompareForSort(TListItem* a, TListItem* b) {
    if ((sortType_ == stData || sortType_ == stBoth) && OnCompare) {
        int compare = 0;
        OnCompare(this, a, b, 0, compare);
        return compare;
    }
    return ToQString(a->Caption()).compare(ToQString(b->Caption()), Qt::CaseInsensitive);
}

bool TListView::AlphaSort() {
    if (ownerData_) return false;
    Sort([this](TListItem* a, TListItem* b) { return CompareForSort(a, b); });
    return true;
}

bool TListView::CustomSort(const TLVCompare& compare) {
    if (ownerData_) return false;
    Sort(compare ? compare : [this](TListItem* a, TListItem* b) { return CompareForSort(a, b); });
    return true;
}

void TListView::Sort(const std::function<int(TListItem*, TListItem*)>& compare) {
    TListItem* focused = ItemFocused();
    std::vector<TListItem*> selected;
    for (const int row : selectedRows_)
        selected.push_back(ItemAt(row));
    std::stable_sort(items_.items_.begin(), items_.items_.end(),
                     [&](const auto& a, const auto& b) { return compare(a.get(), b.get()) < 0; });
    items_.Renumber(0);
    focusedRow_ = focused ? focused->Index() : -1;
    selectedRows_.clear();
    for (const TListItem* item : selected)
        selectedRows_.insert(item->Index());
    RowsReset();
}

TListItem* TListView::Selected() const {
    return selectedRows_.empty() ? nullptr : ItemAt(*selectedRows_.begin());
}

void TListView::SetSelected(TListItem* item) {
    ClearSelection();
    if (item) item->SetSelected(true);
}

int TListView::SelCount() const {
    return static_cast<int>(selectedRows_.size());
}

void TListView::ClearSelection() {
    for (const int row : std::vector<int>(selectedRows_.begin(), selectedRows_.end()))
        SetRowSelected(row, false);
    ShowSelection();
}

void TListView::SelectAll() {
    if (!multiSelect_) return;
    for (int row = 0; row < items_.Count(); ++row)
        SetRowSelected(row, true);
    ShowSelection();
}

TListItem* TListView::ItemFocused() const {
    return focusedRow_ >= 0 && focusedRow_ < items_.Count() ? ItemAt(focusedRow_) : nullptr;
}

void TListView::SetItemFocused(TListItem* item) {
    focusedRow_ = item ? item->Index() : -1;
    ShowSelection();
}

int TListView::ItemIndex() const {
    TListItem* item = Selected();
    return item ? item->Index() : -1;
}

void TListView::SetItemIndex(int index) {
    if (index < 0 || index >= items_.Count()) return ClearSelection();
    SetSelected(ItemAt(index));
}

TListItem* TListView::GetItemAt(int x, int y) const {
    QTreeView* tree = TreeOf(const_cast<TListView*>(this)->Handle());
    const QModelIndex index = tree->indexAt(tree->viewport()->mapFrom(tree, QPoint(x, y)));
    return index.isValid() ? ItemAt(index.row()) : nullptr;
}

TListItem* TListView::TopItem() const {
    QTreeView* tree = TreeOf(const_cast<TListView*>(this)->Handle());
    const QModelIndex index = tree->indexAt(QPoint(1, 1));
    return index.isValid() ? ItemAt(index.row()) : nullptr;
}

} // namespace ui
