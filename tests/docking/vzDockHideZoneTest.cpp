/*
 * Checks auto-hide zones from geometry to motion: where strips and hosts lie, how tabs are placed,
 * captioned and painted, and how a panel slides out and back in. TvzZoneRing cuts the strips out
 * of the client rectangle, LayoutTabs stores an offset in each tab, and TabRect, TabAt and
 * PaintZone work from those offsets, so layout has to run before them. The motion tests need no
 * window: callbacks record what the motion asks for, and a manual clock moves time only when a
 * test advances it.
 */
#include "docking/docks/vzDockHideZone.h"

#include "docking/styles/vzDockingUIDefault.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/ImageList.h"
#include "platform/ui/controls/Clock.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>
#include <QImage>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace docking::hidezone {
namespace {

const ui::TRect kClient{0, 0, 800, 600};

// The flags follow the zone order left, top, right, bottom, and 24 is the strip thickness used in
// the geometry tests.
TvzZoneRing Ring(std::array<bool, kZoneCount> nonEmpty) {
    return {nonEmpty, 24};
}

TEST(HideZoneGeometryTest, StripsShareTheCornersAndHostsStandInTheContent) {
    const TvzZoneRing all = Ring({true, true, true, true});
    // The top strip takes the full width. The left and right strips start below it at 24 and run
    // down to 600, so the bottom strip has to fit between them, from 24 to 776.
    EXPECT_EQ(all.Strip(zeTop, kClient), (ui::TRect{0, 0, 800, 24}));
    EXPECT_EQ(all.Strip(zeLeft, kClient), (ui::TRect{0, 24, 24, 600}));
    EXPECT_EQ(all.Strip(zeRight, kClient), (ui::TRect{776, 24, 800, 600}));
    EXPECT_EQ(all.Strip(zeBottom, kClient), (ui::TRect{24, 576, 776, 600}));
    // With four strips the content is {24, 24, 776, 576}. A host starts at its own zone's inner
    // edge, grows inward by the extent and fills the content in the other direction: the right one
    // covers 776 - 200 = 576 to 776.
    EXPECT_EQ(all.HostBounds(zeLeft, kClient, 200), (ui::TRect{24, 24, 224, 576}));
    EXPECT_EQ(all.HostBounds(zeTop, kClient, 100), (ui::TRect{24, 24, 776, 124}));
    EXPECT_EQ(all.HostBounds(zeRight, kClient, 200), (ui::TRect{576, 24, 776, 576}));
    EXPECT_EQ(all.HostBounds(zeBottom, kClient, 100), (ui::TRect{24, 476, 776, 576}));

    // An empty zone takes no space, so the left strip reaches from 0 to 600 and its host is as
    // high as the client.
    const TvzZoneRing leftOnly = Ring({true, false, false, false});
    EXPECT_EQ(leftOnly.Strip(zeLeft, kClient), (ui::TRect{0, 0, 24, 600}));
    EXPECT_EQ(leftOnly.HostBounds(zeLeft, kClient, 200), (ui::TRect{24, 0, 224, 600}));
    EXPECT_EQ(leftOnly.Content(kClient), (ui::TRect{24, 0, 800, 600}));
}

TEST(HideZoneGeometryTest, AnExtentBeyondTheContentIsCut) {
    const TvzZoneRing ring = Ring({true, false, true, false});
    // The extent is measured across the zone. Left and right strips take 2 * 24 from the width,
    // while the empty top and bottom zones leave the height of 600 whole. A requested 5000 is
    // therefore cut to 752.
    EXPECT_EQ(ring.AvailableExtent(zeLeft, kClient), 800 - 48);
    EXPECT_EQ(ring.AvailableExtent(zeTop, kClient), 600);
    EXPECT_EQ(ring.HostBounds(zeLeft, kClient, 5000).Width(), 752);
    // Two strips of 24 need 48 of a width of 30; the result stops at 0 and does not become -18.
    EXPECT_EQ(ring.AvailableExtent(zeLeft, ui::TRect{0, 0, 30, 30}), 0);
}

// A stored size other than 0 wins. Otherwise the docked size is used, or the floating size when
// the group is aligned alnClient. Left and right zones take the width of that size, top and bottom
// zones its height.
TEST(HideZoneGeometryTest, TheHideSizeIsTheStoredOneElseTheRememberedDockedOrFloatingSize) {
    TvzPlacementInfo group(nullptr);
    group.size = {220, 180};
    group.floatSize = {450, 300};
    group.alignment = alnRight;
    EXPECT_EQ(HideSizeFor(zeLeft, 0, group), 220);
    EXPECT_EQ(HideSizeFor(zeBottom, 0, group), 180);
    EXPECT_EQ(HideSizeFor(zeTop, 150, group), 150);
    group.alignment = alnClient;
    EXPECT_EQ(HideSizeFor(zeRight, 0, group), 450);
    EXPECT_EQ(HideSizeFor(zeTop, 0, group), 300);
    // The zones are numbered 0 to 3, so 4 is the first value that has to trip the assertion.
    EXPECT_THROW(HideSizeFor(4, 0, group), rtl::EAssertionFailed);
}

// A tab of `group` in `state`, not laid out yet.
TvzHiddenTab Tab(const void* group, int state) {
    TvzHiddenTab tab;
    tab.group = group;
    tab.state = state;
    return tab;
}

// Three groups: a single panel, a tab container of three, a single panel; each tab 50 wide and 10
// more with its caption.
TEST(HideZoneTabsTest, GroupsGetPositionsAndOneGapBetweenThem) {
    // Only the addresses of these variables matter: tabs with the same group pointer that stand
    // next to each other form one group.
    int a = 0, b = 0, c = 0;
    std::vector<TvzHiddenTab> tabs = {Tab(&a, 2), Tab(&b, 0), Tab(&b, 2), Tab(&b, 0), Tab(&c, 2)};
    // The offset of the first tab is 5 and the gap between groups is 8. The width callback reads
    // showCaption, so LayoutTabs must decide a tab's caption before it asks for the width. The
    // empty last callback leaves the caption decision to the tab's state alone.
    const TvzTabMetrics metrics{5, 8, [](const TvzHiddenTab& tab) { return tab.showCaption ? 60 : 50; }, {}};
    LayoutTabs(tabs, ahcActiveOnly, metrics);
    // A group of one counts as htpFirst, not as htpLast.
    const std::vector<TvzHiddenTabPosition> positions = {htpFirst, htpFirst, htpMiddle, htpLast, htpFirst};
    // Each offset is the previous one plus that tab's width, plus 8 where the group changes: 5,
    // 73, 123, 183, 241. Tabs in state 2 are 60 wide, the others 50, and no gap falls inside the
    // group of three.
    const std::vector<int> lefts = {5, 5 + 60 + 8, 73 + 50, 123 + 60, 183 + 50 + 8};
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        EXPECT_EQ(tabs[i].position, positions[i]) << i;
        EXPECT_EQ(tabs[i].left, lefts[i]) << i;
        EXPECT_EQ(tabs[i].showCaption, tabs[i].state == kActiveTabState) << i;
    }
    // Laying out the same tabs again must overwrite the caption flags left by the earlier mode.
    for (auto [captions, shown] : {std::pair{ahcAll, true}, std::pair{ahcNone, false}}) {
        LayoutTabs(tabs, captions, metrics);
        for (const TvzHiddenTab& tab : tabs)
            EXPECT_EQ(tab.showCaption, shown);
    }
}

