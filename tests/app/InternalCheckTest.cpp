#include "app/dialogs/fuInternalCheck.h"

#include <gtest/gtest.h>

#include "app/adapter/uDBAMyDataConnection.h"
#include "app/FrameServerFixture.h"
#include "engine/local/uProgram.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/widgets/Buttons.h"
#include "platform/ui/widgets/Labels.h"
#include "platform/ui/widgets/ProgressBars.h"
#include "platform/ui/windows/Dialogs.h"
#include "widecontrols/uUcStdCtrls.h"

namespace app {
namespace {

// The check runs over the program's own connection, whose unidirectional queries stream their rows
// over the session: reading each routine's text must not meet list rows still on their way.
class InternalCheckTest : public FrameServerTest {
protected:
    void SetUp() override {
        FrameServerTest::SetUp();
        program = CreateDBAConnection(settings.host, settings.user, settings.password, settings.database,
                                      static_cast<int>(settings.port));
        program->Connect();
    }
    std::shared_ptr<core::IDBAConnection> program;

    void DropObjects() override {
        session->Execute("DROP PROCEDURE IF EXISTS `" + spaced + "`; DROP FUNCTION IF EXISTS " + function +
                         "; DROP PROCEDURE IF EXISTS " + bad);
    }
    const std::string spaced = Unique("check me");
    const std::string function = Unique("check_f");
    const std::string bad = Unique("check_bad");

