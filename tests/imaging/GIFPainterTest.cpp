/*
 * Plays frames on a 4 by 2 canvas under a clock that is moved by hand, so delays can be checked to
 * the millisecond without real waiting. BeginPainting shows the first frame; with pntThreaded the
 * later ones appear as the clock advances, and without it the whole run is over when the call
 * returns. Handlers must therefore be attached before BeginPainting. The fixture records the index
 * of each frame shown, and since header colour 0 is red and 1 is lime, a pixel of the target tells
 * which frame was drawn last. The later tests cover disposal, looping, lost canvases and the
 * lifetimes of image and painter.
 */
#include "imaging/uGIFPainter.h"

#include "imaging/GIFTestSupport.h"

#include <gtest/gtest.h>

#include "platform/ui/controls/Clock.h"
#include "support/UiTest.h"

#include <memory>
#include <vector>

namespace imaging {
namespace {

using test::AddFrame;

class GIFPainterTest : public uitest::UiTest {
protected:
    // Declared first so that it is in place before the image and the painters exist and goes away
    // after them.
    ui::TManualClockScope clock;
    TGIFImage image;
    ui::TBitmap target{4, 2, ui::pf24bit};
    std::vector<int> shown;

    // Also called inside loops after ClearImage, to give the emptied image its two colours again.
    void SetUp() override {
        image.Header().ColorMap().AppendColor(ui::clRed);
        image.Header().ColorMap().AppendColor(ui::clLime);
        image.PaintOptions.Exclude(pntDither);
    }
    // Covers the whole target with one colour. The delay counts in units of FrameDelayUnitMs,
    // which is 12 ms in the times expected below.
    TGIFSubImage& Frame(uint8_t color, int delay) {
        TGIFSubImage& frame = AddFrame(image, 4, 2, std::vector<uint8_t>(8, color));
        auto control = std::make_unique<TGIFGraphicControlExtension>(&frame);
        control->SetDelay(delay);
        frame.Extensions().Add(std::move(control));
        return frame;
    }
    // A one-pixel frame at (left, top).
    TGIFSubImage& Dot(uint8_t color, int delay, int left, int top, TDisposalMethod disposal = dmNone) {
        TGIFSubImage& frame = Frame(color, delay);
        // Frame has filled eight pixels; once the size is 1 by 1 the pixel list must be replaced
        // too, or it would no longer match width times height.
        frame.PlaceFrame(left, top, 1, 1);
        frame.Pixels() = {color};
        frame.GraphicControlExtension()->SetDisposal(disposal);
        return frame;
    }
    void Fill(ui::TColor color) {
        target.Canvas()->Brush()->SetColor(color);
        target.Canvas()->FillRect({0, 0, 4, 2});
    }
    std::unique_ptr<TGIFPainter> Painter(TGIFPaintOptions options = DefaultPaintOptions) {
        auto painter = std::make_unique<TGIFPainter>(image, *target.Canvas(), ui::TRect{0, 0, 4, 2}, options);
        // A test that sets OnFrameShown itself replaces this handler, and shown then stays empty.
        // The other handlers can be added without disturbing it.
        painter->OnFrameShown = [this](data::TPersistent* sender) {
            shown.push_back(static_cast<TGIFPainter*>(sender)->ActiveImage());
        };
        return painter;
    }
};

TEST_F(GIFPainterTest, AOneFramePictureIsDrawnAtOnceWithoutTiming) {
    Frame(1, 50);
    auto painter = Painter();
    painter->BeginPainting();
    // The delay of 50 units is not waited for, since no frame follows it.
    EXPECT_FALSE(painter->Painting());
    EXPECT_EQ(shown, std::vector<int>{0});
    EXPECT_EQ(target.Canvas()->Pixel(3, 1), ui::clLime);
}

TEST_F(GIFPainterTest, EachFrameWaitsItsDelayAtLeastTheMinimum) {
    Frame(0, 1);
    Frame(1, 0);
    Frame(0, 7);
    auto painter = Painter({pntThreaded, pntAnimate});
    painter->BeginPainting();
    EXPECT_EQ(shown, std::vector<int>{0});
    EXPECT_EQ(target.Canvas()->Pixel(0, 0), ui::clRed);
    EXPECT_EQ(painter->LastWait(), 3 * FrameDelayUnitMs); // delay 1 waits the minimum of 3 units
    // Three units are 36 ms, so 35 must not bring the next frame and one more must.
    clock->Advance(35);
    EXPECT_EQ(shown.size(), 1u);
    clock->Advance(1);
    EXPECT_EQ(shown, (std::vector<int>{0, 1}));
    EXPECT_EQ(target.Canvas()->Pixel(0, 0), ui::clLime);
    EXPECT_EQ(painter->LastWait(), 10 * FrameDelayUnitMs); // delay 0 waits the default 10 units
    clock->Advance(120);
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2}));
    // The last frame's delay of 7 units is not waited out either.
    EXPECT_FALSE(painter->Painting()); // one pass without pntLoop, over with its last frame
}

