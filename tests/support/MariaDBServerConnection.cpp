/*
 * Binds the shared server suites to the libmariadb test connection.
 */
#include "support/MariaDBConnection.h"
#include "support/ServerConnection.h"

namespace testsupport {

const char* const kServerConnectionTag = "";

std::shared_ptr<core::IDBAConnection> NewServerConnection(const ServerSettings& settings,
                                                          const std::string& database) {
    return std::make_shared<MariaDBConnection>(settings, database);
}

std::function<void()> StatementCancelOf(const std::shared_ptr<core::IDBAConnection>& connection,
                                        const ServerSettings& settings) {
    // The id is fetched now, while the session can still answer; once it runs a statement, only
    // another session can end that.
    return [settings, id = SessionIdOf(*connection)] {
        RawSession(settings).Execute("KILL QUERY " + std::to_string(id));
    };
}

} // namespace testsupport
