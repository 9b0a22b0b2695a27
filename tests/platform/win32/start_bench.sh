#!/usr/bin/env bash
# Start-up figures of the Windows program under Wine (a benchmark, not a test):
#   tests/xvfb/with-x.sh tests/platform/win32/start_bench.sh BUILD [RUNS]
# BUILD is the Windows build folder after `cpack -G ZIP` and the ZIP test
# (the game runs from zip-test/). For the game (small window, sound off) and
# for baseline_window.exe, the least Win32 program that shows a picture, in
# the same run: the milliseconds from starting the program until its window
# shows its first screen for good (the title; the baseline's white client
# area), told by screenshots of the window every few milliseconds, and the
# peak working set (VmHWM) of the process then. Prints the medians of RUNS
# runs (default 5) after one run that learns what the first screen looks like.
set -u
build=$(readlink -f "$1")
runs=${2:-5}
game=$(ls -d "$build"/zip-test/morvex-glimtor-*-win64 2>/dev/null | head -n1)
[ -n "$game" ] || { echo "no unpacked ZIP in $build/zip-test" >&2; exit 1; }
source "$(dirname "$0")/window_lib.sh"
work=$(mktemp -d /tmp/glimtor-winbench.XXXXXX)
trap 'cleanup; rm -rf "$work"' EXIT
ln -s "$game/res" "$work/res"
printf '0\r\n0\r\n' >"$work/MORVEX_GLIMTOR_ini.txt"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The window's pixels as a checksum (the XWD header, which holds the
# window's place, left out).
window_sum() {
  xwd -id "$window" -silent >"$work/shot.xwd" 2>/dev/null || return 1
  local header
  header=$(od -An -N4 -tu1 "$work/shot.xwd" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}')
  tail -c +"$((header + 1))" "$work/shot.xwd" | md5sum | cut -d' ' -f1
}

# One run: starts the program ($2...) whose windows match the caption
# pattern $1, waits for the screen whose checksum is $want (or, with none,
# for 3 s and learns it), prints "MS KB" and closes the window.
run_once() {
  local pattern=$1
  shift
  local start
  start=$(now_ms)
  (cd "$work" && exec "$wine_run" "$@" </dev/null >/dev/null 2>&1) &
  pid=$!
  window=""
  while [ -z "$window" ]; do
    window=$(xdotool search --name "$pattern" 2>/dev/null | head -n1)
    [ $(($(now_ms) - start)) -lt 30000 ] || fail "no window for $*"
  done
  local shown="" sum
  if [ -z "${want:-}" ]; then
    sleep 3
    want=$(window_sum)
  fi
  while :; do
    sum=$(window_sum) || continue
    if [ "$sum" = "$want" ]; then
      shown=$(($(now_ms) - start))
      break
    fi
    [ $(($(now_ms) - start)) -lt 30000 ] || fail "the first screen of $* never showed"
  done
  local peak
  peak=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null)
  wmctrl -i -c "$window"
  wait "$pid" 2>/dev/null
  pid=""
  echo "$shown ${peak:-0}"
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

measure() {
  local name=$1
  shift
  want=""
  run_once "$@" >/dev/null
  local results=()
  for _ in $(seq "$runs"); do results+=("$(run_once "$@")"); done
  printf '%s\n' "${results[@]}" >"$work/$name.txt"
}

measure game '^(BASIC PROMPT|MORVEX GLIMTOR)$' "$game/morvex-glimtor.exe"
measure baseline '^MORVEX GLIMTOR BASELINE$' "$build/tests/platform/win32/baseline_window.exe"
game_ms=$(cut -d' ' -f1 "$work/game.txt" | median)
base_ms=$(cut -d' ' -f1 "$work/baseline.txt" | median)
game_kb=$(cut -d' ' -f2 "$work/game.txt" | median)
base_kb=$(cut -d' ' -f2 "$work/baseline.txt" | median)
echo "windows start to title (Wine)    game ${game_ms} ms   baseline first frame ${base_ms} ms   difference $((game_ms - base_ms)) ms"
echo "windows peak working set (Wine)  game ${game_kb} kB   baseline ${base_kb} kB"