TEST_F(GIFPainterTest, DoubleSpeedHalvesEveryWait) {
    Frame(0, 10);
    Frame(1, 10);
    image.AnimationSpeed = 200;
    auto painter = Painter({pntThreaded, pntAnimate});
    painter->BeginPainting();
    // Ten units are 120 ms, and a speed of 200 percent makes 60 of them.
    EXPECT_EQ(painter->LastWait(), 60);
    clock->Advance(60);
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(GIFPainterTest, ALoopCountOfThreePlaysThreePasses) {
    TGIFSubImage& first = Frame(0, 5);
    auto loop = std::make_unique<TGIFAppExtNSLoop>(&first);
    // The count is the total number of passes, not of repeats, so there are two restarts between
    // three passes.
    loop->Loops = 3;
    first.Extensions().Add(std::move(loop));
    Frame(1, 5);
    int restarts = 0;
    auto painter = Painter({pntThreaded, pntAnimate, pntLoop});
    painter->OnLoopRestart = [&](data::TPersistent*) { ++restarts; };
    painter->BeginPainting();
    // Six frames need five waits of 60 ms, 300 ms together. Advancing by 600 would show additional
    // frames if the painter did not stop by itself.
    clock->Advance(10 * 5 * FrameDelayUnitMs);
    EXPECT_FALSE(painter->Painting());
    EXPECT_EQ(painter->Passes(), 3);
    EXPECT_EQ(restarts, 2);
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 0, 1, 0, 1}));
}

TEST_F(GIFPainterTest, StoppingEndsTheWaitAtOnce) {
    Frame(0, 5);
    Frame(1, 5);
    image.AnimationSpeed = 0; // waits until stopped
    int ends = 0;
    auto painter = Painter({pntThreaded, pntAnimate});
    painter->OnPaintEnd = [&](data::TPersistent*) { ++ends; };
    painter->BeginPainting();
    clock->Advance(100000);
    EXPECT_EQ(shown.size(), 1u);
    painter->StopPainting();
    EXPECT_FALSE(painter->Painting());
    // The end is reported once for a stopped painting, as it is for one that finishes.
    EXPECT_EQ(ends, 1);
}

TEST_F(GIFPainterTest, AnAnimatedImageRedrawsEachFrameAsAChange) {
    Frame(0, 5);
    Frame(1, 5);
    int changes = 0;
    image.OnChange = [&](ui::TObject*) { ++changes; };
    // Drawing an animated image starts a painter that the image keeps for itself. It announces
    // each new frame through OnChange, and the owner is expected to draw the image again.
    target.Canvas()->Draw(0, 0, &image);
    EXPECT_EQ(target.Canvas()->Pixel(0, 0), ui::clRed);
    ASSERT_NE(image.DrawPainter(), nullptr);
    clock->Advance(5 * FrameDelayUnitMs);
    // One change for each of the two frames shown so far.
    EXPECT_EQ(changes, 2);
    target.Canvas()->Draw(0, 0, &image);
    EXPECT_EQ(target.Canvas()->Pixel(0, 0), ui::clLime);
    image.StopAllPainters();
    EXPECT_EQ(image.DrawPainter(), nullptr);
}

TEST_F(GIFPainterTest, TransparentPixelsLetTheTargetShowThrough) {
    TGIFSubImage& frame = Frame(0, 0);
    frame.GraphicControlExtension()->SetTransparent(true);
    frame.GraphicControlExtension()->SetTransparentColorIndex(0);
    // Pixel 1 turns lime in a frame that is otherwise index 0 and transparent, so one drawing
    // shows both outcomes side by side.
    frame.Pixels()[1] = 1;
    target.Canvas()->Brush()->SetColor(ui::clBlue);
    target.Canvas()->FillRect({0, 0, 4, 2});
    DrawFrame(frame, *target.Canvas(), {0, 0, 4, 2}, false, true);
    EXPECT_EQ(target.Canvas()->Pixel(0, 0), ui::clBlue);
    EXPECT_EQ(target.Canvas()->Pixel(1, 0), ui::clLime);
    // The 4 by 2 frame is stretched to 8 by 4, twice its size, so its right edge lands at 10 + 4 *
    // 2 = 18.
    EXPECT_EQ(MapToTarget(frame, {10, 10, 18, 14}).Right, 18);
}

