# A private headless sway session for the Wayland tests; sourced.
# quorrel_start_sway starts sway (headless backend, pixman renderer, one 1280x1024 output
# HEADLESS-1 at scale 1, no bar, no borders, no Xwayland; a second output HEADLESS-2 is there but
# off, for a test to turn on where it wants a second monitor) with a D-Bus session bus of its own and, on that
# bus, PipeWire, WirePlumber, xdg-desktop-portal-wlr and xdg-desktop-portal, as a user's sway
# session has them. sway refuses to run as root, so as root the session runs as the user
# quorrel-wl (made when missing). It exports:
#   QUORREL_SWAY_WAYLAND_DISPLAY  the absolute path of the Wayland socket (any local client
#                                 connects with WAYLAND_DISPLAY set to it, root included)
#   QUORREL_SWAY_RUNTIME_DIR      the session's XDG_RUNTIME_DIR (0700, the session user's)
#   QUORREL_SWAY_SOCK             sway's IPC socket (SWAYSOCK for swaymsg)
#   QUORREL_SWAY_DBUS_ADDRESS     the session bus
#   QUORREL_SWAY_USER             the user the session runs as
# A trap stops every process on every exit path (after any EXIT trap set before);
# quorrel_stop_sway may also be called directly. Logs go to $QUORREL_SWAY_LOGS (default /tmp).

QUORREL_SWAY_WL_USER=${QUORREL_SWAY_WL_USER:-quorrel-wl}
QUORREL_SWAY_PIDS=() QUORREL_SWAY_NAMES=() # the session's processes, for quorrel_stop_sway

quorrel_sway_log() { echo "sway session: $*" >&2; }

# Runs the previous EXIT trap after ours, so the X session's clean-up still happens.
quorrel_sway_trap() {
  local previous
  previous=$(trap -p EXIT)
  previous=${previous#trap -- \'}
  previous=${previous%\' EXIT}
  case "$previous" in *quorrel_stop_sway*) return 0 ;; esac
  # shellcheck disable=SC2064 # the previous trap is expanded now, on purpose
  trap "quorrel_stop_sway; ${previous:-:}" EXIT
  [ -n "$(trap -p INT)" ] || trap 'exit 130' INT
  [ -n "$(trap -p TERM)" ] || trap 'exit 143' TERM
}

# quorrel_sway_as COMMAND...: runs COMMAND as the session user in the session's environment
# (with QUORREL_SWAY_EXEC=exec, in place of the calling shell).
quorrel_sway_as() {
  local env=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$QUORREL_SWAY_HOME"
    USER="$QUORREL_SWAY_USER" LOGNAME="$QUORREL_SWAY_USER" LANG=C.UTF-8
    XDG_RUNTIME_DIR="$QUORREL_SWAY_RUNTIME_DIR" XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland
    ${QUORREL_SWAY_DBUS_ADDRESS:+DBUS_SESSION_BUS_ADDRESS="$QUORREL_SWAY_DBUS_ADDRESS"}
    ${QUORREL_SWAY_WAYLAND_DISPLAY:+WAYLAND_DISPLAY="$QUORREL_SWAY_WAYLAND_DISPLAY"}
    ${QUORREL_SWAY_SOCK:+SWAYSOCK="$QUORREL_SWAY_SOCK"})
  if [ "$(id -u)" -eq 0 ]; then
    ${QUORREL_SWAY_EXEC:-} setpriv --reuid="$QUORREL_SWAY_USER" --regid="$QUORREL_SWAY_USER" \
      --init-groups "${env[@]}" "$@"
  else
    ${QUORREL_SWAY_EXEC:-} "${env[@]}" "$@"
  fi
}

# quorrel_sway_spawn NAME LOG COMMAND...: starts COMMAND as the session user in the background
# and records its pid for quorrel_stop_sway.
quorrel_sway_spawn() {
  local name=$1 log=$2
  shift 2
  # exec: the recorded pid is the program's own, not a subshell's that a kill would leave behind.
  QUORREL_SWAY_EXEC='exec' quorrel_sway_as "$@" >"$log" 2>&1 </dev/null &
  QUORREL_SWAY_PIDS+=("$!")
  QUORREL_SWAY_NAMES+=("$name")
}

