/*
 * Drives the docking setup dialog through its own lists, buttons, check boxes and keys, and checks
 * both what it shows and what it changes in the manager and the panels. Some cases create the
 * dialog directly through Open and free it themselves or in TearDown. Others go through the
 * customizer, which holds its own dialog and also disables the program's forms while it is open. A
 * dialog that is closed, and not deleted, goes away only when events are processed, so those cases
 * run the events before looking at the result.
 */
#include "docking/docks/vzDockCustForm.h"

#include "docking/stream/vzDockKeys.h"
#include "docking/styles/vzDockingUIStyles.h"
#include "docking/styles/vzStyleManager.h"
#include "MainFormFixture.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/messages/KeyCodes.h"
#include "platform/ui/messages/Messages.h"
#include "platform/ui/widgets/Buttons.h"
#include "platform/ui/widgets/Edits.h"
#include "platform/ui/widgets/ListViews.h"
#include "platform/ui/widgets/PageControls.h"
#include "platform/ui/widgets/Panels.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace docking::testing {
namespace {

using ui::TListItem;

// The setup dialog over the program's main form, its manager being designed.
class DockingSetupTest : public MainFormFixture {
protected:
    // The base comes first because it makes the form and the manager used here. The "Themed" style
    // is taken from the style manager's own list, which lets the dialog find the other styles too.
    void SetUp() override {
        MainFormFixture::SetUp();
        styles = new uistyle::TvzStyleManager(form.get());
        manager->SetStyle(styles->Items()->Find("Themed"));
    }
    // The dialog goes before the form and the manager it works on. Deleting a null pointer does
    // nothing, so a case whose dialog is already gone must set the field to null, or it would be
    // deleted twice.
    void TearDown() override {
        delete dialog;
        MainFormFixture::TearDown();
    }
    void Open(bool designing = true) { dialog = new TfrmDockingSetup(nullptr, manager, designing); }
    // Gives the first row with that caption, or null when there is none.
    TListItem* Row(const std::string& caption) {
        for (int i = 0; i < dialog->lvPanels->Items().Count(); ++i)
            if (dialog->lvPanels->Items()[i]->Caption() == caption) return dialog->lvPanels->Items()[i];
        return nullptr;
    }
    // Does not check for a missing row, so the caption must be in the list. The state is the row's
    // first sub-item, brackets included.
    std::string State(const std::string& caption) { return Row(caption)->SubItems()[0]; }
    // True only when all four are enabled, so a false result does not say that all are disabled.
    // The delete case therefore asks each one by itself at the end.
    bool PanelButtonsEnabled() {
        return dialog->btnRename->Enabled() && dialog->btnDelete->Enabled() && dialog->btnShow->Enabled() &&
               dialog->btnHide->Enabled();
    }
    // Sent straight to the control, so the test does not depend on where the focus is.
    void Key(ui::TWinControl* control, uint16_t key) { control->Perform(ui::WM_KEYDOWN, key, 0); }

