/*
 * Drives the buttons that docked panels carry on their tabs and caption bars, and checks their
 * size, place, visibility, hints and commands on the program's main form. Geometry comes out of
 * painting, so a case that measures first changes a setting, then grabs the widget through
 * Painted, then reads bounds or strip layout. Mouse input is sent as window messages at points
 * taken from those bounds. Expected sizes are worked out from the current style's metrics, so the
 * checks hold for whatever numbers the style gives.
 */
#include "MainFormFixture.h"

#include "docking/docks/vzDockActions.h"
#include "docking/docks/vzDockCaptionButtons.h"
#include "docking/styles/vzDockingUIStyles.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/ImageList.h"
#include "platform/ui/messages/Messages.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace docking::testing {
namespace {

class CaptionButtonsExTest : public MainFormFixture {
protected:
    // Pending messages are run after Show, so that what showing has queued is done before a case
    // measures or clicks.
    void ShowForm() {
        form->Show();
        ui::Application->ProcessMessages();
    }
    // The strip is reached through a panel that sits in it, so "Watch list" must still be docked
    // there when this is called. The cast is unchecked: it relies on the panel's container being
    // an inside container.
    TvzInsideContainer* BottomTabs() {
        return static_cast<TvzInsideContainer*>(panels["Watch list"]->Container());
    }
    // What `control` shows now; painting also places the buttons on the tabs.
    static QImage Painted(ui::TWinControl* control) { return control->Widget()->grab().toImage(); }
    static ui::TPoint Center(const ui::TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
    // The move comes first because it is what makes a button hot. Press and release share one
    // point, since a release elsewhere runs nothing. The wParam holds the buttons that are down
    // after the event, hence MK_LBUTTON on the press and 0 on the release.
    static void Click(ui::TControl* control, ui::TPoint at) {
        control->Perform(ui::WM_MOUSEMOVE, 0, ui::MakeLParam(at.X, at.Y));
        control->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(at.X, at.Y));
        control->Perform(ui::WM_LBUTTONUP, 0, ui::MakeLParam(at.X, at.Y));
    }
    // Pictures for a human reader; no check depends on them. Without VELTRANE_GRAB_DIR nothing is
    // written, and a save that fails goes unnoticed.
    void SaveGrab(const char* name) {
        if (const char* dir = std::getenv("VELTRANE_GRAB_DIR"))
            form->Widget()->grab().toImage().save(QString::fromStdString(std::string(dir) + "/" + name));
    }
};

// The buttons on tabs take the style's size, or, when the manager or the container says so, three
// quarters of what the strip leaves them.
TEST_F(CaptionButtonsExTest, TheButtonsOnTabsAdjustTheirSizeToTheStripWhenAsked) {
    ShowForm();
    TvzInsideContainer* tabs = BottomTabs();
    manager->SetShowCloseButtonOnTabs(true);
    const uistyle::TvzDockingUIStyle& style = *manager->Style();
    const int fixed = style.GetMetric(10);
    // Multiplying before dividing keeps the rounding small: with 18 pixels left, 18 * 3 / 4 gives
    // 13, while 18 / 4 * 3 would give 12. The max keeps a strip lower than its two margins from
    // asking for a negative height.
    const int adjusted =
        std::max(0, (tabs->TabStripHeight() - style.GetMetric(4) - style.GetMetric(9)) * 3 / 4);
    // If both sizes came out equal, the rows below would pass whichever one the code picked.
    ASSERT_NE(fixed, adjusted) << "the case shows nothing";
    // bvDefault leaves the choice to the manager. The last two rows set the container against the
    // manager, so they show that the container wins in both directions.
    const struct {
        bool manager;
        TvzBooleanValue container;
        int height;
    } cases[] = {{false, bvDefault, fixed},
                 {true, bvDefault, adjusted},
                 {true, bvFalse, fixed},
                 {false, bvTrue, adjusted}};
    for (const auto& c : cases) {
        manager->SetAdjustButtonSizeOnTabs(c.manager);
        tabs->SetAdjustButtonSizeOnTabs(c.container);
        // A changed setting reaches the button's bounds only when the strip is painted again.
        Painted(tabs);
        EXPECT_EQ(panels["Watch list"]->CaptionButtons().CloseButton().Bounds().Height(), c.height)
            << c.manager << " " << c.container;
    }
}

TEST_F(CaptionButtonsExTest, AHotTabShowsItsPanelsHint) {
    ShowForm();
    TvzInsideContainer* tabs = BottomTabs();
    panels["Call stack"]->SetHint("The routines called so far");
    Painted(tabs);
    const int tab = tabs->IndexOfChild(panels["Call stack"]);
    const ui::TRect strip = tabs->TabStripRect();
    // Four pixels inside the tab's left edge, at half the strip's height. The layout's lefts are
    // indexed like the container's children, which is why the child's index serves here too.
    const ui::TPoint over{tabs->StripLayout().lefts[static_cast<std::size_t>(tab)] + 4,
                          (strip.Top + strip.Bottom) / 2};
    tabs->Perform(ui::WM_MOUSEMOVE, 0, ui::MakeLParam(over.X, over.Y));
    ASSERT_EQ(tabs->HotTab(), tab);
    EXPECT_EQ(tabs->Hint(), "The routines called so far");
    // Twenty pixels above the strip is off the tabs, so the hint must be emptied and not keep the
    // last panel's text.
    tabs->Perform(ui::WM_MOUSEMOVE, 0, ui::MakeLParam(over.X, strip.Top - 20));
    EXPECT_EQ(tabs->Hint(), "");
}

// The close button shows on every tab in sight only while the manager asks for it; the tab grows by
// it, the look's side and the manager's position decide where it stands, and it hides its panel.
TEST_F(CaptionButtonsExTest, TheCloseButtonOnTabsFollowsTheSettingAndHidesItsPanel) {
    ShowForm();
    TvzInsideContainer* tabs = BottomTabs();
    TvzDockingControl* watch = panels["Watch list"];
    Painted(tabs);
    // Taken before the setting changes, as the base for the growth checked below.
    const int plainWidth = tabs->StripLayout().widths[0];
    EXPECT_FALSE(watch->CaptionButtons().CloseButton().Visible());

    manager->SetShowCloseButtonOnTabs(true);
    Painted(tabs);
    const int height = manager->Style()->GetMetric(10);
    // The width follows from the height by the style's ratio, rounded to the nearest pixel: height
    // 13 and ratio 1.2 give 15.6, so 16.
    const int buttonWidth = static_cast<int>(std::lround(height * manager->Style()->ButtonWidthRatio()));
    // Two gaps of metric 0 are taken off and three put on, so the tab grows by the button, one
    // pixel and one gap. With a plain width of 60, a button of 12 and a gap of 4 that is 60 + 12 +
    // 1 + 12 - 8 = 77.
    EXPECT_EQ(tabs->StripLayout().widths[0], plainWidth + buttonWidth + 1 +
                                                 3 * manager->Style()->GetMetric(0) -
                                                 2 * manager->Style()->GetMetric(0));
    // Goes through all the children, since the button belongs on inactive tabs as well, and each
    // must stay within the edges of its own tab.
    for (int i = 0; i < tabs->ChildCount(); ++i) {
        TvzCaptionDockButton& close = tabs->Children(i)->CaptionButtons().CloseButton();
        ASSERT_TRUE(close.Visible()) << i;
        EXPECT_TRUE(close.OnTab());
        EXPECT_EQ(close.Bounds().Width(), buttonWidth);
        const int left = tabs->StripLayout().lefts[static_cast<std::size_t>(i)];
        EXPECT_GE(close.Bounds().Left, left) << i;
        EXPECT_LE(close.Bounds().Right, left + tabs->StripLayout().widths[static_cast<std::size_t>(i)]) << i;
    }

    // Before the text (the default), after it; a look with buttons only after the text takes them there.
    const ui::TRect& first = watch->CaptionButtons().CloseButton().Bounds();
    // The side is judged against the middle of the first tab: a button before the text ends left
    // of it, one after the text starts right of it.
    const int tabMiddle = tabs->StripLayout().lefts[0] + tabs->StripLayout().widths[0] / 2;
    EXPECT_LT(first.Right, tabMiddle);
    SaveGrab("close-buttons-before-text.png");
    manager->SetCloseButtonOnTabPosition(uistyle::bcpAfter);
    Painted(tabs);
    EXPECT_GT(watch->CaptionButtons().CloseButton().Bounds().Left, tabMiddle);
    SaveGrab("close-buttons-on-tabs.png");
    // Set back to before the text, so that only the new style can explain the button standing
    // after it.
    manager->SetCloseButtonOnTabPosition(uistyle::bcpBefore);
    auto* vs2005 = new uistyle::TvzVS2005UIDockingStyle(form.get());
    manager->SetStyle(vs2005);
    Painted(tabs);
    // Measured again, because another style may give the tabs other widths.
    const int middle = tabs->StripLayout().lefts[0] + tabs->StripLayout().widths[0] / 2;
    EXPECT_GT(watch->CaptionButtons().CloseButton().Bounds().Left, middle);

    // Released off the button: nothing runs; on it: the panel hides and the others keep theirs.
    TvzDockingControl* stack = panels["Call stack"];
    // One point serves the whole sequence, from hovering to the final click, so the tab must not
    // move in between.
    const ui::TPoint on = Center(stack->CaptionButtons().CloseButton().Bounds());
    tabs->Perform(ui::WM_MOUSEMOVE, 0, ui::MakeLParam(on.X, on.Y));
    EXPECT_EQ(stack->CaptionButtons().CloseButton().State(), TvzDockButton::bsHot);
    EXPECT_EQ(tabs->Hint(), "Hide") << "the command's hint";
    tabs->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(on.X, on.Y));
    // MK_LBUTTON marks the button as still held, which makes this a drag off the pressed button,
    // 40 pixels up. The hint must go although the press has not ended.
    tabs->Perform(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(on.X, on.Y - 40));
    EXPECT_EQ(tabs->Hint(), "");
    tabs->Perform(ui::WM_LBUTTONUP, 0, ui::MakeLParam(on.X, on.Y - 40));
    EXPECT_EQ(stack->DockState(), dsDocked);
    Click(tabs, on);
    EXPECT_EQ(stack->DockState(), dsHidden);
    // A hidden panel has left the strip, so its buttons must let go of the container too and not
    // keep a tab that is no longer there.
    EXPECT_EQ(stack->CaptionButtons().TabContainer(), nullptr);
    EXPECT_FALSE(stack->CaptionButtons().CloseButton().Visible());
    EXPECT_EQ(tabs->ChildCount(), 3);

