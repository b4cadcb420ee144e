#!/usr/bin/env python3
"""Draws the bundled button pictures (48 x 48 RGBA PNG) from simple shapes.

Run from the repository root: python3 tools/make_icons.py
The PNGs are committed; this script only needs re-running to change them.
"""
import math
import struct
import zlib
from pathlib import Path

SIZE = 48
SS = 4  # supersampling per axis


def png(path, pixels, size=None):
    size = size or SIZE
    raw = b"".join(b"\x00" + bytes(sum((list(p) for p in row), [])) for row in pixels)

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy or 1)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def in_poly(x, y, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


def ring(cx, cy, r, w):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= w / 2


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def line(ax, ay, bx, by, w):
    return lambda x, y: seg_dist(x, y, ax, ay, bx, by) <= w / 2


def poly(*pts):
    return lambda x, y: in_poly(x, y, pts)


def arc(cx, cy, r, w, a0, a1):
    def f(x, y):
        a = math.degrees(math.atan2(-(y - cy), x - cx)) % 360
        lo, hi = a0 % 360, a1 % 360
        ok = lo <= a <= hi if lo <= hi else (a >= lo or a <= hi)
        return ok and abs(math.hypot(x - cx, y - cy) - r) <= w / 2
    return f


def gear(cx, cy, r_in, r_out, teeth):
    def f(x, y):
        d = math.hypot(x - cx, y - cy)
        a = math.atan2(y - cy, x - cx)
        tooth = (math.cos(a * teeth) > 0.3)
        return d <= (r_out if tooth else r_in)
    return f


def render(layers, size=None, ss=None):
    size = size or SIZE
    SS = ss or globals()["SS"]
    out = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    x = px + (sx + 0.5) / SS
                    y = py + (sy + 0.5) / SS
                    col = None
                    for shape, c in layers:
                        if shape(x, y):
                            col = c
                    if col is not None:
                        a = col[3] if len(col) > 3 else 255
                        acc[0] += col[0] * a
                        acc[1] += col[1] * a
                        acc[2] += col[2] * a
                        acc[3] += a
            n = SS * SS
            a = acc[3] / n
            if acc[3] > 0:
                row.append((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(a)))
            else:
                row.append((0, 0, 0, 0))
        out.append(row)
    return out


BLUE = (40, 96, 160)
DARK = (60, 60, 60)
GREEN = (46, 139, 87)
RED = (200, 48, 48)
WHITE = (255, 255, 255)
PAPER = (250, 250, 244)
YELLOW = (232, 180, 60)
GREY = (120, 120, 120)

ICONS = {
    "new": [
        (poly((10, 4), (30, 4), (38, 12), (38, 44), (10, 44)), DARK),
        (poly((12, 6), (29, 6), (36, 13), (36, 42), (12, 42)), PAPER),
        (poly((29, 6), (29, 13), (36, 13)), (200, 200, 190)),
        (circle(34, 36, 10), GREEN),
        (rect(29, 34.5, 39, 37.5), WHITE),
        (rect(32.5, 31, 35.5, 41), WHITE),
    ],
    "open": [
        (poly((4, 12), (18, 12), (22, 16), (42, 16), (42, 40), (4, 40)), (190, 140, 40)),
        (poly((8, 22), (46, 22), (40, 40), (4, 40)), YELLOW),
    ],
    "communication": [
        (line(12, 14, 36, 14, 3), BLUE),
        (line(12, 14, 24, 36, 3), BLUE),
        (line(36, 14, 24, 36, 3), BLUE),
        (circle(12, 14, 7), BLUE), (circle(12, 14, 4), WHITE),
        (circle(36, 14, 7), BLUE), (circle(36, 14, 4), WHITE),
        (circle(24, 36, 7), GREEN), (circle(24, 36, 4), WHITE),
    ],
    "update": [
        (rect(8, 30, 40, 42), DARK), (rect(10, 32, 38, 40), (200, 210, 225)),
        (rect(20, 4, 28, 22), GREEN),
        (poly((12, 20), (36, 20), (24, 32)), GREEN),
    ],
    "info": [
        (circle(24, 24, 21), BLUE),
        (circle(24, 14, 3.5), WHITE),
        (rect(21, 20, 27, 36), WHITE),
    ],
    "options": [
        (gear(24, 24, 15, 20, 8), GREY),
        (circle(24, 24, 7), (248, 247, 237)),
    ],
    "close": [
        (circle(24, 24, 21), RED),
        (line(16, 16, 32, 32, 5), WHITE),
        (line(32, 16, 16, 32, 5), WHITE),
    ],
    "ok": [
        (line(10, 25, 20, 35, 6), GREEN),
        (line(20, 35, 38, 13, 6), GREEN),
    ],
    "cancel": [
        (line(12, 12, 36, 36, 6), RED),
        (line(36, 12, 12, 36, 6), RED),
    ],
    "next": [
        (rect(8, 20, 28, 28), BLUE),
        (poly((26, 10), (42, 24), (26, 38)), BLUE),
    ],
    "ping": [
        (circle(12, 36, 5), BLUE),
        (arc(12, 36, 13, 4, 0, 90), BLUE),
        (arc(12, 36, 22, 4, 0, 90), BLUE),
        (arc(12, 36, 31, 4, 5, 85), BLUE),
    ],
}

# The device picture of the information window: a repeater box with two
# antennas and its Ethernet port, 340 x 340.
DEVICE = [
    (line(110, 150, 80, 40, 10), DARK),
    (line(230, 150, 260, 40, 10), DARK),
    (circle(80, 40, 12), DARK),
    (circle(260, 40, 12), DARK),
    (poly((50, 140), (290, 140), (300, 150), (300, 290), (290, 300), (50, 300), (40, 290), (40, 150)), (70, 90, 120)),
    (rect(60, 160, 280, 280), (232, 236, 240)),
    (rect(80, 185, 200, 205), BLUE),
    (rect(80, 220, 160, 232), GREY),
    (rect(80, 244, 180, 256), GREY),
    (rect(215, 215, 265, 265), DARK),
    (rect(223, 223, 257, 250), (200, 200, 200)),
    (circle(240, 186, 8), GREEN),
    (ring(170, 95, 30, 8), (46, 139, 87)),
    (ring(170, 95, 55, 8), (46, 139, 87)),
    (rect(60, 60, 280, 130), None),
]

if __name__ == "__main__":
    out_dir = Path(__file__).resolve().parent.parent / "src" / "view" / "icons"
    out_dir.mkdir(parents=True, exist_ok=True)
    for name, layers in ICONS.items():
        png(out_dir / f"{name}.png", render(layers))
    png(out_dir / "device.png", render([l for l in DEVICE if l[1] is not None], 340, 2), 340)
    print("wrote", len(ICONS) + 1, "pictures to", out_dir)
