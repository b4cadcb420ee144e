#!/usr/bin/env python3
"""Draws the language flags shipped in languages/ as 48 x 48 24-bit BMP files.

The options dialog draws a flag with the colour of its bottom-left pixel as the
transparent colour, so each flag is a 40 x 28 rectangle centred on magenta.
The flags are plain geometric stand-ins drawn here, not copied pictures.

Usage: tools/make_flags.py [output folder]   (default: languages/)
"""

import struct
import sys
from pathlib import Path

SIZE = 48
FLAG_W, FLAG_H = 40, 28
LEFT = (SIZE - FLAG_W) // 2
TOP = (SIZE - FLAG_H) // 2

MAGENTA = (255, 0, 255)
BORDER = (96, 96, 96)
WHITE = (255, 255, 255)


def split(length, parts):
    """Band sizes that add up to `length`, the spare pixels in the middle."""
    base = [length // sum(parts) * p for p in parts]
    spare = length - sum(base)
    base[len(base) // 2] += spare
    return base


def vertical_bands(colours, parts=None):
    widths = split(FLAG_W, parts or [1] * len(colours))

    def colour(x, _y):
        for w, c in zip(widths, colours):
            if x < w:
                return c
            x -= w
        return colours[-1]

    return colour


def horizontal_bands(colours, parts=None):
    heights = split(FLAG_H, parts or [1] * len(colours))

    def colour(_x, y):
        for h, c in zip(heights, colours):
            if y < h:
                return c
            y -= h
        return colours[-1]

    return colour


def centred_cross(background, cross, thickness):
    def colour(x, y):
        cx0 = (FLAG_W - thickness) // 2
        cy0 = (FLAG_H - thickness) // 2
        if cx0 <= x < cx0 + thickness or cy0 <= y < cy0 + thickness:
            return cross
        return background

    return colour


FLAGS = {
    "Italiano": vertical_bands([(0, 146, 70), WHITE, (206, 43, 55)]),
    "Français": vertical_bands([(0, 35, 149), WHITE, (237, 41, 57)]),
    "Deutsch": horizontal_bands([(0, 0, 0), (221, 0, 0), (255, 206, 0)]),
    "Español": horizontal_bands([(170, 21, 27), (241, 191, 0), (170, 21, 27)], [1, 2, 1]),
    "English": centred_cross(WHITE, (206, 17, 38), 6),
    # Shown for a language without a flag of its own: a plain grey flag.
    "DefaultFlag": horizontal_bands([(176, 176, 176)]),
}


def picture(flag_colour):
    """Rows of (r, g, b), top row first."""
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            fx, fy = x - LEFT, y - TOP
            if not (0 <= fx < FLAG_W and 0 <= fy < FLAG_H):
                row.append(MAGENTA)
            elif fx in (0, FLAG_W - 1) or fy in (0, FLAG_H - 1):
                # A thin edge keeps white flags visible on the light window.
                row.append(BORDER)
            else:
                row.append(flag_colour(fx, fy))
        rows.append(row)
    return rows


def bmp_bytes(rows):
    width, height = len(rows[0]), len(rows)
    stride = (width * 3 + 3) // 4 * 4
    pixels = bytearray()
    for row in reversed(rows):  # BMP stores the bottom row first
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += bytes(stride - len(line))
        pixels += line
    header_size = 14 + 40
    file_header = struct.pack("<2sIHHI", b"BM", header_size + len(pixels), 0, 0, header_size)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels),
                              2835, 2835, 0, 0)
    return file_header + info_header + bytes(pixels)


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "languages"
    out.mkdir(parents=True, exist_ok=True)
    for name, colour in FLAGS.items():
        (out / f"{name}.bmp").write_bytes(bmp_bytes(picture(colour)))


if __name__ == "__main__":
    main()
