#!/usr/bin/env bash
# The debugging views pinned to the bottom edge and closed one by one, under a window manager:
# 1. each panel of the group slid out by its tab and closed (x) until none is left, then View > Call
#    stack and View > Watches: they come back as one group beside Output, where the group was docked;
#    the editor stays in sight, so after a restart, and pinning the Watch list again hides that group
#    alone;
# 2. layouts that an earlier build saved after those moves (the work area tabbed with the two panels,
#    and then all of it auto-hidden) are repaired at the next start: the work area fills the window
#    again, beside the panels, which stay tabbed (or auto-hidden) together.
#   auto-hide-trap.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
layouts=$here/../../docking/layouts
. "$here/lib.sh"
. "$here/layout.sh"
start_window_manager

park_mouse() { xdotool mousemove --sync $(((left + right) / 2)) $(((top + bottom) / 2 - 60)); }
# The saved tree holds the work area in no tab container, at least as large as its minimum size.
expect_work_area_in_sight() {
  layout | awk '
    { type[$1] = $7 }
    $2 == "Work_area" {
      found = 1
      for (d = 0; d < $1; d++) if (type[d] == 3) { print "in a tab container"; exit 1 }
      if ($5 - $3 < 320 || $6 - $4 < 200) { print "only " $5 - $3 " x " $6 - $4 " pixels"; exit 1 }
    }
    END { if (!found) { print "not in the tree"; exit 1 } }' >"$work/why" ||
    fail "the work area is $(cat "$work/why"): $(layout)"
}
# Starts the program with a layout stream of tests/docking/layouts as the saved one.
start_with_layout() {
  rm -f "$VELTRANE_REGISTRY"
  python3 - "$layouts/$1" "$VELTRANE_REGISTRY" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
with open(sys.argv[2], "w") as registry:
    registry.write("[Software\\\\Veltrane\\\\Desktop\\\\Layout]\nDocking=b:%s\n" % data.hex())
EOF
  connect
}

echo "0. The default layout"
connect
stop
read -r _ _ left top right bottom _ _ < <(layout | head -1)
read -r _ _ wleft wtop _ _ _ _ < <(layout | awk '$2 == "Watch_list"')

echo "1. The group pinned to the bottom edge; each panel slid out and closed; View > Call stack, > Watches"
connect
caption_menu $((wleft + 30)) $((wtop + 8)) t
park_mouse
sleep 1
"$camera" "$shots/group-hidden.png"
# The first tab each time: Watch list, Breakpoint list, Call stack, Local variables. A panel of the
# group slides out 200 pixels high, its close button at the right end of its caption.
for _ in 1 2 3 4; do
  xdotool mousemove --sync $((left + 30)) $((bottom - 10)) click 1
  sleep 1
  xdotool mousemove --sync $((right - 14)) $((bottom - 22 - 200 + 4 + 9)) click 1
  sleep 1
  park_mouse
  sleep 1
done
"$camera" "$shots/all-closed.png"
keys "$main" key ctrl+alt+s
sleep 1
keys "$main" key ctrl+alt+w
sleep 1
"$camera" "$shots/call-stack-and-watches-back.png"
window '^(Call stack|Watch list)$' 1 >/dev/null && fail "View floated a panel"
exit_cleanly
expect_tree "1(2(Work_area Schema_browser) 2(3(Watch_list Call_stack) Output))"
expect_work_area_in_sight
saved=$(layout)

echo "2. A restart brings the same back"
connect
"$camera" "$shots/after-restart.png"
exit_cleanly
[ "$(layout)" = "$saved" ] || fail "the layout changed over a restart: $(layout)"

echo "3. The Watch list pinned again: its group goes to the bottom edge, the work area stays"
read -r _ _ wleft wtop _ _ _ _ < <(layout | awk '$2 == "Watch_list"')
connect
caption_menu $((wleft + 30)) $((wtop + 8)) t
park_mouse
sleep 1
"$camera" "$shots/pinned-again.png"
exit_cleanly
expect_tree "1(2(Work_area Schema_browser) Output)"
expect_zones "site 0
zone 3 Watch_list Call_stack
free Breakpoint_list
free SQL
free Monitor
free Local_variables"
expect_work_area_in_sight

echo "4. A layout saved with the work area tabbed beside Call stack and Watch list is repaired"
start_with_layout work-area-tabbed.vzdock
"$camera" "$shots/tabbed-layout-repaired.png"
exit_cleanly
expect_work_area_in_sight
expect_tree "1(2(Work_area Schema_browser) Output 3(Watch_list Call_stack))"

echo "5. A layout saved with all of it auto-hidden is repaired"
start_with_layout work-area-hidden.vzdock
"$camera" "$shots/hidden-layout-repaired.png"
exit_cleanly
expect_work_area_in_sight
expect_tree "1(2(Work_area Schema_browser) Output)"
expect_zones "site 0
zone 1 Watch_list Call_stack
free Breakpoint_list
free SQL
free Monitor
free Local_variables"
echo "PASS"
