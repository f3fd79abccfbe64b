# A private headless KDE Plasma compositor (KWin) for the portal tests; sourced.
# quorrel_start_kwin starts, as an unprivileged user (quorrel-kd, made when missing, when run as
# root), a session of its own: runtime dir and D-Bus session bus, PipeWire and WirePlumber,
# `kwin_wayland --virtual` with one 1280x1024 output, and xdg-desktop-portal with
# xdg-desktop-portal-kde (XDG_CURRENT_DESKTOP=KDE picks it). It exports:
#   QUORREL_KWIN_USER            the user the session runs as
#   QUORREL_KWIN_RUNTIME_DIR     its XDG_RUNTIME_DIR (the bus, PipeWire and Wayland sockets)
#   QUORREL_KWIN_DBUS_ADDRESS    the session bus
#   QUORREL_KWIN_WAYLAND_DISPLAY the absolute path of KWin's Wayland socket
#   QUORREL_KWIN_HOME            the user's home for the session
# quorrel_kwin_as COMMAND... runs a command as that user in that session. A trap stops every
# process on every exit path (after any EXIT trap set before); quorrel_stop_kwin may also be
# called directly. Logs go to $QUORREL_KWIN_LOGS (default /tmp). QUORREL_KWIN_BACKEND replaces
# `--virtual` (`--x11-display :N` runs KWin in a window on an X server instead).
#
# KWin 5.27 sends no frame on its screen casts in this session, with either backend: the stream
# is agreed (shared-memory buffers, KWin allocates them) and starts streaming, and KWin records
# nothing, even while a client animates (its screencast log shows the stream streaming and no
# frame after). As far as KWin's source shows, a cast records a frame when its output reports a
# presented change, which the DRM backend does and these two seem not to; so no test plays
# through KWin yet.
#
# What KWin needs in a container: /usr/bin/kwin_wayland carries a file capability
# (cap_sys_resource) that a container without it refuses to execute, so a copy without it runs;
# KWin hands its screencast and fake-input protocols only to programs a desktop file names with
# X-KDE-Wayland-Interfaces, matched by the program's real path, so the KDE portal is started by
# the path its desktop file gives; the portal is a Qt 5 Wayland client (qtwayland5).

QUORREL_KWIN_KD_USER=${QUORREL_KWIN_KD_USER:-quorrel-kd}
QUORREL_KWIN_PORTAL_KDE=${QUORREL_KWIN_PORTAL_KDE:-/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde}

quorrel_kwin_log() { echo "kwin session: $*" >&2; }

quorrel_kwin_trap() {
  local previous
  previous=$(trap -p EXIT)
  previous=${previous#trap -- \'}
  previous=${previous%\' EXIT}
  case "$previous" in *quorrel_stop_kwin*) return 0 ;; esac
  # shellcheck disable=SC2064 # the previous trap is expanded now, on purpose
  trap "quorrel_stop_kwin; ${previous:-:}" EXIT
  [ -n "$(trap -p INT)" ] || trap 'exit 130' INT
  [ -n "$(trap -p TERM)" ] || trap 'exit 143' TERM
}

quorrel_kwin_as() {
  local env=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$QUORREL_KWIN_HOME"
    USER="$QUORREL_KWIN_USER" LOGNAME="$QUORREL_KWIN_USER" LANG=C.UTF-8
    XDG_RUNTIME_DIR="$QUORREL_KWIN_RUNTIME_DIR" XDG_CONFIG_HOME="$QUORREL_KWIN_HOME/.config"
    XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland XDG_SESSION_DESKTOP=KDE KDE_FULL_SESSION=true
    QT_QPA_PLATFORM=wayland NO_AT_BRIDGE=1
    ${QUORREL_KWIN_DBUS_ADDRESS:+DBUS_SESSION_BUS_ADDRESS="$QUORREL_KWIN_DBUS_ADDRESS"}
    ${QUORREL_KWIN_WAYLAND_DISPLAY:+WAYLAND_DISPLAY="$QUORREL_KWIN_WAYLAND_DISPLAY"}
    ${QUORREL_KWIN_EXTRA_ENV[@]+"${QUORREL_KWIN_EXTRA_ENV[@]}"})
  if [ "$(id -u)" -eq 0 ]; then
    ${QUORREL_KWIN_EXEC:-} setpriv --reuid="$QUORREL_KWIN_USER" --regid="$QUORREL_KWIN_USER" \
      --init-groups "${env[@]}" "$@"
  else
    ${QUORREL_KWIN_EXEC:-} "${env[@]}" "$@"
  fi
}

