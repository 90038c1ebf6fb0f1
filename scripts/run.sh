#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the program.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" build Release
exec "$here/build/vortigan-cars" "$@"
