#!/usr/bin/env bash
# MIDI timecode streams made by tests/engine/timecode/mtc_stream.py (written
# from the MIDI rules, not from the decoder) decode to the times the script
# announces: each rate, forwards, backwards and with one piece dropped, from a
# plain start, across a drop-frame minute and with hours bit 4 set.
# The bytes go to "quorvane-tool mtc decode" (the decoder alone), or to the
# tool command given after the source folder (such as "sync mtc --stdin":
# through a fake MIDI port into the MIDI timecode source).
# Usage: mtc_stream_check.sh QUORVANE_TOOL SOURCE_DIR [COMMAND...]
set -euo pipefail
tool="$1"
script="$2/tests/engine/timecode/mtc_stream.py"
shift 2
command=("$@")
[ "${#command[@]}" = 0 ] && command=(mtc decode)
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=0
for rate in 24 25 29.97 30; do
  for mode in forward backward drop; do
    for start in 01:02:03:04 00:00:59:00 17:59:59:00; do
      /usr/bin/python3 "$script" --rate "$rate" --start "$start" --mode "$mode" \
        2>"$scratch/announced" >"$scratch/bytes"
      "$tool" "${command[@]}" <"$scratch/bytes" >"$scratch/decoded"
      if [ ! -s "$scratch/announced" ] || ! cmp -s "$scratch/announced" "$scratch/decoded"; then
        echo "rate $rate, $mode from $start:"
        diff "$scratch/announced" "$scratch/decoded" | head -5 || true
        failed=1
      fi
    done
  done
done
[ "$failed" = 0 ] && echo "all streams decoded as announced"
exit "$failed"
