#!/usr/bin/env bash
# A hint comes back to a control the mouse left, under a window manager: the tool bar's first button
# shows its hint after a rest, and again each time the mouse went onto the menu bar, onto the
# window's frame or off the window and came back to the very same place.
#   hint-comes-back.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

start_window_manager
connect
# Where the window's inside starts on the screen (the window manager's frame is around it).
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" 0 0
eval "$(xdotool getmouselocation --shell)"
echo "main window's inside at $X,$Y, ${WIDTH}x$HEIGHT"
button=("$((X + 20))" "$((Y + 45))")

# Waits until no hint shows.
no_hint() {
  for _ in $(seq 1 50); do
    hint_id >/dev/null || return 0
    sleep 0.1
  done
  fail "the hint did not go"
}
# The program's hint window, if one shows.
hint_id() {
  local id geometry WIDTH HEIGHT X Y SCREEN WINDOW
  for id in $(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
    # A hint that goes meanwhile is no hint.
    geometry=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null) || continue
    eval "$geometry"
    [ "$id" != "$main" ] && [ "$HEIGHT" -lt 60 ] && echo "$id" && return 0
  done
  return 1
}
# One move onto the button and a rest: its hint must come.
#   rest_on_button what-came-before
rest_on_button() {
  local text
  xdotool mousemove "${button[@]}"
  read -r _ text < <(hint) || fail "no hint over the tool bar's first button $1"
  [ "$text" = "New debug session" ] || fail "the hint over the first button $1 is \"$text\""
}

echo "1. A rest on the tool bar's first button brings its hint, which goes by itself"
rest_on_button "at first"
"$camera" "$shots/hint.png"
no_hint

places=("menu bar:$((X + 20)) $((Y + 8))" "window frame:$((X + 200)) $((Y - 8))")
# Off the window, where the desktop shows.
if [ $((X + WIDTH)) -lt 1270 ]; then
  places+=("desktop:1275 $((Y + 45))")
elif [ $((Y + HEIGHT)) -lt 1014 ]; then
  places+=("desktop:$((X + 20)) 1019")
fi
step=2
for place in "${places[@]}"; do
  what=${place%%:*}
  echo "$step. Onto the $what and back: the hint comes again"
  # shellcheck disable=SC2086
  xdotool mousemove ${place#*:}
  sleep 0.5
  "$camera" "$shots/$step-away.png"
  rest_on_button "after the $what"
  "$camera" "$shots/$step-back.png"
  # Away while it shows, too.
  # shellcheck disable=SC2086
  xdotool mousemove ${place#*:}
  no_hint
  rest_on_button "after leaving for the $what while it showed"
  no_hint
  step=$((step + 1))
done
exit_cleanly

echo "PASS"