quorrel_start_sway() {
  local logs=${QUORREL_SWAY_LOGS:-/tmp}
  mkdir -p "$logs"
  local program
  for program in sway swaymsg dbus-daemon; do
    command -v "$program" >/dev/null || {
      quorrel_sway_log "$program is not installed"
      return 1
    }
  done
  QUORREL_SWAY_PIDS=() QUORREL_SWAY_NAMES=()
  quorrel_sway_trap

  if [ "$(id -u)" -eq 0 ]; then
    QUORREL_SWAY_USER=$QUORREL_SWAY_WL_USER
    if ! id "$QUORREL_SWAY_USER" >/dev/null 2>&1; then
      useradd -m -s /usr/sbin/nologin "$QUORREL_SWAY_USER" || {
        quorrel_sway_log "cannot create the user $QUORREL_SWAY_USER"
        return 1
      }
    fi
  else
    QUORREL_SWAY_USER=$(id -un)
  fi
  QUORREL_SWAY_HOME=$(getent passwd "$QUORREL_SWAY_USER" | cut -d: -f6)
  [ -d "$QUORREL_SWAY_HOME" ] || QUORREL_SWAY_HOME=/tmp

  # Everything of the session in one folder of the session user's: the config, the runtime dir
  # (whose socket name is then unique however many sessions run).
  QUORREL_SWAY_DIR=$(mktemp -d "${TMPDIR:-/tmp}/quorrel-sway-XXXXXX")
  QUORREL_SWAY_RUNTIME_DIR=$QUORREL_SWAY_DIR/run
  mkdir -m 0700 "$QUORREL_SWAY_RUNTIME_DIR"
  chmod 0755 "$QUORREL_SWAY_DIR"
  cat >"$QUORREL_SWAY_DIR/config" <<'EOF'
# One window fills the output: no bar, no borders or title bars, nothing that moves the focus
# or the pointer by itself.
output * mode 1280x1024 position 0 0 scale 1
output HEADLESS-2 disable
xwayland disable
default_border none
default_floating_border none
hide_edge_borders both
titlebar_border_thickness 0
titlebar_padding 1
focus_follows_mouse no
mouse_warping none
focus_on_window_activation focus
EOF
  [ "$(id -u)" -eq 0 ] && chown -R "$QUORREL_SWAY_USER:" "$QUORREL_SWAY_DIR"

  # The session bus first: sway, the portals and PipeWire all find it in the environment. Not
  # forked, so it stays this shell's child and is reaped here when stopped.
  QUORREL_SWAY_DBUS_ADDRESS=unix:path=$QUORREL_SWAY_RUNTIME_DIR/bus
  quorrel_sway_spawn dbus "$logs/quorrel-sway-dbus.log" dbus-daemon --session --nofork --nosyslog \
    --address="$QUORREL_SWAY_DBUS_ADDRESS"
  QUORREL_SWAY_DBUS_PID=${QUORREL_SWAY_PIDS[-1]}
  local i
  for i in $(seq 1 100); do
    [ -S "$QUORREL_SWAY_RUNTIME_DIR/bus" ] && break
    kill -0 "$QUORREL_SWAY_DBUS_PID" 2>/dev/null || break
    sleep 0.1
  done
  if ! [ -S "$QUORREL_SWAY_RUNTIME_DIR/bus" ]; then
    quorrel_sway_log "dbus-daemon did not start (see $logs/quorrel-sway-dbus.log)"
    return 1
  fi

  quorrel_sway_spawn sway "$logs/quorrel-sway.log" \
    env WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=2 \
    sway --unsupported-gpu -c "$QUORREL_SWAY_DIR/config"
  local sway_pid=${QUORREL_SWAY_PIDS[-1]} socket=
  for i in $(seq 1 100); do
    kill -0 "$sway_pid" 2>/dev/null || break
    socket=$(find "$QUORREL_SWAY_RUNTIME_DIR" -maxdepth 1 -name 'wayland-*' -type s 2>/dev/null | head -n 1)
    QUORREL_SWAY_SOCK=$(find "$QUORREL_SWAY_RUNTIME_DIR" -maxdepth 1 -name 'sway-ipc.*.sock' -type s 2>/dev/null | head -n 1)
    if [ -n "$socket" ] && [ -n "$QUORREL_SWAY_SOCK" ] &&
      SWAYSOCK=$QUORREL_SWAY_SOCK swaymsg -t get_outputs 2>/dev/null | grep -q '"width": 1280'; then
      break
    fi
    socket=
    sleep 0.1
  done
  if [ -z "$socket" ]; then
    quorrel_sway_log "sway did not start (see $logs/quorrel-sway.log)"
    return 1
  fi
  QUORREL_SWAY_WAYLAND_DISPLAY=$socket

  # As a user's session has them; the screen-cast portal refuses on the pixman renderer, which
  # is what the backend's fall-back to screencopy is tested against.
  if command -v pipewire >/dev/null; then
    quorrel_sway_spawn pipewire "$logs/quorrel-sway-pipewire.log" pipewire
    # WirePlumber started before PipeWire listens ends at once on a busy machine.
    for i in $(seq 1 50); do
      [ -S "$QUORREL_SWAY_RUNTIME_DIR/pipewire-0" ] && break
      sleep 0.1
    done
    command -v wireplumber >/dev/null &&
      quorrel_sway_spawn wireplumber "$logs/quorrel-sway-wireplumber.log" wireplumber
  fi
  [ -x /usr/libexec/xdg-desktop-portal-wlr ] &&
    quorrel_sway_spawn portal-wlr "$logs/quorrel-sway-portal-wlr.log" /usr/libexec/xdg-desktop-portal-wlr
  [ -x /usr/libexec/xdg-desktop-portal ] &&
    quorrel_sway_spawn portal "$logs/quorrel-sway-portal.log" /usr/libexec/xdg-desktop-portal

  export QUORREL_SWAY_WAYLAND_DISPLAY QUORREL_SWAY_RUNTIME_DIR QUORREL_SWAY_SOCK \
    QUORREL_SWAY_DBUS_ADDRESS QUORREL_SWAY_USER
}

