#!/usr/bin/env bash
# Installs the Debian packages Tavro builds, tests and runs with, when any is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  libsdl2-dev libgl-dev libegl-dev libepoxy-dev libgl1-mesa-dri
  xvfb xauth xdotool
  libffi-dev
  glslang-dev glslang-tools libspirv-cross-c-shared-dev spirv-cross
  libmicroprofile-dev
  libstb-dev libassimp-dev
  # The font the default font atlas is rendered from (scripts/make-font-atlas.sh).
  fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  # Image files written by other tools, read by the image tests: DDS (BC1..BC3, mips),
  # PngSuite with its corrupted files, JPEG / TGA / BMP textures.
  allegro5-doc castle-game-engine-src libsixel-examples assimp-testmodels
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
