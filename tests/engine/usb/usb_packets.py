#!/usr/bin/env python3
"""Encoder and decoder of the USB DMX packet format, written from the format's
description alone, to check the program's own writer and parser.

  usb_packets.py encode HEXBYTE...      one frame (start code first)
  usb_packets.py encode --ramp N        frame of N bytes: 0, 1, 2 ... (mod 256)
  usb_packets.py decode                 hex transfer bytes on stdin; prints
                                        each frame found, as hex, one a line

Output format: a frame of n bytes is one transfer of n + ceil(n/8) +
ceil(n/56) bytes in 64-byte packets; byte 0 of a packet is 0x00, then seven
groups of a flag byte and eight data bytes; only the frame's first group has
flag 0x01. Input: bit k of a flag marks data byte k as a frame's start code.
"""
import sys


def encode(frame):
    if not 1 <= len(frame) <= 513:
        raise ValueError("a frame has 1 to 513 bytes")
    out = bytearray()
    for start in range(0, len(frame), 8):
        if start % 56 == 0:
            out.append(0x00)
        out.append(0x01 if start == 0 else 0x00)
        out.extend(frame[start:start + 8])
    expected = len(frame) + -(-len(frame) // 8) + -(-len(frame) // 56)
    assert len(out) == expected
    return bytes(out)


def decode(transfer):
    """Cuts a byte stream of 64-byte packets into frames at start marks."""
    frames = []
    current = None
    for packet_start in range(0, len(transfer), 64):
        packet = transfer[packet_start:packet_start + 64]
        for group in range(7):
            flag_at = 1 + 9 * group
            if flag_at >= len(packet):
                break
            flag = packet[flag_at]
            for k in range(8):
                at = flag_at + 1 + k
                if at >= len(packet):
                    break
                if flag & (1 << k):
                    if current is not None:
                        frames.append(bytes(current))
                    current = bytearray()
                if current is not None and len(current) < 513:
                    current.append(packet[at])
    if current is not None:
        frames.append(bytes(current))
    return frames


def main(argv):
    if len(argv) >= 2 and argv[1] == "encode":
        if len(argv) == 4 and argv[2] == "--ramp":
            frame = bytes(i % 256 for i in range(int(argv[3])))
        else:
            frame = bytes(int(text, 16) for text in argv[2:])
        print(" ".join("%02x" % b for b in encode(frame)))
        return 0
    if len(argv) == 2 and argv[1] == "decode":
        transfer = bytes(int(text, 16) for text in sys.stdin.read().split())
        for frame in decode(transfer):
            print(" ".join("%02x" % b for b in frame))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
