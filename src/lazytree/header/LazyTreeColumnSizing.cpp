/*
 * Works out column widths: it keeps the percentage limits of the fixed area consistent, shares a
 * change of width among several columns, and slides the tree's content while one column is
 * resized. Resizing ends in the column's SetWidth, which asks FixedColumnWidth about visible fixed
 * columns unless the header is rescaling. Two header flags carry state between these calls:
 * rescaling_ lets widths through as given, and resizingColumns_ protects the record of leftover
 * pixels. Scope guards lower both.
 */
#include "lazytree/header/LazyTreeColumns.h"
#include "lazytree/header/LazyTreeHeader.h"
#include "lazytree/model/LazyTreeModel.h"
#include "lazytree/model/ScopeExit.h"
#include "platform/ui/controls/Clock.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace lazytree {

namespace {

int ClientWidthOf(const TLazyTreeModel& tree) {
    return tree.Host() ? tree.Host()->ClientWidth() : 0;
}

// How many steps a column's animated resize takes, and the pause after each.
constexpr int kAnimationSteps = 32;
constexpr uint32_t kAnimationPause = 1;

} // namespace

// Zero means no maximum, so it leaves the minimum alone. A maximum set below the minimum pulls the
// minimum down: with 30 and 50 in force, a new maximum of 20 makes both 20.
void TVTFixedAreaConstraints::SetMax(int& max, int& min, int value) {
    value = std::clamp(value, 0, 100);
    if (value == max) return;
    if (value != 0 && value < min) min = value;
    max = value;
    Changed();
}

// The mirror of SetMax: a minimum above a maximum that is in force pushes it up, so 60 against a
// maximum of 40 makes both 60. A maximum of 0 stays 0.
void TVTFixedAreaConstraints::SetMin(int& min, int& max, int value) {
    value = std::clamp(value, 0, 100);
    if (value == min) return;
    if (max != 0 && max < value) max = value;
    min = value;
    Changed();
}

// The fields are copied directly, since going through SetMax and SetMin could let a half-copied
// pair adjust each other. Changed runs once, with all four in place.
void TVTFixedAreaConstraints::Assign(const TVTFixedAreaConstraints& source) {
    maxHeight_ = source.maxHeight_;
    maxWidth_ = source.maxWidth_;
    minHeight_ = source.minHeight_;
    minWidth_ = source.minWidth_;
    Changed();
}

// Expects a visible fixed column, because its own width is taken back out of the sum over those
// columns. The area's percentages come last and override the column's own limits. With a client
// width of 1000, a maximum of 30 percent and 150 pixels in the other fixed columns, a request for
// 400 ends at 300 - 150 = 150.
int TVTHeader::FixedColumnWidth(const TLazyTreeColumn& column, int value) const {
    int fixed = 0, totalMin = 0, totalMax = 0;
    for (TColumnIndex i = 0; i < columns_.Count(); ++i) {
        const TLazyTreeColumn& c = columns_[i];
        if (!c.Visible() || !c.Fixed()) continue;
        fixed += c.Width();
        totalMin += c.MinWidth();
        totalMax += c.MaxWidth();
    }
    const int client = ClientWidthOf(tree_);
    const int maxPercent = constraints_.MaxWidthPercent(), minPercent = constraints_.MinWidthPercent();
    if (maxPercent > 0) totalMin = std::min(client * maxPercent / 100, totalMin);
    if (minPercent > 0) totalMax = std::max(client * minPercent / 100, totalMax);
    // What the other fixed columns leave of the area's limits.
    const int others = fixed - column.Width();
    const int high = std::min(totalMax - others, column.MaxWidth());
    const int low = std::max(totalMin - others, column.MinWidth());
    value = std::min(std::max(value, low), high);
    if (minPercent > 0) value = std::max(client * minPercent / 100 - others, value);
    if (maxPercent > 0) value = std::min(client * maxPercent / 100 - others, value);
    return value;
}

