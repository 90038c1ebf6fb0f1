#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks every installed file the way the desktop, the software
# centre and man(1) will read it: the programs, the launcher entry, its icon, the metadata and the manual.
# Usage: tests/install/check-install.sh <build-dir> <source-dir>
set -euo pipefail

if (($# != 2)); then
    echo "usage: $0 <build-dir> <source-dir>" >&2
    exit 2
fi
build=$1
source=$2

fail() {
    echo "check-install: $*" >&2
    exit 1
}

# A missing tool fails the check rather than skipping it, naming the Debian package that brings it.
need() {
    command -v "$1" >/dev/null 2>&1 || fail "'$1' is missing: install the Debian package $2"
}
need cmake cmake
need desktop-file-validate desktop-file-utils
need appstreamcli appstream
need man man-db
need lexgrog man-db
need python3 python3

# The layout the build was configured with (GNUInstallDirs keeps it in the cache; empty means the default).
cached() {
    local value
    value=$(sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt" | head -n 1)
    value=${value:-$2}
    [[ $value != /* ]] || fail "$1 is the absolute path $value: it cannot be installed under a prefix"
    echo "$value"
}
[[ -f $build/CMakeCache.txt ]] || fail "$build is not a configured build folder"
bindir=$(cached CMAKE_INSTALL_BINDIR bin)
datadir=$(cached CMAKE_INSTALL_DATADIR share)
mandir=$(cached CMAKE_INSTALL_MANDIR "$datadir/man")

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

if ! log=$(cmake --install "$build" --prefix "$prefix" 2>&1); then
    echo "$log" >&2
    fail "cmake --install failed"
fi

# The programs: each one the build made must be installed.
for program in vortigan-cars vortigan-cars-cli; do
    if [[ -n $(find "$build" -name "$program" -type f -perm -u+x -print -quit) ]]; then
        [[ -x $prefix/$bindir/$program ]] || fail "$program is built but not installed to $bindir/"
    fi
done

desktop=$prefix/$datadir/applications/org.example.VortiganCars.desktop
icon=$prefix/$datadir/icons/hicolor/scalable/apps/org.example.VortiganCars.svg
metainfo=$prefix/$datadir/metainfo/org.example.VortiganCars.metainfo.xml
manpages=("$prefix/$mandir/man1/vortigan-cars.1.gz" "$prefix/$mandir/man1/vortigan-cars-cli.1.gz")
copyright=$prefix/$datadir/doc/vortigan-cars/copyright
for file in "$desktop" "$icon" "$metainfo" "$copyright"; do
    [[ -f $file ]] || fail "not installed: ${file#"$prefix"/}"
    cmp -s "$file" "$source/data/${file##*/}" || fail "${file#"$prefix"/} is not a copy of data/${file##*/}"
done
# Manual pages are installed compressed, as Debian's man(1) expects them.
for file in "${manpages[@]}"; do
    [[ -f $file ]] || fail "not installed: ${file#"$prefix"/}"
    page=$(basename "$file" .gz)
    gzip -dc "$file" | cmp -s - "$source/data/$page" || fail "${file#"$prefix"/} is not data/$page compressed"
done

# The copyright file: machine-readable, naming the licence that LICENSE holds.
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$copyright" ||
    fail "the copyright file is not in the machine-readable format"
grep -q '^License: GPL-3.0-or-later$' "$copyright" || fail "the copyright file names no GPL-3.0-or-later"
grep -q 'GNU GENERAL PUBLIC LICENSE' "$source/LICENSE" && grep -q 'Version 3, 29 June 2007' "$source/LICENSE" ||
    fail "LICENSE is not the GPL, version 3"

# The launcher entry: valid, without warnings, and pointing at the installed icon and program.
if ! out=$(desktop-file-validate "$desktop" 2>&1) || [[ -n $out ]]; then
    echo "$out" >&2
    fail "desktop-file-validate rejects ${desktop##*/}"
fi
iconName=$(sed -n 's/^Icon=//p' "$desktop")
[[ $iconName == "$(basename "$icon" .svg)" ]] || fail "the launcher's icon $iconName is not the installed one"
execProgram=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
if [[ -n $(find "$build" -name "$execProgram" -type f -perm -u+x -print -quit) ]]; then
    [[ -x $prefix/$bindir/$execProgram ]] || fail "the launcher runs $execProgram, which is not installed"
fi

# The metadata: valid offline, and (checked over the whole tree) launching an installed entry.
if ! out=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) ||
    ! out=$(appstreamcli validate-tree --no-net --no-color "$prefix" 2>&1); then
    echo "$out" >&2
    fail "appstreamcli rejects ${metainfo##*/}"
fi

# The manuals: each renders without a single groff warning, its NAME line is one that whatis can index, and
# every page it refers to is installed.
for manpage in "${manpages[@]}"; do
    if ! out=$(MANWIDTH=80 man --warnings -l "$manpage" 2>&1 >/dev/null) || [[ -n $out ]]; then
        echo "$out" >&2
        fail "man reports problems in ${manpage##*/}"
    fi
    lexgrog "$manpage" >/dev/null 2>&1 || fail "${manpage##*/} has no NAME line that whatis can read"
    for reference in $(gzip -dc "$manpage" | sed -n 's/^\.BR \(.*\) (1).*/\1/p' | sed 's/\\-/-/g'); do
        [[ -f $prefix/$mandir/man1/$reference.1.gz ]] || fail "${manpage##*/} refers to $reference(1), not installed"
    done
done

# The icon: well-formed SVG on the square canvas the hicolor theme's scalable folder expects.
python3 - "$icon" <<'EOF' || fail "${icon##*/} is not a well-formed 128 x 128 SVG"
import sys
import xml.etree.ElementTree as ElementTree

root = ElementTree.parse(sys.argv[1]).getroot()
sys.exit(0 if root.tag == "{http://www.w3.org/2000/svg}svg" and root.get("viewBox") == "0 0 128 128" else 1)
EOF

echo "check-install: every installed file is in place and valid"
