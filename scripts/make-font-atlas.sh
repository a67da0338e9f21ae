#!/usr/bin/env bash
# Makes the engine's default font atlas (resources/fonts/103.png) again from DejaVu Sans
# Bold of Debian's fonts-dejavu-core, with the generator in tools/font_atlas.
# Needs g++, libstb-dev and fonts-dejavu-core (scripts/install-deps.sh installs them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
font="${FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf}"
out="${1:-$root/resources/fonts/103.png}"
preview="${2:-}"  # optional: the atlas enlarged over a backdrop, to look at
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
c++ -std=c++20 -O2 -Wall -Wextra -isystem /usr/include/stb "$root/tools/font_atlas/make_font_atlas.cpp" -o "$work/make_font_atlas" -lm
"$work/make_font_atlas" "$font" "$out" ${preview:+"$preview"}
echo "wrote $out"
