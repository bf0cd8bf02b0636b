#!/usr/bin/env bash
# A line of the Output view longer than the view is read whole in its tooltip: after a run, the mouse
# over the line of the SELECT's result brings a hint as wide as the whole line, wider than the view
# that cuts it; over the short line below it the hint is narrower than the view; one move back onto
# the long line and a rest bring its hint again.
#   output-tooltip.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/layout.sh"

# Moves the mouse over the view's line (from 0) and waits for its hint.
hint_over_line() {
  # The view's lines start below its caption, 18 pixels each.
  xdotool mousemove $((oleft + 60)) $((otop + 20 + 18 * $1 + 9))
  xdotool mousemove_relative 1 0
  hint
}

echo "1. The first start saves the layout: where the Output view is"
connect
stop
read -r _ _ oleft otop oright _ _ < <(layout | awk '$2 == "Output"')
width=$((oright - oleft))
echo "Output at $oleft,$otop, $width wide"

echo "2. A run whose SELECT's line is wider than the view"
connect
type_main_block "BEGIN" "  SELECT 1 AS one;" "END"
keys "$main" key F9
sleep 2
"$camera" "$shots/ran.png"
[ ! -s "$work/trace" ] || fail "an error was shown: $(cat "$work/trace")"

echo "3. The mouse over the SELECT's line shows the whole line"
# The view's lines: "Debugging started", the SELECT's result, "Debugging completed".
read -r long text < <(hint_over_line 1) || fail "no hint over the SELECT's line"
"$camera" "$shots/long-line.png"
echo "hint: $long wide, \"$text\""
case "$text" in
1\ row\(s\)\ returned*the\ context\ menu\ of\ the\ element) ;;
*) fail "the hint does not show the whole line: $text" ;;
esac
[ "$long" -gt "$width" ] || fail "the hint ($long wide) is no wider than the view that cuts the line ($width)"

echo "4. Over a line the view shows whole, the hint is the line and narrower than the view"
# Away from the program first, until the hint has gone.
xdotool mousemove 5 5
for _ in $(seq 1 30); do
  [ -z "$(xdotool search --onlyvisible --name 'of the element$' 2>/dev/null)" ] && break
  sleep 0.1
done
read -r short text < <(hint_over_line 2) || fail "no hint over the last line"
"$camera" "$shots/short-line.png"
[ "$text" = "Debugging completed" ] || fail "the hint over the last line is \"$text\""
[ "$short" -lt "$width" ] || fail "the hint over a short line is $short wide"

echo "5. One move from there onto the SELECT's line and a rest bring that line's hint"
xdotool mousemove $((oleft + 60)) $((otop + 20 + 18 + 9))
for _ in $(seq 1 40); do
  [ -n "$(xdotool search --onlyvisible --name 'of the element$' 2>/dev/null)" ] && break
  sleep 0.1
done
"$camera" "$shots/one-move.png"
[ -n "$(xdotool search --onlyvisible --name 'of the element$' 2>/dev/null)" ] ||
  fail "no hint over the SELECT's line after one move onto it"
stop

echo "PASS"
