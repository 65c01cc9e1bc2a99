#!/usr/bin/env bash
# tshark_check.sh QUORVANE_TOOL
# A capture on lan0 while quorvane-tool sends a 512-slot and a 24-slot
# universe over Art-Net and over sACN for 10 s (keep-alives included): no
# packet may decode as malformed, the sACN fields read source "Quorvane",
# priority 100 and the universes sent, the ArtDmx fields the universes and
# lengths sent.
# No sACN universe here is shorter than 24 slots: tshark 4.0's own sACN
# dissector calls a packet of 1 to 5 slots malformed though its bytes are
# right (from 6 slots on it decodes them), and this check counts every
# "Malformed".
set -euo pipefail
source "$(dirname "$0")/in_namespace.sh"
tool="$1"
work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
sacn=(--enable-heuristic acn -o acn.dmx_enable:TRUE)

# The capture ends when the senders have finished (a loaded machine may start
# them late), with a time limit only as a safety net.
tshark -i lan0 -a duration:120 -w "$work/capture.pcapng" -f 'udp port 5568 or udp port 6454' \
  2>"$work/tshark.err" &
capture=$!
# A capture takes a moment to start (a minute at most on a loaded machine):
# send once it says so.
for _ in $(seq 600); do grep -q "Capturing on" "$work/tshark.err" && break; sleep 0.1; done
grep -q "Capturing on" "$work/tshark.err" || { cat "$work/tshark.err" >&2; exit 1; }
# The senders' own log lines (the multiplexer's, say) are not what is checked.
"$tool" net send sacn 1 1=255 --seconds 10 2>>"$work/tools.err" &
"$tool" net send sacn 2 --slots 24 24=9 --seconds 10 2>>"$work/tools.err" &
"$tool" net send artnet 1 1=255 --seconds 10 2>>"$work/tools.err" &
"$tool" net send artnet 3 --slots 24 1=1 --seconds 10 2>>"$work/tools.err" &
wait $(jobs -p | grep -v "^$capture\$")
sleep 0.5
kill -INT "$capture" 2>/dev/null || true
wait "$capture" || true

echo "malformed: $(tshark -r "$work/capture.pcapng" "${sacn[@]}" -V 2>/dev/null | grep -c 'Malformed' || true)"
tshark -r "$work/capture.pcapng" "${sacn[@]}" -Y acn -T fields \
  -e acn.dmx.source_name -e acn.dmx.priority -e acn.dmx.universe -e acn.dmx.count 2>/dev/null | sort | uniq -c |
  awk '{ print "sacn", $2, $3, $4, $5, ($1 >= 8 ? "kept alive" : "only " $1) }'
tshark -r "$work/capture.pcapng" -Y artnet -T fields \
  -e artnet.output.universe -e artnet.output.length 2>/dev/null | sort | uniq -c |
  awk '{ print "artnet", $2, $3, ($1 >= 2 ? "kept alive" : "only " $1) }'
