#!/usr/bin/env bash
# End-to-end check of the lister in a real host: Double Commander (the installed GTK 2 build, or
# with CORVINA_E2E_DOUBLECMD the Qt 5 build doublecmd_qt_lister_e2e.sh unpacks) under Xvfb and
# openbox, with Corvina.wlx registered as a user registers it (the module's own detect string) and
# the sample configuration beside it, opens fixtures in its viewer (F3), one of them under a name
# outside ASCII. The host must load the window layer of its own toolkit, never the other's. For each file the report is
# read back through the host (Ctrl+A, Ctrl+C: the host's lc_selectall and lc_copy) and compared
# with `corvina report` of the same file; then every view of the sample is chosen in turn through
# the context menu and compared the same way, a line is searched through the host's find dialog,
# and Escape closes the viewer. Last, the quick-view panel (Ctrl+Q) must show the report (its
# header colour on the screen), and the host quits cleanly.
#
# Usage: doublecmd_lister_e2e.sh MODULE_DIR CORVINA_TOOL
#   MODULE_DIR holds the built Corvina.wlx and its window layers; CORVINA_TOOL is the built `corvina`.
# Exit status: 0 as expected, 1 a difference or a failure, 77 skipped (no Xvfb, no Double
# Commander or a helper tool missing).
#
# Environment:
#   CORVINA_E2E_KEEP=1        keep the temporary folder and print its path
#   CORVINA_E2E_SCREENSHOT=F  save a PNG of the viewer showing song.mp3 (for the README; needs ffmpeg)
#   CORVINA_E2E_FIXTURES      the folder of the fixtures (default: fixtures/media)
#   CORVINA_E2E_DOUBLECMD     the host program (default: doublecmd, the installed GTK 2 build)
#   CORVINA_E2E_TOOLKIT       the host's toolkit, gtk2 (default) or qt5: the layer it must load
set -u
set -o pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
fixtures=${CORVINA_E2E_FIXTURES:-$repo/fixtures/media}
sample=$repo/dist/Corvina.Sample.xml
# The files the viewer opens, in the order the panel lists them; the last is song.mp3 again under a
# name outside ASCII.
files=(clip.mp4 movie.mkv song.mp3 "Песня café.mp3")
doublecmd=${CORVINA_E2E_DOUBLECMD:-doublecmd}
toolkit=${CORVINA_E2E_TOOLKIT:-gtk2}
case $toolkit in
  gtk2) other_layer=corvina-qt5.so ;;
  qt5) other_layer=corvina-gtk2.so ;;
  *) echo "CORVINA_E2E_TOOLKIT must be gtk2 or qt5" >&2; exit 1 ;;
esac

e2e_name=e2e_doublecmd_lister
[ "$toolkit" = gtk2 ] || e2e_name=e2e_doublecmd_lister_$toolkit
source "$here/e2e_lib.sh"

