"""Writes the sound of the trash effect, a short puff of fading noise, as an AIFF file."""

import random
import struct
import sys

RATE = 22050
RATE_AS_EXTENDED_FLOAT = bytes.fromhex("400dac44000000000000")
LENGTH = RATE * 3 // 10


def samples():
    noise = random.Random(1)
    level = 0.0
    for n in range(LENGTH):
        left = 1 - n / LENGTH
        level += (noise.uniform(-1, 1) - level) * 0.4 * left  # duller as it fades
        yield int(16000 * level * min(1, n / 200) * left**2)


def chunk(name, content):
    return name + struct.pack(">I", len(content)) + content


def main(path):
    common = chunk(b"COMM", struct.pack(">HIH", 1, LENGTH, 16) + RATE_AS_EXTENDED_FLOAT)
    sound = chunk(b"SSND", struct.pack(f">II{LENGTH}h", 0, 0, *samples()))
    with open(path, "wb") as file:
        file.write(chunk(b"FORM", b"AIFF" + common + sound))


if __name__ == "__main__":
    main(sys.argv[1])
