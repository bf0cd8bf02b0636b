#!/usr/bin/env bash
# The keyboard at start, under a window manager: tool windows left open (the help window, the SQL
# window floating beside it) come back at the next start, and the keys typed then go to the active
# tab's editor, not to one of them.
#   start-focus.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
start_window_manager

echo "1. The help window and the SQL window are left open at exit"
connect
keys "$main" key ctrl+h
window '^MySQL Reference Manual$' 10 >/dev/null || fail "Ctrl+H showed no help window"
keys "$main" key F11
window '^SQL$' 10 >/dev/null || fail "F11 showed no SQL window"
sleep 0.5
exit_cleanly

echo "2. At the next start they come back, and the keys go to the main block"
connect
window '^MySQL Reference Manual$' 10 >/dev/null || fail "the help window did not come back"
window '^SQL$' 10 >/dev/null || fail "the SQL window did not come back"
sleep 1
"$camera" "$shots/started.png"
focused=$(xdotool getwindowfocus)
[ "$focused" = "$main" ] || fail "the keyboard is in \"$(xdotool getwindowname "$focused")\", not the main window"
# Typed where the keyboard is, as a user types after the start.
xdotool key ctrl+a Delete
xdotool type --delay 5 "SELECT 'typed at start';"
sleep 0.3
"$camera" "$shots/typed.png"
exit_cleanly
grep -q "typed at start" "$VELTRANE_REGISTRY" || fail "the keys did not reach the main block"

echo "PASS"
