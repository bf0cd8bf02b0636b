// The main window over the test server, offscreen: its panels, its debugging commands as the user
// gives them (actions) and what the window shows after each.
#include "app/adapter/uDBAMyDataConnection.h"
#include "app/common/duVeltraneCommon.h"
#include "app/completion/uCodeCompletionOptions.h"
#include "app/editors/fruCodeEditor.h"
#include "app/editors/fruTextEditor.h"
#include "app/editors/fuFindText.h"
#include "app/editors/fuReplaceText.h"
#include "app/MainWindowFixture.h"
#include "app/shell/fuMain.h"
#include "app/shell/fuMainSession.h"
#include "app/shell/uStatusBar.h"
#include "app/views/fruBreakpoints.h"
#include "app/views/fruCallStack.h"
#include "app/views/fruDataView.h"
#include "app/views/fruLocalVariables.h"
#include "app/views/fruOutput.h"
#include "app/views/fruSchemaBrowser.h"
#include "app/views/fruSQL.h"
#include "app/views/fruWatchList.h"
#include "core/uStringUtils.h"
#include "core/uUnicode.h"
#include "docking/docks/vzDocker.h"
#include "docking/docks/vzDockingManager.h"
#include "docking/docks/vzDockingVS2005.h"
#include "docking/docks/vzDockPanel.h"
#include "docking/docks/vzDockTabs.h"
#include "docking/stream/vzDockKeys.h"
#include "docking/stream/vzDockUtils.h"
#include "docking/styles/vzDockingUIThemed.h"
#include "docking/styles/vzStyleManager.h"
#include "engine/debugger/uBreakPoints.h"
#include "engine/debugger/uVeltrane.h"
#include "engine/DebugThreadTestSupport.h"
#include "lazytree/trees/LazyStringTree.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Settings.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/controls/Actions.h"
#include "platform/ui/controls/Menus.h"
#include "platform/ui/messages/PostedCalls.h"
#include "platform/ui/widgets/PageControls.h"
#include "platform/ui/widgets/ToolBars.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Dialogs.h"
#include "support/ErrorText.h"
#include "support/MariaDBConnection.h"
#include "support/Screenshots.h"
#include "support/TcpRelay.h"
#include "support/TestServer.h"
#include "support/UiTest.h"
#include "widecontrols/uUcComCtrls.h"
#include "widecontrols/uUcDialogs.h"
#include "widecontrols/uUcStdCtrls.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace app {
namespace {

constexpr std::u16string_view kLoop = u"BEGIN\n"
                                      u"  DECLARE i INT DEFAULT 0;\n"
                                      u"  WHILE i < 3 DO\n"
                                      u"    SET i = i + 1;\n"
                                      u"  END WHILE;\n"
                                      u"  SELECT i * 10 AS tenfold;\n"
                                      u"END";

TEST_F(MainWindowTest, AtAStopTheSteppingCommandsAreOnAndRunningAgainEndsTheSession) {
    TypeMainBlock(kLoop);
    EXPECT_FALSE(main->Action("aStepInto").Enabled());
    MainEditor().TextEditor().SetCaretPos(0, 4);
    Execute("aRunToCursor");
    ASSERT_TRUE(main->Veltrane().IsRunning());
    EXPECT_EQ(main->Veltrane().CurrentLine(), 4);
    EXPECT_EQ(main->StatusBar().Texts().Panel(spRunState).text, " Paused ");
    for (const char* name : {"aStepInto", "aStepOver", "aReset", "aRun"})
        EXPECT_TRUE(main->Action(name).Enabled()) << name;
    EXPECT_FALSE(main->Action("aPause").Enabled());

    Execute("aStepOver");
    EXPECT_TRUE(main->Veltrane().IsRunning());
    Execute("aRun");
    engine::PumpUntil([&] { return !main->Veltrane().IsRunning(); });
    application.Idle();
    EXPECT_FALSE(main->Action("aStepInto").Enabled());
    EXPECT_EQ(main->StatusBar().Texts().Panel(spRunState).width, 0) << "no run, no word";
}

// An error that a caller's handler takes stops the run where it is raised, with no error box and
// no error line: the status bar names that handler, Step over goes on in it, and the Output tells
// the condition once, as handled. Without such a handler the same error is the run's error.
TEST_F(MainWindowTest, AnErrorACallersHandlerTakesStopsWithoutTheErrorsBoxAndStepsIntoTheHandler) {
    testsupport::RawSession session(settings, settings.database);
    const std::string condition = "Error code: 1644, SQLState: 45000, Message: negative amount";
    session.Execute("DROP PROCEDURE IF EXISTS mw_check");
    session.Execute("CREATE PROCEDURE mw_check(a INT)\nBEGIN\n"
                    "  IF a < 0 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'negative amount'; END IF;\n"
                    "END");
    // Each guard a routine of its own: the one the run stopped in stays open in its tab, as it was.
    for (const bool handled : {true, false}) {
        SCOPED_TRACE(handled ? "handled" : "unhandled");
        const std::string guard = handled ? "mw_guard" : "mw_other";
        session.Execute("DROP PROCEDURE IF EXISTS " + guard);
        session.Execute(
            "CREATE PROCEDURE " + guard + "(a INT)\nBEGIN\n  DECLARE EXIT HANDLER FOR SQLSTATE '" +
            (handled ? "45000" : "45001") + "'\n    SET @mw_caught = 1;\n  CALL mw_check(a);\nEND");
        std::vector<std::string> boxes;
        const ui::TDialogAnswers answers([&](const ui::TMessageRequest& request) {
            boxes.push_back(request.text);
            return ui::mrOk;
        });
        TypeMainBlock(rtl::Utf8ToUtf16("BEGIN\n  CALL " + guard + "(-5);\nEND"));
        // The lines that tell of the condition, with their images.
        const auto telling = [&] {
            std::vector<std::pair<std::string, int>> lines;
            ui::TListView& output = *main->Output().lvItems;
            for (int i = 0; i < output.Items().Count(); ++i)
                if (output.Items()[i]->Caption().find(condition) != std::string::npos)
                    lines.emplace_back(output.Items()[i]->Caption(), output.Items()[i]->ImageIndex());
            return lines;
        };
        const auto statusMessage = [&] { return main->StatusBar().Texts().Panel(spMessage).text; };
        Execute("aRun");
        ASSERT_TRUE(main->Veltrane().IsRunning());
        EXPECT_EQ(main->Veltrane().CurrentLine(), 3) << "at the SIGNAL";
        if (handled) {
            EXPECT_THAT(boxes, ::testing::IsEmpty());
            EXPECT_THAT(telling(), ::testing::IsEmpty()) << "no error line";
            EXPECT_EQ(statusMessage(), " Taken by the EXIT handler of `mw_guard`: " + condition + " ");
            Execute("aStepOver");
            EXPECT_EQ(main->Veltrane().Program().RoutineDisplayName(*main->Veltrane().CurrentRoutine()),
                      "mw_guard");
            EXPECT_EQ(main->Veltrane().CurrentLine(), 4) << "the handler's statement";
            EXPECT_EQ(statusMessage(), "") << "the note of the earlier stop goes";
        } else {
            EXPECT_THAT(boxes, ::testing::ElementsAre(condition + "."));
            EXPECT_THAT(statusMessage(), ::testing::Not(::testing::HasSubstr("Taken by")));
        }
        Execute("aRun");
        engine::PumpUntil([&] { return !main->Veltrane().IsRunning(); });
        application.Idle();
        EXPECT_EQ(boxes.size(), handled ? 0u : 1u) << "nothing more at the end";
        EXPECT_THAT(telling(), ::testing::ElementsAre(handled ? std::pair{"[HANDLED]" + condition, 2}
                                                              : std::pair{condition, 1}))
            << "one line for one condition";
        session.Execute("DROP PROCEDURE " + guard);
    }
    session.Execute("DROP PROCEDURE mw_check");
}

TEST_F(MainWindowTest, ARunToCursorThatDoesNotStartLeavesNoStopBehind) {
    TypeMainBlock(u"BEGIN\n  DECLARE i INT DEFAULT 1;\n  SET i = i + 1;\n  SELECT i +;\nEND");
    MainEditor().TextEditor().SetCaretPos(0, 3);
    EXPECT_ANY_THROW(main->Action("aRunToCursor").Execute()) << "the compile error";
    ASSERT_FALSE(main->Veltrane().IsRunning());

    TypeMainBlock(u"BEGIN\n  DECLARE i INT DEFAULT 1;\n  SET i = i + 1;\n  SELECT i;\nEND");
    Execute("aRun");
    engine::PumpUntil([&] { return !main->Veltrane().IsRunning(); });
    EXPECT_FALSE(main->Veltrane().IsRunning()) << "stopped at line " << main->Veltrane().CurrentLine();
}

// The run's wait serves the close: the run stops and the program can end.
TEST_F(MainWindowTest, ClosingTheWindowDuringARunStopsTheRun) {
    TypeMainBlock(
        u"BEGIN\n  DECLARE x INT DEFAULT 0;\n  WHILE 1 = 1 DO\n    SET x = x + 1;\n  END WHILE;\nEND");
    QTimer::singleShot(300, [&] { main->Close(); });
    // Only so that a failure ends: the close must have stopped the run long before.
    bool stoppedByGuard = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        stoppedByGuard = true;
        main->Veltrane().Stop(false);
    });
    guard.start(20000);
    main->Action("aRun").Execute();
    EXPECT_FALSE(stoppedByGuard);
    EXPECT_FALSE(main->Veltrane().Busy());
    engine::PumpUntil([&] { return !main->Veltrane().IsRunning(); });
    EXPECT_FALSE(main->Visible());
}

// The close stops the run before anything else: no statement after the one in progress runs, though
// storing the session waits for that one.
TEST_F(MainWindowTest, ClosingTheWindowDuringAStatementRunsNoStatementAfterIt) {
    testsupport::RawSession session(settings, settings.database);
    session.Execute("DROP TABLE IF EXISTS mw_after_close");
    session.Execute("CREATE TABLE mw_after_close (v INT)");
    // The program's own connection, whose session the statement in progress holds.
    main->Close();
    delete main;
    OpenMainWindow(CreateDBAConnection(settings.host, settings.user, settings.password, settings.database,
                                       static_cast<int>(settings.port)));
    TypeMainBlock(u"BEGIN\n  DO SLEEP(1);\n  INSERT INTO mw_after_close VALUES (1);\nEND");
    QTimer::singleShot(300, [&] { main->Close(); });
    main->Action("aRun").Execute();
    engine::PumpUntil([&] { return !main->Veltrane().IsRunning(); });
    EXPECT_EQ(session.Scalar("SELECT COUNT(*) FROM mw_after_close"), "0");
    session.Execute("DROP TABLE mw_after_close");
}

// A window started from another one's File menu steps aside from it, also where the saved layout
// would put it where the last window closed.
TEST_F(MainWindowTest, ANewSessionsWindowStepsAsideFromItsOpenerOverTheSavedLayout) {
    main->SetBounds(10, 20, 400, 300);
    ReopenMainWindow();
    ASSERT_EQ(main->BoundsRect(), ui::Bounds(10, 20, 400, 300)) << "the saved layout's place";
    setenv("VELTRANE_CASCADE_FROM", "10,20,400,300", 1);
    const rtl::ScopeExit unset([] { unsetenv("VELTRANE_CASCADE_FROM"); });
    ReopenMainWindow();
    EXPECT_EQ(main->BoundsRect(), ui::Bounds(42, 52, 400, 300));
}

