# What the end-to-end scenarios share: the virtual display, the test server, a work folder that goes
# at the end, and helpers that wait for windows and drive them with xdotool.
# Sourced by a scenario after it set: program, camera, shots.

. "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/lib/connection-registry.sh"

# The program needs the real display, whatever the test suites use.
unset QT_QPA_PLATFORM
# Without a test server it skips (status 77), unless in CI, where it must run.
if [ -z "${VELTRANE_TEST_PORT:-}" ]; then
  echo "no test server (run scripts/test-server start)" >&2
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi

mkdir -p "$shots"
work=$(mktemp -d)
pids=()
mysql() { mariadb --no-defaults -h127.0.0.1 -P"$VELTRANE_TEST_PORT" -u"$VELTRANE_TEST_USER" -p"$VELTRANE_TEST_PASSWORD" "$@"; }
cleanup() {
  # A scenario that stops on an error shows what the program said (a crash, a sanitizer report).
  if [ "$?" -ne 0 ]; then
    echo "--- program log (end):" >&2
    tail -40 "$work/program.log" >&2 2>/dev/null || true
    echo "--- errors the program showed:" >&2
    cat "$work/trace" >&2 2>/dev/null || true
  fi
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  mysql -e "SET GLOBAL general_log = 0" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Without a display of its own the scenario starts a virtual one.
. "$(dirname "${BASH_SOURCE[0]}")/../../support/virtual-display.sh"
if [ -z "${DISPLAY:-}" ]; then
  start_virtual_display "$work" || exit 1
fi
# A window manager decides where the keyboard goes when a window closes, as on a user's desktop; it
# is up when it answers for the desktops it manages.
start_window_manager() {
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 50); do xdotool get_num_desktops >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "the window manager did not start: $(cat "$work/openbox.log")"
}
# What the program sends lands in $work/general.log (cleanup turns the log off again).
log_queries() {
  mysql -e "SET GLOBAL general_log_file = '$work/general.log'; SET GLOBAL general_log = 1"
}
fail() {
  echo "FAIL: $*" >&2
  "$camera" "$shots/failure.png" || true
  echo "--- trace:" >&2; cat "$work/trace" >&2 2>/dev/null || true
  exit 1
}

# The web site: a reply naming the program's own version (the project's, which the program reports),
# so that no update notice shows, and a log of the requests.
mkdir -p "$work/site"
sed -n 's/^project(Veltrane VERSION \([0-9.]*\).*/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../../../CMakeLists.txt" \
  >"$work/site/latest_version_info"
[ -s "$work/site/latest_version_info" ] || { echo "no project version in CMakeLists.txt" >&2; exit 1; }
site_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$work/site" "$site_port" 2>"$work/site.log" >/dev/null &
pids+=($!)
export VELTRANE_SITE_HOST=127.0.0.1:$site_port
export VELTRANE_REGISTRY=$work/registry
export VELTRANE_TRACE=$work/trace
# Leaks at exit are the sanitizer suites' business, not this scenario's; the X keyboard library's
# keymap loading hands strndup a buffer without an end, which is not ours to report.
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0:intercept_strndup=0

