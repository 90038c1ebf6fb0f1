#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test twice: in a normal build, and in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer; then fuzzes each file reader for a bounded time.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

source "$here/scripts/run-tests.sh"

"$here/scripts/setup.sh" build Release -DWARNINGS_AS_ERRORS=ON
run_tests "$here/build" -j "$jobs"

"$here/scripts/setup.sh" build-asan Debug -DWARNINGS_AS_ERRORS=ON -DSANITIZE=ON -DBUILD_BENCHMARKS=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$here/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_tests "$here/build-asan" -j "$jobs"

# Each fuzz target for a bounded time (FUZZ_SECONDS, a minute by default); any finding fails the run.
FUZZ_SECONDS=${FUZZ_SECONDS:-60} "$here/scripts/fuzz.sh"
