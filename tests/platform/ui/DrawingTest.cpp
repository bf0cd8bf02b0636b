/*
 * Paints small bitmaps through their canvases and reads single pixels back to pin down the drawing
 * rules: copy modes, stretching, pattern brushes, focus rectangles, edges, frame controls and
 * gradients. Regions are checked by point tests, complexity and bounds. Targets are mostly
 * prefilled with one known colour, so a pixel that was not painted can be told from one that was.
 * Rectangles throughout exclude their right and bottom edges.
 */
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/Edges.h"
#include "platform/ui/canvas/Region.h"

#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace ui {
namespace {

class DrawingTest : public uitest::UiTest {};

TColor At(TBitmap& bitmap, int x, int y) {
    return bitmap.Canvas()->Pixel(x, y);
}

std::unique_ptr<TBitmap> Filled(int width, int height, TColor color, TPixelFormat format = pf24bit) {
    auto bitmap = std::make_unique<TBitmap>(width, height, format);
    bitmap->Canvas()->Brush()->SetColor(color);
    bitmap->Canvas()->FillRect(Rect(0, 0, width, height));
    return bitmap;
}

TEST_F(DrawingTest, RasterOperationsCombineSourceAndDestination) {
    const TColor src = RGB(0xF0, 0x0F, 0x33);
    const TColor dst = RGB(0x3C, 0x3C, 0x55);
    struct Case {
        TCopyMode mode;
        TColor expected;
    };
    // The three channels differ, so a mix-up between them shows. For red, 0xF0 and 0x3C give 0x30
    // with and, 0xFC with or, and 0xCC with exclusive or; inverting the destination turns 0x3C
    // into 0xC3.
    const Case cases[] = {
        {cmSrcCopy, src},
        {cmSrcAnd, RGB(0xF0 & 0x3C, 0x0F & 0x3C, 0x33 & 0x55)},
        {cmSrcPaint, RGB(0xF0 | 0x3C, 0x0F | 0x3C, 0x33 | 0x55)},
        {cmSrcInvert, RGB(0xF0 ^ 0x3C, 0x0F ^ 0x3C, 0x33 ^ 0x55)},
        {cmNotSrcCopy, RGB(0x0F, 0xF0, 0xCC)},
        {cmBlackness, clBlack},
        {cmWhiteness, clWhite},
        {cmDstInvert, RGB(0xC3, 0xC3, 0xAA)},
    };
    auto source = Filled(2, 2, src);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        for (TPixelFormat format : {pf24bit, pf32bit}) {
            auto target = Filled(4, 4, dst, format);
            target->Canvas()->SetCopyMode(c.mode);
            // Covers pixels 1 and 2 in both directions, so (0, 0) and (3, 3) lie just outside and
            // must keep the old colour.
            target->Canvas()->CopyRect(Rect(1, 1, 3, 3), *source->Canvas(), Rect(0, 0, 2, 2));
            EXPECT_EQ(At(*target, 1, 1), c.expected);
            EXPECT_EQ(At(*target, 2, 2), c.expected);
            EXPECT_EQ(At(*target, 0, 0), dst);
            EXPECT_EQ(At(*target, 3, 3), dst);
            // Draw goes by the destination's copy mode too.
            auto drawn = Filled(4, 4, dst, format);
            drawn->Canvas()->SetCopyMode(c.mode);
            drawn->Canvas()->Draw(1, 1, source.get());
            // The modes whose result does not depend on the source are left out of the comparison
            // for Draw.
            if (c.mode != cmBlackness && c.mode != cmWhiteness && c.mode != cmDstInvert) {
                EXPECT_EQ(At(*drawn, 2, 2), c.expected);
            }
        }
    }
}

TEST_F(DrawingTest, StretchDrawScalesPixelByPixel) {
    TBitmap checker(2, 2, pf24bit);
    checker.Canvas()->SetPixel(0, 0, clRed);
    checker.Canvas()->SetPixel(1, 0, clBlue);
    checker.Canvas()->SetPixel(0, 1, clLime);
    checker.Canvas()->SetPixel(1, 1, clBlack);
    auto target = Filled(6, 4, clWhite);
    // Each source pixel becomes a block 3 wide and 2 high: columns 0 to 2 come from the left
    // pixel, 3 to 5 from the right. Exact colours at the block edges, such as 2 and 3, rule out
    // blending.
    target->Canvas()->StretchDraw(Rect(0, 0, 6, 4), &checker);
    EXPECT_EQ(At(*target, 0, 0), clRed);
    EXPECT_EQ(At(*target, 2, 1), clRed);
    EXPECT_EQ(At(*target, 3, 0), clBlue);
    EXPECT_EQ(At(*target, 5, 1), clBlue);
    EXPECT_EQ(At(*target, 0, 2), clLime);
    EXPECT_EQ(At(*target, 5, 3), clBlack);
}

