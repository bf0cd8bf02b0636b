// What screen readers see of a control: its accessible object, reached through the window's object
// request (WM_GETOBJECT) and handed to the desktop's accessibility.
#pragma once

#include "platform/ui/messages/Types.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ui {

// The object request: WParam the flags, LParam the object id; Result the value LresultFromObject made.
inline constexpr uint32_t WM_GETOBJECT = 0x003D;
inline constexpr intptr_t OBJID_WINDOW = 0;
inline constexpr intptr_t OBJID_CLIENT = -4;

enum class TAccessibleRole : uint8_t { Client, Outline, OutlineItem };

// A control's accessible object, or an item of it.
class IAccessible {
public:
    virtual ~IAccessible() = default;
    // What a reader says for the object.
    virtual std::string Name() const = 0;
    virtual TAccessibleRole Role() const = 0;
    // The object's rectangle on the screen.
    virtual TRect Location() const = 0;
    // The child that has the focus, or null.
    virtual std::shared_ptr<IAccessible> Focus() const = 0;
};
using IAccessiblePtr = std::shared_ptr<IAccessible>;

// The desktop's accessibility, bound on demand. Each load raises a use count (also when it fails) and
// each release lowers it; the binding goes when the count reaches 0. Loading fails without a desktop
// application (nothing could ask for objects).
bool LoadAccessibilityLibrary();
void ReleaseAccessibilityLibrary();
bool AccessibilityLibraryLoaded();
int AccessibilityUseCount();

// The answer to an object request that hands out `object` (0 without the binding or the object); the
// desktop's side turns it back with ObjectFromLresult.
intptr_t LresultFromObject(const IAccessiblePtr& object);
IAccessiblePtr ObjectFromLresult(intptr_t result);

// Makes the desktop's accessibility ask controls' windows for their objects; the framework calls it
// once the application exists, before the first window: Qt resolves a window's object once and keeps it.
void InstallAccessibilityBridge();

// What changed of a window's accessible object: the focused child, a state (expanded or collapsed)
// or its name.
enum class TAccessibleChange : uint8_t { Focus, State, Name };

// The desktop's accessibility tells the readers of a change of a window's accessible object.
void NotifyAccessibleChange(class TWinControl& window, TAccessibleChange change);

} // namespace ui
