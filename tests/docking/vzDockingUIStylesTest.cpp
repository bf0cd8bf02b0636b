/*
 * Checks the docking looks derived from the default one, first by their values and then by the
 * pixels they paint. The value tests build looks on the stack and compare metrics, colours, fonts
 * and tab widths with literals or with the colour helpers, and count change announcements. The
 * painting tests share a lime bitmap that is cleared before a new element is drawn, so a pixel
 * that is no longer lime was painted. The last test puts the looks of a style manager on the real
 * main form in turn and compares the grabbed images.
 */
#include "docking/styles/vzDockingUIStyles.h"
#include "docking/styles/vzStyleManager.h"

#include "MainFormFixture.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/ImageList.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <set>

namespace docking::uistyle {
namespace {

using namespace ui;

TEST(DockingUIStylesTest, EachLookStartsFromItsOwnValues) {
    // Both classic looks must hold this same table. Its entries are addressed by position through
    // GetMetric, so the order of the numbers matters as much as their values.
    const std::array<int, 11> classic{4, 1, 2, 2, 3, 3, 2, 2, 1, 1, 14};
    TvzStandardUIStyle standard;
    TvzEnhancedUIStyle enhanced;
    // The casts give both pointers one common type; without them the braced list has no single
    // element type to loop over.
    for (TvzCustomDefaultUIStyle* style : {static_cast<TvzCustomDefaultUIStyle*>(&standard),
                                           static_cast<TvzCustomDefaultUIStyle*>(&enhanced)}) {
        EXPECT_EQ(style->Metrics(), classic);
        for (TGradient* solid : {style->TabPaneColor(), style->TabColor()}) {
            EXPECT_EQ(solid->FillType(), gtSolid);
            EXPECT_EQ(solid->StartColor(), clBtnFace);
        }
    }

    TvzFlatUIStyle flat;
    // Compared with the symbolic system colour itself, not with its RGB value: the look keeps the
    // name and leaves resolving it to the time of painting.
    EXPECT_EQ(flat.ActiveCaptionFont()->Color(), clCaptionText);
    EXPECT_EQ(flat.ActiveCaptionColor()->StartColor(), clActiveCaption);
    EXPECT_EQ(flat.TabPaneColor()->StartColor(), PaleColor(clBtnFace));
    EXPECT_EQ(flat.TabColor()->StartColor(), PaleColor(clBtnFace));
    EXPECT_EQ(flat.HotColor(), MixColors(clBtnFace, clHighlight, clWindow, -2, 30, 72));

    TvzVS2005UIDockingStyle vs;
    // The active caption ends in a lightened form of its own system colour, and FillType makes
    // that a vertical run. The painting test for this look relies on it when it expects lighter
    // rows further down.
    EXPECT_EQ(vs.ActiveCaptionColor()->EndColor(), LightenColor(clActiveCaption, 87));
    EXPECT_EQ(vs.ActiveCaptionColor()->FillType(), gtVertical);
    EXPECT_EQ(vs.CaptionFont()->Color(), clInactiveCaptionText);
    EXPECT_EQ(vs.CaptionColor()->StartColor(), clInactiveCaption);
    EXPECT_EQ(vs.TabPaneColor()->FillType(), gtHorizontal);
    EXPECT_EQ(vs.TabIndent(), 5);
    EXPECT_EQ(vs.TabFont()->Size(), 6);
    EXPECT_EQ(vs.TabFont()->Color(), clGrayText);
    EXPECT_EQ(vs.ActiveTabColor()->StartColor(), clBtnHighlight);
    EXPECT_TRUE(vs.ActiveTabFont()->Style().Empty());
    EXPECT_FALSE(vs.HotHighlight());
    EXPECT_EQ(vs.TriangleTabColor()->StartColor(), clBtnHighlight);
    EXPECT_EQ(vs.TriangleTabColor()->EndColor(), LightenColor(clBtnFace, 87));
    EXPECT_EQ(vs.ActiveTriangleTabColor()->FillType(), gtSolid);
    EXPECT_EQ(vs.TriangleTabFont()->Size(), 6);
    EXPECT_TRUE(vs.ActiveTriangleTabFont()->Style().Contains(fsBold));
    // This look drops bcpBefore and keeps bcpAfter, whereas the default look offers both
    // positions.
    EXPECT_FALSE(vs.GetCloseButtonPositions().Contains(bcpBefore));
    EXPECT_TRUE(vs.GetCloseButtonPositions().Contains(bcpAfter));
    // HotColor is expected as a resolved RGB value here, unlike the caption and tab colours above,
    // which are compared as system colours.
    EXPECT_EQ(vs.HotColor(), ColorToRGB(clInactiveCaption));

    TvzOfficeXPUIStyle office;
    EXPECT_FALSE(office.HotHighlight());
    // The system scheme with the fancy tint is the state a new look starts in; the scheme test
    // below relies on it for its first group of checks.
    EXPECT_EQ(office.GetMetric(4), 0);
    EXPECT_EQ(office.TabIndent(), 0);
    EXPECT_EQ(office.Scheme(), ofsSystem);
    EXPECT_EQ(office.SchemeTint(), ostFancy);
}

TEST(DockingUIStylesTest, TheDesktopSchemeIsTheDefaultRowComputedFromSystemColours) {
    // The fixed system colours: face $F0F0F0, window white, shadow $A0A0A0, highlight $D77800.
    ASSERT_EQ(ColorToRGB(clBtnFace), TColor(0xF0F0F0));
    // ASSERT stops the test here if the system colours differ, because the literals below are
    // computed from exactly these values and would fail without telling why.
    ASSERT_EQ(ColorToRGB(clHighlight), TColor(0xD77800));
    const TvzOfficeXPColors row = OfficeXPSchemeColors(ofsDefault);
    // The pane is a system colour and has to be resolved before comparing, while accent is already
    // a computed RGB value. A face of F0 per channel gives an accent of F3, a little nearer to the
    // white window.
    EXPECT_EQ(ColorToRGB(row.pane), TColor(0xF0F0F0));
    EXPECT_EQ(row.accent, TColor(0xF3F3F3));
    EXPECT_EQ(ColorToRGB(row.shadow), TColor(0xA0A0A0));
    EXPECT_EQ(row.shadow2, TColor(0xE6E6E6));
    EXPECT_EQ(row.hot, TColor(0xF4E9DC));
    EXPECT_EQ(row.hot2, TColor(0xE7BD88));
    EXPECT_EQ(row.caption, clActiveCaption);
    // With no visual style to pick a row, the system scheme falls back to the default one. The
    // blue and silver rows below are fixed numbers that don't depend on the desktop colours.
    EXPECT_EQ(OfficeXPSchemeColors(ofsSystem), row) << "no visual styles on our desktops";
    EXPECT_EQ(OfficeXPSchemeColors(ofsBlue).pane, TColor(0xFEECDD));
    EXPECT_EQ(OfficeXPSchemeColors(ofsSilver).shadow2, TColor(0xC8B2B3));
}

// One look is taken through a scheme change, a repeated scheme and a tint change, and the
// announcement counter keeps running: 1, still 1, then 2. The expected colours after the tint
// change therefore belong to the olive scheme set earlier.
TEST(DockingUIStylesTest, ASchemeOrTintChangeRecomputesTheColoursWithOneAnnouncement) {
    TvzOfficeXPUIStyle style;
    const TvzOfficeXPColors desktop = OfficeXPSchemeColors(ofsDefault);
    // A new look has the system scheme, which equals the default row on these desktops, so that
    // row supplies the expected colours.
    EXPECT_EQ(style.ActiveCaptionColor()->StartColor(), desktop.hot);
    EXPECT_EQ(style.ActiveCaptionColor()->EndColor(), desktop.hot2);
    EXPECT_EQ(style.PressedColor().EndColor(), desktop.hot2);
    EXPECT_EQ(style.CaptionColor()->StartColor(), desktop.shadow2);
    EXPECT_EQ(style.TabColor()->StartColor(), desktop.shadow);
    EXPECT_EQ(style.CaptionFont()->Color(), clCaptionText);
    EXPECT_EQ(style.ActiveCaptionFont()->Color(), clWindowText);

    int announced = 0;
    // The handler is attached after construction, so whatever the constructor sets is not counted.
    style.OnChange = [&](TObject*) { ++announced; };
    style.SetScheme(ofsOlive);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(style.PaneColor(), TColor(0xDEF7F4));
    EXPECT_EQ(style.TabPaneColor()->EndColor(), TColor(0xDEF7F4));
    // The strip runs from a blend into the pane colour itself: it starts at the blend and ends at
    // DEF7F4, the olive pane.
    EXPECT_EQ(style.TabPaneColor()->StartColor(), BlendColors(0x91C6B7, 0xDEF7F4, 75));
    // Setting the scheme it already has must not announce again, or listeners would repaint for
    // nothing.
    style.SetScheme(ofsOlive);
    EXPECT_EQ(announced, 1);

    style.SetSchemeTint(ostModest);
    EXPECT_EQ(announced, 2);
    // The tint swaps the roles of the two fonts: the fancy tint had clCaptionText on the normal
    // caption and clWindowText on the active one, and the modest tint has them the other way
    // round.
    EXPECT_EQ(style.CaptionFont()->Color(), clWindowText);
    EXPECT_EQ(style.ActiveCaptionFont()->Color(), clCaptionText);
    EXPECT_EQ(style.ActiveCaptionColor()->StartColor(), TColor(0x6B7760));
    EXPECT_EQ(style.ActiveCaptionColor()->FillType(), gtHorizontal);
    EXPECT_EQ(style.CaptionColor()->EndColor(), TColor(0xDEF7F4));
    // Tabs run the opposite way to the caption: the caption ends in DEF7F4 and the tab starts with
    // it.
    EXPECT_EQ(style.TabColor()->StartColor(), TColor(0xDEF7F4)) << "from the caption's end to its start";
    EXPECT_EQ(style.ActiveTabColor()->FillType(), gtSolid);
    EXPECT_EQ(style.ActiveTabColor()->StartColor(), PaleColor(clWindow));
    EXPECT_EQ(style.HotBrushColor(), MixColors(clBtnFace, clHighlight, clWindow, -2, 30, 72));

    TvzOfficeXPUIStyle copy;
    // Assign must carry the scheme and the tint as well as the colours. The pane colour alone
    // would not show which tint the source had.
    copy.Assign(&style);
    EXPECT_EQ(copy.Scheme(), ofsOlive);
    EXPECT_EQ(copy.SchemeTint(), ostModest);
    EXPECT_EQ(copy.PaneColor(), style.PaneColor());
}

TEST(DockingUIStylesTest, TheSlantedTabPropertiesAnnounceAndAssign) {
    TvzVS2005UIDockingStyle style, copy;
    int announced = 0;
    style.OnChange = [&](TObject*) { ++announced; };
    // Editing the gradient or the font object directly must still reach the owning look. There is
    // no BeginUpdate around the two edits, so each one announces and the count is 2.
    style.TriangleTabColor()->SetStartColor(clRed);
    style.ActiveTriangleTabFont()->SetSize(9);
    EXPECT_EQ(announced, 2);
    copy.Assign(&style);
    EXPECT_EQ(copy.TriangleTabColor()->StartColor(), clRed);
    EXPECT_EQ(copy.ActiveTriangleTabFont()->Size(), 9);
}

TEST(DockingUIStylesTest, TabsOnTopOfAVS2005LookMeasureTheirSlant) {
    TvzVS2005UIDockingStyle style;
    const TvzImage none;
    const int m0 = style.GetMetric(0), m6 = style.GetMetric(6);
    // The slant is three quarters of the tab height in whole pixels: a height of 17 would give 51
    // / 4 = 12. The multiplication comes first, since dividing first would lose more.
    const int slant = 3 * style.GetTabHeight(none) / 4;
    // The ampersand marks the accelerator and takes no width, so "&Locals" must measure as
    // "Locals". Metrics 0 and 6 count once on each side of the text.
    EXPECT_EQ(style.TabWidth(u"&Locals", tisNormal, none, 0, tipFirst, orTop),
              MeasureText(*style.TriangleTabFont(), u"Locals").cx + slant + 2 * (m0 + m6));
    // A selected tab measures with its own font. An image of 16 adds its width and one more metric
    // 0 as the gap beside it.
    EXPECT_EQ(style.TabWidth(u"Locals", tisSelected, none, 16, tipFirst, orTop),
              MeasureText(*style.ActiveTriangleTabFont(), u"Locals").cx + slant + 2 * (m0 + m6) + 16 + m0);
    // Tabs at the bottom are rectangular, so no slant is added and the width is that of the plain
    // GetTabWidth.
    EXPECT_EQ(style.TabWidth(u"Locals", tisNormal, none, 0, tipFirst, orBottom),
              style.GetTabWidth(u"Locals", tisNormal, none, 0));
}

TEST(DockingUIStylesTest, TheStyleManagerMakesEveryLookOfItsOwnClass) {
    TvzStyleManager manager;
    const TvzStyles& items = *manager.Items();
    // ASSERT, because the lookups below would be pointless on another set of looks. The layout
    // test at the end expects the same seven.
    ASSERT_EQ(items.Count(), 7);
    EXPECT_NE(dynamic_cast<TvzStandardUIStyle*>(items.Find("Standard")), nullptr);
    EXPECT_NE(dynamic_cast<TvzEnhancedUIStyle*>(items.Find("Enhanced")), nullptr);
    EXPECT_NE(dynamic_cast<TvzFlatUIStyle*>(items.Find("Flat")), nullptr);
    EXPECT_NE(dynamic_cast<TvzVS2005UIDockingStyle*>(items.Find("VS2005")), nullptr);
    EXPECT_NE(dynamic_cast<TvzOfficeXPUIStyle*>(items.Find("OfficeXP")), nullptr);
    auto* extra = manager.AddStyle<TvzOfficeXPUIStyle>();
    // The plain caption is already taken by the manager's own OfficeXP look, so the added one gets
    // a number.
    EXPECT_EQ(extra->Caption(), "OfficeXP1");
}

// ---- Painting ----

// A lime surface: what a look leaves alone stays lime.
class StylesPaintTest : public uitest::UiTest {
protected:
    TBitmap surface{160, 100, pf24bit};
    // Refers into surface, so it must be declared after it: members are initialised in the order
    // of their declaration.
    TCanvas& canvas = *surface.Canvas();
    TvzImage noImage;

