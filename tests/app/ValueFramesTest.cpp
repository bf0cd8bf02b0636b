// The watch list and local variables windows at a stop of a real session, driven through their actions.
#include <gtest/gtest.h>

#include "app/common/uWindowFileHelpers.h"
#include "app/FrameServerFixture.h"
#include "app/views/fruBreakpoints.h"
#include "app/views/fruLocalVariables.h"
#include "app/views/fruOutput.h"
#include "app/views/fruWatchList.h"
#include "engine/debugger/uDebugMessages.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/ui/dragdrop/Clipboard.h"
#include "platform/ui/messages/Messages.h"
#include "platform/ui/windows/Dialogs.h"
#include "widecontrols/uUcDialogs.h"
#include "widecontrols/uUcStdCtrls.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <functional>

namespace app {
namespace {

class ValueFramesTest : public FrameServerTest {
protected:
    // Runs the main block to a breakpoint at the line.
    void StopAt(const std::string& mainBlock, int line) {
        CompileMain(mainBlock);
        veltrane->BreakPoints().Add("", 0, line);
        veltrane->Start(false);
        ASSERT_EQ(veltrane->CurrentLine(), line);
    }
    // Stops inside a block whose `n` hides the outer one.
    void StopInNestedBlock() {
        StopAt("BEGIN\n"
               "  DECLARE n INT DEFAULT 7;\n"
               "  DECLARE w VARCHAR(9) DEFAULT 'outer';\n"
               "  BEGIN DECLARE n INT DEFAULT 8; SET w = 'x'; END;\n"
               "END",
               4);
    }

    // The next input dialog gets `text` and the answer `result`; its caption is kept.
    void AnswerNextDialog(std::u16string text, ui::TModalResult result) {
        ui::PostCall(this, [this, text, result] {
            for (int i = 0; i < ui::Screen->FormCount(); ++i)
                if (auto* dialog = dynamic_cast<widecontrols::TWideInputQueryForm*>(ui::Screen->Forms(i))) {
                    dialogCaptions.push_back(dialog->WideCaption());
                    dialog->Edit().SetWideText(text);
                    dialog->SetModalResult(result);
                }
        });
    }

    static std::vector<std::u16string> Lines(widecontrols::TUcListBox& list) {
        std::vector<std::u16string> lines;
        for (int i = 0; i < list.WideItems().GetCount(); ++i)
            lines.push_back(list.WideItems().Get(i));
        return lines;
    }

    // The watch list's actions work only while the user is in the list.
    void FocusWatches(TfrmWatchList& watches) {
        form.Show();
        watches.lvWatches->SetFocus();
        uitest::ProcessEvents();
        ASSERT_TRUE(watches.lvWatches->Focused());
    }

    // F2 on the list's first row, and when that opens the caption editor, `text` entered in it; false
    // when the list edits nothing.
    bool EditFirstCaption(ui::TListView& list, const QString& text) {
        form.Show();
        list.SetFocus();
        list.SetItemFocused(list.Items()[0]);
        list.SetItemIndex(0);
        uitest::ProcessEvents();
        auto* tree = qobject_cast<QTreeView*>(list.Widget());
        QTest::keyClick(tree, Qt::Key_F2);
        if (!list.IsEditing()) return false;
        auto* editor = qobject_cast<QLineEdit*>(tree->focusWidget());
        EXPECT_TRUE(editor);
        if (!editor) return true;
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        uitest::ProcessEvents(); // the editor hands its text over in a queued call
        return true;
    }

