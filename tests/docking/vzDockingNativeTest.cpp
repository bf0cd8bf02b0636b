/*
 * Checks how the native drag style turns a mouse position into a docking region. The first tests
 * feed plain rectangles to the geometry functions, so the expected numbers can be worked out by
 * hand. The later ones show the main form and ask the docker of a real panel or tab container,
 * using screen points derived from its layout.
 */
#include "MainFormFixture.h"

#include "docking/docks/vzDockingNative.h"

#include <gtest/gtest.h>

namespace docking::native {
namespace {

const ui::TRect kTarget{100, 100, 200, 200};
// Built from the constant above, which must stay ahead of it because initialisation follows the
// order of declaration. The margin of 10 leaves 110 to 190 on both axes.
const ui::TRect kArea = DockingArea(kTarget, 10);

// The top and bottom bands run the full width, while the left and right ones stop at 110 and 190,
// so bands never overlap and the corners belong to top and bottom.
TEST(NativeRegionAreaTest, BandsLieBetweenTheTargetAndItsDockingArea) {
    ASSERT_EQ(kArea, (ui::TRect{110, 110, 190, 190}));
    const std::pair<TvzDockingRegionType, ui::TRect> cases[] = {
        {drtLeft, {100, 110, 110, 190}},
        {drtTop, {100, 100, 200, 110}},
        {drtRight, {190, 110, 200, 190}},
        {drtBottom, {100, 190, 200, 200}},
        {drtInside, {110, 110, 190, 190}},
        {drtInsideBefore, {}},
        {drtDetachedLeft, {}},
        {drtNone, {}},
    };
    for (const auto& [region, band] : cases)
        EXPECT_EQ(RegionArea(region, kTarget, kArea), band) << RegionName(region);
    for (TvzDockingRegionType edge : {drtLeft, drtTop, drtRight, drtBottom})
        EXPECT_EQ(RegionArea(edge, kTarget, kTarget), ui::TRect{}) << "a target too small for bands";
}

TEST(NativeRegionAtTest, EdgeBandsTheCaptionBarAndTheMiddle) {
    // The point 105, 105 lies in both the top band and the caption bar, and the caption wins. Once
    // the bar is cleared, the same point gives the top region.
    TvzTargetShape panel{kTarget, kArea, {0, 0, 400, 400}, {100, 100, 200, 118}, {}, {}};
    const std::pair<ui::TPoint, TvzDockingRegionType> cases[] = {
        {{105, 150}, drtLeft},   {{195, 150}, drtRight},  {{150, 195}, drtBottom},
        {{150, 150}, drtInside}, {{105, 105}, drtInside}, // the caption bar docks as a tab
        {{50, 50}, drtInside},                            // beside the target, still on its site
        {{450, 50}, drtNone},
    };
    for (const auto& [point, region] : cases)
        EXPECT_EQ(RegionAt(panel, point).region, region) << point.X << "," << point.Y;
    panel.captionBar = {};
    EXPECT_EQ(RegionAt(panel, {150, 105}).region, drtTop);
    EXPECT_EQ(RegionAt(panel, {105, 105}).region, drtTop) << "the corner goes to the top band";
}

// The first tab spans 102 to 140, so its middle is 121: that pixel still docks before the tab, and
// 122 docks inside. The row y = 190 also touches the bottom band, but the strip takes precedence.
TEST(NativeRegionAtTest, OnATabStripTheLeftHalfOfATabDocksBeforeIt) {
    const TvzTargetShape tabs{
        kTarget, kArea, kTarget, {}, {100, 182, 200, 200}, {{102, 182, 140, 200}, {140, 182, 180, 200}}};
    const std::tuple<int, TvzDockingRegionType, int> cases[] = {
        {110, drtInsideBefore, 0}, {121, drtInsideBefore, 0}, {122, drtInside, 0},
        {145, drtInsideBefore, 1}, {190, drtInside, 1}, // off every tab: the last one
    };
    for (const auto& [x, region, tab] : cases) {
        const TvzRegionHit hit = RegionAt(tabs, {x, 190});
        EXPECT_EQ(hit.region, region) << x;
        EXPECT_EQ(hit.tab, tab) << x;
    }
}

} // namespace
} // namespace docking::native

namespace docking::testing {
namespace {

class NativeDockerTest : public MainFormFixture {
protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        form->Show();
        uitest::ProcessEvents();
    }
    // The cast to a reference throws if the manager hands out another kind of docker, which fails
    // the test at once.
    TvzNativeDocker& DockerOf(TvzCustomDockingControl* target) {
        return dynamic_cast<TvzNativeDocker&>(*manager->Docker(target));
    }
    static ui::TPoint Screen(const ui::TControl* control, int x, int y) {
        return control->ClientToScreen({x, y});
    }
};

// Points are taken from the panel's real size, since fonts and display settings change it: one
// pixel in from the left edge and the last row must still hit their bands.
TEST_F(NativeDockerTest, ThePanelsWindowGivesTheRegions) {
    TvzDockingControl* output = panels["Output"];
    TvzNativeDocker& docker = DockerOf(output);
    const int height = output->Height();
    EXPECT_EQ(docker.RegionAt(Screen(output, output->Width() / 2, output->CaptionHeight() / 2)).region,
              drtInside);
    EXPECT_EQ(docker.RegionAt(Screen(output, 1, height / 2)).region, drtLeft);
    EXPECT_EQ(docker.RegionAt(Screen(output, output->Width() / 2, height - 1)).region, drtBottom);
    EXPECT_EQ(docker.RegionAt(Screen(output, output->Width() / 2, height / 2)).region, drtInside);
    const ui::TRect left = docker.RegionArea(drtLeft);
    EXPECT_EQ(left.Left, Screen(output, 0, 0).X);
    EXPECT_GT(left.Width(), 0);
}

TEST_F(NativeDockerTest, TheLeftHalfOfATabDocksBeforeIt) {
    auto* tabs = static_cast<TvzInsideContainer*>(panels["Watch list"]->Container());
    const ui::TRect strip = tabs->TabStripRect();
    ASSERT_FALSE(strip.IsEmpty());
    // A name before :: is looked up among namespaces and types only, so the local variable tabs
    // does not hide the namespace.
    const tabs::TvzTabStripLayout& layout = tabs->StripLayout();
    const int y = (strip.Top + strip.Bottom) / 2;
    // Two pixels in from either end of the second tab fall in opposite halves, so the tab index
    // stays 1 and only the region changes.
    const native::TvzRegionHit before = DockerOf(tabs).RegionAt(Screen(tabs, layout.lefts[1] + 2, y));
    EXPECT_EQ(before.region, drtInsideBefore);
    EXPECT_EQ(before.tab, 1);
    const native::TvzRegionHit after =
        DockerOf(tabs).RegionAt(Screen(tabs, layout.lefts[1] + layout.widths[1] - 2, y));
    EXPECT_EQ(after.region, drtInside);
    EXPECT_EQ(after.tab, 1);
}

} // namespace
} // namespace docking::testing
