#!/usr/bin/env python3
"""Draws the manager's icons (dialog, file and scenario buttons, trigger kinds). Run it from anywhere; it writes
next to itself. Plain Python, no imaging library: the ICO writer is icowriter.py.

The button icons are outlines and marks on a transparent ground, with no filled interiors: a disabled button is
drawn from the icon's shape alone (every opaque pixel in one grey), so a filled picture would become a plain
grey block and the disabled buttons could not be told apart."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from icowriter import write_ico  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def ico(name, pixel, size=16):
    write_ico(os.path.join(HERE, name), size, pixel)


INK = (30, 60, 120)
PAPER = (250, 250, 240)
RED = (190, 40, 40)
GREEN = (40, 140, 60)
GOLD = (220, 170, 40)
BROWN = (120, 80, 40)


def page(x, y):
    """A sheet's outline; inside it stays open."""
    if 3 <= x <= 12 and 1 <= y <= 14 and (x in (3, 12) or y in (1, 14)):
        return INK
    return None


def new_file(x, y):
    if 9 <= x <= 15 and 0 <= y <= 6 and (x == 12 or y == 3):
        return GOLD
    return page(x, y)


def new_scenario(x, y):
    if 1 <= x <= 14 and 3 <= y <= 12:
        if x in (1, 14) or y in (3, 12):
            return INK
        if 5 <= x <= 10 and 5 <= y <= 10 and (x in (7, 8) or y in (7, 8)):
            return GREEN
    return None


def edit(x, y):
    if abs((x + y) - 16) <= 1 and 3 <= x <= 13:
        return GOLD if x > 5 else INK
    return page(x, y) if x < 11 else None


def properties(x, y):
    if y in (4, 7, 10) and 5 <= x <= 10:
        return INK
    return page(x, y)


def copy(x, y):
    back = 1 <= x <= 9 and 1 <= y <= 10 and (x in (1, 9) or y in (1, 10))
    front = 6 <= x <= 14 and 5 <= y <= 14
    if front:
        # The front sheet hides the back one's outline; its inside stays open.
        return INK if x in (6, 14) or y in (5, 14) else None
    return INK if back else None


def paste(x, y):
    """A clipboard (board outline, clip) with a sheet on it that reaches past its right edge."""
    sheet = 7 <= x <= 14 and 6 <= y <= 15
    if sheet:
        if x in (7, 14) or y in (6, 15):
            return INK
        return INK if y in (9, 12) and 9 <= x <= 12 else None
    if 5 <= x <= 8 and 1 <= y <= 3:
        return GOLD if y > 1 or x in (6, 7) else None
    if 1 <= x <= 11 and 2 <= y <= 14 and (x in (1, 11) or y in (2, 14)):
        return BROWN
    return None


def manager(x, y):
    if 1 <= x <= 14 and 1 <= y <= 14:
        if x in (1, 14) or y in (1, 14):
            return INK
        if y in (4, 7, 10) and 3 <= x <= 12:
            return GREEN if x < 5 else INK
        return PAPER
    return None


def crash(x, y):
    if (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 42:
        if abs(x - y) <= 1 or abs(x + y - 15) <= 1:
            return PAPER
        return RED
    return None


def object_state(x, y):
    if 2 <= x <= 13 and 2 <= y <= 13:
        if x in (2, 13) or y in (2, 13):
            return INK
        return GREEN if 5 <= x <= 10 and 5 <= y <= 10 else PAPER
    return None


def popup(x, y):
    if 1 <= x <= 14 and 2 <= y <= 13:
        if y <= 4:
            return INK
        if x in (1, 14) or y == 13:
            return INK
        return PAPER
    return None


def error(x, y):
    if abs(x - 7.5) <= (y - 1) / 2 + 0.5 and 1 <= y <= 14:
        if 7 <= x <= 8 and (4 <= y <= 9 or 11 <= y <= 12):
            return (0, 0, 0)
        return GOLD
    return None


def main():
    for name, pixel in [("manager.ico", manager), ("new_file.ico", new_file), ("new_scenario.ico", new_scenario),
                        ("edit.ico", edit), ("properties.ico", properties), ("copy.ico", copy),
                        ("paste.ico", paste), ("trigger_crash.ico", crash), ("trigger_object.ico", object_state),
                        ("trigger_popup.ico", popup), ("trigger_error.ico", error)]:
        ico(name, pixel)


if __name__ == "__main__":
    main()
