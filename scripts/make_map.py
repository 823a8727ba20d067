#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
"""Writes the file list of docs/map.md from each file's opening comment; --check says whether it is stale."""
# The map's text above its file list is written by hand and kept, except the
# "May include:" line of each folder's section, which is the layers test's
# table (tests/scripts/layers_test.sh). A header and its implementation share
# one line; a file's line is the first sentence of its opening comment, after
# the licence lines every file starts with (a manual page's NAME line, a
# notice's Comment field, a Markdown file's title).
# usage: make_map.py [--check]    (--check: exit 1, and say what differs, when stale)
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
MAP = ROOT / "docs" / "map.md"
LAYERS = ROOT / "tests" / "scripts" / "layers_test.sh"
FILE_LIST = "## Every file"
LICENCE_LINES = ("SPDX-License-Identifier:", "Copyright (c)")
COMMENT = {".h": "//", ".cpp": "//", ".js": "//", ".sh": "#", ".py": "#", ".cmake": "#",
           ".txt": "#", ".txo": "@c", ".c": "/*", ".css": "/*", ".1": '.\\"'}
# Shell-style files whose names say nothing of their language.
HASH_FILES = {".gitignore", ".clang-format", "run", "lintian-overrides"}
# A sentence ends at a full stop before a blank or the end, not in these.
ABBREVIATIONS = ("e.g.", "i.e.", "etc.")


def comment_prefix(path: pathlib.Path):
    if path.name in HASH_FILES or path.parent.name == "completion":
        return "#"
    suffix = path.suffixes[-2] if path.suffix == ".in" and len(path.suffixes) > 1 else path.suffix
    return COMMENT.get(suffix)


def first_sentence(text: str) -> str:
    for m in re.finditer(r"\.(?=\s|$)", text):
        if not text[: m.end()].endswith(ABBREVIATIONS):
            return text[: m.end()]
    return text


def opening_comment(path: pathlib.Path, prefix: str) -> str:
    """The opening comment's words after the licence lines, up to its first paragraph's end."""
    words = []
    for line in path.read_text(errors="replace").splitlines():
        text = line.strip()
        if text.startswith("#!") or (not text and not words):
            continue
        if prefix == "#" and text.startswith('"""'):  # a docstring's first paragraph
            docstring = path.read_text(errors="replace").split('"""')[1]
            return " ".join(docstring.split("\n\n")[0].split())
        if not text.startswith(prefix) or text.startswith("#include"):
            break
        body = text[len(prefix):].removesuffix("*/").strip()
        if body.startswith(LICENCE_LINES):
            continue
        if not body:
            if words:
                break
            continue
        words.append(body)
    return " ".join(words)


def summary(path: pathlib.Path) -> str:
    text = path.read_text(errors="replace")
    if path.suffix == ".md":  # the title, or the first sentence under a title of one word
        title = re.search(r"^# (.+)\n\n((?:.+\n)+)", text, re.M)
        if not title:
            return ""
        if " " in title.group(1):
            return title.group(1) + "."
        return first_sentence(" ".join(title.group(2).split()))
    if path.suffix == ".1":
        name = re.search(r"^\.SH NAME\n(.+)$", text, re.M)
        if name:
            return name.group(1).replace("\\-", "-").split(" - ", 1)[-1].capitalize() + "."
    if path.parent.name == "notices":  # the Comment field, with its continuation lines
        comment = re.search(r"^Comment: (.+(?:\n .+)*)", text, re.M)
        return first_sentence(" ".join(comment.group(1).split())) if comment else ""
    prefix = comment_prefix(path)
    return first_sentence(opening_comment(path, prefix)) if prefix else ""


def tracked_files() -> list:
    listed = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard"],
                            cwd=ROOT, capture_output=True, text=True, check=True).stdout
    return sorted({name for name in listed.split() if (ROOT / name).is_file()})


def file_lines(files: list) -> list:
    present = set(files)
    lines = []
    for name in files:
        if name == "docs/map.md":
            continue
        path = ROOT / name
        header = path.with_suffix(".h").relative_to(ROOT).as_posix()
        if path.suffix == ".cpp" and header in present and not summary(path):
            continue  # on its header's line
        text = summary(path)
        shown = f"`{name}`"
        source = path.with_suffix(".cpp").relative_to(ROOT).as_posix()
        if path.suffix == ".h" and source in present and not summary(ROOT / source):
            shown += f", `{path.with_suffix('.cpp').name}`"
        lines.append(f"- {shown}" + (f": {text}" if text else ""))
    return lines


def layers() -> dict:
    """Folder of src/ -> the folders it may include, from the layers test's table."""
    table = re.search(r"declare -A allowed=\((.*?)\n\)", LAYERS.read_text(), re.S).group(1)
    return {m.group(1): m.group(2).split() for m in re.finditer(r'\[(\w+)\]="([^"]*)"', table)}


def kept_text(current: str) -> str:
    """The hand-written part, with each folder's "May include:" line from the layers."""
    allowed = layers()
    head = current.split(f"\n{FILE_LIST}\n", 1)[0]
    out, folder = [], None
    for line in head.splitlines():
        heading = re.match(r"^### `src/(\w+)/`", line)
        if heading:
            folder = heading.group(1)
        elif line.startswith("#"):
            folder = None
        if line.startswith("May include:") and folder in allowed:
            others = [f"`{d}/`" for d in allowed[folder] if d != folder]
            line = "May include: " + (", ".join(others) if others else "nothing of the others") + "."
        out.append(line)
    return "\n".join(out)


def main() -> int:
    check = "--check" in sys.argv[1:]
    current = MAP.read_text() if MAP.exists() else f"# Map of the tree\n\n{FILE_LIST}\n"
    try:
        files = tracked_files()
    except (OSError, subprocess.CalledProcessError):
        print("make_map: not a git checkout, so the files cannot be listed", file=sys.stderr)
        return 77  # the test's "skipped"
    wanted = (kept_text(current) + f"\n{FILE_LIST}\n\n" +
              "One line per file, from its opening comment (scripts/make_map.py writes it).\n\n" +
              "\n".join(file_lines(files)) + "\n")
    if not check:
        MAP.write_text(wanted)
        return 0
    if wanted == current:
        return 0
    old, new = set(current.splitlines()), set(wanted.splitlines())
    print("docs/map.md is stale: run python3 scripts/make_map.py")
    for line in sorted(new - old):
        print("  missing: " + line)
    for line in sorted(old - new):
        print("  gone:    " + line)
    return 1


if __name__ == "__main__":
    sys.exit(main())
