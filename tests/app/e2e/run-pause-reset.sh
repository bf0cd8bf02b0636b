#!/usr/bin/env bash
# A routine that runs for long, driven while its debug thread works: Pause stops it (the server hears
# nothing more), Run goes on, Reset ends it, and a second run starts afresh and is reset in turn;
# File > Exit ends the program cleanly. Built under ThreadSanitizer, a race ends the program.
#   run-pause-reset.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

log_queries
connect
# The statements of the loop the server received so far.
ticks() { grep -c "SLEEP(0.02)" "$work/general.log" || true; }
# Fails unless the count grows (running) or stays (stopped) over a second.
expect_running() {
  local before
  before=$(ticks)
  sleep 1
  [ "$(ticks)" -gt "$before" ] || fail "$1"
}
expect_stopped() {
  local before
  sleep 0.5
  before=$(ticks)
  sleep 1
  [ "$(ticks)" -eq "$before" ] || fail "$1"
}

echo "1. A main block whose loop asks the server something every 20 ms runs (F9)"
type_main_block "BEGIN" "  DECLARE i INT DEFAULT 0;" "  WHILE i < 100000 DO" "    SET i = i + 1;" \
  "    DO SLEEP(0.02);" "  END WHILE;" "END"
keys "$main" key F9
wait_for "SLEEP(0.02)" "$work/general.log"
expect_running "the loop does not run"
"$camera" "$shots/running.png"

echo "2. Run > Pause stops it; Run goes on"
# While a run goes on Pause is the menu's first command that is on.
keys "$main" key alt+r Return
expect_stopped "the loop still runs after Pause"
"$camera" "$shots/paused.png"
keys "$main" key F9
expect_running "Run after Pause does not go on"

echo "3. Reset (Ctrl+F2) ends the run; a new run starts and is reset at once"
keys "$main" key ctrl+F2
expect_stopped "the loop still runs after Reset"
"$camera" "$shots/reset.png"
keys "$main" key F9
expect_running "a run after Reset does not start"
keys "$main" key ctrl+F2
expect_stopped "the second run goes on after Reset"
[ ! -s "$work/trace" ] || fail "an error was shown: $(cat "$work/trace")"

echo "4. File > Exit ends the program cleanly"
exit_cleanly

echo "PASS"
