#!/usr/bin/env python3
"""Writes the sysfs fixture tree that the hidraw platform tests enumerate.

    make_fixtures.py [DIR]          write the tree into DIR (default: fixtures/)
    make_fixtures.py --check DIR    exit 1 if DIR differs from what would be written

The tree copies the shape of a real /sys: class/hidraw/hidrawN links into
devices/..., each node's `device` link points at its HID device, whose
`uevent` and `report_descriptor` the platform reads, and the USB device two
levels above carries bcdDevice.
"""
import filecmp
import os
import shutil
import sys
import tempfile

# --- a small HID report descriptor assembler ---------------------------------

def short(tag, kind, value=None, size=None):
    if value is None:
        data = b""
    else:
        if size is None:
            size = 1 if value <= 0xFF else 2 if value <= 0xFFFF else 4
        data = value.to_bytes(size, "little")
    code = {0: 0, 1: 1, 2: 2, 4: 3}[len(data)]
    return bytes([tag << 4 | kind << 2 | code]) + data

MAIN, GLOBAL, LOCAL = 0, 1, 2
def usage_page(v): return short(0x0, GLOBAL, v)
def logical_min(v): return short(0x1, GLOBAL, v)
def logical_max(v, size=None): return short(0x2, GLOBAL, v, size)
def report_size(v): return short(0x7, GLOBAL, v)
def report_id(v): return short(0x8, GLOBAL, v)
def report_count(v): return short(0x9, GLOBAL, v)
def push(): return short(0xA, GLOBAL)
def pop(): return short(0xB, GLOBAL)
def usage(v, size=None): return short(0x0, LOCAL, v, size)
def usage_min(v): return short(0x1, LOCAL, v)
def usage_max(v): return short(0x2, LOCAL, v)
def input_(flags=0x02): return short(0x8, MAIN, flags)
def output(flags=0x02): return short(0x9, MAIN, flags)
def application(): return short(0xA, MAIN, 0x01)
def physical(): return short(0xA, MAIN, 0x00)
def end(): return short(0xC, MAIN)
def long_item(tag, data): return bytes([0xFE, len(data), tag]) + data

def keyboard(rid=None):
    body = usage_page(0x01) + usage(0x06) + application()
    if rid is not None:
        body += report_id(rid)
    body += (usage_page(0x07) + usage_min(0xE0) + usage_max(0xE7) + logical_min(0) + logical_max(1)
             + report_size(1) + report_count(8) + input_()            # modifiers
             + report_size(8) + report_count(1) + input_(0x01)        # reserved
             + usage_page(0x08) + usage_min(1) + usage_max(5)
             + report_size(1) + report_count(5) + output()            # LEDs
             + report_size(3) + report_count(1) + output(0x01)        # padding
             + usage_page(0x07) + usage_min(0) + usage_max(0x65) + logical_max(0x65)
             + report_size(8) + report_count(6) + input_(0x00)        # keys
             + end())
    return body  # 8 bytes in, 1 byte out

def mouse(rid=None):
    body = usage_page(0x01) + usage(0x02) + application()
    if rid is not None:
        body += report_id(rid)
    body += (usage(0x01) + physical()
             + usage_page(0x09) + usage_min(1) + usage_max(3) + logical_min(0) + logical_max(1)
             + report_size(1) + report_count(3) + input_() + report_size(5) + report_count(1) + input_(0x01)
             + usage_page(0x01) + usage(0x30) + usage(0x31) + logical_min(0x81) + logical_max(0x7F)
             + report_size(8) + report_count(2) + input_(0x06)
             + end() + end())
    return body  # 3 bytes in

def scanner_vendor(rid=0xBA, page=0xFF00, use=0x01):
    return (usage_page(page) + usage(use) + application() + report_id(rid)
            + usage(0x01) + logical_min(0) + logical_max(0xFF, size=2) + report_size(8) + report_count(63) + input_()
            + usage(0x01) + report_count(63) + output()
            + end())  # 63 bytes each way after the ID

def combined():
    """Keyboard, mouse and vendor collection in one descriptor, the vendor one
    written the awkward ways that a parser must still get right: Push/Pop
    around a different report size, a long item, and its usage page given
    after the usage (Windows takes the page in effect at the Collection)."""
    vendor = (usage(0x02) + usage_page(0xFF00) + application() + report_id(0xBA)
              + long_item(0x10, b"\x01\x02\x03\x04\x05")
              + push() + report_size(16) + report_count(4) + usage(0x03) + input_() + pop()
              + usage(0x01) + logical_min(0) + logical_max(0xFF, size=2) + report_size(8) + report_count(55) + input_()
              + usage(0x01) + report_count(63) + output()
              + end())  # in: 8 + 55 = 63 bytes, out: 63 bytes
    return keyboard(rid=1) + mouse(rid=2) + vendor

