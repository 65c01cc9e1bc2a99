#!/usr/bin/env bash
# quorvane-tool's cue sheet player against liblo over 127.0.0.1: playing a
# sheet of three cues with --send makes oscdump, listening on the scene port
# 51000, print "/scene i 0", "/scene i 1" and "/scene i 2", in that order.
set -euo pipefail
tool="$1"
sheet="$2"
scratch="$(mktemp -d)"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$scratch"' EXIT

stdbuf -oL oscdump -L 51000 >"$scratch/dump.txt" 2>&1 &
pids+=("$!")
# oscdump binds its port: play until it has heard the first cue.
for _ in $(seq 300); do
  : >"$scratch/dump.txt"
  "$tool" cuesheet play "$sheet" --send >"$scratch/play.txt"
  sleep 0.2
  if grep -q '/scene i 2' "$scratch/dump.txt"; then break; fi
done
cat "$scratch/play.txt" "$scratch/dump.txt"
grep -o '/scene i [0-9]*' "$scratch/dump.txt" >"$scratch/heard.txt"
printf '/scene i 0\n/scene i 1\n/scene i 2\n' | diff - "$scratch/heard.txt"
