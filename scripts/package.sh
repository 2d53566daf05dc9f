#!/usr/bin/env bash
# Builds the release set into build/dist/:
#   corvina-VERSION-tc-content.zip   Total Commander install archive of the content plugin (wdx)
#   corvina-VERSION-tc-lister.zip    Total Commander install archive of the lister plugin (wlx)
#   corvina-VERSION-linux-ARCH.tar.gz  the Linux module, tool and files, to unpack anywhere
#   corvina_VERSION_ARCH.deb         the Debian package (dpkg-deb)
# The version is VERSION's; the same number is in the DLLs' version resource and corvina --version.
#
# Usage: scripts/package.sh [--linux] [--no-build] [--out DIR]
#   --linux     the Linux archive and the Debian package only: nothing of mingw, Wine or the
#               Windows libraries' sources is needed (scripts/install-deps.sh without --tests).
#   --no-build  package what build/linux-release (and build/win32, build/win64) already hold (CI
#               builds them before); without it the presets are configured and built, and the
#               Windows builds' libraries are made first (scripts/windows/build-deps.sh, once:
#               they stay in .cache/deps, or $CORVINA_CACHE). JOBS: parallel build jobs (nproc).
#   --out DIR   where the release set goes (default build/dist); the folder is emptied first.
# Each build contributes the files listed for it below; a file a build does not make (the Linux
# lister, while the Linux module has no lister exports) is left out, never faked.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=1
windows=1
out=$repo/build/dist
while [ $# -gt 0 ]; do
  case $1 in
    --no-build) build=0 ;;
    --linux) windows=0 ;;
    --out) [ $# -ge 2 ] || { echo "usage: $0 [--linux] [--no-build] [--out DIR]" >&2; exit 2; }
           out=$(realpath -m "$2"); shift ;;
    *) echo "usage: $0 [--linux] [--no-build] [--out DIR]" >&2; exit 2 ;;
  esac
  shift
done

# The folder is emptied of an earlier run's sets before this run writes its own; anything else
# in it is the user's, and --out naming a folder that holds it (their home, the repository, dist)
# must not cost it: such a folder is refused before anything is built or removed.
if [ -e "$out" ]; then
  [ -d "$out" ] || { echo "package.sh: $out is no folder: give a new or empty folder to --out" >&2; exit 1; }
  for f in "$out"/* "$out"/.[!.]* "$out"/..?*; do
    [ -e "$f" ] || [ -L "$f" ] || continue
    case ${f##*/} in
      corvina-*.zip | corvina-*.tar.gz | corvina_*.deb | SHA256SUMS) [ -f "$f" ] && [ ! -L "$f" ] && continue ;;
    esac
    echo "package.sh: $out holds ${f##*/}, which package.sh did not write: give a new or empty folder to --out" >&2
    exit 1
  done
fi

version=$(head -n1 VERSION)
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "package.sh: VERSION holds no MAJOR.MINOR.PATCH" >&2; exit 1; }
tools=(dpkg-deb dpkg-shlibdeps strip nm)
install_hint="scripts/install-deps.sh"
presets=(linux-release)
if [ "$windows" = 1 ]; then
  tools+=(zip iconv i686-w64-mingw32-strip x86_64-w64-mingw32-strip)
  install_hint="scripts/install-deps.sh --tests; or package.sh --linux for the Linux set alone"
  presets+=(win32 win64)
fi
[ "$build" = 0 ] || tools+=(cmake)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "package.sh: $tool is missing ($install_hint)" >&2; exit 1; }
done

if [ "$build" = 1 ]; then
  export CORVINA_CACHE="${CORVINA_CACHE:-$repo/.cache}"
  for preset in "${presets[@]}"; do
    targets="corvina_module corvina"
    if [ "$preset" = linux-release ]; then
      # On Linux the lister is a module of its own with a window layer per toolkit (GTK 2, Qt 5).
      targets="$targets corvina_lister_module"
    else
      # pugixml's sources and the DLLs the Windows builds check themselves against; a stamp makes
      # this quick once they are there.
      scripts/windows/build-deps.sh "$preset"
    fi
    cmake --preset "$preset" >/dev/null
    # shellcheck disable=SC2086
    cmake --build "build/$preset" -j"${JOBS:-$(nproc)}" --target $targets
  done
fi

linux_bin=$repo/build/linux-release/bin
win32_bin=$repo/build/win32/bin
win64_bin=$repo/build/win64/bin
need() { [ -f "$1" ] || { echo "package.sh: $1 is missing (build it, or run without --no-build)" >&2; exit 1; }; }

