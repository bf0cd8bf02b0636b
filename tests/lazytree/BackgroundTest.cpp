// The background picture behind the rows and below them, tiled or once.
#include "GoldenImage.h"
#include "StringTreeFixture.h"

namespace lazytree {
namespace {

// Colours hold red in the lowest byte and blue in the third.
constexpr ui::TColor kRed = 0x0000D0;
constexpr ui::TColor kMarker = 0xD00000;

class BackgroundTest : public test::StringTreeWidgetTest {
protected:
    void SetUp() override {
        StringTreeWidgetTest::SetUp();
        // Two rows leave most of the window empty, so one image shows the background behind rows
        // and below them.
        Fill(2);
        // 20 x 10, red with a blue top left pixel that marks where each copy starts.
        ui::TBitmap bitmap(20, 10, ui::pf32bit);
        bitmap.Canvas()->Brush()->SetColor(kRed);
        bitmap.Canvas()->FillRect({0, 0, 20, 10});
        bitmap.Canvas()->SetPixel(0, 0, kMarker);
        // Completes the drawing before the picture is given the bitmap.
        bitmap.Canvas()->Flush();
        picture.SetGraphic(&bitmap);
        tree.SetBackground(&picture);
        model().SetPaintOptions(model().Options().PaintOptions + TVTPaintOptions{toShowBackground});
    }
    // A member, because the tree is given its address and paints from it after SetUp has returned.
    ui::TPicture picture;
};

TEST_F(BackgroundTest, TilesStartAtTheOffsetsBehindRowsAndBelowThem) {
    tree.SetBackgroundOffsetX(3);
    tree.SetBackgroundOffsetY(2);
    const QImage image = Grab();
    // Copies start at x = 3 + 20n and y = 2 + 10n: 203 is 3 + 10 * 20 and 172 is 2 + 17 * 10.
    for (const auto& [x, y] : {std::pair{203, 2}, {223, 12}, {283, 32}, {203, 52}, {263, 172}})
        EXPECT_EQ(Pixel(image, x, y), kMarker) << x << "," << y;
    EXPECT_EQ(Pixel(image, 204, 3), kRed);
    // The tiling also runs up and left of the offsets: this copy starts at -17, -8, and the pixel
    // is its bottom right corner.
    EXPECT_EQ(Pixel(image, 2, 1), kRed) << "the tile before the offset";
    EXPECT_TRUE(test::MatchesGolden(image, "background-tiled"));
}

TEST_F(BackgroundTest, AStaticPictureStandsOnceAndStaysWhenTheTreeScrolls) {
    model().SetPaintOptions(model().Options().PaintOptions + TVTPaintOptions{toStaticBackground});
    tree.SetBackgroundOffsetX(200);
    tree.SetBackgroundOffsetY(30);
    Fill(30);
    QImage image = Grab();
    EXPECT_EQ(Pixel(image, 200, 30), kMarker);
    EXPECT_EQ(Pixel(image, 210, 35), kRed);
    // The single copy covers x 200 to 219 and y 30 to 39, so 225 lies outside it, as does 45
    // below.
    EXPECT_EQ(Pixel(image, 225, 35), test::kBack) << "right of the picture";
    EXPECT_EQ(Pixel(image, 210, 45), test::kBack) << "below it";
    EXPECT_TRUE(test::MatchesGolden(image, "background-static"));
    model().SetOffsetY(-40);
    image = Grab();
    EXPECT_EQ(Pixel(image, 200, 30), kMarker) << "the picture does not scroll";
    tree.SetBackgroundOffsetY(60);
    EXPECT_EQ(Pixel(Grab(), 200, 60), kMarker);
}

TEST_F(BackgroundTest, RightToLeftAStaticPictureStaysWhereverTheColumnsStand) {
    model().SetPaintOptions(model().Options().PaintOptions + TVTPaintOptions{toStaticBackground});
    tree.SetBackgroundOffsetX(200);
    tree.SetBackgroundOffsetY(30);
    AddColumns({u"Name", u"Type"}, 100);
    tree.SetBiDiMode(bdRightToLeft); // the columns keep to the right edge, 100 from the left
    EXPECT_EQ(Pixel(Grab(), 200, 30), kMarker);
    // Together the columns now take 400, more than the 300 of the window, so there is something to
    // scroll.
    tree.Header().Columns()[1].SetWidth(300);
    model().SetOffsetX(-50); // scrolled 50 left of the start
    // Without a real scroll the last check would pass for the wrong reason.
    ASSERT_EQ(model().EffectiveOffsetX(), 50);
    EXPECT_EQ(Pixel(Grab(), 200, 30), kMarker);
}

TEST_F(BackgroundTest, WithoutTheOptionTheTreeColourShows) {
    // The picture stays assigned; taking out the option alone must be enough to hide it.
    model().SetPaintOptions(model().Options().PaintOptions - TVTPaintOptions{toShowBackground});
    const QImage image = Grab();
    EXPECT_EQ(Pixel(image, 203, 2), test::kBack);
    EXPECT_EQ(Pixel(image, 250, 150), test::kBack);
}

} // namespace
} // namespace lazytree
