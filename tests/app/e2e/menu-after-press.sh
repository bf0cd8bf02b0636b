#!/usr/bin/env bash
# A right click while the left button is down opens the menu of what was right-clicked, and the menu
# ends the left press: releasing the left button over an item runs nothing, a click of the menu's own
# does. Under a window manager:
# 1. in the schema browser, the left button pressed on add_order, a right click on report: the menu
#    opens at the pointer; the release over Drop asks nothing, the release over Open opens nothing,
#    a click on Open opens report;
# 2. in the Watch list the same: the release over Add... shows no dialog, a click on it does.
#   menu-after-press.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/layout.sh"
start_window_manager

# A database of its own, first in the schema browser, with two procedures: whatever other tests leave
# in theirs does not move what this one clicks.
db=a_menu_after_press_e2e
mysql -e "DROP DATABASE IF EXISTS $db; CREATE DATABASE $db"
mysql "$db" -e 'CREATE PROCEDURE add_order() BEGIN END; CREATE PROCEDURE report() BEGIN END'
VELTRANE_TEST_DATABASE=$db
log_queries

echo "0. The default layout"
connect
stop
read -r _ _ sleft stop_ _ _ _ _ < <(layout | awk '$2 == "Schema_browser"')
read -r _ _ wleft wtop _ _ _ _ < <(layout | awk '$2 == "Watch_list"')
# The browser's rows under its caption: the database, then its procedures.
row_height=18
add_order_y=$((stop_ + 20 + row_height + row_height / 2))
report_y=$((add_order_y + row_height))
routine_x=$((sleft + 60))
# The browser's menu opens with its top left at the pointer: Open, Configure environment, Create
# procedure..., Create function..., Drop and Refresh schema, with separators between the groups.
open_y=$((report_y + 10))
drop_y=$((report_y + 99))
item_x=$((routine_x + 40))

# Presses the left button at x y, moves to x' y' and right-clicks there, the left button still down.
right_click_while_held() {
  xdotool mousemove --sync "$1" "$2" mousedown 1
  sleep 0.2
  xdotool mousemove --sync "$3" "$4"
  sleep 0.2
  xdotool click 3
  sleep 0.5
}
# Nothing was opened or asked: no routine text read, no error or question shown.
nothing_ran() {
  grep -q "SHOW CREATE PROCEDURE" "$work/general.log" && fail "$1 opened a routine"
  [ ! -s "$work/trace" ] || fail "$1 showed: $(cat "$work/trace")"
  return 0
}

echo "1. Schema browser: the left button held on add_order, a right click on report"
connect
: >"$work/general.log"
right_click_while_held "$routine_x" "$add_order_y" "$routine_x" "$report_y"
"$camera" "$shots/browser-menu.png"
xdotool mousemove --sync "$item_x" "$drop_y"
sleep 0.3
"$camera" "$shots/browser-over-drop.png"
xdotool mouseup 1
sleep 1
nothing_ran "the left button's release over Drop"
[ "$(mysql -N "$db" -e "SELECT COUNT(*) FROM information_schema.ROUTINES
  WHERE ROUTINE_SCHEMA = DATABASE()")" = 2 ] || fail "a procedure was dropped"
xdotool key Escape
sleep 0.3
right_click_while_held "$routine_x" "$add_order_y" "$routine_x" "$report_y"
xdotool mousemove --sync "$item_x" "$open_y"
sleep 0.3
"$camera" "$shots/browser-over-open.png"
xdotool mouseup 1
sleep 1
nothing_ran "the left button's release over Open"
# The menu is still open: a click of its own on Open opens report.
xdotool click 1
wait_for "SHOW CREATE PROCEDURE.*report" "$work/general.log"
sleep 0.5
"$camera" "$shots/report-opened.png"
grep -q "SHOW CREATE PROCEDURE.*add_order" "$work/general.log" && fail "add_order was opened"
exit_cleanly

echo "2. Watch list: the left button held in the list, a right click below it"
connect
right_click_while_held $((wleft + 60)) $((wtop + 60)) $((wleft + 80)) $((wtop + 80))
"$camera" "$shots/watch-menu.png"
# Add... is the menu's first item.
xdotool mousemove --sync $((wleft + 120)) $((wtop + 90))
sleep 0.3
xdotool mouseup 1
sleep 1
window '^Add watch$' 1 >/dev/null && fail "the left button's release over Add... showed its dialog"
"$camera" "$shots/watch-released.png"
xdotool click 1
add=$(window '^Add watch$' 10) || fail "a click on Add... showed no dialog"
keys "$add" key Escape
window_gone '^Add watch$' || fail "Escape left the Add watch dialog open"
exit_cleanly
[ ! -s "$work/trace" ] || fail "an error was shown: $(cat "$work/trace")"
mysql -e "DROP DATABASE $db"

echo "PASS"
