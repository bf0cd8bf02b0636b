// What the controls ask of the layers above them: the Qt windows that carry them, the in-process
// drag, and the forms and the application. Each layer installs its hooks; the controls know only these.
#pragma once

#include "platform/ui/messages/Messages.h"
#include "platform/ui/messages/Types.h"

#include <cstdint>

class QWidget;

namespace ui {

class TControl;
class TWinControl;

// The native windows of the controls (the Qt bridge).
class TWindowHooks {
public:
    virtual ~TWindowHooks() = default;
    // The window of a windowed control: it paints through WM_PAINT and draws nothing by itself.
    virtual QWidget* CreateWindow(TWinControl* control, QWidget* parent) = 0;
    // Connects a control to its window: the window's events become the control's messages.
    virtual void Attach(TWinControl* control, QWidget* widget) = 0;
    // Disconnects and deletes a control's window.
    virtual void Destroy(QWidget* widget) = 0;
    // The control a window belongs to, or null.
    virtual TWinControl* ControlOf(const QWidget* widget) const = 0;
    // A control's DefaultHandler got `message`: when it came from a native event, the window handles it too.
    virtual void DefaultHandled(const TMessage& message) = 0;
    // The shift state of the last input event, and where the mouse was for the last mouse message.
    virtual TShiftState ShiftState() const = 0;
    virtual TPoint MessagePos() const = 0;
    // A control is going: no window event reaches it any more.
    virtual void ControlGone(TControl* control) = 0;
};

// The in-process drag.
class TDragHooks {
public:
    virtual ~TDragHooks() = default;
    // Starts a drag of `source`: at once, or once the mouse moved `threshold` pixels (-1: the system's).
    virtual void Start(TControl* source, bool immediate, int threshold) = 0;
    // The source of the drag in progress or pending, or null.
    virtual TControl* Source() const = 0;
    // True once the drag has started (past the threshold).
    virtual bool Active() const = 0;
    // Ends the drag: with `drop`, the target that accepts gets the drop.
    virtual void Finish(bool drop) = 0;
    // A message of the source while it drags; true when it belonged to the drag.
    virtual bool HandleMessage(TControl* source, TMessage& message) = 0;
    // A control is going: a drag from or over it ends.
    virtual void ControlGone(TControl* control) = 0;
};

// The forms, the screen and the application.
class TFormHooks {
public:
    virtual ~TFormHooks() = default;
    // The form that holds `control` (a form holds itself), or null.
    virtual TWinControl* ParentForm(const TControl* control) const = 0;
    // A control is going: the application, the screen and its form forget it.
    virtual void ControlGone(TControl* control) = 0;
    // A window took the keyboard.
    virtual void FocusChanged(TWinControl* control) = 0;
    // A key pressed in `control` runs a menu or action shortcut of its form, or of the main form;
    // true when one ran.
    virtual bool ShortCutTaken(TWinControl* control, uint16_t key, TShiftState shift) = 0;
    // `control` asks for the keyboard: a form that is not active focuses it once it is.
    virtual void FocusOnActivation(TWinControl* control) = 0;
};

// The installed hooks (null: the layer is not part of the program, so there is nothing to ask it).
TWindowHooks* WindowHooks();
TDragHooks* DragHooks();
TFormHooks* FormHooks();
// Each providing layer installs its hooks (not owned) once, as the program starts; src/CMakeLists.txt
// makes every program that links the framework link the units that install them.
void InstallWindowHooks(TWindowHooks* hooks);
void InstallDragHooks(TDragHooks* hooks);
void InstallFormHooks(TFormHooks* hooks);

} // namespace ui
