/*
 * Drives the connection dialog by filling its fields and calling its handlers, and reads failures
 * as message text. SetUp points the program at a settings file in a fresh folder and at a local
 * web server through environment variables, so a test sees only its own stored fields and update
 * requests. Cases that need a real login use the test server. Slow and silent servers are played
 * by Qt listeners on the test's own thread, which see a connection only while the dialog keeps
 * serving events. The last two tests check password scrambling and the supported server versions
 * on plain strings.
 */
#include "app/dialogs/fuConnection.h"

#include "app/dialogs/uCheckUpdates.h"
#include "core/uDBAConnection.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Settings.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Dialogs.h"
#include "support/ErrorText.h"
#include "support/LocalHttpServer.h"
#include "support/TestServer.h"
#include "support/UiTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace app {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

// A settings file of its own and a local web site for the update check, for each test.
class ConnectionDialogTest : public uitest::UiTest {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / "veltrane-connection-XXXXXX";
        // mkdtemp replaces the six X in place, so it needs a writable copy of the path, and the
        // finished name is copied back.
        std::string name = folder_.string();
        ASSERT_TRUE(mkdtemp(name.data()));
        folder_ = name;
        setenv("VELTRANE_REGISTRY", Registry().c_str(), 1);
        setenv("VELTRANE_SITE_HOST", site.Host().c_str(), 1);
        // The default answer to the update check. The test that connects with OK expects it to
        // count as another version.
        site.Answer(200, "0.0.0.0");
    }
    void TearDown() override {
        // The environment belongs to the whole process: left set, these would lead later tests to
        // a deleted folder and a closed web server.
        unsetenv("VELTRANE_REGISTRY");
        unsetenv("VELTRANE_SITE_HOST");
        std::filesystem::remove_all(folder_);
    }

    std::string Registry() const { return (folder_ / "registry").string(); }
    // Opens the file afresh on each call, so it sees what has been written out. The two markers
    // tell a key that was not created from a key without this value, and the false keeps OpenKey
    // from creating the key as a side effect.
    std::string Stored(const std::string& name) const {
        rtl::TSettings settings(Registry());
        if (!settings.OpenKey("Software\\Veltrane\\Connection", false)) return "<no key>";
        return settings.ValueExists(name) ? settings.ReadString(name) : "<none>";
    }

    // The fields for the test server.
    static void FillIn(TfmConnection& form, const testsupport::ServerSettings& server) {
        form.edHost->SetText(server.host);
        form.edPort->SetText(std::to_string(server.port));
        form.edLogin->SetText(server.user);
        form.edPassword->SetText(server.password);
        form.edDatabase->SetText(server.database);
    }

    // The dialog, shown, with the fields of a local listener.
    static void ShowFor(TfmConnection& form, const QTcpServer& listener) {
        form.edHost->SetText("127.0.0.1");
        form.edPort->SetText(std::to_string(listener.serverPort()));
        // A blank database is refused before any connection is made, so the listener would see
        // nothing without this.
        form.edDatabase->SetText("test");
        form.Show();
    }

    // The message the test connection raises, or "no error".
    static std::string TestFailure(TfmConnection& form) {
        return testsupport::ErrorMessageOf([&] { form.TestConnection(); });
    }

    // A member, so it is already built when SetUp asks for its host.
    testsupport::LocalHttpServer site;

private:
    std::filesystem::path folder_;
};

TEST_F(ConnectionDialogTest, HasItsFieldsDefaultsAndLook) {
    TfmConnection form(nullptr);
    EXPECT_EQ(form.Caption(), "Connection");
    EXPECT_EQ(form.ClientWidth(), 361);
    EXPECT_EQ(form.ClientHeight(), 258);
    EXPECT_EQ(form.edHost->Text(), "localhost");
    EXPECT_EQ(form.edPort->Text(), "3306");
    EXPECT_EQ(form.edLogin->Text(), "root");
    EXPECT_EQ(form.edPassword->Text(), "");
    EXPECT_EQ(form.edPassword->PasswordChar(), u'*');
    EXPECT_EQ(form.edDatabase->Text(), "");
    EXPECT_EQ(form.ActiveControl(), form.edDatabase);
    EXPECT_TRUE(form.buOk->Default());
    EXPECT_TRUE(form.buCancel->Cancel());
    EXPECT_EQ(form.buTestConnect->Caption(), "&Test connect");
}

