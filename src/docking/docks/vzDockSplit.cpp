/*
 * Lines children up along one axis, top to bottom when vertical and left to right otherwise, with
 * a splitter bar in each gap. The geometry is worked out on plain data: Items takes a snapshot of
 * the children, a function in `split` changes it, Apply writes it back, and Relayout has the
 * manager refresh the site. Mouse input on a bar starts a drag object, which takes over mouse
 * moves and the left button's release and calls MoveSplitter. Docking a container of the very same
 * class dissolves it and takes over its children.
 */
#include "docking/docks/vzDockSplit.h"

#include "docking/docks/vzDockManager.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/messages/WindowNotices.h"

#include <algorithm>
#include <typeinfo>

namespace docking {

bool TvzSplitContainer::AlignmentAllowed(TvzAlignment alignment) const {
    return alignment == alnClient || alignment == StartSide() || alignment == EndSide();
}

int TvzSplitContainer::SplitterSize() const {
    const TvzCustomDockingManager* manager = DockingManager();
    if (!manager) return 0;
    return Vertical() ? manager->Style()->SplitterHeight() : manager->Style()->SplitterWidth();
}

TvzAlignment TvzSplitContainer::ValidateChildAlignment(TvzCustomDockingControl* child,
                                                       TvzAlignment alignment) {
    if (!AlignmentAllowed(alignment)) return alignment; // CheckAlignment reports it
    std::vector<TvzAlignment> alignments;
    for (const TvzCustomDockingControl* c : children_)
        alignments.push_back(c->Alignment());
    const TvzAlignment result =
        split::ValidateAlignment(alignments, IndexOfChild(child), alignment, StartSide(), EndSide());
    // The call works on a copy of all the children's alignments and may shift siblings to make
    // room for the new one, so the whole list goes back, straight into the fields.
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->alignment_ = alignments[i];
    return result;
}

void TvzSplitContainer::SortChildren() {
    // The comparison gives a weight difference and not a bool, so it would not suit std::sort.
    // Both bounds are inclusive; with no children the range is 0 to -1.
    ExchangeSort(children_, 0, ChildCount() - 1,
                 [](const TvzCustomDockingControl* a, const TvzCustomDockingControl* b) {
                     return split::Weight(a->Alignment()) - split::Weight(b->Alignment());
                 });
}

int TvzSplitContainer::ChildMinimum(const TvzCustomDockingControl* child) const {
    return Vertical() ? child->MinimumHeight() : child->MinimumWidth();
}

// Item i stands for children_[i], and Apply relies on that: no child may be added, removed or
// moved between the two calls. Start and end are screen coordinates along the axis.
std::vector<split::TvzSplitItem> TvzSplitContainer::Items() const {
    std::vector<split::TvzSplitItem> items;
    for (const TvzCustomDockingControl* child : children_) {
        split::TvzSplitItem item;
        item.start = AlongStart(child->ScreenRect());
        item.end = AlongEnd(child->ScreenRect());
        item.minSize = ChildMinimum(child);
        item.alignment = child->Alignment();
        item.panelState = child->PanelState();
        item.normalSize = Vertical() ? child->normalSize_.Y : child->normalSize_.X;
        item.givenWaySize = Vertical() ? child->givenWaySize_.Y : child->givenWaySize_.X;
        items.push_back(item);
    }
    return items;
}

// The caption lies along the top in both directions, so it shortens the axis of a vertical
// container but only the cross side of a horizontal one.
ui::TRect TvzSplitContainer::ChildArea() const {
    const ui::TRect& rect = ScreenRect();
    return {rect.Left, rect.Top + CaptionHeight(), rect.Right, rect.Bottom};
}

// Across the axis each child fills the whole area. In a vertical container whose area runs from x
// 10 to 310, an item from 50 to 150 becomes the rectangle (10, 50, 310, 150). Only stored values
// change here, and the panel state goes last, when the new rectangle and sizes are in place.
void TvzSplitContainer::Apply(const std::vector<split::TvzSplitItem>& items) {
    const ui::TRect area = ChildArea();
    for (std::size_t i = 0; i < items.size(); ++i) {
        TvzCustomDockingControl* child = children_[i];
        const split::TvzSplitItem& item = items[i];
        child->screenRect_ = Vertical() ? ui::TRect{area.Left, item.start, area.Right, item.end}
                                        : ui::TRect{item.start, area.Top, item.end, area.Bottom};
        (Vertical() ? child->normalSize_.Y : child->normalSize_.X) = item.normalSize;
        (Vertical() ? child->givenWaySize_.Y : child->givenWaySize_.X) = item.givenWaySize;
        child->SetPanelState(item.panelState);
    }
}

// Only the two ends along the axis come from `client`; Apply takes the cross sides from ChildArea,
// so both must describe the same area. Unlike the operations below, this one asks for no refresh.
void TvzSplitContainer::ArrangeChildren(const ui::TRect& client) {
    std::vector<split::TvzSplitItem> items = Items();
    split::AlignItems(items, AlongStart(client), AlongEnd(client), SplitterSize());
    Apply(items);
}

void TvzSplitContainer::Relayout() {
    if (TvzCustomDockingManager* manager = DockingManager()) manager->RefreshSite(SiteId(), false);
}

void TvzSplitContainer::MaximizeChild(TvzCustomDockingControl* child) {
    const int index = IndexOfChild(child);
    // A control that is not a child here has index -1 and changes nothing.
    if (index < 0) return;
    std::vector<split::TvzSplitItem> items = Items();
    const ui::TRect area = ChildArea();
    split::Maximize(items, index, AlongStart(area), AlongEnd(area), SplitterSize());
    Apply(items);
    Relayout();
}

void TvzSplitContainer::RestoreChildren() {
    std::vector<split::TvzSplitItem> items = Items();
    // False means there was nothing to restore, and then no refresh is asked for either.
    if (!split::Restore(items, AlongStart(ChildArea()), SplitterSize())) return;
    Apply(items);
    Relayout();
}

void TvzSplitContainer::Equalize(int first, int last) {
    std::vector<split::TvzSplitItem> items = Items();
    split::Equalize(items, first, last, SplitterSize());
    Apply(items);
    Relayout();
}

std::vector<TvzSplitterInfo> TvzSplitContainer::Splitters() const {
    std::vector<TvzSplitterInfo> bars;
    const int splitter = SplitterSize();
    // Each child but the last has a bar, starting where the child ends. With a right edge of 200
    // and a splitter of 4, the bar covers 200 to 204. Bar i therefore sits between children i and
    // i + 1, which lets SplitterAt use its index directly.
    for (int i = 0; i + 1 < ChildCount(); ++i) {
        const ui::TRect& r = children_[static_cast<std::size_t>(i)]->ScreenRect();
        TvzSplitterInfo info;
        info.rect = Vertical() ? ui::TRect{r.Left, r.Bottom, r.Right, r.Bottom + splitter}
                               : ui::TRect{r.Right, r.Top, r.Right + splitter, r.Bottom};
        // This is the direction the children are stacked in, not the bar's own: in a vertical
        // container the bar is wide and low.
        info.vertical = Vertical();
        info.before = children_[static_cast<std::size_t>(i)];
        info.after = children_[static_cast<std::size_t>(i) + 1];
        bars.push_back(info);
    }
    return bars;
}

// `margin` goes only into the search along the axis; across it the point must lie within the bar
// itself. `info` may be filled even when the answer is false, so read it only on true.
bool TvzSplitContainer::SplitterAt(ui::TPoint screenPoint, TvzSplitterInfo& info, int margin) const {
    const int index =
        split::SplitterAt(Items(), Vertical() ? screenPoint.Y : screenPoint.X, SplitterSize(), margin);
    if (index < 0) return false;
    info = Splitters()[static_cast<std::size_t>(index)];
    const ui::TRect& r = info.rect;
    return Vertical() ? screenPoint.X >= r.Left && screenPoint.X < r.Right
                      : screenPoint.Y >= r.Top && screenPoint.Y < r.Bottom;
}

std::pair<int, int> TvzSplitContainer::SplitterRange(int index) const {
    return split::SplitterRange(Items(), index, SplitterSize());
}

void TvzSplitContainer::MoveSplitter(int index, int position) {
    // An auto-hidden container ignores the move and keeps its children's sizes.
    if (AutoHidden()) return;
    std::vector<split::TvzSplitItem> items = Items();
    split::MoveSplitter(items, index, position, SplitterSize());
    Apply(items);
    Relayout();
}

TvzSplitContainer::~TvzSplitContainer() = default;

bool TvzSplitContainer::GrabSplitter(ui::TPoint screenPoint, int margin) {
    TvzSplitterInfo bar;
    // Capturing the mouse is tested last because it has an effect: it happens only when no drag is
    // running and a bar lies under the point.
    if (splitterDrag_ || !SplitterAt(screenPoint, bar, margin) || !DockingManager() ||
        !DockingManager()->CaptureMouse(this))
        return false;
    StartSplitterDrag(bar);
    return true;
}

void TvzSplitContainer::MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
    if (button == ui::mbLeft && GrabSplitter(ClientToScreen({x, y}), 0)) return;
    TvzCustomDockingContainer::MouseDown(button, shift, x, y);
}