    void SetUp() override { Clear(); }
    void Clear() {
        // Leaves the brush lime after filling. An element that paints with the brush it finds
        // would then draw lime on lime and seem to paint nothing.
        canvas.Brush()->SetColor(clLime);
        canvas.FillRect({0, 0, 160, 100});
    }
    TColor At(int x, int y) { return canvas.Pixel(x, y); }
    // Scans the whole bitmap and returns a count, so a failing test shows how far the paint
    // spilled. It can't tell a pixel painted lime from an untouched one.
    int PaintedOutside(const TRect& allowed) {
        int count = 0;
        for (int y = 0; y < surface.Height(); ++y)
            for (int x = 0; x < surface.Width(); ++x)
                if (!allowed.Contains({x, y}) && At(x, y) != clLime) ++count;
        return count;
    }
    bool PaintedInside(const TRect& r) {
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (At(x, y) != clLime) return true;
        return false;
    }
};

// Runs each look against each element of one table, then against the buttons and hidden tabs. An
// element must leave the pixels outside its allowed rectangle lime and change at least one inside;
// a look that draws nothing would otherwise pass.
TEST_F(StylesPaintTest, EveryLookPaintsEveryElementInsideItsRectangle) {
    TvzStandardUIStyle standard;
    TvzEnhancedUIStyle enhanced;
    TvzFlatUIStyle flat;
    TvzVS2005UIDockingStyle vs;
    TvzOfficeXPUIStyle office, modest;
    // The same class appears twice in the table, because the tint changes the colours and fill
    // types it paints with.
    modest.SetSchemeTint(ostModest);
    const std::vector<std::pair<const char*, TvzDockingUIStyle*>> looks = {
        {"Standard", &standard}, {"Enhanced", &enhanced}, {"Flat", &flat},
        {"VS2005", &vs},         {"OfficeXP", &office},   {"OfficeXP modest", &modest}};
    const TRect box{20, 20, 140, 80}, tab{20, 20, 140, 42}, button = Bounds(20, 20, 16, 16);
    // Tabs reach over their left neighbour: a VS2005 tab on top by half its slant, a first one back
    // to the strip's beginning.
    const TRect tabReach{0, 20, 140, 42};
    // The allowed rectangle is kept apart from the one painted, since tabs may reach beyond their
    // own. The look comes in as a parameter, so one table serves them all.
    struct Element {
        const char* name;
        TRect allowed;
        std::function<void(TvzDockingUIStyle&)> paint;
    };
    const std::vector<Element> elements = {
        {"caption", box,
         [&](TvzDockingUIStyle& s) {
             s.PaintCaption(canvas, box, u"Call stack", dcsNormal, 120, true, noImage);
         }},
        {"focused caption", box,
         [&](TvzDockingUIStyle& s) {
             s.PaintCaption(canvas, box, u"Call stack", dcsFocused, 120, true, noImage);
         }},
        {"control", box,
         [&](TvzDockingUIStyle& s) {
             // PaintControl gets a brush other than the lime one left by Clear, so its fill can be
             // seen.
             canvas.Brush()->SetColor(clBtnFace);
             s.PaintControl(canvas, box, dckRegularControl);
         }},
        {"splitter", box, [&](TvzDockingUIStyle& s) { s.PaintSplitter(canvas, box, spoHorizontal); }},
        {"tab pane top", box, [&](TvzDockingUIStyle& s) { s.PaintTabPane(canvas, box, dtoTop); }},
        {"tab pane bottom", box, [&](TvzDockingUIStyle& s) { s.PaintTabPane(canvas, box, dtoBottom); }},
        {"selected tab on top", tabReach,
         [&](TvzDockingUIStyle& s) {
             s.PaintTabItem(canvas, tab, u"Locals", tisSelected, tipMiddle, orTop, 0, noImage);
         }},
        {"first tab on top", tabReach,
         [&](TvzDockingUIStyle& s) {
             s.PaintTabItem(canvas, tab, u"Locals", tisNormal, tipFirst, orTop, 0, noImage);
         }},
        {"selected tab below", tabReach,
         [&](TvzDockingUIStyle& s) {
             s.PaintTabItem(canvas, tab, u"Locals", tisFocused, tipFirst, orBottom, 14, noImage);
         }},
        {"tab below", tabReach,
         [&](TvzDockingUIStyle& s) {
             s.PaintTabItem(canvas, tab, u"Locals", tisHot, tipLast, orBottom, 0, noImage);
         }},
        {"tab target", Bounds(20, 20, 10, 60),
         [&](TvzDockingUIStyle& s) { s.PaintTabTarget(canvas, Bounds(20, 20, 10, 60)); }},
        {"hide zone", box, [&](TvzDockingUIStyle& s) { s.DrawHideZone(canvas, box, hzoLeft, box); }},
    };
    for (const auto& [lookName, look] : looks) {
        for (const Element& element : elements) {
            // Wipes the previous element, whose pixels would otherwise count as spill or hide an
            // element that paints nothing.
            Clear();
            element.paint(*look);
            EXPECT_EQ(PaintedOutside(element.allowed), 0) << lookName << ": " << element.name;
            EXPECT_TRUE(PaintedInside(element.allowed)) << lookName << ": " << element.name;
        }
        // Runs over the enumeration by number, with dbkNone as the end mark that is not painted. A
        // kind added between the two ends is covered without a change here.
        for (int kind = dbkHide; kind < dbkNone; ++kind)
            for (TvzDockButtonState state : {dbsNormal, dbsHot, dbsPressed, dbsDisabled})
                for (TvzDockCaptionState caption : {dcsNormal, dcsFocused}) {
                    Clear();
                    look->PaintCaptionButton(canvas, button, state, caption, TvzDockButtonKind(kind));
                    EXPECT_EQ(PaintedOutside(button), 0) << lookName << " caption button " << kind;
                    EXPECT_TRUE(PaintedInside(button)) << lookName << " caption button " << kind;
                }
        for (TvzTabButtonKind kind : {tbkLeft, tbkRight, tbkPopup, tbkPopupEx})
            for (TvzDockButtonState state : {dbsNormal, dbsHot, dbsPressed}) {
                Clear();
                look->PaintTabButton(canvas, button, state, kind);
                // Tab buttons are held to their limit but need not paint something in each state.
                EXPECT_EQ(PaintedOutside(button), 0) << lookName << " tab button " << kind;
            }
        for (TvzHideZoneOrientation zone : {hzoLeft, hzoTop, hzoRight, hzoBottom})
            for (TvzTabItemState state : {tisNormal, tisSelected})
                for (TvzTabItemPosition position : {tipFirst, tipMiddle}) {
                    Clear();
                    look->DrawHiddenTab(canvas, box, u"Output", state, position, zone, true, noImage);
                    // One pixel of overlap is allowed on each side, so paint may reach from 19 up
                    // to 140 across.
                    EXPECT_EQ(PaintedOutside(InflateRect(box, 1, 1)), 0)
                        << lookName << " hidden tab " << zone;
                    EXPECT_TRUE(PaintedInside(box)) << lookName << " hidden tab " << zone;
                }
    }
}

TEST_F(StylesPaintTest, ClassicLooksRaiseTheirButtonsAndBevelTheirTabs) {
    TvzStandardUIStyle standard;
    const TRect button = Bounds(20, 20, 16, 16);
    standard.PaintCaptionButton(canvas, button, dbsNormal, dcsNormal, dbkHide);
    // The button covers columns 20 to 35, so these two probes hit its outermost left and right
    // columns: light on the left and shadow on the right make it look raised.
    EXPECT_EQ(At(20, 25), LightColor(clBtnFace)) << "raised even when not hot";
    EXPECT_EQ(At(35, 25), ShadowColor(clBtnFace));

    Clear();
    const TRect tab{40, 20, 120, 42};
    // The empty caption keeps text out of the probed pixels. A selected tab grows two pixels to
    // the left, so its outer line is at 38 for a tab starting at 40.
    standard.PaintTabItem(canvas, tab, u"", tisSelected, tipMiddle, orTop, 0, noImage);
    const TColor face = clBtnFace;
    EXPECT_EQ(At(38, 30), HighlightColor(face)) << "outer left line, two pixels left of the tab";
    EXPECT_EQ(At(39, 30), LightColor(face));
    EXPECT_EQ(At(60, 21), HighlightColor(face)) << "the top line";
    EXPECT_EQ(At(38, 21), clLime) << "the cut corner";
    EXPECT_EQ(At(119, 30), DarkShadowColor(face));
    EXPECT_EQ(At(118, 30), ShadowColor(face));
    // Row 41 is the last one of a tab that ends at 42. Face colour there, and no dark line, lets
    // the selected tab run into the page below.
    EXPECT_EQ(At(60, 41), ColorToRGB(face)) << "open toward the pages";

    Clear();
    TvzEnhancedUIStyle enhanced;
    enhanced.PaintCaptionButton(canvas, button, dbsNormal, dcsNormal, dbkHide);
    EXPECT_EQ(At(20, 25), clLime) << "flat until hot";
    // Painted over the normal button without a Clear in between; that works because the probe
    // above has just shown column 20 to be untouched.
    enhanced.PaintCaptionButton(canvas, button, dbsHot, dcsNormal, dbkHide);
    EXPECT_EQ(At(20, 25), HighlightColor(clBtnFace));
    EXPECT_EQ(At(35, 25), ShadowColor(clBtnFace));
}

TEST_F(StylesPaintTest, FlatCaptionsAreFramedWhenUnfocusedAndHotButtonsFilled) {
    TvzFlatUIStyle flat;
    // Red and navy are set so that the row above the caption, the frame and the fill can be told
    // apart by colour.
    flat.SetSplitterColor(clRed);
    flat.CaptionColor()->SetStartColor(clNavy);
    const TRect caption{20, 20, 140, 40};
    flat.PaintCaption(canvas, caption, u"", dcsNormal, 120, true, noImage);
    EXPECT_EQ(At(60, 20), clRed) << "the splitter colour shows above";
    // The frame is one shade darker than the caption's own colour and begins one row below the
    // top, at 21. Its corner pixel keeps the fill colour.
    EXPECT_EQ(At(60, 21), ShadowColor(clNavy));
    EXPECT_EQ(At(20, 21), clNavy) << "the corner is left out";
    EXPECT_EQ(At(60, 30), clNavy);
    Clear();
    flat.PaintCaption(canvas, caption, u"", dcsFocused, 120, true, noImage);
    EXPECT_EQ(At(60, 21), ColorToRGB(clActiveCaption)) << "no frame on the focused caption";

    Clear();
    const TRect button = Bounds(20, 20, 16, 16);
    flat.PaintCaptionButton(canvas, button, dbsHot, dcsNormal, dbkMaximize);
    EXPECT_EQ(At(20, 28), ColorToRGB(clActiveCaption));
    // One pixel in from the left and bottom edges, where the frame and the glyph don't reach, so
    // the probe sees the fill.
    EXPECT_EQ(At(21, 34), flat.HotColor());
    Clear();
    flat.PaintCaptionButton(canvas, button, dbsPressed, dcsFocused, dbkMaximize);
    // On a focused caption the frame takes the caption's font colour and the inside is left alone,
    // so the caption drawn beneath would show through.
    EXPECT_EQ(At(20, 28), ColorToRGB(flat.ActiveCaptionFont()->Color()));
    EXPECT_EQ(At(21, 34), clLime) << "unfilled on the focused caption";
}

TEST_F(StylesPaintTest, VS2005TabsAreSlantedOnTopAndShowImagesOnlyBelow) {
    TvzVS2005UIDockingStyle vs;
    TImageList images(8, 8);
    TBitmap red(8, 8, pf24bit);
    red.Canvas()->Brush()->SetColor(clRed);
    // The image is solid red, so finding one red pixel anywhere on the surface tells whether it
    // was drawn.
    red.Canvas()->FillRect({0, 0, 8, 8});
    images.Add(&red, nullptr);
    const TvzImage image{&images, 0, true};
    const TRect tab{40, 20, 130, 44};
    const auto hasRed = [&] {
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x)
                if (At(x, y) == clRed) return true;
        return false;
    };
    vs.PaintTabItem(canvas, tab, u"Locals", tisSelected, tipMiddle, orTop, 0, image);
    EXPECT_FALSE(hasRed());
    // With a tab from 20 to 44 this is 3 * (24 - 4) / 4 = 15. Half of it, 7 in whole pixels, is
    // how far the slant reaches left, so the probes below fall on columns 34 and 35.
    const int s = 3 * (tab.Height() - 4) / 4;
    EXPECT_NE(At(40 - s / 2 + 1, 41), clLime) << "the slant reaches left of the tab";
    EXPECT_EQ(At(41, 23), ColorToRGB(vs.TabPaneColor()->StartColor())) << "above the slant: the strip";
    EXPECT_EQ(At(40 - s / 2 + 2, 42), ColorToRGB(clBtnHighlight)) << "open toward the pages";

