#!/usr/bin/env bash
# Makes BUILD/NAME.zip from a Windows build: one folder NAME holding the two programs, every DLL they need
# that Windows does not have (read from the import tables of the programs, the plugins and each DLL in turn),
# Qt's windows platform plugin and the image format plugins for the pictures the program reads, the README
# and the licence as text files. Programs and DLLs are stripped of their symbols.
# Usage: scripts/windows/make-zip.sh BUILD SDK NAME
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
sdk=$2
name=$3
mingw=x86_64-w64-mingw32
stage=$build/zip/$name
rm -rf "$build/zip" "$build/$name.zip"
mkdir -p "$stage/platforms" "$stage/imageformats"

cp "$build/app/vortigan-cars.exe" "$build/app/vortigan-cars-cli.exe" "$stage/"
cp "$sdk/qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
# PNG and BMP are built into Qt6Gui; GIF and ICO come as plugins. JPEG is left out on purpose: the program
# refuses lossy pictures, and without the plugin such a file is simply not a picture it can read.
cp "$sdk/qt/plugins/imageformats/qgif.dll" "$sdk/qt/plugins/imageformats/qico.dll" "$stage/imageformats/"

# Where the DLLs a program imports come from: Qt's, then the compiler's runtime (libstdc++, libgcc), then
# the MinGW sysroot's (winpthread). A DLL found in none of them must be one of Windows' own, which Wine
# provides too; anything else stops the packing.
compiler=$mingw-g++-posix
search=("$sdk/qt/bin" "$(dirname "$($compiler -print-file-name=libstdc++-6.dll)")"
        "$(dirname "$($compiler -print-file-name=libwinpthread-1.dll)")")
windows_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows

find_dll() {
    local folder found
    for folder in "${search[@]}"; do
        found=$(find "$folder" -maxdepth 1 -iname "$1" -print -quit)
        [[ -n $found ]] && {
            echo "$found"
            return
        }
    done
    return 0
}

declare -A seen=()
system=()
queue=("$stage"/*.exe "$stage"/platforms/*.dll "$stage"/imageformats/*.dll)
while ((${#queue[@]})); do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r dll; do
        key=${dll,,}
        [[ -n ${seen[$key]:-} ]] && continue
        seen[$key]=1
        source_dll=$(find_dll "$dll")
        if [[ -n $source_dll ]]; then
            cp "$source_dll" "$stage/"
            queue+=("$stage/$(basename "$source_dll")")
        elif [[ $key == api-ms-win-* || $key == ext-ms-* ]] ||
            [[ -n $(find "$windows_dlls" -maxdepth 1 -iname "$dll" -print -quit) ]]; then
            # api-ms-win-*: names of Windows' API sets, which the system resolves itself.
            system+=("$dll")
        else
            echo "make-zip: $(basename "$file") needs $dll, which is neither in the SDK, nor the" \
                "compiler's, nor one of Windows' own" >&2
            exit 1
        fi
    done < <($mingw-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done
$mingw-strip --strip-unneeded "$stage"/*.exe "$stage"/*.dll "$stage"/*/*.dll

# Text files as Windows' Notepad shows them, with CR LF line ends.
sed 's/$/\r/' "$here/scripts/windows/README.txt" >"$stage/README.txt" # written for Windows users
sed 's/$/\r/' "$here/LICENSE" >"$stage/LICENSE.txt"

(cd "$build/zip" && zip -q -9 -r -X "$build/$name.zip" "$name")
shipped=$(cd "$stage" && find . -name '*.dll' | sed 's|^\./||' | sort | tr '\n' ' ')
echo "windows: $build/$name.zip: $(($(stat -c %s "$build/$name.zip") / 1024)) KiB" \
    "(unpacked $(du -sk "$stage" | cut -f1) KiB); DLLs: ${shipped% }; ${#system[@]} of Windows' own"
