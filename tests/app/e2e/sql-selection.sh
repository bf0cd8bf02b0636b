#!/usr/bin/env bash
# The SQL window opened again gives back the caret it was left with, and nothing selected: Ctrl+Enter
# runs the statement under the caret, not the INSERT above it. A selection of two statements, each
# with its delimiter, runs both. The server's table and log count what ran.
#   sql-selection.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

start_window_manager
mysql "$VELTRANE_TEST_DATABASE" -e "CREATE OR REPLACE TABLE sql_selection (v INT)"
log_queries
values() {
  mysql -N "$VELTRANE_TEST_DATABASE" -e "SELECT IFNULL(GROUP_CONCAT(v ORDER BY v), '-') FROM sql_selection"
}
# Waits until the program has sent the count the number of times given.
counted() {
  for _ in $(seq 1 50); do
    [ "$(grep -c "SELECT COUNT(\*) AS n FROM sql_selection" "$work/general.log" 2>/dev/null)" -ge "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
# Waits until the table holds the values given, in order.
holds() {
  for _ in $(seq 1 50); do [ "$(values)" = "$1" ] && return 0; sleep 0.1; done
  return 1
}
connect

echo "1. Of two statements, the one under the caret runs"
keys "$main" key F11
sql=$(window '^SQL$' 10) || fail "Tools > SQL showed no SQL window"
sleep 0.5
keys "$sql" type --delay 5 "INSERT INTO sql_selection VALUES (7);"
keys "$sql" key Return
keys "$sql" type --delay 5 "SELECT COUNT(*) AS n FROM sql_selection;"
keys "$sql" key ctrl+Return
counted 1 || fail "the SELECT under the caret did not run"
[ "$(values)" = "-" ] || fail "the INSERT ran with the caret on the SELECT: $(values)"
keys "$sql" key ctrl+Home ctrl+Return
holds 7 || fail "the INSERT under the caret did not run: $(values)"
keys "$sql" key Down

echo "2. Escape closes the window; F11 opens it again, the caret on the SELECT; Ctrl+Enter runs it alone"
keys "$sql" key Escape
window_gone '^SQL$' || fail "Escape left the SQL window open"
keys "$main" key F11
sql=$(window '^SQL$' 10) || fail "F11 did not open the SQL window again"
sleep 0.5
"$camera" "$shots/opened-again.png"
keys "$sql" key ctrl+Return
counted 2 || fail "the SELECT under the caret did not run again"
sleep 0.5
[ "$(values)" = 7 ] || fail "the window opened again ran the INSERT again: $(values)"

echo "3. A selection of two statements, each with its delimiter, runs both"
keys "$sql" key ctrl+a ctrl+Return
counted 3 || fail "the selection's SELECT did not run"
holds 7,7 || fail "the selection of two statements did not run both: $(values)"
sleep 0.5
"$camera" "$shots/two-statements.png"
[ ! -s "$work/trace" ] || fail "an error was shown: $(cat "$work/trace")"
keys "$sql" key Escape

echo "4. File > Exit ends the program cleanly"
exit_cleanly
mysql "$VELTRANE_TEST_DATABASE" -e "DROP TABLE sql_selection"

echo "PASS"
