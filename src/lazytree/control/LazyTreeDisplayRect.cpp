/*
 * Works out the room a cell's parts take, for laying out one cell and for finding the widest
 * content of a column. Both CellLayout and GetMaxColumnWidth add CheckImageRoom to ImagesWidth, so
 * a change to the check image's room reaches both. The width search runs as a cancellable
 * operation over the visible nodes.
 */
#include "lazytree/control/BaseLazyTree.h"
#include "lazytree/model/ScopeExit.h"
#include "platform/ui/canvas/ImageList.h"

#include <algorithm>

namespace lazytree {

int TBaseLazyTree::CheckImageRoom(PLazyNode node, TColumnIndex column) const {
    const bool shown = column == header_.MainColumn() && checkImages_ &&
                       tree_.Options().MiscOptions.Contains(toCheckSupport) && node->CheckType != ctNone;
    // The 2 is a gap beside the image: a 16 pixel image takes 18.
    return shown ? checkImages_->Width() + 2 : 0;
}

TLazyTreeModel::TCellLayout TBaseLazyTree::CellLayout(PLazyNode node, TColumnIndex column) {
    TLazyTreeModel::TCellLayout layout;
    const auto& columns = header_.Columns();
    layout.MainColumn = column == header_.MainColumn();
    layout.RightToLeft = CellRightToLeft(column);
    if (columns.IsValidColumn(column)) {
        const TLazyTreeColumn& c = columns[column];
        layout.HasBounds = true;
        layout.Left = columns.ClientLeft(column);
        layout.Right = layout.Left + c.Width();
        layout.Alignment = static_cast<TAlignment>(c.Look().Alignment);
    } else {
        // Without a valid column the layout gets no bounds here and takes the tree's own
        // alignment.
        layout.Alignment = tree_.Alignment();
    }
    layout.ImagesWidth = CheckImageRoom(node, column) + ImagesWidth(node, column);
    return layout;
}

void TBaseLazyTree::CellContentMargin(PLazyNode node, TColumnIndex column, const ui::TRect& cell,
                                      ui::TRect& content) {
    if (OnBeforeCellPaint)
        OnBeforeCellPaint(*this, *Canvas(), node, column, cpmGetContentMargin, cell, content);
}

int TBaseLazyTree::GetMaxColumnWidth(TColumnIndex column, bool useSmartColumnWidth) {
    auto& columns = header_.Columns();
    // Returning the present width means a caller that applies the result leaves the column as it
    // is.
    if (tree_.OperationCanceled()) return columns.IsValidColumn(column) ? columns[column].Width() : 0;
    tree_.BeginOperation();
    // Ends the operation on every way out, including an exception from a handler.
    TScopeExit end([this] { tree_.EndOperation(); });
    if (OnBeforeGetMaxColumnWidth) OnBeforeGetMaxColumnWidth(header_, column, useSmartColumnWidth);
    // Smart: only what the client area shows, so that a large tree costs no more than a small one.
    PLazyNode node = useSmartColumnWidth ? tree_.GetNodeAt(0, 0) : tree_.GetFirstVisible();
    PLazyNode stop = nullptr;
    if (useSmartColumnWidth) {
        PLazyNode bottom = tree_.GetNodeAt(0, ClientHeight() - 1);
        // The stop node is the one after the bottom row, so that row is still measured. If the
        // nodes end above the bottom, stop stays null and the loop runs to the last node.
        stop = bottom ? tree_.GetNextVisible(bottom) : nullptr;
    }
    int widest = 0;
    for (; node && node != stop && !tree_.OperationCanceled(); node = tree_.GetNextVisible(node)) {
        const int left = NodeIndent(node, column) + tree_.Margin() + CheckImageRoom(node, column) +
                         ImagesWidth(node, column);
        ui::TRect content{0, 0, 0, 0};
        CellContentMargin(node, column, content, content);
        // The cell is an empty rectangle at 0, so only the handler's shifts remain: left moved to
        // 3 and right to -5 give 3 - (-5) = 8.
        const int margins = content.Left - content.Right; // what the handler moved in, on both sides
        widest = std::max(widest, left + DoGetNodeWidth(node, column) + margins);
    }
    // Leaves one pixel for the vertical grid line.
    if (tree_.Options().PaintOptions.Contains(toShowVertGridLines)) ++widest;
    if (OnAfterGetMaxColumnWidth) OnAfterGetMaxColumnWidth(header_, column, widest);
    return widest;
}

} // namespace lazytree
