/*
 * Paints the elements of the themed look onto small surfaces and compares the pixels, mostly
 * against the default look or against the same element in another state or side. A fixture-owned
 * style is painted through callbacks, and every callback gets a fresh lime surface, so lime in a
 * result means nothing was drawn there. Themes are a program-wide switch: a scope object turns
 * them on for a test and off again at its end, so the next test starts without them. The last test
 * does the same with a whole form and its docked controls.
 */
#include "docking/styles/vzDockingUIThemed.h"

#include "MainFormFixture.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/ImageList.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <memory>

namespace docking::uistyle {
namespace {

using namespace ui;

// Every element of a look painted on a fresh surface, as pixels to compare.
class ThemedStyleTest : public uitest::UiTest {
protected:
    TvzThemedUIStyle themed;
    TvzImage noImage;

    static QImage Paint(const std::function<void(TCanvas&)>& paint) {
        // The conversion to RGB32 at the end leaves no alpha to compare, so two pictures are equal
        // exactly when their size and colours are.
        TBitmap surface(120, 60, pf32bit);
        FillSolidRect(*surface.Canvas(), {0, 0, 120, 60}, clLime);
        paint(*surface.Canvas());
        return surface.Image().convertToFormat(QImage::Format_RGB32);
    }
    static TColor At(const QImage& image, int x, int y) { return ColorOf(image.pixel(x, y)); }
    static TColor ColorOf(QRgb rgb) { return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb)); }

    // Each element drawn by a look, by name.
    static std::vector<std::pair<std::string, std::function<void(TCanvas&)>>>
    Elements(TvzCustomDefaultUIStyle& s) {
        // The callbacks hold the style by reference, so it must outlive the returned list, while
        // the box and the empty image are copied because they are locals of this function. The
        // order of the entries is fixed, which lets two lists made from different styles be
        // compared index by index.
        const TvzImage none;
        const TRect box{10, 10, 110, 40};
        std::vector<std::pair<std::string, std::function<void(TCanvas&)>>> elements = {
            {"caption",
             [&s, box, none](TCanvas& c) { s.PaintCaption(c, box, u"Locals", dcsFocused, 90, true, none); }},
            {"splitter", [&s, box](TCanvas& c) { s.PaintSplitter(c, box, spoVertical); }},
            {"pane top", [&s, box](TCanvas& c) { s.PaintTabPane(c, box, dtoTop); }},
            {"pane bottom", [&s, box](TCanvas& c) { s.PaintTabPane(c, box, dtoBottom); }},
            {"hide zone", [&s, box](TCanvas& c) { s.DrawHideZone(c, box, hzoLeft, box); }},
            {"tab left button",
             [&s](TCanvas& c) { s.PaintTabButton(c, Bounds(10, 10, 16, 16), dbsHot, tbkLeft); }},
            {"tab list button",
             [&s](TCanvas& c) { s.PaintTabButton(c, Bounds(10, 10, 16, 16), dbsNormal, tbkPopup); }},
        };
        // Adds six entries, two sides times three states, because a side or a state can have a
        // picture of its own.
        for (TvzOrientation side : {orTop, orBottom})
            for (TvzTabItemState state : {tisNormal, tisHot, tisSelected})
                elements.emplace_back("tab " + std::to_string(side) + "/" + std::to_string(state),
                                      [&s, box, none, side, state](TCanvas& c) {
                                          s.PaintTabItem(c, box, u"Output", state, tipMiddle, side, 0, none);
                                      });
        for (TvzHideZoneOrientation zone : {hzoLeft, hzoTop, hzoRight, hzoBottom})
            elements.emplace_back("hidden tab " + std::to_string(zone), [&s, box, none, zone](TCanvas& c) {
                s.DrawHiddenTab(c, box, u"Watches", tisNormal, tipFirst, zone, true, none);
            });
        // dbkNone ends the loop and is not painted itself. The loop relies on the button kinds
        // being consecutive values from dbkHide on.
        for (int kind = dbkHide; kind < dbkNone; ++kind)
            elements.emplace_back("button " + std::to_string(kind), [&s, kind](TCanvas& c) {
                s.PaintCaptionButton(c, Bounds(10, 10, 16, 16), dbsNormal, dcsFocused,
                                     TvzDockButtonKind(kind));
            });
        return elements;
    }
};

// The themed look, switched on for one test; every window hears of the switch.
class VisualStyles {
public:
    // The switch is global, not part of a style, so the destructor has to undo it even when a
    // failed assertion leaves the test early.
    VisualStyles() { SetThemesEnabled(true); }
    ~VisualStyles() { SetThemesEnabled(false); }
    // A copy would bring a second destructor, which would turn the themes off while the first
    // object still stands for them being on.
    VisualStyles(const VisualStyles&) = delete;
    VisualStyles& operator=(const VisualStyles&) = delete;
};