    manager->SetShowCloseButtonOnTabs(false);
    Painted(tabs);
    EXPECT_FALSE(watch->CaptionButtons().CloseButton().Visible());

    // The container's own setting wins over the manager's either way.
    tabs->SetCloseButtonOnTabs(bvTrue);
    Painted(tabs);
    EXPECT_TRUE(watch->CaptionButtons().CloseButton().Visible());
    manager->SetShowCloseButtonOnTabs(true);
    // Both settings are now the reverse of the check above, so neither result can come from the
    // manager's value alone.
    tabs->SetCloseButtonOnTabs(bvFalse);
    Painted(tabs);
    EXPECT_FALSE(watch->CaptionButtons().CloseButton().Visible());
}

// Where an extra button goes by its placement: the caption bar, the tab, or nowhere.
TEST_F(CaptionButtonsExTest, AnExtraButtonGoesWhereItsPlacementSays) {
    struct Case {
        TvzCaptionDockButton::TPlacement placement;
        bool tab;
        bool captionShown;
        const char* where; // "caption", "tab" or "none"
    };
    // With both a tab and a caption, bpCaption and bpTabWhenCaptionHidden choose the caption.
    // bpTabOnly without a tab, and bpCaption without a caption, leave the button hidden and do not
    // fall back to the other place.
    const Case cases[] = {
        {TvzCaptionDockButton::bpCaption, false, true, "caption"},
        {TvzCaptionDockButton::bpCaption, true, false, "none"},
        {TvzCaptionDockButton::bpTabOnly, false, true, "none"},
        {TvzCaptionDockButton::bpTabOnly, true, false, "tab"},
        {TvzCaptionDockButton::bpCaption, true, true, "caption"},
        {TvzCaptionDockButton::bpTabWhenCaptionHidden, false, true, "caption"},
        {TvzCaptionDockButton::bpTabWhenCaptionHidden, false, false, "none"},
        {TvzCaptionDockButton::bpTabWhenCaptionHidden, true, true, "caption"},
        {TvzCaptionDockButton::bpTabWhenCaptionHidden, true, false, "tab"},
        {TvzCaptionDockButton::bpTabWhenTab, false, true, "caption"},
        {TvzCaptionDockButton::bpTabWhenTab, true, false, "tab"},
    };
    // One action serves all the rows. It is declared outside the loop so that it outlives the
    // buttons made for it, each of which is removed at the end of its row.
    TvzCustomDockAction action(panels["Output"], 0x7001);
    for (const Case& c : cases) {
        TvzDockingControl* panel = c.tab ? panels["Watch list"] : panels["Output"];
        TvzDockCaptionButtonsEx& buttons = panel->CaptionButtons();
        panel->SetShowCaption(c.captionShown ? bvTrue : bvFalse);
        // As painting does.
        buttons.SetButtonArea(panel->CaptionRect());
        // The form is not shown in this case, so the caption's area and state are handed over
        // here. This comes before AddButton, so that the new button's place can be read straight
        // away.
        buttons.SetCaptionShown(panel->CaptionRect().Height() > 0);
        // The numbers of the rectangle do not matter, as only the choice of place is read and not
        // the position.
        if (c.tab) buttons.SetTab(BottomTabs(), ui::Bounds(10, 5, 60, 12));
        // Stops a row whose caption did not turn out as planned, which would otherwise test
        // another combination than it names.
        ASSERT_EQ(buttons.CaptionShown(), c.captionShown);
        TvzCaptionDockButton* button = buttons.AddButton(&action, c.placement);
        // Visible is asked first: a hidden button counts as "none" whatever OnTab says.
        const std::string where = !button->Visible() ? "none" : (button->OnTab() ? "tab" : "caption");
        EXPECT_EQ(where, c.where) << c.placement << " tab " << c.tab;
        buttons.RemoveButton(button);
    }
}

