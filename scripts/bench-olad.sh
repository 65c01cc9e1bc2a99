#!/usr/bin/env bash
# Receives U sACN universes with our sACN port (validation and the merge hub)
# and with olad, each beside a bare poll + recvmmsg(64) loop and the same
# loop pausing 1 ms after each drain that found datagrams (the engine's
# sockets pace their reads so) in the same run, for U = 128, 512 and 1,024,
# bursty and evenly paced (full 638-byte packets, 44 frames a second, to the
# universes' multicast groups); then U Art-Net universes (530-byte ArtDmx,
# unicast to UDP 6454) at U = 128 and 512 with our Art-Net port (through
# the multiplexer) beside the same two loops: olad's Art-Net plugin has 4
# input ports, so it has no row there. By hand,
# not in CI: it builds bench_olad (Release), makes tools/isolated's namespace
# and olad's (tests/remote/olad/olad-ns.sh, olad as its own user with
# E1.31 input ports patched to universes 1 to 1,024) and sends across the
# veth pair between them: into ours and the bare loop from olad's namespace,
# into olad from ours. Prints, per case, each receiver's CPU per received
# packet (ours by getrusage, olad's from /proc/<pid>/stat, which sums its
# threads; each less its CPU while nothing comes), its ratio to the bare loop, ours against olad, and the kernel's
# UDP RcvbufErrors in the receiving namespace. olad's received count is the
# sent count less those drops (olad reports none of its own).
# Then receive-merge-send at U = 1 and 4 (olad's Art-Net plugin has 4 output
# ports): the sender numbers every frame in slots 1 and 2 and captures, in
# its own namespace, the ArtDmx that come back (a packet socket), giving
# p50/p99 from a frame's send to its first ArtDmx; ours forwards through
# the Art-Net port (Port-Address u), olad has Art-Net output ports 0..3
# (Port-Addresses 1..4) patched to universes 1..4, and its E1.31 output and Art-Net input patches
# from olad-ns.sh are removed first.
# QUORVANE_BENCH_SECONDS sets the seconds a receive case (default 3),
# QUORVANE_BENCH_SEND_SECONDS a send case (default 10). Each send case runs at 44 frames a second and again at 40,
# below our hub's 23 ms spacing between changes, which at 44 sets most of
# our latency. QUORVANE_BENCH_ONLY=forward runs the receive-merge-send cases
# alone, QUORVANE_BENCH_ONLY=receive the receive cases (sACN and Art-Net)
# alone.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ "${QUORVANE_ISOLATED:-}" != 1 ]; then
  source "$root/scripts/common.sh"
  build_tree "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BUILD_TESTS=OFF -- bench_olad
  exec "$root/tools/isolated" "$0" "$@"
fi
bench="$root/build/release/bench/bench_olad"
olad_ns="$root/tests/remote/olad/olad-ns.sh"
seconds="${QUORVANE_BENCH_SECONDS:-3}"
send_ms=$((seconds * 1000))
receive_ms=$((send_ms + 3000))  # the sender's start and the last packets' way
max_universes=1024
olad_ports=512  # olad's E1.31 plugin offers at most 512 input ports

conf="$(mktemp -d)"
trap '[ -z "${olad_pid:-}" ] || kill -CONT "$olad_pid" 2>/dev/null; "$olad_ns" stop; rm -rf "$conf"' EXIT
cp -r "$root/tests/remote/olad/conf/." "$conf/"
sed -i "s/^input_ports = .*/input_ports = $olad_ports/" "$conf/ola-e131.conf"
# One socket joins a group per universe; Linux allows 20 by default.
sysctl -qw net.ipv4.igmp_max_memberships=$((max_universes * 2))
QUORVANE_OLAD_CONF="$conf" "$olad_ns" start
"$olad_ns" run sysctl -qw net.ipv4.igmp_max_memberships=$((max_universes * 2))
e131="$("$olad_ns" run ola_dev_info | sed -n 's/^Device \([0-9]*\): E1.31.*/\1/p' | head -1)"
echo "patching $olad_ports E1.31 input ports of olad..." >&2
# olad-ns.sh patched input port 0 to universe 2: it goes to universe 1 here;
# and its E1.31 output port 0 to universe 4, which keeps input port 3 off it.
"$olad_ns" run ola_patch -d "$e131" -p 0 -i -r -u 2
"$olad_ns" run ola_patch -d "$e131" -p 0 -r -u 4
"$olad_ns" run sh -c "for p in \$(seq 0 $((olad_ports - 1))); do ola_patch -d $e131 -p \$p -i -u \$((p + 1)) || exit 1; done"
olad_pid="$("$olad_ns" pid)"


