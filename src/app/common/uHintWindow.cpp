/*
 * Shows hints in a bordered box that is measured and painted through one off-screen bitmap.
 * ActivateHint measures the text on the bitmap's canvas, has PlaceHintOnMonitor shrink and shift
 * the box, and gives bitmap and window the same size; Paint later redraws it from the stored text.
 * The two Install functions hook this into ui::Application: one supplies the factory for hint
 * windows, the other routes OnShowHint to a single shared tuner, which may lengthen the text
 * before it is shown.
 */
#include "app/common/uHintWindow.h"

#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/TextLayout.h"
#include "platform/ui/windows/Application.h"

#include <algorithm>

namespace app {

namespace {

// The text's distance from the box's left and top edges; the box is twice as much wider and higher.
constexpr int kTextLeft = 5;
constexpr int kTextTop = 3;

THintTuner& HintTuner() {
    static THintTuner tuner;
    return tuner;
}

} // namespace

// Cutting the size to the monitor first guarantees that the shifts can make it fit. On a monitor
// from 0 to 1920, a box 300 wide wanted at 1800 would end at 2100, so it moves to 1620.
ui::TRect PlaceHintOnMonitor(ui::TPoint origin, ui::TSize size, const ui::TRect& monitor) {
    const int width = std::min(size.cx, monitor.Width());
    const int height = std::min(size.cy, monitor.Height());
    int left = origin.X, top = origin.Y;
    if (top + height > monitor.Bottom) top = monitor.Bottom - height;
    if (left + width > monitor.Right) left = monitor.Right - width;
    // An origin left of or above the monitor is pulled back in here.
    left = std::max(left, monitor.Left);
    top = std::max(top, monitor.Top);
    return ui::Rect(left, top, left + width, top + height);
}

TAdvancedHintWindow::TAdvancedHintWindow(ui::TComponent* owner)
    : ui::THintWindow(owner), bitmap_(std::make_unique<ui::TBitmap>()) {
    bitmap_->SetPixelFormat(ui::pf24bit);
}

void TAdvancedHintWindow::ActivateHint(ui::TRect rect, const std::string& hint) {
    SetText(hint);
    if (ui::Screen) {
        SetFont(ui::Screen->HintFont());
        // The bitmap needs the hint font before the measuring below, because Paint draws the text
        // on this same canvas.
        bitmap_->Canvas()->SetFont(ui::Screen->HintFont());
    }
    ui::TRect measured = rect;
    bitmap_->Canvas()->DrawText(hint, measured, ui::DT_NOPREFIX | ui::DT_CALCRECT);
    const ui::TSize size{measured.Width() + 2 * kTextLeft, measured.Height() + 2 * kTextTop};
    const ui::TPoint origin{rect.Left, rect.Top};
    // Without a screen the box serves as its own monitor, so the placement leaves it unchanged.
    const ui::TRect monitor = ui::Screen
                                  ? ui::Screen->MonitorFromPoint(origin).BoundsRect
                                  : ui::Rect(origin.X, origin.Y, origin.X + size.cx, origin.Y + size.cy);
    const ui::TRect placed = PlaceHintOnMonitor(origin, size, monitor);
    bitmap_->SetSize(placed.Width(), placed.Height());
    SetBoundsRect(placed);
    Show();
    Invalidate();
}

void TAdvancedHintWindow::Paint() {
    ui::TCanvas* canvas = bitmap_->Canvas();
    canvas->Font()->SetColor(ui::clBlack);
    canvas->Brush()->SetStyle(ui::bsSolid);
    canvas->Brush()->SetColor(ui::clInfoBk);
    canvas->Pen()->SetColor(ui::clBlack);
    canvas->Rectangle(0, 0, Width(), Height());
    ui::TRect textRect = ui::Rect(kTextLeft, kTextTop, Width(), Height());
    // Wrapping matters once the monitor has narrowed the box below the measured text width.
    canvas->DrawText(Text(), textRect, ui::DT_NOPREFIX | ui::DT_WORDBREAK);
    Canvas()->Draw(0, 0, bitmap_.get());
}

void InstallHintWindow() {
    ui::Application->SetHintWindowClass(
        [](ui::TComponent* owner) -> ui::THintWindow* { return new TAdvancedHintWindow(owner); });
}

void THintTuner::ShowHint(std::string& hintStr, bool&, ui::THintInfo& hintInfo) {
    // Only the framework's short part of the control's hint gives way to the whole hint: a text the
    // control answered with for the place the mouse is (a caption button's, a cut cell's) stays.
    if (hintInfo.HintControl && hintStr == ui::GetShortHint(hintInfo.HintControl->Hint()))
        hintStr = hintInfo.HintControl->Hint();
}

void InstallHintTuner(bool remove) {
    if (remove)
        ui::Application->OnShowHint = nullptr;
    else
        ui::Application->OnShowHint = [](std::string& hintStr, bool& canShow, ui::THintInfo& hintInfo) {
            HintTuner().ShowHint(hintStr, canShow, hintInfo);
        };
}

} // namespace app
