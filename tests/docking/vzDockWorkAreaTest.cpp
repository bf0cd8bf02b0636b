#include "MainFormFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace docking::testing {
namespace {

// The main form with the program's work area: no tool panel is tabbed with it, whatever the path.
class DockWorkAreaTest : public MainFormFixture {
protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        // As in the program: tool panels may dock beside the work area but never become tabs of it.
        panels["Work area"]->OnDockZone = [](TvzDockingControl*, TvzCustomDockingControl*, ui::TPoint,
                                             TvzDockingRegionType& region) {
            if (region == drtInside || region == drtInsideBefore) region = drtNone;
        };
    }
    TvzPlacementInfo& PlacementOf(const char* caption) {
        return static_cast<TvzPlacementInfo&>(panels[caption]->Placement());
    }
    // Where the work area sits: "" in no tab container, shown and docked, else what is wrong.
    std::string WorkAreaFault() {
        TvzDockingControl* work = panels["Work area"];
        if (work->AutoHidden()) return "auto-hidden";
        if (work->DockState() != dsDocked || !work->Visible()) return "not docked in sight";
        for (const TvzCustomDockingControl* up = work->Container(); up; up = up->Container())
            if (up->TypeId() == 3) return "in a tab container";
        return "";
    }
    static std::string Layout(const char* name) {
        std::ifstream file(std::string(DOCKING_LAYOUTS_DIR) + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
};

TEST_F(DockWorkAreaTest, NoRestoreDragOrCollisionTabsAPanelWithTheWorkArea) {
    TvzCustomDockingControl* row = panels["Work area"]->Container();
    const std::string tree = Shape(site->Root());
    const struct {
        const char* path;
        TGuid neighbour;
    } cases[] = {{"beside a neighbour that holds it", row->Key()},
                 {"beside the work area itself", panels["Work area"]->Key()},
                 {"no neighbour: the collision query at the site's tree", TGuid{}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TvzPlacementInfo& sql = PlacementOf("SQL");
        sql.containerId = 3;
        sql.order = 1;
        sql.neighbourKey = c.neighbour;
        panels["SQL"]->MakeVisible();
        EXPECT_EQ(Shape(site->Root()), tree) << "nothing tabbed";
        EXPECT_EQ(panels["SQL"]->DockState(), dsFloating) << "it floats instead";
        EXPECT_EQ(WorkAreaFault(), "");
        ASSERT_TRUE(panels["SQL"]->Hide(true));
    }

    // A drag over the row that holds it: the row offers no tab, Output beside it does, and the sides stay.
    const struct {
        TvzCustomDockingControl* target;
        TvzDockingRegionType asked, answered;
    } drops[] = {{row, drtInside, drtNone},
                 {row, drtInsideBefore, drtNone},
                 {site->Root(), drtInside, drtNone},
                 {panels["Work area"], drtInside, drtNone},
                 {row, drtBottom, drtBottom},
                 {panels["Output"], drtInside, drtInside},
                 {panels["Call stack"], drtInsideBefore, drtInsideBefore}};
    for (const auto& d : drops) {
        TvzDockingRegionType region = d.asked;
        AskDockZone(d.target, panels["SQL"], {100, 100}, region);
        EXPECT_EQ(region, d.answered) << d.target->Caption() << ", asked " << d.asked;
    }
}

// Layouts saved by a build that let View tab Call stack and Watches with the work area (the users have
// such files), and then auto-hid all of it with the Watch list: read as they are, then repaired.
TEST_F(DockWorkAreaTest, ALayoutThatTabbedOrHidTheWorkAreaIsRepairedAtLoad) {
    const struct {
        const char* file;
        const char* read;
        const char* repaired;
        const char* hidden; // the bottom zone's group after the repair
        const char* fault;
    } cases[] = {
        {"work-area-tabbed.vzdock", "3(Watch list Call stack 1(2(Work area Schema browser) Output))",
         "1(2(Work area Schema browser) Output 3(Watch list Call stack))", "-", "in a tab container"},
        {"work-area-hidden.vzdock", "-", "1(2(Work area Schema browser) Output)", "3(Watch list Call stack)",
         "auto-hidden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TearDown();
        SetUp();
        const std::string stored = Layout(c.file);
        ASSERT_FALSE(stored.empty());
        Load(stored);
        EXPECT_EQ(Shape(site->Root()), c.read);
        EXPECT_EQ(WorkAreaFault(), c.fault);

        panels["Work area"]->StandApart();
        EXPECT_EQ(Shape(site->Root()), c.repaired);
        EXPECT_EQ(WorkAreaFault(), "");
        EXPECT_EQ(Shape(panels["Watch list"]->AutoHideRoot()), c.hidden);
        const ui::TRect work = panels["Work area"]->ScreenRect();
        EXPECT_GE(work.Height(), 200) << "the editor in sight";
        EXPECT_GE(work.Width(), 320);
        Load(Save());
        EXPECT_EQ(Shape(site->Root()), c.repaired) << "saved so";
        panels["Work area"]->StandApart();
        EXPECT_EQ(Shape(site->Root()), c.repaired) << "a sound layout stays as it is";
    }
}

} // namespace
} // namespace docking::testing
