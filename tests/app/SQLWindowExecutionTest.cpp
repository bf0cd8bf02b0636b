// What the SQL window leaves on the session after a statement, and its completion while a run goes on.
#include "app/views/fruSQL.h"

#include "app/completion/fuCodeCompletion.h"
#include "app/editors/fruCodeEditor.h"
#include "app/editors/fruTextEditor.h"
#include "app/FrameServerFixture.h"
#include "core/uDBAConnection.h"
#include "editor/WideCodeEdit.h"
#include "lazytree/trees/LazyStringTree.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/windows/Dialogs.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

using SQLWindowWarningsTest = VeltraneServerTest;

// The routine's next SHOW WARNINGS must not find what the window's statement left: whatever the
// statement did, the session's warning list is empty afterwards.
TEST_F(SQLWindowWarningsTest, EveryExecutionLeavesTheWarningListEmpty) {
    const struct {
        const char16_t* statement;
        const char* what;
    } cases[] = {
        {u"SELECT 1/0 AS warns", "a statement that warns"},
        {u"SELECT * FROM sqlwindow_warnings_missing", "a statement that fails"},
        {u"LEAVE nowhere", "a statement that is not sent"},
    };
    const auto warnings = [&] { return connection->Execute("SHOW WARNINGS")->RowCount(); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        connection->Execute("SELECT 1/0");
        ASSERT_EQ(warnings(), 1u) << "a warning before";
        const TSQLExecution execution = ExecuteAtStop(*veltrane, c.statement);
        EXPECT_EQ(warnings(), 0u);
    }
}

// While the debug thread runs, Ctrl+Space and Ctrl+Shift+Space in the SQL window do nothing: no
// candidates, no hint and no error; once the run waits again they work.
class SQLWindowCompletionTest : public FrameServerTest {
protected:
    void SetUp() override {
        FrameServerTest::SetUp();
        if (IsSkipped()) return;
        table = Unique("sqlw_orders");
        session->Execute("CREATE TABLE " + table + " (order_id INT)");
        popup = InstallCodeCompletion(&form);
        frame = std::make_unique<TfrmSQL>(&form, veltrane.get(), nullptr, popup);
        frame->SetParent(&form);
        frame->SetAlign(ui::alClient);
        form.SetBounds(0, 0, 520, 360);
        form.Show();
        frame->FocusEditor();
        uitest::ProcessEvents();
    }
    void TearDown() override {
        form.Hide();
        frame.reset();
        SetCodeParametersWindowClass({});
        RoutineEditorServices().FillCompletionItems = nullptr;
        RoutineEditorServices().FillParameterHints = nullptr;
        FrameServerTest::TearDown();
    }
    void DropObjects() override {
        if (!table.empty()) session->Execute("DROP TABLE IF EXISTS " + table);
    }

    // Types the statement and asks for candidates and for a hint at its end.
    void AskAt(const std::string& statement) {
        frame->SetText(rtl::Utf8ToUtf16(statement));
        frame->TextEditor().SetCaretPos(static_cast<int>(statement.size()), 1);
        QWidget* editor = frame->TextEditor().Editor().Widget();
        QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier);
        uitest::ProcessEvents();
    }
    bool HintShown() {
        QWidget* editor = frame->TextEditor().Editor().Widget();
        QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
        uitest::ProcessEvents();
        const ICodeParametersWindow* hint = frame->TextEditor().ParametersWindow();
        return hint && hint->Visible();
    }
    void ClosePopup() {
        if (popup->Visible()) QTest::keyClick(popup->Tree().Widget(), Qt::Key_Escape);
        uitest::ProcessEvents();
    }

    std::string table;
    TfmCodeCompletion* popup = nullptr;
    std::unique_ptr<TfrmSQL> frame;
};

TEST_F(SQLWindowCompletionTest, NothingIsOfferedWhileTheDebugThreadRuns) {
    std::vector<std::string> boxes;
    const ui::TDialogAnswers answers([&](const ui::TMessageRequest& request) {
        boxes.push_back(request.text);
        return ui::mrOk;
    });
    AskAt("SELECT * FROM " + table);
    ASSERT_TRUE(popup->Visible()) << "candidates while the run waits";
    ClosePopup();

    HoldBusy();
    AskAt("SELECT * FROM " + table);
    EXPECT_FALSE(popup->Visible());
    AskAt("SELECT CONCAT(");
    EXPECT_FALSE(HintShown());
    EXPECT_EQ(boxes, std::vector<std::string>{});

    ReleaseBusy();
    EXPECT_TRUE(HintShown()) << "a hint once the run waits again";
    AskAt("SELECT * FROM " + table);
    EXPECT_TRUE(popup->Visible());
    ClosePopup();
}

} // namespace
} // namespace app