TEST_F(ThemedStyleTest, WithoutVisualStylesEveryElementLooksAsInTheDefaultLook) {
    // The Default look with the themed look's own values.
    TvzDefaultUIStyle classic;
    // With the values made equal, a differing pixel can come only from the drawing code.
    classic.Assign(&themed);
    ASSERT_FALSE(themed.Themed());
    // The same metric reads 3 once visual styles are on, as the next test shows, so 2 here
    // confirms that the stored value is in use.
    EXPECT_EQ(themed.GetMetric(2), 2);
    const auto expected = Elements(classic), actual = Elements(themed);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Paint(actual[i].second), Paint(expected[i].second)) << expected[i].first;
}

TEST_F(ThemedStyleTest, SwitchingVisualStylesRepaintsInTheThemedLookWithoutANewStyle) {
    TvzDefaultUIStyle classic;
    // Taken before the switch, so the classic look serves as the unthemed reference while the
    // themes are on.
    classic.Assign(&themed);
    int changes = 0;
    TvzStyleChangeLink link;
    link.OnChange = [&](TObject*) { ++changes; };
    themed.RegisterChanges(&link);
    {
        // The inner block limits how long the themes are on. Its end counts as the second change,
        // which is why the checks for 2 changes and for the unthemed state come after it.
        const VisualStyles on;
        EXPECT_TRUE(themed.Themed());
        EXPECT_EQ(changes, 1) << "the theme notifier announced the change";
        EXPECT_EQ(themed.GetMetric(2), 3);
        const auto expected = Elements(classic), actual = Elements(themed);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const QImage picture = Paint(actual[i].second);
            EXPECT_NE(picture, Paint(expected[i].second)) << expected[i].first;
            // Painting a second time must give the same pixels, so nothing that the first painting
            // leaves behind in the style may alter the next one.
            EXPECT_EQ(picture, Paint(actual[i].second)) << expected[i].first << " paints the same twice";
        }
    }
    EXPECT_FALSE(themed.Themed());
    EXPECT_EQ(changes, 2);
    // The link is a local and goes before the style, which belongs to the fixture, so it is taken
    // off the style's list first.
    themed.UnRegisterChanges(&link);
}

TEST_F(ThemedStyleTest, TabsAreOnePictureTurnedToTheirSide) {
    const VisualStyles on;
    const TRect tab{10, 10, 70, 40};
    // The caption is empty so that no glyph can lie on one of the pixels sampled below.
    const auto tabOn = [&](TvzOrientation side) {
        return Paint(
            [&](TCanvas& c) { themed.PaintTabItem(c, tab, u"", tisSelected, tipMiddle, side, 0, noImage); });
    };
    // A selected tab is white and open towards its pages: on top its border runs along its top, at
    // the bottom it is mirrored and runs along its bottom.
    const QImage top = tabOn(orTop), bottom = tabOn(orBottom);
    EXPECT_EQ(At(top, 40, 20), clWhite);
    // The tab stops m4 - 2 pixels short of its rectangle on the side of the pages. With a metric
    // of 3 the last row of the top tab would be 40 - 3 + 2 - 1 = 38, and the first row of the
    // bottom tab 10 + 3 - 2 = 11.
    const int m4 = themed.GetMetric(4);
    const TColor edge = At(top, 40, tab.Top);
    EXPECT_NE(edge, clWhite);
    EXPECT_EQ(At(top, 40, tab.Bottom - m4 + 2 - 1), clWhite) << "no border towards the pages";
    // The mirrored edge lies at y = 38, one row above the last row of the rectangle, while the
    // upright tab has its edge right on the first row, y = 10.
    EXPECT_EQ(At(bottom, 40, tab.Bottom - 1 - 1), edge) << "mirrored: the border at the bottom";
    EXPECT_EQ(At(bottom, 40, tab.Top + m4 - 2), clWhite);

    // A hidden tab in the left zone is the upright tab turned: its border runs down its left side.
    const QImage left = Paint([&](TCanvas& c) {
        themed.DrawHiddenTab(c, {10, 5, 40, 55}, u"", tisNormal, tipMiddle, hzoLeft, false, noImage);
    });
    EXPECT_NE(At(left, 10, 30), At(left, 20, 30)) << "the outer side has the tab's edge";
    // Lime is the colour of the untouched surface. For a metric of 3 the sampled column is 40 - 3
    // - 1 = 36, still inside the rectangle but left unpainted.
    EXPECT_EQ(At(left, 40 - m4 - 1, 30), clLime) << "the inner side gives up room towards the panels";
}

