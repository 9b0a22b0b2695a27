#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMTOR_TESTS=ON
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs" --timeout 300)

# ---- The native Windows program: cross-built, packed as a ZIP and tested
# under Wine in Xvfb (scripts/windows.sh, tests/win32/).
JOBS=$jobs scripts/windows.sh test

# ---- Sanitizers and fuzzing (docs/ROBUSTNESS.md). The real-window tests
# stay with the build above; the headless backend runs the same threads (game,
# window, capture) and the same BackBuffer lock, closes included.
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
not_here='_NOT_BUILT|^window\.|^close\.|^platform_sdl_window'

# AddressSanitizer with UndefinedBehaviorSanitizer: the unit and headless
# suites, and the fuzz targets (libFuzzer needs clang).
CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGLIMTOR_SANITIZE=address -DGLIMTOR_FUZZ=ON
cmake --build build-asan -j"$jobs"
(cd build-asan && GLIMTOR_SOAK_GAMES=100 ctest --output-on-failure -j"$jobs" --timeout 300 \
  -E "$not_here")

# ThreadSanitizer: the suites whose program runs on its threads (start-up,
# whole games, missing pictures, no audio device, closing during capture and
# drawing, the soak) and the capture, drawing and keyboard tests. The broken
# files (Broken/...) take the same threads through the same paths as a good
# start-up; they run under AddressSanitizer above.
CC=clang CXX=clang++ cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGLIMTOR_SANITIZE=thread
cmake --build build-tsan -j"$jobs" --target program_tests faults_tests soak_tests picture_tests \
  screen_tests io_tests game_tests
(cd build-tsan && GLIMTOR_SOAK_GAMES=25 ctest --output-on-failure -j"$jobs" --timeout 300 \
  -E "$not_here|^fuzz_replay\.|^GifDecoder|^Broken/")

# A short run of every fuzz target, all at once.
tests/fuzz/run.sh build-asan "${GLIMTOR_FUZZ_SECONDS:-30}"
