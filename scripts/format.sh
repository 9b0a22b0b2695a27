#!/usr/bin/env bash
# Formats the C++ sources with the project's .clang-format. Only .cpp and .h
# files are given to clang-format: it takes any other file for C++ too, and
# would rewrite a CMakeLists.txt or a script into nonsense.
#   scripts/format.sh            formats every tracked C++ file in place
#   scripts/format.sh FILE...    formats the given files (others are skipped)
#   scripts/format.sh --check    lists the files that are not formatted
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is missing: apt-get install clang-format" >&2; exit 1; }

check=no
if [ "${1:-}" = --check ]; then check=yes; shift; fi
files=()
if [ $# -gt 0 ]; then
  for f in "$@"; do
    case "$f" in
      *.cpp | *.h) files+=("$f") ;;
      *) echo "skipped (not C++): $f" >&2 ;;
    esac
  done
else
  # Tracked files that are still there (a deletion not yet committed is not).
  mapfile -t files < <(git ls-files '*.cpp' '*.h' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
fi
[ ${#files[@]} -eq 0 ] && exit 0

if [ $check = yes ]; then
  status=0
  for f in "${files[@]}"; do
    if ! clang-format --style=file "$f" | cmp -s - "$f"; then echo "$f"; status=1; fi
  done
  exit $status
fi
clang-format --style=file -i "${files[@]}"
