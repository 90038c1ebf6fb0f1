#!/usr/bin/env bash
# Builds the Debian package: a Release build of the two programs (no tests, no benchmarks) that CPack packs
# with the launcher entry, icon, metadata and manual page, its dependencies read from the shared libraries.
# Installs what the build and the packing need first (only what is missing).
# Usage: scripts/package.sh [build-dir]   (default: build-package in the project)
# Prints the path of the .deb, which is left in the build folder, on standard output; everything else (what it
# is doing, the build's line) goes to standard error. Its build is its own, apart from the run command's
# build-run/, so that the package never holds what a development build left there: the first time it takes
# as long as that first build.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-package}

# dpkg-dev brings dpkg-shlibdeps, and file tells CPack which installed files are programs.
source "$here/scripts/packages.sh"
packages=("${run_packages[@]}" dpkg-dev file)
"$here/scripts/install-packages.sh" "${packages[@]}"

"$here/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DBUILD_BENCHMARKS=OFF \
    -DBUILD_GUI=ON >&2
echo "package: packing the Debian package..." >&2
# A package made earlier would otherwise be left beside the new one.
rm -f "$build"/vortigan-cars_*.deb
(cd "$build" && cpack -G DEB) >"$build/cpack.log" 2>&1 || {
    cat "$build/cpack.log" >&2
    exit 1
}
deb=$(find "$build" -maxdepth 1 -name 'vortigan-cars_*.deb' -print -quit)
[[ -n $deb ]] || {
    echo "package.sh: CPack made no package" >&2
    exit 1
}
echo "$deb"
