// The evaluate window at a stop, while the debug thread is busy and without a session.
#include <gtest/gtest.h>

#include "app/FrameServerFixture.h"
#include "app/views/fruEvaluateExpression.h"
#include "imaging/uPngImageList.h"
#include "platform/ui/messages/Messages.h"
#include "platform/ui/widgets/ToolBars.h"
#include "widecontrols/uUcStdCtrls.h"

namespace app {
namespace {

class EvaluateExpressionTest : public FrameServerTest {
protected:
    void SetUp() override {
        FrameServerTest::SetUp();
        // A skip in the base SetUp does not end this one, so it must return itself before using
        // the session; the frame then stays null.
        if (IsSkipped()) return;
        frame = std::make_unique<TfrmEvaluateExpression>(
            &form, veltrane.get(), [this](const std::string& expression) { watched.push_back(expression); });
        frame->SetParent(&form);
        frame->SetAlign(ui::alClient);
    }

    void TearDown() override {
        // The frame holds the facade's raw pointer and sits on the form, so it goes before the
        // base class stops the session and tears the server fixture down.
        frame.reset();
        FrameServerTest::TearDown();
    }

    // What the actions allow now.
    std::pair<bool, bool> EvaluateAndWatchEnabled() {
        // Refreshed first, so that the pair tells the state at this call and not at an earlier
        // update.
        frame->alFrame->UpdateActions();
        return {frame->aEvaluate->Enabled(), frame->aWatch->Enabled()};
    }

    // Calls the handler directly, so the control needs neither a visible form nor the focus. The
    // assertion stops a missing handler from being called.
    void PressKey(ui::TWinControl& control, uint16_t key) {
        ASSERT_TRUE(control.OnKeyDown);
        control.OnKeyDown(&control, key, {});
    }

    std::unique_ptr<TfrmEvaluateExpression> frame;
    std::vector<std::string> watched;
};

// The stop lies before the SET has run, so i still has its default: 41 * 2 gives 82, where a stop
// after it would give 84.
TEST_F(EvaluateExpressionTest, EvaluatesAtAStopAndShowsErrorsAsText) {
    CompileMain("BEGIN\n  DECLARE i INT DEFAULT 41;\n  SET i = i + 1;\nEND");
    veltrane->Start(true);
    veltrane->StepInto();
    form.Show();

    frame->SetExpression(u"i * 2");
    EXPECT_EQ(frame->edResult->WideText(), u"82");
    uitest::ProcessEvents();
    EXPECT_TRUE(frame->edExpression->Focused());
    EXPECT_EQ(frame->edExpression->SelText(), "i * 2") << "selected for the next expression";

    // Setting the box's text alone evaluates nothing; the action does, here and through Enter
    // below.
    frame->edExpression->SetWideText(u"no_such_column");
    frame->aEvaluate->Execute();
    EXPECT_NE(frame->edResult->WideText().find(u"no_such_column"), std::u16string::npos)
        << "the error's message replaces the result";

    // The quotes come back as part of the result, and the accented letters show that text survives
    // the way to the server and back.
    frame->edExpression->SetWideText(u"'\u00E9t\u00E9'");
    PressKey(*frame->edExpression, ui::VK_RETURN);
    EXPECT_EQ(frame->edResult->WideText(), u"'\u00E9t\u00E9'") << "Enter evaluates";
    EXPECT_EQ(frame->edExpression->WideItems().GetCount(), 0) << "nothing joins the drop-down list";

    frame->SetExpression(u" ");
    EXPECT_EQ(frame->edResult->WideText(), u"") << "no word at the caret: nothing is sent, no syntax error";
    EXPECT_EQ(frame->edExpression->WideText(), u" ");
    Grab(*frame, "evaluate.png");
}

// Watching needs only an expression that is not blank, while evaluating also needs a session
// standing at a stop. The steps change one condition at a time.
TEST_F(EvaluateExpressionTest, ActionsFollowTheExpressionAndTheSession) {
    EXPECT_EQ(EvaluateAndWatchEnabled(), std::make_pair(false, false)) << "no expression";
    frame->edExpression->SetWideText(u"  \t ");
    EXPECT_EQ(EvaluateAndWatchEnabled(), std::make_pair(false, false)) << "only blanks";
    frame->edExpression->SetWideText(u" @w ");
    EXPECT_EQ(EvaluateAndWatchEnabled(), std::make_pair(false, true)) << "no session";

    // The debug thread now waits for a lock the test holds, so a session exists but is not at a
    // stop.
    HoldBusy();
    EXPECT_EQ(EvaluateAndWatchEnabled(), std::make_pair(false, true)) << "busy";
    ReleaseBusy();

    CompileMain("BEGIN\n  SET @w = 1;\nEND");
    veltrane->Start(true);
    EXPECT_EQ(EvaluateAndWatchEnabled(), std::make_pair(true, true)) << "at a stop";

    frame->edExpression->SetWideText(u"\u00E9 + 1");
    frame->aWatch->Execute();
    // The box holds UTF-16 and the callback gets UTF-8, so the accented letter arrives as two
    // bytes.
    EXPECT_EQ(watched, std::vector<std::string>{"\xC3\xA9 + 1"});
}

TEST_F(EvaluateExpressionTest, EscapeHidesTheHostingForm) {
    form.Show();
    // Without this the last check would also pass for a form that was never shown.
    ASSERT_TRUE(form.Visible());
    PressKey(*frame->edResult, ui::VK_ESCAPE);
    EXPECT_FALSE(form.Visible());
}

TEST_F(EvaluateExpressionTest, NamesItsPartsAndCaptionsItsButtons) {
    EXPECT_EQ(frame->Name(), "frmEvaluateExpression");
    EXPECT_EQ(frame->aEvaluate->Caption(), "E&valuate");
    EXPECT_EQ(frame->aWatch->Caption(), "&Watch");
    ASSERT_EQ(frame->tbEvaluate->ButtonCount(), 3);
    EXPECT_EQ(frame->tbEvaluate->Buttons(0)->Action(), frame->aEvaluate);
    EXPECT_TRUE(frame->tbEvaluate->Buttons(1)->IsSeparator());
    // The third button shows the second image; with two images in the list, 0 and 1 are the valid
    // indexes.
    EXPECT_EQ(frame->tbEvaluate->Buttons(2)->ImageIndex(), 1);
    EXPECT_EQ(frame->ilNormal->Count(), 2);
}

} // namespace
} // namespace app
