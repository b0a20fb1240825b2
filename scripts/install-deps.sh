#!/usr/bin/env bash
# Installs the Debian packages Padloom needs to build, run and test, when missing.
# Usage: scripts/install-deps.sh [run|test|package|windows]
set -euo pipefail

build_packages=(
  cmake g++ pkg-config make
  libimgui-dev libglfw3-dev libgl-dev libgl1-mesa-dri
  librtmidi-dev libasound2-dev libjack-jackd2-dev
  libgtk-3-dev libx11-dev libexpected-dev libfontconfig-dev libfreetype-dev fonts-dejavu-core
  libcli11-dev libsqlite3-dev libcairo2-dev libatk1.0-dev libatk-bridge2.0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
test_packages=(
  clang libclang-rt-14-dev clang-format-14
  jackd2 xvfb xauth xdotool x11-utils imagemagick procps
  appstream desktop-file-utils dpkg-dev file poppler-utils libxml2-utils
  qemu-system-x86 busybox-static xz-utils alsa-utils
  pipewire pipewire-bin pipewire-jack wireplumber dbus-daemon
  at-spi2-core python3-pyatspi
)
# cpack -G DEB works out the package's dependencies with dpkg-shlibdeps.
package_packages=(dpkg-dev file)
# The Windows build: MinGW with posix threads (std::thread), Wine to run its tests, NSIS for the
# installer, Xvfb for its window; dpkg-dev unpacks the Debian source packages, the host's gcc, make and tcl make
# SQLite's amalgamation, googletest's sources are compiled for Windows, DejaVu is the font
# that goes with it.
windows_packages=(
  g++-mingw-w64-x86-64-posix wine64 nsis xvfb
  dpkg-dev gcc make tcl googletest libcli11-dev libexpected-dev fonts-dejavu-core
)

wanted=("${build_packages[@]}")
case "${1:-run}" in
  run) ;;
  test) wanted+=("${test_packages[@]}") ;;
  package) wanted+=("${package_packages[@]}") ;;
  windows) wanted=(cmake pkg-config "${windows_packages[@]}") ;;
  *) echo "usage: $0 [run|test|package|windows]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing+=("$package") ;;
  esac
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
