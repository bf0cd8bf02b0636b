/*
 * Resolves a client point to a node, a column and a part of the cell, and lets presses, moves,
 * releases, wheel turns, hints and cursor choice act on that result. A press often decides nothing
 * by itself: it leaves pending states in the tree, and a later move past the drag threshold, the
 * release or a timer carries them out or drops them. The press point, its column and its modifier
 * keys are kept in members for those later steps, so a press must have been handled before its
 * moves and release. Losing the focus or opening a popup menu discards what is still pending. The
 * rest scrolls a column into view, fits column widths to their content and refreshes the tree
 * after a resize.
 */
#include "lazytree/control/BaseLazyTree.h"
#include "lazytree/model/ScopeExit.h"

#include "platform/rtl/Utf.h"
#include "platform/ui/canvas/ImageList.h"
#include "platform/ui/canvas/Metrics.h"
#include "platform/ui/controls/Accessibility.h"
#include "platform/ui/controls/Menus.h"
#include "platform/ui/controls/Mouse.h"
#include "platform/ui/controls/Timers.h"
#include "platform/ui/messages/Messages.h"
#include "platform/ui/windows/Hints.h"

#include <algorithm>
#include <cmath>

namespace lazytree {

namespace {

// The standard shape that shows where wheel panning moves the view.
ui::TCursor PanningShape(TPanningCursor cursor) {
    switch (cursor) {
    case pcMoveAll:
        return ui::crSizeAll;
    case pcMoveEW:
    case pcMoveE:
    case pcMoveW:
        return ui::crSizeWE;
    case pcMoveNE:
    case pcMoveSW:
        return ui::crSizeNESW;
    case pcMoveNW:
    case pcMoveSE:
        return ui::crSizeNWSE;
    default:
        return ui::crSizeNS;
    }
}

} // namespace

// ---- Hit testing ----

TVTNodeHitInfo TBaseLazyTree::HitTestAt(int x, int y, bool relative) {
    // The outside tests run on the point as passed in, before any scroll offset is added, so a
    // negative value means left of or above the view. The far limits take the larger of the client
    // size and the content size, so the blank space beside or below a small tree is not counted as
    // outside.
    TVTNodeHitInfo hit;
    if (x < 0)
        hit.HitPositions.Include(nhLeft);
    else if (x > std::max(ClientWidth(), tree_.RangeX()))
        hit.HitPositions.Include(nhRight);
    if (y < 0)
        hit.HitPositions.Include(nhAbove);
    else if (y > std::max(ClientHeight(), tree_.RangeY()))
        hit.HitPositions.Include(nhBelow);
    auto& columns = header_.Columns();
    if (relative) {
        // Right to left the columns keep to the right edge; fixed columns do not scroll.
        x -= RTLOffset();
        // With fixed columns 50 wide and the view scrolled by 30, x = 40 stays 40 because it lies
        // on a fixed column, while x = 60 becomes 90 in tree coordinates.
        if (x >= columns.GetVisibleFixedWidth()) x += EffectiveOffsetX();
        // The vertical offset goes negative as the view scrolls down, so subtracting it moves the
        // point down the tree: y = 10 at an offset of -40 becomes 50.
        y -= tree_.OffsetY();
    }
    // An outside point returns without a node, so callers must test HitNode before using it.
    if (hit.HitPositions != TVTNodeHitPositions{}) return hit;
    hit.HitNode = tree_.GetNodeAt(x, y, false);
    if (!hit.HitNode) {
        hit.HitPositions.Include(nhNowhere);
        return hit;
    }
    // The node must be initialized before the classification below reads its child flag, check
    // type and images.
    if (!hit.HitNode->States.Contains(nsInitialized)) tree_.InitNode(hit.HitNode);
    // These values serve a tree without columns, where the single cell spans the whole width. With
    // columns they are replaced by values measured from the left edge of the hit cell.
    int offset = x;
    int right = std::max(ClientWidth(), tree_.RangeX());
    TAlignment alignment = tree_.Alignment();
    if (columns.Count() > 0) {
        hit.HitColumn = columns.ColumnFromPoint({x, 0}, false); // only x matters here
        if (hit.HitColumn == InvalidColumn) {
            hit.HitPositions.Include(nhNowhere);
            return hit;
        }
        int left = columns[hit.HitColumn].Left();
        int colRight = left + columns[hit.HitColumn].Width();
        if (tree_.Options().AutoOptions.Contains(toAutoSpanColumns)) {
            // An empty cell belongs to the text that spans into it from the left.
            const TColumnIndex first = hit.HitColumn;
            // Example with toAutoSpanColumns: column 0 is 100 wide and holds text, columns 1 (50
            // wide) and 2 (30 wide) are empty. A hit at x = 120 starts in column 1 with edges 100
            // and 150. This loop moves it to column 0 and the left edge to 0, and the next loop
            // adds column 2, giving a right edge of 180. The hit is then offset 120 in a cell 180
            // wide.
            while (hit.HitColumn >= 0 && ColumnIsEmpty(hit.HitNode, hit.HitColumn)) {
                const TColumnIndex previous = columns.GetPreviousVisibleColumn(hit.HitColumn);
                // With no visible column further left, the empty cell keeps the hit itself.
                if (previous < 0) break;
                hit.HitColumn = previous;
                left -= columns[previous].Width();
            }
            // The walk to the right starts from the column first hit, not from the one the text
            // belongs to, because the columns between them are already inside the edges.
            for (TColumnIndex next = columns.GetNextVisibleColumn(first);
                 next >= 0 && ColumnIsEmpty(hit.HitNode, next); next = columns.GetNextVisibleColumn(next))
                colRight += columns[next].Width();
        }
        offset = x - left;
        right = colRight - left;
        alignment = static_cast<TAlignment>(columns[hit.HitColumn].Look().Alignment);
    }
    hit.HitPositions = {nhOnNode};
    if (tree_.Options().MiscOptions.Contains(toNodeHeightResize)) {
        const ui::TRect r = tree_.GetDisplayRect(hit.HitNode, hit.HitColumn, false);
        // The display rectangle is in client coordinates while y is already in tree coordinates,
        // so the edges are converted before the comparison. For a row from 20 to 40, y up to 21 is
        // the upper edge and y from 37 on is the lower edge.
        const int top = r.Top - tree_.OffsetY(), bottom = r.Bottom - tree_.OffsetY();
        if (y <= top + 1)
            hit.HitPositions.Include(nhUpperEdge);
        else if (y >= bottom - 3)
            hit.HitPositions.Include(nhLowerEdge);
    }
    if (CellRightToLeft(hit.HitColumn))
        ClassifyHitRTL(hit, offset, right, alignment);
    else
        ClassifyHit(hit, offset, right, alignment);
    return hit;
}

// Walks the cell from its left edge through indentation, check box, state image, normal image and
// text. The variable indent is the right end of the zone reached so far, and the first zone that
// ends beyond the offset wins. With an indentation of 20, a margin of 4, no check box and two
// images 16 wide, the zones end at 24, 42 and 60, so offset 50 is on the normal image. The order
// and widths have to match what is painted.
void TBaseLazyTree::ClassifyHit(TVTNodeHitInfo& hit, int offset, int right, TAlignment alignment) {
    PLazyNode node = hit.HitNode;
    const auto& options = tree_.Options();
    const bool isMain = hit.HitColumn == header_.MainColumn();
    int indent = NodeIndent(node, hit.HitColumn);
    if (offset < indent) {
        if (options.PaintOptions.Contains(toShowButtons) && node->States.Contains(nsHasChildren)) {
            // The button area is one full indentation level wide, the button only as wide as its
            // bitmap, and both end where the indentation ends. With an indentation of 40, a level
            // of 20 and a bitmap of 9, offset 25 is in the area only, while offset 35 is on the
            // button as well.
            if (offset >= indent - tree_.Indent()) hit.HitPositions.Include(nhOnButtonArea);
            if (offset >= indent - ButtonBitmap(false, false).Width()) hit.HitPositions.Include(nhOnButton);
        }
        return;
    }
    // In report mode a cell outside the main column gets no finer position than the node, so
    // neither its text nor its images can be hit.
    if (!isMain && options.MiscOptions.Contains(toReportMode)) return;
    indent += tree_.Margin();
    if (isMain && options.MiscOptions.Contains(toCheckSupport) && checkImages_ && node->CheckType != ctNone)
        indent += checkImages_->Width() + 2;
    if (isMain && offset < indent) {
        // The margin counts as the check box, splitters or not.
        hit.HitPositions = {nhOnNode};
        // On a node without a check box this strip is only the margin, and the hit stays a plain
        // hit on the node.
        if (node->CheckType != ctNone) hit.HitPositions.Include(nhOnCheckBox);
        return;
    }
    if (stateImages_ && HasImage(node, ikState, hit.HitColumn)) {
        indent += stateImages_->Width() + 2;
        if (offset < indent) {
            hit.HitPositions.Include(nhOnStateImage);
            return;
        }
    }
    if (images_ && HasImage(node, ikNormal, hit.HitColumn)) {
        indent += images_->Width() + 2;
        if (offset < indent) {
            hit.HitPositions.Include(nhOnNormalImage);
            return;
        }
    }
    const int width = DoGetNodeWidth(node, hit.HitColumn);
    // Text wider than the remaining space fills it completely, so the alignment has no say and no
    // part of the space counts as beside the text.
    if (right - indent < width) {
        hit.HitPositions.Include(nhOnText);
        return;
    }
    switch (alignment) {
    case taRightJustify:
        hit.HitPositions.Include(offset < right - width ? nhLeftOfText : nhOnText);
        break;
    case taCenter: {
        // Centres the text in the space between the images and the right edge. With indent 20,
        // right 120 and a text 40 wide the text starts at 50, so offsets 50 to 89 are on it.
        const int middle = (indent + right - width) / 2;
        hit.HitPositions.Include(offset < middle           ? nhLeftOfText
                                 : offset < middle + width ? nhOnText
                                                           : nhRightOfText);
        break;
    }
    default:
        hit.HitPositions.Include(offset < indent + width ? nhOnText : nhRightOfText);
        break;
    }
}

// Mirror of ClassifyHit. The offset is still measured from the left edge of the cell, so the zones
// are taken off from the right and a hit is in the first zone whose left end lies below the
// offset. With right 200, indentation 20, margin 4 and a state image 16 wide, the limits are 180,
// 176 and 158, so offset 160 is on the state image. A change to the zones in one of the two
// methods is needed in the other too.
void TBaseLazyTree::ClassifyHitRTL(TVTNodeHitInfo& hit, int offset, int right, TAlignment alignment) {
    PLazyNode node = hit.HitNode;
    const auto& options = tree_.Options();
    const bool isMain = hit.HitColumn == header_.MainColumn();
    const int indentStart = right - NodeIndent(node, hit.HitColumn);
    if (offset >= indentStart) {
        if (options.PaintOptions.Contains(toShowButtons) && node->States.Contains(nsHasChildren)) {
            if (indentStart + tree_.Indent() >= offset) hit.HitPositions.Include(nhOnButtonArea);
            if (indentStart + ButtonBitmap(false, false).Width() >= offset)
                hit.HitPositions.Include(nhOnButton);
        }
        return;
    }
    if (!isMain && options.MiscOptions.Contains(toReportMode)) return;
    int end = indentStart - tree_.Margin();
    if (isMain && options.MiscOptions.Contains(toCheckSupport) && checkImages_ && node->CheckType != ctNone)
        end -= checkImages_->Width() + 2;
    if (isMain && end < offset) {
        hit.HitPositions = {nhOnNode};
        if (node->CheckType != ctNone) hit.HitPositions.Include(nhOnCheckBox);
        return;
    }
    if (stateImages_ && HasImage(node, ikState, hit.HitColumn)) {
        end -= stateImages_->Width() + 2;
        if (end < offset) {
            hit.HitPositions.Include(nhOnStateImage);
            return;
        }
    }
    if (images_ && HasImage(node, ikNormal, hit.HitColumn)) {
        end -= images_->Width() + 2;
        if (end < offset) {
            hit.HitPositions.Include(nhOnNormalImage);
            return;
        }
    }
    const int width = DoGetNodeWidth(node, hit.HitColumn);
    if (end < width) {
        hit.HitPositions.Include(nhOnText);
        return;
    }
    // The text space now runs from 0 to end, with the images to its right. The alignment is
    // mirrored first, so the cases below name the physical side the text keeps to.
    switch (MirroredAlignment(alignment)) {
    case taRightJustify:
        hit.HitPositions.Include(offset < end - width ? nhLeftOfText : nhOnText);
        break;
    case taCenter: {
        const int middle = (end - width) / 2;
        hit.HitPositions.Include(offset < middle           ? nhLeftOfText
                                 : offset < middle + width ? nhOnText
                                                           : nhRightOfText);
        break;
    }
    default:
        hit.HitPositions.Include(offset > width ? nhRightOfText : nhOnText);
        break;
    }
}

// ---- Mouse ----

bool TBaseLazyTree::Focusable(TColumnIndex column) const {
    // An invalid column index, as in a tree without columns, counts as focusable, so the column
    // option cannot block the focus there.
    const auto& columns = header_.Columns();
    return !columns.IsValidColumn(column) || columns[column].Options().Contains(coAllowFocus);
}

bool TBaseLazyTree::CanEdit(PLazyNode node, TColumnIndex column) {
    const auto& misc = tree_.Options().MiscOptions;
    // The options and the node state come first, and the handler is asked only when they allow the
    // edit. It can therefore refuse an edit but not permit one in a read-only tree or on a
    // disabled node.
    bool allowed =
        misc.Contains(toEditable) && !misc.Contains(toReadOnly) && node && !node->States.Contains(nsDisabled);
    if (allowed && OnEditing) OnEditing(*this, node, column, allowed);
    return allowed;
}

void TBaseLazyTree::StartEditTimer() {
    ui::Timers().SetTimer(this, EditTimer, editDelay_, [this] {
        // The timer is stopped on its first tick, which makes it fire once. The state is tested
        // again because a press, a double click or a lost focus may have withdrawn the edit during
        // the delay.
        StopEditTimer();
        if (tree_.TreeStates().Contains(tsEditPending)) DoEdit();
    });
}

void TBaseLazyTree::StopEditTimer() {
    ui::Timers().KillTimer(this, EditTimer);
}

void TBaseLazyTree::SetMouseCaptured(bool on) {
    if (HandleAllocated()) SetMouseCapture(on);
}

// The pending decisions of a press die with it: a press, a lost focus and an opened menu end them, so
// none of them can meet the next press.
void TBaseLazyTree::ClearPendingMouseStates() {
    tree_.DoStateChange({}, {tsClearPending, tsToggleFocusedSelection, tsDrawSelPending, tsOLEDragPending,
                             tsNodeHeightTrackPending});
    // A running selection rectangle needs its own way to stop, whereas one that is only pending
    // has just its flag removed above.
    if (tree_.TreeStates().Contains(tsDrawSelecting)) tree_.StopDrawSelection();
}

// Another button while the left one sizes or drags in the header, draws a selection rectangle or
// sizes a row ends that as Escape does (a row's sizing, which Escape leaves alone, where it stands).
// The press is the tracking's: it selects nothing and brings no menu.
bool TBaseLazyTree::OtherButtonEndsTracking(const ui::TMessage& message) {
    if (!ui::IsOtherButtonPress(message.Msg)) return false;
    // A header drag is tried first because it has its own way back. Returning true tells the
    // caller that the press is used up, and false lets it take its normal course.
    if (CancelHeaderTracking()) return true;
    const auto& states = tree_.TreeStates();
    if (!tree_.IsMouseSelecting() && !states.Contains(tsNodeHeightTracking) &&
        !states.Contains(tsNodeHeightTrackPending))
        return false;
    ClearPendingMouseStates();
    // ClearPendingMouseStates drops only the pending form of row sizing, so the active form is
    // ended here.
    tree_.DoStateChange({}, {tsNodeHeightTracking});
    SetMouseCaptured(false);
    Invalidate();
    return true;
}

// Works in a fixed order: end what is still running, find the column for the focus, let row
// sizing, the expand button and the check box take the press, and only then change selection and
// focus. Each of those three returns early, so a press on them leaves the selection alone.
void TBaseLazyTree::HandleMouseDown(ui::TMouseButton button, ui::TShiftState shift, ui::TPoint p,
                                    TVTNodeHitInfo hit) {
    auto& t = tree_;
    const auto& options = t.Options();
    if (t.TreeStates().Contains(tsWheelPanning) || t.TreeStates().Contains(tsWheelScrolling)) {
        t.StopWheelPanning();
        return;
    }
    if (t.TreeStates().Contains(tsEditPending)) {
        StopEditTimer();
        t.DoStateChange({}, {tsEditPending});
    }
    if (IsEditing()) DoEndEdit();
    ClearPendingMouseStates();
    if (!HasFocus() && HandleAllocated() && CanFocus()) {
        SetFocus();
        // Taking the focus can run handlers that change the tree, so the earlier hit may no longer
        // fit and the point is tested again. The hit is a copy owned by this call, and the
        // reference to its positions is bound only after this step.
        hit = HitTestAt(p.X, p.Y);
    }
    // Kept for later events: the release and the double click compare their column with this one,
    // and the drag threshold and the selection rectangle start from this point.
    clickColumn_ = hit.HitColumn;
    lastClick_ = p;
    const auto& at = hit.HitPositions;
    const bool fullRow = options.SelectionOptions.Contains(toFullRowSelect);
    const bool gridExtensions = options.MiscOptions.Contains(toGridExtensions);

    bool columnChanged = false;
    TColumnIndex newColumn = t.FocusedColumn();
    if (at.Contains(nhOnText) || fullRow || gridExtensions) {
        // The comparison uses the column that was hit, even where the focus goes to the main
        // column because toExtendedFocus is off. A press in column 2 while main column 0 has the
        // focus thus counts as a column change, which keeps it from starting an edit below.
        columnChanged = hit.HitColumn != t.FocusedColumn();
        newColumn = options.SelectionOptions.Contains(toExtendedFocus) ? hit.HitColumn : header_.MainColumn();
        // A column that may not take the focus leaves the focused column as it is, but the press
        // can still select the node.
        if (columnChanged && !Focusable(newColumn)) {
            columnChanged = false;
            newColumn = t.FocusedColumn();
        }
    }
    PLazyNode node = hit.HitNode;
    const bool nodeChanged = node != t.FocusedNode();
    const bool altPressed = shift.Contains(ui::ssAlt);
    // Only Shift and Ctrl are carried over. The incoming set may also hold button or Alt flags,
    // and those must not make the press look like an extending or toggling one.
    ui::TShiftState shiftState;
    if (shift.Contains(ui::ssShift)) shiftState.Include(ui::ssShift);
    if (shift.Contains(ui::ssCtrl)) shiftState.Include(ui::ssCtrl);
    const bool shiftEmpty = shiftState == ui::TShiftState{};
    // A label hit is on the text or the normal image; a cell hit is elsewhere in the row and
    // counts only with full row selection or grid extensions. Alt rules out both, so an Alt press
    // can start a selection rectangle even on a text.
    const bool isLabelHit = !altPressed && !options.SelectionOptions.Contains(toSimpleDrawSelection) &&
                            (at.Contains(nhOnText) || at.Contains(nhOnNormalImage));
    const bool isCellHit = !altPressed && !isLabelHit && node && !at.Contains(nhOnButtonArea) &&
                           !at.Contains(nhOnCheckBox) && (fullRow || (gridExtensions && hit.HitColumn >= 0));
    const bool isAnyHit = isLabelHit || isCellHit;
    const bool multiSelect = options.SelectionOptions.Contains(toMultiSelect);
    const bool nodeSelected = isAnyHit && t.IsSelected(node);
    const bool fullRowDrag = options.MiscOptions.Contains(toFullRowDrag);
    bool autoDrag = false;
    if (node && OnDragAllowed) {
        OnDragAllowed(*this, node, newColumn, autoDrag);
        // A press beside the label starts a drag only with toFullRowDrag; otherwise that area
        // stays available for the selection rectangle.
        autoDrag = autoDrag && (!isCellHit || fullRowDrag);
    }

    if (StartNodeHeightTracking(button, hit)) return;
    if (at.Contains(nhOnButtonArea) && node && node->States.Contains(nsHasChildren)) {
        t.ToggleNode(node);
        // Remembered until the next release. On a double click the second press sets it again, and
        // HandleMouseDblClick then knows that this node has already been toggled.
        pressToggled_ = node;
        return;
    }
    if (at.Contains(nhOnCheckBox)) {
        t.StartCheckPending(node, false);
        return;
    }
    const bool locked = t.SelectionLocked();
    // A plain press on a selected node that may be dragged must not reduce the selection yet, or
    // only one node would be dragged. The clearing waits for a release without a drag.
    if (multiSelect && shiftEmpty && isAnyHit && autoDrag && nodeSelected && !locked)
        t.DoStateChange({tsClearPending});
    // The selection is cleared at once in two cases. One is a plain multi-select press that hits
    // nothing selectable. The other is a press on a node that is not yet selected, or on a
    // selected one that starts no drag and opens no menu, provided no modifier extends the
    // selection. With five nodes selected, a right press on one that has a popup menu keeps all
    // five, while a left press without dragging leaves one.
    const bool directClear =
        !locked && ((!isAnyHit && !fullRowDrag && multiSelect && shiftEmpty) ||
                    (isAnyHit &&
                     (!nodeSelected ||
                      (!autoDrag && !(button == ui::mbRight && HasPopupMenu(node, hit.HitColumn, p)))) &&
                     (shiftEmpty || !multiSelect)));
    if (directClear) {
        if (nodeSelected || (altPressed && node && hit.HitColumn == header_.MainColumn())) {
            // The count is read before the clearing, since afterwards it could not tell whether
            // other nodes lost their selection and the whole view needs repainting.
            const std::size_t before = t.SelectedCount();
            t.UnselectAll();
            t.AddToSelection({node}, true);
            if (before > 1) Invalidate();
        } else {
            t.UnselectAll();
        }
    }
    // Only a plain press on a node that was already selected, in the column that already has the
    // focus, can lead to an edit. The first click on a node therefore just selects it, and the
    // release decides whether the edit timer starts.
    if (HasFocus() && (at.Contains(nhOnText) || (gridExtensions && at.Contains(nhOnNode))) && nodeSelected &&
        !columnChanged && shiftEmpty)
        t.DoStateChange({tsEditPending});
    if (!options.SelectionOptions.Contains(toDisableDrawSelection) && !isLabelHit && !fullRowDrag &&
        multiSelect) {
        // The capture keeps moves arriving when the mouse leaves the window. The rectangle itself
        // starts in MouseMove, which uses the modifiers saved here because the keys may have
        // changed by then.
        SetMouseCaptured(true);
        t.DoStateChange({tsDrawSelPending});
        drawShift_ = shiftState;
        // On a cell hit the press goes on and selects the node too, so it acts as a click if the
        // mouse does not move far enough for a rectangle.
        if (!isCellHit) return;
    }
    if (!isAnyHit) return;
    if (columnChanged) {
        t.SetFocusedColumn(newColumn);
        Invalidate();
    }
    if (nodeChanged) {
        t.SetFocusedNode(node);
        if (t.FocusedNode() != node) return; // OnFocusChanging refused
    }
    // Without multi-selection the modifiers are dropped, so Shift and Ctrl presses behave like
    // plain ones.
    if (!multiSelect || shiftEmpty)
        t.HandleClickSelection(node, {}, autoDrag);
    else
        t.HandleClickSelection(node, shiftState, autoDrag);
    // Dragging begins last, when focus and selection already reflect this press.
    if (autoDrag) BeginDragging(false);
}

void TBaseLazyTree::HandleMouseUp(ui::TShiftState shift, ui::TPoint, const TVTNodeHitInfo& hit) {
    auto& t = tree_;
    SetMouseCaptured(false);
    if (t.IsMouseSelecting()) {
        // The rectangle has settled the selection, so a toggle left over from the press is
        // dropped; otherwise the block further down would flip the focused node once more.
        t.DoStateChange({}, {tsToggleFocusedSelection});
        t.StopDrawSelection();
        Invalidate();
    }
    PLazyNode focused = t.FocusedNode();
    if (t.TreeStates().Contains(tsClearPending)) {
        // Carries out the clearing that the press put off. Whether the focused node was selected
        // has to be read before UnselectAll, which would make the answer false every time.
        const bool wasSelected = t.IsSelected(focused);
        t.UnselectAll();
        if (wasSelected) t.AddToSelection(focused);
    }
    // The toggle applies only when the button is released over the node that was pressed and
    // focused; a release elsewhere drops it.
    if (t.TreeStates().Contains(tsToggleFocusedSelection) && hit.HitNode == focused && focused) {
        t.SetSelected(focused, !t.IsSelected(focused));
        t.InvalidateNode(focused);
    }
    // These flags are removed only after the blocks above have used them. The pending edit is not
    // among them, because it is settled at the end of this method.
    t.DoStateChange({}, {tsToggleFocusedSelection, tsClearPending, tsDrawSelPending, tsOLEDragging,
                         tsOLEDragPending, tsScrolling, tsScrollPending});
    // The check changes only when the release is on the check box of the same node, so moving away
    // before letting go cancels it.
    if (t.TreeStates().Contains(tsMouseCheckPending))
        t.EndCheckPending(hit.HitNode == t.CheckNode() && hit.HitPositions.Contains(nhOnCheckBox));
    // A column click needs press and release in the same column; a negative value means that the
    // press hit no column.
    if (clickColumn_ >= 0 && clickColumn_ == hit.HitColumn && OnColumnClick)
        OnColumnClick(*this, hit.HitColumn, shift);
    if (t.TreeStates().Contains(tsEditPending)) {
        if (hit.HitNode == focused && hit.HitPositions.Contains(nhOnNode) &&
            CanEdit(focused, hit.HitColumn) && t.Options().MiscOptions.Contains(toEditOnClick)) {
            editColumn_ = t.FocusedColumn();
            // The edit waits for a delay so that a double click can still stop the timer and take
            // the clicks for itself.
            StartEditTimer();
        } else {
            t.DoStateChange({}, {tsEditPending});
        }
    }
}

void TBaseLazyTree::HandleMouseDblClick(ui::TShiftState shift, ui::TPoint p, const TVTNodeHitInfo& hit) {
    auto& t = tree_;
    const auto& options = t.Options();
    bool newEdit = !t.TreeStates().Contains(tsEditing) && options.MiscOptions.Contains(toEditOnDblClick);
    // The first click may have started the edit timer, and it has to be stopped before the double
    // click toggles, checks or opens an edit of its own.
    StopEditTimer();
    t.DoStateChange({}, {tsEditPending});
    if (hit.HitColumn == clickColumn_ && OnColumnDblClick) OnColumnDblClick(*this, hit.HitColumn, shift);
    const auto& at = hit.HitPositions;
    PLazyNode node = hit.HitNode;
    if (ResetNodeHeight(shift, p, hit)) {
        newEdit = false;
    } else if (at.Contains(nhOnCheckBox)) {
        t.StartCheckPending(node, false);
        // The edit is given up only if the check box really took the press; a refused check change
        // leaves it possible.
        if (t.TreeStates().Contains(tsMouseCheckPending)) newEdit = false;
    } else if (node && node->States.Contains(nsHasChildren) &&
               (at.Contains(nhOnButtonArea) ||
                (options.MiscOptions.Contains(toToggleOnDblClick) &&
                 (at.Contains(nhOnButton) || at.Contains(nhOnText) || at.Contains(nhOnNormalImage) ||
                  at.Contains(nhOnStateImage) || options.SelectionOptions.Contains(toFullRowSelect))))) {
        // Qt delivers a double click's second press too, before the double click: what that press
        // toggled is this double click's toggle.
        if (node != pressToggled_) t.ToggleNode(node);
        newEdit = false;
    }
    // Only the cell that already has the focus is edited. Conditions that toggled, checked or
    // resized something above have reset newEdit by now.
    if (newEdit && node && node == t.FocusedNode() && hit.HitColumn == t.FocusedColumn() &&
        CanEdit(node, hit.HitColumn)) {
        t.DoStateChange({tsEditPending});
        editColumn_ = t.FocusedColumn();
        StartEditTimer();
    }
}

void TBaseLazyTree::HandleHotTrack(int x, int y) {
    auto& t = tree_;
    const auto& options = t.Options();
    const TVTNodeHitInfo hit = HitTestAt(x, y);
    // A hit on the expand button alone does not make a node hot, since the button lies in the
    // indentation. Only with full row selection does the node count there.
    const bool counts = hit.HitPositions.Contains(nhOnText) || hit.HitPositions.Contains(nhOnCheckBox) ||
                        (options.SelectionOptions.Contains(toFullRowSelect) && hit.HitNode);
    PLazyNode newHot = counts ? hit.HitNode : nullptr;
    const TColumnIndex newColumn = counts ? hit.HitColumn : NoColumn;
    const bool repaint =
        options.PaintOptions.Contains(toHotTrack) || options.MiscOptions.Contains(toCheckSupport);
    if (newHot != t.HotNode() || newColumn != hotColumn_) {
        PLazyNode old = t.HotNode();
        // The handler runs before the hot node is replaced, so a handler that reads it from the
        // tree still sees the old one. Both nodes are repainted because the old one loses the
        // highlight and the new one gains it.
        if (OnHotChange) OnHotChange(*this, old, newHot);
        if (repaint && old) t.InvalidateNode(old);
        t.SetHotNode(newHot);
        hotColumn_ = newColumn;
        if (repaint && newHot) t.InvalidateNode(newHot);
    }
    // The button is tracked apart from the node, because moving between button and text within one
    // row changes neither hot node nor hot column but still needs a repaint.
    const bool buttonHit = hit.HitPositions.Contains(nhOnButton) && options.PaintOptions.Contains(toHotTrack);
    if (!t.HotNode()) {
        hotButton_ = false;
    } else if (buttonHit != hotButton_) {
        hotButton_ = buttonHit;
        t.InvalidateNode(t.HotNode());
    }
}

// Asks for the clicked node first and then for its parents, until a menu is supplied, the handler
// turns off askParent or the root is reached. The root itself is not asked. A click on no node
// asks once, with a null node.
ui::TPopupMenu* TBaseLazyTree::DoGetPopupMenu(PLazyNode node, TColumnIndex column, ui::TPoint p) {
    if (!OnGetPopupMenu) return nullptr;
    ui::TPopupMenu* menu = nullptr;
    bool askParent = true;
    if (!node) {
        OnGetPopupMenu(*this, nullptr, NoColumn, p, askParent, menu);
        return menu;
    }
    for (PLazyNode run = node; run && run != tree_.RootNode() && !menu && askParent; run = run->Parent)
        OnGetPopupMenu(*this, run, column, p, askParent, menu);
    return menu;
}

// Runs the same handlers as showing the menu does. A right press on a selected node can therefore
// ask on the press and again on the release, so handlers should not count on one call for each
// click.
bool TBaseLazyTree::HasPopupMenu(PLazyNode node, TColumnIndex column, ui::TPoint p) {
    return DoGetPopupMenu(node, column, p) != nullptr;
}

void TBaseLazyTree::DoPopupMenu(PLazyNode node, TColumnIndex column, ui::TPoint p) {
    ui::TPopupMenu* menu = DoGetPopupMenu(node, column, p);
    if (!menu) return;
    ClearPendingMouseStates();
    tree_.DoStateChange({tsPopupMenuShown});
    StopEditTimer();
    menu->SetPopupComponent(this);
    const ui::TPoint screen = ClientToScreen(p);
    menu->Popup(screen.X, screen.Y);
}

void TBaseLazyTree::MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
    const TLazyTreeState down = button == ui::mbLeft    ? tsLeftButtonDown
                                : button == ui::mbRight ? tsRightButtonDown
                                                        : tsMiddleButtonDown;
    tree_.DoStateChange({down});
    // The panning state is read first, since stopping it below clears what the branches depend on.
    // The branches exclude one another, so a press that ends the panning neither selects nor
    // edits.
    const bool panning = tree_.TreeStates().Contains(tsWheelPanning);
    if (panning) {
        // Any button ends the panning.
        tree_.StopWheelPanning();
        SetMouseCaptured(false);
        SetCursor(ownCursor_);
    } else if (button == ui::mbMiddle) {
        // Only a tree with something to scroll pans.
        if (tree_.Options().MiscOptions.Contains(toWheelPanning) &&
            (ClientWidth() < tree_.RangeX() || ClientHeight() < tree_.RangeY())) {
            tree_.StartWheelPanning({x, y});
            SetMouseCaptured(true);
            // The tree's own cursor must be saved before the panning shape replaces it; the press
            // that ends the panning puts it back.
            ownCursor_ = Cursor();
            SetCursor(PanningShape(tree_.PanningCursor(x, y)));
        } else if (tree_.Options().SelectionOptions.Contains(toMiddleClickSelect)) {
            HandleMouseDown(button, shift, {x, y}, HitTestAt(x, y));
        }
    } else if (shift.Contains(ui::ssDouble)) {
        HandleMouseDblClick(shift, {x, y}, HitTestAt(x, y));
    } else if (button == ui::mbLeft ||
               (button == ui::mbRight && tree_.Options().SelectionOptions.Contains(toRightClickSelect))) {
        HandleMouseDown(button, shift, {x, y}, HitTestAt(x, y));
    }
    ui::TCustomControl::MouseDown(button, shift, x, y);
}

