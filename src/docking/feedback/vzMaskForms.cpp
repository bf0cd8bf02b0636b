/*
 * Turns mouse positions during a splitter drag into a moving feedback bar, and computes the strips
 * that outline a landing place. TvzBarDrag passes each mouse event to its TvzSplitterDrag, which
 * holds the position and the finished flag, and then calls Follow to bring the feedback window and
 * the mouse capture into line with that state. A drag ends once, and only an accepted end reports
 * a position.
 */
#include "docking/feedback/vzMaskForms.h"

#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/controls/Controls.h"
#include "platform/ui/messages/Messages.h"
#include "platform/ui/messages/WindowNotices.h"

#include <algorithm>

namespace docking::mask {

// Each bar leaves one of its corners to the next bar, so no corner is covered twice. For a 100 by
// 50 rectangle at 0,0 and w = 4 the top bar spans x 4 to 100 and the left bar y 0 to 46.
std::array<ui::TRect, 4> OutlineBars(const ui::TRect& r, int w) {
    return {ui::Bounds(r.Left + w, r.Top, r.Width() - w, w),
            ui::Bounds(r.Right - w, r.Top + w, w, r.Height() - w),
            ui::Bounds(r.Left, r.Bottom - w, r.Width() - w, w), ui::Bounds(r.Left, r.Top, w, r.Height() - w)};
}

ui::TRegion FrameBorder(const ui::TRegion& region, int width) {
    // The inside is what stays in the region when it moves by `width` either way on both axes.
    ui::TRegion inside = region;
    for (const ui::TPoint shift : {ui::TPoint{width, 0}, {-width, 0}, {0, width}, {0, -width}}) {
        ui::TRegion moved = region;
        moved.Offset(shift.X, shift.Y);
        inside = inside & moved;
    }
    return region - inside;
}

TvzSplitterDrag::TvzSplitterDrag(const ui::TRect& bar, bool horizontal, int minimum, int maximum,
                                 TPositionEvent onDone)
    : bar_(bar), horizontal_(horizontal), minimum_(minimum), maximum_(maximum),
      frameWidth_((horizontal ? bar.Width() : bar.Height()) / 2),
      position_((horizontal ? bar.Left : bar.Top) + frameWidth_), onDone_(std::move(onDone)) {}

int TvzSplitterDrag::Clamped(int value) const {
    // std::clamp needs low <= high, so a range turned inside out collapses to its minimum: 50 to
    // 30 gives 50.
    return std::clamp(value, minimum_, std::max(minimum_, maximum_));
}

void TvzSplitterDrag::MouseMove(ui::TPoint screen, bool leftHeld) {
    if (finished_) return;
    position_ = Clamped(horizontal_ ? screen.X : screen.Y);
    if (horizontal_)
        bar_ = ui::Bounds(position_, bar_.Top, bar_.Width(), bar_.Height());
    else
        bar_ = ui::Bounds(bar_.Left, position_, bar_.Width(), bar_.Height());
    if (!leftHeld) Finish(true);
}

void TvzSplitterDrag::MouseUp(ui::TPoint screen) {
    MouseMove(screen, false);
}

void TvzSplitterDrag::Cancel() {
    if (!finished_) Finish(false);
}

void TvzSplitterDrag::Finish(bool accepted) {
    // Set before the callback, so a mouse event or Cancel arriving from inside it finds the drag
    // over and cannot report twice.
    finished_ = true;
    if (accepted && onDone_) onDone_(Clamped(position_));
}

} // namespace docking::mask

namespace docking {

void TvzOverlayWindow::WndProc(ui::TMessage& message) {
    if (message.Msg == ui::WM_NCPAINT) return;
    ui::THintWindow::WndProc(message);
}

void TvzMaskBar::Paint() {
    ui::TCanvas& canvas = *Canvas();
    canvas.Brush()->SetStyle(ui::bsSolid);
    canvas.Brush()->SetColor(ui::clWhite);
    canvas.FillRect(ClientRect());
    canvas.Brush()->SetStyle(ui::bsDiagCross);
    canvas.Brush()->SetColor(ui::clBlack);
    canvas.FillRect(ClientRect());
}

TvzBarDrag::TvzBarDrag(ui::TControl* owner, const ui::TRect& bar, bool horizontal, int minimum, int maximum,
                       mask::TvzSplitterDrag::TPositionEvent onDone)
    : owner_(owner), drag_(bar, horizontal, minimum, maximum, std::move(onDone)) {
    Follow();
}

TvzBarDrag::~TvzBarDrag() {
    if (ui::GetCaptureControl() == owner_) ui::SetCaptureControl(nullptr);
}

void TvzBarDrag::MouseMove(ui::TPoint screen, bool leftHeld) {
    // An accepted end runs onDone inside this call, before the bar is hidden and the capture
    // released, so the callback must not destroy this object: Follow still uses it.
    drag_.MouseMove(screen, leftHeld);
    Follow();
}

void TvzBarDrag::MouseUp(ui::TPoint screen) {
    drag_.MouseUp(screen);
    Follow();
}

bool TvzBarDrag::Cancels(ui::TMessage& message) {
    // The capture goes at every release too: only another window taking it ends the drag.
    const bool taken =
        message.Msg == ui::WM_CAPTURECHANGED && ui::GetCaptureControl() && ui::GetCaptureControl() != owner_;
    // A finished drag lets the message through, including the WM_CAPTURECHANGED that Follow's own
    // release brings.
    if (Finished() || (message.Msg != ui::WM_CANCELMODE && !ui::IsOtherButtonPress(message.Msg) && !taken))
        return false;
    drag_.Cancel();
    Follow();
    message.Result = 1;
    return true;
}

void TvzBarDrag::Follow() {
    if (!drag_.Finished()) {
        feedback_.SetBoundsRect(drag_.Bar());
        feedback_.Show();
        feedback_.BringToFront();
        return;
    }
    feedback_.Hide();
    // Capture that has passed to another control is left with it.
    if (ui::GetCaptureControl() == owner_) ui::SetCaptureControl(nullptr);
}

} // namespace docking
