#!/usr/bin/env bash
# Installs the Debian packages that building, playing or testing needs, when
# any of them is missing. Usage: scripts/install-deps.sh build|web|test
set -euo pipefail

build_packages=(g++ make cmake pkg-config libsdl2-dev libsdl2-image-dev libpng-dev libx11-dev)
test_packages=(libgtest-dev libgmock-dev xvfb xauth openbox xdotool wmctrl x11-utils x11-apps
               imagemagick clang libclang-rt-14-dev desktop-file-utils)

# The browser build (scripts/web.sh) and its tests in headless chromium.
web_packages=(emscripten nodejs)
web_test_packages=(chromium chromium-driver python3-selenium)

wanted=("${build_packages[@]}")
case "${1:-build}" in
  web) wanted+=("${web_packages[@]}") ;;
  test) wanted+=("${test_packages[@]}" "${web_packages[@]}" "${web_test_packages[@]}") ;;
esac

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
