#!/usr/bin/env bash
# Builds the reader and starts it in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh release >/dev/null
exec build/release/pagirant-demo "$@"
