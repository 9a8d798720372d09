#!/usr/bin/env python3
"""Writes the soft puff that is heard when something is deleted, as an AIFF file."""

import math
import random
import struct
import sys
from pathlib import Path

RATE = 22050
SECONDS = 0.35
PEAK = 12000


def samples():
    """Noise that swells at once, then grows duller as it dies away."""
    noise = random.Random(1)
    count = int(RATE * SECONDS)
    level = 0.0
    for index in range(count):
        age = index / count
        level += (noise.uniform(-1, 1) - level) * (0.45 - 0.4 * age)
        yield round(PEAK * level * min(age * 25, 1) * (1 - age) ** 2)


def extended_float(value):
    """The 80-bit number in which AIFF states its sample rate."""
    mantissa, exponent = math.frexp(value)
    return struct.pack(">HQ", 16382 + exponent, int(mantissa * 2**64))


def chunk(name, content):
    return name + struct.pack(">I", len(content)) + content


def aiff(values):
    mono_16_bit = struct.pack(">HIH", 1, len(values), 16) + extended_float(RATE)
    sound = struct.pack(f">II{len(values)}h", 0, 0, *values)
    return chunk(b"FORM", b"AIFF" + chunk(b"COMM", mono_16_bit) + chunk(b"SSND", sound))


if __name__ == "__main__":
    Path(sys.argv[1]).write_bytes(aiff(list(samples())))
