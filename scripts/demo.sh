#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main example program. Extra arguments
# go to `tavro run` (for example --frames 900 --screenshot shot.png). DEMO_PROGRAM picks
# another program. Without a display it runs under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
program="${DEMO_PROGRAM:-examples/scene_3d.dba}"
if [ -n "${DISPLAY:-}" ]; then
  exec ./build/tavro run "$program" "$@"
else
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ./build/tavro --headless run "$program" --frames "${DEMO_FRAMES:-900}" "$@"
fi
