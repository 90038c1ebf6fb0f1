#!/usr/bin/env bash
# Installs the Debian package on a brand-new minimal Debian 12 root (nothing but the base system, made with
# debootstrap as ../shared/tools/fresh-debian-ci makes one and kept in the same cache), with apt-get so that
# every dependency comes from Debian, then starts both programs from PATH there: the command line's version
# and its report on a small ROM, and the window's version without a display and the window itself offscreen
# with a ROM to open. Takes a few minutes, so it is not part of scripts/test.sh; CI can call it.
# Run as root (debootstrap, mounts, chroot).
# Usage: tests/package/test-package-fresh-root.sh [vortigan-cars_VERSION_ARCH.deb]
#        without a package it builds one with scripts/package.sh in a scratch folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)

fail() {
    echo "test-package: $*" >&2
    exit 1
}
[[ $(id -u) -eq 0 ]] || fail "must run as root: it builds and enters a Debian root"

scratch=$(mktemp -d /var/tmp/vortigan-package.XXXXXX)
root=""
source "$here/tests/package/fresh-root.sh"
cleanup() {
    remove_fresh_root
    rm -rf "$scratch"
}
trap cleanup EXIT

if (($# >= 1)); then
    deb=$(realpath "$1")
else
    echo "building the package..."
    # Its standard output is the package's path and nothing else; what it does goes to standard error.
    deb=$("$here/scripts/package.sh" "$scratch/build")
    [[ $deb != *$'\n'* ]] || fail "package.sh printed more than the package's path: $deb"
fi
[[ -f $deb && $deb == *.deb ]] || fail "no package: $deb"

make_fresh_root
mkdir -p "$root/srv/package"
cp "$deb" "$root/srv/package/"

echo "installing ${deb##*/} in the fresh root..."
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive PACKAGE="${deb##*/}" /bin/bash -s <<'INSIDE'
set -euo pipefail
fail() {
    echo "test-package: $*" >&2
    exit 1
}
cd /srv/package
apt-get update -q >/dev/null
apt-get install -y -q "./$PACKAGE" >apt.log 2>&1 || { tail -n 30 apt.log; fail "apt-get could not install $PACKAGE"; }
echo "  $(grep -c '^Setting up ' apt.log) packages set up, among them:"
grep '^Setting up vortigan-cars ' apt.log | sed 's/^/  /'

for file in /usr/share/applications/org.example.VortiganCars.desktop \
    /usr/share/icons/hicolor/scalable/apps/org.example.VortiganCars.svg \
    /usr/share/metainfo/org.example.VortiganCars.metainfo.xml /usr/share/man/man1/vortigan-cars-cli.1.gz \
    /usr/share/man/man1/vortigan-cars.1.gz /usr/share/doc/vortigan-cars/copyright; do
    [[ -f $file ]] || fail "not installed: $file"
done
[[ $(command -v vortigan-cars) == /usr/bin/vortigan-cars ]] || fail "vortigan-cars is not on PATH"
[[ $(command -v vortigan-cars-cli) == /usr/bin/vortigan-cars-cli ]] || fail "vortigan-cars-cli is not on PATH"

echo "\$ vortigan-cars-cli --version"
vortigan-cars-cli --version
# A ROM of zeros that holds every car's block.
head -c 1302016 /dev/zero >game.bin
echo "\$ vortigan-cars-cli info game.bin"
vortigan-cars-cli info game.bin | tee info.txt
grep -q '^  10  ' info.txt || fail "info did not list the ten cars"

# --version needs no display at all: no platform named, none to connect to.
echo "\$ vortigan-cars --version   (no display)"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM vortigan-cars --version
echo "\$ QT_QPA_PLATFORM=offscreen vortigan-cars --version"
QT_QPA_PLATFORM=offscreen vortigan-cars --version

# The window, offscreen, opening the ROM: still running after three seconds means it started (a missing
# library or plugin ends it at once); then it is stopped.
echo "\$ QT_QPA_PLATFORM=offscreen vortigan-cars game.bin   (stopped after 3 s)"
status=0
QT_QPA_PLATFORM=offscreen timeout 3 vortigan-cars game.bin 2>window.log || status=$?
sed 's/^/  /' window.log
((status == 124)) || fail "the window ended by itself with status $status"
echo "the window was running"
INSIDE
echo "test-package: ${deb##*/} installs on a fresh Debian 12 root and both programs start"