    Clear();
    vs.PaintTabItem(canvas, tab, u"Locals", tisSelected, tipMiddle, orBottom, 0, image);
    EXPECT_TRUE(hasRed());
    EXPECT_EQ(At(20, 30), clLime) << "a rectangular tab stays near its place";

    Clear();
    vs.PaintControl(canvas, tab, dckRegularControl);
    EXPECT_EQ(At(60, 20), ColorToRGB(clBtnHighlight)) << "no border on top";
    // The top row has the highlight colour while the left side and the bottom have the shadow, so
    // the control joins the selected tab above it.
    EXPECT_EQ(At(40, 30), ColorToRGB(clBtnShadow));
    EXPECT_EQ(At(60, 43), ColorToRGB(clBtnShadow));

    Clear();
    const TRect caption{20, 20, 140, 40};
    vs.PaintCaption(canvas, caption, u"", dcsFocused, 120, true, noImage);
    EXPECT_EQ(At(60, 21), ColorToRGB(clBtnShadow));
    const auto lightness = [](TColor c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); };
    // Compares the sums of the channels and not exact colours, so the test holds for any steps the
    // gradient takes.
    EXPECT_LT(lightness(At(60, 22)), lightness(At(60, 37))) << "lighter toward the bottom";
    EXPECT_EQ(At(20, 39), ColorToRGB(clBtnShadow)) << "the side lines reach the bottom row";
}

