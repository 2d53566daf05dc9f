#!/usr/bin/env python3
"""The sample's views in the user's language: corvina report --lang CODE with the bundled language
file beside the sample, on the fixtures, compared whole with tests/tool/reports/report-CODE.txt
(names, headers, the sample's own texts, the library's value words and units). A language the file
has no section for reads as English does, and English reads as it always has.

Usage: check-report-languages.py SOURCE_DIR TOOL [EMULATOR] [--quick] [--write]
--quick (the Wine runs) the Japanese report only, and the fallback on its first files.
--write stores what the tool shows as the expected reports (to review with git diff).
"""
import difflib
import os
import subprocess
import sys

args = [a for a in sys.argv[1:] if a not in ("--write", "--quick")]
write = "--write" in sys.argv
quick = "--quick" in sys.argv
src, tool = args[0], args[1]
emulator = args[2].split() if len(args) > 2 and args[2] else []
os.chdir(src)
sample = "dist/Corvina.Sample.xml"
# Every view of the sample but Technical (the library's own identifiers), on files that show its
# headers, stream numbers, the sample's texts and the library's words.
RUNS = [("Video", "movie.mkv"), ("Full", "movie.mkv"), ("Full", "subs.mks"), ("Full", "image.png"),
        ("Music", "song.mp3"), ("Music", "sound.flac"), ("Video", "hdr.mkv")]
QUICK_RUNS = 3
failures = []


def report(lang, runs=RUNS):
    out = []
    for view, name in runs:
        run = subprocess.run(emulator + [tool, "report", "--config", sample, "--lang", lang, "--view", view,
                                         "fixtures/media/" + name], capture_output=True, timeout=120)
        if run.returncode != 0:
            failures.append(f"{lang} {view} {name}: exit {run.returncode} {run.stderr.decode('utf-8', 'replace')}")
        out.append(f"== {name}\n" + run.stdout.decode("utf-8").replace("\r\n", "\n"))
    return "".join(out)


for lang in (("JPN",) if quick else ("DEU", "RUS", "JPN")):
    got = report(lang)
    path = f"tests/tool/reports/report-{lang}.txt"
    if write:
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(got)
        continue
    with open(path, encoding="utf-8") as f:
        want = f.read()
    if got != want:
        failures.append(f"{lang} differs from {path}:\n" + "".join(
            difflib.unified_diff(want.splitlines(True), got.splitlines(True), "expected", "shown")))

fallback_runs = RUNS[:QUICK_RUNS] if quick else RUNS
english = report("ENG", fallback_runs)
# A language without a section: English's texts and the library's words, never identifiers.
for lang in ("XYZ",):
    got = report(lang, fallback_runs)
    if got != english:
        failures.append(f"{lang} is not English:\n" + "".join(
            difflib.unified_diff(english.splitlines(True), got.splitlines(True), "ENG", lang)))
for needed in ("\nGeneral\n", "Audio 2    AAC, 1 channel", "Lossy") + (() if quick else ("Track             3 of 12",
                                                                                         "Chapters   yes")):
    if needed not in english:
        failures.append(f"English report lacks {needed!r}")

for f in failures:
    print("FAIL: " + f)
sys.exit(1 if failures else 0)