void TBaseLazyTree::MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
    // The toggle record holds only from a press to its release, so it cannot suppress the toggle
    // of a later, separate double click.
    pressToggled_ = nullptr;
    tree_.DoStateChange({}, {tsLeftButtonDown, tsRightButtonDown, tsMiddleButtonDown, tsNodeHeightTracking,
                             tsNodeHeightTrackPending});
    const TVTNodeHitInfo hit = HitTestAt(x, y);
    // The release of the middle button skips HandleMouseUp, which would give up the mouse capture
    // that wheel panning took on the press.
    if (button != ui::mbMiddle) HandleMouseUp(shift, {x, y}, hit);
    ui::TCustomControl::MouseUp(button, shift, x, y);
    // The menu comes last, after the release has settled selection and states, and it belongs to
    // the node under the release point.
    if (button == ui::mbRight) DoPopupMenu(hit.HitNode, hit.HitColumn, {x, y});
}

// The branches are ordered by priority and only one runs per move: row sizing, then a pending
// drag, then a pending or running rectangle, and hover tracking only when none of them is active.
void TBaseLazyTree::MouseMove(ui::TShiftState shift, int x, int y) {
    mouse_ = {x, y};
    auto& t = tree_;
    if (TrackNodeHeight(shift, x, y)) {
        // The row's edge follows the mouse; nothing else moves meanwhile.
    } else if (t.TreeStates().Contains(tsOLEDragPending)) {
        // A negative dragThreshold_ uses the platform's distance. Otherwise either axis alone must
        // reach the value: with 5, a move by (4, 4) starts nothing, while (5, 0) starts the drag.
        const bool passed = dragThreshold_ < 0 ? ui::TMouse::DragThresholdPassed(lastClick_, {x, y})
                                               : std::abs(x - lastClick_.X) >= dragThreshold_ ||
                                                     std::abs(y - lastClick_.Y) >= dragThreshold_;
        if (passed) DoDragging();
    } else if (t.TreeStates().Contains(tsDrawSelPending)) {
        // The band starts only once the mouse left the drag threshold.
        if (ui::TMouse::DragThresholdPassed(lastClick_, {x, y})) {
            // A postponed clearing is done now, before the rectangle selects anything. Left
            // pending, it would run on the release and wipe out what the rectangle had selected.
            if (t.TreeStates().Contains(tsClearPending)) {
                t.DoStateChange({}, {tsClearPending});
                t.UnselectAll();
            }
            // The rectangle starts at the press point, not at the present position, so the
            // distance used up by the threshold is not lost.
            t.StartDrawSelection(lastClick_.X, lastClick_.Y, drawShift_);
            t.SetFocusedColumn(header_.MainColumn());
            t.CalculateSelectionRect(x, y);
            t.HandleDrawSelection();
            Invalidate();
        }
    } else if (t.TreeStates().Contains(tsDrawSelecting)) {
        t.DoAutoScroll(x, y);
        // The selection is recalculated and repainted only when the rectangle has changed.
        if (t.CalculateSelectionRect(x, y)) {
            t.HandleDrawSelection();
            Invalidate();
        }
    } else {
        t.DoAutoScroll(x, y);
        if (t.TreeStates().Contains(tsWheelPanning)) SetCursor(PanningShape(t.PanningCursor(x, y)));
        HandleHotTrack(x, y);
    }
    ui::TCustomControl::MouseMove(shift, x, y);
}

