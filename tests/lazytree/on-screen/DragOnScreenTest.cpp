// The drag of nodes as a user sees it: trees on a real X display, the mouse driven through the X
// server by xdotool, the screen photographed while the button is held. drag.sh starts the display;
// the photographs go to LAZYTREE_SHOTS.
#include "lazytree/trees/LazyStringTree.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/dragdrop/DragManager.h"
#include "support/UiTest.h"

#include <QDrag>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace lazytree {
namespace {

constexpr int kRow = 18;
constexpr ui::TColor kBack = 0xFFFFFF;
// The picture's size: centred on the press, the row's label under it.
constexpr int kWidth = 100, kHeight = 36;

// Two trees of five rows side by side, 200 x 220 each, in a window at (60, 60) of the screen. Every
// drag is allowed, every drop accepted and counted.
class DragOnScreenTest : public uitest::UiTest {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs on a real display: drag.sh starts one";
        form.SetBounds(60, 60, 400, 220);
        Prepare(left, 0, 10);
        Prepare(right, 200, 20);
        form.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
        QTest::qWait(200);
    }
    void TearDown() override {
        Pointer({"mouseup", "1"});
        QTest::qWait(50);
    }

    void Prepare(TLazyStringTree& tree, int x, int first) {
        tree.SetParent(&form);
        tree.SetBounds(x, 0, 200, 220);
        tree.SetColor(kBack);
        tree.SetDragWidth(kWidth);
        tree.SetDragHeight(kHeight);
        tree.OnGetText = [first](TCustomLazyStringTree&, PLazyNode node, TColumnIndex, TVSTTextType,
                                 std::u16string& text) {
            text = rtl::Utf8ToUtf16("Row " + std::to_string(first + static_cast<int>(node->Index)));
        };
        tree.OnDragAllowed = [](TBaseLazyTree&, PLazyNode, TColumnIndex, bool& allowed) { allowed = true; };
        tree.OnDragOver = [](TBaseLazyTree&, ui::TObject*, ui::TShiftState, ui::TDragState, ui::TPoint,
                             TDropMode, uint32_t&, bool& accept) { accept = true; };
        tree.OnDragDrop = [this](TBaseLazyTree&, ui::TObject*, ui::TShiftState, ui::TPoint, uint32_t&,
                                 TDropMode) { ++drops; };
        tree.Tree().SetRootNodeCount(5);
    }

    // Moves or presses the real mouse: the X server sends the events as for a user's hand.
    static void Pointer(const QStringList& arguments) {
        ASSERT_EQ(QProcess::execute("xdotool", arguments), 0) << arguments.join(' ').toStdString();
    }
    static void MoveTo(ui::TPoint screen) {
        Pointer({"mousemove", QString::number(screen.X), QString::number(screen.Y)});
    }
    // The whole screen as it shows now; its part with the window and the point outside it is kept in
    // LAZYTREE_SHOTS.
    static QImage Shot(const char* name) {
        QImage shot =
            QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        if (const char* dir = std::getenv("LAZYTREE_SHOTS"))
            shot.copy(0, 0, 800, 600).save(QString::fromUtf8(dir) + "/" + name + ".png");
        return shot;
    }
    // How many pixels of the drag image the screen `seen` shows as its picture laid over `under` (a
    // screen point's colour without the image), with the picture's alpha and the image's opacity.
    template <typename Under>
    static int Blended(const TVTDragImage& image, const QImage& seen, Under under) {
        const ui::TRect r = image.ImageRect();
        const QImage& picture = image.Window().Picture().Image();
        const double opacity = image.Window().Opacity() / 255.0;
        int blended = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb pixel = picture.pixel(x, y);
                const QRgb back = under(QPoint(r.Left + x, r.Top + y));
                const double a = qAlpha(pixel) / 255.0 * opacity;
                const auto mix = [a](int p, int u) { return static_cast<int>(p * a + u * (1 - a) + 0.5); };
                const QRgb expected = qRgb(mix(qRed(pixel), qRed(back)), mix(qGreen(pixel), qGreen(back)),
                                           mix(qBlue(pixel), qBlue(back)));
                blended += Near(seen.pixel(r.Left + x, r.Top + y), expected, 6);
            }
        return blended;
    }
    static bool Near(QRgb a, QRgb b, int tolerance) {
        return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
               std::abs(qBlue(a) - qBlue(b)) <= tolerance;
    }

    ui::TWinControl form{nullptr};
    TLazyStringTree left{nullptr}, right{nullptr};
    int drops = 0;
};

