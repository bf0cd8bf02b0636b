// The placeholder of an empty site, which is no panel to the user, and the point a panel's dock-zone
// handler is given.
#include "MainFormFixture.h"

#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/controls/Menus.h"
#include "platform/ui/messages/WindowNotices.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace docking::testing {
namespace {

// Focus, popup menus, grabbing and screen coordinates need a real window, so the form is shown and
// its pending events are run before a test body starts.
class WorkspaceControlTest : public MainFormFixture {
protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        form->Show();
        uitest::ProcessEvents();
    }
    // Every docked panel hidden: the site shows its workspace.
    TvzWorkspaceControl& EmptySite() {
        // Floating panels are left alone, as they are not in this site's tree. The root is null
        // once the last docked panel has gone, so the check below also catches a panel that
        // refused to hide.
        for (const auto& [caption, panel] : panels)
            if (panel->DockState() == dsDocked) panel->Hide(true);
        EXPECT_EQ(site->Root(), nullptr);
        // The qualified call reads the base control's own visibility, whatever a docking class
        // declares under the same name.
        EXPECT_TRUE(site->Workspace()->ui::TControl::Visible());
        uitest::ProcessEvents();
        return *site->Workspace();
    }
};

TEST_F(WorkspaceControlTest, TheWorkspaceNeverBecomesTheActivePanel) {
    TvzWorkspaceControl& workspace = EmptySite();
    ASSERT_EQ(manager->ActiveControl(), nullptr);
    int entered = 0;
    workspace.OnEnter = [&](ui::TObject*) { ++entered; };
    // Keyboard focus is given inside the active window, so the test waits for the activation
    // first; otherwise the Focused check could fail for a reason that has nothing to do with the
    // workspace.
    form->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));

    workspace.ui::TWinControl::SetFocus();
    ASSERT_TRUE(workspace.Focused());
    EXPECT_EQ(manager->ActiveControl(), nullptr);
    EXPECT_EQ(entered, 0) << "entering it does nothing";
    EXPECT_EQ(workspace.Perform(ui::CM_FOCUSCHANGED, 0, reinterpret_cast<intptr_t>(&workspace)), 1)
        << "its own focus change is answered as handled";
}

// A right click on the workspace opens the site's menu, not one of the workspace's own.
TEST_F(WorkspaceControlTest, ItsContextMenuIsTheSites) {
    TvzWorkspaceControl& workspace = EmptySite();
    ui::TPopupMenu siteMenu(form.get());
    ui::TPopupMenu ownMenu(form.get());
    for (ui::TPopupMenu* menu : {&siteMenu, &ownMenu}) {
        auto* item = new ui::TMenuItem(menu);
        item->SetCaption("Item");
        menu->Items()->Add(item);
    }
    site->SetPopupMenu(&siteMenu);
    workspace.SetPopupMenu(&ownMenu);
    const QPoint at(20, 20);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, workspace.Widget()->mapToGlobal(at));
    // sendEvent returns after the event has been handled, so both menus can be checked at once. A
    // null PopupComponent shows that the workspace's own menu stayed unused.
    QApplication::sendEvent(workspace.Widget(), &request);
    EXPECT_EQ(siteMenu.PopupComponent(), site);
    EXPECT_EQ(ownMenu.PopupComponent(), nullptr);
    // A popup still open here is closed before the menu objects on the stack are destroyed.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* open = qobject_cast<QMenu*>(widget); open && open->isVisible()) open->close();
}

// It shows the site's ground, not a colour of its own.
TEST_F(WorkspaceControlTest, ItPaintsWithTheSitesBrush) {
    TvzWorkspaceControl& workspace = EmptySite();
    // The two colours differ, so a pixel tells which one was painted. Two opposite corners and the
    // middle show that the fill reaches the edges.
    constexpr ui::TColor kSite = 0x3366CC;
    site->SetColor(kSite);
    workspace.SetColor(0x00FF00);
    const QImage shot = workspace.Widget()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    for (const QPoint p : {QPoint(0, 0), QPoint(shot.width() / 2, shot.height() / 2),
                           QPoint(shot.width() - 1, shot.height() - 1)})
        EXPECT_EQ(ui::FromQColor(shot.pixelColor(p)), kSite) << p.x() << "," << p.y();
}

TEST_F(WorkspaceControlTest, ADockZoneHandlerGetsThePointInThePanelsClientCoordinates) {
    TvzDockingControl* output = panels["Output"];
    ui::TPoint asked{-1, -1};
    TvzCustomDockingControl* source = nullptr;
    output->OnDockZone = [&](TvzDockingControl*, TvzCustomDockingControl* from, ui::TPoint point,
                             TvzDockingRegionType& region) {
        asked = point;
        source = from;
        region = drtNone;
    };
    const ui::TPoint screen = output->ClientToScreen({7, 9});
    // For a panel at the screen's origin both coordinate systems would agree, and a handler given
    // the untranslated screen point would pass unnoticed.
    ASSERT_NE(screen, (ui::TPoint{7, 9})) << "the panel lies away from the screen's corner";
    TvzDockingRegionType region = drtInside;
    output->DockZone(panels["SQL"], screen, region);
    EXPECT_EQ(asked, (ui::TPoint{7, 9}));
    EXPECT_EQ(source, panels["SQL"]);
    EXPECT_EQ(region, drtNone);
}

} // namespace
} // namespace docking::testing
