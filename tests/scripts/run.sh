#!/usr/bin/env bash
# scripts/run as a new user meets it, with the real program in a virtual display and a home of its
# own: --stop while the program it started is open ends the server within seconds and leaves no
# process behind; a second start keeps the port; a start whose port is taken says where the server
# moved and the saved connection follows it; --no-server opens the dialog filled from the same
# settings, and the program connects with them.
#   run.sh <veltrane>
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
export VELTRANE_PROGRAM=$1 VELTRANE_TRACE=$work/trace
# The program needs the real display, whatever the test suites use; its settings are scripts/run's.
unset QT_QPA_PLATFORM VELTRANE_REGISTRY
# Leaks at exit are the sanitizer suites' business; the X keyboard library's keymap loading hands
# strndup a buffer without an end, which is not ours to report.
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0:intercept_strndup=0
dir=$XDG_DATA_HOME/veltrane/mariadb
registry=$XDG_DATA_HOME/veltrane/registry

run() { "$root/scripts/run" "$@"; }
# A loopback port nothing listens on at the moment.
unused_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
}
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  run --stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- scripts/run said:" >&2; cat "$work/run.log" >&2 2>/dev/null || true
  echo "--- the program showed:" >&2; cat "$work/trace" >&2 2>/dev/null || true
  exit 1
}
. "$root/tests/support/virtual-display.sh"
start_virtual_display "$work" || exit 1
# The update check finds no site at once.
site_port=$(unused_port)
export VELTRANE_SITE_HOST=127.0.0.1:$site_port

# Waits for a visible window whose name matches, and prints its id.
window() {
  local deadline=$((SECONDS + $2)) id
  while [ "$SECONDS" -lt "$deadline" ]; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
# Starts scripts/run (the checkout's in $script) with the options given and waits for the connection
# dialog; sets program_pid (scripts/run becomes the program) and dialog.
script=$root/scripts/run
start_program() {
  # Not through run(): the process started must be the script itself, which becomes the program.
  "$script" "$@" >"$work/run.log" 2>&1 &
  program_pid=$!
  pids+=("$program_pid")
  dialog=$(window '^Connection$' 180) || fail "no connection dialog after scripts/run $*"
}
# OK in the dialog as it opened: the sample's connection must come of it.
connect_as_opened() {
  xdotool windowfocus --sync "$dialog" key Return
  window '^veltrane_sample at 127\.0\.0\.1 - Veltrane$' 60 >/dev/null ||
    fail "the dialog as it opened did not connect to the sample"
  [ "$(mariadb --no-defaults --socket="$dir/socket" -uroot -N \
    -e "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = 'sample'")" -gt 0 ] ||
    fail "the program is connected, but not to the sample server"
}
close_program() {
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" || true
}
listening_on() { grep -q "listens on 127.0.0.1:$1 " "$work/run.log"; }

echo "1. --stop while the program scripts/run started is open: within 15 s, nothing left"
port=$(unused_port)
mkdir -p "$dir"
echo "$port" >"$dir/port"
start_program
listening_on "$port" || fail "the first start did not take the port its folder remembers"
connect_as_opened
server_pid=$(cat "$dir/pid")
started=$SECONDS
status=0
timeout 60 "$root/scripts/run" --stop >"$work/stop.log" 2>&1 || status=$?
took=$((SECONDS - started))
[ "$took" -le 15 ] || fail "--stop took $took s while the program was open"
[ "$status" = 0 ] || fail "--stop failed ($status): $(cat "$work/stop.log")"
grep -q "stopped the sample server on 127.0.0.1:$port" "$work/stop.log" ||
  fail "--stop did not say it stopped the server: $(cat "$work/stop.log")"
# Whoever adopted the server reaps it at once; a child of the program would stay a zombie.
for _ in $(seq 1 50); do ps -p "$server_pid" >/dev/null || break; sleep 0.1; done
ps -p "$server_pid" >/dev/null &&
  fail "the server stays after --stop: $(ps -o pid,ppid,stat,args -p "$server_pid")"
grep -qF -- "--datadir=$dir/data" < <(ps -C mariadbd -o args=) &&
  fail "a server on the sample's data runs after --stop"
close_program

echo "2. A second start keeps the port"
start_program
listening_on "$port" || fail "the second start moved the port from $port: $(cat "$work/run.log")"
[ "$(cat "$dir/port")" = "$port" ] ||
  fail "the server's folder remembers $(cat "$dir/port"), not $port"
close_program

echo "3. --no-server: the same program and settings, the dialog filled, without starting the server"
# The program scripts/run started kept the sample's session where --no-server must read it.
grep -qF '[Software\\Veltrane\\Sessions\\veltrane_sample at 127.0.0.1]' "$registry" ||
  fail "the sample's session is not in $registry"
start_program --no-server
grep -q "listens on" "$work/run.log" && fail "--no-server started the server"
grep -qxF "VELTRANE_REGISTRY=$registry" < <(tr '\0' '\n' <"/proc/$program_pid/environ") ||
  fail "--no-server's program reads another settings file than $registry"
connect_as_opened
close_program

echo "4. A start whose port is taken says where the server moved; the saved connection follows it"
run --stop >/dev/null
# Another program takes the port (the server's closed connections may still linger on it).
python3 -c 'import socket, sys, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(1)
print("listening", flush=True); time.sleep(600)' "$port" >"$work/holder" &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$work/holder" ] && break; sleep 0.1; done
[ -s "$work/holder" ] || fail "nothing took port $port"
start_program
moved=$(cat "$dir/port")
[ "$moved" != "$port" ] || fail "the server's folder names the taken port $port"
grep -q "port $port is taken; it moves to $moved" "$work/run.log" || fail "the move was not said"
grep -qxF "edPort_Text=s:$moved" "$registry" ||
  fail "the saved connection does not name port $moved"
connect_as_opened
close_program

echo "5. A first start builds the program alone, once, says so in one line, and runs no benchmark"
# A checkout of the scripts whose cmake only logs what it is asked, and whose build puts the program
# under test where the real one would be.
checkout=$work/checkout
mkdir -p "$checkout/bin"
cp -r "$root/scripts" "$checkout/"
cat >"$checkout/bin/cmake" <<STUB
#!/usr/bin/env bash
echo "\$*" >>"$work/cmake.log"
if [ "\$1" = --build ]; then mkdir -p "\$2/src" && ln -sf "$VELTRANE_PROGRAM" "\$2/src/veltrane"; fi
STUB
chmod +x "$checkout/bin/cmake"
script=$checkout/scripts/run
PATH=$checkout/bin:$PATH VELTRANE_PROGRAM= start_program
[ "$(grep -c -- '--build' "$work/cmake.log")" = 1 ] || fail "not one build: $(cat "$work/cmake.log")"
grep -q -- '--build build/release .*--target veltrane$' "$work/cmake.log" ||
  fail "the build is not the program's alone: $(cat "$work/cmake.log")"
grep -qE 'bench_|PROFILE|build/profile' "$work/cmake.log" && fail "benchmarks built: $(cat "$work/cmake.log")"
[ "$(grep -c 'building the program' "$work/run.log")" = 1 ] || fail "the build was not said once"
connect_as_opened
close_program
echo "PASS"