quorrel_kwin_spawn() {
  local name=$1 log=$2
  shift 2
  QUORREL_KWIN_EXEC=exec quorrel_kwin_as "$@" >"$log" 2>&1 </dev/null &
  QUORREL_KWIN_PIDS+=("$!")
  QUORREL_KWIN_NAMES+=("$name")
}

quorrel_kwin_wait_name() {
  local i
  for i in $(seq 1 150); do
    quorrel_kwin_as busctl --user status "$1" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

quorrel_start_kwin() {
  # KDE is large and no stage of scripts/test runs it yet, so it is not in the common list.
  source "$(dirname "${BASH_SOURCE[0]}")/deps.sh"
  local QUORREL_PACKAGES=(kwin-wayland xdg-desktop-portal-kde qtwayland5)
  quorrel_install_deps
  local logs=${QUORREL_KWIN_LOGS:-/tmp}
  mkdir -p "$logs"
  local program
  for program in kwin_wayland dbus-daemon pipewire wireplumber /usr/libexec/xdg-desktop-portal \
    "$QUORREL_KWIN_PORTAL_KDE"; do
    command -v "$program" >/dev/null || {
      quorrel_kwin_log "$program is not installed"
      return 1
    }
  done
  QUORREL_KWIN_PIDS=() QUORREL_KWIN_NAMES=()
  quorrel_kwin_trap

  if [ "$(id -u)" -eq 0 ]; then
    QUORREL_KWIN_USER=$QUORREL_KWIN_KD_USER
    if ! id "$QUORREL_KWIN_USER" >/dev/null 2>&1; then
      useradd -M -d /nonexistent -s /usr/sbin/nologin "$QUORREL_KWIN_USER" || {
        quorrel_kwin_log "cannot create the user $QUORREL_KWIN_USER"
        return 1
      }
    fi
  else
    QUORREL_KWIN_USER=$(id -un)
  fi
  QUORREL_KWIN_DIR=$(mktemp -d /tmp/quorrel-kd-session-XXXXXX)
  chmod 0755 "$QUORREL_KWIN_DIR"
  QUORREL_KWIN_RUNTIME_DIR=$QUORREL_KWIN_DIR/run
  QUORREL_KWIN_HOME=$QUORREL_KWIN_DIR/home
  mkdir -m 0700 "$QUORREL_KWIN_RUNTIME_DIR" "$QUORREL_KWIN_HOME"
  # A copy without the file capability, which a container may refuse to grant.
  cp "$(command -v kwin_wayland)" "$QUORREL_KWIN_DIR/kwin_wayland"
  [ "$(id -u)" -eq 0 ] && chown -R "$QUORREL_KWIN_USER:" "$QUORREL_KWIN_DIR"

  local bus_out
  bus_out=$(quorrel_kwin_as dbus-daemon --session --fork --nosyslog \
    --address="unix:path=$QUORREL_KWIN_RUNTIME_DIR/bus" --print-address=1 --print-pid=1 \
    2>"$logs/quorrel-kwin-dbus.log") || {
    quorrel_kwin_log "dbus-daemon did not start (see $logs/quorrel-kwin-dbus.log)"
    return 1
  }
  QUORREL_KWIN_DBUS_ADDRESS=$(echo "$bus_out" | sed -n 1p)
  QUORREL_KWIN_DBUS_PID=$(echo "$bus_out" | sed -n 2p)

  # PipeWire before KWin (its screen casts are PipeWire nodes), WirePlumber once PipeWire listens.
  quorrel_kwin_spawn pipewire "$logs/quorrel-kwin-pipewire.log" pipewire
  local i
  for i in $(seq 1 100); do
    [ -S "$QUORREL_KWIN_RUNTIME_DIR/pipewire-0" ] && break
    sleep 0.1
  done
  quorrel_kwin_spawn wireplumber "$logs/quorrel-kwin-wireplumber.log" wireplumber

  quorrel_kwin_spawn kwin "$logs/quorrel-kwin.log" "$QUORREL_KWIN_DIR/kwin_wayland" ${QUORREL_KWIN_BACKEND:---virtual} \
    --width 1280 --height 1024 --socket wayland-kwin --no-lockscreen --no-global-shortcuts \
    --no-kactivities
  local kwin_pid=${QUORREL_KWIN_PIDS[-1]} socket=$QUORREL_KWIN_RUNTIME_DIR/wayland-kwin
  for i in $(seq 1 150); do
    kill -0 "$kwin_pid" 2>/dev/null || break
    [ -S "$socket" ] && quorrel_kwin_as busctl --user status org.kde.KWin >/dev/null 2>&1 && break
    sleep 0.1
  done
  if ! [ -S "$socket" ] || ! kill -0 "$kwin_pid" 2>/dev/null; then
    quorrel_kwin_log "kwin_wayland did not start (see $logs/quorrel-kwin.log)"
    return 1
  fi
  QUORREL_KWIN_WAYLAND_DISPLAY=$socket

  quorrel_kwin_spawn portal-kde "$logs/quorrel-kwin-portal-kde.log" "$QUORREL_KWIN_PORTAL_KDE"
  quorrel_kwin_wait_name org.freedesktop.impl.portal.desktop.kde || {
    quorrel_kwin_log "xdg-desktop-portal-kde did not start (see $logs/quorrel-kwin-portal-kde.log)"
    return 1
  }
  quorrel_kwin_spawn portal "$logs/quorrel-kwin-portal.log" /usr/libexec/xdg-desktop-portal
  quorrel_kwin_wait_name org.freedesktop.portal.Desktop || {
    quorrel_kwin_log "xdg-desktop-portal did not start (see $logs/quorrel-kwin-portal.log)"
    return 1
  }
  for i in "${!QUORREL_KWIN_PIDS[@]}"; do
    kill -0 "${QUORREL_KWIN_PIDS[i]}" 2>/dev/null && continue
    quorrel_kwin_log "${QUORREL_KWIN_NAMES[i]} has ended (see its log in $logs)"
    return 1
  done
  export QUORREL_KWIN_USER QUORREL_KWIN_RUNTIME_DIR QUORREL_KWIN_DBUS_ADDRESS \
    QUORREL_KWIN_WAYLAND_DISPLAY QUORREL_KWIN_HOME
}

quorrel_stop_kwin() {
  local pid i
  for ((i = ${#QUORREL_KWIN_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${QUORREL_KWIN_PIDS[i]}" 2>/dev/null || true
  done
  for pid in "${QUORREL_KWIN_PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  [ -n "${QUORREL_KWIN_DBUS_PID:-}" ] && kill "$QUORREL_KWIN_DBUS_PID" 2>/dev/null || true
  [ -n "${QUORREL_KWIN_DIR:-}" ] && rm -rf "$QUORREL_KWIN_DIR"
  QUORREL_KWIN_PIDS=() QUORREL_KWIN_NAMES=() QUORREL_KWIN_DBUS_PID= QUORREL_KWIN_DIR=
  unset QUORREL_KWIN_WAYLAND_DISPLAY QUORREL_KWIN_RUNTIME_DIR QUORREL_KWIN_DBUS_ADDRESS
  return 0
}
