/*
 * Holds the columns of a tree and keeps their order, widths and options in step with the header.
 * Columns are stored by index, while positions_ lists those indexes in display order.
 * UpdatePositions derives each column's position and left edge from that list, and must run after
 * a change of order, width or visibility, because the lookups rely on these cached values. The
 * setters of a column apply the header's rules where there is a header, then have it auto-size and
 * notify.
 */
#include "lazytree/header/LazyTreeColumns.h"

#include "lazytree/header/LazyTreeHeader.h"
#include "lazytree/model/LazyTreeModel.h"
#include "lazytree/model/ScopeExit.h"
#include "platform/rtl/Exception.h"

#include <algorithm>

namespace lazytree {

// --- A column -----------------------------------------------------------------------------------------

TLazyTreeColumn::TLazyTreeColumn(TLazyTreeColumns& owner, TColumnIndex index, int width)
    : owner_(owner), index_(index), width_(width), lastWidth_(width) {}

void TLazyTreeColumn::SetPosition(uint32_t value) {
    value = std::min(value, static_cast<uint32_t>(owner_.Count() - 1));
    if (value == position_) return;
    if (TVTHeader* header = owner_.header_; header && header->OnColumnMoving) header->OnColumnMoving();
    // This refreshes position_, so the neighbour below is looked up from the new place.
    owner_.MoveColumn(*this, value);
    // A column joins the fixed block it is moved into, and leaves the one it is moved out of.
    const bool lookLeft = Fixed() && position_ > 0;
    const uint32_t neighbour = lookLeft ? position_ - 1 : position_ + 1;
    const TColumnIndex other = owner_.ColumnFromPosition(neighbour);
    // Without a neighbour on that side, the option stays as it was.
    if (other < 0) return;
    if (owner_[other].Fixed())
        options_.Include(coFixed);
    else
        options_.Exclude(coFixed);
}

// While the header rescales, the value is taken as given; a visible fixed column is limited by the
// whole fixed area, and other columns by their own minimum and maximum.
void TLazyTreeColumn::SetWidth(int value) {
    TVTHeader* header = owner_.header_;
    if (header && header->Rescaling())
        ; // the header's percentages decide
    else if (header && Visible() && Fixed())
        value = header->FixedColumnWidth(*this, value);
    else
        value = std::clamp(value, minWidth_, maxWidth_);
    if (value == width_) return;
    // A width set from outside ResizeColumns makes the mark for a leftover pixel meaningless, so
    // it is cleared.
    if (!header || !header->ResizingColumns()) extraPixel_ = false;
    // The auto-sized column takes only what the header's rule gives it, which follows every other
    // column's change.
    if (!header || !header->IsAutoSized(index_)) {
        lastWidth_ = width_;
        width_ = value;
        owner_.UpdatePositions();
    }
    // While loading, the follow-up work is left out; the header's LoadFromStream does it once for
    // all columns.
    if (!header || header->Loading()) return;
    if (header->Options().Contains(hoAutoResize)) header->AutoSizeColumns();
    header->ColumnResized(index_);
}

void TLazyTreeColumn::SetOptions(TVTColumnOptions value) {
    const TVTColumnOptions old = options_;
    if (value == old) return;
    const auto added = [&](TVTColumnOption option) {
        return value.Contains(option) && !old.Contains(option);
    };
    const auto changed = [&](TVTColumnOption option) {
        return value.Contains(option) != old.Contains(option);
    };
    if (added(coAutoSpring)) springRest_ = 0;
    if (added(coParentBidiMode)) look_.BiDiMode = owner_.tree_.BiDiMode();
    // The new options must be in place before the header rescales, since it picks the fixed
    // columns by reading them.
    options_ = value;
    TVTHeader* header = owner_.header_;
    if (header && Visible() && changed(coFixed)) header->RescaleHeader();
    // Hiding or showing a column moves every column right of it, and the auto-size column follows.
    owner_.UpdatePositions();
    if (header && !header->Loading() && header->Options().Contains(hoAutoResize)) header->AutoSizeColumns();
    owner_.ColumnChanged(changed(coVisible) || added(coParentColor));
}

// The minimum cannot pass the maximum: with a maximum of 100, a request for 150 gives 100. To
// raise both, set the maximum first. SetWidth then applies the new limit to the present width.
void TLazyTreeColumn::SetMinWidth(int value) {
    minWidth_ = std::min(std::max(value, 0), maxWidth_);
    SetWidth(width_);
}

// A maximum below the minimum becomes the minimum. With a maximum of 150, a scrolling column of
// 200 shrinks to 150 at once.
void TLazyTreeColumn::SetMaxWidth(int value) {
    maxWidth_ = std::max(value, minWidth_);
    SetWidth(width_);
}

// --- The collection -----------------------------------------------------------------------------------

TLazyTreeColumn& TLazyTreeColumns::Add() {
    // Count() is taken before the column is inserted, so it is the new column's index. The
    // collection owns the column through a pointer, and references to it survive the growth of the
    // vector.
    items_.push_back(std::unique_ptr<TLazyTreeColumn>(new TLazyTreeColumn(*this, Count(), kDefaultWidth)));
    positions_.push_back(Count() - 1);
    items_.back()->look_.BiDiMode = tree_.BiDiMode();
    if (mainColumn_ < 0) mainColumn_ = 0;
    UpdatePositions();
    return *items_.back();
}

TLazyTreeColumn& TLazyTreeColumns::operator[](TColumnIndex index) const {
    if (!IsValidColumn(index)) rtl::ListIndexError(index);
    return *items_[static_cast<std::size_t>(index)];
}

void TLazyTreeColumns::Delete(TColumnIndex index) {
    (*this)[index]; // checks the index
    items_.erase(items_.begin() + index);
    // The columns behind the gap move down one place, and their stored indexes must follow.
    for (std::size_t i = static_cast<std::size_t>(index); i < items_.size(); ++i)
        items_[i]->index_ = static_cast<TColumnIndex>(i);
    positions_.erase(std::find(positions_.begin(), positions_.end(), index));
    // The display order survives the renumbering: deleting column 1 from 2, 0, 3, 1 leaves 2, 0,
    // 3, which becomes 1, 0, 2.
    for (TColumnIndex& entry : positions_)
        if (entry > index) --entry;
    FollowDeletedColumn(sortColumn_, index);
    if (mainColumn_ == index)
        mainColumn_ = items_.empty() ? NoColumn : 0;
    else
        FollowDeletedColumn(mainColumn_, index);
    UpdatePositions();
    // The header hears of it last, when indexes and positions agree again. The index it gets is
    // the one the column had before.
    if (header_) header_->ColumnDeleted(index);
}

void TLazyTreeColumns::Clear() {
    clearing_ = true;
    TScopeExit done([this] { clearing_ = false; });
    // Deleting from the end leaves no later columns to renumber.
    while (Count() > 0)
        Delete(Count() - 1);
}

void TLazyTreeColumns::MoveColumn(TLazyTreeColumn& column, uint32_t position) {
    // The target counts places after the removal, so it is the final position: moving the first of
    // 0, 1, 2, 3 to position 2 gives 1, 2, 0, 3. position_ still holds the old place here.
    positions_.erase(positions_.begin() + column.position_);
    positions_.insert(positions_.begin() + position, column.index_);
    UpdatePositions();
}

void TLazyTreeColumns::UpdatePositions() {
    int left = 0;
    for (std::size_t p = 0; p < positions_.size(); ++p) {
        TLazyTreeColumn& column = *items_[static_cast<std::size_t>(positions_[p])];
        column.position_ = static_cast<uint32_t>(p);
        column.left_ = left;
        // A hidden column gets a position and a left edge but takes no room: widths of 100, 50
        // hidden and 80 give left edges of 0, 100 and 100.
        if (column.Visible()) left += column.width_;
    }
    // The columns are the tree's horizontal range.
    if (ITreeHost* host = tree_.Host(); host && host->HandleAllocated()) {
        tree_.UpdateHorizontalScrollBar();
        host->Invalidate(nullptr);
    }
}

// Discards the present arrangement. Three columns become 0, 1, 2, or 2, 1, 0 from right to left.
void TLazyTreeColumns::OrderForLayout(bool rightToLeft) {
    for (std::size_t p = 0; p < positions_.size(); ++p)
        positions_[p] = static_cast<TColumnIndex>(rightToLeft ? positions_.size() - 1 - p : p);
    UpdatePositions();
}

TColumnIndex TLazyTreeColumns::ColumnFromPosition(uint32_t position) const {
    return position < positions_.size() ? positions_[position] : NoColumn;
}

TColumnIndex TLazyTreeColumns::ColumnFromPoint(TTreePoint p, bool relative) const {
    const int treeHeight = tree_.Host() ? tree_.Host()->ClientHeight() : 0;
    if (p.X < 0 || p.Y < 0 || p.Y > treeHeight) return InvalidColumn;
    // Fixed columns do not scroll; the others are offset by the horizontal scroll position.
    int right = relative && p.X >= GetVisibleFixedWidth() ? -tree_.EffectiveOffsetX() : 0;
    for (TColumnIndex index : positions_) {
        const TLazyTreeColumn& column = *items_[static_cast<std::size_t>(index)];
        if (!column.Visible()) continue;
        // With 100 pixels fixed and a scroll offset of 30, a point at 120 starts the sum at -30.
        // The fixed columns then end at 70, and a next column of 60 ends at 130 and is hit.
        right += column.width_;
        if (p.X < right) return index;
    }
    return InvalidColumn;
}

// Walks the display order, not the indexes, and does not test the starting column, which may
// itself be hidden. Running off either end gives InvalidColumn.
TColumnIndex TLazyTreeColumns::VisibleStep(TColumnIndex index, int step) const {
    if (!IsValidColumn(index)) return InvalidColumn;
    for (int p = static_cast<int>((*this)[index].position_) + step;
         p >= 0 && p < static_cast<int>(positions_.size()); p += step)
        if (items_[static_cast<std::size_t>(positions_[p])]->Visible()) return positions_[p];
    return InvalidColumn;
}

TColumnIndex TLazyTreeColumns::GetNextVisibleColumn(TColumnIndex index) const {
    return VisibleStep(index, 1);
}

TColumnIndex TLazyTreeColumns::GetPreviousVisibleColumn(TColumnIndex index) const {
    return VisibleStep(index, -1);
}

int TLazyTreeColumns::GetVisibleFixedWidth() const {
    int width = 0;
    for (const auto& column : items_)
        if (column->Visible() && column->Fixed()) width += column->width_;
    return width;
}

int TLazyTreeColumns::GetScrollWidth() const {
    int sum = 0, count = 0;
    for (const auto& column : items_)
        if (column->Visible() && !column->Fixed()) {
            sum += column->width_;
            ++count;
        }
    // Without a visible scrolling column there is no mean to take, and the tree's indent serves
    // instead.
    if (count == 0) return tree_.Indent();
    const int mean = sum / count, remainder = sum % count;
    // Halves round to the even neighbour.
    if (2 * remainder > count || (2 * remainder == count && mean % 2 != 0)) return mean + 1;
    return mean;
}

// The last visible column in display order ends the range, so its cached left edge plus its width
// is the total.
int TLazyTreeColumns::TotalWidth() const {
    for (auto it = positions_.rbegin(); it != positions_.rend(); ++it) {
        const TLazyTreeColumn& column = *items_[static_cast<std::size_t>(*it)];
        if (column.Visible()) return column.left_ + column.width_;
    }
    return 0;
}

int TLazyTreeColumns::RTLOffset() const {
    if (!tree_.UseRightToLeftAlignment() || items_.empty() || !tree_.Host()) return 0;
    // Columns narrower than the client area are pushed to its right side: a client width of 500
    // and a range of 320 give 180. A wider range gives 0.
    return std::max(0, tree_.Host()->ClientWidth() - tree_.RangeX());
}

int TLazyTreeColumns::ClientLeft(TColumnIndex index) const {
    const TLazyTreeColumn& column = (*this)[index];
    // Only scrolling columns move with the offset: a left edge of 200 at an offset of 30 gives
    // 170, while a fixed column stays at 200, before the right-to-left shift.
    return column.left_ - (column.Fixed() ? 0 : tree_.EffectiveOffsetX()) + RTLOffset();
}

} // namespace lazytree
