#!/usr/bin/env bash
# Makes the Windows SDK that scripts/windows.sh builds with: Qt 6 (Core, Gui, Widgets, Test and the windows,
# offscreen and image format plugins), zlib and giflib, compiled for 64-bit Windows with Debian's MinGW-w64
# from Debian's own source packages, by the three scripts in scripts/windows/. About an hour on two cores; run
# it once, by hand, never from CI. Their output goes to WORKDIR/windows-sdk.log; one line says how it went.
# Usage: scripts/windows-sdk.sh PREFIX [WORKDIR]     then: VORTIGAN_WINDOWS_SDK=PREFIX scripts/windows.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
prefix=${1:?usage: scripts/windows-sdk.sh PREFIX [WORKDIR]}
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
work=${2:-$prefix-work}
mkdir -p "$work"
work=$(cd "$work" && pwd)

"$here/scripts/install-packages.sh" g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools \
    qt6-base-dev qt6-base-dev-tools cmake ninja-build dpkg-dev xz-utils zstd time
log=$work/windows-sdk.log
start=$SECONDS
echo "windows-sdk: building Qt, zlib and giflib for Windows into $prefix (about an hour; log: $log)"
if ! { SKIP_APT=1 "$here/scripts/windows/build-qt-windows.sh" "$prefix/qt" "$work/qt" &&
    "$here/scripts/windows/build-zlib-windows.sh" "$prefix/zlib" "$prefix/qt/mingw-w64-x86_64-posix.cmake" \
        "$work/zlib" &&
    "$here/scripts/windows/build-giflib-windows.sh" "$prefix/giflib" "$work/giflib"; } >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "windows-sdk: failed; the whole output is in $log" >&2
    exit 1
fi
echo "windows-sdk: made in $(((SECONDS - start) / 60)) min: $(du -sh "$prefix" | cut -f1) in $prefix"
