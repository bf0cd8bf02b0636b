// The call stack and breakpoint list windows and the breakpoint properties dialog over a real session.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/dialogs/fuBreakpointProperties.h"
#include "app/FrameServerFixture.h"
#include "app/views/fruBreakpoints.h"
#include "app/views/fruCallStack.h"
#include "engine/debugger/uBreakPoints.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/messages/Messages.h"
#include "platform/ui/windows/Dialogs.h"
#include "support/ErrorText.h"
#include "widecontrols/uUcStdCtrls.h"

#include <QTreeView>

namespace app {
namespace {

class StackAndBreakpointFramesTest : public FrameServerTest {
protected:
    // Posted calls are cancelled first, so that none reaches this object after the test, and the
    // run is stopped before the procedures it may be paused in are dropped. The null checks cover
    // a set-up that ended early.
    void TearDown() override {
        ui::CancelPostedCalls(this);
        if (veltrane && veltrane->IsRunning()) veltrane->Stop(true);
        // Only the case that made them drops them: cases of this suite run at once.
        if (session && madeProcedures)
            session->Execute("DROP PROCEDURE IF EXISTS frames_p1; DROP PROCEDURE IF EXISTS frames_p2");
    }

    bool madeProcedures = false;
};

TEST_F(StackAndBreakpointFramesTest, TheCallStackListsEachCallAndOpensItsRoutineAtItsLine) {
    // Set before the first statement, so that a failure halfway through the creation still gets
    // cleaned up.
    madeProcedures = true;
    // Leftovers of an interrupted run would make the CREATE statements fail.
    session->Execute("DROP PROCEDURE IF EXISTS frames_p1; DROP PROCEDURE IF EXISTS frames_p2");
    session->Execute("CREATE PROCEDURE frames_p2(IN s VARCHAR(10))\nBEGIN\n  SET @seen = s;\nEND");
    session->Execute("CREATE PROCEDURE frames_p1(IN n INT)\nBEGIN\n  CALL frames_p2('x');\nEND");
    TfrmCallStack stack(&form, veltrane.get());
    stack.SetParent(&form);
    ASSERT_EQ(stack.lbEntries->Items().Count(), 1);
    // Without a run the list holds this one placeholder line instead of being empty, so a double
    // click on it has to be harmless.
    EXPECT_EQ(stack.lbEntries->Items()[0], "<Process is not accessible>");

    std::vector<std::pair<engine::TRoutine*, int>> opened;
    stack.OnEntry = [&](engine::TRoutine* routine, int line) { opened.emplace_back(routine, line); };
    stack.lbEntries->SetItemIndex(0);
    stack.lbEntries->OnDblClick(stack.lbEntries);
    EXPECT_TRUE(opened.empty()) << "that line has no routine";

    CompileMain("BEGIN\n  SET @a = 1;\n  CALL frames_p1(5);\nEND");
    veltrane->BreakPoints().Add("`" + settings.database + "`.`frames_p2`", 1, 3);
    veltrane->Start(false);
    Settle();
    // Still running here means paused at the breakpoint; a run that had ended would have no calls
    // to list.
    ASSERT_TRUE(veltrane->IsRunning());
    stack.Refresh();
    // Innermost call first, each with the values it was called with, and the main routine last.
    ASSERT_EQ(stack.lbEntries->Items().Count(), 3);
    EXPECT_EQ(stack.lbEntries->Items()[0], "frames_p2('x')");
    EXPECT_EQ(stack.lbEntries->Items()[1], "frames_p1(5)");
    EXPECT_EQ(stack.lbEntries->Items()[2], "<Main>");

    stack.lbEntries->SetItemIndex(2);
    stack.lbEntries->OnDblClick(stack.lbEntries);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, &veltrane->MainRoutine());
    EXPECT_EQ(opened[0].second, 3);

