#!/usr/bin/env bash
# Installs the Debian packages that building, playing or testing needs, when
# any of them is missing. Usage: scripts/install-deps.sh build|web|windows|test
#
# As root it runs apt-get itself; otherwise through sudo, and where there is
# no sudo it says what to run as root. A package manager that holds the lock
# (an unattended upgrade, another apt-get) is waited for, up to
# GLIMTOR_APT_WAIT seconds (default 1800).
set -euo pipefail

build_packages=(g++ make cmake pkg-config libsdl2-dev libsdl2-image-dev libpng-dev libx11-dev)
# libjpeg-turbo: the JPEG decoder of the headless backend.
build_packages+=(libjpeg62-turbo-dev)
test_packages=(libgtest-dev libgmock-dev xvfb xauth openbox xdotool wmctrl x11-utils x11-apps
               imagemagick clang libclang-rt-14-dev desktop-file-utils
               lintian appstream dpkg-dev file groff-base  # the package checks
               clang-format)  # the format stage

# The browser build (scripts/web.sh) and its tests in headless chromium.
web_packages=(emscripten nodejs)
web_test_packages=(chromium chromium-driver python3-selenium)

# The Windows program (scripts/windows.sh): the mingw-w64 cross compiler with
# the posix thread model, windres, googletest's sources, and Wine with Xvfb
# and the X tools for its tests.
windows_packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest wine wine64
                  xvfb xauth openbox xdotool wmctrl x11-utils x11-apps x11-xkb-utils imagemagick)

case "${1:-build}" in
  build) wanted=("${build_packages[@]}") ;;
  web) wanted=("${build_packages[@]}" "${web_packages[@]}") ;;
  windows) wanted=("${build_packages[@]}" "${windows_packages[@]}") ;;
  test) wanted=("${build_packages[@]}" "${test_packages[@]}" "${web_packages[@]}"
                "${web_test_packages[@]}" "${windows_packages[@]}") ;;
  *)
    echo "usage: $0 build|web|windows|test" >&2
    exit 2
    ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "These packages are missing, and installing them needs root (there is no sudo here)." >&2
    echo "Run this as root, then your command again:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi

# Runs apt-get as root; while another package manager holds its lock, waits
# and tries again instead of failing.
wait_limit=${GLIMTOR_APT_WAIT:-1800}
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
apt_get() {
  local waited=0 holder
  while true; do
    # DPkg::Lock::Timeout makes apt-get itself wait for dpkg's lock; the
    # package lists' lock (apt-get update) is waited for here.
    if ${as_root[@]+"${as_root[@]}"} env DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout=60 "$@" 2>"$errors"; then
      cat "$errors" >&2
      return 0
    fi
    if ! grep -qE 'Could not get lock|Unable to lock|Unable to acquire the dpkg frontend lock' \
      "$errors"; then
      cat "$errors" >&2
      return 1
    fi
    if [ "$waited" -ge "$wait_limit" ]; then
      cat "$errors" >&2
      echo "install-deps: the package manager was still busy after ${waited} s" >&2
      return 1
    fi
    holder=$(grep -m1 -oE 'held by process [0-9]+( \([^)]*\))?' "$errors" || true)
    echo "install-deps: the package manager is busy${holder:+ (lock $holder)}; waiting" >&2
    sleep 10
    waited=$((waited + 10))
  done
}

if ! apt_get update -qq || ! apt_get install -y -qq --no-install-recommends "${missing[@]}"; then
  echo "install-deps: installing failed. As root, run:" >&2
  echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