TEST_F(GIFPainterTest, ASynchronousPainterSleepsOutEachDelayCappedAtTheMaximum) {
    Frame(0, 1);
    Frame(1, 0);
    Frame(0, 5000);
    Frame(1, 1);
    std::vector<uint64_t> times;
    auto painter = Painter({pntAnimate});
    // Takes the time just before each frame is drawn. Sleeping moves the manual clock, so the
    // waits add up: 12, 12 + 36 = 48, 48 + 120 = 168, and 12000 more for the capped one.
    painter->OnFrameShow = [&](data::TPersistent*) { times.push_back(ui::Clock().Now()); };
    painter->BeginPainting();
    // 1 unit before the first frame, then 3 (the minimum), 10 (the default) and 1000 (the cap) units.
    EXPECT_EQ(times, (std::vector<uint64_t>{12, 48, 168, 168 + 1000 * FrameDelayUnitMs}));
    EXPECT_FALSE(painter->Painting());

    // The synchronous painter has recorded its frames in the same list.
    shown.clear();
    auto threaded = Painter({pntThreaded, pntAnimate});
    threaded->BeginPainting();
    // A threaded painter shows the first frame without waiting, so 36 + 120 ms are enough to reach
    // the third.
    clock->Advance(36 + 120);
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(threaded->LastWait(), 5000 * FrameDelayUnitMs); // not capped
}

TEST_F(GIFPainterTest, RestoreToBackgroundGivesBackWhatWasUnderneathOrTheBackdrop) {
    struct Case {
        TGIFPaintOptions options;
        ui::TColor backdrop;
        ui::TColor expected;
    };
    // The first dot is removed when the second is shown. With pntTransparent the target's blue
    // comes back; without it the backdrop colour fills the place, or the header's background
    // colour if the backdrop is clNone.
    for (const Case& c : {Case{{pntAnimate, pntTransparent}, ui::clYellow, ui::clBlue},
                          Case{{pntAnimate}, ui::clYellow, ui::clYellow},
                          Case{{pntAnimate}, ui::clNone, ui::clRed}}) { // the header's background index 0
        image.ClearImage();
        SetUp();
        image.BackdropColor = c.backdrop;
        Dot(1, 1, 0, 0, dmBackground);
        Dot(1, 1, 3, 1);
        // Has to happen before painting starts, since this is the colour that the transparent case
        // must bring back.
        Fill(ui::clBlue);
        auto painter = Painter(c.options);
        painter->OnFrameShown = [&](data::TPersistent* sender) {
            // The first dot must be visible while its own frame is shown; its disposal takes
            // effect only when the next one comes.
            if (static_cast<TGIFPainter*>(sender)->ActiveImage() == 0) {
                EXPECT_EQ(target.Canvas()->Pixel(0, 0), ui::clLime);
            }
        };
        painter->BeginPainting();
        EXPECT_EQ(target.Canvas()->Pixel(0, 0), c.expected);
        EXPECT_EQ(target.Canvas()->Pixel(3, 1), ui::clLime);
    }
}

TEST_F(GIFPainterTest, ResetEachLoopClearsBeforeEveryPass) {
    for (const bool reset : {false, true}) {
        image.ClearImage();
        SetUp();
        image.BackdropColor = ui::clBlue;
        Dot(1, 1, 0, 0);
        Dot(1, 1, 3, 1);
        auto loop = std::make_unique<TGIFAppExtNSLoop>(image.Images().Frame(0));
        // Two passes of two frames give four samples of (3, 1). Without the option they are white,
        // lime, lime, lime, because the dot of the first pass stays. With it they are blue, lime,
        // blue, lime: the target is cleared to the backdrop before the first pass as well.
        loop->Loops = 2;
        image.Images().Frame(0)->Extensions().Add(std::move(loop));
        Fill(ui::clWhite);
        TGIFPaintOptions options{pntAnimate, pntLoop};
        if (reset) options.Include(pntResetEachLoop);
        std::vector<ui::TColor> otherDot; // (3, 1) as each frame has been shown
        auto painter = Painter(options);
        painter->OnFrameShown = [&](data::TPersistent*) { otherDot.push_back(target.Canvas()->Pixel(3, 1)); };
        painter->BeginPainting();
        EXPECT_EQ(painter->Passes(), 2);
        // The second pass's first frame finds the first pass's last one cleared only with the option.
        EXPECT_EQ(otherDot, (std::vector<ui::TColor>{reset ? ui::clBlue : ui::clWhite, ui::clLime,
                                                     reset ? ui::clBlue : ui::clLime, ui::clLime}))
            << reset;
    }
}

