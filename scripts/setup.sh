#!/usr/bin/env bash
# Installs what the build needs on Debian 12 (only what is missing), then configures and builds one tree.
# Usage: scripts/setup.sh <build-dir> <Release|Debug> [extra cmake arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$1
type=$2
shift 2

packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-qpa-plugins libgl1-mesa-dev zlib1g-dev
          libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core fonts-dejavu-extra fonts-liberation
          desktop-file-utils appstream man-db python3 clang libclang-rt-14-dev)
"$here/scripts/install-packages.sh" "${packages[@]}"

cmake -S "$here" -B "$here/$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@"
cmake --build "$here/$build"
