#!/usr/bin/python3
"""Draws the Recorder's button pictures into a folder, 16 x 16 on
transparency: RECOFBTN (a dark dot in a ring: record, idle), RECONBTN (the
dot in red: recording) and LOADBTN (an arrow pointing down onto a bar: take
the current time into a field).

Usage: tests/tools/make_recorder_icons.py resources/TPNG
Standard library only; each pixel is sampled 4 x 4 times for smooth edges.
"""
import os
import sys

import png_write

SIZE = 16
SAMPLES = 4
DARK = (0.2, 0.2, 0.22, 1.0)
RED = (0.85, 0.1, 0.1, 1.0)
CLEAR = (0.0, 0.0, 0.0, 0.0)


def record(colour):
    def sample(x, y):
        distance = ((x - 8.0) ** 2 + (y - 8.0) ** 2) ** 0.5
        if distance <= 4.0:
            return colour
        return DARK if 5.5 <= distance <= 6.5 else CLEAR
    return sample


def load(x, y):
    if 2.5 <= y <= 4.0 and 3.0 <= x <= 13.0:
        return DARK
    if 6.5 <= x <= 9.5 and 5.5 <= y <= 9.0:
        return DARK
    # The arrow's head, pointing down to y = 14.
    if 9.0 <= y <= 14.0 and abs(x - 8.0) <= 4.5 * (14.0 - y) / 5.0:
        return DARK
    return CLEAR


PICTURES = {
    "RECOFBTN": record(DARK),
    "RECONBTN": record(RED),
    "LOADBTN": load,
}


def main():
    folder = sys.argv[1]
    for name, sample in PICTURES.items():
        png_write.write_png(os.path.join(folder, name + ".png"), SIZE, SAMPLES, sample)


if __name__ == "__main__":
    main()
