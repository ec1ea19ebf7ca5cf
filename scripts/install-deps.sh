#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, only when one is missing.
# The dashboard's npm packages are installed by the build itself (server/web/npmci.cmake).
# The NDI runtime the tests use comes from npm too (scripts/fetch-ndi-runtime.sh); it needs
# Avahi's client libraries, and its tests a network namespace (unshare, ip). The Debian package
# (scripts/package.sh) needs dpkg-shlibdeps and file for its dependencies; its test, systemctl
# and desktop-file-validate.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  qtbase5-dev qttools5-dev qttools5-dev-tools libqt5svg5-dev
  libavformat-dev libavcodec-dev libavfilter-dev libavutil-dev libswresample-dev libswscale-dev
  libcpp-httplib-dev
  ffmpeg
  fonts-dejavu-core
  xvfb xauth xdotool
  libavahi-client3 libavahi-common3 iproute2 util-linux
  chromium
  dpkg-dev file systemd desktop-file-utils
)
# Packages for one purpose only come as arguments (scripts/fuzz.sh: clang and its libFuzzer).
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js may come from elsewhere than Debian's packages: only the commands count.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
