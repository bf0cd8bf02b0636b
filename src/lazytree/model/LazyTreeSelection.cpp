/*
 * Maintains the set of selected nodes, the focus and the rubber band. The set is kept twice, as
 * nsSelected on each node and as selection_, an array sorted by address, and both must change
 * together. Removals inside a longer operation only mark entries, and PackSelection drops them
 * before the array is walked or merged. Ranges grow from rangeAnchor_, which falls back to the
 * focused node when the selection is cleared. The rubber band compares its previous and current
 * rectangles in content coordinates and changes just the rows whose coverage differs.
 */
#include "lazytree/model/LazyTreeModel.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cstdint>

namespace lazytree {

namespace {

// Uses bit 0 of the address as a removal flag, which works because node addresses are even. A
// marked pointer must not be dereferenced.
PLazyNode Marked(PLazyNode node) {
    return reinterpret_cast<PLazyNode>(reinterpret_cast<std::uintptr_t>(node) | 1);
}

// A band dragged up or left has its right or bottom edge before the other one; the overlap tests
// need them in order.
TTreeRect Normalized(const TTreeRect& r) {
    return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
            std::max(r.Top, r.Bottom)};
}

} // namespace

// --- The selection array ------------------------------------------------------------------------------

bool TLazyTreeModel::FindNodeInSelection(PLazyNode node, int& index, int lowBound, int highBound) const {
    // Negative bounds stand for the whole array. On a miss, index is the place where the node
    // would go: searching 25 in 10, 20, 30 gives 2.
    int low = lowBound < 0 ? 0 : lowBound;
    int high = highBound < 0 ? static_cast<int>(selection_.size()) - 1 : highBound;
    bool found = false;
    // Marked entries keep their place: bit 0 does not move an aligned address past its neighbour.
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        if (selection_[middle] < node) {
            low = middle + 1;
        } else {
            if (selection_[middle] == node) found = true;
            high = middle - 1; // on a hit too: the lowest equal entry
        }
    }
    index = low;
    return found;
}

bool TLazyTreeModel::InternalAddToSelection(PLazyNode node) {
    RTL_ASSERT_MSG(node, "Node must not be nil!");
    std::vector<PLazyNode> nodes{node};
    return InternalAddToSelection(nodes, false);
}

// Adds what the options allow and returns whether anything was added. The list is edited in place:
// refused nodes are marked and compacted away, and the rest ends up sorted. Repainting and Change
// are left to the caller.
bool TLazyTreeModel::InternalAddToSelection(std::vector<PLazyNode>& nodes, bool forceInsert) {
    if (nodes.empty()) return false;
    PackSelection();
    const auto& options = options_.SelectionOptions;
    const bool levelConstraint = options.Contains(toLevelSelectConstraint);
    const bool siblingConstraint = options.Contains(toSiblingSelectConstraint);
    // The first node offered sets the level and the anchor that later additions are held to, until
    // ResetRangeAnchor clears the level and moves the anchor.
    if (!forceInsert) {
        if (levelConstraint && lastSelectionLevel_ < 0) lastSelectionLevel_ = GetNodeLevel(nodes[0]);
        if (siblingConstraint && !rangeAnchor_) rangeAnchor_ = nodes[0];
    }
    int index = 0;
    for (PLazyNode& node : nodes) {
        // A node already in the array would be there twice, forced or not.
        const bool drop = forceInsert
                              ? FindNodeInSelection(node, index)
                              : node->States.Contains(nsSelected) || node->States.Contains(nsDisabled) ||
                                    (levelConstraint && GetNodeLevel(node) != lastSelectionLevel_) ||
                                    (siblingConstraint && node->Parent != rangeAnchor_->Parent);
        if (drop)
            node = Marked(node);
        else
            node->States.Include(nsSelected);
    }
    const int kept = CompactSelection(nodes.data(), static_cast<int>(nodes.size()));
    nodes.resize(static_cast<std::size_t>(std::max(kept, 0)));
    if (nodes.empty()) return false;
    // Only the new part needs sorting; the merge then keeps the whole array in order, so 10, 30
    // and 20, 40 become 10, 20, 30, 40.
    std::sort(nodes.begin(), nodes.end());
    const auto oldCount = static_cast<std::ptrdiff_t>(selection_.size());
    selection_.insert(selection_.end(), nodes.begin(), nodes.end());
    std::inplace_merge(selection_.begin(), selection_.begin() + oldCount, selection_.end());
    return true;
}

