/*
 * Allocates the nodes of a tree, changes their number and height, and answers questions about
 * their order and visibility. A node is one zeroed block holding the header, the internal data
 * areas and then the user data, so these sizes must be settled before nodes are created.
 * ResizeChildList links new blocks in at the end of a child list or removes them from there, and
 * the Propagate methods carry the change in count and height up to the ancestors. While
 * updateCount_ is above zero, the sorting, scroll bar and repaint steps here are left out.
 */
#include "lazytree/model/LazyTreeModel.h"
#include "lazytree/model/LazyTreeWorker.h"

#include "lazytree/model/LazyTreeError.h"
#include "lazytree/model/ScopeExit.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/controls/Timers.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace lazytree {

TLazyTreeModel::TLazyTreeModel(ITreeHost* host) : host_(host) {
    // Paired with the ReleaseThreadReference call at the end of the destructor.
    TWorkerThread::AddThreadReference();
    CreateRootNode();
}

TLazyTreeModel::~TLazyTreeModel() {
    // The worker lets go of this tree before anything of it goes, without state events.
    if (validation_) {
        validation_->Stop = true;
        TWorkerThread::Instance()->Interrupt(*validation_);
        validation_->Tree = nullptr;
        validation_.reset();
    }
    // Runs when the destructor's body ends, after the nodes and the root have been freed.
    TScopeExit release([] { TWorkerThread::ReleaseThreadReference(); });
    ui::Timers().KillTimers(this);
    ForgetClipboardReference();
    // Frees every node through the normal path so that OnFreeNode sees what it should; read-only
    // trees are cleared all the same.
    options_.MiscOptions.Exclude(toReadOnly);
    focusedNode_ = nullptr; // forgotten without focus events
    if (root_->ChildCount > 0) {
        // Puts the tree into the updating state without going through BeginUpdate. Nothing lowers
        // the count again, as the tree is ending.
        updateCount_++;
        RemoveChildren(root_, true);
    }
    // The root goes last because its children still refer to it while they are being removed.
    std::free(root_);
}

// --- Node blocks ------------------------------------------------------------------------------------

PLazyNode TLazyTreeModel::CreateNodeBlock() {
    // The value -1 means that the size is not known yet, so the handler is asked when a node is
    // created. If it leaves -1 standing, this block gets no user area and the next node asks
    // again.
    if (nodeDataSize_ == -1) {
        int size = -1;
        DoGetNodeDataSize(size);
        nodeDataSize_ = size < -1 ? -1 : size;
    }
    const std::size_t size =
        kNodeHeaderSize + totalInternalDataSize_ + (nodeDataSize_ > 0 ? nodeDataSize_ : 0);
    auto* node = static_cast<PLazyNode>(std::calloc(1, size));
    if (!node) throw std::bad_alloc();
    // Both totals include the node itself, so a node without children starts with a count of 1 and
    // its own height. RecountTotals and RecomputeTotalHeights build on these starting values.
    node->TotalCount = 1;
    node->NodeHeight = static_cast<uint16_t>(defaultNodeHeight_);
    node->TotalHeight = static_cast<uint32_t>(defaultNodeHeight_);
    node->States = {nsVisible};
    node->Align = kDefaultNodeAlign;
    return node;
}

// A second call replaces the root block, so a pointer to the old root must not be kept across it.
void TLazyTreeModel::CreateRootNode() {
    const std::size_t size = kNodeHeaderSize + totalInternalDataSize_;
    auto* root = static_cast<PLazyNode>(std::calloc(1, size));
    if (!root) throw std::bad_alloc();
    if (root_) { // re-created at a larger block size: keep the header, zero the new areas
        *root = *root_;
        std::free(root_);
    }
    root_ = root;
    // The root is its own sibling on both sides and has no parent. Its Owner is what
    // OwnerTreeOfNode returns at the end of its climb.
    root_->PrevSibling = root_;
    root_->NextSibling = root_;
    root_->Parent = nullptr;
    root_->Owner = this;
    root_->States = {nsInitialized, nsExpanded, nsHasChildren, nsVisible};
    root_->TotalCount = 1;
    root_->NodeHeight = static_cast<uint16_t>(defaultNodeHeight_);
    root_->TotalHeight = static_cast<uint32_t>(defaultNodeHeight_);
    root_->Align = kDefaultNodeAlign;
}

