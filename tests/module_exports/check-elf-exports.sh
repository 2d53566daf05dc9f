#!/usr/bin/env bash
# Checks that a Linux module exports exactly the given function names (plus nothing else of its
# own), so its internals can never interpose with a host's symbols.
# Usage: check-elf-exports.sh MODULE NAME...
set -uo pipefail
module=$1; shift
[ -f "$module" ] || { echo "check-elf-exports.sh: $module: no such file" >&2; exit 2; }
actual=$(nm -D --defined-only "$module" | awk '$2 ~ /^[TtWw]$/ {print $3}' | grep -v '^_init$\|^_fini$' | sort)
expected=$(printf '%s\n' "$@" | sort)
if [ "$actual" != "$expected" ]; then
  echo "exported functions differ from the expected list:"
  diff <(echo "$expected") <(echo "$actual")
  exit 1
fi
echo "$(echo "$actual" | wc -l) exports, as expected"
