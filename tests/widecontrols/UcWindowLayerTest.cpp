/*
 * Tests the layer that gives framework controls wide captions and hints, measures text on a canvas
 * and turns system errors into wide messages. Controls are tried before their window exists, with
 * a window and after it is rebuilt, since the text has to be kept in a different place each time.
 * Canvas tests compare widths and sizes with each other or with the canvas itself, so they do not
 * depend on an installed font.
 */
#include "widecontrols/uUcControls.h"
#include "widecontrols/uUcGraphics.h"

#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/controls/Controls.h"
#include "platform/ui/windows/Forms.h"
#include "support/UiTest.h"
#include "widecontrols/AnsiCodePageScope.h"
#include "widecontrols/TextChangeCounter.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace widecontrols {
namespace {

class UcWindowLayerTest : public uitest::UiTest {};

TEST_F(UcWindowLayerTest, AWideTextSetBeforeTheWindowShowsAfterItsCreationAndSurvivesRecreation) {
    const AnsiCodePageScope latin(1252); // no 8-bit code page stands between a control and its text
    ui::TForm form(nullptr);
    ui::TCustomControl control(nullptr);
    control.SetParent(&form);
    SetControlWideText(control, u"\u4E2D\u6587 \U0001F600");
    // Setting the text must not create the window; it is kept until HandleNeeded does so.
    EXPECT_FALSE(control.HandleAllocated());
    EXPECT_EQ(GetControlWideText(control), u"\u4E2D\u6587 \U0001F600");

    control.HandleNeeded();
    EXPECT_EQ(GetWindowTextWide(control), u"\u4E2D\u6587 \U0001F600");
    control.RecreateWnd();
    ASSERT_TRUE(control.HandleAllocated());
    EXPECT_EQ(GetControlWideText(control), u"\u4E2D\u6587 \U0001F600");
}

TEST_F(UcWindowLayerTest, SettingTheSameTextTwiceNotifiesOnce) {
    ui::TForm form(nullptr);
    ui::TCustomControl control(nullptr);
    control.SetParent(&form);
    control.HandleNeeded();
    // Counting starts after the window was created, so that creation itself adds nothing to the
    // count.
    const TextChangeCounter changes(control);
    SetControlWideText(control, u"\u03A9");
    SetControlWideText(control, u"\u03A9");
    EXPECT_EQ(changes.Count(), 1);
    SetWindowTextWide(control, u"\u03A9!");
    EXPECT_EQ(changes.Count(), 2);
}

TEST_F(UcWindowLayerTest, AGraphicControlsCaptionChangedByFrameworkCodeIsPickedUp) {
    ui::TGraphicControl label(nullptr);
    SetControlWideText(label, u"\u4E2D");
    // This sets the 8-bit caption without passing through the wide functions. The wide text no
    // longer agrees with it and gives way to the new caption.
    label.SetCaption("plain");
    EXPECT_EQ(GetControlWideText(label), u"plain");
}

TEST_F(UcWindowLayerTest, HintsSplitAtTheBarAndFallBackToTheParent) {
    EXPECT_EQ(GetShortHintWide(u"a|b"), u"a");
    EXPECT_EQ(GetLongHintWide(u"a|b"), u"b");
    EXPECT_EQ(GetShortHintWide(u"\u4E2D"), u"\u4E2D");
    EXPECT_EQ(GetLongHintWide(u"\u4E2D"), u"\u4E2D");
    // The first bar divides the hint, and later ones stay in the long part. Without a bar both
    // parts are the whole text.
    EXPECT_EQ(GetShortHintWide(u"a|b|c"), u"a");
    EXPECT_EQ(GetLongHintWide(u"a|b|c"), u"b|c");

    ui::TForm form(nullptr);
    ui::TCustomControl panel(nullptr);
    ui::TCustomControl control(nullptr);
    panel.SetParent(&form);
    control.SetParent(&panel);
    EXPECT_EQ(GetControlOrParentWideHint(control), u"");
    SetControlWideHint(form, u"form");
    SetControlWideHint(panel, u"\u00C4rger|Long \u4E2D");
    // The nearest ancestor with a hint wins over the form, and its hint comes back undivided.
    EXPECT_EQ(GetControlOrParentWideHint(control), u"\u00C4rger|Long \u4E2D");
    SetControlWideHint(control, u"own");
    EXPECT_EQ(GetControlOrParentWideHint(control), u"own");
    EXPECT_EQ(GetControlWideHint(panel), u"\u00C4rger|Long \u4E2D");
}

TEST_F(UcWindowLayerTest, WideTextIsMeasuredByTheCanvasFontOnly) {
    ui::TBitmap bitmap(200, 50);
    ui::TCanvas& canvas = *bitmap.Canvas();
    EXPECT_EQ(WideTextWidth(canvas, u""), 0);
    const int width = WideTextWidth(canvas, u"\u4E2D\u6587 text");
    EXPECT_GT(width, 0);
    EXPECT_EQ(width, canvas.TextWidth(u"\u4E2D\u6587 text"));

    ui::TRect first{0, 0, 0, 0};
    // The count of 1 limits the text to the W, and DT_CALCRECT stores the needed width in the
    // rectangle.
    DrawTextWide(canvas, u"Wide", 1, first, ui::DT_CALCRECT | ui::DT_SINGLELINE);
    EXPECT_EQ(first.Right, canvas.TextWidth(u"W"));

    // The size of the bitmap must play no part: with the same font, 10 by 10 pixels give the same
    // width as 200 by 50.
    ui::TBitmap other(10, 10);
    other.Canvas()->Font()->Assign(canvas.Font());
    EXPECT_EQ(WideTextWidth(*other.Canvas(), u"\u4E2D\u6587 text"), width);
    canvas.Font()->SetSize(canvas.Font()->Size() * 2);
    EXPECT_GT(WideTextWidth(canvas, u"\u4E2D\u6587 text"), width);
}

TEST_F(UcWindowLayerTest, TheDialogUnitBaseFollowsTheFont) {
    ui::TBitmap bitmap(10, 10);
    ui::TCanvas& canvas = *bitmap.Canvas();
    canvas.Font()->SetSize(10);
    const ui::TSize base = AverageCharSize(canvas);
    // The 52 letters are divided by 26 and then halved with rounding up: a width of 390 gives 15,
    // and (15 + 1) / 2 is 8.
    EXPECT_EQ(base.cx,
              (canvas.TextWidth(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2);
    EXPECT_EQ(base.cy, canvas.TextMetrics().tmHeight);
    canvas.Font()->SetSize(20);
    EXPECT_NEAR(AverageCharSize(canvas).cx, 2 * base.cx, 1);
}

TEST(UcSystemErrorTest, TheSystemsTextForAnErrorNumber) {
    EXPECT_EQ(SysErrorMessageWide(ENOENT), u"No such file or directory");
    // The number 0 and numbers unknown to the system get a fixed text with the number in it.
    EXPECT_EQ(SysErrorMessageWide(0), u"Unspecified error (0) from system.");
    EXPECT_EQ(SysErrorMessageWide(99999), u"Unspecified error (99999) from system.");

    EXPECT_EQ(CheckOsResult(7), 7);
    // CheckOsResult takes the code from errno when the result is 0, so errno is set right before
    // the call, with nothing between that could change it.
    errno = EACCES;
    try {
        CheckOsResult(0);
        ADD_FAILURE() << "no error";
    } catch (const rtl::EOSError& error) {
        EXPECT_EQ(error.Message(), "System Error. Code: 13. Permission denied");
    }
}

TEST(UcKeyCodeTest, KeyCharactersAreTheirOwnCharacters) {
    EXPECT_EQ(KeyCodeToWideChar(u'a'), u'a');
    EXPECT_EQ(KeyCodeToWideChar(0xE9), u'\u00E9');
    EXPECT_EQ(KeyCodeToWideChar(0x4E2D), u'\u4E2D');
}

} // namespace
} // namespace widecontrols
