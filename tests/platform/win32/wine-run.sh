#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, quietly and without
# hanging:
#
#   tests/platform/win32/wine-run.sh PROGRAM.exe [ARGS...]
#   tests/platform/win32/wine-run.sh --stop        ends the wineserver of the prefix
#
# CMake and ctest call it for every program of the cross build (it is the
# toolchain's CMAKE_CROSSCOMPILING_EMULATOR). The Wine prefix is $WINEPREFIX
# when set (the window tests give each display its own); otherwise the build
# folder's own, wine/prefix beside the CMakeCache.txt above the program. It is
# made once, under a lock, with no install dialogs and no sound driver. Its
# wineserver is started first, persistent and with all of its input and
# output away from the caller: a server started by a program under ctest
# would hold ctest's pipes open, and ctest would wait for it for ever.
set -u

# Wine's own errors only: a program that Wine cannot start says why.
export WINEDEBUG=-all,err+all
export WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe="
export WINEARCH=win64

if [ -z "${WINEPREFIX:-}" ]; then
  # The build folder of the program (or of the current folder).
  start=$PWD
  for arg in "$@"; do
    case "$arg" in --*) ;; *) start=$(cd "$(dirname "$arg")" 2>/dev/null && pwd) || start=$PWD; break ;; esac
  done
  dir=$start
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  if [ -f "$dir/CMakeCache.txt" ]; then
    WINEPREFIX="$dir/wine/prefix"
  else
    WINEPREFIX="${TMPDIR:-/tmp}/glimtor-wine-$(id -u)/prefix"
  fi
fi
export WINEPREFIX
# This Wine keeps its server's socket in a folder under $TMPDIR whose name it
# writes into the prefix: callers of one prefix with different TMPDIRs would
# each start a server of their own, both writing the prefix's registry. So
# every caller of a prefix uses the folder beside it.
export TMPDIR="$WINEPREFIX.tmp"
mkdir -p "$TMPDIR"

# Wine without address randomization. Linux puts the heap of a starting
# program anywhere up to 1 GiB above the program, and for Wine's loader (at
# 0x7d000000) that takes in 0x7ffe0000, where Wine maps the system's shared
# data: about one start in 20,000 ended at once with code 1 ("failed to map
# the shared user data"), before the program ran. Unrandomized, the heap
# starts right after the loader, as Wine expects.
wine_fixed() {
  setarch "$(uname -m)" -R wine "$@"
}

if [ "${1:-}" = --stop ]; then
  [ -d "$WINEPREFIX" ] && wineserver -k </dev/null >/dev/null 2>&1
  exit 0
fi

# Starts the prefix's server unless one runs. A new server starts Wine's
# own service processes with the first program; they live as long as the
# server and would hold that program's output open, so the first program is
# an empty one with no output at all. (None of them may inherit the lock's
# descriptor 9 either, or the lock would be held as long as they live.)
start_server() {
  if wineserver -p </dev/null >/dev/null 2>&1 9>&-; then
    wine_fixed cmd /c exit </dev/null >/dev/null 2>&1 9>&-
  fi
}

mkdir -p "$(dirname "$WINEPREFIX")"
if [ ! -f "$WINEPREFIX/.glimtor-ready" ]; then
  (
    flock -w 300 9 || exit 1
    if [ ! -f "$WINEPREFIX/.glimtor-ready" ]; then
      rm -rf "$WINEPREFIX"
      mkdir -p "$WINEPREFIX"
      start_server
      wine_fixed reg add 'HKCU\Software\Wine\Drivers' /v Audio /d '' /f </dev/null >/dev/null 2>&1 9>&-
      # The server writes the registry out as it ends; the next one starts
      # only once it has gone.
      wineserver -k </dev/null >/dev/null 2>&1 9>&- || true
      wineserver -w </dev/null >/dev/null 2>&1 9>&- || true
      touch "$WINEPREFIX/.glimtor-ready"
    fi
  ) 9>"$WINEPREFIX.lock" || { echo "wine-run.sh: could not make the Wine prefix $WINEPREFIX" >&2; exit 125; }
fi
(
  flock -w 300 9 || exit 1
  start_server
) 9>"$WINEPREFIX.lock"

[ $# -gt 0 ] || exit 0
exec setarch "$(uname -m)" -R wine "$@"