TEST_F(StylesPaintTest, OfficeXPPaintsPaneColourAndChamferedTabs) {
    TvzOfficeXPUIStyle office;
    office.SetScheme(ofsBlue);
    const TColor pane = 0xFEECDD;
    office.PaintSplitter(canvas, {20, 20, 24, 80}, spoHorizontal);
    EXPECT_EQ(At(22, 50), pane);
    office.DrawHideZone(canvas, {40, 20, 60, 80}, hzoLeft, {40, 20, 60, 50});
    EXPECT_EQ(At(50, 30), pane);
    // Row 60 lies inside the zone, which ends at 80, but below the clip rectangle, which ends at
    // 50.
    EXPECT_EQ(At(50, 60), clLime) << "clipped";

    Clear();
    const TRect tab{40, 20, 120, 42};
    office.PaintTabItem(canvas, tab, u"", tisNormal, tipFirst, orTop, 0, noImage);
    const TColor shadow = ShadowColor(office.TabColor()->StartColor());
    // The tab's top line lies below the rectangle's top by metric 5, so the probes are counted
    // from there.
    const int top = 20 + office.GetMetric(5);
    EXPECT_EQ(At(60, top), shadow);
    EXPECT_EQ(At(40, top + 10), shadow) << "a first tab has its left side";
    EXPECT_EQ(At(40, top), clLime) << "the chamfered corner";
    // The corner is cut on a diagonal: (40, top) stays empty and the line passes through (41, top
    // + 1).
    EXPECT_EQ(At(41, top + 1), shadow);
    Clear();
    office.PaintTabItem(canvas, tab, u"", tisNormal, tipMiddle, orTop, 0, noImage);
    EXPECT_NE(At(40, top + 10), shadow) << "a middle tab leaves its left side to its neighbour";
    // On a middle tab the line still meets column 40 one row below the top, but doesn't go on down
    // the side.
    EXPECT_EQ(At(40, top + 1), shadow);

    Clear();
    office.PaintTabTarget(canvas, Bounds(20, 20, 10, 60));
    EXPECT_EQ(At(25, 22), office.HotColor());
}

} // namespace
} // namespace docking::uistyle

