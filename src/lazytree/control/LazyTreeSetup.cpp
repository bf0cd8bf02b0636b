/*
 * Scrolls a tree so that a chosen node sits at the top or bottom edge of the client area, and
 * copies one tree's settings to another. Both scrolling setters first open the node's ancestors,
 * then measure its rectangle and shift the model's vertical offset by the distance. Assign goes
 * through control properties, model settings and the header one by one, and leaves the option sets
 * to AssignOptions.
 */
#include "lazytree/control/BaseLazyTree.h"

namespace lazytree {

namespace {

// Expands every collapsed ancestor, from the parent upwards.
void ExpandAncestors(TLazyTreeModel& tree, PLazyNode node) {
    // The walk stops before the model's root node, so the root itself is never passed to
    // SetExpanded.
    for (PLazyNode parent = node->Parent; parent && parent != tree.RootNode(); parent = parent->Parent)
        if (!parent->States.Contains(nsExpanded)) tree.SetExpanded(parent, true);
}

} // namespace

PLazyNode TBaseLazyTree::TopNode() {
    return tree_.GetNodeAt(0, 0, true);
}

void TBaseLazyTree::SetTopNode(PLazyNode node) {
    if (!node) return;
    // Expanding comes before measuring, because it can change the layout that the rectangle and
    // offset are read from.
    ExpandAncestors(tree_, node);
    const ui::TRect r = tree_.GetDisplayRect(node, header_.MainColumn(), false);
    // With an offset of -200 and r.Top at 60, the new offset is -260, which moves the content up
    // by 60.
    tree_.SetOffsetY(tree_.OffsetY() - r.Top);
}

PLazyNode TBaseLazyTree::BottomNode() {
    return tree_.GetNodeAt(0, ClientHeight() - 1, true);
}

void TBaseLazyTree::SetBottomNode(PLazyNode node) {
    if (!node) return;
    ExpandAncestors(tree_, node);
    const ui::TRect r = tree_.GetDisplayRect(node, header_.MainColumn(), false);
    // With a client height of 300, offset -400, r.Top 60 and node height 20, the result is -180:
    // the node moves down by 220 to 280, so its lower edge meets 300.
    tree_.SetOffsetY(ClientHeight() + tree_.OffsetY() - r.Top - node->NodeHeight);
}

void TBaseLazyTree::Assign(const data::TPersistent* source) {
    const auto* from = dynamic_cast<const TBaseLazyTree*>(source);
    // The read-only option tested is that of this tree, the target, not that of the source.
    if (!from || tree_.Options().MiscOptions.Contains(toReadOnly)) return ui::TCustomControl::Assign(source);
    const TLazyTreeModel& t = from->tree_;
    SetAlign(from->Align());
    SetAnchors(from->Anchors());
    tree_.SetAutoScrollDelay(t.AutoScrollDelay());
    tree_.SetAutoScrollInterval(t.AutoScrollInterval());
    SetBackground(&from->background_);
    SetBevelEdges(from->bevelEdges_);
    SetBevelInner(from->bevelInner_);
    SetBevelKind(from->bevelKind_);
    SetBevelOuter(from->bevelOuter_);
    SetBevelWidth(from->bevelWidth_);
    SetBiDiMode(from->BiDiMode());
    SetBorderStyle(from->BorderStyle());
    SetBorderWidth(from->borderWidth_);
    tree_.SetChangeDelay(t.ChangeDelay());
    SetCheckImageKind(from->checkImageKind_);
    SetColor(from->Color());
    tree_.Colors() = t.Colors();
    tree_.SetDefaultNodeHeight(t.DefaultNodeHeight());
    tree_.SetDefaultPasteMode(t.DefaultPasteMode());
    SetDragCursor(from->DragCursor());
    SetDragImageKind(from->dragImageKind_);
    SetDragMode(from->DragMode());
    SetEnabled(from->Enabled());
    SetFont(from->Font());
    header_.Assign(from->header_);
    SetHintAnimation(from->hintAnimation_);
    SetHintMode(from->hintMode_);
    SetHotCursor(from->hotCursor_);
    SetImages(from->images_);
    tree_.SetIndent(t.Indent());
    tree_.SetMargin(t.Margin());
    SetNodeAlignment(from->nodeAlignment_);
    tree_.SetNodeDataSize(t.NodeDataSize());
    AssignOptions(*from);
    SetParentColor(from->ParentColor());
    SetParentFont(from->ParentFont());
    SetParentShowHint(from->ParentShowHint());
    SetPopupMenu(from->PopupMenu());
    // Only the number of top-level nodes is taken over; no node contents or child nodes are copied
    // here.
    tree_.SetRootNodeCount(t.RootNodeCount());
    tree_.SetAlwaysVisible(t.AlwaysVisible());
    tree_.SetHorizontalIncrement(t.HorizontalIncrement());
    tree_.SetScrollBars(t.ScrollBars());
    tree_.SetVerticalIncrement(t.VerticalIncrement());
    SetShowHint(from->ui::TCustomControl::ShowHint());
    SetStateImages(from->stateImages_);
    // A tab position has meaning only among siblings, so it is copied only when both trees share a
    // parent. The null test keeps two parentless trees from counting as siblings.
    if (Parent() && Parent() == from->Parent()) SetTabOrder(from->TabOrder());
    SetTabStop(from->TabStop());
    SetVisible(from->Visible());
    SetSelectionCurveRadius(from->selectionCurveRadius_);
    SetSelectionBlendFactor(from->selectionBlendFactor_);
}

void TBaseLazyTree::AssignOptions(const TBaseLazyTree& from) {
    const TLazyTreeOptions& options = from.tree_.Options();
    tree_.SetPaintOptions(options.PaintOptions);
    tree_.SetAnimationOptions(options.AnimationOptions);
    tree_.SetAutoOptions(options.AutoOptions);
    tree_.SetSelectionOptions(options.SelectionOptions);
    tree_.SetMiscOptions(options.MiscOptions);
}

} // namespace lazytree
