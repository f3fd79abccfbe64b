#!/usr/bin/env bash
# Makes the Debian package in build folder $1 (whose programs are built), unpacks it into a
# temporary root and checks it there: the files it lays out, its desktop entry and AppStream
# data, its man pages, that its dependencies resolve on this system, and that the unpacked program
# runs.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# The man pages are made from the built programs by help2man; a build of the programs alone
# (scripts/test builds only what the package and the soak need) has not made them yet.
cmake --build "$build" --target quorrel-cli-man quorrel-man >"$work/man.log" 2>&1 ||
  { cat "$work/man.log"; fail "making the man pages"; }
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}
echo "package: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"

depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for lib in libqt6widgets6 libqt6multimedia6 libqt6network6 libx11-6 libxtst6; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib"
done
[ "$(dpkg-deb -f "$deb" Package)" = quorrel ] || fail "package name"

root=$work/root
dpkg-deb -x "$deb" "$root"
expected=(
  usr/bin/quorrel
  usr/bin/quorrel-cli
  usr/share/applications/quorrel.desktop
  usr/share/metainfo/net.quorrel.quorrel.metainfo.xml
  usr/share/icons/hicolor/16x16/apps/quorrel.png
  usr/share/icons/hicolor/256x256/apps/quorrel.png
  usr/share/man/man1/quorrel-cli.1
  usr/share/man/man1/quorrel.1
)
for f in "${expected[@]}"; do
  [ -f "$root/$f" ] || fail "missing $f"
done
compgen -G "$root/usr/lib/quorrel/*.so" >/dev/null || fail "missing the support library in usr/lib/quorrel"
[ -x "$root/usr/bin/quorrel" ] || fail "quorrel is not executable"
# Nothing outside /usr, and nothing of the build tree.
extra=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$extra" ] || fail "files outside /usr: $extra"

desktop-file-validate "$root/usr/share/applications/quorrel.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/net.quorrel.quorrel.metainfo.xml" || fail "AppStream data"

# Every dependency is installable here (a simulation: nothing is installed).
apt-get install --simulate -q "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "dependencies do not resolve"; }

version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/quorrel" --version)
echo "installed: $version"
[[ $version =~ ^quorrel\ [0-9]+\.[0-9]+ ]] || fail "quorrel --version said: $version"
"$root/usr/bin/quorrel-cli" --help >/dev/null || fail "quorrel-cli --help"

# The man pages render without a warning, and quorrel-cli's tells every command apart.
for page in quorrel-cli quorrel; do
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1" 2>"$work/man.err" | col -b) ||
    fail "man -l $page.1"
  [ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "man -l $page.1 warns"; }
  [[ $rendered == *"SYNOPSIS"*"DESCRIPTION"* ]] || fail "$page.1 lacks its synopsis or description"
done
for command in board window text windows capture play; do
  grep -q "^\.SS $command\$" "$root/usr/share/man/man1/quorrel-cli.1" || fail "quorrel-cli.1 lacks the command $command"
done
echo "package OK"
