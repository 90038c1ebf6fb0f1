#!/usr/bin/env bash
# Installs the Debian packages named as arguments that are not installed yet, with apt-get (through sudo when
# not run as root). Does nothing when every one is there. Without root and without sudo it says what to run.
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
if "${sudo[@]}" apt-get update -q >"$log" 2>&1 &&
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >>"$log" 2>&1; then
    echo "install-packages: $(grep -c '^Setting up ' "$log") packages installed (log: $log)" >&2
else
    tail -n 20 "$log" >&2
    echo "install-packages: apt-get failed; its whole output is in $log" >&2
    exit 1
fi
