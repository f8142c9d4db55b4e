#!/usr/bin/env python3
"""Draws the operation list's button icons (move up, move down, delete). Run it from anywhere; it writes next
to itself. Plain Python, no imaging library: 32-bit ICO files are written by hand."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def ico(path, size, pixel):
    """pixel(x, y) -> (r, g, b, a) or None for transparent, y from the top."""
    xor = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for y in range(size - 1, -1, -1):
        row_mask = bytearray(mask_stride)
        for x in range(size):
            p = pixel(x, y)
            if p is None:
                xor += bytes((0, 0, 0, 0))
                row_mask[x // 8] |= 0x80 >> (x % 8)
            else:
                r, g, b, a = p
                xor += bytes((b, g, r, a))
        mask += row_mask
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = info + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(directory + entry + image)


def main():
    ink = (30, 60, 120, 255)

    def arrow(up):
        def pixel(x, y):
            yy = y if up else 15 - y
            if 6 <= x <= 9 and 6 <= yy <= 13:
                return ink
            if 2 <= yy <= 7 and abs(x - 7.5) <= (yy - 1.5):
                return ink
            return None
        return pixel

    def cross(x, y):
        if 3 <= x <= 12 and 3 <= y <= 12 and (abs(x - y) <= 1 or abs(x + y - 15) <= 1):
            return (180, 30, 30, 255)
        return None

    ico(os.path.join(HERE, "move_up.ico"), 16, arrow(True))
    ico(os.path.join(HERE, "move_down.ico"), 16, arrow(False))
    ico(os.path.join(HERE, "delete_operation.ico"), 16, cross)


if __name__ == "__main__":
    main()