# olad's CPU in microseconds, every thread: the scheduler's own count
# (/proc/PID/task/*/sched, to the nanosecond) where the kernel keeps it, as
# getrusage gives ours; otherwise utime + stime, in clock ticks made microseconds
# (10 ms each: long runs only).
olad_cpu_us() {
  if [ -r "/proc/$olad_pid/sched" ]; then
    cat "/proc/$olad_pid"/task/*/sched 2>/dev/null |
      awk '/^se\.sum_exec_runtime/ { ms += $NF } END { printf "%d\n", ms * 1000 }'
  else
    awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%d\n", ($12 + $13) * 1000000 / hz }' "/proc/$olad_pid/stat"
  fi
}
rcvbuf_errors() {
  awk '/^Udp: / { if (!names) { names = 1; for (i = 2; i <= NF; i++) col[$i] = i; next }
                 print $col["RcvbufErrors"]; exit }' /proc/net/snmp
}
# A receiver here (PATH ours or bare) while olad's namespace sends.
# EVEN "capture": the sender numbers frames and captures the ArtDmx that come
# back, its output kept in SENDER_OUT.
# ARTNET=1: the sender sends ArtDmx to this namespace's address instead.
receive_here() {
  local path="$1" universes="$2" even="$3" sender_out="${4:-/dev/null}" out
  out="$(mktemp)"
  "$bench" --receive="$path:$universes:$receive_ms" >"$out" &
  local receiver=$!
  until grep -q ready "$out"; do sleep 0.05; done
  if [ "$even" = capture ]; then
    # Our Art-Net goes to the sender's capture, as olad's does in its turn;
    # olad's own Art-Net socket would hear it too, and waking olad costs
    # our sends about 20 us a packet here: olad sleeps through our turn.
    kill -STOP "$olad_pid"
    "$olad_ns" run "$bench" --sendcapture="$universes:$send_ms:$rate" >"$sender_out"
  elif [ "${ARTNET:-0}" = 1 ]; then
    "$olad_ns" run "$bench" --sendart="$universes:$even:$send_ms:$our_address" >"$sender_out"
  else
    "$olad_ns" run "$bench" --send="$universes:$even:$send_ms" >"$sender_out"
  fi
  wait "$receiver"
  if [ "$even" = capture ]; then
    kill -CONT "$olad_pid"
    sleep 1  # what olad's socket kept meanwhile is read before olad's turn
  fi
  sed -n 's/^received \([0-9]*\) cpu_us_per_packet \([0-9.]*\) rcvbuf_errors \([0-9]*\)$/\1 \2 \3/p' "$out"
  rm -f "$out"
}
# olad's CPU while nothing comes (microseconds a second): subtracted from its busy
# figure, so that what it does on its own (timers, its own retries) is not
# counted against the packets.
idle_rate() {
  local before after
  before="$(olad_cpu_us)"
  sleep 3
  after="$(olad_cpu_us)"
  awk -v t="$((after - before))" 'BEGIN { print t / 3 }'
}
# olad receives while this namespace sends: packets, CPU per packet, drops.
# SENDER_OUT (optional) keeps the sender's output.
receive_olad() {
  local universes="$1" even="$2" sender_out="${3:-}" cpu_before drops sent start end kept=1
  [ -n "$sender_out" ] || { sender_out="$(mktemp)"; kept=0; }
  start="$(date +%s.%N)"
  cpu_before="$(olad_cpu_us)"
  drops="$("$olad_ns" run cat /proc/net/snmp | awk '/^Udp: / { if (!n) { n = 1; for (i = 2; i <= NF; i++) c[$i] = i; next } print $c["RcvbufErrors"]; exit }')"
  if [ "$even" = capture ]; then
    "$bench" --sendcapture="$universes:$send_ms:$rate" >"$sender_out"
  else
    "$bench" --send="$universes:$even:$send_ms" >"$sender_out"
  fi
  sent="$(sed -n 's/^sent \([0-9]*\).*/\1/p' "$sender_out")"
  [ "$kept" = 1 ] || rm -f "$sender_out"
  sleep 1.5
  local cpu_after drops_after
  cpu_after="$(olad_cpu_us)"
  end="$(date +%s.%N)"
  drops_after="$("$olad_ns" run cat /proc/net/snmp | awk '/^Udp: / { if (!n) { n = 1; for (i = 2; i <= NF; i++) c[$i] = i; next } print $c["RcvbufErrors"]; exit }')"
  awk -v sent="$sent" -v dropped="$((drops_after - drops))" -v cpu="$((cpu_after - cpu_before))" \
    -v idle="$olad_idle" -v span="$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" 'BEGIN {
      received = sent - dropped
      busy = cpu - idle * span
      if (busy < 0) busy = 0
      printf "%d %.3f %d\n", received, (received > 0) ? busy / received : 0, dropped }'
}

