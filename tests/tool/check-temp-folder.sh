#!/usr/bin/env bash
# corvina.exe with --config lays out a temporary plugin folder (the module, the configuration and
# a copy of MediaInfo.dll, about 10 MB) in %TEMP%: nothing of it may stay behind once the run is
# over, whatever the command, the threads or the window; --keep keeps it.
# Each run gets a %TEMP% of its own, set inside Windows (Wine takes TEMP from its registry, not
# from the Linux environment), so runs of other tests in the same prefix do not count.
# Usage: check-temp-folder.sh SOURCE_DIR TOOL EMULATOR
set -uo pipefail
src=$1 tool=$2 emulator=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
win() { printf 'Z:%s' "${1//\//\\}"; }
media=$src/fixtures/media
sample=$(win "$src/dist/Corvina.Sample.xml")

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
n=0
# run NAME ARGS...: the tool with a fresh %TEMP%; its output in $work/out, the folder in $temp.
run() {
  local name=$1
  shift
  n=$((n + 1))
  temp=$work/temp$n
  mkdir -p "$temp"
  "$emulator" cmd /c "set TEMP=$(win "$temp")&& set TMP=$(win "$temp")&& $(win "$tool") $*" >"$work/out" 2>&1
  rc=$?
  tr -d '\r' <"$work/out" >"$work/out.txt"
}
left() { (cd "$temp" && find . -mindepth 1 | head -5 | tr '\n' ' '); }

for threads in 1 3; do
  run "values, $threads threads" values --threads "$threads" --config "$sample" "$(win "$media/song.mp3")" "$(win "$media/movie.mkv")"
  [ "$rc" = 0 ] && grep -q "MPEG Audio" "$work/out.txt" || fail "values ($threads threads): exit $rc: $(head -c 300 "$work/out.txt")"
  [ -z "$(left)" ] || fail "values ($threads threads) left $(left)in %TEMP%"
done
run fields fields --config "$sample"
[ "$rc" = 0 ] && grep -q "Container" "$work/out.txt" || fail "fields: exit $rc: $(head -c 300 "$work/out.txt")"
[ -z "$(left)" ] || fail "fields left $(left)in %TEMP%"
# The lister keeps itself loaded while it has windows, and so to the end of the run: its folder
# goes at the next run's start, once the process that used it has ended.
run view view "$(win "$media/song.mp3")" --config "$sample" --close-after 300
[ "$rc" = 0 ] || fail "view: exit $rc: $(head -c 300 "$work/out.txt")"
view_temp=$temp

run keep fields --keep --config "$sample"
kept=$(find "$temp" -mindepth 1 -maxdepth 1)
[ -n "$kept" ] && [ -n "$(find "$kept" -name 'Corvina.wdx*')" ] || fail "--keep did not keep the folder: $(head -c 300 "$work/out.txt")"
# The next runs in the same %TEMP% take away what the view left, and leave the kept folder.
for t in "$view_temp" "$temp"; do
  "$emulator" cmd /c "set TEMP=$(win "$t")&& set TMP=$(win "$t")&& $(win "$tool") fields --config $sample" >"$work/out" 2>&1 ||
    fail "fields after the view: $(head -c 300 "$work/out")"
done
temp=$view_temp
[ -z "$(left)" ] || fail "the view's folder was not removed by the next run: $(left)"
[ -d "$kept" ] || fail "the next run removed the kept folder"
[ "$failures" = 0 ] && echo "temporary plugin folders: all checks passed"
exit $((failures > 0))
