// A SELECT ... INTO of locals folded into the one query that assigns its targets in its columns:
// its forms, which of them goes, when a statement may go twice, and what one that failed leaves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parser {
class TSymbol;
}

namespace engine {

class TDBAVariables;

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
    // The tables whose ENUM and SET columns the targets may read (see TColumnSources), asked along.
    std::vector<std::string> ColumnTables;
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
// only built-ins that compute, by their bare names, and has no common table, DEFAULT(), assignment
// or read of a condition count), the query has no counts and, unless its LIMIT lets one row
// through, a LIMIT of 2, and names what the server must confirm before it goes
// (TFoldedInto::Tables, BuiltIns).
TFoldedInto FoldedIntoText(parser::TSymbol& statement, const TDBAVariables& targets,
                           bool (*groupsRows)(const parser::TSymbol& item), bool callsStoredFunctions);
// An item of a SELECT ... INTO and the target it goes into, as the statement's text writes them.
struct TIntoItem {
    std::string Item;
    std::string Target;
};
// The items of a SELECT ... INTO, in order; none unless it has one select head whose items are as
// many as its targets.
std::vector<TIntoItem> IntoItems(parser::TSymbol& statement);
// The names of a SELECT ... INTO's targets, in order, where it has one select head; none otherwise.
std::vector<std::string> IntoNames(parser::TSymbol& statement);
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

// Whether a statement the run sends may make a table a view, or create a function: DDL, or one
// that runs statements the debugger does not see (EXECUTE, CALL, SET STATEMENT ... FOR).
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
    // which a second run would not meet alike. The caller tells the client's own errors, which end it
    // too.
    bool GoesAgainAfter(int errorCode) const;

private:
    const TFoldedInto& fold_;
    bool goesAgain_;
    bool countsTargets_;
    bool checksRows_;
};

// The columns that follow the targets in the read-back after a counted form failed: the count, which
// then goes back to NULL.
std::string FoldedFailureColumns();
// How many targets a counted form that failed with that error stored, all of them where it had
// stored its row (its count read back `count`, `run` the mark its run took): the next one, where
// there is one, failed and holds NULL. None where the failure came before any value (in WHERE).
std::optional<int> FoldedStoredTargets(int errorCode, std::string_view message,
                                       std::optional<std::int64_t> count, std::int64_t run, int targetCount);

} // namespace engine
