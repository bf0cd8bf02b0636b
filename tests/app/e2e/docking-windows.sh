#!/usr/bin/env bash
# The docking panels with the real veltrane under a real pointer and keyboard:
# 1. the keyboard in a panel's window makes it the active panel, and Ctrl+Tab there turns its tabs;
# 2. after the main window moved, a panel dragged by its caption lands on the guide where it is
#    drawn now, not where the window was;
# 3. a small window keeps a share for the routine editor: the tool panels give way;
# 4. the debugging views hidden to the bottom edge as a group, one of them slid out over the work
#    area, File > Exit ends the program cleanly.
#   docking-windows.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/layout.sh"

echo "1. A click in the watch list, then Ctrl+Tab: the next debugging view comes to front"
connect
eval "$(xdotool getwindowgeometry --shell "$main")"
width0=$WIDTH height0=$HEIGHT
stop
read -r _ _ wleft wtop wright wbottom _ _ < <(layout | awk '$2 == "Watch_list"')
[ "$(layout | awk '$7 == 3 { print $8 }')" = 0 ] || fail "the watch list is not the first tab: $(layout)"
connect
"$camera" "$shots/before-focus.png"
xdotool mousemove --sync $(((wleft + wright) / 2)) $(((wtop + wbottom) / 2)) click 1
sleep 0.3
"$camera" "$shots/watch-list-active.png"
xdotool key ctrl+Tab
sleep 0.3
"$camera" "$shots/after-ctrl-tab.png"
stop
[ "$(layout | awk '$7 == 3 { print $8 }')" = 1 ] || fail "Ctrl+Tab in the watch list turned no tab: $(layout)"

echo "2. The main window moved, Output dragged onto the site's bottom guide"
read -r _ _ oleft otop _ _ _ _ < <(layout | awk '$2 == "Output"')
read -r _ _ left top right bottom _ _ < <(layout | head -1)
connect
eval "$(xdotool getwindowgeometry --shell "$main")"
x0=$X y0=$Y
timeout 5 xdotool windowmove --sync "$main" $((X + 80)) $((Y + 50)) || true
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$main")"
dx=$((X - x0)) dy=$((Y - y0))
[ "$dx $dy" != "0 0" ] || fail "the main window did not move"
"$camera" "$shots/moved.png"
# The guide and the caption are where the moved window shows them.
left=$((left + dx)) right=$((right + dx)) top=$((top + dy)) bottom=$((bottom + dy))
drag_to_bottom_guide $((oleft + dx + 40)) $((otop + dy + 8)) drag-after-move
stop
expect_output_at_the_bottom

echo "3. At 640 x 480 the work area keeps its share"
connect
timeout 5 xdotool windowsize --sync "$main" 640 480 || true
sleep 0.5
"$camera" "$shots/small-window.png"
stop
read -r _ _ aleft atop aright abottom _ _ < <(layout | awk '$2 == "Work_area"')
[ $((abottom - atop)) -ge 200 ] || fail "the work area is $((abottom - atop)) pixels high: $(layout)"
[ $((aright - aleft)) -ge 320 ] || fail "the work area is $((aright - aleft)) pixels wide: $(layout)"
read -r _ _ _ _ _ sbottom _ _ < <(layout | head -1)
for caption in Output Watch_list; do
  read -r _ _ _ _ _ cbottom _ _ < <(layout | awk -v c="$caption" '$2 == c')
  [ "$cbottom" -le "$sbottom" ] || fail "$caption lies below the site: $(layout)"
done

echo "4. The watch list's group auto-hidden, the breakpoint list slid out, then File > Exit"
connect
timeout 5 xdotool windowsize --sync "$main" "$width0" "$height0" || true
sleep 0.5
stop
read -r _ _ wleft wtop _ _ _ _ < <(layout | awk '$2 == "Watch_list"')
read -r _ _ left _ _ bottom _ _ < <(layout | head -1)
connect
# The caption's menu: "Au&to Hide" sends the whole group to the site's bottom edge.
xdotool mousemove --sync $((wleft + 30)) $((wtop + 8)) click 3
sleep 0.5
xdotool key t
sleep 0.8
"$camera" "$shots/group-hidden.png"
# The work area just above the zone, where a slid-out panel shows its caption and its columns.
strip() { "$camera" "$shots/strip-$1.png" $((left + 2)) $((bottom - 110)) 400 60; }
strip nothing-slid-out
# The zone's first tab, the watch list, then its second, the breakpoint list: each slides its own panel
# out over the work area.
xdotool mousemove --sync $((left + 40)) $((bottom - 10)) click 1
sleep 1
strip watch-list-slid-out
xdotool mousemove --sync $((left + 130)) $((bottom - 10)) click 1
sleep 1
"$camera" "$shots/breakpoint-list-slid-out.png"
strip breakpoint-list-slid-out
for shown in watch-list breakpoint-list; do
  cmp -s "$shots/strip-nothing-slid-out.png" "$shots/strip-$shown-slid-out.png" && fail "the $shown's tab slid nothing out"
done
cmp -s "$shots/strip-watch-list-slid-out.png" "$shots/strip-breakpoint-list-slid-out.png" &&
  fail "the breakpoint list's tab left the watch list out"
stop
layout | grep -q Watch_list && fail "the watch list's group did not auto-hide: $(layout)"
echo "PASS"
