#!/usr/bin/env bash
# slow_clients.py against quorvane-tool's HTTP module on 127.0.0.1 (a free
# port: other checks may hold 51005) for
# 12 seconds (past the 10 s head limit), with the server's descriptors and
# memory watched.
set -euo pipefail
tool="$1"
here="$(cd "$(dirname "$0")" && pwd)"
log="$(mktemp)"
# The sanitizers' quarantine would hold on to every freed block: the memory
# figure is the server's own only without it.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0:thread_local_quarantine_size_kb=0" \
  "$tool" http serve --port 0 --levels 1=255 --seconds 300 >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait 2>/dev/null || true; rm -f "$log"' EXIT
# A loaded machine may take a while to start the tool: wait for it, up to 2 min.
for _ in $(seq 1200); do
  grep -q '^listening' "$log" && break
  sleep 0.1
done
port="$(sed -n 's/^listening on \([0-9]*\)$/\1/p' "$log")"
/usr/bin/python3 "$here/slow_clients.py" --connections 200 --seconds 12 --pid "$server" \
  --probe "http://127.0.0.1:$port/1/.mon"
