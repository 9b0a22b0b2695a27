#!/usr/bin/env bash
# Closes the real window at 50 random moments of play and expects every
# close to end the process with exit code 0:
#
#   close_50.sh CLOSE_DRIVER [TRIALS] [SEED]
#
# Run from the build folder (which holds res/) under tests/xvfb/with-x.sh.
# The trials spread over the phases start-up, title, banner, walking, turning
# slide, goal fanfare and game-over wait; several run at once (CLOSE_PARALLEL,
# by default 14). Each close goes
# through the window manager, as the close button does. The time from asking
# the window manager to the end of the process is measured and reported; the
# test fails on a wrong exit code or on a process still running 15 s after the
# close (a hang, not a slow close). Closes slower than 200 ms are listed, for
# a reader to look into, but a busy machine can make any close slow, so their
# time is no verdict. SEED repeats a run.
set -u
driver=$1
trials=${2:-50}
seed=${3:-$(( $(date +%s%N) % 1000000007 ))}
RANDOM=$((seed % 32768))
phases=(gameover fanfare startup title banner walking slide)
# Several at once: a trial mostly waits for the game's own pace (a game over
# takes about a minute of play) and takes little of a core, so the number at
# once does not depend on the cores.
parallel=${CLOSE_PARALLEL:-14}
work=$(mktemp -d "${TMPDIR:-/tmp}/close50.XXXXXX")
trap 'jobs -pr | xargs -r kill -KILL 2>/dev/null; rm -rf "$work"' EXIT
echo "close_50: seed $seed, $trials trials (repeat with: $0 $driver $trials $seed)"

now_ns() { date +%s%N; }

# One trial: start the driver, find its window, wait for its "close" line,
# close through the window manager and time the end. The driver writes to a
# pipe that the trial reads, so the line is taken the moment it is written;
# the end is taken by wait, with a watchdog that kills a process still
# running 15 s after the close. Nothing polls while the game plays.
trial() {
  local n=$1 phase=$2 tseed=$3
  local log="$work/$n.log" result="$work/$n.result" fifo="$work/$n.fifo"
  local hung="$work/$n.hung"
  mkfifo "$fifo"
  "$driver" "$phase" "$tseed" >"$fifo" 2>"$work/$n.err" &
  local pid=$! window="" line="" t0 t1 code fd watchdog
  exec {fd}<"$fifo"
  for _ in $(seq 400); do
    window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.025
  done
  if [ -z "$window" ]; then
    kill -KILL "$pid" 2>/dev/null
    echo "FAIL $n $phase: no window" >"$result"
    return
  fi
  # At most two minutes of play; the read ends early when the driver ends
  # (the end of the pipe).
  local until=$((SECONDS + 120)) status=0
  while :; do
    IFS= read -r -t "$((until > SECONDS ? until - SECONDS : 0))" -u "$fd" line || {
      status=$?
      break
    }
    echo "$line" >>"$log"
    [[ $line == "close "* ]] && break
  done
  if [ "$status" -gt 128 ]; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    echo "FAIL $n $phase: no close line in two minutes of play" >"$result"
    return
  fi
  if [ "$status" -ne 0 ] || ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "FAIL $n $phase: ended by itself with code $? before the close" >"$result"
    return
  fi
  t0=$(now_ns)
  wmctrl -i -c "$window"
  # Wait for the end; after 15 s the watchdog insists.
  (
    trap 'kill "$nap" 2>/dev/null; exit 0' TERM
    sleep 15 &
    nap=$!
    wait "$nap"
    if kill -0 "$pid" 2>/dev/null; then
      : >"$hung"
      kill -KILL "$pid" 2>/dev/null
    fi
  ) &
  watchdog=$!
  wait "$pid"
  code=$?
  t1=$(now_ns)
  kill -TERM "$watchdog" 2>/dev/null
  wait "$watchdog" 2>/dev/null
  exec {fd}<&-
  if [ -e "$hung" ]; then
    echo "FAIL $n $phase: still running 15 s after the close (${line#close })" >"$result"
    return
  fi
  local ms=$(( (t1 - t0) / 1000000 ))
  local verdict=PASS
  [ "$code" -ne 0 ] && verdict=FAIL
  echo "$verdict $n ${line#close } code=$code ms=$ms" >"$result"
}

# Trial n closes in phase n modulo the phases. The slow phases first (a game
# over comes after three whole stages, the fanfare after one), so that the
# quick ones fill in around them.
for p in $(seq 0 $((${#phases[@]} - 1))); do
  for n in $(seq "$p" "${#phases[@]}" $((trials - 1))); do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
    trial "$n" "${phases[$p]}" "$RANDOM$RANDOM" &
  done
done
wait

cat "$work"/*.result | sort -k2 -n >"$work/all"
passed=$(grep -c '^PASS' "$work/all")
failed=$(grep -c '^FAIL' "$work/all")
times=$(grep -o 'ms=[0-9]*' "$work/all" | cut -d= -f2 | sort -n)
count=$(echo "$times" | grep -c .)
median=$(echo "$times" | sed -n "$(( (count + 1) / 2 ))p")
slowest=$(echo "$times" | tail -n1)
over=$(awk '{for (i = 1; i <= NF; i++) if ($i ~ /^ms=/) {split($i, a, "="); if (a[2] > 200) n++}} END {print n + 0}' "$work/all")
echo "phases reached:"
awk '$1 == "PASS" || $1 == "FAIL" {
       reached = $3
       for (i = 4; i <= NF && $i !~ /^code=/; i++) reached = reached " " $i
       print "  " reached
     }' "$work/all" |
  sort | uniq -c
grep -v '^PASS' "$work/all" | sed 's/^/  /'
awk '{for (i = 1; i <= NF; i++) if ($i ~ /^ms=/) {split($i, a, "="); if (a[2] > 200) print "  over 200 ms: " $0}}' "$work/all"
echo "close_50: $passed passed, $failed failed; close to exit: median ${median:-?} ms, slowest ${slowest:-?} ms, $over over 200 ms"
[ "$failed" -eq 0 ] && [ "$passed" -eq "$trials" ]
