// What a panel's placement remembers when it hides and what it gives back when the panel comes back:
// the tabs' side of a panel alone in its site, its alignment, its panel state and the activation.
#include "MainFormFixture.h"

#include "docking/docks/vzDocker.h"
#include "docking/docks/vzDockPlacement.h"

#include <gtest/gtest.h>

namespace docking::testing {
namespace {

class PlacementInfoTest : public MainFormFixture {
protected:
    TvzPlacementInfo& PlacementOf(const char* panel) {
        return dynamic_cast<TvzPlacementInfo&>(panels[panel]->Placement());
    }
    // Every docked panel hidden: the site shows its workspace.
    void EmptySite() {
        for (const auto& [caption, panel] : panels)
            if (panel->DockState() == dsDocked) panel->Hide(true);
        ASSERT_EQ(site->Root(), nullptr);
    }
    void DockIntoEmptySite(const char* panel) {
        manager->Docker(site->Workspace())->Dock(drtInside, panels[panel], false);
        ASSERT_EQ(site->Root(), panels[panel]);
    }
};

// A panel that was the whole site remembers the tabs' side the manager had then: when it comes back
// as a tab beside the site's new main item, the two tabs take that side, whatever the manager's is now.
TEST_F(PlacementInfoTest, APanelAloneInItsSiteComesBackAsATabOnTheSideOfItsTime) {
    for (const auto then : {uistyle::dtoBottom, uistyle::dtoTop}) {
        SCOPED_TRACE(then == uistyle::dtoBottom ? "bottom" : "top");
        EmptySite();
        if (panels["SQL"]->DockState() == dsHidden) panels["SQL"]->MakeVisible();
        DockIntoEmptySite("SQL");
        manager->SetTabOrientation(then);
        ASSERT_TRUE(panels["SQL"]->Hide(false));
        EXPECT_EQ(PlacementOf("SQL").containerId, 3);
        DockIntoEmptySite("Output");
        manager->SetTabOrientation(then == uistyle::dtoBottom ? uistyle::dtoTop : uistyle::dtoBottom);
        panels["SQL"]->MakeVisible();
        auto* tabs = dynamic_cast<TvzInsideContainer*>(panels["SQL"]->Container());
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(Shape(site->Root()), "3(SQL Output)");
        EXPECT_EQ(tabs->Orientation(), then);
    }
}

// The alignment a panel had comes back with it, where its side in the container would otherwise be
// the container's start: the work area fills the row again beside the right-aligned schema browser.
TEST_F(PlacementInfoTest, APanelComesBackWithTheAlignmentItHad) {
    const std::string shape = Shape(site->Root());
    ASSERT_EQ(panels["Work area"]->Alignment(), alnClient);
    ASSERT_TRUE(panels["Work area"]->Hide(false));
    panels["Work area"]->MakeVisible();
    EXPECT_EQ(Shape(site->Root()), shape);
    EXPECT_EQ(panels["Work area"]->Alignment(), alnClient);
    EXPECT_EQ(panels["Schema browser"]->Alignment(), alnRight);
}

// A maximized panel that was hidden comes back maximized, also after the layout went through the
// registry into a program started anew.
TEST_F(PlacementInfoTest, AMaximizedPanelComesBackMaximized) {
    TvzDockingControl* browser = panels["Schema browser"];
    static_cast<TvzSplitContainer*>(browser->Container())->MaximizeChild(browser);
    ASSERT_EQ(browser->PanelState(), 1);
    ASSERT_TRUE(browser->Hide(false));
    const std::string bytes = Save();
    TearDown();
    SetUp();
    Load(bytes);
    ASSERT_EQ(panels["Schema browser"]->DockState(), dsHidden);
    panels["Schema browser"]->MakeVisible();
    EXPECT_EQ(panels["Schema browser"]->DockState(), dsDocked);
    EXPECT_EQ(panels["Schema browser"]->PanelState(), 1);
}

// A floating panel docked back by region (here as a tab again) becomes the active one.
TEST_F(PlacementInfoTest, APanelDockedBackByRegionIsActivated) {
    TvzDockingControl* stack = panels["Call stack"];
    stack->Float(ui::Bounds(100, 100, 300, 200));
    ASSERT_EQ(stack->DockState(), dsFloating);
    panels["Output"]->SetFocus();
    ASSERT_EQ(manager->ActiveControl(), panels["Output"]);
    ASSERT_TRUE(stack->Placement().RestoreDocked());
    EXPECT_EQ(stack->DockState(), dsDocked);
    EXPECT_EQ(manager->ActiveControl(), stack);
}

} // namespace
} // namespace docking::testing
