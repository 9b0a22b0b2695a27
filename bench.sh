#!/usr/bin/env bash
# Benchmarks, not tests: measures the game and prints every figure with the
# baseline measured in the same run, the ratio and PASS or MISS against its
# target. See docs/PERFORMANCE.md for the method.
#
#   ./bench.sh            all figures
#   BENCH_RUNS=N          start-up runs of each program (default 7)
#   BENCH_IDLE_S=S        seconds of each CPU measurement (default 10)
#   BENCH_GAMES=N         headless whole games (default 1000)
#   GLIMTOR_JOBS=N        parallel build jobs (default: the number of cores)
#
# Builds one Release build, build-bench/: the normal program, and the traced
# programs whose draws, presents and start-up steps are stamped
# (bench/present_trace.cpp, bench/startup_marks.cpp). Everything runs on two
# cores (taskset -c 0,1), the real window under Xvfb with openbox: on a
# 1920x1080 screen, and the zooms of the large window on a 4096x2160 one.
# Exits non-zero only when something could not be measured.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test
jobs=${GLIMTOR_JOBS:-$(nproc)}
runs=${BENCH_RUNS:-7}
idle=${BENCH_IDLE_S:-10}
games=${BENCH_GAMES:-1000}
targets=(morvex-glimtor morvex-glimtor-scripted morvex-glimtor-traced
         morvex-glimtor-scripted-traced bench_baseline_window bench_window bench_headless_games
         glimtor_assets)

echo "Building build-bench/ (Release)..."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DGLIMTOR_TESTS=OFF -DGLIMTOR_BENCH=ON \
  >/dev/null
cmake --build build-bench -j"$jobs" --target "${targets[@]}" >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
run=$out/run
mkdir -p "$run"
ln -s "$(pwd)/build-bench/res" "$run/res"

echo "Whole games on the headless backend..."
(cd "$run" && taskset -c 0,1 "$OLDPWD/build-bench/bench/bench_headless_games" "$games") \
  >"$out/headless.txt"

echo "The real window under Xvfb and openbox (a few minutes)..."
b=build-bench
programs=(baseline="$b/bench/bench_baseline_window" game="$b/morvex-glimtor"
          scripted="$b/bench/morvex-glimtor-scripted" trace_game="$b/bench/morvex-glimtor-traced"
          trace_scripted="$b/bench/morvex-glimtor-scripted-traced" res="$b/res")
taskset -c 0,1 tests/xvfb/with-x.sh "$b/bench/bench_window" "${programs[@]}" \
  runs="$runs" idle_s="$idle" >"$out/window.txt"

echo "The zooms of the large window, on a 4096x2160 screen (a minute)..."
WITH_X_SCREEN=4096x2160x24 taskset -c 0,1 tests/xvfb/with-x.sh "$b/bench/bench_window" \
  "${programs[@]}" only=zoom >"$out/zoom.txt"

echo
echo "Details:"
grep -h '^DETAIL|' "$out/window.txt" "$out/zoom.txt" "$out/headless.txt" | cut -d'|' -f2- | sed 's/|/  /g; s/^/  /'
echo
{
  echo "figure|value|baseline|ratio|target|result"
  grep -h '^RESULT|' "$out/window.txt" "$out/zoom.txt" "$out/headless.txt" | cut -d'|' -f2-
} | awk -F'|' '
  { for (i = 1; i <= NF; ++i) { cell[NR, i] = $i; if (length($i) > width[i]) width[i] = length($i) } }
  NF > columns { columns = NF }
  END {
    for (r = 1; r <= NR; ++r) {
      line = ""
      for (i = 1; i <= columns; ++i) line = line sprintf("%-" width[i] + 2 "s", cell[r, i])
      sub(/ +$/, "", line)
      print line
    }
  }'

# ---- The page in a browser (bench/web.sh): its own details and table.
echo
GLIMTOR_JOBS=$jobs bench/web.sh

# ---- The Windows program under Wine (tests/platform/win32/start_bench.sh): start to
# title against a minimal Win32 program of ours, and the peak working set.
echo
echo "The Windows program under Wine (a few minutes)..."
GLIMTOR_JOBS=$jobs scripts/windows.sh test >/dev/null
taskset -c 0,1 tests/xvfb/with-x.sh tests/platform/win32/start_bench.sh build-windows
