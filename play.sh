#!/usr/bin/env bash
# Installs what is missing, builds the game in build/ and starts it there
# (build/ is the folder the game runs in: its settings file goes there).
# The tests build in folders of their own (./test.sh), so neither script
# reconfigures the other's build.
set -euo pipefail
cd "$(dirname "$0")"
# --web: the game in a browser, built into build-web/site and served on
# 127.0.0.1 with the headers its threads need (README: "Play in a browser").
if [ "${1:-}" = --web ]; then
  scripts/web.sh
  exec /usr/bin/python3 platform/web/serve.py build-web/site --port "${GLIMTOR_WEB_PORT:-8016}"
fi
scripts/install-deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMTOR_TESTS=OFF >/dev/null
cmake --build build -j"${GLIMTOR_JOBS:-$(nproc)}" --target morvex-glimtor glimtor_assets
cd build
exec ./morvex-glimtor
