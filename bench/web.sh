#!/usr/bin/env bash
# The browser figures of bench.sh: builds the page with its traced twin
# (build-web/bench-site) and measures them in headless chromium on two
# cores. Prints its own details and table, in bench.sh's columns.
#   BENCH_WEB_RUNS=N   page loads of each kind (default 7)
set -euo pipefail
cd "$(dirname "$0")/.."
GLIMTOR_WEB_BENCH=ON scripts/web.sh >/dev/null
cmake --build build-web --target morvex-glimtor-traced >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
echo "The page in headless chromium..."
taskset -c 0,1 /usr/bin/python3 bench/web_bench.py --site build-web/site \
  --bench-site build-web/bench-site --serve platform/web/serve.py \
  --runs "${BENCH_WEB_RUNS:-7}" >"$out"
echo "Details:"
grep '^DETAIL|' "$out" | cut -d'|' -f2- | sed 's/|/  /g; s/^/  /'
echo
{
  echo "figure|value|baseline|ratio|target|result"
  grep '^RESULT|' "$out" | cut -d'|' -f2-
} | column -t -s'|'