our_address="$(ip -4 -o addr show lan0 | awk '{ sub(/\/.*/, "", $4); print $4; exit }')"
receive_universes="128 512 1024" art_universes="128 512"
case "${QUORVANE_BENCH_ONLY:-}" in
  forward) receive_universes="" art_universes="" ;;
  receive|"") ;;
  *) echo "QUORVANE_BENCH_ONLY is forward or receive, not '$QUORVANE_BENCH_ONLY'" >&2; exit 1 ;;
esac
olad_idle="$(idle_rate)"
echo "olad alone: $olad_idle us of CPU a second, subtracted below"
printf '%-30s %9s %12s %9s %9s %7s\n' "receiver" "packets" "CPU/packet" "vs bare" "vs olad" "rcvbuf"
for universes in $receive_universes; do
  for even in 0 1; do
    if [ "$even" = 1 ]; then pacing="evenly paced"; else pacing="bursty"; fi
    echo "$universes universes, $pacing, $seconds s"
    read -r bare_n bare_cpu bare_drops < <(receive_here bare "$universes" "$even")
    read -r paced_n paced_cpu paced_drops < <(receive_here paced "$universes" "$even")
    read -r ours_n ours_cpu ours_drops < <(receive_here ours "$universes" "$even")
    if [ "$universes" -le "$olad_ports" ]; then
      read -r olad_n olad_cpu olad_drops < <(receive_olad "$universes" "$even")
    else
      olad_n=0 olad_cpu=0 olad_drops=0  # more universes than olad has ports
    fi
    awk -v bn="$bare_n" -v bc="$bare_cpu" -v bd="$bare_drops" -v on="$ours_n" -v oc="$ours_cpu" \
      -v pn="$paced_n" -v pc="$paced_cpu" -v pd="$paced_drops" \
      -v od="$ours_drops" -v ln="$olad_n" -v lc="$olad_cpu" -v ld="$olad_drops" 'BEGIN {
        printf "  %-28s %9d %9.3f us %8.2fx %9s %7d\n", "bare poll+recvmmsg(64)", bn, bc, 1, "", bd
        printf "  %-28s %9d %9.3f us %8.2fx %8.2fx %7d\n", "bare, 1 ms hold-off", pn, pc, (bc > 0) ? pc / bc : 0, (lc > 0) ? pc / lc : 0, pd
        printf "  %-28s %9d %9.3f us %8.2fx %8.2fx %7d\n", "ours (sACN port, hub)", on, oc, (bc > 0) ? oc / bc : 0, (lc > 0) ? oc / lc : 0, od
        if (ln > 0) printf "  %-28s %9d %9.3f us %8.2fx %8.2fx %7d\n", "olad (E1.31 in)", ln, lc, (bc > 0) ? lc / bc : 0, 1, ld
        else printf "  %-28s %9s\n", "olad (E1.31 in)", "n/a: olad has 512 E1.31 input ports" }'
  done
