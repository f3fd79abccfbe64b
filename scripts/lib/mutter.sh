# A private headless GNOME session (mutter) for the portal tests; sourced.
# quorrel_start_mutter starts, as an unprivileged user (quorrel-gn, made when missing, when run as
# root), a session of its own: runtime dir and D-Bus session bus, PipeWire and WirePlumber,
# `mutter --headless --wayland --no-x11` with one 1280x1024 virtual monitor, and
# xdg-desktop-portal with xdg-desktop-portal-gnome (XDG_CURRENT_DESKTOP=GNOME picks it). It
# exports:
#   QUORREL_MUTTER_USER         the user the session runs as
#   QUORREL_MUTTER_RUNTIME_DIR  its XDG_RUNTIME_DIR (the bus, PipeWire and Wayland sockets)
#   QUORREL_MUTTER_DBUS_ADDRESS the session bus
#   QUORREL_MUTTER_WAYLAND_DISPLAY the absolute path of mutter's Wayland socket
#   QUORREL_MUTTER_HOME         the user's home for the session (its settings, the portal token)
# quorrel_mutter_as COMMAND... runs a command as that user in that session. A trap stops every
# process on every exit path (after any EXIT trap set before); quorrel_stop_mutter may also be
# called directly. Logs go to $QUORREL_MUTTER_LOGS (default /tmp).

QUORREL_MUTTER_GN_USER=${QUORREL_MUTTER_GN_USER:-quorrel-gn}

quorrel_mutter_log() { echo "mutter session: $*" >&2; }

quorrel_mutter_trap() {
  local previous
  previous=$(trap -p EXIT)
  previous=${previous#trap -- \'}
  previous=${previous%\' EXIT}
  case "$previous" in *quorrel_stop_mutter*) return 0 ;; esac
  # shellcheck disable=SC2064 # the previous trap is expanded now, on purpose
  trap "quorrel_stop_mutter; ${previous:-:}" EXIT
  [ -n "$(trap -p INT)" ] || trap 'exit 130' INT
  [ -n "$(trap -p TERM)" ] || trap 'exit 143' TERM
}

quorrel_mutter_as() {
  local env=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$QUORREL_MUTTER_HOME"
    USER="$QUORREL_MUTTER_USER" LOGNAME="$QUORREL_MUTTER_USER" LANG=C.UTF-8
    XDG_RUNTIME_DIR="$QUORREL_MUTTER_RUNTIME_DIR" XDG_CONFIG_HOME="$QUORREL_MUTTER_HOME/.config"
    XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland XDG_SESSION_DESKTOP=gnome
    GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 GTK_A11Y=none
    ${QUORREL_MUTTER_DBUS_ADDRESS:+DBUS_SESSION_BUS_ADDRESS="$QUORREL_MUTTER_DBUS_ADDRESS"}
    ${QUORREL_MUTTER_WAYLAND_DISPLAY:+WAYLAND_DISPLAY="$QUORREL_MUTTER_WAYLAND_DISPLAY"}
    ${QUORREL_MUTTER_EXTRA_ENV[@]+"${QUORREL_MUTTER_EXTRA_ENV[@]}"})
  if [ "$(id -u)" -eq 0 ]; then
    ${QUORREL_MUTTER_EXEC:-} setpriv --reuid="$QUORREL_MUTTER_USER" --regid="$QUORREL_MUTTER_USER" \
      --init-groups "${env[@]}" "$@"
  else
    ${QUORREL_MUTTER_EXEC:-} "${env[@]}" "$@"
  fi
}

# quorrel_mutter_spawn NAME LOG COMMAND...: starts COMMAND in the background as the session user.
quorrel_mutter_spawn() {
  local name=$1 log=$2
  shift 2
  QUORREL_MUTTER_EXEC=exec quorrel_mutter_as "$@" >"$log" 2>&1 </dev/null &
  QUORREL_MUTTER_PIDS+=("$!")
  QUORREL_MUTTER_NAMES+=("$name")
}

