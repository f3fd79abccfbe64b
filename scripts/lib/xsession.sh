# Private X displays for the tests that need one; sourced.
# quorrel_start_x starts two Xvfb servers (1280x1024x24): one with openbox, exported as DISPLAY,
# and one with no window manager, exported as QUORREL_BARE_DISPLAY. A trap stops all three
# processes on every exit path; quorrel_stop_x may also be called directly.

quorrel_free_display() {
  local n=$1
  while [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ]; do n=$((n + 1)); done
  echo "$n"
}

# quorrel_start_xvfb NUMBER LOG: starts Xvfb and waits until it answers; sets QUORREL_LAST_PID.
quorrel_start_xvfb() {
  # -noreset: without it the server resets whenever its last client leaves, and a test that
  # connects in that moment is refused.
  Xvfb ":$1" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$2" 2>&1 &
  QUORREL_LAST_PID=$!
  local i
  for i in $(seq 1 100); do
    DISPLAY=":$1" xdpyinfo >/dev/null 2>&1 && return 0
    kill -0 "$QUORREL_LAST_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "Xvfb :$1 did not start (see $2)" >&2
  return 1
}

quorrel_start_x() {
  trap quorrel_stop_x EXIT
  trap 'exit 130' INT TERM
  local logs=${QUORREL_X_LOGS:-/tmp}
  local wm_display bare_display
  wm_display=$(quorrel_free_display "${QUORREL_TEST_DISPLAY:-97}")
  quorrel_start_xvfb "$wm_display" "$logs/quorrel-xvfb-wm.log" || return 1
  QUORREL_XVFB_PID=$QUORREL_LAST_PID
  bare_display=$(quorrel_free_display $((wm_display + 1)))
  quorrel_start_xvfb "$bare_display" "$logs/quorrel-xvfb-bare.log" || return 1
  QUORREL_BARE_XVFB_PID=$QUORREL_LAST_PID

  DISPLAY=":$wm_display" openbox >"$logs/quorrel-openbox.log" 2>&1 &
  QUORREL_WM_PID=$!
  # Tests expect the manager to be there: wait until it announces itself.
  local i
  for i in $(seq 1 100); do
    DISPLAY=":$wm_display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  if ! DISPLAY=":$wm_display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    echo "openbox did not start (see $logs/quorrel-openbox.log)" >&2
    return 1
  fi
  export DISPLAY=":$wm_display"
  export QUORREL_BARE_DISPLAY=":$bare_display"
}

quorrel_stop_x() {
  local pid
  for pid in "${QUORREL_WM_PID:-}" "${QUORREL_XVFB_PID:-}" "${QUORREL_BARE_XVFB_PID:-}"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  for pid in "${QUORREL_WM_PID:-}" "${QUORREL_XVFB_PID:-}" "${QUORREL_BARE_XVFB_PID:-}"; do
    [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
  done
  QUORREL_WM_PID= QUORREL_XVFB_PID= QUORREL_BARE_XVFB_PID=
  return 0
}
