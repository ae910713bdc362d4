#!/usr/bin/env python3
"""Compiles the menu definitions (resources/menus/NAME.txt) into the binary
"_MENU" resources the program embeds (OUT/_menu/NAME.bin).

A definition is one item a line: the caption, "~" and the command id (no
"~": id 0, a sub-menu or a plain item), indented by spaces one level deeper
than its parent. Everything from ";" on is a comment. The binary form is a
length byte, the UTF-8 caption and the id as a little-endian int32 per
item; 254 opens the children of the item just written, 255 closes them.

A bad line stops the build with its file and line: an indentation that
matches no open level, children of no item, an empty or overlong caption,
an id that is no 32-bit integer, nesting deeper than 16 levels, an empty
definition, or not exactly the set of definitions the program names."""

import os
import sys

MAX_DEPTH = 16
NAMES = """AUTOCORRECT AUTOCORRECTRB AUTOCORRECTRW BLIST CASE CBANKCOLLECTS CBOARD CELLALIGN CLIPBRD COLORMODE
DBLDWRD DOCBAR DOCMAP DROPCAP EMAIL ENDNOTE FAVORITES FIELD FINDPANEL FMTPALEDIT FOOTENDNOTE FOOTNOTE HEADING
HELP HLINK HR HSCRLBAR HYPERBOX INDEX INSFILE INSPIC INSSECTBREAK INSTABLEITEM LNGHIST MAIN MSPLTWRD
MSPLTWRD_NOSUGG NEW NLIST NOSPELLCHECKER OPEN PASTEOPTIONS PIC PICLAYOUT PICQUAL RULER SAVEDOCAS SECTBREAK
SELECT SELINSTANCES SETTINGS SPACEBA SPLITSETTINGS STATBAR STATBAR_SPLCHCK STATBAR_WRITINGDATA SYMBOL TABLE
TABLESELECT TBAR TBAROPT TOC TXTFMT VRULER VSCRLBAR WEB""".split()


class MenuError(Exception):
    pass


def compile_text(text):
    out = bytearray()
    indents = []
    for number, raw in enumerate(text.split("\n"), 1):
        line = raw.split(";", 1)[0].rstrip("\r\n")
        if not line.strip(" \t"):
            continue
        indent = len(line) - len(line.lstrip(" "))
        if not indents:
            if indent != 0:
                raise MenuError(number, "the first item is indented")
            indents.append(0)
        elif indent > indents[-1]:
            if len(indents) >= MAX_DEPTH:
                raise MenuError(number, "nested too deep")
            out.append(254)
            indents.append(indent)
        else:
            while indent < indents[-1]:
                indents.pop()
                out.append(255)
            if not indents or indent != indents[-1]:
                raise MenuError(number, "the indentation matches no open level")
        rest = line[indent:]
        caption, ident = rest, 0
        if "~" in rest:
            caption, number_text = rest.split("~", 1)
            number_text = number_text.strip(" \t")
            if number_text.startswith("+"):
                number_text = number_text[1:]
            try:
                if not number_text or not number_text.lstrip("-").isdigit():
                    raise ValueError
                ident = int(number_text)
            except ValueError:
                raise MenuError(number, "the id is not a number")
            if not -(2**31) <= ident < 2**31:
                raise MenuError(number, "the id is out of range")
        data = caption.encode("utf-8")
        if not data or len(data) > 253:
            raise MenuError(number, "the caption is empty or longer than 253 bytes")
        out.append(len(data))
        out += data
        out += (ident & 0xFFFFFFFF).to_bytes(4, "little")
    if not out:
        raise MenuError(0, "the definition is empty")
    while len(indents) > 1:
        indents.pop()
        out.append(255)
    return bytes(out)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: compile_menus.py SOURCE_FOLDER OUT_FOLDER")
    source, out = sys.argv[1], sys.argv[2]
    found = sorted(f[:-4] for f in os.listdir(source) if f.endswith(".txt"))
    if found != sorted(NAMES):
        missing = sorted(set(NAMES) - set(found))
        extra = sorted(set(found) - set(NAMES))
        sys.exit(f"menu definitions: missing {missing}, unknown {extra}")
    os.makedirs(os.path.join(out, "_menu"), exist_ok=True)
    for name in found:
        path = os.path.join(source, name + ".txt")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        try:
            data = compile_text(text)
        except MenuError as e:
            sys.exit(f"{path}:{e.args[0]}: {e.args[1]}")
        target = os.path.join(out, "_menu", name + ".bin")
        old = None
        if os.path.exists(target):
            with open(target, "rb") as f:
                old = f.read()
        if old != data:
            with open(target, "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
