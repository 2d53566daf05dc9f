#!/usr/bin/env python3
"""pluginst.inf as the readers of an installer see it: the files scripts/pluginst.sh writes for the
two Total Commander archives, read by an 8-bit reader (bytes, lines, [section], key=value) and,
given the probe, by Windows' ANSI and Unicode ini readers (GetPrivateProfileStringA and W).

Every reader must find [plugininstall] with type, file, defaultdir, version and the English
description byte for byte; these are plain ASCII. Every other language's description is UTF-8:
the 8-bit reader's bytes are its text in UTF-8, and the Unicode reader, which knows the file's
mark, gives the text itself.

Usage: check-pluginst.py SOURCE_DIR [PROBE [EMULATOR]]
"""
import os
import subprocess
import sys
import tempfile

src = sys.argv[1]
probe = sys.argv[2] if len(sys.argv) > 2 and sys.argv[2] else None
emulator = sys.argv[3].split() if len(sys.argv) > 3 and sys.argv[3] else []
failures = []


def fail(what):
    failures.append(what)


def eight_bit(raw):
    """The sections of an ini file read byte by byte, as a reader that knows no encoding does."""
    sections, current = {}, None
    for line in raw.split(b"\r\n"):
        if line.startswith(b"[") and b"]" in line:
            current = line[1:line.index(b"]")].lower()
            sections.setdefault(current, {})
        elif current is not None and b"=" in line:
            key, value = line.split(b"=", 1)
            sections[current].setdefault(key.lower(), value)
    return sections


def probe_read(path, keys):
    win = "Z:" + os.path.abspath(path).replace("/", "\\")
    run = subprocess.run(emulator + [probe, win, "plugininstall"] + keys, capture_output=True, timeout=120)
    if run.returncode != 0:
        fail(f"ini_probe failed: {run.stderr.decode(errors='replace')}")
        return {}
    got = {}
    for line in run.stdout.decode("ascii").splitlines():
        reader, rest = line.split(" ", 1)
        key, value = rest.split("=", 1)
        got[(reader, key)] = None if value == "-" else bytes.fromhex(value)
    return got


with tempfile.TemporaryDirectory() as tmp:
    with open(os.path.join(src, "VERSION")) as f:
        version = f.readline().strip()
    for role, kind in (("content", "wdx"), ("lister", "wlx")):
        path = os.path.join(tmp, f"{role}.inf")
        subprocess.run(["bash", "-c", f'set -eu; cd "$1"; version="$2"; . scripts/pluginst.sh; '
                                      f'write_pluginst "$3" {kind} Corvina.{kind} {role}', "-", src, version, path],
                       check=True)
        with open(path, "rb") as f:
            raw = f.read()
        what = f"{role} pluginst.inf"
        if not raw.startswith(b"\xef\xbb\xbf"):
            fail(f"{what}: no UTF-8 mark")
        lines = raw.split(b"\r\n")
        if b"=" in lines[0] or lines[0][3:].startswith(b"["):
            fail(f"{what}: the first line (with the mark) is not a comment: {lines[0]!r}")
        # What the archive's files are, and the English description: ASCII for every reader.
        want = {b"type": kind.encode(), b"file": f"Corvina.{kind}".encode(), b"defaultdir": b"..\\Corvina",
                b"version": version.encode()}
        sections = eight_bit(raw)
        section = sections.get(b"plugininstall")
        if section is None:
            fail(f"{what}: the 8-bit reader finds no [plugininstall] (sections {list(sections)})")
            continue
        for key, value in want.items():
            if section.get(key) != value:
                fail(f"{what}: the 8-bit reader's {key.decode()} is {section.get(key)!r}, wanted {value!r}")
        descriptions = {k.decode(): v for k, v in section.items() if k.startswith(b"description")}
        english = descriptions.get("description", b"")
        if not english.startswith(f"Corvina {version}: ".encode()) or any(b >= 0x80 for b in english):
            fail(f"{what}: the English description is not ASCII text of this version: {english[:60]!r}")
        for line in lines[1:]:
            if b"=" in line and (any(b >= 0x80 for b in line.split(b"=", 1)[0])):
                fail(f"{what}: a key that is not ASCII: {line[:40]!r}")
        if len(descriptions) < 25:
            fail(f"{what}: {len(descriptions)} descriptions")
        texts = {}
        for key, value in descriptions.items():
            try:
                texts[key] = value.decode("utf-8")
            except UnicodeDecodeError:
                fail(f"{what}: {key} is not UTF-8")
                continue
            if f"Corvina {version}" not in texts[key]:
                fail(f"{what}: {key} lacks the version")
        if not probe:
            continue
        keys = list(want_k.decode() for want_k in want) + sorted(texts)
        got = probe_read(path, keys)
        for reader in ("A", "W"):
            names = (got.get((reader, "[SECTIONS]")) or b"").split(b"|")
            if b"plugininstall" not in [n.lower() for n in names]:
                fail(f"{what}: GetPrivateProfile{reader} sees the sections {names}")
            for key, value in list(want.items()) + [(b"description", english)]:
                if got.get((reader, key.decode())) != value:
                    fail(f"{what}: GetPrivateProfileString{reader} {key.decode()} is {got.get((reader, key.decode()))!r}")
            for key, text in texts.items():
                value = got.get((reader, key))
                if value is None or value == b"":
                    fail(f"{what}: GetPrivateProfileString{reader} finds no {key}")
                elif reader == "W" and value.decode("utf-8") != text:
                    fail(f"{what}: GetPrivateProfileStringW {key} is {value.decode('utf-8')[:40]!r}, wanted {text[:40]!r}")

for f in failures:
    print("FAIL: " + f)
print(f"pluginst.inf read {'with the 8-bit reader and Windows ini readers' if probe else 'with the 8-bit reader'}")
sys.exit(1 if failures else 0)
