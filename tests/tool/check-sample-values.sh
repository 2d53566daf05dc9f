#!/usr/bin/env bash
# Runs `corvina values` with the bundled sample configuration over the media fixtures and compares
# the output with the expected table, so every sample column is checked on every build.
# Usage: check-sample-values.sh SOURCE_DIR EXPECTED TOOL [EMULATOR]
set -uo pipefail
src=$1 expected=$2 tool=$3 emulator=${4:-}
cd "$src" || exit 2
files=(fixtures/media/movie.mkv fixtures/media/song.mp3 fixtures/media/clip.mp4 fixtures/media/cyrillic.mp3
       "fixtures/media/Тест.mp3" fixtures/media/sound.wav fixtures/media/sound.flac fixtures/media/noext
       fixtures/media/notmedia.mkv fixtures/media/image.png fixtures/media/emoji.wma fixtures/media/sound.mp2
       fixtures/media/movie.mpg fixtures/media/movie.ts fixtures/media/subs.mks fixtures/media/hdr.mkv
       fixtures/media/clip.3gp fixtures/media/tone.aac fixtures/media/sound.aif fixtures/media/sound.caf
       fixtures/media/portrait.mp4 fixtures/media/tagged.mkv fixtures/media/msmpeg4.avi fixtures/media/tagged.wav
       fixtures/media/dated.wma fixtures/media/clip.mov fixtures/media/image.tif fixtures/media/image.bmp
       fixtures/media/image.webp)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# shellcheck disable=SC2086
$emulator "$tool" values --threads 3 --config dist/Corvina.Sample.xml "${files[@]}" > "$out"
rc=$?
if [ $rc -ne 0 ]; then
  echo "corvina values exited with $rc"
  cat "$out"
  exit 1
fi
tr -d '\r' < "$out" > "$out.lf" && mv "$out.lf" "$out"
# The hosts take '.', '|' and ':' in a field or unit name for their own separators.
bad_names=$(cut -f3,4 "$out" | grep '[.|:]' | sort -u)
if [ -n "$bad_names" ]; then
  echo "field or unit names with '.', '|' or ':': $bad_names"
  exit 1
fi
if ! diff -u "$expected" "$out"; then
  echo "sample values differ from $expected"
  exit 1
fi
echo "$(wc -l < "$out") values as expected"