// The rows' picture follows the mouse, laid over the screen with its own alpha and the image's
// transparency: where the picture is clear the tree shows through unchanged.
TEST_F(DragOnScreenTest, TheDraggedRowFollowsTheMouseTranslucentUntilTheDrop) {
    const QImage before = Shot("before-drag");
    const ui::TPoint press = left.ClientToScreen({kWidth / 2, kRow + 9});
    // Over the right tree's empty part, where no row lights up as the drop target.
    const ui::TPoint over = right.ClientToScreen({100, 160});
    MoveTo(press);
    Pointer({"mousedown", "1"});
    QTest::qWait(50);
    MoveTo({press.X + 20, press.Y});
    MoveTo(over);
    const TVTDragImage& image = left.DragImage();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return image.Visible() && image.ImageRect().Left == over.X - kWidth / 2; }, 3000));
    QTest::qWait(300);
    const QImage during = Shot("during-drag");

    // Centred on the mouse.
    const ui::TRect r = image.ImageRect();
    ASSERT_EQ(
        r, (ui::TRect{over.X - kWidth / 2, over.Y - kHeight / 2, over.X + kWidth / 2, over.Y + kHeight / 2}));
    const QImage& picture = image.Window().Picture().Image();
    int shown = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            shown += !Near(during.pixel(r.Left + x, r.Top + y), before.pixel(r.Left + x, r.Top + y), 10);
    const int blended = Blended(image, during, [&](QPoint p) { return before.pixel(p); });
    EXPECT_GE(blended, picture.width() * picture.height() * 98 / 100)
        << "the picture over the tree, translucent";
    EXPECT_GE(shown, picture.width() * kRow / 4) << "the row's highlight shows";
    // Under the mouse the highlight is mixed with the white tree: neither the one nor the other.
    const QRgb centre = during.pixel(over.X, over.Y);
    EXPECT_FALSE(Near(centre, picture.pixel(kWidth / 2, kHeight / 2), 10));
    EXPECT_FALSE(Near(centre, qRgb(255, 255, 255), 10));
    EXPECT_TRUE(Near(during.pixel(r.Left - 5, r.Top - 5), before.pixel(r.Left - 5, r.Top - 5), 0));

    // Moved with the mouse.
    MoveTo({over.X + 30, over.Y - 40});
    ASSERT_TRUE(QTest::qWaitFor([&] { return image.ImageRect().Left == over.X + 30 - kWidth / 2; }, 3000));
    EXPECT_EQ(image.ImageRect().Top, over.Y - 40 - kHeight / 2);

    // Over a row of the right tree, beside its label, which shows the drop mark under it: the picture
    // blends the rows as they are painted now.
    const ui::TPoint row = right.ClientToScreen({kWidth / 2 + 30, 2 * kRow + 9});
    MoveTo(row);
    ASSERT_TRUE(QTest::qWaitFor([&] { return image.ImageRect().Left == row.X - kWidth / 2; }, 3000));
    ASSERT_EQ(right.DropTargetNode(), right.Tree().GetFirst()->NextSibling->NextSibling);
    QTest::qWait(300);
    const QImage overRow = Shot("over-a-row");
    const QImage rows = right.Widget()->grab().toImage();
    const QPoint origin = right.Widget()->mapToGlobal(QPoint(0, 0));
    const auto now = [&](QPoint p) { return rows.pixel(p - origin); };
    int marked = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const QPoint p(row.X - kWidth / 2 + x, row.Y - kHeight / 2 + y);
            marked += now(p) != before.pixel(p);
        }
    EXPECT_GT(marked, kWidth) << "the drop mark under the picture";
    EXPECT_GE(Blended(image, overRow, now), kWidth * kHeight * 98 / 100);

    Pointer({"mouseup", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return drops == 1; }, 3000));
    EXPECT_FALSE(image.Visible());
    QTest::qWait(200);
    const QImage after = Shot("after-drop");
    EXPECT_TRUE(Near(after.pixel(over.X, over.Y), before.pixel(over.X, over.Y), 0)) << "the picture went";
}

