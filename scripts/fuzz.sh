#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (into build-fuzz/), writes their seed corpus, adds the BMP Suite
# pictures from ../shared/test-pictures when they are there, and runs each target for FUZZ_SECONDS seconds
# (default 60), several at once where there are several processors. Any finding (a crash, a sanitizer report,
# a failed check) fails the script; the input that caused it is left in build-fuzz/findings/.
# Usage: scripts/fuzz.sh [target...]      e.g. FUZZ_SECONDS=3600 scripts/fuzz.sh fuzz_open_picture
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
build=$here/build-fuzz

# Optimised, but with assertions and debugging information for the reports.
CC=clang CXX=clang++ "$here/scripts/setup.sh" build-fuzz RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DBUILD_FUZZERS=ON -DSANITIZE=ON -DBUILD_GUI=OFF -DBUILD_TESTS=OFF -DBUILD_BENCHMARKS=OFF \
    -DWARNINGS_AS_ERRORS=ON

corpus=$build/corpus
rm -rf "$corpus" "$build/findings"
mkdir -p "$corpus" "$build/findings"
"$build/fuzz/make_fuzz_corpus" "$corpus"
pictures=$here/../shared/test-pictures
if [ -d "$pictures" ]; then
    find "$pictures" -type f -name '*.bmp' -size -1M -exec cp -t "$corpus/fuzz_open_picture" {} +
else
    echo "fuzz: $pictures is not there; fuzzing pictures with the generated seeds only"
fi

targets=("$@")
((${#targets[@]})) || targets=(fuzz_open_picture fuzz_palette_file fuzz_patch fuzz_offset_parser fuzz_history_file
    fuzz_palette_finder)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$here/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Each target's own output (decoders warn about every broken picture they are fed) goes to a log, kept
# only when the target found something; one line a target says how it went. The targets run side by side,
# as many at a time as there are processors (each is one process), so that the whole run takes FUZZ_SECONDS
# for each round of them rather than for each target.
logs=$build/logs
mkdir -p "$logs"
fuzz_target() {
    local target=$1 log=$logs/$1.log start=$SECONDS status=0 runs findings
    mkdir -p "$build/work/$target"
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/findings/$target-" "$build/work/$target" "$corpus/$target" >"$log" 2>&1 ||
        status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    findings=$(find "$build/findings" -name "$target-*" | wc -l)
    if ((status == 0 && findings == 0)); then
        echo "fuzz: $target: ${runs:-?} runs in $((SECONDS - start)) s, no findings"
        rm -f "$log"
    else
        echo "fuzz: $target: ${runs:-?} runs in $((SECONDS - start)) s, FAILED (exit $status, $findings" \
            "inputs in $build/findings/); its output is in $log" >&2
        return 1
    fi
}
at_once=$(nproc)
failed=0
running=()
for target in "${targets[@]}"; do
    if ((${#running[@]} >= at_once)); then
        wait "${running[0]}" || failed=1
        running=("${running[@]:1}")
    fi
    fuzz_target "$target" &
    running+=($!)
done
for job in "${running[@]}"; do
    wait "$job" || failed=1
done
((failed == 0)) || exit 1