TEST_F(ConnectionDialogTest, RefusesABlankDatabaseAndABadPortBeforeConnecting) {
    TfmConnection form(nullptr);
    form.Show();
    // Nothing listens on the port: a connection attempt would fail with another message.
    form.edHost->SetText("127.0.0.1");
    form.edPort->SetText(std::to_string(testsupport::RefusingPort()));
    form.edDatabase->SetText("  \t");
    // Moves the focus away first, so that finding it on the database field afterwards shows that
    // the refusal put it there.
    form.edHost->SetFocus();
    EXPECT_EQ(TestFailure(form), "No database specified");
    EXPECT_EQ(form.ActiveControl(), form.edDatabase);
    // With the database filled in, the port is the only thing left to refuse. Its third character
    // is the letter o, not a zero.
    form.edDatabase->SetText("test");
    form.edPort->SetText("33o6");
    EXPECT_EQ(TestFailure(form), "'33o6' is not a valid integer value");
    // The same mistake seen as a type: callers of CreateConnection get the conversion error
    // itself.
    EXPECT_THROW(form.CreateConnection(), rtl::EConversionError);
}

TEST_F(ConnectionDialogTest, TestsAgainstTheServer) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    TfmConnection form(nullptr);
    FillIn(form, server);
    std::vector<std::string> shown;
    ui::TDialogAnswers answers([&](const ui::TMessageRequest& request) {
        shown.push_back(request.caption + ": " + request.text);
        return ui::mrOk;
    });
    // The handler is called directly, and the box it shows is answered by the callback above, so
    // nothing waits for a user.
    form.buTestConnectClick(&form);
    EXPECT_EQ(shown, std::vector<std::string>{"Information: Connection succeeded!"});

    form.edPassword->SetText("wrong");
    EXPECT_THAT(TestFailure(form),
                StartsWith("Error code: 1045, SQLState: 28000, Message: Access denied for user '" +
                           server.user + "'"));
    // Restores the right password, so that the unknown database is the only fault left and the
    // server answers 1049 instead of 1045.
    FillIn(form, server);
    form.edDatabase->SetText("veltrane_no_such_database");
    EXPECT_THAT(TestFailure(form),
                StartsWith("Error code: 1049, SQLState: 42000, Message: Unknown database"));
}

