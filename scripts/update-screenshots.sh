#!/usr/bin/env bash
# Makes the README's pictures anew from the generated picture files:
# docs/screenshots/{title,corridor,game-over}.png, in the large window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
# The test build of ./test.sh, so that build/ stays ./play.sh's.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMTOR_TESTS=ON >/dev/null
cmake --build build-test -j"${GLIMTOR_JOBS:-$(nproc)}" --target take_screenshots
out=$(pwd)/docs/screenshots
mkdir -p "$out"
run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
ln -s "$(pwd)/build-test/res" "$run/res"
printf '1\r\n0\r\n' >"$run/MORVEX_GLIMTOR_ini.txt"  # large window, sound off
(cd "$run" && "$OLDPWD/build-test/tests/screenshots/take_screenshots" "$out")
