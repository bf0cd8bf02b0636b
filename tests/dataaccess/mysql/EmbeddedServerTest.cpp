/*
 * Exercises the MySQL server that runs inside the test process, and the lock that keeps two
 * servers off one data folder. The usual order is SetParams, Init, connect, close, FreeLib: Init
 * takes the folder's lock, starts the server or joins a running one, and counts a client, while
 * the last FreeLib stops the server and releases the lock. The lock tests get by without a running
 * server. The fixture's tests install a fresh data folder and start the real one, either through
 * TMySQLAPIEmbedded directly or through connections that share one server object.
 */
#include "dataaccess/mysql/uMySQLConnection.h"
#include "dataaccess/mysql/uMySQLEmbedded.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Threads.h"
#include "support/ErrorText.h"
#include "support/TestServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dataaccess;
using testing::HasSubstr;
using testing::StartsWith;
using testsupport::ErrorMessageOf;

namespace {

// Whether another holder has the lock of the folder.
bool FolderLocked(const std::string& folder) {
    // With a timeout of 0 the probe answers at once. It works for locks held by this process too,
    // because two TMutex objects on one name exclude each other even there.
    TMutex probe(folder, 0);
    try {
        probe.Acquire();
    } catch (const rtl::EOSError&) {
        return true;
    }
    // Given back at once, or the probe itself would keep the next server off the folder.
    probe.Release();
    return false;
}

// No host, user or password, as the server is in this process. A failed connect is recorded but
// does not stop the test, and the handle is returned either way, for the caller to close.
PMYSQL_CON Connect(TMySQLAPI& api) {
    PMYSQL_CON handle = api.mysql_init(nullptr);
    EXPECT_EQ(api.mysql_real_connect(handle, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0), handle)
        << api.mysql_error(handle);
    return handle;
}

// The first column of the first row.
std::string Scalar(TMySQLAPI& api, PMYSQL_CON handle, const std::string& sql) {
    // Failures come back as text, so a caller's EXPECT_EQ shows the server's message in place of
    // the expected value.
    if (api.mysql_real_query(handle, sql.data(), sql.size()) != 0) return "error: " + api.mysql_error(handle);
    PMYSQL_RES result = api.mysql_use_result(handle);
    // Statements such as CREATE DATABASE have no result set, which is why the tests expect "no
    // rows" from them.
    if (!result) return "no rows";
    std::string text;
    if (PMYSQL_ROW row = api.mysql_fetch_row(result)) api.GetFieldString(row, 0, text);
    // mysql_use_result fetches rows one at a time, and the handle accepts no new query until they
    // have been read to the end.
    while (api.mysql_fetch_row(result)) {
    }
    api.mysql_free_result(result);
    return text;
}

// Device and inode identify the file behind standard error. Comparing the pair before and after a
// server start shows whether a redirection was undone.
std::pair<dev_t, ino_t> StandardErrorFile() {
    struct stat info {};
    fstat(STDERR_FILENO, &info);
    return {info.st_dev, info.st_ino};
}

TEST(EmbeddedLockTest, TheNameComesFromThePathAndTheLockSpansHolders) {
    // The surrounding blanks are trimmed, letters are lowered, and slash, colon and backslash each
    // become a space. The leading slash therefore survives as the space in front of "tmp".
    TMutex first("  /Tmp/EmbeddedLockTest:Name\\Lock \t", 100);
    EXPECT_EQ(first.Name(), " tmp embeddedlocktest name lock");
    first.Acquire();
    // Another holder, even in this process, waits out its timeout.
    TMutex second("/tmp/embeddedlocktest/name/lock", 100);
    const uint64_t start = rtl::GetTickCount();
    EXPECT_EQ(ErrorMessageOf([&] { second.Acquire(); }),
              std::string(" tmp embeddedlocktest name lock.Acquire = WAIT_TIMEOUT\r\n") +
                  std::strerror(EWOULDBLOCK));
    EXPECT_GE(rtl::GetTickCount() - start, 100u);
    first.Release();
    second.Acquire();
    second.Release();
    // Nothing is left of a blank name after trimming, and the constructor refuses it.
    EXPECT_THROW(TMutex(" \t", 100), rtl::EAssertionFailed);
}

TEST(EmbeddedLockTest, TheDataFolderIsDatadirElseBasedirWithData) {
    // Needed for the relative case: "rel/../d" is resolved against the current folder and
    // normalised to its "d".
    const std::string cwd = std::filesystem::current_path().string();
    const struct {
        std::vector<std::string> params;
        std::string folder;
    } cases[] = {
        {{"--no-defaults", "--basedir=/x"}, "/x/data"},         {{"--basedir=/x/"}, "/x/data"},
        {{"--basedir=/x", "--datadir=/y/./z/"}, "/y/z"},        {{"--datadir=rel/../d"}, cwd + "/d"},
        {{"--no-defaults", "# --datadir=/y", "--datadir"}, ""},
    };
    // An explicit datadir wins over basedir and loses its "." and trailing slash, so "/y/./z/"
    // gives "/y/z". A commented line and a "--datadir" without a value count for nothing, which
    // leaves no folder.
    for (const auto& c : cases)
        EXPECT_EQ(EmbeddedDataFolder(c.params), c.folder) << testing::PrintToString(c.params);
}

TEST(EmbeddedLockTest, ABasedirLocksItsDataFolderBeforeTheServerStarts) {
    // Stands in for another server on the folder that basedir implies. The path need not exist,
    // since the lock goes by name.
    TMutex holder("/x/data", 5000);
    holder.Acquire();
    TMySQLAPIEmbedded api;
    api.SetParams({"--no-defaults", "--basedir=/x"});
    EXPECT_EQ(ErrorMessageOf([&] { api.Init(); }), SSecondEmbeddedServer);
    // The refusal leaves no trace: no library loaded, no client counted, so no FreeLib is owed.
    EXPECT_FALSE(api.Loaded());
    EXPECT_EQ(api.Clients(), 0);
    EXPECT_FALSE(api.ServerStarted());
}

TEST(EmbeddedLockTest, AStartWithoutTheServerEntryPointIsReported) {
    // Loads a library that lacks the server's entry point, so Init gets as far as loading and must
    // then unload again.
    TMySQLAPIEmbedded api(VELTRANE_MYSQL_STUB);
    api.SetParams({"--no-defaults"});
    EXPECT_THAT(ErrorMessageOf([&] { api.Init(); }),
                StartsWith(std::string(SServerInitFailed) +
                           "\r\nMySQL API function is not linked. You should update MySQL Embedded Server "
                           "library (" VELTRANE_MYSQL_STUB ")."));
    EXPECT_FALSE(api.Loaded());
    EXPECT_EQ(api.Clients(), 0);
}

// Each case starts the server, which the library does once per process; ctest runs every case in
// a process of its own. The data folder is a fresh one, prepared by the server's installer.
class EmbeddedServerTest : public testing::Test {
protected:
    void SetUp() override {
        // Static, so it counts the cases of the whole process. A skipped case leaves root_ empty,
        // and TearDown then has nothing to remove.
        static int serverCases = 0;
        if (++serverCases > 1)
            GTEST_SKIP() << "the embedded server starts once per process; run through ctest";
        // mkdtemp writes the unique name over the X's in place, hence a modifiable string.
        std::string pattern = rtl::GetTempDirectory() + "/veltrane-embedded-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern.data())) << std::strerror(errno);
        root_ = pattern;
        data_ = root_ + "/data";
        // A server removes the temporary tables it finds in its temporary folder, so each has its own.
        tmp_ = root_ + "/tmp";
        // Must exist before the installer runs, as it is passed as the installer's temporary
        // folder.
        std::filesystem::create_directory(tmp_);
        const std::string log = root_ + "/install.log";
        const std::string command = std::string("mariadb-install-db --no-defaults ") +
                                    testsupport::kSmallRedoLog + " --datadir='" + data_ + "' --tmpdir='" +
                                    tmp_ + "' --auth-root-authentication-method=normal --skip-test-db >'" +
                                    log + "' 2>&1";
        // The installer's output went to a file so that a failure can show it in the test report.
        if (std::system(command.c_str()) != 0) {
            std::ifstream file(log);
            std::stringstream text;
            text << file.rdbuf();
            FAIL() << command << "\n" << text.str();
        }
    }
    void TearDown() override {
        if (root_.empty()) return;
        // The lock file has a name of its own derived from the data folder, so it is removed
        // separately; remove_all covers just what lies under root_.
        std::filesystem::remove(TMutex(data_, 0).FileName());
        std::filesystem::remove_all(root_);
    }

