#!/usr/bin/env bash
# End-to-end check in a real host: Double Commander (GTK2) under Xvfb and openbox shows the media
# fixtures in both panels, each with its own set of columns taken from the content plugin, and the
# panels are read back as text (cm_CopyFileDetailsToClip, xclip) and compared with expected.tsv.
#
# Usage: doublecmd_e2e.sh MODULE_DIR
#   MODULE_DIR holds the built Corvina.wdx (an ELF shared object).
# Exit status: 0 all values as expected, 1 a difference or a failure, 77 skipped (no Xvfb, no
# Double Commander or a helper tool missing).
#
# Environment:
#   CORVINA_E2E_TIMEOUT   seconds to wait for the values to arrive (default 60)
#   CORVINA_E2E_KEEP=1    keep the temporary folder (config, plugin folder, logs) and print its path
#   CORVINA_E2E_EXPECTED  the expected table (default: expected.tsv beside this script)
#   CORVINA_E2E_CONFIG    the plugin configuration (default: e2e-config.xml beside this script)
#   CORVINA_E2E_FIXTURES  the folder whose files the table names (default: fixtures/media of the
#                         repository); the panels show copies of just those files
#   CORVINA_E2E_TRACE=1   run Double Commander under gdb and log every call of the plugin's exports
#                         (thread, arguments) among its output (lines "CALL ..."); use with KEEP
set -u
set -o pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
expected_file=${CORVINA_E2E_EXPECTED:-$here/expected.tsv}
plugin_config=${CORVINA_E2E_CONFIG:-$here/e2e-config.xml}
fixtures=${CORVINA_E2E_FIXTURES:-$repo/fixtures/media}
timeout_s=${CORVINA_E2E_TIMEOUT:-60}

e2e_name=e2e_doublecmd
source "$here/e2e_lib.sh"

