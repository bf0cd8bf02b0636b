#!/usr/bin/env bash
# Moving a panel end to end: the real veltrane, a real pointer dragging the "Output" panel by its
# caption onto the outer bottom guide of the docking site; the panel then spans the site's bottom
# edge, and the layout saved at exit brings it back there at the next start. Floated by a double
# click, the panel goes back by a drag of its floating window's caption.
#   docking.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/layout.sh"

echo "1. The first run saves the default layout: Output beside the debugging views"
connect
stop
layout
[ "$(field Output 1)" = 2 ] || fail "Output does not start in the bottom row: $(layout)"
read -r _ _ left top right bottom _ < <(layout | head -1)
read -r _ _ oleft otop oright _ _ < <(layout | awk '$2 == "Output"')
[ "$oleft" -gt "$left" ] || fail "Output starts at the site's left edge already"

echo "2. Output dragged by its caption onto the site's outer bottom guide"
connect
"$camera" "$shots/before.png"
drag_to_bottom_guide $((oleft + 40)) $((otop + 8)) drag-on-bottom-guide
"$camera" "$shots/docked-at-the-bottom.png"
stop
expect_output_at_the_bottom

echo "3. The next start brings Output back at the bottom"
saved=$(layout)
connect
"$camera" "$shots/after-restart.png"
stop
[ "$(layout)" = "$saved" ] || fail "the layout changed over a restart: $(layout)"

echo "4. Output floated by a double click on its caption, and dragged back by its window's caption"
read -r _ _ oleft otop _ _ _ < <(layout | awk '$2 == "Output"')
connect
xdotool mousemove --sync $((oleft + 40)) $((otop + 8)) click --repeat 2 --delay 100 1
floating=$(window '^Output$' 10) || fail "Output did not float"
sleep 0.5
"$camera" "$shots/floating.png"
eval "$(xdotool getwindowgeometry --shell "$floating")"
drag_to_bottom_guide $((X + 40)) $((Y + 12)) drag-floating-on-bottom-guide
window_gone '^Output$' || fail "Output still floats"
stop
expect_output_at_the_bottom
echo "PASS"
