"""Shared by the icon drawers: renders a square picture from a sample
function, averaging samples x samples points per pixel (colours weighted by
their alpha for clean edges), and writes it as an 8-bit RGBA PNG with one
IDAT chunk, unfiltered rows, zlib level 9. Standard library only.
"""
import struct
import zlib


def render(size, samples, sample):
    """The rows of the picture, each led by its filter byte (none).
    `sample(x, y)` answers RGBA (0..1) at one point."""
    rows = []
    for py in range(size):
        row = bytearray([0])  # filter: none
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    r, g, b, a = sample(px + (sx + 0.5) / samples, py + (sy + 0.5) / samples)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / (samples * samples)
            rgb = [c / acc[3] for c in acc[:3]] if acc[3] > 0 else [0.0, 0.0, 0.0]
            row += bytes(int(round(min(max(c, 0.0), 1.0) * 255)) for c in rgb + [alpha])
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(tag, data):
    body = tag + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, size, samples, sample):
    """Renders the picture and writes it to `path`."""
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(render(size, samples, sample), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)
