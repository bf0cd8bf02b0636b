/*
 * Opens, places, ends and cancels the in-place editor of one cell. EditNode checks the request and
 * hands over to DoEdit, which obtains a link, sets tsEditing and lets the link prepare and start.
 * DoEndEdit and DoCancelEdit drop the link only after it agrees to close. These methods share
 * editLink_, editColumn_ and editorPrepared_, and they must stay in step with the tsEditing and
 * tsEditPending states of tree_.
 */
#include "lazytree/control/BaseLazyTree.h"
#include "lazytree/model/LazyTreeError.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/controls/Timers.h"

namespace lazytree {

// With three columns, -1 to 2 are accepted; with none, only -1 is. If an editor is already open
// the call answers true but leaves that editor on its own cell.
bool TBaseLazyTree::EditNode(PLazyNode node, TColumnIndex column) {
    RTL_ASSERT_MSG(node, "Node must not be nil.");
    RTL_ASSERT_MSG(column >= NoColumn && column < std::max(header_.Columns().Count(), 0),
                   "Column must be a valid column index (-1 if no header is shown).");
    if (IsEditing() || tree_.Options().MiscOptions.Contains(toReadOnly)) return IsEditing();
    tree_.SetFocusedNode(node);
    // The focus change can be refused, so the focused node is read back before going on; DoEdit
    // works on the focused node, not on an argument.
    if (tree_.FocusedNode() != node || !CanEdit(node, column)) return false;
    editColumn_ = column;
    if (!node->States.Contains(nsInitialized)) tree_.InitNode(node);
    DoEdit();
    return IsEditing();
}

// Without a handler the result is empty and DoEdit gives up quietly. A handler that is present
// must supply a link, or a tree error is raised.
PVTEditLink TBaseLazyTree::DoCreateEditor(PLazyNode node, TColumnIndex column) {
    PVTEditLink link;
    if (OnCreateEditor) {
        OnCreateEditor(*this, node, column, link);
        if (!link) RaiseTreeError(SEditLinkIsNil, hcTFEditLinkIsNil);
    }
    return link;
}

void TBaseLazyTree::DoEdit() {
    ui::Timers().KillTimer(&tree_, ScrollTimer);
    StopEditTimer();
    tree_.DoStateChange({}, {tsEditPending});
    PLazyNode node = tree_.FocusedNode();
    const auto& options = tree_.Options();
    if (!node || node->States.Contains(nsDisabled) || options.MiscOptions.Contains(toReadOnly) || editLink_)
        return;
    // Scrolling below can lead to UpdateEditBounds while the link has no cell yet; the flag makes
    // that call return early.
    editorPrepared_ = false;
    editLink_ = DoCreateEditor(node, editColumn_);
    if (!editLink_) return;
    // The tree counts as editing from here on, before the link has agreed, so a refusal to prepare
    // or start must take tsEditing away again.
    tree_.DoStateChange({tsEditing},
                        {tsToggleFocusedSelection, tsClearPending, tsDrawSelPending, tsDrawSelecting,
                         tsMouseCheckPending, tsOLEDragging, tsOLEDragPending, tsScrolling, tsScrollPending});
    tree_.ScrollIntoView(node, options.SelectionOptions.Contains(toCenterScrollIntoView));
    if (!options.AutoOptions.Contains(toDisableAutoscrollOnEdit)) ScrollColumnIntoView(editColumn_, false);
    if (editLink_->PrepareEditing(*this, node, editColumn_)) {
        editorPrepared_ = true;
        UpdateEditBounds();
        tree_.InvalidateNode(node);
        if (!editLink_->StartEditing()) tree_.DoStateChange({}, {tsEditing});
    } else {
        tree_.DoStateChange({}, {tsEditing});
    }
    // A link left behind after a refusal would make the editLink_ test above block later edits.
    if (!IsEditing()) editLink_.reset();
}

// A link that refuses to finish stays open and the answer is false; a waiting edit is dropped in
// either case.
bool TBaseLazyTree::DoEndEdit() {
    StopEditTimer();
    bool result = false;
    if (IsEditing() && editLink_->FinishEditing()) {
        // State and link are cleared before OnEdited, so the handler finds the edit already over.
        tree_.DoStateChange({}, {tsEditing});
        editLink_.reset();
        if (OnEdited) OnEdited(*this, tree_.FocusedNode(), editColumn_);
        result = true;
    }
    tree_.DoStateChange({}, {tsEditPending});
    return result;
}

// An edit that was only waiting is dropped too, but the answer is then false, since no editor was
// abandoned.
bool TBaseLazyTree::DoCancelEdit() {
    StopEditTimer();
    tree_.DoStateChange({}, {tsEditPending});
    if (!IsEditing() || !editLink_->AbandonEditing()) return false;
    tree_.DoStateChange({}, {tsEditing});
    if (OnEditCancelled) OnEditCancelled(*this, editColumn_);
    if (!destroying_) editLink_.reset();
    return true;
}

bool TBaseLazyTree::EndEditNode() {
    const auto& states = tree_.TreeStates();
    return states.Contains(tsEditing) || states.Contains(tsEditPending) ? DoEndEdit() : true;
}

bool TBaseLazyTree::CancelEditNode() {
    const auto& states = tree_.TreeStates();
    if (HandleAllocated() && (states.Contains(tsEditing) || states.Contains(tsEditPending)))
        return DoCancelEdit();
    return true;
}

// A waiting edit is removed first and does not stand in the way of the sort; the answer is false
// only when an open editor will not finish.
bool TBaseLazyTree::EndEditBeforeSort() {
    if (tree_.TreeStates().Contains(tsEditPending)) {
        StopEditTimer();
        tree_.DoStateChange({}, {tsEditPending});
    }
    return !IsEditing() || DoEndEdit();
}

void TBaseLazyTree::UpdateEditBounds() {
    PLazyNode node = tree_.FocusedNode();
    // Scrolling the cell into view comes before the editor is ready to be placed.
    if (!IsEditing() || !node || !editorPrepared_) return;
    ui::TRect r = tree_.GetDisplayRect(node, editColumn_, true, !node->States.Contains(nsMultiline), true);
    const auto& options = tree_.Options();
    auto& columns = header_.Columns();
    // With grid extensions the editor grows from the text towards the cell's edge, on the side its
    // alignment leaves free.
    if (options.MiscOptions.Contains(toGridExtensions) && columns.IsValidColumn(editColumn_)) {
        const ui::TRect cell = tree_.GetDisplayRect(node, editColumn_, false);
        TAlignment alignment = static_cast<TAlignment>(columns[editColumn_].Look().Alignment);
        if (CellRightToLeft(editColumn_)) alignment = MirroredAlignment(alignment);
        // A left-aligned editor takes the rest of the cell; any other starts at the cell's left edge.
        if (alignment == taLeftJustify)
            r.Right = cell.Right + 1;
        else
            r.Left = cell.Left;
    }
    // One row less keeps the horizontal grid line visible: a bottom of 20 becomes 19.
    if (options.PaintOptions.Contains(toShowHorzGridLines)) --r.Bottom;
    editLink_->PlaceEditor(r);
}

std::u16string TBaseLazyTree::DoGetImageText(PLazyNode node, TVTImageKind kind, TColumnIndex column) {
    std::u16string text;
    if (OnGetImageText) OnGetImageText(*this, node, kind, column, text);
    return text;
}

// A key that starts an incremental search is used up: it is set to 0 before the inherited handler
// sees it.
void TBaseLazyTree::KeyPress(char16_t& key) {
    if (tree_.TreeStates().Contains(tsIncrementalSearchPending)) {
        tree_.DoStateChange({}, {tsIncrementalSearchPending});
        tree_.HandleIncrementalSearch(key);
        key = 0;
    }
    ui::TCustomControl::KeyPress(key);
}

} // namespace lazytree
