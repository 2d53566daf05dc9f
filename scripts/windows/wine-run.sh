#!/usr/bin/env bash
# Runs one Windows program under Wine the way CTest needs it; the cross
# toolchain files name this script as CMAKE_CROSSCOMPILING_EMULATOR.
#
# Usage: wine-run.sh PROGRAM.exe [ARG...]   run it, exit with its exit code
#        wine-run.sh --prepare              only create the Wine prefix
#
# Why a wrapper:
# - Wine's helper processes (services.exe, explorer.exe, ...) inherit the
#   program's stdout/stderr and outlive it, so ctest would wait for them. The
#   program's output goes to temp files instead, printed once wine returns,
#   and the wineserver is started detached from every output.
# - Wine writes GoogleTest's output with CRLF line ends; the CRs are dropped
#   so gtest_discover_tests and ctest see plain test names.
# - The prefix is made once, quietly, with Wine's null graphics driver, so
#   window tests need no X server. Parallel ctest runs wait on a lock while
#   the first one creates it.
#
# One 64-bit prefix serves both builds: it runs 32-bit programs (WoW64, as
# 32-bit Total Commander mostly runs) as fast as a 32-bit prefix does, and
# saves a second ~0.6 GB prefix and its creation time.
# CORVINA_WINEARCH=win32 selects a separate pure 32-bit prefix instead.
#
# Environment: CORVINA_CACHE (default: <repo>/.cache) holds the prefixes under
# wine/; CORVINA_WINE_PERSIST is how long (s) the wineserver outlives its last
# client (default 30), which keeps later runs at a fraction of a second.
set -uo pipefail

script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd "$script_dir/../.." && pwd)
cache=${CORVINA_CACHE:-$repo_root/.cache}
arch=${CORVINA_WINEARCH:-win64}

die() { echo "wine-run.sh: $*" >&2; exit 125; }

