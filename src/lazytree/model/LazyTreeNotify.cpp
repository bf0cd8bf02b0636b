/*
 * Collects changes to the tree and reports them in batches. BeginUpdate and EndUpdate nest through
 * updateCount_; while it is above zero, Change and StructureChange only record a pending state,
 * the latest node and a reason, and the outermost EndUpdate delivers them. Outside a bracket they
 * are delivered at once, or through a timer when changeDelay_ is set and tsSynchMode is not. The
 * states_ set is changed here through DoStateChange, which tells the handler first. The
 * invalidation methods request no repaint within a bracket, because its end repaints the whole
 * window.
 */
#include "lazytree/model/LazyTreeModel.h"
#include "lazytree/model/ScopeExit.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/controls/Timers.h"

namespace lazytree {

void TLazyTreeModel::BeginUpdate() {
    // Only the outermost call turns drawing off; nested ones just report usUpdate.
    if (updateCount_ > 0) {
        DoUpdating(usUpdate);
    } else {
        DoUpdating(usBegin);
        if (HandleAllocated()) host_->SetRedraw(false);
    }
    ++updateCount_;
    DoStateChange({tsUpdating});
}

void TLazyTreeModel::EndUpdate() {
    if (updateCount_ > 0) --updateCount_;
    // tsUpdating is left below, so the closing work runs once per bracket, and a call with no open
    // bracket skips it.
    if (updateCount_ == 0 && states_.Contains(tsUpdating)) {
        if (states_.Contains(tsUpdateHiddenChildrenNeeded)) {
            UpdateAllHiddenChildrenFlags();
            DoStateChange({}, {tsUpdateHiddenChildrenNeeded});
        }
        DoStateChange({}, {tsUpdating});
        PackSelection();
        // Every change of the bracket has cut the position cache at its node already; the rest is
        // built in the background.
        ValidateCache();
        UpdateScrollBars();
        // The redraw comes back even when a change handler raises.
        TScopeExit redraw([this] {
            // Runs when the block is left, after the sort on either path, so the repaint shows the
            // final order.
            if (HandleAllocated()) {
                host_->SetRedraw(true);
                host_->Invalidate(nullptr);
            }
        });
        try {
            // updateCount_ is already zero here, so a Change made by the structure handler may
            // start the timer; DoChange then kills it and reports at once.
            if (states_.Contains(tsStructureChangePending))
                DoStructureChange(lastStructureChangeNode_, lastStructureChangeReason_);
            if (states_.Contains(tsChangePending)) DoChange(lastChangedNode_);
        } catch (...) {
            // What the bracket added is sorted whatever a handler did; a guard could not let a
            // raising comparison through.
            AutoSort(nullptr, true);
            throw;
        }
        AutoSort(nullptr, true);
    }
    DoUpdating(updateCount_ == 0 ? usEnd : usUpdate);
}

void TLazyTreeModel::AccumulateChange(bool structure, PLazyNode node, TChangeReason reason) {
    if (structure) {
        // Killing the running timer restarts the delay, so a burst of changes ends in one report
        // after the last of them.
        if (states_.Contains(tsStructureChangePending)) {
            ui::Timers().KillTimer(this, StructureChangeTimer);
        } else {
            DoStateChange({tsStructureChangePending});
        }
        lastStructureChangeNode_ = node;
        // The first real reason is kept; a second one, even an equal one, turns it into
        // crAccumulated.
        if (lastStructureChangeReason_ == crIgnore)
            lastStructureChangeReason_ = reason;
        else if (reason != crIgnore)
            lastStructureChangeReason_ = crAccumulated;
    } else {
        if (states_.Contains(tsChangePending)) {
            ui::Timers().KillTimer(this, ChangeTimer);
        } else {
            DoStateChange({tsChangePending});
        }
        lastChangedNode_ = node;
    }
}

void TLazyTreeModel::Change(PLazyNode node) {
    AccumulateChange(false, node, crIgnore);
    if (updateCount_ > 0) return;
    if (changeDelay_ == 0 || states_.Contains(tsSynchMode))
        DoChange(node);
    else
        StartTimer(ChangeTimer, changeDelay_);
}

void TLazyTreeModel::StructureChange(PLazyNode node, TChangeReason reason) {
    AccumulateChange(true, node, reason);
    if (updateCount_ > 0) return;
    if (changeDelay_ == 0 || states_.Contains(tsSynchMode))
        DoStructureChange(node, reason);
    else
        StartTimer(StructureChangeTimer, changeDelay_);
}

void TLazyTreeModel::DoChange(PLazyNode node) {
    ui::Timers().KillTimer(this, ChangeTimer);
    if (OnChange) OnChange(*this, node);
    // Cleared after the handler returns, so the change still counts as pending while the handler
    // runs.
    DoStateChange({}, {tsChangePending});
    lastChangedNode_ = nullptr;
}

void TLazyTreeModel::DoStructureChange(PLazyNode node, TChangeReason reason) {
    ui::Timers().KillTimer(this, StructureChangeTimer);
    if (OnStructureChange) OnStructureChange(*this, node, reason);
    DoStateChange({}, {tsStructureChangePending});
    lastStructureChangeNode_ = nullptr;
    lastStructureChangeReason_ = crIgnore;
}

void TLazyTreeModel::StartTimer(int id, uint32_t milliseconds) {
    ui::Timers().SetTimer(this, id, milliseconds, [this, id] { TimerFired(id); });
}

void TLazyTreeModel::TimerFired(int id) {
    switch (id) {
    case ChangeTimer:
        DoChange(lastChangedNode_);
        break;
    case StructureChangeTimer:
        DoStructureChange(lastStructureChangeNode_, lastStructureChangeReason_);
        break;
    case ScrollTimer:
        if (states_.Contains(tsScrollPending)) {
            // The first tick after the delay: from now on every interval, where the mouse is now.
            StartTimer(ScrollTimer, autoScrollInterval_);
            DoStateChange({tsScrolling}, {tsScrollPending});
            if (host_) {
                const TTreePoint p = host_->CursorPos();
                scrollDirections_ = DetermineScrollDirections(p.X, p.Y);
            }
        }
        // The first tick scrolls too, using the directions determined just above.
        DoTimerScroll();
        break;
    case SearchTimer:
        EndIncrementalSearch();
        break;
    default:
        break;
    }
}

void TLazyTreeModel::DoStateChange(TLazyTreeStates enter, TLazyTreeStates leave) {
    if (OnStateChange) {
        // The handler hears only of real differences, before states_ changes: with {A} set,
        // entering {A, B} and leaving {C} reports B alone. A state in both sets ends up left.
        const TLazyTreeStates realEnter = enter - states_;
        const TLazyTreeStates realLeave = states_ * leave;
        if (!(realEnter + realLeave).Empty()) OnStateChange(*this, realEnter, realLeave);
    }
    states_ = (states_ + enter) - leave;
}

void TLazyTreeModel::BeginOperation() {
    // Operations nest; only the outermost one resets the canceled flag.
    if (operationCount_++ == 0) operationCanceled_ = false;
}

void TLazyTreeModel::EndOperation() {
    RTL_ASSERT_MSG(operationCount_ > 0, "EndOperation must not be called when no operation in progress.");
    --operationCount_;
}

void TLazyTreeModel::InvalidateNode(PLazyNode node) {
    // Called even inside an update bracket, where the repaint below is skipped.
    if (node && node != root_) NodeInvalidated(node);
    if (updateCount_ > 0 || !HandleAllocated() || !node || node == root_) return;
    const TTreeRect r = GetDisplayRect(node, kNoColumn, false);
    if (!r.IsEmpty()) host_->Invalidate(&r);
}

void TLazyTreeModel::InvalidateToBottom(PLazyNode node) {
    if (updateCount_ > 0 || !HandleAllocated()) return;
    if (!node || node == root_) {
        host_->Invalidate(nullptr);
        return;
    }
    // Checked before GetDisplayRect, which would initialize the node as a side effect.
    if (!node->States.Contains(nsInitialized) || !IsEffectivelyVisible(node)) return;
    TTreeRect r = GetDisplayRect(node, kNoColumn, false);
    if (r.IsEmpty() || r.Top >= ClientHeight()) return;
    // Children shown above lie over their parent, so the area starts higher: top 200, height 20
    // and total height 80 give 100.
    if (options_.PaintOptions.Contains(toChildrenAbove) && node->States.Contains(nsExpanded))
        r.Top -= node->NodeHeight + static_cast<int>(node->TotalHeight);
    r.Bottom = ClientHeight();
    host_->Invalidate(&r);
}

} // namespace lazytree
