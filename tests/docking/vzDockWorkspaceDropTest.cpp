// Dragging a panel over an empty site's workspace, and a dock-zone handler that fails during a drag.
#include "MainFormFixture.h"

#include "docking/docks/vzDocker.h"
#include "docking/docks/vzDockMover.h"
#include "platform/ui/messages/KeyCodes.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace docking::testing {
namespace {

class WorkspaceDropTest : public MainFormFixture {
protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        form->Show();
        uitest::ProcessEvents();
    }
    // Presses the left button on the panel's caption and moves past the drag threshold.
    TvzMover* PressAndPull(TvzCustomDockingControl* panel) {
        auto* mover = dynamic_cast<TvzMover*>(manager->Mover(panel));
        const ui::TPoint at{12, panel->CaptionHeight() / 2};
        panel->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(at.X, at.Y));
        panel->Perform(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(at.X + 4, at.Y));
        panel->Perform(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(at.X + 16, at.Y));
        EXPECT_TRUE(mover && mover->Active());
        return mover;
    }
    // The mouse at a screen point, as the window that holds it during the drag sees it.
    static void Send(uint32_t message, ui::TPoint screen) {
        ui::TControl* capture = ui::GetCaptureControl();
        ASSERT_NE(capture, nullptr);
        const ui::TPoint p = capture->ScreenToClient(screen);
        capture->Perform(message, message == ui::WM_MOUSEMOVE ? ui::MK_LBUTTON : 0, ui::MakeLParam(p.X, p.Y));
    }
    static ui::TPoint Inside(const TvzCustomDockingControl* control, int dx, int dy) {
        const ui::TRect& r = control->ScreenRect();
        return {r.Left + dx, r.Top + dy};
    }
    static ui::TPoint Middle(const TvzCustomDockingControl* control) {
        const ui::TRect& r = control->ScreenRect();
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
};

// An empty site takes a panel as a whole: over the workspace the drag offers its inside, and the
// panel dropped there becomes the site's main item.
TEST_F(WorkspaceDropTest, ThePanelDroppedOnAnEmptySiteBecomesItsMainItem) {
    for (const auto& [caption, panel] : panels)
        if (panel->DockState() == dsDocked) panel->Hide(true);
    ASSERT_EQ(site->Root(), nullptr);
    TvzWorkspaceControl* workspace = site->Workspace();
    uitest::ProcessEvents();
    TvzDockingControl* sql = panels["SQL"];
    sql->MakeVisible();
    ASSERT_EQ(sql->DockState(), dsFloating);

    TvzMover* mover = PressAndPull(sql);
    ASSERT_NE(mover, nullptr);
    Send(ui::WM_MOUSEMOVE, Middle(workspace));
    EXPECT_EQ(mover->Place().target, workspace);
    EXPECT_EQ(mover->Place().region, drtInside);
    Send(ui::WM_LBUTTONUP, Middle(workspace));
    EXPECT_EQ(site->Root(), sql);
    EXPECT_EQ(sql->DockState(), dsDocked);
}

// A dock-zone handler that fails tells the application, and the drag goes on as if it had not been
// asked: the band along the work area's left edge still docks there.
TEST_F(WorkspaceDropTest, AFailingDockZoneHandlerGoesToTheApplicationAndTheDragGoesOn) {
    std::vector<std::string> reported;
    application->OnException = [&](ui::TObject*, const std::exception& error) {
        reported.push_back(error.what());
    };
    TvzDockingControl* work = panels["Work area"];
    work->OnDockZone = [](TvzDockingControl*, TvzCustomDockingControl*, ui::TPoint, TvzDockingRegionType&) {
        throw std::runtime_error("zone handler failed");
    };
    TvzMover* mover = PressAndPull(panels["Output"]);
    ASSERT_NE(mover, nullptr);
    const ui::TPoint band = Inside(work, 4, work->ScreenRect().Height() / 2);
    Send(ui::WM_MOUSEMOVE, band);
    EXPECT_EQ(reported, std::vector<std::string>{"zone handler failed"});
    EXPECT_TRUE(mover->Active());
    EXPECT_EQ(mover->Place().target, work);
    EXPECT_EQ(mover->Place().region, drtLeft);
    Send(ui::WM_LBUTTONUP, band);
    EXPECT_FALSE(mover->Active());
    EXPECT_EQ(panels["Output"]->Container(), work->Container()) << "docked beside the work area";
}

} // namespace
} // namespace docking::testing
