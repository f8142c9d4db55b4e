#!/usr/bin/env python3
"""Draws the Recovery tab's own icon: the row icon of a scenario whose file is gone (its Add button shares the
process pages' plus). Run it from anywhere; it writes next to itself. Plain Python, no imaging library: the ICO
writer is icowriter.py."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from icowriter import write_ico  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


ico = write_ico


def main():
    grey = (120, 120, 120, 255)
    white = (255, 255, 255, 255)

    def question(x, y):
        dx, dy = x - 7.5, y - 7.5
        if dx * dx + dy * dy <= 49:
            if (5 <= x <= 10 and y == 3) or (x == 10 and 3 <= y <= 6) or (7 <= x <= 10 and y == 7) or \
               (x == 7 and 7 <= y <= 9) or (x == 7 and y == 11):
                return white
            return grey
        return None

    ico(os.path.join(HERE, "not_found.ico"), 16, question)


if __name__ == "__main__":
    main()
