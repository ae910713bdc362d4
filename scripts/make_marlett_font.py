#!/usr/bin/env python3
"""Writes the program's own "Marlett" face: a small TrueType font whose
glyphs are the marks that menus, frame controls and scroll bars draw as
text: "a" check mark, "8" sub-menu arrow, "3" to "6" arrows left, right, up
and down, "i" small round mark, "h" bullet, "r" close, "0" minimise, "1"
maximise, "2" restore, "s" help.

Usage: make_marlett_font.py OUTPUT_FOLDER   (writes OUTPUT_FOLDER/fonts/marlett.ttf)

Each glyph fills a square character cell, 1000 units wide and high (800
above the base line, 200 below), so a character drawn centred in a box at
the box's height fills it as the shapes of the window layer do."""

import math
import os
import struct
import sys

EM = 1000
ASCENT = 800
DESCENT = 200

# Shapes in the unit square of the cell, y downwards. A contour that runs
# back inside itself leaves a hole.
POLYGONS = {
    "a": [[(0.16, 0.50), (0.40, 0.72), (0.84, 0.26), (0.84, 0.44), (0.40, 0.88), (0.16, 0.66)]],  # check mark
    "8": [[(0.36, 0.22), (0.66, 0.50), (0.36, 0.78)]],  # sub-menu arrow
    "3": [[(0.64, 0.22), (0.34, 0.50), (0.64, 0.78)]],  # left
    "4": [[(0.36, 0.22), (0.66, 0.50), (0.36, 0.78)]],  # right
    "5": [[(0.22, 0.64), (0.50, 0.34), (0.78, 0.64)]],  # up
    "6": [[(0.22, 0.36), (0.50, 0.66), (0.78, 0.36)]],  # down
    "r": [[(0.20, 0.28), (0.28, 0.20), (0.50, 0.42), (0.72, 0.20), (0.80, 0.28), (0.58, 0.50), (0.80, 0.72),
           (0.72, 0.80), (0.50, 0.58), (0.28, 0.80), (0.20, 0.72), (0.42, 0.50)]],  # close
    "0": [[(0.22, 0.70), (0.70, 0.70), (0.70, 0.82), (0.22, 0.82)]],  # minimise
    "1": [[(0.18, 0.18), (0.82, 0.18), (0.82, 0.82), (0.18, 0.82), (0.18, 0.34), (0.26, 0.34), (0.26, 0.74),
           (0.74, 0.74), (0.74, 0.34), (0.18, 0.34)]],  # maximise
    "2": [[(0.36, 0.14), (0.86, 0.14), (0.86, 0.60), (0.74, 0.60), (0.74, 0.28), (0.36, 0.28)],
          [(0.14, 0.38), (0.64, 0.38), (0.64, 0.86), (0.14, 0.86), (0.14, 0.52), (0.22, 0.52), (0.22, 0.78),
           (0.56, 0.78), (0.56, 0.52), (0.14, 0.52)]],  # restore: two windows
    "s": [[(0.30, 0.30), (0.50, 0.14), (0.70, 0.30), (0.56, 0.50), (0.56, 0.62), (0.44, 0.62), (0.44, 0.46),
           (0.58, 0.32), (0.50, 0.24), (0.40, 0.34)]],  # help: the hook, the dot below
}
# Round marks: centre and radius in cell units.
DOTS = {
    "i": [(0.5, 0.5, 0.2)],  # small round mark
    "h": [(0.5, 0.5, 0.16)],  # bullet
    "s": [(0.5, 5 / 6, 0.06)],  # the help mark's dot
}


def dot(cx, cy, radius, steps=32):
    return [(cx + radius * math.cos(2 * math.pi * k / steps), cy - radius * math.sin(2 * math.pi * k / steps))
            for k in range(steps)]


def to_units(contours):
    out = []
    for contour in contours:
        points = [(round(x * EM), round(ASCENT - y * EM)) for x, y in contour]
        # TrueType wants outer contours clockwise (y up): positive signed area
        # in y-down terms is clockwise on screen, so reverse when needed.
        area = sum(points[i][0] * points[(i + 1) % len(points)][1] - points[(i + 1) % len(points)][0] * points[i][1]
                   for i in range(len(points)))
        if area > 0:
            points.reverse()
        out.append(points)
    return out