TEST_F(DrawingTest, PatternBrushTilesFromTheBrushOrigin) {
    // The two pixels not set here count as white, the colour a new bitmap starts with.
    TBitmap pattern(2, 2, pf24bit);
    pattern.Canvas()->SetPixel(0, 0, clBlack);
    pattern.Canvas()->SetPixel(1, 1, clBlack);
    auto target = Filled(5, 2, clRed);
    target->Canvas()->Brush()->SetBitmap(&pattern);
    target->Canvas()->FillRect(Rect(0, 0, 5, 2));
    EXPECT_EQ(At(*target, 0, 0), clBlack);
    EXPECT_EQ(At(*target, 1, 0), clWhite);
    EXPECT_EQ(At(*target, 4, 0), clBlack);
    EXPECT_EQ(At(*target, 3, 1), clBlack);
    // The origin shifts the tiling one pixel to the right: column x now takes pattern column (x -
    // 1) modulo 2, so column 0 turns white and column 1 black.
    target->Canvas()->SetBrushOrigin(Point(1, 0));
    target->Canvas()->FillRect(Rect(0, 0, 5, 2));
    EXPECT_EQ(At(*target, 0, 0), clWhite);
    EXPECT_EQ(At(*target, 1, 0), clBlack);
}

TEST_F(DrawingTest, FocusRectangleDrawsDotsAndASecondCallErasesIt) {
    auto target = Filled(6, 4, clWhite);
    target->Canvas()->DrawFocusRect(Rect(0, 0, 6, 4));
    int changed = 0;
    for (int x = 0; x < 6; ++x)
        changed += At(*target, x, 0) != clWhite;
    EXPECT_EQ(changed, 3); // every other pixel
    EXPECT_EQ(At(*target, 2, 2), clWhite);
    // Drawing is its own inverse, so erasing takes a second call with the same rectangle while the
    // pixels underneath are unchanged.
    target->Canvas()->DrawFocusRect(Rect(0, 0, 6, 4));
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(At(*target, x, 0), clWhite);
}

