/*
 * Translates mouse key flags to a shift-state set and back, one member at a time; bits without a
 * member are ignored.
 */
#include "platform/ui/messages/Messages.h"

namespace ui {

// For example, MK_SHIFT | MK_LBUTTON (0x0005) gives ssShift and ssLeft.
TShiftState KeysToShiftState(uintptr_t keys) {
    TShiftState shift;
    if (keys & MK_SHIFT) shift.Include(ssShift);
    if (keys & MK_CONTROL) shift.Include(ssCtrl);
    if (keys & MK_ALT) shift.Include(ssAlt);
    if (keys & MK_LBUTTON) shift.Include(ssLeft);
    if (keys & MK_RBUTTON) shift.Include(ssRight);
    if (keys & MK_MBUTTON) shift.Include(ssMiddle);
    return shift;
}

// ssDouble has no flag, so it is lost in a round trip.
uintptr_t ShiftStateToKeys(TShiftState shift) {
    uintptr_t keys = 0;
    if (shift.Contains(ssShift)) keys |= MK_SHIFT;
    if (shift.Contains(ssCtrl)) keys |= MK_CONTROL;
    if (shift.Contains(ssAlt)) keys |= MK_ALT;
    if (shift.Contains(ssLeft)) keys |= MK_LBUTTON;
    if (shift.Contains(ssRight)) keys |= MK_RBUTTON;
    if (shift.Contains(ssMiddle)) keys |= MK_MBUTTON;
    return keys;
}

} // namespace ui
