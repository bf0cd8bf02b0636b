// What a window learns of what happens around it: the keyboard focus moving into it or below it, a
// press in a window below it, Escape while it holds the mouse.
#pragma once

#include "platform/ui/messages/Messages.h"

#include <cstdint>

namespace ui {

// Sent to every window above the one a mouse button is pressed in, before that window sees the press.
// WParam: the button-down message; LParam: the point in the receiver's client coordinates.
inline constexpr uint32_t WM_PARENTNOTIFY = 0x0210;
// The keyboard focus moved to a window: sent to it and to every window above it.
// LParam: the TWinControl* that has the focus now.
inline constexpr uint32_t CM_FOCUSCHANGED = CM_BASE + 7;
// Escape was pressed while the window holds the mouse: it drops what the mouse was doing (Result 1)
// and the key goes no further.
inline constexpr uint32_t WM_CANCELMODE = 0x001F;

} // namespace ui