TEST_F(DrawingTest, EdgesUseTheButtonColours) {
    auto target = Filled(6, 6, clRed);
    TRect r = Rect(0, 0, 6, 6);
    // The raised edge is two lines thick, and BF_ADJUST moves the rectangle in by that much on
    // each side, from 0..6 to 2..4. BF_MIDDLE fills those four inner pixels with the face colour.
    DrawEdge(*target->Canvas(), r, EDGE_RAISED, BF_RECT | BF_ADJUST | BF_MIDDLE);
    EXPECT_EQ(r, Rect(2, 2, 4, 4));
    // Indexed by row, then column. The corners shared by a light and a dark side, (5, 0) and (0,
    // 5), belong to the dark one.
    const TColor expected[6][6] = {
        {cl3DLight, cl3DLight, cl3DLight, cl3DLight, cl3DLight, cl3DDkShadow},
        {cl3DLight, clBtnHighlight, clBtnHighlight, clBtnHighlight, clBtnShadow, cl3DDkShadow},
        {cl3DLight, clBtnHighlight, clBtnFace, clBtnFace, clBtnShadow, cl3DDkShadow},
        {cl3DLight, clBtnHighlight, clBtnFace, clBtnFace, clBtnShadow, cl3DDkShadow},
        {cl3DLight, clBtnShadow, clBtnShadow, clBtnShadow, clBtnShadow, cl3DDkShadow},
        {cl3DDkShadow, cl3DDkShadow, cl3DDkShadow, cl3DDkShadow, cl3DDkShadow, cl3DDkShadow},
    };
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(At(*target, x, y), ColorToRGB(expected[y][x])) << x << "," << y;

    // Only the sides asked for; without BF_ADJUST the rectangle stays.
    auto bottom = Filled(4, 4, clRed);
    TRect whole = Rect(0, 0, 4, 4);
    DrawEdge(*bottom->Canvas(), whole, BDR_SUNKENOUTER, BF_BOTTOM);
    EXPECT_EQ(whole, Rect(0, 0, 4, 4));
    EXPECT_EQ(At(*bottom, 0, 3), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(At(*bottom, 0, 0), clRed);
}

TEST_F(DrawingTest, FrameControlsShowTheirState) {
    auto draw = [](uint32_t kind, uint32_t state) {
        auto target = Filled(16, 16, clRed);
        DrawFrameControl(*target->Canvas(), Rect(0, 0, 16, 16), kind, state);
        return target;
    };
    // Pixels hold plain RGB values, so a system colour has to be resolved before the two can be
    // compared.
    auto count = [](TBitmap& bitmap, TColor color) {
        int n = 0;
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                n += bitmap.Canvas()->Pixel(x, y) == ColorToRGB(color);
        return n;
    };
    auto unchecked = draw(DFC_BUTTON, DFCS_BUTTONCHECK);
    auto checked = draw(DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    EXPECT_EQ(count(*unchecked, clBtnText), 0);
    // The bounds are loose on purpose: out of 256 pixels they ask for a visible mark or a filled
    // box without fixing the exact shape.
    EXPECT_GT(count(*checked, clBtnText), 5);
    EXPECT_GT(count(*unchecked, clWindow), 50);
    // An inactive box is filled with the face colour instead of the window colour.
    EXPECT_GT(count(*draw(DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_INACTIVE), clBtnFace), 50);

    auto push = draw(DFC_BUTTON, DFCS_BUTTONPUSH);
    auto pushed = draw(DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
    EXPECT_EQ(At(*push, 0, 0), ColorToRGB(cl3DLight));
    // Pushing turns the top left corner from the light colour to the shadow.
    EXPECT_EQ(At(*pushed, 0, 0), ColorToRGB(clBtnShadow));
    EXPECT_GT(count(*draw(DFC_SCROLL, DFCS_SCROLLDOWN), clBtnText), 5);
    EXPECT_GT(count(*draw(DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_INACTIVE), clGrayText), 5);
    EXPECT_GT(count(*draw(DFC_CAPTION, DFCS_CAPTIONCLOSE), clBtnText), 5);
}

TEST_F(DrawingTest, GradientRunsFromFirstToLastColour) {
    auto target = Filled(5, 3, clWhite);
    GradientFillRect(*target->Canvas(), Rect(0, 0, 5, 3), RGB(0, 0, 0), RGB(200, 100, 40), gdHorizontal);
    EXPECT_EQ(At(*target, 0, 1), RGB(0, 0, 0));
    // Five columns make four steps, so column 2 is exactly halfway: half of 200, 100 and 40. The
    // last column reaches the final colour in full.
    EXPECT_EQ(At(*target, 2, 1), RGB(100, 50, 20));
    EXPECT_EQ(At(*target, 4, 2), RGB(200, 100, 40));
}

TEST_F(DrawingTest, RegionsCombineAndAnswerPointTests) {
    const TRegion a(Rect(0, 0, 10, 10));
    const TRegion b(Rect(5, 5, 15, 15));
    struct Case {
        TRegion region;
        TPoint inside;
        TPoint outside;
        TRegionComplexity complexity;
    };
    // The union's outside point (12, 2) lies within its bounds but in neither square. The
    // intersection is the single rectangle from 5 to 10 and so stays simple, while the other
    // combinations with b are not rectangular. RGN_COPY ignores b, and (10, 10) is already outside
    // a.
    const Case cases[] = {
        {a | b, Point(12, 12), Point(12, 2), COMPLEXREGION},
        {a & b, Point(7, 7), Point(2, 2), SIMPLEREGION},
        {a - b, Point(2, 2), Point(7, 7), COMPLEXREGION},
        {a ^ b, Point(12, 12), Point(7, 7), COMPLEXREGION},
        {a.Combine(b, RGN_COPY), Point(9, 9), Point(10, 10), SIMPLEREGION},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.region.Contains(c.inside));
        EXPECT_FALSE(c.region.Contains(c.outside));
        EXPECT_EQ(c.region.Complexity(), c.complexity);
    }
    EXPECT_EQ((a | b).BoundingRect(), Rect(0, 0, 15, 15));
    EXPECT_TRUE((a & TRegion(Rect(20, 20, 30, 30))).IsEmpty());
    EXPECT_EQ(TRegion().Complexity(), NULLREGION);

    TRegion moved = a;
    moved.Offset(100, 0);
    EXPECT_TRUE(moved.Contains(Point(105, 5)));
    EXPECT_TRUE(a.Contains(Point(5, 5))); // copies are independent
    EXPECT_FALSE(moved.Contains(Point(5, 5)));
    EXPECT_TRUE(TRegion::Ellipse(Rect(0, 0, 10, 10)).Contains(Point(5, 5)));
    EXPECT_FALSE(TRegion::Ellipse(Rect(0, 0, 10, 10)).Contains(Point(0, 0)));
    EXPECT_TRUE(TRegion::Polygon({Point(0, 0), Point(10, 0), Point(0, 10)}).Contains(Point(2, 2)));
    // The slanted side runs along x + y = 10: (2, 2) sums to 4 and is inside, (8, 8) sums to 16
    // and is outside.
    EXPECT_FALSE(TRegion::Polygon({Point(0, 0), Point(10, 0), Point(0, 10)}).Contains(Point(8, 8)));
}

TEST_F(DrawingTest, ColourKeyedRegionLeavesOutTheMagentaPixels) {
    auto mask = Filled(6, 4, clFuchsia);
    mask->Canvas()->Brush()->SetColor(clBlack);
    mask->Canvas()->FillRect(Rect(1, 1, 3, 3));
    // A lone white pixel shows that any colour other than the key is kept, not just black.
    mask->Canvas()->SetPixel(5, 0, clWhite);
    const TRegion region = TRegion::FromImage(*mask, clFuchsia);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool kept = (x >= 1 && x < 3 && y >= 1 && y < 3) || (x == 5 && y == 0);
            EXPECT_EQ(region.Contains(Point(x, y)), kept) << x << "," << y;
        }
    // The left and bottom bounds come from the black square, the top and right ones from the pixel
    // at (5, 0).
    EXPECT_EQ(region.BoundingRect(), Rect(1, 0, 6, 3));
    // A bitmap without any size yields an empty region.
    EXPECT_TRUE(TRegion::FromImage(TBitmap(), clFuchsia).IsEmpty());
}

} // namespace
} // namespace ui
