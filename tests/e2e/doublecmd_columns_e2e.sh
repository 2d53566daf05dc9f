#!/usr/bin/env bash
# End-to-end check of the columns set that corvina-doublecmd register adds: a real user's
# doublecmd.xml (Double Commander 1.0.10's own, tests/package/doublecmd-1.0.10.xml) gets the plugin
# and the set "Corvina"; the left panel is switched to that set as the column header menu does it
# (the tab's ColumnsSet), and Double Commander (GTK2, under Xvfb and openbox) shows the media files
# in it: ten columns, whose plugin cells are what corvina values gives with the sample
# configuration (the plugin makes its Corvina.xml from the sample, as on a user's first start).
# The right panel keeps Double Commander's Default set. Double Commander saves the set back as it
# read it when it closes, and unregister then takes it out again and says the left panel uses it.
#
# Usage: doublecmd_columns_e2e.sh MODULE_DIR CORVINA_TOOL
# Exit status: 0 as expected, 1 a difference or a failure, 77 skipped (no Xvfb, no Double
# Commander or a helper tool missing). CORVINA_E2E_KEEP=1 keeps the temporary folder.
set -u
set -o pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
fixtures=${CORVINA_E2E_FIXTURES:-$repo/fixtures/media}
real_config=$repo/tests/package/doublecmd-1.0.10.xml

e2e_name=e2e_doublecmd_columns
source "$here/e2e_lib.sh"

