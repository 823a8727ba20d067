#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Builds the reader with the demo document (that target alone, its progress
# shown) and starts it in this terminal, in the directory it was run from, so
# that a print to a file lands there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
echo "Building the demo reader..."
bash "$root/scripts/build.sh" release pagirant-demo
exec "$root/build/release/pagirant-demo" "$@"