// A server that takes its time: the window goes on being served, its fields disabled under the wait
// cursor and Cancel not, while the connection waits. This listener lives on the test's thread, so it
// sees the connection only if that thread serves its events during the connect; it then hangs up.
TEST_F(ConnectionDialogTest, TheWindowIsServedWhileTheServerIsSlowToAnswer) {
    ui::TApplication application;
    QTcpServer slowServer;
    // Port 0 lets the system choose a free one, which ShowFor then reads back from the listener.
    ASSERT_TRUE(slowServer.listen(QHostAddress::LocalHost, 0));
    TfmConnection form(nullptr);
    ShowFor(form, slowServer);
    // Any field but the default one will do: the check at the end shows that the focus returns
    // here after the fields were disabled.
    form.SetActiveControl(form.edPassword);
    // A snapshot of the window taken in the middle of the wait. It is judged afterwards, when the
    // connect has returned and the state has changed back.
    struct TSeen {
        bool waitCursor;
        bool fieldsEnabled;
        bool cancelEnabled;
        std::string status;
    };
    std::vector<TSeen> seen;
    QObject::connect(&slowServer, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = slowServer.nextPendingConnection()) {
            seen.push_back({ui::Screen->Cursor() == ui::crSQLWait,
                            form.edHost->Enabled() || form.buOk->Enabled(), form.buCancel->Enabled(),
                            form.laStatus->Caption()});
            // Hanging up before any greeting is what the client reports as error 2013, the lost
            // connection expected below.
            socket->abort();
            socket->deleteLater();
        }
    });

    EXPECT_THAT(TestFailure(form), StartsWith("Error code: 2013"));
    // Asserted before the index is used. Exactly one also means that the dialog did not try a
    // second time by itself.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].waitCursor);
    EXPECT_FALSE(seen[0].fieldsEnabled);
    EXPECT_TRUE(seen[0].cancelEnabled);
    EXPECT_EQ(seen[0].status, "Connecting to 127.0.0.1:" + std::to_string(slowServer.serverPort()) + " ...");
    // From here on the checks are about the way back: fields enabled, status empty, focus and
    // cursor restored, and no connection kept after the failure.
    EXPECT_TRUE(form.edHost->Enabled());
    EXPECT_EQ(form.laStatus->Caption(), "");
    EXPECT_EQ(form.ActiveControl(), form.edPassword);
    EXPECT_EQ(ui::Screen->Cursor(), ui::crDefault);
    EXPECT_FALSE(form.TestedConnection());
}

// A server that takes the connection and never answers: Cancel ends the wait at once and the dialog
// stays, its fields back; the attempt left behind ends when the server hangs up.
TEST_F(ConnectionDialogTest, CancelEndsAnAttemptThatWaitsForever) {
    // The attempt's last word is its error in the SQL monitor: awaited here, so that it lands in no
    // later test's log.
    std::atomic<bool> attemptEnded = false;
    core::SetSQLMonitor([&](const std::string& text) {
        if (text.starts_with("ERROR: ")) attemptEnded = true;
    });
    // The monitor captures a local by reference, so it must be taken away on every way out,
    // including the early return of a failed ASSERT.
    const rtl::ScopeExit restoreMonitor([] { core::SetSQLMonitor({}); });
    ui::TApplication application;
    QTcpServer silentServer;
    ASSERT_TRUE(silentServer.listen(QHostAddress::LocalHost, 0));
    TfmConnection form(nullptr);
    ShowFor(form, silentServer);
    std::vector<QTcpSocket*> held;
    QObject::connect(&silentServer, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = silentServer.nextPendingConnection()) {
            // The socket is kept open and unanswered, so the attempt cannot end by itself and only
            // Cancel can end the wait.
            held.push_back(socket);
            // Clicked from within the connection event, that is, while buOkClick further down is
            // still waiting for the server.
            form.buCancel->Click();
        }
    });

    EXPECT_EQ(testsupport::ErrorMessageOf([&] { form.buOkClick(&form); }), "Operation aborted");
    ASSERT_EQ(held.size(), 1u);
    // Cancel during an attempt gives up the attempt only. A result other than mrNone would have
    // closed the dialog with it.
    EXPECT_EQ(form.ModalResult(), ui::mrNone) << "the dialog stays";
    EXPECT_EQ(form.laStatus->Caption(), "Connection attempt cancelled.");
    EXPECT_TRUE(form.edHost->Enabled());
    EXPECT_TRUE(form.buOk->Enabled());
    EXPECT_EQ(form.buCancel->ModalResult(), ui::mrCancel) << "Cancel closes the dialog again";
    EXPECT_FALSE(form.TestedConnection());
    EXPECT_EQ(ui::Screen->Cursor(), ui::crDefault);
    // Hanging up is what lets the abandoned attempt fail and write its error to the monitor.
    for (QTcpSocket* socket : held)
        socket->abort();
    // The limit turns an attempt that does not end into a failed check instead of a test that
    // hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!attemptEnded && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(attemptEnded) << "the attempt left behind ends when the server hangs up";
}

