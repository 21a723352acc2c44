#!/usr/bin/env python3
"""Writes the collectibles' models: assets/models/Gem.gltf (a cut gem, 2.5 wide and 2.7 tall,
its point down at y = -0.6: a diamond stands at a third of that, floating above the road
with its origin at the line's centre) and Crown.gltf (a band of five spikes, 0.9 wide and 0.8
tall, standing on y = 0). Flat-shaded triangles, no materials (the scene gives the look). Run from the
repository root; the same output every time."""
import base64
import json
import math
import struct


def ring(count, radius, y, turn=0.0):
    return [(radius * math.sin(2 * math.pi * (i + turn) / count), y, radius * math.cos(2 * math.pi * (i + turn) / count))
            for i in range(count)]


def gem():
    table, girdle = ring(8, 0.7, 2.1, 0.5), ring(8, 1.25, 1.5)
    top, point = (0.0, 2.1, 0.0), (0.0, -0.6, 0.0)
    triangles = []
    for i in range(8):
        j = (i + 1) % 8
        triangles.append((top, table[j], table[i]))
        triangles += [(table[i], table[j], girdle[j]), (table[i], girdle[j], girdle[i])]
        triangles.append((girdle[i], girdle[j], point))
    return triangles


def crown():
    count = 10
    bottom = ring(count, 0.45, 0.0)
    # Spikes at the even corners, dips between them.
    top = [(x, 0.8 if i % 2 == 0 else 0.4, z) for i, (x, _, z) in enumerate(ring(count, 0.45, 0.0))]
    triangles = []
    for i in range(count):
        j = (i + 1) % count
        outside = [(bottom[i], bottom[j], top[j]), (bottom[i], top[j], top[i])]
        triangles += outside + [(a, c, b) for a, b, c in outside]  # seen from inside too
    return triangles


def write(path, triangles):
    # glTF winds counter-clockwise seen from outside, in its right-handed frame: the rings above
    # run clockwise seen from above, so each triangle is turned round.
    points = [p for a, b, c in triangles for p in (a, c, b)]
    data = b"".join(struct.pack("<3f", *p) for p in points)
    low = [min(p[k] for p in points) for k in range(3)]
    high = [max(p[k] for p in points) for k in range(3)]
    model = {
        "asset": {"version": "2.0", "generator": "tools/make-models.py"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": len(points), "type": "VEC3",
                       "min": low, "max": high}],
        "bufferViews": [{"buffer": 0, "byteLength": len(data)}],
        "buffers": [{"byteLength": len(data),
                     "uri": "data:application/octet-stream;base64," + base64.b64encode(data).decode()}],
    }
    with open(path, "w") as out:
        json.dump(model, out, indent=1)
        out.write("\n")


write("assets/models/Gem.gltf", gem())
write("assets/models/Crown.gltf", crown())