TEST(HideZoneTabsTest, ATabWithoutAnImageShowsItsCaptionWhereOnlyActiveTabsWould) {
    int group = 0;
    std::vector<TvzHiddenTab> tabs = {Tab(&group, kActiveTabState), Tab(&group, 0), Tab(&group, 0)};
    // Tab 1 alone gets an image. Tab 2 keeps its default index, which the predicate below takes as
    // no image.
    tabs[1].imageIndex = 0;
    const TvzTabMetrics metrics{0, 0, [](const TvzHiddenTab&) { return 50; },
                                [](const TvzHiddenTab& tab) { return tab.imageIndex >= 0; }};
    // Under ahcActiveOnly tab 0 has its caption for being active and tab 2 for having no image,
    // which would otherwise leave it blank. ahcNone is stronger than a missing image.
    const struct {
        TvzAutoHideCaptions captions;
        std::vector<bool> shown;
    } cases[] = {
        {ahcActiveOnly, {true, false, true}}, {ahcAll, {true, true, true}}, {ahcNone, {false, false, false}}};
    for (const auto& c : cases) {
        LayoutTabs(tabs, c.captions, metrics);
        for (std::size_t i = 0; i < tabs.size(); ++i)
            EXPECT_EQ(tabs[i].showCaption, c.shown[i]) << c.captions << " tab " << i;
    }
}