TEST_F(ThemedStyleTest, AHiddenTabLooksDifferentOnlyWhenHotOrDisabled) {
    const VisualStyles on;
    // The tab without its text, which the active font and the hot colour may change.
    const auto hidden = [&](TvzTabItemState state) {
        return Paint([&](TCanvas& c) {
            themed.DrawHiddenTab(c, {10, 10, 100, 40}, u"", state, tipMiddle, hzoBottom, false, noImage);
        });
    };
    // The reference for the four comparisons: a selected or focused hidden tab shares the normal
    // picture, a hot or disabled one has its own.
    const QImage normal = hidden(tisNormal);
    EXPECT_EQ(hidden(tisSelected), normal);
    EXPECT_EQ(hidden(tisFocused), normal);
    EXPECT_NE(hidden(tisHot), normal);
    EXPECT_NE(hidden(tisDisabled), normal);
}

TEST_F(ThemedStyleTest, ACaptionButtonShowsItsImageOnlyWithImagesAndItsWidgetOtherwise) {
    const VisualStyles on;
    const TRect button = Bounds(10, 10, 20, 20);
    // The style is read when the lambda runs, so each call shows the images, index and draw style
    // set up to that point.
    const auto paint = [&](TvzDockButtonKind kind) {
        return Paint([&](TCanvas& c) { themed.PaintCaptionButton(c, button, dbsNormal, dcsFocused, kind); });
    };
    const QImage widget = paint(dbkHide);
    themed.CaptionButton(dbkHide)->SetImageIndex(0);
    EXPECT_EQ(paint(dbkHide), widget) << "an index without images shows the widget";

    TImageList images(nullptr);
    images.SetWidth(8);
    images.SetHeight(8);
    TBitmap red(8, 8, pf24bit);
    FillSolidRect(*red.Canvas(), {0, 0, 8, 8}, clRed);
    images.Add(&red, nullptr);
    themed.SetImages(&images);
    // No draw style has been set yet, so this is what a new style does: the 8 x 8 image fills the
    // 20 x 20 button, and the samples at 11 and 28 lie near opposite corners.
    const QImage stretched = paint(dbkHide);
    EXPECT_EQ(At(stretched, 11, 11), clRed) << "stretched over the button";
    EXPECT_EQ(At(stretched, 28, 28), clRed);
    themed.SetDrawStyle(idsCenter);
    // Centred, the image covers 16 to 23 in both directions, since 10 + (20 - 8) / 2 = 16. The
    // pixel at 11 stays lime, so the widget is not drawn underneath the image either.
    EXPECT_EQ(At(paint(dbkHide), 11, 11), clLime) << "centred at its own size";
    EXPECT_EQ(themed.CaptionButtons()->Index(dbkHide), 0) << "the fallback drawing shows the same image";
    // The image list is a local and the style outlives it, so the style must let go of it before
    // the test ends.
    themed.SetImages(nullptr);
}

TEST_F(ThemedStyleTest, ThePinOfADockedPanelIsTheAutoHiddenPinTurned) {
    const VisualStyles on;
    const TRect button = Bounds(10, 10, 18, 18);
    const auto paint = [&](TvzDockButtonKind kind) {
        return Paint([&](TCanvas& c) { themed.PaintCaptionButton(c, button, dbsNormal, dcsFocused, kind); });
    };
    const QImage docked = paint(dbkAutoHide), hidden = paint(dbkUndoAutoHide);
    // The button's square inside its one-pixel margin: the docked pin is the other turned a quarter.
    const int side = 16;
    int differing = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // A quarter turn with the clock: the docked pixel (x, y) comes from (y, 15 - x) of the
            // other pin. The docked top-left corner (0, 0), for example, is the other's
            // bottom-left (0, 15).
            EXPECT_EQ(docked.pixel(11 + x, 11 + y), hidden.pixel(11 + y, 11 + side - 1 - x)) << x << "," << y;
            // Counts the pixels that differ without a turn. Were there none, the pin would look
            // the same either way and the comparison above would prove nothing.
            differing += docked.pixel(11 + x, 11 + y) != hidden.pixel(11 + x, 11 + y);
        }
    EXPECT_GT(differing, 0);
    EXPECT_EQ(At(docked, 10, 10), clLime) << "the pin's background is see-through";
}