// One spelling of the program's key; what an earlier version kept under the program file's name reads.
TEST_F(ConnectionDialogTest, TheFieldsLiveUnderTheProgramsKeyAndTheOldSpellingStillReads) {
    {
        // Written with a small v, while Stored reads the key with a capital one. The inner block
        // closes the settings before the dialog opens the same file.
        rtl::TSettings settings(Registry());
        ASSERT_TRUE(settings.OpenKey("Software\\veltrane\\Connection", true));
        settings.WriteString("edHost_Text", "old.example");
    }
    {
        TfmConnection form(nullptr);
        form.Show();
        EXPECT_EQ(form.edHost->Text(), "old.example");
        form.edLogin->SetText("newcomer");
        // Closing is what stores the changed login. It is read back only after the form is gone.
        form.Close();
    }
    // The raw file is searched, not the settings object, so that a stray key is found wherever it
    // stands.
    std::ifstream file(Registry());
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Stored("edLogin_Text"), "newcomer");
    EXPECT_EQ(text.find("test_app"), std::string::npos) << "nothing under the program file's name";
}

TEST_F(ConnectionDialogTest, TheDropDownListsTheDatabasesAndSwallowsFailures) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    ui::TApplication application; // the screen, whose cursor shows the wait
    TfmConnection form(nullptr);
    FillIn(form, server);
    form.edDatabaseDropDown(&form);
    EXPECT_GE(form.edDatabase->Items().IndexOf(server.database), 0);
    EXPECT_GE(form.edDatabase->Items().IndexOf("information_schema"), 0);
    // The list is full from the first call, so finding it empty afterwards shows that a failure
    // clears the old names. The handler must also swallow the error, since an exception here would
    // fail the test.
    form.edPassword->SetText("wrong");
    form.edDatabaseDropDown(&form);
    EXPECT_EQ(form.edDatabase->Items().Count(), 0);
    EXPECT_EQ(ui::Screen->Cursor(), ui::crDefault);
}

