#!/usr/bin/env bash
# Builds the game for the browser: installs what is missing, builds with
# Emscripten into build-web/ (the picture and sound files are made by a
# native build of the asset generator inside it, build-web/asset-generator/) and
# leaves the page as static files in build-web/site/, ready for any host.
# GLIMTOR_JOBS sets the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh web
jobs=${GLIMTOR_JOBS:-$(nproc)}

# Debian's emcc runs node with the JavaScript modules Debian installs (acorn
# among them), and keeps its prebuilt libraries in a read-only cache: a copy
# of its configuration points it at a writable copy of that cache, so a
# library variant that is not prebuilt can still be built once.
export NODE_PATH=/usr/share/nodejs
cache=build-web/emscripten-cache
if [ ! -d "$cache" ]; then
  mkdir -p build-web
  cp -rs /usr/share/emscripten/cache "$cache.tmp"  # links to the prebuilt files
  mv "$cache.tmp" "$cache"
fi
cache=$(cd "$cache" && pwd)
sed -e 's/^FROZEN_CACHE.*/FROZEN_CACHE = False/' /usr/share/emscripten/.emscripten \
  > build-web/emscripten-config
printf "\nCACHE = '%s'\n" "$cache" >> build-web/emscripten-config
export EM_CONFIG=$PWD/build-web/emscripten-config

emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release \
  -DGLIMTOR_WEB_BENCH="${GLIMTOR_WEB_BENCH:-OFF}" >/dev/null
cmake --build build-web -j"$jobs"
echo "The page is in build-web/site/ (serve it with the headers of platform/web/serve.py)."