# --- the tree -------------------------------------------------------------------

USB_ROOT = "devices/pci0000:00/0000:00:14.0/usb1"
HIDRAW_MAJOR = 243

# (node, vendor, product, usb port, interface, hid sequence, bcdDevice, name, descriptor)
NODES = [
    (0, 0x3344, 0x0110, "1-2", 0, 1, 0x0110, "Other Vendor Optical Mouse", mouse()),
    (1, 0x0581, 0x020C, "1-3", 0, 2, 0x0102, "Scanner Keyboard", keyboard()),
    (2, 0x0581, 0x020C, "1-3", 1, 3, 0x0102, "Scanner Vendor", scanner_vendor()),
    (3, 0x0581, 0x0115, "1-4", 0, 4, 0x0201, "Combined Device", combined()),
    # Logical Maximum (2 data bytes) cut after its first byte.
    (10, 0x0581, 0x020C, "1-5", 0, 5, 0x0100, "Broken Descriptor", scanner_vendor()[:-5] + b"\x26\xFF"),
]

def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())

def link(path, target):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    os.symlink(target, path)

def build(root):
    usb_devices = {}
    for node, vendor, product, port, interface, seq, bcd, name, descriptor in NODES:
        usb_dir = f"{USB_ROOT}/{port}"
        usb_devices[usb_dir] = (vendor, product, bcd)
        hid_name = f"0003:{vendor:04X}:{product:04X}.{seq:04X}"
        hid_dir = f"{usb_dir}/{port}:1.{interface}/{hid_name}"
        write(f"{root}/{hid_dir}/uevent",
              "DRIVER=hid-generic\n"
              f"HID_ID=0003:{vendor:08X}:{product:08X}\n"
              f"HID_NAME={name}\n"
              f"HID_PHYS=usb-0000:00:14.0-{port[2:]}/input{interface}\n"
              "HID_UNIQ=\n"
              f"MODALIAS=hid:b0003g0001v{vendor:08X}p{product:08X}\n")
        write(f"{root}/{hid_dir}/report_descriptor", descriptor)
        node_dir = f"{hid_dir}/hidraw/hidraw{node}"
        write(f"{root}/{node_dir}/dev", f"{HIDRAW_MAJOR}:{node}\n")
        write(f"{root}/{node_dir}/uevent", f"MAJOR={HIDRAW_MAJOR}\nMINOR={node}\nDEVNAME=hidraw{node}\n")
        link(f"{root}/{node_dir}/device", f"../../../{hid_name}")
        link(f"{root}/class/hidraw/hidraw{node}", f"../../{node_dir}")
    for usb_dir, (vendor, product, bcd) in usb_devices.items():
        write(f"{root}/{usb_dir}/idVendor", f"{vendor:04x}\n")
        write(f"{root}/{usb_dir}/idProduct", f"{product:04x}\n")
        write(f"{root}/{usb_dir}/bcdDevice", f"{bcd:04x}\n")

def same_tree(a, b):
    cmp = filecmp.dircmp(a, b)
    if cmp.left_only or cmp.right_only or cmp.funny_files:
        return False
    for name in cmp.common_files:
        pa, pb = os.path.join(a, name), os.path.join(b, name)
        if os.path.islink(pa) != os.path.islink(pb):
            return False
        if os.path.islink(pa):
            if os.readlink(pa) != os.readlink(pb):
                return False
        elif not filecmp.cmp(pa, pb, shallow=False):
            return False
    for name in cmp.common_dirs:
        pa, pb = os.path.join(a, name), os.path.join(b, name)
        if os.path.islink(pa) or os.path.islink(pb):
            if os.path.islink(pa) != os.path.islink(pb) or os.readlink(pa) != os.readlink(pb):
                return False
            continue
        if not same_tree(pa, pb):
            return False
    return True

def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    if len(argv) == 3 and argv[1] == "--check":
        with tempfile.TemporaryDirectory() as tmp:
            build(os.path.join(tmp, "sys"))
            ok = same_tree(os.path.join(tmp, "sys"), os.path.join(argv[2], "sys"))
        print("fixtures up to date" if ok else f"fixtures in {argv[2]} are stale: rerun make_fixtures.py")
        return 0 if ok else 1
    out = argv[1] if len(argv) == 2 else os.path.join(here, "fixtures")
    shutil.rmtree(os.path.join(out, "sys"), ignore_errors=True)
    build(os.path.join(out, "sys"))
    return 0

if __name__ == "__main__":
    sys.exit(main(sys.argv))
