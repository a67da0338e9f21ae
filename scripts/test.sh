#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (under a virtual X server when
# there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# Release is what users build, so it is what the tests run on. CI treats warnings as errors.
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
# ccache, where it is installed, makes a rebuild of an unchanged file a copy.
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_WERROR="$werror" -DBUILD_TESTING=ON "${launcher[@]}" >/dev/null
cmake --build build -j "$(nproc)"
export MESA_SHADER_CACHE_DISABLE=true
run() {
  if [ -n "${DISPLAY:-}" ] && [ "${CI:-}" != "true" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}
run ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
