/*
 * Checks the drawing helpers shared by the styles: colour arithmetic, gradients, edges, text,
 * turned pictures and images, and also the theme notifier and the painting of pending updates.
 * Most tests paint on a small white bitmap and then read pixels back, count a colour or take the
 * bounds of what is no longer white. White therefore stands for untouched, and tests that paint
 * white lay down another colour first. The last two tests need an application object, since they
 * deal with messages and exceptions instead of pixels.
 */
#include "docking/styles/vzUIHelpers.h"

#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/ImageList.h"
#include "platform/ui/canvas/Region.h"
#include "platform/ui/messages/PostedCalls.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace docking {
namespace {

using namespace ui;

class UIHelpersTest : public uitest::UiTest {
protected:
    // A white surface to paint on.
    static std::unique_ptr<TBitmap> Surface(int width, int height) {
        // The canvas keeps its white brush after the fill, so a test that fills with another
        // colour sets the brush itself.
        auto bitmap = std::make_unique<TBitmap>(width, height, pf24bit);
        bitmap->Canvas()->Brush()->SetColor(clWhite);
        bitmap->Canvas()->FillRect({0, 0, width, height});
        return bitmap;
    }
    static std::vector<TColor> Row(TBitmap& bitmap, int y) {
        std::vector<TColor> row;
        for (int x = 0; x < bitmap.Width(); ++x)
            row.push_back(bitmap.Canvas()->Pixel(x, y));
        return row;
    }
    static int CountOf(TBitmap& bitmap, TColor color) {
        int count = 0;
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                count += bitmap.Canvas()->Pixel(x, y) == color;
        return count;
    }
    // Far larger than any surface here, for tests in which the clip should cut nothing off.
    static TRect Unclipped() { return {-10000, -10000, 10000, 10000}; }
};

TEST(ColorArithmeticTest, MulDivRoundsHalfAwayFromZero) {
    // 5 / 2 = 2.5 becomes 3 and -2.5 becomes -3. A zero divisor gives -1 instead of a division
    // error.
    EXPECT_EQ(MulDiv(5, 1, 2), 3);
    EXPECT_EQ(MulDiv(-5, 1, 2), -3);
    EXPECT_EQ(MulDiv(200, 20, 100), 40);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

TEST(ColorArithmeticTest, EachRoutineGivesItsValues) {
    struct Case {
        const char* name;
        TColor result, expected;
    };
    const TColor grey = RGB(200, 100, 50);
    // Darkening keeps a percentage of the channel: 50 of 200 is 100. Lightening keeps a percentage
    // of the distance to white: 20 of 55 is 11, so 200 becomes 244. Pale adds one amount to all
    // channels, 35 at most and less if the brightest would pass 255: for 250 it is 5. Mix adds
    // three weighted colours, 127.5 rounded to 128 and 50 giving 178. Blend moves from the first
    // colour to the second and stops at 255.
    const Case cases[] = {
        {"darken 50", DarkenColor(grey, 50), RGB(100, 50, 25)},
        {"lighten 20", LightenColor(grey, 20), RGB(244, 224, 214)},
        {"highlight", HighlightColor(grey), RGB(244, 224, 214)},
        {"light", LightColor(grey), RGB(222, 162, 132)},
        {"shadow", ShadowColor(grey), RGB(120, 60, 30)},
        {"dark shadow", DarkShadowColor(grey), RGB(40, 20, 10)},
        {"pale of dark", PaleColor(RGB(10, 20, 30)), RGB(45, 55, 65)},
        {"pale of bright", PaleColor(RGB(250, 100, 0)), RGB(255, 105, 5)},
        {"mix", MixColors(clWhite, clBlack, RGB(100, 0, 0), 50, 50, 50), RGB(178, 128, 128)},
        {"mix clamps", MixColors(clWhite, clWhite, clWhite, 100, 100, 0), clWhite},
        {"blend", BlendColors(RGB(0, 100, 200), RGB(100, 100, 0), 25), RGB(25, 100, 150)},
        {"blend past the end", BlendColors(RGB(200, 0, 0), clWhite, 150), RGB(255, 255, 255)},
        {"system colour", DarkenColor(clBtnFace, 100), ColorToRGB(clBtnFace)},
        {"nearest", NearestColor(clWindow), ColorToRGB(clWindow)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name;
}

TEST(GradientTest, AnnouncesChangesThatShowAndOneAfterAnUpdate) {
    TGradient gradient;
    int changes = 0;
    gradient.OnChange = [&](TGradient*) { ++changes; };
    gradient.SetEndColor(clRed); // solid: the end colour does not show
    gradient.SetBands(8);
    gradient.SetStartColor(clBtnFace); // unchanged
    // None of the three calls alters the picture: a solid fill shows neither end colour nor bands,
    // and the start colour was already the default.
    EXPECT_EQ(changes, 0);
    gradient.SetFillType(gtVertical);
    gradient.SetBands(16);
    EXPECT_EQ(changes, 2);

    TGradient source;
    source.SetFillType(gtHorzSplit);
    source.SetStartColor(clBlue);
    // Several values change at once, but the copy is announced a single time.
    gradient.Assign(&source);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(gradient.FillType(), gtHorzSplit);
    // The 16 bands set earlier are replaced by the source's default.
    EXPECT_EQ(gradient.Bands(), 256);

    // Going back to the defaults is silent, so the count stays at 3 although the fill type and the
    // start colour change.
    gradient.Reset();
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(gradient.FillType(), gtSolid);
    EXPECT_EQ(gradient.StartColor(), clBtnFace);
}

TEST_F(UIHelpersTest, AThreePixelFillHasStartMiddleAndEndBands) {
    TGradient gradient;
    gradient.SetFillType(gtHorizontal);
    gradient.SetStartColor(RGB(0, 0, 0));
    gradient.SetEndColor(RGB(200, 100, 50));
    auto surface = Surface(5, 2);
    gradient.Draw(*surface->Canvas(), {1, 0, 4, 2}, false, Unclipped());
    // The middle band is half way between the ends, 200 / 2 = 100 for red. Columns 0 and 4 lie
    // outside the rectangle and stay white.
    EXPECT_EQ(Row(*surface, 1),
              (std::vector<TColor>{clWhite, RGB(0, 0, 0), RGB(100, 50, 25), RGB(200, 100, 50), clWhite}));
    // The flag swaps the direction, so the end colour now comes first.
    gradient.Draw(*surface->Canvas(), {1, 0, 4, 2}, true, Unclipped());
    EXPECT_EQ(surface->Canvas()->Pixel(1, 0), RGB(200, 100, 50));
}

TEST_F(UIHelpersTest, BandsSpreadOverTheSizeAndStayInTheClip) {
    TGradient gradient;
    gradient.SetFillType(gtVertical);
    gradient.SetStartColor(clBlack);
    gradient.SetEndColor(clWhite);
    gradient.SetBands(2);
    auto surface = Surface(1, 5);
    // The end colour is white like a new surface, so the background is made red to tell a skipped
    // row from a painted one.
    surface->Canvas()->Brush()->SetColor(clRed);
    surface->Canvas()->FillRect({0, 0, 1, 5});
    gradient.Draw(*surface->Canvas(), {0, 0, 1, 5}, false, {0, 1, 1, 5});
    std::vector<TColor> column;
    for (int y = 0; y < 5; ++y)
        column.push_back(surface->Canvas()->Pixel(0, y));
    // Bands from 0 to MulDiv(5, 1, 2) = 3 and from 3 to 5; the clip keeps row 0.
    EXPECT_EQ(column, (std::vector<TColor>{clRed, clBlack, clBlack, clWhite, clWhite}));
}

TEST_F(UIHelpersTest, ASplitFillHasTheStartColourAtBothEdgesAndTheEndInTheMiddle) {
    TGradient gradient;
    gradient.SetFillType(gtHorzSplit);
    gradient.SetStartColor(clBlue);
    gradient.SetEndColor(clYellow);
    auto surface = Surface(9, 1);
    gradient.Draw(*surface->Canvas(), {0, 0, 9, 1}, false, Unclipped());
    const std::vector<TColor> row = Row(*surface, 0);
    EXPECT_EQ(row.front(), clBlue);
    EXPECT_EQ(row.back(), clBlue);
    EXPECT_EQ(row[3], clYellow); // the halves meet in the end colour
    EXPECT_EQ(row[4], clYellow);
    // Nine columns do not divide evenly into two halves, so this makes sure no column is left out
    // where they meet.
    EXPECT_EQ(CountOf(*surface, clWhite), 0);
}

TEST_F(UIHelpersTest, EmptyRectanglesAndSolidFills) {
    TGradient gradient;
    gradient.SetFillType(gtHorizontal);
    auto surface = Surface(4, 4);
    // Left and right are equal, so the rectangle has no width and nothing may be painted.
    gradient.Draw(*surface->Canvas(), {2, 0, 2, 4}, false, Unclipped());
    EXPECT_EQ(CountOf(*surface, clWhite), 16);
    gradient.SetFillType(gtSolid);
    gradient.SetStartColor(clGreen);
    // The fill covers the whole surface but the clip lets through two columns of four rows, 8
    // pixels.
    gradient.Draw(*surface->Canvas(), {0, 0, 4, 4}, false, {0, 0, 2, 4});
    EXPECT_EQ(CountOf(*surface, clGreen), 8);
}

TEST_F(UIHelpersTest, EdgesFollowTheirKindSidesAndInset) {
    const TColor base = RGB(100, 100, 100);
    auto surface = Surface(6, 6);
    // Two frames of one pixel leave the middle free. From a base of 100 the highlight is 224, the
    // light colour 162, the shadow 60 and the dark shadow 20, so each sampled pixel tells which
    // frame and which side painted it.
    DrawEdge3D(surface->Canvas(), {0, 0, 6, 6}, ekRaised, 1, base, sdAll, ekRaised);
    EXPECT_EQ(surface->Canvas()->Pixel(0, 3), HighlightColor(base));
    EXPECT_EQ(surface->Canvas()->Pixel(3, 0), HighlightColor(base));
    EXPECT_EQ(surface->Canvas()->Pixel(5, 3), DarkShadowColor(base));
    EXPECT_EQ(surface->Canvas()->Pixel(1, 3), LightColor(base));
    EXPECT_EQ(surface->Canvas()->Pixel(4, 3), ShadowColor(base));
    EXPECT_EQ(surface->Canvas()->Pixel(3, 3), clWhite);

    // Without an outer frame the inner one lies on the edge; only the chosen side is drawn.
    auto sunken = Surface(4, 4);
    DrawEdge3D(sunken->Canvas(), {0, 0, 4, 4}, ekSunken, 1, base, sdBottom, ekNone);
    // A sunken frame has its light colour at the bottom, where the raised one above has its
    // shadow.
    EXPECT_EQ(Row(*sunken, 3), std::vector<TColor>(4, LightColor(base)));
    EXPECT_EQ(CountOf(*sunken, clWhite), 12);
}

TEST_F(UIHelpersTest, EdgesWithoutSidesWidthOrKindsDrawNothing) {
    auto surface = Surface(6, 6);
    // Each of the four calls lacks one thing: sides, width, both kinds or the canvas. A null
    // canvas is accepted and simply draws nothing.
    DrawEdge3D(surface->Canvas(), {0, 0, 6, 6}, ekRaised, 1, clBlack, 0, ekRaised);
    DrawEdge3D(surface->Canvas(), {0, 0, 6, 6}, ekRaised, 0, clBlack, sdAll, ekRaised);
    DrawEdge3D(surface->Canvas(), {0, 0, 6, 6}, ekNone, 1, clBlack, sdAll, ekNone);
    DrawEdge3D(nullptr, {0, 0, 6, 6}, ekRaised, 1, clBlack, sdAll, ekRaised);
    EXPECT_EQ(CountOf(*surface, clWhite), 36);
}

TEST_F(UIHelpersTest, AChamferedFrameCutsCornersWhereDrawnSidesMeet) {
    auto surface = Surface(6, 6);
    DrawChamferedFrame(*surface->Canvas(), {0, 0, 6, 6}, sdLeft | sdTop, 1, clBlack);
    EXPECT_EQ(surface->Canvas()->Pixel(0, 0), clWhite);
    // The cut corner leaves (0, 0) free and puts a pixel at (1, 1) instead, so the top line starts
    // at x = 2.
    EXPECT_EQ(surface->Canvas()->Pixel(1, 1), clBlack);
    EXPECT_EQ(surface->Canvas()->Pixel(0, 5), clBlack); // no bottom side: the left runs to the end
    EXPECT_EQ(surface->Canvas()->Pixel(5, 0), clBlack);
    EXPECT_EQ(Row(*surface, 0), (std::vector<TColor>{clWhite, clWhite, clBlack, clBlack, clBlack, clBlack}));
}

TEST_F(UIHelpersTest, TextThatFitsStaysWholeAndLongTextEndsInAnEllipsis) {
    auto surface = Surface(1, 1);
    TCanvas& canvas = *surface->Canvas();
    std::u16string result;
    EXPECT_TRUE(FitTextWithEllipsis(u"Output", canvas, 1000, result, pmNormal));
    EXPECT_EQ(result, u"Output");

    // The limit is measured from the expected result, so the test holds for whatever font the
    // canvas has.
    const int width = canvas.TextWidth(u"Watch...");
    EXPECT_FALSE(FitTextWithEllipsis(u"Watches of variables", canvas, width, result, pmNormal));
    EXPECT_EQ(result, u"Watch...");

    // The "&" does not take room unless prefixes are shown as they are.
    const int plain = canvas.TextWidth(u"Call stack");
    // Exactly the width without the "&" is enough when the prefix is hidden, and too little when
    // it is drawn as a character.
    EXPECT_TRUE(FitTextWithEllipsis(u"&Call stack", canvas, plain, result, pmHidePrefix));
    EXPECT_FALSE(FitTextWithEllipsis(u"&Call stack", canvas, plain, result, pmNoPrefix));

    EXPECT_TRUE(FitTextWithEllipsis(u"Ab", canvas, 0, result, pmNormal)); // too short to cut
    EXPECT_EQ(result, u"Ab");
    // Even with no room at all one character stays in front of the dots. A text of two characters
    // is returned whole and reported as fitting.
    EXPECT_FALSE(FitTextWithEllipsis(u"Abc", canvas, 0, result, pmNormal));
    EXPECT_EQ(result, u"A...");
}

TEST_F(UIHelpersTest, MeasuredTextMatchesTheCanvas) {
    TFont font;
    font.SetName("Tahoma");
    font.SetHeight(-11);
    auto surface = Surface(1, 1);
    surface->Canvas()->SetFont(&font);
    EXPECT_EQ(MeasureText(font, u"Wkg"), surface->Canvas()->TextExtent(u"Wkg"));
    // Two sizes of zero would be equal as well, so the width is checked on its own.
    EXPECT_GT(MeasureText(font, u"Wkg").cx, 0);
}

// The bounding box of the pixels that are not white.
TRect InkBox(TBitmap& bitmap) {
    // Starts inside out, with the left at the far right, so the first coloured pixel sets all four
    // sides. A blank bitmap leaves it that way, which the rotation test catches as empty.
    TRect box{bitmap.Width(), bitmap.Height(), 0, 0};
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (bitmap.Canvas()->Pixel(x, y) != clWhite)
                box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1),
                       std::max(box.Bottom, y + 1)};
    return box;
}

TEST_F(UIHelpersTest, RotatedTextRunsDownTheRectangle) {
    auto upright = Surface(120, 120);
    auto rotated = Surface(120, 120);
    for (TBitmap* b : {upright.get(), rotated.get()}) {
        b->Canvas()->Font()->SetColor(clBlack);
        // Without a filled background only the glyphs change pixels, which is what the bounding
        // box has to measure.
        b->Canvas()->Brush()->SetStyle(bsClear);
    }
    DrawAlignedText(*upright->Canvas(), {10, 10, 110, 30}, 0, pmNormal, false, false, taLeftJustify, vaTop,
                    u"Breakpoints", 0);
    // The rectangle is the upright one with width and height swapped, and the second flag turns
    // the text.
    DrawAlignedText(*rotated->Canvas(), {10, 10, 30, 110}, 0, pmNormal, false, true, taLeftJustify, vaTop,
                    u"Breakpoints", 0);
    const TRect across = InkBox(*upright), down = InkBox(*rotated);
    ASSERT_FALSE(down.IsEmpty());
    EXPECT_EQ(down.Height(), across.Width());
    EXPECT_EQ(down.Width(), across.Height());
    EXPECT_EQ(down.Top, across.Left); // the text starts at the top
    EXPECT_GE(down.Left, 10);
    // One pixel of slack past the rectangle's right edge at 30.
    EXPECT_LE(down.Right, 31);
    EXPECT_EQ(CountOf(*rotated, RGB(255, 0, 255)), 0); // the key colour never shows
}

TEST_F(UIHelpersTest, AlignmentMovesTheText) {
    auto left = Surface(100, 40), right = Surface(100, 40), bottom = Surface(100, 40);
    const TRect box{0, 0, 99, 39};
    // The indent of 5 counts from the side the text is aligned to. The left text starts at 5 with
    // up to 2 pixels for the glyph's own margin, and the right one ends by 99 - 5 = 94, with one
    // pixel of slack.
    DrawAlignedText(*left->Canvas(), box, 5, pmNormal, false, false, taLeftJustify, vaTop, u"Run", 0);
    DrawAlignedText(*right->Canvas(), box, 5, pmNormal, false, false, taRightJustify, vaTop, u"Run", 0);
    DrawAlignedText(*bottom->Canvas(), box, 0, pmNormal, false, false, taCenter, vaBottom, u"Run", 0);
    EXPECT_GE(InkBox(*left).Left, 5);
    EXPECT_LE(InkBox(*left).Left, 7);
    EXPECT_GE(InkBox(*right).Right, 90);
    EXPECT_LE(InkBox(*right).Right, 95);
    EXPECT_GT(InkBox(*bottom).Top, 20);
}

// A 4 x 2 picture: red on the left half, blue on the right.
std::unique_ptr<TBitmap> HalfAndHalf() {
    // Wider than high and different on both halves, so a quarter turn shows both in the shape and
    // in the order of the colours.
    auto picture = std::make_unique<TBitmap>(4, 2, pf24bit);
    picture->Canvas()->Brush()->SetColor(clRed);
    picture->Canvas()->FillRect({0, 0, 2, 2});
    picture->Canvas()->Brush()->SetColor(clBlue);
    picture->Canvas()->FillRect({2, 0, 4, 2});
    return picture;
}

TEST_F(UIHelpersTest, ATurnedBitmapLandsAtTheRectanglesTopLeftTurnedOrMirrored) {
    struct Case {
        int kind;
        TRect red, blue; // where each half lands, relative to (10, 10)
    };
    const Case cases[] = {
        {tbNone, {0, 0, 2, 2}, {2, 0, 4, 2}},
        {tbTurnRight, {0, 0, 2, 2}, {0, 2, 2, 4}},
        {tbTurnLeft, {0, 2, 2, 4}, {0, 0, 2, 2}},
        {tbMirror, {0, 0, 2, 2}, {2, 0, 4, 2}},
    };
    const auto picture = HalfAndHalf();
    // Mirroring swaps top and bottom, which leaves the red and blue halves where they were. The
    // marked corner is what makes it visible.
    picture->Canvas()->SetPixel(0, 0, clLime); // marks the top-left corner
    for (const Case& c : cases) {
        auto surface = Surface(30, 30);
        DrawTurnedBitmap(*picture, *surface->Canvas(), {10, 10, 20, 20}, nullptr, c.kind);
        EXPECT_EQ(surface->Canvas()->Pixel(10 + c.blue.Left + 1, 10 + c.blue.Top + 1), clBlue) << c.kind;
        // The lower right pixel of the red half is sampled because the lime corner does not land
        // there in any of the four cases.
        EXPECT_EQ(surface->Canvas()->Pixel(10 + c.red.Right - 1, 10 + c.red.Bottom - 1), clRed) << c.kind;
        // The rectangle is 20 x 20 but the picture keeps its 4 x 2 = 8 pixels, so it is not
        // stretched.
        EXPECT_EQ(CountOf(*surface, clBlue) + CountOf(*surface, clRed) + CountOf(*surface, clLime), 8)
            << c.kind;
    }
    auto plain = Surface(30, 30), mirrored = Surface(30, 30), turned = Surface(30, 30);
    DrawTurnedBitmap(*picture, *plain->Canvas(), {10, 10, 14, 12}, nullptr, tbNone);
    DrawTurnedBitmap(*picture, *mirrored->Canvas(), {10, 10, 14, 12}, nullptr, tbMirror);
    DrawTurnedBitmap(*picture, *turned->Canvas(), {10, 10, 12, 14}, nullptr, tbTurnRight);
    EXPECT_EQ(plain->Canvas()->Pixel(10, 10), clLime);
    EXPECT_EQ(mirrored->Canvas()->Pixel(10, 11), clLime) << "the top row goes to the bottom";
    // The top-left corner of the picture becomes the top-right one of a result two pixels wide,
    // hence x = 11.
    EXPECT_EQ(turned->Canvas()->Pixel(11, 10), clLime) << "a quarter turn with the clock";
}

TEST_F(UIHelpersTest, ARegionClipsATurnedBitmapAndIsMirroredWithIt) {
    const auto picture = HalfAndHalf();
    // The region is given in the coordinates of the surface and covers row 10, the upper of the
    // picture's two rows.
    const ui::TRegion topRow(TRect{10, 10, 14, 11});
    auto plain = Surface(30, 30), mirrored = Surface(30, 30);
    DrawTurnedBitmap(*picture, *plain->Canvas(), {10, 10, 14, 12}, &topRow, tbNone);
    DrawTurnedBitmap(*picture, *mirrored->Canvas(), {10, 10, 14, 12}, &topRow, tbMirror);
    EXPECT_EQ(Row(*plain, 10)[10], clRed);
    EXPECT_EQ(Row(*plain, 11)[10], clWhite) << "outside the region";
    EXPECT_EQ(Row(*mirrored, 11)[10], clRed) << "the region's row is mirrored too";
    EXPECT_EQ(Row(*mirrored, 10)[10], clWhite);
    // The surface had no clip region before the call, so none may be left behind.
    EXPECT_EQ(plain->Canvas()->ClipRegion(), nullptr) << "the canvas's clipping comes back";
}

TEST_F(UIHelpersTest, AnImageIsDrawnAtTheCornerCentredOrStretched) {
    ui::TImageList images(nullptr);
    images.SetWidth(4);
    images.SetHeight(2);
    // The temporary bitmap is gone after this statement, while the list is drawn from further
    // down, so the list must hold its own copy of the pixels.
    images.Add(HalfAndHalf().get(), nullptr);
    // The box is 20 x 10. Centred, the image starts at 10 + (20 - 4) / 2 = 18 and 10 + (10 - 2) /
    // 2 = 14. Stretched, each half covers 10 x 10 = 100 pixels.
    const struct {
        TvzImageDrawStyle style;
        int reds, blues;
        ui::TPoint red;
    } cases[] = {{idsDefault, 4, 4, {10, 10}}, {idsCenter, 4, 4, {18, 14}}, {idsStretch, 100, 100, {10, 10}}};
    for (const auto& c : cases) {
        auto surface = Surface(40, 40);
        DrawImageStyled(images, 0, *surface->Canvas(), c.style, true, {10, 10, 30, 20});
        EXPECT_EQ(surface->Canvas()->Pixel(c.red.X, c.red.Y), clRed) << c.style;
        EXPECT_EQ(CountOf(*surface, clRed), c.reds) << c.style;
        EXPECT_EQ(CountOf(*surface, clBlue), c.blues) << c.style;
    }
    auto disabled = Surface(40, 40);
    DrawImageStyled(images, 0, *disabled->Canvas(), idsDefault, false, {10, 10, 30, 20});
    EXPECT_EQ(CountOf(*disabled, clRed), 0) << "the disabled look";
}

TEST_F(UIHelpersTest, TheThemeNotifierCallsItsHandlerAndKeepsWhatItRaises) {
    // Has to exist before the notifier is called, because an exception from the handler ends up in
    // its OnException.
    ui::TApplication application;
    std::vector<uint32_t> heard;
    bool raise = false;
    TvzThemeNotifier notifier([&](TvzThemeNotifier*, ui::TMessage& message) {
        heard.push_back(message.Msg);
        if (raise) throw std::runtime_error("theme");
    });
    std::vector<std::string> shown;
    application.OnException = [&](ui::TObject*, const std::exception& error) {
        shown.push_back(error.what());
    };
    notifier.Perform(WM_THEMECHANGED, 0, 0);
    // Other messages do not reach the handler, so this one is missing from the list below.
    notifier.Perform(ui::WM_SIZE, 0, 0);
    raise = true;
    // The handler notes the message before it throws, so the list still has two entries. The error
    // goes to the application and not to the caller.
    EXPECT_NO_THROW(notifier.Perform(WM_THEMECHANGED, 0, 0));
    EXPECT_EQ(heard, (std::vector<uint32_t>{WM_THEMECHANGED, WM_THEMECHANGED}));
    EXPECT_EQ(shown, (std::vector<std::string>{"theme"}));
}

// Counts its paints.
class PaintCounter : public ui::TCustomControl {
public:
    using ui::TCustomControl::TCustomControl;
    int paints = 0;

protected:
    void Paint() override { ++paints; }
};

TEST_F(UIHelpersTest, PendingPaintsArePaintedAndNothingElseRuns) {
    ui::TApplication application;
    ui::TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    // The form is the owner and frees the control, so the test does not delete it.
    auto* control = new PaintCounter(&form);
    control->SetParent(&form);
    control->SetBounds(0, 0, 100, 50);
    form.Show();
    // Lets the paints caused by showing the form run first, so the count taken next is a steady
    // starting point.
    uitest::ProcessEvents();
    const int before = control->paints;
    bool posted = false;
    ui::PostCall(&form, [&] { posted = true; });
    control->Invalidate();
    DispatchPendingPaints();
    // Exactly one more paint: the invalidated control is painted at once, without waiting for the
    // event loop.
    EXPECT_EQ(control->paints, before + 1);
    EXPECT_FALSE(posted) << "no other message is taken";
    // Runs the posted call now, while the flag it refers to and the form still exist.
    uitest::ProcessEvents();
}

} // namespace
} // namespace docking
