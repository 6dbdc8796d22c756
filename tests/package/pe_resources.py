#!/usr/bin/env python3
"""Prints what a Windows program's resources hold, read from the .exe file:

    pe_resources.py PROGRAM.exe

one line per item, for a test to compare:
    resource TYPE NAME LANGUAGE SIZE    every resource (numbers in decimal)
    version fixed FILE PRODUCT          the version resource's numbers, a.b.c.d
    version KEY VALUE                   each of its strings
    manifest SETTING VALUE              each windowsSettings element of the manifest
    icon IMAGES                         how many images the first icon group holds
Exits 1 with a message when the file is no PE image or its resources are broken.
"""
import re
import struct
import sys

RT_ICON_GROUP, RT_VERSION, RT_MANIFEST = 14, 16, 24


class Image:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + (112 if magic == 0x20B else 96)
        self.resource_rva, self.resource_size = struct.unpack_from("<II", data, directories + 2 * 8)
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            size, rva, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            self.sections.append((rva, max(size, raw_size), raw))

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f"RVA 0x{rva:x} lies in no section")

    def resources(self):
        """(type, name, language, bytes) of every resource; names as numbers or strings."""
        if not self.resource_rva:
            return []
        base = self.offset(self.resource_rva)
        found = []

        def label(entry):
            if entry & 0x80000000:
                at = base + (entry & 0x7FFFFFFF)
                length = struct.unpack_from("<H", self.data, at)[0]
                return self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            return entry

        def walk(at, path):
            named, numbered = struct.unpack_from("<12xHH", self.data, base + at)
            for i in range(named + numbered):
                entry, target = struct.unpack_from("<II", self.data, base + at + 16 + 8 * i)
                if target & 0x80000000:
                    if len(path) >= 2:
                        raise ValueError("resource directory nested too deep")
                    walk(target & 0x7FFFFFFF, path + [label(entry)])
                else:
                    rva, size = struct.unpack_from("<II", self.data, base + target)
                    start = self.offset(rva)
                    found.append((path[0], path[1], label(entry), self.data[start:start + size]))

        walk(0, [])
        return found


def version_nodes(data, at=0):
    """The VS_VERSIONINFO tree: (key, value, children) from offset `at`."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_at = at + 6
    key_end = key_at
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[key_at:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    if kind == 1:  # text, counted in characters
        value = data[value_at:value_at + 2 * value_length].decode("utf-16-le").rstrip("\0")
    else:
        value = data[value_at:value_at + value_length]
    child = (value_at + (2 * value_length if kind == 1 else value_length) + 3) & ~3
    children = []
    while child < end:
        node, size = version_nodes(data, child)
        children.append(node)
        child = (child + size + 3) & ~3
    return (key, value, children), length


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: pe_resources.py PROGRAM.exe")
    try:
        with open(sys.argv[1], "rb") as f:
            image = Image(f.read())
        items = image.resources()
        lines = [f"resource {t} {n} {lang} {len(data)}" for t, n, lang, data in items]
        for t, _, _, data in items:
            if t == RT_VERSION:
                (key, fixed, children), _ = version_nodes(data)
                if key != "VS_VERSION_INFO" or len(fixed) != 52 or fixed[:4] != b"\xbd\x04\xef\xfe":
                    raise ValueError("the version resource has no VS_FIXEDFILEINFO")
                ms, ls, pms, pls = struct.unpack_from("<IIII", fixed, 8)
                numbers = lambda hi, lo: f"{hi >> 16}.{hi & 0xFFFF}.{lo >> 16}.{lo & 0xFFFF}"
                lines.append(f"version fixed {numbers(ms, ls)} {numbers(pms, pls)}")
                for block, _, tables in children:
                    if block == "StringFileInfo":
                        for _, _, strings in tables:
                            lines += [f"version {k} {v}" for k, v, _ in strings]
            elif t == RT_MANIFEST:
                text = data.decode("utf-8")
                settings = re.search(r"<windowsSettings>(.*?)</windowsSettings>", text, re.S)
                for name, value in re.findall(r"<(\w+)\b[^>]*>([^<]*)</\1>", settings.group(1) if settings else ""):
                    lines.append(f"manifest {name} {value.strip()}")
            elif t == RT_ICON_GROUP and not any(line.startswith("icon ") for line in lines):
                lines.append(f"icon {struct.unpack_from('<H', data, 4)[0]}")
    except (ValueError, struct.error, UnicodeDecodeError) as problem:
        sys.exit(f"pe_resources.py: {sys.argv[1]}: {problem}")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