void TLazyTreeModel::AddToSelection(PLazyNode node) {
    RTL_ASSERT_MSG(node, "Node must not be nil!");
    if (!InternalAddToSelection(node)) return;
    InvalidateNode(node);
    Change(node);
}

void TLazyTreeModel::AddToSelection(std::vector<PLazyNode> nodes, bool forceInsert) {
    // Read before the call below, which reorders and shortens the list. With several nodes Change
    // receives nil.
    const PLazyNode single = nodes.size() == 1 ? nodes[0] : nullptr;
    if (!InternalAddToSelection(nodes, forceInsert)) return;
    if (single) {
        InvalidateNode(single);
    } else if (HandleAllocated() && updateCount_ == 0) {
        host_->Invalidate(nullptr);
    }
    Change(single);
}

// Marks the entry: the array stays sorted and is packed at the end of the bracket.
void TLazyTreeModel::InternalRemoveFromSelection(PLazyNode node) {
    int index = 0;
    // A node marked earlier no longer compares equal, so a second removal does nothing.
    if (!FindNodeInSelection(node, index)) return;
    selection_[index] = Marked(node);
    selectionMarked_ = true;
    node->States.Exclude(nsSelected);
}

void TLazyTreeModel::RemoveFromSelection(PLazyNode node) {
    RTL_ASSERT_MSG(node, "Node must not be nil!");
    if (!IsSelected(node)) return;
    node->States.Exclude(nsSelected);
    int index = 0;
    // One node is erased at once, which keeps the order and leaves no mark to pack.
    if (FindNodeInSelection(node, index)) selection_.erase(selection_.begin() + index);
    if (selection_.empty()) ResetRangeAnchor();
    Change(node);
}

void TLazyTreeModel::PackSelection() {
    if (!selectionMarked_) return;
    const int kept = CompactSelection(selection_.data(), static_cast<int>(selection_.size()));
    if (kept >= 0) selection_.resize(static_cast<std::size_t>(kept));
    selectionMarked_ = false;
}

void TLazyTreeModel::InternalClearSelection() {
    // The loop below dereferences each entry, so marked ones have to be gone first.
    PackSelection();
    for (auto it = selection_.rbegin(); it != selection_.rend(); ++it)
        (*it)->States.Exclude(nsSelected);
    selection_.clear();
    selection_.shrink_to_fit();
    // This moves the anchor to the focused node; a caller that wants to keep the old one has to
    // save it first.
    ResetRangeAnchor();
    if (states_.Contains(tsClearPending)) DoStateChange({}, {tsClearPending});
}

void TLazyTreeModel::UnselectAll() {
    // Packed first, since both the empty test and the count below must leave out removed entries.
    PackSelection();
    if (selection_.empty()) return;
    if (updateCount_ == 0 && HandleAllocated() && visibleCount_ > 0) {
        // Only rows on screen need painting again.
        int top = 0;
        std::size_t left = selection_.size();
        for (PLazyNode run = GetNodeAt(0, 0, true, &top); run && top < ClientHeight() && left > 0;
             run = GetNextVisibleNoInit(run)) {
            // Repainting is requested while the nodes still count as selected; after the clearing
            // there would be nothing to find. The walk ends early once all selected nodes were
            // met.
            if (IsSelected(run)) {
                InvalidateNode(run);
                --left;
            }
            top += NodeHeight(run);
        }
    }
    InternalClearSelection();
    Change(nullptr);
}