// A connection lost at a stop ends the run, and the status bar says so at once, not at the next
// update; a server that cannot be reached again is named by host and port, with the way to reach it
// where it runs now.
TEST_F(MainWindowTest, ALostConnectionEndsTheRunAndAFailedReconnectionSaysWhereItTried) {
    testsupport::TcpRelay relay(settings.port);
    ASSERT_NO_FATAL_FAILURE(PauseThroughRelay(relay, kLoop, 6));
    relay.Stop();
    main->Action("aStepOver").Execute();
    engine::PumpUntil([&] { return !main->Veltrane().IsRunning(); });
    EXPECT_EQ(main->StatusBar().Texts().Panel(spRunState).text, "") << "the run ended with the connection";
    EXPECT_FALSE(main->Action("aStepInto").Enabled());

    std::vector<std::string> messages;
    const ui::TDialogAnswers answers([&](const ui::TMessageRequest& request) {
        messages.push_back(request.text);
        return ui::mrOk;
    });
    application.Idle();
    ServeUntil([&] { return messages.size() > 1; }, std::chrono::seconds(20));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_THAT(messages[0], ::testing::StartsWith("Connection with "));
    EXPECT_THAT(messages[1], ::testing::HasSubstr("'127.0.0.1:" + std::to_string(relay.Port()) + "'"));
    EXPECT_THAT(messages[1], ::testing::HasSubstr("File > New debug session"));
}

// In a called procedure the SQL window's statement gives the session's select limit back; the server
// gone, the step that takes it again meets the lost connection before the run goes on: the run ends
// there, told once.
TEST_F(MainWindowTest, ALostConnectionMetAsAStepBeginsEndsTheRunWhereItStood) {
    testsupport::RawSession session(settings, settings.database);
    session.Execute("DROP PROCEDURE IF EXISTS mw_lost_step");
    session.Execute("CREATE PROCEDURE mw_lost_step()\nBEGIN\n  DECLARE i INT DEFAULT 0;\n"
                    "  WHILE i < 3 DO\n    SET i = i + 1;\n  END WHILE;\n  SELECT i;\nEND");
    const rtl::ScopeExit drop([&] { session.Execute("DROP PROCEDURE IF EXISTS mw_lost_step"); });
    testsupport::TcpRelay relay(settings.port);
    ASSERT_NO_FATAL_FAILURE(PauseThroughRelay(relay, u"BEGIN\n  CALL mw_lost_step();\nEND", 2));
    Execute("aStepInto");
    Execute("aStepInto");
    ASSERT_EQ(main->Veltrane().Program().CallStack().Count(), 1);
    main->SQLWindow().SetText(u"SELECT 1");
    main->SQLWindow().Execute(false);

    relay.Stop();
    std::vector<std::string> boxes;
    const ui::TDialogAnswers answers([&](const ui::TMessageRequest& request) {
        boxes.push_back(request.text);
        return ui::mrOk;
    });
    main->Action("aStepInto").Execute();
    // It went on to the loop's next stop, and stayed there with the connection gone.
    engine::PumpUntil([&] { return !main->Veltrane().IsRunning(); });
    int interrupted = 0;
    ui::TListView& output = *main->Output().lvItems;
    for (int i = 0; i < output.Items().Count(); ++i)
        interrupted += output.Items()[i]->Caption().starts_with("Debugging interrupted") ? 1 : 0;
    EXPECT_EQ(interrupted, 1);
    application.Idle();
    ServeUntil([&] { return boxes.size() > 1; }, std::chrono::seconds(20));
    EXPECT_EQ(boxes.size(), 2u) << "the loss, then the failed attempt to connect again";
}

// The server moved and something holds its old port without answering: the attempt to connect
// again waits for it off the window's thread. The window is served meanwhile, work that needs the
// connection is refused at once, and the attempt ends in one message, after which no other loss is
// reported.
TEST_F(MainWindowTest, ReconnectingToAPortThatNeverAnswersKeepsTheWindowServedAndReportsOnce) {
    testsupport::TcpRelay relay(settings.port);
    ASSERT_NO_FATAL_FAILURE(PauseThroughRelay(relay, kLoop, 4));
    relay.Stop();
    const testsupport::HeldPort held(testsupport::HeldPort::Mode::Silent, relay.Port());
    std::vector<std::string> messages;
    const ui::TDialogAnswers answers([&](const ui::TMessageRequest& request) {
        messages.push_back(request.text);
        return ui::mrOk;
    });
    main->Action("aRun").Execute();
    engine::PumpUntil([&] { return !main->Veltrane().IsRunning(); });

    const auto begin = std::chrono::steady_clock::now();
    application.Idle();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], ::testing::StartsWith("Connection with "));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2)) << "the update waited";
    // Served while the attempt waits: a timer's event comes, and a run is refused without waiting.
    bool timerFired = false;
    QTimer::singleShot(300, [&] { timerFired = true; });
    ServeUntil([&] { return timerFired; }, std::chrono::seconds(2));
    EXPECT_TRUE(timerFired);
    EXPECT_THAT(main->StatusBar().Texts().Panel(spMessage).text, ::testing::HasSubstr("Restoring"));
    const auto refusedAt = std::chrono::steady_clock::now();
    EXPECT_THAT(testsupport::ErrorMessageOf([&] { main->Action("aRun").Execute(); }),
                ::testing::HasSubstr("being restored"));
    EXPECT_LT(std::chrono::steady_clock::now() - refusedAt, std::chrono::seconds(1));
    EXPECT_EQ(messages.size(), 1u) << "still waiting";

    ServeUntil([&] { return messages.size() > 1; }, std::chrono::seconds(40));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_THAT(messages[1], ::testing::StartsWith("The connection could not be restored."));
    // No loss comes of the failed attempt.
    ServeUntil([] { return false; }, std::chrono::seconds(1));
    application.Idle();
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(main->StatusBar().Texts().Panel(spMessage).text, "");
}

// The SQL window's statement runs off the window's thread, where no idle time comes: the commands
// show at once that Pause is off and that Run waits for the statement; Reset, over the program's own
// connection, has the server end the statement, and a run waiting for it does not start.
TEST_F(MainWindowTest, WhileTheSQLWindowsStatementRunsARunWaitsForItAndResetEndsBoth) {
    main->Close();
    delete main;
    OpenMainWindow(CreateDBAConnection(settings.host, settings.user, settings.password, settings.database,
                                       static_cast<int>(settings.port)));
    TypeMainBlock(u"BEGIN\n  DO 1;\nEND");
    // The window is not shown: Output also tells of the SQL window's statements.
    const auto started = [&] {
        ui::TListView& output = *main->Output().lvItems;
        for (int i = 0; i < output.Items().Count(); ++i)
            if (output.Items()[i]->Caption() == "Debugging started") return true;
        return false;
    };
    const auto statusMessage = [&] { return main->StatusBar().Texts().Panel(spMessage).text; };

    // Run pressed meanwhile starts once the statement has ended, and says so until then.
    main->SQLWindow().SetText(u"SELECT SLEEP(1)");
    std::string waiting;
    QTimer::singleShot(300, [&] {
        main->Action("aRun").Execute();
        waiting = statusMessage();
        EXPECT_FALSE(started()) << "nothing ran meanwhile";
    });
    main->SQLWindow().Execute(false);
    EXPECT_EQ(waiting, " Run waits until the SQL window's statement ends ");
    ServeUntil(started, std::chrono::seconds(10));
    EXPECT_TRUE(started());

    // Reset ends the statement at once, and the run waiting for it with it.
    main->Output().Clear();
    main->SQLWindow().SetText(u"SELECT SLEEP(30)");
    std::map<std::string, bool> during;
    QTimer::singleShot(300, [&] {
        for (const char* name : {"aRun", "aRunToCursor", "aStepInto", "aStepOver", "aPause", "aReset"})
            during[name] = main->Action(name).Enabled();
        main->Action("aRun").Execute();
        main->Action("aReset").Execute();
    });
    const auto begin = std::chrono::steady_clock::now();
    main->SQLWindow().Execute(false);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(4));
    EXPECT_EQ(during, (std::map<std::string, bool>{{"aPause", false},
                                                   {"aReset", true},
                                                   {"aRun", true},
                                                   {"aRunToCursor", true},
                                                   {"aStepInto", false},
                                                   {"aStepOver", false}}));
    uitest::ProcessEvents();
    EXPECT_FALSE(started()) << "the waiting run went with Reset";
    EXPECT_EQ(statusMessage(), "");
    EXPECT_FALSE(main->Veltrane().Busy());
    application.Idle();
    EXPECT_TRUE(main->Action("aRun").Enabled());
}

// A session that cannot be stored is reported once, and the window closes all the same.
TEST_F(MainWindowTest, ASessionThatCannotBeStoredDoesNotKeepTheWindowOpen) {
    // A store below a plain file can be neither read nor written, even by the superuser.
    std::ofstream(registry.string()) << "";
    const std::string store = (registry / "registry").string();
    setenv("VELTRANE_REGISTRY", store.c_str(), 1);
    std::vector<std::string> messages;
    const ui::TDialogAnswers answers([&](const ui::TMessageRequest& request) {
        messages.push_back(request.text);
        return ui::mrOk;
    });
    main->Close();
    EXPECT_FALSE(main->Visible());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Cannot write the settings file \"" + store + "\"", 0), 0u) << messages[0];
    delete main;
    main = nullptr;
}

// Run waits for the debug thread in a loop of its own, where no idle time comes: the commands must
// follow the run there, or a long run could not be paused or reset from the tool bar.
TEST_F(MainWindowTest, WhileARunGoesOnOnlyPauseAndResetAreOn) {
    TypeMainBlock(u"BEGIN\n"
                  u"  DECLARE i INT DEFAULT 0;\n"
                  u"  WHILE i < 100000000 DO\n"
                  u"    SET i = i + 1;\n"
                  u"  END WHILE;\n"
                  u"END");
    std::map<std::string, bool> during;
    // Looks from inside the wait, some turns after the run became busy, as a user's click comes,
    // then resets the run. The wait's turns update the commands; a posted call can come twice
    // between two updates.
    int busyTurns = 0;
    std::string runState;
    std::function<void()> look = [&] {
        if (!main->Veltrane().Busy() || ++busyTurns < 2 ||
            (!main->Action("aPause").Enabled() && busyTurns < 100))
            return ui::PostCall(this, look);
        for (const char* name :
             {"aRun", "aRunToCursor", "aStepInto", "aStepOver", "aCompile", "aPause", "aReset"})
            during[name] = main->Action(name).Enabled();
        runState = main->StatusBar().Texts().Panel(spRunState).text;
        main->Action("aReset").Execute();
    };
    ui::PostCall(this, look);
    main->Action("aRun").Execute();
    ui::CancelPostedCalls(this);
    EXPECT_EQ(during, (std::map<std::string, bool>{{"aCompile", false},
                                                   {"aPause", true},
                                                   {"aReset", true},
                                                   {"aRun", false},
                                                   {"aRunToCursor", false},
                                                   {"aStepInto", false},
                                                   {"aStepOver", false}}));
    EXPECT_EQ(runState, " Running ") << "the status bar says so too";
    EXPECT_FALSE(main->Veltrane().IsRunning()) << "reset from inside the wait ended the run";
}

