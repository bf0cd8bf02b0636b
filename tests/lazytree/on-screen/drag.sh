#!/usr/bin/env bash
# The drag of tree nodes on a real X display: a virtual one of its own, the mouse driven by xdotool.
#   drag.sh <test program> <folder for screenshots>
set -euo pipefail
program=$1 shots=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../support/virtual-display.sh"

mkdir -p "$shots"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
# Whatever display the caller has, the pointer is this test's alone.
start_virtual_display "$work"
# Under the sanitizers: the X keyboard library's keymap loading hands strndup a buffer without an
# end, and the display's plugin keeps blocks until exit; neither is the tree's to report.
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0:intercept_strndup=0
QT_QPA_PLATFORM=xcb LAZYTREE_SHOTS=$shots "$program"