void TvzSplitContainer::MouseMove(ui::TShiftState shift, int x, int y) {
    // While a drag runs it gets the moves alone, so neither the base class nor the hover cursor
    // below interferes.
    if (splitterDrag_) {
        splitterDrag_->MouseMove(ClientToScreen({x, y}), shift.Contains(ui::ssLeft));
        EndFinishedSplitterDrag();
        return;
    }
    TvzCustomDockingContainer::MouseMove(shift, x, y);
    SetCursor(SplitterCursorAt(ClientToScreen({x, y}), 0));
}

ui::TCursor TvzSplitContainer::SplitterCursorAt(ui::TPoint screenPoint, int margin) const {
    TvzSplitterInfo bar;
    const TvzCustomDockingManager* manager = DockingManager();
    if (!manager || !SplitterAt(screenPoint, bar, margin)) return ui::crDefault;
    return Vertical() ? manager->SplitterVCursor() : manager->SplitterHCursor();
}

void TvzSplitContainer::MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
    if (splitterDrag_ && button == ui::mbLeft) {
        splitterDrag_->MouseUp(ClientToScreen({x, y}));
        EndFinishedSplitterDrag();
        return;
    }
    TvzCustomDockingContainer::MouseUp(button, shift, x, y);
}

void TvzSplitContainer::WndProc(ui::TMessage& message) {
    // A message that cancels the drag is used up here and does not reach the base class.
    if (splitterDrag_ && splitterDrag_->Cancels(message)) {
        EndFinishedSplitterDrag();
        return;
    }
    TvzCustomDockingContainer::WndProc(message);
}

