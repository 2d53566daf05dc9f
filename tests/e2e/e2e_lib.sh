# What the end-to-end scripts share: their messages, the checks that skip them on a machine
# without the host, the temporary folder and the processes they start (both go at exit), and an X
# server with a window manager for Double Commander. Sourced after setting e2e_name (the prefix of
# every message).

say() { printf '%s: %s\n' "$e2e_name" "$*"; }
fail() { say "FAIL: $*"; exit 1; }
skip() { say "SKIP: $*"; exit 77; }

xml_escape() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g'; }

require_host() {  # TOOL...: skips unless Double Commander, Xvfb and every TOOL are installed
  local t
  command -v doublecmd >/dev/null || skip "Double Commander (doublecmd) is not installed"
  command -v Xvfb >/dev/null || skip "no display server: Xvfb is not installed"
  for t in "$@"; do
    command -v "$t" >/dev/null || skip "$t is not installed"
  done
}

installed_dc_version() {  # prints the installed Double Commander's version, nothing when unknown
  local pkg v
  for pkg in doublecmd-gtk doublecmd-qt doublecmd-qt6; do
    v=$(dpkg-query -W -f='${Version}' "$pkg" 2>/dev/null) || continue
    [ -n "$v" ] && { v=${v%%-*}; printf '%s\n' "${v#*:}"; return; }
  done
}

# The temporary folder ($work) and the processes started in the background ($pids, stopped last
# first): both go when the script ends, the folder stays with CORVINA_E2E_KEEP=1.
make_work() {  # PREFIX
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX") || fail "cannot create a temporary folder"
  pids=()
  trap cleanup EXIT
  trap 'exit 1' INT TERM HUP
}
cleanup() {
  local i pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill -TERM "$pid" 2>/dev/null || continue
    for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  if [ "${CORVINA_E2E_KEEP:-0}" = 1 ]; then
    say "kept $work"
  else
    rm -rf "$work"
  fi
}

wait_for() {  # SECONDS COMMAND...: run COMMAND every 0.1 s until it succeeds
  local end=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.1
  done
}

# A home of its own in $work, Xvfb (its DISPLAY exported) and openbox on it; skips when Xvfb does
# not start.
start_display() {  # WIDTHxHEIGHT
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
  export XDG_DATA_HOME="$work/home/.local/share" LANG=C.UTF-8 LC_ALL=C.UTF-8 NO_AT_BRIDGE=1
  unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  display_ready() { [ -s "$work/display" ]; }
  wait_for 10 display_ready || skip "no display server: Xvfb did not start ($(tail -1 "$work/xvfb.log"))"
  export DISPLAY=":$(head -1 "$work/display")"

  openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
  pids+=($!)
  wm_ready() { [ -e "$work/wm-ready" ]; }
  wait_for 10 wm_ready || fail "openbox did not start: $(tail -3 "$work/openbox.log")"
}

dc_exited() {  # Double Commander ($dc_pid) is gone, or a zombie waiting to be reaped
  local state
  state=$(sed 's/^.*) //' "/proc/$dc_pid/stat" 2>/dev/null | cut -d' ' -f1)
  [ -z "$state" ] || [ "$state" = Z ]
}

# One panel of Double Commander's configuration: a tab showing FOLDER, in the column set
# COLUMNSSET when one is named.
tab_xml() {  # SIDE FOLDER [COLUMNSSET]
  local path
  path=$(printf '%s/' "$2" | xml_escape)
  cat <<TAB
      <$1>
        <ActiveTab>0</ActiveTab>
        <Tab>
          <FileView Type="columns">
            <History>
              <Entry Active="True">
                <FileSource Type="FileSystem"/>
                <Paths>
                  <Path Filename="">$path</Path>
                </Paths>
              </Entry>
            </History>
TAB
  [ $# -lt 3 ] || printf '            <ColumnsView>\n              <ColumnsSet>%s</ColumnsSet>\n            </ColumnsView>\n' "$3"
  cat <<TAB
          </FileView>
        </Tab>
      </$1>
TAB
}

# Hotkeys of our own on keys the defaults leave free: F11 marks every file, Ctrl+F11 copies the
# marked files' details (every column, tab-separated), Shift+F11 switches panels, Ctrl+Shift+F11
# quits. A version below the current one (53) makes Double Commander add its default hotkeys
# instead of keeping only these.
write_panel_hotkeys() {  # CONFIG_DIR
  cat >"$1/shortcuts.scf" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<doublecmd>
  <Hotkeys Version="40">
    <Form Name="Main">
      <Hotkey>
        <Shortcut>F11</Shortcut>
        <Command>cm_MarkMarkAll</Command>
      </Hotkey>
      <Hotkey>
        <Shortcut>Ctrl+F11</Shortcut>
        <Command>cm_CopyFileDetailsToClip</Command>
      </Hotkey>
      <Hotkey>
        <Shortcut>Shift+F11</Shortcut>
        <Command>cm_FocusSwap</Command>
      </Hotkey>
      <Hotkey>
        <Shortcut>Ctrl+Shift+F11</Shortcut>
        <Command>cm_Exit</Command>
      </Hotkey>
    </Form>
  </Hotkeys>
</doublecmd>
EOF
}

copy_panel() {  # copies the active panel's rows (all marked) of the main window $window, sorted
  xdotool windowactivate --sync "$window" >/dev/null 2>&1
  xdotool key --clearmodifiers F11 ctrl+F11 >/dev/null 2>&1
  sleep 0.3
  timeout 5 xclip -selection clipboard -o 2>/dev/null | tr -d '\r' | sed '/^$/d' | LC_ALL=C sort
}