// Both tabs are 300 long, so tab 1 has offset 300. On the left strip, which begins at 24, it
// covers 324 to 624. It starts before the strip's end at 600 and keeps its full length.
TEST(HideZoneTabsTest, TabsRunAlongTheStripAndStopAtItsEnd) {
    int group = 0;
    std::vector<TvzHiddenTab> tabs = {Tab(&group, 2), Tab(&group, 0)};
    LayoutTabs(tabs, ahcAll, {0, 0, [](const TvzHiddenTab&) { return 300; }, {}});
    const ui::TRect left{0, 24, 24, 600};
    EXPECT_EQ(TabRect(tabs[1], zeLeft, left), (ui::TRect{0, 324, 24, 624}));
    // On this bottom strip the tab would start at 24 + 300 = 324, beyond the right end at 300, so
    // it gets an empty rectangle.
    EXPECT_EQ(TabRect(tabs[1], zeBottom, ui::TRect{24, 576, 300, 600}), ui::TRect{});
    // Tab 0 covers 24 to 324 and tab 1 follows. The last point is level with tab 1, but its x of
    // 30 lies outside the strip's width of 24, which gives -1.
    EXPECT_EQ(TabAt(tabs, zeLeft, left, {10, 30}), 0);
    EXPECT_EQ(TabAt(tabs, zeLeft, left, {10, 330}), 1);
    EXPECT_EQ(TabAt(tabs, zeLeft, left, {30, 330}), -1);
}

// A left zone with one panel and a bottom zone with a tab container of three and one panel, painted
// by the default look.
class HideZonePaintTest : public uitest::UiTest {
protected:
    // Lays out and paints both zones on a fresh bitmap and returns one pixel. It also leaves the
    // offsets in left and bottom, so a test may call TabRect on them only after a first call of
    // this method.
    ui::TColor PaintAndPick(ui::TPoint at) {
        ui::TBitmap bitmap(400, 240, ui::pf32bit);
        ui::TCanvas& canvas = *bitmap.Canvas();
        // A known background lets a test tell a painted strip from pixels nobody touched.
        canvas.Brush()->SetColor(ui::clBtnFace);
        canvas.FillRect({0, 0, 400, 240});
        for (auto* zone : {&left, &bottom}) {
            const TvzZoneEdge edge = zone == &left ? zeLeft : zeBottom;
            LayoutTabs(*zone, ahcActiveOnly, StyleTabMetrics(style, edge, ring, noImage));
            PaintZone(style, canvas, edge, ring.Strip(edge, client), *zone, noImage);
        }
        // Setting this variable to a directory saves the picture for a look by eye; the checks do
        // not depend on it.
        if (const char* dir = std::getenv("DOCKING_TEST_PNG_DIR")) {
            // Format_RGB32 has four bytes a pixel like pf32bit, so whole rows of 400 * 4 bytes can
            // be copied.
            QImage image(400, 240, QImage::Format_RGB32);
            for (int y = 0; y < 240; ++y)
                std::memcpy(image.scanLine(y), bitmap.ScanLine(y), 400 * 4);
            image.save(QString::fromUtf8(dir) + "/hide_zones.png");
        }
        return canvas.Pixel(at.X, at.Y);
    }

    uistyle::TvzDefaultUIStyle style;
    uistyle::TvzImage noImage;
    const ui::TRect client{0, 0, 400, 240};
    // These stand for the groups by their addresses; the values are not used.
    int output = 0, tools = 0, sql = 0;
    std::vector<TvzHiddenTab> left = {{&output, kActiveTabState, u"Output"}};
    std::vector<TvzHiddenTab> bottom = {{&tools, kActiveTabState, u"Watch list"},
                                        {&tools, 0, u"Call stack"},
                                        {&tools, 0, u"Breakpoint list"},
                                        {&sql, kActiveTabState, u"SQL"}};
    // Its initializer calls style and reads noImage, so it must stay declared after both: members
    // are initialized in declaration order.
    TvzZoneRing ring{{true, false, false, true}, style.GetHideZoneSize(noImage)};
};

TEST_F(HideZonePaintTest, TabsStandOnTheStripsWithAGapBetweenGroups) {
    const ui::TRect strip = ring.Strip(zeBottom, client);
    const int middle = strip.Top + strip.Height() / 2;
    // Two pixels before the right end lies beyond the last tab, so this is the colour of the bare
    // strip, the reference for the checks below. The call also lays out the tabs that TabRect
    // needs.
    const ui::TColor background = PaintAndPick({strip.Right - 2, middle});
    EXPECT_NE(background, ui::ColorToRGB(ui::clBtnFace)) << "the strip is painted";
    EXPECT_EQ(PaintAndPick({10, 200}), background) << "the left strip below its tab";
    const ui::TRect lastOfGroup = TabRect(bottom[2], zeBottom, strip);
    const ui::TRect single = TabRect(bottom[3], zeBottom, strip);
    // Tab 2 ends the group of three and tab 3 is a group of its own, so exactly one group gap lies
    // between them.
    EXPECT_EQ(single.Left - lastOfGroup.Right, 2 * style.GetMetric(4));
    EXPECT_EQ(PaintAndPick({lastOfGroup.Right + 1, middle}), background) << "the gap shows the strip";
    EXPECT_NE(PaintAndPick({single.Left + single.Width() / 2, strip.Top + 4}), background)
        << "a tab is drawn";
}

