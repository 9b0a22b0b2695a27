#!/usr/bin/env bash
# The Win32 backend's cases that need a window (window_messages_tests.exe),
# on a display and a Wine prefix of their own:
#   window_messages.sh BUILD PROGRAM
# Run under tests/xvfb/with-x.sh.
set -u
build=$(readlink -f "$1")
program=$(readlink -f "$2")
source "$(dirname "$0")/window_lib.sh"
(cd "$build" && "$wine_run" "$program" </dev/null) | tr -d '\r'
exit "${PIPESTATUS[0]}"
