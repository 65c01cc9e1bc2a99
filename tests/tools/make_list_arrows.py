#!/usr/bin/python3
"""Draws the scroll arrows of the cue sheet's operation cells into a folder,
10 x 10 on transparency: SLUPBTN (a dark triangle pointing up) and SLDWBTN
(pointing down).

Usage: tests/tools/make_list_arrows.py resources/TPNG
Standard library only; each pixel is sampled 4 x 4 times for smooth edges.
"""
import os
import sys

import png_write

SIZE = 10
SAMPLES = 4
DARK = (0.2, 0.2, 0.22, 1.0)
CLEAR = (0.0, 0.0, 0.0, 0.0)


def up(x, y):
    """A triangle with its point at the top, rows 2.5 to 7.5."""
    if y < 2.5 or y > 7.5:
        return CLEAR
    half = 4.0 * (y - 2.5) / 5.0
    return DARK if abs(x - 5.0) <= half else CLEAR


def down(x, y):
    return up(x, SIZE - y)


PICTURES = {"SLUPBTN": up, "SLDWBTN": down}


def main():
    folder = sys.argv[1]
    for name, sample in PICTURES.items():
        png_write.write_png(os.path.join(folder, name + ".png"), SIZE, SAMPLES, sample)


if __name__ == "__main__":
    main()
