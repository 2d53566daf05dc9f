#!/usr/bin/env bash
# The main job: install, build the Linux module and tool, then list the fields of the bundled
# sample configuration and the values of the bundled media fixtures, as a file manager would, and
# the viewer's report of two of them.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
scripts/install-deps.sh
cmake --preset linux-release >/dev/null
cmake --build build/linux-release -j"$jobs" --target corvina corvina_module
tool=build/linux-release/bin/corvina
echo "== corvina fields (dist/Corvina.Sample.xml)"
"$tool" fields --config dist/Corvina.Sample.xml
echo "== corvina values fixtures/media/*"
"$tool" values --config dist/Corvina.Sample.xml fixtures/media/*
echo "== corvina report (the viewer's report with the sample's views)"
for f in fixtures/media/movie.mkv fixtures/media/song.mp3; do
  "$tool" report --config dist/Corvina.Sample.xml "$f"
done