TEST_F(GIFPainterTest, ACheckedCanvasThatLostItsSurfaceEndsThePaintingQuietly) {
    Frame(0, 5);
    Frame(1, 5);
    int ends = 0;
    auto painter = Painter({pntThreaded, pntAnimate, pntCheckCanvas});
    painter->OnPaintEnd = [&](data::TPersistent*) { ++ends; };
    painter->BeginPainting();
    // The canvas loses its surface between two frames. With pntCheckCanvas the painter notices
    // this before drawing the second one, so shown keeps its single entry and the end is still
    // reported.
    target.SetSize(0, 0);
    clock->Advance(5 * FrameDelayUnitMs);
    EXPECT_FALSE(painter->Painting());
    EXPECT_EQ(shown, std::vector<int>{0});
    EXPECT_EQ(ends, 1);
}

TEST_F(GIFPainterTest, ADirectImageAnimatesOnTheCallersCanvas) {
    Frame(0, 5);
    Frame(1, 5);
    image.PaintOptions.Include(pntDirect);
    target.Canvas()->Draw(0, 0, &image);
    ASSERT_NE(image.DrawPainter(), nullptr);
    // The painter is tied to a canvas and a rectangle together, which is how a later drawing
    // elsewhere can be told from a repeated one.
    EXPECT_TRUE(image.DrawPainter()->DrawsOn(*target.Canvas(), {0, 0, 4, 2}));
    EXPECT_EQ(target.Canvas()->Pixel(0, 0), ui::clRed);
    clock->Advance(5 * FrameDelayUnitMs);
    EXPECT_EQ(target.Canvas()->Pixel(0, 0), ui::clLime); // drawn there without another Draw
    // The image's own bitmap still has the first frame, since the animation runs on the caller's
    // canvas.
    EXPECT_EQ(image.ImageBitmap()->Canvas()->Pixel(0, 0), ui::clRed);

    ui::TBitmap other{8, 4, ui::pf24bit};
    other.Canvas()->StretchDraw({0, 0, 8, 4}, &image);
    EXPECT_TRUE(image.DrawPainter()->DrawsOn(*other.Canvas(), {0, 0, 8, 4})); // the animation moved
    // The painter for the first canvas was replaced and not joined by a second.
    EXPECT_EQ(image.Painters().size(), 1u);
}

TEST_F(GIFPainterTest, AnImageHasSeveralPaintersAndOutlivesNone) {
    Frame(0, 5);
    Frame(1, 5);
    // Declared before the painters that draw on it, so it is destroyed after them.
    ui::TBitmap second{4, 2, ui::pf24bit};
    auto first = Painter({pntThreaded, pntAnimate, pntLoop});
    auto other = std::make_unique<TGIFPainter>(image, *second.Canvas(), ui::TRect{0, 0, 4, 2},
                                               TGIFPaintOptions{pntThreaded, pntAnimate, pntLoop});
    first->BeginPainting();
    other->BeginPainting();
    EXPECT_EQ(image.Painters().size(), 2u);
    // Both painters wait on the same clock, so one step moves both on.
    clock->Advance(5 * FrameDelayUnitMs);
    EXPECT_EQ(second.Canvas()->Pixel(0, 0), ui::clLime);
    image.StopAllPainters();
    EXPECT_FALSE(first->Painting());
    EXPECT_FALSE(other->Painting());
    other.reset();
    // Stopping leaves a painter in the image's list and destroying it takes it out, so the stopped
    // first one is still counted.
    EXPECT_EQ(image.Painters().size(), 1u);

    auto gone = std::make_unique<TGIFImage>();
    gone->Assign(&image);
    auto orphan = std::make_unique<TGIFPainter>(*gone, *second.Canvas(), ui::TRect{0, 0, 4, 2},
                                                TGIFPaintOptions{pntThreaded, pntAnimate, pntLoop});
    orphan->BeginPainting();
    // The image goes before its painter. The painter must drop its pointer to it, and the clock is
    // then moved on to show that no pending wait goes back to the destroyed image.
    gone.reset();
    EXPECT_EQ(orphan->Image(), nullptr);
    clock->Advance(10 * FrameDelayUnitMs);
    EXPECT_FALSE(orphan->Painting());
}

} // namespace
} // namespace imaging
