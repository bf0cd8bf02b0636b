// A routine's tab after the server lost the routine, after a store under another name, and opened from
// an Output line.
#include "app/editors/fruTextEditor.h"
#include "app/MainWindowFixture.h"
#include "app/views/fruBreakpoints.h"
#include "app/views/fruOutput.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/widgets/ListViews.h"
#include "platform/ui/widgets/PageControls.h"
#include "platform/ui/windows/Dialogs.h"
#include "widecontrols/uUcComCtrls.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace app {
namespace {

class MainRoutineTabsTest : public MainExplorerTest {
protected:
    void SetUp() override {
        MainExplorerTest::SetUp();
        session->Execute("DROP PROCEDURE IF EXISTS `" + renamed + "`");
        session->Execute("CREATE PROCEDURE `" + procedure +
                         "`()\nBEGIN\n  SET @a = 1;\n  SELECT 2 AS two;\nEND");
    }
    void TearDown() override {
        {
            // A case that failed half-way may leave an edit: closing must not wait for an answer.
            const ui::TDialogAnswers no([](const ui::TMessageRequest&) { return ui::mrNo; });
            MainExplorerTest::TearDown();
        }
        if (session) session->Execute("DROP PROCEDURE IF EXISTS `" + renamed + "`");
    }
    // The procedure in a tab of its own, active.
    void OpenProcedure() {
        SelectRoutine(procedure);
        main->Action("aOpenSource").Execute();
        application.Idle();
        ASSERT_EQ(main->TabCount(), 2);
    }
    std::string ActiveCaption() const {
        return main->CodeEditors().ActivePage() ? main->CodeEditors().ActivePage()->Caption() : "";
    }