TEST_F(ConnectionDialogTest, OkConnectsChecksForUpdatesAndKeepsTheFields) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    std::vector<std::string> shown;
    int attempts = 0;
    ui::TDialogAnswers answers(
        [&](const ui::TMessageRequest& request) {
            shown.push_back(request.text);
            return ui::mrOk;
        },
        [&](ui::TCustomForm& shownForm) {
            auto& form = dynamic_cast<TfmConnection&>(shownForm);
            FillIn(form, server);
            form.edPassword->SetText("wrong");
            // A refused login keeps the dialog open; the right password closes it.
            for (const std::string& password : {std::string("wrong"), server.password}) {
                ++attempts;
                form.edPassword->SetText(password);
                const std::string failure = testsupport::ErrorMessageOf([&] { form.buOkClick(&form); });
                // Errors raised and boxes shown go into the same list, so its size of one below
                // also rules out any other message.
                if (failure != "no error") shown.push_back(failure);
                if (form.ModalResult() == ui::mrOk) break;
            }
        });
    const std::shared_ptr<core::IDBAConnection> connection = ShowConnectionDialog();
    ASSERT_TRUE(connection);
    EXPECT_EQ(attempts, 2);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_THAT(shown[0], HasSubstr("Error code: 1045"));
    EXPECT_TRUE(connection->GetConnected());
    EXPECT_EQ(connection->GetDatabase(), server.database);
    // One successful connection asks the web site once; the refused attempt before it adds no
    // request.
    EXPECT_EQ(site.Requests().size(), 1u);
    EXPECT_EQ(GetCheckUpdatesState(), cusOtherVersion);

    // The fields stay, the password only scrambled, in a file for its owner alone.
    EXPECT_EQ(Stored("edHost_Text"), server.host);
    EXPECT_EQ(Stored("edPort_Text"), std::to_string(server.port));
    EXPECT_EQ(Stored("edLogin_Text"), server.user);
    EXPECT_EQ(Stored("edDatabase_Text"), server.database);
    EXPECT_EQ(Stored("Password"), ScramblePassword(server.password));
    // Holds only if the test server's password is not empty, as an empty one scrambles to itself.
    EXPECT_NE(Stored("Password"), server.password);
    // Masked to the permission bits, this is mode 0600: the owner may read and write, and nobody
    // else has access.
    EXPECT_EQ(std::filesystem::status(Registry()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A second dialog loads the stored fields when shown, which takes the password through
    // scrambling and back.
    TfmConnection again(nullptr);
    again.Show();
    EXPECT_EQ(again.edPassword->Text(), server.password);
    EXPECT_EQ(again.edDatabase->Text(), server.database);
}

// A port nothing listens on, tried and then given up, is not the next start's default.
TEST_F(ConnectionDialogTest, FieldsThatFailedToConnectAreNotKept) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    quint16 closedPort = 0;
    {
        // The system picks a free port and the listener closes at the end of the block, which
        // leaves a number that refuses connections.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    std::string failure;
    ui::TDialogAnswers answers([](const ui::TMessageRequest&) { return ui::mrOk; },
                               [&](ui::TCustomForm& shownForm) {
                                   auto& form = dynamic_cast<TfmConnection&>(shownForm);
                                   FillIn(form, server);
                                   form.edHost->SetText("127.0.0.1");
                                   form.edPort->SetText(std::to_string(closedPort));
                                   failure = testsupport::ErrorMessageOf([&] { form.buOkClick(&form); });
                                   // The failed attempt leaves the dialog open, so it is closed by
                                   // hand; otherwise ShowConnectionDialog would not return.
                                   form.SetModalResult(ui::mrCancel);
                               });
    EXPECT_EQ(ShowConnectionDialog(), nullptr);
    EXPECT_THAT(failure, HasSubstr("'127.0.0.1:" + std::to_string(closedPort) + "'")) << "the port it tried";
    // Stronger than a missing value: the failed attempt has not even created the key.
    EXPECT_EQ(Stored("edPort_Text"), "<no key>");
}

TEST_F(ConnectionDialogTest, CancelReturnsNothingAndAsksNoWebSite) {
    ui::TDialogAnswers answers(nullptr, [](ui::TCustomForm& form) { form.SetModalResult(ui::mrCancel); });
    EXPECT_EQ(ShowConnectionDialog(), nullptr);
    // The update check belongs to a successful connection, so giving up sends no request.
    EXPECT_TRUE(site.Requests().empty());
}

TEST(ScramblePasswordTest, IsUpperCaseHexAndReadsBack) {
    EXPECT_EQ(ScramblePassword(""), "");
    EXPECT_EQ(UnscramblePassword(""), "");
    // The last password mixes one-byte, two-byte and four-byte UTF-8 characters. Lengths are
    // counted in bytes, two hex digits for each, so "a" becomes two characters.
    for (const std::string password :
         {"a", "veltrane-test-pw", "пароль \xF0\x9F\x98\x80 with a long tail of text"}) {
        const std::string scrambled = ScramblePassword(password);
        EXPECT_EQ(scrambled.size(), 2 * password.size());
        EXPECT_EQ(scrambled.find_first_not_of("0123456789ABCDEF"), std::string::npos) << scrambled;
        EXPECT_EQ(UnscramblePassword(scrambled), password);
    }
}

// The major number has to be compared as a number: as text, or by its first digit, 10.11.6 would
// rank below 5. Suffixes such as -log do not matter.
TEST(ServerVersionTest, FiveAndAboveAreSupported) {
    for (const auto& [version, supported] :
         std::vector<std::pair<std::string, bool>>{{"4.1.22", false},
                                                   {"5.0.96", true},
                                                   {"5.1.73-log", true},
                                                   {"10.11.6-MariaDB", true},
                                                   {"", false}})
        EXPECT_EQ(SupportedServerVersion(version), supported) << version;
}

} // namespace
} // namespace app
