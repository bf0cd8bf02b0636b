/*
 * Checks which trace events reach a monitor's OnSQL handler and which reach the separate hook, and
 * with what text. Most tests call the static Trace functions directly on components that are not
 * connected; the live ones let a real connection and command raise the events. The active monitor
 * is process-wide state, so a RecordingMonitor lives only as long as its test needs it, and
 * HookLog collects the hook's calls beside it. The boolean passed to a Trace function tells the
 * call before an operation from the one after it.
 */
#include "components/uDASQLMonitor.h"
#include "components/uMyCommand.h"
#include "components/uMyConnection.h"
#include "ComponentsTestSupport.h"
#include "dataaccess/mysql/uMySQLCommand.h"
#include "platform/data/Params.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "support/TestServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace components {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

using testing::HookLog;
using testing::NewConnection;

struct TEvent {
    const data::TComponent* sender;
    std::string text;
    TDATraceFlag flag;
};

// A MySQL monitor whose OnSQL events are kept.
struct RecordingMonitor {
    // The handler keeps the address of this object, so a recorder must stay where it was
    // constructed.
    RecordingMonitor() {
        monitor.OnSQL = [this](const data::TComponent* sender, const std::string& text, TDATraceFlag flag) {
            events.push_back({sender, text, flag});
        };
    }
    // Filters by flag because a single action can raise events of several kinds; the order of
    // arrival is kept.
    std::vector<std::string> Texts(TDATraceFlag flag) const {
        std::vector<std::string> out;
        for (const TEvent& e : events)
            if (e.flag == flag) out.push_back(e.text);
        return out;
    }
    TMySQLMonitor monitor;
    std::vector<TEvent> events;
};

// A command with p1 = 'abc' (string) and p2 = NULL (integer), both input.
void SetTwoParams(TMyCommand& command) {
    command.SetSQL("SELECT :p1, :p2");
    command.ParamByName("p1")->SetAsString("abc");
    command.ParamByName("p1")->SetParamType(data::ptInput);
    command.ParamByName("p2")->SetDataType(data::ftInteger);
    // Cleared after its type is set, so the parameter is NULL and still shows as Integer in the
    // trace.
    command.ParamByName("p2")->Clear();
    command.ParamByName("p2")->SetParamType(data::ptInput);
}

TEST(SQLMonitorTest, ParameterLinesShowTypeKindAndValue) {
    TMyCommand command;
    SetTwoParams(command);
    TSQLParams items;
    // The blank before \r\n belongs to the separator between two lines: the first line has it, the
    // last one does not. The optional second argument receives the same data split into items.
    EXPECT_EQ(TCustomDASQLMonitor::ParamsToText(&command.Params(), &items),
              ":p1(String[3],IN)='abc' \r\n:p2(Integer,IN)=<NULL>");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].DataType, "String[3]");
    EXPECT_EQ(items[1].Value, "<NULL>");

    struct Case {
        data::TFieldType type;
        data::TParamType kind;
        rtl::Variant value;
        const char* line;
    };
    // String types carry their length, as in String[3], and other types do not. Binary values show
    // their size instead of their bytes, so five characters give <BLOB:5>. An unknown parameter
    // kind drops the comma along with the word, as in "q(VarBytes)". An empty string prints as ''
    // and stays distinct from <NULL>.
    const Case cases[] = {
        {data::ftWideString, data::ptOutput, "xy", ":q(WideString[2],OUT)='xy'"},
        {data::ftFixedChar, data::ptInputOutput, "", ":q(FixedChar[0],IN/OUT)=''"},
        {data::ftLargeint, data::ptResult, int64_t(42), ":q(LargeInt,RESULT)=42"},
        {data::ftBlob, data::ptInput, std::string(5, 'z'), ":q(Blob,IN)=<BLOB:5>"},
        {data::ftVarBytes, data::ptUnknown, std::string(3, 'z'), ":q(VarBytes)=<BLOB:3>"},
        {data::ftUnknown, data::ptUnknown, rtl::Variant::Null(), ":q(Unknown)=<NULL>"},
    };
    for (const Case& c : cases) {
        data::TParams params;
        data::TParam* param = params.CreateParam(c.type, "q", c.kind);
        // A null value is not assigned, so that row shows a parameter as CreateParam leaves it.
        if (!c.value.IsNull()) param->SetValue(c.value);
        EXPECT_EQ(TCustomDASQLMonitor::ParamsToText(&params), c.line) << c.line;
    }
    EXPECT_EQ(TCustomDASQLMonitor::ParamsToText(nullptr), "");
}

