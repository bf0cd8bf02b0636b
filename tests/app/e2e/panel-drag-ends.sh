#!/usr/bin/env bash
# A panel drag that something other than the mouse button ends, under a window manager:
# 1. the program exits during a drag of a caption or of a tab, by File > Exit or by Alt+F4, and ends
#    cleanly;
# 2. a menu opened during a drag, another window activated during one, and another mouse button
#    pressed during one, end it as Escape does: the release over a guide then docks nothing, and the
#    other button opens no menu;
# 3. Alt+F4 on the floating form being dragged closes it and ends the drag: the next drag docks;
# 4. the close button of a slid-out auto-hidden panel closes it, and View shows it docked again.
#   panel-drag-ends.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/layout.sh"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 50); do xdotool get_num_desktops >/dev/null 2>&1 && break; sleep 0.1; done
xdotool get_num_desktops >/dev/null 2>&1 || fail "the window manager did not start: $(cat "$work/openbox.log")"

echo "0. The default layout"
connect
stop
saved=$(layout)
read -r _ _ left top right bottom _ _ < <(layout | head -1)
read -r _ _ oleft otop _ _ _ _ < <(layout | awk '$2 == "Output"')
read -r _ _ tleft _ _ tbottom _ _ < <(layout | awk '$7 == 3')
read -r _ _ sleft stop_ _ _ _ _ < <(layout | awk '$2 == "Schema_browser"')
guide_x=$(((left + right) / 2)) guide_y=$((bottom - 20))

echo "1. Exit during a drag of Output's caption and of the first debugging tab"
for source in caption tab; do
  for way in menu alt+F4; do
    connect
    if [ "$source" = caption ]; then from="$((oleft + 40)) $((otop + 8))"; else from="$((tleft + 30)) $((tbottom - 8))"; fi
    # shellcheck disable=SC2086
    hold_drag $from $(((left + right) / 2)) $(((top + bottom) / 2)) "exit-$source-${way/+/-}"
    if [ "$way" = menu ]; then
      xdotool key alt+f
      sleep 0.5
      xdotool key x
    else
      xdotool key alt+F4
    fi
    ended_cleanly "$way during a drag of the $source"
    xdotool mouseup 1
  done
done
[ "$(layout)" = "$saved" ] || fail "an exit during a drag changed the layout: $(layout)"

echo "2. A menu, another window, then the right and the middle button, during a drag of Output onto the bottom guide: nothing docks"
connect
hold_drag $((oleft + 40)) $((otop + 8)) "$guide_x" "$guide_y" menu-over-guide
xdotool key alt+f
sleep 0.5
"$camera" "$shots/menu-open.png"
xdotool key Escape
sleep 0.5
"$camera" "$shots/menu-closed.png"
xdotool mouseup 1
sleep 0.5
keys "$main" key ctrl+h
help=$(window '^MySQL Reference Manual$' 10) || fail "Ctrl+H showed no help"
sleep 0.5
hold_drag $((oleft + 40)) $((otop + 8)) "$guide_x" "$guide_y" before-activation
xdotool windowactivate --sync "$help"
sleep 0.5
"$camera" "$shots/help-activated.png"
xdotool mouseup 1
sleep 0.5
xdotool key alt+F4
window_gone '^MySQL Reference Manual$' || fail "Alt+F4 left the help window open"
sleep 0.5
windows_before=$(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | sort)
for button in 3 2; do
  hold_drag $((oleft + 40)) $((otop + 8)) "$guide_x" "$guide_y" "before-button-$button"
  xdotool click "$button"
  sleep 0.5
  "$camera" "$shots/button-$button-clicked.png"
  [ "$(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | sort)" = "$windows_before" ] ||
    fail "button $button during a drag left a window showing (a menu, the drag's feedback)"
  xdotool mouseup 1
  sleep 0.5
done
exit_cleanly
[ "$(layout)" = "$saved" ] || fail "a drag ended by a menu, another window or another button docked Output: $(layout)"

echo "3. Alt+F4 on the floating Output while it is dragged, then Schema browser dragged onto the bottom guide"
connect
xdotool mousemove --sync $((oleft + 40)) $((otop + 8)) click --repeat 2 --delay 100 1
floating=$(window '^Output$' 10) || fail "Output did not float"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$floating")"
hold_drag $((X + 40)) $((Y + 12)) "$guide_x" "$guide_y" floating-dragged
xdotool key alt+F4
sleep 0.5
xdotool mouseup 1
sleep 0.5
"$camera" "$shots/floating-closed.png"
window_gone '^Output$' || fail "Alt+F4 left the dragged Output open"
drag_to_bottom_guide $((sleft + 40)) $((stop_ + 8)) browser-on-bottom-guide
exit_cleanly
layout | awk '$2 == "Output"' | grep -q . && fail "Output is docked after its window closed: $(layout)"
read -r depth _ bleft _ bright bbottom _ _ < <(layout | awk '$2 == "Schema_browser"')
[ "$depth $bleft $bright $bbottom" = "1 $left $right $bottom" ] ||
  fail "the drag after the close did not dock Schema browser along the bottom: $(layout)"

echo "4. Schema browser auto-hidden and clicked out: its close button closes it, F12 docks it again"
# The last layout has Schema browser along the bottom: start again from the default one.
rm -f "$VELTRANE_REGISTRY"
connect
xdotool mousemove --sync $((sleft + 40)) $((stop_ + 8)) click 3
sleep 0.5
xdotool key t
sleep 0.8
"$camera" "$shots/browser-hidden.png"
# Its tab stands at the top of the site's right edge; a click slides the panel out and focuses it.
xdotool mousemove --sync $((right - 10)) $((top + 40)) click 1
sleep 1
"$camera" "$shots/browser-slid-out.png"
# The close button at the right end of the slid-out panel's caption, beside the zone's strip.
xdotool mousemove --sync $((right - 36)) $((top + 9)) click 1
sleep 1
"$camera" "$shots/browser-closed.png"
keys "$main" key F12
sleep 0.5
"$camera" "$shots/browser-shown-again.png"
exit_cleanly
layout | awk '$2 == "Schema_browser"' | grep -q . || fail "F12 did not dock Schema browser again: $(layout)"
echo "PASS"
