#!/usr/bin/env bash
# F8 and F9 pressed at a stop while the SQL window's statement runs: the status bar says that the
# command waits for the statement (read whole at the main window's default width), nothing of the run
# goes to the server meanwhile, and the command runs once the statement has ended.
#   sql-waiting-step.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

start_window_manager
log_queries
sleeping() { running 'SELECT SLEEP(20)'; }
# Whether the run has sent its statement named `$1` yet.
sent() { grep -q "AS $1" "$work/general.log" 2>/dev/null; }
# Whether the status bar's message is the text given, read from the hint over its panel: the main
# window is widened step by step until the window's edge cuts the message panel, which then shows
# its whole text in the hint (while the edge cuts a panel before it, that one's hint comes at once).
status_says() {
  local width WIDTH HEIGHT X Y SCREEN WINDOW
  seen=
  for width in $(seq 520 60 1300); do
    xdotool windowsize "$main" "$width" 600
    sleep 0.3
    eval "$(xdotool getwindowgeometry --shell "$main")"
    xdotool mousemove 5 5
    sleep 0.2
    xdotool mousemove --window "$main" "$((WIDTH - 3))" "$((HEIGHT - 10))"
    xdotool mousemove_relative 1 0
    seen=$(hint | cut -d' ' -f2-) || continue
    [ "$seen" = "$1" ] && return 0
  done
  return 1
}
# Runs SELECT SLEEP(20) in the SQL window and waits until the server works on it.
sleep_in_sql_window() {
  keys "$sql" key ctrl+a
  keys "$sql" type --delay 5 "SELECT SLEEP(20)"
  keys "$sql" key ctrl+Return
  for _ in $(seq 1 30); do [ "$(sleeping)" -gt 0 ] && break; sleep 0.1; done
  [ "$(sleeping)" -gt 0 ] || fail "the statement never reached the server"
}
connect
xdotool windowmove "$main" 0 0

echo "1. Run to cursor stops at the main block's first statement"
type_main_block "BEGIN" "  SELECT 'one' AS step_one;" "  SELECT 'two' AS step_two;" "END"
keys "$main" key ctrl+Home Down F4
sleep 1.5
sent step_one && fail "the run went past its stop"
keys "$main" key F11
sql=$(window '^SQL$' 10) || fail "Tools > SQL showed no SQL window"
# Clear of the main window's status bar.
xdotool windowmove "$sql" 640 20
sleep 0.5

echo "2. F8 while the SQL window's statement runs waits for it, and says so, whole at the default width"
sleep_in_sql_window
keys "$main" key F8
sleep 0.5
"$camera" "$shots/step-waits-default-width.png"
# Read whole, the message panel has no hint standing in for it.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove 5 5
sleep 0.2
xdotool mousemove --window "$main" "$((WIDTH - 3))" "$((HEIGHT - 10))"
xdotool mousemove_relative 1 0
seen=$(hint | cut -d' ' -f2-) && fail "at the default width the status bar cuts its message: \"$seen\""
status_says "Step over waits until the SQL window's statement ends" || fail "the status bar says \"$seen\""
"$camera" "$shots/step-waits.png"
[ "$(sleeping)" -gt 0 ] || fail "the statement ended before the step was checked"
sent step_one && fail "the step ran during the SQL window's statement"
for _ in $(seq 1 250); do [ "$(sleeping)" -eq 0 ] && break; sleep 0.1; done
wait_for "AS step_one" "$work/general.log"
sleep 1
sent step_two && fail "the step over went on past the next line"

echo "3. F9 likewise: the run goes on to its end once the statement has ended"
sleep_in_sql_window
keys "$main" key F9
status_says "Run waits until the SQL window's statement ends" || fail "the status bar says \"$seen\""
sent step_two && fail "the run went on during the SQL window's statement"
wait_for "AS step_two" "$work/general.log"
sleep 1
"$camera" "$shots/run-ended.png"
[ ! -s "$work/trace" ] || fail "an error was shown: $(cat "$work/trace")"
keys "$sql" key Escape

echo "4. File > Exit ends the program cleanly"
exit_cleanly

echo "PASS"
