#!/usr/bin/python3
"""Draws the application's icon, resources/TPNG/APP.png: a stage spotlight
on a dark rounded square, its warm beam falling on a pool of light.

Usage: tests/tools/make_app_icon.py resources/TPNG/APP.png
Standard library only; each pixel is sampled 4 x 4 times for smooth edges.
"""
import math
import sys

import png_write

SIZE = 48
SAMPLES = 4


def rounded_square(x, y, inset, radius):
    lo, hi = inset, SIZE - inset
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2 and lo <= x <= hi and lo <= y <= hi


def in_ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def in_beam(x, y):
    # A cone from the lens (top, narrow) to the pool (bottom, wide).
    top, bottom = 15.0, 38.0
    if y < top or y > bottom:
        return False
    share = (y - top) / (bottom - top)
    half = 4.0 + share * 12.0
    return abs(x - 24.0) <= half


def in_lamp(x, y):
    # The lamp body: a short barrel tilted toward the viewer, with a yoke.
    if 17.0 <= x <= 31.0 and 6.0 <= y <= 14.0:
        return True
    if 14.0 <= x <= 34.0 and 3.5 <= y <= 5.5:
        return True
    if 14.0 <= x <= 16.0 and 3.5 <= y <= 12.0:
        return True
    return 32.0 <= x <= 34.0 and 3.5 <= y <= 12.0


def blend(dst, src, alpha):
    return tuple(d * (1 - alpha) + s * alpha for d, s in zip(dst, src))


def sample(x, y):
    """RGBA (0..1) of one sample point."""
    if not rounded_square(x, y, 1.0, 9.0):
        return (0.0, 0.0, 0.0, 0.0)
    # Background: a deep blue-grey that darkens toward the bottom.
    shade = y / SIZE
    color = (0.17 - 0.06 * shade, 0.21 - 0.07 * shade, 0.30 - 0.08 * shade)
    if in_ellipse(x, y, 24.0, 38.0, 17.0, 4.5):
        glow = 1.0 - ((x - 24.0) / 17.0) ** 2
        color = blend(color, (1.0, 0.86, 0.45), 0.55 + 0.35 * glow)
    if in_beam(x, y):
        fade = 0.55 - 0.30 * (y - 15.0) / 23.0
        color = blend(color, (1.0, 0.90, 0.55), fade)
    if in_lamp(x, y):
        color = (0.80, 0.83, 0.88) if y < 8.0 and 17.0 <= x <= 31.0 else (0.62, 0.66, 0.72)
    if in_ellipse(x, y, 24.0, 14.5, 6.0, 2.0):
        color = (1.0, 0.97, 0.82)
    return color + (1.0,)


def main():
    png_write.write_png(sys.argv[1], SIZE, SAMPLES, sample)


if __name__ == "__main__":
    main()
