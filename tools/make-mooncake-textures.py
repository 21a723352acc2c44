#!/usr/bin/env python3
"""Draws the menu's mooncake icons: assets/textures/Mooncake.png (a found mooncake, golden with
a scalloped rim and a stamped cross) and MooncakeEmpty.png (a white ring). Run from the
repository root; the same output every time."""
import math
import struct
import zlib

SIZE = 64
CENTRE = SIZE / 2 - 0.5


def write_png(path, pixel):
    rows = b''.join(b'\x00' + bytes(sum((pixel(x, y) for x in range(SIZE)), ())) for y in range(SIZE))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    header = struct.pack('>IIBBBBB', SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(rows, 9)) +
                  chunk(b'IEND', b''))


def found(x, y):
    r = math.hypot(x - CENTRE, y - CENTRE)
    if r > 30:
        return (0, 0, 0, 0)
    rim = 28 + 1.5 * math.cos(8 * math.atan2(y - CENTRE, x - CENTRE))
    if r > rim:
        return (176, 112, 40, 255)
    if abs(r - 17) < 1.2 or (r < 17 and (abs(x - CENTRE) < 1.0 or abs(y - CENTRE) < 1.0)):
        return (190, 122, 46, 255)
    return (236, 178, 80, 255)


def empty(x, y):
    r = math.hypot(x - CENTRE, y - CENTRE)
    return (255, 255, 255, 200) if 26 <= r <= 30 else (0, 0, 0, 0)


write_png('assets/textures/Mooncake.png', found)
write_png('assets/textures/MooncakeEmpty.png', empty)