    int RoutineCount() {
        return std::stoi(session->Scalar("SELECT COUNT(*) FROM information_schema.routines"));
    }
};

TEST_F(InternalCheckTest, ScansEveryRoutineAndReportsOnlyThoseItCannotCompile) {
    session->Execute("CREATE PROCEDURE `" + spaced + "`()\nBEGIN\n  SET @a = 1;\nEND");
    session->Execute("CREATE FUNCTION " + function + "(x INT) RETURNS INT\nBEGIN\n  RETURN x + 1;\nEND");
    TInternalCheck check(program, "Veltrane 1.2.3.4");
    std::vector<std::pair<int, int>> steps;
    EXPECT_TRUE(check.Run([&](int position, int maximum) {
        steps.emplace_back(position, maximum);
        return true;
    }));
    // Each routine moves the bar by one. Other tests create and drop routines meanwhile: when the
    // list came out shorter than its count, one more step fills the bar.
    ASSERT_FALSE(steps.empty());
    int routines = 0;
    for (const auto& [position, maximum] : steps) {
        if (position != routines + 1) {
            EXPECT_EQ(position, routines);
        }
        routines = position;
    }
    EXPECT_LE(steps.size(), static_cast<size_t>(routines) + 1);
    EXPECT_EQ(steps.back().first, steps.back().second);
    // The server's own system routines may hold findings; ours must not be among them.
    const std::string report = rtl::Utf16ToUtf8(check.Report());
    EXPECT_EQ(report.find(spaced), std::string::npos);
    EXPECT_EQ(report.find(function), std::string::npos);
}

TEST_F(InternalCheckTest, AFindingGoesUnderTheHeaderAndCancelStopsAfterTheCurrentRoutine) {
    // Stored without complaint, since the server resolves names only when it runs the routine; our
    // compiler refuses the undeclared variable.
    session->Execute("CREATE PROCEDURE " + bad + "()\nBEGIN\n  DECLARE x INT;\n  SET @a = y;\nEND");
    TInternalCheck check(program, "Veltrane 1.2.3.4");
    EXPECT_TRUE(check.Run([](int, int) { return true; }));
    const std::string report = rtl::Utf16ToUtf8(check.Report());
    EXPECT_EQ(
        report.rfind("Internal check report\r\n\r\nApplication: Veltrane 1.2.3.4\r\nMySQL version: ", 0), 0u)
        << report;
    EXPECT_NE(report.find("\r\n" + std::string(83, '-') + "\r\n"), std::string::npos);
    EXPECT_NE(report.find("SET @a = y"), std::string::npos);

    TInternalCheck cancelled(program, "Veltrane 1.2.3.4");
    int calls = 0;
    EXPECT_FALSE(cancelled.Run([&](int, int) { return ++calls < 1; }));
    EXPECT_EQ(calls, 1);
}

// Routines whose names need quoting and one a run hands to the server whole.
class InternalCheckNamesTest : public InternalCheckTest {
protected:
    void DropObjects() override {
        for (const std::string& name : {blanks, odd, diagnostics})
            session->Execute("DROP PROCEDURE IF EXISTS `" + Doubled(name) + "`");
    }
    void CreateRoutines() {
        session->Execute("CREATE PROCEDURE `" + Doubled(blanks) + "`()\nBEGIN\n  SET @a = 1;\nEND");
        session->Execute("CREATE PROCEDURE `" + Doubled(odd) + "`()\nBEGIN\n  SET @b = 2;\nEND");
        session->Execute("CREATE PROCEDURE `" + Doubled(diagnostics) +
                         "`()\nBEGIN\n  DECLARE n INT;\n  GET DIAGNOSTICS n = NUMBER;\nEND");
    }
    static std::string Doubled(const std::string& name) {
        std::string doubled;
        for (char c : name)
            doubled += c == '`' ? std::string("``") : std::string(1, c);
        return doubled;
    }
    // More parts than a qualified name has, and every character a quoted name may hold.
    const std::string blanks = Unique("my proc x y");
    const std::string odd = Unique("a.b`c \"d' e");
    const std::string diagnostics = Unique("check_gd");
};

TEST_F(InternalCheckNamesTest, NamesThatNeedQuotingAreCheckedAndAServerOnlyRoutineSaysWhy) {
    CreateRoutines();
    TInternalCheck check(program, "Veltrane 1.2.3.4");
    int last = 0, maximum = 0;
    EXPECT_TRUE(check.Run([&](int position, int max) {
        last = position;
        maximum = max;
        return true;
    }));
    EXPECT_EQ(last, maximum) << "every routine was looked at";
    const std::string report = rtl::Utf16ToUtf8(check.Report());
    EXPECT_EQ(report.find("SET @a = 1"), std::string::npos) << report;
    EXPECT_EQ(report.find("SET @b = 2"), std::string::npos) << report;
    EXPECT_NE(report.find("GET DIAGNOSTICS n = NUMBER"), std::string::npos) << report;
    // Named as information: the server compiled the construct and runs it.
    EXPECT_NE(report.find("GET DIAGNOSTICS at line 4 is not stepped; PROCEDURE `" + settings.database +
                          "`.`" + diagnostics + "` runs on the server\r\n"),
              std::string::npos)
        << report;
    EXPECT_GE(check.RunsOnServer(), 1);
}

// The fixture, with the dialog's message boxes answered OK into `boxes`.
template <class TFixture>
class TAnsweringBoxes : public TFixture {
protected:
    std::vector<ui::TMessageRequest> boxes;
    const ui::TDialogAnswers answers{[this](const ui::TMessageRequest& request) {
        boxes.push_back(request);
        return ui::mrOk;
    }};
};

using InternalCheckDialogTest = TAnsweringBoxes<InternalCheckTest>;

TEST_F(InternalCheckDialogTest, ACompleteScanReportsItsOutcomeAndTheButtonThenClosesWithOK) {
    session->Execute("CREATE PROCEDURE " + bad + "()\nBEGIN\n  SET @a = y;\nEND");
    TfmInternalCheck dialog(&form, program);
    EXPECT_EQ(dialog.Caption(), "Internal check");
    EXPECT_EQ(dialog.buButton->Caption(), "Start");
    EXPECT_EQ(dialog.laNote->WideCaption(),
              u"Note: This operation will not make attempts to change the data. There will be no attempts to "
              u"send the data from  this computer.");

    dialog.buButton->Click();
    EXPECT_EQ(dialog.buButton->Caption(), "Close");
    EXPECT_GT(dialog.pbProgress->Max(), 0);
    EXPECT_EQ(dialog.pbProgress->Position(), dialog.pbProgress->Max());
    EXPECT_EQ(dialog.laProgressDetails->Caption(),
              std::to_string(dialog.pbProgress->Max()) + "/" + std::to_string(dialog.pbProgress->Max()));
    const std::string report = rtl::Utf16ToUtf8(dialog.edReport->WideText());
    EXPECT_EQ(report.rfind("Internal check report\r\n", 0), 0u);
    EXPECT_NE(report.find("SET @a = y"), std::string::npos);
    // The routine runs on the server as it stands: a known limit, no bug report.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, ui::mtInformation);
    EXPECT_EQ(boxes[0].text.rfind("Process completed without errors. ", 0), 0u) << boxes[0].text;
    dialog.Show();
    Grab(dialog, "internal-check.png");

    dialog.buButton->Click();
    EXPECT_EQ(dialog.ModalResult(), ui::mrOk);
}

// Routines that run on the server are known limits: the scan ends with information, not a bug report.
using InternalCheckNamesDialogTest = TAnsweringBoxes<InternalCheckNamesTest>;

TEST_F(InternalCheckNamesDialogTest, RoutinesThatRunOnTheServerEndTheScanWithInformation) {
    CreateRoutines();
    TfmInternalCheck dialog(&form, program);
    dialog.buButton->Click();
    EXPECT_EQ(dialog.buButton->Caption(), "Close");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, ui::mtInformation) << boxes[0].text;
    EXPECT_EQ(boxes[0].text.rfind("Process completed without errors. ", 0), 0u) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("run on the server; the report says why."), std::string::npos)
        << boxes[0].text;
}

