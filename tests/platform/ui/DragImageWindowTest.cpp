/*
 * Checks the translucent picture window of a drag on a live form: it is placed at a screen point,
 * moved and hidden, its bounds are empty while hidden, and the search for a drop target looks
 * straight through it.
 */
#include "platform/ui/dragdrop/DragImageWindow.h"
#include "platform/ui/widgets/Panels.h"
#include "platform/ui/windows/Forms.h"

#include "support/UiTest.h"

#include <QImage>

#include <gtest/gtest.h>

namespace ui {
namespace {

class DragImageWindowTest : public uitest::UiTest {};

TEST_F(DragImageWindowTest, ThePictureShowsWhereAskedFollowsAndLetsTheMouseReachWhatLiesUnder) {
    TForm form(nullptr);
    form.SetBounds(100, 100, 300, 200);
    TPanel panel(&form);
    panel.SetParent(&form);
    panel.SetBounds(0, 0, 300, 200);
    form.Show();
    const TPoint corner = panel.ClientToScreen({10, 10});

    TBitmap bitmap(30, 20, pf32bit);
    bitmap.Canvas()->Brush()->SetColor(clRed);
    bitmap.Canvas()->FillRect({0, 0, 30, 20});
    TDragImageWindow window;
    EXPECT_FALSE(window.Visible());
    EXPECT_EQ(window.BoundsRect(), TRect{});
    window.Show(bitmap, corner, 128);
    EXPECT_TRUE(window.Visible());
    EXPECT_EQ(window.BoundsRect(), (TRect{corner.X, corner.Y, corner.X + 30, corner.Y + 20}));
    EXPECT_EQ(window.Opacity(), 128);
    EXPECT_EQ(window.Picture().Image().pixelColor(15, 10), QColor(Qt::red));
    // This point is client (25, 20) of the panel and also lies inside the 30 by 20 picture, so
    // getting the panel back shows that the window on top was skipped.
    EXPECT_EQ(FindDragTarget({corner.X + 15, corner.Y + 10}, true), &panel) << "the picture takes no mouse";

    window.MoveTo({corner.X + 40, corner.Y + 5});
    // A move keeps the size: 40 + 30 gives 70 and 5 + 20 gives 25.
    EXPECT_EQ(window.BoundsRect(), (TRect{corner.X + 40, corner.Y + 5, corner.X + 70, corner.Y + 25}));
    window.Hide();
    EXPECT_FALSE(window.Visible());
    EXPECT_EQ(window.BoundsRect(), TRect{});
}

} // namespace
} // namespace ui