// Returns the signed change that really took place, which can be smaller than the one asked for.
// The new widths are planned in a work list first and reach the columns only at the end.
int TVTHeader::ResizeColumns(int change, TColumnIndex first, TColumnIndex last, TVTColumnOptions required) {
    if (change == 0) return 0;
    first = std::max(first, 0);
    last = std::min(last, columns_.Count() - 1);
    const bool growing = change > 0;
    const int direction = growing ? 1 : -1;
    struct TWork {
        TLazyTreeColumn* column;
        int width;
        int limit;
    };
    std::vector<TWork> work;
    for (TColumnIndex i = first; i <= last; ++i) {
        TLazyTreeColumn& c = columns_[i];
        // A column takes part only if it has all the required options; an empty set admits every
        // column in the range.
        if ((c.Options() * required) == required)
            work.push_back({&c, c.Width(), growing ? c.MaxWidth() : c.MinWidth()});
    }
    const auto room = [](const TWork& w) { return std::abs(w.limit - w.width); };
    int remaining = std::abs(change);
    while (remaining > 0) {
        int total = 0, count = 0;
        for (const TWork& w : work)
            if (room(w) > 0) {
                total += room(w);
                ++count;
            }
        // Re-scaling may press columns below their minimum: the widest gives way a tenth at a time.
        if (total < remaining && rescaling_ && !growing) {
            auto widest = std::max_element(work.begin(), work.end(),
                                           [](const TWork& a, const TWork& b) { return a.width < b.width; });
            if (widest != work.end() && widest->limit > 10) {
                // Only the limit in the work list drops, not the column's own minimum. Above 10, a
                // tenth is at least one pixel, so the loop gets on: 50 becomes 45, then 41. The
                // totals are then counted afresh.
                widest->limit -= widest->limit / 10;
                continue;
            }
        }
        if (count == 0) break;
        // What the columns have no room for is dropped here, otherwise the loop would go on
        // looking for places for it.
        remaining = std::min(remaining, total);
        // Whole pixels only: a change of 10 over three roomy columns gives 3 to each and leaves 1
        // for the pass below.
        const int share = remaining / count;
        for (TWork& w : work) {
            const int step = std::min(share, room(w));
            w.width += step * direction;
            remaining -= step;
        }
        // The pixels left over go one each, to columns that had none the last time, from the first
        // column when growing and from the last when shrinking.
        bool gave = true;
        while (remaining > 0 && gave) {
            gave = false;
            for (std::size_t n = 0; n < work.size() && remaining > 0; ++n) {
                TWork& w = work[growing ? n : work.size() - 1 - n];
                // extraPixel_ marks a column that holds a leftover pixel. Growing skips the marked
                // columns, and shrinking skips the unmarked, so pixels are taken back from where
                // they were given.
                if (room(w) == 0 || w.column->extraPixel_ == growing) continue;
                w.width += direction;
                w.column->extraPixel_ = growing;
                --remaining;
                gave = true;
            }
            if (remaining > 0 && !gave) {
                // A pass that placed nothing found only columns with the wrong mark or no room.
                // Flipping the marks opens the next round, provided some column still has room.
                for (TWork& w : work)
                    w.column->extraPixel_ = !w.column->extraPixel_;
                gave = std::any_of(work.begin(), work.end(), [&](const TWork& w) { return room(w) > 0; });
            }
        }
        if (share == 0 && !gave) break;
    }
    // While this is set, SetWidth leaves extraPixel_ alone; otherwise applying the plan would wipe
    // the marks just made.
    resizingColumns_ = true;
    TScopeExit done([this] { resizingColumns_ = false; });
    int applied = 0;
    for (const TWork& w : work) {
        const int before = w.column->Width();
        w.column->SetWidth(w.width);
        // The width is read back because SetWidth may limit the value, or refuse it for the
        // auto-sized column.
        applied += w.column->Width() - before;
    }
    return applied;
}

// Goes from the last position to the first, so the columns already restored lie after the current
// one and do not shift its left edge.
void TVTHeader::RestoreColumns() {
    for (int position = columns_.Count() - 1; position >= 0; --position) {
        const TColumnIndex index = columns_.ColumnFromPosition(static_cast<uint32_t>(position));
        TLazyTreeColumn& column = columns_[index];
        if (column.Visible() && column.Options().Contains(coResizable)) column.RestoreLastWidth();
    }
}

void TVTHeader::RescaleHeader() {
    ITreeHost* host = tree_.Host();
    if (loading_ || rescaling_ || !host || !host->HandleAllocated()) return;
    // Keeps the method from entering itself again, and makes SetWidth skip FixedColumnWidth and
    // the column's own limits while the percentages are enforced.
    rescaling_ = true;
    TScopeExit done([this] { rescaling_ = false; });
    SetHeight(height_);
    if (constraints_.MinHeightPercent() == 0 && constraints_.MaxHeightPercent() == 0) return;
    int fixed = 0;
    for (TColumnIndex i = 0; i < columns_.Count(); ++i) {
        TLazyTreeColumn& column = columns_[i];
        if (!column.Visible() || !column.Fixed()) continue;
        // An earlier rescale may have pressed the column below its minimum. It gets that back
        // first, and the percentages then judge the restored sum.
        if (column.Width() < column.MinWidth()) column.SetWidth(column.MinWidth());
        fixed += column.Width();
    }
    const int client = host->ClientWidth();
    const int low = client * constraints_.MinWidthPercent() / 100;
    const int high = client * constraints_.MaxWidthPercent() / 100;
    const TVTColumnOptions fixedVisible{coVisible, coFixed};
    // With a client width of 1000 and a maximum of 30 percent, high is 300, so fixed columns of
    // 360 together are asked to change by -60.
    if (constraints_.MaxWidthPercent() > 0 && fixed > high)
        ResizeColumns(high - fixed, 0, columns_.Count() - 1, fixedVisible);
    else if (constraints_.MinWidthPercent() > 0 && fixed < low)
        ResizeColumns(low - fixed, 0, columns_.Count() - 1, fixedVisible);
    columns_.UpdatePositions();
}