// Releases the memory alone; it neither unlinks the node nor corrects any totals.
void TLazyTreeModel::FreeNodeBlock(PLazyNode node) {
    std::free(node);
}

// Returns the offset of the new area from the start of the block. A request for 20 bytes takes (20
// + 15) / 16 * 16 = 32. Only the root is rebuilt at the new size, and existing children would lack
// the area, hence the assertion.
std::size_t TLazyTreeModel::AllocateInternalDataArea(std::size_t size) {
    RTL_ASSERT_MSG(root_->ChildCount == 0,
                   "Internal data allocation must be done before any node is created.");
    const std::size_t offset = kNodeHeaderSize + totalInternalDataSize_;
    // Areas keep the alignment of the header, so any value can live in them.
    totalInternalDataSize_ += (size + 15) / 16 * 16;
    CreateRootNode();
    return offset;
}

void* TLazyTreeModel::GetNodeData(PLazyNode node) const {
    // A tree without user data answers nil; one whose size is still unknown is a programming error.
    RTL_ASSERT_MSG(nodeDataSize_ != -1, "NodeDataSize not initialized.");
    // The root is excluded because its block ends after the internal areas and has no room for
    // user data.
    if (!node || node == root_ || nodeDataSize_ <= 0) return nullptr;
    return node->Data() + totalInternalDataSize_;
}

// --- Counters ---------------------------------------------------------------------------------------

void TLazyTreeModel::PropagateTotalCount(PLazyNode node, int64_t value, bool relative) {
    // With relative false, value is the new total: going from 5 to 8 adds 3 to the node and to
    // each of its ancestors. A negative difference lowers them in the same way.
    const int64_t difference = relative ? value : value - node->TotalCount;
    if (difference == 0) return;
    for (; node; node = node->Parent)
        node->TotalCount = static_cast<uint32_t>(node->TotalCount + difference);
}

void TLazyTreeModel::PropagateTotalHeight(PLazyNode node, int64_t value, bool relative) {
    const int64_t difference = relative ? value : value - node->TotalHeight;
    if (difference == 0) return;
    // An invisible node keeps its own total; an invisible or collapsed link ends the walk.
    while (node && node->States.Contains(nsVisible)) {
        node->TotalHeight = static_cast<uint32_t>(node->TotalHeight + difference);
        if (node == root_ || !node->Parent || !node->Parent->States.Contains(nsExpanded)) break;
        node = node->Parent;
    }
}

// Finishes each child before adding it to its parent. The sums go on top of the stored values, so
// every node must start at 1; a second run would count the children twice.
void TLazyTreeModel::RecountTotals(PLazyNode node) {
    for (PLazyNode child = node->FirstChild; child; child = child->NextSibling) {
        RecountTotals(child);
        node->TotalCount += child->TotalCount;
    }
}

// Every node must start with its own height. An expanded node of height 18 with two visible leaves
// of 18 ends at 54; collapsed, it stays at 18, though the totals of its children are still worked
// out.
void TLazyTreeModel::RecomputeTotalHeights(PLazyNode node) {
    const bool expanded = node->States.Contains(nsExpanded);
    for (PLazyNode child = node->FirstChild; child; child = child->NextSibling) {
        RecomputeTotalHeights(child);
        if (expanded && IsEffectivelyVisible(child)) node->TotalHeight += child->TotalHeight;
    }
}

