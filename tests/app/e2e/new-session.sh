#!/usr/bin/env bash
# File > New debug session under a real window manager: the new process's main window steps aside
# from the old one, right and down, rather than land on it where the saved layout puts every window.
#   new-session.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

start_window_manager
# A first run leaves its layout, which puts the next window where this one closed.
connect
exit_cleanly
connect
eval "$(xdotool getwindowgeometry --shell "$main")"
old_x=$X old_y=$Y
echo "the first window at $old_x,$old_y"

echo "1. File > New debug session starts a second process with its own connection dialog"
press_in_turn 0.3 alt+f Return
dialog=$(window '^Connection$' 30) || fail "File > New debug session showed no connection dialog"
pids+=("$(xdotool getwindowpid "$dialog")")
sleep 1
keys "$dialog" key shift+Tab
keys "$dialog" type --delay 20 "$VELTRANE_TEST_PASSWORD"
keys "$dialog" key Return
second=""
for _ in $(seq 1 100); do
  for id in $(xdotool search --onlyvisible --name ' - Veltrane$' 2>/dev/null); do
    [ "$id" != "$main" ] && second=$id
  done
  [ -n "$second" ] && break
  sleep 0.2
done
[ -n "$second" ] || fail "the second process showed no main window"
sleep 1
"$camera" "$shots/two-windows.png"

echo "2. The second window lies right of and below the first"
eval "$(xdotool getwindowgeometry --shell "$second")"
echo "the second window at $X,$Y"
[ "$X" -gt "$old_x" ] && [ "$Y" -gt "$old_y" ] ||
  fail "the second window at $X,$Y does not step aside from the first at $old_x,$old_y"

keys "$second" key alt+f x
for _ in $(seq 1 100); do xdotool search --onlyvisible --name ' - Veltrane$' 2>/dev/null | grep -qx "$second" || break; sleep 0.1; done
exit_cleanly

echo "PASS"