// The layout fills the docking site whatever size the window takes: the tab strip of the debugging
// views stays inside it.
TEST_F(MainWindowTest, TheDefaultLayoutTabsTheDebuggingViewsAndFollowsTheWindowsSize) {
    auto* tabs = dynamic_cast<docking::TvzInsideContainer*>(main->Panel("dcWatches").Container());
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->ChildCount(), 4);
    ASSERT_GT(tabs->TabStripHeight(), 0);
    for (const auto& [width, height] : {std::pair{1000, 700}, std::pair{800, 520}, std::pair{1200, 900}}) {
        main->SetBounds(0, 0, width, height);
        uitest::ProcessEvents();
        const ui::TWinControl* site = tabs->Parent();
        EXPECT_EQ(tabs->BoundsRect().Bottom, site->ClientHeight()) << width << "x" << height;
        EXPECT_EQ(main->Panel("dcSchemaBrowser").BoundsRect().Right, site->ClientWidth());
    }
    main->Widget()->grab().toImage().save(testsupport::ScreenshotPath("main-window-default-layout.png"));
}

// Panels are dragged with guides that fade as the form sets them, Ctrl with the left button drags
// without docking, new tab containers put their tabs at the bottom and the window's place is stored.
TEST_F(MainWindowTest, PanelsAreDraggedWithFadingGuides) {
    auto* manager = dynamic_cast<docking::TvzDockingManager*>(main->Panel("dcOutput").DockingManager());
    ASSERT_TRUE(manager);
    auto* mover = dynamic_cast<docking::TvzVS2005Mover*>(manager->Mover(&main->Panel("dcOutput")));
    EXPECT_EQ(manager->DockingStyleClassName(), "VS2005");
    ASSERT_TRUE(mover) << "panels are dragged without guides";
    const docking::drag::TvzVS2005DockingStyle* guided = &mover->Style();
    EXPECT_EQ(guided, &manager->DockingStyle()) << "the mover reads the options set on the style";
    const auto expect = [](const docking::guides::TvzVS2005DockingZoneOptions& zone,
                           std::array<int, 4> values, const char* which) {
        EXPECT_EQ(
            (std::array{zone.transparency, zone.activeTransparency, zone.fadeInDelay, zone.fadeOutDelay}),
            values)
            << which;
    };
    expect(guided->ActiveDockZone(), {128, 255, 200, 250}, "active zone");
    expect(guided->DockZone(), {0, 128, 50, 1000}, "other zones");
    EXPECT_EQ(manager->AutoDragKey(), (docking::TvzDockingShiftState{docking::dssCtrl, docking::dssLeft}));
    EXPECT_EQ(manager->TabOrientation(), docking::uistyle::dtoBottom);
    EXPECT_EQ(manager->StoreOptions(),
              (docking::TvzDockingStoreOptions{docking::dsoFormPosition, docking::dsoFormState}));
    EXPECT_EQ(manager->CaptionButtons(), (docking::TvzDockButtonItems{docking::dbiHide, docking::dbiAutoHide,
                                                                      docking::dbiMaximizeRestore}));
}

// The docking site is known by its own key; a layout saved under the key it had before still loads,
// and is kept under the new key from then on.
TEST_F(MainWindowTest, ALayoutSavedUnderTheSitesFormerKeyStillLoads) {
    auto* site = dynamic_cast<docking::TvzCustomDockingSite*>(main->Panel("dcOutput").Parent());
    ASSERT_TRUE(site);
    EXPECT_EQ(docking::GuidToString(site->Key()), "{3C0F92B1-7CD7-4482-BFCF-4CFBDADA58E4}");
    ASSERT_TRUE(main->Panel("dcOutput").Hide());
    main->Close();
    delete main;
    main = nullptr;
    const auto keyBytes = [](const char* key) {
        rtl::TMemoryStream stream;
        docking::WriteGuid(stream, docking::StringToGuid(key));
        return stream.Bytes();
    };
    const std::string current = keyBytes("{3C0F92B1-7CD7-4482-BFCF-4CFBDADA58E4}");
    const std::string former = keyBytes("{071B7F84-CAEC-4D44-85BA-BC29248C1FF2}");
    std::string bytes;
    {
        rtl::TSettings store;
        ASSERT_TRUE(store.OpenKey("Software\\Veltrane\\Desktop\\Layout", false));
        ASSERT_TRUE(store.ReadBinary("Docking", bytes));
        const std::size_t at = bytes.find(current);
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, current.size(), former);
        store.WriteBinary("Docking", bytes);
    }
    OpenMainWindow();
    EXPECT_EQ(main->Panel("dcOutput").DockState(), docking::dsHidden) << "the layout was read";
    EXPECT_EQ(main->Panel("dcWatches").DockState(), docking::dsDocked);
    rtl::TSettings store;
    ASSERT_TRUE(store.OpenKey("Software\\Veltrane\\Desktop\\Layout", false));
    ASSERT_TRUE(store.ReadBinary("Docking", bytes));
    EXPECT_EQ(bytes.find(former), std::string::npos) << "converted once";
}

// The docking elements paint in the themed style, in the program's fonts and sizes.
TEST_F(MainWindowTest, TheDockingPaintsInTheThemedStyle) {
    auto* style =
        dynamic_cast<docking::uistyle::TvzThemedUIStyle*>(main->Panel("dcOutput").DockingManager()->Style());
    ASSERT_TRUE(style);
    EXPECT_EQ(style->TabIndent(), 1);
    EXPECT_EQ(style->CaptionButtonSize(), 14);
    EXPECT_EQ(style->SplitterWidth(), 4);
    EXPECT_EQ(style->CaptionFont()->Name(), "Tahoma");
    EXPECT_EQ(style->CaptionFont()->Height(), -11);
    EXPECT_EQ(style->HiddenTabFont()->Color(), ui::clBtnShadow);
}

// The docking takes its styles from the window's style manager, which holds one of each kind; the
// themed one it paints in is the manager's own, not one made on the side.
TEST_F(MainWindowTest, TheDockingStylesComeFromTheWindowsStyleManager) {
    docking::TvzCustomDockingManager& manager = *main->Panel("dcOutput").DockingManager();
    docking::uistyle::TvzStyleManager* styles = manager.StyleManager();
    ASSERT_NE(styles, nullptr);
    EXPECT_EQ(styles->Name(), "DockingStyleManager");
    EXPECT_EQ(styles->Owner(), main);
    std::vector<std::string> kinds;
    for (int i = 0; i < styles->Items()->Count(); ++i)
        kinds.push_back(styles->Items()->Styles(i)->ClassName());
    EXPECT_THAT(kinds, ::testing::UnorderedElementsAre(
                           "TvzDefaultUIStyle", "TvzStandardUIStyle", "TvzEnhancedUIStyle", "TvzFlatUIStyle",
                           "TvzVS2005UIDockingStyle", "TvzThemedUIStyle", "TvzOfficeXPUIStyle"));
    EXPECT_EQ(manager.Style(), styles->Items()->Find("Themed"));
}

// A small window keeps a share for the routine editor: the tool panels give way first.
TEST_F(MainWindowTest, TheEditorKeepsItsShareOfASmallWindow) {
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1000, 700}, std::pair{640, 480}}) {
        main->SetBounds(0, 0, width, height);
        uitest::ProcessEvents();
        const docking::TvzDockingControl& work = main->Panel("dcWorkArea");
        EXPECT_GE(work.Height(), 200) << width << "x" << height;
        EXPECT_GE(work.Width(), 320) << width << "x" << height;
        const ui::TWinControl* site = work.Parent();
        auto* tabs = main->Panel("dcWatches").Container();
        EXPECT_EQ(tabs->BoundsRect().Bottom, site->ClientHeight()) << "the whole tree shows";
        EXPECT_GT(tabs->Height(), 0);
    }
    main->Widget()->grab().toImage().save(testsupport::ScreenshotPath("main-window-640x480.png"));
}

// A window far too small for the panels squeezes them; grown again, each has its place back.
TEST_F(MainWindowTest, PanelsComeBackWhenAVerySmallWindowGrowsAgain) {
    const auto places = [&] {
        uitest::ProcessEvents();
        std::map<std::string, ui::TRect> rects;
        for (const char* name : {"dcWorkArea", "dcOutput", "dcSchemaBrowser"})
            rects[name] = main->Panel(name).BoundsRect();
        rects["tool panels"] = main->Panel("dcWatches").Container()->BoundsRect();
        return rects;
    };
    main->SetBounds(0, 0, 1000, 700);
    const auto before = places();
    main->SetBounds(0, 0, 400, 300);
    const auto small = places();
    EXPECT_LT(small.at("dcOutput").Height(), before.at("dcOutput").Height()) << "squeezed";
    main->Widget()->grab().toImage().save(testsupport::ScreenshotPath("main-window-400x300.png"));
    main->SetBounds(0, 0, 1000, 700);
    const auto after = places();
    for (const auto& [name, rect] : before) {
        EXPECT_EQ(after.at(name).Width(), rect.Width()) << name;
        EXPECT_EQ(after.at(name).Height(), rect.Height()) << name;
    }
    main->Widget()->grab().toImage().save(testsupport::ScreenshotPath("main-window-back-to-1000x700.png"));
}

TEST_F(MainWindowTest, TheSessionKeepsTheMainBlockTheWatchesAndTheSQLText) {
    TypeMainBlock(kLoop);
    main->WatchList().AddWatch(u"i * 10");
    main->WatchList().AddWatch(u"CONCAT('a', 'b')");
    main->SQLWindow().SetText(u"SELECT 1;");
    const std::u16string mainText = MainEditor().GetText(), sqlText = main->SQLWindow().GetText();
    // Twice: what is read back saves as it was.
    for (int round = 0; round < 2; ++round) {
        ReopenMainWindow();
        EXPECT_EQ(MainEditor().GetText(), mainText);
        ASSERT_EQ(main->WatchList().WatchCount(), 2);
        EXPECT_EQ(main->WatchList().Expression(1), u"CONCAT('a', 'b')");
        EXPECT_EQ(main->SQLWindow().GetText(), sqlText);
    }

    // The options and the places of the floating windows outside the docking layout are kept too.
    AllowKeywords = false;
    main->Close();
    delete main;
    main = nullptr;
    AllowKeywords = true;
    OpenMainWindow();
    EXPECT_FALSE(AllowKeywords);
    AllowKeywords = true;
    rtl::TSettings settings;
    ASSERT_TRUE(settings.OpenKey("Software\\Veltrane\\Desktop\\Layout", false));
    for (const char* form : {"Evaluate", "Syntax", "CodeComplection"})
        EXPECT_EQ(settings.ReadString(form).rfind("0|", 0), 0u) << form << " is saved hidden with its place";
}

std::vector<std::u16string> Lines(widecontrols::TUcListBox& list) {
    std::vector<std::u16string> lines;
    for (int i = 0; i < list.WideItems().GetCount(); ++i)
        lines.push_back(list.WideItems().Get(i));
    return lines;
}

