#!/usr/bin/env bash
# The keyboard and the mouse right after a box or a window closed, under a real window manager: the
# boxes are shown, not answered by the trace, and the keys go wherever the focus is, as a user's do.
# 1. after the 1045 box the connection dialog takes the port and the password;
# 2. after the lost-connection box, asked while the SQL window had the keyboard, Ctrl+Enter there runs
#    its statement (the manager hands the keyboard to the main window unless the program takes it
#    back to the window that had it);
# 3. right after the Help window closed, a drag of Output's caption moves Output.
#   after-message-box.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/layout.sh"
unset VELTRANE_TRACE
start_window_manager
log_queries
# The box the program shows now, with its id.
box() { window "$1" 10 || fail "no message box \"$1\""; }

echo "1. No password: the 1045 box, then the port and the password are typed"
fill_connection_dialog "$VELTRANE_REGISTRY" 127.0.0.1 "$VELTRANE_TEST_PORT" "$VELTRANE_TEST_USER" \
  "$VELTRANE_TEST_DATABASE"
"$program" >>"$work/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)
dialog=$(window '^Connection$') || fail "no connection dialog"
sleep 1
xdotool key Return
box '^Veltrane$' >/dev/null
sleep 0.5
"$camera" "$shots/1045.png"
xdotool key Return
xdotool mousemove --window "$dialog" 200 118 click 1
xdotool key ctrl+a
xdotool type --delay 20 "$VELTRANE_TEST_PORT"
xdotool key Tab Tab
xdotool type --delay 20 "$VELTRANE_TEST_PASSWORD"
xdotool key Return
main=$(window ' - Veltrane$' 15) || fail "the keys typed after the 1045 box did not connect"
sleep 1

echo "2. The connection lost: after its box, Ctrl+Enter runs the SQL window's statement"
keys "$main" key F11
sql=$(window '^SQL$' 10) || fail "Tools > SQL showed no SQL window"
sleep 0.5
xdotool type --delay 5 "SELECT 'first' AS attempt"
# The server ends the program's sessions.
mysql -N -e "SELECT ID FROM information_schema.PROCESSLIST
  WHERE USER = '$VELTRANE_TEST_USER' AND ID <> CONNECTION_ID()" |
  while read -r id; do mysql -e "KILL $id" 2>/dev/null || true; done
xdotool key ctrl+Return
box '^Error$' >/dev/null
sleep 0.5
"$camera" "$shots/lost.png"
xdotool key Return
sleep 1
xdotool key ctrl+a
xdotool type --delay 5 "SELECT 'second' AS attempt"
xdotool key ctrl+Return
wait_for "SELECT 'second' AS attempt" "$work/general.log"
"$camera" "$shots/after-lost.png"
close_floating "$sql" '^SQL$'
stop

echo "3. Right after the Help window closed, Output dragged by its caption onto the bottom guide"
read -r _ _ left top right bottom _ < <(layout | awk 'NR == 1')
read -r _ _ oleft otop _ _ _ < <(layout | awk '$2 == "Output"')
connect
keys "$main" key ctrl+h
window '^MySQL Reference Manual$' 10 >/dev/null || fail "Ctrl+H showed no help"
sleep 0.5
# Closed by the window manager, as its close button does.
xdotool key alt+F4
window_gone '^MySQL Reference Manual$' || fail "Alt+F4 left the help window open"
drag_to_bottom_guide $((oleft + 40)) $((otop + 8)) drag-after-help
stop
expect_output_at_the_bottom

echo "PASS"
