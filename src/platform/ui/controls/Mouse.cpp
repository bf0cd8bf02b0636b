/*
 * Answers mouse queries for the controls by passing each one to the platform layer, and holds no
 * state of its own.
 */
#include "platform/ui/controls/Mouse.h"

#include "platform/ui/canvas/Metrics.h"
#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/controls/ControlHooks.h"
#include "platform/ui/controls/Controls.h"

#include <cstdlib>

namespace ui {

TPoint TMouse::CursorPos() {
    return FromQPoint(QCursor::pos());
}

TPoint TMouse::MessagePos() {
    // Without window hooks there is no message position, so the result is a default point.
    const TWindowHooks* windows = WindowHooks();
    return windows ? windows->MessagePos() : TPoint();
}

int TMouse::DragThreshold() {
    return GetSystemMetrics(SM_CXDRAG);
}

uint32_t TMouse::DoubleClickTime() {
    return static_cast<uint32_t>(GetDoubleClickTime());
}

int TMouse::WheelScrollLines() {
    // The qualifier matters: unqualified, the name would find this member and recurse forever.
    return ui::WheelScrollLines();
}

TControl* TMouse::Capture() {
    return GetCaptureControl();
}

void TMouse::SetCapture(TControl* control) {
    SetCaptureControl(control);
}

bool TMouse::DragThresholdPassed(TPoint origin, TPoint now) {
    const int threshold = DragThreshold();
    // Either axis alone suffices: with a threshold of 4, a move of (3, 3) fails and (4, 0) passes.
    return std::abs(now.X - origin.X) >= threshold || std::abs(now.Y - origin.Y) >= threshold;
}

} // namespace ui
