#!/usr/bin/env bash
# Every command of the corvina tool with bare file names, as a user types them in the folder of
# the configuration: the folder of "Corvina.xml" is the current folder (its language file and its
# ini lists are found there), and "--module Corvina.wdx" is the module in the current folder, not
# one the system loader searches for.
# Usage: check-bare-names.sh SOURCE_DIR TOOL MODULE [EMULATOR]
set -uo pipefail
src=$1 tool=$2 module=$3 emulator=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The language the tool and the module pick when the host names none.
unset COMMANDER_INI

mkdir "$work/config" "$work/module"
cp "$src/fixtures/media/movie.mkv" "$work/config/"
cat >"$work/config/Corvina.xml" <<'EOF'
<corvina>
  <options><Formats>MKV</Formats><UseBase>false</UseBase></options>
  <sources><source name="VFormat" field="Format" context="Video"/></sources>
  <lists><list name="Codecs" type="ini" file="codecs.ini" section="Video"/></lists>
  <columns>
    <column name="Codec" type="list" list="Codecs">VFormat</column>
    <column name="Greeting" type="script">Output := GetLang('Hello', 'no language file');</column>
  </columns>
</corvina>
EOF
printf '[Video]\r\nAVC=H.264 from the ini file\r\n' >"$work/config/codecs.ini"
printf '[ENG]\r\nHello=Hello from Corvina.lng\r\n' >"$work/config/Corvina.lng"
# The module with the libraries that sit beside it (MediaInfo.dll on Windows).
cp "$module" "$work/module/"
for dll in "$(dirname "$module")"/*.dll; do [ -e "$dll" ] && cp "$dll" "$work/module/"; done
module_name=$(basename "$module")

failures=0
check() {  # check NAME FOLDER EXPECTED ARGS...
  local name=$1 folder=$2 want=$3
  shift 3
  local got rc
  # shellcheck disable=SC2086
  got=$(cd "$folder" && $emulator "$tool" "$@" 2>"$work/stderr" | tr -d '\r')
  rc=${PIPESTATUS[0]}
  if [ "$rc" != 0 ] || [ "$got" != "$want" ]; then
    echo "FAIL $name: exit $rc"
    cat "$work/stderr"
    diff <(printf '%s\n' "$want") <(printf '%s\n' "$got")
    failures=$((failures + 1))
  fi
}
tab=$'\t'
check script "$work/config" "Hello from Corvina.lng|H.264 from the ini file" \
  script --config Corvina.xml -e "Output := GetLang('Hello', 'none') + '|' + GetListValue('Codecs', 'AVC', 'none')"
check values "$work/config" "movie.mkv${tab}0${tab}Codec${tab}${tab}ft_stringw${tab}H.264 from the ini file
movie.mkv${tab}1${tab}Greeting${tab}${tab}ft_stringw${tab}Hello from Corvina.lng" \
  values --module "../module/$module_name" --config Corvina.xml movie.mkv
check fields "$work/config" "0${tab}Codec${tab}ft_string${tab}
1${tab}Greeting${tab}ft_string${tab}" \
  fields --module "../module/$module_name" --config Corvina.xml
check params "$work/module" "" params --module "$module_name" list.txt
if ! grep -q '^General' "$work/module/list.txt" 2>/dev/null; then
  echo "FAIL params: no parameter list in list.txt"
  failures=$((failures + 1))
fi
if [ $failures -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "every command takes bare file names"
