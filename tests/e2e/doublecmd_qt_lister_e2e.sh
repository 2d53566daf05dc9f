#!/usr/bin/env bash
# The lister's end-to-end check (doublecmd_lister_e2e.sh) in Double Commander's Qt 5 build.
# Debian installs one of the two builds at a time (the packages conflict), and this machine has the
# GTK 2 build: the Qt build is fetched with `apt-get download doublecmd-qt`, unpacked with
# `dpkg -x` into the shared cache (once), and the installed build's data folders (language,
# pixmaps, plugins, ...) are linked beside the unpacked program, which runs from there. It links
# libQt5Pas (Debian's libqt5pas1).
#
# Usage: doublecmd_qt_lister_e2e.sh MODULE_DIR CORVINA_TOOL
# Exit status: the common script's; 77 (skipped) when the Qt build cannot be had here.
# Environment: CORVINA_CACHE (default: the repository's .cache) holds the unpacked build.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
e2e_name=e2e_doublecmd_lister_qt5
source "$here/e2e_lib.sh"

[ $# -eq 2 ] || { echo "usage: $0 MODULE_DIR CORVINA_TOOL" >&2; exit 1; }
[ -f "$1/corvina-qt5.so" ] || fail "no Qt window layer beside the module in $1"
require_host
[ -d /usr/lib/doublecmd ] || skip "no installed Double Commander data in /usr/lib/doublecmd"
ldconfig -p | grep -q 'libQt5Pas\.so\.1' || skip "libQt5Pas.so.1 is not installed (libqt5pas1)"

version=$(installed_dc_version)
[ -n "$version" ] || skip "cannot tell the installed Double Commander version"
cache=${CORVINA_CACHE:-$repo/.cache}/doublecmd-qt-$version
program=$cache/usr/lib/doublecmd/doublecmd
mkdir -p "${cache%/*}" || fail "cannot create ${cache%/*}"

# One unpacking for every run and every helper: under a lock, into a fresh folder, then moved.
unpack() {
  [ -x "$program" ] && return 0
  local tmp deb
  tmp=$(mktemp -d "${cache}.XXXXXX") || return 1
  (cd "$tmp" && apt-get download "doublecmd-qt=$version*" >"$tmp/download.log" 2>&1) ||
    (cd "$tmp" && apt-get download doublecmd-qt >>"$tmp/download.log" 2>&1) ||
    { say "apt-get download doublecmd-qt failed: $(tail -1 "$tmp/download.log")"; rm -rf "$tmp"; return 2; }
  deb=$(ls "$tmp"/doublecmd-qt_*.deb 2>/dev/null | head -1)
  [ -n "$deb" ] && dpkg -x "$deb" "$tmp/root" || { rm -rf "$tmp"; return 1; }
  [ -x "$tmp/root/usr/lib/doublecmd/doublecmd" ] || { rm -rf "$tmp"; return 1; }
  # The installed build's data beside the unpacked program, for every entry the Qt package lacks.
  local entry
  for entry in /usr/lib/doublecmd/*; do
    [ -e "$tmp/root/usr/lib/doublecmd/${entry##*/}" ] || ln -s "$entry" "$tmp/root/usr/lib/doublecmd/${entry##*/}"
  done
  rm -rf "$cache"
  mv "$tmp/root" "$cache" && rm -rf "$tmp"
}
exec 9>"$cache.lock"
flock 9
unpack
rc=$?
flock -u 9
[ $rc -eq 2 ] && skip "the Qt build cannot be downloaded here"
[ $rc -eq 0 ] || fail "cannot unpack doublecmd-qt into $cache"

CORVINA_E2E_DOUBLECMD=$program CORVINA_E2E_TOOLKIT=qt5 exec bash "$here/doublecmd_lister_e2e.sh" "$@"
