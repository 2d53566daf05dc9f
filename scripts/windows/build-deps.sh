#!/usr/bin/env bash
# Builds the real Windows libraries the Wine tests load, from Debian's source
# packages (never committed):
#
#   $CORVINA_CACHE/deps/ARCH/MediaInfo.dll   MediaInfoLib with ZenLib inside
#   $CORVINA_CACHE/deps/ARCH/sqlite3.dll     the SQLite amalgamation
#   $CORVINA_CACHE/deps/src/pugixml/         pugixml.cpp/.hpp, pugiconfig.hpp
#
# Both DLLs link the GCC runtime and zlib statically, so they need only
# system DLLs, like the ones a user downloads. The sources are fetched once
# (apt-get source) and shared by both architectures; a stamp makes a repeated
# run return at once. The DLLs are checked under Wine before the stamp is
# written.
#
# Usage: build-deps.sh win32|win64
# Environment: CORVINA_CACHE (default <repo>/.cache), JOBS (default nproc).
set -euo pipefail

arch=${1:-}
case "$arch" in
  win32) triplet=i686-w64-mingw32 ;;
  win64) triplet=x86_64-w64-mingw32 ;;
  *) echo "usage: build-deps.sh win32|win64" >&2; exit 2 ;;
esac

script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd "$script_dir/../.." && pwd)
cache=${CORVINA_CACHE:-$repo_root/.cache}
deps=$cache/deps
src=$deps/src
out=$deps/$arch
work=$deps/build/$arch
toolchain=$repo_root/cmake/toolchain-$arch.cmake
jobs=${JOBS:-$(nproc)}
# The libraries are built the same way whoever calls: compilers and flags
# from the environment (CMake's own, when it runs this script) stay out.
unset CC CXX CFLAGS CXXFLAGS CPPFLAGS LDFLAGS

die() { echo "build-deps.sh: $*" >&2; exit 1; }

# Anything that shapes the result: a change to one of these rebuilds. The
# unpacked sources depend on this script alone and serve both architectures.
inputs=("$script_dir/build-deps.sh" "$script_dir/check-deps.c"
        "$toolchain" "$repo_root/cmake/mingw-common.cmake")
key=$(cat "${inputs[@]}" | sha256sum | cut -d' ' -f1)
sources_key=$(sha256sum <"$script_dir/build-deps.sh" | cut -d' ' -f1)
if [ "$(cat "$out/.stamp" 2>/dev/null)" = "$key" ]; then
  echo "build-deps.sh: $arch dependencies are up to date in $out"
  exit 0
fi

for tool in "$triplet-gcc-posix" "$triplet-g++-posix" "$triplet-objdump" "$triplet-strip" \
            cmake cc make tclsh sha256sum flock wine; do
  command -v "$tool" >/dev/null ||
    die "$tool not found: run scripts/install-deps.sh --tests first"
done
[ -f "/usr/$triplet/lib/libz.a" ] || die "no static zlib for $triplet: install libz-mingw-w64-dev"
generator=("-G" "Unix Makefiles")
command -v ninja >/dev/null && generator=("-G" "Ninja")

mkdir -p "$deps" || die "cannot create $deps"
started=$SECONDS
phase_started=$SECONDS
log_dir=$deps/logs
mkdir -p "$log_dir"

# run STEP COMMAND...: output to a log; on failure show its end and stop.
run() {
  local step=$1; shift
  local log=$log_dir/$arch-$step.log
  [ "$step" = "${step#fetch}" ] || log=$log_dir/$step.log
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    die "$step failed ($arch); full log: $log"
  fi
}

phase_done() {
  echo "build-deps.sh: $1 took $((SECONDS - phase_started)) s"
  phase_started=$SECONDS
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"
  elif command -v sudo >/dev/null; then sudo "$@"
  else die "need root (or sudo) to $*"; fi
}

# --- Fetching and unpacking the sources (once, for both architectures) ------