// A null node stands for the root. Children come and go at the end of the list, so the others keep
// their index: growing from 3 to 5 creates the indexes 3 and 4.
void TLazyTreeModel::ResizeChildList(PLazyNode node, uint32_t newCount) {
    if (ReadOnly()) return;
    if (!node) node = root_;
    if (newCount == 0) {
        RemoveChildren(node);
        return;
    }
    if (newCount == node->ChildCount) return;
    // New children come after the last one; removed ones cut the cache themselves.
    InvalidateCache(node->LastChild ? node->LastChild : node);
    if (newCount > node->ChildCount) {
        uint32_t index = node->LastChild ? node->LastChild->Index + 1 : 0;
        if (!node->LastChild) node->States.Include(nsHasChildren);
        node->States.Exclude(nsAllChildrenHidden).Exclude(nsHeightMeasured);
        const uint32_t added = newCount - node->ChildCount;
        int64_t heights = 0;
        for (uint32_t i = 0; i < added; ++i) {
            PLazyNode child = CreateNodeBlock();
            child->Index = index++;
            child->Parent = node;
            child->PrevSibling = node->LastChild;
            if (node->LastChild) node->LastChild->NextSibling = child;
            if (!node->FirstChild) node->FirstChild = child;
            node->LastChild = child;
            heights += child->NodeHeight;
        }
        // The height goes up once for all new children. A collapsed node takes none of it, whereas
        // the count below is passed up in either case.
        if (node->States.Contains(nsExpanded)) {
            PropagateTotalHeight(node, heights, true);
            if (IsFullyShown(node) && !IsEffectivelyFiltered(node)) visibleCount_ += added;
        }
        PropagateTotalCount(node, added, true);
        node->ChildCount = newCount;
        if (updateCount_ == 0) AutoSort(node, false);
    } else {
        // One change for the whole resize: the per-child deletions are not reported.
        {
            node->States.Include(nsClearing);
            TScopeExit cleared([node] { node->States.Exclude(nsClearing); });
            while (node->ChildCount > newCount)
                RemoveNode(node->LastChild, true);
        }
        if (node != root_) UpdateHiddenChildrenFlag(node);
    }
    if (updateCount_ == 0) {
        UpdateScrollBars();
        if (host_) host_->Invalidate(nullptr);
    }
    // Reported as added also when children were removed: the count is what changed.
    StructureChange(ReportedNode(node), crChildAdded);
}

void TLazyTreeModel::SetChildCount(PLazyNode node, uint32_t count) {
    ResizeChildList(node, count);
}

// The update bracket keeps ResizeChildList from sorting and repainting on its own.
void TLazyTreeModel::SetRootNodeCount(uint32_t value) {
    if (value == root_->ChildCount || ReadOnly()) return;
    BeginUpdate();
    ResizeChildList(root_, value);
    EndUpdate();
}

void TLazyTreeModel::SetNodeDataSize(int value) {
    if (value < -1) value = -1;
    if (value == nodeDataSize_) return;
    // Read before Clear empties the root. Existing blocks were allocated for the old size, so the
    // same number of top-level nodes is created anew and the old ones are not kept.
    const uint32_t count = root_->ChildCount;
    Clear();
    nodeDataSize_ = value;
    SetRootNodeCount(count);
}

void TLazyTreeModel::ChangeNodeHeight(PLazyNode node, int height) {
    if (!node || node == root_ || height == node->NodeHeight || ReadOnly()) return;
    const int64_t difference = height - node->NodeHeight;
    const bool shown = IsFullyShown(node) && !IsEffectivelyFiltered(node);
    if (shown) InterruptValidation(); // the worker sums the heights of shown nodes
    node->NodeHeight = static_cast<uint16_t>(height);
    PropagateTotalHeight(node, difference, true);
    // A node that is not shown takes up no space, so no position below it has moved.
    if (!shown) return;
    InvalidateCache(node); // positions below the node moved
    if (updateCount_ == 0) {
        InvalidateToBottom(node);
        UpdateScrollBars();
    }
    NodeHeightChanged(node);
}

// --- Order and visibility -----------------------------------------------------------------------------

