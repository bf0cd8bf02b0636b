#!/usr/bin/env bash
# The SQL window opened again holds its statement selected, the delimiter with it: Ctrl+Enter runs it
# again, as it ran from under the caret; a selection of two statements, each with its delimiter, runs
# both. The server's table counts what ran.
#   sql-selection.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

start_window_manager
mysql "$VELTRANE_TEST_DATABASE" -e "CREATE OR REPLACE TABLE sql_selection (v INT)"
values() {
  mysql -N "$VELTRANE_TEST_DATABASE" -e "SELECT IFNULL(GROUP_CONCAT(v ORDER BY v), '-') FROM sql_selection"
}
# Waits until the table holds the values given, in order.
holds() {
  for _ in $(seq 1 50); do [ "$(values)" = "$1" ] && return 0; sleep 0.1; done
  return 1
}
connect

echo "1. A statement typed with its delimiter runs from under the caret"
keys "$main" key F11
sql=$(window '^SQL$' 10) || fail "Tools > SQL showed no SQL window"
sleep 0.5
keys "$sql" type --delay 5 "INSERT INTO sql_selection VALUES (7);"
keys "$sql" key ctrl+Return
holds 7 || fail "the statement under the caret did not run: $(values)"

echo "2. Escape closes the window; F11 opens it again, the statement selected; Ctrl+Enter runs it"
keys "$sql" key Escape
for _ in $(seq 1 20); do xdotool search --onlyvisible --name '^SQL$' >/dev/null 2>&1 || break; sleep 0.1; done
xdotool search --onlyvisible --name '^SQL$' >/dev/null 2>&1 && fail "Escape left the SQL window open"
keys "$main" key F11
sql=$(window '^SQL$' 10) || fail "F11 did not open the SQL window again"
sleep 0.5
"$camera" "$shots/opened-again.png"
keys "$sql" key ctrl+Return
holds 7,7 || fail "the selected statement did not run again: $(values)"

echo "3. A selection of two statements, each with its delimiter, runs both"
keys "$sql" key ctrl+End Return
keys "$sql" type --delay 5 "INSERT INTO sql_selection VALUES (8);"
keys "$sql" key ctrl+a ctrl+Return
holds 7,7,7,8 || fail "the selection of two statements did not run both: $(values)"
sleep 0.5
"$camera" "$shots/two-statements.png"
[ ! -s "$work/trace" ] || fail "an error was shown: $(cat "$work/trace")"
keys "$sql" key Escape

echo "4. File > Exit ends the program cleanly"
exit_cleanly
mysql "$VELTRANE_TEST_DATABASE" -e "DROP TABLE sql_selection"

echo "PASS"
