#!/usr/bin/env bash
# quorvane-tool's OSC commands against liblo over 127.0.0.1: "osc listen"
# prints what oscsend sends ("/dmx/12 ,f 0.5" and "slot 12 = 127"), and a
# blob from "osc send" shows in oscdump as "/dmx b [2b 00 0xff]".
set -euo pipefail
tool="$1"
scratch="$(mktemp -d)"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$scratch"' EXIT

free_port() { /usr/bin/python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

port="$(free_port)"
timeout 120 "$tool" osc listen "$port" --count 1 >"$scratch/listen.txt" 2>&1 &
listener=$!
pids+=("$listener")
# The listener binds its port: send until it has heard (it ends), or until
# the bound of its time-out.
while kill -0 "$listener" 2>/dev/null; do
  oscsend 127.0.0.1 "$port" /dmx/12 f 0.5
  sleep 0.2
done
wait "$listener"
cat "$scratch/listen.txt"
grep -qx '/dmx/12 ,f 0.5' "$scratch/listen.txt"
grep -qx 'slot 12 = 127' "$scratch/listen.txt"

port="$(free_port)"
oscdump -L "$port" >"$scratch/dump.txt" 2>&1 &
pids+=("$!")
for _ in $(seq 300); do
  "$tool" osc send 127.0.0.1 "$port" /dmx b 00ff
  if grep -q '/dmx b \[2b 00 0xff\]' "$scratch/dump.txt"; then break; fi
  sleep 0.2
done
cat "$scratch/dump.txt"
grep -q '/dmx b \[2b 00 0xff\]' "$scratch/dump.txt"
