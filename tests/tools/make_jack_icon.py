#!/usr/bin/python3
"""Draws the Patch bay's jack, resources/TPNG/IJACK.png: a 13 x 13 socket
seen from the front, a dark rim around a light metal ring with a black hole
in the middle, on transparency. The middle pixel is the jack's centre, where
the cable view's cables begin and end.

Usage: tests/tools/make_jack_icon.py resources/TPNG/IJACK.png
Standard library only; each pixel is sampled 4 x 4 times for smooth edges.
"""
import math
import sys

import png_write

SIZE = 13
SAMPLES = 4
CENTRE = SIZE / 2.0


def sample(x, y):
    r = math.hypot(x - CENTRE, y - CENTRE)
    if r > 6.4:
        return (0.0, 0.0, 0.0, 0.0)
    if r > 5.2:
        return (0.25, 0.25, 0.27, 1.0)  # rim
    if r > 2.6:
        return (0.78, 0.78, 0.80, 1.0)  # metal ring
    return (0.05, 0.05, 0.05, 1.0)      # the hole


def main():
    png_write.write_png(sys.argv[1], SIZE, SAMPLES, sample)


if __name__ == "__main__":
    main()
