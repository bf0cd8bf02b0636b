/*
 * Exercises window placements and window watchers on real widgets. The placement test drives one
 * form through normal, maximised, restored and hidden states, reading or writing each through its
 * handle. The watcher tests collect reported events in a vector that the callback fills, then
 * compare it with what was done to the window.
 */
#include "platform/ui/desktop/WindowPlacement.h"
#include "platform/ui/desktop/WindowWatcher.h"
#include "platform/ui/windows/Forms.h"

#include "support/UiTest.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace ui {
namespace {

class WindowsTest : public uitest::UiTest {};

TEST_F(WindowsTest, APlacementKeepsTheNormalRectangleOfAMaximisedWindow) {
    TForm form(nullptr);
    form.SetBounds(30, 40, 200, 150);
    form.Show();
    TWindowPlacement placement;
    ASSERT_TRUE(GetWindowPlacement(form.Handle(), placement));
    EXPECT_EQ(placement.showCmd, SW_SHOWNORMAL);
    EXPECT_EQ(placement.rcNormalPosition, Bounds(30, 40, 200, 150));

    // Maximising must change showCmd alone: the normal rectangle still reads 30, 40, 200, 150.
    form.SetWindowState(wsMaximized);
    ASSERT_TRUE(GetWindowPlacement(form.Handle(), placement));
    EXPECT_EQ(placement.showCmd, SW_SHOWMAXIMIZED);
    EXPECT_EQ(placement.rcNormalPosition, Bounds(30, 40, 200, 150));

    // Put back elsewhere and normal.
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = Bounds(50, 60, 220, 170);
    ASSERT_TRUE(SetWindowPlacement(form.Handle(), placement));
    EXPECT_EQ(form.WindowState(), wsNormal);
    EXPECT_EQ(form.BoundsRect(), Bounds(50, 60, 220, 170));
    placement.showCmd = SW_HIDE;
    SetWindowPlacement(form.Handle(), placement);
    EXPECT_FALSE(form.Handle()->isVisible());
    EXPECT_FALSE(GetWindowPlacement(nullptr, placement));
}

TEST_F(WindowsTest, AWatcherHearsWhatHappensToAnyWindowUntilItGoes) {
    std::vector<TWindowEvent> events;
    auto* window = new QWidget;
    TWindowWatcher watcher(window, [&](TWindowEvent e) { events.push_back(e); });
    window->show();
    uitest::ProcessEvents();
    // Showing the window causes events of its own; they are processed and dropped so that the
    // comparison starts at the move.
    events.clear();
    window->move(10, 10);
    window->resize(99, 77);
    window->hide();
    // The watcher outlives its window here, so the deletion must be reported and also clear the
    // watcher's pointer.
    delete window;
    EXPECT_EQ(events, (std::vector<TWindowEvent>{weMove, weResize, weHide, weDestroy}));
    EXPECT_EQ(watcher.Window(), nullptr);
}

TEST_F(WindowsTest, AWatcherOfAControlsWindowSeesItsRecreation) {
    std::vector<TWindowEvent> events;
    TForm form(nullptr);
    // The form is not shown, so its handle is created explicitly before a watcher can attach to
    // it.
    form.HandleNeeded();
    {
        TWindowWatcher watcher(form.Handle(), [&](TWindowEvent e) { events.push_back(e); });
        form.RecreateWnd();
    }
    ASSERT_FALSE(events.empty());
    // Ending on weDestroy shows that the watcher stayed with the old window and did not move on to
    // the new one.
    EXPECT_EQ(events.back(), weDestroy);
}

} // namespace
} // namespace ui
