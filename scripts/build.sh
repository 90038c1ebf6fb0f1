#!/usr/bin/env bash
# Configures (the first time) and builds one tree with CMake and Ninja, its output in <build-dir>.log. Says
# what it does as it starts; on a terminal shows the build's progress ([n/N]) on one line that it updates;
# ends with one line: what was built, or why it failed (with the end of the log).
# Usage: scripts/build.sh <build-dir> [cmake arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$1
shift
log=$build.log
name=$(basename "$build")
start=$SECONDS

fail() {
    echo "build: $*" >&2
    exit 1
}

# A tree or log that an earlier run as another user (root, say) left cannot be written: the build would fail
# half way, or not at all and leave the program it holds from before. Said before anything starts.
owner() { stat -c %U "$1" 2>/dev/null || echo "another user"; }
refuse_unwritable() {
    fail "cannot write $1: it belongs to $(owner "$1"), who ran this before. Remove the tree as that user" \
        "(for root: sudo rm -rf '$build' '$log') or build as that user, then run this again."
}
mkdir -p "$(dirname "$build")" 2>/dev/null || fail "cannot create the folder $(dirname "$build")"
[ -w "$(dirname "$build")" ] || [ -e "$build" ] || refuse_unwritable "$(dirname "$build")"
if [ -e "$log" ] && [ ! -w "$log" ]; then refuse_unwritable "$log"; fi
if [ -e "$build" ]; then
    unwritable=$(find "$build" ! -writable -print -quit 2>/dev/null || true)
    [ -z "$unwritable" ] || refuse_unwritable "$unwritable"
fi
touch "$log" 2>/dev/null || fail "cannot write the log $log"

if [ -f "$build/build.ninja" ]; then
    echo "build: bringing $name up to date..." >&2
else
    echo "build: configuring and building $name (the first time takes about 2 to 15 minutes, by the" \
        "machine and what else it is doing)..." >&2
fi

run_build() { cmake -S "$here" -B "$build" -G Ninja "$@" && cmake --build "$build"; }

# Ninja's "[n/N] Building ..." lines, shown over each other on one line.
show_progress() {
    local line shown=
    while IFS= read -r line; do
        if [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\ (.*)$ ]]; then
            printf '\r\033[Kbuild: [%s/%s] %.60s' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" \
                "${BASH_REMATCH[3]}" >&2
            shown=1
        fi
    done
    [ -z "$shown" ] || printf '\r\033[K' >&2
}

# The status is taken as a value: a redirection that fails inside an if's condition is not seen as failure.
set +e
if [ -t 2 ]; then
    run_build "$@" 2>&1 | tee "$log" | show_progress
    status=${PIPESTATUS[0]}
else
    run_build "$@" >"$log" 2>&1
    status=$?
fi
set -e
if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "build: $name failed; the whole output is in $log" >&2
    exit 1
fi
steps=$(grep -c '^\[[0-9]*/[0-9]*\]' "$log" || true)
echo "build: $name built in $((SECONDS - start)) s ($steps steps; log: $log)"