[ $# -eq 1 ] || { echo "usage: $0 MODULE_DIR" >&2; exit 1; }
module="$1/Corvina.wdx"
[ -f "$module" ] || fail "no module at $module"
[ -f "$expected_file" ] || fail "no expected table at $expected_file"
[ -f "$plugin_config" ] || fail "no plugin configuration at $plugin_config"
[ -d "$fixtures" ] || fail "no fixtures folder at $fixtures"

require_host openbox xdotool xclip

# The configuration must carry the running program's version: on a version change Double
# Commander registers (and loads, to ask their detect strings) its bundled plugins, and only our
# plugin may be loaded. The banner it prints at start-up is checked against this below.
dc_version=${CORVINA_E2E_DC_VERSION:-}
[ -n "$dc_version" ] || dc_version=$(installed_dc_version)
[ -n "$dc_version" ] || skip "cannot tell the installed Double Commander version (set CORVINA_E2E_DC_VERSION)"

make_work corvina-e2e

# ---- The plugin folder: the module and the test configuration as its Corvina.xml ----
plugdir="$work/plugin"
mkdir -p "$plugdir" "$work/config" "$work/home"
cp "$module" "$plugdir/Corvina.wdx" || fail "cannot copy the module"
cp "$plugin_config" "$plugdir/Corvina.xml" || fail "cannot copy the plugin configuration"

# ---- The expected table: "@PANEL" lines name a panel's columns, "PANEL" lines are its rows ----
panel_columns() { grep "^@$1"$'\t' "$expected_file" | head -1 | cut -f2-; }
panel_rows() { grep "^$1"$'\t' "$expected_file" | cut -f2- | LC_ALL=C sort; }
for panel in left right; do
  [ -n "$(panel_columns "$panel")" ] || fail "$expected_file has no @$panel line"
done
left_ncols=$(panel_columns left | awk -F'\t' '{ print NF + 0 }')
right_ncols=$(panel_columns right | awk -F'\t' '{ print NF + 0 }')
[ "$left_ncols" != "$right_ncols" ] ||
  fail "the panels in $expected_file need different numbers of columns (they are told apart by it)"

# The panels show a folder of their own holding the files the table names, copied from the
# fixtures, so that a fixture added for other tests does not change what the panels list.
media="$work/media"
mkdir -p "$media"
while IFS= read -r name; do
  cp "$fixtures/$name" "$media/" || fail "no fixture $name in $fixtures"
done < <(grep -hE $'^(left|right)\t' "$expected_file" | cut -f2 | LC_ALL=C sort -u)
fixtures=$media

columns_set_xml() {  # NAME PANEL
  local func
  printf '    <ColumnsSet>\n      <Name>%s</Name>\n      <FileSystem>&lt;General&gt;</FileSystem>\n      <Columns>\n' "$1"
  while IFS= read -r func; do
    func=$(printf '%s' "$func" | xml_escape)
    printf '        <Column>\n          <Title>%s</Title>\n          <FuncString>%s</FuncString>\n' "$func" "$func"
    printf '          <Width>120</Width>\n          <Align>0</Align>\n        </Column>\n'
  done < <(panel_columns "$2" | tr '\t' '\n')
  printf '      </Columns>\n    </ColumnsSet>\n'
}


# ---- Double Commander's configuration: only our plugin, two column sets, nothing saved ----
{
  printf '<?xml version="1.0" encoding="UTF-8"?>\n'
  printf '<doublecmd DCVersion="%s" ConfigVersion="13">\n' "$dc_version"
  printf '  <Configuration Save="False"/>\n'
  printf '  <Behaviours>\n    <ActiveRight>False</ActiveRight>\n  </Behaviours>\n'
  printf '  <Tabs>\n    <OpenedTabs>\n'
  tab_xml Left "$fixtures" CorvinaLeft
  tab_xml Right "$fixtures" CorvinaRight
  printf '    </OpenedTabs>\n  </Tabs>\n'
  printf '  <ColumnsSets>\n'
  columns_set_xml CorvinaLeft left
  columns_set_xml CorvinaRight right
  printf '  </ColumnsSets>\n'
  printf '  <Plugins>\n    <DsxPlugins/>\n    <WcxPlugins/>\n    <WdxPlugins/>\n'
  printf '    <WfxPlugins/>\n    <WlxPlugins/>\n  </Plugins>\n'
  printf '</doublecmd>\n'
} >"$work/config/doublecmd.xml"
# The plugin goes in as a user registers it, so Double Commander reads back what the command wrote.
"$repo/scripts/corvina-doublecmd" register --config-dir "$work/config" --plugin-dir "$plugdir" --from "$plugdir" \
  >"$work/register.log" 2>&1 || fail "corvina-doublecmd register failed: $(cat "$work/register.log")"
grep -q "<Path>$plugdir/Corvina.wdx</Path>" "$work/config/doublecmd.xml" || fail "corvina-doublecmd wrote no entry"

write_panel_hotkeys "$work/config"

write_trace_script() {
  cat <<'EOF'
set pagination off
set confirm off
set breakpoint pending on
set print thread-events off
handle SIGPIPE SIGUSR1 SIGUSR2 SIG32 SIG33 SIG34 SIG35 nostop noprint pass
break ContentSetDefaultParams
commands
silent
printf "CALL [thread %d] ContentSetDefaultParams(size %d, version %d.%d, ini %s) COMMANDER_INI=", $_thread, *(int*)$rdi, *(int*)($rdi+8), *(int*)($rdi+4), (char*)($rdi+12)
output (char*)getenv("COMMANDER_INI")
printf "\n"
continue
end
break ContentGetSupportedField
commands
silent
printf "CALL [thread %d] ContentGetSupportedField(%d, maxlen %d)\n", $_thread, (int)$rdi, (int)$rcx
continue
end
break ContentGetValueW
commands
silent
printf "CALL [thread %d] ContentGetValueW(field %d, unit %d, maxlen %d, flags %d) ", $_thread, (int)$rsi, (int)$rdx, (int)$r8, (int)$r9
output (char16_t*)$rdi
printf "\n"
continue
end
break ContentGetValue
commands
silent
printf "CALL [thread %d] ContentGetValue(field %d, unit %d, maxlen %d, flags %d) %s\n", $_thread, (int)$rsi, (int)$rdx, (int)$r8, (int)$r9, (char*)$rdi
continue
end
run
quit
EOF
}

# ---- X server, window manager, Double Commander ----
start_display 1600x1000

start_time=$SECONDS
if [ "${CORVINA_E2E_TRACE:-0}" = 1 ]; then
  # Every call of the plugin's exports, with its thread and arguments, goes to doublecmd.log.
  command -v gdb >/dev/null || fail "CORVINA_E2E_TRACE=1 needs gdb"
  write_trace_script >"$work/trace.gdb"
  gdb -q -nx -batch -x "$work/trace.gdb" --args doublecmd --config-dir="$work/config" \
    >"$work/doublecmd.log" 2>&1 &
  pids+=($!)
  dc_child() { dc_pid=$(pgrep -P "${pids[-1]}" -x doublecmd | head -1); [ -n "$dc_pid" ]; }
  wait_for 30 dc_child || fail "Double Commander did not start under gdb"
else
  doublecmd --config-dir="$work/config" >"$work/doublecmd.log" 2>&1 &
  dc_pid=$!
  pids+=($dc_pid)
fi

main_window() { xdotool search --onlyvisible --pid "$dc_pid" --name '^Double Commander' 2>/dev/null | head -1; }
has_main_window() { [ -n "$(main_window)" ]; }
if ! wait_for 30 has_main_window; then
  tail -20 "$work/doublecmd.log"
  fail "Double Commander showed no main window within 30 s"
fi
window=$(main_window)

banner=$(grep -m1 -o '^Double Commander [0-9][0-9.]*' "$work/doublecmd.log" | cut -d' ' -f3)
[ "$banner" = "$dc_version" ] ||
  fail "Double Commander reports version '$banner', the configuration says '$dc_version'"

# ---- Read the panels until the plugin's values have arrived ----
# The panels are told apart by their number of columns: a lost focus switch must not put one
# panel's rows under the other's name.
read_active_panel() {
  local n
  copy_panel >"$work/now.tsv"
  n=$(head -1 "$work/now.tsv" | awk -F'\t' '{ print NF }')
  if [ "$n" = "$left_ncols" ]; then
    mv "$work/now.tsv" "$work/now-left.tsv"
  elif [ "$n" = "$right_ncols" ]; then
    mv "$work/now.tsv" "$work/now-right.tsv"
  fi
}
has_values() { cut -f2- "$1" | grep -q '[^[:space:]]'; }  # a cell beside the names is filled
swap_panel() { xdotool key --clearmodifiers shift+F11 >/dev/null 2>&1; sleep 0.2; }

panel_rows left >"$work/expected-left.tsv"
panel_rows right >"$work/expected-right.tsv"
deadline=$((SECONDS + timeout_s))
stable_since=$SECONDS
: >"$work/actual-left.tsv"; : >"$work/actual-right.tsv"
while :; do
  cp "$work/actual-left.tsv" "$work/now-left.tsv"; cp "$work/actual-right.tsv" "$work/now-right.tsv"
  read_active_panel
  swap_panel
  read_active_panel
  swap_panel
  if cmp -s "$work/now-left.tsv" "$work/expected-left.tsv" &&
     cmp -s "$work/now-right.tsv" "$work/expected-right.tsv"; then
    mv "$work/now-left.tsv" "$work/actual-left.tsv"; mv "$work/now-right.tsv" "$work/actual-right.tsv"
    break
  fi
  if cmp -s "$work/now-left.tsv" "$work/actual-left.tsv" &&
     cmp -s "$work/now-right.tsv" "$work/actual-right.tsv"; then
    # Both panels unchanged for a while with plugin values in them: the host has asked everything
    # it will ask. (Before the first value arrives, wait for the deadline.)
    has_values "$work/actual-left.tsv" && has_values "$work/actual-right.tsv" &&
      [ $((SECONDS - stable_since)) -ge 8 ] && break
  else
    mv "$work/now-left.tsv" "$work/actual-left.tsv"; mv "$work/now-right.tsv" "$work/actual-right.tsv"
    stable_since=$SECONDS
  fi
  [ $SECONDS -lt $deadline ] || break
  sleep 0.5
done
elapsed=$((SECONDS - start_time))

# ---- Checks ----
status=0
for panel in left right; do
  if ! cmp -s "$work/expected-$panel.tsv" "$work/actual-$panel.tsv"; then
    status=1
    say "$panel panel differs from $expected_file (- expected, + shown by Double Commander):"
    say "columns: $(panel_columns "$panel" | sed 's/\t/ | /g')"
    # Cells shown between bars, so that empty ones stay visible.
    diff -u --label "expected $panel" --label "shown $panel" \
      <(sed 's/\t/ | /g' "$work/expected-$panel.tsv") <(sed 's/\t/ | /g' "$work/actual-$panel.tsv") |
      tail -n +3
  fi
done

maps=$(cat "/proc/$dc_pid/maps" 2>/dev/null)
if ! grep -qF "$plugdir/Corvina.wdx" <<<"$maps"; then
  status=1
  say "the plugin is not loaded in Double Commander"
fi
bundled=$(grep -oE '/[^ ]*/doublecmd/plugins/[^ ]*' <<<"$maps" | sort -u)
if [ -n "$bundled" ]; then
  status=1
  say "Double Commander loaded its own plugins: $bundled"
fi

# Quit as a user does, so that the host unloads the module: the unload must not crash it.
xdotool windowactivate --sync "$window" >/dev/null 2>&1
xdotool key --clearmodifiers ctrl+shift+F11 >/dev/null 2>&1
if wait_for 20 dc_exited; then
  if [ "${CORVINA_E2E_TRACE:-0}" = 1 ]; then
    grep -q 'exited normally\]' "$work/doublecmd.log" ||
      { status=1; say "Double Commander did not exit normally under gdb"; }
  else
    wait "$dc_pid"
    dc_status=$?
    if [ $dc_status -ne 0 ]; then
      status=1
      say "Double Commander exited with status $dc_status"
    fi
  fi
  if [ -f "$plugdir/debug.log" ] && ! tail -n 1 "$plugdir/debug.log" | grep -q 'Successfuly shutdown\.'; then
    status=1
    say "the plugin's debug log does not end with its shutdown line"
  fi
else
  status=1
  say "Double Commander did not quit within 20 s"
fi

if [ $status -ne 0 ]; then
  say "--- plugin debug log (last 40 lines) ---"
  tail -40 "$plugdir/debug.log" 2>/dev/null
  say "--- Double Commander output (last 20 lines) ---"
  tail -20 "$work/doublecmd.log"
  fail "values shown by Double Commander differ (after ${elapsed} s)"
fi
say "PASS: $(wc -l <"$work/expected-left.tsv") + $(wc -l <"$work/expected-right.tsv") rows as expected after ${elapsed} s"
exit 0
