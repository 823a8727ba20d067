#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
# Fuzzes picstub's picture decoder with libFuzzer under ASan and UBSan for a bounded time,
# starting from PCX files made by PIL. Not part of the test run.
# usage: bench/picstub_fuzz.sh [SECONDS]    (60 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
work=build/picstub-fuzz
mkdir -p "$work/corpus"

clang++ -std=c++20 -g -O1 -Wall -Wextra -Werror \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -Isrc src/picstub/picture.cpp tests/picstub/picture_fuzzer.cpp -o "$work/picture_fuzzer"

# First inputs: record at offset 265, true length, then a PCX file.
/usr/bin/python3 - "$work/corpus" <<'PY'
import io, os, random, sys
from PIL import Image
rng = random.Random(3)
for name, size in [('tiny', (7, 3)), ('narrow', (33, 40)), ('full', (320, 200))]:
    image = Image.new('P', size)
    image.putpalette([rng.randrange(256) for _ in range(768)])
    image.putdata([rng.choice((0, 1, 0xC0, 0xC1, 0xFF)) for _ in range(size[0] * size[1])])
    pcx = io.BytesIO()
    image.save(pcx, 'PCX')
    with open(os.path.join(sys.argv[1], 'corpus-' + name), 'wb') as f:
        f.write(bytes([15, 0, 0, 0, 0]) + pcx.getvalue())
PY

"$work/picture_fuzzer" -max_total_time="$seconds" -max_len=140000 -timeout=10 \
  -print_final_stats=1 "$work/corpus"
