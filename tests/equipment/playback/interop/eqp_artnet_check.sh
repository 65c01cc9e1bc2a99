#!/usr/bin/env bash
# eqp_artnet_check.sh QUORVANE_TOOL SOURCE_DIR
# An equipment module's output on the wire, in a namespace of this check's
# own (olad takes lan1 away, which no other check may see). Two moving heads
# of the sample definition at 1 and 17 play the sample Circle (half a turn a
# second, 20 % wide, the heads a quarter turn apart) through Art-Net universe
# 1 for 6 s while tshark captures: every ArtDmx decodes, and the pan and tilt
# slots read from the capture go round the circle, the second head a quarter
# turn ahead (three turns: a loaded machine sends fewer frames, and each turn
# meets the circle at other angles). Then the Circle stands still (speed 0)
# while olad, with an Art-Net input on universe 1, shows the levels it
# received: the pan and tilt of both heads equal those `quorvane-tool eqp
# play` computes for the same effect. Real time with wide margins: a loaded
# machine starts olad, tshark and the tool late, and every wait is bounded at
# 60 s.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
interop="$here/../../../remote/interop"
source "$interop/in_namespace.sh"
if [ "${QUORVANE_OLAD_SANDBOX:-}" != 1 ]; then
  QUORVANE_OLAD_SANDBOX=1 QUORVANE_ISOLATED='' exec "$here/../../../../tools/isolated" "$0" "$@"
fi
tool="$1"
source_dir="$2"
definition="$source_dir/resources/Equipments/sample-moving-head.qvdef"
circle="$source_dir/resources/Effects/Circle"
olad="$here/../../../remote/olad/olad-ns.sh"
work="$(mktemp -d)"
trap '"$olad" stop; kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

# The capture: a classic pcap file, so that the reader needs no pcapng code.
tshark -i lan0 -a duration:120 -F pcap -w "$work/capture.pcap" -f 'udp port 6454' 2>"$work/tshark.err" &
capture=$!
for _ in $(seq 600); do grep -q "Capturing on" "$work/tshark.err" && break; sleep 0.1; done
grep -q "Capturing on" "$work/tshark.err" || { cat "$work/tshark.err" >&2; exit 1; }
"$tool" eqp run "$definition" "$circle" --units 1,17 --values 0.5,20,50 --artnet 1 --seconds 6 \
  >"$work/run.out" 2>>"$work/tools.err"
sleep 0.5
kill -INT "$capture" 2>/dev/null || true
wait "$capture" || true
echo "malformed: $(tshark -r "$work/capture.pcap" -Y _ws.malformed 2>/dev/null | wc -l)"
/usr/bin/python3 "$here/artdmx_circle.py" "$work/capture.pcap" 1 1 17

# olad's view of a still circle: the levels it shows for universe 1.
"$olad" start
"$tool" eqp run "$definition" "$circle" --units 1,17 --values 0,20,50 --artnet 1 --seconds 60 \
  >"$work/still.out" 2>>"$work/tools.err" &
runner=$!
# Pan and tilt coarse of both heads (slots 1, 3, 17, 19) in olad's universe.
olad_levels() {
  "$olad" run curl -s 'http://127.0.0.1:9090/get_dmx?u=1' |
    /usr/bin/python3 -c 'import json, sys; d = json.load(sys.stdin)["dmx"]; d += [0] * 20; print(d[0], d[2], d[16], d[18])' 2>/dev/null || true
}
for _ in $(seq 600); do
  levels="$(olad_levels)"
  [ -n "$levels" ] && [ "$levels" != "0 0 0 0" ] && break
  sleep 0.1
done
sleep 0.5
levels="$(olad_levels)"
kill "$runner" 2>/dev/null || true
wait "$runner" 2>/dev/null || true
computed="$("$tool" eqp play "$definition" "$circle" --units 1,17 --values 0,20,50 --at 0 |
  sed -n 's/.*(1=\([0-9]*\) .*(3=\([0-9]*\) .*(17=\([0-9]*\) .*(19=\([0-9]*\) .*/\1 \2 \3 \4/p')"
echo "olad: $levels"
echo "eqp play: $computed"
