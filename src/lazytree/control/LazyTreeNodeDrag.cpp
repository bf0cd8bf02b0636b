/*
 * Runs drags of nodes out of the tree and drops into it. BeginDragging waits for the threshold or
 * goes straight to DoDragging, which copies the selection to dragSelection_; when a drag ends as a
 * move, DoEndDrag or DragToDesktop has those nodes removed. Drops arrive from the framework or,
 * through the drag manager, from the desktop, and both ways meet in DragOverNodes and DropNodes.
 * The current target and drop mode are kept between calls, and NodeFreed takes freed nodes out of
 * the target and the dragged list.
 */
#include "lazytree/control/BaseLazyTree.h"

#include "lazytree/exchange/LazyTreeDragManager.h"
#include "lazytree/model/ScopeExit.h"
#include "platform/ui/controls/Mouse.h"
#include "platform/ui/controls/Timers.h"
#include "platform/ui/dragdrop/DragManager.h"

#include <algorithm>
#include <cstdlib>

namespace lazytree {

namespace {

TNodeDragObject* NodeDrag(ui::TObject* source) {
    // Gives null for a source of another kind and also for a null source, which dynamic_cast
    // passes through.
    return dynamic_cast<TNodeDragObject*>(source);
}

// What a tree's handlers see as the source: the tree the nodes come from, or the framework's source.
ui::TObject* SourceSeen(ui::TObject* source) {
    TNodeDragObject* drag = NodeDrag(source);
    return drag ? &drag->Tree() : source;
}

// The drag is the left button's.
ui::TShiftState DragShiftState() {
    ui::TShiftState shift = ui::KeyboardShiftState();
    shift.Include(ui::ssLeft);
    return shift;
}

} // namespace

void TBaseLazyTree::BeginDragging(bool immediate, int threshold) {
    if (dragType_ == dtVCL) {
        // The framework's plain drag of the control: no node data, the tree is the source.
        tree_.DoStateChange({tsVCLDragPending});
        BeginDrag(immediate, threshold);
        return;
    }
    // A second start is ignored while a drag is pending or running, so the dragged nodes and the
    // drag object are not replaced midway.
    if (IsDragInProgress()) return;
    dragThreshold_ = threshold;
    if (immediate)
        DoDragging();
    else
        tree_.DoStateChange({tsOLEDragPending});
}

bool TBaseLazyTree::IsDragInProgress() const {
    const auto& states = tree_.TreeStates();
    return states.Contains(tsOLEDragPending) || states.Contains(tsOLEDragging) || Dragging();
}

// Once the mouse has left the threshold, the selection (with the focused node) is dragged.
void TBaseLazyTree::DoDragging() {
    auto& t = tree_;
    if (IsEditing()) DoCancelEdit();
    if (PLazyNode hot = t.HotNode()) {
        t.InvalidateNode(hot);
        t.SetHotNode(nullptr);
    }
    PLazyNode focused = t.FocusedNode();
    // The focused node joins the selection before the copy below is taken; otherwise it would be
    // missing from the drag.
    if (focused && !t.IsSelected(focused)) {
        t.AddToSelection(focused);
        t.InvalidateNode(focused);
    }
    // A copy, so later changes to the selection do not alter what is being dragged.
    dragSelection_ = t.GetSortedSelection(true);
    t.DoStateChange({tsOLEDragging}, {tsClearPending, tsOLEDragPending});
    lastDropMode_ = dmOnNode;
    // Must exist before BeginDrag, because DoStartDrag hands this object to the framework and
    // would otherwise leave the base class's choice in place.
    dragObject_ = std::make_unique<TNodeDragObject>(*this, AllowedEffects(dragOperations_));
    PrepareDragImage(lastClick_);
    // The picture was prepared for the point of the click, and the mouse may have moved since, so
    // it is brought to the cursor at once.
    dragImage_.DragTo(ui::TMouse::CursorPos());
    BeginDrag(true);
}

// The selected rows in a DragWidth x DragHeight area centred on the mouse, cut off at the tree's origin.
void TBaseLazyTree::PrepareDragImage(ui::TPoint hotSpot) {
    if (dragImageKind_ == diNoImage || dragWidth_ <= 0 || dragHeight_ <= 0) return;
    // Converts the client point to the tree's own coordinates, in which PaintTree takes its area.
    // A tree scrolled down has a negative OffsetY, so subtracting it adds the hidden part.
    const ui::TPoint treeSpot{hotSpot.X + EffectiveOffsetX() - RTLOffset(), hotSpot.Y - tree_.OffsetY()};
    ui::TRect area{treeSpot.X - dragWidth_ / 2, treeSpot.Y - dragHeight_ / 2, 0, 0};
    area.Right = area.Left + dragWidth_;
    area.Bottom = area.Top + dragHeight_;
    // With a width of 200 and the mouse at 60, the area would start at -40. The cut of 40 moves
    // the left edge to 0 and leaves a picture 160 wide.
    const ui::TPoint cut{std::max(0, -area.Left), std::max(0, -area.Top)};
    area.Left += cut.X;
    area.Top += cut.Y;
    ui::TBitmap image(area.Right - area.Left, area.Bottom - area.Top, ui::pf32bit);
    ui::TCanvas& canvas = *image.Canvas();
    canvas.Brush()->SetColor(Color());
    canvas.FillRect({0, 0, image.Width(), image.Height()});
    TVTPaintCallOptions options{pcSelection, pcSelectedOnly};
    if (dragImageKind_ == diMainColumnOnly) options.Include(pcMainColumnOnly);
    PaintTree(canvas, area, {0, 0}, options);
    const ui::TPoint screenSpot = ClientToScreen(hotSpot);
    // Adding the cut keeps the picture over the rows it shows: in the example above it starts 60
    // left of the mouse and not 100.
    const ui::TPoint at{screenSpot.X - dragWidth_ / 2 + cut.X, screenSpot.Y - dragHeight_ / 2 + cut.Y};
    dragImage_.PrepareDrag(image, at, screenSpot, Color());
}

void TBaseLazyTree::MoveDragImage(const ui::TMessage& message) {
    if (message.Msg == ui::WM_MOUSEMOVE && dragImage_.Visible())
        dragImage_.DragTo(ClientToScreen(ui::PointFromLParam(message.LParam)));
}

void TBaseLazyTree::DoStartDrag(ui::TDragObject*& dragObject) {
    if (tree_.TreeStates().Contains(tsVCLDragPending))
        tree_.DoStateChange({tsVCLDragging}, {tsVCLDragPending});
    ui::TCustomControl::DoStartDrag(dragObject);
    // Ownership stays with dragObject_; the framework gets only the plain pointer, which is good
    // until DoEndDrag lets the object go.
    if (dragObject_) dragObject = dragObject_.get();
}

// The drag ended: the release was the drag's, and a move that copied the nodes elsewhere removes them.
void TBaseLazyTree::DoEndDrag(ui::TObject* target, int x, int y) {
    // Emptying the member first marks the drag as over, while the local keeps the object alive
    // through the base call until its effect has been read.
    const std::unique_ptr<TNodeDragObject> drag = std::move(dragObject_);
    // Clears the list on every way out, but only after RemoveMovedNodes has used it.
    TScopeExit cleared([this] { dragSelection_.clear(); });
    dragImage_.EndDrag();
    tree_.DoStateChange({}, {tsOLEDragging, tsVCLDragging, tsVCLDragPending, tsLeftButtonDown,
                             tsRightButtonDown, tsMiddleButtonDown});
    ui::TCustomControl::DoEndDrag(target, x, y);
    if (drag && drag->Effect() == DROPEFFECT_MOVE) RemoveMovedNodes();
}

void TBaseLazyTree::RemoveMovedNodes() {
    // The list is also empty after ProcessDrop has moved the nodes itself, in which case nothing
    // may be removed here.
    if (dragSelection_.empty() || !tree_.Options().AutoOptions.Contains(toAutoDeleteMovedNodes)) return;
    tree_.BeginUpdate();
    TScopeExit ended([this] { tree_.EndUpdate(); });
    for (auto run = dragSelection_.rbegin(); run != dragSelection_.rend(); ++run)
        tree_.RemoveNode(*run);
}

bool TBaseLazyTree::DragLeftProgram(const ui::TMessage& message) {
    // Applies only to mouse moves during an active node drag that began in this tree.
    if (message.Msg != ui::WM_MOUSEMOVE || !dragObject_ || !ui::DragActive() || ui::DragSource() != this)
        return false;
    // While some drop target of the program lies under the mouse, the framework's drag carries on.
    if (ui::FindDragTarget(ClientToScreen(ui::PointFromLParam(message.LParam)), true)) return false;
    DragToDesktop();
    return true;
}

void TBaseLazyTree::DragToDesktop() {
    // The effects, data, picture and nodes are all taken before FinishDrag, since DoEndDrag gives
    // up dragObject_ and clears dragSelection_.
    const uint32_t allowed = dragObject_->AllowedEffects();
    const ui::TFormatData data = DragManager().DataObject();
    // The desktop shows the same picture, held at the same point.
    ui::TBitmap image;
    // Points to the local image above, which therefore has to live until DoSystemDrag returns.
    ui::TSystemDragPicture picture;
    if (dragImage_.Visible()) {
        image.Assign(&dragImage_.Picture());
        picture = {&image, dragImage_.HotSpot()};
    }
    dragImage_.EndDrag();
    std::vector<PLazyNode> nodes = dragSelection_;
    ui::FinishDrag(false);
    // The desktop's drag runs its own loop: the nodes stay listed (and forgotten when freed) until it ends.
    dragSelection_ = std::move(nodes);
    // Set again after DoEndDrag has cleared it, so IsDragInProgress holds and BeginDragging starts
    // no second node drag during the desktop's loop.
    tree_.DoStateChange({tsOLEDragging});
    TScopeExit cleared([this] {
        dragSelection_.clear();
        tree_.DoStateChange({}, {tsOLEDragging});
    });
    if (ui::DoSystemDrag(*this, data, allowed, picture) == DROPEFFECT_MOVE) RemoveMovedNodes();
}

// Null when the data carries no tree reference, or when the reference does not lead to a model
// that belongs to a control.
TBaseLazyTree* TBaseLazyTree::TreeOfData(const ui::TFormatData& data) {
    const auto reference = data.find(ui::RegisterClipboardFormat(kTreeReferenceFormat));
    if (reference == data.end()) return nullptr;
    auto* model = dynamic_cast<TModel*>(TLazyTreeModel::FromTreeReference(reference->second));
    return model ? &model->Control() : nullptr;
}

ui::TFormatData TVTDragManager::DataObject() {
    // Data dragged over or dropped on the tree goes first; otherwise the tree's own drag supplies
    // it.
    return data_ ? *data_ : owner_.DragData();
}

TBaseLazyTree* TVTDragManager::DragSource() const {
    // source_ only watches the source tree's life_ token, so a tree destroyed during the drag
    // gives null and not a dangling pointer.
    const std::shared_ptr<TBaseLazyTree*> life = source_.lock();
    return life ? *life : nullptr;
}

TDataResult TVTDragManager::DragEnter(const ui::TFormatData& data, ui::TShiftState keys, ui::TPoint screen,
                                      uint32_t& effect) {
    // DragOver brings no data of its own, so the data is kept from here until Release.
    data_ = data;
    isDropTarget_ = true;
    TBaseLazyTree* source = TBaseLazyTree::TreeOfData(data);
    source_ = source ? source->life_ : nullptr;
    effect = OverTree(ui::dsDragEnter, screen, keys);
    return S_OK;
}

TDataResult TVTDragManager::DragOver(ui::TShiftState keys, ui::TPoint screen, uint32_t& effect) {
    effect = OverTree(ui::dsDragMove, screen, keys);
    return S_OK;
}

TDataResult TVTDragManager::DragLeave() {
    // Has to come before Release, because it still passes on the source and the data.
    OverTree(ui::dsDragLeave, {}, DragShiftState());
    Release();
    return S_OK;
}

TDataResult TVTDragManager::Drop(const ui::TFormatData& data, ui::TShiftState keys, ui::TPoint screen,
                                 uint32_t& effect) {
    data_ = data;
    // A borrowed pointer into data_, valid only during this call. The guard resets it before
    // Release destroys the data.
    owner_.dropData_ = &*data_;
    TScopeExit released([this] {
        owner_.dropData_ = nullptr;
        Release();
    });
    effect = owner_.DropNodes(DragSource(), owner_.ScreenToClient(screen), keys);
    return S_OK;
}

uint32_t TVTDragManager::OverTree(ui::TDragState state, ui::TPoint screen, ui::TShiftState keys) {
    owner_.dropData_ = data_ ? &*data_ : nullptr;
    // Handlers can reach the data only while the call runs; afterwards the pointer is cleared even
    // though data_ stays.
    TScopeExit forgotten([this] { owner_.dropData_ = nullptr; });
    return owner_.DragOverNodes(
        DragSource(), state, state == ui::dsDragLeave ? ui::TPoint{} : owner_.ScreenToClient(screen), keys);
}

void TVTDragManager::Release() {
    isDropTarget_ = false;
    source_.reset();
    data_.reset();
}

TDataResult TVTDragManager::QueryContinueDrag(bool escapePressed, ui::TShiftState keys) {
    // One button held continues the drag, both together cancel it, and none means a drop. A drag
    // with only the right button therefore continues as well.
    const bool left = keys.Contains(ui::ssLeft), right = keys.Contains(ui::ssRight);
    if (escapePressed || (left && right)) return DRAGDROP_S_CANCEL;
    if (!left && !right) return DRAGDROP_S_DROP;
    return S_OK;
}

// The desktop's calls, with the data it carries, for the drag manager.
class TBaseLazyTree::TDesktopDropTarget : public ui::IDropTarget {
public:
    explicit TDesktopDropTarget(TBaseLazyTree& tree) : tree_(tree) {}
    uint32_t DragEnter(ui::TPoint screen, ui::TShiftState shift) override {
        // A starting value for a manager that reads the effect; TVTDragManager overwrites it.
        uint32_t effect = AllowedEffects({});
        tree_.DragManager().DragEnter(ui::DraggedData(), shift, screen, effect);
        return effect;
    }
    uint32_t DragOver(ui::TPoint screen, ui::TShiftState shift) override {
        uint32_t effect = AllowedEffects({});
        tree_.DragManager().DragOver(shift, screen, effect);
        return effect;
    }
    void DragLeave() override { tree_.DragManager().DragLeave(); }
    uint32_t Drop(ui::TPoint screen, ui::TShiftState shift) override {
        uint32_t effect = AllowedEffects({});
        tree_.DragManager().Drop(ui::DraggedData(), shift, screen, effect);
        return effect;
    }

private:
    // Not owned: the tree holds this object in dropTarget_, so the reference must not be used
    // beyond the tree's life.
    TBaseLazyTree& tree_;
};

IVTDragManager& TBaseLazyTree::DragManager() {
    if (!dragManager_) {
        // The handler may supply its own manager; leaving the pointer null selects the default
        // one. This happens once, on first use.
        if (OnCreateDragManager) OnCreateDragManager(*this, dragManager_);
        if (!dragManager_) dragManager_ = std::make_unique<TVTDragManager>(*this);
    }
    return *dragManager_;
}

void TBaseLazyTree::RegisterDropTarget() {
    if (!tree_.Options().MiscOptions.Contains(toAcceptOLEDrop)) return;
    // Created once and reused, so a repeated registration passes the same target object.
    if (!dropTarget_) dropTarget_ = std::make_unique<TDesktopDropTarget>(*this);
    ui::RegisterDragDrop(*this, dropTarget_.get());
}

bool TBaseLazyTree::DragContinueMessage(const ui::TMessage& message) {
    // Messages matter only while a node drag from this tree is active. True means that the message
    // is used up.
    if (!dragObject_ || !ui::DragActive() || ui::DragSource() != this) return false;
    const bool escape = message.Msg == ui::WM_KEYDOWN && message.WParam == ui::VK_ESCAPE;
    switch (message.Msg) {
    case ui::WM_LBUTTONDOWN:
    case ui::WM_LBUTTONUP:
    case ui::WM_RBUTTONDOWN:
    case ui::WM_RBUTTONUP:
    case ui::WM_MBUTTONDOWN:
    case ui::WM_MBUTTONUP:
        break;
    default:
        if (!escape) return false;
    }
    // A mouse message carries the button flags in WParam, but a key message carries the key code
    // there, so Escape passes an empty set.
    switch (DragManager().QueryContinueDrag(escape, escape ? ui::TShiftState{}
                                                           : ui::KeysToShiftState(message.WParam))) {
    case DRAGDROP_S_CANCEL:
        ui::FinishDrag(false);
        return true;
    case DRAGDROP_S_DROP:
        // The left button's release is the framework's drop.
        if (message.Msg == ui::WM_LBUTTONUP) return false;
        ui::FinishDrag(true);
        return true;
    // The drag goes on and the message is swallowed, for example when the middle button is pressed
    // during a left-button drag.
    default:
        return true;
    }
}

bool TBaseLazyTree::DragOver(ui::TObject* source, int x, int y, ui::TDragState state) {
    // toAcceptOLEDrop governs node drags only; other sources go on to OnDragOver.
    if (NodeDrag(source) && !tree_.Options().MiscOptions.Contains(toAcceptOLEDrop)) return false;
    return DragOverNodes(source, state, {x, y}, DragShiftState()) != DROPEFFECT_NONE;
}

uint32_t TBaseLazyTree::DragOverNodes(ui::TObject* source, ui::TDragState state, ui::TPoint p,
                                      ui::TShiftState shift) {
    if (state == ui::dsDragLeave) {
        ui::Timers().KillTimer(this, ExpandTimer);
        tree_.SetDropTarget(false);
        ForgetDropTarget();
        uint32_t effect = DROPEFFECT_NONE;
        bool accept = false;
        // On leaving, the handler is only informed: it gets a null source, and its answer is
        // ignored.
        if (OnDragOver) OnDragOver(*this, nullptr, shift, state, p, lastDropMode_, effect, accept);
        return DROPEFFECT_NONE;
    }
    if (state == ui::dsDragEnter)
        tree_.SetDropTarget(true);
    else
        tree_.DoAutoScroll(p.X, p.Y);

    const auto& options = tree_.Options();
    TVTNodeHitInfo hit = HitTestAt(p.X, p.Y);
    const auto& at = hit.HitPositions;
    const bool onLabel = at.Contains(nhOnText) || at.Contains(nhOnNormalImage) || at.Contains(nhOnStateImage);
    // A report lists rows: only the main column's label takes a drop.
    if (options.MiscOptions.Contains(toReportMode) && (!onLabel || hit.HitColumn != header_.MainColumn()))
        hit.HitNode = nullptr;
    TDropMode mode = dmNowhere;
    if (hit.HitNode) {
        mode = dmOnNode;
        if (!onLabel && options.PaintOptions.Contains(toShowDropmark)) {
            const ui::TRect row = tree_.GetDisplayRect(hit.HitNode, NoColumn, false);
            // For a row from 40 to 60 the middle is 50, so a point at 45 drops above and one at 50
            // below.
            mode = p.Y < (row.Top + row.Bottom) / 2 ? dmAbove : dmBelow;
        }
    }
    // Comes before the handler call because it stores the mode in lastDropMode_, which OnDragOver
    // receives.
    SetDropTarget(hit.HitNode, mode);

    // A tree's nodes dragged by the desktop's drag allow what that tree's drags allow.
    TNodeDragObject* drag = NodeDrag(source);
    auto* sourceTree = dynamic_cast<TBaseLazyTree*>(SourceSeen(source));
    const uint32_t allowed = drag         ? drag->AllowedEffects()
                             : sourceTree ? lazytree::AllowedEffects(sourceTree->dragOperations_)
                                          : lazytree::AllowedEffects({});
    uint32_t effect = ProposeDropEffect(sourceTree == this, shift, allowed);
    // Without a handler that accepts, the answer stays no, so nothing can be dropped on the tree.
    bool accept = false;
    if (OnDragOver) OnDragOver(*this, SourceSeen(source), shift, state, p, lastDropMode_, effect, accept);
    return accept ? effect : DROPEFFECT_NONE;
}

void TBaseLazyTree::SetDropTarget(PLazyNode node, TDropMode mode) {
    // Mouse moves over the same target end here; otherwise they would cause a repaint each time.
    if (node == dropTargetNode_ && mode == lastDropMode_) return;
    lastDropMode_ = mode;
    if (node != dropTargetNode_) {
        // A new target cancels the wait for the old one, so only a node the drag stays on gets
        // opened. A change of mode alone leaves the timer running.
        ui::Timers().KillTimer(this, ExpandTimer);
        if (dropTargetNode_) tree_.InvalidateNode(dropTargetNode_);
        dropTargetNode_ = node;
        if (tree_.FocusedColumn() < 0 && header_.MainColumn() >= 0)
            tree_.SetFocusedColumn(header_.MainColumn());
        if (node && node->States.Contains(nsHasChildren) && !node->States.Contains(nsExpanded) &&
            tree_.Options().AutoOptions.Contains(toAutoDropExpand))
            ui::Timers().SetTimer(this, ExpandTimer, autoExpandDelay_, [this] { DoDragExpand(); });
    }
    if (dropTargetNode_) tree_.InvalidateNode(dropTargetNode_);
}

void TBaseLazyTree::ForgetDropTarget() {
    if (dropTargetNode_) tree_.InvalidateNode(dropTargetNode_);
    dropTargetNode_ = nullptr;
}

void TBaseLazyTree::NodeFreed(PLazyNode node) {
    // Both places hold plain node pointers, and this is what keeps them from outliving the nodes.
    if (node == dropTargetNode_) dropTargetNode_ = nullptr;
    if (!dragSelection_.empty()) std::erase(dragSelection_, node);
}

// A drag held over a collapsed parent opens it.
void TBaseLazyTree::DoDragExpand() {
    // Stopped before anything else so that one wait opens the node at most once. The node's state
    // is tested again because it may have changed since the timer was set.
    ui::Timers().KillTimer(this, ExpandTimer);
    if (dropTargetNode_ && dropTargetNode_->States.Contains(nsHasChildren) &&
        !dropTargetNode_->States.Contains(nsExpanded))
        tree_.ToggleNode(dropTargetNode_);
}

void TBaseLazyTree::DragDrop(ui::TObject* source, int x, int y) {
    const uint32_t effect = DropNodes(source, {x, y}, DragShiftState());
    // The effect travels back in the drag object, where the source tree's DoEndDrag reads it to
    // decide on removal.
    if (TNodeDragObject* drag = NodeDrag(source)) drag->SetEffect(effect);
}

uint32_t TBaseLazyTree::DropNodes(ui::TObject* source, ui::TPoint p, ui::TShiftState shift) {
    // The target is forgotten on leaving, so it is still set while OnDragDrop runs.
    TScopeExit forgotten([this] { ForgetDropTarget(); });
    ui::Timers().KillTimer(this, ExpandTimer);
    // Asks again for the final position and keys, so the drop uses a fresh target, mode and effect
    // and the handler's own consent.
    uint32_t effect = DragOverNodes(source, ui::dsDragMove, p, shift);
    tree_.SetDropTarget(false);
    if (effect != DROPEFFECT_NONE && OnDragDrop)
        OnDragDrop(*this, SourceSeen(source), shift, p, effect, lastDropMode_);
    return effect;
}

bool TBaseLazyTree::ProcessDrop(ui::TObject* source, PLazyNode target, uint32_t effect,
                                TVTNodeAttachMode mode) {
    auto* from = dynamic_cast<TBaseLazyTree*>(source);
    if (!from) return false;
    const bool optimized = effect == DROPEFFECT_MOVE;
    // A copy, because NodeFreed may take entries out of the source's list while the nodes are
    // processed.
    const std::vector<PLazyNode> nodes = from->dragSelection_;
    // Moved nodes belong to their new place: the source must not remove them once the drag ends.
    TScopeExit moved([from, optimized] {
        if (optimized) from->dragSelection_.clear();
    });
    // A move hands over the nodes themselves and needs no data; any other effect passes them as
    // data written by the source tree.
    return tree_.ProcessNodeData(&from->tree_, nodes, optimized ? std::string{} : from->tree_.NodeData(nodes),
                                 target, mode, optimized);
}

void TBaseLazyTree::PaintDropMark(ui::TCanvas& canvas, const ui::TRect& r) {
    if (lastDropMode_ != dmAbove && lastDropMode_ != dmBelow) return;
    canvas.SaveState();
    TScopeExit restored([&canvas] { canvas.RestoreState(); });
    // With a clear pen only the filled shape shows, without an outline.
    canvas.Pen()->SetStyle(ui::psClear);
    canvas.Brush()->SetStyle(ui::bsSolid);
    canvas.Brush()->SetColor(tree_.Colors()[TVTColors::DropMarkColor]);
    const int l = r.Left, t = r.Top, rt = r.Right, b = r.Bottom;
    // The mark is a bar 2 high along the row's edge whose pointed ends reach into the row. For a
    // row from 40 to 60, above covers 40 to 42 with ends down to 46, and below covers 57 to 59
    // with ends up to 52.
    if (lastDropMode_ == dmAbove)
        canvas.Polygon(
            {{l + 2, t}, {rt - 2, t}, {rt - 2, t + 6}, {rt - 6, t + 2}, {l + 6, t + 2}, {l + 2, t + 6}});
    else
        canvas.Polygon({{l + 2, b - 1},
                        {rt - 2, b - 1},
                        {rt - 2, b - 8},
                        {rt - 7, b - 3},
                        {l + 7, b - 3},
                        {l + 2, b - 8}});
}

} // namespace lazytree
