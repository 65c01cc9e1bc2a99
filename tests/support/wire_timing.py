#!/usr/bin/python3
"""Checks the send timing of network DMX on the wire.

Reads the output of
    tshark -T fields -e frame.time_relative -e udp.dstport
(one packet a line: seconds, tab, destination port) from standard input or a
file, keeps the packets to one port, and checks the hub's timing rules:
  --min-gap S      no two packets closer than S seconds (changes go out 23 ms
                   apart; give a little slack for the capture clock)
  --keep-alive S   while sending, no gap longer than S seconds (keep-alive of
                   1 s for sACN, 4 s for Art-Net), plus --slack
  --stale-at T     the local data went stale at T seconds: no packet later
                   than T + 1 s (+ --slack)
  --median-gap S   the middle gap lies within 20 % of S: the repeat rate, which
                   a few late packets on a loaded machine do not move
Prints one line per broken rule and exits 1, or prints "ok N packets" and
exits 0. Exit 2 on unreadable input.
"""
import argparse
import sys


def read_times(stream, port):
    times = []
    for number, line in enumerate(stream, 1):
        fields = line.split()
        if not fields:
            continue
        if len(fields) < 2:
            raise ValueError(f"line {number}: expected time and port")
        if port is not None and int(fields[1]) != port:
            continue
        times.append(float(fields[0]))
    return sorted(times)


def check(times, min_gap=None, keep_alive=None, stale_at=None, slack=0.1, median_gap=None):
    problems = []
    if median_gap is not None:
        gaps = sorted(after - before for before, after in zip(times, times[1:]))
        middle = gaps[len(gaps) // 2] if gaps else None
        if middle is None or abs(middle - median_gap) > 0.2 * median_gap:
            shown = "none" if middle is None else f"{middle:.3f} s"
            problems.append(f"middle gap {shown} (expected {median_gap} s)")
    for before, after in zip(times, times[1:]):
        gap = after - before
        if min_gap is not None and gap < min_gap:
            problems.append(f"gap of {gap * 1000:.1f} ms at {after:.3f} s (at least {min_gap * 1000:.1f})")
        if keep_alive is not None and gap > keep_alive + slack and (stale_at is None or after <= stale_at + 1.0):
            problems.append(f"silence of {gap:.3f} s before {after:.3f} s (keep-alive {keep_alive} s)")
    if stale_at is not None:
        late = [t for t in times if t > stale_at + 1.0 + slack]
        if late:
            problems.append(f"{len(late)} packets after the data went stale at {stale_at} s, first at {late[0]:.3f} s")
    return problems


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("capture", nargs="?", help="tshark fields output (default: standard input)")
    parser.add_argument("--port", type=int, help="destination UDP port to keep")
    parser.add_argument("--min-gap", type=float)
    parser.add_argument("--keep-alive", type=float)
    parser.add_argument("--stale-at", type=float)
    parser.add_argument("--slack", type=float, default=0.1)
    parser.add_argument("--median-gap", type=float)
    args = parser.parse_args(argv)
    try:
        if args.capture:
            with open(args.capture, encoding="ascii") as stream:
                times = read_times(stream, args.port)
        else:
            times = read_times(sys.stdin, args.port)
    except (OSError, ValueError) as problem:
        print(problem, file=sys.stderr)
        return 2
    problems = check(times, args.min_gap, args.keep_alive, args.stale_at, args.slack, args.median_gap)
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"ok {len(times)} packets")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