TEST_F(MainWindowTest, EveryStopRefreshesTheWatchesTheLocalVariablesAndTheCallStack) {
    TypeMainBlock(kLoop);
    main->WatchList().AddWatch(u"i * 10");
    MainEditor().TextEditor().SetCaretPos(0, 4);
    Execute("aRunToCursor");
    EXPECT_EQ(Lines(*main->LocalVariables().lbVariables), (std::vector<std::u16string>{u"i: 0"}));
    EXPECT_EQ(main->WatchList().ValueText(0), u"0");
    ASSERT_EQ(main->CallStack().lbEntries->Items().Count(), 1);
    EXPECT_GT(main->Output().MessageCount(), 0) << "Debugging started";

    // Round the loop to the same line.
    do
        Execute("aStepInto");
    while (main->Veltrane().CurrentLine() != 4);
    EXPECT_EQ(Lines(*main->LocalVariables().lbVariables), (std::vector<std::u16string>{u"i: 1"}));
    EXPECT_EQ(main->WatchList().ValueText(0), u"10");
}

std::vector<std::string> MenuCaptions(ui::TPopupMenu& menu) {
    std::vector<std::string> captions;
    for (int i = 0; i < menu.Items()->Count(); ++i)
        captions.push_back(menu.Items()->Items(i)->Caption());
    return captions;
}

// A tool window by number shows its panel wherever it lives (the SQL window and the monitor float in
// forms of their own) and hands the keyboard to the panel's list, tree or editor, not to the frame
// around it.
TEST_F(MainWindowTest, EachToolWindowFocusesItsMainControl) {
    const std::pair<const char*, ui::TWinControl*> tools[] = {
        {"dcBreakpoints", main->Breakpoints().lvBreakpoints},
        {"dcCallStack", main->CallStack().lbEntries},
        {"dcWatches", main->WatchList().lvWatches},
        {"dcLocalVariables", main->LocalVariables().lbVariables},
        {"dcOutput", main->Output().lvItems},
        {"dcSchemaBrowser", main->SchemaBrowser().tvObjects},
        {"dcSQL", &main->SQLWindow().TextEditor().Editor()},
        {"dcMonitor", &main->Monitor()},
    };
    // The window that shows a tool window is active, as it is when the user asks for one.
    const auto showToolWindow = [&](int tool, ui::TWinControl& control) {
        main->ShowToolWindow(tool);
        ASSERT_TRUE(QTest::qWaitForWindowActive(ui::GetParentForm(&control)->Widget()));
        uitest::ProcessEvents();
    };
    main->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main->Widget()));
    // The main block's tab takes the focus by a timer 100 ms after it opens; that comes first.
    QTest::qWait(150);
    for (int tool = 0; tool < static_cast<int>(std::size(tools)); ++tool) {
        const auto& [panel, control] = tools[tool];
        showToolWindow(tool, *control);
        EXPECT_TRUE(main->Panel(panel).Visible()) << panel;
        EXPECT_TRUE(control->Focused()) << panel;
    }
    // Closing the floating SQL window frees its form; the next call floats the panel again.
    ui::GetParentForm(&main->Panel("dcSQL"))->Close();
    uitest::ProcessEvents();
    showToolWindow(6, main->SQLWindow().TextEditor().Editor());
    ASSERT_EQ(main->Panel("dcSQL").DockState(), docking::dsFloating);
    EXPECT_TRUE(main->SQLWindow().TextEditor().Editor().Focused());
    EXPECT_EQ(testsupport::ErrorMessageOf([&] { main->ShowToolWindow(9); }), "Unknown tool type");
}

// The SQL window and the monitor start hidden and float when first shown, big enough to read a
// statement and its messages, not at the framework's 450 x 200.
TEST_F(MainWindowTest, HiddenToolWindowsFloatAtAReadableSize) {
    for (const auto& [tool, panel] : {std::pair{6, "dcSQL"}, std::pair{7, "dcMonitor"}}) {
        main->ShowToolWindow(tool);
        uitest::ProcessEvents();
        ASSERT_EQ(main->Panel(panel).DockState(), docking::dsFloating) << panel;
        const ui::TCustomForm* form = ui::GetParentForm(&main->Panel(panel));
        EXPECT_GE(form->Width(), 640) << panel;
        EXPECT_GE(form->Height(), 360) << panel;
    }
}

// Show Main from a floating tool window brings the keyboard back to the main block's editor.
TEST_F(MainWindowTest, ShowMainTakesTheKeyboardBackFromAFloatingToolWindow) {
    main->ShowToolWindow(6);
    ui::TWinControl& sql = main->SQLWindow().TextEditor().Editor();
    ASSERT_TRUE(QTest::qWaitForWindowActive(ui::GetParentForm(&sql)->Widget()));
    ASSERT_NE(ui::GetParentForm(&sql), main) << "the SQL window floats";
    main->Action("aShowMainPage").Execute();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main->Widget()));
    uitest::ProcessEvents();
    EXPECT_TRUE(MainEditor().EditorFocused());
}

// Escape closes the SQL window from its statement and from its result rows alike, floating or docked
// beside the Output; a docked one hands the keyboard back to the routine's editor.
TEST_F(MainWindowTest, EscapeClosesTheSQLWindowFromItsStatementAndItsRows) {
    main->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main->Widget()));
    QTest::qWait(150); // the main block's editor takes the keys
    docking::TvzDockingControl& panel = main->Panel("dcSQL");
    TfrmSQL& sql = main->SQLWindow();
    for (const bool docked : {false, true}) {
        for (const bool inRows : {false, true}) {
            const std::string name =
                std::string(docked ? "docked" : "floating") + (inRows ? ", rows" : ", statement");
            main->ShowToolWindow(6);
            uitest::ProcessEvents();
            if (docked && panel.DockState() == docking::dsFloating) {
                panel.DockingManager()
                    ->Docker(&main->Panel("dcOutput"))
                    ->Dock(docking::drtLeft, &panel, true);
                main->ShowToolWindow(6);
                uitest::ProcessEvents();
            }
            ASSERT_EQ(panel.DockState(), docked ? docking::dsDocked : docking::dsFloating) << name;
            ASSERT_TRUE(QTest::qWaitForWindowActive(ui::GetParentForm(&panel)->Widget())) << name;
            sql.SetText(u"SELECT 1 AS one UNION SELECT 2");
            sql.Execute(false);
            ASSERT_TRUE(sql.DockedDataView()) << name;
            if (inRows) QTest::keyClick(sql.TextEditor().Editor().Widget(), Qt::Key_F6);
            uitest::ProcessEvents();
            ui::TWinControl& keys = inRows ? static_cast<ui::TWinControl&>(*sql.DockedDataView()->dbgResult)
                                           : sql.TextEditor().Editor();
            ASSERT_TRUE(keys.Focused()) << name;
            QTest::keyClick(keys.Widget(), Qt::Key_Escape);
            uitest::ProcessEvents();
            EXPECT_FALSE(panel.Visible()) << name;
            if (docked) {
                EXPECT_TRUE(MainEditor().EditorFocused()) << name;
            }
        }
    }
}

// The floating SQL window closed while its statement runs (Escape in its editor, or its form's close
// button) goes at once; the statement runs to its end, and Output then tells of it, its rows at hand.
// Ctrl+Enter's own handling serves the window meanwhile: the close comes inside it.
TEST_F(MainWindowTest, TheSQLWindowClosedWhileItsStatementRunsLeavesItRunningAndOutputTellsOfIt) {
    main->Close();
    delete main;
    OpenMainWindow(CreateDBAConnection(settings.host, settings.user, settings.password, settings.database,
                                       static_cast<int>(settings.port)));
    docking::TvzDockingControl& panel = main->Panel("dcSQL");
    TfrmSQL& sql = main->SQLWindow();
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "the close button");
        main->ShowToolWindow(6);
        ui::TWinControl& editor = sql.TextEditor().Editor();
        ASSERT_TRUE(QTest::qWaitForWindowActive(ui::GetParentForm(&editor)->Widget()));
        ASSERT_EQ(panel.DockState(), docking::dsFloating);
        sql.SetText(u"SELECT SLEEP(1) AS slept");
        main->Output().Clear();
        bool goneAtOnce = false;
        QTimer::singleShot(300, [&] {
            if (escape)
                QTest::keyClick(editor.Widget(), Qt::Key_Escape);
            else
                ui::GetParentForm(&panel)->Close();
            goneAtOnce = !panel.Visible() && !sql.Showing();
        });
        QTest::keyClick(editor.Widget(), Qt::Key_Return, Qt::ControlModifier);
        uitest::ProcessEvents();
        EXPECT_TRUE(goneAtOnce);
        EXPECT_FALSE(sql.Showing());
        ui::TListView& output = *main->Output().lvItems;
        ASSERT_EQ(output.Items().Count(), 2);
        EXPECT_EQ(output.Items()[0]->Caption(),
                  "The SQL window was closed while its statement ran: SELECT SLEEP(1) AS slept");
        EXPECT_EQ(output.Items()[0]->ImageIndex(), engine::mkInformation);
        EXPECT_THAT(output.Items()[1]->Caption(), ::testing::StartsWith("1 row(s) returned (1."));
        EXPECT_EQ(output.Items()[1]->ImageIndex(), engine::mkQueryResult) << "Show results opens the rows";
        EXPECT_EQ(rtl::Utf16ToUtf8(sql.edMessages->WideText()).substr(0, 19), "1 row(s) returned (");
    }
}

// Opened again, the SQL window gives back the caret and the selection it was left with, nothing more:
// Ctrl+Enter runs the statement under the caret, never the whole text again (an INSERT left above
// the SELECT would run at every opening).
TEST_F(MainWindowTest, TheSQLWindowOpenedAgainKeepsItsCaretAndRunsOnlyTheStatementThere) {
    testsupport::RawSession session(settings, settings.database);
    const std::string table = "sql_reopen_" + std::to_string(::getpid());
    session.Execute("CREATE OR REPLACE TABLE " + table + " (v INT)");
    TfrmSQL& sql = main->SQLWindow();
    TfrmTextEditor& text = sql.TextEditor();
    const auto open = [&] {
        main->ShowToolWindow(6);
        ASSERT_TRUE(QTest::qWaitForWindowActive(ui::GetParentForm(&text.Editor())->Widget()));
        uitest::ProcessEvents();
    };
    const auto close = [&] {
        QTest::keyClick(text.Editor().Widget(), Qt::Key_Escape);
        uitest::ProcessEvents();
        ASSERT_FALSE(sql.Showing());
    };
    const auto run = [&] {
        QTest::keyClick(text.Editor().Widget(), Qt::Key_Return, Qt::ControlModifier);
        uitest::ProcessEvents();
    };
    open();
    sql.SetText(rtl::Utf8ToUtf16("INSERT INTO " + table + " VALUES (1);\r\nSELECT COUNT(*) AS n FROM " +
                                 table + ";"));
    text.SetCaretPos(3, 2);
    run();
    run();
    ASSERT_EQ(session.Scalar("SELECT COUNT(*) FROM " + table), "0") << "the caret is on the SELECT";
    const ui::TPoint caret = text.GetCaretXY();
    close();
    open();
    EXPECT_FALSE(text.SelectionAvailable());
    EXPECT_EQ(text.GetCaretXY(), caret);
    run();
    EXPECT_EQ(session.Scalar("SELECT COUNT(*) FROM " + table), "0") << "the INSERT ran again";
    EXPECT_EQ(rtl::Utf16ToUtf8(sql.edMessages->WideText()).substr(0, 19), "1 row(s) returned (");

    // A selection left behind comes back as it was.
    const std::u16string all = sql.GetText();
    text.SelectRange(static_cast<int>(all.find(u"COUNT")), static_cast<int>(all.find(u" AS n")));
    close();
    open();
    EXPECT_EQ(text.GetSelectedText(), u"COUNT(*)");
    session.Execute("DROP TABLE " + table);
}

