#!/usr/bin/env python3
"""Draws the updater's artwork: the window logo and the application icon.

    python3 draw-artwork.py [output-folder]

writes logo.png (499 x 111, drawn for the red panel of the main window), the same logo for
screens at 150% and 200% (logo@1.5x.png, 749 x 167, and logo@2x.png, 998 x 222), and
icon-256.png, icon-48.png, icon-32.png, icon-16.png, and icon.ico (the same four pictures, for the
Windows executables). Standard library only: every shape is a
distance field, so edges are anti-aliased at any size, and the PNG encoder is zlib. The output is
deterministic; the PNGs are committed beside this script.
"""

import math
import os
import struct
import sys
import zlib


# ---------------------------------------------------------------- distance fields (pixel units)

def segment(ax, ay, bx, by):
    """Distance to the segment a-b."""
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy

    def distance(x, y):
        t = ((x - ax) * dx + (y - ay) * dy) / length2 if length2 else 0.0
        t = min(1.0, max(0.0, t))
        return math.hypot(x - ax - t * dx, y - ay - t * dy)
    return distance


def arc(cx, cy, radius, start, end):
    """Distance to the arc of a circle, angles in degrees, clockwise on screen (y grows down)."""
    a0, a1 = math.radians(start), math.radians(end)
    ends = [(cx + radius * math.cos(a), cy + radius * math.sin(a)) for a in (a0, a1)]

    def distance(x, y):
        angle = math.atan2(y - cy, x - cx)
        while angle < a0:
            angle += 2 * math.pi
        if angle <= a1:
            return abs(math.hypot(x - cx, y - cy) - radius)
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends)
    return distance


def rounded_box(left, top, right, bottom, corner):
    """Signed distance to a rectangle with rounded corners (negative inside)."""
    cx, cy = (left + right) / 2, (top + bottom) / 2
    hx, hy = (right - left) / 2 - corner, (bottom - top) / 2 - corner

    def distance(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - corner
    return distance


class Strokes:
    """A set of centre lines drawn with one round pen; also a signed distance field."""

    def __init__(self, pen):
        self.pen = pen
        self.lines = []

    def add(self, *lines):
        self.lines.extend(lines)

    def __call__(self, x, y):
        return min(line(x, y) for line in self.lines) - self.pen

    def offset(self, dx, dy):
        return lambda x, y: self(x - dx, y - dy)


# ---------------------------------------------------------------- canvas

class Canvas:
    """Pixels for a picture designed in width x height units and drawn at scale pixels per unit:
    shapes, boxes and softness stay in design units, so every scale draws the same picture."""

    def __init__(self, width, height, scale=1.0):
        self.scale = scale
        self.width, self.height = math.ceil(width * scale), math.ceil(height * scale)
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(self.width * self.height)]  # premultiplied

    def paint(self, shape, colour, alpha=1.0, softness=1.0, box=None):
        """Composites colour over the canvas where the signed distance field is negative.
        softness widens the edge ramp, in design units; box limits the work to (left, top, right,
        bottom), in design units."""
        scale = self.scale
        left, top, right, bottom = (edge * scale for edge in box) if box else (0, 0, self.width, self.height)
        left, top = max(0, int(left)), max(0, int(top))
        right, bottom = min(self.width, int(math.ceil(right))), min(self.height, int(math.ceil(bottom)))
        r, g, b = colour
        # The edge ramp is one pixel wide at every scale, times the softness asked for.
        ramp = softness * (scale if softness > 1.0 else 1.0)
        for y in range(top, bottom):
            row = y * self.width
            for x in range(left, right):
                d = shape((x + 0.5) / scale, (y + 0.5) / scale) * scale
                coverage = min(1.0, max(0.0, 0.5 - d / ramp)) * alpha
                if coverage <= 0.0:
                    continue
                pixel = self.pixels[row + x]
                keep = 1.0 - coverage
                pixel[0] = r * coverage + pixel[0] * keep
                pixel[1] = g * coverage + pixel[1] * keep
                pixel[2] = b * coverage + pixel[2] * keep
                pixel[3] = coverage + pixel[3] * keep

    def paint_gradient(self, shape, top_colour, bottom_colour):
        for y in range(self.height):
            t = (y + 0.5) / self.height
            colour = tuple(a + (b - a) * t for a, b in zip(top_colour, bottom_colour))
            self.paint(shape, colour, box=(0, y / self.scale, self.width / self.scale, (y + 1) / self.scale))

    def png(self):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)  # no filter
            for r, g, b, a in self.pixels[y * self.width:(y + 1) * self.width]:
                if a <= 0.0:
                    raw.extend(b"\0\0\0\0")
                    continue
                raw.extend(round(min(1.0, c / a) * 255) for c in (r, g, b))
                raw.append(round(a * 255))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def rgb(hex_colour):
    return tuple(int(hex_colour[i:i + 2], 16) / 255 for i in (1, 3, 5))