[ $# -eq 2 ] || { echo "usage: $0 MODULE_DIR CORVINA_TOOL" >&2; exit 1; }
module="$1/Corvina.wlx"
tool=$2
[ -f "$module" ] || fail "no module at $module"
[ -x "$tool" ] || fail "no corvina tool at $tool"

require_host openbox xdotool xclip python3
dc_version=$(installed_dc_version)
[ -n "$dc_version" ] || skip "cannot tell the installed Double Commander version"

make_work corvina-lister-e2e

# ---- The plugin folder: the lister module with the sample configuration as its Corvina.xml ----
plugdir="$work/plugin"
media="$work/media"
mkdir -p "$plugdir" "$media" "$work/config" "$work/home"
cp "$module" "$plugdir/Corvina.wlx" || fail "cannot copy the module"
# The window layers Corvina.wlx loads from beside itself.
cp "$1"/corvina-*.so "$plugdir/" || fail "no window layer beside the module"
cp "$sample" "$plugdir/Corvina.xml" || fail "cannot copy the sample configuration"
for f in "${files[@]:0:3}"; do cp "$fixtures/$f" "$media/" || fail "no fixture $f"; done
cp "$fixtures/song.mp3" "$media/${files[3]}" || fail "no fixture song.mp3"

# The detect string Double Commander stores when a user adds the plugin: the module's own.
detect=$(python3 - "$plugdir/Corvina.wlx" <<'EOF'
import ctypes, sys
lib = ctypes.CDLL(sys.argv[1])
buf = ctypes.create_string_buffer(2048)
lib.ListGetDetectString(buf, 2048)
print(buf.value.decode())
EOF
) || fail "cannot read the module's detect string"
[ -n "$detect" ] || fail "the module gives an empty detect string"

# What the viewer must show: the report of the same core, run by the tool.
expect() {  # FILE [report options...]: the values of every line, as lc_copy after lc_selectall
  local file=$1; shift
  "$tool" report "$media/$file" --config "$plugdir/Corvina.xml" --json "$@" |
    python3 -c 'import json,sys; sys.stdout.write(json.load(sys.stdin)["copy_values"].replace("\r", ""))'
}

{
  printf '<?xml version="1.0" encoding="UTF-8"?>\n'
  printf '<doublecmd DCVersion="%s" ConfigVersion="13">\n' "$dc_version"
  printf '  <Configuration Save="False"/>\n'
  printf '  <Tabs>\n    <OpenedTabs>\n'
  tab_xml Left "$media"
  tab_xml Right "$media"
  printf '    </OpenedTabs>\n  </Tabs>\n'
  printf '  <Plugins>\n    <DsxPlugins/>\n    <WcxPlugins/>\n    <WdxPlugins/>\n    <WfxPlugins/>\n'
  printf '    <WlxPlugins>\n      <WlxPlugin Enabled="True">\n        <Name>Corvina</Name>\n'
  printf '        <Path>%s</Path>\n' "$(printf '%s' "$plugdir/Corvina.wlx" | xml_escape)"
  printf '        <DetectString>%s</DetectString>\n' "$(printf '%s' "$detect" | xml_escape)"
  printf '      </WlxPlugin>\n    </WlxPlugins>\n  </Plugins>\n</doublecmd>\n'
} >"$work/config/doublecmd.xml"

# ---- X server, window manager, Double Commander ----
start_display 1280x900

[ "$doublecmd" = doublecmd ] || [ -x "$doublecmd" ] || fail "no host program at $doublecmd"
"$doublecmd" --config-dir="$work/config" >"$work/doublecmd.log" 2>&1 &
dc_pid=$!
pids+=($dc_pid)
window_named() {  # the first visible window of Double Commander whose title is exactly TITLE
  local w
  for w in $(xdotool search --onlyvisible --pid "$dc_pid" --name "$1" 2>/dev/null); do
    [[ "$(xdotool getwindowname "$w" 2>/dev/null)" =~ $1 ]] && { echo "$w"; return; }
  done
}
main_window() { window_named '^Double Commander'; }
has_main_window() { [ -n "$(main_window)" ]; }
wait_for 30 has_main_window || { tail -20 "$work/doublecmd.log"; fail "Double Commander showed no main window"; }
main=$(main_window)

status=0
check() {  # WHAT EXPECTED-FILE ACTUAL-FILE
  if ! cmp -s "$2" "$3"; then
    status=1
    say "$1 differs (- expected, + shown):"
    diff -u --label expected --label shown "$2" "$3" | tail -n +3
  fi
}
clipboard() { timeout 5 xclip -selection clipboard -o 2>/dev/null | tr -d '\r'; }
keys() { xdotool key --clearmodifiers "$@" >/dev/null 2>&1; sleep 0.3; }
# Ctrl+A and Ctrl+C in the viewer: the host's lc_selectall and lc_copy.
copy_report() { printf 'sentinel' | xclip -selection clipboard; keys ctrl+a ctrl+c; clipboard; }
# The viewer loads the module and the report after its window shows: copy until the text arrives.
report_copied() {  # EXPECTED-FILE SHOWN-FILE
  copy_report >"$2"
  cmp -s "$1" "$2"
}
snap() {  # NAME: a picture of the screen for looking at a failure (with CORVINA_E2E_KEEP=1)
  [ "${CORVINA_E2E_KEEP:-0}" = 1 ] && command -v ffmpeg >/dev/null &&
    ffmpeg -loglevel error -y -f x11grab -video_size 1280x900 -i "$DISPLAY" -frames:v 1 "$work/$1.png"
}

# The panels fill a moment after the window shows.
sleep 1
xdotool windowactivate --sync "$main" >/dev/null 2>&1
keys Home
for i in "${!files[@]}"; do
  file=${files[i]}
  keys Down
  keys F3
  viewer_open() { [ -n "$(window_named "/media/$file\$")" ]; }
  if ! wait_for 15 viewer_open; then
    status=1; say "$file: no viewer window"; continue
  fi
  viewer=$(window_named "/media/$file\$")
  xdotool windowactivate --sync "$viewer" >/dev/null 2>&1
  if ! grep -qF "$plugdir/Corvina.wlx" "/proc/$dc_pid/maps"; then
    status=1; say "$file: the viewer did not load the lister module"
  fi
  if ! grep -qF "$plugdir/corvina-$toolkit.so" "/proc/$dc_pid/maps"; then
    status=1; say "$file: the lister module did not load its $toolkit window layer"
  fi
  if grep -qF "$plugdir/$other_layer" "/proc/$dc_pid/maps"; then
    status=1; say "$file: the lister module loaded $other_layer into a $toolkit host"
  fi
  if [ "$file" = song.mp3 ] && [ -n "${CORVINA_E2E_SCREENSHOT:-}" ] && command -v ffmpeg >/dev/null; then
    sleep 1  # the report is painted a moment after the window shows
    xdotool mousemove 0 0 >/dev/null 2>&1
    eval "$(xdotool getwindowgeometry --shell "$viewer")"
    ffmpeg -loglevel error -y -f x11grab -video_size "${WIDTH}x${HEIGHT}" -i "$DISPLAY+$X,$Y" -frames:v 1 \
      "$CORVINA_E2E_SCREENSHOT" || say "no screenshot taken"
  fi
  expect "$file" >"$work/expected-$file.txt"
  wait_for 10 report_copied "$work/expected-$file.txt" "$work/shown-$file.txt"
  check "$file: the report through Ctrl+A, Ctrl+C" "$work/expected-$file.txt" "$work/shown-$file.txt"
  snap "shown-$file"

  if [ "$file" = movie.mkv ]; then
    # Every view of the sample through the context menu's View mode, opened by its keyboard:
    # Down to VIEW MODE, Right into it (its first item), Down to the view, Return.
    views=(Full Video Music Technical)
    for pos in 0 1 2 3 4; do
      eval "$(xdotool getwindowgeometry --shell "$viewer")"
      xdotool mousemove --window "$viewer" $((WIDTH / 2)) $((HEIGHT - 60)) click 3 >/dev/null 2>&1
      sleep 0.4
      downs=()
      for ((d = 0; d < pos; d++)); do downs+=(Down); done
      keys Down Down Down Right "${downs[@]}" Return
      if [ "$pos" -lt 4 ]; then
        what=${views[pos]}
        expect "$file" --view "$what" >"$work/expected-view.txt"
      else
        what="Standard Inform"
        expect "$file" --standard >"$work/expected-view.txt"
      fi
      wait_for 5 report_copied "$work/expected-view.txt" "$work/shown-view.txt"
      check "$file: the $what view chosen in the context menu" "$work/expected-view.txt" "$work/shown-view.txt"
    done
    # Back to Full for the search.
    xdotool mousemove --window "$viewer" $((WIDTH / 2)) $((HEIGHT - 60)) click 3 >/dev/null 2>&1
    sleep 0.4
    keys Down Down Down Right Return
    # The host's find dialog: the line found is the one selected, so Ctrl+C copies its value. The
    # Qt build loses its viewer's hotkeys (F7) while the plugin has focus, as it loses Escape;
    # its menus still open by their Alt keys: Edit, then Find below Copy and Select All.
    if [ "$toolkit" = qt5 ]; then
      keys alt+e Down Down Down Return
    else
      keys F7
    fi
    sleep 0.5
    snap find
    xdotool type --delay 20 "matroska" >/dev/null 2>&1
    keys Return
    sleep 0.5
    snap found
    xdotool windowactivate --sync "$viewer" >/dev/null 2>&1
    printf 'sentinel' | xclip -selection clipboard
    keys ctrl+c
    clipboard >"$work/shown-found.txt"
    if ! grep -qi matroska "$work/shown-found.txt" || [ "$(wc -l <"$work/shown-found.txt")" -gt 1 ]; then
      status=1; say "$file: the search did not select the line with Matroska: $(head -3 "$work/shown-found.txt")"
    fi
  fi

  keys Escape
  viewer_closed() { [ -z "$(window_named "/media/$file\$")" ]; }
  wait_for 10 viewer_closed || { status=1; say "$file: Escape did not close the viewer"; }
  xdotool windowactivate --sync "$main" >/dev/null 2>&1
done

# The quick-view panel (Ctrl+Q) shows the report of the file under the cursor in the other panel:
# the sample's header colour ($35577F) fills rows of the right half of the main window.
header_pixels() {  # counts pixels of the header colour in the right half of the screen
  ffmpeg -loglevel error -f x11grab -video_size 640x700 -i "$DISPLAY+640,100" -frames:v 1 -f rawvideo \
    -pix_fmt rgb24 - 2>/dev/null |
    python3 -c 'import sys; d=sys.stdin.buffer.read(); print(sum(1 for i in range(0, len(d) - 2, 3) if d[i:i+3] == b"\x35\x57\x7f"))'
}
if command -v ffmpeg >/dev/null; then
  xdotool windowactivate --sync "$main" >/dev/null 2>&1
  before=$(header_pixels)
  keys ctrl+q
  quick_view_shown() { [ "$(header_pixels)" -gt $((before + 2000)) ]; }
  wait_for 10 quick_view_shown || { status=1; say "the quick-view panel shows no report (header pixels: $(header_pixels), before $before)"; }
  keys ctrl+q
else
  say "no ffmpeg: the quick-view panel is not checked"
fi

# Quit as a user does: the lister module stays loaded to the end and must not crash the host.
# The Qt build 1.0.10 itself often ignores Alt+X ("Ambiguous shortcut overload"): then its main
# window is closed through the window manager (Alt+F4), as a user would.
xdotool windowactivate --sync "$main" >/dev/null 2>&1
keys alt+x
if ! wait_for 3 dc_exited && grep -q 'Ambiguous shortcut overload: Alt+X' "$work/doublecmd.log"; then
  say "the host ignored Alt+X (its own ambiguous shortcut): closing its main window"
  xdotool windowactivate --sync "$main" >/dev/null 2>&1
  keys alt+F4
fi
if wait_for 20 dc_exited; then
  wait "$dc_pid"
  dc_status=$?
  [ $dc_status -eq 0 ] || { status=1; say "Double Commander exited with status $dc_status"; }
else
  status=1; say "Double Commander did not quit within 20 s"
fi

if [ $status -ne 0 ]; then
  say "--- Double Commander output (last 20 lines) ---"
  tail -20 "$work/doublecmd.log"
  fail "the viewer did not show what the report holds"
fi
say "PASS: ${#files[@]} files shown, copied, switched, searched and closed; the quick-view panel shows the report"
exit 0
