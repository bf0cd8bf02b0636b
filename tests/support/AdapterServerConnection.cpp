/*
 * Supplies the tests with server connections made by the program's own adapter, and with a
 * function that cancels a statement on such a connection.
 */
#include "app/adapter/uDBAMyDataConnection.h"
#include "support/ServerConnection.h"

#include <stdexcept>

namespace testsupport {

const char* const kServerConnectionTag = "_adapter";

std::shared_ptr<core::IDBAConnection> NewServerConnection(const ServerSettings& settings,
                                                          const std::string& database) {
    // An empty database name falls back to the one in the settings.
    return app::CreateDBAConnection(settings.host, settings.user, settings.password,
                                    database.empty() ? settings.database : database,
                                    static_cast<int>(settings.port));
}

std::function<void()> StatementCancelOf(const std::shared_ptr<core::IDBAConnection>& connection,
                                        const ServerSettings&) {
    auto* adapter = dynamic_cast<app::TDBAMyDataConnection*>(connection.get());
    if (!adapter) throw std::logic_error("not the program's adapter");
    // The function holds a raw pointer and no share in the connection, so the connection must
    // outlive it.
    return [adapter] { adapter->CancelStatement(); };
}

} // namespace testsupport