// Counts pure red and pure blue pixels in the painted zone. Each picture is a solid 16 by 16
// square, so a picture drawn once, whole and unscaled gives 256 pixels of its colour.
TEST_F(HideZonePaintTest, EachTabShowsItsOwnImageWhenTheZoneShowsImages) {
    ui::TCustomImageList images(nullptr);
    images.SetWidth(16);
    images.SetHeight(16);
    for (ui::TColor color : {ui::clRed, ui::clBlue}) {
        ui::TBitmap picture(16, 16, ui::pf24bit);
        picture.Canvas()->Brush()->SetColor(color);
        picture.Canvas()->FillRect({0, 0, 16, 16});
        images.Add(&picture, nullptr);
    }
    // Tabs 1 and 2 keep no image, so each colour can come from one tab only.
    bottom[0].imageIndex = 0;
    bottom[3].imageIndex = 1;
    const auto paint = [&](bool show) {
        const uistyle::TvzImage image{&images, -1, show};
        // The strip size is asked for with the same image settings that are used for layout and
        // painting, because the style may need more room when images show.
        TvzZoneRing withImages{{false, false, false, true}, style.GetHideZoneSize(image)};
        ui::TBitmap bitmap(400, 240, ui::pf32bit);
        LayoutTabs(bottom, ahcAll, StyleTabMetrics(style, zeBottom, withImages, image));
        PaintZone(style, *bitmap.Canvas(), zeBottom, withImages.Strip(zeBottom, client), bottom, image);
        std::map<ui::TColor, int> counts;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 400; ++x)
                ++counts[bitmap.Canvas()->Pixel(x, y)];
        // Looking up a colour that was not painted adds it with a count of 0, so the case without
        // images compares as {0, 0}.
        return std::pair{counts[ui::clRed], counts[ui::clBlue]};
    };
    EXPECT_EQ(paint(false), (std::pair{0, 0}));
    EXPECT_EQ(paint(true), (std::pair{16 * 16, 16 * 16})) << "the first and the last tab's pictures";
}

// A zone with two tabs whose panels are 200 px and 120 px; it records what the motion asks of it.
class HideZoneMotionTest : public ::testing::Test {
protected:
    // The callbacks are, in order: activate a tab and return its full extent, enter, place at an
    // extent, leave, and the queries for focus and a busy manager. The last query stays false
    // here. The empty settings keep the defaults, which the tests show to be 500 ms of waiting.
    HideZoneMotionTest()
        : motion({[this](int tab) {
                      trace += "activate " + std::to_string(tab) + ";";
                      return tab == 0 ? 200 : 120;
                  },
                  [this](int tab) { trace += "enter " + std::to_string(tab) + ";"; },
                  [this](int extent) { places.push_back(extent); }, [this] { trace += "leave;"; },
                  [this] { return focused; }, [this] { return busy; }, [] { return false; }},
                 {}) {}

    // Declared before motion, so the manual clock exists when motion is built and is destroyed
    // after it. The fields the callbacks use outlive motion for the same reason.
    ui::TManualClockScope clock;
    std::string trace;
    std::vector<int> places;
    bool focused = false;
    bool busy = false;
    TvzHideZoneMotion motion;
};

// A step of 15 comes every 10 ms. After 13 steps the extent is 195; the 14th would give 210 and is
// cut to 200. With the first placement at 0 that makes 15 recorded places.
TEST_F(HideZoneMotionTest, HoveringHalfASecondSlidesOutInFourteenStepsOfFifteen) {
    motion.Process(0, false);
    clock->Advance(499);
    EXPECT_EQ(motion.Shown(), -1);
    clock->Advance(1);
    EXPECT_EQ(trace, "activate 0;enter 0;");
    EXPECT_EQ(places, std::vector<int>{0});
    clock->Advance(130);
    EXPECT_EQ(places.back(), 13 * 15);
    EXPECT_TRUE(motion.SlidingOut());
    clock->Advance(10);
    EXPECT_EQ(places.size(), 15u);
    EXPECT_EQ(places.back(), 200);
    EXPECT_FALSE(motion.SlidingOut());
    EXPECT_EQ(motion.Extent(), 200);
}

