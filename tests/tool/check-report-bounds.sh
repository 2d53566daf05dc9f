#!/usr/bin/env bash
# corvina report on what a file or a configuration can do to the lister's drawing: covers that are
# several pictures, a decompression bomb, text posing as a picture, no room in the row; display
# values of 0, negative or 2^31-1 from the configuration and from DisplayOption; thousands of
# distinct colours; more views than the View mode menu has identifiers for.
# Usage: check-report-bounds.sh SOURCE_DIR TOOL COVERS [EMULATOR]
#   COVERS: 1 when the tool decodes pictures on this build (gdk-pixbuf, GDI+), 0 when it has no decoder.
set -uo pipefail
src=$1 tool=$2 covers=$3 emulator=${4:-}
case $tool in /*) ;; *) tool=$PWD/$tool ;; esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset COMMANDER_INI
# A user keeps the libraries beside the plugin (MediaInfo.dll on Windows).
for dll in "$(dirname "$tool")"/*.dll; do [ -e "$dll" ] && cp "$dll" "$work/"; done
for f in song.mp3 covers.mp3 bomb.mp3 badcover.mp3 clip.mp4; do cp "$src/fixtures/media/$f" "$work/"; done

cat >"$work/Corvina.xml" <<'XML'
<Corvina>
  <options><Formats>MP3,MP4</Formats></options>
  <listeroptions>
    <display>
      <HeaderFont name="Arial" size="2147483647" style="-1"/>
      <Header2Font name="Arial" size="-15"/>
      <InfoFont size="0"/>
      <HeaderHeight>-5</HeaderHeight>
      <LineHeight>2147483647</LineHeight>
      <CoverLineHeight>-1</CoverLineHeight>
      <InfoLeftMargin>2147483647</InfoLeftMargin>
      <FieldLeftMargin>-2147483648</FieldLeftMargin>
      <LineBackColor>$0000FF</LineBackColor>
    </display>
    <views>
      <view name="Covers">LineAddHeader('Pictures'); LineAddCover('Front', 300, 3); LineAddCover('Top', 10, 0);
LineAddCover('None', 0, 128); LineAddCover('Far', 2147483647, -2147483648); LineAddText('end')</view>
      <view name="Absurd">DisplayOption('Header2Height', '-2147483648'); DisplayOption('CoverHeight', '2147483647');
DisplayOption('HeaderLeftMargin', '2147483647'); DisplayOption('Header2Font', 'Arial', '0', '0'); DisplayOption('LineHeight', 0);
DisplayOption('InfoFont', 'Arial', '2147483647', '15'); LineAddHeader('x'); LineAddHeader('y', 2);
LineAddCover('c'); LineAddText('end')</view>
      <view name="Colours">I := 0; WHILE I &lt; 3000 DO BEGIN DisplayOption('LineBackColor', I); I := I + 1; END;
LineAddText('end')</view>
    </views>
    <options><DefaultViewMode>Covers</DefaultViewMode></options>
  </listeroptions>
</Corvina>
XML
{
  printf '<Corvina><options><Formats>MP3</Formats></options><listeroptions><views>\n'
  for i in $(seq 0 1100); do printf '<view name="V%d">LineAddText('"'"'view'"'"', '"'"'%d'"'"')</view>\n' "$i" "$i"; done
  printf '</views><options><DefaultViewMode>V1050</DefaultViewMode></options></listeroptions></Corvina>\n'
} >"$work/many.xml"

# The same sub-header font with a positive size: its height is what the negative size must give
# (measured by the platform's fonts, so compared, not written down).
printf '<Corvina><options><Formats>MP3</Formats></options><listeroptions><display><Header2Font name="Arial" size="15"/></display></listeroptions></Corvina>\n' >"$work/positive.xml"

failures=0
run() {  # run NAME ARGS... : the JSON of corvina report in $work/NAME.json
  local name=$1
  shift
  # shellcheck disable=SC2086
  (cd "$work" && $emulator "$tool" report --json "$@" >"$work/$name.json" 2>"$work/$name.err")
  local rc=$?
  if [ $rc != 0 ]; then
    echo "FAIL $name: exit $rc"
    cat "$work/$name.err"
    failures=$((failures + 1))
    return 1
  fi
}
verify() {  # verify NAME PYTHON : PYTHON asserts on r, the report's JSON
  python3 - "$work/$1.json" "$covers" "$2" <<'PY' || { echo "FAIL $1"; failures=$((failures + 1)); }
import json, sys
r = json.load(open(sys.argv[1], encoding="utf-8"))
covers = sys.argv[2] == "1"
def lines(kind): return [l for l in r["lines"] if l["type"] == kind]
def cover(name): return [l["cover"] for l in lines("cover") if l["name"] == name]
def check(ok, what):
    if not ok:
        print("  not so:", what)
        sys.exit(1)
o = r["options"]
exec(sys.argv[3])
for key in ("HeaderHeight", "Header2Height", "LineHeight", "CoverLineHeight"):
    check(1 <= o[key] <= 255, key + " in 1..255: %d" % o[key])
for key in ("HeaderLeftMargin", "Header2LeftMargin", "FieldLeftMargin", "InfoLeftMargin"):
    check(0 <= o[key] <= 10000, key + " in 0..10000: %d" % o[key])
for l in lines("cover"):
    c = l["cover"]
    check(c["w"] >= 1 and 1 <= c["h"] <= 255 and c["y"] >= 0 and c["y"] + c["h"] <= 255, "cover in its row: %s" % c)
PY
}

run positive-size --config positive.xml song.mp3 &&
run covers-song --config Corvina.xml song.mp3 &&
verify covers-song '
positive = json.load(open(sys.argv[1].replace("covers-song", "positive-size")))["options"]
check(r["view"] == "Covers", "the default view")
check(o["LineHeight"] == 255 and o["HeaderHeight"] == 255, "heights from the configuration, bounded: %s" % o)
check(o["Header2Height"] == positive["Header2Height"], "a negative font size is its magnitude: %s" % o)
check(o["InfoLeftMargin"] == 10000 and o["FieldLeftMargin"] == 0, "margins bounded: %s" % o)
check(o["CoverLineHeight"] == 255, "a negative cover height gives 255")
check(r["colors"]["LineBackColor"] == "$0000FF", "blue stays blue")
check(cover("None") == [], "no room in the row, no cover line")
check(lines("info")[-1]["name"] == "end", "the view runs to its end")
if covers:
    check(cover("Front") == [{"x": 300, "y": 3, "w": 249, "h": 249, "full_width": 64, "full_height": 64}], cover("Front"))
    check(cover("Top") == [{"x": 10, "y": 0, "w": 255, "h": 255, "full_width": 64, "full_height": 64}], cover("Top"))
    check(cover("Far") == [{"x": 10000, "y": 0, "w": 255, "h": 255, "full_width": 64, "full_height": 64}], cover("Far"))
else:
    check(lines("cover") == [], "no picture decoder, no cover lines")
'
run covers-two --config Corvina.xml covers.mp3 &&
verify covers-two '
if covers:
    check(cover("Front") == [{"x": 300, "y": 3, "w": 373, "h": 249, "full_width": 48, "full_height": 32}],
          "the first of two pictures: %s" % cover("Front"))
'
for f in bomb badcover; do
  run "covers-$f" --config Corvina.xml "$f.mp3" &&
  verify "covers-$f" '
check(lines("cover") == [], "no cover line for a picture that is none or too large")
check([l["name"] for l in r["lines"]] == ["Pictures", "end"], "the rest of the view: %s" % r["lines"])
'
done
run absurd --config Corvina.xml --view Absurd clip.mp4 &&
verify absurd '
check(r["view"] == "Absurd", "switched")
check(o["Header2Height"] == 17 and o["HeaderLeftMargin"] == 10000, "script values bounded: %s" % o)
check(o["LineHeight"] == 255, "a 2^31-1 pixel font gives rows of 255: %s" % o)
if covers:
    check(cover("c") == [{"x": 10000, "y": 3, "w": 249, "h": 249, "full_width": 64, "full_height": 64}], cover("c"))
'
run colours --config Corvina.xml --view Colours song.mp3 &&
verify colours '
check(r["colors"]["LineBackColor"] == "$000BB7", "the last of 3000 colours: %s" % r["colors"]["LineBackColor"])
check([l["name"] for l in r["lines"]] == ["end"], "ran to its end")
'
run many --config many.xml song.mp3 &&
verify many '
menu = [m for m in r["menu"] if m.get("items")][0]["items"]
ids = [m["id"] for m in menu]
check(len(menu) == 1000 and ids[-1] == 10000, "999 views and the standard view: %d items" % len(menu))
check(ids[:999] == list(range(10001, 11000)), "10001 to 10999")
check(all(i < 11000 for i in ids), "below the identifiers of the other commands")
check(r["lines"][0]["value"] == "1050", "a view past the menu still runs: %s" % r["lines"][:1])
check(not any(m["checked"] for m in menu), "and has no item to mark")
'

if [ $failures -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all report bound cases passed"
