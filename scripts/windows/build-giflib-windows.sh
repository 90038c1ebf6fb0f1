#!/usr/bin/env bash
# Cross-builds giflib (static: libgif.a and gif_lib.h) for 64-bit Windows with Debian's MinGW-w64 compiler,
# from Debian's own giflib source package with Debian's patches applied (dpkg-source). Only the library's
# sources are compiled, as its Makefile lists them; none of its tools. Takes seconds; a PREFIX that already
# holds the library for the same source version is left as it is.
# Usage: build-giflib-windows.sh PREFIX [WORKDIR]
set -euo pipefail
PREFIX=${1:?usage: $0 PREFIX [WORKDIR]}
WORK=${2:-$PWD/giflibwin-work}
CC=${MINGW_CC:-x86_64-w64-mingw32-gcc-posix}
AR=${MINGW_AR:-x86_64-w64-mingw32-ar}
mkdir -p "$WORK/apt/lists/partial" "$WORK/apt/cache/archives/partial"
mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
[ -n "$mirror" ] || mirror=$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
[ -n "$mirror" ] || { echo "build-giflib-windows: no Debian mirror in /etc/apt/sources.list(.d)" >&2; exit 1; }
printf 'Types: deb-src\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
  "$mirror" > "$WORK/apt/src.sources"
APTOPT=(-o "Dir::Etc::sourcelist=$WORK/apt/src.sources" -o "Dir::Etc::sourceparts=/nonexistent"
        -o "Dir::State::Lists=$WORK/apt/lists" -o "Dir::Cache=$WORK/apt/cache" -o "APT::Sandbox::User=$(id -un)")
apt-get "${APTOPT[@]}" update >/dev/null
# The version the lists name now: a build of it already in PREFIX is reused.
version=$(apt-cache "${APTOPT[@]}" showsrc giflib | sed -n 's/^Version: //p' | sort -V | tail -n 1)
[ -n "$version" ] || { echo "build-giflib-windows: Debian's package lists name no giflib source" >&2; exit 1; }
if [ -f "$PREFIX/lib/libgif.a" ] && [ "$(cat "$PREFIX/VERSION" 2>/dev/null)" = "$version" ]; then
    echo "giflib $version for Windows already in $PREFIX"
    exit 0
fi
rm -rf "$WORK/src" "$WORK/obj"
mkdir -p "$WORK/src" "$WORK/obj"
# apt checks the files against the signed package lists; dpkg-source then unpacks and applies the patches.
(cd "$WORK/src" && apt-get "${APTOPT[@]}" source --download-only "giflib=$version" >/dev/null)
dpkg-source --no-check -x "$(ls "$WORK"/src/giflib_*.dsc | head -n 1)" "$WORK/src/giflib" >/dev/null
src=$WORK/src/giflib
sources=$(sed -n '/^SOURCES *=/,/[^\\]$/p' "$src/Makefile" | sed 's/^SOURCES *=//; s/\\//g')
[ -n "$sources" ] || { echo "build-giflib-windows: no SOURCES list in giflib's Makefile" >&2; exit 1; }
objects=()
for file in $sources; do
    "$CC" -O2 -std=gnu99 -Wall -c "$src/$file" -o "$WORK/obj/${file%.c}.o"
    objects+=("$WORK/obj/${file%.c}.o")
done
mkdir -p "$PREFIX/include" "$PREFIX/lib"
rm -f "$PREFIX/lib/libgif.a"
"$AR" rcs "$PREFIX/lib/libgif.a" "${objects[@]}"
cp "$src/gif_lib.h" "$PREFIX/include/"
cp "$src/COPYING" "$PREFIX/COPYING"
echo "$version" > "$PREFIX/VERSION"
echo "giflib $version for Windows in $PREFIX"