    uistyle::TvzStyleManager* styles = nullptr;
    TfrmDockingSetup* dialog = nullptr;
};

TEST_F(DockingSetupTest, ThePanelListShowsEveryPanelWithItsState) {
    Open();
    EXPECT_EQ(dialog->Caption(), "Docking Setup");
    EXPECT_EQ(dialog->ClientWidth(), 368);
    ASSERT_EQ(dialog->lvPanels->Items().Count(), 9);
    EXPECT_TRUE(dialog->lvPanels->Items()[0]->Selected());
    EXPECT_TRUE(PanelButtonsEnabled());
    EXPECT_EQ(State("Work area"), "[Docked]");
    EXPECT_EQ(State("SQL"), "[Hidden]");
    EXPECT_FALSE(dialog->pnlSiteWarn->Visible());

    panels["Monitor"]->Float(ui::Bounds(100, 100, 200, 150));
    // The dialog was opened directly, so the row is refreshed by hand. With the customizer, a
    // panel's change reaches its row unasked, as the last case checks.
    dialog->RefreshPanel(panels["Monitor"]);
    EXPECT_EQ(State("Monitor"), "[Undocked]");

    if (const char* dir = std::getenv("VELTRANE_GRAB_DIR")) {
        dialog->Show();
        for (int i = 0; i < dialog->pgcDockSetup->PageCount(); ++i) {
            // A grab shows only the active page, so each is made active before its picture is
            // taken.
            dialog->pgcDockSetup->SetActivePageIndex(i);
            const std::string name = dialog->pgcDockSetup->Pages(i)->Caption();
            dialog->Widget()->grab().toImage().save(
                QString::fromStdString(std::string(dir) + "/docking-setup-" + name + ".png"));
        }
    }
}

TEST_F(DockingSetupTest, NewDeleteShowAndHideChangeThePanelsAndTheirRows) {
    Open();
    const int before = manager->Items().PanelCount();
    dialog->btnNew->Click();
    ASSERT_EQ(manager->Items().PanelCount(), before + 1);
    // A new panel goes to the end, so the old count is its index: with 9 panels before, it is
    // number 9.
    TvzCustomDockingControl* added = manager->Items().Panels(before);
    TListItem* row = dialog->lvPanels->Selected();
    ASSERT_NE(row, nullptr);
    // The row's Data holds the panel itself, which ties the two together even when captions are
    // equal.
    EXPECT_EQ(row->Data(), added);
    EXPECT_EQ(row->Caption(), added->Caption());
    EXPECT_FALSE(added->Caption().empty());
    EXPECT_TRUE(added->Visible());

    // The buttons act on the selected row, so each one is preceded by a selection.
    dialog->lvPanels->SetSelected(Row("SQL"));
    dialog->btnShow->Click();
    EXPECT_EQ(State("SQL"), "[Undocked]") << "a panel never placed floats";
    dialog->lvPanels->SetSelected(Row("Output"));
    dialog->btnHide->Click();
    EXPECT_EQ(State("Output"), "[Hidden]");
    EXPECT_EQ(panels["Output"]->DockState(), dsHidden);

    // Deleting selects the row after, or the one before when the last goes.
    dialog->lvPanels->SetItemIndex(2);
    // Read before deleting: when row 2 goes, row 3 moves up into its place and should be the
    // selected one.
    const std::string third = dialog->lvPanels->Items()[3]->Caption();
    dialog->btnDelete->Click();
    EXPECT_EQ(manager->Items().PanelCount(), before);
    EXPECT_EQ(dialog->lvPanels->Selected()->Caption(), third);
    const int last = dialog->lvPanels->Items().Count() - 1;
    const std::string beforeLast = dialog->lvPanels->Items()[last - 1]->Caption();
    dialog->lvPanels->SetItemIndex(last);
    dialog->btnDelete->Click();
    EXPECT_EQ(dialog->lvPanels->Selected()->Caption(), beforeLast);

    // Each click relies on the one before having selected a neighbour; without that the loop would
    // not end. It stops at one row, so that the buttons can be checked before and after the last
    // panel goes.
    while (dialog->lvPanels->Items().Count() > 1)
        dialog->btnDelete->Click();
    EXPECT_TRUE(PanelButtonsEnabled());
    dialog->btnDelete->Click();
    EXPECT_EQ(manager->Items().PanelCount(), 0);
    EXPECT_EQ(dialog->lvPanels->Selected(), nullptr) << "the only panel went";
    EXPECT_FALSE(dialog->btnRename->Enabled());
    EXPECT_FALSE(dialog->btnDelete->Enabled());
    EXPECT_FALSE(dialog->btnShow->Enabled());
    EXPECT_FALSE(dialog->btnHide->Enabled());
    // The panels went with their rows, but the fixture's map still holds their pointers. It is
    // emptied so that nothing uses them afterwards.
    panels.clear();
}

TEST_F(DockingSetupTest, RenameEditsTheCaptionInPlace) {
    Open();
    // Shown because the case ends by checking that Escape leaves the dialog visible, which would
    // mean nothing for one never shown.
    dialog->Show();
    dialog->SelectPanel(panels["Output"], true);
    ASSERT_TRUE(dialog->edCaption->Visible());
    EXPECT_EQ(dialog->edCaption->Text(), "Output");
    // A default button would answer Return and close the dialog in the middle of the edit. The
    // role is therefore given up while the editor is open and taken back afterwards, as checked
    // below.
    EXPECT_FALSE(dialog->btnClose->Default()) << "Return belongs to the editor";
    dialog->edCaption->SetText("Server output");
    Key(dialog->edCaption, ui::VK_RETURN);
    EXPECT_FALSE(dialog->edCaption->Visible());
    EXPECT_TRUE(dialog->btnClose->Default());
    EXPECT_EQ(panels["Output"]->Caption(), "Server output");
    EXPECT_NE(Row("Server output"), nullptr);

    // The renamed row is still selected, so the button opens the editor on the same panel.
    dialog->btnRename->Click();
    dialog->edCaption->SetText("Lost");
    Key(dialog->edCaption, ui::VK_ESCAPE);
    EXPECT_FALSE(dialog->edCaption->Visible());
    EXPECT_EQ(panels["Output"]->Caption(), "Server output") << "Escape cancels the edit";
    EXPECT_TRUE(dialog->Visible()) << "and leaves the dialog open";
}

TEST_F(DockingSetupTest, HidingWithoutADockingSiteFailsAndChangesNothing) {
    // A form of its own with a manager and a panel but no docking site, as the fixture's form
    // already has one. The dialog is declared last and so is destroyed before the form it refers
    // to.
    auto other = std::make_unique<ui::TForm>(nullptr);
    auto* lone = new TvzDockingManager(other.get());
    auto* panel = new TvzDockingControl(other.get());
    panel->SetCaption("Lone");
    panel->MakeVisible();
    TfrmDockingSetup setup(nullptr, lone, true);
    EXPECT_TRUE(setup.pnlSiteWarn->Visible());
    // Kept and compared at the end, so the case need not assume whether a panel without a site
    // counts as visible.
    const bool visible = panel->Visible();
    // Caught by hand because the message is compared too. FAIL leaves the function at once if the
    // click raises nothing.
    try {
        setup.btnHide->Click();
        FAIL() << "no error";
    } catch (const EvzDocking& e) {
        EXPECT_EQ(e.Message(),
                  "vzDockigSite should be associated with vzDockingManager to perform this operation");
    }
    EXPECT_EQ(panel->Visible(), visible);
}

TEST_F(DockingSetupTest, ApplySetsTheChosenStyleAndIsDisabledAgain) {
    Open();
    ASSERT_EQ(dialog->lvStyles->Items().Count(), 7);
    EXPECT_FALSE(dialog->pnlStyleWarn->Visible());
    EXPECT_EQ(dialog->lvStyles->Selected()->Caption(), "Themed");
    EXPECT_FALSE(dialog->btnApply->Enabled()) << "the current style is selected";

    dialog->lvStyles->SetItemIndex(3);
    // Ties index 3 to the style by name, so that a changed order in the list fails here and not at
    // the type check below.
    EXPECT_EQ(dialog->lvStyles->Selected()->Caption(), "Flat");
    EXPECT_TRUE(dialog->btnApply->Enabled());
    dialog->btnApply->Click();
    EXPECT_NE(dynamic_cast<uistyle::TvzFlatUIStyle*>(manager->Style()), nullptr);
    EXPECT_FALSE(dialog->btnApply->Enabled());

    // Choosing without applying, then closing, changes nothing.
    dialog->lvStyles->SetItemIndex(6);
    dialog->btnClose->Click();
    // Nulled before the events run, since TearDown would otherwise delete the dialog a second
    // time.
    dialog = nullptr; // the dialog frees itself
    uitest::ProcessEvents();
    EXPECT_NE(dynamic_cast<uistyle::TvzFlatUIStyle*>(manager->Style()), nullptr);
}

TEST_F(DockingSetupTest, WithoutAStyleManagerTheInterfacePageOnlyWarns) {
    // Taking the style away is enough, although the style manager still exists: the dialog finds
    // it by way of the manager's current style.
    manager->SetStyle(nullptr);
    Open();
    EXPECT_TRUE(dialog->pnlStyleWarn->Visible());
    EXPECT_EQ(dialog->lvStyles->Items().Count(), 0);
    EXPECT_FALSE(dialog->btnApply->Enabled());
}

TEST_F(DockingSetupTest, SettingsShowTheManagerAndChangeItAtOnce) {
    Open();
    EXPECT_TRUE(dialog->chkHide->Checked());
    EXPECT_FALSE(dialog->chkUndock->Checked());
    EXPECT_TRUE(dialog->chkMax->Checked());
    EXPECT_TRUE(dialog->chkAutoDrag->Checked());
    EXPECT_FALSE(dialog->chkShowInside->Checked());

    dialog->chkUndock->SetChecked(true);
    dialog->chkHide->SetChecked(false);
    // Each box puts in or takes out its own button only. Undock is added and hide removed, while
    // maximize and auto-hide stay.
    EXPECT_EQ(manager->CaptionButtons(), (TvzDockButtonItems{dbiUndock, dbiAutoHide, dbiMaximizeRestore}))
        << "the auto-hide button stays as it was";
    dialog->chkShowVert->SetChecked(true);
    // cntInsideBottom was set before the click, so ticking the vertical box must add to the set
    // and not replace it.
    EXPECT_EQ(manager->ShowContainerCaption(), (TvzContainerTypes{cntVertical, cntInsideBottom}));
    dialog->chkAutoDrag->SetChecked(false);
    EXPECT_FALSE(manager->AutoDragDocking());
    dialog->chkAutoHideButtons->SetChecked(true);
    EXPECT_TRUE(manager->ShowDisabledButtons());
    dialog->chkShowHint->SetChecked(false);
    EXPECT_FALSE(manager->ShowDockButtonHint());
}

TEST_F(DockingSetupTest, OutsideDesignThePanelsPageIsLeftOut) {
    Open(false);
    // The styles page is then the first of the two and opens as the active one.
    EXPECT_EQ(dialog->pgcDockSetup->PageCount(), 2);
    EXPECT_EQ(dialog->pgcDockSetup->ActivePage(), dialog->tsStyles);
    dialog->SelectPage("Settings");
    EXPECT_EQ(dialog->pgcDockSetup->ActivePage(), dialog->tsSettings);
    // A missing manager is refused in the constructor, so no dialog is left behind to free.
    EXPECT_THROW(TfrmDockingSetup(nullptr, nullptr, true), rtl::EAssertionFailed);
}

TEST_F(DockingSetupTest, TheCustomizerDisablesTheFormsWhileItsDialogIsOpen) {
    TvzDockingManagerCustomizer& customizer = DockingCustomizer();
    form->Show();
    EXPECT_FALSE(customizer.IsCustomizing());
    customizer.Customize(manager, true, "Settings");
    ASSERT_NE(customizer.Dialog(), nullptr);
    EXPECT_TRUE(customizer.IsCustomizing());
    EXPECT_FALSE(form->Enabled());
    EXPECT_EQ(customizer.Dialog()->pgcDockSetup->ActivePage(), customizer.Dialog()->tsSettings);
    // Asked again while the dialog is open, the customizer must turn to the page named in this
    // call.
    customizer.Customize(manager, true, "Interface");
    EXPECT_EQ(customizer.Dialog()->pgcDockSetup->ActivePage(), customizer.Dialog()->tsStyles);

    customizer.Customize(manager, false, "");
    // Customizing ends at once, but the dialog itself goes only when the events below are
    // processed.
    EXPECT_FALSE(customizer.IsCustomizing());
    uitest::ProcessEvents();
    EXPECT_EQ(customizer.Dialog(), nullptr);
    EXPECT_TRUE(form->Enabled());
    // The position outlives the dialog, as it is kept by the class and not by the object.
    ASSERT_TRUE(TfrmDockingSetup::RememberedPosition().has_value());

    // Freeing the manager's form takes the dialog with it.
    customizer.Customize(manager, true, "Settings");
    ASSERT_NE(customizer.Dialog(), nullptr);
    // The manager and the panels go with the form, so from here on only the customizer may be
    // used.
    form.reset();
    uitest::ProcessEvents();
    EXPECT_EQ(customizer.Dialog(), nullptr);
    EXPECT_FALSE(customizer.IsCustomizing());
}

TEST_F(DockingSetupTest, FloatingOnTopAppliesOnlyWhenTheDialogCloses) {
    manager->SetFloatingFormOnTop(true);
    // Created before the dialog opens, so that an existing floating form can be seen to change
    // with the setting.
    auto* floating = static_cast<TvzFloatingSite*>(manager->CreateFloatingSite({100, 100, 300, 250}, false));
    EXPECT_EQ(floating->Form()->FormStyle(), ui::fsStayOnTop);

    Open();
    EXPECT_TRUE(dialog->chkFloatOnTop->Checked());
    // While open, the dialog switches the manager's setting off and keeps the user's choice in the
    // check box, which is why the two differ here.
    EXPECT_FALSE(manager->FloatingFormOnTop()) << "floating forms stay below the dialog";
    EXPECT_EQ(floating->Form()->FormStyle(), ui::fsNormal);
    // Ends on false, so closing must leave the setting off although it was on before the dialog
    // opened.
    for (bool onTop : {false, true, false}) {
        dialog->chkFloatOnTop->SetChecked(onTop);
        EXPECT_FALSE(manager->FloatingFormOnTop());
    }
    delete dialog;
    dialog = nullptr;
    EXPECT_FALSE(manager->FloatingFormOnTop());

    Open();
    dialog->chkFloatOnTop->SetChecked(true);
    delete dialog;
    dialog = nullptr;
    // The manager's value was false when this dialog opened, so true can come only from the check
    // box, written back on closing.
    EXPECT_TRUE(manager->FloatingFormOnTop());
    EXPECT_EQ(floating->Form()->FormStyle(), ui::fsStayOnTop);
}

TEST_F(DockingSetupTest, SetupPagesAreLentToTheDialogOutsideDesign) {
    auto* extra = new ui::TPanel(form.get());
    // Hidden at first, so that being visible later shows that the dialog made it so.
    extra->SetVisible(false);
    manager->SetupPages().push_back({extra, "Extra"});

    Open(true);
    EXPECT_EQ(extra->Parent(), nullptr) << "a designed manager has no setup pages";
    delete dialog;

    Open(false);
    // Two pages of the dialog's own plus the lent one, which therefore has index 2.
    ASSERT_EQ(dialog->pgcDockSetup->PageCount(), 3);
    ui::TTabSheet* page = dialog->pgcDockSetup->Pages(2);
    EXPECT_EQ(page->Caption(), "Extra");
    EXPECT_EQ(extra->Parent(), page);
    EXPECT_EQ(extra->Align(), ui::alClient);
    EXPECT_TRUE(extra->Visible());
    delete dialog;
    dialog = nullptr;
    // The control is handed back before its page is destroyed. Had it still been a child of the
    // page, it could have gone with it.
    EXPECT_EQ(extra->Parent(), nullptr);
    EXPECT_EQ(extra->Align(), ui::alNone);

    // A page control freed while lent is forgotten.
    Open(false);
    delete extra;
    // Nothing is compared here; the point is that closing does not try to hand back a control that
    // no longer exists.
    delete dialog;
    dialog = nullptr;
}

TEST_F(DockingSetupTest, WhileCustomizingALoadRunsWithTheFormsEnabled) {
    TvzDockingManagerCustomizer& customizer = DockingCustomizer();
    form->Show();
    rtl::TMemoryStream layout;
    // Saved before customizing starts, so the layout comes from the form in its normal state.
    manager->SaveToStream(layout);
    customizer.Customize(manager, true, "Panels");
    ASSERT_FALSE(form->Enabled());

    std::vector<bool> enabledWhileLoading;
    // Called during the load, which makes it the place to see whether the form is enabled at that
    // moment and not just before or after.
    manager->OnLoadControl = [&](TvzCustomDockingManager*, TvzCustomDockingControl*) {
        enabledWhileLoading.push_back(form->Enabled());
    };
    // Writing leaves the stream at its end, so it is rewound for the load to find the data.
    layout.SetPosition(0);
    manager->LoadFromStream(layout);
    // all_of is true for an empty range, so without this a load that never called the handler
    // would pass.
    ASSERT_FALSE(enabledWhileLoading.empty());
    EXPECT_TRUE(std::ranges::all_of(enabledWhileLoading, std::identity{}));
    EXPECT_FALSE(form->Enabled());

    rtl::TMemoryStream broken;
    broken.WriteBuffer("junk", 4);
    broken.SetPosition(0);
    // The state has to be restored on the way out of an exception as well, not only after a load
    // that succeeds.
    EXPECT_ANY_THROW(manager->LoadFromStream(broken));
    EXPECT_FALSE(form->Enabled()) << "a failed load disables the forms again";

    // A panel's change while customising reaches its row.
    TvzCustomDockingControl* panel = manager->Items().Panels(0);
    panel->SetCaption("Renamed");
    EXPECT_EQ(customizer.Dialog()->lvPanels->Items()[0]->Caption(), "Renamed");

    // Ends customizing and lets the dialog go while the form and manager still exist.
    customizer.Customize(manager, false, "");
    uitest::ProcessEvents();
    EXPECT_TRUE(form->Enabled());
}

} // namespace
} // namespace docking::testing
