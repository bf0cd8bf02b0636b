/*
 * Checks the commands of a docking panel together with the menu and caption buttons that present
 * them. A context or the panel's surroundings decide which commands are enabled or checked; menu
 * items and buttons then reflect that, and clicks or releases lead back to the command. Several
 * tests dock a panel first, through DockAsRoot or DockPair, because alignment, maximising and
 * dragging depend on where the panel sits. The later tests send mouse positions and window
 * messages, and the last one answers the rename dialog from code.
 */
#include "DockTestSupport.h"

#include "docking/stream/vzDockTexts.h"
#include "platform/ui/messages/Messages.h"
#include "platform/ui/widgets/Edits.h"
#include "platform/ui/windows/Dialogs.h"

#include <gtest/gtest.h>

namespace docking::testing {
namespace {

class DockActionsTest : public DockFixture {
protected:
    // A panel docked beside another, its caption buttons laid out for the program's set.
    TvzCustomDockingControl* DockedPanelWithButtons(TvzDockButtonItems items) {
        // The order matters: bounds come before CaptionRect, which is computed for the panel's
        // current size, and the action states are updated before the buttons are laid out.
        manager->SetCaptionButtons(items);
        TvzCustomDockingControl* a = NewPanel("Watch list");
        DockPair(a, NewPanel("Call stack"));
        a->SetBounds(0, 0, 200, 100);
        a->UpdateActionStates();
        a->CaptionButtons().SetButtonArea(a->CaptionRect());
        return a;
    }
};

TEST_F(DockActionsTest, EveryControlOwnsTheCommandTable) {
    struct Row {
        int id;
        const char* caption;
        const char* hint;
        int image;
    };
    // Ids 0xF003 and 0xF004 share caption and hint and differ only in image, while the two Custom
    // rows differ only in id. The rename and alignment commands have image index -1.
    const Row rows[] = {
        {0xF001, "Hi&de", "Hide", 0},
        {0xF002, "&Undock", "Undock", 1},
        {0xF003, "&Auto Hide", "Auto Hide", 2},
        {0xF004, "&Auto Hide", "Auto Hide", 3},
        {0xF005, "Ma&ximize", "Maximize", 4},
        {0xF006, "&Restore", "Restore", 5},
        {0xF007, "&Help", "Help", 8},
        {0xF008, "&Menu", "Menu", 7},
        {0xF009, "&Custom", "Custom", 6},
        {0xF00A, "&Custom", "Custom", 6},
        {0xF011, "&Rename...", "Rename", -1},
        {0xF021, "&Client", "Client", -1},
        {0xF022, "&Top", "Top", -1},
        {0xF023, "&Bottom", "Bottom", -1},
        {0xF024, "&Left", "Left", -1},
        {0xF025, "&Right", "Right", -1},
    };
    TvzCustomDockingControl* panel = NewPanel("Output");
    for (const Row& row : rows) {
        const TvzCustomDockAction* action = panel->Actions(row.id);
        // Stops the test on a missing command, since the next lines dereference the pointer.
        ASSERT_NE(action, nullptr) << std::hex << row.id;
        EXPECT_EQ(action->Caption(), row.caption) << std::hex << row.id;
        EXPECT_EQ(action->Hint(), row.hint) << std::hex << row.id;
        EXPECT_EQ(action->ImageIndex(), row.image) << std::hex << row.id;
    }
    // 0xF00B lies in the gap between the last Custom command and Rename: an unknown id answers
    // null.
    EXPECT_EQ(panel->Actions(0xF00B), nullptr);
}

TEST_F(DockActionsTest, LinksHearOfRealChangesOnlyAndOnceAfterAnUpdate) {
    TvzCustomDockingControl* panel = NewPanel("Output");
    TvzCustomDockAction* action = panel->Actions(cmdHide);
    int notices = 0;
    TvzDockActionLink link([&](TvzCustomDockAction*) { ++notices; });
    link.SetAction(action);
    // Attaching the link may itself count as a notice, so counting starts afresh here.
    notices = 0;
    // Setting the caption it already has is no change, so no notice goes out.
    action->SetCaption(action->Caption());
    EXPECT_EQ(notices, 0);
    // Two real changes inside the update are held back and arrive as a single notice at EndUpdate.
    action->BeginUpdate();
    action->SetCaption("x");
    action->SetEnabled(false);
    EXPECT_EQ(notices, 0);
    action->EndUpdate();
    EXPECT_EQ(notices, 1);
}

TEST_F(DockActionsTest, ADisabledCommandIgnoresExecution) {
    TvzCustomDockingControl* panel = NewPanel("Output");
    TvzCustomDockAction* action = panel->Actions(cmdCustom);
    int runs = 0;
    action->OnExecute = [&](TvzCustomDockAction*) { ++runs; };
    action->OnQuery = [&](TvzCustomDockAction* a, bool&) { a->SetEnabled(false); };
    action->Execute();
    EXPECT_EQ(runs, 1); // disabled by its own query: this run completes
    // The action is still disabled from the first run, so this call stops before OnExecute and the
    // count stays at 1.
    action->Execute();
    EXPECT_EQ(runs, 1);
}

TEST_F(DockActionsTest, MaximiseAndRestoreToggleInASplitContainer) {
    TvzCustomDockingControl* a = NewPanel("Watch list");
    TvzCustomDockingControl* b = NewPanel("Call stack");
    DockPair(a, b);
    a->UpdateActionStates();
    EXPECT_TRUE(a->Actions(cmdMaximize)->Enabled());
    EXPECT_FALSE(a->Actions(cmdRestore)->Enabled());
    // AnyContainer maximises by setting the child's panel state to 1 and restores by setting all
    // its children to 0.
    a->Actions(cmdMaximize)->Execute();
    EXPECT_EQ(a->PanelState(), 1);
    // No UpdateActionStates call comes between, so executing the command has to refresh both
    // states itself.
    EXPECT_FALSE(a->Actions(cmdMaximize)->Enabled());
    EXPECT_TRUE(a->Actions(cmdRestore)->Enabled());
    a->Actions(cmdRestore)->Execute();
    EXPECT_EQ(a->PanelState(), 0);
}

TEST_F(DockActionsTest, CommandStatesFollowTheContext) {
    TvzCustomDockingControl* panel = NewPanel("Output");
    const auto enabled = [&](int id) { return panel->Actions(id)->Enabled(); };
    TvzActionContext docked;
    docked.mayUndock = true;
    docked.canAutoHide = true;
    docked.canPin = true;
    docked.alignment = alnTop;
    ApplyActionStates(*panel, docked);
    EXPECT_TRUE(enabled(cmdHide));
    EXPECT_TRUE(enabled(cmdUndock));
    EXPECT_TRUE(enabled(cmdAutoHide));
    // Pin is off although canPin is set: it becomes available only once the panel is auto-hidden,
    // as the next context shows.
    EXPECT_FALSE(enabled(cmdPin));
    EXPECT_TRUE(panel->Actions(cmdAlignTop)->Checked());
    EXPECT_FALSE(panel->Actions(cmdAlignClient)->Checked());

    // Each further context copies the docked one and changes a single flag, so the differences
    // below come from that flag alone.
    TvzActionContext hidden = docked;
    hidden.autoHidden = true;
    ApplyActionStates(*panel, hidden);
    EXPECT_FALSE(enabled(cmdUndock));
    EXPECT_FALSE(enabled(cmdAutoHide));
    EXPECT_TRUE(enabled(cmdPin));
    EXPECT_FALSE(enabled(cmdAlignTop));
    // The context still says alnTop, but an auto-hidden panel shows no alignment as checked.
    EXPECT_FALSE(panel->Actions(cmdAlignTop)->Checked());

    TvzActionContext floating = docked;
    floating.floating = true;
    // The same panel is used again, so this call must also replace the states left by the
    // auto-hidden context.
    ApplyActionStates(*panel, floating);
    EXPECT_FALSE(enabled(cmdUndock));
    EXPECT_FALSE(enabled(cmdHelp)) << "no help can run";
}

// Captions of the visible items of a menu level.
std::vector<std::string> VisibleCaptions(const ui::TMenuItem* items) {
    std::vector<std::string> captions;
    for (int i = 0; i < items->Count(); ++i)
        if (items->Items(i)->Visible()) captions.push_back(items->Items(i)->Caption());
    return captions;
}

TEST_F(DockActionsTest, ThePopupMenuHasTheFixedOrder) {
    TvzCustomDockingControl* panel = NewPanel("Output");
    const ui::TMenuItem* items = panel->PopupMenu()->Items();
    std::vector<std::string> captions;
    std::vector<intptr_t> tags;
    for (int i = 0; i < items->Count(); ++i) {
        captions.push_back(items->Items(i)->Caption());
        tags.push_back(items->Items(i)->Tag());
    }
    // The menu's auto-hide item has its own caption with T as access key; the command itself uses
    // A, which Align takes in this menu.
    EXPECT_EQ(captions, (std::vector<std::string>{"&Align", "-", "Hi&de", "&Undock", "&Rename...", "&Restore",
                                                  "Ma&ximize", "Au&to Hide", "-", "&Help"}));
    // The first separator carries the same tag as Align, while the second has 0xF000.
    EXPECT_EQ(tags, (std::vector<intptr_t>{0xF020, 0xF020, 0xF001, 0xF002, 0xF011, 0xF006, 0xF005, 0xF003,
                                           0xF000, 0xF007}));
}

TEST_F(DockActionsTest, TheAlignListShowsOnlyWithMoreThanOneChoiceInMenuOrder) {
    TvzCustomDockingControl* alone = NewPanel("Work area");
    DockAsRoot(alone);
    // Prepare brings item visibility in line with where the panel is docked now, so it comes
    // before each look at the items.
    alone->PopupMenu()->Prepare();
    EXPECT_FALSE(alone->PopupMenu()->AlignItem()->Visible()); // no container: client only

    TvzCustomDockingControl* a = NewPanel("Watch list");
    TvzCustomDockingControl* b = NewPanel("Call stack");
    DockPair(a, b);
    a->PopupMenu()->Prepare();
    ASSERT_TRUE(a->PopupMenu()->AlignItem()->Visible());
    // AnyContainer allows every alignment, so all five choices appear. Their order is the menu's
    // own and differs from the order of the command ids.
    EXPECT_EQ(VisibleCaptions(a->PopupMenu()->AlignItem()),
              (std::vector<std::string>{"&Left", "&Top", "&Client", "&Right", "&Bottom"}));
    EXPECT_TRUE(a->PopupMenu()->AutoHideItem()->Visible());
    EXPECT_FALSE(a->PopupMenu()->AutoHideItem()->Checked());

    // Index 1 is Top in the list above.
    a->PopupMenu()->AlignItem()->Items(1)->Click();
    EXPECT_EQ(a->Alignment(), alnTop);
}

TEST_F(DockActionsTest, CaptionButtonVisibilityPerState) {
    const TvzDockButtonItems items{dbiHide, dbiAutoHide, dbiMaximizeRestore};
    struct Case {
        bool autoHidden;
        int panelState;
        std::vector<int> visible;
    };
    // The numbers are button indexes. Auto-hiding swaps button 2 for 3, and panel state 1 swaps
    // button 4 for 5, so three buttons show in each case.
    const Case cases[] = {
        {false, 0, {0, 2, 4}},
        {false, 1, {0, 2, 5}},
        {true, 0, {0, 3, 4}},
    };
    for (const Case& c : cases) {
        TvzButtonVisibility v;
        v.items = items;
        v.autoHidden = c.autoHidden;
        v.panelState = c.panelState;
        std::vector<int> shown;
        for (int i = 0; i < kStandardButtonCount; ++i)
            if (StandardButtonVisible(i, true, v)) shown.push_back(i);
        EXPECT_EQ(shown, c.visible) << c.autoHidden << c.panelState;
    }
    TvzButtonVisibility v;
    v.items = items;
    // The second argument tells whether the command is enabled. A disabled button is hidden unless
    // showDisabled is set, but without a caption even an enabled one stays hidden.
    EXPECT_FALSE(StandardButtonVisible(0, false, v));
    v.showDisabled = true;
    EXPECT_TRUE(StandardButtonVisible(0, false, v));
    v.captionShown = false;
    EXPECT_FALSE(StandardButtonVisible(0, true, v));
}

TEST_F(DockActionsTest, CaptionButtonsStandRightToLeftHideOutermost) {
    std::array<bool, kStandardButtonCount> visible{};
    visible[0] = visible[2] = visible[4] = true;
    int used = 0;
    // The first button ends at 200 - 2 = 198 and starts at 198 - 14 = 184. The next ends one pixel
    // further left, at 183, and hidden buttons take no room. Vertically (20 - 14) / 2 = 3 centres
    // them. The used width is 3 * (14 + 1) = 45, without the outer margin of 2.
    const auto rects = LayoutStandardButtons({0, 0, 200, 20}, visible, {14, 14}, 2, used);
    EXPECT_EQ(rects[0], (ui::TRect{184, 3, 198, 17}));
    EXPECT_EQ(rects[2], (ui::TRect{169, 3, 183, 17}));
    EXPECT_EQ(rects[4], (ui::TRect{154, 3, 168, 17}));
    EXPECT_TRUE(rects[1].IsEmpty());
    EXPECT_EQ(used, 45);
}

TEST_F(DockActionsTest, AButtonRunsItsCommandOnlyWhenReleasedOverIt) {
    TvzCustomDockingControl* panel = NewPanel("Output");
    TvzCustomDockAction* action = panel->Actions(cmdCustom);
    int runs = 0;
    action->OnExecute = [&](TvzCustomDockAction*) { ++runs; };
    TvzDockButton button(7);
    button.Link().SetAction(action);
    button.MouseEnter(true);
    EXPECT_EQ(button.State(), TvzDockButton::bsHot);
    button.MouseDown();
    EXPECT_EQ(button.State(), TvzDockButton::bsPressed);
    // Releasing elsewhere answers false and drops the button to normal, not hot, so the next press
    // begins with a new MouseEnter.
    EXPECT_FALSE(button.MouseUp(false));
    EXPECT_EQ(button.State(), TvzDockButton::bsNormal);
    button.MouseEnter(true);
    button.MouseDown();
    EXPECT_TRUE(button.MouseUp(true));

    // The button follows its action through the link: the state changes here without any mouse
    // call.
    action->SetEnabled(false);
    EXPECT_EQ(button.State(), TvzDockButton::bsDisabled);
    action->SetEnabled(true);
    EXPECT_EQ(button.State(), TvzDockButton::bsNormal);
}

TEST_F(DockActionsTest, ADockedPanelShowsTheProgramsCaptionButtons) {
    TvzCustomDockingControl* a = DockedPanelWithButtons({dbiHide, dbiAutoHide, dbiMaximizeRestore});
    TvzDockCaptionButtons& buttons = a->CaptionButtons();
    const auto shown = [&] {
        std::vector<int> visible;
        for (int i = 0; i < kStandardButtonCount; ++i)
            if (buttons.Buttons(i).Visible()) visible.push_back(i);
        return visible;
    };
    EXPECT_EQ(shown(), (std::vector<int>{0, 2, 4}));
    a->Actions(cmdMaximize)->Execute();
    // Setting the area again lays the buttons out for the new panel state, in which button 5
    // replaces button 4.
    buttons.SetButtonArea(a->CaptionRect());
    EXPECT_EQ(shown(), (std::vector<int>{0, 2, 5}));
    a->SetShowCaption(bvFalse);
    buttons.SetCaptionShown(false);
    EXPECT_TRUE(shown().empty());
}

// A button whose command hides its panel never sees the cursor leave: it must not come back hot.
TEST_F(DockActionsTest, AButtonThatHidesItsPanelComesBackNormal) {
    TvzCustomDockingControl* a = DockedPanelWithButtons({dbiHide});
    form->Show(); // the mouse is captured for an active application only
    uitest::ProcessEvents();
    TvzDockCaptionButtons& buttons = a->CaptionButtons();
    TvzDockButton& hide = buttons.Buttons(0);
    ASSERT_TRUE(hide.Visible());
    // Aims at the middle of the button, because the mouse calls find their button by position.
    const ui::TPoint over{(hide.Bounds().Left + hide.Bounds().Right) / 2,
                          (hide.Bounds().Top + hide.Bounds().Bottom) / 2};
    EXPECT_TRUE(buttons.MouseMove(over));
    EXPECT_EQ(hide.State(), TvzDockButton::bsHot);
    EXPECT_TRUE(buttons.MouseDown(over));
    // The release runs the hide command while the button is still handling the mouse, and no
    // further move follows that could clear the hot state.
    EXPECT_TRUE(buttons.MouseUp(over));
    EXPECT_EQ(a->DockState(), dsHidden);
    EXPECT_EQ(hide.State(), TvzDockButton::bsNormal);
    // A capture left behind would keep mouse input tied to the hidden panel.
    EXPECT_EQ(ui::GetCaptureControl(), nullptr);
}

TEST_F(DockActionsTest, ACaptionDragStartsAtTenPixelsNotNine) {
    auto mover = std::make_unique<StubMover>(manager);
    // Taken before the move, since the manager owns the mover afterwards. The pointer is good only
    // as long as the manager keeps that mover.
    StubMover* stub = mover.get();
    manager->SetMover(typeid(TvzCustomDockingControl), std::move(mover));
    TvzCustomDockingControl* panel = NewPanel("Output");
    DockAsRoot(panel);
    panel->SetBounds(0, 0, 300, 200);
    form->Show(); // the mouse is captured for an active application only
    uitest::ProcessEvents();
    // Without a caption height the press below would not land on a caption and the test would
    // prove nothing.
    ASSERT_GT(panel->CaptionHeight(), 0);
    const int y = panel->CaptionHeight() / 2;
    panel->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(20, y));
    // From 20 to 29 is 9 pixels, one short of a drag.
    panel->Perform(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(29, y));
    EXPECT_TRUE(stub->started.empty());
    // Neither axis reaches 10 by itself, so this passes only if the straight-line distance is
    // measured: 36 + 64 = 100, the square of 10.
    panel->Perform(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(26, y + 8)); // 6, 8: distance 10
    ASSERT_EQ(stub->started.size(), 1u);
    EXPECT_EQ(stub->started[0], panel);
    panel->Perform(ui::WM_LBUTTONUP, 0, ui::MakeLParam(26, y + 8));
}

// Without an OnRename handler the manager asks the user for the caption.
TEST_F(DockActionsTest, RenameAsksForTheCaption) {
    TvzCustomDockingControl* panel = NewPanel("Output");
    DockAsRoot(panel);
    int asked = 0;
    {
        // The callback stands in for the user: it receives the box, checks that the current
        // caption is offered and closes it with OK. The inner block limits how long these answers
        // apply.
        ui::TDialogAnswers answers(nullptr, [&](ui::TCustomForm& box) {
            ++asked;
            auto* edit = dynamic_cast<ui::TEdit*>(box.FindComponent("edValue"));
            // Inside a lambda a failed ASSERT leaves only the lambda, so the box would get no
            // modal result and the outer test would go on.
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->Text(), "Output");
            edit->SetText("Results");
            box.SetModalResult(ui::mrOk);
        });
        panel->Actions(cmdRename)->Execute();
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(panel->Caption(), "Results");
    {
        // This callback sets no modal result, which counts as cancelling.
        ui::TDialogAnswers cancelled(nullptr, [&](ui::TCustomForm&) { ++asked; });
        panel->Actions(cmdRename)->Execute();
    }
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(panel->Caption(), "Results") << "a cancelled box changes nothing";
    // The handler receives the caption by reference and edits it in place, so "Results" becomes
    // "Results!" and the count of boxes stays at 2.
    manager->OnRename = [](TvzCustomDockingManager*, TvzCustomDockingControl*, std::string& caption) {
        caption += "!";
    };
    panel->Actions(cmdRename)->Execute();
    EXPECT_EQ(panel->Caption(), "Results!") << "the handler decides, nobody is asked";
    EXPECT_EQ(asked, 2);
}

} // namespace
} // namespace docking::testing
