#include "engine/debugger/uSessionReset.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/uDataTypes.h"
#include "engine/server/uDBARoutineCall.h"
#include "platform/rtl/Format.h"

namespace engine {

namespace {

constexpr int kErrorTableNotLocked = 1100;
constexpr int kErrorNoSuchFunction = 1305;

std::int64_t IntegerOf(core::IDBAConnection& connection, const char16_t* expression) {
    return core::VariantToInt64(connection.Evaluate(expression, true, 0)->AsInteger());
}

// Whether LOCK TABLES holds tables: then the server refuses any other table, one that does not exist
// too, before it looks for it.
bool TablesLocked(core::IDBAConnection& connection, const std::string& quotedSchema) {
    // In the connection's database the user may read, so that the server gets as far as the locks.
    const std::string schema = quotedSchema.empty() ? "debugger_internal_no_database" : quotedSchema;
    try {
        connection.ExecSQL(rtl::Format("SELECT 1 FROM %s.debugger_internal_lock_probe LIMIT 0", schema));
    } catch (const core::EDBAConnectionException& error) {
        return error.ErrorCode() == kErrorTableNotLocked;
    }
    return false;
}

// The clauses joined as one sentence: "A, b and c".
std::string Sentence(const std::vector<std::string>& clauses) {
    std::string text;
    for (std::size_t i = 0; i < clauses.size(); ++i) {
        if (i > 0) text += i + 1 == clauses.size() ? " and " : ", ";
        text += clauses[i];
    }
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

} // namespace

TSessionAtStart ReadSessionAtStart(core::IDBAConnection& connection) {
    try {
        const std::string read =
            connection.Evaluate(u"CONCAT(@@autocommit + 0, ' ', CURRENT_USER())", true, 0)
                ->AsString()
                .AsString();
        return {read.starts_with('1'), read.substr(std::min(read.size(), std::size_t{2}))};
    } catch (const core::EDBAConnectionException&) {
        // Not known, so Reset leaves autocommit as it finds it; the run itself reports the session.
        return {};
    }
}

TSessionReset ResetSession(core::IDBAConnection& connection, const TSessionAtStart& atStart,
                           const std::string& quotedSchema) {
    TTransactionState state;
    bool tablesLocked = false;
    try {
        state = ReadTransactionState(connection);
        tablesLocked = TablesLocked(connection, quotedSchema);
    } catch (const rtl::Exception&) {
        // The session failed or is gone, and what it held with it.
        return {};
    }
    std::vector<std::string> clauses;
    bool failed = false;
    // Runs one step of the reset; a step that fails is told, and the reset goes on.
    const auto undo = [&](const std::function<std::string()>& step, const char* whatFailed) {
        try {
            if (std::string done = step(); !done.empty()) clauses.push_back(std::move(done));
            return true;
        } catch (const rtl::Exception& error) {
            clauses.push_back(rtl::Format("%s (%s)", whatFailed, error.Message()));
            failed = true;
            return false;
        }
    };
    // Where the server cannot tell, a rollback ends what may be open, and nothing is said.
    const std::optional<bool>& open = state.Open;
    const bool rolledBack =
        open == false || undo(
                             [&] {
                                 connection.ExecSQL("ROLLBACK");
                                 return std::string(open ? "the open transaction was rolled back" : "");
                             },
                             "the open transaction could not be rolled back");
    if (rolledBack)
        undo(
            [&] {
                // Also a FLUSH TABLES WITH READ LOCK of the run, which no probe sees.
                connection.ExecSQL("UNLOCK TABLES");
                return std::string(tablesLocked ? "the locked tables were unlocked" : "");
            },
            "the locked tables could not be unlocked");
    undo(
        [&] {
            std::int64_t released = 0;
            try {
                released = IntegerOf(connection, u"RELEASE_ALL_LOCKS()");
            } catch (const core::EDBAConnectionException& error) {
                // A server before MySQL 5.7 releases named locks one by one, by name.
                if (error.ErrorCode() != kErrorNoSuchFunction) throw;
            }
            if (released == 0) return std::string();
            return rtl::Format(released == 1 ? "%d named lock was released" : "%d named locks were released",
                               static_cast<int>(released));
        },
        "the named locks could not be released");
    if (rolledBack && atStart.Autocommit)
        undo(
            [&] {
                if (state.Autocommit == *atStart.Autocommit) return std::string();
                connection.ExecSQL(rtl::Format("SET autocommit = %d", *atStart.Autocommit ? 1 : 0));
                return rtl::Format("autocommit was set back to %d", *atStart.Autocommit ? 1 : 0);
            },
            "autocommit could not be set back");
    return {Sentence(clauses), failed};
}

} // namespace engine
