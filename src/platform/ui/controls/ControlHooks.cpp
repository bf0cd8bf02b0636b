/*
 * Holds one pointer for each layer above the controls, null until that layer installs its hooks.
 */
#include "platform/ui/controls/ControlHooks.h"

namespace ui {

namespace {

// Constant initialisation comes before dynamic initialisers run, so none of them can have its
// installed pointer overwritten.
constinit TWindowHooks* windowHooks = nullptr;
constinit TDragHooks* dragHooks = nullptr;
constinit TFormHooks* formHooks = nullptr;

} // namespace

TWindowHooks* WindowHooks() {
    return windowHooks;
}

TDragHooks* DragHooks() {
    return dragHooks;
}

TFormHooks* FormHooks() {
    return formHooks;
}

void InstallWindowHooks(TWindowHooks* hooks) {
    windowHooks = hooks;
}

void InstallDragHooks(TDragHooks* hooks) {
    dragHooks = hooks;
}

void InstallFormHooks(TFormHooks* hooks) {
    formHooks = hooks;
}

} // namespace ui