TEST_F(InternalCheckDialogTest, CancelStopsAfterTheCurrentRoutineAndTheNextPressClosesWithCancel) {
    session->Execute("CREATE PROCEDURE `" + spaced + "`()\nBEGIN\n  SET @a = 1;\nEND");
    TfmInternalCheck dialog(&form, program);
    // Pressed while the scan lets the window handle its events.
    ui::PostCall(this, [&] { dialog.buButton->Click(); });
    dialog.buButton->Click();
    EXPECT_EQ(dialog.pbProgress->Position(), 1) << "the routine being checked was the last";
    const std::u16string report = dialog.edReport->WideText();
    EXPECT_EQ(report.substr(report.size() - std::u16string(u"Process aborted by user").size()),
              u"Process aborted by user");
    EXPECT_TRUE(boxes.empty()) << "no final message after a cancel";
    EXPECT_EQ(dialog.buButton->Caption(), "Close");
    EXPECT_EQ(dialog.ModalResult(), ui::mrNone);

    dialog.buButton->Click();
    EXPECT_EQ(dialog.ModalResult(), ui::mrCancel);
}

// A fault of the program itself, not a limit of the grammar, asks for a bug report.
TEST_F(InternalCheckDialogTest, AFaultOfTheProgramEndsTheScanWithTheBugReportWarning) {
    session->Execute("CREATE PROCEDURE " + bad + "()\nBEGIN\n  SET @a = 1;\nEND");
    TfmInternalCheck dialog(&form, program);
    dialog.compile = [&](engine::TRoutine& routine) {
        if (routine.Name().find(bad) != std::string::npos) throw rtl::Exception("Access violation");
        routine.Compile();
    };
    dialog.buButton->Click();
    const std::string report = rtl::Utf16ToUtf8(dialog.edReport->WideText());
    EXPECT_NE(report.find("SET @a = 1;\r\nEND\r\nAccess violation\r\n"), std::string::npos) << report;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, ui::mtWarning);
    EXPECT_EQ(boxes[0].text, "A bug report was generated during the scan. Please send it for analysis to "
                             "support@veltrane.example");
}

