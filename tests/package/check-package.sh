#!/usr/bin/env bash
# The release set of scripts/package.sh, as a user receives it:
# - each Total Commander archive holds exactly its files, a pluginst.inf with the documented keys
#   (description and its translations, type, file, defaultdir) that names a module it holds, both
#   roles installing into one folder, and modules whose version resource says VERSION;
# - the Linux archive unpacks into one folder whose corvina runs the module beside it;
# - the Debian package has the dependencies and files it should, and installed into a fresh root
#   (dpkg-deb -x) its corvina gives the same values as the build's;
# - corvina-doublecmd registers the plugin into a copy of a real doublecmd.xml changing nothing
#   else (its entries and the columns set), and unregisters it back to the same bytes; a broken
#   or rootless file is left alone.
# Usage: check-package.sh SOURCE_DIR DIST_DIR BUILD_TOOL [linux]
#   BUILD_TOOL: the corvina of the build the set was made from (for the values to compare with).
#   linux: the set of package.sh --linux, which holds the Linux archive and the Debian package and
#   nothing else.
set -uo pipefail
src=$(realpath "$1") dist=$(realpath "$2") build_tool=$(realpath "$3") only_linux=0
[ "${4:-}" = linux ] && only_linux=1
here=$src/tests/package
version=$(head -n1 "$src/VERSION")
arch=$(dpkg --print-architecture)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d "${TMPDIR:-/tmp}/corvina-package-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fixture=$src/fixtures/media/song.mp3

common="Corvina.Sample.xml
Corvina.lng
doc/guide.md
doc/lister-clip.png
doc/lister-doublecmd.png
doc/lister-doublecmd-qt.png
doc/lister-movie.png
doc/lister-song.png
licenses/MediaInfoLib.txt
licenses/SQLite.txt
licenses/pugixml.txt"

# ---- Total Commander archives ----
# ini_value FILE KEY: the value of KEY in [plugininstall] of pluginst.inf (UTF-8 with its mark;
# tests/package/check-pluginst.py reads it as the other readers do).
ini_value() {
  python3 - "$1" "$2" <<'EOF'
import sys
raw = open(sys.argv[1], "rb").read()
if not raw.startswith(b"\xef\xbb\xbf"):
    sys.exit("no UTF-8 mark")
section = None
for line in raw[3:].decode("utf-8").splitlines():
    if line.startswith("["):
        section = line.strip("[]").lower()
    elif section == "plugininstall" and "=" in line:
        k, v = line.split("=", 1)
        if k.lower() == sys.argv[2].lower():
            print(v)
            sys.exit(0)
sys.exit(1)
EOF
}
defaultdirs=()
roles="content:wdx lister:wlx"
if [ "$only_linux" = 1 ]; then
  roles=""
  want=$(printf '%s\n' "corvina-$version-linux-$arch.tar.gz" "corvina_${version}_$arch.deb" SHA256SUMS | LC_ALL=C sort)
  got=$(cd "$dist" && ls -A | LC_ALL=C sort)
  [ "$got" = "$want" ] || { fail "the Linux set holds other files:"; diff <(echo "$want") <(echo "$got"); }
