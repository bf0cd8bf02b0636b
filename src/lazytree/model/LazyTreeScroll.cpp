/*
 * Keeps the scroll offsets inside the content's range and moves the view for the scroll bars, for
 * nodes brought into view, for drags near an edge and for wheel panning. Offsets are zero or
 * negative, and ApplyScrollOffset clamps and stores them, updates the bars and reports the move
 * through DoScroll. For automatic scrolling, DoAutoScroll turns a mouse position into
 * scrollDirections_ and runs ScrollTimer, and DoTimerScroll turns those directions into pixel
 * steps. Wheel panning shares the timer and the directions, so the two modes replace each other.
 */
#include "lazytree/model/LazyTreeModel.h"
#include "platform/ui/controls/Clock.h"
#include "platform/ui/controls/Timers.h"

#include <algorithm>
#include <cstdlib>

namespace lazytree {

namespace {

// Distance of the panning mouse from its anchor before the view moves.
constexpr int kPanningDeadZone = 8;
// Within this distance of the anchor the panning cursor shows the resting shape.
constexpr int kPanningRest = 7;
// Every wheel-panning tick, as long as the panning lasts.
constexpr uint32_t kPanningInterval = 20;

} // namespace

// Distance scrolled from the content's left edge, zero or more in both reading directions. Right
// to left, offset 0 shows the right end: content 500 wide in a view of 300 gives 200, and offset
// -200 gives 0.
int TLazyTreeModel::EffectiveOffsetX() const {
    if (!UseRightToLeftAlignment()) return -offsetX_;
    // Content narrower than the view keeps to its right edge, scrolled by nothing.
    return std::max(0, rangeX_ + offsetX_ - ClientWidth());
}

// Inverse of EffectiveOffsetX. For right-to-left content narrower than the view the result is
// positive, and ApplyScrollOffset brings it back to 0.
int TLazyTreeModel::OffsetXFor(int effective) const {
    return UseRightToLeftAlignment() ? ClientWidth() + effective - rangeX_ : -effective;
}

// Returns whether the offset changed after clamping, so callers may pass a raw sum. With content
// 500 wide in a view of 300, a request for -250 stores -200.
bool TLazyTreeModel::ApplyScrollOffset(int x, int y, const TTreeRect* clip) {
    // The upper bound wins: a view larger than its content stays at 0.
    x = std::min(std::max(x, ClientWidth() - rangeX_), 0);
    y = std::min(std::max(y, ClientHeight() - rangeY_), 0);
    // Right to left a growing offset moves the content the other way.
    const int deltaX = UseRightToLeftAlignment() ? offsetX_ - x : x - offsetX_;
    const int deltaY = y - offsetY_;
    if (deltaX == 0 && deltaY == 0) return false;
    // Stored before the bars are updated: they read the offsets and call this method again, which
    // then finds no difference and returns.
    offsetX_ = x;
    offsetY_ = y;
    // Inside an update bracket or without a window only the offsets change, yet DoScroll still
    // runs.
    if (updateCount_ == 0 && HandleAllocated()) {
        if (!states_.Contains(tsToggling)) {
            const TTreeRect client{0, 0, ClientWidth(), ClientHeight()};
            host_->ScrollContent(deltaX, deltaY, clip ? *clip : client);
        }
        if (deltaX != 0 && !states_.Contains(tsSizing)) UpdateHorizontalScrollBar();
        if (deltaY != 0 && !states_.Contains(tsSizing) && !states_.Contains(tsThumbTracking)) {
            UpdateVerticalScrollBar();
            // Without columns the horizontal range depends on the nodes in view.
            if (!states_.Contains(tsDrawSelecting)) UpdateHorizontalScrollBar();
        }
    }
    DoScroll(deltaX, deltaY);
    return true;
}

void TLazyTreeModel::UpdateScrollBars() {
    if (!HandleAllocated()) {
        UpdateRanges();
        return;
    }
    UpdateVerticalScrollBar();
    UpdateHorizontalScrollBar();
}

void TLazyTreeModel::UpdateVerticalScrollBar() {
    // Refreshed ahead of the early return, so the range used for clamping stays current during an
    // update too.
    UpdateRanges();
    if (states_.Contains(tsUpdating) || !HandleAllocated()) return;
    TScrollBarState bar;
    if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) {
        const bool needed = ClientHeight() < rangeY_;
        if (needed || alwaysVisible_)
            bar = {true, needed, rangeY_, std::max(0, ClientHeight() + 1), -offsetY_};
    }
    DoShowScrollbar(false, bar);
    ApplyScrollOffset(offsetX_, -bar.Position);
}

void TLazyTreeModel::UpdateHorizontalScrollBar() {
    rangeX_ = ContentWidth();
    if (states_.Contains(tsUpdating) || !HandleAllocated()) return;
    TScrollBarState bar;
    if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) {
        const bool needed = ClientWidth() < rangeX_;
        if (needed || alwaysVisible_)
            bar = {true, needed, rangeX_, std::max(0, ClientWidth() + 1), EffectiveOffsetX()};
    }
    DoShowScrollbar(true, bar);
    // The range may have shrunk, so the offset passes through the clamp again.
    ApplyScrollOffset(bar.Visible ? OffsetXFor(bar.Position) : offsetX_, offsetY_);
}