    // The installer got the same folders and redo log option. MySQL programs accept --no-defaults
    // only as the first argument, so tests that add lines put them after it.
    std::vector<std::string> Params() const {
        return {"--no-defaults", testsupport::kSmallRedoLog, "--datadir=" + data_, "--tmpdir=" + tmp_};
    }

    std::string root_;
    std::string data_;
    std::string tmp_;
};

TEST_F(EmbeddedServerTest, TwoConnectionsShareOneServerUntilBothDisconnect) {
    TMySQLAPIEmbedded api;
    api.SetParams(Params());
    api.Init();
    EXPECT_TRUE(api.ServerStarted());
    EXPECT_EQ(api.ClientVersion().substr(0, 3), "10.");
    PMYSQL_CON first = Connect(api);

    api.SetParams(Params());
    // Same parameters, so this joins the running server and raises the client count to 2.
    api.Init();
    EXPECT_EQ(api.Clients(), 2);
    PMYSQL_CON second = Connect(api);
    // Created over one connection and looked up over the other, which proves that both talk to one
    // server.
    EXPECT_EQ(Scalar(api, first, "CREATE DATABASE EmbeddedServerTest_shared"), "no rows");
    EXPECT_EQ(Scalar(api, second,
                     "SELECT COUNT(*) FROM information_schema.SCHEMATA "
                     "WHERE SCHEMA_NAME = 'EmbeddedServerTest_shared'"),
              "1");

    api.mysql_close(first);
    // Takes the count from 2 to 1; the server and its folder lock must survive that.
    api.FreeLib();
    EXPECT_TRUE(api.ServerStarted());
    EXPECT_TRUE(FolderLocked(data_));
    EXPECT_EQ(Scalar(api, second, "SELECT 6 * 7"), "42");

    api.mysql_close(second);
    api.FreeLib();
    EXPECT_FALSE(api.ServerStarted());
    EXPECT_FALSE(api.Loaded());
    EXPECT_FALSE(FolderLocked(data_));
}

TEST_F(EmbeddedServerTest, ConnectionsStartTheServerWithTheirParametersAndTheLastStopsIt) {
    std::string params;
    // The property takes the parameters as one text with a line for each.
    for (const std::string& line : Params())
        params += line + "\n";
    const auto connect = [&] {
        auto connection = std::make_unique<TMySQLConnection>();
        connection->SetProp(prEmbedded, true);
        connection->SetProp(prEmbParams, params);
        connection->Connect("");
        return connection;
    };
    // The object that connections with prEmbedded set share, as the API comparison below confirms.
    TMySQLAPIEmbedded& server = MySQLAPIEmbeddedServer();
    auto first = connect();
    EXPECT_EQ(first->API(), &server);
    EXPECT_TRUE(server.ServerStarted());
    EXPECT_TRUE(FolderLocked(data_));
    auto second = connect();
    EXPECT_EQ(server.Clients(), 2);
    first->ExecSQL("CREATE DATABASE EmbeddedServerTest_connections");

    first->Disconnect();
    // Counting it would take the clients from 1 to 0 and stop the server under the second
    // connection.
    first->Disconnect(); // a second disconnect does not count again
    EXPECT_TRUE(server.ServerStarted());
    EXPECT_EQ(Scalar(server, second->Handle(),
                     "SELECT COUNT(*) FROM information_schema.SCHEMATA "
                     "WHERE SCHEMA_NAME = 'EmbeddedServerTest_connections'"),
              "1");

    // Destroying the connection without a Disconnect must also give its client back.
    second.reset();
    EXPECT_FALSE(server.ServerStarted());
    EXPECT_FALSE(server.Loaded());
    EXPECT_FALSE(FolderLocked(data_));
}

TEST_F(EmbeddedServerTest, AConnectionThatFailsToStartTheServerHoldsNoClient) {
    auto connection = std::make_unique<TMySQLConnection>();
    connection->SetProp(prEmbedded, true);
    connection->SetProp(prEmbParams, "--no-defaults\n--bogus-option");
    EXPECT_THAT(ErrorMessageOf([&] { connection->Connect(""); }), StartsWith(SServerInitFailed));
    EXPECT_EQ(MySQLAPIEmbeddedServer().Clients(), 0);
    EXPECT_FALSE(MySQLAPIEmbeddedServer().Loaded());
    // The failed Connect counted no client, so this Disconnect must not push the count below zero.
    connection->Disconnect();
    EXPECT_EQ(MySQLAPIEmbeddedServer().Clients(), 0);
}

TEST_F(EmbeddedServerTest, ADifferentParameterTextIsRefusedWhileInUse) {
    TMySQLAPIEmbedded api;
    api.SetParams(Params());
    api.Init();
    // Only the first variant would change the server; the comment and the empty line mean nothing
    // to it. All three are refused, because the parameters are compared as text.
    std::vector<std::string> withOption = Params(), withComment = Params(), withEmptyLine = Params();
    withOption.push_back("--skip-name-resolve");
    withComment.push_back("# the same server");
    withEmptyLine.insert(withEmptyLine.begin() + 1, "");
    for (const auto& params : {withOption, withComment, withEmptyLine}) {
        api.SetParams(params);
        EXPECT_EQ(ErrorMessageOf([&] { api.Init(); }), SSecondEmbeddedServer)
            << testing::PrintToString(params);
    }
    // The refused Init calls added no clients, so a single FreeLib stops the server.
    EXPECT_EQ(api.Clients(), 1);
    api.FreeLib();
    EXPECT_FALSE(api.ServerStarted());
    EXPECT_FALSE(FolderLocked(data_));
}

TEST_F(EmbeddedServerTest, CommentAndEmptyLinesAreNotPassedToTheServer) {
    // The server takes either line for a stray argument and refuses to start.
    std::vector<std::string> params = Params();
    params.insert(params.begin() + 1, {"", "# --datadir=/elsewhere"});
    params.push_back("   ");
    TMySQLAPIEmbedded api;
    api.SetParams(params);
    api.Init();
    PMYSQL_CON handle = Connect(api);
    // The commented datadir had no effect: the server reports the folder of the real option.
    EXPECT_EQ(Scalar(api, handle, "SELECT @@datadir"), data_ + "/");
    api.mysql_close(handle);

    // The server runs with the lines removed: that text shares it, the text as given does not.
    api.SetParams(params);
    EXPECT_EQ(ErrorMessageOf([&] { api.Init(); }), SSecondEmbeddedServer);
    api.SetParams(Params());
    api.Init();
    EXPECT_EQ(api.Clients(), 2);
    // One FreeLib for each of the two successful Init calls.
    api.FreeLib();
    api.FreeLib();
    EXPECT_FALSE(api.ServerStarted());
}

TEST_F(EmbeddedServerTest, ASecondProcessOnTheSameFolderIsRefused) {
    // The child reports through ready once its start has succeeded or failed, and waits on done
    // before it stops.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    // Forked before this process creates a server object, so the child starts from a clean state.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other process: starts a server on the folder and keeps it until told.
        TMySQLAPIEmbedded api;
        api.SetParams(Params());
        char status = 'S';
        try {
            api.Init();
        } catch (...) {
            // Any failure still has to be reported, since the parent blocks until it reads a byte.
            status = 'F';
        }
        (void)!write(ready[1], &status, 1);
        (void)!read(done[0], &status, 1);
        api.FreeLib();
        // Skips the exit handlers and test framework state that the child inherited from the
        // parent.
        _exit(0);
    }
    char status = 0;
    // Blocks until the child's server holds the lock; without this the two starts would race.
    ASSERT_EQ(read(ready[0], &status, 1), 1);
    EXPECT_EQ(status, 'S');

