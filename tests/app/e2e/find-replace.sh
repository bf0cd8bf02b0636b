#!/usr/bin/env bash
# Find and replace by keyboard alone: the labels' Alt keys take the keys to their boxes, so the
# replacement typed after Alt+I is the replacement, and Replace all changes every match from the caret
# on, none before it; the block then runs with the replaced text.
#   find-replace.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

log_queries
connect

echo "1. Replace: Alt+I and Alt+N take the keys to their boxes; Replace all from the third line on"
type_main_block "BEGIN" "  SELECT 'stale one' AS first_text;" "  SELECT 'stale two', 'stale three';" "END"
keys "$main" key ctrl+Home Down Down
keys "$main" key ctrl+r
dialog=$(window '^Replace$' 10) || fail "Ctrl+R showed no Replace dialog"
sleep 0.3
keys "$dialog" key alt+i
keys "$dialog" type --delay 20 "fresh"
keys "$dialog" key alt+n
keys "$dialog" key ctrl+a
keys "$dialog" type --delay 20 "stale"
"$camera" "$shots/replace.png"
keys "$dialog" key alt+a
sleep 0.5
window_gone '^Replace$' 0 || fail "Replace all left the dialog open"
"$camera" "$shots/replaced.png"

echo "2. The block runs with the replaced text"
keys "$main" key F9
wait_for "'fresh two', 'fresh three'" "$work/general.log"
grep -q "'stale one' AS first_text" "$work/general.log" || fail "a match before the caret was replaced"
[ ! -s "$work/trace" ] || fail "an error was shown: $(cat "$work/trace")"

echo "3. Find: Alt+N takes the keys back to the box from a button"
keys "$main" key ctrl+Home
keys "$main" key ctrl+f
dialog=$(window '^Find$' 10) || fail "Ctrl+F showed no Find dialog"
sleep 0.3
keys "$dialog" key Tab
keys "$dialog" key alt+n
keys "$dialog" key ctrl+a
keys "$dialog" type --delay 20 "first_text"
"$camera" "$shots/find.png"
keys "$dialog" key Return
sleep 0.5
[ ! -s "$work/trace" ] || fail "an error was shown: $(cat "$work/trace")"
exit_cleanly

echo "PASS"
