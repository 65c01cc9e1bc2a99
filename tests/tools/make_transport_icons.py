#!/usr/bin/python3
"""Draws the cue sheet's transport button pictures into a folder, 16 x 16 on
transparency: PLAYOFBTN (a dark play triangle), PLAYONBTN (the triangle in
green), CAPTBTN (a red dot), STOPBTN (a dark square) and ZEROBTN (a bar
and a triangle pointing back to it).

Usage: tests/tools/make_transport_icons.py resources/TPNG
Standard library only; each pixel is sampled 4 x 4 times for smooth edges.
"""
import os
import sys

import png_write

SIZE = 16
SAMPLES = 4
DARK = (0.2, 0.2, 0.22, 1.0)
GREEN = (0.1, 0.65, 0.15, 1.0)
RED = (0.85, 0.1, 0.1, 1.0)
CLEAR = (0.0, 0.0, 0.0, 0.0)


def right_triangle(x, y, left, right):
    """A triangle pointing right, from x = left to x = right, rows 3 to 13."""
    if x < left or x > right:
        return False
    half = 5.0 * (right - x) / (right - left)
    return abs(y - 8.0) <= half


def left_triangle(x, y, left, right):
    return right_triangle(left + right - x, y, left, right)


def play(colour):
    return lambda x, y: colour if right_triangle(x, y, 4.0, 13.0) else CLEAR


def capture(x, y):
    return RED if (x - 8.0) ** 2 + (y - 8.0) ** 2 <= 5.0 ** 2 else CLEAR


def stop(x, y):
    return DARK if 3.5 <= x <= 12.5 and 3.5 <= y <= 12.5 else CLEAR


def zero(x, y):
    if 3.0 <= x <= 5.0 and 3.0 <= y <= 13.0:
        return DARK
    return DARK if left_triangle(x, y, 5.5, 13.5) else CLEAR


PICTURES = {
    "PLAYOFBTN": play(DARK),
    "PLAYONBTN": play(GREEN),
    "CAPTBTN": capture,
    "STOPBTN": stop,
    "ZEROBTN": zero,
}


def main():
    folder = sys.argv[1]
    for name, sample in PICTURES.items():
        png_write.write_png(os.path.join(folder, name + ".png"), SIZE, SAMPLES, sample)


if __name__ == "__main__":
    main()
