#!/usr/bin/env bash
# Configures (the first time) and builds one tree with CMake and Ninja, its output in <build-dir>.log, and
# prints one line: what was built, or where it failed with the end of the log.
# Usage: scripts/build.sh <build-dir> [cmake arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift
log=$build.log
name=$(basename "$build")
start=$SECONDS
mkdir -p "$(dirname "$build")"
if ! { cmake -S "$here" -B "$build" -G Ninja "$@" && cmake --build "$build"; } >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "build: $name failed; the whole output is in $log" >&2
    exit 1
fi
steps=$(grep -c '^\[[0-9]*/[0-9]*\]' "$log" || true)
echo "build: $name built in $((SECONDS - start)) s ($steps steps; log: $log)"
