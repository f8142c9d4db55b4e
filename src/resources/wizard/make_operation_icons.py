#!/usr/bin/env python3
"""Draws the operation list's button icons (move up, move down, delete). Run it from anywhere; it writes next
to itself. Plain Python, no imaging library: the ICO writer is icowriter.py."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from icowriter import write_ico  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


ico = write_ico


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
