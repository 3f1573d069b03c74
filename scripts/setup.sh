#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need, when missing.
set -euo pipefail
PACKAGES=(
  g++ cmake make pkg-config googletest libgtest-dev libbenchmark-dev
  libsdl2-dev libepoxy-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libjpeg62-turbo-dev libstb-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libmpg123-dev libfreetype-dev libfontconfig-dev libx11-dev fonts-dejavu-core
  fonts-arphic-uming
  libimgui-dev
  clang libclang-rt-14-dev lld ninja-build
  xvfb xdotool imagemagick x11-utils xclip openbox wmctrl
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
