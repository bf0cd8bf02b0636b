#!/usr/bin/env bash
# A window made very small and then large again: every panel comes back at the size it had, none
# stays squeezed to its caption. The layout saved at exit tells the sizes.
#   small-window.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/layout.sh"

# Each control of the saved layout with its width and height.
sizes() { layout | awk '{ print $2, $5 - $3, $6 - $4 }'; }
resize() {
  xdotool windowsize --sync "$main" "$1" "$2" 2>/dev/null || xdotool windowsize "$main" "$1" "$2"
  sleep 1
}

echo "1. The layout at 1000x700"
connect
resize 1000 700
"$camera" "$shots/1000x700.png"
stop
before=$(sizes)
echo "$before"

echo "2. Down to 400x300 and back to 1000x700"
connect
resize 1000 700
resize 400 300
"$camera" "$shots/400x300.png"
resize 1000 700
"$camera" "$shots/back-to-1000x700.png"
stop
after=$(sizes)
[ "$after" = "$before" ] || fail "the panels did not come back: before
$before
after
$after"
echo "PASS"
