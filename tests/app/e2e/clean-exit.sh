#!/usr/bin/env bash
# The program ends cleanly, with status 0 and without a sanitizer report:
# 1. after File > Exit with the keyboard in the menu bar (Alt+F, Escape leaves it there), in each
#    tool panel, in the floating SQL window and in the routine editor: every window goes while one
#    of its controls holds the keyboard;
# 2. after Escape closed a dialog from the field that has the keyboard when it opens (the cursor
#    loop's SELECT editor among them).
#   clean-exit.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

# For each "name|keys" entry: connects, presses the keys in turn (xdotool key arguments), runs
# `check` with the name, then File > Exit.
#   each_run check entry...
each_run() {
  local check=$1 entry steps
  for entry in "${@:2}"; do
    read -ra steps <<<"${entry#*|}"
    echo "${entry%%|*}"
    connect
    press_in_turn 0.5 "${steps[@]}"
    "$check" "${entry%%|*}"
    exit_cleanly
  done
}
photograph() { "$camera" "$shots/${1// /-}.png"; }
# Escape in the dialog that the keys opened; it must close.
escape_closes() {
  local dialog
  dialog=$(window "^$1\$" 10) || fail "$1 did not open"
  photograph "$1"
  keys "$dialog" key Escape
  window_gone "^$1\$" 3 || fail "Escape left $1 open"
}

echo "1. File > Exit with the keyboard in:"
each_run photograph \
  "menu bar|alt+f Escape" \
  "watch list|ctrl+alt+w" \
  "local variables|ctrl+alt+l" \
  "call stack|ctrl+alt+s" \
  "breakpoint list|ctrl+alt+b" \
  "output|ctrl+alt+o" \
  "SQL window|F11" \
  "schema browser|F12" \
  "routine editor|ctrl+F1"

echo "2. Escape closes the dialog, then File > Exit:"
# Menus without mnemonics are walked with the arrows.
each_run escape_closes \
  "About Veltrane|alt+h Up Return" \
  "Options|alt+t Up Return" \
  "Find|ctrl+f" \
  "Replace|ctrl+r" \
  "Go to line number|alt+g" \
  "Create procedure|alt+f Down Return" \
  "CURSOR Iteration|shift+F10 Down Return" \
  "Evaluate|ctrl+F7"
echo "PASS"
