// A picture that follows the mouse during a drag: a frameless top-level window that lets the mouse
// through. It blends the picture over what the screen showed under it itself, so that it looks the
// same with or without a compositing window manager; where no program may read the screen, the
// compositor blends it. For src/platform/ui.
#pragma once

#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/messages/Types.h"

#include <cstdint>
#include <memory>

namespace ui {

class TDragImageWindow {
public:
    TDragImageWindow();
    ~TDragImageWindow();
    TDragImageWindow(const TDragImageWindow&) = delete;
    TDragImageWindow& operator=(const TDragImageWindow&) = delete;

    // Shows `image` (its alpha channel used when defined) with its top left at the screen point
    // `at`, laid over the screen with `opacity` (of 255).
    void Show(const TBitmap& image, TPoint at, uint8_t opacity);
    void MoveTo(TPoint at);
    void Hide();
    // What lies under the window changed: `under` is the screen's new content with its top left at
    // `at` (the part outside the window is not used).
    void Recapture(const TBitmap& under, TPoint at);
    bool Visible() const;
    // The window's place on the screen; empty while hidden.
    TRect BoundsRect() const;
    // What the window shows, as the screen gets it (unblended).
    const TBitmap& Picture() const { return picture_; }
    uint8_t Opacity() const { return opacity_; }

private:
    class Widget;
    std::unique_ptr<Widget> widget_;
    TBitmap picture_;
    uint8_t opacity_ = 255;
};

} // namespace ui
