#!/usr/bin/env bash
# Screenshots of the lister window for the README: `corvina view` of the Windows build on three
# fixtures with the sample configuration, drawn by Wine's X11 driver on an Xvfb display and
# grabbed with ffmpeg. Not part of the test run; run it after changing how the report looks.
#
# Usage: scripts/windows/screenshots.sh BUILD_DIR OUT_DIR   (BUILD_DIR: build/win32 or build/win64)
#
# The window tests use a prefix with Wine's null graphics driver; this one keeps the X11 driver,
# so it is a prefix of its own ($CORVINA_CACHE/wine/x11-win64). Without a window manager the
# window has no frame, which suits a picture of its contents.
set -euo pipefail

script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd "$script_dir/../.." && pwd)
build=$(cd "${1:?usage: screenshots.sh BUILD_DIR OUT_DIR}" && pwd)
out=${2:?usage: screenshots.sh BUILD_DIR OUT_DIR}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cache=${CORVINA_CACHE:-$repo_root/.cache}

export WINEPREFIX=$cache/wine/x11-win64
export WINEARCH=win64
export HOME=$cache/wine/home
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$HOME"

display=
for n in $(seq 90 130); do
  if [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "screenshots.sh: no free X display" >&2; exit 1; }
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=:$display
sleep 1
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi

# The files as a user keeps them (the report shows the full name).
mkdir -p "$WINEPREFIX/drive_c/Media"
cp "$repo_root/fixtures/media/"{movie.mkv,song.mp3,clip.mp4} "$WINEPREFIX/drive_c/Media/"
shoot() {
  local file=$1 name=$2 size=$3
  wine "$build/bin/corvina.exe" view "C:\\Media\\$file" --config "Z:$repo_root/dist/Corvina.Sample.xml" \
       --size "$size" --close-after 6000 >/dev/null 2>&1 &
  local pid=$!
  sleep 4
  ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size 1024x768 -i "$DISPLAY" -frames:v 1 "$out/.full.png"
  # Only the window: everything around it is the empty (black) root window.
  local crop
  crop=$(ffmpeg -hide_banner -loop 1 -i "$out/.full.png" -frames:v 3 -vf cropdetect=limit=1:round=2:reset=0 \
           -f null - 2>&1 | grep -o 'crop=[0-9:]*' | tail -1)
  ffmpeg -loglevel error -y -i "$out/.full.png" -vf "$crop" "$out/$name"
  rm -f "$out/.full.png"
  wait "$pid" || true
  echo "screenshots.sh: $out/$name"
}
shoot movie.mkv lister-movie.png 640x190
shoot song.mp3 lister-song.png 640x520
shoot clip.mp4 lister-clip.png 640x170
