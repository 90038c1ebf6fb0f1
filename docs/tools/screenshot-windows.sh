#!/usr/bin/env bash
# Remakes docs/window-windows.png, docs/history-windows.png and docs/sprite-editor-windows.png: the window of
# the Windows build under Wine, on a virtual X display, with the same demo car and recorded changes as
# screenshots.sh makes for Linux (drawn by its recipe into a synthetic ROM by the Windows command line), in the
# "import colors" palette; then the History dialog from Undo's context menu, and the sprite editor with the
# onion skin.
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
printf 'SEGA MEGA DRIVE ' | dd of="$work/game.bin" bs=1 seek=256 conv=notrunc status=none # a console's header

# Wine's processes keep the display their server started with: the server is stopped, the X server started,
# and only then the first Wine process of the run.
WINEPREFIX=$build/wine-prefix wineserver -k 2>/dev/null || true
Xvfb -displayfd 3 -screen 0 1400x900x24 3>"$work/display" 2>/dev/null &
xvfb=$!
while [[ ! -s $work/display ]]; do sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
cli() { "$run" "$build/app/vortigan-cars-cli.exe" "$@"; }
cli import-sheet 'C:\demo\game.bin' kestrane 'C:\demo\sheet.png' --palette import --strict
# A few more recorded changes for the History dialog, as on Linux.
cli import-sheet 'C:\demo\game.bin' 2 'C:\demo\sheet.png' --palette import --strict
cli fix-checksum 'C:\demo\game.bin'
cli undo 'C:\demo\game.bin'
QT_QPA_PLATFORM=windows WINE_RUN_SECONDS=120 "$run" "$build/app/vortigan-cars.exe" 'C:\demo\game.bin' &
app=$!
source "$here/docs/tools/screenshot-steps.sh"
id=$(window_named "Vortigan \[SMD\]")
sleep 2
xdotool mousemove --window "$id" 329 112 click 1 # palette: import colors
sleep 1
import -window "$id" "$here/docs/window-windows.png"
history_and_sprite_editor "$id" "$here/docs/history-windows.png" "$here/docs/sprite-editor-windows.png"
echo "screenshots: docs/window-windows.png, docs/history-windows.png and docs/sprite-editor-windows.png"
