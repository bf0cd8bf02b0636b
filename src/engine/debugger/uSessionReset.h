// What a reset gives back of the session that a run changed.
#pragma once

#include <optional>
#include <string>

#include "core/uDBAConnection.h"

namespace engine {

// What the session was when a run started, as far as a reset puts it back.
struct TSessionAtStart {
    // Unknown where the session could not be asked.
    std::optional<bool> Autocommit;
    // CURRENT_USER(), read along: whose rights the stepped routines run with.
    std::optional<std::string> User;
};

TSessionAtStart ReadSessionAtStart(core::IDBAConnection& connection);

// What ResetSession undid, in one line of the output; empty when nothing was to be undone.
struct TSessionReset {
    std::string Text;
    // A step failed: the line says which, and what it left.
    bool Failed = false;
};

// A reset ends the debugging session as the server ends one: the open transaction is rolled back, the
// tables LOCK TABLES holds are unlocked and the named locks (GET_LOCK) released; autocommit is what
// the run found. The named locks cannot be told apart: those the session held before the run go too,
// as a transaction opened before it is rolled back. The tables are looked for in `quotedSchema`.
// Where the rollback fails, the tables stay locked and autocommit stays as it is: unlocking them or
// turning autocommit on would commit what the rollback left.
TSessionReset ResetSession(core::IDBAConnection& connection, const TSessionAtStart& atStart,
                           const std::string& quotedSchema);

} // namespace engine