// Extra buttons on the caption bar stand left of the standard ones and narrow the caption text;
// a custom command is drawn by the manager's CustomButtonImages, or by the button's own glyph,
// and a click runs it. Hidden by the user, the button gives its room back.
TEST_F(CaptionButtonsExTest, ACustomButtonOnTheCaptionDrawsItsImageAndRunsItsCommand) {
    ShowForm();
    TvzDockingControl* output = panels["Output"];
    TvzDockCaptionButtonsEx& buttons = output->CaptionButtons();
    Painted(output);
    const int standardWidth = buttons.VisibleWidth();
    // Kept as a copy, to show later that adding a button leaves the standard ones where they were.
    const ui::TRect hide = buttons.Buttons(0).Bounds();
    ASSERT_TRUE(buttons.Buttons(0).Visible());

    auto* images = new ui::TImageList(form.get());
    images->SetWidth(8);
    images->SetHeight(8);
    ui::TBitmap red(8, 8, ui::pf24bit);
    red.Canvas()->Brush()->SetColor(ui::clRed);
    red.Canvas()->FillRect(ui::Rect(0, 0, 8, 8));
    // The first image added gets index 0, the one the action asks for below.
    images->Add(&red, nullptr);
    manager->SetCustomButtonImages(images);

    int runs = 0;
    TvzCustomDockAction run(output, 0x7001);
    run.SetImageIndex(0);
    run.SetHint("Run it");
    run.OnExecute = [&](TvzCustomDockAction*) { ++runs; };
    TvzCaptionDockButton* custom = buttons.AddButton(&run, TvzCaptionDockButton::bpCaption);
    ASSERT_TRUE(custom->Visible());
    EXPECT_FALSE(custom->OnTab());
    EXPECT_LT(custom->Bounds().Right, buttons.Buttons(0).Bounds().Left);
    const ui::TPoint extent = manager->Style()->CaptionButtonExtent();
    // An extra button costs its own width plus one pixel: an extent of 16 widens the row by 17.
    EXPECT_EQ(buttons.VisibleWidth(), standardWidth + extent.X + 1);
    EXPECT_EQ(buttons.ExtraArea().Width(), extent.X + 1);
    EXPECT_EQ(buttons.Buttons(0).Bounds(), hide);

    const ui::TPoint middle = Center(custom->Bounds());
    // The pixel in the middle tells which picture was drawn: red can come only from the image
    // list. Once the glyph is set the same pixel must be blue, although the list is still
    // assigned, so the glyph takes precedence.
    EXPECT_EQ(Painted(output).pixelColor(middle.X, middle.Y), QColor(Qt::red));
    ui::TBitmap blue(6, 6, ui::pf24bit);
    blue.Canvas()->Brush()->SetColor(ui::clBlue);
    blue.Canvas()->FillRect(ui::Rect(0, 0, 6, 6));
    custom->SetGlyph(&blue);
    EXPECT_EQ(Painted(output).pixelColor(middle.X, middle.Y), QColor(Qt::blue));
    SaveGrab("custom-caption-button.png");

    std::string hint;
    ui::TRect area;
    EXPECT_TRUE(output->CaptionHint(middle, hint, area));
    EXPECT_EQ(hint, "Run it");
    Click(output, middle);
    EXPECT_EQ(runs, 1);

    custom->SetShownByUser(false);
    EXPECT_FALSE(custom->Visible());
    EXPECT_EQ(buttons.VisibleWidth(), standardWidth);
}

// The custom command of the standard set raises the panel's OnCustomButtonClick from an extra button.
TEST_F(CaptionButtonsExTest, TheStandardCustomCommandRaisesOnCustomButtonClick) {
    ShowForm();
    TvzDockingControl* output = panels["Output"];
    int clicks = 0;
    // Checks inside a handler that never runs would pass unseen, so the calls are counted as well.
    output->OnCustomButtonClick = [&](TvzCustomDockingControl* sender, TvzCustomDockAction* action) {
        EXPECT_EQ(sender, output);
        EXPECT_EQ(action->Id(), cmdCustom);
        ++clicks;
    };
    // Uses the panel's own action and not a new one, because the event has to be raised by the
    // standard command.
    TvzCaptionDockButton* custom =
        output->CaptionButtons().AddButton(output->Actions(cmdCustom), TvzCaptionDockButton::bpCaption);
    // Painted before the bounds are read, so that the click lands where the button stands.
    Painted(output);
    Click(output, Center(custom->Bounds()));
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace docking::testing
