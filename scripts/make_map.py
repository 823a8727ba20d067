#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
"""Writes docs/map.md: one line per tracked file, from its first comment line."""
import pathlib
import subprocess

ROOT = pathlib.Path(__file__).resolve().parent.parent
# The licence lines every file opens with say nothing of the file.
LICENCE_LINES = ("SPDX-License-Identifier:", "Copyright (c)")
COMMENT = {".h": "//", ".cpp": "//", ".sh": "#", ".py": "#", ".cmake": "#", ".txt": "#", ".txo": "@c", ".c": "/*", ".css": "/*", ".1": '.\\"'}


def summary(path: pathlib.Path) -> str:
    prefix = COMMENT.get(path.suffix)
    if path.name == "run" or path.parent.name == "completion":  # shell files without a suffix
        prefix = "#"
    if prefix is None:
        return ""
    words = []
    for line in path.read_text(errors="replace").splitlines():
        text = line.strip()
        if text.startswith("#!") or (not text and not words):
            continue
        if prefix == "#" and text.startswith('"""'):
            return text.strip('"').strip()
        if not text.startswith(prefix) or text.startswith("#include"):
            break
        if text[len(prefix):].strip().startswith(LICENCE_LINES):
            continue
        words.append(text[len(prefix):].removesuffix("*/").strip())
        if words[-1].endswith(".") or len(words) == 3:
            break
    return " ".join(words)


def describe(path: pathlib.Path) -> str:
    text = summary(path)
    if not text and path.suffix == ".cpp" and path.with_suffix(".h").exists():
        text = "implementation of " + path.with_suffix(".h").name
    return text


def main() -> None:
    files = subprocess.run(["git", "ls-files"], cwd=ROOT, capture_output=True, text=True,
                           check=True).stdout.split()
    lines = ["# Map of the tree", "", "One line per file (from its opening comment).", ""]
    for name in sorted(files):
        if name.startswith("docs/map.md"):
            continue
        text = describe(ROOT / name)
        lines.append(f"- `{name}`" + (f": {text}" if text else ""))
    (ROOT / "docs" / "map.md").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
