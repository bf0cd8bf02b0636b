/*
 * Checks the default docking look that the other looks build on: its starting values, the limits
 * on its metrics, how it announces changes, the sizes it computes and what it paints. A fixture
 * holds one look for the value tests, and a second fixture derived from it adds a lime bitmap for
 * the painting tests. Size tests use the literal metrics of the default table, so changing that
 * table changes their expected sums. Painting tests reset the bitmap by calling SetUp again
 * between elements.
 */
#include "docking/styles/vzDockingUIDefault.h"

#include "platform/ui/canvas/Bitmap.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

namespace docking::uistyle {
namespace {

using namespace ui;

class DockingUIStyleTest : public uitest::UiTest {
protected:
    TvzDefaultUIStyle style;
    TvzImage noImage;
};

TEST_F(DockingUIStyleTest, TheDefaultLookHoldsItsMetricsTable) {
    // The parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(style.Metrics(), (std::array<int, 11>{4, 1, 2, 2, 3, 1, 1, 1, 1, 1, 14}));
    EXPECT_EQ(style.CaptionButtonSize(), 14);
    EXPECT_EQ(style.TabIndent(), 3);
    EXPECT_EQ(style.TabColor()->StartColor(), clBtnHighlight);
    EXPECT_EQ(style.HideZoneColor()->StartColor(), clWindow);
    EXPECT_EQ(style.HiddenTabFont()->Color(), clBtnShadow);
    EXPECT_TRUE(style.GetCloseButtonPositions().Contains(bcpBefore));
    EXPECT_TRUE(style.GetCloseButtonPositions().Contains(bcpAfter));
}

TEST_F(DockingUIStyleTest, AMetricOutOfRangeFailsAndKeepsTheOldValues) {
    std::array<int, 11> metrics = style.Metrics();
    metrics[0] = 31;
    // Written out as try and catch because the message is checked too; FAIL reports the case where
    // nothing is thrown.
    try {
        style.SetMetrics(metrics);
        FAIL() << "no error";
    } catch (const EIntOverflow& e) {
        EXPECT_EQ(e.Message(), "Property value should be in the bounds 0..30");
    }
    // The refused table must leave no trace: metric 0 keeps its 4, not the 31 that was one above
    // the limit.
    EXPECT_EQ(style.GetMetric(0), 4);
    // Limits differ from metric to metric: 11 is too much for metric 2, while metric 10 takes 100.
    // Negative values fail as well.
    EXPECT_THROW(style.CheckMetric(2, 11), EIntOverflow);
    EXPECT_THROW(style.CheckMetric(4, -1), EIntOverflow);
    EXPECT_NO_THROW(style.CheckMetric(10, 100));
}

// Follows two listeners, the event and a registered link, through equal values, a grouped update
// and the link's removal. The counters are not reset, so each expected number includes the earlier
// announcements.
TEST_F(DockingUIStyleTest, ChangesAreAnnouncedOnceAfterAnUpdateAndNotForEqualValues) {
    int announced = 0, linked = 0;
    style.OnChange = [&](TObject*) { ++announced; };
    TvzStyleChangeLink link;
    link.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &style);
        ++linked;
    };
    style.RegisterChanges(&link);
    EXPECT_EQ(link.Sender(), &style);

    style.SetCaptionButtonSize(14);
    // 14 * 1.02 = 14.28 rounds back to 14, so nothing visible changes and nothing is announced.
    style.SetButtonWidthRatio(1.02); // the rounded width stays 14
    EXPECT_EQ(announced, 0);
    style.BeginUpdate();
    style.SetSplitterWidth(6);
    // A change to a nested gradient is held back by BeginUpdate just like the look's own
    // properties, so the three edits give one announcement.
    style.TabColor()->SetStartColor(clRed);
    style.SetTabIndent(1);
    EXPECT_EQ(announced, 0);
    style.EndUpdate();
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(linked, 1);
    // An EndUpdate without its BeginUpdate is an error and throws; the two must be paired.
    EXPECT_THROW(style.EndUpdate(), rtl::EAssertionFailed);