void TLazyTreeModel::SelectAll(bool visibleOnly) {
    if (!options_.SelectionOptions.Contains(toMultiSelect)) return;
    std::vector<PLazyNode> nodes;
    if (visibleOnly) {
        for (PLazyNode run = GetFirstVisible(); run; run = GetNextVisible(run))
            if (!IsSelected(run)) nodes.push_back(run);
    } else {
        for (PLazyNode run = GetFirst(); run; run = GetNext(run))
            if (!IsSelected(run)) nodes.push_back(run);
    }
    // The second Invalidate matters when a single node was added, because AddToSelection then
    // repaints only that node.
    AddToSelection(std::move(nodes), false);
    if (HandleAllocated() && updateCount_ == 0) host_->Invalidate(nullptr);
}

std::pair<PLazyNode, PLazyNode> TLazyTreeModel::DisplayOrdered(PLazyNode node1, PLazyNode node2) const {
    // A positive comparison means that node1 comes after node2 on screen, so the pair is swapped
    // and range walks can always go forward.
    if (CompareTreeOrder(node1, node2, true) > 0) return {node2, node1};
    return {node1, node2};
}

// Selects the visible nodes between both ends, whichever comes first. A hidden start is replaced
// by the visible node before it, or by the first visible one.
void TLazyTreeModel::SelectNodes(PLazyNode startNode, PLazyNode endNode, bool addOnly) {
    RTL_ASSERT_MSG(endNode, "EndNode must not be nil!");
    if (!startNode) {
        startNode = GetFirstVisible();
    } else if (!IsFullyShown(startNode)) {
        PLazyNode previous = GetPreviousVisible(startNode);
        startNode = previous ? previous : GetFirstVisible();
    }
    if (!startNode) return;
    const auto [first, last] = DisplayOrdered(startNode, endNode);
    // Clearing moves the anchor to the focus, so it is saved here and put back if it is part of
    // the new range. Repeated Shift clicks thus keep growing from the same node.
    PLazyNode anchor = rangeAnchor_;
    if (!addOnly) InternalClearSelection();
    std::vector<PLazyNode> nodes;
    for (PLazyNode run = first; run; run = GetNextVisible(run)) {
        nodes.push_back(run);
        if (run == last) break;
    }
    InternalAddToSelection(nodes, false);
    if (IsSelected(anchor)) rangeAnchor_ = anchor;
}

void TLazyTreeModel::ToggleSelection(PLazyNode startNode, PLazyNode endNode) {
    RTL_ASSERT_MSG(endNode, "EndNode must not be nil!");
    if (!startNode) startNode = GetFirst();
    if (startNode && !IsFullyShown(startNode)) startNode = GetPreviousVisible(startNode);
    // A range from a node to itself changes nothing.
    if (!startNode || CompareTreeOrder(startNode, endNode, true) == 0) return;
    const auto [first, last] = DisplayOrdered(startNode, endNode);
    // The ends belong to the range only on the side away from the anchor.
    const auto toggles = [this, first = first, last = last](PLazyNode node) {
        // With the anchor at row 5, going from row 8 back to 6 gives the range 6 to 8: rows 7 and
        // 8 toggle off, while 6 lies after the anchor and stays. Going from row 5 to 3 toggles 4
        // and 3 but not 5.
        if (node != first && node != last) return true;
        if (!rangeAnchor_) return true;
        return node == first ? CompareTreeOrder(node, rangeAnchor_, true) < 0
                             : CompareTreeOrder(node, rangeAnchor_, true) > 0;
    };
    std::vector<PLazyNode> nodes;
    for (PLazyNode run = first; run; run = GetNextVisible(run)) {
        if (toggles(run)) {
            if (IsSelected(run))
                InternalRemoveFromSelection(run);
            else
                nodes.push_back(run);
        }
        if (run == last) break;
    }
    // Needed even though adding packs as well: an empty list returns before it gets there.
    PackSelection();
    // The anchor stays selected whatever the toggling did. If it is already in the list, the
    // second entry is dropped because the first has set nsSelected.
    if (rangeAnchor_ && !IsSelected(rangeAnchor_)) nodes.push_back(rangeAnchor_);
    InternalAddToSelection(nodes, false);
}

