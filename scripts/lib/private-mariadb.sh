# A private MariaDB: its own data folder, socket, pid file and loopback port, all under "$dir".
# Sourced by scripts/test-server and scripts/run, which set "$dir" first.
PATH=$PATH:/usr/sbin

# A process that has ended but was not yet reaped by its parent counts as gone: it holds nothing.
mariadb_alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${state:0:1}" != Z ]
}

mariadb_running() {
  [ -f "$dir/pid" ] && mariadb_alive "$(cat "$dir/pid")"
}

mariadb_port_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

mariadb_free_port() {
  local port
  for port in $(seq $((20000 + $(id -u) % 5000)) 65000); do
    mariadb_port_free "$port" && { echo "$port"; return; }
  done
  echo "no free port for MariaDB" >&2
  exit 1
}

mariadb_root_sql() {
  mariadb --no-defaults --socket="$dir/socket" -uroot -e "$1"
}

# A fresh data folder with the system tables; root logs in through the socket without a password.
mariadb_install() {
  mkdir -p "$dir/data" "$dir/tmp"
  mariadb-install-db --no-defaults --datadir="$dir/data" --tmpdir="$dir/tmp" --user="$(id -un)" \
    --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 ||
    { cat "$dir/install.log" >&2; exit 1; }
}

# Starts the server with the extra options given and waits until it answers. It keeps the port of
# its last start (in "$dir/port") while that is free, so that saved connections still reach it, and
# takes the first free one otherwise. It runs in a session of its own, nobody's child: the caller
# may become a program that never reaps it (scripts/run), and the terminal's signals are not for it.
mariadb_start() {
  local port log_start
  port=$(cat "$dir/port" 2>/dev/null || true)
  for _ in 1 2 3; do
    [ -n "$port" ] && mariadb_port_free "$port" || port=$(mariadb_free_port)
    echo "$port" >"$dir/port"
    log_start=$(($(stat -c %s "$dir/error.log" 2>/dev/null || echo 0) + 1))
    setsid -f mariadbd --no-defaults --user="$(id -un)" --datadir="$dir/data" --tmpdir="$dir/tmp" \
      --socket="$dir/socket" --pid-file="$dir/pid" --port="$port" --bind-address=127.0.0.1 \
      --log-error="$dir/error.log" --character-set-server=utf8mb4 \
      --collation-server=utf8mb4_general_ci --innodb-buffer-pool-size=64M \
      --innodb-log-file-size=16M --skip-name-resolve "$@" \
      </dev/null >/dev/null 2>&1
    mariadb_answers "$log_start" && return
    # Another program took the port between the look and the server's bind: the next free one.
    grep -q 'Bind on TCP/IP port' < <(tail -c +"$log_start" "$dir/error.log") || break
    port=
  done
  echo "the private MariaDB did not start; its log:" >&2
  tail -c +"$log_start" "$dir/error.log" >&2
  exit 1
}

# Waits until the server answers, or until its log (from the offset given) says it gave up.
mariadb_answers() {
  for _ in $(seq 1 120); do
    mariadb-admin --no-defaults --socket="$dir/socket" -uroot ping >/dev/null 2>&1 && return 0
    grep -q '\[ERROR\] Aborting' < <(tail -c +"$1" "$dir/error.log" 2>/dev/null) && return 1
    sleep 0.5
  done
  return 1
}

# Ends the server and waits until it has gone.
mariadb_stop() {
  if mariadb_running; then
    local pid
    pid=$(cat "$dir/pid")
    kill "$pid"
    for _ in $(seq 1 120); do mariadb_alive "$pid" || return 0; sleep 0.5; done
    kill -9 "$pid" 2>/dev/null || true
  fi
}
