# Runs a build's tests with CTest, its output in BUILD_DIR/tests.log, and says in one line how it went; then
# lists each skipped test with the reason it gave (GoogleTest prints it under "Skipped"). On a failure the
# failing tests' output is shown as well; where CTest runs a failed test again, one that then passed is named.
# Sourced, not run. Usage: run_tests BUILD_DIR [CTEST ARGUMENTS...]
run_tests() {
    local build=$1 log=$1/tests.log start=$SECONDS status=0
    shift
    ctest --test-dir "$build" --output-on-failure "$@" >"$log" 2>&1 || status=$?
    local summary
    summary=$(grep -E '^[0-9]+% tests passed' "$log" || echo "CTest did not finish")
    if ((status != 0)); then
        # Everything but the lines of tests that started and passed.
        grep -vE '^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed ' "$log" >&2 || true
        echo "tests: $(basename "$build"): $summary, in $((SECONDS - start)) s (log: $log)" >&2
        return "$status"
    fi
    local skipped
    skipped=$(skipped_reasons "$build")
    echo "tests: $(basename "$build"): $summary, $(grep -c . <<<"$skipped" || true) skipped," \
        "in $((SECONDS - start)) s (log: $log)"
    [[ -z $skipped ]] || echo "$skipped"
    # Where CTest was asked to run a failed test again (--repeat until-pass:N), those that passed only then.
    grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*(Failed|Timeout|Exception)' "$log" |
        sed -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .*/  passed only when run again: \1 (its first run is in the log)/' ||
        true
}

skipped_reasons() {
    awk '/^[0-9]+\/[0-9]+ Test: /{name=$3; reason=""}
         take {reason=$0; take=0}
         /: Skipped$/{take=1}
         /^\[  SKIPPED \] /{if (name != "") print "  skipped " name ": " (reason == "" ? "(no reason given)" : reason); name=""}' \
        "$1/Testing/Temporary/LastTest.log"
}