    style.UnRegisterChanges(&link);
    EXPECT_EQ(link.Sender(), nullptr);
    style.SetButtonWidthRatio(1.75);
    // 14 * 1.75 = 24.5 rounds up to 25. The event counts this change, but the link, now
    // unregistered, stays at 1.
    EXPECT_EQ(style.CaptionButtonExtent(), (TPoint{25, 14}));
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(linked, 1);
}

TEST_F(DockingUIStyleTest, TabWidthsFollowTheMetrics) {
    // Without text just the margins remain: 2 + 8 = 10.
    EXPECT_EQ(style.GetTabWidth(u"", tisNormal, noImage, 0), 2 * 1 + 2 * 4);
    const int text = MeasureText(*style.TabFont(), u"Locals").cx;
    EXPECT_EQ(style.GetTabWidth(u"&Locals", tisNormal, noImage, 0), text + 2 + 8);
    // The image adds its 16 and a third gap of 4, so the 8 becomes 12 and the total is the text
    // plus 30.
    EXPECT_EQ(style.GetTabWidth(u"Locals", tisNormal, noImage, 16), text + 2 + 16 + 12);

    // Centred text measures with the wider font, so selecting a bold tab keeps its width.
    style.ActiveTabFont()->SetStyle(TFontStyles{fsBold});
    const int normal = style.GetTabWidth(u"Breakpoints", tisNormal, noImage, 0);
    EXPECT_EQ(style.GetTabWidth(u"Breakpoints", tisSelected, noImage, 0), normal);
    // Without centring each state measures with its own font, so the bold selected tab becomes
    // wider than the normal one.
    style.SetCenterTabText(false);
    EXPECT_GT(style.GetTabWidth(u"Breakpoints", tisSelected, noImage, 0),
              style.GetTabWidth(u"Breakpoints", tisNormal, noImage, 0));

    int asked = 0;
    // TabWidth asks this event first and takes its answer, while GetTabWidth, used above, computes
    // from the metrics. The handler receives 0, not a computed width it could adjust.
    style.OnGetTabWidth = [&](TvzDockingUIStyle*, const std::u16string&, TvzTabItemState, const TvzImage&,
                              int, TvzTabItemPosition, TvzOrientation, int& width) {
        ++asked;
        EXPECT_EQ(width, 0);
        width = 77;
    };
    EXPECT_EQ(style.TabWidth(u"Watches", tisNormal, noImage, 0, tipFirst, orTop), 77);
    EXPECT_EQ(asked, 1);
}

TEST_F(DockingUIStyleTest, HeightsAddTheirMetricsToTheSampleText) {
    const int sample = MeasureText(*style.TabFont(), u"Wkg").cy;
    EXPECT_EQ(style.GetTabHeight(noImage), sample + 2 * 1 + 1);
    // The strip adds 3 + 1 + 1 to the tab height. A sample 13 high gives a tab of 16 and a strip
    // of 21.
    EXPECT_EQ(style.GetTabPaneHeight(noImage), style.GetTabHeight(noImage) + 3 + 1 + 1);
    EXPECT_EQ(style.GetHiddenTabHeight(false, noImage), 16 + 2 + 1);
    // The caption is as high as the larger of text and button: with a sample of 13 the button's 14
    // decides, giving 14 + 2 + 4 = 20.
    EXPECT_EQ(style.GetCaptionHeight(noImage), std::max(sample, 14) + 2 * 1 + 2 * 2);
}

// A surface of a known colour, to check painting stays inside its rectangle.
class StylePaintTest : public DockingUIStyleTest {
protected:
    TBitmap surface{120, 80, pf24bit};
    // Must follow surface, which has to exist before its canvas can be referred to.
    TCanvas& canvas = *surface.Canvas();
    const TRect box{10, 10, 110, 70};
    // Also called from within the tests to wipe the surface between elements. It leaves the brush
    // lime, so an element that uses the current brush needs another colour set first.
    void SetUp() override {
        canvas.Brush()->SetColor(clLime);
        canvas.FillRect({0, 0, 120, 80});
    }
    // Pixels outside `allowed` that changed, and whether anything inside the box did.
    int OutsidePainted(const TRect& allowed) {
        int count = 0;
        for (int y = 0; y < surface.Height(); ++y)
            for (int x = 0; x < surface.Width(); ++x)
                if (!allowed.Contains({x, y}) && canvas.Pixel(x, y) != clLime) ++count;
        return count;
    }
    int OutsidePainted() { return OutsidePainted(box); }
    // Looks at the whole box even when an element was given a smaller rectangle, so that rectangle
    // must lie inside the box.
    bool InsidePainted() {
        for (int y = box.Top; y < box.Bottom; ++y)
            for (int x = box.Left; x < box.Right; ++x)
                if (canvas.Pixel(x, y) != clLime) return true;
        return false;
    }
};

