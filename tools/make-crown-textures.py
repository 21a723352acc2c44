#!/usr/bin/env python3
"""Draws the crown pictures of the levels: assets/textures/Crown.png (filled) and
CrownOutline.png (its outline), white on transparent, for materials and UI to tint, and
CrownGold.png, filled in gold with a darker rim, for the lit crown icons (the crown sets
their tint to white). Run from the repository root; the same output every time."""
import math
import struct
import zlib

SIZE = 128
SAMPLES = 4  # per axis, for smooth edges
OUTLINE = 8.0  # pixels
# Three spikes on a band, clockwise from the bottom left, in pixels from the top left.
CROWN = [(16, 100), (16, 38), (42, 66), (64, 20), (86, 66), (112, 38), (112, 100)]
TIPS = [(16, 34, 8), (64, 16, 9), (112, 34, 8)]


def inside(x, y):
    hit = False
    for (x1, y1), (x2, y2) in zip(CROWN, CROWN[1:] + CROWN[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit or any(math.hypot(x - cx, y - cy) <= r for cx, cy, r in TIPS)


def edge_distance(x, y):
    best = min(abs(math.hypot(x - cx, y - cy) - r) for cx, cy, r in TIPS)
    for (x1, y1), (x2, y2) in zip(CROWN, CROWN[1:] + CROWN[:1]):
        dx, dy = x2 - x1, y2 - y1
        t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
        best = min(best, math.hypot(x - x1 - t * dx, y - y1 - t * dy))
    return best


WHITE = (255, 255, 255)
GOLD = (255, 210, 74)
RIM = (184, 134, 11)
RIM_WIDTH = 5.0


def pixel(x, y, outline, fill, rim):
    """The pixel's colour and alpha: the share of its samples inside the shape (or the outline),
    coloured RIM near the edge and FILL within."""
    hits, rims = 0, 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            px, py = x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES
            if not inside(px, py):
                continue
            edge = edge_distance(px, py)
            if outline and edge >= OUTLINE:
                continue
            hits += 1
            rims += edge < RIM_WIDTH
    if hits == 0:
        return bytes(list(rim) + [0])  # the edge's colour, so filtering at the edge stays in tone
    share = rims / hits
    color = [round(f + (r - f) * share) for f, r in zip(fill, rim)]
    return bytes(color + [round(255 * hits / (SAMPLES * SAMPLES))])


def png(path, outline, fill=WHITE, rim=WHITE):
    rows = b""
    for y in range(SIZE):
        rows += b"\0" + b"".join(pixel(x, y, outline, fill, rim) for x in range(SIZE))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
                  chunk(b"IEND", b""))


png("assets/textures/Crown.png", False)
png("assets/textures/CrownOutline.png", True)
png("assets/textures/CrownGold.png", False, GOLD, RIM)
