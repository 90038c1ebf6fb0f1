#!/usr/bin/env bash
# Remakes docs/window-windows.png: the window of the Windows build under Wine, on a virtual X display, with the
# same demo car as docs/window.png (drawn by screenshots.sh's recipe into a synthetic ROM by the Windows
# command line), in the "import colors" palette.
# Needs: a Windows build made by scripts/windows.sh, xvfb, imagemagick, xdotool, python3-pil.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$here/build-windows
run=$build/wine-run.sh
work=$build/wine-prefix/drive_c/demo # shown in the window as C:/demo/game.bin
rm -rf "$work"
mkdir -p "$work"
trap 'kill "${app:-}" 2>/dev/null; WINEPREFIX=$build/wine-prefix wineserver -k 2>/dev/null; kill "${xvfb:-}" 2>/dev/null; rm -rf "$work"' EXIT

# The demo car of screenshots.sh, drawn by the same lines.
sed -n '/^\/usr\/bin\/python3 - /,/^PY$/p' "$here/docs/tools/screenshots.sh" | sed '1s/.*/\/usr\/bin\/python3 - "$work\/sheet.png" <<'"'"'PY'"'"'/' >"$work/draw.sh"
work=$work bash "$work/draw.sh"
head -c 1302016 /dev/zero >"$work/game.bin"

# Wine's processes keep the display their server started with: the server is stopped, the X server started,
# and only then the first Wine process of the run.
WINEPREFIX=$build/wine-prefix wineserver -k 2>/dev/null || true
Xvfb -displayfd 3 -screen 0 640x480x24 3>"$work/display" 2>/dev/null &
xvfb=$!
while [[ ! -s $work/display ]]; do sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
"$run" "$build/app/vortigan-cars-cli.exe" import-sheet 'C:\demo\game.bin' kestrane 'C:\demo\sheet.png' \
    --palette import --strict
QT_QPA_PLATFORM=windows WINE_RUN_SECONDS=120 "$run" "$build/app/vortigan-cars.exe" 'C:\demo\game.bin' &
app=$!
id=""
while [[ -z $id ]]; do
    sleep 0.5
    id=$(xdotool search --name "Vortigan \[SMD\]" | head -n 1 || true)
done
sleep 2
xdotool mousemove --window "$id" 329 112 click 1 # palette: import colors
sleep 1
import -window "$id" "$here/docs/window-windows.png"
echo "screenshot: docs/window-windows.png"
