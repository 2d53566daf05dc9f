#!/usr/bin/env bash
# corvina view on Linux as a user runs it (on the display in DISPLAY): the lister's window (GTK 2,
# or the toolkit the options name) opens for a media file, Escape in it closes it and the tool ends
# with status 0.
# Usage: check-view-gtk.sh CORVINA FILE [VIEW OPTION...]
# Exit status: 0 as expected, 1 otherwise, 77 skipped (no xdotool).
set -u
command -v xdotool >/dev/null || { echo "SKIP: xdotool is not installed"; exit 77; }
tool=$1 file=$2
shift 2
"$tool" view "$file" --size 500x300 "$@" &
pid=$!
name="Corvina - $(basename "$file")"
for _ in $(seq 100); do
  w=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -1)
  [ -n "$w" ] && break
  sleep 0.1
done
if [ -z "$w" ]; then
  kill "$pid" 2>/dev/null; wait "$pid"
  echo "FAIL: no window named '$name'"; exit 1
fi
sleep 0.3
xdotool windowfocus --sync "$w" key Escape >/dev/null 2>&1
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"; wait "$pid"
  echo "FAIL: Escape did not close the window"; exit 1
fi
wait "$pid"
status=$?
[ $status -eq 0 ] || { echo "FAIL: corvina view ended with status $status"; exit 1; }
echo "PASS: the window opened and Escape closed it"