void TLazyTreeModel::UnselectNodes(PLazyNode startNode, PLazyNode endNode) {
    RTL_ASSERT_MSG(endNode, "EndNode must not be nil!");
    if (startNode && !IsFullyShown(startNode)) startNode = GetPreviousVisible(startNode);
    if (!startNode) startNode = GetFirst();
    if (!startNode) return;
    const auto [first, last] = DisplayOrdered(startNode, endNode);
    for (PLazyNode run = first; run; run = GetNextVisible(run)) {
        // Nodes that are not selected are passed over, so the range may be mixed.
        InternalRemoveFromSelection(run);
        if (run == last) break;
    }
    PackSelection();
}

void TLazyTreeModel::ResetRangeAnchor() {
    rangeAnchor_ = focusedNode_;
    // -1 means no level yet; the next addition under the level constraint takes it from its first
    // node.
    lastSelectionLevel_ = -1;
}

// --- Focus --------------------------------------------------------------------------------------------

void TLazyTreeModel::DoFocusNode(PLazyNode node, bool ask) {
    if (node == root_) node = nullptr;
    // With ask set, DoFocusChanging can refuse the move and the old focus stays. The part below
    // still runs, so focusing the same node again expands it and scrolls to it.
    if (node != focusedNode_ &&
        (!ask || DoFocusChanging(focusedNode_, node, focusedColumn_, focusedColumn_))) {
        PLazyNode old = focusedNode_;
        // With toAutoExpand the previous node closes only when the new one is its sibling;
        // otherwise it would also close when the focus moves to one of its own children.
        if (options_.AutoOptions.Contains(toAutoExpand) && node && old && old->Parent == node->Parent &&
            Expanded(old))
            ToggleNode(old);
        else
            InvalidateNode(old);
        focusedNode_ = node;
    }
    if (focusedNode_) {
        if (options_.AutoOptions.Contains(toAutoExpand) && !Expanded(focusedNode_)) ToggleNode(focusedNode_);
        InvalidateNode(focusedNode_);
        // Centring under a pressed button would move the node away from the mouse.
        if (updateCount_ == 0 && !options_.AutoOptions.Contains(toDisableAutoscrollOnFocus))
            ScrollIntoView(focusedNode_,
                           options_.SelectionOptions.Contains(toCenterScrollIntoView) && !MouseButtonDown());
    }
    if (selection_.empty()) ResetRangeAnchor();
}

void TLazyTreeModel::SetFocusedNode(PLazyNode node) {
    PLazyNode old = focusedNode_;
    DoFocusNode(node, true);
    // Reported only if the focus moved and nobody refused it.
    if (node != old && node == focusedNode_) DoFocusChange(focusedNode_, focusedColumn_);
}

void TLazyTreeModel::SetFocusedColumn(int column) {
    if (column == focusedColumn_) return;
    if (!DoFocusChanging(focusedNode_, focusedNode_, focusedColumn_, column)) return;
    InvalidateNode(focusedNode_);
    focusedColumn_ = column;
    if (focusedNode_ && !options_.AutoOptions.Contains(toDisableAutoscrollOnFocus) &&
        ScrollIntoView(focusedNode_, options_.SelectionOptions.Contains(toCenterScrollIntoView)))
        InvalidateNode(focusedNode_);
    DoFocusChange(focusedNode_, focusedColumn_);
}

