#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMTOR_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target morvex-glimtor glimtor_assets
cd build
exec ./morvex-glimtor