// Returns true once an offset has been requested, even if clamping leaves the view where it was.
// The node must hang below root_, where the walk up ends.
bool TLazyTreeModel::ScrollIntoView(PLazyNode node, bool center) {
    if (!node || node == root_) return false;
    // Every collapsed ancestor opens, outermost first.
    std::vector<PLazyNode> collapsed;
    for (PLazyNode run = node->Parent; run != root_; run = run->Parent)
        if (!run->States.Contains(nsExpanded)) collapsed.push_back(run);
    for (auto it = collapsed.rbegin(); it != collapsed.rend(); ++it)
        ToggleNode(*it);
    // Measured only now, because opening ancestors shifts the rows.
    const TTreeRect r = GetDisplayRect(node, kNoColumn, !options_.MiscOptions.Contains(toGridExtensions));
    const int half = center ? ClientHeight() / 2 : 0;
    // At offset -100 a row top of -20 gives -80, which puts the row at the upper edge, or at
    // mid-height when centring.
    if (r.Top < 0) {
        SetOffsetY(offsetY_ - r.Top + half);
        return true;
    }
    // In a view 200 high at offset -100, a row bottom of 230 gives -130, so the row ends at the
    // lower edge.
    if (r.Bottom > ClientHeight() || center) {
        SetOffsetY(offsetY_ + (center ? half : ClientHeight()) - r.Bottom);
        return true;
    }
    return false;
}

// --- Auto-scroll ------------------------------------------------------------------------------------

bool TLazyTreeModel::CanAutoScroll() const {
    const bool wheel = WheelPanning();
    if (!options_.AutoOptions.Contains(toAutoScroll) && !wheel) return false;
    return states_.Contains(tsDrawSelPending) || states_.Contains(tsDrawSelecting) || dropTarget_ ||
           states_.Contains(tsVCLDragging) || wheel;
}

// An empty result has two meanings that DoAutoScroll tells apart by autoScrollStart_: zero means
// no edge is near, anything else that the delay is still running.
TScrollDirections TLazyTreeModel::DetermineScrollDirections(int x, int y) {
    TScrollDirections result;
    if (!CanAutoScroll()) return result;
    if (WheelPanning()) {
        const int dx = x - panningAnchor_.X;
        const int dy = y - panningAnchor_.Y;
        if (dx < -kPanningDeadZone) result.Include(sdLeft);
        if (dx > kPanningDeadZone) result.Include(sdRight);
        if (dy < -kPanningDeadZone) result.Include(sdUp);
        if (dy > kPanningDeadZone) result.Include(sdDown);
        return result;
    }
    const int band = defaultNodeHeight_;
    const int effective = EffectiveOffsetX();
    if (x < band && effective != 0) result.Include(sdLeft);
    if (ClientWidth() + effective < rangeX_ && x > ClientWidth() - band) result.Include(sdRight);
    if (y < band && offsetY_ != 0) result.Include(sdUp);
    if (ClientHeight() - offsetY_ < rangeY_ && y > ClientHeight() - band) result.Include(sdDown);
    if (result.Empty()) {
        // Each approach to an edge waits for the delay again.
        autoScrollStart_ = 0;
        return result;
    }
    const bool inside = x >= 0 && y >= 0 && x < ClientWidth() && y < ClientHeight();
    if (!inside) return result; // dragged beyond the tree: at once
    const uint64_t now = ui::Clock().Now();
    // Zero stands for "not started", so a clock reading of 0 is stored as 1.
    if (autoScrollStart_ == 0) autoScrollStart_ = now == 0 ? 1 : now;
    if (now - autoScrollStart_ < autoScrollDelay_) return {};
    return result;
}

void TLazyTreeModel::DoAutoScroll(int x, int y) {
    scrollDirections_ = DetermineScrollDirections(x, y);
    if (WheelPanning()) return;
    // Inside the edge band the delay is already running: the timer waits for what is left of it.
    const bool waiting = scrollDirections_.Empty() && autoScrollStart_ != 0;
    // A timer already running is left alone; restarting it on each mouse move would keep pushing
    // the first tick back.
    const bool running = states_.Contains(tsScrollPending) || states_.Contains(tsScrolling);
    if ((!scrollDirections_.Empty() || waiting) && !running) {
        DoStateChange({tsScrollPending});
        const uint64_t elapsed = ui::Clock().Now() - autoScrollStart_;
        StartTimer(ScrollTimer,
                   waiting ? static_cast<uint32_t>(autoScrollDelay_ - elapsed) : autoScrollDelay_);
    } else if (scrollDirections_.Empty() && !waiting && running) {
        StopAutoScroll();
    }
}

void TLazyTreeModel::StopAutoScroll() {
    ui::Timers().KillTimer(this, ScrollTimer);
    DoStateChange({}, {tsScrollPending, tsScrolling});
}

