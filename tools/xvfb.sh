# shellcheck shell=bash
# Sourced by the scripts that need a private X server. `start_xvfb OPTION...`
# starts Xvfb with those options on a display that it picks itself, waits
# until it accepts connections, exports DISPLAY and stops the server when the
# shell exits (before the EXIT trap set so far, which it keeps).

start_xvfb() {
  xvfb_dir=$(mktemp -d /tmp/xvfb.XXXXXX)
  # Xvfb writes its display number on descriptor 3 once it accepts connections.
  Xvfb -displayfd 3 "$@" 3>"$xvfb_dir/display" 2>"$xvfb_dir/log" &
  xvfb_pid=$!
  local previous_trap
  previous_trap=$(trap -p EXIT)
  eval "set -- $previous_trap"
  # shellcheck disable=SC2064 # the earlier trap's command is fixed now
  trap "stop_xvfb; ${3:-}" EXIT
  for _ in $(seq 200); do
    [ -s "$xvfb_dir/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ ! -s "$xvfb_dir/display" ]; then
    cat "$xvfb_dir/log" >&2
    echo "Xvfb did not start" >&2
    exit 1
  fi
  DISPLAY=:$(head -n1 "$xvfb_dir/display")
  export DISPLAY
}

stop_xvfb() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$xvfb_dir"
}
