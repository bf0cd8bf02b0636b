#!/usr/bin/env bash
# The README's steps as users take them, under a window manager: a run that stepped into customer_total
# and ran to the end leaves its tab in front, so the main block typed again goes into that tab; Run
# refuses that text as the procedure's instead of running it as a procedure without parameters (whose
# every call failed with "expected 0, got 2"). With the tab refreshed and the main block paused at its
# CALL, the server goes and F7 meets the lost connection: it is reported, and no routine tab takes
# another text or counts as changed; once the server is back, F9 pauses at the CALL again and F7 steps
# into the server's customer_total; File > Exit asks to store nothing.
#   lost-connection-step.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
start_window_manager

. "$here/relay.sh"
port=$(free_port)
# Run (F9) stops at the CALL's breakpoint.
paused_at_call() {
  keys "$main" key F9
  sleep 2
  "$camera" "$shots/$1.png"
}

readme_main_block() {
  type_main_block "BEGIN" "  DECLARE t DECIMAL(10,2);" "  CALL customer_total('Ada', t);" "  SELECT t;" "END"
  keys "$main" key ctrl+Home Down Down F5
}

echo "1. The sample database; the README's main block with a breakpoint on its CALL; F9, F7, F9"
mysql -e "CREATE USER IF NOT EXISTS 'sample'@'%'; GRANT ALL ON veltrane_sample.* TO 'sample'@'%'"
mysql <"$here/../../../scripts/sample/sample-database.sql"
start_relay "$port"
log_queries
VELTRANE_TEST_DATABASE=veltrane_sample connect "$port"
readme_main_block
paused_at_call first-run
keys "$main" key F7
sleep 1.5
keys "$main" key F9
wait_for "FROM orders WHERE customer" "$work/general.log"
sleep 1
"$camera" "$shots/ran-to-the-end.png"
[ ! -s "$work/trace" ] || fail "an error was shown: $(cat "$work/trace")"

echo "2. The main block typed again goes into customer_total's tab, in front since the last stop"
readme_main_block
: >"$work/general.log"
keys "$main" key F9
wait_for "Invalid header, expected procedure" "$work/trace"
sleep 0.5
"$camera" "$shots/refused.png"
grep -q "FROM orders WHERE customer" "$work/general.log" && fail "the run started with the main block as customer_total"
# File > Refresh, answered Yes: the tab has the server's text again.
keys "$main" key alt+f Up Up Return
wait_for "has been changed" "$work/trace"
: >"$work/trace"

echo "3. Show Main: F9 pauses at the CALL"
keys "$main" key ctrl+F1
sleep 0.5
: >"$work/general.log"
paused_at_call paused
# The run's start reads the procedures it may call; none of customer_total's statements goes yet.
grep -q "FROM orders WHERE customer" "$work/general.log" && fail "the run did not stop before the CALL"
[ ! -s "$work/trace" ] || fail "an error was shown: $(cat "$work/trace")"

echo "4. The server goes, as a shutdown ends its sessions; F7 meets the lost connection"
# A shutdown kills every session, each told so, and the port closes.
for id in $(mysql -N -e "SELECT ID FROM information_schema.PROCESSLIST
  WHERE USER = '$VELTRANE_TEST_USER' AND ID <> CONNECTION_ID()"); do
  mysql -e "KILL $id" || true
done
sleep 0.5
stop_relay
keys "$main" key F7
wait_for "has been lost" "$work/trace"
sleep 3
"$camera" "$shots/lost.png"
: >"$work/trace"

echo "5. The server is back: F9 pauses at the CALL, F7 steps into the server's customer_total"
start_relay "$port"
sleep 1
: >"$work/general.log"
paused_at_call paused-again
# The session is opened again for the run.
wait_for "SET NAMES" "$work/general.log"
keys "$main" key F7
sleep 1.5
"$camera" "$shots/stepped-in.png"
[ ! -s "$work/trace" ] || fail "an error was shown: $(cat "$work/trace")"
# Stepping on runs the routine's own first statements on the server.
keys "$main" key F8
sleep 0.5
keys "$main" key F8
sleep 0.5
"$camera" "$shots/stepped-on.png"
[ ! -s "$work/trace" ] || fail "an error was shown: $(cat "$work/trace")"

echo "6. Reset and File > Exit: nothing to store, and no error"
keys "$main" key ctrl+F2
sleep 1
exit_cleanly
grep -q "Store the changes" "$work/trace" && fail "exit asked to store: $(cat "$work/trace")"
[ ! -s "$work/trace" ] || fail "an error was shown: $(cat "$work/trace")"

echo "PASS"