namespace docking::testing {
namespace {

// The program's layout under every look of a style manager: each paints it differently.
class StyledLayoutTest : public MainFormFixture {};

// Puts the looks on the running form one after another and keeps the bytes of each grab in a set.
// Two looks that paint the same collapse into one entry, so the size falls below the number of
// looks.
TEST_F(StyledLayoutTest, EveryLookPaintsTheDockedLayoutItsOwnWay) {
    // The form is the owner and frees the manager, so it must not be deleted here.
    auto* styles = new uistyle::TvzStyleManager(form.get());
    form->Show();
    std::set<std::vector<uchar>> grabs;
    for (int i = 0; i < styles->Items()->Count(); ++i) {
        manager->SetStyle(styles->Items()->Styles(i));
        // RGB32 uses four bytes a pixel, so rows have no padding whose contents could make equal
        // images differ.
        const QImage image = form->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Setting this variable to a directory keeps the images for looking at; the outcome of the
        // test doesn't depend on it.
        if (const char* dir = std::getenv("VELTRANE_GRAB_DIR"))
            image.save(
                QString::fromStdString(std::string(dir) + "/layout-" + styles->Items()->Names(i) + ".png"));
        grabs.insert(std::vector<uchar>(image.constBits(), image.constBits() + image.sizeInBytes()));
    }
    // One distinct image for each of the seven looks the manager makes.
    EXPECT_EQ(grabs.size(), 7U);
    // The form frees the style and the docking manager together.
}

} // namespace
} // namespace docking::testing