TEST_F(HideZoneMotionTest, LeavingStartsTheHideTimerThenSlidesInUnlessFocused) {
    // The true shows the panel at its full extent at once, with a single placement. The caller
    // gives the extent, so the trace has no activate.
    motion.SlideOut(1, 120, true);
    EXPECT_EQ(places, std::vector<int>{120});
    motion.Process(-1, false);
    clock->Advance(300);
    motion.Process(-1, false); // moving on outside does not postpone the hide
    clock->Advance(200);
    // 300 + 200 ms reach the 500 counted from the first leave. The step is again 15, so 120 needs
    // 8 steps: 15 is left after 70 ms, and the eighth ends the slide and calls leave.
    EXPECT_TRUE(motion.SlidingIn());
    clock->Advance(70);
    EXPECT_EQ(places.back(), 15);
    clock->Advance(10);
    EXPECT_EQ(motion.Shown(), -1);
    EXPECT_EQ(trace, "enter 1;leave;");

    motion.SlideOut(1, 120, true);
    focused = true;
    motion.Process(-1, false);
    clock->Advance(1000);
    EXPECT_EQ(motion.Shown(), 1) << "the focused panel stays out";
    focused = false;
    // Losing the focus is followed by another report from outside, which starts the wait. 500 ms
    // and 8 steps of 10 ms fit well into the 1000.
    motion.Process(-1, false);
    clock->Advance(1000);
    EXPECT_EQ(motion.Shown(), -1);
}

TEST_F(HideZoneMotionTest, HoveringTheShownTabCancelsThePendingHideAndTurnsASlideInBack) {
    motion.SlideOut(0, 200, true);
    motion.Process(-1, false);
    clock->Advance(400);
    // Coming back at 400 ms, before the 500 are over, drops the hide, so a further 1000 ms change
    // nothing.
    motion.Process(0, false);
    clock->Advance(1000);
    EXPECT_EQ(motion.Extent(), 200);

    motion.SlideIn(false);
    clock->Advance(30);
    // Three steps in: 200 - 45 = 155. Hovering turns the slide round at that extent, so three
    // steps bring back 200; a slide starting from 0 would have reached just 45.
    EXPECT_EQ(motion.Extent(), 155);
    motion.Process(0, false);
    clock->Advance(30);
    EXPECT_EQ(motion.Extent(), 200);
    EXPECT_FALSE(motion.SlidingOut());
}

TEST_F(HideZoneMotionTest, WithIntervalZeroHoverNeverOpensButAClickDoes) {
    // An interval of 0 turns hovering off instead of opening at once. For hiding, the same 0 means
    // no wait.
    motion.SetSettings({0, 150, 150});
    motion.Process(0, false);
    clock->Advance(10000);
    EXPECT_EQ(motion.Shown(), -1);
    motion.Process(0, true);
    EXPECT_EQ(motion.Shown(), 0);
    clock->Advance(140);
    EXPECT_EQ(motion.Extent(), 200);
    motion.Process(-1, false);
    EXPECT_TRUE(motion.SlidingIn()) << "leaving slides in at once";
}

TEST_F(HideZoneMotionTest, SpeedZeroShowsAtFullSizeAndClickingAnotherTabHidesTheFirst) {
    motion.SetSettings({500, 0, 0});
    motion.Process(0, true);
    // One placement at 200 with no start at 0: without a slide there are no steps between.
    EXPECT_EQ(places, std::vector<int>{200});
    motion.Process(1, true);
    // The first panel must leave before the second is activated, since the zone shows one panel at
    // a time.
    EXPECT_EQ(trace, "activate 0;enter 0;leave;activate 1;enter 1;");
    EXPECT_EQ(places.back(), 120);
    motion.Process(-1, false);
    clock->Advance(500);
    EXPECT_EQ(motion.Shown(), -1);
}

TEST_F(HideZoneMotionTest, TimersWaitWhileTheManagerIsBusy) {
    motion.Process(0, false);
    busy = true;
    // The interval runs out four times while the manager is busy. The show is held back but not
    // dropped, and it happens within one more interval once the manager is free.
    clock->Advance(2000);
    EXPECT_EQ(motion.Shown(), -1);
    EXPECT_TRUE(motion.ShowPending());
    busy = false;
    clock->Advance(500);
    EXPECT_EQ(motion.Shown(), 0);
}

} // namespace
} // namespace docking::hidezone
