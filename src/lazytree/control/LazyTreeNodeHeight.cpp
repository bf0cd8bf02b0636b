#include "lazytree/control/BaseLazyTree.h"

#include "platform/ui/controls/Timers.h"

namespace lazytree {

// The node whose lower edge a hit on a splitter of a fixed column means: the one above for its
// upper edge. None off the edges, in other columns or without the option.
PLazyNode TBaseLazyTree::HeightSplitterNode(const TVTNodeHitInfo& hit) const {
    const auto& at = hit.HitPositions;
    const auto& columns = header_.Columns();
    if (!hit.HitNode || !at.Contains(nhOnNode) || !columns.IsValidColumn(hit.HitColumn) ||
        !columns[hit.HitColumn].Fixed())
        return nullptr;
    if (at.Contains(nhUpperEdge)) return tree_.GetPreviousVisibleNoInit(hit.HitNode);
    return at.Contains(nhLowerEdge) ? hit.HitNode : nullptr;
}

bool TBaseLazyTree::StartNodeHeightTracking(ui::TMouseButton button, const TVTNodeHitInfo& hit) {
    if (button != ui::mbLeft || !tree_.Options().MiscOptions.Contains(toNodeHeightResize)) return false;
    PLazyNode node = HeightSplitterNode(hit);
    if (!node) return false;
    heightTrackNode_ = node;
    heightTrackColumn_ = hit.HitColumn;
    const ui::TRect cell = tree_.GetDisplayRect(node, hit.HitColumn, false);
    heightTrackPoint_ = {cell.Left, cell.Top};
    tree_.DoStateChange({tsNodeHeightTrackPending});
    return true;
}

// The first move after the press turns the pending track into a running one; then the node's bottom
// follows the mouse.
bool TBaseLazyTree::TrackNodeHeight(ui::TShiftState shift, int x, int y) {
    auto& t = tree_;
    if (t.TreeStates().Contains(tsNodeHeightTrackPending)) {
        StopEditTimer();
        ui::Timers().KillTimer(&tree_, ScrollTimer);
        t.StopWheelPanning();
        t.DoStateChange({tsNodeHeightTracking},
                        {tsEditPending, tsNodeHeightTrackPending, tsIncrementalSearching, tsOLEDragPending,
                         tsScrolling, tsScrollPending, tsVCLDragPending});
    }
    if (!t.TreeStates().Contains(tsNodeHeightTracking)) return false;
    bool allowed = true;
    if (OnNodeHeightTracking)
        OnNodeHeightTracking(*this, heightTrackNode_, heightTrackColumn_, shift, heightTrackPoint_, {x, y},
                             allowed);
    if (allowed) t.ChangeNodeHeight(heightTrackNode_, std::max(y - heightTrackPoint_.Y, 1));
    return true;
}

bool TBaseLazyTree::ResetNodeHeight(ui::TShiftState shift, ui::TPoint p, const TVTNodeHitInfo& hit) {
    PLazyNode node = HeightSplitterNode(hit);
    if (!node || !tree_.Options().MiscOptions.Contains(toNodeHeightDblClickResize)) return false;
    bool allowed = true;
    if (OnNodeHeightDblClickResize) OnNodeHeightDblClickResize(*this, node, hit.HitColumn, shift, p, allowed);
    if (!allowed) return false;
    tree_.ChangeNodeHeight(node, tree_.DefaultNodeHeight());
    return true;
}

} // namespace lazytree
