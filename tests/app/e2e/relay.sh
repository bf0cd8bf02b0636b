# The server as the program reaches it: a relay on a port of its own. Stopping the relay is the server
# going away; starting it again on the same port, its return. Sourced after lib.sh.

# A free loopback port.
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
# Waits until something listens on the port.
listening() {
  for _ in $(seq 1 100); do (exec 3<>/dev/tcp/127.0.0.1/"$1") 2>/dev/null && return 0; sleep 0.1; done
  fail "nothing listens on port $1"
}
# Relays port $1 to the test server; sets `relay`, its process.
start_relay() {
  python3 - "$1" "$VELTRANE_TEST_PORT" <<'PY' 2>>"$work/relay.log" &
import socket, sys, threading
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", int(sys.argv[1])))
listener.listen(8)
def pump(a, b):
    try:
        while data := a.recv(16384):
            b.sendall(data)
    except OSError:
        pass
    for end in (a, b):
        try:
            end.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
while True:
    client, _ = listener.accept()
    server = socket.create_connection(("127.0.0.1", int(sys.argv[2])))
    threading.Thread(target=pump, args=(client, server), daemon=True).start()
    threading.Thread(target=pump, args=(server, client), daemon=True).start()
PY
  relay=$!
  pids+=($relay)
  listening "$1"
}
# Stops the relay: the port closes and every session through it ends.
stop_relay() {
  kill "$relay"
  wait "$relay" 2>/dev/null || true
}
