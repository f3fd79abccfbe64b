#!/usr/bin/env bash
# The practice game in a real browser. Sourced by scripts/run and the tests, or run directly:
#
#   scripts/lib/practice.sh chromium|firefox SERVE [SERVER ARGUMENTS...]
#
# starts the game and the browser, prints one line "ready url=URL window=ID server=PID
# browser=PID" and keeps both running until it gets SIGTERM or SIGINT (or its parent process
# ends), then stops them.
#
# quorrel_practice_start BROWSER SERVE [SERVER ARGUMENTS...]: starts SERVE (the glimmerhob-serve
# binary) on a free loopback port, then BROWSER (chromium or firefox) showing its page on
# $DISPLAY in a fresh temporary profile at a fixed size and place, and waits until the page has
# drawn its first frame. Sets QUORREL_PRACTICE_URL, QUORREL_PRACTICE_WINDOW (the browser's X
# window id), QUORREL_PRACTICE_SERVER_PID and QUORREL_PRACTICE_BROWSER_PID. Logs go to
# $QUORREL_PRACTICE_LOGS when set (kept), else into the temporary folder (removed).
# quorrel_practice_stop: stops the browser and the server and removes the temporary folder;
# quorrel_practice_start arranges for it to run on every exit path of the shell.
#
# QUORREL_PRACTICE_SCALE sets the browser's device scale, as a user's desktop would: a number F
# (default 1) starts Chromium with --force-device-scale-factor=F and gives Firefox
# layout.css.devPixelsPerPx F; "desktop" sets neither, so both follow the display's Xft.dpi
# (set it with `xrdb -merge` before the browser starts). The page keeps its CSS size, so at a
# scale above 1 the window is that much larger in device pixels, and the browser enlarges the
# game smoothed unless the server was given --sharp.
#
# QUORREL_PRACTICE_WAYLAND=1 shows the browser as a Wayland client on $WAYLAND_DISPLAY instead
# (Chromium with --ozone-platform=wayland, Firefox with MOZ_ENABLE_WAYLAND=1, neither given
# DISPLAY). The compositor places the window, so the size and place above do not apply; under
# sway ($SWAYSOCK set) QUORREL_PRACTICE_WINDOW is the window's sway container id, else 0.

# The page is 1024 x 768 (glimmerhob-serve's page size). Chromium's app window gets exactly that
# client size; Firefox's normal window is larger by its tab strip and toolbar.
QUORREL_PRACTICE_CHROMIUM_SIZE=1024,768
QUORREL_PRACTICE_FIREFOX_SIZE=(1040 920)
QUORREL_PRACTICE_PLACE=(0 0)
QUORREL_PRACTICE_TIMEOUT=${QUORREL_PRACTICE_TIMEOUT:-60} # seconds for each start-up step
QUORREL_PRACTICE_SCALE=${QUORREL_PRACTICE_SCALE:-1}

quorrel_practice_log() { echo "practice: $*" >&2; }

