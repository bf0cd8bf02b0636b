#pragma once

// What the component tests share.

#include "components/uDASQLMonitor.h"
#include "components/uMyConnection.h"
#include "components/uMyQuery.h"
#include "platform/data/Params.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace components::testing {

// Points a connection at the test server, through the client library.
inline void SetUpConnection(TMyConnection& connection, const testsupport::ServerSettings& s) {
    connection.SetServer(s.host);
    connection.SetUsername(s.user);
    connection.SetPassword(s.password);
    connection.SetPort(static_cast<int>(s.port));
    connection.SetDatabase(s.database);
    connection.SetLoginPrompt(false);
    connection.Options().SetDirect(false);
}

// A connection to the test server through the client library, not yet connected.
inline std::unique_ptr<TMyConnection> NewConnection(const testsupport::ServerSettings& s) {
    auto connection = std::make_unique<TMyConnection>();
    SetUpConnection(*connection, s);
    return connection;
}

struct THookCall {
    const data::TComponent* component;
    std::string sql, operation;
    int paramCount;
};

// Records what the monitor hook sees while it lives.
class HookLog {
public:
    HookLog() {
        TCustomDASQLMonitor::SetMonitorHook([this](const data::TComponent* component, const std::string& sql,
                                                   const std::string& operation,
                                                   const data::TParams* params) {
            calls.push_back({component, sql, operation, params ? params->Count() : -1});
        });
    }
    ~HookLog() { TCustomDASQLMonitor::SetMonitorHook({}); }
    HookLog(const HookLog&) = delete;
    HookLog& operator=(const HookLog&) = delete;
    std::vector<std::string> Operations() const {
        std::vector<std::string> out;
        for (const THookCall& call : calls)
            out.push_back(call.operation + " " + call.sql);
        return out;
    }
    std::vector<THookCall> calls;
};

// A query on a connection of its own, over a table named after the test and dropped after it.
class TableQueryTest : public ::testing::Test {
protected:
    // Creates the table `prefix` + the test's name (cut to `nameLength`) from its column list, filled
    // by `fill` (an INSERT's rest, after the table name).
    void CreateTable(const std::string& prefix, const std::string& columns, const std::string& fill,
                     std::size_t nameLength = std::string::npos) {
        const auto settings = VELTRANE_REQUIRE_SERVER();
        table = prefix + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())
                             .substr(0, nameLength);
        raw = std::make_unique<testsupport::RawSession>(settings, settings.database);
        raw->Execute("DROP TABLE IF EXISTS " + table);
        raw->Execute("CREATE TABLE " + table + " (" + columns + ")");
        raw->Execute("INSERT INTO " + table + " " + fill);
        connection = NewConnection(settings);
        query = std::make_unique<TMyQuery>();
        query->SetConnection(connection.get());
    }
    void TearDown() override {
        query.reset();
        connection.reset();
        if (raw) raw->Execute("DROP TABLE IF EXISTS " + table);
    }

    std::string table;
    std::unique_ptr<testsupport::RawSession> raw;
    std::unique_ptr<TMyConnection> connection;
    std::unique_ptr<TMyQuery> query;
};

} // namespace components::testing
