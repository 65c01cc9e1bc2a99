#!/usr/bin/env bash
# The system clock source as a technician sees it: "sync clock --seconds 2"
# prints four or five times of day in hundredths, each different and at
# least 500 ms after the one before (a busy machine may deliver late, never
# early; a time of day that passes midnight during the run counts on).
# Usage: sync_clock_check.sh QUORVANE_TOOL
set -euo pipefail
out="$("$1" sync clock --seconds 2)"
echo "$out"
echo "$out" | /usr/bin/python3 -c '
import re, sys
lines = sys.stdin.read().split()
times = []
for line in lines:
    m = re.fullmatch(r"(\d\d):(\d\d):(\d\d)\.(\d\d)", line)
    if not m:
        sys.exit("not a time of day in hundredths: " + line)
    h, mi, s, hh = map(int, m.groups())
    times.append(((h * 60 + mi) * 60 + s) * 100 + hh)
if not 3 <= len(times) <= 5:
    sys.exit("%d times in two seconds" % len(times))
for a, b in zip(times, times[1:]):
    gap = (b - a) % (24 * 360000)
    if gap < 50:
        sys.exit("times %d hundredths apart" % gap)
print("clock times ok")
'
