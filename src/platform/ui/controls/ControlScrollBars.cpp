/*
 * Turns scroll state into QScrollBar children, and what the user does with them into scroll
 * messages. Apply pushes the state to the widgets with their signals blocked. Action and Released
 * run from those signals, send the message, and then set the slider from the state, which the
 * receiver may have changed meanwhile. `tracking` lasts from the first slider move to the release
 * and keeps the thumb from being moved under the mouse.
 */
#include "platform/ui/controls/ControlScrollBars.h"

#include "platform/ui/canvas/Metrics.h"
#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/messages/PostedCalls.h"

#include <QPointer>
#include <QScrollBar>

#include <QSignalBlocker>

#include <algorithm>

namespace ui {

int TScrollBarState::MaxPos() const {
    // Range 0 to 99 with a page of 10 ends at 90; a page of 0 counts as 1. The result is at least
    // min, which std::clamp in Clamp relies on.
    return std::max(info.min, info.max - std::max(info.page - 1, 0));
}

int TScrollBarState::Clamp(int pos) const {
    return std::clamp(pos, info.min, MaxPos());
}

struct TControlScrollBars::TBarWidgets {
    // A QPointer turns null when Qt deletes the bar along with its window, and ApplyBar then makes
    // a new one.
    QPointer<QScrollBar> horz;
    QPointer<QScrollBar> vert;
    QPointer<QScrollBar>& Of(int bar) { return bar == SB_HORZ ? horz : vert; }
};

TControlScrollBars::TControlScrollBars(TScrollMessage send)
    : send_(std::move(send)), widgets_(std::make_unique<TBarWidgets>()) {}

TControlScrollBars::~TControlScrollBars() = default;

int TControlScrollBars::Extent() {
    return GetSystemMetrics(SM_CXVSCROLL);
}

void TControlScrollBars::Apply(QWidget* window, const TRect& client) {
    const int extent = Extent();
    ApplyBar(SB_VERT, window, Bounds(client.Right, client.Top, extent, client.Height()));
    ApplyBar(SB_HORZ, window, Bounds(client.Left, client.Bottom, client.Width(), extent));
}

void TControlScrollBars::ApplyBar(int bar, QWidget* window, const TRect& geometry) {
    QPointer<QScrollBar>& widget = widgets_->Of(bar);
    const TScrollBarState& state = State(bar);
    if (!window || !state.Visible()) {
        if (widget) widget->hide();
        return;
    }
    if (!widget) {
        widget = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, window);
        // Clicking a bar leaves the keyboard focus where it is.
        widget->setFocusPolicy(Qt::NoFocus);
        QObject::connect(widget, &QAbstractSlider::actionTriggered, widget,
                         [this, bar](int action) { RunGuarded([&] { Action(bar, action); }); });
        QObject::connect(widget, &QAbstractSlider::sliderReleased, widget,
                         [this, bar] { RunGuarded([&] { Released(bar); }); });
    }
    // Setting the slider position triggers a SliderMove action, which would come back through
    // Action as a drag by the user.
    const QSignalBlocker blocker(widget.data());
    widget->setGeometry(ToQRect(geometry));
    widget->setRange(state.info.min, state.MaxPos());
    widget->setPageStep(std::max(state.info.page, 1));
    if (!state.tracking) widget->setSliderPosition(state.Clamp(state.info.pos));
    widget->setEnabled(state.Scrollable());
    widget->show();
}

void TControlScrollBars::Action(int bar, int action) {
    QPointer<QScrollBar>& widget = widgets_->Of(bar);
    TScrollBarState& state = State(bar);
    int code = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = SB_TOP;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = SB_BOTTOM;
        break;
    case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        state.tracking = true;
        // While the action is signalled the slider position is already new but the value is still
        // old.
        state.info.trackPos = widget ? widget->sliderPosition() : state.info.pos;
        break;
    default:
        return;
    }
    const uint32_t msg = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
    const int pos = code == SB_THUMBTRACK ? state.info.trackPos : state.info.pos;
    // The code fills the low word and the low 16 bits of the position the high word: 70000 arrives
    // as 4464. The full number stays in trackPos.
    send_(msg, static_cast<uintptr_t>(code) | (static_cast<uintptr_t>(pos & 0xFFFF) << 16));
    if (code != SB_THUMBTRACK) send_(msg, SB_ENDSCROLL);
    if (!state.tracking) ShowPosition(bar);
}

// A native bar moves only when its owner sets a position: the bar shows what the control decided.
void TControlScrollBars::ShowPosition(int bar) {
    QPointer<QScrollBar>& widget = widgets_->Of(bar);
    if (!widget) return;
    const QSignalBlocker blocker(widget.data());
    widget->setSliderPosition(State(bar).Clamp(State(bar).info.pos));
}

void TControlScrollBars::Released(int bar) {
    TScrollBarState& state = State(bar);
    if (!state.tracking) return;
    const uint32_t msg = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
    send_(msg, SB_THUMBPOSITION | (static_cast<uintptr_t>(state.info.trackPos & 0xFFFF) << 16));
    // Cleared after SB_THUMBPOSITION is sent, so a receiver that asks for the scroll info still
    // gets the dragged position.
    state.tracking = false;
    send_(msg, SB_ENDSCROLL);
    ShowPosition(bar);
}

} // namespace ui
