// The header as the tree paints it above its client area.
#include "GoldenImage.h"
#include "lazytree/control/LazyTreeHintWindow.h"
#include "platform/ui/controls/Timers.h"
#include "StringTreeFixture.h"

#include <QBackingStore>
#include <QCursor>

#include <functional>
#include <vector>

namespace lazytree {
namespace {

using test::kRow;
using ui::TColor;

// Fixture with two columns of 100 pixels, three nodes and a visible header. Most tests change a
// header setting, grab an image and read single pixels or the extent of one colour. The first
// section therefore covers x 0 to 99 and the second 100 to 199, and the numbers below rest on
// that.
class HeaderPaintTest : public test::StringTreeWidgetTest {
protected:
    // Adds hoVisible to the options already set, so the others stay in force. Tests add or take
    // away single options in the same way.
    void SetUp() override {
        StringTreeWidgetTest::SetUp();
        AddColumns({u"Name", u"Type"}, 100);
        Fill(3);
        header().SetOptions(header().Options() + TVTHeaderOptions{hoVisible});
    }
    TVTHeader& header() { return tree.Header(); }
    // The whole window: the header lies above the client area.
    QImage GrabWindow() {
        // The grab paints the widget anew, so a setting changed just before shows up without a
        // separate repaint. With the environment variable set, the image is also saved under the
        // test's name; a second grab in the same test overwrites the first.
        const QImage image = widget()->grab().toImage();
        if (const char* dir = std::getenv("LAZYTREE_TEST_PNG_DIR"))
            image.save(QString::fromUtf8(dir) + "/window_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
        return image;
    }
    // Turns header coordinates into those of a GrabWindow image. In client coordinates the same
    // header lies above zero, from minus its height up to 0, which is why the hint tests use a
    // negative y.
    int HeaderTop() { return tree.ClientRectInWindow().Top - header().Height(); }
};

using test::InkOf;
using test::TInk;

TEST_F(HeaderPaintTest, VisibleHeaderPushesTheClientAreaDown) {
    EXPECT_EQ(tree.ClientRectInWindow().Top, header().Height());
    // The 200 pixels of the window are shared: what the header takes, the rows lose.
    EXPECT_EQ(tree.ClientHeight(), 200 - header().Height());
    header().SetOptions(header().Options() - TVTHeaderOptions{hoVisible});
    EXPECT_EQ(tree.ClientRectInWindow().Top, 0);
}

TEST_F(HeaderPaintTest, XPStyleSectionsHaveTheirShadesAndDividers) {
    header().SetStyle(hsXPStyle);
    const QImage image = GrabWindow();
    const int bottom = HeaderTop() + header().Height();
    // x = 50 is the middle of the first section. The last three pixel rows are read one by one
    // because each has its own, darker shade.
    EXPECT_EQ(Pixel(image, 50, HeaderTop() + 2), ui::RGB(235, 234, 219));
    EXPECT_EQ(Pixel(image, 50, bottom - 3), ui::RGB(224, 222, 207));
    EXPECT_EQ(Pixel(image, 50, bottom - 2), ui::RGB(213, 210, 195));
    EXPECT_EQ(Pixel(image, 50, bottom - 1), ui::RGB(203, 199, 184));
    // The first section ends before x = 100, so 98 and 99 are its last two pixel columns: the dark
    // line of the divider and the light one beside it.
    EXPECT_EQ(Pixel(image, 98, HeaderTop() + 5), ui::RGB(199, 197, 178)) << "the divider at right - 2";
    EXPECT_EQ(Pixel(image, 99, HeaderTop() + 5), ui::clWhite);

    // Pressing the second section gives it a frame two pixels wide: x = 100 and 101 each have
    // their own shade, and 150 shows the face inside.
    header().SetDownColumn(1);
    const QImage pressed = GrabWindow();
    EXPECT_EQ(Pixel(pressed, 150, HeaderTop() + 8), ui::RGB(222, 223, 216));
    EXPECT_EQ(Pixel(pressed, 100, HeaderTop() + 8), ui::RGB(165, 165, 151)) << "the outer frame's left";
    EXPECT_EQ(Pixel(pressed, 101, HeaderTop() + 8), ui::RGB(193, 194, 184));
}

// Each step of an animated resize shows the header's sections where the rows are: the growing column's
// section as wide as the room it has so far, the one after it moved by as much. The window's backing
// store is read as the steps left it: a grab of the window would paint the header anew.
TEST_F(HeaderPaintTest, AnAnimatedResizeSlidesTheHeaderWithTheRows) {
    // Header and columns are both switched to owner drawing, so the handler below fills each
    // section with one flat colour. Without captions or dividers, the first pixel of the second
    // colour is the section's edge.
    header().SetOptions(header().Options() + TVTHeaderOptions{hoOwnerDraw});
    for (TColumnIndex column : {0, 1})
        header().Columns()[column].SetStyle(kOwnerDrawColumn);
    constexpr TColor kSections[] = {0x3030C0, 0xC03030};
    tree.OnHeaderDraw = [&](TBaseLazyTree&, ui::TCanvas& canvas, TColumnIndex column, const ui::TRect& r,
                            bool, bool, TVTDropMarkMode) {
        canvas.Brush()->SetColor(kSections[column]);
        canvas.FillRect(r);
    };
    // Where the second section starts in what the window shows.
    const auto shownEdge = [&] {
        // Reads one pixel row at half the header's height. The backing store belongs to the
        // top-level window, hence the mapping from the widget to it. The two failures stay apart
        // from a real edge: -2 when the store is no QImage, -1 when the second colour is not in
        // the row.
        QWidget* window = widget()->window();
        const auto* shown = dynamic_cast<const QImage*>(window->backingStore()->paintDevice());
        if (!shown) return -2;
        const QPoint at = widget()->mapTo(window, QPoint(0, HeaderTop() + header().Height() / 2));
        const QImage row = Keep(shown->copy(at.x(), at.y(), tree.ClientWidth(), 1));
        for (int x = 0; x < row.width(); ++x)
            if (Pixel(row, x, 0) == kSections[1]) return x;
        return -1;
    };
    // Until the window is exposed and painted there is nothing to read in the backing store. The
    // check for 100 confirms the starting point before the animation begins.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    tree.Update();
    ASSERT_EQ(shownEdge(), 100);
    // The header as shown after the first, the 16th and the last of 32 steps of 2 pixels, each 1 ms
    // apart; the width is written after the last.
    std::vector<int> edges;
    // Each step number serves as timer id and as interval in milliseconds, and is captured by
    // value because the loop variable is gone when the timer fires. The timer kills itself first,
    // so it adds one edge. The expected values are 100 + 2 * 1 = 102, 100 + 2 * 16 = 132 and 100 +
    // 2 * 32 = 164.
    for (uint32_t step : {1u, 16u, 32u})
        ui::Timers().SetTimer(&form, step, step, [&, step] {
            ui::Timers().KillTimer(&form, step);
            edges.push_back(shownEdge());
        });
    // The timers have to be set before this call, which returns when the animation is over: width
    // and edges are checked right after it. Growing from 100 to 164 in steps of 2 pixels gives the
    // 32 steps.
    header().Columns().AnimatedResize(0, 164);
    EXPECT_EQ(header().Columns()[0].Width(), 164);
    EXPECT_EQ(edges, (std::vector<int>{102, 132, 164}));
    tree.Update();
    EXPECT_EQ(shownEdge(), 164) << "and stays there with the new width";
}

// The target is filled with black first, so a pixel that is still black was not painted. The
// rectangle asks for x 100 to 200 of the header and the target point puts it at the same x, so 150
// must change while 50 and 250 must not.
TEST_F(HeaderPaintTest, ATargetOverOneSectionPaintsOnlyThatSection) {
    ui::TBitmap target(300, header().Height(), ui::pf32bit);
    target.Canvas()->Brush()->SetColor(ui::clBlack);
    target.Canvas()->FillRect({0, 0, 300, header().Height()});
    tree.PaintHeader(*target.Canvas(), {100, 0, 200, header().Height()}, {100, 0});
    // The drawing has to be flushed into the bitmap before its image is read.
    target.Canvas()->Flush();
    const QImage& image = target.Image();
    EXPECT_EQ(Pixel(image, 50, 8), ui::clBlack);
    EXPECT_EQ(Pixel(image, 250, 8), ui::clBlack);
    EXPECT_NE(Pixel(image, 150, 8), ui::clBlack);
}

TEST_F(HeaderPaintTest, CaptionsShortenAndDisabledOnesAreEmbossed) {
    header().Columns()[0].SetText(u"A caption far wider than its column");
    TVTColumnOptions options = header().Columns()[1].Options();
    header().Columns()[1].SetOptions(options - TVTColumnOptions{coEnabled});
    tree.Invalidate();
    const QImage image = GrabWindow();
    // Two pixels are left out on each side to keep the section's frame out of the colour counts.
    const ui::TRect first{2, HeaderTop() + 2, 98, HeaderTop() + header().Height() - 2};
    EXPECT_GT(CountColor(image, first, ui::ColorToRGB(tree.Font()->Color())), 0);
    // No text colour in the last six pixels, x 92 to 97, means the caption was shortened and not
    // just clipped at the section's edge.
    EXPECT_EQ(CountColor(image, {92, first.Top, 98, first.Bottom}, ui::ColorToRGB(tree.Font()->Color())), 0)
        << "the shortened caption keeps inside its section";
    // A disabled caption is drawn in a highlight and a shadow colour, so both must occur in the
    // second section.
    const ui::TRect second{102, first.Top, 198, first.Bottom};
    EXPECT_GT(CountColor(image, second, ui::ColorToRGB(ui::clBtnHighlight)), 0);
    EXPECT_GT(CountColor(image, second, ui::ColorToRGB(ui::clBtnShadow)), 0);
}

TEST_F(HeaderPaintTest, SortGlyphFollowsTheCaptionOfTheSortColumn) {
    header().SetOptions(header().Options() + TVTHeaderOptions{hoShowSortGlyphs});
    header().SetSortColumn(1);
    const QImage image = GrabWindow();
    const TColor glyph = ui::RGB(96, 96, 96);
    const ui::TRect second{102, HeaderTop() + 2, 198, HeaderTop() + header().Height() - 2};
    const TInk caption =
        InkOf(image, second, [this](TColor c) { return c == ui::ColorToRGB(tree.Font()->Color()); });
    // The glyph is told from the caption by its colour alone. InkOf gives a negative left when the
    // colour is missing, so the assertion below stops the test before positions are compared that
    // mean nothing.
    const TInk sort = InkOf(image, second, [glyph](TColor c) { return c == glyph; });
    ASSERT_GE(sort.left, 0);
    EXPECT_GT(sort.left, caption.right) << "after the caption";
    EXPECT_LT(sort.left, caption.right + 16) << "separated by the spacing";
    EXPECT_EQ(CountColor(image, {2, second.Top, 98, second.Bottom}, glyph), 0);
}

TEST_F(HeaderPaintTest, TheCaptionLayoutPlacesImageAndTextTogether) {
    // Four columns of 75: image left, right, above and below the caption; the last one centred.
    constexpr ui::TColor kGreen = 0x00A000;
    // A solid square without any fuchsia: the mask colour removes nothing and all 12 by 12 pixels
    // show as green.
    ui::TBitmap square(12, 12, ui::pf32bit);
    square.Canvas()->Brush()->SetColor(kGreen);
    square.Canvas()->FillRect({0, 0, 12, 12});
    ui::TCustomImageList glyphs{12, 12};
    glyphs.AddMasked(&square, ui::clFuchsia);
    tree.SetHeaderImages(&glyphs);
    header().Columns().Add();
    header().Columns().Add();
    const TVTHeaderColumnLayout layouts[] = {blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom};
    for (int i = 0; i < 4; ++i) {
        TLazyTreeColumn& column = header().Columns()[i];
        column.SetWidth(75);
        column.SetText(u"Ab");
        column.SetImageIndex(0);
        column.SetLayout(layouts[i]);
    }
    header().Columns()[3].SetCaptionAlignment(taCenter);
    header().SetOptions(header().Options() + TVTHeaderOptions{hoShowImages});
    // Tall enough for the image and a line of text on top of each other, as the third and fourth
    // layouts need.
    header().SetHeight(44);
    const QImage image = GrabHeader();
    const auto green = [](ui::TColor c) { return c == kGreen; };
    const auto text = [this](ui::TColor c) { return c == ui::ColorToRGB(tree.Font()->Color()); };
    // The section's inner part, two pixels in from each side; for i = 2 that is x 152 to 223. Here
    // y counts from the header's own top, so HeaderTop is not added.
    const auto section = [&](int i) { return ui::TRect{75 * i + 2, 2, 75 * i + 73, 42}; };
    TInk image0 = InkOf(image, section(0), green), text0 = InkOf(image, section(0), text);
    EXPECT_EQ(image0.left, 2 + 4) << "the margin, then the image";
    EXPECT_GT(text0.left, image0.right + 4) << "the spacing, then the caption";
    TInk image1 = InkOf(image, section(1), green), text1 = InkOf(image, section(1), text);
    EXPECT_LT(text1.right, image1.left) << "glyph right of the text";
    // The second section starts at 75; two pixels of frame and a margin of 4 put the text at 81,
    // and 2 more allow for the blank space beside a letter.
    EXPECT_LE(text1.left, 75 + 2 + 4 + 2);
    TInk image2 = InkOf(image, section(2), green), text2 = InkOf(image, section(2), text);
    EXPECT_LT(image2.bottom, text2.top) << "glyph above";
    // Together with the next check this says that image and caption overlap horizontally, so the
    // image stands above the text and not beside it.
    EXPECT_LT(image2.left, text2.right);
    EXPECT_GT(image2.right, text2.left) << "centred over the caption";
    TInk image3 = InkOf(image, section(3), green), text3 = InkOf(image, section(3), text);
    EXPECT_GT(image3.top, text3.bottom) << "glyph below";
    // The fourth section starts at 225 and half of its 75 pixels is 37, so its middle is 262.
    // Image and caption are measured as one group, from the leftmost to the rightmost of both.
    const int middle = 225 + 37;
    EXPECT_NEAR((std::min(image3.left, text3.left) + std::max(image3.right, text3.right)) / 2.0, middle, 3)
        << "the centred group";
    EXPECT_TRUE(test::MatchesGolden(image, "header-caption-layouts"));
}

TEST_F(HeaderPaintTest, AWrappedCaptionTakesSeveralLines) {
    TLazyTreeColumn& column = header().Columns()[0];
    column.SetText(u"Several words in a caption");
    column.SetOptions(column.Options() + TVTColumnOptions{coWrapCaption});
    header().SetHeight(48);
    const QImage image = GrabHeader();
    const TInk ink = InkOf(image, {2, 2, 98, 46},
                           [this](ui::TColor c) { return c == ui::ColorToRGB(tree.Font()->Color()); });
    // More than 16 pixels of ink height is taken as proof of a second line.
    EXPECT_GT(ink.bottom - ink.top, 16) << "more than one line";
    EXPECT_LT(ink.right, 98);
}

TEST_F(HeaderPaintTest, AColumnsHintShowsOverItsSectionWithTheOption) {
    Activate(); // hints are for an active window that shows them
    tree.SetShowHint(true);
    header().Columns()[1].SetHint(u"the type");
    ui::THintInfo info;
    // x = 150 lies in the second column and y = -5 in the header.
    info.CursorPos = {150, -5};
    // The message carries the address of info, and the tree writes its answer there. A result of 0
    // means that the hint may show, any other that it is refused. The same info serves all three
    // requests, with only the cursor position changed.
    const auto ask = [&] { return tree.Perform(ui::CM_HINTSHOW, 0, reinterpret_cast<intptr_t>(&info)); };
    ask();
    EXPECT_NE(info.HintStr, "the type") << "not without hoShowHint";
    header().SetOptions(header().Options() + TVTHeaderOptions{hoShowHint});
    EXPECT_EQ(ask(), 0);
    EXPECT_EQ(info.HintStr, "the type");
    EXPECT_EQ(info.CursorRect, (ui::TRect{100, -header().Height(), 200, 0})) << "valid over the section";
    // A granted hint sets tsHint, and the refused request that follows must take it away again.
    EXPECT_TRUE(model().TreeStates().Contains(tsHint));
    info.CursorPos = {50, -5}; // a column without a hint
    EXPECT_NE(ask(), 0);
    EXPECT_FALSE(model().TreeStates().Contains(tsHint));

    tree.SetHintMode(hmTooltip);
    int pause = 500;
    // The pause is passed by address too; the tree overwrites the 500 when it wants another delay.
    tree.Perform(ui::CM_HINTSHOWPAUSE, 0, reinterpret_cast<intptr_t>(&pause));
    EXPECT_EQ(pause, 0) << "tooltips come at once";
}

// Once a hint window went, moving on to another column's hint in the header is not kept waiting.
TEST_F(HeaderPaintTest, AHeaderHintComesAtOnceAfterAHintWentAway) {
    header().SetOptions(header().Options() + TVTHeaderOptions{hoShowHint});
    // The pause message carries no position, so the real cursor is moved to the place first, in
    // screen coordinates. Each call starts from 500, so getting 500 back means the normal wait.
    const auto pauseAt = [&](int x, int y) {
        const ui::TPoint screen = tree.ClientToScreen({x, y});
        QCursor::setPos(screen.X, screen.Y);
        int pause = 500;
        tree.Perform(ui::CM_HINTSHOWPAUSE, 0, reinterpret_cast<intptr_t>(&pause));
        return pause;
    };
    {
        TLazyTreeHintWindow shown(nullptr); // a new hint window: none went since
        EXPECT_EQ(pauseAt(150, -5), 500);
    }
    CancelHintAnimation(); // as a hint window that goes does
    EXPECT_EQ(pauseAt(150, -5), 0);
    EXPECT_EQ(pauseAt(150, 5), 500) << "over the nodes a hint waits";
    header().SetOptions(header().Options() - TVTHeaderOptions{hoShowHint});
    EXPECT_EQ(pauseAt(150, -5), 500) << "not without header hints";
    // Creating a hint window clears what CancelHintAnimation left behind, so that a test run later
    // does not start with it.
    TLazyTreeHintWindow next(nullptr);
}

TEST_F(HeaderPaintTest, CaptionsUseTheHeadersFontUnlessItFollowsTheTree) {
    header().SetHeight(30);
    // Grabs the header on each call, so the height belongs to the font set at that moment. Pixels
    // are matched by the colour of the tree's font, which works while the header's font has the
    // same colour.
    const auto captionHeight = [this] {
        const TInk ink = InkOf(GrabHeader(), {2, 2, 98, 28},
                               [this](TColor c) { return c == ui::ColorToRGB(tree.Font()->Color()); });
        return ink.bottom - ink.top;
    };
    const int normal = captionHeight();
    // A larger size on the header's own font must show at once; turning on the parent font
    // afterwards must bring back exactly the first height, although the size of 16 was set.
    header().Font().SetSize(16);
    EXPECT_GT(captionHeight(), normal + 3);
    header().SetParentFont(true);
    EXPECT_EQ(captionHeight(), normal) << "the tree's font";
}

} // namespace
} // namespace lazytree