// The index and range are taken once, at the start. The callback keeps the index by value, so the
// order of the children must not change while the drag lasts.
void TvzSplitContainer::StartSplitterDrag(const TvzSplitterInfo& bar) {
    const int index = IndexOfChild(bar.before);
    const auto [minimum, maximum] = SplitterRange(index);
    splitterDrag_ =
        std::make_unique<TvzBarDrag>(this, bar.rect, !Vertical(), minimum, maximum,
                                     [this, index](int position) { MoveSplitter(index, position); });
}

// Called after the drag's own method has returned, so the object is not destroyed while its code,
// or the callback it makes, is still running.
void TvzSplitContainer::EndFinishedSplitterDrag() {
    if (splitterDrag_ && splitterDrag_->Finished()) splitterDrag_.reset();
}

void TvzSplitContainer::Paint() {
    TvzCustomDockingContainer::Paint();
    const TvzCustomDockingManager* manager = DockingManager();
    if (!manager) return;
    for (const TvzSplitterInfo& bar : Splitters()) {
        // Bars are in screen coordinates and the canvas starts at the container's corner. With the
        // container's left edge at 400, a bar at 500 is drawn at 100.
        const ui::TRect local{bar.rect.Left - ScreenRect().Left, bar.rect.Top - ScreenRect().Top,
                              bar.rect.Right - ScreenRect().Left, bar.rect.Bottom - ScreenRect().Top};
        manager->Style()->PaintSplitter(*Canvas(), local,
                                        bar.vertical ? uistyle::spoVertical : uistyle::spoHorizontal);
    }
}

