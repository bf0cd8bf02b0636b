#!/usr/bin/env bash
# Hints as a user meets them in a restored session: seven routine tabs, breakpoints and watches come
# back at the start; the help window and a dialog were opened and closed; between rests a screenshot
# is taken. Each single move onto a tool-bar button or a caption's button and a rest shows its hint,
# every time; a status message that its panel cuts shows whole in the hint; at a stop, a word's value
# shows each time the mouse comes back onto it from the desktop.
#   hint-restored-session.sh <veltrane> <screenshot tool> <folder for screenshots>
set -euo pipefail
program=$1 camera=$2 shots=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

rounds=${HINT_ROUNDS:-6}
grab=${HINT_GRAB:-$camera}

start_window_manager
for i in 1 2 3 4 5 6 7; do
  mysql "$VELTRANE_TEST_DATABASE" --delimiter=// -e "CREATE OR REPLACE PROCEDURE hint_p$i(IN n INT)
            BEGIN
              DECLARE total INT DEFAULT $i;
              SET total = total + n;
              SELECT total;
            END"
done

echo "1. A first start and exit leave the session of this connection"
connect
exit_cleanly
session=$(grep -o '^\[Software\\\\Veltrane\\\\Sessions\\\\[^]]*\]' "$VELTRANE_REGISTRY" | head -1)
[ -n "$session" ] || fail "no session was saved"
session=${session#[}
session=${session%]}
{
  echo "[$session]"
  echo "ActiveModule=s:3"
  echo "Watches=s:total,n,\"total + n\""
  for i in 0 1 2 3 4 5 6; do
    echo "[$session\\\\Modules\\\\$i]"
    echo "ModuleIdentifier=s:\`$VELTRANE_TEST_DATABASE\`.\`hint_p$((i + 1))\`"
    echo "RoutineType=i:1"
  done
  for i in 0 1 2; do
    echo "[$session\\\\Breakpoints\\\\$i]"
    echo "ModuleIdentifier=s:\`$VELTRANE_TEST_DATABASE\`.\`hint_p$((i + 1))\`"
    echo "Line=i:4"
    echo "RoutineType=i:1"
    echo "Condition=s:"
    echo "Enabled=i:1"
  done
} >>"$VELTRANE_REGISTRY"

echo "2. The session comes back"
connect
"$camera" "$shots/restored.png"
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" 0 0
eval "$(xdotool getwindowgeometry --shell "$main")"
eval "$(xdotool getmouselocation --shell)"
button=("$((X + 20))" "$((Y + 45))")
desktop=(1275 1015)

# Counts the program's hint windows on the screen (small windows of its own other than the main one).
hints_shown() {
  local id count=0 geometry WIDTH HEIGHT X Y SCREEN WINDOW
  for id in $(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
    geometry=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null) || continue
    eval "$geometry"
    [ "$id" != "$main" ] && [ "$HEIGHT" -lt 60 ] && count=$((count + 1))
  done
  echo "$count"
}
# From the desktop, one move onto the button and a rest: the hint must come.
#   rest_on_button round what-came-before
rest_on_button() {
  xdotool mousemove "${desktop[@]}"
  sleep 0.4
  "$grab" "$shots/away-$1.png"
  sleep 0.3
  xwininfo -root -tree >"$work/windows-before"
  xdotool mousemove "${button[@]}"
  local seen=0
  for _ in $(seq 1 30); do
    [ "$(hints_shown)" -gt 0 ] && seen=1 && break
    sleep 0.1
  done
  echo "round $1 ($2): $([ "$seen" = 1 ] && echo hint || echo none)"
  if [ "$seen" != 1 ]; then
    xwininfo -root -tree >"$work/windows-during"
    diff "$work/windows-before" "$work/windows-during" | head -20 || true
    fail "no hint over the tool bar's first button in round $1 ($2)"
  fi
  sleep 2.8
}

