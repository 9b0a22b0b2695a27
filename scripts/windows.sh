#!/usr/bin/env bash
# Builds the native Windows program on Debian and packs it as a ZIP:
#
#   scripts/windows.sh         build-windows/morvex-glimtor-<version>-win64.zip
#   scripts/windows.sh test    the same, then every Windows test under Wine
#
# Installs what is missing first (the mingw-w64 cross compiler, Wine, ...),
# through scripts/install-deps.sh. GLIMTOR_JOBS sets the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
jobs=${GLIMTOR_JOBS:-$(nproc)}
tests=OFF
if [ "${1:-}" = test ]; then tests=ON; fi

cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DGLIMTOR_TESTS=$tests
cmake --build build-windows -j"$jobs"
if [ ! -f build-windows/morvex-glimtor.exe ]; then
  echo "windows.sh: no program was built" >&2
  exit 1
fi
(cd build-windows && cpack -G ZIP)

if [ "$tests" = ON ]; then
  # The build's Wine server goes when the tests are done, however they end.
  trap 'tests/platform/win32/wine-run.sh --stop build-windows/CMakeCache.txt' EXIT
  # Cases that set up their files with symbolic links, FIFOs or /proc, which
  # the Windows C++ library cannot make: they stay with the Linux run.
  posix_only='^WavFile\.(ARegularFileIsReadAndParsed|EntriesThatAreNoReadableFileAreRefused)$'
  # Twice as many at once as there are jobs: a program under Wine spends about
  # half of its time waiting for the Wine server, and each window test has a
  # display and a Wine prefix of its own.
  (cd build-windows && ctest --output-on-failure -j"$((jobs * 2))" --timeout 300 -E "$posix_only")
fi
