#!/usr/bin/env python3
"""Checks that Windows programs carry their resources: the manifest with its settings (long paths, the
UTF-8 code page, per-monitor DPI awareness, Windows 7 to 11), the version information with the product's
name and version, and an icon at 16 to 256 pixels. Reads the PE file's resource section itself.
Usage: check-resources.py VERSION PROGRAM.exe..."""
import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24

MANIFEST_SETTINGS = {
    "long paths": "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>",
    "the UTF-8 code page": ">UTF-8</activeCodePage>",
    "per-monitor DPI awareness (v2)": ">PerMonitorV2</dpiAwareness>",
    "Windows 7": "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "Windows 8": "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "Windows 8.1": "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "Windows 10 and 11": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}
ICON_SIZES = {16, 24, 32, 48, 64, 256}


def resources(path):
    """{type: {name: bytes}} of the first language of each resource."""
    data = open(path, "rb").read()
    if data[:2] != b"MZ":
        raise ValueError("not a Windows program")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rsrc_rva, rsrc_size = struct.unpack_from("<II", data, directories + 2 * 8)
    if not rsrc_rva:
        return {}
    table = optional + optional_size
    for i in range(sections):
        _, vsize, vaddr, rsize, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
        if vaddr <= rsrc_rva < vaddr + max(vsize, rsize):
            base = raw + rsrc_rva - vaddr
            delta = vaddr - raw
            break
    else:
        raise ValueError("no section holds the resources")

    def entries(offset):
        named, numbered = struct.unpack_from("<12xHH", data, base + offset)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * i)
            yield name & 0x7FFFFFFF, target

    found = {}
    for kind, to_names in entries(0):
        for name, to_languages in entries(to_names & 0x7FFFFFFF):
            _, leaf = next(entries(to_languages & 0x7FFFFFFF))
            rva, size = struct.unpack_from("<II", data, base + leaf)
            found.setdefault(kind, {})[name] = data[rva - delta:rva - delta + size]
    return found


def check(path, version):
    problems = []
    found = resources(path)
    manifests = list(found.get(RT_MANIFEST, {}).values())
    if not manifests:
        problems.append("no manifest")
    else:
        text = manifests[0].decode("utf-8", "replace")
        problems += [f"the manifest does not declare {what}" for what, needle in MANIFEST_SETTINGS.items()
                     if needle not in text]
    versions = list(found.get(RT_VERSION, {}).values())
    if not versions:
        problems.append("no version information")
    else:
        text = versions[0].decode("utf-16-le", "replace")
        for key, value in (("ProductName", "Vortigan Car Graphics"), ("ProductVersion", version),
                           ("FileVersion", version), ("LegalCopyright", "Copyright"),
                           ("FileDescription", "")):
            at = text.find(key)
            if at < 0 or value not in text[at:at + 200]:
                problems.append(f"the version information lacks {key} {value}".rstrip())
    groups = list(found.get(RT_GROUP_ICON, {}).values())
    if not groups:
        problems.append("no icon")
    else:
        group = groups[0]
        count = struct.unpack_from("<H", group, 4)[0]
        sizes = set()
        for i in range(count):
            width, height, _, _, _, _, _, icon = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
            if icon not in found.get(RT_ICON, {}):
                problems.append(f"the icon's picture {icon} is missing")
            sizes.add(width or 256)
        if not ICON_SIZES <= sizes:
            problems.append(f"the icon has sizes {sorted(sizes)}, not {sorted(ICON_SIZES)}")
    return problems


def main():
    if len(sys.argv) < 3:
        raise SystemExit("usage: check-resources.py VERSION PROGRAM.exe...")
    failed = False
    for path in sys.argv[2:]:
        try:
            problems = check(path, sys.argv[1])
        except (OSError, ValueError, struct.error) as error:
            problems = [f"cannot be read: {error}"]
        for problem in problems:
            print(f"check-resources: {path}: {problem}", file=sys.stderr)
        failed = failed or bool(problems)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
