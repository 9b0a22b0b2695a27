#!/usr/bin/env bash
# Runs the libFuzzer targets of a build configured with -DGLIMTOR_FUZZ=ON:
#
#   tests/fuzz/run.sh BUILD_DIR SECONDS [TARGET...]
#
# TARGET: picture sdl_jpeg headless_jpeg wav settings parse_number format_number
# (default: all, run at the same time). Each starts from its seed corpus
# (corpus/TARGET) and the inputs that once failed (found/TARGET); the JPEG
# decoders of the backends, sdl_jpeg and headless_jpeg, share those of picture.
# What it learns is kept in
# BUILD_DIR/fuzz/corpus/TARGET for the next run. An input that fails is
# written to BUILD_DIR/fuzz/artifacts/ and the run fails: copy it into
# found/TARGET with a name that says what it does, and fix the fault.
set -u
if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS [TARGET...]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
seconds=$2
shift 2
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(picture sdl_jpeg headless_jpeg wav settings parse_number format_number)
here=$(cd "$(dirname "$0")" && pwd)
declare -A max_len=([picture]=16384 [sdl_jpeg]=16384 [headless_jpeg]=16384 [wav]=4096 [settings]=4096
                   [parse_number]=4096 [format_number]=16)
declare -A seeds=([sdl_jpeg]=picture [headless_jpeg]=picture)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

mkdir -p "$build/fuzz/artifacts"
pids=()
for target in "${targets[@]}"; do
  program="$build/tests/fuzz/fuzz_$target"
  if [ ! -x "$program" ]; then
    echo "fuzz: $program is missing (configure with -DGLIMTOR_FUZZ=ON, CXX=clang++)" >&2
    exit 2
  fi
  mkdir -p "$build/fuzz/corpus/$target"
  seed=${seeds[$target]:-$target}
  folders=("$build/fuzz/corpus/$target" "$here/corpus/$seed")
  [ -d "$here/found/$seed" ] && folders+=("$here/found/$seed")
  # A whole picture at the size cap takes a moment to allocate and fill;
  # ten seconds for one input is a hang.
  "$program" -max_total_time="$seconds" -max_len="${max_len[$target]:-4096}" -timeout=10 \
    -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$build/fuzz/artifacts/$target-" \
    "${folders[@]}" >"$build/fuzz/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  log="$build/fuzz/$target.log"
  if wait "${pids[$i]}"; then
    verdict=ok
  else
    verdict=FAILED
    failed=1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n1 | grep -o '[0-9]*')
  corpus=$(find "$build/fuzz/corpus/$target" -type f | wc -l)
  echo "fuzz $target: $verdict, ${runs:-?} inputs in ${seconds} s, coverage ${coverage:-?}, corpus $corpus"
  if [ "$verdict" != ok ]; then
    grep -E 'ERROR|check failed|SUMMARY|Test unit written' "$log" | head -n 8 | sed 's/^/  /'
  fi
done
exit "$failed"
