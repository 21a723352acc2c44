#!/usr/bin/env python3
"""Writes the WAV seeds of the clip loader's fuzz target into clips/: one small file for each
encoding the loader reads, and the chunk layouts it must step over. Run it from this folder."""
import math
import struct

FRAMES = 32


def tone(channels):
    return [0.5 * math.sin(2 * math.pi * 3 * i / FRAMES + c) for i in range(FRAMES) for c in range(channels)]


def encode(samples, bits, is_float):
    if is_float:
        return b"".join(struct.pack("<f", s) for s in samples)
    if bits == 8:
        return bytes(round(s * 127) + 128 for s in samples)
    full = (1 << (bits - 1)) - 1
    return b"".join(round(s * full).to_bytes(bits // 8, "little", signed=True) for s in samples)


def chunk(tag, body):
    return tag + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def wav(channels, rate, bits, is_float=False, extensible=False, extra=b""):
    block = channels * bits // 8
    tag = 3 if is_float else 1
    fmt = struct.pack("<HHIIHH", 0xFFFE if extensible else tag, channels, rate, rate * block, block, bits)
    if extensible:  # valid bits, channel mask, then the real format in the sub-format GUID
        fmt += struct.pack("<HHI", 22, bits, 3 if channels == 2 else 4)
        fmt += struct.pack("<H", tag) + bytes.fromhex("000000001000800000aa00389b71")
    body = b"WAVE" + chunk(b"fmt ", fmt) + extra + chunk(b"data", encode(tone(channels), bits, is_float))
    return b"RIFF" + struct.pack("<I", len(body)) + body


SEEDS = {
    "pcm8-mono-8000.wav": wav(1, 8000, 8),
    "pcm16-stereo-44100-with-chunks.wav": wav(2, 44100, 16, extra=chunk(b"LIST", b"INFOISFT\3\0\0\0us\0")),
    "pcm24-mono-96000.wav": wav(1, 96000, 24),
    "pcm32-stereo-48000.wav": wav(2, 48000, 32),
    "float32-mono-22050.wav": wav(1, 22050, 32, is_float=True),
    "extensible-pcm16-stereo-48000.wav": wav(2, 48000, 16, extensible=True),
}

for name, data in SEEDS.items():
    with open("clips/" + name, "wb") as out:
        out.write(data)
