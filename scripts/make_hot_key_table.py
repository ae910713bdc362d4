#!/usr/bin/env python3
"""Writes resources/hotkeys/HOTKEYTABLE.bin from scripts/hot_key_table.txt.

The table is 169 little-endian int32 hot-key values followed by the 169
int32 command ids they belong to, in the order of the text: by ascending
command id, a command's keys in the order they are listed (the first is the
one menus and hints show). A hot-key value holds the modifiers in its low
byte (1 Shift, 2 Alt, 4 Ctrl), the first stroke's virtual key in the second
byte and a two-stroke key's second stroke in the third.

Run from the source root: python3 scripts/make_hot_key_table.py
"""
import os
import struct
import sys

NAMES = {
    "Enter": 0x0D, "Tab": 0x09, "Delete": 0x2E, "Backspace": 0x08, "Insert": 0x2D,
    "Space": 0x20, "PageUp": 0x21, "PageDown": 0x22, "Left": 0x25, "Up": 0x26,
    "Right": 0x27, "Down": 0x28, "Clear": 0x0C, "VK_OEM_PLUS": 0xBB,
    "VK_OEM_COMMA": 0xBC, "VK_OEM_MINUS": 0xBD, "VK_OEM_PERIOD": 0xBE,
    "VK_OEM_4": 0xDB, "VK_OEM_6": 0xDD,
    "NumPad*": 0x6A, "NumPad+": 0x6B, "NumPad-": 0x6D, "NumPad/": 0x6F,
}


def key_code(name):
    if len(name) == 1 and (name.isdigit() or "A" <= name <= "Z"):
        return ord(name)
    if name.startswith("F") and name[1:].isdigit():
        return 0x6F + int(name[1:])
    if name.startswith("NumPad") and len(name) == 7 and name[6].isdigit():
        return 0x60 + int(name[6])
    if name.startswith("VK 0x"):
        return int(name[5:], 16)
    return NAMES[name]


def stroke(text):
    mods = 0
    prefixes = (("Ctrl+", 4), ("Shift+", 1), ("Alt+", 2))
    while True:
        for prefix, bit in prefixes:
            if text.startswith(prefix) and len(text) > len(prefix):
                mods |= bit
                text = text[len(prefix):]
                break
        else:
            return mods, key_code(text)


def hot_key(text):
    first, _, second = text.partition(", ")
    mods, vk = stroke(first)
    value = mods | vk << 8
    if second:
        smods, svk = stroke(second)
        if smods:
            sys.exit("a second stroke has no modifiers: " + text)
        value |= svk << 16
    return value


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    keys, ids = [], []
    with open(os.path.join(root, "scripts", "hot_key_table.txt"), encoding="utf-8") as source:
        for line in source:
            line = line.split(";", 1)[0].strip()
            if not line:
                continue
            command, _, body = line.partition("~")
            for text in body.split(" / "):
                keys.append(hot_key(text.strip()))
                ids.append(int(command))
    if ids != sorted(ids):
        sys.exit("the table is not sorted by command id")
    data = struct.pack("<%di" % len(keys), *keys) + struct.pack("<%di" % len(ids), *ids)
    out = os.path.join(root, "resources", "hotkeys", "HOTKEYTABLE.bin")
    with open(out, "wb") as target:
        target.write(data)
    print("%d keys, %d bytes" % (len(keys), len(data)))


if __name__ == "__main__":
    main()
