#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/uDBAConnection.h"
#include "engine/debugger/uDebugMessages.h"
#include "engine/debugger/uVeltrane.h"
#include "engine/DebugThreadTestSupport.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Utf.h"
#include "support/ServerConnection.h"
#include "support/TestServer.h"

namespace engine {
namespace {

using ::testing::ElementsAre;

// The facade over a session of the test server, with the server asked to end the statement in
// progress as the program asks it.
class ResetTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = VELTRANE_REQUIRE_SERVER();
        connection = testsupport::NewServerConnection(settings);
        connection->Connect();
        sessionId = testsupport::SessionIdOf(*connection);
        threadsBefore = ThreadCount();
        veltrane = std::make_unique<TVeltrane>(
            connection, nullptr, nullptr, nullptr, [tick = TimeLimitedTick()](TVeltrane&) { tick(); },
            nullptr);
        veltrane->SetCancelStatement(testsupport::StatementCancelOf(connection, settings));
        veltrane->Messages().AddHandler(core::TEventHandler::Of<&ResetTest::Message>(this));
    }

    void TearDown() override {
        if (!veltrane) return;
        veltrane->Messages().RemoveHandler(core::TEventHandler::Of<&ResetTest::Message>(this));
        veltrane.reset();
    }

    void Message(const std::shared_ptr<core::IEvent>& event) {
        const auto message = std::dynamic_pointer_cast<IDebuggMessageEvent>(event);
        ASSERT_TRUE(message);
        if (message->GetKind() != mkQueryResult) messages.push_back(rtl::Utf16ToUtf8(message->GetText()));
    }

    void CompileMain(const std::string& text) {
        veltrane->MainRoutine().SetText(rtl::Utf8ToUtf16(text));
        veltrane->MainRoutine().Compile();
    }

    bool IsNull(const char16_t* expression) { return connection->Evaluate(expression, true, 0)->IsNull(); }

