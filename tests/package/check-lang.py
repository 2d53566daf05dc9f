#!/usr/bin/env python3
"""Corvina.lng covers every text the product looks up, in every language it ships.

The identifiers come from the code and the sample, not from a list kept here:
- every text of the lister's own (the TUiText table of src/lister, and any literal the code passes
  to a language lookup, Get/GetDef: menu texts and messages);
- the name of every view of dist/Corvina.Sample.xml (the View mode menu translates them);
- every text the sample's views look up with GetLang;
- every MediaInfo parameter the sample's views show with LineAddField, directly or through a
  procedure of the view that hands its parameter on to LineAddField: its whole name, or for a
  display form (Duration/String) the name before it, as the lister looks them up.
Each section is then read through the plugin's own language host: corvina script --lang CODE with
the language file beside the configuration, asking GetLang for each identifier with a default
that no translation can be. English may leave the parameters and the sample's texts out: the library's
own English names and the sample's own words are the fallback. Every language but English also
has a [<code>.Values] section with the library's words the sample's views show on the fixtures. The file itself must be UTF-16 LE with its mark, and every section
must be a real translation (no entry left empty).

Usage: check-lang.py SOURCE_DIR TOOL [EMULATOR [CODE,CODE...]]
  the codes: run only those sections through the tool (every section's entries are still read)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# Total Commander's codes of the languages the file must carry (CZ and DUT are its own codes for
# Czech and Dutch; CZE and NLD are the ISO-style names some language files use).
LANGUAGES = ["ENG", "DEU", "FRA", "RUS", "ESP", "ITA", "POL", "CZ", "CZE", "UKR", "DUT", "NLD", "HUN", "PTB",
             "CHN", "JPN", "CHT", "POR", "SK", "SWE", "TUR", "KOR", "DAN", "FIN", "GRE", "ROM", "SRB"]
MISSING = "<no translation>"

LOOKUP = re.compile(r'\b(?:Get|GetDef)\(u"((?:[^"\\]|\\.)+)"')


english_in_code = set()
DISPLAY_FORM = re.compile(r"/String\d*$", re.I)
# The library's words in the values the sample's views show on the fixtures (Lossy, 1 channel,
# 320 pixels ...): every language's [<code>.Values] translates them, or says they stay.
VALUE_WORDS = ["Yes", "No", "Lossy", "Lossless", "Constant", "Variable", "Progressive", "Interlaced", "channel",
               "channels", "pixels", "Bytes", "bits"]


def code_identifiers(src):
    found = set()
    # The lister's texts: TUiText kName{u"Key", u"English"}.
    for name in sorted(os.listdir(os.path.join(src, "src/lister"))):
        if name.endswith(".h"):
            with open(os.path.join(src, "src/lister", name), encoding="utf-8") as f:
                for m in re.finditer(r'\bTUiText\s+\w+\{u"((?:[^"\\]|\\.)+)"', f.read()):
                    found.add(m.group(1).replace('\\"', '"'))
    for folder in ("src/lister", "src/content", "src/module"):
        for name in sorted(os.listdir(os.path.join(src, folder))):
            if not name.endswith(".cpp"):
                continue
            with open(os.path.join(src, folder, name), encoding="utf-8") as f:
                text = f.read()
            # Only lookups on a language host (ALang, lang, Lang...).
            for m in re.finditer(r'\b\w*[Ll]ang\w*\s*(?:\.|->)\s*(Get|GetDef)\(u"((?:[^"\\]|\\.)+)"', text):
                found.add(m.group(2).replace('\\"', '"'))
                # A text with the code's own English beside it: English keeps that text.
                if m.group(1) == "GetDef":
                    english_in_code.add(m.group(2).replace('\\"', '"'))
    return found


def sample_identifiers(src):
    root = ET.parse(os.path.join(src, "dist", "Corvina.Sample.xml")).getroot()
    views = root.findall("./listeroptions/views/view")
    names, fields, texts = set(), set(), set()
    for v in views:
        if v.get("name"):
            names.add(v.get("name"))
        script = v.text or ""
        # Procedures whose first parameter reaches LineAddField as its first argument.
        callers = {"LineAddField"}
        for m in re.finditer(r"procedure\s+(\w+)\s*\(\s*(\w+)(.*?)\bend\s*;", script, re.S | re.I):
            if re.search(r"LineAddField\s*\(\s*" + re.escape(m.group(2)) + r"\b", m.group(3), re.I):
                callers.add(m.group(1))
        for c in callers:
            for m in re.finditer(r"\b" + re.escape(c) + r"\s*\(\s*'([^']+)'", script, re.I):
                fields.add(DISPLAY_FORM.sub("", m.group(1)))
        for m in re.finditer(r"\bGetLang\s*\(\s*'([^']+)'", script, re.I):
            texts.add(m.group(1))
    return names, fields, texts


def main():
    src, tool = sys.argv[1], sys.argv[2]
    emulator = sys.argv[3].split() if len(sys.argv) > 3 and sys.argv[3] else []
    run_codes = sys.argv[4].split(",") if len(sys.argv) > 4 else LANGUAGES
    lng = os.path.join(src, "dist", "Corvina.lng")
    problems = []

    code = code_identifiers(src)
    names, fields, texts = sample_identifiers(src)
    for what, group in (("lister texts in the code", code), ("view names", names), ("view fields", fields),
                        ("texts of the views", texts)):
        if not group:
            problems.append(f"found no {what}: the search above no longer matches the code or sample")
    identifiers = sorted(code | names | fields | texts, key=str.upper)

    with open(lng, "rb") as f:
        raw = f.read()
    if not raw.startswith(b"\xff\xfe"):
        problems.append("Corvina.lng does not start with the UTF-16 LE mark FF FE")
    text = raw[2:].decode("utf-16-le")
    sections = {}
    current = None
    for line in text.split("\n"):
        line = line.rstrip("\r")
        if line.startswith("[") and "]" in line:
            current = line[1:line.index("]")].upper()
            sections.setdefault(current, {})
        elif current and "=" in line:
            key, value = line.split("=", 1)
            sections[current][key.upper()] = value
            if value.strip() == "":
                problems.append(f"[{current}] {key} is empty")

    with tempfile.TemporaryDirectory() as tmp:
        shutil.copy(os.path.join(src, "dist", "Corvina.Sample.xml"), os.path.join(tmp, "Corvina.xml"))
        shutil.copy(lng, os.path.join(tmp, "Corvina.lng"))
        # The identifiers reach the script as variables: a quote in one needs no escaping then.
        sets = []
        for n, i in enumerate(identifiers):
            sets += ["--set", f"I{n}={i}"]
        script = f"M := '{MISSING}'; Output := '';\n" + "".join(
            f"if GetLang(I{n}, M) = M then Output := Output + I{n} + '|';\n" for n in range(len(identifiers)))
        script_file = os.path.join(tmp, "check.pas")
        with open(script_file, "w", encoding="utf-8") as f:
            f.write(script)
        english = sections.get("ENG", {})
        for code_ in LANGUAGES:
            if code_ not in sections:
                problems.append(f"no section [{code_}]")
                continue
            if code_ != "ENG":
                values = sections.get(code_ + ".VALUES")
                if values is None:
                    problems.append(f"no section [{code_}.Values]")
                else:
                    lacking = [w for w in VALUE_WORDS if w.upper() not in values]
                    if lacking:
                        problems.append(f"[{code_}.Values] lacks: " + ", ".join(lacking))
            if code_ != "ENG":
                same = [k for k, v in sections[code_].items() if english.get(k) == v]
                # A few names are the same word in many languages (Format, Album, Video, Genre).
                if len(same) > len(sections[code_]) // 2:
                    problems.append(f"[{code_}] repeats the English text in {len(same)} of its entries")
            if code_ not in run_codes:
                continue
            r = subprocess.run(emulator + [tool, "script", "--config", os.path.join(tmp, "Corvina.xml"),
                                           "--lang", code_] + sets + [script_file], capture_output=True)
            out = r.stdout.decode("utf-8", errors="replace").strip()
            if r.returncode != 0:
                problems.append(f"[{code_}] corvina script failed: {out} {r.stderr.decode(errors='replace')}")
                continue
            missing = [m for m in out.split("|") if m]
            if code_ == "ENG":
                # English shows the library's own parameter names where the file has none.
                missing = [m for m in missing if m not in fields and m not in texts and m not in english_in_code]
            if missing:
                problems.append(f"[{code_}] lacks: " + ", ".join(missing))
    for p in problems:
        print("FAIL: " + p)
    print(f"{len(identifiers)} identifiers ({len(code)} from the code, {len(names)} view names, "
          f"{len(fields)} fields, {len(texts)} texts of the views) in {len(LANGUAGES)} sections")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
