#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/) and
# runs the whole test suite on it, under a virtual X server when there is no display.
# Extra arguments go to ctest (for example -R Image). Leaks inside the system's GL, X and
# SDL libraries are suppressed by scripts/lsan-system.supp; nothing of the engine is.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# Set before building too: listing the tests runs each test program once.
export MESA_SHADER_CACHE_DISABLE=true
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan-system.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRO_SANITIZE=ON -DBUILD_TESTING=ON \
  "${launcher[@]}" >/dev/null
cmake --build build-asan -j "$(nproc)"
run() {
  if [ -n "${DISPLAY:-}" ] && [ "${CI:-}" != "true" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}
run ctest --test-dir build-asan --output-on-failure -j "$(nproc)" --timeout 900 "$@"