# Runs the previous EXIT trap after ours, so the X session's own clean-up still happens.
quorrel_practice_trap() {
  local previous
  previous=$(trap -p EXIT)
  previous=${previous#trap -- \'}
  previous=${previous%\' EXIT}
  case "$previous" in *quorrel_practice_stop*) return 0 ;; esac
  # shellcheck disable=SC2064 # the previous trap is expanded now, on purpose
  trap "quorrel_practice_stop; ${previous:-:}" EXIT
  [ -n "$(trap -p INT)" ] || trap 'exit 130' INT
  [ -n "$(trap -p TERM)" ] || trap 'exit 143' TERM
}

# quorrel_practice_get PATH: the body of a GET to the running server.
quorrel_practice_get() {
  curl -sf --max-time 5 "${QUORREL_PRACTICE_URL}${1#/}"
}

quorrel_practice_start() {
  local browser=${1:?browser: chromium or firefox} serve=${2:?path of glimmerhob-serve}
  shift 2
  local wayland=${QUORREL_PRACTICE_WAYLAND:-0}
  if [ "$wayland" = 1 ]; then
    if [ -z "${WAYLAND_DISPLAY:-}" ]; then
      quorrel_practice_log "no WAYLAND_DISPLAY to show the browser on"
      return 1
    fi
  elif [ -z "${DISPLAY:-}" ]; then
    quorrel_practice_log "no DISPLAY to show the browser on"
    return 1
  fi
  local binary class
  case "$browser" in
    chromium) binary=${QUORREL_CHROMIUM:-chromium} class=Chromium ;;
    firefox) binary=${QUORREL_FIREFOX:-firefox-esr} class=firefox-esr ;;
    *)
      quorrel_practice_log "unknown browser $browser (chromium or firefox)"
      return 1
      ;;
  esac
  command -v "$binary" >/dev/null || {
    quorrel_practice_log "$binary is not installed"
    return 1
  }
  local scale=$QUORREL_PRACTICE_SCALE
  case "$scale" in
    desktop) ;;
    *)
      if ! [[ "$scale" =~ ^[0-9]+(\.[0-9]+)?$ ]] || [[ "$scale" =~ ^0+(\.0*)?$ ]]; then
        quorrel_practice_log "QUORREL_PRACTICE_SCALE=$scale is neither a positive number nor desktop"
        return 1
      fi
      ;;
  esac
  quorrel_practice_trap
  QUORREL_PRACTICE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/quorrel-practice.XXXXXX")
  local logs=${QUORREL_PRACTICE_LOGS:-$QUORREL_PRACTICE_DIR}
  mkdir -p "$logs"

  "$serve" --port 0 "$@" >"$QUORREL_PRACTICE_DIR/serve.out" 2>"$logs/practice-serve.log" &
  QUORREL_PRACTICE_SERVER_PID=$!
  local line="" _
  for _ in $(seq 1 $((QUORREL_PRACTICE_TIMEOUT * 10))); do
    line=$(head -n 1 "$QUORREL_PRACTICE_DIR/serve.out" 2>/dev/null || true)
    [ -n "$line" ] && break
    kill -0 "$QUORREL_PRACTICE_SERVER_PID" 2>/dev/null || break
    sleep 0.1
  done
  case "$line" in
    "listening on http://"*) QUORREL_PRACTICE_URL=${line#listening on } ;;
    *)
      quorrel_practice_log "glimmerhob-serve did not start: $(cat "$logs/practice-serve.log")"
      return 1
      ;;
  esac

  local profile=$QUORREL_PRACTICE_DIR/profile
  mkdir -p "$profile"
  local args=()
  if [ "$browser" = chromium ]; then
    args=(--app="$QUORREL_PRACTICE_URL" --user-data-dir="$profile"
      --test-type --no-first-run --no-default-browser-check
      --disable-background-networking --disable-component-update --disable-sync
      --password-store=basic
      --window-size="$QUORREL_PRACTICE_CHROMIUM_SIZE"
      --window-position="${QUORREL_PRACTICE_PLACE[0]},${QUORREL_PRACTICE_PLACE[1]}")
    [ "$scale" = desktop ] || args+=(--force-device-scale-factor="$scale")
    # Chromium's sandbox refuses to run as root; --test-type hides the warning bar this adds.
    [ "$(id -u)" -eq 0 ] && args+=(--no-sandbox)
    [ "$wayland" = 1 ] && args+=(--ozone-platform=wayland)
  else
    # Unset, the pref follows the display's dpi.
    case "$scale" in
      desktop) ;;
      1) echo 'user_pref("layout.css.devPixelsPerPx", "1.0");' >"$profile/user.js" ;;
      *) echo "user_pref(\"layout.css.devPixelsPerPx\", \"$scale\");" >"$profile/user.js" ;;
    esac
    cat >>"$profile/user.js" <<'EOF'
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("startup.homepage_welcome_url", "");
user_pref("startup.homepage_welcome_url.additional", "");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.policy.dataSubmissionPolicyBypassNotification", true);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.auto", false);
user_pref("browser.tabs.warnOnClose", false);
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("extensions.update.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
EOF
    args=(--profile "$profile" --no-remote --new-instance
      -width "${QUORREL_PRACTICE_FIREFOX_SIZE[0]}" -height "${QUORREL_PRACTICE_FIREFOX_SIZE[1]}"
      "$QUORREL_PRACTICE_URL")
  fi
  local env=()
  if [ "$wayland" = 1 ]; then
    # No DISPLAY, so neither browser falls back to X; a runtime dir of its own, since the
    # compositor's may be another user's (WAYLAND_DISPLAY is then an absolute path).
    mkdir -m 0700 "$QUORREL_PRACTICE_DIR/run"
    env=(env -u DISPLAY XDG_RUNTIME_DIR="$QUORREL_PRACTICE_DIR/run" MOZ_ENABLE_WAYLAND=1)
  fi
  # A session of its own, so stopping reaches every process the browser starts.
  setsid "${env[@]}" "$binary" "${args[@]}" >"$logs/practice-$browser.log" 2>&1 </dev/null &
  QUORREL_PRACTICE_BROWSER_PID=$!

  QUORREL_PRACTICE_WINDOW=
  if [ "$wayland" = 1 ]; then
    quorrel_practice_wait_wayland "$browser" "$logs"
    return
  fi
  for _ in $(seq 1 $((QUORREL_PRACTICE_TIMEOUT * 10))); do
    kill -0 "$QUORREL_PRACTICE_BROWSER_PID" 2>/dev/null || break
    QUORREL_PRACTICE_WINDOW=$(xdotool search --all --onlyvisible --pid "$QUORREL_PRACTICE_BROWSER_PID" \
      --class "^$class\$" 2>/dev/null | head -n 1 || true)
    [ -n "$QUORREL_PRACTICE_WINDOW" ] && break
    sleep 0.1
  done
  if [ -z "$QUORREL_PRACTICE_WINDOW" ]; then
    quorrel_practice_log "no $browser window appeared (see $logs/practice-$browser.log)"
    return 1
  fi
  if [ "$browser" = firefox ]; then
    xdotool windowmove --sync "$QUORREL_PRACTICE_WINDOW" "${QUORREL_PRACTICE_PLACE[@]}" 2>/dev/null || true
  fi

  quorrel_practice_wait_drawn "$browser" "$logs"
}