void TLazyTreeModel::SetFocusedNodeAndColumn(PLazyNode node, int column) {
    const bool changed = node != focusedNode_ || column != focusedColumn_;
    const int oldColumn = focusedColumn_;
    // Set before the node changes, since DoFocusNode passes focusedColumn_ to DoFocusChanging. If
    // the node is refused, the old column is put back below.
    focusedColumn_ = column;
    DoFocusNode(node, true);
    if (node == focusedNode_) {
        if (changed) DoFocusChange(focusedNode_, focusedColumn_);
    } else {
        focusedColumn_ = oldColumn;
    }
}

// --- Selection writers --------------------------------------------------------------------------------

void TLazyTreeModel::SetSelected(PLazyNode node, bool value) {
    // Setting the present state again is no change, so it raises no Change call.
    if (selectionLocked_ || !node || node == root_ || IsSelected(node) == value) return;
    if (value) {
        if (selection_.empty())
            rangeAnchor_ = node;
        else if (!options_.SelectionOptions.Contains(toMultiSelect))
            InternalClearSelection();
        AddToSelection(node);
        // Clearing may have left the anchor at a focused node that is nil.
        if (!rangeAnchor_) rangeAnchor_ = node;
    } else {
        RemoveFromSelection(node); // an emptied selection anchors at the focused node
    }
    if (IsFullyShown(node) && !IsEffectivelyFiltered(node)) InvalidateNode(node);
}

// Ctrl with Shift adds a range, Ctrl alone toggles, Shift alone replaces the selection with a
// range. A plain click only adds the node and anchors there; it does not clear the others.
void TLazyTreeModel::HandleClickSelection(PLazyNode newNode, ui::TShiftState shift, bool dragPending) {
    const bool ctrl = shift.Contains(ui::ssCtrl);
    const bool shiftDown = shift.Contains(ui::ssShift);
    if (ctrl && shiftDown) {
        SelectNodes(rangeAnchor_, newNode, true);
        if (HandleAllocated()) host_->Invalidate(nullptr);
    } else if (ctrl) {
        // Under the sibling constraint the anchor's parent decides which nodes may join, so a Ctrl
        // click leaves it alone.
        if (!options_.SelectionOptions.Contains(toSiblingSelectConstraint)) rangeAnchor_ = newNode;
        // With a drag to come the toggle waits for the button's release.
        if (dragPending)
            DoStateChange({tsToggleFocusedSelection});
        else
            SetSelected(newNode, !IsSelected(newNode));
    } else if (shiftDown) {
        if (!rangeAnchor_) rangeAnchor_ = GetFirst();
        SelectNodes(rangeAnchor_, newNode, false);
        if (HandleAllocated()) host_->Invalidate(nullptr);
    } else {
        if (!IsSelected(newNode)) AddToSelection(newNode);
        rangeAnchor_ = newNode;
    }
}

// --- Rubber band --------------------------------------------------------------------------------------

void TLazyTreeModel::StartDrawSelection(int x, int y, ui::TShiftState shift) {
    // Kept in content coordinates, so the start corner stays with its row while the view scrolls:
    // y 40 at offset -100 is stored as 140.
    const TTreePoint start{x + EffectiveOffsetX(), y - offsetY_};
    newSelectionRect_ = {start.X, start.Y, start.X, start.Y};
    lastSelectionRect_ = newSelectionRect_;
    drawSelectionToggles_ = shift.Contains(ui::ssCtrl);
    DoStateChange({tsDrawSelecting}, {tsDrawSelPending});
}

void TLazyTreeModel::StopDrawSelection() {
    DoStateChange({}, {tsDrawSelecting, tsDrawSelPending});
    lastSelectionRect_ = newSelectionRect_ = {};
}

bool TLazyTreeModel::CalculateSelectionRect(int x, int y) {
    // Only Right and Bottom follow the mouse; Left and Top hold the start corner. Call
    // HandleDrawSelection after each change, as the next call here overwrites the previous band.
    if (states_.Contains(tsDrawSelecting)) lastSelectionRect_ = newSelectionRect_;
    newSelectionRect_.Right = std::clamp(x + EffectiveOffsetX(), 0, std::max(ClientWidth(), rangeX_));
    newSelectionRect_.Bottom = std::clamp(y - offsetY_, 0, std::max(ClientHeight(), rangeY_));
    return newSelectionRect_ != lastSelectionRect_;
}

