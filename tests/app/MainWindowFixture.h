// The main window over the test server, offscreen, and the schema browser's routines driven through
// its actions.
#pragma once

#include "app/adapter/uDBAMyDataConnection.h"
#include "app/common/duVeltraneCommon.h"
#include "app/editors/fruCodeEditor.h"
#include "app/editors/fruTextEditor.h"
#include "app/shell/fuMain.h"
#include "app/shell/uStatusBar.h"
#include "app/views/fruSchemaBrowser.h"
#include "engine/debugger/uVeltrane.h"
#include "engine/DebugThreadTestSupport.h"
#include "lazytree/trees/LazyStringTree.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/controls/Actions.h"
#include "platform/ui/windows/Application.h"
#include "support/MariaDBConnection.h"
#include "support/TcpRelay.h"
#include "support/TestServer.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

namespace app {

// Opens one main window per test, with a settings file of its own. A test may close, delete and
// reopen the window, but must leave `main` either pointing to a live window or null, because
// TearDown closes and deletes whatever it finds there.
class MainWindowTest : public ::testing::Test {
protected:
    // Runs before the first test object exists, and so before its `application` member is built.
    static void SetUpTestSuite() { uitest::EnsureApplication(); }

    void SetUp() override {
        settings = VELTRANE_REQUIRE_SERVER();
        // The process id keeps test processes running side by side from sharing one file.
        registry =
            std::filesystem::temp_directory_path() / ("veltrane-main-window-" + std::to_string(::getpid()));
        std::filesystem::remove(registry);
        // Set before the window opens, because the window reads its saved session and layout from
        // this store.
        setenv("VELTRANE_REGISTRY", registry.c_str(), 1);
        dmVeltraneCommon = new TdmVeltraneCommon(&application);
        OpenMainWindow();
    }

    // Over the test client's connection unless given another.
    void OpenMainWindow(std::shared_ptr<core::IDBAConnection> connection = nullptr) {
        if (!connection)
            connection = std::make_shared<testsupport::MariaDBConnection>(settings, settings.database);
        connection->Connect();
        GlobalConnection = connection;
        // Overwrites the pointer without freeing the old window, so callers delete that one first.
        main = new TfmMain(&application);
        main->Show();
    }

    // Closing saves the session; the next window over the same connection reads it.
    void ReopenMainWindow() {
        main->Close();
        delete main;
        // Opens over the default test connection, even if the closed window had been given
        // another.
        OpenMainWindow();
    }

    void TearDown() override {
        if (main) {
            // Closing writes the session, so the variable and the file must stay until after it.
            main->Close();
            delete main;
        }
        unsetenv("VELTRANE_REGISTRY");
        std::filesystem::remove(registry);
    }

    // Runs a command as the user would, and returns once the debugger is no longer busy, which is
    // at a stop as well as at the end. A test that needs the end also waits for IsRunning to turn
    // false. The closing Idle brings commands and status bar up to date.
    void Execute(const char* action) {
        ASSERT_TRUE(main->Action(action).Enabled()) << action;
        main->Action(action).Execute();
        engine::PumpUntil([&] { return !main->Veltrane().Busy(); });
        application.Idle();
    }

    TfrmCodeEditor& MainEditor() const { return *main->EditorOfTab(0); }

    // Serves the window's events and the calls queued for it until the condition holds or the time
    // is up.
    static void ServeUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        // Returns the same way on success and on timeout, so callers check the condition
        // afterwards. A condition that is always false makes this a plain wait with the window
        // served.
        while (!condition() && std::chrono::steady_clock::now() < until) {
            uitest::ProcessEvents();
            rtl::CheckSynchronize(10);
        }
    }

    void TypeMainBlock(std::u16string_view text) {
        MainEditor().SetText(text);
        application.Idle();
    }

    // A new window whose connection goes through `relay`, paused at the caret's `line` of `block`.
    void PauseThroughRelay(const testsupport::TcpRelay& relay, std::u16string_view block, int line) {
        main->Close();
        delete main;
        // Only this window goes through the relay; sessions opened from `settings` reach the
        // server directly and survive when the relay stops.
        OpenMainWindow(CreateDBAConnection("127.0.0.1", settings.user, settings.password, settings.database,
                                           static_cast<int>(relay.Port())));
        TypeMainBlock(block);
        MainEditor().TextEditor().SetCaretPos(0, line);
        Execute("aRunToCursor");
        // A fatal failure leaves only this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(main->StatusBar().Texts().Panel(spRunState).text, " Paused ");
    }

    ui::TApplication application;
    testsupport::ServerSettings settings;
    std::filesystem::path registry;
    TfmMain* main = nullptr;
};

// The schema browser's routines, driven through its pop-up menu's actions.
class MainExplorerTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Needs the settings that the base SetUp fills in. Being apart from the window's
        // connection, it can prepare and inspect routines whatever state the window is in.
        session = std::make_unique<testsupport::RawSession>(settings, settings.database);
        DropRoutines();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        // The window goes first, so no run still uses the routines when they are dropped. The
        // session is null if SetUp ended before making it.
        if (session) DropRoutines();
    }
    void DropRoutines() {
        session->Execute("DROP PROCEDURE IF EXISTS `" + procedure + "`; DROP FUNCTION IF EXISTS `" +
                         function + "`");
    }

    // Reads the schema again and focuses the routine in the configured database.
    void SelectRoutine(const std::string& name) {
        // Tests create routines through their own session, which the tree learns of only by a
        // refresh.
        main->Action("aRefreshExplorer").Execute();
        lazytree::TLazyStringTree& tree = *main->SchemaBrowser().tvObjects;
        lazytree::TLazyTreeModel& model = tree.Tree();
        for (auto database = model.RootNode()->FirstChild; database; database = database->NextSibling) {
            model.SetExpanded(database, true);
            for (auto node = database->FirstChild; node; node = node->NextSibling) {
                TSchemaItemData item;
                // Focuses each node in turn and asks the browser what is selected, so a match is
                // already the node the routine commands act on. The name compared is the unquoted
                // form, such as `db1.p1`. Databases without a match are collapsed again.
                model.SetFocusedNode(node);
                main->SchemaBrowser().GetSelectedItem(item);
                if (item.name == settings.database + "." + name) return;
            }
            model.SetExpanded(database, false);
        }
        FAIL() << name << " not in the schema browser";
    }

    bool ExistsOnServer(const std::string& name) {
        return session->Scalar("SELECT COUNT(*) FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = '" +
                               settings.database + "' AND ROUTINE_NAME = '" + name + "'") == "1";
    }

    std::unique_ptr<testsupport::RawSession> session;
    // The process id keeps test processes on one server from dropping each other's routines.
    const std::string procedure = "p_new_" + std::to_string(::getpid());
    const std::string function = "f_env_" + std::to_string(::getpid());
};

} // namespace app