# Files every set carries: the sample configuration, the language file, the guide, the licences
# of what the module loads or links.
common_files=(dist/Corvina.Sample.xml dist/Corvina.lng)
doc_files=(docs/guide.md docs/lister-movie.png docs/lister-song.png docs/lister-clip.png docs/lister-doublecmd.png docs/lister-doublecmd-qt.png)
licence_files=(dist/licenses/MediaInfoLib.txt dist/licenses/SQLite.txt dist/licenses/pugixml.txt)
for f in "${common_files[@]}" "${doc_files[@]}" "${licence_files[@]}"; do need "$f"; done
# Every build's files are there before an earlier run's sets are removed.
need "$linux_bin/Corvina.wdx"
need "$linux_bin/corvina"
if [ "$windows" = 1 ]; then
  for type in wdx wlx; do need "$win32_bin/Corvina.$type"; need "$win64_bin/Corvina.${type}64"; done
fi

mkdir -p "$out"
rm -f "$out"/corvina-*.zip "$out"/corvina-*.tar.gz "$out"/corvina_*.deb "$out/SHA256SUMS"
stage=$(mktemp -d "${TMPDIR:-/tmp}/corvina-package.XXXXXX")
trap 'rm -rf "$stage"' EXIT

# Fixed time stamps and owners, so that two runs on the same tree give the same archives.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
normalize_times() { find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +; }

copy_common() {  # DEST
  install -m 644 "${common_files[@]}" "$1/"
  mkdir -p "$1/doc" "$1/licenses"
  install -m 644 "${doc_files[@]}" "$1/doc/"
  install -m 644 "${licence_files[@]}" "$1/licenses/"
}

# ---- Total Commander: one archive per plugin type, both installing into plugins\Corvina ----
# defaultdir is taken below the type's own plugin folder (plugins\wdx, plugins\wlx); "..\Corvina"
# puts both roles into one folder, so they share Corvina.xml, the cache and the log.
# pluginst.inf: write_pluginst FILE TYPE MODULE ROLE (its texts and its encoding).
# shellcheck source=scripts/pluginst.sh
. scripts/pluginst.sh

tc_archive() {  # ROLE TYPE
  local role=$1 type=$2 dir=$stage/tc-$1
  mkdir -p "$dir"
  need "$win32_bin/Corvina.$type"
  need "$win64_bin/Corvina.${type}64"
  install -m 644 "$win32_bin/Corvina.$type" "$win64_bin/Corvina.${type}64" "$dir/"
  i686-w64-mingw32-strip --strip-unneeded "$dir/Corvina.$type"
  x86_64-w64-mingw32-strip --strip-unneeded "$dir/Corvina.${type}64"
  copy_common "$dir"
  # The DLLs carry the mingw-w64 runtime (static), so its terms travel with them.
  install -m 644 dist/licenses/mingw-w64-runtime.txt "$dir/licenses/"
  write_pluginst "$dir/pluginst.inf" "$type" "Corvina.$type" "$role"
  normalize_times "$dir"
  (cd "$dir" && find . -type f | LC_ALL=C sort | sed 's|^\./||' | zip -q -X -9 -@ "$out/corvina-$version-tc-$role.zip")
}
if [ "$windows" = 1 ]; then
  tc_archive content wdx
  tc_archive lister wlx
fi

# ---- Linux: the files one build makes, explicitly ----
need "$linux_bin/Corvina.wdx"
need "$linux_bin/corvina"
linux_modules=("$linux_bin/Corvina.wdx")
# The Linux lister (its own module, linking no toolkit) when the build made one that answers the
# lister's calls, with the window layers it loads from beside itself (corvina-gtk2.so,
# corvina-qt5.so: each links its toolkit).
linux_layers=()
if [ -f "$linux_bin/Corvina.wlx" ] && nm -D --defined-only "$linux_bin/Corvina.wlx" | grep -qwE 'ListLoadW?'; then
  linux_modules+=("$linux_bin/Corvina.wlx")
  for layer in corvina-gtk2.so corvina-qt5.so; do
    [ -f "$linux_bin/$layer" ] && linux_layers+=("$linux_bin/$layer")
  done
  [ "${#linux_layers[@]}" -gt 0 ] || { echo "package.sh: Corvina.wlx without a window layer beside it" >&2; exit 1; }
fi
# corvina view's Qt 5 window (the tool itself links no GUI library).
[ -f "$linux_bin/corvina-view-qt5.so" ] && linux_layers+=("$linux_bin/corvina-view-qt5.so")
arch=$(dpkg --print-architecture)