# ---------------------------------------------------------------- lettering

def glyph(letter, x, top, height, pen):
    """Centre lines of one capital of a geometric sans; returns (lines, advance width)."""
    r, h = pen, height
    bottom = top + h - r
    up = top + r
    width = {"L": 0.62, "U": 0.78, "M": 0.96, "A": 0.9, "R": 0.74, "O": 1.0,
             "K": 0.72, "E": 0.62, "V": 0.86}[letter] * h
    left, right, mid = x + r, x + width - r, x + width / 2
    if letter == "L":
        lines = [segment(left, up, left, bottom), segment(left, bottom, right, bottom)]
    elif letter == "U":
        bowl = (right - left) / 2
        lines = [segment(left, up, left, bottom - bowl), segment(right, up, right, bottom - bowl),
                 arc(mid, bottom - bowl, bowl, 0, 180)]
    elif letter == "M":
        valley = top + h * 0.64
        lines = [segment(left, bottom, left, up), segment(left, up, mid, valley),
                 segment(mid, valley, right, up), segment(right, up, right, bottom)]
    elif letter == "A":
        bar = top + h * 0.68
        spread = (bar - up) / (bottom - up) * (mid - left)
        lines = [segment(left, bottom, mid, up), segment(mid, up, right, bottom),
                 segment(mid - spread, bar, mid + spread, bar)]
    elif letter == "R":
        bowl = h * 0.27 - r / 2
        turn = right - bowl
        waist = up + 2 * bowl
        lines = [segment(left, bottom, left, up), segment(left, up, turn, up),
                 arc(turn, up + bowl, bowl, -90, 90), segment(left, waist, turn, waist),
                 segment(turn - bowl * 0.4, waist, right, bottom)]
    elif letter == "O":
        lines = [arc(mid, top + h / 2, h / 2 - r, 0, 360)]
    elif letter == "K":
        lines = [segment(left, up, left, bottom), segment(right, up, left, top + h * 0.6),
                 segment(left + (right - left) * 0.3, top + h * 0.45, right, bottom)]
    elif letter == "E":
        middle = top + h / 2
        lines = [segment(left, up, left, bottom), segment(left, up, right, up),
                 segment(left, middle, right - (right - left) * 0.15, middle),
                 segment(left, bottom, right, bottom)]
    elif letter == "V":
        lines = [segment(left, up, mid, bottom), segment(mid, bottom, right, up)]
    return lines, width


def lettering(text, x, top, height, pen, tracking):
    strokes = Strokes(pen)
    for letter in text:
        lines, width = glyph(letter, x, top, height, pen)
        strokes.add(*lines)
        x += width + tracking
    return strokes, x - tracking


# ---------------------------------------------------------------- pictures

RED_LIGHT, RED_DARK = rgb("#d63a3a"), rgb("#8a0c0c")
WHITE, KEY_BLACK, SHADOW, BLUSH = rgb("#ffffff"), rgb("#2e0606"), rgb("#3a0000"), rgb("#ffd6d6")


