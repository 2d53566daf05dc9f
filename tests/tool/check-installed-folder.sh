#!/usr/bin/env bash
# The corvina tool installed as the Debian package installs it (the tool, the module and the
# sample in a usr/lib/corvina folder, the tool linked from usr/bin), run without --config:
# - with no plugin folder of the user's it runs the installed sample, says so, and writes nothing
#   into the installed folder;
# - with the plugin folder corvina-doublecmd register makes ($XDG_DATA_HOME/corvina, else
#   ~/.local/share/corvina) it runs the plugin there, on the user's configuration;
# - a configuration that cannot be read ends with the module's message, the file named, and a
#   failing exit status (also with --config, wherever the tool is).
# Usage: check-installed-folder.sh SOURCE_DIR TOOL MODULE
set -uo pipefail
src=$1 tool=$2 module=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset COMMANDER_INI XDG_DATA_HOME
export HOME=$work/home
mkdir -p "$HOME"
song=$src/fixtures/media/song.mp3
config_error="Error in configuration file! Please check it's structure."

lib=$work/root/usr/lib/corvina
mkdir -p "$lib" "$work/root/usr/bin"
cp "$tool" "$module" "$src/dist/Corvina.Sample.xml" "$src/dist/Corvina.lng" "$lib/"
ln -s ../lib/corvina/corvina "$work/root/usr/bin/corvina"
installed=$work/root/usr/bin/corvina
listing() { (cd "$lib" && ls -A); }
before=$(listing)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
run() {  # run ARGS...: stdout to $work/out, stderr to $work/err, status in $rc
  "$@" >"$work/out" 2>"$work/err"
  rc=$?
}

# ---- no plugin folder of the user's: the installed sample, in a folder of its own ----
run "$installed" values "$song"
[ "$rc" = 0 ] || fail "values without a plugin folder: exit $rc: $(cat "$work/err")"
grep -qF "no plugin folder of your own in $HOME/.local/share/corvina/" "$work/err" &&
  grep -qF "using the configuration $lib/Corvina.Sample.xml" "$work/err" ||
  fail "values does not say which configuration it uses: $(cat "$work/err")"
"$tool" values --config "$src/dist/Corvina.Sample.xml" "$song" >"$work/sample-values" 2>/dev/null
[ "$(grep -c . "$work/out")" -gt 10 ] && cmp -s "$work/out" "$work/sample-values" ||
  fail "values without a plugin folder are not the sample's: $(head -3 "$work/out")"
run "$installed" report "$song"
[ "$rc" = 0 ] && grep -q "MPEG Audio" "$work/out" || fail "report without a plugin folder: exit $rc: $(cat "$work/err")"
grep -qF "using the configuration $lib/Corvina.Sample.xml" "$work/err" || fail "report does not say which configuration"
run "$installed" cache stats
[ "$rc" = 1 ] || fail "cache stats without a plugin folder: exit $rc"
[ "$(listing)" = "$before" ] || fail "the installed folder was written to: $(listing | tr '\n' ' ')"

# A build under usr/src is sources being built, not installed files: the module beside it runs.
built=$work/usr/src/corvina/bin
mkdir -p "$built"
cp "$tool" "$module" "$src/dist/Corvina.Sample.xml" "$built/"
run "$built/corvina" fields
[ "$rc" = 0 ] && [ ! -s "$work/err" ] && [ -f "$built/Corvina.xml" ] || fail "a tool under usr/src: exit $rc: $(cat "$work/err")"

# ---- the user's plugin folder ----
user=$HOME/.local/share/corvina
mkdir -p "$user"
cp "$module" "$src/dist/Corvina.Sample.xml" "$user/"
cat >"$user/Corvina.xml" <<'EOF'
<corvina>
  <options><UseBase>true</UseBase><DebugMode>1</DebugMode></options>
  <sources><source name="Format" field="Format"/></sources>
  <columns><column name="Mine">Format</column></columns>
</corvina>
EOF
run "$installed" values "$song"
[ "$rc" = 0 ] && [ "$(cut -f3,6 "$work/out")" = "Mine	MPEG Audio" ] ||
  fail "values in the user's folder: exit $rc: $(cat "$work/out" "$work/err" | head -c 400)"
[ -s "$work/err" ] && fail "values in the user's folder says: $(cat "$work/err")"
[ -f "$user/base.db" ] && [ -f "$user/debug.log" ] || fail "the plugin did not keep its cache and log in the user's folder"
run "$installed" cache stats
[ "$rc" = 0 ] && grep -q "$user/base.db" "$work/out" || fail "cache stats of the user's folder: exit $rc: $(cat "$work/out" "$work/err" | head -c 400)"
# $XDG_DATA_HOME names another folder: that one is the user's (here: without a module, so none).
XDG_DATA_HOME=$work/xdg run "$installed" fields
grep -qF "no plugin folder of your own in $work/xdg/corvina/" "$work/err" || fail "XDG_DATA_HOME is not followed: $(cat "$work/err")"
# A folder register filled has a sample but may have no Corvina.xml yet: the module makes it.
rm "$user/Corvina.xml"
run "$installed" fields
[ "$rc" = 0 ] && cmp -s "$user/Corvina.xml" "$src/dist/Corvina.Sample.xml" || fail "the user's folder got no Corvina.xml"
[ "$(listing)" = "$before" ] || fail "the installed folder was written to: $(listing | tr '\n' ' ')"

# ---- a configuration that cannot be read ----
echo "<corvina><options>" >"$user/Corvina.xml"
for command in fields "values $song"; do
  # shellcheck disable=SC2086
  run "$installed" $command
  [ "$rc" != 0 ] || fail "$command on a broken configuration exits 0"
  grep -qF "$config_error" "$work/err" && grep -qF "$user/Corvina.xml" "$work/err" ||
    fail "$command on a broken configuration: $(cat "$work/err")"
done
run "$tool" values --config "$user/Corvina.xml" "$song"
[ "$rc" != 0 ] && grep -qF "$config_error" "$work/err" && grep -qF "$user/Corvina.xml" "$work/err" ||
  fail "values --config on a broken configuration: exit $rc: $(cat "$work/err")"

[ "$failures" = 0 ] && echo "installed folder: all checks passed"
exit $((failures > 0))
