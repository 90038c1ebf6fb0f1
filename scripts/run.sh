#!/usr/bin/env bash
# Installs what the two programs need (only what is missing), builds them (no tests, no benchmarks) into
# build-run/, and starts the window with the arguments given: a ROM to open, or --help, --version.
# Usage: scripts/run.sh [ROM]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/packages.sh"
"$here/scripts/install-packages.sh" "${run_packages[@]}"
"$here/scripts/build.sh" "$here/build-run" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF \
    -DBUILD_BENCHMARKS=OFF -DBUILD_FUZZERS=OFF -DBUILD_GUI=ON >&2
exec "$here/build-run/app/vortigan-cars" "$@"
