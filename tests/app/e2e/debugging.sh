#!/usr/bin/env bash
# A debugging session end to end: the real veltrane connects, the user writes a main block, runs to
# the cursor inside a loop, steps and runs to the end; the server receives the block's SQL and nothing
# is reported as an error; the Output view's context menu shows the SELECT's rows; File > Exit ends it
# cleanly.
#   debugging.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

log_queries
connect

echo "1. The main block is typed into tab 0"
type_main_block "BEGIN" "  DECLARE i INT DEFAULT 0;" "  WHILE i < 3 DO" "    SET i = i + 1;" "  END WHILE;" \
  "  SELECT i * 10 AS tenfold;" "END"
"$camera" "$shots/typed.png"

echo "2. Run to cursor stops inside the loop; the SQL window opens; stepping goes on; Run ends the session"
keys "$main" key ctrl+Home Down Down Down F4
sleep 1.5
"$camera" "$shots/paused.png"
run_in_sql_window "SELECT 6 * 7 AS answer" "SELECT 6 \* 7 AS answer"
keys "$main" key F7
sleep 0.5
keys "$main" key F8
sleep 0.5
keys "$main" key F9
wait_for "i \* 10 AS tenfold\|AS tenfold" "$work/general.log"
sleep 1
"$camera" "$shots/ended.png"
[ ! -s "$work/trace" ] || fail "an error was shown: $(cat "$work/trace")"

echo "3. The Output view shows the SELECT's rows in a Data window"
# The Output view's second line, "1 row(s) returned ...", where the first start's layout puts it.
xdotool mousemove --window "$main" 644 520 click 1
sleep 0.3
xdotool click 3
sleep 0.5
"$camera" "$shots/menu.png"
# Go to code, then Show results.
xdotool key Down Down Return
data=$(window '^Data$' 10) || fail "Show results opened no Data window"
sleep 0.5
"$camera" "$shots/results.png"
keys "$data" key alt+F4
sleep 0.5

echo "4. File > Exit saves the session and ends the program cleanly"
exit_cleanly
grep -q "Layout" "$VELTRANE_REGISTRY" || fail "the desktop layout was not saved"

echo "PASS"
