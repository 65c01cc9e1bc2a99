#!/usr/bin/env bash
# peer_check.sh QUORVANE_TOOL
# The peer network against an independent peer written in Python from the
# wire format (tests/remote/peernet/peer_client.py) and against tshark on lo:
# - keys: quorvane-tool peer key agrees with zlib started from the seed;
# - a Python peer connects to quorvane-tool peer listen, sends a frame and
#   receives one; a request cut before its password's terminator is refused;
# - two quorvane-tool peers exchange unchanged frames for 3 s: the wire holds
#   3-byte type-13 packets and a full type-12 frame at least once a second;
# - a peer whose other end is away asks (type 4) every 3 s.
set -euo pipefail
source "$(dirname "$0")/in_namespace.sh"
tool="$1"
here="$(cd "$(dirname "$0")/../peernet" && pwd)"
work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

agree=yes
for pw in "" pw secret "front of house" "été"; do
  ours="$("$tool" peer key "$pw")"
  theirs="$(/usr/bin/python3 -c 'import sys, zlib; print(hex(zlib.crc32(sys.argv[1].encode(), 0x54514D52 ^ 0xFFFFFFFF)))' "$pw")"
  [ "$ours" = "$theirs" ] || { agree=no; echo "key of '$pw': $ours, zlib $theirs" >&2; }
done
echo "keys agree with zlib: $agree"

# The listener is ready once its port is bound.
wait_bound() {
  for _ in $(seq 1200); do ss -uln | grep -q ":$1 " && return 0; sleep 0.1; done
  return 1
}

# The listener keeps sending its frame until Python has had it (a listener
# that stopped at the first frame it heard could go before its own left).
# It may hear Python's first frame before it is told that it is connected.
"$tool" peer listen 51200 --password pw --send 00aabb --seconds 60 >"$work/listen.out" 2>"$work/tool.err" &
listener=$!
wait_bound 51200
/usr/bin/python3 "$here/peer_client.py" 127.0.0.1 51200 pw --send 00ff10 --expect 1 --seconds 20 |
  sed 's/^/python: /' || true
for _ in $(seq 600); do grep -q '^frame' "$work/listen.out" && break; sleep 0.1; done
kill "$listener" 2>/dev/null || true
wait "$listener" 2>/dev/null || true
{ grep -m1 -x connected "$work/listen.out" || true; grep -m1 '^frame' "$work/listen.out" || true; } | sed 's/^/tool: /'

# The refusal comes 2 s after the request. The listener outlives the client
# by far (a loaded machine may start Python seconds late) and goes as soon as
# the client has its answer.
"$tool" peer listen 51200 --password pw --seconds 60 >/dev/null 2>>"$work/tool.err" &
listener=$!
wait_bound 51200
/usr/bin/python3 "$here/peer_client.py" 127.0.0.1 51200 pw --cut 1 --seconds 20 | sed 's/^/cut request: /' || true
kill "$listener" 2>/dev/null || true
wait "$listener" 2>/dev/null || true

# The capture ends once the tools have finished (a loaded machine may start
# them late), with a time limit only as a safety net.
tshark -i lo -a duration:120 -w "$work/capture.pcapng" -f 'udp port 51320 or udp port 51420' \
  2>"$work/tshark.err" &
capture=$!
# The file appears only once the background shell has opened it: -s keeps
# grep quiet about it until then. A loaded machine may take a minute.
for _ in $(seq 600); do grep -qs "Capturing on" "$work/tshark.err" && break; sleep 0.1; done
grep -qs "Capturing on" "$work/tshark.err" || { cat "$work/tshark.err" >&2; exit 1; }
# The listener outlives the connecting end, which it sees go. The ports of
# this part are used by no other test: the Network window's tests bind 51300
# and 51400 while this runs beside them. The connecting end runs 8 s: a
# loaded machine may connect only at its second request, 3 s after the
# first, and 3 s of frames must follow.
"$tool" peer listen 51320 --seconds 60 >/dev/null 2>>"$work/tool.err" &
pair_listener=$!
wait_bound 51320
"$tool" peer connect 127.0.0.1 51320 --listen-port 51321 --send 00010203 --seconds 8 >/dev/null 2>>"$work/tool.err" || true
kill "$pair_listener" 2>/dev/null || true
wait "$pair_listener" 2>/dev/null || true
# Nobody listens on 51420: requests go out every 3 s (a loaded machine may
# wake the tool late, so a gap may run to 5 s; never under 2.5 s).
"$tool" peer connect 127.0.0.1 51420 --listen-port 51421 --seconds 7 >/dev/null 2>>"$work/tool.err" || true
# A loaded machine's capture may trail the wire: it stops once the file holds
# the requests (the file grows packet by packet), or after a minute.
for _ in $(seq 600); do
  [ "$(tshark -r "$work/capture.pcapng" -Y 'udp.dstport == 51420' 2>/dev/null | wc -l)" -ge 2 ] && break
  sleep 0.1
done
sleep 0.5
kill -INT "$capture" 2>/dev/null || true
wait "$capture" || true

# time, destination port, first payload byte, length. The payloads are read as
# plain data: a heuristic dissector may otherwise claim a datagram whose bytes
# happen to look like its protocol, and its data field would then be empty.
tshark -r "$work/capture.pcapng" -d 'udp.port==51320,data' -d 'udp.port==51420,data' \
  -T fields -e frame.time_relative -e udp.dstport -e data.data -e udp.length \
  2>/dev/null | awk '{ print $1, $2, substr($3, 1, 2), $4 - 8 }' >"$work/packets"
awk '$2 == 51320 && $3 == "0d" { n++; if ($4 != 3) bad++ }
     END { print "unchanged frames:", (n >= 10 ? "many" : n), "all 3 bytes:", (bad ? "no" : "yes") }' "$work/packets"
awk '$2 == 51320 && $3 == "0c" { if (last != "" && $1 - last > 1.5) gap++; last = $1; n++ }
     END { print "full frames:", (n >= 3 ? "several" : n), "gaps over a second:", (gap ? gap : 0) }' "$work/packets"
absent="$(awk '$2 == 51420 && $3 == "04" { t[n++] = $1 }
     END { ok = n >= 2; for (i = 1; i < n; i++) if (t[i] - t[i-1] < 2.5 || t[i] - t[i-1] > 5) ok = 0;
           print "requests to an absent peer:", (ok ? "every 3 s" : n + 0) }' "$work/packets")"
echo "$absent"
# Too few requests: what the tools said tells why.
case "$absent" in
  *"every 3 s") ;;
  *) cat "$work/tool.err" >&2; grep ' 51420 ' "$work/packets" >&2 || true; cat "$work/tshark.err" >&2 ;;
esac
