#!/usr/bin/env bash
# Runs a command against a private X server:
#
#   tests/xvfb/with-x.sh CMD [ARGS...]
#
# Starts Xvfb on a display number of its own choosing (1920x1080, 24 bits, no
# TCP), waits until it answers, starts openbox and waits until the window
# manager is up, runs CMD with DISPLAY set, then stops both. Exits with CMD's
# code, or 125 when the X server or the window manager could not be started.
#
# WITH_X_SCREEN=WxHxD gives the screen another size (bench.sh's zoom figures
# need one that holds the large window at 3x).
# WITH_X_NO_WM=1 runs CMD without a window manager (no frames, no focus
# handling). Every wait is bounded; leftover lock files of dead servers and
# servers of other runs are skipped over by Xvfb itself (-displayfd).
set -u

if [ $# -eq 0 ]; then
  echo "usage: $0 CMD [ARGS...]" >&2
  exit 2
fi

workdir=$(mktemp -d "${TMPDIR:-/tmp}/with-x.XXXXXX") || exit 125
cmd_pid=""
xvfb_pid=""
wm_pid=""

stop() {
  local pid
  for pid in $cmd_pid $wm_pid $xvfb_pid; do
    kill -TERM "$pid" 2>/dev/null || continue
    # Give it a second to go, then insist.
    for _ in $(seq 20); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  cmd_pid=""
  wm_pid=""
  xvfb_pid=""
  rm -rf "$workdir"
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
  echo "with-x.sh: $*" >&2
  for log in "$workdir"/*.log; do
    [ -s "$log" ] && sed "s|^|  $(basename "$log"): |" "$log" >&2
  done
  exit 125
}

# Polls `cmd` every 50 ms until it succeeds or `seconds` have passed.
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 20))
  while [ "$tries" -gt 0 ]; do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.05
    tries=$((tries - 1))
  done
  return 1
}

# Xvfb picks a free display number and writes it to fd 3 once it accepts
# connections.
: >"$workdir/display"
Xvfb -displayfd 3 -screen 0 "${WITH_X_SCREEN:-1920x1080x24}" -nolisten tcp -noreset \
  3>"$workdir/display" >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!

# Done when the number is there, or when Xvfb has already given up.
display_written() {
  grep -q '^[0-9]' "$workdir/display" 2>/dev/null || ! kill -0 "$xvfb_pid" 2>/dev/null
}
wait_for 10 display_written && grep -q '^[0-9]' "$workdir/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$workdir/display" | tr -dc 0-9)"
wait_for 10 xdpyinfo || fail "Xvfb on $DISPLAY does not answer"

if [ "${WITH_X_NO_WM:-0}" != 1 ]; then
  # openbox keeps its cache and settings in the work folder, not in $HOME.
  XDG_CACHE_HOME="$workdir" XDG_CONFIG_HOME="$workdir" \
    openbox --sm-disable >"$workdir/openbox.log" 2>&1 &
  wm_pid=$!
  wait_for 10 wmctrl -m || fail "openbox did not come up on $DISPLAY"
fi

# In the background, so that a signal to this script (a test runner's
# time-out) is handled at once and ends CMD too; stdin stays CMD's.
"$@" <&0 &
cmd_pid=$!
wait "$cmd_pid"
rc=$?
cmd_pid=""
exit "$rc"
