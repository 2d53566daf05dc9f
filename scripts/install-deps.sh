#!/usr/bin/env bash
# Installs the Debian packages the builds and tests need. Safe to run again.
# Usage: scripts/install-deps.sh [--tests] [--bench]
#   --tests adds the Windows/Wine test tool chain; --bench what only the benchmarks use (ffmpeg
#   for their media, libfuse3 for the read-ahead benchmark's file system with a round trip).
set -euo pipefail
want_tests=0
want_bench=0
for arg in "$@"; do
  case "$arg" in
    --tests) want_tests=1 ;;
    --bench) want_bench=1 ;;
  esac
done

export DEBIAN_FRONTEND=noninteractive
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

pkgs=(build-essential cmake ninja-build pkg-config python3
      libpugixml-dev googletest libgtest-dev libbenchmark-dev
      libmediainfo0v5 libmediainfo-dev libsqlite3-0 libsqlite3-dev
      libgdk-pixbuf-2.0-dev libgtk2.0-dev qtbase5-dev)
if [ "$want_tests" = 1 ]; then
  pkgs+=(clang libclang-rt-14-dev g++-mingw-w64-i686 g++-mingw-w64-x86-64 mingw-w64 binutils-mingw-w64
         libz-mingw-w64-dev wine wine64 wine32:i386 xvfb xauth ffmpeg
         gdb  # wine-run.sh: tells Wine's own hang at process exit by where it spins
         dpkg-dev tcl doublecmd-gtk openbox xdotool xclip zip unzip libxml2-utils file
         libqt5pas1)  # the binding library of Double Commander's Qt build, unpacked by the Qt e2e run
fi

if [ "$want_bench" = 1 ]; then
  pkgs+=(ffmpeg libfuse3-dev)
fi

if [ "$want_tests" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  need_update=1
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ] || [ "${need_update:-0}" = 1 ]; then
  $SUDO apt-get update -qq
  [ "${#missing[@]}" -eq 0 ] || $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