done

for universes in $art_universes; do
  for even in 0 1; do
    if [ "$even" = 1 ]; then pacing="evenly paced"; else pacing="bursty"; fi
    echo "Art-Net in, $universes universes, $pacing, $seconds s"
    read -r bare_n bare_cpu bare_drops < <(ARTNET=1 receive_here artbare "$universes" "$even")
    read -r paced_n paced_cpu paced_drops < <(ARTNET=1 receive_here artpaced "$universes" "$even")
    read -r ours_n ours_cpu ours_drops < <(ARTNET=1 receive_here artours "$universes" "$even")
    awk -v bn="$bare_n" -v bc="$bare_cpu" -v bd="$bare_drops" -v pn="$paced_n" -v pc="$paced_cpu" \
      -v pd="$paced_drops" -v on="$ours_n" -v oc="$ours_cpu" -v od="$ours_drops" 'BEGIN {
        printf "  %-28s %9d %9.3f us %8.2fx %9s %7d\n", "bare poll+recvmmsg(64)", bn, bc, 1, "", bd
        printf "  %-28s %9d %9.3f us %8.2fx %9s %7d\n", "bare, 1 ms hold-off", pn, pc, (bc > 0) ? pc / bc : 0, "", pd
        printf "  %-28s %9d %9.3f us %8.2fx %9s %7d\n", "ours (Art-Net port, mux)", on, oc, (bc > 0) ? oc / bc : 0, "", od
        printf "  %-28s %9s\n", "olad (Art-Net in)", "n/a: olad has 4 Art-Net input ports" }'
  done
done

[ "${QUORVANE_BENCH_ONLY:-}" != receive ] || exit 0

artnet="$("$olad_ns" run ola_dev_info | sed -n 's/^Device \([0-9]*\): ArtNet.*/\1/p' | head -1)"
"$olad_ns" run ola_patch -d "$artnet" -p 1 -i -r -u 1
for p in 0 1 2 3; do "$olad_ns" run ola_patch -d "$artnet" -p $p -u $((p + 1)); done
olad_idle="$(idle_rate)"
send_ms=$((${QUORVANE_BENCH_SEND_SECONDS:-10} * 1000))
receive_ms=$((send_ms + 3000))
echo "receive-merge-send (sACN in, Art-Net out), bursty, $((send_ms / 1000)) s; olad alone: $olad_idle us of CPU a second"
printf '%-30s %9s %12s %7s %9s %10s %10s\n' "receiver" "packets" "CPU/packet" "rcvbuf" "frames out" "p50" "p99"
captured="$(mktemp)"
for rate in 44 40; do
for universes in 1 4; do
  echo "$universes universes, $rate frames a second"
  read -r ours_n ours_cpu ours_drops < <(receive_here forward "$universes" capture "$captured")
  read -r _ sent _ ours_out _ ours_p50 _ ours_p99 < "$captured"
  read -r olad_n olad_cpu olad_drops < <(receive_olad "$universes" capture "$captured")
  read -r _ _ _ olad_out _ olad_p50 _ olad_p99 < "$captured"
  awk -v on="$ours_n" -v oc="$ours_cpu" -v od="$ours_drops" -v oo="$ours_out" -v o5="$ours_p50" -v o9="$ours_p99" \
    -v ln="$olad_n" -v lc="$olad_cpu" -v ld="$olad_drops" -v lo="$olad_out" -v l5="$olad_p50" -v l9="$olad_p99" -v sent="$sent" 'BEGIN {
      printf "  %-28s %9d %9.3f us %7d %4d/%-5d %7.0f us %7.0f us\n", "ours (sACN, hub, Art-Net)", on, oc, od, oo, sent, o5, o9
      printf "  %-28s %9d %9.3f us %7d %4d/%-5d %7.0f us %7.0f us\n", "olad (E1.31 in, Art-Net out)", ln, lc, ld, lo, sent, l5, l9
      if (lc > 0) printf "  ours / olad CPU per packet: %.2fx\n", oc / lc }'
done
done
rm -f "$captured"