TEST_F(StylePaintTest, EveryElementPaintsInsideItsRectangle) {
    // Tabs reach over their left neighbour's edge: two pixels when selected, one otherwise.
    const TRect tabReach = InflateRect(box, 2, 0);
    const std::vector<std::pair<const char*, std::function<void()>>> elements = {
        {"caption", [&] { style.PaintCaption(canvas, box, u"Call stack", dcsFocused, 100, true, noImage); }},
        {"control",
         [&] {
             canvas.Brush()->SetColor(clBtnFace);
             style.PaintControl(canvas, box, dckTabControl);
         }},
        {"splitter", [&] { style.PaintSplitter(canvas, box, spoVertical); }},
        {"tab pane top", [&] { style.PaintTabPane(canvas, box, dtoTop); }},
        {"tab pane bottom", [&] { style.PaintTabPane(canvas, box, dtoBottom); }},
        {"selected tab",
         [&] { style.PaintTabItem(canvas, box, u"Locals", tisSelected, tipFirst, orTop, 0, noImage); }},
        {"tab",
         [&] { style.PaintTabItem(canvas, box, u"Locals", tisHot, tipMiddle, orBottom, 14, noImage); }},
        {"tab target",
         [&] {
             style.PaintTabTarget(canvas, {10, 10, 20, 70});
         }},
        {"hide zone", [&] { style.DrawHideZone(canvas, box, hzoLeft, box); }},
    };
    for (const auto& [name, paint] : elements) {
        SetUp();
        paint();
        // The limit is chosen by the entry's name: "selected tab" and "tab" end in "tab" and may
        // reach two pixels sideways, while "tab target" and "tab pane top" don't. Renaming an
        // entry can change its limit.
        EXPECT_EQ(OutsidePainted(std::string_view(name).ends_with("tab") ? tabReach : box), 0) << name;
        EXPECT_TRUE(InsidePainted()) << name;
    }
}

TEST_F(StylePaintTest, EveryButtonAndHiddenTabPaints) {
    const TRect button = Bounds(10, 10, 16, 16); // caption buttons are small: their strokes scale
    for (int kind = dbkHide; kind < dbkNone; ++kind)
        for (TvzDockButtonState state : {dbsNormal, dbsHot, dbsPressed, dbsDisabled}) {
            SetUp();
            style.PaintCaptionButton(canvas, button, state, dcsNormal, TvzDockButtonKind(kind));
            EXPECT_EQ(OutsidePainted(button), 0) << kind;
            EXPECT_TRUE(InsidePainted()) << kind;
        }
    // The close button is left out here; it may grow beyond a small rectangle and has its own test
    // below.
    for (TvzTabButtonKind kind : {tbkLeft, tbkRight, tbkPopup, tbkPopupEx}) {
        SetUp();
        style.PaintTabButton(canvas, box, dbsHot, kind);
        EXPECT_EQ(OutsidePainted(), 0) << kind;
    }
    for (TvzHideZoneOrientation zone : {hzoLeft, hzoTop, hzoRight, hzoBottom})
        for (TvzTabItemState state : {tisNormal, tisSelected}) {
            SetUp();
            style.DrawHiddenTab(canvas, box, u"Output of the procedure", state, tipMiddle, zone, true,
                                noImage);
            // An unselected hidden tab starts one pixel before its neighbour ends.
            EXPECT_EQ(OutsidePainted(InflateRect(box, 1, 1)), 0) << zone;
            EXPECT_TRUE(InsidePainted()) << zone;
        }
}

