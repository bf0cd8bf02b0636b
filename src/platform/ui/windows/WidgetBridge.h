// The seam between a control and its native window. For src/platform/ui only.
#pragma once

#include "platform/ui/controls/Controls.h"

#include <functional>

class QWidget;

namespace ui {

// The seam installs the controls' window hooks: a control's window is made here, and the window's
// events become the control's messages. What reaches the control's DefaultHandler goes on to the
// widget (a ready-made Qt widget handles it), what a handler swallows does not. A window goes at
// once, or once the event it is handling is done.

// The native window of a windowed control: it paints through WM_PAINT and draws nothing by itself.
QWidget* CreateControlWidget(TWinControl* control, QWidget* parent);
// The control a window belongs to, or null.
TWinControl* ControlOfWidget(const QWidget* widget);

// True while an event of `window`, or of a window inside it, is being handled: a message loop inside
// that handler must not delete the window under it.
bool HandlingEventIn(const QWidget* window);
// Runs `call` once no window inside `window` handles an event any more; at once when none does.
void WhenHandled(QWidget* window, std::function<void()> call);

// The control under the mouse (CM_MOUSEENTER/CM_MOUSELEAVE follow it); cleared when it goes.
TControl* MouseControl();

// Told of every input message a window delivers, before the control sees it (the application's hint
// machinery watches mouse moves, presses and keys).
using TInputObserver = std::function<void(TControl* target, const TMessage& message)>;
void SetInputObserver(TInputObserver observer);

} // namespace ui