// Beyond the program's windows the drag goes on as the desktop's, which shows the same picture at the
// same place under the mouse.
TEST_F(DragOnScreenTest, TheDesktopsDragShowsTheRowsPictureBeyondTheProgram) {
    const ui::TPoint press = left.ClientToScreen({kWidth / 2, kRow + 9});
    const ui::TPoint outside{700, 500};
    const QImage before = Shot("before-desktop-drag");
    // The desktop's drag runs its own loop until the button is released: photographed from there.
    QImage during;
    QPoint hotSpot;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const auto* drag = left.Widget()->findChild<QDrag*>();
        if (!drag || QCursor::pos() != QPoint(outside.X, outside.Y)) return;
        watch.stop();
        hotSpot = drag->hotSpot();
        QTest::qWait(300);
        during = Shot("desktop-drag");
        Pointer({"mouseup", "1"});
    });
    watch.start();
    MoveTo(press);
    Pointer({"mousedown", "1"});
    QTest::qWait(50);
    MoveTo({press.X + 20, press.Y});
    ASSERT_TRUE(QTest::qWaitFor([&] { return left.DragImage().Visible(); }, 3000));
    const QImage picture = left.DragImage().Picture().Image().copy();
    MoveTo(outside);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !during.isNull() && !ui::DragActive(); }, 5000));
    EXPECT_FALSE(left.IsDragInProgress());
    EXPECT_EQ(drops, 0);

    ASSERT_EQ(hotSpot, QPoint(kWidth / 2, kHeight / 2));
    const QPoint corner = QPoint(outside.X, outside.Y) - hotSpot;
    // The row's opaque middle shows as the tree painted it (the clear rest is the desktop's business:
    // translucent with a compositing window manager, on white without one). Around it the screen is
    // as it was.
    int same = 0, opaque = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            if (qAlpha(pixel) < 255) continue;
            ++opaque;
            same += Near(during.pixel(corner.x() + x, corner.y() + y), pixel, 10);
        }
    EXPECT_GT(opaque, 0);
    EXPECT_EQ(same, opaque);
    for (const QPoint& p :
         {corner - QPoint(3, 3), corner + QPoint(picture.width() + 3, picture.height() + 3)})
        EXPECT_EQ(during.pixel(p), before.pixel(p));
}

// A dragged header column's picture is a window of its own: taken above and beside the tree, clear of
// the program's window, the screen shows the whole section laid over the desktop.
TEST_F(DragOnScreenTest, ADraggedHeaderColumnShowsWholeBeyondTheTreesEdges) {
    for (const char16_t* caption : {u"Name", u"Size"}) {
        TLazyTreeColumn& column = left.Header().Columns().Add();
        column.SetWidth(100);
        column.SetText(caption);
    }
    left.Header().SetOptions(left.Header().Options() + TVTHeaderOptions{hoVisible});
    QTest::qWait(200);
    const int height = left.Header().Height();
    const QImage before = Shot("before-column-drag");
    const ui::TPoint press = left.ClientToScreen({50, -height / 2});
    const ui::TPoint away{press.X - 45, press.Y - 60};
    MoveTo(press);
    Pointer({"mousedown", "1"});
    QTest::qWait(50);
    const ui::TPoint start{press.X - 20, press.Y};
    MoveTo(start);
    const TVTDragImage& image = left.HeaderDragImage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return image.Visible(); }, 3000));
    const ui::TRect section = image.ImageRect();
    ASSERT_EQ(section.Width(), 100);
    MoveTo(away);
    const ui::TRect r = ui::OffsetRect(section, away.X - start.X, away.Y - start.Y);
    ASSERT_TRUE(QTest::qWaitFor([&] { return image.ImageRect() == r; }, 3000));
    QTest::qWait(300);
    const QImage during = Shot("column-beyond-the-tree");

    const ui::TPoint form = left.ClientToScreen({0, -height});
    ASSERT_LT(r.Left, form.X) << "past the tree's left edge";
    ASSERT_LT(r.Bottom, form.Y) << "above the tree";
    EXPECT_EQ(Blended(image, during, [&](QPoint p) { return before.pixel(p); }), r.Width() * r.Height())
        << "the whole section, translucent";
    int changed = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            changed += !Near(during.pixel(x, y), before.pixel(x, y), 10);
    EXPECT_GT(changed, r.Width() * r.Height() / 2) << "the picture shows";

    Pointer({"mouseup", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !image.Visible(); }, 3000));
}

} // namespace
} // namespace lazytree
