#!/usr/bin/env python3
"""Draws the process pages' new-process icon (a green plus). Run it from anywhere; it writes next to itself.
The ICO writer is the operation icons' own."""
import os

from make_operation_icons import HERE, ico


def main():
    ink = (20, 130, 40, 255)

    def plus(x, y):
        if (6 <= x <= 9 and 2 <= y <= 13) or (2 <= x <= 13 and 6 <= y <= 9):
            return ink
        return None

    ico(os.path.join(HERE, "new_process.ico"), 16, plus)


if __name__ == "__main__":
    main()
