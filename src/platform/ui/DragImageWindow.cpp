/*
 * Shows a picture in its own frameless, see-through top-level window that takes neither mouse
 * input nor focus. Show copies the bitmap, hands the inner widget a converted image, places and
 * shows it; MoveTo then only shifts the window, so the picture is converted once per Show.
 */
#include "platform/ui/DragImageWindow.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace ui {

class TDragImageWindow::Widget : public QWidget {
public:
    Widget()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QImage image;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Source mode writes the image's alpha straight into the translucent window instead of
        // blending it with what is already there.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, image);
    }
};

TDragImageWindow::TDragImageWindow() : widget_(std::make_unique<Widget>()) {}

TDragImageWindow::~TDragImageWindow() = default;

void TDragImageWindow::Show(const TBitmap& image, TPoint at, uint8_t opacity) {
    picture_.Assign(&image);
    const QImage& source = picture_.Image();
    // With afIgnored the alpha bytes carry no meaning, so RGB32 makes each pixel opaque; otherwise
    // ARGB32 keeps the transparency.
    widget_->image = picture_.AlphaFormat() == afIgnored ? source.convertToFormat(QImage::Format_RGB32)
                                                         : source.convertToFormat(QImage::Format_ARGB32);
    widget_->setWindowOpacity(opacity / 255.0);
    widget_->setGeometry(at.X, at.Y, source.width(), source.height());
    widget_->show();
    widget_->update();
}

void TDragImageWindow::MoveTo(TPoint at) {
    widget_->move(at.X, at.Y);
}

void TDragImageWindow::Hide() {
    widget_->hide();
}

bool TDragImageWindow::Visible() const {
    return widget_->isVisible();
}

TRect TDragImageWindow::BoundsRect() const {
    if (!Visible()) return {};
    const QRect r = widget_->geometry();
    // QRect::right() is left + width - 1, while TRect's edges are exclusive: left 10 and width 32
    // give Right 42.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

uint8_t TDragImageWindow::Opacity() const {
    // Rounds rather than truncates, so a product just under 128 still comes back as 128.
    return static_cast<uint8_t>(std::lround(widget_->windowOpacity() * 255));
}

} // namespace ui
