#!/usr/bin/env bash
# Checks a Windows zip as a user gets it: unpacked into an empty folder and run under Wine with nothing else
# to find DLLs or plugins in. The command line answers --version; export-all then import-all of every car
# gives the ROM back byte for byte; the window starts on the windows platform (an X server in DISPLAY),
# draws itself and quits. Both programs carry their manifest, version information and icon, and README.txt is
# the one written for Windows. Prints how long each took.
# Usage: scripts/windows/check-zip.sh BUILD ZIP
set -euo pipefail
build=$(cd "$1" && pwd)
zip=$2
run="$build/wine-run.sh"
export WINE_RUN_ALONE=1 WINE_RUN_SECONDS=120
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work/unpacked"
folder=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d)
cli=$folder/vortigan-cars-cli.exe
fail() {
    echo "check-zip: $*" >&2
    exit 1
}
seconds() { # the time since $1 (an EPOCHREALTIME) in seconds, to a hundredth
    awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }'
}

# What Explorer and Windows read from the programs themselves, and the README written for Windows users.
here=$(cd "$(dirname "$0")/../.." && pwd)
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
python3 "$here/scripts/windows/check-resources.py" "$project_version" "$cli" "$folder/vortigan-cars.exe" ||
    fail "the programs lack resources (above)"
cmp -s <(tr -d '\r' <"$folder/README.txt") "$here/scripts/windows/README.txt" ||
    fail "README.txt is not scripts/windows/README.txt"
grep -q $'\r$' "$folder/README.txt" || fail "README.txt has no CR LF line ends"

start=$EPOCHREALTIME
version=$("$run" "$cli" --version 2>&1 | tr -d '\r')
[[ $version == "vortigan-cars-cli "* ]] || fail "vortigan-cars-cli.exe --version said '$version'"
version_time=$(seconds "$start")

# A ROM of arbitrary bytes: every car's block goes out as a picture sheet and comes back unchanged.
head -c $((2 * 1024 * 1024)) /dev/urandom >"$work/game.bin"
cp "$work/game.bin" "$work/original.bin"
start=$EPOCHREALTIME
"$run" "$cli" export-all "$work/game.bin" "$work/sheets" >"$work/export.log" 2>&1 ||
    fail "export-all failed: $(tr -d '\r' <"$work/export.log")"
sheets=$(find "$work/sheets" -type f | wc -l)
"$run" "$cli" import-all "$work/game.bin" "$work/sheets" >"$work/import.log" 2>&1 ||
    fail "import-all failed: $(tr -d '\r' <"$work/import.log")"
cmp -s "$work/game.bin" "$work/original.bin" || fail "the ROM changed in an export-all / import-all round trip"
round_trip_time=$(seconds "$start")

start=$EPOCHREALTIME
checked=$(QT_QPA_PLATFORM=windows "$run" "$folder/vortigan-cars.exe" --check 2>&1 | tr -d '\r') ||
    fail "the window did not start: $checked"
[[ $checked == *"the window opened"* ]] || fail "the window did not say it started: '$checked'"
window_time=$(seconds "$start")

echo "windows: the zip checked alone under Wine: --version in $version_time s, export-all and import-all" \
    "of $sheets files in $round_trip_time s (the ROM unchanged), the window up and drawn in $window_time s"
