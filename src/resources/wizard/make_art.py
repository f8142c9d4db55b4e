#!/usr/bin/env python3
"""Draws the wizard's side art and the pointing-hand icon (plain Python, no libraries).

Run from this folder; it rewrites the .bmp and .ico files beside it. Each side-art bitmap is a vertical
gradient with one emblem that tells the part of the wizard: a lifebuoy (welcome), a lightning bolt
(trigger), a gear (operations), a looped arrow (post-recovery), lines of text (name and description) and a
check mark (summary).
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from icowriter import write_ico  # noqa: E402

WIDTH, HEIGHT = 118, 283
TOP, BOTTOM = (22, 48, 96), (36, 128, 140)
INK, LIGHT, ACCENT = (250, 250, 245), (200, 225, 235), (240, 90, 60)


def blend(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def background():
    return [[blend(TOP, BOTTOM, y / (HEIGHT - 1)) for _ in range(WIDTH)] for y in range(HEIGHT)]


def paint(img, inside, colour):
    """Colours every pixel whose centre lies inside the shape, with a one-sample soft edge."""
    for y in range(HEIGHT):
        for x in range(WIDTH):
            hits = sum(inside(x + dx, y + dy) for dx in (0.25, 0.75) for dy in (0.25, 0.75))
            if hits:
                img[y][x] = blend(img[y][x], colour, hits / 4.0)


CX, CY = WIDTH / 2.0, 96.0


def ring(r_in, r_out):
    return lambda x, y: r_in <= math.hypot(x - CX, y - CY) <= r_out


def lifebuoy(img):
    paint(img, ring(18, 34), INK)
    for k in range(4):
        a0 = k * math.pi / 2 + math.pi / 4

        def band(x, y, a0=a0):
            r = math.hypot(x - CX, y - CY)
            a = math.atan2(y - CY, x - CX)
            d = (a - a0 + math.pi) % (2 * math.pi) - math.pi
            return 18 <= r <= 34 and abs(d) < 0.28
        paint(img, band, ACCENT)


def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            (x1, y1), (x2, y2) = points[i], points[(i + 1) % n]
            if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                hit = not hit
        return hit
    return inside


def bolt(img):
    pts = [(CX + 6, CY - 40), (CX - 18, CY + 4), (CX - 2, CY + 4), (CX - 10, CY + 40), (CX + 18, CY - 8),
           (CX + 2, CY - 8)]
    paint(img, polygon(pts), ACCENT)


def gear(img):
    def teeth(x, y):
        r = math.hypot(x - CX, y - CY)
        a = math.atan2(y - CY, x - CX)
        tooth = (math.cos(a * 8) > 0.3)
        return 12 <= r <= (36 if tooth else 28)
    paint(img, teeth, INK)


def loop_arrow(img):
    def arc(x, y):
        r = math.hypot(x - CX, y - CY)
        a = math.atan2(y - CY, x - CX)
        return 22 <= r <= 30 and not (-0.9 < a < 0.2)
    paint(img, arc, INK)
    paint(img, polygon([(CX + 16, CY - 8), (CX + 40, CY - 8), (CX + 28, CY + 8)]), ACCENT)


def text_lines(img):
    for k, length in enumerate((60, 48, 60, 36)):
        top = CY - 30 + k * 16
        paint(img, lambda x, y, top=top, length=length: CX - 30 <= x <= CX - 30 + length and top <= y <= top + 6,
              INK if k else ACCENT)


def check_mark(img):
    def stroke(x, y, a, b, width):
        (x1, y1), (x2, y2) = a, b
        vx, vy = x2 - x1, y2 - y1
        t = max(0.0, min(1.0, ((x - x1) * vx + (y - y1) * vy) / (vx * vx + vy * vy)))
        return math.hypot(x - (x1 + t * vx), y - (y1 + t * vy)) <= width
    a, b, c = (CX - 26, CY), (CX - 8, CY + 20), (CX + 28, CY - 24)
    paint(img, lambda x, y: stroke(x, y, a, b, 6) or stroke(x, y, b, c, 6), INK)


def footer(img):
    # A quiet band at the bottom, the same on every page.
    paint(img, lambda x, y: y >= HEIGHT - 40 and (x + y) % 9 < 2, LIGHT)


def write_bmp(path, img):
    row_size = (WIDTH * 3 + 3) & ~3
    data = bytearray()
    for y in range(HEIGHT - 1, -1, -1):
        row = bytearray()
        for r, g, b in img[y]:
            row += bytes((b, g, r))
        row += b"\0" * (row_size - len(row))
        data += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def write_hand_icon(path):
    """A 32 x 32 pointing hand: a raised index finger over a fist, a dark outline with the fingers of the fist
    marked and
    the inside left open, so a disabled pointing button (drawn from the icon's shape alone) still shows a hand."""
    size = 32

    def in_hand(x, y):
        finger = 12 <= x <= 18 and 2 <= y <= 20
        fist = 8 <= x <= 26 and 14 <= y <= 29
        thumb = 4 <= x <= 10 and 17 <= y <= 23
        return finger or fist or thumb

    def pixel(x, y):
        if not in_hand(x, y):
            return None
        edge = not all(in_hand(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1))
        knuckle = x in (19, 23) and 15 <= y <= 19
        return (20, 20, 20) if edge or knuckle else None

    write_ico(path, size, pixel)


def main():
    emblems = {
        "side_welcome.bmp": lifebuoy,
        "side_trigger.bmp": bolt,
        "side_operation.bmp": gear,
        "side_test_flow.bmp": loop_arrow,
        "side_description.bmp": text_lines,
        "side_summary.bmp": check_mark,
    }
    for name, emblem in emblems.items():
        img = background()
        emblem(img)
        footer(img)
        write_bmp(name, img)
    write_hand_icon("pointing_hand.ico")


if __name__ == "__main__":
    main()
