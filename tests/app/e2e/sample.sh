#!/usr/bin/env bash
# The README's "Debug the sample in five steps", end to end: the sample database is loaded into the
# test server, the real veltrane connects to it, the user types the main block, breaks at the CALL,
# steps into customer_total, watches `total` and runs a statement in the SQL window at the stop.
# Its `stopped.png` is the README's picture (docs/screenshot.png).
#   sample.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
# The site names this very version: no update notice in the picture.
echo "1.0.0.0" >"$work/site/latest_version_info"

echo "1. The sample database is loaded and the main block typed"
mysql -e "CREATE USER IF NOT EXISTS 'sample'@'%'; GRANT ALL ON veltrane_sample.* TO 'sample'@'%'"
mysql <"$here/../../../scripts/sample/sample-database.sql"
log_queries
VELTRANE_TEST_DATABASE=veltrane_sample connect
sleep 0.5
keys "$main" key ctrl+a Delete
lines=("BEGIN" "  DECLARE t DECIMAL(10,2);" "  CALL customer_total('Ada', t);" "  SELECT t;" "END")
for index in "${!lines[@]}"; do
  # The editor indents a new line by itself: what it put there goes before the line is typed.
  [ "$index" -gt 0 ] && keys "$main" key Return Home shift+End Delete
  keys "$main" type --delay 5 "${lines[$index]}"
done

echo "2. A breakpoint on the CALL line; Run stops there"
keys "$main" key ctrl+Home Down Down F5 F9
sleep 1.5

echo "3. Step into customer_total, then over its lines into the loop"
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

echo "5. The SQL window runs a statement with the routine's own who"
run_in_sql_window "SELECT * FROM orders WHERE customer = who" "WHERE customer = @"
keys "$main" key F9
wait_for "SELECT t\|SELECT @" "$work/general.log"
sleep 1
[ ! -s "$work/trace" ] || fail "an error was shown: $(cat "$work/trace")"
keys "$main" key alt+f x
for _ in $(seq 1 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
echo "PASS"