// Shown by its command, the monitor floats and lists the statements a run sends.
TEST_F(MainWindowTest, TheMonitorListsWhatARunSends) {
    Execute("aMonitor");
    ASSERT_EQ(main->Panel("dcMonitor").DockState(), docking::dsFloating);
    TypeMainBlock(u"BEGIN\n  SELECT 6 * 7 AS answer;\nEND");
    Execute("aRun");
    engine::PumpUntil(
        [&] { return main->Monitor().Lines().Text().find("SELECT 6 * 7 AS answer") != std::string::npos; });

    // Left open, it comes back open with the next window, and lists from the start.
    ReopenMainWindow();
    ASSERT_TRUE(main->Panel("dcMonitor").Visible());
    TypeMainBlock(u"BEGIN\n  SELECT 6 * 9 AS question;\nEND");
    Execute("aRun");
    engine::PumpUntil(
        [&] { return main->Monitor().Lines().Text().find("SELECT 6 * 9 AS question") != std::string::npos; });
}

// A change of a table reads a changed integer local as its value: the monitor shows the value, and
// no SET of the local goes ahead.
TEST_F(MainWindowTest, TheMonitorShowsAChangedIntegerAsItsValue) {
    Execute("aMonitor");
    TypeMainBlock(u"BEGIN\n  DECLARE i INT DEFAULT 0;\n  CREATE TEMPORARY TABLE mw_monitor (a INT);\n"
                  u"  SET i = i + 4;\n  INSERT INTO mw_monitor VALUES (i);\nEND");
    Execute("aRun");
    const auto& lines = main->Monitor().Lines();
    engine::PumpUntil([&] { return lines.Text().find("INSERT INTO mw_monitor") != std::string::npos; });
    EXPECT_NE(lines.Text().find("INSERT INTO mw_monitor VALUES (CAST(4 AS SIGNED))"), std::string::npos)
        << lines.Text();
    ui::GetParentForm(&main->Monitor())
        ->Widget()
        ->grab()
        .toImage()
        .save(testsupport::ScreenshotPath("monitor-integer-value.png"));
}

// The tool bar's Quick Start button has a caption of its own; the command keeps the menu's.
TEST_F(MainWindowTest, TheQuickStartButtonSaysShowHelpAndItsMenuItemQuickStart) {
    ui::TAction& help = main->Action("aHelp");
    EXPECT_EQ(help.Caption(), "Quick Start (online resource)");
    ui::TToolButton* button = nullptr;
    for (int i = 0; i < main->ToolBar().ButtonCount(); ++i)
        if (main->ToolBar().Buttons(i)->Action() == &help) button = main->ToolBar().Buttons(i);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->Caption(), "Show help");
    help.SetEnabled(false);
    EXPECT_EQ(button->Caption(), "Show help") << "a change of the command keeps the button's caption";
    help.SetEnabled(true);
}

// Shown at its first size, the window puts the tool bar and its buttons right under the menu bar (the
// menu comes after the docking made the form's window), as it does after a resize.
TEST_F(MainWindowTest, TheToolBarSitsUnderTheMenuBarFromTheStart) {
    const auto check = [&](const char* when) {
        uitest::ProcessEvents();
        ui::TToolBar& bar = main->ToolBar();
        const QPoint clientTop =
            main->Widget()->mapFromGlobal(QPoint(main->ClientOrigin().X, main->ClientOrigin().Y));
        ASSERT_GT(clientTop.y(), 0) << "the menu bar takes the top of the window";
        EXPECT_EQ(bar.Widget()->mapTo(main->Widget(), QPoint(0, 0)).y(), clientTop.y() + bar.Top()) << when;
        ASSERT_GT(bar.ButtonCount(), 0);
        const ui::TPoint button = main->ScreenToClient(bar.Buttons(0)->ClientToScreen({0, 0}));
        const QPoint drawn =
            bar.Widget()->mapTo(main->Widget(), QPoint(bar.Buttons(0)->Left(), bar.Buttons(0)->Top()));
        EXPECT_EQ(drawn.y() - clientTop.y(), button.Y) << when;
        EXPECT_GE(button.Y, 0) << when;
        const ui::TToolButton& last = *bar.Buttons(bar.ButtonCount() - 1);
        EXPECT_EQ(last.Caption(), "Show help");
        EXPECT_LE(last.Left() + last.Width(), bar.ClientWidth()) << when << ": the last button is whole";
    };
    check("at the start");
    main->SetBounds(main->Left(), main->Top(), 640, 480);
    check("after a resize");
}

// The bar shows pictures only: each button has one, and its hint names the command and its key.
TEST_F(MainWindowTest, EveryToolButtonHasAPictureAndShowsItsHint) {
    ui::TToolBar& bar = main->ToolBar();
    EXPECT_TRUE(bar.ShowHint());
    std::vector<std::string> hints;
    for (int i = 0; i < bar.ButtonCount(); ++i) {
        ui::TToolButton* button = bar.Buttons(i);
        if (!button->Action()) continue;
        EXPECT_GE(button->ImageIndex(), 0) << button->Hint();
        EXPECT_TRUE(button->ShowHint());
        hints.push_back(button->Hint());
    }
    EXPECT_NE(std::find(hints.begin(), hints.end(), "Run (F9)"), hints.end());
    EXPECT_NE(std::find(hints.begin(), hints.end(), "Quick Start (online resource)"), hints.end());
}

TEST_F(MainWindowTest, ThePopupMenusOfTheSchemaBrowserAndTheTabs) {
    EXPECT_EQ(MenuCaptions(main->ExplorerMenu()),
              (std::vector<std::string>{"Open", "-", "Configure environment for debug this routine", "-",
                                        "Create procedure...", "Create function...", "-", "Drop", "-",
                                        "Refresh schema"}));
    EXPECT_EQ(MenuCaptions(main->TabsMenu()),
              (std::vector<std::string>{"Close", "-", "Store routine", "-", "Refresh"}));
    EXPECT_EQ(MenuCaptions(MainEditor().ContextMenu()),
              (std::vector<std::string>{"Introduce CURSOR iteration...", "-", "Topic search", "-", "&Undo",
                                        "&Redo", "-", "Cu&t", "&Copy", "&Paste", "Select &All"}));
    main->Action("aRefreshExplorer").Execute();
    application.Idle();
    main->ExplorerMenu().Popup(100, 100);
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible()) {
            menu->grab().save(testsupport::ScreenshotPath("schema-browser-popup-menu.png"));
            menu->close();
        }
    // Tool panels dock beside the work area, never as its tabs.
    docking::TvzDockingControl& work = main->Panel("dcWorkArea");
    for (const auto& [offered, expected] :
         {std::pair{docking::drtInside, docking::drtNone},
          std::pair{docking::drtInsideBefore, docking::drtNone},
          std::pair{docking::drtBottom, docking::drtBottom}, std::pair{docking::drtLeft, docking::drtLeft}}) {
        docking::TvzDockingRegionType region = offered;
        work.DockZone(&main->Panel("dcOutput"), {10, 10}, region);
        EXPECT_EQ(region, expected) << offered;
    }
}

TEST_F(MainExplorerTest, DropAsksThenTheServerAndTheTreeLoseTheRoutine) {
    session->Execute("CREATE PROCEDURE `" + procedure + "`()\nBEGIN\n  SET @a = 1;\nEND");
    SelectRoutine(procedure);
    main->Action("aOpenSource").Execute();
    ASSERT_EQ(main->TabCount(), 2);
    const std::string question =
        "Do you really want to drop the procedure '" + settings.database + "." + procedure + "'?";
    std::vector<std::string> asked;
    ui::TModalResult answer = ui::mrNo;
    const ui::TDialogAnswers answers([&](const ui::TMessageRequest& request) {
        asked.push_back(request.text);
        return answer;
    });
    main->Action("aDropRoutine").Execute();
    EXPECT_EQ(asked, std::vector<std::string>{question});
    EXPECT_TRUE(ExistsOnServer(procedure)) << "No keeps it";

    answer = ui::mrYes;
    main->Action("aDropRoutine").Execute();
    EXPECT_FALSE(ExistsOnServer(procedure));
    EXPECT_EQ(main->TabCount(), 1) << "its tab goes without a question";
    TSchemaItemData item;
    main->SchemaBrowser().GetSelectedItem(item);
    EXPECT_NE(item.name, settings.database + "." + procedure) << "the node is gone";
    EXPECT_EQ(asked.size(), 2u);
}

