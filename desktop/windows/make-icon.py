#!/usr/bin/python3
"""Renders Quorel's SVG icon into a Windows icon file.

    make-icon.py ICON.svg ICON.ico [SMALL.svg]

Each size is drawn from the SVG by GdkPixbuf (librsvg's loader) and stored
as PNG, which icon files hold since Windows Vista; the sizes up to
SMALL_SIZE from SMALL.svg, when given: drawn for those few pixels, it stays
sharp in a window's title bar, where the large one blurs into grey.
"""
import os
import struct
import sys

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
SMALL_SIZE = 16


def main(argv) -> int:
    if len(argv) not in (3, 4):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    images = []
    for size in SIZES:
        source = argv[3] if len(argv) == 4 and size <= SMALL_SIZE else argv[1]
        pixbuf = GdkPixbuf.Pixbuf.new_from_file_at_size(source, size, size)
        ok, data = pixbuf.save_to_bufferv("png", [], [])
        if not ok:
            raise SystemExit(f"make-icon: could not draw {source} at {size} px")
        images.append((size, data))
    offset = 6 + 16 * len(images)
    header = struct.pack("<HHH", 0, 1, len(images))
    entries = b""
    for size, data in images:
        # 0 stands for 256 in the one-byte width and height.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(argv[2] + ".part", "wb") as icon:
        icon.write(header + entries + b"".join(data for _, data in images))
    os.replace(argv[2] + ".part", argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
