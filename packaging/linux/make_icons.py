#!/usr/bin/env python3
"""Draws the icons of Quenlar and Tessaloom as PNG files of the hicolor theme.

    packaging/linux/make_icons.py [OUTPUT_DIR]

writes OUTPUT_DIR/hicolor/NxN/apps/{quenlar,tessaloom}.png for N in 16, 24,
32, 48 and 256 (OUTPUT_DIR defaults to packaging/linux/icons). The pictures
are shapes on a 1 x 1 square, sampled 4 x 4 times per pixel; no image library
is needed, and the same script always writes the same bytes.

Quenlar: a barcode on a blue tile with a green lamp. Tessaloom: a clock face
showing ten past ten.
"""
import math
import os
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 256)
SAMPLES = 4


def rounded_square(x, y, inset, radius):
    """Inside a square inset from the edges, with rounded corners."""
    qx = max(abs(x - 0.5) - (0.5 - inset - radius), 0.0)
    qy = max(abs(y - 0.5) - (0.5 - inset - radius), 0.0)
    return qx * qx + qy * qy <= radius * radius


def disc(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def segment(x, y, ax, ay, bx, by, half_width):
    """Within half_width of the segment from a to b."""
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    px, py = ax + t * dx - x, ay + t * dy - y
    return px * px + py * py <= half_width * half_width


# Bar widths of the barcode, in units of the narrowest bar; bars and gaps
# alternate, starting with a bar.
BARS = (1, 1, 2, 1, 1, 3, 1, 2, 2, 1, 1, 1, 3, 1, 1, 2, 1, 1)
BAR_EDGES = []
_at = 0
for _width in BARS:
    BAR_EDGES.append((_at, _at + _width))
    _at += _width
BAR_UNITS = _at


def quenlar(x, y):
    if not rounded_square(x, y, 0.03, 0.16):
        return None
    if disc(x, y, 0.77, 0.77, 0.13):
        return (0x00, 0xFF, 0x00, 0xFF)
    if 0.16 <= x < 0.84 and 0.18 <= y < 0.62:
        unit = (x - 0.16) / 0.68 * BAR_UNITS
        for index, (left, right) in enumerate(BAR_EDGES):
            if left <= unit < right:
                return (0xFF, 0xFF, 0xFF, 0xFF) if index % 2 == 0 else (0x1F, 0x4E, 0x8C, 0xFF)
    return (0x1F, 0x4E, 0x8C, 0xFF)


def tessaloom(x, y):
    if not disc(x, y, 0.5, 0.5, 0.47):
        return None
    if not disc(x, y, 0.5, 0.5, 0.40):
        return (0x1F, 0x4E, 0x8C, 0xFF)
    ink = (0x20, 0x20, 0x20, 0xFF)
    for hour in range(12):
        angle = hour * math.pi / 6
        sx, sy = math.sin(angle), -math.cos(angle)
        if segment(x, y, 0.5 + 0.31 * sx, 0.5 + 0.31 * sy, 0.5 + 0.36 * sx, 0.5 + 0.36 * sy, 0.018):
            return ink
    # Ten past ten: the hour hand short and wide, the minute hand long.
    hour_angle = (10 + 10 / 60) * math.pi / 6
    minute_angle = 10 * math.pi / 30
    if segment(x, y, 0.5, 0.5, 0.5 + 0.20 * math.sin(hour_angle), 0.5 - 0.20 * math.cos(hour_angle), 0.035):
        return ink
    if segment(x, y, 0.5, 0.5, 0.5 + 0.29 * math.sin(minute_angle), 0.5 - 0.29 * math.cos(minute_angle), 0.025):
        return ink
    if disc(x, y, 0.5, 0.5, 0.045):
        return (0xD0, 0x20, 0x20, 0xFF)
    return (0xFF, 0xFF, 0xFF, 0xFF)


def render(shape, size):
    """RGBA rows; each pixel the mean of its samples, premultiplied for the mean."""
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour = shape((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size)
                    if colour is None:
                        continue
                    r += colour[0]
                    g += colour[1]
                    b += colour[2]
                    a += 1
            n = SAMPLES * SAMPLES
            if a == 0:
                row += bytes(4)
            else:
                row += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons")
    for name, shape in (("quenlar", quenlar), ("tessaloom", tessaloom)):
        for size in SIZES:
            folder = os.path.join(out, "hicolor", f"{size}x{size}", "apps")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, name + ".png"), "wb") as f:
                f.write(png(size, render(shape, size)))


if __name__ == "__main__":
    main()
