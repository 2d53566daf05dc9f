#!/usr/bin/env python3
"""Runs every example of the user guide through corvina.

A fenced block whose info string names a file ("```xml file=columns.xml") is saved under that
name in a scratch folder that also holds the media fixtures. In a "```console" block every line
starting with "$ " is a command, run there by bash with `corvina` standing for the tool under
test; the lines after it, up to the next command, are what it must print (blanks and tabs
compare as one space, trailing ones are ignored). Files are saved in the order of the guide, so an
example sees the files named above it.

Every text the guide quotes in its prose ("...") is one the program shows: a text of its code or
of Corvina.lng's English section as the user sees it, a text of the menu the lister shows, or a
value the sample's columns give for one of the fixtures (with other numbers: "TIFF 512x512" is the
form of the fixture's "TIFF 40x30"). A
quote of a language file identifier whose English text differs (the menu's "Copy data", which
reads "Copy values") fails, and so does a quote the program does not have, unless it is one of the
few texts of other programs or pages named in OTHER_TEXTS. "..." in a quote stands for a part
filled in at run time.

Usage: check-guide.py SOURCE_DIR TOOL [EMULATOR]
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import json

FENCE = re.compile(r"^```(\S*)(.*)$")

# Quotes of texts that are not Corvina's: other programs' captions and pages, and the guide's own
# phrases.
OTHER_TEXTS = {
    "DLL", "Precompiled Binaries for Windows",              # MediaArea's and sqlite.org's downloads
    "Unicode",                                              # Notepad's name for UTF-16 LE
    "Corvina",                                              # the columns set's name
    "Configure custom columns", "Columns view", "Add column", "Field contents", "Plugins",
    "Save", "Default",                                      # Double Commander 1.0.10's captions
    "New", "Custom columns",                                # Total Commander's
    "film in one line", "en, de",                           # the cookbook's headings
}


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


def prose_quotes(text):
    """(line number, text) of every "quote" in the guide's prose: outside fenced and indented
    blocks and code spans, a paragraph's lines taken as one."""
    paragraph, start, fenced = [], 0, False
    for no, line in enumerate(text.split("\n") + [""], 1):
        if line.startswith("```"):
            fenced = not fenced
            continue
        if fenced or line.startswith("    ") or not line.strip():
            joined = re.sub(r"\s+", " ", re.sub(r"`[^`]*`", "`", " ".join(paragraph)))
            for m in re.finditer(r'"([^"]+)"', joined):
                yield start, m.group(1)
            paragraph = []
            continue
        if not paragraph:
            start = no
        paragraph.append(line)


def unescape(literal):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t", "r": "\r"}.get(m.group(1), m.group(1)), literal)


def program_texts(src, tool, emulator):
    """(texts of the code, English texts of Corvina.lng by identifier, the texts the program shows:
    the lister's menu and the sample's values)"""
    literals = []
    for folder in ("src", "tools"):
        for base, _, names in os.walk(os.path.join(src, folder)):
            for name in names:
                if name.endswith((".cpp", ".h")):
                    with open(os.path.join(base, name), encoding="utf-8", errors="replace") as f:
                        literals += [unescape(m) for m in re.findall(r'"((?:[^"\\\n]|\\.)*)"', f.read())]
    with open(os.path.join(src, "dist", "Corvina.lng"), "rb") as f:
        raw = f.read()
    english, section = {}, None
    for line in raw.decode("utf-16").splitlines():
        if line.startswith("["):
            section = line.strip().strip("[]")
        elif section == "ENG" and "=" in line:
            ident, value = line.split("=", 1)
            english[ident.strip().upper()] = value
    # The menu the lister shows, from the module beside its own Corvina.lng.
    r = subprocess.run(([emulator] if emulator else []) + [tool, "report", "--json",
                       os.path.join(src, "fixtures", "media", "song.mp3")], capture_output=True)
    menu = []
    def walk(items):
        for item in items:
            menu.append(item.get("text", "").split("\t")[0])
            walk(item.get("items", []))
    walk(json.loads(r.stdout.decode("utf-8"))["menu"])
    # The values the sample's columns give for the fixtures (the guide quotes some).
    media = os.path.join(src, "fixtures", "media")
    r = subprocess.run(([emulator] if emulator else []) + [tool, "values", "--config",
                       os.path.join(src, "dist", "Corvina.Sample.xml")] +
                       sorted(os.path.join(media, n) for n in os.listdir(media)), capture_output=True)
    values = [line.split("\t")[5] for line in r.stdout.decode("utf-8", errors="replace").splitlines()
              if line.count("\t") >= 5]
    return literals, english, [m for m in menu if m], [v for v in values if v]


def numbers_free(text):
    """A pattern of text with every number in it free: a quoted value of another file's size."""
    return "".join(r"\d+" if part.isdigit() else re.escape(part) for part in re.split(r"(\d+)", text))


def check_quotes(text, src, tool, emulator):
    literals, english, menu, values = program_texts(src, tool, emulator)
    shown = set(english.values()) | set(menu) | set(values)
    failures = 0
    for line_no, quote in prose_quotes(text):
        if quote in OTHER_TEXTS:
            continue
        translated = english.get(quote.upper())
        if translated is not None and translated != quote:
            print(f'FAIL guide.md:{line_no}: "{quote}" is an identifier of Corvina.lng; the program shows "{translated}"')
            failures += 1
            continue
        pieces = [p.strip() for p in re.split(r"\(\.\.\.\)|\.\.\.", quote) if p.strip()]
        missing = [p for p in pieces if p not in shown and not any(p in literal for literal in literals)
                   and not any(re.fullmatch(numbers_free(p), v) for v in values)]
        if missing:
            print(f'FAIL guide.md:{line_no}: "{quote}" is not a text of the program ({missing[0]!r})')
            failures += 1
    return failures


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
    failures += check_quotes(text, src, tool, emulator)
    print(f"{commands} guide commands, {failures} failing")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
