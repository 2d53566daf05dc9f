#!/usr/bin/env python3
"""Runs every example of the user guide through corvina.

A fenced block whose info string names a file ("```xml file=columns.xml") is saved under that
name in a scratch folder that also holds the media fixtures. In a "```console" block every line
starting with "$ " is a command, run there by bash with `corvina` standing for the tool under
test; the lines after it, up to the next command, are what it must print (blanks and tabs
compare as one space, trailing ones are ignored). Files are saved in the order of the guide, so an
example sees the files named above it.

Usage: check-guide.py SOURCE_DIR TOOL [EMULATOR]
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(\S*)(.*)$")


def blocks(text):
    """(info, attributes, lines, line number) of every fenced block."""
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if m and m.group(1):
            start = i + 1
            j = start
            while j < len(lines) and lines[j].rstrip() != "```":
                j += 1
            attrs = dict(re.findall(r"(\w+)=(\S+)", m.group(2)))
            yield m.group(1), attrs, lines[start:j], start
            i = j + 1
        else:
            i += 1


def norm(lines):
    out = [re.sub(r"[ \t]+", " ", l.rstrip("\r").rstrip()) for l in lines]
    while out and out[-1] == "":
        out.pop()
    return out


def main():
    src, tool = sys.argv[1], os.path.abspath(sys.argv[2])
    emulator = sys.argv[3] if len(sys.argv) > 3 else ""
    guide = os.path.join(src, "docs", "guide.md")
    with open(guide, encoding="utf-8") as f:
        text = f.read()
    failures = commands = 0
    with tempfile.TemporaryDirectory() as work:
        media = os.path.join(src, "fixtures", "media")
        for name in os.listdir(media):
            if os.path.isfile(os.path.join(media, name)):
                shutil.copy(os.path.join(media, name), work)
                # Media files as a user has them: written long ago. (The cache does not trust a row of
                # a file written moments before, which may still be being written.)
                os.utime(os.path.join(work, name), (1577836800, 1577836800))
        shim = f"corvina() {{ {emulator} {shlex.quote(tool)} \"$@\"; }}\n"
        for info, attrs, lines, line_no in blocks(text):
            if "file" in attrs:
                body = "\n".join(lines) + "\n"
                path = os.path.join(work, attrs["file"])
                if attrs["file"].lower().endswith(".lng"):
                    # Language files travel in UTF-16 LE with the mark, as the guide says to save them.
                    data = b"\xff\xfe" + body.replace("\n", "\r\n").encode("utf-16-le")
                else:
                    data = body.encode("utf-8")
                with open(path, "wb") as f:
                    f.write(data)
                continue
            if info != "console":
                continue
            steps = []
            for offset, line in enumerate(lines):
                if line.startswith("$ "):
                    steps.append((line[2:], [], line_no + offset + 1))
                elif steps:
                    steps[-1][1].append(line)
            for command, expected, at in steps:
                commands += 1
                r = subprocess.run(["bash", "-c", shim + command], cwd=work, capture_output=True)
                got = norm(r.stdout.decode("utf-8", errors="replace").split("\n"))
                if r.returncode != 0 or got != norm(expected):
                    failures += 1
                    print(f"FAIL guide.md:{at}: $ {command}  (exit {r.returncode})")
                    for l in norm(expected):
                        print("  want| " + l)
                    for l in got:
                        print("  got | " + l)
                    err = r.stderr.decode("utf-8", errors="replace").strip()
                    if err:
                        print("  stderr: " + err[:500])
    if commands == 0:
        print("FAIL: the guide has no console examples")
        failures += 1
    print(f"{commands} guide commands, {failures} failing")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
