#!/usr/bin/env python3
"""Draws the explorer panel's two small pictures as 24-bit BMP files.

The top-left pixel's colour (magenta) is the transparent key."""
import struct
from pathlib import Path

KEY = (255, 0, 255)


def write_bmp(path, pixels):
    h = len(pixels)
    w = len(pixels[0])
    row_bytes = (w * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(pixels):  # bottom-up
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (row_bytes - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    Path(path).parent.mkdir(parents=True, exist_ok=True)
    Path(path).write_bytes(header + info + data)


def disc(px, cx, cy, r, colour):
    for y in range(len(px)):
        for x in range(len(px[0])):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                px[y][x] = colour


def body(px, cx, top, half, colour):
    for y in range(top, len(px)):
        spread = min(half, 2 + (y - top))
        for x in range(cx - spread, cx + spread + 1):
            if 0 <= x < len(px[0]):
                px[y][x] = colour


def people():
    px = [[KEY] * 32 for _ in range(32)]
    body(px, 21, 19, 9, (214, 122, 30))
    disc(px, 21, 12, 6, (240, 178, 110))
    body(px, 11, 21, 9, (46, 96, 186))
    disc(px, 11, 14, 6, (120, 162, 230))
    return px


def additem():
    px = [[KEY] * 16 for _ in range(16)]
    disc(px, 7.5, 7.5, 7, (34, 139, 34))
    for i in range(4, 12):
        for j in (7, 8):
            px[j][i] = (255, 255, 255)
            px[i][j] = (255, 255, 255)
    return px


if __name__ == "__main__":
    here = Path(__file__).parent
    write_bmp(here / "32x32" / "people.bmp", people())
    write_bmp(here / "16x16" / "additem.bmp", additem())
