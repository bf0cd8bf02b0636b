// A SELECT ... INTO of locals folded into the one query that assigns its targets in its columns:
// its forms, which of them goes, when a statement may go twice, and what one that failed leaves.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/uDBAConnection.h"

namespace parser {
class TSymbol;
}

namespace engine {

class TDBAVariables;
class TRoutine;

// The forms of a folded SELECT ... INTO (see FoldedIntoText).
struct TFoldedInto {
    // Empty where the statement keeps its INTO and its read-back.
    std::string Text;
    // Whether a check ahead of each row's values stops a second row. Otherwise the query returns
    // one row at most, or two that send the checked form (CheckedText).
    bool ChecksRows = false;
    // Whether each target's column comes after one that counts the targets before it, as the
    // statement would not run again alike, and a last column marks the run's row done.
    bool CountsTargets = false;
    // Where it counts no targets, the form that checks its rows and counts them: sent instead once
    // the query failed or returned a second row, and in its place where the server may run more
    // behind a name than the text shows (see TFoldedIntoObjects).
    std::string CheckedText;
    // Where it counts no targets, the tables the statement reads and the built-in functions it
    // calls, as written: it runs again alike only where each table is a base table (a view may call
    // a stored function) and each function is the server's own.
    std::vector<std::string> Tables;
    std::vector<std::string> BuiltIns;
    // What TFoldedIntoObjects told of them last, and in which of its generations: a statement that
    // runs again asks no map.
    mutable std::uint64_t KnownIn = 0;
    mutable bool KnownAlike = false;
};

// A SELECT ... INTO of locals, after ServerSideText renamed its tokens, as the query that assigns
// each target in the column of its item ("SELECT @t := item ...", no INTO): one statement where
// the statement and the read-back of its targets were two, its row the values the targets take.
// Empty unless the server assigns each target exactly on the rows it returns, so that the last row
// leaves the session variables as the read-back would find them: one SELECT of the targets alone,
// in order, with no UNION, DISTINCT or other option, GROUP BY, HAVING, WINDOW, ORDER BY or LIMIT
// that a local counts, and no item that `groupsRows` (an aggregate, a window function). Changes the
// tokens.
// Each target's column comes after one that sets kFoldedStoredCount to the target's position, so
// that a failed value leaves it at the failed target's, and a last column sets it to the run's mark:
// a query that failed after it had stored the row left that mark (see FoldedRunText). As the
// server's INTO, a second row fails before any of its values: unless a LIMIT lets one row through,
// the first count checks the row, failing where the count holds the run's mark (see
// FailsOnASecondRow). A check needs the count as a variable of the session before the query is
// sent: the server reads one it does not hold yet as NULL throughout the query. Where the text
// shows a statement that runs again alike (it calls no stored function, `callsStoredFunctions`,
// and nothing of it has an effect beyond its conditions or a value that differs from run to run),
// the query has no counts and, unless its LIMIT lets one row through, a LIMIT of 2, and names what
// the server must confirm before it goes (TFoldedInto::Tables, BuiltIns).
TFoldedInto FoldedIntoText(parser::TSymbol& statement, const TDBAVariables& targets,
                           bool (*groupsRows)(const parser::TSymbol& item), bool callsStoredFunctions);
inline constexpr const char* kFoldedStoredCount = "@debugger_internal_stored";
// Where a folded text takes the mark of its run.
inline constexpr const char* kFoldedRunMark = "$debugger_run$";
// The column of the target at `position` in the row of a folded SELECT ... INTO.
constexpr int FoldedTargetColumn(int position, bool countsTargets) {
    return countsTargets ? 2 * position + 1 : position;
}
// The folded text of one run, marked by `run`: a mark no earlier run of the session left in the
// count tells the run's first row from its later ones.
std::string FoldedRunText(std::string_view folded, std::int64_t run);
// The marks of the process's runs, one after the other: the sessions outlive any program.
std::int64_t NextFoldedRun();
// The mark the next run takes.
std::int64_t FoldedRunAhead();
// Whether a folded query failed with that error as its check stopped a second row.
bool FailsOnASecondRow(int errorCode, std::string_view message);
// Whether the server of that version assigns a session variable in a query without a warning:
// MariaDB does, and MySQL before 8.0.13, which deprecates it. An unknown version is taken to.
bool AssignsInQueriesQuietly(std::string_view serverVersion);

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
    void Forget();

private:
    // A name a lookup asks, at the index of its rows.
    struct TAsked {
        std::string key;
        // A table's unquoted name, which its row must name as the server's file system compares
        // it; empty for a function.
        std::string table;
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
};

// Whether a statement the run sends may make a table a view, or create a function: DDL, or one
// that runs statements the debugger does not see (EXECUTE, CALL).
bool MayRenameObjects(std::string_view text);

// Which form of a folded SELECT ... INTO goes, and whether it goes again once it failed or found
// a second row.
class TFoldedIntoSend {
public:
    // `checkedForm`: the form without counts failed or found a second row. `runsAgainAlike`: what
    // TFoldedIntoObjects tells of the fold, asked only where the form without counts would go.
    TFoldedIntoSend(const TFoldedInto& fold, bool checkedForm, bool runsAgainAlike)
        : fold_(fold), goesAgain_(!fold.CountsTargets && !checkedForm && runsAgainAlike),
          countsTargets_(!goesAgain_), checksRows_(fold.CountsTargets ? fold.ChecksRows : !goesAgain_) {}

    // The form without counts, which goes again in the checked form.
    bool GoesAgain() const { return goesAgain_; }
    bool CountsTargets() const { return countsTargets_; }
    // Whether the form checks its rows, which needs the count as a variable of the session.
    bool ChecksRows() const { return checksRows_; }
    // The text of the form; a counted one is sent marked by its run (see FoldedRunText).
    const std::string& Text() const {
        return goesAgain_ || fold_.CountsTargets ? fold_.Text : fold_.CheckedText;
    }
    // Whether the form without counts goes again in the checked form after that error, which tells
    // where the server's INTO stopped: not after an end of the statement as a whole (a sort aborted,
    // a shutdown, a lock wait, a deadlock that rolled the transaction back, a kill, a time limit),
    // which a second run would not meet alike, nor after the client's own.
    bool GoesAgainAfter(int errorCode) const;
    // After the form failed with `error` (see GoesAgainAfter), the targets are left as the server's
    // INTO leaves them; a store that fails ends the statement with its own error. `run` is the mark
    // the counted form took.
    void StoreAfterFailure(core::IDBAConnection& connection, const TDBAVariables& targets, TRoutine& routine,
                           std::int64_t run, const core::EDBAConnectionException& error) const;

private:
    const TFoldedInto& fold_;
    bool goesAgain_;
    bool countsTargets_;
    bool checksRows_;
};

} // namespace engine
