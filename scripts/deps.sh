#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libvterm-dev libsixel-dev libpng-dev libncurses-dev
  libcmark-gfm-dev libcmark-gfm-extensions-dev
  python3 python3-pil imagemagick tmux less info
  mandoc dpkg-dev lintian tidy chromium fonts-dejavu-core texinfo
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
