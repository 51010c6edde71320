#!/usr/bin/env python3
"""Draws the product mark (a light speech bubble on a violet rounded square) as a PNG.

Usage: make_favicon.py OUTPUT.png [SIZE]

Uses only the standard library: shapes are sampled on a finer grid for smooth edges and the
image is written as an 8-bit RGBA PNG with zlib.
"""
import struct
import sys
import zlib

SUPERSAMPLE = 4
VIOLET_TOP = (0x9d, 0x74, 0xf8)
VIOLET_BOTTOM = (0x6d, 0x3b, 0xe0)
BUBBLE = (0xe6, 0xe8, 0xee)
DOT = (0x7c, 0x4d, 0xec)


def inside_rounded_rect(x, y, left, top, right, bottom, radius):
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius**2


def inside_triangle(x, y, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    negative = d1 < 0 or d2 < 0 or d3 < 0
    positive = d1 > 0 or d2 > 0 or d3 > 0
    return not (negative and positive)


def colour_at(u, v):
    """Colour (r, g, b, a) of the mark at unit coordinates u, v in [0, 1)."""
    if not inside_rounded_rect(u, v, 0.0, 0.0, 1.0, 1.0, 0.22):
        return (0, 0, 0, 0)
    for centre in (0.34, 0.5, 0.66):
        if (u - centre) ** 2 + (v - 0.45) ** 2 <= 0.055**2:
            return DOT + (255,)
    in_bubble = inside_rounded_rect(u, v, 0.18, 0.24, 0.82, 0.66, 0.14) or inside_triangle(
        u, v, (0.30, 0.62), (0.46, 0.62), (0.28, 0.80)
    )
    if in_bubble:
        return BUBBLE + (255,)
    top, bottom = VIOLET_TOP, VIOLET_BOTTOM
    return tuple(round(t + (b - t) * v) for t, b in zip(top, bottom)) + (255,)


def render(size):
    rows = []
    n = SUPERSAMPLE
    for py in range(size):
        row = bytearray([0])  # filter type: none
        for px in range(size):
            total = [0, 0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = colour_at((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    total[0] += r * a
                    total[1] += g * a
                    total[2] += b * a
                    total[3] += a
            alpha = total[3]
            if alpha == 0:
                row += bytes(4)
            else:
                row += bytes([round(total[0] / alpha), round(total[1] / alpha),
                              round(total[2] / alpha), round(alpha / (n * n))])
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(size):
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(render(size), 9)) + chunk(b"IEND", b""))


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write("usage: make_favicon.py OUTPUT.png [SIZE]\n")
        return 2
    size = int(argv[2]) if len(argv) == 3 else 32
    with open(argv[1], "wb") as out:
        out.write(png(size))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
