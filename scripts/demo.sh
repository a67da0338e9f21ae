#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo. Extra arguments go to the demo
# (for example --frames 300 --screenshot shot.png). Without a display it runs under a
# virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [ -n "${DISPLAY:-}" ]; then
  exec ./build/tavro demo "$@"
else
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ./build/tavro --headless demo --frames "${DEMO_FRAMES:-300}" "$@"
fi
