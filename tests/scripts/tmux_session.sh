# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Sourced by the shell tests that drive a program in tmux: a private tmux
# server in a scratch directory, removed on exit, and the helpers to fail with
# the pane's contents and to wait for a condition.
# Before sourcing: work (the scratch directory) and pane (the session's name);
# capture_flags may add capture-pane options.
# tmux and the programs in it take the terminal for UTF-8, as the reader needs.
export LANG=C.UTF-8
unset LC_ALL LC_CTYPE
socket="$work/tmux.socket"
tmux=(tmux -S "$socket" -f "$work/tmux.conf")
echo "set -g remain-on-exit on" >"$work/tmux.conf"
cleanup() {
  "${tmux[@]}" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  "${tmux[@]}" capture-pane -p ${capture_flags:-} -t "$pane" 2>/dev/null || true
  exit 1
}
# Up to a bound, in tenths of a second; only a fault runs into it.
wait_for() {
  local what=$1 tries=$2
  shift 2
  for ((i = 0; i < tries; i++)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  fail "$what"
}
