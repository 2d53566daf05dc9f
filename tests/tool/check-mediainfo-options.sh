#!/usr/bin/env bash
# The lister's report takes the configuration's MediaInfoOptions before it opens the file: with
# Language=raw the library's texts stay untranslated ("1s 44ms"), without it they are English
# ("1 s 44 ms"). A name the library rejects stops nothing.
# Usage: check-mediainfo-options.sh SOURCE_DIR TOOL [EMULATOR]
set -uo pipefail
src=$1 tool=$2 emulator=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src/fixtures/media/song.mp3" "$work/"
failures=0
check() {  # check OPTIONS EXPECTED
  printf '<corvina><options><Formats>MP3</Formats><MediaInfoOptions>%s</MediaInfoOptions></options></corvina>\n' \
    "$1" >"$work/Corvina.xml"
  local got
  # shellcheck disable=SC2086
  got=$(cd "$work" && $emulator "$tool" report song.mp3 --config Corvina.xml --standard 2>&1 | tr -d '\r')
  if ! grep -q "Duration.* $2\$" <<<"$got"; then
    echo "FAIL with $1: no Duration line ending in '$2' in:"
    echo "$got" | head -20
    failures=$((failures + 1))
  fi
}
check '<Option name="NoSuchOption">1</Option><Option name="Language">raw</Option>' '1s 44ms'
check '' '1 s 44 ms'
[ "$failures" = 0 ] && echo "MediaInfoOptions reach the report"
exit "$failures"