# Adds deb-src entries mirroring the system's Debian entries (same URIs,
# suites, components and keyring), so apt-get source finds the packages.
ensure_deb_src() {
  if [ -n "$(apt-cache showsrc sqlite3 2>/dev/null)" ]; then return 0; fi
  echo "build-deps.sh: adding deb-src entries for Debian's source packages"
  local entries=""
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    entries+=$(awk 'BEGIN { RS = ""; ORS = "\n\n" }
      /(^|\n)Types:[^\n]*deb/ && /(^|\n)URIs:[^\n]*debian/ {
        sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f")
  done
  if [ -n "$entries" ]; then
    printf '%s\n' "$entries" | as_root tee /etc/apt/sources.list.d/corvina-deb-src.sources >/dev/null
  elif [ -f /etc/apt/sources.list ] && grep -q '^deb .*debian' /etc/apt/sources.list; then
    sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list |
      as_root tee /etc/apt/sources.list.d/corvina-deb-src.list >/dev/null
  else
    die "found no Debian apt source to mirror as deb-src"
  fi
  run fetch-apt-update as_root apt-get update
  [ -n "$(apt-cache showsrc sqlite3 2>/dev/null)" ] ||
    die "apt-get update did not make the Debian source packages visible"
}

# Prints the newest .orig tarball of PACKAGE in the download folder after
# checking it against the checksum in its .dsc (which apt verified).
orig_tarball() {
  local package=$1 dsc
  dsc=$(ls "$download/${package}_"*.dsc 2>/dev/null | sort -V | tail -n 1)
  [ -n "$dsc" ] || die "apt-get source did not fetch $package (see $log_dir/fetch-source.log)"
  local line sum name
  line=$(sed -n '/^Checksums-Sha256:/,/^[^ ]/p' "$dsc" | grep -E "_[^ _]+\.orig\.tar\.[a-z0-9]+$" | head -n 1)
  [ -n "$line" ] || die "$dsc names no .orig tarball"
  read -r sum _ name <<<"$line"
  [ -f "$download/$name" ] || die "$name is missing (see $log_dir/fetch-source.log)"
  echo "$sum  $download/$name" | sha256sum -c --status ||
    die "$download/$name does not match the checksum in $dsc"
  echo "$download/$name"
}

unpack() {
  local tarball=$1 dest=$2
  rm -rf "$dest" && mkdir -p "$dest"
  tar -xf "$tarball" -C "$dest" --strip-components=1
}

fetch_sources() {
  download=$deps/download
  mkdir -p "$download"
  local packages=(libmediainfo libzen pugixml sqlite3)
  local have_all=1 p
  for p in "${packages[@]}"; do
    ls "$download/${p}_"*.dsc >/dev/null 2>&1 || have_all=0
  done
  if [ "$have_all" = 0 ]; then
    ensure_deb_src
    echo "build-deps.sh: fetching the source packages ${packages[*]}"
    # Debian's libzen packaging tarball is missing from the archive, so the
    # command fails although everything needed (the upstream tarball) is
    # there: the checksum checks below decide.
    (cd "$download" && apt-get source --download-only "${packages[@]}") \
      >"$log_dir/fetch-source.log" 2>&1 || true
  fi

  local mediainfo zen pugixml sqlite
  mediainfo=$(orig_tarball libmediainfo)
  zen=$(orig_tarball libzen)
  pugixml=$(orig_tarball pugixml)
  sqlite=$(orig_tarball sqlite3)

  # MediaInfoLib's CMake project expects ZenLib beside it.
  unpack "$mediainfo" "$src/MediaInfoLib"
  unpack "$zen" "$src/ZenLib"
  # GNU ld rejects the explicit ordinals of the .def ("ordinal used twice");
  # hosts resolve by name anyway.
  sed -i -E 's/[[:space:]]+@[0-9]+[[:space:]]*$//' "$src/MediaInfoLib/Source/MediaInfoDLL/MediaInfoDLL.def"

  local tree=$deps/build/pugixml-tree
  unpack "$pugixml" "$tree"
  rm -rf "$src/pugixml" && mkdir -p "$src/pugixml"
  cp "$tree/src/pugixml.cpp" "$tree/src/pugixml.hpp" "$tree/src/pugiconfig.hpp" "$src/pugixml/"
  rm -rf "$tree"

  # Debian ships SQLite's canonical tree; its build makes the single-file
  # amalgamation with native tools (lemon, mkkeywordhash) and tclsh.
  local sqlite_tree=$deps/build/sqlite3-tree sqlite_build=$deps/build/sqlite3-amalgamation
  unpack "$sqlite" "$sqlite_tree"
  rm -rf "$sqlite_build" && mkdir -p "$sqlite_build"
  run fetch-sqlite-configure sh -c "cd '$sqlite_build' && CC=cc '$sqlite_tree/configure' --disable-tcl"
  run fetch-sqlite-amalgamation make -C "$sqlite_build" -j"$jobs" sqlite3.c
  rm -rf "$src/sqlite3" && mkdir -p "$src/sqlite3"
  cp "$sqlite_build/sqlite3.c" "$sqlite_build/sqlite3.h" "$sqlite_build/sqlite3ext.h" "$src/sqlite3/"
  rm -rf "$sqlite_tree" "$sqlite_build"   # 110 MB, no longer needed
}

# Both architectures share the sources: whoever comes first fetches them.
exec 8>"$deps/.sources.lock"
flock 8
if [ "$(cat "$src/.stamp" 2>/dev/null)" != "$sources_key" ]; then
  rm -f "$src/.stamp"
  fetch_sources
  echo "$sources_key" >"$src/.stamp"
  phase_done "fetching and unpacking the sources"
fi
flock -u 8

# --- Building for one architecture -----------------------------------------

exec 7>"$deps/.$arch.lock"
flock 7
if [ "$(cat "$out/.stamp" 2>/dev/null)" = "$key" ]; then
  echo "build-deps.sh: $arch dependencies were built meanwhile in $out"
  exit 0
fi
rm -rf "$work" "$out"
mkdir -p "$work" "$out"
phase_started=$SECONDS
echo "build-deps.sh: building the $arch dependencies with $jobs jobs"

# -O1: the tests parse small files, and it costs two thirds of -O2's
# compile time (MediaInfoLib: 307 s against 465 s of CPU), which matters on
# a 2-core CI machine.
optimize="-O1 -DNDEBUG"

cmake_build() {
  local name=$1 source=$2; shift 2
  run "$name-configure" cmake -S "$source" -B "$work/$name" "${generator[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="$optimize" -DCMAKE_CXX_FLAGS_RELEASE="$optimize" \
    -DCMAKE_INSTALL_PREFIX="$work/prefix" -Wno-dev "$@"
  run "$name-build" cmake --build "$work/$name" -j "$jobs"
  run "$name-install" cmake --install "$work/$name"
}

# One large translation unit, one core for half a minute: it runs beside
# the MediaInfoLib build. SQLITE_API marks exactly the public sqlite3_*
# functions for export.
run sqlite-build "$triplet-gcc-posix" $optimize -shared -o "$out/sqlite3.dll" \
  "$src/sqlite3/sqlite3.c" '-DSQLITE_API=__declspec(dllexport)' \
  -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS5 \
  -DSQLITE_ENABLE_RTREE -DSQLITE_ENABLE_MATH_FUNCTIONS -DSQLITE_ENABLE_DBSTAT_VTAB \
  -static -static-libgcc -s &
sqlite_pid=$!

cmake_build zenlib "$src/ZenLib/Project/CMake" -DBUILD_SHARED_LIBS=OFF
# The static zlib is named explicitly: FindZLIB would pick the import
# library of zlib1.dll. (No CMAKE_SHARED_LINKER_FLAGS here: it would replace
# the toolchain's -static flags.)
cmake_build mediainfolib "$src/MediaInfoLib/Project/CMake" -DBUILD_SHARED_LIBS=ON \
  -DBUILD_ZLIB=OFF -DBUILD_ZENLIB=OFF -DZenLib_DIR="$work/prefix/lib/cmake/zenlib" \
  -DZLIB_LIBRARY="/usr/$triplet/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$triplet/include"
built=$(find "$work/mediainfolib" -maxdepth 1 -name 'libmediainfo*.dll' | head -n 1)
[ -n "$built" ] || die "the MediaInfoLib build made no DLL (see $log_dir/$arch-mediainfolib-build.log)"
run mediainfo-strip "$triplet-strip" -o "$out/MediaInfo.dll" "$built"
phase_done "MediaInfo.dll ($arch)"

wait "$sqlite_pid" || exit 1   # run() has said what failed
phase_done "sqlite3.dll ($arch, the rest of its build)"

# --- Checks ------------------------------------------------------------------

check_imports() {
  local dll=$1 foreign
  foreign=$("$triplet-objdump" -p "$dll" | sed -n 's/^[[:space:]]*DLL Name: //p' |
            grep -iE '^(libgcc|libstdc|libwinpthread|zlib|libz)' || true)
  [ -z "$foreign" ] || die "$dll needs non-system DLLs: $(echo $foreign)"
}
check_imports "$out/MediaInfo.dll"
check_imports "$out/sqlite3.dll"
run mediainfo-exports "$script_dir/check-exports.sh" "$out/MediaInfo.dll" \
  MediaInfo_New MediaInfo_Delete MediaInfo_Open MediaInfo_Close MediaInfo_Get MediaInfo_GetI \
  MediaInfo_Inform MediaInfo_Option MediaInfo_Count_Get MediaInfoA_Open MediaInfoA_Get
run sqlite-exports "$script_dir/check-exports.sh" "$out/sqlite3.dll" \
  sqlite3_open_v2 sqlite3_close_v2 sqlite3_prepare_v2 sqlite3_step sqlite3_finalize \
  sqlite3_bind_text sqlite3_column_text sqlite3_exec sqlite3_errmsg sqlite3_libversion

run check-deps-build "$triplet-gcc-posix" -O2 -Wall -static -o "$work/check-deps.exe" \
  "$script_dir/check-deps.c" -lshell32
if ! answer=$("$script_dir/wine-run.sh" "$work/check-deps.exe" "Z:$out" 2>&1); then
  echo "$answer" >&2
  die "the $arch DLLs do not work under Wine"
fi
echo "$answer" | sed 's/^/build-deps.sh: /'
phase_done "checks under Wine ($arch)"

rm -rf "$work"   # ~100 MB of objects; the stamp, not the tree, skips rebuilds
echo "$key" >"$out/.stamp"
echo "build-deps.sh: $arch dependencies ready in $out ($((SECONDS - started)) s)"
