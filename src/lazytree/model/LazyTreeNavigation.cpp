// The walkers. The initialising forms initialise every node they return and count the children of a
// node before stepping into it; the no-init forms look only at what exists and never call back into
// the application.
#include "lazytree/model/LazyTreeModel.h"
#include "platform/rtl/Exception.h"

namespace lazytree {

namespace {

constexpr const char* SNotRoot = "Node must not be the hidden root node.";

} // namespace

// DeepestFirstDescendant without initialising changes nothing, so the const walkers may use it.
#define LT_MUTABLE const_cast<TLazyTreeModel*>(this)

// Returns the node passed in when it is null, collapsed or childless. With init, children are
// counted before FirstChild is read and each child is initialised before the loop tests nsExpanded
// on it, because InitNode may expand it and so lengthen the path.
PLazyNode TLazyTreeModel::DeepestFirstDescendant(PLazyNode node, bool init) {
    // Along expanded first children: what a children-above display shows first.
    while (node && node->States.Contains(nsExpanded)) {
        if (init) EnsureChildrenCounted(node);
        if (!node->FirstChild) break;
        node = node->FirstChild;
        if (init) EnsureInitialized(node);
    }
    return node;
}

// With children above their parents, the first node is the end of the expanded path under the
// first top-level node. If A holds a1 and A is expanded, the answer is a1; if A is collapsed, it
// is A.
PLazyNode TLazyTreeModel::GetFirst(bool considerChildrenAbove) {
    PLazyNode first = GetFirstChild(nullptr);
    return ChildrenAboveOn(considerChildrenAbove) ? DeepestFirstDescendant(first, true) : first;
}

// Reads the links as they are, so the answer can be a node that was never initialised, or null
// when no top-level node exists yet.
PLazyNode TLazyTreeModel::GetFirstNoInit(bool considerChildrenAbove) const {
    if (ChildrenAboveOn(considerChildrenAbove) && !root_->States.Contains(nsHasChildren)) return nullptr;
    PLazyNode first = root_->FirstChild;
    return ChildrenAboveOn(considerChildrenAbove) ? LT_MUTABLE->DeepestFirstDescendant(first, false) : first;
}

// A null node stands for the hidden root.
PLazyNode TLazyTreeModel::GetFirstChild(PLazyNode node) {
    if (!node) node = root_;
    // InitNode is what grants nsHasChildren, and EnsureChildrenCounted does nothing without that
    // flag, so initialising must come before counting. FirstChild is read only afterwards, since
    // counting may have just created it.
    EnsureInitialized(node);
    EnsureChildrenCounted(node);
    EnsureInitialized(node->FirstChild);
    return node->FirstChild;
}

// Starts at the first existing node and moves on only if that one is uninitialised, so an
// initialised first node is not skipped.
PLazyNode TLazyTreeModel::GetFirstInitialized(bool considerChildrenAbove) const {
    PLazyNode first = GetFirstNoInit(considerChildrenAbove);
    if (first && !first->States.Contains(nsInitialized))
        first = GetNextInitialized(first, considerChildrenAbove);
    return first;
}

// A null start makes GetNextSelected begin at the first node and test that node too.
PLazyNode TLazyTreeModel::GetFirstSelected(bool considerChildrenAbove) {
    return GetNextSelected(nullptr, considerChildrenAbove);
}

PLazyNode TLazyTreeModel::GetFirstCutCopy(bool considerChildrenAbove) {
    return GetNextCutCopy(nullptr, considerChildrenAbove);
}

// --- Tree order -------------------------------------------------------------------------------------

PLazyNode TLazyTreeModel::GetNext(PLazyNode node, bool considerChildrenAbove) {
    // The walks below end by comparing parents with root_, so the root itself is no valid starting
    // point.
    RTL_ASSERT_MSG(node != root_, SNotRoot);
    if (!node) return nullptr;
    PLazyNode result = nullptr;
    // Children-above order visits a node after its whole subtree. With A holding a1 and a2,
    // followed by B, the order is a1, a2, A, B: from a2 there is no sibling, so the parent A comes
    // next.
    if (ChildrenAboveOn(considerChildrenAbove)) {
        if (node->NextSibling) {
            result = node->NextSibling;
            EnsureInitialized(result);
            // Goes down to the deepest first child of the sibling whether or not the nodes on the
            // way are expanded, unlike DeepestFirstDescendant. Each level is initialised before
            // its children are counted, since the count depends on nsHasChildren.
            for (;;) {
                EnsureChildrenCounted(result);
                if (!result->FirstChild) break;
                result = result->FirstChild;
                EnsureInitialized(result);
            }
        } else if (node->Parent != root_) {
            result = node->Parent;
        }
    } else {
        // Counting first lets a node that only claims children create them now; otherwise the walk
        // would pass over its subtree.
        EnsureChildrenCounted(node);
        if (node->FirstChild) {
            result = node->FirstChild;
        } else {
            // With no child to enter, climbs until an ancestor or the node itself has a next
            // sibling. Reaching root_ without one leaves result null, which is the end of the
            // tree.
            for (PLazyNode run = node; run != root_ && !result; run = run->Parent)
                result = run->NextSibling;
        }
    }
    EnsureInitialized(result);
    return result;
}

// Same order as GetNext over the nodes that exist. A node whose children are not yet counted has
// no FirstChild and is treated as a leaf.
PLazyNode TLazyTreeModel::GetNextNoInit(PLazyNode node, bool considerChildrenAbove) const {
    RTL_ASSERT_MSG(node != root_, SNotRoot);
    if (!node) return nullptr;
    if (ChildrenAboveOn(considerChildrenAbove)) {
        if (node->NextSibling) {
            PLazyNode result = node->NextSibling;
            while (result->FirstChild)
                result = result->FirstChild;
            return result;
        }
        return node->Parent != root_ ? node->Parent : nullptr;
    }
    if (node->FirstChild) return node->FirstChild;
    for (PLazyNode run = node; run != root_; run = run->Parent)
        if (run->NextSibling) return run->NextSibling;
    return nullptr;
}

// Steps before testing, so the starting node is never returned. A null start gives null, because
// GetNextNoInit hands null back.
PLazyNode TLazyTreeModel::GetNextInitialized(PLazyNode node, bool considerChildrenAbove) const {
    do
        node = GetNextNoInit(node, considerChildrenAbove);
    while (node && !node->States.Contains(nsInitialized));
    return node;
}

PLazyNode TLazyTreeModel::GetNextSelected(PLazyNode node, bool considerChildrenAbove) {
    // Packing comes before the empty test so that the test and the walk work on the packed
    // selection.
    PackSelection();
    if (selection_.empty()) return nullptr;
    // A null node means "from the start", and the first node is then itself a candidate; a given
    // node is left out. The walk passes uninitialised nodes without waking them, and only the hit
    // is initialised.
    node = node ? GetNextNoInit(node, considerChildrenAbove) : GetFirstNoInit(considerChildrenAbove);
    while (node && !node->States.Contains(nsSelected))
        node = GetNextNoInit(node, considerChildrenAbove);
    EnsureInitialized(node);
    return node;
}

PLazyNode TLazyTreeModel::GetNextCutCopy(PLazyNode node, bool considerChildrenAbove) {
    // With neither a cut nor a copy pending, the answer is null without walking the tree, even if
    // a node still carries nsCutOrCopy.
    if (!states_.Contains(tsCutPending) && !states_.Contains(tsCopyPending)) return nullptr;
    node = node ? GetNextNoInit(node, considerChildrenAbove) : GetFirstNoInit(considerChildrenAbove);
    while (node && !node->States.Contains(nsCutOrCopy))
        node = GetNextNoInit(node, considerChildrenAbove);
    EnsureInitialized(node);
    return node;
}

PLazyNode TLazyTreeModel::GetNextSibling(PLazyNode node) {
    PLazyNode result = node ? node->NextSibling : nullptr;
    EnsureInitialized(result);
    return result;
}

PLazyNode TLazyTreeModel::GetPreviousSibling(PLazyNode node) {
    PLazyNode result = node ? node->PrevSibling : nullptr;
    EnsureInitialized(result);
    return result;
}

// Finds the last node below the given one, or in the whole tree for null; null comes back when
// there are no children. In children-above order the last child closes its parent's range, so
// there is nothing deeper to look for.
PLazyNode TLazyTreeModel::GetLast(PLazyNode node, bool considerChildrenAbove) {
    PLazyNode result = GetLastChild(node);
    if (ChildrenAboveOn(considerChildrenAbove)) return result;
    // Each GetLastChild call initialises and counts one level further down, collapsed or not, and
    // the loop ends at the first node without children. On a large lazy tree this creates the
    // children along the whole last branch.
    for (PLazyNode next = result; next; next = GetLastChild(result))
        result = next;
    return result;
}

PLazyNode TLazyTreeModel::GetLastNoInit(PLazyNode node, bool considerChildrenAbove) const {
    PLazyNode result = GetLastChildNoInit(node);
    if (ChildrenAboveOn(considerChildrenAbove)) return result;
    while (result && result->LastChild)
        result = result->LastChild;
    return result;
}

PLazyNode TLazyTreeModel::GetLastChild(PLazyNode node) {
    if (!node) node = root_;
    EnsureInitialized(node);
    EnsureChildrenCounted(node);
    EnsureInitialized(node->LastChild);
    return node->LastChild;
}

PLazyNode TLazyTreeModel::GetLastChildNoInit(PLazyNode node) const {
    return (node ? node : root_)->LastChild;
}

// Mirrors GetNext: the order is the same, walked backwards.
PLazyNode TLazyTreeModel::GetPrevious(PLazyNode node, bool considerChildrenAbove) {
    RTL_ASSERT_MSG(node != root_, SNotRoot);
    if (!node) return nullptr;
    PLazyNode result = nullptr;
    if (ChildrenAboveOn(considerChildrenAbove)) {
        // In children-above order the last child stands directly before its parent. Without
        // children, the predecessor is the previous sibling of the node or of its nearest ancestor
        // that has one. With a1 and a2 under A, followed by B, going back from B gives A, then a2,
        // then a1.
        EnsureChildrenCounted(node);
        if (node->LastChild) {
            result = node->LastChild;
        } else {
            for (PLazyNode run = node; run != root_ && !result; run = run->Parent)
                result = run->PrevSibling;
        }
    } else if (node->PrevSibling) {
        result = GetLast(node->PrevSibling);
        // GetLast looks only below the node it gets, so a childless previous sibling yields null
        // and is then the predecessor itself.
        if (!result) result = node->PrevSibling;
    } else if (node->Parent != root_) {
        result = node->Parent;
    }
    EnsureInitialized(result);
    return result;
}

PLazyNode TLazyTreeModel::GetPreviousNoInit(PLazyNode node, bool considerChildrenAbove) const {
    RTL_ASSERT_MSG(node != root_, SNotRoot);
    if (!node) return nullptr;
    if (ChildrenAboveOn(considerChildrenAbove)) {
        if (node->LastChild) return node->LastChild;
        for (PLazyNode run = node; run != root_; run = run->Parent)
            if (run->PrevSibling) return run->PrevSibling;
        return nullptr;
    }
    if (node->PrevSibling) {
        // Null here means the sibling has no existing children, so the sibling itself is the
        // answer.
        PLazyNode result = GetLastNoInit(node->PrevSibling);
        return result ? result : node->PrevSibling;
    }
    return node->Parent != root_ ? node->Parent : nullptr;
}

// --- Visible nodes ----------------------------------------------------------------------------------

PLazyNode TLazyTreeModel::GetFirstVisibleChild(PLazyNode node, bool includeFiltered) {
    EnsureInitialized(node);
    EnsureChildrenCounted(node);
    PLazyNode child = GetFirstVisibleChildNoInit(node, includeFiltered);
    EnsureInitialized(child);
    return child;
}

// Looks at the direct children without asking whether the node is expanded or shown, while
// GetLastVisibleChildNoInit does ask. The two are not mirror images for a collapsed node.
PLazyNode TLazyTreeModel::GetFirstVisibleChildNoInit(PLazyNode node, bool includeFiltered) const {
    PLazyNode child = (node ? node : root_)->FirstChild;
    if (child && !Listed(child, includeFiltered)) child = GetNextVisibleSiblingNoInit(child, includeFiltered);
    return child;
}

// Shared loop for both directions; step is the link to follow, NextSibling or PrevSibling. It
// moves before testing, so the starting node is not returned, and it stays within one parent: null
// means no listed sibling is left that way.
PLazyNode TLazyTreeModel::VisibleSiblingNoInit(PLazyNode node, bool includeFiltered,
                                               PLazyNode TLazyNode::*step) const {
    RTL_ASSERT_MSG(node && node != root_, "Invalid parameter.");
    do
        node = node->*step;
    while (node && !Listed(node, includeFiltered));
    return node;
}

PLazyNode TLazyTreeModel::GetNextVisibleSibling(PLazyNode node, bool includeFiltered) {
    PLazyNode result = GetNextVisibleSiblingNoInit(node, includeFiltered);
    EnsureInitialized(result);
    return result;
}

PLazyNode TLazyTreeModel::GetNextVisibleSiblingNoInit(PLazyNode node, bool includeFiltered) const {
    return VisibleSiblingNoInit(node, includeFiltered, &TLazyNode::NextSibling);
}

PLazyNode TLazyTreeModel::GetPreviousVisibleSibling(PLazyNode node, bool includeFiltered) {
    PLazyNode result = GetPreviousVisibleSiblingNoInit(node, includeFiltered);
    EnsureInitialized(result);
    return result;
}

PLazyNode TLazyTreeModel::GetPreviousVisibleSiblingNoInit(PLazyNode node, bool includeFiltered) const {
    return VisibleSiblingNoInit(node, includeFiltered, &TLazyNode::PrevSibling);
}

PLazyNode TLazyTreeModel::GetLastVisibleChild(PLazyNode node, bool includeFiltered) {
    EnsureInitialized(node);
    EnsureChildrenCounted(node);
    PLazyNode child = GetLastVisibleChildNoInit(node, includeFiltered);
    EnsureInitialized(child);
    return child;
}

PLazyNode TLazyTreeModel::GetLastVisibleChildNoInit(PLazyNode node, bool includeFiltered) const {
    if (!node) node = root_;
    // A node that is collapsed or not fully shown has no visible last child, whatever its links
    // say. This null is also what stops the descent in GetLastVisible and GetLastVisibleNoInit at
    // collapsed nodes.
    if (node != root_ && !(IsFullyShown(node) && node->States.Contains(nsExpanded))) return nullptr;
    PLazyNode child = node->LastChild;
    if (child && !Listed(child, includeFiltered))
        child = GetPreviousVisibleSiblingNoInit(child, includeFiltered);
    return child;
}

PLazyNode TLazyTreeModel::GetLastVisible(PLazyNode node, bool considerChildrenAbove, bool includeFiltered) {
    PLazyNode result = GetLastVisibleChild(node, includeFiltered);
    if (ChildrenAboveOn(considerChildrenAbove)) return result;
    // Descends through last visible children. Every step initialises the child it returns, and
    // that may expand it, so the next step can find further nodes below.
    for (PLazyNode next = result; next; next = GetLastVisibleChild(result, includeFiltered))
        result = next;
    return result;
}

PLazyNode TLazyTreeModel::GetLastVisibleNoInit(PLazyNode node, bool considerChildrenAbove,
                                               bool includeFiltered) const {
    PLazyNode result = GetLastVisibleChildNoInit(node, includeFiltered);
    if (ChildrenAboveOn(considerChildrenAbove)) return result;
    for (PLazyNode next = result; next; next = GetLastVisibleChildNoInit(result, includeFiltered))
        result = next;
    return result;
}

// Climbs past ancestors that are not fully shown and, unless includeFiltered is set, past filtered
// ones. The result is root_, not null, when no ancestor qualifies, so callers must compare with
// the root.
PLazyNode TLazyTreeModel::GetVisibleParent(PLazyNode node, bool includeFiltered) const {
    RTL_ASSERT_MSG(node, "Node must not be nil.");
    RTL_ASSERT_MSG(node != root_, SNotRoot);
    PLazyNode run = node->Parent;
    while (run != root_ && !(IsFullyShown(run) && (includeFiltered || !IsEffectivelyFiltered(run))))
        run = run->Parent;
    return run;
}

// The initialising visible walkers: what the no-init walk finds, initialised. Expanded nodes always
// have their children counted, so the walk itself needs no initialisation.
PLazyNode TLazyTreeModel::GetFirstVisible(PLazyNode node, bool considerChildrenAbove, bool includeFiltered) {
    // Only the node whose children are searched needs waking here; null passes through both calls
    // and is taken as the root later.
    EnsureInitialized(node);
    EnsureChildrenCounted(node);
    PLazyNode result = GetFirstVisibleNoInit(node, considerChildrenAbove, includeFiltered);
    EnsureInitialized(result);
    return result;
}

PLazyNode TLazyTreeModel::GetFirstVisibleNoInit(PLazyNode node, bool considerChildrenAbove,
                                                bool includeFiltered) const {
    if (!node) node = root_;
    PLazyNode result = node->FirstChild;
    // When no child of the node is visible, the search goes on with what follows the node: its
    // next sibling, then its parent's, up to the root. A sibling reached this way may be hidden as
    // well, so the outer loop tests it again. A node without any children gives null at once.
    for (PLazyNode run = node; result && !result->States.Contains(nsVisible);) {
        result = GetNextVisibleSiblingNoInit(result, true);
        while (!result && run != root_) {
            result = run->NextSibling;
            run = run->Parent;
        }
    }
    if (result && ChildrenAboveOn(considerChildrenAbove))
        result = LT_MUTABLE->DeepestFirstDescendant(result, false);
    // Filtered nodes are let through until here and settled last, because GetNextVisibleNoInit
    // knows how to go on from one in either order.
    if (result && !includeFiltered && IsEffectivelyFiltered(result))
        result = GetNextVisibleNoInit(result, considerChildrenAbove);
    return result;
}

PLazyNode TLazyTreeModel::GetNextVisible(PLazyNode node, bool considerChildrenAbove) {
    PLazyNode result = GetNextVisibleNoInit(node, considerChildrenAbove);
    EnsureInitialized(result);
    return result;
}

PLazyNode TLazyTreeModel::GetNextVisibleNoInit(PLazyNode node, bool considerChildrenAbove) const {
    RTL_ASSERT_MSG(node != root_, SNotRoot);
    if (!node) return nullptr;
    const bool above = ChildrenAboveOn(considerChildrenAbove);
    bool enter = true;
    // A node under a collapsed or hidden parent is not on display, so the search restarts from the
    // ancestor that hides it. With A collapsed over a1, and B next, going on from a1 moves up to A
    // and then to B. Clearing enter keeps the walk from going back into the branch it has just
    // left.
    while (node->Parent != root_ &&
           !(IsFullyShown(node->Parent) && node->Parent->States.Contains(nsExpanded))) {
        node = node->Parent;
        enter = false;
    }
    if (!node->States.Contains(nsVisible)) enter = false;
    // Each pass goes to the next candidate, which may be filtered, and the loop repeats until one
    // is effectively visible. Filtered nodes thus serve as stepping stones rather than ending the
    // walk.
    do {
        PLazyNode next = nullptr;
        if (above) {
            next = node->NextSibling;
            while (next && !next->States.Contains(nsVisible))
                next = next->NextSibling;
            if (next) {
                // A filtered sibling is not opened here; it goes to the loop test as it is and the
                // next pass continues from it.
                if (IsEffectivelyVisible(next)) next = LT_MUTABLE->DeepestFirstDescendant(next, false);
            } else if (node->Parent != root_) {
                next = node->Parent;
            }
        } else {
            if (enter && IsEffectivelyVisible(node) && node->States.Contains(nsExpanded)) {
                next = node->FirstChild;
                if (next && !next->States.Contains(nsVisible)) next = GetNextVisibleSiblingNoInit(next, true);
            }
            // Runs only when no child was entered. It climbs level by level, and next stays null
            // once the root is reached, which ends the outer loop.
            for (PLazyNode run = node; !next && run != root_; run = run->Parent)
                next = GetNextVisibleSiblingNoInit(run, true);
        }
        node = next;
        enter = true;
    } while (node && !IsEffectivelyVisible(node));
    return node;
}

PLazyNode TLazyTreeModel::GetPreviousVisible(PLazyNode node, bool considerChildrenAbove) {
    PLazyNode result = GetPreviousVisibleNoInit(node, considerChildrenAbove);
    EnsureInitialized(result);
    return result;
}

PLazyNode TLazyTreeModel::GetPreviousVisibleNoInit(PLazyNode node, bool considerChildrenAbove) const {
    RTL_ASSERT_MSG(node != root_, SNotRoot);
    if (!node) return nullptr;
    const bool above = ChildrenAboveOn(considerChildrenAbove);
    // Starts from the outermost point that is still displayed, as in GetNextVisibleNoInit. In
    // normal order the walk then leaves from the hiding ancestor towards its predecessor.
    while (node->Parent != root_ &&
           !(IsFullyShown(node->Parent) && node->Parent->States.Contains(nsExpanded)))
        node = node->Parent;
    bool enter = true;
    do {
        PLazyNode previous = nullptr;
        if (above) {
            // In children-above order a node's last visible child comes before it. Only the
            // starting node is entered this way; later passes begin at a candidate that has just
            // failed the visibility test.
            if (enter && IsEffectivelyVisible(node) && node->States.Contains(nsExpanded))
                previous = GetLastVisibleChildNoInit(node, true);
            for (PLazyNode run = node; !previous && run != root_; run = run->Parent)
                previous = GetPreviousVisibleSiblingNoInit(run, true);
        } else {
            previous = GetPreviousVisibleSiblingNoInit(node, true);
            if (previous) {
                // Its last visible descendant along expanded, shown nodes.
                while (IsEffectivelyVisible(previous) && previous->States.Contains(nsExpanded)) {
                    PLazyNode last = GetLastVisibleChildNoInit(previous, true);
                    if (!last) break;
                    previous = last;
                }
            } else if (node->Parent != root_) {
                // The first visible child follows its parent directly, so without a previous
                // sibling the parent is the answer, tested for filtering by the loop.
                previous = node->Parent;
            }
        }
        node = previous;
        enter = false;
    } while (node && !IsEffectivelyVisible(node));
    return node;
}

// --- Collectors -------------------------------------------------------------------------------------

namespace {

// Walks existing nodes in tree order, so no node is initialised by collecting. The expected size
// only reserves memory and does not limit the result.
std::vector<PLazyNode> CollectInTreeOrder(const TLazyTreeModel& tree, TLazyNodeState mark, bool resolve,
                                          std::size_t expected) {
    std::vector<PLazyNode> result;
    result.reserve(expected);
    PLazyNode node = tree.GetFirstNoInit();
    while (node) {
        if (node->States.Contains(mark)) {
            result.push_back(node);
            if (resolve) {
                // Skip the subtree: its nodes go with their marked ancestor.
                PLazyNode next = nullptr;
                // With A and its child a1 both marked, followed by a marked B, resolve yields A
                // and B; without it the result is A, a1 and B. Jumping to the next sibling of the
                // node or an ancestor is what leaves a1 out.
                for (PLazyNode run = node; !next && run != tree.RootNode(); run = run->Parent)
                    next = run->NextSibling;
                node = next;
                continue;
            }
        }
        node = tree.GetNextNoInit(node);
    }
    return result;
}

} // namespace

std::vector<PLazyNode> TLazyTreeModel::GetSortedSelection(bool resolve) const {
    // Packed first, so that the size passed on as the reservation is taken from the packed
    // selection.
    LT_MUTABLE->PackSelection();
    return CollectInTreeOrder(*this, nsSelected, resolve, selection_.size());
}

std::vector<PLazyNode> TLazyTreeModel::GetSortedCutCopySet(bool resolve) const {
    // The 100 is only a starting capacity; the vector grows past it if more nodes are marked.
    return CollectInTreeOrder(*this, nsCutOrCopy, resolve, 100);
}

#undef LT_MUTABLE

} // namespace lazytree
