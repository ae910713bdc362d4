#!/usr/bin/env python3
"""Checks the menu compiler on a table of definitions: bad lines are
refused with their line number, sound ones give the expected bytes."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import compile_menus  # noqa: E402

BAD = [
    ("  File~100", 1, "indented"),
    ("File\n    Open~120\n  Close~140", 3, "matches no open level"),
    ("File~abc", 1, "not a number"),
    ("File~1e3", 1, "not a number"),
    ("File~4294967296", 1, "out of range"),
    ("~100", 1, "empty"),
    ("x" * 254 + "~1", 1, "longer than 253"),
    ("\n".join(" " * i + "L~1" for i in range(17)), 17, "too deep"),
    ("; only a comment\n\n", 0, "empty"),
]

failures = 0
for text, line, words in BAD:
    try:
        compile_menus.compile_text(text)
        print(f"accepted: {text[:40]!r}")
        failures += 1
    except compile_menus.MenuError as e:
        if e.args[0] != line or words not in e.args[1]:
            print(f"{text[:40]!r}: got line {e.args[0]} {e.args[1]!r}, wanted line {line} {words!r}")
            failures += 1

# A sub-menu, a separator ("-", id 0), a negative id and a comment.
good = compile_menus.compile_text("; the file menu\nFile\n  Open~120\n  -\n  Recent~-1\nEdit~+3000")
want = (bytes([4]) + b"File" + (0).to_bytes(4, "little") + bytes([254]) + bytes([4]) + b"Open" +
        (120).to_bytes(4, "little") + bytes([1]) + b"-" + (0).to_bytes(4, "little") + bytes([6]) + b"Recent" +
        (0xFFFFFFFF).to_bytes(4, "little") + bytes([255]) + bytes([4]) + b"Edit" + (3000).to_bytes(4, "little"))
if good != want:
    print(f"compiled {good!r}, wanted {want!r}")
    failures += 1

sys.exit(1 if failures else 0)
