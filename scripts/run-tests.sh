#!/usr/bin/env bash
# Installs everything, builds the three presets and runs every test: native (ASan+UBSan), the
# threaded tests under ThreadSanitizer, and the Windows builds under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
export CORVINA_CACHE="${CORVINA_CACHE:-$PWD/.cache}"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
start=$(date +%s)
stamp() { echo "== [$(( $(date +%s) - start ))s] $*"; }

stamp "installing packages"
scripts/install-deps.sh --tests

stamp "building the Windows test dependencies"
scripts/windows/build-deps.sh win32
scripts/windows/build-deps.sh win64

status=0
run_preset() {
  local preset=$1
  stamp "configure + build: $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" -j"$jobs"
  stamp "test: $preset"
  ctest --test-dir "build/$preset" --output-on-failure -j"$jobs" "${@:2}" || status=1
}

run_preset linux
run_preset linux-tsan -L threads
run_preset win32
run_preset win64

stamp "done (status $status)"
exit $status
