/*
 * Observes a window through a Qt event filter that the watcher owns. Window events and the
 * destroyed signal are translated into TWindowEvent values and passed to the handler under
 * RunGuarded, so an exception does not unwind into Qt. Destroying the watcher takes the filter off
 * again.
 */
#include "platform/ui/desktop/WindowWatcher.h"

#include "platform/ui/messages/PostedCalls.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace ui {

class TWindowWatcher::TFilter : public QObject {
public:
    TFilter(QWidget* window, THandler handler) : window_(window), handler_(std::move(handler)) {
        window->installEventFilter(this);
        connection_ = QObject::connect(window, &QObject::destroyed, this, [this] {
            // Cleared before the handler runs, so Window() already answers null during weDestroy
            // and the destructor leaves the dead window alone.
            window_ = nullptr;
            RunGuarded([this] { handler_(weDestroy); });
        });
    }
    ~TFilter() override {
        // Cut by hand because QObject's own destructor would disconnect only after handler_ has
        // been destroyed.
        QObject::disconnect(connection_);
        if (window_) window_->removeEventFilter(this);
    }

    QWidget* Window() const { return window_; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) return false;
        const auto notify = [this](TWindowEvent what) { RunGuarded([&] { handler_(what); }); };
        switch (event->type()) {
        case QEvent::Move:
            notify(weMove);
            break;
        case QEvent::Resize:
            notify(weResize);
            break;
        case QEvent::Show:
            notify(weShow);
            break;
        case QEvent::Hide:
            notify(weHide);
            break;
        case QEvent::WindowStateChange:
            notify(weStateChange);
            break;
        default:
            break;
        }
        // False lets the event travel on to the window, whatever the handler did.
        return false;
    }

private:
    QPointer<QWidget> window_;
    THandler handler_;
    QMetaObject::Connection connection_;
};

TWindowWatcher::TWindowWatcher(HWND window, THandler handler)
    : filter_(std::make_unique<TFilter>(window, std::move(handler))) {}

TWindowWatcher::~TWindowWatcher() = default;

HWND TWindowWatcher::Window() const {
    return filter_->Window();
}

} // namespace ui
