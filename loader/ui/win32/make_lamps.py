#!/usr/bin/env python3
"""Writes the three pictures of the status lamp as 16-colour Windows
bitmaps of 48 x 48 pixels: a filled disc of pure red, green or yellow on a
light grey ground.

    make_lamps.py OUTDIR    -> OUTDIR/status_failed.bmp, status_done.bmp, status_busy.bmp
"""
import os
import struct
import sys

SIZE = 48
RADIUS = 20.0

# The standard 16-colour palette; it holds the ground and all three discs.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
GROUND = PALETTE.index((0xC0, 0xC0, 0xC0))
LAMPS = {
    "status_failed.bmp": PALETTE.index((0xFF, 0x00, 0x00)),
    "status_done.bmp": PALETTE.index((0x00, 0xFF, 0x00)),
    "status_busy.bmp": PALETTE.index((0xFF, 0xFF, 0x00)),
}


def lamp(disc):
    stride = (SIZE * 4 + 31) // 32 * 4
    pixels = bytearray()
    for y in reversed(range(SIZE)):  # bottom row first
        line = bytearray(stride)
        for x in range(SIZE):
            dx, dy = x + 0.5 - SIZE / 2, y + 0.5 - SIZE / 2
            index = disc if dx * dx + dy * dy <= RADIUS * RADIUS else GROUND
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
        pixels += line
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 4, 0, len(pixels), 2835, 2835, 16, 16)
    offset = 14 + len(info) + len(palette)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return head + info + palette + bytes(pixels)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_lamps.py OUTDIR")
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, disc in LAMPS.items():
        with open(os.path.join(sys.argv[1], name), "wb") as f:
            f.write(lamp(disc))


if __name__ == "__main__":
    main()