TLazyTreeModel* TLazyTreeModel::OwnerTreeOfNode(PLazyNode node) {
    RTL_ASSERT_MSG(node, "Node must not be nil.");
    // Climbs to the root of whichever tree holds the node; a node that is not linked to a root
    // gives null.
    while (node && !node->IsRoot())
        node = node->Parent;
    return node ? node->Owner : nullptr;
}

// A negative result means that node1 comes first, a positive one that node2 does.
int TLazyTreeModel::CompareTreeOrder(PLazyNode node1, PLazyNode node2, bool childrenAbove) const {
    RTL_ASSERT_MSG(node1 && node2, "Nodes must never be nil.");
    if (node1 == node2) return 0;
    const bool above = ChildrenAboveOn(childrenAbove);
    // An ancestor and its descendant never become siblings by climbing, so they are settled first.
    // The childrenAbove argument matters for this case alone.
    if (HasAsParent(node1, node2)) return above ? -1 : 1;
    if (HasAsParent(node2, node1)) return above ? 1 : -1;
    // The deeper node climbs to the level of the other, then both climb until they share a parent,
    // where the index decides. Ancestors with the indexes 2 and 5 give -3, so node1 comes first.
    int level1 = GetNodeLevel(node1);
    int level2 = GetNodeLevel(node2);
    for (; level1 > level2; --level1)
        node1 = node1->Parent;
    for (; level2 > level1; --level2)
        node2 = node2->Parent;
    while (node1->Parent != node2->Parent) {
        node1 = node1->Parent;
        node2 = node2->Parent;
    }
    return static_cast<int>(node1->Index) - static_cast<int>(node2->Index);
}

// The toShowHiddenNodes option overrides the filter, so a filtered node then counts as visible.
bool TLazyTreeModel::IsEffectivelyFiltered(PLazyNode node) const {
    return node && node->States.Contains(nsFiltered) && !options_.PaintOptions.Contains(toShowHiddenNodes);
}

bool TLazyTreeModel::IsEffectivelyVisible(PLazyNode node) const {
    return node && node->States.Contains(nsVisible) && !IsEffectivelyFiltered(node);
}

// Takes no account of the filter; callers that need it check IsEffectivelyFiltered as well, as
// ChangeNodeHeight does.
bool TLazyTreeModel::IsFullyShown(PLazyNode node) const {
    RTL_ASSERT_MSG(node, "Invalid parameter.");
    return node->States.Contains(nsVisible) && (node == root_ || AncestorsExpanded(node));
}

// Looks only at the nodes between this one and the root, not at the node's own flags. One
// collapsed or invisible ancestor is enough for false.
bool TLazyTreeModel::AncestorsExpanded(PLazyNode node) const {
    RTL_ASSERT_MSG(node && node != root_, "Invalid parameters.");
    PLazyNode run = node->Parent;
    while (run != root_ && run->States.Contains(nsExpanded) && run->States.Contains(nsVisible))
        run = run->Parent;
    return run == root_;
}

// A null node stands for the root. Initialization comes first, so the flag is not read from a node
// that has yet to go through it.
bool TLazyTreeModel::NodeShownAfterInit(PLazyNode node) {
    if (!node) node = root_;
    EnsureInitialized(node);
    return node->States.Contains(nsVisible);
}

// An entry whose lowest address bit is set is marked for removal; node blocks are aligned, so a
// real address has that bit clear. The rest move up in their old order, and the new count is
// returned: five entries with two marked give 3. An empty array gives -1, while 0 means that all
// entries were marked.
int TLazyTreeModel::CompactSelection(PLazyNode* nodes, int count) {
    if (count == 0) return -1;
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if ((reinterpret_cast<std::uintptr_t>(nodes[i]) & 1) == 0) nodes[kept++] = nodes[i];
    return kept;
}

int TLazyTreeModel::DoGetNodeWidth(PLazyNode, int) {
    return 0;
}

} // namespace lazytree
