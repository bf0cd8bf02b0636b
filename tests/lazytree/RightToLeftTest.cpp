// Right-to-left layout: cells laid out from the right, columns kept to the right edge, the header
// mirrored, scrolling that starts at the right end, and hit tests that follow.
#include "StringTreeFixture.h"
#include "support/Screenshots.h"

#include "platform/ui/messages/KeyCodes.h"

#include <QMouseEvent>

namespace lazytree {
namespace {

using test::kBack;
using test::kFocusedSelection;
using test::kLines;
using test::kRow;
using ui::TColor;

class RightToLeftTest : public test::StringTreeWidgetTest {
protected:
    // The rightmost column of a row band that holds anything but the background and the selection.
    static int LastInk(const QImage& image, int top, int bottom) {
        for (int x = image.width() - 1; x >= 0; --x)
            for (int y = top; y < bottom; ++y)
                if (const TColor c = Pixel(image, x, y); c != kBack && c != kFocusedSelection) return x;
        return -1;
    }
    TVTNodeHitPositions HitAt(int x, int y) { return tree.HitTestAt(x, y).HitPositions; }
    // The rightmost pixel of the header's caption text between two client x positions; -1 for none.
    int CaptionInk(const QImage& header, int left, int right) {
        int last = -1;
        for (int x = std::max(left, 0); x < std::min(right, header.width()); ++x)
            for (int y = 3; y < header.height() - 3; ++y)
                if (Pixel(header, x, y) == ui::ColorToRGB(tree.Font()->Color())) last = x;
        return last;
    }
};

TEST_F(RightToLeftTest, RowsWithoutColumnsGrowFromTheRightEdge) {
    Fill(2, 2);
    model().ToggleNode(Top(0));
    tree.SetBiDiMode(bdRightToLeft);
    const int width = tree.ClientWidth();
    const QImage image = Grab();
    // The button mirrors into the rightmost indentation cell: its frame from width - 14 to width - 6.
    EXPECT_EQ(Pixel(image, width - 14, 5), kLines);
    EXPECT_EQ(Pixel(image, width - 6, 13), kLines);
    EXPECT_EQ(Pixel(image, 5, 5), kBack) << "nothing left where the button stands left to right";
    // The child's vertical line runs down the middle of that cell.
    int dots = 0;
    for (int y = kRow; y < 2 * kRow; ++y)
        dots += Pixel(image, width - 9, y) == kLines;
    EXPECT_EQ(dots, kRow / 2);
    // The texts stand right-aligned before the indentation: the child's one level further in.
    const int topText = LastInk(image.copy(0, 0, width - 18, kRow), 0, kRow);
    const int childText = LastInk(image.copy(0, 0, width - 36, 2 * kRow), kRow, 2 * kRow);
    EXPECT_GT(topText, width - 30);
    EXPECT_GT(childText, width - 48);
    EXPECT_LT(childText, width - 36);
    EXPECT_GT(FirstInk(image, 0, kRow), width - 100);

    // The text's rectangle (for the editor) follows: right-aligned before the indentation and margin.
    const TTreeRect text = model().GetDisplayRect(Top(0), NoColumn, true);
    EXPECT_EQ(text.Right, width - 22);
    EXPECT_GT(text.Left, width / 2);

    // Hit tests measure from the right as well.
    EXPECT_TRUE(HitAt(width - 10, 8).Contains(nhOnButton));
    EXPECT_TRUE(HitAt(width - 30, 8).Contains(nhOnText));
    EXPECT_TRUE(HitAt(20, 8).Contains(nhLeftOfText));
    EXPECT_FALSE(HitAt(10, 8).Contains(nhOnButton));

    tree.SetBiDiMode(bdLeftToRight);
    EXPECT_EQ(Pixel(Grab(), 5, 5), kLines);
    EXPECT_TRUE(HitAt(10, 8).Contains(nhOnButton));
}

TEST_F(RightToLeftTest, ImagesStandRightOfTheTextBeforeTheIndentation) {
    constexpr TColor kImage = 0x00C000;
    ShowImage(kImage);
    tree.OnGetImageIndex = [](TBaseLazyTree&, PLazyNode, TVTImageKind, TColumnIndex, bool&, int& index) {
        index = 0;
    };
    Fill(1);
    tree.SetBiDiMode(bdRightToLeft);
    const int width = tree.ClientWidth();
    const QImage image = Grab();
    // Indent 18 and margin 4 from the right: the image covers width - 38 to width - 23.
    EXPECT_EQ(Pixel(image, width - 23, 1), kImage);
    EXPECT_EQ(Pixel(image, width - 38, 16), kImage);
    EXPECT_EQ(Pixel(image, width - 39, 8), kBack) << "the gap of 2 before the text";
    EXPECT_LT(LastInk(image.copy(0, 0, width - 39, kRow), 0, kRow), width - 40);
    EXPECT_EQ(HitAt(width - 30, 8), (TVTNodeHitPositions{nhOnNode, nhOnNormalImage}));
    EXPECT_TRUE(HitAt(width - 50, 8).Contains(nhOnText));
}

class RightToLeftColumnsTest : public RightToLeftTest {
protected:
    void SetUp() override {
        RightToLeftTest::SetUp();
        AddColumns({u"Name", u"Type"}, 100);
        Fill(3, 1);
        header().SetOptions(header().Options() + TVTHeaderOptions{hoVisible});
        tree.SetBiDiMode(bdRightToLeft);
    }
    TVTHeader& header() { return tree.Header(); }
    void HeaderMouse(QEvent::Type type, int x) {
        const QPoint local = InWindow(x, 8 - header().Height());
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, widget()->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget(), &event);
    }
};

TEST_F(RightToLeftColumnsTest, ColumnsKeepToTheRightAndTheirCellsAreMirrored) {
    ASSERT_EQ(tree.ClientWidth(), 300);
    EXPECT_EQ(tree.RTLOffset(), 100);
    EXPECT_EQ(header().Columns()[0].Look().BiDiMode, bdRightToLeft) << "the columns follow the tree";
    const QImage image = Grab();
    // The main column spans 100 to 200: its button stands at its right edge.
    EXPECT_EQ(Pixel(image, 200 - 14, 5), kLines);
    EXPECT_EQ(CountColor(image, {0, 0, 100, 3 * kRow}, kBack), 100 * 3 * kRow)
        << "nothing left of the columns";
    EXPECT_GT(LastInk(image.copy(0, 0, 200 - 18, kRow), 0, kRow), 150) << "the name right-aligned";
    EXPECT_GT(LastInk(image.copy(0, 0, 300, kRow), 0, kRow), 250) << "the type right-aligned";

    EXPECT_EQ(tree.HitTestAt(50, 5).HitPositions, (TVTNodeHitPositions{nhNowhere}));
    EXPECT_EQ(tree.HitTestAt(150, 5).HitColumn, 0);
    EXPECT_EQ(tree.HitTestAt(250, 5).HitColumn, 1);
    EXPECT_TRUE(tree.HitTestAt(190, 5).HitPositions.Contains(nhOnButton));

    // A column of its own mind stays left to right inside the mirrored layout.
    header().Columns()[1].SetBiDiMode(bdLeftToRight);
    header().Columns()[1].SetOptions(header().Columns()[1].Options() - TVTColumnOptions{coParentBidiMode});
    tree.Invalidate();
    EXPECT_LT(FirstInk(Grab(), 0, kRow, 200), 215);
}

TEST_F(RightToLeftColumnsTest, APrintedCopyKeepsTheColumnsToTheRight) {
    ui::TBitmap bitmap(300, tree.ClientHeight(), ui::pf32bit);
    tree.Perform(ui::WM_PRINTCLIENT, reinterpret_cast<uintptr_t>(bitmap.Canvas()), 0);
    EXPECT_EQ(bitmap.Canvas()->Pixel(200 - 14, 5), kLines) << "the main column's button as on the screen";
    EXPECT_EQ(bitmap.Canvas()->Pixel(100 - 14, 5), kBack);
}

TEST_F(RightToLeftColumnsTest, AutoBidiOrderingReversesTheColumns) {
    TVTAutoOptions options = tree.Tree().Options().AutoOptions;
    options.Include(toAutoBidiColumnOrdering);
    tree.Tree().SetAutoOptions(options);
    tree.SetBiDiMode(bdLeftToRight);
    tree.SetBiDiMode(bdRightToLeft);
    EXPECT_EQ(header().Columns().ColumnFromPosition(0), 1);
    EXPECT_EQ(tree.HitTestAt(150, 5).HitColumn, 1);
    EXPECT_EQ(tree.HitTestAt(250, 5).HitColumn, 0);
    EXPECT_EQ(Pixel(Grab(), 300 - 14, 5), kLines) << "the main column is now the rightmost";
    tree.SetBiDiMode(bdLeftToRight);
    EXPECT_EQ(header().Columns().ColumnFromPosition(0), 0);
}

TEST_F(RightToLeftColumnsTest, HeaderIsMirroredAndSizedFromTheLeftEdge) {
    const QImage image = GrabHeader();
    const int height = header().Height();
    // Sections start at the offset; the area left of them is the header's background.
    EXPECT_EQ(CountColor(image, {0, 0, 98, height}, ui::ColorToRGB(header().Background())), 98 * height);
    // Captions are right-aligned in their sections.
    EXPECT_GT(CaptionInk(image, 100, 200), 180);
    EXPECT_EQ(CaptionInk(image, 100, 150), -1);

    // The sizing edge of a column is its left one: pulling it left widens the column.
    HeaderMouse(QEvent::MouseButtonPress, 100);
    HeaderMouse(QEvent::MouseMove, 80);
    HeaderMouse(QEvent::MouseButtonRelease, 80);
    EXPECT_EQ(header().Columns()[0].Width(), 120);
    EXPECT_EQ(tree.RTLOffset(), 80);
}

// Three columns of 200 in a client area of 300: the view starts at the right end, 300 pixels from the
// left one.
class RightToLeftScrollTest : public RightToLeftColumnsTest {
protected:
    void SetUp() override {
        RightToLeftTest::SetUp();
        AddColumns({u"Name", u"Type", u"Size"}, 200);
        Fill(3, 1);
        header().SetOptions(header().Options() + TVTHeaderOptions{hoVisible});
        tree.SetBiDiMode(bdRightToLeft);
        ASSERT_EQ(tree.ClientWidth(), 300);
        ASSERT_EQ(model().RangeX(), 600);
    }
    int Effective() { return model().EffectiveOffsetX(); }
    int BarPosition() { return tree.GetScrollInfo(ui::SB_HORZ).pos; }
};

TEST_F(RightToLeftScrollTest, CellsHeaderAndHitsFollowTheOffsetFromTheRightEnd) {
    const struct {
        int offset;
        int effective; // how far the view's left edge is from the columns' left end
    } cases[] = {{0, 300}, {-120, 180}, {-300, 0}, {-1000, 0}, {50, 300}, {-50, 250}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        model().SetOffsetX(c.offset);
        ASSERT_EQ(Effective(), c.effective);
        EXPECT_EQ(model().OffsetX(), c.effective - 300);
        EXPECT_EQ(BarPosition(), c.effective) << "the thumb stands where the view is";
        const QImage rows = Grab();
        const QImage band = GrabHeader();
        for (TColumnIndex column = 0; column < 3; ++column) {
            const int left = 200 * column - c.effective;
            EXPECT_EQ(header().Columns().ClientLeft(column), left);
            EXPECT_EQ(model().GetDisplayRect(Top(0), column, false).Left, left);
            // A caption stands at the right of its section, as far as the section is in view.
            const int right = left + 200;
            if (right > 30 && right <= 300) {
                EXPECT_GT(CaptionInk(band, left, right), right - 20) << column;
            } else if (right > 300) {
                EXPECT_EQ(CaptionInk(band, std::max(left, 0), right - 60), -1) << column;
            }
        }
        for (int x : {5, 150, 295})
            EXPECT_EQ(tree.HitTestAt(x, 5).HitColumn, (x + c.effective) / 200) << x;
        // The main column's button stands at its right edge.
        const int button = 200 - c.effective - 14;
        if (button >= 0) {
            EXPECT_EQ(Pixel(rows, button, 5), kLines);
            EXPECT_TRUE(HitAt(button + 4, 8).Contains(nhOnButton));
        }
    }
}

TEST_F(RightToLeftScrollTest, BarKeysWheelAndColumnsMoveTheViewTheWayTheyPoint) {
    EXPECT_EQ(Effective(), 300);
    const auto bar = [&](int code) {
        tree.Perform(ui::WM_HSCROLL, static_cast<uintptr_t>(code));
        return Effective();
    };
    EXPECT_EQ(bar(ui::SB_LINEUP), 280);
    EXPECT_EQ(model().OffsetX(), -20);
    EXPECT_EQ(bar(ui::SB_PAGEUP), 0);
    EXPECT_EQ(bar(ui::SB_LINEDOWN), 20);
    EXPECT_EQ(bar(ui::SB_BOTTOM), 300);
    EXPECT_EQ(bar(ui::SB_TOP), 0);
    EXPECT_EQ(bar(ui::SB_PAGEDOWN), 300);

    const ui::TShiftState ctrl{ui::ssCtrl};
    tree.HandleKeyDown(ui::VK_LEFT, ctrl);
    EXPECT_EQ(Effective(), 100);
    tree.HandleKeyDown(ui::VK_RIGHT, ctrl);
    EXPECT_EQ(Effective(), 300);
    tree.HandleKeyDown(ui::VK_END, ctrl);
    EXPECT_EQ(Effective(), 0) << "the far end";
    tree.HandleKeyDown(ui::VK_HOME, ctrl);
    EXPECT_EQ(Effective(), 300) << "the start, where the columns end";

    Wheel(120, Qt::ShiftModifier);
    EXPECT_EQ(Effective(), 0);
    Wheel(-120, Qt::ShiftModifier);
    EXPECT_EQ(Effective(), 300);

    EXPECT_TRUE(tree.ScrollColumnIntoView(0, false));
    EXPECT_EQ(Effective(), 0);
    EXPECT_TRUE(tree.ScrollColumnIntoView(2, false));
    EXPECT_EQ(Effective(), 300);
    EXPECT_TRUE(tree.ScrollColumnIntoView(1, true));
    EXPECT_EQ(Effective(), 150);
}

TEST_F(RightToLeftScrollTest, ColumnsSizeFromTheirLeftEdgeWhileScrolled) {
    model().SetOffsetX(-120); // Type spans 20 to 220
    HeaderMouse(QEvent::MouseButtonPress, 20);
    HeaderMouse(QEvent::MouseMove, 0);
    HeaderMouse(QEvent::MouseButtonRelease, 0);
    EXPECT_EQ(header().Columns()[1].Width(), 220);
    EXPECT_EQ(header().Columns().ClientLeft(1), 0);
    EXPECT_EQ(header().Columns().ClientLeft(2), 220) << "what lies right of it stays";
    EXPECT_EQ(BarPosition(), Effective());
}

TEST_F(RightToLeftScrollTest, ChangingTheLayoutKeepsTheOffsetFromTheOtherEnd) {
    model().SetOffsetX(-100);
    EXPECT_EQ(Effective(), 200);
    tree.SetBiDiMode(bdLeftToRight);
    EXPECT_EQ(Effective(), 100);
    EXPECT_EQ(BarPosition(), 100);
    EXPECT_EQ(tree.HitTestAt(5, 5).HitColumn, 0);
    tree.SetBiDiMode(bdRightToLeft);
    EXPECT_EQ(BarPosition(), 200);
    EXPECT_EQ(tree.HitTestAt(5, 5).HitColumn, 1);
}

// A look at a scrolled right-to-left tree with its header, tree lines and scroll bar.
TEST_F(RightToLeftScrollTest, ScrolledPicture) {
    model().ToggleNode(Top(0));
    model().SetOffsetX(-120); // Name ends at 20, Type spans 20 to 220, Size starts at 220
    widget()->grab().save(testsupport::ScreenshotPath("lazytree-right-to-left-scrolled.png"));
    const QImage rows = Grab();
    EXPECT_EQ(Pixel(rows, 6, 5), kLines) << "the button at the main column's right edge";
    int dots = 0;
    for (int y = kRow; y < 2 * kRow; ++y)
        dots += Pixel(rows, 11, y) == kLines;
    EXPECT_EQ(dots, kRow / 2) << "the child's line";
    EXPECT_GT(LastInk(rows.copy(0, 0, 220, kRow), 0, kRow), 190) << "Type's text at its right";
    EXPECT_EQ(LastInk(rows.copy(220, 0, 80, kRow), 0, kRow), -1) << "Size's text lies beyond the edge";
    const QImage band = GrabHeader();
    EXPECT_GT(CaptionInk(band, 20, 220), 190);
    EXPECT_EQ(CaptionInk(band, 220, 300), -1);
    EXPECT_TRUE(tree.ScrollBarVisible(ui::SB_HORZ));
}

} // namespace
} // namespace lazytree
