/*
 * Passes the tree's events to the handlers that are assigned, and in some cases to the host. An
 * unassigned handler leaves the caller's value or the default answer in place; questions that can
 * be refused start out as allowed. Values passed by reference, such as sizes, counts and heights,
 * come back to the caller as the handler left them.
 */
#include "lazytree/model/LazyTreeModel.h"

namespace lazytree {

void TLazyTreeModel::DoGetNodeDataSize(int& nodeDataSize) {
    if (OnGetNodeDataSize) OnGetNodeDataSize(*this, nodeDataSize);
}

void TLazyTreeModel::DoInitNode(PLazyNode parent, PLazyNode node, TLazyNodeInitStates& initialStates) {
    if (OnInitNode) OnInitNode(*this, parent, node, initialStates);
}

void TLazyTreeModel::DoInitChildren(PLazyNode node, uint32_t& childCount) {
    if (OnInitChildren) OnInitChildren(*this, node, childCount);
}

void TLazyTreeModel::DoReset(PLazyNode node) {
    if (OnResetNode) OnResetNode(*this, node);
}

bool TLazyTreeModel::DoFocusChanging(PLazyNode oldNode, PLazyNode newNode, int oldColumn, int newColumn) {
    bool allowed = true; // every column may take the focus while the tree has no header
    if (OnFocusChanging) OnFocusChanging(*this, oldNode, newNode, oldColumn, newColumn, allowed);
    return allowed;
}

// The host hears of the new focus before the handler runs.
void TLazyTreeModel::DoFocusChange(PLazyNode node, int column) {
    if (host_) host_->FocusChanged();
    if (OnFocusChanged) OnFocusChanged(*this, node, column);
}

// A read-only tree refuses without asking the handler. Callers must go on with newCheckState as it
// is after the call, since the handler may have changed it.
bool TLazyTreeModel::DoChecking(PLazyNode node, TCheckState& newCheckState) {
    if (ReadOnly()) return false;
    bool allowed = true;
    if (OnChecking) OnChecking(*this, node, newCheckState, allowed);
    return allowed;
}

// Does not ask for permission itself; callers run DoChecking first. OnChecked follows only if
// ChangeCheckState returns true.
void TLazyTreeModel::DoCheckClick(PLazyNode node, TCheckState newCheckState) {
    if (ChangeCheckState(node, newCheckState)) DoChecked(node);
}

void TLazyTreeModel::DoChecked(PLazyNode node) {
    if (OnChecked) OnChecked(*this, node);
}

void TLazyTreeModel::DoUpdating(TVTUpdateState state) {
    if (OnUpdating) OnUpdating(*this, state);
}

void TLazyTreeModel::DoMeasureItem(PLazyNode node, int& nodeHeight) {
    if (OnMeasureItem) OnMeasureItem(*this, node, nodeHeight);
}

void TLazyTreeModel::DoScroll(int deltaX, int deltaY) {
    if (OnScroll) OnScroll(*this, deltaX, deltaY);
}

// Needs a host. The bar is already set when the handler is told.
void TLazyTreeModel::DoShowScrollbar(bool horizontal, const TScrollBarState& state) {
    host_->SetScrollBar(horizontal, state);
    if (OnShowScrollbar) OnShowScrollbar(*this, horizontal ? ui::SB_HORZ : ui::SB_VERT, state.Visible);
}

bool TLazyTreeModel::DoCollapsing(PLazyNode node) {
    bool allowed = true;
    if (OnCollapsing) OnCollapsing(*this, node, allowed);
    return allowed;
}

bool TLazyTreeModel::DoExpanding(PLazyNode node) {
    bool allowed = true;
    if (OnExpanding) OnExpanding(*this, node, allowed);
    return allowed;
}

// Here the handler comes first and the host second, the reverse of DoFocusChange.
void TLazyTreeModel::DoCollapsed(PLazyNode node) {
    if (OnCollapsed) OnCollapsed(*this, node);
    if (host_) host_->ExpansionChanged();
}

void TLazyTreeModel::DoExpanded(PLazyNode node) {
    if (OnExpanded) OnExpanded(*this, node);
    if (host_) host_->ExpansionChanged();
}

} // namespace lazytree