# The time now in microseconds: waits are measured finer than bash's whole seconds.
now_us() { echo "${EPOCHREALTIME/./}"; }
# Prints the ids of the visible windows whose name matches; status 1 when there is none. xdotool
# gives up on the whole search, with an X error, when a window it looks at goes meanwhile (a closing
# dialog): that look counts for nothing, and it looks again.
visible_windows() {
  local ids
  for _ in $(seq 1 20); do
    ids=$(xdotool search --onlyvisible --name "$1" 2>"$work/search.err")
    grep -q "X Error" "$work/search.err" || break
  done
  [ -n "$ids" ] && echo "$ids"
}
# Waits up to a number of seconds (30 by default) for a visible window whose name matches, and prints
# its id. It looks at least once, also with no time to wait.
window() {
  local deadline=$(($(now_us) + ${2:-30} * 1000000)) ids
  until ids=$(visible_windows "$1"); do
    [ "$(now_us)" -lt "$deadline" ] || return 1
    sleep 0.2
  done
  echo "${ids%%$'\n'*}"
}
# Waits up to a number of seconds (5 by default) until no visible window's name matches; status 1 when
# one still does then.
window_gone() {
  local deadline=$(($(now_us) + ${2:-5} * 1000000))
  while visible_windows "$1" >/dev/null; do
    [ "$(now_us)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
# Closes a floating tool window as a user does with no window manager: by the close button at the
# right end of its own caption; waits until it has gone.
close_floating() {
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove --window "$1" $((WIDTH - 15)) 10 click 1
  window_gone "$2" || fail "the floating window $2 did not close"
}
# The width and text of the hint that shows now, if one does (a small window named by its text).
hint_now() {
  local id geometry WIDTH HEIGHT X Y SCREEN WINDOW
  for id in $(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
    geometry=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null) || continue
    eval "$geometry"
    [ "$id" != "$main" ] && [ "$HEIGHT" -lt 60 ] && echo "$WIDTH $(xdotool getwindowname "$id")" && return 0
  done
  return 1
}
# Waits until the program shows a hint and prints its width and its text.
hint() {
  for _ in $(seq 1 40); do
    hint_now && return 0
    sleep 0.1
  done
  return 1
}
# Types keys into the window that has the focus.
keys() {
  xdotool windowfocus --sync "$1"
  shift
  xdotool "$@"
}
# How many sessions run a statement whose text begins with $1.
running() {
  mysql -N -e "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE '$1%'"
}
wait_for() {
  for _ in $(seq 1 150); do
    grep -q "$1" "$2" 2>/dev/null && return 0
    sleep 0.2
  done
  fail "\"$1\" never appeared in $2"
}


# Starts the program on the test server's database and connects with the password, through the port
# given or the server's own: sets `program_pid` and `main`, the main window's id.
connect() {
  fill_connection_dialog "$VELTRANE_REGISTRY" 127.0.0.1 "${1:-$VELTRANE_TEST_PORT}" "$VELTRANE_TEST_USER" \
    "$VELTRANE_TEST_DATABASE"
  "$program" >>"$work/program.log" 2>&1 &
  program_pid=$!
  pids+=($program_pid)
  local dialog
  dialog=$(window '^Connection$') || fail "no connection dialog"
  keys "$dialog" key shift+Tab
  keys "$dialog" type --delay 20 "$VELTRANE_TEST_PASSWORD"
  keys "$dialog" key Return
  main=$(window ' - Veltrane$') || fail "no main window"
  # The main window settles (its layout, the session it restores) before the keys begin.
  sleep 0.5
}
# Runs a statement in the SQL window at the stop (it floats in a window of its own; Ctrl+Enter runs
# it), waits until the server's log shows what it sent, photographs it and closes the window.
#   run_in_sql_window statement pattern-in-the-log
run_in_sql_window() {
  local sql
  keys "$main" key F11
  sql=$(window '^SQL$' 10) || fail "Tools > SQL showed no SQL window"
  sleep 0.5
  keys "$sql" type --delay 5 "$1"
  keys "$sql" key ctrl+Return
  wait_for "$2" "$work/general.log"
  sleep 0.5
  "$camera" "$shots/sql-window.png"
  close_floating "$sql" '^SQL$'
}
# Types lines into the main block (tab 0), replacing what it held.
#   type_main_block line...
type_main_block() {
  local index lines=("$@")
  keys "$main" key ctrl+a Delete
  for index in "${!lines[@]}"; do
    # The editor indents a new line by itself: what it put there goes before the line is typed.
    [ "$index" -gt 0 ] && keys "$main" key Return Home shift+End Delete
    keys "$main" type --delay 5 "${lines[$index]}"
  done
}
# Presses keys in turn, `pause` seconds apart: the first in the main window, the others in whatever
# has the keyboard then (a menu, a pop-up, a dialog).
#   press_in_turn pause key...
press_in_turn() {
  local pause=$1 step
  keys "$main" key "$2"
  for step in "${@:3}"; do
    sleep "$pause"
    xdotool key "$step"
  done
  sleep "$pause"
}
# File > Exit; fails unless the program ends by itself, with status 0 and no sanitizer report.
exit_cleanly() {
  keys "$main" key alt+f x
  ended_cleanly "File > Exit"
}
# Fails unless the program ends by itself after what the argument names, with status 0 and no
# sanitizer report.
ended_cleanly() {
  for _ in $(seq 1 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program_pid" 2>/dev/null && fail "the program did not end after $1"
  wait "$program_pid" || fail "the program ended with status $? after $1: $(tail -20 "$work/program.log")"
  no_sanitizer_report
}
# The sanitizers write their reports where the program writes its errors.
no_sanitizer_report() {
  if grep -qE "runtime error:|Sanitizer" "$work/program.log"; then
    fail "a sanitizer reported: $(grep -m1 -A12 -E "runtime error:|Sanitizer" "$work/program.log")"
  fi
  return 0
}
