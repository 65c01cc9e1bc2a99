#!/usr/bin/env bash
# Receives U sACN universes with our sACN port (validation and the merge hub)
# and with olad, each beside a bare poll + recvmmsg(64) loop in the same run,
# for U = 128, 512 and 1,024, bursty and evenly paced (full 638-byte
# packets, 44 frames a second, to the universes' multicast groups). By hand,
# not in CI: it builds bench_olad (Release), makes tools/isolated's namespace
# and olad's (tests/remote/olad/olad-ns.sh, olad as its own user with
# E1.31 input ports patched to universes 1 to 1,024) and sends across the
# veth pair between them: into ours and the bare loop from olad's namespace,
# into olad from ours. Prints, per case, each receiver's CPU per received
# packet (ours by getrusage, olad's from /proc/<pid>/stat, which sums its
# threads), its ratio to the bare loop, ours against olad, and the kernel's
# UDP RcvbufErrors in the receiving namespace. olad's received count is the
# sent count less those drops (olad reports none of its own).
# QUORVANE_BENCH_SECONDS sets the seconds a case (default 3).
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
trap '"$olad_ns" stop; rm -rf "$conf"' EXIT
cp -r "$root/tests/remote/olad/conf/." "$conf/"
sed -i "s/^input_ports = .*/input_ports = $olad_ports/" "$conf/ola-e131.conf"
# One socket joins a group per universe; Linux allows 20 by default.
sysctl -qw net.ipv4.igmp_max_memberships=$((max_universes * 2))
QUORVANE_OLAD_CONF="$conf" "$olad_ns" start
"$olad_ns" run sysctl -qw net.ipv4.igmp_max_memberships=$((max_universes * 2))
e131="$("$olad_ns" run ola_dev_info | sed -n 's/^Device \([0-9]*\): E1.31.*/\1/p' | head -1)"
echo "patching $olad_ports E1.31 input ports of olad..." >&2
# olad-ns.sh patched input port 0 to universe 2: it goes to universe 1 here.
"$olad_ns" run ola_patch -d "$e131" -p 0 -i -r -u 2
"$olad_ns" run sh -c "for p in \$(seq 0 $((olad_ports - 1))); do ola_patch -d $e131 -p \$p -i -u \$((p + 1)) || exit 1; done"
olad_pid="$("$olad_ns" pid)"
ticks_per_second="$(getconf CLK_TCK)"

# utime + stime of olad, every thread.
olad_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$olad_pid/stat"; }
rcvbuf_errors() {
  awk '/^Udp: / { if (!names) { names = 1; for (i = 2; i <= NF; i++) col[$i] = i; next }
                 print $col["RcvbufErrors"]; exit }' /proc/net/snmp
}
# A receiver here (PATH ours or bare) while olad's namespace sends.
receive_here() {
  local path="$1" universes="$2" even="$3" out
  out="$(mktemp)"
  "$bench" --receive="$path:$universes:$receive_ms" >"$out" &
  local receiver=$!
  until grep -q ready "$out"; do sleep 0.05; done
  "$olad_ns" run "$bench" --send="$universes:$even:$send_ms" >/dev/null
  wait "$receiver"
  sed -n 's/^received \([0-9]*\) cpu_us_per_packet \([0-9.]*\) rcvbuf_errors \([0-9]*\)$/\1 \2 \3/p' "$out"
  rm -f "$out"
}
# olad's CPU while nothing comes (ticks a second): subtracted from its busy
# figure, so that what it does on its own (timers, its own retries) is not
# counted against the packets.
idle_rate() {
  local before after
  before="$(olad_ticks)"
  sleep 3
  after="$(olad_ticks)"
  awk -v t="$((after - before))" 'BEGIN { print t / 3 }'
}
# olad receives while this namespace sends: packets, CPU per packet, drops.
receive_olad() {
  local universes="$1" even="$2" ticks drops sent start end
  start="$(date +%s.%N)"
  ticks="$(olad_ticks)"
  drops="$("$olad_ns" run cat /proc/net/snmp | awk '/^Udp: / { if (!n) { n = 1; for (i = 2; i <= NF; i++) c[$i] = i; next } print $c["RcvbufErrors"]; exit }')"
  sent="$("$bench" --send="$universes:$even:$send_ms" | sed -n 's/^sent //p')"
  sleep 1.5
  local ticks_after drops_after
  ticks_after="$(olad_ticks)"
  end="$(date +%s.%N)"
  drops_after="$("$olad_ns" run cat /proc/net/snmp | awk '/^Udp: / { if (!n) { n = 1; for (i = 2; i <= NF; i++) c[$i] = i; next } print $c["RcvbufErrors"]; exit }')"
  awk -v sent="$sent" -v dropped="$((drops_after - drops))" -v ticks="$((ticks_after - ticks))" \
    -v hz="$ticks_per_second" -v idle="$olad_idle" -v span="$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" 'BEGIN {
      received = sent - dropped
      busy = ticks - idle * span
      if (busy < 0) busy = 0
      printf "%d %.3f %d\n", received, (received > 0) ? busy / hz * 1e6 / received : 0, dropped }'
}

olad_idle="$(idle_rate)"
echo "olad alone: $olad_idle CPU ticks a second (of $ticks_per_second), subtracted below"
printf '%-30s %9s %12s %9s %9s %7s\n' "receiver" "packets" "CPU/packet" "vs bare" "vs olad" "rcvbuf"
for universes in 128 512 1024; do
  for even in 0 1; do
    if [ "$even" = 1 ]; then pacing="evenly paced"; else pacing="bursty"; fi
    echo "$universes universes, $pacing, $seconds s"
    read -r bare_n bare_cpu bare_drops < <(receive_here bare "$universes" "$even")
    read -r ours_n ours_cpu ours_drops < <(receive_here ours "$universes" "$even")
    if [ "$universes" -le "$olad_ports" ]; then
      read -r olad_n olad_cpu olad_drops < <(receive_olad "$universes" "$even")
    else
      olad_n=0 olad_cpu=0 olad_drops=0  # more universes than olad has ports
    fi
    awk -v bn="$bare_n" -v bc="$bare_cpu" -v bd="$bare_drops" -v on="$ours_n" -v oc="$ours_cpu" \
      -v od="$ours_drops" -v ln="$olad_n" -v lc="$olad_cpu" -v ld="$olad_drops" 'BEGIN {
        printf "  %-28s %9d %9.3f us %8.2fx %9s %7d\n", "bare poll+recvmmsg(64)", bn, bc, 1, "", bd
        printf "  %-28s %9d %9.3f us %8.2fx %8.2fx %7d\n", "ours (sACN port, hub)", on, oc, (bc > 0) ? oc / bc : 0, (lc > 0) ? oc / lc : 0, od
        if (ln > 0) printf "  %-28s %9d %9.3f us %8.2fx %8.2fx %7d\n", "olad (E1.31 in)", ln, lc, (bc > 0) ? lc / bc : 0, 1, ld
        else printf "  %-28s %9s\n", "olad (E1.31 in)", "n/a: olad has 512 E1.31 input ports" }'
  done
done
