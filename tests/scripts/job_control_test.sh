#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# The reader under a shell's job control, in a terminal (tmux, 80 x 25): while
# a script's program runs, Ctrl-Z stops the reader and the program after the
# reader has given the terminal back (the shell's own screen, its prompt),
# fg brings both back, three Ctrl-C end the program, and the script goes on.
# usage: job_control_test.sh READER TEXOPAL
set -euo pipefail
reader=$1
texopal=$2
work=$(mktemp -d)
pane=jobs
source "$(dirname "${BASH_SOURCE[0]}")/tmux_session.sh"

cat >"$work/doc.txo" <<TXO
:: Sommaire
Voir [[Script]]
:: Aide/Help
Aide
:: Script
@kind script
* trap '' INT QUIT TERM HUP; echo \$\$ > $work/pid; echo pret; exec sleep 100000
ECRIT 5 5 31 de retour
PAUSE
TXO
"$texopal" build --bare "$work/doc.txo" -o "$work/doc.txp" >/dev/null

"${tmux[@]}" new-session -d -x 80 -y 25 -c "$work" -s "$pane" "env -i PATH=/usr/bin:/bin TERM=xterm-256color LANG=C.UTF-8 HOME=$work HISTFILE=/dev/null bash --norc -i"
shows() { "${tmux[@]}" capture-pane -p -t "$pane" | grep -q "$1"; }
state_of() { ps -o stat= -p "$1" 2>/dev/null | cut -c1; }
wait_for "no shell" 100 shows 'bash'
"${tmux[@]}" send-keys -t "$pane" "'$reader' --trust doc.txp" Enter
wait_for "the reader did not show the page" 100 shows "Voir  Script"
"${tmux[@]}" send-keys -t "$pane" Enter
wait_for "the program did not run" 100 shows "pret"
shell_pid=$("${tmux[@]}" list-panes -t "$pane" -F '#{pane_pid}')
reader_pid=$(pgrep -P "$shell_pid")
sleep_pid=$(<"$work/pid")

"${tmux[@]}" send-keys -t "$pane" C-z
stopped() { [[ $(state_of "$reader_pid") == T && $(state_of "$sleep_pid") == T ]]; }
wait_for "Ctrl-Z did not stop the reader and its program" 100 stopped
wait_for "the shell did not get its screen back" 100 shows "Stopped"
"${tmux[@]}" capture-pane -p -t "$pane" | grep -q "Voir  Script" && fail "the reader's screen is still shown"

"${tmux[@]}" send-keys -t "$pane" "fg" Enter
running() { [[ $(state_of "$reader_pid") == S && $(state_of "$sleep_pid") == S ]]; }
wait_for "fg did not bring both back" 100 running

for _ in 1 2 3; do
  "${tmux[@]}" send-keys -t "$pane" C-c
  sleep 0.3
done
wait_for "three Ctrl-C did not end the program" 50 shows "de retour"
sleep_gone() {
  local left
  left=$(state_of "$sleep_pid")
  [[ -z $left || $left == Z ]]
}
wait_for "the program's sleep still runs" 50 sleep_gone
"${tmux[@]}" send-keys -t "$pane" Space
sleep 0.5
"${tmux[@]}" send-keys -t "$pane" M-x
wait_for "no quit dialog" 100 shows "Voulez-vous quitter"
"${tmux[@]}" send-keys -t "$pane" o
wait_for "the reader did not end" 100 shows "Merci de votre lecture"
"${tmux[@]}" send-keys -t "$pane" 'echo "status=$?"' Enter  # fg's status: the reader's
wait_for "the reader did not end well" 100 shows "status=0"
echo "ok: Ctrl-Z gave the terminal back, fg brought both back, three Ctrl-C ended the program"