    const std::string renamed = procedure + "_renamed";
};

// No keeps the tab and marks it modified, so that storing writes the routine back; Yes closes it.
TEST_F(MainRoutineTabsTest, RefreshOfARoutineDroppedOnTheServerAsksAndNoKeepsTheTabToStore) {
    OpenProcedure();
    ASSERT_FALSE(main->ActiveEditor()->GetModified());
    session->Execute("DROP PROCEDURE `" + procedure + "`");
    std::vector<std::string> asked;
    ui::TModalResult answer = ui::mrNo;
    const ui::TDialogAnswers answers([&](const ui::TMessageRequest& request) {
        asked.push_back(request.text);
        return answer;
    });
    Execute("aRefreshFromServer");
    EXPECT_EQ(asked, std::vector<std::string>{"Routine '" + procedure +
                                              "' not found. Do you want to close editor?"});
    ASSERT_EQ(main->TabCount(), 2);
    EXPECT_TRUE(main->ActiveEditor()->GetModified());
    Execute("aStoreToServer");
    EXPECT_TRUE(ExistsOnServer(procedure)) << "stored back";

    session->Execute("DROP PROCEDURE `" + procedure + "`");
    answer = ui::mrYes;
    Execute("aRefreshFromServer");
    EXPECT_EQ(main->TabCount(), 1);
}

// A store whose text names another routine renames the routine, and its tab says so.
TEST_F(MainRoutineTabsTest, StoringUnderAnotherNameRetitlesTheTab) {
    OpenProcedure();
    ASSERT_EQ(ActiveCaption(), procedure);
    main->ActiveEditor()->TextEditor().SetText(
        rtl::Utf8ToUtf16("CREATE PROCEDURE `" + renamed + "`()\r\nBEGIN\r\n  SET @a = 3;\r\nEND"));
    application.Idle();
    Execute("aStoreToServer");
    ASSERT_TRUE(ExistsOnServer(renamed));
    EXPECT_EQ(ActiveCaption(), renamed);
}

// Go to code on a statement's line of Output opens its routine and marks the line.
TEST_F(MainRoutineTabsTest, GoToCodeFromOutputOpensTheRoutineAtTheMarkedLine) {
    TypeMainBlock(rtl::Utf8ToUtf16("BEGIN\n  CALL `" + procedure + "`();\nEND"));
    Execute("aRun");
    TfrmOutput& output = main->Output();
    int rows = -1;
    ServeUntil(
        [&] {
            for (int i = 0; i < output.lvItems->Items().Count(); ++i)
                if (output.lvItems->Items()[i]->Caption().starts_with("1 row(s) returned")) rows = i;
            return rows >= 0;
        },
        std::chrono::seconds(10));
    ASSERT_GE(rows, 0) << "the procedure's SELECT is listed";
    ASSERT_EQ(main->TabCount(), 1) << "the run opened no tab";
    output.lvItems->SetItemIndex(rows);
    output.aGoToCode->Execute();
    ASSERT_EQ(main->TabCount(), 2);
    EXPECT_EQ(ActiveCaption(), procedure);
    EXPECT_EQ(main->ActiveEditor()->ErrorLine(), 4);
}

// View source on a breakpoint of a routine whose tab is closed opens the tab and marks the line.
TEST_F(MainRoutineTabsTest, ViewSourceOfABreakpointOpensTheRoutineAtTheMarkedLine) {
    OpenProcedure();
    main->ActiveEditor()->TextEditor().SetCaretPos(0, 3);
    Execute("aToggleBreakPoint");
    Execute("aCloseTab");
    ASSERT_EQ(main->TabCount(), 1);
    TfrmBreakpoints& breakpoints = main->Breakpoints();
    ASSERT_EQ(breakpoints.lvBreakpoints->Items().Count(), 1);
    breakpoints.lvBreakpoints->SetItemIndex(0);
    breakpoints.aViewSource->Execute();
    ASSERT_EQ(main->TabCount(), 2);
    EXPECT_EQ(ActiveCaption(), procedure);
    EXPECT_EQ(main->ActiveEditor()->ErrorLine(), 3);
}

// Ctrl+Enter on a routine's name in a routine of another schema opens that schema's routine of the
// name, not the configured database's.
TEST_F(MainRoutineTabsTest, CtrlEnterOnANameOpensTheRoutineOfTheEditorsOwnSchema) {
    const std::string other = settings.database + "_other_" + std::to_string(::getpid());
    session->Execute("DROP DATABASE IF EXISTS `" + other + "`");
    session->Execute("CREATE DATABASE `" + other + "`");
    const rtl::ScopeExit drop([&] { session->Execute("DROP DATABASE IF EXISTS `" + other + "`"); });
    const std::string callee = procedure + "_callee";
    session->Execute("CREATE OR REPLACE PROCEDURE `" + callee + "`() SELECT 'configured' AS here");
    const rtl::ScopeExit dropCallee([&] { session->Execute("DROP PROCEDURE IF EXISTS `" + callee + "`"); });
    session->Execute("CREATE PROCEDURE `" + other + "`.`" + callee + "`() SELECT 'other' AS here");
    session->Execute("CREATE PROCEDURE `" + other + "`.caller()\nBEGIN\n  CALL " + callee + "();\nEND");

    std::vector<std::string> boxes;
    const ui::TDialogAnswers answers([&](const ui::TMessageRequest& request) {
        boxes.push_back(request.text);
        return ui::mrOk;
    });
    main->OpenModule("`" + other + "`.caller", 2, {});
    ASSERT_EQ(main->TabCount(), 2);
    TfrmTextEditor& caller = main->ActiveEditor()->TextEditor();
    caller.SetCaretPos(8, 3);
    ASSERT_EQ(rtl::Utf16ToUtf8(caller.GetWordAtCaret()), callee);
    QTest::keyClick(caller.Editor().Widget(), Qt::Key_Return, Qt::ControlModifier);
    application.Idle();
    EXPECT_EQ(boxes, std::vector<std::string>{});
    ASSERT_EQ(main->TabCount(), 3);
    EXPECT_NE(rtl::Utf16ToUtf8(main->ActiveEditor()->TextEditor().GetText()).find("'other'"),
              std::string::npos)
        << rtl::Utf16ToUtf8(main->ActiveEditor()->TextEditor().GetText());
}

} // namespace
} // namespace app
