#!/usr/bin/env bash
# Windows the user asks for come forward, under a window manager: with the help window open over the
# main window and a run stopped, F11 shows the SQL window above the help window, with the keyboard;
# a click on a window's caption raises it, the help window's and then the SQL window's.
#   sql-over-help.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

start_window_manager
log_queries
# The windows of the two ids given, the one the window manager stacks higher last.
stacked_top() {
  local id
  for id in $(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*'); do
    id=$((id))
    [ "$id" = "$1" ] || [ "$id" = "$2" ] && top=$id
  done
  echo "$top"
}
# Waits until the window given is stacked above the other one.
above() {
  for _ in $(seq 1 30); do [ "$(stacked_top "$1" "$2")" = "$1" ] && return 0; sleep 0.1; done
  return 1
}
# A press on the caption of the window given, away from its buttons: the window manager's title bar
# above the help window; the floating SQL window's own caption, inside its frame, near its right end.
click_caption() {
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  if [ "$1" = "$sql" ]; then
    xdotool mousemove "$((X + WIDTH - 150))" "$((Y + 10))" click 1
  else
    xdotool mousemove "$((X + 60))" "$((Y - 8))" click 1
  fi
}
connect
xdotool windowmove "$main" 0 0

echo "1. Ctrl+H shows the help window over the main window; the run stops at its first statement"
keys "$main" key ctrl+h
help=$(window '^MySQL Reference Manual$' 60) || fail "Ctrl+H showed no help window"
xdotool windowmove "$help" 60 120
type_main_block "BEGIN" "  SELECT 'one' AS step_one;" "END"
keys "$main" key ctrl+Home Down F4
sleep 1.5
grep -q "AS step_one" "$work/general.log" && fail "the run went past its stop"

echo "2. F11 shows the SQL window above the help window, with the keyboard"
keys "$main" key F11
sql=$(window '^SQL$' 10) || fail "F11 showed no SQL window"
above "$sql" "$help" || fail "the SQL window opened under the help window"
[ "$(xdotool getwindowfocus)" = "$sql" ] || fail "the keyboard is not in the SQL window"
# Beside the help window, its caption clear of it.
xdotool windowmove "$sql" 600 300
sleep 0.5
"$camera" "$shots/sql-above-help.png"

echo "3. A click on a window's caption raises it"
click_caption "$help"
above "$help" "$sql" || fail "a click on the help window's caption left it under the SQL window"
sleep 0.3
"$camera" "$shots/help-raised.png"
click_caption "$sql"
above "$sql" "$help" || fail "a click on the SQL window's caption left it under the help window"
sleep 0.3
"$camera" "$shots/sql-raised.png"
[ ! -s "$work/trace" ] || fail "an error was shown: $(cat "$work/trace")"

echo "4. File > Exit ends the program cleanly"
keys "$main" key ctrl+F2
exit_cleanly

echo "PASS"
