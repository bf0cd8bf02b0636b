/*
 * Checks what becomes of a stored procedure when the connection that replaces it is killed
 * partway. The fixture creates a database and routine through one session and loads the routine
 * through a second connection. A SQL monitor callback then kills that second connection just
 * before a chosen statement of StoreRoutine. The first session survives, so it does the killing
 * and afterwards reads what the server still holds. Depending on the moment, the tests expect an
 * untouched routine or an ERoutineDropped that carries the old text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/uDBAConnection.h"
#include "engine/debugger/uVeltrane.h"
#include "engine/model/uMetadataImp.h"
#include "engine/server/uDBAProgram.h"
#include "platform/rtl/Utf.h"
#include "support/MariaDBConnection.h"
#include "support/TestServer.h"

namespace engine {
namespace {

// Mixed line breaks: the text that comes back must be the server's, not an editor's copy of it.
constexpr const char* kOldText = "CREATE DEFINER=CURRENT_USER PROCEDURE storeroutinelost_p(IN k INT)\r\n"
                                 "BEGIN\n"
                                 "  SELECT k * 2;\r\n"
                                 "END";
constexpr const char* kShowCreate = "SHOW CREATE PROCEDURE storeroutinelost_p";

// The session of the store is killed from a second session just before the statement that the SQL
// monitor sees beginning with the trigger, the first such statement or a later one.
class KillBefore {
public:
    KillBefore(testsupport::RawSession& killer, unsigned long victim, std::string trigger, int occurrence = 1)
        : killer_(killer), victim_(victim), trigger_(std::move(trigger)), occurrence_(occurrence) {
        core::SetSQLMonitorEnabled(true);
        core::SetSQLMonitor([this](const std::string& text) {
            // The counter drops only on a matching text: with occurrence 2 the first match leaves
            // 1 and passes, the second reaches 0 and kills. Once killed is set, later matches are
            // ignored.
            if (!killed && text.rfind(trigger_, 0) == 0 && --occurrence_ == 0) {
                killer_.Kill(victim_);
                killed = true;
            }
        });
    }
    // The callback holds this object's address, so it must be removed before the object goes;
    // copying is deleted for the same reason.
    ~KillBefore() { core::SetSQLMonitor({}); }
    KillBefore(const KillBefore&) = delete;
    KillBefore& operator=(const KillBefore&) = delete;

    bool killed = false;

private:
    testsupport::RawSession& killer_;
    unsigned long victim_;
    std::string trigger_;
    int occurrence_;
};

class StoreRoutineLostConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = VELTRANE_REQUIRE_SERVER();
        // Cases run in parallel and share the routine's name: each gets a database of its own.
        const std::string testName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Opened on the configured database, because the one named next does not exist yet.
        session = std::make_unique<testsupport::RawSession>(settings, settings.database);
        // A parameterized test's name includes its case, so each case hashes to its own database.
        // The modulo leaves at most 10 digits, 27 characters in all, well inside the server's
        // limit of 64 for a name.
        settings.database =
            "storeroutinelost_" + std::to_string(std::hash<std::string>{}(testName) % 1000000007);
        session->Execute("DROP DATABASE IF EXISTS `" + settings.database + "`");
        session->Execute("CREATE DATABASE `" + settings.database + "`");
        session->Execute("USE `" + settings.database + "`");
        session->Execute(kOldText);
        // Column 2 of SHOW CREATE PROCEDURE is the statement itself, after the name and the
        // sql_mode.
        serverText = session->Query(kShowCreate).at(0).at(2).value_or("");
        // Without a surviving CRLF the later comparisons would prove nothing about line breaks.
        ASSERT_NE(serverText.find("\r\n"), std::string::npos);
        connection = std::make_shared<testsupport::MariaDBConnection>(settings, settings.database);
        connection->Connect();
        program = std::make_unique<TDBAProgram>(std::make_shared<TSchema>(), connection);
        routine = program->GetProcedure("storeroutinelost_p", settings.database, false);
        ASSERT_TRUE(routine);
    }

    void TearDown() override {
        // TearDown also runs when SetUp ended early, and then there may be no session.
        if (session) session->Execute("DROP DATABASE IF EXISTS `" + settings.database + "`");
    }

    bool OnServer() {
        // DATABASE() is the case's own database, chosen by the USE in SetUp.
        return session->Scalar("SELECT COUNT(*) FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = "
                               "DATABASE() AND ROUTINE_NAME = 'storeroutinelost_p'") == "1";
    }

    testsupport::ServerSettings settings;
    std::unique_ptr<testsupport::RawSession> session;
    std::shared_ptr<testsupport::MariaDBConnection> connection;
    std::unique_ptr<TDBAProgram> program;
    TRoutine* routine = nullptr;
    std::string serverText;
};

struct TLossCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* newText;
    // The statement the session dies before: "DROP", or "CREATE PROCEDURE storeroutinelost_p()" for the
    // new text, which runs first beside the old routine and then again in its place.
    const char* killBefore;
    // Counted from 1.
    int occurrence;
    bool dropped;
};

class StoreRoutineLossTest : public StoreRoutineLostConnectionTest,
                             public ::testing::WithParamInterface<TLossCase> {};

TEST_P(StoreRoutineLossTest, TheRoutineIsKeptOrItsOldTextComesWithTheError) {
    const TLossCase& param = GetParam();
    std::unique_ptr<rtl::Exception> error;
    {
        // Scoped so that the monitor is gone before the old text is stored again below.
        KillBefore kill(*session, connection->ConnectionId(), param.killBefore, param.occurrence);
        try {
            StoreRoutine(*connection, *routine, rtl::Utf8ToUtf16(param.newText));
        } catch (const ERoutineDropped& e) {
            // The derived type is caught first and copied as itself; a copy made as rtl::Exception
            // would lose the old text and fail the cast below.
            error = std::make_unique<ERoutineDropped>(e);
        } catch (const rtl::Exception& e) {
            error = std::make_unique<rtl::Exception>(e);
        }
        // If the trigger matched nothing, the case would not have tested a loss at all.
        ASSERT_TRUE(kill.killed);
    }
    ASSERT_TRUE(error);
    auto* dropped = dynamic_cast<ERoutineDropped*>(error.get());
    if (!param.dropped) {
        // Died before the drop: nothing changed on the server, and the error is the connection's.
        EXPECT_FALSE(dropped) << error->Message();
        EXPECT_EQ(session->Query(kShowCreate).at(0).at(2), serverText);
        return;
    }
    ASSERT_TRUE(dropped) << error->Message();
    EXPECT_FALSE(OnServer());
    const std::string quoted = "`" + settings.database + "`.`storeroutinelost_p`";
    EXPECT_EQ(
        dropped->Message().rfind("PROCEDURE " + quoted + " was dropped and could not be re-created: ", 0), 0u)
        << dropped->Message();
    EXPECT_NE(dropped->Message().find("Its old text is kept to be stored again."), std::string::npos);
    EXPECT_EQ(rtl::Utf16ToUtf8(dropped->OldText()), serverText);

    // Once reconnected, the text given back re-creates the routine exactly as it was.
    connection->Disconnect();
    connection->Connect();
    // The same routine object is passed although the server no longer has the routine, so storing
    // must also work with nothing to replace.
    StoreRoutine(*connection, *routine, dropped->OldText());
    EXPECT_EQ(session->Query(kShowCreate).at(0).at(2), serverText);
}

// The three cases follow the order of the statements: the trial CREATE, the DROP, then the second
// CREATE. Only the last finds the old routine already gone. The old text begins with CREATE
// DEFINER, so it never counts as an occurrence of the trigger.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreRoutineLossTest,
    ::testing::Values(TLossCase{"BeforeTheCheck", "CREATE PROCEDURE storeroutinelost_p() SELECT 1",
                                "CREATE PROCEDURE storeroutinelost_p()", 1, false},
                      TLossCase{"BeforeTheDrop", "CREATE PROCEDURE storeroutinelost_p() SELECT 1", "DROP", 1,
                                false},
                      TLossCase{"BeforeTheNewText", "CREATE PROCEDURE storeroutinelost_p() SELECT 1",
                                "CREATE PROCEDURE storeroutinelost_p()", 2, true}),
    [](const ::testing::TestParamInfo<TLossCase>& info) { return std::string(info.param.name); });

TEST_F(StoreRoutineLostConnectionTest, WithALostConnectionHandlerTheHandlerRunsAndTheOldTextStillComesBack) {
    int lost = 0;
    connection->SetOnConnectionLost([&](core::IDBAConnection*) { ++lost; });
    // The second occurrence is the CREATE after the drop, the same moment as BeforeTheNewText.
    KillBefore kill(*session, connection->ConnectionId(), "CREATE PROCEDURE storeroutinelost_p()", 2);
    try {
        StoreRoutine(*connection, *routine, u"CREATE PROCEDURE storeroutinelost_p() SELECT 1");
        FAIL() << "stored on a dead connection";
    } catch (const ERoutineDropped& error) {
        EXPECT_EQ(rtl::Utf16ToUtf8(error.OldText()), serverText);
    }
    // At least one call is required; the exact number is left open.
    EXPECT_GE(lost, 1);
    EXPECT_FALSE(OnServer());
}

} // namespace
} // namespace engine
