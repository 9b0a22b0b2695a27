#!/usr/bin/env bash
# Installs what is missing, builds and runs the tests.
#
#   ./test.sh           the full run, every stage below in order (CI runs this)
#   ./test.sh quick     daily work: the normal build and its suites only
#   ./test.sh STAGE...  the named stages only, e.g. ./test.sh normal fuzz
#   ./test.sh list      the stages, one a line
#
# Each stage builds in a folder of its own (build-test/, build-asan/, ...), so
# no stage reconfigures another's folder, nor build/, which belongs to
# ./play.sh. GLIMTOR_JOBS sets the build and test parallelism (default: all
# cores). To add a stage, write a stage_NAME function in the section below and
# put NAME in full_run (and in quick_run if daily work should have it too).
set -euo pipefail
cd "$(dirname "$0")"

jobs=${GLIMTOR_JOBS:-$(nproc)}
# The tests compare text that X tools print (window titles in UTF-8) in the
# same locale for everyone, whatever the user's is, or where none is set.
export LC_ALL=C.UTF-8

# Configures (again only when needed) and builds one build folder:
#   build_folder FOLDER [cmake options...] -- [targets...]
build_folder() {
  local folder=$1 options=() targets=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  targets=("$@")
  cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$folder" -j"$jobs" --target "${targets[@]}"
  else
    cmake --build "$folder" -j"$jobs"
  fi
}

# Runs ctest in FOLDER with the remaining arguments.
run_ctest() {
  local folder=$1
  shift
  (cd "$folder" && ctest --output-on-failure -j"$jobs" --timeout 300 "$@")
}

export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
# The real-window tests run in the normal build only; the headless backend
# takes the sanitizer builds through the same threads (game, window, capture)
# and the same BackBuffer lock, closes included. The script tests build
# nothing, so a sanitizer has nothing to look at in them.
not_in_sanitizer_builds='_NOT_BUILT|^window\.|^close\.|^platform_sdl_window|^scripts\.|^web\.'

# ==== Stages ================================================================
# A stage builds in a folder of its own and fails by a non-zero status (the
# script stops there). What a stage needs installed goes into
# scripts/install-deps.sh, so that a fresh clone has it.

# ---- format: every C++ file as scripts/format.sh leaves it (the project's
# .clang-format); lists those that are not.
stage_format() {
  scripts/format.sh --check
}

# ---- normal: every test of the normal build, the real-window suites included.
stage_normal() {
  build_folder build-test -DGLIMTOR_TESTS=ON
  run_ctest build-test -E '^web\.'  # stage web builds the page first
}

# ---- web: the page built with Emscripten (scripts/web.sh) and played in
# headless chromium, its screen read by the native canvas_text of build-test/.
# Two browser tests at a time (one with GLIMTOR_JOBS=1), the longest first
# (their COST): each mostly waits for its game, and a press lets go when the
# game answers it, so a test sharing two cores with another still sees each
# press once.
stage_web() {
  build_folder build-test -DGLIMTOR_TESTS=ON -- canvas_text glimtor_assets
  scripts/web.sh
  (cd build-test && ctest --output-on-failure -j"$((jobs < 2 ? jobs : 2))" --timeout 900 -R '^web\.')
}

# ---- windows: the native Windows program, cross-built with mingw-w64, packed
# as a ZIP, and its suites and the real program tested under Wine in Xvfb
# (scripts/windows.sh, tests/platform/win32/).
stage_windows() {
  GLIMTOR_JOBS=$jobs scripts/windows.sh test
}

# ---- asan: AddressSanitizer with UndefinedBehaviorSanitizer over the unit and
# headless suites; the fuzz targets are built here too (libFuzzer needs clang).
stage_asan() {
  CC=clang CXX=clang++ build_folder build-asan -DGLIMTOR_TESTS=ON -DGLIMTOR_SANITIZE=address \
    -DGLIMTOR_FUZZ=ON
  GLIMTOR_SOAK_GAMES=100 run_ctest build-asan -E "$not_in_sanitizer_builds"
}

# ---- tsan: ThreadSanitizer over the suites whose program runs on its threads
# (start-up, whole games, missing pictures, no audio device, closing during
# capture and drawing, the soak) and the capture, drawing and keyboard tests.
# The broken files (Broken/...) take the same threads through the same paths
# as a good start-up; they run under AddressSanitizer.
stage_tsan() {
  CC=clang CXX=clang++ build_folder build-tsan -DGLIMTOR_TESTS=ON -DGLIMTOR_SANITIZE=thread -- \
    program_tests faults_tests soak_tests picture_tests screen_tests io_tests game_tests
  GLIMTOR_SOAK_GAMES=25 run_ctest build-tsan \
    -E "$not_in_sanitizer_builds|^fuzz_replay\.|^GifDecoder|^Broken/"
}

# ---- fuzz: a short run of every fuzz target, all at once
# (GLIMTOR_FUZZ_SECONDS, default 30), in the AddressSanitizer build.
stage_fuzz() {
  CC=clang CXX=clang++ build_folder build-asan -DGLIMTOR_TESTS=ON -DGLIMTOR_SANITIZE=address \
    -DGLIMTOR_FUZZ=ON -- fuzz_picture fuzz_sdl_jpeg fuzz_headless_jpeg fuzz_wav fuzz_settings \
    fuzz_parse_number fuzz_format_number
  tests/fuzz/run.sh build-asan "${GLIMTOR_FUZZ_SECONDS:-30}"
}

# ==== Runs ==================================================================

full_run=(format normal web windows asan tsan fuzz)
quick_run=(normal)

case "${1:-}" in
  "") stages=("${full_run[@]}") ;;
  quick) stages=("${quick_run[@]}") ;;
  list)
    printf '%s\n' "${full_run[@]}"
    exit 0
    ;;
  -h | --help | help)
    sed -n '2,13s/^# \{0,1\}//p' "$0"
    exit 0
    ;;
  *) stages=("$@") ;;
esac
for stage in "${stages[@]}"; do
  if ! declare -F "stage_$stage" >/dev/null; then
    echo "test.sh: no stage '$stage' (stages: ${full_run[*]}; or quick)" >&2
    exit 2
  fi
done

scripts/install-deps.sh test
took=()
for stage in "${stages[@]}"; do
  echo "==== test.sh: stage $stage"
  started=$SECONDS
  "stage_$stage"
  took+=("$stage $((SECONDS - started)) s")
done
echo "==== test.sh: passed (${stages[*]}); took: $(IFS=,; echo "${took[*]}" | sed 's/,/, /g')"
