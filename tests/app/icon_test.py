#!/usr/bin/env python3
"""The icons the build drew: each program's .ico and its desktop PNGs show
the same picture, pixel for pixel, and the two programs' pictures differ.

    icon_test.py ICON_DIR
"""
import os
import struct
import sys
import unittest
import zlib

ICON_DIR = ""
PROGRAMS = ("quenlar", "tessaloom")
SIZES = (16, 24, 32, 48, 256)


def png_pixels(data):
    """(size, rows of (r, g, b, a)) of an 8-bit RGBA PNG without interlace."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        assert crc == zlib.crc32(kind + body), f"bad CRC in {kind!r}"
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert (depth, colour, interlace) == (8, 6, 0), header
    raw = zlib.decompress(idat)
    stride = 1 + 4 * width
    rows, previous = [], bytearray(4 * width)
    for y in range(height):
        kind, line = raw[y * stride], bytearray(raw[y * stride + 1:(y + 1) * stride])
        for i in range(len(line)):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind != 0:
                raise AssertionError(f"filter {kind} not expected")
        rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(width)])
        previous = line
    return width, height, rows


def ico_images(data):
    """{(side, bits): image bytes} of an .ico."""
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    assert (reserved, kind) == (0, 1), "not an icon"
    images = {}
    for i in range(count):
        w, _, _, _, _, bits, size, offset = struct.unpack("<BBBBHHII", data[6 + 16 * i:22 + 16 * i])
        images[(w or 256, bits)] = data[offset:offset + size]
    return images


def bmp32_pixels(image, side):
    """Rows of (r, g, b, a), top first, of a 32-bit icon bitmap."""
    header = struct.unpack("<IiiHH", image[:16])
    assert header == (40, side, 2 * side, 1, 32), header
    pixels = image[40:40 + 4 * side * side]
    rows = []
    for y in range(side):
        line = pixels[4 * side * y:4 * side * (y + 1)]
        rows.append([(line[x * 4 + 2], line[x * 4 + 1], line[x * 4], line[x * 4 + 3]) for x in range(side)])
    rows.reverse()  # stored bottom row first
    return rows


def read(*parts):
    with open(os.path.join(ICON_DIR, *parts), "rb") as f:
        return f.read()


class OneDrawingPerProgram(unittest.TestCase):
    def test_desktop_pictures_are_the_icons_32_bit_images(self):
        for name in PROGRAMS:
            images = ico_images(read(name + ".ico"))
            for side in SIZES:
                with self.subTest(program=name, size=side):
                    width, height, desktop = png_pixels(read("hicolor", f"{side}x{side}", "apps", name + ".png"))
                    self.assertEqual((width, height), (side, side))
                    image = images[(side, 32)]
                    if side == 256:
                        icon = png_pixels(image)[2]
                    else:
                        icon = bmp32_pixels(image, side)
                    self.assertEqual(icon, desktop)

    def test_the_programs_have_pictures_of_their_own(self):
        for side in SIZES:
            with self.subTest(size=side):
                pictures = [png_pixels(read("hicolor", f"{side}x{side}", "apps", n + ".png"))[2] for n in PROGRAMS]
                self.assertNotEqual(pictures[0], pictures[1])
                for picture in pictures:
                    alphas = {px[3] for row in picture for px in row}
                    self.assertIn(0, alphas, "transparent corners")
                    self.assertIn(255, alphas, "an opaque picture")


if __name__ == "__main__":
    ICON_DIR = sys.argv.pop(1)
    unittest.main()