    TMySQLAPIEmbedded api;
    api.SetParams(Params());
    EXPECT_EQ(ErrorMessageOf([&] { api.Init(); }), SSecondEmbeddedServer);
    EXPECT_FALSE(api.Loaded());
    EXPECT_FALSE(api.ServerStarted());

    (void)!write(done[1], "x", 1);
    int exitStatus = 0;
    // The child must have ended before the folder can be expected to be free.
    ASSERT_EQ(waitpid(child, &exitStatus, 0), child);
    EXPECT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0);
    EXPECT_FALSE(FolderLocked(data_));
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
}

TEST_F(EmbeddedServerTest, AFailedStartReportsTheServerOutputAndUnloads) {
    const auto standardError = StandardErrorFile();
    TMySQLAPIEmbedded api;
    std::vector<std::string> params = Params();
    params.push_back("--bogus-option");
    api.SetParams(params);
    const std::string message = ErrorMessageOf([&] { api.Init(); });
    EXPECT_THAT(message, StartsWith(std::string(SServerInitFailed) + "\r\n"));
    // The server's own complaint has to reach the message, so its output is captured during the
    // start.
    EXPECT_THAT(message, HasSubstr("unknown option '--bogus-option'"));
    EXPECT_FALSE(api.Loaded());
    EXPECT_EQ(api.Clients(), 0);
    EXPECT_FALSE(api.ServerStarted());
    EXPECT_FALSE(FolderLocked(data_));
    // The capture has been undone, and standard error is the same file as before.
    EXPECT_EQ(StandardErrorFile(), standardError);
}

