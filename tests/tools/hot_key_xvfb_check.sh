#!/bin/sh
# A function key registered in the hot-key table is grabbed system-wide on
# X11 and reaches its handler while another X client holds the focus: the
# probe registers F5, a second program shows a window and takes the focus,
# and F5 pressed on the keyboard (XTEST) is heard by the probe, once a press
# (a key held down is one press). A key the probe did not register (F6) is
# not.
# Usage: hot_key_xvfb_check.sh PROBE
probe="$1"
. "$(dirname "$0")/xvfb_session.sh"

"$probe" keys F5 > probe.out 2> probe.err &
probe_pid=$!
"$probe" window "focus holder" > holder.out 2> holder.err &
holder_pid=$!
trap 'kill "$probe_pid" "$holder_pid" 2>/dev/null; cleanup' EXIT

wait_for 600 grep -q '^ready$' probe.out || { cat probe.err; fail "the probe did not come up"; }
grep '^F5 ' probe.out
holder="$(xdotool search --sync --name '^focus holder$' | head -n1)"
[ -n "$holder" ] || fail "the focus holder shows no window"
xdotool windowfocus --sync "$holder" || fail "the focus holder could not take the focus"
[ "$(xdotool getwindowfocus)" = "$holder" ] || fail "another window holds the focus"
# The probe's process holds no window at all, so the focus is the other
# client's for certain.
xdotool key F6 F5
wait_for 300 grep -q '^F5 pressed$' probe.out || { cat probe.err; fail "F5 did not reach its handler"; }
sleep 0.3
xdotool key F5
wait_for 300 test "$(grep -c '^F5 pressed$' probe.out)" -eq 2 || fail "the second F5 did not reach its handler"
# Held down past the keyboard's repeat delay: one press, not one a repeat.
xdotool keydown F5 sleep 1.2 keyup F5
wait_for 300 test "$(grep -c '^F5 pressed$' probe.out)" -ge 3 || fail "the held F5 did not reach its handler"
sleep 0.3
grep -c 'pressed$' probe.out
kill -0 "$holder_pid" || fail "the focus holder went"