void TLazyTreeModel::DoTimerScroll() {
    if (!host_) return;
    // The cursor is read afresh, so scrolling goes on while the mouse rests and sends no moves.
    const TTreePoint p = host_->CursorPos();
    const bool inside = p.X >= 0 && p.Y >= 0 && p.X < ClientWidth() && p.Y < ClientHeight();
    const bool wheel = WheelPanning();
    const bool selecting = states_.Contains(tsDrawSelecting);
    if (selecting || inside || wheel) {
        // Inside the tree one increment a tick; outside, one per pixel of distance from the edge.
        const int stepY = std::min(verticalIncrement_, ClientHeight());
        int deltaX = 0;
        int deltaY = 0;
        if (scrollDirections_.Contains(sdUp)) {
            // Panning speed grows with distance: anchor 100 and mouse 70 give 100 - 70 - 8 = 22
            // pixels. When selecting with the mouse 5 pixels above the view, a step of 18 gives
            // 90.
            deltaY = wheel ? panningAnchor_.Y - p.Y - kPanningDeadZone : inside ? stepY : stepY * -p.Y;
            // Tested against the offset before this tick's move, so a direction is dropped on the
            // tick after the limit is reached.
            if (offsetY_ == 0) scrollDirections_.Exclude(sdUp);
        }
        if (scrollDirections_.Contains(sdDown)) {
            deltaY = wheel    ? panningAnchor_.Y - p.Y + kPanningDeadZone
                     : inside ? -stepY
                              : -stepY * (p.Y - ClientHeight());
            if (ClientHeight() - offsetY_ >= rangeY_) scrollDirections_.Exclude(sdDown);
        }
        if (scrollDirections_.Contains(sdLeft)) {
            deltaX = wheel    ? panningAnchor_.X - p.X - kPanningDeadZone
                     : inside ? horizontalIncrement_
                              : horizontalIncrement_ * -p.X;
            if (EffectiveOffsetX() == 0) scrollDirections_.Exclude(sdLeft);
        }
        if (scrollDirections_.Contains(sdRight)) {
            deltaX = wheel    ? panningAnchor_.X - p.X + kPanningDeadZone
                     : inside ? -horizontalIncrement_
                              : -horizontalIncrement_ * (p.X - ClientWidth());
            if (ClientWidth() + EffectiveOffsetX() >= rangeX_) scrollDirections_.Exclude(sdRight);
        }
        // The steps above assume left to right; stored offsets run the other way when the
        // alignment is mirrored.
        if (UseRightToLeftAlignment()) deltaX = -deltaX;
        if (deltaX != 0 || deltaY != 0) ApplyScrollOffset(offsetX_ + deltaX, offsetY_ + deltaY);
    }
    if (scrollDirections_.Empty() && !wheel) StopAutoScroll();
}

void TLazyTreeModel::StartWheelPanning(TTreePoint position) {
    // Auto-scroll uses the same timer, so its pending tick and its states must go before panning
    // takes over.
    ui::Timers().KillTimer(this, ScrollTimer);
    DoStateChange({tsWheelPanning, tsWheelScrolling}, {tsScrollPending, tsScrolling});
    panningAnchor_ = position;
    scrollDirections_.Clear();
    StartTimer(ScrollTimer, kPanningInterval);
}

void TLazyTreeModel::StopWheelPanning() {
    // Without this check a call outside panning would kill the timer of a running auto-scroll.
    if (!WheelPanning()) return;
    ui::Timers().KillTimer(this, ScrollTimer);
    DoStateChange({}, {tsWheelPanning, tsWheelScrolling});
    scrollDirections_.Clear();
}

TPanningCursor TLazyTreeModel::PanningCursor(int x, int y) const {
    const bool horizontal = rangeX_ > ClientWidth();
    const bool vertical = rangeY_ > ClientHeight();
    const int dx = x - panningAnchor_.X;
    const int dy = y - panningAnchor_.Y;
    if (std::abs(dx) <= kPanningRest && std::abs(dy) <= kPanningRest) {
        if (!horizontal) return pcMoveNS;
        return vertical ? pcMoveAll : pcMoveEW;
    }
    // With both axes scrollable the dead zone splits the area into sectors: dx -20 and dy 3 give
    // pcMoveW, dx -20 and dy -20 give pcMoveNW.
    if (horizontal && vertical) {
        const auto row = [dy](TPanningCursor up, TPanningCursor middle, TPanningCursor down) {
            return dy < -kPanningDeadZone ? up : dy <= kPanningDeadZone ? middle : down;
        };
        if (dx < -kPanningDeadZone) return row(pcMoveNW, pcMoveW, pcMoveSW);
        if (dx > kPanningDeadZone) return row(pcMoveNE, pcMoveE, pcMoveSE);
        return dy < 0 ? pcMoveN : pcMoveS;
    }
    if (horizontal) return dx < 0 ? pcMoveW : pcMoveE;
    return dy < 0 ? pcMoveN : pcMoveS;
}

} // namespace lazytree