TEST_F(EmbeddedServerTest, AServerThatEndsTheProcessAtStartIsReportedInstead) {
    // The server takes "--log" for an ambiguous option and calls exit().
    TMySQLAPIEmbedded api;
    std::vector<std::string> params = Params();
    params.push_back("--log=EmbeddedServerTest");
    api.SetParams(params);
    // Returning from this call is part of the test: an exit() carried out inside the process would
    // end the test run.
    const std::string message = ErrorMessageOf([&] { api.Init(); });
    EXPECT_THAT(message, StartsWith(std::string(SServerInitFailed) + "\r\n"));
    EXPECT_THAT(message, HasSubstr("ambiguous option '--log=EmbeddedServerTest'"));
    EXPECT_FALSE(api.Loaded());
    EXPECT_FALSE(FolderLocked(data_));
}

TEST_F(EmbeddedServerTest, TheLogsGoToUnlinkedFilesNamedByServerOptions) {
    const auto standardError = StandardErrorFile();
    TMySQLAPIEmbedded api;
    api.SetParams(Params());
    api.Init();
    // The server points standard error at its error log; the program keeps its own.
    EXPECT_EQ(StandardErrorFile(), standardError);
    for (const std::string& line : api.Params())
        EXPECT_THAT(line, testing::Not(StartsWith("--log=")));

    PMYSQL_CON handle = Connect(api);
    EXPECT_EQ(Scalar(api, handle, "SELECT @@general_log"), "1");
    // Asked from the server, to compare the file it really uses with the option that Init added to
    // the parameters.
    const std::string generalLog = Scalar(api, handle, "SELECT @@general_log_file");
    const std::string errorLog = Scalar(api, handle, "SELECT @@log_error");
    EXPECT_THAT(generalLog, HasSubstr("CAD387A7-72D8-4DB1-BA22-FAEE146918E1"));
    EXPECT_THAT(errorLog, HasSubstr("BFCA0253-65E4-4021-8D35-CD34D2727C1B"));
    EXPECT_THAT(api.Params(), testing::Contains("--general-log-file=" + generalLog));
    // The names are gone from the file system while the server still runs; on POSIX systems an
    // unlinked file stays usable through its open descriptors.
    EXPECT_FALSE(std::filesystem::exists(generalLog));
    EXPECT_FALSE(std::filesystem::exists(errorLog));
    api.mysql_close(handle);
    api.FreeLib();
}

} // namespace
