/*
 * Keeps a header's height, column widths and kept column indexes in step with its options and with
 * the tree's size. Setters store a value and report it through the header's callbacks, which leave
 * painting and layout to the listener. When the tree changes size, TreeResized first fits the
 * auto-size column or re-scales the header, then lets the spring columns share the difference.
 * That last step relies on lastWidth_, the width recorded at the previous resize or when
 * hoAutoSpring was set.
 */
#include "lazytree/header/LazyTreeHeader.h"

#include "lazytree/model/LazyTreeModel.h"

#include <algorithm>
#include <cmath>

namespace lazytree {

namespace {

// Without a host the width counts as 0, which AutoSpring takes as no earlier width to compare
// with.
int ClientWidthOf(const TLazyTreeModel& tree) {
    return tree.Host() ? tree.Host()->ClientWidth() : 0;
}

} // namespace

TVTHeader::TVTHeader(TLazyTreeModel& tree) : tree_(tree), columns_(tree) {
    // The back pointer and both callbacks hold this header's address, so it must stay where it was
    // built.
    columns_.header_ = this;
    font_.OnChange = [this](ui::TObject*) { Changed(false); };
    constraints_.OnChange = [this] { RescaleHeader(); };
}

void TVTHeader::SetOptions(TVTHeaderOptions value) {
    // Both comparisons need the old set, so they come before options_ is overwritten.
    const bool autoResizeChanged = value.Contains(hoAutoResize) != options_.Contains(hoAutoResize);
    const bool visibilityChanged = value.Contains(hoVisible) != options_.Contains(hoVisible);
    options_ = value;
    if (autoResizeChanged && columns_.Count() > 0) AutoSizeColumns();
    // Springs share only what changes from this width on.
    if (value.Contains(hoAutoSpring)) lastWidth_ = ClientWidthOf(tree_);
    Changed(visibilityChanged);
}

void TVTHeader::Changed(bool layout) {
    if (OnChange) OnChange(layout);
}

void TVTHeader::SetAutoSizeIndex(TColumnIndex value) {
    if (value == autoSizeIndex_) return;
    autoSizeIndex_ = value;
    if (options_.Contains(hoAutoResize)) AutoSizeColumns();
}

void TVTHeader::SetMainColumn(TColumnIndex value) {
    // std::clamp needs a low bound no greater than the high one, so an empty collection is handled
    // apart. With columns, NoColumn becomes 0.
    value = columns_.Count() > 0 ? std::clamp(value, 0, columns_.Count() - 1) : NoColumn;
    if (value == columns_.MainColumn()) return;
    columns_.SetMainColumn(value);
    if (OnMainColumnChanged) OnMainColumnChanged();
    if (!tree_.Options().SelectionOptions.Contains(toExtendedFocus)) tree_.SetFocusedColumn(value);
    if (ITreeHost* host = tree_.Host(); host && host->HandleAllocated()) host->Invalidate(nullptr);
}

void TVTHeader::SetFont(const ui::TFont& value) {
    font_.Assign(&value);
    SetParentFont(false);
}

void TVTHeader::SetSortColumn(TColumnIndex value) {
    // Here NoColumn is a valid choice, and with no columns both bounds are -1.
    value = std::clamp(value, NoColumn, columns_.Count() - 1);
    if (value == columns_.SortColumn()) return;
    columns_.SetSortColumn(value);
    Changed(false);
    AutoSort();
}

void TVTHeader::SetSortDirection(TSortDirection value) {
    if (value == sortDirection_) return;
    sortDirection_ = value;
    Changed(false);
    AutoSort();
}

// With toAutoSort the tree follows every change of the sort column or direction, outside an update.
void TVTHeader::AutoSort() {
    if (tree_.Options().AutoOptions.Contains(toAutoSort) && tree_.UpdateCount() == 0)
        tree_.SortTree(columns_.SortColumn(), sortDirection_, false);
}

bool TVTHeader::IsAutoSized(TColumnIndex index) const {
    if (!options_.Contains(hoAutoResize) || columns_.Count() == 0) return false;
    // Must pick the same column as AutoSizeColumns: an invalid index stands for the last one.
    return index == (columns_.IsValidColumn(autoSizeIndex_) ? autoSizeIndex_ : columns_.Count() - 1);
}

void TVTHeader::SetHeight(int value) {
    ITreeHost* host = tree_.Host();
    // Limits apply only once the host has a handle; before that the value is stored as given.
    if (host && host->HandleAllocated()) {
        // Percentages are of the tree's height with the header.
        const int total = host->ClientHeight() + height_;
        const int maxPercent = constraints_.MaxHeightPercent(), minPercent = constraints_.MinHeightPercent();
        // A percentage can widen the pixel limits. With a total of 300 and a maximum of 2 percent,
        // low drops from 10 to 6, and a height of 17 ends at 6.
        const int low = maxPercent > 0 ? std::min(total * maxPercent / 100, minHeight_) : minHeight_;
        const int high = minPercent > 0 ? std::max(total * minPercent / 100, maxHeight_) : maxHeight_;
        value = std::min(std::max(value, low), high);
        if (minPercent > 0) value = std::max(total * minPercent / 100, value);
        if (maxPercent > 0) value = std::min(total * maxPercent / 100, value);
    }
    if (value == height_) return;
    height_ = value;
    if (host && host->HandleAllocated()) host->Invalidate(nullptr);
    Changed(options_.Contains(hoVisible));
}

void TVTHeader::SetDefaultHeight(int value) {
    value = std::clamp(value, minHeight_, maxHeight_);
    // Compared before defaultHeight_ changes: a header still at the old default of 17 moves to a
    // new 24, while one sized to 30 stays.
    if (height_ == defaultHeight_) SetHeight(value);
    defaultHeight_ = value;
}

void TVTHeader::SetMinHeight(int value) {
    // Keeps the minimum between 0 and the maximum, the order std::clamp in SetDefaultHeight
    // depends on.
    minHeight_ = std::min(std::max(value, 0), maxHeight_);
    SetHeight(height_);
}

void TVTHeader::SetMaxHeight(int value) {
    maxHeight_ = std::max(value, minHeight_);
    SetHeight(height_);
}

void TVTHeader::AutoSizeColumns() {
    if (columns_.Count() == 0) return;
    const TColumnIndex index = columns_.IsValidColumn(autoSizeIndex_) ? autoSizeIndex_ : columns_.Count() - 1;
    TLazyTreeColumn& column = columns_[index];
    int width = ClientWidthOf(tree_);
    // Hidden columns take no room: a width of 300 with other visible columns of 100 and 80 leaves
    // 120.
    for (TColumnIndex i = 0; i < columns_.Count(); ++i)
        if (i != index && columns_[i].Visible()) width -= columns_[i].Width();
    width = std::clamp(width, column.MinWidth(), column.MaxWidth());
    if (width == column.Width()) return;
    column.lastWidth_ = column.width_;
    column.width_ = width;
    // The width was written directly, so the left edges are recomputed here, before listeners hear
    // of the resize.
    columns_.UpdatePositions();
    ColumnResized(index);
}

void TVTHeader::ColumnDeleted(TColumnIndex index) {
    // An auto-size index of 3 becomes 2 when column 1 goes, and NoColumn when column 3 itself
    // goes; the last column then does the filling.
    for (TColumnIndex* column : {&autoSizeIndex_, &hoverColumn_, &downColumn_})
        FollowDeletedColumn(*column, index);
    if (OnColumnDeleted) OnColumnDeleted(index);
    // Fitting is pointless while columns are being loaded or cleared in bulk.
    if (options_.Contains(hoAutoResize) && !loading_ && !columns_.clearing_) AutoSizeColumns();
}

void TVTHeader::TreeResized() {
    if (options_.Contains(hoAutoResize))
        AutoSizeColumns();
    else
        RescaleHeader();
    // Called even without hoAutoSpring, so that lastWidth_ stays current.
    AutoSpring(ClientWidthOf(tree_));
}

void TVTHeader::AutoSpring(int width) {
    if (options_.Contains(hoAutoSpring) && lastWidth_ != 0 && width != lastWidth_) {
        const int difference = width - lastWidth_;
        std::vector<TLazyTreeColumn*> springs;
        for (TColumnIndex i = 0; i < columns_.Count(); ++i)
            if (columns_[i].Visible() && columns_[i].Options().Contains(coAutoSpring))
                springs.push_back(&columns_[i]);
        if (!springs.empty()) {
            // Two springs and a growth of 5 give a share of 2.5: each takes 2 pixels and keeps
            // 0.5. Another growth of 5 makes 3.0, so each takes 3 and nothing is lost.
            const float share = static_cast<float>(std::abs(difference)) / static_cast<float>(springs.size());
            float left = static_cast<float>(std::abs(difference));
            for (TLazyTreeColumn* column : springs) {
                const float amount = column->springRest_ + share;
                // Whole pixels go to the column; the fraction waits for the next change.
                if (amount >= 1) {
                    const int pixels = static_cast<int>(std::trunc(amount));
                    column->SetWidth(column->Width() + (difference > 0 ? pixels : -pixels));
                }
                column->springRest_ = amount - std::trunc(amount);
                left -= share;
                if (left < 0) break;
            }
        }
    }
    lastWidth_ = width;
}

uint32_t TVTHeader::DropPosition(TColumnIndex dragged, TColumnIndex target, bool before) const {
    const uint32_t from = columns_[dragged].Position();
    const uint32_t to = columns_[target].Position();
    // The result counts positions with the dragged column already taken out, which shifts those
    // after it down by one. From 1 onto 3 gives 2 before and 3 after; from 3 onto 1 gives 1 and 2.
    if (before) return from < to ? (to > 0 ? to - 1 : 0) : to;
    return from < to ? to : to + 1;
}

} // namespace lazytree