for round in $(seq 1 "$rounds"); do rest_on_button "$round" "restored session"; done
# The buttons of a docked panel's caption (Output's, at the bottom right) tell what they do. The
# window manager has framed the window by now: where its client lies is asked again.
client=$(xdotool getwindowgeometry --shell "$main" | sed -n 's/^\([XY]\)=/\1 /p' | tr '\n' ' ')
read -r _ client_x _ client_y <<<"$client"
for button_hint in "12:Hide" "27:Auto Hide" "42:Maximize"; do
  xdotool mousemove "${desktop[@]}"
  sleep 0.4
  xdotool mousemove "$((client_x + 1000 - ${button_hint%%:*}))" "$((client_y + 470))"
  read -r _ text < <(hint) || fail "no hint over the caption button ${button_hint#*:}"
  [ "$text" = "${button_hint#*:}" ] || fail "the hint over the caption button ${button_hint#*:} is \"$text\""
  echo "caption button: $text"
  [ "$text" = Hide ] && "$camera" "$shots/caption-hint.png"
done

echo "3. After the help window was opened and closed"
keys "$main" key F1
help=$(window '^MySQL Reference Manual$' 20) || fail "F1 showed no help window"
sleep 1
"$camera" "$shots/help.png"
# Closed by the window manager's key, as a user closes it.
keys "$help" key alt+F4
window_gone '^MySQL Reference Manual$' || fail "the help window did not close"
sleep 0.5
for round in $(seq 1 "$rounds"); do rest_on_button "h$round" "after the help window"; done

echo "4. After About was opened and closed"
keys "$main" key alt+h
sleep 0.3
xdotool key Up Return
about=$(window '^About Veltrane$' 10) || fail "Help > About showed no dialog"
xdotool key Escape
sleep 0.5
for round in $(seq 1 "$rounds"); do rest_on_button "a$round" "after About"; done

echo "5. A status message longer than its panel is read whole in the hint"
keys "$main" key ctrl+F1
# A misspelt word long enough that the message passes the main window's edge.
type_main_block "BEGIN" "  SELEC_THE_ROWS_OF_A_STATEMENT_MISSPELT_AT_ITS_FIRST_WORD 1;" "END"
keys "$main" key F9
sleep 2
xdotool mousemove "$((X + WIDTH - 40))" "$((Y + HEIGHT - 10))"
read -r _ text < <(hint) || fail "no hint over the cut status message"
"$camera" "$shots/status-hint.png"
case "$text" in
"<Main> not compiled: "*) ;;
*) fail "the hint over the status message is \"$text\"" ;;
esac
echo "hint: $text"

echo "6. At a stop, a rest on a word shows its value, each time the mouse comes back from the desktop"
type_main_block "BEGIN" "  CALL hint_p1(5);" "END"
keys "$main" key F9
sleep 2
"$camera" "$shots/stop.png"
# hint_p1 stops at its breakpoint, line 4, "SET total = total + n;" as it was created: the line lies
# about 136 pixels below the client's top; the word is found along it.
line=$((client_y + 136))
word=
for x in $(seq $((client_x + 170)) 6 $((client_x + 270))); do
  xdotool mousemove "$x" "$line"
  sleep 0.4
  if read -r _ text < <(hint_now) && [ "${text%% = *}" = total ]; then word=$x; break; fi
done
[ -n "$word" ] || fail "no rest along the stop's line showed the value of total"
for round in 1 2 3; do
  xdotool mousemove "${desktop[@]}"
  sleep 0.4
  "$grab" "$shots/away-w$round.png"
  sleep 0.3
  # Back to the very same point: the entry alone, with no move inside the editor, brings the value.
  xdotool mousemove "$word" "$line"
  read -r _ text < <(hint) || fail "no value over the word total in round $round"
  [ "$text" = "total = 1" ] || fail "the hint over the word total in round $round is \"$text\""
  echo "round w$round: $text"
  [ "$round" = 1 ] && "$camera" "$shots/word-hint.png"
  sleep 1
done
exit_cleanly
echo "PASS"
