#!/usr/bin/env python3
"""Draws the Recovery tab's own icons: the Add button and the row icon of a scenario whose file is gone. Run it from anywhere; it writes next to
itself. Plain Python, no imaging library: 32-bit ICO files are written by hand."""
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
    green = (30, 130, 50, 255)
    grey = (120, 120, 120, 255)
    white = (255, 255, 255, 255)

    def plus(x, y):
        if (6 <= x <= 9 and 2 <= y <= 13) or (2 <= x <= 13 and 6 <= y <= 9):
            return green
        return None

    def question(x, y):
        dx, dy = x - 7.5, y - 7.5
        if dx * dx + dy * dy <= 49:
            if (5 <= x <= 10 and y == 3) or (x == 10 and 3 <= y <= 6) or (7 <= x <= 10 and y == 7) or \
               (x == 7 and 7 <= y <= 9) or (x == 7 and y == 11):
                return white
            return grey
        return None

    for name, pixel in (("add.ico", plus), ("not_found.ico", question)):
        ico(os.path.join(HERE, name), 16, pixel)


if __name__ == "__main__":
    main()
