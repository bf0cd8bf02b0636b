/*
 * Draws single GIF frames onto a canvas and runs the player that shows them in turn. BeginPainting
 * enters Run, which repeats Step until it returns false; a Step opens a pass, waits, shows one
 * frame or closes the pass. A threaded painter leaves Run at a wait, and a timer or posted call
 * enters it again, while a synchronous one sleeps inside Step. ShowFrame disposes of the last
 * frame, draws the new one and stores the delay for the next wait. Handlers and messages may stop
 * the painter or choose another frame, so terminated_ and activeImage_ are read again after them.
 */
#include "imaging/uGIFPainter.h"

#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/controls/Clock.h"
#include "platform/ui/controls/Timers.h"
#include "platform/ui/messages/PostedCalls.h"
#include "platform/ui/windows/Application.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace imaging {

namespace {

constexpr ui::TTimerId kWaitTimer = 1;

// The product is formed in 64 bits, so large coordinates do not overflow before the division; the
// quotient is cut towards zero. The denominator must not be zero.
int MulDiv(int64_t number, int numerator, int denominator) {
    return static_cast<int>(number * numerator / denominator);
}

// The frame's bitmap with its mask as alpha: transparent pixels let the target show through.
std::unique_ptr<ui::TBitmap> MaskedCopy(TGIFSubImage& frame, ui::TBitmap& bitmap) {
    auto copy = std::make_unique<ui::TBitmap>();
    copy->Assign(&bitmap);
    copy->SetPixelFormat(ui::pf32bit);
    copy->SetAlphaFormat(ui::afDefined);
    const ui::TBitmap* mask = frame.Mask();
    // A mask row holds one bit per pixel, the leftmost in the top bit: pixel 10 is tested in byte
    // 1 with 0x80 >> 2 = 0x20. A set bit means transparent and gives alpha 0. The mask must exist,
    // which StretchDrawFrame checks first.
    for (int y = 0; y < copy->Height(); ++y) {
        auto* row = static_cast<uint8_t*>(copy->ScanLine(y));
        const auto* bits = static_cast<const uint8_t*>(mask->ScanLine(y));
        for (int x = 0; x < copy->Width(); ++x)
            row[4 * x + 3] = (bits[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
    }
    return copy;
}

} // namespace

ui::TRect MapToTarget(const TGIFSubImage& frame, const ui::TRect& rect) {
    const TGIFImage* image = frame.Image();
    // The lower bound of 1 keeps the divisions defined for an image without a size. A frame
    // without an image serves as its own screen.
    const int width = std::max(image ? image->Width() : frame.Width(), 1);
    const int height = std::max(image ? image->Height() : frame.Height(), 1);
    // Both edges are scaled as positions, rather than scaling the width, so frames that touch
    // still touch after rounding. With a screen 100 wide drawn 50 wide, a frame from 33 to 66
    // lands on 16 to 33, and a neighbour starting at 66 also starts at 33.
    return {rect.Left + MulDiv(frame.Left(), rect.Width(), width),
            rect.Top + MulDiv(frame.Top(), rect.Height(), height),
            rect.Left + MulDiv(frame.Left() + frame.Width(), rect.Width(), width),
            rect.Top + MulDiv(frame.Top() + frame.Height(), rect.Height(), height)};
}

void StretchDrawFrame(TGIFSubImage& frame, ui::TCanvas& canvas, const ui::TRect& rect, bool tile,
                      bool transparent) {
    ui::TBitmap* bitmap = frame.RenderBitmap();
    if (!bitmap) return;
    std::unique_ptr<ui::TBitmap> masked;
    if (transparent && frame.Transparent() && frame.HasTransparencyMask()) {
        bitmap = frame.RenderBitmap();
        masked = MaskedCopy(frame, *bitmap);
    }
    const ui::TGraphic* picture = masked ? masked.get() : bitmap;
    if (!tile) {
        canvas.StretchDraw(rect, picture);
        return;
    }
    const TGIFImage* image = frame.Image();
    const int stepX = std::max(image ? image->Width() : frame.Width(), 1);
    const int stepY = std::max(image ? image->Height() : frame.Height(), 1);
    // Copies are one logical screen apart, not one frame, so a smaller frame repeats with gaps
    // between its copies. Steps of at least 1 make the loops end, and the last copies may reach
    // past rect.
    for (int top = rect.Top + frame.Top(); top < rect.Bottom; top += stepY)
        for (int left = rect.Left + frame.Left(); left < rect.Right; left += stepX)
            canvas.StretchDraw({left, top, left + frame.Width(), top + frame.Height()}, picture);
}

void DrawFrame(TGIFSubImage& frame, ui::TCanvas& canvas, const ui::TRect& rect, bool tile, bool transparent) {
    StretchDrawFrame(frame, canvas, tile ? rect : MapToTarget(frame, rect), tile, transparent);
}

// TGIFPainter

TGIFPainter::TGIFPainter(TGIFImage& image, ui::TCanvas& canvas, const ui::TRect& rect,
                         TGIFPaintOptions options)
    : image_(&image), canvas_(canvas), rect_(rect), options_(options), speed_(image.AnimationSpeed) {
    if (image.Images().Count() == 1) {
        options_.Exclude(pntThreaded);
        options_.Exclude(pntAnimate);
    }
    threaded_ = options_.Contains(pntThreaded);
    // A synchronous painter waits a moment before its first frame too.
    pendingDelay_ = threaded_ ? 0 : 1;
    const TGIFColorMap& global = image.Header().ColorMap();
    const int index = image.Header().BackgroundColorIndex();
    if (image.BackdropColor != ui::clNone)
        background_ = image.BackdropColor;
    else
        background_ = global.Count() > 0 && index < global.Count() ? global.ColorAt(index) : ui::clWindow;
    bool restoresBackground = options_.Contains(pntResetEachLoop);
    for (int i = 0; i < image.Images().Count(); ++i)
        if (const TGIFGraphicControlExtension* control = image.Images().Frame(i)->GraphicControlExtension())
            restoresBackground = restoresBackground || control->Disposal() == dmBackground;
    // The copy must be taken before the first frame is drawn. It is kept when ClearArea may need
    // it: for a background disposal or the reset at each loop of a transparent painting.
    if (restoresBackground && options_.Contains(pntTransparent) && !rect_.IsEmpty()) {
        underneath_ = std::make_unique<ui::TBitmap>(rect_.Width(), rect_.Height(), ui::pf32bit);
        underneath_->Canvas()->CopyRect({0, 0, rect_.Width(), rect_.Height()}, canvas_, rect_);
    }
    image.painters_.push_back(this);
}

TGIFPainter::~TGIFPainter() {
    // The timer and posted callbacks capture this, so they are cancelled before the members go.
    ui::Timers().KillTimers(this);
    ui::CancelPostedCalls(this);
    if (image_) image_->DetachPainter(this);
}

void TGIFPainter::Fire(const ui::TNotifyEvent& event) {
    if (event) event(this);
}

void TGIFPainter::BeginPainting() {
    activeImage_ = 0;
    Fire(OnPaintStart);
    // Taken after the OnPaintStart handler, so its time does not count against the first wait.
    delayStart_ = ui::Clock().Now();
    Run();
}

void TGIFPainter::StopPainting() {
    if (terminated_) return;
    // Set before Finish fires OnPaintEnd, so a handler that calls StopPainting again returns at
    // once.
    terminated_ = true;
    ui::Timers().KillTimers(this);
    ui::CancelPostedCalls(this);
    Finish();
}

void TGIFPainter::Run() {
    while (!terminated_ && Step()) {
    }
}

int TGIFPainter::PlanWait() {
    const uint64_t now = ui::Clock().Now();
    int wait = threaded_ ? -1 : MaximumFrameDelay * FrameDelayUnitMs;
    // The wait planned last time is taken off the time since that plan, leaving what drawing and
    // handlers used. speed_ is a percentage: 200 halves the wait, 50 doubles it. The result can be
    // zero or negative when the painter is behind.
    if (speed_ > 0) {
        const int64_t elapsed = static_cast<int64_t>(now - delayStart_) - lateness_;
        wait = MulDiv(int64_t{pendingDelay_} * FrameDelayUnitMs - elapsed / 2, 100, speed_);
        lateness_ = wait;
    }
    delayStart_ = now;
    lastWait_ = wait;
    return wait;
}

bool TGIFPainter::Wait() {
    // A threaded painter starts with no pending delay and so shows its first frame at once;
    // ShowFrame then sets at least MinimumFrameDelay.
    if (pendingDelay_ < 1) return false;
    const int wait = PlanWait();
    if (speed_ == 0) return true; // until stopped
    if (wait <= 0) {
        // Without a wait the next frame still comes in a turn of its own.
        ui::PostCall(this, [this] {
            waited_ = true;
            Run();
        });
        return true;
    }
    ui::Timers().SetTimer(this, kWaitTimer, static_cast<uint32_t>(wait), [this] {
        // Killed before Run, because Run may set the next wait under the same id and a later kill
        // would end that one. waited_ tells Step that this wait is over, so it does not plan it
        // again.
        ui::Timers().KillTimer(this, kWaitTimer);
        waited_ = true;
        Run();
    });
    return true;
}

void TGIFPainter::SleepOutWait() {
    if (pendingDelay_ < 1) return;
    constexpr int kSlice = 100;
    for (int wait = std::max(PlanWait(), 1); wait > 0 && !terminated_;) {
        const uint64_t before = ui::Clock().Now();
        ui::Clock().Sleep(static_cast<uint32_t>(std::min(wait, kSlice)));
        wait -= static_cast<int>(ui::Clock().Now() - before);
        if (!ui::Application) continue;
        ui::Application->ProcessMessages();
        if (ui::Application->Terminated()) StopPainting();
    }
}

bool TGIFPainter::Step() {
    if (!image_) {
        StopPainting();
        return false;
    }
    TGIFImageList& frames = image_->Images();
    if (!inPass_) {
        // loopsLeft_ starts at 1, so an image without a loop extension plays once unless
        // pntLoopForever is set. A negative count is endless, as the countdown below touches
        // positive values only.
        if (loopsLeft_ == 0 && !options_.Contains(pntLoopForever)) {
            Finish();
            return false;
        }
        activeImage_ = loopStart_;
        if (started_) Fire(OnLoopRestart);
        inPass_ = true;
        framesThisPass_ = 0;
        ++passes_;
    }
    // A pass also ends at a blank frame, at an index that a handler moved out of range, and after
    // one frame without pntAnimate.
    const bool passOver = activeImage_ < 0 || activeImage_ >= frames.Count() ||
                          frames.Frame(activeImage_)->IsBlank() ||
                          (framesThisPass_ > 0 && !options_.Contains(pntAnimate));
    if (!passOver) {
        // A threaded painter waits out the last frame's delay first and comes back here.
        if (threaded_ && !waited_ && Wait()) return false;
        waited_ = false;
        if (!threaded_) SleepOutWait();
        if (terminated_) return false;
        ShowFrame(*frames.Frame(activeImage_));
        return true;
    }
    inPass_ = false;
    if (loopsLeft_ > 0) --loopsLeft_;
    if (!(options_.Contains(pntAnimate) && options_.Contains(pntLoop))) {
        Finish();
        return false;
    }
    return true;
}

void TGIFPainter::ShowFrame(TGIFSubImage& frame) {
    Fire(OnFrameShow);
    TDisposalMethod disposal = dmNone;
    for (int i = 0; i < frame.Extensions().Count(); ++i) {
        TGIFExtension* extension = frame.Extensions().Extension(i);
        if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(extension); loop && !loopSeen_) {
            loopSeen_ = true;
            const bool endless = loop->Loops == 0 || options_.Contains(pntLoopForever);
            // The pass under way is counted: 3 becomes 2 at its end, so three passes run in all. A
            // threaded painter uses -1 for endless. loopSeen_ stops a replay of this frame from
            // refilling the count.
            loopsLeft_ = endless && threaded_ ? -1 : loop->Loops;
            loopStart_ = activeImage_;
        } else if (auto* control = dynamic_cast<TGIFGraphicControlExtension*>(extension)) {
            disposal = control->Disposal();
        }
    }
    // The target's surface is gone: the painting ends quietly.
    if (options_.Contains(pntCheckCanvas) && !canvas_.HandleAllocated()) {
        StopPainting();
        return;
    }
    if (!terminated_) {
        if (activeImage_ == 0 && options_.Contains(pntResetEachLoop)) {
            ClearArea(rect_);
            shownFrame_ = -1;
        }
        // The old frame is disposed of before the area under the new one is saved; otherwise a
        // later restore would bring the old frame back. It also needs previousArea_ before that is
        // replaced.
        ApplyDisposal();
        const ui::TRect area = MapToTarget(frame, rect_);
        if (disposal == dmPrevious) {
            previousArea_ = std::make_unique<ui::TBitmap>(area.Width(), area.Height(), ui::pf32bit);
            previousArea_->Canvas()->CopyRect({0, 0, area.Width(), area.Height()}, canvas_, area);
        }
        DrawFrame(frame, canvas_, rect_, options_.Contains(pntTile), options_.Contains(pntTransparent));
        started_ = true;
        shownFrame_ = activeImage_;
        shownDisposal_ = disposal;
    }
    ++framesThisPass_;
    // A delay of 0 or a missing extension gives 10 units, and a delay of 1 is raised to 3.
    pendingDelay_ = DefaultFrameDelay;
    if (const TGIFGraphicControlExtension* control = frame.GraphicControlExtension();
        control && control->Delay() > 0) {
        pendingDelay_ = std::max(control->Delay(), MinimumFrameDelay);
        if (!threaded_) pendingDelay_ = std::min(pendingDelay_, MaximumFrameDelay);
    }
    const int shown = activeImage_;
    Fire(OnFrameShown);
    // An index chosen by the handler is kept; otherwise the next frame follows.
    if (activeImage_ == shown) ++activeImage_;
}

void TGIFPainter::ClearArea(const ui::TRect& area) {
    if (underneath_) {
        // underneath_ begins at the corner of rect_, so the source is shifted: with rect_.Left at
        // 20, an area starting at 35 is read from 15.
        canvas_.CopyRect(
            area, *underneath_->Canvas(),
            {area.Left - rect_.Left, area.Top - rect_.Top, area.Right - rect_.Left, area.Bottom - rect_.Top});
        return;
    }
    canvas_.Brush()->SetColor(background_);
    canvas_.FillRect(area);
}

void TGIFPainter::ApplyDisposal() {
    // The frame list may have changed since that frame was shown, so its index is checked again.
    if (shownFrame_ < 0 || !image_ || shownFrame_ >= image_->Images().Count()) return;
    const ui::TRect area = MapToTarget(*image_->Images().Frame(shownFrame_), rect_);
    if (shownDisposal_ == dmBackground) {
        ClearArea(area);
    } else if (shownDisposal_ == dmPrevious && previousArea_) {
        canvas_.StretchDraw(area, previousArea_.get());
    }
    shownFrame_ = -1;
}

void TGIFPainter::Finish() {
    if (activeImage_ < 0) return;
    // Set before the event, so OnPaintEnd does not repeat and Painting() is already false in its
    // handler.
    activeImage_ = -1;
    Fire(OnPaintEnd);
}

} // namespace imaging
