#!/usr/bin/python3
"""Draws the warning sign, resources/TPNG/WARNING.png: a 16 x 16 amber
triangle with a dark outline and a dark exclamation mark, on transparency.

Usage: tests/tools/make_warning_icon.py resources/TPNG/WARNING.png
Standard library only; each pixel is sampled 4 x 4 times for smooth edges.
"""
import sys

import png_write

SIZE = 16
SAMPLES = 4
TOP = (8.0, 1.0)
LEFT = (0.5, 15.0)
RIGHT = (15.5, 15.0)


def inside_triangle(x, y, inset):
    """Whether the point lies in the triangle shrunk by `inset` pixels."""
    if y > LEFT[1] - inset:
        return False
    # Each slanted side: the half-width grows linearly from the apex.
    slope = (RIGHT[0] - TOP[0]) / (LEFT[1] - TOP[1])
    apex = TOP[1] + inset * 2.2
    if y < apex:
        return False
    half = (y - apex) * slope
    return abs(x - TOP[0]) <= half


def in_mark(x, y):
    # The bar of the exclamation mark and its dot.
    if 7.1 <= x <= 8.9 and 5.5 <= y <= 10.5:
        return True
    return 7.1 <= x <= 8.9 and 11.8 <= y <= 13.4


def sample(x, y):
    if not inside_triangle(x, y, 0.0):
        return (0.0, 0.0, 0.0, 0.0)
    if not inside_triangle(x, y, 1.1):
        return (0.35, 0.22, 0.0, 1.0)  # outline
    if in_mark(x, y):
        return (0.15, 0.10, 0.02, 1.0)
    return (1.0, 0.76, 0.10, 1.0)  # amber


def main():
    png_write.write_png(sys.argv[1], SIZE, SAMPLES, sample)


if __name__ == "__main__":
    main()
