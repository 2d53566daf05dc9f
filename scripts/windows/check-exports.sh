#!/usr/bin/env bash
# Checks a Windows DLL's export table, as a host resolves it by name.
#
# Usage: check-exports.sh [--only] DLL [NAME...]
#
# Fails (exit 1) when
# - a NAME is not exported,
# - any export is decorated ("ListLoad@12": a 32-bit stdcall function that
#   no .def file or --kill-at renamed; a host asking for "ListLoad" misses it),
# - the static GCC runtime leaks into the table (libgcc's unwinder and
#   emutls, winpthread, libstdc++ or other C++ symbols: a DLL without a .def
#   file or dllexport exports everything it links),
# - it imports the GCC runtime DLLs (libgcc_s_*, libstdc++-6, libwinpthread-1:
#   the -static link flags were lost) that no user's system has,
# - with --only, anything is exported besides the NAMEs.
# Reads the table with the matching <triplet>-objdump -p; works for 32- and
# 64-bit DLLs alike. Exit 2: usage or unreadable file.
set -uo pipefail

die() { echo "check-exports.sh: $*" >&2; exit 2; }

only=0
if [ "${1:-}" = "--only" ]; then only=1; shift; fi
[ $# -ge 1 ] || die "usage: check-exports.sh [--only] DLL [NAME...]"
dll=$1; shift
[ -f "$dll" ] && [ -r "$dll" ] || die "$dll: no such readable file"

# The PE header says which toolchain's objdump reads it: e_lfanew at 0x3c
# points at "PE\0\0", followed by the machine type.
pe_offset=$(od -An -tu4 -j60 -N4 "$dll" 2>/dev/null | tr -d ' ')
[ -n "$pe_offset" ] || die "$dll: not a PE file (too short)"
signature=$(od -An -tx1 -j"$pe_offset" -N4 "$dll" 2>/dev/null | tr -d ' \n')
[ "$signature" = "50450000" ] || die "$dll: not a PE file (no PE signature)"
machine=$(od -An -tx1 -j$((pe_offset + 4)) -N2 "$dll" | tr -d ' \n')
case "$machine" in
  4c01) triplet=i686-w64-mingw32 ;;
  6486) triplet=x86_64-w64-mingw32 ;;
  *) die "$dll: unsupported machine type 0x$machine (only i386 and x86-64)" ;;
esac
objdump=$triplet-objdump
command -v "$objdump" >/dev/null || die "$objdump not found (install binutils-mingw-w64)"

dump=$("$objdump" -p "$dll" 2>&1) || die "$objdump -p $dll failed: $dump"
# The name table lists every export by name: "\t[   3] ContentGetValue".
exports=$(printf '%s\n' "$dump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/{
  s/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*\([^[:space:]]*\).*/\1/p
}')

failed=0
fail() { echo "check-exports.sh: $dll: $*" >&2; failed=1; }

if [ -z "$exports" ]; then
  fail "exports nothing by name (no export table)"
fi

for name in "$@"; do
  grep -qxF -- "$name" <<<"$exports" || fail "does not export '$name'"
done

decorated=$(grep -F '@' <<<"$exports")
[ -z "$decorated" ] || fail "exports decorated names (use a .def file): $(echo $decorated)"

runtime_re='^(__|_Unwind_|_GCC_|_pthread_|pthread_|sched_|sem_|clock_|nanosleep|cond_print|do_sema_|_Z)'
runtime=$(grep -E -- "$runtime_re" <<<"$exports")
[ -z "$runtime" ] || fail "exports GCC runtime symbols (no .def file or dllexport?): $(echo $runtime | cut -c1-300)"

runtime_dlls=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' |
               grep -iE '^(libgcc|libstdc|libwinpthread)' || true)
[ -z "$runtime_dlls" ] || fail "imports GCC runtime DLLs (link with -static): $(echo $runtime_dlls)"

if [ "$only" = 1 ] && [ -n "$exports" ]; then
  extra=$(grep -vxF -f <(printf '%s\n' "$@") <<<"$exports")
  [ -z "$extra" ] || fail "exports names beyond the expected list: $(echo $extra | cut -c1-300)"
fi

[ "$failed" = 0 ] || exit 1
count=$(grep -c . <<<"$exports")
echo "check-exports.sh: $dll: OK ($triplet, $count exports, $# checked)"