bool TBaseLazyTree::DoMouseWheel(ui::TShiftState shift, int wheelDelta, ui::TPoint mousePos) {
    tree_.StopWheelPanning();
    // A handler in the base class may claim the wheel, and then the tree does not scroll.
    if (ui::TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
    // One wheel notch is 120 units and gives a factor of 1 or -1; finer devices send smaller
    // values and get fractions.
    const double factor = wheelDelta / static_cast<double>(ui::WHEEL_DELTA);
    const bool ctrl = shift.Contains(ui::ssCtrl);
    const int lines = ui::TMouse::WheelScrollLines();
    // The wheel scrolls sideways when Shift is held or when there is nothing to scroll vertically.
    if (ClientHeight() >= tree_.RangeY() || shift.Contains(ui::ssShift)) {
        const int step = ctrl ? ClientWidth() - header_.Columns().GetVisibleFixedWidth()
                              : lines * header_.Columns().GetScrollWidth();
        // The horizontal offset grows to the right while the vertical one falls going down, which
        // is why the step is subtracted here and added below.
        tree_.SetEffectiveOffsetX(EffectiveOffsetX() - static_cast<int>(std::trunc(factor * step)));
    } else {
        // A negative line count stands for scrolling by whole pages, as Ctrl does. With 3 lines of
        // 18 pixels a full notch moves 54 pixels, and a quarter notch moves 13, since 13.5 is cut
        // towards zero.
        const int step = ctrl || lines < 0 ? ClientHeight() : lines * tree_.DefaultNodeHeight();
        tree_.SetOffsetY(tree_.OffsetY() + static_cast<int>(std::trunc(factor * step)));
    }
    return true;
}

// A lost focus ends what a press or a key started and never finished.
void TBaseLazyTree::DoExit() {
    ui::TCustomControl::DoExit();
    tree_.StopWheelPanning();
    StopEditTimer();
    ClearPendingMouseStates();
    // These states are outside ClearPendingMouseStates. The button flags are among them because
    // the release may go to another window once the focus is gone.
    tree_.DoStateChange({}, {tsEditPending, tsNodeHeightTracking, tsIncrementalSearching,
                             tsIncrementalSearchPending, tsLeftButtonDown, tsMiddleButtonDown,
                             tsRightButtonDown, tsScrolling, tsScrollPending, tsVCLDragPending});
    Invalidate();
}

// ---- Hints ----

int TBaseLazyTree::ImagesWidth(PLazyNode node, TColumnIndex column) {
    // Uses the same gap of 2 pixels after each image as ClassifyHit and ClassifyHitRTL, so a
    // change to the gap has to be made in all three.
    int width = 0;
    if (stateImages_ && HasImage(node, ikState, column)) width += stateImages_->Width() + 2;
    if (images_ && HasImage(node, ikNormal, column)) width += images_->Width() + 2;
    return width;
}

ui::TRect TBaseLazyTree::HintCellRect(PLazyNode node, TColumnIndex column) {
    TVTCellPaintInfo cell;
    cell.Node = node;
    cell.Column = column;
    cell.RightToLeft = CellRightToLeft(column);
    // The row supplies top and bottom; a valid column then narrows left and right, and
    // AdjustPaintCellRect gives the rectangle the adjustments a painted cell gets. Without a valid
    // column the row's rectangle is returned.
    cell.CellRect = tree_.GetDisplayRect(node, NoColumn, false);
    const auto& columns = header_.Columns();
    if (columns.IsValidColumn(column)) {
        cell.CellRect.Left = columns.ClientLeft(column);
        cell.CellRect.Right = cell.CellRect.Left + columns[column].Width();
        AdjustPaintCellRect(cell);
    }
    return cell.CellRect;
}

ui::TRect TBaseLazyTree::ContentRectInClient(PLazyNode node, TColumnIndex column) {
    ui::TRect r = HintCellRect(node, column);
    const int lead = NodeIndent(node, column) + tree_.Margin() + ImagesWidth(node, column);
    // Right to left the indentation and images stand at the right edge, so their width is taken
    // off there.
    if (CellRightToLeft(column))
        r.Right -= lead;
    else
        r.Left += lead;
    return r;
}

std::u16string TBaseLazyTree::GetNodeHint(PLazyNode, TColumnIndex, TVTTooltipLineBreakStyle& lineBreakStyle) {
    // This implementation ignores the node and gives the control's own hint text.
    lineBreakStyle = hlbDefault;
    return rtl::Utf8ToUtf16(Hint());
}

// A result with an empty text means that there is nothing to show, and ShowHint relies on that.
TBaseLazyTree::TNodeHint TBaseLazyTree::HintAt(int x, int y) {
    TNodeHint hint;
    const TVTNodeHitInfo hit = HitTestAt(x, y);
    if (!hit.HitNode || hintMode_ == hmDefault) return hint;
    if (hintMode_ == hmTooltip) {
        // A tooltip repeats a text only where its cell or the window cuts it, exactly over it.
        if (!hit.HitPositions.Contains(nhOnText)) return hint;
        const ui::TRect content = ContentRectInClient(hit.HitNode, hit.HitColumn);
        if (hit.HitNode->States.Contains(nsMultiline)) {
            // The hint window wraps the text in the cell and shows it only when the cell cuts it.
            hint.Text = GetNodeToolTip(hit.HitNode, hit.HitColumn, hint.LineBreakStyle);
            hint.Rect = content;
            return hint;
        }
        // The text rectangle is as wide as the whole text, even beyond the cell, so that TextCut
        // can compare it with the visible limits. Right to left it is anchored at the right edge
        // and grows to the left.
        const int width = DoGetNodeWidth(hit.HitNode, hit.HitColumn);
        const ui::TRect text =
            CellRightToLeft(hit.HitColumn)
                ? ui::TRect{content.Right - width, content.Top, content.Right, content.Bottom}
                : ui::TRect{content.Left, content.Top, content.Left + width, content.Bottom};
        if (!TextCut(hit.HitNode, hit.HitColumn, text)) return hint;
        hint.Text = GetNodeToolTip(hit.HitNode, hit.HitColumn, hint.LineBreakStyle);
        hint.Rect = text;
        return hint;
    }
    hint.Text = GetNodeHint(hit.HitNode, hit.HitColumn, hint.LineBreakStyle);
    hint.Rect = tree_.GetDisplayRect(hit.HitNode, hit.HitColumn, false);
    return hint;
}

bool TBaseLazyTree::TextCut(PLazyNode node, TColumnIndex column, const ui::TRect& text) {
    int left = 0, right = ClientWidth();
    if (header_.Columns().IsValidColumn(column)) {
        const ui::TRect cell = HintCellRect(node, column);
        left = cell.Left;
        right = cell.Right;
    }
    const ui::TPoint margin = DoGetCellContentMargin(node, column, ccmtBottomRightOnly);
    // One side out of view is enough. In a cell from 100 to 200, a text ending at 198 with a right
    // margin of 4 reaches 202 and counts as cut. The limits are those of the cell, narrowed to the
    // client area, so a column partly scrolled out of view cuts its text too.
    return text.Right + margin.X > std::min(right, ClientWidth()) || text.Left < std::max(left, 0) ||
           text.Bottom + margin.Y > ClientHeight() || text.Top < 0;
}

// The framework asks what to show: the node's hint, valid while the mouse stays in its rectangle.
TBaseLazyTree::TNodeHint TBaseLazyTree::ShowHint(ui::TMessage& message) {
    // The message carries a pointer to the hint data, so this method may only be given hint
    // requests.
    auto* info = reinterpret_cast<ui::THintInfo*>(message.LParam);
    const TNodeHint hint =
        hintMode_ == hmDefault ? TNodeHint{} : HintAt(info->CursorPos.X, info->CursorPos.Y);
    // Without a text, two of the modes hand the request to the base class for its usual hint. In
    // the others a result of 1 tells the framework to show nothing, while 0 further down lets the
    // hint appear.
    if (hint.Text.empty()) {
        if (hintMode_ == hmDefault || hintMode_ == hmHintAndDefault)
            ui::TCustomControl::WndProc(message);
        else
            message.Result = 1;
        return hint;
    }
    info->HintStr = rtl::Utf16ToUtf8(hint.Text);
    info->CursorRect = hint.Rect;
    // A tooltip is placed exactly over the cut text, so that it looks like the text continued.
    if (hintMode_ == hmTooltip) info->HintPos = ClientToScreen({hint.Rect.Left, hint.Rect.Top});
    // A node's hint keeps clear of the node.
    if (hintMode_ == hmHint)
        info->HintPos.Y = std::max(info->HintPos.Y, ClientToScreen({0, hint.Rect.Bottom}).Y + 2);
    message.Result = 0;
    return hint;
}

void TBaseLazyTree::MouseLeft() {
    tree_.DoStateChange({}, {tsHint});
    tree_.StopEdgeScroll();
    // During a header drag the mouse may leave the window while the drag goes on, so the header
    // keeps its hover and pressed columns until it ends.
    if (headerTrack_ == htNone) {
        header_.SetHoverColumn(NoColumn);
        header_.SetDownColumn(NoColumn);
    }
    if (PLazyNode old = tree_.HotNode()) {
        // Hover handlers get a null new node here, which lets them undo what they did for the old
        // one.
        if (OnHotChange) OnHotChange(*this, old, nullptr);
        const auto& options = tree_.Options();
        if (options.PaintOptions.Contains(toHotTrack) || options.MiscOptions.Contains(toCheckSupport))
            tree_.InvalidateNode(old);
    }
    tree_.SetHotNode(nullptr);
    hotColumn_ = NoColumn;
    hotButton_ = false;
}

// The pointer over the nodes: the split cursor on a row's sizing edge, the hot node's cursor, or the
// tree's own. The header's cursor, panning and a program-wide cursor stay as the framework shows them.
void TBaseLazyTree::ChooseCursor(ui::TMessage& message) {
    const auto& states = tree_.TreeStates();
    const ui::TPoint p = ScreenToClient(ui::TMouse::MessagePos());
    if (ui::LoWord(message.LParam) != ui::HTCLIENT || headerCursor_ || InHeader(p) ||
        states.Contains(tsWheelPanning) || states.Contains(tsWheelScrolling) ||
        ui::ScreenCursor() != ui::crDefault) {
        ui::TCustomControl::WndProc(message);
        return;
    }
    const auto& options = tree_.Options();
    ui::TCursor cursor = Cursor();
    // The sizing edge takes precedence over the hot cursor, and the handler comes last, so it can
    // replace either choice.
    if (options.MiscOptions.Contains(toNodeHeightResize) && HeightSplitterNode(HitTestAt(p.X, p.Y)))
        cursor = ui::crVSplit;
    else if (options.PaintOptions.Contains(toHotTrack) && tree_.HotNode() && hotCursor_ != ui::crDefault)
        cursor = hotCursor_;
    if (OnGetCursor) OnGetCursor(*this, cursor);
    ShowWindowCursor(cursor);
    // A result of 1 marks the message as handled, which keeps the default processing from setting
    // another cursor.
    message.Result = 1;
}

// ---- Columns ----

bool TBaseLazyTree::ScrollColumnIntoView(TColumnIndex column, bool center) {
    auto& columns = header_.Columns();
    if (!columns.IsValidColumn(column)) return false;
    const int effective = EffectiveOffsetX();
    const TLazyTreeColumn& c = columns[column];
    // Fixed columns do not move with the scroll offset, so it is not subtracted for them.
    const int left = c.Left() - (c.Fixed() ? 0 : effective) + RTLOffset(); // in the client area
    const int fixedWidth = columns.GetVisibleFixedWidth();
    int wanted = effective;
    // Centres the column in the part not covered by fixed columns. With fixed columns 100 wide, a
    // client width of 500 and a column at 600 that is 100 wide, the offset becomes 350. The column
    // then stands at 250 to 350, around the middle of 100 to 500.
    if (center)
        wanted = left + effective + c.Width() / 2 - fixedWidth / 2 - ClientWidth() / 2;
    else if (left + c.Width() > ClientWidth())
        wanted = left + c.Width() + effective - ClientWidth();
    else if (left < fixedWidth)
        wanted = effective + left - fixedWidth;
    // Without centring, the offset changes only as far as needed: a column from 400 to 500 in a
    // client area 450 wide gives 50. The right edge is tested before the left, so a column wider
    // than the view is aligned at its right edge. The result is true even when nothing had to
    // move.
    if (wanted != effective) tree_.SetEffectiveOffsetX(wanted);
    return true;
}

void TBaseLazyTree::AutoFitColumns(bool animated, TSmartAutoFitType type, int firstPosition,
                                   int lastPosition) {
    auto& columns = header_.Columns();
    firstPosition = std::max(firstPosition, 0);
    // The range counts positions on screen, not column indexes, and a negative last position means
    // up to the end. With five columns, -1 and -1 become 0 to 4. An empty range returns before any
    // event is raised.
    lastPosition = lastPosition < 0 ? columns.Count() - 1 : std::min(lastPosition, columns.Count() - 1);
    if (lastPosition < firstPosition) return;
    tree_.BeginOperation();
    // Ends the operation on every way out, including an exception from a handler, so that it stays
    // balanced with BeginOperation.
    TScopeExit done([this] { tree_.EndOperation(); });
    if (OnBeforeAutoFitColumns) OnBeforeAutoFitColumns(header_, type);
    for (int position = firstPosition; position <= lastPosition; ++position) {
        const TColumnIndex index = columns.ColumnFromPosition(static_cast<uint32_t>(position));
        TLazyTreeColumn& column = columns[index];
        if (!column.Visible() || !column.Options().Contains(coResizable)) continue;
        bool allowed = true;
        if (OnBeforeAutoFitColumn) OnBeforeAutoFitColumn(header_, index, type, allowed);
        // A cancelled operation skips the measuring of the remaining columns, but the loop runs on
        // and the closing event below is still raised.
        if (!allowed || tree_.OperationCanceled()) continue;
        // The smart setting is passed to the measuring for each column; smaUseColumnOption leaves
        // the choice to the column's own coSmartResize option.
        const bool smart =
            type == smaAllColumns || (type == smaUseColumnOption && column.Options().Contains(coSmartResize));
        const int width = GetMaxColumnWidth(index, smart);
        if (animated)
            columns.AnimatedResize(index, width);
        else
            column.SetWidth(width);
        if (OnAfterAutoFitColumn) OnAfterAutoFitColumn(header_, index);
    }
    if (OnAfterAutoFitColumns) OnAfterAutoFitColumns(header_);
}

void TBaseLazyTree::DoColumnResize(TColumnIndex column) {
    // Without a window, or while the header is still loading, there is nothing to lay out or
    // repaint, and the resize event is not raised either.
    if (!HandleAllocated() || header_.Loading()) return;
    // Multiline rows wrap anew at the new width.
    for (PLazyNode node = tree_.GetFirstInitialized(); node; node = tree_.GetNextInitialized(node))
        if (node->States.Contains(nsMultiline)) node->States.Exclude(nsHeightMeasured);
    tree_.UpdateHorizontalScrollBar();
    const auto& columns = header_.Columns();
    if (columns.IsValidColumn(column)) {
        // What lies right of the column moved (left of it, right to left).
        const int left = columns.ClientLeft(column);
        ui::TRect area = tree_.UseRightToLeftAlignment()
                             ? ui::TRect{0, 0, left + columns[column].Width(), ClientHeight()}
                             : ui::TRect{left, 0, ClientWidth(), ClientHeight()};
        // With spanning cells, a new width can also change how text on the other side of the
        // column is cut, so the whole client area is repainted.
        if (tree_.Options().AutoOptions.Contains(toAutoSpanColumns)) area = ClientRect();
        InvalidateRect(area);
        HeaderChanged(false);
        // While the user drags a column edge the repaint is done at once so that the view follows
        // the mouse. During a resize of several columns by the header it is left to the normal
        // paint cycle.
        if (headerTrack_ == htWidth && !header_.ResizingColumns()) Update();
    }
    if (OnColumnResize) OnColumnResize(header_, column);
    // Comes after the handler, which may have changed widths again, so an open editor gets the
    // final cell position.
    UpdateEditBounds();
}

void TBaseLazyTree::MainColumnChanged() {
    // An open edit is abandoned rather than carried over to a different main column.
    CancelEditNode();
    if (accessibleItem_) ui::NotifyAccessibleChange(*this, ui::TAccessibleChange::Name);
}

} // namespace lazytree
