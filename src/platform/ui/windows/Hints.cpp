/*
 * Splits "short|long" hint strings and implements the pop-up window that shows a hint.
 * CalcHintRect measures the text at the origin; ActivateHint takes a rectangle in screen
 * coordinates, stores the text and shows the window, and Paint reads the text back. Measuring and
 * painting share kHintFormat, so both wrap by the same rules.
 */
#include "platform/ui/windows/Hints.h"

#include "platform/ui/canvas/TextLayout.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/WidgetBridge.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace ui {

namespace {

// DT_NOPREFIX keeps an ampersand in a hint as a plain character instead of an underline mark.
constexpr TTextFormat kHintFormat = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;

} // namespace

std::string GetShortHint(const std::string& hint) {
    // Only the first bar splits: "a|b|c" gives "a" here and "b|c" in GetLongHint.
    const auto bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(0, bar);
}

std::string GetLongHint(const std::string& hint) {
    const auto bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
    SetVisible(false);
    SetColor(clInfoBk);
    if (Screen) SetFont(Screen->HintFont());
}

QWidget* THintWindow::CreateWidget(QWidget*) {
    auto* widget = CreateControlWidget(this, nullptr);
    // The mouse goes through to what lies below: a hint that stands under it (a tooltip over the text
    // it repeats) neither takes its moves nor takes it out of the control the hint is for.
    widget->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
    widget->setAttribute(Qt::WA_ShowWithoutActivating);
    return widget;
}

// A one-pixel frame around the text.
TRect THintWindow::NonClientInsets() const {
    return Rect(1, 1, 1, 1);
}

void THintWindow::WndProc(TMessage& message) {
    if (message.Msg == WM_NCPAINT) {
        if (QPainter* painter = reinterpret_cast<TCanvas*>(message.LParam)->Painter()) {
            painter->setPen(Qt::black);
            painter->setBrush(Qt::NoBrush);
            // The outline reaches one pixel past the size given, hence the -1: at width 100 the
            // right edge falls on column 99.
            painter->drawRect(0, 0, Width() - 1, Height() - 1);
        }
        return;
    }
    TCustomControl::WndProc(message);
}

TRect THintWindow::CalcHintRect(int maxWidth, const std::string& hint, void*) {
    TCanvas canvas;
    canvas.SetFont(Font());
    TRect rect = Rect(0, 0, maxWidth, 0);
    canvas.DrawText(hint, rect, kHintFormat | DT_CALCRECT);
    // Room for the frame and Paint's left inset, added after wrapping, so the result can be wider
    // than maxWidth.
    rect.Right += 6;
    rect.Bottom += 2;
    return rect;
}

TRect THintWindow::KeptOnDesktop(TRect rect) {
    if (!Screen) return rect;
    const TRect desktop = Screen->DesktopRect();
    rect =
        OffsetRect(rect, std::min(0, desktop.Right - rect.Right), std::min(0, desktop.Bottom - rect.Bottom));
    // Left and top are corrected last, so a hint larger than the desktop keeps its beginning in
    // view: 2100 wide on 0 to 1920, it ends at 0 to 2100.
    return OffsetRect(rect, std::max(0, desktop.Left - rect.Left), std::max(0, desktop.Top - rect.Top));
}

void THintWindow::ActivateHint(TRect rect, const std::string& hint) {
    SetText(hint);
    SetBoundsRect(KeptOnDesktop(rect));
    Show();
    Widget()->raise();
    Invalidate();
}

void THintWindow::ActivateHintData(TRect rect, const std::string& hint, void*) {
    ActivateHint(rect, hint);
}

void THintWindow::ReleaseHandle() {
    Hide();
    DestroyHandle();
}

void THintWindow::Paint() {
    TRect rect = ClientRect();
    rect.Left += 2;
    rect.Top += 2;
    Canvas()->Font()->SetColor(Screen ? Screen->HintFont()->Color() : clInfoText);
    // A clear brush lets the window's colour show behind the letters.
    Canvas()->Brush()->SetStyle(bsClear);
    Canvas()->DrawText(Text(), rect, kHintFormat);
}

} // namespace ui
