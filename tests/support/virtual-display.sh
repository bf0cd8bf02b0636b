# A virtual display of the caller's own, for tests that drive real windows.
#   start_virtual_display work-folder
# Starts Xvfb, adds its process to the caller's `pids`, exports DISPLAY. Xvfb picks a free number
# itself and writes it when it takes connections: choosing the number beforehand races a server
# still going. It must not reset when its last client goes: a program started again at once (a
# scenario's restart) would find no display while it does.
start_virtual_display() {
  Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$1/display" 2>"$1/xvfb.log" &
  pids+=($!)
  for _ in $(seq 1 100); do
    [ "$(wc -l <"$1/display")" -ge 1 ] && break
    sleep 0.1
  done
  if [ "$(wc -l <"$1/display")" -lt 1 ]; then
    echo "the virtual display did not start:" >&2
    cat "$1/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=:$(head -1 "$1/display")
}