bool TLazyTreeModel::BandCovers(const TTreeRect& band, PLazyNode node, int top, int bottom) {
    // The band must be normalized. Rows that merely touch its upper or lower edge are not covered.
    if (band.IsEmpty() || band.Top >= bottom || band.Bottom <= top) return false;
    const auto& selection = options_.SelectionOptions;
    if (selection.Contains(toSimpleDrawSelection)) return true;
    // Without columns the node area is the client width; right to left it reaches to the content's
    // right end, where rows are laid out from.
    const bool rightToLeft = biDiMode_ != bdLeftToRight;
    const int areaRight = rightToLeft ? std::max(ClientWidth(), rangeX_) : ClientWidth();
    if (selection.Contains(toFullRowSelect)) return band.Left < areaRight && band.Right > 0;
    // With margin 4, indent 18 and roots shown, a node on level 1 starts at 4 + 2 * 18 = 40.
    const int levels = GetNodeLevel(node) + (options_.PaintOptions.Contains(toShowRoot) ? 1 : 0);
    int left = margin_ + levels * indent_;
    if (options_.MiscOptions.Contains(toCheckSupport) && node->CheckType != ctNone)
        left += kCheckImageSize + 2;
    int right = areaRight;
    // Only the text selects, so that a band through the empty area right of short texts takes none.
    const int textWidth = DoGetNodeWidth(node, kNoColumn);
    // A text at least as wide as the room takes all of it. For centred text 100 wide between 40
    // and 300, left becomes 120 and right 220.
    if (textWidth < right - left) {
        switch (alignment_) {
        case taLeftJustify:
            right = left + textWidth;
            break;
        case taCenter:
            left += (right - left - textWidth) / 2;
            right = left + textWidth;
            break;
        case taRightJustify:
            left = right - textWidth;
            break;
        }
    }
    if (rightToLeft) {
        // The same room measured from the right end: the alignment mirrors with it.
        const int mirroredLeft = areaRight - right;
        // In an area 300 wide, a text from 40 to 140 is mirrored to 160 to 260.
        right = areaRight - left;
        left = mirroredLeft;
    }
    return band.Left < right && band.Right > left;
}

bool TLazyTreeModel::HandleDrawSelection() {
    // A total of 1 is the root alone, so there is nothing to select.
    if (root_->TotalCount <= 1 || !states_.Contains(tsDrawSelecting)) return false;
    const TTreeRect oldBand = Normalized(lastSelectionRect_);
    const TTreeRect newBand = Normalized(newSelectionRect_);
    std::vector<PLazyNode> added;
    bool changed = false;
    int top = 0;
    // The walk covers only the rows spanned by the old and new bands; rows outside both cannot
    // have changed.
    PLazyNode run = GetNodeAt(0, std::min(oldBand.Top, newBand.Top), false, &top);
    const int bottomEnd = std::max(oldBand.Bottom, newBand.Bottom);
    while (run && top < bottomEnd) {
        const int bottom = top + NodeHeight(run);
        const bool inNew = BandCovers(newBand, run, top, bottom);
        if (BandCovers(oldBand, run, top, bottom) != inNew) {
            changed = true;
            // When toggling, a row flips on entering the band and flips back on leaving it, which
            // restores its earlier state. Otherwise it is selected exactly while covered.
            const bool select = drawSelectionToggles_ ? !IsSelected(run) : inNew;
            if (select)
                added.push_back(run);
            else
                InternalRemoveFromSelection(run);
        }
        run = GetNextVisibleNoInit(run);
        top = bottom;
    }
    if (!changed) return false;
    // Removed rows must be dropped here, because an empty added list returns before packing.
    PackSelection();
    InternalAddToSelection(added, false);
    Change(nullptr);
    return true;
}

} // namespace lazytree
