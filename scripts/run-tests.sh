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
# run_preset PRESET "BUILD TARGETS (empty: all)" [ctest arguments...]
run_preset() {
  local preset=$1 targets=$2
  shift 2
  stamp "configure + build: $preset"
  cmake --preset "$preset" >/dev/null
  if [ -n "$targets" ]; then
    # shellcheck disable=SC2086
    cmake --build "build/$preset" -j"$jobs" --target $targets
  else
    cmake --build "build/$preset" -j"$jobs"
  fi
  stamp "test: $preset"
  ctest --test-dir "build/$preset" --output-on-failure -j"$jobs" "$@" || status=1
}

# Native: every test, with AddressSanitizer and UndefinedBehaviorSanitizer.
run_preset linux ""
# The threaded tests once more under ThreadSanitizer.
run_preset linux-tsan "corvina_module module_tests media_thread_tests log_tests content_read_ahead_tests" -R "Thread|Concurrent"
# A real host: Double Commander under Xvfb with the optimized module; and the interpreter's
# tests in the optimized build (its nesting bound on small thread stacks).
run_preset linux-release "corvina_module corvina_lister_module corvina script_tests" -L "e2e|script"
# The fuzz targets (interpreter; configuration readers; cover data) still build, and every input of their
# corpora still runs clean.
stamp "fuzz targets: build and replay the corpora"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVINA_FUZZ=ON -DCORVINA_TESTS=OFF >/dev/null
cmake --build build/fuzz -j"$jobs" --target script_fuzz config_fuzz cover_fuzz
build/fuzz/fuzz/script/script_fuzz -runs=0 fuzz/script/corpus || status=1
build/fuzz/fuzz/config/config_fuzz -runs=0 fuzz/config/corpus || status=1
build/fuzz/fuzz/cover/cover_fuzz -runs=0 fuzz/cover/corpus || status=1
# The Windows DLLs and tests under Wine.
run_preset win32 ""
run_preset win64 ""
# The release set as a user makes it (package.sh without --no-build: it reuses the builds above
# and the Windows libraries, so it costs little): the install archives, the Linux archive and the
# Debian package, unpacked, installed into a fresh root and registered into a copy of
# doublecmd.xml; then the Linux set alone (--linux), made without any Windows tool.
stamp "release set: package and check"
if scripts/package.sh >build/package.log 2>&1; then
  tests/package/check-package.sh . build/dist build/linux-release/bin/corvina || status=1
else
  tail -20 build/package.log
  status=1
fi
tests/package/check-package-linux.sh . || status=1

stamp "done (status $status)"
exit $status