quorrel_stop_sway() {
  local pid i _
  # The services the bus started on demand (document portal, permission store) are its
  # children: they go first, while the bus is still there to reap them.
  if [ -n "${QUORREL_SWAY_DBUS_PID:-}" ]; then
    for pid in $(ps -o pid= --ppid "$QUORREL_SWAY_DBUS_PID" 2>/dev/null); do
      kill "$pid" 2>/dev/null || true
    done
    for i in $(seq 1 20); do
      [ -z "$(ps -o pid= --ppid "$QUORREL_SWAY_DBUS_PID" 2>/dev/null)" ] && break
      sleep 0.1
    done
  fi
  # In the reverse order of starting: the portals and PipeWire, sway, the bus last.
  for ((i = ${#QUORREL_SWAY_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${QUORREL_SWAY_PIDS[i]}
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 1 50); do
      [ "$(ps -o stat= -p "$pid" 2>/dev/null | cut -c1)" = Z ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true # one that ignored SIGTERM for 5 s
    wait "$pid" 2>/dev/null || true
  done
  [ -n "${QUORREL_SWAY_DIR:-}" ] && rm -rf "$QUORREL_SWAY_DIR"
  QUORREL_SWAY_PIDS=() QUORREL_SWAY_NAMES=() QUORREL_SWAY_DBUS_PID='' QUORREL_SWAY_DIR=''
  unset QUORREL_SWAY_WAYLAND_DISPLAY QUORREL_SWAY_RUNTIME_DIR QUORREL_SWAY_SOCK \
    QUORREL_SWAY_DBUS_ADDRESS
  return 0
}
