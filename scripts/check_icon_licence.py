#!/usr/bin/env python3
"""Checks the licences of the icon theme that the toolbar pictures are
drawn from: every licence that the Debian copyright file names (its
"License:" fields, each an expression of names joined by "or", "and" and
commas) must be on the allow-list of free licences that permit
redistribution and modification. Exits 1, naming the others, when one is
not; the build stops then."""

import re
import sys

ALLOWED = {
    "LGPL-3", "LGPL-3+", "LGPL-2.1", "LGPL-2.1+", "GPL-2", "GPL-2+", "GPL-3", "GPL-3+", "GPL-unspecified",
    "CC-BY-3.0", "CC-BY-3.0-US", "CC-BY-4.0", "CC-BY-SA-2.0-IT", "CC-BY-SA-3.0", "CC-BY-SA-3.0-US",
    "CC-BY-SA-3.0-Unported", "CC-BY-SA-4.0", "CC0-1.0", "GFDL-1.2+", "GFDL-1.3+", "public-domain",
}


def licences(text):
    names = []
    for line in text.splitlines():
        match = re.match(r"^License:\s*(.+)$", line)
        if not match:
            continue
        for name in re.split(r",|\s+or\s+|\s+and\s+", match.group(1)):
            name = name.strip()
            if name:
                names.append(name)
    return names


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_icon_licence.py COPYRIGHT_FILE")
    try:
        with open(sys.argv[1], encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        sys.exit(f"icon theme licence: cannot read {sys.argv[1]}: {e}")
    found = licences(text)
    if not found:
        sys.exit(f"icon theme licence: {sys.argv[1]} names no licence")
    refused = sorted(set(found) - ALLOWED)
    if refused:
        sys.exit(f"icon theme licence: not on the allow-list: {', '.join(refused)}")


if __name__ == "__main__":
    main()