TEST_F(StylePaintTest, TheCloseBoxIsAtLeastTwelvePixels) {
    // A side of 8 is raised to the minimum of 12. For 30 by 20 the smaller side counts, and 21 by
    // 21 gives the same 16.
    EXPECT_EQ(TvzCustomDefaultUIStyle::CloseBoxSide({0, 0, 8, 8}), 12);
    EXPECT_EQ(TvzCustomDefaultUIStyle::CloseBoxSide({0, 0, 30, 20}), 16);
    EXPECT_EQ(TvzCustomDefaultUIStyle::CloseBoxSide({0, 0, 21, 21}), 16);
    // A low tab: the box still measures 12 across.
    style.DrawTabText(canvas, {10, 30, 60, 40}, false, noImage, *style.ActiveTabFont(), *style.TabFont(),
                      true, orTop, tisNormal, u"x");
    // Wipes the tab text drawn just before, so that the scan below meets the strokes of the button
    // alone.
    SetUp();
    style.PaintTabButton(canvas, {20, 30, 30, 40}, dbsNormal, tbkClose);
    // The bounds start crossed over, so if no grey pixel is found the width is -120 and the check
    // fails.
    int left = 120, right = 0;
    for (int x = 0; x < 120; ++x)
        for (int y = 0; y < 80; ++y)
            if (canvas.Pixel(x, y) == clGray) left = std::min(left, x), right = std::max(right, x + 1);
    EXPECT_GE(right - left, 12);
}

TEST_F(StylePaintTest, AFlatSplitterIsFilledWithoutEdges) {
    style.SetSplitterColor(clRed);
    // Top equals bottom here, so there is no area and nothing may be painted, edges included.
    style.PaintSplitter(canvas, {10, 10, 110, 10}, spoVertical);
    EXPECT_FALSE(InsidePainted());
    style.PaintSplitter(canvas, {10, 10, 110, 14}, spoVertical);
    // The second splitter has four rows, 10 to 13: row 12 shows the fill, while row 10 belongs to
    // the edge.
    EXPECT_EQ(canvas.Pixel(50, 12), clRed);
    EXPECT_NE(canvas.Pixel(50, 10), clRed); // the sunken edge
}

TEST_F(StylePaintTest, AnAssignedEventPaintsInsteadOfTheLook) {
    int calls = 0;
    // The handler draws nothing itself, so an untouched box afterwards proves that the look's own
    // painting was skipped.
    style.OnDrawSplitter = [&](TCanvas&, TvzSplitterOrientation, const TRect& r) {
        ++calls;
        EXPECT_EQ(r, box);
    };
    style.PaintSplitter(canvas, box, spoHorizontal);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(InsidePainted());
}

TEST_F(StylePaintTest, CaptionTextTellsWhetherItFit) {
    EXPECT_TRUE(style.DrawCaptionText(canvas, box, noImage, 100, dcsNormal, u"Output"));
    // The result tells whether the whole text found room: the longer caption fails at 30, and at 4
    // even the short one does.
    EXPECT_FALSE(style.DrawCaptionText(canvas, box, noImage, 30, dcsNormal, u"Output of the procedure"));
    EXPECT_FALSE(style.DrawCaptionText(canvas, box, noImage, 4, dcsNormal, u"Output"));
}

TEST_F(StylePaintTest, AssigningCopiesTheLookWithOneAnnouncement) {
    TvzDefaultUIStyle source;
    source.SetSplitterColor(clNavy);
    source.CaptionColor()->SetFillType(gtHorizontal);
    auto metrics = source.Metrics();
    // Takes a gradient, a plain colour and a metric away from their defaults, so each kind of
    // setting must be copied to pass. Here metric 10 goes from 14 to 20.
    metrics[10] = 20;
    source.SetMetrics(metrics);
    int announced = 0;
    style.OnChange = [&](TObject*) { ++announced; };
    style.Assign(&source);
    // Several settings change at once but listeners hear of it once. It also shows that the
    // target's own handler is still attached after Assign.
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(style.SplitterColor(), clNavy);
    EXPECT_EQ(style.CaptionColor()->FillType(), gtHorizontal);
    EXPECT_EQ(style.GetMetric(10), 20);
}

} // namespace
} // namespace docking::uistyle
