#!/usr/bin/python3
"""artdmx_circle.py CAPTURE.pcap UNIVERSE BASE BASE

Reads the ArtDmx packets of one universe from a classic pcap capture (written
from the Art-Net packet layout: "Art-Net\\0", OpDmx 0x5000 little-endian,
protocol version, sequence, physical, port-address little-endian, length
big-endian, then slot n at offset 17 + n) and checks that the pan and tilt
of two 16-bit moving heads (pan at BASE and BASE+1, tilt at BASE+2 and
BASE+3) go round a circle: it prints how much of the circle each head swept,
the circle's radius in parts of the full range and the phase by which the
second head runs ahead of the first.
"""
import math
import struct
import sys


def packets(path):
    with open(path, "rb") as f:
        data = f.read()
    magic = struct.unpack("<I", data[:4])[0]
    endian = "<" if magic in (0xA1B2C3D4, 0xA1B23C4D) else ">"
    link = struct.unpack(endian + "I", data[20:24])[0]
    offset = 24
    while offset + 16 <= len(data):
        _, _, caplen, _ = struct.unpack(endian + "IIII", data[offset:offset + 16])
        offset += 16
        frame = data[offset:offset + caplen]
        offset += caplen
        if link == 1:  # Ethernet
            if len(frame) < 14 or frame[12:14] != b"\x08\x00":
                continue
            frame = frame[14:]
        elif link == 113:  # Linux cooked capture
            frame = frame[16:]
        if len(frame) < 20 or frame[0] >> 4 != 4 or frame[9] != 17:
            continue
        ihl = (frame[0] & 15) * 4
        udp = frame[ihl:]
        if len(udp) < 8 or struct.unpack(">H", udp[2:4])[0] != 6454:
            continue
        yield udp[8:]


def main():
    path, universe = sys.argv[1], int(sys.argv[2])
    bases = [int(b) for b in sys.argv[3:5]]
    rows = []
    malformed = 0
    for payload in packets(path):
        if payload[:8] != b"Art-Net\0" or len(payload) < 10 or payload[8:10] != b"\x00\x50":
            continue
        if len(payload) < 18:
            malformed += 1
            continue
        port = payload[14] | payload[15] << 8
        length = payload[16] << 8 | payload[17]
        if port != universe:
            continue
        if len(payload) != 18 + length:
            malformed += 1
            continue
        slot = lambda n: payload[17 + n] if n <= length else 0
        row = []
        for base in bases:
            pan = slot(base) << 8 | slot(base + 1)
            tilt = slot(base + 2) << 8 | slot(base + 3)
            row.append((pan, tilt))
        rows.append(row)
    print("artdmx packets: %s" % ("many" if len(rows) >= 40 else str(len(rows))))
    print("length errors: %d" % malformed)
    if not rows:
        return
    angles = [[math.degrees(math.atan2(t - 32768, p - 32768)) % 360 for p, t in row] for row in rows]
    for h, base in enumerate(bases):
        tens = {int(a[h] // 10) for a in angles}
        pans = {row[h][0] >> 8 for row in rows}
        print("head %d: %d of 36 tens of degrees, %s coarse pan levels" %
              (base, len(tens), "many" if len(pans) >= 20 else str(len(pans))))
    radii = [math.hypot(p - 32768, t - 32768) / 65535 for row in rows for p, t in row]
    print("radius: %.2f to %.2f" % (min(radii), max(radii)))
    # The circular mean of the offsets, to the nearest 5 degrees.
    ahead = [(a[1] - a[0]) % 360 for a in angles]
    x = sum(math.cos(math.radians(d)) for d in ahead)
    y = sum(math.sin(math.radians(d)) for d in ahead)
    mean = math.degrees(math.atan2(y, x)) % 360
    spread = max(min(abs(d - mean), 360 - abs(d - mean)) for d in ahead)
    print("head %d ahead of head %d: %d degrees (all within %s)" %
          (bases[1], bases[0], 5 * round(mean / 5), "5" if spread <= 5 else "%.0f" % spread))


main()
