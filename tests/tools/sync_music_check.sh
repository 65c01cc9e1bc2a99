#!/bin/sh
# quorvane-tool sync music against the fake player on a private session bus
# of its own: it must name the player and print its times, starting at 7 s.
# Usage: sync_music_check.sh TOOL FAKE_PLAYER
tool="$1"
fake="$2"
exec dbus-run-session -- sh -c '
  work="$(mktemp -d)"
  "$2" --playing --position-us 7000000 >"$work/out" 2>&1 &
  player=$!
  trap "kill $player 2>/dev/null; rm -rf \"$work\"" EXIT
  tries=0
  until grep -q "^ready$" "$work/out"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then echo "the fake player did not come up:"; cat "$work/out"; exit 1; fi
    sleep 0.1
  done
  "$1" sync music --seconds 3
' sh "$tool" "$fake"
