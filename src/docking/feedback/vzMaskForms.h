// The feedback of a drag: the outline of a landing place and a moved splitter's bar, their
// arithmetic and the windows that show them.
#pragma once

#include "platform/ui/canvas/Region.h"
#include "platform/ui/messages/Types.h"
#include "platform/ui/windows/Hints.h"

#include <array>
#include <functional>

// The feedback of a drag as plain arithmetic: the inverted outline of a landing place and the bar of
// a moved splitter.
namespace docking::mask {

// Four bars `width` thick that cover the outline of `rect` exactly once (top, right, bottom, left),
// so that inverting them twice restores what was there.
std::array<ui::TRect, 4> OutlineBars(const ui::TRect& rect, int width);

// The pixels of `region` within `width` of its edge: the border drawn round a shaped frame.
ui::TRegion FrameBorder(const ui::TRegion& region, int width);

// A splitter bar dragged between `minimum` and `maximum` along x (`horizontal`) or y. The whole bar is
// inverted: the frame is half its thickness.
class TvzSplitterDrag {
public:
    using TPositionEvent = std::function<void(int position)>;

    TvzSplitterDrag(const ui::TRect& bar, bool horizontal, int minimum, int maximum, TPositionEvent onDone);

    const ui::TRect& Bar() const { return bar_; }
    int Position() const { return position_; }
    int FrameWidth() const { return frameWidth_; }
    bool Finished() const { return finished_; }

    // A move without the left button held ends the drag as a release would.
    void MouseMove(ui::TPoint screen, bool leftHeld);
    void MouseUp(ui::TPoint screen);
    // Escape: the bar stays where it was and nobody is told.
    void Cancel();

private:
    void Finish(bool accepted);
    int Clamped(int value) const;

    ui::TRect bar_;
    bool horizontal_;
    int minimum_;
    int maximum_;
    int frameWidth_;
    int position_;
    TPositionEvent onDone_;
    bool finished_ = false;
};

} // namespace docking::mask

namespace docking {

// A top-most window of drag feedback: no frame, and it never takes the focus.
class TvzOverlayWindow : public ui::THintWindow {
public:
    TvzOverlayWindow() : ui::THintWindow(nullptr) {}

protected:
    ui::TRect NonClientInsets() const override { return {}; }
    void WndProc(ui::TMessage& message) override;
};

// A bar of feedback (one side of a landing place's outline, or a dragged splitter), painted with a
// halftone of black and white.
class TvzMaskBar : public TvzOverlayWindow {
protected:
    void Paint() override;
};

// A splitter bar dragged while `owner` holds the mouse, with its feedback bar on the screen. Escape
// (WM_CANCELMODE), another mouse button or the mouse taken by another window puts the bar back; the
// end of the drag releases the owner's mouse.
class TvzBarDrag {
public:
    TvzBarDrag(ui::TControl* owner, const ui::TRect& bar, bool horizontal, int minimum, int maximum,
               mask::TvzSplitterDrag::TPositionEvent onDone);
    ~TvzBarDrag();
    TvzBarDrag(const TvzBarDrag&) = delete;
    TvzBarDrag& operator=(const TvzBarDrag&) = delete;

    bool Finished() const { return drag_.Finished(); }
    void MouseMove(ui::TPoint screen, bool leftHeld);
    void MouseUp(ui::TPoint screen);
    // True (and the message answered) when the message ends the drag unaccepted.
    bool Cancels(ui::TMessage& message);

private:
    void Follow();

    ui::TControl* owner_;
    mask::TvzSplitterDrag drag_;
    TvzMaskBar feedback_;
};

} // namespace docking
