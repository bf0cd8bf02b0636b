/*
 * Reads a Qt window's state and normal rectangle into a placement record and applies such a record
 * back. Only showCmd and rcNormalPosition take part: reading resets the other fields to their
 * defaults, and writing ignores them.
 */
#include "platform/ui/desktop/WindowPlacement.h"

#include "platform/ui/canvas/QtBridge.h"

#include <QWidget>

namespace ui {

bool GetWindowPlacement(HWND window, TWindowPlacement& placement) {
    if (!window) return false;
    placement = {};
    const Qt::WindowStates states = window->windowState();
    // Visibility is tested first, so a hidden maximised window records SW_HIDE; minimised wins
    // when both state flags are set.
    placement.showCmd = !window->isVisible()           ? SW_HIDE
                        : states & Qt::WindowMinimized ? SW_SHOWMINIMIZED
                        : states & Qt::WindowMaximized ? SW_SHOWMAXIMIZED
                                                       : SW_SHOWNORMAL;
    const bool normal = !(states & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    placement.rcNormalPosition = FromQRect(
        normal || window->normalGeometry().isEmpty() ? window->geometry() : window->normalGeometry());
    return true;
}

bool SetWindowPlacement(HWND window, const TWindowPlacement& placement) {
    if (!window) return false;
    const TRect& r = placement.rcNormalPosition;
    // A rectangle without width leaves the geometry as it is, and only the state is applied.
    if (r.Right > r.Left) {
        // The normal rectangle applies to a window in its normal state; then the state is put back.
        window->setWindowState(Qt::WindowNoState);
        window->setGeometry(ToQRect(r));
    }
    // Setting a state does not show a hidden window; Qt applies it when the window is next shown.
    switch (placement.showCmd) {
    case SW_HIDE:
        window->hide();
        break;
    case SW_SHOWMINIMIZED:
        window->setWindowState(Qt::WindowMinimized);
        break;
    case SW_SHOWMAXIMIZED:
        window->setWindowState(Qt::WindowMaximized);
        break;
    default:
        window->setWindowState(Qt::WindowNoState);
        break;
    }
    return true;
}

} // namespace ui
