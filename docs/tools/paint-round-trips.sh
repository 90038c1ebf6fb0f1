#!/usr/bin/env bash
# Counts the sheets that come back byte for byte after a paint program opened and saved them with no edit:
# every palette the command line offers, sheets saved as PNG and BMP, each stored again by ImageMagick and
# Pillow in the ways they offer (as they are, as RGB, with alpha, as BMP, their own palette), and by GIMP in
# batch mode when it is installed. A ROM of random bytes, so that every index appears in every sheet.
# Needs: imagemagick, python3-pil (gimp optional), and the command line built in build/ (or CLI=...).
# Usage: docs/tools/paint-round-trips.sh [CARS]   (CARS: how many car slots to use, 1-6, default 2)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
cli=${CLI:-$here/build/app/vortigan-cars-cli}
cars=${1:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

head -c $((4 * 1024 * 1024)) /dev/urandom >"$work/game.bin"

# Each storing way: a name and a command that reads $1 and writes $2 (the extension of $2 is the way's own).
ways=(
    "magick-as-is png" "magick-png24 png" "magick-png32 png" "magick-bmp bmp" "magick-bmp3 bmp"
    "pillow-as-is png" "pillow-rgb png" "pillow-rgba png" "pillow-bmp bmp" "pillow-adaptive png"
)
if command -v gimp >/dev/null; then
    ways+=("gimp-as-is png" "gimp-alpha png" "gimp-rgb png" "gimp-bmp bmp")
fi

store() { # way in out
    case $1 in
    magick-as-is) convert "$2" "$3" ;;
    magick-png24) convert "$2" "PNG24:$3" ;;
    magick-png32) convert "$2" -alpha set "PNG32:$3" ;;
    magick-bmp) convert "$2" "$3" ;;
    magick-bmp3) convert "$2" "BMP3:$3" ;;
    pillow-*)
        /usr/bin/python3 - "$1" "$2" "$3" <<'PY'
import sys
from PIL import Image
way, source, target = sys.argv[1:]
picture = Image.open(source)
if way == "pillow-rgb":
    picture = picture.convert("RGB")
elif way == "pillow-rgba":
    picture = picture.convert("RGBA")
elif way == "pillow-adaptive":
    picture = picture.convert("RGB").convert("P", palette=Image.ADAPTIVE, colors=16)
elif way == "pillow-bmp":
    picture = picture.convert("RGB")
picture.save(target)
PY
        ;;
    gimp-*)
        local ops="" type=""
        [[ $1 == gimp-alpha ]] && ops="(gimp-layer-add-alpha layer)"
        # Converting a picture that is RGB already fails: only an indexed one is converted.
        [[ $1 == gimp-rgb ]] && type="(if (= (car (gimp-image-base-type image)) INDEXED) (gimp-image-convert-rgb image))"
        gimp -i -d -f -b "(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"$2\" \"$2\")))
                                  (layer (car (gimp-image-get-active-layer image))))
                             $type $ops
                             (gimp-file-save RUN-NONINTERACTIVE image (car (gimp-image-get-active-layer image))
                                             \"$3\" \"$3\")
                             (gimp-image-delete image))" -b "(gimp-quit 0)" >/dev/null 2>&1
        ;;
    esac
}

total=0 same=0
declare -A failed
for palette in black blue red green yellow import; do
    for ((car = 1; car <= cars; car++)); do
        for saved in png bmp; do
            "$cli" export-sheet "$work/game.bin" "$car" "$work/sheet.$saved" --palette "$palette" 2>/dev/null
            for way in "${ways[@]}"; do
                read -r name extension <<<"$way"
                rm -f "$work/stored.png" "$work/stored.bmp"
                store "$name" "$work/sheet.$saved" "$work/stored.$extension" || true
                cp "$work/game.bin" "$work/copy.bin"
                total=$((total + 1))
                if [[ -s $work/stored.$extension ]] &&
                    "$cli" import-sheet "$work/copy.bin" "$car" "$work/stored.$extension" --palette "$palette" \
                        >/dev/null 2>&1 && cmp -s "$work/copy.bin" "$work/game.bin"; then
                    same=$((same + 1))
                else
                    failed[$name]=$((${failed[$name]:-0} + 1))
                fi
            done
        done
    done
done
echo "$same of $total round trips byte for byte"
for name in "${!failed[@]}"; do
    echo "  $name: ${failed[$name]} changed"
done