# The tarball: one folder to unpack anywhere; corvina finds the module beside itself.
tardir=$stage/corvina-$version
mkdir -p "$tardir"
install -m 755 "${linux_modules[@]}" "${linux_layers[@]}" "$linux_bin/corvina" scripts/corvina-doublecmd "$tardir/"
strip --strip-unneeded "$tardir"/*.w?x "$tardir/corvina"
for layer in "${linux_layers[@]}"; do strip --strip-unneeded "$tardir/${layer##*/}"; done
copy_common "$tardir"
normalize_times "$tardir"
tar -C "$stage" --owner=0 --group=0 --numeric-owner --sort=name --mtime="@$SOURCE_DATE_EPOCH" \
  -czf "$out/corvina-$version-linux-$arch.tar.gz" "corvina-$version"

# The Debian package: the module and its files in /usr/lib/corvina, the tools in /usr/bin.
# Each user's plugin folder (Corvina.xml, the cache, the log) is made by corvina-doublecmd.
root=$stage/deb
lib=$root/usr/lib/corvina
doc=$root/usr/share/doc/corvina
mkdir -p "$lib" "$root/usr/bin" "$doc" "$root/DEBIAN"
install -m 644 "${linux_modules[@]}" "${linux_layers[@]}" "$lib/"
install -m 755 "$linux_bin/corvina" scripts/corvina-doublecmd "$lib/"
install -m 644 "${common_files[@]}" "$lib/"
ln -s ../lib/corvina/corvina "$root/usr/bin/corvina"
ln -s ../lib/corvina/corvina-doublecmd "$root/usr/bin/corvina-doublecmd"
install -m 644 "${doc_files[@]}" "$doc/"
{
  echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  echo "Upstream-Name: corvina"
  echo
  echo "Comment: Corvina loads libmediainfo0v5 and libsqlite3-0 at run time and links pugixml;"
  echo " their terms follow."
  for f in "${licence_files[@]}"; do echo; echo "Comment: $(basename "$f" .txt)"; sed 's/^/ /; s/^ $/ ./' "$f"; done
} >"$doc/copyright"
chmod 644 "$doc/copyright"
strip --strip-unneeded "$lib"/*.w?x "$lib/corvina"
for layer in "${linux_layers[@]}"; do strip --strip-unneeded "$lib/${layer##*/}"; done

# Linked libraries from dpkg-shlibdeps; MediaInfo and SQLite are loaded at run time, so named here.
# The content module, the lister module and the tool need no GUI library; the window layers' (GTK 2
# and Qt 5) are recommended, so that either build of Double Commander gets the columns without
# pulling in the other's toolkit, and a user installs what the lister of their build needs.
shlib_dir=$stage/shlibs
mkdir -p "$shlib_dir/debian"
printf 'Source: corvina\n\nPackage: corvina\nArchitecture: any\n' >"$shlib_dir/debian/control"
shlib_args=(-dDepends "$lib/Corvina.wdx" "$lib/corvina")
[ -f "$lib/Corvina.wlx" ] && shlib_args+=("$lib/Corvina.wlx")
recommended=()
for layer in "${linux_layers[@]}"; do recommended+=("$lib/${layer##*/}"); done
[ "${#recommended[@]}" -gt 0 ] && shlib_args=(-dRecommends "${recommended[@]}" "${shlib_args[@]}")
shlibs_out=$(cd "$shlib_dir" && dpkg-shlibdeps -O "${shlib_args[@]}" 2>/dev/null)
shlibs=$(sed -n 's/^shlibs:Depends=//p' <<<"$shlibs_out")
recommends=$(sed -n 's/^shlibs:Recommends=//p' <<<"$shlibs_out")
depends="libmediainfo0v5, libsqlite3-0, python3${shlibs:+, $shlibs}"
installed_size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
cat >"$root/DEBIAN/control" <<EOF
Package: corvina
Version: $version
Architecture: $arch
Maintainer: ${CORVINA_MAINTAINER:-Corvina developers <corvina@localhost>}
Installed-Size: $installed_size
Depends: $depends
${recommends:+Recommends: $recommends
}Section: utils
Priority: optional
Description: media metadata columns and viewer for Double Commander
 Corvina is a content plugin for Double Commander: configurable file list
 columns for video, audio and image files (duration, resolution, codecs,
 languages, tags), computed from the MediaInfo library through formulas and
 scripts, and cached in SQLite. Its lister plugin shows a formatted report of
 a file's properties in the viewer of either build, GTK 2 or Qt 5 (the
 recommended libraries of the build in use). The corvina tool lists the fields and values
 of a configuration and runs its scripts; corvina-doublecmd registers the
 plugin in a user's Double Commander configuration.
EOF
normalize_times "$root"
dpkg-deb --root-owner-group -Zxz --build "$root" "$out/corvina_${version}_$arch.deb" >/dev/null

(cd "$out" && sha256sum -- * >SHA256SUMS)
ls -l "$out"
