#!/usr/bin/env bash
# At a stop, a word's value shows at every rest on it, also when the mouse rested on blank editor
# space in between, and again after a step: the value comes each time, never every other time.
#   hint-word-again.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

start_window_manager
connect

echo "1. A main block stops at its third line"
type_main_block "BEGIN" "  DECLARE i INT;" "  SET i = 5;" "  SELECT i;" "END"
keys "$main" key ctrl+Home Down Down F4
sleep 1.5
"$camera" "$shots/stop.png"

# Waits until no hint shows.
no_hint() {
  for _ in $(seq 1 50); do
    hint_now >/dev/null || return 0
    sleep 0.1
  done
  fail "the hint did not go"
}

# The word i of "DECLARE i INT;", line 2 of the editor, is found along that line.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" 0 0
eval "$(xdotool getmouselocation --shell)"
client_x=$X client_y=$Y
word=
line=
for y in $(seq $((client_y + 90)) 5 $((client_y + 130))); do
  for x in $(seq $((client_x + 60)) 5 $((client_x + 160))); do
    xdotool mousemove "$x" "$y"
    sleep 0.15
    if read -r _ text < <(hint_now) && [ "${text%% = *}" = i ]; then word=$x line=$y; break 2; fi
  done
done
[ -n "$word" ] || fail "no rest along the editor's second line showed the value of i"
echo "the word i at $word,$line (the client at $client_x,$client_y)"
no_hint
# Blank editor space: far right on the same line.
blank=("$((word + 300))" "$line")

# Moves the mouse in small steps, as a hand does.
glide() {
  local from_x from_y X Y SCREEN WINDOW i
  eval "$(xdotool getmouselocation --shell)"
  from_x=$X from_y=$Y
  for i in $(seq 1 20); do
    xdotool mousemove $((from_x + ($1 - from_x) * i / 20)) $((from_y + ($2 - from_y) * i / 20))
    sleep 0.01
  done
}
# A rest on blank space (no hint), then on the word: its value must come. The move is a jump or a
# glide; "wait" lets the value's hint go by itself before the mouse moves on.
#   rest_on_word expected round move [wait]
rest_on_word() {
  $3 "${blank[@]}"
  sleep 0.6
  if read -r _ text < <(hint_now); then fail "a hint showed over blank space in round $2: $text"; fi
  $3 "$word" "$line"
  read -r _ text < <(hint) || fail "no value over the word i in round $2"
  [ "$text" = "$1" ] || fail "the hint over the word i in round $2 is \"$text\""
  echo "round $2: $text"
  [ "${4:-}" = wait ] && no_hint
  return 0
}
jump() { xdotool mousemove "$@"; }

echo "2. Blank space, then the word, again and again: the value each time"
for place in "right of the line:$((word + 300)) $line" "below the text:$word $((line + 200))" \
  "the gutter:$((client_x + 15)) $line"; do
  read -r x y <<<"${place#*:}"
  blank=("$x" "$y")
  for round in 1 2; do rest_on_word "i = NULL" "${place%%:*} $round" jump; done
  rest_on_word "i = NULL" "${place%%:*}, by hand" glide wait
done
"$camera" "$shots/word-hint.png"

echo "3. After a step the new value, each time"
blank=("$((word + 300))" "$line")
jump "${blank[@]}"
keys "$main" key F8
sleep 1
for round in 1 2 3; do rest_on_word "i = 5" "after the step $round" jump; done
exit_cleanly
echo "PASS"
