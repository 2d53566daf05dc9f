#!/usr/bin/env python3
"""corvina report as a user runs it: every media fixture with the sample configuration (its
views chosen by extension, the standard view, a view by name), copy texts and searches, the
exit codes and messages, and views made to break the report (tests/tool/report-hostile.xml).

Usage: check-report.py SOURCE_DIR TOOL [EMULATOR] [--quick]
--quick (the Wine runs) checks a few files only.
"""
import concurrent.futures
import glob
import json
import os
import subprocess
import sys
import tempfile

args = [a for a in sys.argv[1:] if a != "--quick"]
quick = "--quick" in sys.argv
src, tool = args[0], args[1]
emulator = args[2].split() if len(args) > 2 and args[2] else []
os.chdir(src)
sample = "dist/Corvina.Sample.xml"
hostile = "tests/tool/report-hostile.xml"
failures = []


def fail(what, detail):
    failures.append(f"{what}: {detail}")


def report(*argv):
    run = subprocess.run(emulator + [tool, "report", *argv], capture_output=True, timeout=120)
    out = run.stdout.decode("utf-8").replace("\r\n", "\n")
    return run.returncode, out, run.stderr.decode("utf-8", "replace")


def report_json(what, *argv, want_rc=0):
    rc, out, err = report(*argv, "--json")
    if rc != want_rc:
        fail(what, f"exit {rc}, wanted {want_rc}: {err.strip()}")
    try:
        return json.loads(out)
    except ValueError as e:
        fail(what, f"no single JSON object ({e}): {out[:200]!r}")
        return None


def line(l):
    return f"{l['type']}:{l['name']}={l['value']}"


def check_common(what, r, view):
    if r is None:
        return
    if not r["shown"] or r["view"] != view:
        fail(what, f"shown {r['shown']} view {r['view']!r}, wanted {view!r}")
    names = [l["name"] for l in r["lines"]]
    if not r["lines"] or "Script error" in names or "Report cut" in names:
        fail(what, f"lines {names[:5]} ... ({len(names)})")
    for l in r["lines"]:
        if (l["type"] == "cover") != (l["cover"] is not None):
            fail(what, f"cover field of {line(l)}")
    # The menu: copy items, the View mode pop-up with the sample's views and the standard view
    # marked where shown, the disabled version item.
    menu = r["menu"]
    ids = [m["id"] for m in menu]
    if ids != [1001, 1002, 0, 11001, 11000] or not menu[4]["disabled"] or not menu[3]["separator"]:
        fail(what, f"popup menu {ids}")
        return
    views = [(m["id"], m["checked"]) for m in menu[2]["items"]]
    marked = {"Full": 10001, "Video": 10002, "Music": 10003, "Technical": 10004, "Standard Inform": 10000}[view]
    if [i for i, _ in views] != [10001, 10002, 10003, 10004, 10000] or [i for i, c in views if c] != [marked]:
        fail(what, f"View mode items {views}")


# ---- every fixture with the sample's views ----------------------------------------------------
expected_view = {}
for ext in "mkv mp4 mpg ts 3gp avi mov".split():
    expected_view[ext] = "Video"
for ext in "mp3 flac wav aif caf aac mp2 wma".split():
    expected_view[ext] = "Music"
for ext in "mks png tif bmp webp".split():
    expected_view[ext] = "Full"

files = sorted(glob.glob("fixtures/media/*"))
files = [f for f in files if not f.endswith(".md")]
if quick:
    files = [f"fixtures/media/{n}" for n in ("movie.mkv", "noext")]


def check_fixture(f):
    name = os.path.basename(f)
    ext = name.rsplit(".", 1)[1].lower() if "." in name else ""
    if not ext:
        r = report_json(name, "--config", sample, f, want_rc=2)
        if r and (r["shown"] or r["message"] is not None or r["lines"]):
            fail(name, "a file without extension is declined without a message")
        return
    view = expected_view.get(ext)
    if view is None:
        fail(name, "no expected view for this fixture: add it to the table")
        return
    r = report_json(name, "--config", sample, f)
    check_common(name, r, view)
    if r and (r["options"]["LineHeight"], r["options"]["InfoLeftMargin"], r["colors"]["HeaderBackColor"]) != (19, 230, "$35577F"):
        fail(name, f"sample display settings: {r['options']} {r['colors']}")
    s = report_json(name + " --standard", "--config", sample, "--standard", f)
    check_common(name + " --standard", s, "Standard Inform")
    if s and any(l["type"] not in ("header", "info") for l in s["lines"]):
        fail(name + " --standard", "only headers and info lines")


# One tool run at a time would take most of this test's time; the runs are independent.
with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
    list(pool.map(check_fixture, files))

# ---- particular lines -------------------------------------------------------------------------
def lines_of(what, *argv):
    r = report_json(what, *argv)
    return r, ([line(l) for l in r["lines"]] if r else [])


