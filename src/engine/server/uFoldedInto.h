// A SELECT ... INTO of locals folded into the one query that assigns its targets in its columns,
// and what one that failed leaves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace parser {
class TSymbol;
}

namespace engine {

class TDBAVariables;

// A folded SELECT ... INTO (see FoldedIntoText).
struct TFoldedInto {
    // Empty where the statement keeps its INTO and its read-back.
    std::string Text;
    // Whether a check ahead of each row's values stops a second row: not where a LIMIT lets one row
    // through.
    bool ChecksRows = false;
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
// sent: the server reads one it does not hold yet as NULL throughout the query. The query goes once
// whatever it finds: a view, a stored function or a column's default behind a name may run work of
// its own that a second run would repeat.
TFoldedInto FoldedIntoText(parser::TSymbol& statement, const TDBAVariables& targets,
                           bool (*groupsRows)(const parser::TSymbol& item));
inline constexpr const char* kFoldedStoredCount = "@debugger_internal_stored";
// Where a folded text takes the mark of its run.
inline constexpr const char* kFoldedRunMark = "$debugger_run$";
// The column of the target at `position` in the row of a folded SELECT ... INTO.
constexpr int FoldedTargetColumn(int position) {
    return 2 * position + 1;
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

// The columns that follow the targets in the read-back after a folded query failed: the count, which
// then goes back to NULL.
std::string FoldedFailureColumns();
// How many targets a folded query that failed with that error stored, all of them where it had
// stored its row (its count read back `count`, `run` the mark its run took): the next one, where
// there is one, failed and holds NULL. None where the failure came before any value (in WHERE).
std::optional<int> FoldedStoredTargets(int errorCode, std::string_view message,
                                       std::optional<std::int64_t> count, std::int64_t run, int targetCount);

} // namespace engine
