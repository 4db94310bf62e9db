#!/usr/bin/env bash
# Installs the Debian packages Tovrel builds and tests with. Idempotent: apt-get
# runs only when something is missing, so repeated calls cost a second.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  libsdl2-dev libimgui-dev libstb-dev
  libgl1-mesa-dev libglu1-mesa-dev libegl-dev libgl1-mesa-dri
  libjpeg62-turbo-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-libav gstreamer1.0-plugins-base-apps
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev liblua5.4-dev libfreetype-dev fonts-dejavu-core
  libassimp-dev
  librtmidi-dev liblo-dev liblo-tools libsmf-dev
  clang clang-format libclang-rt-14-dev python3
  desktop-file-utils
  xvfb xauth xdotool x11-utils twm xfonts-base xfonts-75dpi sox espeak-ng imagemagick
  libkissfft-dev
  libx11-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
