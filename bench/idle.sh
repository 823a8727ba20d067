#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Measures what an idle wait costs: a program waiting in ReadKey and one
# waiting in WaitKeyOrClick each run 10 s on a terminal (a detached tmux pane,
# 80 x 25) with nothing typed; the script reports the CPU time and the context
# switches each one used meanwhile. An idle wait should use 0 ticks and wake up
# at most a few times.
#
# usage: bench/idle.sh [build-dir] [seconds]   (default: build/release, 10)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
seconds=${2:-10}
program="$build/bench/idle_wait"
if [ ! -x "$program" ]; then
  [ "$build" = build/release ] && bash scripts/build.sh release >/dev/null
  [ -x "$program" ] || { echo "no $program: build it first" >&2; exit 1; }
fi
command -v tmux >/dev/null || { echo "tmux is needed (apt-get install tmux)" >&2; exit 1; }

socket="pagirant-idle-$$"
tmux_() { tmux -L "$socket" "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true' EXIT

# utime + stime (fields 14 and 15 of /proc/PID/stat, after the command name).
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
switches() { awk -v key="$2" '$1 == key ":" { print $2 }' "/proc/$1/status"; }

measure() {
  local kind=$1
  tmux_ new-session -d -s "$kind" -x 80 -y 25 "exec $program $kind"
  local pid
  pid=$(tmux_ display-message -p -t "$kind" '#{pane_pid}')
  sleep 1  # start-up and the first frame are not part of the wait
  if ! tmux_ capture-pane -p -t "$kind" | grep -q "En attente"; then
    echo "$kind: the program did not start" >&2
    return 1
  fi
  local ticks0 vol0 invol0 ticks1 vol1 invol1
  ticks0=$(cpu_ticks "$pid")
  vol0=$(switches "$pid" voluntary_ctxt_switches)
  invol0=$(switches "$pid" nonvoluntary_ctxt_switches)
  sleep "$seconds"
  ticks1=$(cpu_ticks "$pid")
  vol1=$(switches "$pid" voluntary_ctxt_switches)
  invol1=$(switches "$pid" nonvoluntary_ctxt_switches)
  printf '%-16s %4d s  cpu %d ticks  wake-ups %d voluntary, %d nonvoluntary\n' \
    "$kind" "$seconds" $((ticks1 - ticks0)) $((vol1 - vol0)) $((invol1 - invol0))
  tmux_ send-keys -t "$kind" Enter
  tmux_ kill-session -t "$kind" 2>/dev/null || true
}

echo "idle waits (clock ticks of $(getconf CLK_TCK) Hz):"
measure readkey
measure waitkeyorclick
