// Reset leaves the session as the run found it: what the run changed of it is undone and told in one
// line, and a stepped function the reset ends goes as the server's statement would.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/uDBAConnection.h"
#include "engine/debugger/uDebugMessages.h"
#include "engine/debugger/uVeltrane.h"
#include "engine/DebugThreadTestSupport.h"
#include "platform/rtl/Utf.h"
#include "support/ServerConnection.h"
#include "support/TestServer.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ResetRestoresSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = VELTRANE_REQUIRE_SERVER();
        other = std::make_unique<testsupport::RawSession>(settings, settings.database);
        other->Execute("DROP TABLE IF EXISTS " + table);
        other->Execute("CREATE TABLE " + table + " (id INT PRIMARY KEY) ENGINE = InnoDB");
        connection = testsupport::NewServerConnection(settings);
        connection->Connect();
        veltrane = std::make_unique<TVeltrane>(
            connection, nullptr, nullptr, nullptr, [tick = TimeLimitedTick()](TVeltrane&) { tick(); },
            nullptr);
        veltrane->SetCancelStatement(testsupport::StatementCancelOf(connection, settings));
        veltrane->Messages().AddHandler(core::TEventHandler::Of<&ResetRestoresSessionTest::Message>(this));
    }

    void TearDown() override {
        if (veltrane)
            veltrane->Messages().RemoveHandler(
                core::TEventHandler::Of<&ResetRestoresSessionTest::Message>(this));
        veltrane.reset();
        connection.reset();
        if (other) other->Execute("DROP TABLE IF EXISTS " + table);
    }

    void Message(const std::shared_ptr<core::IEvent>& event) {
        const auto message = std::dynamic_pointer_cast<IDebuggMessageEvent>(event);
        ASSERT_TRUE(message);
        if (message->GetKind() == mkQueryResult) return;
        messages.push_back(rtl::Utf16ToUtf8(message->GetText()));
        kinds.push_back(message->GetKind());
    }

    // Runs the main block to its breakpoint at `line` of the routine, then resets.
    void ResetAt(const std::string& main, const std::string& routine, TRoutineKind kind, int line) {
        veltrane->MainRoutine().SetText(rtl::Utf8ToUtf16(main));
        veltrane->MainRoutine().Compile();
        veltrane->BreakPoints().Add(routine, kind, line);
        veltrane->Start(false);
        ASSERT_TRUE(veltrane->IsRunning());
        ASSERT_EQ(veltrane->CurrentLine(), line);
        atTheStop();
        veltrane->Stop(true);
        EXPECT_FALSE(veltrane->IsRunning());
        EXPECT_NO_THROW(veltrane->CheckError());
    }

    std::string Value(const char16_t* expression) {
        const auto value = connection->Evaluate(expression, true, 0);
        return value->IsNull() ? "NULL" : value->AsString().AsString();
    }

    testsupport::ServerSettings settings;
    const std::string tag = testsupport::kServerConnectionTag;
    const std::string table = testsupport::UniqueServerName("reset_session") + tag;
    std::unique_ptr<testsupport::RawSession> other;
    std::shared_ptr<core::IDBAConnection> connection;
    std::unique_ptr<TVeltrane> veltrane;
    std::function<void()> atTheStop = [] {};
    std::vector<std::string> messages;
    std::vector<TDebugMessageKind> kinds;
};

// With autocommit on, the server rolls back the statement whose function the reset ends: the row the
// function inserted is gone, and the session is as before.
TEST_F(ResetRestoresSessionTest, AStatementEndedInsideAFunctionIsRolledBack) {
    const std::string function = "reset_session_f_" + tag;
    other->Execute("DROP FUNCTION IF EXISTS " + function);
    other->Execute("CREATE FUNCTION " + function + "() RETURNS INT\nBEGIN\n  INSERT INTO " + table +
                   " VALUES (1);\n  RETURN 1;\nEND");
    atTheStop = [&] {
        // The statement is not over: no other session sees its row.
        EXPECT_EQ(other->Scalar("SELECT COUNT(*) FROM " + table), "0");
    };
    ResetAt("BEGIN\n  DECLARE x INT;\n  SET x = " + function + "();\nEND",
            "`" + settings.database + "`.`" + function + "`", rkFunction, 4);
    EXPECT_EQ(other->Scalar("SELECT COUNT(*) FROM " + table), "0");
    EXPECT_EQ(Value(u"CONCAT(@@autocommit + 0, @@in_transaction)"), "10");
    EXPECT_THAT(messages,
                ElementsAre("Debugging started", "Debugging interrupted by user", "Debugging completed"));
    other->Execute("DROP FUNCTION " + function);
}

// The run turned autocommit off, took a named lock and locked the table: all of it is undone, and one
// line tells what.
TEST_F(ResetRestoresSessionTest, WhatTheRunChangedOfTheSessionIsUndoneAndTold) {
    const std::string lock = "reset_session_" + tag;
    ResetAt("BEGIN\n  SET autocommit = 0;\n  DO GET_LOCK('" + lock + "', 0);\n  LOCK TABLES " + table +
                " WRITE;\n  INSERT INTO " + table + " VALUES (2);\n  SET @reset_after = 1;\nEND",
            "", rkAnonymousBlock, 6);
    EXPECT_THAT(messages,
                ElementsAre("Debugging started", "Debugging interrupted by user",
                            "The open transaction was rolled back, the locked tables were unlocked, "
                            "1 named lock was released and autocommit was set back to 1",
                            "Debugging completed"));
    EXPECT_EQ(kinds[2], mkInformation);
    EXPECT_EQ(Value(u"@@autocommit"), "1");
    EXPECT_EQ(other->Scalar("SELECT IS_USED_LOCK('" + lock + "') IS NULL"), "1");
    other->Execute("SET SESSION lock_wait_timeout = 1");
    EXPECT_NO_THROW(other->Execute("INSERT INTO " + table + " VALUES (3)"));
    EXPECT_EQ(other->Scalar("SELECT GROUP_CONCAT(id) FROM " + table), "3");
}

// A rollback the server refuses is told, with its error, and nothing that would commit follows it.
TEST_F(ResetRestoresSessionTest, ARollbackThatFailsIsTold) {
    const std::string xid = "'reset_session_" + tag + "'";
    // As a statement of the SQL window at the stop would.
    atTheStop = [&] { connection->ExecSQL("XA START " + xid); };
    ResetAt("BEGIN\n  DECLARE i INT DEFAULT 0;\n  SET i = 1;\nEND", "", rkAnonymousBlock, 3);
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_THAT(messages[2], HasSubstr("The open transaction could not be rolled back"));
    EXPECT_THAT(messages[2], HasSubstr("1399"));
    EXPECT_EQ(kinds[2], mkError);
    connection->ExecSQL("XA END " + xid);
    connection->ExecSQL("XA ROLLBACK " + xid);
}

} // namespace
} // namespace engine