TEST_F(ThemedStyleTest, AnInactiveCaptionsButtonsAreDrawnInTheInactiveState) {
    const VisualStyles on;
    const auto close = [&](TvzDockCaptionState caption, TvzDockButtonState state) {
        return Paint([&](TCanvas& c) {
            themed.PaintCaptionButton(c, Bounds(10, 10, 16, 16), state, caption, dbkHide);
        });
    };
    // A caption in the normal state belongs to an inactive panel and changes its button, whereas a
    // selected caption counts as active, like a focused one. A hot button looks the same under
    // both.
    EXPECT_NE(close(dcsNormal, dbsNormal), close(dcsFocused, dbsNormal));
    EXPECT_EQ(close(dcsSelected, dbsNormal), close(dcsFocused, dbsNormal));
    EXPECT_EQ(close(dcsNormal, dbsHot), close(dcsFocused, dbsHot)) << "only the normal state goes inactive";
}

// The dark pixels of a picture (the text in clWindowText), cut to their own bounds.
QImage Ink(const QImage& picture) {
    // Starts as a null rectangle, which the union ignores, so the first dark pixel sets the
    // bounds. The lime surface has a grey value of 127 and stays above the limit of 96.
    QRect bounds;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 96) bounds |= QRect(x, y, 1, 1);
    // For a null rectangle QImage copies the whole picture. If no text were found, the two
    // surfaces compared below would differ in width and the test would fail.
    return picture.copy(bounds);
}

TEST_F(ThemedStyleTest, ATabAsWideAsItsMeasureShowsItsWholeCaption) {
    // The program's panels in the program's tab font, in both looks and on both sides of the pages.
    for (TFont* font : {themed.TabFont(), themed.ActiveTabFont()}) {
        font->SetName("Tahoma");
        font->SetHeight(-11);
        font->SetColor(clWindowText);
    }
    TvzDefaultUIStyle classic;
    classic.Assign(&themed);
    const VisualStyles on;
    const int height =
        themed.GetTabHeight(noImage) + themed.GetMetric(4) + themed.GetMetric(5) + themed.GetMetric(9);
    for (TvzCustomDefaultUIStyle* look : std::initializer_list<TvzCustomDefaultUIStyle*>{&classic, &themed})
        for (const char16_t* caption :
             {u"Watch list", u"Breakpoint list", u"Call stack", u"Local variables", u"Output", u"SQL"})
            for (TvzOrientation side : {orBottom, orTop})
                for (TvzTabItemState state : {tisNormal, tisSelected}) {
                    // The measure is asked for with the same caption, state and side as the
                    // painting below, since all of them may change the width.
                    const int width = look->TabWidth(caption, state, noImage, 0, tipMiddle, side);
                    // The text of the tab as the tab strip paints it, over [left, left + width - 1].
                    const auto text = [&](int extra) {
                        TBitmap surface(width + extra + 20, height + 20, pf32bit);
                        FillSolidRect(*surface.Canvas(), {0, 0, width + extra + 20, height + 20}, clLime);
                        look->PaintTabItem(*surface.Canvas(), {10, 10, 10 + width + extra - 1, 10 + height},
                                           caption, state, tipMiddle, side, 0, noImage);
                        return Ink(surface.Image().convertToFormat(QImage::Format_RGB32));
                    };
                    // Ink cuts away the position of the text, so a caption that merely moves in
                    // the tab 40 pixels wider still matches. A missing or shortened end does not.
                    EXPECT_EQ(text(0), text(40))
                        << rtl::Utf16ToUtf8(caption) << (look == &themed ? ", themed" : ", classic")
                        << ", side " << side << ", state " << state << ": the caption lost its end";
                }
}

} // namespace
} // namespace docking::uistyle

namespace docking::testing {
namespace {

// Gives these tests a suite name of their own while the form and the docking manager come from the
// base fixture.
class ThemedLayoutTest : public MainFormFixture {};

TEST_F(ThemedLayoutTest, TheProgramsLayoutPaintsThemedOnceVisualStylesAreOn) {
    // Not the form's: components of one owner are not told of each other's end while it frees them.
    const auto themed = std::make_unique<uistyle::TvzThemedUIStyle>();
    // The manager gets a plain pointer and the test keeps the ownership. At the end the themes go
    // off first, then the style is freed, and the fixture's form goes after both.
    manager->SetStyle(themed.get());
    form->Show();
    const auto grab = [&] { return form->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const QImage classic = grab();
    ui::SetThemesEnabled(true);
    const rtl::ScopeExit off([] { ui::SetThemesEnabled(false); });
    const QImage look = grab();
    // With the variable set, the themed picture is also saved for viewing. The folder has to
    // exist, as saving does not create it, and the result of the test does not depend on it.
    if (const char* dir = std::getenv("VELTRANE_GRAB_DIR"))
        look.save(QString::fromStdString(std::string(dir) + "/layout-themed-on.png"));
    EXPECT_NE(look, classic) << "the change reached the docked controls without a new style";
}

} // namespace
} // namespace docking::testing
