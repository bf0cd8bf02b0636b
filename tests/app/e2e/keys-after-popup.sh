#!/usr/bin/env bash
# The keyboard after the completion list closes, under a real window manager: the keys typed next go
# to the window that opened the list, as a user's do, never to the main window behind it.
# 1. in the SQL window, Escape closes the list and the rest of the statement lands in the window;
# 2. a space accepts a table and the rest of the statement lands there too;
# 3. the main block typed before is untouched: it runs as it was written;
# 4. a hint still comes over the tool bar.
#   keys-after-popup.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

start_window_manager
log_queries
db=$VELTRANE_TEST_DATABASE
mysql -e "CREATE TABLE IF NOT EXISTS \`$db\`.kp_orders (id INT)"
trap 'mysql -e "DROP TABLE IF EXISTS \`$db\`.kp_orders" 2>/dev/null || true; cleanup' EXIT

# The program's windows on the screen named like the program, higher than a hint: the list.
completion_list() {
  local id WIDTH HEIGHT X Y SCREEN WINDOW
  for id in $(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    [ "$(xdotool getwindowname "$id")" = veltrane ] && [ "$HEIGHT" -gt 60 ] && echo "$id" && return 0
  done
  return 1
}
# Waits until the list shows (or, with "none", until it has gone).
expect_list() {
  for _ in $(seq 1 50); do
    if [ "${1:-}" = none ]; then completion_list >/dev/null || return 0; else completion_list >/dev/null && return 0; fi
    sleep 0.1
  done
  return 1
}
# Types a statement's start into the SQL window up to the list, types on into the list, closes it
# with a key, types the rest and runs it: the server must receive the whole statement.
#   complete_in_sql_window start typed-in-list closing-key rest expected-statement
complete_in_sql_window() {
  xdotool key ctrl+a
  xdotool type --delay 30 "$1"
  expect_list || fail "no completion list after \"$1\""
  [ -n "$2" ] && xdotool type --delay 30 "$2"
  "$camera" "$shots/list-$3.png"
  xdotool key "$3"
  expect_list none || fail "$3 left the list open"
  # Where the keys go now is the window manager's and the program's business, not the scenario's.
  xdotool type --delay 30 "$4"
  xdotool key ctrl+Return
  wait_for "$5" "$work/general.log"
  "$camera" "$shots/after-$3.png"
}

connect
type_main_block "BEGIN" "  SELECT 'main block' AS untouched;" "END"

echo "1. Escape closes the list; the statement goes on in the SQL window"
keys "$main" key F11
sql=$(window '^SQL$' 10) || fail "Tools > SQL showed no SQL window"
sleep 0.5
complete_in_sql_window "select * from $db." "" Escape "kp_orders where 1" "from $db.kp_orders where 1"

echo "2. A space takes the table; the statement goes on in the SQL window"
complete_in_sql_window "select * from $db." kp_ space "where 2" "from $db.kp_orders where 2"
close_floating "$sql" '^SQL$'

echo "3. The main block runs as it was typed"
keys "$main" key F9
wait_for "SELECT 'main block' AS untouched" "$work/general.log"
[ ! -s "$work/trace" ] || fail "an error was shown: $(cat "$work/trace")"

echo "4. The mouse over the tool bar's first button brings its hint"
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 20)) $((Y + 45))
xdotool mousemove_relative 1 0
read -r _ hint < <(hint) || fail "no hint over the tool bar"
"$camera" "$shots/tool-bar-hint.png"
echo "hint: $hint"
exit_cleanly

echo "PASS"
