#pragma once

#include "support/UiTest.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace uitest {

// A mouse event at a screen point, delivered as the window system's are: to `window`'s window, which
// passes it on to the widget holding the mouse or to an open menu, and asks for the context menu
// after a right press. The cursor moves there first (drags follow it); posted events run after it.
inline void SendMouseToWindow(QWidget* window, QEvent::Type type, Qt::MouseButton button, QPoint screen) {
    QCursor::setPos(screen);
    QWindow* handle = window->window()->windowHandle();
    const QPoint at = handle->mapFromGlobal(screen);
    if (type == QEvent::MouseButtonPress)
        QTest::mousePress(handle, button, {}, at);
    else if (type == QEvent::MouseButtonRelease)
        QTest::mouseRelease(handle, button, {}, at);
    else
        QTest::mouseMove(handle, at);
    ProcessEvents();
}

// Presses the left button at `from`, moves to `to` and clicks the right button there, the left one
// still down (screen points, through `window`); the menu that opened, if one did.
inline QMenu* RightClickWhileLeftHeld(QWidget* window, QPoint from, QPoint to) {
    SendMouseToWindow(window, QEvent::MouseButtonPress, Qt::LeftButton, from);
    SendMouseToWindow(window, QEvent::MouseMove, Qt::NoButton, to);
    SendMouseToWindow(window, QEvent::MouseButtonPress, Qt::RightButton, to);
    SendMouseToWindow(window, QEvent::MouseButtonRelease, Qt::RightButton, to);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// The middle of an open menu's item, on the screen.
inline QPoint MenuItemCentre(const QMenu& menu, int index) {
    return menu.mapToGlobal(menu.actionGeometry(menu.actions().at(index)).center());
}

} // namespace uitest