// A failure that leaves the scan, here the connection lost during it, still ends the scan: the report
// so far stays, the button reads "Close" and closes the dialog with OK, and the error goes to the
// error box, as a press of the button by the user brings it there.
TEST_F(InternalCheckDialogTest, ALostConnectionEndsTheScanKeepingTheReportAndShowsTheError) {
    session->Execute("CREATE PROCEDURE " + bad + "()\nBEGIN\n  SET @a = 1;\nEND");
    session->Execute("CREATE PROCEDURE `" + spaced + "`()\nBEGIN\n  SET @a = 1;\nEND");
    TfmInternalCheck dialog(&form, program);
    const auto programSession =
        static_cast<unsigned long>(program->Evaluate(u"CONNECTION_ID()", true, 0)->AsInteger().AsInt64());
    int compiled = 0;
    dialog.compile = [&](engine::TRoutine& routine) {
        // The first routine is a finding; while the second compiles, the session goes.
        if (++compiled == 1) throw rtl::Exception("Access violation");
        session->Kill(programSession);
        routine.Compile();
    };
    dialog.Show();
    QTest::mouseClick(dialog.buButton->Widget(), Qt::LeftButton);
    uitest::ProcessEvents();

    EXPECT_EQ(compiled, 2) << "the scan ended at the routine after the lost session";
    EXPECT_EQ(dialog.buButton->Caption(), "Close");
    const std::string report = rtl::Utf16ToUtf8(dialog.edReport->WideText());
    EXPECT_NE(report.find("Access violation"), std::string::npos) << report;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, ui::mtError) << boxes[0].text;
    EXPECT_TRUE(boxes[0].text.find("Lost connection") != std::string::npos ||
                boxes[0].text.find("gone away") != std::string::npos)
        << "the box names the lost connection: " << boxes[0].text;
    dialog.buButton->Click();
    EXPECT_EQ(dialog.ModalResult(), ui::mrOk);
}

// A user who sees no routine: nothing to check, the bar stays empty, the plain completion.
TEST_F(InternalCheckDialogTest, AServerWithoutRoutinesEndsWithThePlainCompletion) {
    const std::string user = Unique("chk");
    session->Execute("CREATE USER '" + user + "'@'%' IDENTIFIED BY 'secret'");
    const rtl::ScopeExit dropUser([&] { session->Execute("DROP USER '" + user + "'@'%'"); });
    auto unprivileged =
        CreateDBAConnection(settings.host, user, "secret", "", static_cast<int>(settings.port));
    unprivileged->Connect();
    TfmInternalCheck dialog(&form, unprivileged);
    dialog.buButton->Click();
    EXPECT_EQ(dialog.pbProgress->Max(), 0);
    EXPECT_EQ(dialog.edReport->WideText(), u"");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, ui::mtInformation);
    EXPECT_EQ(boxes[0].text, "Process completed without errors.");
    EXPECT_EQ(dialog.buButton->Caption(), "Close");
}

// Escape cancels the dialog before the scan, after it with the report focused, and while it runs
// (which then stops after the current routine and shows no final box).
TEST_F(InternalCheckDialogTest, EscapeCancelsBeforeAfterAndDuringTheScan) {
    session->Execute("CREATE PROCEDURE `" + spaced + "`()\nBEGIN\n  SET @a = 1;\nEND");
    const auto escape = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); };
    for (const char* phase : {"before", "after", "during"}) {
        const std::string when = phase;
        boxes.clear();
        TfmInternalCheck dialog(&form, program);
        ui::TModalResult pressed = ui::mrNone;
        const ui::TDialogAnswers answers(
            [this](const ui::TMessageRequest& request) {
                boxes.push_back(request);
                return ui::mrOk;
            },
            [&](ui::TCustomForm&) {
                ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.Widget()));
                if (when == "after") {
                    dialog.buButton->Click();
                    dialog.edReport->SetFocus();
                    ASSERT_EQ(QApplication::focusWidget(), dialog.edReport->Widget());
                } else if (when == "during") {
                    ui::PostCall(this, escape);
                    dialog.buButton->Click();
                    pressed = dialog.ModalResult();
                    return;
                }
                escape();
                pressed = dialog.ModalResult();
            });
        EXPECT_EQ(dialog.ShowModal(), ui::mrCancel) << when;
        EXPECT_EQ(pressed, ui::mrCancel) << when << ": Escape itself closes it";
        if (when == "during") {
            EXPECT_TRUE(boxes.empty()) << "no final box after a cancel";
            const std::string report = rtl::Utf16ToUtf8(dialog.edReport->WideText());
            EXPECT_TRUE(report.ends_with("Process aborted by user")) << report;
        }
    }
}

} // namespace
} // namespace app