// The routine commands follow the node the schema browser has selected: a database node offers none
// of them. A run leaves no room for configuring another, nor for storing, refreshing, closing or
// dropping a routine, which would change what the run executes under it.
TEST_F(MainExplorerTest, TheRoutineCommandsFollowTheSelectedNodeAndTheRun) {
    session->Execute("CREATE PROCEDURE `" + procedure + "`()\nBEGIN\n  SET @a = 1;\nEND");
    const auto states = [&](std::initializer_list<const char*> names) {
        std::map<std::string, bool> enabled;
        for (const char* name : names) {
            main->Action(name).Update();
            enabled[name] = main->Action(name).Enabled();
        }
        return enabled;
    };
    const auto explorerStates = [&] {
        return states({"aOpenSource", "aDropRoutine", "aGenerateDebugScript"});
    };
    const auto tabStates = [&] {
        return states({"aCloseTab", "aStoreToServer", "aStoreAllToServer", "aRefreshFromServer"});
    };
    const auto all = [](bool on) {
        return std::map<std::string, bool>{
            {"aDropRoutine", on}, {"aGenerateDebugScript", on}, {"aOpenSource", on}};
    };
    main->Action("aRefreshExplorer").Execute();
    lazytree::TLazyTreeModel& model = main->SchemaBrowser().tvObjects->Tree();
    model.SetFocusedNode(model.RootNode()->FirstChild);
    EXPECT_EQ(explorerStates(), all(false));
    std::vector<std::string> asked;
    const ui::TDialogAnswers answers([&](const ui::TMessageRequest& request) {
        asked.push_back(request.text);
        return ui::mrYes;
    });
    main->Action("aDropRoutine").Execute();
    main->Action("aGenerateDebugScript").Execute();
    EXPECT_TRUE(asked.empty()) << "nothing asked, nothing changed";

    SelectRoutine(procedure);
    EXPECT_EQ(explorerStates(), all(true));
    main->Action("aOpenSource").Execute();
    main->ActiveEditor()->SetModified(true);
    const std::map<std::string, bool> tabsFree{{"aCloseTab", true},
                                               {"aRefreshFromServer", true},
                                               {"aStoreAllToServer", true},
                                               {"aStoreToServer", true}};
    EXPECT_EQ(tabStates(), tabsFree);

    TypeMainBlock(kLoop);
    MainEditor().TextEditor().SetCaretPos(0, 4);
    main->CodeEditors().SetActivePageIndex(0);
    Execute("aRunToCursor");
    ASSERT_TRUE(main->Veltrane().IsRunning());
    main->CodeEditors().SetActivePageIndex(1);
    EXPECT_EQ(explorerStates(),
              (std::map<std::string, bool>{
                  {"aDropRoutine", false}, {"aGenerateDebugScript", false}, {"aOpenSource", true}}));
    EXPECT_EQ(tabStates(), (std::map<std::string, bool>{{"aCloseTab", false},
                                                        {"aRefreshFromServer", false},
                                                        {"aStoreAllToServer", false},
                                                        {"aStoreToServer", false}}));
    ui::TPageControl& tabs = main->CodeEditors();
    const ui::TRect tab = tabs.TabRect(1);
    tabs.OnMouseDown(&tabs, ui::mbMiddle, {}, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
    EXPECT_EQ(main->TabCount(), 2) << "a middle click closes no tab during the run";
    EXPECT_TRUE(asked.empty());

    main->Action("aReset").Execute();
    EXPECT_EQ(tabStates(), tabsFree);
    main->ActiveEditor()->SetModified(false);
}

// Each status message belongs to what set it: it goes once that routine's text changes, its tab
// closes or its routine is dropped. The caret panel follows a new routine's tab before it has the
// keyboard.
TEST_F(MainExplorerTest, TheStatusMessageGoesOnceItNoLongerHolds) {
    const auto message = [&] {
        application.Idle();
        return main->StatusBar().Texts().Panel(spMessage).text;
    };
    std::vector<std::string> boxes;
    const ui::TDialogAnswers answers([&](const ui::TMessageRequest& request) {
        boxes.push_back(request.text);
        return ui::mrYes;
    });
    TypeMainBlock(u"BEGIN\n  SELEC 1;\nEND");
    EXPECT_ANY_THROW(main->Action("aCompile").Execute());
    EXPECT_THAT(message(),
                ::testing::StartsWith(" <Main> not compiled: You have an error in your syntax near "
                                      "'SELEC' at line 2"));
    main->Widget()->grab().save(testsupport::ScreenshotPath("main-compile-error.png"));
    TypeMainBlock(u"BEGIN\n  SELECT 1;\nEND");
    EXPECT_EQ(message(), "") << "the error was undone";
    main->Action("aCompile").Execute();
    EXPECT_EQ(message(), " Compiled without errors ");
    MainEditor().TextEditor().SetCaretPos(0, 1);
    EXPECT_EQ(message(), " Compiled without errors ") << "a caret move changes nothing";
    TypeMainBlock(u"BEGIN\n  SELECT 2;\nEND");
    EXPECT_EQ(message(), "");

    session->Execute("CREATE PROCEDURE `" + procedure + "`()\nBEGIN\n  SET @a = 1;\nEND");
    SelectRoutine(procedure);
    main->Action("aOpenSource").Execute();
    TfrmCodeEditor& editor = *main->ActiveEditor();
    const std::u16string header = u"CREATE PROCEDURE `" + rtl::Utf8ToUtf16(procedure) + u"`()\r\nBEGIN\r\n  ";
    const auto store = [&](std::u16string_view body) {
        editor.SetText(header + std::u16string(body) + u"\r\nEND");
        try {
            main->Action("aStoreToServer").Execute();
        } catch (const std::exception& error) {
            boxes.push_back(error.what());
        }
    };
    store(u"SET @a = 2;");
    EXPECT_THAT(message(),
                ::testing::AllOf(::testing::HasSubstr(procedure), ::testing::EndsWith(" stored ")));
    boxes.clear();
    store(u"SELEC 1;");
    EXPECT_FALSE(boxes.empty()) << "the store failed";
    EXPECT_EQ(message(), "") << "no longer stored as shown";
    store(u"SET @a = 3;");
    EXPECT_THAT(message(), ::testing::EndsWith(" stored "));
    main->Action("aDropRoutine").Execute();
    EXPECT_FALSE(ExistsOnServer(procedure));
    EXPECT_EQ(message(), "") << "dropped";

    ui::PostCall(this, [this] {
        for (int i = 0; i < ui::Screen->FormCount(); ++i)
            if (auto* dialog = dynamic_cast<widecontrols::TWideInputQueryForm*>(ui::Screen->Forms(i))) {
                dialog->Edit().SetWideText(rtl::Utf8ToUtf16(procedure));
                dialog->SetModalResult(ui::mrOk);
            }
    });
    main->Action("aCreateProcedure").Execute();
    ASSERT_EQ(main->TabCount(), 2);
    EXPECT_EQ(main->StatusBar().Texts().Panel(spCaret).text, "  3:  1  ") << "the body's empty line";
    main->ActiveEditor()->SetModified(false);
}

// A misspelt first word is where the main block's syntax error is, with or without a block around it.
TEST_F(MainExplorerTest, AMisspeltFirstWordIsTheMainBlocksError) {
    for (const std::u16string_view text :
         {u"SELEC 42;", u"BEGIN\n  SELEC 42;\nEND", u"SELEC 42;\nSELECT 1;"}) {
        TypeMainBlock(text);
        EXPECT_ANY_THROW(main->Action("aCompile").Execute());
        application.Idle();
        EXPECT_THAT(main->StatusBar().Texts().Panel(spMessage).text,
                    ::testing::HasSubstr("You have an error in your syntax near 'SELEC' at line"))
            << rtl::Utf16ToUtf8(text);
    }
}

// An edit the user chose not to store goes with its tab: the script debugs the server's routine.
TEST_F(MainExplorerTest, ConfigureEnvironmentDropsAnEditThatWasNotStored) {
    session->Execute("CREATE PROCEDURE `" + procedure + "`()\nBEGIN\n  SET @a = 1;\nEND");
    SelectRoutine(procedure);
    main->Action("aOpenSource").Execute();
    TfrmCodeEditor& editor = *main->ActiveEditor();
    const std::u16string serverText = editor.GetText();
    editor.SetText(u"CREATE PROCEDURE `" + rtl::Utf8ToUtf16(procedure) +
                   u"`()\r\nBEGIN\r\n  SET @a = 2;\r\nEND");
    const ui::TDialogAnswers answers([](const ui::TMessageRequest& request) {
        return request.text.rfind("Store the changes", 0) == 0 ? ui::mrNo : ui::mrYes;
    });
    main->Action("aGenerateDebugScript").Execute();
    ASSERT_EQ(main->TabCount(), 2);
    EXPECT_EQ(main->EditorOfTab(1)->GetText(), serverText);
    EXPECT_EQ(session->Scalar(
                  "SELECT ROUTINE_DEFINITION FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = '" +
                  settings.database + "' AND ROUTINE_NAME = '" + procedure + "'"),
              "BEGIN\n  SET @a = 1;\nEND")
        << "nothing stored";
}

// A close that a later tab cancels leaves every tab as it was: the breakpoints of one answered No stay
// with its edits, and go back to the server's lines only when the close happens.
TEST_F(MainExplorerTest, ACloseCancelledAtALaterTabLeavesTheEarlierTabsBreakpointsWithItsEdits) {
    session->Execute("CREATE PROCEDURE `" + procedure + "`()\nBEGIN\n  SET @a = 1;\n  SET @a = 2;\nEND");
    session->Execute("CREATE FUNCTION `" + function + "`() RETURNS INT\nRETURN 1");
    SelectRoutine(procedure);
    main->Action("aOpenSource").Execute();
    TfrmCodeEditor& edited = *main->ActiveEditor();
    edited.ToggleBreakpoint(4);
    edited.TextEditor().SetCaretPos(0, 3);
    QTest::keyClick(edited.TextEditor().Editor().Widget(), Qt::Key_Return);
    QTest::keyClick(edited.TextEditor().Editor().Widget(), Qt::Key_Return);
    const auto breakpointLine = [&] {
        return main->Veltrane().BreakPoints().Count() == 1 ? main->Veltrane().BreakPoints().Items(0).Line()
                                                           : 0;
    };
    ASSERT_EQ(breakpointLine(), 6);
    SelectRoutine(function);
    main->Action("aOpenSource").Execute();
    main->ActiveEditor()->SetModified(true);
    std::vector<ui::TModalResult> replies{ui::mrNo, ui::mrCancel};
    const ui::TDialogAnswers answers([&](const ui::TMessageRequest&) {
        const ui::TModalResult reply = replies.empty() ? ui::mrCancel : replies.front();
        if (!replies.empty()) replies.erase(replies.begin());
        return reply;
    });
    EXPECT_FALSE(main->CloseQuery());
    EXPECT_EQ(breakpointLine(), 6) << "the edits stay, and so do their breakpoints";
    EXPECT_TRUE(edited.GetModified());

    replies = {ui::mrNo, ui::mrNo};
    EXPECT_TRUE(main->CloseQuery());
    EXPECT_EQ(breakpointLine(), 4) << "the edits go: back to the server's line";
    for (int i = 1; i < main->TabCount(); ++i)
        main->EditorOfTab(i)->SetModified(false);
}

// Closing a modified routine's tab keeps it, with the user's text, whenever the store does not
// happen: declined at the compile error or refused by the server.
TEST_F(MainExplorerTest, ClosingKeepsTheTabAndItsEditsUnlessTheStoreHappens) {
    session->Execute("CREATE PROCEDURE `" + procedure + "`()\nBEGIN\n  SET @a = 1;\nEND");
    SelectRoutine(procedure);
    const std::u16string header = u"CREATE PROCEDURE `" + rtl::Utf8ToUtf16(procedure) + u"`()\r\nBEGIN\r\n";
    const std::u16string broken = header + u"  SET @a = ;\r\nEND";
    const std::u16string sound = header + u"  SET @a = 3;\r\nEND";
    struct Case {
        const char* name;
        std::u16string text;
        ui::TModalResult storeAnyway;
        const char* error;
        bool closes;
    };
    const Case cases[] = {
        {"store declined at the compile error", broken, ui::mrNo, "no error", false},
        {"store refused by the server", broken, ui::mrYes, "syntax", false},
        {"store done", sound, ui::mrYes, "no error", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (main->TabCount() < 2) main->Action("aOpenSource").Execute();
        ASSERT_EQ(main->TabCount(), 2);
        main->ActiveEditor()->SetText(c.text);
        main->ActiveEditor()->SetModified(true);
        const ui::TDialogAnswers answers([&](const ui::TMessageRequest& request) {
            return request.text.find("Store anyway?") != std::string::npos ? c.storeAnyway : ui::mrYes;
        });
        const std::string error = testsupport::ErrorMessageOf([&] { main->Action("aCloseTab").Execute(); });
        EXPECT_THAT(error, testing::HasSubstr(c.error));
        if (c.closes) {
            EXPECT_EQ(main->TabCount(), 1);
            continue;
        }
        ASSERT_EQ(main->TabCount(), 2);
        EXPECT_EQ(main->ActiveEditor()->GetText(), c.text + u"\r\n");
        EXPECT_TRUE(main->ActiveEditor()->GetModified());
    }
    EXPECT_NE(session
                  ->Scalar("SELECT ROUTINE_DEFINITION FROM information_schema.ROUTINES WHERE "
                           "ROUTINE_SCHEMA = '" +
                           settings.database + "' AND ROUTINE_NAME = '" + procedure + "'")
                  .find("SET @a = 3"),
              std::string::npos);
}

// A right click on a tab makes it the tab the menu's commands act on.
// The saved active tab names a place in the saved list of tabs: when a routine before it is gone,
// the place means nothing and the main block comes to the front.
TEST_F(MainExplorerTest, ASessionWhoseActiveTabIsGoneOpensOnTheMainBlock) {
    session->Execute("CREATE PROCEDURE `" + procedure + "`()\nBEGIN\n  SET @a = 1;\nEND");
    session->Execute("CREATE FUNCTION `" + function + "`() RETURNS INT RETURN 1");
    SelectRoutine(function);
    main->Action("aOpenSource").Execute();
    SelectRoutine(procedure);
    main->Action("aOpenSource").Execute();
    ASSERT_EQ(main->TabCount(), 3);
    ASSERT_EQ(main->CodeEditors().ActivePageIndex(), 2);

    ReopenMainWindow();
    EXPECT_EQ(main->TabCount(), 3);
    EXPECT_EQ(main->CodeEditors().ActivePageIndex(), 2) << "the saved tab while all are there";

    session->Execute("DROP FUNCTION `" + function + "`");
    ReopenMainWindow();
    EXPECT_EQ(main->TabCount(), 2);
    EXPECT_EQ(main->CodeEditors().ActivePageIndex(), 0);
}

TEST_F(MainExplorerTest, ARightClickOnATabActivatesItAndOpensTheTabsMenu) {
    session->Execute("CREATE PROCEDURE `" + procedure + "`()\nBEGIN\n  SET @a = 1;\nEND");
    SelectRoutine(procedure);
    main->Action("aOpenSource").Execute();
    ui::TPageControl& tabs = main->CodeEditors();
    tabs.SetActivePageIndex(0);
    bool shown = false;
    main->TabsMenu().OnPopup = [&](ui::TObject*) { shown = true; };
    const ui::TRect tab = tabs.TabRect(1);
    tabs.OnMouseDown(&tabs, ui::mbRight, {}, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
    EXPECT_EQ(tabs.ActivePageIndex(), 1);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(main->Action("aCloseTab").Enabled()) << "the routine's tab may close";
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible()) menu->close();
}

// The caret panel shows an editor the user can type in: never the caret of the SQL window once it
// closed, nor that of a tab Drop closed.
TEST_F(MainExplorerTest, TheCaretPanelLeavesAClosedWindowsAndADroppedTabsCaret) {
    const auto caret = [&] { return main->StatusBar().Texts().Panel(spCaret).text; };
    const ui::TDialogAnswers answers([](const ui::TMessageRequest&) { return ui::mrYes; });
    main->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main->Widget()));
    QTest::qWait(150); // the main block's editor takes the keys
    TypeMainBlock(u"BEGIN\n  SELECT 1;\nEND");
    MainEditor().TextEditor().SetCaretPos(0, 1);
    MainEditor().FocusEditor();
    uitest::ProcessEvents();
    ASSERT_EQ(caret(), "  1:  1  ");

    main->ShowToolWindow(6);
    TfrmTextEditor& sql = main->SQLWindow().TextEditor();
    ASSERT_TRUE(QTest::qWaitForWindowActive(ui::GetParentForm(&sql.Editor())->Widget()));
    sql.SetText(u"SELECT 1;\nSELECT 22;");
    sql.SetCaretPos(4, 2);
    uitest::ProcessEvents();
    ASSERT_EQ(caret(), "  2:  5  ");
    ui::GetParentForm(&main->Panel("dcSQL"))->Close();
    uitest::ProcessEvents();
    EXPECT_EQ(caret(), "  1:  1  ") << "the SQL window closed";

    session->Execute("CREATE PROCEDURE `" + procedure + "`()\nBEGIN\n  SET @a = 1;\nEND");
    SelectRoutine(procedure);
    main->Action("aOpenSource").Execute();
    main->ActiveEditor()->TextEditor().SetCaretPos(4, 3);
    uitest::ProcessEvents();
    ASSERT_EQ(caret(), "  3:  5  ");
    main->Action("aDropRoutine").Execute();
    ASSERT_EQ(main->TabCount(), 1);
    EXPECT_EQ(caret(), "  1:  1  ") << "the dropped routine's tab closed";
}

