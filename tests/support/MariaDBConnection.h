#pragma once

#include "support/FetchingConnection.h"
#include "support/TestServer.h"

#include <functional>
#include <string>
#include <vector>

struct st_mysql;

namespace testsupport {

// The database interfaces over a libmariadb session, for proving code against the real server. Like
// the program's connection, it refuses work from the main thread while a run it serves is busy.
class MariaDBConnection : public FetchingConnection, public core::IDBARunGuard {
public:
    // Not yet connected; the database defaults to the server settings' one.
    explicit MariaDBConnection(const ServerSettings& settings, const std::string& database = {});
    ~MariaDBConnection() override;

    bool GetConnected() override { return mysql_ != nullptr; }
    // Connects, sends "SET NAMES utf8mb4" ("SET NAMES utf8" on servers without it) and takes the
    // default code page from the database character set; one the catalogue lacks is refused.
    void Connect() override;
    void Disconnect() override;

    // The server's id of this session, for KILL.
    unsigned long ConnectionId() const;

    void SetRunBusy(std::function<bool()> isBusy) override { runBusy_ = std::move(isBusy); }

protected:
    std::vector<FetchedResult> Run(const std::string& sql) override;

private:
    [[noreturn]] void RaiseLastError();

    ServerSettings settings_;
    st_mysql* mysql_ = nullptr;
    std::function<bool()> runBusy_;
};

} // namespace testsupport