def keyboard(left, top, key_width, key_height, gap, keys, with_black_keys, corner):
    """White keys, and the black keys of the octave pattern (none after the 3rd and 7th key)."""
    white = [rounded_box(left + i * (key_width + gap), top, left + i * (key_width + gap) + key_width,
                         top + key_height, corner) for i in range(keys)]
    black = []
    if with_black_keys:
        width = key_width * 0.62
        for i in range(keys - 1):
            if i % 7 in (2, 6):
                continue
            centre = left + (i + 1) * (key_width + gap) - gap / 2
            black.append(rounded_box(centre - width / 2, top, centre + width / 2,
                                     top + key_height * 0.6, corner))
    union = lambda shapes: (lambda x, y: min(s(x, y) for s in shapes))  # noqa: E731
    return union(white), union(black) if black else None


def chevron(cx, top, half_width, rise, pen):
    strokes = Strokes(pen)
    strokes.add(segment(cx - half_width, top + rise, cx, top), segment(cx, top, cx + half_width, top + rise))
    return strokes


def logo(scale):
    canvas = Canvas(499, 111, scale)
    keys, black = keyboard(left=8, top=40, key_width=12.5, key_height=62, gap=3, keys=7,
                           with_black_keys=True, corner=2.5)
    arrow = chevron(cx=8 + (7 * 12.5 + 6 * 3) / 2, top=9, half_width=24, rise=20, pen=4.5)
    brand, _ = lettering("KELVRA", 140, 12, 12, 1.5, 6)
    model, _ = lettering("LUMARO", 138, 34, 62, 6, 10)

    shadow = lambda s: (lambda x, y: s(x - 1.5, y - 2.5))  # noqa: E731
    for shape, box in ((keys, (8, 40, 130, 108)), (arrow, (20, 5, 110, 40)), (model, (130, 30, 499, 104))):
        canvas.paint(shadow(shape), SHADOW, alpha=0.45, softness=3.0, box=box)
    canvas.paint(keys, WHITE, box=(6, 36, 118, 104))
    canvas.paint(black, KEY_BLACK, box=(6, 30, 118, 84))
    canvas.paint(arrow, WHITE, box=(20, 2, 100, 36))
    canvas.paint(brand, BLUSH, box=(136, 8, 240, 28))
    canvas.paint(model, WHITE, box=(132, 30, 499, 100))
    return canvas


def icon(size):
    s = size / 256  # designed on a 256 grid
    canvas = Canvas(size, size)
    tile = rounded_box(4 * s, 4 * s, 252 * s, 252 * s, 48 * s)
    canvas.paint_gradient(tile, RED_LIGHT, RED_DARK)
    detailed = size >= 48
    keys, black = keyboard(left=42 * s, top=138 * s, key_width=(172 / 4 - 9 * 3 / 4) * s,
                           key_height=82 * s, gap=9 * s, keys=4, with_black_keys=detailed,
                           corner=6 * s)
    arrow = chevron(cx=128 * s, top=42 * s, half_width=62 * s, rise=58 * s, pen=max(15 * s, 1.2))
    canvas.paint(keys, WHITE)
    if black:
        canvas.paint(black, KEY_BLACK)
    canvas.paint(arrow, WHITE)
    return canvas


def ico(sizes_and_pngs):
    """A Windows icon file whose pictures are stored as PNG, as Windows reads them since Vista."""
    header = struct.pack("<HHH", 0, 1, len(sizes_and_pngs))
    entries = b""
    offset = len(header) + 16 * len(sizes_and_pngs)
    for size, png in sizes_and_pngs:
        # A width or height of 256 is written as 0.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
    return header + entries + b"".join(png for _, png in sizes_and_pngs)


LOGO_SCALES = {"logo.png": 1.0, "logo@1.5x.png": 1.5, "logo@2x.png": 2.0}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    sizes = (256, 48, 32, 16)
    # The window picks the logo that fits the screen's scale.
    pictures = {name: logo(scale).png() for name, scale in LOGO_SCALES.items()}
    pictures.update({f"icon-{size}.png": icon(size).png() for size in sizes})
    pictures["icon.ico"] = ico([(size, pictures[f"icon-{size}.png"]) for size in sizes])
    for name, data in pictures.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