def glyph_data(contours):
    if not contours:
        return b""
    xs = [x for c in contours for x, _ in c]
    ys = [y for c in contours for _, y in c]
    data = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for c in contours:
        end += len(c)
        data += struct.pack(">H", end)
    data += struct.pack(">H", 0)  # no instructions
    points = [p for c in contours for p in c]
    data += bytes([0x01] * len(points))  # every point on the curve, long coordinates
    last = 0
    for x, _ in points:
        data += struct.pack(">h", x - last)
        last = x
    last = 0
    for _, y in points:
        data += struct.pack(">h", y - last)
        last = y
    return data


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def cmap_table(char_to_glyph):
    codes = sorted(char_to_glyph)
    segments = [(c, c, (char_to_glyph[c] - c) & 0xFFFF) for c in codes] + [(0xFFFF, 0xFFFF, 1)]
    n = len(segments)
    search = 2 * 2 ** int(math.log2(n))
    sub = struct.pack(">HHHHHHH", 4, 0, 0, 2 * n, search, int(math.log2(search // 2)), 2 * n - search)
    sub += b"".join(struct.pack(">H", e) for _, e, _ in segments) + struct.pack(">H", 0)
    sub += b"".join(struct.pack(">H", s) for s, _, _ in segments)
    sub += b"".join(struct.pack(">H", d) for _, _, d in segments)
    sub += b"".join(struct.pack(">H", 0) for _ in segments)
    sub = sub[:2] + struct.pack(">H", len(sub)) + sub[4:]
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub


def name_table(names):
    records, strings = b"", b""
    for name_id, text in names:
        encoded = text.encode("utf-16-be")
        records += struct.pack(">HHHHHH", 3, 1, 0x409, name_id, len(encoded), len(strings))
        strings += encoded
    return struct.pack(">HHH", 0, len(names), 6 + 12 * len(names)) + records + strings


def build():
    chars = sorted(set(POLYGONS) | set(DOTS))
    glyphs = [[], []]  # .notdef and space: empty
    char_to_glyph = {0x20: 1}
    for ch in chars:
        char_to_glyph[ord(ch)] = len(glyphs)
        glyphs.append(to_units(POLYGONS.get(ch, []) + [dot(*d) for d in DOTS.get(ch, [])]))
    datas = [glyph_data(g) for g in glyphs]
    glyf, loca = b"", []
    for d in datas:
        loca.append(len(glyf) // 2)
        glyf += d + b"\0" * (-len(d) % 4)
    loca.append(len(glyf) // 2)
    points = [p for g in glyphs for c in g for p in c]
    x_min = min(x for x, _ in points)
    x_max = max(x for x, _ in points)
    y_min = min(y for _, y in points)
    y_max = max(y for _, y in points)
    max_points = max(sum(len(c) for c in g) for g in glyphs)
    max_contours = max(len(g) for g in glyphs)
    n = len(glyphs)
    lsb = [min((x for c in g for x, _ in c), default=0) for g in glyphs]
    rsb = [EM - max((x for c in g for x, _ in c), default=0) for g in glyphs]

    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, EM, 0, 0, x_min, y_min,
                       x_max, y_max, 0, 6, 2, 0, 0)
    hhea = struct.pack(">Ihhh" + "H" + "hhh" + "hhh" + "hhhh" + "h" + "H", 0x00010000, ASCENT, -DESCENT, 0, EM,
                       min(lsb), min(rsb), x_max, 1, 0, 0, 0, 0, 0, 0, 0, n)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, n, max_points, max_contours, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    hmtx = b"".join(struct.pack(">Hh", EM, lsb[i]) for i in range(n))
    os2 = struct.pack(">HhHHH" + "hhhhhhhh" + "hh" + "h" + "10s" + "IIII" + "4s" + "HHH" + "hhh" + "HH" + "II" +
                      "hhHHH", 4, EM, 400, 5, 0, 650, 700, 0, 140, 650, 700, 0, 480, 50, 250, 0,
                      bytes([5, 0, 0, 0, 0, 0, 0, 0, 0, 0]), 0, 0, 0, 0, b"VLX ", 0x40, 0x20,
                      max(char_to_glyph), ASCENT, -DESCENT, 0, ASCENT, DESCENT, 1, 0, 0, 0, 0, 0x20, 1)
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)
    name = name_table([(1, "Marlett"), (2, "Regular"), (3, "Vellumix Marlett"), (4, "Marlett"), (5, "Version 1.0"),
                       (6, "Marlett")])
    tables = {
        b"OS/2": os2,
        b"cmap": cmap_table(char_to_glyph),
        b"glyf": glyf,
        b"head": head,
        b"hhea": hhea,
        b"hmtx": hmtx,
        b"loca": b"".join(struct.pack(">H", o) for o in loca),
        b"maxp": maxp,
        b"name": name,
        b"post": post,
    }
    tags = sorted(tables)
    count = len(tags)
    search = 16 * 2 ** int(math.log2(count))
    font = struct.pack(">IHHHH", 0x00010000, count, search, int(math.log2(search // 16)), count * 16 - search)
    offset = 12 + 16 * count
    directory, body = b"", b""
    head_at = 0
    for tag in tags:
        data = tables[tag]
        if tag == b"head":
            head_at = offset
        directory += struct.pack(">4sIII", tag, checksum(data), offset, len(data))
        padded = data + b"\0" * (-len(data) % 4)
        body += padded
        offset += len(padded)
    font += directory + body
    adjustment = (0xB1B0AFBA - checksum(font)) & 0xFFFFFFFF
    return font[:head_at + 8] + struct.pack(">I", adjustment) + font[head_at + 12:]


def main():
    folder = os.path.join(sys.argv[1], "fonts")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "marlett.ttf")
    data = build()
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
