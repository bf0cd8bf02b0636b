#include "platform/ui/dragdrop/DragImageWindow.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace ui {

class TDragImageWindow::Widget : public QWidget {
public:
    Widget()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Only where the screen cannot be read is the window translucent itself, for the compositor to
        // blend: without a compositing window manager that would show on black.
        setAttribute(Qt::WA_TranslucentBackground);
    }
    QImage picture; // with its alpha channel
    double opacity = 1;
    QImage back;    // the screen under the window; none where the platform keeps the screen to itself
    QImage blended; // what the window shows

    // The screen's pixels of `r` as they are now (black where no screen shows them); none when the
    // platform lets no program read the screen.
    static QImage GrabScreen(const QRect& r) {
        QImage image(r.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        for (QScreen* screen : QGuiApplication::screens()) {
            const QRect part = r.intersected(screen->geometry());
            if (part.isEmpty()) continue;
            const QPoint local = part.topLeft() - screen->geometry().topLeft();
            const QPixmap shown = screen->grabWindow(0, local.x(), local.y(), part.width(), part.height());
            if (shown.isNull()) return {};
            painter.drawPixmap(part.topLeft() - r.topLeft(), shown);
        }
        return image;
    }
    void Blend() {
        blended = back.isNull() ? QImage(picture.size(), QImage::Format_ARGB32_Premultiplied) : back;
        if (back.isNull()) blended.fill(Qt::transparent);
        QPainter painter(&blended);
        painter.setOpacity(opacity);
        painter.drawImage(0, 0, picture);
        painter.end();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, blended);
    }
};

TDragImageWindow::TDragImageWindow() : widget_(std::make_unique<Widget>()) {}

TDragImageWindow::~TDragImageWindow() = default;

void TDragImageWindow::Show(const TBitmap& image, TPoint at, uint8_t opacity) {
    picture_.Assign(&image);
    opacity_ = opacity;
    const QImage& source = picture_.Image();
    Widget& w = *widget_;
    w.picture = picture_.AlphaFormat() == afIgnored ? source.convertToFormat(QImage::Format_RGB32)
                                                    : source.convertToFormat(QImage::Format_ARGB32);
    w.opacity = opacity / 255.0;
    const QRect r(at.X, at.Y, source.width(), source.height());
    w.back = Widget::GrabScreen(r);
    w.Blend();
    w.setGeometry(r);
    w.show();
}

// The screen is taken again only where the window did not cover it: there the window itself shows.
void TDragImageWindow::MoveTo(TPoint at) {
    Widget& w = *widget_;
    const QRect old = w.geometry();
    const QRect r(QPoint(at.X, at.Y), old.size());
    if (r == old) return;
    if (w.isVisible() && !w.back.isNull()) {
        QImage back = Widget::GrabScreen(r);
        const QRect kept = r.intersected(old);
        if (!back.isNull() && !kept.isEmpty()) {
            QPainter painter(&back);
            painter.drawImage(kept.topLeft() - r.topLeft(), w.back, kept.translated(-old.topLeft()));
        }
        w.back = back;
        w.Blend();
    }
    w.move(r.topLeft());
}

void TDragImageWindow::Hide() {
    widget_->hide();
}

void TDragImageWindow::Recapture(const TBitmap& under, TPoint at) {
    Widget& w = *widget_;
    if (!w.isVisible() || w.back.isNull() || under.Empty()) return;
    QPainter painter(&w.back);
    painter.drawImage(QPoint(at.X, at.Y) - w.geometry().topLeft(),
                      under.Image().convertToFormat(QImage::Format_RGB32));
    painter.end();
    w.Blend();
}

bool TDragImageWindow::Visible() const {
    return widget_->isVisible();
}

TRect TDragImageWindow::BoundsRect() const {
    if (!Visible()) return {};
    const QRect r = widget_->geometry();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace ui