TEST(SQLMonitorTest, WithoutAMonitorOnlyTheHookHearsPreparesAndExecutesBeforehand) {
    // Holds only if no recorder of an earlier test is still alive, since a monitor would change
    // what the hook gets.
    EXPECT_FALSE(TCustomDASQLMonitor::MonitorExists());
    HookLog hook;
    TMyCommand command;
    SetTwoParams(command);
    // Of these seven calls four reach the hook. The two made after the operation are dropped, and
    // the connect is not passed on at all. The extra argument "Fetch" takes the place of the word
    // Execute.
    TCustomDASQLMonitor::TraceSQLPrepare(&command, "SELECT 1 \r\n", true);
    TCustomDASQLMonitor::TraceSQLPrepare(&command, "SELECT 1", false);
    TCustomDASQLMonitor::TraceSQLExecute(&command, "SELECT 2 ", true);
    TCustomDASQLMonitor::TraceSQLExecute(&command, "SELECT 2 ", false);
    TCustomDASQLMonitor::TraceSQLExecute(&command, "SELECT 3", true, "Fetch");
    TCustomDASQLMonitor::TraceSQLUnprepare(&command, "SELECT 1", true);
    TCustomDASQLMonitor::TraceConnect(&command, true);
    // Prepare texts are trimmed; execute texts go as they are.
    EXPECT_THAT(hook.Operations(),
                ElementsAre("Prepare SELECT 1", "Execute SELECT 2 ", "Fetch SELECT 3", "Unprepare SELECT 1"));
    EXPECT_EQ(hook.calls[0].component, &command);
    EXPECT_EQ(hook.calls[0].paramCount, 2);
}

TEST(SQLMonitorTest, TheFirstMySQLMonitorHearsEveryEventUntilItGoes) {
    auto first = std::make_unique<RecordingMonitor>();
    {
        // Created while the first monitor is alive, so it stays unused. It also goes at the end of
        // this block, which leaves the first as the sole monitor when the later checks look for
        // one.
        RecordingMonitor second;
        EXPECT_EQ(TCustomDASQLMonitor::ActiveMonitor(), &first->monitor);
        TCustomDASQLMonitor::TraceError(rtl::Exception("boom"));
        EXPECT_TRUE(second.events.empty());
    }
    ASSERT_EQ(first->events.size(), 1u);
    EXPECT_EQ(first->events[0].text, "Error: boom");
    EXPECT_EQ(first->events[0].flag, tfError);
    EXPECT_EQ(first->monitor.MonitorCaption(), "MyData");
    EXPECT_TRUE(TCustomDASQLMonitor::MonitorExists());
    first.reset();
    EXPECT_FALSE(TCustomDASQLMonitor::MonitorExists());
}

TEST(SQLMonitorTest, FlagsAndActiveSelectWhatIsReported) {
    RecordingMonitor log;
    EXPECT_TRUE(log.monitor.Active());
    EXPECT_EQ(log.monitor.Options(), TMonitorOptions({moDialog, moSQLMonitor, moDBMonitor, moCustom}));
    TMyConnection connection;
    connection.SetUsername("ann");
    connection.SetServer("db1");

    // The five calls give four texts, because the commit is reported beforehand and not again
    // afterwards. The retaining commit has no user and server behind its colon.
    TCustomDASQLMonitor::TraceCommit(&connection, true);
    TCustomDASQLMonitor::TraceCommit(&connection, false);
    TCustomDASQLMonitor::TraceCommitRetaining(&connection, true);
    TCustomDASQLMonitor::TraceSavepoint(&connection, "sp1");
    TCustomDASQLMonitor::TraceRollbackToSavepoint(&connection, "sp1");
    EXPECT_THAT(log.Texts(tfTransact), ElementsAre("Commit: ann@db1", "CommitRetaining: ", "Savepoint sp1 ",
                                                   "Rollback to savepoint sp1 "));

    log.events.clear();
    // With one flag set, events of other kinds are dropped, errors included.
    log.monitor.SetTraceFlags(TDATraceFlags{tfQExecute});
    TCustomDASQLMonitor::TraceConnect(&connection, true);
    TCustomDASQLMonitor::TraceStart(&connection, true);
    TCustomDASQLMonitor::TraceError(rtl::Exception("x"));
    EXPECT_TRUE(log.events.empty());

    log.monitor.SetTraceFlags(TDATraceFlags{tfConnect});
    // The flag now fits, so the missing event is due to the inactive monitor alone. What is
    // dropped is not made up for later: after reactivation the disconnect is the sole entry.
    log.monitor.SetActive(false);
    TCustomDASQLMonitor::TraceConnect(&connection, true);
    EXPECT_TRUE(log.events.empty());
    log.monitor.SetActive(true);
    TCustomDASQLMonitor::TraceDisconnect(&connection, true);
    EXPECT_THAT(log.Texts(tfConnect), ElementsAre("Disconnect: ann@db1"));
}

