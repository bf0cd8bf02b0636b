/*
 * Expands and collapses nodes, one at a time or a whole branch. Each change of nsExpanded here
 * goes through ToggleNode, which asks the handlers, plays the animation, corrects total heights
 * and visibleCount_, and lastly scrolls or repaints. The states tsExpanding and tsCollapsing, set
 * around FullExpand and FullCollapse, keep the toggles made inside them from animating one by one.
 */
#include "lazytree/model/LazyTreeModel.h"
#include "lazytree/model/ScopeExit.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/controls/Clock.h"

#include <algorithm>
#include <cmath>

namespace lazytree {

void TLazyTreeModel::ToggleNode(PLazyNode node) {
    RTL_ASSERT_MSG(node, "Node must not be nil.");
    // A toggle from inside OnExpanding or OnCollapsing of the same node is ignored.
    if (node->States.Contains(nsToggling) || node->States.Contains(nsDeleting)) return;
    // Toggles of different nodes can nest, so only the outermost one takes tsToggling away again.
    const bool wasToggling = states_.Contains(tsToggling);
    DoStateChange({tsToggling});
    node->States.Include(nsToggling);
    TScopeExit toggled([this, node, wasToggling] {
        node->States.Exclude(nsToggling);
        if (!wasToggling) DoStateChange({}, {tsToggling});
    });

    bool allowed = true;
    int heightDelta = 0;
    const bool collapsing = node->States.Contains(nsExpanded);
    if (collapsing) {
        allowed = DoCollapsing(node);
        if (allowed) {
            // Plays before anything changes, while the total still includes the children. A node
            // 20 high with a total of 80 gives 60 to close.
            if (updateCount_ == 0 && !states_.Contains(tsCollapsing))
                AnimateToggle(node, false, static_cast<int>(node->TotalHeight) - node->NodeHeight);
            InvalidateCache(node); // while its children are still shown
            // The children are counted while nsExpanded is still set; expanding does the reverse
            // and counts them after setting it.
            if (IsFullyShown(node)) visibleCount_ -= CountVisibleChildren(node);
            // With false the value is the new total; with true, as in the expanding branch, it is
            // a change to the total.
            PropagateTotalHeight(node, node->NodeHeight, false);
            node->States.Exclude(nsExpanded);
            DoCollapsed(node);
            if (options_.AutoOptions.Contains(toAutoFreeOnCollapse) && node->ChildCount > 0) {
                // Counted anew at the next expansion.
                RemoveChildren(node);
                // RemoveChildren leaves no children, so the flag is set by hand; FullExpand, for
                // one, passes over nodes without it.
                node->States.Include(nsHasChildren);
            }
        }
    } else {
        allowed = DoExpanding(node);
        if (allowed) {
            EnsureInitialized(node);
            EnsureChildrenCounted(node);
            // A node without children after counting stays collapsed.
            if (node->ChildCount > 0 && !node->States.Contains(nsExpanded)) {
                InvalidateCache(node);
                for (PLazyNode child = node->FirstChild; child; child = child->NextSibling)
                    if (IsEffectivelyVisible(child)) heightDelta += static_cast<int>(child->TotalHeight);
                if ((updateCount_ == 0 || options_.PaintOptions.Contains(toChildrenAbove)) &&
                    !states_.Contains(tsExpanding) && !states_.Contains(tsPainting))
                    AnimateToggle(node, true, heightDelta);
                node->States.Include(nsExpanded);
                PropagateTotalHeight(node, heightDelta, true);
                if (IsFullyShown(node)) visibleCount_ += CountVisibleChildren(node);
                DoExpanded(node);
            }
        }
    }
    if (!allowed) {
        InvalidateNode(node);
        return;
    }
    if (updateCount_ > 0) {
        UpdateRanges();
    } else if (node->ChildCount > 0) {
        UpdateRanges();
        ScrollAfterToggle(node, !collapsing, heightDelta);
    } else {
        InvalidateNode(node);
    }
}

void TLazyTreeModel::AnimateToggle(PLazyNode node, bool expanding, int heightDelta) {
    if (!options_.AnimationOptions.Contains(toAnimatedToggle) || !HandleAllocated() || heightDelta <= 0)
        return;
    const TTreeRect r = GetDisplayRect(node, kNoColumn, false);
    if (r.IsEmpty() || r.Bottom <= 0 || r.Top >= ClientHeight()) return; // not in view
    const bool above = options_.PaintOptions.Contains(toChildrenAbove);
    // The rows that move: below the node, or above it when children are shown above.
    const TTreeRect area =
        above ? TTreeRect{0, 0, ClientWidth(), r.Top} : TTreeRect{0, r.Bottom, ClientWidth(), ClientHeight()};
    // No more steps than the moving area is high: 500 of children with 120 left below the node
    // give 120 steps.
    const int steps = std::min(heightDelta, std::max(area.Height(), 0));
    if (steps <= 0) return;
    // Expanding pushes the rows away from the node, collapsing pulls them back.
    const int direction = (expanding != above) ? 1 : -1;
    host_->UpdateWindow(); // the steps start from what the window shows now
    Animate(static_cast<uint32_t>(steps), animationDuration_, [&](uint32_t, uint32_t stepSize) {
        if (stepSize > 0) {
            host_->ScrollContent(0, direction * static_cast<int>(stepSize), area);
            host_->UpdateWindow();
        }
        return true;
    });
}

void TLazyTreeModel::Animate(uint32_t steps, uint32_t duration,
                             const std::function<bool(uint32_t step, uint32_t stepSize)>& callback) {
    if (states_.Contains(tsInAnimation) || duration == 0) return;
    DoStateChange({tsInAnimation});
    TScopeExit done([this] { DoStateChange({}, {tsCancelHintAnimation, tsInAnimation}); });
    // At least one pixel per step, and more when the distance exceeds the duration: 600 over 200
    // gives 200 steps of 3, while 100 over 200 gives 100 steps of 1, each lasting 2 ticks.
    uint32_t stepSize =
        static_cast<uint32_t>(std::lround(std::max(static_cast<double>(steps) / duration, 1.0)));
    uint32_t remaining = steps / stepSize;
    uint32_t next = 0;
    uint64_t left = duration;
    const ui::TClock& clock = ui::Clock();
    while (remaining > 0 && left > 0) {
        const uint64_t start = clock.Now();
        if (!callback(next, stepSize)) break;
        // Shares the remaining time evenly over the remaining steps, so a slow step shortens the
        // later ones.
        WaitUntil(start + left / remaining);
        const uint64_t elapsed = clock.Now() - start;
        if (elapsed > left) {
            left = 0;
            remaining = 0;
        } else {
            left -= elapsed;
            --remaining;
        }
        // Steps that would take no time grow instead.
        while (remaining > 0 && left / remaining == 0) {
            // With 10 ticks left and 30 steps to go, the size grows from 1 to 2 and 5 steps
            // remain, each with 2 ticks to spend. When no time is left, remaining becomes 0 and
            // the loop ends.
            ++stepSize;
            remaining = static_cast<uint32_t>(left / stepSize);
        }
        next = steps - remaining * stepSize;
    }
    callback(0, 0);
}

void TLazyTreeModel::WaitUntil(uint64_t tick) {
    // The clock's own sleep: a test's manual clock moves on instead.
    if (const uint64_t now = ui::Clock().Now(); now < tick) ui::Clock().Sleep(static_cast<uint32_t>(tick - now));
}

void TLazyTreeModel::ScrollAfterToggle(PLazyNode node, bool expanded, int heightDelta) {
    bool invalidateAll = false;
    if (!states_.Contains(tsPainting) && !states_.Contains(tsExpanding)) {
        const bool autoScroll = options_.AutoOptions.Contains(toAutoScrollOnExpand);
        const bool childrenAbove = options_.PaintOptions.Contains(toChildrenAbove);
        if (!expanded || (!autoScroll && !childrenAbove)) {
            invalidateAll = true;
        } else if (childrenAbove) {
            if (heightDelta <= ClientHeight() || !autoScroll) {
                // The new rows above pushed the node down by heightDelta; lowering the offset as
                // much keeps it where it was.
                SetOffsetY(offsetY_ - heightDelta);
            } else {
                const TTreeRect r = GetDisplayRect(node, kNoColumn, false);
                if (r.Height() <= ClientHeight())
                    ApplyScrollOffset(offsetX_, offsetY_ - (r.Top - heightDelta));
                else
                    ApplyScrollOffset(offsetX_, offsetY_ + ClientHeight() - r.Bottom);
            }
            invalidateAll = true;
        } else {
            const TTreeRect r = GetDisplayRect(node, kNoColumn, false);
            // For a branch that ends within the window, its last visible row is enough to bring
            // into view. Otherwise the node goes to the top: at 300 with a total height of 500 it
            // would reach 800 in a window of 600, so the offset drops by 300.
            if (r.Top + static_cast<int64_t>(node->TotalHeight) <= ClientHeight()) {
                ScrollIntoView(GetLastVisible(node), false);
            } else {
                SetOffsetY(offsetY_ - r.Top);
                invalidateAll = true;
            }
        }
    }
    UpdateScrollBars();
    if (invalidateAll) {
        if (HandleAllocated()) host_->Invalidate(nullptr);
    } else {
        InvalidateToBottom(node);
    }
}

void TLazyTreeModel::SetExpanded(PLazyNode node, bool value) {
    // ToggleNode only flips the state, so a node already as wanted must not reach it.
    if (node && node != root_ && Expanded(node) != value) ToggleNode(node);
}

void TLazyTreeModel::FullExpand(PLazyNode node) {
    // root_ counts itself, so a total below 2 means an empty tree.
    if (root_->TotalCount < 2) return;
    DoStateChange({tsExpanding});
    BeginUpdate();
    TScopeExit ended([this] {
        EndUpdate();
        DoStateChange({}, {tsExpanding});
    });
    PLazyNode stop = nullptr;
    PLazyNode run = node;
    if (node && node != root_) {
        // Finds the first node after the branch: the next sibling of the node or of its nearest
        // ancestor that has one. If none has, stop is null and the walk goes to the end of the
        // tree. GetNext runs after each toggle, so children created by it are visited too.
        for (PLazyNode up = node; !stop && up != root_; up = up->Parent)
            stop = up->NextSibling;
        EnsureInitialized(run);
    } else {
        run = GetFirst();
    }
    // Only nodes that can have children are asked: leaves would stay collapsed anyway.
    for (; run && run != stop; run = GetNext(run))
        if (!run->States.Contains(nsExpanded) && run->States.Contains(nsHasChildren)) ToggleNode(run);
}

void TLazyTreeModel::FullCollapse(PLazyNode node) {
    if (root_->TotalCount < 2) return;
    if (node == root_) node = nullptr;
    DoStateChange({tsCollapsing});
    BeginUpdate();
    TScopeExit ended([this] {
        EndUpdate();
        DoStateChange({}, {tsCollapsing});
    });
    const auto qualifies = [](PLazyNode n) {
        return n->States.Contains(nsExpanded) && n->States.Contains(nsHasChildren);
    };
    // Backwards, so that a node is collapsed after its descendants.
    for (PLazyNode run = GetLastVisibleNoInit(node, true, true); run && run != node;) {
        PLazyNode previous = GetPreviousNoInit(run);
        if (qualifies(run)) ToggleNode(run);
        run = previous;
    }
    // The loop stops at the node itself, so it is collapsed last, after its branch.
    if (node && qualifies(node)) ToggleNode(node);
}

} // namespace lazytree