r, got = lines_of("movie.mkv", "--config", sample, "fixtures/media/movie.mkv")
want = ["header:movie.mkv=", "info:Title=Corvina test movie", "info:Container=Matroska, 11.3 KiB",
        "info:Duration=1 s 21 ms", "info:Video=AVC, 320x240, 25.000 FPS",
        "info:Audio 1=AAC, 1 channel, 48.0 kHz, English", "info:Audio 2=AAC, 1 channel, 48.0 kHz, German"]
if got != want:
    fail("movie.mkv Video view", got)
# A file the library cannot read: its size alone would pass for the container's description.
r, got = lines_of("notmedia.mkv", "--config", sample, "fixtures/media/notmedia.mkv")
if got != ["header:notmedia.mkv=", "info:Container=unknown format, 277 Bytes"]:
    fail("notmedia.mkv Video view", got)

if not quick:
    r, got = lines_of("movie.mkv Full", "--config", sample, "--view", "full", "fixtures/media/movie.mkv")
    for w in ("header:Video=", "info:Width=320 pixels", "header:Audio #2=", "info:Language=German"):
        if w not in got:
            fail("movie.mkv Full view", f"no line {w}")
    r, got = lines_of("movie.mkv Technical", "--config", sample, "--view", "Technical", "fixtures/media/movie.mkv")
    for w in ("header:General=", "info:AudioCount=2", "header:Audio #2=", "info:Language=de"):
        if w not in got:
            fail("movie.mkv Technical view", f"no line {w}")

cover_cases = [("song.mp3", {"x": 8, "y": 6, "w": 188, "h": 188, "full_width": 64, "full_height": 64}),
               ("covers.mp3", {"x": 8, "y": 6, "w": 282, "h": 188, "full_width": 48, "full_height": 32}),
               ("bomb.mp3", None), ("badcover.mp3", None)]
for name, cover in cover_cases:
    if quick and name != "covers.mp3":
        continue
    r = report_json(name, "--config", sample, "fixtures/media/" + name)
    got = [l["cover"] for l in r["lines"] if l["type"] == "cover"] if r else None
    want = [cover] if cover else []
    if got != want:
        fail(name + " cover", f"{got}, wanted {want}")

# ---- selection, copy and search ---------------------------------------------------------------
r = report_json("select and find", "--config", sample, "--select", "0,2,5,99", "--find", "AAC", "--find", "aac",
                "--find", "aac", "--find", "MOVIE", "fixtures/media/movie.mkv")
if r:
    if r["copy_values"] != "Matroska, 11.3 KiB\r\nAAC, 1 channel, 48.0 kHz, English\r\n":
        fail("copy values", repr(r["copy_values"]))
    if r["copy_all"] != "movie.mkv\r\nContainer : Matroska, 11.3 KiB\r\nAudio 1 : AAC, 1 channel, 48.0 kHz, English\r\n":
        fail("copy all", repr(r["copy_all"]))
    if [(s["text"], s["found"]) for s in r["searches"]] != [("AAC", 5), ("aac", 6), ("aac", -1), ("MOVIE", 0)]:
        fail("searches", r["searches"])
r = report_json("copy everything", "--config", sample, "fixtures/media/movie.mkv")
if r and not r["copy_all"].startswith("movie.mkv\r\nTitle : Corvina test movie\r\n"):
    fail("copy everything", repr(r["copy_all"][:80]))

# ---- messages and exit codes ------------------------------------------------------------------
broken = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"corvina-report-broken-{os.getpid()}.xml")
with open(broken, "w") as fh:
    fh.write("<corvina><options>")
try:
    r = report_json("broken configuration", "--config", broken, "fixtures/media/movie.mkv", want_rc=1)
    if r and (r["shown"] or r["message"] != {"caption": "Error", "text": "Error reading configuration file!"}):
        fail("broken configuration", r["message"])
finally:
    os.unlink(broken)
with open(broken, "w") as fh:
    fh.write("<corvina><options><Formats>MKV</Formats></options><listeroptions><options>"
             "<DefaultViewMode>Nope</DefaultViewMode><Language>ENG</Language></options></listeroptions></corvina>")
try:
    r = report_json("unknown default view", "--config", broken, "fixtures/media/movie.mkv")
    if r and (not r["shown"] or r["view"] != "Standard Inform" or r["message"] != {
            "caption": "Corvina", "text": "There is no view named:\"Nope\"\r\n\r\nMediaInfo's own report is shown instead."}):
        fail("unknown default view", r["message"])
    r = report_json("declined by Formats", "--config", broken, "fixtures/media/song.mp3", want_rc=2)
finally:
    os.unlink(broken)