# quorrel_mutter_wait_name NAME: waits until NAME is owned on the session bus.
quorrel_mutter_wait_name() {
  local i
  for i in $(seq 1 150); do
    quorrel_mutter_as busctl --user status "$1" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

quorrel_start_mutter() {
  local logs=${QUORREL_MUTTER_LOGS:-/tmp}
  mkdir -p "$logs"
  local program
  for program in mutter dbus-daemon pipewire wireplumber /usr/libexec/xdg-desktop-portal \
    /usr/libexec/xdg-desktop-portal-gnome; do
    command -v "$program" >/dev/null || {
      quorrel_mutter_log "$program is not installed"
      return 1
    }
  done
  QUORREL_MUTTER_PIDS=() QUORREL_MUTTER_NAMES=()
  quorrel_mutter_trap

  if [ "$(id -u)" -eq 0 ]; then
    QUORREL_MUTTER_USER=$QUORREL_MUTTER_GN_USER
    if ! id "$QUORREL_MUTTER_USER" >/dev/null 2>&1; then
      useradd -M -d /nonexistent -s /usr/sbin/nologin "$QUORREL_MUTTER_USER" || {
        quorrel_mutter_log "cannot create the user $QUORREL_MUTTER_USER"
        return 1
      }
    fi
  else
    QUORREL_MUTTER_USER=$(id -un)
  fi
  QUORREL_MUTTER_DIR=$(mktemp -d /tmp/quorrel-gn-session-XXXXXX)
  chmod 0755 "$QUORREL_MUTTER_DIR"
  QUORREL_MUTTER_RUNTIME_DIR=$QUORREL_MUTTER_DIR/run
  QUORREL_MUTTER_HOME=$QUORREL_MUTTER_DIR/home
  mkdir -m 0700 "$QUORREL_MUTTER_RUNTIME_DIR" "$QUORREL_MUTTER_HOME"
  [ "$(id -u)" -eq 0 ] && chown -R "$QUORREL_MUTTER_USER:" "$QUORREL_MUTTER_DIR"

  local bus_out
  bus_out=$(quorrel_mutter_as dbus-daemon --session --fork --nosyslog \
    --address="unix:path=$QUORREL_MUTTER_RUNTIME_DIR/bus" --print-address=1 --print-pid=1 \
    2>"$logs/quorrel-mutter-dbus.log") || {
    quorrel_mutter_log "dbus-daemon did not start (see $logs/quorrel-mutter-dbus.log)"
    return 1
  }
  QUORREL_MUTTER_DBUS_ADDRESS=$(echo "$bus_out" | sed -n 1p)
  QUORREL_MUTTER_DBUS_PID=$(echo "$bus_out" | sed -n 2p)

  # PipeWire before mutter: mutter's screen casts are PipeWire nodes.
  # WirePlumber once PipeWire listens: started sooner, on a busy machine, it fails to connect
  # and ends, and with no session manager no stream is ever linked.
  quorrel_mutter_spawn pipewire "$logs/quorrel-mutter-pipewire.log" pipewire
  local i
  for i in $(seq 1 100); do
    [ -S "$QUORREL_MUTTER_RUNTIME_DIR/pipewire-0" ] && break
    sleep 0.1
  done
  quorrel_mutter_spawn wireplumber "$logs/quorrel-mutter-wireplumber.log" wireplumber

  quorrel_mutter_spawn mutter "$logs/quorrel-mutter.log" \
    mutter --headless --wayland --no-x11 --virtual-monitor 1280x1024
  local mutter_pid=${QUORREL_MUTTER_PIDS[-1]} socket=
  for i in $(seq 1 150); do
    kill -0 "$mutter_pid" 2>/dev/null || break
    socket=$(find "$QUORREL_MUTTER_RUNTIME_DIR" -maxdepth 1 -name 'wayland-*' -type s 2>/dev/null | head -n 1)
    [ -n "$socket" ] && quorrel_mutter_as busctl --user status org.gnome.Mutter.RemoteDesktop >/dev/null 2>&1 && break
    socket=
    sleep 0.1
  done
  if [ -z "$socket" ]; then
    quorrel_mutter_log "mutter did not start (see $logs/quorrel-mutter.log)"
    return 1
  fi
  QUORREL_MUTTER_WAYLAND_DISPLAY=$socket

  # The portals, started here rather than by D-Bus activation so that they get this session's
  # environment (the Wayland display, GNOME as the desktop).
  quorrel_mutter_spawn portal-gnome "$logs/quorrel-mutter-portal-gnome.log" /usr/libexec/xdg-desktop-portal-gnome
  quorrel_mutter_wait_name org.freedesktop.impl.portal.desktop.gnome || {
    quorrel_mutter_log "xdg-desktop-portal-gnome did not start (see $logs/quorrel-mutter-portal-gnome.log)"
    return 1
  }
  quorrel_mutter_spawn portal "$logs/quorrel-mutter-portal.log" /usr/libexec/xdg-desktop-portal
  quorrel_mutter_wait_name org.freedesktop.portal.Desktop || {
    quorrel_mutter_log "xdg-desktop-portal did not start (see $logs/quorrel-mutter-portal.log)"
    return 1
  }
  for i in "${!QUORREL_MUTTER_PIDS[@]}"; do
    kill -0 "${QUORREL_MUTTER_PIDS[i]}" 2>/dev/null && continue
    quorrel_mutter_log "${QUORREL_MUTTER_NAMES[i]} has ended (see its log in $logs)"
    return 1
  done
  export QUORREL_MUTTER_USER QUORREL_MUTTER_RUNTIME_DIR QUORREL_MUTTER_DBUS_ADDRESS \
    QUORREL_MUTTER_WAYLAND_DISPLAY QUORREL_MUTTER_HOME
}

quorrel_stop_mutter() {
  local pid i
  for ((i = ${#QUORREL_MUTTER_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${QUORREL_MUTTER_PIDS[i]}" 2>/dev/null || true
  done
  for pid in "${QUORREL_MUTTER_PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  [ -n "${QUORREL_MUTTER_DBUS_PID:-}" ] && kill "$QUORREL_MUTTER_DBUS_PID" 2>/dev/null || true
  [ -n "${QUORREL_MUTTER_DIR:-}" ] && rm -rf "$QUORREL_MUTTER_DIR"
  QUORREL_MUTTER_PIDS=() QUORREL_MUTTER_NAMES=() QUORREL_MUTTER_DBUS_PID= QUORREL_MUTTER_DIR=
  unset QUORREL_MUTTER_WAYLAND_DISPLAY QUORREL_MUTTER_RUNTIME_DIR QUORREL_MUTTER_DBUS_ADDRESS
  return 0
}
