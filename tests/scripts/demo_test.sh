#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# scripts/demo.sh as a user runs it, in a terminal (tmux, 80 x 25) from a
# directory of their own: it shows the build's progress, then the reader runs in
# that directory (where a print to a file lands) and quits on Alt-X, O.
# usage: demo_test.sh SOURCE_ROOT
set -euo pipefail
root=$1
work=$(mktemp -d)
pane=demo
capture_flags="-S -"
source "$(dirname "${BASH_SOURCE[0]}")/tmux_session.sh"

"${tmux[@]}" new-session -d -x 80 -y 25 -c "$work" -s demo "exec bash '$root/scripts/demo.sh'"
pid=$("${tmux[@]}" list-panes -t demo -F '#{pane_pid}')
reader_runs() { [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == */pagirant-demo ]]; }
wait_for "the reader did not start" 3000 reader_runs
[[ $(readlink "/proc/$pid/cwd") == "$work" ]] || fail "the reader runs in $(readlink "/proc/$pid/cwd")"

shows() { "${tmux[@]}" capture-pane -p -t demo | grep -q "$1"; }
"${tmux[@]}" send-keys -t demo M-x
wait_for "no quit dialog" 100 shows "Voulez-vous quitter"
"${tmux[@]}" send-keys -t demo o
ended() { [[ $("${tmux[@]}" list-panes -t demo -F '#{pane_dead}') == 1 ]]; }
wait_for "the reader did not end" 100 ended

before=$("${tmux[@]}" capture-pane -p -S - -t demo)
grep -q "Building the demo reader" <<<"$before" || fail "no word of the build"
grep -Eq "ninja: no work to do|^\[[0-9]+/[0-9]+\]" <<<"$before" || fail "no build progress"
echo "ok: progress shown, the reader ran in the caller's directory and quit"