    form.Show();
    Grab(stack, "stack.png");
}

TEST_F(StackAndBreakpointFramesTest, TheListFollowsTheBreakpointsAndItsCheckMarksEnableThem) {
    // The list is made while there are no breakpoints and is never refreshed by hand, so each row
    // and change below has to arrive by the list following the breakpoints.
    TfrmBreakpoints list(&form, veltrane.get());
    list.SetParent(&form);
    EXPECT_EQ(list.lvBreakpoints->PopupMenu(), list.pmBreakpoints) << "the list's context menu";
    veltrane->BreakPoints().Add("", 0, 3);
    // The condition is set after Add has returned, so the row must also follow a later change of
    // the breakpoint.
    veltrane->BreakPoints().Add("`db1`.`p1`", 1, 7).SetCondition(u"i > 2");
    ASSERT_EQ(list.lvBreakpoints->WideItems().Count(), 2);
    // The row helper gives the check mark as an entry of its own, then routine, line and
    // condition. An empty routine name shows as <Main>, and a quoted name loses its backticks.
    EXPECT_EQ(ReportRow(*list.lvBreakpoints, 0), (std::vector<std::u16string>{u"[x]", u"<Main>", u"3", u""}));
    EXPECT_EQ(ReportRow(*list.lvBreakpoints, 1),
              (std::vector<std::u16string>{u"[x]", u"db1.p1", u"7", u"i > 2"}));

    form.Show();
    auto* tree = qobject_cast<QTreeView*>(list.lvBreakpoints->Widget());
    ASSERT_TRUE(tree);
    // The condition is column 2 in the model but the fourth entry of a row above, since the check
    // mark shares column 0 with the routine.
    EXPECT_EQ(tree->model()->headerData(2, Qt::Horizontal).toString(), "Condition");
    // The user's check mark, as the check box sends it, and again from outside the list.
    tree->model()->setData(tree->model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_FALSE(veltrane->BreakPoints().Items(0).Enabled());
    EXPECT_EQ(ReportRow(*list.lvBreakpoints, 0), (std::vector<std::u16string>{u"[ ]", u"<Main>", u"3", u""}));
    // The opposite direction: a change made on the breakpoint has to set the check mark again.
    veltrane->BreakPoints().Items(0).SetEnabled(true);
    EXPECT_EQ(ReportRow(*list.lvBreakpoints, 0)[0], u"[x]");

    engine::TBreakPoint* viewed = nullptr;
    list.OnViewSource = [&](engine::TBreakPoint* breakpoint) { viewed = breakpoint; };
    list.lvBreakpoints->SetItemIndex(1);
    list.aViewSource->Execute();
    EXPECT_EQ(viewed, &veltrane->BreakPoints().Items(1));

    // Brings the actions' enabled state up to date now instead of waiting for idle time. Delete
    // depends on the list having the focus, and executing it while disabled must leave both
    // breakpoints in place.
    list.alFrame->UpdateActions();
    EXPECT_FALSE(list.aDelete->Enabled());
    list.aDelete->Execute();
    EXPECT_EQ(veltrane->BreakPoints().Count(), 2) << "the list has no focus";
    list.lvBreakpoints->SetFocus();
    uitest::ProcessEvents();
    ASSERT_TRUE(list.lvBreakpoints->Focused());
    Grab(list, "breakpoints.png");
    list.aDelete->Execute();
    ASSERT_EQ(veltrane->BreakPoints().Count(), 1);
    // Row 1 was still selected, so db1.p1 is the one deleted; the empty name is the main routine's
    // breakpoint.
    EXPECT_EQ(veltrane->BreakPoints().Items(0).RoutineName(), "");
    EXPECT_EQ(list.lvBreakpoints->WideItems().Count(), 1);
}

// After the properties dialog the keyboard may be in another window: the list's menu offers Delete
// for the selected row and deletes it.
TEST_F(StackAndBreakpointFramesTest, TheMenuAfterThePropertiesDialogDeletesTheSelectedBreakpoint) {
    TfrmBreakpoints list(&form, veltrane.get());
    list.SetParent(&form);
    veltrane->BreakPoints().Add("", 0, 3);
    veltrane->BreakPoints().Add("", 0, 5);
    form.Show();
    list.lvBreakpoints->SetItemIndex(1);
    // Posted before the action is executed, because the properties dialog is modal: Execute
    // returns only once the dialog is closed, and this call runs inside the dialog's own message
    // loop to close it.
    ui::PostCall(this, [] {
        for (int i = 0; i < ui::Screen->FormCount(); ++i)
            if (auto* dialog = dynamic_cast<TfmBreakpointProperties*>(ui::Screen->Forms(i)))
                dialog->SetModalResult(ui::mrOk);
    });
    list.aBreakpointProperties->Execute();
    // A second window takes the keyboard away from the list, the state in which the previous test
    // found Delete disabled.
    ui::TForm elsewhere(nullptr);
    elsewhere.SetBounds(500, 0, 200, 100);
    elsewhere.Show();
    uitest::ProcessEvents();
    ASSERT_FALSE(list.lvBreakpoints->Focused());

    // A position of -1 marks a context menu asked for by keyboard, as in the Windows message.
    list.lvBreakpoints->Perform(ui::WM_CONTEXTMENU, 0, -1);
    // Delete is taken by its position in the menu, so this index has to follow a change of the
    // menu's order.
    ui::TMenuItem& remove = *list.pmBreakpoints->Items()->Items(3);
    EXPECT_TRUE(remove.Enabled());
    uitest::ProcessEvents();
    remove.Click();
    ASSERT_EQ(veltrane->BreakPoints().Count(), 1);
    EXPECT_EQ(veltrane->BreakPoints().Items(0).Line(), 3);
}

// A condition that is no expression is refused when entered, not at each pass of the run; OK keeps
// the dialog open at the condition with what was typed.
TEST_F(StackAndBreakpointFramesTest, ThePropertiesDialogChecksTheCondition) {
    // Empty and blank texts mean no condition. The last text uses a name and a function that are
    // not declared here: the check is about the form of the expression, not about whether its
    // names exist.
    for (const char16_t* condition : {u"", u"  ", u"i > 2", u"nosuch = 1 AND f(1, 'x')"})
        EXPECT_NO_THROW(CheckBreakpointCondition(condition)) << rtl::Utf16ToUtf8(condition);
    // An operator without its right side, an unclosed parenthesis and two words that form no
    // expression are refused, with the condition quoted ahead of the reason.
    for (const char16_t* condition : {u"i >", u"i = (1", u"SELEC 1"})
        EXPECT_THAT(testsupport::ErrorMessageOf([&] { CheckBreakpointCondition(condition); }),
                    ::testing::StartsWith("Invalid breakpoint condition: " + rtl::Utf16ToUtf8(condition) +
                                          ". Error message: "));

    engine::TBreakPoint& breakpoint = veltrane->BreakPoints().Add("", 0, 7);
    std::vector<std::string> errors;
    int shown = 0;
    {
        // Answers the dialogs for the length of this block: the first function takes message
        // boxes, the second takes forms as they are shown. Both are needed, as nobody is there to
        // click.
        ui::TDialogAnswers answers(
            [&](const ui::TMessageRequest& request) {
                errors.push_back(request.text);
                return ui::mrOk;
            },
            [&](ui::TCustomForm& form) {
                auto& dialog = dynamic_cast<TfmBreakpointProperties&>(form);
                // The first showing enters "i >" and presses OK, which brings the error; the
                // second finds that text and the focus still there, and corrects it to "i > 1".
                if (++shown == 1) {
                    dialog.edCondition->SetWideText(u"i >");
                } else {
                    EXPECT_EQ(dialog.ActiveControl(), dialog.edCondition) << "back at the condition";
                    EXPECT_EQ(dialog.edCondition->WideText(), u"i >");
                    dialog.edCondition->SetWideText(u"i > 1");
                }
                dialog.SetModalResult(ui::mrOk);
            });
        // Comes back only after the second OK, so the counts below cover the whole exchange.
        EditBreakpointProperties(&form, breakpoint);
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], ::testing::StartsWith("Invalid breakpoint condition: i >. Error message: "));
    EXPECT_EQ(breakpoint.Condition(), u"i > 1");
}

TEST_F(StackAndBreakpointFramesTest, ThePropertiesDialogChangesLineThenConditionAndRefusesAWrongLine) {
    engine::TBreakPoint& breakpoint = veltrane->BreakPoints().Add("`db1`.`p1`", 1, 7);
    TfrmBreakpoints list(&form, veltrane.get());
    {
        TfmBreakpointProperties dialog(nullptr, &breakpoint);
        EXPECT_EQ(dialog.Caption(), "Breakpoint properties");
        // The dialog shows the name with its backticks, unlike the list, and does not let it be
        // edited.
        EXPECT_EQ(dialog.edModuleIdentifier->WideText(), u"`db1`.`p1`") << "as stored";
        EXPECT_FALSE(dialog.edModuleIdentifier->Enabled());
        dialog.edLineNumber->SetWideText(u"12x");
        dialog.edCondition->SetWideText(u"n = 1");
        try {
            // Apply is called without showing the dialog. The line is converted before anything is
            // stored, so "12x" throws and the valid condition typed beside it is not taken over
            // either.
            dialog.Apply();
            // FAIL records the failure and returns from the test; it is not an exception the
            // handler below could catch.
            FAIL() << "12x is no line";
        } catch (const rtl::EConversionError& e) {
            EXPECT_STREQ(e.what(), "'12x' is not a valid integer value");
        }
        EXPECT_EQ(breakpoint.Line(), 7);
        EXPECT_EQ(breakpoint.Condition(), u"");
    }

    // OK with a wrong line shows the error and keeps the dialog open with what was typed.
    std::vector<std::string> errors;
    // The condition's text at each showing: empty first, as the breakpoint has none, then "n = 2",
    // kept although the line beside it was refused.
    std::vector<std::u16string> conditionsSeen;
    {
        ui::TDialogAnswers answers(
            [&](const ui::TMessageRequest& request) {
                errors.push_back(request.text);
                return ui::mrOk;
            },
            [&](ui::TCustomForm& shown) {
                auto& dialog = dynamic_cast<TfmBreakpointProperties&>(shown);
                conditionsSeen.push_back(dialog.edCondition->WideText());
                if (conditionsSeen.size() == 1) {
                    dialog.edLineNumber->SetWideText(u"12x");
                    dialog.edCondition->SetWideText(u"n = 2");
                } else {
                    EXPECT_EQ(dialog.ActiveControl(), dialog.edLineNumber) << "back at the wrong line";
                    dialog.edLineNumber->SetWideText(u"8");
                }
                dialog.SetModalResult(ui::mrOk);
            });
        EditBreakpointProperties(&form, breakpoint);
    }
    // The message box adds a full stop that the exception's own text above does not have.
    EXPECT_EQ(errors, (std::vector<std::string>{"'12x' is not a valid integer value."}));
    EXPECT_EQ(conditionsSeen, (std::vector<std::u16string>{u"", u"n = 2"}));
    EXPECT_EQ(breakpoint.Line(), 8);
    EXPECT_EQ(breakpoint.Condition(), u"n = 2");

    list.lvBreakpoints->SetItemIndex(0);
    // The same dialog reached through the list's action, which takes the selected row. The call is
    // posted ahead because Execute blocks until the dialog closes.
    ui::PostCall(this, [] {
        for (int i = 0; i < ui::Screen->FormCount(); ++i)
            if (auto* dialog = dynamic_cast<TfmBreakpointProperties*>(ui::Screen->Forms(i))) {
                dialog->edLineNumber->SetWideText(u"9");
                dialog->edCondition->SetWideText(u"n = 1");
                Grab(*dialog, "bpprops.png");
                dialog->SetModalResult(ui::mrOk);
            }
    });
    list.aBreakpointProperties->Execute();
    EXPECT_EQ(breakpoint.Line(), 9);
    EXPECT_EQ(breakpoint.Condition(), u"n = 1");
    // The breakpoint was edited in place, so the reference is still valid and the row shows the
    // new line and condition without a refresh.
    EXPECT_EQ(ReportRow(*list.lvBreakpoints, 0),
              (std::vector<std::u16string>{u"[x]", u"db1.p1", u"9", u"n = 1"}));
}

// A breakpoint chosen with an arrow key is the one the menu acts on, also when it is the only row or
// the row the keyboard landed on: Shift+F10 and the menu's keys reach its properties.
TEST_F(StackAndBreakpointFramesTest, AnArrowKeySelectsTheBreakpointTheMenuActsOn) {
    TfrmBreakpoints list(&form, veltrane.get());
    list.SetParent(&form);
    list.SetAlign(ui::alClient);
    veltrane->BreakPoints().Add("", 0, 3);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    list.lvBreakpoints->SetFocus();
    uitest::ProcessEvents();
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End}) {
        // Deselected before each key, so that every one of the four has to select the row itself.
        // With a single row there is nowhere to move to, and the selection must come all the same.
        list.lvBreakpoints->SetItemIndex(-1);
        Press(key);
        list.alFrame->UpdateActions();
        EXPECT_EQ(list.lvBreakpoints->ItemIndex(), 0) << key;
        EXPECT_TRUE(list.aBreakpointProperties->Enabled()) << key;
    }

    std::string shown;
    const ui::TDialogAnswers answers(nullptr, [&shown](ui::TCustomForm& dialog) {
        // The pointer form of the cast lets other forms pass by; the text stays empty unless the
        // properties dialog is the one shown.
        if (auto* properties = dynamic_cast<TfmBreakpointProperties*>(&dialog))
            shown = rtl::Utf16ToUtf8(properties->edLineNumber->WideText());
    });
    list.lvBreakpoints->SetItemIndex(-1);
    Press(Qt::Key_Down);
    Press(Qt::Key_F10, Qt::ShiftModifier);
    // Without an open popup the keys below would go to the list instead of the menu.
    ASSERT_TRUE(QApplication::activePopupWidget());
    // The number of Down presses depends on the order of the menu's items and has to change with
    // it.
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    EXPECT_EQ(shown, "3") << "the properties of the breakpoint chosen by keyboard";
}

} // namespace
} // namespace app
