#!/usr/bin/python3
"""Writes MIDI timecode quarter-frame data bytes, as a timecode generator sends them.

From the MIDI 1.0 MIDI Time Code rules: a full time takes eight quarter-frame
messages (status 0xF1), four per frame, so one sequence spans two frames. The
data byte of each is the piece number in bits 4-6 and a nibble in bits 0-3:
  piece 0/1  frames low/high nibble
  piece 2/3  seconds low/high nibble
  piece 4/5  minutes low/high nibble
  piece 6/7  hours low nibble / bit 0 hours bit 4, bits 1-2 the rate:
             0 24, 1 25, 2 29.97 drop-frame, 3 30 frames a second
A sequence carries the time of the frame at which its piece 0 is sent; when
the tape runs forwards the pieces go 0 to 7, backwards 7 to 0 with the time
running down. At 29.97 (drop-frame) the labels ;00 and ;01 are left out at
the start of every minute that is not a multiple of ten.

A receiver knows a time once it has eight pieces in a row; forwards it
reports at the piece 0 that begins the next sequence (the previous eight are
then known to be whole), backwards at the piece 0 that ends the sequence; in
both cases the two frames the sequence took are added.

Only the data bytes are written (to stdout, raw); splitting them out of a
MIDI stream is the MIDI input's business. The times a receiver should report
are announced on stderr, one a line, as HH:MM:SS:FF.
"""
import argparse
import sys

RATES = {"24": (24, 0), "25": (25, 1), "29": (30, 2), "29.97": (30, 2), "30": (30, 3)}


def label_to_count(label, fps, drop):
    h, m, s, f = label
    minutes = h * 60 + m
    count = (minutes * 60 + s) * fps + f
    if drop:
        count -= 2 * (minutes - minutes // 10)
    return count


def count_to_label(count, fps, drop):
    day = 24 * 3600 * fps - (2 * (24 * 60 - 24 * 6) if drop else 0)
    count %= day
    if drop:
        blocks, rest = divmod(count, 17982)  # frames in ten drop-frame minutes
        count += 18 * blocks
        if rest > 1:
            count += 2 * ((rest - 2) // 1798)
    f = count % fps
    s = count // fps % 60
    m = count // (fps * 60) % 60
    h = count // (fps * 3600)
    return (h, m, s, f)


def pieces(label, rate_code):
    h, m, s, f = label
    nibbles = [f & 15, f >> 4, s & 15, s >> 4, m & 15, m >> 4, h & 15, (h >> 4) & 1 | rate_code << 1]
    return [piece << 4 | nibble for piece, nibble in enumerate(nibbles)]


def text(label):
    return "%02d:%02d:%02d:%02d" % label


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rate", choices=sorted(RATES), default="30")
    parser.add_argument("--start", default="01:02:03:04", help="HH:MM:SS:FF of the first sequence")
    parser.add_argument("--seconds", type=float, default=2.0)
    parser.add_argument("--mode", choices=["forward", "backward", "drop"], default="forward")
    parser.add_argument("--drop-piece", type=int, default=3, help="the piece left out of the second sequence")
    args = parser.parse_args(argv)
    fps, rate_code = RATES[args.rate]
    drop_frame = rate_code == 2
    start = tuple(int(field) for field in args.start.split(":"))
    if len(start) != 4:
        parser.error("--start takes HH:MM:SS:FF")
    first = label_to_count(start, fps, drop_frame)
    sequences = max(2, int(args.seconds * fps) // 2)
    step = -2 if args.mode == "backward" else 2
    labels = [count_to_label(first + step * j, fps, drop_frame) for j in range(sequences)]

    data = []
    announced = []
    if args.mode == "backward":
        for label in labels:
            data.extend(reversed(pieces(label, rate_code)))
            announced.append(count_to_label(label_to_count(label, fps, drop_frame) + 2, fps, drop_frame))
    else:
        complete = []
        for j, label in enumerate(labels):
            sequence = pieces(label, rate_code)
            whole = True
            if args.mode == "drop" and j == 1:
                del sequence[args.drop_piece]
                whole = False
            data.extend(sequence)
            complete.append(whole)
        for j in range(sequences - 1):
            next_begins = not (args.mode == "drop" and j + 1 == 1 and args.drop_piece == 0)
            if complete[j] and next_begins:
                announced.append(labels[j + 1])  # the sequence's time plus its two frames
    sys.stdout.buffer.write(bytes(data))
    sys.stdout.flush()
    for label in announced:
        print(text(label), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