case "$arch" in win32|win64) ;; *) die "CORVINA_WINEARCH must be win32 or win64, not '$arch'";; esac
command -v wine >/dev/null || die "wine is not installed (scripts/install-deps.sh --tests)"
[ $# -gt 0 ] || die "usage: wine-run.sh PROGRAM.exe [ARG...] | --prepare"

wine_root=$cache/wine
export WINEPREFIX=$wine_root/$arch
export WINEARCH=$arch
export HOME=$wine_root/home
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
ready=$WINEPREFIX/.corvina-ready
# Bump when create_prefix changes: older prefixes are then made anew.
prefix_version=2

create_prefix() {
  local log=$wine_root/$arch-create.log
  echo "wine-run.sh: creating the Wine prefix $WINEPREFIX (once; log in $log)" >&2
  rm -rf "$WINEPREFIX"   # a half-made prefix from an interrupted run
  # A crashing program would otherwise open winedbg's crash dialog and wait
  # for a click that never comes; without it winedbg prints the backtrace.
  {
    wineboot -i &&
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f &&
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f &&
    wineboot -s
  } </dev/null >"$log" 2>&1 || { cat "$log" >&2; die "creating the Wine prefix failed"; }
  # Wait for the wineserver to exit: it writes the registry to disk then.
  wineserver -w
  echo "$prefix_version" >"$ready"
}

if [ "$(cat "$ready" 2>/dev/null)" != "$prefix_version" ]; then
  mkdir -p "$wine_root" "$HOME" || die "cannot create $wine_root"
  exec 9>"$wine_root/$arch.lock" || die "cannot open the lock file in $wine_root"
  flock 9
  [ "$(cat "$ready" 2>/dev/null)" = "$prefix_version" ] || create_prefix
  flock -u 9
  exec 9>&-
fi

[ "$1" = "--prepare" ] && exit 0

# Detached from our outputs; exits by itself once idle. Fails harmlessly
# when a wineserver for this prefix is already running.
wineserver -p"${CORVINA_WINE_PERSIST:-30}" </dev/null >/dev/null 2>&1

# The output files are unlinked at once and read back through a second
# descriptor, so nothing is left behind even when ctest kills us on a timeout.
open_outputs() {
  local out err
  out=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") || die "mktemp failed"
  exec 4>"$out" 5<"$out"
  rm -f "$out"
  err=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") || die "mktemp failed"
  exec 6>"$err" 7<"$err"
  rm -f "$err"
}
print_output() { tr -d '\r' <&5; tr -d '\r' <&7 >&2; }

# A scratch folder of this run, removed when it ends: test programs put their temporary
# folders there (CORVINA_TEST_TEMP, a Unix path) instead of the prefix's shared Temp folder,
# where what they cannot delete themselves (a module that keeps itself loaded, copied beside
# its configuration) would pile up from run to run.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/wine-run-temp.XXXXXX") || die "mktemp failed"
export CORVINA_TEST_TEMP=$scratch

wine_pid=
on_signal() {
  [ -n "$wine_pid" ] && kill "$wine_pid" 2>/dev/null
  print_output
  rm -rf "$scratch"
  exit 143
}
trap on_signal INT TERM

# In the background so a ctest timeout (SIGTERM) can still stop it; fd 3
# hands our stdin on, which bash would otherwise replace with /dev/null.
{ exec 3<&0; } 2>/dev/null || exec 3</dev/null
run_wine() {
  open_outputs
  # Not fd 8 either: Wine's helper processes outlive the program and would hold the lock.
  wine "$@" <&3 >&4 2>&6 3<&- 4>&- 5<&- 6>&- 7<&- 8>&- &
  wine_pid=$!
  # Holding none of our outputs: ctest waits for every holder of its pipe.
  watch_exit_spins "$wine_pid" </dev/null >/dev/null 2>&1 3<&- 4>&- 5<&- 6>&- 7<&- 8>&- &
  local watcher=$!
  wait "$wine_pid"
  rc=$?
  kill "$watcher" 2>/dev/null
  wait "$watcher" 2>/dev/null
  wine_pid=
}

# Programs that use the desktop's clipboard, cursor or focus (CORVINA_WINE_DESKTOP_LOCK set, by
# the window tests) take turns on it with every other run in this prefix: ctest's RESOURCE_LOCK
# only orders the tests of one ctest run, and the win32 and win64 suites, or two worktrees,
# share one prefix and so one desktop.
if [ -n "${CORVINA_WINE_DESKTOP_LOCK:-}" ]; then
  exec 8>"$wine_root/$arch.desktop.lock" || die "cannot open the desktop lock in $wine_root"
  flock 8
fi

# Wine itself, not the program, sometimes fails around the program:
# - its loader process dies of SIGSEGV as a 32-bit program exits while other
#   Wine processes start and stop: measured at 0.3-0.5% of runs of a passing
#   test, with 2 to 20 at once, and with plain `wine` as well. A fault in the
#   program itself never looks like that: Wine turns it into a Windows
#   exception, and the exit code is the exception's (a null write gives 5, a
#   stack overflow 253);
# - under a heavily loaded parallel run it once failed to start a program at
#   all, printing its shell's "Application could not be started ...
#   ShellExecuteEx failed" (the program never ran, so it printed nothing).
# - a program (or a child it started) that ends with threads still busy can
#   hang for ever in process exit: Wine's NtTerminateProcess kills the other
#   threads wherever they are, and one killed inside the spin lock of Wine's
#   address-wait queue (ntdll's RtlWaitOnAddress / RtlWakeAddressSingle, which
#   Wine's critical sections use once contended) never releases it. A DLL's
#   detach code that frees memory later (seen: sqlite3.dll's C runtime in
#   LdrShutdownProcess -> free -> RtlLeaveCriticalSection of the heap ->
#   RtlWakeAddressSingle) then spins on that lock with every other thread
#   gone: a lock of Wine's own, held by a thread Wine killed, with none of
#   the module's code on the stack. Measured at about 8% of runs of a test
#   whose child ends while eight workers parse media files, on a loaded
#   machine. The watchdog below stops such a process (one thread left,
#   running, its instruction pointer in the same few instructions of Wine's
#   ntdll.dll on two looks 5 s apart; it needs gdb) and marks the run. A hang
#   in the program's own code is left alone: it waits, or spins outside
#   ntdll, and the test's own time limit reports it.
# Those, and only they, run the program again (see below); the output of a
# failed run goes to stderr with a note, and the last run decides.
spin_marker=$scratch/.wine-exit-spin
# The processes of this run (the program and the children it started, which
# Wine re-parents) carry this run's scratch folder in their environment.
run_processes() {
  local p
  for p in /proc/[0-9]*; do
    grep -qszxF "CORVINA_TEST_TEMP=$scratch" "$p/environ" && echo "${p#/proc/}"
  done
}
# The instruction pointer of PID when its one thread runs inside Wine's ntdll.dll.
pc_in_ntdll() {
  local pid=$1 pc state range path
  [ "$(ls "/proc/$pid/task" 2>/dev/null | wc -l)" -eq 1 ] || return 1
  state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1)
  [ "$state" = R ] || return 1
  pc=$(timeout 20 gdb -p "$pid" -batch -nx -ex 'p/x $pc' 2>/dev/null | sed -n 's/^\$1 = 0x//p')
  [ -n "$pc" ] || return 1
  while read -r range _ _ _ _ path; do
    [[ $path == */ntdll.dll ]] || continue
    (( 16#$pc >= 16#${range%-*} && 16#$pc < 16#${range#*-} )) && { echo $((16#$pc)); return 0; }
  done <"/proc/$pid/maps"
  return 1
}
# A process of this run found twice, 5 s apart, with its one thread in the same few
# instructions of ntdll (a spin loop; a program busy in ntdll's heap is somewhere else each
# time) is stopped and written down.
watch_exit_spins() {
  command -v gdb >/dev/null || return 0
  local -A last=()
  local -A now
  local pid pc
  while kill -0 "$1" 2>/dev/null; do
    # A builtin wait, so that the TERM of the end of the run ends the watchdog at once.
    sleep 5 &
    wait $!
    now=()
    for pid in $(run_processes); do
      pc=$(pc_in_ntdll "$pid") || continue
      if [ -n "${last[$pid]:-}" ] && (( pc - last[$pid] < 64 && last[$pid] - pc < 64 )); then
        kill -KILL "$pid" 2>/dev/null && echo "$pid" >>"$spin_marker"
      else
        now[$pid]=$pc
      fi
    done
    last=()
    for pid in "${!now[@]}"; do last[$pid]=${now[$pid]}; done
  done
}
wine_failed() {
  [ "$rc" -eq 139 ] && return 0
  [ "$rc" -ne 0 ] && [ -s "$spin_marker" ] && return 0
  [ "$rc" -ne 0 ] && grep -qs 'ShellExecuteEx failed' "/proc/$$/fd/4" "/proc/$$/fd/6"
}
run_wine "$@"
for attempt in 2 3; do
  wine_failed || break
  spun=$(tr '\n' ' ' <"$spin_marker" 2>/dev/null)
  # Once more after the loader's crash or a failed start; twice more after Wine's spin at exit,
  # which a heavily loaded machine has shown in two runs in a row.
  [ "$attempt" -eq 3 ] && [ -z "$spun" ] && break
  rm -f "$spin_marker"
  why="exit $rc"
  [ -n "$spun" ] && why="$why; stopped, spinning in the ntdll of Wine at process exit: $spun"
  {
    echo "wine-run.sh: Wine failed around the program ($why); running it once more. The failed run's output:"
    print_output 2>&1
  } >&2
  run_wine "$@"
done

print_output
rm -rf "$scratch"
exit "$rc"
