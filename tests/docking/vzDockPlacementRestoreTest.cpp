// A hidden panel shown again: the tab side it remembers, the hide sizes it clears and the anchor it
// takes when its neighbour is hidden too.
#include "MainFormFixture.h"

#include "docking/docks/vzDockActions.h"
#include "docking/docks/vzDocker.h"
#include "docking/docks/vzDockPlacement.h"

#include <gtest/gtest.h>

namespace docking::testing {
namespace {

class PlacementRestoreTest : public MainFormFixture {
protected:
    TvzPlacementInfo& PlacementOf(const char* panel) {
        return dynamic_cast<TvzPlacementInfo&>(panels[panel]->Placement());
    }
    TvzInsideContainer* TabsOf(const char* panel) {
        return dynamic_cast<TvzInsideContainer*>(panels[panel]->Container());
    }
};

// Back in tabs of two, the panel's former tab side comes back with it; tabs it joins with others
// keep their own side.
TEST_F(PlacementRestoreTest, TwoTabsTakeTheRememberedSideAndMoreKeepTheirs) {
    TabsOf("Call stack")->SetOrientation(uistyle::dtoTop);
    ASSERT_TRUE(panels["Call stack"]->Hide(false));
    ASSERT_EQ(PlacementOf("Call stack").tabOrientation, uistyle::dtoTop);
    TabsOf("Watch list")->SetOrientation(uistyle::dtoBottom);
    panels["Call stack"]->MakeVisible();
    ASSERT_EQ(TabsOf("Call stack")->ChildCount(), 4);
    EXPECT_EQ(TabsOf("Call stack")->Orientation(), uistyle::dtoBottom) << "four tabs keep their side";

    for (const char* other : {"Watch list", "Local variables"})
        ASSERT_TRUE(panels[other]->Hide(false)) << other;
    ASSERT_EQ(TabsOf("Call stack")->ChildCount(), 2);
    TabsOf("Call stack")->SetOrientation(uistyle::dtoTop);
    ASSERT_TRUE(panels["Call stack"]->Hide(false));
    ASSERT_EQ(PlacementOf("Call stack").neighbourKey, panels["Breakpoint list"]->Key());
    ASSERT_EQ(TabsOf("Breakpoint list"), nullptr) << "the last tab leaves its tabs";
    ASSERT_EQ(manager->TabOrientation(), uistyle::dtoBottom);
    panels["Call stack"]->MakeVisible();
    ASSERT_NE(TabsOf("Call stack"), nullptr);
    EXPECT_EQ(TabsOf("Call stack")->ChildCount(), 2);
    EXPECT_EQ(TabsOf("Call stack")->Orientation(), uistyle::dtoTop) << "the new tabs of two take it";
}

// The sizes a group was given while it slid out of its zone (a splitter drag, a window that cut it)
// are forgotten once it is pinned back, for the group and for each panel in it: the next auto-hide
// measures afresh.
TEST_F(PlacementRestoreTest, PinningBackClearsTheHideSizesOfTheGroupAndItsPanels) {
    TvzCustomDockingControl* tabs = panels["Watch list"]->Container();
    panels["Watch list"]->Actions(cmdAutoHide)->Execute();
    ASSERT_TRUE(panels["Watch list"]->AutoHidden());
    auto& group = dynamic_cast<TvzPlacementInfo&>(tabs->Placement());
    group.hideSize = 150;
    PlacementOf("Watch list").hideSize = 120;
    PlacementOf("Call stack").hideSize = 90;
    panels["Watch list"]->Pin();
    ASSERT_FALSE(panels["Watch list"]->AutoHidden());
    ASSERT_EQ(panels["Watch list"]->Container(), tabs);
    EXPECT_EQ(group.hideSize, 0);
    for (const char* panel : {"Watch list", "Call stack"})
        EXPECT_EQ(PlacementOf(panel).hideSize, 0) << panel;
}

// A neighbour that is hidden itself gives way to the nearest container that shows; an auto-hidden
// one has none, so the panel goes beside the site's main item as the collision handler says.
TEST_F(PlacementRestoreTest, AHiddenNeighbourGivesWayToTheSitesMainItem) {
    manager->Docker(panels["Output"])->Dock(drtBottom, panels["SQL"], true);
    ASSERT_EQ(Shape(panels["SQL"]->Container()), "1(Output SQL)");
    ASSERT_TRUE(panels["SQL"]->Hide(false));
    ASSERT_EQ(PlacementOf("SQL").neighbourKey, panels["Output"]->Key());
    panels["Output"]->Actions(cmdAutoHide)->Execute();
    ASSERT_TRUE(panels["Output"]->AutoHidden());
    ASSERT_EQ(panels["Output"]->DockState(), dsHidden);

    TvzCustomDockingControl* asked = nullptr;
    manager->OnCollision = [&](TvzCustomDockingManager*, TvzCustomDockingControl*,
                               TvzCustomDockingControl* target, ui::TPoint&, TvzDockingRegionType& region) {
        asked = target;
        region = drtBottom;
    };
    TvzCustomDockingControl* root = site->Root();
    panels["SQL"]->MakeVisible();
    EXPECT_EQ(asked, root);
    EXPECT_EQ(panels["SQL"]->DockState(), dsDocked);
    EXPECT_FALSE(panels["SQL"]->AutoHidden());
    ASSERT_NE(panels["SQL"]->Container(), nullptr);
    EXPECT_EQ(panels["SQL"]->Container(), root) << "below the site's main item";
}

} // namespace
} // namespace docking::testing
