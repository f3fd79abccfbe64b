# Installs the Debian packages Quorrel needs to build, test and run; no apt call when all are there.
# Sourced by scripts/run and scripts/test.

QUORREL_PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libstb-dev nlohmann-json3-dev libcli11-dev
  libx11-dev libxext-dev libxi-dev libxtst-dev libxres-dev
  xvfb xauth openbox x11-utils
  libcpp-httplib-dev chromium firefox-esr xdotool curl
  qt6-base-dev qt6-multimedia-dev x11-xserver-utils
  libssl-dev trayer desktop-file-utils appstream dpkg-dev help2man
  libwayland-dev wayland-protocols libpipewire-0.3-dev libsystemd-dev qt6-wayland
  sway mutter dbus pipewire wireplumber xdg-desktop-portal xdg-desktop-portal-wlr
  xdg-desktop-portal-gnome grim
  fonts-dejavu-core fonts-liberation
  g++-mingw-w64-x86-64-posix wine wine64 nsis
)

quorrel_install_deps() {
  local missing=()
  local pkg
  for pkg in "${QUORREL_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
