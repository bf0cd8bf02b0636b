#!/usr/bin/env bash
# The README's "Debug the sample in five steps", end to end and as written there: the sample database
# is loaded into the test server, the real veltrane connects to it, the user types the README's main
# block line by line, breaks at the CALL, steps into customer_total with one F7, watches `total`,
# runs a statement in the SQL window at the stop, closes it with Escape and ends the run with one F9.
# Its `stopped.png` is the README's picture (docs/screenshot.png).
#   sample.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

echo "1. The sample database is loaded and the README's main block typed as it stands there"
mysql -e "CREATE USER IF NOT EXISTS 'sample'@'%'; GRANT ALL ON veltrane_sample.* TO 'sample'@'%'"
mysql <"$here/../../../scripts/sample/sample-database.sql"
# The indented block under step 1, without its indent.
mapfile -t lines < <(awk '/^1\. Connect, and type the main block/ { on = 1; next }
  on && /^       / { print substr($0, 8); seen = 1; next }
  on && seen { exit }' "$here/../../../README.md")
[ "${lines[0]:-}" = BEGIN ] && [ "${lines[-1]}" = END ] || fail "no main block in the README: ${lines[*]}"
call_line=$(printf '%s\n' "${lines[@]}" | grep -n 'CALL customer_total' | cut -d: -f1)
[ -n "$call_line" ] || fail "the README's block has no CALL line"
log_queries
VELTRANE_TEST_DATABASE=veltrane_sample connect
sleep 0.5
keys "$main" key ctrl+a Delete
for index in "${!lines[@]}"; do
  # The editor indents a new line by itself: what it put there goes before the line is typed.
  [ "$index" -gt 0 ] && keys "$main" key Return Home shift+End Delete
  keys "$main" type --delay 5 "${lines[$index]}"
done

echo "2. A breakpoint on the CALL line; Run stops there"
keys "$main" key ctrl+Home
for _ in $(seq 2 "$call_line"); do keys "$main" key Down; done
keys "$main" key F5 F9
sleep 1.5
# The run's start reads the procedures it may call; none of customer_total's statements goes yet.
grep -q "FROM orders WHERE customer" "$work/general.log" && fail "the run did not stop before the CALL"

echo "3. One F7 steps into customer_total, then F8 over its lines into the loop"
keys "$main" key F7
wait_for "SHOW CREATE PROCEDURE" "$work/general.log"
sleep 1
for _ in 1 2 3 4 5 6 7 8; do
  keys "$main" key F8
  sleep 0.4
done

echo "4. A watch on total"
# The run stands at "IF done THEN"; three lines down is "SET total = total + a".
keys "$main" key Down Down Down Home ctrl+Right ctrl+Right ctrl+F5
sleep 0.5
# The main window alone: the README's picture.
eval "$(xdotool getwindowgeometry --shell "$main")"
"$camera" "$shots/stopped.png" "$X" "$Y" "$WIDTH" "$HEIGHT"

echo "5. The SQL window runs a statement with the routine's own who; Escape closes it; one F9 ends the run"
keys "$main" key F11
sql=$(window '^SQL$' 10) || fail "F11 showed no SQL window"
sleep 0.5
keys "$sql" type --delay 5 "SELECT * FROM orders WHERE customer = who"
keys "$sql" key ctrl+Return
wait_for "WHERE customer = @" "$work/general.log"
sleep 0.5
"$camera" "$shots/sql-window.png"
keys "$sql" key Escape
window_gone '^SQL$' || fail "Escape left the SQL window open"
keys "$main" key F9
# The main block's last statement, SELECT t, is the run's last one: it reads t's session variable.
wait_for "SELECT @debugger_internal_variable_[0-9]* *$" "$work/general.log"
sleep 1
"$camera" "$shots/ended.png"
[ ! -s "$work/trace" ] || fail "an error was shown: $(cat "$work/trace")"
keys "$main" key alt+f x
for _ in $(seq 1 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
echo "PASS"
