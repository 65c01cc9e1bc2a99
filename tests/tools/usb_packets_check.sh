#!/usr/bin/env bash
# The program's USB writer against the independent encoder and decoder of
# tests/engine/usb/usb_packets.py: the same bytes for frames of several
# lengths, and the decoder finds the frame again in the program's transfer.
set -euo pipefail
tool="$1"
script="$2/tests/engine/usb/usb_packets.py"
for length in 1 57 513; do
  ours="$("$tool" usb encode --ramp "$length")"
  theirs="$(python3 "$script" encode --ramp "$length")"
  if [ "$ours" != "$theirs" ]; then
    echo "a ramp of $length bytes differs:"; echo "ours:   $ours"; echo "theirs: $theirs"; exit 1
  fi
  back="$(printf '%s\n' "$ours" | python3 "$script" decode)"
  frame="$(python3 -c "import sys; print(' '.join('%02x' % (i % 256) for i in range($length)))")"
  if [ "$back" != "$frame" ]; then
    echo "the decoder read another frame from the $length-byte transfer: $back"; exit 1
  fi
done
[ "$("$tool" usb encode cc 01 ff)" = "$(python3 "$script" encode cc 01 ff)" ]
echo "every transfer matched"