# The bundled language file beside the sample: the menu's texts and the sample's view names.
for lang, copy, music in (("ENG", "Copy values\tCtrl+C", "Music"), ("DEU", "Werte kopieren\tStrg+C", "Musik"),
                          ("RUS", "\u041a\u043e\u043f\u0438\u0440\u043e\u0432\u0430\u0442\u044c \u0437\u043d\u0430\u0447\u0435\u043d\u0438\u044f\tCtrl+C", "\u041c\u0443\u0437\u044b\u043a\u0430")):
    if quick and lang != "DEU":
        continue
    r = report_json("sample language " + lang, "--config", sample, "--lang", lang, "fixtures/media/song.mp3")
    if r and (r["menu"][0]["text"] != copy or r["menu"][2]["items"][2]["text"] != music):
        fail("sample language " + lang, [r["menu"][0]["text"], r["menu"][2]["items"][2]["text"]])

# The menu's texts and the view names through a language file of the configuration's folder.
with tempfile.TemporaryDirectory() as folder:
    config = os.path.join(folder, "Corvina.xml")
    with open(config, "w", encoding="utf-8") as fh:
        fh.write("<corvina><options><Formats>MKV</Formats></options><listeroptions><views>"
                 "<view name='Full'>LineAddText('x')</view></views><options><DefaultViewMode>Full</DefaultViewMode>"
                 "<Language>ENG</Language></options></listeroptions></corvina>")
    with open(os.path.join(folder, "Corvina.lng"), "wb") as fh:
        fh.write("[DEU]\r\nCopy data=Daten kopieren\r\nFull=Vollst\u00e4ndig\r\n".encode("utf-16"))
    for lang, copy, full in (("DEU", "Daten kopieren\tCtrl+C", "Vollst\u00e4ndig"), ("", "Copy values\tCtrl+C", "Full")):
        r = report_json("language " + lang, "--config", config, *(["--lang", lang] if lang else []),
                        "fixtures/media/movie.mkv")
        if r and (r["menu"][0]["text"] != copy or r["menu"][2]["items"][0]["text"] != full or r["view"] != "Full"):
            fail("language " + lang, [r["menu"][0]["text"], r["menu"][2]["items"][0]["text"], r["view"]])

rc, out, err = report("--config", sample, "--view", "Nope", "fixtures/media/movie.mkv")
if rc != 1 or "no view named Nope" not in err:
    fail("--view of no view", f"exit {rc}: {err.strip()}")
for argv in (["--standard", "--view", "Full", "fixtures/media/movie.mkv"], ["--select", "1,x", "fixtures/media/movie.mkv"], []):
    rc, _, _ = report(*argv)
    if rc != 2:
        fail(f"usage {argv}", f"exit {rc}")
rc, out, _ = report("--config", sample, "fixtures/media/song.mp3")
if rc != 0 or not out.startswith("[Music]\n") or "    Title             Test Song\n" not in out:
    fail("text output", out[:300])

# ---- views made to break the report -----------------------------------------------------------
def hostile_view(view, file="fixtures/media/movie.mkv"):
    r = report_json(view, "--config", hostile, "--view", view, file)
    if r and not all(1 <= r["options"][k] <= 255 for k in ("HeaderHeight", "Header2Height", "LineHeight", "CoverLineHeight")):
        fail(view, f"row heights out of bounds: {r['options']}")
    if r and not all(0 <= r["options"][k] <= 10000 for k in r["options"] if k.endswith("Margin")):
        fail(view, f"margins out of bounds: {r['options']}")
    return r


r = hostile_view("Endless")
if r and (len(r["lines"]) != 50000 or r["lines"][-1]["name"] != "Report cut"):
    fail("Endless", f"{len(r['lines'])} lines, last {r['lines'][-1]}")
r = hostile_view("Deep")
if r and ([l["name"] for l in r["lines"]] != ["before", "Script error"]):
    fail("Deep", [line(l) for l in r["lines"]])
# A view that never ends stops at the interpreter's bounds (steps or time, whichever first).
r = hostile_view("Spin")
if r and ([l["name"] for l in r["lines"]] != ["before", "Script error"] or
          not r["lines"][1]["value"].startswith(("Too many steps", "Time limit exceeded"))):
    fail("Spin", [line(l) for l in r["lines"]])
if not quick:
    r = hostile_view("Colours")
    if r and [line(l) for l in r["lines"]] != ["info:ok="]:
        fail("Colours", [line(l) for l in r["lines"]])
    r = hostile_view("Absurd", "fixtures/media/song.mp3")
    if r:
        got = [(l["name"], l["cover"]) for l in r["lines"]]
        want = [("", {"x": 0, "y": 0, "w": 255, "h": 255, "full_width": 64, "full_height": 64}), ("ok", None)]
        if got != want:
            fail("Absurd", got)

if failures:
    print("\n".join(failures))
    print(f"{len(failures)} report case(s) failed")
    sys.exit(1)
print("all report cases passed")
