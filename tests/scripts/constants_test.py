#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 the PAGIRANT authors
"""Each constant of the document's format, of the script commands and of the mouse is defined once."""
# A constant of those headers (the owners) is defined again when another file
# of src/ or bench/ gives its value, spelled out, to a constant of its name or
# to one whose name shares a word with it (kTextPage = 'T' beside
# kTextChapter = 'T', kColourCode = 0x0D); a chapter kind compared with a bare
# letter is one too. A constant made from the owner's (kTextPage =
# DocFormat::kTextChapter) reads it. Lists every such definition.
# usage: constants_test.py SOURCE-DIR
import pathlib
import re
import sys

OWNERS = ("src/document/format.h", "src/document/script_commands.h",
          "src/platform/mouse_driver.h", "src/console/souris.h")
# Words too common in names to tie two constants together.
COMMON = {"Size", "Length", "Room", "Max", "Min", "Most", "Least", "First", "Last", "Count",
          "Code", "Mark", "Char", "Byte", "Bytes", "Value", "No", "Number", "Default", "All",
          "Any", "On", "Off", "Of", "To", "In", "At"}

DECLARATION = re.compile(r"\bconstexpr\b([^;(){}]*?);", re.S)
# An owner's constants are those of its namespace, not the locals of its functions.
OWNED = re.compile(r"^inline constexpr\b([^;(){}]*?);", re.S | re.M)
DECLARATOR = re.compile(r"\b(k[A-Z]\w*)\s*(?:=\s*([^,;]+?)\s*(?=,\s*k[A-Z]|$)|\{([^}]*)\})", re.S)
CAST = re.compile(r"^static_cast<[^>]+>\((.*)\)$")
BARE_KIND = re.compile(r"\bkind\s*[!=]=\s*'.'|\bkind\s*=\s*'.'")


def literal(text: str):
    """The value a literal spells (a number, a character's code or a string), else None."""
    text = text.strip()
    while (m := CAST.match(text)) is not None:
        text = m.group(1).strip()
    if re.fullmatch(r"'(\\x[0-9A-Fa-f]{2}|\\.|[^\\'])'", text):
        body = text[1:-1]
        if body.startswith("\\x"):
            return int(body[2:], 16)
        return ord(body[-1]) if not body.startswith("\\") or len(body) == 2 else None
    if re.fullmatch(r"0[xX][0-9A-Fa-f]+[uU]?", text):
        return int(text.rstrip("uU"), 16)
    if re.fullmatch(r"[0-9]+[uU]?", text):
        return int(text.rstrip("uU"))
    if re.fullmatch(r'"[^"\\]*"', text):
        return text
    return None


def telling(value: str) -> bool:
    """Whether a value is rare enough to tie two constants: a character, a text, a number
    written in hex or from 16 on (small decimal numbers are everywhere)."""
    spelled = literal(value)
    return isinstance(spelled, str) or "'" in value or "0x" in value.lower() or spelled >= 16


def words(name: str) -> set:
    return set(re.findall(r"[A-Z][a-z]+|[A-Z]+(?![a-z])", name[1:])) - COMMON


def constants(text: str, declaration_form=DECLARATION):
    """(name, value text) of every constexpr constant a file defines."""
    for declaration in declaration_form.finditer(text):
        for m in DECLARATOR.finditer(declaration.group(1)):
            yield m.group(1), (m.group(2) if m.group(2) is not None else m.group(3) or "")


def main() -> int:
    root = pathlib.Path(sys.argv[1])
    owned = {}  # name -> (owner, value)
    for owner in OWNERS:
        for name, value in constants((root / owner).read_text(), OWNED):
            owned[name] = (owner, literal(value))
    faults = []
    files = sorted(p for d in ("src", "bench") for p in (root / d).rglob("*")
                   if p.suffix in (".h", ".cpp"))
    for path in files:
        relative = path.relative_to(root).as_posix()
        if relative in OWNERS:
            continue
        text = path.read_text(errors="replace")
        for name, value in constants(text):
            spelled = literal(value)
            if spelled is None:
                continue  # made from other constants: read, not defined again
            for owner_name, (owner, owner_value) in owned.items():
                if spelled == owner_value and (name == owner_name or
                                               (telling(value) and words(name) & words(owner_name))):
                    faults.append(f"{relative}: {name} = {value.strip()} defines again "
                                  f"{owner_name} of {owner}")
        for number, line in enumerate(text.splitlines(), 1):
            if BARE_KIND.search(line):
                faults.append(f"{relative}:{number}: a chapter kind as a bare letter "
                              f"(DocFormat names them): {line.strip()}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