# quorrel_practice_wait_wayland BROWSER LOGS: after the browser started as a Wayland client,
# finds its sway window (when $SWAYSOCK is set) and waits for the page's first frame.
quorrel_practice_wait_wayland() {
  local browser=$1 logs=$2 _
  QUORREL_PRACTICE_WINDOW=0
  if [ -n "${SWAYSOCK:-}" ]; then
    QUORREL_PRACTICE_WINDOW=
    for _ in $(seq 1 $((QUORREL_PRACTICE_TIMEOUT * 10))); do
      kill -0 "$QUORREL_PRACTICE_BROWSER_PID" 2>/dev/null || break
      # The tree is pretty-printed JSON: a window's "id" comes before its "pid", with no
      # other node between them (a window has no children).
      QUORREL_PRACTICE_WINDOW=$(swaymsg -t get_tree 2>/dev/null | awk -v pid="$QUORREL_PRACTICE_BROWSER_PID" '
        /^ *"id": [0-9]+,$/ { id = $2; sub(",", "", id) }
        /^ *"pid": [0-9]+,?$/ { p = $2; sub(",", "", p); if (p == pid) { print id; exit } }')
      [ -n "$QUORREL_PRACTICE_WINDOW" ] && break
      sleep 0.1
    done
    if [ -z "$QUORREL_PRACTICE_WINDOW" ]; then
      quorrel_practice_log "no $browser window appeared (see $logs/practice-$browser.log)"
      return 1
    fi
  fi
  quorrel_practice_wait_drawn "$browser" "$logs"
}

# quorrel_practice_wait_drawn BROWSER LOGS: the page shows once it has drawn a frame and said so.
quorrel_practice_wait_drawn() {
  local browser=$1 logs=$2 _ state
  for _ in $(seq 1 $((QUORREL_PRACTICE_TIMEOUT * 10))); do
    state=$(quorrel_practice_get state 2>/dev/null || true)
    case "$state" in *'"drawn":'[0-9]*) return 0 ;; esac
    kill -0 "$QUORREL_PRACTICE_BROWSER_PID" 2>/dev/null || break
    sleep 0.1
  done
  quorrel_practice_log "the page did not draw a frame (see $logs/practice-$browser.log)"
  return 1
}