    std::vector<std::u16string> dialogCaptions;
};

TEST_F(ValueFramesTest, WatchesShowInaccessibleDisabledValuesAndErrorsAndFollowTheirCheckMarks) {
    TfrmWatchList watches(&form, veltrane.get());
    watches.SetParent(&form);
    EXPECT_EQ(watches.lvWatches->PopupMenu(), watches.pmWatches) << "the list's context menu";
    watches.AddWatch(u"i + 1");
    EXPECT_EQ(watches.ValueText(0), u"[process not accessible]");

    CompileMain("BEGIN\n  DECLARE i INT DEFAULT 41;\n  SET i = i + 1;\nEND");
    veltrane->Start(true);
    veltrane->StepInto();
    ASSERT_TRUE(veltrane->IsRunning());
    watches.AddWatch(u"no_such_column");
    watches.Refresh();
    EXPECT_EQ(watches.ValueText(0), u"42");
    EXPECT_NE(watches.ValueText(1).find(u"no_such_column"), std::u16string::npos) << "the error's message";

    watches.SetChecked(0, false);
    EXPECT_EQ(watches.ValueText(0), u"<disabled>");
    watches.SetChecked(0, true);
    EXPECT_EQ(watches.ValueText(0), u"42");
    EXPECT_EQ(ReportRow(*watches.lvWatches, 0), (std::vector<std::u16string>{u"[x]", u"i + 1", u"42"}));

    FocusWatches(watches);
    auto* tree = qobject_cast<QTreeView*>(watches.lvWatches->Widget());
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->model()->headerData(1, Qt::Horizontal).toString(), "Value");
    EXPECT_EQ(watches.lvWatches->WideColumns()[0]->Width(), 300);
    // The user's check mark, as the check box sends it.
    tree->model()->setData(tree->model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_FALSE(watches.Checked(0));
    EXPECT_EQ(ReportRow(*watches.lvWatches, 0),
              (std::vector<std::u16string>{u"[ ]", u"i + 1", u"<disabled>"}));
    tree->model()->setData(tree->model()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(watches.ValueText(0), u"42");
    Grab(watches, "watches.png");
    watches.lvWatches->SetItemIndex(0);
    watches.aCopyValue->Execute();
    EXPECT_EQ(ui::Clipboard().AsWideText(), u"42");
}

TEST_F(ValueFramesTest, TheDialogsAddAndEditWatchesAndRefuseBlanks) {
    TfrmWatchList watches(&form, veltrane.get());
    watches.SetParent(&form);

    AnswerNextDialog(u"  @x  ", ui::mrOk);
    watches.AddWatchDialog();
    AnswerNextDialog(u"ignored", ui::mrCancel);
    watches.AddWatchDialog();
    ASSERT_EQ(watches.WatchCount(), 1);
    EXPECT_EQ(watches.Expression(0), u"  @x  ") << "added with its blanks";

    AnswerNextDialog(u"   ", ui::mrOk);
    try {
        watches.AddWatchDialog();
        FAIL() << "blanks are no expression";
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "No expression entered.");
    }

    watches.lvWatches->SetItemIndex(0);
    AnswerNextDialog(u"@y", ui::mrOk);
    watches.EditWatchDialog();
    EXPECT_EQ(watches.Expression(0), u"@y");
    EXPECT_EQ(watches.ValueText(0), u"[process not accessible]");
    EXPECT_EQ(dialogCaptions,
              (std::vector<std::u16string>{u"Add watch", u"Add watch", u"Add watch", u"Edit watch"}));
}

// The only watch, chosen with an arrow key, is the one the menu edits: Shift+F10 and the menu's keys
// reach its Edit... by keyboard alone.
TEST_F(ValueFramesTest, AnArrowKeySelectsTheWatchTheMenuEdits) {
    TfrmWatchList watches(&form, veltrane.get());
    watches.SetParent(&form);
    watches.SetAlign(ui::alClient);
    watches.AddWatch(u"@x");
    watches.lvWatches->SetItemIndex(-1);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    watches.lvWatches->SetFocus();
    uitest::ProcessEvents();
    Press(Qt::Key_Up);
    Press(Qt::Key_F10, Qt::ShiftModifier);
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    std::vector<std::u16string> asked;
    const ui::TDialogAnswers answers(nullptr, [&asked](ui::TCustomForm& dialog) {
        if (auto* query = dynamic_cast<widecontrols::TWideInputQueryForm*>(&dialog)) {
            asked.push_back(query->WideCaption() + u": " + query->Edit().WideText());
            query->Edit().SetWideText(u"@y");
            dialog.SetModalResult(ui::mrOk);
        }
    });
    ASSERT_TRUE(QApplication::activePopupWidget());
    Press(Qt::Key_Return);
    EXPECT_EQ(asked, (std::vector<std::u16string>{u"Edit watch: @x"}));
    EXPECT_EQ(watches.Expression(0), u"@y");
}

// The row the keyboard lands on shows selected, and the commands act on what shows selected: Delete
// removes that watch, and with nothing selected it removes nothing, wherever the focus frame is.
TEST_F(ValueFramesTest, DeleteRemovesTheWatchThatShowsSelected) {
    widecontrols::TUcEdit before(&form);
    before.SetParent(&form);
    before.SetAlign(ui::alTop);
    TfrmWatchList watches(&form, veltrane.get());
    watches.SetParent(&form);
    watches.SetAlign(ui::alClient);
    for (const char16_t* expression : {u"@x", u"@y", u"@z"})
        watches.AddWatch(expression);
    watches.lvWatches->SetItemIndex(-1);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    before.SetFocus();
    uitest::ProcessEvents();
    Press(Qt::Key_Tab);
    ASSERT_TRUE(watches.lvWatches->Focused()) << "tabbed into the list";
    const ui::TListItem* focused = watches.lvWatches->ItemFocused();
    ASSERT_NE(focused, nullptr);
    ASSERT_EQ(watches.lvWatches->ItemIndex(), focused->Index()) << "the keyboard's row shows selected";
    const std::u16string landedOn = watches.Expression(focused->Index());
    Press(Qt::Key_Delete);
    ASSERT_EQ(watches.WatchCount(), 2);
    EXPECT_NE(watches.Expression(0), landedOn);
    EXPECT_NE(watches.Expression(1), landedOn);

    watches.lvWatches->SetItemIndex(-1);
    uitest::ProcessEvents();
    ASSERT_TRUE(watches.lvWatches->Focused());
    ASSERT_NE(watches.lvWatches->ItemFocused(), nullptr);
    Press(Qt::Key_Delete);
    EXPECT_EQ(watches.WatchCount(), 2) << "nothing selected, nothing removed";
}

// Of the lists that show a run, only the watch list edits a caption in place: what is typed there is
// the watch's expression from then on.
TEST_F(ValueFramesTest, OnlyAWatchIsEditedInPlaceAndItWatchesTheNewText) {
    TfrmOutput output(&form, veltrane.get(), nullptr);
    output.DebugMessage(std::make_shared<engine::TDebuggMessageEvent>(
        nullptr, nullptr, 0, 0, "", u"Debugging started", engine::mkInformation));
    TfrmBreakpoints breakpoints(&form, veltrane.get());
    veltrane->BreakPoints().Add("", 0, 3);
    const struct {
        const char* name;
        ui::TFrame* frame;
        ui::TListView* list;
        std::string caption;
    } readOnly[] = {{"output", &output, output.lvItems, "Debugging started"},
                    {"breakpoints", &breakpoints, breakpoints.lvBreakpoints, "<Main>"}};
    for (const auto& c : readOnly) {
        c.frame->SetParent(&form);
        c.frame->SetAlign(ui::alClient);
        c.frame->BringToFront();
        EXPECT_FALSE(EditFirstCaption(*c.list, "rewritten")) << c.name;
        EXPECT_EQ(c.list->Items()[0]->Caption(), c.caption) << c.name;
        c.frame->SetParent(nullptr);
    }

    TfrmWatchList watches(&form, veltrane.get());
    watches.SetParent(&form);
    watches.SetAlign(ui::alClient);
    CompileMain("BEGIN\n  DECLARE i INT DEFAULT 41;\n  SET i = i + 1;\nEND");
    veltrane->Start(true);
    veltrane->StepInto();
    watches.AddWatch(u"i + 1");
    ASSERT_TRUE(EditFirstCaption(*watches.lvWatches, "i * 2"));
    EXPECT_EQ(watches.Expression(0), u"i * 2");
    EXPECT_EQ(ReportRow(*watches.lvWatches, 0), (std::vector<std::u16string>{u"[x]", u"i * 2", u"82"}));
    watches.Refresh();
    EXPECT_EQ(ReportRow(*watches.lvWatches, 0), (std::vector<std::u16string>{u"[x]", u"i * 2", u"82"}));
    EXPECT_EQ(watches.GetWatchesText(), "\"i * 2\"");
}

TEST_F(ValueFramesTest, WatchesTravelAsCommaTextAndAreDeletedOnlyFromTheFocusedList) {
    TfrmWatchList watches(&form, veltrane.get());
    watches.SetParent(&form);
    watches.SetWatchesText("a,\"b c\",\xC3\xA9");
    ASSERT_EQ(watches.WatchCount(), 3);
    EXPECT_EQ(watches.Expression(2), u"\u00E9");
    EXPECT_EQ(watches.GetWatchesText(), "a,\"b c\",\xC3\xA9");

    watches.lvWatches->SetItemIndex(1);
    watches.alFrame->UpdateActions();
    EXPECT_FALSE(watches.aDelete->Enabled());
    watches.aDelete->Execute();
    EXPECT_EQ(watches.WatchCount(), 3) << "the list has no focus";

    FocusWatches(watches);
    watches.alFrame->UpdateActions();
    EXPECT_TRUE(watches.aDelete->Enabled());
    watches.aDelete->Execute();
    EXPECT_EQ(watches.GetWatchesText(), "a,\xC3\xA9");
    EXPECT_EQ(watches.lvWatches->WideItems().Count(), 2);
}

// The right click that opens the menu focuses the list, but a window not yet activated says so only
// later: the menu, filled at once, offers the list's commands all the same.
TEST_F(ValueFramesTest, TheListsMenuOffersItsCommandsBeforeTheFocusArrives) {
    TfrmWatchList watches(&form, veltrane.get());
    watches.SetParent(&form);
    watches.SetWatchesText("a");
    watches.lvWatches->SetItemIndex(0);
    watches.alFrame->UpdateActions();
    ASSERT_FALSE(watches.lvWatches->Focused());
    ASSERT_FALSE(watches.aAdd->Enabled());
    watches.lvWatches->Perform(ui::WM_CONTEXTMENU, 0, -1);
    EXPECT_TRUE(watches.aAdd->Enabled());
    EXPECT_TRUE(watches.aEdit->Enabled());
    EXPECT_TRUE(watches.aDelete->Enabled());
    EXPECT_TRUE(watches.pmWatches->Items()->Items(0)->Enabled());
    QApplication::activePopupWidget()->close();
    uitest::ProcessEvents();
    watches.alFrame->UpdateActions();
    EXPECT_FALSE(watches.aAdd->Enabled()) << "without the menu, the focus decides again";
}

// A dialog that closed left the keyboard in another window: the command chosen from the list's menu,
// which looks at its state again when it runs, acts on the list all the same.
TEST_F(ValueFramesTest, TheCommandChosenFromTheListsMenuRunsWhereverTheFocusWas) {
    TfrmWatchList watches(&form, veltrane.get());
    watches.SetParent(&form);
    form.Show();
    ui::TForm elsewhere(nullptr);
    elsewhere.SetBounds(500, 0, 200, 100);
    elsewhere.Show();
    uitest::ProcessEvents();
    ASSERT_FALSE(watches.lvWatches->Focused());
    watches.lvWatches->Perform(ui::WM_CONTEXTMENU, 0, -1);
    EXPECT_TRUE(watches.pmWatches->Items()->Items(0)->Enabled()) << "Add... as the menu opens";
    uitest::ProcessEvents();
    AnswerNextDialog(u"1 + 1", ui::mrOk);
    watches.pmWatches->Items()->Items(0)->Click();
    EXPECT_EQ(dialogCaptions, std::vector<std::u16string>{u"Add watch"});
    EXPECT_EQ(watches.GetWatchesText(), "\"1 + 1\"");
}

// After a message box the window may not be active yet: the list's menu gives the list no keyboard,
// and the updates that run while the menu shows leave its commands on, so the one chosen runs.
TEST_F(ValueFramesTest, TheListsMenuCommandsStayOnWhileTheMenuShows) {
    TfrmWatchList watches(&form, veltrane.get());
    TfrmBreakpoints breakpoints(&form, veltrane.get());
    veltrane->BreakPoints().Add("", 0, 3);
    const struct {
        const char* name;
        ui::TFrame* frame;
        ui::TListView* list;
        ui::TPopupMenu* menu;
        ui::TAction* command;
        std::function<bool()> ran;
    } lists[] = {
        {"watch list: Add...", &watches, watches.lvWatches, watches.pmWatches, watches.aAdd,
         [&] { return watches.GetWatchesText() == "\"1 + 1\""; }},
        {"breakpoint list: Delete", &breakpoints, breakpoints.lvBreakpoints, breakpoints.pmBreakpoints,
         breakpoints.aDelete, [&] { return veltrane->BreakPoints().Count() == 0; }},
    };
    form.Show();
    ui::TForm elsewhere(nullptr);
    elsewhere.SetBounds(500, 0, 200, 100);
    for (const auto& c : lists) {
        c.frame->SetParent(&form);
        c.frame->SetAlign(ui::alClient);
        c.frame->BringToFront();
        c.list->SetItemIndex(0);
        elsewhere.Show();
        uitest::ProcessEvents();
        ASSERT_FALSE(c.list->Focused()) << c.name;
        c.list->Perform(ui::WM_CONTEXTMENU, 0, -1);
        ASSERT_TRUE(c.menu->Showing()) << c.name;
        ASSERT_FALSE(c.list->Focused()) << c.name << ": the window is not active yet";
        c.command->Update();
        EXPECT_TRUE(c.command->Enabled()) << c.name;
        AnswerNextDialog(u"1 + 1", ui::mrOk); // what Add... asks for
        for (int i = 0; i < c.menu->Items()->Count(); ++i)
            if (c.menu->Items()->Items(i)->Action() == c.command) c.menu->Items()->Items(i)->Click();
        EXPECT_TRUE(c.ran()) << c.name;
        if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
        uitest::ProcessEvents();
        c.frame->SetParent(nullptr);
    }
}

// Stopped at the BEGIN of a routine's second call, its locals hold what their DECLAREs give this
// call, never what the first call left.
TEST_F(ValueFramesTest, ASecondCallsLocalsStartFromTheirDeclarations) {
    const std::string procedure = Unique("calls_twice");
    session->Execute("DROP PROCEDURE IF EXISTS " + procedure);
    session->Execute(
        "CREATE PROCEDURE " + procedure +
        "(n INT)\nBEGIN\n  DECLARE v INT DEFAULT 1;\n  DECLARE w INT;\n  SET v = n;\n  SET w = n;\nEND");
    const rtl::ScopeExit drop([&] { session->Execute("DROP PROCEDURE IF EXISTS " + procedure); });
    CompileMain("BEGIN\n  CALL " + procedure + "(5);\n  CALL " + procedure + "(6);\nEND");
    veltrane->BreakPoints().Add("`" + settings.database + "`.`" + procedure + "`", 1, 2);
    veltrane->Start(false);
    ASSERT_TRUE(veltrane->IsRunning());
    veltrane->Run();
    Settle();
    ASSERT_TRUE(veltrane->IsRunning());
    TfrmLocalVariables variables(&form, veltrane.get());
    variables.Refresh();
    EXPECT_EQ(Lines(*variables.lbVariables), (std::vector<std::u16string>{u"v: 1", u"w: NULL", u"n: 6"}));
}

TEST_F(ValueFramesTest, LocalVariablesListTheInnermostBlockFirstAndCopyAValue) {
    TfrmLocalVariables variables(&form, veltrane.get());
    variables.SetParent(&form);
    EXPECT_EQ(variables.lbVariables->PopupMenu(), variables.pmVariables) << "the list's context menu";
    variables.Refresh();
    EXPECT_TRUE(Lines(*variables.lbVariables).empty());

    StopInNestedBlock();
    variables.Refresh();
    EXPECT_EQ(Lines(*variables.lbVariables), (std::vector<std::u16string>{u"n: 8", u"n: 7", u"w: 'outer'"}));
    EXPECT_EQ(variables.lbVariables->ScrollWidth(),
              TextWidthInFont("w: 'outer'", variables.lbVariables->Font()) + 10)
        << "the widest line scrolls into view";

    variables.alFrame->UpdateActions();
    EXPECT_FALSE(variables.aCopyValue->Enabled());
    variables.lbVariables->SetItemIndex(2);
    variables.alFrame->UpdateActions();
    EXPECT_TRUE(variables.aCopyValue->Enabled());
    variables.aCopyValue->Execute();
    EXPECT_EQ(ui::Clipboard().AsWideText(), u"'outer'");

    form.Show();
    Grab(variables, "locals.png");
    veltrane->Stop(true);
    variables.Refresh();
    EXPECT_TRUE(Lines(*variables.lbVariables).empty());
}

// A value of megabytes shows its start in a row of the list's height, at once; Copy value copies it
// whole.
TEST_F(ValueFramesTest, AHugeValueShowsItsStartAndCopiesWhole) {
    TfrmLocalVariables variables(&form, veltrane.get());
    variables.SetParent(&form);
    StopAt("BEGIN\n"
           "  DECLARE s LONGTEXT DEFAULT REPEAT('x', 5000000);\n"
           "  SET s = CONCAT(s, 'y');\n"
           "END",
           3);
    form.Show();
    variables.Refresh();
    uitest::ProcessEvents();
    const std::u16string line = Lines(*variables.lbVariables).at(0);
    EXPECT_EQ(line,
              u"s: '" + std::u16string(engine::kMaxDisplayLength - 1, u'x') + u"... (5000000 characters)");
    EXPECT_LE(variables.lbVariables->ItemRect(0).Height(), 20) << "one text line";
    variables.lbVariables->SetItemIndex(0);
    variables.aCopyValue->Execute();
    EXPECT_EQ(ui::Clipboard().AsWideText().size(), 5000002u);
    veltrane->Stop(true);
}

} // namespace
} // namespace app
