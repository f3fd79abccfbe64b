# Starts a private Xvfb display (and openbox on it) for the tests that need one; sourced.
# quorrel_start_x sets DISPLAY and registers a trap that stops both on exit.

quorrel_start_x() {
  local display_number=${QUORREL_TEST_DISPLAY:-97}
  while [ -e "/tmp/.X${display_number}-lock" ] || [ -e "/tmp/.X11-unix/X${display_number}" ]; do
    display_number=$((display_number + 1))
  done
  Xvfb ":${display_number}" -screen 0 1280x1024x24 -nolisten tcp >/tmp/quorrel-xvfb.log 2>&1 &
  QUORREL_XVFB_PID=$!
  export DISPLAY=":${display_number}"
  local i
  for i in $(seq 1 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  if ! xdpyinfo >/dev/null 2>&1; then
    echo "Xvfb did not start (see /tmp/quorrel-xvfb.log)" >&2
    return 1
  fi
  openbox >/tmp/quorrel-openbox.log 2>&1 &
  QUORREL_WM_PID=$!
  trap quorrel_stop_x EXIT
}

quorrel_stop_x() {
  [ -n "${QUORREL_WM_PID:-}" ] && kill "$QUORREL_WM_PID" 2>/dev/null
  [ -n "${QUORREL_XVFB_PID:-}" ] && kill "$QUORREL_XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  QUORREL_WM_PID= QUORREL_XVFB_PID=
}
