#!/usr/bin/env bash
# A parameter hint never stays behind: typed in the SQL window it shows over the window, and closing
# the window takes it along; in the SQL window a function's hint shows as in the routine editors.
#   parameter-hint.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

# The program's hint windows on the screen: small, without a title of their own.
hints() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    [ "$(xdotool getwindowname "$id")" = veltrane ] && [ "$HEIGHT" -lt 60 ] && echo "$id"
  done
  return 0
}
# Waits until a hint shows (or, with "none", until none does).
expect_hint() {
  for _ in $(seq 1 30); do
    if [ "${1:-}" = none ]; then [ -z "$(hints)" ] && return 0; else [ -n "$(hints)" ] && return 0; fi
    sleep 0.1
  done
  return 1
}

connect

echo "1. select now( in the SQL window shows its hint"
keys "$main" key F11
sql=$(window '^SQL$' 10) || fail "Tools > SQL showed no SQL window"
sleep 0.5
keys "$sql" type --delay 20 "select now("
expect_hint || fail "no parameter hint after select now("
"$camera" "$shots/now.png"

echo "2. Closing the SQL window takes the hint along"
keys "$sql" type --delay 20 ")"
close_floating "$sql" '^SQL$'
expect_hint none || fail "the hint stayed after the SQL window closed"
"$camera" "$shots/closed.png"
# Closed before the hint it asked for came up: none comes later.
keys "$main" key F11
sql=$(window '^SQL$' 10) || fail "Tools > SQL showed no SQL window"
sleep 0.5
keys "$sql" key ctrl+a
keys "$sql" type --delay 5 "select now()"
close_floating "$sql" '^SQL$'
sleep 1
[ -z "$(hints)" ] || fail "a hint came up after the SQL window closed"
keys "$main" key ctrl+Home
sleep 0.3
[ -z "$(hints)" ] || fail "a hint came back in the main editor"

echo "3. select concat( shows the function's hint in the SQL window"
keys "$main" key F11
sql=$(window '^SQL$' 10) || fail "Tools > SQL showed no SQL window"
sleep 0.5
keys "$sql" key ctrl+a
keys "$sql" type --delay 20 "select concat("
expect_hint || fail "no parameter hint after select concat("
"$camera" "$shots/concat.png"
keys "$sql" key Escape
expect_hint none || fail "Escape left the hint"
close_floating "$sql" '^SQL$'

echo "PASS"
