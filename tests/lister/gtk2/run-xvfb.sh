#!/usr/bin/env bash
# Runs a command on a display of its own: a fresh Xvfb server, ended with the command.
# Exit status: the command's; 77 (skipped) when there is no Xvfb.
set -u
command -v Xvfb >/dev/null || { echo "run-xvfb.sh: SKIP: Xvfb is not installed"; exit 77; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/corvina-xvfb.XXXXXX") || exit 1
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfb=$!
# A generous bound: on a loaded machine Xvfb can take seconds, and a late one would skip the test.
for _ in $(seq 600); do [ -s "$dir/display" ] && break; sleep 0.05; done
if [ ! -s "$dir/display" ]; then
  echo "run-xvfb.sh: SKIP: Xvfb did not start: $(tail -1 "$dir/xvfb.log")"
  kill "$xvfb" 2>/dev/null; rm -rf "$dir"; exit 77
fi
export DISPLAY=":$(head -1 "$dir/display")"
unset DBUS_SESSION_BUS_ADDRESS
export NO_AT_BRIDGE=1
"$@"
status=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
rm -rf "$dir"
exit $status