# quorrel_practice_end PID SIGNAL_TARGET SECONDS: SIGTERM, SIGKILL after SECONDS, then waits
# for PID (a child of this shell). SIGNAL_TARGET is PID or -PGID; a test with `kill -0` would
# not do, since it succeeds on a child that has exited but is not yet waited for.
quorrel_practice_end() {
  local pid=$1 target=$2 seconds=$3 guard
  kill -TERM -- "$target" 2>/dev/null || return 0
  (sleep "$seconds" && kill -KILL -- "$target") 2>/dev/null &
  guard=$!
  wait "$pid" 2>/dev/null || true
  kill "$guard" 2>/dev/null || true
  kill -KILL -- "$target" 2>/dev/null || true # whatever of the group outlived its leader
}

quorrel_practice_stop() {
  if [ -n "${QUORREL_PRACTICE_BROWSER_PID:-}" ]; then
    # The browser leads its own process group (setsid): end the whole group.
    local target=$QUORREL_PRACTICE_BROWSER_PID
    [ "$(ps -o pgid= -p "$target" 2>/dev/null | tr -d ' ')" = "$target" ] && target=-$target
    # Its profile is thrown away, so there is nothing to save: a short grace, then SIGKILL.
    quorrel_practice_end "$QUORREL_PRACTICE_BROWSER_PID" "$target" 2
  fi
  if [ -n "${QUORREL_PRACTICE_SERVER_PID:-}" ]; then
    quorrel_practice_end "$QUORREL_PRACTICE_SERVER_PID" "$QUORREL_PRACTICE_SERVER_PID" 5
  fi
  [ -n "${QUORREL_PRACTICE_DIR:-}" ] && rm -rf "$QUORREL_PRACTICE_DIR"
  QUORREL_PRACTICE_BROWSER_PID='' QUORREL_PRACTICE_SERVER_PID='' QUORREL_PRACTICE_DIR=''
  QUORREL_PRACTICE_WINDOW='' QUORREL_PRACTICE_URL=
  return 0
}

# Run directly: start, report, and hold until told to stop.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  if [ $# -lt 2 ]; then
    echo "usage: $0 chromium|firefox SERVE [SERVER ARGUMENTS...]" >&2
    exit 2
  fi
  quorrel_practice_start "$@" || exit 1
  echo "ready url=$QUORREL_PRACTICE_URL window=$QUORREL_PRACTICE_WINDOW" \
    "server=$QUORREL_PRACTICE_SERVER_PID browser=$QUORREL_PRACTICE_BROWSER_PID"
  # Until a signal, or until the caller is gone: then this shell is handed to another parent.
  # (Asking with `kill -0` fails for a caller of another user, and succeeds for the new parent.)
  # A trap that ends the shell inside `read -t` crashes bash 5.2, so the wait is a short sleep
  # that `wait` lets a signal cut short.
  quorrel_practice_parent() {
    local stat ppid
    stat=$(</proc/$$/stat)
    # The fields after the command name (which may hold blanks): state, then the parent.
    read -r _ ppid _ <<<"${stat##*) }"
    echo "$ppid"
  }
  while [ "$(quorrel_practice_parent)" = "$PPID" ]; do
    sleep 0.2 &
    wait $! || true
  done
  exit 0
fi