void TLazyTreeColumns::AnimatedResize(TColumnIndex index, int width) {
    if (!IsValidColumn(index)) return;
    TLazyTreeColumn& column = *items_[static_cast<std::size_t>(index)];
    width = std::clamp(width, column.MinWidth(), column.MaxWidth());
    if (width == column.Width()) return;
    ITreeHost* host = tree_.Host();
    const bool animate = host && host->HandleAllocated() && header_ &&
                         !header_->Options().Contains(hoDisableAnimatedResize) &&
                         !column.Options().Contains(coDisableAnimatedResize);
    if (animate) {
        // What lies right of the column (left of it, right to left) slides by the change, in equal
        // steps.
        const int step = (width - column.Width()) / kAnimationSteps;
        const int height = host->ClientHeight();
        const int left = ClientLeft(index), right = left + column.Width();
        const bool rightToLeft = tree_.UseRightToLeftAlignment();
        const TTreeRect area =
            rightToLeft ? TTreeRect{0, 0, step < 0 ? left - step : left, height}
                        : TTreeRect{step < 0 ? right + step : right, 0, host->ClientWidth(), height};
        // The header's sections beyond the column slide along; its own section takes the room between.
        header_->slidingColumn_ = index;
        // Runs at the end of the animated block, before SetWidth, so the header no longer counts a
        // slide on top of the new width.
        TScopeExit slid([this] {
            header_->slidingColumn_ = NoColumn;
            header_->slideAmount_ = 0;
        });
        for (int i = 1; step != 0 && i <= kAnimationSteps; ++i) {
            host->ScrollContent(rightToLeft ? -step : step, 0, area);
            header_->slideAmount_ = step * i;
            header_->Changed(false);
            // What the growing column uncovers shows the tree's colour until the column is painted
            // at its new width.
            if (step > 0)
                host->SetBlankArea(rightToLeft ? TTreeRect{left - step * i, 0, left, height}
                                               : TTreeRect{right, 0, right + step * i, height});
            host->UpdateWindow();
            ui::Clock().Sleep(kAnimationPause);
        }
        if (step > 0) host->SetBlankArea({});
    }
    // SetWidth still applies the header's rules, so a fixed column can end at another width than
    // the one animated.
    column.SetWidth(width);
}

// SetWidth stores the width it replaces, so a second call goes back again: 80 with a last width of
// 120 becomes 120 with a last width of 80.
void TLazyTreeColumn::RestoreLastWidth() {
    owner_.AnimatedResize(index_, lastWidth_);
}

// Fields are set directly, without the limits and notifications of SetWidth. Assigning to itself
// must stop early, as Clear would destroy the source.
void TLazyTreeColumns::Assign(const TLazyTreeColumns& source) {
    if (&source == this) return;
    Clear();
    for (const auto& from : source.items_) {
        TLazyTreeColumn& column = Add();
        column.width_ = from->width_;
        column.lastWidth_ = from->lastWidth_;
        column.minWidth_ = from->minWidth_;
        column.maxWidth_ = from->maxWidth_;
        column.options_ = from->options_;
        column.look_ = from->look_;
    }
    // Add has put the columns in index order. The source's order can replace that only now, when
    // every index in it has a column.
    positions_ = source.positions_;
    UpdatePositions();
}

// The columns come before the auto-size, main and sort columns, which refer to them by index.
// Rescaling comes last, when widths and constraints are both in place.
void TVTHeader::Assign(const TVTHeader& source) {
    if (&source == this) return;
    SetBackground(source.background_);
    columns_.Assign(source.columns_);
    SetAutoSizeIndex(source.autoSizeIndex_);
    font_.Assign(&source.font_);
    constraints_.Assign(source.constraints_);
    SetHeight(source.height_);
    SetMainColumn(source.MainColumn());
    SetOptions(source.options_);
    SetParentFont(source.parentFont_);
    popupMenu_ = source.popupMenu_;
    SetSortColumn(source.SortColumn());
    SetSortDirection(source.sortDirection_);
    SetStyle(source.style_);
    RescaleHeader();
}

} // namespace lazytree
