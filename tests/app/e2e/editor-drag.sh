#!/usr/bin/env bash
# Text dragged in the main block's editor under a window manager, and drags that something else ends:
# 0. the first drag of the process, with the first start's layout, ended by a right click while the
#    button is still held: no menu opens, and the release where its first item would lie chooses
#    nothing;
# 1. a word dragged into the next line's string lands there;
# 2. a word dropped below the last line lands on that line;
# 3. drags ended by Escape, by a menu, and by Help > About opened from the menu during the drag (the
#    mouse goes on moving and is released while the dialog is open; Escape closes it) change nothing;
# 4. after the dialog a drag moves the text again; both runs send what the drags left;
# 5. drags ended by F1 and by a right click while the button is still held, then released, leave the
#    selection they began with: Delete takes the dragged words; the program ends cleanly, with no
#    error shown and no sanitizer report.
#   editor-drag.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

start_window_manager
log_queries
connect
type_main_block "BEGIN" "  SELECT 'first' AS one;" "  SELECT 'second' AS two;" "END"

# Where the first start's layout puts the editor's text, in the main window: the left edge of column 0,
# the middle of line 1, and the size of a character cell.
text_left=54 line1=112 cell_width=8 line_height=15
# The point of a column's left edge (or, with a half, the middle of its cell) on a line (from 1).
at() { echo "$((text_left + cell_width * $2 + ${3:-0} * cell_width / 2)) $((line1 + line_height * ($1 - 1)))"; }
# Selects the word at a column of a line with a double click; the next press is no triple click.
select_word() {
  # shellcheck disable=SC2046
  xdotool mousemove --window "$main" $(at "$1" "$2" 1) click --repeat 2 --delay 80 1
  sleep 1
}
# Presses on the selection at a column of a line and moves, holding the button, in steps to a point.
hold_text_drag() {
  local from_x from_y to_x to_y step
  read -r from_x from_y < <(at "$1" "$2" 1)
  read -r to_x to_y < <(at "$3" "$4")
  xdotool mousemove --window "$main" "$from_x" "$from_y" mousedown 1
  for step in 1 2 3 4 5 6; do
    xdotool mousemove --window "$main" $((from_x + (to_x - from_x) * step / 6)) $((from_y + (to_y - from_y) * step / 6))
    sleep 0.1
  done
  sleep 0.3
}
# Runs the main block and waits until the server's log shows a statement.
run_expecting() {
  keys "$main" key F9
  wait_for "$1" "$work/general.log"
  sleep 1
}
no_error_shown() {
  [ ! -s "$work/trace" ] || fail "an error was shown $1: $(cat "$work/trace")"
}
# The program's visible windows, one id a line.
program_windows() { xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | sort; }
# Holds a drag of the selection as hold_text_drag does and clicks the right button: the drag ends and
# no menu (no window at all) opens. The left button goes on to where the menu's first item would lie,
# just below and right of the pointer, and is released there: nothing is chosen.
#   right_click_during_drag column line to-column to-line shot
right_click_during_drag() {
  local before
  before=$(program_windows)
  hold_text_drag "$1" "$2" "$3" "$4"
  xdotool click 3
  sleep 0.5
  "$camera" "$shots/$5.png"
  [ -z "$(comm -13 <(echo "$before") <(program_windows))" ] || fail "the right click during the drag opened a window"
  xdotool mousemove_relative 30 10
  sleep 0.3
  xdotool mouseup 1
  sleep 1
  window '^CURSOR Iteration$' 0 >/dev/null && fail "the release after the right click chose the menu's first item"
  return 0
}

echo "0. The process's first drag, of \"first\", ended by a right click: no menu, nothing chosen"
select_word 2 12
right_click_during_drag 2 12 3 16 first-drag-right-click
no_error_shown "after the right click"

echo "1. \"first\" dragged to the end of 'second'"
select_word 2 12
hold_text_drag 2 12 3 16
xdotool mouseup 1
sleep 0.5
"$camera" "$shots/dropped.png"
no_error_shown "after the drop"

echo "2. \"one\" dropped below the last line lands on it, and Ctrl+Z takes it back"
select_word 2 16
hold_text_drag 2 16 8 0
xdotool mouseup 1
sleep 0.5
"$camera" "$shots/dropped-below.png"
no_error_shown "after the drop below the text"
keys "$main" key ctrl+z
sleep 0.3

echo "3. Drags of \"one\" ended by Escape, by a menu and by Help > About"
select_word 2 16
hold_text_drag 2 16 3 20
xdotool key Escape
sleep 0.3
xdotool mouseup 1
sleep 0.3
hold_text_drag 2 16 3 20
xdotool key alt+f
sleep 0.5
"$camera" "$shots/menu-during-drag.png"
xdotool key Escape Escape
sleep 0.3
xdotool mouseup 1
sleep 0.3
hold_text_drag 2 16 3 20
xdotool key alt+h
sleep 0.5
# About is the menu's last command.
xdotool key Up Return
about=$(window '^About Veltrane$' 10) || fail "Help > About showed no dialog"
# shellcheck disable=SC2046
xdotool mousemove --window "$main" $(at 3 10)
sleep 0.2
xdotool mouseup 1
# shellcheck disable=SC2046
xdotool mousemove --window "$main" $(at 2 4) mousedown 1 mousemove --window "$main" $(at 3 4) mouseup 1
sleep 0.5
"$camera" "$shots/about-during-drag.png"
xdotool key Escape
window_gone '^About Veltrane$' || fail "Escape left About open"
sleep 0.5
"$camera" "$shots/about-closed.png"
no_error_shown "after the ended drags"
run_expecting "SELECT 'secondfirst' AS two"
grep -q "SELECT '' AS one" "$work/general.log" || fail "the first statement was not sent as the drop left it"

echo "4. After the dialog, \"secondfirst\" dragged back between the first line's quotes"
select_word 3 15
hold_text_drag 3 15 2 10
xdotool mouseup 1
sleep 0.5
"$camera" "$shots/dropped-back.png"
no_error_shown "after the drop back"
run_expecting "SELECT 'secondfirst' AS one"
grep -q "SELECT '' AS two" "$work/general.log" || fail "the second statement was not sent as the drop left it"

echo "5. Drags ended by F1 and by a right click, the button still held: the selection is back"
type_main_block "BEGIN" "  SELECT 'alpha' AS a1, 'beta' AS b1;" "  SELECT 'gamma' AS g1;" "END"
select_word 2 26
hold_text_drag 2 26 3 20
xdotool key F1
help=$(window '^MySQL Reference Manual$' 20) || fail "F1 showed no help window"
# The pointer goes on, the button down, to the third line's second column, and is released there.
# shellcheck disable=SC2046
xdotool mousemove --window "$main" $(at 3 2)
sleep 0.3
xdotool mouseup 1
sleep 0.3
"$camera" "$shots/help-during-drag.png"
keys "$help" key alt+F4
window_gone '^MySQL Reference Manual$' || fail "Alt+F4 left the help window open"
# What the drag began with is selected again: Delete takes the word.
keys "$main" key Delete
select_word 3 11
right_click_during_drag 3 11 2 4 right-click-during-drag
keys "$main" key Delete
no_error_shown "after the drags that F1 and the right click ended"
run_expecting "AS g1"
grep -q "SELECT 'alpha' AS a1, '' AS b1" "$work/general.log" ||
  fail "after the drag that F1 ended, Delete did not take the word the drag began with"
grep -q "SELECT '' AS g1" "$work/general.log" ||
  fail "after the drag that the right click ended, Delete did not take the word the drag began with"
exit_cleanly
echo "PASS"