// A tab clicked is a routine to type in, also when the keyboard was in a tool window.
TEST_F(MainExplorerTest, ALeftClickOnATabGivesItsEditorTheKeys) {
    session->Execute("CREATE PROCEDURE `" + procedure + "`()\nBEGIN\n  SET @a = 1;\nEND");
    SelectRoutine(procedure);
    main->Action("aOpenSource").Execute();
    main->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main->Widget()));
    // The opened tab's editor takes the keyboard once its window is active: let that settle first.
    QTest::qWait(250);
    ui::TPageControl& tabs = main->CodeEditors();
    for (const int tab : {0, 1, 1}) {
        main->SchemaBrowser().tvObjects->SetFocus();
        uitest::ProcessEvents();
        ASSERT_TRUE(main->SchemaBrowser().tvObjects->Focused());
        const ui::TRect rect = tabs.TabRect(tab);
        tabs.Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON,
                     ui::MakeLParam((rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2));
        QTest::qWait(250);
        EXPECT_EQ(tabs.ActivePageIndex(), tab);
        EXPECT_TRUE(main->EditorOfTab(tab)->EditorFocused()) << "tab " << tab << " (the active one again)";
    }
}

// The server gone while the run is paused at a CALL, Step into meets the lost connection: no tab takes
// another text or counts as changed, and no routine of the program another text than the server's;
// with the server back, Run stops at the CALL again and Step into steps into the server's routine.
TEST_F(MainExplorerTest, ALostConnectionAtAStepIntoLeavesEveryTabAsItWasAndTheNextStepGoesIn) {
    session->Execute("CREATE PROCEDURE `" + procedure +
                     "`(IN who VARCHAR(40), OUT total INT)\nBEGIN\n  SET total = CHAR_LENGTH(who);\nEND");
    const std::u16string block =
        u"BEGIN\n  DECLARE t INT;\n  CALL " + rtl::Utf8ToUtf16(procedure) + u"('Ada', t);\n  SELECT t;\nEND";
    testsupport::TcpRelay relay(settings.port);
    ASSERT_NO_FATAL_FAILURE(PauseThroughRelay(relay, block, 3));
    std::vector<std::string> boxes;
    const ui::TDialogAnswers answers([&](const ui::TMessageRequest& request) {
        boxes.push_back(request.text);
        return ui::mrOk;
    });
    const auto tabsAsTheyWere = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(core::WideTrimRightUnicode(MainEditor().GetText()), core::NormalizeLineBreaks(block));
        for (int i = 1; i < main->TabCount(); ++i) {
            TfrmCodeEditor& editor = *main->EditorOfTab(i);
            EXPECT_FALSE(editor.GetModified()) << i;
            EXPECT_THAT(rtl::Utf16ToUtf8(editor.GetText()), ::testing::StartsWith("CREATE ")) << i;
        }
        for (int i = 0; i < main->Veltrane().Program().ProcedureCount(); ++i)
            EXPECT_THAT(rtl::Utf16ToUtf8(main->Veltrane().Program().Procedures(i).Text()),
                        ::testing::StartsWith("CREATE "));
        EXPECT_FALSE(main->Action("aStoreAllToServer").Enabled());
    };

    relay.Stop();
    main->Action("aStepInto").Execute();
    engine::PumpUntil([&] { return !main->Veltrane().IsRunning(); });
    application.Idle();
    ServeUntil([&] { return boxes.size() > 1; }, std::chrono::seconds(20));
    ASSERT_EQ(boxes.size(), 2u) << "the loss, then the failed attempt to connect again";
    application.Idle();
    tabsAsTheyWere("the server gone");

    relay.Start();
    MainEditor().TextEditor().SetCaretPos(0, 3);
    Execute("aRunToCursor");
    ASSERT_TRUE(main->Veltrane().IsRunning());
    Execute("aStepInto");
    EXPECT_EQ(boxes.size(), 2u) << boxes.back();
    engine::TRoutine* current = main->Veltrane().CurrentRoutine();
    ASSERT_TRUE(current);
    EXPECT_EQ(main->Veltrane().Program().RoutineDisplayName(*current), procedure);
    EXPECT_EQ(current->Block()->SymbolCount(), 2);
    EXPECT_EQ(&main->ActiveEditor()->Routine(), current);
    tabsAsTheyWere("stepped in");
}

// After a run that stopped in a procedure, its tab stays in front with the keyboard: the main block
// typed again goes into that tab. Run refuses that text as the procedure's, at its tab, and starts
// nothing, where it used to compile it as a procedure without parameters whose every call failed
// ("expected 0, got 2"); once the tab has the server's text again, the run steps into the procedure.
TEST_F(MainExplorerTest, TheMainBlockTypedIntoAProceduresTabIsNoTextOfThatProcedure) {
    session->Execute("CREATE PROCEDURE `" + procedure +
                     "`(IN who VARCHAR(40), OUT total INT)\nBEGIN\n  SET total = CHAR_LENGTH(who);\nEND");
    const std::u16string block =
        u"BEGIN\n  DECLARE t INT;\n  CALL " + rtl::Utf8ToUtf16(procedure) + u"('Ada', t);\n  SELECT t;\nEND";
    // Yes to refresh the tab from the server; a failure leaves its edits, which closing throws away.
    const ui::TDialogAnswers answers([](const ui::TMessageRequest& request) {
        return request.text.starts_with("Store the changes") ? ui::mrNo : ui::mrYes;
    });
    const rtl::ScopeExit close([&] {
        if (main->Veltrane().IsRunning()) main->Veltrane().Stop(true);
        main->Close();
        delete main;
        main = nullptr;
    });
    TypeMainBlock(block);
    MainEditor().ToggleBreakpoint(3);
    Execute("aRun");
    Execute("aStepInto");
    ASSERT_EQ(main->TabCount(), 2);
    Execute("aRun");
    engine::PumpUntil([&] { return !main->Veltrane().IsRunning(); });
    application.Idle();
    ASSERT_EQ(main->CodeEditors().ActivePageIndex(), 1) << "the tab of the last stop";

    TfrmTextEditor& typedInto = main->ActiveEditor()->TextEditor();
    typedInto.SelectRange(0, static_cast<int>(typedInto.GetText().size()));
    typedInto.SetSelectedText(core::NormalizeLineBreaks(block));
    typedInto.SetCaretPos(0, 3);
    main->Action("aToggleBreakPoint").Execute();
    EXPECT_EQ(testsupport::ErrorMessageOf([&] { main->Action("aRun").Execute(); }),
              "Invalid header, expected procedure");
    ASSERT_FALSE(main->Veltrane().IsRunning());
    EXPECT_EQ(main->CodeEditors().ActivePageIndex(), 1);
    EXPECT_EQ(main->StatusBar().Texts().Panel(spMessage).text,
              " " + procedure + " not compiled: Invalid header, expected procedure ");

    Execute("aRefreshFromServer");
    EXPECT_FALSE(main->ActiveEditor()->GetModified());
    Execute("aRun");
    ASSERT_TRUE(main->Veltrane().IsRunning());
    Execute("aStepInto");
    engine::TRoutine* current = main->Veltrane().CurrentRoutine();
    ASSERT_TRUE(current);
    EXPECT_EQ(main->Veltrane().Program().RoutineDisplayName(*current), procedure);
    EXPECT_EQ(current->Block()->SymbolCount(), 2);
}

