#!/usr/bin/env bash
# olad_check.sh QUORVANE_TOOL
# Our ports against olad, both ways, in a namespace of this check's own
# (olad takes lan1 away, which no other check may see): our Art-Net and sACN
# output reaches olad's universes; olad's Art-Net and sACN output reaches
# `quorvane-tool net listen`; olad honours the higher of two sACN priorities;
# and our listener merges olad and our own sender per slot, then lets olad's
# levels go at the first packet 2.5 s after olad fell silent.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/in_namespace.sh"
if [ "${QUORVANE_OLAD_SANDBOX:-}" != 1 ]; then
  QUORVANE_OLAD_SANDBOX=1 QUORVANE_ISOLATED='' exec "$here/../../../tools/isolated" "$0" "$@"
fi
tool="$1"
olad="$here/../olad/olad-ns.sh"
craft="$here/../net_craft.py"
work="$(mktemp -d)"
trap '"$olad" stop; kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
"$olad" start

# The levels of an olad universe, as its web server gives them.
levels() { "$olad" run curl -s "http://127.0.0.1:9090/get_dmx?u=$1" | sed -n 's/.*"dmx": *\[\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'; }
# Waits (at most 60 s: a loaded machine is slow, a quiet one is not kept
# waiting) for olad's universe to show the levels.
wait_levels() { for _ in $(seq 600); do [ "$(levels "$1")" = "$2" ] && break; sleep 0.1; done; echo "$3: $(levels "$1")"; }
# Waits (at most 60 s) for a file to hold a line that matches.
wait_line() { for _ in $(seq 600); do grep -q -- "$2" "$1" && return 0; sleep 0.1; done; return 0; }
# Starts a listener for at most 60 s and waits for it to listen; the caller
# ends it (stop) once it has heard what it waits for.
listen() {
  "$tool" net listen "$1" "$2" --seconds 60 >"$work/$3" 2>>"$work/tools.err" &
  for _ in $(seq 600); do grep -q listening "$work/$3" && break; sleep 0.1; done
}
# Starts a sender for at most 60 s; the caller ends it.
send() { "$tool" net send "$@" --seconds 60 2>>"$work/tools.err" & }
stop() { kill "$@" 2>/dev/null || true; wait "$@" 2>/dev/null || true; }

# Ours to olad: each sender sends until olad shows its levels.
send artnet 1 1=255 2=7
sender=$!
wait_levels 1 "255 7 0" "our artnet at olad"
stop $sender
send sacn 2 1=255 2=8
sender=$!
wait_levels 2 "255 8 0" "our sacn at olad"
stop $sender

# olad to ours.
listen artnet 3 artnet.txt
artnet_listener=$!
"$olad" run ola_set_dmx -u 3 -d 10,20,30
listen sacn 4 sacn.txt
sacn_listener=$!
"$olad" run ola_set_dmx -u 4 -d 10,20,30
wait_line "$work/artnet.txt" 'from 2.0.0.2 senders 1: 1=10 2=20 3=30$'
wait_line "$work/sacn.txt" 'from 2.0.0.2 senders 1: 1=10 2=20 3=30$'
stop $artnet_listener $sacn_listener
echo "olad artnet at ours: $(grep -m1 -o 'from 2.0.0.2 senders 1: 1=10 2=20 3=30$' "$work/artnet.txt")"
echo "olad sacn at ours: $(grep -m1 -o 'from 2.0.0.2 senders 1: 1=10 2=20 3=30$' "$work/sacn.txt")"

# Priority at olad: a source at 120 beats ours at 100 on universe 2; both
# send until olad has shown what it chose.
send sacn 2 1=255
sender=$!
wait_levels 2 "255 0 0" "ours alone"
/usr/bin/python3 "$craft" send sacn:universe_2_priority_120 239.255.0.2 5568 600 &
crafted=$!
wait_levels 2 "10 20 30" "priority 120 wins at olad"
stop $crafted $sender

# Two sources through our hub: olad's 40,0,60 (olad sends on change only)
# and ours 5,200 give the higher level per slot; olad falls silent (its port
# unpatched: its last packets carry the stream-terminated bit, which the hub
# does not look at, and may carry zero levels) and it is dropped at our next
# packet 2.5 s or more later. On a loaded machine olad may also be dropped and
# come back between two of its changes; what counts is the merge and the end.
# Ours sends until the listener has heard olad go.
listen sacn 4 merge.txt
listener=$!
send sacn 4 1=5 2=200 --slots 3
sender=$!
for _ in 1 2 3; do "$olad" run ola_set_dmx -u 4 -d 40,0,60; sleep 0.5; done
wait_line "$work/merge.txt" 'senders 2: 1=40 2=200 3=60$'
"$olad" run ola_patch -r -d "$("$olad" run ola_dev_info | sed -n 's/^Device \([0-9]*\): E1.31.*/\1/p')" -p 0 -u 4
for _ in $(seq 600); do
  grep -o 'senders [12]: .*' "$work/merge.txt" | tail -1 | grep -q 'senders 1: 1=5 2=200$' && break
  sleep 0.1
done
stop $sender $listener
grep -o 'senders [12]: .*' "$work/merge.txt" | uniq | sed 's/^/merged: /'
