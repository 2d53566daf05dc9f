#!/usr/bin/env bash
# corvina script as a user runs it: output, error report and exit codes, variables, --set and
# --config (lists, libraries and the language file of the configuration's folder).
# Usage: check-script.sh SOURCE_DIR TOOL [EMULATOR]
set -uo pipefail
src=$1 tool=$2 emulator=${3:-}
cd "$src" || exit 2
failures=0
check() {  # check NAME EXPECTED_EXIT EXPECTED_OUTPUT ARGS...
  local name=$1 want_rc=$2 want=$3
  shift 3
  local got rc
  # shellcheck disable=SC2086
  got=$($emulator "$tool" script "$@" 2>/dev/null | tr -d '\r')
  rc=${PIPESTATUS[0]}
  if [ "$rc" != "$want_rc" ] || [ "$got" != "$want" ]; then
    echo "FAIL $name: exit $rc (want $want_rc)"
    diff <(printf '%s\n' "$want") <(printf '%s\n' "$got")
    failures=$((failures + 1))
  fi
}
tab=$'\t'
check format 0 "  2.3|FF" -e "Output := StrFormat('%5.1f|%x', 2.25, 255)"
check unset-output 0 "" -e "X := 1;"
check number-output 0 "42" -e "Output := 6 * 7"
check error 1 "error 1: Empty string - not expression
line:  " -e "Output := ;"
check vars 0 "12
OUTPUT${tab}Float${tab}12
A${tab}String${tab}5
B${tab}Float${tab}6" --set A=5 --vars -e "B := A + 1; Output := B * 2"
check timing 0 "1:02:03.004" --set D=3723004 -e "Output := TimingFormat('%h:%mm:%ss.%fff', D)"
check config 0 "en, ?, de|H.264|ENG" --config dist/Corvina.Sample.xml --set L='en||de' \
  -e "uses 'Common'; Output := LanguageList(L) + '|' + GetListValue('VideoCodecs', 'AVC') + '|' + GetLang()"
check sample-library 0 "
OUTPUT${tab}String${tab}
ROUND1${tab}String${tab}0:00:59 0:01:00 1:00:00 0:00:01
ROUND2${tab}String${tab}1022 1 1.5 []
RATES${tab}String${tab}128 127 [] 8000 2 / 1
FPS1${tab}String${tab}23.976 fps, 50 fps, 0.500 fps, [], Variable
COUNTS${tab}String${tab}[] [] 2
VIDEO${tab}String${tab}MPEG-1, MPEG-2, Xvid, MPEG-4, DivX 3, MS-MPEG4 v2, H.265, VP9
AUDIO${tab}String${tab}MP1, MP2, MP3, WMA Pro, WMA, TrueHD, AC-3
YEARS${tab}String${tab}2019 1999 2003 2004 2005 2006 [] [] []
WIDERATIOS${tab}String${tab}[16:9][16:9][1:1][2:1][1.222][][x]
TURNEDRATIOS${tab}String${tab}[9:16][3:4][1:2.35][1:1][0.818][16:9]
UPRIGHTRATIOS${tab}String${tab}[9:16][3:4][1:2][0.818]" \
  --config dist/Corvina.Sample.xml --vars tests/tool/sample-library.pas
summary_of() {  # the sample's Summary of a file with a 1920x1080 video and an audio stream
  check "summary $1" 0 "$1" --config dist/Corvina.Sample.xml --set VideoCount=1 --set VFormat=AVC \
    --set VVersion= --set VCodecID=avc1 --set Width=1920 --set Height=1080 --set Rotation="$3" \
    --set AudioCount=1 --set AFormat=AAC --set AProfile= --set Channels=2 --set PicFormat= --set PicW= \
    --set PicH= --set SFormat= --set SLanguages= --set Container=MPEG-4 --set Duration="$2" \
    -e "uses 'Common'; uses 'Played'; Output := Summary()"
}
summary_of "H.264 1920x1080, AAC 2ch, 0:00:05" 4500 ""
summary_of "H.264 1920x1080, AAC 2ch" "" 0.000
summary_of "H.264 1080x1920, AAC 2ch, 0:00:05" 4500 -90.000
summary_of "H.264 1920x1080, AAC 2ch, 0:00:05" 4500 180.000
check lang 0 "DEU" --lang DEU -e "Output := GetLang()"
# The configuration's script limits hold for the tool's runs too.
limits=$(mktemp -d)
trap 'rm -rf "$limits"' EXIT
printf '<corvina><options><ScriptStepLimit>1000</ScriptStepLimit></options></corvina>' >"$limits/Corvina.xml"
check step-limit 1 "error 31: Too many steps
line: WHILE 1 = 1 DO X := X + 1  
OUTPUT${tab}String${tab}
X${tab}Integer${tab}499" --config "$limits/Corvina.xml" --vars -e "X := 0; while 1 = 1 do X := X + 1;"
check usage 2 "" -e
check bad-name 2 "" --set 1x=2 -e "Output := 1"
if [ $failures -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all script cases passed"
