#!/usr/bin/env bash
# scripts/package.sh --out DIR replaces the sets an earlier run wrote there and nothing else: a
# folder holding other files (a user's home, the repository, dist/), or a file in place of the
# folder, is refused before anything is built or removed, and keeps every file.
# Usage: check-package-out.sh SOURCE_DIR
set -uo pipefail
src=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/corvina-package-out.XXXXXX")
log=$(mktemp "${TMPDIR:-/tmp}/corvina-package-out.XXXXXX.log")
trap 'rm -rf "$work" "$log"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
refused() {  # refused OUT WHAT: package.sh --out OUT stops with a message and leaves OUT alone
  local before after
  before=$(cd "$work" && find . -printf '%p %s\n' | LC_ALL=C sort)
  if "$src/scripts/package.sh" --no-build --out "$1" >"$log" 2>&1; then
    fail "$2: package.sh ran"
  elif ! grep -q "give a new or empty folder to --out" "$log"; then
    fail "$2: no clear message: $(cat "$log")"
  fi
  after=$(cd "$work" && find . -printf '%p %s\n' | LC_ALL=C sort)
  [ "$before" = "$after" ] || fail "$2: files changed: $(diff <(echo "$before") <(echo "$after") | head -5)"
}
mkdir -p "$work/home/.config" && echo mine >"$work/home/notes.txt" && echo x >"$work/home/.config/rc"
echo sums >"$work/home/SHA256SUMS"  # one of the names it writes, beside the user's own files
refused "$work/home" "a folder with the user's files"
mkdir -p "$work/hidden" && echo secret >"$work/hidden/.profile"
refused "$work/hidden" "a folder with a hidden file"
mkdir -p "$work/linked" && ln -s "$work/home/notes.txt" "$work/linked/corvina-1.0.0-tc-content.zip"
refused "$work/linked" "a folder whose set is a link to a user's file"
echo data >"$work/file"
refused "$work/file" "a file in place of the folder"
[ "$failures" = 0 ] && echo "package.sh --out keeps what it did not write"
exit $((failures > 0))
