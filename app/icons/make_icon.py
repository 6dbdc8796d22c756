#!/usr/bin/env python3
"""Draws a program's icon, once, and writes it for both systems:

    make_icon.py quenlar|tessaloom OUT_DIR

writes OUT_DIR/NAME.ico, the Windows icon with 13 images: 16, 24, 32 and 48
pixels at 4 and at 8 bits per pixel (palette and AND mask), and 16, 24, 32,
48 and 256 pixels at 32 bits per pixel (alpha; the 256-pixel image
PNG-compressed, as Windows takes it); and OUT_DIR/hicolor/NxN/apps/NAME.png
for the desktop and the Qt dialogs, the same pictures as the 32-bit images,
and OUT_DIR/hicolor/scalable/apps/NAME.svg, the same shapes as a drawing.

The pictures are drawn here from a few shapes, so no image file is kept in
the source tree; the same script always writes the same bytes.
"""
import math
import os
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48)
LARGE = 256

# The 16 colours of the standard VGA palette, as 4-bit icons use them.
VGA16 = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]


def cube_palette():
    """256 colours: a 6x6x6 cube and a ramp of greys."""
    steps = (0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF)
    colours = [(r, g, b) for r in steps for g in steps for b in steps]
    colours += [(v, v, v) for v in range(8, 248, 6)][: 256 - len(colours)]
    while len(colours) < 256:
        colours.append((0, 0, 0))
    return colours


# --- pictures: functions of a point (u, v) in the unit square, top left at
# (0, 0), giving (r, g, b, a) with a in 0..1.

def inside_rounded_square(u, v, margin, radius):
    lo, hi = margin, 1.0 - margin
    cu = min(max(u, lo + radius), hi - radius)
    cv = min(max(v, lo + radius), hi - radius)
    return (u - cu) ** 2 + (v - cv) ** 2 <= radius ** 2 and lo <= u <= hi and lo <= v <= hi


# Bar widths of the barcode picture, in units of the narrowest bar; the
# sign says bar (+) or gap (-).
BARS = (2, -1, 1, -1, 3, -1, 1, -2, 2, -1, 1, -1, 3)


# Quenlar: a barcode in the scanner's blue frame.
def quenlar(u, v):
    if not inside_rounded_square(u, v, 0.04, 0.16):
        return None
    if not inside_rounded_square(u, v, 0.12, 0.09):
        return (0x1E, 0x3C, 0xC8, 1.0)  # the scanner's blue frame
    if 0.24 <= v <= 0.76:
        total = sum(abs(w) for w in BARS)
        x = (u - 0.22) / 0.56 * total
        if 0 <= x < total:
            at = 0.0
            for w in BARS:
                if at <= x < at + abs(w):
                    return (0x10, 0x10, 0x10, 1.0) if w > 0 else (0xFF, 0xFF, 0xFF, 1.0)
                at += abs(w)
    return (0xFF, 0xFF, 0xFF, 1.0)


def near_segment(u, v, x0, y0, x1, y1, width):
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((u - x0) * dx + (v - y0) * dy) / (dx * dx + dy * dy)))
    return math.hypot(u - (x0 + t * dx), v - (y0 + t * dy)) <= width


# Tessaloom: a clock face.
def tessaloom(u, v):
    r = math.hypot(u - 0.5, v - 0.5)
    if r > 0.47:
        return None
    if r > 0.39:
        return (0x1E, 0x3C, 0xC8, 1.0)  # the rim
    for hour in range(12 if 0.28 < r < 0.38 else 0):
        a = hour * math.pi / 6
        if near_segment(u, v, 0.5 + 0.31 * math.sin(a), 0.5 - 0.31 * math.cos(a),
                        0.5 + 0.36 * math.sin(a), 0.5 - 0.36 * math.cos(a), 0.022):
            return (0x30, 0x30, 0x30, 1.0)
    if near_segment(u, v, 0.5, 0.5, 0.5, 0.2, 0.035):  # minute hand at twelve
        return (0x10, 0x10, 0x10, 1.0)
    if near_segment(u, v, 0.5, 0.5, 0.70, 0.62, 0.045):  # hour hand near four
        return (0x10, 0x10, 0x10, 1.0)
    return (0xFF, 0xFF, 0xFF, 1.0)


PICTURES = {"quenlar": quenlar, "tessaloom": tessaloom}