[ $# -eq 2 ] || { echo "usage: $0 MODULE_DIR CORVINA_TOOL" >&2; exit 1; }
module="$1/Corvina.wdx"
tool=$(realpath "$2")
[ -f "$module" ] || fail "no module at $module"
[ -x "$tool" ] || fail "no corvina tool at $tool"
require_host openbox xdotool xclip xmllint

make_work corvina-columns-e2e
mkdir -p "$work/from" "$work/config" "$work/media"
cp "$module" "$repo/dist/Corvina.Sample.xml" "$repo/dist/Corvina.lng" "$work/from/" || fail "cannot copy the plugin's files"
cp "$real_config" "$work/config/doublecmd.xml" || fail "cannot copy $real_config"
files=(movie.mkv clip.mp4 song.mp3 sound.flac image.png)
for f in "${files[@]}"; do cp "$fixtures/$f" "$work/media/" || fail "no fixture $f in $fixtures"; done

plugdir=$work/plugin
"$repo/scripts/corvina-doublecmd" register --config-dir "$work/config" --plugin-dir "$plugdir" --from "$work/from" \
  >"$work/register.log" 2>&1 || fail "corvina-doublecmd register failed: $(cat "$work/register.log")"
grep -q "added the columns set Corvina" "$work/register.log" || fail "register did not say it added the set: $(cat "$work/register.log")"

# The user's pick: the left panel's tab shows the media folder in the set Corvina, the right one
# the same folder in Default.
python3 - "$work/config/doublecmd.xml" "$work/media/" <<'EOF' || fail "cannot point the panels at the media folder"
import re, sys
path, media = sys.argv[1], sys.argv[2]
text = open(path, encoding="utf-8").read()
for side, columns in (("Left", "Corvina"), ("Right", "Default")):
    part = re.search(rf"<OpenedTabs>.*?\n      <{side}>.*?\n      </{side}>", text, re.S)
    part = re.search(rf"\n      <{side}>.*", part.group(0), re.S), part.start()
    (found, offset) = part
    begin, end = offset + found.start(), offset + found.end()
    tab = re.sub(r'<Path Filename="[^"]*">[^<]*</Path>', f'<Path Filename="">{media}</Path>', text[begin:end])
    tab, n = re.subn(r"<ColumnsSet>[^<]*</ColumnsSet>", f"<ColumnsSet>{columns}</ColumnsSet>", tab)
    if n != 1:
        sys.exit(f"no ColumnsSet in the {side} panel's tab")
    text = text[:begin] + tab + text[end:]
open(path, "w", encoding="utf-8").write(text)
EOF
write_panel_hotkeys "$work/config"

# What the plugin cells must show: the sample's values, by file.
columns=("Duration	hms" "Resolution	" "Video codec	" "Audio codec	" "Title	" "Artist	")
: >"$work/expected-rows.tsv"
for f in "${files[@]}"; do
  values=$(cd "$work/media" && "$tool" values --config "$repo/dist/Corvina.Sample.xml" "$f") ||
    fail "corvina values $f failed"
  row="${f%.*}	${f##*.}"
  for c in "${columns[@]}"; do
    row+="	$(awk -F'\t' -v name="${c%%	*}" -v unit="${c#*	}" '$3 == name && $4 == unit { print $6 }' <<<"$values")"
  done
  printf '%s\n' "$row" >>"$work/expected-rows.tsv"
done
LC_ALL=C sort "$work/expected-rows.tsv" >"$work/expected.tsv"

start_display 1600x1000
doublecmd --config-dir="$work/config" >"$work/doublecmd.log" 2>&1 &
dc_pid=$!
pids+=($dc_pid)
main_window() { xdotool search --onlyvisible --pid "$dc_pid" --name '^Double Commander' 2>/dev/null | head -1; }
has_main_window() { [ -n "$(main_window)" ]; }
wait_for 30 has_main_window || { tail -20 "$work/doublecmd.log"; fail "Double Commander showed no main window within 30 s"; }
window=$(main_window)

# The left panel (active) in the set: name, extension, size and date, then the plugin's six cells.
shown() { copy_panel | awk -F'\t' 'NF == 10 { print $1 "\t" $2 "\t" $5 "\t" $6 "\t" $7 "\t" $8 "\t" $9 "\t" $10 }'; }
deadline=$((SECONDS + 60))
while :; do
  shown >"$work/shown.tsv"
  cmp -s "$work/shown.tsv" "$work/expected.tsv" && break
  [ $SECONDS -lt $deadline ] || break
  sleep 0.5
done
status=0
if ! cmp -s "$work/shown.tsv" "$work/expected.tsv"; then
  status=1
  say "the left panel differs (- expected, + shown; name, ext, then the plugin's columns):"
  diff -u --label expected --label shown <(sed 's/\t/ | /g' "$work/expected.tsv") <(sed 's/\t/ | /g' "$work/shown.tsv") | tail -n +3
  say "copied rows: $(copy_panel | head -3)"
fi
# The other panel keeps Double Commander's five Default columns.
xdotool key --clearmodifiers shift+F11 >/dev/null 2>&1
sleep 0.3
right_fields=$(copy_panel | awk -F'\t' '{ print NF }' | sort -u)
[ "$right_fields" = 5 ] || { status=1; say "the right panel shows $right_fields columns, not Default's 5"; }

# Double Commander writes its configuration back when it quits: the set as it read it.
xdotool windowactivate --sync "$window" >/dev/null 2>&1
xdotool key --clearmodifiers ctrl+shift+F11 >/dev/null 2>&1
wait_for 20 dc_exited || fail "Double Commander did not quit within 20 s"
saved=$(xmllint --xpath '//ColumnsSets/ColumnsSet[Name="Corvina"]/Columns/Column/FuncString/text()' "$work/config/doublecmd.xml" 2>/dev/null)
wanted=$(python3 - "$repo/scripts/corvina-doublecmd" <<'EOF'
import importlib.machinery, importlib.util, sys
loader = importlib.machinery.SourceFileLoader("dc", sys.argv[1])
m = importlib.util.module_from_spec(importlib.util.spec_from_loader("dc", loader))
loader.exec_module(m)
print("\n".join(f for _, f, _, _ in m.COLUMNS))
EOF
)
[ -n "$saved" ] && [ "$saved" = "$wanted" ] ||
  { status=1; say "Double Commander saved another set Corvina: $(tr '\n' ' ' <<<"$saved")"; }

"$repo/scripts/corvina-doublecmd" unregister --config-dir "$work/config" --plugin-dir "$plugdir" >"$work/unregister.log" 2>&1 ||
  { status=1; say "unregister failed: $(cat "$work/unregister.log")"; }
grep -q "the left panel ($work/media/) still uses the columns set Corvina" "$work/unregister.log" ||
  { status=1; say "unregister did not say the left panel uses the set: $(cat "$work/unregister.log")"; }
xmllint --noout "$work/config/doublecmd.xml" && ! grep -q '<Name>Corvina</Name>' "$work/config/doublecmd.xml" ||
  { status=1; say "unregister left Corvina in Double Commander's saved file"; }

[ $status = 0 ] || { tail -20 "$work/doublecmd.log"; fail "the columns set is not shown as expected"; }
say "PASS: ${#files[@]} files in the set Corvina"
exit 0
