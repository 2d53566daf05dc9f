#!/usr/bin/env bash
# corvina cache on a cache the content plugin filled: stats, purge (files gone, files of another
# size, files in a folder that is not there), vacuum; and the files it must not touch: a damaged
# database, one that holds no cache, a BasePath with no file.
# Usage: check-cache-command.sh SOURCE_DIR TOOL MODULE [EMULATOR]
set -uo pipefail
src=$1 tool=$2 module=$3 emulator=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/plugin" "$work/media/sub"
cp "$module" "$work/plugin/"
for dll in "$(dirname "$module")"/*.dll; do [ -e "$dll" ] && cp "$dll" "$work/plugin/"; done
cat >"$work/plugin/Corvina.xml" <<'XML'
<corvina>
  <options><Formats>MP3,MKV</Formats><UseBase>true</UseBase><BasePath>base.db</BasePath>
    <!-- The rows in the order the files are asked for (reading ahead would store others first). -->
    <ReadAheadThreads>0</ReadAheadThreads></options>
  <sources><source name="Format" field="Format"/><source name="Title" field="Title"/></sources>
  <columns><column name="Format">Format</column></columns>
</corvina>
XML
for f in a.mp3 b.mp3 c.mp3; do cp "$src/fixtures/media/song.mp3" "$work/media/$f"; done
cp "$src/fixtures/media/movie.mkv" "$work/media/sub/d.mkv"
cp "$src/fixtures/media/movie.mkv" "$work/media/e.mkv"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
run() {  # run ARGS...: output (stdout and stderr) in $out, exit code in $rc
  # shellcheck disable=SC2086
  out=$(cd "$work" && $emulator "$tool" "$@" 2>&1 | tr -d '\r')
  rc=${PIPESTATUS[0]}
}
expect() {  # expect PATTERN: the last output matches
  grep -qE -- "$1" <<<"$out" || fail "no '$1' in: $out"
}

module_name=$(basename "$module")
# shellcheck disable=SC2086
(cd "$work" && $emulator "$tool" values --module "plugin/$module_name" "$work"/media/*.mp3 "$work/media/e.mkv" \
   "$work/media/sub/d.mkv" >/dev/null 2>&1)
[ -f "$work/plugin/base.db" ] || fail "the plugin made no cache"

run cache --config plugin/Corvina.xml stats
[ "$rc" = 0 ] || fail "stats exit $rc: $out"
expect '^rows +5$'
expect '^sources +2: Format, Title$'
expect '^oldest +.*a\.mp3 \(row 1\)$'
expect '^size +[0-9]+ bytes'

# The configuration names one source less: the table's column is reported as unused.
sed -i 's|<source name="Title" field="Title"/>||' "$work/plugin/Corvina.xml"
run cache --config plugin/Corvina.xml stats
expect '^sources +2: Format, Title \(not in the configuration: Title\)$'

rm "$work/media/a.mp3"
printf 'x' >>"$work/media/b.mp3"
mv "$work/media/sub" "$work/media/elsewhere"
run cache --config plugin/Corvina.xml purge
[ "$rc" = 0 ] || fail "purge exit $rc: $out"
expect '5 rows checked, 2 removed \(1 files gone, 1 with another size\); 1 kept whose folder is not there$'
run cache --config plugin/Corvina.xml stats
expect '^rows +3$'
# The modification times of the removed rows went with them.
times=$(python3 -c 'import sqlite3, sys; c = sqlite3.connect(sys.argv[1]); print(c.execute("SELECT COUNT(*) FROM file_times").fetchone()[0])' "$work/plugin/base.db")
[ "$times" = 3 ] || fail "file_times holds $times entries for 3 rows"
expect '^oldest +.*c\.mp3 \(row 3\)$'
run cache --config plugin/Corvina.xml vacuum
[ "$rc" = 0 ] || fail "vacuum exit $rc: $out"
expect 'compacted from [0-9]+ to [0-9]+ bytes$'
run cache --config plugin/Corvina.xml stats
expect '\(0 free, which vacuum gives back\)$'

# Files the plugin would not use are reported and left exactly as they are.
check_untouched() {  # check_untouched LABEL PATTERN
  local before after
  before=$(cksum <"$work/plugin/base.db")
  run cache --config plugin/Corvina.xml "$3"
  after=$(cksum <"$work/plugin/base.db")
  [ "$rc" = 1 ] || fail "$1: $3 exit $rc: $out"
  expect "$2"
  [ "$before" = "$after" ] || fail "$1: $3 changed the file"
}
head -c 4096 /dev/urandom >"$work/plugin/base.db"
for action in stats purge vacuum; do check_untouched "random bytes" 'damaged .*left as it is' "$action"; done
python3 - "$work/plugin/base.db" <<'PY'
import os, sqlite3, sys
os.remove(sys.argv[1])
c = sqlite3.connect(sys.argv[1])
c.execute("CREATE TABLE notes (x)")
c.commit()
PY
check_untouched "another database" 'holds other tables but no cache; left as it is' purge
rm "$work/plugin/base.db"
run cache --config plugin/Corvina.xml stats
[ "$rc" = 1 ] || fail "missing file: exit $rc"
expect 'no cache database there$'
[ -e "$work/plugin/base.db" ] && fail "stats created a database"

run cache --config plugin/Corvina.xml
[ "$rc" = 2 ] || fail "no action: exit $rc"
[ "$failures" = 0 ] && echo "corvina cache: stats, purge, vacuum and untouched files as expected"
exit "$failures"
