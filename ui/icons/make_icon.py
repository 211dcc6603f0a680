#!/usr/bin/env python3
"""Draws the program's window icon (a cog over a blue rounded square) into icon_1.png.

Run once after changing the drawing; the PNG is kept in the repository.
"""
import math
import struct
import sys
import zlib

SIZE = 64
SAMPLES = 4  # supersampling per axis


def inside_rounded_square(x, y):
    m, r = 2.0, 12.0
    lo, hi = m + r, SIZE - m - r
    cx = min(max(x, lo), hi)
    cy = min(max(y, lo), hi)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and m <= x <= SIZE - m and m <= y <= SIZE - m


def inside_cog(x, y):
    c = SIZE / 2.0
    dx, dy = x - c, y - c
    d = math.hypot(dx, dy)
    a = math.atan2(dy, dx)
    teeth = 8
    phase = (a * teeth / (2 * math.pi)) % 1.0
    outer = 22.0 if 0.25 < phase < 0.75 else 17.0
    return 7.0 <= d <= outer


def pixel(px, py):
    bg = cog = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES
            y = py + (sy + 0.5) / SAMPLES
            if inside_rounded_square(x, y):
                bg += 1
                if inside_cog(x, y):
                    cog += 1
    n = SAMPLES * SAMPLES
    if bg == 0:
        return (0, 0, 0, 0)
    blue = (32, 86, 160)
    steel = (236, 240, 245)
    k = cog / bg
    rgb = tuple(round(blue[i] * (1 - k) + steel[i] * k) for i in range(3))
    return rgb + (round(255 * bg / n),)


def png(path):
    raw = bytearray()
    for y in range(SIZE):
        raw.append(0)
        for x in range(SIZE):
            raw.extend(pixel(x, y))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    png(sys.argv[1] if len(sys.argv) > 1 else "icon_1.png")
