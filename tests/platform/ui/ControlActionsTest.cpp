/*
 * Covers how one action drives the controls, menu items and shortcuts linked to it. The fixture
 * holds an action that counts its executions; tests link it to controls or give it a key, then
 * send real Qt clicks and key presses and compare the count. Property changes flow from the action
 * to its links until a control gets a value of its own. Keys are tried as commands before they
 * become text, and the search goes through the form, the frames placed on it and, from a tool
 * window, the main form.
 */
#include "platform/ui/controls/Actions.h"
#include "platform/ui/controls/Menus.h"
#include "platform/ui/widgets/Buttons.h"
#include "platform/ui/widgets/ToolBars.h"
#include "platform/ui/windows/Forms.h"

#include "platform/ui/messages/ShortCuts.h"
#include "platform/ui/widgets/Edits.h"
#include "platform/ui/widgets/Panels.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Dialogs.h"
#include "support/UiTest.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ui {
namespace {

using ::testing::ElementsAre;

// The form is declared first because the list and the action name it as their owner. Members are
// destroyed in reverse order, so the form is still alive while those two go.
class ControlActionsTest : public uitest::UiTest {
protected:
    ControlActionsTest() {
        run.SetActionList(&actions);
        run.SetCaption("&Run");
        run.SetHint("Run the routine");
        run.SetImageIndex(3);
        run.OnExecute = [this](TObject*) { ++executed; };
    }
    TForm form{nullptr};
    TActionList actions{&form};
    TAction run{&form};
    int executed = 0;
};

TEST_F(ControlActionsTest, CaptionEnabledCheckedAndHintFollowToALinkedButtonAndToolButton) {
    TCheckBox box(&form);
    box.SetParent(&form);
    TToolBar bar(&form);
    bar.SetParent(&form);
    // The tool button is left to its owner, the form, and is never deleted here.
    auto* tool = new TToolButton(&form);
    tool->SetParent(&bar);
    box.SetAction(&run);
    tool->SetAction(&run);
    EXPECT_EQ(box.Caption(), "&Run");
    EXPECT_EQ(tool->ImageIndex(), 3);
    EXPECT_EQ(box.Hint(), "Run the routine");

    run.SetCaption("&Stop");
    run.SetEnabled(false);
    run.SetChecked(true);
    run.SetImageIndex(4);
    run.SetVisible(false);
    EXPECT_EQ(executed, 0) << "following the action's Checked is no click";
    EXPECT_EQ(box.Caption(), "&Stop");
    EXPECT_FALSE(box.Enabled());
    EXPECT_TRUE(box.Checked());
    EXPECT_TRUE(tool->Down());
    EXPECT_EQ(tool->ImageIndex(), 4);
    EXPECT_FALSE(tool->Visible());
    EXPECT_EQ(qobject_cast<QAbstractButton*>(box.Handle())->text().toStdString(), "&Stop");

    // A value of the control's own is no longer linked.
    box.SetCaption("Mine");
    // Setting the caption broke only that one link. The tool button still takes the new caption,
    // and the box still follows Enabled below.
    run.SetCaption("&Go");
    EXPECT_EQ(box.Caption(), "Mine");
    EXPECT_EQ(tool->Caption(), "&Go");
    run.SetEnabled(true);
    EXPECT_TRUE(box.Enabled());
}

TEST_F(ControlActionsTest, AClickRunsTheActionUnlessOnClickIsAssigned) {
    TButton button(&form);
    button.SetParent(&form);
    button.SetAction(&run);
    form.Show();
    QTest::mouseClick(button.Widget(), Qt::LeftButton);
    EXPECT_EQ(executed, 1);
    int own = 0;
    // A handler of the button's own replaces the action's, so the second click raises own and
    // leaves executed at 1.
    button.OnClick = [&](TObject*) { ++own; };
    QTest::mouseClick(button.Widget(), Qt::LeftButton);
    EXPECT_EQ(executed, 1);
    EXPECT_EQ(own, 1);
    button.SetAction(nullptr);
    run.SetCaption("Changed");
    EXPECT_EQ(button.Caption(), "&Run") << "no longer linked";
}

TEST_F(ControlActionsTest, IdleUpdatesReachTheLinkedControlsOfShowingForms) {
    TApplication app;
    TForm shown(nullptr); // known to the application's screen
    TButton button(&shown);
    button.SetParent(&shown);
    button.SetAction(&run);
    bool ready = false;
    // The handler reads ready by reference at each idle pass, so flipping the flag changes nothing
    // until Idle runs again.
    run.OnUpdate = [&](TObject*) { run.SetEnabled(ready); };
    shown.Show();
    app.Idle();
    EXPECT_FALSE(button.Enabled());
    ready = true;
    app.Idle();
    EXPECT_TRUE(button.Enabled());
    EXPECT_TRUE(button.Widget()->isEnabled());
}

// A frame's commands work on the form it is placed on, whoever owns the frame, and from inside a
// panel of it; the key they take types nothing into the focused edit.
TEST_F(ControlActionsTest, AFramesShortcutRunsOnTheFormItIsPlacedOnAndTypesNothing) {
    // The owner is a form that is never shown. The command can therefore be found only through the
    // parents, from the frame to the panel to the shown form.
    TForm owner(nullptr);
    TFrame frame(&owner);
    TActionList frameActions(&frame);
    TAction clear(&frame);
    clear.SetActionList(&frameActions);
    clear.SetShortCut(TextToShortCut("Q"));
    int cleared = 0;
    clear.OnExecute = [&](TObject*) { ++cleared; };
    TPanel panel(&form);
    panel.SetParent(&form);
    frame.SetParent(&panel);
    TEdit edit(&form);
    edit.SetParent(&form);
    form.Show();
    // Keyboard focus needs an active window, so the test waits for activation before it focuses
    // the edit.
    form.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    edit.SetFocus();

    QTest::keyClick(edit.Widget(), Qt::Key_Q);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(edit.Text(), "") << "the key the shortcut took types no character";
    QTest::keyClick(edit.Widget(), Qt::Key_W);
    EXPECT_EQ(edit.Text(), "w");

    // Without a parent the frame is no longer part of the form, so Q is an ordinary letter again
    // and lands after the w.
    frame.SetParent(nullptr);
    QTest::keyClick(edit.Widget(), Qt::Key_Q);
    EXPECT_EQ(cleared, 1) << "a frame taken off the form takes its commands along";
    EXPECT_EQ(edit.Text(), "wq");
}

// The key a command takes types no character, also when the command fails (Go to line with a bad
// number typed the letter of its Alt+G into the editor).
TEST_F(ControlActionsTest, TheKeyOfAFailedCommandTypesNothingEither) {
    run.SetShortCut(TextToShortCut("Alt+G"));
    run.OnExecute = [this](TObject*) {
        // Counting before the abort proves that the command did start, so the missing letter is
        // not due to a key that found no command.
        ++executed;
        data::Abort();
    };
    TCustomControl editor(&form);
    editor.SetParent(&form);
    std::u16string typed;
    editor.OnKeyPress = [&](TObject*, char16_t& key) { typed += key; };
    form.Show();
    form.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    editor.SetFocus();

    QTest::keyClick(editor.Widget(), Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(executed, 1);
    EXPECT_EQ(typed, u"");
    // With the shortcut removed, the same key reaches the editor as a plain Alt combination, and
    // after that as a bare G, which shows that the editor can receive text at all.
    run.SetShortCut(scNone);
    QTest::keyClick(editor.Widget(), Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(typed, u"") << "without the command the key types no letter either: Alt types no text";
    QTest::keyClick(editor.Widget(), Qt::Key_G);
    EXPECT_EQ(typed, u"g");
}

// A key nothing on a tool window takes runs the main form's command, as it would on the main form;
// a modal window keeps it.
TEST_F(ControlActionsTest, TheMainFormsShortcutsWorkInItsToolWindowsButNotPastAModalOne) {
    TApplication app;
    app.SetMainForm(&form);
    // Function key codes are consecutive, so VK_F1 + 8 is F9, the key that is sent below.
    run.SetShortCut(ShortCut(VK_F1 + 8, {}));
    form.Show();
    // Puts an edit into the given window and presses the key there, so that the key starts at a
    // control that has no use for it.
    const auto pressF9In = [](TCustomForm& window) {
        auto* edit = new TEdit(&window);
        edit->SetParent(&window);
        window.Show();
        QTest::keyClick(edit->Widget(), Qt::Key_F9);
    };
    TForm tool(nullptr);
    pressF9In(tool);
    EXPECT_EQ(executed, 1);

    TForm dialog(nullptr);
    // The answer runs while ShowModal is blocking. It must set a modal result, or the call would
    // not return.
    TDialogAnswers answers(nullptr, [&](TCustomForm& modal) {
        pressF9In(modal);
        modal.SetModalResult(mrOk);
    });
    dialog.ShowModal();
    EXPECT_EQ(executed, 1) << "the modal window keeps its keys";
    app.SetMainForm(nullptr);
}

TEST_F(ControlActionsTest, TheFormMenuIsItsMenuBarAndItsShortcutsRunOnce) {
    TMainMenu menu(&form);
    TMenuItem* file = new TMenuItem(&form);
    file->SetCaption("&File");
    menu.Items()->Add(file);
    TMenuItem* item = new TMenuItem(&form);
    // The item takes its caption, shortcut and execution from the action, so nothing else is set
    // on it.
    item->SetAction(&run);
    file->Add(item);
    run.SetShortCut(ShortCut(VK_F1 + 8, TShiftState{ssShift}));
    TMemo memo(&form);
    memo.SetParent(&form);
    memo.SetAlign(alClient);
    form.SetMenu(&menu);
    form.Show();

    auto* bar = form.Widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 1);
    EXPECT_EQ(bar->actions()[0]->text().toStdString(), "&File");
    // Client coordinates start below the bar, so a memo that fills the client area still has its
    // top at 0.
    EXPECT_EQ(memo.Top(), 0);
    EXPECT_EQ(form.ClientHeight(), form.Height() - bar->height())
        << "the bar takes room from the client area";
    QMenu* drop = bar->actions()[0]->menu();
    ASSERT_NE(drop, nullptr);
    // The signal is sent by hand because the menu is never popped up, and the items are examined
    // only after it.
    emit drop->aboutToShow();
    ASSERT_EQ(drop->actions().size(), 1);
    // Qt shows the text after the tab in the shortcut column of the menu.
    EXPECT_EQ(drop->actions()[0]->text().toStdString(), "&Run\tShift+F9");

    // Both the action and the menu item know this key. If each of them handled it, the count would
    // be 2.
    QTest::keyClick(memo.Widget(), Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_EQ(executed, 1);
    drop->actions()[0]->trigger();
    // Events are processed before the count is read, so that a click delivered later still counts.
    QCoreApplication::processEvents();
    EXPECT_EQ(executed, 2);

    // A new top-level item shows after the next idle update.
    TMenuItem* help = new TMenuItem(&form);
    help->SetCaption("&Help");
    menu.Items()->Add(help);
    form.UpdateActions();
    EXPECT_EQ(bar->actions().size(), 2);
    form.SetMenu(nullptr);
    EXPECT_EQ(form.ClientHeight(), form.Height());
}

TEST_F(ControlActionsTest, TheActionListForgetsItsImagesWhenTheyGo) {
    auto* images = new TImageList(16, 16);
    actions.SetImages(images);
    EXPECT_EQ(actions.Images(), images);
    // The list does not own the images, so it must drop its pointer when they are deleted or
    // Images would return a dangling one.
    delete images;
    EXPECT_EQ(actions.Images(), nullptr);
}

} // namespace
} // namespace ui
