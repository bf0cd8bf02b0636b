/*
 * Checks where a panel lands when it is docked, floated, hidden or shown again: first the plain
 * rectangle arithmetic, then real panels in the main form. Trees are compared as text in which a
 * number names the container kind: 1 is a column, 2 a row and 3 a set of tabs, with the children
 * in order inside the brackets. Hiding a panel records its neighbour, order, container kind and
 * size in its placement, and MakeVisible reads that record to put it back. When the neighbour is
 * gone the collision handler is asked, and floating is the last resort. SQL starts hidden, so most
 * docking tests use it as the newcomer.
 */
#include "MainFormFixture.h"

#include "docking/docks/vzDocker.h"
#include "docking/docks/vzDockPlacement.h"
#include "support/ErrorText.h"

#include <gtest/gtest.h>

#include <functional>

namespace docking::testing {
namespace {

using testsupport::ErrorMessageOf;

TEST(DockRectTest, EdgeRegionsTakeTheDraggedSizeUpToHalfAndInsideTakesThePage) {
    const ui::TRect target{100, 100, 300, 200};
    // The inset is 5 percent of each dimension: 10 of the 200 pixels across and 5 of the 100 down.
    const ui::TRect area = DockingArea(target, 5);
    EXPECT_EQ(area, (ui::TRect{110, 105, 290, 195}));
    const ui::TRect page{100, 120, 300, 200};
    struct Case {
        TvzDockingRegionType region;
        ui::TPoint dragged;
        ui::TRect expected;
    };
    // The dragged size counts along the docking direction and is capped at half the target. At the
    // left, 40 gives 100 to 140, while 150 is cut to 100 and ends at 200. At the bottom, 80 is cut
    // to 50 and starts at 150, and a size of 0 also takes the half. Regions that offer no place
    // give an empty rectangle.
    const Case cases[] = {
        {drtLeft, {40, 30}, {100, 100, 140, 200}},
        {drtLeft, {150, 30}, {100, 100, 200, 200}},
        {drtTop, {40, 30}, {100, 100, 300, 130}},
        {drtRight, {40, 30}, {260, 100, 300, 200}},
        {drtBottom, {40, 80}, {100, 150, 300, 200}},
        {drtBottom, {0, 0}, {100, 150, 300, 200}},
        {drtInside, {40, 30}, page},
        {drtInsideBefore, {40, 30}, page},
        {drtDetachedLeft, {40, 30}, {}},
        {drtNone, {40, 30}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DockRect(c.region, target, area, page, c.dragged), c.expected) << RegionName(c.region);
    // Without an edge band on that side the whole target is used.
    EXPECT_EQ(DockRect(drtLeft, target, target, page, {40, 30}), target);
    // Five percent of one pixel rounds down to nothing, so a tiny target keeps its whole area.
    EXPECT_EQ(DockingArea({0, 0, 1, 1}, 5), (ui::TRect{0, 0, 1, 1}));
}

// The caption is 18 pixels high here. A left edge of 1910 moves to 1920 - 30 = 1890, and one of
// -390 moves to 30 - 400 = -370. A top of 1035 moves to 1040 - 18 = 1022. A size larger than the
// area is cut to it, as 3000 to 1920.
TEST(KeepReachableTest, AFloatingFormKeepsThirtyPixelsAndItsCaptionOnTheWorkArea) {
    const ui::TRect area{0, 0, 1920, 1040};
    const struct {
        ui::TRect bounds;
        ui::TRect expected;
    } cases[] = {
        {ui::Bounds(100, 100, 400, 300), ui::Bounds(100, 100, 400, 300)},
        {ui::Bounds(1910, 100, 400, 300), ui::Bounds(1890, 100, 400, 300)}, // 10 px left: back to 30
        {ui::Bounds(-390, 100, 400, 300), ui::Bounds(-370, 100, 400, 300)},
        {ui::Bounds(100, -50, 3000, 300), ui::Bounds(100, 0, 1920, 300)},   // caption above the top
        {ui::Bounds(100, 1035, 400, 300), ui::Bounds(100, 1022, 400, 300)}, // caption below the bottom
        {ui::Bounds(0, 0, 400, 2000), ui::Bounds(0, 0, 400, 1040)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepReachable(c.bounds, area, 18), c.expected) << c.bounds.Left << "," << c.bounds.Top;
    // An area narrower than the margin still gives a definite answer: the size is cut to 20 by 20
    // and the left edge goes to 20 - 30 = -10. With a caption height of 0 the top is not pulled
    // down.
    EXPECT_EQ(KeepReachable(ui::Bounds(5, -50, 100, 100), {0, 0, 20, 20}, 0), ui::Bounds(-10, -50, 20, 20));
}

class DockerTest : public MainFormFixture {
protected:
    // The layout is saved before a test changes it, so a test can load it again between cases or
    // compare the tree with its starting shape.
    void SetUp() override {
        MainFormFixture::SetUp();
        initial = Save();
        initialShape = Shape(site->Root());
    }
    // The docker belongs to the target, and the panel that moves is its argument.
    void DockAt(const char* target, TvzDockingRegionType region, const char* panel = "SQL") {
        manager->Docker(panels[target])->Dock(region, panels[panel], true);
    }
    // The reference leads to the panel's live record, so a test can alter what the next
    // MakeVisible will read. A placement of another type makes the cast throw.
    TvzPlacementInfo& PlacementOf(const char* panel) {
        return dynamic_cast<TvzPlacementInfo&>(panels[panel]->Placement());
    }

    std::string initial;
    std::string initialShape;
};

// A side that runs along the target's container joins it: SQL left of Work area becomes one more
// child of the row. A side across it wraps the target in a new container, as 1(Output SQL) inside
// the row. Inside makes new tabs around a lone panel, but joins the tabs that already hold Call
// stack, after it or, with drtInsideBefore, before it.
TEST_F(DockerTest, DockingByRegionBuildsTheExpectedTree) {
    const struct {
        const char* target;
        TvzDockingRegionType region;
        const char* shape;
    } cases[] = {
        {"Work area", drtLeft,
         "1(2(SQL Work area Schema browser) 2(3(Watch list Breakpoint list Call stack Local variables) "
         "Output))"},
        {"Output", drtBottom,
         "1(2(Work area Schema browser) 2(3(Watch list Breakpoint list Call stack Local variables) 1(Output "
         "SQL)))"},
        {"Output", drtInside,
         "1(2(Work area Schema browser) 2(3(Watch list Breakpoint list Call stack Local variables) 3(Output "
         "SQL)))"},
        {"Call stack", drtInside,
         "1(2(Work area Schema browser) 2(3(Watch list Breakpoint list Call stack SQL Local variables) "
         "Output))"},
        {"Call stack", drtInsideBefore,
         "1(2(Work area Schema browser) 2(3(Watch list Breakpoint list SQL Call stack Local variables) "
         "Output))"},
        {"Work area", drtTop,
         "1(2(1(SQL Work area) Schema browser) 2(3(Watch list Breakpoint list Call stack Local variables) "
         "Output))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + RegionName(c.region));
        DockAt(c.target, c.region);
        EXPECT_EQ(Shape(site->Root()), c.shape);
        EXPECT_EQ(panels["SQL"]->DockState(), dsDocked);
        EXPECT_EQ(manager->ActiveControl(), panels["SQL"]);
        EXPECT_TRUE(panels["SQL"]->Visible());
        // The expected shapes are counted from the starting tree, so SQL is taken out and the
        // saved layout loaded before the next case.
        panels["SQL"]->Hide(true);
        Load(initial);
    }
}

// SQL takes the right alignment of its neighbour although it was docked to the left of it, and the
// work area stays the client that fills the rest of the row.
TEST_F(DockerTest, APanelDockedBesideARightAlignedOneFollowsItsSide) {
    DockAt("Schema browser", drtLeft);
    EXPECT_EQ(panels["SQL"]->Alignment(), alnRight);
    EXPECT_EQ(Shape(panels["SQL"]->Container()), "2(Work area SQL Schema browser)");
    EXPECT_EQ(panels["Work area"]->Alignment(), alnClient);
}

TEST_F(DockerTest, ARegionWithoutRoomIsRefusedAndChangesNothing) {
    const std::string shape = Shape(site->Root());
    EXPECT_EQ(ErrorMessageOf([&] { DockAt("Output", drtDetachedLeft); }),
              "Too small region to dock to (Left)");
    // The refusal has to come before the tree or the panel is touched, so the shape is the same
    // and SQL is still hidden.
    EXPECT_EQ(Shape(site->Root()), shape);
    EXPECT_EQ(panels["SQL"]->DockState(), dsHidden);
}

TEST_F(DockerTest, APanelDockedIntoItselfIsHidden) {
    // The control being docked is the tab container that holds the target, so the target would
    // move along with it and there is nowhere to put it.
    TvzCustomDockingControl* tabs = panels["Call stack"]->Container();
    manager->Docker(panels["Call stack"])->Dock(drtLeft, tabs, false);
    EXPECT_EQ(tabs->DockState(), dsHidden);
}

TEST_F(DockerTest, AHiddenTabComesBackAfterTheTabBeforeIt) {
    ASSERT_TRUE(panels["Call stack"]->Hide(false));
    // The tab before it serves as the neighbour, and order 1 means after that neighbour. Container
    // kind 3 tells that the two shared tabs rather than a row or column.
    EXPECT_EQ(PlacementOf("Call stack").neighbourKey, panels["Breakpoint list"]->Key());
    EXPECT_EQ(PlacementOf("Call stack").order, 1);
    EXPECT_EQ(PlacementOf("Call stack").containerId, 3);
    panels["Call stack"]->MakeVisible();
    EXPECT_EQ(Shape(site->Root()), initialShape);
    EXPECT_EQ(manager->ActiveControl(), panels["Call stack"]);
    auto* tabs = static_cast<TvzInsideContainer*>(panels["Call stack"]->Container());
    // Being active is not enough: the tab container must also have the returned panel as its
    // current page.
    EXPECT_EQ(tabs->Children(tabs->CurrentTab()), panels["Call stack"]);
}

TEST_F(DockerTest, TheFirstOfAColumnComesBackBeforeItsSiblingAtItsHeight) {
    DockAt("Output", drtTop);
    ASSERT_EQ(Shape(panels["SQL"]->Container()), "1(SQL Output)");
    // The height is read after the alignment is set, so that a resize caused by the alignment
    // cannot spoil the comparison.
    panels["SQL"]->SetAlignment(alnTop);
    const int height = panels["SQL"]->ScreenRect().Height();
    ASSERT_TRUE(panels["SQL"]->Hide(false));
    // SQL has no sibling before it, so the one after it is recorded, with order 0 for before.
    EXPECT_EQ(PlacementOf("SQL").neighbourKey, panels["Output"]->Key());
    EXPECT_EQ(PlacementOf("SQL").order, 0);
    EXPECT_EQ(PlacementOf("SQL").size.Y, height);
    panels["SQL"]->MakeVisible();
    EXPECT_EQ(Shape(panels["SQL"]->Container()), "1(SQL Output)");
    EXPECT_EQ(panels["SQL"]->ScreenRect().Height(), height);
    EXPECT_EQ(panels["SQL"]->Alignment(), alnTop);
}

TEST_F(DockerTest, ANeverDockedPanelFloatsCentredInAFormThatShows) {
    panels["SQL"]->MakeVisible();
    ASSERT_EQ(panels["SQL"]->DockState(), dsFloating);
    EXPECT_TRUE(ui::GetParentForm(panels["SQL"])->Visible());
    EXPECT_EQ(manager->ActiveControl(), panels["SQL"]);
    // The site that holds a floating panel sits in a form of its own, and the size and centring
    // are those of that form.
    const ui::TRect bounds = panels["SQL"]->ParentSite()->Parent()->BoundsRect();
    EXPECT_EQ(bounds.Width(), 450);
    EXPECT_EQ(bounds.Height(), 200);
    EXPECT_EQ(bounds.Left, (ui::Screen->Width() - 450) / 2);
    EXPECT_EQ(bounds.Top, (ui::Screen->Height() - 200) / 2);
}

// Floating, docking elsewhere or coming back detaches a panel first, which says it hid; the last
// word of its show and hide events is still where it ends.
TEST_F(DockerTest, ThePanelsLastShowOrHideEventTellsWhereItEnds) {
    // The starting word differs from both events, so a first step that raised neither would fail.
    std::string last = "none";
    panels["SQL"]->OnShow = [&](ui::TObject*) { last = "show"; };
    panels["SQL"]->OnHide = [&](ui::TObject*) { last = "hide"; };
    // The steps build on one another and must keep their order: docking back, for instance, uses
    // the place recorded when the panel was hidden beside Schema browser.
    const struct {
        const char* step;
        std::function<void()> act;
        const char* expected;
    } steps[] = {
        {"made visible, floats", [&] { panels["SQL"]->MakeVisible(); }, "show"},
        {"docked from floating", [&] { DockAt("Output", drtTop); }, "show"},
        {"docked elsewhere", [&] { DockAt("Schema browser", drtLeft); }, "show"},
        {"hidden", [&] { ASSERT_TRUE(panels["SQL"]->Hide()); }, "hide"},
        {"made visible, docks back", [&] { panels["SQL"]->MakeVisible(); }, "show"},
        {"floated", [&] { panels["SQL"]->Float(ui::Bounds(100, 100, 300, 200)); }, "show"},
    };
    // An ASSERT inside a step leaves just that lambda, so the checks below still run for it.
    for (const auto& [step, act, expected] : steps) {
        act();
        EXPECT_EQ(last, expected) << step;
        EXPECT_EQ(panels["SQL"]->Visible(), std::string(expected) == "show") << step;
    }
}

TEST_F(DockerTest, AFloatedPanelGetsAFormCaptionedWithoutHotkeyMarkers) {
    panels["SQL"]->SetCaption("S&QL");
    // The asked bounds reach from -1000 to -700. On a work area that starts at 0 the form moves to
    // 0 - 300 + 30 = -270, which leaves 30 pixels in reach.
    panels["SQL"]->Float(ui::Bounds(-1000, 100, 300, 200));
    ASSERT_EQ(panels["SQL"]->DockState(), dsFloating);
    auto* floating = dynamic_cast<TvzFloatingForm*>(panels["SQL"]->ParentSite()->Owner());
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(floating->Caption(), "SQL");
    EXPECT_EQ(floating->OwnerForm(), form.get()) << "it stays above the main form";
    const ui::TRect area = ui::Screen->MonitorFromPoint({-1000, 100}).WorkareaRect;
    EXPECT_EQ(floating->Left(), area.Left - 300 + 30);
    EXPECT_EQ(floating->Width(), 300);
}

TEST_F(DockerTest, AFloatedPanelDocksBackWhereItWas) {
    panels["Call stack"]->Float(ui::Bounds(100, 100, 300, 200));
    ASSERT_EQ(panels["Call stack"]->DockState(), dsFloating);
    // The panel is already visible while it floats, so the docked place is asked of the placement
    // directly; floating must have kept it.
    ASSERT_TRUE(panels["Call stack"]->Placement().RestoreDocked());
    EXPECT_EQ(Shape(site->Root()), initialShape);
    EXPECT_EQ(panels["Call stack"]->DockState(), dsDocked);
}

TEST_F(DockerTest, AGoneNeighbourAsksTheCollisionHandler) {
    // Local variables records the tab before it, Call stack, as its neighbour. Deleting that panel
    // leaves a key that no control answers to, and the map entry goes too because its pointer is
    // dead.
    ASSERT_TRUE(panels["Local variables"]->Hide(false));
    delete panels["Call stack"];
    panels.erase("Call stack");
    TvzDockingRegionType answer = drtNone;
    TvzCustomDockingControl* asked = nullptr;
    // The answer is captured by reference, so the same handler refuses in the first half and
    // offers the bottom edge in the second. Size and region are passed by reference and carry the
    // reply back.
    manager->OnCollision = [&](TvzCustomDockingManager*, TvzCustomDockingControl* control,
                               TvzCustomDockingControl* target, ui::TPoint& size,
                               TvzDockingRegionType& region) {
        EXPECT_EQ(control, panels["Local variables"]);
        EXPECT_EQ(region, drtInside) << "a tab that came after its neighbour";
        asked = target;
        size = {300, 120};
        region = answer;
    };
    panels["Local variables"]->MakeVisible();
    EXPECT_EQ(asked, site->Root());
    EXPECT_EQ(panels["Local variables"]->DockState(), dsFloating) << "drtNone falls back to floating";

    panels["Local variables"]->Hide(false);
    // The record is set by hand to a tab place beside a fresh key, which makes the search for the
    // neighbour fail again.
    auto& info = PlacementOf("Local variables");
    info.containerId = 3;
    info.neighbourKey = NewGuid();
    answer = drtBottom;
    panels["Local variables"]->MakeVisible();
    EXPECT_EQ(panels["Local variables"]->DockState(), dsDocked);
    EXPECT_EQ(site->Root()->Children(site->Root()->ChildCount() - 1), panels["Local variables"]);
    // The record now describes the place really taken, a column after its neighbour, and no longer
    // the tabs that were asked for.
    EXPECT_EQ(info.containerId, 1);
    EXPECT_EQ(info.order, 1);
    EXPECT_EQ(panels["Local variables"]->Alignment(), alnBottom) << "the edge's side, not the tab's client";
    EXPECT_EQ(panels["Local variables"]->ScreenRect().Height(), 120);
}

TEST_F(DockerTest, ARowWithoutRoomLeftFloatsThePanel) {
    DockAt("Work area", drtLeft);
    ASSERT_TRUE(panels["Schema browser"]->Hide(false));
    EXPECT_EQ(PlacementOf("Schema browser").containerId, 2);
    // The minimum width matters as much as the recorded size: with both at 5000 the panel cannot
    // be squeezed into the row. The row must then be left as it was.
    PlacementOf("Schema browser").size = {5000, 300};
    panels["Schema browser"]->SetMinWidth(5000);
    panels["Schema browser"]->MakeVisible();
    EXPECT_EQ(panels["Schema browser"]->DockState(), dsFloating);
    EXPECT_EQ(Shape(panels["Work area"]->Container()), "2(SQL Work area)");
}

TEST_F(DockerTest, ThePlacementSurvivesSaveAndLoad) {
    ASSERT_TRUE(panels["Call stack"]->Hide(false));
    const std::string bytes = Save();
    // Loading the starting layout docks Call stack again, so the hidden state and the neighbour
    // checked below can come only from the saved bytes.
    Load(initial);
    Load(bytes);
    ASSERT_EQ(panels["Call stack"]->DockState(), dsHidden);
    EXPECT_EQ(PlacementOf("Call stack").neighbourKey, panels["Breakpoint list"]->Key());
    panels["Call stack"]->MakeVisible();
    EXPECT_EQ(Shape(site->Root()), initialShape);
}

} // namespace
} // namespace docking::testing
