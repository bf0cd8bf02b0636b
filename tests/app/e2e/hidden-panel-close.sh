#!/usr/bin/env bash
# The close button of a panel slid out of an auto-hide zone, under a window manager:
# 1. Output alone on the bottom edge, then Schema browser alone on the left edge: closing the zone's
#    last panel takes its strip away, and the tree takes the whole site again;
# 2. the watch list's group on the bottom edge, Call stack slid out and closed: no other panel of the
#    group comes out in its place, and View > Call stack puts it back into its group, out of the zone,
#    also after a restart; the group stays whole across restarts.
#   hidden-panel-close.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/layout.sh"
start_window_manager

# Where a panel of the group slid out of the bottom zone shows its caption: 200 pixels above the
# strip (a group slides out as high as a floating window would be).
above_strip() { "$camera" "$shots/above-strip-$1.png" $((left + 2)) $((bottom - 22 - 200)) 400 24; }
strip_shots_differ() { ! cmp -s "$shots/above-strip-$1.png" "$shots/above-strip-$2.png"; }
park_mouse() { xdotool mousemove --sync $(((left + right) / 2)) $(((top + bottom) / 2 - 60)); }
echo "0. The default layout"
connect
stop
read -r _ _ left top right bottom _ _ < <(layout | head -1)
read -r _ _ oleft otop _ obottom _ _ < <(layout | awk '$2 == "Output"')
read -r _ _ sleft stop_ sright _ _ _ < <(layout | awk '$2 == "Schema_browser"')
read -r _ _ wleft wtop _ _ _ _ < <(layout | awk '$2 == "Watch_list"')
expect_zones "site 0
free SQL
free Monitor"

# Presses the slid-out panel's close button at x y and exits, so that the saved layout shows what the
# close left; the screenshot is taken before the exit.
close_and_exit() {
  xdotool mousemove --sync "$1" "$2" click 1
  sleep 1
  park_mouse
  sleep 0.5
  "$camera" "$shots/$3.png"
  exit_cleanly
}

echo "1. Output alone on the bottom edge, clicked out and closed: the strip goes, the tree takes the site"
connect
caption_menu $((oleft + 40)) $((otop + 8)) t
xdotool mousemove --sync $((left + 30)) $((bottom - 10)) click 1
sleep 1
"$camera" "$shots/output-slid-out.png"
# The close button at the right end of the slid-out panel's caption: the host stands on the strip,
# as high as Output was, its splitter on top.
close_and_exit $((right - 14)) $((bottom - 22 - (obottom - otop) + 4 + 9)) output-closed
expect_zones "site 0
free Output
free SQL
free Monitor"
read -r _ _ _ _ _ tbottom _ _ < <(layout | awk '$7 == 3')
[ "$tbottom" = "$bottom" ] || fail "the debugging views end at $tbottom, not at the site's bottom $bottom: $(layout)"

echo "1b. Schema browser on the left, alone on the left edge, clicked out and closed"
rm -f "$VELTRANE_REGISTRY"
connect
# The caption's menu: "&Align" > "&Left", then "Au&to Hide".
caption_menu $((sleft + 40)) $((stop_ + 8)) a l
caption_menu $((left + 40)) $((top + 8)) t
"$camera" "$shots/browser-hidden-left.png"
xdotool mousemove --sync $((left + 10)) $((top + 40)) click 1
sleep 1
"$camera" "$shots/browser-slid-out-left.png"
# Out of the left strip as wide as it was docked, its splitter on the right.
close_and_exit $((left + 22 + (sright - sleft) - 4 - 14)) $((top + 9)) browser-closed-left
expect_zones "site 0
free Schema_browser
free SQL
free Monitor"
read -r _ _ aleft _ _ _ _ _ < <(layout | awk '$2 == "Work_area"')
[ "$aleft" = "$left" ] || fail "the work area starts at $aleft, not at the site's left $left: $(layout)"

echo "2. The watch list's group on the bottom edge; Call stack slid out and closed; View puts it back"
rm -f "$VELTRANE_REGISTRY"
connect
caption_menu $((wleft + 30)) $((wtop + 8)) t
park_mouse
sleep 1
above_strip nothing-out
"$camera" "$shots/group-hidden.png"
# The zone's third tab, Call stack, after Watch list and Breakpoint list.
xdotool mousemove --sync $((left + 215)) $((bottom - 10)) click 1
sleep 1
above_strip call-stack-out
"$camera" "$shots/call-stack-slid-out.png"
strip_shots_differ nothing-out call-stack-out || fail "the Call stack's tab slid nothing out"
xdotool mousemove --sync $((right - 14)) $((bottom - 22 - 200 + 4 + 9)) click 1
sleep 1
park_mouse
sleep 2
above_strip after-close
"$camera" "$shots/call-stack-closed.png"
strip_shots_differ nothing-out after-close && fail "another panel of the group came out in Call stack's place"
keys "$main" key ctrl+alt+s
sleep 1
above_strip view-call-stack
"$camera" "$shots/view-call-stack.png"
window '^Call stack$' 1 >/dev/null && fail "View > Call stack floated it"
strip_shots_differ nothing-out view-call-stack || fail "View > Call stack slid nothing out"
exit_cleanly
expect_zones "site 0
zone 3 Watch_list Breakpoint_list Call_stack Local_variables
free SQL
free Monitor"

echo "3. Closed out of the group, then a restart: View puts it back into the group all the same"
connect
xdotool mousemove --sync $((left + 215)) $((bottom - 10)) click 1
sleep 1
xdotool mousemove --sync $((right - 14)) $((bottom - 22 - 200 + 4 + 9)) click 1
sleep 1
exit_cleanly
expect_zones "site 0
zone 3 Watch_list Breakpoint_list Local_variables
free Call_stack
free SQL
free Monitor"
connect
keys "$main" key ctrl+alt+s
sleep 1
"$camera" "$shots/view-call-stack-after-restart.png"
window '^Call stack$' 1 >/dev/null && fail "View > Call stack floated it after a restart"
exit_cleanly
expect_zones "site 0
zone 3 Watch_list Breakpoint_list Call_stack Local_variables
free SQL
free Monitor"
connect
exit_cleanly
expect_zones "site 0
zone 3 Watch_list Breakpoint_list Call_stack Local_variables
free SQL
free Monitor"
echo "PASS"
