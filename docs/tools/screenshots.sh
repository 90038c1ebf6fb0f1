#!/usr/bin/env bash
# Remakes the README's screenshots of the window: draws a demo car (45 rotations, in the "import colors"
# palette) into a synthetic ROM with the command line, starts the window on a virtual X display, chooses the
# palette and takes docs/window.png, then turns the animation on and takes docs/animating.png; then turns it
# off, opens the sprite editor on the preview with the onion skin and takes docs/sprite-editor.png, then
# opens the History dialog from Undo's context menu and takes docs/history.png. The demo
# car's rotation is saved as docs/rotation.gif with export-animation.
# Needs: xvfb, imagemagick, xdotool, python3-pil, and the programs built by scripts/run.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
cli=$here/build-run/app/vortigan-cars-cli
window=$here/build-run/app/vortigan-cars
work=/tmp/vortigan-demo # shown in the window, so a short plain name
rm -rf "$work"
mkdir "$work"
trap 'kill "${xvfb:-}" "${app:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

/usr/bin/python3 - "$work/sheet.png" <<'PY'
import sys
from PIL import Image, ImageDraw
# Colours of the "import colors" palette: ground, body, dark body, windows, wheels.
ground, body, shade, glass, wheel = (0, 146, 0), (255, 0, 0), (73, 0, 0), (219, 219, 219), (0, 0, 0)
car = Image.new("RGB", (48, 48), ground)
d = ImageDraw.Draw(car)
for x in (11, 33):
    for y in (10, 31):
        d.rectangle([x, y, x + 3, y + 6], fill=wheel)
d.rectangle([15, 6, 32, 41], fill=shade)
d.rectangle([16, 7, 31, 40], fill=body)
d.rectangle([18, 14, 29, 19], fill=glass)
d.rectangle([18, 32, 29, 36], fill=(146, 146, 146))
sheet = Image.new("RGB", (432, 240), ground)
for i in range(45):
    # 15 degrees a sprite, nearest neighbour so that only palette colours appear
    turned = car.rotate(-15 * (i % 24), resample=Image.NEAREST, fillcolor=ground)
    sheet.paste(turned, (48 * (i % 9), 48 * (i // 9)))
sheet.save(sys.argv[1])
PY
head -c 1302016 /dev/zero >"$work/game.bin"
printf 'SEGA MEGA DRIVE ' | dd of="$work/game.bin" bs=1 seek=256 conv=notrunc status=none # a console's header
"$cli" import-sheet "$work/game.bin" kestrane "$work/sheet.png" --palette import --strict
# A few more recorded changes for the History dialog: the car in a second slot, a checksum fixed and undone.
"$cli" import-sheet "$work/game.bin" 2 "$work/sheet.png" --palette import --strict
"$cli" fix-checksum "$work/game.bin"
"$cli" undo "$work/game.bin"
# The rotation as Save Animation writes it, at twice the size, for the README.
"$cli" export-animation "$work/game.bin" kestrane "$here/docs/rotation.gif" --palette import --scale 2

source "$here/docs/tools/screenshot-steps.sh"

Xvfb -displayfd 3 -screen 0 1400x900x24 3>"$work/display" 2>/dev/null &
xvfb=$!
while [[ ! -s $work/display ]]; do sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
"$window" -platform xcb "$work/game.bin" &
app=$!
id=$(window_named "Vortigan \[SMD\]")
sleep 1
xdotool mousemove --window "$id" 329 112 click 1 # palette: import colors
sleep 0.5
import -window "$id" "$here/docs/window.png"
xdotool mousemove --window "$id" 163 286 click 1 # Animation: on
sleep 0.7
import -window "$id" "$here/docs/animating.png"
xdotool mousemove --window "$id" 128 286 click 1 # Animation: off
sleep 0.5
history_and_sprite_editor "$id" "$here/docs/history.png" "$here/docs/sprite-editor.png"
echo "screenshots: docs/window.png, docs/animating.png, docs/sprite-editor.png and docs/history.png"
