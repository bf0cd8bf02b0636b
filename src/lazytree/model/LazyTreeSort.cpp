/*
 * Sorts the children of one node or of the whole tree by relinking siblings in place. AutoSort
 * decides whether to sort, SortTree and SortLevels go down the levels, and Sort handles one
 * parent. SortRun splits that parent's chain and MergeRuns joins it again, asking OnCompareNodes
 * for the order through DoCompare. During the merge only NextSibling is right, so Sort must
 * rebuild the other links before the children are walked backwards or by index.
 */
#include "lazytree/model/LazyTreeModel.h"
#include "lazytree/model/ScopeExit.h"

namespace lazytree {

int TLazyTreeModel::DoCompare(PLazyNode node1, PLazyNode node2, int column) {
    int result = 0;
    if (OnCompareNodes) OnCompareNodes(*this, node1, node2, column, result);
    return result;
}

// A merge sort on the next-sibling links: no node moves and nothing is allocated, and equal nodes keep
// their order in both directions.
PLazyNode TLazyTreeModel::MergeRuns(PLazyNode first, PLazyNode second, int column, TSortDirection direction) {
    PLazyNode result = nullptr;
    PLazyNode* tail = &result;
    while (first && second) {
        const int order = DoCompare(first, second, column);
        // A tie takes from first in both directions, because neither test holds for zero. Swapping
        // the runs for a descending sort would lose that.
        const bool secondFirst = direction == sdAscending ? order > 0 : order < 0;
        // A reference, so that the last line of the loop advances whichever run gave the node.
        // tail must be set before that, while taken still names the node just linked.
        PLazyNode& taken = secondFirst ? second : first;
        *tail = taken;
        tail = &taken->NextSibling;
        taken = taken->NextSibling;
    }
    *tail = first ? first : second;
    return result;
}

// Takes count nodes off the front of list and returns them sorted.
PLazyNode TLazyTreeModel::SortRun(PLazyNode& list, uint32_t count, int column, TSortDirection direction) {
    // count must be at least 1: zero would halve to zero without end. Cutting the node off here is
    // what ends each run in null for MergeRuns.
    if (count == 1) {
        PLazyNode node = list;
        list = node->NextSibling;
        node->NextSibling = nullptr;
        return node;
    }
    // The first call moves list on, so the second starts where it stopped. Five nodes split into 2
    // and 3.
    PLazyNode first = SortRun(list, count / 2, column, direction);
    PLazyNode second = SortRun(list, (count + 1) / 2, column, direction);
    return MergeRuns(first, second, column, direction);
}

void TLazyTreeModel::AutoSort(PLazyNode node, bool wholeTree) {
    int column = kNoColumn;
    TSortDirection direction = sdAscending;
    if (!options_.AutoOptions.Contains(toAutoSort) || !AutoSortKey(column, direction) || column < kNoColumn)
        return;
    if (wholeTree)
        SortTree(column, direction, true);
    else
        Sort(node, column, direction, true);
}

void TLazyTreeModel::Sort(PLazyNode node, int column, TSortDirection direction, bool doInit) {
    if (!EndEditBeforeSort()) return;
    InterruptValidation(); // before any link changes under the worker's walk
    if (!node) node = root_;
    if (!node->States.Contains(nsHasChildren)) return;
    if (doInit) {
        if (node->ChildCount == 0) InitChildren(node);
        for (PLazyNode child = node->FirstChild; child; child = child->NextSibling)
            if (!child->States.Contains(nsInitialized)) InitNode(child);
    }
    if (node->ChildCount > 1) {
        PLazyNode list = node->FirstChild;
        node->FirstChild = SortRun(list, node->ChildCount, column, direction);
        PLazyNode previous = nullptr;
        uint32_t index = 0;
        for (PLazyNode child = node->FirstChild; child; child = child->NextSibling) {
            child->PrevSibling = previous;
            child->Index = index++;
            previous = child;
        }
        node->LastChild = previous;
        InvalidateCache();
    }
    // SortTree holds updateCount_ above zero, so the calls it makes skip this part.
    if (updateCount_ == 0) {
        ValidateCache();
        InvalidateWindow();
    }
}

void TLazyTreeModel::SortLevels(PLazyNode node, int column, TSortDirection direction, bool doInit) {
    Sort(node, column, direction, doInit);
    for (PLazyNode child = node->FirstChild; child; child = child->NextSibling) {
        // With doInit false, a node not yet initialised is passed over together with its branch.
        if (doInit && !child->States.Contains(nsInitialized)) InitNode(child);
        if (child->States.Contains(nsInitialized)) SortLevels(child, column, direction, doInit);
    }
}

void TLazyTreeModel::SortTree(int column, TSortDirection direction, bool doInit) {
    // Raised without OnUpdating: the levels sort quietly and the tree repaints once.
    ++updateCount_;
    // Runs on an exception too, so updateCount_ is not left raised.
    TScopeExit lowered([this] {
        InvalidateCache();
        if (--updateCount_ == 0) {
            ValidateCache();
            InvalidateWindow();
        }
    });
    if (column > kInvalidColumn) SortLevels(root_, column, direction, doInit);
}

} // namespace lazytree
