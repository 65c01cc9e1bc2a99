#!/usr/bin/env bash
# olad-ns.sh start | stop | run COMMAND...
# olad (OLA's daemon, Debian package ola) as a peer for the Art-Net and sACN
# checks, in a network namespace of its own joined to tools/isolated's by the
# veth pair lan0/lan1: lan1 moves into olad's namespace with 2.0.0.2/8 and
# 10.0.0.2/8, so our broadcasts and multicasts on lan0 reach it (olad needs a
# real interface, and our multiplexer holds 6454 in our namespace). olad runs
# as its own unprivileged user (it refuses root) with the configuration in
# conf/ (only the Art-Net and E1.31 plugins; Art-Net always broadcasts, as we
# answer no ArtPoll), its web server on 127.0.0.1:9090 of its namespace.
# Ports once started: Art-Net input port 1 -> universe 1, E1.31 input port
# 0 -> universe 2, Art-Net output port 2 -> universe 3 (Art-Net 2), E1.31
# output port 0 -> universe 4 (sACN 4).
#   start  makes the namespace, starts olad and patches the ports
#   stop   stops olad and brings lan1 back
#   run    runs COMMAND inside olad's namespace (curl, ola_set_dmx, ...)
#   pid    prints olad's process id
# QUORVANE_OLAD_CONF names another configuration folder (the benchmark's).
# Only inside tools/isolated.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../interop/in_namespace.sh"
state="${TMPDIR:-/tmp}/quorvane-olad-$(readlink /proc/self/ns/net | tr -dc 0-9)"

in_ns() { nsenter --net="/proc/$(cat "$state/ns.pid")/ns/net" "$@"; }
# A process that has not ended (a zombie nobody reaps has).
running() { [ -r "/proc/$1/stat" ] && ! grep -q '^[0-9]* (.*) Z ' "/proc/$1/stat"; }

start() {
  mkdir -p "$state"
  # A process that only holds the namespace; lan1 moves into it.
  unshare --net sleep infinity &
  echo $! > "$state/ns.pid"
  for _ in $(seq 50); do
    [ "$(readlink "/proc/$!/ns/net")" != "$(readlink /proc/self/ns/net)" ] && break
    sleep 0.05
  done
  ip link set lan1 netns "$(cat "$state/ns.pid")"
  in_ns sh -ec '
    ip link set lo up
    ip addr add 2.0.0.2/8 brd + dev lan1
    ip addr add 10.0.0.2/8 brd + dev lan1
    ip link set lan1 up
    ip route add default dev lan1
    ip route add 224.0.0.0/4 dev lan1'
  rm -rf "$state/conf"
  cp -r "${QUORVANE_OLAD_CONF:-$here/conf}" "$state/conf"
  chown -R olad "$state/conf"
  # nsenter and setpriv exec, so $! is olad itself (through the in_ns
  # function it would be a subshell, and killing that left olad running).
  # olad keeps none of the caller's descriptors: a lock or pipe it inherited
  # would stay held for as long as it lives. It registers nothing with DNS-SD:
  # with no Avahi daemon in the namespace it would retry in a busy loop, a
  # whole core and a log line each time.
  (
    for fd in /proc/$BASHPID/fd/*; do
      fd="${fd##*/}"
      [ "$fd" -gt 2 ] && eval "exec $fd>&-"
    done
    exec nsenter --net="/proc/$(cat "$state/ns.pid")/ns/net" \
      setpriv --reuid=olad --regid=nogroup --clear-groups \
      olad --config-dir "$state/conf" -l 2 --no-register-with-dns-sd
  ) >"$state/olad.log" 2>&1 </dev/null &
  echo $! > "$state/olad.pid"
  # olad may take many seconds to offer its ports on a loaded machine.
  for _ in $(seq 600); do
    in_ns ola_dev_info 2>/dev/null | grep -q 'E1.31' && in_ns ola_dev_info | grep -q 'ArtNet' && break
    sleep 0.1
  done
  local artnet e131
  artnet="$(in_ns ola_dev_info | sed -n 's/^Device \([0-9]*\): ArtNet.*/\1/p' | head -1)"
  e131="$(in_ns ola_dev_info | sed -n 's/^Device \([0-9]*\): E1.31.*/\1/p' | head -1)"
  [ -n "$artnet" ] && [ -n "$e131" ] || { echo "olad did not offer its ports" >&2; cat "$state/olad.log" >&2; exit 1; }
  in_ns ola_patch -d "$artnet" -p 1 -i -u 1
  in_ns ola_patch -d "$e131" -p 0 -i -u 2
  in_ns ola_patch -d "$artnet" -p 2 -u 3
  in_ns ola_patch -d "$e131" -p 0 -u 4
}

stop() {
  [ -f "$state/ns.pid" ] || return 0
  if [ -f "$state/olad.pid" ]; then
    local pid waited=0
    pid="$(cat "$state/olad.pid")"
    kill "$pid" 2>/dev/null || true
    while running "$pid" && [ $waited -lt 50 ]; do
      sleep 0.1; waited=$((waited + 1))
    done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  # lan1 comes back before its namespace goes (it would take lan0 with it).
  in_ns ip link set lan1 netns $$ 2>/dev/null || true
  ip link set lan1 up 2>/dev/null || true
  kill "$(cat "$state/ns.pid")" 2>/dev/null || true
  rm -rf "$state"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  run) shift; in_ns "$@" ;;
  pid) cat "$state/olad.pid" ;;
  *) echo "usage: olad-ns.sh start | stop | run COMMAND... | pid" >&2; exit 2 ;;
esac
