/*
 * Stores the tree's options and metrics and does the follow-up work each change calls for. A
 * setter that affects display or selection returns early when the value is unchanged, then stores
 * it before acting, since the helpers read the stored options. The follow-up ranges from a plain
 * repaint to clearing the selection or recounting heights and rebuilding the position cache.
 */
#include "lazytree/model/LazyTreeModel.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/widgets/Themes.h"

namespace lazytree {

namespace {

// True when the member was switched either way; other differences between the sets do not count.
template <class TSet, class E>
bool Toggled(const TSet& oldSet, const TSet& newSet, E member) {
    return oldSet.Contains(member) != newSet.Contains(member);
}

} // namespace

void TLazyTreeModel::InvalidateWindow() {
    if (HandleAllocated()) host_->Invalidate(nullptr);
}

void TLazyTreeModel::SetPaintOptions(TVTPaintOptions value) {
    const TVTPaintOptions old = options_.PaintOptions;
    if (value == old) return;
    options_.PaintOptions = value;
    if (Toggled(old, value, toThemeAware) || Toggled(old, value, toUseExplorerTheme)) {
        ApplyThemes();
    } else if (Toggled(old, value, toShowHiddenNodes)) {
        // Filtered nodes come and go: their heights count only where they are shown, so the totals and
        // the visible count are recounted rather than adjusted per filtered node.
        BeginUpdate();
        // The recount and the cache reset belong together, as cached tops are sums of node
        // heights. EndUpdate then revalidates the cache and repaints, hence the early return.
        RecountHeightsAndVisible();
        InvalidateCache();
        EndUpdate();
        return;
    }
    InvalidateWindow();
}

void TLazyTreeModel::ApplyThemes() {
    // The option alone is not enough: tsUseThemes is also left when the platform has themes
    // disabled.
    if (options_.PaintOptions.Contains(toThemeAware) && ui::ThemesEnabled())
        DoStateChange({tsUseThemes});
    else
        DoStateChange({}, {tsUseThemes});
}

void TLazyTreeModel::SetAnimationOptions(TVTAnimationOptions value) {
    options_.AnimationOptions = value;
}

void TLazyTreeModel::SetAnimationDuration(uint32_t milliseconds) {
    animationDuration_ = milliseconds;
    // The duration doubles as a switch: 0 turns toAnimatedToggle off, any other value turns it on.
    if (milliseconds == 0)
        options_.AnimationOptions.Exclude(toAnimatedToggle);
    else
        options_.AnimationOptions.Include(toAnimatedToggle);
}

void TLazyTreeModel::SetScrollBarStyle(TScrollBarStyle value) {
    // No style is stored; sbmRegular is the one value that passes the assertion.
    RTL_ASSERT_MSG(value == sbmRegular, "Flat scrollbars styles are disabled. Enable UseFlatScrollbars "
                                        "in VTConfig.inc forflat scrollbar support.");
}

void TLazyTreeModel::SetAutoOptions(TVTAutoOptions value) {
    const TVTAutoOptions old = options_.AutoOptions;
    if (value == old) return;
    options_.AutoOptions = value;
    if (Toggled(old, value, toAutoSpanColumns)) InvalidateWindow();
}

void TLazyTreeModel::SetSelectionOptions(TVTSelectionOptions value) {
    const TVTSelectionOptions old = options_.SelectionOptions;
    if (value == old) return;
    options_.SelectionOptions = value;
    const auto newlySet = [&](TVTSelectionOption option) {
        return value.Contains(option) && !old.Contains(option);
    };
    // A selection made under the old rules may not fit the new ones. Dropping a constraint keeps
    // the selection, since it only allows more; switching toMultiSelect clears it in both
    // directions.
    if (Toggled(old, value, toMultiSelect) || newlySet(toLevelSelectConstraint) ||
        newlySet(toSiblingSelectConstraint))
        UnselectAll();
}

void TLazyTreeModel::SetMiscOptions(TVTMiscOptions value) {
    const TVTMiscOptions old = options_.MiscOptions;
    if (value == old) return;
    options_.MiscOptions = value;
    if (Toggled(old, value, toCheckSupport)) InvalidateWindow();
}

void TLazyTreeModel::RecountHeightsAndVisible() {
    // Totals restart from each node's own height before they are summed, otherwise old child
    // heights would be counted again.
    root_->TotalHeight = root_->NodeHeight;
    for (PLazyNode node = GetFirstNoInit(); node; node = GetNextNoInit(node))
        node->TotalHeight = node->NodeHeight;
    RecomputeTotalHeights(root_);
    visibleCount_ = 0;
    for (PLazyNode node = GetFirstVisibleNoInit(); node; node = GetNextVisibleNoInit(node))
        ++visibleCount_;
}

void TLazyTreeModel::SetDefaultNodeHeight(int value) {
    if (value == 0) value = kDefaultNodeHeight;
    if (value == defaultNodeHeight_) return;
    DoStateChange({tsNeedScale});
    const int difference = value - defaultNodeHeight_;
    // The hidden root's height follows the default, so both its fields move by the difference:
    // from 18 to 24 adds 6. The signed 64-bit step lets a smaller default subtract properly.
    root_->TotalHeight = static_cast<uint32_t>(static_cast<int64_t>(root_->TotalHeight) + difference);
    root_->NodeHeight = static_cast<uint16_t>(root_->NodeHeight + difference);
    defaultNodeHeight_ = value;
    InvalidateCache();
    // Inside a bracket the cache and scroll bars are left to EndUpdate.
    if (updateCount_ == 0 && HandleAllocated()) {
        ValidateCache();
        UpdateScrollBars();
        ScrollIntoView(focusedNode_, options_.SelectionOptions.Contains(toCenterScrollIntoView));
        InvalidateWindow();
    }
}

void TLazyTreeModel::SetIndent(int value) {
    if (value == indent_) return;
    indent_ = value;
    if (updateCount_ == 0 && HandleAllocated()) {
        // Indentation is part of the content width, so the horizontal range may change; tops do
        // not, and the cache stays.
        UpdateScrollBars();
        InvalidateWindow();
    }
}

void TLazyTreeModel::SetMargin(int value) {
    if (value == margin_) return;
    margin_ = value;
    InvalidateWindow();
}

void TLazyTreeModel::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    // Alignment only moves content within its cell, so a repaint is enough.
    InvalidateWindow();
}

} // namespace lazytree
