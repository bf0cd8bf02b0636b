#!/usr/bin/env bash
# The bars around Output under a real pointer: a press on Output's caption a pixel past the bar above
# it, or past the bar on its left, drags that bar; Output stays docked and only its size changes.
#   splitter-margin.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/layout.sh"

# Presses at a point, drags by (dx, dy) in steps past the drag threshold, and releases.
#   drag x y dx dy shot
drag() {
  xdotool mousemove --sync "$1" "$2" mousedown 1
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove --sync $(($1 + $3 * step / 8)) $(($2 + $4 * step / 8))
    sleep 0.05
  done
  "$camera" "$shots/$5.png"
  xdotool mouseup 1
  sleep 0.5
  window '^Output$' 1 >/dev/null && fail "the press past the bar floated Output"
  return 0
}

echo "1. The first run saves the default layout: Output at the right of the bottom row"
connect
stop
read -r depth _ oleft otop oright obottom _ < <(layout | awk '$2 == "Output"')
[ "$depth" = 2 ] || fail "Output does not start in the bottom row: $(layout)"

echo "2. A press a pixel into Output's caption, below the bar above it, drags that bar up"
connect
drag $((oleft + 40)) $((otop + 1)) 0 -40 bar-above
stop
read -r _ _ left top right bottom _ < <(layout | awk '$2 == "Output"')
[ "$left $right $bottom" = "$oleft $oright $obottom" ] || fail "Output moved: $(layout)"
[ "$top" -lt $((otop - 30)) ] || fail "the bar above Output did not move up: $otop -> $top"

echo "3. A press a pixel into Output's caption, right of the bar on its left, drags that bar left"
otop=$top
connect
drag $((oleft + 1)) $((otop + 8)) -40 0 bar-left
stop
read -r _ _ left top right bottom _ < <(layout | awk '$2 == "Output"')
[ "$top $right $bottom" = "$otop $oright $obottom" ] || fail "Output moved: $(layout)"
[ "$left" -lt $((oleft - 30)) ] || fail "the bar left of Output did not move: $oleft -> $left"

echo "PASS"
