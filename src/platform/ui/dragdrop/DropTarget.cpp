/*
 * Connects the drag and drop events of a window's Qt widget to an IDropTarget. RegisterDragDrop
 * puts a filter on the widget; the filter decodes the event's mime data into one shared store,
 * calls the target with the screen position and key state, and turns the returned effect into Qt's
 * drop action. The target reads the store through DraggedData during the call, and it is cleared
 * afterwards.
 */
#include "platform/ui/dragdrop/DropTarget.h"

#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/messages/Messages.h"
#include "platform/ui/messages/PostedCalls.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QObject>
#include <QWidget>

namespace ui {

namespace {

// FilterOf finds the filter by this name. TDropFilter declares no Q_OBJECT, so its type alone
// would match other QObject children; no other direct child of the widget may use the name.
constexpr const char* kFilterName = "dropTarget";

TFormatData& CurrentData() {
    static TFormatData data;
    return data;
}

// Turns a window's drag events into calls of its drop target.
class TDropFilter : public QObject {
public:
    // The widget is the parent, so the filter is deleted with it. The target is only pointed to
    // and must outlive the registration.
    TDropFilter(QWidget* widget, IDropTarget* target) : QObject(widget), widget_(widget), target_(target) {
        setObjectName(kFilterName);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != widget_) return false;
        bool handled = false;
        // A failing target is reported; its exception must not unwind through Qt.
        RunGuarded([&] { handled = Deliver(event); });
        // Still false when the target threw, so the event then goes on to the widget.
        return handled;
    }

private:
    bool Deliver(QEvent* event) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
            event->type() == QEvent::Drop) {
            // The cast holds for all three types, since Qt derives its enter and move events from
            // QDropEvent. A leave event is no QDropEvent and carries no data.
            const QMimeData* mime = static_cast<QDropEvent*>(event)->mimeData();
            CurrentData() = mime ? FromMimeData(*mime) : TFormatData{};
        }
        // Clears the store on every way out of the switch, a throwing target included.
        struct TForget {
            ~TForget() { CurrentData().clear(); }
        } forget;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            const bool enter = event->type() == QEvent::DragEnter;
            const uint32_t effect = enter ? target_->DragEnter(ScreenOf(*drag), ShiftOf(*drag))
                                          : target_->DragOver(ScreenOf(*drag), ShiftOf(*drag));
            const Qt::DropAction action = ActionOf(effect);
            drag->setDropAction(action);
            // Accepting the enter keeps the moves coming even when no drop is offered.
            drag->setAccepted(enter || action != Qt::IgnoreAction);
            return true;
        }
        case QEvent::DragLeave:
            target_->DragLeave();
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const Qt::DropAction action = ActionOf(target_->Drop(ScreenOf(*drop), ShiftOf(*drop)));
            drop->setDropAction(action);
            drop->setAccepted(action != Qt::IgnoreAction);
            return true;
        }
        default:
            return false;
        }
    }

    TPoint ScreenOf(const QDropEvent& event) const {
        return FromQPoint(widget_->mapToGlobal(event.position().toPoint()));
    }
    static TShiftState ShiftOf(const QDropEvent& event) {
        return KeysToShiftState(KeysOf(event.buttons(), event.modifiers()));
    }
    // Qt takes a single action, so of several effect bits the first in this order wins: move and
    // copy together give a move.
    static Qt::DropAction ActionOf(uint32_t effect) {
        if (effect & DROPEFFECT_MOVE) return Qt::MoveAction;
        if (effect & DROPEFFECT_COPY) return Qt::CopyAction;
        if (effect & DROPEFFECT_LINK) return Qt::LinkAction;
        return Qt::IgnoreAction;
    }

    QWidget* widget_;
    IDropTarget* target_;
};

TDropFilter* FilterOf(const TWinControl& window) {
    return window.HandleAllocated()
               ? window.Widget()->findChild<TDropFilter*>(kFilterName, Qt::FindDirectChildrenOnly)
               : nullptr;
}

} // namespace

const TFormatData& DraggedData() {
    return CurrentData();
}

// Works only on a window whose handle exists, and does not create one. An earlier registration is
// revoked first, so a window has one filter and the newest target gets the events.
bool RegisterDragDrop(TWinControl& window, IDropTarget* target) {
    if (!window.HandleAllocated()) return false;
    RevokeDragDrop(window);
    auto* filter = new TDropFilter(window.Widget(), target);
    window.Widget()->installEventFilter(filter);
    window.Widget()->setAcceptDrops(true);
    return true;
}

void RevokeDragDrop(TWinControl& window) {
    TDropFilter* filter = FilterOf(window);
    if (!filter) return;
    window.Widget()->setAcceptDrops(false);
    // Qt drops a deleted object from the widget's event filters, so no separate removal is needed.
    delete filter;
}

} // namespace ui
