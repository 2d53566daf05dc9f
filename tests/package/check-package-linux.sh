#!/usr/bin/env bash
# scripts/package.sh --linux makes the Linux set as a user without the Windows tool chain does: it
# calls nothing of mingw-w64 or Wine, fetches no source packages (apt-get) and builds no Windows
# library (an empty dependency cache stays empty), and its set is checked like the full one's.
# Stand-ins for those commands come first in PATH and only write down that they were called.
# Usage: check-package-linux.sh SOURCE_DIR   (after the linux-release build, which it reuses)
set -uo pipefail
src=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/corvina-package-linux.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/cache"
for tool in wine wine64 wineserver wineboot apt-get apt zip i686-w64-mingw32-gcc-posix i686-w64-mingw32-g++-posix \
            i686-w64-mingw32-strip x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-strip; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/called"\nexit 1\n' "$tool" "$work" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
status=0
if ! PATH="$work/bin:$PATH" CORVINA_CACHE="$work/cache" "$src/scripts/package.sh" --linux --out "$work/dist" >"$work/log" 2>&1; then
  echo "FAIL: package.sh --linux failed:"; tail -20 "$work/log"; status=1
fi
if [ -s "$work/called" ]; then
  echo "FAIL: package.sh --linux called Windows tools:"; cat "$work/called"; status=1
fi
[ -z "$(ls -A "$work/cache")" ] || { echo "FAIL: package.sh --linux wrote into the dependency cache: $(ls -A "$work/cache")"; status=1; }
if [ "$status" = 0 ]; then
  "$src/tests/package/check-package.sh" "$src" "$work/dist" "$src/build/linux-release/bin/corvina" linux || status=1
fi
exit $status