def render(picture, size):
    """Rows of (r, g, b, a) pixels, top row first, a in 0..255, with
    supersampling so that edges are smooth in the 32-bit images."""
    samples = 4 if size <= 48 else 3
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            r = g = b = a = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    c = picture((x + (sx + 0.5) / samples) / size, (y + (sy + 0.5) / samples) / size)
                    if c:
                        r, g, b, a = r + c[0] * c[3], g + c[1] * c[3], b + c[2] * c[3], a + c[3]
            n = samples * samples
            if a > 0:
                row.append((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def nearest(palette, colour):
    return min(range(len(palette)),
               key=lambda i: sum((p - c) ** 2 for p, c in zip(palette[i], colour[:3])))


def row_bytes(bits_per_row):
    return (bits_per_row + 31) // 32 * 4


def and_mask(rows, size):
    """The 1-bit mask: set where the pixel is transparent. Bottom row first."""
    out = bytearray()
    for row in reversed(rows):
        line = bytearray(row_bytes(size))
        for x, px in enumerate(row):
            if px[3] < 128:
                line[x // 8] |= 0x80 >> (x % 8)
        out += line
    return bytes(out)


def bitmap_header(size, bits, palette_size):
    return struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, 0, 0, 0, palette_size, 0)


def paletted_image(rows, size, bits, palette):
    cache = {}
    out = bytearray(bitmap_header(size, bits, len(palette)))
    for r, g, b in palette:
        out += bytes((b, g, r, 0))
    for row in reversed(rows):
        line = bytearray(row_bytes(size * bits))
        for x, px in enumerate(row):
            index = 0
            if px[3] >= 128:
                key = px[:3]
                if key not in cache:
                    cache[key] = nearest(palette, key)
                index = cache[key]
            if bits == 8:
                line[x] = index
            else:
                line[x // 2] |= index << (4 if x % 2 == 0 else 0)
        out += line
    return bytes(out + and_mask(rows, size))


def alpha_image(rows, size):
    out = bytearray(bitmap_header(size, 32, 0))
    for row in reversed(rows):
        for r, g, b, a in row:
            out += bytes((b, g, r, a))
    return bytes(out + and_mask(rows, size))


def png_image(rows, size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def build_icon(rendered):
    images = []  # (size, colour count, bits, data)
    for bits, palette in ((4, VGA16), (8, cube_palette())):
        for size in SIZES:
            images.append((size, 16 if bits == 4 else 0, bits,
                           paletted_image(rendered[size], size, bits, palette)))
    for size in SIZES:
        images.append((size, 0, 32, alpha_image(rendered[size], size)))
    images.append((LARGE, 0, 32, png_image(rendered[LARGE], LARGE)))

    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, colours, bits, data in images:
        side = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", side, side, colours, 0, 1, bits, len(data), offset)
        offset += len(data)
    for image in images:
        out += image[3]
    return bytes(out)


# --- the same pictures as vector drawings, for hicolor/scalable: the shapes
# above in a 256-unit square, so that a software centre's large icon stays
# sharp.

def svg_rounded_square(margin, radius, colour):
    x, side, r = 256 * margin, 256 * (1 - 2 * margin), 256 * radius
    return f'<rect x="{x:g}" y="{x:g}" width="{side:g}" height="{side:g}" rx="{r:g}" fill="{colour}"/>'


def svg_segment(x0, y0, x1, y1, width, colour):
    return (f'<line x1="{256 * x0:g}" y1="{256 * y0:g}" x2="{256 * x1:g}" y2="{256 * y1:g}" '
            f'stroke="{colour}" stroke-width="{512 * width:g}" stroke-linecap="round"/>')


def quenlar_svg():
    shapes = [svg_rounded_square(0.04, 0.16, "#1e3cc8"), svg_rounded_square(0.12, 0.09, "#ffffff")]
    total = sum(abs(w) for w in BARS)
    at = 0.0
    for w in BARS:
        if w > 0:
            x, width = 256 * (0.22 + at / total * 0.56), 256 * w / total * 0.56
            shapes.append(f'<rect x="{x:.3f}" y="{256 * 0.24:g}" width="{width:.3f}" height="{256 * 0.52:g}" '
                          'fill="#101010"/>')
        at += abs(w)
    return shapes


def tessaloom_svg():
    shapes = ['<circle cx="128" cy="128" r="120.32" fill="#1e3cc8"/>',
              '<circle cx="128" cy="128" r="99.84" fill="#ffffff"/>']
    for hour in range(12):
        a = hour * math.pi / 6
        shapes.append(svg_segment(0.5 + 0.31 * math.sin(a), 0.5 - 0.31 * math.cos(a),
                                  0.5 + 0.36 * math.sin(a), 0.5 - 0.36 * math.cos(a), 0.022, "#303030"))
    shapes.append(svg_segment(0.5, 0.5, 0.5, 0.2, 0.035, "#101010"))
    shapes.append(svg_segment(0.5, 0.5, 0.70, 0.62, 0.045, "#101010"))
    return shapes


SVG_PICTURES = {"quenlar": quenlar_svg, "tessaloom": tessaloom_svg}


def svg_image(name):
    body = "\n  ".join(SVG_PICTURES[name]())
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">\n'
            f'  {body}\n</svg>\n')


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in PICTURES:
        sys.exit("usage: make_icon.py quenlar|tessaloom OUT_DIR")
    name, out = sys.argv[1], sys.argv[2]
    rendered = {size: render(PICTURES[name], size) for size in SIZES + (LARGE,)}
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, name + ".ico"), "wb") as f:
        f.write(build_icon(rendered))
    for size, rows in rendered.items():
        folder = os.path.join(out, "hicolor", f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name + ".png"), "wb") as f:
            f.write(png_image(rows, size))
    folder = os.path.join(out, "hicolor", "scalable", "apps")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".svg"), "w", encoding="utf-8", newline="\n") as f:
        f.write(svg_image(name))


if __name__ == "__main__":
    main()