    // Until the server shows the session in the statement.
    void WaitForStatement(const std::string& fragment) {
        testsupport::RawSession observer(settings);
        const std::string running =
            "SELECT ID FROM information_schema.PROCESSLIST WHERE ID = " + std::to_string(sessionId) +
            " AND INFO LIKE '%" + fragment + "%'";
        PumpUntil([&] {
            if (!observer.Scalar(running).empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return false;
        });
    }

    // A run on the session right after: a request to end the reset's statement that came late would
    // break off its SELECT with an error.
    void ExpectNextRunWorks() {
        messages.clear();
        veltrane->BreakPoints().Clear();
        CompileMain("BEGIN\n  SELECT SLEEP(1.2) INTO @reset_slept;\nEND");
        veltrane->Start(false);
        EXPECT_FALSE(veltrane->IsRunning());
        EXPECT_NO_THROW(veltrane->CheckError());
        EXPECT_THAT(messages, ElementsAre("Debugging started", "Debugging completed"));
        EXPECT_EQ(connection->Evaluate(u"@reset_slept", true, 0)->AsInteger().AsInt64(), 0);
    }

    testsupport::ServerSettings settings;
    std::shared_ptr<core::IDBAConnection> connection;
    unsigned long sessionId = 0;
    std::unique_ptr<TVeltrane> veltrane;
    std::size_t threadsBefore = 0;
    std::vector<std::string> messages;
};

// Reset while the server runs a long statement of the run: the server is asked to end it, and the run
// ends as a reset at once, whatever the statement answers and whatever handler the routine has.
TEST_F(ResetTest, EndsTheStatementTheServerRuns) {
    const struct {
        const char* handler;
        const char* statement;
    } cases[] = {
        {"-- none", "DO SLEEP(30)"},            // ends early without an error
        {"-- none", "SELECT SLEEP(30) INTO i"}, // ends with the interruption error
        {"DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET @reset_handled = 1",
         "SELECT SLEEP(30) INTO i"}, // which no handler takes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.handler) + " / " + c.statement);
        messages.clear();
        connection->ExecSQL("SET @reset_handled = NULL, @reset_after = NULL");
        CompileMain(
            rtl::Format("BEGIN\n  DECLARE i INT DEFAULT 0;\n  %s;\n  %s;\n  SET @reset_after = 1;\nEND",
                        c.handler, c.statement));
        veltrane->BreakPoints().Clear();
        veltrane->BreakPoints().Add("", rkAnonymousBlock, 4);
        veltrane->Start(false);
        ASSERT_EQ(veltrane->CurrentLine(), 4);
        veltrane->Run();
        WaitForStatement("SLEEP(30)");
        ASSERT_TRUE(veltrane->Busy());

        const auto begin = std::chrono::steady_clock::now();
        veltrane->Stop(true);
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
        EXPECT_FALSE(veltrane->IsRunning());
        EXPECT_FALSE(veltrane->Busy());
        EXPECT_NO_THROW(veltrane->CheckError()) << "an interruption the reset caused is no error";
        EXPECT_THAT(messages,
                    ElementsAre("Debugging started", "Debugging interrupted by user", "Debugging completed"));
        EXPECT_TRUE(IsNull(u"@reset_after"));
        EXPECT_TRUE(IsNull(u"@reset_handled"));
        PumpUntil([&] { return ThreadCount() <= threadsBefore; });
        ExpectNextRunWorks();
    }
}

// The user interface's statement at a stop: the debugging commands are refused while it runs, and
// Reset ends it first, then the run.
TEST_F(ResetTest, AStatementOfTheUserInterfaceKeepsTheSessionAndEndsWithReset) {
    CompileMain("BEGIN\n  DECLARE i INT DEFAULT 0;\n  SET i = 1;\nEND");
    veltrane->BreakPoints().Add("", rkAnonymousBlock, 3);
    veltrane->Start(false);
    ASSERT_EQ(veltrane->CurrentLine(), 3);

    veltrane->BeginSessionWork();
    std::string failure;
    std::thread statement([&] {
        try {
            connection->Execute("SELECT SLEEP(30)");
        } catch (const core::EDBAConnectionException& error) {
            failure = std::to_string(error.ErrorCode());
        }
        veltrane->EndSessionWork();
    });
    WaitForStatement("SLEEP(30)");
    EXPECT_TRUE(veltrane->Busy());
    for (const auto& command : {std::function<void()>([&] { veltrane->Run(); }),
                                std::function<void()>([&] { veltrane->StepInto(); }),
                                std::function<void()>([&] { veltrane->EvaluateExpression(u"i"); }),
                                std::function<void()>([&] { veltrane->BeginSessionWork(); })})
        EXPECT_THROW(command(), EDebuggerException);
    EXPECT_EQ(veltrane->EvaluateForDisplay(u"i", false), u"");

    const auto begin = std::chrono::steady_clock::now();
    veltrane->Stop(true);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
    statement.join();
    EXPECT_EQ(failure, "1317") << "the statement was ended by the server";
    EXPECT_FALSE(veltrane->IsRunning());
    EXPECT_NO_THROW(veltrane->CheckError());
    EXPECT_THAT(messages,
                ElementsAre("Debugging started", "Debugging interrupted by user", "Debugging completed"));
    PumpUntil([&] { return ThreadCount() <= threadsBefore; });
    ExpectNextRunWorks();
}

// Reset ends the debugging session: the transaction the run left open is rolled back, as the server
// does for a session that ends, so its locks go and the next run's START TRANSACTION commits
// nothing half done.
TEST_F(ResetTest, RollsBackTheTransactionTheRunLeftOpen) {
    testsupport::RawSession other(settings, settings.database);
    // The adapter's run of this case may go on beside this one.
    const std::string table = testsupport::UniqueServerName("reset_tx") + testsupport::kServerConnectionTag;
    // At a stop, and while the server runs a statement of the transaction.
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "stopped");
        messages.clear();
        other.Execute("DROP TABLE IF EXISTS " + table);
        other.Execute("CREATE TABLE " + table + " (id INT PRIMARY KEY, v INT) ENGINE = InnoDB");
        other.Execute("INSERT INTO " + table + " VALUES (1, 10)");
        CompileMain(
            rtl::Format("BEGIN\n  START TRANSACTION;\n  UPDATE %s SET v = 20 WHERE id = 1;\n  %s;\nEND",
                        table, running ? "DO SLEEP(30)" : "SET @reset_after = 1"));
        veltrane->BreakPoints().Clear();
        veltrane->BreakPoints().Add("", rkAnonymousBlock, running ? 3 : 4);
        veltrane->Start(false);
        ASSERT_EQ(veltrane->CurrentLine(), running ? 3 : 4);
        if (running) {
            veltrane->Run();
            WaitForStatement("SLEEP(30)");
        }

        veltrane->Stop(true);
        EXPECT_FALSE(veltrane->IsRunning());
        EXPECT_NO_THROW(veltrane->CheckError());
        EXPECT_THAT(messages, ElementsAre("Debugging started", "Debugging interrupted by user",
                                          "The open transaction was rolled back", "Debugging completed"));
        EXPECT_EQ(connection->Evaluate(u"@@in_transaction", true, 0)->AsInteger().AsInt64(), 0);
        EXPECT_EQ(other.Scalar("SELECT v FROM " + table + " WHERE id = 1"), "10");
        // The row's lock is gone: another session changes it without waiting.
        other.Execute("SET SESSION innodb_lock_wait_timeout = 1");
        EXPECT_NO_THROW(other.Execute("UPDATE " + table + " SET v = 30 WHERE id = 1"));
        EXPECT_EQ(other.Scalar("SELECT v FROM " + table + " WHERE id = 1"), "30");
        PumpUntil([&] { return ThreadCount() <= threadsBefore; });
    }
    other.Execute("DROP TABLE " + table);
    ExpectNextRunWorks();
}

} // namespace
} // namespace engine