// Only the size along the axis counts; a change across it has no influence on the state.
int TvzSplitContainer::ChildResized(TvzCustomDockingControl*, ui::TPoint oldSize, int state,
                                    ui::TPoint newSize) {
    return Vertical() ? split::ChildResizedState(oldSize.Y, newSize.Y, state)
                      : split::ChildResizedState(oldSize.X, newSize.X, state);
}

// Across the axis the widest child decides; along it the minimums and the splitters count
// together. The base class's minimum remains the lower limit.
int TvzSplitContainer::MinimumWidth() const {
    int across = 0;
    for (const TvzCustomDockingControl* child : children_)
        across = std::max(across, Vertical() ? child->MinimumWidth() : 0);
    const int along = Vertical() ? across : split::MinimumAlong(Items(), SplitterSize());
    return std::max(TvzCustomDockingContainer::MinimumWidth(), along);
}

int TvzSplitContainer::MinimumHeight() const {
    int across = 0;
    for (const TvzCustomDockingControl* child : children_)
        across = std::max(across, Vertical() ? 0 : child->MinimumHeight());
    const int along = Vertical() ? split::MinimumAlong(Items(), SplitterSize()) : across;
    // The caption takes height in both directions, so it is added either way. Side by side,
    // children needing 80 and 120 under a caption of 20 need 140, unless the base class asks for
    // more.
    return std::max(TvzCustomDockingContainer::MinimumHeight(), along + CaptionHeight());
}

void TvzSplitContainer::DoDock(int index, TvzCustomDockingControl* child) {
    // The classes must match exactly; a container of the other direction, or an empty one, is
    // docked as an ordinary child.
    auto* inner = typeid(*child) == typeid(*this) ? static_cast<TvzSplitContainer*>(child) : nullptr;
    if (!inner || inner->ChildCount() == 0) {
        TvzCustomDockingContainer::DoDock(index, child);
        return;
    }
    TvzCustomDockingManager* manager = DockingManager();
    if (manager) manager->BeginUpdate(SiteId());
    // Worked out before the loop, since the child count falls with each removal. A height of 300
    // with three children gives 100 each, and the division drops any remainder.
    const int share =
        (Vertical() ? inner->ScreenRect().Height() : inner->ScreenRect().Width()) / inner->ChildCount();
    const TvzAlignment alignment = inner->Alignment();
    // Going backwards keeps the indices of the children still to move valid.
    for (int i = inner->ChildCount() - 1; i >= 0; --i) {
        TvzCustomDockingControl* moved = inner->Children(i);
        // Read before the child is removed, as its visibility afterwards need not tell whether it
        // was shown inside `inner`.
        const bool visible = moved->Visible();
        inner->RemoveChild(moved, i);
        // The children take over the alignment `inner` had, so they stand on the side of this
        // container where it was docked.
        moved->alignment_ = alignment;
        ui::TRect rect = moved->ScreenRect();
        (Vertical() ? rect.Bottom : rect.Right) = (Vertical() ? rect.Top : rect.Left) + share;
        moved->screenRect_ = rect;
        // `inner` is the anchor for each insertion, which is why it is closed and released only
        // after the loop.
        InsertChild(inner, true, moved);
        if (visible) moved->ShowInContainer();
    }
    inner->Close(true);
    inner->Release();
    if (manager) manager->EndUpdate();
}

} // namespace docking
