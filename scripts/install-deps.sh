#!/usr/bin/env bash
# Installs the Debian packages that building, playing or testing needs, when
# any of them is missing. Usage: scripts/install-deps.sh build|test|windows
set -euo pipefail

build_packages=(g++ make cmake pkg-config libsdl2-dev libsdl2-image-dev libpng-dev libx11-dev)
test_packages=(libgtest-dev libgmock-dev xvfb xauth openbox xdotool wmctrl x11-utils x11-apps
               imagemagick clang libclang-rt-14-dev desktop-file-utils)

wanted=("${build_packages[@]}")
if [ "${1:-build}" = test ]; then wanted+=("${test_packages[@]}"); fi

# The Windows program (scripts/windows.sh): the mingw-w64 cross compiler with
# the posix thread model, windres, googletest's sources, and Wine with Xvfb
# and the X tools for its tests.
windows_packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest wine wine64
                  xvfb xauth openbox xdotool wmctrl x11-utils x11-apps imagemagick unzip)
case "${1:-build}" in test | windows) wanted+=("${windows_packages[@]}") ;; esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
