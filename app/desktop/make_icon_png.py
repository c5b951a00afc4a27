#!/usr/bin/env python3
"""Draws mirel-calendar-48.png, the 48-pixel form of mirel-calendar.svg (same shapes),
for desktops that take no scalable icons. Four by four samples per pixel smooth the edges."""
import struct
import zlib
from pathlib import Path

SIZE, SAMPLES = 48, 4
EDGE, HEADER, RING = (0x5A, 0x64, 0x70), (0x3A, 0x78, 0xC2), (0x5A, 0x64, 0x70)
PAPER, DAY, BOOKED = (0xFD, 0xFD, 0xFD), (0xC9, 0xD3, 0xDE), (0xE8, 0x83, 0x3A)


def in_round_rect(x, y, left, top, w, h, r):
    if not (left <= x <= left + w and top <= y <= top + h):
        return False
    cx = min(max(x, left + r), left + w - r)
    cy = min(max(y, top + r), top + h - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def colour_at(x, y):
    """The colour of the point (x, y) in the 48-unit drawing, or None outside it."""
    for left, top in [(14, 4), (31, 4)]:
        if in_round_rect(x, y, left, top, 3, 8, 1.5):
            return RING
    if in_round_rect(x, y, 17, 29, 6, 5, 0):
        return BOOKED
    days = [(9, 22), (17, 22), (25, 22), (33, 22), (9, 29), (25, 29), (33, 29)]
    if any(in_round_rect(x, y, l, t, 6, 5, 0) for l, t in days):
        return DAY
    if any(in_round_rect(x, y, l, 36, 6, 4, 0) for l in (9, 17, 25)):
        return DAY
    if in_round_rect(x, y, 4.25, 7.25, 39.5, 36.5, 4.75):
        inner = in_round_rect(x, y, 5.75, 8.75, 36.5, 33.5, 3.25)
        if not inner or abs(y - 18) <= 0.75:
            return EDGE
        return HEADER if y < 18 else PAPER
    return None


def render():
    rows = []
    for py in range(SIZE):
        row = bytearray()
        for px in range(SIZE):
            acc, hits = [0, 0, 0], 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
                    if c:
                        hits += 1
                        acc = [a + v for a, v in zip(acc, c)]
            if hits:
                row += bytes([a // hits for a in acc] + [hits * 255 // SAMPLES ** 2])
            else:
                row += bytes(4)
        rows.append(b"\0" + bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def main():
    ihdr = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(render(), 9))
    png += chunk(b"IEND", b"")
    Path(__file__).with_name("mirel-calendar-48.png").write_bytes(png)


if __name__ == "__main__":
    main()
