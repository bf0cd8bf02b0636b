#!/usr/bin/env bash
# A long statement of the SQL window: the program stays painted and takes keys while the server works,
# and Reset (Ctrl+F2) has the server end the statement at once; the session then runs the next one.
#   sql-busy.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

log_queries
connect
sleeping() { running 'SELECT SLEEP(30)'; }

echo "1. The SQL window sends a statement that keeps the server busy for 30 seconds"
keys "$main" key F11
sql=$(window '^SQL$' 10) || fail "Tools > SQL showed no SQL window"
sleep 0.5
keys "$sql" type --delay 5 "SELECT SLEEP(30)"
keys "$sql" key ctrl+Return
for _ in $(seq 1 50); do [ "$(sleeping)" -gt 0 ] && break; sleep 0.1; done
[ "$(sleeping)" -gt 0 ] || fail "the statement never reached the server"
sleep 0.5
"$camera" "$shots/running.png"

echo "2. Reset, pressed while the statement runs, ends it at once"
started=$SECONDS
keys "$main" key ctrl+F2
for _ in $(seq 1 30); do [ "$(sleeping)" -eq 0 ] && break; sleep 0.1; done
[ "$(sleeping)" -eq 0 ] || fail "the statement still runs after Reset"
[ $((SECONDS - started)) -le 5 ] || fail "Reset took $((SECONDS - started)) seconds"
sleep 0.5
"$camera" "$shots/reset.png"

echo "3. The session runs the next statement"
keys "$sql" key ctrl+a
keys "$sql" type --delay 5 "SELECT 6 * 7 AS answer"
keys "$sql" key ctrl+Return
wait_for "SELECT 6 \* 7 AS answer" "$work/general.log"
sleep 0.5
"$camera" "$shots/next.png"
[ ! -s "$work/trace" ] || fail "an error was shown: $(cat "$work/trace")"
close_floating "$sql" '^SQL$'

echo "4. File > Exit ends the program cleanly"
exit_cleanly

echo "PASS"
