// The lookup of what the names of a run's folded SELECT ... INTO stand for on the server, held by
// the program: the fold only takes its answer (see TFoldedIntoSend).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/uDataTypes.h"
#include "core/uDBAConnection.h"
#include "engine/server/uFoldedInto.h"

namespace engine {

// What the server told a run of the names its folded queries read: which tables are base tables,
// and which built-in names a stored function of the database stands for (a built-in of another
// server is a stored function where the connected one has no such built-in). Asked once a run for
// each name, ahead of the run where its start can take the lookup along (AskAhead); a statement
// that may change what a name is (see MayRenameObjects), and a stop, where the user or another
// session may change it, forget it all.
class TFoldedIntoObjects {
public:
    TFoldedIntoObjects();
    // Whether the server runs the fold's statement again alike: each table a base table, each
    // built-in name no stored function of the routine's database (`database`, which the session
    // uses while it runs). Asks the server, unseen by the monitor, for the names not asked yet, after
    // `beforeLookup`: the lookup empties the server's list.
    bool RunsAgainAlike(core::IDBAConnection& connection, const std::string& database,
                        const TFoldedInto& fold, const std::function<void()>& beforeLookup);
    // What RunsAgainAlike told of the fold since the last Forget; none before.
    std::optional<bool> Known(const TFoldedInto& fold) const {
        return fold.KnownIn == generation_ ? std::optional<bool>(fold.KnownAlike) : std::nullopt;
    }
    // Forgets all, then asks, unseen by the monitor, for the names of the folds (each with its
    // routine's database) in one round trip with `then`, a statement the run's start sends anyway,
    // after the lookup. The next StartRun keeps the answers. Whether `then` went: not where there
    // was nothing to ask, or the server refused the lookup (the names stay unconfirmed for the run).
    bool AskAhead(core::IDBAConnection& connection,
                  const std::vector<std::pair<std::string, const TFoldedInto*>>& folds,
                  const std::string& then);
    // At a run's start: forgets all but what was asked ahead for it.
    void StartRun();
    // Forgets what the names stand for: a stop, where another session may change a table or a
    // function. The column types of the tables stay until the run ends or ForgetSchema.
    void Forget();
    // Forgets all: a statement may have changed what a name stands for.
    void ForgetSchema();
    // Changes with every Forget: what a statement was told in another generation is forgotten.
    std::uint64_t Generation() const { return generation_; }
    // The columns of a table of the database in order, with the types of its ENUM and SET ones
    // (others unknown), as the server told them since the last ForgetSchema; null where it was not
    // asked.
    using TColumnTypes = std::vector<std::pair<std::string, core::TDatatypeCharacteristics>>;
    const TColumnTypes* KnownColumnTypes(const std::string& database, const std::string& table) const;
    const TColumnTypes& KeepColumnTypes(const std::string& database, const std::string& table,
                                        TColumnTypes types);

private:
    // A name a lookup asks, at the index of its rows.
    struct TAsked {
        std::string key;
        // A table's unquoted name, which its row must name as the server's file system compares
        // it; empty for a function.
        std::string table;
        // Whether its rows are the table's columns.
        bool columns = false;
    };
    // Adds the fold's names not asked yet to `lookup`, each unconfirmed until a row tells: a table
    // the server does not list is none of its base tables (a temporary one), and a failed lookup
    // tells nothing. `schema` is the SQL of the database's name.
    void Ask(const std::string& database, const std::string& schema, const TFoldedInto& fold,
             std::string& lookup, std::vector<TAsked>& asked);
    // Confirms what the lookup's rows tell.
    void Take(const std::vector<core::TRowTexts>& rows, const std::vector<TAsked>& asked);

    // Unique to the process: no fold tells what another program's objects told it.
    std::uint64_t generation_;
    bool askedAhead_ = false;

    // By database, then by the name: a table's as written (names are case-sensitive on the server's
    // file system), a function's in upper case.
    std::unordered_map<std::string, bool> baseTables_;
    std::unordered_map<std::string, bool> storedFunctions_;
    std::unordered_map<std::string, TColumnTypes> columnTypes_;
};

} // namespace engine
