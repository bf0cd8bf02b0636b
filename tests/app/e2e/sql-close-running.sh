#!/usr/bin/env bash
# The SQL window closed while its statement runs, as users close it under a window manager: Escape in
# its editor, then its caption's close button, then Escape and F11 to open it again before the
# statement ends. It goes at once; the statement runs to its end, the program goes on (no sanitizer
# report), and Output says what happened, the rows at hand, also when the window was opened again.
#   sql-close-running.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/layout.sh"

start_window_manager
log_queries
sleeping() { running 'SELECT SLEEP(3)'; }
# The text of Output's line (from 0), read from its hint.
output_line() {
  xdotool mousemove 5 5
  sleep 0.3
  xdotool mousemove $((oleft + 60)) $((otop + 20 + 18 * $1 + 9))
  xdotool mousemove_relative 1 0
  hint | cut -d' ' -f2-
}

echo "1. The first start saves the layout: where Output is"
connect
exit_cleanly
read -r _ _ oleft otop _ _ _ < <(layout | awk '$2 == "Output"')

for closing in Escape "the close button" "Escape and F11"; do
  echo "2. $closing closes the SQL window while SELECT SLEEP(3) runs"
  connect
  keys "$main" key F11
  sql=$(window '^SQL$' 10) || fail "Tools > SQL showed no SQL window"
  sleep 0.5
  keys "$sql" key ctrl+a
  keys "$sql" type --delay 5 "SELECT SLEEP(3)"
  keys "$sql" key ctrl+Return
  for _ in $(seq 1 20); do [ "$(sleeping)" -gt 0 ] && break; sleep 0.1; done
  [ "$(sleeping)" -gt 0 ] || fail "the statement never reached the server"
  if [ "$closing" = "the close button" ]; then
    close_floating "$sql" '^SQL$'
  else
    xdotool key Escape
  fi
  window_gone '^SQL$' 1 || fail "$closing left the SQL window open"
  [ "$(sleeping)" -gt 0 ] || fail "closing the window ended the statement"
  name=${closing// /-}
  "$camera" "$shots/closed-$name.png"
  if [ "$closing" = "Escape and F11" ]; then
    keys "$main" key F11
    sql=$(window '^SQL$' 10) || fail "F11 did not open the SQL window again"
    [ "$(sleeping)" -gt 0 ] || fail "the statement ended before the window was opened again"
  fi

  echo "3. The statement ends; the program goes on and Output tells of it"
  for _ in $(seq 1 50); do [ "$(sleeping)" -eq 0 ] && break; sleep 0.1; done
  sleep 1
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended when the statement did"
  no_sanitizer_report
  # Closed after its statement, the window has nothing more to tell, and leaves Output in view.
  if [ "$closing" = "Escape and F11" ]; then
    "$camera" "$shots/opened-again.png"
    close_floating "$sql" '^SQL$'
  fi
  "$camera" "$shots/reported-$name.png"
  first=$(output_line 0) || fail "no hint over Output's first line"
  [ "$first" = "The SQL window was closed while its statement ran: SELECT SLEEP(3)" ] ||
    fail "Output's first line: $first"
  second=$(output_line 1) || fail "no hint over Output's second line"
  case "$second" in
  1\ row\(s\)\ returned\ \(3.*) ;;
  *) fail "Output's second line: $second" ;;
  esac
  [ ! -s "$work/trace" ] || fail "an error was shown: $(cat "$work/trace")"
  exit_cleanly
done

echo "PASS"
