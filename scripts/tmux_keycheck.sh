#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Checks the key check program in tmux: starts it in a detached 80 x 25
# session, sends keys (and one click) with send-keys, prints what it shows for
# each with the BIOS pair expected, then the whole screen, and quits with Esc
# twice. Exits non-zero when a pair differs or the program does not end.
#
# usage: scripts/tmux_keycheck.sh [build-dir]   (default: build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
program="$build/src/shell/keycheck"
if [ ! -x "$program" ]; then
  [ "$build" = build/release ] && bash scripts/build.sh release >/dev/null
  [ -x "$program" ] || { echo "no $program: build it first" >&2; exit 1; }
fi

socket="pagirant-keycheck-$$"
tmux_() { tmux -L "$socket" "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true' EXIT

screen() { tmux_ capture-pane -p -t keycheck; }
# A value row of the box without its frame: "Touche : 3Bh".
value() { screen | sed -n "${1}p" | sed 's/║//g; s/^ *//; s/ *$//' | tr -s ' '; }
settle() { sleep 0.2; }  # send-keys does not wait for the program

tmux_ new-session -d -s keycheck -x 80 -y 25 "exec $program"
for _ in $(seq 50); do screen | grep -q "Vérification du clavier" && break; sleep 0.1; done

# tmux key name, then the code, extended flag and scan code expected.
keys=(
  "F1 3Bh oui 3Bh"
  "S-F1 54h oui 54h"
  "C-F1 5Eh oui 5Eh"
  "M-F10 71h oui 71h"
  "F12 86h oui 86h"
  "C-PPage 84h oui 84h"
  "C-NPage 76h oui 76h"
  "Home 47h oui 47h"
  "End 4Fh oui 4Fh"
  "Up 48h oui 48h"
  "DC 53h oui 53h"
  "BTab 0Fh oui 0Fh"
  "M-a 1Eh oui 1Eh"
  "Enter 0Dh non 1Ch"
  "BSpace 08h non 0Eh"
  "C-c 03h non 2Eh"
)
status=0
for entry in "${keys[@]}"; do
  read -r key code extended scan <<<"$entry"
  tmux_ send-keys -t keycheck "$key"
  settle
  shown="$(value 5 | sed 's/Touche : //') $(value 6 | sed 's/Étendue : //') $(value 7 | sed 's/Code de balayage : //')"
  mark=ok
  [ "$shown" = "$code $extended $scan" ] || { mark="DIFFERS (expected $code $extended $scan)"; status=1; }
  printf '%-8s -> %-16s %s | %s\n' "$key" "$shown" "$(value 9 | cut -d" " -f1-3)" "$mark"
done

tmux_ send-keys -t keycheck -l 'é'
settle
echo "é        -> $(value 5)"
# A left click on column 20, row 8, as an SGR mouse report.
tmux_ send-keys -t keycheck -H 1b 5b 3c 30 3b 32 30 3b 38 4d
settle
tmux_ send-keys -t keycheck -H 1b 5b 3c 30 3b 32 30 3b 38 6d
settle
echo "click    -> $(value 13)"

echo
screen
tmux_ send-keys -t keycheck Escape
settle
tmux_ send-keys -t keycheck Escape
settle
if tmux_ has-session -t keycheck 2>/dev/null; then
  echo "keycheck did not end after Esc twice" >&2
  status=1
fi
exit $status
