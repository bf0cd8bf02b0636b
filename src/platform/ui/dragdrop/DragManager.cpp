#include "platform/ui/dragdrop/DragManager.h"

#include "platform/ui/canvas/Metrics.h"
#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/controls/ControlHooks.h"
#include "platform/ui/messages/WindowNotices.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <utility>

namespace ui {

TCursor TDragObject::GetDragCursor(bool accepted, int, int) {
    return accepted ? crDrag : crNoDrop;
}

TCursor TDragControlObject::GetDragCursor(bool accepted, int, int) {
    return accepted ? control_->DragCursor() : crNoDrop;
}

namespace {

// One drag, pending or running: the manager's `drag` owns it until an end takes it out.
struct TDragProgress {
    TControl* source = nullptr;
    TDragObject* object = nullptr;
    std::unique_ptr<TDragObject> own; // the object the framework made
    TPoint start;
    int threshold = 0;
    bool accepted = false;
    TCursor cursor = crDefault;
    // Started (past the threshold): the object is there.
    bool Active() const { return object != nullptr; }
};

std::unique_ptr<TDragProgress> drag;
// The drag whose end is telling the target and the source, or null: controls that go meanwhile
// leave it too.
TDragProgress* ending = nullptr;

// What a target sees as the source: the dragged control, or the source's own object.
TObject* SourceSeen(TDragObject* object) {
    if (auto* control = dynamic_cast<TDragControlObject*>(object)) return control->Control();
    return object;
}

void ShowCursor(TDragProgress& progress, TCursor cursor) {
    if (cursor == progress.cursor) return;
    if (progress.cursor == crDefault)
        QGuiApplication::setOverrideCursor(ToQCursor(cursor));
    else
        QGuiApplication::changeOverrideCursor(ToQCursor(cursor));
    progress.cursor = cursor;
}

void HideCursor(TDragProgress& progress) {
    if (progress.cursor != crDefault) QGuiApplication::restoreOverrideCursor();
    progress.cursor = crDefault;
}

// True while `progress` is still the drag in progress: a source or target may end it (or start
// another) from the code it runs.
bool Runs(const TDragProgress* progress) {
    return progress && drag.get() == progress;
}

// Asks the target; a target that is not one says no.
bool AskTarget(TDragObject* object, TControl* target, TPoint screen, TDragState state) {
    if (!target) return false;
    const TPoint p = target->ScreenToClient(screen);
    return target->DragOver(SourceSeen(object), p.X, p.Y, state);
}

// Runs a step of `progress` that calls the source's or a target's code; when that throws, the drag
// ends as Escape ends it before the exception goes on, so that nothing is left over of it.
template <class Step>
void Guarded(TDragProgress* progress, Step step) {
    try {
        step();
    } catch (...) {
        if (Runs(progress)) FinishDrag(false);
        throw;
    }
}

void Activate(TDragProgress& progress) {
    TDragObject* object = nullptr;
    progress.source->DoStartDrag(object);
    if (!Runs(&progress)) return;
    if (!object) {
        progress.own = std::make_unique<TDragControlObject>(progress.source);
        object = progress.own.get();
    }
    progress.object = object;
    object->SetDragPos(progress.start);
    ShowCursor(progress, crNoDrop);
}

void MoveTo(TDragProgress& progress, TPoint screen) {
    TDragObject* object = progress.object;
    object->SetDragPos(screen);
    TControl* target = FindDragTarget(screen, true);
    if (TControl* previous = object->DragTarget(); target != previous) {
        AskTarget(object, previous, screen, dsDragLeave);
        if (!Runs(&progress)) return;
        object->SetDragTarget(target);
        const bool accepted = AskTarget(object, target, screen, dsDragEnter);
        if (!Runs(&progress)) return;
        progress.accepted = accepted;
    }
    target = object->DragTarget(); // null when the target went meanwhile
    const bool accepted = AskTarget(object, target, screen, dsDragMove);
    if (!Runs(&progress)) return;
    progress.accepted = accepted;
    const TPoint p = target ? target->ScreenToClient(screen) : screen;
    ShowCursor(progress, object->GetDragCursor(progress.accepted, p.X, p.Y));
}

// Starts the pending drag and follows the mouse to `screen`.
void ActivateAndMoveTo(TPoint screen) {
    TDragProgress* progress = drag.get();
    Guarded(progress, [progress, screen] {
        Activate(*progress);
        if (Runs(progress)) MoveTo(*progress, screen);
    });
}

// `progress` forgets a control that is going, and with the source the object it may own.
void Forget(TDragProgress& progress, TControl* control) {
    if (progress.source == control) {
        progress.source = nullptr;
        if (progress.object != progress.own.get()) progress.object = nullptr;
    }
    if (progress.object && progress.object->DragTarget() == control) {
        progress.object->SetDragTarget(nullptr);
        progress.accepted = false;
    }
}

// Tells the target that the drag left it or dropped on it, and the source that it ended. The
// progress is no longer the manager's, so whatever they do (end it again, start another, throw)
// finds nothing of it left over.
void Finish(TDragProgress& done, bool drop) {
    struct Ending {
        TDragProgress* outer; // the end whose target or source ended another drag: this one
        ~Ending() { ending = outer; }
    } scope{std::exchange(ending, &done)};
    if (done.source && done.source->MouseCapture()) done.source->SetMouseCapture(false);
    if (!done.Active()) return;
    const TPoint screen = done.object->DragPos();
    TControl* dropped = nullptr;
    try {
        TControl* target = done.object->DragTarget();
        if (drop && done.accepted && target) {
            const TPoint p = target->ScreenToClient(screen);
            target->DragDrop(SourceSeen(done.object), p.X, p.Y);
            // Null when the target (or the source with its object) went while it took the drop.
            dropped = done.object ? done.object->DragTarget() : nullptr;
        } else {
            AskTarget(done.object, target, screen, dsDragLeave);
        }
    } catch (...) {
        // The source still hears that its drag ended, without a target.
        if (done.source) done.source->DoEndDrag(nullptr, 0, 0);
        throw;
    }
    const TPoint p = dropped ? dropped->ScreenToClient(screen) : TPoint{};
    if (done.source) done.source->DoEndDrag(dropped, p.X, p.Y);
}

} // namespace

void StartDrag(TControl* source, bool immediate, int threshold) {
    if (drag) return;
    drag = std::make_unique<TDragProgress>();
    TDragProgress* progress = drag.get();
    progress->source = source;
    progress->start = FromQPoint(QCursor::pos());
    progress->threshold = threshold >= 0 ? threshold : GetSystemMetrics(SM_CXDRAG);
    // The source sees the mouse until the drag ends.
    if (!source->MouseCapture()) source->SetMouseCapture(true);
    if (immediate && Runs(progress)) ActivateAndMoveTo(progress->start);
}

TControl* DragSource() {
    return drag ? drag->source : nullptr;
}

bool DragActive() {
    return drag && drag->Active();
}

TCursor DragCursorShown() {
    return drag ? drag->cursor : crDefault;
}

void FinishDrag(bool drop) {
    if (!drag) return;
    HideCursor(*drag);
    const std::unique_ptr<TDragProgress> done = std::move(drag);
    Finish(*done, drop);
}

namespace {

// A message of the source while it drags: mouse moves move the drag, the release ends it. True when
// the message belonged to the drag. (Escape reaches the focused control, which cancels the drag.)
bool HandleDragMessage(TControl* source, TMessage& message) {
    if (!drag || source != drag->source) return false;
    switch (message.Msg) {
    case WM_MOUSEMOVE: {
        const TPoint screen = source->ClientToScreen(PointFromLParam(message.LParam));
        if (drag->Active()) {
            TDragProgress* progress = drag.get();
            Guarded(progress, [progress, screen] { MoveTo(*progress, screen); });
            return true;
        }
        if (std::abs(screen.X - drag->start.X) < drag->threshold &&
            std::abs(screen.Y - drag->start.Y) < drag->threshold)
            return false;
        ActivateAndMoveTo(screen);
        return true;
    }
    case WM_LBUTTONUP: {
        if (!drag->Active()) {
            // Released before the threshold: no drag, and the click goes on as usual.
            drag.reset();
            return false;
        }
        drag->object->SetDragPos(source->ClientToScreen(PointFromLParam(message.LParam)));
        // The press that started the drag makes no click.
        TControlState state = source->ControlState();
        state.Exclude(csClicked);
        state.Exclude(csLButtonDown);
        source->SetControlState(state);
        FinishDrag(true);
        return true;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        // Another button cancels the drag as a menu does; the press is the drag's, so it brings the
        // source no click and no menu of its own.
        source->Perform(WM_CANCELMODE);
        return true;
    case WM_CAPTURECHANGED: // something else took the mouse
    case WM_CANCELMODE:     // a menu or another window opens
        // The drag can neither go on nor start: it ends without a drop.
        FinishDrag(false);
        return false;
    default:
        return false;
    }
}

// A control is going: a drag from it ends, and one over it (or ending over it) forgets it.
void DragControlGone(TControl* control) {
    if (ending) Forget(*ending, control);
    if (!drag) return;
    if (drag->source == control) {
        HideCursor(*drag);
        drag.reset();
        return;
    }
    Forget(*drag, control);
}

// The controls start, follow and end their drags here.
class TDragManagerHooks : public TDragHooks {
public:
    void Start(TControl* source, bool immediate, int threshold) override {
        StartDrag(source, immediate, threshold);
    }
    TControl* Source() const override { return DragSource(); }
    bool Active() const override { return DragActive(); }
    void Finish(bool drop) override { FinishDrag(drop); }
    bool HandleMessage(TControl* source, TMessage& message) override {
        return HandleDragMessage(source, message);
    }
    void ControlGone(TControl* control) override { DragControlGone(control); }
};

TDragManagerHooks dragHooks;

} // namespace

// Installs the hooks as the program starts; src/CMakeLists.txt names it, as it names the window hooks.
extern "C" const bool veltrane_ui_drag_hooks = (InstallDragHooks(&dragHooks), true);

} // namespace ui
