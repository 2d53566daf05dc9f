#!/usr/bin/env python3
"""Reads the version resource of a Windows module (a PE file) without Windows: the fixed part's
file and product versions and the StringFileInfo values.

Usage: pe_version.py MODULE [EXPECTED_VERSION]
  prints "FileVersion=..." lines; with EXPECTED_VERSION (MAJOR.MINOR.PATCH) checks that the fixed
  versions are MAJOR,MINOR,PATCH,0 and that FileVersion and ProductVersion say the same; exit 1
  on any difference.
"""
import struct
import sys

RT_VERSION = 16


def sections(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    count = struct.unpack_from("<H", data, pe + 6)[0]
    opt_size = struct.unpack_from("<H", data, pe + 20)[0]
    opt = pe + 24
    magic = struct.unpack_from("<H", data, opt)[0]
    dirs = opt + (96 if magic == 0x10B else 112)
    rsrc_rva = struct.unpack_from("<I", data, dirs + 2 * 8)[0]
    table = opt + opt_size
    out = []
    for i in range(count):
        vsize, va, rsize, raw = struct.unpack_from("<IIII", data, table + i * 40 + 8)
        out.append((va, max(vsize, rsize), raw))
    return rsrc_rva, out


def rva_to_offset(rva, secs):
    for va, size, raw in secs:
        if va <= rva < va + size:
            return raw + rva - va
    raise ValueError("RVA outside every section")


def version_blob(data):
    rsrc_rva, secs = sections(data)
    if rsrc_rva == 0:
        raise ValueError("no resources")
    base = rva_to_offset(rsrc_rva, secs)

    def entries(off):
        named, ids = struct.unpack_from("<HH", data, off + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, off + 16 + i * 8)
            yield name, target

    for name, target in entries(base):
        if name == RT_VERSION and target & 0x80000000:
            level2 = base + (target & 0x7FFFFFFF)
            for _, t2 in entries(level2):
                level3 = base + (t2 & 0x7FFFFFFF)
                for _, leaf in entries(level3):
                    rva, size = struct.unpack_from("<II", data, base + leaf)
                    off = rva_to_offset(rva, secs)
                    return data[off:off + size]
    raise ValueError("no version resource")


def parse_block(blob, off):
    """(key, value bytes, children, end) of the VERSIONINFO block at off."""
    length, value_len, kind = struct.unpack_from("<HHH", blob, off)
    end = off + length
    p = off + 6
    key_end = p
    while blob[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = blob[p:key_end].decode("utf-16-le")
    p = (key_end + 2 + 3) & ~3
    value_size = value_len * 2 if kind == 1 else value_len
    value = blob[p:p + value_size]
    p = (p + value_size + 3) & ~3
    children = []
    while p < end:
        child = parse_block(blob, p)
        children.append(child)
        p = (child[3] + 3) & ~3
    return key, value, children, end


def read(path):
    with open(path, "rb") as f:
        blob = version_blob(f.read())
    key, value, children, _ = parse_block(blob, 0)
    if key != "VS_VERSION_INFO":
        raise ValueError("unexpected root " + key)
    sig, _, fms, fls, pms, pls = struct.unpack_from("<IIIIII", value, 0)
    if sig != 0xFEEF04BD:
        raise ValueError("bad VS_FIXEDFILEINFO signature")
    fixed = {"file": (fms >> 16, fms & 0xFFFF, fls >> 16, fls & 0xFFFF),
             "product": (pms >> 16, pms & 0xFFFF, pls >> 16, pls & 0xFFFF)}
    strings = {}
    for ckey, _, table_list, _ in children:
        if ckey == "StringFileInfo":
            for _, _, items, _ in table_list:
                for skey, svalue, _, _ in items:
                    strings[skey] = svalue.decode("utf-16-le").rstrip("\0")
    return fixed, strings


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    fixed, strings = read(sys.argv[1])
    for k, v in sorted(strings.items()):
        print(f"{k}={v}")
    print("FixedFileVersion=" + ",".join(map(str, fixed["file"])))
    if len(sys.argv) == 2:
        return 0
    want = sys.argv[2]
    numbers = tuple(int(x) for x in want.split(".")) + (0,)
    problems = []
    for part in ("file", "product"):
        if fixed[part] != numbers:
            problems.append(f"fixed {part} version {fixed[part]} is not {numbers}")
    for k in ("FileVersion", "ProductVersion"):
        if strings.get(k) != want:
            problems.append(f"{k} is {strings.get(k)!r}, not {want!r}")
    for p in problems:
        print("FAIL: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
