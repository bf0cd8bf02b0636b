/*
 * Creates, initialises, links, unlinks and frees the nodes of the tree, and keeps the totals,
 * heights, visible count and child indexes in step with each change. Nodes come to life on demand:
 * InitNode asks the application for a node's states, and InitChildren asks for its child count and
 * resizes the list. Removal runs the other way, with RemoveNode clearing the subtree through
 * RemoveChildren, then detaching the node with DisconnectNode and freeing it with DoFreeNode. The
 * two removal methods call each other, and nsClearing on a parent and nsDeleting on its children
 * tell the inner calls which bookkeeping the outer call does in one go. A raised updateCount_ puts
 * off repainting and scroll bar updates.
 */
#include "lazytree/model/LazyTreeError.h"
#include "lazytree/model/LazyTreeModel.h"
#include "lazytree/model/ScopeExit.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cstring>

namespace lazytree {

void RaiseTreeError(const std::string& message, int helpContext) {
    throw ELazyTreeError(message, helpContext);
}

// Appends one node and returns it, or null when the tree is read-only. A null parent means the
// root.
PLazyNode TLazyTreeModel::AddChild(PLazyNode parent, void* userData) {
    if (ReadOnly()) return nullptr;
    // The user pointer needs its room: checked before anything is added.
    if (userData && nodeDataSize_ < kUserPointerSize)
        RaiseTreeError(SCannotSetUserData, hcTFCannotSetUserData);
    if (!parent) parent = root_;
    EnsureInitialized(parent);
    {
        // Counted as updating, without the OnUpdating events of a bracket.
        ++updateCount_;
        // The guard lowers the count even if resizing throws. It also ends before the check of
        // updateCount_ below, so that check sees only brackets opened by callers.
        TScopeExit quiet([this] { --updateCount_; });
        ResizeChildList(parent, parent->ChildCount + 1);
    }
    parent->States.Exclude(nsAllChildrenHidden);
    // ResizeChildList was asked for one more child, and the new one is the last in the list.
    PLazyNode result = parent->LastChild;
    if (userData) {
        std::memcpy(GetNodeData(result), &userData, sizeof userData);
        // Makes DoFreeNode call OnFreeNode even if this node is never initialised, so the
        // application gets the chance to release what the pointer refers to.
        result->States.Include(nsFreeNotifyRequired);
    }
    if (updateCount_ == 0) {
        if (states_.Contains(tsStructureChangePending)) DoStructureChange(ReportedNode(parent), crChildAdded);
        AutoSort(parent, false);
        InvalidateToBottom(parent);
        UpdateScrollBars();
    }
    return result;
}

// Asks the application for the initial states and applies them. The answers only add states: on a
// repeated call, a disabled, multiline or has-children flag set earlier stays even if the handler
// no longer names it.
void TLazyTreeModel::InitNode(PLazyNode node) {
    // Set first, so that the handler may call back into the tree for this node.
    node->States.Include(nsInitialized);
    TLazyNodeInitStates initStates;
    DoInitNode(ReportedNode(node->Parent), node, initStates);
    if (initStates.Contains(ivsDisabled)) node->States.Include(nsDisabled);
    if (initStates.Contains(ivsHasChildren)) node->States.Include(nsHasChildren);
    if (initStates.Contains(ivsSelected)) InternalAddToSelection(node);
    if (initStates.Contains(ivsMultiline)) node->States.Include(nsMultiline);
    const bool wantExpanded = initStates.Contains(ivsExpanded);
    if (node->States.Contains(nsExpanded) == wantExpanded) return;
    if (wantExpanded) {
        // Coming to life expanded is no toggle of the user's: the view stays where it is. (Scrolling
        // after it would bring the next nodes into view, which come to life expanded in turn, and so
        // on through the whole tree.)
        const bool nested = states_.Contains(tsExpanding);
        // The flag is raised and cleared only by the outermost expansion. If a nested one cleared
        // it, the rest of the outer toggle would run without it.
        if (!nested) DoStateChange({tsExpanding});
        TScopeExit done([this, nested] {
            if (!nested) DoStateChange({}, {tsExpanding});
        });
        ToggleNode(node);
    } else if (node->States.Contains(nsHasChildren))
        InitChildren(node); // expanded from an earlier life: count again
}

// The handler receives the current count, so leaving it alone keeps the number of children. The
// root is skipped, since its children are not counted through the application.
void TLazyTreeModel::InitChildren(PLazyNode node) {
    if (!node || node == root_ || !node->States.Contains(nsHasChildren)) return;
    uint32_t count = node->ChildCount;
    DoInitChildren(node, count);
    if (count > 0) {
        ResizeChildList(node, count);
    } else {
        RemoveChildren(node, false);
        // Without this the node would still claim children with a count of 0, and
        // EnsureChildrenCounted would ask the application again on each visit.
        node->States.Exclude(nsHasChildren);
    }
}

void TLazyTreeModel::EnsureInitialized(PLazyNode node) {
    if (node && !node->States.Contains(nsInitialized)) InitNode(node);
}

// nsHasChildren together with a count of 0 is the mark for "has children, not yet counted". Any
// other combination needs no call.
void TLazyTreeModel::EnsureChildrenCounted(PLazyNode node) {
    if (node && node != root_ && node->States.Contains(nsHasChildren) && node->ChildCount == 0)
        InitChildren(node);
}

// Frees the node and its whole subtree, so pointers to either are invalid afterwards. Null, the
// root and a read-only tree are ignored. Pass reindex as false only if a later removal under the
// same parent renumbers the siblings.
void TLazyTreeModel::RemoveNode(PLazyNode node, bool reindex) {
    if (!node || node == root_ || ReadOnly()) return;
    RTL_ASSERT_MSG(!states_.Contains(tsIterating),
                   "Deleting nodes during tree iteration leads to invalid pointers.");
    PLazyNode parent = node->Parent;
    InvalidateCache(node); // before any of its subtree is freed
    // While RemoveChildren empties the parent, the structure report for each child is left out;
    // RemoveChildren reports once for the parent at its end.
    const bool parentClearing = parent->States.Contains(nsClearing);
    if (!parentClearing) StructureChange(ReportedNode(parent), crChildDeleted);
    const int oldX = offsetX_, oldY = offsetY_;
    if (node->States.Contains(nsSelected)) {
        if (updateCount_ > 0) {
            InternalRemoveFromSelection(node);
        } else {
            // tsSynchMode is switched off again only if it was off before, so a caller that
            // already set it keeps it.
            const bool synch = states_.Contains(tsSynchMode);
            DoStateChange({tsSynchMode});
            RemoveFromSelection(node);
            if (!synch) DoStateChange({}, {tsSynchMode});
            InvalidateToBottom(parent);
        }
    } else {
        InvalidateToBottom(parent);
    }
    if (states_.Contains(tsHint)) DoStateChange({}, {tsHint});
    // The subtree goes first, while the node is still linked and its ancestors can be reached for
    // the totals. For a node with 4 descendants, this step brings its total from 5 to 1, and
    // DisconnectNode then takes the last 1 from the parents.
    RemoveChildren(node, false);
    DisconnectNode(node, false, reindex);
    DoFreeNode(node);
    if (!parentClearing) {
        UpdateHiddenChildrenFlag(parent);
        if (updateCount_ == 0) {
            UpdateScrollBars();
            if ((oldX != offsetX_ || oldY != offsetY_) && host_) host_->Invalidate(nullptr);
        }
    }
}

// Removes all children of a node, or of the root for null. With resetHasChildren false the node
// goes on claiming children while its count is 0, so EnsureChildrenCounted will ask for them
// again.
void TLazyTreeModel::RemoveChildren(PLazyNode node, bool resetHasChildren) {
    if (!node) node = root_;
    if (!node->FirstChild || ReadOnly()) return;
    RTL_ASSERT_MSG(!states_.Contains(tsIterating),
                   "Deleting nodes during tree iteration leads to invalid pointers.");
    InvalidateCache(node->FirstChild);
    {
        ++updateCount_;
        TScopeExit quiet([this] { --updateCount_; });
        // Worked out once before the loop, because the node loses nsExpanded afterwards and the
        // count of visible nodes must be lowered by what was displayed until now.
        const bool parentVisible = node == root_ || (IsFullyShown(node) && node->States.Contains(nsExpanded));
        node->States.Include(nsClearing);
        // Runs from last to first. The previous sibling is saved before the child is freed, and
        // its NextSibling is cut so that a walk over the remaining list cannot run into freed
        // memory.
        for (PLazyNode child = node->LastChild; child;) {
            PLazyNode previous = child->PrevSibling;
            // Lowered for this child alone; RemoveNode calls RemoveChildren for its subtree, which
            // lowers the count for the levels below.
            if (parentVisible && IsEffectivelyVisible(child)) --visibleCount_;
            child->States.Include(nsDeleting);
            if (previous) previous->NextSibling = nullptr;
            RemoveNode(child, true);
            child = previous;
        }
        node->States.Exclude(nsClearing);
        if (resetHasChildren) node->States.Exclude(nsHasChildren);
        if (node != root_) node->States.Exclude(nsExpanded);
        // DisconnectNode returns early for children marked nsDeleting, so the count and both end
        // links still describe the old list and are reset here together.
        node->ChildCount = 0;
        node->FirstChild = nullptr;
        node->LastChild = nullptr;
        // A node that is itself being deleted sets its own totals without telling its ancestors.
        // The call that began the removal corrects them once, by setting its node's total to 1 for
        // the node alone.
        if (node == root_ || node->States.Contains(nsDeleting)) {
            // An empty tree has the range of its root alone, as after construction.
            node->TotalCount = 1;
            node->TotalHeight = node->NodeHeight;
        } else {
            PropagateTotalCount(node, 1, false);
            PropagateTotalHeight(node, node->NodeHeight, false);
        }
    }
    // Nested calls and calls inside an update bracket skip this, so only the outermost removal
    // repaints. If the scroll offset moved, everything on screen shifted and the whole view is
    // redrawn.
    if (updateCount_ == 0) {
        PackSelection();
        const int oldX = offsetX_, oldY = offsetY_;
        UpdateScrollBars();
        if (oldX != offsetX_ || oldY != offsetY_)
            host_ ? host_->Invalidate(nullptr) : void();
        else
            InvalidateToBottom(node);
    }
    StructureChange(ReportedNode(node), crChildDeleted);
}

void TLazyTreeModel::RemoveSelectedNodes() {
    if (selection_.empty() || ReadOnly()) return;
    BeginUpdate();
    TScopeExit ended([this] { EndUpdate(); });
    // Resolving matters here: a selected node below another selected one is freed with it, and
    // listing both would leave a dangling pointer in the vector.
    const std::vector<PLazyNode> nodes = GetSortedSelection(true);
    for (std::size_t i = nodes.size(); i-- > 0;) {
        // Going backwards, only the last removal in a run of entries with the same parent
        // renumbers. Removing the children at 1, 3 and 5 renumbers once, at 1, and the siblings at
        // 2 and 4 become 1 and 2. Both parents are read before the node is freed.
        const bool reindex = i == 0 || nodes[i]->Parent != nodes[i - 1]->Parent;
        RemoveNode(nodes[i], reindex);
    }
}

void TLazyTreeModel::Clear() {
    if (ReadOnly()) return;
    BeginUpdate();
    TScopeExit ended([this] { EndUpdate(); });
    UnselectAll();
    // Cleared before the nodes are freed, so DisconnectNode finds no focused node among them and
    // does not enter its focus branch.
    focusedNode_ = nullptr; // forgotten without focus events
    lastChangedNode_ = nullptr;
    rangeAnchor_ = nullptr;
    RemoveChildren(root_, true);
    offsetX_ = 0;
    offsetY_ = 0;
}

// Turns the node back into an uninitialised one that keeps its place in the tree. Dropping
// nsInitialized and nsHasChildren makes the next EnsureInitialized ask the application afresh,
// including whether there are children. Null or the root clears the whole tree.
void TLazyTreeModel::ResetNode(PLazyNode node) {
    if (!node || node == root_) {
        Clear();
        return;
    }
    DoReset(node);
    RemoveChildren(node, false);
    for (auto s :
         {nsInitialized, nsChecking, nsCutOrCopy, nsDeleting, nsExpanded, nsHasChildren, nsHeightMeasured})
        node->States.Exclude(s);
    InvalidateNode(node);
}

// Asks the application again at once, even if the node is already initialised, and keeps its
// existing children. ResetNode, in contrast, drops them and waits for the next use.
void TLazyTreeModel::ReinitNode(PLazyNode node, bool recursive) {
    if (!node || node == root_) return;
    for (auto s : {nsChecking, nsCutOrCopy, nsDeleting, nsHeightMeasured})
        node->States.Exclude(s);
    InitNode(node);
    if (recursive) ReinitChildren(node, true);
}

void TLazyTreeModel::ReinitChildren(PLazyNode node, bool recursive) {
    if (!node) node = root_;
    // The child count is asked for again before the loop, so the walk covers children just added
    // and misses those just dropped. For the root this call does nothing and the existing
    // top-level nodes are used.
    InitChildren(node);
    for (PLazyNode child = node->FirstChild; child; child = child->NextSibling)
        ReinitNode(child, recursive);
}

void TLazyTreeModel::InitializeChildren(PLazyNode node, bool recursive) {
    if (!node) node = root_;
    EnsureChildrenCounted(node);
    for (PLazyNode child = node->FirstChild; child; child = child->NextSibling)
        InitializeSubtree(child, recursive);
}

// Calls itself through InitializeChildren when recursive. This creates the whole subtree and ends
// only where the application reports no more children, which can be costly on a large lazy tree.
void TLazyTreeModel::InitializeSubtree(PLazyNode node, bool recursive) {
    EnsureInitialized(node);
    if (recursive) InitializeChildren(node, true);
}

// Links a detached node, with whatever subtree it carries, at the given place. Its old parent and
// sibling links are overwritten, so it must have been taken out by DisconnectNode or be new. The
// insert modes use the destination as a sibling, the others as the parent.
void TLazyTreeModel::ConnectNode(PLazyNode node, PLazyNode destination, TVTNodeAttachMode mode) {
    if (mode == amNoWhere) return;
    InterruptValidation(); // before any link changes under the worker's walk
    if (!destination) destination = root_;
    PLazyNode parent = (mode == amInsertBefore || mode == amInsertAfter) ? destination->Parent : destination;
    switch (mode) {
    case amInsertBefore:
        node->PrevSibling = destination->PrevSibling;
        node->NextSibling = destination;
        if (destination->PrevSibling)
            destination->PrevSibling->NextSibling = node;
        else
            parent->FirstChild = node;
        destination->PrevSibling = node;
        // The new node takes over the destination's index, and the destination and all after it
        // move up by one. Inserting before index 2 of 0 to 3 gives the new node 2 and turns the
        // old 2 and 3 into 3 and 4.
        node->Index = destination->Index;
        for (PLazyNode run = destination; run; run = run->NextSibling)
            ++run->Index;
        break;
    case amInsertAfter:
        node->PrevSibling = destination;
        node->NextSibling = destination->NextSibling;
        if (destination->NextSibling)
            destination->NextSibling->PrevSibling = node;
        else
            parent->LastChild = node;
        destination->NextSibling = node;
        node->Index = destination->Index + 1;
        for (PLazyNode run = node->NextSibling; run; run = run->NextSibling)
            ++run->Index;
        break;
    case amAddChildFirst: {
        node->PrevSibling = nullptr;
        node->NextSibling = parent->FirstChild;
        if (parent->FirstChild)
            parent->FirstChild->PrevSibling = node;
        else
            parent->LastChild = node;
        parent->FirstChild = node;
        uint32_t index = 0;
        for (PLazyNode run = node; run; run = run->NextSibling)
            run->Index = index++;
        break;
    }
    default: // amAddChildLast
        node->NextSibling = nullptr;
        node->PrevSibling = parent->LastChild;
        node->Index = parent->LastChild ? parent->LastChild->Index + 1 : 0;
        if (parent->LastChild)
            parent->LastChild->NextSibling = node;
        else
            parent->FirstChild = node;
        parent->LastChild = node;
        break;
    }
    node->Parent = parent;
    ++parent->ChildCount;
    parent->States.Include(nsHasChildren);
    // TotalCount includes the node itself, so attaching one with 3 descendants adds 4. The height
    // is added only below an expanded parent, since a collapsed one does not display it.
    PropagateTotalCount(parent, node->TotalCount, true);
    if (parent->States.Contains(nsExpanded) && IsEffectivelyVisible(node))
        PropagateTotalHeight(parent, node->TotalHeight, true);
    if (IsFullyShown(node) && !IsEffectivelyFiltered(node)) visibleCount_ += CountVisibleChildren(node) + 1;
    for (auto s : {nsChecking, nsCutOrCopy, nsDeleting, nsClearing})
        node->States.Exclude(s);
    // A visible child clears the flag. A hidden child sets it only when it is the sole one; with
    // siblings present, the flag already reflects them and is left as it is.
    if (parent != root_) {
        if (IsEffectivelyVisible(node))
            parent->States.Exclude(nsAllChildrenHidden);
        else if (parent->ChildCount == 1)
            parent->States.Include(nsAllChildrenHidden);
    }
    InvalidateCache(node);
}

// Takes a node out of its parent but leaves its own children and totals intact, so ConnectNode can
// attach the subtree elsewhere. With keepFocus a focused node stays focused.
void TLazyTreeModel::DisconnectNode(PLazyNode node, bool keepFocus, bool reindex) {
    RTL_ASSERT_MSG(node && node != root_, "Node must neither be nil nor the root node.");
    if (!node->States.Contains(nsDeleting)) InvalidateCache(node);
    if (node == focusedNode_ && !keepFocus) {
        DoFocusNode(nullptr, false);
        DoFocusChange(nullptr, focusedColumn_);
    }
    if (node == rangeAnchor_) rangeAnchor_ = nullptr;
    if (node == checkNode_) checkNode_ = nullptr;
    if (node == hotNode_) hotNode_ = nullptr;
    PLazyNode parent = node->Parent;
    // Inside an update the check is only noted as needed, which spares a scan of the siblings for
    // each node taken out.
    if (parent != root_ && !parent->States.Contains(nsClearing)) {
        if (updateCount_ > 0)
            DoStateChange({tsUpdateHiddenChildrenNeeded});
        else
            UpdateHiddenChildrenFlag(parent);
    }
    if (node->States.Contains(nsDeleting)) return; // the parent drops all its children at once
    node->States.Exclude(nsChecking);
    // Both values are saved now because taking out the last child clears nsExpanded on the parent
    // below. Reading them later would leave the height and the visible count too large.
    const bool wasFullyShown = IsFullyShown(node) && !IsEffectivelyFiltered(node);
    const bool parentWasExpanded = parent->States.Contains(nsExpanded);
    --parent->ChildCount;
    if (parent->ChildCount == 0) {
        parent->States.Exclude(nsHasChildren).Exclude(nsAllChildrenHidden);
        if (parent != root_) parent->States.Exclude(nsExpanded);
    }
    // Converted to a signed 64-bit value before the minus, so that a total of 5 becomes -5 and not
    // a wrapped unsigned number.
    PropagateTotalCount(parent, -static_cast<int64_t>(node->TotalCount), true);
    if (IsEffectivelyVisible(node) && parentWasExpanded)
        PropagateTotalHeight(parent, -static_cast<int64_t>(node->TotalHeight), true);
    if (wasFullyShown) visibleCount_ -= CountVisibleChildren(node) + 1;
    if (node->PrevSibling)
        node->PrevSibling->NextSibling = node->NextSibling;
    else
        parent->FirstChild = node->NextSibling;
    if (node->NextSibling) {
        node->NextSibling->PrevSibling = node->PrevSibling;
        if (reindex) {
            // The followers are numbered on from the index that becomes free; earlier siblings are
            // not affected. Without reindex they keep their old numbers and a gap remains.
            uint32_t index = node->Index;
            for (PLazyNode run = node->NextSibling; run; run = run->NextSibling)
                run->Index = index++;
        }
    } else {
        parent->LastChild = node->PrevSibling;
    }
    node->Parent = nullptr;
    node->PrevSibling = nullptr;
    node->NextSibling = nullptr;
}

void TLazyTreeModel::DoFreeNode(PLazyNode node) {
    // DisconnectNode clears the focus, anchor, check and hot pointers; these three are cleared
    // here, so they do not outlive the node.
    if (node == lastChangedNode_) lastChangedNode_ = nullptr;
    if (node == lastStructureChangeNode_) lastStructureChangeNode_ = nullptr;
    if (node == lastSearchHit_) lastSearchHit_ = nullptr;
    // The application is told before the block is freed, so the handler can still read the node's
    // data. A node neither initialised nor given user data goes silently.
    if (node->States.Contains(nsInitialized) || node->States.Contains(nsFreeNotifyRequired))
        if (OnFreeNode) OnFreeNode(*this, node);
    FreeNodeBlock(node);
}

// Top-level nodes have level 0, and so do the root and null. A detached subtree is measured up to
// its topmost node.
int TLazyTreeModel::GetNodeLevel(PLazyNode node) const {
    int level = 0;
    if (!node || node == root_) return 0;
    for (PLazyNode run = node->Parent; run && run != root_; run = run->Parent)
        ++level;
    return level;
}

// True for any ancestor, not just the direct parent, and also for the hidden root. A node does not
// count as its own parent.
bool TLazyTreeModel::HasAsParent(PLazyNode node, PLazyNode candidate) const {
    if (!node || !candidate || node == candidate) return false;
    for (PLazyNode run = node->Parent; run; run = run->Parent)
        if (run == candidate) return true;
    return false;
}

// Positive when node2 lies deeper: levels 1 and 3 give 2.
int TLazyTreeModel::CountLevelDifference(PLazyNode node1, PLazyNode node2) const {
    return GetNodeLevel(node2) - GetNodeLevel(node1);
}

// Counts displayed descendants without the node itself, which is why callers add 1. An expanded
// node with 2 visible children, one of them expanded over 3 visible leaves, gives 2 + 3 = 5.
// Whether the node itself is shown is left to the caller.
uint32_t TLazyTreeModel::CountVisibleChildren(PLazyNode node) const {
    if (!node->States.Contains(nsExpanded)) return 0;
    uint32_t count = 0;
    for (PLazyNode child = node->FirstChild; child; child = child->NextSibling)
        if (IsEffectivelyVisible(child)) count += 1 + CountVisibleChildren(child);
    return count;
}

// Sets the flag from scratch, stopping at the first visible child. A node that has no children and
// claims none gets the flag too.
void TLazyTreeModel::UpdateHiddenChildrenFlag(PLazyNode node) {
    if (node->ChildCount > 0) {
        bool anyVisible = false;
        for (PLazyNode child = node->FirstChild; child && !anyVisible; child = child->NextSibling)
            anyVisible = IsEffectivelyVisible(child);
        node->States.Set(nsAllChildrenHidden, !anyVisible);
    } else {
        // Children not yet counted may still be visible.
        node->States.Set(nsAllChildrenHidden, !node->States.Contains(nsHasChildren));
    }
}

void TLazyTreeModel::UpdateAllHiddenChildrenFlags() {
    // Starts below the root, so the root's own flag is not touched, and creates no nodes on the
    // way.
    for (PLazyNode run = GetFirstNoInit(); run; run = GetNextNoInit(run))
        UpdateHiddenChildrenFlag(run);
}

} // namespace lazytree
