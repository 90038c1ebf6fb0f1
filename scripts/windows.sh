#!/usr/bin/env bash
# Cross-builds the two programs for 64-bit Windows with MinGW-w64 and the Windows SDK (Qt and zlib built for
# Windows; giflib too, or it is built here), into build-windows/, and makes
# build-windows/vortigan-cars-VERSION-windows-x64.zip: the programs, the DLLs they import (found from their
# import tables), Qt's windows platform and image format plugins, the README and the licence. With --test it
# also builds the tests, runs them under Wine, and checks the zip unpacked into an empty folder: the command
# line's --version, an export-all / import-all round trip and the window's start, with nothing but the zip's
# files to run on.
#
# The SDK is $VORTIGAN_WINDOWS_SDK, else ../shared/windows-sdk beside the project. Without one there is
# nothing to build with: the script says how to make one (scripts/windows-sdk.sh, about an hour) and exits
# 0 with "windows: skipped", so that CI goes on without the Windows build.
# Usage: scripts/windows.sh [--test]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build-windows
testing=0
case ${1:-} in
'') ;;
--test) testing=1 ;;
*)
    echo "usage: scripts/windows.sh [--test]" >&2
    exit 2
    ;;
esac

sdk=${VORTIGAN_WINDOWS_SDK:-}
if [[ -z $sdk && -d $here/../shared/windows-sdk/qt ]]; then
    sdk=$(cd "$here/../shared/windows-sdk" && pwd)
fi
if [[ -z $sdk ]]; then
    echo "windows: skipped: no Windows SDK (Qt and zlib built for Windows) in \$VORTIGAN_WINDOWS_SDK or" \
        "../shared/windows-sdk. Make one once (about an hour on two cores) with" \
        "'scripts/windows-sdk.sh ~/vortigan-windows-sdk', then run" \
        "'VORTIGAN_WINDOWS_SDK=~/vortigan-windows-sdk scripts/windows.sh'."
    exit 0
fi
toolchain=$sdk/qt/mingw-w64-x86_64-posix.cmake
for needed in "$toolchain" "$sdk/zlib/lib/libz.a" "$sdk/qt/bin/Qt6Core.dll"; do
    [[ -f $needed ]] || {
        echo "windows: $sdk is not a Windows SDK: $needed is missing (scripts/windows-sdk.sh makes one)" >&2
        exit 1
    }
done

source "$here/scripts/packages.sh"
"$here/scripts/install-packages.sh" "${windows_packages[@]}"

# giflib for Windows: the SDK's when it has one, else built once from Debian's source into build-windows/
# (seconds) and reused on later runs; remove build-windows/giflib to build it anew.
giflib=$sdk/giflib
if [[ ! -f $giflib/lib/libgif.a ]]; then
    giflib=$build/giflib
    if [[ ! -f $giflib/lib/libgif.a ]]; then
        mkdir -p "$build"
        "$here/scripts/windows/build-giflib-windows.sh" "$giflib" "$build/giflib-work" >"$build/giflib.log" 2>&1 || {
            tail -n 20 "$build/giflib.log" >&2
            echo "windows: building giflib for Windows from Debian's source failed; the whole output is in" \
                "$build/giflib.log" >&2
            exit 1
        }
    fi
fi

# Wine's windows need an X server; one without a screen, on a display it picks itself, ended on exit along
# with the Wine server the runs started.
xvfb=
cleanup() {
    [[ -f $build/wine-prefix/system.reg ]] && WINEPREFIX=$build/wine-prefix wineserver -k 2>/dev/null || true
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null || true
    [[ -n ${scratch:-} ]] && rm -rf "$scratch"
}
trap cleanup EXIT
# Wine's processes keep the display their server started with: a server left from an earlier run goes first.
[[ -f $build/wine-prefix/system.reg ]] && WINEPREFIX=$build/wine-prefix wineserver -k 2>/dev/null || true
scratch=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
    [[ -s $scratch/display ]] && break
    sleep 0.1
done
[[ -s $scratch/display ]] || {
    cat "$scratch/xvfb.log" >&2
    echo "windows: the X server for Wine's windows did not start" >&2
    exit 1
}
export DISPLAY=:$(cat "$scratch/display")
# Wine's server and helper processes started once, persistent, their output detached: started by the first
# test program instead, they would hold its output open and its listing would never end.
mkdir -p "$build/wine-prefix"
(
    export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
    wineserver -p
    timeout 300 wine wineboot --init
) </dev/null >/dev/null 2>&1 || true

# xxHash is used header only: Debian's header, alone in a folder of its own (the host's include folder would
# put Linux's C library before MinGW's).
mkdir -p "$build/xxhash-include"
cp /usr/include/xxhash.h "$build/xxhash-include/"

# Optimised like the Debian package; the tests only when they are to be run.
"$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DXXHASH_INCLUDE_DIR="$build/xxhash-include" \
    -DCMAKE_PREFIX_PATH="$sdk/qt" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DZLIB_LIBRARY="$sdk/zlib/lib/libz.a" -DZLIB_INCLUDE_DIR="$sdk/zlib/include" \
    -DGIF_LIBRARY="$giflib/lib/libgif.a" -DGIF_INCLUDE_DIR="$giflib/include" \
    -DBUILD_TESTS=$((testing ? 1 : 0)) -DBUILD_BENCHMARKS=OFF -DBUILD_FUZZERS=OFF -DBUILD_GUI=ON \
    -DWARNINGS_AS_ERRORS=ON

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=vortigan-cars-$version-windows-x64
zip=$build/$name.zip
"$here/scripts/windows/make-zip.sh" "$build" "$sdk" "$name"

((testing)) || exit 0

# The tests under Wine, in one line (their output in build-windows/tests.log); skipped tests are listed
# with their reasons. A test that fails is run once more, and named when it then passes: under Wine alone a
# test fails now and then, a program ending at its start or stop (docs/windows.md says what was seen), where
# the Linux runs of the same tests, one run each, have not.
# Twice as many at once as there are processors: the longest tests (the kill tests) mostly wait for the
# programs they start and stop, and so do the others on Wine's process starts (on two cores 2 minutes
# instead of 3 1/2).
source "$here/scripts/run-tests.sh"
run_tests "$build" -j "$((2 * $(nproc)))" --timeout 600 --repeat until-pass:2

"$here/scripts/windows/check-zip.sh" "$build" "$zip"
