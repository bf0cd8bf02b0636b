#!/usr/bin/env bash
# A newcomer's first steps: a connection to a host that never answers is cancelled and the right one
# taken; the schema browser's menu over empty space acts on no routine; a procedure named with a blank
# and a "!" is created, stored under that one name, and shows in the browser at once.
#   newcomer.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

# A database of its own, first in the schema browser, with one routine: whatever other tests leave in
# theirs does not move what this one clicks.
db=a_newcomer_e2e
mysql -e "DROP DATABASE IF EXISTS $db; CREATE DATABASE $db"
mysql "$db" -e 'CREATE PROCEDURE e2e_first() BEGIN END'
log_queries

echo "1. A host that takes the connection and never answers: Cancel ends the attempt, the dialog stays"
# Accepts, says nothing, and keeps what it accepted until it is ended.
python3 -c '
import socket, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
print(s.getsockname()[1], flush=True)
held = []
while True: held.append(s.accept())
' >"$work/silent.port" &
silent_pid=$!
pids+=($silent_pid)
for _ in $(seq 1 50); do [ -s "$work/silent.port" ] && break; sleep 0.1; done
fill_connection_dialog "$VELTRANE_REGISTRY" 127.0.0.1 "$(cat "$work/silent.port")" "$VELTRANE_TEST_USER" "$db"
"$program" >>"$work/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)
dialog=$(window '^Connection$') || fail "no connection dialog"
keys "$dialog" key Return
sleep 1.5
"$camera" "$shots/connecting.png"
keys "$dialog" key Escape
sleep 0.5
"$camera" "$shots/cancelled.png"
window '^Connection$' 2 >/dev/null || fail "Cancel closed the dialog instead of ending the attempt"
# The fields take keys again at once: the server's port, then the password.
cancelled=$SECONDS
xdotool mousemove --window "$dialog" 200 118 click 1
keys "$dialog" key ctrl+a
keys "$dialog" type --delay 20 "$VELTRANE_TEST_PORT"
keys "$dialog" key Tab Tab
keys "$dialog" type --delay 20 "$VELTRANE_TEST_PASSWORD"
keys "$dialog" key Return
main=$(window ' - Veltrane$' 15) || fail "no main window after the cancelled attempt"
[ $((SECONDS - cancelled)) -le 10 ] || fail "connecting after Cancel took $((SECONDS - cancelled)) seconds"
# The abandoned attempt ends when its server goes.
kill "$silent_pid"
sleep 1
"$camera" "$shots/connected.png"

echo "2. The schema browser's menu over empty space offers nothing for the routine selected before"
# Where the first start's layout puts the browser's routine e2e_first (the second row, under its
# database), and empty space below the databases.
xdotool mousemove --sync 982 286 click 1
sleep 0.3
xdotool mousemove --sync 1019 543 click 3
sleep 0.5
"$camera" "$shots/browser-menu.png"
# Open, Configure environment and Drop are disabled: the first command the keys reach is Create
# procedure.
xdotool key Down Return
create=$(window '^Create procedure$' 10) || fail "the menu's first command was not Create procedure"

echo "3. A procedure named with a blank is one name, stored under it"
keys "$create" type --delay 20 'my proc!'
keys "$create" key Return
sleep 1
"$camera" "$shots/created.png"
keys "$main" key ctrl+s
for _ in $(seq 1 50); do
  [ "$(mysql -N "$db" -e "SELECT COUNT(*) FROM information_schema.ROUTINES
    WHERE ROUTINE_SCHEMA = DATABASE() AND ROUTINE_NAME = 'my proc!'")" = 1 ] && break
  sleep 0.2
done
[ ! -s "$work/trace" ] || fail "an error was shown: $(cat "$work/trace")"
[ "$(mysql -N "$db" -e "SELECT COUNT(*) FROM information_schema.ROUTINES
  WHERE ROUTINE_SCHEMA = DATABASE() AND ROUTINE_NAME = 'my proc!'")" = 1 ] || fail "my proc! was not stored"

echo "4. The stored procedure shows in the schema browser without Refresh schema"
sleep 1
"$camera" "$shots/stored.png"
created=$(grep -n 'CREATE.*PROCEDURE.*my proc!' "$work/general.log" | tail -1 | cut -d: -f1)
reread=$(grep -n 'INFORMATION_SCHEMA.ROUTINES' "$work/general.log" | tail -1 | cut -d: -f1)
[ -n "$created" ] && [ -n "$reread" ] && [ "$reread" -gt "$created" ] ||
  fail "the browser did not read the routines again after the store"

echo "5. File > Exit ends the program cleanly"
keys "$main" key alt+f x
for _ in $(seq 1 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program_pid" 2>/dev/null && fail "the program did not end after File > Exit"
wait "$program_pid" || fail "the program ended with status $?: $(tail -20 "$work/program.log")"
mysql -e "DROP DATABASE $db"

echo "PASS"
