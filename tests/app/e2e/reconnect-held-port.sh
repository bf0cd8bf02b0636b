#!/usr/bin/env bash
# The server moves away and something holds its old port without answering, under a window manager:
# F9 meets the lost connection, the program says so once and tries the old port again while its
# window stays usable (the File menu opens), and the attempt ends in one message, with no second loss.
#   reconnect-held-port.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
start_window_manager

. "$here/relay.sh"
port=$(free_port)
start_relay "$port"

# The program's visible windows, one id a line.
windows() { xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | sort; }
# Fails unless Alt+F opens the File menu (a window more) within `seconds`; closes it again.
file_menu_opens() {
  local before deadline=$((SECONDS + $1))
  before=$(windows)
  keys "$main" key alt+f
  while [ "$SECONDS" -le "$deadline" ]; do
    if [ -n "$(comm -13 <(echo "$before") <(windows))" ]; then
      "$camera" "$shots/$2.png"
      xdotool key Escape
      sleep 0.3
      return 0
    fi
    sleep 0.1
  done
  fail "the File menu did not open within $1 s ($2)"
}
lost() { grep -c "has been lost" "$work/trace" 2>/dev/null || true; }

echo "1. Connected through the port that will be held, a main block runs"
connect "$port"
type_main_block "BEGIN" "  SELECT 1 AS one;" "END"
keys "$main" key F9
sleep 1
[ ! -s "$work/trace" ] || fail "the run showed an error: $(cat "$work/trace")"
file_menu_opens 3 menu-before

echo "2. The server's port goes; something holds it and never answers; F9"
stop_relay
python3 -c '
import socket, sys, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen(8)
time.sleep(600)' "$port" &
pids+=($!)
listening "$port"
keys "$main" key F9
wait_for "has been lost" "$work/trace"

echo "3. While the program tries the held port again, its File menu opens"
sleep 1
file_menu_opens 3 menu-while-restoring
grep -q "could not be restored" "$work/trace" && fail "the attempt ended before the menu was tried"

echo "4. The attempt ends in one message; no further loss is reported"
wait_for "could not be restored" "$work/trace"
sleep 3
[ "$(lost)" -eq 1 ] || fail "the loss was reported $(lost) times: $(cat "$work/trace")"
[ "$(grep -c "could not be restored" "$work/trace")" -eq 1 ] || fail "more than one attempt: $(cat "$work/trace")"
file_menu_opens 3 menu-after

echo "5. File > Exit ends the program cleanly"
exit_cleanly

echo "PASS"
