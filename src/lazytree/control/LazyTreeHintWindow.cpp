#include "lazytree/control/LazyTreeHintWindow.h"

#include "lazytree/control/BaseLazyTree.h"
#include "lazytree/exchange/LazyTreeUtils.h"
#include "platform/ui/windows/Forms.h"

namespace lazytree {

namespace {

// Set when a hint window goes, or a tree's window while it animates a hint: a running animation
// stops at its next step. A new or hidden hint window clears it.
bool hintCancelled = false;

} // namespace

void CancelHintAnimation() {
    hintCancelled = true;
}

bool HintCancelled() {
    return hintCancelled;
}

void DrawHintShadow(ui::TBitmap& bitmap, int size) {
    constexpr int kAlphas[] = {5, 10, 20, 35, 50};
    const int w = bitmap.Width();
    const int h = bitmap.Height();
    for (int layer = 0; layer < 5 && layer < size; ++layer) {
        const int band = size - layer;
        AlphaBlend(bitmap, bitmap, {w - size, size, w - size + band, h - size + band}, {w - size, size},
                   bmConstantAlphaAndColor, kAlphas[layer], 0);
        AlphaBlend(bitmap, bitmap, {size, h - size, w - size, h - size + band}, {size, h - size},
                   bmConstantAlphaAndColor, kAlphas[layer], 0);
    }
}

TLazyTreeHintWindow::TLazyTreeHintWindow(ui::TComponent* owner) : ui::THintWindow(owner) {
    hintCancelled = false;
    buffer_.SetPixelFormat(ui::pf32bit);
    background_.SetPixelFormat(ui::pf32bit);
}

TLazyTreeHintWindow::~TLazyTreeHintWindow() {
    hintCancelled = true;
}

bool TLazyTreeHintWindow::OwnerDrawn() const {
    return data_.Tree && data_.Node && data_.Tree->DrawsOwnHints();
}

// The rectangle grows by the one-pixel frame on every side, so that the text inside stands where
// the rectangle was asked for.
ui::TRect TLazyTreeHintWindow::CalcHintRect(int maxWidth, const std::string& hint, void* data) {
    if (!data) return {};
    data_ = *static_cast<const TVTHintData*>(data);
    if (data_.Tree) {
        const auto& columns = data_.Tree->Header().Columns();
        const bool column = columns.IsValidColumn(data_.Column);
        data_.BiDiMode =
            column ? static_cast<TBiDiMode>(columns[data_.Column].Look().BiDiMode) : data_.Tree->BiDiMode();
    }
    ui::TRect r;
    if (OwnerDrawn()) {
        // The owner's size, kept for its drawing.
        data_.HintRect = {};
        data_.Tree->DoGetHintSize(data_.Node, data_.Column, data_.HintRect);
        if (data_.HintRect.IsEmpty()) return {};
        r = {0, 0, data_.HintRect.Width(), data_.HintRect.Height()};
    } else if (NodeTooltip()) {
        if (data_.LineBreakStyle == hlbDefault)
            data_.LineBreakStyle =
                data_.Node->States.Contains(nsMultiline) ? hlbForceMultiLine : hlbForceSingleLine;
        if (data_.LineBreakStyle == hlbForceMultiLine) {
            // The whole text wrapped in the cell's width; no hint when the cell already shows it all
            // and the window does not cut it.
            ui::TCanvas canvas;
            SetTextFont(canvas);
            const ui::TRect cell = data_.HintRect;
            r = {0, 0, cell.Width(), 0};
            canvas.DrawText(hint, r, ui::DT_CALCRECT | ui::DT_NOPREFIX | ui::DT_WORDBREAK);
            r.Right += kTextMargin + 1;
            r.Bottom += 1;
            const ui::TRect shown = ui::OffsetRect(r, cell.Left, cell.Top);
            const ui::TRect window = ui::InflateRect(data_.Tree->ClientRect(), 3, 3);
            if (r.Height() <= data_.Node->NodeHeight + 2 && r.Width() <= cell.Width() + 2 &&
                ui::IntersectRect(shown, window) == shown)
                return {};
        } else {
            // The text stands where the cell has it: above the horizontal grid line.
            r = {0, 0, data_.HintRect.Width(), data_.HintRect.Height()};
            if (data_.Tree->Tree().Options().PaintOptions.Contains(toShowHorzGridLines)) --r.Bottom;
        }
    } else {
        ui::TCanvas canvas;
        canvas.SetFont(Font());
        r = {0, 0, maxWidth, 0};
        canvas.DrawText(hint, r, ui::DT_CALCRECT | ui::DT_NOPREFIX | ui::DT_WORDBREAK);
        r.Bottom += 6;
        r.Right += 2 * kTextMargin + 2;
    }
    return {-1, -1, r.Right + 1, r.Bottom + 1};
}

TLazyTreeHintWindow::TAnimation TLazyTreeHintWindow::AnimationType() const {
    if (!data_.Tree) return anNone;
    switch (data_.Tree->HintAnimation()) {
    case hatNone:
        return anNone;
    case hatSlide:
        return anSlide;
    default: // the system's default: fading, as blending is always at hand
        return anFade;
    }
}

// The hint comes up hidden over a copy of what lies behind it (which its shadow darkens), then shows
// at once, fading or sliding in.
void TLazyTreeHintWindow::ActivateHintData(ui::TRect rect, const std::string& hint, void*) {
    if (rect.IsEmpty()) return ReleaseHandle();
    TBaseLazyTree* tree = data_.Tree;
    const bool wasAnimating = tree && tree->Tree().TreeStates().Contains(tsInAnimation);
    if (wasAnimating) tree->Tree().DoStateChange({}, {tsInAnimation});
    SetText(hint);
    rect.Right += kShadowSize;
    rect.Bottom += kShadowSize;
    rect = KeptOnDesktop(rect);
    SetBoundsRect(rect);
    if (tree) tree->Update();
    if (ui::Screen) ui::Screen->CopyArea(rect, background_);
    background_.SetSize(rect.Width(), rect.Height());
    PrepareBuffer();
    Show();
    BringToFront();

    animation_ = AnimationType();
    if (animation_ != anNone) {
        const uint32_t duration = tree->Tree().AnimationDuration();
        const auto step = [this](uint32_t s, uint32_t) { return AnimationStep(s); };
        if (animation_ == anFade)
            tree->Tree().Animate(255, 2 * duration, step);
        else
            tree->Tree().Animate(static_cast<uint32_t>(Height()), duration, step);
    }
    animation_ = anNone;
    if (HandleAllocated()) Repaint();
    if (wasAnimating && !hintCancelled) tree->Tree().DoStateChange({tsCancelHintAnimation});
}

bool TLazyTreeHintWindow::AnimationStep(uint32_t step) {
    if (hintCancelled || !HandleAllocated() || !Visible() || !data_.Tree || !data_.Tree->HandleAllocated() ||
        data_.Tree->Tree().TreeStates().Contains(tsCancelHintAnimation))
        return false;
    step_ = step;
    Repaint();
    return true;
}

void TLazyTreeHintWindow::ReleaseHandle() {
    data_ = {};
    hintCancelled = false;
    ui::THintWindow::ReleaseHandle();
}

bool TLazyTreeHintWindow::IsHintMsg(const ui::TMessage& message) const {
    return message.Msg != ui::WM_KEYDOWN && message.Msg != ui::WM_SYSKEYDOWN;
}

void TLazyTreeHintWindow::SetTextFont(ui::TCanvas& canvas) {
    if (!NodeTooltip()) return canvas.SetFont(Font());
    ui::TFont font;
    data_.Tree->NodeTextFont(data_.Node, data_.Column, font);
    canvas.SetFont(&font);
}

void TLazyTreeHintWindow::PrepareBuffer() {
    buffer_.Assign(&background_);
    ui::TCanvas& canvas = *buffer_.Canvas();
    const ui::TRect hintRect{0, 0, Width() - kShadowSize, Height() - kShadowSize};
    if (OwnerDrawn()) {
        data_.Tree->DoDrawHint(canvas, data_.Node, hintRect, data_.Column);
        DrawHintShadow(buffer_, kShadowSize);
        return;
    }
    canvas.Brush()->SetStyle(ui::bsSolid);
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(hintRect);
    canvas.Brush()->SetColor(ui::clBlack);
    canvas.FrameRect(hintRect);

    const bool tooltip = NodeTooltip();
    SetTextFont(canvas);
    canvas.Font()->SetColor(ui::clInfoText);
    canvas.Brush()->SetStyle(ui::bsClear);
    // The text starts where its reading order does, after the text margin (one pixel less on the right).
    ui::TRect r = ui::InflateRect(hintRect, -1, -1);
    ui::TTextFormat format = ui::DT_NOPREFIX;
    if (data_.BiDiMode != bdLeftToRight) {
        format |= ui::DT_RIGHT | ui::DT_RTLREADING;
        r.Right -= kTextMargin - 1;
    } else {
        r.Left += kTextMargin;
    }
    if (tooltip && data_.LineBreakStyle == hlbForceMultiLine) {
        r.Top = 1;
        canvas.DrawText(Text(), r, format | ui::DT_WORDBREAK);
    } else if (tooltip) {
        canvas.DrawText(Text(), r, format | ui::DT_SINGLELINE | ui::DT_VCENTER);
    } else {
        r.Top = 2;
        canvas.DrawText(Text(), r, format | ui::DT_WORDBREAK);
    }
    DrawHintShadow(buffer_, kShadowSize);
}

// Fading blends the hint over what lies behind by the step; sliding shows as many of its bottom rows
// at the top as the step counts.
void TLazyTreeHintWindow::Paint() {
    ui::TCanvas& canvas = *Canvas();
    const int w = Width();
    const int h = Height();
    switch (animation_) {
    case anFade: {
        ui::TBitmap target;
        target.Assign(&background_);
        AlphaBlend(buffer_, target, {0, 0, w, h}, {0, 0}, bmConstantAlpha,
                   static_cast<int>(step_ * 256 / 255), 0);
        canvas.Draw(0, 0, &target);
        break;
    }
    case anSlide: {
        canvas.Draw(0, 0, &background_);
        const int rows = std::min(static_cast<int>(step_), h);
        canvas.CopyRect({0, 0, w, rows}, *buffer_.Canvas(), {0, h - rows, w, h});
        break;
    }
    default:
        canvas.Draw(0, 0, &buffer_);
    }
}

void TLazyTreeHintWindow::WndProc(ui::TMessage& message) {
    switch (message.Msg) {
    case ui::WM_NCPAINT:
        return; // frame and shadow are in the picture
    case ui::WM_ERASEBKGND:
        message.Result = 1;
        return;
    default:
        ui::THintWindow::WndProc(message);
    }
}

} // namespace lazytree