TEST(SQLMonitorTest, HandledOptionNamesTheComponentAndItsConnection) {
    RecordingMonitor log;
    log.monitor.SetOptions(TMonitorOptions{moHandled});
    TMyConnection connection;
    connection.SetName("conn");
    connection.SetUsername("ann");
    connection.SetServer("db1");
    TMyCommand command;
    command.SetConnection(&connection);
    command.SetSQL("SELECT 1");

    const uint32_t connectionId = TCustomDASQLMonitor::ComponentTraceID(&connection);
    const uint32_t commandId = TCustomDASQLMonitor::ComponentTraceID(&command);
    // The id of a connection is the low 32 bits of its address, so 0x7F0012345678 would give
    // 0x12345678. The command's id is not made from its own address, which is why the expected
    // texts below ask for the id.
    EXPECT_EQ(connectionId, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&connection)));
    EXPECT_NE(commandId, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&command)));
    // A component without a name is shown by its class and id, a named one by its name.
    EXPECT_EQ(TCustomDASQLMonitor::ComponentTraceName(&command),
              rtl::Format("TMyCommand ($%.8X)", commandId));
    EXPECT_EQ(TCustomDASQLMonitor::ComponentTraceName(&connection), "conn");

    TCustomDASQLMonitor::TraceConnect(&connection, true);
    TCustomDASQLMonitor::TraceSQLExecute(&command, "SELECT 1", true);
    EXPECT_THAT(log.Texts(tfConnect),
                ElementsAre(rtl::Format("Connect: ann@db1 [conn$%.8X] ", connectionId)));
    // The execute event carries the statement only; the suffix belongs to the external monitor's line.
    EXPECT_THAT(log.Texts(tfQExecute), ElementsAre("SELECT 1"));
    EXPECT_EQ(log.events.back().sender, &command);
}

TEST(SQLMonitorTest, TheHookOfAMonitorFollowsItsOptions) {
    RecordingMonitor log;
    HookLog hook;
    TMyCommand command;
    command.SetSQL("SELECT 1");
    // The hook's calls add up through the test: none at first, one for the debugged command, two
    // once moDialog lets the undebugged one through, and still two when no option is set.
    TCustomDASQLMonitor::TraceSQLExecute(&command, "SELECT 1", true);
    EXPECT_TRUE(hook.calls.empty()) << "moCustom: only components being debugged";
    command.SetDebug(true);
    TCustomDASQLMonitor::TraceSQLExecute(&command, "SELECT 1", true);
    TCustomDASQLMonitor::TraceSQLExecute(&command, "SELECT 1", false);
    EXPECT_EQ(hook.calls.size(), 1u);
    // Debug goes off first, so that the next call can reach the hook through moDialog alone.
    command.SetDebug(false);
    log.monitor.SetOptions(TMonitorOptions{moDialog});
    TCustomDASQLMonitor::TraceSQLPrepare(&command, "SELECT 1", true);
    EXPECT_EQ(hook.calls.size(), 2u);
    log.monitor.SetOptions(TMonitorOptions{});
    TCustomDASQLMonitor::TraceSQLPrepare(&command, "SELECT 1", true);
    EXPECT_EQ(hook.calls.size(), 2u);
}

// ---- live

TEST(SQLMonitorTest, LiveConnectCommandAndStatementTraces) {
    const auto s = VELTRANE_REQUIRE_SERVER();
    RecordingMonitor log;
    auto connection = NewConnection(s);
    connection->Connect();
    // Reported before and after the connect, shown once.
    EXPECT_THAT(log.Texts(tfConnect), ElementsAre("Connect: " + s.user + "@" + s.host));

    TMyCommand command;
    command.SetConnection(connection.get());
    SetTwoParams(command);
    command.Execute();
    EXPECT_THAT(log.Texts(tfQExecute), ElementsAre("SELECT :p1, :p2\r\n:p1(String[3],IN)='abc' \r\n"
                                                   ":p2(Integer,IN)=<NULL>"));
    // With tfMisc the statement as the client sends it.
    const std::vector<std::string> sent = log.Texts(tfMisc);
    // Stops the test here on an empty list, since back() on it would be undefined.
    ASSERT_FALSE(sent.empty());
    EXPECT_THAT(sent.back(), HasSubstr("'abc'"));
    // The handler that collects the client's text must be gone from the inner command after the
    // execution.
    EXPECT_EQ(command.MyICommand()->OnTrace, nullptr);

    connection->Disconnect();
    EXPECT_THAT(log.Texts(tfConnect).back(), "Disconnect: " + s.user + "@" + s.host);
}

TEST(SQLMonitorTest, LiveDebugCommandReachesTheHookWithoutAMonitor) {
    const auto s = VELTRANE_REQUIRE_SERVER();
    HookLog hook;
    auto connection = NewConnection(s);
    TMyCommand command;
    command.SetConnection(connection.get());
    command.SetSQL("SELECT 1");
    command.Execute();
    EXPECT_TRUE(hook.calls.empty()) << "only components being debugged build trace texts";
    // The same command and statement run again, so the debug setting is the one difference between
    // silence and a call.
    command.SetDebug(true);
    command.Execute();
    EXPECT_THAT(hook.Operations(), ElementsAre("Execute SELECT 1"));
}

} // namespace
} // namespace components