fi
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the set"
for role_type in $roles; do
  role=${role_type%%:*} type=${role_type##*:}
  zip=$dist/corvina-$version-tc-$role.zip
  [ -f "$zip" ] || { fail "no $zip"; continue; }
  want=$(printf '%s\n' "Corvina.$type" "Corvina.${type}64" "pluginst.inf" "$common" licenses/mingw-w64-runtime.txt | LC_ALL=C sort)
  got=$(unzip -Z1 "$zip" | LC_ALL=C sort)
  [ "$got" = "$want" ] || { fail "$role archive holds other files:"; diff <(echo "$want") <(echo "$got"); }
  d=$work/tc-$role
  mkdir -p "$d" && unzip -q "$zip" -d "$d"
  inf=$d/pluginst.inf
  [ "$(ini_value "$inf" type)" = "$type" ] || fail "$role pluginst.inf: type is not $type"
  file=$(ini_value "$inf" file)
  [ "$file" = "Corvina.$type" ] && [ -f "$d/$file" ] || fail "$role pluginst.inf: file '$file' is not the archive's module"
  for lang in "" deu fra rus esp ita pol ukr cz dut hun ptb chn jpn; do
    desc=$(ini_value "$inf" "description$lang") || { fail "$role pluginst.inf: no description$lang"; continue; }
    [[ $desc == *"Corvina $version"* ]] || fail "$role pluginst.inf: description$lang lacks the version"
  done
  defaultdirs+=("$(ini_value "$inf" defaultdir)")
  for dll in "$d/Corvina.$type" "$d/Corvina.${type}64"; do
    python3 "$here/pe_version.py" "$dll" "$version" >/dev/null || fail "$(basename "$dll"): version resource is not $version"
  done
  [[ $(file -b "$d/Corvina.$type") == "PE32 executable"*"Intel 80386"* ]] || fail "Corvina.$type is not a 32-bit DLL"
  [[ $(file -b "$d/Corvina.${type}64") == "PE32+ executable"*"x86-64"* ]] || fail "Corvina.${type}64 is not a 64-bit DLL"
  # The shipped (stripped) content modules answer under Wine as the build's do, when the Windows
  # builds and their test copies of MediaInfo.dll are there.
  if [ "$role" = content ]; then
    for arch_name in win32:Corvina.$type win64:Corvina.${type}64; do
      win_arch=${arch_name%%:*} module=${arch_name##*:}
      exe=$src/build/$win_arch/bin/corvina.exe deps=${CORVINA_CACHE:-$src/.cache}/deps/$win_arch
      [ -f "$exe" ] && [ -f "$deps/MediaInfo.dll" ] || { echo "note: no $win_arch build or MediaInfo.dll; $module not run"; continue; }
      # The build's module runs from a copy beside the same MediaInfo.dll and the sample (its own
      # folder holds a MediaInfo.dll only after the Windows tests ran there).
      built_dir=$work/built-$win_arch
      mkdir -p "$built_dir"
      cp "$deps/MediaInfo.dll" "$d/"
      cp "$deps/MediaInfo.dll" "$src/build/$win_arch/bin/$module" "$src/dist/Corvina.Sample.xml" "$built_dir/"
      shipped=$("$src/scripts/windows/wine-run.sh" "$exe" values --module "$d/$module" "$fixture" 2>&1)
      built=$("$src/scripts/windows/wine-run.sh" "$exe" values --module "$built_dir/$module" "$fixture" 2>&1)
      [ "$(grep -c . <<<"$built")" -gt 10 ] || fail "the build's $module gave almost no values: $built"
      [ "$shipped" = "$built" ] || fail "the shipped $module answers otherwise than the build's: $shipped"
      rm -f "$d/MediaInfo.dll"
    done
  fi
  cmp -s "$d/Corvina.lng" "$src/dist/Corvina.lng" || fail "$role archive: Corvina.lng differs from dist/"
  cmp -s "$d/Corvina.Sample.xml" "$src/dist/Corvina.Sample.xml" || fail "$role archive: sample differs from dist/"
done
# Both roles share one folder (and so one Corvina.xml); defaultdir is relative to each type's
# plugin folder, so it must climb out of it.
if [ "${#defaultdirs[@]}" = 2 ]; then
  [ "${defaultdirs[0]}" = "${defaultdirs[1]}" ] || fail "the archives install into different folders: ${defaultdirs[*]}"
  [[ ${defaultdirs[0]} == ..\\* ]] || fail "defaultdir ${defaultdirs[0]} stays inside the type's own plugin folder"
fi

# ---- Linux archive ----
tarball=$dist/corvina-$version-linux-$arch.tar.gz
if [ -f "$tarball" ]; then
  tar -C "$work" -xzf "$tarball"
  t=$work/corvina-$version
  for f in Corvina.wdx corvina corvina-doublecmd $common; do [ -f "$t/$f" ] || fail "Linux archive lacks $f"; done
  [ "$("$t/corvina" --version)" = "corvina $version" ] || fail "the archive's corvina --version is not $version"
  "$t/corvina" values "$fixture" >"$work/tar-values.txt" 2>&1 || fail "the archive's corvina values failed: $(cat "$work/tar-values.txt")"
else
  fail "no $tarball"
fi

# ---- Debian package ----
deb=$dist/corvina_${version}_$arch.deb
if [ -f "$deb" ]; then
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
  depends=$(dpkg-deb -f "$deb" Depends)
  for dep in libmediainfo0v5 libsqlite3-0 python3 libc6 libstdc++6 libpugixml1v5; do
    [[ ", $depends," == *", $dep"[\ ,]* ]] || fail "the package does not depend on $dep ($depends)"
  done
  # The lister's window layers and corvina view's Qt window link their toolkits: those are only
  # recommended, so that either build of Double Commander installs without the other's toolkit.
  recommends=$(dpkg-deb -f "$deb" Recommends)
  for gui in libgtk2.0-0 libqt5widgets5; do
    [[ ", $depends," == *", $gui"[\ ,]* ]] && fail "the package depends on $gui ($depends)"
    [[ ", $recommends," == *", $gui"[\ ,]* ]] || fail "the package does not recommend $gui ($recommends)"
  done
  root=$work/root
  dpkg-deb -x "$deb" "$root"
  for f in Corvina.wlx corvina-gtk2.so corvina-qt5.so corvina-view-qt5.so; do
    [ -f "$root/usr/lib/corvina/$f" ] || fail "the package lacks /usr/lib/corvina/$f"
  done
  for f in usr/bin/corvina usr/bin/corvina-doublecmd usr/lib/corvina/Corvina.wdx usr/lib/corvina/Corvina.Sample.xml \
           usr/lib/corvina/Corvina.lng usr/share/doc/corvina/copyright usr/share/doc/corvina/guide.md; do
    [ -e "$root/$f" ] || fail "the package lacks /$f"
  done
  # A user without a plugin folder of their own: the installed sample runs, and nothing is
  # written into the installed folder.
  installed_files=$(ls -A "$root/usr/lib/corvina")
  XDG_DATA_HOME=$work/no-plugin-folder "$root/usr/bin/corvina" values "$fixture" >"$work/deb-values.txt" 2>"$work/deb-stderr.txt" ||
    fail "installed corvina values failed: $(cat "$work/deb-stderr.txt")"
  grep -qF "using the configuration $root/usr/lib/corvina/Corvina.Sample.xml" "$work/deb-stderr.txt" ||
    fail "installed corvina does not say which configuration it uses: $(cat "$work/deb-stderr.txt")"
  [ "$(ls -A "$root/usr/lib/corvina")" = "$installed_files" ] || fail "installed corvina wrote into /usr/lib/corvina"
  "$build_tool" values --config "$src/dist/Corvina.Sample.xml" "$fixture" >"$work/build-values.txt" 2>&1
  [ -s "$work/deb-values.txt" ] && cmp -s "$work/deb-values.txt" "$work/build-values.txt" ||
    { fail "installed corvina gives other values than the build's:"; diff "$work/build-values.txt" "$work/deb-values.txt" | head; }
  [ "$(grep -c . "$work/deb-values.txt")" -gt 10 ] || fail "installed corvina gave almost no values"
  # Lintian-like basics: no file owned by the builder, control fields present.
  dpkg-deb -c "$deb" | awk '{ print $2 }' | grep -qv '^root/root$' && fail "files in the package are not owned by root"
  for field in Package Maintainer Description Architecture Installed-Size; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package lacks the $field field"
  done
  register=$root/usr/bin/corvina-doublecmd
else
  fail "no $deb"
  register=$src/scripts/corvina-doublecmd
fi

# ---- Double Commander registration ----
real=$here/doublecmd-1.0.10.xml
cfg=$work/dc && mkdir -p "$cfg" && cp "$real" "$cfg/doublecmd.xml"
plug=$work/plugins/corvina
if "$register" register --config-dir "$cfg" --plugin-dir "$plug" >"$work/reg.txt" 2>&1; then
  xmllint --noout "$cfg/doublecmd.xml" || fail "the registered doublecmd.xml is not well-formed"
  cmp -s "$cfg/doublecmd.xml.bak" "$real" || fail "doublecmd.xml.bak is not the file before the change"
  # Taking our entries out again by hand gives back the original bytes: nothing else was touched.
  # The lister is registered too when the package has one.
  has_lister=0
  [ -f "$plug/Corvina.wlx" ] && has_lister=1
  python3 - "$cfg/doublecmd.xml" "$real" "$plug" "$has_lister" <<'EOF' || fail "registering changed more than the plugin's entries"
import re, sys
new, old, plug, lister = (open(sys.argv[1], encoding="utf-8").read(), open(sys.argv[2], encoding="utf-8").read(),
                          sys.argv[3], sys.argv[4] == "1")
def entry(kind, attrs, ext, detect):
    return re.compile(r"      <" + kind + attrs + r">\n        <Name>Corvina</Name>\n        <Path>" + re.escape(plug + "/Corvina." + ext) +
                      r"</Path>\n        <DetectString>" + detect + r"</DetectString>\n      </" + kind + r">\n")
# The content module's detect string lists the sample's Formats.
wdx = entry("WdxPlugin", "", "wdx", r'[^<]*EXT="MKV"[^<]*')
if len(wdx.findall(new)) != 1:
    sys.exit(1)
new = wdx.sub("", new)
# The columns set goes after Double Commander's own.
columns = re.compile(r"    <ColumnsSet>\n      <Name>Corvina</Name>\n.*?\n    </ColumnsSet>\n(?=  </ColumnsSets>)", re.S)
if len(columns.findall(new)) != 1:
    sys.exit(1)
new = columns.sub("", new)
if lister:
    wlx = re.compile(r"<WlxPlugins>\n" + entry("WlxPlugin", ' Enabled="True"', "wlx", "[^<]+").pattern + r"    </WlxPlugins>")
    if len(wlx.findall(new)) != 1:
        sys.exit(1)
    new = wlx.sub("<WlxPlugins/>", new)
sys.exit(0 if new == old else 1)
EOF
  for f in Corvina.wdx Corvina.Sample.xml Corvina.lng; do [ -f "$plug/$f" ] || fail "register did not put $f into the plugin folder"; done
  # One Corvina.wlx for both builds of Double Commander: the window layers it loads go beside it.
  if [ $has_lister = 1 ]; then
    for f in corvina-gtk2.so corvina-qt5.so; do [ -f "$plug/$f" ] || fail "register did not put $f beside Corvina.wlx"; done
  fi
  # The registered module works from the user's folder, and keeps the user's configuration.
  "$build_tool" values --module "$plug/Corvina.wdx" "$fixture" >"$work/plug-values.txt" 2>&1 || fail "the registered module does not answer"
  echo '<!-- mine -->' >>"$plug/Corvina.xml"
  "$register" register --config-dir "$cfg" --plugin-dir "$plug" >/dev/null 2>&1 || fail "registering again failed"
  # One entry a role and one columns set.
  [ "$(grep -c '<Name>Corvina</Name>' "$cfg/doublecmd.xml")" = $((2 + has_lister)) ] || fail "registering again added a second entry"
  grep -q 'mine' "$plug/Corvina.xml" || fail "registering again replaced the user's Corvina.xml"
  status=$("$register" status --config-dir "$cfg" --plugin-dir "$plug")
  [[ $status == *"WdxPlugins: $plug/Corvina.wdx"* ]] || fail "status does not show the entry: $status"
  "$register" unregister --config-dir "$cfg" --plugin-dir "$plug" >/dev/null 2>&1 || fail "unregister failed"
  cmp -s "$cfg/doublecmd.xml" "$real" || { fail "unregister did not restore the original bytes"; diff "$real" "$cfg/doublecmd.xml" | head; }
else
  fail "register failed: $(cat "$work/reg.txt")"
fi
# A configuration without a Plugins section gets one; a broken one, or none at all, is refused and
# left as it was.
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<doublecmd DCVersion="1.0.10">\r\n  <Behaviours/>\r\n</doublecmd>\r\n' >"$cfg/doublecmd.xml"
"$register" register --config-dir "$cfg" --plugin-dir "$plug" >/dev/null 2>&1 || fail "register into a file without Plugins failed"
python3 - "$cfg/doublecmd.xml" "$plug/Corvina.wdx" <<'EOF' || fail "a file without Plugins did not get the entry"
import sys, xml.etree.ElementTree as ET
raw = open(sys.argv[1], "rb").read()
paths = [p.text for p in ET.fromstring(raw).findall("./Plugins/WdxPlugins/WdxPlugin/Path")]
sys.exit(0 if paths == [sys.argv[2]] and b"\n" not in raw.replace(b"\r\n", b"") and b"<Behaviours/>" in raw else 1)
EOF
# Empty containers, as Double Commander writes them: the entry goes inside, and unregister gives
# back the same bytes.
printf '<doublecmd>\n  <Plugins>\n    <WcxPlugins/>\n    <WdxPlugins/>\n    <WlxPlugins/>\n  </Plugins>\n</doublecmd>\n' >"$work/empty.xml"
cp "$work/empty.xml" "$cfg/doublecmd.xml"
"$register" register --config-dir "$cfg" --plugin-dir "$plug" >/dev/null 2>&1 || fail "register into empty containers failed"
python3 - "$cfg/doublecmd.xml" "$plug/Corvina.wdx" <<'EOF' || fail "an empty <WdxPlugins/> did not get the entry inside it"
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
sys.exit(0 if [p.text for p in root.findall("./Plugins/WdxPlugins/WdxPlugin/Path")] == [sys.argv[2]]
         and len(root.find("Plugins")) == 3 else 1)
EOF
"$register" unregister --config-dir "$cfg" --plugin-dir "$plug" >/dev/null 2>&1
cmp -s "$cfg/doublecmd.xml" "$work/empty.xml" || fail "unregister from once-empty containers did not restore the bytes"
printf '<doublecmd><Plugins><WdxPlugins>' >"$cfg/doublecmd.xml"
cp "$cfg/doublecmd.xml" "$work/broken.xml"
"$register" register --config-dir "$cfg" --plugin-dir "$plug" >"$work/broken.txt" 2>&1 && fail "a broken doublecmd.xml was accepted"
grep -q "not well-formed" "$work/broken.txt" || fail "no clear message for a broken doublecmd.xml: $(cat "$work/broken.txt")"
cmp -s "$cfg/doublecmd.xml" "$work/broken.xml" || fail "a broken doublecmd.xml was changed"
"$register" register --config-dir "$work/none" --plugin-dir "$plug" >/dev/null 2>&1 && fail "a missing doublecmd.xml was accepted"
# A doublecmd.xml that is a link to the user's own copy elsewhere stays a link, and the copy it
# points to is the file that changes.
mkdir -p "$work/dotfiles" && cp "$work/empty.xml" "$work/dotfiles/doublecmd.xml"
rm -f "$cfg/doublecmd.xml" && ln -s "$work/dotfiles/doublecmd.xml" "$cfg/doublecmd.xml"
"$register" register --config-dir "$cfg" --plugin-dir "$plug" >/dev/null 2>&1 || fail "register through a linked doublecmd.xml failed"
[ -L "$cfg/doublecmd.xml" ] || fail "register replaced the linked doublecmd.xml by a file of its own"
grep -q '<Name>Corvina</Name>' "$work/dotfiles/doublecmd.xml" || fail "register did not change the file the link points to"
"$register" unregister --config-dir "$cfg" --plugin-dir "$plug" >/dev/null 2>&1
[ -L "$cfg/doublecmd.xml" ] && cmp -s "$work/dotfiles/doublecmd.xml" "$work/empty.xml" ||
  fail "unregister through the link did not restore the linked file"

[ "$failures" = 0 ] && echo "package: all checks passed"
exit $((failures > 0))
