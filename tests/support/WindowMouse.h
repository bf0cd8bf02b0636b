#pragma once

#include "support/UiTest.h"

#include <QCursor>
#include <QEvent>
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

} // namespace uitest
