#!/usr/bin/env bash
# Installs what building and testing need on Debian 12 (only what is missing), then configures and builds one
# tree. The compiler's output goes to <build-dir>.log; one line says how it went.
# Usage: scripts/setup.sh <build-dir> <Release|Debug> [extra cmake arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$1
type=$2
shift 2

source "$here/scripts/packages.sh"
"$here/scripts/install-packages.sh" "${run_packages[@]}" "${test_packages[@]}"
"$here/scripts/build.sh" "$here/$build" -DCMAKE_BUILD_TYPE="$type" "$@"
