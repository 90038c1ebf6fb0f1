#!/usr/bin/env bash
# Installs the Debian packages named as arguments that are not installed yet, with apt-get (through sudo when
# not run as root). Does nothing when every one is there. Without root and without sudo it says what to run.
# Says each step as it starts (updating the lists, then how many packages with what they need and how much
# disk), since together they take minutes.
set -euo pipefail
missing=()
for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        {
            echo "These Debian packages are needed and not installed: ${missing[*]}"
            echo "This system has no sudo. Install them as root, for example:"
            echo "  su -c 'apt-get update && apt-get install --no-install-recommends ${missing[*]}'"
            echo "then run this command again."
        } >&2
        exit 1
    fi
    sudo=(sudo)
    echo "Installing ${#missing[@]} Debian packages with sudo: ${missing[*]}" >&2
fi
log=$(mktemp /tmp/vortigan-apt.XXXXXX.log)
export DEBIAN_FRONTEND=noninteractive
# What apt would do, in numbers: "N newly installed" and the disk space, from its summary (it then stops).
announce_install() {
    local summary count space
    summary=$("${sudo[@]}" env LC_ALL=C apt-get install --assume-no --no-install-recommends "${missing[@]}" \
        2>/dev/null || true)
    count=$(sed -n 's/^[0-9]* upgraded, \([0-9]*\) newly installed.*/\1/p' <<<"$summary")
    space=$(sed -n 's/^After this operation, \(.*\) of additional disk space will be used\./\1/p' <<<"$summary")
    echo "install-packages: installing ${count:-${#missing[@]}} Debian packages${space:+ ($space of disk)};" \
        "this takes a few minutes..." >&2
}
echo "install-packages: ${#missing[@]} of the packages needed are missing; updating apt's package lists..." >&2
if "${sudo[@]}" apt-get update -q >"$log" 2>&1 && announce_install &&
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >>"$log" 2>&1; then
    echo "install-packages: $(grep -c '^Setting up ' "$log") packages installed (log: $log)" >&2
else
    tail -n 20 "$log" >&2
    echo "install-packages: apt-get failed; its whole output is in $log" >&2
    exit 1
fi