TEST_F(MainExplorerTest, ConfigureEnvironmentWritesTheScriptAndOneBreakpoint) {
    session->Execute("CREATE FUNCTION `" + function + "`() RETURNS INT\nBEGIN\n  RETURN 7;\nEND");
    session->Execute("CREATE PROCEDURE `" + procedure + "`(IN a INT)\nBEGIN\n  SET @a = a;\nEND");
    main->Veltrane().BreakPoints().Add("`elsewhere`.`p`", 1, 3);
    std::vector<std::string> shown;
    const ui::TDialogAnswers answers([&](const ui::TMessageRequest& request) {
        shown.push_back(request.text);
        return ui::mrYes;
    });
    SelectRoutine(function);
    main->Action("aGenerateDebugScript").Execute();
    const std::string qualified = "`" + settings.database + "`.`" + function + "`";
    EXPECT_EQ(MainEditor().GetText(), rtl::Utf8ToUtf16("BEGIN\r\n  SET @result = " + qualified +
                                                       "();\r\n  SELECT @result;\r\nEND\r\n"));
    ASSERT_EQ(main->Veltrane().BreakPoints().Count(), 1);
    EXPECT_EQ(main->Veltrane().BreakPoints().Items(0).RoutineName(), qualified);
    EXPECT_EQ(main->Veltrane().BreakPoints().Items(0).Line(), 2) << "RETURN, counted from 0";
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].substr(0, shown[0].find('\r')), "Do you really want to configure environment?");
    EXPECT_NE(shown[0].find("every breakpoint is removed"), std::string::npos);
    EXPECT_EQ(shown[1],
              "The environment has been configured successfully. Press Run(F9) to start debugging.");
    EXPECT_EQ(main->CodeEditors().ActivePageIndex(), 1) << "the function's tab stays active";

    // A routine with an input leaves the main block active for its value; the earlier tab goes.
    SelectRoutine(procedure);
    main->Action("aGenerateDebugScript").Execute();
    EXPECT_EQ(shown.back(), "The environment has been configured successfully. Please specify input "
                            "parameter values and press Run(F9) to start debugging.");
    EXPECT_EQ(main->TabCount(), 2);
    EXPECT_EQ(main->CodeEditors().ActivePageIndex(), 0);
    EXPECT_EQ(main->Veltrane().BreakPoints().Count(), 1);
    main->Widget()->grab().toImage().save(
        testsupport::ScreenshotPath("main-window-configured-environment.png"));
}

// Two processes on one settings file: the window that closes last asks before it overwrites the
// session another process saved after this window loaded it; No keeps the other's work.
TEST_F(MainWindowTest, ClosingAsksBeforeReplacingASessionAnotherProcessSavedMeanwhile) {
    const std::string description = main->Connection()->GetDescription();
    for (const bool replace : {false, true}) {
        TypeMainBlock(u"BEGIN SELECT 'this window'; END");
        rtl::TSettings otherProcess;
        engine::TBreakPoints none;
        SaveSession(otherProcess, description, {u"BEGIN SELECT 'the other window'; END", "", {}, 0, u""},
                    none);
        std::vector<std::string> asked;
        {
            const ui::TDialogAnswers answers([&](const ui::TMessageRequest& request) {
                asked.push_back(request.text);
                return replace ? ui::mrYes : ui::mrNo;
            });
            ReopenMainWindow();
        }
        ASSERT_EQ(asked.size(), 1u) << replace;
        EXPECT_THAT(asked.front(), testing::HasSubstr("Another window saved the session of " + description));
        EXPECT_EQ(MainEditor().GetText(), replace ? u"BEGIN SELECT 'this window'; END\r\n"
                                                  : u"BEGIN SELECT 'the other window'; END\r\n");
    }
    // Nobody saved in between: no question.
    const ui::TDialogAnswers none([](const ui::TMessageRequest& request) -> ui::TModalResult {
        ADD_FAILURE() << request.text;
        return ui::mrNo;
    });
    ReopenMainWindow();
}

// From a tool panel (the watch list after Add watch), the Search menu's commands go to the
// routine's tab, by their keys as by the menu, and the tab takes the keyboard.
TEST_F(MainWindowTest, SearchCommandsFromAToolPanelWorkInTheRoutinesTab) {
    TypeMainBlock(u"BEGIN\n  SELECT 1;\n  SELECT 2;\nEND");
    main->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main->Widget()));
    QTest::qWait(150);
    MainEditor().TextEditor().SetCaretPos(0, 1);
    const TLastSearch saved = std::exchange(LastSearch(), TLastSearch{u"SELECT", u"", false, false});
    const rtl::ScopeExit restore([&] { LastSearch() = saved; });
    ui::TWinControl& watches = *main->WatchList().lvWatches;
    main->ShowToolWindow(2);
    uitest::ProcessEvents();
    ASSERT_TRUE(watches.Focused());
    QTest::keyClick(watches.Widget(), Qt::Key_F3);
    uitest::ProcessEvents();
    EXPECT_EQ(MainEditor().TextEditor().GetCaretLine(), 2) << "the key";
    EXPECT_EQ(MainEditor().TextEditor().GetSelectedText(), u"SELECT");
    EXPECT_TRUE(MainEditor().TextEditor().Editor().Focused());

    main->ShowToolWindow(2);
    uitest::ProcessEvents();
    ASSERT_TRUE(watches.Focused());
    main->Action("aSearchAgain").Execute();
    EXPECT_EQ(MainEditor().TextEditor().GetCaretLine(), 3) << "the menu";
}

// At a stop, each debugging command's key acts at its first press wherever the keyboard is: in the
// routine's editor and in every panel, the watch list just clicked on a row too (where F2 alone
// edits the row in place).
TEST_F(MainWindowTest, TheDebuggingKeysActAtTheFirstPressFromEveryPanel) {
    TypeMainBlock(kLoop);
    MainEditor().TextEditor().SetCaretPos(0, 4);
    Execute("aRunToCursor");
    ASSERT_TRUE(main->Veltrane().IsRunning());
    main->WatchList().AddWatch(u"i");
    // As in the program, whose floating tool windows (SQL, Monitor) take the main window's keys.
    application.SetMainForm(main);
    main->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main->Widget()));
    struct TKey {
        const char* action;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const TKey keys[] = {{"aRun", Qt::Key_F9, {}},
                         {"aStepInto", Qt::Key_F7, {}},
                         {"aStepOver", Qt::Key_F8, {}},
                         {"aRunToCursor", Qt::Key_F4, {}},
                         {"aReset", Qt::Key_F2, Qt::ControlModifier},
                         {"aEvaluate", Qt::Key_F7, Qt::ControlModifier},
                         {"aToggleBreakPoint", Qt::Key_F5, {}}};
    // Counted, not run: the session stays at its stop for the next key.
    std::map<std::string, int> executed;
    for (const TKey& key : keys)
        main->Action(key.action).OnExecute = [&executed, name = key.action](ui::TObject*) {
            ++executed[name];
        };
    const auto clickFirstWatch = [&] {
        auto* tree = qobject_cast<QTreeView*>(main->WatchList().lvWatches->Widget());
        ASSERT_TRUE(tree);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualRect(tree->model()->index(0, 0)).center());
    };
    // The routine's editor, then the tool windows by number, the Monitor last.
    for (int place = -1; place <= 7; ++place) {
        for (const TKey& key : keys) {
            if (place < 0)
                MainEditor().FocusEditor();
            else
                main->ShowToolWindow(place);
            uitest::ProcessEvents();
            if (place == 2) clickFirstWatch();
            application.Idle();
            QWidget* focused = QApplication::focusWidget();
            ASSERT_TRUE(focused) << place;
            executed.clear();
            QTest::keyClick(focused, key.key, key.modifiers);
            uitest::ProcessEvents();
            EXPECT_EQ(executed[key.action], 1) << key.action << " from tool window " << place;
        }
    }
}

// Stopped in a routine, the user edits it: the execution line moves with its text when a line goes
// in above it, and Ctrl+S, which the session keeps off, says why in the status bar.
TEST_F(MainExplorerTest, EditingTheRoutineAtAStopMovesTheExecutionLineAndTellsWhyItIsNotStored) {
    session->Execute("CREATE PROCEDURE `" + procedure + "`()\nBEGIN\n  SET @a = 1;\n  SET @a = 2;\nEND");
    SelectRoutine(procedure);
    main->Action("aOpenSource").Execute();
    TfrmCodeEditor& routine = *main->ActiveEditor();
    routine.ToggleBreakpoint(4);
    TypeMainBlock(u"BEGIN\n  CALL `" + rtl::Utf8ToUtf16(procedure) + u"`();\nEND");
    Execute("aRun");
    ASSERT_TRUE(main->Veltrane().IsRunning());
    ASSERT_EQ(main->ActiveEditor(), &routine);
    ASSERT_NE(routine.GetLineFlags(4) & dlfCurrentLine, 0);

    routine.TextEditor().SetCaretPos(0, 3);
    QTest::keyClick(routine.TextEditor().Editor().Widget(), Qt::Key_Return);
    application.Idle();
    EXPECT_EQ(routine.GetLineFlags(4) & dlfCurrentLine, 0);
    EXPECT_NE(routine.GetLineFlags(5) & dlfCurrentLine, 0) << "the line moved down with its text";

    ASSERT_FALSE(main->Action("aStoreToServer").Enabled());
    routine.FocusEditor();
    QTest::keyClick(routine.TextEditor().Editor().Widget(), Qt::Key_S, Qt::ControlModifier);
    application.Idle();
    EXPECT_THAT(main->StatusBar().Texts().Panel(spMessage).text,
                testing::HasSubstr("cannot be stored during a debugging session"));
    Execute("aReset");
    routine.SetModified(false);
}

// Over the main window, whose menus take Alt and a letter, the replace dialog's labels keep theirs:
// the replacement typed after Alt+I lands in its own box, and Alt+N goes back to the search text.
TEST_F(MainWindowTest, TheReplaceDialogsAcceleratorsMoveTheFocusOverTheMainWindow) {
    TypeMainBlock(u"BEGIN\n  SELECT 1;\nEND");
    main->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main->Widget()));
    MainEditor().FocusEditor();
    std::vector<std::string> focused;
    const ui::TDialogAnswers answers(nullptr, [&](ui::TCustomForm& dialog) {
        auto* replace = dynamic_cast<TfmReplaceText*>(&dialog);
        ASSERT_TRUE(replace);
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.Widget()));
        replace->edFind->SetFocus();
        uitest::ProcessEvents();
        for (const Qt::Key key : {Qt::Key_I, Qt::Key_N}) {
            QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
            uitest::ProcessEvents();
            focused.push_back(replace->edReplace->Focused() ? "replacement"
                              : replace->edFind->Focused()  ? "search text"
                                                            : "elsewhere");
        }
    });
    main->Action("aReplace").Execute();
    EXPECT_EQ(focused, (std::vector<std::string>{"replacement", "search text"}));
}

} // namespace
} // namespace app
